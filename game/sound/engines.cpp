// Engine sounds: four looping voices per human player's bike, following its
// engine level, the camera and the surroundings; one simpler voice for each of
// up to four computer racers nearest the cameras, faded in and out; and the
// bike-selection page's preview set, whose levels the page drives.
#include <algorithm>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/sound/sound.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

// func_8005E5A4 sets up the voice sets and computer slots, and func_8005E8AC then runs them each
// frame. For a human set, the racer's rev, boost and view give four levels and pitches, which Keep
// turns into sound requests. Computer slots follow the racers marked as nearest, and change racer
// only when faded out. Handles persist between calls, so voices are updated rather than restarted.
// The preview uses set 0 alone, with levels supplied through func_8005F5B0.
constexpr s32 kNoVoice = -1;
constexpr u32 kShipsCheat = 0x400;
constexpr s32 kDemoRace = 14, kDroneTargets = 2;
constexpr s32 kComputerSound = 7;
constexpr s32 kRacers = 8;

bool Ships() { return (D_80092B88 & kShipsCheat) != 0 && D_8017C958 == 0; }
// Capped at 8 because MarkNearestComputers fills fixed arrays of that size.
s32 RacerCount() { return std::min(D_80091968, kRacers); }

// The voice's sound stays found while it plays or waits in the ring; else a new one.
void Keep(u32& handle, s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch) {
    // The three zero addresses ask only whether the sound exists. An update carries no sound
    // number, so a different one takes effect only when a new sound is started.
    if (handle && func_8005CE68(handle, 0, 0, 0))
        func_8005CD90(handle, volume, pan, mix, pitch);
    else
        handle = func_8005CCE0(sound, volume, pan, mix, pitch);
}

struct Heard {
    f32 pitch;
    s32 volume, pan, mix;
};
// View 0 makes func_8005D9BC choose the nearest view and write its results back into h. Out of
// range the volume becomes 0, so callers can ignore the result and keep a silent voice.
bool HeardFromNearest(Heard& h, const RacerState& racer) {
    return func_8005D9BC(GameWord(&h.pitch), GameWord(&h.volume), GameWord(&h.pan), GameWord(&h.mix), 0,
                         GameWord(racer.position), GameWord(racer.velocity)) != 0;
}

void StartRaceSet(EngineVoiceSet& set, s32 player) {
    // Cleared first, so each early return below leaves a set that UpdateHumanSet skips. The old
    // handles are forgotten here, not stopped.
    for (s32 j = 0; j < 4; ++j) {
        set.level[j] = 0;
        set.handle[j] = 0;
        set.sound[j] = kNoVoice;
    }
    const u32 choice = D_80182EA8.setup.players[player];
    if (!choice) return;  // no choice record: no bike to sound
    const s32 bike = GamePtr<ProfileRecord>(choice)->model;
    if (bike < 0 || bike > 12) return;
    if (Ships()) {
        set.sound[1] = 1;
        set.sound[3] = 75;
        return;
    }
    set.sound[0] = 0;
    set.sound[1] = 1;
    set.sound[2] = 2;
    set.sound[3] = 3 + D_80092B48[bike];
}

