// The front end as the rest of the game calls it. Addresses are 32-bit
// address words (see game/core/address.h).
#pragma once

#include <cstddef>

#include "game/core/types.h"

// One text of the help bar and how far its showing has got.
struct HelpEntry {
    s32 text;     // a text id (>= 0) or the address of a text
    s32 owner;    // who pushed it; 0 none
    s32 lines;    // counted at the push
    s32 line;     // shown now; -1 not started
    s32 width;    // scroll width in pixels; 0 stands still
    s32 timer;    // counts down once per update
    s32 alpha;    // 0 to 255
    s32 closing;
};
static_assert(sizeof(HelpEntry) == 32);
static_assert(offsetof(HelpEntry, line) == 12);
static_assert(offsetof(HelpEntry, width) == 16);
static_assert(offsetof(HelpEntry, timer) == 20);
static_assert(offsetof(HelpEntry, alpha) == 24);
static_assert(offsetof(HelpEntry, closing) == 28);

// A front-end page: one handler answering numbered messages, its items and
// the resources its ring is built into.
struct FrontEndPage {
    u32 handler;
    u32 heading;   // text id; 0 none
    u32 pictures;  // archive entry of the item pictures
    u32 items;     // FrontEndItem array
    s32 count;
    s32 cursor[4];
    u16 handles[6];  // pictures, ring list, ring vertices, three the page attaches
    s32 ringVertices;
    s32 faceVertices;
    s32 segments;
};
static_assert(sizeof(FrontEndPage) == 60);
static_assert(offsetof(FrontEndPage, count) == 16);
static_assert(offsetof(FrontEndPage, cursor) == 20);
static_assert(offsetof(FrontEndPage, handles) == 36);
static_assert(offsetof(FrontEndPage, ringVertices) == 48);
static_assert(offsetof(FrontEndPage, segments) == 56);

struct FrontEndItem {
    u32 word;    // what choosing the item writes
    s8 picture;  // shown
    s8 built;    // built into the ring's list
    u8 pad6[2];
};
static_assert(sizeof(FrontEndItem) == 8);
static_assert(offsetof(FrontEndItem, built) == 5);

// A player's carousel ring; angles in degrees.
struct CarouselRing {
    f32 tiltA, tiltB, rotation;
    f32 tiltAVelocity, tiltBVelocity, rotationVelocity;
    f32 target;
    f32 faceA, faceB, faceD;
    f32 faceAVelocity, faceBVelocity, faceDVelocity;
};
static_assert(sizeof(CarouselRing) == 52);
static_assert(offsetof(CarouselRing, target) == 24);
static_assert(offsetof(CarouselRing, faceA) == 28);
static_assert(offsetof(CarouselRing, faceAVelocity) == 40);

// A ring's geometry, offered to the page before it is built.
struct RingParameters {
    f32 outerScale, innerScale;  // horizontal texture scales
    s32 rowsAbove, rowsBelow;
    f32 innerRadius, outerRadius, faceRadius;
    f32 frontDepth, backDepth;
    s32 segments;  // wanted for the whole ring
    s32 slices;    // face disc; 0 for 24
    s32 pairedSlices;
};
static_assert(sizeof(RingParameters) == 48);
static_assert(offsetof(RingParameters, innerRadius) == 16);
static_assert(offsetof(RingParameters, segments) == 36);

// The backdrop's targets (and, in D_800E4998, where it is).
struct BackdropBlock {
    s32 alpha;
    f32 turn;  // degrees
    f32 scale;  // width
};
static_assert(sizeof(BackdropBlock) == 12);

// The N64's 16-byte vertex: position, texture coordinates (1/32 texel) and
// colour (or normal) bytes.
struct FrontVertex {
    s16 x, y, z;
    u16 flag;
    s16 s, t;
    u8 r, g, b, a;
};
static_assert(sizeof(FrontVertex) == 16);
static_assert(offsetof(FrontVertex, s) == 8 && offsetof(FrontVertex, a) == 15);

