// The state every handle of one store shares: the component tree as read
// from pim/calendar.ics, the index built from it, the object identifiers
// handed out during this run, and the steps between the tree and the file:
// reading it, reading it again when someone else changed it, and writing it
// back through the crash-safe replace.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/files.h"
#include "platform/pim/calendar_file.h"
#include "platform/pim/calendar_index.h"
#include "platform/pim/store.h"

namespace pim {

struct StoreCore {
    StoreOptions options;
    std::shared_ptr<const TimeZone> zone;
    IcsComponent root;
    FileStamp stamp;
    std::shared_ptr<const CalendarIndex> index;
    std::shared_ptr<const std::vector<std::uint32_t>> oids;  // per record of `index`
    std::unordered_map<std::string, std::uint32_t> oidByKey;
    // The key of each Oid handed out (index: the Oid), a view of the key
    // kept in oidByKey, whose entries stay put and are never removed.
    std::vector<const std::string*> keyByOid{nullptr};
    std::uint32_t nextOid = 1;
    bool unusable = false;  // the file on disk is no longer a calendar
    std::mt19937_64 random{std::random_device{}()};
    std::uint64_t uidCount = 0;

    // Reads the file into the tree and builds the index; fails (and keeps
    // what the store had) when the file cannot be read or is not a calendar.
    HResult load();
    // Reads the file again when it changed since the store last read or
    // wrote it.
    HResult refresh();
    void rebuild();
    // Writes the tree to the file; on failure the store goes back to what
    // the file still holds.
    HResult commit();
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
