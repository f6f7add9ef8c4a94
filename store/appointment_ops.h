// The operations that open or change one appointment in the store: show it
// or edit it in the store's own screens, make a new one on the cursor day,
// delete it (a whole series or one occurrence), and copy, cut and paste it
// through the clipboard in poomSession. Each works on a record of the
// displayed month and finds the store item again by the record's oid (an
// occurrence by its series and its start). Every change is saved at once;
// afterwards the month's records are stale and the caller rebuilds it.
//
// The operations that can fail return 0 or the number of a message
// (res/resource.h): 17 IDS_REGISTER_FAILED, 20 IDS_EDIT_FAILED, 21
// IDS_DELETE_FAILED, 26 IDS_PASTE_FAILED, 27 IDS_PASTE_NO_DAY, and for an
// item another program took away since the month was read, 28
// IDS_APPOINTMENT_GONE (found gone before anything was done) or 29
// IDS_EDIT_NOT_SAVED (gone while its editor was open). They show nothing
// themselves.
#pragma once

#include "base/wintypes.h"
#include "calendar/appointment.h"

// How deleteAppointment treats a recurring appointment; the last two are
// the answers of the recurring-delete question (dialog 143). Every mode but
// thisOccurrence deletes the whole item.
enum class DeleteMode {
    notRecurring,
    allOccurrences,  // "すべて"
    thisOccurrence,  // "今回のみ"
};

// The store's viewer on the appointment: 0, 17 when a single appointment
// cannot be shown, 20 when an occurrence cannot, 28 or 29. The main window passes the
// day list's entry, the week window the record itself.
int showAppointment(HWND owner, const DayEntry& entry);
int showAppointment(HWND owner, const Appointment& appointment);
// The store's editor on the appointment (the viewer for an occurrence): 0,
// 20, 28 or 29.
int editAppointment(HWND owner, const Appointment& appointment);
// A new appointment on the cursor day, handed to the store's editor, which
// stores it if the user completes it: 0 or 17.
int newAppointmentOnCursorDay(HWND owner);
// 0, 21 or 28. Deleting the appointment a cut holds on the clipboard (or the
// series of the cut occurrence) empties the clipboard.
int deleteAppointment(const Appointment& appointment, DeleteMode mode);
// Whether the record is the appointment (or occurrence) a cut holds on the
// clipboard, waiting for its paste: the views draw it greyed.
bool isWaitingCut(const Appointment& appointment);

// Puts the appointment (for an occurrence, that occurrence) on the
// clipboard with its contents as they are now; a cut one still pending
// there is deleted first, unless it is this same appointment. 0, or 28 when
// the item is gone (the clipboard is left as it was).
int copyAppointment(const Appointment& appointment);
int cutAppointment(const Appointment& appointment);
// A copied appointment: a new single appointment on the cursor day with
// the contents it had when copied (whatever became of it since), at the
// same time of day and with the same length; the clipboard keeps it. A cut
// one: moved there (an occurrence alone) or, when another program deleted
// it meanwhile, put there anew as it was at the cut; the clipboard is
// emptied. 0 (with an empty clipboard too: nothing to paste), 27 when the
// cursor is on no day of the month, 26 when the store could not save the
// paste; the clipboard then keeps what it holds.
int pasteAppointment();

// Takes the program's last change (one command's) back, or makes the last
// one taken back again; saved at once. 0, IDS_UNDO_FAILED / IDS_REDO_FAILED,
// or IDS_UNDO_CHANGED_MEANWHILE / IDS_REDO_CHANGED_MEANWHILE when another
// program changed one of its appointments since.
int undoLastChange();
int redoLastChange();
bool canUndoChange();
bool canRedoChange();

// The start of a new appointment: `now` carried to the cursor day of the
// displayed month and, unless it is on the hour, moved on to the next full
// hour (over the end of the day, the month and the year).
SYSTEMTIME newAppointmentStart(const SYSTEMTIME& now, const SYSTEMTIME& displayedMonth, int cursorDay);
