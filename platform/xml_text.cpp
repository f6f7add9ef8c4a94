/*
 * Decodes the bytes of an XML document to wide text and strips the declaration. A byte-order mark
 * decides first, then a zero byte beside the leading '<', which shows UTF-16 without a mark.
 * Otherwise the name found by declaredEncoding is looked up in a table, with UTF-8 when none is
 * given. Each path that decodes ends in dropDeclaration.
 */
#include "platform/xml_text.h"

#include "base/code_pages.h"

#include <algorithm>
#include <cctype>

namespace {

const unsigned codePageUtf16Le = 1200;

struct EncodingName {
    const char* name;
    unsigned codePage;
};

// Keys must be lower case, because the lookup is exact and declaredEncoding lowers the name. ASCII
// maps to UTF-8, of which it is a subset.
const EncodingName encodingNames[] = {
    {"shift_jis", 932}, {"shift-jis", 932},     {"sjis", 932},
    {"x-sjis", 932},    {"windows-31j", 932},   {"cp932", 932},
    {"ms_kanji", 932},  {"csshiftjis", 932},    {"utf-8", 65001},
    {"utf8", 65001},    {"us-ascii", 65001},    {"ascii", 65001},
    {"euc-jp", 20932},  {"iso-2022-jp", 50220}, {"iso-8859-1", 28591},
    {"latin1", 28591},  {"windows-1252", 1252}, {"utf-16", codePageUtf16Le},
};

// The value of encoding="..." in a leading <?xml ...?> declaration, lower
// case; empty when there is none.
std::string declaredEncoding(std::string_view bytes)
{
    if (bytes.substr(0, 5) != "<?xml")
        return {};
    size_t end = bytes.find("?>");
    // Without a "?>", end is npos and the whole input is searched.
    std::string_view declaration = bytes.substr(0, end);
    size_t key = declaration.find("encoding");
    if (key == std::string_view::npos)
        return {};
    size_t quote = declaration.find_first_of("\"'", key);
    if (quote == std::string_view::npos)
        return {};
    // The value ends at the same kind of quote that opened it.
    size_t close = declaration.find(declaration[quote], quote + 1);
    if (close == std::string_view::npos)
        return {};
    std::string name(declaration.substr(quote + 1, close - quote - 1));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

std::wstring decodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::wstring text;
    text.reserve(bytes.size() / 2);
    // An odd last byte is dropped. Little-endian 3C 00 gives 0x003C, '<'.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        unsigned char a = static_cast<unsigned char>(bytes[i]);
        unsigned char b = static_cast<unsigned char>(bytes[i + 1]);
        text.push_back(static_cast<wchar_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    return text;
}

void dropDeclaration(std::wstring& text)
{
    // The mark must go first, or "<?xml" would not be found at position 0.
    if (!text.empty() && text[0] == 0xFEFF)
        text.erase(0, 1);
    if (text.compare(0, 5, L"<?xml") == 0) {
        size_t end = text.find(L"?>");
        text.erase(0, end == std::wstring::npos ? text.size() : end + 2);
    }
}

}  // namespace

bool xmlDocumentText(std::string_view bytes, std::wstring& text)
{
    if (bytes.substr(0, 2) == "\xFF\xFE") {
        text = decodeUtf16(bytes.substr(2), false);
    } else if (bytes.substr(0, 2) == "\xFE\xFF") {
        text = decodeUtf16(bytes.substr(2), true);
    } else if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        text = decodeText(bytes.substr(3), codePageUtf8);
    } else if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == '\0') {
        text = decodeUtf16(bytes, false);
    } else if (bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] == '<') {
        text = decodeUtf16(bytes, true);
    } else {
        std::string name = declaredEncoding(bytes);
        unsigned codePage = codePageUtf8;  // XML's default
        if (!name.empty()) {
            auto known = std::find_if(std::begin(encodingNames), std::end(encodingNames),
                                      [&](const EncodingName& e) { return name == e.name; });
            // A document that got this far was read byte by byte, so a declared utf-16 contradicts
            // its bytes and is refused like an unknown name. The caller's text is left untouched.
            if (known == std::end(encodingNames) || known->codePage == codePageUtf16Le)
                return false;
            codePage = known->codePage;
        }
        text = decodeText(bytes, codePage);
    }
    dropDeclaration(text);
    return true;
}
