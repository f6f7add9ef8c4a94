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
    explicit GdiObject(Handle made) : object_(made) {}
    ~GdiObject()
    {
        if (object_)
            DeleteObject(object_);
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    Handle get() const { return object_; }
    operator Handle() const { return object_; }

private:
    Handle object_;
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
    SelectGuard(HDC target, HGDIOBJ object) : dc_(target), previous_(object ? SelectObject(target, object) : nullptr) {}
    ~SelectGuard()
    {
        if (previous_)
            SelectObject(dc_, previous_);
    }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Sets a device context's text colour and puts the previous one back.
class TextColourGuard {
public:
    TextColourGuard(HDC target, COLORREF colour) : dc_(target), previous_(SetTextColor(target, colour)) {}
    ~TextColourGuard() { SetTextColor(dc_, previous_); }
    TextColourGuard(const TextColourGuard&) = delete;
    TextColourGuard& operator=(const TextColourGuard&) = delete;

private:
    HDC dc_;
    COLORREF previous_;
};

// A memory device context compatible with another one (nullptr: the screen).
// Declare the guards of what is selected into it after it, so that they put
// the old objects back before the context is deleted.
class MemoryDC {
public:
    explicit MemoryDC(HDC compatibleWith) : dc_(CreateCompatibleDC(compatibleWith)) {}
    ~MemoryDC()
    {
        if (dc_)
            DeleteDC(dc_);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;

    HDC get() const { return dc_; }
    operator HDC() const { return dc_; }

private:
    HDC dc_;
};

// The device context of a window's client area (nullptr: the screen),
// released at scope end.
class WindowDC {
public:
    explicit WindowDC(HWND owner) : window_(owner), dc_(GetDC(owner)) {}
    ~WindowDC()
    {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;

    HDC get() const { return dc_; }
    operator HDC() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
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
    explicit FileHandle(HANDLE opened) : handle_(opened) {}
    ~FileHandle() { close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    // Closes now; false when closing reported an error (the last write may
    // not have reached the disk).
    bool close()
    {
        bool closed = true;
        if (valid())
            closed = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

// One reference to a COM interface, released when the holder goes away.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() { reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : pointer_(other.pointer_) { other.pointer_ = nullptr; }
    ComRef& operator=(ComRef&& other) noexcept
    {
        if (this != &other) {
            reset();
            pointer_ = other.pointer_;
            other.pointer_ = nullptr;
        }
        return *this;
    }

    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    // For calls that hand out a new reference through a T** argument.
    T** put()
    {
        reset();
        return &pointer_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    void reset()
    {
        if (pointer_)
            pointer_->Release();
        pointer_ = nullptr;
    }

private:
    T* pointer_ = nullptr;
};

// A BSTR owned for its lifetime.
class OwnedBstr {
public:
    OwnedBstr() = default;
    explicit OwnedBstr(const wchar_t* text) : string_(SysAllocString(text)) {}
    ~OwnedBstr() { SysFreeString(string_); }
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;

    BSTR get() const { return string_; }
    BSTR* put()
    {
        SysFreeString(string_);
        string_ = nullptr;
        return &string_;
    }

private:
    BSTR string_ = nullptr;
};
