/*
 * Holds the tables that tie each key to its field and limits, and the rules that turn file text
 * into values or refuse them. Loading and saving go through the same tables, so both use one
 * spelling and one range per key. The functions change no settings themselves: a refusal is only
 * reported, and the caller chooses what stands instead. Colours are not refused; any text gives
 * one.
 */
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

// The limits are inclusive and apply to one value at a time; the order of the two bar hours is
// left to barHoursFit.
const NumberKey numberKeys[numberKeyCount] = {
    {L"FirstDayWeek", &SettingsRecord::FirstDayWeek, 0, 6},
    {L"BarStartTime", &SettingsRecord::BarStartTime, 0, 23},
    {L"BarEndTime", &SettingsRecord::BarEndTime, 0, 23},
    {L"MDayCellWidth", &SettingsRecord::MDayCellWidth, 1, 254},
    {L"MDayCellHeight", &SettingsRecord::MDayCellHeight, 1, 254},
    {L"MHeadCellHeight", &SettingsRecord::MHeadCellHeight, 1, 254},
    {L"TimeBarHeight", &SettingsRecord::TimeBarHeight, 1, 254},
    {L"FSHead", &SettingsRecord::FSHead, 1, 254},
    {L"FSMonDay", &SettingsRecord::FSMonDay, 1, 254},
    {L"FSDayInfL", &SettingsRecord::FSDayInfL, 1, 254},
    {L"FSDayInfS", &SettingsRecord::FSDayInfS, 1, 254},
    {L"FSYotei", &SettingsRecord::FSYotei, 1, 254},
};

const wchar_t faceNameKey[] = L"BaseFontName";

// These three stand apart from numberKeys because saveSettings writes that whole table, but these
// only when they are not at their default.
const NumberKey rokuyoKey = {L"Rokuyo", &SettingsRecord::ShowRokuyo, 0, 1};
const NumberKey eraYearsKey = {L"YMHeadEra", &SettingsRecord::YMHeadEra, 0, 1};
const NumberKey syncAtStartKey = {L"SyncAtStart", &SettingsRecord::SyncAtStart, 0, 1};

namespace {

// The longest face name the platform's font description can carry.
const size_t longestFaceName = 31;

// Signed decimal as the C runtime reads it: leading blanks and a sign, up to
// the first non-digit; an empty or digitless text is 0.
long decimalOf(const std::wstring& text)
{
    return std::wcstol(text.c_str(), nullptr, 10);
}

}  // namespace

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
        // Only the first four characters other than spaces count, so "12345" is read as 1234.
        if (components[index].size() < 4)
            components[index].push_back(c);
    }
    COLORREF colour = 0;
    for (int i = 0; i < 3; ++i) {
        long n = decimalOf(components[i]);
        // 256 and above become 0, while a negative number keeps its low byte, so -1 gives 255.
        // "255,128,300" gives 255, 128 and 0, that is 0x000080FF with red in the lowest byte.
        BYTE part = n >= 256 ? 0 : static_cast<BYTE>(n & 0xFF);
        colour |= static_cast<COLORREF>(part) << (8 * i);
    }
    return colour;
}

// Stricter than the colours: between outer blanks only digits may stand, so a sign or an inner
// blank refuses the whole text. With a limit of 23, " 07 " gives 7 and "24" is refused at its
// second digit.
std::optional<BYTE> numberValue(const std::wstring& text, const NumberKey& key)
{
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return std::nullopt;
    const size_t last = text.find_last_not_of(L" \t");
    unsigned value = 0;
    for (size_t i = first; i <= last; ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(text[i] - L'0');
        if (value > key.most)
            return std::nullopt;  // also keeps a long run of digits from overflowing
    }
    if (value < key.least)
        return std::nullopt;
    return static_cast<BYTE>(value);
}

bool numberFits(const NumberKey& key, BYTE value)
{
    return value >= key.least && value <= key.most;
}

bool barHoursFit(BYTE start, BYTE end)
{
    // Equal hours are refused too, so the bar spans at least one hour.
    return start < end;
}

bool faceNameFits(const std::wstring& name)
{
    // Counts UTF-16 units, so a surrogate pair takes two of the 31.
    return name.size() <= longestFaceName;
}

bool faceNameValid(const std::wstring& name)
{
    if (name.empty() || !faceNameFits(name))
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const wchar_t c = name[i];
        // XML 1.0 cannot carry 0xFFFE, 0xFFFF or most control characters even as references, so a
        // name holding one would make the saved document unreadable.
        if (c < 0x20 || c == 0x7F || c == 0xFFFE || c == 0xFFFF)
            return false;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000) {
            ++i;  // a surrogate pair: one character
            continue;
        }
        if (c >= 0xD800 && c < 0xE000)
            return false;  // a lone surrogate
    }
    return true;
}

bool addressNamesUser(const std::wstring& address)
{
    const size_t scheme = address.find(L"://");
    const size_t start = scheme == std::wstring::npos ? 0 : scheme + 3;
    const size_t end = address.find_first_of(L"/?#", start);
    return address.find(L'@', start) < (end == std::wstring::npos ? address.size() : end);
}

bool accountTextValid(const std::wstring& text)
{
    // Empty text passes; callers that need an address test for that themselves.
    if (text.size() > longestAccountText)
        return false;
    for (wchar_t c : text)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}
