/*
 * Paints the week view with GDI: two strip bitmaps prepared off screen, and the rows of an
 * owner-drawn list on request. paintWeekStrips sends each bitmap through paintStrip, which clears
 * it and lays down the weekday header, the day cells and, if the setting asks for them, the 六曜
 * names, reading the shared monthGrid, Settings and cell images. drawWeekListItem fills a row,
 * draws the column lines and then puts the appointment's bar and texts over them. Positions are
 * worked out in layout units and become pixels through scaleX and scaleY when drawn. The row's
 * text colour travels in the DC itself, so a helper that changes it has to put it back.
 */
#include "render/week_paint.h"

#include "base/handles.h"
#include "calendar/lunisolar.h"
#include "calendar/month_grid.h"
#include "render/backgrounds.h"
#include "render/month_paint.h"
#include "render/scaling.h"
#include "render/text_contrast.h"
#include "render/week_layout.h"
#include "settings/settings.h"

#include <cwchar>
#include <string>

namespace {

const int headWeight = 400;
const int dayNumberWeight = 600;

// Takes a weekday number, not a column: callers convert with weekdayOfColumn first. It knows
// nothing of holidays, so the day painters test isHoliday before they ask it.
COLORREF weekdayColour(int weekday)
{
    if (weekday == 0)
        return Settings.SundayFg;
    if (weekday == 6)
        return Settings.SatdayFg;
    return Settings.WeekDayFg;
}

void paintStripHeader(HDC target, HDC source, const WeekStripLayout& strip)
{
    OwnedFont font(createPointFont(target, Settings.BaseFontName, headWeight, Settings.FSHead));
    SelectGuard selectedFont(target, font);
    TextColourGuard colour(target, Settings.WeekDayFg);
    SelectObject(source, headerCellImage);
    const int w = strip.columnWidth, W = Settings.MDayCellWidth, Hd = strip.headerHeight;
    for (int c = 0; c < 7; ++c) {
        // Only the width can differ from the header picture's, so a strip with columns of the
        // normal width gets a plain copy and a wider one is stretched sideways.
        if (w == W)
            BitBlt(target, scaleX(c * w), 0, scaleX(w), scaleY(Hd), source, 0, 0, SRCCOPY);
        else
            StretchBlt(target, scaleX(c * w), 0, scaleX(w), scaleY(Hd), source, 0, 0, scaleX(W), scaleY(Hd), SRCCOPY);
        const int weekday = weekdayOfColumn(c);
        SetTextColor(target, weekdayColour(weekday));
        // The right edge is scaled from the sum, not added up from scaled parts, so it falls
        // exactly on the next box's left edge however scaling rounds.
        RECT box = {scaleX(c * w), 0, scaleX(c * w + w), scaleY(Hd)};
        DrawTextW(target, weekdayNames[weekday], -1, &box, DT_CENTER);
    }
}

// Each day of the cursor's week that is in the month: its 六曜 at the foot of
// its cell, in the band under the numbers, as large as the list's text and
// in the colour of its number.
void paintStripRokuyo(HDC target, const WeekStripLayout& strip)
{
    OwnedFont font(createPointFont(target, Settings.BaseFontName, headWeight, Settings.FSYotei));
    SelectGuard selectedFont(target, font);
    TextColourGuard colour(target, Settings.WeekDayFg);
    const SYSTEMTIME& month = monthGrid.displayedMonth;
    const int w = strip.columnWidth, r = strip.cursorRow, y = strip.rowTop(r), H = strip.rowHeight(r);
    for (int c = 0; c < 7; ++c) {
        // The grid is stored row by row, seven cells to a week: row 2, column 3 is cell 17.
        const DayCell& cell = monthGrid.cells[7 * r + c];
        const wchar_t* name = cell.kind == CellInMonth ? rokuyoNameOf(month.wYear, month.wMonth, cell.day) : nullptr;
        if (!name)
            continue;
        SetTextColor(target, cell.isHoliday ? Settings.HolidayFg : weekdayColour(weekdayOfColumn(c)));
        RECT box = {scaleX(c * w), scaleY(y), scaleX(c * w + w), scaleY(y + H)};
        // DT_BOTTOM has an effect only together with DT_SINGLELINE.
        DrawTextW(target, name, -1, &box, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
    }
}

void paintStripDays(HDC target, HDC source, const WeekStripLayout& strip)
{
    OwnedFont font(createPointFont(target, Settings.BaseFontName, dayNumberWeight, Settings.FSMonDay));
    SelectGuard selectedFont(target, font);
    TextColourGuard colour(target, Settings.WeekDayFg);
    const int w = strip.columnWidth, W = Settings.MDayCellWidth, H = strip.cellHeight;
    for (int c = 0; c < 7; ++c) {
        for (int r = 0; r < 6; ++r) {
            const int index = 7 * r + c;
            const DayCell& cell = monthGrid.cells[index];
            // Cells outside the month are left out, so the background that paintStrip filled in
            // shows there.
            if (cell.kind != CellInMonth)
                continue;
            const int y = strip.rowTop(r), h = strip.rowHeight(r);
            HBITMAP image = cell.isToday ? todayCellImage : dayCellImage;
            SelectObject(source, image);
            const bool isCursor = index == monthGrid.cursor;
            // The frame goes onto the shared cell picture for this one copy
            // and comes off again at once.
            if (isCursor)
                drawCellFrame(source, 0, 0, Settings.Cursor, false);
            // Source height H is squeezed or kept according to the row's own height h, and a frame
            // drawn on the picture is scaled along with it.
            StretchBlt(target, scaleX(c * w), scaleY(y), scaleX(w), scaleY(h), source, 0, 0, scaleX(W), scaleY(H),
                       SRCCOPY);
            // The frame is taken off by drawing it again in BaseBg; without this, later cells
            // copied from the same picture would show the cursor's frame too.
            if (isCursor)
                drawCellFrame(source, 0, 0, Settings.BaseBg, false);
            if (r == strip.cursorRow) {
                SetTextColor(target, cell.isHoliday ? Settings.HolidayFg : weekdayColour(weekdayOfColumn(c)));
                // Room for two digits and the terminator; day 5 becomes " 5".
                wchar_t number[4];
                std::swprintf(number, 4, L"%2d", cell.day);
                RECT box = {scaleX(c * w), scaleY(y), scaleX(c * w + w), scaleY(y + H)};
                DrawTextW(target, number, -1, &box, DT_CENTER);
            }
        }
    }
    // Comes after all the cells, because their pictures would otherwise be copied over the names.
    if (Settings.ShowRokuyo)
        paintStripRokuyo(target, strip);
}

void paintStrip(HBITMAP image, int columnWidth)
{
    // Creating a bitmap can fail and leave none to paint on.
    if (!image)
        return;
    const WeekStripLayout strip = weekStripLayout(columnWidth);
    MemoryDC target(nullptr);
    MemoryDC source(nullptr);
    // A memory DC starts with a one-pixel monochrome bitmap, so the strip must be selected before
    // anything is drawn. The header and day painters later swap their own pictures into `source`
    // and do not put the earlier one back.
    SelectGuard targetImage(target, image);
    SelectGuard sourceImage(source, headerCellImage);
    SetBkMode(target, TRANSPARENT);
    {
        SelectGuard brush(target, baseBrush);
        PatBlt(target, 0, 0, scaleX(strip.width()), scaleY(strip.height()), PATCOPY);
    }
    paintStripHeader(target, source, strip);
    paintStripDays(target, source, strip);
}

// A text of the row from layout unit `x` on. The part of it over the bar
// (`bar`, in the row's pixels; empty when there is none) takes black or
// white, whichever reads on the bar's colour; the rest keeps the row's
// colour. A subject too long for the row ends in "…".
void drawText(HDC dc, const RECT& row, int x, const std::wstring& text, const RECT& bar, COLORREF barColour)
{
    RECT clip = row;
    clip.left = row.left + scaleX(x);
    const COLORREF rowColour = GetTextColor(dc);
    const UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_TOP;
    RECT overBar;
    // An empty bar intersects nothing, so rows without a bar take this short way, as do texts that
    // lie wholly beside it.
    if (!IntersectRect(&overBar, &clip, &bar)) {
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &clip, format);
        return;
    }
    // The same line three times, each clipped to its piece: before the bar,
    // over it, after it.
    const RECT pieces[] = {
        {clip.left, clip.top, overBar.left, clip.bottom}, overBar, {overBar.right, clip.top, clip.right, clip.bottom}};
    for (const RECT& piece : pieces) {
        if (piece.right <= piece.left)
            continue;
        SetTextColor(dc, &piece == &pieces[1] ? readableTextOn(barColour) : rowColour);
        // IntersectClipRect can only shrink the clip region, so it is restored after each piece;
        // otherwise the next piece would have nothing left to draw in.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, piece.left, piece.top, piece.right, piece.bottom);
        // Every piece is laid out in the full text area, not in its own, so that the letters and
        // the "…" fall in the same place each time and join up.
        RECT box = clip;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, format);
        RestoreDC(dc, saved);
    }
    // drawAppointment calls this several times for one row, and each call reads the row's colour
    // from the DC.
    SetTextColor(dc, rowColour);
}

