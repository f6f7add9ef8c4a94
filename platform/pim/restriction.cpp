/*
 * Writes two dates into a restriction text and reads such a text back. Reading goes once from left
 * to right over one position: each step skips blanks, takes its token and moves on, and the first
 * step that fails ends the read.
 */
#include "platform/pim/restriction.h"

#include <cwchar>

namespace pim {

std::wstring restrictionText(double startAtMost, double endAtLeast)
{
    wchar_t text[200];
    std::swprintf(text, 200, L"[Start] <= <%.2f AND [End] >= <%.2f ", startAtMost, endAtLeast);
    return text;
}

namespace {

class RestrictionReader {
public:
    explicit RestrictionReader(std::wstring_view text) : text_(text) {}

    bool read(double& startAtMost, double& endAtLeast)
    {
        return word(L"[Start]") && word(L"<=") && number(startAtMost) && word(L"AND") && word(L"[End]") &&
               word(L">=") && number(endAtLeast) && atEnd();
    }

private:
    void blanks()
    {
        while (pos_ < text_.size() && (text_[pos_] == L' ' || text_[pos_] == L'\t'))
            ++pos_;
    }
    bool word(std::wstring_view w)
    {
        blanks();
        if (text_.substr(pos_, w.size()) != w)
            return false;
        pos_ += w.size();
        return true;
    }
    // Steps over the '<' the writer puts before a date. While scale is 0 no point has been seen;
    // after the point each digit counts a tenth of the one before, so 45.25 is 45, then + 2 * 0.1,
    // then + 5 * 0.01. A second point ends the number, and a number without digits fails.
    bool number(double& out)
    {
        blanks();
        if (pos_ < text_.size() && text_[pos_] == L'<')
            ++pos_;
        bool negative = pos_ < text_.size() && text_[pos_] == L'-';
        if (negative)
            ++pos_;
        double value = 0, scale = 0;
        bool any = false;
        for (; pos_ < text_.size(); ++pos_) {
            wchar_t c = text_[pos_];
            if (c >= L'0' && c <= L'9') {
                any = true;
                if (scale == 0) {
                    value = value * 10 + (c - L'0');
                } else {
                    value += (c - L'0') * scale;
                    scale /= 10;
                }
            } else if (c == L'.' && scale == 0) {
                scale = 0.1;
            } else {
                break;
            }
        }
        out = negative ? -value : value;
        return any;
    }
    bool atEnd()
    {
        blanks();
        return pos_ == text_.size();
    }

    std::wstring_view text_;
    size_t pos_ = 0;
};

}  // namespace

// On false the outputs may already be overwritten, since each number is stored as soon as it is
// read.
bool readRestriction(std::wstring_view text, double& startAtMost, double& endAtLeast)
{
    return RestrictionReader(text).read(startAtMost, endAtLeast);
}

}  // namespace pim
