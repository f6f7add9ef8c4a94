/*
 * Asks about a bulk deletion in a modal dialog, whose procedure ends with a delete or keep id that
 * the caller reduces to a bool.
 */
#include "app/bulk_deletion_dialog.h"

#include "res/resource.h"

#include <string>

std::wstring bulkDeletionQuestion(const dav::BulkDeletion& deletion)
{
    const std::wstring count = std::to_wstring(deletion.count);
    // The side is where events would be deleted next, so `here` reports deletions already made on
    // the server.
    return deletion.side == dav::BulkDeletion::here
               ? L"サーバーで " + count + L" 件の予定が削除されています。この端末からも削除しますか？"
               : L"この端末で " + count + L" 件の予定が削除されています。サーバーからも削除しますか？";
}

namespace {

INT_PTR CALLBACK bulkDeletionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        switch (message) {
        case WM_INITDIALOG:
            SetDlgItemTextW(dialog, IDC_SYNC_DELETIONS_TEXT,
                            bulkDeletionQuestion(*reinterpret_cast<const dav::BulkDeletion*>(lParam)).c_str());
            SetFocus(GetDlgItem(dialog, IDC_SYNC_KEEP));
            // FALSE keeps the focus just set; TRUE would let the system move it.
            return FALSE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
            case IDC_SYNC_DELETE:
            case IDC_SYNC_KEEP: EndDialog(dialog, LOWORD(wParam)); return TRUE;
            // Enter or Esc can arrive as these ids, and both keep the events.
            case IDOK:
            case IDCANCEL: EndDialog(dialog, IDC_SYNC_KEEP); return TRUE;
            }
            return FALSE;
        }
    } catch (...) {
        // An exception must not unwind through the window system, so a failure answers keep.
        EndDialog(dialog, IDC_SYNC_KEEP);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

bool askBulkDeletion(HWND owner, const dav::BulkDeletion& deletion)
{
    // A dialog that cannot open returns 0 or -1, which also reads as false.
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SYNC_DELETIONS), owner,
                           bulkDeletionDialogProc, reinterpret_cast<LPARAM>(&deletion)) == IDC_SYNC_DELETE;
}
