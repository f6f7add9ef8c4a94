/*
 * Draws the grid's cursor day onto the month picture, first the panel text and then the time bar,
 * and passes the same cell to the registered refill function. Positions come from monthLayout in
 * layout units and are scaled to pixels, while the small margins round the text are plain pixels.
 * The refill pointer is the only state kept here between calls.
 */
#include "render/day_info.h"

#include "base/handles.h"
#include "calendar/lunisolar.h"
#include "calendar/month_grid.h"
#include "render/backgrounds.h"
#include "render/month_layout.h"
#include "render/scaling.h"
#include "render/time_layout.h"
#include "settings/settings.h"

#include <cwchar>

namespace {

DayListRefill dayListRefill = nullptr;

const int dayTextWeight = 700;
const int holidayNameWeight = 400;

// Bar thickness in layout units: the whole band for an appointment within the
// day, its lowest three units for all-day and several-day appointments.
const int fullBar = 10;
const int thinBar = 3;

// The arrow zones beside the band: from 4 units in to the band's ends.
const int arrowTip = 4;
const int arrowZoneEnd = 3;  // the right zone ends this far before the edge

// Right and bottom edges are left out, as FillRect does. An empty or reversed area draws nothing.
void fillPixels(HDC dc, int x0, int y0, int x1, int y1, HBRUSH brush)
{
    if (x1 <= x0 || y1 <= y0)
        return;
    RECT rect = {x0, y0, x1, y1};
    FillRect(dc, &rect, brush);
}

void paintDayText(HDC dc, const DayCell& cell, int X, int Y, int right, int bottom)
{
    TextColourGuard colour(dc, Settings.DayInfFg);
    const std::wstring text = dayPanelText(cell);
    SIZE extent = {0, 0};
    {
        // The font is declared before its guard, so it is deselected before it is deleted. The
        // extent outlives this block because the holiday name is placed by it.
        OwnedFont font(createPointFont(dc, Settings.BaseFontName, dayTextWeight, Settings.FSDayInfL));
        SelectGuard selected(dc, font);
        GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), 0, nullptr, nullptr, &extent);
        RECT box = {X + 4, Y + 2, X + 4 + extent.cx + 1, Y + 2 + extent.cy + 1};
        DrawTextW(dc, text.c_str(), -1, &box, DT_VCENTER);
    }
    if (cell.isHoliday && cell.holidayName) {
        OwnedFont font(createPointFont(dc, Settings.BaseFontName, holidayNameWeight, Settings.FSDayInfS));
        SelectGuard selected(dc, font);
        // The name starts 7 pixels after the measured text: with an extent of 40 it begins at X +
        // 47.
        RECT box = {X + extent.cx + 7, Y + 2, right - 2, bottom - 2};
        DrawTextW(dc, cell.holidayName, -1, &box, 0);
    }
}

void paintBar(HDC dc, const DayEntry& entry, const Box& band)
{
    const BarPlacement bar = placeBar(entry, band.left, band.right);
    // Bars stand on the band's bottom edge: with a bottom of 100, a thin bar spans 97 to 100 and a
    // full one 90 to 100, before scaling.
    const int y1 = scaleY(band.bottom - (bar.thin ? thinBar : fullBar));
    const int y2 = scaleY(band.bottom);
    OwnedBrush brush(CreateSolidBrush(entry.appointment->colour));
    fillPixels(dc, scaleX(bar.left), y1, scaleX(bar.right), y2, brush);
    if (!bar.leftArrow && !bar.rightArrow)
        return;
    // Polygon fills with this brush and outlines with the black pen that paintTimeBar selected.
    SelectGuard selected(dc, brush);
    // Halfway up the bar, so the arrow is centred on thin and full bars alike: 90 and 100 give 95.
    const int middle = y2 - (y2 - y1) / 2;
    if (bar.leftArrow) {
        const POINT head[] = {{scaleX(band.left), y1}, {scaleX(band.left), y2}, {scaleX(arrowTip), middle}};
        Polygon(dc, head, 3);
    }
    if (bar.rightArrow) {
        const int tip = band.right + hourScaleInset - arrowTip;
        const POINT head[] = {{scaleX(band.right), y1}, {scaleX(band.right), y2}, {scaleX(tip), middle}};
        Polygon(dc, head, 3);
    }
}

