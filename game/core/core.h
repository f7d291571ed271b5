// The game core's face: the records the game keeps in its data, the runtime
// helpers, the game heap, the blocking ROM reads, the ROM stream and its
// decoders. Addresses are 32-bit address words (see address.h).
#pragma once

#include <cstddef>

#include "game/core/types.h"
// The route and collision records a racer and a view embed.
#include "game/track/track.h"
// The controller record is the one the port's controller read writes.
#include "portkit/controls/os_cont_pad.h"
// The front end's pages and rings live in its data.
#include "game/frontend/frontend.h"

// ---------------------------------------------------------------------------
// Records the game keeps in its data. Address words are 32-bit; the racer
// and view records are whole, the other subsystems' records name only the
// fields the core uses, padded to size.

static_assert(sizeof(OSContPad) == 6);

// A screen: four callbacks (context; update and draw also get focused) and
// its update period in front-end frames.
struct ScreenRecord {
    u32 open;
    u32 close;
    u32 update;
    u32 draw;
    u8 period;
    u8 pad17[3];
};
static_assert(sizeof(ScreenRecord) == 20);
static_assert(offsetof(ScreenRecord, draw) == 12);
static_assert(offsetof(ScreenRecord, period) == 16);

// The front end's menu screen: a screen followed by its page navigation and
// a pending screen, which the menu changes to itself.
struct MenuScreenRecord {
    ScreenRecord screen;
    u32 previousPage;
    u32 history[8];  // most recent first
    u32 currentPage;
    u32 queuedPage;
    s32 closingCount;
    u32 pendingPage;
};
static_assert(sizeof(MenuScreenRecord) == 72);
static_assert(offsetof(MenuScreenRecord, history) == 0x18);
static_assert(offsetof(MenuScreenRecord, currentPage) == 0x38);
static_assert(offsetof(MenuScreenRecord, closingCount) == 0x40);
static_assert(offsetof(MenuScreenRecord, pendingPage) == 0x44);

// One entry of the open-screen list.
enum : u32 { kScreenFocused = 0x1, kScreenNew = 0x2, kScreenClosing = 0x4, kScreenRemove = 0x8 };
struct ScreenListEntry {
    u32 screen;
    u32 flags;
    s32 tick;  // frames since the last update; while closing, frames left
};
static_assert(sizeof(ScreenListEntry) == 12);
static_assert(offsetof(ScreenListEntry, tick) == 8);

// One player's menu input.
struct MenuInput {
    s32 present;
    s32 stickY;  // scaled, positive is down
    s32 stickX;
    u32 held;  // buttons and direction bits
    u32 pressed;
    u32 repeat;
    u32 previous;
    s32 repeatCountdown;
    s32 directionLock;
};
static_assert(sizeof(MenuInput) == 36);
static_assert(offsetof(MenuInput, held) == 12);
static_assert(offsetof(MenuInput, previous) == 24);
static_assert(offsetof(MenuInput, directionLock) == 32);

// A game thread's block: the head the port keeps, the rest the console's.
struct GameThreadBlock {
    ThreadBlock head;
    u8 rest[408];
};
static_assert(sizeof(GameThreadBlock) == 432);

// The thread argument of the logic and transition threads.
struct ClientRecord {
    u32 replyQueue;
    u32 ownQueue;
};
static_assert(sizeof(ClientRecord) == 8);

// One record of the view table: viewports and scissors for 320 by 240.
struct ViewTableRecord {
    u32 viewport;  // N64 Vp, 0 = none
    u32 mirroredViewport;
    s16 scaleX, scaleY;
    s16 translateX, translateY;
    u32 scissor;  // two-word scissor command, 0 = none
    u32 scissor2;
    s16 ulx, uly, lrx, lry;
};
static_assert(sizeof(ViewTableRecord) == 32);
static_assert(offsetof(ViewTableRecord, scaleX) == 8);
static_assert(offsetof(ViewTableRecord, translateY) == 14);
static_assert(offsetof(ViewTableRecord, scissor) == 16);
static_assert(offsetof(ViewTableRecord, ulx) == 24);
static_assert(offsetof(ViewTableRecord, lry) == 30);

// The N64 video mode record: type, common registers, two fields' registers.
struct VideoMode {
    u8 type;
    u8 pad1[3];
    u32 common[9];
    u32 field[2][5];
};
static_assert(sizeof(VideoMode) == 80);
static_assert(offsetof(VideoMode, common) == 4);
static_assert(offsetof(VideoMode, field) == 40);

// One entry of the finishing order.
struct FinishEntry {
    s32 racer;
    s32 time;
};
static_assert(sizeof(FinishEntry) == 8);

// One view's rectangle in 320 by 240 pixels, and its halves and centre.
struct ViewportRecord {
    s32 x, y, width, height;
    f32 halfWidth, halfHeight, centreX, centreY;
};
static_assert(sizeof(ViewportRecord) == 32);
static_assert(offsetof(ViewportRecord, halfWidth) == 16);
static_assert(offsetof(ViewportRecord, centreY) == 28);

// One layout's best time (16 bytes) and one track's row of them (216 bytes).
struct BestTimeEntry {
    s32 time;
    s8 bike;  // racer id
    char name[11];  // zero-terminated
};
static_assert(sizeof(BestTimeEntry) == 16);
struct BestTimeRow {
    s32 layoutFlags[6];
    BestTimeEntry entries[6];
    BestTimeEntry second[6];  // value 0 by default, same racer and name
};
static_assert(sizeof(BestTimeRow) == 216);
static_assert(offsetof(BestTimeRow, entries) == 24);
static_assert(offsetof(BestTimeRow, second) == 120);
static_assert(offsetof(BestTimeEntry, name) == 5);

// A player's controls: for each, the pad buttons (the pad's bit layout) that
// hold it. Slots in the order the options walk them.
enum ButtonControl : s32 {
    kControlAccelerate,
    kControlSlide,
    kControlZoomOut,
    kControlZoomIn,
    kControlBrake,
    kControlNitro,
    kControlMainGun,
    kControlFire,
    kControlItemHold,
    kControlRearView,
    kControlLookBack,
    kControlCount
};
struct ButtonMap {
    u32 mask[kControlCount];
};
static_assert(sizeof(ButtonMap) == 44);

