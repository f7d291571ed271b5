// The Mortar and the Rear Maxibolt on the holder: every shell of a Mortar
// code from the barrel, also unseen; the countdown while firing; no discard
// once firing; the part matrices, lights and the draw's identities and lists;
// the Maxibolt's 30 backward bolts at least 12 ticks apart, its alternating
// flash, camera event and draw.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/weapons/holder_frame.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/object_list.h"
#include "tests/support/row_matrix.h"
#include "tests/support/sine_table.h"
#include "zp2_data.h"

ZP2_FAKE(void, func_8004E594, (u32 lights), (lights))
ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
ZP2_FAKE(void, func_8005CFE0, (s32 sample, s32 player), (sample, player))
ZP2_FAKE(void, func_800EED20, (u32 light), (light))
ZP2_FAKE(void, func_800EE224, (u32 block, f32 x, f32 y, f32 z), (block, x, y, z))
ZP2_FAKE(void, func_800F1B64, (u32 block, u32 tracker), (block, tracker))
ZP2_FAKE(void, func_8009B86C, (u32 racer, s32 id, u32 tracker, s32 type), (racer, id, tracker, type))
ZP2_FAKE(void, func_8009B8DC, (s32 id), (id))

namespace {

using zp2test::FieldAt;
using zp2test::M4;
using zp2test::Mul;
using zp2test::TestWord;

// Offsets that TestWord turns into game addresses. They lie 0x80000 apart, which keeps the draw's
// data, the main command list and the pool from running into each other.
constexpr u32 kData = 0x200000, kMainList = 0x280000, kPool = 0x300000;

// What a shell launch saw: its origin and aim, and the holder's angles then.
struct Launch {
    std::array<f32, 3> origin, dir, pos;
    f32 pitch, recoil;
    std::array<f32, 3> forward, up;
};
std::vector<Launch> sLaunches;
// A bolt: the frame and the flash scale when it left.
struct Bolt {
    // Filled by position as well; a new field needs its value at the same place in func_8010D09C
    // below.
    u32 racer, position;
    s32 kind, backwards, frame;
    f32 flashX, flashY;
    s32 second, third, fourth;  // flash texture offsets
};
std::vector<Bolt> sBolts;
u32 sHolder = 0;
// Counts Update calls, including those spent getting ready, so only differences between two frames
// mean anything.
s32 sFrame = 0;
struct MtxId {
    uint64_t id, view;
    int32_t far;
};
std::vector<MtxId> sIds;

}  // namespace

extern "C" {
// The angles are copied during the call because recoil and pitch belong to this one shot; read
// after the update they could already have moved on.
void func_80125458(u32, u32 position, u32 aim) {
    const WeaponHolder& h = *GamePtr<WeaponHolder>(sHolder);
    const f32 *p = GamePtr<f32>(position), *a = GamePtr<f32>(aim);
    sLaunches.push_back({{p[0], p[1], p[2]},
                         {a[0], a[1], a[2]},
                         {h.h.pos[0], h.h.pos[1], h.h.pos[2]},
                         FieldAt<f32>(h, 1464),
                         FieldAt<f32>(h, 1480),
                         {h.forwardDir[0], h.forwardDir[1], h.forwardDir[2]},
                         {h.upDir[0], h.upDir[1], h.upDir[2]}});
}
// Keeps the flash scale (1412, 1416) and the texture offsets (1468 to 1476) as they stood when the
// bolt left, before a later step can restart or scroll them.
s32 func_8010D09C(u32 racer, u32 position, s32 kind, s32 backwards) {
    const WeaponHolder& h = *GamePtr<WeaponHolder>(sHolder);
    sBolts.push_back({racer, position, kind, backwards, sFrame, FieldAt<f32>(h, 1412), FieldAt<f32>(h, 1416),
                      FieldAt<s32>(h, 1468), FieldAt<s32>(h, 1472), FieldAt<s32>(h, 1476)});
    return 1;
}
// With the linker's wrap option, calls to zp2_mtx_id arrive at the __wrap_ function and __real_
// names the wrapped one. Forwarding keeps the normal effect while sIds notes the order of the
// calls.
void __real_zp2_mtx_id(uint64_t id, uint64_t view, int32_t far);
void __wrap_zp2_mtx_id(uint64_t id, uint64_t view, int32_t far) {
    sIds.push_back({id, view, far});
    __real_zp2_mtx_id(id, view, far);
}
}

