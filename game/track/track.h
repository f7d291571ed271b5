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
    u16 choice;  // its branch-choice record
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
static_assert(offsetof(TrackSection, choice) == 20);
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

// A light on the frame's dynamic light list (D_8017C93C); its owner keeps it.
struct DynamicLight {
    u32 next;  // set when pushed
    u32 nextCulled;  // a view's culled list
    u8 red, green, blue;
    u8 pad11;
    f32 pos[3];  // world
    f32 reach2;  // squared
    f32 dir[3];
    f32 cone;  // cosine
    s32 kind;  // 1 soft spot, 2 cone, any other a point light
};
static_assert(sizeof(DynamicLight) == 48);
static_assert(offsetof(DynamicLight, nextCulled) == 4);
static_assert(offsetof(DynamicLight, red) == 8);
static_assert(offsetof(DynamicLight, blue) == 10);
static_assert(offsetof(DynamicLight, pos) == 12);
static_assert(offsetof(DynamicLight, reach2) == 24);
static_assert(offsetof(DynamicLight, dir) == 28);
static_assert(offsetof(DynamicLight, cone) == 40);
static_assert(offsetof(DynamicLight, kind) == 44);

// A dynamic light and the tracker that keeps its position on the route (or
// 0): the start's searchlights, a drone's light.
struct TrackedLight {
    DynamicLight light;
    u32 tracker;  // PositionTracker
};
static_assert(sizeof(TrackedLight) == 52);
static_assert(offsetof(TrackedLight, tracker) == 48);

// The N64 seven-light set: ambient, then directional lights (unit x 128).
struct LightSet {
    u8 ambient[4];
    u8 ambientCopy[4];
    struct {
        u8 colour[4];
        u8 colourCopy[4];
        s8 dir[3];
        u8 pad11;
        u8 pad12[4];
    } light[7];
};
static_assert(sizeof(LightSet) == 120);
static_assert(offsetof(LightSet, light) == 8);
static_assert(offsetof(LightSet, light[1].dir) == 32);

// An object's lights, one set per frame parity: the set a graphics task may
// still read is the other one.
struct LightBlock {
    LightSet set[2];
    s32 lit;  // 1 after set-up, 0 after the ambient reset
    u8 drawToggle;  // flipped by every drawn race frame (racers 0 to 3)
    u8 pad245[3];
    s32 count[2];
    u32 stamp[2];  // the logic frame each set was filled in
};
static_assert(sizeof(LightBlock) == 264);
static_assert(offsetof(LightBlock, set[1]) == 120 && offsetof(LightBlock, lit) == 240);
static_assert(offsetof(LightBlock, drawToggle) == 244);
static_assert(offsetof(LightBlock, count) == 248 && offsetof(LightBlock, stamp) == 256);

// A track light of the static course.
struct StaticLight {
    s32 pos[3];
    s16 outer;
    s16 inner;
    u8 red, green, blue;
    u8 pad19;
};
static_assert(sizeof(StaticLight) == 20);
static_assert(offsetof(StaticLight, outer) == 12 && offsetof(StaticLight, inner) == 14);
static_assert(offsetof(StaticLight, red) == 16);

// One run of a light-grid cell's lights.
struct LightGridSpan {
    u32 lights;  // StaticLight addresses; 0 ends the cell's spans
    u16 count;  // bit 15 set, the count in bits 0-14
    u8 highest;  // vertical cells
    u8 lowest;
};
static_assert(sizeof(LightGridSpan) == 8 && offsetof(LightGridSpan, highest) == 6);

// A weapon pod of the level objects. Its first 36 bytes are its GameObject
// (game/race/race.h).
struct PickupPod {
    u8 object[36];
    u32 block;  // block data the settle sweep hit (the position is in its frame), 0 none
    u32 palette;  // the icon's 16 RGBA16 colours
    u32 image;  // palette + 32: 64 x 64, 4 bits a texel
    u32 next;  // of the manager
    u32 nextInCell;
    u8 pad56[4];
    f32 size;  // size and fade, 0 to 1
    s32 timer;  // arena, ticks
    s32 progress;  // lap progress; its cell (progress >> 11) & 31
    s16 state;  // 0 waiting, 1 changing, 2 appearing, 3 active, 4 taken, 5 vanishing, 6 used up
    s16 countdown;  // ticks
    u32 list;  // pickup list: s16 codes 0 to 30, -1 again, -2 the end, -3 n list n
    s16 flash;  // 255 to 0
    s16 fromLap;  // offered once the leader reaches it
    u8 pad84[2];
    s16 returnDelay;  // arena
    s16 stayTime;
    s16 timed;
    s16 refusal[8];  // ticks, per racer number
    s16 slot;  // in the manager
    u8 pad110;
    u8 entry;  // current entry of the list; 255 before the first
    u8 colour[3];  // the shell's
    u8 pad115;
};
static_assert(sizeof(PickupPod) == 116);
static_assert(offsetof(PickupPod, block) == 36 && offsetof(PickupPod, palette) == 40);
static_assert(offsetof(PickupPod, image) == 44 && offsetof(PickupPod, next) == 48);
static_assert(offsetof(PickupPod, nextInCell) == 52 && offsetof(PickupPod, size) == 60);
static_assert(offsetof(PickupPod, timer) == 64 && offsetof(PickupPod, progress) == 68);
static_assert(offsetof(PickupPod, state) == 72 && offsetof(PickupPod, countdown) == 74);
static_assert(offsetof(PickupPod, list) == 76 && offsetof(PickupPod, flash) == 80);
static_assert(offsetof(PickupPod, fromLap) == 82 && offsetof(PickupPod, returnDelay) == 86);
static_assert(offsetof(PickupPod, stayTime) == 88 && offsetof(PickupPod, timed) == 90);
static_assert(offsetof(PickupPod, refusal) == 92 && offsetof(PickupPod, slot) == 108);
static_assert(offsetof(PickupPod, entry) == 111 && offsetof(PickupPod, colour) == 112);

