/*
 * Loads the settings record from an XML document and writes it back. Loading lays down the
 * defaults, has MSXML parse the text, and passes the attributes of each known element to a reader
 * that overwrites only the fields it finds usable text for. Saving builds the text by hand from a
 * checked copy of the record, with the same key tables and limits as reading, so that what is
 * written can be read again. COM has to be initialised before loadSettings, which does not do that
 * itself.
 */
#include "settings/settings_file.h"

#include "base/code_pages.h"
#include "base/files.h"
#include "base/handles.h"
#include "platform/program_folder.h"
#include "platform/xml_text.h"
#include "settings/settings.h"
#include "settings/settings_values.h"

#include <windows.h>

#include <msxml2.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>

const wchar_t settingsFileName[] = L"Mirovele.config";
const std::uint64_t settingsFileLimit = 64 * 1024;

namespace {

const wchar_t rootName[] = L"mirovel";
const wchar_t colourElement[] = L"color";
const wchar_t modeElement[] = L"mode";
// The sync account, an element of its own that readers before it pass over;
// written only when there is an account, so that without one the file is
// what it always was.
const wchar_t syncElement[] = L"sync";
const wchar_t syncUrlKey[] = L"url";
const wchar_t syncUserKey[] = L"user";

// The attribute's text, or false when it is absent or cannot be read.
bool attributeText(IXMLDOMNamedNodeMap* attributes, const wchar_t* key, std::wstring& text)
{
    OwnedBstr name(key);
    ComRef<IXMLDOMNode> attribute;
    // A missing attribute gives S_FALSE, which FAILED would let through, so the result is compared
    // with S_OK.
    if (attributes->getNamedItem(name.get(), attribute.put()) != S_OK || !attribute)
        return false;
    VARIANT value;
    VariantInit(&value);
    if (FAILED(attribute->get_nodeValue(&value)) || value.vt != VT_BSTR) {
        VariantClear(&value);
        return false;
    }
    // A null BSTR stands for an empty string. The text has to be copied before VariantClear, which
    // frees it.
    text.assign(value.bstrVal ? value.bstrVal : L"", value.bstrVal ? SysStringLen(value.bstrVal) : 0);
    VariantClear(&value);
    return true;
}

void readColours(IXMLDOMNamedNodeMap* attributes)
{
    // A key that is present always sets its field, because colourValue makes a colour of any text;
    // an absent key leaves the field alone.
    std::wstring value;
    for (const ColourKey& key : colourKeys)
        if (attributeText(attributes, key.key, value))
            Settings.*key.field = colourValue(value);
}

void readNumber(IXMLDOMNamedNodeMap* attributes, const NumberKey& key)
{
    std::wstring value;
    if (!attributeText(attributes, key.key, value))
        return;
    if (std::optional<BYTE> number = numberValue(value, key))
        Settings.*key.field = *number;
}

void readMode(IXMLDOMNamedNodeMap* attributes)
{
    // Each hour is checked alone as it is read, but the pair can only be judged once both are in.
    // With 20 and 8 in the file, each lies within 0 to 23, yet 20 < 8 fails and both fields return
    // to the values saved here.
    const BYTE barStart = Settings.BarStartTime, barEnd = Settings.BarEndTime;
    std::wstring value;
    for (const NumberKey& key : numberKeys)
        readNumber(attributes, key);
    readNumber(attributes, rokuyoKey);
    if (!barHoursFit(Settings.BarStartTime, Settings.BarEndTime)) {
        Settings.BarStartTime = barStart;
        Settings.BarEndTime = barEnd;
    }
    // A name no font could have (an entity the parser did not load reads as
    // an empty one) leaves the face as it was.
    if (attributeText(attributes, faceNameKey, value) && faceNameValid(value))
        Settings.BaseFontName = value;
    if (attributeText(attributes, eraYearsKey.key, value))
        if (std::optional<BYTE> number = numberValue(value, eraYearsKey))
            Settings.YMHeadEra = *number;
    readNumber(attributes, syncAtStartKey);
}

void readAccount(IXMLDOMNamedNodeMap* attributes)
{
    // The address decides whether there is an account: without a usable one nothing is set, while
    // an unusable user is only emptied. Both fields are assigned together at the end, so they come
    // from the same element.
    std::wstring url, user;
    if (!attributeText(attributes, syncUrlKey, url) || url.empty() || !accountTextValid(url))
        return;
    if (!attributeText(attributes, syncUserKey, user) || !accountTextValid(user))
        user.clear();
    Settings.SyncUrl = url;
    Settings.SyncUser = user;
}

// Walks the root's children; any failure ends the walk with what was read.
void readDocument(IXMLDOMDocument* document)
{
    OwnedBstr query(rootName);
    ComRef<IXMLDOMNode> root;
    if (document->selectSingleNode(query.get(), root.put()) != S_OK || !root)
        return;
    ComRef<IXMLDOMNode> child;
    if (root->get_firstChild(child.put()) != S_OK)
        return;
    // After the last child get_nextSibling gives S_FALSE, which is no failure, and a null node,
    // and that ends the loop. Children of other names, such as comments, are passed over.
    while (child) {
        OwnedBstr name;
        if (FAILED(child->get_nodeName(name.put())))
            return;
        // Element names match in any case, whereas getNamedItem compares the attribute keys
        // exactly.
        bool colours = name.get() && lstrcmpiW(name.get(), colourElement) == 0;
        bool mode = name.get() && lstrcmpiW(name.get(), modeElement) == 0;
        bool account = name.get() && lstrcmpiW(name.get(), syncElement) == 0;
        if (colours || mode || account) {
            ComRef<IXMLDOMNamedNodeMap> attributes;
            if (FAILED(child->get_attributes(attributes.put())) || !attributes)
                return;
            if (colours)
                readColours(attributes.get());
            else if (mode)
                readMode(attributes.get());
            else
                readAccount(attributes.get());
        }
        ComRef<IXMLDOMNode> next;
        if (FAILED(child->get_nextSibling(next.put())))
            return;
        child = std::move(next);
    }
}

// A name as XML attribute text: the five special characters and any
// character Shift_JIS lacks become references, so every valid face name
// (faceNameValid) and account text (accountTextValid) reads back.
std::wstring escapedAttribute(const std::wstring& name)
{
    std::wstring text;
    for (size_t i = 0; i < name.size(); ++i) {
        wchar_t c = name[i];
        // Each `continue` belongs to the for loop, so a character handled here skips the reference
        // code below.
        switch (c) {
        case L'&': text += L"&amp;"; continue;
        case L'<': text += L"&lt;"; continue;
        case L'>': text += L"&gt;"; continue;
        case L'"': text += L"&quot;"; continue;
        case L'\'': text += L"&apos;"; continue;
        }
        unsigned long codePoint = c;
        size_t length = 1;
        // A surrogate pair must become one reference, since XML allows none to a surrogate. D842
        // DFB7 gives 0x10000 + (0x42 << 10) + 0x3B7 = 0x20BB7, written "&#x20BB7;".
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000) {
            codePoint = 0x10000 + ((c - 0xD800UL) << 10) + (name[i + 1] - 0xDC00UL);
            length = 2;
        }
        std::wstring_view character(name.data() + i, length);
        if (c >= 0x20 && representable(character, codePageShiftJis)) {
            text += character;
        } else {
            wchar_t reference[16];
            std::swprintf(reference, 16, L"&#x%lX;", codePoint);
            text += reference;
        }
        // The loop itself steps over one unit; a pair needs one more.
        i += length - 1;
    }
    return text;
}

