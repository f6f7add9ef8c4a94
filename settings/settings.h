// The user's settings: one program-wide record, read by every view.
#pragma once

#include "base/wintypes.h"

#include <string>

struct SettingsRecord {
    // Colours, 0x00BBGGRR.
    COLORREF BaseBg;
    COLORREF DayBgTop;
    COLORREF DayBgBtm;
    COLORREF WeekBgTop;
    COLORREF WeekBgBtm;
    COLORREF TodayBgTop;
    COLORREF TodayBgBtm;
    COLORREF WeekDayFg;
    COLORREF SundayFg;
    COLORREF SatdayFg;
    COLORREF HolidayFg;
    COLORREF DayInfFg;
    COLORREF TimeBarBg;
    COLORREF Cursor;
    COLORREF YMHeadFg;
    COLORREF YoteiDefFg;
    // Small numbers; sizes in 96-dpi layout units, font sizes in points.
    BYTE FirstDayWeek;
    BYTE BarStartTime;
    BYTE BarEndTime;
    BYTE MDayCellWidth;
    BYTE MDayCellHeight;
    BYTE MHeadCellHeight;
    BYTE TimeBarHeight;
    BYTE FSHead;
    BYTE FSMonDay;
    BYTE FSTimeBar;  // never stored: always the default
    BYTE FSDayInfL;
    BYTE FSDayInfS;
    BYTE FSYotei;
    std::wstring BaseFontName;
    // 1: the 六曜 beside the day in the day panel and the week view's days.
    BYTE ShowRokuyo;
    // The headings' years: 0 Gregorian (西暦), 1 in Japanese eras (和暦).
    BYTE YMHeadEra;
    // The calendar server the store syncs with, and the user there; both
    // empty when there is no account (its password is kept apart, see
    // account_password.h).
    std::wstring SyncUrl;
    std::wstring SyncUser;
    // 1: a sync starts once the month shows at start-up (with an account).
    BYTE SyncAtStart;

    bool operator==(const SettingsRecord&) const = default;
};

extern SettingsRecord Settings;

// The record as a first start has it.
SettingsRecord defaultSettings();
void setDefaultSettings();
