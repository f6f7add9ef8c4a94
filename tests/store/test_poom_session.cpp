// Opening the store: each step's failure and its message, and a file that
// is no calendar, which must stay as it was.

#include "res/resource.h"
#include "tests/store/store_fixture.h"

using PoomSessionTest = StoreFixture;

TEST_F(PoomSessionTest, EachOpeningStepReportsItsOwnFailure)
{
    // The pointer to member picks which fault flag a round sets, so one loop serves the five
    // steps.
    struct Case {
        bool pim::StoreFaults::*fault;
        int message;
    } cases[] = {
        {&pim::StoreFaults::createApplication, IDS_POOM_INIT_FAILED},
        {&pim::StoreFaults::logon, IDS_POOM_LOGON_FAILED},
        {&pim::StoreFaults::getDefaultFolder, IDS_POOM_FOLDER_FAILED},
        {&pim::StoreFaults::getItems, IDS_POOM_ITEMS_FAILED},
        {&pim::StoreFaults::includeRecurrences, IDS_POOM_EXPAND_FAILED},
    };
    for (const Case& c : cases) {
        // Setting the options back first leaves one fault per round; a flag kept from the round
        // before would fail at the earlier step.
        poomStoreOptions = {};
        poomStoreOptions.faults.*c.fault = true;
        EXPECT_EQ(open(""), c.message);
        closeDataSources();
    }
    // With the last fault cleared the same call succeeds, so the failed rounds left nothing behind
    // that blocks an opening.
    poomStoreOptions = {};
    EXPECT_EQ(open(""), 0);
}

TEST_F(PoomSessionTest, AFileThatIsNoCalendarIsLeftAlone)
{
    folder.makeFolder(L"pim");
    const std::string notes = "my notes, not a calendar\r\n";
    folder.write(L"pim\\calendar.ics", notes);
    EXPECT_EQ(openDataSources(nullptr), IDS_POOM_INIT_FAILED);
    closeDataSources();
    // The file is read back as raw bytes, so even a changed line end would count.
    EXPECT_EQ(folder.read(L"pim\\calendar.ics"), notes);
}

TEST_F(PoomSessionTest, AFirstRunStartsWithAnEmptyCalendar)
{
    ASSERT_EQ(openDataSources(nullptr), 0);
    buildMonth(monthOf(2009, 4));
    EXPECT_TRUE(monthAppointments.empty());
    EXPECT_EQ(monthGrid.cursor, cellOfDay(15));
}