// The pods' owner (D_801605BC): the 48 registered pods and this frame's
// touches. Its first 36 bytes are its GameObject.
constexpr s32 kPickupSlots = 48;
struct PickupManager {
    u8 object[36];
    u32 first;  // pod
    s32 count;
    s32 touches;  // this frame
    s32 touched[kPickupSlots];
    u32 racers[kPickupSlots];  // bit n: racer number n touched the slot
};
static_assert(sizeof(PickupManager) == 432);
static_assert(offsetof(PickupManager, first) == 36 && offsetof(PickupManager, count) == 40);
static_assert(offsetof(PickupManager, touches) == 44 && offsetof(PickupManager, touched) == 48);
static_assert(offsetof(PickupManager, racers) == 240);

// Lit track models of the level objects, each a GameObject (the first 36
// bytes) with its LightBlock: type 23 turning about its axis.
struct TurningModel {
    u8 object[36];
    u8 pad36[4];
    LightBlock lights;
    f32 matrix[16];  // rebuilt while visible
    f32 axis[3];
    f32 up[3];  // the route's vector under it after the first update
    f32 scale[3];
    f32 turn;  // degrees
    f32 turnPerTick;
    s32 list;  // display list of model slot 27
};
static_assert(sizeof(TurningModel) == 416);
static_assert(offsetof(TurningModel, lights) == 40 && offsetof(TurningModel, matrix) == 304);
static_assert(offsetof(TurningModel, axis) == 368 && offsetof(TurningModel, up) == 380);
static_assert(offsetof(TurningModel, scale) == 392 && offsetof(TurningModel, turn) == 404);
static_assert(offsetof(TurningModel, turnPerTick) == 408 && offsetof(TurningModel, list) == 412);

// Type 24: a base, a rocking beam and its two ends.
struct RockingModel {
    u8 object[36];
    u8 pad36[4];
    LightBlock lights;
    f32 parts[4][16];  // base, beam, left end, right end
    f32 tilt;  // degrees
    f32 scale;
    s16 dir[3];
    s16 up[3];
    u16 phase;
    s16 style;  // 1 no base
};
static_assert(sizeof(RockingModel) == 584);
static_assert(offsetof(RockingModel, lights) == 40 && offsetof(RockingModel, parts) == 304);
static_assert(offsetof(RockingModel, tilt) == 560 && offsetof(RockingModel, scale) == 564);
static_assert(offsetof(RockingModel, dir) == 568 && offsetof(RockingModel, up) == 574);
static_assert(offsetof(RockingModel, phase) == 580 && offsetof(RockingModel, style) == 582);

// Type 24's other form: a base with a spinning rotor.
struct RotorModel {
    u8 object[36];
    u8 pad36[4];
    LightBlock lights;
    f32 dir[3];
    f32 up[3];
    f32 scale;
    u8 pad332[4];
};
static_assert(sizeof(RotorModel) == 336);
static_assert(offsetof(RotorModel, dir) == 304 && offsetof(RotorModel, up) == 316);
static_assert(offsetof(RotorModel, scale) == 328);
// A light glow (216 bytes, a GameObject header first); only the fields the
// scenes write so far, padded.
struct LightGlow {
    u32 update, draw, next;
    f32 pos[3];
    u32 displayList;
    u16 flags, viewMask;
    f32 cullRadius;
    struct View {
        f32 x, y, depth, fade;
        s32 alpha;
        u8 visible, occluded;
        u8 pad22[2];
        f32 discUp[3];
        f32 discScale;
    } views[4];
    f32 sunDir[3];
    u8 colour[3];
    u8 kind;  // 0 lamp; 1, 2, 3 sun
    s32 off;
};
static_assert(sizeof(LightGlow) == 216 && sizeof(LightGlow::View) == 40);
static_assert(offsetof(LightGlow, views) == 36 && offsetof(LightGlow::View, occluded) == 21);
static_assert(offsetof(LightGlow, sunDir) == 196 && offsetof(LightGlow, colour) == 208);
static_assert(offsetof(LightGlow, kind) == 211 && offsetof(LightGlow, off) == 212);

