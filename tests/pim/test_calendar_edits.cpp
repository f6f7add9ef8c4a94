// The store's changes to a component tree, tried on trees in memory.
#include "platform/pim/calendar_edits.h"
#include "platform/pim/ics_time.h"

#include <gtest/gtest.h>

#include <string>

using namespace pim;

namespace {

// A calendar in Tokyo time (no daylight saving, so the offsets are plain)
// with a weekly series and one all-day event.
const char* calendarText =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:other\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Asia/Tokyo\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0900\r\nTZOFFSETTO:+0900\r\n"
    "DTSTART:19700101T000000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\nUID:series\r\nDTSTART;TZID=Asia/Tokyo:20261221T090000\r\n"
    "DTEND;TZID=Asia/Tokyo:20261221T103000\r\nRRULE:FREQ=WEEKLY\r\nSEQUENCE:4\r\nSUMMARY:会議\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:day\r\nDTSTART;VALUE=DATE:20261224\r\nDTEND;VALUE=DATE:20261226\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// The pointers in events lead into root's own components, so they hold only while root lives and
// those components stay in it. Index 0 is the weekly series and index 1 the all-day event, in the
// order of the text.
struct Tree {
    IcsComponent root;
    std::vector<const IcsComponent*> events;
    Tree()
    {
        EXPECT_EQ(parseCalendarText(calendarText, root), IcsParseResult::ok);
        collectComponents(root, "VEVENT", events);
    }
    // The cast is sound because root itself is not const; only the collected pointers are. at()
    // throws when the parse found too few events, instead of reading past the end.
    IcsComponent& event(size_t i) { return const_cast<IcsComponent&>(*events.at(i)); }
};

// A missing property reads as "(none)", so a test can tell it from one that is present but empty.
std::string valueOf(const IcsComponent& c, const char* name)
{
    const IcsProperty* p = c.find(name);
    return p ? p->value.str() : std::string("(none)");
}

}  // namespace

TEST(CalendarEdits, CalendarIsFoundOrMadeOnce)
{
    IcsComponent empty;
    IcsComponent& made = calendarIn(empty);
    // The addresses are compared, not the contents: a second call has to hand back the calendar
    // the first one made, or each change would add another.
    EXPECT_EQ(&calendarIn(empty), &made);
    ASSERT_EQ(empty.nodes.size(), 1u);
    EXPECT_EQ(valueOf(made, "VERSION"), "2.0");
    EXPECT_NE(valueOf(made, "PRODID"), "(none)");

    Tree tree;
    EXPECT_EQ(valueOf(calendarIn(tree.root), "PRODID"), "other");
    EXPECT_EQ(tree.root.nodes.size(), 1u);
}

TEST(CalendarEdits, ComponentsGoInAndOutWhereTheStoreKeepsThem)
{
    Tree tree;
    IcsComponent& calendar = calendarIn(tree.root);
    auto extra = std::make_unique<IcsComponent>();
    extra->name = "VEVENT";
    // The same UID as the series, so the removal below has to go by the component's address and
    // leave the series alone.
    extra->set("UID", "series");
    const IcsComponent* added = extra.get();
    insertAfter(tree.root, tree.events[0], std::move(extra));
    std::vector<const IcsComponent*> now;
    collectComponents(tree.root, "VEVENT", now);
    EXPECT_EQ(now, (std::vector<const IcsComponent*>{tree.events[0], added, tree.events[1]}));

    EXPECT_TRUE(removeComponent(tree.root, added));
    EXPECT_FALSE(removeComponent(tree.root, added));
    now.clear();
    collectComponents(tree.root, "VEVENT", now);
    EXPECT_EQ(now, tree.events);

    // A zone goes after the calendar's properties, ahead of every component.
    auto zone = std::make_unique<IcsComponent>();
    zone->name = "VTIMEZONE";
    insertBeforeComponents(calendar, std::move(zone));
    // The parsed calendar begins with VERSION and PRODID, nodes 0 and 1, so the first place for a
    // component is node 2.
    ASSERT_TRUE(calendar.nodes[2].component);
    EXPECT_EQ(calendar.nodes[2].component->name, "VTIMEZONE");
    EXPECT_FALSE(calendar.nodes[1].component);
}

