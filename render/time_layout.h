// Where times of day lie along the time bars: the cell time strips, the hour
// scale and the day time bar of the month view, and the week list. Pure
// arithmetic in layout units over BarStartTime (S) and BarEndTime (E), shared
// by painting and by the tests.
#pragma once

#include "calendar/appointment.h"

// The hour scale and the day time bar run from this many units after the
// month picture's left edge to as many before its right edge.
const int hourScaleInset = 9;
// The hour ticks reach this many units down from the top of the day time bar.
const int hourTickLength = 2;

// The offset of time t (hours, with the minutes as a fraction) within a span
// of `span` units that stands for the hours S to E: negative before S, beyond
// the span after E. When S equals E the span stands for a single instant and
// every offset is 0.
int hourOffset(float t, int span);

// x of the hour scale's tick for hour h (S <= h <= E) in a month picture
// whose columns are `cellWidth` units wide: from hourScaleInset for S to
// 7 x cellWidth - hourScaleInset for E; hourScaleInset when S equals E.
int hourPosition(int h, int cellWidth);

// One appointment's bar along a strip from `left` to `right`: its ends
// (clamped to the strip where it reaches past S or E), whether it is the thin
// bar of an all-day or several-day appointment, and which ends get an arrow
// because the appointment reaches beyond the hours shown. A start or end
// exactly at S or E lies on the strip's end and gets no arrow.
struct BarPlacement {
    int left;
    int right;
    bool thin;
    bool leftArrow;
    bool rightArrow;
};

BarPlacement placeBar(const DayEntry& entry, int left, int right);
