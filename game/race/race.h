// Racing as the rest of the game calls it: racers, cameras and race modes.
// Addresses are 32-bit address words (see game/core/address.h).
#pragma once

#include <cstddef>

#include "game/core/core.h"
#include "game/core/types.h"
#include "game/track/track.h"
// The port's camera, look and refill options the race reads.
#include "port/menu/menu_hooks.h"

// ---------------------------------------------------------------------------
// Race records in the N64 layout.

// The header of every race object; the creator lays out what follows.
struct GameObject {
    u32 update;  // update(object, predecessor); 0 only in the list head
    u32 draw;  // draw(view record, object, frame parity); 0 never drawn
    u32 next;  // 0 at the tail
    f32 pos[3];  // for culling and the back-to-front sort
    u32 displayList;  // deferred list in the frame's dynamic data
    u16 flags;
    u16 viewMask;  // bit v: visible in view v
    f32 cullRadius;  // how far behind the camera it may still be drawn
};
static_assert(sizeof(GameObject) == 36);
static_assert(offsetof(GameObject, draw) == 4);
static_assert(offsetof(GameObject, next) == 8);
static_assert(offsetof(GameObject, pos) == 12);
static_assert(offsetof(GameObject, displayList) == 24);
static_assert(offsetof(GameObject, flags) == 28);
static_assert(offsetof(GameObject, viewMask) == 30);
static_assert(offsetof(GameObject, cullRadius) == 32);

constexpr u16 OBJ_DEFERRED = 0x01;  // its list is drawn after everything else, farthest first
constexpr u16 OBJ_NO_FACING_TEST = 0x02;
constexpr u16 OBJ_HIDDEN = 0x04;  // logic only
constexpr u16 OBJ_ALL_VIEWS = 0x08;
constexpr u16 OBJ_USE_VIEW_MASK = 0x10;
constexpr u16 OBJ_NO_UPDATE = 0x20;
constexpr u16 OBJ_LIST_HEAD = 0x8000;

// One of the six camera-event slots; free while its hold is 0.
struct CameraEvent {
    u32 watched;  // effect record followed; 0 for id events and once ended
    s32 id;
    u32 startTracker;  // where the second camera starts, or 0
    s32 type;  // the camera mode the second view takes
    s32 hold;  // -1 open, n > 0 frames left
    s32 startFrame;
};
static_assert(sizeof(CameraEvent) == 24);
static_assert(offsetof(CameraEvent, id) == 4);
static_assert(offsetof(CameraEvent, startTracker) == 8);
static_assert(offsetof(CameraEvent, type) == 12);
static_assert(offsetof(CameraEvent, hold) == 16);
static_assert(offsetof(CameraEvent, startFrame) == 20);

// A time-trial ghost lap, recorded or played.
struct GhostRecord {
    u8 track;
    u8 layout;
    u8 pad2[2];
    s32 active;
    s32 count;  // samples, at most 675
    s32 lapTime;
    f32 startPos[3];
    f32 pos[3];  // decoded
    f32 dir[3];
    f32 up[3];
    PositionTracker tracker;  // playback
    PositionTracker startTracker;  // racer 0's at the lap start
    u64 samples[675];  // one per 8 ticks
};
static_assert(sizeof(GhostRecord) == 5736);
static_assert(offsetof(GhostRecord, layout) == 1);
static_assert(offsetof(GhostRecord, active) == 4);
static_assert(offsetof(GhostRecord, count) == 8);
static_assert(offsetof(GhostRecord, lapTime) == 12);
static_assert(offsetof(GhostRecord, startPos) == 16);
static_assert(offsetof(GhostRecord, pos) == 28);
static_assert(offsetof(GhostRecord, dir) == 40);
static_assert(offsetof(GhostRecord, up) == 52);
static_assert(offsetof(GhostRecord, tracker) == 64);
static_assert(offsetof(GhostRecord, startTracker) == 200);
static_assert(offsetof(GhostRecord, samples) == 336);

