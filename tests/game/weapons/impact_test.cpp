// The impact and the racer's impact object: what a hit takes and plays, the
// contact response's recharges and scrapes, the glow and shell timelines, the
// sounds and the shell's draw by detail level.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "game/weapons/weapons.h"
#include "tests/support/race_kit.h"
#include "zp2_data.h"

// Sounds reads id, volume and pitch from places 1, 2 and 3 of this recorded call, so the order of
// the argument list matters to the voice checks below.
ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
ZP2_FAKE(u32, func_800ABD7C, (u32 id), (id))

// A looping sound on a racer: recorded, and its handle word given a handle.
extern "C" void func_8005E09C(u32 racer, s32 sound, s32 volume, u32 handle, f32 pitch) {
    // The handle comes before the pitch here, so the pitch is recorded at place 4, one further
    // along than in func_8005E04C. The handle written back is 0x500 plus the sound id, never 0 for
    // the ids used here: sound 76 gets 0x54C, which the stop check later looks for.
    zp2test::RecordCall("func_8005E09C", zp2test::CallArgs(racer, sound, volume, handle, pitch));
    *GamePtr<u32>(handle) = 0x500u + u32(sound);
}

namespace {
// The answer given to the draw code when it asks whether detail levels are switched off. SetUp
// puts it back to 0 because it outlives a single test.
int sNoLod = 0;
}
// The name follows the linker's --wrap convention, by which calls to zp2_no_lod arrive here
// instead, so a test can change the answer between two draws.
extern "C" int __wrap_zp2_no_lod(void) { return sNoLod; }

namespace {

using zp2test::DlCommand;
using zp2test::TestWord;
using zp2test::WatchedCalls;

// Offsets handed to TestWord, spaced so the areas do not run into each other: three floats at
// kVector, a class record read up to its sixth float, three mesh words 8 bytes apart, then the
// sub-list space and the matrix pool.
constexpr u32 kVector = 0x1000, kClass = 0x1100, kMeshes = 0x1200, kData = 0x10000, kPool = 0x20000;
// These two are only passed through and compared as words; nothing in these tests reads texels
// behind them.
constexpr u32 kGlowTexture = 0x80123450, kShellTexture = 0x80234560;
// 0.75 is exact in binary, so results such as 100 - 0.75 can be compared with EXPECT_EQ and need
// no tolerance.
constexpr f32 kScrapeDamage = 0.75f;

// One played sound, with the racer and the handle left out, since the checks compare just these
// three values.
struct Sound {
    s32 id;
    s32 volume;
    f32 pitch;
};

// Recorded arguments are integer words, so the pitch comes back by reinterpreting the low 32 bits
// as a float, not by converting the number. Its place depends on the call: 3 for the one-shot
// sound and 4 for the looping one, where the handle sits in between.
std::vector<Sound> Sounds(const char* name) {
    std::vector<Sound> out;
    for (const auto& c : WatchedCalls(name))
        out.push_back({s32(c.args[1]), s32(c.args[2]), std::bit_cast<f32>(u32(c.args[std::string(name) == "func_8005E04C" ? 3 : 4]))});
    return out;
}

// Looks at the one-shot call alone, so humming and recharge loops never show up among the voices.
std::vector<s32> VoiceIds() {
    std::vector<s32> ids;
    for (const Sound& s : Sounds("func_8005E04C")) ids.push_back(s.id);
    return ids;
}

class Impact : public ::testing::Test {
protected:
    // The order matters. The heap is reset before the list head is allocated from it, the race is
    // set up before its globals are overwritten with plain values, and the recorded calls are
    // cleared last so that nothing from the set-up is counted by a test.
    void SetUp() override {
        zp2test::GameCore::ResetHeap();
        D_800B2A20 = 0;
        D_800B2A28 = 0;
        // Created objects need a list to go into, so an empty head is built by hand: allocated,
        // zeroed, then flagged as a head.
        D_8018D328 = func_8004D4A8(sizeof(GameObject));
        std::memset(GamePtr<GameObject>(D_8018D328), 0, sizeof(GameObject));
        GamePtr<GameObject>(D_8018D328)->flags = OBJ_LIST_HEAD;
        racekit::RaceOptions options;
        options.humans = 2;
        racekit::SetUpRace(options);
        std::memset(D_80170880, 0, sizeof D_80170880);
        // With 1 in all the voice bytes a hit plays sound 40 or 42. A test that wants the other
        // voice, 41 or 43, writes a 0 for its rider.
        std::memset(D_80092B38, 1, sizeof D_80092B38);
        std::memset(D_8017CA50, 0, sizeof D_8017CA50);
        std::memset(D_801747D0, 0, sizeof D_801747D0);
        // A factor of 1 on all 20 bikes makes the energy lost equal to the force, also after
        // creation has copied the factor to the racer.
        for (s32 b = 0; b < 20; ++b) D_8014D758[b] = 1.0f;
        D_8017C958 = 0;
        D_8017CC58 = 1;
        // The frame counter starts well above 20. A fresh racer's soundFrame is 0, so its first
        // hit is 1000 frames after the "last" voice and may speak.
        D_80091E74 = 1000;
        D_80091E70 = 0;
        D_80174550 = TestWord(kClass);
        // The sixth float of the class record is the energy one scrape frame takes.
        GamePtr<f32>(TestWord(kClass))[5] = kScrapeDamage;
        sNoLod = 0;
        zp2test::ClearWatchedCalls();
    }

    // Racer n with the kit's bike model (kind 0, a rider) or ship (kind 1),
    // full energy and no contacts.
    static RacerState& Racer(s32 n, u32 kind = 0, s32 bike = 0) {
        RacerState& r = D_80170880[n];
        // Wiping the whole record also forgets the last voice frame, the hit flag and the contact
        // ticks, so loops that call this for each case start afresh.
        std::memset(&r, 0, sizeof r);
        r.player = n;
        // With two humans in the race, racers 0 and 1 are human and racer 2 is a computer racer,
        // which the recharge case without rumble depends on.
        r.state = n < D_80173C28 ? kRacerHuman : kRacerComputer;
        r.model = racekit::Model(kind);
        r.bikeData = racekit::Handling(bike);
        r.damageFactor = 1.0f;
        r.energy = 100.0f;
        r.gunEnergy = 100.0f;
        // Kind 0 is a surface of its own in these tests, so no contact has to be -1; the zero left
        // by the memset would not do.
        r.rearHit.kind = r.frontHit.kind = -1;
        r.up[1] = 1.0f;
        r.heading[2] = 1.0f;
        r.side[0] = 1.0f;
        return r;
    }

    static u32 Word(RacerState& r) { return GameWord(&r); }

