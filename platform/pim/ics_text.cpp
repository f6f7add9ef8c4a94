/*
 * Turns content lines into properties and back, and converts the text inside their values. On
 * reading, parseContentLine takes a line already unfolded; a list value then goes through
 * splitOnCommas before unescapeText, since unescaping first would make escaped commas look like
 * separators. On writing, the order is escapeText for the value, formatContentLine for the line
 * and foldLine last.
 */
#include "platform/pim/ics_text.h"

namespace pim {

// Only a to z change, whatever the locale, so the bytes of UTF-8 sequences pass through untouched.
std::string upperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The comparison is exact, so the name must be given in upper case. The pointer leads into params
// and holds only until that list changes.
const IcsParam* IcsProperty::param(std::string_view paramName) const
{
    for (const IcsParam& p : params)
        if (p.name == paramName)
            return &p;
    return nullptr;
}

std::string IcsProperty::paramValue(std::string_view paramName) const
{
    const IcsParam* p = param(paramName);
    return p && !p->values.empty() ? p->values.front() : std::string();
}

// A parameter that exists keeps its place and loses all its old values; a new one goes to the end.
// The name is stored as given, so it must be upper case for later lookups.
void IcsProperty::setParam(std::string_view paramName, std::string_view paramValue)
{
    raw.clear();
    for (IcsParam& p : params) {
        if (p.name == paramName) {
            p.values = {std::string(paramValue)};
            return;
        }
    }
    params.push_back({std::string(paramName), {std::string(paramValue)}});
}

void IcsProperty::removeParam(std::string_view paramName)
{
    raw.clear();
    std::erase_if(params, [&](const IcsParam& p) { return p.name == paramName; });
}

// In "DTSTART;TZID=Europe/Berlin:19970902T090000" the name ends at index 7, the loop reads one
// parameter, and the value is all that follows the colon. When the result is false, out may
// already be partly filled.
bool parseContentLine(std::string_view line, IcsProperty& out, bool refer)
{
    size_t i = 0;
    bool upper = true;
    while (i < line.size() && line[i] != ';' && line[i] != ':') {
        upper = upper && !(line[i] >= 'a' && line[i] <= 'z');
        ++i;
    }
    if (i == 0 || i == line.size())
        return false;
    // A name can refer to the line only if it is upper case already; "dtstart" has to be converted
    // and so gets bytes of its own even with refer.
    if (refer && upper)
        out.name = IcsText::viewOf(line.substr(0, i));
    else if (upper)
        out.name = line.substr(0, i);
    else
        out.name = upperAscii(line.substr(0, i));
    out.params.clear();
    // Whenever this test runs, i is inside the line and on ';' or ':'; the checks at the end of
    // the body keep that so.
    while (line[i] == ';') {
        ++i;
        size_t eq = line.find('=', i);
        if (eq == std::string_view::npos)
            return false;
        IcsParam p;
        p.name = upperAscii(line.substr(i, eq - i));
        i = eq + 1;
        // A parameter's values are separated by commas; a quoted value may
        // hold ';', ':' and ',' themselves.
        for (;;) {
            std::string value;
            if (i < line.size() && line[i] == '"') {
                size_t close = line.find('"', i + 1);
                if (close == std::string_view::npos)
                    return false;
                value = line.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                size_t start = i;
                while (i < line.size() && line[i] != ',' && line[i] != ';' && line[i] != ':')
                    ++i;
                value = line.substr(start, i - start);
            }
            p.values.push_back(std::move(value));
            // A comma here stands outside quotes and starts another value: "a,b",c gives the two
            // values a,b and c.
            if (i < line.size() && line[i] == ',') {
                ++i;
                continue;
            }
            break;
        }
        out.params.push_back(std::move(p));
        if (i >= line.size())
            return false;
        if (line[i] != ';' && line[i] != ':')
            return false;
    }
    if (refer)
        out.value = IcsText::viewOf(line.substr(i + 1));
    else
        out.value = line.substr(i + 1);
    return true;
}

std::string formatContentLine(const IcsProperty& property)
{
    std::string line = property.name.str();
    for (const IcsParam& p : property.params) {
        line += ';';
        line += p.name;
        line += '=';
        for (size_t k = 0; k < p.values.size(); ++k) {
            if (k)
                line += ',';
            const std::string& v = p.values[k];
            bool quote = v.find_first_of(";:,") != std::string::npos;
            if (quote)
                line += '"';
            line += v;
            if (quote)
                line += '"';
        }
    }
    line += ':';
    line += property.value;
    return line;
}

std::string foldLine(std::string_view line)
{
    constexpr size_t maxOctets = 75;
    std::string out;
    // Each further line adds three bytes, CRLF and a blank. Backing off in UTF-8 text costs at
    // most three octets, so a line takes at least 71 and dividing by 70 reserves enough.
    out.reserve(line.size() + line.size() / 70 * 3 + 2);
    size_t pos = 0;
    bool first = true;
    while (pos < line.size()) {
        // A continuation line's leading blank counts towards its 75 octets.
        size_t room = first ? maxOctets : maxOctets - 1;
        // For 160 ASCII characters the pieces are 75, 74 and 11 long; the CRLF is not counted.
        size_t end = pos + room;
        if (end >= line.size()) {
            end = line.size();
        } else {
            // Back off to the start of a UTF-8 sequence: continuation bytes
            // are 10xxxxxx.
            while (end > pos && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
                --end;
            // Without this the piece would be empty and the loop would never advance.
            if (end == pos)
                end = pos + room;  // not UTF-8 at all; cut anywhere
        }
        if (!first)
            out += ' ';
        out.append(line.substr(pos, end - pos));
        out += "\r\n";
        pos = end;
        first = false;
    }
    // An empty input still yields one line end.
    if (first)
        out += "\r\n";
    return out;
}

std::string unescapeText(std::string_view value)
{
    std::string out;
    unescapeTextInto(value, out);
    return out;
}

// The buffer is cleared first, so value must not refer to out's own bytes.
void unescapeTextInto(std::string_view value, std::string& out)
{
    out.clear();
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        // A backslash that ends the value has nothing to escape and is kept.
        if (c == '\\' && i + 1 < value.size()) {
            char n = value[++i];
            if (n == 'n' || n == 'N')
                out += '\n';
            else
                out += n;  // "\\", "\;", "\," and anything else stand for themselves
        } else {
            out += c;
        }
    }
}

std::string escapeText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case ';': out += "\\;"; break;
        case ',': out += "\\,"; break;
        case '\r':
            // CRLF counts as one line break, as do a lone CR and a lone LF, so after unescaping
            // all three come back as '\n'.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\\n";
            break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

// The parts refer to value's bytes and keep their backslashes. An empty value gives one empty
// part, and "a," gives "a" and an empty one.
std::vector<std::string_view> splitOnCommas(std::string_view value)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        // Skipping the next character keeps a\,b whole, while in a\\,b the second backslash is the
        // one skipped and the comma splits.
        if (value[i] == '\\') {
            ++i;
        } else if (value[i] == ',') {
            parts.push_back(value.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(value.substr(start));
    return parts;
}

}  // namespace pim
