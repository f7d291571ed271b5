// What the bike selection's files share: the vehicle set in force, the Ships
// cheat, a slot's choice and the displayed ratings.
#pragma once

#include "game/frontend/framework.h"

namespace bikes {

constexpr s32 kBikes = 13, kChoices = 26, kRatings = 5;

// Game mode 5, or the tournament's variants from 3: the arena vehicles.
inline bool SecondSet() {
    const s32 mode = D_80182EA8.setup.mode;
    return mode == 5 || (mode == 11 && D_80182EA8.tournamentVariant >= 3);
}
inline bool Ships() { return (D_80092B8C & 0x400) != 0; }
inline ProfileRecord& Profile(const BikeSelectPlayer& s) { return *GamePtr<ProfileRecord>(s.profile); }
inline s32 Choice(const BikeSelectPlayer& s) { return Profile(s).model; }
// A choice's bike: the second thirteen share the first thirteen's riders and
// ratings.
inline s32 Bike(s32 choice) { return ((choice % kBikes) + kBikes) % kBikes; }
inline s32 Rating(s32 bike, s32 i) { return D_800DFF80[bike * kRatings + i]; }

// d moved towards r: eased, then at most 0.01 further, never past it.
f32 Approach(f32 d, f32 r);

// The panel drawing messages built so far: the display-list segments of a
// panel (11), its view and lights (19), its rating icons (9) and a name plate
// (the quarter-pixel place of (x, y) on the panel; drawn above alpha 12).
void Segments(s32 slot);
void View(u32 page, s32 slot, u32 view);
void Icons(s32 slot);
void Plate(s32 x, s32 y, s32 choice, s32 alpha);

}  // namespace bikes
