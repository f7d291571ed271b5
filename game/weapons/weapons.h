// Weapons, shots and effects as the rest of the game calls them. Addresses
// are 32-bit address words (see game/core/address.h).
#pragma once

#include <cstddef>

#include "game/core/types.h"
#include "game/race/race.h"
#include "game/track/track.h"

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

// What the event cameras read in the working areas of the effects that move
// along the route (over EffectSlot::work; each effect names its own working
// area when it is built).
struct EffectRouteWork {
    u8 pad0[320];
    f32 missileDir[3];  // Leader Missile
    u8 pad332[62];
    s16 laserRoute[5];  // Laser Mine: side, sections at +394, +398, +402
    u8 pad404[184];
    s16 rocketRoute[3];  // Rear-Fire Rocket: side and the two sections
    u8 pad594[6];
    f32 pulseDir[3];  // Static Pulse
    u8 pad612[20];
    s16 magnetRoute[3];  // Magnetic Mine
    u8 pad638[2];
    s16 pulseRoute[3];  // Static Pulse
    u8 pad646[18];
};
static_assert(sizeof(EffectRouteWork) == sizeof(EffectSlot::work));
static_assert(offsetof(EffectRouteWork, missileDir) == 320);
static_assert(offsetof(EffectRouteWork, laserRoute) == 394);
static_assert(offsetof(EffectRouteWork, rocketRoute) == 588);
static_assert(offsetof(EffectRouteWork, pulseDir) == 600);
static_assert(offsetof(EffectRouteWork, magnetRoute) == 632);
static_assert(offsetof(EffectRouteWork, pulseRoute) == 640);
inline EffectRouteWork& RouteWork(EffectSlot& e) { return *reinterpret_cast<EffectRouteWork*>(e.work); }
inline const EffectRouteWork& RouteWork(const EffectSlot& e) { return *reinterpret_cast<const EffectRouteWork*>(e.work); }

// A missile's or rear-fire rocket's working area (over EffectSlot::work).
struct MissileWork {
    f32 vel[3];  // per tick, 150 long after each sweep
    f32 up[3];
    DynamicLight light;  // a cone along vel, pushed every update
    u8 pad72[4];
    f32 trail[16][3];  // ring of trail points
    s16 puffA[16][3];  // per point, the three puff directions x 4096
    s16 puffB[16][3];
    s16 puffC[16][3];
    u32 model;  // body display list
    u32 trailBlock;  // vertex block built for builtParity
    u32 owner;  // RacerState
    u32 target;  // locked RacerState, homing only; 0 none
    f32 puffMax, puffGrow, puffShrink;
    u32 bucketDist;  // lap progress & 0xFFFF, 0 in arenas
    s16 trackSide, trackSection0, trackSection1;
    s16 trailTex0, trailTex1;  // slots of D_801747D0
    u16 puffAngle;
    s16 puffTurn;  // +-0x1000
    s16 sampleOn;
    s16 trailCount;
    s16 trailHead;  // newest point
    u8 pad608[2];
    s16 code;  // launcher code 4 to 13; 999 once exploded
    s16 life;  // ticks
    u8 pad614[2];
    s16 lockTicks;  // homing search time
    s16 armTicks;  // before a surface can explode it
    s16 weave;  // rear-fire phase 0 to 4095
    s16 builtParity;  // -1 none yet
    s16 laneSpeed;  // rear-fire, +-70 along the route
    u8 pad626[38];
};
static_assert(sizeof(MissileWork) == sizeof(EffectSlot::work));
static_assert(offsetof(MissileWork, up) == 12);
static_assert(offsetof(MissileWork, light) == 24);
static_assert(offsetof(MissileWork, trail) == 76);
static_assert(offsetof(MissileWork, puffA) == 268);
static_assert(offsetof(MissileWork, puffB) == 364);
static_assert(offsetof(MissileWork, puffC) == 460);
static_assert(offsetof(MissileWork, model) == 556);
static_assert(offsetof(MissileWork, trailBlock) == 560);
static_assert(offsetof(MissileWork, owner) == 564);
static_assert(offsetof(MissileWork, target) == 568);
static_assert(offsetof(MissileWork, puffMax) == 572);
static_assert(offsetof(MissileWork, puffGrow) == 576);
static_assert(offsetof(MissileWork, puffShrink) == 580);
static_assert(offsetof(MissileWork, bucketDist) == 584);
static_assert(offsetof(MissileWork, trackSide) == 588);
static_assert(offsetof(MissileWork, trackSection0) == 590);
static_assert(offsetof(MissileWork, trackSection1) == 592);
static_assert(offsetof(MissileWork, trailTex0) == 594);
static_assert(offsetof(MissileWork, trailTex1) == 596);
static_assert(offsetof(MissileWork, puffAngle) == 598);
static_assert(offsetof(MissileWork, puffTurn) == 600);
static_assert(offsetof(MissileWork, sampleOn) == 602);
static_assert(offsetof(MissileWork, trailCount) == 604);
static_assert(offsetof(MissileWork, trailHead) == 606);
static_assert(offsetof(MissileWork, code) == 610);
static_assert(offsetof(MissileWork, life) == 612);
static_assert(offsetof(MissileWork, lockTicks) == 616);
static_assert(offsetof(MissileWork, armTicks) == 618);
static_assert(offsetof(MissileWork, weave) == 620);
static_assert(offsetof(MissileWork, builtParity) == 622);
static_assert(offsetof(MissileWork, laneSpeed) == 624);

