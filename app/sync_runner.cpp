#include "app/sync_runner.h"

#include "app/bulk_deletion_dialog.h"
#include "platform/pim/store.h"
#include "platform/pim_volume.h"
#include "platform/shell/message_boxes.h"
#include "res/resource.h"
#include "settings/account_password.h"
#include "settings/category_list.h"
#include "settings/settings.h"
#include "store/poom_session.h"

#include <commctrl.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

SyncFunction syncFunction = dav::syncStore;

namespace {

// Posted by the sync's thread to the runner's message window.
const UINT progressMessage = WM_APP + 1;  // wParam done, lParam total
const UINT endedMessage = WM_APP + 2;
const UINT questionMessage = WM_APP + 3;  // lParam: a new std::shared_ptr<DeletionQuestion>
const UINT_PTR progressTimer = 1;

const wchar_t runnerClass[] = L"MirovelSyncRunner";

const wchar_t noAccountMessage[] =
    L"同期先が設定されていません。「設定」の「同期」ページで URL、ユーザー名、パスワードを設定してください。";
const wchar_t noPasswordMessage[] =
    L"同期先のパスワードが保存されていません。「設定」の「同期」ページでパスワードを入力してください。";
const wchar_t notStartedMessage[] = L"同期を開始できませんでした。";
const wchar_t outOfMemoryMessage[] = L"メモリ不足のため同期を中断しました。";

// A bulk deletion the sync's thread asks the person about, shared by the two
// threads: the windows' thread answers it and signals `answered`; the sync's
// thread waits for that, or for a cancel (the program closing).
struct DeletionQuestion {
    dav::BulkDeletion deletion;
    std::atomic<int> answer{-1};  // -1 none yet, 0 残す, 1 削除する
    HANDLE answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DeletionQuestion() = default;
    DeletionQuestion(const DeletionQuestion&) = delete;
    DeletionQuestion& operator=(const DeletionQuestion&) = delete;
    ~DeletionQuestion()
    {
        if (answered)
            CloseHandle(answered);
    }
};

// What the sync's thread is given and gives back. The thread alone touches
// it until it has posted endedMessage; `cancel` is shared throughout: it
// stops the sync between two requests and ends the one it waits for.
struct SyncJob {
    std::wstring address;
    dav::Credentials credentials;
    pim::StoreOptions storeOptions;
    std::filesystem::path stateFile;
    HWND notify = nullptr;
    dav::CancelToken cancel;
    dav::SyncOutcome outcome;
    bool outOfMemory = false;
    std::thread thread;
};

// The running sync and what shows it.
std::unique_ptr<SyncJob> runningSync;
HWND syncRunnerWindow = nullptr;   // message-only: the thread's messages arrive here
HWND syncOwner = nullptr;          // the window the sync was asked for over
HWND syncProgress = nullptr;       // the progress window, once shown
int syncDone = 0, syncTotal = 0;   // the last progress the thread told
dav::SyncOutcome finishedOutcome;  // the last sync's, for the tests
UINT finishedMessage = 0;          // registered on first use

void wipe(std::wstring& text)
{
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

// On the sync's own thread: the question goes to the windows' thread, and
// the sync waits for the answer. No answer (the program closing, the
// question not delivered) stops the sync with nothing deleted.
std::optional<bool> askOnWindowsThread(SyncJob& job, const dav::BulkDeletion& deletion)
{
    auto question = std::make_shared<DeletionQuestion>();
    question->deletion = deletion;
    if (!question->answered)
        return std::nullopt;
    auto* handed = new std::shared_ptr<DeletionQuestion>(question);
    if (!PostMessageW(job.notify, questionMessage, 0, reinterpret_cast<LPARAM>(handed))) {
        delete handed;
        return std::nullopt;
    }
    while (WaitForSingleObject(question->answered, 100) == WAIT_TIMEOUT)
        if (job.cancel.cancelled())
            return std::nullopt;
    const int answer = question->answer;
    if (answer < 0)
        return std::nullopt;
    return answer == 1;
}

// On the sync's own thread.
void runJob(SyncJob& job)
{
    try {
        std::shared_ptr<pim::Application> store;
        if (pim::createApplication(job.storeOptions, store) < 0 || store->Logon(nullptr) < 0) {
            job.outcome.failure = dav::SyncFailure::storeRead;
        } else {
            dav::HttpOptions http;
            http.cancel = &job.cancel;
            dav::CalDavClient client(job.credentials, http);
            wipe(job.credentials.password);
            dav::SyncControl control;
            HWND notify = job.notify;
            control.progress = [notify](int done, int total) {
                PostMessageW(notify, progressMessage, static_cast<WPARAM>(done), static_cast<LPARAM>(total));
            };
            control.cancelled = [&job] { return job.cancel.cancelled(); };
            control.confirmDeletions = [&job](const dav::BulkDeletion& deletion) {
                return askOnWindowsThread(job, deletion);
            };
            job.outcome = syncFunction(client, job.address, *store, job.stateFile, control);
            store->Logoff();
        }
    } catch (...) {
        // Nothing may leave the thread: what the sync could not finish
        // (memory ran out) ends it, the store whole.
        job.outOfMemory = true;
    }
    wipe(job.credentials.password);
    PostMessageW(job.notify, endedMessage, 0, 0);
}

// The program's resources are the executable's.
HINSTANCE programInstance()
{
    return GetModuleHandleW(nullptr);
}

HWND visibleOwner()
{
    if (syncOwner && IsWindow(syncOwner) && IsWindowVisible(syncOwner))
        return syncOwner;
    return GetActiveWindow();
}

void showProgressNumbers()
{
    if (!syncProgress)
        return;
    // Until the sync knows how much it has to do, the bar only shows that
    // it is at work.
    HWND bar = GetDlgItem(syncProgress, IDC_SYNC_PROGRESS_BAR);
    const LONG_PTR style = GetWindowLongPtrW(bar, GWL_STYLE);
    const bool marquee = syncTotal <= 0;
    if (((style & PBS_MARQUEE) != 0) != marquee) {
        SetWindowLongPtrW(bar, GWL_STYLE, marquee ? style | PBS_MARQUEE : style & ~LONG_PTR(PBS_MARQUEE));
        SendMessageW(bar, PBM_SETMARQUEE, marquee, 30);
    }
    if (!marquee) {
        SendMessageW(bar, PBM_SETRANGE32, 0, syncTotal);
        SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(syncDone), 0);
    }
    if (runningSync && runningSync->cancel.cancelled())
        return;
    std::wstring text = L"同期しています…";
    if (syncTotal > 0)
        text += L" " + std::to_wstring(syncDone) + L"/" + std::to_wstring(syncTotal);
    // Set only when it changes: a request is a few milliseconds, and the
    // text redrawn each time would flicker.
    wchar_t shown[64] = {};
    GetDlgItemTextW(syncProgress, IDC_SYNC_PROGRESS_TEXT, shown, 64);
    if (text != shown)
        SetDlgItemTextW(syncProgress, IDC_SYNC_PROGRESS_TEXT, text.c_str());
}

void cancelFromProgress()
{
    if (!runningSync)
        return;
    runningSync->cancel.cancel();
    if (syncProgress) {
        EnableWindow(GetDlgItem(syncProgress, IDCANCEL), FALSE);
        SetDlgItemTextW(syncProgress, IDC_SYNC_PROGRESS_TEXT, L"中止しています…");
    }
}

INT_PTR CALLBACK progressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        // The keys stay where the person is (the month, or the settings
        // sheet's soft keys): the window only shows how far the sync is.
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL)
            cancelFromProgress();
        return TRUE;
    case WM_CLOSE: cancelFromProgress(); return TRUE;
    case WM_DESTROY:
        if (syncProgress == dialog)
            syncProgress = nullptr;
        return FALSE;
    }
    return FALSE;
}

