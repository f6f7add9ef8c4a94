// The settings sheet driven as a person would: it opens over a window that
// is the device screen, a script fills its pages, runs the colour picker and
// presses the soft keys, and the test looks at the stored settings, the two
// files and the background pictures afterwards.
#include "base/code_pages.h"
#include "base/utf8.h"
#include "dialogs/settings_sheet.h"
#include "dialogs/sheet_state.h"
#include "dialogs/sync_page.h"
#include "platform/device_screen.h"
#include "platform/pim_volume.h"
#include "platform/shell/aygshell.h"
#include "render/backgrounds.h"
#include "res/resource.h"
#include "settings/account_password.h"
#include "settings/category_list.h"
#include "settings/settings.h"
#include "tests/dialogs/sheet_steps.h"
#include "tests/render/render_probe.h"
#include "tests/support/dialog_driving.h"
#include "tests/support/dialog_script.h"
#include "tests/support/scratch_folder.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace dialogscript;
using namespace sheetsteps;

namespace {

const wchar_t ownerClass[] = L"SheetTestOwner";
// The colour of a swatch control's picture at its centre (the pictures reach
// their controls when the page paints).
COLORREF swatchColour(HWND page, int id)
{
    auto image = reinterpret_cast<HBITMAP>(SendDlgItemMessageW(page, id, STM_GETIMAGE, IMAGE_BITMAP, 0));
    if (!image)
        return CLR_INVALID;
    Pixels pixels(image);
    return pixels.at(pixels.width() / 2, pixels.height() / 2);
}

// Text typed into an edit key by key, over what it held (as a person
// selecting the field and typing does); an empty text clears it.
void typeInto(HWND page, int id, const std::wstring& text)
{
    HWND edit = GetDlgItem(page, id);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_CHAR, VK_BACK, 0);
    for (wchar_t c : text)
        SendMessageW(edit, WM_CHAR, c, 0);
}

std::wstring fieldText(HWND page, int id)
{
    wchar_t text[256] = {};
    GetDlgItemTextW(page, id, text, 256);
    return text;
}

// Every file under `folder` that holds the password in one of the
// encodings a program might write it in.
std::vector<std::wstring> filesHolding(const std::wstring& folder, const std::wstring& password)
{
    const std::string utf16(reinterpret_cast<const char*>(password.data()), password.size() * sizeof(wchar_t));
    const std::string forms[] = {toUtf8(password), encodeText(password, codePageShiftJis), utf16};
    std::vector<std::wstring> holding;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (const std::string& form : forms)
            if (bytes.find(form) != std::string::npos) {
                holding.push_back(entry.path().wstring());
                break;
            }
    }
    return holding;
}

// What the program was asked for by "今すぐ同期", and what it found then.
struct SyncAsked {
    int count = 0;
    std::wstring url;
    std::wstring password;
    bool overSheet = false;
};
SyncAsked syncAsked;

// The user's colour file, in the code page the program writes it in.
const std::string colourFile = encodeText(L"仕事,10,20,30;\r\n個人,40,50,60;\r\n", codePageShiftJis);

class SettingsSheetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(SHInitExtraControls());
        ASSERT_TRUE(registerOwnerClass(ownerClass));
    }

    void SetUp() override
    {
        setDefaultSettings();
        folder.makeFolder(L"pim");
        folder.write(L"pim\\categories.txt", "1\t仕事\n2\t個人\n3\t休日\n");
        restoreFiles();
        ASSERT_TRUE(mountPimFolder());
        owner = CreateWindowExW(0, ownerClass, L"Mirovele", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(owner, nullptr);
        pump();
        buildBackgrounds(owner);
    }

    void TearDown() override
    {
        DestroyWindow(owner);
        pump();
        unmountPimFolder();
        freeCategoryList();
    }

    // Opens the sheet and plays the script in it; the files are looked at
    // afterwards.
    void run(std::vector<Step> steps)
    {
        brushBefore = baseBrush;
        playing(std::move(steps), [this] {
            openSettingsSheet(owner, GetModuleHandleW(nullptr));
            return 0;
        });
    }

    // The colour file as the user left it, and no settings file yet.
    void restoreFiles()
    {
        DeleteFileW(folder.file(L"Mirovele.config").c_str());
        folder.write(L"catcol.config", colourFile);
    }
    bool written() const { return folder.exists(L"Mirovele.config") || folder.read(L"catcol.config") != colourFile; }
    bool bothWritten() const
    {
        return folder.exists(L"Mirovele.config") && folder.read(L"catcol.config") != colourFile;
    }
    bool rebuilt() const { return baseBrush != brushBefore; }

    ScratchFolder folder;
    HWND owner = nullptr;
    HBRUSH brushBefore = nullptr;
};

}  // namespace

