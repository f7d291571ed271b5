// The card laid over a race while it loads: the track's picture and name, a
// line about the record or the players' standing, the cup's track icons.
#pragma once

#include "game/core/types.h"

constexpr s32 kIntroArea = 320 * 240 * 2;  // the depth buffer the card borrows
constexpr s32 kIntroWords = 40;

// The card's alpha at t retraces since the race was requested; 0 draws
// nothing. IntroDone: the card has ended.
s32 IntroAlpha(s32 t);
bool IntroDone(s32 t);
// How far a player stands from the cup entry's points target, d, as the
// standing 0 (far off) to 8 (there).
s32 IntroStanding(s32 d);

struct IntroPlace {
    s32 x, y;  // pixels, quarter pixels
};
// Icon i of a cup of n races.
IntroPlace IntroIconPlace(s32 n, s32 i);

// The columns of the point duels: human i of h at x, bar height p.
struct IntroColumn {
    s32 x;
    s32 height;
};
IntroColumn IntroColumnOf(s32 i, s32 h, s32 points, s32 sum);

// A best time in frames as its three figures.
struct IntroTime {
    s32 minutes, seconds, hundredths;
};
IntroTime IntroTimeOf(s32 frames);

extern "C" {
u32 func_800B0E88(s32 size);
u32 func_800B0EB8(s32 id);
}
