/*
 * Keeps a calendar file as a tree in memory and serves it through application, folder, collection
 * and appointment objects that share one StoreCore. Reads go through an index built from the tree;
 * edits change the tree itself and end in commit, which writes the file and builds a new index.
 * Calls that edit a stored event first refresh and then look it up again by its key, because a
 * reload replaces the tree and with it the components that older records point to. An appointment
 * holds a new start in its own state until Save, while deletions and imports are written at once.
 */
#include "platform/pim/store.h"
#include "base/utf8.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <unordered_map>

#include "base/files.h"
#include "platform/pim/calendar_file.h"
#include "platform/pim/calendar_index.h"
#include "platform/pim/ics_text.h"
#include "platform/pim/ics_time.h"

namespace pim {

namespace fs = std::filesystem;

fs::path calendarFileIn(const fs::path& programFolder)
{
    return programFolder / "pim" / "calendar.ics";
}

// ---------------------------------------------------------------------------
// The store's state: the tree as read, the index built from it, and the
// object identifiers handed out during this run.

struct StoreCore {
    StoreOptions options;
    std::shared_ptr<const TimeZone> zone;
    IcsComponent root;
    FileStamp stamp;
    // Replaced as a whole by rebuild, together with `oids`, and not changed in place, so a
    // collection or appointment that holds the old one can go on reading its texts.
    std::shared_ptr<const CalendarIndex> index;
    std::shared_ptr<const std::vector<std::uint32_t>> oids;  // per record of `index`
    std::unordered_map<std::string, std::uint32_t> oidByKey;
    // The key of each Oid handed out (index: the Oid), a view of the key
    // kept in oidByKey, whose entries stay put and are never removed.
    std::vector<const std::string*> keyByOid{nullptr};
    // Equal to keyByOid.size() between calls: each new Oid adds one entry. Numbers start at 1
    // because 0 stands for no item, which is why keyByOid begins with a null pointer.
    std::uint32_t nextOid = 1;
    bool unusable = false;  // the file on disk is no longer a calendar
    std::mt19937_64 random{std::random_device{}()};
    std::uint64_t uidCount = 0;

    HResult load();
    HResult refresh();
    void rebuild();
    HResult commit();
    std::int64_t utcNow() const;
    std::string newUid();
    std::uint32_t oidFor(const std::string& key);
    IcsComponent& calendar();
};

// Reads the file into the tree and rebuilds the index. The text is parsed into a separate tree
// first, so a failed read or parse leaves root, stamp and index as they were. A file that does not
// exist counts as an empty calendar.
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
        return kFailed;
    case ReadResult::ok: {
        IcsComponent parsed;
        if (parseCalendarText(text, parsed) != IcsParseResult::ok)
            return kFailed;
        root = std::move(parsed);
        stamp = newStamp;
        break;
    }
    }
    unusable = false;
    rebuild();
    return kOk;
}

// Reloads when the file's stamp differs from the remembered one, or when the last reload failed,
// even if the old stamp has come back. Call it before taking records or components from the index,
// since a reload replaces them.
HResult StoreCore::refresh()
{
    if (!unusable && fileStamp(options.calendarFile) == stamp)
        return kOk;
    if (load() != kOk) {
        // Whatever is there now is not ours to overwrite.
        unusable = true;
        return kFailed;
    }
    return kOk;
}

// Gives a key the same number for the whole run, also after a reload or after its event was
// deleted; a key not seen before takes the next number.
std::uint32_t StoreCore::oidFor(const std::string& key)
{
    auto it = oidByKey.find(key);
    if (it != oidByKey.end())
        return it->second;
    std::uint32_t oid = nextOid++;
    keyByOid.push_back(&oidByKey.emplace(key, oid).first->first);
    return oid;
}

// Builds the index and the list of Oids beside it, position for position, and puts both in place
// only when they are complete. A record without a key keeps Oid 0. References into the old index
// hold after this only while someone else still owns it.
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

// Finds the first VCALENDAR of the tree, or adds an empty one. The reference stays good while
// nodes are added, as the component itself does not move, but not past a reload.
IcsComponent& StoreCore::calendar()
{
    for (IcsNode& n : root.nodes)
        if (n.component && n.component->name == "VCALENDAR")
            return *n.component;
    IcsNode node;
    node.component = std::make_unique<IcsComponent>();
    IcsComponent& c = *node.component;
    c.name = "VCALENDAR";
    c.set("VERSION", "2.0");
    c.set("PRODID", "-//Mirovel//Mirovel//JA");
    root.nodes.push_back(std::move(node));
    return c;
}

// Writes the tree to a temporary file and then swaps that in for the calendar, so a failure while
// writing leaves the calendar file as it was. Records and components taken before the call must
// not be used after it.
HResult StoreCore::commit()
{
    std::string text = serialiseCalendar(root);
    const fs::path& file = options.calendarFile;
    bool written = ensureFolder(file.parent_path()) && writeTemporaryFile(file, text);
    // On failure the edits already made to the tree are dropped by reading the file back into it.
    if (!written || options.faults.swap || !swapTemporaryFileIn(file, true)) {
        // The file keeps what it had; so does the store.
        load();
        return kFailed;
    }
    // Taken again so that the next refresh does not mistake this write for someone else's change.
    stamp = fileStamp(file);
    rebuild();
    return kOk;
}

