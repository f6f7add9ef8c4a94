// The appointment form: recurrence choices and their rule text, the form of
// an event read and written back, and the store's Display and Edit with
// screens that answer as a test tells them.
#include "base/utf8.h"
#include "platform/pim/appointment_form.h"
#include "platform/pim/ics_time.h"
#include "tests/pim/store_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace pim;
using pimtest::calendarOf;
using pimtest::event;
using pimtest::ole;
using pimtest::readFile;
using pimtest::writeFile;

namespace {

// Tokyo time, no daylight saving: offsets stay plain.
struct Tokyo {
    // Must stay above time, which is built from it: members are initialised in the order they are
    // declared.
    IcsComponent empty;
    TimeContext time{fixedTimeZone(9 * 3600), empty};
};

// Counts days, while makeWall counts seconds. untilDay takes this one.
std::int64_t day(int y, int m, int d)
{
    return daysFromCivil(y, m, d);
}

// Bit 0 is Sunday and bit 6 Saturday: days({2, 4}) is 4 + 16 = 20, Tuesday and Thursday.
unsigned days(std::initializer_list<int> weekdays)
{
    unsigned bits = 0;
    for (int w : weekdays)
        bits |= 1u << w;
    return bits;
}

// Starts from a default choice, so a case names just the fields that differ. Without a fill
// function the kind alone is set.
RepeatChoice choice(RepeatKind kind, std::function<void(RepeatChoice&)> fill = {})
{
    RepeatChoice c;
    c.kind = kind;
    if (fill)
        fill(c);
    return c;
}

const TimeContext::Frame floating{TimeKind::floating, nullptr};
const TimeContext::Frame dateFrame{TimeKind::date, nullptr};
const TimeContext::Frame utcFrame{TimeKind::utc, nullptr};

// The whole content line with its parameters, so a lost TZID or VALUE shows. A missing property
// gives "(none)", which fails a comparison with readable text in place of a null pointer.
std::string lineOf(const IcsComponent& c, const char* name)
{
    const IcsProperty* p = c.find(name);
    return p ? formatContentLine(*p) : std::string("(none)");
}

// Goes through the real parser, so the event carries what a file would give it.
IcsComponent parsedEvent(const std::string& lines)
{
    IcsComponent root;
    EXPECT_EQ(parseCalendarText(calendarOf(event("e", lines)), root), IcsParseResult::ok);
    std::vector<const IcsComponent*> events;
    collectComponents(root, "VEVENT", events);
    // The list points into root, which dies on return, so the event is cloned first. at(0) throws
    // when the text gave no event.
    return std::move(*events.at(0)->clone());
}

}  // namespace

// Each choice the editor offers gives its rule, and the rule gives the
// choice back, UNTIL in the value type the start asks for.
TEST(RepeatChoices, EachRoundTripsThroughItsRuleText)
{
    Tokyo tokyo;
    const TimeContext::Frame berlin{TimeKind::zoned, tokyo.time.zoneNamed("Europe/Berlin")};
    ASSERT_NE(berlin.zone, nullptr);
    const std::int64_t start = makeWall(2009, 4, 14, 10);  // a Tuesday
    struct Case {
        RepeatChoice choice;
        TimeContext::Frame frame;
        const char* rule;
    };
    const Case cases[] = {
        {choice(RepeatKind::daily), floating, "FREQ=DAILY"},
        {choice(RepeatKind::daily, [](auto& c) { c.interval = 2; }), floating, "FREQ=DAILY;INTERVAL=2"},
        {choice(RepeatKind::weekly,
                [](auto& c) {
                    c.weekdays = days({2, 4});
                }),
         floating, "FREQ=WEEKLY;BYDAY=TU,TH"},
        {choice(RepeatKind::weekly,
                [](auto& c) {
                    c.weekdays = days({0, 1});
                    c.interval = 2;
                }),
         floating, "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO;WKST=SU"},
        {choice(RepeatKind::weekly,
                [](auto& c) {
                    c.weekdays = days({1});
                    c.interval = 3;
                    c.weekStart = 1;
                }),
         floating, "FREQ=WEEKLY;INTERVAL=3;BYDAY=MO"},
        {choice(RepeatKind::monthlyByDay,
                [](auto& c) {
                    c.monthDay = 10;
                    c.end = RepeatEnd::afterCount;
                    c.count = 10;
                }),
         floating, "FREQ=MONTHLY;BYMONTHDAY=10;COUNT=10"},
        {choice(RepeatKind::monthlyByDay, [](auto& c) { c.monthDay = -1; }), floating, "FREQ=MONTHLY;BYMONTHDAY=-1"},
        {choice(RepeatKind::monthlyByWeekday,
                [](auto& c) {
                    c.weekOfMonth = 2;
                    c.weekday = 3;
                }),
         floating, "FREQ=MONTHLY;BYDAY=2WE"},
        {choice(RepeatKind::monthlyByWeekday,
                [](auto& c) {
                    c.weekOfMonth = -1;
                    c.weekday = 5;
                    c.interval = 3;
                    c.end = RepeatEnd::onDate;
                    c.untilDay = day(2009, 12, 31);
                }),
         floating, "FREQ=MONTHLY;INTERVAL=3;BYDAY=-1FR;UNTIL=20091231T235959"},
        {choice(RepeatKind::yearly,
                [](auto& c) {
                    c.month = 4;
                    c.monthDay = 14;
                }),
         floating, "FREQ=YEARLY;BYMONTH=4;BYMONTHDAY=14"},
        {choice(RepeatKind::yearly,
                [](auto& c) {
                    c.month = 2;
                    c.monthDay = 29;
                    c.end = RepeatEnd::onDate;
                    c.untilDay = day(2020, 3, 1);
                }),
         dateFrame, "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;UNTIL=20200301"},
        // The last day in Tokyo ends at 14:59:59 UTC.
        {choice(RepeatKind::weekly,
                [](auto& c) {
                    c.weekdays = days({2});
                    c.end = RepeatEnd::onDate;
                    c.untilDay = day(2009, 6, 30);
                }),
         berlin, "FREQ=WEEKLY;BYDAY=TU;UNTIL=20090630T145959Z"},
        {choice(RepeatKind::daily,
                [](auto& c) {
                    c.end = RepeatEnd::onDate;
                    c.untilDay = day(2009, 5, 1);
                }),
         utcFrame, "FREQ=DAILY;UNTIL=20090501T145959Z"},
    };
    for (const Case& c : cases) {
        std::string rule = repeatRuleText(c.choice, c.frame, tokyo.time);
        EXPECT_EQ(rule, c.rule);
        EXPECT_TRUE(readRepeatRule(rule, start, c.frame, tokyo.time) == c.choice) << c.rule;
    }
    EXPECT_EQ(repeatRuleText(choice(RepeatKind::none), floating, tokyo.time), "");
    EXPECT_EQ(repeatRuleText(choice(RepeatKind::other), floating, tokyo.time), "");
}

