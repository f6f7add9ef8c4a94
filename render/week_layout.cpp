#include "render/week_layout.h"

#include "base/dates.h"
#include "base/dpi.h"
#include "calendar/month_grid.h"
#include "render/month_layout.h"
#include "render/time_layout.h"
#include "settings/settings.h"

#include <cstdint>

namespace {

const int narrowWideColumn = 40;
const int longWideColumn = 50;

int cursorRowOfGrid()
{
    const int cursor = monthGrid.cursor;
    return cursor >= 0 && cursor < cellCount ? cursor / 7 : 0;
}

// The day count of the week's first column: the grid is a run of 42
// consecutive days starting with the leading cells.
std::int64_t weekFirstDay()
{
    const SYSTEMTIME& month = monthGrid.displayedMonth;
    return daysFromCivil(month.wYear, month.wMonth, 1) - cellOfDay(1) + 7 * cursorRowOfGrid();
}

}  // namespace

int wideColumnWidth(bool longScreen)
{
    return longScreen ? longWideColumn : narrowWideColumn;
}

int weekColumnWidth(bool landscape, bool longScreen)
{
    return landscape ? wideColumnWidth(longScreen) : monthLayout().cellWidth;
}

int WeekStripLayout::rowTop(int row) const
{
    int y = headerHeight;
    for (int r = 0; r < row; ++r)
        y += rowHeight(r);
    return y;
}

Box WeekStripLayout::dayCell(int index) const
{
    const int row = index / 7, column = index % 7;
    return {column * columnWidth, rowTop(row), (column + 1) * columnWidth, rowTop(row) + rowHeight(row)};
}

int WeekStripLayout::dayCellAt(int x, int y, int dpiX, int dpiY) const
{
    const int column = spanAt(x, 0, columnWidth, 7, dpiX);
    if (column < 0)
        return -1;
    for (int row = 0; row < 6; ++row) {
        const int top = rowTop(row);
        if (scaleForDpi(top, dpiY) <= y && y < scaleForDpi(top + rowHeight(row), dpiY))
            return 7 * row + column;
    }
    return -1;
}

WeekStripLayout weekStripLayout(int columnWidth)
{
    const MonthLayout month = monthLayout();
    return {columnWidth, month.cellHeight, month.headerHeight, cursorRowOfGrid(),
            Settings.ShowRokuyo ? rokuyoBandHeight : 0};
}

WeekBar placeWeekBar(const Appointment& appointment, int b)
{
    const std::int64_t first = weekFirstDay();
    const SYSTEMTIME& start = appointment.start;
    SYSTEMTIME end = appointment.end;
    float P = appointment.startHours;
    float Q = appointment.endHours;
    std::int64_t endDay = daysFromCivil(end.wYear, end.wMonth, end.wDay);
    const std::int64_t startDay = daysFromCivil(start.wYear, start.wMonth, start.wDay);
    // A timed appointment that ends at midnight ends with the day before,
    // as in the month view: its bar fills that day to the end.
    if (!appointment.allDay && endDay > startDay && end.wHour == 0 && end.wMinute == 0) {
        --endDay;
        Q = 24;
    }
    // Columns by date, so that a start or end in another month (or another
    // week of this one) falls before the first column or after the last.
    const std::int64_t startColumn = startDay - first;
    const std::int64_t endColumn = endDay - first;

    WeekBar bar{};
    bar.beganBefore = startColumn < 0;
    bar.goesOn = endColumn > 6;
    const int e = bar.beganBefore ? 0 : static_cast<int>(startColumn > 7 ? 7 : startColumn);
    const int f = bar.goesOn ? 7 : static_cast<int>(endColumn);
    if (endColumn < 0) {
        bar.endedBefore = true;
        bar.left = bar.right = 0;
        return bar;
    }
    const float S = static_cast<float>(Settings.BarStartTime);
    const float E = static_cast<float>(Settings.BarEndTime);
    // A start at E lies after the hours shown and an end at S before them,
    // so that such an appointment still shows the narrow bar at the edge of
    // its day column instead of none.
    if (bar.beganBefore || appointment.allDay)
        bar.left = b * e;
    else if (P < S)
        bar.left = b * e;
    else if (P >= E)
        bar.left = b * (e + 1) - outsideHoursBarWidth;
    else
        bar.left = b * e + hourOffset(P, b);

    if (bar.goesOn || appointment.allDay)
        bar.right = b * f;
    else if (Q > E)
        bar.right = b * (f + 1);
    else if (Q <= S)
        bar.right = b * f + outsideHoursBarWidth;
    else
        bar.right = b * f + hourOffset(Q, b);
    return bar;
}

bool endsBeforeWeek(const Appointment& appointment)
{
    return placeWeekBar(appointment, 1).endedBefore;
}
