// Small owners for the handles the program holds: GDI objects, device
// contexts and selections, file handles, COM references and BSTRs, so that
// no path leaks one. None can be copied.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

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

// A file handle from CreateFileW, closed at scope end.
class FileHandle {
public:
    explicit FileHandle(HANDLE opened) : handle(opened) {}
    ~FileHandle() { close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE get() const { return handle; }
    bool valid() const { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
    // Closes now; false when closing reported an error (the last write may
    // not have reached the disk).
    bool close()
    {
        bool closed = true;
        if (valid())
            closed = CloseHandle(handle) != 0;
        handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle;
};

// One reference to a COM interface, released when the holder goes away.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() { reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : pointer(other.pointer) { other.pointer = nullptr; }
    ComRef& operator=(ComRef&& other) noexcept
    {
        if (this != &other) {
            reset();
            pointer = other.pointer;
            other.pointer = nullptr;
        }
        return *this;
    }

    T* get() const { return pointer; }
    T* operator->() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }

    // For calls that hand out a new reference through a T** argument.
    T** put()
    {
        reset();
        return &pointer;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    void reset()
    {
        if (pointer)
            pointer->Release();
        pointer = nullptr;
    }

private:
    T* pointer = nullptr;
};

// A BSTR owned for its lifetime.
class OwnedBstr {
public:
    OwnedBstr() = default;
    explicit OwnedBstr(const wchar_t* text) : string(SysAllocString(text)) {}
    ~OwnedBstr() { SysFreeString(string); }
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;

    BSTR get() const { return string; }
    BSTR* put()
    {
        SysFreeString(string);
        string = nullptr;
        return &string;
    }

private:
    BSTR string = nullptr;
};