// Rules as other programs write them: the choice they mean where the form
// has one, `other` where it has none.
TEST(RepeatChoices, OtherProgramsRulesReadAsTheChoiceTheyMean)
{
    Tokyo tokyo;
    const std::int64_t tuesday = makeWall(2009, 4, 14, 10);
    struct Case {
        const char* rule;
        RepeatChoice expected;
    };
    const Case cases[] = {
        {"FREQ=WEEKLY", choice(RepeatKind::weekly, [](auto& c) { c.weekdays = days({2}); })},
        {"FREQ=MONTHLY", choice(RepeatKind::monthlyByDay, [](auto& c) { c.monthDay = 14; })},
        {"FREQ=YEARLY", choice(RepeatKind::yearly,
                               [](auto& c) {
                                   c.month = 4;
                                   c.monthDay = 14;
                               })},
        {"FREQ=YEARLY;BYMONTH=6", choice(RepeatKind::yearly,
                                         [](auto& c) {
                                             c.month = 6;
                                             c.monthDay = 14;
                                         })},
        {"freq=monthly;byday=we;bysetpos=2", choice(RepeatKind::monthlyByWeekday,
                                                    [](auto& c) {
                                                        c.weekOfMonth = 2;
                                                        c.weekday = 3;
                                                    })},
        {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", choice(RepeatKind::weekly,
                                                   [](auto& c) {
                                                       c.weekdays = days({1, 2, 3, 4, 5});
                                                   })},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO", choice(RepeatKind::weekly,
                                                   [](auto& c) {
                                                       c.weekdays = days({1});
                                                       c.interval = 2;
                                                       c.weekStart = 1;
                                                   })},
        {"FREQ=WEEKLY;WKST=MO;BYDAY=SA", choice(RepeatKind::weekly, [](auto& c) { c.weekdays = days({6}); })},
        {"FREQ=DAILY;UNTIL=20090630", choice(RepeatKind::daily,
                                             [](auto& c) {
                                                 c.end = RepeatEnd::onDate;
                                                 c.untilDay = day(2009, 6, 30);
                                             })},
        {"FREQ=HOURLY", choice(RepeatKind::other)},
        {"FREQ=DAILY;BYHOUR=9,17", choice(RepeatKind::other)},
        {"FREQ=DAILY;INTERVAL=2;BYDAY=MO", choice(RepeatKind::other)},
        {"FREQ=WEEKLY;BYDAY=1MO", choice(RepeatKind::other)},
        {"FREQ=MONTHLY;BYDAY=MO,TU", choice(RepeatKind::other)},
        {"FREQ=MONTHLY;BYDAY=5FR", choice(RepeatKind::other)},
        {"FREQ=MONTHLY;BYMONTHDAY=1,15", choice(RepeatKind::other)},
        {"FREQ=MONTHLY;BYMONTH=1,7", choice(RepeatKind::other)},
        {"FREQ=YEARLY;BYMONTH=1;BYDAY=2MO", choice(RepeatKind::other)},
        {"FREQ=YEARLY;BYMONTHDAY=1", choice(RepeatKind::other)},
        {"FREQ=YEARLY;BYWEEKNO=20", choice(RepeatKind::other)},
        {"FREQ=WEEKLY;COUNT=3;UNTIL=20090101", choice(RepeatKind::other)},
        {"FREQ=SOMETIMES", choice(RepeatKind::other)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(readRepeatRule(c.rule, tuesday, floating, tokyo.time) == c.expected) << c.rule;
}

