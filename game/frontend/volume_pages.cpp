// The three volume pages: the ring's 32 items are the slider's positions, and
// the level follows the cursor every update so the player hears it change.
#include <algorithm>

#include "game/draw/draw.h"
#include "game/frontend/framework.h"
#include "game/sound/sound.h"

namespace {

enum Message : s32 {
    kOpen = 0,
    kClose = 1,
    kUpdate = 2,
    kCaption = 3,
    kHelp = 8,
    kSelect = 13,
    kBack = 14,
    kRingMotion = 16,
    kBackdrop = 18,
    kThroughWindow = 23,
    kMoveSound = 29,
};

constexpr s32 kFull = 0x10000;
constexpr s32 kTop = 31;
constexpr s32 kPercent = 37;
constexpr f32 kFastRepeat = 0.5f;
constexpr f32 kBackdropScale = 0.37f;

// Which level a page sets and the call that makes it heard.
struct Target {
    // A reference into D_80182EA8: writing it changes the saved record itself, so nothing needs
    // copying back when the page closes.
    s32& level;
    void (*apply)(s32);
    s32 help;
};
// Music wins if both flags are set; with neither, the target is the effects volume.
Target For(s32 music, s32 speech) {
    SavedRecord& r = D_80182EA8;
    if (music != 0) return {r.musicVolume, func_8005C8D4, 171};
    if (speech != 0) return {r.speechVolume, func_8005CF9C, 182};
    return {r.effectsVolume, func_8005CF84, 179};
}

// Rounds to the nearest position. The bias is one short of half, so an exact half goes down:
// 0x8000 comes to 15.5 and gives 15.
s32 Position(s32 level) {
    return s32(std::clamp<s64>((s64(level) * kTop + 0x7FFF) >> 16, 0, kTop));
}
// Rounds to nearest the other way: 15 gives 31711, which Position turns back into 15, and 31 gives
// exactly 0x10000.
s32 Level(s32 position) {
    return s32(std::clamp<s64>((s64(position) * kFull + 15) / kTop, 0, kFull));
}

void Set(const Target& t, s32 level) {
    t.level = level;
    t.apply(level);
}

// Tilts and face settle with no flip between positions, the turn eases.
void RingMotion(CarouselRing& r) {
    auto w = [](f32& f) { return GameWord(&f); };
    func_800C549C(w(r.tiltAVelocity), w(r.tiltA), 1, 0.0f);
    func_800C549C(w(r.tiltBVelocity), w(r.tiltB), 1, 0.0f);
    func_800C5834(GameWord(&r));
    func_800C549C(w(r.faceAVelocity), w(r.faceA), 0, 0.0f);
    func_800C549C(w(r.faceBVelocity), w(r.faceB), 0, 0.0f);
    func_800C549C(w(r.faceDVelocity), w(r.faceD), 0, 0.0f);
}

}  // namespace

extern "C" {

s32 func_800CB234(u32, u32 page, s32 message, s32 x, s32, s32 music, s32 speech) {
    const Target t = For(music, speech);
    s32& position = frontend::Page(page).cursor[0];
    switch (message) {
    case kOpen:
        position = Position(t.level);
        D_80092CDC = kFastRepeat;
        // Keeps the exact opening level for kBack. The position would not do: 0x8000 opens at 15,
        // and the next update may already turn the level into 31711.
        D_800E4850 = t.level;
        return 0;
    // Puts back the value that kOpen lowered; it is a global and would otherwise stay at 0.5 after
    // the page closes.
    case kClose: D_80092CDC = 1.0f; return 0;
    case kUpdate:
        // While a page is queued the cursor no longer writes the level, so it cannot replace one
        // that kBack has just restored.
        if (frontend::Menu().queuedPage == 0) Set(t, Level(position));
        return 0;
    case kCaption: {
        const u32 list = GameWord(&D_80173CC0);
        func_800C9388(2.0f);
        // Whole percent, rounded down: position 15 shows 48 and 31 shows 100.
        func_80066574(list, GameWord(D_800B6568), position * 100 / kTop, kPercent);
        func_80065274(list);
        return 0;
    }
    case kHelp: func_800C92DC(t.help); return 0;
    case kSelect:
        Set(t, Level(position));
        func_8005CCE0(25, 0x10000, 64, 32, 1.0f);
        func_800C9138(GameWord(&D_800E3A44), 0);
        return 0;
    case kBack:
        Set(t, D_800E4850);
        func_800C9138(GameWord(&D_800E3A44), 1);
        return 0;
    // Here and in kBackdrop x carries a game address, not a number.
    case kRingMotion: RingMotion(*GamePtr<CarouselRing>(u32(x))); return 1;
    case kBackdrop: GamePtr<BackdropBlock>(u32(x))->scale = kBackdropScale; return 0;
    case kThroughWindow: return 1;
    case kMoveSound: func_8005CCE0(24, 0x10000, 64, 0, 1.0f); return 1;
    default: return 0;
    }
}

s32 func_800CB5AC(u32 inputs, u32 page, s32 message, s32 x, s32 index) {
    return func_800CB234(inputs, page, message, x, index, 0, 0);
}
s32 func_800CB5D4(u32 inputs, u32 page, s32 message, s32 x, s32 index) {
    return func_800CB234(inputs, page, message, x, index, 1, 0);
}
s32 func_800CB600(u32 inputs, u32 page, s32 message, s32 x, s32 index) {
    return func_800CB234(inputs, page, message, x, index, 0, 1);
}

}  // extern "C"
