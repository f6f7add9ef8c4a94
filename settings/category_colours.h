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
    std::uint32_t identifier = 0;       // from the category database; never compared
    std::optional<std::wstring> name;   // absent only for an entry the database did not give
    COLORREF colour = 0;
};

// In the category database's order. Entries never move while they are in the
// list; the settings sheet pairs them with its working copy by position.
extern std::deque<CategoryColour> categoryColours;

// Applies the records of a colour file's text to the list: each record to the
// entry of its name, or with `fallback` to the entries without a name in
// turn, which take the record's name. A record may run over several lines;
// the line ends are not part of it. A later record for the same name wins.
void applyColourRecords(std::wstring_view text, bool fallback);

// The records of the list, one line each ("name,r,g,b;" CRLF). Entries
// without a name and names holding "," or ";" are left out: they could not
// be read back as the same category.
std::wstring colourRecordsText();

// The colour of an appointment with these categories (comma-separated, as
// the store gives them): the first category's colour, or YoteiDefFg when the
// list has no entry of that name.
COLORREF categoryColourOf(const std::wstring& categories);
