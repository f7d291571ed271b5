// What a scene channel's element number does when its channel is taken and
// on every frame step: the wrapped level objects it creates, the riders'
// animation clocks, and the sounds scene triggers play.
#include "game/core/address.h"
#include "game/draw/draw.h"
#include "game/draw/scene_objects.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "zp2_data.h"

namespace {

// Keeps the state a scene channel carries between frames and the few sounds that outlive the call
// that started them. Taking a channel resets its kind and animation clock and may build a level
// object for it; each later step plays a trigger, then stores the kind or moves the clock. Long
// sounds leave a handle in D_800B3330 or D_800B3334, where 0 means none, and func_800A109C must
// keep being called to follow the volume and to end the timed one.
constexpr s32 kFull = 0x10000;
constexpr s32 kCentre = 64;

SceneChannel& Channel(u32 word) { return *GamePtr<SceneChannel>(word); }

u32 Play(s32 sound, s32 volume, f32 pitch = 1.0f) { return func_8005CCE0(sound, volume, kCentre, 0, pitch); }

// Sound n for bikes whose voice byte is set, else n + 1.
s32 PerBike(s32 n) {
    // The double remainder keeps the index within 0 to 12 even for a negative number: -1 gives -1,
    // then 12, then 12.
    const s32 bike = ((D_800B3320 % 13) + 13) % 13;
    return D_80092B38[bike] != 0 ? n : n + 1;
}

void PlayTimed(s32 volume, s32 frames) {
    // A request made while the handle is held is dropped, so it neither extends the sound nor
    // loses the handle needed to stop it.
    if (D_800B3334 != 0) return;
    D_800B3334 = Play(23, 40000);
    D_800B3338 = s32(D_80091E74) + frames;
    D_800B333C = volume;
    D_800B3340 = 1.0f;
}

void PlayTrigger(s32 trigger) {
    switch (trigger) {
    case 1: Play(15, 40000, 0.8f); break;
    case 2: Play(8, 55000, 0.75f); break;
    case 3: Play(30, 60000); break;
    case 4:
        Play(11, kFull);
        Play(11, kFull);
        break;
    case 5: Play(22, kFull); break;
    case 6:
        // A repeated 6 must not start the sound again, since overwriting the handle would leave
        // the first one with nothing to stop it by.
        if (D_800B3330 != 0) break;
        Play(27, 30000, 0.8f);
        D_800B3330 = Play(26, 20000, 0.75f);
        break;
    case 7:
        if (D_800B3330 == 0) break;
        Play(28, 40000);
        func_8005CE14(D_800B3330);
        D_800B3330 = 0;
        break;
    case 8: PlayTimed(40000, 40); break;
    case 9: PlayTimed(35000, 25); break;
    case 10: Play(PerBike(44), kFull); break;
    case 11:
        Play(30, kFull);
        Play(PerBike(42), kFull);
        break;
    case 12: Play(39, kFull); break;
    case 13: Play(PerBike(40), kFull); break;
    case 14: Play(50, kFull); break;
    case 15: Play(61, kFull); break;
    case 16: Play(14, 40000, 1.5f); break;
    case 17: D_800B3344 = D_80173D08; break;
    default: break;
    }
}

// A level object made by its own spawner but kept out of the object list;
// the channel owns it. A spawner that made nothing leaves it 0.
void Wrap(SceneChannel& ch, s32 (*spawner)(u32), u32 row, s32 behind, s32 updates) {
    const s32 scene = D_800B2A20;
    // The object is taken from D_800B2A28, not from the spawner's return value, so an old word
    // there must be cleared first.
    D_800B2A28 = 0;
    D_800B2A20 = 1;
    spawner(row);
    D_800B2A20 = scene;
    ch.object = D_800B2A28;
    // Starting 30 behind makes a SceneObjectCatchUp run one update and jump to now: at frame 100
    // it starts from 70, and 100 - 71 is over 5.
    ch.objectFrame = s32(D_80091E74) - behind;
    if (ch.object == 0) return;
    for (s32 i = 0; i < updates; ++i) SceneObjectUpdate(ch.object);
}

s32 Glow(u32 row) { return func_800A6C8C(row, 1, 0, 0); }

void Put16(u8* row, u32 at, s16 v) { __builtin_memcpy(row + at, &v, 2); }
void Put32(u8* row, u32 at, u32 v) { __builtin_memcpy(row + at, &v, 4); }

void CreateObject(s32 element, SceneChannel& ch) {
    alignas(4) u8 row[32] = {};
    row[1] = 7;
    switch (element) {
    case 42:
    case 69: Wrap(ch, func_8009B928, GameWord(&D_80096880), 0, 0); break;
    case 67:
        row[0] = 9;
        Put16(row, 2, s16(ch.params[3]));
        Put32(row, 16, 0x10000);
        Wrap(ch, func_800A89C8, GameWord(row), 0, 1);
        break;
    case 68:
    case 72:
        row[0] = 3;
        Put16(row, 4, 1);
        Put32(row, 20, 0x10000);
        Wrap(ch, func_8009C9D0, GameWord(row), 30, 512);
        break;
    case 70:
        row[0] = 6;
        Put16(row, 20, 1);
        Wrap(ch, Glow, GameWord(row), 0, 0);
        break;
    case 71: Wrap(ch, func_800A92A8, GameWord(&D_800968A0), 30, 512); break;
    default: break;
    }
}

}  // namespace