// The glow pool (D_8018D7D0): 16 lamps lent out by index, a GameObject header
// first.
constexpr s32 kGlowPoolSize = 16;
struct GlowPool {
    u8 object[36];
    u32 glow[kGlowPoolSize];
    s32 free[kGlowPoolSize];
    s32 present[kGlowPoolSize];
    s32 w228;
    u8 pad232[4];
};
static_assert(sizeof(GlowPool) == 236);
static_assert(offsetof(GlowPool, glow) == 36 && offsetof(GlowPool, free) == 100);
static_assert(offsetof(GlowPool, present) == 164 && offsetof(GlowPool, w228) == 228);

// Placed objects of row types 9 (a camera-facing image) and 16 (a spinning
// disc), 132 bytes each, a GameObject header first.
struct PlacedImage {
    u32 update, draw, next;
    f32 pos[3];
    u32 displayList;
    u16 flags, viewMask;
    f32 cullRadius;
    f32 scaleMatrix[16];
    u32 block;  // the moving block's data; -1 until the first update, 0 none
    f32 scale;
    s32 timer;  // ticks
    u32 image;  // 16 x 32, 8-bit intensity
    u8 colour[4];
    s16 delay;
    s16 onTime, offTime;
    s16 blinking;
    s16 dark;  // 0 on, 1 off
    s16 shown;
};
static_assert(sizeof(PlacedImage) == 132);
static_assert(offsetof(PlacedImage, scaleMatrix) == 36 && offsetof(PlacedImage, block) == 100);
static_assert(offsetof(PlacedImage, scale) == 104 && offsetof(PlacedImage, image) == 112);
static_assert(offsetof(PlacedImage, colour) == 116 && offsetof(PlacedImage, delay) == 120);
static_assert(offsetof(PlacedImage, onTime) == 122 && offsetof(PlacedImage, blinking) == 126);
static_assert(offsetof(PlacedImage, dark) == 128 && offsetof(PlacedImage, shown) == 130);

struct PlacedDisc {
    u32 update, draw, next;
    f32 pos[3];
    u32 displayList;
    u16 flags, viewMask;
    f32 cullRadius;
    f32 matrix[16];
    s16 facing[3];
    u8 pad106[2];
    f32 scale;
    f32 spin;  // degrees
    f32 spinPerTick;
    u16 scroll;
    u16 scroll2;  // stays 0
    s16 stamp;  // the drawn frame its matrix was built for
    u8 envColour[3];
    u8 primColour[3];
};
static_assert(sizeof(PlacedDisc) == 132);
static_assert(offsetof(PlacedDisc, matrix) == 36);
static_assert(offsetof(PlacedDisc, facing) == 100 && offsetof(PlacedDisc, scale) == 108);
static_assert(offsetof(PlacedDisc, spinPerTick) == 116 && offsetof(PlacedDisc, scroll) == 120);
static_assert(offsetof(PlacedDisc, stamp) == 124 && offsetof(PlacedDisc, envColour) == 126);
static_assert(offsetof(PlacedDisc, primColour) == 129);

