// The store as the program uses it: opening, the month restriction, and the
// operations on appointments and occurrences.
#include "base/utf8.h"
#include "tests/pim/store_fixture.h"

using namespace pimtest;
using pim::resultOk;

TEST_F(StoreTest, EachOpeningStepCanFail)
{
    // An empty but valid calendar leaves the fault flags as the only reason opening can fail.
    writeFile(file, calendarOf(""));
    // Pointers to members let one loop raise each flag by itself; a new opening step with its own
    // flag needs an entry here to be covered.
    bool pim::StoreFaults::*steps[] = {&pim::StoreFaults::createApplication, &pim::StoreFaults::logon,
                                       &pim::StoreFaults::getDefaultFolder, &pim::StoreFaults::getItems,
                                       &pim::StoreFaults::includeRecurrences};
    for (auto step : steps) {
        // Clearing all the flags first leaves exactly one fault per pass. Without it an earlier
        // flag would stay raised, and a later step could seem to fail when its own fault does
        // nothing.
        options.faults = {};
        options.faults.*step = true;
        EXPECT_LT(open(), 0);
    }
    // The same file opens once the flags are down, which ties the failures above to the flags. It
    // also sets up `app`, which the folder request below needs.
    options.faults = {};
    EXPECT_EQ(open(), resultOk);
    std::shared_ptr<pim::Folder> other;
    EXPECT_LT(app->GetDefaultFolder(6, other), 0);
}

TEST_F(StoreTest, RestrictionTextIsReadExactlyOrRefused)
{
    writeFile(file, calendarOf(event("a", "DTSTART:20080410T093000\r\nDTEND:20080410T103000\r\nSUMMARY:a\r\n")));
    ASSERT_EQ(open(), resultOk);
    std::shared_ptr<pim::ItemCollection> r;
    // The later date comes first: an item's start is held against the following month and its end
    // against the month itself. Here 39569 is 1 May 2008 and 39539 is 1 April 2008, so the event
    // of 10 April passes both halves. The `<` before each number and the closing blank are part of
    // the expected text.
    EXPECT_EQ(restrictionFor(39569.0, 39539.0), L"[Start] <= <39569.00 AND [End] >= <39539.00 ");
    ASSERT_EQ(items->Restrict(L"[Start] <= <39569.00 AND [End] >= <39539.00 ", r), resultOk);
    int count = 0;
    r->get_Count(count);
    EXPECT_EQ(count, 1);
    // After the first entry, each is the accepted text with one thing changed: the second half
    // missing, the first comparison turned round, a word for a number, OR for AND, or a stray AND
    // at the end. The last one means that the text must be checked beyond its second number.
    const wchar_t* unreadable[] = {L"",
                                   L"[Start] <= <39569.00",
                                   L"[Start] >= <39569.00 AND [End] >= <39539.00 ",
                                   L"[Start] <= <abc AND [End] >= <39539.00 ",
                                   L"[Start] <= <39569.00 OR [End] >= <39539.00 ",
                                   L"[Start] <= <39569.00 AND [End] >= <39539.00 AND"};
    for (const wchar_t* text : unreadable)
        EXPECT_LT(items->Restrict(text, r), 0) << toUtf8(text);
}

