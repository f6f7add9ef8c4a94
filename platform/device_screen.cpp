/*
 * Works out the rectangle that counts as the device's display, in pixels: the client area of one
 * remembered window plus the strip recorded as a property on it, or a default size scaled to the
 * display's resolution.
 */
#include "platform/device_screen.h"

#include "base/dpi.h"

namespace {

HWND screenWindow = nullptr;

const wchar_t stripProperty[] = L"MirovelScreenStrip";

int scaledToScreen(int units, int index)
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return units;
    int dpi = GetDeviceCaps(screen, index);
    ReleaseDC(nullptr, screen);
    return scaleForDpi(units, dpi);
}

}  // namespace

void setDeviceScreenWindow(HWND window)
{
    screenWindow = window;
}

HWND deviceScreenWindow()
{
    // The handle is not cleared when the window is destroyed, so it is checked at each use.
    return screenWindow && IsWindow(screenWindow) ? screenWindow : nullptr;
}

SIZE deviceScreenSize()
{
    RECT screen = deviceScreenRect();
    return {screen.right - screen.left, screen.bottom - screen.top};
}

void setDeviceScreenStrip(HWND window, int height)
{
    if (height > 0)
        SetPropW(window, stripProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(height)));
    else
        RemovePropW(window, stripProperty);
}

RECT deviceScreenRect()
{
    RECT client;
    if (screenWindow && IsWindow(screenWindow) && GetClientRect(screenWindow, &client)) {
        MapWindowPoints(screenWindow, nullptr, reinterpret_cast<POINT*>(&client), 2);
        // Without the property GetPropW gives null, which adds 0.
        client.bottom += static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(screenWindow, stripProperty)));
        return client;
    }
    return {0, 0, scaledToScreen(defaultScreenWidth, LOGPIXELSX), scaledToScreen(defaultScreenHeight, LOGPIXELSY)};
}
