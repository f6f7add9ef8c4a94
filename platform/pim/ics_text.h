// Content lines of an iCalendar file: unfolding, the split into name,
// parameters and value, folding on write, and text escapes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace pim {

// A piece of a calendar's text: either bytes of the text the tree was read
// from, referred to where they lie (the tree keeps that text), or bytes of
// its own, for what the store built or changed. A copy always has bytes of
// its own, so that only the parser's views (moved, never copied) depend on
// the text read.
class IcsText {
public:
    IcsText() = default;
    IcsText(std::string_view text) { assign(text); }
    IcsText(const std::string& text) { assign(text); }
    IcsText(const char* text) { assign(text); }
    IcsText(const IcsText& other) { assign(other.view()); }
    IcsText(IcsText&& other) noexcept : data_(other.data_), size_(other.size_), owned_(other.owned_)
    {
        other.data_ = "";
        other.size_ = 0;
        other.owned_ = false;
    }
    ~IcsText() { release(); }
    IcsText& operator=(const IcsText& other)
    {
        if (this != &other)
            assign(other.view());
        return *this;
    }
    IcsText& operator=(IcsText&& other) noexcept
    {
        if (this != &other) {
            release();
            data_ = other.data_;
            size_ = other.size_;
            owned_ = other.owned_;
            other.data_ = "";
            other.size_ = 0;
            other.owned_ = false;
        }
        return *this;
    }
    IcsText& operator=(std::string_view text)
    {
        assign(text);
        return *this;
    }
    IcsText& operator=(const std::string& text) { return *this = std::string_view(text); }
    IcsText& operator=(const char* text) { return *this = std::string_view(text); }

    // Refers to `text`, which the caller keeps unchanged for as long as
    // this lives.
    static IcsText viewOf(std::string_view text)
    {
        IcsText t;
        t.data_ = text.data();
        t.size_ = text.size() & mostSize;
        return t;
    }
    std::string_view view() const { return {data_, size_}; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { *this = IcsText(); }
    const char* begin() const { return data_; }
    const char* end() const { return data_ + size_; }

    friend bool operator==(const IcsText& a, const IcsText& b) { return a.view() == b.view(); }
    friend bool operator==(const IcsText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const IcsText& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const IcsText& a, const char* b) { return a.view() == b; }
    friend std::string operator+(std::string a, const IcsText& b) { return a.append(b.view()); }
    friend std::string operator+(const IcsText& a, std::string_view b) { return a.str().append(b); }

private:
    void assign(std::string_view text)
    {
        char* bytes = nullptr;
        if (!text.empty()) {
            bytes = new char[text.size()];
            text.copy(bytes, text.size());
        }
        release();
        data_ = bytes ? bytes : "";
        size_ = text.size() & mostSize;
        owned_ = bytes != nullptr;
    }
    void release()
    {
        if (owned_)
            delete[] data_;
    }

    // The size shares its word with `owned_`. No text is that long (a
    // string_view's largest size is below it), so the mask never changes
    // a size; it tells the compiler the value fits.
    static constexpr std::size_t mostSize = std::numeric_limits<std::size_t>::max() >> 1;
    const char* data_ = "";
    std::size_t size_ : 63 = 0;
    bool owned_ : 1 = false;
};

struct IcsParam {
    std::string name;                 // upper case
    std::vector<std::string> values;  // without their quotes
};

// One logical content line. `raw` holds the exact bytes read (folds and line
// ends included), so that an unchanged line is written back as it came; a
// line built or changed by the store has an empty `raw` and is written from
// its parts (changing a parameter through setParam or removeParam empties it).
struct IcsProperty {
    IcsText name;  // upper case
    std::vector<IcsParam> params;
    IcsText value;
    IcsText raw;

    const IcsParam* param(std::string_view paramName) const;
    std::string paramValue(std::string_view paramName) const;  // first value or ""
    void setParam(std::string_view paramName, std::string_view paramValue);
    void removeParam(std::string_view paramName);
};

// Splits an unfolded line into name, parameters and value; false when the
// line has no name or no colon outside quotes. With `refer`, the name and
// value refer to `line`'s bytes (which the caller keeps) instead of copying
// them.
bool parseContentLine(std::string_view line, IcsProperty& out, bool refer = false);

// The line for `property` without its line end, parameters quoted where
// their text needs it.
std::string formatContentLine(const IcsProperty& property);

// Folds a logical line into physical lines of at most 75 octets, never
// inside a UTF-8 sequence, each ended by CRLF.
std::string foldLine(std::string_view line);

std::string unescapeText(std::string_view value);
// The same into `out` (replacing what it held), for a caller that reads many
// values with one buffer.
void unescapeTextInto(std::string_view value, std::string& out);
std::string escapeText(std::string_view text);

// Splits a value on the commas that are not escaped with a backslash.
std::vector<std::string_view> splitOnCommas(std::string_view value);

std::string upperAscii(std::string_view text);

}  // namespace pim