// The month's items in ascending order of start, file order breaking ties,
// with the edges of the month as the restriction draws them.
TEST_F(StoreTest, MonthItemsInOrderOfStart)
{
    // The events are out of order on purpose, so file order alone can't pass. In the tied pair
    // `tie2` stands before `tie1`, so breaking the tie by UID would give the wrong order too.
    writeFile(
        file,
        calendarOf(event("late", "DTSTART:20090410T150000\r\nDTEND:20090410T160000\r\nSUMMARY:late\r\n") +
                   event("tie2", "DTSTART:20090410T093000\r\nDTEND:20090410T103000\r\nSUMMARY:tie-first-in-file\r\n") +
                   event("tie1", "DTSTART:20090410T093000\r\nDTEND:20090410T120000\r\nSUMMARY:tie-second-in-file\r\n") +
                   event("night", "DTSTART:20090410T220000\r\nDTEND:20090412T020000\r\nSUMMARY:night\r\n") +
                   event("allday", "DTSTART;VALUE=DATE:20090420\r\nDTEND;VALUE=DATE:20090421\r\nSUMMARY:allday\r\n") +
                   event("before", "DTSTART:20090328T100000\r\nDTEND:20090403T100000\r\nSUMMARY:from-march\r\n") +
                   event("endsat1st", "DTSTART:20090331T200000\r\nDTEND:20090401T000000\r\nSUMMARY:ends-at-1st\r\n") +
                   event("nextmonth", "DTSTART:20090501T000000\r\nDTEND:20090501T010000\r\nSUMMARY:starts-1-may\r\n") +
                   event("may", "DTSTART:20090502T000000\r\nDTEND:20090502T010000\r\nSUMMARY:may\r\n") +
                   event("march", "DTSTART:20090330T100000\r\nDTEND:20090330T110000\r\nSUMMARY:march\r\n") +
                   event("nosummary", "DTSTART:20090415T000000\r\n")));
    ASSERT_EQ(open(), resultOk);
    // Both edges are inclusive: an end at exactly 1 April 00:00 and a start at exactly 1 May 00:00
    // are in, while the events of 30 March and 2 May are out, leaving nine of eleven. The event
    // without DTEND ends where it starts, and its missing summary leaves the leading blank.
    EXPECT_EQ(monthSummary(2009, 4), (std::vector<std::string>{
                                         "from-march 20090328T100000-20090403T100000",
                                         "ends-at-1st 20090331T200000-20090401T000000",
                                         "tie-first-in-file 20090410T093000-20090410T103000",
                                         "tie-second-in-file 20090410T093000-20090410T120000",
                                         "late 20090410T150000-20090410T160000",
                                         "night 20090410T220000-20090412T020000",
                                         " 20090415T000000-20090415T000000",
                                         "allday 20090420T000000-20090421T000000",
                                         "starts-1-may 20090501T000000-20090501T010000",
                                     }));
    auto april = month(2009, 4);
    bool allDay = false;
    // Index 7 is the `allday` entry in the list above; adding an event that starts earlier shifts
    // it.
    april[7]->get_AllDayEvent(allDay);
    EXPECT_TRUE(allDay);
    // December: the following month is January of the next year.
    EXPECT_EQ(monthSummary(2008, 12).size(), 0u);
}

TEST_F(StoreTest, TextsOfAnItem)
{
    // The doubled backslashes put one backslash in the file, so the text holds escaped commas,
    // semicolons and a line break, which the getters must give back plain. The comma in CATEGORIES
    // is unescaped and separates two names; the second CATEGORIES line has to join the same list.
    writeFile(file,
              calendarOf(event("t", "DTSTART:20090410T093000\r\nDTEND:20090410T103000\r\n"
                                    "SUMMARY:定例会議\\, 第2回\r\nLOCATION:本社 3F\\; 会議室\r\n"
                                    "CATEGORIES:仕事,重要\r\nCATEGORIES:個人\r\nDESCRIPTION:一行目\\n二行目\r\n")));
    ASSERT_EQ(open(), resultOk);
    auto april = month(2009, 4);
    ASSERT_EQ(april.size(), 1u);
    std::wstring subject, location, categories, body;
    april[0]->get_Subject(subject);
    april[0]->get_Location(location);
    april[0]->get_Categories(categories);
    april[0]->get_Body(body);
    EXPECT_EQ(toUtf8(subject), "定例会議, 第2回");
    EXPECT_EQ(toUtf8(location), "本社 3F; 会議室");
    EXPECT_EQ(toUtf8(categories), "仕事,重要,個人");
    EXPECT_EQ(toUtf8(body), "一行目\n二行目");
}

