// Start-up and shutdown of the program, for the entry point and the tests.
#pragma once

#include <windows.h>

ATOM registerMainWindowClass(HINSTANCE instance, const wchar_t* className);

// Opens the data sources and builds and paints today's month; 0 or the
// number of the message to show.
int openStoresAndShowToday(HWND window);

// True when the program may enter its message loop. A second instance brings
// the running one forward and gets false; so does every failed step, after
// its message has been shown.
// The week view's window procedure, when given, is registered under the week
// window class for the month view's "週表示".
bool initInstance(HINSTANCE instance, int showCommand, WNDPROC weekWindowProcedure = nullptr);

// One message of the program's loop: a shortcut key (Ctrl+Z, PageDown, …)
// becomes its window's command, the rest is dispatched. The month and the
// week take the keys whichever of their controls has them; a dialog's own
// loop keeps them for its fields.
void handleProgramMessage(MSG& message);

// Releases the data sources in their order.
void shutDown();

// The whole run: COM, start-up, the message loop, shutdown. The exit code.
int runProgram(HINSTANCE instance, int showCommand, WNDPROC weekWindowProcedure);