    // The rear wheel on a damaging surface.
    static void Scrape(RacerState& r) {
        // The mask holds one bit per kind, 1 << 14 = 0x4000, and both fields must agree for the
        // contact to read as a scrape.
        r.rearHit.kind = 14;
        r.rearHit.kinds = 0x4000;
    }

    // Each call writes the same three floats, so a second vector replaces the first and earlier
    // results must be checked before the next call.
    static u32 Vector(f32 x, f32 y, f32 z) {
        f32* v = GamePtr<f32>(TestWord(kVector));
        v[0] = x;
        v[1] = y;
        v[2] = z;
        return TestWord(kVector);
    }

    // The new object is found through D_800B2A28, which creation must have moved. If creation
    // failed, that word would still name the previous object, hence the check that it changed.
    static ImpactObject& Create(RacerState& r) {
        const u32 before = D_800B2A28;
        EXPECT_EQ(func_800FE2D8(Word(r)), 24u);
        EXPECT_NE(D_800B2A28, before);
        return *GamePtr<ImpactObject>(D_800B2A28);
    }

    static void Update(ImpactObject& o) { func_800FE988(GameWord(&o), 0); }
};

// ---------------------------------------------------------------------------
// The impact.

TEST_F(Impact, OneHitAsATable) {
    // The energy left is the old energy less the size of the force, so -5 costs 5, and it stops at
    // 0. In the arena a force of 10 costs 7. A force of 9 gives voices 40 or 41, a force of 8
    // gives 42 or 43; zero and negative forces set the hit flag but neither speak nor rumble.
    struct Case {
        const char* name;
        f32 force;
        s32 contactKind = 0;
        u32 cheats = 0;
        s32 arena = 0;
        f32 energy = 100.0f;
        u8 voiceByte = 1;
        u32 modelKind = 0;
        f32 wantEnergy;
        std::vector<s32> wantVoices;
        size_t wantRumbles;
        s32 wantHitFlag;
    } kCases[] = {
        {"force 9", 9.0f, 0, 0, 0, 100.0f, 1, 0, 91.0f, {40}, 1, 1},
        {"force 9, second voice", 9.0f, 0, 0, 0, 100.0f, 0, 0, 91.0f, {41}, 1, 1},
        {"force 8", 8.0f, 0, 0, 0, 100.0f, 1, 0, 92.0f, {42}, 1, 1},
        {"force 8, second voice", 8.0f, 0, 0, 0, 100.0f, 0, 0, 92.0f, {43}, 1, 1},
        {"invulnerable", 9.0f, 6, 0, 0, 100.0f, 1, 0, 100.0f, {}, 0, 0},
        {"negative force", -5.0f, 0, 0, 0, 100.0f, 1, 0, 95.0f, {}, 0, 1},
        {"zero force", 0.0f, 0, 0, 0, 100.0f, 1, 0, 100.0f, {}, 0, 1},
        {"Unlimited Shield", 9.0f, 0, 0x100, 0, 100.0f, 1, 0, 100.0f, {40}, 1, 1},
        {"other cheats", 9.0f, 0, 0x80, 0, 100.0f, 1, 0, 91.0f, {40}, 1, 1},
        {"arena", 10.0f, 0, 0, 1, 100.0f, 1, 0, 93.0f, {40}, 1, 1},
        {"energy never below 0", 10.0f, 0, 0, 0, 5.0f, 1, 0, 0.0f, {40}, 1, 1},
        {"a vehicle without a rider has no voice", 9.0f, 0, 0, 0, 100.0f, 1, 1, 91.0f, {}, 1, 1},
    };
    for (const Case& c : kCases) {
        RacerState& r = Racer(0, c.modelKind);
        r.contactKind = c.contactKind;
        r.energy = c.energy;
        // These globals are not part of the racer, so each case writes all of them, or a cheat or
        // the arena would leak into the next row.
        D_80092B88 = c.cheats;
        D_8017C958 = c.arena;
        D_80092B38[0] = c.voiceByte;
        zp2test::ClearWatchedCalls();
        func_800FE714(Word(r), Vector(1.0f, 0.0f, 0.0f), c.force);
        EXPECT_EQ(r.energy, c.wantEnergy) << c.name;
        EXPECT_EQ(VoiceIds(), c.wantVoices) << c.name;
        for (const Sound& v : Sounds("func_8005E04C")) {
            EXPECT_EQ(v.volume, 0x10000) << c.name;  // full, at the recorded pitch
            EXPECT_EQ(v.pitch, 1.0f) << c.name;
        }
        EXPECT_EQ(racekit::Rumble().size(), c.wantRumbles) << c.name;
        EXPECT_EQ(r.hitFlag, c.wantHitFlag) << c.name;
        // The 0x08 event goes together with the rumble, not with the lost energy: Unlimited Shield
        // loses nothing and still raises it.
        EXPECT_EQ((r.eventFlags & 0x08) != 0, c.wantRumbles != 0) << c.name;
        if (c.wantRumbles != 0) {
            EXPECT_EQ(racekit::Rumble()[0].args, (std::vector<uint64_t>{Word(r), 32, 0})) << c.name;
            EXPECT_EQ(r.lastHitFrame, 1000) << c.name;
        }
        // This holds in the invulnerable row too, so the direction is stored even when the hit
        // itself is refused.
        EXPECT_EQ(r.hitVector[0], 1.0f) << c.name;
    }
}

// The vector is passed by address and the replacement is written back through it, so a caller sees
// 0.05 in all three components afterwards.
TEST_F(Impact, AZeroDirectionBecomesASmallOneInTheCallersVectorToo) {
    RacerState& r = Racer(0);
    const u32 v = Vector(0.0f, 0.0f, 0.0f);
    func_800FE714(Word(r), v, 1.0f);
    const f32* got = GamePtr<f32>(v);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i], 0.05f);
        EXPECT_EQ(r.hitVector[i], 0.05f);
    }
    // Only an exact zero is replaced.
    const u32 w = Vector(0.0f, -0.0001f, 0.0f);
    // One tiny negative component is enough to keep the vector as it is: y stays at -0.0001 and x
    // stays at 0 instead of turning into 0.05.
    func_800FE714(Word(r), w, 1.0f);
    EXPECT_EQ(GamePtr<f32>(w)[1], -0.0001f);
    EXPECT_EQ(GamePtr<f32>(w)[0], 0.0f);
}

TEST_F(Impact, TheDamageIsTheForceTimesTheRacersFactor) {
    RacerState& r = Racer(0);
    r.damageFactor = 0.5f;
    func_800FE714(Word(r), Vector(1, 0, 0), 9.0f);
    // 9 * 0.5 = 4.5 is taken from 100.
    EXPECT_EQ(r.energy, 95.5f);
}

