#include "app/commands.h"

#include "app/recurring_delete_dialog.h"
#include "calendar/appointment.h"
#include "platform/shell/aygshell.h"
#include "platform/shell/message_boxes.h"
#include "res/resource.h"
#include "store/appointment_ops.h"
#include "store/poom_session.h"

#include <initializer_list>

namespace {

// The soft-key menu's "メニュー" pop-up, or null when there is no bar.
HMENU menuPopup(HWND menuBar)
{
    if (!menuBar)
        return nullptr;
    // The pop-up is the right key, key 1.
    return reinterpret_cast<HMENU>(SendMessageW(menuBar, SHCMBM_GETSUBMENU, 0, 1));
}

void enable(HMENU menu, UINT command, bool enabled)
{
    EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void complain(HWND owner, const wchar_t* text)
{
    showError(owner, text);
}

// The appointment of the list's selected row; none when no row is selected
// or the row is the empty last one.
const Appointment* selectedAppointment(HWND list, RowAppointment rowAppointment)
{
    const LRESULT row = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (row == LB_ERR)
        return nullptr;
    const LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    if (data == LB_ERR || data == 0)
        return nullptr;
    return rowAppointment(data);
}

}  // namespace

void complainOf(HWND owner, int failure)
{
    wchar_t text[200];
    // A failure of 0 means success and shows nothing. A code without a string resource is silent
    // too, because LoadStringW then returns 0.
    if (failure && LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(failure), text, 200) > 0)
        complain(owner, text);
}

void setEditCommandsEnabled(HWND menuBar, bool enabled)
{
    HMENU menu = menuPopup(menuBar);
    if (!menu)
        return;
    for (UINT command : {IDM_COPY, IDM_CUT, IDM_EDIT, IDM_DELETE})
        enable(menu, command, enabled);
}

void setPasteEnabled(HWND menuBar, bool enabled)
{
    if (HMENU menu = menuPopup(menuBar))
        enable(menu, IDM_PASTE, enabled);
}

bool commandOffered(HWND menuBar, UINT command)
{
    HMENU popup = menuPopup(menuBar);
    if (!popup)
        return true;
    updateUndoCommands(popup);
    const UINT state = GetMenuState(popup, command, MF_BYCOMMAND);
    return state == static_cast<UINT>(-1) || !(state & (MF_GRAYED | MF_DISABLED));
}

void updateUndoCommands(HMENU popup)
{
    // Any pop-up may be opening: only one that has the entries is changed.
    if (GetMenuState(popup, IDM_UNDO, MF_BYCOMMAND) == static_cast<UINT>(-1))
        return;
    enable(popup, IDM_UNDO, canUndoChange());
    enable(popup, IDM_REDO, canRedoChange());
}

void editSelected(HWND owner, HWND list, RowAppointment rowAppointment)
{
    // A copy of the record: the month may be read again while the editor
    // is open (a sync ends).
    if (const Appointment* appointment = selectedAppointment(list, rowAppointment))
        complainOf(owner, editAppointment(owner, Appointment(*appointment)));
    else
        complain(owner, L"編集する予定を選択してください。");
}

void copySelected(HWND owner, HWND list, RowAppointment rowAppointment)
{
    if (const Appointment* appointment = selectedAppointment(list, rowAppointment))
        complainOf(owner, copyAppointment(*appointment));
    else
        complain(owner, L"コピーする予定を選択してください。");
}

void cutSelected(HWND owner, HWND list, RowAppointment rowAppointment)
{
    if (const Appointment* appointment = selectedAppointment(list, rowAppointment))
        complainOf(owner, cutAppointment(*appointment));
    else
        complain(owner, L"カットする予定を選択してください。");
}

void deleteSelected(HWND owner, HWND list, RowAppointment rowAppointment)
{
    const Appointment* selected = selectedAppointment(list, rowAppointment);
    if (!selected) {
        complain(owner, L"削除する予定を選択してください。");
        return;
    }
    // The record as it is now: while the question is open a sync may end
    // and the month be read again.
    const Appointment appointment = *selected;
    if (appointment.recurring != 1) {
        complainOf(owner, deleteAppointment(appointment, DeleteMode::notRecurring));
        return;
    }
    const int answer = askRecurringDelete(owner);
    if (answer == IDC_DELETE_ALL)
        complainOf(owner, deleteAppointment(appointment, DeleteMode::allOccurrences));
    else if (answer == IDC_DELETE_THIS_ONLY)
        complainOf(owner, deleteAppointment(appointment, DeleteMode::thisOccurrence));
}

void pasteOrComplain(HWND owner)
{
    if (poomSession.clipboardState != 0)
        complainOf(owner, pasteAppointment());
    else
        complain(owner, L"ペーストする予定はありません。");
}

AppointmentCommand runAppointmentCommand(HWND owner, HWND list, RowAppointment rowAppointment, UINT command)
{
    switch (command) {
    case IDM_UNDO: complainOf(owner, undoLastChange()); return AppointmentCommand::storeChanged;
    case IDM_REDO: complainOf(owner, redoLastChange()); return AppointmentCommand::storeChanged;
    case IDM_COPY:
    case IDM_POP_COPY: copySelected(owner, list, rowAppointment); return AppointmentCommand::clipboardChanged;
    case IDM_CUT:
    case IDM_POP_CUT: cutSelected(owner, list, rowAppointment); return AppointmentCommand::clipboardChanged;
    case IDM_PASTE:
    case IDM_POP_PASTE: pasteOrComplain(owner); return AppointmentCommand::storeChanged;
    case IDM_NEW:
    case IDM_POP_NEW: complainOf(owner, newAppointmentOnCursorDay(owner)); return AppointmentCommand::storeChanged;
    case IDM_EDIT:
    case IDM_POP_EDIT: editSelected(owner, list, rowAppointment); return AppointmentCommand::storeChanged;
    case IDM_DELETE:
    case IDM_POP_DELETE:
        // Deleting what was cut empties the clipboard.
        deleteSelected(owner, list, rowAppointment);
        return AppointmentCommand::storeChanged;
    default: return AppointmentCommand::notOne;
    }
}