// An arena vehicle's body, one per racer index; the array holds four.
struct ArenaBody {
    f32 frontA[3];  // corners
    f32 rearA[3];
    f32 frontB[3];
    f32 rearB[3];
    f32 frontWheel[3];  // sprung
    f32 rearWheel[3];
    f32 extra[2][3];
    f32 up[3];
    u32 module;  // ArenaVehicleModule
    f32 travelA;
    f32 totalA;
    f32 travelB;
    f32 totalB;
    f32 vel[6][3];  // frontA, frontB, rearA, rearB, frontWheel, rearWheel
    f32 roof[3];
};
static_assert(sizeof(ArenaBody) == 212);
static_assert(offsetof(ArenaBody, rearA) == 12);
static_assert(offsetof(ArenaBody, frontB) == 24);
static_assert(offsetof(ArenaBody, rearB) == 36);
static_assert(offsetof(ArenaBody, frontWheel) == 48);
static_assert(offsetof(ArenaBody, rearWheel) == 60);
static_assert(offsetof(ArenaBody, extra) == 72);
static_assert(offsetof(ArenaBody, up) == 96);
static_assert(offsetof(ArenaBody, module) == 108);
static_assert(offsetof(ArenaBody, travelA) == 112);
static_assert(offsetof(ArenaBody, totalA) == 116);
static_assert(offsetof(ArenaBody, travelB) == 120);
static_assert(offsetof(ArenaBody, totalB) == 124);
static_assert(offsetof(ArenaBody, vel) == 128);
static_assert(offsetof(ArenaBody, roof) == 200);
constexpr s32 kArenaBodies = 4;

// The fields the race reads of an arena vehicle module (game data).
struct ArenaVehicleModule {
    u8 pad0[48];
    u32 model;  // becomes the racer's model
    u8 pad52[12];
    f32 rearA[3];  // from the racer's rear point: minus side, up, forward
    f32 rearB[3];
    f32 length;  // front corners = rear corners + length x forward
    f32 rearRadius;  // sweep radius of the rear corners and the roof
    f32 frontRadius;
    f32 width;  // also the roof height
};
static_assert(offsetof(ArenaVehicleModule, model) == 48);
static_assert(offsetof(ArenaVehicleModule, rearA) == 64);
static_assert(offsetof(ArenaVehicleModule, rearB) == 76);
static_assert(offsetof(ArenaVehicleModule, length) == 88);
static_assert(offsetof(ArenaVehicleModule, rearRadius) == 92);
static_assert(offsetof(ArenaVehicleModule, frontRadius) == 96);
static_assert(offsetof(ArenaVehicleModule, width) == 100);

// A racer's ship under the Ships cheat.
struct ShipState {
    f32 pos[3];
    f32 forward[3];
    f32 up[3];
    f32 bankedUp[3];  // tilted by the bank; shown as the racer's up
    f32 vel[3];  // per tick
    f32 moved[3];
    f32 hoverDown[3];
    f32 gravity[3];
    PositionTracker tracker;
    CollisionHit groundHit;
    s32 groundTested;
};
static_assert(sizeof(ShipState) == 292);
static_assert(offsetof(ShipState, forward) == 12);
static_assert(offsetof(ShipState, up) == 24);
static_assert(offsetof(ShipState, bankedUp) == 36);
static_assert(offsetof(ShipState, vel) == 48);
static_assert(offsetof(ShipState, moved) == 60);
static_assert(offsetof(ShipState, hoverDown) == 72);
static_assert(offsetof(ShipState, gravity) == 84);
static_assert(offsetof(ShipState, tracker) == 96);
static_assert(offsetof(ShipState, groundHit) == 232);
static_assert(offsetof(ShipState, groundHit.kinds) == 260);
static_assert(offsetof(ShipState, groundTested) == 288);

// One drone of drone mode.
struct DroneRecord {
    s32 kind;  // 0 free, 1-9 wave drones, 10 bonus, 11 and 12 prizes
    f32 threshold;  // hit when its racer slot's energy falls below
    f32 phase;
    f32 timer;  // below 0 the start delay; -1 free
    f32 rate;
    f32 speed;
    s32 reentry;
    PositionTracker tracker;
    f32 pos[3];
    f32 heading[3];  // not unit
    f32 up[3];
    f32 vel[3];
    TrackedLight light;  // pushed while it flies
};
static_assert(sizeof(DroneRecord) == 264);
static_assert(offsetof(DroneRecord, threshold) == 4);
static_assert(offsetof(DroneRecord, phase) == 8);
static_assert(offsetof(DroneRecord, timer) == 12);
static_assert(offsetof(DroneRecord, rate) == 16);
static_assert(offsetof(DroneRecord, speed) == 20);
static_assert(offsetof(DroneRecord, reentry) == 24);
static_assert(offsetof(DroneRecord, tracker) == 28);
static_assert(offsetof(DroneRecord, pos) == 164);
static_assert(offsetof(DroneRecord, heading) == 176);
static_assert(offsetof(DroneRecord, up) == 188);
static_assert(offsetof(DroneRecord, vel) == 200);
static_assert(offsetof(DroneRecord, light) == 212);

