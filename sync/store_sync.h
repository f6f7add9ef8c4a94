// One sync of the store with its calendar collection on a CalDAV server, in
// both directions: what changed on the server since the last sync comes in
// first, then what changed here goes out. Changes are found by content
// (against what the last sync left, kept in the sync-state file), whoever
// made them, and no edit of either side is lost:
// - changed on both sides: the server's version stays under its UID and the
//   local one is kept as a new event whose subject ends in " (競合)";
// - deleted on one side and changed on the other: the change comes back;
// - a version the server has changed meanwhile is never overwritten;
// - an event is deleted here only when the server says it is gone (a 404 in
//   its list of changes, or its absence from a complete listing), never
//   because an answer left it out;
// - a sync that would delete most of one side's events asks first;
// - events a restore took out come back from the server.
// Pulled changes go through the store's change path (its lock), each only
// while the store's event still reads as the sync found it, so a save made
// by the program or the companion during a sync is kept.
#pragma once

#include "platform/pim/store.h"
#include "sync/caldav_client.h"
#include "sync/sync_model.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dav {

struct SyncCounts {
    int pulled = 0;        // server versions put in the store (new, changed, brought back)
    int pushed = 0;        // versions put on the server (new, changed, brought back, conflict copies)
    int deletedHere = 0;   // events removed from the store
    int deletedThere = 0;  // resources removed from the server
    int conflicts = 0;     // events changed on both sides, kept here as " (競合)" copies
    int kept = 0;          // events one side lost by a restore or a bulk deletion not agreed to, given back to it
    int refused = 0;       // events the server would not store (SyncOutcome::refused)
};

// An event the server would not take: it stays here as it is, and is
// offered again only once it changes.
struct RefusedEvent {
    std::string uid;
    std::wstring subject;
    std::wstring reason;  // in Japanese, from the server's answer (its precondition and description)
};

// A sync that would delete more than half of one side's events, and more
// than ten: `side` here is the store (the server deleted them), there the
// server (the store lost them).
struct BulkDeletion {
    enum Side { here, there } side = here;
    int count = 0;  // the events it would delete
    int of = 0;     // the events that side holds
};

enum class SyncFailure {
    none,
    server,      // see SyncOutcome::server
    storeRead,   // the store could not be read
    storeWrite,  // the store could not be changed
    stateWrite,  // the sync-state file could not be written
    cancelled,
    notReturned,   // the server listed an event and would not give it: see SyncOutcome::missing
    bulkDeletion,  // a bulk deletion nobody agreed to: see SyncOutcome::bulk
    busy,          // another sync of the folder (or a restore) holds the sync state
};

struct SyncOutcome {
    SyncFailure failure = SyncFailure::none;
    DavStatus server;
    std::wstring missing;  // the subject (or the resource's name) of the event not returned
    BulkDeletion bulk;
    SyncCounts counts;  // what was done, a failed or cancelled sync too
    // The events the server refused, this sync or an earlier one, while
    // they have not changed since.
    std::vector<RefusedEvent> refused;
    // The category names of the pulled events, for the category database
    // (which the caller keeps, on its own thread).
    std::vector<std::wstring> categories;
    bool ok() const { return failure == SyncFailure::none; }
};

// What the caller sees of a running sync. `progress` is told how many of
// the requests the sync has found to send are done (`total` 0 while it is
// still finding out); `cancelled` is asked between requests (a request
// under way is ended by the client's CancelToken, which the caller cancels
// too). Both are called on the sync's own thread.
struct SyncControl {
    std::function<void(int done, int total)> progress;
    std::function<bool()> cancelled;
    // Asked, before anything is deleted, when the sync would delete in bulk:
    // true deletes, false keeps the events (the side that lost them gets them
    // back), no answer (or no function) stops the sync with nothing changed.
    std::function<std::optional<bool>(const BulkDeletion&)> confirmDeletions;
};

// Syncs `store` with the calendar `address` names (found, or made, as
// CalDavClient::findOrMakeCalendar does), keeping the sync state in
// `stateFile`. A sync that fails or is cancelled midway leaves the store
// whole and a state from which the next sync finishes the job. The state
// file's lock is held for the whole sync: two syncs of one folder (the
// program's and the companion's), or a sync and a restore that marks the
// state, never work on it at once.
extern const unsigned syncStatePatienceMs;
SyncOutcome syncStore(CalDavClient& client, const std::wstring& address, pim::Application& store,
                      const std::filesystem::path& stateFile, const SyncControl& control = {});

// What a person is told of a failed sync: one sentence in Japanese, without
// the password or anything the server sent.
std::wstring syncFailureText(const SyncOutcome& outcome);

// The counts in the companion's form:
// "pulled=N pushed=N deleted_here=N deleted_there=N conflicts=N kept=N refused=N".
std::string syncCountsLine(const SyncCounts& counts);

}  // namespace dav
