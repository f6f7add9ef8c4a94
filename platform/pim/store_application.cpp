// The store's entry point: opening it, logging on, the calendar folder,
// items by their Oid, new appointments, and the automation dates in which
// every time goes in and out.
#include "platform/pim/appointment_state.h"
#include "platform/pim/ics_time.h"
#include "platform/pim/store.h"
#include "platform/pim/store_core.h"

namespace pim {

// Options and zone are set before load, so that reading the file can use both. `out` is filled
// only after load succeeds; a failure leaves it empty.
HResult createApplication(const StoreOptions& options, std::shared_ptr<Application>& out)
{
    out.reset();
    if (options.faults.createApplication)
        return resultFailed;
    auto core = std::make_shared<StoreCore>();
    core->options = options;
    core->zone = options.zone ? options.zone : machineTimeZone();
    if (core->load() != resultOk)
        return resultFailed;
    out = std::make_shared<Application>(std::move(core));
    return resultOk;
}

Application::Application(std::shared_ptr<StoreCore> core) : core_(std::move(core)) {}

HResult Application::Logon(void*)
{
    if (core_->options.faults.logon)
        return resultFailed;
    loggedOn_ = true;
    return resultOk;
}

HResult Application::Logoff()
{
    loggedOn_ = false;
    return resultOk;
}

// Needs a Logon first, and fails again after Logoff until the next one.
HResult Application::GetDefaultFolder(int folder, std::shared_ptr<Folder>& out)
{
    out.reset();
    if (!loggedOn_ || folder != folderCalendar || core_->options.faults.getDefaultFolder)
        return resultFailed;
    out = std::make_shared<Folder>(core_);
    return resultOk;
}

HResult Application::GetItemFromOid(std::uint32_t oid, std::shared_ptr<Appointment>& out)
{
    out.reset();
    // Oid 0 stands for an unsaved item, and an Oid past the end of the table has no key; both are
    // turned away before the refresh. A failed refresh is reported as not found too.
    if (oid == 0 || oid >= core_->keyByOid.size() || core_->refresh() != resultOk)
        return resultNotFound;
    // The Oid leads to a key and the key to a position. The position is looked up after the
    // refresh because it holds only for the index then current.
    int i = findEvent(*core_, *core_->keyByOid[oid]);
    if (i < 0)
        return resultNotFound;
    out = std::make_shared<Appointment>(stateOfEvent(core_, static_cast<std::uint32_t>(i)));
    return resultOk;
}

HResult Application::CatchUp(bool& changed)
{
    changed = false;
    const auto shown = core_->index;
    const bool wasUnusable = core_->unusable;
    if (core_->catchUp() != resultOk)
        return resultFailed;
    // An index other than the one shown before means another calendar. A store that was unusable
    // counts as changed once it recovers, even with the same index.
    changed = wasUnusable || core_->index != shown;
    return resultOk;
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

HResult Application::CreateItem(int itemType, std::shared_ptr<Appointment>& out)
{
    out.reset();
    if (itemType != appointmentItem)
        return resultInvalidArgument;
    auto st = std::make_shared<AppointmentState>();
    st->core = core_;
    st->kind = AppointmentState::Kind::fresh;
    // The start is the present moment in the zone's wall time and the end 3600 seconds later:
    // 09:10 gives 09:10 to 10:10.
    st->start = core_->zone->wallFromUtc(core_->utcNow());
    st->end = st->start + 3600;
    // A new appointment is written in the machine's own time (floating), as
    // the program gives it.
    st->draft = std::make_unique<IcsComponent>();
    st->draft->name = "VEVENT";
    st->draft->set("DTSTART", formatIcsDateTime(st->start, false));
    st->draft->set("DTEND", formatIcsDateTime(st->end, false));
    out = std::make_shared<Appointment>(std::move(st));
    return resultOk;
}

HResult Application::SystemTimeToVariantTime(const SYSTEMTIME& time, double& out)
{
    std::int64_t wall;
    if (!secondsFromSystemTime(time, wall) || time.wYear < 100)
        return resultInvalidArgument;
    // Milliseconds are added as a fraction of a day, so 500 ms adds 500 / 86,400,000.
    out = oleFromSeconds(wall) + static_cast<double>(time.wMilliseconds) / (1000.0 * secondsPerDay);
    return resultOk;
}

HResult Application::VariantTimeToSystemTime(double time, SYSTEMTIME& out)
{
    // The range is written as a negated test so that NaN, which fails both comparisons, is refused
    // as well.
    if (!(time > -657435.0 && time < 2958466.0))  // the years 100 to 9999
        return resultInvalidArgument;
    // On the day given last only the time of day is worked out, rounded as
    // secondsFromOle rounds it: the fraction is exact, since the day's
    // start is no less than half of `time`.
    if (lastDayStart_ > 0 && time >= lastDayStart_ && time < lastDayStart_ + 1) {
        const double scaled = (time - lastDayStart_) * secondsPerDay;
        int sec = static_cast<int>(scaled);
        if (scaled - sec >= 0.5)
            ++sec;
        // Rounding up can reach the next midnight: 45000.999999 gives 86399.91 seconds, rounded to
        // 86400, which is no time of the cached day. The full path below then gives 00:00:00 of
        // the day after.
        if (sec < secondsPerDay) {
            out = lastDate_;
            out.wHour = static_cast<WORD>(sec / 3600);
            out.wMinute = static_cast<WORD>(sec / 60 % 60);
            out.wSecond = static_cast<WORD>(sec % 60);
            return resultOk;
        }
    }
    const std::int64_t wall = secondsFromOle(time);
    const std::int64_t day = dayOf(wall);
    const std::int64_t sec = wall - day * secondsPerDay;
    // The day, its date and its start are replaced together, because the quick path above relies
    // on the date and the start belonging to the same day.
    if (lastDay_ != day) {
        lastDate_ = systemTimeFromSeconds(day * secondsPerDay);
        lastDay_ = day;
        const double dayStart = oleFromSeconds(day * secondsPerDay);
        // A 0 turns the quick path off. Automation dates before 1899-12-30 count their fraction
        // away from zero (-1.25 is 06:00 on 1899-12-29), so subtracting the day's start would not
        // give the time of day there.
        lastDayStart_ = dayStart >= 1 ? dayStart : 0;
    }
    out = lastDate_;
    out.wHour = static_cast<WORD>(sec / 3600);
    out.wMinute = static_cast<WORD>(sec / 60 % 60);
    out.wSecond = static_cast<WORD>(sec % 60);
    return resultOk;
}

void Application::BeginStep()
{
    core_->journal.begin();
}

void Application::EndStep()
{
    core_->journal.end();
}

bool Application::CanUndo() const
{
    return core_->journal.canUndo();
}

bool Application::CanRedo() const
{
    return core_->journal.canRedo();
}

HResult Application::Undo()
{
    // True takes a step back; Redo passes false to make it again.
    return core_->replay(true);
}

HResult Application::Redo()
{
    return core_->replay(false);
}

std::size_t Application::JournalBytes() const
{
    return core_->journal.bytes();
}

}  // namespace pim