// The comparison is strict: at 1020 the gap is 20 and the rider stays silent, at 1021 it is 21 and
// he speaks again. Rumble and lastHitFrame have no such gap and follow both hits, while soundFrame
// moves only when a voice really plays.
TEST_F(Impact, AVoicePlaysOnlyMoreThanTwentyFramesAfterTheLastOne) {
    struct Case {
        s32 gap;
        std::vector<s32> wantVoices;
    } kCases[] = {{15, {40}}, {20, {40}}, {21, {40, 40}}};
    for (const Case& c : kCases) {
        RacerState& r = Racer(0);
        zp2test::ClearWatchedCalls();
        D_80091E74 = 1000;
        func_800FE714(Word(r), Vector(1, 0, 0), 9.0f);
        D_80091E74 = 1000 + u32(c.gap);
        func_800FE714(Word(r), Vector(1, 0, 0), 9.0f);
        EXPECT_EQ(VoiceIds(), c.wantVoices) << "gap " << c.gap;
        EXPECT_EQ(racekit::Rumble().size(), 2u) << "gap " << c.gap;
        EXPECT_EQ(r.soundFrame, c.gap > 20 ? 1000 + c.gap : 1000) << "gap " << c.gap;
        EXPECT_EQ(r.lastHitFrame, 1000 + c.gap) << "gap " << c.gap;
    }
}

// The rider number is the profile's chosen bike, a saved-data word.
TEST_F(Impact, TheRidersVoiceEntryIsTheNonNegativeRemainderOfTheRiderNumber) {
    // There are 13 entries. C++ gives a negative remainder for a negative rider, -14 % 13 = -1, so
    // 13 has to be added to reach entry 12; used as it is, the index would point in front of the
    // table. -13 leaves 0 and needs nothing added.
    struct Case {
        s32 rider;
        s32 entry;
    } kCases[] = {{0, 0}, {12, 12}, {13, 0}, {27, 1}, {-1, 12}, {-13, 0}, {-14, 12}};
    for (const Case& c : kCases) {
        RacerState& r = Racer(1);
        ProfileOf(1)->model = c.rider;
        std::memset(D_80092B38, 1, sizeof D_80092B38);
        // Just the expected entry is 0 while its neighbours stay 1, so hearing 41 shows that
        // exactly this entry was read.
        D_80092B38[c.entry] = 0;
        zp2test::ClearWatchedCalls();
        func_800FE714(Word(r), Vector(1, 0, 0), 20.0f);
        EXPECT_EQ(VoiceIds(), std::vector<s32>{41}) << "rider " << c.rider;
    }
}

TEST_F(Impact, CreationTakesTheBikesDamageFactorAndSaysOnceARaceWhenThereIsNone) {
    // Each bike gets its own factor, exact in binary: bike 7 has 0.5 + 7 * 0.125 = 1.375. A wrong
    // index therefore shows up as a wrong value.
    for (s32 b = 0; b < 20; ++b) D_8014D758[b] = 0.5f + 0.125f * f32(b);
    struct Case {
        s32 bike;
        f32 want;
    } kCases[] = {{0, 0.5f}, {19, 2.875f}, {7, 1.375f}};
    for (const Case& c : kCases) {
        RacerState& r = Racer(0, 0, c.bike);
        // Stale values, as a previous race might leave them. Creation has to overwrite both, or
        // the racer would start invulnerable.
        r.damageFactor = 9.0f;
        r.contactKind = 6;
        Create(r);
        EXPECT_EQ(r.damageFactor, c.want) << "bike " << c.bike;
        EXPECT_EQ(r.contactKind, 0);
    }

    zp2test::LogCapture log;
    // A race whose racers 1 and 2 have bikes past the table: one line.
    for (s32 n = 0; n < 3; ++n) {
        // Valid bikes are 0 to 19. Bike 20 is the first past the end and -1 lies before the start;
        // both fall back to a factor of 1, but the message is already spent on bike 20 when racer
        // 2 comes.
        RacerState& r = Racer(n, 0, n == 0 ? 3 : n == 1 ? 20 : -1);
        Create(r);
        EXPECT_EQ(r.damageFactor, n == 0 ? 0.875f : 1.0f) << n;
    }
    EXPECT_EQ(log.Text(), "[zp2] bike 20 has no damage factor\n");
    // The next race creates racer 0 again, and says it again.
    RacerState& again = Racer(0, 0, 25);
    // Racer 0 is itself the one with the bad bike here, so its creation has to clear the "already
    // said" mark before looking up the factor, not after.
    Create(again);
    EXPECT_EQ(again.damageFactor, 1.0f);
    EXPECT_EQ(log.Text(), "[zp2] bike 20 has no damage factor\n[zp2] bike 25 has no damage factor\n");
}

TEST_F(Impact, CreationLaysOutTheObjectAndLoadsTheGlowTextureUnlessTheShellModelIsThere) {
    zp2test::SetAnswers("func_800ABD7C", {kGlowTexture});
    RacerState& r = Racer(2);
    r.rearPoint[0] = 7.0f;
    r.rearPoint[1] = 8.0f;
    r.rearPoint[2] = 9.0f;
    ImpactObject& o = Create(r);
    EXPECT_EQ(o.h.update, GameWord(reinterpret_cast<const void*>(&func_800FE988)));
    EXPECT_EQ(o.h.draw, GameWord(reinterpret_cast<const void*>(&func_800FF198)));
    EXPECT_EQ(o.h.flags, 0x11);
    // Creation places the object at rearPoint; the updates afterwards take rearPoint2.
    EXPECT_EQ(o.h.pos[0], 7.0f);
    EXPECT_EQ(o.h.pos[2], 9.0f);
    EXPECT_EQ(o.owner, Word(r));
    EXPECT_EQ(o.contactDir[2], 200.0f);
    EXPECT_EQ(o.eye[2], 200.0f);
    EXPECT_EQ(o.glowAlpha, 255);
    EXPECT_EQ(o.hold, 20);
    EXPECT_EQ(o.humPitch, 1.0f);
    EXPECT_EQ(o.rechargePitch, 1.0f);
    EXPECT_EQ(o.state, 0);
    EXPECT_EQ(D_801747D0[14], kGlowTexture);
    // The texture is asked for by this id and the answer is kept in slot 14, where the glow's draw
    // picks it up.
    EXPECT_EQ(WatchedCalls("func_800ABD7C")[0].args[0], 0x10023u);

    zp2test::ClearWatchedCalls();
    // A non-zero word in entry 3 is enough for racer 3's creation to skip the load. The recorded
    // calls were cleared just before, so an empty record means no load at all.
    D_8017CA50[3] = 0x80100000;
    Create(Racer(3));
    EXPECT_TRUE(WatchedCalls("func_800ABD7C").empty());
}

