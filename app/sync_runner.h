// A sync of the store with the account's calendar server, on a thread of its
// own so that the windows keep answering. The thread opens its own store over
// the program's calendar file (the file's lock keeps the two apart, as it
// keeps the program and the companion) and ends when asked to: between two
// requests, or at once when a server holds the request it waits for
// (dav::CancelToken). A sync that takes longer than a second shows a small
// window with its progress and "中止". When it ends, on the windows' thread,
// the pulled categories join the category database, the views are told to
// show the store as it is now, and a failure is explained (a cancel is not
// a failure to explain).
#pragma once

#include "sync/store_sync.h"

#include <windows.h>

enum class SyncStart { started, alreadyRunning, noAccount, noPassword, notStarted };

// Starts a sync over `owner` (the window whose command asked for it) unless
// one runs or the account is incomplete; never waits for the server.
SyncStart startSync(HWND owner);
// "同期": as startSync, and says over `owner` what keeps a sync from starting.
void syncFromMenu(HWND owner);
bool syncRunning();
// "同期" greyed in `popup` while a sync runs.
void updateSyncCommand(HMENU popup);

// The program's end: a running sync is cancelled and its thread waited for;
// its categories are kept, nothing is shown.
void stopSync();

// Sent to each of the program's top-level windows when a sync has ended
// (whatever its outcome: a failed sync may have changed the store midway);
// a view shows the store as it is now.
UINT syncFinishedMessage();

// What a person sees of a sync and what it ended with, for the tests.
HWND syncProgressWindow();
const dav::SyncOutcome& lastSyncOutcome();
// The call that syncs, on the sync's thread: dav::syncStore, or a test's own.
using SyncFunction = dav::SyncOutcome (*)(dav::CalDavClient& client, const std::wstring& address,
                                          pim::Application& store, const std::filesystem::path& stateFile,
                                          const dav::SyncControl& control);
extern SyncFunction syncFunction;

// How long a sync runs before its progress window shows.
const UINT syncProgressDelayMs = 1000;
