/*
 * Builds the controls for a recurrence, fills them from a RepeatChoice and reads them back into
 * one. makeRepeatControls has to run first, since the other functions work on the handles, rows
 * and stored choice it puts into RepeatControls. From then on the controls themselves hold the
 * state: the handlers for a new kind, a moved start or another end adjust them, and chosenRepeat
 * and checkRepeat read them afresh. Small helpers translate between list positions, check marks
 * and picker dates and the values of a choice. A locked recurrence, or one of kind `other`,
 * bypasses this reading and comes back as it was stored.
 */
#include "platform/appointment_screens/repeat_controls.h"

#include "platform/appointment_screens/screen_dialog.h"
#include "platform/appointment_screens/screen_ids.h"
#include "platform/appointment_screens/screen_texts.h"
#include "platform/pim/ics_time.h"

#include <commctrl.h>

#include <cwchar>
#include <string>

using pim::RepeatChoice;
using pim::RepeatEnd;
using pim::RepeatKind;

namespace {

// The kinds in the order of the kind list; `other` is listed only for a
// rule the form cannot show.
const RepeatKind listedKinds[] = {
    RepeatKind::none,   RepeatKind::daily, RepeatKind::weekly, RepeatKind::monthlyByDay, RepeatKind::monthlyByWeekday,
    RepeatKind::yearly, RepeatKind::other};
// Parallel to listedKinds: a name's position in the list is the index of its kind, so a new kind
// goes into both at the same place. The entry for `other` has to stay last, because
// makeRepeatControls leaves it out by stopping one short.
const wchar_t* const kindNames[] = {
    L"なし", L"毎日", L"毎週", L"毎月（日付）", L"毎月（曜日）", L"毎年", L"独自の規則（そのまま）"};

// The page's rows, in the order they are laid out.
enum RowIndex {
    // The values index RepeatControls::rows, and rowCount gives its size, so rowCount has to stay
    // last.
    kindRow,
    intervalRow,
    weekdayRow,
    monthDayRow,
    weekOfMonthRow,
    yearDayRow,
    endNeverRow,
    endOnDateRow,
    endAfterRow,
    noteRow,
    rowCount
};

// mostInterval bounds the repeat count as well as the interval, and its three digits match the
// text limit set in numberBox.
const int mostInterval = 999, defaultCount = 10, defaultUntilDays = 30;

const wchar_t otherNote[] =
    L"この予定の繰り返しは、ここでは表せない規則で書かれています。別の種類を選ばない限り、そのまま残ります。";
const wchar_t lockedNote[] = L"今回の予定だけを変更しているため、繰り返しはここでは変更できません。";

HWND label(HWND dialog, const wchar_t* text)
{
    return addControl(dialog, L"STATIC", text, SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX | WS_GROUP, -1);
}

std::vector<std::wstring> numbered(int first, int last, const wchar_t* unit)
{
    std::vector<std::wstring> items;
    for (int n = first; n <= last; ++n)
        items.push_back(std::to_wstring(n) + unit);
    return items;
}

HWND dropList(HWND dialog, int id, const std::vector<std::wstring>& items)
{
    // Without CBS_SORT the items stay in the order given. Callers depend on that, since they work
    // out a day, week or month from the position alone.
    HWND list = addControl(dialog, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, id);
    for (const std::wstring& item : items)
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    return list;
}

HWND numberBox(HWND dialog, int id, int spinId, HWND& spin)
{
    HWND box = addControl(dialog, L"EDIT", L"", ES_NUMBER | ES_RIGHT | WS_TABSTOP | WS_GROUP, id, WS_EX_CLIENTEDGE);
    SendMessageW(box, EM_LIMITTEXT, 3, 0);
    // The spin control writes its value into the box (UDS_SETBUDDYINT) without thousands
    // separators, which numberIn would not accept. It has no alignment style, so it stays in the
    // cell the layout gives it.
    spin = addControl(dialog, UPDOWN_CLASSW, L"", UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, spinId);
    SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(box), 0);
    SendMessageW(spin, UDM_SETRANGE32, 1, mostInterval);
    return box;
}

int selected(HWND list)
{
    // CB_GETCURSEL gives -1 when nothing is selected; kindAt turns that into `none`.
    return static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
}

