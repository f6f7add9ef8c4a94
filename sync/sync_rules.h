// The rules of a two-way sync, as pure decisions: what the last sync left of
// an event (the state), what the store holds now and what the server holds
// now go in, what to do comes out. The sync (store_sync) only gathers the
// facts and performs what a rule names; every rule is tested as one table.
//
// The rules keep every edit of either side: an event changed on both sides
// keeps the server's version under its UID and the store's as a copy; a
// deletion on one side loses to a change on the other; an event leaves the
// store only when the server says it is gone, and leaves the server only
// when the store lost it and the server's version is the one last synced.
#pragma once

#include <string>

namespace dav {

// One event (a series with its overrides, by UID) as the sync finds it.
struct UidFacts {
    // The state's entry: none (never synced, or a restore took the event out
    // of the store: met as never synced), or the content hash both sides
    // held at the last sync (empty: the store could not read the server's
    // version, which lives on the server only).
    bool synced = false;
    std::string syncedHash;
    // The store's version now.
    bool here = false;
    std::string localHash;
    // The server's: unchanged since the last sync (not fetched), changed
    // (fetched: `serverHash`), or gone (the server said so).
    enum There { unchanged, changed, gone } there = unchanged;
    std::string serverHash;
};

enum class UidAction {
    none,         // nothing to do
    keepState,    // both sides hold the same content: the state takes the server's version
    takeTheirs,   // the server's version goes into the store
    deleteHere,   // the event leaves the store
    forgetState,  // gone on both sides: the state forgets it
    pushChange,   // the store's version replaces the one last synced (If-Match)
    pushNew,      // the store's version goes up as a new resource (If-None-Match: *)
    deleteThere,  // the server's resource goes (If-Match: the version the sync knows)
    conflict,     // the server's version stays under the UID, the store's becomes a copy
};

// What a sync does about one event.
UidAction decideUid(const UidFacts& facts);

// True when the store holds a change of the event the server has not seen.
bool changedHere(const UidFacts& facts);

// A push the server refused because its resource is not the version the
// push named (412, or 404 for a replacement, or a new one that is there
// already): the version it has now (`present`, `hash`) against the push.
struct RefusalFacts {
    bool removal = false;    // the push was a deletion (else a put of the store's version)
    std::string pushedHash;  // the put's content, or the deletion's last synced content
    bool stillHere = true;   // the store still holds the event (for a put)
    bool present = false;    // the server has a version of the UID now
    std::string hash;        // its content
};

enum class RefusalAction {
    forgetState,   // a deletion of what is gone already
    pushNewAgain,  // deleted there, changed here: the change goes back as new
    deleteAgain,   // only respelled there: deleted at its new version
    takeTheirs,    // changed there, deleted here: the change comes back
    keepState,     // the server holds the content pushed
    conflict,      // both changed: the server's stays, the store's becomes a copy
    none,          // the store no longer holds what it pushed
};

RefusalAction decideRefusal(const RefusalFacts& facts);

// A sync that would delete `count` of one side's `of` events asks first:
// more than half of them, and more than ten.
bool isBulkDeletion(int count, int of);

}  // namespace dav
