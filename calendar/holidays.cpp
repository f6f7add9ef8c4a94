#include "calendar/holidays.h"

#include "calendar/dates.h"

#include <cmath>

const wchar_t* const holidayNames[HolidayNameCount] = {
    L"元旦",
    L"成人の日",
    L"建国記念の日",
    L"春分の日",
    L"昭和の日",
    L"みどりの日",
    L"憲法記念日",
    L"国民の休日",
    L"こどもの日",
    L"海の日",
    L"敬老の日",
    L"秋分の日",
    L"体育の日",
    L"文化の日",
    L"勤労感謝の日",
    L"天皇誕生日",
    L"振り替え休日",
    L"山の日",
    L"スポーツの日",
    L"皇太子明仁親王の結婚の儀",
    L"昭和天皇の大喪の礼",
    L"即位礼正殿の儀",
    L"皇太子徳仁親王の結婚の儀",
    L"天皇の即位の日",
    L"即位礼正殿の儀の行われる日",
};

namespace {

// Named holidays of one month, in the order the list shows them. At most
// eight fit; no month has more than five.
struct NamedDays {
    struct Day {
        int day;
        HolidayName name;
    };
    Day days[8];
    int count = 0;

    void add(int day, HolidayName name) { days[count++] = {day, name}; }
};

int secondMonday(int year, int month)
{
    int w = weekdayOfDays(daysFromCivil(year, month, 8));
    return w == 1 ? 8 : w == 0 ? 9 : 16 - w;
}

int thirdMonday(int year, int month)
{
    int w = weekdayOfDays(daysFromCivil(year, month, 15));
    return w == 1 ? 15 : w == 0 ? 16 : 23 - w;
}

// The equinox days, as the national observatory's approximations give them:
// the law names the day of the astronomical equinox, which the observatory
// announces each year. Up to 2099 the long-used formula (both floors go
// towards minus infinity, so years before 2000 subtract a negative leap
// term); for 2100 to 2150 the constants published for that century. Beyond
// 2150 no approximation is published, and no day is given rather than a
// wrong one.
enum class Equinox { vernal, autumnal };

const int lastEquinoxYear = 2150;

int equinoxDay(int year, Equinox which)
{
    if (year <= 2099) {
        const double c = which == Equinox::vernal ? 20.69115 : 23.09;
        const double u = year - 2000.0;
        return static_cast<int>(std::floor(c + 0.2421904 * u - std::floor(u * 0.25)));
    }
    if (year > lastEquinoxYear)
        return 0;
    const double c = which == Equinox::vernal ? 21.8510 : 24.2488;
    const int u = year - 1980;
    return static_cast<int>(c + 0.242194 * u) - u / 4;
}

// The holidays the Act names for a month (substitute and national holidays
// are derived from these).
NamedDays namedHolidays(int y, int m)
{
    NamedDays list;
    switch (m) {
    case 1:
        if (y >= 1949) {
            list.add(1, HolidayNewYear);
            list.add(y < 2000 ? 15 : secondMonday(y, 1), HolidayComingOfAge);
        }
        break;
    case 2:
        if (y >= 1967)
            list.add(11, HolidayFoundation);
        if (y >= 2020)
            list.add(23, HolidayEmperor);
        if (y == 1989)
            list.add(24, HolidayFuneral1989);
        break;
    case 3:
        if (y >= 1949)
            if (int day = equinoxDay(y, Equinox::vernal))
                list.add(day, HolidayVernalEquinox);
        break;
    case 4:
        if (y >= 1949)
            list.add(29, y < 1989 ? HolidayEmperor : y < 2007 ? HolidayGreenery : HolidayShowa);
        if (y == 1959)
            list.add(10, HolidayWedding1959);
        break;
    case 5:
        if (y >= 1949) {
            list.add(3, HolidayConstitution);
            if (y >= 2007)
                list.add(4, HolidayGreenery);
            list.add(5, HolidayChildren);
        }
        if (y == 2019)
            list.add(1, HolidayAccession2019);
        break;
    case 6:
        if (y == 1993)
            list.add(9, HolidayWedding1993);
        break;
    case 7:
        if (y >= 1996) {
            int marine = y < 2003 ? 20 : y == 2020 ? 23 : y == 2021 ? 22 : thirdMonday(y, 7);
            list.add(marine, HolidayMarine);
        }
        if (y == 2020)
            list.add(24, HolidaySports);
        if (y == 2021)
            list.add(23, HolidaySports);
        break;
    case 8:
        if (y >= 2016)
            list.add(y == 2020 ? 10 : y == 2021 ? 8 : 11, HolidayMountain);
        break;
    case 9:
        if (y >= 1966)
            list.add(y < 2003 ? 15 : thirdMonday(y, 9), HolidayAged);
        if (y >= 1948)
            if (int day = equinoxDay(y, Equinox::autumnal))
                list.add(day, HolidayAutumnalEquinox);
        break;
    case 10:
        if (y >= 1966 && y < 2000)
            list.add(10, HolidaySportsOld);
        else if (y >= 2000 && y < 2020)
            list.add(secondMonday(y, 10), HolidaySportsOld);
        else if (y >= 2022)
            list.add(secondMonday(y, 10), HolidaySports);
        if (y == 2019)
            list.add(22, HolidayEnthronement2019);
        break;
    case 11:
        if (y >= 1948) {
            list.add(3, HolidayCulture);
            list.add(23, HolidayLabour);
        }
        if (y == 1990)
            list.add(12, HolidayEnthronement1990);
        break;
    case 12:
        if (y >= 1989 && y < 2019)
            list.add(23, HolidayEmperor);
        break;
    }
    return list;
}

bool isNamedHoliday(std::int64_t days)
{
    CivilDate date = civilFromDays(days);
    NamedDays list = namedHolidays(date.year, date.month);
    for (int i = 0; i < list.count; ++i)
        if (list.days[i].day == date.day)
            return true;
    return false;
}

const std::int64_t firstSubstituteRule = daysFromCivil(1973, 4, 12);
const std::int64_t secondSubstituteRule = daysFromCivil(2007, 1, 1);
const std::int64_t firstNationalRule = daysFromCivil(1985, 12, 27);

// The substitute holiday for a named holiday, or 0 (no date) when it has none.
// Until 2006 only the following Monday, when it is not a holiday itself; from
// 2007 the first following day that is no named holiday.
std::int64_t substituteFor(std::int64_t holiday)
{
    if (holiday < firstSubstituteRule || weekdayOfDays(holiday) != 0)
        return 0;
    std::int64_t next = holiday + 1;
    if (holiday < secondSubstituteRule)
        return isNamedHoliday(next) ? 0 : next;
    while (isNamedHoliday(next))
        ++next;
    return next;
}

class ListBuilder {
public:
    explicit ListBuilder(HolidayList& list) : list_(list)
    {
        for (HolidayEntry& entry : list_.entries)
            entry = {0, nullptr};
    }

