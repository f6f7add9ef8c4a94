/*
 * Loads strips of images from the program's resources into image lists that suit the screen's
 * resolution. loadScaledImageList compares the dpi recorded in the bitmap with the screen's; when
 * they match, the common controls load the strip directly, otherwise stretchImageStrip resizes it
 * and the result is added to a new list. Failures come back as a null list, with the intermediate
 * bitmaps deleted.
 */
#include "render/image_lists.h"

#include "base/handles.h"
#include "render/scaling.h"
#include "res/resource.h"

HIMAGELIST leftArrowImages = nullptr;
HIMAGELIST rightArrowImages = nullptr;

namespace {

// 96 dpi in pixels per metre; bitmaps that record less are taken as drawn
// for 96 dpi.
const LONG pelsPerMeterAt96 = 3780;

// Bitmaps are loaded as DIB sections, which keep their own colour table, so
// that the image lists take the bitmaps' colours and depth.
const UINT bitmapLoadFlags = LR_CREATEDIBSECTION;

}  // namespace

void loadArrowImages(HINSTANCE instance)
{
    leftArrowImages = loadScaledImageList(instance, IDB_LEFT_ARROW, arrowImageWidth, 0, CLR_NONE, IMAGE_BITMAP, 0);
    rightArrowImages = loadScaledImageList(instance, IDB_RIGHT_ARROW, arrowImageWidth, 0, CLR_NONE, IMAGE_BITMAP, 0);
}

int dpiOfPelsPerMeter(LONG pelsPerMeter)
{
    if (pelsPerMeter < pelsPerMeterAt96)
        pelsPerMeter = pelsPerMeterAt96;
    // 3937 pixels per metre are 100 dpi, and adding 1968, half the divisor, rounds to the nearest.
    // 3780 gives 379968 / 3937 = 96. The lower limit above also keeps the result from being zero,
    // so callers can divide by it.
    return static_cast<int>((pelsPerMeter * 100 + 1968) / 3937);
}

bool readBitmapDpi(HINSTANCE instance, int id, int& dpiX, int& dpiY)
{
    dpiX = dpiY = 0;
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_BITMAP));
    // A bitmap resource has no file header and starts with the info header, so this size is enough
    // for the fields read below.
    if (!found || SizeofResource(instance, found) < sizeof(BITMAPINFOHEADER))
        return false;
    HGLOBAL loaded = LoadResource(instance, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return false;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(data);
    dpiX = dpiOfPelsPerMeter(header->biXPelsPerMeter);
    dpiY = dpiOfPelsPerMeter(header->biYPelsPerMeter);
    return true;
}

// Resizes a grid of across by down images, each to targetW by targetH; one of the two may be 0 to
// keep the shape. On success the result can be the source itself, so the caller must compare the
// handles before deleting both.
bool stretchImageStrip(HBITMAP source, HBITMAP* result, int targetW, int targetH, int across, int down)
{
    BITMAP bm;
    if (!result || (targetW == 0 && targetH == 0) || across <= 0 || down <= 0 ||
        GetObjectW(source, sizeof bm, &bm) != sizeof bm)
        return false;
    // Whole division: columns or rows left over at the edge belong to no image.
    const int srcW = bm.bmWidth / across;
    const int srcH = bm.bmHeight / down;
    if (targetW == srcW && targetH == srcH) {
        *result = source;
        return true;
    }
    // A bitmap smaller than its grid has no images to keep the shape of.
    if (srcW == 0 || srcH == 0)
        return false;
    // For a 16 x 8 image, a height of 16 with width 0 gives a width of 32.
    if (targetW == 0)
        targetW = mulDivRound(targetH, srcW, srcH);
    else if (targetH == 0)
        targetH = mulDivRound(targetW, srcH, srcW);

    HBITMAP stretched = nullptr;
    bool ok = false;
    {
        // The guards in this block deselect the new bitmap before the failure path deletes it,
        // since a selected bitmap cannot be deleted.
        WindowDC screen(nullptr);
        MemoryDC from(screen);
        MemoryDC to(screen);
        if (from && to)
            stretched = CreateCompatibleBitmap(screen, across * targetW, down * targetH);
        if (stretched) {
            SelectGuard fromSelected(from, source);
            SelectGuard toSelected(to, stretched);
            // Whole pixels: no blending of neighbours.
            SetStretchBltMode(to, COLORONCOLOR);
            ok = true;
            for (int r = 0; r < down && ok; ++r)
                for (int c = 0; c < across && ok; ++c)
                    ok = StretchBlt(to, c * targetW, r * targetH, targetW, targetH, from, c * srcW, r * srcH, srcW,
                                    srcH, SRCCOPY);
        }
    }
    if (!ok) {
        if (stretched)
            DeleteObject(stretched);
        return false;
    }
    *result = stretched;
    return true;
}

