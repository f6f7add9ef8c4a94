// The colour file's records: matched by name, the character rules, fallback
// naming, and the text the writer gives.

#include "base/utf8.h"
#include "settings/category_colours.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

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

// Stands in for Shift_JIS here, where the platform's code pages are not at
// hand: ASCII, kana, the common ideographs and the full-width forms.
bool shiftJisLike(std::wstring_view character)
{
    if (character.size() != 1)
        return false;
    const wchar_t c = character[0];
    return c < 0x80 || (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF01 && c <= 0xFF9F);
}

}  // namespace

TEST_F(ColourRecordsTest, ReadingRules)
{
    struct Case {
        const char* text;
        COLORREF work, home;  // colours of "仕事" and "個人" afterwards
    } cases[] = {
        {"仕事,1,2,3;未知,4,5,6;", RGB(1, 2, 3), defaultColour},          // unknown name dropped
        {"仕事,1,2,3;\r\n仕事,7,8,9;\r\n", RGB(7, 8, 9), defaultColour},  // the later wins
        {" 仕事,1,2,3;しごと,1,2,3;", defaultColour, defaultColour},      // blanks and spelling count
        {"仕事,300,1000,256;", RGB(44, 100, 0), defaultColour},
        {"仕事,1,2,3;個人,4,5,6;\r\n", RGB(1, 2, 3), RGB(4, 5, 6)},          // two on one line
        {"仕事,1,\r\n2,3;\r\n\r\n個人,4,5,6;", RGB(1, 2, 3), RGB(4, 5, 6)},  // split, no final line end
        {"個人,4,5,6", defaultColour, defaultColour},                        // never completed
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
    EXPECT_EQ(colourRecordsText(shiftJisLike), L"旅行,0,128,0;\r\n家族,1,2,3;\r\n");
}

TEST_F(ColourRecordsTest, NamesThatCouldNotBeReadBackAreNotWritten)
{
    entries({L"a,b", L"c;d", L"仕事", L"A\xD800", L"\xDC00"});
    categoryColours.emplace_back().name = std::wstring(L"A\0B", 3);
    EXPECT_EQ(colourRecordsText(shiftJisLike), L"仕事,128,0,0;\r\n");
}

// A name holding what the file's code page lacks is written with references
// to those characters, and reads back as itself; so does every name that
// merely looks like such a text.
TEST_F(ColourRecordsTest, RecordNamesReadBackExactly)
{
    struct Case {
        std::wstring name;
        const wchar_t* written;
    } cases[] = {
        {L"Café", L"Caf&#xE9;"},
        {L"仕事😀", L"仕事&#x1F600;"},
        {L"A¥B", L"A&#xA5;B"},
        {L"R&D", L"R&D"},
        {L"&#x41;", L"&#x26;#x41;"},
        {L"&&#xe9;", L"&&#x26;#xe9;"},
        {L"&#x41", L"&#x41"},
        {L"&#xD800;", L"&#xD800;"},  // no character: no reference either
        {L"&#x110000;", L"&#x110000;"},
        {L"&#x0;", L"&#x0;"},
        {L"a\r\nb\t", L"a&#xD;&#xA;b&#x9;"},
        {L"旅行", L"旅行"},
    };
    for (const Case& c : cases) {
        const std::string label = toUtf8(c.name);
        std::optional<std::wstring> written = recordNameText(c.name, shiftJisLike);
        ASSERT_TRUE(written.has_value()) << label;
        EXPECT_EQ(*written, c.written) << label;
        EXPECT_EQ(recordName(*written), c.name) << label;
    }
}

// What an older file holds stays as it was: only a well-formed reference to
// a character stands for it, and only its ";" is part of the name.
TEST_F(ColourRecordsTest, ReferencesInNamesStandForTheirCharacters)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* name;  // the entry that takes a colour
        COLORREF colour;
    } cases[] = {
        {L"Caf&#xE9;,1,2,3;", L"Café", RGB(1, 2, 3)},
        {L"caf&#xe9;&#x0000E9;,1,2,3;", L"caféé", RGB(1, 2, 3)},
        {L"&#x1F600;&#x4E8B;,1,2,3;", L"😀事", RGB(1, 2, 3)},
        {L"Caf&#xE9;\r\n,1,2,3;", L"Café", RGB(1, 2, 3)},
        {L"R&D,1,2,3;", L"R&D", RGB(1, 2, 3)},
        {L"&#x41,1,2,3;", L"&#x41", RGB(1, 2, 3)},
        {L"&#65;x,1,2,3;", L"&#65", RGB(0, 0, 0)},  // the ";" ends a record "&#65"
        {L"&#X41;,1,2,3;", L"&#X41", RGB(0, 0, 0)},
        {L"&#xD800;,1,2,3;", L"&#xD800", RGB(0, 0, 0)},
        {L"&#x0;,1,2,3;", L"&#x0", RGB(0, 0, 0)},
        {L"&#x110000;,1,2,3;", L"&#x110000", RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        entries({c.name, L"x"});
        applyColourRecords(c.text, false);
        EXPECT_EQ(colourOf(0), c.colour) << toUtf8(c.text);
    }

    // The fallback takes the name the references spell.
    entries({nullptr});
    applyColourRecords(L"Caf&#xE9;,1,2,3;", true);
    EXPECT_EQ(categoryColours[0].name, L"Café");
}

// The longest name a category can have, all of it written as references, is
// still read whole.
TEST_F(ColourRecordsTest, LongNamesOfReferencesReadBack)
{
    const std::wstring name(99, L'é');
    entries({name.c_str()});
    categoryColours[0].colour = RGB(1, 2, 3);
    const std::wstring text = colourRecordsText(shiftJisLike);
    entries({L"x", name.c_str()});
    applyColourRecords(text, false);
    EXPECT_EQ(colourOf(1), RGB(1, 2, 3));
}