// A Mortar shell's working area (over EffectSlot::work).
struct MortarWork {
    f32 orientation[16];  // rebuilt while seen
    f32 vel[3];  // per tick
    f32 up[3];  // kept at right angles to vel
    u32 trailBlock;  // vertex block built for builtParity
    f32 trail[16][3];  // ring of points relative to the shell
    s16 ribbon[3][16][3];  // per blade and point, its direction x 4096
    s32 route[3];  // the tracker's side and two section words
    f32 speed;  // the firing racer's
    f32 widthMax, widthGrow, widthShrink;
    s16 angle;  // of the ribbon, 16-bit units
    s16 spin;  // +-4,096 an update
    u8 pad604[2];
    s16 trailCount;
    s16 trailHead;  // newest point
    s16 arming;  // updates without a collision test
    s16 flight;  // updates left
    s16 state;  // 0 flying, 1 ended
    s16 builtParity;  // -1 none yet
    u8 pad618[46];
};
static_assert(sizeof(MortarWork) == sizeof(EffectSlot::work));
static_assert(offsetof(MortarWork, vel) == 64 && offsetof(MortarWork, up) == 76);
static_assert(offsetof(MortarWork, trailBlock) == 88 && offsetof(MortarWork, trail) == 92);
static_assert(offsetof(MortarWork, ribbon) == 284 && offsetof(MortarWork, route) == 572);
static_assert(offsetof(MortarWork, speed) == 584 && offsetof(MortarWork, widthMax) == 588);
static_assert(offsetof(MortarWork, widthShrink) == 596 && offsetof(MortarWork, angle) == 600);
static_assert(offsetof(MortarWork, spin) == 602 && offsetof(MortarWork, trailCount) == 606);
static_assert(offsetof(MortarWork, trailHead) == 608 && offsetof(MortarWork, arming) == 610);
static_assert(offsetof(MortarWork, flight) == 612 && offsetof(MortarWork, state) == 614);
static_assert(offsetof(MortarWork, builtParity) == 616);

// A Leader Missile's working area (over EffectSlot::work).
struct LeaderWork {
    DynamicLight light;  // filled at launch, never pushed
    u8 pad48[4];
    PositionTracker tracker;  // the guide's place on the route
    f32 bodyMatrix[16];
    f32 flameMatrix[16];
    u32 smoke;  // the trail's record, 0 none
    f32 heading[3];  // direction of flight, not kept unit between sweeps
    f32 routeDir[3];  // at the guide
    f32 guide[3];  // the point chased along the route
    f32 speed;  // per tick
    f32 roll;  // degrees
    s16 phase;  // 0 launching, 1 hunting, 2 done
    s16 launchFrames;
    u8 pad368[296];
};
static_assert(sizeof(LeaderWork) == sizeof(EffectSlot::work));
static_assert(offsetof(LeaderWork, tracker) == 52);
static_assert(offsetof(LeaderWork, bodyMatrix) == 188);
static_assert(offsetof(LeaderWork, flameMatrix) == 252);
static_assert(offsetof(LeaderWork, smoke) == 316);
static_assert(offsetof(LeaderWork, heading) == 320);
static_assert(offsetof(LeaderWork, routeDir) == 332);
static_assert(offsetof(LeaderWork, guide) == 344);
static_assert(offsetof(LeaderWork, speed) == 356);
static_assert(offsetof(LeaderWork, roll) == 360);
static_assert(offsetof(LeaderWork, phase) == 364);
static_assert(offsetof(LeaderWork, launchFrames) == 366);

// A smoke trail's working area (over EffectSlot::work): a ring of 30 puffs.
struct SmokePuff {
    f32 pos[3];
    s16 active;
    s8 gravity[3];  // 127 x the route's unit gravity where it left
    s8 cross[3];  // 127 x the route's cross-track vector there
};
static_assert(sizeof(SmokePuff) == 20);
static_assert(offsetof(SmokePuff, active) == 12);
static_assert(offsetof(SmokePuff, gravity) == 14);
static_assert(offsetof(SmokePuff, cross) == 17);
struct SmokeWork {
    u32 owner;  // RacerState, 0 for a missile trail
    u32 followed;  // the missile's record; 0 none
    SmokePuff puffs[30];
    f32 pipe[3];  // along the owner's side, up, backwards along its aim
    f32 trailStart[3];  // emission point of the newest frame
    s32 left;  // emission ticks left, then the fade 255 to 0
    s32 countdown;  // ticks to the next puff
    s32 newest;
    s32 scrollS, scrollT;  // 14 bits each
    s32 side;  // pipe side: 1 or -1
    s32 state;  // 0 emitting, 2 fading
    u8 pad660[4];
};
static_assert(sizeof(SmokeWork) == sizeof(EffectSlot::work));
static_assert(offsetof(SmokeWork, followed) == 4);
static_assert(offsetof(SmokeWork, puffs) == 8);
static_assert(offsetof(SmokeWork, pipe) == 608);
static_assert(offsetof(SmokeWork, trailStart) == 620);
static_assert(offsetof(SmokeWork, left) == 632);
static_assert(offsetof(SmokeWork, countdown) == 636);
static_assert(offsetof(SmokeWork, newest) == 640);
static_assert(offsetof(SmokeWork, scrollS) == 644);
static_assert(offsetof(SmokeWork, scrollT) == 648);
static_assert(offsetof(SmokeWork, side) == 652);
static_assert(offsetof(SmokeWork, state) == 656);

