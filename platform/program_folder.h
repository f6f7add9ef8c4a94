// The executable's own path, where the program keeps its files. The companion
// and the tests can name another folder to stand for the executable's folder.
#pragma once

#include <string>

// As GetModuleFileNameW for the executable: the number of characters copied
// into the buffer (terminator excluded), 0 on failure.
unsigned long programFileName(wchar_t* buffer, unsigned long capacity);

// From now on the program's files live in `folder` (made absolute); an empty
// text restores the executable's own folder.
void useProgramFolder(const std::wstring& folder);
