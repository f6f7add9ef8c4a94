/*
 * Reads an XML document held in memory into a tree of XmlElement, with namespaces resolved and
 * other attributes dropped, and escapes text for writing. readXml runs one Reader: document skips
 * what stands before the root, elementTree walks the markup, and closeElement moves a finished
 * element into its parent. The methods share the byte position at_, which moves forward only, and
 * open_, the stack of elements not yet closed. The first failure passes false up to read, which
 * adds the position to the message. Nothing resets a Reader, so it serves one document.
 */
#include "sync/xml_reader.h"

#include "base/utf8.h"

#include <cstdint>
#include <map>

namespace dav {

// Gives the first match among the direct children, or null. The pointer leads into `children` and
// is no longer good once that list changes.
const XmlElement* XmlElement::child(std::string_view childSpace, std::string_view childName) const
{
    for (const XmlElement& c : children)
        if (c.is(childSpace, childName))
            return &c;
    return nullptr;
}

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Looser than XML's own rule: a name may start with a digit or '-', and bytes from 0x80 up pass
// undecoded. ':' counts as well, so a prefix and its name are read as one and split later by
// resolve.
bool isNameChar(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':';
}

// One element as read, before its names are resolved: the prefix of its
// name and the namespace declarations it makes.
struct OpenElement {
    std::string qualified;
    std::map<std::string, std::string> declared;  // prefix ("" for the default) -> namespace
    XmlElement element;
};

class Reader {
public:
    Reader(std::string_view text, const XmlLimits& limits) : text_(text), limits_(limits) {}

    bool read(XmlElement& root, std::string& error)
    {
        bool ok = document(root);
        if (!ok)
            error = error_ + " (byte " + std::to_string(at_) + ")";
        return ok;
    }

private:
    std::string_view text_;
    const XmlLimits& limits_;
    // Stays at or below text_.size(), which startsWith relies on: substr throws for a start beyond
    // the end.
    std::size_t at_ = 0;
    std::size_t elements_ = 0;
    std::string error_;
    std::vector<OpenElement> open_;

    bool failed(const char* what)
    {
        error_ = what;
        return false;
    }
    bool atEnd() const { return at_ >= text_.size(); }
    bool startsWith(std::string_view s) const { return text_.substr(at_, s.size()) == s; }
    void skipSpace()
    {
        while (!atEnd() && isSpace(text_[at_]))
            ++at_;
    }
    // Moves past the next `end`; false when the text ends first.
    bool skipPast(std::string_view end)
    {
        std::size_t found = text_.find(end, at_);
        if (found == std::string_view::npos)
            return false;
        at_ = found + end.size();
        return true;
    }

    bool name(std::string& out)
    {
        std::size_t start = at_;
        while (!atEnd() && isNameChar(text_[at_]))
            ++at_;
        if (at_ == start)
            return failed("a name was expected");
        out.assign(text_.substr(start, at_ - start));
        return true;
    }