HIMAGELIST loadScaledImageList(HINSTANCE instance, int id, int imageW, int grow, COLORREF mask, UINT type, UINT flags)
{
    // Icons, cursors and strips of unstated image width are loaded unscaled.
    if (type != IMAGE_BITMAP || imageW == 0)
        return ImageList_LoadImageW(instance, MAKEINTRESOURCEW(id), imageW, grow, mask, type, flags);
    int dpiX, dpiY;
    if (!readBitmapDpi(instance, id, dpiX, dpiY))
        return nullptr;
    flags |= bitmapLoadFlags;
    auto loaded = static_cast<HBITMAP>(LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, flags));
    BITMAP bm;
    if (!loaded)
        return nullptr;
    if (GetObjectW(loaded, sizeof bm, &bm) != sizeof bm) {
        DeleteObject(loaded);
        return nullptr;
    }
    // Only the horizontal dpi decides whether to scale. The bitmap loaded for inspection is
    // dropped, as the list is loaded from the resource again.
    if (logPixelsX() == dpiX) {
        DeleteObject(loaded);
        return ImageList_LoadImageW(instance, MAKEINTRESOURCEW(id), imageW, grow, mask, IMAGE_BITMAP, flags);
    }

    // A 16 pixel image drawn for 96 dpi becomes 24 wide at 144 dpi, where each image is stretched
    // alone, and 32 at 192, where the strip is stretched whole.
    const int newW = mulDivRound(imageW, logPixelsX(), dpiX);
    const int count = bm.bmWidth / imageW;
    const int newH = mulDivRound(bm.bmHeight, logPixelsY(), dpiY);
    HBITMAP stretched = nullptr;
    // A whole multiple stretches the strip in one go; otherwise each image on
    // its own, so that rounding cannot bleed one image into the next.
    bool ok = logPixelsX() % dpiX == 0 ? stretchImageStrip(loaded, &stretched, count * newW, newH, 1, 1)
                                       : stretchImageStrip(loaded, &stretched, newW, newH, count, 1);
    if (!ok) {
        DeleteObject(loaded);
        return nullptr;
    }

    UINT listFlags = mask != CLR_NONE ? ILC_MASK : 0;
    // The ILC_COLOR flags equal the bit depth, such as 8 or 24. Bit 0 is ILC_MASK, so it is
    // cleared to keep a 1-bit bitmap from asking for a mask.
    if (bm.bmBits)
        listFlags |= bm.bmBitsPixel & ~1u;
    HIMAGELIST list = ImageList_Create(newW, newH, listFlags, count, grow);
    if (list) {
        int added =
            mask != CLR_NONE ? ImageList_AddMasked(list, stretched, mask) : ImageList_Add(list, stretched, nullptr);
        // A list without its images is of no use to the caller, so it is destroyed and null
        // returned.
        if (added < 0) {
            ImageList_Destroy(list);
            list = nullptr;
        }
    }
    // The list holds its own copy of the pixels, so both bitmaps can go. They are one and the same
    // when no stretching was needed, and must then be deleted once.
    if (stretched != loaded)
        DeleteObject(stretched);
    DeleteObject(loaded);
    return list;
}
