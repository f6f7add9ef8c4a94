// Activation and settings changes. There is no input panel to raise or lower,
// so what remains is the focus: remembered when the window is deactivated and
// given back on activation, as the desktop's default does.
//
// What had the focus is followed as it moves, not read at deactivation: a
// dialog disables its owner before the owner is deactivated, and disabling
// takes the focus away, so at deactivation nothing of the window has it any
// more and the window would be given back whatever it remembered from an
// older activation.

#include "platform/shell/activation.h"

#include "platform/shell/aygshell.h"

#include <map>

namespace {

// The focus-following state: the thread's hook, and per top-level window the
// last of its windows that took the focus.
HHOOK focusHook = nullptr;
std::map<HWND, HWND> lastFocusOf;

LRESULT CALLBACK focusHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    try {
        if (code == HCBT_SETFOCUS) {
            auto taking = reinterpret_cast<HWND>(wParam);
            if (taking)
                lastFocusOf[GetAncestor(taking, GA_ROOT)] = taking;
        } else if (code == HCBT_DESTROYWND) {
            lastFocusOf.erase(reinterpret_cast<HWND>(wParam));
        }
    } catch (...) {
    }
    return CallNextHookEx(focusHook, code, wParam, lParam);
}

bool inWindow(HWND window, HWND candidate)
{
    return candidate && IsWindow(candidate) && (candidate == window || IsChild(window, candidate));
}

} // namespace

bool followFocus()
{
    if (!focusHook)
        focusHook = SetWindowsHookExW(WH_CBT, focusHookProc, nullptr, GetCurrentThreadId());
    return focusHook != nullptr;
}

BOOL SHHandleWMActivate(HWND window, WPARAM wParam, LPARAM, SHACTIVATEINFO* info, DWORD)
{
    if (!info)
        return FALSE;
    bool active = LOWORD(wParam) != WA_INACTIVE;
    info->fActive = active ? 1 : 0;
    if (!active) {
        HWND focus = GetFocus();
        if (inWindow(window, focus)) {
            info->hwndLastFocus = focus;
        } else if (auto last = lastFocusOf.find(window); last != lastFocusOf.end() && inWindow(window, last->second)) {
            info->hwndLastFocus = last->second;
        }
    } else if (!HIWORD(wParam)) {
        HWND last = info->hwndLastFocus;
        SetFocus(inWindow(window, last) ? last : window);
    }
    return TRUE;
}

BOOL SHHandleWMSettingChange(HWND, WPARAM, LPARAM, SHACTIVATEINFO* info)
{
    return info ? TRUE : FALSE;
}
