#include "settings/category_colours.h"

#include "base/utf8.h"
#include "settings/settings.h"

#include <cwchar>

std::deque<CategoryColour> categoryColours;

namespace {

const size_t longestRecordName = 255;
// A name as the file spells it: each of its units may be a reference
// ("&#xFFFF;", eight characters).
const size_t longestRecordNameText = longestRecordName * 8;
const size_t longestEntryName = 99;
const size_t longestComponent = 3;
const char32_t lastCodePoint = 0x10FFFF;

bool isHighSurrogate(char32_t c)
{
    return c >= 0xD800 && c < 0xDC00;
}

bool isLowSurrogate(char32_t c)
{
    return c >= 0xDC00 && c < 0xE000;
}

// The code point of "&#xHEX" at text[at], with `end` just after its last
// digit; nothing when no such text starts there or its value is not a
// character (0, a surrogate, beyond U+10FFFF).
std::optional<char32_t> referenceStart(std::wstring_view text, size_t at, size_t& end)
{
    if (text.substr(at, 3) != L"&#x")
        return std::nullopt;
    char32_t value = 0;
    for (end = at + 3; end < text.size() && hexDigitValue(text[end]) >= 0; ++end) {
        if (value <= lastCodePoint)  // beyond it, a value only grows out of range
            value = value * 16 + static_cast<char32_t>(hexDigitValue(text[end]));
    }
    if (end == at + 3 || value == 0 || value > lastCodePoint || isHighSurrogate(value) || isLowSurrogate(value))
        return std::nullopt;
    return value;
}

// The character of a whole reference "&#xHEX;" at text[at], with `end` just
// after its ";".
std::optional<char32_t> referenceAt(std::wstring_view text, size_t at, size_t& end)
{
    std::optional<char32_t> value = referenceStart(text, at, end);
    if (!value || end >= text.size() || text[end] != L';')
        return std::nullopt;
    ++end;
    return value;
}

// Whether the name read so far ends in a reference that a ";" would close.
bool endsInOpenReference(std::wstring_view name)
{
    size_t at = name.rfind(L'&'), end = 0;
    return at != std::wstring_view::npos && referenceStart(name, at, end) && end == name.size();
}

void appendCodePoint(char32_t c, std::wstring& text)
{
    if (sizeof(wchar_t) == 2 && c > 0xFFFF) {
        text.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
        text.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
        text.push_back(static_cast<wchar_t>(c));
    }
}

// The first `limit` units of the name, short of a surrogate pair the limit
// would split.
std::wstring cutName(const std::wstring& name, size_t limit)
{
    if (name.size() > limit && limit > 0 && isHighSurrogate(static_cast<char32_t>(name[limit - 1])))
        --limit;
    return name.substr(0, limit);
}

// One record as it is read: the name and the three colour texts.
struct Record {
    std::wstring fields[4];
    size_t field = 0;

    void clear()
    {
        for (std::wstring& f : fields)
            f.clear();
        field = 0;
    }
};

COLORREF colourOf(const Record& record)
{
    COLORREF colour = 0;
    for (int i = 0; i < 3; ++i) {
        long n = std::wcstol(record.fields[i + 1].c_str(), nullptr, 10);
        colour |= static_cast<COLORREF>(n & 0xFF) << (8 * i);
    }
    return colour;
}

void applyRecord(const Record& record, bool fallback)
{
    if (categoryColours.empty())
        return;
    const std::wstring name = cutName(recordName(record.fields[0]), longestRecordName);
    for (CategoryColour& entry : categoryColours) {
        if (fallback ? entry.name.has_value() : (!entry.name || *entry.name != name))
            continue;
        if (fallback)
            entry.name = cutName(name, longestEntryName);
        entry.colour = colourOf(record);
        return;
    }
}

}  // namespace

void applyColourRecords(std::wstring_view text, bool fallback)
{
    Record record;
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'\n' || (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n'))
            continue;
        if (c == L',') {
            ++record.field;
        } else if (c == L';') {
            if (record.field == 0 && record.fields[0].size() < longestRecordNameText &&
                endsInOpenReference(record.fields[0])) {
                record.fields[0].push_back(c);
                continue;
            }
            applyRecord(record, fallback);
            record.clear();
        } else if (record.field < 4) {
            size_t limit = record.field == 0 ? longestRecordNameText : longestComponent;
            if (record.fields[record.field].size() < limit)
                record.fields[record.field].push_back(c);
        }
    }
}

std::optional<std::wstring> recordNameText(std::wstring_view name, CharacterFits fits)
{
    std::wstring text;
    for (size_t i = 0; i < name.size(); ++i) {
        char32_t c = static_cast<char32_t>(name[i]);
        size_t length = 1, end = 0;
        if (isHighSurrogate(c) && i + 1 < name.size() && isLowSurrogate(static_cast<char32_t>(name[i + 1]))) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(name[i + 1]) - 0xDC00);
            length = 2;
        }
        if (c == 0 || isHighSurrogate(c) || isLowSurrogate(c))
            return std::nullopt;
        const std::wstring_view character = name.substr(i, length);
        const bool startsReference = c == L'&' && referenceAt(name, i, end);
        if (c >= 0x20 && !startsReference && fits(character)) {
            text += character;
        } else {
            wchar_t reference[16];
            std::swprintf(reference, 16, L"&#x%lX;", static_cast<unsigned long>(c));
            text += reference;
        }
        i += length - 1;
    }
    return text;
}

std::wstring recordName(std::wstring_view text)
{
    std::wstring name;
    for (size_t i = 0; i < text.size();) {
        size_t end = 0;
        if (std::optional<char32_t> c = referenceAt(text, i, end)) {
            appendCodePoint(*c, name);
            i = end;
        } else {
            name.push_back(text[i++]);
        }
    }
    return name;
}

std::wstring colourRecordsText(CharacterFits fits)
{
    std::wstring text;
    for (const CategoryColour& entry : categoryColours) {
        if (!entry.name || entry.name->find_first_of(L",;") != std::wstring::npos)
            continue;
        std::optional<std::wstring> name = recordNameText(*entry.name, fits);
        if (!name)
            continue;
        wchar_t colour[32];
        std::swprintf(colour, 32, L",%d,%d,%d;\r\n", GetRValue(entry.colour), GetGValue(entry.colour),
                      GetBValue(entry.colour));
        text += *name + colour;
    }
    return text;
}

// The colour of the first category named in the text: the characters before
// the first comma, compared exactly (case and blanks included). An empty name
// names no category.
COLORREF categoryColourOf(const std::wstring& categories)
{
    std::wstring_view first(categories);
    first = first.substr(0, first.find(L','));
    if (!first.empty())
        for (const CategoryColour& entry : categoryColours)
            if (entry.name && *entry.name == first)
                return entry.colour;
    return Settings.YoteiDefFg;
}
