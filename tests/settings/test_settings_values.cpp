// The rules the settings reader applies to the text of a value: colours,
// numbers and face names.

#include "settings/settings_values.h"

#include <gtest/gtest.h>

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
        {L"1,2,3,4", RGB(1, 2, 3)},          // a fourth component is ignored
        {L"12345,0,0", RGB(0, 0, 0)},        // cut to "1234": too large
        {L"-1,x,+7", RGB(255, 0, 7)},        // the lowest eight bits; no digits is 0
        {L"", RGB(0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colourValue(c.text), c.colour) << testing::PrintToString(std::wstring(c.text));
}

TEST(SettingsValues, NumberRules)
{
    struct Case {
        const wchar_t* text;
        std::optional<BYTE> number;  // nullopt: the field keeps its value
    } cases[] = {
        {L"20", 20},
        {L"254", 254},
        {L"255", std::nullopt},
        {L"999", std::nullopt},
        {L"-1", 255},
        {L"12abc", 12},
        {L"x", 0},
        {L"99999999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numberValue(c.text), c.number) << testing::PrintToString(std::wstring(c.text));
}

TEST(SettingsValues, FaceNamesUpToThirtyOneCharacters)
{
    EXPECT_TRUE(faceNameFits(std::wstring(31, L'F')));
    EXPECT_FALSE(faceNameFits(std::wstring(32, L'F')));
    EXPECT_TRUE(faceNameFits(L"ＭＳ ゴシック"));
}
