/*
 * Checks the text layer of iCalendar from single lines up to whole calendars, then its date and
 * duration values. Folded output is cut back into physical lines, measured, and joined again to be
 * compared with the input. Content lines and calendars are parsed and written out again, the
 * calendars byte for byte, while malformed input must be refused. The tests share no state, so
 * they can run in any order.
 */
#include "base/utf8.h"
#include "platform/pim/calendar_file.h"
#include "platform/pim/ics_text.h"
#include "platform/pim/ics_time.h"

#include <gtest/gtest.h>

using namespace pim;

namespace {

// Splits at each CRLF and drops it, so the sizes seen by callers leave out the line end. Text
// after the last CRLF is not returned but fails the check on `start`: "ab\r\n c\r\n" gives "ab"
// and " c", with `start` ending at 8, the full size.
std::vector<std::string> physicalLines(const std::string& folded)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t eol; (eol = folded.find("\r\n", start)) != std::string::npos; start = eol + 2)
        lines.push_back(folded.substr(start, eol - start));
    EXPECT_EQ(start, folded.size()) << "every physical line ends in CRLF";
    return lines;
}

// Continuation octets have the form 10xxxxxx, so masking the top two bits leaves 0x80 for them
// alone. 会 begins with 0xE4, which masks to 0xC0 and passes; its second octet 0xBC masks to 0x80
// and does not. ASCII passes too.
bool startsUtf8Sequence(unsigned char c)
{
    return (c & 0xC0) != 0x80;
}

}  // namespace

TEST(IcsText, FoldingKeepsLinesWithin75OctetsAndSequencesWhole)
{
    // 8 + 60 x 6 = 368 octets. After "SUMMARY:" 22 characters reach octet 74 and a 23rd would end
    // at 77, so a cut at exactly 75 would split a character.
    const std::string japanese = "SUMMARY:" + [] {
        std::string s;
        for (int i = 0; i < 60; ++i)
            s += "会議";  // three octets each
        return s;
    }();
    const std::string cases[] = {
        std::string(75, 'a'),
        std::string(76, 'b'),
        "DESCRIPTION:" + std::string(300, 'x'),
        japanese,
        "X:" + std::string(72, 'a') + "é" + std::string(10, 'b'),  // the two-octet letter straddles octet 75
    };
    for (const std::string& line : cases) {
        std::string folded = foldLine(line);
        std::string unfolded;
        std::vector<std::string> lines = physicalLines(folded);
        for (size_t i = 0; i < lines.size(); ++i) {
            // The limit counts the blank that opens a continuation line, which leaves 74 octets
            // there for content.
            EXPECT_LE(lines[i].size(), 75u) << line;
            if (i > 0) {
                ASSERT_EQ(lines[i][0], ' ');
                // A continuation line must carry something after its blank, and the next check
                // reads that octet.
                ASSERT_GT(lines[i].size(), 1u);
                EXPECT_TRUE(startsUtf8Sequence(static_cast<unsigned char>(lines[i][1]))) << line;
            }
            // Only the one blank added by folding is removed; any further blank belongs to the
            // value.
            unfolded += i == 0 ? lines[i] : lines[i].substr(1);
        }
        EXPECT_EQ(unfolded, line);
    }
    // The loop above would also accept a needless fold, so this pins the boundary: exactly 75
    // octets stay on one line.
    EXPECT_EQ(physicalLines(foldLine(std::string(75, 'a'))).size(), 1u);
}

TEST(IcsText, ContentLinesWithQuotedParameters)
{
    IcsProperty p;
    // Inside quotes the semicolon, colon and comma are plain text, so CN stays one value, while
    // the comma between the two quoted addresses separates values. The quotes themselves are not
    // kept in the values.
    ASSERT_TRUE(parseContentLine(
        "attendee;ROLE=REQ-PARTICIPANT;CN=\"Doe; John: Jr, III\";DELEGATED-TO=\"mailto:a@x\",\"mailto:b@x\":mailto:j@x",
        p));
    EXPECT_EQ(p.name, "ATTENDEE");
    ASSERT_EQ(p.params.size(), 3u);
    EXPECT_EQ(p.params[1].name, "CN");
    EXPECT_EQ(p.params[1].values, std::vector<std::string>{"Doe; John: Jr, III"});
    EXPECT_EQ(p.params[2].values.size(), 2u);
    EXPECT_EQ(p.value, "mailto:j@x");
    // Quotes come back where a value holds a separator, such as the colon in mailto:a@x, and
    // REQ-PARTICIPANT goes without. The name is written in upper case, unlike the input.
    EXPECT_EQ(formatContentLine(p), "ATTENDEE;ROLE=REQ-PARTICIPANT;CN=\"Doe; John: Jr, "
                                    "III\";DELEGATED-TO=\"mailto:a@x\",\"mailto:b@x\":mailto:j@x");

    // In turn: no colon, an empty name, a quote that never closes and so hides the colon, and a
    // parameter without an equals sign.
    const char* broken[] = {"NOCOLON", ":novalue-name", "X;P=\"unclosed:v", "X;NOEQUALS:v"};
    for (const char* line : broken)
        EXPECT_FALSE(parseContentLine(line, p)) << line;
}

TEST(IcsText, TextEscapes)
{
    // Both \n and \N are read as a line break, but only \n is written, so reading and writing
    // again need not restore the same escapes.
    EXPECT_EQ(unescapeText("a\\,b\\;c\\\\d\\ne\\Nf"), "a,b;c\\d\ne\nf");
    EXPECT_EQ(escapeText("a,b;c\\d\ne"), "a\\,b\\;c\\\\d\\ne");
    auto parts = splitOnCommas("仕事,a\\,b,個人");
    ASSERT_EQ(parts.size(), 3u);
    // Splitting respects the escaped comma but leaves the escape in place; each part still has to
    // go through unescapeText.
    EXPECT_EQ(parts[1], "a\\,b");
    EXPECT_EQ(toUtf8(fromUtf8("予定 😀 x")), "予定 😀 x");
}

