// Every racer's built-in charge gun: held, it charges a glow on the bike's
// front and a rising tone; released, it fires a shot whose kind is the level
// reached. A quick second press turns on repeat mode, which fires by itself
// each time the charge reaches the previous shot's level.
#include <algorithm>
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/weapons/flash_glow.h"
#include "game/weapons/weapons.h"
#include "port/log/log.h"
#include "port/testmode/testmode.h"
#include "zp2_data.h"

namespace {

constexpr s32 kTicksPerLevel = 16;
// The idle time set after a repeat run, 10, must stay above the window of 9, or the next press
// would turn repeat on again.
constexpr s32 kRepeatWindow = 9, kIdleAfterRepeat = 10, kRepeatLead = 12;
constexpr s32 kHighestLevel = 4;  // shot kinds 0 to 4 are the gun's
constexpr s32 kBikes = 20;
constexpr f32 kDrain = 0.15625f;
constexpr u32 kNoDrainCheat = 0x100;
constexpr s32 kChargeTone = 74;
constexpr s32 kToneFade = 4096;
constexpr f32 kSpawnScale = 0.05f;

MainGun& Gun(u32 object) { return *GamePtr<MainGun>(object); }
RacerState& Racer(u32 racer) { return *GamePtr<RacerState>(racer); }


// The table is ROM data: a level above 4 would fire shot kinds that are not
// the gun's, and a bike outside the table reads past it.
s32 MaxLevel(const RacerState& r) {
    const s32 bike = r.bikeData != 0 ? *GamePtr<s32>(r.bikeData + 32) : -1;
    if (bike < 0 || bike >= kBikes) {
        // sSaidRace holds the race of the last message, so a bike without a table entry is logged
        // once a race and not for every gun made in it.
        static s32 sSaidRace = -1;
        const s32 race = zp2_race_starts(nullptr);
        if (sSaidRace != race) zp2_log("[zp2] bike %d has no gun level\n", int(bike));
        sSaidRace = race;
        return kHighestLevel;
    }
    return std::clamp(s32(D_80160258[bike]), 0, kHighestLevel);
}

void SetScale(MainGun& g, f32 s) { g.glowScale[0] = g.glowScale[1] = g.glowScale[2] = s; }

// n is the level before the cap, so the drain stops once the charge reaches maxLevel: with
// maxLevel 2 it ends at charge 32, though the charge goes on counting. Sixteen draining ticks cost
// 2.5 energy.
bool Drains(s32 n, const MainGun& g) {
    return D_8017C958 == 0 && D_80182EA8.setup.mode != 2 && (D_80092B88 & kNoDrainCheat) == 0 && n < g.maxLevel;
}

// charge and level are left alone here: the level names the shot kind, and a non-zero charge keeps
// the glow drawn while Tick shrinks it.
void Fire(MainGun& g, u32 racer) {
    g.state = GUN_RECOVERING;
    func_8010D09C(racer, 0, g.level, 0);
    if (Racer(racer).rearGun != 0) func_8010D09C(racer, 0, g.level, 1);
}

void Charge(MainGun& g, u32 racer) {
    g.charge += 1;
    const s32 n = g.charge / kTicksPerLevel;
    g.level = std::min(n, g.maxLevel);
    if (Drains(n, g)) Racer(racer).gunEnergy -= kDrain;
    f32* s = g.glowScale;
    // The glow grows tall at level 0, widens at level 1, evens out at level 2 and swells on both
    // axes above that. The third scale stays at its spawn value.
    switch (g.level) {
    case 0:
        s[0] = func_80058A00(s[0], 0.025f, 512.0f);
        s[1] = func_80058A00(s[1], 0.075f, 512.0f);
        break;
    case 1:
        s[0] = func_80058A00(s[0], 0.075f, 512.0f);
        s[1] = func_80058A00(s[1], 0.025f, 512.0f);
        break;
    case 2:
        s[1] = func_80058A00(s[1], 0.075f, 512.0f);
        break;
    default:
        s[0] = s[1] = func_80058A00(s[1], 0.1f, 512.0f);
        break;
    }
    g.scroll[0] += 4;
    g.scroll[1] = std::min(g.scroll[1] + 8, 0);
    g.scroll[3] += g.level + 2;
    // Outside repeat mode the level reached is remembered. In repeat mode it is the goal: for
    // level 2 the gun fires at charge 16 * 2 + 12 = 44, short of the 48 that would make level 3.
    if (g.repeat == 0)
        g.repeatLevel = g.level;
    else if (g.charge >= kTicksPerLevel * g.repeatLevel + kRepeatLead)
        Fire(g, racer);
}

void Tick(MainGun& g, u32 racer) {
    switch (g.state) {
    case GUN_IDLE:
        g.idleTicks += 1;
        if (g.trigger == 0) break;
        g.state = GUN_CHARGING;
        g.scroll[0] = 0;
        g.scroll[1] = -64;
        g.scroll[2] = 0;
        g.scroll[3] = 64;
        g.level = 0;
        SetScale(g, kSpawnScale);
        g.charge += 1;
        // idleTicks already counts this tick, so a press on the ninth idle tick still starts
        // repeat mode and one on the tenth does not.
        if (g.idleTicks <= kRepeatWindow) g.repeat = 1;
        g.idleTicks = 0;
        break;
    case GUN_CHARGING:
        if (g.trigger != 0) {
            Charge(g, racer);
            break;
        }
        if (g.repeat != 0) {
            // Letting go ends repeat mode, so recovery leads back to GUN_IDLE, with an idle count
            // too high for the next press to start another repeat run.
            g.repeat = 0;
            g.idleTicks = kIdleAfterRepeat;
        }
        Fire(g, racer);
        break;
    case GUN_RECOVERING:
        for (f32& s : g.glowScale) s = func_80058A00(s, 0.01f, 1024.0f);
        // Recovery waits for the glow to shrink. The test value lies above the 0.01 it is heading
        // for, so the exact target need not be reached.
        if (g.glowScale[0] > 0.02f) break;
        g.charge = 0;
        if (g.repeat != 0 && g.trigger != 0) {
            g.state = GUN_CHARGING;
            SetScale(g, kSpawnScale);
        } else {
            if (g.repeat != 0) g.idleTicks = kIdleAfterRepeat;
            g.state = GUN_IDLE;
            g.repeat = 0;
        }
        break;
    default:
        break;
    }
}

void Tone(MainGun& g, u32 racer, s32 ticks) {
    if (Racer(racer).view != 0 && g.state == GUN_CHARGING) {
        // f is the level with its fraction, capped at maxLevel. At charge 24 and maxLevel 4 it is
        // 1.5, which gives volume 61000 and a pitch near 0.714; the sine term is zero at whole and
        // half levels.
        const f32 f = std::min(f32(g.charge) / f32(kTicksPerLevel), f32(g.maxLevel));
        g.pitch = f / 7.0f + 0.5f + std::sin(2.0f * f32(M_PI) * f) * 0.0227364f;
        g.volume = s32(f * 14000.0f + 40000.0f);
    } else {
        g.volume = std::max(g.volume - kToneFade * ticks, 0);
    }
    if (g.volume <= 0) {
        if (g.sound != 0) func_8005CE14(g.sound);
        g.sound = 0;
    } else {
        func_8005E09C(racer, kChargeTone, g.volume, GameWord(&g.sound), g.pitch);
    }
}

constexpr u32 kLevelColours[5] = {0xFF00FFFF, 0x0000FFFF, 0x00FF00FF, 0xFFFF00FF, 0xFF0000FF};

}  // namespace