TEST_F(Impact, CreationWithoutRoomStillAnswersTwentyFour) {
    D_800B2A20 = 0;
    RacerState& r = Racer(0, 0, 4);
    r.damageFactor = 3.0f;
    // The heap is drained in two passes, large blocks first and then 16-byte pieces, so that no
    // gap is left that could hold the object.
    while (func_8004D4A8(0x10000) != 0) {
    }
    while (func_8004D4A8(16) != 0) {
    }
    EXPECT_EQ(func_800FE2D8(Word(r)), 24u);
    EXPECT_EQ(D_800B2A28, 0u);
    // The factor keeps the 3.0 set above, so a failed creation gives up before it touches the
    // racer, although its return value is the same 24 as on success.
    EXPECT_EQ(r.damageFactor, 3.0f);
}

// ---------------------------------------------------------------------------
// The contact response.

TEST_F(Impact, TheContactResponseRechargesScrapesAndPassesOnHits) {
    // The result is 0 for nothing, 1 for a glow and 2 for a scrape. A recharge adds the frame's
    // ticks and stops at 100: 99.5 + 2 gives 100. A scrape costs 0.75 whatever the ticks, so with
    // a recharge 50 + 2 - 0.75 = 51.25. Colour bit 1 marks the shield and bit 2 the gun, 3 being
    // both.
    struct Case {
        const char* name;
        u32 rearKinds = 0, frontKinds = 0;
        s32 rearKind = -1;
        s32 mode = 0;
        s32 ticks = 2;
        f32 energy = 100.0f, gunEnergy = 100.0f;
        u16 colourBefore = 0;
        s32 hitFlag = 0;
        s32 racer = 0;
        s32 want;
        f32 wantEnergy, wantGunEnergy;
        u16 wantColour;
        std::vector<s32> wantRumble;  // strengths
        f32 wantDir[3];
        s32 wantHitFlag;
        u8 wantEvents;
    } kCases[] = {
        {"no contact", 0x1, 0x8000, -1, 0, 2, 50, 50, 0, 0, 0, 0, 50, 50, 0, {}, {0, 0, 200}, 0, 0},
        {"shield recharge to the top", 0x4, 0, 0, 0, 2, 99.5f, 100, 0, 0, 0, 1, 100, 100, 1, {2}, {0, 1, 0}, 1, 0},
        {"shield recharge by the ticks", 0, 0x4, 0, 0, 3, 50, 100, 0, 0, 0, 1, 53, 100, 1, {2}, {0, 1, 0}, 1, 0},
        {"a computer racer's recharge does not rumble", 0x4, 0, 0, 0, 2, 50, 100, 0, 0, 2, 1, 52, 100, 1, {}, {0, 1, 0}, 1, 0},
        {"nothing in drone mode", 0x4 | 0x8, 0, 0, 2, 2, 50, 50, 0, 0, 0, 0, 50, 50, 0, {}, {0, 0, 1}, 0, 0},
        {"a full shield takes no recharge", 0x4, 0, 0, 0, 2, 100, 100, 0, 0, 0, 0, 100, 100, 0, {}, {0, 0, 1}, 0, 0},
        {"gun recharge", 0x8, 0, 0, 0, 2, 100, 10, 0, 0, 0, 1, 100, 12, 2, {2}, {0, 1, 0}, 1, 0},
        {"gun recharge after a shield recharge", 0x4 | 0x8, 0, 0, 0, 2, 50, 10, 0, 0, 0, 1, 52, 12, 3, {2, 2}, {0, 1, 0}, 1, 0},
        {"gun recharge with the colour still 1", 0x8, 0, 0, 0, 2, 100, 10, 1, 0, 0, 1, 100, 12, 3, {2}, {0, 1, 0}, 1, 0},
        {"rear scrape", 0x4000, 0, 14, 0, 2, 100, 100, 0, 0, 0, 2, 100 - kScrapeDamage, 100, 0, {}, {0, 0, 1}, 0, 0x04},
        {"rear scrape of kind 1", 0x2, 0, 1, 0, 2, 100, 100, 0, 0, 0, 2, 100 - kScrapeDamage, 100, 0, {}, {0, 0, 1}, 0, 0x04},
        {"a scrape beats a recharge", 0x4000 | 0x4, 0, 14, 0, 2, 50, 100, 0, 0, 0, 2, 52 - kScrapeDamage, 100, 1, {2}, {0, 0, 1}, 0, 0x04},
        {"front scrape", 0, 0x2, 0, 0, 2, 100, 100, 0, 0, 0, 2, 100 - kScrapeDamage, 100, 0, {}, {1, 0, 0}, 0, 0},
        {"a hit passed on", 0, 0, -1, 0, 2, 100, 100, 2, 1, 0, 1, 100, 100, 0, {32}, {0, 0, -1}, 0, 0},
    };
    for (const Case& c : kCases) {
        RacerState& r = Racer(c.racer);
        ImpactObject& o = Create(r);
        // The inputs go in after Create, which clears the racer's contactKind and hands out a
        // fresh object; a colour written earlier would belong to the previous one.
        o.colour = c.colourBefore;
        r.rearHit.kinds = c.rearKinds;
        r.frontHit.kinds = c.frontKinds;
        r.rearHit.kind = c.rearKind;
        // The pushes are turned round and cut to length 1, so -4 on z gives a contact direction of
        // +1. The hit vector is only cut to length 1: -6 on z gives -1. Without contact the 200
        // from creation stays.
        r.rearHit.push[2] = -4.0f;
        r.frontHit.push[0] = -3.0f;
        r.hitVector[2] = -6.0f;
        r.hitFlag = c.hitFlag;
        r.energy = c.energy;
        r.gunEnergy = c.gunEnergy;
        D_80182EA8.setup.mode = c.mode;
        D_8017CC58 = c.ticks;
        zp2test::ClearWatchedCalls();
        EXPECT_EQ(func_800FE40C(Word(r), GameWord(&o)), c.want) << c.name;
        EXPECT_EQ(r.energy, c.wantEnergy) << c.name;
        EXPECT_EQ(r.gunEnergy, c.wantGunEnergy) << c.name;
        EXPECT_EQ(o.colour, c.wantColour) << c.name;
        std::vector<s32> rumble;
        for (const auto& q : racekit::Rumble()) rumble.push_back(s32(q.args[1]));
        EXPECT_EQ(rumble, c.wantRumble) << c.name;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(o.contactDir[i], c.wantDir[i]) << c.name << " " << i;
        EXPECT_EQ(r.hitFlag, c.wantHitFlag) << c.name;
        EXPECT_EQ(r.eventFlags & 0x0C, c.wantEvents) << c.name;
        // The 60 ticks are set by touching a surface or by a hit, even where the result is 0, as
        // in drone mode or with a full shield.
        EXPECT_EQ(r.contactTicks, std::string(c.name) == "no contact" ? 0 : 60) << c.name;
        EXPECT_TRUE(VoiceIds().empty()) << c.name;
        r.eventFlags = 0;
        r.contactTicks = 0;
        r.rearHit.push[2] = r.frontHit.push[0] = r.hitVector[2] = 0.0f;
    }
}

