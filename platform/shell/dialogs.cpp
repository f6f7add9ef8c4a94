// Full-screen dialogs: the frame covers the device screen, and the pop-up
// placement leaves it there when the dialog is shown.

#include "platform/device_screen.h"
#include "platform/shell/aygshell.h"
#include "platform/shell/popup_placement.h"

BOOL SHInitDialog(SHINITDLGINFO* info)
{
    if (!info || !IsWindow(info->hDlg))
        return FALSE;
    const DWORD fullScreen = SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIZEDLG | SHIDIF_FULLSCREENNOMENUBAR;
    if ((info->dwMask & SHIDIM_FLAGS) && (info->dwFlags & fullScreen)) {
        RECT screen = deviceScreenRect();
        SetWindowPos(info->hDlg, nullptr, screen.left, screen.top, screen.right - screen.left,
                     screen.bottom - screen.top, SWP_NOZORDER | SWP_NOACTIVATE);
        leaveDialogInPlace(info->hDlg);
    }
    return TRUE;
}