std::wstring timeText(const SYSTEMTIME& t)
{
    wchar_t text[8];
    std::swprintf(text, 8, L"%02d:%02d", t.wHour, t.wMinute);
    return text;
}

std::wstring subjectText(const Appointment& appointment)
{
    std::wstring text = shownSubject(appointment);
    if (text.size() > static_cast<size_t>(weekSubjectLength))
        text.resize(weekSubjectLength);
    return text;
}

void drawColumnLines(HDC dc, const RECT& row, int b)
{
    const int width = GetDeviceCaps(dc, LOGPIXELSY) == 96 ? 1 : 2;
    OwnedPen grey(CreatePen(PS_SOLID, width, GetSysColor(COLOR_GRAYTEXT)));
    OwnedPen cursor(CreatePen(PS_SOLID, width, Settings.Cursor));
    const int cursorColumn = monthGrid.cursor >= 0 && monthGrid.cursor < cellCount ? monthGrid.cursor % 7 : -1;
    // Declared after the pens and so destroyed before them: GDI does not delete a pen while it is
    // selected.
    SelectGuard pen(dc, grey);
    for (int k = 0; k <= 7; ++k) {
        SelectObject(dc, k == cursorColumn || k == cursorColumn + 1 ? cursor.get() : grey.get());
        const int x = row.left + scaleX(k * b);
        MoveToEx(dc, x, row.top, nullptr);
        LineTo(dc, x, row.bottom);
    }
}

