// The shared frame of the weapon codes' updates: the blend factor, the take-up
// step, the helper chain, the base orientation and the light push.
#include "game/weapons/holder_frame.h"

#include <algorithm>
#include <cstring>

#include "game/core/address.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/glow_sprite.h"
#include "zp2_data.h"

namespace {

constexpr s32 kPhaseEnd = 0x8000;
constexpr s32 kTakeUpRate = 384;  // a tick
constexpr s32 kMaxTicks = 19;
constexpr u32 kEndList = 0xDF000000, kCallList = 0xDE000000, kLoadModelView = 0xDA380003;
constexpr u32 kNumLights = 0xDB020000, kSevenLights = 0xA8;
// Each light's place in the command rises by 3, which counts 8-byte units for 24 bytes a light:
// the seven lights run from 0x06 to 0x18 and the ambient light follows at 0x1B.
constexpr u32 kLight1 = 0xDC08060A, kLightStep = 0x300, kAmbientLight = 0xDC081B0A;
constexpr u32 kRenderModeLow = 0xE200001C, kOpaque = 0xC8103078, kPrimColour = 0xFA000000;
constexpr u32 kLightHalf = 120;

}  // namespace

s32 HolderBlend(const s32* table) { return table[std::clamp<s32>(D_8017CC58, 0, kMaxTicks)]; }

bool HolderTakeUp(WeaponHolder& h) {
    // At one tick an update this takes 86 updates, as 0x8000 / 384 is 85.3. The phase is then
    // 33,024, and the 256 beyond the end are dropped, not carried into the next state.
    h.phase += kTakeUpRate * D_8017CC58;
    if (h.phase < kPhaseEnd) return false;
    h.phase = 0;
    return true;
}

// The order matters: the position adds the mount offset worked out in this same update, and the
// visibility call comes last so that the weapon already stands in its new place.
void HolderFollow(u32 holder, f32 height, f32 back) {
    const u32 racer = GamePtr<WeaponHolder>(holder)->owner;
    func_801121A4(holder, racer);
    func_80112350(holder, racer, height, back);
    func_80111E80(holder);
    func_801252CC(holder);
}

// The countdown runs here whatever the state, so a code's update needs this call even while the
// weapon is carried. The throw step may have put the idle update back by the time this returns
// true, so the caller should then leave the holder alone.
bool HolderThrown(u32 holder) {
    WeaponHolder& h = *GamePtr<WeaponHolder>(holder);
    HolderCountdown(*GamePtr<RacerState>(h.owner));
    if (h.state != HOLDER_DROPPING && h.state != HOLDER_DISCARDING) return false;
    func_80112674(holder, h.owner);
    return true;
}

bool HolderDiscarded(u32 holder) {
    WeaponHolder& h = *GamePtr<WeaponHolder>(holder);
    if (h.discardRequest == 0) return false;
    // Set before the call, because func_80112500 reads the state to choose the roll and to empty
    // the racer's hand.
    h.state = HOLDER_DISCARDING;
    func_80112500(holder, h.owner);
    return true;
}

u32 HolderModelList(s32 slot, s32 list) {
    const u32 model = D_8017CA50[slot];
    return model != 0 ? GameLoad32(model + 4u * u32(list)) : 0;
}

void HolderBase(const WeaponHolder& h, u32 m) {
    func_80058294(m, h.forwardDir[0], h.forwardDir[1], h.forwardDir[2], h.upDir[0], h.upDir[1], h.upDir[2]);
}

void HolderPushLight(WeaponHolder& h, u32 offset) { func_800EED20(GameWord(&h) + offset); }

f32 HolderModelWord(const RacerState& r, u32 offset) {
    f32 v = 0.0f;
    if (r.model != 0) std::memcpy(&v, GamePtr(r.model + offset), 4);
    return v;
}

void HolderViewerSound(const RacerState& r, u32 racer, s32 sound, f32 pitch) {
    if (r.view != 0) func_8005E04C(racer, sound, 0x10000, pitch);
}

u32 HolderEndList() {
    // The pointer moves when EmitData has room, so finding it unmoved after the write means that
    // no list was made.
    const u32 list = D_80178690;
    HolderDeferred(kEndList, 0);
    return D_80178690 != list ? list : 0;
}

