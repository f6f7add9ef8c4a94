#include "platform/appointment_screens/editor_dialog.h"

#include "base/handles.h"
#include "base/japanese_eras.h"
#include "platform/appointment_screens/category_controls.h"
#include "platform/appointment_screens/page_layout.h"
#include "platform/appointment_screens/repeat_controls.h"
#include "platform/appointment_screens/screen_dialog.h"
#include "platform/appointment_screens/screen_ids.h"
#include "platform/pim/ics_time.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

namespace {

// In layout units.
const int buttonHeight = 24, timeWidth = 60, dateWidest = 140, bandPoints = 11, allDayWidth = 50;
// The time pickers of an all-day appointment, should it become timed.
const std::int64_t defaultStartHour = 9, defaultEndHour = 10;
// The appointment page's rows with the date and time pickers.
const size_t startRow = 2, endRow = 4;

// The index of a name is the tab's index and also the page number showPage receives, so the order
// must match the editorPage constants, and pageCount the number of names.
const wchar_t* const pageNames[] = {L"予定", L"繰り返し", L"分類", L"メモ"};
const int pageCount = 4;

// The results of the dialog that runEditorDialog tells apart; other values, such as the -1 after
// an exception, become failed.
enum : INT_PTR { endedCancelled = 0, endedAccepted = 1 };

// Lives on the stack of runEditorDialog for as long as the dialog runs. `form` is the copy being
// edited and is written in onOk alone; `shown` keeps the values the controls were made from.
struct Editor {
    Editor(pim::AppointmentForm& edited, bool fresh) : form(edited), shown(edited), isNew(fresh) {}
    pim::AppointmentForm& form;
    const pim::AppointmentForm shown;
    const bool isNew;
    OwnedFont bandFont{makeScreenFont(bandPoints, true)};
    HWND band = nullptr, tabs = nullptr, ok = nullptr, cancel = nullptr;
    HWND subject = nullptr, location = nullptr, startDate = nullptr, startTime = nullptr, endDate = nullptr,
         endTime = nullptr, allDay = nullptr, notes = nullptr;
    HWND startText = nullptr, endText = nullptr;  // under the date pickers: a day typed as text
    // layOut reads these rows; makeAppointmentPage and onInitDialog fill them. The appointment
    // page's order is tied to startRow and endRow.
    std::vector<LayoutRow> appointmentRows, notesRows;
    RepeatControls repeat;
    CategoryControls categories;
    std::int64_t lastStart = 0;  // the start the controls showed before the last change
    bool showingTimes = false;   // the times are being set: their change notices are the editor's own
    int page = editorPageAppointment;
};

// Null until WM_INITDIALOG, which comes after the dialog's first WM_SIZE.
Editor* editorOf(HWND dialog)
{
    return reinterpret_cast<Editor*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

HWND label(HWND dialog, const wchar_t* text)
{
    return addControl(dialog, L"STATIC", text, SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX | WS_GROUP, -1);
}

// The time picker shows hours and minutes, but its value still has seconds, which pickedTimeOfDay
// adds in.
HWND picker(HWND dialog, int id, bool time)
{
    HWND p = addControl(dialog, DATETIMEPICK_CLASSW, L"",
                        (time ? DTS_TIMEFORMAT | DTS_UPDOWN : DTS_SHORTDATEFORMAT) | WS_TABSTOP | WS_GROUP, id);
    SendMessageW(p, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(time ? L"H:mm" : L"yyyy/MM/dd (ddd)"));
    return p;
}

// A multi-line edit control breaks lines at CR LF, while the form has LF. The input must have bare
// LFs: a CR already there would be doubled.
std::wstring withControlLineEnds(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\n')
            out += L'\r';
        out += c;
    }
    return out;
}

// The reverse of withControlLineEnds: the CR of a CR LF pair is dropped and a lone CR becomes LF,
// so "a\\r\\nb\\rc" gives a, b and c with one LF between them.
std::wstring withStoreLineEnds(const std::wstring& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n'))
            out += text[i] == L'\r' ? L'\n' : text[i];
    return out;
}

// A picker's value as local seconds: its day, or its time of day.
std::int64_t pickedDay(HWND p)
{
    SYSTEMTIME t = {};
    SendMessageW(p, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t));
    // A date picker's value carries a time of day too, since pick sets a full moment; here just
    // the day counts.
    t.wHour = t.wMinute = t.wSecond = t.wMilliseconds = 0;
    std::int64_t wall = 0;
    pim::secondsFromSystemTime(t, wall);
    return pim::dayOf(wall);
}

