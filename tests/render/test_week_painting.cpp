// The week view's pictures painted and read back: the week strips with the
// cursor's row at full height, and the week list's rows with their day
// column lines and bars.

#include "base/clock.h"
#include "base/handles.h"
#include "calendar/dates.h"
#include "calendar/month_grid.h"
#include "render/backgrounds.h"
#include "render/scaling.h"
#include "render/text_contrast.h"
#include "render/week_layout.h"
#include "render/week_paint.h"
#include "settings/settings.h"
#include "store/month_query.h"
#include "tests/render/render_probe.h"

#include <gtest/gtest.h>

namespace {

const COLORREF barColour = RGB(30, 90, 200);
const COLORREF textColour = RGB(0, 130, 0);

SYSTEMTIME at(int month, int day, int hour = 0, int minute = 0)
{
    SYSTEMTIME t = dateAt(2009, month, day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    return t;
}

// September 2009, Sunday first: the 1st is a Tuesday (cell 2), day d is cell
// d + 1. The cursor is on Tuesday the 15th, cell 16: column 2 of the third
// row, which holds the 13th to the 19th.
class WeekPainting : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDefaultSettings();
        Settings.WeekDayFg = textColour;  // apart from every background
        Settings.SatdayFg = textColour;
        Settings.SundayFg = textColour;
        Settings.HolidayFg = textColour;
        Settings.Cursor = RGB(40, 160, 220);
        SYSTEMTIME today = dateAt(2009, 8, 1);
        fixLocalNow(&today);
        buildBackgrounds(nullptr);
        monthGrid.cursor = noCursor;
        buildMonth(dateAt(2009, 9, 1));
        monthGrid.cursor = static_cast<short>(cellOfDay(15));
    }
    void TearDown() override
    {
        fixLocalNow(nullptr);
        clearCells();
        freeMonthAppointments();
    }
};

TEST_F(WeekPainting, StripGivesTheCursorRowItsFullHeight)
{
    paintWeekStrips();
    const int H = Settings.MDayCellHeight, Hd = Settings.MHeadCellHeight;
    ASSERT_EQ(2 * (H + Hd), 70);
    const WeekStripLayout strip = weekStripLayout(Settings.MDayCellWidth);
    // 14 units of header, two rows of 7, the cursor row of 21, three of 7.
    const int tops[7] = {14, 21, 28, 49, 56, 63, 70};
    for (int r = 0; r <= 6; ++r)
        EXPECT_EQ(strip.rowTop(r), tops[r]) << "row " << r;

    struct Image {
        HBITMAP bitmap;
        int w;
    };
    for (const Image& image : {Image{weekStripImage, Settings.MDayCellWidth}, Image{wideWeekStripImage, 40}}) {
        SCOPED_TRACE(image.w);
        const Pixels pixels(image.bitmap);
        ASSERT_EQ(pixels.width(), scaleX(7 * image.w));
        ASSERT_EQ(pixels.height(), scaleY(70));
        auto column = [&](int c, int y0, int y1) {
            return RECT{scaleX(c * image.w), scaleY(y0), scaleX(c * image.w + image.w), scaleY(y1)};
        };
        auto middle = [&](int c, int y) { return pixels.at(scaleX(c * image.w + image.w / 2), scaleY(y)); };
        // The day numbers: in the cursor row only, and not on other months.
        for (int c = 0; c < 7; ++c) {
            EXPECT_GT(pixels.count(column(c, 28, 49), textColour), 0) << "column " << c;
            EXPECT_EQ(pixels.count(column(c, 14, 28), textColour), 0) << "column " << c;
            EXPECT_EQ(pixels.count(column(c, 49, 70), textColour), 0) << "column " << c;
        }
        // Squeezed cells of the month at each row's middle; the days of
        // August and October stay in the base colour.
        EXPECT_EQ(middle(0, 17), Settings.BaseBg);  // 30 August
        EXPECT_NE(middle(2, 17), Settings.BaseBg);  // 1 September
        EXPECT_NE(middle(3, 59), Settings.BaseBg);  // 30 September, row 4
        EXPECT_EQ(middle(4, 59), Settings.BaseBg);  // 1 October
        EXPECT_EQ(pixels.countOther(RECT{0, scaleY(63), pixels.width(), scaleY(70)}, Settings.BaseBg), 0);
        // The cursor frame on the 15th alone.
        EXPECT_GT(pixels.count(column(2, 28, 49), Settings.Cursor), 0);
        EXPECT_EQ(pixels.count(RECT{0, 0, pixels.width(), scaleY(28)}, Settings.Cursor), 0);
        EXPECT_EQ(pixels.count(column(3, 28, 49), Settings.Cursor), 0);
    }
    // The shared cell picture is left without the frame.
    const Pixels cell(dayCellImage);
    EXPECT_EQ(cell.count(RECT{0, 0, cell.width(), cell.height()}, Settings.Cursor), 0);
}

