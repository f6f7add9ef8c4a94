// mvtool account: the calendar server the store syncs with. The address and
// the user go into the settings file; the password, read as one line from
// standard input so that it never stands on a command line, goes protected
// into a file of its own in the data folder. It is never printed.

#include "base/files.h"
#include "base/utf8.h"
#include "platform/pim_volume.h"
#include "settings/account_password.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings/settings_values.h"
#include "sync/urls.h"
#include "tools/cli.h"
#include "tools/commands.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace {

const wchar_t usageText[] =
    L"使い方: mvtool account [--dir DIR] [--url URL --user NAME]  (パスワードは標準入力に 1 行)";

// One line of standard input without its line end; false when there is none.
bool readPasswordLine(std::wstring& password)
{
    _setmode(_fileno(stdin), _O_BINARY);
    std::string bytes;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
        if (bytes.size() >= 4096)
            return false;
        bytes += static_cast<char>(c);
    }
    if (!bytes.empty() && bytes.back() == '\r')
        bytes.pop_back();
    password = fromUtf8(bytes);
    SecureZeroMemory(bytes.data(), bytes.size());
    return !password.empty();
}

int showAccount()
{
    std::string text = "url=" + toUtf8(Settings.SyncUrl) + "\nuser=" + toUtf8(Settings.SyncUser) + "\n";
    std::wstring password;
    bool kept = !Settings.SyncUrl.empty() && readAccountPassword(pimFolderPath(), password);
    SecureZeroMemory(password.data(), password.size() * sizeof(wchar_t));
    text += kept ? "password=保存済み\n" : "password=なし\n";
    out(text);
    return exitOk;
}

int removeAccount()
{
    Settings.SyncUrl.clear();
    Settings.SyncUser.clear();
    if (!saveSettings())
        return fail(exitFailed, L"設定ファイルを書き込めませんでした");
    if (!removeAccountPassword(pimFolderPath()))
        return fail(exitFailed, L"パスワードのファイルを削除できませんでした");
    return exitOk;
}

// 0 when the account may be kept, the exit code after reporting otherwise.
int checkAccount(const std::wstring& url, const std::wstring& user)
{
    dav::Url parsed;
    if (addressNamesUser(url))
        return fail(exitFailed, L"サーバーの URL にユーザー名やパスワードを含めないでください (ユーザー名は "
                                L"--user、パスワードは標準入力で渡します)");
    if (!dav::parseUrl(url, parsed) || !accountTextValid(url))
        return fail(exitFailed, L"サーバーの URL が正しくありません: " + url);
    if (!parsed.secure && !dav::isLoopbackHost(parsed.host))
        return fail(exitFailed,
                    L"このサーバーには https:// で接続してください (http:// はこのコンピューターの中だけです)");
    if (user.empty() || !accountTextValid(user))
        return fail(exitFailed, L"ユーザー名が正しくありません");
    return exitOk;
}

int storeAccount(const std::wstring& url, const std::wstring& user, std::wstring& password)
{

    // The password first, then the settings; when the settings cannot be
    // written, the password file goes back to what it was.
    const std::wstring folder = pimFolderPath();
    std::string previous;
    ReadResult had = readWholeFile(folder + accountPasswordFileName, previous, nullptr, smallFileLimit);
    bool stored = storeAccountPassword(folder, password);
    SecureZeroMemory(password.data(), password.size() * sizeof(wchar_t));
    if (!stored)
        return fail(exitFailed, L"パスワードを保存できませんでした");
    Settings.SyncUrl = url;
    Settings.SyncUser = user;
    if (!saveSettings()) {
        if (had == ReadResult::ok)
            replaceFileContents(folder + accountPasswordFileName, previous, false, FileReaders::ownerOnly);
        else
            removeAccountPassword(folder);
        return fail(exitFailed, L"設定ファイルを書き込めませんでした");
    }
    return exitOk;
}

}  // namespace

int runAccount(int argc, wchar_t** argv)
{
    CommandLine args;
    if (!parseCommandLine(argc, argv, {L"--dir", L"--url", L"--user"}, {}, args))
        return exitUsage;
    const std::wstring* url = args.option(L"--url");
    const std::wstring* user = args.option(L"--user");
    if (!args.positional.empty() || (user && !url) || (url && !url->empty() && !user))
        return fail(exitUsage, usageText);
    if (!useFolderOption(args))
        return exitUsage;
    // Everything is checked before anything is written.
    std::wstring password;
    if (url && !url->empty()) {
        if (int failure = checkAccount(*url, *user))
            return failure;
        if (!readPasswordLine(password))
            return fail(exitFailed, L"パスワードを標準入力から 1 行で渡してください");
    }
    loadSettings();
    if (!mountPimFolder())
        return fail(exitFailed, L"データフォルダーを開けませんでした");
    int result = !url ? showAccount() : url->empty() ? removeAccount() : storeAccount(*url, *user, password);
    unmountPimFolder();
    return result;
}
