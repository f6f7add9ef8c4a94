// UTF-8, the encoding of the data folder's files and of the companion's
// output, and the program's wide (UTF-16) texts. The decoder is strict: an
// overlong form, a surrogate, a value beyond U+10FFFF, a stray continuation
// byte or a cut-off sequence each become one U+FFFD, so that no byte
// sequence can pass for a character it does not spell.
#pragma once

#include <string>
#include <string_view>

std::wstring fromUtf8(std::string_view bytes);
// The same into `text` (replacing what it held), for a caller that converts
// many values with one buffer.
void fromUtf8Into(std::string_view bytes, std::wstring& text);
// The same appended to what `text` holds.
void appendFromUtf8(std::string_view bytes, std::wstring& text);

// A lone surrogate in the text becomes U+FFFD.
std::string toUtf8(std::wstring_view text);
// The UTF-8 bytes of one character (a scalar value, not a surrogate).
void appendUtf8(std::string& bytes, char32_t value);

// The value of a hexadecimal digit (either case); -1 for any other character.
int hexDigitValue(wchar_t c);