// A waving sheet: a 5 x 8 grid of vertices fixed along its left edge, its
// waves made at the pole and carried along a 64-step history.
constexpr s32 kSheetRows = 5, kSheetColumns = 8, kSheetHistory = 64;
struct WavingSheet {
    f32 history[kSheetHistory][kSheetRows];  // row 0 newest
    f32 drive;  // how fast the main phase runs
    f32 scale;  // of the waves
    f32 speed;  // of phases 0 to 3
    f32 phase1, phase2, phase3;
    f32 main;  // the phase every value of the pole is taken at
    f32 phase0;  // sways the main phase's pace
    u32 vertices;  // two blocks of 40 FrontVertex, one a frame parity
    u16 vertexHandle;  // 0 when the vertices came from the heap
    u16 pictureHandle;  // 0 none
    u32 pixels, palette;
    s32 width, height;
    u8 pad1336[4];
};
static_assert(sizeof(WavingSheet) == 1340);
static_assert(offsetof(WavingSheet, drive) == 1280 && offsetof(WavingSheet, scale) == 1284);
static_assert(offsetof(WavingSheet, speed) == 1288 && offsetof(WavingSheet, phase1) == 1292);
static_assert(offsetof(WavingSheet, main) == 1304 && offsetof(WavingSheet, phase0) == 1308);
static_assert(offsetof(WavingSheet, phase3) == 1300 && offsetof(WavingSheet, vertices) == 1312);
static_assert(offsetof(WavingSheet, vertexHandle) == 1316 && offsetof(WavingSheet, pictureHandle) == 1318);
static_assert(offsetof(WavingSheet, pixels) == 1320 && offsetof(WavingSheet, palette) == 1324);
static_assert(offsetof(WavingSheet, width) == 1328 && offsetof(WavingSheet, height) == 1332);
// The most commands func_800D9EB0 appends with its loads suppressed.
constexpr s32 kSheetMeshCommands = 35;

// A ring light: 0 direction, 1 point, 2 and 3 a point with a direction.
struct FrontLight {
    u32 kind;
    f32 position[3];
    f32 direction[3];
    s32 radius;
    u8 pad32[4];
    s32 sharpness;  // kind 0: times the intensity is squared
    s32 colour[4];
};
static_assert(sizeof(FrontLight) == 56);
static_assert(offsetof(FrontLight, direction) == 16 && offsetof(FrontLight, radius) == 28);
static_assert(offsetof(FrontLight, sharpness) == 36 && offsetof(FrontLight, colour) == 40);

// What a page may change of a ring's draw (message 19).
struct RingDrawBlock {
    f32 faceRotation[3];
    f32 bandRotation[3];
    f32 faceOffset[3];
    f32 bandOffset[3];
    f32 bandScale, faceScale;
    s32 lights;
    f32 colour[4];  // multipliers of the lights' colours
    s32 extra[2];
};
static_assert(sizeof(RingDrawBlock) == 84);
static_assert(offsetof(RingDrawBlock, bandScale) == 48 && offsetof(RingDrawBlock, lights) == 56);
static_assert(offsetof(RingDrawBlock, colour) == 60 && offsetof(RingDrawBlock, extra) == 76);

// A row of the backdrop's light table: colour, and the turn of its direction
// (radians / 1024 per frame, and at frame 0).
struct BackdropLightRow {
    u8 r, g, b, pad3;
    s16 speed, phase;
    u8 pad8[2];
};
static_assert(sizeof(BackdropLightRow) == 10);

struct CaptionCacheEntry {
    s32 entry;  // archive entry; -1 empty
    u16 handle;
    u8 pad6[2];
    u32 address;
};
static_assert(sizeof(CaptionCacheEntry) == 12);
static_assert(offsetof(CaptionCacheEntry, address) == 8);