// The machine is at UTC, the events in Tokyo time or all-day: a move keeps
// the clock and the length the event is written with.
TEST(CalendarEdits, MovedStartsKeepTheirClockAndLength)
{
    Tree tree;
    TimeContext time(fixedTimeZone(0), tree.root);
    IcsComponent& series = tree.event(0);
    // 2026-12-22 01:00 UTC is 10:00 in Tokyo.
    ASSERT_TRUE(moveStart(series, makeWall(2026, 12, 22, 1), time));
    EXPECT_EQ(valueOf(series, "DTSTART"), "20261222T100000");
    EXPECT_EQ(series.find("DTSTART")->paramValue("TZID"), "Asia/Tokyo");
    // The event ran from 09:00 to 10:30, so ninety minutes after the new 10:00 start is 11:30.
    EXPECT_EQ(valueOf(series, "DTEND"), "20261222T113000");

    IcsComponent& allDay = tree.event(1);
    // The end date of an all-day event is exclusive: the 24th to the 26th is two days, and two
    // days from 30 December is 1 January.
    ASSERT_TRUE(moveStart(allDay, makeWall(2026, 12, 30), time));
    EXPECT_EQ(valueOf(allDay, "DTSTART"), "20261230");
    EXPECT_EQ(valueOf(allDay, "DTEND"), "20270101");

    // Without a DTSTART there is nothing to move, and the call reports false.
    IcsComponent noStart;
    noStart.name = "VEVENT";
    EXPECT_FALSE(moveStart(noStart, 0, time));
}

TEST(CalendarEdits, InstancesAndCopiesOfASeries)
{
    Tree tree;
    TimeContext time(fixedTimeZone(0), tree.root);
    const IcsComponent& series = *tree.events[0];
    // The instance of 2026-12-28 09:00 Tokyo (00:00 UTC) moved an hour on.
    auto moved = movedInstance(series, makeWall(2026, 12, 28), makeWall(2026, 12, 28, 1), time);
    ASSERT_TRUE(moved);
    // RECURRENCE-ID keeps the time the rule gave this instance, in the series' zone, while DTSTART
    // holds the new one. The shared UID ties the two together, and the RRULE has to go or the
    // single instance would repeat.
    EXPECT_EQ(valueOf(*moved, "RECURRENCE-ID"), "20261228T090000");
    EXPECT_EQ(moved->find("RECURRENCE-ID")->paramValue("TZID"), "Asia/Tokyo");
    EXPECT_EQ(valueOf(*moved, "DTSTART"), "20261228T100000");
    EXPECT_EQ(valueOf(*moved, "DTEND"), "20261228T113000");
    EXPECT_EQ(valueOf(*moved, "UID"), "series");
    EXPECT_EQ(valueOf(*moved, "RRULE"), "(none)");

    // The copy is to become an event of its own, so it drops the identity, the rule and the change
    // count but keeps the content.
    auto copy = detachedCopy(series);
    EXPECT_EQ(valueOf(*copy, "SUMMARY"), "会議");
    for (const char* gone : {"UID", "RRULE", "SEQUENCE"})
        EXPECT_EQ(valueOf(*copy, gone), "(none)") << gone;

    // This is the same component as series above, so the stamping comes after the instance and the
    // copy are taken from it.
    IcsComponent& edited = tree.event(0);
    stampChange(edited, makeWall(2026, 12, 22, 3), false);
    EXPECT_EQ(valueOf(edited, "SEQUENCE"), "4");
    // Only the true flag raises SEQUENCE, here from 4 to 5; the moment passed in is UTC and is
    // written with a Z.
    stampChange(edited, makeWall(2026, 12, 22, 3), true);
    EXPECT_EQ(valueOf(edited, "SEQUENCE"), "5");
    EXPECT_EQ(valueOf(edited, "DTSTAMP"), "20261222T030000Z");
    EXPECT_EQ(valueOf(edited, "LAST-MODIFIED"), "20261222T030000Z");
}
