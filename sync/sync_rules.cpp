#include "sync/sync_rules.h"

namespace dav {

bool changedHere(const UidFacts& facts)
{
    if (!facts.synced)
        return facts.here;
    // A synced event with no hash is one the store could not read: it was
    // never here, so its absence is no deletion.
    if (facts.syncedHash.empty())
        return facts.here;
    return !facts.here || facts.localHash != facts.syncedHash;
}

UidAction decideUid(const UidFacts& facts)
{
    const bool mine = changedHere(facts);
    switch (facts.there) {
    case UidFacts::changed:
        if (!mine)
            return facts.here && facts.serverHash == facts.localHash ? UidAction::keepState : UidAction::takeTheirs;
        if (!facts.here)
            // Deleted here: unless only the server's spelling changed, its
            // change comes back.
            return facts.serverHash == facts.syncedHash ? UidAction::deleteThere : UidAction::takeTheirs;
        return facts.serverHash == facts.localHash ? UidAction::keepState : UidAction::conflict;
    case UidFacts::gone:
        if (!facts.here)
            return UidAction::forgetState;
        // Changed here, deleted there: the change goes back as new.
        return mine ? UidAction::pushNew : UidAction::deleteHere;
    case UidFacts::unchanged: break;
    }
    if (!mine)
        return UidAction::none;
    if (!facts.synced)
        return UidAction::pushNew;
    return facts.here ? UidAction::pushChange : UidAction::deleteThere;
}

RefusalAction decideRefusal(const RefusalFacts& facts)
{
    if (!facts.present)
        return facts.removal ? RefusalAction::forgetState : RefusalAction::pushNewAgain;
    if (facts.removal)
        return facts.hash == facts.pushedHash ? RefusalAction::deleteAgain : RefusalAction::takeTheirs;
    if (!facts.stillHere)
        return RefusalAction::none;
    return facts.hash == facts.pushedHash ? RefusalAction::keepState : RefusalAction::conflict;
}

// A calendar emptied on one side is far more often a restore, a reset or a
// fault than a person's wish.
bool isBulkDeletion(int count, int of)
{
    const int floor = 10;
    return count > floor && count * 2 > of;
}

}  // namespace dav