TEST(IcsText, UnchangedTextSerialisesByteForByte)
{
    const std::string texts[] = {
        // CRLF, folds with a blank and a tab, unknown components and lines
        // that are not content lines at all, no line end after the last line.
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:個人\r\nBEGIN:VEVENT\r\nUID:a\r\nDESCRIPTION:long\r\n  "
        "folded\r\n\ttext\r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nDTSTART:20090410T093000\r\nEND:VEVENT\r\n"
        "BEGIN:X-THING\r\nweird line without "
        "colon\r\nEND:X-THING\r\nBEGIN:VTODO\r\nUID:t\r\nEND:VTODO\r\nEND:VCALENDAR",
        // LF only, lower-case names, a byte-order mark, blank lines before.
        "\xEF\xBB\xBF\r\n\r\n"
        "begin:vcalendar\nversion:2.0\nbegin:vevent\nuid:b\nend:vevent\nend:vcalendar\n\n",
        // A component that never ends.
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:c\r\n",
        // Lines just as the store would write them (folded at 75 octets,
        // quotes where a value needs them) beside lines that differ from
        // that only a little: quotes not needed, a lower-case parameter or
        // component name, a fold an octet early or late, a line end without CR.
        "BEGIN:VCALENDAR\r\nX-NOTE;ALTREP=\"cid:a,b\":" + std::string(20, 'x') +
            "予定表予定表予定表予\r\n 定表予定表予定表予定表\r\n"
            "X-E:" +
            std::string(40, 'x') +
            "予定表予定表予定表予定表\r\n 予定表\r\n"
            "X-A;P=\"plain\":v\r\nX-B;p=v:w\r\nBEGIN:vevent\r\nUID:d\r\nEND:vevent\r\nX-C:" +
            std::string(70, 'y') +
            "\r\n yyyz\r\n"
            "X-D:v\nEND:VCALENDAR\r\n",
    };
    for (const std::string& text : texts) {
        IcsComponent root;
        // A missing END is no error: the calendar that breaks off must parse as ok and be written
        // back without an END added.
        ASSERT_EQ(parseCalendarText(text, root), IcsParseResult::ok);
        EXPECT_EQ(serialiseCalendar(root), text);
    }
    IcsComponent root;
    EXPECT_EQ(parseCalendarText("<?xml version=\"1.0\"?>\n<settings/>", root), IcsParseResult::notICalendar);
    EXPECT_EQ(parseCalendarText("hello", root), IcsParseResult::notICalendar);
}

TEST(IcsTime, ValuesAndAutomationDates)
{
    std::int64_t wall, days;
    bool utc;
    ASSERT_TRUE(parseIcsDateTime("20080401T000000", wall, utc));
    EXPECT_FALSE(utc);
    // Automation dates count days from 30 December 1899, with the time of day as the fraction.
    EXPECT_DOUBLE_EQ(oleFromSeconds(wall), 39539.0);
    EXPECT_DOUBLE_EQ(oleFromSeconds(makeWall(2008, 5, 1)), 39569.0);
    EXPECT_DOUBLE_EQ(oleFromSeconds(makeWall(2009, 4, 10, 9, 30)), 39913.0 + 9.5 / 24);
    // 9.5 / 24 has no exact binary form, so the way back must round to the second; cutting off
    // could land one second early.
    EXPECT_EQ(secondsFromOle(39913.0 + 9.5 / 24), makeWall(2009, 4, 10, 9, 30));
    // Before the epoch the fraction still runs forward: -1.25 is one day back, 29 December, plus a
    // quarter day, 6:00. Plain arithmetic would give 28 December 18:00.
    EXPECT_EQ(secondsFromOle(-1.25), makeWall(1899, 12, 29, 6, 0));
    EXPECT_DOUBLE_EQ(oleFromSeconds(makeWall(1899, 12, 29, 6, 0)), -1.25);

    EXPECT_FALSE(parseIcsDate("20070230", days));
    EXPECT_FALSE(parseIcsDateTime("20070101T250000", wall, utc));
    ASSERT_TRUE(parseIcsDateTime("20070101T120000Z", wall, utc));
    EXPECT_TRUE(utc);
    EXPECT_EQ(formatIcsDateTime(wall, true), "20070101T120000Z");

    // Days and seconds are kept apart, as a local day need not last 86400 seconds. P15DT5H0M20S
    // gives 15 days and 5 x 3600 + 20 = 18020 seconds; a leading minus carries over to the parts.
    struct {
        const char* text;
        std::int64_t days, seconds;
    } durations[] = {
        {"P1D", 1, 0}, {"PT1H30M", 0, 5400}, {"P1W", 7, 0}, {"-PT15M", 0, -900}, {"P15DT5H0M20S", 15, 18020}};
    for (const auto& d : durations) {
        IcsDuration out;
        ASSERT_TRUE(parseIcsDuration(d.text, out)) << d.text;
        EXPECT_EQ(out.days, d.days) << d.text;
        EXPECT_EQ(out.seconds, d.seconds) << d.text;
    }
    IcsDuration out;
    // A T with nothing after it is refused, and so are hours without a T before them.
    EXPECT_FALSE(parseIcsDuration("PT", out));
    EXPECT_FALSE(parseIcsDuration("P1H", out));
}
