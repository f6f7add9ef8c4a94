// A fresh folder under the temporary directory that stands for the
// executable's folder while a test runs, removed with everything in it
// afterwards.
#pragma once

#include <string>
#include <string_view>

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Full path with a trailing backslash.
    const std::wstring& path() const { return path_; }
    std::wstring file(std::wstring_view name) const { return path_ + std::wstring(name); }

    void write(std::wstring_view name, std::string_view bytes) const;
    std::string read(std::wstring_view name) const;
    bool exists(std::wstring_view name) const;
    void makeFolder(std::wstring_view name) const;

private:
    std::wstring path_;
};
