#include "settings/account_password.h"

#include "base/files.h"
#include "base/system_library.h"
#include "base/utf8.h"

#include <windows.h>

#include <bcrypt.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <filesystem>

const wchar_t accountPasswordFileName[] = L"sync-account.key";

namespace {

// Tied to this program's use of the protection, so that another program of
// the same user cannot read the blob back by accident. Followed by the
// installation's secret, it is the entropy of every password kept now;
// alone, it is the entropy of a password an older Mirovel kept.
const char useLabel[] = "Mirovel sync account";

// The installation's secret: random bytes, made once and replaced only when
// damaged.
const size_t secretSize = 32;

// A protected password is a few hundred bytes; a larger file is not ours.
const std::uint64_t passwordFileLimit = 64 * 1024;

// Overwrites a buffer that held the password or the secret before it is
// given back.
void wipe(std::string& bytes)
{
    SecureZeroMemory(bytes.data(), bytes.size());
    bytes.clear();
}

DATA_BLOB blobOf(std::string& bytes)
{
    return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
}

// The platform's protection, its random source and its folders, found when
// a password is first read or kept: the program and the companion's other
// commands do not map them (and what they bring in under Wine) at start.
auto protectData()
{
    static const auto function = systemFunction<decltype(&::CryptProtectData)>(L"crypt32.dll", "CryptProtectData");
    return function;
}

auto unprotectData()
{
    static const auto function = systemFunction<decltype(&::CryptUnprotectData)>(L"crypt32.dll", "CryptUnprotectData");
    return function;
}

auto randomBytes()
{
    static const auto function = systemFunction<decltype(&::BCryptGenRandom)>(L"bcrypt.dll", "BCryptGenRandom");
    return function;
}

auto knownFolderPath()
{
    static const auto function =
        systemFunction<decltype(&::SHGetKnownFolderPath)>(L"shell32.dll", "SHGetKnownFolderPath");
    return function;
}

std::string entropyWith(const std::string& secret)
{
    std::string entropy = useLabel;
    entropy += secret;
    return entropy;
}

// The password bytes `blob` protects with `entropy`; false when it does not
// open with it (another installation's, an older program's, or damaged).
bool unprotect(std::string& blob, std::string entropy, std::string& clear)
{
    DATA_BLOB in = blobOf(blob), extra = blobOf(entropy), out{};
    bool opened =
        unprotectData() && unprotectData()(&in, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    wipe(entropy);
    if (!opened)
        return false;
    clear.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return true;
}

// The installation's secret as kept; `failed` for a file that is not one
// (damaged: any other size) or cannot be read.
ReadResult readSecret(const std::wstring& secretFile, std::string& secret)
{
    ReadResult result = readWholeFile(secretFile, secret, nullptr, secretSize);
    if (result == ReadResult::ok && secret.size() != secretSize)
        result = ReadResult::failed;
    if (result != ReadResult::ok)
        wipe(secret);
    return result;
}

// Makes a new secret in `secretFile`, in its place when `damaged`, otherwise
// only if there is none by the time it is ready: it is written under a name
// of this thread's own and then given the file's name without replacing
// anything, so that of two programs making it at once one wins and the
// other's goes away unused. The caller reads the file again either way.
void makeSecret(const std::wstring& secretFile, bool damaged)
{
    std::string fresh(secretSize, '\0');
    if (!randomBytes() || !BCRYPT_SUCCESS(randomBytes()(nullptr, reinterpret_cast<UCHAR*>(fresh.data()), secretSize,
                                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return;
    if (damaged) {
        // What the damaged secret protected is lost whatever is done here.
        replaceFileContents(secretFile, fresh, false, FileReaders::ownerOnly);
    } else {
        const std::wstring own =
            secretFile + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetCurrentThreadId());
        if (writeTemporaryFile(own, fresh, FileReaders::ownerOnly)) {
            MoveFileExW(temporaryFileFor(own).c_str(), secretFile.c_str(), MOVEFILE_WRITE_THROUGH);
            removeTemporaryFile(own);
        }
    }
    wipe(fresh);
}

// The installation's secret, made when there is none yet; false when it can
// neither be read nor made.
bool obtainSecret(const std::wstring& secretFile, std::string& secret)
{
    if (secretFile.empty() || !ensureFolder(std::filesystem::path(secretFile).parent_path()))
        return false;
    if (readSecret(secretFile, secret) == ReadResult::ok)
        return true;
    // A secret always appears whole, so a file of another size is a damaged
    // one. One of the right size is read once more: another program may
    // have just made it (one that cannot be read is left as it is).
    const FileStamp stamp = fileStamp(secretFile);
    const bool damaged = stamp.exists && stamp.size != secretSize;
    if (!stamp.exists || damaged)
        makeSecret(secretFile, damaged);
    return readSecret(secretFile, secret) == ReadResult::ok;
}

}  // namespace

std::wstring installationSecretFile()
{
    PWSTR folder = nullptr;
    std::wstring file;
    if (knownFolderPath() && SUCCEEDED(knownFolderPath()(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &folder)))
        file = std::wstring(folder) + L"\\Mirovel\\installation.key";
    CoTaskMemFree(folder);
    return file;
}

bool readAccountPassword(const std::wstring& pimFolder, std::wstring& password)
{
    return readAccountPassword(pimFolder, installationSecretFile(), password);
}

bool storeAccountPassword(const std::wstring& pimFolder, const std::wstring& password)
{
    return storeAccountPassword(pimFolder, installationSecretFile(), password);
}

bool readAccountPassword(const std::wstring& pimFolder, const std::wstring& secretFile, std::wstring& password)
{
    password.clear();
    std::string blob;
    if (readWholeFile(pimFolder + accountPasswordFileName, blob, nullptr, passwordFileLimit) != ReadResult::ok ||
        blob.empty())
        return false;
    // Without the secret (never made here, or deleted) only an older
    // program's password can read.
    std::string secret, clear;
    const bool bound = !secretFile.empty() && readSecret(secretFile, secret) == ReadResult::ok &&
                       unprotect(blob, entropyWith(secret), clear);
    wipe(secret);
    const bool older = !bound && unprotect(blob, useLabel, clear);
    if (!bound && !older)
        return false;
    password = fromUtf8(clear);
    wipe(clear);
    // An older program's password is bound to this installation at once, so
    // that a copy of the data folder taken from now on holds none; when that
    // fails it is tried again at the next read.
    if (older)
        storeAccountPassword(pimFolder, secretFile, password);
    return true;
}

bool storeAccountPassword(const std::wstring& pimFolder, const std::wstring& secretFile, const std::wstring& password)
{
    std::string secret;
    if (!obtainSecret(secretFile, secret))
        return false;
    std::string clear = toUtf8(password), entropy = entropyWith(secret);
    wipe(secret);
    DATA_BLOB in = blobOf(clear), extra = blobOf(entropy), out{};
    // The description is stored in clear inside the blob: it names the use only.
    BOOL made =
        protectData() && protectData()(&in, L"Mirovel", &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    wipe(clear);
    wipe(entropy);
    if (!made)
        return false;
    std::string blob(reinterpret_cast<const char*>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    return replaceFileContents(pimFolder + accountPasswordFileName, blob, false, FileReaders::ownerOnly);
}

bool removeAccountPassword(const std::wstring& pimFolder)
{
    std::error_code error;
    std::filesystem::remove(pimFolder + accountPasswordFileName, error);
    return !std::filesystem::exists(pimFolder + accountPasswordFileName, error);
}