void select(HWND list, int index)
{
    SendMessageW(list, CB_SETCURSEL, index, 0);
}

bool checked(HWND button)
{
    return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void check(HWND button, bool on)
{
    SendMessageW(button, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The number in a box; 0 when there is none.
int numberIn(HWND box)
{
    std::wstring text = controlText(box);
    wchar_t* end = nullptr;
    long n = std::wcstol(text.c_str(), &end, 10);
    // `*end` is nonzero when characters are left after the digits, so "12" gives 12, while "", "0"
    // and "12a" give 0. checkRepeat relies on 0 to refuse the input.
    return text.empty() || *end || n < 1 || n > mostInterval ? 0 : static_cast<int>(n);
}

void setNumber(HWND box, int n)
{
    SetWindowTextW(box, std::to_wstring(n).c_str());
}

// A day of the month in a list of 1日 ... 31日, 末日.
int monthDayIndex(int monthDay)
{
    // Days 1 to 31 sit at positions 0 to 30 and the last day of the month, a negative value, at
    // 31: day 15 is at 14. monthDayAt is the inverse and gives -1 for 31.
    return monthDay < 0 ? 31 : monthDay - 1;
}

int monthDayAt(int index)
{
    return index >= 31 ? -1 : index + 1;
}

std::int64_t dayOfPicker(HWND picker)
{
    SYSTEMTIME t = {};
    SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t));
    std::int64_t wall = 0;
    // The picker's SYSTEMTIME also carries a time of day; it is cleared so that the date alone
    // decides the day number.
    t.wHour = t.wMinute = t.wSecond = t.wMilliseconds = 0;
    pim::secondsFromSystemTime(t, wall);
    return pim::dayOf(wall);
}

void setPickerDay(HWND picker, std::int64_t day)
{
    SYSTEMTIME t = pim::systemTimeFromSeconds(day * pim::secondsPerDay);
    SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
}

RepeatKind kindAt(int index)
{
    // A position outside the table, such as the -1 of a list without a selection, counts as no
    // recurrence.
    return index >= 0 && index < static_cast<int>(std::size(listedKinds)) ? listedKinds[index] : RepeatKind::none;
}

int indexOfKind(RepeatKind kind)
{
    for (int i = 0; i < static_cast<int>(std::size(listedKinds)); ++i)
        if (listedKinds[i] == kind)
            return i;
    return 0;
}

const wchar_t* unitOf(RepeatKind kind)
{
    switch (kind) {
    case RepeatKind::daily: return L"日ごと";
    case RepeatKind::weekly: return L"週間ごと";
    case RepeatKind::monthlyByDay:
    case RepeatKind::monthlyByWeekday: return L"か月ごと";
    case RepeatKind::yearly: return L"年ごと";
    default: return L"";
    }
}

// The controls of the days of a choice of its kind.
void showDaysOf(RepeatControls& c, const RepeatChoice& choice)
{
    // A kind writes only its own controls, so this can run for several kinds in turn without one
    // undoing another, as makeRepeatControls does. Interval and end are not touched.
    switch (choice.kind) {
    case RepeatKind::weekly:
        // Bit w stands for weekday w, with Sunday at 0: the value 10 (2 + 8) presses Monday and
        // Wednesday and releases the others.
        for (int w = 0; w < 7; ++w)
            check(c.weekdays[w], choice.weekdays & (1u << w));
        break;
    case RepeatKind::monthlyByDay: select(c.monthDay, monthDayIndex(choice.monthDay)); break;
    case RepeatKind::monthlyByWeekday:
        // Weeks 1 to 4 sit at positions 0 to 3; a negative week means the last one and sits at 4.
        select(c.weekOfMonth, choice.weekOfMonth < 0 ? 4 : choice.weekOfMonth - 1);
        select(c.weekdayOfMonth, choice.weekday);
        break;
    case RepeatKind::yearly:
        select(c.yearMonth, choice.month - 1);
        select(c.yearDay, monthDayIndex(choice.monthDay));
        break;
    default: break;
    }
}

// Which rows the kind needs, and what the interval counts.
void fitRows(RepeatControls& c)
{
    const RepeatKind kind = kindAt(selected(c.kind));
    // True for a rule the person can edit here. A locked page therefore comes down to the note
    // alone, and `other` to the kind list and the note.
    const bool counted = kind != RepeatKind::none && kind != RepeatKind::other && !c.locked;
    // All rows are cleared first, so that those of the previous kind go. Only the flags change
    // here; the controls follow when layOutRows next runs on these rows.
    for (LayoutRow& row : c.rows)
        row.shown = false;
    c.rows[kindRow].shown = !c.locked;
    c.rows[noteRow].shown = c.locked || kind == RepeatKind::other;
    for (int r : {intervalRow, endNeverRow, endOnDateRow, endAfterRow})
        c.rows[r].shown = counted;
    c.rows[weekdayRow].shown = counted && kind == RepeatKind::weekly;
    c.rows[monthDayRow].shown = counted && kind == RepeatKind::monthlyByDay;
    c.rows[weekOfMonthRow].shown = counted && kind == RepeatKind::monthlyByWeekday;
    c.rows[yearDayRow].shown = counted && kind == RepeatKind::yearly;
    SetWindowTextW(c.intervalUnit, unitOf(kind));
}

}  // namespace

