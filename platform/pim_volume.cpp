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

std::wstring mountedFolder;

// The categories a new device starts with.
const wchar_t* const seededCategories[] = {L"仕事", L"個人", L"休日", L"重要"};

std::wstring databasePath()
{
    return mountedFolder + categoryDatabaseName;
}

std::wstring programFolder()
{
    wchar_t path[MAX_PATH * 4];
    unsigned long length = programFileName(path, ARRAYSIZE(path));
    if (length == 0 || length >= ARRAYSIZE(path))
        return {};
    std::wstring folder(path, length);
    size_t slash = folder.find_last_of(L"\\/");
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

} // namespace

bool mountPimFolder()
{
    std::wstring base = programFolder();
    if (base.empty())
        return false;
    std::wstring folder = base + pimFolderName;
    bool created = false;
    if (!isFolder(folder)) {
        if (!CreateDirectoryW(folder.c_str(), nullptr))
            return false;
        created = true;
    }
    // Opening the folder proves it is there and reachable.
    HANDLE handle = CreateFileW(folder.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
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
    records.clear();
    std::string bytes;
    if (mountedFolder.empty() || readWholeFile(databasePath(), bytes, nullptr, smallFileLimit) != ReadResult::ok)
        return false;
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
    if (name.empty() || name.find_first_of(L"\t\r\n") != std::wstring::npos || mountedFolder.empty())
        return false;
    std::vector<CategoryRecord> records;
    std::string bytes;
    // A missing database starts anew; an unreadable one is left alone.
    if (readWholeFile(databasePath(), bytes, nullptr, smallFileLimit) == ReadResult::failed)
        return false;
    readCategoryDatabase(records);
    std::uint32_t largest = 0;
    for (const CategoryRecord& record : records)
        largest = std::max(largest, record.identifier);
    if (largest == 0xFFFFFFFFu)
        return false;
    std::uint32_t fresh = largest + 1;
    // The existing bytes stay exactly as they were; the new line follows them.
    if (!bytes.empty() && bytes.back() != '\n')
        bytes += "\n";
    bytes += toUtf8(std::to_wstring(fresh) + L"\t" + name.substr(0, longestCategoryName) + L"\n");
    if (!replaceFileContents(databasePath(), bytes))
        return false;
    if (identifier)
        *identifier = fresh;
    return true;
}