// 6 April 2009 is a Monday, and the rule has neither COUNT nor UNTIL, so the series never ends.
// April 2009 holds four occurrences: the 6th, 13th, 20th and 27th. The tests below count on these
// dates.
const char* weeklyEvent = "DTSTART:20090406T100000\r\nDTEND:20090406T110000\r\nSUMMARY:weekly\r\nRRULE:FREQ=WEEKLY\r\n";

TEST_F(StoreTest, OccurrencesAreItemsOfTheirOwnWithTheSeriesOid)
{
    writeFile(file, calendarOf(event("w", weeklyEvent)));
    ASSERT_EQ(open(), resultOk);
    auto april = month(2009, 4);
    ASSERT_EQ(april.size(), 4u);
    std::uint32_t oid = seen(*april[0]).oid;
    EXPECT_NE(oid, 0u);
    for (auto& a : april) {
        EXPECT_TRUE(seen(*a).recurring);
        EXPECT_EQ(seen(*a).oid, oid);
    }
    EXPECT_EQ(seen(*april[3]).start, "20090427T100000");

    // The program's way to an occurrence: series by Oid, its pattern, the start.
    std::shared_ptr<pim::Appointment> series, occurrence;
    ASSERT_EQ(app->GetItemFromOid(oid, series), resultOk);
    // The Oid came from an occurrence, yet it leads to the series, whose start is that of its
    // first instance. An Oid alone therefore can't tell two occurrences apart; the start time has
    // to go with it.
    EXPECT_EQ(seen(*series).start, "20090406T100000");
    EXPECT_TRUE(seen(*series).recurring);
    std::shared_ptr<pim::RecurrencePattern> pattern;
    ASSERT_EQ(series->GetRecurrencePattern(pattern), resultOk);
    ASSERT_EQ(pattern->GetOccurrence(ole(2009, 4, 20, 10), occurrence), resultOk);
    EXPECT_EQ(seen(*occurrence).start, "20090420T100000");
    // 21 April is a Tuesday, and no instance starts then. The lookup fails and does not fall back
    // on the nearest occurrence.
    EXPECT_LT(pattern->GetOccurrence(ole(2009, 4, 21, 10), occurrence), 0);
    // 2030 is reached as quickly as 2009, and gives the same weekdays.
    EXPECT_EQ(monthSummary(2030, 6).size(), 4u);

    std::shared_ptr<pim::RecurrencePattern> none;
    // The file is replaced while the store is open, and the next `month` call already works on the
    // new text. Its only event has no rule, so asking for a pattern must fail.
    writeFile(file, calendarOf(event("s", "DTSTART:20090410T100000\r\n")));
    std::shared_ptr<pim::Appointment> single = month(2009, 4).at(0);
    EXPECT_LT(single->GetRecurrencePattern(none), 0);
}

TEST_F(StoreTest, DeletingOneOccurrenceOrTheWholeSeries)
{
    writeFile(file, calendarOf(event("w", weeklyEvent)));
    ASSERT_EQ(open(), resultOk);
    auto april = month(2009, 4);
    ASSERT_EQ(april[1]->Delete(), resultOk);
    EXPECT_EQ(monthSummary(2009, 4), (std::vector<std::string>{"weekly 20090406T100000-20090406T110000 R",
                                                               "weekly 20090420T100000-20090420T110000 R",
                                                               "weekly 20090427T100000-20090427T110000 R"}));
    // The series itself stays in the file; the deleted instance is recorded as an exclusion under
    // its own start, 13 April.
    EXPECT_NE(readFile(file).find("EXDATE:20090413T100000\r\n"), std::string::npos);
    EXPECT_LT(april[1]->Delete(), 0);  // already gone
    // Nor does moving it bring it back.
    ASSERT_EQ(april[1]->put_Start(ole(2009, 4, 15, 10)), resultOk);
    EXPECT_LT(april[1]->Save(), 0);
    EXPECT_EQ(month(2009, 4).size(), 3u);
    EXPECT_EQ(readFile(file).find("RECURRENCE-ID"), std::string::npos);

    std::uint32_t oid = seen(*april[0]).oid;
    std::shared_ptr<pim::Item> item;
    // This handle stands for the series and not for one occurrence, so its `Delete` empties the
    // month, where `april[1]->Delete()` took out a single date.
    ASSERT_EQ(app->GetItemFromOidEx(oid, 0, item), resultOk);
    ASSERT_EQ(item->Delete(), resultOk);
    EXPECT_TRUE(month(2009, 4).empty());
    std::shared_ptr<pim::Appointment> gone;
    EXPECT_LT(app->GetItemFromOid(oid, gone), 0);
    EXPECT_LT(app->GetItemFromOidEx(oid, 0, item), 0);
}

