#include "settings/category_colours.h"

#include "settings/settings.h"

#include <cwchar>

std::deque<CategoryColour> categoryColours;

namespace {

const size_t longestRecordName = 255;
const size_t longestEntryName = 99;
const size_t longestComponent = 3;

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
    const std::wstring& name = record.fields[0];
    for (CategoryColour& entry : categoryColours) {
        if (fallback ? entry.name.has_value() : (!entry.name || *entry.name != name))
            continue;
        if (fallback)
            entry.name = name.substr(0, longestEntryName);
        entry.colour = colourOf(record);
        return;
    }
}

} // namespace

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
            applyRecord(record, fallback);
            record.clear();
        } else if (record.field < 4) {
            size_t limit = record.field == 0 ? longestRecordName : longestComponent;
            if (record.fields[record.field].size() < limit)
                record.fields[record.field].push_back(c);
        }
    }
}

std::wstring colourRecordsText()
{
    std::wstring text;
    for (const CategoryColour& entry : categoryColours) {
        if (!entry.name || entry.name->find_first_of(L",;") != std::wstring::npos)
            continue;
        wchar_t line[512];
        std::swprintf(line, 512, L"%ls,%d,%d,%d;\r\n", entry.name->c_str(), GetRValue(entry.colour),
                      GetGValue(entry.colour), GetBValue(entry.colour));
        text += line;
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