    // Character data up to `stop` with its references resolved.
    bool characters(char stop, std::string& out)
    {
        // Stops at `stop` without consuming it, and returns true at the end of the text too, so
        // the caller has to check which it was. Output is appended: text before and after a child
        // element is joined.
        while (!atEnd() && text_[at_] != stop) {
            char c = text_[at_];
            if (stop == '<' && c == '<')
                break;
            if (c == '<')
                return failed("'<' in an attribute value");
            if (c != '&') {
                out += c;
                ++at_;
                continue;
            }
            std::size_t semicolon = text_.find(';', at_);
            // At most 11 characters may stand between '&' and ';', enough for "#x10FFFF" with its
            // 8. A bare '&' is refused here instead of pairing with some distant ';'.
            if (semicolon == std::string_view::npos || semicolon - at_ > 12)
                return failed("a broken reference");
            std::string_view entity = text_.substr(at_ + 1, semicolon - at_ - 1);
            // The position moves past the reference at once and the result is not read again, so
            // "&amp;lt;" gives the text "&lt;". An error from here on reports the byte after the
            // ';'.
            at_ = semicolon + 1;
            if (entity == "lt")
                out += '<';
            else if (entity == "gt")
                out += '>';
            else if (entity == "amp")
                out += '&';
            else if (entity == "quot")
                out += '"';
            else if (entity == "apos")
                out += '\'';
            else if (entity.size() > 1 && entity[0] == '#') {
                bool hex = entity[1] == 'x';
                std::string_view digits = entity.substr(hex ? 2 : 1);
                if (digits.empty())
                    return failed("a broken character reference");
                std::uint32_t code = 0;
                for (char d : digits) {
                    int v = d >= '0' && d <= '9'          ? d - '0'
                            : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                            : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                          : -1;
                    if (v < 0)
                        return failed("a broken character reference");
                    code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
                    // Checked after every digit, so the next step reaches at most 0x10FFFF * 16 +
                    // 15 and a long run of digits cannot overflow 32 bits. "&#xE9;" gives 14 * 16
                    // + 9 = 233.
                    if (code > 0x10FFFF)
                        return failed("a character reference out of range");
                }
                if (code == 0 || (code >= 0xD800 && code < 0xE000))
                    return failed("a character reference to no character");
                appendUtf8(out, static_cast<char32_t>(code));
            } else {
                return failed("an unknown entity");
            }
        }
        return true;
    }

