// The code pages of the configuration files: Shift_JIS never stands in a
// look-alike for a character it lacks, and ISO-2022-JP, which the platform
// cannot decode, reads as the characters its escapes select.

#include "base/code_pages.h"
#include "base/utf8.h"

#include <gtest/gtest.h>

TEST(CodePages, ShiftJisHasNoLookAlikes)
{
    struct Case {
        const wchar_t* text;
        bool representable;
        const char* bytes;  // as UTF-8 where they spell Japanese
    } cases[] = {
        {L"Café ¥", false, "Caf? ?"},  // not "Cafe \"
        {L"©", false, "?"},
        {L"²", false, "?"},
        {L"¦·", false, "??"},  // not "|" and "・"
        {L"😀", false, nullptr},
        {L"A\xD800", false, nullptr},
        {L"仕事 ＭＳ ゴシック", true, "仕事 ＭＳ ゴシック"},
        {L"\\~＼～ｱ", true, "\\~＼～ｱ"},
    };
    for (const Case& c : cases) {
        const std::string label = testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(representable(c.text, codePageShiftJis), c.representable) << label;
        if (!c.bytes)
            continue;
        const std::string expected = encodeText(fromUtf8(c.bytes), codePageShiftJis);
        EXPECT_EQ(encodeText(c.text, codePageShiftJis), expected) << label;
        if (c.representable) {
            EXPECT_EQ(decodeText(expected, codePageShiftJis), c.text) << label;
        }
    }
}

TEST(CodePages, Iso2022JpReadsEveryCharacterSet)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;  // UTF-8
    } cases[] = {
        {"two-byte rows at both ends", "\x1b$B!!$3$s0!%`_!t&\x1b(B.", "\u3000こん亜ム漾熙."},
        {"the older two-byte escape", "a\x1b$@$\"\x1b(Bb", "aあb"},
        {"JIS-Roman", "\\~\x1b(J\\~\x1b(B\\", "\\~¥‾\\"},
        {"half-width katakana", "\x1b(I12\x1b(Bx", "ｱｲx"},
        {"line ends in every set", "\x1b$B$\"\r\n$\"\x1b(B", "あ\r\nあ"},
        {"no escape back at the end", "\x1b$B$\"", "あ"},
        // Whatever cannot be read is one U+FFFD, and reading goes on.
        {"unknown escape", "a\x1b(Zb", "a\xEF\xBF\xBD(Zb"},
        {"cut-off escape", "a\x1b$", "a\xEF\xBF\xBD$"},
        {"lone escape", "\x1b", "\xEF\xBF\xBD"},
        {"odd byte at the end", "\x1b$B$\"$", "あ\xEF\xBF\xBD"},
        {"pair broken by an escape", "\x1b$B$\x1b(Bx", "\xEF\xBF\xBDx"},
        {"eight-bit bytes",
         "a\x82\xa0"
         "b",
         "a\xEF\xBF\xBD\xEF\xBF\xBD"
         "b"},
        {"katakana out of range", "\x1b(I\x60\x1b(B", "\xEF\xBF\xBD"},
        {"delete in two-byte text", "\x1b$B\x7f$\"", "\xEF\xBF\xBDあ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeText(c.bytes, codePageIso2022Jp), fromUtf8(c.text)) << c.name;
}