// Paints from back to front: band, arrow zones, bars, outline, ticks. The outline and ticks come
// last because the bars would cover them.
void paintTimeBar(HDC dc, const DayCell& cell, const MonthLayout& layout)
{
    const Box& band = layout.dayBar;
    const RECT pixels = pixelsOf(band);
    SelectGuard pen(dc, GetStockObject(BLACK_PEN));
    {
        OwnedBrush fill(CreateSolidBrush(Settings.TimeBarBg));
        fillPixels(dc, pixels.left, pixels.top, pixels.right, pixels.bottom, fill);
        OwnedBrush zones(CreateSolidBrush(Settings.BaseBg));
        // Arrows are drawn outside the band, so both zones are cleared too, or the arrows of the
        // day shown before would remain.
        fillPixels(dc, scaleX(arrowTip), pixels.top, pixels.left, pixels.bottom, zones);
        fillPixels(dc, pixels.right, pixels.top, scaleX(layout.hourScale.right - arrowZoneEnd), pixels.bottom, zones);
    }
    if (cell.appointmentCount > 0)
        for (const DayEntry& entry : cell.appointments)
            if (entry.appointment)
                paintBar(dc, entry, band);

    const POINT outline[] = {{pixels.left, pixels.top},
                             {pixels.right, pixels.top},
                             {pixels.right, pixels.bottom},
                             {pixels.left, pixels.bottom},
                             {pixels.left, pixels.top}};
    Polyline(dc, outline, 5);
    // The ticks again, over the bars; the labels above stay as paintMonth drew them.
    for (int h = Settings.BarStartTime; h <= Settings.BarEndTime; ++h) {
        // Both end hours get a tick: 8 to 20 makes 13.
        const int x = scaleX(hourPosition(h, layout.cellWidth));
        MoveToEx(dc, x, pixels.top, nullptr);
        LineTo(dc, x, scaleY(band.top + hourTickLength));
    }
}

}  // namespace

std::wstring dayPanelText(const DayCell& cell)
{
    wchar_t text[12];
    // Single digits are padded with a space, so day 5 gives " 5日".
    std::swprintf(text, 12, L"%2d日", cell.day);
    std::wstring panel = text;
    const SYSTEMTIME& month = monthGrid.displayedMonth;
    // The lookup uses the displayed month, so a cell of another kind would be paired with the
    // wrong month.
    if (Settings.ShowRokuyo && cell.kind == CellInMonth)
        if (const wchar_t* rokuyo = rokuyoNameOf(month.wYear, month.wMonth, cell.day))
            panel += std::wstring(L" ") + rokuyo;
    return panel;
}

void paintDayInfo()
{
    // Without a cursor on the grid there is no cell to read, so neither the picture nor the list
    // changes.
    if (monthGrid.cursor < 0 || monthGrid.cursor >= cellCount)
        return;
    const DayCell& cell = monthGrid.cells[monthGrid.cursor];
    const MonthLayout layout = monthLayout();
    const RECT panel = pixelsOf(layout.panel);
    const int X = panel.left, Y = panel.top, right = panel.right, bottom = panel.bottom;
    {
        // This block ends before the refill, so monthImage is free to be selected elsewhere by
        // then; a bitmap fits into one device context at a time.
        MemoryDC dc(nullptr);
        SelectGuard image(dc, monthImage);
        SetBkMode(dc, TRANSPARENT);
        OwnedBrush fill(CreateSolidBrush(Settings.DayBgBtm));
        // Wipes the previous day's text but spares the panel's border: for X = 0 and right = 100,
        // columns 1 to 97 are filled.
        fillPixels(dc, X + 1, Y + 1, right - 2, bottom - 2, fill);
        paintDayText(dc, cell, X, Y, right, bottom);
        paintTimeBar(dc, cell, layout);
    }
    if (dayListRefill)
        dayListRefill(cell);
}

void setDayListRefill(DayListRefill refill)
{
    // There is a single slot, so a new function replaces the earlier one.
    dayListRefill = refill;
}