// A player or computer profile (92 bytes).
struct ProfileRecord {
    u32 w0;
    s32 port;  // controller port, -1 for a computer racer
    s32 model;  // bike model row
    u8 places[8];  // finishes in each place this contest
    u8 b20;
    char name[11];  // zero-terminated
    u32 w32;
    u32 human;
    ButtonMap buttons;
    f32 follow;  // camera follow factor
    u32 w88;
};
static_assert(sizeof(ProfileRecord) == 92);
static_assert(offsetof(ProfileRecord, places) == 12);
static_assert(offsetof(ProfileRecord, b20) == 20);
static_assert(offsetof(ProfileRecord, name) == 21);
static_assert(offsetof(ProfileRecord, w32) == 32);
static_assert(offsetof(ProfileRecord, buttons) == 40);
static_assert(offsetof(ProfileRecord, follow) == 84);
static_assert(offsetof(ProfileRecord, w88) == 88);

// One player's slot of the bike selection (120 bytes).
struct BikeSelectPlayer {
    u32 profile;  // the slot's ProfileRecord; 0 while the slot has not joined
    s32 ready;
    s32 leaving;  // dropped out, the panel shrinking away
    s32 information;  // the ratings shown up close
    f32 place[10];  // the panel's placement p0 to p9
    f32 target[10];
    s32 lastAction;  // front-end frame
    s32 nameFade, readyFade, informationFade;  // a0, a1, a2: 0 to 255
    s32 plateChoice;  // whose name plate shows
    s32 plateAlpha;
};
static_assert(sizeof(BikeSelectPlayer) == 120);
static_assert(offsetof(BikeSelectPlayer, profile) == 0 && offsetof(BikeSelectPlayer, information) == 12);
static_assert(offsetof(BikeSelectPlayer, place) == 16 && offsetof(BikeSelectPlayer, target) == 56);
static_assert(offsetof(BikeSelectPlayer, lastAction) == 96 && offsetof(BikeSelectPlayer, informationFade) == 108);
static_assert(offsetof(BikeSelectPlayer, plateChoice) == 112 && offsetof(BikeSelectPlayer, plateAlpha) == 116);


// A racer's state word.
enum RacerStateCode : s32 {
    kRacerHuman = 0,
    kRacerComputer = 1,
    kRacerDrone = 2,  // active
    kRacerIdleDrone = 3,
    kRacerWrecked = 4,  // burning, counting down
    kRacerOut = 5,  // exploded; never updated again
};

