// Conversions between the program's wide texts and the byte encodings of its
// files: Shift_JIS (code page 932) for the two configuration files, UTF-8 for
// the data folder and the companion's output.
#pragma once

#include <string>
#include <string_view>

const unsigned codePageShiftJis = 932;
const unsigned codePageUtf8 = 65001;

// Characters the code page lacks become '?'; invalid bytes become U+FFFD.
std::string encodeText(std::wstring_view text, unsigned codePage);
std::wstring decodeText(std::string_view bytes, unsigned codePage);

// Whether every character of the text has a form in the code page.
bool representable(std::wstring_view text, unsigned codePage);

inline std::string toUtf8(std::wstring_view text) { return encodeText(text, codePageUtf8); }
inline std::wstring fromUtf8(std::string_view bytes) { return decodeText(bytes, codePageUtf8); }
