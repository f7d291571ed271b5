// Level objects that live on the track: flash lights, particle emitters,
// moving track lights, trackside camera points and the box rows' movers and
// sprites. They sit
// here rather than in track.h because they open with the race's GameObject.
#pragma once

#include <cstddef>

#include "game/core/types.h"
#include "game/race/race.h"
#include "game/track/track.h"

// A type-8, -10 or -14 row as loaded (host order).
struct FlashObjectRow {
    u8 type;
    u8 layouts;
    s16 axis[3];
    s32 pos[3];
    u32 subKind;  // types 10 and 14
};
static_assert(sizeof(FlashObjectRow) == 24);
static_assert(offsetof(FlashObjectRow, axis) == 2);
static_assert(offsetof(FlashObjectRow, pos) == 8);
static_assert(offsetof(FlashObjectRow, subKind) == 20);

// A light that goes off in short bursts of flashes and whitens the view.
struct FlashLight {
    GameObject h;
    f32 up[3];
    s32 id;
    s32 flashes;  // left in the burst, 0 idle
    s32 lastSeen;  // race frame a main view last saw it
    s32 rollFrame;
    s32 brightness;  // 0 to 255
    s32 fade;  // per tick
    u8 mirror, squash;
    u8 pad74[2];
};
static_assert(sizeof(FlashLight) == 76);
static_assert(offsetof(FlashLight, up) == 36);
static_assert(offsetof(FlashLight, id) == 48);
static_assert(offsetof(FlashLight, flashes) == 52);
static_assert(offsetof(FlashLight, lastSeen) == 56);
static_assert(offsetof(FlashLight, rollFrame) == 60);
static_assert(offsetof(FlashLight, brightness) == 64);
static_assert(offsetof(FlashLight, fade) == 68);
static_assert(offsetof(FlashLight, mirror) == 72);
static_assert(offsetof(FlashLight, squash) == 73);

struct EmitterParticle {
    f32 age;  // 0 or less: idle
    f32 phase;  // radians
    s32 counter;
    f32 pos[3];
    f32 vel[3];  // sprayed; the last movement when circling
    f32 target[3];  // sprayed; the circle's start when circling
    f32 end[3];  // the circle's end
};
static_assert(sizeof(EmitterParticle) == 60);
static_assert(offsetof(EmitterParticle, counter) == 8);
static_assert(offsetof(EmitterParticle, pos) == 12);
static_assert(offsetof(EmitterParticle, vel) == 24);
static_assert(offsetof(EmitterParticle, target) == 36);
static_assert(offsetof(EmitterParticle, end) == 48);

constexpr s32 kEmitterParticles = 12;

struct ParticleEmitter {
    GameObject h;
    s32 lastSeen;
    s32 subKind;  // 0 to 3; 4 for a row naming none of them
    f32 dir[3];
    f32 up[3];  // the track's, from the first update
    EmitterParticle particles[kEmitterParticles];
};
static_assert(sizeof(ParticleEmitter) == 788);
static_assert(offsetof(ParticleEmitter, lastSeen) == 36);
static_assert(offsetof(ParticleEmitter, subKind) == 40);
static_assert(offsetof(ParticleEmitter, dir) == 44);
static_assert(offsetof(ParticleEmitter, up) == 56);
static_assert(offsetof(ParticleEmitter, particles) == 68);

