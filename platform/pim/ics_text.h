// Content lines of an iCalendar file: unfolding, the split into name,
// parameters and value, folding on write, and text escapes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pim {

struct IcsParam {
    std::string name;                 // upper case
    std::vector<std::string> values;  // without their quotes
};

// One logical content line. `raw` holds the exact bytes read (folds and line
// ends included) so that an unchanged line is written back as it came; a line
// built or changed by the store has an empty `raw` and is regenerated.
struct IcsProperty {
    std::string name;  // upper case
    std::vector<IcsParam> params;
    std::string value;
    std::string raw;

    const IcsParam* param(std::string_view paramName) const;
    std::string paramValue(std::string_view paramName) const;  // first value or ""
    void setParam(std::string_view paramName, std::string_view paramValue);
    void removeParam(std::string_view paramName);
};

// Splits an unfolded line into name, parameters and value; false when the
// line has no name or no colon outside quotes.
bool parseContentLine(std::string_view line, IcsProperty& out);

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