// ---------------------------------------------------------------------------
// The object's timeline at one tick per frame.

// The state after each update, one character a frame.
std::string Frames(ImpactObject& o, int frames) {
    // The states run from 0 to 7, so one digit a frame is enough and a whole timeline can be
    // compared as a single string.
    std::string out;
    for (int f = 0; f < frames; ++f) {
        func_800FE988(GameWord(&o), 0);
        out += char('0' + o.state);
    }
    return out;
}

TEST_F(Impact, AScrapeGlowEndsSevenFramesAfterTheLastContact) {
    RacerState& r = Racer(0);
    ImpactObject& o = Create(r);
    Scrape(r);
    r.rearHit.push[1] = 5.0f;
    EXPECT_EQ(Frames(o, 3), "222");
    // Each frame of contact puts scrollB back to 456, so the countdown starts from the last
    // contact and not from the first.
    EXPECT_EQ(o.scrollB, 456);
    r.rearHit.kinds = 0;
    r.rearHit.kind = -1;
    // Six more frames of 2, then the seventh shows 0. Only the three frames with contact cost
    // energy, 3 * 0.75 = 2.25.
    EXPECT_EQ(Frames(o, 8), "22222200");
    EXPECT_EQ(r.energy, 100.0f - 3 * kScrapeDamage);
}

TEST_F(Impact, AHitGlowHoldsSevenFramesFadesEightAndEightMoreAndIsIdleAfterTwentyThree) {
    RacerState& r = Racer(0);
    ImpactObject& o = Create(r);
    r.hitFlag = 1;
    EXPECT_EQ(Frames(o, 1), "1");
    EXPECT_EQ(o.glowAlpha, 128);
    EXPECT_EQ(o.scrollB, 456);
    EXPECT_EQ(o.fade, 0x1000);
    EXPECT_EQ(r.hitFlag, 0);
    // Counting the first frame, the glow is 1 for seven frames, 3 for eight and 4 for eight, 23 in
    // all; the 24th update finds it idle.
    EXPECT_EQ(Frames(o, 23), std::string(6, '1') + std::string(8, '3') + std::string(8, '4') + "0");
    EXPECT_EQ(o.glowAlpha, 0);
    EXPECT_EQ(o.colour, 0);
    EXPECT_EQ(o.hold, 0);
}

TEST_F(Impact, TheGlowFadesItsAlphaAlongTheWay) {
    RacerState& r = Racer(0);
    ImpactObject& o = Create(r);
    r.hitFlag = 1;
    Frames(o, 8);  // seven frames after the contact: fading starts
    EXPECT_EQ(o.state, 3);
    EXPECT_EQ(o.fade, 0x1000);
    Frames(o, 1);
    EXPECT_EQ(o.glowAlpha, 128);
    // The alpha is worked out before the fade is lowered: this frame still gives 128 * 4096 / 4096
    // = 128, and only then does the fade drop by 384 to 3712.
    EXPECT_EQ(o.fade, 0x1000 - 384);
    Frames(o, 1);
    // 128 * 3712 / 4096 = 116.
    EXPECT_EQ(o.glowAlpha, 128 * (0x1000 - 384) / 4096);
    Frames(o, 6);  // the eighth fading frame leads into the slower fade
    EXPECT_EQ(o.state, 4);
    // Eight steps of 384 leave 4096 - 3072 = 1024. From here the steps are 128, so another eight
    // bring the fade to exactly 0.
    EXPECT_EQ(o.fade, 0x1000 - 8 * 384);
    Frames(o, 1);
    // 128 * 1024 / 4096 = 32, again taken before this frame's step.
    EXPECT_EQ(o.glowAlpha, 32);
    EXPECT_EQ(o.fade, 0x1000 - 8 * 384 - 128);
}

TEST_F(Impact, ANewContactRestartsTheTimerAt456) {
    struct Case {
        int framesBefore;
        char stateBefore;
        // Frame 4 is still in the hold, frame 11 in the first fade and frame 19 in the second.
        // Contact during the hold or the first fade gives 128, but out of the second fade the
        // alpha comes back at 255.
        u8 wantAlpha;
    } kCases[] = {{3, '1', 128}, {10, '3', 128}, {18, '4', 255}};
    for (const Case& c : kCases) {
        RacerState& r = Racer(0);
        ImpactObject& o = Create(r);
        r.hitFlag = 1;
        Frames(o, 1 + c.framesBefore);
        EXPECT_EQ(char('0' + o.state), c.stateBefore);
        r.hitFlag = 1;
        EXPECT_EQ(Frames(o, 1), "1") << c.framesBefore;
        EXPECT_EQ(o.scrollB, 456) << c.framesBefore;
        EXPECT_EQ(o.glowAlpha, c.wantAlpha) << c.framesBefore;
        // With the contact frame itself this makes the full seven frames again, however far the
        // old glow had got.
        EXPECT_EQ(Frames(o, 6), "111111") << c.framesBefore;
    }
}

TEST_F(Impact, TheShellTakesSixteenHoldsNineHundredAndFortyEightAndFadesThirtyTwoTicks) {
    // Slots 15 to 17 hold the shell's three textures; the object takes its own copies when the
    // shell starts, which the check on shellTex[2] shows.
    D_801747D0[15] = kShellTexture;
    D_801747D0[16] = kShellTexture + 0x800;
    D_801747D0[17] = kShellTexture + 0x1000;
    RacerState& r = Racer(0);
    ImpactObject& o = Create(r);
    r.contactKind = 6;
    EXPECT_EQ(Frames(o, 1), "5");
    EXPECT_EQ(o.shellTex[2], kShellTexture + 0x1000);
    EXPECT_EQ(o.hold, 948);
    EXPECT_EQ(o.eye[0], 1.0f);  // the racer's side
    // The frame above was the first of state 5, so fifteen more make sixteen. The update that
    // enters state 6 finds the alpha at 128 and the eye on the opposite side.
    EXPECT_EQ(Frames(o, 16), std::string(15, '5') + "6");
    EXPECT_EQ(o.shellAlpha, 128);
    EXPECT_EQ(o.eye[0], -1.0f);
    // A hit during the shell takes nothing and starts no glow.
    func_800FE714(Word(r), Vector(1, 0, 0), 30.0f);
    EXPECT_EQ(r.energy, 100.0f);
    // The hit above used no update, so state 6 lasts its full 948 frames and the fade 32: 16 + 948
    // + 32 = 996 frames in which the racer cannot be hurt.
    EXPECT_EQ(Frames(o, 948), std::string(947, '6') + "7");
    EXPECT_EQ(Frames(o, 32), std::string(31, '7') + "0");
    EXPECT_EQ(o.shellAlpha, 0);
    EXPECT_EQ(r.contactKind, 0);
    // Staying at 0 shows two things: contactKind was cleared, or the shell would start again, and
    // the refused hit left no flag behind that would start a glow now.
    EXPECT_EQ(Frames(o, 2), "00");
}