// A racer (1,640 bytes). Vectors are three floats, unit where named so.
struct RacerState {
    f32 position[3];  // midpoint of the wheel points
    u32 model;  // model record; its first word non-zero for a vehicle without a rider
    f32 frontPoint[3];  // wheel points
    f32 rearPoint[3];
    f32 frontPoint2[3];  // body points above them
    f32 rearPoint2[3];
    f32 up[3];
    s32 riderAnim;  // 0 to 7
    s32 riderAnimTime;  // 1/256 frames
    s32 modelIndex;
    u8 pad88[96];
    f32 frontVel[3];  // per tick
    f32 rearVel[3];
    f32 frontVel2[3];
    f32 rearVel2[3];
    f32 lean[3];
    f32 forward[3];  // steering direction on the ground
    f32 side[3];
    f32 bodyLength;
    f32 rev;  // 0 to 110
    u32 bikeData;  // handling record
    CollisionHit rearHit;
    CollisionHit frontHit;
    s32 w392;
    u8 pad396[4];
    LightBlock lights;
    f32 gravity[3];
    s32 lapStartFrame;  // -1 before the first crossing
    s32 backCrossings;
    s32 lapTimes[8];  // [0] the last lap; then lap counts 2 to 8 (-1 unset; time trial: [1] the best)
    s32 score;
    u8 eventFlags;
    u8 pad721[3];
    s32 w724;
    s32 overtakes;
    f32 boost;
    s32 nitroCount;
    s32 nitroSlots;  // at most 6
    s16 nitroSlot[6];  // -1 ready; a used one counts down from 360
    s32 hitShake;
    s32 hitFlag;
    f32 hitVector[3];
    s32 contactKind;  // 6 invulnerable
    f32 energy;  // 0 to 100
    u32 mainGun;  // 0 when its creation found no room
    u32 w788;
    f32 gunEnergy;
    u8 pad796[4];
    s32 w800;
    s32 heldCode;  // 60 none
    s32 firedCode;
    s32 usesLeft;
    u8 pad816[4];
    f32 heading[3];  // front minus rear wheel point, unit
    f32 aim[3];
    s32 pendingCode;  // -1 none
    s32 fireRequest;
    u8 pad852[60];
    u32 holder;  // weapon holder; 0 when its creation found no room
    u8 pad916[4];
    f32 velocity[3];  // front point, per tick over the last update
    f32 velocity2[3];  // rear body point
    PositionTracker tracker;  // its lapProgress is the racer's
    s32 w1080;
    u32 shadow;
    s32 racePlace;  // 1 the leader
    s32 circuitIndex;
    s32 laneState;  // -1 upper, 1 lower, 0 none
    u8 pad1100[4];
    s32 finished;  // or eliminated
    s32 finishFrame;
    s32 finishPlace;
    s32 lastLapTime;
    s32 speedShown;  // written by the HUD while racing
    u8 pad1124[4];
    CollisionHit frontHitMemo;  // stands in for a missing contact while the ticks run
    CollisionHit rearHitMemo;
    s32 frontMemoTicks;
    s32 rearMemoTicks;
    s32 warpMark;
    s32 soundFrame;
    u32 loopSound;  // handle
    s32 loopVolume;
    f32 loopPitch;
    s32 podCount;  // 0 to 4
    f32 podDistance[4];
    u32 podAddress[4];
    f32 frontSweepFrom[3];
    f32 rearSweepFrom[3];
    f32 frontLastSweep[3];
    f32 rearLastSweep[3];
    f32 tint;
    f32 tintHold;
    u8 tintColour[4];  // R, G, B, A
    f32 jamTicks;
    s32 wreckCount;  // 0 to 255; also the invisibility level
    s32 aiFireWait;
    s32 player;  // = racer index
    s32 started;
    u32 view;  // view record, 0 none
    s32 bumpLock;
    s32 bumped;  // this logic frame
    s32 warping;
    s32 w1400;
    f32 wheelTurn;
    f32 forwardSpeed;
    s32 aiFireDelay;
    s32 state;  // RacerStateCode
    f32 damageFactor;
    u8 pad1424[4];
    u16 created;  // weapon holder and main gun made
    u8 pad1430[2];
    s32 warpState;  // 0 normal, 1 warping (not in the buckets), 2 done
    s32 recordTicks;
    s32 lapShowTicks;
    s32 finishTicks;
    s32 raceDone;
    s32 lastFireFrame;
    s32 lastHitFrame;
    s32 contactTicks;
    s32 stowTicks;
    s32 weaponLock;
    s32 aiGunTimer;
    s32 aiGunMode;
    u8 pad1480[52];
    f32 prevUpFront[3];
    f32 prevUpRear[3];
    s32 rearGun;
    s32 accelerateHeld;
    s32 reverseSteer;  // -1, 0, 1
    f32 magnetPole1[3];
    f32 magnetPole2[3];
    f32 magnetAxis[3];
    s32 inMagnet;
    f32 speedEffect;  // 0 to 1; what the racer's view hears is quieter
    s32 vehicleKind;  // 0 bike, 1 arena vehicle
    s32 pendingTicks;
    u32 bucketNext;  // next racer in its track-distance bucket
    s32 wedgeTicks;
    s32 aiGunHeld;
    s32 wedgeCount;
    u8 pad1636[4];
};
static_assert(sizeof(RacerState) == 1640);
static_assert(offsetof(RacerState, position) == 0);
static_assert(offsetof(RacerState, model) == 12);
static_assert(offsetof(RacerState, frontPoint) == 16);
static_assert(offsetof(RacerState, rearPoint) == 28);
static_assert(offsetof(RacerState, frontPoint2) == 40);
static_assert(offsetof(RacerState, rearPoint2) == 52);
static_assert(offsetof(RacerState, up) == 64);
static_assert(offsetof(RacerState, riderAnim) == 76);
static_assert(offsetof(RacerState, riderAnimTime) == 80);
static_assert(offsetof(RacerState, modelIndex) == 84);
static_assert(offsetof(RacerState, frontVel) == 184);
static_assert(offsetof(RacerState, rearVel) == 196);
static_assert(offsetof(RacerState, frontVel2) == 208);
static_assert(offsetof(RacerState, rearVel2) == 220);
static_assert(offsetof(RacerState, lean) == 232);
static_assert(offsetof(RacerState, forward) == 244);
static_assert(offsetof(RacerState, side) == 256);
static_assert(offsetof(RacerState, bodyLength) == 268);
static_assert(offsetof(RacerState, rev) == 272);
static_assert(offsetof(RacerState, bikeData) == 276);
static_assert(offsetof(RacerState, rearHit) == 280);
static_assert(offsetof(RacerState, frontHit) == 336);
static_assert(offsetof(RacerState, w392) == 392);
static_assert(offsetof(RacerState, lights) == 400);
static_assert(offsetof(RacerState, gravity) == 664);
static_assert(offsetof(RacerState, lapStartFrame) == 676);
static_assert(offsetof(RacerState, backCrossings) == 680);
static_assert(offsetof(RacerState, lapTimes) == 684);
static_assert(offsetof(RacerState, score) == 716);
static_assert(offsetof(RacerState, eventFlags) == 720);
static_assert(offsetof(RacerState, w724) == 724);
static_assert(offsetof(RacerState, overtakes) == 728);
static_assert(offsetof(RacerState, boost) == 732);
static_assert(offsetof(RacerState, nitroCount) == 736);
static_assert(offsetof(RacerState, nitroSlots) == 740);
static_assert(offsetof(RacerState, nitroSlot) == 744);
static_assert(offsetof(RacerState, hitShake) == 756);
static_assert(offsetof(RacerState, hitFlag) == 760);
static_assert(offsetof(RacerState, hitVector) == 764);
static_assert(offsetof(RacerState, contactKind) == 776);
static_assert(offsetof(RacerState, energy) == 780);
static_assert(offsetof(RacerState, mainGun) == 784);
static_assert(offsetof(RacerState, w788) == 788);
static_assert(offsetof(RacerState, gunEnergy) == 792);
static_assert(offsetof(RacerState, w800) == 800);
static_assert(offsetof(RacerState, heldCode) == 804);
static_assert(offsetof(RacerState, firedCode) == 808);
static_assert(offsetof(RacerState, usesLeft) == 812);
static_assert(offsetof(RacerState, heading) == 820);
static_assert(offsetof(RacerState, aim) == 832);
static_assert(offsetof(RacerState, pendingCode) == 844);
static_assert(offsetof(RacerState, fireRequest) == 848);
static_assert(offsetof(RacerState, holder) == 912);
static_assert(offsetof(RacerState, velocity) == 920);
static_assert(offsetof(RacerState, velocity2) == 932);
static_assert(offsetof(RacerState, tracker) == 944);
static_assert(offsetof(RacerState, w1080) == 1080);
static_assert(offsetof(RacerState, shadow) == 1084);
static_assert(offsetof(RacerState, racePlace) == 1088);
static_assert(offsetof(RacerState, circuitIndex) == 1092);
static_assert(offsetof(RacerState, laneState) == 1096);
static_assert(offsetof(RacerState, finished) == 1104);
static_assert(offsetof(RacerState, finishFrame) == 1108);
static_assert(offsetof(RacerState, finishPlace) == 1112);
static_assert(offsetof(RacerState, lastLapTime) == 1116);
static_assert(offsetof(RacerState, speedShown) == 1120);
static_assert(offsetof(RacerState, frontHitMemo) == 1128);
static_assert(offsetof(RacerState, rearHitMemo) == 1184);
static_assert(offsetof(RacerState, frontMemoTicks) == 1240);
static_assert(offsetof(RacerState, rearMemoTicks) == 1244);
static_assert(offsetof(RacerState, warpMark) == 1248);
static_assert(offsetof(RacerState, soundFrame) == 1252);
static_assert(offsetof(RacerState, loopSound) == 1256);
static_assert(offsetof(RacerState, loopVolume) == 1260);
static_assert(offsetof(RacerState, loopPitch) == 1264);
static_assert(offsetof(RacerState, podCount) == 1268);
static_assert(offsetof(RacerState, podDistance) == 1272);
static_assert(offsetof(RacerState, podAddress) == 1288);
static_assert(offsetof(RacerState, frontSweepFrom) == 1304);
static_assert(offsetof(RacerState, rearSweepFrom) == 1316);
static_assert(offsetof(RacerState, frontLastSweep) == 1328);
static_assert(offsetof(RacerState, rearLastSweep) == 1340);
static_assert(offsetof(RacerState, tint) == 1352);
static_assert(offsetof(RacerState, tintHold) == 1356);
static_assert(offsetof(RacerState, tintColour) == 1360);
static_assert(offsetof(RacerState, jamTicks) == 1364);
static_assert(offsetof(RacerState, wreckCount) == 1368);
static_assert(offsetof(RacerState, aiFireWait) == 1372);
static_assert(offsetof(RacerState, player) == 1376);
static_assert(offsetof(RacerState, started) == 1380);
static_assert(offsetof(RacerState, view) == 1384);
static_assert(offsetof(RacerState, bumpLock) == 1388);
static_assert(offsetof(RacerState, bumped) == 1392);
static_assert(offsetof(RacerState, warping) == 1396);
static_assert(offsetof(RacerState, w1400) == 1400);
static_assert(offsetof(RacerState, wheelTurn) == 1404);
static_assert(offsetof(RacerState, forwardSpeed) == 1408);
static_assert(offsetof(RacerState, aiFireDelay) == 1412);
static_assert(offsetof(RacerState, state) == 1416);
static_assert(offsetof(RacerState, damageFactor) == 1420);
static_assert(offsetof(RacerState, created) == 1428);
static_assert(offsetof(RacerState, warpState) == 1432);
static_assert(offsetof(RacerState, recordTicks) == 1436);
static_assert(offsetof(RacerState, lapShowTicks) == 1440);
static_assert(offsetof(RacerState, finishTicks) == 1444);
static_assert(offsetof(RacerState, raceDone) == 1448);
static_assert(offsetof(RacerState, lastFireFrame) == 1452);
static_assert(offsetof(RacerState, lastHitFrame) == 1456);
static_assert(offsetof(RacerState, contactTicks) == 1460);
static_assert(offsetof(RacerState, stowTicks) == 1464);
static_assert(offsetof(RacerState, weaponLock) == 1468);
static_assert(offsetof(RacerState, aiGunTimer) == 1472);
static_assert(offsetof(RacerState, aiGunMode) == 1476);
static_assert(offsetof(RacerState, prevUpFront) == 1532);
static_assert(offsetof(RacerState, prevUpRear) == 1544);
static_assert(offsetof(RacerState, rearGun) == 1556);
static_assert(offsetof(RacerState, accelerateHeld) == 1560);
static_assert(offsetof(RacerState, reverseSteer) == 1564);
static_assert(offsetof(RacerState, magnetPole1) == 1568);
static_assert(offsetof(RacerState, magnetPole2) == 1580);
static_assert(offsetof(RacerState, magnetAxis) == 1592);
static_assert(offsetof(RacerState, inMagnet) == 1604);
static_assert(offsetof(RacerState, speedEffect) == 1608);
static_assert(offsetof(RacerState, vehicleKind) == 1612);
static_assert(offsetof(RacerState, pendingTicks) == 1616);
static_assert(offsetof(RacerState, bucketNext) == 1620);
static_assert(offsetof(RacerState, wedgeTicks) == 1624);
static_assert(offsetof(RacerState, aiGunHeld) == 1628);
static_assert(offsetof(RacerState, wedgeCount) == 1632);
static_assert(offsetof(RacerState, tracker.lapProgress) == 1072);

