// The one UTF-8 decoder: what is valid reads as written, and every byte
// sequence that is not UTF-8 becomes U+FFFD, never another character.

#include "base/utf8.h"

#include <gtest/gtest.h>

namespace {

// The wide text as code points, so that a case reads the same whatever the
// width of wchar_t.
std::u32string codePoints(const std::wstring& text)
{
    std::u32string points;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[++i]) - 0xDC00);
        }
        points += c;
    }
    return points;
}

}  // namespace

TEST(Utf8, DecodingIsStrict)
{
    struct Case {
        const char* bytes;
        std::u32string points;
    } cases[] = {
        {"a\xE4\xBA\x88\xE5\xAE\x9A", U"a予定"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xC0\x80", U"\uFFFD\uFFFD"},                      // an overlong NUL
        {"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},            // an overlong "/"
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\x80x", U"\uFFFDx"},                              // a stray continuation byte
        {"\xE4\xBA", U"\uFFFD"},                            // cut off at the end
        {"\xE4\xBAx", U"\uFFFDx"},                          // cut off before a character
        {"\xFFz", U"\uFFFDz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codePoints(fromUtf8(c.bytes)), c.points) << testing::PrintToString(std::string(c.bytes));
}

TEST(Utf8, EncodingRoundTripsAndReplacesLoneSurrogates)
{
    const std::string text = "予定 \xF0\x9F\x98\x80 x";
    EXPECT_EQ(toUtf8(fromUtf8(text)), text);
    std::wstring lone = L"a";
    lone += static_cast<wchar_t>(0xD800);
    lone += L"b";
    EXPECT_EQ(toUtf8(lone), "a\xEF\xBF\xBD"
                            "b");
}
