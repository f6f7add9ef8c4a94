// The off-screen pictures painted and read back: the cell backgrounds, the
// month picture, the day information panel with its time bar, the cursor
// frame, and the GDI objects they leave behind.

#include "base/clock.h"
#include "calendar/dates.h"
#include "calendar/month_grid.h"
#include "render/backgrounds.h"
#include "render/day_info.h"
#include "render/month_paint.h"
#include "render/scaling.h"
#include "render/time_layout.h"
#include "settings/settings.h"
#include "store/month_query.h"
#include "tests/render/render_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>

namespace {

SYSTEMTIME date(int year, int month, int day)
{
    return dateAt(year, month, day);
}

float hours(int h, int m = 0)
{
    return static_cast<float>(h) + static_cast<float>(m) / 60.0f;
}

RECT box(int x0, int y0, int x1, int y1)
{
    return RECT{x0, y0, x1, y1};
}

const COLORREF black = RGB(0, 0, 0);
const COLORREF white = RGB(255, 255, 255);
const COLORREF barColour = RGB(30, 90, 200);

// September 2009 with today on Monday the 21st, a holiday (敬老の日), like
// the 22nd and 23rd. The 1st is a Tuesday: day d is cell d + 1.
class Painting : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDefaultSettings();
        // Hour labels apart from the black ticks; holidays apart from
        // Sundays and the cursor apart from the bottom of today's gradient,
        // which share their colours by default.
        Settings.YMHeadFg = RGB(0, 0, 160);
        Settings.HolidayFg = RGB(230, 0, 120);
        Settings.Cursor = RGB(40, 160, 220);
        SYSTEMTIME today = date(2009, 9, 21);
        fixLocalNow(&today);
        build();
    }
    void TearDown() override
    {
        fixLocalNow(nullptr);
        clearCells();
        freeMonthAppointments();
        setDayListRefill(nullptr);
    }

    void build()
    {
        buildBackgrounds(nullptr);
        monthGrid.cursor = noCursor;
        buildMonth(date(2009, 9, 1));
    }

    const DayEntry& add(int day, float P, float Q, bool fromBefore = false, bool toAfter = false, bool allDay = false,
                        COLORREF colour = barColour)
    {
        Appointment& record = monthAppointments.emplace_back();
        record.startHours = P;
        record.endHours = Q;
        record.allDay = allDay;
        record.colour = colour;
        DayCell& cell = monthGrid.cells[cellOfDay(day)];
        cell.appointments.push_back(DayEntry{&record, static_cast<BYTE>(fromBefore), static_cast<BYTE>(toAfter)});
        ++cell.appointmentCount;
        return cell.appointments.back();
    }

    void paintAt(int day)
    {
        monthGrid.cursor = static_cast<short>(cellOfDay(day));
        paintMonth();
        paintDayInfo();
    }

    int W() const { return Settings.MDayCellWidth; }
    int H() const { return Settings.MDayCellHeight; }
    int Hd() const { return Settings.MHeadCellHeight; }
    int base() const { return Hd() + 6 * H(); }  // top of the hour scale strip

    RECT cellBox(int cell) const
    {
        const int c = cell % 7, r = cell / 7;
        return box(scaleX(c * W()), scaleY(Hd() + r * H()), scaleX(c * W() + W()), scaleY(Hd() + r * H() + H()));
    }
    RECT headerBox(int column) const { return box(scaleX(column * W()), 0, scaleX(column * W() + W()), scaleY(Hd())); }
};

// The cell frame's ring and corner wedges, as pixels cut out of the gradient
// from each corner, column by column.
struct FrameShape {
    int ring;
    int topDepths[6];
    int bottomDepths[6];
    int wedgeColumns;
};
const FrameShape smallFrame = {1, {4, 2, 1}, {4, 2, 1}, 3};
const FrameShape largeFrame = {2, {14, 10, 8, 4, 2, 1}, {14, 12, 8, 6, 2, 1}, 6};

