/*
 * Keeps the working copy that the sheet's pages edit, and compares and stores it through one table
 * of settings. The table's part column splits the work: commitSheet stores the sheet's rows,
 * commitAccount the account's, and sheetChanged looks at both. Category colours are not in the
 * table; they are paired with the stored list by position, so neither list may be reordered or
 * lose an entry while the sheet runs. Pages reach the state through a pointer kept in their
 * window, which they do not own.
 */
#include "dialogs/sheet_state.h"

#include "platform/pim_volume.h"
#include "settings/account_password.h"

#include <commctrl.h>

#include <new>

namespace {

// The account's settings are stored by "今すぐ同期" as well, before OK.
enum class Part { sheet, account };

// One row per setting the sheet edits: how the working copy's value is told
// from the stored one, and how it is stored. Nothing else is ever committed.
struct CommittedSetting {
    bool (*differs)(const SettingsRecord& working, const SettingsRecord& stored);
    void (*store)(const SettingsRecord& working, SettingsRecord& stored);
    Part part;
};

// A setting stored as the page left it.
template <auto field>
constexpr CommittedSetting asIs(Part part = Part::sheet)
{
    // The field is a template argument, so the lambdas capture nothing and convert to the plain
    // function pointers of the row.
    return {[](const SettingsRecord& working, const SettingsRecord& stored) { return working.*field != stored.*field; },
            [](const SettingsRecord& working, SettingsRecord& stored) { stored.*field = working.*field; }, part};
}

// An account has a user only with its URL.
std::wstring accountUser(const SettingsRecord& record)
{
    return record.SyncUrl.empty() ? std::wstring() : record.SyncUser;
}

// A setting without a row here can be edited in the working copy, but it neither counts as a
// change nor gets stored. Rows are the sheet's unless marked as the account's.
const CommittedSetting committedSettings[] = {
    // 背景色, 文字色 and カテゴリ色's 未設定時の色.
    asIs<&SettingsRecord::BaseBg>(),
    asIs<&SettingsRecord::DayBgTop>(),
    asIs<&SettingsRecord::DayBgBtm>(),
    asIs<&SettingsRecord::WeekBgTop>(),
    asIs<&SettingsRecord::WeekBgBtm>(),
    asIs<&SettingsRecord::TodayBgTop>(),
    asIs<&SettingsRecord::TodayBgBtm>(),
    asIs<&SettingsRecord::WeekDayFg>(),
    asIs<&SettingsRecord::SundayFg>(),
    asIs<&SettingsRecord::SatdayFg>(),
    asIs<&SettingsRecord::HolidayFg>(),
    asIs<&SettingsRecord::DayInfFg>(),
    asIs<&SettingsRecord::Cursor>(),
    asIs<&SettingsRecord::YMHeadFg>(),
    asIs<&SettingsRecord::YoteiDefFg>(),
    // 動作.
    asIs<&SettingsRecord::FirstDayWeek>(),
    asIs<&SettingsRecord::BarStartTime>(),
    asIs<&SettingsRecord::BarEndTime>(),
    asIs<&SettingsRecord::ShowRokuyo>(),
    asIs<&SettingsRecord::YMHeadEra>(),
    // 同期.
    asIs<&SettingsRecord::SyncAtStart>(),
    asIs<&SettingsRecord::SyncUrl>(Part::account),
    {[](const SettingsRecord& working, const SettingsRecord& stored) {
         // Comparing and storing both go through accountUser, so a user left beside an empty URL
         // equals a stored empty user and is no change.
         return accountUser(working) != stored.SyncUser;
     },
     [](const SettingsRecord& working, SettingsRecord& stored) { stored.SyncUser = accountUser(working); },
     Part::account},
};

void wipe(std::wstring& text)
{
    // Zeroing comes first because clear only sets the length and leaves the characters in the
    // buffer.
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

}  // namespace

SheetState::SheetState() : settings(Settings)
{
    try {
        // The :: is needed, as the plain name means the member being filled here. An entry without
        // a name gets an empty one.
        for (const CategoryColour& entry : ::categoryColours)
            categoryColours.push_back({entry.identifier, entry.name.value_or(std::wstring()), entry.colour});
    } catch (const std::bad_alloc&) {
        // The rest of the categories stay out of the sheet.
    }
}

SheetState::~SheetState()
{
    wipe(password.text);
}

bool sheetChanged(const SheetState& state)
{
    for (const CommittedSetting& setting : committedSettings)
        if (setting.differs(state.settings, Settings))
            return true;
    auto stored = categoryColours.begin();
    for (const CategoryColour& entry : state.categoryColours) {
        // The copy may be shorter than the stored list, or the other way round; the comparison
        // ends with the shorter.
        if (stored == categoryColours.end())
            break;
        if (entry.colour != stored->colour)
            return true;
        ++stored;
    }
    // A typed password is not compared with the kept one, so typing the same one again, or
    // emptying the field, is a change too.
    return state.password.typed;
}

// Ask this before commitAccount, which makes the two accounts equal.
bool accountChanged(const SheetState& state)
{
    for (const CommittedSetting& setting : committedSettings)
        if (setting.part == Part::account && setting.differs(state.settings, Settings))
            return true;
    return false;
}

void commitSheet(const SheetState& state)
{
    for (const CommittedSetting& setting : committedSettings)
        if (setting.part == Part::sheet)
            setting.store(state.settings, Settings);
    auto stored = categoryColours.begin();
    for (const CategoryColour& entry : state.categoryColours) {
        if (stored == categoryColours.end())
            break;
        // If three of five categories were copied, the last two keep their stored colours.
        stored->colour = entry.colour;
        ++stored;
    }
}

bool commitAccount(SheetState& state)
{
    // The account's rows go first, because the choice below reads the URL just stored.
    for (const CommittedSetting& setting : committedSettings)
        if (setting.part == Part::account)
            setting.store(state.settings, Settings);
    bool stored = true;
    const std::wstring folder = pimFolderPath();
    // An empty URL wins over a typed password. With a URL and nothing typed, neither branch runs,
    // the kept password stays and the result is true.
    if (Settings.SyncUrl.empty() || (state.password.typed && state.password.text.empty()))
        stored = removeAccountPassword(folder);
    else if (state.password.typed)
        stored = storeAccountPassword(folder, state.password.text);
    wipe(state.password.text);
    // The flag must fall with the text: left set, it would make the next commit read the wiped
    // text as an emptied password and remove the one just stored.
    state.password.typed = false;
    return stored;
}

SheetState* keepSheetState(HWND page, LPARAM initParam)
{
    const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(initParam);
    auto* state = sheetPage ? reinterpret_cast<SheetState*>(sheetPage->lParam) : nullptr;
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    return state;
}

SheetState* sheetStateOf(HWND page)
{
    return reinterpret_cast<SheetState*>(GetWindowLongPtrW(page, DWLP_USER));
}
