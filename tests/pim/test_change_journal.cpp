// Undo and redo of the program's changes: each step taken back restores the
// file as it was before it, byte for byte, and is saved at once; what
// another program saved meanwhile stays.
#include "store_fixture.h"

using namespace pimtest;
using pim::resultOk;

namespace {

const std::string lunch = event("lunch@test", "DTSTART:20090406T120000\r\nDTEND:20090406T130000\r\nSUMMARY:昼食\r\n");
const std::string weekly =
    event("weekly@test", "DTSTART:20090407T090000\r\nDTEND:20090407T100000\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:朝会\r\n");
const std::string dinner = event("dinner@test", "DTSTART:20090408T190000\r\nDTEND:20090408T200000\r\nSUMMARY:夕食\r\n");

class JournalTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        options.keepJournal = true;
        writeFile(file, calendarOf(lunch + weekly + dinner));
        ASSERT_EQ(open(), resultOk);
    }

    // The April item whose subject is `subject` (the first of a series).
    std::shared_ptr<pim::Appointment> april(const char* subject)
    {
        for (auto& a : month(2009, 4))
            if (seen(*a).subject == subject)
                return a;
        ADD_FAILURE() << "no " << subject;
        return nullptr;
    }
};

}  // namespace

// New, edit, delete of one occurrence, paste of a copy; each taken back in
// turn, then two made again: the file after each step is the one it was.
TEST_F(JournalTest, StepsTakenBackAndMadeAgainRestoreTheFile)
{
    std::vector<std::string> files{readFile(file)};
    const std::vector<std::function<pim::HResult()>> changes = {
        [&] {
            std::shared_ptr<pim::Appointment> created;
            EXPECT_EQ(app->CreateItem(pim::appointmentItem, created), resultOk);
            EXPECT_EQ(created->put_Start(ole(2009, 4, 10, 15)), resultOk);
            return created->Save();
        },
        [&] {
            auto a = april("昼食");
            EXPECT_EQ(a->put_Start(ole(2009, 4, 6, 13)), resultOk);
            return a->Save();
        },
        [&] {
            // 朝会 on the 14th alone.
            for (auto& a : month(2009, 4))
                if (seen(*a).start == "20090414T090000")
                    return a->Delete();
            return pim::resultNotFound;
        },
        [&] {
            std::shared_ptr<pim::Appointment> copy;
            EXPECT_EQ(april("夕食")->Copy(copy), resultOk);
            EXPECT_EQ(copy->put_Start(ole(2009, 4, 20, 19)), resultOk);
            return copy->Save();
        },
    };
    for (const auto& change : changes) {
        ASSERT_EQ(change(), resultOk);
        files.push_back(readFile(file));
        ASSERT_NE(files.back(), files[files.size() - 2]);
    }
    EXPECT_TRUE(app->CanUndo());
    EXPECT_FALSE(app->CanRedo());
    for (size_t k = files.size() - 1; k > 0; --k) {
        ASSERT_EQ(app->Undo(), resultOk) << k;
        EXPECT_EQ(readFile(file), files[k - 1]) << "after taking back step " << k;
    }
    EXPECT_FALSE(app->CanUndo());
    EXPECT_LT(app->Undo(), 0);
    for (size_t k = 1; k <= 2; ++k) {
        ASSERT_EQ(app->Redo(), resultOk) << k;
        EXPECT_EQ(readFile(file), files[k]) << "after making step " << k << " again";
    }
    EXPECT_TRUE(app->CanRedo());
    // What the store shows follows the file.
    EXPECT_EQ(monthSummary(2009, 4).size(), 7u);

    // A new change forgets the steps taken back.
    ASSERT_EQ(april("夕食")->Delete(), resultOk);
    EXPECT_FALSE(app->CanRedo());
    ASSERT_EQ(app->Undo(), resultOk);
    EXPECT_EQ(readFile(file), files[2]);
}

// Undo works on the file as it is: an event another program added meanwhile
// stays; one it changed since is not overwritten, and the step stays.
TEST_F(JournalTest, UndoKeepsWhatOthersSavedMeanwhile)
{
    auto a = april("昼食");
    ASSERT_EQ(a->put_Start(ole(2009, 4, 6, 14)), resultOk);
    ASSERT_EQ(a->Save(), resultOk);
    ASSERT_EQ(april("夕食")->Delete(), resultOk);

    // Another program adds an event at the end of the file.
    const std::string other = event("other@test", "DTSTART:20090409T080000\r\nDTEND:20090409T090000\r\nSUMMARY:外\r\n");
    std::string text = readFile(file);
    text.insert(text.rfind("END:VCALENDAR"), other);
    writeFile(file, text);
    ASSERT_EQ(app->Undo(), resultOk);  // 夕食 comes back, line for line
    const std::string restored = readFile(file);
    EXPECT_NE(restored.find(other), std::string::npos);
    EXPECT_NE(restored.find(dinner), std::string::npos);

    // Another program changes 昼食, which the remaining step moved.
    std::string changed = restored;
    const size_t at = changed.find("SUMMARY:昼食");
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, std::string("SUMMARY:昼食").size(), "SUMMARY:昼食会");
    writeFile(file, changed);
    EXPECT_EQ(app->Undo(), pim::resultChangedMeanwhile);
    EXPECT_EQ(readFile(file), changed);
    EXPECT_TRUE(app->CanUndo());
}

// The changes of one command (a step begun and ended around them) go back
// together; a change of a deleted-then-restored event keeps its place.
TEST_F(JournalTest, ChangesOfOneStepGoBackTogether)
{
    const std::string before = readFile(file);
    app->BeginStep();
    ASSERT_EQ(april("昼食")->Delete(), resultOk);
    app->BeginStep();  // nested: still the same step
    std::shared_ptr<pim::Appointment> copy;
    ASSERT_EQ(april("夕食")->Copy(copy), resultOk);
    ASSERT_EQ(copy->put_Start(ole(2009, 4, 6, 12)), resultOk);
    ASSERT_EQ(copy->Save(), resultOk);
    app->EndStep();
    ASSERT_EQ(april("夕食")->Delete(), resultOk);
    app->EndStep();
    ASSERT_EQ(app->Undo(), resultOk);
    EXPECT_EQ(readFile(file), before);
    EXPECT_FALSE(app->CanUndo());
    ASSERT_EQ(app->Redo(), resultOk);
    EXPECT_EQ(monthSummary(2009, 4).size(), 5u);  // the copy and four 朝会
}
