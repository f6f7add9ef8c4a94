/*
 * Maps times of day to positions along a strip by integer arithmetic over the hours shown.
 * placeBar takes unclamped offsets from hourOffset and then clamps them itself.
 */
#include "render/time_layout.h"

#include "settings/settings.h"

int hourOffset(float t, int span)
{
    const int S = Settings.BarStartTime;
    const int E = Settings.BarEndTime;
    if (E == S)
        return 0;
    // Hundredths of an hour, cut rather than rounded: 9:30 is 950, 10:20 is 1033.
    const int hundredths = static_cast<int>(100.0f * t);
    // Multiplying first keeps the precision: with hours 8 to 20 and a span of 120, 9:30 gives 120
    // * 150 / 12 / 100 = 15.
    return span * (hundredths - 100 * S) / (E - S) / 100;
}

int hourPosition(int h, int cellWidth)
{
    const int S = Settings.BarStartTime;
    const int E = Settings.BarEndTime;
    if (E == S)
        return hourScaleInset;
    // With hours 8 to 20 and cellWidth 30, hour 14 gives 192 * 6 / 12 + 9 = 105, the picture's
    // middle.
    return (7 * cellWidth - 2 * hourScaleInset) * (h - S) / (E - S) + hourScaleInset;
}

BarPlacement placeBar(const DayEntry& entry, int left, int right)
{
    const float S = Settings.BarStartTime;
    const float E = Settings.BarEndTime;
    const float P = entry.appointment->startHours;
    const float Q = entry.appointment->endHours;
    const bool fromBefore = entry.continuedFromPreviousDay;
    const bool toAfter = entry.continuesToNextDay;
    const bool allDay = entry.appointment->allDay;
    const int xs = left + hourOffset(P, right - left);
    const int xe = left + hourOffset(Q, right - left);

    BarPlacement bar{xs, xe, false, false, false};
    // An end that lies on another day, or either end of an all-day entry, goes to the strip's edge
    // without an arrow; only an end on this day is tested against the hours shown.
    if (fromBefore || toAfter || allDay) {
        bar.thin = true;
        bar.left = fromBefore || allDay ? left : xs;
        bar.right = toAfter || allDay ? right : xe;
        if (!fromBefore && !allDay) {
            bar.leftArrow = P < S;
            if (P > E) {
                bar.rightArrow = true;
                bar.left = right;
            } else if (P < S) {
                bar.left = left;
            }
        }
        if (!toAfter && !allDay) {
            if (Q < S) {
                bar.leftArrow = true;
                bar.right = left;
            }
            if (Q > E) {
                bar.rightArrow = true;
                bar.right = right;
            }
        }
        return bar;
    }
    // With hours 8 to 20, 6:00 to 7:00 puts both ends at the left edge: an empty bar with a left
    // arrow.
    bar.leftArrow = P < S || Q < S;
    bar.rightArrow = P > E || Q > E;
    bar.left = P > E ? right : P < S ? left : xs;
    bar.right = Q > E ? right : Q < S ? left : xe;
    return bar;
}
