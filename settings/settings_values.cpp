#include "settings/settings_values.h"

#include <cwchar>

const ColourKey colourKeys[colourKeyCount] = {
    {L"BaseBg", &SettingsRecord::BaseBg},         {L"DayBgTop", &SettingsRecord::DayBgTop},
    {L"DayBgBtm", &SettingsRecord::DayBgBtm},     {L"WeekBgTop", &SettingsRecord::WeekBgTop},
    {L"WeekBgBtm", &SettingsRecord::WeekBgBtm},   {L"TodayBgTop", &SettingsRecord::TodayBgTop},
    {L"TodayBgBtm", &SettingsRecord::TodayBgBtm}, {L"WeekDayFg", &SettingsRecord::WeekDayFg},
    {L"SundayFg", &SettingsRecord::SundayFg},     {L"SatdayFg", &SettingsRecord::SatdayFg},
    {L"HolidayFg", &SettingsRecord::HolidayFg},   {L"DayInfFg", &SettingsRecord::DayInfFg},
    {L"TimeBarBg", &SettingsRecord::TimeBarBg},   {L"Cursor", &SettingsRecord::Cursor},
    {L"YMHeadFg", &SettingsRecord::YMHeadFg},     {L"YoteiDefFg", &SettingsRecord::YoteiDefFg},
};

const NumberKey numberKeys[numberKeyCount] = {
    {L"FirstDayWeek", &SettingsRecord::FirstDayWeek},
    {L"BarStartTime", &SettingsRecord::BarStartTime},
    {L"BarEndTime", &SettingsRecord::BarEndTime},
    {L"MDayCellWidth", &SettingsRecord::MDayCellWidth},
    {L"MDayCellHeight", &SettingsRecord::MDayCellHeight},
    {L"MHeadCellHeight", &SettingsRecord::MHeadCellHeight},
    {L"TimeBarHeight", &SettingsRecord::TimeBarHeight},
    {L"FSHead", &SettingsRecord::FSHead},
    {L"FSMonDay", &SettingsRecord::FSMonDay},
    {L"FSDayInfL", &SettingsRecord::FSDayInfL},
    {L"FSDayInfS", &SettingsRecord::FSDayInfS},
    {L"FSYotei", &SettingsRecord::FSYotei},
};

const wchar_t faceNameKey[] = L"BaseFontName";

namespace {

// The longest face name the platform's font description can carry.
const size_t longestFaceName = 31;

// Signed decimal as the C runtime reads it: leading blanks and a sign, up to
// the first non-digit; an empty or digitless text is 0.
long decimalOf(const std::wstring& text)
{
    return std::wcstol(text.c_str(), nullptr, 10);
}

} // namespace

COLORREF colourValue(const std::wstring& value)
{
    std::wstring components[3];
    size_t index = 0;
    for (wchar_t c : value) {
        if (c == L' ')
            continue;
        if (c == L',') {
            if (++index >= 3)
                break;  // a fourth component is ignored
            continue;
        }
        if (components[index].size() < 4)
            components[index].push_back(c);
    }
    COLORREF colour = 0;
    for (int i = 0; i < 3; ++i) {
        long n = decimalOf(components[i]);
        BYTE part = n >= 256 ? 0 : static_cast<BYTE>(n & 0xFF);
        colour |= static_cast<COLORREF>(part) << (8 * i);
    }
    return colour;
}

std::optional<BYTE> numberValue(const std::wstring& text)
{
    long n = decimalOf(text);
    if (n >= 255)
        return std::nullopt;
    return static_cast<BYTE>(n & 0xFF);
}

bool faceNameFits(const std::wstring& name)
{
    return name.size() <= longestFaceName;
}