// A Proximity Mine's working area (over EffectSlot::work).
struct ProximityMineWork {
    LightBlock lights;
    DynamicLight light;
    u8 pad312[4];
    PositionTracker tracker;
    f32 matrix[16];  // scale x rotation
    f32 reference[3];  // the tracker's side point until the first contact
    f32 along[3];  // along the track at the throw
    f32 vel[3];  // per tick
    f32 rot[3];  // degrees about x and z
    f32 spin[3];  // per update
    f32 scale;
    s32 life;  // ticks
    s32 notLanded;
    s32 flash;  // ticks
    s32 arming;  // ticks
    u8 pad596[68];
};
static_assert(sizeof(ProximityMineWork) == sizeof(EffectSlot::work));
static_assert(offsetof(ProximityMineWork, light) == 264);
static_assert(offsetof(ProximityMineWork, tracker) == 316);
static_assert(offsetof(ProximityMineWork, tracker.lapProgress) == 444);
static_assert(offsetof(ProximityMineWork, matrix) == 452);
static_assert(offsetof(ProximityMineWork, reference) == 516);
static_assert(offsetof(ProximityMineWork, along) == 528);
static_assert(offsetof(ProximityMineWork, vel) == 540);
static_assert(offsetof(ProximityMineWork, rot) == 552);
static_assert(offsetof(ProximityMineWork, spin) == 564);
static_assert(offsetof(ProximityMineWork, scale) == 576);
static_assert(offsetof(ProximityMineWork, life) == 580);
static_assert(offsetof(ProximityMineWork, notLanded) == 584);
static_assert(offsetof(ProximityMineWork, flash) == 588);
static_assert(offsetof(ProximityMineWork, arming) == 592);

// An s32 word of the console's record as the event camera reads it: its low
// half second.
struct SplitWord {
    s16 fill;
    s16 value;
    void Set(s32 v) {
        value = s16(v);
        fill = value < 0 ? s16(-1) : s16(0);
    }
};

// A Laser Mine's working area (over EffectSlot::work).
struct LaserMineWork {
    LightBlock lights;
    f32 body[16];  // no translation
    f32 gun[16];
    SplitWord side, section0, section1;
    s32 progress;  // low 16 bits of the tracker's progress word
    f32 world[3];  // for the draw
    f32 flashPoint[3];
    f32 fall[3];  // per tick
    f32 up[3];
    f32 forward[3];
    f32 end1[3], end2[3];
    f32 target[3];
    f32 targetVel[3];
    u32 block;  // the TrackBlockData it rests on, 0 none
    f32 length;
    f32 moved;
    s32 countdown;
    s32 flash;
    s32 towardsEnd1;
    s32 landed;
    s32 life;
    u8 pad548[116];
};
static_assert(sizeof(LaserMineWork) == sizeof(EffectSlot::work));
static_assert(offsetof(LaserMineWork, body) == 264);
static_assert(offsetof(LaserMineWork, gun) == 328);
static_assert(offsetof(LaserMineWork, side) == 392);
static_assert(offsetof(LaserMineWork, side.value) == offsetof(EffectRouteWork, laserRoute));
static_assert(offsetof(LaserMineWork, section0.value) == offsetof(EffectRouteWork, laserRoute[2]));
static_assert(offsetof(LaserMineWork, section1.value) == offsetof(EffectRouteWork, laserRoute[4]));
static_assert(offsetof(LaserMineWork, progress) == 404);
static_assert(offsetof(LaserMineWork, world) == 408);
static_assert(offsetof(LaserMineWork, flashPoint) == 420);
static_assert(offsetof(LaserMineWork, fall) == 432);
static_assert(offsetof(LaserMineWork, up) == 444);
static_assert(offsetof(LaserMineWork, forward) == 456);
static_assert(offsetof(LaserMineWork, end1) == 468);
static_assert(offsetof(LaserMineWork, end2) == 480);
static_assert(offsetof(LaserMineWork, target) == 492);
static_assert(offsetof(LaserMineWork, targetVel) == 504);
static_assert(offsetof(LaserMineWork, block) == 516);
static_assert(offsetof(LaserMineWork, length) == 520);
static_assert(offsetof(LaserMineWork, moved) == 524);
static_assert(offsetof(LaserMineWork, countdown) == 528);
static_assert(offsetof(LaserMineWork, flash) == 532);
static_assert(offsetof(LaserMineWork, towardsEnd1) == 536);
static_assert(offsetof(LaserMineWork, landed) == 540);
static_assert(offsetof(LaserMineWork, life) == 544);

// A warp-reset portal's working area (over EffectSlot::work).
struct WarpResetWork {
    PositionTracker tracker;  // at the respawn point; progress: the racer's lap, the point's place
    LightBlock lights;  // the racer's at the reset, written back while held
    f32 gravity[3];  // likewise
    f32 matrix[16];  // scale x orientation
    u8 pad476[4];
    u8 lookAt[32];  // for the reflective texture
    u8 pad512[12];
    f32 sparks[4][3];  // world
    u32 racer;
    f32 scale;  // 10 at the reset, then 8 down to 1 as it opens
    f32 opening;  // 0 to 4096
    s32 spark[4];  // angles, 16-bit units
    s32 w600;
    s32 scrollS, scrollT;
    u8 pad612[52];
};
static_assert(sizeof(WarpResetWork) == sizeof(EffectSlot::work));
static_assert(offsetof(WarpResetWork, lights) == 136);
static_assert(offsetof(WarpResetWork, gravity) == 400);
static_assert(offsetof(WarpResetWork, matrix) == 412);
static_assert(offsetof(WarpResetWork, lookAt) == 480);
static_assert(offsetof(WarpResetWork, sparks) == 524);
static_assert(offsetof(WarpResetWork, racer) == 572);
static_assert(offsetof(WarpResetWork, scale) == 576);
static_assert(offsetof(WarpResetWork, opening) == 580);
static_assert(offsetof(WarpResetWork, spark) == 584);
static_assert(offsetof(WarpResetWork, scrollS) == 604);
static_assert(offsetof(WarpResetWork, scrollT) == 608);

