// The display colour of each appointment category, and the text of the
// colour file that keeps them (settings/colour_file.h): one "name,r,g,b;"
// record per category.
#pragma once

#include "base/wintypes.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

struct CategoryColour {
    std::uint32_t identifier = 0;      // from the category database; never compared
    std::optional<std::wstring> name;  // absent only for an entry the database did not give
    COLORREF colour = 0;
};

// In the category database's order. Entries never move while they are in the
// list; the settings sheet pairs them with its working copy by position.
extern std::deque<CategoryColour> categoryColours;

// Applies the records of a colour file's text to the list: each record to the
// entry of its name, or with `fallback` to the entries without a name in
// turn, which take the record's name. A record may run over several lines;
// the line ends are not part of it. A later record for the same name wins.
// A record's name is read with recordName; the ";" that closes a reference
// in it does not end the record.
void applyColourRecords(std::wstring_view text, bool fallback);

// Whether the colour file's code page holds this character (one code point:
// a single unit, or a surrogate pair).
using CharacterFits = bool (*)(std::wstring_view character);

// A category name as a record writes it: a character `fits` refuses, and a
// control character (a line end would not be read back), as a reference
// "&#xHEX;" (a surrogate pair as one code point); an "&" that would start a
// reference recordName decodes, as "&#x26;"; everything else as it is.
// Nothing for a name no record can carry: one holding U+0000 or a lone
// surrogate. A reader that knows no references ends the record at the
// reference's ";": it sees a name like "Caf&#xE9" without a colour and then
// a record without a name, and neither matches a category.
std::optional<std::wstring> recordNameText(std::wstring_view name, CharacterFits fits);

// The name a record's text stands for: each well-formed reference "&#xHEX;"
// of a character (not a surrogate, not U+0000) is that character; anything
// else reads as written ("R&D", "&#65;", "&#xD800;").
std::wstring recordName(std::wstring_view text);

// The records of the list, one line each ("name,r,g,b;" CRLF), the names as
// recordNameText writes them. Entries without a name, names holding "," or
// ";", and names recordNameText cannot write are left out: they could not
// be read back as the same category.
std::wstring colourRecordsText(CharacterFits fits);

// The colour of an appointment with these categories (comma-separated, as
// the store gives them): the first category's colour, or YoteiDefFg when the
// list has no entry of that name.
COLORREF categoryColourOf(const std::wstring& categories);
