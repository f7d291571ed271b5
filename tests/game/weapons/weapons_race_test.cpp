// A race of eight computer racers on the kit's ring with every weapon family:
// each racer is handed codes on a seeded schedule and presses fire through
// its pad, through the real race loop, object pass, effect and shot pools and
// the object draw pass of four views. Every family fires, blasts take energy, the pools
// empty again, no record holds NaN, and two runs in fresh children agree to
// the byte; also under 3 ticks a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/weapons/weapons.h"
#include "tests/support/child_process.h"
#include "tests/support/game_thread.h"
#include "tests/support/object_list.h"
#include "tests/support/race_kit.h"
#include "tests/support/sine_table.h"

// Resources and the route services the kit leaves out: no model or texture
// is loaded, and the tracker keeps its place.
ZP2_FAKE(u32, func_800ABD7C, (u32 id), (id))
ZP2_FAKE(u32, func_800ABE68, (u32 id), (id))
ZP2_FAKE(void, func_800F0600, (u32 tracker, u32 point, u32 a, u32 b, u32 c, s32 side, s32 setLap),
         (tracker, point, a, b, c, side, setLap))
ZP2_FAKE(s32, func_800F246C, (u32 racer, s32 section), (racer, section))

namespace {

using racekit::Ring;
using zp2test::ChildChecks;
using zp2test::TestWord;

constexpr u32 kData = 0x200000, kMainList = 0x280000, kPool = 0x300000;
constexpr int kRacers = 8;
constexpr s32 kCodes[] = {0, 4, 7, 12, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
constexpr int kFamilies = int(sizeof kCodes / sizeof kCodes[0]);
constexpr int kFrames = 5000, kQuietFrames = 1500;

u64 Fnv(u64 h, const void* p, size_t n) {
    const u8* b = static_cast<const u8*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001B3ull;
    return h;
}

// The NaN an operation on the host makes, in either sign, anywhere in a record.
bool HasNaN(const void* p, size_t bytes) {
    const u32* w = static_cast<const u32*>(p);
    for (size_t i = 0; i < bytes / 4; ++i)
        if (w[i] == 0x7FC00000u || w[i] == 0xFFC00000u) return true;
    return false;
}

struct Outcome {
    std::set<s32> fired;  // the racers' fired codes seen
    std::set<s32> effects;  // effect types seen in the pool
    bool shots = false, blasted = false, nan = false;
    s32 freeEffects = 0, activeShots = 0;
    u64 digest = 0xCBF29CE484222325ull;
};

Outcome RunRace(s32 ticks) {
    Outcome out;
    racekit::ResetFakes();
    zp2test::InstallSineTable();
    const Ring ring = racekit::BuildRing();
    std::memset(D_80170880, 0, sizeof D_80170880);
    std::memset(D_80090EA0, 0, sizeof D_80090EA0);
    racekit::RaceOptions o;
    o.humans = 0;
    racekit::SetUpRace(o);
    D_8017C958 = 1;  // no staged start: the race is on from the first frame
    zp2test::NewObjectList();
    func_800FF8E0();
    func_8010B8C8();
    for (int n = 0; n < kRacers; ++n)
        racekit::PlaceRacer(ring, n, 4 * (n / 2), n % 2 == 0 ? -100.0f : 100.0f, kRacerComputer);  // in pairs
    for (f32& f : D_8014D758) f = 1.0f;  // damage factors by bike
    for (int n = 0; n < kRacers; ++n) {
        RacerState& r = D_80170880[n];
        const u32 w = GameWord(&r);
        func_800FE2D8(w);
        func_8012EB58(w);
        r.shadow = func_801262B0(w);
        func_80137BCC(w);
    }
    for (s32 v = 0; v < 4; ++v) racekit::PlaceView(v, 2 * v);
    D_80174C14 = 4;
    for (int d = 0; d < 20; ++d) D_8015BA34[d] = D_8015BA88[d] = D_8015B9E0[d] = D_8015BADC[d] = 1024;
    for (s32 c = 0; c < 31; ++c) D_8014D5B8[2 * c + 1] = 1;
    for (s32 l = 0; l < 5; ++l) D_8015BEA0[l] = f32((2 << l) - 1);  // the Homing Missile's racks by level
    D_8017CC58 = ticks;
    D_80173CC0 = TestWord(kMainList);
    D_8017C7F0 = TestWord(kPool);
    const u16 fire = racekit::ButtonOf(kControlFire);
    int next[kRacers];
    u32 seed = 0x2545F491u;
    for (int n = 0; n < kRacers; ++n) next[n] = (3 * n) % kFamilies;
    for (int frame = 0; frame < kFrames + kQuietFrames; ++frame) {
        const bool handing = frame < kFrames;
        for (int n = 0; n < kRacers; ++n) {
            RacerState& r = D_80170880[n];
            const WeaponHolder* h = r.holder != 0 ? GamePtr<WeaponHolder>(r.holder) : nullptr;
            seed = seed * 1664525u + 1013904223u;
            if (handing && h != nullptr && h->state == HOLDER_IDLE && r.pendingCode == -1 && (seed >> 28) == 0) {
                func_801114B0(GameWord(&r), kCodes[next[n]]);
                next[n] = (next[n] + 1) % kFamilies;
            }
            racekit::Hold(n, handing && (frame + n) % 4 == 0 ? fire : 0, 0, 0, true);
            if (r.firedCode >= 0 && r.firedCode <= 30) out.fired.insert(r.firedCode);
            if (r.energy < 100.0f) out.blasted = true;
        }
        racekit::Step({22});
        for (u32 e = D_80164918; e != 0; e = GamePtr<EffectSlot>(e)->next) out.effects.insert(GamePtr<EffectSlot>(e)->type);
        if (D_8016B66E > 0) out.shots = true;
        D_80178690 = TestWord(kData);
        D_8017C118 = 0;
        for (s32 v = 0; v < 4; ++v) {
            const u32 start = D_80173CC0;
            func_800974CC(v, frame & 1);
            const u32 commands = (D_80173CC0 - start) / 8;
            D_80173CC0 = start;
            out.digest = Fnv(out.digest, &commands, sizeof commands);
        }
        if (HasNaN(D_80170880, sizeof D_80170880) || HasNaN(D_80168FC0, sizeof D_80168FC0)) out.nan = true;
        for (u32 e = D_80164918; e != 0; e = GamePtr<EffectSlot>(e)->next)
            if (HasNaN(GamePtr<EffectSlot>(e), sizeof(EffectSlot))) out.nan = true;
    }
    out.freeEffects = D_80168EA8;
    out.activeShots = D_8016B66E;
    out.digest = Fnv(out.digest, D_80170880, sizeof D_80170880);
    out.digest = Fnv(out.digest, D_80168FC0, sizeof D_80168FC0);
    return out;
}

std::string Describe(const Outcome& o) {
    std::string s = "fired";
    for (s32 c : o.fired) s += " " + std::to_string(c);
    s += "; effects";
    for (s32 t : o.effects) s += " " + std::to_string(t);
    char tail[160];
    std::snprintf(tail, sizeof tail, "; shots %d blasted %d nan %d free %d active %d digest %016llx", o.shots,
                  o.blasted, o.nan, o.freeEffects, o.activeShots, static_cast<unsigned long long>(o.digest));
    return s + tail;
}

zp2test::ChildResult Race(s32 ticks) {
    return zp2test::RunInChild([ticks] {
        return zp2test::CallOnGameThread(
            [ticks] {
                const Outcome o = RunRace(ticks);
                std::printf("%s\n", Describe(o).c_str());
                std::fflush(stdout);
                ChildChecks check;
                for (s32 c : kCodes) {
                    check.Case("code " + std::to_string(c));
                    // A Quill Warp is used up as 16; the Power Shield and the
                    // codes marked used at the press all reach +808.
                    const s32 seen = c == 15 ? 16 : c;
                    CHILD_CHECK(check, o.fired.count(seen) == 1 || o.fired.count(c) == 1 || o.effects.count(c) == 1);
                }
                check.Case("the pools");
                CHILD_CHECK(check, o.shots);
                CHILD_CHECK(check, o.blasted);
                // Explosions of every size went off.
                for (s32 t : {55, 56, 57}) CHILD_CHECK(check, o.effects.count(t) == 1);
                CHILD_CHECK(check, !o.nan);
                CHILD_CHECK_EQ(check, o.freeEffects, 25);
                CHILD_CHECK_EQ(check, o.activeShots, 0);
                return check.Failures();
            },
            1);
    });
}

std::string DigestOf(const std::string& out) {
    const size_t at = out.find("digest ");
    return at == std::string::npos ? std::string() : out.substr(at + 7, 16);
}

TEST(WeaponsRace, EveryFamilyFiresInARaceAndTwoRunsAgree) {
    const auto a = Race(2);
    EXPECT_EQ(a.exitCode, 0) << a.out << a.err;
    const auto b = Race(2);
    EXPECT_EQ(b.exitCode, 0) << b.out << b.err;
    EXPECT_FALSE(DigestOf(a.out).empty()) << a.out;
    EXPECT_EQ(DigestOf(a.out), DigestOf(b.out));
}

TEST(WeaponsRace, EveryFamilyFiresAtThreeTicksAFrame) {
    const auto a = Race(3);
    EXPECT_EQ(a.exitCode, 0) << a.out << a.err;
    const auto b = Race(3);
    EXPECT_EQ(DigestOf(a.out), DigestOf(b.out));
}

}  // namespace
