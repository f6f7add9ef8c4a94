// The months a calendar keeps of its series' instances: whatever order the
// months are asked for in (on, back, a jump, the same month again), a query
// finds exactly what a fresh index, asked only that once, finds, and what a
// window wider than the cache, expanded directly, holds.

#include "platform/pim/calendar_file.h"
#include "platform/pim/calendar_index.h"
#include "platform/pim/ics_time.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace pim;

namespace {

// Series that start instances rarely (yearly, every third month on the
// 31st, leap days), often (daily, weekdays), long ones reaching over a month
// end, a zoned one, excluded and moved instances, a counted one and one
// with RDATEs.
const char* seriesCalendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nDTSTART:19810329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19961027T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\nUID:yearly\r\nDTSTART;VALUE=DATE:20190705\r\nRRULE:FREQ=YEARLY\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:leap\r\nDTSTART:20160229T090000\r\nDURATION:PT1H\r\nRRULE:FREQ=YEARLY;BYMONTHDAY=29;BYMONTH="
    "2\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:quarterly\r\nDTSTART:20190131T100000\r\nDTEND:20190131T110000\r\n"
    "RRULE:FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=31\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:daily\r\nDTSTART:20190301T073000\r\nDTEND:20190301T080000\r\n"
    "RRULE:FREQ=DAILY;UNTIL=20210301T000000Z\r\nEXDATE:20190302T073000,20200101T073000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:daily\r\nRECURRENCE-ID:20190303T073000\r\nDTSTART:20190303T100000\r\nDTEND:20190303T110000\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:weekdays\r\nDTSTART:20200106T090000\r\nDTEND:20200106T093000\r\n"
    "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:long\r\nDTSTART;VALUE=DATE:20190128\r\nDTEND;VALUE=DATE:20190210\r\n"
    "RRULE:FREQ=MONTHLY;BYMONTHDAY=28\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:zoned\r\nDTSTART;TZID=Europe/Berlin:20190331T013000\r\nDTEND;TZID=Europe/"
    "Berlin:20190331T033000\r\n"
    "RRULE:FREQ=MONTHLY;BYDAY=-1SU\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:counted\r\nDTSTART:20200110T120000\r\nDURATION:PT2H\r\nRRULE:FREQ=WEEKLY;INTERVAL=5;COUNT="
    "12\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:rdates\r\nDTSTART:20190615T180000\r\nDURATION:PT1H\r\n"
    "RDATE:20191231T230000,20200229T180000,20211001T180000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:single\r\nDTSTART:20200315T100000\r\nDTEND:20200315T110000\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

struct Found {
    std::int64_t start, end;
    std::uint32_t event, series;
    bool operator==(const Found&) const = default;
};

std::vector<Found> found(const std::vector<Instance>& instances)
{
    std::vector<Found> out;
    for (const Instance& in : instances)
        out.push_back({in.start, in.end, in.event, in.series});
    return out;
}

std::int64_t monthStart(int month)  // months from January 2019
{
    return daysFromCivil(2019 + month / 12, month % 12 + 1, 1) * secondsPerDay;
}

class MonthCache : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(parseCalendarText(seriesCalendar, root_), IcsParseResult::ok); }
    std::unique_ptr<CalendarIndex> fresh() const
    {
        return std::make_unique<CalendarIndex>(root_, fixedTimeZone(9 * 3600));
    }
    IcsComponent root_;
};

}  // namespace

TEST_F(MonthCache, EveryOrderOfMonthsFindsWhatAFreshIndexFinds)
{
    const int months = 40;
    std::vector<int> orders[3];
    for (int m = 0; m < months; ++m)
        orders[0].push_back(m);
    orders[1].assign(orders[0].rbegin(), orders[0].rend());
    orders[2] = orders[0];
    std::shuffle(orders[2].begin(), orders[2].end(), std::mt19937(7));
    orders[2].insert(orders[2].end(), {5, 5, 17, 4, 18, 30});
    // The reference: each month on an index that saw nothing before it,
    // and the same month cut out of one window that the cache does not take.
    std::vector<std::vector<Found>> expected(months);
    auto wide = fresh();
    std::vector<Instance> all;
    wide->query(monthStart(0) - 200 * secondsPerDay, monthStart(months) + 200 * secondsPerDay, all);
    for (int m = 0; m < months; ++m) {
        std::vector<Instance> out;
        fresh()->query(monthStart(m), monthStart(m + 1) - 1, out);
        expected[m] = found(out);
        std::vector<Instance> cut;
        for (const Instance& in : all)
            if (in.start <= monthStart(m + 1) - 1 && in.end >= monthStart(m))
                cut.push_back(in);
        EXPECT_EQ(found(cut), expected[m]) << "month " << m;
    }
    EXPECT_GT(expected[13].size(), 40u);  // the series are there at all
    for (const auto& order : orders) {
        auto index = fresh();
        for (int m : order) {
            std::vector<Instance> out;
            index->query(monthStart(m), monthStart(m + 1) - 1, out);
            EXPECT_EQ(found(out), expected[m]) << "month " << m;
        }
    }
}

// Windows that are not months (a day, a week over a month end, a quarter)
// are answered from the same kept months.
TEST_F(MonthCache, WindowsAcrossMonthEndsMatchAFreshIndex)
{
    auto index = fresh();
    const std::int64_t day = secondsPerDay;
    const std::pair<std::int64_t, std::int64_t> windows[] = {
        {monthStart(14) - 3 * day, monthStart(14) + 4 * day - 1},    // a week over a month end
        {monthStart(13) + 27 * day, monthStart(13) + 28 * day - 1},  // 29 February 2020
        {monthStart(3), monthStart(6) - 1},                          // a quarter
        {monthStart(2) + 30 * day, monthStart(2) + 31 * day - 1},    // 31 March 2019
        {monthStart(14) - 3 * day, monthStart(14) + 4 * day - 1},    // the week again
    };
    for (const auto& [from, to] : windows) {
        std::vector<Instance> cached, direct;
        index->query(from, to, cached);
        fresh()->query(from, to, direct);
        EXPECT_EQ(found(cached), found(direct)) << from;
    }
}
