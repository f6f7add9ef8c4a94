/*
 * Holds the values that the settings sheet's pages edit and moves them to and from the stored
 * ones. beginSettingsEdit fills the copy, commitSettingsEdit and commitAccountEdit write their own
 * parts back, and endSettingsEdit empties it. commitSettingsEdit goes by two tables of member
 * pointers, so a newly editable colour or number must be listed there or its edit is dropped.
 */
#include "dialogs/working_copy.h"

#include "platform/pim_volume.h"
#include "settings/account_password.h"

#include <windows.h>

#include <new>

SettingsRecord workingSettings{};
std::deque<CategoryColour> workingCategoryColours;
bool settingsChanged = false;
PasswordEdit workingPassword;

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
    &SettingsRecord::YMHeadEra,    &SettingsRecord::SyncAtStart,
};

void wipe(std::wstring& text)
{
    // The characters are overwritten first, since clear only sets the length to zero and can leave
    // them in the buffer.
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

} // namespace

void beginSettingsEdit()
{
    workingSettings = Settings;
    workingCategoryColours.clear();
    try {
        // An entry without a name is copied with an empty one: leaving it out would shift the
        // later colours by one place when they are committed.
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
    // The copy may be the shorter list when memory ran out: with five stored entries and three
    // copied, the last two keep their colours.
    auto stored = categoryColours.begin();
    for (const CategoryColour& entry : workingCategoryColours) {
        if (stored == categoryColours.end())
            break;
        stored->colour = entry.colour;
        ++stored;
    }
}

bool commitAccountEdit()
{
    Settings.SyncUrl = workingSettings.SyncUrl;
    Settings.SyncUser = Settings.SyncUrl.empty() ? std::wstring() : workingSettings.SyncUser;
    bool stored = true;
    const std::wstring folder = pimFolderPath();
    // An empty URL or a password typed as empty removes the kept one, and other typed text
    // replaces it. A password not typed into is left alone, and `stored` stays true.
    if (Settings.SyncUrl.empty() || (workingPassword.typed && workingPassword.text.empty()))
        stored = removeAccountPassword(folder);
    else if (workingPassword.typed)
        stored = storeAccountPassword(folder, workingPassword.text);
    wipe(workingPassword.text);
    // With this down, a later commit leaves the kept password alone unless the page takes a newly
    // typed one or the URL is empty.
    workingPassword.typed = false;
    return stored;
}

void endSettingsEdit()
{
    wipe(workingPassword.text);
    workingPassword.typed = false;
    workingSettings = SettingsRecord{};
    workingCategoryColours.clear();
}
