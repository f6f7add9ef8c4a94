// Two stores over one file on two threads at once, as the program has them
// while a sync runs: the windows' thread saves appointments one by one, the
// sync's thread (with a store of its own) brings events in, and both read
// months meanwhile. Nobody's change is lost and every writer is told the
// truth; the month's handles, let go of on both threads, are never shared.
#include "tests/pim/store_fixture.h"

#include <atomic>
#include <thread>

using namespace pimtest;
using pim::resultOk;

namespace {

// The items of April 2009, read through the handles and kept as the
// program keeps a month's; -1 when the store refuses.
int itemsOfApril(pim::Application& store)
{
    std::vector<std::shared_ptr<pim::Appointment>> kept;
    std::shared_ptr<pim::Folder> folder;
    std::shared_ptr<pim::ItemCollection> items, restricted;
    int count = 0;
    if (store.GetDefaultFolder(pim::folderCalendar, folder) < 0 || folder->get_Items(items) < 0 ||
        items->put_IncludeRecurrences(true) < 0 ||
        items->Restrict(restrictionFor(ole(2009, 5, 1), ole(2009, 4, 1)), restricted) < 0 ||
        restricted->get_Count(count) < 0)
        return -1;
    for (int i = 1; i <= count; ++i) {
        std::shared_ptr<pim::Appointment> a;
        double start = 0;
        if (restricted->Item(i, a) < 0 || a->get_Start(start) < 0)
            return -1;
        kept.push_back(std::move(a));
    }
    return count;
}

}  // namespace

TEST_F(StoreTest, StoresOnTwoThreadsLoseNothing)
{
    writeFile(file, calendarOf(event("daily", "DTSTART:20090401T070000\r\nRRULE:FREQ=DAILY\r\nSUMMARY:毎日\r\n")));
    const int perThread = 20;
    std::atomic<int> failures{0};
    std::atomic<bool> go{false};
    auto run = [&](bool saves) {
        std::shared_ptr<pim::Application> store;
        if (pim::createApplication(options, store) < 0 || store->Logon(nullptr) < 0) {
            ++failures;
            return;
        }
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < perThread; ++i) {
            pim::HResult hr;
            if (saves) {
                std::shared_ptr<pim::Appointment> item;
                hr = store->CreateItem(pim::appointmentItem, item);
                if (hr >= 0)
                    hr = item->put_Start(ole(2009, 4, 10, 12, i));
                if (hr >= 0)
                    hr = item->Save();
            } else {
                char lines[64];
                std::snprintf(lines, sizeof lines, "DTSTART:20090420T12%02d00\r\nSUMMARY:sync\r\n", i);
                pim::ImportSummary summary;
                hr = store->ImportCalendar(calendarOf(event("sync-" + std::to_string(i), lines)), summary);
                if (summary.added != 1)
                    ++failures;
            }
            if (hr < 0)
                ++failures;
            // The month shown again and again, as a person paging and
            // coming back does, while the other thread works.
            for (int read = 0; read < 20; ++read)
                if (itemsOfApril(*store) < 0)
                    ++failures;
        }
        store->Logoff();
    };
    std::thread windows(run, true), sync(run, false);
    go = true;
    windows.join();
    sync.join();
    EXPECT_EQ(failures, 0);

    ASSERT_EQ(open(), resultOk);
    std::vector<std::string> starts;
    for (auto& a : month(2009, 4))
        starts.push_back(seen(*a).start);
    for (int i = 0; i < perThread; ++i) {
        char at[2][20];
        std::snprintf(at[0], sizeof at[0], "20090410T12%02d00", i);
        std::snprintf(at[1], sizeof at[1], "20090420T12%02d00", i);
        for (const char* s : at)
            EXPECT_NE(std::find(starts.begin(), starts.end(), s), starts.end()) << s << " is gone";
    }
}
