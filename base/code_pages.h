// Conversions between the program's wide texts and the byte encodings of its
// files: Shift_JIS (code page 932) for the two configuration files, and the
// other code pages a settings document may declare. UTF-8 always goes
// through the program's own strict decoder (base/utf8.h).
#pragma once

#include <string>
#include <string_view>

const unsigned codePageShiftJis = 932;
const unsigned codePageUtf8 = 65001;
// Read by the program itself (the platform's decoder gives nothing under
// Wine); never written.
const unsigned codePageIso2022Jp = 50220;

// Characters the code page lacks become '?', never a look-alike the code
// page has ("é" is not written as "e", nor "¥" as "\"); invalid bytes become
// U+FFFD.
std::string encodeText(std::wstring_view text, unsigned codePage);
std::wstring decodeText(std::string_view bytes, unsigned codePage);

// Whether every character of the text has a form in the code page that
// decodes to that same character.
bool representable(std::wstring_view text, unsigned codePage);
