/*
 * Reads a whole file together with a stamp of its size and time, and replaces it by way of a
 * temporary file next to it. A caller runs writeTemporaryFile and, only when that returns true,
 * swapTemporaryFileIn with the same path; the name derived from that path is all that links the
 * two steps. Windows and POSIX have their own versions of these calls. The text and stamp from
 * readWholeFile count only when it returns ok.
 */
#include "platform/pim/file_swap.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pim {

namespace fs = std::filesystem;

fs::path temporaryFileFor(const fs::path& file)
{
    // The suffix goes after the whole name, so "cal.ics" becomes "cal.ics.tmp" in the same folder,
    // which keeps the later rename within one folder.
    fs::path p = file;
    p += ".tmp";
    return p;
}

fs::path backupFileFor(const fs::path& file)
{
    fs::path p = file;
    p += ".bak";
    return p;
}

bool ensureFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The error of the creation is passed over: what decides is whether a folder stands there
    // afterwards, so one that existed before gives true and a plain file of that name gives false.
    return fs::is_directory(folder, ec);
}

#ifdef _WIN32

FileStamp stampOf(const fs::path& file)
{
    FileStamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data))
        return stamp;
    stamp.exists = true;
    // Each half is 32 bits wide, so the high one is widened before the shift: high 1 and low 5
    // give 4294967301.
    stamp.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32)
                                               | data.ftLastWriteTime.dwLowDateTime);
    return stamp;
}

ReadResult readWholeFile(const fs::path& file, std::string& text, FileStamp& stamp)
{
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadResult::missing
                                                                               : ReadResult::failed;
    }
    ReadResult result = ReadResult::failed;
    LARGE_INTEGER size;
    BY_HANDLE_FILE_INFORMATION info;
    // Size and time come from the open handle, not from the name, so they belong to the file being
    // read even if another takes its name meanwhile.
    if (GetFileSizeEx(h, &size) && GetFileInformationByHandle(h, &info)) {
        text.resize(static_cast<size_t>(size.QuadPart));
        size_t done = 0;
        while (done < text.size()) {
            // ReadFile counts in 32 bits, so a piece is at most 1 GiB. A read of 0 bytes means the
            // file ended early, and the result stays failed.
            DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1u << 30));
            DWORD got = 0;
            if (!ReadFile(h, text.data() + done, chunk, &got, nullptr) || got == 0)
                break;
            done += got;
        }
        if (done == text.size()) {
            result = ReadResult::ok;
            stamp.exists = true;
            stamp.size = text.size();
            stamp.modified = static_cast<std::int64_t>(
                (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime);
        }
    }
    CloseHandle(h);
    return result;
}

bool writeTemporaryFile(const fs::path& file, std::string_view text)
{
    fs::path temp = temporaryFileFor(file);
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < text.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1u << 30));
        DWORD written = 0;
        ok = WriteFile(h, text.data() + done, chunk, &written, nullptr) && written == chunk;
        done += written;
    }
    ok = ok && FlushFileBuffers(h);
    // The handle shares nothing, so it must be closed before the file can be deleted.
    CloseHandle(h);
    if (!ok)
        DeleteFileW(temp.c_str());
    return ok;
}

bool swapTemporaryFileIn(const fs::path& file)
{
    fs::path temp = temporaryFileFor(file);
    fs::path backup = backupFileFor(file);
    // A first save has no old file and so makes no backup; later the copy overwrites the previous
    // backup.
    if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // The backup is a copy, so that the calendar keeps its name at every
        // moment; the move below is the one step that swaps the contents.
        if (!CopyFileW(file.c_str(), backup.c_str(), FALSE))
            return false;
    }
    return MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

#else

FileStamp stampOf(const fs::path& file)
{
    FileStamp stamp;
    struct stat st;
    if (::stat(file.c_str(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

ReadResult readWholeFile(const fs::path& file, std::string& text, FileStamp& stamp)
{
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return fs::exists(file) ? ReadResult::failed : ReadResult::missing;
    stamp = stampOf(file);
    text.resize(stamp.size);
    size_t got = std::fread(text.data(), 1, text.size(), f);
    std::fclose(f);
    return got == text.size() ? ReadResult::ok : ReadResult::failed;
}

bool writeTemporaryFile(const fs::path& file, std::string_view text)
{
    fs::path temp = temporaryFileFor(file);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < text.size()) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that it runs even after a failed write or flush.
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

bool swapTemporaryFileIn(const fs::path& file)
{
    std::error_code ec;
    if (fs::exists(file, ec)) {
        // Without overwrite_existing, the backup left by an earlier save would make the copy fail.
        fs::copy_file(file, backupFileFor(file), fs::copy_options::overwrite_existing, ec);
        if (ec)
            return false;
    }
    return ::rename(temporaryFileFor(file).c_str(), file.c_str()) == 0;
}

#endif

}  // namespace pim