// Moving an occurrence makes it an override; deleting the moved occurrence
// removes the override and excludes the instance.
TEST_F(StoreTest, MovingAnOccurrenceMakesAnOverride)
{
    // The location is there to show that an override carries over the texts the move didn't touch.
    // `std::string` is needed because two character pointers can't be added.
    writeFile(file, calendarOf(event("w", weeklyEvent + std::string("LOCATION:会議室A\r\n"))));
    ASSERT_EQ(open(), resultOk);
    auto april = month(2009, 4);
    ASSERT_EQ(april[1]->put_Start(ole(2009, 4, 16, 14)), resultOk);
    ASSERT_EQ(april[1]->Save(), resultOk);
    EXPECT_EQ(monthSummary(2009, 4), (std::vector<std::string>{"weekly 20090406T100000-20090406T110000 R",
                                                               "weekly 20090416T140000-20090416T150000 R",
                                                               "weekly 20090420T100000-20090420T110000 R",
                                                               "weekly 20090427T100000-20090427T110000 R"}));
    std::string text = readFile(file);
    // The override keeps two times: RECURRENCE-ID names the instance it replaces, 13 April 10:00,
    // and DTSTART says where it now is, 16 April 14:00. Without the first, the rule would still
    // produce the instance of the 13th beside the moved one.
    EXPECT_NE(text.find("RECURRENCE-ID:20090413T100000\r\n"), std::string::npos);
    EXPECT_NE(text.find("DTSTART:20090416T140000\r\n"), std::string::npos);

    // Found again by its new start, and moved once more in place.
    auto moved = month(2009, 4)[1];
    EXPECT_EQ(seen(*moved).oid, seen(*april[0]).oid);
    std::wstring location;
    moved->get_Location(location);
    EXPECT_EQ(toUtf8(location), "会議室A");
    ASSERT_EQ(moved->put_Start(ole(2009, 4, 17, 9)), resultOk);
    ASSERT_EQ(moved->Save(), resultOk);
    EXPECT_EQ(seen(*month(2009, 4)[1]).start, "20090417T090000");

    ASSERT_EQ(month(2009, 4)[1]->Delete(), resultOk);
    EXPECT_EQ(month(2009, 4).size(), 3u);
    text = readFile(file);
    EXPECT_EQ(text.find("RECURRENCE-ID"), std::string::npos);
    // The exclusion names the instance's original date, the 13th, and not the 17th where it last
    // stood. With the override gone, the rule would otherwise bring the 13th back.
    EXPECT_NE(text.find("EXDATE:20090413T100000"), std::string::npos);
}