TEST_F(Painting, DayCellsHaveABaseColouredRingAndRoundedCorners)
{
    const FrameShape& frame = logPixelsX() < 192 ? smallFrame : largeFrame;
    const COLORREF base = Settings.BaseBg;
    for (HBITMAP image : {dayCellImage, todayCellImage}) {
        Pixels cell(image);
        const int w = cell.width(), h = cell.height();
        ASSERT_EQ(w, scaleX(30));
        ASSERT_EQ(h, scaleY(21));
        const int ring = frame.ring;
        EXPECT_EQ(cell.countOther(box(0, 0, w, ring), base), 0);
        EXPECT_EQ(cell.countOther(box(0, h - ring, w, h), base), 0);
        EXPECT_EQ(cell.countOther(box(0, 0, ring, h), base), 0);
        EXPECT_EQ(cell.countOther(box(w - ring, 0, w, h), base), 0);
        for (int i = 0; i < frame.wedgeColumns; ++i) {
            for (int x : {ring + i, w - 1 - ring - i}) {
                const int top = frame.topDepths[i], bottom = frame.bottomDepths[i];
                EXPECT_EQ(cell.countOther(box(x, ring, x + 1, ring + top), base), 0) << "column " << x;
                EXPECT_NE(cell.at(x, ring + top), base) << "column " << x;
                EXPECT_EQ(cell.countOther(box(x, h - ring - bottom, x + 1, h - ring), base), 0) << "column " << x;
                EXPECT_NE(cell.at(x, h - ring - bottom - 1), base) << "column " << x;
            }
        }
        const int inner = ring + frame.wedgeColumns;  // the first column the wedges leave alone
        EXPECT_NE(cell.at(inner, ring), base);
        EXPECT_NE(cell.at(w - 1 - inner, h - 1 - ring), base);
    }
}

TEST_F(Painting, TodaysCellRunsFromTopToBottomColour)
{
    Pixels today(todayCellImage);
    const int x = today.width() / 2;
    const int first = scaleY(1), last = scaleY(20) - 1;
    EXPECT_EQ(today.at(x, first), Settings.TodayBgTop);
    const COLORREF bottom = today.at(x, last);
    EXPECT_NEAR(GetRValue(bottom), GetRValue(Settings.TodayBgBtm), 12);
    EXPECT_NEAR(GetGValue(bottom), GetGValue(Settings.TodayBgBtm), 12);
    EXPECT_NEAR(GetBValue(bottom), GetBValue(Settings.TodayBgBtm), 12);
    for (int y = first; y < last; ++y)
        EXPECT_GE(GetGValue(today.at(x, y)), GetGValue(today.at(x, y + 1))) << y;
}

TEST_F(Painting, HeaderCellHasSquareCorners)
{
    Pixels header(headerCellImage);
    const int w = header.width(), h = header.height();
    ASSERT_EQ(w, scaleX(30));
    ASSERT_EQ(h, scaleY(14));
    const int b = scaleX(1);
    EXPECT_EQ(header.countOther(box(0, 0, w, scaleY(1)), Settings.BaseBg), 0);
    EXPECT_EQ(header.at(b, scaleY(1)), Settings.WeekBgTop);
    for (POINT corner : {POINT{b, scaleY(1)}, POINT{w - 1 - b, scaleY(1)}, POINT{b, h - 1 - scaleY(1)},
                         POINT{w - 1 - b, h - 1 - scaleY(1)}})
        EXPECT_NE(header.at(corner.x, corner.y), Settings.BaseBg) << corner.x << ", " << corner.y;
}

TEST_F(Painting, PicturesHaveTheirLayoutSizes)
{
    const std::pair<HBITMAP, SIZE> images[] = {
        {monthImage, {scaleX(210), scaleY(170)}},
        {weekStripImage, {scaleX(210), scaleY(70)}},
        {wideWeekStripImage, {scaleX(280), scaleY(70)}},  // the device screen is not long
    };
    for (const auto& [image, size] : images) {
        BITMAP bm;
        ASSERT_TRUE(GetObjectW(image, sizeof bm, &bm));
        EXPECT_EQ(bm.bmWidth, size.cx);
        EXPECT_EQ(bm.bmHeight, size.cy);
        Pixels blank(image);
        EXPECT_EQ(blank.countOther(box(0, 0, size.cx, size.cy), Settings.BaseBg), 0);
    }
}

