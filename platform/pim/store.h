// The appointment store of the program: the operations the program makes on
// its calendar, with the meaning the program relies on, over the iCalendar
// file pim/calendar.ics. Every call returns a status: 0 for success, a
// negative value for failure; results come back through the last argument.
// Objects are handed out as shared handles; letting go of a handle is
// releasing it. Times are the machine's local time as automation dates (days
// since 1899-12-30, the time of day as the fraction).
#pragma once

#include "base/wintypes.h"
#include "platform/pim/local_zone.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pim {

using HResult = std::int32_t;
constexpr HResult resultOk = 0;
constexpr HResult resultFailed = static_cast<HResult>(0x80004005);
constexpr HResult resultNotImplemented = static_cast<HResult>(0x80004001);
constexpr HResult resultInvalidArgument = static_cast<HResult>(0x80070057);
constexpr HResult resultNotFound = static_cast<HResult>(0x80070490);
constexpr HResult resultUnexpected = static_cast<HResult>(0x8000FFFF);
// Undo or redo found an event of its step changed since by someone else.
constexpr HResult resultChangedMeanwhile = static_cast<HResult>(0x80040102);

constexpr int folderCalendar = 9;
constexpr int appointmentItem = 1;
// The start of an appointment as a FILETIME of local time.
constexpr std::uint32_t propStart = 0x10420040;

// Makes an opening step fail, so that each failure of the start-up can be
// seen; `swap` stops every save after its temporary file is written, as a
// crash at that moment would.
struct StoreFaults {
    bool createApplication = false;
    bool logon = false;
    bool getDefaultFolder = false;
    bool getItems = false;
    bool includeRecurrences = false;
    bool swap = false;
};

// A store is used only by the thread that opened it. The program opens a
// second one, over the same file, on the sync's thread; the two share
// nothing but the file (and its lock), given options that share nothing
// either. A zone given in `zone` is shared by every store opened
// with these options, so it must be one that keeps no caches (a fixed zone,
// the test zones); an empty one gives each store a machine zone of its own.
struct StoreOptions {
    std::filesystem::path calendarFile;    // see calendarFileIn
    std::shared_ptr<const TimeZone> zone;  // the machine's zone when empty
    StoreFaults faults;
    std::function<std::int64_t()> utcNow;  // seconds since 1970; the system clock when empty
    bool keepJournal = false;              // the program's changes kept for undo and redo
};

// pim/calendar.ics in the program's folder.
std::filesystem::path calendarFileIn(const std::filesystem::path& programFolder);

struct StoreCore;
struct AppointmentState;
class Folder;
class ItemCollection;
class Appointment;
class RecurrencePattern;
class Item;

struct ImportSummary {
    int added = 0;                         // items (a series with its overrides is one)
    int skipped = 0;                       // items whose UID the store has
    int unreadable = 0;                    // events the store could not read (no usable start, a broken rule), left out
    std::vector<std::wstring> categories;  // every category name of a readable event, first sighting first
};

// What a sync changes in the store: new versions of some events and the
// events that go, each only while the store's event still reads as the
// sync found it.
struct EventUpdates {
    // A calendar text with the new version of each event it holds: every
    // VEVENT of its UID (a series with its overrides) and the zones they name.
    std::string incoming;
    std::vector<std::string> removals;  // UIDs whose events go
    // Whether the update of `uid` may be made: asked with the store's events
    // as they are now (`textOf` gives an event's VEVENTs as the store writes
    // them, empty when it has none), so that it can tell whether they are
    // still the ones the caller read. An update it refuses is passed over.
    // Empty: every update is made.
    using EventText = std::function<std::string_view(const std::string& uid)>;
    std::function<bool(const std::string& uid, const EventText& textOf)> mayUpdate;
};

struct UpdateSummary {
    int put = 0;                           // events put in (new or in place of the store's)
    int removed = 0;                       // events taken out
    int unreadable = 0;                    // incoming events the store cannot read: the store's event, if any, stays
    std::vector<std::string> passedOver;   // UIDs whose event changed meanwhile
    std::vector<std::wstring> categories;  // of the events put in
};

class Application {
public:
    explicit Application(std::shared_ptr<StoreCore> core);
    HResult Logon(void* ownerWindow);
    HResult Logoff();
    HResult GetDefaultFolder(int folder, std::shared_ptr<Folder>& out);
    // The item for a series is the series itself; an item that is gone fails.
    HResult GetItemFromOid(std::uint32_t oid, std::shared_ptr<Appointment>& out);
    HResult GetItemFromOidEx(std::uint32_t oid, std::uint32_t flags, std::shared_ptr<Item>& out);
    // A new, unsaved appointment one hour long from now.
    HResult CreateItem(int itemType, std::shared_ptr<Appointment>& out);
    HResult SystemTimeToVariantTime(const SYSTEMTIME& time, double& out);
    HResult VariantTimeToSystemTime(double time, SYSTEMTIME& out);

    // For the companion: adds every event of `calendarText` whose UID the
    // store lacks (an event without one gets a UID made from its contents),
    // with its overrides and the zones it names. Events are read wherever
    // the store reads them, in nested calendars too. A zone whose name the
    // store has for a different zone comes in under a new name, which its
    // events' times then name.
    HResult ImportCalendar(std::string_view calendarText, ImportSummary& out);
    // The whole store as one calendar text.
    HResult ExportCalendar(std::string& out);
    // For a sync: puts each incoming event in place of the store's event of
    // its UID (where it was; a new one at the end) and takes out the
    // removals, as one change under the file's lock. Zones come in as in
    // ImportCalendar.
    HResult UpdateEvents(const EventUpdates& updates, UpdateSummary& out);

