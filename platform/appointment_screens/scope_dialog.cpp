/*
 * Asks in a modal box whether a change goes to the whole series or one occurrence, and turns the
 * button pressed into a pim::ScopeAnswer. runScopeDialog passes its Question through
 * runScreenDialog to WM_INITDIALOG, where onInitDialog makes the controls and sizes the box round
 * the wrapped text. onCommand ends the dialog with one of the ended codes, which runScopeDialog
 * maps to the answer.
 */
#include "platform/appointment_screens/scope_dialog.h"

#include "platform/appointment_screens/screen_dialog.h"
#include "platform/appointment_screens/screen_ids.h"

namespace {

const wchar_t questionText[] = L"この予定は繰り返しの予定です。すべての回を変更しますか、今回だけを変更しますか？";

// In layout units: the box is a little narrower than a portrait screen.
const int boxWidth = 216, margin = 8, gap = 4, buttonHeight = 24;

// The question's bold title, made for the time it is shown.
struct Question {
    OwnedFont bandFont{makeScreenFont(screenFontPoints, true)};
};

// The answers as EndDialog gives them.
enum : INT_PTR { endedCancelled = 0, endedWhole = 1, endedThis = 2 };

void onInitDialog(HWND dialog, Question& q)
{
    HWND band = addTitleBand(dialog, L" 繰り返しの予定");
    SendMessageW(band, WM_SETFONT, reinterpret_cast<WPARAM>(q.bandFont.get()), FALSE);
    HWND text = addControl(dialog, L"STATIC", questionText, SS_LEFT | SS_NOPREFIX, -1);
    struct Button {
        int id;
        const wchar_t* label;
        DWORD style;
    };
    const Button buttons[] = {
        {scopeWholeSeriesId, L"すべて", BS_PUSHBUTTON},
        {scopeThisOccurrenceId, L"今回のみ", BS_DEFPUSHBUTTON},
        {IDCANCEL, L"キャンセル", BS_PUSHBUTTON},
    };
    const int inner = px(boxWidth - 2 * margin);
    // Measured in the font addControl gave the control, so the text must exist before the buttons
    // and the box can be placed.
    const int textHeight = wrappedHeight(text, questionText, inner);
    place(band, 0, 0, px(boxWidth), px(titleBandHeight));
    const int textTop = px(titleBandHeight + margin);
    place(text, px(margin), textTop, inner, textHeight);
    // Three buttons and two gaps fill the inner width: at one pixel per unit, (200 - 2 * 4) / 3 =
    // 64.
    const int buttonWidth = (inner - 2 * px(gap)) / 3;
    const int buttonTop = textTop + textHeight + px(2 * gap);
    int x = px(margin);
    for (const Button& b : buttons) {
        HWND button = addControl(dialog, L"BUTTON", b.label, b.style | WS_TABSTOP, b.id);
        place(button, x, buttonTop, buttonWidth, px(buttonHeight));
        x += buttonWidth + px(gap);
    }
    RECT frame = {0, 0, px(boxWidth), buttonTop + px(buttonHeight + margin)};
    // The frame so far is the client area; this adds the border the dialog's styles call for, so
    // the bottom margin is not cut off.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(dialog, DM_SETDEFID, scopeThisOccurrenceId, 0);
    SetFocus(GetDlgItem(dialog, scopeThisOccurrenceId));
}

void onCommand(HWND dialog, int id)
{
    switch (id) {
    case scopeWholeSeriesId: EndDialog(dialog, endedWhole); break;
    case scopeThisOccurrenceId: EndDialog(dialog, endedThis); break;
    case IDCANCEL: EndDialog(dialog, endedCancelled); break;
    }
}

INT_PTR CALLBACK scopeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        switch (message) {
        // FALSE keeps the focus onInitDialog set; TRUE would let the dialog manager move it to the
        // first tab stop, すべて.
        case WM_INITDIALOG: onInitDialog(dialog, *reinterpret_cast<Question*>(lParam)); return FALSE;
        case WM_CTLCOLORSTATIC:
            return reinterpret_cast<INT_PTR>(
                answerTitleBandColour(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)));
        case WM_COMMAND: onCommand(dialog, LOWORD(wParam)); return TRUE;
        }
    } catch (...) {
        // An exception must not leave through the window manager's frames; -1 becomes
        // ScopeAnswer::failed.
        EndDialog(dialog, -1);
    }
    return FALSE;
}

}  // namespace

pim::ScopeAnswer runScopeDialog(HWND owner)
{
    // A local is enough: the modal call returns after the dialog has gone, so the band does not
    // outlive its font.
    Question question;
    switch (runScreenDialog(owner, L"繰り返しの予定", false, scopeDialogProc, reinterpret_cast<LPARAM>(&question))) {
    case endedWhole: return pim::ScopeAnswer::wholeSeries;
    case endedThis: return pim::ScopeAnswer::thisOccurrence;
    case endedCancelled: return pim::ScopeAnswer::cancelled;
    default: return pim::ScopeAnswer::failed;
    }
}
