// An appointment as its viewer and editor show it: the texts, the times in
// the machine's local time, the categories in their order and the
// recurrence as a choice a person makes ("every week on Tuesday and
// Thursday, ten times"). The form is read from an event of the component
// tree and written back into it, changing only what the person changed, so
// that everything else the event holds stays as it was written.
//
// The store's Display and Edit reach the screens through the registration
// point at the end: the program registers its dialogs at start-up; the
// store knows only this interface.
#pragma once

#include "platform/pim/calendar_file.h"
#include "platform/pim/time_context.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pim {

enum class RepeatKind {
    none,
    daily,
    weekly,            // on the weekdays chosen
    monthlyByDay,      // on a day of the month (or its last day)
    monthlyByWeekday,  // on the n-th (or the last) weekday of the month
    yearly,            // on a month and day
    other,             // a rule the form cannot show; kept as it is written
};

enum class RepeatEnd { never, onDate, afterCount };

struct RepeatChoice {
    RepeatKind kind = RepeatKind::none;
    int interval = 1;       // every n days, weeks, months or years
    unsigned weekdays = 0;  // weekly: bit w for weekday w (0 Sunday ... 6 Saturday)
    int monthDay = 1;       // monthlyByDay and yearly: 1 to 31; -1 is the last day of the month
    int month = 1;          // yearly: 1 to 12
    int weekOfMonth = 1;    // monthlyByWeekday: 1 to 4; -1 is the last
    int weekday = 0;        // monthlyByWeekday: 0 Sunday ... 6 Saturday
    int weekStart = 0;      // weekly every two weeks or more: the weekday a week begins on (WKST)
    RepeatEnd end = RepeatEnd::never;
    std::int64_t untilDay = 0;  // onDate: the last day an occurrence may start on, days since 1970
    int count = 0;              // afterCount: how many occurrences there are
    bool operator==(const RepeatChoice&) const = default;
};

// The choice a person starts from when picking `kind` for an appointment
// that starts at `startLocal`: every day, week, month or year, on the
// start's weekday, day, or place among the month's weekdays. Weeks counted
// in twos begin on Sunday, as the calendar's weeks do.
RepeatChoice defaultRepeat(RepeatKind kind, std::int64_t startLocal);

// The same choice for a start moved from `oldStart` to `newStart`: a choice
// that still says what defaultRepeat said for the old start (apart from its
// interval and end) follows the new one; one the person set otherwise stays.
RepeatChoice followStart(const RepeatChoice& choice, std::int64_t oldStart, std::int64_t newStart);

// The RRULE value for a choice of an event whose DTSTART is written in
// `frame` (UNTIL takes the value type RFC 5545 asks for: a date, a floating
// time, or UTC); empty for none and other.
std::string repeatRuleText(const RepeatChoice& choice, const TimeContext::Frame& frame, const TimeContext& time);

// The choice a rule stands for, for a series that starts at `startLocal`;
// `other` for a rule the form cannot show or cannot read.
RepeatChoice readRepeatRule(std::string_view ruleText, std::int64_t startLocal, const TimeContext::Frame& frame,
                            const TimeContext& time);

struct AppointmentForm {
    std::wstring subject, location, notes;  // notes with "\n" between lines
    std::vector<std::wstring> categories;   // in the order they are written
    // Local times. An all-day appointment starts at midnight and ends at the
    // midnight after its last day.
    std::int64_t start = 0, end = 0;
    bool allDay = false;
    RepeatChoice repeat;
    // One instance of a series: the repeat is the series', shown, not changed.
    bool oneOccurrence = false;
    bool operator==(const AppointmentForm&) const = default;
};

// The form of a VEVENT. False when it has no DTSTART that can be read.
bool readAppointmentForm(const IcsComponent& event, const TimeContext& time, AppointmentForm& out);

struct FormChanges {
    bool any = false;
    bool rescheduled = false;    // times or recurrence changed (SEQUENCE counts up)
    bool repeatRemoved = false;  // the event no longer recurs: its overrides have no series left
    // How the instances of a series move with its DTSTART (see
    // shiftInstanceProperty): DTSTART's value in the old and the new clock,
    // and the parameters (TZID, VALUE) it is now written with.
    bool startMoved = false;
    TimeContext::Frame oldFrame, newFrame;
    std::int64_t oldStart = 0, newStart = 0;
    std::vector<IcsParam> startParams;
};

// Writes into `event` what `edited` changes in `shown` (the form the person
// was shown): texts, categories, times and recurrence; fields left as they
// were shown are not touched, so that what another writer changed in them
// meanwhile stays. Times are written in the clock DTSTART is written in (a
// date, a floating time, UTC or its zone); a timed appointment made all-day
// is written as dates, and one made timed as floating times, the machine's
// own. A series whose start moves takes its EXDATEs and RDATEs along. False,
// with the event unchanged, when the end lies before the start or the event
// has no readable DTSTART.
bool writeAppointmentForm(const AppointmentForm& shown, const AppointmentForm& edited, IcsComponent& event,
                          const TimeContext& time, FormChanges& changes);

// An instance property of a series (a RECURRENCE-ID or EXDATE) moved as the
// series' DTSTART moved in `changes`, so that it still names the same
// instance; written in the series' new clock.
void shiftInstanceProperty(IcsProperty& property, const FormChanges& changes, const TimeContext& time);
// The local start of an instance that started at `localStart` before the
// change.
std::int64_t shiftedInstanceStart(std::int64_t localStart, const FormChanges& changes, const TimeContext& time);

// ---- The screens ----

enum class ViewerAnswer { close, edit, failed };
enum class ScopeAnswer { wholeSeries, thisOccurrence, cancelled, failed };
enum class EditorAnswer { accepted, cancelled, failed };

// The viewer and the editor, full screen over `owner` (a window handle; the
// device screen's window when null). Each returns once the person has left
// the screen; `failed` when it could not be shown.
class AppointmentScreens {
public:
    virtual ~AppointmentScreens() = default;
    // Shows the appointment with 編集 and 閉じる.
    virtual ViewerAnswer view(void* owner, const AppointmentForm& form) = 0;
    // Asks whether a change to an occurrence is meant for the whole series
    // or for this occurrence only.
    virtual ScopeAnswer askScope(void* owner) = 0;
    // Lets the person change `form`; on `accepted` it holds the changes,
    // with the end not before the start.
    virtual EditorAnswer edit(void* owner, AppointmentForm& form, bool newAppointment) = 0;
};

// The screens the store's Display and Edit show (null: none, and both fail).
// The caller keeps the object alive while it is registered. Registered at
// start-up, before any other thread runs, and asked for only by Display and
// Edit on the windows' thread (the sync's store never shows a screen), so
// the registration needs no lock.
void setAppointmentScreens(AppointmentScreens* screens);
AppointmentScreens* appointmentScreens();

}  // namespace pim
