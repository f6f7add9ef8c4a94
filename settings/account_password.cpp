#include "settings/account_password.h"

#include "base/files.h"
#include "base/system_library.h"
#include "base/utf8.h"

#include <windows.h>
#include <wincrypt.h>

#include <filesystem>

const wchar_t accountPasswordFileName[] = L"sync-account.key";

namespace {

// Tied to this program's use of the protection, so that another program of
// the same user cannot read the blob back by accident.
const char entropyText[] = "Mirovel sync account";

// A protected password is a few hundred bytes; a larger file is not ours.
const std::uint64_t passwordFileLimit = 64 * 1024;

DATA_BLOB entropy()
{
    DATA_BLOB blob;
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(entropyText));
    blob.cbData = sizeof entropyText - 1;
    return blob;
}

// Overwrites a buffer that held the password before it is given back.
void wipe(std::string& bytes)
{
    SecureZeroMemory(bytes.data(), bytes.size());
    bytes.clear();
}

// The platform's protection, found when a password is first read or kept:
// the program and the companion's other commands do not map it at start.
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

} // namespace

bool readAccountPassword(const std::wstring& pimFolder, std::wstring& password)
{
    password.clear();
    std::string bytes;
    if (readWholeFile(pimFolder + accountPasswordFileName, bytes, nullptr, passwordFileLimit) != ReadResult::ok ||
        bytes.empty())
        return false;
    DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
    DATA_BLOB extra = entropy();
    DATA_BLOB out{};
    if (!unprotectData() || !unprotectData()(&in, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    std::string clear(reinterpret_cast<const char*>(out.pbData), out.cbData);
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    password = fromUtf8(clear);
    wipe(clear);
    return true;
}

bool storeAccountPassword(const std::wstring& pimFolder, const std::wstring& password)
{
    std::string clear = toUtf8(password);
    DATA_BLOB in{static_cast<DWORD>(clear.size()), reinterpret_cast<BYTE*>(clear.data())};
    DATA_BLOB extra = entropy();
    DATA_BLOB out{};
    // The description is stored in clear inside the blob: it names the use only.
    BOOL made = protectData() && protectData()(&in, L"Mirovel", &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    wipe(clear);
    if (!made)
        return false;
    std::string blob(reinterpret_cast<const char*>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    return replaceFileContents(pimFolder + accountPasswordFileName, blob);
}

bool removeAccountPassword(const std::wstring& pimFolder)
{
    std::error_code error;
    std::filesystem::remove(pimFolder + accountPasswordFileName, error);
    return !std::filesystem::exists(pimFolder + accountPasswordFileName, error);
}
