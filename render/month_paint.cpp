/*
 * Repaints the month picture through two memory device contexts, one holding monthImage and the
 * other the cell image being copied. The background goes down first, then the header, the days,
 * the panel frame and the hour scale, each drawn over what is already there. Positions stay in
 * layout units until the drawing call, where they are scaled to pixels.
 */
#include "render/month_paint.h"

#include "base/handles.h"
#include "render/backgrounds.h"
#include "render/day_info.h"
#include "render/month_layout.h"
#include "render/scaling.h"
#include "render/time_layout.h"
#include "settings/settings.h"

#include <cwchar>

const wchar_t* const weekdayNames[7] = {L"日", L"月", L"火", L"水", L"木", L"金", L"土"};

namespace {

// Font weights of the month picture's texts.
const int headWeight = 400;
const int dayNumberWeight = 600;
const int hourLabelWeight = 400;

// Takes a weekday, 0 for Sunday, and not a column; the painters convert with weekdayOfColumn
// first.
COLORREF weekdayColour(int weekday)
{
    if (weekday == 0)
        return Settings.SundayFg;
    if (weekday == 6)
        return Settings.SatdayFg;
    return Settings.WeekDayFg;
}

// Fills pixels [x0, x1) x [y0, y1); a bar whose ends meet or cross draws
// nothing.
void fillPixels(HDC dc, int x0, int y0, int x1, int y1, HBRUSH brush)
{
    if (x1 <= x0 || y1 <= y0)
        return;
    RECT rect = {x0, y0, x1, y1};
    FillRect(dc, &rect, brush);
}

// Draws with the pen selected in dc. LineTo leaves out the end point, so x1 and y1 are exclusive
// like a box's right and bottom.
void line(HDC dc, int x0, int y0, int x1, int y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

void paintHeader(HDC target, HDC source, const MonthLayout& layout)
{
    // Locals are destroyed in reverse order, so the font outlives the guard that selected it; a
    // GDI object must not be deleted while a device context still holds it. The other painters
    // keep this order for their fonts and pens.
    OwnedFont font(createPointFont(target, Settings.BaseFontName, headWeight, Settings.FSHead));
    SelectGuard selectedFont(target, font);
    TextColourGuard colour(target, Settings.WeekDayFg);
    SelectObject(source, headerCellImage);
    for (int c = 0; c < 7; ++c) {
        RECT box = pixelsOf(layout.headerCell(c));
        BitBlt(target, box.left, box.top, scaleX(layout.cellWidth), scaleY(layout.headerHeight), source, 0, 0, SRCCOPY);
        const int weekday = weekdayOfColumn(c);
        SetTextColor(target, weekdayColour(weekday));
        DrawTextW(target, weekdayNames[weekday], -1, &box, DT_CENTER);
    }
}

void paintDays(HDC target, HDC source, const MonthLayout& layout)
{
    OwnedFont font(createPointFont(target, Settings.BaseFontName, dayNumberWeight, Settings.FSMonDay));
    SelectGuard selectedFont(target, font);
    TextColourGuard colour(target, Settings.WeekDayFg);
    for (int c = 0; c < 7; ++c) {
        for (int r = 0; r < 6; ++r) {
            const DayCell& cell = monthGrid.cells[7 * r + c];
            // Cells outside the displayed month keep the plain background.
            if (cell.kind != CellInMonth)
                continue;
            RECT box = pixelsOf(layout.dayCell(7 * r + c));
            SelectObject(source, cell.isToday ? todayCellImage : dayCellImage);
            BitBlt(target, box.left, box.top, scaleX(layout.cellWidth), scaleY(layout.cellHeight), source, 0, 0,
                   SRCCOPY);
            // A holiday's colour wins over the weekday's, so a holiday on a Saturday is drawn in
            // HolidayFg.
            SetTextColor(target, cell.isHoliday ? Settings.HolidayFg : weekdayColour(weekdayOfColumn(c)));
            // Day 5 becomes a space and a 5; with the terminator that takes three of the four
            // places.
            wchar_t number[4];
            std::swprintf(number, 4, L"%2d", cell.day);
            DrawTextW(target, number, -1, &box, DT_CENTER);
            if (cell.appointmentCount > 0)
                drawCellTimeStrip(target, cell, c, r);
        }
    }
}

// The day information panel's empty, raised frame over columns 2 to 6 of the
// sixth row; paintDayInfo fills it.
void paintPanelFrame(HDC dc, const MonthLayout& layout)
{
    // With six leading cells and 31 days, the last day has index 36, which is row 5, column 1. The
    // panel starts at column 2 and so covers no day of such a month.
    const RECT panel = pixelsOf(layout.panel);
    OwnedBrush fill(CreateSolidBrush(Settings.DayBgBtm));
    fillPixels(dc, panel.left, panel.top, panel.right, panel.bottom, fill);

    OwnedPen white(CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
    {
        SelectGuard pen(dc, white);
        line(dc, panel.left, panel.top, panel.right, panel.top);
        line(dc, panel.left, panel.top, panel.left, panel.bottom);
    }
    SelectGuard pen(dc, GetStockObject(BLACK_PEN));
    line(dc, panel.left, panel.bottom, panel.right, panel.bottom);  // the hour scale's first row
    // The right edge is exclusive and coincides with the picture's, so the last visible pixel
    // column is right - 1.
    line(dc, panel.right - 1, panel.top, panel.right - 1, panel.bottom);
}

void paintHourScale(HDC dc, const MonthLayout& layout)
{
    const int S = Settings.BarStartTime;
    const int E = Settings.BarEndTime;
    const int base = layout.hourScale.top;
    const int tickBottom = layout.dayBar.top + hourTickLength;
    SelectGuard pen(dc, GetStockObject(BLACK_PEN));
    OwnedFont font(createPointFont(dc, Settings.BaseFontName, hourLabelWeight, Settings.FSTimeBar));
    SelectGuard selectedFont(dc, font);
    TextColourGuard colour(dc, Settings.YMHeadFg);
    // Each hour gets a tick, but a label goes only to multiples of 3 and to both ends: with S 8
    // and E 20 the labels are 8, 9, 12, 15, 18 and 20.
    for (int h = S; h <= E; ++h) {
        const int x = hourPosition(h, layout.cellWidth);
        line(dc, scaleX(x), scaleY(layout.dayBar.top), scaleX(x), scaleY(tickBottom));
        if (h % 3 == 0 || h == S || h == E) {
            wchar_t label[4];
            std::swprintf(label, 4, L"%2d", h);
            // The box is 11 units wide around the tick and ends where the tick begins, so label
            // and tick do not overlap.
            RECT box = {scaleX(x - 5), scaleY(base + 3), scaleX(x + 6), scaleY(layout.dayBar.top)};
            DrawTextW(dc, label, -1, &box, 0);
        }
    }
}

}  // namespace

void paintMonth()
{
    const MonthLayout layout = monthLayout();
    MemoryDC target(nullptr);
    MemoryDC source(nullptr);
    // GDI lets a bitmap be selected into only one device context at a time, so monthImage must not
    // be held by another one here.
    SelectGuard targetImage(target, monthImage);
    SelectGuard sourceImage(source, headerCellImage);
    // Without this, each text would fill the area behind its letters with the background colour
    // and hide the cell image.
    SetBkMode(target, TRANSPARENT);
    {
        SelectGuard brush(target, baseBrush);
        // Only the picture's size is used: monthImage starts at the picture's own corner, not at
        // its place in the window.
        PatBlt(target, 0, 0, scaleX(layout.picture.width()), scaleY(layout.picture.height()), PATCOPY);
    }
    paintHeader(target, source, layout);
    paintDays(target, source, layout);
    paintPanelFrame(target, layout);
    paintHourScale(target, layout);
}

void drawCellTimeStrip(HDC dc, const DayCell& cell, int c, int r)
{
    const Box box = monthLayout().dayCell(7 * r + c);
    const int L = box.left + 4;
    const int R = box.right - 4;
    const int bottom = scaleY(box.bottom - 2);
    // The white strip is laid down first, 3 units high and ending 2 above the cell's bottom; for a
    // cell bottom of 50 it runs from 45 to 48.
    fillPixels(dc, scaleX(L), scaleY(box.bottom - 5), scaleX(R), bottom,
               static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (const DayEntry& entry : cell.appointments) {
        if (!entry.appointment)
            continue;
        const BarPlacement bar = placeBar(entry, L, R);
        // Bars share the strip's lower edge, so a thin one fills just its last unit, 47 to 48 in
        // that example. Where bars overlap, the later entry covers the earlier.
        const int thickness = bar.thin ? 1 : 3;
        OwnedBrush brush(CreateSolidBrush(entry.appointment->colour));
        fillPixels(dc, scaleX(bar.left), scaleY(box.bottom - 2 - thickness), scaleX(bar.right), bottom, brush);
    }
}

void paintMonthView(int previousCursor, bool cursorFrame)
{
    // paintMonth has to come first: it repaints the whole picture and would wipe out the panel's
    // contents and the cursor frame.
    paintMonth();
    paintDayInfo();
    if (cursorFrame)
        moveCursorFrame(previousCursor);
}
