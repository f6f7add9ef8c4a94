// A store over a calendar file in a folder of its own, in Tokyo time (no
// daylight saving) at a fixed moment, with helpers to read a month as the
// program does.
#pragma once

#include "base/utf8.h"
#include "platform/pim/ics_text.h"
#include "platform/pim/ics_time.h"
#include "platform/pim/restriction.h"
#include "platform/pim/store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace pimtest {

namespace fs = std::filesystem;

// Binary mode keeps the CRLF line ends as they are on disk, so tests can compare bytes. A file
// that can't be opened gives an empty string, not an error.
inline std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const fs::path& p, const std::string& text)
{
    // Without binary mode each "\r\n" would reach the disk as "\r\r\n" on Windows. The stream
    // closes on return, so the text is complete before the store opens the file.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string calendarOf(const std::string& events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// The lines must be empty or end in CRLF, since nothing is put between them and END:VEVENT. Two
// events with one uid make a series and its override.
inline std::string event(const std::string& uid, const std::string& lines)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\n" + lines + "END:VEVENT\r\n";
}

inline double ole(int y, int m, int d, int h = 0, int mi = 0)
{
    return pim::oleFromSeconds(pim::makeWall(y, m, d, h, mi));
}

// The end of the range comes first and its start second.
inline std::wstring restrictionFor(double nextMonthStart, double monthStart)
{
    return pim::restrictionText(nextMonthStart, monthStart);
}

struct Seen {
    std::string subject;
    std::string start, end;  // YYYYMMDDTHHMMSS
    bool recurring;
    std::uint32_t oid;
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A folder of this run's own: the same tests may run at once in
        // another machine zone.
        folder = fs::temp_directory_path() / (std::string("mvpim-") + info->test_suite_name() + "-" + info->name() +
                                              "-" + std::to_string(std::random_device{}()));
        fs::remove_all(folder);
        fs::create_directories(folder / "pim");
        file = pim::calendarFileIn(folder);
        options.calendarFile = file;
        options.zone = pim::fixedTimeZone(9 * 3600);
        options.utcNow = [] { return pim::makeWall(2009, 4, 1, 3, 0); };
    }
    void TearDown() override
    {
        session.reset();
        items.reset();
        app.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // The program's start-up: application, logon, folder, items, expansion.
    pim::HResult open()
    {
        // The first negative result ends the start-up and is returned, which may leave items null.
        pim::HResult hr = pim::createApplication(options, app);
        if (hr < 0)
            return hr;
        if ((hr = app->Logon(nullptr)) < 0)
            return hr;
        std::shared_ptr<pim::Folder> folderHandle;
        if ((hr = app->GetDefaultFolder(pim::folderCalendar, folderHandle)) < 0)
            return hr;
        if ((hr = folderHandle->get_Items(items)) < 0)
            return hr;
        return items->put_IncludeRecurrences(true);
    }

    // Needs a successful open() first, because it works on items.
    std::vector<std::shared_ptr<pim::Appointment>> month(int y, int m)
    {
        // December runs into the next year: (2009, 12) ends at 1 January 2010.
        int ny = m == 12 ? y + 1 : y, nm = m == 12 ? 1 : m + 1;
        std::shared_ptr<pim::ItemCollection> restricted;
        EXPECT_EQ(items->Restrict(restrictionFor(ole(ny, nm, 1), ole(y, m, 1)), restricted), pim::resultOk);
        std::vector<std::shared_ptr<pim::Appointment>> out;
        if (!restricted)
            return out;
        int count = 0;
        EXPECT_EQ(restricted->get_Count(count), pim::resultOk);
        // The collection counts from 1, not 0.
        for (int i = 1; i <= count; ++i) {
            std::shared_ptr<pim::Appointment> a;
            EXPECT_EQ(restricted->Item(i, a), pim::resultOk);
            out.push_back(a);
        }
        return out;
    }

    static Seen seen(pim::Appointment& a)
    {
        Seen s{};
        std::wstring subject;
        double start, end;
        bool recurring;
        a.get_Subject(subject);
        a.get_Start(start);
        a.get_End(end);
        a.get_IsRecurring(recurring);
        a.get_Oid(s.oid);
        s.subject = toUtf8(subject);
        s.start = pim::formatIcsDateTime(pim::secondsFromOle(start), false);
        s.end = pim::formatIcsDateTime(pim::secondsFromOle(end), false);
        s.recurring = recurring;
        return s;
    }

    // One line for each appointment in the store's own order, as "週例
    // 20090406T100000-20090406T110000 R", so comparing the lists checks the order too.
    std::vector<std::string> monthSummary(int y, int m)
    {
        std::vector<std::string> out;
        for (auto& a : month(y, m)) {
            Seen s = seen(*a);
            out.push_back(s.subject + " " + s.start + "-" + s.end + (s.recurring ? " R" : ""));
        }
        return out;
    }

    fs::path folder, file;
    // Read by open(), so a test can still change it after SetUp.
    pim::StoreOptions options;
    std::shared_ptr<pim::Application> app;
    std::shared_ptr<pim::ItemCollection> items;
    std::shared_ptr<void> session;
};

}  // namespace pimtest
