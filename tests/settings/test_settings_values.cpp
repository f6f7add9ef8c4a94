// The rules the settings reader applies to the text of a value: colours,
// numbers and face names.

#include "settings/settings_values.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

// A failing row prints its text and the rows after it still run. Values go wrong in two different
// ways here: 300 is too large and counts as 0, while -1 keeps its low byte and counts as 255. In
// "255,250" the missing third component is 0.
TEST(SettingsValues, ColourRules)
{
    struct Case {
        const wchar_t* text;
        COLORREF colour;
    } cases[] = {
        {L"1,2,3", RGB(1, 2, 3)},
        {L"300,250,205", RGB(0, 250, 205)},  // 256 and above is 0
        {L"255,250", RGB(255, 250, 0)},
        {L" 1 , 2 , 3 ", RGB(1, 2, 3)},
        {L"1,2,3,4", RGB(1, 2, 3)},    // a fourth component is ignored
        {L"12345,0,0", RGB(0, 0, 0)},  // cut to "1234": too large
        {L"-1,x,+7", RGB(255, 0, 7)},  // the lowest eight bits; no digits is 0
        {L"", RGB(0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colourValue(c.text), c.colour) << testing::PrintToString(std::wstring(c.text));
}

namespace {

// The name must match exactly. The throw makes a misspelt key in the table fail the test, so no
// row is checked against another key's range.
const NumberKey& numberKey(std::wstring_view name)
{
    for (const NumberKey& key : numberKeys)
        if (name == key.key)
            return key;
    throw std::invalid_argument("no such key");
}

}  // namespace

TEST(SettingsValues, NumberRules)
{
    // The accepted range belongs to the key, so the same text can differ in result: "0" is a
    // number for FirstDayWeek and BarStartTime but refused for MDayCellWidth and FSYotei.
    struct Case {
        const wchar_t* key;
        const wchar_t* text;
        std::optional<BYTE> number;  // nullopt: the field keeps its value
    } cases[] = {
        {L"MDayCellWidth", L"20", 20},
        {L"MDayCellWidth", L"254", 254},
        {L"MDayCellWidth", L"255", std::nullopt},
        {L"MDayCellWidth", L"999", std::nullopt},
        {L"MDayCellWidth", L"-1", std::nullopt},
        {L"MDayCellWidth", L"12abc", std::nullopt},
        {L"MDayCellWidth", L"x", std::nullopt},
        {L"MDayCellWidth", L"99999999999999", std::nullopt},
        {L"MDayCellWidth", L"", std::nullopt},
        {L"MDayCellWidth", L"  ", std::nullopt},
        {L"MDayCellWidth", L"0", std::nullopt},
        {L"MDayCellWidth", L" 12\t", 12},
        {L"MDayCellWidth", L"007", 7},
        {L"MDayCellWidth", L"+5", std::nullopt},
        {L"MDayCellWidth", L"1 2", std::nullopt},
        {L"MDayCellWidth", L"１２", std::nullopt},  // full-width digits
        {L"FSYotei", L"1", 1},
        {L"FSYotei", L"0", std::nullopt},
        {L"FirstDayWeek", L"0", 0},
        {L"FirstDayWeek", L"6", 6},
        {L"FirstDayWeek", L"7", std::nullopt},
        {L"BarStartTime", L"0", 0},
        {L"BarEndTime", L"23", 23},
        {L"BarEndTime", L"24", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numberValue(c.text, numberKey(c.key)), c.number)
            << testing::PrintToString(std::wstring(c.key) + L"=" + c.text);
}

TEST(SettingsValues, FaceNamesUpToThirtyOneCharacters)
{
    // A LOGFONT holds 32 characters of face name including the terminating null, which leaves 31
    // for the name itself.
    EXPECT_TRUE(faceNameFits(std::wstring(31, L'F')));
    EXPECT_FALSE(faceNameFits(std::wstring(32, L'F')));
    EXPECT_TRUE(faceNameFits(L"ＭＳ ゴシック"));
}

TEST(SettingsValues, FaceNamesAFontCouldHave)
{
    // The name is a std::wstring because one row contains a null character, which a plain pointer
    // would end at. The emoji is a surrogate pair in UTF-16 and is accepted, while half a pair is
    // refused. The literal before L"B" is split because B would otherwise be read as another hex
    // digit of the escape.
    struct Case {
        std::wstring name;
        bool valid;
    } cases[] = {
        {L"Tahoma", true},
        {L"ＭＳ Ｐゴシック", true},
        {L"絵😀字", true},
        {L"Café ¥ ©²", true},
        {std::wstring(31, L'F'), true},
        {std::wstring(32, L'F'), false},
        {L"", false},
        {L"A\tB", false},
        {L"A\r\nB", false},
        {L"\x01", false},
        {L"A\x1F", false},
        {L"A\x7F", false},
        {std::wstring(L"A\0B", 3), false},
        {L"A\xD800", false},
        {L"\xDC00"
         L"B",
         false},
        {L"\xDC00\xD800", false},  // a pair the wrong way round
        {L"A\xFFFE", false},
        {L"A\xFFFF", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(faceNameValid(c.name), c.valid) << testing::PrintToString(c.name);
}
