/*
 * Converts layout units to pixels, classifies the screen's shape and creates fonts from point
 * sizes. scaleX, scaleY and pixelsOf rest on two screen resolutions read at first use, while
 * createPointFont asks the device context it is given. isLandscape and isLongScreen pass the
 * current screen to variants that take the size as an argument.
 */
#include "render/scaling.h"

#include "platform/device_screen.h"

#include <cwchar>

namespace {

// The screen's resolution does not change while the program runs, and the
// painters scale several hundred values per paint.
struct ResolutionCache {
    int value = 0;
    bool read = false;
};
ResolutionCache resolutionX;
ResolutionCache resolutionY;

int cachedResolution(ResolutionCache& cache, int index)
{
    if (!cache.read) {
        // A failed read is kept as well: read is set either way, so -1 stays until the process
        // ends.
        cache.value = -1;
        if (HDC screen = GetDC(nullptr)) {
            cache.value = GetDeviceCaps(screen, index);
            ReleaseDC(nullptr, screen);
        }
        cache.read = true;
    }
    return cache.value;
}

// At 96 dpi the limit is 320 pixels, at 192 dpi 640; a side exactly that long does not count as
// long.
int scaledLongSide(int dpi)
{
    return scaleForDpi(320, dpi);
}

}  // namespace

int logPixelsX()
{
    return cachedResolution(resolutionX, LOGPIXELSX);
}

int logPixelsY()
{
    return cachedResolution(resolutionY, LOGPIXELSY);
}

int scaleX(int n)
{
    return scaleForDpi(n, logPixelsX());
}

int scaleY(int n)
{
    return scaleForDpi(n, logPixelsY());
}

RECT pixelsOf(const Box& box)
{
    return {scaleX(box.left), scaleY(box.top), scaleX(box.right), scaleY(box.bottom)};
}

bool isLandscapeSize(SIZE screen)
{
    return screen.cx >= screen.cy;
}

bool isLongScreenSize(SIZE screen, int dpiX, int dpiY)
{
    if (screen.cy > screen.cx)
        return screen.cy > scaledLongSide(dpiY);
    return screen.cx > scaledLongSide(dpiX);
}

bool isLandscape()
{
    return isLandscapeSize(deviceScreenSize());
}

bool isLongScreen()
{
    return isLongScreenSize(deviceScreenSize(), logPixelsX(), logPixelsY());
}

HFONT createPointFont(HDC dc, const std::wstring& face, int weight, int points)
{
    LOGFONTW font{};
    // A negative height asks for the character height without internal leading; 9 points at 96 dpi
    // give -12.
    font.lfHeight = -pointsToPixels(points, GetDeviceCaps(dc, LOGPIXELSY));
    font.lfWeight = weight;
    font.lfCharSet = OEM_CHARSET;
    // The rest stays zero: default precision, clipping, quality and pitch.
    size_t length = face.size() < maxFaceNameLength ? face.size() : maxFaceNameLength;
    std::wmemcpy(font.lfFaceName, face.data(), length);
    font.lfFaceName[length] = L'\0';
    return CreateFontIndirectW(&font);
}
