#include "base/code_pages.h"

#include "base/utf8.h"

#include <windows.h>

std::string encodeText(std::wstring_view text, unsigned codePage)
{
    if (codePage == codePageUtf8)
        return toUtf8(text);
    if (text.empty())
        return {};
    int length = static_cast<int>(text.size());
    int size = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::wstring decodeText(std::string_view bytes, unsigned codePage)
{
    if (codePage == codePageUtf8)
        return fromUtf8(bytes);
    if (bytes.empty())
        return {};
    int length = static_cast<int>(bytes.size());
    int size = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    std::wstring text(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), length, text.data(), size);
    return text;
}

bool representable(std::wstring_view text, unsigned codePage)
{
    if (text.empty() || codePage == codePageUtf8)
        return true;
    BOOL usedDefault = FALSE;
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, &usedDefault);
    return !usedDefault;
}