// A second into the sync: the progress window, centred over the window the
// sync is seen over.
void showProgressWindow()
{
    KillTimer(syncRunnerWindow, progressTimer);
    if (!runningSync || syncProgress)
        return;
    // Owned by the program's window rather than a dialog over it (the
    // settings sheet), so that it outlives that dialog.
    HWND over = visibleOwner();
    HWND owner = over ? GetAncestor(over, GA_ROOTOWNER) : nullptr;
    HWND focus = GetFocus();
    syncProgress = CreateDialogParamW(programInstance(), MAKEINTRESOURCEW(IDD_SYNC_PROGRESS), owner, progressProc, 0);
    if (!syncProgress)
        return;
    RECT area{}, own{};
    GetWindowRect(over ? over : owner, &area);
    GetWindowRect(syncProgress, &own);
    const int width = own.right - own.left, height = own.bottom - own.top;
    SetWindowPos(syncProgress, HWND_TOP, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    showProgressNumbers();
    ShowWindow(syncProgress, SW_SHOWNA);
    UpdateWindow(syncProgress);
    if (focus && GetFocus() != focus)
        SetFocus(focus);
}

BOOL CALLBACK tellWindow(HWND window, LPARAM)
{
    if (window != syncRunnerWindow)
        SendMessageW(window, syncFinishedMessage(), 0, 0);
    return TRUE;
}

// The thread has ended: what it did is taken in on this thread. `quiet` at
// the program's end, when nothing is shown or refreshed.
void finishSync(bool quiet)
{
    if (!runningSync)
        return;
    if (runningSync->thread.joinable())
        runningSync->thread.join();
    std::unique_ptr<SyncJob> job = std::move(runningSync);
    KillTimer(syncRunnerWindow, progressTimer);
    if (syncProgress)
        DestroyWindow(syncProgress);
    syncProgress = nullptr;
    finishedOutcome = job->outcome;
    if (!job->outcome.categories.empty())
        addCategories(job->outcome.categories);
    if (quiet)
        return;
    EnumThreadWindows(GetCurrentThreadId(), tellWindow, 0);
    HWND owner = visibleOwner();
    if (job->outOfMemory)
        showError(owner, outOfMemoryMessage);
    else if (!job->outcome.ok() && job->outcome.failure != dav::SyncFailure::cancelled)
        showError(owner, dav::syncFailureText(job->outcome).c_str());
}

// The sync's question, asked over the window the sync was asked for.
void answerQuestion(std::shared_ptr<DeletionQuestion>* handed)
{
    const std::shared_ptr<DeletionQuestion> question = std::move(*handed);
    delete handed;
    if (!runningSync || runningSync->cancel.cancelled()) {
        SetEvent(question->answered);
        return;
    }
    // The sync waits for the answer: its progress steps aside meanwhile, so
    // that nothing lies over the question (a window manager keeps the
    // progress window, which it does not manage, above the dialogs it does).
    KillTimer(syncRunnerWindow, progressTimer);
    if (syncProgress)
        ShowWindow(syncProgress, SW_HIDE);
    question->answer = askBulkDeletion(visibleOwner(), question->deletion) ? 1 : 0;
    SetEvent(question->answered);
    if (syncProgress && runningSync)
        ShowWindow(syncProgress, SW_SHOWNA);
    else if (runningSync)
        SetTimer(syncRunnerWindow, progressTimer, syncProgressDelayMs, nullptr);
}

LRESULT CALLBACK runnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        switch (message) {
        case progressMessage:
            syncDone = static_cast<int>(wParam);
            syncTotal = static_cast<int>(lParam);
            showProgressNumbers();
            return 0;
        case endedMessage: finishSync(false); return 0;
        case questionMessage: answerQuestion(reinterpret_cast<std::shared_ptr<DeletionQuestion>*>(lParam)); return 0;
        case WM_TIMER:
            if (wParam == progressTimer)
                showProgressWindow();
            return 0;
        }
    } catch (...) {
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool makeRunnerWindow()
{
    if (syncRunnerWindow && IsWindow(syncRunnerWindow))
        return true;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = runnerProc;
    windowClass.hInstance = programInstance();
    windowClass.lpszClassName = runnerClass;
    RegisterClassW(&windowClass);  // fails harmlessly when it is registered
    syncRunnerWindow =
        CreateWindowExW(0, runnerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, programInstance(), nullptr);
    return syncRunnerWindow != nullptr;
}

}  // namespace

