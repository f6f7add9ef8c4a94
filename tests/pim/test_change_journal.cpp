// Undo and redo of the program's changes: each step taken back restores the
// file as it was before it, byte for byte, and is saved at once; what
// another program saved meanwhile stays.
#include "platform/pim/change_journal.h"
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

// A journal driven as the store drives it, over a tree in memory.
struct JournalOverTree {
    explicit JournalOverTree(pim::JournalLimits limits = {}) : journal(limits) {}

    void change(const std::string& calendarText)
    {
        const pim::EventTexts before = pim::eventTextsOf(root);
        root = pim::IcsComponent();
        ASSERT_EQ(pim::parseCalendarText(calendarText, root), pim::IcsParseResult::ok);
        journal.record(before, pim::eventTextsOf(root), root);
    }
    bool undo()
    {
        if (!journal.canUndo() || !journal.nextMatches(pim::eventTextsOf(root), true))
            return false;
        journal.applyNext(root, true);
        journal.undone();
        return true;
    }
    // What another program saves: the journal is not told.
    void otherProgram(const std::string& calendarText)
    {
        root = pim::IcsComponent();
        ASSERT_EQ(pim::parseCalendarText(calendarText, root), pim::IcsParseResult::ok);
    }
    std::string text() const { return pim::calendarFileText(root); }

    pim::ChangeJournal journal;
    pim::IcsComponent root;
};

// An event of `count` VEVENTs, each about a kilobyte, all of them naming
// `version`.
std::string bigEvent(const std::string& uid, int version, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += event(uid, "DTSTART:20090406T120000\r\nSUMMARY:版" + std::to_string(version) + "-" + std::to_string(i) +
                               "\r\nDESCRIPTION:" + std::string(1000, 'x') + "\r\n");
    return text;
}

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

// Another program changes an event between two of the program's steps on
// it: the later step goes back to the other program's version; the earlier
// one only once the event reads again as that step left it. Made again,
// each step finds the event as it found it the first time.
TEST_F(JournalTest, StepsOnEachSideOfAnotherProgramsChange)
{
    std::vector<std::string> files{readFile(file)};
    auto a = april("昼食");
    ASSERT_EQ(a->put_Start(ole(2009, 4, 6, 13)), resultOk);
    ASSERT_EQ(a->Save(), resultOk);
    files.push_back(readFile(file));
    std::string renamed = files.back();
    renamed.replace(renamed.find("SUMMARY:昼食"), std::string("SUMMARY:昼食").size(), "SUMMARY:昼食会");
    writeFile(file, renamed);
    files.push_back(renamed);
    auto b = april("昼食会");
    ASSERT_EQ(b->put_Start(ole(2009, 4, 6, 14)), resultOk);
    ASSERT_EQ(b->Save(), resultOk);
    files.push_back(readFile(file));

    ASSERT_EQ(app->Undo(), resultOk);
    EXPECT_EQ(readFile(file), files[2]);
    EXPECT_EQ(app->Undo(), pim::resultChangedMeanwhile);
    EXPECT_EQ(readFile(file), files[2]);
    writeFile(file, files[1]);  // the other program puts its change back
    ASSERT_EQ(app->Undo(), resultOk);
    EXPECT_EQ(readFile(file), files[0]);

    ASSERT_EQ(app->Redo(), resultOk);
    EXPECT_EQ(readFile(file), files[1]);
    EXPECT_EQ(app->Redo(), pim::resultChangedMeanwhile);
    writeFile(file, files[2]);
    ASSERT_EQ(app->Redo(), resultOk);
    EXPECT_EQ(readFile(file), files[3]);
}

