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

// A number field with the values it may take; the file's reader takes no
// other, and the views rely on that (a cell of width 0 draws nothing).
struct NumberKey {
    const wchar_t* key;
    BYTE SettingsRecord::*field;
    BYTE least;
    BYTE most;
};

// In the order the file lists them. FSTimeBar is not among the numbers: it
// always keeps its default.
const size_t colourKeyCount = 16;
const size_t numberKeyCount = 12;
extern const ColourKey colourKeys[colourKeyCount];
extern const NumberKey numberKeys[numberKeyCount];
extern const wchar_t faceNameKey[];  // "BaseFontName"
// ShowRokuyo, 0 or 1. It follows the numbers only when it is 1, so that a
// file with the choice off is the file readers before it know.
extern const NumberKey rokuyoKey;

// The headings' era years: written after the numbers only when they are on,
// so that a file with the default stays as it has always been written, and
// older readers pass over the key.
extern const NumberKey eraYearsKey;  // "YMHeadEra", 0 or 1

// Syncing once at start-up: written after the era years only when it is on,
// for the same reason.
extern const NumberKey syncAtStartKey;  // "SyncAtStart", 0 or 1

// "r,g,b": blanks skipped, three components of at most four characters, each
// read as a signed decimal up to its first non-digit (nothing is 0), then 0
// when it is 256 or more and otherwise its lowest eight bits; a fourth
// component is ignored.
COLORREF colourValue(const std::wstring& text);

// A number as the reader takes it: decimal digits only, blanks allowed
// around them, within the key's range; nullopt (the field keeps what it
// had) for anything else: empty, signed, followed by other characters, or
// out of range.
std::optional<BYTE> numberValue(const std::wstring& text, const NumberKey& key);

// Whether the number is one the key's reader takes.
bool numberFits(const NumberKey& key, BYTE value);

// The bar runs from BarStartTime to BarEndTime, and the views divide by
// their difference: a start that is not before the end is taken for neither.
bool barHoursFit(BYTE start, BYTE end);

// Whether a face name fits the platform's font description (31 characters);
// a longer one could name no font.
bool faceNameFits(const std::wstring& name);

// Whether the name could be a font's: not empty, fits the font description,
// and holds no control character (tab and line ends included), no lone
// surrogate and neither U+FFFE nor U+FFFF. The settings file carries exactly
// these names; it could not carry the others as XML.
bool faceNameValid(const std::wstring& name);

// The sync account's address and user name: at most this many characters,
// none of them a control character. Anything else reads as no account.
const size_t longestAccountText = 2000;
bool accountTextValid(const std::wstring& text);
// True when an address names a user (and maybe a password) before its host,
// "https://name:secret@host/": the account keeps the user and the password
// apart, and such an address is refused without being shown again.
bool addressNamesUser(const std::wstring& address);
