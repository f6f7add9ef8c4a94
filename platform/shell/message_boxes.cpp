/*
 * Narrows a message box in place just before it is shown. One pass over the dialog's children
 * sorts them into text, icon and buttons, and a child of any other kind rules the dialog out. The
 * text is then rewrapped and the button row moved down, while the new outer size is only handed
 * back through `frame` for the caller to apply.
 */
#include "platform/shell/message_boxes.h"

#include "base/handles.h"
#include "platform/shell/screen_resolution.h"
#include "platform/shell/window_class.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A message box's parts, found among the dialog's children.
struct BoxParts {
    HWND text = nullptr;
    HWND icon = nullptr;
    std::vector<HWND> buttons;
    bool other = false;  // anything else: not a message box
};

BOOL CALLBACK sortPart(HWND child, LPARAM param)
{
    auto& parts = *reinterpret_cast<BoxParts*>(param);
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    if (hasClass(child, L"Static")) {
        // The low style bits hold one number, not separate flags, so they are compared under the
        // mask.
        if ((style & SS_TYPEMASK) == SS_ICON)
            parts.icon = child;
        else if (!parts.text)
            parts.text = child;
        else
            parts.other = true;
    } else if (hasClass(child, L"Button") &&
               ((style & BS_TYPEMASK) == BS_PUSHBUTTON || (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)) {
        parts.buttons.push_back(child);
    } else {
        parts.other = true;
    }
    return TRUE;
}

RECT rectIn(HWND parent, HWND child)
{
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::wstring textOf(HWND window)
{
    // One extra character leaves room for the terminating null; the resize then cuts to the count
    // really copied.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The height the text needs, wrapped to `width`, in the static's own font.
int wrappedHeight(HWND text, int width)
{
    WindowDC dc(text);
    SelectGuard font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0)));
    const std::wstring words = textOf(text);
    RECT rect = {0, 0, width, 0};
    // DT_CALCRECT draws nothing: it only extends the rectangle's bottom to the wrapped lines.
    DrawTextW(dc.get(), words.c_str(), static_cast<int>(words.size()), &rect,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX);
    return rect.bottom - rect.top;
}

void moveChild(HWND child, int x, int y, int width, int height)
{
    SetWindowPos(child, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

bool fitMessageBox(HWND dialog, const RECT& screen, RECT& frame)
{
    BoxParts parts;
    EnumChildWindows(dialog, sortPart, reinterpret_cast<LPARAM>(&parts));
    if (parts.other || !parts.text || parts.buttons.empty())
        return false;
    // A little of the screen shows around the box, as around the device's.
    const int widest = (screen.right - screen.left) - 2 * scaleToScreenY(4);
    // The pixels to take off the frame, the text and the client width alike: with `widest` 232, a
    // 400-pixel frame loses 168.
    const int shrink = (frame.right - frame.left) - widest;
    const RECT text = rectIn(dialog, parts.text);
    const int textWidth = text.right - text.left - shrink;
    // Both refusals come before the first change, so false leaves the dialog untouched.
    if (shrink <= 0 || textWidth < scaleToScreenY(40))
        return false;

    // The text wraps: a static of the left kind breaks its lines itself.
    SetWindowLongPtrW(parts.text, GWL_STYLE,
                      (GetWindowLongPtrW(parts.text, GWL_STYLE) & ~static_cast<LONG_PTR>(SS_TYPEMASK)) | SS_LEFT);
    // Never less than the old height, so `grow` cannot be negative and the buttons never move up.
    const int textHeight = std::max(wrappedHeight(parts.text, textWidth), static_cast<int>(text.bottom - text.top));
    const int grow = textHeight - (text.bottom - text.top);
    moveChild(parts.text, text.left, text.top, textWidth, textHeight);

    // The buttons' row keeps its spacing, centred under the text.
    RECT client;
    GetClientRect(dialog, &client);
    RECT row = rectIn(dialog, parts.buttons.front());
    for (HWND button : parts.buttons) {
        const RECT one = rectIn(dialog, button);
        UnionRect(&row, &row, &one);
    }
    // The dialog still has its old width here, hence `shrink` is subtracted: client 384, shrink
    // 168 and row 160 give 28.
    const int newLeft = (client.right - shrink - (row.right - row.left)) / 2;
    for (HWND button : parts.buttons) {
        const RECT one = rectIn(dialog, button);
        // A row wider than the client area starts at 0, keeping its first button in view.
        moveChild(button, one.left - row.left + std::max(newLeft, 0), one.top + grow, one.right - one.left,
                  one.bottom - one.top);
    }
    frame.right = frame.left + widest;
    frame.bottom += grow;
    return true;
}

void showError(HWND owner, const wchar_t* text)
{
    MessageBoxW(owner, text, errorCaption, MB_OK | MB_ICONEXCLAMATION);
}
