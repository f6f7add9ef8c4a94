/*
 * Gives a test a folder of its own and names it to the program as its program folder for as long
 * as the object lives. The constructor makes the folder and the destructor first takes the name
 * back, then deletes the tree. File names passed in between are relative and are joined to the
 * stored path, which ends in a backslash.
 */
#include "tests/support/scratch_folder.h"

#include "platform/program_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The folder must end in a backslash, since names are appended to it directly. Contents go first
// because RemoveDirectoryW removes empty folders only.
void removeTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            // Following these two entries would recurse without end or climb into the parent.
            if (name == L"." || name == L"..")
                continue;
            std::wstring full = folder + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(full + L"\\");
            } else {
                // DeleteFileW refuses a read-only file.
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(search, &found));
        // An open search handle would keep the folder from being removed.
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

ScratchFolder::ScratchFolder()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // CreateDirectoryW fails on a name that exists, so a folder is never shared; the next attempt
    // changes the name.
    for (unsigned attempt = 0;; ++attempt) {
        std::wstring candidate = std::wstring(temp) + L"mirovel-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(attempt);
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = candidate + L"\\";
            break;
        }
    }
    useProgramFolder(path_);
}

ScratchFolder::~ScratchFolder()
{
    useProgramFolder(L"");
    removeTree(path_);
}

void ScratchFolder::write(std::wstring_view name, std::string_view bytes) const
{
    std::ofstream file(std::filesystem::path(this->file(name)), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good());
}

std::string ScratchFolder::read(std::wstring_view name) const
{
    // A missing file reads as an empty string, so use exists() to tell the two apart.
    std::ifstream file(std::filesystem::path(this->file(name)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool ScratchFolder::exists(std::wstring_view name) const
{
    return GetFileAttributesW(file(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void ScratchFolder::makeFolder(std::wstring_view name) const
{
    CreateDirectoryW(file(name).c_str(), nullptr);
}
