// Small owners for GDI resources, so that no path through a painter leaks a
// pen, brush, font, device context or a selection. None can be copied.
#pragma once

#include <windows.h>

// A pen, brush, font or bitmap made for one paint, deleted at scope end.
// Never give it a stock object or a system-colour brush.
template <class Handle>
class GdiObject {
public:
    explicit GdiObject(Handle made) : object(made) {}
    ~GdiObject()
    {
        if (object)
            DeleteObject(object);
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    Handle get() const { return object; }
    operator Handle() const { return object; }

private:
    Handle object;
};

using OwnedPen = GdiObject<HPEN>;
using OwnedBrush = GdiObject<HBRUSH>;
using OwnedFont = GdiObject<HFONT>;
using OwnedBitmap = GdiObject<HBITMAP>;

// Selects an object into a device context and puts the previous one back at
// scope end. A missing object (a font that could not be made) selects
// nothing, so the context keeps drawing with what it had.
class SelectGuard {
public:
    SelectGuard(HDC target, HGDIOBJ object) : dc(target), previous(object ? SelectObject(target, object) : nullptr) {}
    ~SelectGuard()
    {
        if (previous)
            SelectObject(dc, previous);
    }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC dc;
    HGDIOBJ previous;
};

// Sets a device context's text colour and puts the previous one back.
class TextColourGuard {
public:
    TextColourGuard(HDC target, COLORREF colour) : dc(target), previous(SetTextColor(target, colour)) {}
    ~TextColourGuard() { SetTextColor(dc, previous); }
    TextColourGuard(const TextColourGuard&) = delete;
    TextColourGuard& operator=(const TextColourGuard&) = delete;

private:
    HDC dc;
    COLORREF previous;
};

// A memory device context compatible with another one (nullptr: the screen).
// Declare the guards of what is selected into it after it, so that they put
// the old objects back before the context is deleted.
class MemoryDC {
public:
    explicit MemoryDC(HDC compatibleWith) : dc(CreateCompatibleDC(compatibleWith)) {}
    ~MemoryDC()
    {
        if (dc)
            DeleteDC(dc);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;

    HDC get() const { return dc; }
    operator HDC() const { return dc; }

private:
    HDC dc;
};

// The device context of a window's client area (nullptr: the screen),
// released at scope end.
class WindowDC {
public:
    explicit WindowDC(HWND owner) : window(owner), dc(GetDC(owner)) {}
    ~WindowDC()
    {
        if (dc)
            ReleaseDC(window, dc);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;

    HDC get() const { return dc; }
    operator HDC() const { return dc; }

private:
    HWND window;
    HDC dc;
};

// Replaces one of the program-wide drawing objects, deleting the old one.
template <class Handle>
void replaceObject(Handle& slot, Handle fresh)
{
    if (slot)
        DeleteObject(slot);
    slot = fresh;
}