// One step of a title sequence (ROM data): its scene, how it fades out and
// what follows.
enum : u32 { kStepDemo = 1, kStepLeave = 2, kStepClearPlayer = 4, kStepHold = 8, kStepLeaveAt550 = 0x10 };
struct TitleStep {
    s32 script;  // archive entry of the scene script
    s32 phase;   // transition phase while it fades out
    f32 speed;   // fade per update
    f32 zoom;    // the backdrop's while the front end fades in
    u32 next;    // 0: the record after this one
    u32 flags;
};
static_assert(sizeof(TitleStep) == 24);
static_assert(offsetof(TitleStep, speed) == 8 && offsetof(TitleStep, zoom) == 12);
static_assert(offsetof(TitleStep, next) == 16 && offsetof(TitleStep, flags) == 20);
// Where a save stream is written or read: the next byte's address (0 while
// the writer only counts) and the bytes written so far, or left to read.
struct SaveCursor {
    u32 pointer;
    s32 count;
};
static_assert(sizeof(SaveCursor) == 8);

// One row of a race's results, in finishing order: the racer, its profile and
// state, time and gap in sixtieths, the points of this race, the place, the
// lap number of the race's fastest lap (-1 none) and the bike choice.
struct ResultRow {
    s32 racer;
    u32 profile;  // ProfileRecord; 0 for a slot without one
    u32 state;    // RacerState
    s32 time;     // negative: not finished, or still in when racers are knocked out
    s32 gap;      // 0xFFFF when the time is negative
    s32 points;
    s32 pointsCopy;
    s32 place;
    s32 fastestLap;
    s32 bike;
};
static_assert(sizeof(ResultRow) == 40);
static_assert(offsetof(ResultRow, time) == 12 && offsetof(ResultRow, points) == 20);
static_assert(offsetof(ResultRow, place) == 28 && offsetof(ResultRow, fastestLap) == 32);
static_assert(offsetof(ResultRow, bike) == 36);

// The bracket view's and entrant results' state: the laid-out matches by
// round (negated positions, the camera's targets), the selection, the camera,
// and the entrant results' entrants and rows.
struct BracketView {
    f32 x[4][16];
    f32 y[4][16];
    s32 laid[4];  // matches laid out in each round
    s32 round, index;  // the selection
    f32 cameraX, cameraY;
    s32 selected, shown;  // entrants
    s32 entrants;
    s32 direction;  // of the last move, +1 or -1
    s32 rows;
};
static_assert(sizeof(BracketView) == 141 * 4);
static_assert(offsetof(BracketView, y) == 64 * 4 && offsetof(BracketView, laid) == 128 * 4);
static_assert(offsetof(BracketView, round) == 132 * 4 && offsetof(BracketView, cameraX) == 134 * 4);
static_assert(offsetof(BracketView, selected) == 136 * 4 && offsetof(BracketView, entrants) == 138 * 4);
static_assert(offsetof(BracketView, direction) == 139 * 4 && offsetof(BracketView, rows) == 140 * 4);

// One box of an item list; a list ends with a handler word of 0.
enum : u16 {
    kItemFocused = 0x1,
    kItemNoFocus = 0x2,
    kItemHidden = 0x4,
    kItemAlign = 0x10,  // passed to the text layout
    kItemNoWrap = 0x20,  // a selector stops at its ends
    kItemSecondPass = 0x40,
};
struct ListItem {
    u32 handler;
    s32 x, y, width, height;  // in 320 x 240 pixels
    s32 value;  // a selector's committed choice
    s32 count;  // a selector's choices
    u32 text;  // a text id, or a selector's table of s32 text ids
    u8 pad32[2];
    u16 shown;  // the choice a selector shows or fades to
    u16 fade;  // a selector's cross-fade, 0 for none
    u16 flags;
    u8 pad40[12];
};
static_assert(sizeof(ListItem) == 52);
static_assert(offsetof(ListItem, value) == 20 && offsetof(ListItem, text) == 28);
static_assert(offsetof(ListItem, shown) == 34 && offsetof(ListItem, fade) == 36 && offsetof(ListItem, flags) == 38);
// handler(list, index, message, argument, 0): message 0 init, 1 exit, 2
// update (1: stop there), 3 to 7 the draw passes, 8 to 10 a button bit newly
// pressed, repeated or held (0 not handled; 1 handled with the select sound,
// stop; 2 silently, stop; 3 with the sound, go on; 4 silently, go on).
using ItemHandler = s32(u32 list, s32 index, s32 message, u32 argument, s32 zero);

