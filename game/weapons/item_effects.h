// The working areas (over EffectSlot::work) of the item effects a weapon
// starts from the bike: private to the weapons folder.
#pragma once

#include <cstddef>

#include "game/core/address.h"
#include "game/core/types.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

// A Phosphor Flare: a growing, fading sphere that washes screens white.
struct FlareWork {
    f32 scale;  // 0.5 at birth, 40 at the end
    f32 age;  // 128 a tick, to 4096
    u8 pad8[4];
    u32 owner;  // RacerState, never washed by its own flare
    u8 pad16[648];
};
static_assert(sizeof(FlareWork) == sizeof(EffectSlot::work));
static_assert(offsetof(FlareWork, age) == 4);
static_assert(offsetof(FlareWork, owner) == 12);

// A Flame Exhaust: a ring of 16 puffs pushed back from both nozzles.
struct FlameWork {
    u32 owner;  // RacerState
    u32 block;  // vertex block built for builtParity
    f32 nozzle[2][3];  // along the side, along side x aim, backwards along the aim
    f32 point[2][3];  // world, every update
    f32 offset[16][3];  // puffs, from the record's position
    s16 dir[3][16][3];  // per ring direction k, per puff, unit x 4096
    s32 ringAngle;  // 16-bit angle
    s32 ringStep;  // +-4096
    s32 toggle;  // a puff leaves when it turns 1
    f32 sizeMax, sizeGrow, sizeShrink;
    s32 count;  // 16
    s32 newest;
    u8 pad568[8];
    s32 left;  // ticks of flame
    s32 builtParity;  // -1 none yet
    u8 pad584[80];
};
static_assert(sizeof(FlameWork) == sizeof(EffectSlot::work));
static_assert(offsetof(FlameWork, nozzle) == 8);
static_assert(offsetof(FlameWork, point) == 32);
static_assert(offsetof(FlameWork, offset) == 56);
static_assert(offsetof(FlameWork, dir) == 248);
static_assert(offsetof(FlameWork, ringAngle) == 536);
static_assert(offsetof(FlameWork, ringStep) == 540);
static_assert(offsetof(FlameWork, toggle) == 544);
static_assert(offsetof(FlameWork, sizeMax) == 548);
static_assert(offsetof(FlameWork, count) == 560);
static_assert(offsetof(FlameWork, newest) == 564);
static_assert(offsetof(FlameWork, left) == 576);
static_assert(offsetof(FlameWork, builtParity) == 580);

// A Static Pulse: a wave running along the route with a six-ring trail.
struct PulseWork {
    f32 ring[6][16];  // scale and orientation, no translation
    f32 trailPos[6][3];
    f32 trailForward[6][3];
    f32 trailDown[6][3];  // the route's gravity there
    f32 vel[3];  // 100 along the route a tick
    f32 routePoint[3];
    u8 pad624[4];
    f32 scale;
    s32 owner;  // player number
    s32 progress;  // low 16 bits of the route position's lap progress
    s16 side;
    s16 section[2];
    s16 scroll;  // -2 a tick
    u8 pad648[2];
    s16 trail;  // 0 to 11; the entry is trail / 2
    s16 countdown;
    s16 backwards;  // 1 against the route
    u8 pad656[8];
};
static_assert(sizeof(PulseWork) == sizeof(EffectSlot::work));
static_assert(offsetof(PulseWork, trailPos) == 384);
static_assert(offsetof(PulseWork, trailForward) == 456);
static_assert(offsetof(PulseWork, trailDown) == 528);
static_assert(offsetof(PulseWork, vel) == offsetof(EffectRouteWork, pulseDir));
static_assert(offsetof(PulseWork, routePoint) == 612);
static_assert(offsetof(PulseWork, scale) == 628);
static_assert(offsetof(PulseWork, owner) == 632);
static_assert(offsetof(PulseWork, progress) == 636);
static_assert(offsetof(PulseWork, side) == offsetof(EffectRouteWork, pulseRoute));
static_assert(offsetof(PulseWork, scroll) == 646);
static_assert(offsetof(PulseWork, trail) == 650);
static_assert(offsetof(PulseWork, countdown) == 652);
static_assert(offsetof(PulseWork, backwards) == 654);

// A Magnetic Mine: two poles spread across the track and the field between.
struct MagnetWork {
    LightBlock lights;
    f32 body[16];  // scale x orientation, no translation
    f32 field[2][16];
    f32 fallVel[3];
    f32 forward[3];  // along the route
    f32 side[3];  // across the track
    f32 up[3];
    f32 drop[2][3];  // the prong tips
    f32 pole[2][3];
    f32 end[2][3];  // the poles' places at full charge: left, right
    f32 worldPole[2][3];
    u32 block;  // TrackBlockData rested on, 0 none
    f32 bodyScale;
    f32 fieldScale;
    f32 fullFieldScale;
    f32 width;
    u32 sound[2];
    s32 progress;  // low 16 bits of the lap progress
    s16 trackSide;
    s16 section[2];
    s16 state;  // 0 falling, 1 charging, 2 active, 3 collapsing
    s16 active;  // ticks
    s16 scroll[2];
    s16 charge;  // 0 to 4096
    u8 pad648[16];
};
static_assert(sizeof(MagnetWork) == sizeof(EffectSlot::work));
static_assert(offsetof(MagnetWork, body) == 264);
static_assert(offsetof(MagnetWork, field) == 328);
static_assert(offsetof(MagnetWork, fallVel) == 456);
static_assert(offsetof(MagnetWork, forward) == 468);
static_assert(offsetof(MagnetWork, side) == 480);
static_assert(offsetof(MagnetWork, up) == 492);
static_assert(offsetof(MagnetWork, drop) == 504);
static_assert(offsetof(MagnetWork, pole) == 528);
static_assert(offsetof(MagnetWork, end) == 552);
static_assert(offsetof(MagnetWork, worldPole) == 576);
static_assert(offsetof(MagnetWork, block) == 600);
static_assert(offsetof(MagnetWork, bodyScale) == 604);
static_assert(offsetof(MagnetWork, fullFieldScale) == 612);
static_assert(offsetof(MagnetWork, width) == 616);
static_assert(offsetof(MagnetWork, sound) == 620);
static_assert(offsetof(MagnetWork, progress) == 628);
static_assert(offsetof(MagnetWork, trackSide) == offsetof(EffectRouteWork, magnetRoute));
static_assert(offsetof(MagnetWork, state) == 638);
static_assert(offsetof(MagnetWork, active) == 640);
static_assert(offsetof(MagnetWork, scroll) == 642);
static_assert(offsetof(MagnetWork, charge) == 646);

template <typename W>
W& WorkOf(EffectSlot& e) {
    return *reinterpret_cast<W*>(e.work);
}

// An update or draw as the record stores it.
template <typename F>
u32 EffectCode(F* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}

// List `list` of the loaded model in slot `slot`; 0 while none is loaded.
inline u32 EffectModelList(s32 slot, s32 list) {
    const u32 model = D_8017CA50[slot];
    return model != 0 ? GameLoad32(model + 4u * u32(list)) : 0;
}