// Copy and paste as the program does it, twice; then cut and paste.
TEST_F(StoreTest, CopyGivesNewAppointmentsAndPutStartKeepsTheLength)
{
    writeFile(file, calendarOf(event("c", "DTSTART:20090403T100000\r\nDTEND:20090403T110000\r\nSUMMARY:copied\r\n"
                                          "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n") +
                               event("w", weeklyEvent)));
    ASSERT_EQ(open(), resultOk);
    auto original = month(2009, 4)[0];
    std::uint32_t oids[2];
    for (int i = 0; i < 2; ++i) {
        std::shared_ptr<pim::Appointment> copy;
        ASSERT_EQ(original->Copy(copy), resultOk);
        // Starting from 1 proves that the 0 comes from the call: a copy has no Oid until it is
        // saved.
        std::uint32_t unsaved = 1;
        copy->get_Oid(unsaved);
        EXPECT_EQ(unsaved, 0u);
        ASSERT_EQ(copy->put_Start(ole(2009, 4, 17, 10)), resultOk);
        ASSERT_EQ(copy->Save(), resultOk);
        copy->get_Oid(oids[i]);
        EXPECT_NE(oids[i], 0u);
    }
    EXPECT_NE(oids[0], oids[1]);
    auto april = monthSummary(2009, 4);
    // Both copies go to the same time, so a count of 2 shows that the second save added an
    // appointment and did not replace the first. The end moved along with the start, keeping the
    // hour.
    EXPECT_EQ(std::count(april.begin(), april.end(), "copied 20090417T100000-20090417T110000"), 2);
    EXPECT_EQ(std::count(april.begin(), april.end(), "copied 20090403T100000-20090403T110000"), 1);
    std::string text = readFile(file);
    EXPECT_EQ(text.find("UID:c\r\n"), text.rfind("UID:c\r\n")) << "the copies have UIDs of their own";
    size_t alarms = 0;
    // The `++p` steps off the match just found; without it `find` would return the same position
    // for ever. The three alarms are the original's and one for each copy.
    for (size_t p = 0; (p = text.find("BEGIN:VALARM", p)) != std::string::npos; ++p)
        ++alarms;
    EXPECT_EQ(alarms, 3u);

    // A copied occurrence is a single appointment.
    auto occurrence = month(2009, 4)[1];
    ASSERT_TRUE(seen(*occurrence).recurring);
    std::shared_ptr<pim::Appointment> single;
    ASSERT_EQ(occurrence->Copy(single), resultOk);
    ASSERT_EQ(single->put_Start(ole(2009, 4, 18, 10)), resultOk);
    ASSERT_EQ(single->Save(), resultOk);
    bool recurring = true;
    single->get_IsRecurring(recurring);
    EXPECT_FALSE(recurring);
    // May 2009 has four Mondays in range, the 4th to the 25th. The copy is on Saturday 18 April;
    // had it kept the weekly rule, the five Saturdays of May would be counted too.
    EXPECT_EQ(monthSummary(2009, 5).size(), 4u) << "the copy did not take the rule with it";

    // Cut and paste: the original itself moves.
    ASSERT_EQ(original->put_Start(ole(2009, 4, 24, 8, 30)), resultOk);
    ASSERT_EQ(original->Save(), resultOk);
    april = monthSummary(2009, 4);
    EXPECT_EQ(std::count(april.begin(), april.end(), "copied 20090424T083000-20090424T093000"), 1);
    EXPECT_EQ(std::count(april.begin(), april.end(), "copied 20090403T100000-20090403T110000"), 0);
    text = readFile(file);
    EXPECT_NE(text.find("SEQUENCE:1\r\n"), std::string::npos);
    EXPECT_NE(text.find("LAST-MODIFIED:20090401T030000Z\r\n"), std::string::npos);
}

