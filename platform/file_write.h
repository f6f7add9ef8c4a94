// Replacing a small file's contents so that a crash or a full disk never
// leaves it half written: the new bytes go to a temporary file beside it,
// which then takes the old file's place in one step.
#pragma once

#include <string>
#include <string_view>

// False when the temporary file cannot be created or written, or the swap
// fails; the old file is then untouched.
bool replaceFileContents(const std::wstring& path, std::string_view bytes);

// The whole file, or false when it cannot be opened or read.
bool readWholeFile(const std::wstring& path, std::string& bytes);
