// The main gun: a tap fires level 0, holding charges a level every 16 ticks
// up to the bike's, the energy drains while it climbs (not in arenas, drone
// races or with the cheat), repeat mode fires by itself, the rear gun doubles
// each shot, the charge tone follows a human's charge and fades after it,
// and the glow's list shows the level's colour on two scrolled textures.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/weapons/weapons.h"
#include "tests/support/display_lists.h"
#include "tests/support/log_capture.h"
#include "tests/support/race_kit.h"
#include "zp2_data.h"

namespace {
u32 sGun = 0;  // the gun under test, for the shot fake to read its charge
struct Shot {
    s32 level, backwards, charge;
};
std::vector<Shot> sShots;
}  // namespace

extern "C" {
s32 func_8010D09C(u32, u32, s32 kind, s32 backwards) {
    sShots.push_back({kind, backwards, sGun != 0 ? GamePtr<MainGun>(sGun)->charge : -1});
    return 1;
}
void func_8005E09C(u32 racer, s32 sound, s32 volume, u32 handle, f32 pitch) {
    zp2test::RecordCall("func_8005E09C", zp2test::CallArgs(racer, sound, volume, handle, pitch));
    *GamePtr<u32>(handle) = 0x500u + u32(sound);
}
}

namespace {

class Gun : public ::testing::Test {
protected:
    void SetUp() override {
        zp2test::GameCore::ResetHeap();
        D_8018D328 = func_8004D4A8(sizeof(GameObject));
        std::memset(GamePtr<GameObject>(D_8018D328), 0, sizeof(GameObject));
        GamePtr<GameObject>(D_8018D328)->flags = OBJ_LIST_HEAD;
        racekit::RaceOptions options;
        options.humans = 1;
        racekit::SetUpRace(options);
        std::memset(D_80170880, 0, sizeof D_80170880);
        for (s32 b = 0; b < 20; ++b) D_80160258[b] = 4;
        D_8017C958 = 0;
        D_80182EA8.setup.mode = 0;
        D_80092B88 = 0;
        D_8017CC58 = 1;
        sShots.clear();
        sGun = 0;
        zp2test::ClearWatchedCalls();
    }

    static RacerState& Racer(s32 bike = 0, bool human = true) {
        RacerState& r = D_80170880[0];
        std::memset(&r, 0, sizeof r);
        r.model = racekit::Model(0);
        r.bikeData = racekit::Handling(bike);
        r.gunEnergy = 100.0f;
        r.up[1] = 1.0f;
        r.heading[2] = 1.0f;
        r.view = human ? GameWord(&D_80090EA0[0]) : 0;
        return r;
    }

    static MainGun& Make(RacerState& r) {
        const u32 g = func_801304A8(GameWord(&r));
        EXPECT_NE(g, 0u);
        sGun = g;
        // Idle through a countdown first: a press at once would be a quick second press.
        for (int f = 0; f < 10; ++f) Frame(*GamePtr<MainGun>(g), false);
        sShots.clear();
        zp2test::ClearWatchedCalls();
        return *GamePtr<MainGun>(g);
    }