TEST_F(SettingsSheetTest, OkWithoutChangesStoresAndWritesNothing)
{
    const SettingsRecord before = Settings;
    run({check([](HWND sheet) {
             // Six pages, all made with the sheet, the device screen covered,
             // the soft keys under it.
             HWND tabs = PropSheet_GetTabControl(sheet);
             EXPECT_EQ(TabCtrl_GetItemCount(tabs), 6);
             EXPECT_NE(pageOf(sheet, aboutPage), nullptr);
             // Every tab whole in view, none under the arrows that scroll.
             RECT tabsArea, tab;
             GetClientRect(tabs, &tabsArea);
             for (int i = 0; i < 6; ++i) {
                 TabCtrl_GetItemRect(tabs, i, &tab);
                 EXPECT_LE(tab.right, tabsArea.right) << "tab " << i;
                 EXPECT_GE(tab.left, tabsArea.left) << "tab " << i;
             }
             HWND arrows = GetWindow(tabs, GW_CHILD);
             EXPECT_FALSE(arrows && IsWindowVisible(arrows)) << "the tabs scroll";
             RECT frame, screen = deviceScreenRect();
             GetWindowRect(sheet, &frame);
             EXPECT_TRUE(EqualRect(&frame, &screen));
             HWND bar = SHFindMenuBar(sheet);
             ASSERT_NE(bar, nullptr);
             wchar_t label[16] = {};
             TBBUTTONINFOW info = {};
             info.cbSize = sizeof info;
             info.dwMask = TBIF_TEXT | TBIF_BYINDEX;
             info.pszText = label;
             info.cchText = 16;
             SendMessageW(bar, TB_GETBUTTONINFOW, 1, reinterpret_cast<LPARAM>(&info));
             EXPECT_STREQ(label, L"キャンセル");
             // The behaviour page shows the stored values.
             HWND page = pageOf(sheet, behaviourPage);
             EXPECT_EQ(SendDlgItemMessageW(page, IDC_FIRST_WEEKDAY, CB_GETCURSEL, 0, 0), 0);
             EXPECT_EQ(GetDlgItemInt(page, IDC_BAR_START, nullptr, FALSE), 8u);
             EXPECT_EQ(GetDlgItemInt(page, IDC_BAR_END, nullptr, FALSE), 20u);
         }),
         pressOk()});
    EXPECT_EQ(Settings, before);
    EXPECT_FALSE(written());
    EXPECT_FALSE(rebuilt());
}