// Weekday names and day numbers in their colours, each inside its own box.
TEST_F(Painting, MonthShowsDaysInTheirWeekdayAndHolidayColours)
{
    monthGrid.cells[cellOfDay(26)].isHoliday = 1;  // a Saturday made a holiday
    paintAt(21);
    Pixels month(monthImage);
    const COLORREF columnColours[7] = {Settings.SundayFg,  Settings.WeekDayFg, Settings.WeekDayFg, Settings.WeekDayFg,
                                       Settings.WeekDayFg, Settings.WeekDayFg, Settings.SatdayFg};
    for (int c = 0; c < 7; ++c)
        EXPECT_GT(month.count(headerBox(c), columnColours[c]), 0) << "header " << c;

    struct Day {
        int day;
        COLORREF colour;
        COLORREF notColour;
    };
    const Day days[] = {
        {6, Settings.SundayFg, Settings.WeekDayFg},   {7, Settings.WeekDayFg, Settings.SundayFg},
        {5, Settings.SatdayFg, Settings.HolidayFg},   {21, Settings.HolidayFg, Settings.WeekDayFg},
        {22, Settings.HolidayFg, Settings.WeekDayFg}, {23, Settings.HolidayFg, Settings.WeekDayFg},
        {24, Settings.WeekDayFg, Settings.HolidayFg}, {26, Settings.HolidayFg, Settings.SatdayFg},
    };
    for (const Day& d : days) {
        const RECT cell = cellBox(cellOfDay(d.day));
        EXPECT_GT(month.count(cell, d.colour), 0) << d.day;
        EXPECT_EQ(month.count(cell, d.notColour), 0) << d.day;
    }
    // Days of the neighbouring months are blank; so are the cells under the panel's row.
    for (int cell : {0, 1, 32, 33, 34, 35, 36})
        EXPECT_EQ(month.countOther(cellBox(cell), Settings.BaseBg), 0) << cell;
    // Today's background and an ordinary day's, below the number.
    Pixels today(todayCellImage), day(dayCellImage);
    const int x = scaleX(15), y = scaleY(19);
    const RECT t = cellBox(cellOfDay(21)), o = cellBox(cellOfDay(24));
    EXPECT_EQ(month.at(t.left + x, t.top + y), today.at(x, y));
    EXPECT_EQ(month.at(o.left + x, o.top + y), day.at(x, y));
}

TEST_F(Painting, HeaderStartsOnTheFirstDayOfTheWeek)
{
    Settings.FirstDayWeek = 1;
    build();
    paintAt(21);
    Pixels month(monthImage);
    EXPECT_GT(month.count(headerBox(6), Settings.SundayFg), 0);
    EXPECT_GT(month.count(headerBox(5), Settings.SatdayFg), 0);
    EXPECT_EQ(month.count(headerBox(0), Settings.SundayFg), 0);
    // Monday the 7th in the first column, Sunday the 6th in the last.
    EXPECT_GT(month.count(cellBox(7 + 0), Settings.WeekDayFg), 0);
    EXPECT_GT(month.count(cellBox(6), Settings.SundayFg), 0);
}

TEST_F(Painting, HourScaleHasTicksEveryHourAndLabelsEveryThird)
{
    paintAt(24);
    Pixels month(monthImage);
    const int tickTop = scaleY(base() + 17), tickBottom = scaleY(base() + 19);
    const int labelTop = scaleY(base() + 3), labelBottom = scaleY(base() + 17);
    for (int h = 8; h <= 20; ++h) {
        const int x = 9 + 16 * (h - 8);
        EXPECT_EQ(month.countOther(box(scaleX(x), tickTop, scaleX(x) + 1, tickBottom), black), 0) << h;
        if (h > 8 && h < 20) {  // the first and last tick lie on the band's outline
            EXPECT_EQ(month.at(scaleX(x) + 1, tickTop + 1), Settings.TimeBarBg) << h;
            EXPECT_EQ(month.at(scaleX(x), tickBottom), Settings.TimeBarBg) << h;
        }
        const bool labelled = h % 3 == 0 || h == 8 || h == 20;
        const int labelPixels =
            month.count(box(scaleX(x - 5), labelTop, scaleX(x + 6), labelBottom), Settings.YMHeadFg);
        EXPECT_EQ(labelPixels > 0, labelled) << h;
    }
}