namespace {

// Gives a writable reference at a byte offset into the holder. Nothing checks the offset or the
// type, so both must agree with the field the weapon code uses there.
template <typename T>
T& Ref(WeaponHolder& h, u32 offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<u8*>(&h) + offset);
}

class MortarLaunchers : public ::testing::Test {
protected:
    // Tests with several cases call this again for each one, so it has to reset all that a former
    // case changed: the racer, the holder, the tick count and the recorded shots.
    void SetUp() override {
        zp2test::InstallSineTable();
        zp2test::NewObjectList();
        // Two ticks per update. The blink timer (4 to 2) and the spin (33 + 2 x 4) expected below
        // depend on it.
        D_8017CC58 = 2;
        D_80174C14 = 0;  // no views
        D_80178690 = TestWord(kData);
        for (s32* t : {D_8015BA34, D_8015BA88, D_8015B9E0, D_8015BADC})
            for (int i = 0; i < 20; ++i) t[i] = 4096;  // eased values land at once
        // Every coordinate differs, so a wrong point or axis shows. The second point, at index 3,
        // is (10, 13, 16) in the first table and (-17, -22, -27) in the other.
        for (int i = 0; i < 6; ++i) D_8015BEB4[i] = f32(3 * i + 1), D_8015BECC[i] = f32(-5 * i - 2);
        RacerState& r = Racer();
        std::memset(&r, 0, sizeof r);
        r.up[1] = 1.0f;
        // Together with z = 0.8 this is a unit vector (0.36 + 0.64 = 1) at right angles to up, so
        // the facing matrix built from both stays a pure rotation.
        r.heading[0] = 0.6f;  // off the axes: a factor in the wrong order shows
        r.heading[2] = 0.8f;
        r.gravity[1] = -2.0f;
        r.frontPoint[0] = 30.0f;
        r.frontPoint[2] = 40.0f;
        r.rearPoint2[0] = 100.0f;
        r.heldCode = WEAPON_NONE;
        r.pendingCode = -1;
        r.view = GameWord(&D_80090EA0[0]);
        holder_ = func_801114CC(GameWord(&r));
        ASSERT_NE(holder_, 0u);
        sHolder = holder_;
        sLaunches.clear();
        sBolts.clear();
        sIds.clear();
        sFrame = 0;
    }

    static RacerState& Racer() { return D_80170880[0]; }
    WeaponHolder& H() { return *GamePtr<WeaponHolder>(holder_); }
    // Counts the frame before updating, so a bolt is stamped with the update that fired it. The
    // code is read anew each time to pick the Maxibolt's or the Mortar's update.
    void Update() {
        ++sFrame;
        (H().code == WEAPON_REAR_MAXIBOLT ? func_8011363C : func_801126FC)(holder_, 0);
    }

    // Requests the code, lets func_80111590 start the taking up, then updates until ready. The
    // limit of 200 frames turns a holder that gets stuck into a failure instead of an endless
    // loop.
    void Ready(s32 code) {
        func_801114B0(GameWord(&Racer()), code);
        func_80111590(holder_, 0);
        ASSERT_EQ(H().state, HOLDER_TAKING_UP);
        for (int f = 0; f < 200 && H().state != HOLDER_READY; ++f) Update();
        ASSERT_EQ(H().state, HOLDER_READY);
        EXPECT_EQ(Racer().heldCode, code);
        // Drops what was recorded on the way up, such as the Maxibolt's sound 82, so tests count
        // only the calls made from ready onwards.
        zp2test::ClearWatchedCalls();
    }

    zp2test::GameCore core_;
    u32 holder_ = 0;
};