// A Quill Warp portal's working area (over EffectSlot::work); the first
// portal of a pair is type 15, the second type 16.
struct PortalWork {
    PositionTracker tracker;  // its progress is the portal's
    LightBlock lights;  // the owner's when the pair opened, given to a warped racer
    f32 gravity[3];  // likewise
    u8 pad412[12];
    u32 grid[2];  // the shared surface's vertex buffers, by frame parity
    u32 owner;  // RacerState
    u32 partner;  // the other portal's record
    f32 size;  // the road's width there x 0.0025
    f32 opening;  // 0 closed to 4096 open
    u32 hum;  // handle
    s16 state;  // 0 opening, 1 waiting to be placed, 2 waiting for the press, 3 open, 4 closing
    s16 kind;  // 0 first portal, 1 second
    s16 countdown;  // ticks
    u8 pad458[206];
};
static_assert(sizeof(PortalWork) == sizeof(EffectSlot::work));
static_assert(offsetof(PortalWork, lights) == 136);
static_assert(offsetof(PortalWork, gravity) == 400);
static_assert(offsetof(PortalWork, grid) == 424);
static_assert(offsetof(PortalWork, owner) == 432);
static_assert(offsetof(PortalWork, partner) == 436);
static_assert(offsetof(PortalWork, size) == 440);
static_assert(offsetof(PortalWork, opening) == 444);
static_assert(offsetof(PortalWork, hum) == 448);
static_assert(offsetof(PortalWork, state) == 452);
static_assert(offsetof(PortalWork, kind) == 454);
static_assert(offsetof(PortalWork, countdown) == 456);

// The object that animates the portals' shared ring surface once a drawn frame.
struct PortalSurface {
    GameObject h;
    u8 pad36[12];
    s32 stamp;  // D_8017C8A4 of the last animation
};
static_assert(sizeof(PortalSurface) == 52);
static_assert(offsetof(PortalSurface, stamp) == 48);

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

// Every racer's drop shadow: laid on the ground below the bike once per drawn
// frame and kept for the frame's other views.
struct DropShadow {
    GameObject h;
    f32 normal[3];  // the shadow's up
    u8 pad48[44];
    f32 matrix[16];  // its orientation, no translation
    u32 racer;
    f32 along[3];  // its forward
    s32 ready;  // 0 until the delay has run out
    s32 delay;  // ticks
    u8 colour[3];
    u8 alpha;  // 0 to 128
    u8 pad184[4];
    s32 stamp;  // the frame draw stamp it was computed for
};
static_assert(sizeof(DropShadow) == 192);
static_assert(offsetof(DropShadow, normal) == 36);
static_assert(offsetof(DropShadow, matrix) == 92);
static_assert(offsetof(DropShadow, racer) == 156);
static_assert(offsetof(DropShadow, along) == 160);
static_assert(offsetof(DropShadow, ready) == 172 && offsetof(DropShadow, delay) == 176);
static_assert(offsetof(DropShadow, alpha) == 183 && offsetof(DropShadow, stamp) == 188);

// Every racer's contact sparks: a ring of ten particles.
struct ContactSparks {
    GameObject h;
    u32 racer;
    f32 radius;  // of the wheels
    f32 sparkPos[10][3];
    f32 sparkVel[10][3];  // per tick
    s16 sparkLife[10];  // ticks left, 0 free
    s16 newest;  // ring index, counted down
    s16 inContact;  // at the previous update
    u8 pad308[4];
};
static_assert(sizeof(ContactSparks) == 312);
static_assert(offsetof(ContactSparks, racer) == 36 && offsetof(ContactSparks, radius) == 40);
static_assert(offsetof(ContactSparks, sparkPos) == 44 && offsetof(ContactSparks, sparkVel) == 164);
static_assert(offsetof(ContactSparks, sparkLife) == 284);
static_assert(offsetof(ContactSparks, newest) == 304 && offsetof(ContactSparks, inContact) == 306);

// One of a bike's light trails: the last eight heads of a trail point.
struct TrailPoint {
    f32 pos[3];
    s32 age;  // -1 free
};
struct LightTrail {
    GameObject h;
    u32 racer;
    f32 offset[3];  // in the bike's frame: side, up, along
    u8 trailColour[3];
    u8 isTail;  // the red tail light
    u8 modelPointMode;  // the head placed through the model's pivot
    u8 newest;  // ring index
    u8 pad58[2];
    s32 intensity;  // 0 to 255
    s32 glow;  // the tail light's glare, 0 to 255
    f32 whiteness;  // 0 to 1
    u8 pad72[4];
    TrackedLight light;
    TrailPoint points[8];
};
static_assert(sizeof(LightTrail) == 256);
static_assert(offsetof(LightTrail, racer) == 36 && offsetof(LightTrail, offset) == 40);
static_assert(offsetof(LightTrail, trailColour) == 52 && offsetof(LightTrail, isTail) == 55);
static_assert(offsetof(LightTrail, modelPointMode) == 56 && offsetof(LightTrail, newest) == 57);
static_assert(offsetof(LightTrail, intensity) == 60 && offsetof(LightTrail, glow) == 64);
static_assert(offsetof(LightTrail, whiteness) == 68 && offsetof(LightTrail, light) == 76);
static_assert(offsetof(LightTrail, points) == 128);
// What a weapon holder is doing.
enum HolderState : s32 {
    HOLDER_IDLE = 0,
    HOLDER_TAKING_UP = 1,
    HOLDER_RAISING = 2,
    HOLDER_READY = 3,
    HOLDER_FIRING = 4,
    HOLDER_STOWING = 5,
    HOLDER_DROPPING = 6,  // used up, thrown off
    HOLDER_DISCARDING = 7,  // thrown away before use
};

// The weapons; an item's levels are consecutive codes.
enum WeaponCode : s32 {
    WEAPON_MORTAR = 0,  // to 3
    WEAPON_MULTIPLE_MISSILE = 4,  // to 6
    WEAPON_HOMING_MISSILE = 7,  // to 11
    WEAPON_REAR_ROCKET = 12,  // and 13
    WEAPON_POWER_SHIELD = 14,
    WEAPON_QUILL_WARP = 15,
    WEAPON_WARP_USED = 16,  // never carried
    WEAPON_STATIC_PULSE = 17,
    WEAPON_PROXIMITY_MINE = 18,
    WEAPON_ION_SIDECANNON = 19,
    WEAPON_FLAME_EXHAUST = 20,
    WEAPON_INVULNERABILITY = 21,
    WEAPON_SMOKE_EXHAUST = 22,
    WEAPON_LEADER_MISSILE = 23,
    WEAPON_LASER_MINE = 24,
    WEAPON_REAR_MAXIBOLT = 25,
    WEAPON_HEAD_LAMP = 26,
    WEAPON_PHOSPHOR_FLARE = 27,
    WEAPON_INVISIBILITY = 28,
    WEAPON_MAGNETIC_MINE = 29,
    WEAPON_RAIL_GUN = 30,
    WEAPON_NONE = 60,
};

