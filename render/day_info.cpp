#include "render/day_info.h"

#include "base/handles.h"
#include "calendar/month_grid.h"
#include "render/backgrounds.h"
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
    wchar_t text[12];
    std::swprintf(text, 12, L"%2d日", cell.day);
    SIZE extent = {0, 0};
    {
        OwnedFont font(createPointFont(dc, Settings.BaseFontName, dayTextWeight, Settings.FSDayInfL));
        SelectGuard selected(dc, font);
        GetTextExtentExPointW(dc, text, static_cast<int>(std::wcslen(text)), 0, nullptr, nullptr, &extent);
        RECT box = {X + 4, Y + 2, X + 4 + extent.cx + 1, Y + 2 + extent.cy + 1};
        DrawTextW(dc, text, -1, &box, DT_VCENTER);
    }
    if (cell.isHoliday && cell.holidayName) {
        OwnedFont font(createPointFont(dc, Settings.BaseFontName, holidayNameWeight, Settings.FSDayInfS));
        SelectGuard selected(dc, font);
        RECT box = {X + extent.cx + 7, Y + 2, right - 2, bottom - 2};
        DrawTextW(dc, cell.holidayName, -1, &box, 0);
    }
}

void paintBar(HDC dc, const DayEntry& entry, int base, int bandBottom)
{
    const int R = 7 * Settings.MDayCellWidth - hourScaleInset;
    const BarPlacement bar = placeBar(entry, hourScaleInset, R);
    const int y1 = scaleY(base + 27 - (bar.thin ? thinBar : fullBar));
    const int y2 = bandBottom;
    OwnedBrush brush(CreateSolidBrush(entry.appointment->colour));
    fillPixels(dc, scaleX(bar.left), y1, scaleX(bar.right), y2, brush);
    if (!bar.leftArrow && !bar.rightArrow)
        return;
    SelectGuard selected(dc, brush);
    const int middle = y2 - (y2 - y1) / 2;
    if (bar.leftArrow) {
        const POINT head[] = {{scaleX(hourScaleInset), y1}, {scaleX(hourScaleInset), y2}, {scaleX(arrowTip), middle}};
        Polygon(dc, head, 3);
    }
    if (bar.rightArrow) {
        const POINT head[] = {{scaleX(R), y1}, {scaleX(R), y2}, {scaleX(R + hourScaleInset - arrowTip), middle}};
        Polygon(dc, head, 3);
    }
}

void paintTimeBar(HDC dc, const DayCell& cell)
{
    const int W = Settings.MDayCellWidth;
    const int base = Settings.MHeadCellHeight + 6 * Settings.MDayCellHeight;
    const int left = scaleX(hourScaleInset);
    const int right = scaleX(7 * W - hourScaleInset);
    const int top = scaleY(base + 17);
    const int bottom = scaleY(base + 27);
    SelectGuard pen(dc, GetStockObject(BLACK_PEN));
    {
        OwnedBrush band(CreateSolidBrush(Settings.TimeBarBg));
        fillPixels(dc, left, top, right, bottom, band);
        OwnedBrush zones(CreateSolidBrush(Settings.BaseBg));
        fillPixels(dc, scaleX(arrowTip), top, left, bottom, zones);
        fillPixels(dc, right, top, scaleX(7 * W - arrowZoneEnd), bottom, zones);
    }
    if (cell.appointmentCount > 0)
        for (const DayEntry& entry : cell.appointments)
            if (entry.appointment)
                paintBar(dc, entry, base, bottom);

    const POINT outline[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
    Polyline(dc, outline, 5);
    // The ticks again, over the bars; the labels above stay as paintMonth drew them.
    for (int h = Settings.BarStartTime; h <= Settings.BarEndTime; ++h) {
        const int x = scaleX(hourPosition(h, W));
        MoveToEx(dc, x, top, nullptr);
        LineTo(dc, x, scaleY(base + 19));
    }
}

} // namespace

void paintDayInfo()
{
    if (monthGrid.cursor < 0 || monthGrid.cursor >= cellCount)
        return;
    const DayCell& cell = monthGrid.cells[monthGrid.cursor];
    const int W = Settings.MDayCellWidth;
    const int X = scaleX(2 * W);
    const int Y = scaleY(Settings.MHeadCellHeight + 5 * Settings.MDayCellHeight);
    const int right = scaleX(7 * W);
    const int bottom = scaleY(Settings.MHeadCellHeight + 6 * Settings.MDayCellHeight);
    {
        MemoryDC dc(nullptr);
        SelectGuard image(dc, monthImage);
        SetBkMode(dc, TRANSPARENT);
        OwnedBrush panel(CreateSolidBrush(Settings.DayBgBtm));
        fillPixels(dc, X + 1, Y + 1, right - 2, bottom - 2, panel);
        paintDayText(dc, cell, X, Y, right, bottom);
        paintTimeBar(dc, cell);
    }
    if (dayListRefill)
        dayListRefill(cell);
}

void setDayListRefill(DayListRefill refill)
{
    dayListRefill = refill;
}