// Codes 0 to 3 must launch 2, 4, 6 and 8 shells. The fixture leaves the view count at 0, so this
// also covers firing while nothing is drawn.
TEST_F(MortarLaunchers, EachMortarCodeFiresItsShellsFromTheBarrelUnseenAndCannotBeDiscardedOnceFiring) {
    for (s32 code = 0; code <= 3; ++code) {
        SCOPED_TRACE(code);
        SetUp();
        Ready(code);
        Racer().fireRequest = 1;
        Update();
        ASSERT_EQ(H().state, HOLDER_FIRING);
        // Set after the holder has entered HOLDER_FIRING; the full shell count further down shows
        // that the request did not cut the salvo short.
        H().discardRequest = 1;  // too late
        int frames = 0;
        while (H().state == HOLDER_FIRING && frames < 2000) {
            Update();
            ++frames;
            // The update that ends the salvo has already moved on to stowing, so the lock of 15 is
            // checked only if the holder is still firing.
            if (H().state == HOLDER_FIRING) {
                EXPECT_EQ(Racer().weaponLock, 15);
            }
        }
        EXPECT_EQ(H().state, HOLDER_STOWING);
        EXPECT_EQ(Racer().fireRequest, 0);
        // Sound 83 at the press and again as the rear barrels pass 50.
        std::vector<u64> sounds;
        for (const auto& c : zp2test::WatchedCalls("func_8005E04C")) sounds.push_back(c.args[1]);
        EXPECT_EQ(sounds, (std::vector<u64>{83, 83}));
        ASSERT_EQ(sLaunches.size(), size_t(2 * (code + 1)));
        for (const Launch& l : sLaunches) {
            // The barrel block: back by the recoil, on the pitched base.
            const M4 barrel = Mul(zp2test::T(0, 0, -l.recoil),
                                  Mul(zp2test::Rx(l.pitch), zp2test::Facing(l.forward.data(), l.up.data())));
            // Two points on the barrel axis, 100 apart, with the muzzle towards -z. Carried
            // through the matrix without the holder's position, their difference gives the aim,
            // and the muzzle plus that position gives the origin.
            const f32 breech[3] = {0, 20, 0}, muzzle[3] = {0, 20, -100}, none[3] = {0, 0, 0};
            const auto p0 = zp2test::Through(barrel, breech, none), p1 = zp2test::Through(barrel, muzzle, none);
            const f32 d[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const f32 n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(l.origin[j], l.pos[j] + p1[j], 1e-3f);
                EXPECT_NEAR(l.dir[j], d[j] / n, 1e-4f);
            }
            // Each shell waits for the base to be fully pitched; a launch during the rise would
            // show a different angle here.
            EXPECT_EQ(l.pitch, 20.0f);
        }
        for (int f = 0; f < 200 && H().state != HOLDER_IDLE; ++f) Update();
        EXPECT_EQ(H().state, HOLDER_IDLE);
        // Counted again once idle, so a shell let go while stowing would be noticed.
        EXPECT_EQ(sLaunches.size(), size_t(2 * (code + 1)));
    }
}

