/*
 * Paints a colour into an off-screen bitmap and has a static control show it. create makes both,
 * draw paints the bitmap, show hands it to the static, and release takes it back before deleting
 * it. Without a bitmap, draw and show do nothing.
 */
#include "dialogs/colour_swatch.h"

#include "base/handles.h"
#include "render/scaling.h"

namespace {

const int swatchWidth = 30;
const int swatchHeight = 15;
// Between a swatch and its button.
const int swatchGap = 4;

}  // namespace

void handImage(HWND control, HBITMAP image, HBITMAP own)
{
    auto previous =
        reinterpret_cast<HBITMAP>(SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image)));
    if (previous && previous != own)
        DeleteObject(previous);
}

void ColourSwatch::create(HWND page, int controlId, int button)
{
    release();
    width_ = scaleX(swatchWidth);
    height_ = scaleY(swatchHeight);
    RECT beside = {};
    GetWindowRect(GetDlgItem(page, button), &beside);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&beside), 2);
    const int x = beside.left - scaleX(swatchGap) - width_;
    // A button from 100 to 120 and a height of 15 give 102, so the patch spans 102 to 117.
    const int y = (beside.top + beside.bottom - height_) / 2;
    control_ = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP, x, y, width_, height_, page,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)),
                               reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(page, GWLP_HINSTANCE)), nullptr);
    WindowDC screen(page);
    image_ = CreateCompatibleBitmap(screen, width_, height_);
}

void ColourSwatch::draw(COLORREF colour)
{
    if (!image_)
        return;
    MemoryDC dc(nullptr);
    SelectGuard bitmap(dc, image_);
    {
        // The brush is declared before its guard, so the guard goes first and the brush is no
        // longer selected when it is deleted.
        OwnedBrush brush(CreateSolidBrush(colour));
        SelectGuard fill(dc, brush);
        PatBlt(dc, 0, 0, width_, height_, PATCOPY);
    }
    SelectGuard pen(dc, GetStockObject(BLACK_PEN));
    const POINT outline[] = {{0, 0}, {width_ - 1, 0}, {width_ - 1, height_ - 1}, {0, height_ - 1}, {0, 0}};
    Polyline(dc, outline, 5);
}

void ColourSwatch::show()
{
    if (control_ && image_)
        handImage(control_, image_, image_);
}

void ColourSwatch::release()
{
    // The static must let go of the image before it is deleted below.
    if (control_ && IsWindow(control_))
        handImage(control_, nullptr, image_);
    if (image_)
        DeleteObject(image_);
    image_ = nullptr;
    control_ = nullptr;
}