    // Comments, processing instructions and white space between the markup.
    bool miscellany()
    {
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return failed("an unterminated comment");
            } else if (startsWith("<?")) {
                // The XML declaration is skipped here too, so an encoding it names has no effect.
                if (!skipPast("?>"))
                    return failed("an unterminated processing instruction");
            } else {
                return true;
            }
        }
    }

    bool document(XmlElement& root)
    {
        if (text_.size() > limits_.maxBytes)
            return failed("the document is too large");
        if (startsWith("\xEF\xBB\xBF"))
            at_ = 3;
        if (!miscellany())
            return false;
        // Comments are already skipped, so what is left is a DOCTYPE or another declaration. With
        // those refused a document cannot define entities, and characters needs just the five
        // built-in names and the numeric references.
        if (startsWith("<!"))
            return failed("a document type is not accepted");
        if (!startsWith("<"))
            return failed("no root element");
        if (!elementTree(root))
            return false;
        if (!miscellany())
            return false;
        if (!atEnd())
            return failed("content after the root element");
        return true;
    }

    // Resolves a qualified name against the open elements' declarations.
    bool resolve(const std::string& qualified, bool attribute, std::string& space, std::string& local)
    {
        std::size_t colon = qualified.find(':');
        std::string prefix = colon == std::string::npos ? "" : qualified.substr(0, colon);
        local = colon == std::string::npos ? qualified : qualified.substr(colon + 1);
        if (local.empty() || local.find(':') != std::string::npos)
            return failed("a malformed qualified name");
        space.clear();
        if (prefix.empty() && attribute)
            return true;
        if (prefix == "xml") {
            space = "http://www.w3.org/XML/1998/namespace";
            return true;
        }
        // The innermost element comes first, so a prefix declared again hides the outer one. An
        // empty default declaration is found as well and puts unprefixed names back in no
        // namespace.
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            auto found = it->declared.find(prefix);
            if (found != it->declared.end()) {
                space = found->second;
                return true;
            }
        }
        if (!prefix.empty())
            return failed("an undeclared namespace prefix");
        return true;
    }

    // A start tag: its name and attributes; `empty` when it closes itself.
    bool startTag(OpenElement& open, bool& empty)
    {
        ++at_;  // '<'
        if (!name(open.qualified))
            return false;
        for (;;) {
            // The closing marks are tested before the white space rule, so a tag may end right
            // after its name or a value, while an attribute that follows without white space is
            // refused.
            std::size_t before = at_;
            skipSpace();
            if (atEnd())
                return failed("an unterminated start tag");
            if (startsWith("/>")) {
                at_ += 2;
                empty = true;
                return true;
            }
            if (text_[at_] == '>') {
                ++at_;
                empty = false;
                return true;
            }
            if (at_ == before)
                return failed("attributes must be separated by white space");
            std::string attribute, value;
            if (!name(attribute))
                return false;
            skipSpace();
            if (atEnd() || text_[at_] != '=')
                return failed("'=' expected after an attribute name");
            ++at_;
            skipSpace();
            if (atEnd() || (text_[at_] != '"' && text_[at_] != '\''))
                return failed("a quoted attribute value was expected");
            char quote = text_[at_++];
            if (!characters(quote, value))
                return false;
            if (atEnd())
                return failed("an unterminated attribute value");
            ++at_;
            if (attribute == "xmlns")
                open.declared[""] = value;
            else if (attribute.starts_with("xmlns:"))
                open.declared[attribute.substr(6)] = value;
        }
    }

    // The element that starts here and everything inside it, read without
    // recursion so that the depth costs the machine's stack nothing.
    bool elementTree(XmlElement& root)
    {
        for (;;) {
            if (atEnd())
                return failed("the document ends inside an element");
            if (text_[at_] != '<') {
                if (open_.empty())
                    return failed("text outside the root element");
                if (!characters('<', open_.back().element.text))
                    return false;
                continue;
            }
            if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return failed("an unterminated comment");
                continue;
            }
            // CDATA is taken literally, with '&' and '<' left as they are. This test and the one
            // for comments must come before the refusal of "<!", which would catch both.
            if (startsWith("<![CDATA[")) {
                at_ += 9;
                std::size_t end = text_.find("]]>", at_);
                if (end == std::string_view::npos || open_.empty())
                    return failed("a broken CDATA section");
                open_.back().element.text.append(text_.substr(at_, end - at_));
                at_ = end + 3;
                continue;
            }
            if (startsWith("<?")) {
                if (!skipPast("?>"))
                    return failed("an unterminated processing instruction");
                continue;
            }
            if (startsWith("<!"))
                return failed("a declaration inside the document");
            if (startsWith("</")) {
                at_ += 2;
                std::string closing;
                if (!name(closing))
                    return false;
                skipSpace();
                if (atEnd() || text_[at_] != '>')
                    return failed("an unterminated end tag");
                ++at_;
                // Names are compared as spelled: two prefixes for the same namespace do not match.
                if (open_.empty() || closing != open_.back().qualified)
                    return failed("an end tag that matches no start tag");
                if (closeElement(root))
                    return true;
                continue;
            }
            if (++elements_ > limits_.maxElements)
                return failed("too many elements");
            // Tested before the push, so maxDepth is how many elements can be open at once: with
            // 2, a child of the root is read and a grandchild refused. elements_ counts the whole
            // document instead.
            if (open_.size() >= limits_.maxDepth)
                return failed("elements nested too deeply");
            OpenElement open;
            bool empty = false;
            if (!startTag(open, empty))
                return false;
            // Pushed before resolve runs, so that a prefix declared in this same tag is found for
            // the tag's own name.
            open_.push_back(std::move(open));
            if (!resolve(open_.back().qualified, false, open_.back().element.space, open_.back().element.name))
                return false;
            if (empty && closeElement(root))
                return true;
        }
    }

    // Hands the innermost open element to its parent; true when it was the root.
    bool closeElement(XmlElement& root)
    {
        // Moved out before the pop destroys its holder. The pop also ends the scope of the
        // element's namespace declarations.
        XmlElement done = std::move(open_.back().element);
        open_.pop_back();
        if (open_.empty()) {
            root = std::move(done);
            return true;
        }
        open_.back().element.children.push_back(std::move(done));
        return false;
    }
};

}  // namespace

bool readXml(std::string_view text, XmlElement& root, std::string& error, const XmlLimits& limits)
{
    // `root` is filled as soon as the root element closes, so stray content after it gives false
    // with a tree in place. Go by the return value, not by the tree.
    root = XmlElement();
    error.clear();
    Reader reader(text, limits);
    return reader.read(root, error);
}

// With both quote marks covered, the result fits in element text and in an attribute value of
// either quote. Apply it once, as a second pass would escape the '&' of the first. Other bytes,
// control characters included, pass unchanged.
std::string xmlEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace dav
