// Prepares a settings document for the platform's XML DOM. Wine's DOM refuses
// documents that declare shift_jis, so the bytes are decoded here, by the
// declared encoding (or a byte-order mark), and the DOM receives the decoded
// text without the declaration, which no longer applies to it.
#pragma once

#include <string>
#include <string_view>

// False when the document names an encoding this reader does not know.
bool xmlDocumentText(std::string_view bytes, std::wstring& text);
