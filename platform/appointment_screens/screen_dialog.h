// What the appointment screens share: a dialog made from a template built in
// memory (no resource script, so that nothing here needs the program's
// resource numbers), shown full screen over the device screen or as a small
// question centred on it, its title band, its controls made in code and laid
// out in layout units scaled to the screen, and its fonts.
#pragma once

#include "base/handles.h"

#include <windows.h>

#include <string>

// Runs a modal dialog over `owner` (the device screen's window when null),
// titled `title`: full screen, or a framed box that sizes itself when it
// starts (and is then centred on the device screen as it is shown). The
// dialog's procedure gets `param` with WM_INITDIALOG. What EndDialog gave,
// or -1 when the dialog could not be shown.
INT_PTR runScreenDialog(HWND owner, const wchar_t* title, bool fullScreen, DLGPROC procedure, LPARAM param);

// Makes the dialog cover the device screen (SHInitDialog).
void coverDeviceScreen(HWND dialog);

// Layout units to pixels at the screen's resolution.
int px(int units);

// A control of the dialog in the dialog's font, visible, with its place
// given later by the layout.
HWND addControl(HWND dialog, const wchar_t* className, const wchar_t* text, DWORD style, int id, DWORD exStyle = 0);

// The band at the top of a full-screen dialog that says what it is, as the
// device's title bar does. Its colours come from answerTitleBandColour.
HWND addTitleBand(HWND dialog, const wchar_t* title);
const int titleBandHeight = 20;  // layout units

// WM_CTLCOLORSTATIC for the title band: its brush, or null for any other
// control (which then gets the dialog's default).
HBRUSH answerTitleBandColour(HWND control, HDC dc);

// The screens' typeface (the dialogs' own, 9 points) at another size, for
// the subject and the title band.
HFONT makeScreenFont(int points, bool bold);
const int screenFontPoints = 9;

// The control's window text.
std::wstring controlText(HWND control);

// Moves a control to a rectangle in pixels.
void place(HWND control, int x, int y, int width, int height);

// The height in pixels that `text` takes in `control`'s font, wrapped at
// `width` pixels.
int wrappedHeight(HWND control, const std::wstring& text, int width);

// Shows a message about the dialog's contents, captioned as the dialog's
// messages are, and gives the focus to `culprit` afterwards.
void refuse(HWND dialog, const wchar_t* message, HWND culprit);
