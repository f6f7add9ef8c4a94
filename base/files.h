// The few file-system steps the program takes with the user's files: reading
// a whole file with its size and time stamp, and replacing a file so that a
// crash or a full disk never leaves it half written. A new text goes to a
// temporary file beside the old one ("<name>.tmp"), is flushed to the disk,
// the old version is kept as the backup ("<name>.bak") when asked, and the
// new one takes its name in one step: at every moment the file holds either
// its old or its new contents, and a replacement that fails leaves the file
// and its backup as they were, with no temporary file behind.
//
// A name that is a symbolic link stands for the file it leads to: that file
// is replaced (its temporary file and backup beside it), and the link stays.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

// What tells a file's versions apart: its size and its last-write time.
struct FileStamp {
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // in the file system's own ticks
    bool operator==(const FileStamp&) const = default;
};

FileStamp fileStamp(const std::filesystem::path& file);

// The present moment in the ticks of FileStamp::modified, and how many of
// them make a second, so that a stamp can be told apart from one taken in
// the same moment as a later write.
std::int64_t fileSystemNow();
std::int64_t fileTicksPerSecond();

enum class ReadResult { ok, missing, failed };

// Who may open a file the program writes: whoever the folder lets in (the
// calendar, the settings), or only the user the program runs as (the sync
// password and the secret it is bound to). The file is made so from its
// first byte on, not narrowed afterwards.
enum class FileReaders { anyone, ownerOnly };

// The whole file; with `stamp`, the stamp of what was read. A file larger
// than `limit` bytes counts as unreadable.
ReadResult readWholeFile(const std::filesystem::path& file, std::string& bytes, FileStamp* stamp = nullptr,
                         std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

// The file `file` names once every symbolic link on the way is followed; the
// name as given when there is no such file yet or it cannot be asked.
std::filesystem::path resolvedFile(const std::filesystem::path& file);

// Whether `file` is a plain file under its own name: not a folder, a pipe or
// a device, and not a symbolic link either, not even one that leads to a
// plain file. Asked without opening the file for reading, so that a pipe
// never holds the caller up.
bool isPlainFile(const std::filesystem::path& file);

std::filesystem::path temporaryFileFor(const std::filesystem::path& file);
std::filesystem::path backupFileFor(const std::filesystem::path& file);

// The two steps of a replacement, for a caller that must see between them;
// both take the file itself (resolvedFile), not a link to it.
// Writes `bytes` to the temporary file and flushes it to the disk; false (and
// no temporary file) when any write, the flush or the close fails, or when
// the file is read-only (it is never replaced then).
bool writeTemporaryFile(const std::filesystem::path& file, std::string_view bytes,
                        FileReaders readers = FileReaders::anyone);
// Moves the temporary file into the file's place. With `keepBackup` the old
// version becomes the backup: it gets the backup's name as a second name
// (not a copy, so this needs no room on the disk), and only once the new
// version has taken the file's name. False leaves the file and the backup as
// they were and removes the temporary file.
bool swapTemporaryFileIn(const std::filesystem::path& file, bool keepBackup);
void removeTemporaryFile(const std::filesystem::path& file);

// Gives the file `file` the further name `name`, which must be free: a second
// name for the same bytes where the file system has them (no room needed),
// a copy otherwise, written beside as "<name>.tmp", flushed and then named,
// so that `name` never stands for half a file. False leaves no `name`. Only
// a file that is replaced as a whole (never written in place) may be kept
// this way, or the second name would change with it.
bool keepSecondName(const std::filesystem::path& file, const std::filesystem::path& name);

// Both steps, on the file `file` leads to; false leaves it as it was and no
// temporary file behind.
bool replaceFileContents(const std::filesystem::path& file, std::string_view bytes, bool keepBackup = false,
                         FileReaders readers = FileReaders::anyone);

// The folder and its parents, made when missing; false when it cannot be.
bool ensureFolder(const std::filesystem::path& folder);

// The right to change a file, among the programs that ask for it this way
// (the program and the companion): an exclusive lock on "<name>.lock" beside
// the file, made when missing and left in place. The lock goes with the
// holder, and with its process if that ends first. Each holder opens the
// lock file itself, so two threads of one program (the windows' store and
// the sync's) keep each other out as two programs do.
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits up to `patienceMs` milliseconds for the lock; false when another
    // holder keeps it that long or the lock file cannot be made.
    bool acquire(const std::filesystem::path& file, unsigned patienceMs);
    void release();
    bool held() const { return handle_ != noHandle; }

private:
    static constexpr std::intptr_t noHandle = -1;
    std::intptr_t handle_ = noHandle;  // a HANDLE, or a descriptor on POSIX
};

std::filesystem::path lockFileFor(const std::filesystem::path& file);

// The program's own small files (settings, colours, the category database)
// are never this large; a larger file is not one of them.
const std::uint64_t smallFileLimit = 64 * 1024 * 1024;
