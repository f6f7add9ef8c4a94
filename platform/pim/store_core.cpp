#include "platform/pim/store_core.h"

#include "platform/pim/calendar_backups.h"
#include "platform/pim/calendar_edits.h"
#include "platform/pim/ics_time.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace pim {

namespace fs = std::filesystem;

fs::path calendarFileIn(const fs::path& programFolder)
{
    return programFolder / "pim" / "calendar.ics";
}

namespace {

// 64-bit FNV-1a of the file's bytes.
// Four lanes of eight bytes each, mixed by multiplication with odd
// constants and rotation, so that a large file takes a fraction of a
// millisecond and any change of a byte changes every bit with even odds.
// The digest never leaves the process: only bytes read in this run are
// compared with it.
std::uint64_t digestOf(std::string_view bytes)
{
    constexpr std::uint64_t k1 = 0x9E3779B185EBCA87ull, k2 = 0xC2B2AE3D27D4EB4Full, k3 = 0x165667B19E3779F9ull;
    auto rotl = [](std::uint64_t v, int r) { return (v << r) | (v >> (64 - r)); };
    auto word = [&](std::size_t at) {
        std::uint64_t w;
        std::memcpy(&w, bytes.data() + at, sizeof w);
        return w;
    };
    auto mix = [&](std::uint64_t lane, std::uint64_t w) { return rotl(lane + w * k2, 31) * k1; };
    std::uint64_t lanes[4] = {k1 + k2, k2, 0, 0 - k1};
    std::size_t at = 0;
    for (; at + 32 <= bytes.size(); at += 32)
        for (int k = 0; k < 4; ++k)
            lanes[k] = mix(lanes[k], word(at + 8 * k));
    std::uint64_t hash = rotl(lanes[0], 1) + rotl(lanes[1], 7) + rotl(lanes[2], 12) + rotl(lanes[3], 18);
    hash ^= bytes.size() * k3;
    for (; at + 8 <= bytes.size(); at += 8)
        hash = rotl(hash ^ mix(0, word(at)), 27) * k1 + k3;
    for (; at < bytes.size(); ++at)
        hash = rotl(hash ^ (static_cast<unsigned char>(bytes[at]) * k3), 11) * k1;
    hash ^= hash >> 33;
    hash *= k2;
    hash ^= hash >> 29;
    hash *= k3;
    hash ^= hash >> 32;
    return hash;
}

}  // namespace

HResult StoreCore::take(std::string&& text, const FileStamp& newStamp)
{
    const std::uint64_t digest = digestOf(text);
    IcsComponent parsed;
    if (parseCalendarText(std::move(text), parsed) != IcsParseResult::ok)
        return resultFailed;
    // Events without a UID get one in the tree only; the file gets it with
    // the next change, since no event is written without one.
    giveMissingUids(parsed);
    root = std::move(parsed);
    lastTextsValid = false;
    stamp = newStamp;
    contentDigest = digest;
    stampCheckedAt = fileSystemNow();
    unusable = false;
    rebuild();
    return resultOk;
}

HResult StoreCore::load()
{
    std::string text;
    FileStamp newStamp;
    switch (readWholeFile(options.calendarFile, text, &newStamp)) {
    case ReadResult::missing: return take(std::string(), FileStamp{});
    case ReadResult::failed: return resultFailed;
    case ReadResult::ok: break;
    }
    return take(std::move(text), newStamp);
}

bool StoreCore::stampIsCertain() const
{
    // Two seconds: the coarsest time resolution of the file systems the
    // calendar may live on.
    return stamp.modified + 2 * fileTicksPerSecond() < stampCheckedAt;
}

HResult StoreCore::refresh()
{
    if (!unusable && fileStamp(options.calendarFile) == stamp) {
        // A month asks for each of its items in turn: the bytes are compared
        // at most five times a second.
        if (stampIsCertain() || fileSystemNow() - stampCheckedAt < fileTicksPerSecond() / 5)
            return resultOk;
        return catchUp();
    }
    if (load() != resultOk) {
        // Whatever is there now is not ours to overwrite.
        unusable = true;
        return resultFailed;
    }
    return resultOk;
}

