// The program's sync against a real calendar server: radicale, started for
// this test program by tests/sync/radicale_server.py, which names it in the
// environment. Each test syncs with a calendar of its own. The month window
// runs as the user starts it; the sync runs on its own thread while the test
// turns the window's message loop.
#include "app/sync_runner.h"
#include "base/utf8.h"
#include "platform/pim_volume.h"
#include "settings/account_password.h"
#include "store/poom_session.h"
#include "sync/caldav_client.h"
#include "tests/app/app_fixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::wstring environment(const wchar_t* name)
{
    wchar_t buffer[1024];
    DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
    return length > 0 && length < 1024 ? std::wstring(buffer, length) : std::wstring();
}

std::string event(const std::string& uid, const std::string& day, const std::string& summary,
                  const std::string& more = "")
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20090101T000000Z\r\nDTSTART:" + day + "T100000\r\nDTEND:" +
           day + "T110000\r\nSUMMARY:" + summary + "\r\n" + more + "END:VEVENT\r\n";
}

std::string calendar(const std::string& events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirovel//test//JA\r\n" + events + "END:VCALENDAR\r\n";
}

// The message boxes the sync showed (its progress window aside), each
// answered with OK from inside its own loop.
struct Box {
    std::wstring caption;
    std::wstring text;
};
std::vector<Box> boxesShown;
HWND lastBoxAnswered = nullptr;

void CALLBACK answerBoxes(HWND, UINT, UINT_PTR, DWORD)
{
    for (const wchar_t* caption : {L"エラー", L"同期"}) {
        HWND box = threadDialog(caption);
        if (!box || box == syncProgressWindow() || box == lastBoxAnswered || !IsWindowVisible(box))
            continue;
        wchar_t text[512] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 512);
        boxesShown.push_back({caption, text});
        lastBoxAnswered = box;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
}

// The round trips of a message sent to the window from another thread,
// every 100 ms, as another program's would be.
class ResponsivenessProbe {
public:
    explicit ResponsivenessProbe(HWND window)
        : thread_([this, window] {
              while (!stop_) {
                  const auto sent = std::chrono::steady_clock::now();
                  DWORD_PTR result = 0;
                  if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result))
                      ++unanswered_;
                  else
                      milliseconds_.push_back(
                          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
                  Sleep(100);
              }
          })
    {
    }
    ~ResponsivenessProbe() { finish(); }

    void finish()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    int unanswered() const { return unanswered_; }
    std::vector<double> sorted() const
    {
        std::vector<double> times = milliseconds_;
        std::sort(times.begin(), times.end());
        return times;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> unanswered_{0};
    std::vector<double> milliseconds_;
    std::thread thread_;
};

class SyncRunnerTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_FALSE(environment(L"MIROVEL_CALDAV_URL").empty()) << "run through tests/sync/radicale_server.py";
        const std::wstring name = fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        address = environment(L"MIROVEL_CALDAV_URL") + environment(L"MIROVEL_CALDAV_USER") + L"/" + name + L"/";
        ASSERT_TRUE(dav::parseUrl(address, collection));
        ASSERT_TRUE(server.makeCalendar(collection, "test").ok());
        boxesShown.clear();
        lastBoxAnswered = nullptr;
        boxTimer = SetTimer(nullptr, 0, 50, answerBoxes);
    }
    void TearDown() override
    {
        KillTimer(nullptr, boxTimer);
        if (!pimFolderPath().empty())
            removeAccountPassword(pimFolderPath());
        AppFixture::TearDown();
    }

    // The program started, with this test's account.
    void startWithAccount(const std::wstring& password = environment(L"MIROVEL_CALDAV_PASSWORD"))
    {
        ASSERT_TRUE(start());
        Settings.SyncUrl = address;
        Settings.SyncUser = environment(L"MIROVEL_CALDAV_USER");
        ASSERT_TRUE(storeAccountPassword(pimFolderPath(), password));
    }

    void importIntoStore(const std::string& events)
    {
        pim::ImportSummary summary;
        ASSERT_GE(poomSession.application->ImportCalendar(calendar(events), summary), 0);
    }

    // Turns the message loop until the sync has ended, `each` on every turn;
    // false when it is still running after `seconds`.
    static bool runUntilSyncEnds(int seconds, const std::function<void()>& each = {})
    {
        const ULONGLONG until = GetTickCount64() + 1000ULL * seconds;
        while (syncRunning()) {
            if (GetTickCount64() > until)
                return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            pump();
            if (each)
                each();
        }
        pump();
        return true;
    }

    size_t serverCount()
    {
        std::vector<dav::DavResource> resources;
        EXPECT_TRUE(server.listResources(collection, resources).ok());
        return resources.size();
    }

    static std::wstring subjectsOn(int day)
    {
        std::wstring subjects;
        for (const DayEntry& entry : monthGrid.cells[cellOfDay(day)].appointments)
            subjects += entry.appointment->subject + L";";
        return subjects;
    }

    std::wstring address;
    dav::Url collection;
    dav::CalDavClient server{{environment(L"MIROVEL_CALDAV_USER"), environment(L"MIROVEL_CALDAV_PASSWORD")}};
    UINT_PTR boxTimer = 0;
};

} // namespace