    // One logic frame with the button held or not.
    static void Frame(MainGun& g, bool held) {
        g.trigger = held ? 1 : 0;
        func_801305CC(GameWord(&g), 0);
    }
};

TEST_F(Gun, ATapFiresLevelZeroOnTheNextFrame) {
    RacerState& r = Racer();
    MainGun& g = Make(r);
    EXPECT_EQ(g.maxLevel, 4);
    EXPECT_EQ(g.h.flags & 0x13, 0x13);
    Frame(g, true);
    EXPECT_TRUE(sShots.empty());
    EXPECT_EQ(g.state, GUN_CHARGING);
    Frame(g, false);
    ASSERT_EQ(sShots.size(), 1u);
    EXPECT_EQ(sShots[0].level, 0);
    EXPECT_EQ(sShots[0].backwards, 0);
    EXPECT_EQ(g.state, GUN_RECOVERING);
}

TEST_F(Gun, HoldingClimbsALevelEverySixteenTicksUpToTheBikesAndDrainsUntilThen) {
    struct Case {
        const char* name;
        s32 arena, mode;
        u32 cheat;
        f32 energy;  // after 100 frames held at a maximum level of 2
    };
    // Charges 2 to 31 drain (charge / 16 below 2): 30 x 0.15625.
    const Case cases[] = {{"a race", 0, 0, 0, 100.0f - 30 * 0.15625f},
                          {"an arena", 1, 0, 0, 100.0f},
                          {"drone targets", 0, 2, 0, 100.0f},
                          {"the cheat", 0, 0, 0x100, 100.0f},
                          {"another cheat", 0, 0, 0x80, 100.0f - 30 * 0.15625f}};
    for (const Case& c : cases) {
        SetUp();
        D_80160258[3] = 2;
        D_8017C958 = c.arena;
        D_80182EA8.setup.mode = c.mode;
        D_80092B88 = c.cheat;
        RacerState& r = Racer(3);
        MainGun& g = Make(r);
        EXPECT_EQ(g.maxLevel, 2) << c.name;
        for (int f = 1; f <= 100; ++f) {
            Frame(g, true);
            if (f == 15) {
                EXPECT_EQ(g.level, 0) << c.name;
            }
            if (f == 16) {
                EXPECT_EQ(g.level, 1) << c.name;
            }
        }
        EXPECT_EQ(g.level, 2) << c.name;
        EXPECT_FLOAT_EQ(r.gunEnergy, c.energy) << c.name;
        Frame(g, false);
        ASSERT_EQ(sShots.size(), 1u) << c.name;
        EXPECT_EQ(sShots[0].level, 2) << c.name;
    }
}

TEST_F(Gun, ARepeatModeFiresAtThePreviousShotsLevelAndARepeatsReleaseEndsIt) {
    struct Case {
        s32 holdFrames;  // of the first shot
        s32 level, charge;  // of the repeated shots
    };
    for (const Case& c : {Case{1, 0, 12}, Case{40, 2, 44}}) {
        SetUp();
        RacerState& r = Racer();
        MainGun& g = Make(r);
        for (int f = 0; f < c.holdFrames; ++f) Frame(g, true);
        Frame(g, false);  // the first shot
        while (g.state != GUN_IDLE) Frame(g, false);
        Frame(g, true);  // again within 9 idle ticks: repeat mode
        EXPECT_EQ(g.repeat, 1);
        for (int f = 0; f < 200; ++f) Frame(g, true);
        ASSERT_GE(sShots.size(), 3u);
        for (size_t i = 1; i < sShots.size(); ++i) {
            EXPECT_EQ(sShots[i].level, c.level) << "shot " << i;
            EXPECT_EQ(sShots[i].charge, c.charge) << "shot " << i;
        }
        // The release fires once more... unless the gun is between shots.
        while (g.state != GUN_CHARGING) Frame(g, true);
        const size_t before = sShots.size();
        Frame(g, false);
        EXPECT_EQ(sShots.size(), before + 1);
        EXPECT_EQ(g.repeat, 0);
        EXPECT_EQ(g.idleTicks, 10);
        while (g.state != GUN_IDLE) Frame(g, false);
        Frame(g, true);  // at once: no repeat mode
        EXPECT_EQ(g.repeat, 0);
    }
}

TEST_F(Gun, TheRearGunDoublesEveryShotBackwards) {
    RacerState& r = Racer();
    r.rearGun = 1;
    MainGun& g = Make(r);
    for (int f = 0; f < 20; ++f) Frame(g, true);
    Frame(g, false);
    ASSERT_EQ(sShots.size(), 2u);
    EXPECT_EQ(sShots[0].backwards, 0);
    EXPECT_EQ(sShots[1].backwards, 1);
    EXPECT_EQ(sShots[0].level, 1);
    EXPECT_EQ(sShots[1].level, 1);
}

TEST_F(Gun, ALevelAboveFourOrABikeOutsideTheTableFiresAtMostLevelFour) {
    struct Case {
        const char* name;
        s32 bike;
        s16 table;
        s32 maxLevel;
        bool logged;
    };
    const Case cases[] = {{"table 7", 5, 7, 4, false}, {"table 3", 5, 3, 3, false}, {"table -2", 5, -2, 0, false}};
    for (const Case& c : cases) {
        SetUp();
        D_80160258[c.bike] = c.table;
        RacerState& r = Racer(c.bike);
        zp2test::LogCapture log;
        MainGun& g = Make(r);
        EXPECT_EQ(g.maxLevel, c.maxLevel) << c.name;
        for (int f = 0; f < 200; ++f) Frame(g, true);
        Frame(g, false);
        ASSERT_EQ(sShots.size(), 1u) << c.name;
        EXPECT_EQ(sShots[0].level, c.maxLevel) << c.name;
        EXPECT_EQ(log.Text(), "") << c.name;
    }
    // A bike number outside the table: level 4, said once for the race.
    SetUp();
    RacerState& r = Racer();
    GameStore32(r.bikeData + racekit::kBikeNumber, 25);
    zp2test::LogCapture log;
    EXPECT_EQ(Make(r).maxLevel, 4);
    EXPECT_EQ(Make(r).maxLevel, 4);
    EXPECT_EQ(log.Text(), "[zp2] bike 25 has no gun level\n");
    // A full object list: no gun.
    while (func_800978BC(sizeof(MainGun)) != 0) {
    }
    EXPECT_EQ(func_801304A8(GameWord(&r)), 0u);
}

TEST_F(Gun, AHumansToneFollowsTheChargeAndFadesAfterItAComputersIsSilent) {
    for (bool human : {true, false}) {
        SetUp();
        RacerState& r = Racer(0, human);
        MainGun& g = Make(r);
        for (int f = 0; f < 32; ++f) Frame(g, true);
        const auto tones = zp2test::WatchedCalls("func_8005E09C");
        if (!human) {
            EXPECT_TRUE(tones.empty());
            EXPECT_EQ(g.level, 2);
            continue;
        }
        ASSERT_EQ(tones.size(), 32u);
        EXPECT_EQ(tones.back().args[1], 74u);
        // charge 32: f = 2, volume 2 x 14,000 + 40,000
        EXPECT_EQ(s32(tones.back().args[2]), 68000);
        EXPECT_NEAR(std::bit_cast<f32>(u32(tones.back().args[4])), 2.0f / 7.0f + 0.5f, 1e-5);
        zp2test::ClearWatchedCalls();
        D_8017CC58 = 2;
        for (int f = 0; f < 10; ++f) Frame(g, false);
        std::vector<s32> volumes;
        for (const auto& c : zp2test::WatchedCalls("func_8005E09C")) volumes.push_back(s32(c.args[2]));
        // 68,000 less 8,192 a frame of two ticks.
        const std::vector<s32> want = {68000 - 8192, 68000 - 2 * 8192, 68000 - 3 * 8192, 68000 - 4 * 8192,
                                       68000 - 5 * 8192, 68000 - 6 * 8192, 68000 - 7 * 8192, 68000 - 8 * 8192};
        EXPECT_EQ(volumes, want);
        EXPECT_EQ(zp2test::WatchedCalls("func_8005CE14").size(), 1u);
        EXPECT_EQ(g.sound, 0u);
    }
}


// The glow's list, read back from the dynamic data.
constexpr u32 kData = 0x200000, kPool = 0x300000;
ViewRecord sCamera;

std::vector<zp2test::DlCommand> Glow(MainGun& g) {
    D_80178690 = zp2test::TestWord(kData);
    D_8017C7F0 = zp2test::TestWord(kPool);
    D_8017C118 = 0;
    func_80130C38(GameWord(&sCamera), GameWord(&g), 0);
    std::vector<zp2test::DlCommand> out;
    for (u32 at = g.h.displayList, n = 0; n < 64; ++n, at += 8) {
        out.push_back({GameLoad32(at), GameLoad32(at + 4)});
        if (out.back().w0 == 0xDF000000u) break;
    }
    return out;
}

f32 Fixed(u32 at, int i) { return zp2test::FixedElement(GamePtr<u32>(at), i); }

TEST_F(Gun, AnUnchargedGunDrawsALoneEnd) {
    RacerState& r = Racer();
    MainGun& g = Make(r);
    const auto list = Glow(g);
    EXPECT_EQ(g.h.displayList, zp2test::TestWord(kData));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].w0, 0xDF000000u);
    EXPECT_EQ(D_80178690, zp2test::TestWord(kData) + 8);
    EXPECT_EQ(D_8017C118, 0);

    // Charged, but the matrix pool has no room: the glow is left out.
    Frame(g, true);
    D_8017C7F0 = zp2test::TestWord(kPool);
    D_8017C118 = -1;
    D_80178690 = zp2test::TestWord(kData);
    func_80130C38(GameWord(&sCamera), GameWord(&g), 0);
    EXPECT_EQ(GameLoad32(g.h.displayList), 0xDF000000u);
}

