#include "base/japanese_eras.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

namespace {

struct Era {
    const wchar_t* name;
    wchar_t letter;
    int year, month, day;  // the first day of its year 1
};

// Oldest first. 明治's year 1 is counted from its proclamation, though
// only its years from the Gregorian calendar's adoption are shown.
const Era eras[] = {
    {L"明治", L'M', 1868, 1, 25}, {L"大正", L'T', 1912, 7, 30}, {L"昭和", L'S', 1926, 12, 25},
    {L"平成", L'H', 1989, 1, 8},  {L"令和", L'R', 2019, 5, 1},
};

// The first day counted in an era: 1 January 1873 (明治6年).
const int firstEraYear = 1873;

// The years the platform's dates and the date fields hold.
const int firstTypedYear = 1601, lastTypedYear = 9999;

const wchar_t unreadableMessage[] =
    L"日付として読めません。2026/12/24、R8.12.24、令和8年12月24日、12/24 のように入力してください。";

std::int64_t firstDayOf(const Era& era)
{
    return daysFromCivil(era.year, era.month, era.day);
}

// The era the day lies in, or none before 1873.
const Era* eraOfDay(int year, int month, int day)
{
    if (year < firstEraYear)
        return nullptr;
    const std::int64_t days = daysFromCivil(year, month, day);
    const Era* found = nullptr;
    for (const Era& era : eras)
        if (firstDayOf(era) <= days)
            found = &era;
    return found;
}

std::wstring formatted(const wchar_t* format, ...)
{
    wchar_t buffer[160];
    va_list args;
    va_start(args, format);
    std::vswprintf(buffer, 160, format, args);
    va_end(args);
    return buffer;
}

// The text as the reader sees it: blanks gone, full-width letters, digits and
// signs as their ASCII forms, letters in upper case.
std::wstring normalised(std::wstring_view text)
{
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L' ' || c == L'\t' || c == L'\u3000')
            continue;
        if (c >= 0xFF01 && c <= 0xFF5E)
            c = static_cast<wchar_t>(c - 0xFEE0);
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
        out += c;
    }
    return out;
}

// Walks the normalised text.
struct Reader {
    const std::wstring& text;
    size_t at = 0;

    bool atEnd() const { return at == text.size(); }
    bool take(wchar_t c)
    {
        if (atEnd() || text[at] != c)
            return false;
        ++at;
        return true;
    }
    bool takeText(std::wstring_view word)
    {
        if (text.compare(at, word.size(), word) != 0)
            return false;
        at += word.size();
        return true;
    }
    // Up to `most` decimal digits; nothing when there is none.
    std::optional<int> number(size_t most)
    {
        int value = 0;
        size_t digits = 0;
        while (!atEnd() && text[at] >= L'0' && text[at] <= L'9') {
            if (++digits > most)
                return std::nullopt;
            value = value * 10 + (text[at++] - L'0');
        }
        if (digits == 0)
            return std::nullopt;
        return value;
    }
};

const Era* takeEra(Reader& reader)
{
    for (const Era& era : eras)
        if (reader.take(era.letter) || reader.takeText(era.name))
            return &era;
    return nullptr;
}

bool isSeparator(wchar_t c)
{
    return c == L'/' || c == L'-' || c == L'.' || c == L'年';
}

