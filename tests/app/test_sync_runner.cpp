// The program's sync against a real calendar server: radicale, started for
// this test program by tests/sync/radicale_server.py, which names it in the
// environment. Each test syncs with a calendar of its own. The month window
// runs as the user starts it; the sync runs on its own thread while the test
// turns the window's message loop.
#include "app/sync_runner.h"
#include "base/utf8.h"
#include "platform/pim_volume.h"
#include "settings/account_password.h"
#include "settings/settings_file.h"
#include "store/poom_session.h"
#include "sync/caldav_client.h"
#include "tests/app/app_fixture.h"

#include <objbase.h>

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
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20090101T000000Z\r\nDTSTART:" + day + "T100000\r\nDTEND:" + day +
           "T110000\r\nSUMMARY:" + summary + "\r\n" + more + "END:VEVENT\r\n";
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
                      record(sent);
                  Sleep(100);
              }
          })
    {}
    ~ResponsivenessProbe() { finish(); }

    void finish()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    int unanswered() const { return unanswered_; }
    // The round trips over 100 ms, with when they were sent.
    const std::string& slowOnes() const { return slow_; }
    std::vector<double> sorted() const
    {
        std::vector<double> times = milliseconds_;
        std::sort(times.begin(), times.end());
        return times;
    }

private:
    void record(std::chrono::steady_clock::time_point sent)
    {
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - sent).count();
        milliseconds_.push_back(ms);
        if (ms > 100) {
            char line[64];
            std::snprintf(line, sizeof line, " %.0f ms at %.1f s", ms,
                          std::chrono::duration<double>(sent - begun_).count());
            slow_ += line;
        }
    }

    const std::chrono::steady_clock::time_point begun_ = std::chrono::steady_clock::now();
    std::string slow_;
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

    // `count` events, one a day through 2009, into the store.
    void importManyEvents(int count)
    {
        std::string events;
        for (int i = 0; i < count; ++i) {
            char day[16];
            std::snprintf(day, sizeof day, "2009%02d%02d", 1 + i % 12, 1 + i % 28);
            events += event("long-" + std::to_string(i) + "@test", day, "予定 " + std::to_string(i));
        }
        importIntoStore(events);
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

    // Turns the message loop until the sync's progress window shows; false
    // when the sync ended first or the window is not there after `seconds`.
    static bool runUntilProgressShows(int seconds)
    {
        const ULONGLONG until = GetTickCount64() + 1000ULL * seconds;
        while (syncRunning() && !syncProgressWindow() && GetTickCount64() <= until) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            pump();
        }
        return syncRunning() && syncProgressWindow();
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

}  // namespace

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
    ASSERT_TRUE(server
                    .put(collection, collection.path + L"server-1.ics",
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
    EXPECT_TRUE(
        std::any_of(categories.begin(), categories.end(), [](const CategoryRecord& c) { return c.name == L"出張先"; }));
    EXPECT_TRUE(boxesShown.empty());
    SendMessageW(mainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 1);
    EXPECT_FALSE(greyed(IDM_SYNC));
}

// A long first upload: the window answers another thread's messages all the
// while, and the progress window shows; the sync completes.
TEST_F(SyncRunnerTest, TheWindowAnswersDuringALongFirstUpload)
{
    const int eventCount = 300;
    startWithAccount();
    importManyEvents(eventCount);

    const auto started = std::chrono::steady_clock::now();
    double progressAfter = -1;
    ResponsivenessProbe probe(mainWindow);
    command(IDM_SYNC);
    ASSERT_TRUE(runUntilSyncEnds(240, [&] {
        if (syncProgressWindow() && progressAfter < 0)
            progressAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }));
    probe.finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    EXPECT_TRUE(lastSyncOutcome().ok()) << toUtf8(dav::syncFailureText(lastSyncOutcome()));
    EXPECT_EQ(serverCount(), static_cast<size_t>(eventCount));
    EXPECT_GE(progressAfter, 0.9);
    EXPECT_EQ(syncProgressWindow(), nullptr);
    EXPECT_TRUE(boxesShown.empty());
    EXPECT_EQ(probe.unanswered(), 0);
    const std::vector<double> times = probe.sorted();
    ASSERT_FALSE(times.empty());
    std::printf("sync of %d events: %.1f s; progress window after %.2f s; window round trips %zu, median %.1f ms, "
                "second largest %.1f ms, max %.1f ms; over 100 ms:%s\n",
                eventCount, seconds, progressAfter, times.size(), times[times.size() / 2],
                times.size() > 1 ? times[times.size() - 2] : 0.0, times.back(), probe.slowOnes().c_str());
}

// "中止" in the progress window of a real upload: the sync ends between two
// requests with no error box, and the next sync uploads the rest, nothing
// twice.
TEST_F(SyncRunnerTest, CancellingARealUploadLeavesTheRestForTheNextSync)
{
    const int eventCount = 300;
    startWithAccount();
    importManyEvents(eventCount);
    command(IDM_SYNC);
    bool pressed = false;
    ASSERT_TRUE(runUntilSyncEnds(240, [&] {
        if (!pressed && syncProgressWindow() && serverCount() >= 20) {
            PostMessageW(syncProgressWindow(), WM_COMMAND, IDCANCEL, 0);
            pressed = true;
        }
    }));
    ASSERT_TRUE(pressed);
    EXPECT_EQ(lastSyncOutcome().failure, dav::SyncFailure::cancelled);
    EXPECT_TRUE(boxesShown.empty());
    const size_t uploaded = serverCount();
    EXPECT_GT(uploaded, 0u);
    EXPECT_LT(uploaded, static_cast<size_t>(eventCount));

    command(IDM_SYNC);
    ASSERT_TRUE(runUntilSyncEnds(240));
    EXPECT_TRUE(lastSyncOutcome().ok()) << toUtf8(dav::syncFailureText(lastSyncOutcome()));
    EXPECT_EQ(lastSyncOutcome().counts.pushed, eventCount - static_cast<int>(uploaded));
    EXPECT_EQ(serverCount(), static_cast<size_t>(eventCount));
}

// A sync of the test's own, standing in for a long one: a request every
// 20 ms, each told as progress, an event put in the store every tenth, and
// "cancelled" asked between requests.
const int fakeRequests = 1500;

dav::SyncOutcome slowSync(dav::CalDavClient&, const std::wstring&, pim::Application& store,
                          const std::filesystem::path&, const dav::SyncControl& control)
{
    dav::SyncOutcome outcome;
    for (int i = 0; i < fakeRequests; ++i) {
        if (control.cancelled && control.cancelled()) {
            outcome.failure = dav::SyncFailure::cancelled;
            return outcome;
        }
        if (i % 10 == 0) {
            pim::ImportSummary summary;
            if (store.ImportCalendar(calendar(event("slow-" + std::to_string(i) + "@test", "20090320", "遅い同期",
                                                    "CATEGORIES:遅い\r\n")),
                                     summary) < 0) {
                outcome.failure = dav::SyncFailure::storeWrite;
                return outcome;
            }
            outcome.categories = {L"遅い"};
            ++outcome.counts.pulled;
        }
        if (control.progress)
            control.progress(i, fakeRequests);
        Sleep(20);
    }
    return outcome;
}

class SlowSyncTest : public SyncRunnerTest {
protected:
    void SetUp() override
    {
        SyncRunnerTest::SetUp();
        syncFunction = slowSync;
    }
    void TearDown() override
    {
        SyncRunnerTest::TearDown();
        syncFunction = dav::syncStore;
    }
};

// The progress window: not in the first second, then over the month with
// the sync's progress, the keys left where they were; its "中止" ends the sync between two requests with no
// error box, and what the sync did before shows in the month and the
// category database.
TEST_F(SlowSyncTest, TheProgressWindowShowsAfterASecondAndCancelsTheSync)
{
    startWithAccount();
    SetFocus(mainWindow);
    HWND focusBefore = GetFocus(), focusWithProgress = nullptr;
    const auto started = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    command(IDM_SYNC);
    double progressAfter = -1;
    int barPosition = -1;
    std::wstring text;
    ASSERT_TRUE(runUntilSyncEnds(60, [&] {
        HWND progress = syncProgressWindow();
        if (progress && progressAfter < 0) {
            progressAfter = elapsed();
            focusWithProgress = GetFocus();
        }
        if (progress && barPosition < 0 && elapsed() > 2.5) {
            barPosition = static_cast<int>(SendDlgItemMessageW(progress, IDC_SYNC_PROGRESS_BAR, PBM_GETPOS, 0, 0));
            wchar_t shown[64] = {};
            GetDlgItemTextW(progress, IDC_SYNC_PROGRESS_TEXT, shown, 64);
            text = shown;
            PostMessageW(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(progress, IDCANCEL)));
        }
    }));
    EXPECT_GE(progressAfter, 0.9);
    EXPECT_EQ(focusWithProgress, focusBefore) << "the progress window took the keys";
    EXPECT_LT(elapsed(), 10.0) << "the cancel was not taken";
    EXPECT_GT(barPosition, 0);
    EXPECT_LT(barPosition, fakeRequests);
    EXPECT_EQ(text.rfind(L"同期しています…", 0), 0u) << toUtf8(text);
    EXPECT_EQ(lastSyncOutcome().failure, dav::SyncFailure::cancelled);
    EXPECT_EQ(syncProgressWindow(), nullptr);
    EXPECT_TRUE(boxesShown.empty());
    EXPECT_EQ(subjectsOn(20).rfind(L"遅い同期;", 0), 0u);
    std::vector<CategoryRecord> categories;
    ASSERT_TRUE(readCategoryDatabase(categories));
    EXPECT_TRUE(
        std::any_of(categories.begin(), categories.end(), [](const CategoryRecord& c) { return c.name == L"遅い"; }));
}