TEST_F(Gun, TheGlowShowsTheLevelsColourOnTwoScrolledIntensityTextures) {
    const u32 colours[] = {0xFF00FFFF, 0x0000FFFF, 0x00FF00FF, 0xFFFF00FF, 0xFF0000FF};
    for (s32 level = 0; level <= 4; ++level) {
        SCOPED_TRACE(level);
        SetUp();
        RacerState& r = Racer();
        r.frontPoint[0] = 500.0f;
        MainGun& g = Make(r);
        std::memset(&sCamera, 0, sizeof sCamera);
        sCamera.pos[0] = 100.0f;
        sCamera.pos[1] = -20.0f;
        sCamera.pos[2] = 7.0f;
        for (int f = 0; f <= 16 * level; ++f) Frame(g, true);
        ASSERT_EQ(g.level, level);
        g.h.viewMask = 1;
        const auto list = Glow(g);
        ASSERT_EQ(list.size(), 22u);
        EXPECT_EQ(list[0].w0, 0xDA380003u);
        EXPECT_EQ(list[0].w1, zp2test::TestWord(kPool));
        EXPECT_EQ(D_8017C118, 1);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(Fixed(list[0].w1, 12 + j), g.h.pos[j] - sCamera.pos[j], 1e-3f);
        EXPECT_EQ(list[1], (zp2test::DlCommand{0xDE000000u, GameWord(D_80093A98)}));
        EXPECT_EQ(list[2], (zp2test::DlCommand{0xDE000000u, GameWord(D_80160220)}));
        // Tile 1's texture at word 0x100 first, then tile 0's at word 0: each
        // 1,024 16-bit texels loaded, drawn as a 64 x 64 4-bit intensity tile.
        const struct {
            u32 image, tmem, tile;
        } textures[] = {{GameWord(D_8015DF38), 0x100, 1}, {GameWord(D_8015D718), 0, 0}};
        for (int t = 0; t < 2; ++t) {
            const auto* c = &list[3 + 7 * t];
            EXPECT_EQ(c[0], (zp2test::DlCommand{0xFD900000u, textures[t].image}));
            EXPECT_EQ(c[1], (zp2test::DlCommand{0xF5900000u | textures[t].tmem, 0x07000000u}));
            EXPECT_EQ(c[2].w0, 0xE6000000u);
            EXPECT_EQ(c[3], (zp2test::DlCommand{0xF3000000u, 0x073FF200u}));
            EXPECT_EQ(c[4].w0, 0xE7000000u);
            EXPECT_EQ(c[5], (zp2test::DlCommand{0xF5800800u | textures[t].tmem, textures[t].tile << 24 | 0x18060u}));
            EXPECT_EQ(c[6], (zp2test::DlCommand{0xF2000000u, textures[t].tile << 24 | 0xFC0FCu}));
        }
        EXPECT_EQ(list[17], (zp2test::DlCommand{0xFA000000u, colours[level]}));
        EXPECT_EQ(list[18].w0, 0xF2000000u | (u32(g.scroll[0]) & 0xFFF) << 12 | (u32(g.scroll[1]) & 0xFFF));
        EXPECT_EQ(list[19].w0, 0xF2000000u | (u32(g.scroll[2]) & 0xFFF) << 12 | (u32(g.scroll[3]) & 0xFFF));
        EXPECT_EQ(list[18].w1, 0x000FC0FCu);
        EXPECT_EQ(list[19].w1, 0x010FC0FCu);
        EXPECT_EQ(list[20], (zp2test::DlCommand{0xDE000000u, GameWord(D_8015FFB8)}));
        EXPECT_EQ(list[21].w0, 0xDF000000u);
    }
}

// Four ticks of charge after the press: tile 0 moves 4 along s and 8 down t
// a tick, tile 1 moves level + 2 along t.
TEST_F(Gun, TheTilesScrollAsTheGunCharges) {
    RacerState& r = Racer();
    MainGun& g = Make(r);
    for (int f = 0; f < 5; ++f) Frame(g, true);
    const auto list = Glow(g);
    ASSERT_EQ(list.size(), 22u);
    EXPECT_EQ(list[18].w0, 0xF2000000u | 16u << 12 | 0xFE0u);  // s 16, t -32
    EXPECT_EQ(list[19].w0, 0xF2000000u | 0u << 12 | 72u);  // s 0, t 64 + 4 x 2
    for (int f = 0; f < 16; ++f) Frame(g, true);  // t stops at 0; level 1 from charge 16 on
    const auto later = Glow(g);
    EXPECT_EQ(later[18].w0, 0xF2000000u | 80u << 12 | 0u);
    EXPECT_EQ(later[19].w0, 0xF2000000u | 0u << 12 | (72u + 10 * 2 + 6 * 3));
}

}  // namespace
