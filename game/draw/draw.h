// Game drawing as the rest of the game calls it: the frame, text, scenes and
// models. Addresses are 32-bit address words (see game/core/address.h).
#pragma once

#include <cstddef>

#include "game/core/types.h"

// The SP task record the frame hands to the system layer (address words).
struct SpTask {
    u32 type;  // 1 graphics
    u32 flags;
    u32 bootCode, bootSize;
    u32 code, codeSize;
    u32 data, dataSize;
    u32 stack, stackSize;
    u32 output, outputEnd;
    u32 list, listSize;  // bytes
    u32 yield, yieldSize;
};
static_assert(sizeof(SpTask) == 64);
static_assert(offsetof(SpTask, code) == 16 && offsetof(SpTask, data) == 24 && offsetof(SpTask, stack) == 32);
static_assert(offsetof(SpTask, output) == 40 && offsetof(SpTask, list) == 48 && offsetof(SpTask, yield) == 56);

// One of the scheduler's two graphics task buffers, the second directly
// behind the first (D_80170390).
struct GfxTaskBuffer {
    u8 unknown0[16];
    SpTask task;
    u8 unknown50[8];
    u32 ownList[2];  // one branch to the frame's list
    u8 unknown60[128320 - 96];
    u32 frameBuffer;  // colour image, set by the scheduler
    u8 unknown1F544[4];
};
static_assert(sizeof(GfxTaskBuffer) == 128328);
static_assert(offsetof(GfxTaskBuffer, task) == 16 && offsetof(GfxTaskBuffer, ownList) == 88);
static_assert(offsetof(GfxTaskBuffer, frameBuffer) == 128320);

// A queued screen quad's texture (D_801821E8 holds 32, one per quad of the
// batch).
struct QuadTexture {
    u32 image;  // 0: drawn with whatever texture is loaded
    u16 width, height;  // texels
    u16 palette;
    u8 texelSize;  // 16, 8 or 4; anything else loads nothing
    u8 intensity;  // 8- and 4-bit: 0 colour-indexed, else intensity
    u8 vertex[4];  // the quad's first vertex + 3, + 2, + 1, + 0
};
static_assert(sizeof(QuadTexture) == 16);
static_assert(offsetof(QuadTexture, palette) == 8 && offsetof(QuadTexture, texelSize) == 10);
static_assert(offsetof(QuadTexture, vertex) == 12);
// A scripted scene (a loaded resource in host order): this header, then one
// SceneChannelHeader per channel. Offsets in it count from its first byte.
struct SceneScript {
    u32 unknown0, unknown4;
    u32 channelCount;
    u32 frameCount;
};
static_assert(sizeof(SceneScript) == 16);
static_assert(offsetof(SceneScript, channelCount) == 8 && offsetof(SceneScript, frameCount) == 12);

struct SceneChannelHeader {
    u16 element;
    u16 keyCount;  // below 2: a static channel
    u32 segments, curves, keys;  // offsets into the script
    u8 params[4];
};
static_assert(sizeof(SceneChannelHeader) == 20);
static_assert(offsetof(SceneChannelHeader, segments) == 4 && offsetof(SceneChannelHeader, keys) == 12);
static_assert(offsetof(SceneChannelHeader, params) == 16);

// One stretch of a channel's timeline; the record after it is its end state.
struct SceneSegment {
    u16 firstFrame;
    u16 flags;  // bit 0 visible
    u16 scale;  // 1/4096
    u16 stateKind;
    u16 trigger;
    s16 roll;  // 1/64 degree
};
static_assert(sizeof(SceneSegment) == 12);
static_assert(offsetof(SceneSegment, scale) == 4 && offsetof(SceneSegment, trigger) == 8);
static_assert(offsetof(SceneSegment, roll) == 10);

// One frame of an animated channel; the three parameters are 1/65536.
struct SceneKey {
    u16 segment;  // also the curve
    u16 segmentPos;
    u16 positionT;
    u16 directionT;
};
static_assert(sizeof(SceneKey) == 8);

// Two cubic Bezier curves, coordinates in 1/256.
struct SceneCurve {
    s32 position[4][3];
    s32 direction[4][3];
};
static_assert(sizeof(SceneCurve) == 96);
static_assert(offsetof(SceneCurve, direction) == 48);

