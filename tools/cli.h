// Argument parsing and output for the console companion: UTF-8 with LF line
// ends on standard output, one-line messages on standard error.
#pragma once

#include "base/code_pages.h"
#include "base/wintypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Exit codes of the companion.
const int exitOk = 0;
const int exitFailed = 1;
const int exitUsage = 2;

// A command's arguments after the command name, with its options taken out.
struct CommandLine {
    std::vector<std::wstring> positional;
    std::vector<std::pair<std::wstring, std::wstring>> options;  // "--name", value ("" for a flag)

    const std::wstring* option(std::wstring_view name) const;
    bool flag(std::wstring_view name) const;
};

// Splits the arguments; `valued` names the options that take a value.
// Returns false (after reporting) on an unknown option or a missing value.
bool parseCommandLine(int argc, wchar_t** argv, const std::vector<std::wstring_view>& valued,
                      const std::vector<std::wstring_view>& flags, CommandLine& out);

// Strict decimal numbers and dates; nullopt for anything else.
std::optional<int> parseNumber(std::wstring_view text);
std::optional<SYSTEMTIME> parseYearMonth(std::wstring_view text);  // YYYY-MM
std::optional<SYSTEMTIME> parseDate(std::wstring_view text);       // YYYY-MM-DD

// Writes UTF-8 text to standard output unchanged (no CR is added).
void out(std::string_view text);
void out(std::wstring_view text);

// With --dir DIR, the program's files live in DIR (which must exist) instead
// of beside mvtool.exe. False (after reporting) when DIR is no folder.
bool useFolderOption(const CommandLine& args);

// The program's data as start-up opens it: with --dir, the folder's settings,
// category list and appointment store (exit code on failure, after
// reporting); without it and unless `folderRequired`, the default settings
// and no data. 0 when the command may go on.
int openProgramData(const CommandLine& args, bool folderRequired);

// A message of the program's string table.
std::wstring messageText(int number);

// Reports a problem on one line of standard error and returns the exit code.
int fail(int code, std::wstring_view message);
