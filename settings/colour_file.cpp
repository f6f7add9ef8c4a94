/*
 * Moves the category colours between the list and the file: reading decodes the bytes and applies
 * them as records, writing encodes the list's records, and both do nothing when no path can be
 * formed.
 */
#include "settings/colour_file.h"

#include "base/code_pages.h"
#include "base/files.h"
#include "settings/category_colours.h"
#include "settings/settings_file.h"

#include <windows.h>

const wchar_t categoryColourFileName[] = L"catcol.config";

namespace {

bool shiftJisHas(std::wstring_view character)
{
    return representable(character, codePageShiftJis);
}

}  // namespace

void readCategoryColours(bool fallback)
{
    wchar_t path[MAX_PATH];
    if (!pathBesideProgram(path, MAX_PATH, categoryColourFileName))
        return;
    std::string bytes;
    if (readWholeFile(path, bytes, nullptr, smallFileLimit) != ReadResult::ok)
        return;
    applyColourRecords(decodeText(bytes, codePageShiftJis), fallback);
}

bool writeCategoryColours()
{
    wchar_t path[MAX_PATH];
    if (!pathBesideProgram(path, MAX_PATH, categoryColourFileName))
        return false;
    // Names with characters Shift_JIS lacks arrive here with references in their place, so the
    // encoding does not lose them.
    return replaceFileContents(path, encodeText(colourRecordsText(shiftJisHas), codePageShiftJis));
}
