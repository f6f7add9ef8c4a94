// The device's appointment categories, read from its category database on
// the PIM volume, each with its colour from the colour file.
#pragma once

#include "settings/category_colours.h"

// Rebuilds categoryColours from the database and applies the colour file:
// 0, 3 (no memory) or 6 (no session on the volume). A database that cannot
// be opened gives four blank entries named by the colour file.
int readCategoryList();
void freeCategoryList();

// A new entry at the tail: no identifier, no name, the colour YoteiDefFg.
CategoryColour* appendCategoryColour();