// A racer's built-in charge gun, as a game object (flags 0x13).
enum : s32 { GUN_IDLE = 0, GUN_CHARGING = 1, GUN_RECOVERING = 2 };
struct MainGun {
    GameObject h;  // pos: the glow's place
    f32 glowMatrix[4][4];  // scale x orientation, no translation
    u32 racer;
    u8 pad104[12];
    f32 glowScale[3];
    u8 pad128[24];
    s32 state;
    s32 charge;  // ticks charged; the glow shows while it is not 0
    u8 pad160[4];
    s32 trigger;  // held this frame; cleared by every update
    u8 pad168[4];
    s32 scroll[4];  // quarter texels: tile 0 s, t, tile 1 s, t
    s32 level;
    s32 maxLevel;
    s32 repeatLevel;
    s32 repeat;
    s32 idleTicks;
    u32 sound;  // the charge tone's handle, 0 none
    f32 pitch;
    s32 volume;  // 0x10000 full
};
static_assert(sizeof(MainGun) == 220);
static_assert(offsetof(MainGun, glowMatrix) == 36 && offsetof(MainGun, racer) == 100);
static_assert(offsetof(MainGun, glowScale) == 116 && offsetof(MainGun, state) == 152);
static_assert(offsetof(MainGun, charge) == 156 && offsetof(MainGun, trigger) == 164);
static_assert(offsetof(MainGun, scroll) == 172 && offsetof(MainGun, level) == 188);
static_assert(offsetof(MainGun, maxLevel) == 192 && offsetof(MainGun, repeatLevel) == 196);
static_assert(offsetof(MainGun, repeat) == 200 && offsetof(MainGun, idleTicks) == 204);
static_assert(offsetof(MainGun, sound) == 208 && offsetof(MainGun, pitch) == 212 && offsetof(MainGun, volume) == 216);

// The weapon a racer carries on its bike, as a game object.
struct WeaponHolder {
    GameObject h;  // flags 0x11; update and draw the held code's, or the idle pair
    u8 pad36[4];
    LightBlock lightBlock;
    f32 partMatrices[15][16];  // translation relative to pos; [14] the spin of a thrown weapon
    u32 owner;  // RacerState
    f32 takeUpOffset[3];  // centre of the take-up arc from the body point
    f32 upDir[3];
    f32 mountOffset[3];  // from the body point; while thrown, twice the up at the throw
    f32 throwDir[3];
    f32 forwardDir[3];
    s32 state;  // HolderState
    s32 code;  // WeaponCode, 60 none since creation
    s32 phase;  // take-up 0 to 0x8000; the throw counts down from 0x8000
    u8 pad1340[8];
    s32 invisibleTime;  // ticks
    s32 discardRequest;
    f32 throwSpeed;
    union {
        u8 codeFields[152];  // the code's own, set up by the dispatcher
        struct {
            u8 pad0[8];
            s32 step;  // 2 while the Power Shield is up
        } shield;
        struct {
            f32 launch[6][3];  // world: the centre pod's two tubes, then the side pods' four
            f32 blinker[2][3];  // world
            f32 spread;  // side pods, -25 folded, 0 out
            f32 lift;  // centre pod, the same
            s32 step;  // raising
            s32 blinkBit;
            s32 blinkTimer;  // ticks
        } multiple;
        struct {
            f32 glow[2][3];  // world
            f32 outerLeft, innerLeft, outerRight, innerRight;  // rack angles, degrees about Z
            f32 lift;  // centre rack, -20 lowered
            u8 pad44[8];
            u32 loaded;  // bit i: missile i on its rack
            u32 shown;  // bit 0 centre rack, 1-2 the inner pair, 3-4 the outer pair
        } homing;
        struct {
            f32 launch[4][3];  // world
            f32 glow[2][3];  // world
            f32 secondAngle;  // second pod pair (code 13), degrees about Z
            f32 firstAngle;
            f32 lift;  // pod block
            u8 pad84[8];
            s32 level;  // 12 or 13
        } rear;
        struct {
            f32 glow[3];  // world
            u8 pad12[12];
            f32 flap[4];  // degrees about Z
            f32 lift;  // the missile's, model units
            u8 pad44[8];
            s32 step;  // firing: 0 the flaps open, 1 the missile rises
        } leader;
        struct {
            u8 pad0[84];
            s32 target;  // racer number aimed at
        } aim;
        struct {
            f32 glow[2][3];  // world, one per hatch
            u8 pad24[12];
            s32 next;  // index of the next mine to throw, 5 down to 0; -1 all gone
            f32 hatch;  // degrees about Z, mirrored on the right hatch; 53 open
        } proximity;
        struct {
            f32 glow[4][3];  // world: two on each ring
            u8 pad48[24];
            f32 a, b;  // ring angles, degrees
        } quill;
        struct {
            f32 glow[4][3];  // world, one per arm segment
            u8 pad48[12];
            s32 step;  // releasing: 0 the spin runs out, 1 the arms swing
            f32 spin;  // the mine's, degrees about X
            f32 arm;  // degrees about Z
            f32 elbow;
        } laser;
    };
};
static_assert(sizeof(WeaponHolder) == 1512);
static_assert(offsetof(WeaponHolder, lightBlock) == 40);
static_assert(offsetof(WeaponHolder, partMatrices) == 304);
static_assert(offsetof(WeaponHolder, partMatrices[14]) == 1200);
static_assert(offsetof(WeaponHolder, owner) == 1264);
static_assert(offsetof(WeaponHolder, takeUpOffset) == 1268);
static_assert(offsetof(WeaponHolder, upDir) == 1280);
static_assert(offsetof(WeaponHolder, mountOffset) == 1292);
static_assert(offsetof(WeaponHolder, throwDir) == 1304);
static_assert(offsetof(WeaponHolder, forwardDir) == 1316);
static_assert(offsetof(WeaponHolder, state) == 1328);
static_assert(offsetof(WeaponHolder, code) == 1332);
static_assert(offsetof(WeaponHolder, phase) == 1336);
static_assert(offsetof(WeaponHolder, invisibleTime) == 1348);
static_assert(offsetof(WeaponHolder, discardRequest) == 1352);
static_assert(offsetof(WeaponHolder, throwSpeed) == 1356);
static_assert(offsetof(WeaponHolder, codeFields) == 1360);
static_assert(offsetof(WeaponHolder, shield.step) == 1368);
static_assert(offsetof(WeaponHolder, multiple.blinker) == 1432);
static_assert(offsetof(WeaponHolder, multiple.spread) == 1456);
static_assert(offsetof(WeaponHolder, multiple.lift) == 1460);
static_assert(offsetof(WeaponHolder, multiple.step) == 1464);
static_assert(offsetof(WeaponHolder, multiple.blinkBit) == 1468);
static_assert(offsetof(WeaponHolder, multiple.blinkTimer) == 1472);
static_assert(offsetof(WeaponHolder, homing.glow) == 1360);
static_assert(offsetof(WeaponHolder, homing.outerLeft) == 1384);
static_assert(offsetof(WeaponHolder, homing.innerRight) == 1396);
static_assert(offsetof(WeaponHolder, homing.lift) == 1400);
static_assert(offsetof(WeaponHolder, homing.loaded) == 1412);
static_assert(offsetof(WeaponHolder, homing.shown) == 1416);
static_assert(offsetof(WeaponHolder, rear.glow) == 1408);
static_assert(offsetof(WeaponHolder, rear.secondAngle) == 1432);
static_assert(offsetof(WeaponHolder, rear.firstAngle) == 1436);
static_assert(offsetof(WeaponHolder, rear.lift) == 1440);
static_assert(offsetof(WeaponHolder, rear.level) == 1452);
static_assert(offsetof(WeaponHolder, leader.glow) == 1360);
static_assert(offsetof(WeaponHolder, leader.flap) == 1384);
static_assert(offsetof(WeaponHolder, leader.lift) == 1400);
static_assert(offsetof(WeaponHolder, leader.step) == 1412);
static_assert(offsetof(WeaponHolder, aim.target) == 1444);
static_assert(offsetof(WeaponHolder, quill.a) == 1432 && offsetof(WeaponHolder, quill.b) == 1436);
static_assert(offsetof(WeaponHolder, proximity.next) == 1396);
static_assert(offsetof(WeaponHolder, proximity.hatch) == 1400);
static_assert(offsetof(WeaponHolder, laser.glow[3]) == 1396);
static_assert(offsetof(WeaponHolder, laser.step) == 1420);
static_assert(offsetof(WeaponHolder, laser.spin) == 1424);
static_assert(offsetof(WeaponHolder, laser.arm) == 1428);
static_assert(offsetof(WeaponHolder, laser.elbow) == 1432);

