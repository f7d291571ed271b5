// The lit track models of types 23 and 24 through the real object list, the
// maths and the lighting, over rows the tests write; the route stands in for
// itself with a fixed vector and the model loads answer fixed models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/object_list.h"
#include "zp2_data.h"

// Spawns track models from rows placed in test memory and checks their state and the display list
// commands they append. A row goes through Spawn to its spawner, after which Update and Drawn call
// whatever function words the object itself holds. They share globals that SetUp resets before
// each test, among them the tick count, the matrix buffer and its count, and the list's write
// pointer. An object's first update sets up its lighting, so tests update an object before they
// draw it.
ZP2_FAKE(u32, func_800ABE68, (u32 id), (id))

extern "C" void func_8004EF78(u32, u32 tracker, s32) { *GamePtr<PositionTracker>(tracker) = PositionTracker{}; }
// The vector is not of unit length and differs from the up vector a row yields, so a test can tell
// from the object's up vector that the route's answer replaced it as it stands.
extern "C" s32 func_800F1604(u32, u32, u32 down) {
    f32* d = GamePtr<f32>(down);
    d[0] = 0.0f;
    d[1] = -4.0f;
    d[2] = 0.5f;
    return 0;
}
// A full turn is 65536 and the result is scaled by 32767, so a quarter turn, 0x4000, gives 32767
// rather than 32768. The peak tilt expected of type 24 depends on that.
extern "C" int16_t __wrap_func_8007B768(uint16_t a) { return int16_t(std::lround(32767.0 * std::sin(a * M_PI / 32768.0))); }