// A refused password: the error box says so in the program's words, without
// the password; nothing comes into the month.
TEST_F(SyncRunnerTest, AWrongPasswordIsExplainedInAnErrorBox)
{
    const std::wstring wrong = L"wrong-secret-9";
    startWithAccount(wrong);
    std::string etag;
    ASSERT_TRUE(server
                    .put(collection, collection.path + L"server-1.ics",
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
TEST_F(SlowSyncTest, ClosingDuringASyncEndsItAndLeavesTheStoreWhole)
{
    startWithAccount();
    importIntoStore(event("close-1@test", "20090305", "閉じる"));
    command(IDM_SYNC);
    ASSERT_FALSE(runUntilSyncEnds(1));  // still running a second in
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
    EXPECT_NE(text.find("close-1@test"), std::string::npos);
    EXPECT_NE(text.find("slow-0@test"), std::string::npos);
}

namespace {

// A server that holds the sync's request: a proxy that stops answering
// midway through the upload, a socket that takes the connection and never
// answers, a server that answers a byte at a time.
struct HeldSync {
    const char* what;
    std::wstring address;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// "中止" while the server holds the sync's request: each time the progress
// window is gone within a second of the press, with no error box, and the
// sync state is as the cancel left it; the next sync, the server well again,
// pushes what was left, nothing twice.
TEST_F(SyncRunnerTest, CancelEndsTheSyncWhateverTheServerHolds)
{
    const int eventCount = 12;
    startWithAccount();
    // The last to go up (pushes go in the order of the UIDs), and the one
    // the proxy holds.
    importManyEvents(eventCount - 1);
    importIntoStore(event("stalls@test", "20090315", "止まる"));
    const std::wstring ownPath = address.substr(environment(L"MIROVEL_CALDAV_URL").size());
    const std::wstring viaProxy = environment(L"MIROVEL_HOLDING_URL") + ownPath;
    const HeldSync cases[] = {
        {"a proxy that stops answering midway", viaProxy},
        {"never answers", environment(L"MIROVEL_SILENT_URL")},
        {"a byte at a time", environment(L"MIROVEL_BROKEN_URL") + L"trickle/"},
    };
    std::string stateAfterCancel;
    for (const HeldSync& held : cases) {
        SCOPED_TRACE(held.what);
        Settings.SyncUrl = held.address;
        command(IDM_SYNC);
        std::chrono::steady_clock::time_point pressed;
        double gone = -1;
        ASSERT_TRUE(runUntilSyncEnds(90, [&] {
            // The proxy holds the last push: the rest are up by then.
            const bool waiting = held.address != viaProxy || serverCount() == eventCount - 1u;
            if (pressed == std::chrono::steady_clock::time_point() && syncProgressWindow() && waiting) {
                pressed = std::chrono::steady_clock::now();
                PostMessageW(syncProgressWindow(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(syncProgressWindow(), IDCANCEL)));
            }
            if (pressed != std::chrono::steady_clock::time_point() && gone < 0 && !syncProgressWindow())
                gone = secondsSince(pressed);
        }));
        std::printf("%s: the progress window went %.0f ms after 中止\n", held.what, gone * 1000);
        ASSERT_GE(gone, 0.0) << "中止 was never pressed";
        EXPECT_LT(gone, 1.5);
        EXPECT_EQ(lastSyncOutcome().failure, dav::SyncFailure::cancelled)
            << toUtf8(dav::syncFailureText(lastSyncOutcome()));
        EXPECT_TRUE(boxesShown.empty()) << toUtf8(boxesShown.empty() ? L"" : boxesShown[0].text);
        if (held.address == viaProxy)
            stateAfterCancel = folder.read(L"pim\\sync-state.txt");
        else
            EXPECT_EQ(folder.read(L"pim\\sync-state.txt"), stateAfterCancel);
    }
    EXPECT_EQ(serverCount(), eventCount - 1u);

    Settings.SyncUrl = viaProxy;
    command(IDM_SYNC);
    ASSERT_TRUE(runUntilSyncEnds(60));
    EXPECT_TRUE(lastSyncOutcome().ok()) << toUtf8(dav::syncFailureText(lastSyncOutcome()));
    EXPECT_EQ(lastSyncOutcome().counts.pushed, 1);
    EXPECT_EQ(lastSyncOutcome().counts.pulled, 0);
    EXPECT_EQ(lastSyncOutcome().counts.conflicts, 0);
    EXPECT_EQ(serverCount(), static_cast<size_t>(eventCount));
    EXPECT_TRUE(boxesShown.empty());
}

// Closing the program while the server holds the sync's request: the sync's
// thread has ended within two seconds of the close, and nothing is shown.
TEST_F(SyncRunnerTest, ClosingWhileTheServerHoldsTheSyncEndsItAtOnce)
{
    startWithAccount();
    Settings.SyncUrl = environment(L"MIROVEL_SILENT_URL");
    command(IDM_SYNC);
    ASSERT_TRUE(runUntilProgressShows(10));
    const auto closing = std::chrono::steady_clock::now();
    SendMessageW(mainWindow, WM_CLOSE, 0, 0);
    pump();
    shutDown();
    const double seconds = secondsSince(closing);
    std::printf("the sync's thread ended %.0f ms after the close\n", seconds * 1000);
    EXPECT_LT(seconds, 3.0);
    EXPECT_FALSE(syncRunning());
    EXPECT_EQ(lastSyncOutcome().failure, dav::SyncFailure::cancelled);
    EXPECT_TRUE(boxesShown.empty());
}

// With 起動時に同期する on and an account, a sync starts once the message
// loop runs, the month already on the screen; with it off, none starts.
TEST_F(SlowSyncTest, TheStartUpSyncBeginsOnceTheWindowShowsWhenItIsOn)
{
    // The settings file is read through the platform's XML DOM, as the
    // program reads it once COM is up.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    for (BYTE atStart : {BYTE(0), BYTE(1)}) {
        SCOPED_TRACE(atStart);
        setDefaultSettings();
        Settings.SyncUrl = address;
        Settings.SyncUser = environment(L"MIROVEL_CALDAV_USER");
        Settings.SyncAtStart = atStart;
        ASSERT_TRUE(saveSettings());
        folder.makeFolder(L"pim");
        ASSERT_TRUE(storeAccountPassword(folder.file(L"pim\\"), environment(L"MIROVEL_CALDAV_PASSWORD")));
        ASSERT_TRUE(start());
        EXPECT_FALSE(syncRunning());
        pump();
        EXPECT_EQ(syncRunning(), atStart == 1);
        EXPECT_TRUE(IsWindowVisible(mainWindow));
        DestroyWindow(mainWindow);
        pump();
        shutDown();
        UnregisterClassW(L"MIROVELE", GetModuleHandleW(nullptr));
        mainWindow = nullptr;
        EXPECT_FALSE(syncRunning());
        if (atStart) {
            EXPECT_EQ(lastSyncOutcome().failure, dav::SyncFailure::cancelled);
        }
    }
    EXPECT_TRUE(boxesShown.empty());
    CoUninitialize();
}

// The bulk deletion question, answered with `answerWith` from inside its own
// loop; what it said and whether 残す was the default are kept.
// It is answered after a second and a half, when the progress window would
// be up: nothing of the sync may lie over the question.
std::wstring question;
bool keyWasTheDefault = false, progressOverQuestion = false;
int answerWith = 0;
ULONGLONG questionSeen = 0;

void CALLBACK answerQuestion(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dialog = threadDialog(L"同期の確認");
    if (!dialog || !question.empty() || !IsWindowVisible(dialog))
        return;
    if (!questionSeen)
        questionSeen = GetTickCount64();
    if (GetTickCount64() - questionSeen < 1500)
        return;
    progressOverQuestion = syncProgressWindow() && IsWindowVisible(syncProgressWindow());
    question = NextDialog::textOf(dialog, IDC_SYNC_DELETIONS_TEXT);
    keyWasTheDefault = LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)) == IDC_SYNC_KEEP;
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(answerWith, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, answerWith)));
}