TEST_F(Painting, HourScaleForReversedAndSingleHourRanges)
{
    struct Case {
        int S;
        int E;
        int ticks;
    };
    for (const Case& c : {Case{20, 8, 0}, Case{8, 8, 1}}) {
        Settings.BarStartTime = static_cast<BYTE>(c.S);
        Settings.BarEndTime = static_cast<BYTE>(c.E);
        monthGrid.cursor = static_cast<short>(cellOfDay(24));
        paintMonth();
        Pixels month(monthImage);
        // Below the panel's bottom edge the strip holds only the ticks and labels.
        const RECT strip = box(0, scaleY(base()) + 1, scaleX(7 * W()), scaleY(base() + 30));
        EXPECT_EQ(month.count(strip, black), c.ticks * (scaleY(base() + 19) - scaleY(base() + 17))) << c.S;
        EXPECT_EQ(month.count(strip, Settings.YMHeadFg) > 0, c.ticks > 0) << c.S;
        if (c.ticks) {
            EXPECT_EQ(month.at(scaleX(9), scaleY(base() + 17)), black);
        }
    }
}

TEST_F(Painting, PanelIsARaisedFrame)
{
    paintAt(24);
    Pixels month(monthImage);
    const int left = scaleX(2 * W()), right = scaleX(7 * W());
    const int top = scaleY(Hd() + 5 * H()), bottom = scaleY(base());
    EXPECT_EQ(month.countOther(box(left, top, right - 1, top + 1), white), 0);
    EXPECT_EQ(month.countOther(box(left, top, left + 1, bottom), white), 0);
    EXPECT_EQ(month.countOther(box(left, bottom, right, bottom + 1), black), 0);
    EXPECT_EQ(month.countOther(box(right - 1, top + 1, right, bottom), black), 0);
    EXPECT_EQ(month.at(right - scaleX(3), bottom - scaleY(3)), Settings.DayBgBtm);
}