std::int64_t pickedTimeOfDay(HWND p)
{
    SYSTEMTIME t = {};
    SendMessageW(p, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t));
    return t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
}

// Sets a whole moment in either kind of picker. A date picker shows the day of it and a time
// picker the time, so the same value can go to both.
void pick(HWND p, std::int64_t local)
{
    SYSTEMTIME t = pim::systemTimeFromSeconds(local);
    SendMessageW(p, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
}

HWND dateTextField(HWND dialog, int id)
{
    return addControl(dialog, L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, id, WS_EX_CLIENTEDGE);
}

// The hint a date field shows while empty: the longest that fits the field
// (a hint cannot end in "…" of its own, so a shorter one stands in).
void fitDateHint(HWND field)
{
    const wchar_t* const hints[] = {L"日付を入力（R8.12.24 など）", L"R8.12.24 など", L"日付"};
    RECT area;
    SendMessageW(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    WindowDC dc(field);
    SelectGuard font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(field, WM_GETFONT, 0, 0)));
    const wchar_t* chosen = hints[std::size(hints) - 1];
    for (const wchar_t* hint : hints) {
        SIZE size = {};
        GetTextExtentPoint32W(dc.get(), hint, static_cast<int>(wcslen(hint)), &size);
        if (size.cx <= area.right - area.left) {
            chosen = hint;
            break;
        }
    }
    SendMessageW(field, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(chosen));
}

// Empty text counts as blank, and so does text of ordinary or full-width (U+3000) spaces, which a
// Japanese keyboard easily leaves behind.
bool isBlank(const std::wstring& text)
{
    return text.find_first_not_of(L" \u3000") == std::wstring::npos;
}

