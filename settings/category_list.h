// The device's appointment categories, read from its category database on
// the PIM volume, each with its colour from the colour file.
#pragma once

#include "settings/category_colours.h"

#include <string>
#include <vector>

// Rebuilds categoryColours from the database and applies the colour file:
// 0, 3 (no memory) or 6 (no session on the volume). A database that cannot
// be opened gives four blank entries named by the colour file.
int readCategoryList();
void freeCategoryList();

// A new entry at the tail: no identifier, no name, the colour YoteiDefFg.
CategoryColour* appendCategoryColour();

// Adds the names the list lacks to the category database, all in one write,
// and to the tail of the list. When the device has no database yet (the list
// holds the entries the colour file named), the database made keeps those
// names before the new ones. Names the database cannot hold (empty, or with
// a tab or line break) are passed over. False when the database cannot be
// written; the list and the database stay as they were.
bool addCategories(const std::vector<std::wstring>& names);