// A list row painted into a bitmap of its own, with a small font so that the
// times stay clear of the bars.
class WeekRow {
public:
    WeekRow() : bitmap_(makeBitmap()) {}

    Pixels paint(const Appointment* appointment, bool selected, bool waitingCut = false)
    {
        {
            MemoryDC dc(nullptr);
            SelectGuard image(dc, bitmap_);
            OwnedFont font(createPointFont(dc, Settings.BaseFontName, 400, 6));
            SelectGuard selectedFont(dc, font);
            SetTextColor(dc, textColour);
            SetBkColor(dc, RGB(255, 255, 255));
            DRAWITEMSTRUCT item{};
            item.CtlType = ODT_LISTBOX;
            item.hDC = dc;
            item.rcItem = RECT{0, 0, width(), height()};
            item.itemState = selected ? ODS_SELECTED : 0;
            item.itemData = reinterpret_cast<ULONG_PTR>(appointment);
            drawWeekListItem(item, waitingCut);
        }
        return Pixels(bitmap_);
    }
    static int width() { return scaleX(7 * Settings.MDayCellWidth + 40); }
    static int height() { return scaleY(14); }

private:
    static HBITMAP makeBitmap()
    {
        WindowDC screen(nullptr);
        return CreateCompatibleBitmap(screen, width(), height());
    }
    OwnedBitmap bitmap_;
};

// Columns of pixels [x0, x1) that hold some of the colour, as units.
void expectBarBetween(const Pixels& pixels, int left, int right)
{
    for (int x = 0; x < pixels.width(); ++x) {
        const bool inside = x >= scaleX(left) && x < scaleX(right);
        const bool found = pixels.count(RECT{x, 0, x + 1, pixels.height()}, barColour) > 0;
        if (found != inside) {
            ADD_FAILURE() << "pixel column " << x << (inside ? " lacks" : " has") << " the bar";
            return;
        }
    }
}

TEST_F(WeekPainting, ListBarsCoverTheirDaysAndHours)
{
    struct Case {
        const char* name;
        SYSTEMTIME start, end;
        bool allDay;
        int left, right;  // units, W = 30, S = 8, E = 20
        bool times;       // start time drawn at 0
        bool endTime;     // end time drawn at 40
    };
    const Case cases[] = {
        {"9:00-10:00 on Tuesday", at(9, 15, 9), at(9, 15, 10), false, 62, 65, true, true},
        {"21:00-22:00, after E", at(9, 15, 21), at(9, 15, 22), false, 86, 90, true, true},
        {"6:00-7:00, before S", at(9, 15, 6), at(9, 15, 7), false, 60, 64, true, true},
        {"all day on Tuesday", at(9, 15), at(9, 16), true, 60, 90, false, false},
        {"starting exactly at E", at(9, 15, 20), at(9, 15, 21), false, 86, 90, true, true},
        {"ending exactly at S", at(9, 15, 7), at(9, 15, 8), false, 60, 64, true, true},
        {"22:00 to midnight", at(9, 15, 22), at(9, 16), false, 86, 90, true, true},
        {"from the 1st to Tuesday noon", at(9, 1, 10), at(9, 15, 12), false, 0, 70, false, true},
        {"Wednesday to the 30th", at(9, 16, 14), at(9, 30, 9), false, 90 + 15, 210, true, false},
        {"from August to October", at(8, 20, 9), at(10, 2, 9), false, 0, 210, false, false},
        // Wholly in the week's last column: it ends there, with its end time.
        {"9:00-10:00 on Saturday", at(9, 19, 9), at(9, 19, 10), false, 182, 185, true, true},
    };
    WeekRow row;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Appointment appointment;
        appointment.start = c.start;
        appointment.end = c.end;
        appointment.startHours = c.start.wHour + c.start.wMinute / 60.0f;
        appointment.endHours = c.end.wHour + c.end.wMinute / 60.0f;
        appointment.allDay = c.allDay;
        appointment.colour = barColour;
        appointment.subject = L"会議";
        const Pixels pixels = row.paint(&appointment, false);
        expectBarBetween(pixels, c.left, c.right);
        // The start time: pixels of neither the fill, the bar nor a line
        // inside the first column.
        const RECT firstColumn = {scaleX(2), 0, scaleX(28), pixels.height()};
        const int area = (firstColumn.right - firstColumn.left) * (firstColumn.bottom - firstColumn.top);
        const int timeText =
            area - pixels.count(firstColumn, RGB(255, 255, 255)) - pixels.count(firstColumn, barColour);
        EXPECT_EQ(timeText > 0, c.times);
        // The end time: what is neither fill nor bar, and over the bar (which
        // is all bar but for the text) what is not bar.
        const RECT endColumn = {scaleX(40), 0, scaleX(58), pixels.height()};
        const int endArea = (endColumn.right - endColumn.left) * (endColumn.bottom - endColumn.top);
        int endText = endArea - pixels.count(endColumn, RGB(255, 255, 255)) - pixels.count(endColumn, barColour);
        RECT endOverBar;
        const RECT barBox = {scaleX(c.left), 0, scaleX(c.right), pixels.height()};
        if (IntersectRect(&endOverBar, &endColumn, &barBox))
            endText += pixels.count(endOverBar, RGB(255, 255, 255));
        EXPECT_EQ(endText > 0, c.endTime) << "the end time";
        // The subject: in the row's colour, or where it lies over the bar in
        // the one that reads on the bar.
        const RECT subject = {scaleX(80), 0, pixels.width(), pixels.height()};
        EXPECT_GT(pixels.count(subject, textColour) + pixels.count(subject, readableTextOn(barColour)), 0) << "subject";
    }
}