// A camera and view record (552 bytes).
struct ViewRecord {
    f32 pos[3];  // the camera's
    f32 lookAt[3];
    f32 up[3];
    f32 camVel[3];  // the chase camera's spring
    u32 viewMatrix[2][16];  // look-at x perspective, N64 fixed point, per frame parity
    s32 farDistance;
    s32 w180;  // fog value
    s32 w184;
    u8 colour[3];  // the view's background and fog colour
    u8 pad191;
    f32 motion[3];  // how far the camera moved in its last update
    f32 forwardTravel;
    u32 racer;  // followed racer, 0 none
    u8 labelInView[8];  // per racer, for its name label
    u8 labelNear[8];
    s32 labelShown[8];
    s32 labelUnseen[8];
    u8 labelAlpha[8];  // 0 to 192
    s32 w300;
    f32 w304;
    s32 whiteness;  // 0 to 255
    u8 pad312[12];
    f32 boostBlend;
    f32 fov;  // degrees
    PositionTracker tracker;  // the camera's own
    s32 guideVisibility;  // the track-ahead guide's, 0 to 255
    u8 band, bandAlpha;  // background band texture 0 to 3
    u8 layer, layerAlpha;  // second sky layer texture 0 to 3
    s32 mode;  // camera mode; in 4 a racer's own sounds are heard from the camera
    s32 eventView;  // view 1 while it serves as the event or rear view
    s32 altSetup;  // the mirror word: non-zero draws the view mirrored (looking back)
    f32 lookAheadDir[3];
    f32 lookAheadWeight;
    f32 followFactor;  // 0 to 1; negative in mode 1
    f32 forward[3];  // unit, toward the look-at point
    f32 springOffset[3];
    s32 changedWhilePaused;
    s32 echo;  // 0 to 256, rising while the camera is under cover
    f32 ceiling;
    f32 rangeScale;
    u16 perspNorm;  // the view's perspective normalisation
    u8 pad550[2];
};
static_assert(sizeof(ViewRecord) == 552);
static_assert(offsetof(ViewRecord, pos) == 0);
static_assert(offsetof(ViewRecord, lookAt) == 12);
static_assert(offsetof(ViewRecord, up) == 24);
static_assert(offsetof(ViewRecord, camVel) == 36);
static_assert(offsetof(ViewRecord, viewMatrix) == 48);
static_assert(offsetof(ViewRecord, farDistance) == 176);
static_assert(offsetof(ViewRecord, w180) == 180);
static_assert(offsetof(ViewRecord, w184) == 184);
static_assert(offsetof(ViewRecord, colour) == 188);
static_assert(offsetof(ViewRecord, motion) == 192);
static_assert(offsetof(ViewRecord, forwardTravel) == 204);
static_assert(offsetof(ViewRecord, racer) == 208);
static_assert(offsetof(ViewRecord, labelInView) == 212);
static_assert(offsetof(ViewRecord, labelNear) == 220);
static_assert(offsetof(ViewRecord, labelShown) == 228);
static_assert(offsetof(ViewRecord, labelUnseen) == 260);
static_assert(offsetof(ViewRecord, labelAlpha) == 292);
static_assert(offsetof(ViewRecord, w300) == 300);
static_assert(offsetof(ViewRecord, w304) == 304);
static_assert(offsetof(ViewRecord, whiteness) == 308);
static_assert(offsetof(ViewRecord, boostBlend) == 324);
static_assert(offsetof(ViewRecord, fov) == 328);
static_assert(offsetof(ViewRecord, tracker) == 332);
static_assert(offsetof(ViewRecord, guideVisibility) == 468);
static_assert(offsetof(ViewRecord, band) == 472);
static_assert(offsetof(ViewRecord, bandAlpha) == 473);
static_assert(offsetof(ViewRecord, layer) == 474);
static_assert(offsetof(ViewRecord, layerAlpha) == 475);
static_assert(offsetof(ViewRecord, mode) == 476);
static_assert(offsetof(ViewRecord, eventView) == 480);
static_assert(offsetof(ViewRecord, altSetup) == 484);
static_assert(offsetof(ViewRecord, lookAheadDir) == 488);
static_assert(offsetof(ViewRecord, lookAheadWeight) == 500);
static_assert(offsetof(ViewRecord, followFactor) == 504);
static_assert(offsetof(ViewRecord, forward) == 508);
static_assert(offsetof(ViewRecord, springOffset) == 520);
static_assert(offsetof(ViewRecord, changedWhilePaused) == 532);
static_assert(offsetof(ViewRecord, echo) == 536);
static_assert(offsetof(ViewRecord, ceiling) == 540);
static_assert(offsetof(ViewRecord, rangeScale) == 544);
static_assert(offsetof(ViewRecord, perspNorm) == 548);

