// Level objects that live on the track: the moving track lights. They sit
// here rather than in track.h because they open with the race's GameObject.
#pragma once

#include <cstddef>

#include "game/core/types.h"
#include "game/race/race.h"
#include "game/track/track.h"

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

extern "C" {
// Trackside camera points: first update, tracking update, the empty draw.
void func_80132B34(u32 self, u32 previous);
void func_80132B44(u32 self, u32 previous);
void func_80132C58(u32 viewRecord, u32 self, s32 parity);
// First update (places the light on the route), update, and the empty draw.
void func_8012FA04(u32 self, u32 previous);
void func_8012FC4C(u32 self, u32 previous);
void func_80130494(u32 viewRecord, u32 self, s32 parity);
}