namespace {

// The word is widened with zeros and used as the address itself, so the function must lie within
// the low 4 GB.
template <typename F>
F* Code(u32 word) {
    return reinterpret_cast<F*>(uintptr_t(word));
}

using zp2test::SetAnswers;
using zp2test::TestWord;

constexpr u32 kRow = 0x1000, kModel = 0x2000, kView = 0x3000, kData = 0x10000, kList = 0x20000, kMatrices = 0x40000;

u8* Row() { return GamePtr<u8>(TestWord(kRow)); }
void Put16(u32 at, s16 v) { std::memcpy(Row() + at, &v, 2); }
void Put32(u32 at, s32 v) { std::memcpy(Row() + at, &v, 4); }

// A row at (100, 0, 300) facing +z, up +y.
void WriteRow() {
    std::memset(Row(), 0, 40);
    // Byte 1 selects the layout: with 2 here both spawners make nothing.
    Row()[1] = 1;
    Put32(8, 100);
    Put32(16, 300);
    // The length does not matter, since the spawner normalises it: 100 along z becomes an axis of
    // 1.0.
    Put16(6, 100);   // direction
    Put16(26, 100);  // type 24's up
    // Scales and rates are 16.16 fixed point, so 0x10000 is a scale of 1.0.
    Put32(20, 0x10000);
}

class Models : public ::testing::Test {
protected:
    void SetUp() override {
        zp2test::NewObjectList();
        zp2test::ClearWatchedCalls();
        // A model: display lists 0 to 2 at kModel + 0x100 (n + 1).
        u32* lists = GamePtr<u32>(TestWord(kModel));
        for (u32 n = 0; n < 3; ++n) lists[n] = TestWord(kModel) + 0x100 * (n + 1);
        SetAnswers("func_800ABE68", {TestWord(kModel)});
        D_80091FD0 = 1;
        D_80091FCC = 0;
        // Ticks per update; motion is multiplied by it.
        D_8017CC58 = 1;
        D_80173C28 = 1;
        D_80174C14 = 1;
        D_8017CCB8 = 0;
        ViewRecord& v = D_80090EA0[0];
        std::memset(&v, 0, sizeof v);
        v.farDistance = 6000;
        v.rangeScale = 1.0f;
        // The camera is 1300 short of the row's z of 300 and looks along +z, which puts the object
        // in front of it and well within the far distance of 6000.
        v.pos[2] = -1000.0f;
        v.lookAt[2] = 0.0f;
        v.up[1] = 1.0f;
        D_80178690 = TestWord(kData);
        D_8017C7F0 = TestWord(kMatrices);
        // Counts the matrices used. Each draw takes its slots from this index at 128 bytes apiece,
        // so expected matrix addresses start at kMatrices only because it is zero here.
        D_8017C118 = 0;
        D_80173CC0 = TestWord(kList);
    }
    // Clearing D_800B2A28 first makes a result of 0 mean that no object was made. The spawner
    // returns the row's 40 bytes for a refused row too.
    u32 Spawn(s32 (*spawner)(u32)) {
        D_800B2A28 = 0;
        EXPECT_EQ(spawner(TestWord(kRow)), 40);
        return D_800B2A28;
    }
    static GameObject& Object(u32 w) { return *GamePtr<GameObject>(w); }
    // The word is read again on each call because an update may replace it, as the rotor's first
    // one does.
    static void Update(u32 w) { Code<void(u32, u32)>(Object(w).update)(w, 0); }
    // The commands the object's draw appends for view 0.
    static std::vector<zp2test::DlCommand> Drawn(u32 w) {
        // Drawing advances D_80173CC0, so the start has to be saved before the call.
        const u32 start = D_80173CC0;
        Code<void(u32, u32, s32)>(Object(w).draw)(GameWord(&D_80090EA0[0]), w, 0);
        return zp2test::AppendedCommands(start);
    }
};

// The light commands every model draws first, for light block `block`.
std::vector<zp2test::DlCommand> LightCommands(u32 block) {
    // Seven lights of 24 bytes each give the 0xA8 in the light count command.
    std::vector<zp2test::DlCommand> want = {{0xDB020000, 0xA8}};
    // The shift binds before the OR. The offset field counts 8-byte units, so light 0 goes to unit
    // 6 and light 6 to unit 24 (0x18), read from block + 8 and block + 104.
    for (u32 i = 0; i < 7; ++i) want.push_back({0xDC08000A | (6 + 3 * i) << 8, block + 8 + 16 * i});
    // The ambient light sits at the head of the block but loads last, into unit 27 (0x1B), the
    // slot after the seventh light.
    want.push_back({0xDC081B0A, block});
    return want;
}

TEST_F(Models, RowsOffTheLayoutAndTheRotorWithThreeHumansMakeNothing) {
    WriteRow();
    Row()[1] = 2;
    EXPECT_EQ(Spawn(func_800E9BB8), 0u);
    EXPECT_EQ(Spawn(func_800EA170), 0u);
    WriteRow();
    Put32(32, 1);  // the rotor form
    D_80173C28 = 3;
    EXPECT_EQ(Spawn(func_800EA170), 0u);
    // The row is unchanged, so the human count alone decides between nothing and a rotor.
    D_80173C28 = 2;
    const u32 rotor = Spawn(func_800EA170);
    ASSERT_NE(rotor, 0u);
    EXPECT_EQ(Object(rotor).draw, GameWord(reinterpret_cast<const void*>(&func_800EABCC)));
    EXPECT_EQ(D_801605B0, TestWord(kModel));
    EXPECT_EQ(zp2test::WatchedCalls("func_800ABE68")[0].args[0], 0x10066u);
}

TEST_F(Models, TypeTwentyThreeTurnsLinearlyAboutItsAxis) {
    WriteRow();
    Put32(28, 0x18000);  // 1.5 degrees a tick
    Put32(24, 0x20000);  // z scale twice s
    const u32 w = Spawn(func_800E9BB8);
    ASSERT_NE(w, 0u);
    TurningModel& t = *GamePtr<TurningModel>(w);
    // The loaded model is kept at index type + 4: 27 here, 28 for type 24.
    EXPECT_EQ(D_8017CA50[27], TestWord(kModel));
    EXPECT_EQ(Object(w).flags, 0x10);
    EXPECT_EQ(Object(w).cullRadius, 3072.0f);
    EXPECT_EQ(t.axis[2], 1.0f);
    EXPECT_EQ(t.up[1], 1.0f) << "(d.x, d.z, -d.y) at creation";
    EXPECT_EQ(t.scale[2], 2.0f);
    EXPECT_EQ(t.lights.lit, 1);
    Update(w);  // the first update: the route's vector becomes the up vector
    EXPECT_EQ(t.up[1], -4.0f);
    EXPECT_EQ(t.up[2], 0.5f);
    EXPECT_EQ(t.lights.set[0].ambient[0], 128);
    EXPECT_EQ(t.lights.set[1].ambient[0], 128);
    // Five updates have run but the turn is 4 x 1.5 = 6 degrees, because the first one does not
    // turn the model.
    for (int i = 0; i < 4; ++i) Update(w);
    EXPECT_FLOAT_EQ(t.turn, 6.0f);
    // Two ticks add 2 x 1.5 = 3 degrees in one update, from 6 to 9.
    D_8017CC58 = 2;
    Update(w);
    EXPECT_FLOAT_EQ(t.turn, 9.0f);
}

TEST_F(Models, TypeTwentyThreeDrawsItsLightsMatrixAndList) {
    WriteRow();
    // The word at 32 picks the display list: 2 selects the third, at kModel + 0x300.
    Put32(32, 2);
    const u32 w = Spawn(func_800E9BB8);
    TurningModel& t = *GamePtr<TurningModel>(w);
    Update(w);
    Update(w);
    const auto drawn = Drawn(w);
    auto want = LightCommands(GameWord(&t.lights.set[0]));
    want.push_back({0xDA380003, TestWord(kMatrices)});
    want.push_back({0xDE000000, D_80093B08});
    want.push_back({0xDE000000, GameWord(D_8014CED8)});
    want.push_back({0xDE000000, TestWord(kModel) + 0x300});
    EXPECT_EQ(drawn, want);
    EXPECT_EQ(D_8017C118, 1);
}

TEST_F(Models, TypeTwentyFourRocksFifteenDegreesEvery128Ticks) {
    WriteRow();
    const u32 w = Spawn(func_800EA170);
    ASSERT_NE(w, 0u);
    RockingModel& r = *GamePtr<RockingModel>(w);
    EXPECT_EQ(D_8017CA50[28], TestWord(kModel));
    Update(w);
    // One tick adds 0x200, which lands exactly on 0x4000. The peak is 15 x 32767 / 32768 = 14.9995
    // degrees.
    r.phase = 0x3E00;
    Update(w);  // phase 0x4000: the top of the sine
    EXPECT_NEAR(r.tilt, 14.9995f, 1e-4);
    const u16 phase = r.phase;
    // 128 x 0x200 is 0x10000, which wraps the 16-bit phase back to where it began.
    for (int i = 0; i < 128; ++i) Update(w);
    EXPECT_EQ(r.phase, phase);
    EXPECT_NEAR(r.tilt, 14.9995f, 1e-4);
}

TEST_F(Models, TypeTwentyFourWithStyleOneDrawsTheBeamAndEndsWithoutTheBase) {
    for (s16 style : {0, 1}) {
        // Starts the second style with a fresh object list, matrix count and list pointer;
        // otherwise its matrix addresses would follow on from the first style's.
        SetUp();
        WriteRow();
        Put16(30, style);
        const u32 w = Spawn(func_800EA170);
        RockingModel& r = *GamePtr<RockingModel>(w);
        Update(w);
        Update(w);
        const auto drawn = Drawn(w);
        auto want = LightCommands(GameWord(&r.lights.set[0]));
        want.push_back({0xDE000000, D_80093B08});
        want.push_back({0xDE000000, GameWord(D_8014CF00)});
        // Base, beam and two ends; both ends use the same list.
        const u32 lists[4] = {0x100, 0x200, 0x300, 0x300};
        // Style 1 starts at the beam and its matrices close up: the beam takes slot 0 and the last
        // end slot 2, so three slots are used instead of four.
        for (int k = style; k < 4; ++k) {
            want.push_back({0xDA380003, TestWord(kMatrices) + 128u * u32(k - style)});
            want.push_back({0xDE000000, TestWord(kModel) + lists[k]});
        }
        EXPECT_EQ(drawn, want) << style;
        EXPECT_EQ(D_8017C118, 4 - style) << style;
    }
}

// p as a row vector through m.
std::vector<f32> Through(const f32* m, f32 x, f32 y, f32 z) {
    return {x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
            x * m[2] + y * m[6] + z * m[10] + m[14]};
}

void ExpectNear(const f32* got, const std::vector<f32>& want, const char* what) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 0.01f) << what << " " << c;
}