// The race set-up at the tail of the saved record.
struct RaceSetup {
    s32 mode;
    s32 track;  // 0 to 18
    s32 layout;  // 3 to 5 mirrored
    s32 racers;
    s32 humans;
    s32 minHumans;  // player counts the race is set up for
    s32 maxHumans;
    s32 raceOption;  // of this race
    u32 players[8];  // player records by racer number
    s32 startOrder[8];  // racer index per start slot
};
static_assert(sizeof(RaceSetup) == 96);
static_assert(offsetof(RaceSetup, mode) == 0);
static_assert(offsetof(RaceSetup, track) == 4);
static_assert(offsetof(RaceSetup, layout) == 8);
static_assert(offsetof(RaceSetup, racers) == 12);
static_assert(offsetof(RaceSetup, humans) == 16);
static_assert(offsetof(RaceSetup, minHumans) == 20 && offsetof(RaceSetup, maxHumans) == 24);
static_assert(offsetof(RaceSetup, raceOption) == 28);
static_assert(offsetof(RaceSetup, players) == 32);
static_assert(offsetof(RaceSetup, startOrder) == 64);

// The saved record and game set-up block (6,040 bytes).
struct SavedRecord {
    u32 w0;  // set by the front end, cleared by the pak writer before it serialises
    BestTimeRow bestTimes[13];  // one per track
    s32 effectsVolume;
    s32 musicVolume;
    s32 speechVolume;
    s32 songChoice;
    s32 twoPlayerSplit;
    s32 threePlayerLayout;
    s32 raceOption;  // 0 to 2
    s32 laps;  // 1 to 7
    s32 highRes;
    s32 savedHighRes;
    s32 leagueWords[5];   // contest progress of modes 6..10
    s32 secondRiders[13];  // one per bike
    s32 raceClass;
    s32 optionWord;
    f32 raceFactor;  // 0.9 for drones; a contest's from its track list
    s32 contestMode;
    s32 contestHumans;
    s32 contestIndex;  // of the current race in its contest list; -1 before the first
    s32 contestRunning;
    ProfileRecord humans[4];
    ProfileRecord humans2[4];  // their copies for the contest
    ProfileRecord computers[7];
    // The settings a contest was started with (this block also stands as the
    // eighth racer's record of the defaults), then the tournament's words.
    s32 contestSplit;
    s32 contestRaceOption;
    s32 contestLaps;
    s32 contestClass;
    s32 contestOption;
    s32 tournamentEntrants;
    s32 tournamentRace;  // -1 before the first
    s32 tournamentVariant;  // 0 to 3
    s32 tournamentLaps;
    s32 tournamentRunning;
    ProfileRecord saved[16];  // the tournament's entrants
    s32 optionSnapshot;
    RaceSetup setup;
    ProfileRecord opponent;  // the duel opponent; not in the saved copy
    u8 pad6036[4];
};
static_assert(sizeof(SavedRecord) == 6040);
static_assert(offsetof(SavedRecord, bestTimes) == 4);
static_assert(offsetof(SavedRecord, effectsVolume) == 2812);
static_assert(offsetof(SavedRecord, musicVolume) == 2816);
static_assert(offsetof(SavedRecord, speechVolume) == 2820);
static_assert(offsetof(SavedRecord, songChoice) == 2824);
static_assert(offsetof(SavedRecord, twoPlayerSplit) == 2828);
static_assert(offsetof(SavedRecord, threePlayerLayout) == 2832);
static_assert(offsetof(SavedRecord, highRes) == 2844);
static_assert(offsetof(SavedRecord, savedHighRes) == 2848);
static_assert(offsetof(SavedRecord, leagueWords) == 2852);
static_assert(offsetof(SavedRecord, secondRiders) == 2872);
static_assert(offsetof(SavedRecord, raceClass) == 2924);
static_assert(offsetof(SavedRecord, setup) == 5848);
static_assert(offsetof(SavedRecord, contestIndex) == 2944);
static_assert(offsetof(SavedRecord, humans) == 2952);
static_assert(offsetof(SavedRecord, humans2) == 3320);
static_assert(offsetof(SavedRecord, computers) == 3688);
static_assert(offsetof(SavedRecord, raceOption) == 2836 && offsetof(SavedRecord, laps) == 2840);
static_assert(offsetof(SavedRecord, optionWord) == 2928 && offsetof(SavedRecord, raceFactor) == 2932);
static_assert(offsetof(SavedRecord, contestMode) == 2936 && offsetof(SavedRecord, contestHumans) == 2940);
static_assert(offsetof(SavedRecord, contestRunning) == 2948);
static_assert(offsetof(SavedRecord, contestSplit) == 4332 && offsetof(SavedRecord, contestOption) == 4348);
static_assert(offsetof(SavedRecord, tournamentEntrants) == 4352 && offsetof(SavedRecord, tournamentRace) == 4356);
static_assert(offsetof(SavedRecord, tournamentVariant) == 4360 && offsetof(SavedRecord, tournamentLaps) == 4364);
static_assert(offsetof(SavedRecord, tournamentRunning) == 4368);
static_assert(offsetof(SavedRecord, saved) == 4372);
static_assert(offsetof(SavedRecord, optionSnapshot) == 5844);
static_assert(offsetof(SavedRecord, opponent) == 5944);

