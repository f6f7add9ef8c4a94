#include "platform/program_folder.h"

#include <windows.h>

namespace {
// The path of an executable that would live in the chosen folder.
std::wstring standInPath;
}  // namespace

unsigned long programFileName(wchar_t* buffer, unsigned long capacity)
{
    if (standInPath.empty())
        return GetModuleFileNameW(nullptr, buffer, capacity);
    if (capacity == 0)
        return 0;
    unsigned long length = static_cast<unsigned long>(standInPath.size());
    if (length >= capacity) {
        // Truncated as GetModuleFileNameW truncates: what fits, terminated.
        standInPath.copy(buffer, capacity - 1);
        buffer[capacity - 1] = L'\0';
        // Returning the full capacity marks the cut, since a path that fits returns less.
        return capacity;
    }
    standInPath.copy(buffer, length);
    buffer[length] = L'\0';
    return length;
}

void useProgramFolder(const std::wstring& folder)
{
    if (folder.empty()) {
        standInPath.clear();
        return;
    }
    wchar_t full[MAX_PATH * 4];
    DWORD length = GetFullPathNameW(folder.c_str(), ARRAYSIZE(full), full, nullptr);
    std::wstring path = (length > 0 && length < ARRAYSIZE(full)) ? std::wstring(full, length) : folder;
    // Trailing separators go so that the join below adds exactly one: "D:\data\" gives the same
    // path as "D:\data".
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    standInPath = path + L"\\Mirovele.exe";
}