struct SceneChannel {
    s32 active;
    s16 element;  // -1 empty
    u16 keyCount;
    u16 idle;
    u8 params[4];
    s32 visible;
    f32 scale;
    f32 pos[3];
    f32 dir[3];
    f32 up[3];
    f32 roll;  // degrees
    f32 prevPos[3];
    u32 segments, curves, keys;  // addresses; keys 0 for a static channel
    u32 object;  // a wrapped game object
    s32 objectFrame;  // race frame it has been updated to
    s32 stateKind;
    s32 animClock;  // 1/256 frame
};
static_assert(sizeof(SceneChannel) == 104);
static_assert(offsetof(SceneChannel, element) == 4 && offsetof(SceneChannel, idle) == 8);
static_assert(offsetof(SceneChannel, params) == 10 && offsetof(SceneChannel, visible) == 16);
static_assert(offsetof(SceneChannel, scale) == 20 && offsetof(SceneChannel, pos) == 24);
static_assert(offsetof(SceneChannel, dir) == 36 && offsetof(SceneChannel, up) == 48);
static_assert(offsetof(SceneChannel, roll) == 60 && offsetof(SceneChannel, prevPos) == 64);
static_assert(offsetof(SceneChannel, segments) == 76 && offsetof(SceneChannel, keys) == 84);
static_assert(offsetof(SceneChannel, object) == 88 && offsetof(SceneChannel, objectFrame) == 92);
static_assert(offsetof(SceneChannel, stateKind) == 96 && offsetof(SceneChannel, animClock) == 100);

constexpr s32 kSceneChannels = 24;

// A scene player's instance as its drawers allocate it: the player's part,
// then the draw pass's two light records (LightSet layout, one per parity).
struct SceneInstance {
    u32 script;
    s32 frame;
    f32 fraction;  // 0 <= f < 1 towards the next frame
    s32 frameCount;
    s32 channelCount;
    SceneChannel channels[kSceneChannels];
    u8 pad2516[4];
    u8 lights[2][120];
};
static_assert(sizeof(SceneInstance) == 2760);
static_assert(offsetof(SceneInstance, frame) == 4 && offsetof(SceneInstance, fraction) == 8);
static_assert(offsetof(SceneInstance, frameCount) == 12 && offsetof(SceneInstance, channels) == 20);
static_assert(offsetof(SceneInstance, lights) == 2520);

// The N64's 16-byte vertex as game drawing writes it (host order; the load
// turns the game data's code vertices so too).
struct F3DVertex {
    s16 pos[3];
    u16 flag;
    s16 tex[2];  // 1/32 texel
    u8 colour[4];
};
static_assert(sizeof(F3DVertex) == 16 && offsetof(F3DVertex, tex) == 8 && offsetof(F3DVertex, colour) == 12);

// The flame and smoke objects (a GameObject header, then their own).
struct FlameBillboard {
    u32 update, draw, next;
    f32 pos[3];
    u32 displayList;
    u16 flags, viewMask;
    f32 cullRadius;
    u8 pad36[4];
    f32 size[3];
    f32 up[3];
    u32 colourTexture, intensityTexture;
    u8 colour[3];
    u8 pad75;
};
static_assert(sizeof(FlameBillboard) == 76);
static_assert(offsetof(FlameBillboard, size) == 40 && offsetof(FlameBillboard, up) == 52);
static_assert(offsetof(FlameBillboard, colourTexture) == 64 && offsetof(FlameBillboard, colour) == 72);

// One running flame: eight heat sources feeding 49 rows of heat, turned into
// a 32 x 48 colour texture and its intensity texture.
struct FlameTextureSet {
    struct Source {
        s16 position;  // column 0..31
        u8 halfWidth, intensity;
    } sources[8];
    u32 clearedFlags, heatFlags;  // 49 words each
    u32 palette;  // 50 16-bit colours, by heat
    u32 colourTexture;  // 3,072 bytes, RGBA16
    u32 heat;  // 49 rows of 32 bytes; row 48 the source row
    u32 intensityTexture;  // 768 bytes, I4
    u32 word56, word60;
    s32 kind;
};
static_assert(sizeof(FlameTextureSet) == 68);
static_assert(offsetof(FlameTextureSet, clearedFlags) == 32 && offsetof(FlameTextureSet, palette) == 40);
static_assert(offsetof(FlameTextureSet, heat) == 48 && offsetof(FlameTextureSet, kind) == 64);

struct FlameAnimator {
    u32 update, draw, next;
    f32 pos[3];
    u32 displayList;
    u16 flags, viewMask;
    f32 cullRadius;
    FlameTextureSet sets[4];
    s32 count;
    s32 parity;  // of the last rebuild
};
static_assert(sizeof(FlameAnimator) == 316);
static_assert(offsetof(FlameAnimator, sets) == 36 && offsetof(FlameAnimator, count) == 308);

struct PlumePuff {
    f32 pos[3];  // from the plume
    u8 colour[3];
    u8 pad15;
    u16 angle;
    s16 spin;
    u16 size;  // 1/32,768 of the plume scale
    u16 timer;
    u8 state;  // 0 waiting, 1 fading in, 2 rising, 3 fading out
    u8 alpha;
    s16 mix;  // colour 1 to 2, 1/4096
};
static_assert(sizeof(PlumePuff) == 28);
static_assert(offsetof(PlumePuff, angle) == 16 && offsetof(PlumePuff, state) == 24);
static_assert(offsetof(PlumePuff, mix) == 26);

