// The week view's geometry in layout units: the week strip, a compressed
// month picture in which only the cursor's row has its full height, and the
// bars of the week list, whose seven day columns line up with the strip's.
// Pure arithmetic over the month layout, the grid and the settings, shared by
// the painters, the week window's hit-testing and the tests.
//
// With W, H and Hd as in the month layout, the strip is 7w x 2(H + Hd) for a
// column width w: the weekday header 0 .. Hd, then the six rows, the cursor's
// H high and the others 7. With the 六曜 shown, the cursor's row is taller by
// a band that holds them in the list's type, under the day numbers.
#pragma once

#include "calendar/appointment.h"
#include "render/month_layout.h"

// The height of a row of the strip other than the cursor's.
const int squeezedRowHeight = 7;
// The column width of the landscape strip and list.
int wideColumnWidth(bool longScreen);
// The column width the week window uses for the screen's shape: W in
// portrait, the wide width in landscape.
int weekColumnWidth(bool landscape, bool longScreen);

// The band the 六曜 take under the cursor row's day numbers.
const int rokuyoBandHeight = 7;

struct WeekStripLayout {
    int columnWidth;     // w
    int cellHeight;      // H
    int headerHeight;    // Hd
    int cursorRow;       // the grid row that keeps its height
    int rokuyoBand = 0;  // rokuyoBandHeight while the 六曜 are shown, else 0
    int width() const { return 7 * columnWidth; }
    int height() const { return 2 * (cellHeight + headerHeight) + rokuyoBand; }
    int rowHeight(int row) const { return row == cursorRow ? cellHeight + rokuyoBand : squeezedRowHeight; }
    int rowTop(int row) const;
    // The box of a grid cell in the strip (index = row x 7 + column).
    Box dayCell(int index) const;
    // Its inverse for a tap: the cell whose box, scaled to a screen of
    // dpiX x dpiY dots per inch, holds the pixel (x, y) of the strip; -1 on
    // the weekday header and outside the seven columns.
    int dayCellAt(int x, int y, int dpiX, int dpiY) const;
};

// The strip for the grid's cursor row and a column width.
WeekStripLayout weekStripLayout(int columnWidth);

// Texts of a week list row, at these x positions from the row's left.
const int weekStartTimeX = 0;
const int weekDashX = 36;
const int weekEndTimeX = 40;
const int weekSubjectX = 80;
// The longest subject text of a row, location included.
const int weekSubjectLength = 99;
// The width of the bar of a timed appointment wholly outside the hours S to E.
const int outsideHoursBarWidth = 4;

// One appointment's bar in a week list row whose day columns are b units
// wide, from the row's left edge; the week is the grid's cursor row.
struct WeekBar {
    int left;
    int right;
    bool beganBefore;  // the appointment started before the week's first day
    bool goesOn;       // it ends after the week's last day
    bool endedBefore;  // it ended before the week's first day: no bar
};

WeekBar placeWeekBar(const Appointment& appointment, int b);

// Whether the appointment ended before the week's first day (a timed end at
// midnight belongs to the day before).
bool endsBeforeWeek(const Appointment& appointment);
