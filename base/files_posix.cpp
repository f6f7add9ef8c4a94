// The file steps through POSIX calls, for the native build of the model.
#include "base/files.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A last-write time in nanoseconds since 1970; a time set beyond the years
// they can count (before 1678, after 2262) counts as their first or last.
std::int64_t ticksOf(const struct timespec& time)
{
    constexpr std::int64_t perSecond = 1000000000;
    constexpr std::int64_t mostSeconds = std::numeric_limits<std::int64_t>::max() / perSecond - 1;
    if (time.tv_sec > mostSeconds)
        return std::numeric_limits<std::int64_t>::max();
    if (time.tv_sec < -mostSeconds)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(time.tv_sec) * perSecond + time.tv_nsec;
}

}  // namespace

FileStamp fileStamp(const fs::path& file)
{
    FileStamp stamp;
    struct stat info;
    if (::stat(file.c_str(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modified = ticksOf(info.st_mtim);
    return stamp;
}

bool isPlainFile(const fs::path& file)
{
    struct stat info;
    return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::int64_t fileSystemNow()
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t fileTicksPerSecond()
{
    return 1000000000;
}

ReadResult readWholeFile(const fs::path& file, std::string& bytes, FileStamp* stamp, std::uint64_t limit)
{
    int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::missing : ReadResult::failed;
    ReadResult result = ReadResult::failed;
    struct stat info;
    if (::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) <= limit) {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        if (done == bytes.size()) {
            result = ReadResult::ok;
            if (stamp) {
                stamp->exists = true;
                stamp->size = bytes.size();
                stamp->modified = ticksOf(info.st_mtim);
            }
        }
    }
    ::close(fd);
    return result;
}

bool writeTemporaryFile(const fs::path& file, std::string_view bytes, FileReaders readers)
{
    // A read-only file is never replaced, as on Windows.
    struct stat info;
    if (::stat(file.c_str(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    const fs::path temporary = temporaryFileFor(file);
    // A temporary file an earlier run left behind would keep its own mode
    // when opened again: an owner-only one is always made afresh.
    const bool ownerOnly = readers == FileReaders::ownerOnly;
    if (ownerOnly)
        ::unlink(temporary.c_str());
    int fd = ::open(temporary.c_str(), ownerOnly ? O_WRONLY | O_CREAT | O_EXCL : O_WRONLY | O_CREAT | O_TRUNC,
                    ownerOnly ? 0600 : 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        ok = written > 0;
        if (ok)
            done += static_cast<size_t>(written);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

fs::path resolvedFile(const fs::path& file)
{
    std::error_code error;
    fs::path target = fs::canonical(file, error);
    return error ? file : target;
}

void removeTemporaryFile(const fs::path& file)
{
    ::unlink(temporaryFileFor(file).c_str());
}

bool swapTemporaryFileIn(const fs::path& file, bool keepBackup)
{
    const fs::path temporary = temporaryFileFor(file);
    const fs::path backup = backupFileFor(file);
    // The old version is first given a name of its own beside the backup; it
    // becomes the backup only once the new version is in place.
    const fs::path pending = temporaryFileFor(backup);
    struct stat info;
    // With no old version there is nothing to keep, and the first write goes ahead without a
    // backup.
    bool keeping = keepBackup && ::stat(file.c_str(), &info) == 0;
    if (keeping) {
        ::unlink(pending.c_str());
        std::error_code error;
        // A second name costs no room; a file system without them gets a
        // copy, which may fail for want of room but never touches the backup.
        if (::link(file.c_str(), pending.c_str()) != 0 && !fs::copy_file(file, pending, error)) {
            ::unlink(pending.c_str());
            ::unlink(temporary.c_str());
            return false;
        }
    }
    // rename changes what the name stands for in one step; the old contents stay reachable through
    // pending.
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        if (keeping)
            ::unlink(pending.c_str());
        ::unlink(temporary.c_str());
        return false;
    }
    if (keeping && ::rename(pending.c_str(), backup.c_str()) != 0) {
        // The old version takes its name back: file and backup as they were.
        ::rename(pending.c_str(), file.c_str());
        return false;
    }
    return true;
}

bool keepSecondName(const fs::path& file, const fs::path& name)
{
    if (::link(file.c_str(), name.c_str()) == 0)
        return true;
    // link never overwrites, so a taken name ends here. Other errors, such as a file system
    // without hard links, lead on to the copy.
    if (errno == EEXIST)
        return false;
    const fs::path temporary = temporaryFileFor(name);
    std::error_code error;
    bool ok = fs::copy_file(file, temporary, fs::copy_options::overwrite_existing, error);
    if (ok) {
        // Opened again only to flush, since copy_file hands back no descriptor.
        int fd = ::open(temporary.c_str(), O_WRONLY);
        ok = fd >= 0 && ::fsync(fd) == 0;
        ok = (fd < 0 || ::close(fd) == 0) && ok;
    }
    struct stat info;
    // rename would replace an existing file, hence the check just before it that the name is free.
    ok = ok && ::stat(name.c_str(), &info) != 0 && ::rename(temporary.c_str(), name.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

bool FileLock::acquire(const fs::path& file, unsigned patienceMs)
{
    // A lock already held is given up first, or its descriptor would be lost when handle_ is
    // overwritten.
    release();
    // O_CLOEXEC keeps the descriptor from programs started by exec, which would otherwise keep the
    // lock alive after release.
    int fd = ::open(lockFileFor(file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            handle_ = fd;
            return true;
        }
        // Only EWOULDBLOCK means another holder; other errors end the wait at once. The deadline
        // is looked at after the attempt, so a patience of 0 still tries once.
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void FileLock::release()
{
    if (handle_ == noHandle)
        return;
    ::close(static_cast<int>(handle_));
    // Closing the descriptor dropped the lock; the reset lets the destructor call release again
    // without closing a number that may since belong to another file.
    handle_ = noHandle;
}
