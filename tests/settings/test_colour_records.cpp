// The colour file's records: matched by name, the character rules, fallback
// naming, and the text the writer gives.

#include "base/utf8.h"
#include "settings/category_colours.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

namespace {

class ColourRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { setDefaultSettings(); }
    void TearDown() override { categoryColours.clear(); }

    // A fresh list of entries with these names (nullptr: no name), each in
    // the default colour.
    static void entries(std::initializer_list<const wchar_t*> names)
    {
        categoryColours.clear();
        for (const wchar_t* name : names) {
            CategoryColour& entry = categoryColours.emplace_back();
            entry.colour = Settings.YoteiDefFg;
            if (name)
                entry.name = name;
        }
    }

    static COLORREF colourOf(size_t index) { return categoryColours.at(index).colour; }
};

const COLORREF defaultColour = RGB(128, 0, 0);

} // namespace

TEST_F(ColourRecordsTest, ReadingRules)
{
    struct Case {
        const char* text;
        COLORREF work, home;  // colours of "仕事" and "個人" afterwards
    } cases[] = {
        {"仕事,1,2,3;未知,4,5,6;", RGB(1, 2, 3), defaultColour},     // unknown name dropped
        {"仕事,1,2,3;\r\n仕事,7,8,9;\r\n", RGB(7, 8, 9), defaultColour},  // the later wins
        {" 仕事,1,2,3;しごと,1,2,3;", defaultColour, defaultColour},   // blanks and spelling count
        {"仕事,300,1000,256;", RGB(44, 100, 0), defaultColour},
        {"仕事,1,2,3;個人,4,5,6;\r\n", RGB(1, 2, 3), RGB(4, 5, 6)},  // two on one line
        {"仕事,1,\r\n2,3;\r\n\r\n個人,4,5,6;", RGB(1, 2, 3), RGB(4, 5, 6)},  // split, no final line end
        {"個人,4,5,6", defaultColour, defaultColour},                 // never completed
        {"仕事,,x,;", RGB(0, 0, 0), defaultColour},
        {"仕事,1,2,3,4,5;", RGB(1, 2, 3), defaultColour},
    };
    for (const Case& c : cases) {
        entries({L"仕事", L"個人"});
        applyColourRecords(fromUtf8(c.text), false);
        EXPECT_EQ(colourOf(0), c.work) << c.text;
        EXPECT_EQ(colourOf(1), c.home) << c.text;
    }
    // Letter case counts, in the file and for an appointment's category.
    entries({L"Work"});
    applyColourRecords(L"Work,4,5,6;work,1,2,3;", false);
    EXPECT_EQ(colourOf(0), RGB(4, 5, 6));
    EXPECT_EQ(categoryColourOf(L"Work"), RGB(4, 5, 6));
    EXPECT_EQ(categoryColourOf(L"work"), defaultColour);
}

TEST_F(ColourRecordsTest, FallbackNamesTheBlankEntriesInTurn)
{
    entries({nullptr, nullptr, nullptr, nullptr});
    applyColourRecords(L"旅行,0,128,0;\r\n家族,1,2,3;\r\n", true);
    EXPECT_EQ(categoryColours[0].name, L"旅行");
    EXPECT_EQ(colourOf(0), RGB(0, 128, 0));
    EXPECT_EQ(categoryColours[1].name, L"家族");
    EXPECT_FALSE(categoryColours[2].name.has_value());
    EXPECT_EQ(colourOf(3), defaultColour);

    // Nameless entries are not written, so the file keeps what it named.
    EXPECT_EQ(colourRecordsText(), L"旅行,0,128,0;\r\n家族,1,2,3;\r\n");
}

TEST_F(ColourRecordsTest, NamesThatCouldNotBeReadBackAreNotWritten)
{
    entries({L"a,b", L"c;d", L"仕事"});
    EXPECT_EQ(colourRecordsText(), L"仕事,128,0,0;\r\n");
}
