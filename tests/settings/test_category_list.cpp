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

// Runs the category list against real files in a scratch folder. A test mounts the data folder,
// replaces or deletes pim\categories.txt, has readCategoryList fill the global categoryColours,
// and compares the snapshot that list() takes. Mounting comes first: after a failed mount the read
// returns IDS_EDB_SESSION_FAILED instead of 0. Settings, mount and list outlive a test, so SetUp
// restores the settings and TearDown unmounts and frees the list.
class CategoryListTest : public ::testing::Test {
protected:
    void SetUp() override { setDefaultSettings(); }
    void TearDown() override
    {
        unmountPimFolder();
        freeCategoryList();
    }

    // Copies the entries into plain pairs, so one comparison covers count, order, identifiers and
    // names, and the copy outlives the next read. A nameless entry shows as "(none)".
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

}  // namespace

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
    // The new text tells the two mounts apart: seeding again would bring back identifiers 1 to 4
    // instead of the single 7.
    folder.write(L"pim\\categories.txt", "7\tA\n");
    ASSERT_TRUE(mountPimFolder());
    ASSERT_EQ(readCategoryList(), 0);
    EXPECT_EQ(list(), (Entries{{7, L"A"}}));
}

TEST_F(CategoryListTest, DatabaseContent)
{
    // A line splits at its tab only when the text before it is empty or a number that fits 32
    // bits. 4294967296 is one too many, so that whole line, tab included, becomes a name with
    // identifier 0. A line with no name gives no entry.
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
        {"invalid UTF-8",
         "1\tA\xff"
         "B\n",
         {{1, L"A\xFFFD"
              L"B"}}},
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
    // Mounting has just seeded this file, so it can only be removed afterwards.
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
    // The last line has no line end, so the append has to supply one before its own. The new
    // identifier is one above the largest, 12 + 1 = 13, not one above the last line's 3.
    std::uint32_t identifier = 0;
    ASSERT_TRUE(appendCategory(L"旅行", &identifier));
    EXPECT_EQ(identifier, 13u);
    EXPECT_EQ(folder.read(L"pim\\categories.txt"), "# mine\r\n12\tA\r\n3\tB\n13\t" + toUtf8(L"旅行") + "\n");
    EXPECT_FALSE(appendCategory(L"a\tb"));
    EXPECT_FALSE(appendCategory(L""));
    ASSERT_EQ(readCategoryList(), 0);
    EXPECT_EQ(list(), (Entries{{12, L"A"}, {3, L"B"}, {13, L"旅行"}}));
}

// New categories go in with one write, after what the database holds; a
// device without a database keeps the names its colour file gave, and a
// database that cannot be written is reported and left as it was.
TEST_F(CategoryListTest, AddingCategories)
{
    // In the first row B is already there, the second 旅行 repeats and "a\tb" cannot be a name, so
    // only 13 and 14 are added and the call still succeeds. In the second the colour file's two
    // names take 1 and 2 before 趣味 gets 3.
    struct Case {
        const char* name;
        const char* database;  // nullptr: none
        std::vector<std::wstring> added;
        bool readOnly;
        bool ok;
        const char* after;  // the database afterwards; nullptr: none
    } cases[] = {
        {"appended after what is there",
         "# mine\r\n12\tA\r\n3\tB",
         {L"B", L"旅行", L"家族", L"旅行", L"a\tb"},
         false,
         true,
         "# mine\r\n12\tA\r\n3\tB\n13\t旅行\n14\t家族\n"},
        {"made with the colour file's names", nullptr, {L"趣味", L"仕事"}, false, true, "1\t仕事\n2\t重要\n3\t趣味\n"},
        {"nothing new, nothing made", nullptr, {L"重要"}, false, true, nullptr},
        {"read-only", "1\tA\n", {L"B"}, true, false, "1\tA\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(mountPimFolder()) << c.name;
        const std::wstring database = folder.file(L"pim\\categories.txt");
        // DeleteFileW refuses a read-only file, so the attribute goes first. The delete also
        // removes the database the first mount seeded.
        SetFileAttributesW(database.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(database.c_str());
        if (c.database)
            folder.write(L"pim\\categories.txt", c.database);
        folder.write(L"catcol.config", encodeText(L"仕事,255,0,0;\r\n重要,0,0,255;\r\n", codePageShiftJis));
        ASSERT_EQ(readCategoryList(), 0) << c.name;
        // Set after the read, so that only the write can fail.
        if (c.readOnly)
            SetFileAttributesW(database.c_str(), FILE_ATTRIBUTE_READONLY);
        Entries before = list();
        EXPECT_EQ(addCategories(c.added), c.ok) << c.name;
        if (c.after)
            EXPECT_EQ(folder.read(L"pim\\categories.txt"), c.after) << c.name;
        else
            EXPECT_FALSE(folder.exists(L"pim\\categories.txt")) << c.name;
        if (!c.ok) {
            EXPECT_EQ(list(), before) << c.name;
            continue;
        }
        // The list now is what the database gives when read again.
        Entries now = list();
        // Nameless fallback entries have no line in the database, so a second read could not
        // return them.
        std::erase_if(now, [](const auto& e) { return e.second == L"(none)"; });
        if (c.after) {
            ASSERT_EQ(readCategoryList(), 0) << c.name;
            EXPECT_EQ(now, list()) << c.name;
        }
        unmountPimFolder();
    }
}
