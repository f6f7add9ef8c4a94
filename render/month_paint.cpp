#include "render/month_paint.h"

#include "base/handles.h"
#include "render/backgrounds.h"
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

void line(HDC dc, int x0, int y0, int x1, int y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

void paintHeader(HDC target, HDC source)
{
    const int W = Settings.MDayCellWidth;
    const int Hd = Settings.MHeadCellHeight;
    OwnedFont font(createPointFont(target, Settings.BaseFontName, headWeight, Settings.FSHead));
    SelectGuard selectedFont(target, font);
    TextColourGuard colour(target, Settings.WeekDayFg);
    SelectObject(source, headerCellImage);
    for (int c = 0; c < 7; ++c) {
        BitBlt(target, scaleX(c * W), 0, scaleX(W), scaleY(Hd), source, 0, 0, SRCCOPY);
        const int weekday = weekdayOfColumn(c);
        SetTextColor(target, weekdayColour(weekday));
        RECT box = {scaleX(c * W), 0, scaleX(c * W + W), scaleY(Hd)};
        DrawTextW(target, weekdayNames[weekday], -1, &box, DT_CENTER);
    }
}

void paintDays(HDC target, HDC source)
{
    const int W = Settings.MDayCellWidth;
    const int H = Settings.MDayCellHeight;
    const int Hd = Settings.MHeadCellHeight;
    OwnedFont font(createPointFont(target, Settings.BaseFontName, dayNumberWeight, Settings.FSMonDay));
    SelectGuard selectedFont(target, font);
    TextColourGuard colour(target, Settings.WeekDayFg);
    for (int c = 0; c < 7; ++c) {
        for (int r = 0; r < 6; ++r) {
            const DayCell& cell = monthGrid.cells[7 * r + c];
            if (cell.kind != CellInMonth)
                continue;
            SelectObject(source, cell.isToday ? todayCellImage : dayCellImage);
            BitBlt(target, scaleX(c * W), scaleY(Hd + r * H), scaleX(W), scaleY(H), source, 0, 0, SRCCOPY);
            SetTextColor(target, cell.isHoliday ? Settings.HolidayFg : weekdayColour(weekdayOfColumn(c)));
            wchar_t number[4];
            std::swprintf(number, 4, L"%2d", cell.day);
            RECT box = {scaleX(c * W), scaleY(Hd + r * H), scaleX(c * W + W), scaleY(Hd + r * H + H)};
            DrawTextW(target, number, -1, &box, DT_CENTER);
            if (cell.appointmentCount > 0)
                drawCellTimeStrip(target, cell, c, r);
        }
    }
}

// The day information panel's empty, raised frame over columns 2 to 6 of the
// sixth row; paintDayInfo fills it.
void paintPanelFrame(HDC dc)
{
    const int W = Settings.MDayCellWidth;
    const int top = scaleY(Settings.MHeadCellHeight + 5 * Settings.MDayCellHeight);
    const int bottom = scaleY(Settings.MHeadCellHeight + 6 * Settings.MDayCellHeight);
    const int left = scaleX(2 * W);
    const int right = scaleX(7 * W);
    OwnedBrush panel(CreateSolidBrush(Settings.DayBgBtm));
    fillPixels(dc, left, top, right, bottom, panel);

    OwnedPen white(CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
    {
        SelectGuard pen(dc, white);
        line(dc, left, top, right, top);
        line(dc, left, top, left, bottom);
    }
    SelectGuard pen(dc, GetStockObject(BLACK_PEN));
    line(dc, left, bottom, right, bottom);  // the hour scale's first row
    line(dc, right - 1, top, right - 1, bottom);
}

void paintHourScale(HDC dc)
{
    const int W = Settings.MDayCellWidth;
    const int S = Settings.BarStartTime;
    const int E = Settings.BarEndTime;
    const int base = Settings.MHeadCellHeight + 6 * Settings.MDayCellHeight;
    SelectGuard pen(dc, GetStockObject(BLACK_PEN));
    OwnedFont font(createPointFont(dc, Settings.BaseFontName, hourLabelWeight, Settings.FSTimeBar));
    SelectGuard selectedFont(dc, font);
    TextColourGuard colour(dc, Settings.YMHeadFg);
    for (int h = S; h <= E; ++h) {
        const int x = hourPosition(h, W);
        line(dc, scaleX(x), scaleY(base + 17), scaleX(x), scaleY(base + 19));
        if (h % 3 == 0 || h == S || h == E) {
            wchar_t label[4];
            std::swprintf(label, 4, L"%2d", h);
            RECT box = {scaleX(x - 5), scaleY(base + 3), scaleX(x + 6), scaleY(base + 17)};
            DrawTextW(dc, label, -1, &box, 0);
        }
    }
}

} // namespace

void paintMonth()
{
    const int W = Settings.MDayCellWidth;
    const int height = Settings.MHeadCellHeight + 6 * Settings.MDayCellHeight + Settings.TimeBarHeight;
    MemoryDC target(nullptr);
    MemoryDC source(nullptr);
    SelectGuard targetImage(target, monthImage);
    SelectGuard sourceImage(source, headerCellImage);
    SetBkMode(target, TRANSPARENT);
    {
        SelectGuard brush(target, baseBrush);
        PatBlt(target, 0, 0, scaleX(7 * W), scaleY(height), PATCOPY);
    }
    paintHeader(target, source);
    paintDays(target, source);
    paintPanelFrame(target);
    paintHourScale(target);
}

void drawCellTimeStrip(HDC dc, const DayCell& cell, int c, int r)
{
    const int W = Settings.MDayCellWidth;
    const int H = Settings.MDayCellHeight;
    const int B = c * W;
    const int u = Settings.MHeadCellHeight + r * H;
    const int L = B + 4;
    const int R = B + W - 4;
    const int bottom = scaleY(u + H - 2);
    fillPixels(dc, scaleX(L), scaleY(u + H - 5), scaleX(R), bottom, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (const DayEntry& entry : cell.appointments) {
        if (!entry.appointment)
            continue;
        const BarPlacement bar = placeBar(entry, L, R);
        const int thickness = bar.thin ? 1 : 3;
        OwnedBrush brush(CreateSolidBrush(entry.appointment->colour));
        fillPixels(dc, scaleX(bar.left), scaleY(u + H - 2 - thickness), scaleX(bar.right), bottom, brush);
    }
}