// A date without separators: "1224" (month and day) or "20261224".
bool readDigitsOnly(const std::wstring& text, std::optional<int>& year, int& month, int& day)
{
    if ((text.size() != 4 && text.size() != 8) ||
        !std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return false;
    const int value = std::stoi(text);
    if (text.size() == 8)
        year = value / 10000;
    month = value / 100 % 100;
    day = value % 100;
    return true;
}

// A month and day alone: "12/24", "12-24", "12月24日".
bool readMonthAndDay(const std::wstring& text, int& month, int& day)
{
    Reader reader{text};
    std::optional<int> m = reader.number(2);
    if (!m || reader.atEnd())
        return false;
    const wchar_t separator = text[reader.at++];
    if (separator != L'/' && separator != L'-' && separator != L'月')
        return false;
    std::optional<int> d = reader.number(2);
    if (!d || (separator == L'月' && !reader.take(L'日')) || !reader.atEnd())
        return false;
    month = *m;
    day = *d;
    return true;
}

// The numbers as typed, or false when the text has not the form of a date.
// A date without its year leaves `year` empty: it is this year's.
bool readParts(const std::wstring& text, const Era*& era, std::optional<int>& year, int& month, int& day)
{
    era = nullptr;
    if (readDigitsOnly(text, year, month, day) || readMonthAndDay(text, month, day))
        return true;
    Reader reader{text};
    era = takeEra(reader);
    std::optional<int> y;
    if (era && reader.take(L'元'))
        y = 1;
    else
        y = reader.number(4);
    if (!y || reader.atEnd() || !isSeparator(text[reader.at]))
        return false;
    const wchar_t separator = text[reader.at++];
    std::optional<int> m = reader.number(2);
    if (!m || !reader.take(separator == L'年' ? L'月' : separator))
        return false;
    std::optional<int> d = reader.number(2);
    if (!d)
        return false;
    if (separator == L'年')
        reader.take(L'日');
    if (!reader.atEnd())
        return false;
    year = *y;
    month = *m;
    day = *d;
    return true;
}

}  // namespace

std::wstring yearMonthHeading(int year, int month, bool eraYears)
{
    const Era* era = eraYears ? eraOfDay(year, month, 1) : nullptr;
    if (!era)
        return formatted(L"%4d年%2d月", year, month);
    const int eraYear = year - era->year + 1;
    if (eraYear == 1)
        return formatted(L"%ls元年%2d月", era->name, month);
    return formatted(L"%ls%2d年%2d月", era->name, eraYear, month);
}

TypedDate readTypedDate(std::wstring_view typed, int thisYear)
{
    TypedDate result;
    const std::wstring text = normalised(typed);
    const Era* era = nullptr;
    std::optional<int> typedYear;
    int month = 0, day = 0;
    if (!readParts(text, era, typedYear, month, day)) {
        result.refusal = text.empty() ? L"日付を入力してください。" : unreadableMessage;
        return result;
    }
    int year = typedYear.value_or(thisYear);
    if (month < 1 || month > 12) {
        result.refusal = L"月は1から12までの数で入力してください。";
        return result;
    }
    if (era) {
        if (year < 1) {
            result.refusal = L"和暦の年は1（元年）から入力してください。";
            return result;
        }
        year += era->year - 1;
    }
    if (year < firstTypedYear || year > lastTypedYear) {
        result.refusal = formatted(L"%d年から%d年までの日付を入力してください。", firstTypedYear, lastTypedYear);
        return result;
    }
    if (day < 1 || day > daysInMonth(year, month)) {
        result.refusal = formatted(L"%d年%d月に%d日はありません。", year, month, day);
        return result;
    }
    if (era) {
        // 明治's days are taken from the Gregorian calendar's first day on.
        const CivilDate from =
            era == &eras[0] ? CivilDate{firstEraYear, 1, 1} : CivilDate{era->year, era->month, era->day};
        if (daysFromCivil(year, month, day) < daysFromCivil(from.year, from.month, from.day)) {
            result.refusal =
                formatted(L"%lsの日付は%d年%d月%d日からです。", era->name, from.year, from.month, from.day);
            return result;
        }
        // A day the era never reached (S64.1.8 is 平成元年): refused with its
        // last day, rather than read as a day of the next era.
        if (const Era* next = era + 1; next != std::end(eras) && daysFromCivil(year, month, day) >= firstDayOf(*next)) {
            const CivilDate last = civilFromDays(firstDayOf(*next) - 1);
            result.refusal =
                formatted(L"%lsの日付は%d年%d月%d日までです。", era->name, last.year, last.month, last.day);
            return result;
        }
    }
    result.date = {year, month, day};
    return result;
}
