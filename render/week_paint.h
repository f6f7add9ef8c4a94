// The week view's pictures: the week strips (the displayed month squeezed so
// that only the cursor's week shows its days) and the rows of the week list.
#pragma once

#include <windows.h>

// Paints weekStripImage (columns W wide) and wideWeekStripImage (the wide
// columns of the landscape screen) from the grid and the settings.
// buildBackgrounds must have made them, and the grid must have a cursor.
void paintWeekStrips();

// One row of the week list: the fill, the eight day column lines (the cursor
// day's in the cursor colour), and for an appointment (the item data; 0 for
// the empty last row) its bar over its days and hours, its times and its
// subject. The columns are as wide as those of the strip shown above.
// `waitingCut`: the row's appointment is cut and waits for its paste: its
// text and bar are drawn greyed.
void drawWeekListItem(const DRAWITEMSTRUCT& item, bool waitingCut = false);
