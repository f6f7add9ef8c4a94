// The journal over a long session: a daily meeting whose days were changed
// one by one for years, and hundreds more such changes made in one run.
// What the journal holds stays small and bounded, and what it keeps still
// takes the file back exactly.
#include "store_fixture.h"

#include <map>

using namespace pimtest;
using pim::resultOk;

namespace {

constexpr int overriddenDays = 5000;
constexpr int edits = 600;
constexpr int journalSteps = 100;

std::string icsDay(int day, int hour, int minute)
{
    return pim::formatIcsDateTime(pim::makeWall(2009, 1, 1, hour, minute) + day * pim::secondsPerDay, false);
}

// 朝会 every day from 2009-01-01 at 9:00, each of its first `overriddenDays`
// days moved to 9:30 and named after its number.
std::string meetingSeries()
{
    std::string text = event("meeting@test", "DTSTART:20090101T090000\r\nDTEND:20090101T100000\r\n"
                                             "RRULE:FREQ=DAILY\r\nSUMMARY:朝会\r\n");
    for (int day = 0; day < overriddenDays; ++day)
        text += event("meeting@test", "RECURRENCE-ID:" + icsDay(day, 9, 0) + "\r\nDTSTART:" + icsDay(day, 9, 30) +
                                          "\r\nDTEND:" + icsDay(day, 10, 30) + "\r\nSUMMARY:朝会 第" +
                                          std::to_string(day) + "回\r\nDTSTAMP:20081201T000000Z\r\n");
    return text;
}

class LongSessionTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        options.keepJournal = true;
        writeFile(file, calendarOf(meetingSeries()));
        ASSERT_EQ(open(), resultOk);
    }

    // Moves the meeting of `day` (overridden or not) half an hour later, as
    // "this occurrence only".
    void moveMeeting(int day)
    {
        const std::string start = icsDay(day, 0, 0).substr(0, 8);
        const int year = std::stoi(start.substr(0, 4)), monthOf = std::stoi(start.substr(4, 2));
        for (auto& a : month(year, monthOf)) {
            if (seen(*a).start.substr(0, 8) != start)
                continue;
            double at = 0;
            ASSERT_EQ(a->get_Start(at), resultOk);
            ASSERT_EQ(a->put_Start(at + 1.0 / 48), resultOk);
            ASSERT_EQ(a->Save(), resultOk);
            return;
        }
        FAIL() << "no meeting on " << start;
    }

    // Compared whole: a failed EXPECT_EQ of two texts of a megabyte would
    // have the test framework compare them line by line, in memory that
    // grows with the square of their lines.
    bool fileHolds(const std::string& text) const { return readFile(file) == text; }
};

}  // namespace

// 600 days moved one at a time, some already overridden and some not: the
// journal keeps the last 100 steps in a few megabytes, each taken back
// restores the file exactly, and the ones before them are gone.
TEST_F(LongSessionTest, OccurrenceEditsOfALargeSeriesStayBoundedAndExact)
{
    // The file after each edit the checks come back to.
    std::map<int, std::string> files;
    for (int k = 1; k <= edits; ++k) {
        moveMeeting(9 * k);
        if (k >= edits - 3 || k == edits - journalSteps || k == edits - journalSteps + 1)
            files[k] = readFile(file);
    }
    // The journal's own count of its blocks, not the process's peak, which
    // the sanitizers' shadow and quarantine and the store's own copies of
    // the series would swamp.
    EXPECT_LT(app->JournalBytes(), std::size_t{64} << 20);

    for (int k = edits; k > edits - 3; --k) {
        ASSERT_EQ(app->Undo(), resultOk) << k;
        ASSERT_TRUE(fileHolds(files[k - 1])) << "after taking back edit " << k;
    }
    int more = 0;
    while (app->CanUndo() && more <= journalSteps) {
        ASSERT_EQ(app->Undo(), resultOk);
        ++more;
    }
    EXPECT_EQ(more, journalSteps - 3);
    EXPECT_TRUE(fileHolds(files[edits - journalSteps]));
    EXPECT_LT(app->Undo(), 0);
    EXPECT_TRUE(fileHolds(files[edits - journalSteps]));
    ASSERT_EQ(app->Redo(), resultOk);
    EXPECT_TRUE(fileHolds(files[edits - journalSteps + 1]));
}