TEST_F(MortarLaunchers, TheMortarsPartsSitOnThePitchedBaseAndItsLightsBlinkOnTheFlaps) {
    Ready(WEAPON_MORTAR);
    // The fixture starts with no views; the flag and the count of one make the holder count as
    // seen for this update, whose part matrices are then compared.
    H().h.flags |= OBJ_ALL_VIEWS;
    D_80174C14 = 1;
    // A different angle for each moving part, so a matrix built from its neighbour's field cannot
    // pass by chance.
    Ref<f32>(H(), 1464) = 15.0f;  // pitch
    Ref<f32>(H(), 1468) = 30.0f;  // rear barrels
    Ref<f32>(H(), 1472) = 40.0f;  // front barrels
    Ref<f32>(H(), 1476) = 50.0f;  // flaps
    Ref<f32>(H(), 1480) = -10.0f;  // recoil
    // Far enough from running out that one update of two ticks leaves the blink bit at 1 while the
    // light positions are compared.
    Ref<s32>(H(), 1500) = 100;
    Ref<s32>(H(), 1496) = 1;  // the second point of each table
    const s32 bit = 1;
    Update();  // ready: nothing moves
    const WeaponHolder& h = H();
    // The left factor applies first: pitch in the holder's own space, then the turn to its facing.
    // The same order holds in the products below.
    const M4 base = Mul(zp2test::Rx(15.0f), zp2test::Facing(h.forwardDir, h.upDir));
    zp2test::ExpectNear(zp2test::MatrixAt(h.partMatrices[0]), base, "base");
    // The recoil is negated, so -10 moves the block by +10 along z.
    zp2test::ExpectNear(zp2test::MatrixAt(h.partMatrices[1]), Mul(zp2test::T(0, 0, 10.0f), base), "barrel block");
    // Pairs in order: flaps, front barrels, rear barrels. The barrels of a pair turn opposite
    // ways, while both flaps turn alike about x. All six hang on the base and not on the barrel
    // block, so recoil leaves them in place.
    const M4 parts[6] = {
        Mul(Mul(zp2test::Rx(50.0f), zp2test::T(-18.401033f, 8.748234f, -49.51136f)), base),
        Mul(Mul(zp2test::Rx(50.0f), zp2test::T(18.5882f, 8.7276f, -49.768604f)), base),
        Mul(Mul(zp2test::Rz(40.0f), zp2test::T(-18.401033f, 15.590603f, -87.29969f)), base),
        Mul(Mul(zp2test::Rz(-40.0f), zp2test::T(18.5882f, 15.569967f, -87.55693f)), base),
        Mul(Mul(zp2test::Rz(30.0f), zp2test::T(-18.401033f, 15.43128f, -25.058409f)), base),
        Mul(Mul(zp2test::Rz(-30.0f), zp2test::T(18.5882f, 15.410646f, -25.315655f)), base),
    };
    // Entries 0 and 1 hold the base and the barrel block, so the six parts start at index 2.
    for (int k = 0; k < 6; ++k)
        zp2test::ExpectNear(zp2test::MatrixAt(h.partMatrices[2 + k]), parts[k], "part " + std::to_string(k));
    // The lights ride on the flaps: the point chosen by the blink bit goes through each flap's
    // matrix and is then moved to the holder's position.
    const auto a = zp2test::Through(parts[0], &D_8015BEB4[3 * bit], h.h.pos);
    const auto b = zp2test::Through(parts[1], &D_8015BECC[3 * bit], h.h.pos);
    for (int j = 0; j < 3; ++j) {
        // The two light records start at 1360 and 1412, each with its position 12 bytes in.
        EXPECT_NEAR(FieldAt<f32>(h, 1360 + 12 + 4u * u32(j)), a[j], 1e-3f);
        EXPECT_NEAR(FieldAt<f32>(h, 1412 + 12 + 4u * u32(j)), b[j], 1e-3f);
    }
    // Both lights every update the holder is not idle.
    std::vector<u64> pushed;
    for (const auto& c : zp2test::WatchedCalls("func_800EED20")) pushed.push_back(c.args[0]);
    EXPECT_EQ(pushed, (std::vector<u64>{holder_ + 1360, holder_ + 1412}));

    // The blink bit flips when its timer drops below 1, every 30 ticks.
    Ref<s32>(H(), 1500) = 4;
    Update();
    EXPECT_EQ(FieldAt<s32>(H(), 1496), bit);
    EXPECT_EQ(FieldAt<s32>(H(), 1500), 2);
    // The first update took the timer from 4 to 2, which is not below 1. This one reaches 0, so
    // the bit flips and the timer restarts at 30.
    Update();
    EXPECT_EQ(FieldAt<s32>(H(), 1496), bit ^ 1);
    EXPECT_EQ(FieldAt<s32>(H(), 1500), 30);
}

