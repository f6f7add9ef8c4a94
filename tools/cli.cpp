/*
 * Groundwork for the commands of a console tool: it splits the arguments, reads numbers and dates,
 * prepares settings and data, and prints UTF-8. Arguments are first parsed into a CommandLine,
 * from which openProgramData picks the folder before it loads settings and opens the data sources.
 * Errors go through fail(), which prints the message and hands back the exit code.
 * parseCommandLine and useFolderOption have already reported the error when they return false, so
 * a caller only has to stop.
 */
#include "tools/cli.h"

#include "base/utf8.h"
#include "calendar/dates.h"
#include "platform/program_folder.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "store/data_sources.h"

#include <windows.h>

#include <cstdio>

// The name includes its dashes. The first of repeated options wins, and the pointer leads into
// options, so it holds only while that list is unchanged.
const std::wstring* CommandLine::option(std::wstring_view name) const
{
    for (const auto& [key, value] : options)
        if (key == name)
            return &value;
    return nullptr;
}

bool CommandLine::flag(std::wstring_view name) const
{
    return option(name) != nullptr;
}

// Reading starts at argv[0], so the program's name must already be skipped or it becomes a
// positional argument. After a failure, out keeps what was read before the error.
bool parseCommandLine(int argc, wchar_t** argv, const std::vector<std::wstring_view>& valued,
                      const std::vector<std::wstring_view>& flags, CommandLine& out)
{
    auto among = [](const std::vector<std::wstring_view>& names, std::wstring_view arg) {
        for (std::wstring_view name : names)
            if (name == arg)
                return true;
        return false;
    };
    for (int i = 0; i < argc; ++i) {
        std::wstring_view arg = argv[i];
        // A bare "--" and words with a single dash count as positional.
        if (arg.size() > 2 && arg.substr(0, 2) == L"--") {
            if (among(valued, arg)) {
                if (i + 1 >= argc) {
                    fail(exitUsage, std::wstring(arg) + L" には値が必要です");
                    return false;
                }
                // The next word is taken whatever it looks like, even if it begins with "--", and
                // ++i keeps it from being read again.
                out.options.emplace_back(std::wstring(arg), argv[++i]);
            } else if (among(flags, arg)) {
                out.options.emplace_back(std::wstring(arg), L"");
            } else {
                fail(exitUsage, L"知らないオプションです: " + std::wstring(arg));
                return false;
            }
        } else {
            out.positional.emplace_back(arg);
        }
    }
    return true;
}

std::optional<int> parseNumber(std::wstring_view text)
{
    // Nine digits reach 999999999 at most, which fits an int, so the loop below cannot overflow.
    // Signs and spaces are refused.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        value = value * 10 + (c - L'0');
    }
    return value;
}

namespace {

std::optional<SYSTEMTIME> dateFromParts(std::wstring_view year, std::wstring_view month, std::wstring_view day)
{
    auto y = parseNumber(year);
    auto m = parseNumber(month);
    // An empty day stands for the first of the month, as parseYearMonth needs.
    auto d = day.empty() ? std::optional<int>(1) : parseNumber(day);
    // Must come before the range check, which dereferences all three numbers.
    if (year.size() != 4 || month.size() != 2 || !y || !m || !d)
        return std::nullopt;
    if (*y < firstSupportedYear || *y > lastSupportedYear || !isValidDate(*y, *m, *d))
        return std::nullopt;
    return dateAt(*y, *m, *d);
}

}  // namespace

std::optional<SYSTEMTIME> parseYearMonth(std::wstring_view text)
{
    if (text.size() != 7 || text[4] != L'-')
        return std::nullopt;
    return dateFromParts(text.substr(0, 4), text.substr(5, 2), L"");
}

std::optional<SYSTEMTIME> parseDate(std::wstring_view text)
{
    // Only the shape is checked here; "2009-02-29" passes and is then refused by isValidDate.
    if (text.size() != 10 || text[4] != L'-' || text[7] != L'-')
        return std::nullopt;
    return dateFromParts(text.substr(0, 4), text.substr(5, 2), text.substr(8, 2));
}

bool useFolderOption(const CommandLine& args)
{
    const std::wstring* folder = args.option(L"--dir");
    if (!folder)
        return true;
    DWORD attributes = GetFileAttributesW(folder->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        fail(exitUsage, L"フォルダーがありません: " + *folder);
        return false;
    }
    useProgramFolder(*folder);
    return true;
}

int openProgramData(const CommandLine& args, bool folderRequired)
{
    // With neither a folder given nor one required, the command runs on default settings and no
    // data source is opened.
    if (!args.option(L"--dir") && !folderRequired) {
        setDefaultSettings();
        return exitOk;
    }
    if (!useFolderOption(args))
        return exitUsage;
    loadSettings();
    // A nonzero result is the number of a message, which messageText turns into words.
    if (int failure = openDataSources(nullptr))
        return fail(exitFailed, messageText(failure));
    return exitOk;
}

std::wstring messageText(int number)
{
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource itself instead of
    // copying. That text need not end in a null, so the returned length is used.
    int length = LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(number), reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0)
        return L"エラー " + std::to_wstring(number);
    return std::wstring(text, static_cast<size_t>(length));
}

void out(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void out(std::wstring_view text)
{
    out(toUtf8(text));
}

int fail(int code, std::wstring_view message)
{
    std::string line = "mvtool: " + toUtf8(message) + "\n";
    // Flushed first so that earlier output comes before the error when both streams go to the same
    // place.
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    return code;
}
