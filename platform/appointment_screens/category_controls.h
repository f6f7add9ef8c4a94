// The editor's 分類 page: the device's categories (from the category
// database) as a list to tick, the appointment's own among them, and a box to
// add a new one, which the category database keeps once the editor's OK is
// pressed.
#pragma once

#include "platform/appointment_screens/page_layout.h"

#include <windows.h>

#include <string>
#include <vector>

struct CategoryControls {
    HWND list = nullptr, name = nullptr, add = nullptr;
    std::vector<std::wstring> shown;  // the appointment's categories, in their order
    std::vector<std::wstring> added;  // named in the box, not yet in the database
    std::vector<LayoutRow> rows;
};

// Makes the page's controls: the database's categories in its order, then
// those of the appointment the database lacks; the appointment's ticked.
void makeCategoryControls(HWND dialog, CategoryControls& c, const std::vector<std::wstring>& chosen);

// After the page was laid out: the list's one column as wide as the list.
void fitCategoryColumn(CategoryControls& c);

// 追加: the name in the box joins the list, ticked (a name the list has
// already is ticked there). False with a message when the name cannot be a
// category.
bool addNamedCategory(CategoryControls& c, const wchar_t*& message);

// The categories ticked: those of the appointment that still are, in their
// order, then the others in the list's order.
std::vector<std::wstring> chosenCategories(const CategoryControls& c);

// Writes the categories added on this page to the category database; false
// when one could not be written (the others stay written).
bool keepAddedCategories(CategoryControls& c);