// One step changing the same event more than once keeps what it found
// first and what it left last; one that ends where it began comes to
// nothing, even across another program's change before it.
TEST(ChangeJournalSteps, AnEventChangedAgainInTheSameStep)
{
    auto lunchAt = [](int hour) {
        return event("lunch@test", "DTSTART:20090406T" + std::to_string(hour) + "0000\r\nSUMMARY:昼食\r\n");
    };
    JournalOverTree calendar;
    calendar.otherProgram(calendarOf(lunchAt(12) + dinner));
    const std::string first = calendar.text();
    calendar.journal.begin();
    calendar.change(calendarOf(lunchAt(13) + dinner));
    calendar.change(calendarOf(lunchAt(14)));
    calendar.change(calendarOf(lunchAt(15) + weekly));
    calendar.journal.end();
    const std::string last = calendar.text();
    ASSERT_TRUE(calendar.undo());
    EXPECT_EQ(calendar.text(), first);
    EXPECT_FALSE(calendar.journal.canUndo());
    ASSERT_TRUE(calendar.journal.nextMatches(pim::eventTextsOf(calendar.root), false));
    calendar.journal.applyNext(calendar.root, false);
    calendar.journal.redone();
    EXPECT_EQ(calendar.text(), last);

    // Moved by another program, then moved and put back in one step.
    calendar.otherProgram(calendarOf(lunchAt(16) + weekly));
    calendar.journal.begin();
    calendar.change(calendarOf(lunchAt(17) + weekly));
    calendar.change(calendarOf(lunchAt(16) + weekly));
    calendar.journal.end();
    EXPECT_FALSE(calendar.undo());  // the step before still expects 15:00
    calendar.otherProgram(last);
    ASSERT_TRUE(calendar.undo());
    EXPECT_EQ(calendar.text(), first);
}

// Each change rewrites every VEVENT of a 1 MB series: the journal stays
// within 32 MB by dropping the oldest steps, holds each version once (a step
// costs one version, not two), and the steps it keeps go back exactly.
TEST(ChangeJournalLimits, OldestStepsGoPastThirtyTwoMegabytes)
{
    JournalOverTree calendar;
    const int versions = 40;
    std::vector<std::string> texts;
    for (int v = 0; v <= versions; ++v) {
        calendar.change(calendarOf(bigEvent("big@test", v, 1000)));
        EXPECT_LE(calendar.journal.bytes(), std::size_t{32} << 20) << v;
        texts.push_back(calendar.text());
    }
    const size_t versionBytes = texts.back().size();
    ASSERT_GT(versionBytes, size_t{1} << 20);
    int kept = 0;
    while (calendar.undo()) {
        ++kept;
        ASSERT_EQ(calendar.text(), texts[static_cast<size_t>(versions - kept)]) << kept;
    }
    EXPECT_FALSE(calendar.journal.canUndo());
    EXPECT_LT(kept, versions);
    EXPECT_GT(static_cast<size_t>(kept) * versionBytes, size_t{24} << 20);
}

// A command whose one step outgrows the journal is not kept at all, its
// later changes included (nothing half of it can be taken back); the next
// command is a step again.
TEST(ChangeJournalLimits, AStepThatOutgrowsTheJournalIsNotKept)
{
    JournalOverTree calendar(pim::JournalLimits{100, 256 << 10});
    const std::string small = event("small@test", "DTSTART:20090406T120000\r\nSUMMARY:小\r\n");
    calendar.change(calendarOf(small));
    ASSERT_TRUE(calendar.journal.canUndo());
    calendar.journal.begin();
    calendar.change(calendarOf(small + bigEvent("big@test", 1, 300)));
    EXPECT_FALSE(calendar.journal.canUndo());
    calendar.change(calendarOf(bigEvent("big@test", 1, 300)));
    calendar.journal.end();
    EXPECT_FALSE(calendar.journal.canUndo());
    EXPECT_LE(calendar.journal.bytes(), size_t{256} << 10);

    const std::string before = calendar.text();
    calendar.change(calendarOf(bigEvent("big@test", 1, 300) + small));
    ASSERT_TRUE(calendar.undo());
    EXPECT_EQ(calendar.text(), before);
    EXPECT_FALSE(calendar.journal.canUndo());
}