// Moving keeps each start in the clock it was written in.
TEST_F(StoreTest, MovingKeepsTheWayTimesAreWritten)
{
    writeFile(
        file,
        calendarOf("BEGIN:VTIMEZONE\r\nTZID:Europe/"
                   "Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19961027T030000\r\nTZOFFSETFROM:+0200\r\n"
                   "TZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\n"
                   "DTSTART:19810329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nRRULE:FREQ=YEARLY;BYMONTH=3;"
                   "BYDAY=-1SU\r\n"
                   "END:DAYLIGHT\r\nEND:VTIMEZONE\r\n" +
                   event("z", "DTSTART;TZID=Europe/Berlin:20090324T100000\r\nDTEND;TZID=Europe/"
                              "Berlin:20090324T113000\r\nSUMMARY:zoned\r\n") +
                   event("u", "DTSTART:20090405T000000Z\r\nDURATION:PT2H\r\nSUMMARY:utc\r\n") +
                   event("d", "DTSTART;VALUE=DATE:20090407\r\nDTEND;VALUE=DATE:20090409\r\nSUMMARY:days\r\n")));
    ASSERT_EQ(open(), resultOk);
    // The summary uses a clock nine hours ahead of UTC: 10:00 in Berlin on 24 March, still winter
    // time, is 09:00 UTC and so 18:00 here.
    EXPECT_EQ(monthSummary(2009, 3), (std::vector<std::string>{"zoned 20090324T180000-20090324T193000"}));
    // Read before the zoned event moves into April, so index 0 is the UTC event and index 1 the
    // two-day one.
    auto april = month(2009, 4);
    ASSERT_EQ(april.size(), 2u);
    std::shared_ptr<pim::Appointment> zoned = month(2009, 3)[0];
    ASSERT_EQ(zoned->put_Start(ole(2009, 4, 14, 17)), resultOk);  // Berlin is on summer time by then
    ASSERT_EQ(zoned->Save(), resultOk);
    ASSERT_EQ(april[0]->put_Start(ole(2009, 4, 6, 9)), resultOk);
    ASSERT_EQ(april[0]->Save(), resultOk);
    ASSERT_EQ(april[1]->put_Start(ole(2009, 4, 21)), resultOk);
    ASSERT_EQ(april[1]->Save(), resultOk);
    std::string text = readFile(file);
    // 17:00 on the store's clock is 08:00 UTC, which is 10:00 in Berlin at +0200. Reusing March's
    // offset of +0100 would have written 09:00.
    EXPECT_NE(text.find("DTSTART;TZID=Europe/Berlin:20090414T100000\r\nDTEND;TZID=Europe/Berlin:20090414T113000\r\n"),
              std::string::npos);
    // The event's length is written as a duration, so only DTSTART changes, and it stays in UTC:
    // 09:00 here is 00:00Z.
    EXPECT_NE(text.find("DTSTART:20090406T000000Z\r\nDURATION:PT2H\r\n"), std::string::npos);
    EXPECT_NE(text.find("DTSTART;VALUE=DATE:20090421\r\nDTEND;VALUE=DATE:20090423\r\n"), std::string::npos);
    EXPECT_EQ(monthSummary(2009, 4),
              (std::vector<std::string>{"utc 20090406T090000-20090406T110000", "zoned 20090414T170000-20090414T183000",
                                        "days 20090421T000000-20090423T000000"}));
}

TEST_F(StoreTest, NewAppointmentIsOneHourFromItsStart)
{
    ASSERT_EQ(open(), resultOk);  // no file yet: an empty calendar
    EXPECT_TRUE(month(2009, 4).empty());
    std::shared_ptr<pim::Appointment> created;
    ASSERT_EQ(app->CreateItem(pim::appointmentItem, created), resultOk);
    std::shared_ptr<pim::Item> item;
    // `item` is a second way into the same unsaved appointment: the start set through it is what
    // `created->Save()` writes below.
    ASSERT_EQ(created->QueryItem(item), resultOk);
    ASSERT_EQ(item->SetProps(0, pim::propStart, pim::fileTimeTicksFromSeconds(pim::makeWall(2009, 4, 9, 15))),
              resultOk);
    EXPECT_LT(item->SetProps(0, 0x0037001F, 0), 0);
    EXPECT_LT(item->Edit(nullptr), 0);
    EXPECT_LT(item->Display(nullptr), 0);
    ASSERT_EQ(created->Save(), resultOk);
    EXPECT_EQ(monthSummary(2009, 4), (std::vector<std::string>{" 20090409T150000-20090409T160000"}));
    EXPECT_TRUE(fs::exists(file));
    std::shared_ptr<pim::Appointment> other;
    EXPECT_LT(app->CreateItem(2, other), 0);

    SYSTEMTIME st{};
    double v;
    st.wYear = 2008;
    st.wMonth = 4;
    st.wDay = 1;
    ASSERT_EQ(app->SystemTimeToVariantTime(st, v), resultOk);
    EXPECT_DOUBLE_EQ(v, 39539.0);
    ASSERT_EQ(app->VariantTimeToSystemTime(39569.0 + 0.75, st), resultOk);
    EXPECT_EQ(st.wMonth, 5);
    EXPECT_EQ(st.wHour, 18);
    // A month of 13 is refused and not carried over into January of the next year.
    st.wMonth = 13;
    EXPECT_LT(app->SystemTimeToVariantTime(st, v), 0);
}

