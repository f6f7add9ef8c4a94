// The few file-system steps the program takes with the user's files: reading
// a whole file with its size and time stamp, and replacing a file so that a
// crash or a full disk never leaves it half written. A new text goes to a
// temporary file beside the old one ("<name>.tmp"), is flushed to the disk,
// the old file is kept as the backup ("<name>.bak") when asked, and the new
// one takes its name in one step: at every moment the file holds either its
// old or its new contents.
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

enum class ReadResult { ok, missing, failed };

// The whole file; with `stamp`, the stamp of what was read. A file larger
// than `limit` bytes counts as unreadable.
ReadResult readWholeFile(const std::filesystem::path& file, std::string& bytes, FileStamp* stamp = nullptr,
                         std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

std::filesystem::path temporaryFileFor(const std::filesystem::path& file);
std::filesystem::path backupFileFor(const std::filesystem::path& file);

// The two steps of a replacement, for a caller that must see between them.
// Writes `bytes` to the temporary file and flushes it to the disk; false (and
// no temporary file) when any write, the flush or the close fails.
bool writeTemporaryFile(const std::filesystem::path& file, std::string_view bytes);
// Keeps the current file as its backup when asked, and moves the temporary
// file into its place; false leaves the file as it was.
bool swapTemporaryFileIn(const std::filesystem::path& file, bool keepBackup);

// Both steps; false leaves the file as it was and no temporary file behind.
bool replaceFileContents(const std::filesystem::path& file, std::string_view bytes, bool keepBackup = false);

// The folder and its parents, made when missing; false when it cannot be.
bool ensureFolder(const std::filesystem::path& folder);

// The program's own small files (settings, colours, the category database)
// are never this large; a larger file is not one of them.
const std::uint64_t smallFileLimit = 64 * 1024 * 1024;