// One straight-flying energy shot.
struct Shot {
    f32 spin[4][4];  // head rotation, rebuilt by each step that leaves it flying
    f32 up[3];
    f32 side[3];
    f32 pos[3];
    f32 vel[3];  // per tick
    f32 trailVel[3];  // smoothed, the streaks follow it
    f32 tailMax;
    f32 tailLen;
    f32 halfWidth;
    f32 force;
    f32 speed;  // kept through slides and bounces
    s32 trackDist;  // shooter's lap progress & 0xFFFF
    s16 streakIds[5];  // -1 none
    s16 streakCount;
    s16 life;  // ticks
    s16 state;  // ShotState
    s16 kind;  // 0 to 16
    u8 pad166[2];
    s16 trackSide;
    s16 trackSection0;
    s16 trackSection1;
    s16 bounces;
    s16 owner;  // racer number
    s16 drawGroup;  // -1 culled in the view being drawn
};
static_assert(sizeof(Shot) == 180);
static_assert(offsetof(Shot, up) == 64);
static_assert(offsetof(Shot, side) == 76);
static_assert(offsetof(Shot, pos) == 88);
static_assert(offsetof(Shot, vel) == 100);
static_assert(offsetof(Shot, trailVel) == 112);
static_assert(offsetof(Shot, tailMax) == 124);
static_assert(offsetof(Shot, tailLen) == 128);
static_assert(offsetof(Shot, halfWidth) == 132);
static_assert(offsetof(Shot, force) == 136);
static_assert(offsetof(Shot, speed) == 140);
static_assert(offsetof(Shot, trackDist) == 144);
static_assert(offsetof(Shot, streakIds) == 148);
static_assert(offsetof(Shot, streakCount) == 158);
static_assert(offsetof(Shot, life) == 160);
static_assert(offsetof(Shot, state) == 162);
static_assert(offsetof(Shot, kind) == 164);
static_assert(offsetof(Shot, trackSide) == 168);
static_assert(offsetof(Shot, trackSection0) == 170);
static_assert(offsetof(Shot, trackSection1) == 172);
static_assert(offsetof(Shot, bounces) == 174);
static_assert(offsetof(Shot, owner) == 176);
static_assert(offsetof(Shot, drawGroup) == 178);
enum ShotState : s16 { SHOT_FREE = 0, SHOT_FLYING = 1, SHOT_FLASH = 2 };
constexpr s32 kShotSlots = 50;
Shot* ShotAt(s32 i);  // 0 to 49

