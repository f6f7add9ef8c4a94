// Dialog 142, "指定日へジャンプ": a date picker, a field for a date typed as
// text ("2026/12/24", "R8.12.24", "令和8年12月24日") and "ジャンプ".
#pragma once

#include <windows.h>

// Runs the dialog modally over `owner`, opened on `date`: IDOK ("ジャンプ")
// with the chosen day in `date`, or IDCANCEL with `date` as it was.
INT_PTR runJumpDialog(HWND owner, SYSTEMTIME& date);