// The result must fit 512 units with its terminator. The longest variable text passed is the face
// name: at most 31 units after writableSettings, each growing to no more than 8 ("&#xFFFD;"), so
// 248.
std::wstring line(const wchar_t* format, ...)
{
    wchar_t buffer[512];
    va_list args;
    va_start(args, format);
    std::vswprintf(buffer, 512, format, args);
    va_end(args);
    return buffer;
}

// The record as the file can carry it: a value the reader would not take,
// which only code can have put there, is replaced by its default.
SettingsRecord writableSettings()
{
    // Works on a copy, so saving does not alter the settings in use.
    const SettingsRecord defaults = defaultSettings();
    SettingsRecord record = Settings;
    for (const NumberKey& key : numberKeys)
        if (!numberFits(key, record.*key.field))
            record.*key.field = defaults.*key.field;
    if (!barHoursFit(record.BarStartTime, record.BarEndTime)) {
        record.BarStartTime = defaults.BarStartTime;
        record.BarEndTime = defaults.BarEndTime;
    }
    if (!faceNameValid(record.BaseFontName))
        record.BaseFontName = defaults.BaseFontName;
    if (!numberFits(rokuyoKey, record.ShowRokuyo))
        record.ShowRokuyo = defaults.ShowRokuyo;
    if (!numberFits(eraYearsKey, record.YMHeadEra))
        record.YMHeadEra = defaults.YMHeadEra;
    if (!numberFits(syncAtStartKey, record.SyncAtStart))
        record.SyncAtStart = defaults.SyncAtStart;
    // Here an unusable user drops the address too, so the account is written whole or not at all.
    // An empty user is valid and stays.
    if (record.SyncUrl.empty() || !accountTextValid(record.SyncUrl) || !accountTextValid(record.SyncUser)) {
        record.SyncUrl.clear();
        record.SyncUser.clear();
    }
    return record;
}

}  // namespace