TEST_F(Models, TheBeamRocksAboutItsPivotAndTheEndsRideOnIt) {
    WriteRow();
    Put32(20, 0x20000);  // scale 2
    const u32 w = Spawn(func_800EA170);
    RockingModel& r = *GamePtr<RockingModel>(w);
    Update(w);
    EXPECT_EQ(r.lights.set[0].ambient[0], 128) << "the first update lit it from the route";
    EXPECT_EQ(r.lights.set[1].ambient[0], 128);
    // This is 0xFE00; the next tick's 0x200 wraps it to 0, where the sine is 0.
    r.phase = u16(-512);
    Update(w);  // phase 0: level
    EXPECT_EQ(r.tilt, 0.0f);
    // Points into the object, so after a later Update it reads that update's base matrix and not a
    // saved copy.
    const f32* base = r.parts[0];
    // Level, the beam is the base moved to the pivot, the ends 196.49 above it.
    ExpectNear(&r.parts[1][12], Through(base, 0.004807999823242426f, 463.9420166015625f, 0.5173810124397278f), "beam");
    const f32 y = 463.9420166015625f + 196.488037109375f;
    ExpectNear(&r.parts[2][12], Through(base, -481.09710693359375f, y, 0.5237529873847961f), "left end");
    ExpectNear(&r.parts[3][12], Through(base, 479.943359375f, y, 0.5237529873847961f), "right end");
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(r.parts[2][i], base[i], 1e-5f) << "the ends do not tilt " << i;
    // Tilted by t, the ends (961 apart, 196.5 above the pivot) move apart in
    // height by 961 sin t and both drop by 196.5 (1 - cos t), at scale 2.
    r.phase = 0x3E00;
    Update(w);
    const f32 t = r.tilt * f32(M_PI) / 180.0f;
    // Measured from the level height on the base's axis, so a positive value means the end has
    // risen.
    const f32 left = Through(r.parts[2], 0, 0, 0)[1] - Through(base, 0, y, 0)[1];
    const f32 right = Through(r.parts[3], 0, 0, 0)[1] - Through(base, 0, y, 0)[1];
    EXPECT_NEAR(std::fabs(left - right), 2.0f * 961.04f * std::sin(t), 2.0f);
    // At 15 degrees this is about -26.8. The arms differ in length by some 1.15, which shifts the
    // sum by about 0.6 and stays inside the tolerance.
    EXPECT_NEAR(left + right, 2.0f * 2.0f * 196.488f * (std::cos(t) - 1.0f), 1.0f);
}

