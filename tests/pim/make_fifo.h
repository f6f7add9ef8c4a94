// A named pipe in the file system, for the tests of a folder that holds
// more than plain files.
#pragma once

#include <filesystem>

// False where the build's system cannot make one (the Windows build: under
// Wine, companion_files.py makes one for the companion instead).
bool makeFifo(const std::filesystem::path& path);