// Two views: each of the eight part matrices has its identity given before
// it is converted, once a view; the lists in their order, two green glows.
TEST_F(MortarLaunchers, TheMortarDrawGivesEveryPartMatrixItsIdentityInEachView) {
    static u32 model[8];
    // The low byte is the list's index, so the draw order can be read straight from the command
    // words.
    for (u32 n = 0; n < 8; ++n) model[n] = 0x06000E00u + n;
    D_8017CA50[14] = GameWord(model);
    Ready(WEAPON_MORTAR);
    static ViewRecord views[2];
    std::memset(views, 0, sizeof views);
    D_80173CC0 = TestWord(kMainList);
    D_8017C7F0 = TestWord(kPool);
    D_8017C118 = 0;
    for (const ViewRecord& v : views) {
        // The data pointer starts over for each view, but the main list pointer is set once before
        // the loop, so both views' commands follow one another in a single list.
        D_80178690 = TestWord(kData);
        func_80112FE8(GameWord(&v), holder_, 0);
    }
    ASSERT_EQ(sIds.size(), 16u);
    for (size_t i = 0; i < sIds.size(); ++i) {
        // Eight identities per view in part order: entry 11, for example, is part 3 in the second
        // view.
        EXPECT_EQ(sIds[i].id, u64(GameWord(H().partMatrices[i % 8])));
        EXPECT_EQ(sIds[i].view, u64(GameWord(&views[i / 8])));
        EXPECT_EQ(sIds[i].far, 2000);
    }
    std::vector<u32> lists;
    // 0xDE calls another display list; the address test leaves out calls to lists that are not
    // part of this model.
    for (const auto& c : zp2test::AppendedCommands(TestWord(kMainList)))
        if (c.w0 == 0xDE000000u && (c.w1 >> 8) == 0x06000E) lists.push_back(c.w1 & 0xFF);
    EXPECT_EQ(lists, (std::vector<u32>{0, 1, 6, 7, 3, 5, 2, 4, 0, 1, 6, 7, 3, 5, 2, 4}));
    std::vector<u32> glows;
    // Walks the holder's own list in 8-byte commands up to the end command 0xDF, with 64 as a
    // limit should that be absent. 0xFA sets the primitive colour, here opaque green.
    for (u32 at = H().h.displayList, n = 0; n < 64; ++n, at += 8) {
        if (GameLoad32(at) == 0xDF000000u) break;
        if (GameLoad32(at) == 0xFA000000u) glows.push_back(GameLoad32(at + 4));
    }
    EXPECT_EQ(glows, (std::vector<u32>{0x00FF00FFu, 0x00FF00FFu}));
}

TEST_F(MortarLaunchers, TheRearMaxiboltFiresThirtyBackwardBoltsAtLeast12TicksApartWithAnAlternatingFlash) {
    // One tick per update makes a distance in frames equal to a distance in ticks, which the
    // 12-tick check between bolts relies on.
    D_8017CC58 = 1;
    Ready(WEAPON_REAR_MAXIBOLT);
    EXPECT_EQ(FieldAt<f32>(H(), 1448), 0.0f);  // raised
    Racer().fireRequest = 1;
    Update();
    ASSERT_EQ(H().state, HOLDER_FIRING);
    EXPECT_EQ(Racer().fireRequest, 0);
    const auto opened = zp2test::WatchedCalls("func_8009B86C");
    ASSERT_EQ(opened.size(), 1u);
    // The id is the holder's address word, passed as the signed id.
    const u64 id = u64(s64(s32(holder_)));
    EXPECT_EQ(opened[0].args, (std::vector<u64>{GameWord(&Racer()), id, GameWord(&Racer().tracker), 7}));
    H().discardRequest = 1;  // too late
    int frames = 0;
    while (H().state == HOLDER_FIRING && frames < 3000) {
        Update();
        ++frames;
        if (H().state == HOLDER_FIRING) {
            EXPECT_EQ(Racer().weaponLock, 15);
        }
        // The closing call may come only with the update that leaves HOLDER_FIRING, so during the
        // firing its list has to stay empty.
        EXPECT_TRUE(zp2test::WatchedCalls("func_8009B8DC").empty() || H().state != HOLDER_FIRING);
    }
    EXPECT_EQ(H().state, HOLDER_STOWING);
    // Sound 81 once, after the last bolt's flash.
    std::vector<u64> sounds;
    for (const auto& c : zp2test::WatchedCalls("func_8005E04C")) sounds.push_back(c.args[1]);
    EXPECT_EQ(sounds, (std::vector<u64>{81}));
    ASSERT_EQ(sBolts.size(), 30u);
    for (size_t i = 0; i < sBolts.size(); ++i) {
        const Bolt& b = sBolts[i];
        EXPECT_EQ(b.racer, GameWord(&Racer()));
        EXPECT_EQ(b.position, 0u);
        EXPECT_EQ(b.kind, 0);
        EXPECT_EQ(b.backwards, 1);
        if (i > 0) {
            EXPECT_GE(b.frame - sBolts[i - 1].frame, 12) << i;
        }
        // Twelve ticks of scroll since the flash was new: 64 + 2 x 12, 4 x 12,
        // and -64 + 8 x 12 held at 0.
        EXPECT_EQ(b.second, 88) << i;
        EXPECT_EQ(b.third, 48) << i;
        EXPECT_EQ(b.fourth, 0) << i;
        // 30 bolts left at the first: even, wide along x; then y, and so on.
        if (i % 2 == 0) {
            EXPECT_GT(b.flashX, b.flashY) << i;
        } else {
            EXPECT_LT(b.flashX, b.flashY) << i;
        }
    }
    const auto closed = zp2test::WatchedCalls("func_8009B8DC");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].args[0], id);
    for (int f = 0; f < 300 && H().state != HOLDER_IDLE; ++f) Update();
    EXPECT_EQ(H().state, HOLDER_IDLE);
    EXPECT_EQ(sBolts.size(), 30u);
}