TEST_F(Impact, AnInvulnerableRacerLeavesTheGlowForTheShell) {
    for (const char* states : {"1", "2", "3"}) {
        RacerState& r = Racer(0);
        ImpactObject& o = Create(r);
        if (states[0] == '2') {
            Scrape(r);
        } else {
            r.hitFlag = 1;
        }
        // One update reaches state 1 or 2; state 3 needs eight, seven of holding and the first of
        // the fade.
        Frames(o, states[0] == '3' ? 8 : 1);
        r.rearHit.kinds = 0;
        EXPECT_EQ(char('0' + o.state), states[0]);
        r.contactKind = 6;
        // The change takes two updates: the first drops the glow to 0 and the second starts the
        // shell from there. There is no direct step from a glow to the shell.
        EXPECT_EQ(Frames(o, 2), "05") << states;
    }
}

TEST_F(Impact, ContactTicksCountDownAndThePositionFollowsTheRearBodyPoint) {
    RacerState& r = Racer(0);
    ImpactObject& o = Create(r);
    r.rearPoint2[1] = 33.0f;
    r.contactTicks = 2;
    Frames(o, 3);
    // Three updates of one tick against two ticks left: the count rests at 0 instead of going
    // negative.
    EXPECT_EQ(r.contactTicks, 0);
    EXPECT_EQ(o.h.pos[1], 33.0f);
}

// ---------------------------------------------------------------------------
// Sounds and the view work of a vehicle with its own shell meshes.

TEST_F(Impact, AScrapeHumsAndARechargeSingsThenFadesOutAndStops) {
    // Model kind 1, the vehicle without a rider, is the one that makes these loops, and it must
    // also have a view.
    RacerState& r = Racer(0, 1);
    r.view = GameWord(&D_80090EA0[0]);
    ImpactObject& o = Create(r);
    Scrape(r);
    zp2test::ClearWatchedCalls();
    Frames(o, 1);
    auto hum = Sounds("func_8005E09C");
    ASSERT_EQ(hum.size(), 1u);
    EXPECT_EQ(hum[0].id, 31);
    EXPECT_EQ(hum[0].volume, 55000);
    // Each frame the pitch becomes 0.92 * old + 0.068. From the 1.0 of creation this gives 0.988,
    // and held on it would settle at 0.068 / 0.08 = 0.85.
    EXPECT_FLOAT_EQ(o.humPitch, 0.068f + 0.92f);
    // A slow wobble from the frame counter is added to the pitch that is played but not to the
    // stored one; it never exceeds 1/48.
    EXPECT_NEAR(hum[0].pitch, o.humPitch + std::sin(1000.0f / 12.0f) / 48.0f, 1e-6);

    // The glow ends and the hum with it.
    r.rearHit.kind = 0;
    r.rearHit.kinds = 0;
    Frames(o, 7);
    EXPECT_EQ(o.state, 0);
    EXPECT_EQ(o.hum, 0u);
    EXPECT_EQ(soundwatch::Posts("stop").size(), 1u);

    // Over a recharge surface the recharge sound plays.
    r.rearHit.kinds = 0x4;
    r.energy = 50.0f;
    zp2test::ClearWatchedCalls();
    Frames(o, 1);
    EXPECT_EQ(o.state, 1);
    EXPECT_EQ(o.colour, 1);
    EXPECT_EQ(o.hum, 0u);
    auto sung = Sounds("func_8005E09C");
    ASSERT_EQ(sung.size(), 1u);
    EXPECT_EQ(sung[0].id, 76);
    EXPECT_EQ(sung[0].volume, 0x10000);
    // Idling had set the pitch to 0.75, so the first step gives 0.975 * 0.75 + 0.045 = 0.77625.
    // This loop climbs towards 0.045 / 0.025 = 1.8.
    EXPECT_FLOAT_EQ(sung[0].pitch, 0.045f + 0.975f * 0.75f);  // reset while idle

    // Off it: full while the glow holds, then quieter each frame, then stopped.
    r.rearHit.kinds = 0;
    Frames(o, 6);
    EXPECT_EQ(o.state, 1);
    zp2test::ClearWatchedCalls();
    Frames(o, 20);
    auto fading = Sounds("func_8005E09C");
    // The volume falls by 0x1000 a frame, from 0xF000 down to 0x1000, which makes 15 calls. The
    // sixteenth step reaches 0 and stops the loop instead of playing it silently.
    ASSERT_EQ(fading.size(), 15u);
    EXPECT_EQ(fading[0].volume, 0xF000);
    EXPECT_EQ(fading[14].volume, 0x1000);
    EXPECT_EQ(o.recharge, 0u);
    EXPECT_EQ(o.rechargePitch, 0.75f);
    EXPECT_EQ(o.rechargeVolume, 0);  // it rests at 0, never counting on below
    const auto stops = soundwatch::Posts("stop");
    ASSERT_EQ(stops.size(), 1u);
    // The stop carries the handle the fake gave out, 0x54C, so it is the recharge loop that was
    // stopped.
    EXPECT_EQ(stops[0].first, 0x500 + 76);
}

TEST_F(Impact, ARacerWithoutAViewOrOutOfTheRaceStopsBothLoops) {
    for (s32 state : {kRacerHuman, kRacerWrecked}) {
        RacerState& r = Racer(0, 1);
        // The two rounds each fail one condition only: a human racer without a view, then a
        // wrecked racer that has one.
        r.view = state == kRacerHuman ? 0 : GameWord(&D_80090EA0[0]);
        ImpactObject& o = Create(r);
        r.state = state;
        // Any non-zero word stands for a running loop; these two are planted directly, so no sound
        // has to be started first.
        o.hum = 0x600;
        o.recharge = 0x601;
        zp2test::ClearWatchedCalls();
        Frames(o, 1);
        EXPECT_EQ(o.hum, 0u);
        EXPECT_EQ(o.recharge, 0u);
        EXPECT_EQ(soundwatch::Posts("stop").size(), 2u) << state;
        EXPECT_TRUE(WatchedCalls("func_8005E09C").empty());
    }
}