// A new choice takes the start's weekday, day and place in the month, and
// follows the start while it says no more than that.
TEST(RepeatChoices, DefaultsComeFromTheStartAndFollowIt)
{
    // Day 29 is the fifth Wednesday, (29 - 1) / 7 + 1 = 5, and also the last one. Not every month
    // has a fifth, so the default says last, -1.
    const std::int64_t fifthWednesday = makeWall(2009, 4, 29, 9);
    EXPECT_EQ(defaultRepeat(RepeatKind::weekly, fifthWednesday).weekdays, days({3}));
    EXPECT_EQ(defaultRepeat(RepeatKind::monthlyByDay, fifthWednesday).monthDay, 29);
    RepeatChoice nth = defaultRepeat(RepeatKind::monthlyByWeekday, fifthWednesday);
    EXPECT_EQ(nth.weekOfMonth, -1);
    EXPECT_EQ(nth.weekday, 3);
    // 8 April is the second Wednesday, (8 - 1) / 7 + 1 = 2, and not the last, so it keeps its
    // number.
    EXPECT_EQ(defaultRepeat(RepeatKind::monthlyByWeekday, makeWall(2009, 4, 8)).weekOfMonth, 2);
    RepeatChoice yearly = defaultRepeat(RepeatKind::yearly, fifthWednesday);
    // Month and day in one number: 4 * 100 + 29 = 429.
    EXPECT_EQ(yearly.month * 100 + yearly.monthDay, 429);

    const std::int64_t thursday = makeWall(2009, 4, 30, 9);
    RepeatChoice weekly = defaultRepeat(RepeatKind::weekly, fifthWednesday);
    weekly.interval = 2;
    weekly.end = RepeatEnd::afterCount;
    weekly.count = 5;
    // The weekdays are still just what the old start gave, Wednesday, so they move to Thursday.
    // The interval and the end don't come from the start and stay.
    RepeatChoice moved = followStart(weekly, fifthWednesday, thursday);
    EXPECT_EQ(moved.weekdays, days({4}));
    EXPECT_EQ(moved.interval, 2);
    EXPECT_EQ(moved.count, 5);
    RepeatChoice chosen = weekly;
    // Monday and Wednesday are more than the old start implies, so this is the person's own
    // choice. It stays even though the new start is a Thursday.
    chosen.weekdays = days({1, 3});
    EXPECT_TRUE(followStart(chosen, fifthWednesday, thursday) == chosen);
    RepeatChoice monthly = defaultRepeat(RepeatKind::monthlyByWeekday, fifthWednesday);
    // Place and weekday are worked out anew: the last Wednesday becomes the second Tuesday, as (12
    // - 1) / 7 + 1 = 2.
    EXPECT_EQ(followStart(monthly, fifthWednesday, makeWall(2009, 5, 12)).weekOfMonth, 2);
}

// A zoned event stays in its zone, a UTC one in UTC, an all-day one in
// dates; what was not changed keeps its bytes.
TEST(AppointmentForms, TimesAreWrittenInTheClockOfTheEvent)
{
    Tokyo tokyo;
    struct Case {
        const char* lines;
        int startHour, endHour;  // local, 14 April 2009, for the edit
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {"DTSTART;TZID=Europe/Berlin:20090414T100000\r\nDTEND;TZID=Europe/Berlin:20090414T113000\r\n", 18, 20,
         "DTSTART;TZID=Europe/Berlin:20090414T110000", "DTEND;TZID=Europe/Berlin:20090414T130000"},
        {"DTSTART:20090414T010000Z\r\nDTEND:20090414T020000Z\r\n", 12, 13, "DTSTART:20090414T030000Z",
         "DTEND:20090414T040000Z"},
        {"DTSTART:20090414T100000\r\nDURATION:PT1H\r\n", 11, 14, "DTSTART:20090414T110000", "DURATION:PT3H"},
    };
    for (const Case& c : cases) {
        IcsComponent e = parsedEvent(std::string(c.lines) + "SUMMARY:会議\r\nX-OTHER;P=1:keep\r\n"
                                                            "BEGIN:VALARM\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n");
        AppointmentForm shown;
        ASSERT_TRUE(readAppointmentForm(e, tokyo.time, shown)) << c.lines;
        AppointmentForm edited = shown;
        edited.start = makeWall(2009, 4, 14, c.startHour);
        edited.end = makeWall(2009, 4, 14, c.endHour);
        FormChanges changes;
        ASSERT_TRUE(writeAppointmentForm(shown, edited, e, tokyo.time, changes));
        EXPECT_TRUE(changes.rescheduled);
        EXPECT_EQ(lineOf(e, "DTSTART"), c.start);
        EXPECT_EQ(lineOf(e, std::string(c.end).starts_with("DURATION") ? "DURATION" : "DTEND"), c.end);
        std::string text = serialiseCalendar(e);
        EXPECT_NE(text.find("SUMMARY:会議\r\nX-OTHER;P=1:keep\r\nBEGIN:VALARM"), std::string::npos) << text;
        AppointmentForm reread;
        readAppointmentForm(e, tokyo.time, reread);
        EXPECT_EQ(reread.start, edited.start);
        EXPECT_EQ(reread.end, edited.end);
    }
}

