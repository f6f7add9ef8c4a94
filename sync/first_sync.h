// The first sync of a data folder with a calendar collection (or one whose
// sync state is lost): both sides compared by UID and content, with nothing
// duplicated and nothing deleted. What the server lacks is uploaded here;
// what the folder lacks is handed back as one calendar text for the store's
// import, which the caller applies (the store's own change path, under its
// lock, never a write of calendar.ics).
#pragma once

#include "sync/caldav_client.h"
#include "sync/sync_model.h"

#include <string>
#include <string_view>

namespace dav {

struct FirstSyncCounts {
    int pulled = 0;
    int pushed = 0;
    int deletedHere = 0;
    int deletedThere = 0;
    int conflicts = 0;  // here: the same UID with different content on the two sides, left as it is on both
};

// `localCalendar` is the store's export. On success `pull` holds the series
// to import (empty when none), `state` what the sync leaves (the hashes of
// pulled series are the server's until the caller takes them from the store
// after the import). A failure changes nothing here; the server may have
// received some of the uploads, which the next comparison finds there.
DavStatus firstSync(CalDavClient& client, const Url& collection, std::string_view localCalendar, std::string& pull,
                    SyncState& state, FirstSyncCounts& counts);

} // namespace dav
