// Writers in separate processes: the program's own saves in two other
// processes while this one imports, all into one large store. Nobody's
// change is lost, every writer is told the truth, and the backup is a
// whole calendar.
#include "base/files.h"
#include "platform/pim/calendar_file.h"
#include "tests/pim/store_fixture.h"

#include <windows.h>

using namespace pimtest;
using pim::resultOk;

namespace {

// Starts the store writer beside this test program.
HANDLE startWriter(const fs::path& file, const std::string& start, int count)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path writer = fs::path(self).parent_path() / "pim_store_writer.exe";
    std::wstring command =
        L"\"" + writer.wstring() + L"\" \"" + file.wstring() + L"\" " + fromUtf8(start) + L" " + std::to_wstring(count);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(writer.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

}  // namespace

TEST_F(StoreTest, WritersInOtherProcessesLoseNothing)
{
    // A store large enough that reading and writing it takes a while.
    std::string events;
    for (int i = 0; i < 3000; ++i) {
        char lines[160];
        std::snprintf(lines, sizeof lines, "DTSTART:2008%02d%02dT%02d0000\r\nSUMMARY:既存の予定 %d\r\n", i % 12 + 1,
                      i % 28 + 1, i % 24, i);
        events += event("old-" + std::to_string(i), lines);
    }
    writeFile(file, calendarOf(events));
    const int perWriter = 20;
    HANDLE writers[] = {startWriter(file, "20090410T000000", perWriter),
                        startWriter(file, "20090420T000000", perWriter)};
    for (HANDLE w : writers)
        ASSERT_NE(w, nullptr);

    // The imports begin once a writer has saved, so that they meet the
    // writers' other saves.
    const FileStamp before = fileStamp(file);
    for (int waited = 0; fileStamp(file) == before && waited < 60000; waited += 10)
        Sleep(10);
    ASSERT_EQ(open(), resultOk);
    for (int i = 0; i < perWriter; ++i) {
        char lines[80];
        std::snprintf(lines, sizeof lines, "DTSTART:200904%02dT120000\r\nSUMMARY:imported\r\n", i + 1);
        pim::ImportSummary summary;
        ASSERT_EQ(app->ImportCalendar(calendarOf(event("imported-" + std::to_string(i), lines)), summary), resultOk);
        EXPECT_EQ(summary.added, 1);
    }
    for (HANDLE w : writers) {
        ASSERT_EQ(WaitForSingleObject(w, 120000), WAIT_OBJECT_0);
        DWORD code = 1;
        GetExitCodeProcess(w, &code);
        CloseHandle(w);
        EXPECT_EQ(code, 0u) << "a writer was told its save failed";
    }

    ASSERT_EQ(open(), resultOk);
    auto april = month(2009, 4);
    EXPECT_EQ(april.size(), static_cast<size_t>(3 * perWriter));
    std::vector<std::string> starts;
    for (auto& a : april)
        starts.push_back(seen(*a).start);
    for (int i = 0; i < perWriter; ++i) {
        char at[3][20];
        std::snprintf(at[0], sizeof at[0], "200904%02dT120000", i + 1);
        std::snprintf(at[1], sizeof at[1], "20090410T00%02d00", i);
        std::snprintf(at[2], sizeof at[2], "20090420T00%02d00", i);
        for (const char* s : at)
            EXPECT_NE(std::find(starts.begin(), starts.end(), s), starts.end()) << s << " is gone";
    }
    EXPECT_EQ(month(2008, 6).size(), 250u);
    pim::IcsComponent backup;
    EXPECT_EQ(pim::parseCalendarText(readFile(backupFileFor(file)), backup), pim::IcsParseResult::ok);
    EXPECT_NE(readFile(backupFileFor(file)).find("END:VCALENDAR\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(temporaryFileFor(file)));
}
