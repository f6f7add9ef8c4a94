// What a sync keeps of the store and the server, without either of them:
// the server resource each event series becomes (named from its UID), and
// the sync state kept between syncs in the data folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dav {

// The resource name (the last segment of its href) for an event UID. The
// same UID always gives the same name and two UIDs never the same one; the
// name is ASCII letters, digits and "-._@~" only, so that no UID can name a
// place outside the collection ('/', "..") or be read differently by another
// server's path rules. A plain UID keeps its form ("abc@host" ->
// "abc@host.ics"); any other is written in hexadecimal after '~', or, when
// long, as a 128-bit digest after "~~".
std::string resourceNameForUid(std::string_view uid);

// One resource: a calendar of one series (the event with its overrides, in
// the store's order) and the zones its times name.
struct SeriesResource {
    std::string uid;
    std::string text;  // a whole VCALENDAR
    std::string hash;  // of the events' content (not their spelling, nor DTSTAMP)
};

// The series of a calendar text (the store's export), in order of their
// first event; events without a UID cannot be synced and are counted in
// `withoutUid`. False when the text is not a calendar.
bool seriesResources(std::string_view calendarText, std::vector<SeriesResource>& out, int* withoutUid = nullptr);

// The hash of a text as sync states keep it: 32 hexadecimal digits.
std::string contentHash(std::string_view text);

// The hash seriesResources gives a series, from its VEVENTs alone (as the
// store writes an event: its VEVENT components one after the other); the
// hash of no text is empty.
std::string eventsHash(std::string_view veventsText);

// The series of `calendarText` (one resource) as a new event of its own:
// every VEVENT under `newUid`, each subject ending in " (競合)". Empty when
// the text is not a calendar.
std::string conflictCopy(std::string_view calendarText, const std::string& newUid);

// What the last sync left: the collection, its sync-token, and per UID the
// resource's href, its ETag and the hash of the content both sides then held.
struct SyncedSeries {
    std::string uid;
    std::wstring href;
    std::string etag;
    std::string hash;
    // The store lost it by a restore of an earlier version, not by a person
    // deleting it: the next sync fetches it again and brings it back.
    bool fetchAgain = false;
    // This sync put it on the server after the token was had: the server's
    // next list of changes must name it, or the collection is not the one
    // the token is of (a calendar deleted and made again).
    bool pushedAfterToken = false;
};

struct SyncState {
    std::wstring address;     // the account's URL it was found from (may be empty)
    std::wstring collection;  // the collection's URL
    std::string token;
    std::vector<SyncedSeries> series;
};

extern const wchar_t syncStateFileName[];  // "sync-state.txt", in the data folder

enum class StateRead { ok, missing, broken };

// A broken file (not ours, cut short, a line that does not read) is no
// state: the next sync compares both sides in full, which loses nothing.
StateRead readSyncState(const std::filesystem::path& file, SyncState& state);
// Replaced crash-safely, as the calendar is; false leaves the old file.
bool writeSyncState(const std::filesystem::path& file, const SyncState& state);
// After a restore took the events of `uids` out of the store: their entries
// are marked to be fetched again, so that the next sync brings them back
// from the server instead of deleting them there. True when there is no
// state, or nothing to mark, or the marks are written.
bool markRemovedByRestore(const std::filesystem::path& file, const std::vector<std::string>& uids);
// The UIDs of `current`'s events that `restored` (the version a restore
// makes the calendar) lacks.
std::vector<std::string> uidsRestoreRemoves(std::string_view current, std::string_view restored);
std::string syncStateText(const SyncState& state);
bool parseSyncState(std::string_view text, SyncState& state);

}  // namespace dav
