#include "settings/settings.h"

SettingsRecord Settings;

void setDefaultSettings()
{
    Settings.BaseBg = RGB(255, 250, 205);
    Settings.DayBgTop = RGB(255, 255, 255);
    Settings.DayBgBtm = RGB(163, 197, 58);
    Settings.WeekBgTop = RGB(255, 255, 255);
    Settings.WeekBgBtm = RGB(163, 197, 58);
    Settings.TodayBgTop = RGB(255, 255, 255);
    Settings.TodayBgBtm = RGB(255, 99, 71);
    Settings.WeekDayFg = RGB(112, 128, 144);
    Settings.SundayFg = RGB(255, 0, 0);
    Settings.SatdayFg = RGB(0, 0, 255);
    Settings.HolidayFg = RGB(255, 0, 0);
    Settings.DayInfFg = RGB(255, 255, 255);
    Settings.TimeBarBg = RGB(255, 255, 255);
    Settings.Cursor = RGB(255, 99, 71);
    Settings.YMHeadFg = RGB(0, 0, 0);
    Settings.YoteiDefFg = RGB(128, 0, 0);
    Settings.FirstDayWeek = 0;
    Settings.BarStartTime = 8;
    Settings.BarEndTime = 20;
    Settings.MDayCellWidth = 30;
    Settings.MDayCellHeight = 21;
    Settings.MHeadCellHeight = 14;
    Settings.TimeBarHeight = 30;
    Settings.FSHead = 8;
    Settings.FSMonDay = 10;
    Settings.FSTimeBar = 8;
    Settings.FSDayInfL = 11;
    Settings.FSDayInfS = 8;
    Settings.FSYotei = 9;
    Settings.BaseFontName = L"Tahoma";
}
