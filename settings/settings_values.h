// The settings file's values as text and the rules the reader applies to
// them: the keys of each field, colours written "r,g,b", small numbers, and
// the face name. Pure text rules, shared by the reader and the writer.
#pragma once

#include "base/wintypes.h"
#include "settings/settings.h"

#include <cstddef>
#include <optional>
#include <string>

struct ColourKey {
    const wchar_t* key;
    COLORREF SettingsRecord::*field;
};

struct NumberKey {
    const wchar_t* key;
    BYTE SettingsRecord::*field;
};

// In the order the file lists them. FSTimeBar is not among the numbers: it
// always keeps its default.
const size_t colourKeyCount = 16;
const size_t numberKeyCount = 12;
extern const ColourKey colourKeys[colourKeyCount];
extern const NumberKey numberKeys[numberKeyCount];
extern const wchar_t faceNameKey[];  // "BaseFontName"

// "r,g,b": blanks skipped, three components of at most four characters, each
// read as a signed decimal up to its first non-digit (nothing is 0), then 0
// when it is 256 or more and otherwise its lowest eight bits; a fourth
// component is ignored.
COLORREF colourValue(const std::wstring& text);

// A number as the reader takes it: signed decimal up to the first non-digit,
// its lowest eight bits when it is below 255; nullopt (the field keeps what
// it had) for 255 and above.
std::optional<BYTE> numberValue(const std::wstring& text);

// Whether a face name fits the platform's font description (31 characters);
// a longer one could name no font.
bool faceNameFits(const std::wstring& name);
