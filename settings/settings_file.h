// The settings file Mirovele.config beside the executable: an XML document in
// Shift_JIS, read at start-up and written after the settings sheet commits.
#pragma once

#include <cstddef>
#include <cstdint>

extern const wchar_t settingsFileName[];  // "Mirovele.config"

// The program's own file is about 1.3 KB. A larger one than this (64 KB)
// is not handed to the parser and counts as unreadable: the parser's time
// grows with the square of an element's attributes, and a file of 1 MB of
// them would hold up the start for half a minute (64 KB: a sixth of a second).
extern const std::uint64_t settingsFileLimit;

// The full path of `fileName` in the executable's folder; false when it has
// no folder part or the result does not fit.
bool pathBesideProgram(wchar_t* buffer, std::size_t capacity, const wchar_t* fileName);

// Defaults first, then every value the file holds; never fails.
void loadSettings();

// Writes the whole record; false when the path cannot be formed or the file
// cannot be written (the old file then stays as it was).
bool saveSettings();