// One animated scenery instance (2,808 bytes): the scene player's instance,
// then its own fields.
struct SceneryInstance {
    u8 scene[2760];  // SceneInstance (game/draw/draw.h)
    u32 entry;  // SceneryEntry
    u32 resource;
    s32 active;
    s32 lastSeen;  // race frame of the last draw or trigger
    s32 lastActivity;
    s32 lastLap;  // lap index of the last trigger
    s32 triggerChannel;
    f32 offset[3];
    u32 next;
    u8 pad2804[4];
};
static_assert(sizeof(SceneryInstance) == 2808);
static_assert(offsetof(SceneryInstance, entry) == 2760 && offsetof(SceneryInstance, active) == 2768);
static_assert(offsetof(SceneryInstance, lastSeen) == 2772 && offsetof(SceneryInstance, lastLap) == 2780);
static_assert(offsetof(SceneryInstance, triggerChannel) == 2784 && offsetof(SceneryInstance, offset) == 2788);
static_assert(offsetof(SceneryInstance, next) == 2800);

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
// move one to a point, writing the route's down vector there into down (not
// unit); answers the direction of a lap-line crossing on the other way, else 0.
void func_8004EF78(u32 point, u32 tracker, s32 search);
s32 func_800F1604(u32 tracker, u32 point, u32 down);
// The nearest section on the layout (-1 without sections), a second entry,
// and its walk from start keeping the best squared distance and section.
s32 func_8004EE5C(f32 x, f32 y, f32 z);
s32 func_8004EF5C(f32 x, f32 y, f32 z);
void func_8004EC88(f32 x, f32 y, f32 z, u32 best, u32 bestSection, s32 start);
// The route graph: successor and predecessor, -1 none.
s32 func_800F02A4(u32 sections, s32 i);
s32 func_800F01E8(u32 sections, s32 i);
// -1 before a's plane, 0 between a's and b's, 1 past b's.
s32 func_800F035C(u32 point, u32 a, u32 b, u32 c);
// A side's frame for a point in section a (b, c its successors); the same
// from the side's stored fraction; the side choice; the current section's
// bit 15; a x b normalised, (1, 0, 0) when zero.
void func_800F0600(u32 tracker, u32 point, u32 a, u32 b, u32 c, s32 side, s32 setLap);
void func_800F1024(u32 tracker, u32 a, u32 b, u32 c, s32 side);
// A view's fog and far distance from its tracker's sections; the trackside
// camera of a view (snap: placed at once).
void func_800F1D3C(u32 viewRecord, u32 tracker);
void func_80132C60(u32 viewRecord, s32 snap, s32 unused);
void func_800F13E4(u32 sections, u32 tracker, u32 point);
u8 func_800F15B8(u32 tracker);
void func_800F0134(u32 a, u32 b, u32 out);
// A view record for a racer; a 36-byte hit record to none (words 6 and 8 -1).
void func_8004EFFC(u32 viewRecord, u32 racer);
void func_8004F2F0(u32 record);
// A view's fog, far distance, sky bytes and covered ramp from the section
// under the tracker; a lost tracker leaves them.
void func_800F1D3C(u32 viewRecord, u32 tracker);
// Bike model n's record; the same into a record's +12.
u32 func_8004E7A8(s32 n);
void func_8004E76C(s32 n, u32 record);

// Loading: the track, its animated scenery, glows, sky, asset set n (above 30
// loads nothing and answers 1), kind-99 blocks as decorative objects.
u32 func_800521BC(s32 track);
void func_800A666C(s32 track);
void func_800A6C30(s32 flag);
void func_800A9AE8(s32 flag);
// A view's background: the sky band, or a plain fill of the view colour (also
// into the depth image) when there is none; the band and fill themselves;
// the second sky layer. flag 1 for race views, 0 for scene views.
void func_800AAEFC(s32 band, s32 alpha, u32 viewport, u32 view, s32 red, s32 green, s32 blue, s32 whiteness,
                   s32 flag, f32 fov);
void func_800AA3C8(u32 texture, s32 alpha, u32 viewport, u32 view, s32 red, s32 green, s32 blue, s32 whiteness,
                   s32 flag, f32 fov);
void func_800A9EE8(u32 viewport, s32 red, s32 green, s32 blue, s32 flag);
void func_800AAFD0(s32 layer, s32 alpha, u32 view, s32 red, s32 green, s32 blue, s32 whiteness, s32 flag, f32 fov);
// In a view: the animated scenery, the light glows.
void func_800A69B4(u32 view);
void func_800A84D4(s32 view);
// The band's angle of (y, x) in radians, arc tangent, and the polynomials
// c0 z^n + ... + cn and z^n + c0 z^(n-1) + ... + c(n-1) over game doubles at c.
f64 func_800AC088(f64 y, f64 x);
f64 func_800ABF68(f64 v);
f64 func_800ABF10(u32 c, s32 n, f64 z);
f64 func_800ABF38(u32 c, s32 n, f64 z);
u32 func_800EAFE8(u32 set);
void func_80146CFC();

// Level objects: the pickup and glow managers, and the spawners of the rows,
// each answering its row's length whether or not it made an object.
void func_800EC7E8();
void func_800A87EC();
s32 func_800EB0E8(u32 row, s32 zero, s32 mode);
// The pods: settle (the first update), register with and leave the manager,
// the segment test against a sphere, the manager's frame, the draw.
void func_800EB410(u32 pod, u32 previous);
void func_800ED140(u32 pod);
void func_800ED1C0(u32 pod);
s32 func_800ED2CC(u32 centre, u32 start, u32 move, f32 radius);
void func_800EC8A4(u32 manager);
void func_800EB768(u32 viewRecord, u32 pod, s32 parity);
s32 func_800EFCC8(u32 row);
s32 func_800A6C8C(u32 row, s32 sun, u32 parent, s32 index);
s32 func_800A89C8(u32 row);
s32 func_800A92A8(u32 row);
s32 func_8012CE18(u32 row);
s32 func_8012D5E0(u32 row);
s32 func_8012F650(u32 row);
s32 func_801329C0(u32 row);
s32 func_800E9BB8(u32 row);
s32 func_800EA170(u32 row);
// The lit track models' first updates, updates and draws: type 23, type 24,
// and type 24's rotor form (its spawner the last).
void func_800E9D94(u32 object, u32 previous);
void func_800E9E38(u32 object, u32 previous);
void func_800E9F00(u32 viewRecord, u32 object, s32 parity);
void func_800EA30C(u32 object, u32 previous);
void func_800EA3B0(u32 object, u32 previous);
void func_800EA5E8(u32 viewRecord, u32 object, s32 parity);
s32 func_800EA918(u32 row);
void func_800EAB20(u32 object, u32 previous);
void func_800EABC4(u32 object, u32 previous);
void func_800EABCC(u32 viewRecord, u32 object, s32 parity);
s32 func_80146A4C(u32 row);
// A box object's normalised axes (X, Y, Z) and sizes from its row.
void func_80146948(u32 row, u32 axes, u32 sizes);
// The ambient sound box's update and its empty draw.
void func_80146E44(u32 self);
void func_80147388();
// The movers' spawners, by sub-kind: drifting model, flapping flyer, hovering
// craft (variant 0 or 1), leapers, swarms (variant 0 to 2), passing flyer.
s32 func_80147390(u32 row);
s32 func_80147870(u32 row);
s32 func_80147E9C(u32 row, s32 variant);
s32 func_80148788(u32 row);
s32 func_80149698(u32 row, s32 variant);
s32 func_8014A388(u32 row);