TEST_F(Painting, CellTimeStripsPlaceBarsAlongTheHours)
{
    add(24, hours(9), hours(10));        // 3 units from L + 1 to L + 3
    add(25, hours(19), hours(22));       // 3 units from L + 20 to R
    add(28, 0, 0, false, false, true);   // all day: 1 unit across
    add(29, hours(6), hours(7));         // before S: zero width
    add(30, 0, hours(12), true, false);  // ends at noon: 1 unit to L + 7
    paintAt(21);
    Pixels month(monthImage);
    struct Case {
        int day;
        int left;  // units from the cell's left edge; left == right: no bar
        int right;
        int thickness;
    };
    const Case cases[] = {{24, 5, 7, 3}, {25, 24, 26, 3}, {28, 4, 26, 1}, {29, 4, 4, 3}, {30, 4, 11, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        const int cell = cellOfDay(c.day);
        const int B = (cell % 7) * W(), u = Hd() + (cell / 7) * H();
        const RECT strip = box(scaleX(B + 4), scaleY(u + H() - 5), scaleX(B + W() - 4), scaleY(u + H() - 2));
        const RECT bar = box(scaleX(B + c.left), scaleY(u + H() - 2 - c.thickness), scaleX(B + c.right), strip.bottom);
        const int barPixels = (bar.right - bar.left) * (bar.bottom - bar.top);
        EXPECT_EQ(month.count(bar, barColour), barPixels);
        EXPECT_EQ(month.count(strip, barColour), barPixels);
        EXPECT_EQ(month.count(strip, white), (strip.right - strip.left) * (strip.bottom - strip.top) - barPixels);
    }
    // A day without appointments has no strip: its foot is the plain cell image.
    Pixels day(dayCellImage);
    const RECT empty = cellBox(cellOfDay(27));
    const int footTop = scaleY(21 - 5), footBottom = scaleY(21 - 2);
    for (int y = footTop; y < footBottom; ++y)
        for (int x = 0; x < day.width(); ++x)
            ASSERT_EQ(month.at(empty.left + x, empty.top + y), day.at(x, y)) << x << ", " << y;
}

// The worked examples of the day time bar with the defaults, at pixel
// positions: the bar's ends and thickness, and which arrow zones show a head.
TEST_F(Painting, DayTimeBarShowsTheWorkedExamples)
{
    struct Case {
        const char* name;
        float P;
        float Q;
        bool fromBefore;
        bool toAfter;
        bool allDay;
        int left;
        int right;
        int thickness;
        bool leftArrow;
        bool rightArrow;
    };
    const Case cases[] = {
        {"9-10", hours(9), hours(10), false, false, false, 25, 41, 10, false, false},
        {"7-9", hours(7), hours(9), false, false, false, 9, 25, 10, true, false},
        {"19-21", hours(19), hours(21), false, false, false, 185, 201, 10, false, true},
        {"6-7", hours(6), hours(7), false, false, false, 9, 9, 10, true, false},
        {"till 12", 0, hours(12), true, false, false, 9, 73, 3, false, false},
        {"from 15", hours(15), 0, false, true, false, 121, 201, 3, false, false},
        {"all day", 0, 0, false, false, true, 9, 201, 3, false, false},
        {"from 22", hours(22), 0, false, true, false, 201, 201, 3, false, true},
        {"8-20", hours(8), hours(20), false, false, false, 9, 201, 10, false, false},
    };
    const int bandTop = scaleY(base() + 17), bandBottom = scaleY(base() + 27);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearCells();
        freeMonthAppointments();
        build();
        add(24, c.P, c.Q, c.fromBefore, c.toAfter, c.allDay);
        paintAt(24);
        Pixels month(monthImage);
        const int y1 = scaleY(base() + 27 - c.thickness);
        // Inside the band's outline; the ticks only reach two units down.
        const RECT inside = box(scaleX(9) + 1, std::max(y1, scaleY(base() + 19)), scaleX(201), bandBottom);
        RECT bar = box(std::max(scaleX(c.left), static_cast<int>(inside.left)), static_cast<int>(inside.top),
                       scaleX(c.right), bandBottom);
        const int barPixels = bar.right > bar.left ? (bar.right - bar.left) * (bar.bottom - bar.top) : 0;
        EXPECT_EQ(month.count(inside, barColour), barPixels);
        if (barPixels) {
            EXPECT_EQ(month.count(bar, barColour), barPixels);
        }
        if (c.thickness < 10) {
            EXPECT_EQ(month.count(box(inside.left, bandTop + 1, inside.right, y1), barColour), 0);
        }
        const RECT leftZone = box(scaleX(4), bandTop, scaleX(9), bandBottom);
        const RECT rightZone = box(scaleX(201) + 1, bandTop, scaleX(207), bandBottom);
        EXPECT_EQ(month.countOther(leftZone, Settings.BaseBg) > 0, c.leftArrow);
        EXPECT_EQ(month.countOther(rightZone, Settings.BaseBg) > 0, c.rightArrow);
        if (c.leftArrow) {
            EXPECT_GT(month.count(leftZone, barColour) + month.count(leftZone, black), 0);
        }
    }
}