// What the behaviour page takes: a weekday and two hours of the day, the
// start before the end. Refused hours keep the sheet open, on this page,
// with a message; the hours typed next are then taken.
TEST_F(SettingsSheetTest, BehaviourPageTakesWholeHoursWithTheStartFirst)
{
    struct Hours {
        const wchar_t* start;
        const wchar_t* end;
    };
    const Hours refused[] = {
        {L"8", L"8"}, {L"21", L"7"}, {L"24", L"20"}, {L"8", L"99"}, {L"8", L"256"},  // its low eight bits would be 0
        {L"", L""},
    };
    struct Taken {
        int weekday;
        Hours typed;
        BYTE start, end;
    };
    const Taken taken[] = {
        {1, {L"7", L"21"}, 7, 21},
        {0, {L"", L"20"}, 0, 20},  // a cleared start is midnight
        {6, {L"00", L"23"}, 0, 23},
    };
    for (const Taken& t : taken) {
        SCOPED_TRACE(testing::Message() << "taken " << (&t - taken));
        setDefaultSettings();
        Settings.TimeBarBg = RGB(1, 2, 3);
        Settings.MDayCellWidth = 33;
        Settings.FSYotei = 12;
        Settings.BaseFontName = L"IPAGothic";
        const SettingsRecord before = Settings;
        auto type = [](Hours hours, int weekday) {
            return onPage(behaviourPage, [hours, weekday](HWND page) {
                SendDlgItemMessageW(page, IDC_FIRST_WEEKDAY, CB_SETCURSEL, weekday, 0);
                SetDlgItemTextW(page, IDC_BAR_START, hours.start);
                SetDlgItemTextW(page, IDC_BAR_END, hours.end);
            });
        };
        std::vector<std::wstring> messages;
        std::vector<Step> steps;
        // The refusals once, on a different page each time OK is pressed.
        if (&t == taken) {
            for (const Hours& hours : refused) {
                steps.push_back(type(hours, 3));
                steps.push_back(check([](HWND sheet) { showPage(sheet, aboutPage); }));
                steps.push_back(pressOk());
                steps.push_back(on(errorTitle, [&messages](HWND box) {
                    wchar_t text[256] = {};
                    GetDlgItemTextW(box, 0xFFFF, text, 256);
                    messages.push_back(text);
                    press(box, IDOK);
                }));
                steps.push_back(closed(errorTitle));
                steps.push_back(check([](HWND sheet) {
                    EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), pageOf(sheet, behaviourPage));
                    EXPECT_EQ(sheetStateOf(pageOf(sheet, behaviourPage))->settings, Settings)
                        << "a refused page changes nothing";
                    // The refusal holds for that OK only: the tabs still change.
                    showPage(sheet, textColourPage);
                    EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), pageOf(sheet, textColourPage));
                }));
            }
        }
        steps.push_back(type(t.typed, t.weekday));
        steps.push_back(pressOk());
        run(std::move(steps));

        EXPECT_EQ(messages.size(), &t == taken ? std::size(refused) : 0u);
        for (const std::wstring& message : messages)
            EXPECT_NE(message.find(L"0から23"), std::wstring::npos);
        EXPECT_TRUE(bothWritten());
        EXPECT_TRUE(rebuilt());
        // Nothing the sheet has no control for was touched.
        SettingsRecord expected = before;
        expected.FirstDayWeek = static_cast<BYTE>(t.weekday);
        expected.BarStartTime = t.start;
        expected.BarEndTime = t.end;
        EXPECT_EQ(Settings, expected);
        restoreFiles();
    }
}

// 年の表示: 西暦 or 和暦 for the headings, shown as stored and committed on OK
// as a change of its own.
TEST_F(SettingsSheetTest, BehaviourPageChoosesTheHeadingsYears)
{
    for (int chosen : {1, 0}) {
        SCOPED_TRACE(chosen);
        const SettingsRecord before = Settings;
        std::vector<std::wstring> names;
        int shown = -1;
        run({onPage(behaviourPage,
                    [&](HWND page) {
                        HWND years = GetDlgItem(page, IDC_HEADING_YEARS);
                        shown = static_cast<int>(SendMessageW(years, CB_GETCURSEL, 0, 0));
                        for (int i = 0; i < static_cast<int>(SendMessageW(years, CB_GETCOUNT, 0, 0)); ++i) {
                            wchar_t name[16] = {};
                            SendMessageW(years, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(name));
                            names.push_back(name);
                        }
                        SendMessageW(years, CB_SETCURSEL, chosen, 0);
                    }),
             pressOk()});
        EXPECT_EQ(names, (std::vector<std::wstring>{L"西暦", L"和暦"}));
        EXPECT_EQ(shown, 1 - chosen);
        SettingsRecord expected = before;
        expected.YMHeadEra = static_cast<BYTE>(chosen);
        EXPECT_EQ(Settings, expected);
        EXPECT_TRUE(written());
        EXPECT_TRUE(rebuilt());
        EXPECT_EQ(folder.read(L"Mirovele.config").find("YMHeadEra") != std::string::npos, chosen == 1);
        restoreFiles();
    }
}

