// The colour file: records matched by name, the character rules, fallback
// naming, and what the writer gives.

#include "base/code_pages.h"
#include "base/utf8.h"
#include "settings/category_colours.h"
#include "settings/category_list.h"
#include "settings/settings.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

namespace {

class CategoryColourTest : public ::testing::Test {
protected:
    void SetUp() override { setDefaultSettings(); }
    void TearDown() override { freeCategoryList(); }

    void makeEntries(std::initializer_list<const wchar_t*> names)
    {
        freeCategoryList();
        for (const wchar_t* name : names) {
            CategoryColour* entry = appendCategoryColour();
            if (name)
                entry->name = name;
        }
    }

    // Writes the colour file from UTF-8 text, as Shift_JIS.
    void colourFile(const std::string& text)
    {
        folder.write(categoryColourFileName, encodeText(fromUtf8(text), codePageShiftJis));
    }

    COLORREF colourOf(size_t index) const { return categoryColours.at(index).colour; }

    ScratchFolder folder;
};

const COLORREF defaultColour = RGB(128, 0, 0);

} // namespace

TEST_F(CategoryColourTest, WrittenRecordsReadBack)
{
    makeEntries({L"仕事", L"個人", L"Private"});
    categoryColours[0].colour = RGB(0, 0, 255);
    categoryColours[1].colour = RGB(1, 2, 3);
    categoryColours[2].colour = RGB(255, 255, 255);
    ASSERT_TRUE(writeCategoryColours());
    EXPECT_EQ(decodeText(folder.read(categoryColourFileName), codePageShiftJis),
              L"仕事,0,0,255;\r\n個人,1,2,3;\r\nPrivate,255,255,255;\r\n");

    makeEntries({L"Private", L"仕事", L"個人"});
    readCategoryColours(false);
    EXPECT_EQ(colourOf(0), RGB(255, 255, 255));
    EXPECT_EQ(colourOf(1), RGB(0, 0, 255));
    EXPECT_EQ(colourOf(2), RGB(1, 2, 3));
}

TEST_F(CategoryColourTest, ReadingRules)
{
    struct Case {
        const char* file;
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
        makeEntries({L"仕事", L"個人"});
        colourFile(c.file);
        readCategoryColours(false);
        EXPECT_EQ(colourOf(0), c.work) << c.file;
        EXPECT_EQ(colourOf(1), c.home) << c.file;
    }
}

TEST_F(CategoryColourTest, FallbackNamesTheBlankEntriesInTurn)
{
    makeEntries({nullptr, nullptr, nullptr, nullptr});
    colourFile("旅行,0,128,0;\r\n家族,1,2,3;\r\n");
    readCategoryColours(true);
    EXPECT_EQ(categoryColours[0].name, L"旅行");
    EXPECT_EQ(colourOf(0), RGB(0, 128, 0));
    EXPECT_EQ(categoryColours[1].name, L"家族");
    EXPECT_FALSE(categoryColours[2].name.has_value());
    EXPECT_EQ(colourOf(3), defaultColour);

    // Nameless entries are not written, so the file keeps what it named.
    ASSERT_TRUE(writeCategoryColours());
    EXPECT_EQ(folder.read(categoryColourFileName), encodeText(L"旅行,0,128,0;\r\n家族,1,2,3;\r\n", codePageShiftJis));
}

TEST_F(CategoryColourTest, NoFileKeepsTheDefaultColour)
{
    makeEntries({L"仕事"});
    readCategoryColours(false);
    EXPECT_EQ(colourOf(0), defaultColour);
}
