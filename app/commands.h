// The appointment commands of the two windows' menus: the appointment
// selected in a list, the message when there is none, the recurring-delete
// question, and the greying of the edit and paste entries of a soft-key
// menu. What is refreshed afterwards is the calling window's business.
#pragma once

#include <windows.h>

struct Appointment;

// "コピー", "カット", "編集" and "削除" follow the focus: enabled while it is
// in the day list.
void setEditCommandsEnabled(HWND menuBar, bool enabled);
// "ペースト" follows the clipboard.
void setPasteEnabled(HWND menuBar, bool enabled);
// "元に戻す" and "やり直し" follow the store's changes: set as `popup` opens.
void updateUndoCommands(HMENU popup);
// Whether a key's command is offered in the soft-key menu as it stands now
// (undo and redo brought up to date first): a key whose item is greyed does
// nothing. A command the menu has no item for is always offered.
bool commandOffered(HWND menuBar, UINT command);

// The message of a failure number of the appointment operations
// (store/appointment_ops.h), captioned "エラー", over `owner`; nothing for 0.
void complainOf(HWND owner, int failure);

// The appointment a row of a view's list stands for, from the row's item
// data (never 0: the empty last row holds none): the day list's rows hold
// DayEntry records, the week list's Appointment records.
using RowAppointment = const Appointment* (*)(LPARAM itemData);

// The command on the appointment selected in `list`, whose rows `rowAppointment`
// reads. With nothing selected each shows its message, captioned "エラー",
// over `owner`.
void editSelected(HWND owner, HWND list, RowAppointment rowAppointment);
void copySelected(HWND owner, HWND list, RowAppointment rowAppointment);
void cutSelected(HWND owner, HWND list, RowAppointment rowAppointment);
// An occurrence of a recurring appointment asks first whether the whole
// series goes or this occurrence only; "キャンセル" keeps both.
void deleteSelected(HWND owner, HWND list, RowAppointment rowAppointment);
// Pastes what the clipboard holds onto the cursor day, or says that it holds
// nothing or why the paste failed.
void pasteOrComplain(HWND owner);

// What an appointment command of the menus changed, for the window to
// refresh: nothing it knows (not such a command), the clipboard, or the store.
enum class AppointmentCommand { notOne, clipboardChanged, storeChanged };

// Runs the menu command `command` (元に戻す, やり直し, コピー, カット,
// ペースト, 新規追加, 編集, 削除, from the soft-key menu, a row's pop-up or
// the keys Ctrl+Z and Ctrl+Y) on `list` for `owner`.
AppointmentCommand runAppointmentCommand(HWND owner, HWND list, RowAppointment rowAppointment, UINT command);
