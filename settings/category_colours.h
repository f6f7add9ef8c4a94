// The display colour of each appointment category, kept in catcol.config
// beside the executable: one "name,r,g,b;" record per category.
#pragma once

#include "base/wintypes.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

struct CategoryColour {
    std::uint32_t identifier = 0;       // from the category database; never compared
    std::optional<std::wstring> name;   // absent only for an entry the database did not give
    COLORREF colour = 0;
};

// In the category database's order. Entries never move while they are in the
// list; the settings sheet pairs them with its working copy by position.
extern std::deque<CategoryColour> categoryColours;

extern const wchar_t categoryColourFileName[];  // "catcol.config"

// Applies the colour file to the list: by name, or with `fallback` by naming
// the entries without a name in turn.
void readCategoryColours(bool fallback);

// Writes the list to the colour file; false when it cannot be written.
bool writeCategoryColours();

// The colour of an appointment with these categories (comma-separated, as
// the store gives them): the first category's colour, or YoteiDefFg when the
// list has no entry of that name.
COLORREF categoryColourOf(const std::wstring& categories);
