#include "base/code_pages.h"

#include "base/utf8.h"

#include <windows.h>

namespace {

const wchar_t replacement = 0xFFFD;
const unsigned char escape = 0x1B;

// Without WC_NO_BEST_FIT_CHARS the platform writes the nearest character the
// code page has ("é" as "e", "¥" as "\", "©" as "c") and does not even
// report it as a substitution.
const DWORD exactOnly = WC_NO_BEST_FIT_CHARS;

// The Shift_JIS bytes of a JIS X 0208 character: rows (first byte 0x21 to
// 0x7E) go two to a lead byte, 0x81 to 0x9F then 0xE0 to 0xEF; an odd row
// takes the trail bytes 0x40 to 0x9E (skipping 0x7F), an even one 0x9F to
// 0xFC.
void appendShiftJisOfJis(unsigned char row, unsigned char cell, std::string& bytes)
{
    bytes.push_back(static_cast<char>(((row + 1) >> 1) + (row <= 0x5E ? 0x70 : 0xB0)));
    bytes.push_back(static_cast<char>(cell + ((row & 1) ? (cell >= 0x60 ? 0x20 : 0x1F) : 0x7E)));
}

// ISO-2022-JP: escapes switch between ASCII (ESC ( B), JIS-Roman (ESC ( J),
// JIS X 0208 (ESC $ @, ESC $ B) and half-width katakana (ESC ( I); the text
// starts in ASCII. Two-byte and katakana characters become their Shift_JIS
// bytes, which code page 932 then reads. Control bytes, line ends included,
// stand for themselves in every set. An unknown or cut-off escape, an
// eight-bit byte, or a byte outside its set's range reads as one U+FFFD and
// reading goes on with the next byte.
std::wstring decodeIso2022Jp(std::string_view bytes)
{
    enum class Set { ascii, roman, kanji, kana };
    Set set = Set::ascii;
    std::wstring text;
    std::string run;  // Shift_JIS bytes not yet decoded
    auto flush = [&] {
        text += decodeText(run, codePageShiftJis);
        run.clear();
    };
    auto unreadable = [&] {
        flush();
        text.push_back(replacement);
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == escape) {
            const std::string_view designation = bytes.substr(i + 1, 2);
            if (designation == "(B")
                set = Set::ascii;
            else if (designation == "(J")
                set = Set::roman;
            else if (designation == "$@" || designation == "$B")
                set = Set::kanji;
            else if (designation == "(I")
                set = Set::kana;
            else {
                unreadable();
                continue;
            }
            i += 2;
        } else if (b >= 0x80) {
            unreadable();
        } else if (b < 0x21 || set == Set::ascii) {
            run.push_back(static_cast<char>(b));
        } else if (set == Set::roman) {
            // JIS-Roman differs from ASCII in two places.
            if (b == 0x5C || b == 0x7E) {
                flush();
                text.push_back(b == 0x5C ? L'\x00A5' : L'\x203E');
            } else {
                run.push_back(static_cast<char>(b));
            }
        } else if (set == Set::kana) {
            if (b <= 0x5F)
                run.push_back(static_cast<char>(b + 0x80));
            else
                unreadable();
        } else {
            const unsigned char cell = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
            if (b > 0x7E || cell < 0x21 || cell > 0x7E) {
                unreadable();
                continue;
            }
            appendShiftJisOfJis(b, cell, run);
            ++i;
        }
    }
    flush();
    return text;
}

}  // namespace

std::string encodeText(std::wstring_view text, unsigned codePage)
{
    if (codePage == codePageUtf8)
        return toUtf8(text);
    if (text.empty())
        return {};
    int length = static_cast<int>(text.size());
    int size = WideCharToMultiByte(codePage, exactOnly, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(codePage, exactOnly, text.data(), length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::wstring decodeText(std::string_view bytes, unsigned codePage)
{
    if (codePage == codePageUtf8)
        return fromUtf8(bytes);
    if (codePage == codePageIso2022Jp)
        return decodeIso2022Jp(bytes);
    if (bytes.empty())
        return {};
    int length = static_cast<int>(bytes.size());
    int size = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    std::wstring text(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), length, text.data(), size);
    return text;
}

bool representable(std::wstring_view text, unsigned codePage)
{
    if (text.empty() || codePage == codePageUtf8)
        return true;
    BOOL usedDefault = FALSE;
    int size = WideCharToMultiByte(codePage, exactOnly, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                   &usedDefault);
    return size > 0 && !usedDefault;
}