// An all-day appointment is dates, its end the day after its last; made
// timed it is written in the machine's own time, and back again as dates.
TEST(AppointmentForms, AllDayAndTimedTurnIntoEachOther)
{
    Tokyo tokyo;
    // DTEND is exclusive for dates: 9 April means that 8 April is the last day. The rule names no
    // month or day, so both come from the start.
    IcsComponent e = parsedEvent("DTSTART;VALUE=DATE:20090407\r\nDTEND;VALUE=DATE:20090409\r\nSUMMARY:旅行\r\n"
                                 "RRULE:FREQ=YEARLY;UNTIL=20120407\r\nEXDATE;VALUE=DATE:20100407\r\n");
    AppointmentForm shown;
    ASSERT_TRUE(readAppointmentForm(e, tokyo.time, shown));
    EXPECT_TRUE(shown.allDay);
    EXPECT_EQ(shown.start, makeWall(2009, 4, 7));
    EXPECT_EQ(shown.end, makeWall(2009, 4, 9));
    EXPECT_EQ(shown.repeat.kind, RepeatKind::yearly);

    AppointmentForm timed = shown;
    timed.allDay = false;
    timed.start = makeWall(2009, 4, 7, 10);
    timed.end = makeWall(2009, 4, 7, 11, 30);
    FormChanges changes;
    ASSERT_TRUE(writeAppointmentForm(shown, timed, e, tokyo.time, changes));
    // No TZID and no Z: a timed appointment made from dates has no zone of its own to stay in.
    EXPECT_EQ(lineOf(e, "DTSTART"), "DTSTART:20090407T100000");
    EXPECT_EQ(lineOf(e, "DTEND"), "DTEND:20090407T113000");
    // The rule's end and the exclusion follow the start into date-times.
    EXPECT_EQ(lineOf(e, "RRULE"), "RRULE:FREQ=YEARLY;BYMONTH=4;BYMONTHDAY=7;UNTIL=20120407T235959");
    // An exclusion only works when it equals the start of an occurrence, so it takes on the new
    // hour of 10:00.
    EXPECT_EQ(lineOf(e, "EXDATE"), "EXDATE:20100407T100000");

    // The event now holds what timed says, so timed is the form to compare with, no longer shown.
    AppointmentForm allDay = timed;
    allDay.allDay = true;
    allDay.start = makeWall(2009, 4, 8);
    // An end inside 8 April is rounded up to the start of 9 April, the exclusive end the file
    // needs.
    allDay.end = makeWall(2009, 4, 8, 15);  // within the last day: the day counts whole
    ASSERT_TRUE(writeAppointmentForm(timed, allDay, e, tokyo.time, changes));
    EXPECT_EQ(lineOf(e, "DTSTART"), "DTSTART;VALUE=DATE:20090408");
    EXPECT_EQ(lineOf(e, "DTEND"), "DTEND;VALUE=DATE:20090409");
    EXPECT_EQ(lineOf(e, "RRULE"), "RRULE:FREQ=YEARLY;BYMONTH=4;BYMONTHDAY=7;UNTIL=20120407");
    // Back to a date, and moved by the same one day as the start, from the 7th to the 8th.
    EXPECT_EQ(lineOf(e, "EXDATE"), "EXDATE;VALUE=DATE:20100408");
}