struct DroneBlock {
    DroneRecord drones[7];
    s32 waveCount;  // the wave number is this mod 76
    s32 cleanWaves;
    s32 cleanStreak;
    s32 liveCount;
    s32 escapedCount;
    s32 waveActive;
    s32 bonusSpawned;
    s32 bonusLeft;
    s32 bonusValue;
    f32 bonusThreshold;
    u32 bonusModel;  // display list
    u32 droneModels[3];
};
static_assert(sizeof(DroneBlock) == 1904);
static_assert(offsetof(DroneBlock, waveCount) == 1848);
static_assert(offsetof(DroneBlock, cleanWaves) == 1852);
static_assert(offsetof(DroneBlock, cleanStreak) == 1856);
static_assert(offsetof(DroneBlock, liveCount) == 1860);
static_assert(offsetof(DroneBlock, escapedCount) == 1864);
static_assert(offsetof(DroneBlock, waveActive) == 1868);
static_assert(offsetof(DroneBlock, bonusSpawned) == 1872);
static_assert(offsetof(DroneBlock, bonusLeft) == 1876);
static_assert(offsetof(DroneBlock, bonusValue) == 1880);
static_assert(offsetof(DroneBlock, bonusThreshold) == 1884);
static_assert(offsetof(DroneBlock, bonusModel) == 1888);
static_assert(offsetof(DroneBlock, droneModels) == 1892);

// ---------------------------------------------------------------------------
// Safe ways into the race's shared records: null (or the fallback) wherever
// an index from a record or a table would lead outside them.

struct Vec3 {
    f32 x, y, z;
};

RacerState* RacerAt(s32 n);  // 0 to 7
ViewRecord* ViewAt(s32 v);  // 0 to 3
// The race set-up's profile record of racer number 0 to 7; null for none.
ProfileRecord* ProfileOf(s32 player);
s32 BikeIndex(s32 b);  // 0 to 12 for any b
ArenaBody* ArenaBodyOf(s32 n);
// v made unit; the fallback when shorter than minLength or not finite.
Vec3 Normalised(Vec3 v, Vec3 fallback, f32 minLength = 1e-6f);
TrackSection* SectionAt(s32 i);  // 0 to TrackSectionCount() - 1