// Raised a quarter of the way a frame from -90 towards 10: above 0 in the
// 9th frame (10 - 100 x 0.75^9).
TEST_F(MortarLaunchers, TheMaxiboltIsReadyTheFrameItsLauncherRisesAboveLevel) {
    // 1024 of 4096 is a quarter step; the other three tables keep their full steps. After 8 frames
    // the angle is 10 - 100 x 0.1001, just under 0, and after 9 it is about 2.5.
    for (s32& c : D_8015BA34) c = 1024;
    func_801114B0(GameWord(&Racer()), WEAPON_REAR_MAXIBOLT);
    func_80111590(holder_, 0);
    while (H().state == HOLDER_TAKING_UP) Update();
    ASSERT_EQ(H().state, HOLDER_RAISING);
    zp2test::ClearWatchedCalls();
    int frames = 0;
    while (H().state == HOLDER_RAISING && frames < 100) {
        Update();
        ++frames;
    }
    EXPECT_EQ(frames, 9);
    // The angle passed level by about 2.5 degrees, yet the field must read exactly 0: it is set
    // level on becoming ready.
    EXPECT_EQ(FieldAt<f32>(H(), 1448), 0.0f);
    EXPECT_EQ(Racer().heldCode, WEAPON_REAR_MAXIBOLT);
    ASSERT_EQ(zp2test::WatchedCalls("func_8005E04C").size(), 1u);
    EXPECT_EQ(zp2test::WatchedCalls("func_8005E04C")[0].args[1], 82u);
}