struct SmokePlume {
    u32 update, draw, next;
    f32 pos[3];
    u32 displayList;
    u16 flags, viewMask;
    f32 cullRadius;
    PlumePuff puffs[8];
    u8 pad260[4];
    f32 scale[3];
    f32 velocity[3];
    f32 facing[3];  // scene plumes
    u8 colour1[4], colour2[4];
    f32 windFactor;
    u16 scroll[2];
    s32 stamp;
};
static_assert(sizeof(SmokePlume) == 320);
static_assert(offsetof(SmokePlume, puffs) == 36 && offsetof(SmokePlume, scale) == 264);
static_assert(offsetof(SmokePlume, velocity) == 276 && offsetof(SmokePlume, facing) == 288);
static_assert(offsetof(SmokePlume, colour1) == 300 && offsetof(SmokePlume, windFactor) == 308);
static_assert(offsetof(SmokePlume, scroll) == 312 && offsetof(SmokePlume, stamp) == 316);

struct WindObject {
    u32 update, draw, next;
    f32 pos[3];
    u32 displayList;
    u16 flags, viewMask;
    f32 cullRadius;
    f32 target[3];
    s32 countdown;
};
static_assert(sizeof(WindObject) == 52);
static_assert(offsetof(WindObject, target) == 36 && offsetof(WindObject, countdown) == 48);

// A racer's vehicle model record (game data). Only the fields read so far.
struct VehicleModel {
    u32 kind;  // 0 a bike with a rider (drawn skinned); else part 0's list, a vehicle without one
    u32 parts[2];  // parts 1 and 2 at full detail
    u32 reduced[3];  // parts 0 (may be 0), 1 and 2 at reduced detail
    u32 single;  // a one-part list of the lowest detail (special vehicles)
    u32 shell[3];  // impact shell mesh per detail level; 0 none
    u32 specialPalette;  // a special vehicle's animated texture palette; 0 none
    u32 palette;  // a bike's (0 none); a special vehicle's texture frames
    u32 frames;  // a bike's animated texture frames, 256 bytes apart
    f32 frontPoint[3];  // contact points in model space
    f32 rearPoint[3];
    f32 frontRadius;  // sweep radii of the two points
    f32 rearRadius;
    f32 pipes[2][3];  // exhaust pipes: along the side, up, backwards along the aim
    u8 pad108[12];
    f32 pivot[3];  // part 1's pivot in part 0's frame
    u8 pad132[28];
    f32 mountHeight;  // where the missile launchers sit: above the body point
    f32 mountBack;  // and behind it
    u8 pad168[4];
    f32 rearMountHeight;  // the second weapon mount (Laser Mine and others): above the body point
    f32 rearMountBack;  // and behind it
    u8 pad180[4];
};
static_assert(sizeof(VehicleModel) == 184);
static_assert(offsetof(VehicleModel, parts) == 4 && offsetof(VehicleModel, reduced) == 12);
static_assert(offsetof(VehicleModel, single) == 24 && offsetof(VehicleModel, shell) == 28);
static_assert(offsetof(VehicleModel, specialPalette) == 40 && offsetof(VehicleModel, frames) == 48);
static_assert(offsetof(VehicleModel, pipes) == 84 && offsetof(VehicleModel, pivot) == 120);
static_assert(offsetof(VehicleModel, mountHeight) == 160 && offsetof(VehicleModel, mountBack) == 164);
static_assert(offsetof(VehicleModel, rearMountHeight) == 172 && offsetof(VehicleModel, rearMountBack) == 176);
static_assert(offsetof(VehicleModel, frontPoint) == 52 && offsetof(VehicleModel, rearPoint) == 64);
static_assert(offsetof(VehicleModel, frontRadius) == 76 && offsetof(VehicleModel, rearRadius) == 80);

// Skinned bike-and-rider models: 4.12 fixed point throughout.
// An animation record of the rider animation table; channel data follow the
// header (after a key spacing table when keyCount differs from frameCount).
struct AnimClip {
    u8 pad0[16];
    u16 frameCount;
    u16 keyCount;
    u16 w20;  // what func_800AE644 answers
    u8 pad22[2];
};
static_assert(sizeof(AnimClip) == 24);
static_assert(offsetof(AnimClip, frameCount) == 16 && offsetof(AnimClip, keyCount) == 18);
static_assert(offsetof(AnimClip, w20) == 20);

// A skinned model's header: eight addresses once loaded.
struct SkinnedModel {
    u32 displayList;  // takes its vertices from segment 8
    u32 vertexCount;  // of an s32: output vertices V
    u32 sources;  // V s16: each output vertex's source vertex
    u32 positions;  // s16 x, y, z per source vertex
    u32 texCoords;  // V pairs of s16 s, t
    u32 normals;  // s8 x, y, z per source vertex
    u32 skeleton;
    u32 groups;  // s16 count at +6, groups from +8
};
static_assert(sizeof(SkinnedModel) == 32);
static_assert(offsetof(SkinnedModel, skeleton) == 24 && offsetof(SkinnedModel, groups) == 28);

