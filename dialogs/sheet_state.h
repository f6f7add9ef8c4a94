// What the settings sheet's pages share while it runs: a working copy of the
// settings and of the category colours, and the password typed on 同期. The
// sheet's entry function owns one for the life of the sheet and hands it to
// every page through PROPSHEETPAGE::lParam; each page keeps it from
// WM_INITDIALOG on. Whether OK changes anything is told once, for the whole
// sheet, from one table of the settings the sheet edits (sheet_state.cpp).
#pragma once

#include "dialogs/colour_swatch.h"
#include "settings/category_colours.h"
#include "settings/settings.h"

#include <windows.h>

#include <deque>
#include <map>
#include <string>

// The sync account's password as the 同期 page left it: untouched (the kept
// one stays), or typed anew (empty: none is kept any more).
struct PasswordEdit {
    bool typed = false;
    std::wstring text;
};

struct SheetState {
    // Copies the stored settings and category colours. An entry that cannot
    // be had ends the copy there: the categories after it are neither shown
    // nor committed.
    SheetState();
    // Wipes a typed password.
    ~SheetState();
    SheetState(const SheetState&) = delete;
    SheetState& operator=(const SheetState&) = delete;

    SettingsRecord settings;
    // One entry per stored entry, in the same order: the pages change only
    // the colours, and committing pairs the two lists by position.
    std::deque<CategoryColour> categoryColours;
    PasswordEdit password;
    // The patches the pages show their colours in, by the identifier of the
    // swatch's control; each page makes its own and releases them when it
    // goes.
    std::map<int, ColourSwatch> swatches;
};

// Whether the working copy differs from what is stored in anything the sheet
// commits, or a password was typed.
bool sheetChanged(const SheetState& state);

// Stores what the sheet edits: every row of the table but the account's, and
// each category's colour. Nothing else of the settings is touched (the
// sizes, font sizes, face name and time bar background stay as they are).
// The account is committed apart.
void commitSheet(const SheetState& state);

// Whether the account (its URL or user) differs from the stored one.
bool accountChanged(const SheetState& state);

// Stores the working copy's account: the table's account rows (its URL and
// user) into the settings, and a typed password into the data folder. An
// emptied URL or password removes the kept password. The typed text is wiped either way; false when the
// password file could not be written or removed (the settings are stored).
bool commitAccount(SheetState& state);

// On a page's WM_INITDIALOG (`initParam` is its PROPSHEETPAGE): keeps the
// sheet's state with the page and gives it.
SheetState* keepSheetState(HWND page, LPARAM initParam);
// The state a page kept; none before its WM_INITDIALOG.
SheetState* sheetStateOf(HWND page);
