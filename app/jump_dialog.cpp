#include "app/jump_dialog.h"

#include "calendar/dates.h"
#include "res/resource.h"

#include <commctrl.h>

namespace {

// The caller's date while the dialog runs.
SYSTEMTIME* jumpDate = nullptr;

INT_PTR CALLBACK jumpDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        jumpDate = reinterpret_cast<SYSTEMTIME*>(lParam);
        // The picker offers only the years the calendar can show.
        SYSTEMTIME range[2] = {dateAt(firstSupportedYear, 1, 1), dateAt(lastSupportedYear, 12, 31)};
        SendDlgItemMessageW(dialog, IDC_JUMP_DATE, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range));
        SendDlgItemMessageW(dialog, IDC_JUMP_DATE, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(jumpDate));
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // The picker takes a number still being typed into one of its
            // fields (one digit of a month) only when it loses the focus;
            // Enter would otherwise jump to the date without it.
            SetFocus(GetDlgItem(dialog, IDOK));
            SendDlgItemMessageW(dialog, IDC_JUMP_DATE, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(jumpDate));
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

} // namespace

INT_PTR runJumpDialog(HWND owner, SYSTEMTIME& date)
{
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
    const INT_PTR result = DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_JUMP_TO_DATE), owner, jumpDialogProc,
                                           reinterpret_cast<LPARAM>(&date));
    jumpDate = nullptr;
    return result;
}
