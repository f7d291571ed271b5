// The front end's door and its first page: the entry states, and the title
// and attract sequence of scripted scenes cross-faded on two instances, each
// with its own half of the heap, while the world loader finishes the scene
// set in the background.
#include <algorithm>
#include <set>

#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/frontend/framework.h"
#include "game/frontend/loader_thread.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "port/log/log.h"

namespace {

// Plays a chain of steps, each naming a scene script, on two scene instances that take turns.
// func_800C0810 picks the chain and requests the page, whose messages all arrive at func_800BF7B8.
// Opening allocates both instances and binds the first script; an update then raises the fade
// level D_800E46C8 to 1, waits for the scene's end, lowers it to 0 and swaps instances. Drawing
// reads that level, the phase D_800E46C4 and the current step, so the step pointer must be set
// before the page opens. Closing waits for the loader before it releases anything.
enum Message : s32 {
    kOpen = 0,
    kClose = 1,
    kUpdate = 2,
    kSelect = 13,
    kRingParameters = 15,
    kBackdropTurn = 16,
    kBackdrop = 18,
    kBackdropView = 19,
    kAttract = 20,
    kMovingLight = 21,
    kOwnScene = 26,
    kSceneBand = 27,
    kSceneNoBand = 28,
};

constexpr u32 kInstanceBytes = sizeof(SceneInstance);
constexpr s32 kImageBank = 98, kSecondBank = 160;
constexpr s32 kTitleSong = 17, kMenuSong = 21;
constexpr s32 kTitleScript = 10, kOverlayScript1 = 0, kOverlayScript2 = 90;
constexpr f32 kDemoFade = 0.015f;
constexpr s32 kFarDepth = 0x3FFF;
constexpr s32 kGlint = 70;

constexpr u32 kPipeSync = 0xE7000000, kRenderMode = 0xE200001C, kBlended = 0x005041C8, kOpaque = 0x0F0A4000;
constexpr u32 kCombine = 0xFCFFFFFF, kPrimitive = 0xFFFDF6FB, kPrimColour = 0xFA000000;
constexpr u32 kEnvironment = 0xFB000000, kCallList = 0xDE000000;
constexpr u32 kTexRect = 0xE4000000, kTexRectHalf1 = 0xE1000000, kTexRectHalf2 = 0xF1000000;
constexpr u32 kColourImage = 0xFF100000, kFillColour = 0xF7000000, kFillRect = 0xF6000000;
constexpr u32 kCycleType = 0xE3000A01, kCycleFill = 0x00300000, kCycleOne = 0;
constexpr u32 kFogWord = 0xDB080000, kFogValue = 0x0A00F700, kFogColour = 0xF8000000;
constexpr u32 kOtherMode = 0xEF000000, kTextureOff = 0xD7000000, kGeometry = 0xD9000000;
constexpr u32 kImageCombine[2] = {0xFC119623, 0xFF2FFFFF};

u32 Word(const void* p) { return GameWord(p); }
u32 FunctionWord(const void* f) { return GameWord(f); }

TitleStep& Step() { return *GamePtr<TitleStep>(D_800E46C0); }
// A zero next means the step that follows directly in the table, so the order of the table's
// entries matters.
u32 NextStep(const TitleStep& s) { return s.next != 0 ? s.next : GameWord(&s) + sizeof(TitleStep); }
s32 Current() { return D_800E46B8 & 1; }
u32 InstanceWord() { return D_800E46B0[Current()]; }
SceneInstance* Instance() { return GamePtr<SceneInstance>(InstanceWord()); }
// A step whose script did not load is not bound: it stands at its end.
bool Bound() { return InstanceWord() != 0 && D_800E46BC != 0; }
bool InstancesMissing() { return D_800E46B0[0] == 0 || D_800E46B0[1] == 0; }

// The set remembers what was reported, so an entry that fails again on a later pass of the
// sequence is logged once only.
void Missing(s32 entry) {
    static std::set<s32> sSaid;
    if (sSaid.insert(entry).second) zp2_log("[zp2] title: archive entry %d did not load\n", int(entry));
}

u16 Load(s32 entry) {
    const u16 h = u16(func_80063B0C(u32(entry)));
    if (h == 0) Missing(entry);
    return h;
}

// Zeroing the handle makes a second call do nothing, and lets callers test it for presence.
void Free(u16& handle) {
    if (handle != 0) func_80063878(handle);
    handle = 0;
}

void StopSound(u32& handle) {
    if (handle != 0) func_8005CE14(handle);
    handle = 0;
}

// True when no page change is under way. D_800E1F78 is compared with exactly 1, so the last step
// of its movement must land on 1 and not merely near it.
bool Idle() {
    const MenuScreenRecord& m = frontend::Menu();
    return D_800E4A9C == 0 && (m.pendingPage == 0 || D_800E1F7C == 0.0f) && D_800E1F78 == 1.0f;
}

// A queued page blocks this, so calls on successive updates do not queue the next page again. Any
// non-zero D_800E46E8, the waiting -1 included, brings the menu song; clearing it keeps the change
// to one time.
void Leave() {
    if (frontend::Menu().queuedPage != 0) return;
    if (D_800E46E8 != 0) {
        func_8005C8EC(30, 0);
        func_8005C88C(kMenuSong);
        D_800E46E8 = 0;
    }
    func_800BF794();
}

// The end comes early enough for the fade to run over the last frames: a fade takes 1 / speed
// updates, and Update hands the scene 0.5 each time. With 100 frames and speed 0.02 the margin is
// 25, so the scene counts as ended from frame 74. An unbound step has ended at once, which keeps
// the sequence moving.
bool AtEnd() {
    if (!Bound()) return true;
    const SceneInstance& in = *Instance();
    return !(f32(in.frame) < f32(in.frameCount - 1) - 0.5f / Step().speed);
}

// While the front end changes page the scene's glints stay lit.
void LightGlints() {
    if (D_800E4A9C == 0 || !Bound()) return;
    const SceneInstance& in = *Instance();
    const s32 n = std::clamp(in.channelCount, 0, kSceneChannels);
    for (s32 i = 0; i < n; ++i) {
        const SceneChannel& c = in.channels[i];
        if (c.active != 0 && c.element == kGlint && c.object != 0) *GamePtr<u8>(c.object + 57) = 1;
    }
}

// Called once an update while a scene ends. It lowers the level by the step's speed and, at 0,
// moves to the next step on the other instance.
void FadeOut(TitleStep& step) {
    f32& level = D_800E46C8;
    f32& speed = D_800E46CC;
    // Update clamps the level to exactly 1, so this equality holds only on the first update of a
    // fade and the sound starts once.
    if (level == 1.0f) func_8005CCE0(14, 0x10000, 64, 0, 0.9f);
    // Catches the one update that crosses 0.4: at level 0.41 and speed -0.02 the sum is 0.39. The
    // song starts only if none has been started yet (-1) and the title script comes next in the
    // table.
    if (level > 0.4f && level + speed <= 0.4f && D_800E46E8 == -1 && step.next == 0 &&
        GamePtr<TitleStep>(NextStep(step))->script == kTitleScript) {
        func_8005C8EC(15, 0);
        func_8005C88C(kTitleSong);
        D_800E46E8 = 1;
    }
    D_800E46C4 = step.phase;
    speed = -step.speed;
    level -= step.speed;
    if (level > 0.0f) return;
    level = 0.0f;
    // The sign turns here, so the same speed that took the old scene out brings the new one in.
    speed = step.speed;
    if (step.flags & kStepClearPlayer) D_80092CC4 = -1;
    // The step and the instance index must both change before func_800BE098, which reads them to
    // choose the script and where to bind it.
    D_800E46C0 = NextStep(step);
    D_800E46B8 = 1 - Current();
    func_800BE098();
}

void Update(s32 input) {
    // Falls to 0 over the first half of D_800E1F78: 0 gives 255, 0.25 gives 127, and from 0.5 on
    // it is 0.
    D_800E6DF0 = D_80092B64 != 0 || D_80092B60 != 0 ? 0 : s32(std::max(0.0f, (1.0f - 2.0f * D_800E1F78) * 255.0f));
    D_8017CC58 = 1;
    D_80091E74 = u32(D_80092B5C);
    // Without both instances no scene can alternate, so the page moves on instead of staying
    // blank.
    if (InstancesMissing()) {
        Leave();
        return;
    }
    if (Bound()) func_8009E3E4(InstanceWord(), 0.5f);
    LightGlints();
    TitleStep& step = Step();
    if ((step.flags & kStepLeaveAt550) && Bound() && Instance()->frame >= 550) {
        Leave();
        return;
    }
    f32& level = D_800E46C8;
    // While the scene plays, the level climbs by D_800E46CC. The clamp to exactly 1 matters:
    // FadeOut tests for it, and SceneDraw leaves out the cover at that value. Phase 0 then ends
    // the transition effect.
    if (!AtEnd()) {
        level += D_800E46CC;
        if (level >= 1.0f) {
            level = 1.0f;
            D_800E46CC = 0.0f;
            D_800E46C4 = 0;
        }
        return;
    }
    // The flags are tested in order at the scene's end: a held step stays on its last picture even
    // if it also carries a demo or leave flag.
    if (step.flags & kStepHold) return;
    // A demo step fades by its own fixed rate, about 67 updates from 1 to 0, and does not advance
    // to another step here. Input asks for page 14 unless a page is already queued.
    if (step.flags & kStepDemo) {
        if (input != 0 && frontend::Menu().queuedPage == 0) func_800DE4B0(14);
        D_800E46C4 = 8;
        D_800E46CC = -kDemoFade;
        level = std::max(0.0f, level - kDemoFade);
        return;
    }
    if (step.flags & kStepLeave) {
        Leave();
        return;
    }
    FadeOut(step);
}

// On a held step that is still playing, the first press jumps to the last frame. Only a later
// press can leave, and only once D_800E46E4 is non-zero.
void Select() {
    const TitleStep& step = Step();
    if ((step.flags & kStepHold) && Bound() && Instance()->frame < Instance()->frameCount - 1) {
        func_8009E318(InstanceWord(), Instance()->frameCount - 1, 0);
        func_8005CCE0(69, 0x10000, 64, 0, 1.0f);
        func_8005CCE0(25, 0x10000, 64, 0x20, 1.0f);
        return;
    }
    if (D_800E46E4 != 0) Leave();
}

void Open(u32 page) {
    func_800D8100(D_800B5BAC, s32(page));
    D_80091E74 = u32(D_80092B5C);
    // Close puts this heap position back, giving up whatever the scenes placed above it.
    D_800E46D0 = D_80090CF8;
    func_8005E5A4(1);
    D_800E46EC = D_800E46F0 = D_800E46F4 = D_800E46F8 = 0;
    func_8009F528(D_800E46FC);
    const u32 top = D_80090CF8;
    D_800E46D8[0] = top;
    // The second half starts midway through the free space, rounded down to 16 bytes: with 0x12345
    // bytes free the offset is 0x91A0. A scene can then be built in one half while the other stays
    // untouched.
    D_800E46D8[1] = top + (((Word(D_803DA400) - top) >> 1) & ~0xFu);
    D_800E46E0[0] = Load(kImageBank);
    D_800E46E0[1] = Load(kSecondBank);
    for (s32 i = 0; i < 2; ++i) {
        D_800E46A8[i] = u16(func_80063730(kInstanceBytes));
        // A failed allocation leaves the word 0, which the other functions test before they use
        // the instance.
        D_800E46B0[i] = D_800E46A8[i] != 0 ? func_800639B0(D_800E46A8[i]) : 0;
        if (D_800E46B0[i] != 0) func_8009DC54(D_800E46B0[i]);
    }
    D_800E46C4 = 0;
    D_800E46CC = 0.0f;
    D_800E46B8 = 0;
    // Starting at full level shows the first scene without a fade in.
    D_800E46C8 = 1.0f;
    D_800E46BC = 0;
    func_800BE098();
    // Cleared before the loader starts, so that this store cannot wipe out anything written here
    // afterwards.
    D_800E46E4 = 0;
    frontend::LoaderStart(FunctionWord(reinterpret_cast<const void*>(&func_800BE068)));
}

void Close() {
    // The loader may still be filling the scene set's slots.
    frontend::LoaderWait(D_800E46E4);
    func_8005F528();
    func_800A109C(0.0f);
    StopSound(D_800E46EC);
    StopSound(D_800E46F0);
    StopSound(D_800E46F4);
    StopSound(D_800E46F8);
    // An instance is torn down while its memory still exists; freeing the handle first would leave
    // func_8009EEFC a stale address.
    for (s32 i = 0; i < 2; ++i) {
        if (D_800E46B0[i] != 0) func_8009EEFC(D_800E46B0[i]);
        Free(D_800E46A8[i]);
        D_800E46B0[i] = 0;
    }
    Free(D_800E46BC);
    Free(D_800E46E0[0]);
    Free(D_800E46E0[1]);
    std::copy(std::begin(D_80181FD0), std::end(D_80181FD0), std::begin(D_801822E0));
    std::copy(std::begin(D_80181F00), std::end(D_80181F00), std::begin(D_80182280));
    D_80091E54 = 1;
    D_80092CC4 = -1;
    D_80090CF8 = D_800E46D0;
}

// Writes two angles that reach 0 at full level. The squared remainder slows the turn towards its
// rest: level 0.5 gives 0.25, so phase 4 yields -22.5 coming in and 22.5 going out. In phases 6
// and 7 the 180 degree term changes sign along with f, so that axis turns the same way in both
// directions.
void BackdropTurn(u32 ring) {
    const s32 phase = D_800E46C4;
    const bool out = D_800E46CC < 0.0f;
    f32 f = (1.0f - D_800E46C8) * (1.0f - D_800E46C8);
    if (out) f = -f;
    f32 x = 0.0f, y = 0.0f;
    switch (phase) {
    case 4: x = -90.0f * f; break;
    case 5: y = 90.0f * f; break;
    case 6: x = (out ? 180.0f : -180.0f) * f; y = 90.0f * f; break;
    case 7: x = 90.0f * f; y = (out ? 180.0f : -180.0f) * f; break;
    case 8: x = 180.0f * f; y = 90.0f * f; break;
    default: break;
    }
    GamePtr<f32>(ring)[0] = x;
    GamePtr<f32>(ring)[1] = y;
}

// Two parabolas that meet at 0.5: 0.25 gives 0.125 and 0.75 gives 0.875.
f32 Ease(f32 t) { return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t); }

