// The colour file catcol.config beside the executable, in Shift_JIS, that
// keeps the category colours (settings/category_colours.h).
#pragma once

extern const wchar_t categoryColourFileName[];  // "catcol.config"

// Applies the colour file to categoryColours: by name, or with `fallback` by
// naming the entries without a name in turn. A missing or unreadable file
// changes nothing.
void readCategoryColours(bool fallback);

// Writes categoryColours to the colour file; false when it cannot be written
// (the old file then stays as it was).
bool writeCategoryColours();
