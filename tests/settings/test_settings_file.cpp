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

#include <utility>
#include <vector>

namespace {

// Checks the settings file from both sides: the bytes saveSettings writes and the values
// loadSettings leaves in the global Settings. The text here is the file for an untouched default
// record, and tests of optional keys insert their own lines into a copy of it. Hand-written
// documents mostly go through loadDocument, which stores them in the scratch folder and loads them
// at once. A load starts from the defaults, but a save writes whatever Settings holds, so tests
// that save set the record up first.
const char defaultFile[] = "<?xml version=\"1.0\" encoding=\"shift_jis\"?>\r\n"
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
    // Puts the test thread into a single-threaded COM apartment before the test body runs. On a
    // thread that is already in one, the call returns S_FALSE and changes nothing but the count.
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

    // Loads a document written in UTF-8 here and stored as Shift_JIS.
    void loadDocument(const std::string& body,
                      const char* declaration = "<?xml version=\"1.0\" encoding=\"shift_jis\"?>\r\n")
    {
        // Only the body is converted; the declaration goes in front byte for byte. It therefore
        // has to be plain ASCII and name the encoding the body is given here.
        folder.write(settingsFileName, declaration + encodeText(fromUtf8(body), codePageShiftJis));
        loadSettings();
    }

    ScratchFolder folder;
};

}  // namespace

TEST_F(SettingsFileTest, DefaultRecordIsWrittenByteForByteAndReadsBack)
{
    setDefaultSettings();
    ASSERT_TRUE(saveSettings());
    EXPECT_EQ(folder.read(settingsFileName), defaultFile);
    Settings.BaseBg = 0;
    loadSettings();
    EXPECT_TRUE(Settings == defaults());
}

// The era years' key is written only when they are on, one line among the
// numbers; the default file above stays as it has always been.
TEST_F(SettingsFileTest, EraYearsAreOneLineWrittenOnlyWhenOn)
{
    setDefaultSettings();
    Settings.YMHeadEra = 1;
    ASSERT_TRUE(saveSettings());
    std::string expected = defaultFile;
    const std::string face = "    BaseFontName =";
    // Inserting before the font name makes the new line the last of the numbers. A key written
    // anywhere else in the element would fail the comparison.
    expected.insert(expected.find(face), "    YMHeadEra =\"1\"\r\n");
    EXPECT_EQ(folder.read(settingsFileName), expected);
    // Back to off, so that the 1 checked below can only have come from the file.
    setDefaultSettings();
    loadSettings();
    EXPECT_EQ(Settings.YMHeadEra, 1);

    // A 2 is not taken as "on" and a word is not an error: both leave the default 0, as a missing
    // key does.
    struct Case {
        const char* mode;
        int eraYears;
    } cases[] = {
        {"FirstDayWeek=\"1\"", 0},  // a file from before the key
        {"YMHeadEra=\"1\"", 1},    {"YMHeadEra=\"0\"", 0}, {"YMHeadEra=\"2\"", 0}, {"YMHeadEra=\"on\"", 0},
    };
    for (const Case& c : cases) {
        setDefaultSettings();
        loadDocument(std::string("<mirovel><mode ") + c.mode + "/></mirovel>");
        EXPECT_EQ(Settings.YMHeadEra, c.eraYears) << c.mode;
    }
}

// The start-up sync is one line after the era years, written only when on;
// a value other than 0 or 1 reads as off.
TEST_F(SettingsFileTest, StartUpSyncIsOneLineWrittenOnlyWhenOn)
{
    setDefaultSettings();
    // With both options on, the expected text also fixes their order: YMHeadEra, then SyncAtStart,
    // then the font name.
    Settings.YMHeadEra = 1;
    Settings.SyncAtStart = 1;
    ASSERT_TRUE(saveSettings());
    std::string expected = defaultFile;
    expected.insert(expected.find("    BaseFontName ="), "    YMHeadEra =\"1\"\r\n    SyncAtStart =\"1\"\r\n");
    EXPECT_EQ(folder.read(settingsFileName), expected);
    setDefaultSettings();
    loadSettings();
    EXPECT_EQ(Settings.SyncAtStart, 1);

    struct Case {
        const char* mode;
        int atStart;
    } cases[] = {
        {"FirstDayWeek=\"1\"", 0},
        {"SyncAtStart=\"1\"", 1},
        {"SyncAtStart=\"2\"", 0},
        {"SyncAtStart=\"yes\"", 0},
    };
    for (const Case& c : cases) {
        setDefaultSettings();
        loadDocument(std::string("<mirovel><mode ") + c.mode + "/></mirovel>");
        EXPECT_EQ(Settings.SyncAtStart, c.atStart) << c.mode;
    }
}

