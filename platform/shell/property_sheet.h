// The device's property sheet: PropertySheetW with the pocket shell's flags
// and callback messages, carried out with the desktop's sheet.
//
// On the device a sheet with PSH_MAXIMIZE fills the screen, keeps its tabs and
// pages and shows no buttons of its own (the program gives it a soft-key bar
// for OK and Cancel). The desktop reads the same bit as an old wizard flag, so
// it is taken off here and the sheet is made to fill the device screen
// instead: its frame covers the screen, the tab control fills the client area
// above the soft-key bar, every page fills the tab's display area, and the
// desktop's OK, Cancel, Apply and Help buttons are hidden (IDOK and IDCANCEL
// sent to the sheet still close it as OK and as Cancel).
//
// The callback (PSH_USECALLBACK) is called with PSCB_INITIALIZED only, once
// the sheet exists and before it is shown. The desktop's other callback
// messages mean something else on the device (4 asks for a title there and
// reports a button press here) and are not passed on; the device's
// PSCB_GETVERSION has no desktop counterpart: nobody asks it here.
#pragma once

#include <windows.h>

#include <commctrl.h>

// The device's values.
constexpr DWORD PSH_MAXIMIZE = 0x00002000;
constexpr UINT PSCB_GETVERSION = 3;

// As PropertySheetW on the device: runs the sheet modally and returns what
// the desktop's PropertySheetW returns (-1 when it fails).
INT_PTR devicePropertySheet(const PROPSHEETHEADERW* header);
