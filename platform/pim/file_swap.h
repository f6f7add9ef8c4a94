// The few file-system calls the store makes, kept together: reading the
// calendar with its size and time stamp, and replacing it safely. A new text
// goes to a temporary file beside the old one, is flushed to the disk, the
// old file is kept as the backup, and the new one takes its name in one
// step, so that a crash at any moment leaves either the old or the new
// calendar, never a half-written one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace pim {

struct FileStamp {
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // in the file system's own ticks
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::filesystem::path& file);

enum class ReadResult { ok, missing, failed };
ReadResult readWholeFile(const std::filesystem::path& file, std::string& text, FileStamp& stamp);

// The temporary file a replacement of `file` is written to first.
std::filesystem::path temporaryFileFor(const std::filesystem::path& file);
std::filesystem::path backupFileFor(const std::filesystem::path& file);

// Writes `text` to the temporary file and flushes it to the disk.
bool writeTemporaryFile(const std::filesystem::path& file, std::string_view text);
// Keeps the current `file` as its backup and moves the temporary file into
// its place.
bool swapTemporaryFileIn(const std::filesystem::path& file);

bool ensureFolder(const std::filesystem::path& folder);

}  // namespace pim
