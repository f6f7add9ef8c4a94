// The day list's rows drawn into a bitmap as the list box has them drawn:
// the times a row shows for each part of a multi-day appointment, and the
// appointment's category colour on its text.
#include "app/day_list.h"
#include "base/handles.h"
#include "calendar/appointment.h"
#include "render/scaling.h"
#include "tests/render/render_probe.h"

#include <gtest/gtest.h>

namespace {

const COLORREF categoryColour = RGB(0, 128, 64);
const COLORREF listText = RGB(0, 0, 0);
const COLORREF listBack = RGB(255, 255, 255);

// Which parts of a drawn row hold text, whether the subject is in the
// category colour, and whether any text was left in the list's own colour.
struct DrawnRow {
    bool start, dash, end;
    bool subject;  // portrait: after the times; landscape: on the second line
    bool anyListText;
};

DrawnRow drawRow(const DayEntry& entry, bool landscape)
{
    const int width = scaleX(240), height = scaleY(landscape ? landscapeRowHeight : portraitRowHeight);
    MemoryDC dc(nullptr);
    OwnedBitmap bitmap(CreateCompatibleBitmap(WindowDC(nullptr), width, height));
    // The list's own font: 9 points of the device's UI face.
    OwnedFont font(createPointFont(dc, L"MS UI Gothic", FW_NORMAL, 9));
    {
        SelectGuard selected(dc, bitmap);
        SelectGuard selectedFont(dc, font);
        SetTextColor(dc, listText);
        SetBkColor(dc, listBack);
        dayListLandscape = landscape;
        DRAWITEMSTRUCT item = {};
        item.CtlType = ODT_LISTBOX;
        item.itemID = 0;
        item.itemAction = ODA_DRAWENTIRE;
        item.hDC = dc;
        item.rcItem = {0, 0, width, height};
        item.itemData = reinterpret_cast<ULONG_PTR>(&entry);
        drawDayListItem(item);
        dayListLandscape = false;
    }
    Pixels pixels(bitmap);
    const int firstLine = landscape ? height / 2 : height;
    // Ink of any shade: the thin strokes of a small font are smoothed.
    auto inked = [&](int from, int to, int top, int bottom) {
        return pixels.countOther({scaleX(from), top, scaleX(to), bottom}, listBack) > 0;
    };
    DrawnRow row{};
    row.start = inked(0, 34, 0, firstLine);
    row.dash = inked(36, 40, 0, firstLine);
    row.end = inked(40, 76, 0, firstLine);
    const RECT subject = landscape ? RECT{scaleX(10), firstLine, width, height} : RECT{scaleX(80), 0, width, height};
    row.subject = pixels.count(subject, categoryColour) > 0;
    row.anyListText = pixels.count({0, 0, width, height}, listText) > 0;
    return row;
}

}  // namespace

TEST(DayListRows, TimesFollowThePartOfTheAppointmentTheDayHolds)
{
    Appointment meeting;
    meeting.start = {2009, 3, 0, 16, 9, 30, 0, 0};
    meeting.end = {2009, 3, 0, 18, 17, 45, 0, 0};
    meeting.subject = L"会議";
    meeting.colour = categoryColour;
    Appointment holiday = meeting;
    holiday.allDay = 1;

    struct Case {
        const char* what;
        const Appointment* appointment;
        BYTE continuedFromPreviousDay, continuesToNextDay;
        bool start, dash, end;
    } cases[] = {
        {"within the day", &meeting, 0, 0, true, true, true},   {"its first day", &meeting, 0, 1, true, false, false},
        {"a day between", &meeting, 1, 1, false, false, false}, {"its last day", &meeting, 1, 0, false, true, true},
        {"all day", &holiday, 0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        const DayEntry entry{c.appointment, c.continuedFromPreviousDay, c.continuesToNextDay};
        for (bool landscape : {false, true}) {
            const DrawnRow row = drawRow(entry, landscape);
            const char* shape = landscape ? " (landscape)" : " (portrait)";
            EXPECT_EQ(row.start, c.start) << c.what << shape;
            EXPECT_EQ(row.dash, c.dash) << c.what << shape;
            EXPECT_EQ(row.end, c.end) << c.what << shape;
            EXPECT_TRUE(row.subject) << c.what << shape;
            // Every piece is in the category's colour, none in the list's.
            EXPECT_FALSE(row.anyListText) << c.what << shape;
        }
    }
}