// A bone after the skeleton's root (80 bytes; bone i at skeleton + 80 i).
struct SkeletonBone {
    s16 parent;  // the parent's matrix number less one: -1 the root
    u8 pad2;
    u8 channelCount;
    u8 channels[4];
    s16 rest[9];  // columns: the x, y and z rotation axes
    u8 pad26[2];
    s32 pivot[3];
    u8 pad40[40];
};
static_assert(sizeof(SkeletonBone) == 80);
static_assert(offsetof(SkeletonBone, channelCount) == 3 && offsetof(SkeletonBone, channels) == 4);
static_assert(offsetof(SkeletonBone, rest) == 8 && offsetof(SkeletonBone, pivot) == 28);

struct Skeleton {
    u8 pad0[4];
    u16 boneCount;  // after the root; at most 16
    u8 pad6[2];
    u8 channelCount;  // the root's
    u8 channels[7];
    s16 rest[9];
    u8 pad34[2];
    s32 pivot[3];
    u8 pad48[32];
};
static_assert(sizeof(Skeleton) == 80);
static_assert(offsetof(Skeleton, boneCount) == 4 && offsetof(Skeleton, channelCount) == 8);
static_assert(offsetof(Skeleton, channels) == 9 && offsetof(Skeleton, rest) == 16 && offsetof(Skeleton, pivot) == 36);

// A sampled pose: the root translation and one quaternion per matrix.
struct Pose {
    u8 pad0[12];
    s32 translation[3];  // track value x 64
    u16 matrixCount;
    u8 pad26[2];
    s16 rotation[17][4];  // x, y, z, w; w 0x1000 alone is the identity
    u8 pad164[140];
};
static_assert(sizeof(Pose) == 304);
static_assert(offsetof(Pose, translation) == 12 && offsetof(Pose, matrixCount) == 24);
static_assert(offsetof(Pose, rotation) == 28);

struct BoneMatrix {
    s16 m[9];  // row by row
    u8 pad18[2];
    s32 t[3];  // in 1/16 of a vertex unit
};
static_assert(sizeof(BoneMatrix) == 32);
static_assert(offsetof(BoneMatrix, t) == 20);

// A queued glyph (D_80182408 holds 1,024; node 0 ends a chain) and a run of
// the queued copies of one glyph at one scale (D_80182410 holds 64).
struct GlyphNode {
    u16 link;  // next node of the run × 16 + colour-table index
    s16 x, y;
};
static_assert(sizeof(GlyphNode) == 6);
static_assert(offsetof(GlyphNode, x) == 2 && offsetof(GlyphNode, y) == 4);

struct GlyphRun {
    u32 first;  // the newest node; 0 while empty
    u32 scale;  // 16.16
    u32 glyph;  // glyph record address
};
static_assert(sizeof(GlyphRun) == 12);
static_assert(offsetof(GlyphRun, scale) == 4 && offsetof(GlyphRun, glyph) == 8);

// A character of the line being laid out (D_80182468 holds 160).
struct LineEntry {
    u32 glyph;   // glyph record address; 0 for a gap
    u32 accent;  // glyph record drawn over it; 0 for none
    u32 scale;   // 16.16
    u32 colour;  // the text colour when it was added
};
static_assert(sizeof(LineEntry) == 16);
static_assert(offsetof(LineEntry, scale) == 8 && offsetof(LineEntry, colour) == 12);

// An image bank's record n (24 bytes at n x 24) and a tile; a tile's texels
// follow its header and the next tile follows them.
struct ImageRecord {
    s16 field0;  // the four leading fields are only handed out (func_80073444)
    u16 field2;
    s16 field4;
    u16 field6;
    u16 tiles;
    u16 texelSize;  // 16, 8 or 4; anything else draws nothing
    u32 palette;    // offset from the bank; its colours start 8 bytes further
    u32 firstTile;  // offset from the bank
    u32 unused20;
};
static_assert(sizeof(ImageRecord) == 24);
static_assert(offsetof(ImageRecord, tiles) == 8 && offsetof(ImageRecord, palette) == 12);
static_assert(offsetof(ImageRecord, firstTile) == 16);

struct ImageTile {
    u16 width, height;  // texels
    s16 x, y;           // within the image, in image pixels
};
static_assert(sizeof(ImageTile) == 8);
static_assert(offsetof(ImageTile, x) == 4);

// A rectangle of the loaded HUD texture sheet, in texels.
struct HudSprite {
    u8 s, t;
    u8 width, height;
};
static_assert(sizeof(HudSprite) == 4);
static_assert(offsetof(HudSprite, width) == 2);

// A view's HUD rectangle on the 320 x 240 screen, and its half sizes, which
// the layout writes.
struct HudRect {
    s32 left, right, top, bottom;
    s32 halfWidth, halfHeight;  // (far - near) / 2
};
static_assert(sizeof(HudRect) == 24);
static_assert(offsetof(HudRect, top) == 8 && offsetof(HudRect, halfWidth) == 16);

