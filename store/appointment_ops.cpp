#include "store/appointment_ops.h"

#include "base/clock.h"
#include "base/dates.h"
#include "calendar/dates.h"
#include "calendar/month_grid.h"
#include "res/resource.h"
#include "store/poom_session.h"

#include <windows.h>

#include <memory>

namespace {

using pim::HResult;

const int clipboardEmpty = 0;
const int clipboardCopied = 1;
const int clipboardCut = 2;

bool failed(HResult hr)
{
    return hr < 0;
}

// The changes one command makes (a cut that deletes the one it replaces, an
// edit in the viewer) are one step for undo.
class CommandStep {
public:
    CommandStep() : application_(poomSession.application)
    {
        if (application_)
            application_->BeginStep();
    }
    ~CommandStep()
    {
        if (application_)
            application_->EndStep();
    }
    CommandStep(const CommandStep&) = delete;
    CommandStep& operator=(const CommandStep&) = delete;

private:
    std::shared_ptr<pim::Application> application_;
};

// The occurrence of a recurring appointment that the record stands for: its
// series by oid, then the occurrence that starts at the record's start. The
// series and its pattern are let go once the occurrence is held.
HResult findOccurrence(const Appointment& appointment, std::shared_ptr<pim::Appointment>& occurrence)
{
    occurrence.reset();
    pim::Application* application = poomSession.application.get();
    if (!application)
        return pim::resultUnexpected;
    std::shared_ptr<pim::Appointment> series;
    HResult hr = application->GetItemFromOid(appointment.oid, series);
    if (failed(hr))
        return hr;
    std::shared_ptr<pim::RecurrencePattern> pattern;
    hr = series->GetRecurrencePattern(pattern);
    if (failed(hr))
        return hr;
    double start;
    hr = application->SystemTimeToVariantTime(appointment.start, start);
    if (failed(hr))
        return hr;
    return pattern->GetOccurrence(start, occurrence);
}

HResult findItem(const Appointment& appointment, std::shared_ptr<pim::Item>& item)
{
    item.reset();
    if (!poomSession.application)
        return pim::resultUnexpected;
    return poomSession.application->GetItemFromOidEx(appointment.oid, 0, item);
}

// The store item as the clipboard holds it: the occurrence, or the whole
// appointment.
HResult findForClipboard(const Appointment& appointment, std::shared_ptr<pim::Appointment>& held)
{
    if (appointment.recurring == 1)
        return findOccurrence(appointment, held);
    held.reset();
    if (!poomSession.application)
        return pim::resultUnexpected;
    return poomSession.application->GetItemFromOid(appointment.oid, held);
}

// What the store's viewer or editor ended with: 0, the edit lost to another
// program's deletion of the item meanwhile, or `failure`.
int screenResult(HResult hr, int failure)
{
    if (!failed(hr))
        return 0;
    return hr == pim::resultNotFound ? IDS_EDIT_NOT_SAVED : failure;
}

// The occurrence's own viewer, which takes no owner: 0, 20, 28 or 29.
int showOccurrence(const Appointment& appointment)
{
    std::shared_ptr<pim::Appointment> occurrence;
    if (failed(findOccurrence(appointment, occurrence)))
        return IDS_APPOINTMENT_GONE;
    return screenResult(occurrence->Display(), IDS_EDIT_FAILED);
}

bool sameSecond(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

// Whether the clipboard holds the very appointment (or occurrence) that the
// record stands for; with `wholeItem`, any occurrence of the record's series
// counts.
bool isOnClipboard(const Appointment& appointment, bool wholeItem = false)
{
    pim::Appointment* held = poomSession.clipboardItem.get();
    std::uint32_t oid = 0;
    if (!held || !poomSession.application || failed(held->get_Oid(oid)) || oid != appointment.oid)
        return false;
    if (appointment.recurring != 1 || wholeItem)
        return true;
    double start;
    SYSTEMTIME heldStart;
    return !failed(held->get_Start(start)) &&
           !failed(poomSession.application->VariantTimeToSystemTime(start, heldStart)) &&
           sameSecond(heldStart, appointment.start);
}

void emptyClipboard()
{
    poomSession.clipboardItem.reset();
    poomSession.clipboardContents.reset();
    poomSession.clipboardState = clipboardEmpty;
}

int holdOnClipboard(const Appointment& appointment, int state)
{
    PoomSession& session = poomSession;
    // Another program took the item away since the month was read: the
    // clipboard stays as it was.
    std::shared_ptr<pim::Appointment> held, contents;
    if (failed(findForClipboard(appointment, held)) || !held)
        return IDS_APPOINTMENT_GONE;
    // A cut that is replaced ends as a deletion: the user took the item
    // away and never put it anywhere. Taking the same item again is not
    // replacing it, and must not lose it.
    if (session.clipboardItem && session.clipboardState == clipboardCut && !isOnClipboard(appointment))
        session.clipboardItem->Delete();
    emptyClipboard();
    // The contents are taken now, a copied occurrence as a single
    // appointment at its time: a paste puts in what was copied, whatever
    // becomes of the original meanwhile, here or in another program.
    if (failed(held->Copy(contents)) || !contents)
        return 0;
    session.clipboardItem = std::move(held);
    session.clipboardContents = std::move(contents);
    session.clipboardState = state;
    return 0;
}

// The day of the cursor cell, or 0 when the cursor is not on a day of the
// displayed month.
int cursorDay()
{
    const int cursor = monthGrid.cursor;
    if (cursor < 0 || cursor >= cellCount || monthGrid.cells[cursor].kind != CellInMonth)
        return 0;
    return monthGrid.cells[cursor].day;
}

// Moves the appointment's start to the cursor day at the same time of day
// and saves it; the store keeps its length. Stops at the first step that
// fails, so that nothing half-read is saved; resultNotFound when the
// appointment is no longer in the store.
HResult moveToCursorDay(pim::Appointment& appointment, int day)
{
    pim::Application& application = *poomSession.application;
    double start;
    SYSTEMTIME time;
    if (failed(appointment.get_Start(start)) || failed(application.VariantTimeToSystemTime(start, time)))
        return pim::resultFailed;
    time.wYear = monthGrid.displayedMonth.wYear;
    time.wMonth = monthGrid.displayedMonth.wMonth;
    time.wDay = static_cast<WORD>(day);
    time.wDayOfWeek = static_cast<WORD>(weekdayOf(time.wYear, time.wMonth, time.wDay));
    if (failed(application.SystemTimeToVariantTime(time, start)) || failed(appointment.put_Start(start)))
        return pim::resultFailed;
    return appointment.Save();
}

// A new appointment on the cursor day with the contents the clipboard took.
HResult pasteContents(int day)
{
    std::shared_ptr<pim::Appointment> copy;
    if (failed(poomSession.clipboardContents->Copy(copy)) || !copy)
        return pim::resultFailed;
    return moveToCursorDay(*copy, day);
}

}  // namespace

int showAppointment(HWND owner, const DayEntry& entry)
{
    if (!entry.appointment)
        return IDS_REGISTER_FAILED;
    return showAppointment(owner, *entry.appointment);
}

int showAppointment(HWND owner, const Appointment& appointment)
{
    CommandStep step;
    if (appointment.recurring == 1)
        return showOccurrence(appointment);
    std::shared_ptr<pim::Item> item;
    if (failed(findItem(appointment, item)))
        return IDS_APPOINTMENT_GONE;
    return screenResult(item->Display(owner), IDS_REGISTER_FAILED);
}

int editAppointment(HWND owner, const Appointment& appointment)
{
    CommandStep step;
    if (appointment.recurring == 1)
        return showOccurrence(appointment);
    std::shared_ptr<pim::Item> item;
    if (failed(findItem(appointment, item)))
        return IDS_APPOINTMENT_GONE;
    return screenResult(item->Edit(owner), IDS_EDIT_FAILED);
}

SYSTEMTIME newAppointmentStart(const SYSTEMTIME& now, const SYSTEMTIME& displayedMonth, int cursorDay)
{
    SYSTEMTIME start = now;
    int year = displayedMonth.wYear, month = displayedMonth.wMonth, day = cursorDay;
    if (start.wMinute != 0) {
        start.wMinute = 0;
        start.wSecond = 0;
        start.wMilliseconds = 0;
        if (start.wHour < 23) {
            ++start.wHour;
        } else {
            start.wHour = 0;
            if (++day > daysInMonth(year, month)) {
                day = 1;
                if (++month > 12) {
                    month = 1;
                    ++year;
                }
            }
        }
    }
    start.wYear = static_cast<WORD>(year);
    start.wMonth = static_cast<WORD>(month);
    start.wDay = static_cast<WORD>(day);
    start.wDayOfWeek = static_cast<WORD>(weekdayOf(year, month, day));
    return start;
}

int newAppointmentOnCursorDay(HWND owner)
{
    CommandStep step;
    const int day = cursorDay();
    if (!poomSession.application || !day)
        return IDS_REGISTER_FAILED;
    std::shared_ptr<pim::Item> item;
    {
        std::shared_ptr<pim::Appointment> created;
        if (failed(poomSession.application->CreateItem(pim::appointmentItem, created)) ||
            failed(created->QueryItem(item)) || !item)
            return IDS_REGISTER_FAILED;
    }
    const SYSTEMTIME start = newAppointmentStart(localNow(), monthGrid.displayedMonth, day);
    FILETIME fileTime;
    // The calendar ends with 9999: a start beyond it could not be stored.
    if (start.wYear > lastSupportedYear || !SystemTimeToFileTime(&start, &fileTime))
        return IDS_REGISTER_FAILED;
    const std::uint64_t ticks = (static_cast<std::uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
    if (failed(item->SetProps(0, pim::propStart, ticks)))
        return IDS_REGISTER_FAILED;
    // The editor stores the appointment if the user completes it.
    if (failed(item->Edit(owner)))
        return IDS_REGISTER_FAILED;
    return 0;
}

int deleteAppointment(const Appointment& appointment, DeleteMode mode)
{
    CommandStep step;
    const bool oneOccurrence = appointment.recurring == 1 && mode == DeleteMode::thisOccurrence;
    // The user deleting what they cut is their last word on it: there is
    // nothing left to move, and a paste must not bring it back. (One that
    // another program deleted is still pasted.)
    const bool takesTheCut = poomSession.clipboardState == clipboardCut && isOnClipboard(appointment, !oneOccurrence);
    // Another program may have taken it away since the month was read.
    auto deletion = [](HResult hr) { return hr == pim::resultNotFound ? IDS_APPOINTMENT_GONE : IDS_DELETE_FAILED; };
    if (oneOccurrence) {
        std::shared_ptr<pim::Appointment> occurrence;
        if (failed(findOccurrence(appointment, occurrence)))
            return IDS_APPOINTMENT_GONE;
        if (const HResult hr = occurrence->Delete(); failed(hr))
            return deletion(hr);
    } else {
        std::shared_ptr<pim::Item> item;
        if (failed(findItem(appointment, item)))
            return IDS_APPOINTMENT_GONE;
        if (const HResult hr = item->Delete(); failed(hr))
            return deletion(hr);
    }
    if (takesTheCut)
        emptyClipboard();
    return 0;
}

bool isWaitingCut(const Appointment& appointment)
{
    return poomSession.clipboardState == clipboardCut && isOnClipboard(appointment);
}

int copyAppointment(const Appointment& appointment)
{
    CommandStep step;
    return holdOnClipboard(appointment, clipboardCopied);
}

int cutAppointment(const Appointment& appointment)
{
    CommandStep step;
    return holdOnClipboard(appointment, clipboardCut);
}

int pasteAppointment()
{
    CommandStep step;
    PoomSession& session = poomSession;
    if (!session.application || !session.clipboardItem || !session.clipboardContents)
        return 0;
    const int day = cursorDay();
    if (!day)
        return IDS_PASTE_NO_DAY;
    // Each paste of a copy is a new appointment; the clipboard keeps the
    // contents for the next.
    if (session.clipboardState == clipboardCopied)
        return failed(pasteContents(day)) ? IDS_PASTE_FAILED : 0;
    // A cut appointment itself moves, so that it stays the one item it was
    // (an occurrence stays in its series); one that another program deleted
    // meanwhile is put in anew with its contents as they were at the cut.
    HResult hr = moveToCursorDay(*session.clipboardItem, day);
    if (hr == pim::resultNotFound)
        hr = pasteContents(day);
    // A paste that could not be saved leaves the clipboard as it was, for
    // another try.
    if (failed(hr))
        return IDS_PASTE_FAILED;
    emptyClipboard();
    return 0;
}

namespace {

int replayLastChange(bool back)
{
    const int failure = back ? IDS_UNDO_FAILED : IDS_REDO_FAILED;
    if (!poomSession.application)
        return failure;
    pim::Application& application = *poomSession.application;
    const HResult hr = back ? application.Undo() : application.Redo();
    if (hr == pim::resultChangedMeanwhile)
        return back ? IDS_UNDO_CHANGED_MEANWHILE : IDS_REDO_CHANGED_MEANWHILE;
    return failed(hr) ? failure : 0;
}

}  // namespace

int undoLastChange()
{
    return replayLastChange(true);
}

int redoLastChange()
{
    return replayLastChange(false);
}

bool canUndoChange()
{
    return poomSession.application && poomSession.application->CanUndo();
}

bool canRedoChange()
{
    return poomSession.application && poomSession.application->CanRedo();
}
