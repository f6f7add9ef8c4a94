#include "app/recurring_delete_dialog.h"

#include "res/resource.h"

namespace {

// "今回のみ" is the default button and has the focus, so that Return (or
// the key that presses the focused button) deletes only this occurrence.
INT_PTR onRecurringDeleteMessage(HWND dialog, UINT message, WPARAM wParam)
{
    if (message == WM_INITDIALOG) {
        SetFocus(GetDlgItem(dialog, IDC_DELETE_THIS_ONLY));
        return FALSE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    const WORD button = LOWORD(wParam);
    if (button != IDC_DELETE_ALL && button != IDC_DELETE_THIS_ONLY && button != IDCANCEL)
        return FALSE;
    EndDialog(dialog, button);
    return TRUE;
}

INT_PTR CALLBACK recurringDeleteDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    try {
        return onRecurringDeleteMessage(dialog, message, wParam);
    } catch (...) {
        // Nothing may unwind through the dialog manager.
        return FALSE;
    }
}

}  // namespace

int askRecurringDelete(HWND owner)
{
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
    // The dialog ends with a button's identifier, or -1 when it could not
    // be shown: both fit an int.
    return static_cast<int>(
        DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_RECURRING_DELETE), owner, recurringDeleteDialogProc, 0));
}