// An all-day appointment's end is the day after its last, a midnight: an
// end at midnight counts no further day, whether the appointment was moved
// as dates or made 終日 from times.
TEST(AppointmentForms, AnAllDayEndAtMidnightAddsNoDay)
{
    Tokyo tokyo;
    struct Case {
        const char* what;
        const char* before;       // the event's times as stored
        std::int64_t start, end;  // the form as the editor hands it over, 終日 on
        const char* dtstart;
        const char* dtend;
    };
    const Case cases[] = {
        {"two days moved by three", "DTSTART;VALUE=DATE:20090407\r\nDTEND;VALUE=DATE:20090409\r\n",
         makeWall(2009, 4, 10), makeWall(2009, 4, 12), "DTSTART;VALUE=DATE:20090410", "DTEND;VALUE=DATE:20090412"},
        {"one day left where it was", "DTSTART;VALUE=DATE:20090407\r\nDTEND;VALUE=DATE:20090408\r\n",
         makeWall(2009, 4, 7), makeWall(2009, 4, 8), "DTSTART;VALUE=DATE:20090407", "DTEND;VALUE=DATE:20090408"},
        {"an hour made 終日", "DTSTART:20090407T100000\r\nDTEND:20090407T110000\r\n", makeWall(2009, 4, 7, 10),
         makeWall(2009, 4, 7, 11), "DTSTART;VALUE=DATE:20090407", "DTEND;VALUE=DATE:20090408"},
        {"an hour ending at midnight made 終日", "DTSTART:20090407T230000\r\nDTEND:20090408T000000\r\n",
         makeWall(2009, 4, 7, 23), makeWall(2009, 4, 8), "DTSTART;VALUE=DATE:20090407", "DTEND;VALUE=DATE:20090408"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IcsComponent e = parsedEvent(std::string(c.before) + "SUMMARY:x\r\n");
        AppointmentForm shown;
        ASSERT_TRUE(readAppointmentForm(e, tokyo.time, shown));
        AppointmentForm edited = shown;
        edited.allDay = true;
        edited.start = c.start;
        edited.end = c.end;
        FormChanges changes;
        ASSERT_TRUE(writeAppointmentForm(shown, edited, e, tokyo.time, changes));
        EXPECT_EQ(lineOf(e, "DTSTART"), c.dtstart);
        EXPECT_EQ(lineOf(e, "DTEND"), c.dtend);
    }
}

// Texts are escaped, categories written in the order chosen in one
// property, notes keep their lines; fields the person left alone are not
// written, so another writer's change to them stays.
TEST(AppointmentForms, TextsAndCategoriesInTheirOrder)
{
    Tokyo tokyo;
    // Two CATEGORIES lines, a DESCRIPTION with a parameter and an HTML copy of the notes: the
    // shapes other programs write, which the form has to bring together.
    IcsComponent e = parsedEvent("DTSTART:20090414T100000\r\nSUMMARY:会議\r\nCATEGORIES:仕事,重要\r\nLOCATION:本社\r\n"
                                 "CATEGORIES:個人\r\nDESCRIPTION;ALTREP=\"cid:x\":古い\r\nX-ALT-DESC:<b>古い</b>\r\n");
    AppointmentForm shown;
    ASSERT_TRUE(readAppointmentForm(e, tokyo.time, shown));
    // Both lines are read as one list, in the order they stand in the file.
    EXPECT_EQ(shown.categories, (std::vector<std::wstring>{L"仕事", L"重要", L"個人"}));

    // Meanwhile someone else moves the place.
    e.find("LOCATION")->value = "支社";
    // The raw text goes along with the value, so that the line is written from the new place and
    // not from what was read.
    e.find("LOCATION")->raw.clear();
    AppointmentForm edited = shown;
    edited.subject = L"定例, 第2回; 予備";
    // The comma inside the second name belongs to it. It must be escaped, or the list would read
    // back as four categories.
    edited.categories = {L"重要", L"旅行,出張", L"仕事"};
    edited.notes = L"一行目\n二行目";
    FormChanges changes;
    ASSERT_TRUE(writeAppointmentForm(shown, edited, e, tokyo.time, changes));
    EXPECT_TRUE(changes.any);
    // Only a change to the times or the recurrence is a reschedule; texts and categories are not.
    EXPECT_FALSE(changes.rescheduled);
    // All categories go into the first line's place and the second line is gone. The ALTREP
    // parameter and X-ALT-DESC described the old notes, so they go when the notes change. LOCATION
    // keeps the other writer's value, because both forms still hold the old place and so show no
    // change.
    EXPECT_EQ(serialiseCalendar(e),
              "BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20090414T100000\r\nSUMMARY:定例\\, 第2回\\; 予備\r\n"
              "CATEGORIES:重要,旅行\\,出張,仕事\r\nLOCATION:支社\r\nDESCRIPTION:一行目\\n二行目\r\nEND:VEVENT\r\n");
    AppointmentForm reread;
    readAppointmentForm(e, tokyo.time, reread);
    EXPECT_EQ(reread.categories, edited.categories);
    EXPECT_EQ(reread.subject, edited.subject);
    EXPECT_EQ(reread.notes, edited.notes);
    EXPECT_EQ(reread.location, L"支社");

    // Starts from the form just read, which matches the event as it is now.
    edited = reread;
    edited.categories.clear();
    edited.location.clear();
    ASSERT_TRUE(writeAppointmentForm(reread, edited, e, tokyo.time, changes));
    // An emptied field takes its property away; no line with an empty value is left behind.
    EXPECT_EQ(e.find("CATEGORIES"), nullptr);
    EXPECT_EQ(e.find("LOCATION"), nullptr);
}

// The check must come before any write. The subject is changed as well, so a write that stopped
// halfway would show up in the text.
TEST(AppointmentForms, EndBeforeStartIsRefusedAndNothingChanges)
{
    Tokyo tokyo;
    IcsComponent e = parsedEvent("DTSTART:20090414T100000\r\nDTEND:20090414T110000\r\nSUMMARY:会議\r\n");
    const std::string before = serialiseCalendar(e);
    AppointmentForm shown;
    ASSERT_TRUE(readAppointmentForm(e, tokyo.time, shown));
    AppointmentForm edited = shown;
    edited.subject = L"別";
    edited.end = edited.start - 60;
    FormChanges changes;
    EXPECT_FALSE(writeAppointmentForm(shown, edited, e, tokyo.time, changes));
    EXPECT_EQ(serialiseCalendar(e), before);
}

// ---- Display and Edit through the registration point ----

namespace {

// Screens that answer as the test says and remember what they were shown.
class ScriptedScreens : public AppointmentScreens {
public:
    std::vector<ViewerAnswer> viewAnswers;  // in turn; close when used up
    ScopeAnswer scope = ScopeAnswer::thisOccurrence;
    // Cancels unless a test says otherwise, so an editor opened by surprise saves nothing.
    std::function<EditorAnswer(AppointmentForm&)> onEdit = [](AppointmentForm&) { return EditorAnswer::cancelled; };
    // Copies of the forms as the screens received them. editorShown is filled before onEdit runs,
    // so it holds what the person would have seen first.
    std::vector<AppointmentForm> viewed, editorShown;
    std::vector<bool> asNew;
    int scopeQuestions = 0;

    ViewerAnswer view(void*, const AppointmentForm& form) override
    {
        viewed.push_back(form);
        // The form is already counted here, so the first call takes answer 0. With two answers a
        // third call closes, which ends the round of viewing and editing. Clearing viewed starts
        // the answers from the beginning again.
        return viewed.size() <= viewAnswers.size() ? viewAnswers[viewed.size() - 1] : ViewerAnswer::close;
    }
    ScopeAnswer askScope(void*) override
    {
        ++scopeQuestions;
        return scope;
    }
    EditorAnswer edit(void*, AppointmentForm& form, bool newAppointment) override
    {
        editorShown.push_back(form);
        asNew.push_back(newAppointment);
        // The form is changed in place, and the answer tells the store whether to use it.
        return onEdit(form);
    }
};

class ScreensTest : public pimtest::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // The store gets a pointer to a member of this fixture, so it has to be taken back before
        // the fixture is destroyed.
        setAppointmentScreens(&screens);
    }
    void TearDown() override
    {
        // The screens are unregistered first, while the store's handles still exist; the base
        // class then lets those go and deletes the folder.
        setAppointmentScreens(nullptr);
        StoreTest::TearDown();
    }

    size_t countOf(const std::string& text, const std::string& piece)
    {
        size_t n = 0;
        // Moves on by one character, so overlapping matches count as well. The tests use it to
        // prove that something stands in the file exactly once.
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
            ++n;
        return n;
    }

    ScriptedScreens screens;
};

