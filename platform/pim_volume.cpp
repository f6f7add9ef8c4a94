/*
 * Keeps a "pim" folder beside the program and, in it, a text file of numbered category names.
 * mountPimFolder finds or creates the folder and records its path in mountedFolder, which the
 * other functions rely on: while it is empty, reading and appending fail. An append locks the
 * file, reads it, numbers the new names from the largest identifier upwards and replaces the file
 * with the old bytes plus the new lines.
 */
#include "platform/pim_volume.h"

#include "base/files.h"
#include "base/utf8.h"
#include "platform/program_folder.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

const wchar_t pimFolderName[] = L"pim";
const wchar_t categoryDatabaseName[] = L"categories.txt";

namespace {

// Empty while nothing is mounted, otherwise ending in a backslash, so that a file name can be
// added directly.
std::wstring mountedFolder;

// How long an append waits for another program's append.
const unsigned databasePatienceMs = 10000;

// The categories a new device starts with.
const wchar_t* const seededCategories[] = {L"仕事", L"個人", L"休日", L"重要"};

std::wstring databasePath()
{
    // Without a mounted folder this would be a bare file name, relative to the current directory;
    // callers make sure of the mount first.
    return mountedFolder + categoryDatabaseName;
}

std::wstring programFolder()
{
    wchar_t path[MAX_PATH * 4];
    unsigned long length = programFileName(path, ARRAYSIZE(path));
    // A length that fills the buffer is taken as a path cut short, and the empty result makes the
    // mount fail.
    if (length == 0 || length >= ARRAYSIZE(path))
        return {};
    std::wstring folder(path, length);
    size_t slash = folder.find_last_of(L"\\/");
    // Keeps the last slash: "C:\Apps\tool.exe" gives "C:\Apps\".
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

bool isFolder(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string databaseText(const std::vector<CategoryRecord>& records)
{
    std::wstring text;
    for (const CategoryRecord& record : records)
        text += std::to_wstring(record.identifier) + L"\t" + record.name + L"\n";
    return toUtf8(text);
}

// A decimal 32-bit identifier, or false.
bool parseIdentifier(std::wstring_view text, std::uint32_t& identifier)
{
    // The largest identifier, 4294967295, has ten digits. Ten digits cannot overflow the 64-bit
    // sum, so the range check after the loop sees the true value.
    if (text.empty() || text.size() > 10)
        return false;
    std::uint64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    if (value > 0xFFFFFFFFull)
        return false;
    identifier = static_cast<std::uint32_t>(value);
    return true;
}

}  // namespace

bool mountPimFolder()
{
    std::wstring base = programFolder();
    if (base.empty())
        return false;
    std::wstring folder = base + pimFolderName;
    bool created = false;
    // An ordinary file of this name also counts as no folder; CreateDirectoryW then fails, and so
    // does the mount.
    if (!isFolder(folder)) {
        if (!CreateDirectoryW(folder.c_str(), nullptr))
            return false;
        created = true;
    }
    // Opening the folder proves it is there and reachable.
    HANDLE handle = CreateFileW(folder.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS; without that flag the mount
    // would end here.
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    // Set only once the folder has been opened, so a failed mount leaves the earlier state, and
    // before the seeding, since databasePath reads it.
    mountedFolder = folder + L"\\";
    if (created) {
        std::vector<CategoryRecord> seeded;
        std::uint32_t identifier = 1;
        for (const wchar_t* name : seededCategories)
            seeded.push_back({identifier++, name});
        replaceFileContents(databasePath(), databaseText(seeded));
    }
    return true;
}

void unmountPimFolder()
{
    mountedFolder.clear();
}

bool pimFolderMounted()
{
    return !mountedFolder.empty();
}

std::wstring pimFolderPath()
{
    return mountedFolder;
}

bool readCategoryDatabase(std::vector<CategoryRecord>& records)
{
    // Cleared before anything can fail, so that false comes with an empty list.
    records.clear();
    std::string bytes;
    if (mountedFolder.empty() || readWholeFile(databasePath(), bytes, nullptr, smallFileLimit) != ReadResult::ok)
        return false;
    // A UTF-8 byte order mark left in place would stop the first line's identifier from being
    // parsed.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    std::wstring text = fromUtf8(bytes);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == L'\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == L'#')
            continue;
        CategoryRecord record{0, {}};
        // "7<tab>Work" gives identifier 7 and "Work"; "<tab>Work" and plain "Work" give 0 and
        // "Work". If the text before the tab is no number, the whole line is the name, also with
        // 0.
        size_t tab = line.find(L'\t');
        if (tab != std::wstring_view::npos && parseIdentifier(line.substr(0, tab), record.identifier))
            line.remove_prefix(tab + 1);
        else if (tab != std::wstring_view::npos && line.substr(0, tab).empty())
            line.remove_prefix(1);
        if (line.empty())
            continue;
        record.name.assign(line.substr(0, longestCategoryName));
        records.push_back(std::move(record));
    }
    return true;
}

bool appendCategory(const std::wstring& name, std::uint32_t* identifier)
{
    std::vector<std::uint32_t> identifiers;
    if (!appendCategories({name}, &identifiers))
        return false;
    // One name went in, so on success there is exactly one identifier.
    if (identifier)
        *identifier = identifiers.front();
    return true;
}

bool appendCategories(const std::vector<std::wstring>& names, std::vector<std::uint32_t>* identifiers,
                      const std::vector<std::wstring>& namesIfNew, std::vector<std::uint32_t>* identifiersIfNew)
{
    // Tabs and line breaks separate the file's fields and records, and a record without a name is
    // skipped on reading. One such name refuses the whole call before anything is written.
    auto storable = [](const std::wstring& name) {
        return !name.empty() && name.find_first_of(L"\t\r\n") == std::wstring::npos;
    };
    if (mountedFolder.empty() || !std::all_of(names.begin(), names.end(), storable) ||
        !std::all_of(namesIfNew.begin(), namesIfNew.end(), storable))
        return false;
    const std::wstring path = databasePath();
    // Taken before reading, because new identifiers depend on what the file holds: two programs
    // that both saw 4 as the largest would both give out 5.
    FileLock lock;
    if (!lock.acquire(path, databasePatienceMs))
        return false;
    std::string bytes;
    // A missing database starts anew; an unreadable one is left alone.
    ReadResult read = readWholeFile(path, bytes, nullptr, smallFileLimit);
    if (read == ReadResult::failed)
        return false;
    std::vector<CategoryRecord> records;
    // The result is not needed: a missing file leaves the list empty and numbering starts at 1.
    readCategoryDatabase(records);
    std::uint32_t largest = 0;
    for (const CategoryRecord& record : records)
        largest = std::max(largest, record.identifier);
    const bool creating = read == ReadResult::missing;
    const size_t count = names.size() + (creating ? namesIfNew.size() : 0);
    if (count == 0)
        return true;
    // Subtracting avoids a sum that could wrap: with 4294967294 as the largest, one more name fits
    // and two are refused.
    if (0xFFFFFFFFu - largest < count)
        return false;
    // The existing bytes stay exactly as they were; the new lines follow them.
    if (!bytes.empty() && bytes.back() != '\n')
        bytes += "\n";
    std::vector<std::uint32_t> given;
    std::wstring lines;
    auto addLine = [&](const std::wstring& name) {
        given.push_back(++largest);
        lines += std::to_wstring(largest) + L"\t" + name.substr(0, longestCategoryName) + L"\n";
    };
    // These come first and get the lower numbers: two of them and one of `names` in a new file
    // become 1, 2 and 3.
    if (creating)
        for (const std::wstring& name : namesIfNew)
            addLine(name);
    for (const std::wstring& name : names)
        addLine(name);
    bytes += toUtf8(lines);
    if (!replaceFileContents(path, bytes))
        return false;
    // Splits `given` at the same border, 2 in that example. For an existing file it is 0, and
    // identifiersIfNew ends up empty.
    size_t first = creating ? namesIfNew.size() : 0;
    if (identifiersIfNew)
        identifiersIfNew->assign(given.begin(), given.begin() + static_cast<std::ptrdiff_t>(first));
    if (identifiers)
        identifiers->assign(given.begin() + static_cast<std::ptrdiff_t>(first), given.end());
    return true;
}