TEST_F(SettingsFileTest, EveryWrittenFieldRoundTrips)
{
    // The faces try different parts of the writer: full-width text the code page has, markup
    // characters that must be escaped, a character that takes two UTF-16 units, and é, ¥, © and ²,
    // which Shift_JIS cannot spell.
    struct Case {
        const wchar_t* face;
    } cases[] = {{L"ＭＳ Ｐゴシック"}, {L"A&B \"<x>\" 'y'"}, {L"絵😀字"}, {L"Café ¥"}, {L"©²"}};
    for (const Case& c : cases) {
        setDefaultSettings();
        Settings.BaseBg = RGB(1, 2, 3);
        Settings.YoteiDefFg = RGB(250, 0, 7);
        // The numbers sit at the edges of their ranges. One more in FirstDayWeek, BarEndTime or
        // FSYotei (7, 24, 255) is refused, as the test of values that would not read back shows.
        Settings.FirstDayWeek = 6;
        Settings.BarStartTime = 0;
        Settings.BarEndTime = 23;
        Settings.FSYotei = 254;
        Settings.BaseFontName = c.face;
        // The copy is taken before the save and the record is reset before the load, so equality
        // means that the values travelled through the file.
        SettingsRecord saved = Settings;
        ASSERT_TRUE(saveSettings());
        setDefaultSettings();
        loadSettings();
        EXPECT_TRUE(Settings == saved) << toUtf8(c.face);
    }
}

// The 六曜 choice is a key of its own that the file carries only when it is
// on: off, the file is the one above, which readers before the key know.
TEST_F(SettingsFileTest, RokuyoChoiceIsWrittenOnlyWhenOnAndReadBack)
{
    setDefaultSettings();
    Settings.ShowRokuyo = 1;
    ASSERT_TRUE(saveSettings());
    std::string withRokuyo = defaultFile;
    withRokuyo.insert(withRokuyo.find("    BaseFontName"), "    Rokuyo =\"1\"\r\n");
    EXPECT_EQ(folder.read(settingsFileName), withRokuyo);
    setDefaultSettings();
    loadSettings();
    EXPECT_EQ(Settings.ShowRokuyo, 1);

    // Read over the defaults (off): only a 0 or 1 is taken.
    struct Case {
        const char* mode;
        int shown;
    } cases[] = {
        {"<mode FSYotei=\"9\"/>", 0},  // a file from before the key
        {"<mode Rokuyo=\"1\"/>", 1},   {"<mode Rokuyo=\" 1 \"/>", 1},
        {"<mode Rokuyo=\"0\"/>", 0},   {"<mode Rokuyo=\"2\"/>", 0},
        {"<mode Rokuyo=\"yes\"/>", 0}, {"<mode rokuyo=\"1\"/>", 0},  // keys keep their letter case
    };
    // Nothing resets the record between rows. The first row expects 0 although the load above left
    // 1, so loadSettings itself has to go back to the defaults before it reads.
    for (const Case& c : cases) {
        loadDocument(std::string("<mirovel>") + c.mode + "</mirovel>");
        EXPECT_EQ(Settings.ShowRokuyo, c.shown) << c.mode;
    }
}