// 6 April 2009 is a Monday, so the month has occurrences on the 6th, 13th, 20th and 27th, and
// month(2009, 4)[1] is the 13th. The text ends in CRLF so that tests can add properties after it.
const std::string weeklySeries = "DTSTART:20090406T100000\r\nDTEND:20090406T110000\r\nSUMMARY:週例\r\n"
                                 "RRULE:FREQ=WEEKLY;BYDAY=MO\r\nX-KEEP:yes\r\n";

}  // namespace

// This occurrence only: an override named by RECURRENCE-ID; the series
// stays as it was; a second change goes into the same override.
TEST_F(ScreensTest, OccurrenceChangedAloneBecomesAnOverride)
{
    writeFile(file, calendarOf(event("w", weeklySeries)));
    ASSERT_EQ(open(), resultOk);
    screens.scope = ScopeAnswer::thisOccurrence;
    screens.onEdit = [](AppointmentForm& f) {
        f.subject = L"振替";
        f.start = makeWall(2009, 4, 14, 14);
        f.end = makeWall(2009, 4, 14, 15);
        return EditorAnswer::accepted;
    };
    ASSERT_EQ(month(2009, 4)[1]->Edit(), resultOk);
    EXPECT_EQ(screens.scopeQuestions, 1);
    ASSERT_EQ(screens.editorShown.size(), 1u);
    EXPECT_TRUE(screens.editorShown[0].oneOccurrence);
    EXPECT_EQ(screens.editorShown[0].start, makeWall(2009, 4, 13, 10));
    EXPECT_EQ(screens.editorShown[0].repeat.kind, RepeatKind::weekly);
    EXPECT_EQ(
        monthSummary(2009, 4),
        (std::vector<std::string>{"週例 20090406T100000-20090406T110000 R", "振替 20090414T140000-20090414T150000 R",
                                  "週例 20090420T100000-20090420T110000 R", "週例 20090427T100000-20090427T110000 R"}));
    std::string text = readFile(file);
    EXPECT_EQ(countOf(text, "RECURRENCE-ID:20090413T100000\r\n"), 1u);
    EXPECT_EQ(countOf(text, "RRULE:FREQ=WEEKLY;BYDAY=MO\r\n"), 1u) << "the override has no rule of its own";
    EXPECT_NE(text.find("SUMMARY:週例\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\nX-KEEP:yes\r\n"), std::string::npos);

    screens.onEdit = [](AppointmentForm& f) {
        f.location = L"会議室B";
        return EditorAnswer::accepted;
    };
    ASSERT_EQ(month(2009, 4)[1]->Edit(), resultOk);
    EXPECT_EQ(screens.editorShown[1].subject, L"振替");
    text = readFile(file);
    EXPECT_EQ(countOf(text, "RECURRENCE-ID"), 1u);
    EXPECT_NE(text.find("LOCATION:会議室B"), std::string::npos);
}

