/*
 * Builds a full-screen dialog that shows one appointment and reports how the person left it.
 * runViewerDialog keeps a Viewer on its stack and passes its address to WM_INITDIALOG, which
 * stores it in DWLP_USER, creates the controls and fills in their texts. Each later WM_SIZE finds
 * the Viewer again and has layOut place the controls anew, so a turn of the screen needs no new
 * texts. The buttons end the dialog with a code, which runViewerDialog turns into a ViewerAnswer.
 */
#include "platform/appointment_screens/viewer_dialog.h"

#include "platform/appointment_screens/screen_dialog.h"
#include "platform/appointment_screens/screen_ids.h"
#include "platform/appointment_screens/screen_texts.h"

#include <algorithm>
#include <string>

namespace {

// In layout units.
const int margin = 6, labelWidth = 44, rowGap = 4, buttonHeight = 24;
// The subject and each row take at most this many lines, so that the
// buttons stay in view on a landscape screen whatever the texts; the notes
// take what is left and scroll.
const int mostLines = 2;
const int subjectPoints = 11;
// Every label shares one identifier: they are told apart from the values
// only to be written in grey.
const int labelId = 2320;

// Neither code is 0 or -1, which Windows gives for a dialog that could not run and the dialog
// procedure gives after an exception; those fall through to `failed`.
enum : INT_PTR { endedClose = 1, endedEdit = 2 };

struct Row {
    const wchar_t* label;
    int id;
    std::wstring text;
    HWND labelControl = nullptr, valueControl = nullptr;
};

// What the dialog needs while it runs. The form is held by reference and must outlive the dialog,
// and the controls use `subjectFont` without owning it, so a Viewer may go away only after the
// dialog has ended.
struct Viewer {
    explicit Viewer(const pim::AppointmentForm& shown) : form(shown) {}
    const pim::AppointmentForm& form;
    OwnedFont subjectFont{makeScreenFont(subjectPoints, true)};
    HWND band = nullptr, subject = nullptr, rule = nullptr, notes = nullptr, edit = nullptr, close = nullptr;
    Row rows[4] = {{L"場所", viewerPlaceId, {}},
                   {L"日時", viewerWhenId, {}},
                   {L"定期的", viewerRepeatId, {}},
                   {L"分類", viewerCategoriesId, {}}};
};

// Null until WM_INITDIALOG, which comes after the dialog's first WM_SIZE.
Viewer* viewerOf(HWND dialog)
{
    return reinterpret_cast<Viewer*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// Notes as the edit control writes line ends.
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

void layOut(HWND dialog)
{
    if (!viewerOf(dialog))
        return;
    Viewer& v = *viewerOf(dialog);
    RECT client;
    GetClientRect(dialog, &client);
    const int width = client.right, height = client.bottom;
    const int left = px(margin), inner = width - 2 * px(margin);
    place(v.band, 0, 0, width, px(titleBandHeight));
    int y = px(titleBandHeight) + px(margin);
    // The height of one sample character stands for one line. With lines of 16 pixels, a text
    // wrapping to five lines would need 80 but gets 32, and a text of one line keeps its 16.
    auto heightOf = [](HWND control, const std::wstring& text, int room) {
        return std::min(wrappedHeight(control, text, room), mostLines * wrappedHeight(control, L"予", room));
    };
    // Measured from the control's text, not the form's, because an empty subject is shown as a
    // placeholder.
    const int subjectHeight = heightOf(v.subject, controlText(v.subject), inner);
    place(v.subject, left, y, inner, subjectHeight);
    y += subjectHeight + px(margin);
    const int valueLeft = left + px(labelWidth), valueWidth = inner - px(labelWidth);
    for (Row& row : v.rows) {
        if (row.text.empty())
            continue;
        const int rowHeight = heightOf(row.valueControl, row.text, valueWidth);
        place(row.labelControl, left, y, px(labelWidth), rowHeight);
        place(row.valueControl, valueLeft, y, valueWidth, rowHeight);
        y += rowHeight + px(rowGap);
    }
    // The buttons are fixed from the bottom edge and everything else from the top, so the notes
    // get whatever lies between.
    const int buttonTop = height - px(margin + buttonHeight);
    place(v.rule, left, y, inner, 2);
    y += px(rowGap);
    // Notes that would not show a whole line are left out of this shape.
    const int notesHeight = buttonTop - px(margin) - y;
    const bool notesShown = !v.form.notes.empty() && notesHeight >= wrappedHeight(v.notes, L"予", inner);
    ShowWindow(v.notes, notesShown ? SW_SHOWNA : SW_HIDE);
    if (notesShown)
        place(v.notes, left, y, inner, notesHeight);
    // The division may lose a pixel. Placing the second button from the right edge puts that pixel
    // in the gap: 227 wide with a margin of 6 gives two buttons of 110 and a gap of 7.
    const int buttonWidth = (inner - px(margin)) / 2;
    place(v.edit, left, buttonTop, buttonWidth, px(buttonHeight));
    place(v.close, width - px(margin) - buttonWidth, buttonTop, buttonWidth, px(buttonHeight));
}

void onInitDialog(HWND dialog, Viewer& v)
{
    // Must come before layOut is called below, which does nothing while this pointer is null.
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&v));
    v.band = addTitleBand(dialog, L" 予定");
    SendMessageW(v.band, WM_SETFONT, reinterpret_cast<WPARAM>(v.subjectFont.get()), FALSE);
    v.subject = addControl(dialog, L"STATIC", v.form.subject.empty() ? L"（件名なし）" : v.form.subject.c_str(),
                           SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, viewerSubjectId);
    SendMessageW(v.subject, WM_SETFONT, reinterpret_cast<WPARAM>(v.subjectFont.get()), FALSE);
    v.rows[0].text = v.form.location;
    v.rows[1].text = timeRangeInWords(v.form);
    v.rows[2].text = repeatInWords(v.form.repeat);
    v.rows[3].text = categoriesInWords(v.form);
    for (Row& row : v.rows) {
        // Empty rows get their controls too, but hidden; layOut skips them by the same test on
        // `text`, so they leave no gap.
        row.labelControl = addControl(dialog, L"STATIC", row.label, SS_LEFT | SS_NOPREFIX, labelId);
        row.valueControl =
            addControl(dialog, L"STATIC", row.text.c_str(), SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, row.id);
        if (row.text.empty()) {
            ShowWindow(row.labelControl, SW_HIDE);
            ShowWindow(row.valueControl, SW_HIDE);
        }
    }
    v.rule = addControl(dialog, L"STATIC", L"", SS_ETCHEDHORZ, -1);
    v.notes = addControl(dialog, L"EDIT", withControlLineEnds(v.form.notes).c_str(),
                         ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP, viewerNotesId);
    v.edit = addControl(dialog, L"BUTTON", L"編集", BS_PUSHBUTTON | WS_TABSTOP, viewerEditId);
    v.close = addControl(dialog, L"BUTTON", L"閉じる", BS_DEFPUSHBUTTON | WS_TABSTOP, IDCANCEL);
    SendMessageW(dialog, DM_SETDEFID, IDCANCEL, 0);
    coverDeviceScreen(dialog);
    // Called directly, since Windows sends WM_SIZE only when the size really changes.
    layOut(dialog);
    SetFocus(v.close);
}

