// Dialog 142, "指定日へジャンプ": a date picker and "ジャンプ".
#pragma once

#include <windows.h>

// Runs the dialog modally over `owner`, opened on `date`: IDOK ("ジャンプ")
// with the chosen day in `date`, or IDCANCEL with `date` as it was.
INT_PTR runJumpDialog(HWND owner, SYSTEMTIME& date);