TEST_F(SettingsSheetTest, CancelDropsEveryEditAndTheNextOpeningShowsTheStoredValues)
{
    const SettingsRecord before = Settings;
    run({onPage(behaviourPage,
                [](HWND page) {
                    SendDlgItemMessageW(page, IDC_FIRST_WEEKDAY, CB_SETCURSEL, 3, 0);
                    SetDlgItemTextW(page, IDC_BAR_START, L"6");
                }),
         pressChange(backgroundPage, IDC_CHANGE_BASE_BG), pickRgb(RGB(1, 2, 3)), closed(pickerTitle),
         onPage(backgroundPage, [](HWND page) { EXPECT_EQ(swatchColour(page, IDC_BASE_BG_SWATCH), RGB(1, 2, 3)); }),
         pressChange(categoryPage, IDC_CHANGE_DEFAULT_COLOUR), pickRgb(RGB(4, 5, 6)), closed(pickerTitle),
         pressCancel()});
    EXPECT_EQ(Settings, before);
    EXPECT_FALSE(written());
    EXPECT_FALSE(rebuilt());

    run({check([](HWND sheet) {
             HWND page = pageOf(sheet, behaviourPage);
             EXPECT_EQ(SendDlgItemMessageW(page, IDC_FIRST_WEEKDAY, CB_GETCURSEL, 0, 0), 0);
             EXPECT_EQ(GetDlgItemInt(page, IDC_BAR_START, nullptr, FALSE), 8u);
             EXPECT_EQ(swatchColour(showPage(sheet, backgroundPage), IDC_BASE_BG_SWATCH), Settings.BaseBg);
             EXPECT_EQ(swatchColour(showPage(sheet, categoryPage), IDC_DEFAULT_COLOUR_SWATCH), Settings.YoteiDefFg);
         }),
         pressCancel()});
}

TEST_F(SettingsSheetTest, AColourPickedAndConfirmedIsStoredOnOk)
{
    const COLORREF cursor = RGB(0, 128, 255);
    run({pressChange(backgroundPage, IDC_CHANGE_BASE_BG), pickRgb(RGB(200, 100, 50)), closed(pickerTitle),
         // A colour changed on the text page stays while other tabs show.
         pressChange(textColourPage, IDC_CHANGE_CURSOR), pickRgb(cursor), closed(pickerTitle), check([](HWND sheet) {
             // Tapped, the tabs change after the picker, on either page.
             EXPECT_EQ(tapTab(sheet, backgroundPage), pageOf(sheet, backgroundPage));
             EXPECT_EQ(tapTab(sheet, behaviourPage), pageOf(sheet, behaviourPage));
         }),
         onPage(textColourPage, [cursor](HWND page) { EXPECT_EQ(swatchColour(page, IDC_CURSOR_SWATCH), cursor); }),
         pressOk()});
    EXPECT_EQ(Settings.BaseBg, RGB(200, 100, 50));
    EXPECT_EQ(Settings.Cursor, cursor);
    EXPECT_TRUE(folder.exists(L"Mirovele.config"));
    EXPECT_NE(folder.read(L"Mirovele.config").find("BaseBg =\"200,100,50\""), std::string::npos);
    EXPECT_TRUE(rebuilt());
}

TEST_F(SettingsSheetTest, AColourChangedBackBeforeOkIsNoChange)
{
    const COLORREF stored = Settings.DayBgBtm;
    run({pressChange(backgroundPage, IDC_CHANGE_DAY_BG_BTM), pickRgb(RGB(9, 9, 9)), closed(pickerTitle),
         pressChange(backgroundPage, IDC_CHANGE_DAY_BG_BTM), pickRgb(stored), closed(pickerTitle),
         // The picker cancelled changes nothing either.
         pressChange(backgroundPage, IDC_CHANGE_TODAY_BG_TOP),
         on(pickerTitle,
            [](HWND picker) {
                SetDlgItemInt(picker, IDC_PICK_RED, 1, FALSE);
                press(picker, IDC_PICK_CANCEL);
            }),
         closed(pickerTitle), pressOk()});
    EXPECT_FALSE(written());
    EXPECT_FALSE(rebuilt());
}

