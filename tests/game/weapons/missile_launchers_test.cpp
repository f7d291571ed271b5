// The missile launchers on the bike. Homing Missile: the racks rising in turn,
// one missile a press from bit 4 down, the use count and the stow. Leader
// Missile: take-up, the flaps opening in turn with their sounds, the
// missile's rise and launch, the stow. Multiple Missile: one salvo from the
// tubes, seen or not; an early press ends the raising; tubes by code. Rear-Fire Rocket: two or four rockets
// backwards in the fire frame.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/weapons/weapons.h"
#include "port/romdata/image.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/object_list.h"
#include "zp2_data.h"

// Steps the four missile launchers frame by frame on racer 0 and checks their states, angles,
// launches, sounds and drawn lists. The launch functions are replaced by ones that record their
// arguments, with float points stored as raw bits that F turns back. The fixtures for the other
// launchers build on LeaderLauncher, whose SetUp fills in the racer and its model and then makes
// the holder. Each has its own Update, and its Ready puts the holder into a code and state,
// clearing the weapon's fields, so a test's own values must be written after it. The last two
// tests call the draw functions directly and read back the commands.
ZP2_FAKE(void, func_8004E594, (u32 lights), (lights))
ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
ZP2_FAKE(void, func_8005CFE0, (s32 sample, s32 player), (sample, player))
ZP2_FAKE(void, func_800EED20, (u32 light), (light))
ZP2_FAKE(void, func_800EE224, (u32 block, f32 x, f32 y, f32 z), (block, x, y, z))
ZP2_FAKE(void, func_800F1B64, (u32 block, u32 tracker), (block, tracker))

// A homing missile's launch with its point.
extern "C" u32 func_8010E55C(u32 racer, u32 point, u32, s32 weave, s32 first) {
    const f32* p = GamePtr<f32>(point);
    // The point's values are recorded, not its address, so later changes to that memory do not
    // matter. Argument 0 is the racer, 1 to 3 the point, 4 weave and 5 first.
    zp2test::RecordCall("func_8010E55C", {racer, std::bit_cast<u32>(p[0]), std::bit_cast<u32>(p[1]),
                                          std::bit_cast<u32>(p[2]), u64(weave), u64(first)});
    return 0x2345;
}

// A Multiple Missile salvo: its points as they are at the call, and the code held then.
std::vector<f32> sSalvo;
extern "C" void func_8010E268(u32 racer, u32 points, s32 code) {
    const f32* p = GamePtr<f32>(points);
    // Always copies six tubes of three floats, whatever the code. A test must look only at the
    // tubes its code fires.
    sSalvo.assign(p, p + 18);
    // Argument 3 is the code held during the call, which the launcher clears before the update
    // returns.
    zp2test::RecordCall("func_8010E268", {racer, points, u64(code), u64(GamePtr<RacerState>(racer)->heldCode)});
}

// A rear-fire salvo with its points.
extern "C" void func_8010E458(u32 racer, u32 points, s32 count) {
    // Only the address is kept, so the test reads the points from the holder afterwards.
    zp2test::RecordCall("func_8010E458", {racer, points, u64(count)});
}

// The Leader Missile's launch with the point it was given.
extern "C" u32 func_8011044C(u32 racer, u32 point) {
    const f32* p = GamePtr<f32>(point);
    zp2test::RecordCall("func_8011044C", {racer, std::bit_cast<u32>(p[0]), std::bit_cast<u32>(p[1]),
                                          std::bit_cast<u32>(p[2])});
    return 0x1234;
}

