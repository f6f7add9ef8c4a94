// The pocket shell's calls, for the program's code to include in place of the
// device's own header: the soft-key bar, tap-and-hold, full-screen dialogs and
// the activation helpers, under the device's names and with its values. Here
// they are carried out with plain desktop windows; what follows says how.
//
// Top-level windows (the device screen)
//   SHInitExtraControls, which start-up calls first, installs the shell's
//   hooks for the thread (a first SHCreateMenuBar does too), among them a
//   window-creation hook. From then on every overlapped top-level window
//   without an owner is one of the program's full-screen windows, which the
//   program creates with CW_USEDEFAULT (the desktop resolves CW_USEDEFAULT
//   before the hook sees it, so the hook goes by the kind of window; dialogs,
//   menus, message boxes and the bar are pop-ups, placed by their own rules
//   below). Such a window gets a sizing frame (dragging it wider than high
//   turns the device to landscape) and clips its children, as every window on
//   the device does, so that its own painting never covers them. It is placed
//   so that its client area is the device screen, whatever position and size
//   it asked for. The first such window opens at the top-left of the desktop's
//   work area with a client area of 240 x 320 layout units scaled; one created
//   while another is alive opens exactly over it (same frame position, same
//   screen size). The window that was created or activated last is the device
//   screen's window (platform/device_screen.h).
//
// The soft-key bar
//   SHCreateMenuBar gives the parent a strip at the bottom of its frame, under
//   the client area, and covers the strip with the bar: a small pop-up window
//   owned by the parent that follows it when it moves, resizes, hides or shows.
//   Creating the bar first makes the frame taller by the bar's height, so the
//   client area keeps its size; shortening the window by the bar's height
//   afterwards, as start-up does from the two window rectangles, then gives
//   the device's picture: the client area (WM_SIZE) is exactly the area above
//   the bar, the bar lies just below it, and client area plus bar are the
//   device screen. A window that keeps its height (the settings sheet) simply
//   has its bar under its content.
//
//   From the menu: the first item is the left key and the second the right
//   key. A key that is a command posts WM_COMMAND (the command, 0) to the
//   parent; a key that is a pop-up shows the pop-up above the key, with the
//   parent as its owner, so its commands reach the parent as menu commands.
//   Greyed items are honoured: a greyed key does nothing and is drawn grey,
//   greyed pop-up items stay greyed. F1 and F2 pressed in the parent or in any
//   of its children (through the message queue, as the hardware keys come)
//   press the left and the right key; pressed while a menu is open they close
//   it. The bar reads the menu whenever it is drawn or pressed and repaints
//   itself when a key's state changes, so DrawMenuBar is not needed here
//   (calling it does no harm).
//
//   Messages to the bar: SHCMBM_GETSUBMENU (0, key) returns the pop-up menu of
//   a key, the key given by its position (0 left, 1 right) or by the pop-up
//   item's command identifier; SHCMBM_GETMENU returns the whole menu;
//   TB_SETBUTTONINFOW (command, TBBUTTONINFOW with TBIF_TEXT) relabels the key
//   of that command and returns its position, -1 when no key has it;
//   TB_GETBUTTONINFOW reads a key's label (TBIF_TEXT), command and state.
//
// Tap-and-hold
//   SHRecognizeGesture runs a small modal loop while the left button is held:
//   still (within the drag distance) for half a second, it answers
//   GN_CONTEXTMENU; released, pressed again or moved first, it answers 0 and
//   leaves that message in the queue for the window. A right click on a window
//   of a top-level window that has a bar (other than its buttons) comes to
//   that window as a left press and release at the same point, and the
//   SHRecognizeGesture call made while handling that press answers
//   GN_CONTEXTMENU at once: the window's own tap-and-hold code opens its menu
//   without waiting. The context-menu key (VK_APPS, or Shift+F10) does the
//   same at the centre of the selected row of a focused list box, or at the
//   caret of a window that has one (a caret may be hidden); elsewhere it has
//   its desktop meaning (WM_CONTEXTMENU at (-1, -1)).
//
// Menus, message boxes and lists
//   Pop-ups stay on the device screen, as they cannot leave the device's
//   display: a pop-up menu (a sub-menu too) is moved inside the device screen
//   as it opens, and a sub-menu with no room on the right of its parent menu
//   opens on the left of it. A dialog that is not full screen, a message box
//   among them, is centred on the device screen when it is first shown. Until
//   the program's window exists they keep their desktop places. List boxes of
//   the program's windows (not of dialogs, whose templates name their fonts)
//   write in the device's 9-point "MS UI Gothic"; one font serves them all and
//   is deleted when the last of them is destroyed.
//
// Input panel and dialogs
//   There is no input panel: SHHandleWMActivate remembers the focused child
//   when the window is deactivated and gives the focus back on activation (to
//   the window itself when none is remembered), as the desktop's default does;
//   SHHandleWMSettingChange does nothing. Both return TRUE. SHInitDialog with
//   SHIDIF_SIZEDLGFULLSCREEN (or SHIDIF_SIZEDLG, SHIDIF_FULLSCREENNOMENUBAR)
//   makes the dialog's frame cover the device screen, where it stays when it
//   is shown; the Done button, the input panel flags and the empty bar have no
//   desktop counterpart.
//
// No C++ exception leaves the shell's window, subclass or hook procedures: a
// step that fails hands the message on, to the default handling or the next
// hook, as if the shell had not been there.
// platform/shell/CMakeLists.txt lists the shell's parts from the bottom up.
// Tests drive gestures and menus through platform/shell/shell_testing.h.
#pragma once

