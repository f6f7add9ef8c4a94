// The settings sheet, 設定: six pages over a working copy of the settings
// and the category colours. OK with a changed value stores the copy, writes
// both settings files and rebuilds the backgrounds; anything else changes
// nothing, but for the sync account that "今すぐ同期" has already stored.
// The caller repaints its view afterwards either way.
#pragma once

#include <windows.h>

// Runs the sheet modally over `parent` (the window whose command opened it).
void openSettingsSheet(HWND parent, HINSTANCE instance);

// The sheet's callback: on creation it gives the sheet its soft keys "OK" and
// "キャンセル"; asked for the version the sheet is written for, it answers
// 0x020E.
int CALLBACK sheetCallback(HWND sheet, UINT message, LPARAM lParam);
