#include "platform/device_screen.h"

namespace {

HWND screenWindow = nullptr;

int scaledToScreen(int units, int index)
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return units;
    int dpi = GetDeviceCaps(screen, index);
    ReleaseDC(nullptr, screen);
    return (units * dpi + 48) / 96;
}

} // namespace

void setDeviceScreenWindow(HWND window)
{
    screenWindow = window;
}

SIZE deviceScreenSize()
{
    RECT client;
    if (screenWindow && IsWindow(screenWindow) && GetClientRect(screenWindow, &client))
        return {client.right - client.left, client.bottom - client.top};
    return {scaledToScreen(defaultScreenWidth, LOGPIXELSX), scaledToScreen(defaultScreenHeight, LOGPIXELSY)};
}