// OK refused by one page (the 同期 page's address) after the pages before it
// took their values: the sheet stays, and what the user then does decides.
// Cancel stores and writes nothing of any page; OK once the address is
// mended stores every page's edit.
TEST_F(SettingsSheetTest, AfterARefusedOkOnlyAnOkThatGoesThroughCommits)
{
    for (bool mended : {false, true}) {
        SCOPED_TRACE(mended ? "mended, OK" : "cancelled");
        const SettingsRecord before = Settings;
        int refusals = 0;
        std::vector<Step> steps = {
            pressChange(backgroundPage, IDC_CHANGE_BASE_BG),
            pickRgb(RGB(7, 8, 9)),
            closed(pickerTitle),
            onPage(syncPage, [](HWND page) { typeInto(page, IDC_SYNC_URL, L"ftp://dav.example/"); }),
            pressOk(),
            on(errorTitle,
               [&refusals](HWND box) {
                   ++refusals;
                   press(box, IDOK);
               }),
            closed(errorTitle),
            check([](HWND sheet) { EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), pageOf(sheet, syncPage)); }),
        };
        if (mended) {
            steps.push_back(onPage(syncPage, [](HWND page) { typeInto(page, IDC_SYNC_URL, L""); }));
            steps.push_back(pressOk());
        } else {
            steps.push_back(pressCancel());
        }
        run(std::move(steps));
        EXPECT_EQ(refusals, 1);
        SettingsRecord expected = before;
        if (mended)
            expected.BaseBg = RGB(7, 8, 9);
        EXPECT_EQ(Settings, expected);
        EXPECT_EQ(bothWritten(), mended);
        EXPECT_EQ(written(), mended);
        EXPECT_EQ(rebuilt(), mended);
        setDefaultSettings();
        buildBackgrounds(owner);
        restoreFiles();
    }
}

// The category page: one row per category, a colour picked for the selected
// row; with none selected the button says so instead.
TEST_F(SettingsSheetTest, ACategoryColourChangedWritesBothFiles)
{
    std::wstring message;
    run({onPage(categoryPage,
                [](HWND page) {
                    HWND list = GetDlgItem(page, IDC_CATEGORY_LIST);
                    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 3);
                    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
                    press(page, IDC_CHANGE_CATEGORY);
                }),
         on(L"カテゴリ色",
            [&message](HWND box) {
                wchar_t text[256] = {};
                GetDlgItemTextW(box, 0xFFFF, text, 256);
                message = text;
                press(box, IDOK);
            }),
         closed(L"カテゴリ色"),
         // The second row chosen with the keys; the tabs still change after.
         onPage(categoryPage,
                [](HWND page) {
                    HWND list = GetDlgItem(page, IDC_CATEGORY_LIST);
                    SetFocus(list);
                    SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
                    SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
                    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
                    HWND sheet = GetParent(page);
                    showPage(sheet, aboutPage);
                    EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), pageOf(sheet, aboutPage));
                }),
         onPage(categoryPage, [](HWND page) { press(page, IDC_CHANGE_CATEGORY); }), pickRgb(RGB(70, 80, 90)),
         closed(pickerTitle),
         onPage(categoryPage,
                [](HWND page) {
                    EXPECT_EQ(SendDlgItemMessageW(page, IDC_CATEGORY_LIST, LB_GETCURSEL, 0, 0), LB_ERR);
                    EXPECT_EQ(sheetStateOf(page)->categoryColours.at(1).colour, RGB(70, 80, 90));
                }),
         pressOk()});
    EXPECT_NE(message.find(L"選んで"), std::wstring::npos);
    ASSERT_EQ(categoryColours.size(), 3u);
    EXPECT_EQ(categoryColours[0].colour, RGB(10, 20, 30));
    EXPECT_EQ(categoryColours[1].colour, RGB(70, 80, 90));
    EXPECT_NE(folder.read(L"catcol.config").find(encodeText(L"個人,70,80,90;", codePageShiftJis)), std::string::npos);
    EXPECT_TRUE(bothWritten());
    EXPECT_TRUE(rebuilt());
}