TEST_F(Models, TheRotorDrawsItsBaseAndTheSpinningRotorOntoIt) {
    WriteRow();
    Put32(32, 1);
    const u32 w = Spawn(func_800EA170);
    RotorModel& r = *GamePtr<RotorModel>(w);
    EXPECT_EQ(r.dir[2], 1.0f);
    EXPECT_EQ(r.up[1], 1.0f);
    EXPECT_EQ(r.scale, 1.0f);
    Update(w);
    EXPECT_EQ(Object(w).update, GameWord(reinterpret_cast<const void*>(&func_800EABC4)));
    const auto drawn = Drawn(w);
    // Unlike the other models, the rotor calls the shared list before its lights, then turns
    // lighting on and sets the texture scale to one half.
    std::vector<zp2test::DlCommand> want = {{0xDE000000, D_80093B08}, {0xD9FFFFFF, 0x00020000}, {0xD7000002, 0x80008000}};
    for (const auto& c : LightCommands(GameWord(&r.lights.set[0]))) want.push_back(c);
    want.push_back({0xDA380003, TestWord(kMatrices)});
    want.push_back({0xDE000000, TestWord(kModel) + 0x100});
    // The low bits differ from the base's 0xDA380003: this matrix multiplies the one already
    // loaded instead of replacing it, so the rotor inherits the base's placement.
    want.push_back({0xDA380001, TestWord(kMatrices) + 128});
    want.push_back({0xDE000000, TestWord(kModel) + 0x200});
    EXPECT_EQ(drawn, want);
}

}  // namespace