SyncStart startSync(HWND owner)
{
    if (runningSync)
        return SyncStart::alreadyRunning;
    if (Settings.SyncUrl.empty())
        return SyncStart::noAccount;
    auto job = std::make_unique<SyncJob>();
    const std::wstring folder = pimFolderPath();
    job->credentials.user = Settings.SyncUser;
    if (folder.empty() || !readAccountPassword(folder, job->credentials.password))
        return SyncStart::noPassword;
    if (!makeRunnerWindow())
        return SyncStart::notStarted;
    job->address = Settings.SyncUrl;
    job->storeOptions = poomStoreOptions;
    job->storeOptions.calendarFile = poomCalendarFile();
    // The sync's changes are not steps of the person's to take back, and
    // the faults a test gives the program's own store are not the sync's.
    job->storeOptions.keepJournal = false;
    job->storeOptions.faults = {};
    job->stateFile = std::filesystem::path(folder) / dav::syncStateFileName;
    job->notify = syncRunnerWindow;
    syncOwner = owner;
    syncDone = syncTotal = 0;
    SyncJob& started = *job;
    try {
        started.thread = std::thread(runJob, std::ref(started));
    } catch (...) {
        wipe(job->credentials.password);
        return SyncStart::notStarted;
    }
    runningSync = std::move(job);
    SetTimer(syncRunnerWindow, progressTimer, syncProgressDelayMs, nullptr);
    return SyncStart::started;
}

void syncFromMenu(HWND owner)
{
    switch (startSync(owner)) {
    case SyncStart::started:
    case SyncStart::alreadyRunning: return;
    case SyncStart::noAccount: MessageBoxW(owner, noAccountMessage, L"同期", MB_OK | MB_ICONINFORMATION); return;
    case SyncStart::noPassword: MessageBoxW(owner, noPasswordMessage, L"同期", MB_OK | MB_ICONINFORMATION); return;
    case SyncStart::notStarted: showError(owner, notStartedMessage); return;
    }
}

bool syncRunning()
{
    return runningSync != nullptr;
}

void updateSyncCommand(HMENU popup)
{
    EnableMenuItem(popup, IDM_SYNC, MF_BYCOMMAND | (runningSync ? MF_GRAYED : MF_ENABLED));
}

void stopSync()
{
    if (runningSync)
        runningSync->cancel.cancel();
    finishSync(true);
    if (syncRunnerWindow && IsWindow(syncRunnerWindow))
        DestroyWindow(syncRunnerWindow);
    syncRunnerWindow = nullptr;
    syncOwner = nullptr;
}

UINT syncFinishedMessage()
{
    if (!finishedMessage)
        finishedMessage = RegisterWindowMessageW(L"MirovelSyncFinished");
    return finishedMessage;
}

HWND syncProgressWindow()
{
    return syncProgress;
}

const dav::SyncOutcome& lastSyncOutcome()
{
    return finishedOutcome;
}
