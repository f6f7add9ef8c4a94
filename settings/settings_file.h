// The settings file Mirovele.config beside the executable: an XML document in
// Shift_JIS, read at start-up and written after the settings sheet commits.
#pragma once

#include <cstddef>

extern const wchar_t settingsFileName[];  // "Mirovele.config"

// The full path of `fileName` in the executable's folder; false when it has
// no folder part or the result does not fit.
bool pathBesideProgram(wchar_t* buffer, std::size_t capacity, const wchar_t* fileName);

// Defaults first, then every value the file holds; never fails.
void loadSettings();

// Writes the whole record; false when the path cannot be formed or the file
// cannot be written (the old file then stays as it was).
bool saveSettings();
