// The copy of the settings and the category colours that the settings
// sheet's pages edit while it runs, and the flag the pages raise when OK
// finds a value that differs from the stored one. Outside the sheet the copy
// is empty and the flag down.
#pragma once

#include "settings/category_colours.h"
#include "settings/settings.h"

#include <deque>
#include <string>

extern SettingsRecord workingSettings;
// One entry per stored entry, in the same order: the pages change only the
// colours, and committing pairs the two lists by position.
extern std::deque<CategoryColour> workingCategoryColours;
extern bool settingsChanged;

// The sync account's password as the sync page left it: untouched (the kept
// one stays), or typed anew (empty: none is kept any more).
struct PasswordEdit {
    bool typed = false;
    std::wstring text;
};
extern PasswordEdit workingPassword;

// Copies the stored settings and category colours into the working copy. An
// entry that cannot be had ends the copy there: the categories after it are
// neither shown nor committed.
void beginSettingsEdit();

// Stores what the sheet edits (the fifteen colours of its pages, the first
// weekday, the time bar's hours, the 六曜 and era choices, the start-up sync,
// and each category's colour); the sizes, font sizes, face name and time bar
// background stay as they are. The account is committed apart.
void commitSettingsEdit();

// Stores the working copy's account: its URL and user into the settings, and
// a typed password into the data folder. An emptied URL or password removes
// the kept password. The typed text is wiped either way; false when the
// password file could not be written or removed (the settings are stored).
bool commitAccountEdit();

// Empties the working copy, wiping a typed password.
void endSettingsEdit();
