/*
 * Hands the run to runProgram, whose result becomes the exit code.
 */
#include "app/startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    return runProgram(instance, showCommand);
}