void drawAppointment(HDC dc, const RECT& row, const Appointment& appointment, int b)
{
    const int savedMode = SetBkMode(dc, TRANSPARENT);
    const WeekBar bar = placeWeekBar(appointment, b);
    // Stays empty when the bar has no width, which drawText takes as no bar.
    RECT box = {};
    if (bar.right > bar.left) {
        OwnedBrush brush(CreateSolidBrush(appointment.colour));
        box = {row.left + scaleX(bar.left), row.top, row.left + scaleX(bar.right), row.bottom};
        FillRect(dc, &box, brush);
    }
    // All-day appointments and those with both beganBefore and goesOn set show no times. With
    // beganBefore alone, only the dash and the end appear; with goesOn alone, only the start.
    if (!appointment.allDay && !(bar.beganBefore && bar.goesOn)) {
        if (!bar.beganBefore)
            drawText(dc, row, weekStartTimeX, timeText(appointment.start), box, appointment.colour);
        if (!bar.goesOn) {
            drawText(dc, row, weekDashX, L"-", box, appointment.colour);
            drawText(dc, row, weekEndTimeX, timeText(appointment.end), box, appointment.colour);
        }
    }
    drawText(dc, row, weekSubjectX, subjectText(appointment), box, appointment.colour);
    SetBkMode(dc, savedMode);
}

// The landscape strip is made for the screen's shape at the time the
// backgrounds were built; a screen turned into a long one since then needs
// wider columns, so the picture is made again at the width they need.
void fitWideStrip(int columnWidth)
{
    const int width = scaleX(7 * columnWidth);
    const int height = scaleY(weekStripLayout(columnWidth).height());
    BITMAP bm{};
    // GetObjectW returns the number of bytes it wrote, so a failed query counts as a mismatch and
    // the picture is made anew.
    if (wideWeekStripImage && GetObjectW(wideWeekStripImage, sizeof bm, &bm) == sizeof bm && bm.bmWidth == width &&
        bm.bmHeight == height)
        return;
    // The bitmap is made to match a screen DC; one made to match a fresh memory DC would be
    // monochrome.
    WindowDC screen(nullptr);
    replaceObject(wideWeekStripImage, CreateCompatibleBitmap(screen, width, height));
}

}  // namespace

void paintWeekStrips()
{
    paintStrip(weekStripImage, Settings.MDayCellWidth);
    const int wide = wideColumnWidth(isLongScreen());
    // Has to come before the painting, since it may put a new, still unpainted bitmap in
    // wideWeekStripImage.
    fitWideStrip(wide);
    paintStrip(wideWeekStripImage, wide);
}

void drawWeekListItem(const DRAWITEMSTRUCT& item, bool waitingCut)
{
    HDC dc = item.hDC;
    const RECT& row = item.rcItem;
    const COLORREF savedText = GetTextColor(dc);
    const COLORREF savedBack = GetBkColor(dc);
    COLORREF fill = savedBack;
    if (item.itemState & ODS_SELECTED) {
        // drawText picks this colour up from the DC for the parts of the text beside the bar.
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        fill = GetSysColor(COLOR_HIGHLIGHT);
        SetBkColor(dc, fill);
    }
    {
        OwnedBrush brush(CreateSolidBrush(fill));
        FillRect(dc, &row, brush);
    }
    const int b = weekColumnWidth(isLandscape(), isLongScreen());
    drawColumnLines(dc, row, b);
    if (const auto* appointment = reinterpret_cast<const Appointment*>(item.itemData)) {
        // Selection wins over the greying: a selected row keeps the highlight colours and its
        // appointment's own bar colour.
        if (waitingCut && !(item.itemState & ODS_SELECTED)) {
            // Greys a copy, because the item data points at the list's appointment itself. The
            // changed colour serves both the bar and the choice of readable text on it.
            Appointment greyed = *appointment;
            greyed.colour = GetSysColor(COLOR_GRAYTEXT);
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            drawAppointment(dc, row, greyed, b);
        } else {
            drawAppointment(dc, row, *appointment, b);
        }
    }
    SetTextColor(dc, savedText);
    SetBkColor(dc, savedBack);
}
