#include "app/jump_dialog.h"

#include "base/clock.h"
#include "base/japanese_eras.h"
#include "calendar/dates.h"
#include "platform/shell/message_boxes.h"
#include "res/resource.h"

#include <commctrl.h>

#include <string>

namespace {

// The caller's date while the dialog runs.
SYSTEMTIME* jumpDate = nullptr;

// ジャンプ: a date typed into the text field goes before the picker's; one
// that names no day says why and leaves the dialog open on the field.
void onJump(HWND dialog)
{
    // The picker takes a number still being typed into one of its fields
    // (one digit of a month) only when it loses the focus; Enter would
    // otherwise jump to the date without it.
    SetFocus(GetDlgItem(dialog, IDOK));
    wchar_t text[64] = {};
    GetDlgItemTextW(dialog, IDC_JUMP_TEXT, text, 64);
    if (std::wstring(text).find_first_not_of(L" \u3000") == std::wstring::npos) {
        SendDlgItemMessageW(dialog, IDC_JUMP_DATE, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(jumpDate));
        EndDialog(dialog, IDOK);
        return;
    }
    // A month and day alone are this year's.
    const TypedDate typed = readTypedDate(text, localNow().wYear);
    if (!typed.refusal.empty()) {
        showError(dialog, typed.refusal.c_str());
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_JUMP_TEXT)), TRUE);
        return;
    }
    *jumpDate = dateAt(typed.date.year, typed.date.month, typed.date.day);
    EndDialog(dialog, IDOK);
}

INT_PTR onJumpDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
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
        case IDOK: onJump(dialog); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK jumpDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return onJumpDialogMessage(dialog, message, wParam, lParam);
    } catch (...) {
        // Nothing may unwind through the dialog manager: what the message
        // could not finish (memory ran out) is left undone.
        return FALSE;
    }
}

}  // namespace

INT_PTR runJumpDialog(HWND owner, SYSTEMTIME& date)
{
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
    const INT_PTR result = DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_JUMP_TO_DATE), owner, jumpDialogProc,
                                           reinterpret_cast<LPARAM>(&date));
    jumpDate = nullptr;
    return result;
}
