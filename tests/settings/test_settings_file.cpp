// The settings file: the writer's exact bytes, the reader's rules for
// colours, numbers and names, and defaults for anything broken.

#include "base/code_pages.h"
#include "base/utf8.h"
#include "platform/program_folder.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "tests/support/scratch_folder.h"

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>


namespace {

const char defaultFile[] =
    "<?xml version=\"1.0\" encoding=\"shift_jis\"?>\r\n"
    "<mirovel>\r\n"
    "  <color \r\n"
    "    BaseBg =\"255,250,205\"\r\n"
    "    DayBgTop =\"255,255,255\"\r\n"
    "    DayBgBtm =\"163,197,58\"\r\n"
    "    WeekBgTop =\"255,255,255\"\r\n"
    "    WeekBgBtm =\"163,197,58\"\r\n"
    "    TodayBgTop =\"255,255,255\"\r\n"
    "    TodayBgBtm =\"255,99,71\"\r\n"
    "    WeekDayFg =\"112,128,144\"\r\n"
    "    SundayFg =\"255,0,0\"\r\n"
    "    SatdayFg =\"0,0,255\"\r\n"
    "    HolidayFg =\"255,0,0\"\r\n"
    "    DayInfFg =\"255,255,255\"\r\n"
    "    TimeBarBg =\"255,255,255\"\r\n"
    "    Cursor =\"255,99,71\"\r\n"
    "    YMHeadFg =\"0,0,0\"\r\n"
    "    YoteiDefFg =\"128,0,0\" />\r\n"
    "  <mode \r\n"
    "    FirstDayWeek =\"0\"\r\n"
    "    BarStartTime =\"8\"\r\n"
    "    BarEndTime =\"20\"\r\n"
    "    MDayCellWidth =\"30\"\r\n"
    "    MDayCellHeight =\"21\"\r\n"
    "    MHeadCellHeight =\"14\"\r\n"
    "    TimeBarHeight =\"30\"\r\n"
    "    FSHead =\"8\"\r\n"
    "    FSMonDay =\"10\"\r\n"
    "    FSDayInfL =\"11\"\r\n"
    "    FSDayInfS =\"8\"\r\n"
    "    FSYotei =\"9\"\r\n"
    "    BaseFontName =\"Tahoma\" />\r\n"
    "</mirovel>\r\n";

SettingsRecord defaults()
{
    setDefaultSettings();
    return Settings;
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

    // Loads a document written in UTF-8 here and stored as Shift_JIS.
    void loadDocument(const std::string& body, const char* declaration = "<?xml version=\"1.0\" encoding=\"shift_jis\"?>\r\n")
    {
        folder.write(settingsFileName, declaration + encodeText(fromUtf8(body), codePageShiftJis));
        loadSettings();
    }

    ScratchFolder folder;
};

} // namespace

TEST_F(SettingsFileTest, DefaultRecordIsWrittenByteForByteAndReadsBack)
{
    setDefaultSettings();
    ASSERT_TRUE(saveSettings());
    EXPECT_EQ(folder.read(settingsFileName), defaultFile);
    Settings.BaseBg = 0;
    loadSettings();
    EXPECT_TRUE(Settings == defaults());
}

TEST_F(SettingsFileTest, EveryWrittenFieldRoundTrips)
{
    struct Case {
        const wchar_t* face;
    } cases[] = {{L"ＭＳ Ｐゴシック"}, {L"A&B \"<x>\" 'y'"}, {L"絵😀字"}, {L""}};
    for (const Case& c : cases) {
        setDefaultSettings();
        Settings.BaseBg = RGB(1, 2, 3);
        Settings.YoteiDefFg = RGB(250, 0, 7);
        Settings.FirstDayWeek = 6;
        Settings.BarStartTime = 0;
        Settings.BarEndTime = 24;
        Settings.FSYotei = 254;
        Settings.BaseFontName = c.face;
        SettingsRecord saved = Settings;
        ASSERT_TRUE(saveSettings());
        setDefaultSettings();
        loadSettings();
        EXPECT_TRUE(Settings == saved) << toUtf8(c.face);
    }
}

// The value rules themselves are in test_settings_values.cpp; here they are
// seen to apply to what the document holds.
TEST_F(SettingsFileTest, ColourAndNumberRulesApplyToTheDocument)
{
    struct Case {
        const char* attributes;  // on the color and mode elements
        COLORREF baseBg;
        int barEndTime;
    } cases[] = {
        {"BaseBg=\"300,250,205\"", RGB(0, 250, 205), 20},
        {"basebg=\"1,2,3\"", RGB(255, 250, 205), 20},  // keys keep their letter case
        {"BarEndTime=\"254\"", RGB(255, 250, 205), 254},
        {"BarEndTime=\"255\"", RGB(255, 250, 205), 20},
        {"BarEndTime=\"-1\"", RGB(255, 250, 205), 255},
    };
    for (const Case& c : cases) {
        loadDocument(std::string("<mirovel><color ") + c.attributes + "/><mode " + c.attributes + "/></mirovel>");
        EXPECT_EQ(Settings.BaseBg, c.baseBg) << c.attributes;
        EXPECT_EQ(Settings.BarEndTime, c.barEndTime) << c.attributes;
    }
}

