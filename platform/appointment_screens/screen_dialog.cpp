#include "platform/appointment_screens/screen_dialog.h"

#include "base/dpi.h"
#include "platform/device_screen.h"
#include "platform/shell/aygshell.h"
#include "platform/shell/screen_resolution.h"

#include <windowsx.h>

#include <vector>

namespace {

const wchar_t dialogFace[] = L"MS UI Gothic";
const WORD dialogPoints = screenFontPoints;
const int titleBandId = 2100;

void appendText(std::vector<WORD>& words, const wchar_t* text)
{
    for (; *text; ++text)
        words.push_back(static_cast<WORD>(*text));
    words.push_back(0);
}

// A DLGTEMPLATE without items: the controls are made in code, so that they
// can be laid out for the screen's shape and resolution.
std::vector<WORD> dialogTemplate(const wchar_t* title, DWORD style, int width, int height)
{
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    auto* head = reinterpret_cast<DLGTEMPLATE*>(words.data());
    head->style = style | DS_SETFONT;
    head->dwExtendedStyle = 0;
    head->cdit = 0;
    head->x = 0;
    head->y = 0;
    head->cx = static_cast<short>(width);
    head->cy = static_cast<short>(height);
    words.push_back(0);  // no menu
    words.push_back(0);  // the dialog class
    appendText(words, title);
    words.push_back(dialogPoints);
    appendText(words, dialogFace);
    return words;
}

}  // namespace

INT_PTR runScreenDialog(HWND owner, const wchar_t* title, bool fullScreen, DLGPROC procedure, LPARAM param)
{
    if (!owner)
        owner = deviceScreenWindow();
    // A question has a frame of its own and says what it is in its title
    // band, as the full-screen dialogs do, rather than in a caption that a
    // desktop's window manager would draw.
    DWORD style = fullScreen ? WS_POPUP | WS_CLIPCHILDREN : WS_POPUP | WS_BORDER | WS_CLIPCHILDREN;
    // The size is set in pixels once the dialog exists: the template's
    // dialog units would follow the font instead of the layout.
    std::vector<WORD> words = dialogTemplate(title, style, 0, 0);
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<DLGTEMPLATE*>(words.data()), owner,
                                   procedure, param);
}

void coverDeviceScreen(HWND dialog)
{
    SHINITDLGINFO info = {SHIDIM_FLAGS, dialog, SHIDIF_SIZEDLGFULLSCREEN};
    SHInitDialog(&info);
}

int px(int units)
{
    return scaleToScreenY(units);
}

HWND addControl(HWND dialog, const wchar_t* className, const wchar_t* text, DWORD style, int id, DWORD exStyle)
{
    HWND control =
        CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, dialog,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (control)
        SendMessageW(control, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
    return control;
}

HWND addTitleBand(HWND dialog, const wchar_t* title)
{
    return addControl(dialog, L"STATIC", title, SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, titleBandId);
}

HBRUSH answerTitleBandColour(HWND control, HDC dc)
{
    if (GetDlgCtrlID(control) != titleBandId)
        return nullptr;
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    return GetSysColorBrush(COLOR_HIGHLIGHT);
}

HFONT makeScreenFont(int points, bool bold)
{
    LOGFONTW font = {};
    font.lfHeight = -pointsToPixels(points, screenDpiY());
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = SHIFTJIS_CHARSET;
    lstrcpyW(font.lfFaceName, dialogFace);
    return CreateFontIndirectW(&font);
}

std::wstring controlText(HWND control)
{
    int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), length + 1)));
    return text;
}

void place(HWND control, int x, int y, int width, int height)
{
    SetWindowPos(control, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

int wrappedHeight(HWND control, const std::wstring& text, int width)
{
    WindowDC dc(control);
    SelectGuard font(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT box = {0, 0, width, 0};
    DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &box,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    return box.bottom;
}

void refuse(HWND dialog, const wchar_t* message, HWND culprit)
{
    MessageBoxW(dialog, message, L"予定", MB_OK | MB_ICONEXCLAMATION);
    if (culprit)
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(culprit), TRUE);
}