// Per step: animated scenery, pickup touch, object light reset, standings,
// track-block transforms and their copy to the previous slot.
void func_800A6844();
void func_800ED21C(u32 pickupNode, u32 racer);
void func_800EEC78(u32 lights);
// Pushes a DynamicLight onto the frame's light list.
void func_800EED20(u32 light);
// An object's light block for this frame: the strongest lights near a point;
// its ambient from the track sections of its tracker.
void func_800EE224(u32 lightBlock, f32 x, f32 y, f32 z);
void func_800F1B64(u32 lightBlock, u32 tracker);
// A light set to the default: no ambient, black lights towards (73, 73, 73).
void func_8004E7D4(u32 set);
// The fill's inner steps: the light-tree path; the walk to p's leaf and its
// lights; a leaf's lights; the point's distance from a node's polygon plane;
// the frame's dynamic lights (each answers the new count).
void func_800EE000(u32 lightBlock, f32 x, f32 y, f32 z);
s32 func_800EDF74(u32 point, s32 count);
s32 func_800ED918(u32 point, s32 count, s32 lights, s32 first);
f32 func_800ED814(u32 point, s32 node);
s32 func_800ED42C(u32 point, s32 count);
// Uncalled: a point on the non-negative side of a plane through an int32
// point; the next and previous of a cyclic index 1..N; an empty function.
s32 func_800EEB94(u32 point, u32 planePoint, u32 normal);
s32 func_800EEC2C(s32 i);
s32 func_800EEC54(s32 i);
void func_800EED18();
// The course's vertex colours round every view's camera, once a frame; the
// forward and backward walks of one view from a section.
void func_800EFAB4();
void func_800EED34(f32 budget, s32 start, u32 sections, u32 entries, u32 groups, u32 camera, u32 direction);
void func_800EF40C(f32 budget, s32 start, u32 sections, u32 entries, u32 groups, u32 camera, u32 direction);
void func_800EFF00();
// Putting a racer back on the road at its respawn point; the section a
// respawn lands on after the track's own override; the arena start object's
// update; one more ready nitro at the front of the queue (0 when full).
void func_800F24FC(u32 racer);
s32 func_800F246C(u32 racer, s32 section);
void func_800EFE48(u32 object, u32 predecessor);
s32 func_800F28E8(u32 racer);
void func_8013BD04(s32 step, s32 previousStep);
void func_8013BD90();

// The glow occlusion test on a 320 by 240 depth image.
void func_800A85BC(u32 depthImage);
// Light glows: the fade (update), the projection and sun disc (draw), one
// glow's flares in a view (done: an s32 set once the pass's set-up is
// written), the fast length, one flare quad; the pool's empty update and its
// take, move and free (reached by address from game data).
void func_800A6ECC(u32 glow, u32 previous);
void func_800A6F58(u32 viewRecord, u32 glow, s32 parity);
void func_800A8030(u32 glow, s32 view, u32 done);
f32 func_800A78A8(f32 x, f32 y);
void func_800A78E8(u32 image, s32 alpha, s32 width, s32 height, s32 view, f32 t, f32 x, f32 y);
void func_800A88BC(u32 pool, u32 previous);
s32 func_800A88C4(u32 position);
void func_800A8930(u32 position, s32 index);
void func_800A8984(s32 index);
// Placed objects: the type-9 image's first update, update and draw; the
// type-16 disc's update and draw.
void func_800A8B4C(u32 object, u32 previous);
void func_800A8BC4(u32 object, u32 previous);
void func_800A8D1C(u32 viewRecord, u32 object, s32 parity);
void func_800A94C0(u32 object, u32 previous);
void func_800A94F8(u32 viewRecord, u32 object, s32 parity);
}

