// The state every handle of one store shares: the component tree as read
// from pim/calendar.ics, the index built from it, the object identifiers
// handed out during this run, and the steps between the tree and the file:
// reading it, reading it again when someone else changed it, and writing it
// back through the crash-safe replace.
#pragma once

#include "base/files.h"
#include "platform/pim/calendar_file.h"
#include "platform/pim/calendar_index.h"
#include "platform/pim/change_journal.h"
#include "platform/pim/store.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pim {

// What an edit of a change returns when it found nothing to change: the
// file is left alone.
constexpr HResult resultUnchanged = 1;

// How long a change waits for another program's change of the same file
// (an import into a large store) before it gives up.
constexpr unsigned changePatienceMs = 60000;

struct StoreCore {
    StoreOptions options;
    std::shared_ptr<const TimeZone> zone;
    IcsComponent root;
    FileStamp stamp;
    // Tells apart the versions the stamp cannot (the same size written within
    // the file system's time resolution): a digest of the bytes the tree was
    // last read from or written as.
    std::uint64_t contentDigest = 0;
    // When the stamp was last known to stand for the tree (read, written or
    // its bytes compared). While the file's last write is not clearly older
    // than that moment, a write in the same tick could hide behind the same
    // stamp, so refresh compares the bytes too.
    std::int64_t stampCheckedAt = 0;
    std::shared_ptr<const CalendarIndex> index;
    std::shared_ptr<const std::vector<std::uint32_t>> oids;  // per record of `index`
    std::unordered_map<std::string, std::uint32_t> oidByKey;
    // The key of each Oid handed out (index: the Oid), a view of the key
    // kept in oidByKey, whose entries stay put and are never removed.
    std::vector<const std::string*> keyByOid{nullptr};
    std::uint32_t nextOid = 1;
    bool unusable = false;  // the file on disk is no longer a calendar
    // The program's changes, for undo and redo (options.keepJournal);
    // `replaying` while a step is taken back or made again.
    ChangeJournal journal;
    bool replaying = false;
    // The events' texts as the last change left them, while the tree is
    // still the one they were read from (each change then reads them once).
    EventTexts lastTexts;
    bool lastTextsValid = false;
    std::mt19937_64 random{std::random_device{}()};
    std::uint64_t uidCount = 0;

    // Reads the file into the tree and builds the index; fails (and keeps
    // what the store had) when the file cannot be read or is not a calendar.
    HResult load();
    // Reads the file again when it changed since the store last read or
    // wrote it.
    HResult refresh();
    // Whether the stamp alone tells this version from any later one.
    bool stampIsCertain() const;
    // Takes `text` as what the file holds now (read with `newStamp`), as
    // the tree's own text; fails and keeps the tree when it is not a
    // calendar.
    HResult take(std::string&& text, const FileStamp& newStamp);
    // Reads the file again unless it still holds what the tree was made
    // from, stamp and bytes alike; for a change, with the lock held.
    HResult catchUp();
    void rebuild();
    // One change of the file, made so that no program's change is lost: with
    // the file's lock held (every writer of the program and the companion
    // asks for it), the tree is brought up to what the file holds now, `edit`
    // changes it, and the tree is written back through the crash-safe
    // replace. A program that writes without the lock and comes in between
    // is noticed by the stamp just before the swap: its version is read and
    // `edit` runs again on it. So `edit` finds what it changes afresh (by key)
    // each time, and changes nothing when it fails. It returns resultOk,
    // resultUnchanged (nothing is written) or a failure, which is returned.
    // On a failed write the store goes back to what the file still holds.
    HResult change(const std::function<HResult()>& edit);
    // Takes the journal's last step back (`back`) or makes the last one
    // taken back again, as one change; resultChangedMeanwhile when one of
    // its events no longer reads as the step left it.
    HResult replay(bool back);
    std::int64_t utcNow() const;
    std::string newUid();
    std::uint32_t oidFor(const std::string& key);
};

// Index records point into the store's own tree, which the store owns and
// may change; the pointer is const only because the index never changes it.
inline IcsComponent& editable(const IcsComponent* c)
{
    return const_cast<IcsComponent&>(*c);
}

}  // namespace pim
