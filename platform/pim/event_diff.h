// The difference between two versions of one event, VEVENT by VEVENT. The
// journal of the program's changes keeps changes this way, so that a series
// with thousands of overrides, changed one occurrence at a time, costs it
// the VEVENTs that changed rather than the whole series each time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pim {

// An event's text as its VEVENTs, each as the store writes it, in file
// order; none when the event is not there.
using EventParts = std::vector<std::string>;

// A run of VEVENTs replaced: in the version the diff starts from, `count`
// of them from `at` give way to `parts`.
struct PartsRun {
    std::size_t at = 0;
    std::size_t count = 0;
    std::vector<std::string> parts;
};
// The runs that turn one version of an event into another, in file order
// and apart; empty when the two are the same.
using EventDiff = std::vector<PartsRun>;

// The runs from `from` to `to`, holding only the VEVENTs of `to` that
// `from` lacks where it can: a VEVENT changed, added or taken out leaves the
// others out of the diff, even when several such changes are far apart (up
// to a few hundred VEVENTs added and taken out; past that, the diff is one
// run from the first VEVENT that differs to the last).
EventDiff diffBetween(const std::vector<std::string_view>& from, const std::vector<std::string_view>& to);

// Turns `text`, the version `diff` starts from, into the other version, and
// `diff` into the runs that lead back: the VEVENTs trade places, and none is
// copied.
void swapAcross(EventParts& text, EventDiff& diff);

// The other version, as its VEVENTs and as one text; `text` is the version
// `diff` starts from, and neither changes.
EventParts partsAcross(const EventParts& text, const EventDiff& diff);
std::string textAcross(const EventParts& text, const EventDiff& diff);

std::vector<std::string_view> viewsOf(const EventParts& parts);
bool sameParts(const EventParts& parts, const std::vector<std::string_view>& views);

}  // namespace pim