// What a Laser Mine or a Rail Gun hands the shot pool.
struct ShotRequest {
    f32 dir[3];  // any length
    f32 up[3];
    f32 pos[3];
    s32 trackSide;  // low 16 bits used, as the next four
    s32 trackSection0;
    s32 trackSection1;
    s32 trackDist;
    s32 owner;
    f32 speed;  // the shot flies at this + 50
};
static_assert(sizeof(ShotRequest) == 60);
static_assert(offsetof(ShotRequest, up) == 12);
static_assert(offsetof(ShotRequest, pos) == 24);
static_assert(offsetof(ShotRequest, trackSide) == 36);
static_assert(offsetof(ShotRequest, trackSection0) == 40);
static_assert(offsetof(ShotRequest, trackSection1) == 44);
static_assert(offsetof(ShotRequest, trackDist) == 48);
static_assert(offsetof(ShotRequest, owner) == 52);
static_assert(offsetof(ShotRequest, speed) == 56);

extern "C" {
// A racer's contact particles, drop shadow and light trails, made at the
// start (0 or nothing without room).
u32 func_8012EB58(u32 racer);
u32 func_801262B0(u32 racer);
u32 func_80137BCC(u32 racer);
// Their updates and draws; the contact test (1 and the point at out on a
// grinding wheel); one light trail made.
void func_801263E4(u32 object, u32 predecessor);
void func_80126450(u32 viewRecord, u32 object, s32 parity);
s32 func_8012EC2C(u32 object, u32 racer, u32 out);
void func_8012EF5C(u32 object, u32 predecessor);
void func_8012F2A0(u32 viewRecord, u32 object, s32 parity);
u32 func_80137A00(u32 racer, s32 isTail, s32 red, s32 green, s32 blue, f32 x, f32 y, f32 z);
void func_80137D64(u32 object, u32 predecessor);
void func_80138620(u32 viewRecord, u32 object, s32 parity);
// A racer's impact object (answers 24, made or not); the one impact that
// takes shield energy (a zero direction is changed in place); the contact
// response (0 none, 1 hit or recharge, 2 damaging scrape); the object's
// update and draw.
u32 func_800FE2D8(u32 racer);
void func_800FE714(u32 racer, u32 direction, f32 force);
// Carries a lost, wedged or reset racer back to the route through a portal;
// the portal's update and draw.
void func_80127154(u32 racer);
void func_80127918(u32 record, u32 previous);
void func_80128128(u32 viewRecord, u32 record, s32 parity);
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
// Steps the pool by the even tick count the caller left in D_8017CC58.
void zp2_shots_step();
void func_8010C1EC(u32 viewRecord, s32 parity);
// Fires one shot (source a RacerState, or a ShotRequest for kinds 5 and 16):
// 1 placed, 0 none. A shot's streak entries claimed and released. A moving
// point against a racer's sphere, a point in its box: 1 on a hit (impact dealt).
s32 func_8010D09C(u32 source, u32 position, s32 kind, s32 backwards);
void func_8010DAE0(u32 shot);
void func_8010DDAC(u32 shot);
s32 func_8010DFF8(u32 racer, u32 from, u32 delta, u32 hitOut, f32 force);
s32 func_8010DE08(u32 racer, u32 point, f32 margin, f32 force);
// Race set-up: the effect pool's free list, the shot pool's reset, the
// warp-portal surface (-1 when it could not be made).
void func_800FF8E0();
void func_8010B8C8();
s32 func_80129DF8();
// Uses the racer's held item on the fire button.
void func_80100A04(u32 inputRecord, u32 racer, u32 previousButtons, u32 controlRecord);
// A press's own effects: the Quill Warp portals open, the Static Pulse.
void func_80126E14(u32 racer);
void func_8012BFA8(u32 racer);
// The Quill Warp portals: update (and its state machine), draw (and the
// portal itself); the shared surface's grid, its object's update and draw.
void func_80128664(u32 record, u32 previous);
void func_80128704(u32 record, u32 partner, u32 position);
void func_8012921C(u32 viewRecord, u32 record, s32 parity);
void func_80129268(u32 viewRecord, u32 record, s32 parity);
void func_80126C40(u32 object, s32 unused);
void func_80129EF0(u32 object, u32 previous);
void func_80129EF8(u32 viewRecord, u32 object, s32 parity);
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
// The weapon holder: give a racer a code (pending until the holder is idle),
// mark the held one used, create a racer's holder (0 without room); the idle
// update and draw; the helpers every code update shares (up direction, mount
// offset, position, throw away and the throw's own step).
void func_801114B0(u32 racer, s32 code);
void func_801114B8(u32 racer);
u32 func_801114CC(u32 racer);
void func_80111590(u32 holder, u32 predecessor);
void func_80111E5C(u32 viewRecord, u32 holder, s32 parity);
void func_801121A4(u32 holder, u32 racer);
void func_80112350(u32 holder, u32 racer, f32 height, f32 back);
void func_80111E80(u32 holder);
void func_80112500(u32 holder, u32 racer);
void func_80112674(u32 holder, u32 racer);
// A weapon's views (into its mask) and its fade: the scale, the alpha written out.
void func_801252CC(u32 holder);
f32 func_801251C8(u32 racer, u32 holder, u32 viewRecord, u32 alphaOut);
// The codes' updates and draws, by family (the dispatcher installs them).
void func_801126FC(u32 holder, u32 predecessor);
void func_80112FE8(u32 viewRecord, u32 holder, s32 parity);
void func_8011471C(u32 holder, u32 predecessor);
void func_80115120(u32 viewRecord, u32 holder, s32 parity);
void func_801159A4(u32 holder, u32 predecessor);
void func_801161AC(u32 viewRecord, u32 holder, s32 parity);
void func_80116940(u32 holder, u32 predecessor);
void func_80117060(u32 viewRecord, u32 holder, s32 parity);
void func_8011B944(u32 holder, u32 predecessor);
void func_8011C100(u32 viewRecord, u32 holder, s32 parity);
void func_80119FDC(u32 holder, u32 predecessor);
void func_8011A400(u32 viewRecord, u32 holder, s32 parity);
void func_801229D8(u32 holder, u32 predecessor);
void func_80122EA0(u32 viewRecord, u32 holder, s32 parity);
void func_80118600(u32 holder, u32 predecessor);
void func_80118BE8(u32 viewRecord, u32 holder, s32 parity);
void func_801213C8(u32 holder, u32 predecessor);
void func_80121D90(u32 viewRecord, u32 holder, s32 parity);
void func_8011AAF0(u32 holder, u32 predecessor);
void func_8011B2F0(u32 viewRecord, u32 holder, s32 parity);
void func_801234E0(u32 holder, u32 predecessor);
void func_801239CC(u32 viewRecord, u32 holder, s32 parity);
void func_8011D57C(u32 holder, u32 predecessor);
void func_8011DE68(u32 viewRecord, u32 holder, s32 parity);
void func_80117750(u32 holder, u32 predecessor);
void func_80117F64(u32 viewRecord, u32 holder, s32 parity);
void func_80119260(u32 holder, u32 predecessor);
void func_801198FC(u32 viewRecord, u32 holder, s32 parity);
void func_8011363C(u32 holder, u32 predecessor);
void func_80113F74(u32 viewRecord, u32 holder, s32 parity);
void func_8011E4C0(u32 holder, u32 predecessor);
void func_8011EC50(u32 viewRecord, u32 holder, s32 parity);
void func_8011FE6C(u32 holder, u32 predecessor);
void func_801206E0(u32 viewRecord, u32 holder, s32 parity);
void func_8011F344(u32 holder, u32 predecessor);
void func_8011F850(u32 viewRecord, u32 holder, s32 parity);
void func_8011C930(u32 holder, u32 predecessor);
void func_8011CEE0(u32 viewRecord, u32 holder, s32 parity);
void func_80123FE4(u32 holder, u32 predecessor);
void func_80124B7C(u32 viewRecord, u32 holder, s32 parity);
// The racer's main gun: created (0 when the object list is full), its
// update (trigger set by the item use while the button is held) and draw.
u32 func_801304A8(u32 racer);
void func_801305CC(u32 object, u32 predecessor);
void func_80130C38(u32 viewRecord, u32 object, s32 parity);
// Screen tints: set one; the area wash round a point; count the holds down
// and fade them; draw racer n's over its view.
void func_8012A290(u32 racer, s32 colour, f32 intensity, f32 hold);
void func_8012A2CC(u32 skip, u32 position, f32 radius);
void func_8012A408();
void func_8012A4CC(s32 racer);
// Item effects started from the bike: the Phosphor Flare at a launch point,
// the Flame Exhaust on a racer's nozzles; their updates and draws, and the
// Static Pulse's (spawned by the item use).
void func_8012A7FC(u32 racer, u32 point);
void func_8012A898(u32 record, u32 previous);
void func_8012A980(u32 viewRecord, u32 record, s32 parity);
void func_8012AB28(u32 racer);
void func_8012ACEC(u32 record, u32 previous);
void func_8012B444(u32 viewRecord, u32 record, s32 parity);
void func_8012C390(u32 record, u32 previous);
void func_8012CA04(u32 viewRecord, u32 record, s32 parity);
// The Magnetic Mine dropped at two points; its update and draw.
void func_8013FC48(u32 racer, u32 dropA, u32 dropB);
void func_80140284(u32 record, u32 previous);
void func_80140C94(u32 viewRecord, u32 record, s32 parity);
// Missiles: launch one of the racer's held code from a point (the record, 0
// when the pool is empty); a Multiple Missile salvo of code 4, 5 or 6 from
// its points (12 bytes apart); a Rear-Fire salvo of count rockets; the
// missile's update and draw.
u32 func_8010E55C(u32 racer, u32 point, u32 ignored, s32 weave, s32 first);
void func_8010E268(u32 racer, u32 points, s32 code);
void func_8010E458(u32 racer, u32 points, s32 count);
void func_8010E9EC(u32 record, u32 previous);
void func_8010F9BC(u32 viewRecord, u32 record, s32 parity);
// A Mortar shell of the racer's held code from a point along an aim (nothing
// when the pool is empty); its update and draw.
void func_80125458(u32 racer, u32 position, u32 aim);
void func_80125688(u32 record, u32 previous);
void func_80125BFC(u32 viewRecord, u32 record, s32 parity);
// The Leader Missile: launched from a point for a racer holding code 23 (the
// record, 0 when the pool is empty); its update and draw.
u32 func_8011044C(u32 racer, u32 point);
void func_801107AC(u32 record, u32 previous);
void func_80111208(u32 viewRecord, u32 record, s32 parity);
// A Proximity Mine thrown by a racer from a point in a direction (nothing
// when the pool is empty); its update and draw.
void func_80100704(u32 racer, u32 position, u32 direction);
void func_800FFCB8(u32 record, u32 previous);
void func_80100474(u32 viewRecord, u32 record, s32 parity);
// A Laser Mine dropped by a racer holding code 24 (the record, 0 when the
// pool is empty); its update and draw.
u32 func_80139840(u32 racer, u32 dropPoint);
void func_80139F24(u32 record, u32 previous);
void func_8013A6A8(u32 viewRecord, u32 record, s32 parity);
// A smoke trail: a racer's pipe 0 or 1 (mode 0, 1), or behind a missile's
// record (mode 2, racer 0); the record or 0. Its update and draw.
u32 func_80144DA0(u32 racer, u32 followed, s32 mode);
void func_8014548C(u32 record, u32 previous);
void func_80145DD0(u32 viewRecord, u32 record, s32 parity);
}