extern "C" {

void func_800A0F84(s32 element, u32 channel, s32 isNew) {
    SceneChannel& ch = Channel(channel);
    ch.stateKind = 0;
    ch.animClock = 0;
    // Any other value resets the channel but keeps the object it already has.
    if (isNew == 1) CreateObject(element, ch);
}

void func_800A11EC(s32 element, u32 channel, s32 kind, s32 trigger) {
    SceneChannel& ch = Channel(channel);
    PlayTrigger(trigger);
    if (element < 24 || element > 34) {
        ch.stateKind = kind;
        return;
    }
    // A new kind starts its animation from 0 and does not advance it until the next step.
    if (ch.stateKind != kind) {
        ch.stateKind = kind;
        ch.animClock = 0;
        return;
    }
    if (kind == 0) return;
    ch.animClock += D_800B332C != 0 ? 256 : 128;
    const s32 animation = func_800A1030(kind);
    // The clock counts 256ths: a length of 20 wraps at 5120, after 20 steps of 256 or 40 of 128.
    // Animation 0 has no length to ask for, so the clock is not wrapped.
    if (animation != 0 && ch.animClock >= 256 * s32(func_800AE614(animation))) ch.animClock = 0;
}

void func_800A1028(s32, u32, s32) {}

s32 func_800A1030(s32 kind) {
    switch (kind) {
    case 2: return 4;
    case 4: return s32(D_8018D70C);
    case 5: return s32(D_8018D714);
    default: return 5;
    }
}

void func_800A109C(f32 volume) {
    if (D_800B3330 != 0) func_8005CD90(D_800B3330, s32(20000.0f * volume), kCentre, 0, 0.75f);
    if (D_800B3334 != 0) {
        // The end frame itself still plays: 40 frames from frame 100 store 140, and the sound
        // stops at the first call from 141 on.
        if (D_800B3338 < s32(D_80091E74)) {
            func_8005CE14(D_800B3334);
            D_800B3334 = 0;
        } else {
            func_8005CD90(D_800B3334, s32(volume * f32(D_800B333C)), kCentre, 0, D_800B3340);
        }
    }
    if (D_800B3344 != 0 && D_80173D08 >= D_800B3344 + 30) {
        Play(100, kFull);
        D_800B3344 = 0;
    }
}

void func_800A1194() {
    if (D_800B3330 != 0) func_8005CE14(D_800B3330);
    if (D_800B3334 != 0) func_8005CE14(D_800B3334);
    D_800B3330 = 0;
    D_800B3334 = 0;
    D_800B3344 = 0;
}

void func_8009FE80(s32 value, s32 row) {
    const u32 list = GameWord(&D_80173CC0);
    func_80065224(list);
    func_80066574(list, GameWord(D_800968C8), 32, 32 + 12 * row, 320, 240, 5, 0xFFFFFF, value);
    func_80065274(list);
}

}  // extern "C"
