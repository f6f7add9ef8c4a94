/*
 * Copies a bitmap's pixels into memory once, so that tests can look up, count and compare colours
 * without further GDI calls. The counting and comparing methods read through at(), so a box that
 * leaves the picture fails the test instead of reading past the vector. Apart from that, GDI
 * objects are counted by asking the system or, where that call is not implemented, by walking the
 * handle table.
 */
#include "tests/render/render_probe.h"

#include <gtest/gtest.h>

#include <winternl.h>

Pixels::Pixels(HBITMAP bitmap)
{
    BITMAP bm;
    // GetObjectW returns the bytes it wrote, so a handle of another kind ends here. Width and
    // height then stay 0, and each later at() reports a failure.
    if (GetObjectW(bitmap, sizeof bm, &bm) != sizeof bm) {
        ADD_FAILURE() << "not a bitmap";
        return;
    }
    w_ = bm.bmWidth;
    h_ = bm.bmHeight;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w_;
    info.bmiHeader.biHeight = -h_;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // At 32 bits a pixel the rows need no padding, so w_ * h_ entries hold the whole picture.
    std::vector<RGBQUAD> bits(static_cast<size_t>(w_) * h_);
    HDC screen = GetDC(nullptr);
    int rows = GetDIBits(screen, bitmap, 0, h_, bits.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(rows, h_) << "GetDIBits";
    colours_.reserve(bits.size());
    for (const RGBQUAD& q : bits)
        colours_.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
}

COLORREF Pixels::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= w_ || y >= h_) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside " << w_ << " x " << h_;
        return CLR_INVALID;
    }
    return colours_[static_cast<size_t>(y) * w_ + x];
}

int Pixels::count(const RECT& box, COLORREF colour) const
{
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            n += at(x, y) == colour;
    return n;
}

int Pixels::countOther(const RECT& box, COLORREF colour) const
{
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            n += at(x, y) != colour;
    return n;
}

int Pixels::differencesOutside(const Pixels& other, const std::vector<RECT>& allowed) const
{
    EXPECT_EQ(w_, other.w_);
    EXPECT_EQ(h_, other.h_);
    int n = 0;
    for (int y = 0; y < h_ && y < other.h_; ++y)
        for (int x = 0; x < w_ && x < other.w_; ++x) {
            POINT p = {x, y};
            bool inside = false;
            // PtInRect leaves out the right and bottom edges: {0, 0, 2, 2} excuses four pixels.
            for (const RECT& box : allowed)
                inside = inside || PtInRect(&box, p);
            n += !inside && at(x, y) != other.at(x, y);
        }
    return n;
}

int Pixels::differencesInside(const Pixels& other, const RECT& box) const
{
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            n += at(x, y) != other.at(x, y);
    return n;
}

namespace {

// One entry of the GDI handle table, the same layout on Windows and Wine.
struct GdiTableEntry {
    UINT64 kernelObject;
    USHORT processId;
    USHORT count;
    USHORT unique;
    UCHAR type;
    UCHAR flags;
    UINT64 userObject;
};
// Indexing the table relies on this stride: 8 + 2 + 2 + 2 + 1 + 1 + 8 bytes.
static_assert(sizeof(GdiTableEntry) == 24);
const int gdiTableSize = 0x10000;
const size_t gdiTableOffsetInPeb = 0xF8;  // PEB.GdiSharedHandleTable, 64-bit

}  // namespace

int gdiObjectCount()
{
    // A result of 0 can mean no objects or a failure. Only the last error tells them apart, so an
    // old one has to be cleared first.
    SetLastError(0);
    DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (counted || GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
        return static_cast<int>(counted);
    PROCESS_BASIC_INFORMATION process{};
    if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &process, sizeof process, nullptr) < 0)
        return -1;
    auto* peb = reinterpret_cast<BYTE*>(process.PebBaseAddress);
    auto* table = *reinterpret_cast<GdiTableEntry**>(peb + gdiTableOffsetInPeb);
    if (!table)
        return -1;
    int live = 0;
    for (int i = 0; i < gdiTableSize; ++i)
        live += table[i].type != 0;
    return live;
}