void makeRepeatControls(HWND dialog, RepeatControls& c, const pim::AppointmentForm& form)
{
    // Kept because chosenRepeat hands `shown` back untouched when the page is locked or the kind
    // is `other`, and takes the week start from it.
    c.shown = form.repeat;
    c.locked = form.oneOccurrence;
    const bool other = form.repeat.kind == RepeatKind::other;
    HWND labels[] = {label(dialog, L"定期的"), label(dialog, L"間隔"), label(dialog, L"曜日"), label(dialog, L"日"),
                     label(dialog, L"日"),     label(dialog, L"日付"), label(dialog, L"終了")};
    c.kind = addControl(dialog, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, repeatKindId);
    // Six names are listed, or all seven when the appointment already has a rule of kind `other`,
    // so that nobody can pick that kind anew.
    for (int i = 0; i < static_cast<int>(std::size(kindNames)) - (other ? 0 : 1); ++i)
        SendMessageW(c.kind, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kindNames[i]));
    c.interval = numberBox(dialog, intervalId, intervalSpinId, c.intervalSpin);
    c.intervalUnit = addControl(dialog, L"STATIC", L"", SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX | WS_GROUP, -1);
    // Only Sunday carries WS_GROUP and WS_TABSTOP, which makes the seven buttons one group: Tab
    // stops there once and the arrow keys move between the days.
    for (int w = 0; w < 7; ++w)
        c.weekdays[w] =
            addControl(dialog, L"BUTTON", weekdayLetter(w),
                       BS_AUTOCHECKBOX | BS_PUSHLIKE | (w == 0 ? WS_TABSTOP | WS_GROUP : 0), firstWeekdayId + w);
    std::vector<std::wstring> monthDays = numbered(1, 31, L"日");
    monthDays.push_back(L"末日");
    c.monthDay = dropList(dialog, monthDayId, monthDays);
    c.weekOfMonth = dropList(dialog, weekOfMonthId, std::vector<std::wstring>{L"第1", L"第2", L"第3", L"第4", L"最終"});
    std::vector<std::wstring> weekdayNames;
    for (int w = 0; w < 7; ++w)
        weekdayNames.push_back(std::wstring(weekdayLetter(w)) + L"曜日");
    c.weekdayOfMonth = dropList(dialog, weekdayOfMonthId, weekdayNames);
    c.yearMonth = dropList(dialog, yearMonthId, numbered(1, 12, L"月"));
    c.yearDay = dropList(dialog, yearDayId, monthDays);
    // The three radio buttons have to be made one after another: WS_GROUP here opens their group
    // and the one on untilDate closes it. Automatic unchecking works within that group, so a
    // control with WS_GROUP made in between would split it.
    c.endNever = addControl(dialog, L"BUTTON", L"なし", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, endNeverId);
    c.endOnDate = addControl(dialog, L"BUTTON", L"日付", BS_AUTORADIOBUTTON, endOnDateId);
    c.endAfter = addControl(dialog, L"BUTTON", L"回数", BS_AUTORADIOBUTTON, endAfterId);
    c.untilDate =
        addControl(dialog, DATETIMEPICK_CLASSW, L"", DTS_SHORTDATEFORMAT | WS_TABSTOP | WS_GROUP, untilDateId);
    SendMessageW(c.untilDate, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"yyyy/MM/dd (ddd)"));
    c.count = numberBox(dialog, countId, countSpinId, c.countSpin);
    c.countUnit = addControl(dialog, L"STATIC", L"回", SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX | WS_GROUP, -1);
    // A locked page also spells out the series' rule, because its kind list and day controls are
    // hidden.
    std::wstring note = c.locked ? L"定期的: " + repeatInWords(form.repeat) + L"\r\n\r\n" + lockedNote : otherNote;
    c.note = addControl(dialog, L"STATIC", note.c_str(), SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL | WS_GROUP, -1);

    c.rows.resize(rowCount);
    c.rows[kindRow] = labelledRow(labels[0], {{c.kind, 0, true, 140}});
    c.rows[intervalRow] = labelledRow(labels[1], {{c.interval, 40}, {c.intervalSpin, 14}, {c.intervalUnit, 0}});
    c.rows[weekdayRow].label = labels[2];
    for (HWND w : c.weekdays)
        c.rows[weekdayRow].cells.push_back({w, 0});
    c.rows[monthDayRow] = labelledRow(labels[3], {{c.monthDay, 72}});
    c.rows[weekOfMonthRow] = labelledRow(labels[4], {{c.weekOfMonth, 64}, {c.weekdayOfMonth, 80}});
    c.rows[yearDayRow] = labelledRow(labels[5], {{c.yearMonth, 60}, {c.yearDay, 72}});
    c.rows[endNeverRow] = labelledRow(labels[6], {{c.endNever, 0}});
    // The end rows share the label of endNeverRow; indenting lines their buttons up under the
    // first one.
    c.rows[endOnDateRow].indented = true;
    c.rows[endOnDateRow].cells = {{c.endOnDate, 56}, {c.untilDate, 0, true, 140}};
    c.rows[endAfterRow].indented = true;
    c.rows[endAfterRow].cells = {{c.endAfter, 56}, {c.count, 40}, {c.countSpin, 14}, {c.countUnit, 0}};
    c.rows[noteRow].cells = {{c.note, 0}};
    // Height 0 gives the note the rest of the page, so that its text has room to wrap.
    c.rows[noteRow].height = 0;

    // What the controls show: the choice, and for the kinds the person may
    // yet pick, their defaults from the start.
    const RepeatChoice& shown = form.repeat;
    const bool counted = shown.kind != RepeatKind::none && shown.kind != RepeatKind::other;
    select(c.kind, indexOfKind(shown.kind));
    setNumber(c.interval, counted ? shown.interval : 1);
    // Defaults for all kinds go in first and the appointment's own days after them. The other way
    // round, the defaults would overwrite the days of the recurrence being shown.
    for (RepeatKind kind : listedKinds)
        showDaysOf(c, pim::defaultRepeat(kind, form.start));
    if (counted)
        showDaysOf(c, shown);
    const RepeatEnd end = counted ? shown.end : RepeatEnd::never;
    // BM_SETCHECK does not clear the other buttons of a group as a click does, so all three are
    // set.
    check(c.endNever, end == RepeatEnd::never);
    check(c.endOnDate, end == RepeatEnd::onDate);
    check(c.endAfter, end == RepeatEnd::afterCount);
    // The date and the count are filled even when the end does not use them, so that switching to
    // either offers a usable value: 30 days after the start, or 10 times.
    setPickerDay(c.untilDate, end == RepeatEnd::onDate ? shown.untilDay : pim::dayOf(form.start) + defaultUntilDays);
    setNumber(c.count, end == RepeatEnd::afterCount ? shown.count : defaultCount);
    // Both calls read the controls, so they come after the radio buttons and the kind list are
    // set.
    onRepeatEndChosen(c);
    fitRows(c);
}