// What the HUD shows for one view and where (D_80168F18, refilled for every
// view of every frame).
struct HudLayout {
    s32 splitType;  // 0 one view, 1 and 2 the two of two views, 3 three or four
    s32 shown;
    s32 placeShown;
    s32 lapShown;
    s32 placeLabel;   // the place as a number with its label; 0 the suffix sprite only
    s32 lapNumber;
    s32 oneViewExtras;  // rear panel, lap-time slot
    s32 lapTimeShown;
    s32 lapTimeBlink;
    s32 gaugeFlash;
    s32 outOfRace;
    s32 ladderBackdrop;
    s32 w48;  // set like ladderBackdrop, read by nothing
    s32 speedSmall;
    s32 speedLarge;
    s32 boostIcons;
    s32 rightGauge;
    s32 leftGauge;
    s32 timeTrial;
    s32 drone;
    s32 place;
    s32 placeSuffix;  // min(place, 4) + 1
    s32 lapIndex;
    s32 speed;
    u8 pad96[4];
    s32 lapTimeFade;  // 0 to 255
    u32 rect;  // the view's HudRect
    s32 boostArrangement;  // 0, 1 or 2
    s32 bestLap;
    s32 bestLapCandidate;
    s32 droneScore;
    s32 droneRecord;
    f32 radarScale[2];
    f32 iconScale;
    s32 iconX, iconY;
};
static_assert(sizeof(HudLayout) == 148);
static_assert(offsetof(HudLayout, placeShown) == 8 && offsetof(HudLayout, oneViewExtras) == 24);
static_assert(offsetof(HudLayout, lapTimeShown) == 28 && offsetof(HudLayout, outOfRace) == 40);
static_assert(offsetof(HudLayout, ladderBackdrop) == 44 && offsetof(HudLayout, speedSmall) == 52);
static_assert(offsetof(HudLayout, boostIcons) == 60 && offsetof(HudLayout, leftGauge) == 68);
static_assert(offsetof(HudLayout, timeTrial) == 72 && offsetof(HudLayout, drone) == 76);
static_assert(offsetof(HudLayout, place) == 80 && offsetof(HudLayout, lapIndex) == 88);
static_assert(offsetof(HudLayout, speed) == 92 && offsetof(HudLayout, lapTimeFade) == 100);
static_assert(offsetof(HudLayout, rect) == 104 && offsetof(HudLayout, boostArrangement) == 108);
static_assert(offsetof(HudLayout, bestLap) == 112 && offsetof(HudLayout, droneScore) == 120);
static_assert(offsetof(HudLayout, radarScale) == 128 && offsetof(HudLayout, iconScale) == 136);
static_assert(offsetof(HudLayout, iconX) == 140 && offsetof(HudLayout, iconY) == 144);

