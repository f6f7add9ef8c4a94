#include "base/files.h"

#include <system_error>

namespace fs = std::filesystem;

fs::path temporaryFileFor(const fs::path& file)
{
    fs::path temporary = file;
    temporary += ".tmp";
    return temporary;
}

fs::path backupFileFor(const fs::path& file)
{
    fs::path backup = file;
    backup += ".bak";
    return backup;
}

bool ensureFolder(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    return fs::is_directory(folder, error);
}

bool replaceFileContents(const fs::path& file, std::string_view bytes, bool keepBackup)
{
    if (!writeTemporaryFile(file, bytes))
        return false;
    if (swapTemporaryFileIn(file, keepBackup))
        return true;
    std::error_code error;
    fs::remove(temporaryFileFor(file), error);
    return false;
}