// Whatever the hours shown and the appointments, the panel paints only the
// panel's inside, the band and its arrow zones.
TEST_F(Painting, DayInfoStaysInsideThePanelAndTheBand)
{
    const float times[] = {0, hours(7, 59), hours(8), hours(12, 30), hours(20), hours(23, 59)};
    for (float P : times)
        for (float Q : times)
            for (int kind = 0; kind < 4; ++kind)
                add(24, P, Q, kind == 1, kind == 2, kind == 3);
    const std::pair<int, int> ranges[] = {{8, 20}, {8, 8}, {0, 0}, {20, 8}, {0, 23}};
    for (const auto& [S, E] : ranges) {
        Settings.BarStartTime = static_cast<BYTE>(S);
        Settings.BarEndTime = static_cast<BYTE>(E);
        monthGrid.cursor = static_cast<short>(cellOfDay(24));
        paintMonth();
        Pixels before(monthImage);
        paintDayInfo();
        Pixels after(monthImage);
        const RECT panel =
            box(scaleX(2 * W()) + 1, scaleY(Hd() + 5 * H()) + 1, scaleX(7 * W()) - 2, scaleY(base()) - 2);
        const RECT band = box(scaleX(4), scaleY(base() + 17), scaleX(7 * W() - 3), scaleY(base() + 27) + 1);
        EXPECT_EQ(after.differencesOutside(before, {panel, band}), 0) << S << "-" << E;
        EXPECT_GT(after.count(band, barColour), 0) << S << "-" << E;
    }
}

TEST_F(Painting, PanelShowsTheDayAndItsHoliday)
{
    // The day text's box, measured as the painter measures it.
    auto textWidth = [](const wchar_t* text) {
        HDC screen = GetDC(nullptr);
        HFONT font = createPointFont(screen, Settings.BaseFontName, 700, Settings.FSDayInfL);
        HGDIOBJ old = SelectObject(screen, font);
        SIZE extent{};
        GetTextExtentExPointW(screen, text, static_cast<int>(wcslen(text)), 0, nullptr, nullptr, &extent);
        SelectObject(screen, old);
        DeleteObject(font);
        ReleaseDC(nullptr, screen);
        return static_cast<int>(extent.cx);
    };
    const int X = scaleX(2 * W()), Y = scaleY(Hd() + 5 * H());
    const int right = scaleX(7 * W()) - 2, bottom = scaleY(base()) - 2;
    struct Case {
        int day;
        const wchar_t* text;
        bool holiday;
    };
    const Case cases[] = {{21, L"21日", true}, {24, L"24日", false}, {23, L"23日", true}, {5, L" 5日", false}};
    int leftmostOf5 = 0, leftmostOf21 = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        paintAt(c.day);
        Pixels month(monthImage);
        const int cx = textWidth(c.text);
        const RECT text = box(X + 4, Y + 2, X + 4 + cx + 1, bottom);
        const RECT name = box(X + cx + 7, Y + 2, right, bottom);
        EXPECT_GT(month.count(text, Settings.DayInfFg), 0);
        EXPECT_EQ(month.count(name, Settings.DayInfFg) > 0, c.holiday);
        EXPECT_EQ(month.count(box(X + 1, Y + 1, X + 4, bottom), Settings.DayInfFg), 0);
        int leftmost = text.right;
        for (int x = text.left; x < text.right && leftmost == text.right; ++x)
            if (month.count(box(x, text.top, x + 1, text.bottom), Settings.DayInfFg))
                leftmost = x;
        (c.day == 5 ? leftmostOf5 : leftmostOf21) = c.day == 5 || c.day == 21 ? leftmost : 0;
    }
    EXPECT_GT(leftmostOf5, leftmostOf21);  // " 5日" starts with a space
}

// With the choice on, the 六曜 follows the day in the same large type, and
// the holiday's name moves on after it; off, or where the calendar knows no
// 六曜, the text is the day alone.
TEST_F(Painting, PanelShowsTheRokuyoAfterTheDayWhenChosen)
{
    struct Case {
        BYTE shown;
        int day;
        const wchar_t* text;
    };
    const Case cases[] = {{0, 24, L"24日"}, {1, 24, L"24日 先勝"}, {1, 21, L"21日 仏滅"}, {1, 5, L" 5日 大安"}};
    const int X = scaleX(2 * W()), Y = scaleY(Hd() + 5 * H()), bottom = scaleY(base()) - 2;
    // Right of "24日": nothing without the 六曜, its characters with it.
    const RECT afterDay = box(X + scaleX(36), Y + 2, X + scaleX(70), bottom);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Settings.ShowRokuyo = c.shown;
        EXPECT_EQ(dayPanelText(monthGrid.cells[cellOfDay(c.day)]), c.text);
        if (c.day == 24) {
            paintAt(c.day);
            EXPECT_EQ(Pixels(monthImage).count(afterDay, Settings.DayInfFg) > 0, c.shown == 1);
        }
    }
    layoutMonth(date(1872, 12, 1));
    EXPECT_EQ(dayPanelText(monthGrid.cells[cellOfDay(24)]), L"24日");
}