extern "C" {
// The text bank: (re)load it (1 on success, any argument ignored), its marker
// word (0 when none is loaded), the address of 16-bit text id (0 when none).
s32 func_80061800();
u32 func_80061884();
u32 func_80061894(s32 id);

// The sprite batch of screen quads. list is the address of a list write
// pointer (usually D_80173CC0's). Set the next quad's texture; queue a quad
// (texture extents in texels), the same in the horizontal plane (y and depth
// swapped), a quad with its own texture coordinates (10.5) whose diagonal
// flag splits it the other way; draw what is queued.
void func_800608C8(u32 list, u32 image, s32 texelSize, s32 intensity, s32 width, s32 height, s32 palette);
void func_80060960(u32 list, s32 x, s32 y, s32 w, s32 h, s32 z, s32 sExtent, s32 tExtent, u32 c0, u32 c1, u32 c2,
                   u32 c3);
void func_80060B9C(u32 list, s32 x, s32 y, s32 w, s32 h, s32 z, s32 sExtent, s32 tExtent, u32 c0, u32 c1, u32 c2,
                   u32 c3);
void func_80060DD8(u32 list, s32 x, s32 y, s32 w, s32 h, s32 z, s32 s0, s32 t0, s32 s1, s32 t1, u32 c0, u32 c1,
                   u32 c2, u32 c3, s32 diagonal);
void func_8006114C(u32 list);

// Text: the glyph batch from the resource area; font, size, colour 0xRRGGBB
// and the output switch; the glyph entry of a character (scale stored through
// scaleOut).
void func_80063DF0();
void func_80063E2C(s32 font);
void func_80063E4C(s32 size);
void func_80063ED0(s32 spacing);
void func_80063EF4(u32 colour);
void func_80063F18(s32 on);
u32 func_80063F7C(u32 code, u32 scaleOut, u32 secondOut);

// Text blocks in a display list: begin, end, quads at a screen depth.
void func_80065224(u32 list);
void func_80065274(u32 list);
void func_80065370(u32 list, s32 depth);
// Copies a 0-terminated 16-bit text (null copies the empty one); answers the
// address of the copied terminator.
u32 func_80065618(u32 destination, u32 source);
// A 16-bit text's width in pixels at the current font and size.
s32 func_80065560(u32 text);
// Lays text out by the game's format codes; answers how far cursor x moved.
s32 func_80066574(u32 list, u32 format, ...);
// The line buffer: its width from first to end, the line drawn (justified
// when justify and the mode say so) and emptied, the word-wrap pass, a
// 16-bit string laid out.
s32 func_80065B44(u32 buffer, s32 first, s32 end);
void func_80065BDC(u32 list, u32 buffer, s32 justify);
void func_800661A4(u32 list, u32 buffer);
void func_80066400(u32 list, u32 buffer, u32 string);

// Images: begin, end, quad mode at a depth; image n of a bank with its
// top-left at quarter pixels (x, y), scaled (16.16), as intensity textures
// or with its palette; the same without intensity, with one scale; the four
// leading fields of record n (each a 16-bit output).
void func_80073368(u32 list);
void func_800733A8(u32 list);
void func_800733EC(u32 list, s32 z);
void func_80073480(u32 list, u32 bank, s32 n, s32 x, s32 y, s32 scaleX, s32 scaleY, s32 intensity);
void func_80074E30(u32 list, u32 bank, s32 n, s32 x, s32 y, s32 scaleX, s32 scaleY);
void func_80074E6C(u32 list, u32 bank, s32 n, s32 x, s32 y, s32 scale);
void func_80073444(u32 bank, s32 n, u32 a, u32 b, u32 c, u32 d);

// The scene player: clear an instance, bind a script, position (restart: from
// the start), advance by frames, draw, release its elements.
void func_8009DC54(u32 instance);
void func_8009E098(u32 script, u32 instance);
void func_8009E318(u32 instance, s32 frame, s32 restart);
void func_8009E3E4(u32 instance, f32 frames);
void func_8009EDA8(u32 instance);
void func_8009EEFC(u32 instance);
// Its inner steps on one channel (address words): the position between two
// frames' keys, and the orientation, scale and roll (target: the channel it
// aims at, or 0).
void func_8009E140(u32 channel, s32 frameA, s32 frameB, f32 fraction);
void func_8009E5C0(u32 channel, u32 target, s32 frameA, s32 frameB, f32 fraction);

// The scene's geometry on float triples: one coordinate of a cubic Bezier
// (its four values 3 floats apart), a curve's point at t, n samples; the two
// inner control points of a smooth segment from cur to next (prev or after
// null: on the segment's end) and the segment sampled; length, normalise
// (short vectors become (0, 0, 1)), cross product; the up vector of a
// direction from a reference (0 when they are parallel); an unused 0.
f32 func_8009F07C(f32 t, const f32* values);
void func_8009F11C(f32 t, const f32* points, f32* out);
void func_8009F184(const f32* points, s32 n, f32* out);
void func_8009F20C(const f32* prev, const f32* cur, const f32* next, f32 weight, f32 tension, f32* out);
void func_8009F3DC(const f32* cur, const f32* next, const f32* after, f32 weight, f32 tension, f32* out);
void func_8009F4B4(const f32* prev, const f32* cur, const f32* next, const f32* after, f32 weight, f32 tension,
                   s32 n, f32* out);
f32 func_8009EF78(const f32* v);
void func_8009EFA0(f32* v);
void func_8009F020(const f32* a, const f32* b, f32* x, f32* y, f32* z);
s32 func_8009DB60(f32* out, const f32* reference, const f32* direction);
s32 func_8009DC4C();

// Scene elements: set-up when a channel is taken, the frame step (plays the
// trigger), release (nothing), a rider state's animation (a table index, or
// a record's address as a negative number); the scene sounds' upkeep at a
// volume factor and their stop; one debug line; the draw pass over the
// visible channels (list: their addresses, by element number).
void func_800A0F84(s32 element, u32 channel, s32 isNew);
void func_800A11EC(s32 element, u32 channel, s32 kind, s32 trigger);
void func_800A1028(s32 element, u32 channel, s32 flag);
s32 func_800A1030(s32 kind);
void func_800A109C(f32 volume);
void func_800A1194();
void func_8009FE80(s32 value, s32 row);
void func_800A6064(u32 instance, u32 list, s32 count);
// The wrapped level objects' draws (67; 68 and 72; 69; 70; 71) and the screen
// tint (73), with the channel; one glow sprite at offsets (a side, b up, c
// along) from a channel; the exhaust flames (42).
void func_8009FFEC(u32 channel);
void func_800A01CC(u32 channel);
void func_800A0B50(u32 channel);
void func_800A0E2C(u32 channel);
void func_800A08C8(u32 channel);
void func_800A05BC(u32 channel);
void func_800A2764(f32 a, f32 b, f32 c, f32 size, u32 channel, s32 red, s32 green, s32 blue, s32 alpha);
void func_800A5888(u32 channel);
// The draw pass's element draws with the channel: camera (1), light (3 to
// 10), sky (11), element 12 (nothing), bike (13 to 23 and 39), rider (24 to
// 34); the scene lights loaded; an element's model matrix loaded (0 when it
// is culled or the pool is full: then it draws nothing).
void func_800A1C30(u32 channel);
void func_800A21F8(u32 channel);
void func_800A252C(u32 channel);
void func_800A275C(u32 channel);
void func_800A2E78(u32 channel);
void func_800A343C(u32 channel);
void func_800A15D0();
s32 func_800A194C(u32 channel);
// Scene dressing (35 to 66 but 39 and 42): matrix, common state and the
// element's draw; elements 61 and 62; the caption under element 55.
void func_800A3F28(u32 channel);
void func_800A3658(u32 channel);
void func_800A38D8(u32 channel);
void func_800A3BE8();

// Text, the rest: the font's cost of a glyph set, a string's width; spacing
// (signed byte), line height, a no-op of the transition thread's set-up;
// rectangle mode, the queue (1 queued or out of bounds, 0 full) and its
// flush, one glyph drawn at once (answers its scaled width).
s32 func_80063F24(u32 set);
void func_80063EE4(s32 height);
void func_80063E24();
void func_800652D8(u32 list);
s32 func_80065008(u32 glyph, u32 scale, s32 x, s32 y, u32 colour);
void func_8006541C(u32 list);
s32 func_8006421C(u32 list, u32 glyph, u32 scale, s32 x, s32 y, u32 colour);
// 16-bit strings: append (answers the new terminator), length, signed
// decimal (answers the characters written), two digits, "$" and hex, a
// double with two decimals, sprintf from an 8-bit format (%d %i %f %s %a %%);
// an 8-bit string's size with its terminator.
u32 func_80065648(u32 destination, u32 source);
u16 func_80065670(u32 text);
s32 func_80065694(u32 destination, s32 n);
void func_80065764(u32 destination, s32 n);
void func_800657A8(u32 destination, u32 n);
void func_80065838(u32 destination, f64 x);
void func_80065958(u32 destination, u32 format, ...);
s32 func_80075B58(u32 text);

// The frame: graphics task start with the list's size and without (both
// answer the task record), frame start (the flag is not used), the race
// frame's display list, frame end.
u32 func_8006CD8C(u32 taskBuffer);
u32 func_8006CE9C(u32 taskBuffer, u32 listBytes);
void func_8006CF98(u32 taskBuffer, s32 flag);
void func_8006D1EC();
void func_800701C8();
// One race view (0 to 3, the view and viewport record): its camera set-up
// with background and opaque track pieces, then its contents; the distance
// scale and field of view come from the split layout.
void func_80067DB4(s32 view, f32 scale, f32 fov);
void func_8006C128(s32 view, f32 scale, f32 fov);
// The glare the glow pass asks of the view being drawn; a view's translucent
// track pieces; the other players' name tags over it.
void func_80067D90(s32 red, s32 green, s32 blue, s32 strength);
void func_80068D2C(s32 view, f32 scale);
void func_800676DC(s32 view);
// A racer's bike (fade 0 opaque to 255 gone; its light block of this parity;
// level 0 to 3), a special vehicle from its record, the viewer's own shell.
void func_80069A60(u32 racer, u32 view, s32 fade, u32 lights, s32 level, s32 player, f32 scroll, f32 selector);
void func_8006AE78(u32 record, u32 view, s32 fade, u32 lights, s32 level, s32 player);
void func_800693BC(u32 racer, u32 view);
// The black lines between split views: top and bottom halves, left and
// right, quarters, three quarters, a left half beside two quarters, a top
// half over two quarters.
void func_80067080();
void func_80067160();
void func_80067240();
void func_80067360();
void func_80067494();
void func_800675B8();

// Scenes and models: scene assets by kind and the end of a front-end set's
// load (on the loader thread), the current scene's own sounds at a volume,
// the glow pass of a view, the rider animation table, skinned rider model n
// (0 to 12).
void func_8009F528(s32 kind);
// The reserved front-end resources of a set loaded into their slots.
void func_8009FC8C();
void func_800A84D4(s32 view);
void func_800AE1C8();
void func_800AE368(s32 n);
// An animation's frame count and its further count (a negative n is the
// record's own address); the skinning cache emptied; model row posed by an
// animation (frame in 1/256 frames) and emitted, cached per player 0 to 3.
u16 func_800AE614(s32 n);
u16 func_800AE644(s32 n);
void func_800AEDD4();
void func_800AE674(s32 row, s32 animation, s32 frame, s32 player);
// Samples one clip (clipB 0) or a transition into the bone matrices at
// D_8018F310; their matrices from a pose.
void func_800B0B6C(u32 skeleton, u32 clipA, s32 timeA, u32 clipB, s32 timeB, s32 lean, u32 base);
void func_800B08A0(u32 skeleton, u32 pose, u32 base);
// A racer's rider animation for one logic frame; answers the wrap count.
s32 func_800AEDFC(u32 racer);

// Level objects of the scenery: the flame billboard and smoke plume rows
// (each answers its row's length), the wind object the plumes drift by.
s32 func_8009B928(u32 row);
s32 func_8009C9D0(u32 row);
void func_8009D9B0();
// The shared flame animator, made into D_800B2D68; a flame kind's texture
// set (made with the animator when there is none; 0 when the heap is full
// and no set exists).
void func_8009C360();
u32 func_8009C790(s32 kind);
// Their object functions: updates (object, predecessor), draws (view
// record, object, frame parity); one set's texture rebuild; the wind's
// approach of a value towards its target.
void func_8009BAB8(u32 object, u32 previous);
void func_8009BB48(u32 object, u32 previous);
void func_8009BB50(u32 view, u32 object, s32 parity);
void func_8009C424(u32 object, u32 previous);
void func_8009C71C(u32 view, u32 object, s32 parity);
void func_8009C054(u32 set);
void func_8009CC90(u32 object, u32 previous);
void func_8009D044(u32 view, u32 object, s32 parity);
void func_8009DA38(u32 object, u32 previous);
f32 func_8009D93C(f32 current, f32 target, f32 step);

// Race set-up: the HUD palettes, the race message text (game mode 14).
void func_80102850();
void func_8010AAC8();
// Over the finished frame: the pause overlay, the demo race's caption or
// messages.
void func_80108D40();
void func_8010ACFC();

// The HUD's primitives, appended at D_80173CC0 on the 320 x 240 screen. A
// sprite (HudSprite address) of the loaded sheet 1:1 and scaled; 4- and 8-bit
// colour-indexed images in strips; a w x h quad turned about the screen axis
// (degrees), by three angles (address of three floats) and a scale, or to a
// direction and up vector (addresses); a digit-table glyph in style 0 large,
// 1 time, 2 small (answers its width); HUD sheet sprite n; up to three digits,
// seven digits, a race time in frames, a racer's race time; n palette entries
// copied.
void func_801029D4(s32 x, s32 y, u32 sprite);
void func_80102B74(s32 x, s32 y, u32 sprite, f32 scale);
void func_80102E40(u32 image, s32 x, s32 y, s32 w, s32 h);
void func_801035D4(u32 image, s32 x, s32 y, s32 w, s32 h);
void func_80103D14(s32 x, s32 y, s32 w, s32 h, f32 angle);
void func_80103ED8(s32 x, s32 y, s32 w, s32 h, u32 angles, f32 scale);
void func_801040DC(s32 x, s32 y, s32 w, s32 h, u32 direction, u32 up, f32 scale);
s32 func_801042FC(s32 glyph, s32 x, s32 y, s32 style);
void func_8010438C(s32 x, s32 y, s32 n);
void func_801043B4(s32 value, s32 x, s32 y, s32 style);
void func_801044E8(s32 value, s32 x, s32 y);
void func_801045E4(s32 frames, s32 x, s32 y);
void func_801047F0(u32 racer, s32 x, s32 y);
void func_80105D5C(u32 destination, u32 source, s32 n);

// The HUD's layout for one view's racer: fills the HudLayout at layout from
// the racer, the view's HudRect (whose half sizes it writes) and the split
// type (0 one view, 1 and 2 the two of two views, 3 three or four).
void func_80109CE8(u32 racer, u32 viewport, u32 rect, s32 splitType, u32 layout);
// The HUD of one view (racer, viewport and view records): one view (the
// records of view 0; it builds the rectangle itself), the two of two views
// (flag 1 the view the frame render flags), three or four views.
void func_8010A2BC(u32 racer, u32 viewport, u32 view);
void func_8010A5CC(u32 racer, u32 viewport, u32 view, u32 rect, s32 flag);
void func_8010A858(u32 racer, u32 viewport, u32 view, u32 rect);
// The HUD's elements: rear panel, backdrops, labels and bars, small and large
// digits; gauges, weapon icon, boost icons, progress ladder, rear-approach
// arrows, arena radar; the track-ahead guide, wrong-way sign, out-of-race and
// drone messages and the finish medal.
void func_80104838();
void func_801079BC(u32 racer);
void func_801049EC(u32 racer);
void func_801054D8();
void func_80105728(u32 racer);
void func_80105D88(u32 racer);
void func_80106C28(u32 racer);
void func_8010513C(u32 racer);
void func_8010618C(u32 racer);
void func_801067F4(u32 racer);
void func_8010725C(u32 racer);
void func_80108428(u32 viewport, u32 view, u32 racer, s32 x, s32 y, f32 scale);
void func_80109A88(u32 racer, s32 x, s32 y);
void func_80109988(u32 viewport);
void func_80109868(s32 x, s32 y);
void func_8010B22C(u32 view, u32 racer, u32 layout, f32 scale);
}
