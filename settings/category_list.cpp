#include "settings/category_list.h"

#include "platform/pim_volume.h"
#include "res/resource.h"
#include "settings/colour_file.h"
#include "settings/settings.h"

#include <new>
#include <vector>

namespace {
// Entries made when the device has no category database to open.
const int blankEntryCount = 4;
}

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
    freeCategoryList();
    if (!pimFolderMounted())
        return IDS_EDB_SESSION_FAILED;
    try {
        std::vector<CategoryRecord> records;
        if (!readCategoryDatabase(records)) {
            for (int i = 0; i < blankEntryCount; ++i)
                if (!appendCategoryColour())
                    return IDS_OUT_OF_MEMORY;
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