// The draw block by the offsets the title's scenes were made for: the
// height, the scale, the face and the band's window.
void BackdropView(u32 block) {
    const f32 e = Ease(D_800E1F78);
    const f32 level = D_800E46C8;
    f32 scale = Step().zoom * e + 1.0f;
    // From phase 4 on, the scale moves towards a common value as the level falls, so scenes of
    // different zoom meet: with zoom 1, e 1 and level 0.5 it is 2 * 0.5 + 0.5 * 2.6 = 2.3.
    if (D_800E46C4 >= 4) scale = scale * level + (1.0f - level) * (1.6f * e + 1.0f);
    if (scale >= 3.9f) scale = 0.0f;
    GamePtr<f32>(block)[1] = -24.0f * e;
    GamePtr<f32>(block)[6] = scale;
    GamePtr<s32>(block)[13] = 0;
    // This is the exact opposite of the condition func_800BF7B8 answers for kOwnScene; change the
    // two together.
    GamePtr<s32>(block)[20] = !Idle() || D_800E46C4 >= 4 ? 1 : 0;
}

// The fade's full-screen cover: through the screen fill when the front end
// stands still, else as a rectangle that goes with the scene's list.
void Overlay() {
    // The cover thickens as the level falls: 0.25 gives an alpha of 191. Phases without a case
    // below draw no cover.
    const s32 a = s32(255.0f - D_800E46C8 * 255.0f);
    const bool idle = Idle();
    switch (D_800E46C4) {
    case 2: idle ? func_80062F4C(a, 0, 0, 0) : func_800BE170(a, 0, 0, 0); break;
    case 3: idle ? func_80062F4C(a, 255, 255, 255) : func_800BE170(a, 255, 255, 255); break;
    case 6:
    case 7: func_800BE170(a, 0, 0, 0); break;
    case 8: func_80062F4C(a, 0, 0, 0); break;
    default: break;
    }
}

