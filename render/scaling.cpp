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
        cache.value = -1;
        if (HDC screen = GetDC(nullptr)) {
            cache.value = GetDeviceCaps(screen, index);
            ReleaseDC(nullptr, screen);
        }
        cache.read = true;
    }
    return cache.value;
}

int scaledLongSide(int dpi)
{
    return (dpi * 320 + 48) / 96;
}

} // namespace

int mulDivRound(int a, int b, int c)
{
    int magnitude = (a < 0 ? -a : a) * b;
    int rounded = (magnitude + c / 2) / c;
    return a < 0 ? -rounded : rounded;
}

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
    return mulDivRound(n, logPixelsX(), 96);
}

int scaleY(int n)
{
    return mulDivRound(n, logPixelsY(), 96);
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
    font.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    font.lfWeight = weight;
    font.lfCharSet = OEM_CHARSET;
    // The rest stays zero: default precision, clipping, quality and pitch.
    size_t length = face.size() < maxFaceNameLength ? face.size() : maxFaceNameLength;
    std::wmemcpy(font.lfFaceName, face.data(), length);
    font.lfFaceName[length] = L'\0';
    return CreateFontIndirectW(&font);
}
