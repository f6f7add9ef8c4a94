// The store's sync against a real radicale (started by radicale_server.py):
// what a save made during a sync becomes, and a cancelled sync finished by
// the next one. Each test syncs with a calendar of its own.
#include "base/utf8.h"
#include "platform/pim/store.h"
#include "sync/store_sync.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::wstring environment(const wchar_t* name)
{
    wchar_t buffer[1024];
    DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
    // GetEnvironmentVariableW returns 0 for a missing variable, and the size it would need when
    // the value does not fit. Only a length from 1 to 1023 therefore counts characters written to
    // the buffer; the other cases give an empty string, which SetUp tests for on the server's
    // address.
    return length > 0 && length < 1024 ? std::wstring(buffer, length) : std::wstring();
}

// The day is put into March 2009 with two digits, so 5 gives 20090305T100000. The UID and summary
// go in as they are, without escapes, so a caller passes text that needs none.
std::string vevent(const std::string& uid, const std::string& summary, int day = 1)
{
    char start[32];
    std::snprintf(start, sizeof start, "200903%02dT100000", day);
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTART:" + start + "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}

std::string calendarOf(const std::string& events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirovel//test//JA\r\n" + events + "END:VCALENDAR\r\n";
}

class StoreSync : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::wstring server = environment(L"MIROVEL_CALDAV_URL");
        ASSERT_FALSE(server.empty()) << "run through tests/sync/radicale_server.py";
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        address = server + environment(L"MIROVEL_CALDAV_USER") + L"/" + fromUtf8(name) + L"/";
        ASSERT_TRUE(dav::parseUrl(address, collection));
        ASSERT_TRUE(client.makeCalendar(collection, "test").ok());
        folder = fs::temp_directory_path() / ("mvsync-" + name);
        // A run stopped before TearDown may have left a calendar file and a sync state under this
        // name; the test must start with neither.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Each call makes another application over the same calendar.ics, which lets a test save
    // through one while another is being synced. EXPECT is used because the ASSERT macros need a
    // function that returns void.
    std::shared_ptr<pim::Application> openStore()
    {
        pim::StoreOptions options;
        options.calendarFile = folder / "calendar.ics";
        std::shared_ptr<pim::Application> app;
        EXPECT_EQ(pim::createApplication(options, app), pim::resultOk);
        EXPECT_EQ(app->Logon(nullptr), pim::resultOk);
        return app;
    }

    // The state file stays in the test's folder between calls, so a second call goes on from what
    // the first one left.
    dav::SyncOutcome sync(pim::Application& store, const dav::SyncControl& control = {})
    {
        return dav::syncStore(client, address, store, folder / "sync-state.txt", control);
    }

    // The subject of each event of the store's file.
    std::string subjects()
    {
        std::ifstream in(folder / "calendar.ics", std::ios::binary);
        std::string line, out;
        while (std::getline(in, line))
            if (line.rfind("SUMMARY:", 0) == 0) {
                std::string value = line.substr(8);
                // The stream is binary and getline stops at the LF, so the CR of a CRLF is still
                // in the value and would spoil the comparison.
                if (!value.empty() && value.back() == '\r')
                    value.pop_back();
                out += value + ";";
            }
        return out;
    }

    size_t onServer()
    {
        std::vector<dav::DavResource> resources;
        EXPECT_TRUE(client.listResources(collection, resources).ok());
        return resources.size();
    }

    dav::CalDavClient client{{environment(L"MIROVEL_CALDAV_USER"), environment(L"MIROVEL_CALDAV_PASSWORD")}};
    std::wstring address;
    dav::Url collection;
    fs::path folder;
};

TEST_F(StoreSync, ASaveDuringASyncIsNeitherLostNorOverwritten)
{
    auto store = openStore();
    pim::ImportSummary imported;
    ASSERT_EQ(store->ImportCalendar(calendarOf(vevent("x", "元")), imported), pim::resultOk);
    ASSERT_TRUE(sync(*store).ok());

    // Another client changes the event on the server ...
    std::vector<dav::DavResource> resources;
    ASSERT_TRUE(client.listResources(collection, resources).ok());
    ASSERT_EQ(resources.size(), 1u);
    std::string etag;
    ASSERT_TRUE(
        client.put(collection, resources[0].href, calendarOf(vevent("x", "サーバー")), resources[0].etag, etag).ok());
    // ... and the program saves its own change while the sync has fetched
    // the server's version and not yet put it in.
    bool saved = false;
    dav::SyncControl control;
    // The first report with done at 2 or more makes the save, and the flag keeps later reports
    // from repeating it. It goes through a second store, so the file changes behind the one being
    // synced.
    control.progress = [&](int done, int) {
        if (saved || done < 2)
            return;
        saved = true;
        pim::EventUpdates edit;
        edit.incoming = calendarOf(vevent("x", "手元"));
        pim::UpdateSummary summary;
        EXPECT_EQ(openStore()->UpdateEvents(edit, summary), pim::resultOk);
    };
    dav::SyncOutcome outcome = sync(*store, control);
    // If the progress never reached 2, no save was made and the checks below would prove nothing.
    ASSERT_TRUE(saved);
    ASSERT_TRUE(outcome.ok()) << toUtf8(dav::syncFailureText(outcome));
    EXPECT_EQ(outcome.counts.pulled, 0);
    EXPECT_EQ(subjects(), "手元;");

    // The next sync meets both changes: the server's stays, the save is
    // kept as a copy.
    outcome = sync(*store);
    ASSERT_TRUE(outcome.ok());
    // The pull is サーバー under the old UID, the push is the copy under a new one; hence one event
    // becomes two, in the file and on the server.
    EXPECT_EQ(dav::syncCountsLine(outcome.counts),
              "pulled=1 pushed=1 deleted_here=0 deleted_there=0 conflicts=1 kept=0 refused=0");
    EXPECT_EQ(subjects(), "サーバー;手元 (競合);");
    EXPECT_EQ(onServer(), 2u);
}

TEST_F(StoreSync, ACancelledSyncIsFinishedByTheNext)
{
    auto store = openStore();
    std::string events;
    for (int i = 0; i < 30; ++i) {
        std::string uid = std::to_string(i);
        uid.insert(uid.begin(), 'e');
        // The remainder keeps the day between 1 and 28: i = 27 gives 28 and i = 28 starts again at
        // 1.
        events += vevent(uid, "予定", 1 + i % 28);
    }
    pim::ImportSummary imported;
    ASSERT_EQ(store->ImportCalendar(calendarOf(events), imported), pim::resultOk);
    int steps = 0;
    dav::SyncControl control;
    control.progress = [&](int, int) { ++steps; };
    control.cancelled = [&] { return steps >= 12; };
    dav::SyncOutcome outcome = sync(*store, control);
    EXPECT_EQ(outcome.failure, dav::SyncFailure::cancelled);
    const int pushed = outcome.counts.pushed;
    // Only a range is checked, because a progress step need not be a push; the count is then
    // compared with the server's own list.
    EXPECT_GT(pushed, 0);
    EXPECT_LT(pushed, 30);
    EXPECT_EQ(onServer(), static_cast<size_t>(pushed));

    outcome = sync(*store);
    ASSERT_TRUE(outcome.ok());
    // With 10 pushed before the stop, 20 must follow. More would mean that events already sent
    // were sent again, and a pull that they were taken for the server's news.
    EXPECT_EQ(outcome.counts.pushed, 30 - pushed);
    EXPECT_EQ(outcome.counts.pulled, 0);
    EXPECT_EQ(onServer(), 30u);
}

}  // namespace
