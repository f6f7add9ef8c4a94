// The settings sheet's page 同期: the calendar server's address, the user
// and the password of the sync account, whether a sync starts at start-up,
// and "今すぐ同期". A kept password is never shown: the field holds dots of a
// stand-in until something is typed over it.
#pragma once

#include <windows.h>

INT_PTR CALLBACK syncPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// What "今すぐ同期" asks for once the page's account is stored: a sync, over
// `sheet`. The program sets it; with none set the button only stores the
// account.
using SyncNowHandler = void (*)(HWND sheet);
void setSyncNowHandler(SyncNowHandler handler);