namespace {

using zp2test::TestWord;
using zp2test::WatchedCalls;

constexpr u32 kModel = 0x1000;
constexpr u32 kData = 0x200000;

// The reverse of the bit_cast in the recording functions: the low 32 bits are taken as a float's
// pattern, not converted as a number.
f32 F(uint64_t a) { return std::bit_cast<f32>(u32(a)); }

// Base of all the launcher fixtures. Update is not virtual: each derived class hides it with its
// own, so a test body steps the launcher of the class it is written for.
class LeaderLauncher : public ::testing::Test {
protected:
    void SetUp() override {
        zp2test::NewObjectList();
        // Two ticks a frame unless a test changes it after SetUp; steps given per tick count
        // double in each update.
        D_8017CC58 = 2;
        D_80174C14 = 0;  // no views: the matrices are built for the launch only
        D_80178690 = TestWord(kData);
        // Every entry is the same, so the result does not depend on which one the launcher reads.
        for (s32& c : D_8015BA34) c = 1024;
        D_8015BFF8[0] = 0, D_8015BFF8[1] = 0, D_8015BFF8[2] = 40;
        RacerState& r = Racer();
        // Zeroing first means that whatever is not set below starts at 0, among them view, which
        // keeps the launcher silent until a test sets it.
        std::memset(&r, 0, sizeof r);
        r.up[1] = 1;
        r.gravity[1] = -2;
        // Up is +y and the heading +z, so with the model's -z forward, a point behind in the model
        // ends at a smaller z in the world.
        r.heading[2] = 1;
        r.rearPoint2[0] = 100, r.rearPoint2[1] = 200, r.rearPoint2[2] = 300;
        r.frontPoint[2] = 350;
        r.heldCode = WEAPON_NONE;
        r.pendingCode = -1;
        r.player = 0;
        r.model = TestWord(kModel);
        VehicleModel& m = *GamePtr<VehicleModel>(r.model);
        std::memset(&m, 0, sizeof m);
        m.mountHeight = 12, m.mountBack = 4;
        // Called after the racer and its model are filled in, since it is handed the racer and may
        // read from them.
        holder_ = func_801114CC(GameWord(&r));
        ASSERT_NE(holder_, 0u);
        WeaponHolder& h = H();
        h.code = WEAPON_LEADER_MISSILE;
        h.state = HOLDER_READY;
        h.h.update = GameWord(reinterpret_cast<const void*>(&func_80117750));
        h.h.draw = GameWord(reinterpret_cast<const void*>(&func_80117F64));
        // Flaps and lift start from 0, the closed launcher.
        std::memset(h.codeFields, 0, sizeof h.codeFields);
        zp2test::ClearWatchedCalls();
    }

    static RacerState& Racer() { return D_80170880[0]; }
    WeaponHolder& H() { return *GamePtr<WeaponHolder>(holder_); }
    void Update() { func_80117750(holder_, 0); }
    // Sound numbers in the order they were played. Volume and pitch have to be read from the
    // recorded calls themselves.
    std::vector<s32> Sounds() {
        std::vector<s32> out;
        for (const auto& c : WatchedCalls("func_8005E04C")) out.push_back(s32(c.args[1]));
        return out;
    }

