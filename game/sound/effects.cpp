// Sound effects: the request ring the game threads post into, the 28
// playing-sound slots, and the service that drives the sound player from them
// once per audio frame.
#include <bitset>
#include <cmath>

#include "audiolib/entry_points.h"
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/sound/driver.h"
#include "game/sound/sound.h"
#include "port/log/log.h"
#include "port/soundring/soundring.h"
#include "zp2_data.h"

namespace {

// Threads post start, update and stop requests into a ring, and func_8005D178 carries them out
// once per audio frame. It first frees slots whose sound has ended, then walks the ring from
// D_80092828 to D_8009282C, changing slots and noting in a per-slot mask what changed. Last it
// sends the masked values to the player. A slot's state is 0 when free, 1 when playing and 3 when
// stopping. A posted sound can be looked up by handle even before it has a slot.
constexpr s32 kSlots = 28;
constexpr s32 kRing = s32(sizeof(D_80180B38) / sizeof(D_80180B38[0]));
constexpr s32 kTableSounds = 140;  // the per-sound tables' length
// Bits of the service's per-slot mask. kStart implies the others, since Apply sends every value
// for a new sound.
enum : u8 { kStart = 1, kPitch = 2, kVolume = 4, kPan = 8, kMix = 16 };

std::bitset<65536> sToldMissing;

SoundRequest Request(u32 handle, u16 command, s32 volume, s32 pan, s32 mix, f32 pitch) {
    SoundRequest r{};
    r.handle = handle;
    r.command = command;
    r.pitch = pitch;
    r.volume = volume;
    r.pan = u8(pan);
    r.mix = u8(mix);
    return r;
}

// The effect instrument's sound for id, or 0 when it has none (the tables end too).
u32 SoundFor(u16 id) {
    // A negative count fails the test for every id. The sound words follow at offset 16, so id 3
    // is read at offset 28. Refusing ids from 140 up also bounds the table indexes in Apply.
    const s16 count = *GamePtr<s16>(D_801808DC + 14);
    if (id >= kTableSounds || id >= count) {
        if (!sToldMissing[id]) {
            sToldMissing[id] = true;
            zp2_log("[zp2] sound: no sound %d in the effect bank\n", id);
        }
        return 0;
    }
    return GameLoad32(D_801808DC + 16 + 4 * u32(id));
}

s32 ClassVolume(u16 id) {
    if (id >= 106 && id <= 139) return D_80092834;
    if (id == 14 || id == 15 || id == 16 || id == 24 || id == 25) return D_80182EA8.effectsVolume;
    return D_80092830;
}

// A sound started in this same service has not been played yet, so the player needs no stop call.
// Clearing the mask keeps Apply from playing it, and state 3 lets the next service free the slot.
void Stop(SoundSlot& slot, u8& mask) {
    if (!(mask & kStart)) {
        func_80082508(D_800927F0, slot.index);
        func_80082598(D_800927F0);
    }
    mask = 0;
    slot.state = 3;
}

// Moves the slot towards the request by a limited step, and the target is not kept, so a far value
// takes repeated requests. Volume 0 asked to become 20000 goes 8192, 16384, 20000 over three of
// them.
void Update(SoundSlot& slot, u8& mask, const SoundRequest& r) {
    const f32 dp = r.pitch - slot.pitch;
    if (std::fabs(dp) > 0.0001f) {
        mask |= kPitch;
        slot.pitch += dp > 0.025f ? 0.025f : dp < -0.025f ? -0.025f : dp;
    }
    if (slot.volume != r.volume) {
        mask |= kVolume;
        const s64 dv = s64(r.volume) - slot.volume;
        slot.volume = dv >= 8192 ? slot.volume + 8192 : dv <= -8192 ? slot.volume - 8192 : r.volume;
    }
    if (slot.pan != r.pan || slot.mix != r.mix) {
        mask |= kPan | kMix;
        slot.pan = r.pan;
        slot.mix = r.mix;
    }
}

void Start(SoundSlot* slots, u8* mask, const SoundRequest& r) {
    const u32 sound = SoundFor(r.sound);
    if (!sound) return;
    for (s32 i = 0; i < kSlots; ++i) {
        SoundSlot& slot = slots[i];
        if (slot.state != 0) continue;
        const s32 index = func_80082418(D_800927F0, sound);
        if (index < 0) return;
        // A raw copy, so slot and request must share one layout; func_8005CE68 relies on it too.
        // Nothing else here makes a slot's state nonzero.
        __builtin_memcpy(&slot, &r, sizeof(slot));
        slot.index = s16(index);
        mask[i] = kStart;
        ++D_80092844;
        return;
    }
}

void Apply(const SoundSlot& slot, u8 mask) {
    const u32 player = D_800927F0;
    func_80082508(player, slot.index);
    if (mask & (kStart | kPitch)) {
        // A table value of 22050 at pitch 1.0 gives a ratio of about 1.0.
        f32 ratio = f32(D_800928DC[1 + slot.sound]) * slot.pitch * 4.5351473e-5f;
        ratio = ratio < 0.001f ? 0.001f : ratio > 2.0f ? 2.0f : ratio;
        func_80082608(player, ratio);
    }
    if (mask & (kStart | kVolume)) {
        f64 v = f64(D_80092A00[1 + slot.sound]) * ((f64(slot.volume) * 0.75) * f64(ClassVolume(slot.sound))) *
                2.9918281178848417e-8;
        if (v > 32767) v = 32767;
        func_80082698(player, v <= 0 ? 0 : s32(v));
    }
    if (mask & (kStart | kPan)) func_800826F8(player, slot.pan > 127 ? 127 : slot.pan);
    if (mask & (kStart | kMix)) func_80082758(player, slot.mix > 127 ? 127 : slot.mix);
    // Playing comes after pitch, volume, pan and mix are sent, so the sound begins with its own
    // settings.
    if (mask & kStart) {
        func_80082668(player, slot.index, D_80092848[slot.sound]);
        func_80082528(player);
    }
}

}  // namespace

