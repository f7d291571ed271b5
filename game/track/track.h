// Track and world as the rest of the game calls it. Addresses are 32-bit
// address words (see game/core/address.h).
#pragma once

#include <cstddef>

#include "game/core/types.h"

// ---------------------------------------------------------------------------
// Route sections, position trackers and collision results, in the N64 layout
// (other records embed them and address them by offset).

// One section of the route (host order after load).
struct TrackSection {
    s32 position[3];  // x negated on a mirrored layout
    s16 down[3];  // toward the road, x 4096
    u16 lapDistance;  // this layout's, 1/65536 lap; 0 the start line
    u8 pad20[2];
    s16 flags;  // 0x1 respawn search start, 0x2 respawn point, 0x4 << layout, zone in bits 11-15
    u16 link;  // itself, a branch, 0x8000 | jump target, or 0x8000 between runs
    u8 extentNeg;  // road against the side vector, x 16
    u8 extentPos;  // road along the side vector, x 16
    u8 fog[3];
    u8 ambient[3];
    u16 farDistance;
    u8 fogTenths;  // fog value / 10
    u8 lightCount;
    u16 firstLight;
    u16 litFrame;
    u8 skyLayer;  // texture in bits 0-1, alpha in 2-7
    u8 band;  // likewise
    u16 layoutLapDistance[3];
    s16 clearance;  // free height above the plane, plus 18
    u32 block;  // the moving block's data, 0 for the static course
};
static_assert(sizeof(TrackSection) == 56);
static_assert(offsetof(TrackSection, down) == 12);
static_assert(offsetof(TrackSection, lapDistance) == 18);
static_assert(offsetof(TrackSection, flags) == 22);
static_assert(offsetof(TrackSection, link) == 24);
static_assert(offsetof(TrackSection, extentNeg) == 26);
static_assert(offsetof(TrackSection, extentPos) == 27);
static_assert(offsetof(TrackSection, fog) == 28);
static_assert(offsetof(TrackSection, ambient) == 31);
static_assert(offsetof(TrackSection, farDistance) == 34);
static_assert(offsetof(TrackSection, fogTenths) == 36);
static_assert(offsetof(TrackSection, lightCount) == 37);
static_assert(offsetof(TrackSection, firstLight) == 38);
static_assert(offsetof(TrackSection, litFrame) == 40);
static_assert(offsetof(TrackSection, skyLayer) == 42);
static_assert(offsetof(TrackSection, band) == 43);
static_assert(offsetof(TrackSection, layoutLapDistance) == 44);
static_assert(offsetof(TrackSection, clearance) == 50);
static_assert(offsetof(TrackSection, block) == 52);

// A point's place on the route; at forks both ways are followed, one per side.
struct PositionTracker {
    s16 respawnSection;  // -1 none
    s16 side;  // 0 or 1, the way chosen
    s16 section[2];  // per side, -1 none
    f32 point[2][3];  // on the centre line, level with the point
    f32 down[2][3];  // interpolated, not unit
    f32 forward[2][3];
    f32 sideAxis[2][3];
    f32 lateral[2];  // offset from the centre line
    f32 fraction[2];  // 0 at the section's plane, 1 at the next one
    f32 extentPos;  // road along the side vector
    f32 extentNeg;
    u32 lapProgress;  // 0x10000 per lap; the low half the place within the lap
    u16 zone[2];  // the section's flags >> 11
};
static_assert(sizeof(PositionTracker) == 136);
static_assert(offsetof(PositionTracker, side) == 2);
static_assert(offsetof(PositionTracker, section) == 4);
static_assert(offsetof(PositionTracker, point) == 8);
static_assert(offsetof(PositionTracker, down) == 32);
static_assert(offsetof(PositionTracker, forward) == 56);
static_assert(offsetof(PositionTracker, sideAxis) == 80);
static_assert(offsetof(PositionTracker, lateral) == 104);
static_assert(offsetof(PositionTracker, fraction) == 112);
static_assert(offsetof(PositionTracker, extentPos) == 120);
static_assert(offsetof(PositionTracker, extentNeg) == 124);
static_assert(offsetof(PositionTracker, lapProgress) == 128);
static_assert(offsetof(PositionTracker, zone) == 132);

// The result of a sweep against the track; each caller holds its own.
struct CollisionHit {
    f32 push[3];  // over every solid contact
    f32 normal[3];  // the same without kind 14: the contact's normal
    s32 kind;  // highest surface kind touched, -1 none
    u32 kinds;  // bit k: kind k touched
    s32 polygon;  // last solid polygon, -1 none
    u32 face;  // last kind-2 polygon, 0 none
    u32 faceGroup;  // its vertex group
    u32 kind3Polygon;  // last kind-3 polygon, 0 none
    u32 kind3Group;
    u32 block;  // block data of the last solid hit, 0 none
};
static_assert(sizeof(CollisionHit) == 56);
static_assert(offsetof(CollisionHit, normal) == 12);
static_assert(offsetof(CollisionHit, kind) == 24);
static_assert(offsetof(CollisionHit, kinds) == 28);
static_assert(offsetof(CollisionHit, polygon) == 32);
static_assert(offsetof(CollisionHit, face) == 36);
static_assert(offsetof(CollisionHit, faceGroup) == 40);
static_assert(offsetof(CollisionHit, kind3Polygon) == 44);
static_assert(offsetof(CollisionHit, kind3Group) == 48);
static_assert(offsetof(CollisionHit, block) == 52);

// How many sections the loaded route holds, as the load check counted them;
// until that check exists, what a test kit set.
s32 TrackSectionCount();
void TrackSectionCountSet(s32 count);
// ---------------------------------------------------------------------------

extern "C" {
// An object's light state to defaults; a vector to (0, -0.7, 0).
void func_8004E594(u32 lightState);
void func_8004E5D8(u32 vector);
// Vehicle models: bike module n into racer +12; module m of the second
// vehicle table for a racer; bike model n (cached); model record of module n.
void func_8004E5F0(s32 bike, u32 racer);
void func_8004E670(s32 m, u32 racer, u32 geometryRecord);
u32 func_8004E6C8(s32 n);
u32 func_8004E6F4(s32 n);
// The viewport records of the split layout; the matrix pool.
void func_8004E830();
void func_8004EC54();
// Position trackers: start one at a point (search: the nearest section);
// move one to a point.
void func_8004EF78(u32 point, u32 tracker, s32 search);
void func_800F1604(u32 tracker, u32 point);
// A view record for a racer; a four-word record to {0, 0, -1, -1}.
void func_8004EFFC(u32 viewRecord, u32 racer);
void func_8004F2F0(u32 record);

// Loading: the track, its animated scenery, glows, sky, asset set n (above 30
// loads nothing and answers 1), kind-99 blocks as decorative objects.
void func_800521BC(s32 track);
void func_800A666C(s32 track);
void func_800A6C30(s32 flag);
void func_800A9AE8(s32 flag);
u32 func_800EAFE8(u32 set);
void func_80146CFC();

// Per step: animated scenery, pickup touch, object light reset, standings,
// track-block transforms and their copy to the previous slot.
void func_800A6844();
void func_800ED21C(u32 pickupNode, u32 racer);
void func_800EEC78(u32 lights);
void func_800EFF00();
void func_8013BD04(s32 step, s32 previousStep);
void func_8013BD90();

// The glow occlusion test on a 320 by 240 depth image.
void func_800A85BC(u32 depthImage);
}
