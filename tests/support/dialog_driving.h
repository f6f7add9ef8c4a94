// Driving the modal dialogs of this thread from a test: the window they open
// over, the messages waiting, finding the dialogs, answering the next one
// from inside its own loop, pressing its buttons.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Handles what this thread's queue holds, as a message loop would.
inline void pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Waits, at most a second, until a top-level window that just opened is in
// front. A window manager places and activates a new window a moment after
// it shows, and tells the program where it put it; a test that moves or
// sizes the window before that may see the manager's placement arrive after
// its own change and undo it.
inline void waitUntilInFront(HWND window)
{
    const ULONGLONG until = GetTickCount64() + 1000;
    while (GetForegroundWindow() != window && GetTickCount64() < until) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        pump();
    }
    pump();
}

// A plain window class for the top-level window a test opens its dialogs
// over (the device screen); false when it cannot be registered.
inline bool registerOwnerClass(const wchar_t* name)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = name;
    return RegisterClassW(&windowClass) != 0;
}

// A dialog of this thread: the dialogs of any other program on the display
// are no business of this test.
inline HWND threadDialog(const wchar_t* title = nullptr)
{
    struct Search {
        const wchar_t* title;
        HWND found;
    } search{title, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            wchar_t name[16] = {}, text[64] = {};
            GetClassNameW(window, name, 16);
            GetWindowTextW(window, text, 64);
            if (lstrcmpW(name, L"#32770") != 0 || (s.title && lstrcmpW(text, s.title) != 0))
                return TRUE;
            s.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Answers the next dialog this thread shows (a message box too) from inside
// the dialog's own loop: `answer` is handed the dialog and ends it. A dialog
// still up after that is closed, so that a wrong answer fails the test
// instead of leaving it waiting for a user.
class NextDialog {
public:
    explicit NextDialog(std::function<void(HWND)> answer) : answer_(std::move(answer))
    {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 50, tick);
    }
    ~NextDialog()
    {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    NextDialog(const NextDialog&) = delete;
    NextDialog& operator=(const NextDialog&) = delete;

    bool seen() const { return seen_; }
    // The dialog's caption and its static text (a message box's message).
    const std::wstring& caption() const { return caption_; }
    const std::wstring& text() const { return text_; }

    // A control's text.
    static std::wstring textOf(HWND dialog, int id)
    {
        wchar_t text[256] = {};
        GetDlgItemTextW(dialog, id, text, 256);
        return text;
    }

private:
    static BOOL CALLBACK findDialog(HWND window, LPARAM found)
    {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (IsWindowVisible(window) && std::wstring(name) == L"#32770") {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }

    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD)
    {
        NextDialog* self = current_;
        HWND dialog = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dialog));
        // An answer that runs a loop of its own keeps its dialog meanwhile.
        if (!self || !dialog || self->answering_)
            return;
        if (self->seen_) {
            PostMessageW(dialog, WM_CLOSE, 0, 0);
            return;
        }
        self->seen_ = true;
        wchar_t caption[128] = {};
        GetWindowTextW(dialog, caption, 128);
        self->caption_ = caption;
        self->text_ = textOf(dialog, 0xFFFF);
        self->answering_ = true;
        self->answer_(dialog);
        self->answering_ = false;
    }

    static inline NextDialog* current_ = nullptr;
    bool answering_ = false;
    std::function<void(HWND)> answer_;
    UINT_PTR timer_ = 0;
    bool seen_ = false;
    std::wstring caption_, text_;
};

// Presses a button of a dialog as a tap would.
inline void pressButton(HWND dialog, int id)
{
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}
