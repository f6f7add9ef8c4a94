// The calendar folder's items: the whole folder in file order, or the items
// of a restriction (a month) in order of start, with or without each
// occurrence of a series.
#include "platform/pim/appointment_state.h"
#include "platform/pim/block_list.h"
#include "platform/pim/ics_time.h"
#include "platform/pim/restriction.h"
#include "platform/pim/store.h"
#include "platform/pim/store_core.h"

#include <algorithm>

namespace pim {

struct CollectionContents {
    bool restricted = false;
    std::shared_ptr<const CalendarIndex> index;
    std::shared_ptr<const std::vector<std::uint32_t>> oids;
    std::vector<Instance> items;
    // The handle given out last: a month's reader lets go of each item
    // before it asks for the next, and gets the same handle back, filled
    // anew, instead of a new handle and state for every item.
    std::shared_ptr<Appointment> lastHandle;
};

HResult Folder::get_Items(std::shared_ptr<ItemCollection>& out)
{
    out.reset();
    if (core_->options.faults.getItems)
        return resultFailed;
    out = std::make_shared<ItemCollection>(core_, std::make_shared<CollectionContents>());
    return resultOk;
}

ItemCollection::ItemCollection(std::shared_ptr<StoreCore> core, std::shared_ptr<CollectionContents> contents)
    : core_(std::move(core)), contents_(std::move(contents))
{}

HResult ItemCollection::put_IncludeRecurrences(bool include)
{
    if (core_->options.faults.includeRecurrences)
        return resultFailed;
    includeRecurrences_ = include;
    return resultOk;
}

HResult ItemCollection::Restrict(std::wstring_view restriction, std::shared_ptr<ItemCollection>& out)
{
    out.reset();
    double startAtMost, endAtLeast;
    if (!readRestriction(restriction, startAtMost, endAtLeast))
        return resultInvalidArgument;
    if (core_->refresh() != resultOk)
        return resultFailed;
    auto contents = std::make_shared<CollectionContents>();
    contents->restricted = true;
    contents->index = core_->index;
    contents->oids = core_->oids;
    std::int64_t to = secondsFromOle(startAtMost), from = secondsFromOle(endAtLeast);
    core_->index->query(from, to, contents->items);
    if (!includeRecurrences_) {
        // Without expansion a series is one item, at its first instance.
        const auto& events = core_->index->events();
        std::erase_if(contents->items, [](const Instance& in) { return in.recurring; });
        for (std::uint32_t i = 0; i < events.size(); ++i) {
            const EventRecord& e = events[i];
            if (e.valid && e.isSeries && !e.isOverride && e.startLocal <= to && e.endLocal >= from)
                contents->items.push_back({e.startLocal, e.endLocal, i, i, false, 0, e.order});
        }
        std::stable_sort(contents->items.begin(), contents->items.end(), [](const Instance& a, const Instance& b) {
            return a.start < b.start || (a.start == b.start && a.order < b.order);
        });
    }
    out = std::make_shared<ItemCollection>(core_, std::move(contents));
    out->includeRecurrences_ = includeRecurrences_;
    return resultOk;
}

HResult ItemCollection::get_Count(int& out)
{
    out = 0;
    if (!contents_->restricted) {
        if (core_->refresh() != resultOk)
            return resultFailed;
        for (const EventRecord& e : core_->index->events())
            out += e.valid && !e.isOverride ? 1 : 0;
        return resultOk;
    }
    out = static_cast<int>(contents_->items.size());
    return resultOk;
}

HResult ItemCollection::Item(int index, std::shared_ptr<Appointment>& out)
{
    out.reset();
    if (!contents_->restricted) {
        // The whole folder, in file order.
        if (core_->refresh() != resultOk)
            return resultFailed;
        int seen = 0;
        const auto& events = core_->index->events();
        for (std::uint32_t i = 0; i < events.size(); ++i)
            if (events[i].valid && !events[i].isOverride && ++seen == index) {
                out = std::make_shared<Appointment>(stateOfEvent(core_, i));
                return resultOk;
            }
        return resultInvalidArgument;
    }
    if (index < 1 || static_cast<size_t>(index) > contents_->items.size())
        return resultInvalidArgument;
    const std::vector<Instance>& items = contents_->items;
    const size_t at = static_cast<size_t>(index - 1);
    const Instance& in = items[at];
    // A month's items lie all over the records: the reader asks for them in
    // turn, so the records of the next two and the texts of the next one
    // are fetched while this one is read.
    const auto& events = contents_->index->events();
    if (at + 2 < items.size()) {
        const EventRecord& soon = events[items[at + 2].event];
        __builtin_prefetch(&soon.subject);
        __builtin_prefetch(&soon.isSeries);
    }
    if (at + 1 < items.size()) {
        const EventRecord& next = events[items[at + 1].event];
        __builtin_prefetch(contents_->index->text(next.subject).data());
        __builtin_prefetch(contents_->index->text(next.categories).data());
    }
    std::shared_ptr<Appointment>& last = contents_->lastHandle;
    if (last && last.use_count() == 1 && last->state_.use_count() == 1) {
        fillState(*last->state_, core_, contents_->index, *contents_->oids, in);
    } else {
        last = std::allocate_shared<Appointment>(Recycled<Appointment>(),
                                                 stateOf(core_, contents_->index, *contents_->oids, in));
    }
    out = last;
    return resultOk;
}

}  // namespace pim