    bool has(int day) const
    {
        for (int i = 0; i < count_; ++i)
            if (list_.entries[i].day == day)
                return true;
        return false;
    }

    void add(int day, HolidayName name)
    {
        if (count_ < holidayListSize && !has(day))
            list_.entries[count_++] = {static_cast<BYTE>(day), holidayNames[name]};
    }

private:
    HolidayList& list_;
    int count_ = 0;
};

// A day that is no named holiday between two that are. Until 2006 not on a
// Sunday and not on a day that is already a substitute holiday (the caller
// has listed substitutes before it asks).
bool isNationalHoliday(std::int64_t days, const ListBuilder& listed, int dayOfMonth)
{
    if (days < firstNationalRule || isNamedHoliday(days))
        return false;
    if (!isNamedHoliday(days - 1) || !isNamedHoliday(days + 1))
        return false;
    if (days < secondSubstituteRule && (weekdayOfDays(days) == 0 || listed.has(dayOfMonth)))
        return false;
    return true;
}

}  // namespace

// The list shows each named holiday in the order above, a substitute that
// falls on the very next day right behind its holiday, other substitutes after
// the named holidays, and national holidays last, except 4 May, which keeps
// its place between the two May holidays around it.
int computeHolidays(const SYSTEMTIME& date, HolidayList& list)
{
    const int y = date.wYear;
    const int m = date.wMonth;
    ListBuilder builder(list);
    const std::int64_t firstOfMonth = daysFromCivil(y, m, 1);
    const int days = daysInMonth(y, m);
    auto inMonth = [&](std::int64_t d) { return d >= firstOfMonth && d < firstOfMonth + days; };
    auto dayOf = [&](std::int64_t d) { return static_cast<int>(d - firstOfMonth) + 1; };

    std::int64_t later[8];
    int laterCount = 0;

    // A holiday late in the previous month can hand its substitute to this one.
    CivilDate previous = civilFromDays(firstOfMonth - 1);
    NamedDays before = namedHolidays(previous.year, previous.month);
    for (int i = 0; i < before.count; ++i) {
        std::int64_t substitute = substituteFor(daysFromCivil(previous.year, previous.month, before.days[i].day));
        if (substitute && inMonth(substitute))
            later[laterCount++] = substitute;
    }

    NamedDays named = namedHolidays(y, m);
    for (int i = 0; i < named.count; ++i) {
        const int day = named.days[i].day;
        if (m == 5 && day == 5) {
            std::int64_t fourth = firstOfMonth + 3;
            if (isNationalHoliday(fourth, builder, 4))
                builder.add(4, HolidayNational);
        }
        builder.add(day, named.days[i].name);
        std::int64_t substitute = substituteFor(firstOfMonth + day - 1);
        if (!substitute || !inMonth(substitute))
            continue;
        if (dayOf(substitute) == day + 1)
            builder.add(day + 1, HolidaySubstitute);
        else if (laterCount < 8)
            later[laterCount++] = substitute;
    }
    for (int i = 0; i < laterCount; ++i)
        builder.add(dayOf(later[i]), HolidaySubstitute);

    for (int day = 1; day <= days; ++day)
        if (!builder.has(day) && isNationalHoliday(firstOfMonth + day - 1, builder, day))
            builder.add(day, HolidayNational);
    return 1;
}
