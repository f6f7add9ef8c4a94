#include "dialogs/sync_page.h"

#include "dialogs/sheet_state.h"
#include "platform/pim_volume.h"
#include "platform/shell/message_boxes.h"
#include "res/resource.h"
#include "settings/account_password.h"
#include "settings/settings_file.h"
#include "settings/settings_values.h"

#include <commctrl.h>

#include <string>

namespace {

SyncNowHandler syncNowHandler = nullptr;

// What the password field holds while the kept password stands: as many
// dots as any password, and nothing of it.
const wchar_t keptPasswordStandIn[] = L"********";

const wchar_t urlMessage[] = L"URL は http:// または https:// で始めてください。";
const wchar_t userInUrlMessage[] =
    L"URL にユーザー名やパスワードを含めないでください。ユーザー名とパスワードはそれぞれの欄に入力してください。";
const wchar_t textMessage[] = L"URL とユーザー名に使えない文字が含まれているか、長すぎます。";
const wchar_t accountFailedMessage[] = L"パスワードを保存できませんでした。もう一度入力してください。";
const wchar_t settingsFailedMessage[] = L"設定ファイルを保存できませんでした。";

std::wstring fieldText(HWND page, int id)
{
    HWND field = GetDlgItem(page, id);
    // One extra character makes room for the terminator, and the resize drops it again: five
    // characters need a buffer of six and end as five.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(field)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(field, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring trimmed(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return {};
    // In " a b " the first kept index is 1 and the last 3, so three characters remain. Blanks
    // inside the text stay.
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

bool startsWithScheme(const std::wstring& url)
{
    for (const wchar_t* scheme : {L"http://", L"https://"}) {
        const size_t length = wcslen(scheme);
        if (url.size() > length && CompareStringOrdinal(url.c_str(), static_cast<int>(length), scheme,
                                                        static_cast<int>(length), TRUE) == CSTR_EQUAL)
            return true;
    }
    return false;
}

// The password field as the kept password is: the stand-in when there is
// one, empty otherwise, and not typed into.
void showKeptPassword(HWND page)
{
    std::wstring kept;
    const bool isKept = readAccountPassword(pimFolderPath(), kept);
    // The password was read only to learn whether one is kept, so its characters are zeroed at
    // once.
    SecureZeroMemory(kept.data(), kept.size() * sizeof(wchar_t));
    SetDlgItemTextW(page, IDC_SYNC_PASSWORD, isKept ? keptPasswordStandIn : L"");
    // With the flag set, takeFields would take the dots for a typed password.
    SendDlgItemMessageW(page, IDC_SYNC_PASSWORD, EM_SETMODIFY, FALSE, 0);
}

void initialise(HWND page, const SheetState& state)
{
    SendDlgItemMessageW(page, IDC_SYNC_URL, EM_LIMITTEXT, longestAccountText, 0);
    SendDlgItemMessageW(page, IDC_SYNC_USER, EM_LIMITTEXT, longestAccountText, 0);
    SendDlgItemMessageW(page, IDC_SYNC_PASSWORD, EM_LIMITTEXT, longestAccountText, 0);
    SetDlgItemTextW(page, IDC_SYNC_URL, state.settings.SyncUrl.c_str());
    SetDlgItemTextW(page, IDC_SYNC_USER, state.settings.SyncUser.c_str());
    CheckDlgButton(page, IDC_SYNC_AT_START, state.settings.SyncAtStart ? BST_CHECKED : BST_UNCHECKED);
    if (state.password.typed)
        SetDlgItemTextW(page, IDC_SYNC_PASSWORD, state.password.text.c_str());
    else
        showKeptPassword(page);
}

// The page's fields into the working copy; false (after saying why) when
// the address or the user cannot be an account's.
bool takeFields(HWND page, SheetState& state)
{
    const std::wstring url = trimmed(fieldText(page, IDC_SYNC_URL));
    const std::wstring user = trimmed(fieldText(page, IDC_SYNC_USER));
    // An empty URL passes, as it means no account. An address that names a user gets the message
    // about that even when its scheme is wrong as well.
    if (!url.empty() && (!startsWithScheme(url) || addressNamesUser(url))) {
        showError(GetParent(page), addressNamesUser(url) ? userInUrlMessage : urlMessage);
        SetFocus(GetDlgItem(page, IDC_SYNC_URL));
        return false;
    }
    if (!accountTextValid(url) || !accountTextValid(user)) {
        showError(GetParent(page), textMessage);
        // When both texts are invalid the focus goes to the URL.
        SetFocus(GetDlgItem(page, accountTextValid(url) ? IDC_SYNC_USER : IDC_SYNC_URL));
        return false;
    }
    // Nothing is written before this point, so refused fields leave the working copy as it was.
    state.settings.SyncUrl = url;
    state.settings.SyncUser = url.empty() ? std::wstring() : user;
    state.settings.SyncAtStart = IsDlgButtonChecked(page, IDC_SYNC_AT_START) == BST_CHECKED ? 1 : 0;
    if (SendDlgItemMessageW(page, IDC_SYNC_PASSWORD, EM_GETMODIFY, 0, 0)) {
        // The old text is zeroed first, since the assignment may free its buffer without clearing
        // it.
        SecureZeroMemory(state.password.text.data(), state.password.text.size() * sizeof(wchar_t));
        state.password.text = fieldText(page, IDC_SYNC_PASSWORD);
        state.password.typed = true;
    }
    return true;
}

// OK: the page's values into the working copy.
LRESULT apply(HWND page, SheetState& state)
{
    // PSNRET_INVALID keeps the sheet open so that the fields can be corrected.
    return takeFields(page, state) ? PSNRET_NOERROR : PSNRET_INVALID;
}

// "今すぐ同期": the account as the page shows it is stored at once (the
// other pages wait for OK), then the program is asked for a sync.
void syncNow(HWND page, SheetState& state)
{
    if (!takeFields(page, state))
        return;
    // This has to be asked before the commit, after which the working copy and the stored account
    // no longer differ.
    const bool changed = accountChanged(state);
    if (!commitAccount(state)) {
        // The field keeps a typed password and its modified flag here, so the next takeFields
        // picks it up again although commitAccount has wiped its copy.
        showError(GetParent(page), accountFailedMessage);
        return;
    }
    showKeptPassword(page);
    // The settings file is written only for a new URL or user; a password alone goes to the data
    // folder. The start-up check box stays in the working copy until OK. A failed write is
    // reported, yet the sync is still asked for.
    if (changed && !saveSettings())
        showError(GetParent(page), settingsFailedMessage);
    if (syncNowHandler)
        syncNowHandler(GetParent(page));
}

void onCommand(HWND page, SheetState& state, int id, int code)
{
    if (id == IDC_SYNC_NOW && code == BN_CLICKED)
        syncNow(page, state);
    // Typing into the field replaces the stand-in rather than adding to it.
    else if (id == IDC_SYNC_PASSWORD && code == EN_SETFOCUS &&
             !SendDlgItemMessageW(page, IDC_SYNC_PASSWORD, EM_GETMODIFY, 0, 0))
        SendDlgItemMessageW(page, IDC_SYNC_PASSWORD, EM_SETSEL, 0, -1);
}

}  // namespace

void setSyncNowHandler(SyncNowHandler handler)
{
    syncNowHandler = handler;
}

INT_PTR CALLBACK syncPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        // Only WM_INITDIALOG brings the state; messages that reach the page earlier find none and
        // are left unhandled.
        SheetState* state = message == WM_INITDIALOG ? keepSheetState(page, lParam) : sheetStateOf(page);
        if (!state)
            return FALSE;
        switch (message) {
        case WM_INITDIALOG: initialise(page, *state); return TRUE;
        case WM_COMMAND: onCommand(page, *state, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_NOTIFY:
            // A dialog procedure gives its answer to a notification through DWLP_MSGRESULT and
            // returns TRUE to have it used. Notifications other than PSN_APPLY are answered with
            // 0.
            SetWindowLongPtrW(page, DWLP_MSGRESULT,
                              reinterpret_cast<NMHDR*>(lParam)->code == PSN_APPLY ? apply(page, *state) : 0);
            return TRUE;
        }
    } catch (...) {
    }
    return FALSE;
}
