// The knockout bracket of n entrants as plain functions: nodes 0..n-1 are the
// entrants, node n + m is match m, whose sides are nodes 2m and 2m + 1.
// Matches are played in index order; the last, n - 2, is the final.
#pragma once

#include "game/core/core.h"

namespace bracket {

constexpr s32 kMaxEntrants = 16;
constexpr u32 kStillIn = 255;  // an entrant's mark until it loses

// The stored entrant count as the bracket reads it: 0..16, and 0 (no
// bracket) below 2.
s32 Entrants(s32 stored);
// The stored race counter as the bracket reads it: -1..n - 2.
s32 Counter(s32 stored, s32 n);
// The round of match m: 0 the first; the final is round 3 of a 9..16
// bracket, 2 of a 5..8 one, and so on.
s32 Round(s32 n, s32 m);
// The rounds a bracket of n entrants has.
s32 Rounds(s32 n);

struct Side {
    s32 match = -1;  // -1: an entrant
    s32 count = 0;
    s32 list[kMaxEntrants] = {};
};
// Every entrant under node appended (the list holds at most 16); node's match.
void Gather(s32 n, s32 node, Side& side);
// Both sides of match m and its round; false (sides empty) for no such match.
bool Sides(s32 n, s32 m, Side& left, Side& right, s32& round);
// Keeps, in order, the entrants of the list still in at match r: those whose
// mark is not below r. Answers the new count.
s32 Prune(s32 count, s32* list, s32 r, const ProfileRecord* entrants);

}  // namespace bracket