std::int64_t StoreCore::utcNow() const
{
    if (options.utcNow)
        return options.utcNow();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Joins the UTC time, 64 random bits in 16 hex digits and a counter; within a run the counter
// alone keeps two identifiers of the same second apart. The longest result has 16 + 1 + 16 + 1 +
// 20 + 8 = 62 characters, which fits the buffer.
std::string StoreCore::newUid()
{
    char buf[80];
    std::snprintf(buf, sizeof buf, "%s-%016llx-%llu@mirovel", formatIcsDateTime(utcNow(), true).c_str(),
                  static_cast<unsigned long long>(random()), static_cast<unsigned long long>(++uidCount));
    return buf;
}

// ---------------------------------------------------------------------------
// Editing the tree.

namespace {

// Index records point into the store's own tree, which the store owns and
// may change; the pointer is const only because the index never changes it.
IcsComponent& editable(const IcsComponent* c)
{
    return const_cast<IcsComponent&>(*c);
}

// Finds the node that holds `target` by address and reports its parent and position, for an erase
// or insert. It goes down only into a VCALENDAR or from a parent without a name, so an event
// inside a calendar is found and a component nested in that event is not. The position holds until
// the parent's nodes change.
bool locate(IcsComponent& parent, const IcsComponent* target, IcsComponent*& owner, size_t& at)
{
    for (size_t i = 0; i < parent.nodes.size(); ++i) {
        IcsComponent* child = parent.nodes[i].component.get();
        if (!child)
            continue;
        if (child == target) {
            owner = &parent;
            at = i;
            return true;
        }
        if ((child->name == "VCALENDAR" || parent.name.empty()) && locate(*child, target, owner, at))
            return true;
    }
    return false;
}

bool removeComponent(IcsComponent& root, const IcsComponent* target)
{
    IcsComponent* owner;
    size_t at;
    if (!locate(root, target, owner, at))
        return false;
    owner->nodes.erase(owner->nodes.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

// A date is carried in seconds like the other kinds, so it is cut back to its day number: 3 *
// 86400 + 50400 (14:00) gives day 3. Only a UTC value is written with the mark of UTC.
std::string formatIn(const TimeContext::Frame& frame, std::int64_t value)
{
    if (frame.kind == TimeKind::date)
        return formatIcsDate(dayOf(value));
    return formatIcsDateTime(value, frame.kind == TimeKind::utc);
}

// Moves DTSTART to `newLocal` in the clock it is written in, and DTEND with
// it, so that the appointment keeps its length.
bool applyStart(IcsComponent& c, std::int64_t newLocal, const TimeContext& time)
{
    IcsProperty* start = c.find("DTSTART");
    TimeContext::Frame frame;
    std::int64_t value;
    // A start that is missing or cannot be read ends the call before anything has changed, so the
    // caller has nothing to undo.
    if (!start || !time.read(*start, frame, value))
        return false;
    std::int64_t oldLocal = time.toLocal(frame, value);
    std::int64_t newValue = time.fromLocal(frame, newLocal);
    start->value = formatIn(frame, newValue);
    start->raw.clear();
    if (IcsProperty* end = c.find("DTEND")) {
        TimeContext::Frame endFrame;
        std::int64_t endValue;
        if (time.read(*end, endFrame, endValue)) {
            // In one clock the end moves by the same number of seconds: 09:00 to 10:00 moved to
            // 14:00 adds 18000 and gives 15:00. When the two are written in different clocks, a
            // shift measured in one need not fit the other, so it is taken in local time and the
            // end is converted back to its own clock.
            if (endFrame.kind == frame.kind && endFrame.zone == frame.zone)
                endValue += newValue - value;
            else
                endValue = time.fromLocal(endFrame, time.toLocal(endFrame, endValue) + time.toLocal(frame, newValue) - oldLocal);
            end->value = formatIn(endFrame, endValue);
            end->raw.clear();
        }
    }
    return true;
}

// Stamps a changed component with the time of the change. Only a new start raises SEQUENCE, which
// tells other calendar programs that the event was rescheduled; a missing or unreadable number
// counts as 0 and becomes 1.
void touch(IcsComponent& c, std::int64_t utcNow, bool rescheduled)
{
    std::string stamp = formatIcsDateTime(utcNow, true);
    c.set("DTSTAMP", stamp).params.clear();
    c.set("LAST-MODIFIED", stamp).params.clear();
    if (rescheduled) {
        int sequence = 0;
        if (const IcsProperty* s = c.find("SEQUENCE"))
            sequence = std::atoi(s->value.c_str());
        c.set("SEQUENCE", std::to_string(sequence + 1));
    }
}

// An event's contents without what makes it part of a series or gives it
// its identity.
std::unique_ptr<IcsComponent> detachedCopy(const IcsComponent& source)
{
    auto copy = source.clone();
    // Save gives the new appointment its own UID, CREATED, DTSTAMP and LAST-MODIFIED. The old UID,
    // if left in, would tie the copy to its source.
    for (const char* name : {"RRULE", "RDATE", "EXDATE", "EXRULE", "RECURRENCE-ID", "UID", "DTSTAMP",
                             "LAST-MODIFIED", "CREATED", "SEQUENCE"})
        copy->removeAll(name);
    return copy;
}

// The DATE-TIME parameters of a series' DTSTART, for the RECURRENCE-ID and
// EXDATE values that name one of its instances.
IcsProperty instanceProperty(const IcsComponent& master, const char* name, const TimeContext& time,
                             std::int64_t localStart)
{
    IcsProperty p;
    p.name = name;
    // The master must have a DTSTART that can be read, since the clock and the form of the value
    // come from it. Callers pass the component of an event that findEvent accepted.
    const IcsProperty* start = master.find("DTSTART");
    TimeContext::Frame frame;
    std::int64_t value;
    time.read(*start, frame, value);
    // The value has to be written the way DTSTART is, with its TZID for a series in a zone and
    // with VALUE=DATE for a series of dates, or it would not name the instance. Other parameters
    // belong to DTSTART alone and stay behind.
    for (const IcsParam& param : start->params)
        if (param.name == "TZID" || param.name == "VALUE")
            p.params.push_back(param);
    p.value = formatIn(frame, time.fromLocal(frame, localStart));
    return p;
}

// Puts a component right behind `anchor`, or at the end of the root if the anchor is not found.
// Inserting shifts the nodes that follow but not the components they own, so pointers held by the
// index stay good.
void insertAfter(IcsComponent& root, const IcsComponent* anchor, std::unique_ptr<IcsComponent> component)
{
    IcsComponent* owner;
    size_t at;
    IcsNode node;
    node.component = std::move(component);
    if (locate(root, anchor, owner, at))
        owner->nodes.insert(owner->nodes.begin() + static_cast<std::ptrdiff_t>(at + 1), std::move(node));
    else
        root.nodes.push_back(std::move(node));
}

void appendComponent(IcsComponent& calendar, std::unique_ptr<IcsComponent> component)
{
    IcsNode node;
    node.component = std::move(component);
    calendar.nodes.push_back(std::move(node));
}

}  // namespace

// ---------------------------------------------------------------------------
// One appointment as the program holds it: what it read, what it changed,
// and how to find it again in the store.

struct AppointmentState {
    // `stored` stands for a whole event or series, `occurrence` for one instance of a series, and
    // `fresh` for an appointment that exists only in its draft. A successful Save turns fresh into
    // stored.
    enum class Kind { stored, occurrence, fresh };
    std::shared_ptr<StoreCore> core;
    Kind kind = Kind::fresh;
    // What the item was read from: a record of an index, kept alive with the
    // index, which is never changed once built. It gives the item's texts
    // (a new appointment copied from another shows its source's) and, for
    // stored items and occurrences, the series' or event's key.
    std::shared_ptr<const CalendarIndex> index;
    // This and `readKey` point into `index` and are good only while it is held, whatever the store
    // has read since.
    const EventRecord* texts = nullptr;
    const std::string* readKey = nullptr;
    std::string savedKey;            // the key of a new appointment once saved
    // Stays the same when the occurrence is moved: EXDATE, RECURRENCE-ID and the search for an
    // override all go by it.
    std::int64_t recurrenceKey = 0;  // the occurrence's original start
    std::int64_t start = 0, end = 0;
    bool allDay = false, recurring = false;
    std::uint32_t oid = 0;
    bool startChanged = false;
    std::unique_ptr<IcsComponent> draft;  // a fresh appointment's contents

    // The series or event, for stored and occurrence.
    const std::string& key() const { return readKey ? *readKey : savedKey; }
};

namespace {

// Blocks of one size, used again once let go of. A month hands out a handle
// and a state for each of its items, each released moments later; taking a
// freed block again is far cheaper than asking the heap each time. The few
// blocks kept (at most kKept) are shared by the threads: one that finds the
// list in use by another simply goes to the heap, so no thread ever waits.
// The list has nothing to do when the program ends, so that a handle let go
// of late (by a static object) still finds it: the blocks it holds then are
// simply not given back.
template <std::size_t Size>
class BlockList {
public:
    // Returns memory for one object, with no object in it yet. A block from the list and one from
    // the heap are alike, since both began as ::operator new(Size), so either may later go to
    // give().
    static void* take()
    {
        if (busy.exchange(true, std::memory_order_acquire))
            return ::operator new(Size);
        Node* n = head;
        if (n) {
            head = n->next;
            --count;
        }
        busy.store(false, std::memory_order_release);
        return n ? n : ::operator new(Size);
    }
    static void give(void* block)
    {
        if (busy.exchange(true, std::memory_order_acquire)) {
            ::operator delete(block);
            return;
        }
        // Noted while the list is held, because `count` may change as soon as `busy` is cleared.
        // The delete then runs without keeping the list from others.
        const bool kept = count < kKept;
        if (kept) {
            // The link is stored in the freed block itself, which is why Size must be at least
            // that of a Node.
            Node* n = static_cast<Node*>(block);
            n->next = head;
            head = n;
            ++count;
        }
        busy.store(false, std::memory_order_release);
        if (!kept)
            ::operator delete(block);
    }

private:
    static constexpr int kKept = 64;
    struct Node {
        Node* next;
    };
    static_assert(Size >= sizeof(Node));
    // Touched only by the thread that set `busy`.
    static inline std::atomic<bool> busy{false};
    static inline Node* head = nullptr;
    static inline int count = 0;
};

// An allocator for std::allocate_shared that takes single objects from a
// BlockList of their size.
template <typename T>
struct Recycled {
    using value_type = T;
    Recycled() = default;
    // allocate_shared rebinds the allocator to an internal type that holds the object together
    // with its counts, so the list used is the one for that larger size.
    template <typename U>
    Recycled(const Recycled<U>&) {}
    T* allocate(std::size_t n)
    {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        return n == 1 ? static_cast<T*>(BlockList<sizeof(T)>::take()) : std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n)
    {
        if (n == 1)
            BlockList<sizeof(T)>::give(p);
        else
            std::allocator<T>().deallocate(p, n);
    }
    template <typename U>
    bool operator==(const Recycled<U>&) const { return true; }
};

// textOf hands out a reference, so the empty text has to outlast the call.
const std::wstring kNoText;

const std::wstring& textOf(const AppointmentState& st, std::wstring EventRecord::*field)
{
    return st.texts ? st.texts->*field : kNoText;
}

// Builds the state of one instance. Texts and the all-day mark come from the record `in.event`,
// while key and Oid come from `in.series`, so the occurrences of a series share one Oid. Only a
// recurring instance of a series becomes an occurrence; otherwise Save and Delete work on the
// whole event.
std::shared_ptr<AppointmentState> stateOf(const std::shared_ptr<StoreCore>& core,
                                          const std::shared_ptr<const CalendarIndex>& index,
                                          const std::vector<std::uint32_t>& oids, const Instance& in)
{
    auto st = std::allocate_shared<AppointmentState>(Recycled<AppointmentState>());
    const EventRecord& text = index->events()[in.event];
    const EventRecord& series = index->events()[in.series];
    st->core = core;
    st->kind = in.recurring && series.isSeries ? AppointmentState::Kind::occurrence : AppointmentState::Kind::stored;
    st->index = index;
    st->texts = &text;
    st->readKey = &series.key;
    st->recurrenceKey = in.recurrenceKey;
    st->start = in.start;
    st->end = in.end;
    st->allDay = text.allDay;
    st->recurring = in.recurring;
    st->oid = oids[in.series];
    return st;
}

// Builds the state of a whole event. A series is passed on as not recurring, so that it becomes
// stored rather than one occurrence; the mark is set afterwards, which lets GetRecurrencePattern
// accept it.
std::shared_ptr<AppointmentState> stateOfEvent(const std::shared_ptr<StoreCore>& core, std::uint32_t event)
{
    const EventRecord& e = core->index->events()[event];
    Instance in{e.startLocal, e.endLocal, event, event, false, 0, e.order};
    auto st = stateOf(core, core->index, *core->oids, in);
    st->recurring = e.isSeries;
    return st;
}

// Returns the position of a valid event in the current index, or -1. A position means nothing in
// another index, so it has to be looked up again after a refresh or commit.
int findEvent(StoreCore& core, const std::string& key)
{
    int i = core.index->findByKey(key);
    if (i < 0 || !core.index->events()[static_cast<size_t>(i)].valid)
        return -1;
    return i;
}

// Compares original starts, so an override is found even when it has been moved to another time.
const EventRecord* overrideOf(const CalendarIndex& index, const EventRecord& series, std::int64_t recurrenceKey)
{
    for (std::uint32_t o : series.overrides)
        if (index.events()[o].recurrenceKey == recurrenceKey)
            return &index.events()[o];
    return nullptr;
}

// Removes an event together with its overrides in one commit, so that no override is left without
// its series. A fresh appointment fails, as it has nothing in the store.
HResult deleteWhole(AppointmentState& st)
{
    StoreCore& core = *st.core;
    if (st.kind == AppointmentState::Kind::fresh || core.refresh() != kOk)
        return kFailed;
    int i = findEvent(core, st.key());
    if (i < 0)
        return kNotFound;
    const EventRecord& e = core.index->events()[static_cast<size_t>(i)];
    std::vector<const IcsComponent*> doomed{e.component};
    for (std::uint32_t o : e.overrides)
        doomed.push_back(core.index->events()[o].component);
    // Only the tree changes in this loop. From here to the commit the index still has records of
    // components that are gone, so their pointers must not be followed.
    for (const IcsComponent* c : doomed)
        removeComponent(core.root, c);
    return core.commit();
}

}  // namespace

// ---------------------------------------------------------------------------

HResult createApplication(const StoreOptions& options, std::shared_ptr<Application>& out)
{
    out.reset();
    if (options.faults.createApplication)
        return kFailed;
    auto core = std::make_shared<StoreCore>();
    core->options = options;
    core->zone = options.zone ? options.zone : machineTimeZone();
    if (core->load() != kOk)
        return kFailed;
    out = std::make_shared<Application>(std::move(core));
    return kOk;
}

Application::Application(std::shared_ptr<StoreCore> core) : core_(std::move(core)) {}

// Only GetDefaultFolder asks whether this has been called; folders and items already handed out do
// not look at it again.
HResult Application::Logon(void*)
{
    if (core_->options.faults.logon)
        return kFailed;
    loggedOn_ = true;
    return kOk;
}

HResult Application::Logoff()
{
    loggedOn_ = false;
    return kOk;
}

HResult Application::GetDefaultFolder(int folder, std::shared_ptr<Folder>& out)
{
    out.reset();
    if (!loggedOn_ || folder != kFolderCalendar || core_->options.faults.getDefaultFolder)
        return kFailed;
    out = std::make_shared<Folder>(core_);
    return kOk;
}

// Finds the event behind a number handed out in this run. The number belongs to the series, so the
// Oid of an occurrence gives back the whole series. A failed refresh is reported as kNotFound too.
HResult Application::GetItemFromOid(std::uint32_t oid, std::shared_ptr<Appointment>& out)
{
    out.reset();
    if (oid == 0 || oid >= core_->keyByOid.size() || core_->refresh() != kOk)
        return kNotFound;
    int i = findEvent(*core_, *core_->keyByOid[oid]);
    if (i < 0)
        return kNotFound;
    out = std::make_shared<Appointment>(stateOfEvent(core_, static_cast<std::uint32_t>(i)));
    return kOk;
}

HResult Application::GetItemFromOidEx(std::uint32_t oid, std::uint32_t, std::shared_ptr<Item>& out)
{
    out.reset();
    std::shared_ptr<Appointment> appointment;
    HResult hr = GetItemFromOid(oid, appointment);
    if (hr < 0)
        return hr;
    return appointment->QueryItem(out);
}

// Makes an appointment of one hour starting now, in memory only; it has no UID and its Oid is 0
// until Save writes it.
HResult Application::CreateItem(int itemType, std::shared_ptr<Appointment>& out)
{
    out.reset();
    if (itemType != kAppointmentItem)
        return kInvalidArgument;
    auto st = std::make_shared<AppointmentState>();
    st->core = core_;
    st->kind = AppointmentState::Kind::fresh;
    st->start = core_->zone->wallFromUtc(core_->utcNow());
    st->end = st->start + 3600;
    // A new appointment is written in the machine's own time (floating), as
    // the program gives it.
    st->draft = std::make_unique<IcsComponent>();
    st->draft->name = "VEVENT";
    st->draft->set("DTSTART", formatIcsDateTime(st->start, false));
    st->draft->set("DTEND", formatIcsDateTime(st->end, false));
    out = std::make_shared<Appointment>(std::move(st));
    return kOk;
}

HResult Application::SystemTimeToVariantTime(const SYSTEMTIME& time, double& out)
{
    std::int64_t wall;
    if (!secondsFromSystemTime(time, wall) || time.wYear < 100)
        return kInvalidArgument;
    out = oleFromSeconds(wall) + static_cast<double>(time.wMilliseconds) / (1000.0 * kSecondsPerDay);
    return kOk;
}

HResult Application::VariantTimeToSystemTime(double time, SYSTEMTIME& out)
{
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(time > -657435.0 && time < 2958466.0))  // the years 100 to 9999
        return kInvalidArgument;
    const std::int64_t wall = secondsFromOle(time);
    const std::int64_t day = dayOf(wall);
    const std::int64_t sec = wall - day * kSecondsPerDay;
    // The date of the last call is kept, since times on the same day differ only in the fields set
    // below: 34230 seconds into the day give 09:30:30.
    if (lastDay_ != day) {
        lastDate_ = systemTimeFromSeconds(day * kSecondsPerDay);
        lastDay_ = day;
    }
    out = lastDate_;
    out.wHour = static_cast<WORD>(sec / 3600);
    out.wMinute = static_cast<WORD>(sec / 60 % 60);
    out.wSecond = static_cast<WORD>(sec % 60);
    return kOk;
}

// Adds the events whose UID the store does not have, each series together with its overrides, and
// writes them in one commit. Take events with the UIDs A, B, A, where B is already known: the
// first A brings the second along, B is skipped, and the last A is passed over, which makes added
// 1 and skipped 1.
HResult Application::ImportCalendar(std::string_view calendarText, ImportSummary& out)
{
    out = ImportSummary{};
    IcsComponent other;
    if (parseCalendarText(calendarText, other) != IcsParseResult::ok)
        return kInvalidArgument;
    if (core_->refresh() != kOk)
        return kFailed;
    // The other file's events by UID, in file order, and its zones.
    std::vector<const IcsComponent*> events, zones;
    for (const IcsNode& n : other.nodes) {
        if (!n.component || n.component->name != "VCALENDAR")
            continue;
        for (const IcsNode& m : n.component->nodes) {
            if (m.component && m.component->name == "VEVENT")
                events.push_back(m.component.get());
            else if (m.component && m.component->name == "VTIMEZONE")
                zones.push_back(m.component.get());
        }
    }
    std::set<std::string> known;
    for (const EventRecord& e : core_->index->events())
        known.insert(e.uid);
    std::set<std::string> seenCategories, done, zonesAdded;
    IcsComponent& calendar = core_->calendar();
    for (size_t i = 0; i < events.size(); ++i) {
        const IcsComponent& ev = *events[i];
        // Done before the UID is looked at, so the categories of skipped events are reported as
        // well.
        for (const IcsNode& n : ev.nodes)
            if (!n.component && n.parsed && n.property.name == "CATEGORIES")
                for (std::string_view part : splitOnCommas(n.property.value)) {
                    std::string name = unescapeText(part);
                    if (!name.empty() && seenCategories.insert(name).second)
                        out.categories.push_back(fromUtf8(name));
                }
        const IcsProperty* uidProp = ev.find("UID");
        std::string uid = uidProp ? uidProp->value : std::string();
        // Comes before the check for known UIDs, so that a known series with overrides counts as
        // skipped once, not once for each component.
        if (!uid.empty() && !done.insert(uid).second)
            continue;  // an override already taken with its series
        if (!uid.empty() && known.count(uid)) {
            ++out.skipped;
            continue;
        }
        std::vector<const IcsComponent*> group{&ev};
        if (!uid.empty())
            for (size_t j = i + 1; j < events.size(); ++j)
                if (const IcsProperty* u = events[j]->find("UID"); u && u->value == uid)
                    group.push_back(events[j]);
        for (const IcsComponent* c : group) {
            for (const IcsNode& n : c->nodes) {
                if (n.component || !n.parsed)
                    continue;
                std::string tzid = n.property.paramValue("TZID");
                // A zone is copied only when an added event names it, the store does not have it
                // and this import has not dealt with it yet. If the other file does not define it
                // either, nothing is copied.
                if (tzid.empty() || core_->index->time().hasZone(tzid) || !zonesAdded.insert(tzid).second)
                    continue;
                for (const IcsComponent* z : zones)
                    if (const IcsProperty* id = z->find("TZID"); id && id->value == tzid) {
                        // Zones go before the events, where readers look for them first.
                        size_t at = 0;
                        while (at < calendar.nodes.size() && !calendar.nodes[at].component)
                            ++at;
                        IcsNode node;
                        node.component = z->clone();
                        calendar.nodes.insert(calendar.nodes.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
                        break;
                    }
            }
            appendComponent(calendar, c->clone());
        }
        ++out.added;
    }
    if (out.added == 0)
        return kOk;
    return core_->commit();
}

// Gives the calendar as text after taking in changes on disk. A store without a calendar yields
// one with only VERSION and PRODID, built apart so that the tree stays as it was read.
HResult Application::ExportCalendar(std::string& out)
{
    out.clear();
    if (core_->refresh() != kOk)
        return kFailed;
    bool hasCalendar = false;
    for (const IcsNode& n : core_->root.nodes)
        hasCalendar = hasCalendar || (n.component && n.component->name == "VCALENDAR");
    if (!hasCalendar) {
        IcsComponent empty;
        IcsNode node;
        node.component = std::make_unique<IcsComponent>();
        node.component->name = "VCALENDAR";
        node.component->set("VERSION", "2.0");
        node.component->set("PRODID", "-//Mirovel//Mirovel//JA");
        empty.nodes.push_back(std::move(node));
        out = serialiseCalendar(empty);
        return kOk;
    }
    out = serialiseCalendar(core_->root);
    return kOk;
}

// ---------------------------------------------------------------------------

struct CollectionContents {
    // When false, the collection stands for the whole folder and reads the store at each call.
    // When true, the fields below are a snapshot: `items` names records by position, which is good
    // only in the index and Oid list kept beside it.
    bool restricted = false;
    std::shared_ptr<const CalendarIndex> index;
    std::shared_ptr<const std::vector<std::uint32_t>> oids;
    std::vector<Instance> items;
};

HResult Folder::get_Items(std::shared_ptr<ItemCollection>& out)
{
    out.reset();
    if (core_->options.faults.getItems)
        return kFailed;
    out = std::make_shared<ItemCollection>(core_, std::make_shared<CollectionContents>());
    return kOk;
}

ItemCollection::ItemCollection(std::shared_ptr<StoreCore> core, std::shared_ptr<CollectionContents> contents)
    : core_(std::move(core)), contents_(std::move(contents))
{
}

HResult ItemCollection::put_IncludeRecurrences(bool include)
{
    if (core_->options.faults.includeRecurrences)
        return kFailed;
    includeRecurrences_ = include;
    return kOk;
}

namespace {

// The restriction text the program formats: "[Start] <= <%.2f AND [End] >= <%.2f ".
class RestrictionReader {
public:
    explicit RestrictionReader(std::wstring_view text) : text_(text) {}

    // Matches the pieces in order and stops at the first that does not fit. A false result can
    // leave a date already written, so the caller must use neither then.
    bool read(double& startAtMost, double& endAtLeast)
    {
        return word(L"[Start]") && word(L"<=") && number(startAtMost) && word(L"AND") && word(L"[End]")
               && word(L">=") && number(endAtLeast) && atEnd();
    }

private:
    void blanks()
    {
        while (pos_ < text_.size() && (text_[pos_] == L' ' || text_[pos_] == L'\t'))
            ++pos_;
    }
    bool word(std::wstring_view w)
    {
        blanks();
        if (text_.substr(pos_, w.size()) != w)
            return false;
        pos_ += w.size();
        return true;
    }
    bool number(double& out)
    {
        blanks();
        if (pos_ < text_.size() && text_[pos_] == L'<')
            ++pos_;
        bool negative = pos_ < text_.size() && text_[pos_] == L'-';
        if (negative)
            ++pos_;
        double value = 0, scale = 0;
        bool any = false;
        for (; pos_ < text_.size(); ++pos_) {
            wchar_t c = text_[pos_];
            if (c >= L'0' && c <= L'9') {
                any = true;
                // Before the point each digit shifts the value left; after it, `scale` is the
                // weight of the digit. "-1.50" gives 1, then 1.5, then 1.5 again, and the sign is
                // put on last. A second point ends the number.
                if (scale == 0) {
                    value = value * 10 + (c - L'0');
                } else {
                    value += (c - L'0') * scale;
                    scale /= 10;
                }
            } else if (c == L'.' && scale == 0) {
                scale = 0.1;
            } else {
                break;
            }
        }
        out = negative ? -value : value;
        return any;
    }
    bool atEnd()
    {
        blanks();
        return pos_ == text_.size();
    }

    std::wstring_view text_;
    size_t pos_ = 0;
};

}  // namespace

// Takes a snapshot of the items that touch the window named by the text. The first date is the
// window's end and the second its start, hence the crossed order of `to` and `from`.
// IncludeRecurrences has to be set before this call, as a finished snapshot does not change.
HResult ItemCollection::Restrict(std::wstring_view restriction, std::shared_ptr<ItemCollection>& out)
{
    out.reset();
    double startAtMost, endAtLeast;
    if (!RestrictionReader(restriction).read(startAtMost, endAtLeast))
        return kInvalidArgument;
    if (core_->refresh() != kOk)
        return kFailed;
    auto contents = std::make_shared<CollectionContents>();
    contents->restricted = true;
    contents->index = core_->index;
    contents->oids = core_->oids;
    std::int64_t to = secondsFromOle(startAtMost), from = secondsFromOle(endAtLeast);
    core_->index->query(from, to, contents->items);
    if (!includeRecurrences_) {
        // Without expansion a series is one item, at its first instance.
        const auto& events = core_->index->events();
        std::erase_if(contents->items, [](const Instance& in) { return in.recurring; });
        for (std::uint32_t i = 0; i < events.size(); ++i) {
            const EventRecord& e = events[i];
            // The test looks at the first instance alone: a weekly series whose first instance
            // ended a month before the window is left out, even if later ones fall inside it.
            if (e.valid && e.isSeries && !e.isOverride && e.startLocal <= to && e.endLocal >= from)
                contents->items.push_back({e.startLocal, e.endLocal, i, i, false, 0, e.order});
        }
        std::stable_sort(contents->items.begin(), contents->items.end(), [](const Instance& a, const Instance& b) {
            return a.start < b.start || (a.start == b.start && a.order < b.order);
        });
    }
    out = std::make_shared<ItemCollection>(core_, std::move(contents));
    out->includeRecurrences_ = includeRecurrences_;
    return kOk;
}

// For the whole folder this must count by the same test as Item, so that the positions 1 to Count
// are the ones Item accepts.
HResult ItemCollection::get_Count(int& out)
{
    out = 0;
    if (!contents_->restricted) {
        if (core_->refresh() != kOk)
            return kFailed;
        for (const EventRecord& e : core_->index->events())
            out += e.valid && !e.isOverride ? 1 : 0;
        return kOk;
    }
    out = static_cast<int>(contents_->items.size());
    return kOk;
}

// Positions start at 1. On the whole folder each call refreshes and walks the events from the
// first, so a position can name another event once the file has changed; a restricted collection
// reads its snapshot.
HResult ItemCollection::Item(int index, std::shared_ptr<Appointment>& out)
{
    out.reset();
    if (!contents_->restricted) {
        // The whole folder, in file order.
        if (core_->refresh() != kOk)
            return kFailed;
        int seen = 0;
        const auto& events = core_->index->events();
        for (std::uint32_t i = 0; i < events.size(); ++i)
            if (events[i].valid && !events[i].isOverride && ++seen == index) {
                out = std::make_shared<Appointment>(stateOfEvent(core_, i));
                return kOk;
            }
        return kInvalidArgument;
    }
    if (index < 1 || static_cast<size_t>(index) > contents_->items.size())
        return kInvalidArgument;
    const Instance& in = contents_->items[static_cast<size_t>(index - 1)];
    // Uses the index and Oids of the collection, as the store's own may have been replaced since
    // the snapshot was taken.
    out = std::allocate_shared<Appointment>(Recycled<Appointment>(), stateOf(core_, contents_->index, *contents_->oids, in));
    return kOk;
}

// ---------------------------------------------------------------------------

HResult Appointment::get_Start(double& out)
{
    out = oleFromSeconds(state_->start);
    return kOk;
}

HResult Appointment::get_End(double& out)
{
    out = oleFromSeconds(state_->end);
    return kOk;
}

HResult Appointment::get_Subject(std::wstring& out)
{
    out = textOf(*state_, &EventRecord::subject);
    return kOk;
}

HResult Appointment::get_Location(std::wstring& out)
{
    out = textOf(*state_, &EventRecord::location);
    return kOk;
}

HResult Appointment::get_Categories(std::wstring& out)
{
    out = textOf(*state_, &EventRecord::categories);
    return kOk;
}

HResult Appointment::get_Body(std::wstring& out)
{
    out = textOf(*state_, &EventRecord::body);
    return kOk;
}

HResult Appointment::get_AllDayEvent(bool& out)
{
    out = state_->allDay;
    return kOk;
}

HResult Appointment::get_IsRecurring(bool& out)
{
    out = state_->recurring;
    return kOk;
}

HResult Appointment::get_Oid(std::uint32_t& out)
{
    out = state_->oid;
    return kOk;
}

HResult Appointment::GetRecurrencePattern(std::shared_ptr<RecurrencePattern>& out)
{
    out.reset();
    // An occurrence is accepted as well as a whole series, since its key is that of the series.
    if (!state_->recurring || state_->kind == AppointmentState::Kind::fresh)
        return kFailed;
    out = std::make_shared<RecurrencePattern>(state_);
    return kOk;
}

HResult Appointment::Display()
{
    return kNotImplemented;
}

HResult Appointment::Edit()
{
    return kNotImplemented;
}

HResult Appointment::Delete()
{
    AppointmentState& st = *state_;
    if (st.kind != AppointmentState::Kind::occurrence)
        return deleteWhole(st);
    StoreCore& core = *st.core;
    if (core.refresh() != kOk)
        return kFailed;
    int i = findEvent(core, st.key());
    if (i < 0)
        return kNotFound;
    const EventRecord& series = core.index->events()[static_cast<size_t>(i)];
    const EventRecord* replaced = overrideOf(*core.index, series, st.recurrenceKey);
    Instance regular;
    std::vector<Instance> found;
    // A window of one moment, the original start, asks whether the series still has this instance.
    // An override counts by itself, because it may have been moved out of that window.
    core.index->seriesInstances(static_cast<std::uint32_t>(i), st.recurrenceKey, st.recurrenceKey, found);
    bool stillThere = replaced != nullptr;
    for (const Instance& in : found)
        stillThere = stillThere || in.recurrenceKey == st.recurrenceKey;
    if (!stillThere)
        return kNotFound;
    // Dropping an override alone would bring the regular instance back; the
    // exclusion removes the instance itself.
    IcsComponent& master = editable(series.component);
    // The exclusion names the original start even for a moved occurrence: one moved from 09:00 to
    // 11:00 is excluded as 09:00.
    master.add(instanceProperty(master, "EXDATE", core.index->time(), st.recurrenceKey));
    touch(master, core.utcNow(), false);
    if (replaced)
        removeComponent(core.root, replaced->component);
    return core.commit();
}

// Makes a fresh appointment from this one without writing anything. For a stored item or an
// occurrence the draft comes from the store as it is now, while the texts shown stay those the
// item was read with.
HResult Appointment::Copy(std::shared_ptr<Appointment>& out)
{
    out.reset();
    AppointmentState& st = *state_;
    StoreCore& core = *st.core;
    std::unique_ptr<IcsComponent> contents;
    if (st.kind == AppointmentState::Kind::fresh) {
        contents = detachedCopy(*st.draft);
    } else {
        if (core.refresh() != kOk)
            return kFailed;
        int i = findEvent(core, st.key());
        if (i < 0)
            return kNotFound;
        const EventRecord& e = core.index->events()[static_cast<size_t>(i)];
        const EventRecord* source = &e;
        if (st.kind == AppointmentState::Kind::occurrence)
            if (const EventRecord* o = overrideOf(*core.index, e, st.recurrenceKey))
                source = o;
        contents = detachedCopy(*source->component);
        // A copied occurrence is a single appointment at that occurrence's time.
        applyStart(*contents, st.start, core.index->time());
    }
    auto copy = std::make_shared<AppointmentState>();
    copy->core = st.core;
    copy->kind = AppointmentState::Kind::fresh;
    copy->start = st.start;
    copy->end = st.end;
    copy->index = st.index;
    copy->texts = st.texts;
    copy->allDay = st.allDay;
    copy->draft = std::move(contents);
    out = std::make_shared<Appointment>(std::move(copy));
    return kOk;
}

HResult Appointment::put_Start(double start)
{
    AppointmentState& st = *state_;
    std::int64_t s = secondsFromOle(start);
    // Worked out while st.start is still the old one: 09:00 to 10:30 set to 14:00 ends at 15:30.
    // Nothing reaches the tree until Save.
    st.end = s + (st.end - st.start);
    st.start = s;
    st.startChanged = true;
    return kOk;
}

// Writes a fresh appointment as a whole, or the new start of one already in the store. A stored
// event is moved itself; an occurrence is moved through its override, which is made if there is
// none yet.
HResult Appointment::Save()
{
    AppointmentState& st = *state_;
    StoreCore& core = *st.core;
    if (st.kind != AppointmentState::Kind::fresh && !st.startChanged)
        return kOk;
    if (core.refresh() != kOk)
        return kFailed;
    // `time` and the records below belong to the current index, which commit replaces, so they
    // must not be used after it.
    const TimeContext& time = core.index->time();
    std::int64_t now = core.utcNow();
    if (st.kind == AppointmentState::Kind::fresh) {
        // A clone is saved rather than the draft, so that after a failed commit the item is still
        // fresh and Save can be called again.
        auto component = detachedCopy(*st.draft);
        applyStart(*component, st.start, time);
        std::string uid = core.newUid();
        component->set("UID", uid);
        component->set("CREATED", formatIcsDateTime(now, true));
        touch(*component, now, false);
        appendComponent(core.calendar(), std::move(component));
        HResult hr = core.commit();
        if (hr < 0)
            return hr;
        // From here on the item is found by its new UID: with readKey null, key() returns
        // savedKey.
        st.kind = AppointmentState::Kind::stored;
        st.savedKey = uid;
        st.readKey = nullptr;
        st.oid = core.oidFor(uid);
        st.draft.reset();
        st.startChanged = false;
        return kOk;
    }
    int i = findEvent(core, st.key());
    if (i < 0)
        return kNotFound;
    const EventRecord& e = core.index->events()[static_cast<size_t>(i)];
    if (st.kind == AppointmentState::Kind::stored) {
        IcsComponent& c = editable(e.component);
        if (!applyStart(c, st.start, time))
            return kFailed;
        touch(c, now, true);
    } else if (const EventRecord* o = overrideOf(*core.index, e, st.recurrenceKey)) {
        IcsComponent& c = editable(o->component);
        if (!applyStart(c, st.start, time))
            return kFailed;
        touch(c, now, true);
    } else {
        // A moved occurrence becomes an override of its series: the series'
        // contents, named by the instance's original start.
        auto c = e.component->clone();
        for (const char* name : {"RRULE", "RDATE", "EXDATE", "EXRULE", "RECURRENCE-ID"})
            c->removeAll(name);
        c->add(instanceProperty(*e.component, "RECURRENCE-ID", time, st.recurrenceKey));
        // DTSTART first goes to the instance's own start, so that DTEND
        // follows with the series' length.
        if (!applyStart(*c, st.recurrenceKey, time) || !applyStart(*c, st.start, time))
            return kFailed;
        touch(*c, now, true);
        insertAfter(core.root, e.component, std::move(c));
    }
    HResult hr = core.commit();
    if (hr >= 0)
        st.startChanged = false;
    return hr;
}

// The item shares this appointment's state, so a start set through one is seen through the other.
HResult Appointment::QueryItem(std::shared_ptr<pim::Item>& out)
{
    out = std::make_shared<pim::Item>(state_);
    return kOk;
}

// Looks for the instance in the series as the file has it now, not as it was when the pattern was
// taken; kNotFound if the series or the instance is gone.
HResult RecurrencePattern::GetOccurrence(double start, std::shared_ptr<Appointment>& out)
{
    out.reset();
    StoreCore& core = *series_->core;
    if (core.refresh() != kOk)
        return kFailed;
    int i = findEvent(core, series_->key());
    if (i < 0)
        return kNotFound;
    Instance in;
    if (!core.index->findInstanceAt(static_cast<std::uint32_t>(i), secondsFromOle(start), in))
        return kNotFound;
    // stateOf makes an occurrence only of an instance with this mark. As a stored item, a delete
    // would take the whole series.
    in.recurring = true;
    out = std::make_shared<Appointment>(stateOf(series_->core, core.index, *core.oids, in));
    return kOk;
}

// Accepts the start only, and no flags. The temporary Appointment works on the shared state, so
// the new start outlives it and waits there for a Save.
HResult Item::SetProps(std::uint32_t flags, std::uint32_t propertyId, std::uint64_t fileTime)
{
    if (flags != 0 || propertyId != kPropStart)
        return kInvalidArgument;
    return Appointment(state_).put_Start(oleFromSeconds(secondsFromFileTimeTicks(fileTime)));
}

HResult Item::Display(void*)
{
    return kNotImplemented;
}

HResult Item::Edit(void*)
{
    return kNotImplemented;
}

// Works on the whole event even when the state is an occurrence; Appointment::Delete is the call
// that takes out a single instance.
HResult Item::Delete()
{
    return deleteWhole(*state_);
}

}  // namespace pim
