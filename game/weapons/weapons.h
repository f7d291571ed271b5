// Weapons, shots and effects as the rest of the game calls them. Addresses
// are 32-bit address words (see game/core/address.h).
#pragma once

#include <cstddef>

#include "game/core/types.h"
#include "game/race/race.h"

// One of the effect pool's 25 records. Each effect type keeps its own
// working area over the first 664 bytes.
struct EffectSlot {
    u8 work[664];
    f32 pos[3];
    u32 displayList;  // deferred list in the frame's dynamic data
    u16 drawFlags;  // 0x01 deferred list, 0x02 box test only, 0x04 hidden, 0x08 every view
    s16 type;  // -1 free
    u32 next;  // in the active or the free list
    u32 update;  // update(record, previous record or 0)
    u32 draw;  // draw(view record, record, parity)
    u32 sound;  // handle, 0 none
    u32 viewMask;  // bit per view
    f32 margin;  // how far behind the camera plane it may lie
    u8 pad708[4];
};
static_assert(sizeof(EffectSlot) == 712);
static_assert(offsetof(EffectSlot, pos) == 664);
static_assert(offsetof(EffectSlot, displayList) == 676);
static_assert(offsetof(EffectSlot, drawFlags) == 680);
static_assert(offsetof(EffectSlot, type) == 682);
static_assert(offsetof(EffectSlot, next) == 684);
static_assert(offsetof(EffectSlot, update) == 688);
static_assert(offsetof(EffectSlot, draw) == 692);
static_assert(offsetof(EffectSlot, sound) == 696);
static_assert(offsetof(EffectSlot, viewMask) == 700);
static_assert(offsetof(EffectSlot, margin) == 704);
constexpr s32 kEffectSlots = 25;
// The pool's records, in index order.
EffectSlot* EffectAt(s32 i);  // 0 to 24

// The object every racer carries that turns its contacts into damage, rumble,
// sounds and a glow or shell drawn around the vehicle.
struct ImpactObject {
    GameObject h;
    u8 pad36[4];
    u8 lookAt[2][32];  // per frame parity, for the reflective textures
    f32 orientation[4][4];
    f32 contactDir[3];  // unit after every contact
    f32 eye[3];
    u32 owner;  // racer
    u32 shellTex[3];  // taken when the shell starts
    u8 shellAlpha;  // 0 to 128
    u8 pad209[2];
    u8 glowAlpha;
    u32 hum;  // scrape hum handle
    f32 humPitch;
    u32 recharge;  // recharge sound handle
    f32 rechargePitch;
    s32 rechargeVolume;  // 0x10000 full
    u16 scrollA;  // quarter texels, 12 bits used
    u16 scrollB;  // also the glow timer
    u16 state;  // 0 idle, 1 contact glow, 2 scrape glow, 3 and 4 fading, 5 to 7 the shell
    s16 hold;  // shell hold, ticks
    s16 fade;  // 0 to 0x1000
    u16 colour;  // 0 hit, 1 shield recharge, 2 gun recharge, 3 both
    u8 pad244[4];
};
static_assert(sizeof(ImpactObject) == 248);
static_assert(offsetof(ImpactObject, lookAt) == 40);
static_assert(offsetof(ImpactObject, orientation) == 104);
static_assert(offsetof(ImpactObject, contactDir) == 168);
static_assert(offsetof(ImpactObject, eye) == 180);
static_assert(offsetof(ImpactObject, owner) == 192);
static_assert(offsetof(ImpactObject, shellTex) == 196);
static_assert(offsetof(ImpactObject, shellAlpha) == 208);
static_assert(offsetof(ImpactObject, glowAlpha) == 211);
static_assert(offsetof(ImpactObject, hum) == 212);
static_assert(offsetof(ImpactObject, humPitch) == 216);
static_assert(offsetof(ImpactObject, recharge) == 220);
static_assert(offsetof(ImpactObject, rechargePitch) == 224);
static_assert(offsetof(ImpactObject, rechargeVolume) == 228);
static_assert(offsetof(ImpactObject, scrollA) == 232);
static_assert(offsetof(ImpactObject, scrollB) == 234);
static_assert(offsetof(ImpactObject, state) == 236);
static_assert(offsetof(ImpactObject, hold) == 238);
static_assert(offsetof(ImpactObject, fade) == 240);
static_assert(offsetof(ImpactObject, colour) == 242);

extern "C" {
// A racer's impact object (answers 24, made or not); the one impact that
// takes shield energy (a zero direction is changed in place); the contact
// response (0 none, 1 hit or recharge, 2 damaging scrape); the object's
// update and draw.
u32 func_800FE2D8(u32 racer);
void func_800FE714(u32 racer, u32 direction, f32 force);
s32 func_800FE40C(u32 racer, u32 object);
void func_800FE988(u32 object, u32 previous);
void func_800FF198(u32 viewRecord, u32 object, s32 parity);
// The effect pool: set-up at race load; take a record at the head of the
// active list, or second behind it (0 when none is free); run every active
// record once; finish the running record; its view mask for this frame.
void func_800FF8E0();
u32 func_800FF954(s32 type);
u32 func_800FF9B0(s32 type);
void func_800FFA10();
void func_800FFC78(u32 record, u32 previous);
void func_800FFAFC(u32 record);
// The shot pool's step and its draw for one view.
void func_8010B944();
void func_8010C1EC(u32 viewRecord, s32 parity);
// Uses the racer's held item on the fire button.
void func_80100A04(u32 inputRecord, u32 racer, u32 previousButtons, u32 controlRecord);
// Explosions, small, medium and large (also a wrecked racer's last): owner
// (0 hits everybody), position, vector A, vector B; their updates and draws;
// a blast's slow-down of a racer.
void func_80100DD8(u32 owner, u32 position, u32 a, u32 b);
void func_80101474(u32 owner, u32 position, u32 a, u32 b);
void func_80101CC0(u32 owner, u32 position, u32 a, u32 b);
void func_80101108(u32 record, u32 previous);
void func_801017AC(u32 record, u32 previous);
void func_80102000(u32 record, u32 previous);
void func_801012D0(u32 viewRecord, u32 record, s32 parity);
void func_801019A0(u32 viewRecord, u32 record, s32 parity);
void func_80102220(u32 viewRecord, u32 record, s32 parity);
void func_80102668(u32 racer, f32 factor, s32 mode);
// The racer's weapon holder and marker objects (answers the object).
u32 func_801114CC(u32 racer);
u32 func_801304A8(u32 racer);
// Screen tints: set one; the area wash round a point; count the holds down
// and fade them; draw racer n's over its view.
void func_8012A290(u32 racer, s32 colour, f32 intensity, f32 hold);
void func_8012A2CC(u32 skip, u32 position, f32 radius);
void func_8012A408();
void func_8012A4CC(s32 racer);
// Smoke behind a racer.
void func_80144DA0(u32 racer, s32 a, s32 b);
}