TEST_F(Impact, ARiderBikeNeverHumsNorTakesAViewMask) {
    RacerState& r = Racer(0, 0);
    r.view = GameWord(&D_80090EA0[0]);
    ImpactObject& o = Create(r);
    Scrape(r);
    // The same view settings give a kind 1 vehicle its mask in the next test, so the 0 expected
    // here comes from the model and not from the distance.
    D_80174C14 = 1;
    D_80090EA0[0].farDistance = 6000;
    D_80090EA0[0].rangeScale = 1.0f;
    zp2test::ClearWatchedCalls();
    Frames(o, 2);
    EXPECT_TRUE(WatchedCalls("func_8005E09C").empty());
    EXPECT_EQ(o.h.viewMask, 0);
}

TEST_F(Impact, ASeenShellFillsTheLookAtOfTheFramesParityAndTheOrientation) {
    RacerState& r = Racer(0, 1);
    ImpactObject& o = Create(r);
    D_80174C14 = 1;
    ViewRecord& view = D_80090EA0[0];
    std::memset(&view, 0, sizeof view);
    view.farDistance = 6000;
    view.rangeScale = 1.0f;
    view.forward[2] = -1.0f;
    // The view sits at the origin and looks down -z, so this point is 100 ahead of it and well
    // inside the far distance.
    r.rearPoint2[2] = -100.0f;
    r.contactKind = 6;
    D_80091E70 = 1;
    // A filler byte makes writes visible: with parity 1 only record 1 may change, while record 0
    // may still be in use by the frame before.
    std::memset(o.lookAt, 0xEE, sizeof o.lookAt);
    Frames(o, 1);
    EXPECT_EQ(o.h.viewMask, 1);
    EXPECT_EQ(o.lookAt[0][0], 0xEE);  // the other parity's record untouched
    EXPECT_NE(o.lookAt[1][8], 0xEE);
    // Heading +z, up +y: the orientation's Z axis points against the heading.
    EXPECT_FLOAT_EQ(o.orientation[2][2], -1.0f);
    EXPECT_FLOAT_EQ(o.orientation[1][1], 1.0f);

    // An eye equal to the up vector is moved off it.
    r.side[0] = 0.0f;
    r.side[1] = -1.0f;
    Frames(o, 1);
    EXPECT_FLOAT_EQ(o.eye[1], 1.1f);
    EXPECT_FLOAT_EQ(o.eye[0], 0.1f);
}

// ---------------------------------------------------------------------------
// The draw.

class ImpactDraw : public Impact {
protected:
    void SetUp() override {
        // The base goes first, since it resets the heap and the racers that the lines below build
        // on.
        Impact::SetUp();
        D_80178690 = TestWord(kData);
        D_8017C7F0 = TestWord(kPool);
        D_8017C118 = 0;
        D_8017C950 = 1;
        // Three tables turn a distance band into a level. They are given different contents, 0 1 2
        // for one view, 2 1 0 for two and 1 1 1 for the event view, so the mesh drawn tells which
        // table was used.
        D_8014D7A8[0] = 0;
        D_8014D7A8[1] = 1;
        D_8014D7A8[2] = 2;
        D_8014D7B4[0] = 2;
        D_8014D7B4[1] = 1;
        D_8014D7B4[2] = 0;
        D_8014D7C0[0] = D_8014D7C0[1] = D_8014D7C0[2] = 1;
        racer_ = &Racer(0, 1);
        VehicleModel& m = *GamePtr<VehicleModel>(racer_->model);
        for (u32 i = 0; i < 3; ++i) m.shell[i] = TestWord(kMeshes) + 8 * i;
        object_ = &Create(*racer_);
        std::memset(&D_80090EA0[0], 0, sizeof(ViewRecord));
    }

    static u32 Mesh(u32 level) { return TestWord(kMeshes) + 8 * level; }

    // The sub-list the draw left in the object's deferred-list field.
    std::vector<DlCommand> Draw(s32 parity = 0) {
        // The result is read from the object's displayList as pairs of words up to the 0xDF end
        // command. The limit stops the loop after 65 commands if no end ever comes.
        func_800FF198(GameWord(&D_80090EA0[0]), GameWord(object_), parity);
        std::vector<DlCommand> out;
        for (const u32* c = GamePtr<u32>(object_->h.displayList);; c += 2) {
            out.push_back({c[0], c[1]});
            if (c[0] >> 24 == 0xDF || out.size() > 64) break;
        }
        return out;
    }

    static u32 CalledMesh(const std::vector<DlCommand>& cmds) {
        // The mesh call is expected right before the end command. Anything else in that place
        // gives 0, which equals none of the mesh words.
        return cmds.size() >= 2 && cmds[cmds.size() - 2].Opcode() == 0xDE ? cmds[cmds.size() - 2].w1 : 0;
    }

    RacerState* racer_;
    ImpactObject* object_;
};

TEST_F(ImpactDraw, TheDetailLevelComesFromTheDistanceAndTheViewsTable) {
    struct Case {
        const char* name;
        s32 views;
        s32 eventView;
        f32 distance;
        s32 arena;
        int noLod;
        u32 wantMesh;
    } kCases[] = {
        {"one view, near", 1, 0, 829.0f, 0, 0, Mesh(0)},
        {"one view, 830", 1, 0, 830.0f, 0, 0, Mesh(1)},
        {"one view, 2,699", 1, 0, 2699.0f, 0, 0, Mesh(1)},
        {"one view, 2,700", 1, 0, 2700.0f, 0, 0, Mesh(2)},
        {"two views, near", 2, 0, 100.0f, 0, 0, Mesh(2)},
        {"two views, far", 2, 0, 5000.0f, 0, 0, Mesh(0)},
        {"event view", 1, 1, 100.0f, 0, 0, Mesh(1)},
        {"no level of detail", 1, 0, 5000.0f, 0, 1, Mesh(0)},
        {"arena", 2, 0, 100.0f, 1, 0, Mesh(0)},
    };
    object_->state = 1;
    for (const Case& c : kCases) {
        D_8017C950 = c.views;
        D_80090EA0[0].eventView = c.eventView;
        D_8017C958 = c.arena;
        sNoLod = c.noLod;
        // The view is at the origin, so x alone is the distance. The bands include their lower
        // edge: 829 is near, 830 is already the middle one and 2700 the far one. The arena and the
        // switched-off detail both give level 0 where their tables would have said 2.
        racer_->frontPoint[0] = c.distance;
        EXPECT_EQ(CalledMesh(Draw()), c.wantMesh) << c.name;
    }
}

