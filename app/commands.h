// The greying of the appointment commands in a window's soft-key menu.
#pragma once

#include <windows.h>

// "コピー", "カット", "編集" and "削除" follow the focus: enabled while it is
// in the day list.
void setEditCommandsEnabled(HWND menuBar, bool enabled);
// "ペースト" follows the clipboard.
void setPasteEnabled(HWND menuBar, bool enabled);
