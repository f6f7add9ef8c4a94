// A small reader for the XML a calendar server answers with (multistatus
// documents): elements with their namespace-resolved names, their text and
// their children. The server is not trusted: the reader takes no document
// type (so no entity of the server's own can grow the text), stops at a
// nesting depth and an element count, and fails cleanly on anything that is
// not well-formed, never reading outside the text it was given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dav {

struct XmlElement {
    std::string space;  // the namespace name ("DAV:"), empty for none
    std::string name;   // the local name
    std::string text;   // the character data directly inside, references resolved (UTF-8)
    std::vector<XmlElement> children;

    // The first child with this namespace and local name; nullptr when none.
    const XmlElement* child(std::string_view childSpace, std::string_view childName) const;
    bool is(std::string_view elementSpace, std::string_view elementName) const
    {
        return space == elementSpace && name == elementName;
    }
};

struct XmlLimits {
    std::size_t maxBytes = 16 * 1024 * 1024;
    unsigned maxDepth = 64;
    std::size_t maxElements = 200000;
};

// The document's root element; false (and `error` says where) when the text
// is not a document the reader takes.
bool readXml(std::string_view text, XmlElement& root, std::string& error, const XmlLimits& limits = {});

// Text as element content: the five special characters escaped.
std::string xmlEscaped(std::string_view text);

}  // namespace dav
