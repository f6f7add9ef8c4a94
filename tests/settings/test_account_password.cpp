// The sync account's password file: what is stored reads back, the file
// holds none of the password's bytes in clear, a damaged file reads as no
// password, and the password is bound to the installation's secret: with
// another installation's secret, or without its own, it reads as none, and
// an older program's password reads once and is bound from then on.
#include "base/system_library.h"
#include "base/utf8.h"
#include "settings/account_password.h"
#include "tests/support/scratch_folder.h"

#include <windows.h>

#include <wincrypt.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

const wchar_t secretName[] = L"Mirovel\\installation.key";

bool holds(const std::string& bytes, const std::string& part)
{
    return bytes.find(part) != std::string::npos;
}

std::string utf16(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// The password file as a Mirovel before the installation's secret kept it.
std::string olderProgramsFile(const std::wstring& password)
{
    const auto protect = systemFunction<decltype(&::CryptProtectData)>(L"crypt32.dll", "CryptProtectData");
    std::string clear = toUtf8(password), label = "Mirovel sync account";
    DATA_BLOB in{static_cast<DWORD>(clear.size()), reinterpret_cast<BYTE*>(clear.data())};
    DATA_BLOB extra{static_cast<DWORD>(label.size()), reinterpret_cast<BYTE*>(label.data())}, out{};
    if (!protect || !protect(&in, L"Mirovel", &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return {};
    std::string blob(reinterpret_cast<const char*>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    return blob;
}

TEST(AccountPassword, ReadsBackAndIsNeverStoredInClear)
{
    ScratchFolder folder;
    std::wstring password;
    EXPECT_FALSE(readAccountPassword(folder.path(), password));

    const std::wstring secrets[] = {L"pässwörd-秘密の合言葉", L"correct horse battery", std::wstring(300, L'z')};
    for (const std::wstring& secret : secrets) {
        ASSERT_TRUE(storeAccountPassword(folder.path(), secret));
        ASSERT_TRUE(readAccountPassword(folder.path(), password));
        EXPECT_EQ(password, secret);
        std::string file = folder.read(accountPasswordFileName);
        EXPECT_FALSE(holds(file, toUtf8(secret))) << toUtf8(secret);
        EXPECT_FALSE(holds(file, utf16(secret))) << toUtf8(secret);
    }

    // A file damaged on the disk is no password, never a wrong one.
    std::string file = folder.read(accountPasswordFileName);
    file[file.size() / 2] ^= 0x55;
    folder.write(accountPasswordFileName, file);
    EXPECT_FALSE(readAccountPassword(folder.path(), password));
    folder.write(accountPasswordFileName, "");
    EXPECT_FALSE(readAccountPassword(folder.path(), password));

    EXPECT_TRUE(removeAccountPassword(folder.path()));
    EXPECT_FALSE(folder.exists(accountPasswordFileName));
    EXPECT_TRUE(removeAccountPassword(folder.path()));
}

// The data folder copied into another installation holds no password there,
// nor here once this installation's secret is gone; a secret that is not
// one is made again by the next store.
TEST(AccountPassword, ReadsOnlyWithTheSecretOfTheInstallationThatKeptIt)
{
    ScratchFolder data, here, there;
    const std::wstring secretHere = here.file(secretName), secretThere = there.file(secretName);
    const std::wstring secret = L"pässwörd-秘密の合言葉";
    std::wstring password;
    ASSERT_TRUE(storeAccountPassword(data.path(), secretHere, secret));
    EXPECT_EQ(here.read(secretName).size(), 32u);
    ASSERT_TRUE(readAccountPassword(data.path(), secretHere, password));
    EXPECT_EQ(password, secret);

    const std::string kept = data.read(accountPasswordFileName);
    ASSERT_TRUE(storeAccountPassword(there.path(), secretThere, L"another installation's"));
    EXPECT_FALSE(readAccountPassword(data.path(), secretThere, password));
    EXPECT_TRUE(password.empty());
    EXPECT_EQ(data.read(accountPasswordFileName), kept);

    const std::string secretKept = here.read(secretName);
    const std::string damages[] = {"", "short", secretKept + "!"};
    for (const std::string& damage : damages) {
        SCOPED_TRACE(damage.size());
        if (damage.empty())
            DeleteFileW(secretHere.c_str());
        else
            here.write(secretName, damage);
        EXPECT_FALSE(readAccountPassword(data.path(), secretHere, password));
        EXPECT_EQ(data.read(accountPasswordFileName), kept);
    }
    ASSERT_TRUE(storeAccountPassword(data.path(), secretHere, secret));
    EXPECT_EQ(here.read(secretName).size(), 32u);
    EXPECT_NE(here.read(secretName), secretKept);
    ASSERT_TRUE(readAccountPassword(data.path(), secretHere, password));
    EXPECT_EQ(password, secret);
}

// A person upgrading keeps the password an older Mirovel kept: it reads, and
// is at once kept again bound to this installation, so that a copy taken
// afterwards reads nowhere else.
TEST(AccountPassword, AnOlderProgramsPasswordReadsAndIsBoundAtOnce)
{
    ScratchFolder data, here, there;
    const std::wstring secretHere = here.file(secretName), secretThere = there.file(secretName);
    const std::wstring secret = L"correct horse battery";
    const std::string older = olderProgramsFile(secret);
    ASSERT_FALSE(older.empty());
    data.write(accountPasswordFileName, older);

    std::wstring password;
    ASSERT_TRUE(readAccountPassword(data.path(), secretHere, password));
    EXPECT_EQ(password, secret);
    EXPECT_TRUE(here.exists(secretName));
    const std::string bound = data.read(accountPasswordFileName);
    EXPECT_NE(bound, older);
    EXPECT_FALSE(holds(bound, toUtf8(secret)));
    EXPECT_FALSE(readAccountPassword(data.path(), secretThere, password));
    ASSERT_TRUE(readAccountPassword(data.path(), secretHere, password));
    EXPECT_EQ(password, secret);
    EXPECT_EQ(data.read(accountPasswordFileName), bound);
}

// Programs that keep a password at the same moment, with no secret yet (here
// threads of one, which make the secret the same way), end with one secret
// that every password they kept reads with, and no file beside it.
TEST(AccountPassword, ProgramsMakingTheSecretAtOnceShareIt)
{
    const int makers = 4;
    for (int round = 0; round < 5; ++round) {
        ScratchFolder here;
        const std::wstring secretFile = here.file(secretName);
        std::vector<std::wstring> folders;
        for (int i = 0; i < makers; ++i) {
            here.makeFolder(std::to_wstring(i));
            folders.push_back(here.file(std::to_wstring(i) + L"\\"));
        }
        std::atomic<int> ready = 0;
        std::atomic<int> stored = 0;
        std::vector<std::thread> threads;
        for (const std::wstring& folder : folders)
            threads.emplace_back([&, folder] {
                ++ready;
                while (ready < makers)
                    std::this_thread::yield();
                stored += storeAccountPassword(folder, secretFile, folder);
            });
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_EQ(stored, makers);
        for (const std::wstring& folder : folders) {
            std::wstring password;
            EXPECT_TRUE(readAccountPassword(folder, secretFile, password)) << toUtf8(folder);
            EXPECT_EQ(password, folder);
        }
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((here.file(L"Mirovel\\*")).c_str(), &found);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        std::vector<std::wstring> names;
        do {
            if (found.cFileName[0] != L'.')
                names.push_back(found.cFileName);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        EXPECT_EQ(names, std::vector<std::wstring>{L"installation.key"});
    }
}

}  // namespace
