// Private to the arena vehicle: its body by racer index, checked.
#pragma once

#include "game/race/race.h"

namespace arena {

// Racer n's body when it has one with its module loaded; null otherwise,
// said once a race for each racer.
ArenaBody* DrivenBody(s32 n);
// A new race's first placement of racer n: its line may be said again.
void Forget(s32 n);

// The handling's curves: a stick byte as steer or lean (-0.8 to 0.8, 0
// within 0.2 of the centre); the drive per tick at speed v, 0 above the top
// speed; the brake's reverse term, negative above about 593.
f32 Stick(s8 raw);
f32 DriveTerm(f32 v, f32 boost, f32 top);
f32 ReverseTerm(f32 v);

}  // namespace arena