void onRepeatKindChosen(RepeatControls& c, std::int64_t start)
{
    const RepeatKind kind = kindAt(selected(c.kind));
    // Days picked earlier under this kind are replaced by the defaults, while interval and end
    // stay as entered.
    showDaysOf(c, pim::defaultRepeat(kind, start));
    fitRows(c);
}

void onRepeatStartMoved(RepeatControls& c, std::int64_t oldStart, std::int64_t newStart)
{
    // The controls are read rather than `c.shown`, so that changes the person has made since the
    // page opened are the ones that follow the start.
    RepeatChoice choice = chosenRepeat(c);
    if (c.locked || choice.kind == RepeatKind::none || choice.kind == RepeatKind::other)
        return;
    RepeatChoice followed = pim::followStart(choice, oldStart, newStart);
    if (!(followed == choice))
        showDaysOf(c, followed);
}

void onRepeatEndChosen(RepeatControls& c)
{
    // Goes by the buttons' state, not by which was pressed, so makeRepeatControls can call it too
    // for the first display.
    EnableWindow(c.untilDate, checked(c.endOnDate));
    for (HWND control : {c.count, c.countSpin})
        EnableWindow(control, checked(c.endAfter));
}

RepeatChoice chosenRepeat(const RepeatControls& c)
{
    const RepeatKind kind = kindAt(selected(c.kind));
    // This has to come before the controls are read: they cannot express such a rule, and reading
    // them would replace it.
    if (c.locked || kind == RepeatKind::other)
        return c.shown;
    RepeatChoice choice;
    choice.kind = kind;
    if (kind == RepeatKind::none)
        return choice;
    // An unusable number arrives as 0 and is passed on, so the result is only fit to keep once
    // checkRepeat has accepted it.
    choice.interval = numberIn(c.interval);
    switch (kind) {
    case RepeatKind::weekly:
        for (int w = 0; w < 7; ++w)
            if (checked(c.weekdays[w]))
                choice.weekdays |= 1u << w;
        // Weeks counted in twos or more begin where the shown rule began
        // them, or on Sunday, as the calendar's weeks do.
        if (choice.interval > 1)
            choice.weekStart = c.shown.kind == RepeatKind::weekly && c.shown.interval > 1 ? c.shown.weekStart : 0;
        break;
    case RepeatKind::monthlyByDay: choice.monthDay = monthDayAt(selected(c.monthDay)); break;
    case RepeatKind::monthlyByWeekday: {
        // Undoes the mapping in showDaysOf: position 4 is the last week, -1, and position 1 is
        // week 2.
        int week = selected(c.weekOfMonth);
        choice.weekOfMonth = week >= 4 ? -1 : week + 1;
        choice.weekday = selected(c.weekdayOfMonth);
        break;
    }
    case RepeatKind::yearly:
        choice.month = selected(c.yearMonth) + 1;
        choice.monthDay = monthDayAt(selected(c.yearDay));
        break;
    default: break;
    }
    if (checked(c.endOnDate)) {
        choice.end = RepeatEnd::onDate;
        choice.untilDay = dayOfPicker(c.untilDate);
    } else if (checked(c.endAfter)) {
        choice.end = RepeatEnd::afterCount;
        choice.count = numberIn(c.count);
    }
    return choice;
}