TEST_F(SettingsFileTest, SyncAccountIsAnElementOfItsOwnWrittenOnlyWithAnAccount)
{
    setDefaultSettings();
    // The address holds characters that end or break an attribute, so they come out as &amp; and
    // &quot;. In the user name 太郎 is stored as Shift_JIS, while the emoji becomes the reference
    // &#x1F600;.
    Settings.SyncUrl = L"https://cal.example.org/dav/?a=1&b=\"2\"";
    Settings.SyncUser = L"太郎😀";
    ASSERT_TRUE(saveSettings());
    std::string withAccount = defaultFile;
    // The element goes just before the closing root tag, after color and mode, so the rest of the
    // file keeps its bytes.
    withAccount.insert(withAccount.find("</mirovel>"),
                       encodeText(fromUtf8("  <sync url =\"https://cal.example.org/dav/?a=1&amp;b=&quot;2&quot;\" "
                                           "user =\"太郎&#x1F600;\" />\r\n"),
                                  codePageShiftJis));
    EXPECT_EQ(folder.read(settingsFileName), withAccount);
    SettingsRecord saved = Settings;
    setDefaultSettings();
    loadSettings();
    EXPECT_TRUE(Settings == saved);

    // Without the account the file is again what it was before there was one.
    Settings.SyncUrl.clear();
    // The element depends on the address, but both fields are emptied so that the record again
    // holds no account at all.
    Settings.SyncUser.clear();
    ASSERT_TRUE(saveSettings());
    EXPECT_EQ(folder.read(settingsFileName), defaultFile);

    // A user counts only beside a usable address. A missing or empty url, or one with a tab in it,
    // costs the user as well, while a line feed in the user costs only the user and leaves the
    // address.
    struct Case {
        const char* element;
        const wchar_t* url;
        const wchar_t* user;
    } cases[] = {
        {"<sync url=\"http://127.0.0.1:5232/\" user=\"u\"/>", L"http://127.0.0.1:5232/", L"u"},
        {"<sync url=\"http://127.0.0.1:5232/\"/>", L"http://127.0.0.1:5232/", L""},
        {"<sync user=\"u\"/>", L"", L""},
        {"<sync url=\"\" user=\"u\"/>", L"", L""},
        {"<sync url=\"http://h/&#x9;x\" user=\"u\"/>", L"", L""},
        {"<sync url=\"http://h/\" user=\"a&#xA;b\"/>", L"http://h/", L""},
        {"<mode FSYotei=\"9\"/>", L"", L""},
    };
    for (const Case& c : cases) {
        loadDocument(std::string("<mirovel>") + c.element + "</mirovel>");
        EXPECT_EQ(Settings.SyncUrl, c.url) << c.element;
        EXPECT_EQ(Settings.SyncUser, c.user) << c.element;
    }
}

// The value rules themselves are in test_settings_values.cpp; here they are
// seen to apply to what the document holds.
TEST_F(SettingsFileTest, ColourAndNumberRulesApplyToTheDocument)
{
    // A colour part above 255 becomes 0 and the other parts stay: 300,250,205 gives 0,250,205. The
    // category colour file differs, as 300 wraps to 44 there. A number out of range is dropped
    // whole and leaves the default 20.
    struct Case {
        const char* attributes;  // on the color and mode elements
        COLORREF baseBg;
        int barEndTime;
    } cases[] = {
        {"BaseBg=\"300,250,205\"", RGB(0, 250, 205), 20},
        {"basebg=\"1,2,3\"", RGB(255, 250, 205), 20},  // keys keep their letter case
        {"BarEndTime=\"23\"", RGB(255, 250, 205), 23},
        {"BarEndTime=\"254\"", RGB(255, 250, 205), 20},  // beyond the last hour
        {"BarEndTime=\"255\"", RGB(255, 250, 205), 20},
        {"BarEndTime=\"-1\"", RGB(255, 250, 205), 20},
    };
    for (const Case& c : cases) {
        // The same attributes go on both elements, so a row can name a key of either without
        // saying where it belongs.
        loadDocument(std::string("<mirovel><color ") + c.attributes + "/><mode " + c.attributes + "/></mirovel>");
        EXPECT_EQ(Settings.BaseBg, c.baseBg) << c.attributes;
        EXPECT_EQ(Settings.BarEndTime, c.barEndTime) << c.attributes;
    }
}