// A cup's race: track (negative ends the list), a byte the intro and results
// read, a value copied into the saved record, a layout per bike class.
struct ContestEntry {
    s8 track;
    s8 b1;
    u8 pad2[2];
    f32 value;
    s8 layouts[4];
};
static_assert(sizeof(ContestEntry) == 12);
static_assert(offsetof(ContestEntry, value) == 4);
static_assert(offsetof(ContestEntry, layouts) == 8);

// One controller-pak request (see game/pak/pak.h).
struct PakRequest {
    u32 type;
    u32 w[9];  // w1 to w9
    s32 result;  // w10
};
static_assert(sizeof(PakRequest) == 44);
static_assert(offsetof(PakRequest, w) == 4);
static_assert(offsetof(PakRequest, result) == 40);



// The resource area's free blocks, in address order from the dummy head.
struct ResourceFreeBlock {
    u32 size;
    u32 next;
};
static_assert(sizeof(ResourceFreeBlock) == 8);
static_assert(offsetof(ResourceFreeBlock, next) == 4);

// A handle's slot: while free, the low 16 bits of size name the next free one.
struct ResourceHandle {
    u32 address;
    u32 size;
};
static_assert(sizeof(ResourceHandle) == 8);
static_assert(offsetof(ResourceHandle, size) == 4);

// Level-object rows the scenes keep in their data, 32 and 40 bytes: byte 0
// the row type, byte 1 the layout mask, the rest by type (filled by layout).
struct LevelRow32 {
    u8 bytes[32];
};
struct LevelRow40 {
    u8 bytes[40];
};
static_assert(sizeof(LevelRow32) == 32 && sizeof(LevelRow40) == 40);

// One entry of the animated scenery table (D_800B3348).
struct SceneryEntry {
    u32 resource;  // the scene
    s32 track;
    u8 layoutMask;
    u8 viewLimit;  // the most views it is used with
    u8 lapBits;  // bit (l mod 3): lap index l
    u8 kind;  // 1 loops from the start, 0 plays once per trigger, else stops at its end
    f32 triggerRange;  // x the view's far distance
    f32 cullRadius;
};
static_assert(sizeof(SceneryEntry) == 20 && offsetof(SceneryEntry, layoutMask) == 8);
static_assert(offsetof(SceneryEntry, kind) == 11 && offsetof(SceneryEntry, cullRadius) == 16);

// One packed file of the resource archive; tag "COPY", "LZSS" or "LHUF".
struct ArchiveEntry {
    u32 offset;
    u32 tag;
    u32 size;
    u32 packedSize;
};
static_assert(sizeof(ArchiveEntry) == 16);
static_assert(offsetof(ArchiveEntry, tag) == 4);
static_assert(offsetof(ArchiveEntry, size) == 8);
static_assert(offsetof(ArchiveEntry, packedSize) == 12);

// The tree file: offsets from the file's start, addresses once loaded.
struct TreeHeader {
    u16 rangeCount;
    u16 unused;
    u32 ranges;
};
static_assert(sizeof(TreeHeader) == 8);
static_assert(offsetof(TreeHeader, ranges) == 4);

struct TreeRange {
    u16 first;
    u16 count;
    u16 variantCount;
    u16 unused;
    u32 variants;
};
static_assert(sizeof(TreeRange) == 12);
static_assert(offsetof(TreeRange, count) == 2);
static_assert(offsetof(TreeRange, variantCount) == 4);
static_assert(offsetof(TreeRange, variants) == 8);

// Byte 1 is the variant's glyph size.
struct TreeVariant {
    u8 bytes[2];
    u16 glyphCount;
    u32 glyphs;
};
static_assert(sizeof(TreeVariant) == 8);
static_assert(offsetof(TreeVariant, glyphCount) == 2);
static_assert(offsetof(TreeVariant, glyphs) == 4);

struct TreeGlyph {
    u8 bytes[4];
    u32 data;
};
static_assert(sizeof(TreeGlyph) == 8);
static_assert(offsetof(TreeGlyph, data) == 4);

// A resource pack's header in the ROM, turned to host order as it is read.
struct PackHeader {
    u32 one;  // 1
    u32 zero;
    u32 dataOffset;  // from the header's start (24)
    u32 tag;  // "LZSS", "LHUF" or "COPY"
    u32 size;  // unpacked
    u32 packedSize;  // used by LZSS
};
static_assert(sizeof(PackHeader) == 24);
static_assert(offsetof(PackHeader, dataOffset) == 8);
static_assert(offsetof(PackHeader, tag) == 12);
static_assert(offsetof(PackHeader, size) == 16);
static_assert(offsetof(PackHeader, packedSize) == 20);

// One entry of a pack's table, which runs up to the first resource.
struct PackEntry {
    u32 offset;  // from the pack's start
    u32 size;
    u32 copy;  // the converted copy in the heap, 0 until the first copy-out
};
static_assert(sizeof(PackEntry) == 12);
static_assert(offsetof(PackEntry, size) == 4);
static_assert(offsetof(PackEntry, copy) == 8);

// The 16 bytes a packed block's load reads into D_80192880: the unpacked
// size (the one word turned to host order), then the packed stream.
struct PackedBlockHeader {
    u32 size;
    u8 stream[12];
};
static_assert(sizeof(PackedBlockHeader) == 16);

// A data module's directory row.
struct ModuleRow {
    u32 romAddress;  // a packed block, or the raw module for the unpacked load
    u32 size;  // unpacked load only
    u32 header;  // low 24 bits: the header's offset, unpacked load only
    u32 segment;  // low 14 bits
};
static_assert(sizeof(ModuleRow) == 16);
static_assert(offsetof(ModuleRow, size) == 4);
static_assert(offsetof(ModuleRow, header) == 8);
static_assert(offsetof(ModuleRow, segment) == 12);

// A data module's header; offsets from the module's start, low 24 bits.
struct ModuleHeader {
    u32 root;  // its address once loaded
    u32 relocations;  // {target, mask} pairs up to a target of 0; 0 = none
    u32 segmentSlots;  // offsets of command slots up to 0; 0 = none
};
static_assert(sizeof(ModuleHeader) == 12);
static_assert(offsetof(ModuleHeader, relocations) == 4);
static_assert(offsetof(ModuleHeader, segmentSlots) == 8);

struct ModuleRelocation {
    u32 target;
    u32 mask;  // the bits of the target word that hold the offset
};
static_assert(sizeof(ModuleRelocation) == 8);
static_assert(offsetof(ModuleRelocation, mask) == 4);

