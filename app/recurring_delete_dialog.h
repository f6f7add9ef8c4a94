// Dialog 143, "繰返し予定の削除確認": whether "削除" on an occurrence of a
// recurring appointment takes the whole series or this occurrence only.
#pragma once

#include <windows.h>

// Runs the question modally over `owner`: IDC_DELETE_ALL ("すべて", the
// default button), IDC_DELETE_THIS_ONLY ("今回のみ") or IDCANCEL
// ("キャンセル", also the close box and Esc); any other value when the
// dialog could not be shown.
int askRecurringDelete(HWND owner);
