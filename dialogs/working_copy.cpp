#include "dialogs/working_copy.h"

#include <new>

SettingsRecord workingSettings{};
std::deque<CategoryColour> workingCategoryColours;
bool settingsChanged = false;

namespace {

// The settings the sheet's pages edit; nothing else is ever committed.
constexpr COLORREF SettingsRecord::*committedColours[] = {
    &SettingsRecord::BaseBg,     &SettingsRecord::DayBgTop,   &SettingsRecord::DayBgBtm,
    &SettingsRecord::WeekBgTop,  &SettingsRecord::WeekBgBtm,  &SettingsRecord::TodayBgTop,
    &SettingsRecord::TodayBgBtm, &SettingsRecord::WeekDayFg,  &SettingsRecord::SundayFg,
    &SettingsRecord::SatdayFg,   &SettingsRecord::HolidayFg,  &SettingsRecord::DayInfFg,
    &SettingsRecord::Cursor,     &SettingsRecord::YMHeadFg,   &SettingsRecord::YoteiDefFg,
};
constexpr BYTE SettingsRecord::*committedNumbers[] = {
    &SettingsRecord::FirstDayWeek, &SettingsRecord::BarStartTime, &SettingsRecord::BarEndTime,
    &SettingsRecord::ShowRokuyo,
    &SettingsRecord::YMHeadEra,
};

} // namespace

void beginSettingsEdit()
{
    workingSettings = Settings;
    workingCategoryColours.clear();
    try {
        for (const CategoryColour& entry : categoryColours)
            workingCategoryColours.push_back({entry.identifier, entry.name.value_or(std::wstring()), entry.colour});
    } catch (const std::bad_alloc&) {
        // The rest of the categories stay out of the sheet.
    }
}

void commitSettingsEdit()
{
    for (COLORREF SettingsRecord::*field : committedColours)
        Settings.*field = workingSettings.*field;
    for (BYTE SettingsRecord::*field : committedNumbers)
        Settings.*field = workingSettings.*field;
    auto stored = categoryColours.begin();
    for (const CategoryColour& entry : workingCategoryColours) {
        if (stored == categoryColours.end())
            break;
        stored->colour = entry.colour;
        ++stored;
    }
}

void endSettingsEdit()
{
    workingSettings = SettingsRecord{};
    workingCategoryColours.clear();
}