// "同期" in the menu, just above "終了": the server's event comes into the
// month as soon as the sync ends, with its category in the database; the
// store's goes up. While the sync runs "同期" is greyed and a second one is
// not started.
TEST_F(SyncRunnerTest, ASyncFromTheMenuShowsTheServersEventInTheMonth)
{
    startWithAccount();
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(mainMenuBar, SHCMBM_GETSUBMENU, 0, 1));
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_EXIT));
    EXPECT_EQ(GetMenuItemID(menu, count - 2), static_cast<UINT>(IDM_SYNC));
    wchar_t label[16] = {};
    GetMenuStringW(menu, IDM_SYNC, label, 16, MF_BYCOMMAND);
    EXPECT_STREQ(label, L"同期");

    std::string etag;
    ASSERT_TRUE(server.put(collection, collection.path + L"server-1.ics",
                           calendar(event("server-1@test", "20090310", "サーバーの予定", "CATEGORIES:出張先\r\n")), "",
                           etag)
                    .ok());
    importIntoStore(event("local-1@test", "20090312", "手元の予定"));
    EXPECT_EQ(subjectsOn(10), L"");

    command(IDM_SYNC);
    ASSERT_TRUE(syncRunning());
    SendMessageW(mainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 1);
    EXPECT_TRUE(greyed(IDM_SYNC));
    EXPECT_EQ(startSync(mainWindow), SyncStart::alreadyRunning);
    ASSERT_TRUE(runUntilSyncEnds(60));

    EXPECT_TRUE(lastSyncOutcome().ok()) << toUtf8(dav::syncFailureText(lastSyncOutcome()));
    EXPECT_EQ(lastSyncOutcome().counts.pulled, 1);
    EXPECT_EQ(lastSyncOutcome().counts.pushed, 1);
    EXPECT_EQ(subjectsOn(10), L"サーバーの予定;");
    EXPECT_EQ(serverCount(), 2u);
    std::vector<CategoryRecord> categories;
    ASSERT_TRUE(readCategoryDatabase(categories));
    EXPECT_TRUE(std::any_of(categories.begin(), categories.end(),
                            [](const CategoryRecord& c) { return c.name == L"出張先"; }));
    EXPECT_TRUE(boxesShown.empty());
    SendMessageW(mainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 1);
    EXPECT_FALSE(greyed(IDM_SYNC));
}

// A long first upload: the window answers another thread's messages all the
// while, the progress window shows after a second (not before), and its
// "中止" ends the sync between two requests, with no error box; the next
// sync finishes the job.
TEST_F(SyncRunnerTest, TheWindowAnswersDuringALongSyncAndItsProgressWindowCancelsIt)
{
    const int eventCount = 300;
    startWithAccount();
    std::string events;
    for (int i = 0; i < eventCount; ++i) {
        char day[16];
        std::snprintf(day, sizeof day, "2009%02d%02d", 1 + i % 12, 1 + i % 28);
        events += event("long-" + std::to_string(i) + "@test", day, "予定 " + std::to_string(i));
    }
    importIntoStore(events);

    const auto started = std::chrono::steady_clock::now();
    double progressAfter = -1;
    ResponsivenessProbe probe(mainWindow);
    command(IDM_SYNC);
    bool cancelPressed = false;
    ASSERT_TRUE(runUntilSyncEnds(120, [&] {
        HWND progress = syncProgressWindow();
        if (progress && progressAfter < 0)
            progressAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Pressed once the upload is well under way.
        if (progress && !cancelPressed && std::chrono::steady_clock::now() - started > std::chrono::seconds(3)) {
            PostMessageW(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(progress, IDCANCEL)));
            cancelPressed = true;
        }
    }));
    probe.finish();

    EXPECT_GE(progressAfter, 0.9);
    EXPECT_TRUE(cancelPressed);
    EXPECT_EQ(lastSyncOutcome().failure, dav::SyncFailure::cancelled);
    EXPECT_LT(lastSyncOutcome().counts.pushed, eventCount);
    EXPECT_EQ(syncProgressWindow(), nullptr);
    EXPECT_TRUE(boxesShown.empty());
    EXPECT_EQ(probe.unanswered(), 0);
    const std::vector<double> times = probe.sorted();
    ASSERT_FALSE(times.empty());
    std::printf("window round trips during the sync: %zu, median %.1f ms, max %.1f ms\n", times.size(),
                times[times.size() / 2], times.back());
    const size_t afterCancel = serverCount();
    EXPECT_LT(afterCancel, static_cast<size_t>(eventCount));

    ASSERT_EQ(startSync(mainWindow), SyncStart::started);
    ASSERT_TRUE(runUntilSyncEnds(240));
    EXPECT_TRUE(lastSyncOutcome().ok()) << toUtf8(dav::syncFailureText(lastSyncOutcome()));
    EXPECT_EQ(serverCount(), static_cast<size_t>(eventCount));
}

