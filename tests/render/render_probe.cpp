#include "tests/render/render_probe.h"

#include <winternl.h>

#include <gtest/gtest.h>

Pixels::Pixels(HBITMAP bitmap)
{
    BITMAP bm;
    if (GetObjectW(bitmap, sizeof bm, &bm) != sizeof bm) {
        ADD_FAILURE() << "not a bitmap";
        return;
    }
    w = bm.bmWidth;
    h = bm.bmHeight;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<RGBQUAD> bits(static_cast<size_t>(w) * h);
    HDC screen = GetDC(nullptr);
    int rows = GetDIBits(screen, bitmap, 0, h, bits.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(rows, h) << "GetDIBits";
    colours.reserve(bits.size());
    for (const RGBQUAD& q : bits)
        colours.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
}

COLORREF Pixels::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= w || y >= h) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside " << w << " x " << h;
        return CLR_INVALID;
    }
    return colours[static_cast<size_t>(y) * w + x];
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
    EXPECT_EQ(w, other.w);
    EXPECT_EQ(h, other.h);
    int n = 0;
    for (int y = 0; y < h && y < other.h; ++y)
        for (int x = 0; x < w && x < other.w; ++x) {
            POINT p = {x, y};
            bool inside = false;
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
static_assert(sizeof(GdiTableEntry) == 24);
const int gdiTableSize = 0x10000;
const size_t gdiTableOffsetInPeb = 0xF8;  // PEB.GdiSharedHandleTable, 64-bit

} // namespace

int gdiObjectCount()
{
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
