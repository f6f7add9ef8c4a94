// A script that plays the person in front of the program's dialogs: each
// step runs from a timer inside the dialogs' own modal loops, waiting until
// the dialog it acts on is up; a script that does not come through within
// fifteen seconds closes whatever is open, so that the test fails instead of
// waiting for a user.
#pragma once

#include "base/utf8.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace dialogscript {

using Step = std::function<bool()>;  // true when done
inline std::deque<Step> script;
inline int scriptTicks = 0;
inline bool scriptTimedOut = false;
inline const int mostTicks = 300;  // 15 seconds at 50 ms

struct Found {
    const wchar_t* title;
    HWND window;
};

inline BOOL CALLBACK findDialog(HWND window, LPARAM param)
{
    auto& found = *reinterpret_cast<Found*>(param);
    wchar_t name[16] = {}, text[64] = {};
    GetClassNameW(window, name, 16);
    GetWindowTextW(window, text, 64);
    if (lstrcmpW(name, L"#32770") == 0 && IsWindowVisible(window) && lstrcmpW(text, found.title) == 0) {
        found.window = window;
        return FALSE;
    }
    return TRUE;
}

// The thread's dialog of that title while it is shown.
inline HWND shownDialog(const wchar_t* title)
{
    Found found{title, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

inline BOOL CALLBACK cancelDialog(HWND window, LPARAM)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (lstrcmpW(name, L"#32770") == 0 && IsWindowVisible(window))
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

// What the thread showed when the script gave up: its dialogs and where
// the keys went.
inline std::string whatWasShown;

inline BOOL CALLBACK describeDialog(HWND window, LPARAM)
{
    wchar_t name[16] = {}, text[64] = {};
    GetClassNameW(window, name, 16);
    GetWindowTextW(window, text, 64);
    if (lstrcmpW(name, L"#32770") == 0 && IsWindowVisible(window))
        whatWasShown += " dialog \"" + toUtf8(text) + "\"" + (IsWindowEnabled(window) ? "" : " (disabled)");
    return TRUE;
}

inline void describeThread()
{
    whatWasShown.clear();
    EnumThreadWindows(GetCurrentThreadId(), describeDialog, 0);
    HWND focus = GetFocus();
    whatWasShown += "; focus " + std::to_string(focus ? GetDlgCtrlID(focus) : 0) + ", active " +
                    (GetActiveWindow() ? "ours" : "none") + ", foreground " +
                    (GetForegroundWindow() == GetActiveWindow() ? "ours" : "another");
}

inline void CALLBACK playScript(HWND, UINT, UINT_PTR, DWORD)
{
    // The clock runs on after the last step too: a screen that stays open
    // when the script thought it closed ends the test all the same.
    if (++scriptTicks > mostTicks && !scriptTimedOut) {
        // Whatever is open goes, so that the test ends instead of waiting.
        describeThread();
        scriptTimedOut = true;
        script.clear();
        script.push_back([] {
            EnumThreadWindows(GetCurrentThreadId(), cancelDialog, 0);
            return false;
        });
    }
    if (script.empty())
        return;
    Step step = script.front();
    if (step())
        script.pop_front();
}

// Runs `action` (a call that opens the screens) while the script plays.
template <class Action>
auto playing(std::vector<Step> steps, const Action& action)
{
    script.assign(steps.begin(), steps.end());
    scriptTicks = 0;
    scriptTimedOut = false;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, playScript);
    auto hr = action();
    KillTimer(nullptr, timer);
    EXPECT_FALSE(scriptTimedOut) << "the screens did not come as the script expected:" << whatWasShown;
    EXPECT_TRUE(script.empty() || scriptTimedOut) << script.size() << " steps were not played";
    script.clear();
    return hr;
}

// A step on the dialog of that title, once it is up and takes input. A
// window of this program that the window manager activated since the last
// step (a box that just closed hands the activation on) may have the
// keyboard, so the dialog is made active first, as the device, with one
// screen in front, would have left it; the dialog gives the focus back to
// the control that had it.
inline Step on(const wchar_t* title, std::function<void(HWND)> act)
{
    return [title, act] {
        HWND dialog = shownDialog(title);
        if (!dialog || !IsWindowEnabled(dialog))
            return false;
        if (GetActiveWindow() != dialog)
            SetActiveWindow(dialog);
        act(dialog);
        return true;
    };
}

inline void press(HWND dialog, int id)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

inline void postKey(HWND target, UINT key)
{
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

}  // namespace dialogscript
