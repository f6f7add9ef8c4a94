// The file steps through the Windows API.
#include "base/files.h"

#include "base/handles.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// ReadFile and WriteFile move at most this much in one call.
const size_t largestChunk = 1u << 30;

std::int64_t ticksOf(const FILETIME& time)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

} // namespace

FileStamp fileStamp(const fs::path& file)
{
    FileStamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data))
        return stamp;
    stamp.exists = true;
    stamp.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.modified = ticksOf(data.ftLastWriteTime);
    return stamp;
}

ReadResult readWholeFile(const fs::path& file, std::string& bytes, FileStamp* stamp, std::uint64_t limit)
{
    FileHandle handle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadResult::missing
                                                                               : ReadResult::failed;
    }
    BY_HANDLE_FILE_INFORMATION info;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle.get(), &size) || !GetFileInformationByHandle(handle.get(), &info) ||
        static_cast<std::uint64_t>(size.QuadPart) > limit)
        return ReadResult::failed;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min(bytes.size() - done, largestChunk));
        DWORD got = 0;
        if (!ReadFile(handle.get(), bytes.data() + done, chunk, &got, nullptr) || got == 0)
            return ReadResult::failed;
        done += got;
    }
    if (stamp) {
        stamp->exists = true;
        stamp->size = bytes.size();
        stamp->modified = ticksOf(info.ftLastWriteTime);
    }
    return ReadResult::ok;
}

bool writeTemporaryFile(const fs::path& file, std::string_view bytes)
{
    const fs::path temporary = temporaryFileFor(file);
    FileHandle handle(
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid())
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min(bytes.size() - done, largestChunk));
        DWORD written = 0;
        ok = WriteFile(handle.get(), bytes.data() + done, chunk, &written, nullptr) && written == chunk;
        done += written;
    }
    ok = ok && FlushFileBuffers(handle.get());
    ok = handle.close() && ok;
    if (!ok)
        DeleteFileW(temporary.c_str());
    return ok;
}

bool swapTemporaryFileIn(const fs::path& file, bool keepBackup)
{
    if (keepBackup && GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // The backup is a copy, so that the file keeps its name at every
        // moment; the move below is the one step that swaps the contents.
        if (!CopyFileW(file.c_str(), backupFileFor(file).c_str(), FALSE))
            return false;
    }
    return MoveFileExW(temporaryFileFor(file).c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
           0;
}
