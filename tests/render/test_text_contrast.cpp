// Text over an appointment's bar: black or white, whichever reads on the
// bar's colour, at least 4.5:1 on any colour.
#include "render/text_contrast.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(TextContrast, BlackOrWhiteWhicheverReadsOnTheBar)
{
    struct Case {
        const char* what;
        COLORREF bar;
        COLORREF text;
    };
    const Case cases[] = {
        {"the default maroon", RGB(128, 0, 0), RGB(255, 255, 255)},
        {"navy", RGB(0, 0, 128), RGB(255, 255, 255)},
        {"yellow", RGB(255, 255, 0), RGB(0, 0, 0)},
        {"light grey", RGB(200, 200, 200), RGB(0, 0, 0)},
        {"white", RGB(255, 255, 255), RGB(0, 0, 0)},
        {"black", RGB(0, 0, 0), RGB(255, 255, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readableTextOn(c.bar), c.text) << c.what;
    EXPECT_NEAR(contrastRatio(RGB(0, 0, 0), RGB(255, 255, 255)), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(RGB(128, 0, 0), RGB(0, 0, 0)), 1.9, 0.1) << "black on maroon, as it was";
    // Over every colour of a coarse grid, the choice reads at 4.5:1 or more.
    double worst = 21;
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) {
                const COLORREF bar = RGB(r, g, b);
                worst = std::min(worst, contrastRatio(readableTextOn(bar), bar));
            }
    EXPECT_GE(worst, 4.5);
}

} // namespace
