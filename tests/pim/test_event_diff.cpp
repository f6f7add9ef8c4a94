// The difference between two versions of an event, VEVENT by VEVENT: it
// turns one into the other and back exactly, and holds only the VEVENTs
// that differ, however far apart.
#include "platform/pim/event_diff.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using pim::EventParts;

// A series as the names of its VEVENTs: "M" the series, "o0"... its
// overrides.
EventParts series(int overrides)
{
    EventParts parts{"M"};
    for (int i = 0; i < overrides; ++i)
        parts.push_back(std::string("o").append(std::to_string(i)));
    return parts;
}

size_t held(const pim::EventDiff& diff)
{
    size_t n = 0;
    for (const pim::PartsRun& run : diff)
        n += run.parts.size();
    return n;
}

std::string joined(const EventParts& parts)
{
    return std::accumulate(parts.begin(), parts.end(), std::string());
}

}  // namespace

TEST(EventDiff, TurnsOneVersionIntoTheOtherHoldingOnlyWhatDiffers)
{
    const EventParts base = series(1000);
    auto with = [&](auto change) {
        EventParts p = base;
        change(p);
        return p;
    };
    struct Case {
        const char* what;
        EventParts from, to;
        size_t heldThere, heldBack;  // VEVENTs the diff holds each way
    };
    const Case cases[] = {
        {"unchanged", base, base, 0, 0},
        {"one override changed", base, with([](EventParts& p) { p[500] += "'"; }), 1, 1},
        {"an override added after the series", base, with([](EventParts& p) { p.insert(p.begin() + 1, "new"); }), 1, 0},
        {"an occurrence deleted: the series excludes it, its override goes", base, with([](EventParts& p) {
             p[0] += "'";
             p.erase(p.begin() + 700);
         }),
         1, 2},
        {"two overrides far apart changed", base, with([](EventParts& p) {
             p[10] += "'";
             p[990] += "'";
         }),
         2, 2},
        {"made", {}, base, base.size(), 0},
        {"taken out", base, {}, 0, base.size()},
        {"every VEVENT changed (the series moved)", base, with([](EventParts& p) {
             for (std::string& s : p)
                 s += "'";
         }),
         base.size(), base.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pim::EventDiff diff = pim::diffBetween(pim::viewsOf(c.from), pim::viewsOf(c.to));
        EXPECT_EQ(held(diff), c.heldThere);
        EXPECT_EQ(pim::partsAcross(c.from, diff), c.to);
        EXPECT_EQ(pim::textAcross(c.from, diff), joined(c.to));

        EventParts text = c.from;
        pim::swapAcross(text, diff);
        EXPECT_EQ(text, c.to);
        EXPECT_EQ(held(diff), c.heldBack);
        EXPECT_EQ(pim::partsAcross(text, diff), c.from);
        pim::swapAcross(text, diff);
        EXPECT_EQ(text, c.from);
        EXPECT_EQ(held(diff), c.heldThere);
    }
}