extern "C" {

void func_80130C38(u32 viewRecord, u32 object, s32) {
    MainGun& g = Gun(object);
    const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
    // The reserved size must cover what is written below: the end command, plus the glow's
    // commands whenever there is a charge.
    const s32 commands = g.charge != 0 ? kFlashGlowCommands + 1 : 1;
    const u32 at = EmitData(8u * u32(commands));
    g.h.displayList = at != 0 ? at : SubListEnd();
    if (at == 0) return;
    SubList list(at, commands);
    // Without a matrix this frame the glow is left out.
    const u32 matrix = g.charge != 0 ? EmitMatrixSlots(1) : 0;
    if (matrix != 0) {
        func_80056C2C(GameWord(g.glowMatrix), matrix, g.h.pos[0] - view.pos[0], g.h.pos[1] - view.pos[1],
                      g.h.pos[2] - view.pos[2]);
        FlashGlow(list, matrix, kLevelColours[std::clamp(g.level, 0, 4)], g.scroll);
    }
    list.Put(kSubEndList, 0);
}

u32 func_801304A8(u32 racer) {
    const u32 object = func_800978BC(sizeof(MainGun));
    if (object == 0) return 0;
    MainGun& g = Gun(object);
    // The header from func_800978BC is kept across the reset, which would otherwise wipe it along
    // with the gun's own fields.
    const GameObject head = g.h;
    g = {};
    g.h = head;
    g.h.update = GameWord(reinterpret_cast<const void*>(&func_801305CC));
    g.h.draw = GameWord(reinterpret_cast<const void*>(&func_80130C38));
    g.h.flags |= OBJ_DEFERRED | OBJ_NO_FACING_TEST | OBJ_USE_VIEW_MASK;
    std::copy(Racer(racer).frontPoint, Racer(racer).frontPoint + 3, g.h.pos);
    g.racer = racer;
    SetScale(g, kSpawnScale);
    g.scroll[0] = -64;
    g.scroll[1] = -128;
    g.maxLevel = MaxLevel(Racer(racer));
    g.pitch = 1.0f;
    return object;
}

void func_801305CC(u32 object, u32) {
    MainGun& g = Gun(object);
    const u32 racer = g.racer;
    const RacerState& r = Racer(racer);
    const bool rider = r.model == 0 || *GamePtr<u32>(r.model) == 0;
    const f32 a = rider ? 50.0f : 10.0f, b = rider ? 10.0f : 30.0f;
    for (s32 k = 0; k < 3; ++k) g.h.pos[k] = r.frontPoint[k] + a * r.up[k] + b * r.heading[k];
    const s32 ticks = D_8017CC58;
    for (s32 t = 0; t < ticks; ++t) Tick(g, racer);
    Tone(g, racer, ticks);
    // The trigger lasts one update, so it must be set again before the next one for the charge to
    // go on.
    g.trigger = 0;
    func_80097954(object);
    if (g.h.viewMask != 0) {
        func_80058294(GameWord(g.glowMatrix), -r.heading[0], -r.heading[1], -r.heading[2], r.up[0], r.up[1], r.up[2]);
        // Each of the first three rows is scaled by its own factor, so the glow stretches along
        // its own axes and the translation row is not touched.
        for (s32 row = 0; row < 3; ++row)
            for (s32 col = 0; col < 4; ++col) g.glowMatrix[row][col] *= g.glowScale[row];
    }
}

}  // extern "C"
