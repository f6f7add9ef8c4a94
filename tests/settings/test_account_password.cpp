// The sync account's password file: what is stored reads back, the file
// holds none of the password's bytes in clear, and a damaged file reads as
// no password.
#include "base/utf8.h"
#include "settings/account_password.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool holds(const std::string& bytes, const std::string& part)
{
    return bytes.find(part) != std::string::npos;
}

std::string utf16(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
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

} // namespace