// A type-21 row as loaded (host order).
struct MovingLightRow {
    u8 type;
    u8 layouts;
    u16 ringPeriod;  // low 14 bits
    s32 pos[3];
    s32 length;
    s32 speed;  // 16.16
    u8 colourA[3];
    u8 startPercent;
    s16 litTime, darkTime;
    s16 radius;
    s16 cone;  // 1/32767
    s16 angle, angleStep;
    u8 colourB[3];
    u8 flags;
    s16 blendUp, blendDown;  // ticks
    s8 dirA[3], dirB[3];
    s16 ring;
};
static_assert(sizeof(MovingLightRow) == 56);
static_assert(offsetof(MovingLightRow, pos) == 4);
static_assert(offsetof(MovingLightRow, length) == 16);
static_assert(offsetof(MovingLightRow, speed) == 20);
static_assert(offsetof(MovingLightRow, colourA) == 24);
static_assert(offsetof(MovingLightRow, startPercent) == 27);
static_assert(offsetof(MovingLightRow, litTime) == 28);
static_assert(offsetof(MovingLightRow, radius) == 32);
static_assert(offsetof(MovingLightRow, cone) == 34);
static_assert(offsetof(MovingLightRow, angle) == 36);
static_assert(offsetof(MovingLightRow, colourB) == 40);
static_assert(offsetof(MovingLightRow, flags) == 43);
static_assert(offsetof(MovingLightRow, blendUp) == 44);
static_assert(offsetof(MovingLightRow, dirA) == 48);
static_assert(offsetof(MovingLightRow, dirB) == 51);
static_assert(offsetof(MovingLightRow, ring) == 54);

constexpr s32 LIGHT_BLINK = 0x01, LIGHT_BLINK_RANDOM = 0x02, LIGHT_BLEND = 0x04, LIGHT_BLEND_REROLL = 0x08,
              LIGHT_DIRECTED = 0x10, LIGHT_BACK_AND_FORTH = 0x20, LIGHT_CONE = 0x40, LIGHT_RING = 0x80;

struct MovingTrackLight {
    GameObject h;
    DynamicLight light;
    u8 pad84[4];
    PositionTracker tracker;
    f32 p0[3];
    f32 dirA[3];
    f32 dirB[3];
    f32 ringRadius;
    f32 length;
    f32 speed;
    s32 ringPeriod;
    s32 ringCountdown;
    s32 dark;  // 0 lit, 1 dark
    s32 blinkCountdown;
    s32 litTime, darkTime;
    s32 angle;  // 0 to 65535
    s32 angleStep;
    u8 pad304[4];
    f32 travelled;
    s32 sense;  // +1 or -1
    f32 startOffset;
    u8 colourA[4];  // three used
    u8 colourB[4];
    f32 rateUp, rateDown;  // 1/4096 per tick
    s32 falling;
    s32 blend;  // 0 to 4096
    s32 flags;
};
static_assert(sizeof(MovingTrackLight) == 348);
static_assert(offsetof(MovingTrackLight, light) == 36);
static_assert(offsetof(MovingTrackLight, tracker) == 88);
static_assert(offsetof(MovingTrackLight, p0) == 224);
static_assert(offsetof(MovingTrackLight, dirA) == 236);
static_assert(offsetof(MovingTrackLight, dirB) == 248);
static_assert(offsetof(MovingTrackLight, ringRadius) == 260);
static_assert(offsetof(MovingTrackLight, length) == 264);
static_assert(offsetof(MovingTrackLight, speed) == 268);
static_assert(offsetof(MovingTrackLight, ringPeriod) == 272);
static_assert(offsetof(MovingTrackLight, ringCountdown) == 276);
static_assert(offsetof(MovingTrackLight, dark) == 280);
static_assert(offsetof(MovingTrackLight, blinkCountdown) == 284);
static_assert(offsetof(MovingTrackLight, litTime) == 288);
static_assert(offsetof(MovingTrackLight, darkTime) == 292);
static_assert(offsetof(MovingTrackLight, angle) == 296);
static_assert(offsetof(MovingTrackLight, angleStep) == 300);
static_assert(offsetof(MovingTrackLight, travelled) == 308);
static_assert(offsetof(MovingTrackLight, sense) == 312);
static_assert(offsetof(MovingTrackLight, startOffset) == 316);
static_assert(offsetof(MovingTrackLight, colourA) == 320);
static_assert(offsetof(MovingTrackLight, colourB) == 324);
static_assert(offsetof(MovingTrackLight, rateUp) == 328);
static_assert(offsetof(MovingTrackLight, rateDown) == 332);
static_assert(offsetof(MovingTrackLight, falling) == 336);
static_assert(offsetof(MovingTrackLight, blend) == 340);
static_assert(offsetof(MovingTrackLight, flags) == 344);

