// The file steps through POSIX calls, for the native build of the model.
#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

FileStamp fileStamp(const fs::path& file)
{
    FileStamp stamp;
    struct stat info;
    if (::stat(file.c_str(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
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
                stamp->modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
            }
        }
    }
    ::close(fd);
    return result;
}

bool writeTemporaryFile(const fs::path& file, std::string_view bytes)
{
    const fs::path temporary = temporaryFileFor(file);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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

bool swapTemporaryFileIn(const fs::path& file, bool keepBackup)
{
    std::error_code error;
    if (keepBackup && fs::exists(file, error)) {
        fs::copy_file(file, backupFileFor(file), fs::copy_options::overwrite_existing, error);
        if (error)
            return false;
    }
    return ::rename(temporaryFileFor(file).c_str(), file.c_str()) == 0;
}
