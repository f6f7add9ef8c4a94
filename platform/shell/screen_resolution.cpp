/*
 * Scales lengths by the screen's vertical DPI, queried anew each time.
 */
#include "platform/shell/screen_resolution.h"

#include "base/dpi.h"
#include "base/handles.h"

int screenDpiY()
{
    WindowDC screen(nullptr);
    // With no device context to ask, layoutDpi is the answer.
    return screen ? GetDeviceCaps(screen, LOGPIXELSY) : layoutDpi;
}

int scaleToScreenY(int units)
{
    return scaleForDpi(units, screenDpiY());
}
