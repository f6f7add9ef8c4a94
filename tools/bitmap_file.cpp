/*
 * Saves a GDI bitmap as an uncompressed 24-bit BMP: GDI converts the pixels into a buffer, then
 * the file header, the info header and the bits are written in that order.
 */
#include "tools/bitmap_file.h"

#include <cstdio>
#include <vector>

// The bitmap's pixels bottom row first, three bytes each, rows padded to
// four bytes: the layout of a BMP file's bits.
bool writeBmp(HBITMAP image, const std::wstring& path)
{
    BITMAP bm;
    if (GetObjectW(image, sizeof bm, &bm) != sizeof bm)
        return false;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = bm.bmWidth;
    info.biHeight = bm.bmHeight;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    // Rounds up to a multiple of four: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives 16.
    const int stride = (bm.bmWidth * 3 + 3) & ~3;
    info.biSizeImage = static_cast<DWORD>(stride * bm.bmHeight);
    std::vector<BYTE> bits(info.biSizeImage);
    HDC screen = GetDC(nullptr);
    int rows =
        GetDIBits(screen, image, 0, bm.bmHeight, bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != bm.bmHeight)
        return false;

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + info.biSizeImage;
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (!out)
        return false;
    bool ok = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&info, sizeof info, 1, out) == 1 &&
              std::fwrite(bits.data(), 1, bits.size(), out) == bits.size();
    // fclose writes out what is still buffered, so its result counts too; it comes first so that
    // the file is closed even after a failed write.
    return std::fclose(out) == 0 && ok;
}