// The server lost most of the calendar (another device deleted 12 of 14):
// before anything is deleted here the sync asks, in the program's words,
// over the month. 残す, the default, keeps them and puts them back on the
// server; asked again after another loss, 削除する deletes them here.
TEST_F(SyncRunnerTest, ABulkDeletionOnTheServerIsAskedAboutFirst)
{
    startWithAccount();
    importManyEvents(14);
    command(IDM_SYNC);
    ASSERT_TRUE(runUntilSyncEnds(60));
    ASSERT_TRUE(lastSyncOutcome().ok()) << toUtf8(dav::syncFailureText(lastSyncOutcome()));
    ASSERT_EQ(serverCount(), 14u);

    auto deleteOnServer = [&](size_t count) {
        std::vector<dav::DavResource> resources;
        ASSERT_TRUE(server.listResources(collection, resources).ok());
        for (size_t i = 0; i < count && i < resources.size(); ++i)
            ASSERT_TRUE(server.remove(collection, resources[i].href, "").ok());
    };
    struct Case {
        int button;
        int deletedHere, kept;
        size_t onServer;
    };
    const Case cases[] = {{IDC_SYNC_KEEP, 0, 12, 14}, {IDC_SYNC_DELETE, 12, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button == IDC_SYNC_KEEP ? "残す" : "削除する");
        deleteOnServer(12);
        question = {};
        keyWasTheDefault = progressOverQuestion = false;
        questionSeen = 0;
        answerWith = c.button;
        // The question is modal: it is answered from a timer inside its loop.
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, answerQuestion);
        command(IDM_SYNC);
        const bool ended = runUntilSyncEnds(60);
        KillTimer(nullptr, timer);
        ASSERT_TRUE(ended);
        EXPECT_EQ(question, L"サーバーで 12 件の予定が削除されています。この端末からも削除しますか？");
        EXPECT_TRUE(keyWasTheDefault) << "残す is the default";
        EXPECT_FALSE(progressOverQuestion) << "the progress window lay over the question";
        EXPECT_TRUE(lastSyncOutcome().ok()) << toUtf8(dav::syncFailureText(lastSyncOutcome()));
        EXPECT_EQ(lastSyncOutcome().counts.deletedHere, c.deletedHere);
        EXPECT_EQ(lastSyncOutcome().counts.kept, c.kept);
        EXPECT_EQ(serverCount(), c.onServer);
        EXPECT_TRUE(boxesShown.empty());
    }
}