TEST_F(SettingsSheetTest, WithoutCategoriesTheOtherPagesStillCommit)
{
    folder.write(L"pim\\categories.txt", "");
    run({onPage(categoryPage,
                [](HWND page) { EXPECT_EQ(SendDlgItemMessageW(page, IDC_CATEGORY_LIST, LB_GETCOUNT, 0, 0), 0); }),
         pressChange(categoryPage, IDC_CHANGE_DEFAULT_COLOUR), pickRgb(RGB(1, 1, 1)), closed(pickerTitle),
         onPage(behaviourPage, [](HWND page) { SendDlgItemMessageW(page, IDC_FIRST_WEEKDAY, CB_SETCURSEL, 1, 0); }),
         pressOk()});
    EXPECT_EQ(Settings.YoteiDefFg, RGB(1, 1, 1));
    EXPECT_EQ(Settings.FirstDayWeek, 1);
    EXPECT_TRUE(folder.exists(L"Mirovele.config"));
}

// Turned to landscape, the colour pages are taller than the room left to
// them: they scroll, so that the last row's button can be reached; in
// portrait they fit and have no scroll bar.
TEST_F(SettingsSheetTest, ColourPagesScrollWhenTheyDoNotFit)
{
    auto buttonInView = [](HWND page, int id) {
        RECT client, button;
        GetClientRect(page, &client);
        GetWindowRect(GetDlgItem(page, id), &button);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&button), 2);
        return button.top >= 0 && button.bottom <= client.bottom;
    };
    auto hasScrollBar = [](HWND page) { return (GetWindowLongPtrW(page, GWL_STYLE) & WS_VSCROLL) != 0; };
    RECT frame;
    GetWindowRect(owner, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        MoveWindow(owner, frame.left, frame.top, landscape ? height : width, landscape ? width * 3 / 4 : height, TRUE);
        pump();
        run({onPage(backgroundPage,
                    [&](HWND page) {
                        EXPECT_EQ(hasScrollBar(page), landscape);
                        if (landscape) {
                            EXPECT_FALSE(buttonInView(page, IDC_CHANGE_TODAY_BG_BTM));
                            SendMessageW(page, WM_VSCROLL, SB_BOTTOM, 0);
                        }
                        EXPECT_TRUE(buttonInView(page, IDC_CHANGE_TODAY_BG_BTM));
                        EXPECT_EQ(swatchColour(page, IDC_TODAY_BG_BTM_SWATCH), Settings.TodayBgBtm)
                            << "the swatch moved with its row";
                    }),
             pressCancel()});
    }
}

// 同期: the account typed on the page is stored on OK, the URL and user in
// the settings file and the password only protected in the data folder; a
// kept password shows as a stand-in that OK leaves as it is, a new one
// replaces it, and an emptied URL removes the account with its password.
TEST_F(SettingsSheetTest, SyncPageKeepsTheAccountAndNoFileHoldsThePassword)
{
    const std::wstring password = L"秘密pass:42";
    const std::wstring pim = folder.file(L"pim\\");
    const SettingsRecord before = Settings;
    bool passwordField = false, emptyAtFirst = false;
    run({onPage(syncPage,
                [&](HWND page) {
                    passwordField = GetWindowLongW(GetDlgItem(page, IDC_SYNC_PASSWORD), GWL_STYLE) & ES_PASSWORD;
                    emptyAtFirst = fieldText(page, IDC_SYNC_URL).empty() &&
                                   fieldText(page, IDC_SYNC_PASSWORD).empty() &&
                                   IsDlgButtonChecked(page, IDC_SYNC_AT_START) == BST_UNCHECKED;
                    typeInto(page, IDC_SYNC_URL, L" https://dav.example/cal/ ");
                    typeInto(page, IDC_SYNC_USER, L"山田");
                    typeInto(page, IDC_SYNC_PASSWORD, password);
                    CheckDlgButton(page, IDC_SYNC_AT_START, BST_CHECKED);
                }),
         pressOk()});
    EXPECT_TRUE(passwordField);
    EXPECT_TRUE(emptyAtFirst);
    SettingsRecord expected = before;
    expected.SyncUrl = L"https://dav.example/cal/";
    expected.SyncUser = L"山田";
    expected.SyncAtStart = 1;
    EXPECT_EQ(Settings, expected);
    std::wstring kept;
    EXPECT_TRUE(readAccountPassword(pim, kept));
    EXPECT_EQ(kept, password);
    const std::string config = folder.read(L"Mirovele.config");
    EXPECT_NE(config.find("SyncAtStart =\"1\""), std::string::npos);
    EXPECT_NE(config.find("url =\"https://dav.example/cal/\""), std::string::npos);
    EXPECT_EQ(filesHolding(folder.path(), password), std::vector<std::wstring>{});

    // Opened again: the stand-in, not the password; OK keeps it and writes
    // nothing.
    std::wstring shown;
    run({onPage(syncPage, [&](HWND page) { shown = fieldText(page, IDC_SYNC_PASSWORD); }), pressOk()});
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(shown.find(L"秘密"), std::wstring::npos);
    EXPECT_EQ(folder.read(L"Mirovele.config"), config);
    EXPECT_TRUE(readAccountPassword(pim, kept));
    EXPECT_EQ(kept, password);

    // A new password replaces the kept one.
    run({onPage(syncPage, [](HWND page) { typeInto(page, IDC_SYNC_PASSWORD, L"次のpw"); }), pressOk()});
    EXPECT_TRUE(readAccountPassword(pim, kept));
    EXPECT_EQ(kept, L"次のpw");
    EXPECT_EQ(filesHolding(folder.path(), L"次のpw"), std::vector<std::wstring>{});

    // No URL, no account.
    run({onPage(syncPage, [](HWND page) { typeInto(page, IDC_SYNC_URL, L""); }), pressOk()});
    EXPECT_TRUE(Settings.SyncUrl.empty());
    EXPECT_TRUE(Settings.SyncUser.empty());
    EXPECT_FALSE(readAccountPassword(pim, kept));
    EXPECT_FALSE(folder.exists(std::wstring(L"pim\\") + accountPasswordFileName));
    EXPECT_EQ(folder.read(L"Mirovele.config").find("<sync"), std::string::npos);
}