extern "C" {
// Game objects: set-up with the pools, one update pass, one view's draw.
void func_80097040();
void func_80097430();
void func_800974CC(s32 view, s32 parity);
// In a view: the drones, the ghost, the start gantry and lights.
void func_8013F3BC(u32 view);
void func_800AD77C(u32 view);
void func_8013595C(u32 view);
// Create (listed unless D_800B2A20 is set; 0 without room), remove the
// object being updated, add the views that can see an object.
u32 func_800978BC(s32 size);
void func_80097944();
void func_80097954(u32 object);
// Cameras: one camera step (snap: placed at once); the ceiling over the
// route near the camera and its forward and backward walks (visited zones:
// 32 bytes; minimum: an s32 word); the sphere that keeps a camera out of the
// walls between it and its look-at point; the intro camera.
void func_80097F10(u32 viewRecord, s32 flag);
s32 func_80097DF4(u32 viewRecord);
void func_80097B3C(s32 section, s32 count, u32 visited, u32 minimum);
void func_80097C98(s32 section, s32 count, u32 visited, u32 minimum);
void func_80097AC0(u32 viewRecord);
void func_80137228(u32 viewRecord);
// The single-player camera events: reset, priority of a type, a request for
// an effect record, its end, a request by id, its end, the runner.
void func_8009B230();
s32 func_8009B27C(s32 type);
void func_8009B718(u32 racer, u32 effect, u32 startTracker);
void func_8009B7FC(u32 effect);
void func_8009B86C(u32 racer, s32 id, u32 startTracker, s32 type);
void func_8009B8DC(s32 id);
void func_8009B2BC();
// An effect record ended: the camera event watching it lapses.
void func_8009B7FC(u32 effect);

// The time-trial ghost: set-up, recording of one step, keeping the best.
void func_800AC1E8();
void func_800AD138();
void func_800AE150();
// With a ghost running (time trial): its lap progress, or the time in frames
// between the racer and the ghost at the same progress, at out; 1, else 0.
s32 func_800AE018(u32 out);
s32 func_800AE05C(u32 out);
// The pre-race intro: its texts; its overlay (0 once it has ended).
void func_800B0F10();
s32 func_800B1558(s32 frames);

// A racer's step: view buttons, the update from a 6-byte input record, the
// computer driver filling one.
void func_800F2958(u32 racer, u32 pad, u32 previousButtons, u32 controlRecord);
// Contact sounds, the slide hum of a model without a rider, the ground
// darkened under a damaged racer (face, its vertex group, a point), and the
// distance from a point to a vertex placed at a group's origin.
void func_800F30A8(u32 racer);
void func_800F36D8(f32 slip, u32 racer);
void func_800F2C30(u32 face, u32 group, u32 point);
f32 func_800F2BC8(u32 vertex, u32 point, s32 x, s32 y, s32 z);
// The body's unit direction; the tracker moved with its side fixed by a
// heading; the branch score of two section records (B taken below 0).
void func_800F3050(u32 racer, u32 out);
void func_800F3840(u32 tracker, u32 point, u32 out, u32 heading);
f32 func_800F7E9C(u32 sectionA, u32 sectionB, u32 racer);
// The progress step: tracker, laps, lap times, records and finishing.
void func_800F3938(u32 racer, u32 out);
// Track-distance buckets by lap progress: its own, the neighbour near an
// edge (0 in the middle), the previous and the next.
u32 func_800F7FA8(u32 progress);
u32 func_800F7FC8(u32 progress);
u32 func_800F8034(u32 progress);
u32 func_800F805C(u32 progress);
void func_800F3F74(u32 inputRecord, s32 n, s32 n2, u32 previousButtons, u32 controlRecord, s32 renderFlag,
                   s32 stepCounter);
void func_800F8088(u32 inputRecord, u32 racer, u32 controlRecord);
// The body points on their springs: one tick's step, several ticks' settle;
// out = unit a x b, (1, 0, 0) for none.
void func_801310A8(u32 racer);
void func_80131BF0(u32 racer);
void func_80131008(u32 a, u32 b, u32 out);
// The racer update of an arena vehicle and of a ship, with its arguments.
void func_801415E0(u32 inputRecord, s32 n, s32 n2, u32 previousButtons, u32 controlRecord, s32 renderFlag,
                   s32 stepCounter);
void func_8014B768(u32 inputRecord, s32 n, s32 n2, u32 previousButtons, u32 controlRecord, s32 renderFlag,
                   s32 stepCounter);

// The start: gantry and attachments, grid, pre-race cameras, one step.
void func_801342B8();
void func_801343BC();
void func_80134A44();
void func_80134C30();
// How far back along the grid a searchlight's place u (0 to 1) stands.
f32 func_80134C1C(f32 x);
// The start gantry in one view, while the start area is in use.
void func_8013595C(u32 viewRecord);
// Drone mode: load, race set-up, the award of a press with nothing held, one
// step. Ships for the ship cheat.
void func_8013C2A0();
void func_8013C334();
void func_8013D2B8();
void func_8013D7E0();
void func_8014AFC8();
// Drone k (0 to 6) into its racer slot k + 1; freed; turned into a prize of
// kind 11 or 12; the entry a spawn takes (its index at outIndex, 0 none); a
// spawn; a wave's start; the prizes driven through; the award on the fire
// button; a drone's gun; whether a target stands in a drone's rear cone.
void func_8013BEC0(s32 k);
void func_8013C178(s32 k);
void func_8013C718(s32 kind, u32 drone, s32 k);
u32 func_8013C48C(s32 mode, u32 outIndex);
void func_8013C504(f32 threshold, f32 phase, f32 rate, s32 kind, s32 delay);
void func_8013C8FC();
void func_8013D0CC();
void func_8013D2B8();
void func_8013D554(u32 drone, s32 n);
s32 func_8013D45C(f32 minimum, f32 halfAngle, u32 drone, u32 target);
// The drones in one view; one prize's rings.
void func_8013F3BC(u32 viewRecord);
void func_8013EDDC(u32 viewRecord, u32 prize);
// The arena vehicle's geometry from the racer as placed; its wheel springs
// with the stick's lean a; the body copied into the racer (mask: the corners
// touching).
void func_80144840(s32 index, u32 racer);
void func_80131E08(f32 a, u32 body);
void func_801412E8(u32 body, u32 racer, u32 mask);
// A blast's slow-down passed on to a racer's ship (mode 0: f off its speed,
// else its velocity times f); a ship synchronised from its racer after a
// warp; a ship mirrored into its racer.
void func_8014B630(f32 factor, u32 racer, s32 mode);
void func_8014B404(u32 racer);
void func_8014B15C(u32 ship, u32 racer);
}