#include <windows.h>

#include <commctrl.h>

// ---- Soft-key bar ----

struct SHMENUBARINFO {
    DWORD cbSize;  // 36 on the device
    HWND hwndParent;
    DWORD dwFlags;    // SHCMBF_*
    UINT nToolBarId;  // menu resource, or the menu handle with SHCMBF_HMENU
    HINSTANCE hInstRes;
    int nBmpId;  // button images: not used here
    int cBmpImages;
    HWND hwndMB;     // out: the bar
    COLORREF clrBk;  // with SHCMBF_COLORBK
};
using PSHMENUBARINFO = SHMENUBARINFO*;

constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;
constexpr DWORD SHCMBF_HIDDEN = 0x0002;
constexpr DWORD SHCMBF_HIDESIPBUTTON = 0x0004;
constexpr DWORD SHCMBF_COLORBK = 0x0008;
constexpr DWORD SHCMBF_HMENU = 0x0010;

constexpr UINT SHCMBM_SETSUBMENU = WM_USER + 400;
constexpr UINT SHCMBM_GETSUBMENU = WM_USER + 401;
constexpr UINT SHCMBM_GETMENU = WM_USER + 402;

// Makes the bar; FALSE when the parent, the menu or the bar cannot be had.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);
// The soft-key bar of a top-level window, or nullptr when it has none.
HWND SHFindMenuBar(HWND window);

// ---- Tap-and-hold ----

struct SHRGINFO {
    DWORD cbSize;  // 20 on the device
    HWND hwndClient;
    POINT ptDown;   // client coordinates of hwndClient
    DWORD dwFlags;  // SHRG_*
};
using PSHRGINFO = SHRGINFO*;

constexpr DWORD SHRG_RETURNCMD = 0x0001;
constexpr DWORD SHRG_NOTIFYPARENT = 0x0002;
constexpr DWORD SHRG_LONGDELAY = 0x0008;
constexpr DWORD SHRG_NOANIMATION = 0x0010;

constexpr DWORD GN_CONTEXTMENU = 1000;

// Sent as WM_NOTIFY (code GN_CONTEXTMENU) when SHRG_RETURNCMD is not given:
// to hwndClient, or to its parent with SHRG_NOTIFYPARENT.
struct NMRGINFO {
    NMHDR hdr;
    POINT ptAction;  // screen coordinates
    DWORD dwItemSpec;
};
using PNMRGINFO = NMRGINFO*;

// GN_CONTEXTMENU when the button was held, otherwise 0.
DWORD SHRecognizeGesture(SHRGINFO* info);

// ---- Activation and settings ----

struct SHACTIVATEINFO {
    DWORD cbSize;  // 12 on the device
    HWND hwndLastFocus;
    UINT fSipUp : 1;
    UINT fSipOnDeactivation : 1;
    UINT fActive : 1;
    UINT fReserved : 29;
};
using PSHACTIVATEINFO = SHACTIVATEINFO*;

BOOL SHHandleWMActivate(HWND window, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info, DWORD flags);
BOOL SHHandleWMSettingChange(HWND window, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info);

// ---- Dialogs ----

struct SHINITDLGINFO {
    DWORD dwMask;  // SHIDIM_*
    HWND hDlg;
    DWORD dwFlags;  // SHIDIF_*
};
using PSHINITDLGINFO = SHINITDLGINFO*;

constexpr DWORD SHIDIM_FLAGS = 0x0001;

constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;
constexpr DWORD SHIDIF_SIZEDLG = 0x0002;
constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;
constexpr DWORD SHIDIF_SIPDOWN = 0x0008;
constexpr DWORD SHIDIF_FULLSCREENNOMENUBAR = 0x0010;
constexpr DWORD SHIDIF_EMPTYMENU = 0x0020;
constexpr DWORD SHIDIF_WANTSCROLLBAR = 0x0040;
constexpr DWORD SHIDIF_CANCELBUTTON = 0x0080;

BOOL SHInitDialog(SHINITDLGINFO* info);

// The common controls the program uses (date picker, trackbar, list views,
// up-down), and the shell's own set-up for this thread (see the top).
BOOL SHInitExtraControls();
