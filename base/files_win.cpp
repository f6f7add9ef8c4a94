// The file steps through the Windows API.
#include "base/files.h"
#include "base/handles.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ReadFile and WriteFile move at most this much in one call.
const size_t largestChunk = 1u << 30;

// Moves `from` over `to`. Wine refuses to replace a file that any process
// has open, as Windows does one opened without FILE_SHARE_DELETE; a reader
// of the other program (the companion exporting, the program reading the
// file again) holds it only for a moment, so the move is tried again for a
// while before it counts as failed.
bool moveOver(const fs::path& from, const fs::path& to)
{
    const DWORD patienceMs = 3000, pauseMs = 5;
    for (DWORD waited = 0;; waited += pauseMs) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        DWORD error = GetLastError();
        DWORD attributes = GetFileAttributesW(to.c_str());
        bool passing = (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) &&
                       attributes != INVALID_FILE_ATTRIBUTES &&
                       !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
        if (!passing || waited >= patienceMs)
            return false;
        Sleep(pauseMs);
    }
}

// A descriptor for a file only the user the program runs as may open: one
// access-allowed entry for the user of the process's token, with every right
// but running the file, and protected, so that nothing is inherited from the
// folder. Wine turns it into the unix mode of the file it creates, and gives
// the rights of any SID of the process's token to the file's user and group
// alike: the file gets rw-rw---- less the umask (rw-r----- with the usual
// 022), and other users get nothing.
class OwnerOnlySecurity {
public:
    OwnerOnlySecurity()
    {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user_.resize(size);
        bool known = size && GetTokenInformation(token, TokenUser, user_.data(), size, &size);
        CloseHandle(token);
        if (!known)
            return;
        PSID self = reinterpret_cast<const TOKEN_USER*>(user_.data())->User.Sid;
        acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(self));
        ACL* acl = reinterpret_cast<ACL*>(acl_.data());
        made_ = InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
                AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS & ~FILE_EXECUTE, self) &&
                InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
                SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
                SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        attributes_ = {sizeof attributes_, &descriptor_, FALSE};
    }
    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

    bool made() const { return made_; }
    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

private:
    std::vector<BYTE> user_, acl_;  // the token's user with its SID, the DACL
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    bool made_ = false;
};

std::int64_t ticksOf(const FILETIME& time)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

}  // namespace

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

std::int64_t fileSystemNow()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return ticksOf(now);
}

std::int64_t fileTicksPerSecond()
{
    return 10000000;  // FILETIME counts 100 ns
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

bool writeTemporaryFile(const fs::path& file, std::string_view bytes, FileReaders readers)
{
    // A read-only file is never replaced: Windows refuses to move another
    // file over it (Wine does not, so the store asks itself).
    DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    const fs::path temporary = temporaryFileFor(file);
    // A descriptor counts only when the file is made: a temporary file an
    // earlier run left behind would keep its own, so an owner-only one is
    // always made afresh, and never without its descriptor.
    std::optional<OwnerOnlySecurity> security;
    if (readers == FileReaders::ownerOnly) {
        if (!security.emplace().made())
            return false;
        DeleteFileW(temporary.c_str());
    }
    FileHandle handle(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, security ? security->attributes() : nullptr,
                                  security ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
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

namespace {

// The path an open handle's file has, without the long-path prefix; empty
// when it cannot be asked.
fs::path finalPathOf(HANDLE handle)
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(length + 1);
    }
    const std::wstring_view longUnc = L"\\\\?\\UNC\\", longPrefix = L"\\\\?\\";
    if (name.starts_with(longUnc))
        return L"\\\\" + name.substr(longUnc.size());
    if (name.starts_with(longPrefix))
        return name.substr(longPrefix.size());
    return name;
}

}  // namespace

fs::path resolvedFile(const fs::path& file)
{
    // Wine shows a symbolic link as the file it leads to (no reparse point);
    // the final path of an open handle names that file.
    FileHandle handle(CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid())
        return file;
    fs::path name = finalPathOf(handle.get());
    return name.empty() ? file : name;
}

bool isPlainFile(const fs::path& file)
{
    // Windows marks a link as a reparse point; Wine does so only for a link
    // to a folder, and shows a pipe as no file at all.
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)))
        return false;
    // A link to a file looks like that file under Wine; opened without any
    // access, its handle's final path names the file it leads to, while a
    // plain file's (a second name included) is its own name in its folder.
    FileHandle handle(CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid() || GetFileType(handle.get()) != FILE_TYPE_DISK)
        return false;
    const fs::path own = finalPathOf(handle.get());
    return !own.empty() && own == resolvedFile(file.parent_path()) / file.filename();
}

void removeTemporaryFile(const fs::path& file)
{
    DeleteFileW(temporaryFileFor(file).c_str());
}

bool swapTemporaryFileIn(const fs::path& file, bool keepBackup)
{
    const fs::path temporary = temporaryFileFor(file);
    const fs::path backup = backupFileFor(file);
    // The old version is first given a name of its own beside the backup; it
    // becomes the backup only once the new version is in place.
    const fs::path pending = temporaryFileFor(backup);
    bool keeping = keepBackup && GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (keeping) {
        DeleteFileW(pending.c_str());
        // A second name costs no room; a file system without them gets a
        // copy, which may fail for want of room but never touches the backup.
        if (!CreateHardLinkW(pending.c_str(), file.c_str(), nullptr) &&
            !CopyFileW(file.c_str(), pending.c_str(), TRUE)) {
            DeleteFileW(pending.c_str());
            DeleteFileW(temporary.c_str());
            return false;
        }
    }
    if (!moveOver(temporary, file)) {
        if (keeping)
            DeleteFileW(pending.c_str());
        DeleteFileW(temporary.c_str());
        return false;
    }
    if (keeping && !moveOver(pending, backup)) {
        // The old version takes its name back: file and backup as they were.
        moveOver(pending, file);
        return false;
    }
    return true;
}

bool keepSecondName(const fs::path& file, const fs::path& name)
{
    if (CreateHardLinkW(name.c_str(), file.c_str(), nullptr))
        return true;
    if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const fs::path temporary = temporaryFileFor(name);
    bool ok = CopyFileW(file.c_str(), temporary.c_str(), FALSE);
    if (ok) {
        FileHandle copy(
            CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ok = copy.valid() && FlushFileBuffers(copy.get());
        ok = copy.close() && ok;
    }
    // Without MOVEFILE_REPLACE_EXISTING: a name taken meanwhile stays as it was.
    ok = ok && MoveFileExW(temporary.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileW(temporary.c_str());
    return ok;
}

bool FileLock::acquire(const fs::path& file, unsigned patienceMs)
{
    release();
    HANDLE handle = CreateFileW(lockFileFor(file).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // Asked again and again rather than waited for, so that the wait has an
    // end; Wine's server keeps these locks between all its processes.
    const ULONGLONG deadline = GetTickCount64() + patienceMs;
    for (;;) {
        OVERLAPPED at{};
        if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            handle_ = reinterpret_cast<std::intptr_t>(handle);
            return true;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION || GetTickCount64() >= deadline) {
            CloseHandle(handle);
            return false;
        }
        Sleep(5);
    }
}

void FileLock::release()
{
    if (handle_ == noHandle)
        return;
    // Closing the handle gives the lock up.
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = noHandle;
}