void CallHook(s32 r, s32 g, s32 b) {
    if (D_800B3324 == 0) return;
    GamePtr<void(s32, s32, s32)>(D_800B3324)(r, g, b);
}

// Draws one frame: depth and hook first, then the scene, its texts and the fade's cover, and last
// the sounds. The hook is set for the length of this call only.
s32 SceneDraw(s32 message) {
    const bool idle = Idle();
    if (message == kSceneNoBand || (idle && D_800E46C4 <= 3)) {
        D_800B3324 = FunctionWord(reinterpret_cast<const void*>(&func_80052C88));
        func_800BE498(kFarDepth);
    } else {
        D_800B3324 = FunctionWord(reinterpret_cast<const void*>(&func_800BE334));
        func_800BE498(0);
    }
    EmitCommand(kFogWord, kFogValue);
    EmitCommand(kFogColour, 0x000000FF);
    const s32 script = Step().script;
    // Script 90 has its text drawn before the scene, so the scene's objects can pass over it; the
    // text of script 0 comes after the scene and lies on top.
    if (script == kOverlayScript2) {
        CallHook(0, 0, 0);
        D_800B3324 = 0;
        func_800BE8DC();
    }
    func_800AEDD4();
    if (Bound()) func_8009EDA8(InstanceWord());
    func_800AEDD4();
    if (script == kOverlayScript1) {
        func_800BE5A0();
        if (Bound() && Instance()->frame <= 119) func_800BE498(kFarDepth);
    }
    func_800A84D4(0);
    if (D_800E46C8 < 1.0f) Overlay();
    // Either way the hook is cleared. When the scene is shown within a page, the depth is also
    // filled with the far value again for what is drawn next.
    if (!idle || D_800E46C4 >= 4) {
        D_800B3324 = 0;
        func_800BE498(kFarDepth);
    } else {
        D_8017C8A4 += 1;
        D_800B3324 = 0;
    }
    EmitCommand(kPipeSync, 0);
    EmitCommand(kOtherMode, 0);
    EmitCommand(kTextureOff, 0);
    EmitCommand(kGeometry, 0);
    // Runs even if the script did not load, so that sounds of the previous scene are still updated
    // or stopped.
    if (InstanceWord() != 0) func_800BEBCC(InstanceWord(), script);
    return 1;
}

