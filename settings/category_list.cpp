/*
 * Joins two sources into one list: the category database gives the order, identifiers and names,
 * then the colour file adds colours by name. When the database cannot be opened, blank entries are
 * made and the colour file supplies their names as well. That case is remembered in
 * listWithoutDatabase, which addCategories uses to decide whether the names already listed must be
 * offered to a database made at that moment.
 */
#include "settings/category_list.h"

#include "platform/pim_volume.h"
#include "res/resource.h"
#include "settings/colour_file.h"
#include "settings/settings.h"

#include <new>
#include <unordered_set>
#include <vector>

namespace {
// Entries made when the device has no category database to open.
const int blankEntryCount = 4;
// The list holds those entries, not the database's.
bool listWithoutDatabase = false;
}  // namespace

void freeCategoryList()
{
    categoryColours.clear();
}

CategoryColour* appendCategoryColour()
{
    try {
        CategoryColour& entry = categoryColours.emplace_back();
        entry.colour = Settings.YoteiDefFg;
        return &entry;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int readCategoryList()
{
    // Clearing comes before the checks, so a failed read does not leave the former entries behind;
    // pointers to them end here.
    freeCategoryList();
    if (!pimFolderMounted())
        return IDS_EDB_SESSION_FAILED;
    try {
        std::vector<CategoryRecord> records;
        listWithoutDatabase = !readCategoryDatabase(records);
        if (listWithoutDatabase) {
            for (int i = 0; i < blankEntryCount; ++i)
                if (!appendCategoryColour())
                    return IDS_OUT_OF_MEMORY;
            // The blank entries must exist first, since the fallback names those it finds without
            // a name.
            readCategoryColours(true);
            return 0;
        }
        for (CategoryRecord& record : records) {
            CategoryColour* entry = appendCategoryColour();
            if (!entry)
                return IDS_OUT_OF_MEMORY;
            entry->identifier = record.identifier;
            entry->name = std::move(record.name);
        }
    } catch (const std::bad_alloc&) {
        return IDS_OUT_OF_MEMORY;
    }
    readCategoryColours(false);
    return 0;
}

bool addCategories(const std::vector<std::wstring>& names)
{
    std::unordered_set<std::wstring> known;
    for (const CategoryColour& entry : categoryColours)
        if (entry.name)
            known.insert(*entry.name);
    std::vector<std::wstring> fresh;
    // The insert is tested last, so it sees only usable names; it fails for a name already listed
    // and for a repeat within `names`, so "A", "A" adds one.
    for (const std::wstring& name : names)
        if (!name.empty() && name.find_first_of(L"\t\r\n") == std::wstring::npos && known.insert(name).second)
            fresh.push_back(name);
    if (fresh.empty())
        return true;
    // Without a database the list's names came from the colour file; the
    // database made now keeps them, in the list's order.
    std::vector<CategoryColour*> named;
    std::vector<std::wstring> namesIfNew;
    if (listWithoutDatabase)
        for (CategoryColour& entry : categoryColours)
            if (entry.name && !entry.name->empty()) {
                named.push_back(&entry);
                namesIfNew.push_back(*entry.name);
            }
    std::vector<std::uint32_t> identifiers, identifiersIfNew;
    // The database is written before the list changes, so a failure can return with the list
    // untouched.
    if (!appendCategories(fresh, &identifiers, namesIfNew, &identifiersIfNew))
        return false;
    if (!identifiersIfNew.empty()) {
        for (size_t i = 0; i < named.size(); ++i)
            named[i]->identifier = identifiersIfNew[i];
        listWithoutDatabase = false;
    }
    for (size_t i = 0; i < fresh.size(); ++i) {
        // The names are already stored by now, so lack of memory only shortens the list and the
        // result stays true.
        CategoryColour* entry = appendCategoryColour();
        if (!entry)
            break;
        entry->identifier = identifiers[i];
        entry->name = fresh[i];
    }
    return true;
}