// Dates and times read back in any order, on the same day and on others,
// before 1899-12-30 (the day counted backwards, the time forwards) too.
TEST_F(StoreTest, AutomationDatesReadInAnyOrder)
{
    ASSERT_EQ(open(), resultOk);
    struct Case {
        double value;
        WORD year, month, day, weekday, hour, minute, second;
    };
    // Neighbouring rows switch between the same day and others, so a result kept from the previous
    // call would show. Times round to the nearest second: 0.999988 of a day is 86398.96 seconds
    // and gives 23:59:59, while 0.9999995 is 86399.96 and rolls over into the next day.
    const Case cases[] = {
        {39569.75, 2008, 5, 1, 4, 18, 0, 0},       {39569.0, 2008, 5, 1, 4, 0, 0, 0},
        {39570.5, 2008, 5, 2, 5, 12, 0, 0},        {39569.25, 2008, 5, 1, 4, 6, 0, 0},
        {-1.25, 1899, 12, 29, 5, 6, 0, 0},         {0.0, 1899, 12, 30, 6, 0, 0, 0},
        {-1.75, 1899, 12, 29, 5, 18, 0, 0},        {2958465.5, 9999, 12, 31, 5, 12, 0, 0},
        {39569.999988, 2008, 5, 1, 4, 23, 59, 59}, {39569.9999995, 2008, 5, 2, 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // No row expects an hour, minute or second of 1, or 77 milliseconds, so a time field left
        // unwritten is caught.
        SYSTEMTIME st{1, 1, 1, 1, 1, 1, 1, 77};
        ASSERT_EQ(app->VariantTimeToSystemTime(c.value, st), resultOk) << c.value;
        EXPECT_EQ(st.wYear, c.year) << c.value;
        EXPECT_EQ(st.wMonth, c.month) << c.value;
        EXPECT_EQ(st.wDay, c.day) << c.value;
        EXPECT_EQ(st.wDayOfWeek, c.weekday) << c.value;
        EXPECT_EQ(st.wHour, c.hour) << c.value;
        EXPECT_EQ(st.wMinute, c.minute) << c.value;
        EXPECT_EQ(st.wSecond, c.second) << c.value;
        EXPECT_EQ(st.wMilliseconds, 0) << c.value;
    }
}

// Oids stay with their items for the whole run, across a file read again,
// and an Oid that went with a deleted item never comes back.
TEST_F(StoreTest, OidsAreStableAndNeverReused)
{
    writeFile(file, calendarOf(event("a", "DTSTART:20090410T093000\r\nSUMMARY:a\r\n") +
                               event("b", "DTSTART:20090411T093000\r\nSUMMARY:b\r\n")));
    ASSERT_EQ(open(), resultOk);
    auto april = month(2009, 4);
    std::uint32_t a = seen(*april[0]).oid, b = seen(*april[1]).oid;
    EXPECT_NE(a, b);
    ASSERT_EQ(april[0]->Delete(), resultOk);
    // Someone else adds an event and rewrites the file.
    std::string text = readFile(file);
    // The new event goes last in the file but starts on 1 April, so it sorts ahead of `b`; hence
    // index 0 is `c` and index 1 is `b` below.
    text.insert(text.find("END:VCALENDAR"), event("c", "DTSTART:20090401T093000\r\nSUMMARY:c\r\n"));
    writeFile(file, text);
    april = month(2009, 4);
    ASSERT_EQ(april.size(), 2u);
    EXPECT_EQ(seen(*april[1]).oid, b);
    std::uint32_t c = seen(*april[0]).oid;
    // If `c` were given the number freed by `a`, an Oid still held for the deleted item would lead
    // to a different appointment.
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
}