bool checkRepeat(const RepeatControls& c, std::int64_t startDay, const wchar_t*& message, HWND& culprit)
{
    const RepeatChoice choice = chosenRepeat(c);
    // A stored rule handed back unchanged is not judged, so it cannot keep the dialog from being
    // accepted.
    if (c.locked || choice.kind == RepeatKind::none || choice.kind == RepeatKind::other)
        return true;
    // The first problem found is the one reported. When nothing is wrong, `message` and `culprit`
    // are left as the caller set them.
    if (choice.interval < 1) {
        message = L"間隔には 1 から 999 までの数を入れてください。";
        culprit = c.interval;
    } else if (choice.kind == RepeatKind::weekly && choice.weekdays == 0) {
        message = L"繰り返す曜日を 1 つ以上選んでください。";
        culprit = c.weekdays[0];
    } else if (choice.end == RepeatEnd::onDate && choice.untilDay < startDay) {
        // An end date equal to the start day passes; only an earlier one is refused.
        message = L"繰り返しの終了日が開始日より前になっています。終了日を開始日以降にしてください。";
        culprit = c.untilDate;
    } else if (choice.end == RepeatEnd::afterCount && choice.count < 1) {
        message = L"回数には 1 から 999 までの数を入れてください。";
        culprit = c.count;
    } else {
        return true;
    }
    return false;
}
