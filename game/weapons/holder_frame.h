// What every code update and draw of the weapon holder does around its own
// states: private to the weapons folder.
#pragma once

#include "game/core/core.h"
#include "game/weapons/weapons.h"

// This frame's factor (1/4096) of a holder blend table (D_8015BA34,
// D_8015BA88, D_8015B9E0, D_8015BADC): one entry per tick count, capped at 19.
s32 HolderBlend(const s32* table);
// The weapon countdown (racer +1468) falls by the frame's ticks, never below 0.
void HolderCountdown(RacerState& r);
// The invisibility time falls by the ticks; in its last 63 the racer's
// invisibility level follows it (sound 70 as it starts to show).
void HolderFade(WeaponHolder& h, RacerState& r);
// State 1's step: the phase rises by 384 a tick; true on the update it
// reaches 0x8000, when it is 0 again and the code moves on.
bool HolderTakeUp(WeaponHolder& h);
// The helpers of every update in order: up direction, mount offset at the
// code's distances, position and the views that see the weapon.
void HolderFollow(u32 holder, f32 height, f32 back);
// The countdown, then in states 6 and 7 the throw's own step, which is then
// the whole update (true).
bool HolderThrown(u32 holder);
// A discard request throws the ready weapon away (true).
bool HolderDiscarded(u32 holder);
// List `list` of the model in slot `slot`; 0 while none is loaded.
u32 HolderModelList(s32 slot, s32 list);
// The model's base orientation (16 floats at m): Z against the weapon's
// forward direction, Y along its up direction.
void HolderBase(const WeaponHolder& h, u32 m);
// The light kept at this offset of the holder, onto the frame's light list.
void HolderPushLight(WeaponHolder& h, u32 offset);
// A field of the holder by its byte offset (the codes' own fields).
template <typename T>
T& HolderField(WeaponHolder& h, u32 offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<u8*>(&h) + offset);
}
// A float of the racer's bike model (its mount distances at +160 to +176); 0
// without a model.
f32 HolderModelWord(const RacerState& r, u32 offset);
// A sound on the racer, only for a racer with a view of its own.
void HolderViewerSound(const RacerState& r, u32 racer, s32 sound, f32 pitch);
// A lone G_ENDDL in the frame's dynamic data; its address, 0 without room.
u32 HolderEndList();

// A code draw's frame: how strongly the weapon shows in this view and where
// its model's commands go.
struct HolderDraw {
    u32 view;  // view record
    u32 holder;
    s32 alpha;  // 0 to 255
    f32 scale;  // 0 to 1
    bool deferred;  // the model goes into the deferred list (states 1, 6, 7)
};
// The deferred list starts at the frame's dynamic-data pointer; the fade of
// this view. False for a scale of 0: the list is a lone G_ENDDL and the draw
// is done.
bool HolderDrawBegin(HolderDraw& d, u32 view, u32 holder);
// One command of the model: into the deferred list, or the main list.
void HolderModel(const HolderDraw& d, u32 w0, u32 w1);
// Lights the model: the racer's section ambient and the lights near the
// weapon into its light block, the block's half of this parity as light
// commands, the view's render-mode list and the weapons' material list, the
// opaque render mode at alpha 255, primitive colour white with the alpha.
void HolderLight(const HolderDraw& d, s32 parity);
// Part matrix `part`, its translation made relative to the view's camera,
// into the next matrix-pool slot, then the part's display list.
void HolderPart(const HolderDraw& d, s32 part, u32 list);
// Parts first .. first + n - 1 converted as above into n consecutive slots
// taken at once; the first slot's matrix, 0 (nothing taken) when the pool is
// short. Slot k is 128 x k further on.
u32 HolderPartSlots(const HolderDraw& d, s32 first, s32 n);
// A converted matrix loaded, then a display list drawn with it.
void HolderPartAt(const HolderDraw& d, u32 matrix, u32 list);
// One command of the deferred list (glows always go there).
void HolderDeferred(u32 w0, u32 w1);
// The glow render-mode and material lists, once before a draw's glows.
void HolderGlowBegin();
// One glow at `at`: turned to face the view's camera and scaled by `size`,
// in colour 0xRRGGBB with alpha = the fade's scale × alpha, drawn with
// `shape` (0: the common glow sprite). Skipped when the matrix pool is full.
void HolderGlow(const HolderDraw& d, const f32 at[3], f32 size, u32 rgb, u32 shape = 0);
// G_ENDDL closes the deferred list.
void HolderDrawEnd(const HolderDraw& d);
