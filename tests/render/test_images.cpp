// The arrow bitmaps as the resources hold them, their image lists at the
// screen's resolution, and resampling image strips.

#include "base/handles.h"
#include "render/image_lists.h"
#include "render/scaling.h"
#include "res/resource.h"
#include "tests/render/render_probe.h"

#include <gtest/gtest.h>

namespace {

HINSTANCE program()
{
    return GetModuleHandleW(nullptr);
}

struct ArrowBitmap {
    int id;
    bool pointsLeft;
    COLORREF pressedBg;
    COLORREF normalBg;
};
// Left before right: the image list test steps through this array alongside its two lists.
const ArrowBitmap arrowBitmaps[] = {
    {IDB_LEFT_ARROW, true, RGB(149, 149, 149), RGB(195, 195, 195)},
    {IDB_RIGHT_ARROW, false, RGB(150, 150, 150), RGB(192, 192, 192)},
};
const COLORREF pressedArrow = RGB(102, 255, 51);
const COLORREF normalArrow = RGB(0, 204, 0);

// The resource's own pixels: header, colour table and the stepped wedge.
TEST(ArrowBitmaps, HoldTwoImagesWithTheSteppedWedge)
{
    // Pixels of the wedge in each of its seven rows; the middle row fills the full 19 columns.
    const int rowLengths[7] = {4, 10, 16, 19, 16, 10, 4};
    for (const ArrowBitmap& arrow : arrowBitmaps) {
        SCOPED_TRACE(arrow.id);
        HRSRC found = FindResourceW(program(), MAKEINTRESOURCEW(arrow.id), reinterpret_cast<LPCWSTR>(RT_BITMAP));
        ASSERT_TRUE(found);
        // A bitmap resource has no file header, so its data starts at the BITMAPINFOHEADER.
        const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(program(), found)));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->biWidth, 72);
        EXPECT_EQ(header->biHeight, 16);
        EXPECT_EQ(header->biBitCount, 8);
        EXPECT_EQ(header->biClrUsed, 256u);
        EXPECT_EQ(header->biXPelsPerMeter, 0);
        EXPECT_EQ(header->biYPelsPerMeter, 0);
        const auto* table = reinterpret_cast<const RGBQUAD*>(header + 1);
        // The pixels follow a colour table of 256 entries, which is why biClrUsed is checked
        // above.
        const auto* bits = reinterpret_cast<const BYTE*>(table + 256);
        auto pixel = [&](int x, int y) {
            // A positive biHeight stores the bottom row first, so y = 0 is found at byte 15 * 72 =
            // 1080. The 72 bytes of a row are a multiple of four and need no padding.
            const RGBQUAD& q = table[bits[(15 - y) * 72 + x]];
            return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
        };
        // Image 1 has the wedge in rows 4-10, columns 7-25; image 0 one
        // pixel right and two down.
        struct Image {
            int left;
            int dx;
            int dy;
            COLORREF bg;
            COLORREF fg;
        };
        const Image images[] = {{0, 1, 2, arrow.pressedBg, pressedArrow}, {36, 0, 0, arrow.normalBg, normalArrow}};
        for (const Image& image : images) {
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 36; ++x) {
                    const int row = y - 4 - image.dy;
                    const int column = x - 7 - image.dx;
                    bool inWedge = false;
                    if (row >= 0 && row < 7 && column >= 0 && column < 19)
                        inWedge = arrow.pointsLeft ? column >= 19 - rowLengths[row] : column < rowLengths[row];
                    EXPECT_EQ(pixel(image.left + x, y), inWedge ? image.fg : image.bg) << x << ", " << y;
                }
            }
        }
    }
}

TEST(ArrowBitmaps, RecordNoResolutionWhichCountsAs96)
{
    int dpiX = -1, dpiY = -1;
    EXPECT_TRUE(readBitmapDpi(program(), IDB_LEFT_ARROW, dpiX, dpiY));
    EXPECT_EQ(dpiX, 96);
    EXPECT_EQ(dpiY, 96);
    // A missing resource must also overwrite the 96s of the first call; the OR below is 0 only if
    // both values are.
    EXPECT_FALSE(readBitmapDpi(program(), 9999, dpiX, dpiY));
    EXPECT_EQ(dpiX | dpiY, 0);

    // Zero and negative values count as 96. The others are multiplied by 0.0254 and rounded to the
    // nearest: 3779 gives 95.99 and 5669 gives 143.99, which cutting off would turn into 95 and
    // 143.
    const LONG perMetre[][2] = {{0, 96}, {-5, 96}, {3779, 96}, {3780, 96}, {5669, 144}, {7559, 192}};
    for (const auto& [recorded, dpi] : perMetre)
        EXPECT_EQ(dpiOfPelsPerMeter(recorded), dpi) << recorded;
}

// Compares channel by channel, since a difference of whole COLORREF values would weigh blue far
// more than red. For the green 204 of the normal arrow, 188 to 220 passes.
void expectNear(COLORREF actual, COLORREF expected)
{
    EXPECT_NEAR(GetRValue(actual), GetRValue(expected), 16) << std::hex << actual;
    EXPECT_NEAR(GetGValue(actual), GetGValue(expected), 16) << std::hex << actual;
    EXPECT_NEAR(GetBValue(actual), GetBValue(expected), 16) << std::hex << actual;
}