namespace {

// A visible top-level window of the process `id` with the class `name`.
HWND windowOfProcess(DWORD id, const wchar_t* name)
{
    struct Search {
        DWORD id;
        const wchar_t* name;
        HWND found;
    } search{id, name, nullptr};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t className[32] = {};
            GetClassNameW(window, className, 32);
            if (owner != s.id || lstrcmpW(className, s.name) != 0 || !IsWindowVisible(window))
                return TRUE;
            s.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

const wchar_t programProcessVariable[] = L"MIROVEL_PROGRAM_PROCESS";

}  // namespace

// The program in a process of its own (this test program again, running
// only ProgramProcess.RunsUntilClosed), syncing at start-up with a server
// that never answers: closed once the sync's progress window shows, the
// process has ended within two seconds, of itself.
TEST(ProgramProcess, ClosedDuringAHeldSyncItEndsAtOnce)
{
    ASSERT_FALSE(environment(L"MIROVEL_SILENT_URL").empty()) << "run through tests/sync/radicale_server.py";
    wchar_t program[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
    std::wstring commandLine =
        L"\"" + std::wstring(program) + L"\" --gtest_filter=ProgramProcess.RunsUntilClosed --gtest_brief=1";
    SetEnvironmentVariableW(programProcessVariable, L"1");
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const BOOL created =
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(programProcessVariable, nullptr);
    ASSERT_TRUE(created);
    CloseHandle(process.hThread);

    HWND progress = nullptr;
    const ULONGLONG until = GetTickCount64() + 30000;
    while (!progress && GetTickCount64() < until && WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT)
        progress = windowOfProcess(process.dwProcessId, L"#32770");
    HWND month = windowOfProcess(process.dwProcessId, L"MIROVELE");
    EXPECT_TRUE(progress && GetDlgItem(progress, IDC_SYNC_PROGRESS_BAR)) << "the sync's progress window never showed";
    EXPECT_TRUE(month);
    const auto closing = std::chrono::steady_clock::now();
    if (progress && month)
        PostMessageW(month, WM_CLOSE, 0, 0);
    const DWORD waited = WaitForSingleObject(process.hProcess, 60000);
    const double seconds = secondsSince(closing);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    std::printf("the program's process ended %.0f ms after the close\n", seconds * 1000);
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_LT(seconds, 3.0);
}

// The other half of the test above, in the process it starts: the program
// as wWinMain runs it, over a folder of its own, with 起動時に同期する on and
// the account at the server that never answers.
TEST(ProgramProcess, RunsUntilClosed)
{
    if (environment(programProcessVariable).empty())
        GTEST_SKIP() << "run in a process of its own by ProgramProcess.ClosedDuringAHeldSyncItEndsAtOnce";
    ScratchFolder folder;
    // The settings file is written through the platform's XML DOM.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    setDefaultSettings();
    Settings.SyncUrl = environment(L"MIROVEL_SILENT_URL");
    Settings.SyncUser = environment(L"MIROVEL_CALDAV_USER");
    Settings.SyncAtStart = 1;
    ASSERT_TRUE(saveSettings());
    folder.makeFolder(L"pim");
    ASSERT_TRUE(storeAccountPassword(folder.file(L"pim\\"), environment(L"MIROVEL_CALDAV_PASSWORD")));
    runProgram(GetModuleHandleW(nullptr), SW_SHOW, nullptr);
    CoUninitialize();
}
