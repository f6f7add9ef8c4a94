// Every row of the two-way sync's rules, as one table: what the last sync
// left (S), what the store holds (L) and what the server holds (R), and what
// the sync does. "A" is the content both sides last held, "B" and "C" other
// contents.
#include "sync/sync_rules.h"

#include <gtest/gtest.h>

namespace {

using dav::UidAction;
using dav::UidFacts;

struct Row {
    const char* what;
    const char* synced;  // nullptr: no entry; "": one the store could not read
    const char* local;   // nullptr: not in the store
    UidFacts::There there;
    const char* server;  // the changed version's content
    UidAction action;
};

const Row rows[] = {
    // Nothing new on the server.
    {"unchanged on both sides", "A", "A", UidFacts::unchanged, "", UidAction::none},
    {"changed here", "A", "B", UidFacts::unchanged, "", UidAction::pushChange},
    {"deleted here", "A", nullptr, UidFacts::unchanged, "", UidAction::deleteThere},
    {"new here", nullptr, "B", UidFacts::unchanged, "", UidAction::pushNew},
    {"kept on the server only, still not here", "", nullptr, UidFacts::unchanged, "", UidAction::none},
    // The store's new version replaces the one it could not read (If-Match:
    // the server's, unchanged, is the one the state names).
    {"kept on the server only, made here since", "", "B", UidFacts::unchanged, "", UidAction::pushChange},
    {"never anywhere", nullptr, nullptr, UidFacts::unchanged, "", UidAction::none},
    // The server's version changed.
    {"changed there", "A", "A", UidFacts::changed, "B", UidAction::takeTheirs},
    {"respelled there", "A", "A", UidFacts::changed, "A", UidAction::keepState},
    {"changed on both sides alike", "A", "B", UidFacts::changed, "B", UidAction::keepState},
    {"changed on both sides", "A", "B", UidFacts::changed, "C", UidAction::conflict},
    {"deleted here, changed there", "A", nullptr, UidFacts::changed, "B", UidAction::takeTheirs},
    {"deleted here, respelled there", "A", nullptr, UidFacts::changed, "A", UidAction::deleteThere},
    {"new there", nullptr, nullptr, UidFacts::changed, "B", UidAction::takeTheirs},
    {"new on both sides alike (no state)", nullptr, "B", UidFacts::changed, "B", UidAction::keepState},
    {"new on both sides (no state)", nullptr, "B", UidFacts::changed, "C", UidAction::conflict},
    {"kept on the server only, changed there", "", nullptr, UidFacts::changed, "B", UidAction::takeTheirs},
    // The server says it is gone.
    {"deleted there", "A", "A", UidFacts::gone, "", UidAction::deleteHere},
    {"deleted there, changed here", "A", "B", UidFacts::gone, "", UidAction::pushNew},
    {"deleted on both sides", "A", nullptr, UidFacts::gone, "", UidAction::forgetState},
    {"kept on the server only, deleted there", "", nullptr, UidFacts::gone, "", UidAction::forgetState},
};

UidFacts factsOf(const Row& row)
{
    UidFacts facts;
    facts.synced = row.synced != nullptr;
    facts.syncedHash = row.synced ? row.synced : "";
    facts.here = row.local != nullptr;
    facts.localHash = row.local ? row.local : "";
    facts.there = row.there;
    facts.serverHash = row.server;
    return facts;
}

TEST(SyncRules, EachEventAsTheTableSays)
{
    for (const Row& row : rows)
        EXPECT_EQ(dav::decideUid(factsOf(row)), row.action) << row.what;
}

// A push the server refused: what it holds now decides.
TEST(SyncRules, ARefusedPushMeetsWhatTheServerHolds)
{
    using dav::RefusalAction;
    struct Refusal {
        const char* what;
        bool removal;
        bool stillHere;
        const char* there;  // nullptr: nothing there
        RefusalAction action;
    };
    const Refusal refusals[] = {
        {"a deletion of what is gone", true, false, nullptr, RefusalAction::forgetState},
        {"a deletion of what was respelled", true, false, "A", RefusalAction::deleteAgain},
        {"a deletion of what was changed", true, false, "B", RefusalAction::takeTheirs},
        {"a change of what is gone", false, true, nullptr, RefusalAction::pushNewAgain},
        {"a change the server holds already", false, true, "A", RefusalAction::keepState},
        {"a change of what was changed too", false, true, "B", RefusalAction::conflict},
        {"a change no longer here", false, false, "B", RefusalAction::none},
    };
    for (const Refusal& r : refusals) {
        dav::RefusalFacts facts;
        facts.removal = r.removal;
        facts.pushedHash = "A";
        facts.stillHere = r.stillHere;
        facts.present = r.there != nullptr;
        facts.hash = r.there ? r.there : "";
        EXPECT_EQ(dav::decideRefusal(facts), r.action) << r.what;
    }
}

TEST(SyncRules, ABulkDeletionIsMostOfASideAndMoreThanTen)
{
    struct Case {
        int count, of;
        bool bulk;
    };
    const Case cases[] = {{10, 10, false}, {11, 11, true},   {11, 22, false},
                          {12, 22, true},  {600, 600, true}, {0, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(dav::isBulkDeletion(c.count, c.of), c.bulk) << c.count << " of " << c.of;
}

}  // namespace