bool HolderDrawBegin(HolderDraw& d, u32 view, u32 holder) {
    WeaponHolder& h = *GamePtr<WeaponHolder>(holder);
    d.view = view;
    d.holder = holder;
    // The commands have to lie one after another from here on, so until HolderDrawEnd nothing may
    // take dynamic data other than through HolderDeferred.
    h.h.displayList = D_80178690;
    static s32 sAlpha;  // in game memory, for the fade's out word
    d.scale = func_801251C8(h.owner, holder, view, GameWord(&sAlpha));
    d.alpha = sAlpha;
    d.deferred = h.state == HOLDER_TAKING_UP || h.state == HOLDER_DROPPING || h.state == HOLDER_DISCARDING;
    if (d.scale != 0.0f) return true;
    HolderDrawEnd(d);
    return false;
}

void HolderDeferred(u32 w0, u32 w1) {
    const u32 at = EmitData(8);
    if (at == 0) return;
    GameStore32(at, w0);
    GameStore32(at + 4, w1);
}

void HolderModel(const HolderDraw& d, u32 w0, u32 w1) {
    if (d.deferred)
        HolderDeferred(w0, w1);
    else
        EmitCommand(w0, w1);
}

void HolderLight(const HolderDraw& d, s32 parity) {
    WeaponHolder& h = *GamePtr<WeaponHolder>(d.holder);
    const RacerState& r = *GamePtr<RacerState>(h.owner);
    const u32 block = GameWord(&h.lightBlock);
    func_800F1B64(block, GameWord(&r.tracker));
    func_800EE224(block, h.h.pos[0], h.h.pos[1], h.h.pos[2]);
    const u32 half = block + kLightHalf * u32(parity & 1);
    HolderModel(d, kNumLights, kSevenLights);
    // A half holds 8 bytes of ambient light and seven lights of 16 bytes: the last starts at 8 +
    // 96 = 104 and ends at 120, the size of a half.
    for (u32 i = 0; i < 7; ++i) HolderModel(d, kLight1 + kLightStep * i, half + 8 + 16 * i);
    HolderModel(d, kAmbientLight, half);
    HolderModel(d, kCallList, D_80093B08);
    HolderModel(d, kCallList, GameWord(D_8015BBD0));
    // A partly faded weapon keeps the render mode set by the list called above.
    if (d.alpha == 255) HolderModel(d, kRenderModeLow, kOpaque);
    HolderModel(d, kPrimColour, 0xFFFFFF00u | u32(d.alpha));
}

void HolderPart(const HolderDraw& d, s32 part, u32 list) {
    const u32 matrix = HolderPartSlots(d, part, 1);
    if (matrix == 0) return;  // the pool is full: the part is not drawn
    HolderPartAt(d, matrix, list);
}

u32 HolderPartSlots(const HolderDraw& d, s32 first, s32 n) {
    const WeaponHolder& h = *GamePtr<WeaponHolder>(d.holder);
    const ViewRecord& view = *GamePtr<ViewRecord>(d.view);
    const u32 matrix = EmitMatrixSlots(n);
    if (matrix == 0) return 0;
    for (s32 k = 0; k < n; ++k)
        func_80056C2C(GameWord(h.partMatrices[first + k]), matrix + 128u * u32(k), h.h.pos[0] - view.pos[0],
                      h.h.pos[1] - view.pos[1], h.h.pos[2] - view.pos[2]);
    return matrix;
}

void HolderPartAt(const HolderDraw& d, u32 matrix, u32 list) {
    HolderModel(d, kLoadModelView, matrix);
    HolderModel(d, kCallList, list);
}

void HolderGlowBegin() {
    HolderDeferred(kCallList, GameWord(D_80093A98));
    HolderDeferred(kCallList, GameWord(D_8015BC00));
}

void HolderGlow(const HolderDraw& d, const f32 at[3], f32 size, u32 rgb, u32 shape) {
    const ViewRecord& view = *GamePtr<ViewRecord>(d.view);
    const u32 matrix = ViewFacingMatrix(view, at, size);
    if (matrix == 0) return;
    HolderDeferred(kLoadModelView, matrix);
    // A glow fades by both values, while HolderLight gives the model the alpha alone: a scale of
    // 0.5 and an alpha of 200 make 100 here.
    const u32 alpha = u32(s32(d.scale * f32(d.alpha))) & 0xFF;
    HolderDeferred(kPrimColour, (rgb << 8) | alpha);
    HolderDeferred(kCallList, shape != 0 ? shape : GameWord(D_8015BBB0));
}

void HolderDrawEnd(const HolderDraw&) { HolderDeferred(kEndList, 0); }