// The item lists of the pak message screen (three choices) and of the note
// screen (six note rows, refresh, leave).
u32 PakMessageItems();
u32 PakNoteItems();

// handler(inputs, page, message, x, index): x an integer or a block's address,
// index a player or -1 for the page as a whole.
using PageHandler = s32(u32 inputs, u32 page, s32 message, s32 x, s32 index);
s32 PageMessage(u32 page, s32 message, s32 x, s32 index);

extern "C" {
// Enters the front end (0 the title, 1 after a demo race).
void func_800C0810(s32 state);
// The title page: its handler, the change to the main page, the world
// loader's entry, the current step bound, a full-screen rectangle, the
// scene camera's colour hook, a depth fill, the two text overlays, and the
// scene's sounds for an instance and script.
s32 func_800BF7B8(u32 inputs, u32 page, s32 message, s32 x, s32 index);
void func_800BF794();
void func_800BE068(u32 argument);
void func_800BE098();
void func_800BE170(s32 alpha, s32 red, s32 green, s32 blue);
void func_800BE334(s32 red, s32 green, s32 blue);
void func_800BE498(s32 value);
void func_800BE5A0();
void func_800BE8DC();
void func_800BEBCC(u32 instance, s32 script);
// The bike selection page: its handler, a slot joined, the layout applied
// (slot -1: none grows anew), the model loader's entry, the rating bars into
// the page's texture block, one rating strip of 256 texels.
s32 func_800BA608(u32 inputs, u32 page, s32 message, s32 x, s32 index);
void func_800B7564(s32 slot, s32 snap);
void func_800B7308(s32 slot, s32 snap);
void func_800BA414(u32 argument);
void func_800BA184(u32 page);
void func_800B9C88(u32 buffer, s32 rating, s32 choice, s32 a2);
// Requests a page (back: a step backwards; page 0 leaves the front end); a
// game mode started from a page; a page's help text, laid in the text block
// the page has begun.
void func_800C9138(u32 page, s32 back);
void func_800C9704(u32 inputs, s32 mode);
void func_800C92DC(s32 text);
// Begins the swaying caption text block at scale for a page that lays its own
// caption; the page lays its text and ends the block.
void func_800C9388(f32 scale);
// The race set-up: for a game mode (every start goes through it), the next
// race of the current mode, the duel opponent, the human players' slots from
// who takes part, and whether a further race follows.
void func_800DE4B0(s32 mode);
void func_800DEE78();
void func_800DED54();
void func_800DF36C(s32 p1, s32 p2, s32 p3, s32 p4);
s32 func_800DF2B0();
// The tournament bracket: both sides of match m with their entrants and its
// round; a side's entrants pruned to those still in at match r.
void func_800D44E0(s32 n, s32 m, u32 leftMatch, u32 leftCount, u32 left, u32 rightMatch, u32 rightCount,
                   u32 right, u32 round);
void func_800D45C4(u32 count, u32 list, s32 r);
// Every entrant under a bracket node appended to a list (count grows), and
// the node's match (-1 for an entrant).
void func_800D4418(s32 n, s32 node, u32 count, u32 list, u32 match);
// The tournament's pages: entrants, the bracket view, an entrant's results;
// the name entry's end for a new entrant.
s32 func_800D479C(u32 inputs, u32 page, s32 message, s32 x, s32 index);
s32 func_800D57E8(u32 inputs, u32 page, s32 message, s32 x, s32 index);
s32 func_800D64CC(u32 inputs, u32 page, s32 message, s32 x, s32 index);
void func_800D4674(s32 accepted);
// The mode, class, track, arena and layout pages' handlers.
s32 func_800C974C(u32 inputs, u32 page, s32 message, s32 x, s32 index);
s32 func_800C99F4(u32 inputs, u32 page, s32 message, s32 x, s32 index);
s32 func_800C9DE8(u32 inputs, u32 page, s32 message, s32 x, s32 index);
s32 func_800CA014(u32 inputs, u32 page, s32 message, s32 x, s32 index);
s32 func_800CA29C(u32 inputs, u32 page, s32 message, s32 x, s32 index);
s32 func_800CB62C(u32 inputs, u32 page, s32 message, s32 x, s32 index);
s32 func_800CBB68(u32 inputs, u32 page, s32 message, s32 x, s32 index);
s32 func_800CBF60(u32 inputs, u32 page, s32 message, s32 x, s32 index);
// The options page; the volume pages' shared handler (music, speech: which
// level) and the effect, music and speech pages.
s32 func_800CA550(u32 inputs, u32 page, s32 message, s32 x, s32 index);
s32 func_800CB234(u32 inputs, u32 page, s32 message, s32 x, s32 index, s32 music, s32 speech);
s32 func_800CB5AC(u32 inputs, u32 page, s32 message, s32 x, s32 index);
s32 func_800CB5D4(u32 inputs, u32 page, s32 message, s32 x, s32 index);
s32 func_800CB600(u32 inputs, u32 page, s32 message, s32 x, s32 index);
// A page built (message 0, then its ring), released (message 1, handles
// freed), and the switch to the queued page.
void func_800C3A44(u32 inputs, u32 page);
void func_800C50F4(u32 inputs, u32 page);
void func_800C5AA0();
// The front-end screen D_800E1F30's callbacks.
void func_800C51D8(u32 inputs);
void func_800C5320(u32 inputs);
void func_800C5C9C(u32 inputs, s32 focused);
void func_800C8790(u32 inputs, s32 focused);
// The heading's animation, once an update; its reset.
void func_800C1594();
void func_800C1560();
// The backdrop's vertex alphas, fading away from its middle band.
void func_800C2308();
// The heading layer (faded: with the screen's fade), one heading.
void func_800C195C(s32 faded);
void func_800C1764(s32 text, s32 alpha, s32 style, s32 layer);
// The backdrop and the caption model, every draw; a caption model through
// the cache (its display list's address; 0 none).
void func_800C249C(u32 inputs);
u32 func_800C1BE4(s32 entry);
// One ring drawn (projection: the matrix to restore; motion: the page-change
// motion's address); a light registered; vertices lit into the current copy;
// a vector through a matrix's 3 x 3 part.
void func_800C6EB8(u32 inputs, s32 player, s32 perPlayer, u32 projection, u32 motion);
void func_800C3A10(u32 light);
void func_800C2DA8(u32 vertices, u32 normals, s32 count, u32 position, u32 direction, u32 block);
void func_800C2D14(u32 matrix, u32 vector, u32 result);
// Carousel motion: an angle into [0, m); a damped spring (mode > 0 soft,
// < 0 stiff); an ease; a spin answering whether it reached the target; the
// ring's rotation eased to its target; a face kick; a cursor set from outside.
f32 func_800C541C(f32 angle, f32 m);
void func_800C549C(u32 velocity, u32 angle, s32 mode, f32 target);
void func_800C5700(u32 velocity, u32 angle, s32 wrap, f32 target);
s32 func_800C5798(u32 velocity, u32 angle, f32 direction, f32 target);
void func_800C5834(u32 ring);
void func_800C5860(f32 strength);
void func_800C5924(u32 inputs, s32 player, s32 item);
// The post-race results by game mode.
void func_800CD200(s32 flag);
// The results pages: the results, the save question and the leave
// confirmation; leaving the results; the results' resources freed; the line
// layout for a number of lines (scale and spacing out; 5 to 7 lines as 8); a
// line colour shaded by its height; two colours blinking.
s32 func_800D2F2C(u32 inputs, u32 page, s32 message, s32 x, s32 index);
s32 func_800D39E0(u32 inputs, u32 page, s32 message, s32 x, s32 index);
s32 func_800D3E24(u32 inputs, u32 page, s32 message, s32 x, s32 index);
void func_800D2E34();
void func_800CF594();
void func_800CF920(s32 lines, u32 scaleOut, u32 spacingOut);
u32 func_800CF628(u32 colour, s32 y, s32 lineY);
u32 func_800CF778(u32 a, u32 b);
// The result-line panels (record, mode 4, arena, points, race order, laps,
// standings), all of them by mode and view, the portraits, the line
// backgrounds, the column headings, the posed winner and the button prompt.
void func_800CF9AC();
void func_800CFF14();
void func_800D0180();
void func_800D0428();
void func_800D05A0();
void func_800D0A4C();
void func_800D0D34();
void func_800D0FC8();
void func_800D1454();
void func_800D1A60();
void func_800D1FC8();
void func_800D2638();
void func_800D2518();
// Saving after a race: one step (1 once finished), the save itself, the save
// status text (an id, or the address of the empty text), the end of a new
// record's name entry, and the pak requests' completion.
s32 func_800CC98C(u32 screen);
void func_800CC3FC(u32 screen);
s32 func_800CCB0C();
void func_800CCB8C();
void func_800CC3E8(u32 inputs, s32 outcome);
// The results' records: the race's fastest lap marked on its row, and (store
// 1) the best lap kept; the drone run's best score kept.
void func_800CCBE8(s32 store);
void func_800CCF40();
// The results' row orders for their bubble sorts (rows by address; a positive
// answer swaps a and b): contest standings, knock-out times, points.
s32 func_800CD0FC(u32 a, u32 b);
s32 func_800CD188(u32 a, u32 b);
s32 func_800CD1BC(u32 a, u32 b);
// The save stream written to buffer (none: 0) and its size in bytes; the
// size; the pak write request's writer (the record counts as saved); the pak
// read request's reader of a stream of length bytes (1 taken, 0 refused).
s32 func_800DD418(u32 buffer);
s32 func_800DD984();
s32 func_800DD9A0(u32 buffer);
s32 func_800DDC5C(u32 stream, s32 length);
// The stream's pieces, given the addresses of a SaveCursor's two words:
// writers of a byte, 16 and 32 bits and a float; readers of the same (0 when
// the stream has too few bytes left); a clamp; one profile out and in.
void func_800DCDA8(u32 pointer, u32 count, s32 value);
void func_800DCDD0(u32 pointer, u32 count, s32 value);
void func_800DCE00(u32 pointer, u32 count, s32 value);
void func_800DCE48(u32 pointer, u32 count, f32 value);
s32 func_800DCEA0(u32 pointer, u32 remaining);
s32 func_800DCEDC(u32 pointer, u32 remaining);
s32 func_800DCF2C(u32 pointer, u32 remaining);
f32 func_800DCF98(u32 pointer, u32 remaining);
s32 func_800DD004(s32 low, s32 value, s32 high);
void func_800DD030(u32 pointer, u32 count, u32 profile);
void func_800DD9C4(u32 pointer, u32 remaining, u32 profile);
// The pak dialogs' screens (the pak thread's pages): the message screen's
// open, close, update and draw, one of its choices set (a text 75 hides it, a
// first choice 0 shows text 185) and its panel; the note screen's the same,
// its rows' handler and its panel.
void func_800DBA5C(u32 inputs);
void func_800DBB74(u32 inputs);
void func_800DBBB8(u32 inputs, s32 focused);
void func_800DBDC4(u32 inputs, s32 focused);
void func_800DBA14(u32 item, s32 text, s32 first);
void func_800DB34C();
void func_800DC0BC(u32 inputs);
void func_800DC260(u32 inputs);
void func_800DC2A4(u32 inputs, s32 focused);
void func_800DC51C(u32 inputs, s32 focused);
s32 func_800DCA74(u32 list, s32 index, s32 message, u32 argument, s32 zero);
void func_800DB7E4();

// Item lists: init, exit, one update (the index of the item that stopped it,
// or -1) and the draw; the focused item (-1 none) and focusing one; one set of
// button bits dispatched to an item (0 none handled, 1 stop, 2 handled and go
// on; the three sets are addresses of words); navigation by direction bits.
void func_800D867C(u32 list);
void func_800D8780(u32 list);
s32 func_800D9040(u32 inputs, u32 list, s32 withInput);
void func_800D91E4(u32 list);
s32 func_800D85E8(u32 list);
void func_800D8620(u32 list, s32 index);
s32 func_800D87EC(u32 list, s32 index, u32 bits, u32 other1, u32 other2, s32 message);
void func_800D8D9C(u32 list, u32 bits);
// A text id laid in a box in the item style; the text button and the text
// selector handlers.
void func_800D94B0(s32 text, s32 x, s32 y, s32 w, s32 h, s32 alpha, s32 flags);
s32 func_800D95EC(u32 list, s32 index, s32 message, u32 argument, s32 zero);
s32 func_800D968C(u32 list, s32 index, s32 message, u32 argument, s32 zero);

// The looping background scene behind the pages: start from an archive
// entry, stop, advance one update, draw.
void func_800D40A8(s32 entry);
void func_800D4140();
void func_800D41A0();
void func_800D422C();

// The help bar. Its text reader: point it at a text, the next character (0
// at the end), the length of the rest of the line.
void func_800D72A0(s32 text);
u32 func_800D7300();
s32 func_800D7344();
// An entry's current line laid out (drawn when draw is set): its width.
s32 func_800D73C4(u32 entry, s32 draw, s32 alpha, u32 scrollsOut);
void func_800D7C0C(u32 entry, s32 line);
// Push a text, remove texts (0 matches any), restart the oldest.
void func_800D8100(s32 text, s32 owner);
void func_800D835C(s32 text, s32 owner, s32 immediate);
void func_800D8570();
// The help-bar screen D_800E40F8's callbacks.
void func_800D7B40(u32 context);
void func_800D7BC4(u32 context);
void func_800D7C84(u32 context, s32 focused);
void func_800D7EBC(u32 context, s32 focused);

// The message box: open (unless it shows), close request, and the callbacks
// of its screen D_800E4118.
void func_800DAC0C(s32 text, s32 focus, s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2);
void func_800DAD08();
void func_800DAD24(u32 context);
void func_800DAD2C(u32 context);
void func_800DAD34(u32 context, s32 focused);
void func_800DAEC4(u32 context, s32 focused);

// Waving sheets: init (picture entry < 0: none; from heap: vertices from the
// game heap, never freed), release, a picture of a picture block chosen, one
// update of the waves, this frame's vertices written and the sheet appended
// (loads suppressed: the caller has loaded its texture; mode bit 0 compares
// depth; shade mode non-zero shades smoothly), and the sheet appended faintly
// (bright: primitive alpha 128, else 64).
void func_800D9968(u32 sheet, s32 pictureEntry, s32 pictureIndex, s32 fromHeap);
void func_800D9A70(u32 sheet);
void func_800D9AB0(u32 sheet, u32 block, s32 index);
void func_800D9B68(u32 sheet);
void func_800D9EB0(u32 sheet, s32 alpha, s32 mode, s32 noLoad, s32 shadeMode, s32 r, s32 g, s32 b);
void func_800DA654(u32 sheet, s32 bright);

// Model data: a heap block for an archive entry, the entry unpacked there
// with its display lists pointed at it, and a packed mesh decoded (no buffer:
// into a new resource handle, answered; else the decoded size).
u32 func_800DA858(s32 entry);
u32 func_800DA87C(s32 entry, u32 buffer);
u32 func_800DA8E8(u32 romAddress, u32 buffer);
}
