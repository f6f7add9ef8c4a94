/*
 * Holds the one shared settings record and the defaults that loading starts from and saving falls
 * back on.
 */
#include "settings/settings.h"

SettingsRecord Settings;

SettingsRecord defaultSettings()
{
    // The numeric members start out indeterminate here, so a field added to the record needs its
    // own line below. The account strings start empty, which means no account.
    SettingsRecord record;
    record.BaseBg = RGB(255, 250, 205);
    record.DayBgTop = RGB(255, 255, 255);
    record.DayBgBtm = RGB(163, 197, 58);
    record.WeekBgTop = RGB(255, 255, 255);
    record.WeekBgBtm = RGB(163, 197, 58);
    record.TodayBgTop = RGB(255, 255, 255);
    record.TodayBgBtm = RGB(255, 99, 71);
    record.WeekDayFg = RGB(112, 128, 144);
    record.SundayFg = RGB(255, 0, 0);
    record.SatdayFg = RGB(0, 0, 255);
    record.HolidayFg = RGB(255, 0, 0);
    record.DayInfFg = RGB(255, 255, 255);
    record.TimeBarBg = RGB(255, 255, 255);
    record.Cursor = RGB(255, 99, 71);
    record.YMHeadFg = RGB(0, 0, 0);
    record.YoteiDefFg = RGB(128, 0, 0);
    record.FirstDayWeek = 0;
    // The start must stay below the end: both reader and writer fall back on this pair.
    record.BarStartTime = 8;
    record.BarEndTime = 20;
    record.MDayCellWidth = 30;
    record.MDayCellHeight = 21;
    record.MHeadCellHeight = 14;
    record.TimeBarHeight = 30;
    record.FSHead = 8;
    record.FSMonDay = 10;
    record.FSTimeBar = 8;
    record.FSDayInfL = 11;
    record.FSDayInfS = 8;
    record.FSYotei = 9;
    record.BaseFontName = L"Tahoma";
    record.ShowRokuyo = 0;
    record.YMHeadEra = 0;
    record.SyncAtStart = 0;
    return record;
}

void setDefaultSettings()
{
    // Replaces the whole record, the account included.
    Settings = defaultSettings();
}