bool pathBesideProgram(wchar_t* buffer, std::size_t capacity, const wchar_t* fileName)
{
    if (capacity == 0)
        return false;
    std::wmemset(buffer, L'\0', capacity);
    unsigned long length = programFileName(buffer, static_cast<unsigned long>(capacity));
    // A length of 0 is a failure, and one that reaches the capacity means the path was cut short.
    if (length == 0 || length >= capacity)
        return false;
    // Finds the start of the last path part: a backslash counts only when something other than a
    // backslash or the end follows. For "C:\App\a.exe" the cut moves from 3 to 7, and the file
    // name replaces "a.exe".
    size_t cut = 0;
    for (size_t i = 0; buffer[i]; ++i)
        if (buffer[i] == L'\\' && buffer[i + 1] != L'\0' && buffer[i + 1] != L'\\')
            cut = i + 1;
    if (cut == 0)
        return false;
    size_t nameLength = std::wcslen(fileName);
    // The extra 1 is the terminator, which is copied along with the name.
    if (cut + nameLength + 1 > capacity)
        return false;
    std::wmemcpy(buffer + cut, fileName, nameLength + 1);
    return true;
}

void loadSettings()
{
    // Must come first: each early return below then leaves a complete record.
    setDefaultSettings();

    CLSID documentClass;
    if (FAILED(CLSIDFromProgID(L"Msxml2.DOMDocument", &documentClass)))
        return;
    ComRef<IXMLDOMDocument> document;
    if (FAILED(CoCreateInstance(documentClass, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, document.putVoid())))
        return;

    wchar_t path[MAX_PATH];
    if (!pathBesideProgram(path, MAX_PATH, settingsFileName))
        return;
    std::string bytes;
    std::wstring text;
    if (readWholeFile(path, bytes, nullptr, settingsFileLimit) != ReadResult::ok || !xmlDocumentText(bytes, text))
        return;
    OwnedBstr source(text.c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // Text that does not parse gives S_FALSE, which FAILED does not catch, so `loaded` is tested
    // as well.
    if (FAILED(document->loadXML(source.get(), &loaded)) || loaded != VARIANT_TRUE)
        return;
    readDocument(document.get());
}

bool saveSettings()
{
    wchar_t path[MAX_PATH];
    if (!pathBesideProgram(path, MAX_PATH, settingsFileName))
        return false;

    const SettingsRecord record = writableSettings();
    std::wstring text = line(L"%ls\r\n", L"<?xml version=\"1.0\" encoding=\"shift_jis\"?>");
    text += line(L"<%ls>\r\n", rootName);
    text += line(L"  <%ls \r\n", colourElement);
    for (const ColourKey& key : colourKeys) {
        COLORREF c = record.*key.field;
        // The table's last key also closes the element. 15 is its index, so it must change when
        // colourKeys grows, or the document is no longer well formed.
        const wchar_t* format =
            &key == &colourKeys[15] ? L"    %ls =\"%d,%d,%d\" />\r\n" : L"    %ls =\"%d,%d,%d\"\r\n";
        text += line(format, key.key, GetRValue(c), GetGValue(c), GetBValue(c));
    }
    text += line(L"  <%ls \r\n", modeElement);
    for (const NumberKey& key : numberKeys)
        text += line(L"    %ls =\"%d\"\r\n", key.key, record.*key.field);
    // The optional keys are written only when they differ from the default; loading starts from
    // the defaults, so an absent key reads back as the same value.
    if (record.ShowRokuyo != defaultSettings().ShowRokuyo)
        text += line(L"    %ls =\"%d\"\r\n", rokuyoKey.key, record.ShowRokuyo);
    if (record.YMHeadEra != defaultSettings().YMHeadEra)
        text += line(L"    %ls =\"%d\"\r\n", eraYearsKey.key, record.YMHeadEra);
    if (record.SyncAtStart != defaultSettings().SyncAtStart)
        text += line(L"    %ls =\"%d\"\r\n", syncAtStartKey.key, record.SyncAtStart);
    // The face name stays last because its line closes the element, whichever optional lines came
    // before it.
    text += line(L"    %ls =\"%ls\" />\r\n", faceNameKey, escapedAttribute(record.BaseFontName).c_str());
    if (!record.SyncUrl.empty()) {
        // Not through line(): an account text may be longer than its buffer.
        text += L"  <" + std::wstring(syncElement) + L" " + syncUrlKey + L" =\"" + escapedAttribute(record.SyncUrl) +
                L"\" " + syncUserKey + L" =\"" + escapedAttribute(record.SyncUser) + L"\" />\r\n";
    }
    text += line(L"</%ls>\r\n", rootName);

    return replaceFileContents(path, encodeText(text, codePageShiftJis));
}
