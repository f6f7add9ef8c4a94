// Layout units to pixels, the screen's shape, and fonts by points.

#include "platform/device_screen.h"
#include "render/scaling.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(Scaling, MulDivRoundRoundsHalvesAwayFromZero)
{
    // Of these resolutions only 144 produces exact halves in the table: 1 * 144 / 96 = 1.5 gives
    // 2, -1 gives -2, and 21 gives 31.5, so 32. The others check plain rounding to nearest, such
    // as 14 * 128 / 96 = 18.67 giving 19.
    const int dpis[] = {96, 128, 131, 144, 192};
    struct Case {
        int n;
        int scaled[5];
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0}},
        {1, {1, 1, 1, 2, 2}},
        {-1, {-1, -1, -1, -2, -2}},
        {14, {14, 19, 19, 21, 28}},
        {21, {21, 28, 29, 32, 42}},
        {30, {30, 40, 41, 45, 60}},
        {-30, {-30, -40, -41, -45, -60}},
        {210, {210, 280, 287, 315, 420}},
        {320, {320, 427, 437, 480, 640}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(mulDivRound(c.n, dpis[i], 96), c.scaled[i]) << c.n << " at " << dpis[i];
}

// The test runs in the prefix MIROVEL_DPI names; a prefix that does not
// deliver its resolution would make the 192-dpi run test 96 dpi twice.
TEST(Scaling, ResolutionIsThePrefixsAndScalesBothAxes)
{
    const char* prefix = std::getenv("MIROVEL_DPI");
    const int expected = prefix ? std::atoi(prefix) : 96;
    EXPECT_EQ(logPixelsX(), expected);
    EXPECT_EQ(logPixelsY(), expected);
    for (int n : {0, 1, -1, 9, 21, 170, -320}) {
        EXPECT_EQ(scaleX(n), mulDivRound(n, expected, 96)) << n;
        EXPECT_EQ(scaleY(n), mulDivRound(n, expected, 96)) << n;
        // Holds because halves round away from zero. At 144 dpi, 9 units are 13.5 pixels and give
        // 14, and -9 gives -14; rounding halves upwards would give -13 and break the symmetry.
        EXPECT_EQ(scaleX(-n), -scaleX(n)) << n;
    }
}

TEST(Scaling, ScreenShapes)
{
    struct Case {
        SIZE screen;
        int dpi;
        bool landscape;
        bool longScreen;
    };
    // A square screen counts as landscape. Length is judged in layout units, not pixels: 480 x 640
    // at 192 dpi is 240 x 320 units and not long, while 240 x 321 at 96 dpi is one unit past the
    // limit and is.
    const Case cases[] = {
        {{240, 320}, 96, false, false}, {{320, 240}, 96, true, false},  {{240, 240}, 96, true, false},
        {{240, 400}, 96, false, true},  {{400, 240}, 96, true, true},   {{480, 640}, 192, false, false},
        {{640, 480}, 192, true, false}, {{480, 800}, 192, false, true}, {{240, 321}, 96, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLandscapeSize(c.screen), c.landscape) << c.screen.cx << " x " << c.screen.cy;
        EXPECT_EQ(isLongScreenSize(c.screen, c.dpi, c.dpi), c.longScreen) << c.screen.cx << " x " << c.screen.cy;
    }
}

TEST(Scaling, DeviceScreenIsTheWindowsClientAreaOnceThereIsOne)
{
    // These defaults hold only while no window is set, so they must be read before
    // setDeviceScreenWindow below.
    SIZE initial = deviceScreenSize();
    EXPECT_EQ(initial.cx, scaleX(240));
    EXPECT_EQ(initial.cy, scaleY(320));
    EXPECT_FALSE(isLandscape());
    EXPECT_FALSE(isLongScreen());

    // Turned: a window wider than high, its client area longer than 320 units.
    RECT frame = {0, 0, scaleX(400), scaleY(240)};
    // Grows the wanted client area to the outer size CreateWindowW expects. The left and top edges
    // may turn negative, so the size is taken as differences between edges.
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowW(L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    setDeviceScreenWindow(window);
    SIZE turned = deviceScreenSize();
    EXPECT_EQ(turned.cx, scaleX(400));
    EXPECT_EQ(turned.cy, scaleY(240));
    EXPECT_TRUE(isLandscape());
    EXPECT_TRUE(isLongScreen());
    // The window is shared state: it is cleared before being destroyed, so later calls don't
    // measure a dead handle and other tests get the default size again.
    setDeviceScreenWindow(nullptr);
    DestroyWindow(window);
}

TEST(Scaling, PointFontsFollowTheResolution)
{
    struct Case {
        int points;
        int heightAt96;
        int heightAt192;
    };
    // Heights are points * dpi / 72, rounded and negated, because a negative lfHeight asks for
    // character height without internal leading. 8 points at 96 dpi are 10.67, so -11; at 192 dpi
    // they are 21.33, so -21.
    const Case cases[] = {{8, -11, -21}, {9, -12, -24}, {10, -13, -27}, {11, -15, -29}};
    HDC screen = GetDC(nullptr);
    for (const Case& c : cases) {
        HFONT font = createPointFont(screen, L"Tahoma", 600, c.points);
        ASSERT_TRUE(font);
        LOGFONTW made;
        ASSERT_EQ(GetObjectW(font, sizeof made, &made), static_cast<int>(sizeof made));
        EXPECT_EQ(made.lfHeight, logPixelsY() >= 192 ? c.heightAt192 : c.heightAt96) << c.points;
        EXPECT_EQ(made.lfWeight, 600);
        EXPECT_EQ(made.lfCharSet, OEM_CHARSET);
        EXPECT_EQ(made.lfWidth | made.lfEscapement | made.lfItalic | made.lfQuality, 0);
        // GetObjectW returns the font as requested, not the face the system substitutes, so this
        // holds even where Tahoma is not installed.
        EXPECT_STREQ(made.lfFaceName, L"Tahoma");
        DeleteObject(font);
    }
    ReleaseDC(nullptr, screen);
}

TEST(Scaling, LongFaceNamesAreCutToWhatAFontCanName)
{
    const std::wstring face = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz";
    HDC screen = GetDC(nullptr);
    // Covers a name exactly at the limit, which must survive whole, then one character over and
    // far over, which must both be cut to the same prefix.
    for (size_t length : {maxFaceNameLength, maxFaceNameLength + 1, face.size()}) {
        HFONT font = createPointFont(screen, face.substr(0, length), 400, 8);
        LOGFONTW made;
        GetObjectW(font, sizeof made, &made);
        EXPECT_EQ(std::wstring(made.lfFaceName), face.substr(0, maxFaceNameLength)) << length;
        DeleteObject(font);
    }
    ReleaseDC(nullptr, screen);
}

}  // namespace
