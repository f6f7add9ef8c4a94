#include "platform/appointment_screens/category_controls.h"

#include "platform/appointment_screens/screen_dialog.h"
#include "platform/appointment_screens/screen_ids.h"
#include "platform/pim_volume.h"

#include <commctrl.h>

#include <algorithm>

namespace {

int itemCount(HWND list)
{
    return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

std::wstring itemText(HWND list, int item)
{
    wchar_t text[longestCategoryName + 2] = {};
    LVITEMW get = {};
    get.iSubItem = 0;
    get.pszText = text;
    get.cchTextMax = static_cast<int>(std::size(text));
    SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&get));
    return text;
}

bool ticked(HWND list, int item)
{
    // The state image's index sits in bits 12 to 15, and a list with tick boxes uses image 1 for
    // unticked and 2 for ticked. A ticked item therefore reads 0x2000, which shifted by 12 gives
    // 2.
    return ((SendMessageW(list, LVM_GETITEMSTATE, item, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

void setTicked(HWND list, int item)
{
    LVITEMW state = {};
    // The mask names the state image alone, so the item's selection and focus stay as they are.
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = INDEXTOSTATEIMAGEMASK(2);
    SendMessageW(list, LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&state));
}

// Ticked, selected and in view, as an added name is.
void tick(HWND list, int item)
{
    LVITEMW state = {};
    state.stateMask = LVIS_STATEIMAGEMASK | LVIS_SELECTED | LVIS_FOCUSED;
    state.state = INDEXTOSTATEIMAGEMASK(2) | LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&state));
    SendMessageW(list, LVM_ENSUREVISIBLE, item, FALSE);
}

int appendItem(HWND list, const std::wstring& name, bool on)
{
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    // The current count as index puts the item at the end. The control answers with the index it
    // used, or -1 on failure, in which case nothing is ticked.
    item.iItem = itemCount(list);
    item.pszText = const_cast<wchar_t*>(name.c_str());
    int at = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (at >= 0 && on)
        setTicked(list, at);
    return at;
}

// The device compares category names without letter case (the colours
// find theirs so).
bool sameName(const std::wstring& a, const std::wstring& b)
{
    return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

int itemNamed(HWND list, const std::wstring& name)
{
    for (int i = 0; i < itemCount(list); ++i)
        if (sameName(itemText(list, i), name))
            return i;
    return -1;
}

std::wstring trimmed(const std::wstring& text)
{
    // U+3000 is the full-width space of Japanese text, trimmed like an ordinary blank.
    const wchar_t* blanks = L" \t\u3000";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::wstring::npos)
        return std::wstring();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

void makeCategoryControls(HWND dialog, CategoryControls& c, const std::vector<std::wstring>& chosen)
{
    c.shown = chosen;
    c.list = addControl(dialog, WC_LISTVIEWW, L"",
                        LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP |
                            WS_GROUP,
                        categoryListId);
    SendMessageW(c.list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    LVCOLUMNW column = {};
    column.mask = LVCF_WIDTH;
    column.cx = px(200);
    SendMessageW(c.list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    std::vector<CategoryRecord> records;
    readCategoryDatabase(records);
    for (const CategoryRecord& record : records)
        if (itemNamed(c.list, record.name) < 0)
            appendItem(c.list, record.name, false);
    for (const std::wstring& name : chosen) {
        int at = itemNamed(c.list, name);
        if (at < 0)
            appendItem(c.list, name, true);
        else
            setTicked(c.list, at);
    }
    if (itemCount(c.list) > 0) {
        LVITEMW focus = {};
        focus.stateMask = LVIS_FOCUSED;
        focus.state = LVIS_FOCUSED;
        SendMessageW(c.list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&focus));
        SendMessageW(c.list, LVM_ENSUREVISIBLE, 0, FALSE);
    }
    HWND label = addControl(dialog, L"STATIC", L"新規", SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX | WS_GROUP, -1);
    c.name = addControl(dialog, L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, newCategoryId, WS_EX_CLIENTEDGE);
    SendMessageW(c.name, EM_LIMITTEXT, longestCategoryName, 0);
    c.add = addControl(dialog, L"BUTTON", L"追加", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, addCategoryId);
    LayoutRow listRow;
    listRow.cells = {{c.list, 0}};
    listRow.height = 0;
    // The list takes what the new name's row under it leaves.
    c.rows = {listRow, labelledRow(label, {{c.name, 0}, {c.add, 48}})};
}

// Call this once the list has its size, and again when that changes. Room for a vertical scroll
// bar is left free, so that its appearance does not make the column too wide: a client width of
// 240 and a bar of 16 give 224.
void fitCategoryColumn(CategoryControls& c)
{
    RECT client;
    GetClientRect(c.list, &client);
    SendMessageW(c.list, LVM_SETCOLUMNWIDTH, 0, client.right - GetSystemMetrics(SM_CXVSCROLL));
}

// On false, `message` points to the text to show, a literal that needs no freeing, and the field
// keeps what was typed. On true the name's row is ticked and the field emptied; `message` is then
// left untouched.
bool addNamedCategory(CategoryControls& c, const wchar_t*& message)
{
    const std::wstring name = trimmed(controlText(c.name));
    if (name.empty()) {
        message = L"追加する分類の名前を入れてください。";
        return false;
    }
    // The program keeps an appointment's categories as one text with commas
    // between them, and the colour file separates its records with ";".
    if (name.find_first_of(L",;") != std::wstring::npos) {
        message = L"分類の名前に「,」と「;」は使えません。";
        return false;
    }
    // A name already listed is ticked instead of doubled: typing "work" when "Work" has a row
    // ticks that row and adds nothing to the names awaiting storage.
    int at = itemNamed(c.list, name);
    if (at < 0) {
        at = appendItem(c.list, name, true);
        c.added.push_back(name);
    }
    tick(c.list, at);
    SetWindowTextW(c.name, L"");
    return true;
}

// Returns the ticked names, those first shown in their old order and then the others in list
// order. With B, A shown at first and A, B, C ticked in the list, the result is B, A, C.
std::vector<std::wstring> chosenCategories(const CategoryControls& c)
{
    std::vector<std::wstring> ticks;
    for (int i = 0; i < itemCount(c.list); ++i)
        if (ticked(c.list, i))
            ticks.push_back(itemText(c.list, i));
    std::vector<std::wstring> chosen;
    // This comparison is exact, unlike the one that matches rows: a shown "work" whose row reads
    // "Work" is passed over here and comes back as "Work" from the loop below.
    for (const std::wstring& name : c.shown)
        if (std::find(ticks.begin(), ticks.end(), name) != ticks.end())
            chosen.push_back(name);
    for (const std::wstring& name : ticks)
        if (std::find(chosen.begin(), chosen.end(), name) == chosen.end())
            chosen.push_back(name);
    return chosen;
}

// Each name leaves the waiting list once it is known or appended. After a false answer the failed
// name and those behind it are still there, so another call goes on from that point.
bool keepAddedCategories(CategoryControls& c)
{
    std::vector<CategoryRecord> records;
    readCategoryDatabase(records);
    while (!c.added.empty()) {
        const std::wstring& name = c.added.front();
        // Looked up again here, as a waiting name may have entered the database since the list was
        // filled.
        bool known = std::any_of(records.begin(), records.end(),
                                 [&](const CategoryRecord& r) { return sameName(r.name, name); });
        if (!known && !appendCategory(name))
            return false;
        // `name` refers to this element, so the erase must come after its last use.
        c.added.erase(c.added.begin());
    }
    return true;
}