// The day list belongs to the main window; the panel hands it the cursor day
// after every painting.
namespace {
const DayCell* refilledWith = nullptr;
}

TEST_F(Painting, DayListIsRefilledWithTheCursorDay)
{
    setDayListRefill([](const DayCell& day) { refilledWith = &day; });
    add(24, hours(9), hours(10));
    paintAt(24);
    EXPECT_EQ(refilledWith, &monthGrid.cells[cellOfDay(24)]);
    monthGrid.cursor = static_cast<short>(cellOfDay(25));
    paintDayInfo();
    EXPECT_EQ(refilledWith, &monthGrid.cells[cellOfDay(25)]);
}

TEST_F(Painting, CursorFrameMovesFromCell10To11)
{
    paintAt(9);  // cell 10
    Pixels painted(monthImage);
    moveCursorFrame(noCursor);
    Pixels framed(monthImage);
    const RECT cell10 = cellBox(10), cell11 = cellBox(11);
    EXPECT_EQ(framed.differencesOutside(painted, {cell10}), 0);  // only the new frame
    EXPECT_EQ(framed.at(cell10.left, cell10.top), Settings.Cursor);
    EXPECT_EQ(framed.at(cell10.right - 1, cell10.bottom - 1), Settings.Cursor);

    monthGrid.cursor = 11;
    moveCursorFrame(10);
    Pixels moved(monthImage);
    // Erased: the ring is the base colour again, the inside as it was. (A
    // font whose digits reach the cell's top row loses that row of the
    // number to the ring.)
    const int ring = logPixelsX() < 192 ? 1 : 2;
    const RECT inside10 = box(cell10.left + ring, cell10.top + ring, cell10.right - ring, cell10.bottom - ring);
    EXPECT_EQ(moved.differencesInside(painted, inside10), 0);
    EXPECT_EQ(moved.countOther(box(cell10.left, cell10.top, cell10.right, cell10.top + ring), Settings.BaseBg), 0);
    EXPECT_EQ(moved.countOther(box(cell10.left, cell10.top, cell10.left + ring, cell10.bottom), Settings.BaseBg), 0);
    EXPECT_EQ(moved.differencesOutside(painted, {cell10, cell11}), 0);
    EXPECT_EQ(moved.at(cell11.left, cell11.top), Settings.Cursor);
    EXPECT_EQ(moved.at(cell11.left + 1, cell11.top + 1), Settings.Cursor);  // a wedge
    EXPECT_EQ(moved.at(cell11.right - 1, cell11.top + cell11.bottom / 2 - cell11.top / 2), Settings.Cursor);

    eraseCursorFrame(11);
    Pixels erased(monthImage);
    EXPECT_EQ(erased.differencesOutside(painted, {cell10, cell11}), 0);
    EXPECT_EQ(erased.count(cell11, Settings.Cursor), 0);
}

TEST_F(Painting, RepaintingLeavesNoGdiObjectsBehind)
{
    add(21, hours(7), hours(9));
    add(21, 0, hours(12), true);
    add(21, hours(22), 0, false, true);
    add(24, hours(9), hours(10));
    paintAt(21);
    moveCursorFrame(noCursor);
    const int before = gdiObjectCount();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 1000; ++i) {
        const int previous = monthGrid.cursor;
        monthGrid.cursor = static_cast<short>(cellOfDay(i % 2 ? 21 : 24));
        paintMonth();
        paintDayInfo();
        moveCursorFrame(previous);
    }
    EXPECT_EQ(gdiObjectCount(), before);
    for (int i = 0; i < 100; ++i)
        buildBackgrounds(nullptr);
    EXPECT_EQ(gdiObjectCount(), before);
}

}  // namespace
