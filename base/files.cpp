/*
 * Builds the names of a file's companions beside it and chains the platform's write and swap steps
 * into one replacement.
 */
#include "base/files.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path withSuffix(const fs::path& file, const char* suffix)
{
    fs::path named = file;
    // Keeps the extension: "a.txt" becomes "a.txt.tmp".
    named += suffix;
    return named;
}

}  // namespace

fs::path temporaryFileFor(const fs::path& file)
{
    return withSuffix(file, ".tmp");
}

fs::path backupFileFor(const fs::path& file)
{
    return withSuffix(file, ".bak");
}

fs::path lockFileFor(const fs::path& file)
{
    return withSuffix(file, ".lock");
}

bool ensureFolder(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    // create_directories also returns false for a folder already there, so its result cannot
    // decide.
    return fs::is_directory(folder, error);
}

bool replaceFileContents(const fs::path& file, std::string_view bytes, bool keepBackup, FileReaders readers)
{
    const fs::path target = resolvedFile(file);
    // Both steps derive the temporary name from `target`, so they must get the same path.
    return writeTemporaryFile(target, bytes, readers) && swapTemporaryFileIn(target, keepBackup);
}