extern "C" {

u32 func_8005CCE0(s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch) {
    SoundRequest r = Request(0, 1, volume, pan, mix, pitch);
    r.sound = u16(sound);
    return zp2_sound_post(&r);
}

void func_8005CD90(u32 handle, s32 volume, s32 pan, s32 mix, f32 pitch) {
    const SoundRequest r = Request(handle, 2, volume, pan, mix, pitch);
    zp2_sound_post(&r);
}

void func_8005CE14(u32 handle) {
    const SoundRequest r = Request(handle, 3, 0, 0, 0, 0.0f);
    zp2_sound_post(&r);
}

// Looks in the slots first, then among starts still waiting in the ring. A slot reports the values
// reached so far, not those last asked for. Output addresses of 0 are skipped.
u32 func_8005CE68(u32 handle, u32 pitchOut, u32 volumeOut, u32 panOut) {
    const SoundRequest* found = nullptr;
    for (const SoundSlot& slot : D_80180908) {
        if (slot.handle == handle && slot.state == 1) {
            found = reinterpret_cast<const SoundRequest*>(&slot);
            break;
        }
    }
    for (s32 i = D_80092828; !found && i != D_8009282C; i = (i + 1) % kRing) {
        const SoundRequest& r = D_80180B38[i];
        if (r.command == 1 && r.handle == handle) found = &r;
    }
    if (!found) return 0;
    if (pitchOut) *GamePtr<f32>(pitchOut) = found->pitch;
    if (volumeOut) *GamePtr<s32>(volumeOut) = found->volume;
    if (panOut) *GamePtr<s32>(panOut) = found->pan;
    return handle;
}

void func_8005CF84(s32 volume) {
    D_80092830 = volume;
    // Makes the next service send the volume of every playing sound again.
    D_80092838 = 1;
}

void func_8005CF9C(s32 volume) {
    D_80092834 = volume;
    D_80092838 = 1;
}

void func_8005CFB4() { D_8009283C = 1; }

void func_8005D178() {
    SoundSlot* slots = D_80180908;
    u8 mask[kSlots];
    __builtin_memset(mask, D_80092838 ? kVolume : 0, sizeof(mask));
    D_80092838 = 0;
    const u32 player = D_800927F0;

    // Runs before the ring is read, so slots freed here can take this frame's starts. State 1 is
    // checked too because a sound can end without a stop request.
    for (SoundSlot& slot : D_80180908) {
        if (slot.state != 1 && slot.state != 3) continue;
        func_80082508(player, slot.index);
        if (func_800825E8(player) != 0) continue;
        func_800824B8(player, slot.index);
        slot.state = 0;
        slot.handle = 0;
        --D_80092844;
    }

    // The write index once: a poster that runs meanwhile is served next frame.
    const s32 write = D_8009282C;
    for (s32 r = D_80092828; r != write; r = (r + 1) % kRing) {
        const SoundRequest& q = D_80180B38[r];
        if (q.command == 1) {
            Start(slots, mask, q);
            continue;
        }
        for (s32 i = 0; i < kSlots; ++i) {
            if (slots[i].handle != q.handle) continue;
            // A slot already stopping still matches its handle, but takes no more commands.
            if (slots[i].state == 1) {
                if (q.command == 3) Stop(slots[i], mask[i]);
                if (q.command == 2) Update(slots[i], mask[i], q);
            }
            break;
        }
    }
    D_80092828 = write;

    // Comes after the ring, so sounds started in this batch are stopped as well.
    if (D_8009283C) {
        for (s32 i = 0; i < kSlots; ++i)
            if (slots[i].state == 1) Stop(slots[i], mask[i]);
        D_8009283C = 0;
    }

    for (s32 i = 0; i < kSlots; ++i)
        if (mask[i] && slots[i].state == 1) Apply(slots[i], mask[i]);
}

}  // extern "C"
