/*
 * Scrolls a page by moving its child windows, so the scroll bar's position is the record of how
 * far they have moved. fitPageScroll measures the rows and sets the bar's range; scrollPage turns
 * a request into a position within that range. Both move the rows through moveTo, which shifts
 * them by the difference and updates the bar, keeping the two in step.
 */
#include "dialogs/page_scroll.h"

#include "render/scaling.h"

namespace {

SCROLLINFO scrollInfo(UINT mask)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = mask;
    return info;
}

// One line of the scroll bar's arrows, in layout units.
const int lineStep = 12;

// The bottom of the lowest control, as it would be unscrolled.
int contentBottom(HWND page, int position)
{
    int bottom = 0;
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT frame;
        GetWindowRect(child, &frame);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&frame), 2);
        // The frames are already shifted up by the position: a bottom edge at 180 with position 40
        // counts as 220.
        if (frame.bottom + position > bottom)
            bottom = frame.bottom + position;
    }
    return bottom;
}

// Moves the rows from the position `from` to `to` and tells the scroll bar.
void moveTo(HWND page, int from, int to)
{
    if (to != from)
        ScrollWindowEx(page, 0, from - to, nullptr, nullptr, nullptr, nullptr,
                       SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    SetScrollPos(page, SB_VERT, to, TRUE);
}

}  // namespace

void fitPageScroll(HWND page, int height)
{
    SCROLLINFO info = scrollInfo(SIF_ALL);
    if (!GetScrollInfo(page, SB_VERT, &info))
        info.nPos = 0;
    const int bottom = contentBottom(page, info.nPos);
    if (bottom <= height) {
        moveTo(page, info.nPos, 0);
        ShowScrollBar(page, SB_VERT, FALSE);
        return;
    }
    // With a bottom of 300 and a height of 200, position 120 is drawn back to 100, while 60 stays.
    const int position = info.nPos < bottom - height ? info.nPos : bottom - height;
    moveTo(page, info.nPos, position);
    SCROLLINFO fresh = scrollInfo(SIF_RANGE | SIF_PAGE | SIF_POS);
    fresh.nMin = 0;
    fresh.nMax = bottom - 1;
    fresh.nPage = static_cast<UINT>(height);
    fresh.nPos = position;
    SetScrollInfo(page, SB_VERT, &fresh, TRUE);
}

void scrollPage(HWND page, WPARAM request)
{
    SCROLLINFO info = scrollInfo(SIF_ALL);
    if (!GetScrollInfo(page, SB_VERT, &info))
        return;
    // The range is inclusive: nMax 299 and nPage 200 give 100, the bottom less the height.
    const int last = info.nMax - static_cast<int>(info.nPage) + 1;
    int position = info.nPos;
    switch (LOWORD(request)) {
    case SB_LINEUP: position -= scaleY(lineStep); break;
    case SB_LINEDOWN: position += scaleY(lineStep); break;
    case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK:
    // nTrackPos has the full 32 bits; the message itself carries only 16.
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = last; break;
    default: return;
    }
    if (position > last)
        position = last;
    if (position < 0)
        position = 0;
    moveTo(page, info.nPos, position);
}