bool isAllDay(const Editor& e)
{
    return SendMessageW(e.allDay, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// An all-day start is the midnight of its day and ignores the hidden time picker. A timed start on
// day 100 at 9:30 is 100 days plus 34200 seconds.
std::int64_t startOf(const Editor& e)
{
    std::int64_t day = pickedDay(e.startDate) * pim::secondsPerDay;
    return isAllDay(e) ? day : day + pickedTimeOfDay(e.startTime);
}

// An all-day appointment ends at the midnight after the last day shown.
std::int64_t endOf(const Editor& e)
{
    if (isAllDay(e))
        return (pickedDay(e.endDate) + 1) * pim::secondsPerDay;
    return pickedDay(e.endDate) * pim::secondsPerDay + pickedTimeOfDay(e.endTime);
}

// Callers must have the start pickers and the 終日 box set already, because the all-day branch reads
// both.
void showEnd(Editor& e, std::int64_t end)
{
    // While this is set onStartChanged returns at once, so a change notice caused by the code is
    // not taken for one of the person's.
    e.showingTimes = true;
    if (isAllDay(e)) {
        // The stored end is the midnight after the last day, so one day comes off: an end at the
        // start of day 103 shows day 102. The maximum keeps the shown end from falling before the
        // start.
        pick(e.endDate, std::max(end - pim::secondsPerDay, startOf(e)));
    } else {
        pick(e.endDate, end);
        pick(e.endTime, end);
    }
    e.showingTimes = false;
}

void showTimes(Editor& e, const pim::AppointmentForm& form)
{
    e.showingTimes = true;
    // The box is set before the last line of this function, where startOf reads it to decide
    // whether the time counts.
    SendMessageW(e.allDay, BM_SETCHECK, form.allDay ? BST_CHECKED : BST_UNCHECKED, 0);
    pick(e.startDate, form.start);
    if (form.allDay) {
        const std::int64_t day = pim::dayOf(form.start) * pim::secondsPerDay;
        // The hidden time pickers get 9:00 and 10:00, so that unticking 終日 later reveals a usable
        // pair of times instead of two midnights.
        pick(e.startTime, day + defaultStartHour * 3600);
        pick(e.endTime, day + defaultEndHour * 3600);
        // As in showEnd, the last day shown is one before the stored end, and not before the
        // start.
        pick(e.endDate, std::max(form.start, form.end - pim::secondsPerDay));
    } else {
        pick(e.startTime, form.start);
        pick(e.endDate, form.end);
        pick(e.endTime, form.end);
    }
    e.showingTimes = false;
    // Read back from the controls rather than copied from the form, because later changes are
    // compared with what startOf returns.
    e.lastStart = startOf(e);
}

void layOut(HWND dialog)
{
    Editor* found = editorOf(dialog);
    if (!found)
        return;
    Editor& e = *found;
    RECT client;
    GetClientRect(dialog, &client);
    const int width = client.right, height = client.bottom;
    place(e.band, 0, 0, width, px(titleBandHeight));
    // The tabs are a strip above the page, not a frame around it: the page's
    // controls are the dialog's own, so that the dialog's keys go through
    // all of them in one tab order.
    // Four tabs across the screen, as wide as each other, with room for the
    // chosen one, which is drawn wider than the others.
    const int tabWidth = (width - px(2 * 2) - px(6)) / pageCount;
    SendMessageW(e.tabs, TCM_SETITEMSIZE, 0, MAKELPARAM(tabWidth, px(rowHeight)));
    place(e.tabs, px(2), px(titleBandHeight + 2), width - px(2 * 2), px(rowHeight + 6));
    RECT item = {};
    SendMessageW(e.tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    const int tabsHeight = std::max(static_cast<int>(item.bottom) + 2, px(rowHeight));
    place(e.tabs, px(2), px(titleBandHeight + 2), width - px(2 * 2), tabsHeight);
    const int buttonTop = height - px(pageMargin + buttonHeight);
    RECT area = {px(pageMargin), px(titleBandHeight + 2) + tabsHeight + px(pageMargin), width - px(pageMargin),
                 buttonTop - px(pageMargin)};
    layOutRows(e.appointmentRows, area, e.page == editorPageAppointment);
    layOutRows(e.repeat.rows, area, e.page == editorPageRepeat);
    layOutRows(e.categories.rows, area, e.page == editorPageCategories);
    layOutRows(e.notesRows, area, e.page == editorPageNotes);
    fitCategoryColumn(e.categories);
    fitDateHint(e.startText);
    fitDateHint(e.endText);
    const int buttonWidth = (width - 3 * px(pageMargin)) / 2;
    place(e.ok, px(pageMargin), buttonTop, buttonWidth, px(buttonHeight));
    place(e.cancel, width - px(pageMargin) - buttonWidth, buttonTop, buttonWidth, px(buttonHeight));
    InvalidateRect(dialog, nullptr, TRUE);
}

// Expects the editor to be attached, as it is from WM_INITDIALOG on. The page number is stored
// before layOut, which reads it to choose the rows to show.
void showPage(HWND dialog, int page)
{
    Editor& e = *editorOf(dialog);
    e.page = page;
    // Needed when the code changes the page, as showControl does; after a click the tab is
    // selected already. TCM_SETCURSEL sends no TCN_SELCHANGE, so this does not come back through
    // onNotify.
    if (static_cast<int>(SendMessageW(e.tabs, TCM_GETCURSEL, 0, 0)) != page)
        SendMessageW(e.tabs, TCM_SETCURSEL, page, 0);
    layOut(dialog);
}

// The page of a control, for a message about it.
void showControl(HWND dialog, int page, HWND control, const wchar_t* message)
{
    // The page comes first: the control the message is about may be on a hidden page, where it
    // could be neither seen nor given the focus.
    showPage(dialog, page);
    refuse(dialog, message, control);
}

void makeAppointmentPage(HWND dialog, Editor& e)
{
    // Under each date, "入力": the day may be typed ("R8.12.24", "2026/12/24").
    HWND labels[] = {label(dialog, L"件名"), label(dialog, L"場所"), label(dialog, L"開始"),
                     label(dialog, L"入力"), label(dialog, L"終了"), label(dialog, L"入力")};
    e.subject = addControl(dialog, L"EDIT", e.shown.subject.c_str(), ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, subjectId,
                           WS_EX_CLIENTEDGE);
    e.location = addControl(dialog, L"EDIT", e.shown.location.c_str(), ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP,
                            locationId, WS_EX_CLIENTEDGE);
    // In the order of the keys: each date's text field after its pickers.
    e.startDate = picker(dialog, startDateId, false);
    e.startTime = picker(dialog, startTimeId, true);
    e.startText = dateTextField(dialog, startDateTextId);
    e.endDate = picker(dialog, endDateId, false);
    e.endTime = picker(dialog, endTimeId, true);
    e.endText = dateTextField(dialog, endDateTextId);
    e.allDay = addControl(dialog, L"BUTTON", L"終日", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, allDayId);
    // 終日 shares the end's text row, so that the page keeps the rows a
    // landscape screen has room for.
    e.appointmentRows = {labelledRow(labels[0], {{e.subject, 0}}),
                         labelledRow(labels[1], {{e.location, 0}}),
                         labelledRow(labels[2], {{e.startDate, 0, true, dateWidest}, {e.startTime, timeWidth}}),
                         labelledRow(labels[3], {{e.startText, 0}}),
                         labelledRow(labels[4], {{e.endDate, 0, true, dateWidest}, {e.endTime, timeWidth}}),
                         labelledRow(labels[5], {{e.endText, 0}, {e.allDay, allDayWidth}})};
    showTimes(e, e.shown);
}

// Hides the time pickers of an all-day appointment. They are the second cells of rows startRow and
// endRow, so moving rows or cells in makeAppointmentPage means changing this too. It sets flags
// that the next layOut carries out.
void fitTimes(Editor& e)
{
    const bool timed = !isAllDay(e);
    e.appointmentRows[startRow].cells[1].shown = timed;
    e.appointmentRows[endRow].cells[1].shown = timed;
}

void onInitDialog(HWND dialog, Editor& e)
{
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&e));
    e.band = addTitleBand(dialog, (L" " + controlText(dialog)).c_str());
    SendMessageW(e.band, WM_SETFONT, reinterpret_cast<WPARAM>(e.bandFont.get()), FALSE);
    e.tabs = addControl(dialog, WC_TABCONTROLW, L"",
                        TCS_TABS | TCS_FIXEDWIDTH | TCS_FOCUSONBUTTONDOWN | WS_TABSTOP | WS_GROUP, editorTabsId);
    for (int i = 0; i < pageCount; ++i) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(pageNames[i]);
        SendMessageW(e.tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    makeAppointmentPage(dialog, e);
    makeRepeatControls(dialog, e.repeat, e.shown);
    makeCategoryControls(dialog, e.categories, e.shown.categories);
    e.notes = addControl(dialog, L"EDIT", withControlLineEnds(e.shown.notes).c_str(),
                         ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP | WS_GROUP, notesId,
                         WS_EX_CLIENTEDGE);
    LayoutRow notesRow;
    notesRow.cells = {{e.notes, 0}};
    notesRow.height = 0;
    e.notesRows = {notesRow};
    e.ok = addControl(dialog, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK);
    e.cancel = addControl(dialog, L"BUTTON", L"キャンセル", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, IDCANCEL);
    fitTimes(e);
    coverDeviceScreen(dialog);
    showPage(dialog, editorPageAppointment);
    SendMessageW(e.subject, EM_SETSEL, 0, -1);
    SetFocus(e.subject);
}

// Reached from the pickers' notices and from days typed as text, both after the picker has its new
// value.
void onStartChanged(HWND dialog)
{
    Editor& e = *editorOf(dialog);
    if (e.showingTimes)
        return;
    // A repeated notice for the same value stops at the comparison below, so the end is not moved
    // twice.
    const std::int64_t start = startOf(e);
    if (start == e.lastStart)
        return;
    // The end keeps the appointment's length, as the device's calendar
    // does when the start moves; the days it recurs on follow the start.
    showEnd(e, start + (endOf(e) - e.lastStart));
    onRepeatStartMoved(e.repeat, e.lastStart, start);
    // Stored last, because both the length and the repeat are worked out from the old start.
    e.lastStart = start;
}

// The day typed into a date's text field, into its picker, keeping the time
// the picker had; the field is emptied. False, with the reason, when the
// text names no day; a blank field changes nothing.
bool takeTypedDay(HWND field, HWND datePicker, std::wstring& refusal, bool& taken)
{
    taken = false;
    const std::wstring text = controlText(field);
    if (isBlank(text))
        return true;
    // A month and day alone keep the year the picker shows.
    SYSTEMTIME t = {};
    SendMessageW(datePicker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t));
    const TypedDate typed = readTypedDate(text, t.wYear);
    if (!typed.refusal.empty()) {
        refusal = typed.refusal;
        return false;
    }
    t.wYear = static_cast<WORD>(typed.date.year);
    t.wMonth = static_cast<WORD>(typed.date.month);
    t.wDay = static_cast<WORD>(typed.date.day);
    t.wDayOfWeek = static_cast<WORD>(weekdayOfDays(daysFromCivil(typed.date.year, typed.date.month, typed.date.day)));
    SendMessageW(datePicker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
    SetWindowTextW(field, L"");
    taken = true;
    return true;
}

// Both text fields into their pickers, the start first so that the end
// follows it before a typed end replaces it. False when one names no day:
// its reason is shown and the field has the focus.
bool takeTypedDays(HWND dialog)
{
    Editor& e = *editorOf(dialog);
    std::wstring refusal;
    bool taken = false;
    if (!takeTypedDay(e.startText, e.startDate, refusal, taken)) {
        showControl(dialog, editorPageAppointment, e.startText, refusal.c_str());
        return false;
    }
    // Called directly, so the end follows whether or not setting the picker sends a notice. Should
    // one arrive as well, the start equals lastStart and nothing moves again.
    if (taken)
        onStartChanged(dialog);
    // If the end is refused, a start taken above stays in its picker and its field stays empty.
    if (!takeTypedDay(e.endText, e.endDate, refusal, taken)) {
        showControl(dialog, editorPageAppointment, e.endText, refusal.c_str());
        return false;
    }
    return true;
}

// Leaving a text field takes a day it names; what names none stays for OK
// to explain.
void onDateTextLeft(HWND dialog, int id)
{
    Editor& e = *editorOf(dialog);
    std::wstring refusal;
    bool taken = false;
    if (id == startDateTextId) {
        // A refusal is dropped and the text stays in the field; takeTypedDays reads it again at OK
        // and shows the reason.
        if (takeTypedDay(e.startText, e.startDate, refusal, taken) && taken)
            onStartChanged(dialog);
    } else {
        takeTypedDay(e.endText, e.endDate, refusal, taken);
    }
}

// The box has switched itself before this runs, so isAllDay gives the new state.
void onAllDayClicked(HWND dialog)
{
    Editor& e = *editorOf(dialog);
    fitTimes(e);
    // The same pickers now mean another start. Unticking turns midnight into 9:00; with the old
    // lastStart, moving the start to 11:00 would count the length of a 10:00 end from midnight and
    // put the end at 21:00 instead of 12:00.
    e.lastStart = startOf(e);
    layOut(dialog);
}

void onOk(HWND dialog)
{
    Editor& e = *editorOf(dialog);
    // Typed days go into the pickers before the times are read from them below.
    if (!takeTypedDays(dialog))
        return;
    const std::int64_t start = startOf(e), end = endOf(e);
    // All-day appointments compare the days shown, because endOf adds one: a start on day 100 with
    // an end on day 99 gives two equal moments, which the timed test would let through. A timed
    // end equal to the start is accepted.
    if (isAllDay(e) ? pickedDay(e.endDate) < pickedDay(e.startDate) : end < start) {
        showControl(dialog, editorPageAppointment, isAllDay(e) ? e.endDate : e.endTime,
                    L"終了が開始より前になっています。終了の日時を開始以降にしてください。");
        return;
    }
    const wchar_t* message = nullptr;
    HWND culprit = nullptr;
    if (!checkRepeat(e.repeat, pim::dayOf(start), message, culprit)) {
        showControl(dialog, editorPageRepeat, culprit, message);
        return;
    }
    // The last of the checks, because it writes to the category database: a refused date or repeat
    // leaves the database as it was. A failure here leaves the form unwritten.
    if (!keepAddedCategories(e.categories)) {
        showControl(dialog, editorPageCategories, e.categories.list, L"分類を追加できませんでした。");
        return;
    }
    // Past the refusals. This is the copy held by runEditorDialog, so the caller's form changes
    // after the dialog has ended.
    pim::AppointmentForm& f = e.form;
    f.subject = controlText(e.subject);
    f.location = controlText(e.location);
    f.notes = withStoreLineEnds(controlText(e.notes));
    f.start = start;
    f.end = end;
    f.allDay = isAllDay(e);
    f.repeat = chosenRepeat(e.repeat);
    f.categories = chosenCategories(e.categories);
    EndDialog(dialog, endedAccepted);
}

void onAddCategory(HWND dialog)
{
    Editor& e = *editorOf(dialog);
    const wchar_t* message = nullptr;
    if (!addNamedCategory(e.categories, message))
        refuse(dialog, message, e.categories.name);
}

void onCommand(HWND dialog, int id, int code)
{
    // Commands can arrive while the dialog is being set up, before an editor is attached.
    if (!editorOf(dialog))
        return;
    Editor& e = *editorOf(dialog);
    switch (id) {
    case IDOK: onOk(dialog); break;
    // Esc arrives here too, as dialogs report it as IDCANCEL. Neither the form nor the category
    // database has been written by then.
    case IDCANCEL: EndDialog(dialog, endedCancelled); break;
    case allDayId: onAllDayClicked(dialog); break;
    case repeatKindId:
        // Other notices of the list, such as its opening, must not pass, or they would reset the
        // days the person has set. The layout follows because a different kind needs different
        // rows.
        if (code == CBN_SELCHANGE) {
            onRepeatKindChosen(e.repeat, startOf(e));
            layOut(dialog);
        }
        break;
    case endNeverId:
    case endOnDateId:
    case endAfterId: onRepeatEndChosen(e.repeat); break;
    case addCategoryId: onAddCategory(dialog); break;
    case startDateTextId:
    case endDateTextId:
        // The field also reports each change while typing; waiting until the focus leaves keeps a
        // half-typed day from being read.
        if (code == EN_KILLFOCUS)
            onDateTextLeft(dialog, id);
        break;
    case newCategoryId:
        // Enter in the box adds the name, rather than closing the editor.
        if (code == EN_SETFOCUS)
            SendMessageW(dialog, DM_SETDEFID, addCategoryId, 0);
        else if (code == EN_KILLFOCUS)
            SendMessageW(dialog, DM_SETDEFID, IDOK, 0);
        break;
    }
}

void onNotify(HWND dialog, const NMHDR& header)
{
    if (!editorOf(dialog))
        return;
    if (header.idFrom == static_cast<UINT_PTR>(editorTabsId) && header.code == TCN_SELCHANGE)
        showPage(dialog, static_cast<int>(SendMessageW(header.hwndFrom, TCM_GETCURSEL, 0, 0)));
    else if ((header.idFrom == static_cast<UINT_PTR>(startDateId) ||
              header.idFrom == static_cast<UINT_PTR>(startTimeId)) &&
             header.code == DTN_DATETIMECHANGE)
        onStartChanged(dialog);
}

INT_PTR CALLBACK editorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        switch (message) {
        // lParam is the Editor that runEditorDialog passed through runScreenDialog.
        case WM_INITDIALOG: onInitDialog(dialog, *reinterpret_cast<Editor*>(lParam)); return FALSE;
        case WM_SIZE: layOut(dialog); return TRUE;
        case WM_CTLCOLORSTATIC:
            // This is one of the messages whose answer, a brush, a dialog procedure returns
            // directly.
            return reinterpret_cast<INT_PTR>(
                answerTitleBandColour(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)));
        case WM_COMMAND: onCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_NOTIFY: onNotify(dialog, *reinterpret_cast<const NMHDR*>(lParam)); return FALSE;
        }
    } catch (...) {
        // An exception must not travel through the Windows code that called this procedure. It
        // ends the dialog instead, and runEditorDialog reports failed.
        EndDialog(dialog, -1);
    }
    return FALSE;
}

}  // namespace

pim::EditorAnswer runEditorDialog(HWND owner, pim::AppointmentForm& form, bool newAppointment)
{
    pim::AppointmentForm edited = form;
    Editor editor(edited, newAppointment);
    const wchar_t* title = newAppointment       ? L"新しい予定"
                           : form.oneOccurrence ? L"予定の編集（今回のみ）"
                                                : L"予定の編集";
    switch (runScreenDialog(owner, title, true, editorDialogProc, reinterpret_cast<LPARAM>(&editor))) {
    case endedAccepted: form = edited; return pim::EditorAnswer::accepted;
    case endedCancelled: return pim::EditorAnswer::cancelled;
    default: return pim::EditorAnswer::failed;
    }
}