void UpdateHumanSet(s32 i) {
    EngineVoiceSet& set = D_80181588[i];
    const RacerState& racer = D_80170880[i];
    const bool arena = D_8017C958 != 0;
    const bool ships = Ships();

    // Without a view, mode 2 sends the racer to the nearest-view branch further down.
    s32 mode = 2;
    f32 echo = 0.0f;
    if (racer.view) {
        const ViewRecord& view = *GamePtr<ViewRecord>(racer.view);
        mode = view.mode;
        echo = f32(view.echo) / 256.0f;
    }
    const f32 s = racer.rev;

    const s32 motion = racer.frontHit.kind;
    f32 l1 = 0.0f;
    // Rises quickly, then fades as rev grows: rev 16 gives 0.5 * 0.97 = 0.48, rev 256 gives 0.6 *
    // 0.5 = 0.3, and 512 or more gives 0.
    if (motion == 0 || motion == 1 || motion == 14) l1 = std::min(s / 32.0f, 0.6f) * std::max(1.0f - s / 512.0f, 0.0f);
    f32 l2 = 0.25f;
    const f32 t1 = racer.accelerateHeld == 0 ? 0.9f : 1.2f;
    const f32 t2 = racer.accelerateHeld == 0 ? 0.25f : 0.6f;
    // Zero up to rev 9.6. At rev 64 with the accelerator held it is 0.85 * 1.2 = 1.02.
    f32 l4 = std::max(std::min(s / 64.0f - 0.15f, 2.0f), 0.0f) * t1;
    if (ships) l4 *= 0.75f;
    f32 g = t2;
    // Echo brings the third voice forward: at 1.0 the other three are divided by 1.1 while g grows
    // by half.
    if (echo > 0.0f) {
        const f32 k = 1.0f + 0.1f * echo;
        l4 /= k;
        l2 /= k;
        l1 /= k;
        g *= 1.0f + 0.5f * echo;
    }
    f32 l3 = racer.boost / 3.0f + g;
    if (arena) {
        l2 *= 0.25f;
    } else if (D_80181648 >= 2) {
        l2 *= 0.9f;
        l1 *= 0.9f;
        l3 *= 0.9f;
    }
    if (mode == 1) {
        l2 *= 0.3f;
        l1 *= 1.5f;
        l3 *= 0.8f;
        l4 *= 0.9f;
    }
    // At 1.0 the third and fourth voices are silent, and the first two are raised by a half and a
    // quarter.
    const f32 hush = racer.speedEffect;
    if (hush != 0.0f) {
        l3 *= 1.0f - hush;
        l4 *= 1.0f - hush;
        l2 *= 1.0f + 0.25f * hush;
        l1 *= 1.0f + 0.5f * hush;
    }
    set.level[0] = Zp2FloatToS32(std::min(l1, 1.0f) * 65536.0f);
    set.level[1] = Zp2FloatToS32(l2 * 65536.0f);
    set.level[2] = Zp2FloatToS32(l3 * 65536.0f);
    set.level[3] = Zp2FloatToS32(l4 * 65536.0f);

    // A wrecked bike loses 256 of 65536 per count, so it is silent at a count of 256.
    Heard h{1.0f, racer.state == kRacerOut ? 0 : racer.state == kRacerWrecked ? 0x10000 - racer.wreckCount * 256 : 0x10000, 64, 0};
    // A racer still running and seen through its own view skips distance and relative motion. Its
    // pan is the centre, 64, plus the offset of its pane.
    if (racer.finished == 0 && mode != 4 && mode != 2) {
        h.pan = std::clamp(D_80092A94[D_80091E5C * 4 + i] + 64, 0, 127);
        h.mix = Zp2FloatToS32(echo / 4.0f);
    } else {
        HeardFromNearest(h, racer);
    }

    f32 p[4];
    // In the arena the second and fourth pitches start higher but climb more slowly: at rev 100
    // the second is 1.0 there and 1.2 elsewhere.
    if (arena) {
        p[0] = s / 256.0f + 0.4f;
        p[1] = 0.005f * s + 0.5f;
        p[2] = s / 256.0f + 1.2f;
        p[3] = s * 0.0055555557f + 0.7f;
    } else {
        p[0] = s / 256.0f + 0.4f;
        p[1] = 0.01f * s + 0.2f;
        p[2] = s / 256.0f + 0.9f;
        p[3] = 0.0125f * s + 0.15f;
        if (ships) p[3] *= 0.75f;
    }
    for (s32 j = 0; j < 4; ++j) {
        if (set.sound[j] == kNoVoice) continue;
        const f32 pitch = std::min(p[j], 2.0f) * h.pitch;
        // In single precision: as integers the product passes 2^31.
        const s32 volume = Zp2FloatToS32(f32(set.level[j]) * f32(h.volume) * 1.8181818e-5f);
        // Level and volume both at 65536 give 65536 * 65536 / 55000, about 78090.
        Keep(set.handle[j], set.sound[j], volume, h.pan, h.mix, pitch);
    }
}

// Marks the computer racers nearest the views' look-at points as audible.
void MarkNearestComputers() {
    const s32 humans = D_80173C28, racers = RacerCount();
    s32 order[kRacers];
    f32 key[kRacers];
    s32 n = 0;
    for (s32 r = std::max(humans, 0); r < racers; ++r) {
        const RacerState& racer = D_80170880[r];
        if (!racer.model || GameLoad32(racer.model) == 0) continue;
        f32 nearest = 281474976710656.0f;  // 2^48
        // Squared distances are enough, as only their order matters.
        for (s32 v = 0; v < D_8017C950; ++v) {
            const f32* at = D_80090EA0[v].lookAt;
            const f32 dx = at[0] - racer.position[0], dy = at[1] - racer.position[1], dz = at[2] - racer.position[2];
            const f32 d = dx * dx + dy * dy + dz * dz;
            if (d < nearest) nearest = d;
        }
        order[n] = r;
        key[n] = nearest;
        ++n;
    }
    // rank sorts positions in key, and order turns them back into racer numbers. With two slots
    // and racers 2, 3 and 4 at keys 9, 4 and 1, racers 4 and 3 are marked. Ties go to the lower
    // number.
    s32 rank[kRacers];
    for (s32 i = 0; i < n; ++i) rank[i] = i;
    std::stable_sort(rank, rank + n, [&](s32 a, s32 b) { return key[a] < key[b]; });
    for (s32 i = 0; i < n; ++i) D_80181688[order[rank[i]]] = i < D_8018164C ? 1 : 0;
}

