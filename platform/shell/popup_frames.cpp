#include "platform/shell/popup_frames.h"

namespace {

// The shift along one axis that brings [low, high) inside [first, last): in
// from the far edge, then from the near one, which wins when both are crossed.
LONG shiftInside(LONG low, LONG high, LONG first, LONG last)
{
    LONG shift = high > last ? last - high : 0;
    return low + shift < first ? first - low : shift;
}

RECT movedBy(const RECT& frame, LONG dx, LONG dy)
{
    return {frame.left + dx, frame.top + dy, frame.right + dx, frame.bottom + dy};
}

}  // namespace

RECT keptInside(const RECT& frame, const RECT& screen)
{
    return movedBy(frame, shiftInside(frame.left, frame.right, screen.left, screen.right),
                   shiftInside(frame.top, frame.bottom, screen.top, screen.bottom));
}

RECT subMenuOnScreen(const RECT& frame, const RECT& parentMenu, const RECT& screen)
{
    if (frame.right <= screen.right)
        return keptInside(frame, screen);
    LONG overlap = parentMenu.right > frame.left ? parentMenu.right - frame.left : 0;
    LONG right = parentMenu.left + overlap;
    return keptInside(movedBy(frame, right - frame.right, 0), screen);
}

RECT centredOn(const RECT& frame, const RECT& screen)
{
    LONG width = frame.right - frame.left;
    LONG height = frame.bottom - frame.top;
    LONG left = screen.left + (screen.right - screen.left - width) / 2;
    LONG top = screen.top + (screen.bottom - screen.top - height) / 2;
    return keptInside({left, top, left + width, top + height}, screen);
}