// An address that is no web address is refused with a message and the sheet
// stays; "今すぐ同期" stores the account at once (the other pages wait for
// OK) and then asks the program for the sync, over the sheet.
TEST_F(SettingsSheetTest, SyncPageRefusesABadAddressAndSyncNowStoresTheAccountFirst)
{
    const std::wstring pim = folder.file(L"pim\\");
    syncAsked = {};
    setSyncNowHandler([](HWND sheet) {
        ++syncAsked.count;
        syncAsked.url = Settings.SyncUrl;
        readAccountPassword(pimFolderPath(), syncAsked.password);
        wchar_t title[16] = {};
        GetWindowTextW(sheet, title, 16);
        syncAsked.overSheet = std::wstring(title) == sheetTitle;
    });
    std::wstring message;
    run({onPage(syncPage,
                [](HWND page) {
                    typeInto(page, IDC_SYNC_URL, L"ftp://dav.example/");
                    typeInto(page, IDC_SYNC_PASSWORD, L"pw1");
                    press(page, IDC_SYNC_NOW);
                }),
         on(errorTitle,
            [&](HWND box) {
                message = fieldText(box, 0xFFFF);
                press(box, IDOK);
            }),
         closed(errorTitle),
         onPage(syncPage,
                [](HWND page) {
                    typeInto(page, IDC_SYNC_URL, L"http://127.0.0.1:5232/");
                    typeInto(page, IDC_SYNC_USER, L"u");
                    press(page, IDC_SYNC_NOW);
                }),
         [] { return syncAsked.count == 1; },
         onPage(behaviourPage, [](HWND page) { CheckDlgButton(page, IDC_SHOW_ROKUYO, BST_CHECKED); }), pressCancel()});
    setSyncNowHandler(nullptr);
    EXPECT_NE(message.find(L"http://"), std::wstring::npos);
    EXPECT_EQ(syncAsked.count, 1);
    EXPECT_EQ(syncAsked.url, L"http://127.0.0.1:5232/");
    EXPECT_EQ(syncAsked.password, L"pw1");
    EXPECT_TRUE(syncAsked.overSheet);
    // Cancel drops the other pages' edits; the account was stored already.
    EXPECT_EQ(Settings.ShowRokuyo, 0);
    EXPECT_EQ(Settings.SyncUrl, L"http://127.0.0.1:5232/");
    EXPECT_NE(folder.read(L"Mirovele.config").find("url =\"http://127.0.0.1:5232/\""), std::string::npos);
    EXPECT_EQ(filesHolding(folder.path(), L"pw1"), std::vector<std::wstring>{});
    removeAccountPassword(pim);
}
