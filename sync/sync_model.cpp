/*
 * Turns calendar text and sync progress into forms that can be compared, sent and stored. Calendar
 * text is parsed into a component tree and split by UID into one resource per series, and each
 * series is hashed over a canonical spelling of its VEVENTs; bare event text is hashed over the
 * same spelling, so the hashes can be compared. The sync state is a tab-separated text file with a
 * strict reader that accepts a state whole or not at all. For a restore, the UIDs it takes out are
 * worked out first and then marked in that file. Nothing is shared in memory between calls and no
 * lock is taken here, so callers must keep two users of one state file apart.
 */
#include "sync/sync_model.h"

#include "base/files.h"
#include "base/utf8.h"
#include "platform/pim/calendar_file.h"
#include "platform/pim/ics_text.h"

#include <map>
#include <memory>
#include <set>

namespace dav {

const wchar_t syncStateFileName[] = L"sync-state.txt";

namespace {

// Lower case on purpose: unescaped takes only 0-9 and a-f, so upper case digits here would make
// written state files unreadable.
const char hexDigits[] = "0123456789abcdef";

// ASCII letters, digits and four marks only. '~' is left out, which keeps plain resource names
// apart from the encoded ones that start with it.
bool plainUidChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '@';
}

// Two 64-bit FNV-1a digests with different starting points: a digest that
// tells contents apart, not a secret.
std::string digest128(std::string_view text)
{
    // The second starting value is the first with its 32-bit halves swapped.
    std::uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    for (unsigned char c : text) {
        a = (a ^ c) * 0x100000001b3ull;
        // The extra 0x5a makes the second digest take in different bytes from the first, so the
        // two do not run through the same steps.
        b = (b ^ c ^ 0x5a) * 0x100000001b3ull;
    }
    std::string out;
    // Sixteen digits for each part, highest four bits first with leading zeros kept, so a digest
    // is 32 characters long whatever the text.
    for (std::uint64_t part : {a, b})
        for (int shift = 60; shift >= 0; shift -= 4)
            out += hexDigits[(part >> shift) & 15];
    return out;
}

// Percent escapes for the few bytes a state line cannot hold as they are.
std::string escaped(std::string_view text)
{
    std::string out;
    for (unsigned char c : text) {
        // Tab and line feed are the separators of the state file and '%' starts an escape: a tab
        // becomes "%09" and '%' becomes "%25". Bytes from 0x80 up pass through, so UTF-8 text
        // stays readable.
        if (c < 0x20 || c == '%' || c == 0x7F) {
            out += '%';
            out += hexDigits[c >> 4];
            out += hexDigits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The strict reverse of escaped: false for a '%' without two lower case hex digits after it, in
// which case `out` holds only the part read so far.
bool unescaped(std::string_view text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two more characters must follow the '%': "%4" ends too early (0 + 2 >= 2), while "%41"
        // just fits.
        if (i + 2 >= text.size())
            return false;
        int value = 0;
        for (size_t j = i + 1; j <= i + 2; ++j) {
            char d = text[j];
            int v = d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : -1;
            if (v < 0)
                return false;
            value = value * 16 + v;
        }
        out += static_cast<char>(value);
        i += 2;
    }
    return true;
}

// Empty fields are kept, so "token" followed by a tab gives two fields, the second empty; that is
// how an empty token survives a write and a read. The views point into `line` and live no longer
// than its text.
std::vector<std::string_view> splitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// Every TZID a component's properties name, nested components included.
void namedZones(const pim::IcsComponent& component, std::set<std::string>& zones)
{
    for (const pim::IcsNode& node : component.nodes) {
        if (node.component) {
            namedZones(*node.component, zones);
        } else if (node.parsed) {
            std::string zone = node.property.paramValue("TZID");
            if (!zone.empty())
                zones.insert(zone);
        }
    }
}

// The series' content as both sides can agree on it: the events' lines
// unfolded, names and parameter names in upper case, in their order, without
// the stamp a server may add or renew (DTSTAMP). A server that rewrites the
// text it was given in its own spelling still holds the same content.
void canonicalLines(const pim::IcsComponent& component, std::string& out)
{
    out += "BEGIN:" + component.name + "\n";
    for (const pim::IcsNode& node : component.nodes) {
        if (node.component) {
            canonicalLines(*node.component, out);
            continue;
        }
        // A line that could not be taken apart is compared as it was written, so a change in it
        // still changes the hash.
        if (!node.parsed) {
            out += node.property.raw.str() + "\n";
            continue;
        }
        if (node.property.name == "DTSTAMP")
            continue;
        out += node.property.name.str();
        for (const pim::IcsParam& param : node.property.params) {
            out += ";" + param.name + "=";
            for (size_t i = 0; i < param.values.size(); ++i)
                out += (i ? "," : "") + param.values[i];
        }
        // A UID is compared as the text it names, whatever its writer escaped.
        out += ":" +
               (node.property.name == "UID" ? pim::uidText(node.property.value.view()) : node.property.value.str()) +
               "\n";
    }
    out += "END:" + component.name + "\n";
}

pim::IcsNode propertyNode(std::string_view line)
{
    pim::IcsNode node;
    pim::parseContentLine(line, node.property);
    return node;
}

}  // namespace

// The same UID gives the same name each time, in one of three forms. A plain UID keeps its text;
// another of up to 60 bytes is written in hex after "~", so "a/b" becomes "~612f62.ics"; a longer
// one becomes "~~" and its digest. Only the digest form cannot be turned back into the UID.
std::string resourceNameForUid(std::string_view uid)
{
    // A leading dot is refused here, so ".x" takes the hex form "~2e78.ics" and no name begins
    // with a dot.
    bool plain = !uid.empty() && uid.size() <= 120 && uid.front() != '.';
    for (char c : uid)
        plain = plain && plainUidChar(c);
    if (plain)
        return std::string(uid) + ".ics";
    if (uid.size() <= 60) {
        std::string out = "~";
        for (unsigned char c : uid) {
            out += hexDigits[c >> 4];
            out += hexDigits[c & 15];
        }
        return out + ".ics";
    }
    return "~~" + digest128(uid) + ".ics";
}

std::string contentHash(std::string_view text)
{
    return digest128(text);
}

// Hashes bare VEVENT text the way seriesResources hashes a series, so the same events in the same
// order give the same value. Empty or unparsable text gives an empty string rather than a digest.
std::string eventsHash(std::string_view veventsText)
{
    if (veventsText.empty())
        return "";
    std::string text = "BEGIN:VCALENDAR\r\n";
    // The text must end with its own line break, or its last line would run into END:VCALENDAR.
    text += veventsText;
    text += "END:VCALENDAR\r\n";
    pim::IcsComponent root;
    if (pim::parseCalendarText(std::move(text), root) != pim::IcsParseResult::ok)
        return "";
    std::vector<const pim::IcsComponent*> events;
    pim::collectComponents(root, "VEVENT", events);
    std::string canonical;
    for (const pim::IcsComponent* event : events)
        canonicalLines(*event, canonical);
    return contentHash(canonical);
}

// Returns the calendar with a new UID and a marked subject, or an empty string if it does not
// parse. Every VEVENT gets the same UID, so a series with changed occurrences stays one series.
std::string conflictCopy(std::string_view calendarText, const std::string& newUid)
{
    pim::IcsComponent root;
    if (pim::parseCalendarText(calendarText, root) != pim::IcsParseResult::ok)
        return "";
    std::vector<pim::IcsNode*> events;
    pim::collectComponentNodes(root, "VEVENT", events);
    for (pim::IcsNode* node : events) {
        pim::IcsComponent& event = *node->component;
        event.set("UID", pim::escapeText(newUid));
        const pim::IcsProperty* summary = event.find("SUMMARY");
        // The suffix holds no character that iCalendar text escapes, so it can be added straight
        // to the stored value. An event without a subject gets the suffix alone.
        event.set("SUMMARY", (summary ? summary->value.str() : std::string()) + " (競合)");
    }
    return pim::calendarFileText(root);
}

// Builds one standalone calendar for each UID, with the time zones its events name. False means
// the text did not parse and `out` is empty; events without a UID are left out and only counted,
// if the caller asked for the count.
bool seriesResources(std::string_view calendarText, std::vector<SeriesResource>& out, int* withoutUid)
{
    out.clear();
    if (withoutUid)
        *withoutUid = 0;
    pim::IcsComponent root;
    if (pim::parseCalendarText(calendarText, root) != pim::IcsParseResult::ok)
        return false;
    std::vector<const pim::IcsComponent*> events, zones;
    pim::collectComponents(root, "VEVENT", events);
    pim::collectComponents(root, "VTIMEZONE", zones);
    // Points into `root`, which must outlive it. When two zones share a TZID, emplace keeps the
    // first.
    std::map<std::string, const pim::IcsComponent*> zoneById;
    for (const pim::IcsComponent* zone : zones)
        if (const pim::IcsProperty* id = zone->find("TZID"))
            zoneById.emplace(id->value.str(), zone);

    // The map sorts by UID, so the order of first appearance is kept separately: events B, A, B
    // give the resources B, A.
    std::vector<std::string> order;
    std::map<std::string, std::vector<const pim::IcsComponent*>> byUid;
    for (const pim::IcsComponent* event : events) {
        const std::string uid = pim::eventUid(*event);
        if (uid.empty()) {
            if (withoutUid)
                ++*withoutUid;
            continue;
        }
        auto& list = byUid[uid];
        if (list.empty())
            order.push_back(uid);
        list.push_back(event);
    }

    for (const std::string& uid : order) {
        const auto& list = byUid[uid];
        std::set<std::string> named;
        for (const pim::IcsComponent* event : list)
            namedZones(*event, named);
        pim::IcsComponent tree;
        auto calendar = std::make_unique<pim::IcsComponent>();
        calendar->name = "VCALENDAR";
        calendar->nodes.push_back(propertyNode("VERSION:2.0"));
        calendar->nodes.push_back(propertyNode("PRODID:-//Mirovel//Mirovel//JA"));
        for (const std::string& zone : named) {
            auto found = zoneById.find(zone);
            // A zone that is named but not defined in the text is passed over; the series still
            // goes out.
            if (found == zoneById.end())
                continue;
            pim::IcsNode node;
            // A copy, because several series may need the same zone and `root` keeps its own.
            node.component = found->second->clone();
            calendar->nodes.push_back(std::move(node));
        }
        std::string canonical;
        for (const pim::IcsComponent* event : list) {
            // Only the events enter the hash, so a different zone definition or PRODID does not
            // make a series look changed.
            canonicalLines(*event, canonical);
            pim::IcsNode node;
            node.component = event->clone();
            calendar->nodes.push_back(std::move(node));
        }
        pim::IcsNode top;
        top.component = std::move(calendar);
        tree.nodes.push_back(std::move(top));
        SeriesResource resource;
        resource.uid = uid;
        resource.text = pim::calendarFileText(tree);
        resource.hash = contentHash(canonical);
        out.push_back(std::move(resource));
    }
    return true;
}

// Writes the form parseSyncState reads: a header with the version, then one record a line. The
// address line appears only when there is an address, and the reader does without it.
std::string syncStateText(const SyncState& state)
{
    std::string text = "mirovel-sync\t1\n";
    text += "collection\t" + escaped(toUtf8(state.collection)) + "\n";
    if (!state.address.empty())
        text += "address\t" + escaped(toUtf8(state.address)) + "\n";
    text += "token\t" + escaped(state.token) + "\n";
    for (const SyncedSeries& s : state.series) {
        // The marks are a sixth field, written only when one is set. With both set it reads
        // "again,pushed", in the one order knownMarks accepts.
        std::string marks = s.fetchAgain ? "again" : "";
        if (s.pushedAfterToken)
            marks += marks.empty() ? "pushed" : ",pushed";
        text += "series\t" + escaped(s.uid) + "\t" + escaped(toUtf8(s.href)) + "\t" + escaped(s.etag) + "\t" +
                escaped(s.hash) + (marks.empty() ? "" : "\t" + marks) + "\n";
    }
    return text;
}

namespace {

// A series line's marks: "again", "pushed" or both, with a comma between.
bool knownMarks(const std::string& marks)
{
    return marks == "again" || marks == "pushed" || marks == "again,pushed";
}

}  // namespace

// Reads all or nothing: an unknown keyword, a repeated single record, a wrong number of fields or
// a bad escape gives false. `state` may then be partly filled, so the caller must not use it.
bool parseSyncState(std::string_view text, SyncState& state)
{
    state = SyncState();
    size_t start = 0;
    bool first = true, sawCollection = false, sawToken = false, sawAddress = false;
    std::set<std::string> uids;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            return false;  // cut short: the last line has no end
        // Split first, unescape after: a tab inside a value is still "%09" here and cannot be
        // taken for a separator.
        std::vector<std::string_view> fields = splitTabs(text.substr(start, end - start));
        start = end + 1;
        std::vector<std::string> values;
        for (size_t i = 1; i < fields.size(); ++i) {
            std::string value;
            if (!unescaped(fields[i], value))
                return false;
            values.push_back(std::move(value));
        }
        if (first) {
            if (fields[0] != "mirovel-sync" || values.size() != 1 || values[0] != "1")
                return false;
            first = false;
        } else if (fields[0] == "collection" && values.size() == 1 && !sawCollection) {
            state.collection = fromUtf8(values[0]);
            sawCollection = true;
        } else if (fields[0] == "address" && values.size() == 1 && !sawAddress) {
            state.address = fromUtf8(values[0]);
            sawAddress = true;
        } else if (fields[0] == "token" && values.size() == 1 && !sawToken) {
            state.token = values[0];
            // UID and href must not be empty, while etag and hash may be. The insert comes last in
            // the condition, so a UID is recorded only for a line that is otherwise good, and a
            // second line for it is refused.
            sawToken = true;
        } else if (fields[0] == "series" && (values.size() == 4 || (values.size() == 5 && knownMarks(values[4]))) &&
                   !values[0].empty() && !values[1].empty() && uids.insert(values[0]).second) {
            // Commas at both ends let each mark be looked up whole: "again,pushed" becomes
            // ",again,pushed,".
            const std::string marks = values.size() == 5 ? "," + values[4] + "," : "";
            state.series.push_back({values[0], fromUtf8(values[1]), values[2], values[3],
                                    marks.find(",again,") != std::string::npos,
                                    marks.find(",pushed,") != std::string::npos});
        } else {
            return false;
        }
    }
    // An empty file never clears `first` and so fails here.
    return !first && sawCollection && sawToken;
}

// Keeps "no file" apart from "a file that cannot be used"; in both cases `state` comes back empty.
StateRead readSyncState(const std::filesystem::path& file, SyncState& state)
{
    state = SyncState();
    std::string bytes;
    switch (readWholeFile(file, bytes, nullptr, smallFileLimit)) {
    case ReadResult::missing: return StateRead::missing;
    case ReadResult::failed: return StateRead::broken;
    case ReadResult::ok: break;
    }
    if (!parseSyncState(bytes, state)) {
        state = SyncState();
        return StateRead::broken;
    }
    return StateRead::ok;
}

bool writeSyncState(const std::filesystem::path& file, const SyncState& state)
{
    return replaceFileContents(file, syncStateText(state));
}

// UIDs in `current` that `restored` lacks, sorted and each once: a, b, c against b gives a, c.
// Text that does not parse counts as holding no UIDs.
std::vector<std::string> uidsRestoreRemoves(std::string_view current, std::string_view restored)
{
    auto uidsOf = [](std::string_view text) {
        std::set<std::string> uids;
        pim::IcsComponent root;
        if (pim::parseCalendarText(text, root) != pim::IcsParseResult::ok)
            return uids;
        std::vector<const pim::IcsComponent*> events;
        pim::collectComponents(root, "VEVENT", events);
        for (const pim::IcsComponent* event : events)
            if (std::string uid = pim::eventUid(*event); !uid.empty())
                uids.insert(std::move(uid));
        return uids;
    };
    const std::set<std::string> kept = uidsOf(restored);
    std::vector<std::string> removed;
    for (const std::string& uid : uidsOf(current))
        if (!kept.count(uid))
            removed.push_back(uid);
    return removed;
}

// Sets fetchAgain on the listed series the state knows; UIDs it does not know are ignored. False
// means only that the changed state could not be written.
bool markRemovedByRestore(const std::filesystem::path& file, const std::vector<std::string>& uids)
{
    SyncState state;
    if (readSyncState(file, state) != StateRead::ok)
        return true;  // no state: the next sync compares both sides in full and deletes nothing
    const std::set<std::string> removed(uids.begin(), uids.end());
    bool marked = false;
    for (SyncedSeries& series : state.series)
        if (removed.count(series.uid) && !series.fetchAgain)
            marked = series.fetchAgain = true;
    // When each listed series was already marked, or none is known, the file is left untouched.
    return !marked || writeSyncState(file, state);
}

}  // namespace dav
