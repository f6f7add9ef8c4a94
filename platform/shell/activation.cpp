// Activation and settings changes. There is no input panel to raise or lower,
// so what remains is the focus: remembered when the window is deactivated and
// given back on activation, as the desktop's default does.

#include "platform/shell/aygshell.h"

BOOL SHHandleWMActivate(HWND window, WPARAM wParam, LPARAM, SHACTIVATEINFO* info, DWORD)
{
    if (!info)
        return FALSE;
    bool active = LOWORD(wParam) != WA_INACTIVE;
    info->fActive = active ? 1 : 0;
    if (!active) {
        HWND focus = GetFocus();
        if (focus && (focus == window || IsChild(window, focus)))
            info->hwndLastFocus = focus;
    } else if (!HIWORD(wParam)) {
        HWND last = info->hwndLastFocus;
        SetFocus(last && IsWindow(last) && (last == window || IsChild(window, last)) ? last : window);
    }
    return TRUE;
}

BOOL SHHandleWMSettingChange(HWND, WPARAM, LPARAM, SHACTIVATEINFO* info)
{
    return info ? TRUE : FALSE;
}