// A refused password: the error box says so in the program's words, without
// the password; nothing comes into the month.
TEST_F(SyncRunnerTest, AWrongPasswordIsExplainedInAnErrorBox)
{
    const std::wstring wrong = L"wrong-secret-9";
    startWithAccount(wrong);
    std::string etag;
    ASSERT_TRUE(server.put(collection, collection.path + L"server-1.ics",
                           calendar(event("server-1@test", "20090310", "サーバーの予定")), "", etag)
                    .ok());
    command(IDM_SYNC);
    ASSERT_TRUE(runUntilSyncEnds(60));
    EXPECT_EQ(lastSyncOutcome().failure, dav::SyncFailure::server);
    EXPECT_EQ(lastSyncOutcome().server.error, dav::DavError::unauthorized);
    ASSERT_EQ(boxesShown.size(), 1u);
    EXPECT_EQ(boxesShown[0].caption, L"エラー");
    EXPECT_EQ(boxesShown[0].text, dav::syncFailureText(lastSyncOutcome()));
    EXPECT_EQ(boxesShown[0].text.find(wrong), std::wstring::npos);
    EXPECT_EQ(subjectsOn(10), L"");
}

// Without an account, or with no password kept, "同期" says where to set it
// and starts nothing.
TEST_F(SyncRunnerTest, WithoutAnAccountTheMenuSaysWhereToSetIt)
{
    ASSERT_TRUE(start());
    command(IDM_SYNC);
    pump();
    Settings.SyncUrl = address;
    command(IDM_SYNC);
    pump();
    EXPECT_FALSE(syncRunning());
    ASSERT_EQ(boxesShown.size(), 2u);
    EXPECT_NE(boxesShown[0].text.find(L"「同期」ページ"), std::wstring::npos);
    EXPECT_NE(boxesShown[1].text.find(L"パスワード"), std::wstring::npos);
}

// Closing the program during a sync cancels it and waits for its thread:
// the program ends, and the calendar file is whole.
TEST_F(SyncRunnerTest, ClosingDuringASyncEndsItAndLeavesTheStoreWhole)
{
    startWithAccount();
    std::string events;
    for (int i = 0; i < 200; ++i)
        events += event("close-" + std::to_string(i) + "@test", "20090305", "閉じる " + std::to_string(i));
    importIntoStore(events);
    command(IDM_SYNC);
    ASSERT_TRUE(runUntilSyncEnds(1));  // still running a second in
    ASSERT_TRUE(syncRunning());
    SendMessageW(mainWindow, WM_CLOSE, 0, 0);
    pump();
    const auto closing = std::chrono::steady_clock::now();
    const std::filesystem::path file = poomCalendarFile();
    shutDown();
    std::printf("the sync's thread ended %.0f ms after the window closed\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - closing).count());
    EXPECT_FALSE(syncRunning());
    EXPECT_EQ(lastSyncOutcome().failure, dav::SyncFailure::cancelled);
    std::shared_ptr<pim::Application> store;
    pim::StoreOptions options;
    options.calendarFile = file;
    ASSERT_GE(pim::createApplication(options, store), 0);
    std::string text;
    ASSERT_GE(store->ExportCalendar(text), 0);
    EXPECT_NE(text.find("close-199@test"), std::string::npos);
}
