// The copy of the settings and the category colours that the settings
// sheet's pages edit while it runs, and the flag the pages raise when OK
// finds a value that differs from the stored one. Outside the sheet the copy
// is empty and the flag down.
#pragma once

#include "settings/category_colours.h"
#include "settings/settings.h"

#include <deque>

extern SettingsRecord workingSettings;
// One entry per stored entry, in the same order: the pages change only the
// colours, and committing pairs the two lists by position.
extern std::deque<CategoryColour> workingCategoryColours;
extern bool settingsChanged;

// Copies the stored settings and category colours into the working copy. An
// entry that cannot be had ends the copy there: the categories after it are
// neither shown nor committed.
void beginSettingsEdit();

// Stores what the sheet edits (the fifteen colours of its pages, the first
// weekday, the time bar's hours and the 六曜 choice, and each category's colour); the sizes,
// font sizes, face name and time bar background stay as they are.
void commitSettingsEdit();

// Empties the working copy.
void endSettingsEdit();
