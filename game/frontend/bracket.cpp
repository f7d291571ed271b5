// The knockout bracket: who meets whom in each match and in which round.
#include "game/frontend/bracket.h"

#include <algorithm>

#include "game/core/address.h"
#include "game/frontend/frontend.h"
#include "zp2_data.h"

namespace bracket {

// Derives the bracket from the entrant count alone, with no stored tree: a match number gives two
// nodes, and walking down from each lists the entrants who can arrive from that side. Sides
// empties its results and calls Gather on both nodes, which screens the node before Collect
// recurses. Prune thins a list by the entrants' marks. The extern functions do the same on lists
// held at game addresses.
s32 Entrants(s32 stored) {
    const s32 n = std::clamp(stored, 0, kMaxEntrants);
    return n < 2 ? 0 : n;
}

// Below 2 entrants the upper bound n - 2 could fall under -1, which std::clamp does not allow.
s32 Counter(s32 stored, s32 n) { return n < 2 ? -1 : std::clamp(stored, -1, n - 2); }

s32 Round(s32 n, s32 m) {
    // Counted back from the final, then shifted by bracket size: with n = 5, match 3 gives 3 - 1 =
    // 2, matches 1 and 2 give 1, match 0 gives 0.
    s32 r = m >= n - 2 ? 3 : m >= n - 4 ? 2 : m >= n - 8 ? 1 : 0;
    if (n < 3)
        r -= 3;
    else if (n < 5)
        r -= 2;
    else if (n < 9)
        r -= 1;
    else if (n > 16)
        r += 1;
    return r;
}

s32 Rounds(s32 n) { return n >= 9 ? 4 : n >= 5 ? 3 : n >= 3 ? 2 : n == 2 ? 1 : 0; }

namespace {

void Collect(s32 n, s32 node, Side& side, s32 depth) {
    if (node < n) {
        if (side.count < kMaxEntrants) side.list[side.count++] = node;
        return;
    }
    // Sides are numbered below their match, so this always ends; the depth
    // only guards a caller's bad node.
    const s32 m = node - n;
    if (depth > kMaxEntrants) return;
    // Left side first, which fixes the order: with n = 5, node 7 is match 2 and yields 4, 0, 1.
    Collect(n, 2 * m, side, depth + 1);
    Collect(n, 2 * m + 1, side, depth + 1);
}

}  // namespace

void Gather(s32 n, s32 node, Side& side) {
    side.match = -1;
    if (n < 2 || n > kMaxEntrants || node < 0 || node > 2 * n - 2) return;
    Collect(n, node, side, 0);
    if (node >= n) side.match = node - n;
}

bool Sides(s32 n, s32 m, Side& left, Side& right, s32& round) {
    left = Side{};
    right = Side{};
    round = 0;
    if (n < 2 || n > kMaxEntrants || m < 0 || m > n - 2) return false;
    Gather(n, 2 * m, left);
    Gather(n, 2 * m + 1, right);
    round = Round(n, m);
    return true;
}

s32 Prune(s32 count, s32* list, s32 r, const ProfileRecord* entrants) {
    s32 kept = 0;
    for (s32 i = 0; i < std::clamp(count, 0, kMaxEntrants); ++i) {
        const s32 e = list[i];
        if (e < 0 || e >= kMaxEntrants) continue;
        if (s64(entrants[e].w0) < s64(r)) continue;
        // Compacts in place: kept never passes i, so no unread entry is overwritten.
        list[kept++] = e;
    }
    return kept;
}

}  // namespace bracket

extern "C" {

void func_800D4418(s32 n, s32 node, u32 count, u32 list, u32 match) {
    bracket::Side side;
    s32& c = *GamePtr<s32>(count);
    // Starts from the caller's entries, so Gather appends to them; clamped to fit side.list.
    side.count = std::clamp(c, 0, bracket::kMaxEntrants);
    std::copy(GamePtr<s32>(list), GamePtr<s32>(list) + side.count, side.list);
    bracket::Gather(n, node, side);
    std::copy(side.list, side.list + side.count, GamePtr<s32>(list));
    c = side.count;
    *GamePtr<s32>(match) = side.match;
}

void func_800D44E0(s32 n, s32 m, u32 leftMatch, u32 leftCount, u32 left, u32 rightMatch, u32 rightCount,
                   u32 right, u32 round) {
    bracket::Side l, r;
    s32 rd = 0;
    // The answer needs no test: for a bad match, Sides leaves zero counts, matches of -1 and round
    // 0 to write out.
    bracket::Sides(n, m, l, r, rd);
    auto out = [](const bracket::Side& s, u32 match, u32 count, u32 list) {
        *GamePtr<s32>(match) = s.match;
        *GamePtr<s32>(count) = s.count;
        std::copy(s.list, s.list + s.count, GamePtr<s32>(list));
    };
    out(l, leftMatch, leftCount, left);
    out(r, rightMatch, rightCount, right);
    *GamePtr<s32>(round) = rd;
}

void func_800D45C4(u32 count, u32 list, s32 r) {
    s32& c = *GamePtr<s32>(count);
    c = bracket::Prune(c, GamePtr<s32>(list), r, D_80182EA8.saved);
}

}  // extern "C"
