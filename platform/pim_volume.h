// The device's PIM volume and its category database, on a desktop: the data
// folder "pim" beside the executable, and in it "categories.txt".
//
// categories.txt is UTF-8 text, one category per line in the device's order:
//     <identifier><TAB><name>
// with the identifier a decimal 32-bit number. Lines starting with '#' and
// blank lines are passed over. A line without a valid identifier still names
// a category (identifier 0); a name longer than 99 characters is cut there,
// as the device's database would hold it; invalid UTF-8 reads as U+FFFD.
// Reading never changes the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern const wchar_t pimFolderName[];         // "pim"
extern const wchar_t categoryDatabaseName[];  // "categories.txt"

// Opens the data folder, creating it (and seeding the category database) on
// a first run. False when it can neither be created nor opened.
bool mountPimFolder();
void unmountPimFolder();
bool pimFolderMounted();

// The data folder's full path with a trailing backslash ("" when unmounted).
std::wstring pimFolderPath();

struct CategoryRecord {
    std::uint32_t identifier;
    std::wstring name;
};

const size_t longestCategoryName = 99;

// False when the database is missing or cannot be read.
bool readCategoryDatabase(std::vector<CategoryRecord>& records);

// Appends a category with a fresh identifier (one more than the largest in
// use). False when the name is empty, holds a line break or tab, or the file
// cannot be written; the database is then unchanged.
bool appendCategory(const std::wstring& name, std::uint32_t* identifier = nullptr);

// Appends the categories `names` in one write, with fresh identifiers in
// turn; the identifiers go to `identifiers` (one per name). When there is no
// database yet, the one made holds `namesIfNew` first, then `names`, with
// `identifiersIfNew` for the first ones. False when a name is empty or holds a
// line break or tab, or the file cannot be written (a read-only database);
// the database is then unchanged. The companion and the program may append
// at the same time: the database is read and written under its lock.
bool appendCategories(const std::vector<std::wstring>& names, std::vector<std::uint32_t>* identifiers = nullptr,
                      const std::vector<std::wstring>& namesIfNew = {},
                      std::vector<std::uint32_t>* identifiersIfNew = nullptr);