TEST_F(MortarLaunchers, TheMaxiboltsBarrelsTurnOnTheSpinningBaseAndItsFlashIsDrawnOnlyBetweenBolts) {
    static u32 model[8];
    for (u32 n = 0; n < 8; ++n) model[n] = 0x06001500u + n;
    D_8017CA50[21] = GameWord(model);
    Ready(WEAPON_REAR_MAXIBOLT);
    H().h.flags |= OBJ_ALL_VIEWS;
    D_80174C14 = 1;
    // Puts the holder straight into firing, with the fields below standing for a moment between
    // two bolts, so that no real burst has to be played up to that point.
    H().state = HOLDER_FIRING;
    Ref<s32>(H(), 1444) = 1;  // between bolts
    Ref<s32>(H(), 1436) = 0;
    Ref<s32>(H(), 1440) = 7;
    Ref<f32>(H(), 1448) = -20.0f;  // raise
    Ref<f32>(H(), 1452) = -70.0f;  // tilt
    Ref<f32>(H(), 1456) = 33.0f;  // spin
    Ref<f32>(H(), 1460) = 4.0f;  // spin speed
    Update();
    const WeaponHolder& h = H();
    // The spin advances by speed times ticks, 33 + 2 x 4 = 41, and the matrices of the same update
    // must already use the new angle.
    const f32 spin = 33.0f + 2 * 4.0f;
    EXPECT_EQ(FieldAt<f32>(h, 1456), spin);
    const M4 facing = zp2test::Facing(h.forwardDir, h.upDir);
    // Spins about its own axis first, then moves 50 along z, is raised, and is turned to the
    // facing last; raising before the shift would leave the base in another place.
    const M4 base = Mul(Mul(Mul(zp2test::Rz(spin), zp2test::T(0, 0, 50)), zp2test::Rx(-20.0f)), facing);
    zp2test::ExpectNear(zp2test::MatrixAt(h.partMatrices[0]), base, "base");
    // Tilted and set off from the axis once; the loop then adds a 45-degree turn per barrel, so
    // barrel 3 stands at 135 degrees and the eight fill the circle.
    M4 local = Mul(zp2test::Rx(-70.0f), zp2test::T(0, 22.436335f, 4.551693f));
    for (int k = 0; k < 8; ++k) {
        zp2test::ExpectNear(zp2test::MatrixAt(h.partMatrices[1 + k]), Mul(local, base), "barrel " + std::to_string(k));
        local = Mul(local, zp2test::Rz(45.0f));
    }
    // 7 bolts left: wide along y.
    const f32 fx = FieldAt<f32>(h, 1412), fy = FieldAt<f32>(h, 1416), fz = FieldAt<f32>(h, 1420);
    EXPECT_NEAR(fx, 0.025f, 1e-6f);
    EXPECT_NEAR(fy, 0.075f, 1e-6f);
    // The flash takes the facing but neither the spin nor the raise, and is drawn at two thirds of
    // the stored scale.
    const M4 flash = Mul(Mul(zp2test::S(fx * 2 / 3, fy * 2 / 3, fz * 2 / 3), zp2test::T(0, 0, 65)), facing);
    zp2test::ExpectNear(zp2test::MatrixAt(h.partMatrices[9]), flash, "flash");
    const f32 muzzle[3] = {0, 0, 10};
    const auto light = zp2test::Through(base, muzzle, h.h.pos);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(FieldAt<f32>(h, 1372 + 4u * u32(j)), light[j], 1e-3f);

    struct Case {
        s32 step;
        bool flash;
    };
    // The same holder is drawn at each step value: 1 and 2 must give the flash, 0 and 3 must not.
    for (const Case c : {Case{1, true}, Case{2, true}, Case{0, false}, Case{3, false}}) {
        SCOPED_TRACE(c.step);
        Ref<s32>(H(), 1444) = c.step;
        // Four unlike offsets, one of them negative, so that swapped tiles or axes show in the
        // tile size commands below.
        Ref<s32>(H(), 1464) = 12, Ref<s32>(H(), 1468) = 70, Ref<s32>(H(), 1472) = 8, Ref<s32>(H(), 1476) = -40;
        static ViewRecord view;
        std::memset(&view, 0, sizeof view);
        D_80173CC0 = TestWord(kMainList);
        D_8017C7F0 = TestWord(kPool);
        D_8017C118 = 0;
        D_80178690 = TestWord(kData);
        func_80113F74(GameWord(&view), holder_, 0);
        std::vector<u32> lists;
        for (const auto& cmd : zp2test::AppendedCommands(TestWord(kMainList)))
            if (cmd.w0 == 0xDE000000u && (cmd.w1 >> 8) == 0x060015) lists.push_back(cmd.w1 & 0xFF);
        // List 0 once, then list 1 eight times, once for each barrel.
        EXPECT_EQ(lists, (std::vector<u32>{0, 1, 1, 1, 1, 1, 1, 1, 1}));
        std::vector<zp2test::DlCommand> deferred;
        for (u32 at = H().h.displayList, n = 0; n < 64; ++n, at += 8) {
            deferred.push_back({GameLoad32(at), GameLoad32(at + 4)});
            if (deferred.back().w0 == 0xDF000000u) break;
        }
        if (!c.flash) {
            // Without a flash the holder's list still exists but holds nothing except its end
            // command.
            EXPECT_EQ(deferred.size(), 1u);
            continue;
        }
        ASSERT_EQ(deferred.size(), 22u);
        EXPECT_EQ(deferred[0].w0, 0xDA380003u);
        EXPECT_EQ(deferred[1], (zp2test::DlCommand{0xDE000000u, GameWord(D_80093A98)}));
        EXPECT_EQ(deferred[2], (zp2test::DlCommand{0xDE000000u, GameWord(D_80160220)}));
        EXPECT_EQ(deferred[3].w1, GameWord(D_8015DF38));
        EXPECT_EQ(deferred[10].w1, GameWord(D_8015D718));
        EXPECT_EQ(deferred[17], (zp2test::DlCommand{0xFA000000u, 0xFF00FFFFu}));
        EXPECT_EQ(deferred[18].w0, 0xF2000000u | 12u << 12 | 70u);  // tile 0: first, second
        // The offsets go into 12-bit fields, so -40 wraps to 4096 - 40 = 4056, which is 0xFD8.
        EXPECT_EQ(deferred[19].w0, 0xF2000000u | 8u << 12 | 0xFD8u);  // tile 1: third, fourth
        EXPECT_EQ(deferred[20], (zp2test::DlCommand{0xDE000000u, GameWord(D_8015FFB8)}));
    }
}

}  // namespace
