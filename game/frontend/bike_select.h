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

// The model a panel shows for a choice (0: none yet, or none for the second
// thirteen outside the arena set), whether a choice's rider can be drawn, and
// the platform's highlight level after a slot's last action.
u32 PanelModel(s32 choice);
bool RiderReady(s32 choice);
s32 Highlight(s32 slot);

}  // namespace bikes

extern "C" {
void func_800B7DD8(u32 model, s32 alpha);
void func_800B83D4(u32 model, s32 alpha, s32 sweep);
void func_800B96B4(s32 slot, s32 alpha);
void func_800B91E8(s32 slot, s32 alpha, s32 a0);
void func_800B766C(s32 alpha, s32 offset, s32 slot);
}