// The whole series from one occurrence: the series' own event changes; its
// overrides and exclusions stay with their instances as the series moves.
TEST_F(ScreensTest, WholeSeriesKeepsItsOverridesAndExclusions)
{
    writeFile(file, calendarOf(event("w", weeklySeries + "EXDATE:20090427T100000\r\n") +
                               event("w", "RECURRENCE-ID:20090420T100000\r\nDTSTART:20090421T090000\r\n"
                                          "DTEND:20090421T100000\r\nSUMMARY:火曜に\r\n")));
    ASSERT_EQ(open(), resultOk);
    screens.scope = ScopeAnswer::wholeSeries;
    screens.onEdit = [](AppointmentForm& f) {
        f.subject = L"定例";
        f.start += 3600;
        f.end += 3600;
        return EditorAnswer::accepted;
    };
    auto occurrence = month(2009, 4)[1];
    ASSERT_EQ(occurrence->Edit(), resultOk);
    ASSERT_EQ(screens.editorShown.size(), 1u);
    EXPECT_FALSE(screens.editorShown[0].oneOccurrence);
    EXPECT_EQ(screens.editorShown[0].start, makeWall(2009, 4, 6, 10)) << "the series' own start";
    EXPECT_EQ(monthSummary(2009, 4), (std::vector<std::string>{"定例 20090406T110000-20090406T120000 R",
                                                               "定例 20090413T110000-20090413T120000 R",
                                                               "火曜に 20090421T090000-20090421T100000 R"}));
    std::string text = readFile(file);
    EXPECT_NE(text.find("EXDATE:20090427T110000\r\n"), std::string::npos);
    EXPECT_NE(text.find("RECURRENCE-ID:20090420T110000\r\n"), std::string::npos);
    EXPECT_NE(text.find("X-KEEP:yes\r\n"), std::string::npos);
    // The handle follows its occurrence to the new time.
    double start = 0;
    occurrence->get_Start(start);
    EXPECT_EQ(pim::formatIcsDateTime(secondsFromOle(start), false), "20090413T110000");

    // No longer repeating: the override has no series left and goes too.
    screens.onEdit = [](AppointmentForm& f) {
        f.repeat = RepeatChoice{};
        return EditorAnswer::accepted;
    };
    ASSERT_EQ(month(2009, 4)[0]->Edit(), resultOk);
    EXPECT_EQ(monthSummary(2009, 4), (std::vector<std::string>{"定例 20090406T110000-20090406T120000"}));
    text = readFile(file);
    for (const char* gone : {"RRULE", "EXDATE", "RECURRENCE-ID"})
        EXPECT_EQ(text.find(gone), std::string::npos) << gone;
}

// A new appointment is stored on OK only, with what the editor gave it.
TEST_F(ScreensTest, NewAppointmentIsStoredOnlyOnOk)
{
    // No calendar file has been written, so this also shows that the store opens without one.
    ASSERT_EQ(open(), resultOk);
    std::shared_ptr<Appointment> created;
    ASSERT_EQ(app->CreateItem(appointmentItem, created), resultOk);
    std::shared_ptr<Item> item;
    // A second handle on the same appointment; the start is set through this one and the results
    // are read through both.
    created->QueryItem(item);
    ASSERT_EQ(item->SetProps(0, propStart, fileTimeTicksFromSeconds(makeWall(2009, 4, 9, 15))), resultOk);
    ASSERT_EQ(item->Edit(nullptr), resultOk);  // cancelled
    ASSERT_EQ(screens.editorShown.size(), 1u);
    EXPECT_TRUE(screens.asNew[0]);
    EXPECT_EQ(screens.editorShown[0].start, makeWall(2009, 4, 9, 15));
    // Only a start was given, so the editor is offered an end one hour later.
    EXPECT_EQ(screens.editorShown[0].end, makeWall(2009, 4, 9, 16));
    // Neither creating the item nor a cancelled editor may touch the disk.
    EXPECT_FALSE(std::filesystem::exists(file));

    screens.onEdit = [](AppointmentForm& f) {
        f.subject = L"歯医者";
        f.categories = {L"個人"};
        // 9 April is the second Thursday, (9 - 1) / 7 + 1 = 2, so the rule says 2TH and May's
        // occurrence is the 14th.
        f.repeat = defaultRepeat(RepeatKind::monthlyByWeekday, f.start);
        f.repeat.end = RepeatEnd::afterCount;
        f.repeat.count = 3;
        return EditorAnswer::accepted;
    };
    // The same item is edited again: a cancel leaves it new and usable.
    ASSERT_EQ(item->Edit(nullptr), resultOk);
    EXPECT_EQ(monthSummary(2009, 5), (std::vector<std::string>{"歯医者 20090514T150000-20090514T160000 R"}));
    std::string text = readFile(file);
    EXPECT_NE(text.find("RRULE:FREQ=MONTHLY;BYDAY=2TH;COUNT=3\r\n"), std::string::npos);
    EXPECT_NE(text.find("CATEGORIES:個人\r\n"), std::string::npos);
    EXPECT_EQ(countOf(text, "BEGIN:VEVENT"), 1u);
    std::uint32_t oid = 0;
    created->get_Oid(oid);
    // Once stored, the first handle reports an id and the subject, although the edit was made
    // through the other.
    EXPECT_NE(oid, 0u);
    std::wstring subject;
    created->get_Subject(subject);
    EXPECT_EQ(subject, L"歯医者");

    // Once stored it is edited in place, not added again.
    screens.onEdit = [](AppointmentForm& f) {
        f.subject = L"歯医者 (予約済み)";
        return EditorAnswer::accepted;
    };
    ASSERT_EQ(created->Edit(), resultOk);
    text = readFile(file);
    EXPECT_EQ(countOf(text, "BEGIN:VEVENT"), 1u);
    EXPECT_NE(text.find("SUMMARY:歯医者 (予約済み)"), std::string::npos);
}