// A type-22 row as loaded (host order).
struct CameraPointRow {
    u8 type;
    u8 layouts;
    s16 axis[3];
    s32 pos[3];
    s16 style;  // 0 to 6
    s16 zoom;
};
static_assert(sizeof(CameraPointRow) == 24);
static_assert(offsetof(CameraPointRow, axis) == 2);
static_assert(offsetof(CameraPointRow, pos) == 8);
static_assert(offsetof(CameraPointRow, style) == 20);
static_assert(offsetof(CameraPointRow, zoom) == 22);

// A trackside camera point: logic only, it keeps the nearest-point table.
struct TracksideCameraPoint {
    GameObject h;
    f32 axis[3];
    s32 style;
    s32 zoom;
    s32 timer;  // ticks, styles 5 and 6
};
static_assert(sizeof(TracksideCameraPoint) == 60);
static_assert(offsetof(TracksideCameraPoint, axis) == 36);
static_assert(offsetof(TracksideCameraPoint, style) == 48);
static_assert(offsetof(TracksideCameraPoint, zoom) == 52);
static_assert(offsetof(TracksideCameraPoint, timer) == 56);

// Box-row movers (type 25, sub-kinds 0 to 3): after the header, the box's
// corner, axes (X, Y, Z; Z the box's up) and sizes.
struct DriftingModel {
    GameObject h;
    f32 corner[3];
    f32 axis[3][3];
    f32 size[3];
    f32 heading[3];
    f32 up[3];
};
static_assert(sizeof(DriftingModel) == 120);
static_assert(offsetof(DriftingModel, corner) == 36 && offsetof(DriftingModel, axis) == 48);
static_assert(offsetof(DriftingModel, size) == 84 && offsetof(DriftingModel, heading) == 96);
static_assert(offsetof(DriftingModel, up) == 108);

struct FlappingFlyer {
    GameObject h;
    f32 corner[3];
    f32 axis[3][3];
    f32 size[3];
    f32 previous[3];
};
static_assert(sizeof(FlappingFlyer) == 108);
static_assert(offsetof(FlappingFlyer, corner) == 36 && offsetof(FlappingFlyer, axis) == 48);
static_assert(offsetof(FlappingFlyer, size) == 84 && offsetof(FlappingFlyer, previous) == 96);

struct HoverCraft {
    GameObject h;
    f32 corner[3];
    f32 axis[3][3];
    f32 size[3];
    s32 variant;  // 0 or 1
    f32 target[3];
    f32 heading[3];
    f32 ground[3];
    f32 height, targetHeight;
};
static_assert(sizeof(HoverCraft) == 144);
static_assert(offsetof(HoverCraft, corner) == 36 && offsetof(HoverCraft, axis) == 48);
static_assert(offsetof(HoverCraft, size) == 84 && offsetof(HoverCraft, variant) == 96);
static_assert(offsetof(HoverCraft, target) == 100 && offsetof(HoverCraft, heading) == 112);
static_assert(offsetof(HoverCraft, ground) == 124 && offsetof(HoverCraft, height) == 136);
static_assert(offsetof(HoverCraft, targetHeight) == 140);

// Box-row sprites and the passing flyer (type 25, sub-kinds 4 to 8): the
// header's position is the box's corner (the flyer's own place).
struct Leaper {
    f32 pos[3];
    f32 move[3];  // the last movement
    f32 points[7][3];  // P0-P1-P2-P3 rising, P6-P5-P4-P3 falling
    f32 t;  // -1 idle, 0 to 1 in flight
    f32 rate;  // t per tick
};
static_assert(sizeof(Leaper) == 116);
static_assert(offsetof(Leaper, move) == 12 && offsetof(Leaper, points) == 24);
static_assert(offsetof(Leaper, t) == 108 && offsetof(Leaper, rate) == 112);

