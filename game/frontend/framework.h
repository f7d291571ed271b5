// What the page framework's files share: the pages, rings and the navigation
// words of the menu screen record.
#pragma once

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/frontend.h"
#include "zp2_data.h"

namespace frontend {

enum State : s32 { kIdle = 0, kComingIn = 1, kGoingOut = 2, kAttractFirst = 3, kAttractLast = 6 };
constexpr s32 kClosingMax = 8;
constexpr s32 kHistory = 8;

inline MenuScreenRecord& Menu() { return D_800E1F30; }
inline FrontEndPage& Page(u32 page) { return *GamePtr<FrontEndPage>(page); }
inline CarouselRing& Ring(s32 player) { return D_800E48A8[player]; }

// What the mode, track and layout pages share: the select sound, message
// 15's wider ring, a player's cursor (-1: player 0's), an item and the word
// of the item under a cursor.
void SelectSound();
void WiderRing(s32 x);
s32& Cursor(u32 page, s32 player);
FrontEndItem& Item(u32 page, s32 i);
u32 CursorWord(u32 page, s32 player);
// A help text at an address, laid as func_800C92DC lays one by id.
void HelpTextAt(u32 at);

// Where the ring stands with item c of n facing the player.
f32 ItemAngle(s32 c, s32 n);
// The ring's target after a move to item c: it keeps turning the way the
// player pushed.
void MoveTarget(s32 player, s32 c, s32 n, s32 direction);
// A ring's motions for one update: the default, going out, attract.
void DefaultMotion(s32 player);
void GoingOutMotion(s32 player);
void AttractMotion(s32 player, s32 state);
// The target into [0, 360) by whole turns, the rotation shifted with it.
void NormaliseTarget(s32 player);

// The ring geometry of a page from its parameters (after message 15): the
// band's list and vertices in handles 1 and 2, the face disc's in 3 and 4.
// Their vertex loads name these segments, set to the copy being drawn.
constexpr u32 kRingSegment = 7, kFaceSegment = 8;
void RingBuild(u32 page, const RingParameters& parameters, s32 perPlayer);
// The seven commands loading picture n of the page's pictures as an item's
// texture, written at `at`; false (nothing written) when the picture lies
// outside the page's picture resource.
constexpr s32 kPictureCommands = 7;
bool PictureLoad(u32 at, u32 page, s32 picture);
// Says, once per page, that one of its pictures lies outside its resource.
void PictureOutside(u32 page, s32 picture);
// Picture index of a picture block of `size` bytes for a waving sheet: its
// 8-bit pixels, palette and size; false, said once, when its directory entry,
// pixels or palette lie outside the block. The palette and pixel loads of one
// found (12 commands).
struct SheetPicture {
    u32 pixels, palette;
    s32 width, height;
};
bool SheetPictureAt(u32 block, u32 size, s32 index, SheetPicture& out);
void SheetPictureLoad(const SheetPicture& picture);
// The closing pages: those six draws old released, all released, and one
// draw's ageing.
void ReleaseAged(u32 inputs);
void ReleaseAll(u32 inputs);
void AgeClosingPages();

// The page-change motion the screen draw works out for the rings: angle
// offsets of the band and the face (X, Y, Z, degrees), their scales, depths
// and the face's centre.
struct Motion {
    f32 band[3];
    f32 face[3];
    f32 bandScale, faceScale;
    f32 bandDepth, faceDepth;
    f32 centreX, centreY;
};
Motion PageMotion();
// The copy of a ring's vertices for a player and parity: 2 copies on a
// shared page, 8 on a per-player one, told apart by the block's size.
u32 VertexCopy(u16 handle, s32 vertices, s32 player, s32 parity);
u32 VertexNormals(u16 handle, s32 vertices);

}  // namespace frontend
