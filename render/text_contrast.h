// Text that reads on a colour: the contrast of two colours as the ratio of
// their relative luminances (the measure of the accessibility guidelines,
// 1:1 to 21:1), and the one of black and white that reads better on a
// background. Text over an appointment's bar takes that one.
#pragma once

#include "base/wintypes.h"

double contrastRatio(COLORREF one, COLORREF other);

// Black or white, whichever contrasts more with `background`; at least 4.5:1
// on any colour.
COLORREF readableTextOn(COLORREF background);
