// Moving track lights over the ring route fixture: spawned from rows the tests
// write, placed by their first update and run frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "game/track/track_objects.h"
#include "tests/support/log_capture.h"
#include "tests/support/object_list.h"
#include "tests/support/route_fixture.h"
#include "tests/support/sine_table.h"
#include "zp2_data.h"

namespace {

using zp2test::Route;
using zp2test::TestWord;

constexpr u32 kRow = 0x40000;

// Every call clears and returns the same memory, so a reference from an earlier call sees the new
// row. The defaults make an undirected, unmoving light of layout 1 that is red 200 at one end of
// its blend and blue 100 at the other.
MovingLightRow& NewRow() {
    MovingLightRow& row = *GamePtr<MovingLightRow>(TestWord(kRow));
    std::memset(&row, 0, sizeof row);
    row.type = 21;
    row.layouts = 1;
    row.colourA[0] = 200;
    row.colourB[2] = 100;
    row.radius = 300;
    row.dirA[0] = 10;
    row.dirB[1] = 10;
    return row;
}

// Sets up the globals a light reads: the sine table, an empty object list, no mirroring, one tick
// a frame and no lit lights. Build it before spawning; a test then writes the row, spawns, and
// runs updates, of which the first places the light and later ones move it.
struct Rig {
    Route route = zp2test::RouteFixture();
    Rig() {
        zp2test::InstallSineTable();
        zp2test::NewObjectList();
        D_80091FCC = 0;
        D_8017CC58 = 1;
        D_8017C93C = 0;
        D_80091F7C = 0x1234;
        D_80091F7E = 0x5678;
    }
    // The row spawned; its object, or null.
    MovingTrackLight* Spawn() {
        // 56 is the size of a row, returned even when the row makes no light, so that a caller can
        // step to the next one.
        EXPECT_EQ(func_8012F650(TestWord(kRow)), 56);
        // Takes the first object after the list head. A second light in the same test therefore
        // needs a new object list first.
        const u32 o = GamePtr<GameObject>(D_8018D328)->next;
        return o == 0 ? nullptr : GamePtr<MovingTrackLight>(o);
    }
    static void Update(MovingTrackLight* m) {
        // The lit list is emptied before each update, so its head afterwards shows whether this
        // light added itself.
        D_8017C93C = 0;
        // Called through the object's own handler because the first update replaces it with
        // func_8012FC4C.
        reinterpret_cast<void (*)(u32, u32)>(GamePtr<void>(m->h.update))(GameWord(m), 0);
    }
};

Vec3 At(const f32* p) { return {p[0], p[1], p[2]}; }
f32 Dist(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// Puts the row halfway between two ring centres, raised by lift. The casts cut the position to
// whole units, as rows hold integers.
void PlaceOnRing(MovingLightRow& row, const Rig& rig, f32 lift) {
    const Vec3 c = rig.route.Between(Route::Ring(0), Route::Ring(1), 0.5f);
    row.pos[0] = s32(c.x);
    row.pos[1] = s32(c.y + lift);
    row.pos[2] = s32(c.z);
}

TEST(MovingLights, ALayoutMissMakesNothingAndSpawnsKeepTheirFields) {
    Rig rig;
    MovingLightRow& row = NewRow();
    // 6 has bit 0 clear, where the default 1 has it set.
    row.layouts = 6;
    EXPECT_EQ(rig.Spawn(), nullptr);
    row = NewRow();
    row.cone = 16384;
    row.flags = LIGHT_DIRECTED | LIGHT_CONE;
    row.pos[0] = 100;
    row.dirA[0] = 3;
    D_80091FCC = 1;
    MovingTrackLight* m = rig.Spawn();
    ASSERT_NE(m, nullptr);
    // 16384 / 32767, which is why it is a little above one half.
    EXPECT_FLOAT_EQ(m->light.cone, 0.50001526f);
    EXPECT_EQ(m->light.kind, 2);
    // The radius is kept squared: 300 * 300.
    EXPECT_FLOAT_EQ(m->light.reach2, 90000.0f);
    // Mirrored in the row itself.
    EXPECT_EQ(row.pos[0], -100);
    EXPECT_FLOAT_EQ(m->h.pos[0], -100.0f);
    // dirA (3, 0, 0) is normalised to length 1 and mirrored in x.
    EXPECT_FLOAT_EQ(m->light.dir[0], -1.0f);
}

TEST(MovingLights, ABlinkerStartsDarkAndIsLitAfterItsFirstRegularUpdate) {
    Rig rig;
    MovingLightRow& row = NewRow();
    PlaceOnRing(row, rig, 0.0f);
    row.flags = LIGHT_BLINK;
    row.litTime = 2;
    row.darkTime = 1;
    MovingTrackLight* m = rig.Spawn();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->dark, 1);
    Rig::Update(m);  // first update: placed only
    EXPECT_EQ(D_8017C93C, 0u);
    // Lit 2 ticks after turning lit, then dark 1.
    const int kLit[] = {1, 1, 1, 0, 0, 1, 1, 1, 0};
    for (int f = 0; f < 9; ++f) {
        Rig::Update(m);
        EXPECT_EQ(m->dark == 0, kLit[f] == 1) << f;
        // A dark light must also stay off the lit list, not merely be marked dark.
        EXPECT_EQ(D_8017C93C, kLit[f] == 1 ? GameWord(&m->light) : 0u) << f;
    }
}

TEST(MovingLights, SpeedZeroStaysAtItsRowPositionButTurnsAndBlends) {
    Rig rig;
    MovingLightRow& row = NewRow();
    PlaceOnRing(row, rig, 300.0f);
    row.length = 5000;
    // A quarter of the 65536 steps in a turn. Of the two updates below the first does not count,
    // so one step and one blend tick are expected.
    row.angleStep = 0x4000;
    row.flags = LIGHT_BLEND;
    row.blendUp = 2;
    MovingTrackLight* m = rig.Spawn();
    const Vec3 start = At(m->h.pos);
    Rig::Update(m);
    Rig::Update(m);
    EXPECT_EQ(Dist(At(m->h.pos), start), 0.0f);
    EXPECT_EQ(Dist(At(m->light.pos), start), 0.0f);
    EXPECT_EQ(m->angle, 0x4000);
    // Turned a quarter from A toward B: the beam is -B.
    EXPECT_NEAR(m->light.dir[1], -1.0f, 1e-3f);
    // 4096 is a full blend, so a rise over 2 ticks gives 2048 in one tick. Halfway, red 200 to 0
    // is 100 and blue 0 to 100 is 50.
    EXPECT_EQ(m->blend, 2048);
    EXPECT_EQ(m->light.red, 100);
    EXPECT_EQ(m->light.blue, 50);
}

TEST(MovingLights, ARingWithPeriodThreeMovesEveryFourthFrame) {
    Rig rig;
    MovingLightRow& row = NewRow();
    PlaceOnRing(row, rig, 400.0f);
    row.speed = 1 << 16;
    row.ring = 1;
    row.ringPeriod = 3 | 0xC000;  // the top bits are not the period's
    row.angleStep = 0x1000;
    MovingTrackLight* m = rig.Spawn();
    Rig::Update(m);
    EXPECT_EQ(m->ringPeriod, 3);
    // Half the height above the track: a lift of 400 gives a radius of about 200.
    EXPECT_NEAR(m->ringRadius, 200.0f, 10.0f);
    Vec3 last{};
    for (int f = 0; f < 9; ++f) {
        Rig::Update(m);
        const Vec3 now = At(m->h.pos);
        // Frame 0 has no earlier position to compare with, so it is taken as moved.
        const bool moved = f == 0 || Dist(now, last) > 1.0f;
        EXPECT_EQ(moved, f % 4 == 0) << f;
        // On a ring of radius r about a centre r above the track point.
        const Vec3 centre = {m->tracker.point[0][0], m->tracker.point[0][1] + m->ringRadius, m->tracker.point[0][2]};
        if (f % 4 == 0) {
            EXPECT_NEAR(Dist(now, centre), m->ringRadius, 2.0f) << f;
        }
        last = now;
    }
}

TEST(MovingLights, BackAndForthReturnsExactlyToItsStart) {
    Rig rig;
    MovingLightRow& row = NewRow();
    // On a section's centre: a ring of radius 0, so the ring placement that
    // follows every travel step leaves the light on the track point.
    const Vec3 c = rig.route.Centre(Route::Ring(1));
    row.pos[0] = s32(c.x);
    row.pos[1] = s32(c.y);
    row.pos[2] = s32(c.z);
    row.length = 1000;
    // Speed is 16.16 fixed point: 300 units a tick.
    row.speed = 300 << 16;
    row.flags = LIGHT_BACK_AND_FORTH;
    MovingTrackLight* m = rig.Spawn();
    Rig::Update(m);
    const Vec3 p0 = At(m->p0);
    EXPECT_EQ(m->ringRadius, 0.0f);
    EXPECT_EQ(Dist(At(m->h.pos), p0), 0.0f);
    // Out: 300, 600, 900, 1200 -> turns with 1000 - 1200 left.
    for (int f = 0; f < 4; ++f) Rig::Update(m);
    EXPECT_EQ(m->sense, -1);
    EXPECT_FLOAT_EQ(m->travelled, -200.0f);
    // Looser than the 1200 travelled, as this is the straight distance along a bending route.
    EXPECT_GT(Dist(At(m->h.pos), p0), 500.0f);
    int f = 0;
    while (m->sense == -1 && f < 20) Rig::Update(m), ++f;
    EXPECT_EQ(m->sense, 1);
    EXPECT_EQ(m->travelled, 0.0f);
    // Compared exactly: the return must restore the stored start and leave no rounding behind.
    EXPECT_EQ(m->h.pos[0], p0.x);
    EXPECT_EQ(m->h.pos[1], p0.y);
    EXPECT_EQ(m->h.pos[2], p0.z);
}

TEST(MovingLights, BlendRatesClampAtTheTurnsAndRerolls) {
    Rig rig;
    MovingLightRow& row = NewRow();
    PlaceOnRing(row, rig, 0.0f);
    row.flags = LIGHT_BLEND | LIGHT_BLEND_REROLL;
    row.blendUp = 64;
    row.blendDown = 0;  // one tick
    MovingTrackLight* m = rig.Spawn();
    EXPECT_FLOAT_EQ(m->rateUp, 64.0f);
    EXPECT_FLOAT_EQ(m->rateDown, 4096.0f);
    Rig::Update(m);
    // 64 ticks at 64 each make exactly 4096. Reaching the top does not turn the blend; only going
    // past it does.
    for (int f = 0; f < 64; ++f) Rig::Update(m);
    EXPECT_EQ(m->blend, 4096);
    EXPECT_EQ(m->falling, 0);
    EXPECT_EQ(m->light.blue, 100);
    Rig::Update(m);  // past 4096: clamped, turned, re-rolled
    EXPECT_EQ(m->blend, 4096);
    EXPECT_EQ(m->falling, 1);
    // A new rate is a multiple of 68 plus 2, which can be checked without knowing the number
    // rolled.
    EXPECT_EQ(s32(m->rateUp) % 68, 2);
    Rig::Update(m);  // down at 4096 a tick: 0, not yet below
    EXPECT_EQ(m->blend, 0);
    // 4150, more than a full blend, so that a single rising tick passes 4096, is clamped and turns
    // again.
    m->rateUp = 61 * 68 + 2;
    Rig::Update(m);
    EXPECT_EQ(m->falling, 0);
    Rig::Update(m);
    EXPECT_EQ(m->blend, 4096);
    EXPECT_EQ(m->falling, 1);
}

TEST(MovingLights, AStartOffsetWalksAlongTheRouteOrIsSkippedWithoutSpeed) {
    Rig rig;
    MovingLightRow& row = NewRow();
    PlaceOnRing(row, rig, 0.0f);
    row.length = 2000;
    row.speed = 100 << 16;
    row.startPercent = 25;
    MovingTrackLight* m = rig.Spawn();
    Rig::Update(m);
    // 25 percent of 2000.
    EXPECT_FLOAT_EQ(m->travelled, 500.0f);
    EXPECT_NEAR(Dist(At(m->h.pos), At(m->p0)), 500.0f, 20.0f);

    // The second pass repeats the same stuck light to show that the message is given once. Each
    // pass has its own capture, so the first line cannot be found again.
    for (int i = 0; i < 2; ++i) {
        zp2test::LogCapture log;
        MovingLightRow& stuck = NewRow();
        PlaceOnRing(stuck, rig, 0.0f);
        stuck.length = 2000;
        // A negative speed counts as no movement, just as 0 would; walking the offset could
        // otherwise never reach its end.
        stuck.speed = -(1 << 16);
        stuck.startPercent = 50;
        zp2test::NewObjectList();
        MovingTrackLight* s = rig.Spawn();
        Rig::Update(s);
        EXPECT_EQ(s->travelled, 0.0f);
        // The light is still handed to its regular update, so skipping the offset does not leave
        // it stuck in placement.
        EXPECT_EQ(s->h.update, GameWord(reinterpret_cast<const void*>(&func_8012FC4C)));
        const bool said = log.Text().find("[zp2] track lights: a light with a start offset does not move") !=
                          std::string::npos;
        EXPECT_EQ(said, i == 0) << i;
    }
}

}  // namespace
