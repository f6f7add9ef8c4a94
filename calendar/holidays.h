// The Japanese public holidays of one month, as the Public Holiday Act gives
// them for each date since it came into force on 20 July 1948: the named
// holidays, the substitute holiday after a holiday on a Sunday, and the
// national holiday between two holidays.
#pragma once

#include "base/wintypes.h"

struct HolidayEntry {
    BYTE day;             // day of the month; 0 marks an empty entry
    const wchar_t* name;  // one of holidayNames, null in an empty entry
};

const int holidayListSize = 10;

struct HolidayList {
    HolidayEntry entries[holidayListSize];
};

// The names every entry points to. The first seventeen keep their historic
// order; the names of later amendments follow.
enum HolidayName {
    HolidayNewYear,           // 元旦
    HolidayComingOfAge,       // 成人の日
    HolidayFoundation,        // 建国記念の日
    HolidayVernalEquinox,     // 春分の日
    HolidayShowa,             // 昭和の日
    HolidayGreenery,          // みどりの日
    HolidayConstitution,      // 憲法記念日
    HolidayNational,          // 国民の休日
    HolidayChildren,          // こどもの日
    HolidayMarine,            // 海の日
    HolidayAged,              // 敬老の日
    HolidayAutumnalEquinox,   // 秋分の日
    HolidaySportsOld,         // 体育の日
    HolidayCulture,           // 文化の日
    HolidayLabour,            // 勤労感謝の日
    HolidayEmperor,           // 天皇誕生日
    HolidaySubstitute,        // 振り替え休日
    HolidayMountain,          // 山の日
    HolidaySports,            // スポーツの日
    HolidayWedding1959,       // 皇太子明仁親王の結婚の儀
    HolidayFuneral1989,       // 昭和天皇の大喪の礼
    HolidayEnthronement1990,  // 即位礼正殿の儀
    HolidayWedding1993,       // 皇太子徳仁親王の結婚の儀
    HolidayAccession2019,     // 天皇の即位の日
    HolidayEnthronement2019,  // 即位礼正殿の儀の行われる日
    HolidayNameCount
};

extern const wchar_t* const holidayNames[HolidayNameCount];

// Fills the list with the holidays of the year and month of `date` (day and
// time ignored), in the order the rules produce them. Always returns 1.
int computeHolidays(const SYSTEMTIME& date, HolidayList& list);