// キャンセル at either step, an unchanged OK, or an end before the start
// leave the file byte for byte as it was.
TEST_F(ScreensTest, CancelledUnchangedOrRefusedEditsLeaveTheFileAlone)
{
    writeFile(file, calendarOf(event("w", weeklySeries)));
    ASSERT_EQ(open(), resultOk);
    const std::string before = readFile(file);
    struct Case {
        const char* what;
        ScopeAnswer scope;
        std::function<EditorAnswer(AppointmentForm&)> edit;
        HResult result;
    };
    const Case cases[] = {
        {"scope cancelled", ScopeAnswer::cancelled, nullptr, resultOk},
        {"editor cancelled", ScopeAnswer::thisOccurrence,
         [](AppointmentForm& f) {
             f.subject = L"x";
             return EditorAnswer::cancelled;
         },
         resultOk},
        {"OK unchanged", ScopeAnswer::wholeSeries, [](AppointmentForm&) { return EditorAnswer::accepted; }, resultOk},
        {"end before start", ScopeAnswer::thisOccurrence,
         [](AppointmentForm& f) {
             f.subject = L"x";
             f.end = f.start - 1;
             return EditorAnswer::accepted;
         },
         resultInvalidArgument},
        {"editor not shown", ScopeAnswer::thisOccurrence, [](AppointmentForm&) { return EditorAnswer::failed; },
         resultFailed},
        {"question not shown", ScopeAnswer::failed, nullptr, resultFailed},
    };
    for (const Case& c : cases) {
        screens.scope = c.scope;
        screens.editorShown.clear();
        if (c.edit)
            screens.onEdit = c.edit;
        EXPECT_EQ(month(2009, 4)[1]->Edit(), c.result) << c.what;
        EXPECT_EQ(screens.editorShown.size(), c.edit ? 1u : 0u) << c.what;
        EXPECT_EQ(readFile(file), before) << c.what;
    }
}

// The viewer shows the occurrence with its series' recurrence; 編集 opens
// the editor and the viewer comes back with the change; no screens, no
// viewer.
TEST_F(ScreensTest, ViewerShowsTheOccurrenceAndComesBackAfterAnEdit)
{
    writeFile(file, calendarOf(event("w", weeklySeries + "CATEGORIES:仕事\r\nDESCRIPTION:議題\\n報告\r\n")));
    ASSERT_EQ(open(), resultOk);
    // The first viewing asks for the editor and the second closes, so one Display call runs
    // viewer, question, editor and viewer again.
    screens.viewAnswers = {ViewerAnswer::edit, ViewerAnswer::close};
    screens.scope = ScopeAnswer::thisOccurrence;
    screens.onEdit = [](AppointmentForm& f) {
        f.notes = L"中止";
        return EditorAnswer::accepted;
    };
    std::shared_ptr<Item> item;
    // Index 2 is the occurrence on the 20th.
    month(2009, 4)[2]->QueryItem(item);
    ASSERT_EQ(item->Display(nullptr), resultOk);
    ASSERT_EQ(screens.viewed.size(), 2u);
    // A reference into the list, good only until viewed is cleared below.
    const AppointmentForm& first = screens.viewed[0];
    EXPECT_EQ(first.subject, L"週例");
    EXPECT_EQ(first.start, makeWall(2009, 4, 20, 10));
    EXPECT_EQ(first.end, makeWall(2009, 4, 20, 11));
    EXPECT_TRUE(first.oneOccurrence);
    EXPECT_EQ(first.repeat.kind, RepeatKind::weekly);
    // The escaped \n of the file reaches the screen as a real line break.
    EXPECT_EQ(first.notes, L"議題\n報告");
    EXPECT_EQ(first.categories, std::vector<std::wstring>{L"仕事"});
    // The second viewing reads the appointment anew: the notes are changed while the time is the
    // same.
    EXPECT_EQ(screens.viewed[1].notes, L"中止");
    EXPECT_EQ(screens.viewed[1].start, first.start);
    EXPECT_NE(readFile(file).find("RECURRENCE-ID:20090420T100000"), std::string::npos);

    screens.viewAnswers = {ViewerAnswer::failed};
    // Without this the next viewing would be the third, past the single answer in the list, and
    // would close in place of failing.
    screens.viewed.clear();
    EXPECT_LT(item->Display(nullptr), 0);
    // With no screens registered, Display and Edit must return an error and not call through a
    // null pointer.
    setAppointmentScreens(nullptr);
    EXPECT_LT(item->Display(nullptr), 0);
    EXPECT_LT(item->Edit(nullptr), 0);
}