// A number outside its key's range, or a bar whose start is not before its
// end, leaves what the field held before the element was read.
TEST_F(SettingsFileTest, NumbersOutsideTheirRangeKeepTheCurrentValue)
{
    // The bar's two hours are judged as a pair once the element is complete. 21 with 23 is taken,
    // although 21 alone would fail against the default end of 20. A later element giving only an
    // end is held against the current start: 22 passes after 21, 10 does not, and 23 stays. The
    // last row names the end first, so the order of the attributes does not matter either.
    struct Case {
        const char* elements;
        int firstDay, start, end, cellWidth;
    } cases[] = {
        {"<mode MDayCellWidth=\"\"/>", 0, 8, 20, 30},
        {"<mode MDayCellWidth=\"0\" FirstDayWeek=\"7\"/>", 0, 8, 20, 30},
        {"<mode MDayCellWidth=\" 40 \" FirstDayWeek=\"6\"/>", 6, 8, 20, 40},
        {"<mode BarStartTime=\"20\"/>", 0, 8, 20, 30},
        {"<mode BarStartTime=\"9\" BarEndTime=\"9\"/>", 0, 8, 20, 30},
        {"<mode BarEndTime=\"24\"/>", 0, 8, 20, 30},
        {"<mode BarStartTime=\"21\" BarEndTime=\"23\"/>", 0, 21, 23, 30},
        {"<mode BarStartTime=\"21\" BarEndTime=\"23\"/><mode BarEndTime=\"22\"/>", 0, 21, 22, 30},
        {"<mode BarStartTime=\"21\" BarEndTime=\"23\"/><mode BarEndTime=\"10\"/>", 0, 21, 23, 30},
        {"<mode BarStartTime=\"2\" BarEndTime=\"5\"/><mode BarEndTime=\"23\" BarStartTime=\"21\"/>", 0, 21, 23, 30},
    };
    for (const Case& c : cases) {
        loadDocument(std::string("<mirovel>") + c.elements + "</mirovel>");
        EXPECT_EQ(Settings.FirstDayWeek, c.firstDay) << c.elements;
        EXPECT_EQ(Settings.BarStartTime, c.start) << c.elements;
        EXPECT_EQ(Settings.BarEndTime, c.end) << c.elements;
        EXPECT_EQ(Settings.MDayCellWidth, c.cellWidth) << c.elements;
    }
}

// What the record holds only because code put it there: the file gets the
// default instead, so that it reads back as written.
TEST_F(SettingsFileTest, ValuesThatWouldNotReadBackAreWrittenAsTheirDefaults)
{
    // In the first row TimeBarHeight 40 is valid and survives its bad neighbours. The bar's hours
    // fall back together: a start of 30 with an end of 5 writes 8 and 20, although 5 alone is in
    // range.
    struct Case {
        const char* name;
        // Pointers to members let a row name the fields it spoils. Their type fits BYTE fields
        // only, so the face has a column of its own.
        std::vector<std::pair<BYTE SettingsRecord::*, int>> numbers;
        const wchar_t* face;
        std::vector<std::string> lines;
    } cases[] = {
        {"out of range",
         {{&SettingsRecord::FirstDayWeek, 7},
          {&SettingsRecord::MDayCellWidth, 0},
          {&SettingsRecord::FSYotei, 255},
          {&SettingsRecord::BarEndTime, 24},
          {&SettingsRecord::TimeBarHeight, 40}},
         L"Meiryo",
         {"FirstDayWeek =\"0\"", "MDayCellWidth =\"30\"", "FSYotei =\"9\"", "BarStartTime =\"8\"", "BarEndTime =\"20\"",
          "TimeBarHeight =\"40\"", "BaseFontName =\"Meiryo\""}},
        {"bar start after its end",
         {{&SettingsRecord::BarStartTime, 21}},
         L"Meiryo",
         {"BarStartTime =\"8\"", "BarEndTime =\"20\""}},
        {"bar start out of range",
         {{&SettingsRecord::BarStartTime, 30}, {&SettingsRecord::BarEndTime, 5}},
         L"Meiryo",
         {"BarStartTime =\"8\"", "BarEndTime =\"20\""}},
        {"empty face", {}, L"", {"BaseFontName =\"Tahoma\""}},
        {"control character",
         {},
         L"A\x01"
         L"B",
         {"BaseFontName =\"Tahoma\""}},
        {"tab", {}, L"A\tB", {"BaseFontName =\"Tahoma\""}},
        {"line end", {}, L"A\r\nB", {"BaseFontName =\"Tahoma\""}},
        {"delete", {}, L"A\x7F", {"BaseFontName =\"Tahoma\""}},
        {"lone high surrogate", {}, L"A\xD800", {"BaseFontName =\"Tahoma\""}},
        {"lone low surrogate",
         {},
         L"\xDC00"
         L"B",
         {"BaseFontName =\"Tahoma\""}},
        {"U+FFFE", {}, L"A\xFFFE", {"BaseFontName =\"Tahoma\""}},
        {"U+FFFF", {}, L"A\xFFFF", {"BaseFontName =\"Tahoma\""}},
        {"too long", {}, L"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", {"BaseFontName =\"Tahoma\""}},
    };
    for (const Case& c : cases) {
        setDefaultSettings();
        // A marker away from the default. A face written as it stands could make the document
        // unreadable, and the load would then give 255,250,205 instead of this colour.
        Settings.BaseBg = RGB(1, 2, 3);
        for (const auto& [field, value] : c.numbers)
            Settings.*field = static_cast<BYTE>(value);
        Settings.BaseFontName = c.face;
        ASSERT_TRUE(saveSettings()) << c.name;
        const std::string file = folder.read(settingsFileName);
        // The four blanks and the closing quote are part of the search, so a key must start its
        // line and "8" cannot match the beginning of a longer number.
        for (const std::string& line : c.lines)
            EXPECT_NE(file.find("    " + line), std::string::npos) << c.name << ": " << line;
        // The file reads back whole, as written.
        setDefaultSettings();
        loadSettings();
        EXPECT_EQ(Settings.BaseBg, RGB(1, 2, 3)) << c.name;
        // What was loaded is saved again and must give the same bytes, so replacing values by
        // defaults settles after one save. The copy also shows that saving does not alter the
        // record in memory.
        SettingsRecord loaded = Settings;
        ASSERT_TRUE(saveSettings()) << c.name;
        EXPECT_EQ(folder.read(settingsFileName), file) << c.name;
        EXPECT_TRUE(Settings == loaded) << c.name;
    }
}