void UpdateComputerSlots() {
    if (RacerCount() > D_80173C28) MarkNearestComputers();
    for (s32 slot = 0; slot < D_8018164C; ++slot) {
        s32& r = D_80181668[slot];
        s32& fade = D_80181678[slot];
        // The slot changes racer only once its voice has faded to nothing, so the jump is not
        // heard. r refers to the slot's own entry and the loop runs on after a match, so the
        // highest-numbered marked racer without a slot wins.
        if (!D_80181688[r] && fade <= 0) {
            for (s32 c = 0; c < RacerCount(); ++c) {
                if (!D_80181688[c]) continue;
                bool held = false;
                for (s32 t = 0; t < D_8018164C; ++t) held = held || D_80181668[t] == c;
                if (!held) r = c;
            }
        }
        const RacerState& racer = D_80170880[r];
        const f32 s = racer.rev;
        const f32 steps = s / 112.0f;
        Heard h{steps > 2.0f ? 2.15f : steps + 0.15f, Zp2FloatToS32(std::min(s * 4096.0f, 65536.0f)), 64, 0};
        if (racer.state == kRacerOut) h.volume = 0;
        else if (racer.state == kRacerWrecked) h.volume = (256 - racer.wreckCount) * h.volume / 256;
        // Takes eight calls to go from silent to full, or back.
        fade = D_80181688[r] ? std::min(fade + 32, 256) : std::max(fade - 32, 0);
        HeardFromNearest(h, racer);
        Keep(D_80181658[slot], kComputerSound, fade * h.volume / 256, h.pan, h.mix, h.pitch);
    }
}

}  // namespace

extern "C" {

void func_8005E5A4(s32 preview) {
    if (preview) {
        D_80181648 = 1;
        EngineVoiceSet& set = D_80181588[0];
        const s32 sounds[4] = {0, 1, 2, 5};
        for (s32 j = 0; j < 4; ++j) {
            set.level[j] = 0;
            // Marks the voice as absent for UpdateHumanSet, leaving the preview's volumes to
            // func_8005F5B0.
            set.sound[j] = kNoVoice;
            set.handle[j] = func_8005CCE0(sounds[j], 0, 64, 0, 0.1f);
        }
        return;
    }
    const s32 humans = D_80173C28;
    const s32 sets = D_80182EA8.setup.mode == kDemoRace ? 4 : std::min(humans, 4);
    D_80181648 = std::max(sets, 0);
    for (s32 i = 0; i < D_80181648; ++i) StartRaceSet(D_80181588[i], i);

    for (s32& flag : D_80181688) flag = 0;
    const s32 mode = D_80182EA8.setup.mode;
    const s32 first = std::max(humans, 0);
    s32 slots = 0;
    // Humans and computer slots together make at most four here: one human among six racers gives
    // min(3, 5) = 3 slots.
    if (mode != kDemoRace && mode != kDroneTargets) slots = std::max(std::min(4 - first, D_80091968 - first), 0);
    D_8018164C = slots;
    for (s32 s = 0; s < slots; ++s) {
        D_80181668[s] = first + s;
        D_80181678[s] = 0;
        D_80181658[s] = 0;
    }
}

void func_8005E8AC() {
    for (s32 i = 0; i < D_80181648; ++i) UpdateHumanSet(i);
    if (D_8018164C > 0) UpdateComputerSlots();
}

void func_8005F528() {
    // Voices never started hold handle 0, which matches no playing slot in the service.
    for (s32 i = 0; i < D_80181648; ++i)
        for (const u32 handle : D_80181588[i].handle) func_8005CE14(handle);
}

void func_8005F5B0(s32, s32 pan, f32 level0, f32 level1, f32 level2, f32 level3, f32 pitch) {
    f32 levels[4] = {level0, level1, level2, level3};
    // When the levels add up to more than 2, they are scaled so the sum is 2. Four levels of 1.0
    // give m = 2, so each becomes 0.5 and is sent as 38400.
    const f32 m = (level0 + level1 + level2 + level3) * 0.5f;
    EngineVoiceSet& set = D_80181588[0];
    for (s32 j = 0; j < 4; ++j) {
        if (m > 1.0f) levels[j] /= m;
        set.level[j] = Zp2FloatToS32(levels[j] * 76800.0f);
        func_8005CD90(set.handle[j], set.level[j], pan, 0, pitch);
    }
}

}  // extern "C"