// A text drawn letter by letter, each letter `drop` fainter than the one
// before; letters at 0 or below are not drawn but keep their place.
void Letters(u32 text, s32 y, s32 nudge, s32 first, s32 drop) {
    if (text == 0) return;
    const u32 list = Word(&D_80173CC0);
    // Centred on a width of 320, then moved left: a text 200 wide with a nudge of 12 starts at 48.
    s32 x = (320 - func_80065560(text)) / 2 - nudge;
    s32 alpha = first;
    func_80065224(list);
    for (u32 c = text; *GamePtr<u16>(c) != 0; c += 2) {
        // The letter gets its own terminator, so the text measuring function can return the width
        // of this letter alone.
        const u16 ch[2] = {*GamePtr<u16>(c), 0};
        if (alpha > 0) func_80066574(list, Word(D_800B6F4C), x, y, 1, 1, std::min(alpha, 255), s32(ch[0]));
        x += func_80065560(Word(ch)) + D_80182E88;
        alpha -= drop;
    }
    func_80065274(list);
}

// An unbound scene counts as frame 0, which keeps both timed texts hidden.
s32 SceneFrame() { return Bound() ? Instance()->frame : 0; }

}  // namespace

extern "C" {

// Chooses the chain of steps for an entry state. Song -1 leaves the title song to FadeOut, while
// states 2 to 4 start it at once. An unlisted state has no steps and opens nothing, but it still
// resets D_80092B84, the count of consecutive entries in state 1.
void func_800C0810(s32 state) {
    s32 kind = 20, back = 0, song = 1;
    u32 steps = 0;
    switch (state) {
    case 0:
    case 1: steps = Word(D_800E1880); song = -1; break;
    case 2:
    case 3:
    case 4: steps = Word(D_800E18B0); back = 1; break;
    case 5: steps = Word(D_800E1910); kind = 22; break;
    case 6: steps = Word(D_800E1928); kind = 21; break;
    case 7: steps = Word(D_800E1940); kind = 21; break;
    default: break;
    }
    if (state == 1)
        D_80092B84 += 1;
    else
        D_80092B84 = 0;
    if (steps == 0) return;
    D_800E46C0 = steps;
    D_800E46FC = kind;
    D_800E46E8 = song;
    if (back != 0) {
        func_8005C8EC(15, 0);
        func_8005C88C(kTitleSong);
    }
    if (state == 6 || state == 7) D_80092CC4 = D_800E4700;
    func_800C9138(Word(&D_800E1BB4), back);
}

void func_800BF794() { func_800C9138(Word(&D_800E3848), 0); }

// Binds the current step's script to the current instance. The old script goes before the new one
// loads, so the two never need memory together.
void func_800BE098() {
    Free(D_800E46BC);
    D_800E46BC = Load(Step().script);
    const u32 instance = InstanceWord();
    if (instance == 0) return;
    func_8009EEFC(instance);
    func_8009DC54(instance);
    // Restarts allocation at this instance's half, overwriting the scene it held before.
    D_80090CF8 = D_800E46D8[Current()];
    func_800A6C30(0);
    if (D_800E46BC != 0) func_8009E098(func_800639B0(D_800E46BC), instance);
}

void func_800BE170(s32 alpha, s32 red, s32 green, s32 blue) {
    // Rectangle corners carry two fraction bits, so 319 becomes 1276 and 239 becomes 956.
    constexpr u32 kRight = 319u << 2, kBottom = 239u << 2;
    EmitCommand(kPipeSync, 0);
    EmitCommand(kRenderMode, alpha < 255 ? kBlended : kOpaque);
    EmitCommand(kCombine, kPrimitive);
    EmitCommand(kPrimColour, u32(red & 255) << 24 | u32(green & 255) << 16 | u32(blue & 255) << 8 | u32(alpha & 255));
    EmitCommand(kTexRect | kRight << 12 | kBottom, 0);
    EmitCommand(kTexRectHalf1, 0);
    EmitCommand(kTexRectHalf2, 0);
    EmitCommand(kPipeSync, 0);
}

// The hook for scenes drawn in a band: the colour goes into the environment register, which must
// be set before the list that follows.
void func_800BE334(s32 red, s32 green, s32 blue) {
    EmitCommand(kPipeSync, 0);
    EmitCommand(kEnvironment, u32(red & 255) << 24 | u32(green & 255) << 16 | u32(blue & 255) << 8 | 255u);
    EmitCommand(kCallList, Word(D_800E1AE8));
}

// Fill mode writes to the colour image, so the depth buffer is made the colour image for one
// rectangle. The real image and one-cycle mode are restored at the end; otherwise later drawing
// would land in the depth buffer.
void func_800BE498(s32 value) {
    const u32 width = u32(D_8017CA44 - 1) & 0xFFF;
    const u32 right = u32(D_8017CA44 - 1) & 0x3FF, bottom = u32(D_80173C18 - 1) & 0x3FF;
    EmitCommand(kPipeSync, 0);
    EmitCommand(kCycleType, kCycleFill);
    EmitCommand(kRenderMode, 0);
    EmitCommand(kColourImage | width, D_8017C930);
    // One fill word covers two 16-bit pixels, with the value above two zero bits in each half:
    // 0x3FFF gives 0xFFFCFFFC.
    EmitCommand(kFillColour, u32(value) << 18 | u32(value) << 2);
    EmitCommand(kFillRect | right << 14 | bottom << 2, 0);
    EmitCommand(kPipeSync, 0);
    EmitCommand(kColourImage | width, D_80170870);
    EmitCommand(kCycleType, kCycleOne);
}

// The image is fully opaque from frame 282. The first letter's alpha stops at 255, so the text
// keeps its slope: the eleventh letter ends at 135, and from the twenty-third on nothing is drawn.
void func_800BE5A0() {
    const s32 frame = SceneFrame();
    if (frame <= 250) return;
    const s32 n = frame - 250;
    const u32 list = Word(&D_80173CC0);
    if (D_800E46E0[0] != 0) {
        func_80073368(list);
        EmitCommand(kImageCombine[0], kImageCombine[1]);
        EmitCommand(kPipeSync, 0);
        EmitCommand(kPrimColour, 0xFFFFFF00u | u32(std::min(255, 8 * n)));
        func_80074E6C(list, func_800639B0(D_800E46E0[0]), 0, 1024, 288, 0x10000);
        func_800733A8(list);
    }
    Letters(Word(D_800E1B68), 148, 12, std::min(255, 12 * n), 12);
}

// The starting alpha is not capped here, so the letters reach full strength one after another: at
// frame 120 it is 320, the fifth letter is at 255 and the twenty-first still at 0.
void func_800BE8DC() {
    const s32 frame = SceneFrame();
    if (frame <= 100) return;
    const s32 n = frame - 100;
    Letters(Word(D_800E1B90), 150, 13, 16 * n, 16);
}

// The meaning of x depends on the message: the input for an update, an address to write to for the
// ring and backdrop messages.
s32 func_800BF7B8(u32, u32 page, s32 message, s32 x, s32) {
    switch (message) {
    case kOpen: Open(page); return 0;
    case kClose: Close(); return 0;
    case kUpdate:
        Update(x);
        D_80091E54 = 0;
        return 0;
    case kSelect: Select(); return 0;
    case kRingParameters: GamePtr<RingParameters>(u32(x))->segments = 40; return 0;
    case kBackdropTurn: BackdropTurn(u32(x)); return 1;
    case kBackdrop: *GamePtr<s32>(u32(x)) = 0; return 0;
    case kBackdropView: BackdropView(u32(x)); return 0;
    case kAttract: return -1;
    case kMovingLight: return 1;
    case kOwnScene: return Idle() && D_800E46C4 < 4 ? 1 : 0;
    case kSceneBand:
    case kSceneNoBand: return SceneDraw(message);
    default: return 0;
    }
}

}  // extern "C"