// The loaded track: a chain of blocks, each with its header, draw pieces and
// data record. Records are the game's own layouts (32-bit address words).
struct TrackBlock {
    u32 next;  // 0 at the end
    u8 unused[128];
    u32 header;  // TrackBlockHeader
};
static_assert(sizeof(TrackBlock) == 136);
static_assert(offsetof(TrackBlock, header) == 132);

struct TrackBlockHeader {
    u32 zero[2];
    u32 data;  // TrackBlockData
    u8 unused0C[12];
    u32 pieces;  // TrackPiece array
    s32 pieceCount;
    s32 setupPieces;    // the first pieces, drawn with the view set-up
    s32 contentPieces;  // the ones after them, drawn with the view contents
    u8 unused28[128];
};
static_assert(sizeof(TrackBlockHeader) == 168);
static_assert(offsetof(TrackBlockHeader, data) == 8 && offsetof(TrackBlockHeader, pieces) == 0x18);
static_assert(offsetof(TrackBlockHeader, pieceCount) == 0x1C && offsetof(TrackBlockHeader, setupPieces) == 0x20);
static_assert(offsetof(TrackBlockHeader, contentPieces) == 0x24);

struct TrackPiece {
    s32 origin[3];
    s32 boxMin[3];
    s32 boxMax[3];
    u32 list;  // the piece's display list
};
static_assert(sizeof(TrackPiece) == 40);
static_assert(offsetof(TrackPiece, boxMin) == 12 && offsetof(TrackPiece, boxMax) == 24 && offsetof(TrackPiece, list) == 36);

// One vertex batch of a block's command stream. Render-vertex arrays are
// stored with bit 31 cleared, collision-vertex arrays as they are.
struct TrackVertexGroup {
    u32 vertices;
    s32 origin[3];
};
static_assert(sizeof(TrackVertexGroup) == 16 && offsetof(TrackVertexGroup, origin) == 4);

// A texture table entry; the offsets in the file become addresses at load.
struct TrackTexture {
    u8 width;
    u8 height;
    u8 kind;  // 1 8-bit indexed, 2 4-bit indexed, 3 16-bit RGBA
    u8 unused;
    u32 texels;
    u32 palette;
};
static_assert(sizeof(TrackTexture) == 12 && offsetof(TrackTexture, texels) == 4 && offsetof(TrackTexture, palette) == 8);

// A block's data record, in its data chunk. Pointer fields hold chunk offsets
// in the file and addresses once relocated.
struct TrackBlockData {
    u32 w00;
    // The light grid; the collision code reads the same six words as the
    // block's box (maximum x, y, z, then minimum x, y, z).
    s32 gridCell;
    s32 gridColumns;
    s32 gridRows;
    s32 gridOrigin[3];
    u32 grid;     // rows x columns cell words
    u32 table20;
    u32 count24;  // an int16 count in the file's first two bytes; read by nothing
    u32 table28;
    u32 w2C;
    u32 vertexLights;  // 8-byte entries
    u32 w34;
    u32 sections;  // TrackSection array
    u32 w3C;
    u32 table40;
    u32 vertexGroups;  // TrackVertexGroup array, set by the loader
    u32 w48;
    u32 planeNormals;  // three floats each
    u32 polygons;      // CollisionPolygon array
    u32 branchChoices;  // 16-byte records: s32 a, b, unused, c
    s32 polygonCount;
    u32 motion;  // TrackBlockMotion; its first word is the motion kind
    f32 worldToLocal[16];
    f32 localToWorld[16];
    f32 rotation[16];  // the upper 3x3 of localToWorld
    f32 previousWorldToLocal[16];
    u32 collisionTree;  // uint16 words
    u32 table164;
    u32 lightTree;     // uint16 words
    u32 lightIndices;  // int16 entries
    u32 staticLights;  // 20 bytes each
    u32 table174;
};
static_assert(sizeof(TrackBlockData) == 376);
static_assert(offsetof(TrackBlockData, gridCell) == 0x04 && offsetof(TrackBlockData, gridOrigin) == 0x10);
static_assert(offsetof(TrackBlockData, grid) == 0x1C && offsetof(TrackBlockData, table20) == 0x20);
static_assert(offsetof(TrackBlockData, count24) == 0x24 && offsetof(TrackBlockData, table28) == 0x28);
static_assert(offsetof(TrackBlockData, vertexLights) == 0x30 && offsetof(TrackBlockData, sections) == 0x38);
static_assert(offsetof(TrackBlockData, table40) == 0x40 && offsetof(TrackBlockData, vertexGroups) == 0x44);
static_assert(offsetof(TrackBlockData, planeNormals) == 0x4C && offsetof(TrackBlockData, polygons) == 0x50);
static_assert(offsetof(TrackBlockData, branchChoices) == 0x54 && offsetof(TrackBlockData, polygonCount) == 0x58);
static_assert(offsetof(TrackBlockData, motion) == 0x5C && offsetof(TrackBlockData, worldToLocal) == 0x60);
static_assert(offsetof(TrackBlockData, localToWorld) == 0xA0 && offsetof(TrackBlockData, rotation) == 0xE0);
static_assert(offsetof(TrackBlockData, previousWorldToLocal) == 0x120);
static_assert(offsetof(TrackBlockData, collisionTree) == 0x160 && offsetof(TrackBlockData, table164) == 0x164);
static_assert(offsetof(TrackBlockData, lightTree) == 0x168 && offsetof(TrackBlockData, lightIndices) == 0x16C);
static_assert(offsetof(TrackBlockData, staticLights) == 0x170 && offsetof(TrackBlockData, table174) == 0x174);

