#include "platform/pim/store_core.h"

#include <chrono>
#include <cstdio>

#include "platform/pim/ics_time.h"

namespace pim {

namespace fs = std::filesystem;

fs::path calendarFileIn(const fs::path& programFolder)
{
    return programFolder / "pim" / "calendar.ics";
}

HResult StoreCore::load()
{
    std::string text;
    FileStamp newStamp;
    switch (readWholeFile(options.calendarFile, text, &newStamp)) {
    case ReadResult::missing:
        root = IcsComponent{};
        stamp = FileStamp{};
        break;
    case ReadResult::failed:
        return resultFailed;
    case ReadResult::ok: {
        IcsComponent parsed;
        if (parseCalendarText(text, parsed) != IcsParseResult::ok)
            return resultFailed;
        root = std::move(parsed);
        stamp = newStamp;
        break;
    }
    }
    unusable = false;
    rebuild();
    return resultOk;
}

HResult StoreCore::refresh()
{
    if (!unusable && fileStamp(options.calendarFile) == stamp)
        return resultOk;
    if (load() != resultOk) {
        // Whatever is there now is not ours to overwrite.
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

HResult StoreCore::commit()
{
    std::string text = serialiseCalendar(root);
    const fs::path& file = options.calendarFile;
    bool written = ensureFolder(file.parent_path()) && writeTemporaryFile(file, text);
    if (!written || options.faults.swap || !swapTemporaryFileIn(file, true)) {
        // The file keeps what it had; so does the store.
        load();
        return resultFailed;
    }
    stamp = fileStamp(file);
    rebuild();
    return resultOk;
}

std::int64_t StoreCore::utcNow() const
{
    if (options.utcNow)
        return options.utcNow();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string StoreCore::newUid()
{
    char buf[80];
    std::snprintf(buf, sizeof buf, "%s-%016llx-%llu@mirovel", formatIcsDateTime(utcNow(), true).c_str(),
                  static_cast<unsigned long long>(random()), static_cast<unsigned long long>(++uidCount));
    return buf;
}

}  // namespace pim
