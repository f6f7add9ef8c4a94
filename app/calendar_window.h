// The calendar window: what the month window (app/main_window) and the week
// window (weekview/) share. Each is a top-level window with a soft-key bar,
// the two arrow buttons, the displayed month's heading between them, a
// picture (a static bitmap control) and a list of appointments with
// tap-and-hold; both take the same keys and commands, and grey the same
// menu entries the same way. What a view does its own way stands in its
// table of hooks (CalendarView), which its CalendarWindow holds with the
// window's handles; the procedure its class is registered with hands that
// to calendarWindowProc.
#pragma once

#include "app/commands.h"
#include "platform/shell/aygshell.h"

#include <windows.h>

// What a tap on a calendar window's client area is on.
struct CalendarHit {
    enum Place { elsewhere, day, listArea };
    Place place;
    int cell;  // with `day`: the grid cell of the day tapped, one of the displayed month
};

struct CalendarWindow;

// The identifiers of a calendar window's children.
struct CalendarControls {
    int previousButton;
    int nextButton;
    int picture;  // a static bitmap control
    int list;
};

// A view's hooks. The skeleton calls them on the windows' thread; none may
// be null unless it says so.
struct CalendarView {
    CalendarControls controls;
    // The left soft key's label; null keeps the menu's own ("週表示").
    const wchar_t* leftKeyLabel;

    // Places the picture and the list for a client area of width x height
    // pixels; the skeleton places the arrow buttons.
    void (*layout)(CalendarWindow& calendar, int width, int height);
    // The bitmap the picture shows now. It changes only when the settings
    // make the bitmaps again and, for the week, when the screen turns.
    HBITMAP (*pictureImage)();
    // What the tap at (x, y), in client pixels, is on. It moves nothing.
    CalendarHit (*hitTest)(HWND window, int x, int y);
    // An arrow key moved the grid's cursor from `oldCell`, perhaps off the
    // grid or onto a day of the month before or after: brings it back into
    // a month by the view's rule. True when the month was built anew.
    bool (*followKeyStep)(int oldCell);
    // Paints the view's pictures and fills its list from the grid after a
    // change: the month built anew (`rebuilt`), or the cursor moved from
    // `oldCell` (or not at all). The window shows them afterwards.
    void (*render)(HWND window, int oldCell, bool rebuilt);
    // The appointment of a list row's item data.
    RowAppointment rowAppointment;
    void (*drawListItem)(const DRAWITEMSTRUCT& item);
    // The view's own commands ("週表示", "月表示"...), asked before the
    // skeleton's: true when the view ran `command`.
    bool (*command)(HWND window, UINT command);
    // Called once the children exist, and when the window goes; may be null.
    void (*created)(CalendarWindow& calendar);
    void (*destroyed)();
};

// A calendar window: its handles, null while the window does not exist, and
// its view's hooks. The window, its bar and its list are the view's own
// variables, which start-up, the day list and the tests know by name; the
// rest are the skeleton's.
struct CalendarWindow {
    HWND& window;
    HWND& menuBar;
    HWND& list;
    CalendarView view;
    HMENU softKeyMenu = nullptr;
    SHACTIVATEINFO activateInfo = {};
    WNDPROC listSavedProc = nullptr;
    HWND picture = nullptr;
    int wheel = 0;  // the wheel's turn not yet made into months
};

// The window procedure of the calendar window `calendar`, for the procedure
// its class is registered with to hand on to.
LRESULT calendarWindowProc(CalendarWindow& calendar, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Shows `date` in the calendar window `window`, the cursor on it, as
// "指定日へ" does once its dialog closes.
void jumpToDate(HWND window, const SYSTEMTIME& date);

// Hands the window's picture control its view's bitmap as it is now, for
// start-up, which makes the bitmaps once the month window exists.
void takeNewPicture(HWND window);

// Shortens a top-level window so that it ends where its soft-key bar begins.
void fitAboveMenuBar(HWND window, HWND menuBar);