// Both results of the 64-bit unsigned division.
struct DivU64 {
    u64 quotient;
    u64 remainder;
};

extern "C" {
// Random numbers: seed, then draw (callers use the low 32 bits).
u32 func_80061904(u32 seed);
u64 func_80061924();

// Memory: overlap-safe copy, byte fill, word fill (n words), unsigned compare.
void func_800619B0(u32 destination, u32 source, u32 n);
u32 func_80061A9C(u32 destination, s32 value, u32 n);
void func_80061AC8(u32 destination, u32 value, u32 n);
s32 func_80061AEC(u32 a, u32 b, u32 n);

// 64-bit division by bits; a divisor of 0 gives all ones and the dividend back.
DivU64 func_80061B38(u64 a, u64 b);
u64 func_80061BE8(u64 a, u64 b);
s64 func_80061C70(s64 a, s64 b);

// 16-bit texts: "%1" to "%3" insert the texts, "%%" a '%'; with the break flag
// the line breaks of text 1 become spaces. Null texts insert nothing.
u32 func_80061CF0(u32 destination, u32 format, u32 text1, u32 text2, u32 text3, s32 breakFlag);
u32 func_80061EA4(u32 destination, u32 format, u32 text1);
u32 func_80061EC8(u32 destination, u32 format, u32 text1, u32 text2);
u32 func_80061EE8(u32 destination, u32 format, u32 text1, u32 text2, u32 text3);
u32 func_80061F0C(u32 destination, u32 format, u32 text1);
// As func_80061EA4 into room characters and the 0, cut there; answers the 0's address.
u32 FormatTextWithin(u32 destination, u32 room, u32 format, u32 text1);

// Blocking ROM reads into game memory; the second takes any ROM alignment.
void func_8004D138(u32 romAddress, u32 destination, u32 length);
void func_8004D1C8(u32 romAddress, u32 destination, u32 length);

// The game heap: mark, back to the mark, reset to the base, the free address.
void func_8004D330();
void func_8004D344();
void func_8004D358();
u32 func_8004D380();
// The pool: set up on an area (zeroed), removed.
void func_8004D3A8(u32 start, s32 size);
void func_8004D420();
// Blocks of 16-byte multiples; 0 when the size does not fit.
u32 func_8004D434(s32 size);
u32 func_8004D4A8(s32 size);
// A block of size bytes read from the ROM address.
u32 func_8004D504(u32 romAddress, s32 size);

// Game threads: the game's own boot (not called by the program), the idle
// thread, the main thread, the controller relay (thread entries take the
// thread argument and never return) and the controller initialisation (the
// first responding port, or -1).
void func_8004E094();
void func_8004E0F8(u32 argument);
void func_8004E21C(u32 argument);
void func_8004E1B8(u32 argument);
s32 func_8004E4E4();
// The clients' creators, each given the reply queue.
void func_800555D8(u32 replyQueue);
void func_80060834(u32 replyQueue);
// The logic thread: its loop, race initialisation, the pause menu of the
// pausing player, the wreck rule (1: wrecked now) and the race-over rules.
void func_800541C0(u32 argument);
void func_80052F5C();
void func_80053F00(s32 player);
s32 func_80052C04(u32 racer);
bool zp2_logic_race_over();
// The transition thread: its loop, set-up, front-end entry (boot or after a
// race), the front-end overlay load, its draw by state and fade, the lead
// into a race (demo flag), the race-start screen's open callback, the race
// loading start (the controller check's callback) and the screen's empty
// close, update and draw callbacks.
void func_800602A0(u32 argument);
void func_8005F6B8();
void func_8005F980(s32 boot);
void func_8005F838();
void func_800600D8(s32 state, s32 fade);
void func_8005FF44(s32 demo);
void func_8005FCB8(u32 context);
void func_8005FC3C(u32 context, s32 result);
void func_8005FF2C(u32 context);
void func_8005FF34(u32 context, s32 focused);
void func_8005FF3C(u32 context, s32 focused);
// The boot screen D_80092D20's open, close, update and draw callbacks, and
// the completion callback of its controller-pak requests (the next step).
void func_80063114(u32 context);
void func_80063144(u32 context);
void func_80063158(u32 context, s32 focused);
void func_800634DC(u32 context, s32 focused);
void func_80063100(u32 context, s32 result);
// The scheduler (never returns); the two task buffers from the heap.
void func_8005566C(u32 argument);
void func_80052BB0();
// Screen size with the view table's viewports and scissors; the video mode
// record for a size and offsets (only the screen size matters on the host).
void func_8004D8C0(s32 width, s32 height);
void func_8004DC24(u32 mode, s32 width, s32 height, s32 xOffset, s32 yOffset, s32 a, s32 b);

// The ROM stream (one stream at a time; the buffers, the in-flight count and
// the completion queue are shared): open, request the next chunk, move on to
// it, wait for every read in flight.
void func_8005AA64(u32 stream, u32 romAddress, u32 size);
void func_8005A978(u32 stream);
void func_8005AA98(u32 stream);
void func_8005AB28();
// Stored data: size bytes copied to the destination.
void func_8005AB80(u32 romAddress, u32 size, u32 destination);
// LZSS: count bytes, fewer when the packed bytes run out; the second reads on
// without a packed size.
void func_8005AC70(u32 romAddress, u32 destination, u32 count, u32 packedSize);
void func_8005BDD0(u32 romAddress, u32 destination, u32 count);
// LZ-Huffman block of size bytes: 1 when the port served it, else 0 (the
// game's own decoder filled it).
s32 func_8005B224(u32 romAddress, u32 destination, u32 size);
s32 func_8005BDB4(u32 romAddress, u32 destination, u32 size);
// The LZ-Huffman byte stream: start, next byte (0 to 255).
void func_8005B7D8(u32 romAddress);
u32 func_8005B864();
// The LZ-Huffman tree: reset, rebuild with halved counts.
void func_8005AEB4();
void func_8005AFC4();

// Resource handles in the resource area (set up at each front-end entry):
// set-up, a handle of size bytes (0 when none), a block from the area's end
// without a handle, free, no-op, free statistics, a handle's address and size.
void func_80063650();
u32 func_80063730(u32 size);
u32 func_80063800(u32 size);
void func_80063878(u32 handle);
void func_8006394C();
void func_80063954(u32 totalOut, u32 largestOut, u32 countOut);
u32 func_800639B0(u32 handle);
u32 func_800639D0(u32 handle);
// Archive entries: ROM address, unpacked size, unpack into a destination (1,
// or 0 for an unknown packing), load into a new handle or a tail block.
u32 func_800639FC(u32 n);
u32 func_80063A20(u32 n);
s32 func_80063A3C(u32 n, u32 destination);
u32 func_80063B0C(u32 n);
u32 func_80063B94(u32 n);
// The text layout reset; the tree file load.
void func_80063C08();
void func_80063CD8();

// Data modules: packed blocks unpacked into the heap (the first converted as
// a module), one unpacked over its own header at a destination, the
// relocation and segment commands of a loaded module, and the loads of a
// packed or an unpacked module by its directory row (0 when it does not fit).
u32 func_8004D550(u32 romAddress);
u32 func_8004D5B4(u32 romAddress);
void func_8004D618(u32 romAddress, u32 destination);
void func_8004D65C(u32 header, u32 row, u32 base);
u32 func_8004D7A0(u32 row);
u32 func_8004D808(u32 row);

// Resource packs: one pack loaded below the pack area's top (its base, 0 when
// it does not fit), the set-up (the track's pack too unless the flag is set),
// and resources by id 0xPPPPIIII: the entry (the in-pack address to out when
// non-zero), the converted copy (a model's display lists relocated), the
// in-pack address, a fresh unconverted copy and the size; each 0 for an id
// that names no loaded pack.
u32 func_800AB970(u32 romAddress);
void func_800ABA58(s32 flag);
u32 func_800ABD08(u32 id, u32 out);
u32 func_800ABD7C(u32 id);
u32 func_800ABE68(u32 id);
u32 func_800ABE28(u32 id);
u32 func_800ABDD4(u32 id);
u32 func_800ABE48(u32 id);

// The maths library. Vectors are three floats, float matrices 16 floats
// row-major used with row vectors (translation in the last row); angles in
// degrees turn the other way from the mathematical rotation. A fixed matrix
// is the N64's 64-byte 16.16 layout. Arguments are address words.
f32 func_80056788(u32 x, u32 y, u32 z);  // normalises; the former length
void func_800567DC(u32 x, u32 y, u32 z);  // below 0.001: the zero vector
void func_80057B74(u32 a, u32 b, u32 out);  // a x b; exactly zero gives (1, 0, 0)
// The unit normal of the triangle of 16-bit points a, b, c; 0 (out untouched)
// when there is none.
s32 func_80057C20(u32 a, u32 b, u32 c, u32 out);
void func_80056850(u32 m, f32 degrees);  // about X
void func_800568E8(u32 m, f32 degrees);  // about Y
void func_80056980(u32 m, f32 degrees);  // about Z
void func_80056A18(u32 m, f32 x, f32 y, f32 z);  // Rx x Ry x Rz
void func_80056A90(u32 m, f32 x, f32 y, f32 z);  // translation
void func_80056ADC(u32 source, u32 destination, f32 dx, f32 dy, f32 dz);  // copy, moved
void func_80056E5C(u32 m, f32 sx, f32 sy, f32 sz);  // scale
void func_80056EA8(u32 a, u32 b, u32 out);  // a x b; out may be a or b
void func_800576FC(u32 m, u32 point, u32 out);  // point x m
void func_800577A8(u32 m, u32 point, u32 out);  // projected; (0, 0, -100) when w is 0
void func_80058138(u32 m, u32 axis, f32 radians);  // about axis (normalised in place)
// Orientation with rows the axes from a direction and an up vector.
void func_80058294(u32 m, f32 dx, f32 dy, f32 dz, f32 ux, f32 uy, f32 uz);
// Orientation with columns the axes from two vectors.
void func_80058584(u32 m, u32 a, u32 b);
// To and from fixed matrices; the first three tag the matrix with their
// call site for frame interpolation.
void func_80056B80(u32 fixed, f32 x, f32 y, f32 z);  // translation
void func_80057884(u32 source, u32 fixed);
void func_80056C2C(u32 source, u32 fixed, f32 dx, f32 dy, f32 dz);  // moved
void func_80057A94(u32 fixed, u32 destination);
// Random number 0 to n - 1 (n from 1); blends from a to b in 1/4096 steps.
s32 func_80058940(s32 n);
s32 func_800589DC(s32 a, s32 b, s32 t);
f32 func_80058A00(f32 a, f32 b, f32 t);

// Racers and screens: place and reset a racer facing heading at position
// (search: from the nearest track section); complete and order the finishing
// table for the results; a full-screen fill; the two reset bands at progress
// t (0 to 1).
void func_8005252C(u32 racer, u32 heading, u32 position, s32 search);
void func_80056424();
void func_80052C88(s32 red, s32 green, s32 blue);
void func_80052D84(f32 t);

// The open-screen list (at most eight entries; the transition thread's).
// Positions: -4 first, -3 the entry whose callback runs, -2 after it, -1 after
// the last, 0 and up an index. Open (bit 0 of flags: focus it), close every
// entry of a screen, focus its first entry (its index, or -5 when absent), in
// the list, count, the screen at a position (and its flags; 0 outside), the
// running and the focused screen (0 when none).
s32 func_80061F38(s32 position);
void func_80061FB4(u32 screen, s32 position, u32 flags);
void func_800620CC(u32 screen);
s32 func_8006211C(u32 screen);
s32 func_8006216C(u32 screen);
s32 func_800621B0();
u32 func_800621C0(s32 position, u32 flagsOut);
u32 func_80062240();
u32 func_80062278();
// Per front-end frame: update (0 when the list is empty), draw (white fill
// when nothing is drawn and fill is set), closing countdown after the draw.
s32 func_800625C0();
void func_80062878(s32 fill);
void func_80062A6C();
// The menu input records D_801820D8, built for the focused screen.
void func_800622C0();
// Screen changes: the next fade (reserved, fade-out step, reserved, fade-in
// step, colour 0x00BBGGRR), a change to target in front of anchor's first
// entry, and the full-screen colour overlay.
void func_80062F1C(u32 a, u32 outStep, u32 c, u32 inStep, u32 colour);
void func_80062D98(u32 target, u32 anchor);
void func_80062F4C(s32 alpha, s32 red, s32 green, s32 blue);
// The fade screen D_80092CE0's open, close, update and draw callbacks.
void func_80062ACC(u32 context);
void func_80062B04(u32 context);
void func_80062B0C(u32 context, s32 focused);
void func_80062CE8(u32 context, s32 focused);
}