TEST_F(WeekPainting, ListRowsEdgeTheCursorColumn)
{
    WeekRow row;
    const int W = Settings.MDayCellWidth;
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        const Pixels pixels = row.paint(nullptr, selected);
        const int middle = pixels.height() / 2;
        for (int k = 0; k <= 7; ++k)
            EXPECT_EQ(pixels.at(scaleX(k * W), middle), k == 2 || k == 3 ? Settings.Cursor : grey) << "line " << k;
        const COLORREF fill = selected ? GetSysColor(COLOR_HIGHLIGHT) : RGB(255, 255, 255);
        EXPECT_EQ(pixels.at(scaleX(W + W / 2), middle), fill);
        EXPECT_EQ(pixels.count(RECT{0, 0, pixels.width(), pixels.height()}, textColour), 0);
    }
}

TEST_F(WeekPainting, ACutRowWaitingForItsPasteIsGreyed)
{
    WeekRow row;
    Appointment appointment;
    appointment.start = at(9, 15, 9);
    appointment.end = at(9, 16, 18);
    appointment.startHours = 9;
    appointment.endHours = 18;
    appointment.colour = barColour;
    appointment.subject = L"会議";
    const RECT all = {0, 0, WeekRow::width(), WeekRow::height()};
    const Pixels cut = row.paint(&appointment, false, true);
    EXPECT_EQ(cut.count(all, barColour), 0) << "the bar keeps its colour";
    EXPECT_EQ(cut.count(all, textColour), 0) << "the text keeps its colour";
    EXPECT_GT(cut.count(RECT{scaleX(70), 0, scaleX(90), WeekRow::height()}, GetSysColor(COLOR_GRAYTEXT)), 0);
    // Chosen, it reads as any chosen row.
    EXPECT_GT(row.paint(&appointment, true, true).count(all, barColour), 0);
}

TEST_F(WeekPainting, RepaintingLeavesNoGdiObjectsBehind)
{
    WeekRow row;
    Appointment appointment;
    appointment.start = at(9, 15, 9);
    appointment.end = at(9, 15, 10);
    appointment.startHours = 9;
    appointment.endHours = 10;
    appointment.subject = L"会議";
    appointment.location = L"三階";
    paintWeekStrips();
    row.paint(&appointment, true);
    const int before = gdiObjectCount();
    for (int i = 0; i < 200; ++i) {
        paintWeekStrips();
        row.paint(&appointment, i % 2 == 0);
    }
    EXPECT_EQ(gdiObjectCount(), before);
}

}  // namespace
