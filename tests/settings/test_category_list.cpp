// The category list over the data folder: mounting, the seeded database,
// what bad database content gives, and new categories.

#include "base/code_pages.h"
#include "base/utf8.h"
#include "platform/pim_volume.h"
#include "res/resource.h"
#include "settings/category_list.h"
#include "settings/settings.h"
#include "tests/support/scratch_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

class CategoryListTest : public ::testing::Test {
protected:
    void SetUp() override { setDefaultSettings(); }
    void TearDown() override
    {
        unmountPimFolder();
        freeCategoryList();
    }

    std::vector<std::pair<std::uint32_t, std::wstring>> list() const
    {
        std::vector<std::pair<std::uint32_t, std::wstring>> entries;
        for (const CategoryColour& entry : categoryColours)
            entries.emplace_back(entry.identifier, entry.name.value_or(L"(none)"));
        return entries;
    }

    ScratchFolder folder;
};

using Entries = std::vector<std::pair<std::uint32_t, std::wstring>>;

} // namespace

TEST_F(CategoryListTest, FirstRunCreatesTheDataFolderWithEverydayCategories)
{
    ASSERT_TRUE(mountPimFolder());
    EXPECT_TRUE(folder.exists(L"pim\\categories.txt"));
    ASSERT_EQ(readCategoryList(), 0);
    EXPECT_EQ(list(), (Entries{{1, L"仕事"}, {2, L"個人"}, {3, L"休日"}, {4, L"重要"}}));
    for (const CategoryColour& entry : categoryColours)
        EXPECT_EQ(entry.colour, Settings.YoteiDefFg);

    // A second mount opens the folder as it is.
    unmountPimFolder();
    folder.write(L"pim\\categories.txt", "7\tA\n");
    ASSERT_TRUE(mountPimFolder());
    ASSERT_EQ(readCategoryList(), 0);
    EXPECT_EQ(list(), (Entries{{7, L"A"}}));
}

TEST_F(CategoryListTest, DatabaseContent)
{
    struct Case {
        const char* name;
        std::string text;
        Entries entries;
    } cases[] = {
        {"empty", "", {}},
        {"comments, blanks, CRLF", "# mine\r\n\r\n5\t旅行\r\n", {{5, L"旅行"}}},
        {"no identifier", "旅行\n\t家族\nx1\t友人\n", {{0, L"旅行"}, {0, L"家族"}, {0, L"x1\t友人"}}},
        {"duplicate identifiers keep both", "3\tA\n3\tB\n", {{3, L"A"}, {3, L"B"}}},
        {"identifier only", "9\t\n", {}},
        {"99 characters kept whole", "1\t" + std::string(99, 'n') + "\n", {{1, std::wstring(99, L'n')}}},
        {"longer names cut at 99", "1\t" + std::string(150, 'n') + "\n", {{1, std::wstring(99, L'n')}}},
        {"invalid UTF-8", "1\tA\xff" "B\n", {{1, L"A\xFFFD" L"B"}}},
        {"too large identifier", "4294967296\tA\n", {{0, L"4294967296\tA"}}},
    };
    ASSERT_TRUE(mountPimFolder());
    for (const Case& c : cases) {
        folder.write(L"pim\\categories.txt", c.text);
        ASSERT_EQ(readCategoryList(), 0) << c.name;
        EXPECT_EQ(list(), c.entries) << c.name;
    }
}

TEST_F(CategoryListTest, MissingDatabaseGivesFourEntriesNamedByTheColourFile)
{
    ASSERT_TRUE(mountPimFolder());
    DeleteFileW(folder.file(L"pim\\categories.txt").c_str());
    folder.write(L"catcol.config", encodeText(L"旅行,0,0,255;\r\n", codePageShiftJis));
    ASSERT_EQ(readCategoryList(), 0);
    EXPECT_EQ(list(), (Entries{{0, L"旅行"}, {0, L"(none)"}, {0, L"(none)"}, {0, L"(none)"}}));
    EXPECT_EQ(categoryColours[0].colour, RGB(0, 0, 255));
    EXPECT_EQ(categoryColours[1].colour, Settings.YoteiDefFg);
}

TEST_F(CategoryListTest, MountFailsWhenAFileStandsInTheWay)
{
    folder.write(L"pim", "not a folder");
    EXPECT_FALSE(mountPimFolder());
    EXPECT_EQ(readCategoryList(), IDS_EDB_SESSION_FAILED);
    EXPECT_EQ(folder.read(L"pim"), "not a folder");
}

TEST_F(CategoryListTest, AppendingACategoryKeepsWhatWasThere)
{
    ASSERT_TRUE(mountPimFolder());
    folder.write(L"pim\\categories.txt", "# mine\r\n12\tA\r\n3\tB");
    std::uint32_t identifier = 0;
    ASSERT_TRUE(appendCategory(L"旅行", &identifier));
    EXPECT_EQ(identifier, 13u);
    EXPECT_EQ(folder.read(L"pim\\categories.txt"), "# mine\r\n12\tA\r\n3\tB\n13\t" + toUtf8(L"旅行") + "\n");
    EXPECT_FALSE(appendCategory(L"a\tb"));
    EXPECT_FALSE(appendCategory(L""));
    ASSERT_EQ(readCategoryList(), 0);
    EXPECT_EQ(list(), (Entries{{12, L"A"}, {3, L"B"}, {13, L"旅行"}}));
}