extern "C" {
// One block file at romAddress; its header's address goes to headerSlot.
// Answers the next block file's ROM address, 0 after the last.
u32 func_800503F8(s32 track, u32 romAddress, u32 headerSlot, s32 first);
// A block's record against its data chunk; the static course's sections.
void func_8004F4AC(u32 data, u32 chunk);
void func_80050260(u32 data);
// The section pass's worker from a section (the second argument unused),
// and the unlinking of the chain's first block of motion kind 99.
void func_8004FCF8(u32 sections, u32 unused, s32 first, u32 data);
void func_8004FC94();
// The command stream: begin at a ROM address, the next byte, the next two
// (the first one high).
void func_800502B8(u32 romAddress);
u8 func_800502D4();
u16 func_800502F4();
// The texture mask width of a size: 1 for 2 up to 8 for 256, else 0.
u32 func_80050328(u32 size);
}

// Collision polygons and the moving blocks' motion.
struct CollisionPolygon {
    u16 vertices;  // three 5-bit numbers into the vertex group: a, b << 5, c << 10
    u8 layouts;    // bits 0-2 the layouts; 0x10 named by a tree
    u8 axis;       // bits 6-7 the normal's dominant axis, bit 5 its sign, bits 0-4 the surface kind
    u16 group;     // vertex group; bit 15 marks a polygon tested in the current query
    u16 plane;
    u8 links[4];
};
static_assert(sizeof(CollisionPolygon) == 12);
static_assert(offsetof(CollisionPolygon, layouts) == 2 && offsetof(CollisionPolygon, axis) == 3);
static_assert(offsetof(CollisionPolygon, group) == 4 && offsetof(CollisionPolygon, plane) == 6);
static_assert(offsetof(CollisionPolygon, links) == 8);

extern "C" {
// The sphere sweep: p2 (three floats) is pushed out of every solid surface
// met on the way from p1; hit is the caller's CollisionHit. The twin is the
// same operation under its second address.
void func_800FDA98(u32 p1, u32 p2, s32 radius, u32 hit);
void func_800FD934(u32 p1, u32 p2, s32 radius, u32 hit);
// The cached sweep: 0 when the polygon of the previous call (hit +32, +52)
// or its neighbours were hit again, 1 when a full sweep ran.
s32 func_800FDBFC(u32 p1, u32 p2, s32 radius, u32 hit);
// The segment test with the trees' boxes widened by margin; the end point is
// moved back onto the first contact.
void func_800FDD50(u32 from, u32 to, s32 margin, u32 hit);
// Pushes a light on this frame's dynamic light list.
void func_800EED20(u32 light);
// One block's sweep, with p1 and p2 already in its frame.
void func_800FB74C(u32 data, u32 p1, u32 p2, s32 radius, u32 hit);
// The sweep walk from one node word; leafStart is the list entry of a leaf
// word. Answers whether a solid polygon was hit.
s32 func_800FABA4(u32 word, u32 leafStart);
// One polygon and, to depth steps, its neighbours, against the query.
void func_800F9C98(u32 state, u32 polygon, s32 depth);
// The cached re-test of polygon g of one block; p1, p2 in world axes.
void func_800FC670(u32 data, s32 g, u32 p1, u32 p2, s32 radius, u32 hit);
f32 func_800F9C68(u32 a, u32 b);
// n . (point - vertex); the second adds the group's origin to the vertex.
f32 func_800FE200(u32 point, u32 vertex, u32 normal);
f32 func_800FE260(u32 point, u32 vertex, u32 normal, u32 group);
// The failing edge 1, 2 or 3 of the inside test, 0 inside. The first takes
// raw vertices and the winding of flag bit 5 set; the second adds the
// group's origin and honours bit 5.
s32 func_800FDEB4(u32 v0, u32 v1, u32 v2, u32 point, u32 flags);
s32 func_800FE004(u32 v0, u32 v1, u32 v2, u32 point, u32 flags, u32 group);
// The segment query: p2 is moved back towards p1 to r in front of the
// nearest solid surface met; hit +12 sums the pushes and is not cleared.
void func_800FDD50(u32 p1, u32 p2, s32 radius, u32 hit);
// The first ray: p2 ends at the nearest crossing of a surface met from its
// front; normalSum (three floats) sums the normals crossed. 1 when any was.
s32 func_800FD030(u32 p1, u32 p2, u32 normalSum);
// The second ray: the normals of the kind 0, 1 and 14 surfaces crossed
// either way; p2 is not moved. 1 when any was.
s32 func_800FD824(u32 p1, u32 p2, u32 normalSum);
// Per block, the points in its frame: set-up and walk of each query, and
// the walks from one node word (answering whether a polygon was hit).
void func_800FC410(u32 data, u32 p1, u32 p2, s32 radius, u32 hit);
s32 func_800FBACC(u32 word, u32 leafStart);
s32 func_800FCF54(u32 data, u32 p1, u32 p2, u32 normalSum);
s32 func_800FC808(u32 word, u32 leafStart);
s32 func_800FD748(u32 data, u32 p1, u32 p2, u32 normalSum);
s32 func_800FD140(u32 word, u32 leafStart);
}

