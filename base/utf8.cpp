/*
 * Converts between UTF-8 bytes and wide strings, one character at a time, with a char32_t in
 * between. Decoding funnels through appendFromUtf8, whose loop pairs decodeAt with appendWide;
 * encoding runs from toUtf8 into appendUtf8. Neither direction reports failure: bad input turns
 * into U+FFFD and the loop goes on. Nothing is kept between calls, so a character split over two
 * appendFromUtf8 calls is not joined.
 */
#include "base/utf8.h"

namespace {

const char32_t replacement = 0xFFFD;

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The character at bytes[i] and the number of bytes it takes. An invalid
// sequence gives U+FFFD for its longest start that could have begun a valid
// one (at least one byte), as Unicode recommends.
char32_t decodeAt(std::string_view bytes, size_t i, size_t& length)
{
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    length = 1;
    if (lead < 0x80)
        return lead;
    size_t needed;
    char32_t value;
    // The range the second byte must lie in rules out overlong forms,
    // surrogates and values beyond U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 could only begin overlong forms, so they fall through to the last branch with
    // stray continuation bytes and F5 to FF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return replacement;
    }
    // length grows only once a byte is accepted, so the byte that breaks a sequence is decoded
    // afresh: E3 81 41 gives U+FFFD with length 2, then "A".
    for (size_t k = 1; k <= needed; ++k) {
        if (i + k >= bytes.size())
            return replacement;
        const unsigned char c = static_cast<unsigned char>(bytes[i + k]);
        if (k == 1 ? (c < low || c > high) : !isContinuation(c))
            return replacement;
        // Each byte adds six bits: E3 81 82 goes from 3 to 0xC1 to 0x3042.
        value = (value << 6) | (c & 0x3F);
        length = k + 1;
    }
    return value;
}

void appendWide(std::wstring& text, char32_t value)
{
    // Splits into a surrogate pair only where wchar_t has 16 bits: U+1F600 leaves 0xF600, giving
    // D83D DE00.
    if constexpr (sizeof(wchar_t) == 2) {
        if (value >= 0x10000) {
            value -= 0x10000;
            text += static_cast<wchar_t>(0xD800 + (value >> 10));
            text += static_cast<wchar_t>(0xDC00 + (value & 0x3FF));
            return;
        }
    }
    text += static_cast<wchar_t>(value);
}

}  // namespace

void fromUtf8Into(std::string_view bytes, std::wstring& text)
{
    text.clear();
    appendFromUtf8(bytes, text);
}

void appendFromUtf8(std::string_view bytes, std::wstring& text)
{
    // No byte yields more than one wide unit (four bytes make at most two), so this covers the
    // worst case.
    text.reserve(text.size() + bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        // Plain ASCII needs no decoding.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            text += static_cast<wchar_t>(bytes[i++]);
            continue;
        }
        size_t length;
        appendWide(text, decodeAt(bytes, i, length));
        i += length;
    }
}

std::wstring fromUtf8(std::string_view bytes)
{
    std::wstring text;
    fromUtf8Into(bytes, text);
    return text;
}

std::string toUtf8(std::wstring_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t value = static_cast<char32_t>(text[i]);
        if (value >= 0xD800 && value <= 0xDFFF) {
            // The bounds test must precede the read of text[i + 1]; a high surrogate at the end
            // counts as lone.
            const bool paired = sizeof(wchar_t) == 2 && value <= 0xDBFF && i + 1 < text.size() &&
                                text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
            if (paired) {
                value = 0x10000 + ((value - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
                ++i;
            } else {
                value = replacement;
            }
        } else if (value > 0x10FFFF) {
            // Reached only where wchar_t is wider than 16 bits.
            value = replacement;
        }
        appendUtf8(bytes, value);
    }
    return bytes;
}

int hexDigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// The value is not checked here; toUtf8 replaces surrogates and values beyond U+10FFFF first.
// U+3042 takes the third branch and gives E3 81 82.
void appendUtf8(std::string& bytes, char32_t value)
{
    if (value < 0x80) {
        bytes += static_cast<char>(value);
    } else if (value < 0x800) {
        bytes += static_cast<char>(0xC0 | (value >> 6));
        bytes += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        bytes += static_cast<char>(0xE0 | (value >> 12));
        bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (value >> 18));
        bytes += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (value & 0x3F));
    }
}
