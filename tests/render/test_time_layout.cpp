// Placing times along the time bars: hour offsets, the hour scale, and the
// ends and arrows of the bars in the cell strips and the day time bar.

#include "render/time_layout.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

namespace {

// Turns a clock time into the fractional hours an appointment holds: 9:30 gives 9.5, and 10:20
// about 10.333.
float hours(int h, int m)
{
    // The division has to be in float; in whole numbers every m from 0 to 59 would give 0.
    return static_cast<float>(h) + static_cast<float>(m) / 60.0f;
}

class TimeLayout : public ::testing::Test {
protected:
    // Two of the tests change the bar hours in the shared Settings, so each test starts by putting
    // the defaults back.
    void SetUp() override { setDefaultSettings(); }

    // One day's entry for an appointment from P to Q.
    DayEntry entry(float P, float Q, bool fromBefore = false, bool toAfter = false, bool allDay = false)
    {
        // All three fields are written on every call, so nothing carries over from the case
        // before.
        appointment.startHours = P;
        appointment.endHours = Q;
        appointment.allDay = allDay;
        return DayEntry{&appointment, static_cast<BYTE>(fromBefore), static_cast<BYTE>(toAfter)};
    }

    // The entries point here instead of owning an appointment. A further call of entry() therefore
    // changes what an earlier entry shows, and a test must finish with one entry before making the
    // next.
    Appointment appointment;
};

TEST_F(TimeLayout, HourOffsetCutsHundredthsOfAnHour)
{
    // With S = 8 and E = 20 the 22 units cover 12 hours and fractions are dropped: 9:30 is 1.5 *
    // 22 / 12 = 2.75, so 2. Times outside the range are not clamped here: 6:00 is -3.67, cut
    // towards zero to -3, and 22:00 is 25.67, so 25.
    const std::pair<float, int> cases[] = {
        {hours(8, 0), 0},  {hours(9, 0), 1},   {hours(9, 30), 2},  {hours(10, 0), 3}, {hours(10, 20), 4},
        {hours(12, 0), 7}, {hours(19, 0), 20}, {hours(20, 0), 22}, {hours(6, 0), -3}, {hours(22, 0), 25},
    };
    for (const auto& [t, offset] : cases)
        EXPECT_EQ(hourOffset(t, 22), offset) << t;
    EXPECT_EQ(hourOffset(hours(9, 0), 192), 16);
    EXPECT_EQ(hourOffset(hours(10, 0), 192), 32);
}

TEST_F(TimeLayout, HourScaleRunsFromNineToTheRightInset)
{
    // The 192 units from 9 to 201 hold 12 hours, 16 units each, so hour 20 lands on 9 + 16 * 12 =
    // 201.
    for (int h = 8; h <= 20; ++h)
        EXPECT_EQ(hourPosition(h, 30), 9 + 16 * (h - 8)) << h;
    Settings.BarStartTime = 0;
    Settings.BarEndTime = 23;
    EXPECT_EQ(hourPosition(0, 30), 9);
    EXPECT_EQ(hourPosition(23, 30), 201);
    // Multiplying before dividing matters in whole numbers: 192 * 12 / 23 is 100, which gives 109,
    // while 12 / 23 alone would be 0.
    EXPECT_EQ(hourPosition(12, 30), 9 + 192 * 12 / 23);
}

// The worked examples with the defaults (S = 8, E = 20, W = 30): the cell
// strip runs from L = 4 to R = 26 of its cell, the day time bar from 9 to 201.
TEST_F(TimeLayout, BarsOfTheWorkedExamples)
{
    // Expected ends in layout units. In the table, thin goes with the entries that are all day or
    // continue from or into another day.
    struct Ends {
        int left;
        int right;
        bool thin;
        bool leftArrow;
        bool rightArrow;
    };
    // Where a flag makes P or Q meaningless the table passes 0. That 0 must not count as a time
    // before S: "till 12" starts at 9 with no left arrow.
    struct Case {
        const char* name;
        float P;
        float Q;
        bool fromBefore;
        bool toAfter;
        bool allDay;
        Ends strip;  // arrows unused by the strip
        Ends band;
    };
    // For 9-10 the offsets in the strip are 1 and 3, giving 4 + 1 = 5 and 4 + 3 = 7; in the band
    // they are 16 and 32, giving 25 and 41. Times beyond S or E are held at the nearer end, so 6-7
    // shrinks to 9, 9 and only its arrow tells of it.
    const Case cases[] = {
        {"9-10",
         hours(9, 0),
         hours(10, 0),
         false,
         false,
         false,
         {5, 7, false, false, false},
         {25, 41, false, false, false}},
        {"7-9",
         hours(7, 0),
         hours(9, 0),
         false,
         false,
         false,
         {4, 5, false, false, false},
         {9, 25, false, true, false}},
        {"19-21",
         hours(19, 0),
         hours(21, 0),
         false,
         false,
         false,
         {24, 26, false, false, false},
         {185, 201, false, false, true}},
        {"19-22",
         hours(19, 0),
         hours(22, 0),
         false,
         false,
         false,
         {24, 26, false, false, false},
         {185, 201, false, false, true}},
        {"6-7", hours(6, 0), hours(7, 0), false, false, false, {4, 4, false, false, false}, {9, 9, false, true, false}},
        {"21-23",
         hours(21, 0),
         hours(23, 0),
         false,
         false,
         false,
         {26, 26, false, false, false},
         {201, 201, false, false, true}},
        {"till 12", 0, hours(12, 0), true, false, false, {4, 11, true, false, false}, {9, 73, true, false, false}},
        {"from 15", hours(15, 0), 0, false, true, false, {16, 26, true, false, false}, {121, 201, true, false, false}},
        {"all day", 0, 0, false, false, true, {4, 26, true, false, false}, {9, 201, true, false, false}},
        {"from 22", hours(22, 0), 0, false, true, false, {26, 26, true, false, false}, {201, 201, true, false, true}},
        {"from 7", hours(7, 0), 0, false, true, false, {4, 26, true, false, false}, {9, 201, true, true, false}},
        {"till 7", 0, hours(7, 0), true, false, false, {4, 4, true, false, false}, {9, 9, true, true, false}},
        {"till 21", 0, hours(21, 0), true, false, false, {4, 26, true, false, false}, {9, 201, true, false, true}},
        // Exactly at S or E the bar meets the strip's end and gets no arrow.
        {"8-20",
         hours(8, 0),
         hours(20, 0),
         false,
         false,
         false,
         {4, 26, false, false, false},
         {9, 201, false, false, false}},
        {"from 8", hours(8, 0), 0, false, true, false, {4, 26, true, false, false}, {9, 201, true, false, false}},
        {"till 20", 0, hours(20, 0), true, false, false, {4, 26, true, false, false}, {9, 201, true, false, false}},
        {"6-8", hours(6, 0), hours(8, 0), false, false, false, {4, 4, false, false, false}, {9, 9, false, true, false}},
        {"20-21",
         hours(20, 0),
         hours(21, 0),
         false,
         false,
         false,
         {26, 26, false, false, false},
         {201, 201, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DayEntry e = entry(c.P, c.Q, c.fromBefore, c.toAfter, c.allDay);
        const BarPlacement strip = placeBar(e, 4, 26);
        EXPECT_EQ(strip.left, c.strip.left);
        EXPECT_EQ(strip.right, c.strip.right);
        EXPECT_EQ(strip.thin, c.strip.thin);
        const BarPlacement band = placeBar(e, 9, 201);
        EXPECT_EQ(band.left, c.band.left);
        EXPECT_EQ(band.right, c.band.right);
        EXPECT_EQ(band.thin, c.band.thin);
        EXPECT_EQ(band.leftArrow, c.band.leftArrow);
        EXPECT_EQ(band.rightArrow, c.band.rightArrow);
    }
}

// BarStartTime equal to or after BarEndTime: nothing divides by zero and
// every bar stays between the strip's ends.
TEST_F(TimeLayout, EmptyOrReversedHourRangeKeepsBarsOnTheStrip)
{
    // Three pairs with no hours between them, then two that run backwards.
    const std::pair<int, int> ranges[] = {{8, 8}, {0, 0}, {23, 23}, {20, 8}, {23, 0}};
    // 7:59 and 8:01 lie a minute either side of the 8 that several ranges use as a limit.
    const float times[] = {0, hours(7, 59), hours(8, 0), hours(8, 1), hours(12, 0), hours(20, 0), hours(23, 59)};
    for (const auto& [S, E] : ranges) {
        Settings.BarStartTime = static_cast<BYTE>(S);
        Settings.BarEndTime = static_cast<BYTE>(E);
        // Only an equal pair makes the span zero. At hour S the distance is zero too, and the
        // result must still be offset 0, at the left inset of 9.
        if (S == E) {
            EXPECT_EQ(hourOffset(static_cast<float>(S), 192), 0);
            EXPECT_EQ(hourPosition(S, 30), 9);
        }
        // Every time is paired with every other, so P later than Q is covered as well.
        for (float P : times)
            for (float Q : times)
                for (int kind = 0; kind < 4; ++kind) {
                    // Kind 0 is a plain entry; 1, 2 and 3 each set a single flag.
                    const BarPlacement bar = placeBar(entry(P, Q, kind == 1, kind == 2, kind == 3), 9, 201);
                    // Without a usable hour scale there is no place in between, so an end may only
                    // be at 9 or 201.
                    EXPECT_TRUE(bar.left == 9 || bar.left == 201) << S << "-" << E << " " << P;
                    EXPECT_TRUE(bar.right == 9 || bar.right == 201) << S << "-" << E << " " << Q;
                }
    }
}

}  // namespace