// Kind 0 stands still, 1 swings, 2 rocks, 3 and 99 rock and bob. Angles in
// degrees, the rest in world units; axes need not be unit length.
struct TrackBlockMotion {
    s32 kind;
    union {
        struct {
            s32 range;
            s32 base;
            s32 pivot[3];
            s32 axis[3];
        } swing;
        struct {
            s32 pivot[3];
            s32 axis1[3];
            s32 axis2[3];
            s32 bob[3];
        } rock;
    };
};
static_assert(sizeof(TrackBlockMotion) == 52);
static_assert(offsetof(TrackBlockMotion, swing.range) == 4 && offsetof(TrackBlockMotion, swing.pivot) == 12);
static_assert(offsetof(TrackBlockMotion, swing.axis) == 24 && offsetof(TrackBlockMotion, rock.axis1) == 16);
static_assert(offsetof(TrackBlockMotion, rock.axis2) == 28 && offsetof(TrackBlockMotion, rock.bob) == 40);

// A level-object row of types 25 and 26: an oriented box in the world
// (host order after load).
struct BoxRow {
    u8 type;  // 25 or 26
    u8 layoutMask;
    s16 size[3];  // X, Y, Z; the spawner copies Z over Y
    s32 corner[3];
    s32 axis[3][3];  // X, Y, Z (Z the box's up); any length
    u32 selector;  // 25: sub-kind; 26: sound, 100 and up a lap-region sound
    u8 volume;  // 1/255
    u8 softness;  // 1/255
    u8 spatial;  // pan and pitch from the listener
    u8 unused;
};
static_assert(sizeof(BoxRow) == 64);
static_assert(offsetof(BoxRow, size) == 2 && offsetof(BoxRow, corner) == 8 && offsetof(BoxRow, axis) == 20);
static_assert(offsetof(BoxRow, selector) == 56 && offsetof(BoxRow, volume) == 60);
static_assert(offsetof(BoxRow, softness) == 61 && offsetof(BoxRow, spatial) == 62);

// A type-26 object: a sound heard while a view's racer is inside the box.
struct AmbientSoundBox {
    u8 object[12];  // the GameObject header (game/race/race.h) up to its position
    f32 corner[3];  // also the header's position
    u8 header24[12];
    s32 selector;
    f32 volume;
    f32 softness;
    u8 spatial;
    u8 pad49[3];
    f32 axis[3][3];  // normalised
    f32 size[3];
    u32 handle;  // 0 none
};
static_assert(sizeof(AmbientSoundBox) == 104);
static_assert(offsetof(AmbientSoundBox, corner) == 12 && offsetof(AmbientSoundBox, selector) == 36);
static_assert(offsetof(AmbientSoundBox, volume) == 40 && offsetof(AmbientSoundBox, softness) == 44);
static_assert(offsetof(AmbientSoundBox, spatial) == 48 && offsetof(AmbientSoundBox, axis) == 52);
static_assert(offsetof(AmbientSoundBox, size) == 88 && offsetof(AmbientSoundBox, handle) == 100);

extern "C" {
// Marks with 0x10 the polygons either tree names; the walkers take the
// polygon array, the address of a word holding the first node and the tree.
void func_8004F440(u32 data);
void func_8004F31C(u32 polygons, u32 node, u32 tree);
void func_8004F3B8(u32 polygons, u32 node, u32 tree);
// A block's motion at tick t into three matrices; its four transforms for
// every block of the chain; a draw piece's matrix relative to the camera into
// the fixed matrix at mtx; a motion record mirrored; a matrix's rotation.
void func_8013B354(u32 data, u32 worldToLocal, u32 localToWorld, u32 rotation, s32 t);
void func_8013AB6C(u32 mtx, u32 pieceOrigin, u32 cameraPosition, u32 header, s32 t);
void func_8013BDF4(u32 motion);
void func_8013AAF8(u32 source, u32 destination);
}

// The static course's section count; 0 without a track.
s32 TrackSectionCount();
// The static course's section array, 0 without a route.
u32 TrackStaticSections();
