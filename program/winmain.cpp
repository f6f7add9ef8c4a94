// The program's entry point, above every window it shows: the month view
// (app/) opens the week view (weekview/) by its window class, which is
// registered here so that the month view need not know the week view's code.
#include "app/startup.h"
#include "weekview/week_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    return runProgram(instance, showCommand, weekWindowProc);
}
