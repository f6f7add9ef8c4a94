#include "platform/pim/event_diff.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace pim {

namespace {

// How many VEVENTs added and taken out the search for the fewest traces at
// most (its time grows with their number times the event's length, its
// memory with their square). A change past that is most of the event, as
// when a whole series moves with every override; one run holding all of it
// then costs little more than the shortest runs would.
constexpr long mostPartsTraced = 256;

// One VEVENT taken out of the older version (at `from`), or one of the newer
// version's put in before the older one's VEVENT at `from`.
struct Move {
    long from;
    long to;
    bool put;
};

// The fewest moves that turn `a` into `b` (the greedy search for the
// shortest edit script, forwards, keeping each round's furthest reaches to
// trace the path back), or false when more than `mostPartsTraced` are
// needed. VEVENTs are compared by hash first, since most that differ share
// a long beginning (the UID, the series' lines).
bool fewestMoves(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b,
                 std::vector<Move>& moves)
{
    const long n = static_cast<long>(a.size()), m = static_cast<long>(b.size());
    std::vector<std::size_t> hashA(a.size()), hashB(b.size());
    std::transform(a.begin(), a.end(), hashA.begin(), std::hash<std::string_view>());
    std::transform(b.begin(), b.end(), hashB.begin(), std::hash<std::string_view>());
    auto same = [&](long x, long y) {
        const auto i = static_cast<std::size_t>(x), j = static_cast<std::size_t>(y);
        return hashA[i] == hashB[j] && a[i] == b[j];
    };
    const long most = std::min(n + m, mostPartsTraced);
    // reach[k]: the furthest x on diagonal k (x - y) so far.
    const long offset = most + 1;
    std::vector<long> reach(static_cast<std::size_t>(2 * most + 3), 0);
    auto at = [&](long k) -> long& { return reach[static_cast<std::size_t>(k + offset)]; };
    // rounds[d][k + d]: the reach after round d.
    std::vector<std::vector<long>> rounds;
    long found = -1;
    for (long d = 0; d <= most && found < 0; ++d) {
        for (long k = -d; k <= d; k += 2) {
            long x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
            long y = x - k;
            while (x < n && y < m && same(x, y))
                ++x, ++y;
            at(k) = x;
            if (x >= n && y >= m)
                found = d;
        }
        rounds.emplace_back(reach.begin() + (offset - d), reach.begin() + (offset + d + 1));
    }
    if (found < 0)
        return false;
    moves.clear();
    long x = n, y = m;
    for (long d = found; d > 0; --d) {
        const std::vector<long>& before = rounds[static_cast<std::size_t>(d - 1)];
        auto reached = [&](long k) { return before[static_cast<std::size_t>(k + d - 1)]; };
        const long k = x - y;
        const bool put = k == -d || (k != d && reached(k - 1) < reached(k + 1));
        const long fromK = put ? k + 1 : k - 1;
        const long fromX = reached(fromK), fromY = fromX - fromK;
        moves.push_back({fromX, fromY, put});
        x = fromX;
        y = fromY;
    }
    std::reverse(moves.begin(), moves.end());
    return true;
}

// Builds the other version into `out`: `take` hands over the VEVENT of
// `text` at an index, `give` one of a run's.
template <typename Out, typename Take, typename Give>
void across(std::size_t size, const EventDiff& diff, Out& out, Take take, Give give)
{
    std::size_t from = 0;
    for (const PartsRun& run : diff) {
        for (; from < run.at; ++from)
            take(out, from);
        for (const std::string& part : run.parts)
            give(out, part);
        from = run.at + run.count;
    }
    for (; from < size; ++from)
        take(out, from);
}

}  // namespace

EventDiff diffBetween(const std::vector<std::string_view>& from, const std::vector<std::string_view>& to)
{
    // Most changes touch one place: the VEVENTs before and after it are
    // the same in both and stay out of the search.
    std::size_t head = 0;
    while (head < from.size() && head < to.size() && from[head] == to[head])
        ++head;
    std::size_t tail = 0;
    while (tail < from.size() - head && tail < to.size() - head &&
           from[from.size() - 1 - tail] == to[to.size() - 1 - tail])
        ++tail;
    const std::vector<std::string_view> a(from.begin() + static_cast<std::ptrdiff_t>(head),
                                          from.end() - static_cast<std::ptrdiff_t>(tail));
    const std::vector<std::string_view> b(to.begin() + static_cast<std::ptrdiff_t>(head),
                                          to.end() - static_cast<std::ptrdiff_t>(tail));
    EventDiff diff;
    if (a.empty() && b.empty())
        return diff;
    std::vector<Move> moves;
    if (!fewestMoves(a, b, moves)) {
        PartsRun all{head, a.size(), {}};
        all.parts.assign(b.begin(), b.end());
        diff.push_back(std::move(all));
        return diff;
    }
    // Moves next to each other (the older version's place where one ends
    // is where the next begins) make one run.
    for (const Move& move : moves) {
        const std::size_t place = head + static_cast<std::size_t>(move.from);
        if (diff.empty() || diff.back().at + diff.back().count != place)
            diff.push_back({place, 0, {}});
        if (move.put)
            diff.back().parts.emplace_back(b[static_cast<std::size_t>(move.to)]);
        else
            ++diff.back().count;
    }
    return diff;
}

void swapAcross(EventParts& text, EventDiff& diff)
{
    std::size_t size = text.size();
    for (const PartsRun& run : diff)
        size = size - run.count + run.parts.size();
    EventParts out;
    out.reserve(size);
    std::size_t from = 0;
    for (PartsRun& run : diff) {
        for (; from < run.at; ++from)
            out.push_back(std::move(text[from]));
        const auto begin = text.begin() + static_cast<std::ptrdiff_t>(run.at);
        std::vector<std::string> taken(std::make_move_iterator(begin),
                                       std::make_move_iterator(begin + static_cast<std::ptrdiff_t>(run.count)));
        from = run.at + run.count;
        run.at = out.size();
        run.count = run.parts.size();
        for (std::string& part : run.parts)
            out.push_back(std::move(part));
        run.parts = std::move(taken);
    }
    for (; from < text.size(); ++from)
        out.push_back(std::move(text[from]));
    text = std::move(out);
}

EventParts partsAcross(const EventParts& text, const EventDiff& diff)
{
    EventParts out;
    across(
        text.size(), diff, out, [&](EventParts& o, std::size_t i) { o.push_back(text[i]); },
        [](EventParts& o, const std::string& part) { o.push_back(part); });
    return out;
}

std::string textAcross(const EventParts& text, const EventDiff& diff)
{
    std::size_t size = 0;
    across(
        text.size(), diff, size, [&](std::size_t& s, std::size_t i) { s += text[i].size(); },
        [](std::size_t& s, const std::string& part) { s += part.size(); });
    std::string out;
    out.reserve(size);
    across(
        text.size(), diff, out, [&](std::string& o, std::size_t i) { o += text[i]; },
        [](std::string& o, const std::string& part) { o += part; });
    return out;
}

std::vector<std::string_view> viewsOf(const EventParts& parts)
{
    return std::vector<std::string_view>(parts.begin(), parts.end());
}

bool sameParts(const EventParts& parts, const std::vector<std::string_view>& views)
{
    return std::equal(parts.begin(), parts.end(), views.begin(), views.end());
}

}  // namespace pim