TEST_F(ImpactDraw, WithoutAMeshForTheLevelOnlyTheEndIsDrawn) {
    object_->state = 1;
    struct Case {
        const char* name;
        // 0x80000000 would be negative as a signed number and slip under a "not above 2" check, so
        // the level must be compared as unsigned before it indexes the mesh words.
        u32 entry;
        bool clearMesh;
    } kCases[] = {{"no mesh at the level", 0, true}, {"a level above 2", 3, false}, {"a level far past", 0x80000000, false}};
    for (const Case& c : kCases) {
        D_8014D7A8[0] = c.entry;
        GamePtr<VehicleModel>(racer_->model)->shell[0] = c.clearMesh ? 0 : Mesh(0);
        const s32 slots = D_8017C118;
        EXPECT_EQ(Draw(), (std::vector<DlCommand>{{0xDF000000, 0}})) << c.name;
        // The mesh is looked up before a matrix slot is taken, so a draw that comes to nothing
        // uses up none of the pool.
        EXPECT_EQ(D_8017C118, slots) << c.name;
    }
}

TEST_F(ImpactDraw, AFullMatrixPoolDrawsNothingButTheEnd) {
    object_->state = 1;
    // With the count at 8192 the pool is full. The draw must neither write a matrix past it nor
    // raise the count.
    D_8017C118 = 8192;
    zp2test::LogCapture log;
    EXPECT_EQ(Draw(), (std::vector<DlCommand>{{0xDF000000, 0}}));
    EXPECT_EQ(D_8017C118, 8192);
}

TEST_F(ImpactDraw, TheGlowTakesItsColourAlphaAndScrolls) {
    D_801747D0[14] = kGlowTexture;
    object_->h.pos[0] = 110.0f;
    D_80090EA0[0].pos[0] = 10.0f;
    struct Case {
        u16 colour;
        u32 rgb;
    } kCases[] = {{0, 0xC0404000}, {1, 0x4040C000}, {2, 0x40C04000}, {3, 0x40C0C000}};
    for (const Case& c : kCases) {
        for (u16 state : {1, 3, 4}) {
            object_->state = state;
            object_->colour = c.colour;
            object_->glowAlpha = 77;
            object_->scrollA = 0x1234;  // 12 bits used
            object_->scrollB = 500;
            D_8017C118 = 5;
            const auto cmds = Draw(1);
            ASSERT_GE(cmds.size(), 9u);
            // Slot 5 starts 5 * 128 = 640 bytes into the pool and holds two 64-byte matrices. The
            // half goes with D_80091E70, which is 0 here, whereas the 1 passed to Draw picks the
            // look-at record below.
            const u32 matrix = D_8017C7F0 + 5 * 128 + 0 * 64;  // the frame's parity half
            EXPECT_EQ(cmds[0], (DlCommand{0xDA380003, matrix}));
            EXPECT_EQ(cmds[1], (DlCommand{0xDE000000, GameWord(D_80093A98)}));
            EXPECT_EQ(cmds[2], (DlCommand{0xDE000000, GameWord(D_8014D6F0)}));
            EXPECT_EQ(cmds[3], (DlCommand{0xDC08000A, GameWord(object_->lookAt[1])}));
            EXPECT_EQ(cmds[4], (DlCommand{0xDC08030A, GameWord(object_->lookAt[1]) + 16}));
            EXPECT_EQ(cmds[5], (DlCommand{0xDE000000, GameWord(D_8014D728)}));
            EXPECT_EQ(cmds[6], (DlCommand{0xFD100000, kGlowTexture}));
            bool tile0 = false, tile1 = false, prim = false;
            for (const DlCommand& d : cmds) {
                // The low 24 bits are two 12-bit offsets. Tile 0 has scrollA in the lower one,
                // 0x1234 cut to 0x234, and tile 1 has scrollB in the upper one. Without the cut
                // the extra digit would spill into the other offset.
                if (d.Opcode() == 0xF2 && d.w1 >> 24 == 0) tile0 = (d.w0 & 0xFFFFFF) == 0x234;
                if (d.Opcode() == 0xF2 && d.w1 >> 24 == 1) tile1 = (d.w0 & 0xFFFFFF) == 500u << 12;
                // The low byte of the colour word is left free for the alpha: 0xC0404000 with 77
                // gives 0xC040404D.
                if (d.Opcode() == 0xFA) prim = d.w1 == (c.rgb | 77);
            }
            EXPECT_TRUE(tile0 && tile1 && prim) << c.colour << " state " << state;
            EXPECT_EQ(CalledMesh(cmds), Mesh(0));
        }
    }
}

TEST_F(ImpactDraw, TheShellTakesItsThreeTexturesAndBlackWithItsAlpha) {
    for (int i = 0; i < 3; ++i) object_->shellTex[i] = kShellTexture + 0x800u * u32(i);
    object_->shellAlpha = 99;
    object_->scrollA = 40;
    object_->scrollB = 8;
    for (u16 state : {5, 6, 7}) {
        object_->state = state;
        const auto cmds = Draw();
        EXPECT_EQ(cmds[5], (DlCommand{0xDE000000, GameWord(D_8014D740)}));
        std::vector<u32> images;
        bool tile0 = false, tile1 = false, prim = false;
        for (const DlCommand& d : cmds) {
            if (d.Opcode() == 0xFD) images.push_back(d.w1);
            // The offsets are the other way round from the glow: here scrollA moves tile 0 by the
            // upper one and scrollB moves tile 1 by the lower one.
            if (d.Opcode() == 0xF2 && d.w1 >> 24 == 0) tile0 = (d.w0 & 0xFFFFFF) == 40u << 12;
            if (d.Opcode() == 0xF2 && d.w1 >> 24 == 1) tile1 = (d.w0 & 0xFFFFFF) == 8;
            // A bare 99 means red, green and blue are 0 and only the alpha is set.
            if (d.Opcode() == 0xFA) prim = d.w1 == 99;
        }
        EXPECT_EQ(images, (std::vector<u32>{kShellTexture, kShellTexture + 0x800, kShellTexture + 0x1000}));
        EXPECT_TRUE(tile0 && tile1 && prim) << state;
        EXPECT_EQ(CalledMesh(cmds), Mesh(0));
    }
}

TEST_F(ImpactDraw, OtherStatesDrawNoMesh) {
    for (u16 state : {0, 2}) {
        object_->state = state;
        const auto cmds = Draw();
        // The matrix, the two set-up calls and the two look-at records are still sent, then the
        // end follows at once. State 2, the scrape, is therefore heard and felt in the energy but
        // draws no mesh.
        ASSERT_EQ(cmds.size(), 6u) << state;
        EXPECT_EQ(cmds[5], (DlCommand{0xDF000000, 0}));
    }
}

TEST_F(ImpactDraw, NoRoomForTheSubListLeavesAnEmptyListToCall) {
    object_->state = 1;
    // With no space for a sub-list, the object must still point at a list that ends at once, since
    // displayList gets called later whatever happened here. No matrix slot is used either.
    D_80178690 = 0;
    const auto cmds = Draw();
    EXPECT_EQ(cmds, (std::vector<DlCommand>{{0xDF000000, 0}}));
    EXPECT_EQ(D_8017C118, 0);
}

}  // namespace
