// The colour file on disk: Shift_JIS both ways, records read back by name,
// fallback naming, no file. The record rules themselves are in
// test_colour_records.cpp.

#include "base/code_pages.h"
#include "base/utf8.h"
#include "settings/category_colours.h"
#include "settings/category_list.h"
#include "settings/colour_file.h"
#include "settings/settings.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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

}  // namespace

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

// A name Shift_JIS cannot spell keeps its colour, and never hands it to the
// category its look-alike names ("Cafe" for "Café").
TEST_F(CategoryColourTest, NamesShiftJisLacksReadBackAsThemselves)
{
    struct Case {
        const wchar_t* name;
        const char* written;  // the record's name in the file, UTF-8 here
    } cases[] = {
        {L"Café", "Caf&#xE9;"},      {L"A¥B", "A&#xA5;B"},
        {L"仕事😀", "仕事&#x1F600;"}, {L"R&D", "R&D"},
        {L"&#x41", "&#x41"},         {L"é&#x41é", "&#xE9;&#x41&#xE9;"},
        {L"Cafe", "Cafe"},           {L"A\\B", "A\\B"},
        {L"仕事", "仕事"},           {L"ＭＳ 個人～", "ＭＳ 個人～"},
    };
    makeEntries({});
    std::string file;
    BYTE shade = 10;
    for (const Case& c : cases) {
        CategoryColour* entry = appendCategoryColour();
        entry->name = c.name;
        entry->colour = RGB(shade, 0, 0);
        file += encodeText(fromUtf8(c.written), codePageShiftJis) + "," + std::to_string(shade) + ",0,0;\r\n";
        shade += 10;
    }
    ASSERT_TRUE(writeCategoryColours());
    EXPECT_EQ(folder.read(categoryColourFileName), file);

    // Read into a list in the other order, every colour at its own name.
    std::vector<std::pair<std::wstring, COLORREF>> expected;
    for (const CategoryColour& entry : categoryColours)
        expected.emplace_back(*entry.name, entry.colour);
    makeEntries({});
    for (auto it = expected.rbegin(); it != expected.rend(); ++it)
        appendCategoryColour()->name = it->first;
    readCategoryColours(false);
    for (const auto& [name, colour] : expected)
        EXPECT_EQ(categoryColourOf(name), colour) << toUtf8(name);
}

TEST_F(CategoryColourTest, FallbackNamesComeFromTheFile)
{
    makeEntries({nullptr, nullptr, nullptr, nullptr});
    colourFile("旅行,0,128,0;\r\n家族,1,2,3;\r\n");
    readCategoryColours(true);
    EXPECT_EQ(categoryColours[0].name, L"旅行");
    EXPECT_EQ(colourOf(1), RGB(1, 2, 3));
    ASSERT_TRUE(writeCategoryColours());
    EXPECT_EQ(folder.read(categoryColourFileName), encodeText(L"旅行,0,128,0;\r\n家族,1,2,3;\r\n", codePageShiftJis));
}

TEST_F(CategoryColourTest, NoFileKeepsTheDefaultColour)
{
    makeEntries({L"仕事"});
    readCategoryColours(false);
    EXPECT_EQ(colourOf(0), defaultColour);
}
