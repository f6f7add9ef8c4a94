// The reader of the server's answers: names resolved through their
// namespaces, references decoded, and hostile or broken documents refused
// within the limits, never read past their end.
#include "sync/xml_reader.h"

#include <gtest/gtest.h>

using dav::XmlElement;

namespace {

TEST(XmlReader, ResolvesPrefixesAndDefaultNamespaces)
{
    // The calendar text comes in four forms that must join into one string: a CDATA section, a
    // hexadecimal reference, a decimal one and raw UTF-8 bytes, the last three giving 日, 本 and 語.
    const char text[] =
        "<?xml version='1.0' encoding='utf-8'?>\n<!-- a server's note -->\n"
        "<multistatus xmlns=\"DAV:\" xmlns:C='urn:ietf:params:xml:ns:caldav'>"
        "<response><href>/a/b.ics</href><propstat><prop>"
        "<getetag>&quot;1&amp;2&quot;</getetag>"
        "<C:calendar-data><![CDATA[BEGIN:VCALENDAR\r\n<x>]]>&#x65E5;&#26412;\xE8\xAA\x9E</C:calendar-data>"
        "<x:other xmlns:x=\"urn:other\"><inner/></x:other><plain xmlns=\"\"/>"
        "</prop></propstat></response></multistatus>";
    XmlElement root;
    std::string error;
    ASSERT_TRUE(dav::readXml(text, root, error)) << error;
    EXPECT_TRUE(root.is("DAV:", "multistatus"));
    // Lookups take the namespace's URI, not the prefix the document happened to choose.
    const XmlElement* prop = root.child("DAV:", "response")->child("DAV:", "propstat")->child("DAV:", "prop");
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->child("DAV:", "getetag")->text, "\"1&2\"");
    EXPECT_EQ(prop->child("urn:ietf:params:xml:ns:caldav", "calendar-data")->text, "BEGIN:VCALENDAR\r\n<x>日本語");
    const XmlElement* other = prop->child("urn:other", "other");
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->children.at(0).is("DAV:", "inner"));  // the default namespace reaches inside
    // xmlns="" cancels the default namespace, so this element is found only under the empty one.
    EXPECT_NE(prop->child("", "plain"), nullptr);
    // An element with this local name exists, but in urn:other; matching by name alone would find
    // it.
    EXPECT_EQ(prop->child("DAV:", "other"), nullptr);
}

TEST(XmlReader, RefusesHostileAndBrokenDocuments)
{
    // 100 levels exceed maxDepth but stay under maxElements, so the depth limit alone has to
    // refuse this one.
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += "<a>";
    for (int i = 0; i < 100; ++i)
        deep += "</a>";
    // 301 elements only two levels deep: here the element count is what goes over.
    std::string wide = "<r>";
    for (int i = 0; i < 300; ++i)
        wide += "<e/>";
    wide += "</r>";
    // The numeric references cover NUL, a surrogate, a value past U+10FFFF and one too long for 64
    // bits, which must not wrap round to a valid character. Some rows stop inside a name or an
    // attribute value, where a reader could run past the end.
    const std::string cases[] = {
        "",
        "   ",
        "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><r>&b;</r>",
        "<r>&unknown;</r>",
        "<r>&#0;</r>",
        "<r>&#xD800;</r>",
        "<r>&#x110000;</r>",
        "<r>&#99999999999999999999;</r>",
        "<r>&amp</r>",
        "<r><a></r>",
        "<r></r><r/>",
        "<r>",
        "<r a='1'b='2'/>",
        "<r a=1/>",
        "<r a='<'/>",
        "<p:r/>",
        "<r><![CDATA[never closed</r>",
        "<r><!-- never closed </r>",
        "text<r/>",
        "<r/>trailing",
        "<r:/>",
        "<r\xE8",
        "<r a='",
        deep,
        wide,
    };
    dav::XmlLimits limits;
    limits.maxDepth = 64;
    limits.maxElements = 200;
    for (const std::string& text : cases) {
        XmlElement root;
        std::string error;
        EXPECT_FALSE(dav::readXml(text, root, error, limits)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // The text is well formed but 17 bytes long, so only its size can be the reason for refusal.
    limits.maxBytes = 10;
    XmlElement root;
    std::string error;
    EXPECT_FALSE(dav::readXml("<r>0123456789</r>", root, error, limits));
}

TEST(XmlReader, DepthAtTheLimitStillReads)
{
    std::string text;
    for (int i = 0; i < 64; ++i)
        text += "<a>";
    text += "x";
    for (int i = 0; i < 64; ++i)
        text += "</a>";
    XmlElement root;
    std::string error;
    // No limits are passed, so the defaults themselves have to allow 64 levels.
    ASSERT_TRUE(dav::readXml(text, root, error)) << error;
    const XmlElement* at = &root;
    // Starts at 1 because root is already the first level: 63 steps reach the innermost element.
    for (int i = 1; i < 64; ++i)
        at = &at->children.at(0);
    EXPECT_EQ(at->text, "x");
}

TEST(XmlReader, EscapesWhatItWrites)
{
    // The ampersands of the new references must not be escaped again, or "<" would end as
    // "&amp;lt;".
    EXPECT_EQ(dav::xmlEscaped("a<b>&\"'c"), "a&lt;b&gt;&amp;&quot;&apos;c");
}

}  // namespace