HResult StoreCore::catchUp()
{
    const std::int64_t checkedAt = fileSystemNow();
    std::string text;
    FileStamp now;
    switch (readWholeFile(options.calendarFile, text, &now)) {
    case ReadResult::missing:
        text.clear();
        now = FileStamp{};
        break;
    case ReadResult::failed: return resultFailed;
    case ReadResult::ok: break;
    }
    if (!unusable && now == stamp && digestOf(text) == contentDigest) {
        stampCheckedAt = checkedAt;
        return resultOk;
    }
    if (take(std::move(text), now) != resultOk) {
        unusable = true;
        return resultFailed;
    }
    return resultOk;
}

std::uint32_t StoreCore::oidFor(const std::string& key)
{
    auto it = oidByKey.find(key);
    if (it != oidByKey.end())
        return it->second;
    std::uint32_t oid = nextOid++;
    keyByOid.push_back(&oidByKey.emplace(key, oid).first->first);
    return oid;
}

void StoreCore::rebuild()
{
    auto newIndex = std::make_shared<CalendarIndex>(root, zone);
    if (oidByKey.empty())
        oidByKey.reserve(newIndex->events().size());
    auto newOids = std::make_shared<std::vector<std::uint32_t>>(newIndex->events().size(), 0);
    for (size_t i = 0; i < newIndex->events().size(); ++i) {
        const EventRecord& e = newIndex->events()[i];
        if (!e.key.empty())
            (*newOids)[i] = oidFor(e.key);
    }
    index = std::move(newIndex);
    oids = std::move(newOids);
}

HResult StoreCore::change(const std::function<HResult()>& edit)
{
    // The file a link leads to is the one replaced, and locked.
    const fs::path file = resolvedFile(options.calendarFile);
    FileLock lock;
    if (!ensureFolder(file.parent_path()) || !lock.acquire(file, changePatienceMs))
        return resultFailed;
    const int mostAttempts = 4;
    for (int attempt = 1;; ++attempt) {
        if (catchUp() != resultOk)
            return resultFailed;
        const bool journaling = options.keepJournal && !replaying;
        EventTexts before;
        if (journaling)
            before = lastTextsValid ? std::move(lastTexts) : eventTextsOf(root);
        // Whatever happens next, the tree may no longer be what they show.
        lastTextsValid = false;
        HResult hr = edit();
        if (hr != resultOk)
            return hr;
        std::string text = calendarFileText(root);
        if (!writeTemporaryFile(file, text) || options.faults.swap) {
            // The file keeps what it had; so does the store.
            load();
            return resultFailed;
        }
        if (fileStamp(file) != stamp) {
            // Written meanwhile by a program that does not ask for the lock.
            removeTemporaryFile(file);
            if (attempt == mostAttempts) {
                load();
                return resultFailed;
            }
            continue;
        }
        if (!swapInKeepingVersions(file)) {
            load();
            return resultFailed;
        }
        stamp = fileStamp(file);
        contentDigest = digestOf(text);
        stampCheckedAt = fileSystemNow();
        rebuild();
        if (journaling) {
            EventTexts after = eventTextsOf(root);
            journal.record(before, after, root);
            lastTexts = std::move(after);
            lastTextsValid = true;
        }
        return resultOk;
    }
}

HResult StoreCore::replay(bool back)
{
    if (back ? !journal.canUndo() : !journal.canRedo())
        return resultFailed;
    // The change that replays the step is not a step of its own.
    replaying = true;
    struct ReplayEnds {
        bool& flag;
        ~ReplayEnds() { flag = false; }
    } replayEnds{replaying};
    const HResult hr = change([&]() -> HResult {
        if (!journal.nextMatches(eventTextsOf(root), back))
            return resultChangedMeanwhile;
        journal.applyNext(root, back);
        return resultOk;
    });
    if (hr == resultOk) {
        if (back)
            journal.undone();
        else
            journal.redone();
    }
    return hr;
}

std::int64_t StoreCore::utcNow() const
{
    if (options.utcNow)
        return options.utcNow();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string StoreCore::newUid()
{
    char buf[80];
    std::snprintf(buf, sizeof buf, "%s-%016llx-%llu@mirovel", formatIcsDateTime(utcNow(), true).c_str(),
                  static_cast<unsigned long long>(random()), static_cast<unsigned long long>(++uidCount));
    return buf;
}

}  // namespace pim
