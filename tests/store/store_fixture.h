// A data folder with a calendar written by the test, opened as start-up
// opens it, and the month built from it.
#pragma once

#include "base/clock.h"
#include "calendar/dates.h"
#include "calendar/month_grid.h"
#include "settings/settings.h"
#include "store/data_sources.h"
#include "store/month_query.h"
#include "store/poom_session.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>

inline std::string calendarText(const std::string& events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirovel//tests//JA\r\n" + events + "END:VCALENDAR\r\n";
}

// One VEVENT; `lines` are its other properties, each ending in CRLF.
inline std::string vevent(const std::string& uid, const std::string& lines)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\n" + lines + "END:VEVENT\r\n";
}

inline SYSTEMTIME monthOf(int year, int month)
{
    return dateAt(year, month, 1);
}

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDefaultSettings();
        SYSTEMTIME today = monthOf(2009, 4);
        today.wDay = 15;
        fixLocalNow(&today);
        poomStoreOptions = {};
        monthGrid.cursor = noCursor;
    }
    void TearDown() override
    {
        closeDataSources();
        poomStoreOptions = {};
        fixLocalNow(nullptr);
    }

    // Writes the calendar and opens everything; 0 or the failing message.
    int open(const std::string& events)
    {
        folder.makeFolder(L"pim");
        folder.write(L"pim\\calendar.ics", calendarText(events));
        return openDataSources(nullptr);
    }

    const DayCell& cellOf(int day) const { return monthGrid.cells[cellOfDay(day)]; }

    ScratchFolder folder;
};
