// The file steps: the right to change a file goes to one holder at a time,
// and a replacement through a symbolic link replaces the file it leads to.
#include "base/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Each test works in a folder of its own under the system's temporary directory, named after the
// test, so the two tests never see each other's files.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() /
                 ("mvbase-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that broke off before TearDown may have left files here, and an old link or backup
        // would change what the checks below find.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code error;
        // The overload with an error code doesn't throw, so a folder that can't be removed doesn't
        // fail a test that has passed.
        fs::remove_all(folder, error);
    }
    static std::string read(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void write(const fs::path& file, const std::string& bytes)
    {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    fs::path folder;
};

}  // namespace

TEST_F(FilesTest, OneHolderOfALockAtATime)
{
    const fs::path file = folder / "calendar.ics";
    FileLock first, second;
    ASSERT_TRUE(first.acquire(file, 0));
    EXPECT_FALSE(second.acquire(file, 50));
    EXPECT_FALSE(second.held());
    first.release();
    EXPECT_TRUE(second.acquire(file, 0));
    {
        // A holder that goes away gives the lock up.
        FileLock third;
        // second has to let go first, or third would be refused just as second was above.
        second.release();
        ASSERT_TRUE(third.acquire(file, 0));
    }
    // third was never released by hand. It went out of scope at the brace above, so this succeeds
    // only if its destructor gave the lock up.
    EXPECT_TRUE(first.acquire(file, 0));
    EXPECT_FALSE(first.acquire(folder / "missing" / "calendar.ics", 0));
}

TEST_F(FilesTest, AReplacementThroughALinkReplacesWhatItLeadsTo)
{
    fs::create_directories(folder / "elsewhere");
    const fs::path target = folder / "elsewhere" / "real.ics";
    const fs::path link = folder / "calendar.ics";
    write(target, "old");
    std::error_code error;
    // A relative link is resolved from the folder that holds it, not from the current directory,
    // so this one leads to elsewhere/real.ics under the test's folder.
    fs::create_symlink(fs::path("elsewhere") / "real.ics", link, error);
    if (error || !fs::is_symlink(link))
        GTEST_SKIP() << "no symbolic links here";
    // The temporary directory may itself be reached through a link, so the expected path is made
    // canonical too.
    EXPECT_EQ(resolvedFile(link), fs::canonical(target));
    ASSERT_TRUE(replaceFileContents(link, "new", true));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(target), "new");
    // The backup belongs beside the real file. One beside the link would mean that the link's own
    // path had been used.
    EXPECT_EQ(read(backupFileFor(target)), "old");
    EXPECT_FALSE(fs::exists(backupFileFor(link)));
    EXPECT_FALSE(fs::exists(temporaryFileFor(target)));
}