// Image 1 of each list drawn out: size and colours survive the resampling.
TEST(ArrowImages, ListsHoldTwoImagesAtTheScreensResolution)
{
    loadArrowImages(program());
    const ArrowBitmap* arrow = arrowBitmaps;
    for (HIMAGELIST list : {leftArrowImages, rightArrowImages}) {
        SCOPED_TRACE(arrow->id);
        ASSERT_TRUE(list);
        EXPECT_EQ(ImageList_GetImageCount(list), 2);
        int w = 0, h = 0;
        ImageList_GetIconSize(list, &w, &h);
        EXPECT_EQ(w, scaleX(36));  // 36 x 16 at 96 dpi, 72 x 32 at 192
        EXPECT_EQ(h, scaleY(16));

        HDC screen = GetDC(nullptr);
        // Made from the screen's DC, because a fresh memory DC holds a monochrome bitmap and one
        // compatible with it would lose the colours.
        OwnedBitmap drawn(CreateCompatibleBitmap(screen, w, h));
        ReleaseDC(nullptr, screen);
        {
            // The block ends the selection before Pixels reads the bitmap, as GetDIBits requires.
            MemoryDC dc(nullptr);
            SelectGuard selected(dc, drawn);
            ImageList_Draw(list, 1, dc, 0, 0, ILD_NORMAL);
        }
        // A resampled strip goes into an 8-bit list like the bitmap's, whose
        // palette may round the colours a little.
        Pixels image(drawn);
        expectNear(image.at(scaleX(2), scaleY(2)), arrow->normalBg);
        // At 96 dpi this is row 7 - 4 = 3 and column 16 - 7 = 9 of the wedge, inside it whichever
        // way the arrow points.
        expectNear(image.at(scaleX(16), scaleY(7)), normalArrow);  // the wedge's middle row
        ++arrow;
    }
}

TEST(StretchImageStrip, RefusesWhatItCannotStretch)
{
    HDC screen = GetDC(nullptr);
    OwnedBitmap source(CreateCompatibleBitmap(screen, 72, 16));
    ReleaseDC(nullptr, screen);
    OwnedBrush notABitmap(CreateSolidBrush(0));
    // A marker that is only compared, never used as a bitmap: it shows that the refused calls
    // leave the result alone.
    HBITMAP untouched = reinterpret_cast<HBITMAP>(1);
    HBITMAP result = untouched;
    EXPECT_FALSE(stretchImageStrip(source, nullptr, 10, 10, 1, 1));
    // One target size of 0 follows from the other, but with both 0 there is nothing to derive them
    // from.
    EXPECT_FALSE(stretchImageStrip(source, &result, 0, 0, 1, 1));
    EXPECT_FALSE(stretchImageStrip(source, &result, 10, 10, 0, 1));
    EXPECT_FALSE(stretchImageStrip(source, &result, 10, 10, 1, 0));
    EXPECT_FALSE(stretchImageStrip(reinterpret_cast<HBITMAP>(notABitmap.get()), &result, 10, 10, 1, 1));
    EXPECT_EQ(result, untouched);

    // 72 x 16 split into two images across and one down is already 36 x 16 each. The result is
    // then the source's own handle, so it must not get a second owner, which would delete it
    // twice.
    EXPECT_TRUE(stretchImageStrip(source, &result, 36, 16, 2, 1));
    EXPECT_EQ(result, source.get());  // already the size asked for
}

// Two images of different colours side by side, stretched one by one to a
// size that is no whole multiple, or with the width following the height.
TEST(StretchImageStrip, StretchesEachImageOnItsOwn)
{
    const COLORREF left = RGB(200, 0, 0), right = RGB(0, 0, 200);
    HDC screen = GetDC(nullptr);
    OwnedBitmap source(CreateCompatibleBitmap(screen, 72, 16));
    ReleaseDC(nullptr, screen);
    {
        // Both the brushes and the selection end with this block, leaving the source free to be
        // selected elsewhere.
        MemoryDC dc(nullptr);
        SelectGuard selected(dc, source);
        OwnedBrush red(CreateSolidBrush(left)), blue(CreateSolidBrush(right));
        RECT a = {0, 0, 36, 16}, b = {36, 0, 72, 16};
        FillRect(dc, &a, red);
        FillRect(dc, &b, blue);
    }
    struct Case {
        int targetW;
        int targetH;
        int imageW;
        int imageH;
    };
    // A target of 0 keeps the proportions of the 36 x 16 image: height 32 doubles it, so the width
    // becomes 72; width 18 halves it, so the height becomes 8.
    for (const Case& c : {Case{49, 22, 49, 22}, Case{0, 32, 72, 32}, Case{18, 0, 18, 8}}) {
        HBITMAP stretched = nullptr;
        ASSERT_TRUE(stretchImageStrip(source, &stretched, c.targetW, c.targetH, 2, 1));
        // None of the cases asks for the source's own size, so each result is a new bitmap to be
        // deleted here.
        OwnedBitmap owned(stretched);
        Pixels image(stretched);
        ASSERT_EQ(image.width(), 2 * c.imageW);
        ASSERT_EQ(image.height(), c.imageH);
        RECT first = {0, 0, c.imageW, c.imageH}, second = {c.imageW, 0, 2 * c.imageW, c.imageH};
        // The match is exact because each image has a single colour. Stretching the strip as a
        // whole could blend red and blue in the columns beside the border.
        EXPECT_EQ(image.countOther(first, left), 0) << c.targetW << " x " << c.targetH;
        EXPECT_EQ(image.countOther(second, right), 0) << c.targetW << " x " << c.targetH;
    }
}

}  // namespace