TEST_F(SettingsFileTest, DocumentShapes)
{
    // Element names in any case, extra attributes, comments, other elements;
    // a later element wins; FSTimeBar is never read.
    loadDocument("<!-- mine --><mirovel>\r\n <COLOR x=\"1\" SundayFg=\"1,1,1\"/>\r\n <other BaseBg=\"9,9,9\"/>\r\n"
                 " <Mode FSTimeBar=\"3\" BaseFontName=\"ＭＳ ゴシック\" FSHead=\"12\"/>\r\n"
                 " <color SundayFg=\"2,2,2\"/><!-- end --></mirovel>");
    EXPECT_EQ(Settings.SundayFg, RGB(2, 2, 2));
    EXPECT_EQ(Settings.BaseBg, RGB(255, 250, 205));
    EXPECT_EQ(Settings.FSHead, 12);
    EXPECT_EQ(Settings.FSTimeBar, 8);
    EXPECT_EQ(Settings.BaseFontName, L"ＭＳ ゴシック");

    loadDocument("<mirovel><color SundayFg=\"1,1,1\"/><mode FSHead=\"9\"/></mirovel>");
    EXPECT_EQ(Settings.BaseFontName, L"Tahoma");

    // A face name the font description cannot hold leaves the default.
    loadDocument("<mirovel><mode BaseFontName=\"" + std::string(32, 'F') + "\"/></mirovel>");
    EXPECT_EQ(Settings.BaseFontName, L"Tahoma");
    loadDocument("<mirovel><mode BaseFontName=\"" + std::string(31, 'F') + "\"/></mirovel>");
    EXPECT_EQ(Settings.BaseFontName, std::wstring(31, L'F'));
}

TEST_F(SettingsFileTest, OtherEncodingsAreRead)
{
    const std::string body = "<mirovel><mode BaseFontName=\"游ゴシック\"/></mirovel>";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + body},
        {"no declaration", body},
        {"UTF-16 with BOM", [&] {
             std::wstring wide = L"\xFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + fromUtf8(body);
             return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
         }()},
    };
    for (const Case& c : cases) {
        folder.write(settingsFileName, c.bytes);
        loadSettings();
        EXPECT_EQ(Settings.BaseFontName, L"游ゴシック") << c.name;
    }
}

TEST_F(SettingsFileTest, BrokenFilesGiveTheDefaults)
{
    setDefaultSettings();
    ASSERT_TRUE(saveSettings());
    std::string whole = folder.read(settingsFileName);
    const std::string cases[] = {
        whole.substr(0, whole.size() / 2),                      // truncated
        "<mirovel><color BaseBg=\"1,2,3\"></mirovel>",          // not well formed
        "<Mirovel><color BaseBg=\"1,2,3\"/></Mirovel>",         // wrong root
        "<?xml version=\"1.0\" encoding=\"klingon\"?><mirovel><color BaseBg=\"1,2,3\"/></mirovel>",
        std::string("\x00\xff\x13\x88garbage\x01", 12),
        "",
    };
    for (const std::string& bytes : cases) {
        folder.write(settingsFileName, bytes);
        Settings.BaseBg = RGB(9, 9, 9);
        loadSettings();
        EXPECT_TRUE(Settings == defaults()) << bytes.substr(0, 40);
    }
}

TEST_F(SettingsFileTest, PathBesideProgram)
{
    wchar_t path[260];
    ASSERT_TRUE(pathBesideProgram(path, 260, L"Mirovele.config"));
    EXPECT_EQ(std::wstring(path), folder.file(L"Mirovele.config"));
    EXPECT_FALSE(pathBesideProgram(path, folder.path().size() + 3, L"Mirovele.config"));
}

TEST(SettingsFileSave, FailsWithoutTouchingTheRecordWhenTheFolderIsGone)
{
    std::wstring gone;
    {
        ScratchFolder folder;
        gone = folder.path();
    }
    useProgramFolder(gone);
    setDefaultSettings();
    Settings.BaseBg = RGB(4, 5, 6);
    EXPECT_FALSE(saveSettings());
    EXPECT_EQ(Settings.BaseBg, RGB(4, 5, 6));
    useProgramFolder(L"");
}