    zp2test::GameCore core_;
    u32 holder_ = 0;
};

TEST_F(LeaderLauncher, TakeUpMakesItReadyAtOnce) {
    H().state = HOLDER_TAKING_UP;
    // Short of 0x8000 by 384 for each of the frame's 2 ticks: 32768 - 768 = 32000, so a single
    // update completes the take-up.
    H().phase = 0x8000 - 384 * 2;
    Racer().fireRequest = 1;
    Racer().view = 0x40;
    Update();
    EXPECT_EQ(H().state, HOLDER_READY);
    EXPECT_EQ(Racer().heldCode, 23);
    // A press made during the take-up is thrown away and does not fire the missile on the next
    // frame.
    EXPECT_EQ(Racer().fireRequest, 0);
    const auto speech = WatchedCalls("func_8005CFE0");
    ASSERT_EQ(speech.size(), 1u);
    EXPECT_EQ(s32(speech[0].args[0]), 128);
    EXPECT_EQ(Sounds(), (std::vector<s32>{81}));
}

// Flap 4, then 2, then 1, then 3, each from the frame the one before passed its mark;
// then the missile rises and leaves at 40, launched once from its matrix.
TEST_F(LeaderLauncher, LaunchesOnlyAfterTheFlapsOpenAndTheLiftReaches40) {
    Racer().fireRequest = 1;
    Update();
    EXPECT_EQ(H().state, HOLDER_FIRING);
    EXPECT_EQ(Racer().fireRequest, 0);
    // Points into the holder, so it shows the new angles after each Update; that is why the old
    // ones are copied first.
    const f32* f = H().leader.flap;
    bool lifted = false;
    int frames = 0;
    while (H().state == HOLDER_FIRING && frames < 200) {
        const f32 before[4] = {f[0], f[1], f[2], f[3]};
        const f32 lift = H().leader.lift;
        Update();
        ++frames;
        EXPECT_EQ(Racer().weaponLock, 15) << frames;
        // Flap n is index n - 1. A flap may start only when the one before has passed 60 degrees,
        // and the mark is read after the update, so both may happen in the same frame.
        if (f[1] != before[1]) {
            EXPECT_LE(f[3], -60) << frames;
        }
        if (f[0] != before[0]) {
            EXPECT_GE(f[1], 60) << frames;
        }
        if (f[2] != before[2]) {
            EXPECT_GE(f[0], 60) << frames;
        }
        if (H().leader.lift != lift) {
            lifted = true;
            // The lift is stricter than the flaps: the last one must have been fully open, at -90,
            // in the frame before.
            EXPECT_EQ(before[2], -90) << frames;
        }
        for (int k = 0; k < 4; ++k) EXPECT_LE(std::fabs(f[k]), 90) << frames;
        if (H().state == HOLDER_FIRING) {
            // As long as the state is still firing nothing may have left, so the launch falls in
            // the update that changes to stowing.
            EXPECT_TRUE(WatchedCalls("func_8011044C").empty()) << frames;
        }
    }
    EXPECT_TRUE(lifted);
    EXPECT_EQ(H().state, HOLDER_STOWING);
    EXPECT_EQ(H().leader.lift, 40);
    EXPECT_EQ(f[0], 90);
    EXPECT_EQ(f[1], 90);
    EXPECT_EQ(f[2], -90);
    EXPECT_EQ(f[3], -90);
    const auto launches = WatchedCalls("func_8011044C");
    ASSERT_EQ(launches.size(), 1u);
    // The missile's origin: 12 up and 4 behind the body point, the rack's
    // offset on the base (model -z forward: +z is behind).
    const f32* pos = H().h.pos;
    const f32* m = H().partMatrices[5];
    // The matrix is relative to the holder, and the launch takes a world point, so the holder's
    // position is added.
    EXPECT_FLOAT_EQ(F(launches[0].args[1]), m[12] + pos[0]);
    EXPECT_FLOAT_EQ(F(launches[0].args[2]), m[13] + pos[1]);
    EXPECT_FLOAT_EQ(F(launches[0].args[3]), m[14] + pos[2]);
    // 40 is the full lift and 26.53 the fixed height of the missile, about 66.53 in all.
    EXPECT_NEAR(m[13], 40 + 26.534546f, 1e-3);
    EXPECT_EQ(Racer().heldCode, WEAPON_NONE);  // used
    EXPECT_EQ(Racer().weaponLock, 15);
    // One more update, now stowing, shows that the launch is not repeated.
    Update();
    EXPECT_EQ(WatchedCalls("func_8011044C").size(), 1u);
}

TEST_F(LeaderLauncher, FlapSoundsOnlyWithAView) {
    for (const u32 view : {0u, 0x40u}) {
        SCOPED_TRACE(view);
        SetUp();
        // Set after SetUp, which zeroes the whole racer.
        Racer().view = view;
        Racer().fireRequest = 1;
        for (int i = 0; i < 200 && H().state != HOLDER_STOWING; ++i) Update();
        ASSERT_EQ(H().state, HOLDER_STOWING);
        if (view == 0) {
            EXPECT_TRUE(Sounds().empty());
            continue;
        }
        // Sound 82 four times, as many as there are flaps, before 81 and 83. The first is pitched
        // up to 1.4 and the last down to 0.75.
        EXPECT_EQ(Sounds(), (std::vector<s32>{82, 82, 82, 82, 81, 83}));
        const auto calls = WatchedCalls("func_8005E04C");
        EXPECT_FLOAT_EQ(F(calls[0].args[3]), 1.4f);
        EXPECT_FLOAT_EQ(F(calls[5].args[3]), 0.75f);
    }
}

TEST_F(LeaderLauncher, StowingClosesTheFlapsAndThrowsItAway) {
    Racer().fireRequest = 1;
    for (int i = 0; i < 200 && H().state == HOLDER_READY; ++i) Update();
    // The loop above ends when the press is taken; this one runs through the whole firing, so
    // stowing starts from flaps that are really open.
    for (int i = 0; i < 200 && H().state != HOLDER_STOWING; ++i) Update();
    int frames = 0;
    while (H().state == HOLDER_STOWING && frames < 200) {
        Update();
        ++frames;
    }
    EXPECT_EQ(H().state, HOLDER_DROPPING);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(H().leader.flap[k], 0) << k;
    // The flaps must fold over several frames and not snap shut in one.
    EXPECT_GT(frames, 1);
}

TEST_F(LeaderLauncher, DiscardThrowsItAwayBeforeUse) {
    H().discardRequest = 1;
    // SetUp leaves WEAPON_NONE here, so a real code is needed to see it cleared.
    Racer().heldCode = 23;
    Update();
    EXPECT_EQ(H().state, HOLDER_DISCARDING);
    EXPECT_EQ(Racer().heldCode, WEAPON_NONE);
}

class HomingLauncher : public LeaderLauncher {
protected:
    void SetUp() override {
        LeaderLauncher::SetUp();
        // The second number of each pair is the use count of a code. 100 + code makes a value read
        // for the wrong code stand out.
        for (s32 c = 0; c < 31; ++c) D_8014D5B8[2 * c + 1] = s16(100 + c);
        for (s32 i = 0; i < 15; ++i) D_8015BF5C[i] = 0;
        // Each missile sits at a different distance, from -10 to -50, so no two launch points are
        // the same by chance.
        for (s32 i = 0; i < 5; ++i) D_8015BF5C[3 * i + 2] = -10.0f * f32(i + 1);  // along each rack
        Ready(9, 31);
    }
    // One bit of the mask for each missile, so 31 loads all five. The racks are left at angle 0
    // and the lift at -20, its lowered end, until a test says otherwise.
    void Ready(s32 code, u32 mask) {
        WeaponHolder& h = H();
        h.code = code;
        h.state = HOLDER_READY;
        h.h.update = GameWord(reinterpret_cast<const void*>(&func_801159A4));
        std::memset(h.codeFields, 0, sizeof h.codeFields);
        h.homing.lift = -20.0f;
        h.homing.loaded = h.homing.shown = mask;
    }
    void Update() { func_801159A4(holder_, 0); }
};

TEST_F(HomingLauncher, RacksRiseOneAfterAnotherThenTheLift) {
    H().state = HOLDER_RAISING;
    WeaponHolder& h = H();
    int frames = 0;
    while (h.state == HOLDER_RAISING && frames < 400) {
        // Old values of the parts that have to wait. A part that moved in this update must find
        // the one before it past its mark: 40 degrees for the outer racks, 30 for the inner.
        const f32 orr = h.homing.outerRight, il = h.homing.innerLeft,
                  ir = h.homing.innerRight, lift = h.homing.lift;
        Update();
        ++frames;
        if (h.homing.outerRight != orr) {
            EXPECT_GE(h.homing.outerLeft, 40) << frames;
        }
        if (h.homing.innerLeft != il) {
            EXPECT_LE(h.homing.outerRight, -40) << frames;
        }
        if (h.homing.innerRight != ir) {
            EXPECT_GE(h.homing.innerLeft, 30) << frames;
        }
        // The frame that ends the raising is left out, so the lift's order is checked only while
        // the state is still raising.
        if (h.homing.lift != lift && h.state == HOLDER_RAISING) {
            EXPECT_LE(h.homing.innerRight, -30) << frames;
        }
        EXPECT_LE(h.homing.outerLeft, 90);
        EXPECT_GE(h.homing.outerRight, -90);
        EXPECT_LE(h.homing.innerLeft, 70);
        EXPECT_GE(h.homing.innerRight, -70);
    }
    EXPECT_EQ(h.state, HOLDER_READY);
    EXPECT_EQ(h.homing.lift, 0);
    EXPECT_EQ(h.homing.outerLeft, 90);
    EXPECT_EQ(h.homing.outerRight, -90);
    EXPECT_EQ(h.homing.innerLeft, 70);
    EXPECT_LE(h.homing.innerRight, -30);  // the lift may end it before its clamp
    EXPECT_GT(frames, 4);
}

TEST_F(HomingLauncher, ReadyTakesTheUseCountOfItsCode) {
    for (s32 code = 7; code <= 11; ++code) {
        SCOPED_TRACE(code);
        SetUp();
        Ready(code, 31);
        WeaponHolder& h = H();
        h.state = HOLDER_RAISING;
        // Racks at or past their ends and the lift just 0.1 short, so one update is enough to
        // reach ready.
        h.homing.outerLeft = h.homing.innerLeft = 90;
        h.homing.outerRight = h.homing.innerRight = -90;
        h.homing.lift = -0.1f;
        Racer().fireRequest = 1;
        Update();
        EXPECT_EQ(h.state, HOLDER_READY);
        EXPECT_EQ(Racer().usesLeft, 100 + code);
        EXPECT_EQ(Racer().heldCode, code);
        // The press made while raising is dropped, not kept for the ready state.
        EXPECT_EQ(Racer().fireRequest, 0);
    }
}

TEST_F(HomingLauncher, MissilesLeaveFromBit4DownOnePerPress) {
    Racer().usesLeft = 5;
    std::vector<u32> masks;
    for (int press = 0; press < 5; ++press) {
        Racer().fireRequest = 1;
        // Cleared by hand, so that the 15 seen after the update comes from this press.
        Racer().weaponLock = 0;
        Update();
        masks.push_back(H().homing.loaded);
        EXPECT_EQ(Racer().weaponLock, 15) << press;
        const auto launches = WatchedCalls("func_8010E55C");
        ASSERT_EQ(launches.size(), size_t(press + 1));
        // Matrix 6 + n belongs to bit n: press 0 launches bit 4 from matrix 10, and press 4
        // launches bit 0 from matrix 6.
        const f32* m = H().partMatrices[6 + 4 - press];  // rebuilt this frame, kept after the launch
        EXPECT_FLOAT_EQ(F(launches.back().args[3]), m[14] + H().h.pos[2]) << press;
        EXPECT_EQ(s32(launches.back().args[5]), 1);
    }
    // The highest bit goes each time: 31 loses 16 and leaves 15, then 8 leaves 7, down to 0.
    EXPECT_EQ(masks, (std::vector<u32>{15, 7, 3, 1, 0}));
    EXPECT_EQ(H().state, HOLDER_STOWING);
    // Each from its own rack: five different points.
    const auto launches = WatchedCalls("func_8010E55C");
    // Compares each pair of launches once. Two points count as the same only if all three
    // coordinates match.
    for (size_t a = 0; a < 5; ++a)
        for (size_t b = a + 1; b < 5; ++b)
            EXPECT_FALSE(launches[a].args[1] == launches[b].args[1] && launches[a].args[2] == launches[b].args[2] &&
                         launches[a].args[3] == launches[b].args[3])
                << a << " " << b;
}

TEST_F(HomingLauncher, AnEmptyMaskLaunchesNothingButSpendsAUse) {
    // No missiles loaded but uses left: the press still costs one, 3 to 2, while the lock stays 0
    // because nothing was launched.
    Ready(9, 0);
    Racer().usesLeft = 3;
    Racer().fireRequest = 1;
    Update();
    EXPECT_TRUE(WatchedCalls("func_8010E55C").empty());
    EXPECT_EQ(Racer().usesLeft, 2);
    EXPECT_EQ(Racer().weaponLock, 0);
    EXPECT_EQ(Racer().fireRequest, 0);
    EXPECT_EQ(H().state, HOLDER_READY);
}

TEST_F(HomingLauncher, TheLastUseStowsAndThrowsItAway) {
    Racer().usesLeft = 1;
    Racer().heldCode = 9;
    Racer().fireRequest = 1;
    // Gives the stow a raised rack to bring down; from angle 0 the last check would prove nothing.
    H().homing.outerLeft = 90;
    Update();
    EXPECT_EQ(H().state, HOLDER_STOWING);
    int frames = 0;
    while (H().state == HOLDER_STOWING && frames < 200) {
        Update();
        ++frames;
    }
    EXPECT_EQ(H().state, HOLDER_DROPPING);
    EXPECT_EQ(H().homing.lift, -20);
    EXPECT_EQ(Racer().heldCode, WEAPON_NONE);
    EXPECT_EQ(H().homing.outerLeft, 0);
}

class RearLauncher : public LeaderLauncher {
protected:
    void SetUp() override {
        LeaderLauncher::SetUp();
        // No two entries alike, so a mixed-up index or axis changes the result.
        for (s32 i = 0; i < 12; ++i) D_8015BFB0[i] = f32(i + 1);
        Ready(12);
    }
    void Ready(s32 code) {
        WeaponHolder& h = H();
        h.code = code;
        h.state = HOLDER_READY;
        std::memset(h.codeFields, 0, sizeof h.codeFields);
        h.rear.level = code;
        // 90 and -90 are the raised angles, so a press can fire in the very next update.
        h.rear.firstAngle = 90;
        h.rear.secondAngle = -90;
    }
    void Update() { func_80116940(holder_, 0); }
};

TEST_F(RearLauncher, TwoOrFourRocketsBackwardsInTheFireFrame) {
    for (const s32 code : {12, 13}) {
        SCOPED_TRACE(code);
        SetUp();
        Ready(code);
        Racer().heldCode = code;
        Racer().fireRequest = 1;
        Update();
        EXPECT_EQ(H().state, HOLDER_STOWING);
        EXPECT_EQ(Racer().weaponLock, 15);
        EXPECT_EQ(Racer().fireRequest, 0);
        const auto salvo = WatchedCalls("func_8010E458");
        ASSERT_EQ(salvo.size(), 1u);
        const s32 pods = code == 12 ? 2 : 4;
        EXPECT_EQ(s32(salvo[0].args[2]), pods);
        // The points lie inside the holder, 1360 bytes from its start, and are the ones read below
        // as rear.launch.
        EXPECT_EQ(salvo[0].args[1], holder_ + 1360);
        for (s32 k = 0; k < pods; ++k) {
            const f32* rocket = H().partMatrices[6 + k];
            const f32* pod = H().partMatrices[2 + k];
            // Half a turn about Y on its pod: its z axis against the pod's.
            EXPECT_NEAR(rocket[10], -pod[10], 1e-4) << k;
            EXPECT_NEAR(rocket[0], -pod[0], 1e-4) << k;
            for (int i = 0; i < 3; ++i)
                EXPECT_FLOAT_EQ(H().rear.launch[k][i], rocket[12 + i] + H().h.pos[i]) << k;
        }
        EXPECT_EQ(Racer().heldCode, WEAPON_NONE);
        // The salvo belongs to the fire frame alone; another update in the stow must not send a
        // second one.
        Update();
        EXPECT_EQ(WatchedCalls("func_8010E458").size(), 1u);
    }
}

TEST_F(RearLauncher, RaisingEndsReadyWithItsUseCount) {
    for (s32 c = 0; c < 31; ++c) D_8014D5B8[2 * c + 1] = s16(200 + c);
    for (s32& c : D_8015B9E0) c = 1024;
    WeaponHolder& h = H();
    h.state = HOLDER_RAISING;
    // Folds the arms that Ready left raised. This has to come after Ready, which SetUp calls.
    h.rear.firstAngle = h.rear.secondAngle = 0;
    int frames = 0;
    while (h.state == HOLDER_RAISING && frames < 200) {
        const f32 first = h.rear.firstAngle;
        Update();
        ++frames;
        // The second angle leads: the first may move only once the second has reached -60.
        if (h.rear.firstAngle != first) {
            EXPECT_LE(h.rear.secondAngle, -60) << frames;
        }
        EXPECT_GE(h.rear.secondAngle, -90);
        EXPECT_GE(h.rear.lift, -15);
    }
    EXPECT_EQ(h.state, HOLDER_READY);
    EXPECT_EQ(h.rear.firstAngle, 90);
    // 200 plus code 12, from the table filled above.
    EXPECT_EQ(Racer().usesLeft, 212);
    EXPECT_EQ(Racer().heldCode, 12);
}

class MultipleLauncher : public LeaderLauncher {
protected:
    void Ready(s32 code) {
        WeaponHolder& h = H();
        h.code = code;
        h.state = HOLDER_READY;
        std::memset(h.codeFields, 0, sizeof h.codeFields);
    }
    void Update() { func_8011471C(holder_, 0); }
};

// Unseen (no views at all), the salvo still leaves in the fire frame from
// each tube's origin, with the code held for the call only.
TEST_F(MultipleLauncher, ASalvoLeavesFromTheTubesEvenUnseen) {
    struct Case {
        s32 code;
        std::vector<s32> tubes;
    };
    // Code 4 has the two tubes 0 and 1, code 5 the four tubes 2 to 5, and code 6 all six.
    for (const Case& c : {Case{4, {0, 1}}, Case{5, {2, 3, 4, 5}}, Case{6, {0, 1, 2, 3, 4, 5}}}) {
        SCOPED_TRACE(c.code);
        SetUp();
        Ready(c.code);
        Racer().heldCode = c.code;
        Racer().fireRequest = 1;
        Update();
        // No view sees the holder, so the matrices cannot have been left over from drawing; the
        // launch has to build them itself.
        EXPECT_EQ(H().h.viewMask, 0u);
        EXPECT_EQ(H().state, HOLDER_STOWING);
        EXPECT_EQ(Racer().weaponLock, 15);
        EXPECT_EQ(Racer().heldCode, WEAPON_NONE);
        const auto salvo = WatchedCalls("func_8010E268");
        ASSERT_EQ(salvo.size(), 1u);
        EXPECT_EQ(salvo[0].args[1], holder_ + 1360);
        EXPECT_EQ(s32(salvo[0].args[2]), c.code);
        // Held during the call, yet WEAPON_NONE once the update returns: the code must be cleared
        // after the salvo, not before.
        EXPECT_EQ(s32(salvo[0].args[3]), c.code);
        for (const s32 t : c.tubes) {
            const f32* m = H().partMatrices[4 + t];
            for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(sSalvo[size_t(3 * t + i)], m[12 + i] + H().h.pos[i]) << t;
            // Pod and tube together lie 30.32 along model +z, behind: model -z is forward.
            EXPECT_NEAR(sSalvo[size_t(3 * t + 2)], H().h.pos[2] - 30.3233f, 0.01) << t;
        }
    }
}

TEST_F(MultipleLauncher, APressDuringTheSecondRaisingStepEndsItAtOnce) {
    for (s32& c : D_8015B9E0) c = 256;
    Ready(6);
    WeaponHolder& h = H();
    h.state = HOLDER_RAISING;
    h.multiple.step = 0;
    // Both start a little way down, so the first step takes only a few frames.
    h.multiple.spread = h.multiple.lift = -25;
    Racer().view = 0x40;
    int frames = 0;
    while (h.multiple.step == 0 && frames < 100) {
        Update();
        ++frames;
    }
    ASSERT_EQ(h.multiple.step, 1);
    // The code is already held when the second step begins, before the state is ready.
    EXPECT_EQ(Racer().heldCode, 6);
    EXPECT_EQ(Sounds(), (std::vector<s32>{85}));
    Update();
    ASSERT_EQ(h.state, HOLDER_RAISING);
    // The lift must still be well below 0 here. Otherwise it might reach 0 in the next update by
    // itself, and the press would prove nothing.
    ASSERT_LT(h.multiple.lift, -1);
    Racer().fireRequest = 1;
    Update();
    EXPECT_EQ(h.state, HOLDER_READY);
    EXPECT_EQ(h.multiple.lift, 0);
    EXPECT_EQ(h.multiple.spread, 0);
    EXPECT_EQ(Racer().fireRequest, 1);  // left for the ready state to fire
    Update();
    EXPECT_EQ(WatchedCalls("func_8010E268").size(), 1u);
}

TEST_F(MultipleLauncher, StowingFoldsThePodsInWholeUnits) {
    Ready(6);
    WeaponHolder& h = H();
    h.state = HOLDER_STOWING;
    int frames = 0;
    while (h.state == HOLDER_STOWING && frames < 100) {
        Update();
        ++frames;
        // The lift has to be a whole number after every frame, not only at the end.
        EXPECT_EQ(h.multiple.lift, std::floor(h.multiple.lift));
    }
    EXPECT_EQ(h.state, HOLDER_DROPPING);
    EXPECT_EQ(h.multiple.lift, -30);
    EXPECT_EQ(h.multiple.spread, -30);
}

TEST_F(MultipleLauncher, TheBlinkerFlipsAfter32Ticks) {
    Ready(5);
    D_8017CC58 = 4;
    std::vector<s32> bits;
    for (int f = 0; f < 18; ++f) {
        Update();
        bits.push_back(H().multiple.blinkBit);
    }
    // 36 ticks: above 32 on the ninth frame.
    EXPECT_EQ(bits[7], 0);
    EXPECT_EQ(bits[8], 1);
    // The count starts again from 0 after a flip. Had the 4 ticks over been kept, the second flip
    // would come here, one frame sooner.
    EXPECT_EQ(bits[16], 1);
    EXPECT_EQ(bits[17], 0);
}

// Each launcher's part lists, in the order drawn, as its bits and state allow:
// model slot s, list n is the word 0x06000000 + 0x100 s + n.
TEST_F(LeaderLauncher, DrawsEachPartListInOrderAsBitsAndStateAllow) {
    using Draw = void (*)(u32, u32, s32);
    struct Case {
        const char* name;
        s32 code, state;
        // Only the homing cases use these masks; the other launchers pass 0 for both.
        u32 shown, loaded;
        Draw draw;
        s32 slot;
        std::vector<u32> lists;
    };
    // For the homing racks, shown picks the rack lists and loaded the missiles: 21 is binary
    // 10101, so list 4 comes three times. The tubes of the Multiple Missile and the rockets also
    // drop out once stowing, leaving the frame alone.
    const Case cases[] = {
        {"homing all", 9, HOLDER_READY, 31, 21, func_801161AC, 17, {0, 1, 3, 3, 2, 2, 4, 4, 4}},
        {"homing centre only", 7, HOLDER_READY, 1, 0, func_801161AC, 17, {0, 1}},
        {"homing inner left", 8, HOLDER_READY, 2, 2, func_801161AC, 17, {0, 3, 4}},
        {"multiple 4", 4, HOLDER_READY, 0, 0, func_80115120, 20, {0, 1, 4, 4}},
        {"multiple 5", 5, HOLDER_RAISING, 0, 0, func_80115120, 20, {0, 2, 3, 4, 4, 4, 4}},
        {"multiple 6", 6, HOLDER_READY, 0, 0, func_80115120, 20, {0, 1, 2, 3, 4, 4, 4, 4, 4, 4}},
        {"multiple 6 stowing", 6, HOLDER_STOWING, 0, 0, func_80115120, 20, {0, 1, 2, 3}},
        {"rear 12", 12, HOLDER_READY, 0, 0, func_80117060, 18, {0, 1, 2, 3, 6, 6}},
        {"rear 13", 13, HOLDER_READY, 0, 0, func_80117060, 18, {0, 1, 2, 3, 4, 5, 6, 6, 6, 6}},
        {"rear 13 stowing", 13, HOLDER_STOWING, 0, 0, func_80117060, 18, {0, 1, 2, 3, 4, 5}},
        {"leader ready", 23, HOLDER_READY, 0, 0, func_80117F64, 19, {0, 2, 2, 3, 3, 1}},
        {"leader firing", 23, HOLDER_FIRING, 0, 0, func_80117F64, 19, {0, 2, 2, 3, 3, 1}},
        {"leader stowing", 23, HOLDER_STOWING, 0, 0, func_80117F64, 19, {0, 2, 2, 3, 3}},
    };
    static u32 models[4][8];
    for (s32 m = 0; m < 4; ++m) {
        // Slot 17, list 3 becomes 0x06001103, so slot and list can both be read back from a drawn
        // command.
        for (u32 n = 0; n < 8; ++n) models[m][n] = 0x06000000u + 0x100u * u32(17 + m) + n;
        D_8017CA50[17 + m] = GameWord(models[m]);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const u32 mainList = TestWord(0x280000);
        D_80173CC0 = mainList;
        D_8017C7F0 = TestWord(0x300000);
        D_8017C118 = 0;
        WeaponHolder& h = H();
        h.code = c.code;
        h.state = c.state;
        h.homing.shown = c.shown;
        h.homing.loaded = c.loaded;
        static ViewRecord view;
        std::memset(&view, 0, sizeof view);
        c.draw(GameWord(&view), holder_, 0);
        std::vector<u32> lists;
        for (const auto& cmd : zp2test::AppendedCommands(mainList))
            if (cmd.w0 == 0xDE000000u && (cmd.w1 >> 24) == 0x06) {
                // A list from another slot would mean that the launcher drew with another weapon's
                // model.
                EXPECT_EQ((cmd.w1 >> 8) & 0xFF, u32(c.slot));
                lists.push_back(cmd.w1 & 0xFF);
            }
        EXPECT_EQ(lists, c.lists);
    }
}

// The glows' colours: the Multiple Missile's blinkers by their bit, the
// others their own; the Leader Missile's after its own set-up list.
TEST_F(LeaderLauncher, GlowsTakeTheirColours) {
    using Draw = void (*)(u32, u32, s32);
    struct Case {
        s32 code, bit;
        Draw draw;
        u32 rgb;
        size_t glows;
    };
    // The blinker is blue while its bit is 0 and red while it is 1; the other launchers have one
    // fixed colour and leave the bit at 0.
    for (const Case c : {Case{5, 0, func_80115120, 0x0000FF, 2}, Case{5, 1, func_80115120, 0xFF0000, 2},
                         Case{9, 0, func_801161AC, 0xFF0000, 2}, Case{12, 0, func_80117060, 0x00FF00, 2},
                         Case{23, 0, func_80117F64, 0x00FFFF, 1}}) {
        // Code and bit in one number: 51 is code 5 with the bit set.
        SCOPED_TRACE(c.code * 10 + c.bit);
        SetUp();
        D_80173CC0 = TestWord(0x280000);
        D_8017C7F0 = TestWord(0x300000);
        D_8017C118 = 0;
        WeaponHolder& h = H();
        h.code = c.code;
        // Written only for the Multiple Missile codes, since the field belongs to that launcher.
        if (c.code <= 6) h.multiple.blinkBit = c.bit;
        static ViewRecord view;
        std::memset(&view, 0, sizeof view);
        c.draw(GameWord(&view), holder_, 0);
        std::vector<u32> colours;
        bool leaderSetUp = false;
        // The glows are in the holder's own display list, 8 bytes a command. The walk stops at
        // 0xDF000000, or after 64 commands if that word is not met.
        for (u32 at = h.h.displayList, n = 0; n < 64; ++n, at += 8) {
            const u32 w0 = GameLoad32(at), w1 = GameLoad32(at + 4);
            if (w0 == 0xDF000000u) break;
            if (w0 == 0xDE000000u && w1 == GameWord(D_8015BCA8)) leaderSetUp = true;
            if (w0 == 0xFA000000u && (w1 >> 8) != 0xFFFFFFu) colours.push_back(w1 >> 8);
        }
        // Compares the count as well as the colour, so a glow drawn twice or left out fails too.
        EXPECT_EQ(colours, std::vector<u32>(c.glows, c.rgb));
        EXPECT_EQ(leaderSetUp, c.code == 23);
    }
}

}  // namespace