struct LeaperGroup {
    GameObject h;
    f32 axis[3][3];
    f32 size[3];
    Leaper leapers[4];
};
static_assert(sizeof(LeaperGroup) == 548);
static_assert(offsetof(LeaperGroup, axis) == 36 && offsetof(LeaperGroup, size) == 72);
static_assert(offsetof(LeaperGroup, leapers) == 84);

struct SwarmMember {
    f32 pos[3];
    f32 vel[3];
    f32 target[3];  // velocity
};
static_assert(sizeof(SwarmMember) == 36);

constexpr s32 kSwarmMembers = 8;

struct SwarmGroup {
    GameObject h;
    f32 axis[3][3];
    f32 size[3];
    SwarmMember members[kSwarmMembers];
    s32 variant;  // 0 to 2
};
static_assert(sizeof(SwarmGroup) == 376);
static_assert(offsetof(SwarmGroup, axis) == 36 && offsetof(SwarmGroup, size) == 72);
static_assert(offsetof(SwarmGroup, members) == 84 && offsetof(SwarmGroup, variant) == 372);

struct PassingFlyer {
    GameObject h;
    f32 axis[3][3];
    f32 size[3];
    f32 start[3];
    f32 heading[3];
    f32 up[3];
    f32 t;  // 0 to 1 along a crossing
    f32 offsets[3];  // 0 to 1 across Y
    f32 roll;  // degrees
    u32 handle;
};
static_assert(sizeof(PassingFlyer) == 144);
static_assert(offsetof(PassingFlyer, axis) == 36 && offsetof(PassingFlyer, size) == 72);
static_assert(offsetof(PassingFlyer, start) == 84 && offsetof(PassingFlyer, heading) == 96);
static_assert(offsetof(PassingFlyer, up) == 108 && offsetof(PassingFlyer, t) == 120);
static_assert(offsetof(PassingFlyer, offsets) == 124 && offsetof(PassingFlyer, roll) == 136);
static_assert(offsetof(PassingFlyer, handle) == 140);

extern "C" {
// Box-row movers: updates and draws of the drifter, the flyer and the craft.
void func_8014745C(u32 self, u32 previous);
void func_80147620(u32 viewRecord, u32 self, s32 parity);
void func_80147910(u32 self, u32 previous);
void func_80147AC8(u32 viewRecord, u32 self, s32 parity);
void func_80147FA0(u32 self, u32 previous);
void func_80148348(u32 viewRecord, u32 self, s32 parity);
// Box-row sprites: one coordinate of a cubic Bezier curve; the updates and
// draws of the leapers, the swarm and the passing flyer.
f32 func_8014883C(f32 t, f32 p0, f32 p1, f32 p2, f32 p3);
void func_801488D0(u32 self, u32 previous);
void func_801491B0(u32 viewRecord, u32 self, s32 parity);
void func_80149868(u32 self, u32 previous);
void func_80149DAC(u32 viewRecord, u32 self, s32 parity);
void func_8014A45C(u32 self, u32 previous);
void func_8014A97C(u32 viewRecord, u32 self, s32 parity);
// Flash lights: first update, update, draw; emitters: the same.
void func_8012CFAC(u32 self, u32 previous);
void func_8012CFBC(u32 self, u32 previous);
void func_8012D1BC(u32 viewRecord, u32 self, s32 parity);
void func_8012D818(u32 self, u32 previous);
void func_8012D8BC(u32 self, u32 previous);
void func_8012E408(u32 viewRecord, u32 self, s32 parity);
// Trackside camera points: first update, tracking update, the empty draw.
void func_80132B34(u32 self, u32 previous);
void func_80132B44(u32 self, u32 previous);
void func_80132C58(u32 viewRecord, u32 self, s32 parity);
// First update (places the light on the route), update, and the empty draw.
void func_8012FA04(u32 self, u32 previous);
void func_8012FC4C(u32 self, u32 previous);
void func_80130494(u32 viewRecord, u32 self, s32 parity);
}
