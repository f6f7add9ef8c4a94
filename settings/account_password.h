// The sync account's password, in a file of its own in the data folder
// ("sync-account.key"), protected by the platform for the Windows user
// (CryptProtectData): the file holds no byte of the password in clear, and
// only the same user on the same machine can read it back.
#pragma once

#include <string>

extern const wchar_t accountPasswordFileName[];  // "sync-account.key"

// The password kept in the data folder `pimFolder` (a path with a trailing
// backslash); false when there is none or it cannot be read back.
bool readAccountPassword(const std::wstring& pimFolder, std::wstring& password);

// Protects and stores the password, replacing the file crash-safely; false
// leaves the old file as it was.
bool storeAccountPassword(const std::wstring& pimFolder, const std::wstring& password);

// Removes the password file; true when there is none afterwards.
bool removeAccountPassword(const std::wstring& pimFolder);