// A face name no font can have leaves the one the field held: the default,
// or what an earlier element gave. A document naming a type definition the
// parser does not load may use entities it never declares ("&e;"), which
// read as nothing.
TEST_F(SettingsFileTest, FaceNamesNoFontCanHaveAreNotTaken)
{
    const std::string start = "<!DOCTYPE mirovel SYSTEM \"mirovel.dtd\"><mirovel>";
    const char* names[] = {"", "&e;", "A&#x9;B", "A&#xA;B", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"};
    for (const char* name : names) {
        loadDocument(start + "<mode FSHead=\"12\" BaseFontName=\"" + name + "\"/></mirovel>");
        // The size of 12 proves that the document was parsed. Without it, Tahoma could just as
        // well come from a load that failed and left the defaults.
        EXPECT_EQ(Settings.FSHead, 12) << name;
        EXPECT_EQ(Settings.BaseFontName, L"Tahoma") << name;
        // Here the refused name follows an accepted one. Meiryo has to stay, which tells keeping
        // the current value apart from returning to the default.
        loadDocument(start + "<mode BaseFontName=\"Meiryo\"/><mode BaseFontName=\"" + name + "\"/></mirovel>");
        EXPECT_EQ(Settings.BaseFontName, L"Meiryo") << name;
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
    // The BaseBg in the document sits on an element the reader does not know, so the default
    // colour stays.
    EXPECT_EQ(Settings.BaseBg, RGB(255, 250, 205));
    EXPECT_EQ(Settings.FSHead, 12);
    EXPECT_EQ(Settings.FSTimeBar, 8);
    EXPECT_EQ(Settings.BaseFontName, L"ＭＳ ゴシック");

    // This document names no font. The one loaded just before must not linger, so the default is
    // expected again.
    loadDocument("<mirovel><color SundayFg=\"1,1,1\"/><mode FSHead=\"9\"/></mirovel>");
    EXPECT_EQ(Settings.BaseFontName, L"Tahoma");

    // A face name the font description cannot hold leaves the default.
    loadDocument("<mirovel><mode BaseFontName=\"" + std::string(32, 'F') + "\"/></mirovel>");
    EXPECT_EQ(Settings.BaseFontName, L"Tahoma");
    loadDocument("<mirovel><mode BaseFontName=\"" + std::string(31, 'F') + "\"/></mirovel>");
    // 31 is the longest face that fits: a Windows LOGFONT has room for 32 characters, and the
    // terminating null takes one.
    EXPECT_EQ(Settings.BaseFontName, std::wstring(31, L'F'));
}

TEST_F(SettingsFileTest, OtherEncodingsAreRead)
{
    const std::string body = "<mirovel><mode BaseFontName=\"游ゴシック\"/></mirovel>";
    // These rows are complete files in their own encodings, so they are written directly;
    // loadDocument would turn them into Shift_JIS. The ISO-2022-JP row has to switch back to ASCII
    // with its second escape sequence before the closing quote, or the quote would be read as half
    // of a character.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + body},
        {"no declaration", body},
        {"ISO-2022-JP declared", "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?>"
                                 "<mirovel><mode BaseFontName=\"\x1b$B^b%4%7%C%/\x1b(B\"/></mirovel>"},
        {"UTF-16 with BOM",
         [&] {
             // On Windows wchar_t is a two-byte little-endian unit, so the string's memory is
             // already UTF-16 and its length in bytes is size() * 2. U+FEFF in front becomes the
             // byte order mark.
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
    // Taken from a real save, so the truncated case is a proper file up to the point where it
    // stops.
    std::string whole = folder.read(settingsFileName);
    // The garbage case passes its length of 12 because it begins with a null byte; without the
    // length the string would be empty and repeat the last case.
    const std::string cases[] = {
        whole.substr(0, whole.size() / 2),               // truncated
        "<mirovel><color BaseBg=\"1,2,3\"></mirovel>",   // not well formed
        "<Mirovel><color BaseBg=\"1,2,3\"/></Mirovel>",  // wrong root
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

// No settings file comes near this size; a larger one is not handed to the
// parser, whose time grows with the square of an element's attributes.
TEST_F(SettingsFileTest, AFileLargerThanAnySettingsFileIsNotRead)
{
    // The colour comes before the filler comment, so it shows whether the file was read at all.
    // The filler is valid XML, which leaves the size as the only reason to refuse the document.
    const std::string head = "<mirovel><color BaseBg=\"1,2,3\"/><!-- ", tail = " --></mirovel>";
    for (std::uint64_t size : {settingsFileLimit, settingsFileLimit + 1}) {
        // The filler makes up what head and tail leave over, so the file has exactly the wanted
        // size. A file of settingsFileLimit bytes is still read, and one byte more gives the
        // defaults.
        folder.write(settingsFileName, head + std::string(size - head.size() - tail.size(), 'x') + tail);
        loadSettings();
        EXPECT_EQ(Settings.BaseBg, size > settingsFileLimit ? RGB(255, 250, 205) : RGB(1, 2, 3)) << size;
    }
}

TEST_F(SettingsFileTest, PathBesideProgram)
{
    wchar_t path[260];
    ASSERT_TRUE(pathBesideProgram(path, 260, L"Mirovele.config"));
    EXPECT_EQ(std::wstring(path), folder.file(L"Mirovele.config"));
    // The size passed in is what counts, not the 260 of the array. Three characters beyond the
    // folder's path cannot hold a file name of 15.
    EXPECT_FALSE(pathBesideProgram(path, folder.path().size() + 3, L"Mirovele.config"));
}

// Uses no fixture, since the fixture's own scratch folder would exist for the whole test. The
// inner block ends the life of its folder, and only the path is kept.
TEST(SettingsFileSave, FailsWithoutTouchingTheRecordWhenTheFolderIsGone)
{
    std::wstring gone;
    {
        ScratchFolder folder;
        gone = folder.path();
    }
    useProgramFolder(gone);
    setDefaultSettings();
    // A colour other than the default, so that a failed save which reset the record would be
    // noticed.
    Settings.BaseBg = RGB(4, 5, 6);
    EXPECT_FALSE(saveSettings());
    EXPECT_EQ(Settings.BaseBg, RGB(4, 5, 6));
    // The program folder is set for the whole process, so the path of the removed folder must not
    // stay behind for later tests.
    useProgramFolder(L"");
}