INT_PTR onControlColour(HWND control, HDC dc)
{
    if (HBRUSH band = answerTitleBandColour(control, dc))
        return reinterpret_cast<INT_PTR>(band);
    // Read-only edit controls also send WM_CTLCOLORSTATIC, so the notes come through here as well;
    // FALSE leaves them and the values in the default colours.
    if (GetDlgCtrlID(control) != labelId)
        return FALSE;
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}

void onCommand(HWND dialog, int id)
{
    switch (id) {
    case viewerEditId: EndDialog(dialog, endedEdit); break;
    case IDCANCEL: EndDialog(dialog, endedClose); break;
    }
}

INT_PTR CALLBACK viewerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        switch (message) {
        // FALSE tells the dialog manager to keep the focus that onInitDialog has set.
        case WM_INITDIALOG: onInitDialog(dialog, *reinterpret_cast<Viewer*>(lParam)); return FALSE;
        case WM_SIZE: layOut(dialog); return TRUE;
        case WM_CTLCOLORSTATIC: return onControlColour(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam));
        case WM_COMMAND: onCommand(dialog, LOWORD(wParam)); return TRUE;
        }
    } catch (...) {
        // An exception must not pass through Windows' own frames, so it ends the dialog with a
        // code that runViewerDialog reports as `failed`.
        EndDialog(dialog, -1);
    }
    return FALSE;
}

}  // namespace

pim::ViewerAnswer runViewerDialog(HWND owner, const pim::AppointmentForm& form)
{
    Viewer viewer(form);
    switch (runScreenDialog(owner, L"予定の表示", true, viewerDialogProc, reinterpret_cast<LPARAM>(&viewer))) {
    case endedClose: return pim::ViewerAnswer::close;
    case endedEdit: return pim::ViewerAnswer::edit;
    default: return pim::ViewerAnswer::failed;
    }
}