    // For a program that heard the calendar file change: reads it again
    // unless it still holds what the store shows, stamp and bytes alike;
    // `changed` tells whether the store now shows another calendar (never
    // after the store's own writes). Fails when the file cannot be read, or
    // is no longer a calendar (which the store then neither reads nor
    // writes until it is one again).
    HResult CatchUp(bool& changed);

    // The program's changes, step by step, taken back and made again (with
    // StoreOptions::keepJournal): the changes made between BeginStep and
    // its EndStep (they nest) are one step, and a change made outside is a
    // step of its own. Undo and Redo save at once like any change, on the
    // file as it is then; they fail with resultChangedMeanwhile when an
    // event of the step was changed since by another program. The last 100
    // steps are kept, within 32 MB (JournalLimits); older ones are dropped,
    // so CanUndo turns false once the kept ones are taken back.
    void BeginStep();
    void EndStep();
    bool CanUndo() const;
    bool CanRedo() const;
    HResult Undo();
    HResult Redo();
    // The memory the steps kept for undo and redo hold, in bytes.
    std::size_t JournalBytes() const;

private:
    std::shared_ptr<StoreCore> core_;
    bool loggedOn_ = false;
    // The date of the day VariantTimeToSystemTime last gave (days since
    // 1970): a month's items come in order of start, most on the day of the
    // one before.
    std::int64_t lastDay_ = INT64_MIN;
    SYSTEMTIME lastDate_{};
    // That day as an automation date (its midnight), when it is after
    // 1899-12-30; 0 otherwise.
    double lastDayStart_ = 0;
};

// Opens the store over options.calendarFile. Fails (and leaves the file as it
// is) when the file exists but is not iCalendar or cannot be read; a missing
// file is an empty calendar, created on the first save.
HResult createApplication(const StoreOptions& options, std::shared_ptr<Application>& out);

class Folder {
public:
    explicit Folder(std::shared_ptr<StoreCore> core) : core_(std::move(core)) {}
    HResult get_Items(std::shared_ptr<ItemCollection>& out);

private:
    std::shared_ptr<StoreCore> core_;
};

struct CollectionContents;

class ItemCollection {
public:
    ItemCollection(std::shared_ptr<StoreCore> core, std::shared_ptr<CollectionContents> contents);
    HResult put_IncludeRecurrences(bool include);
    // Accepts "[Start] <= <A AND [End] >= <B " (automation dates, as
    // restrictionText writes it): the items that start at or before A and
    // end at or after B, ascending by start.
    HResult Restrict(std::wstring_view restriction, std::shared_ptr<ItemCollection>& out);
    HResult get_Count(int& out);
    HResult Item(int index, std::shared_ptr<Appointment>& out);  // 1-based

private:
    std::shared_ptr<StoreCore> core_;
    std::shared_ptr<CollectionContents> contents_;
    bool includeRecurrences_ = false;
};

class Appointment {
public:
    explicit Appointment(std::shared_ptr<AppointmentState> state) : state_(std::move(state)) {}
    HResult get_Start(double& out);
    HResult get_End(double& out);
    HResult get_Subject(std::wstring& out);
    HResult get_Location(std::wstring& out);
    HResult get_Categories(std::wstring& out);
    HResult get_Body(std::wstring& out);  // the notes
    HResult get_AllDayEvent(bool& out);
    HResult get_IsRecurring(bool& out);
    HResult get_Oid(std::uint32_t& out);  // an occurrence gives its series'; 0 until saved
    HResult GetRecurrencePattern(std::shared_ptr<RecurrencePattern>& out);
    HResult Display();
    HResult Edit();
    // An occurrence: only it goes. A series or single appointment: all of it.
    HResult Delete();
    // A new, unsaved single appointment with the same contents and a new UID.
    HResult Copy(std::shared_ptr<Appointment>& out);
    // Moves the start; the end keeps the appointment's length.
    HResult put_Start(double start);
    HResult Save();
    // The same item's other face (QueryInterface for IItem).
    HResult QueryItem(std::shared_ptr<pim::Item>& out);

private:
    friend class ItemCollection;  // hands out a handle let go of again
    std::shared_ptr<AppointmentState> state_;
};

class RecurrencePattern {
public:
    explicit RecurrencePattern(std::shared_ptr<AppointmentState> series) : series_(std::move(series)) {}
    // The occurrence that starts at `start`, as an appointment of its own.
    HResult GetOccurrence(double start, std::shared_ptr<Appointment>& out);

private:
    std::shared_ptr<AppointmentState> series_;
};

class Item {
public:
    explicit Item(std::shared_ptr<AppointmentState> state) : state_(std::move(state)) {}
    // propStart with a FILETIME of local time sets the start.
    HResult SetProps(std::uint32_t flags, std::uint32_t propertyId, std::uint64_t fileTime);
    HResult Display(void* ownerWindow);
    HResult Edit(void* ownerWindow);
    HResult Delete();  // a series goes as a whole

private:
    std::shared_ptr<AppointmentState> state_;
};

}  // namespace pim
