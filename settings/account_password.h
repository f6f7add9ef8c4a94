// The sync account's password, in a file of its own in the data folder
// ("sync-account.key"), protected by the platform for the Windows user
// (CryptProtectData) and bound to this installation by a secret that stays
// outside the data folder: the file holds no byte of the password in clear,
// and only the same user of the same installation can read it back. Wine's
// protection alone tells no two prefixes apart; with the secret, a data
// folder copied into another prefix holds no password there, and the program
// asks for it as when none was ever kept.
#pragma once

#include <string>

extern const wchar_t accountPasswordFileName[];  // "sync-account.key"

// The password kept in the data folder `pimFolder` (a path with a trailing
// backslash); false when there is none or it cannot be read back here. A
// password an older Mirovel kept (bound to the user only) still reads, and is
// kept again at once bound to this installation.
bool readAccountPassword(const std::wstring& pimFolder, std::wstring& password);

// Protects and stores the password, replacing the file crash-safely; false
// leaves the old file as it was. The installation's secret is made on the
// first store.
bool storeAccountPassword(const std::wstring& pimFolder, const std::wstring& password);

// Removes the password file; true when there is none afterwards.
bool removeAccountPassword(const std::wstring& pimFolder);

// Where this installation keeps its secret: "Mirovel\installation.key" in the
// user's local application data (under Wine, inside the prefix), never beside
// the program, where the settings are copied from; "" when the platform
// names no such folder.
std::wstring installationSecretFile();

// The same with the secret in `secretFile`, so that a test can play another
// installation.
bool readAccountPassword(const std::wstring& pimFolder, const std::wstring& secretFile, std::wstring& password);
bool storeAccountPassword(const std::wstring& pimFolder, const std::wstring& secretFile, const std::wstring& password);
