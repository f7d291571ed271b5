// The shot pool: the tick carry, firing (kinds, the aim cone, backwards), the
// racer hits through the buckets, the track's slides and bounces, the ends,
// flashes, the streak entries and a long seeded run that stays finite.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "game/core/address.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "port/shots/shot_lead.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

// Drives the shot pool through its game entry points, with collision, sounds, racer pushes and
// blasts replaced by fakes. SetUp clears the racers, the buckets and the pool; a test then fires
// through func_8010D09C, often by way of FireFrom, edits the Shot in place and steps it. Step
// calls zp2_shots_step with a given tick count, while func_8010B944 also runs the carry kept in
// zp2_shot_lead. The fake track takes its ground and wall from shared variables that SetUp
// restores, so a test has to set them after SetUp and before the step. Results are read from the
// Shot, the pool counters and the recorded calls.
ZP2_FAKE(u32, func_8005DF20, (s32 sound, u32 view, s32 volume, u32 position, u32 motion, f32 pitch),
         (sound, view, volume, position, motion, pitch))
ZP2_FAKE(void, func_800FE714, (u32 racer, u32 direction, f32 force), (racer, direction, force))
ZP2_FAKE(void, func_80100DD8, (u32 owner, u32 position, u32 a, u32 b), (owner, position, a, b))
ZP2_FAKE(void, func_80101474, (u32 owner, u32 position, u32 a, u32 b), (owner, position, a, b))
ZP2_FAKE(void, func_80101CC0, (u32 owner, u32 position, u32 a, u32 b), (owner, position, a, b))

namespace {
// The track the segment test sees: a flat ground at y = 0 (kind 0) and,
// when set, a wall plane x = sWallX (kind sWallKind, normal -x).
f32 sWallX = 1e9f;
s32 sWallKind = 1;
f32 sWallNormalY = 0;  // tilts the wall's push towards up
bool sGround = true;
std::vector<s32> sTicksSeen;
std::vector<s32> sMargins;
}  // namespace

// Stands in for the game's segment test: it shortens the end point in place and reports the
// surface in hitWord. The wall is tried first and returns, so one call reports one surface. It
// also logs the tick count and margin the caller had in force, which the carry and ground tests
// read back.
extern "C" void func_800FDD50(u32 from, u32 to, s32 margin, u32 hitWord) {
    sTicksSeen.push_back(D_8017CC58);
    sMargins.push_back(margin);
    const f32* a = GamePtr<f32>(from);
    f32* b = GamePtr<f32>(to);
    CollisionHit& h = *GamePtr<CollisionHit>(hitWord);
    std::memset(&h, 0, sizeof h);
    // Kind -1 means nothing was hit; it has to be set after the memset, because 0 is the ground's
    // kind.
    h.kind = -1;
    // Counts as a hit only when the segment crosses from below sWallX to it or beyond; a shot
    // moving in -x passes through.
    if (b[0] >= sWallX && a[0] < sWallX) {
        // The fraction of the segment before the wall: from x = 0 to 100 with the wall at 60, t is
        // 0.6 and all three coordinates are cut there.
        const f32 t = (sWallX - a[0]) / (b[0] - a[0]);
        for (int i = 0; i < 3; ++i) b[i] = a[i] + (b[i] - a[i]) * t;
        // The end is left one unit in front, so the next segment starts on the near side and can
        // hit the same wall again.
        b[0] = sWallX - 1;
        h.push[0] = -1.0f;
        h.push[1] = sWallNormalY;
        h.kind = sWallKind;
        return;
    }
    if (sGround && b[1] < 0) {
        // The push is the depth below ground, not a unit normal: an end at y = -20 gives a push of
        // 20 and is lifted to 0.
        h.push[1] = -b[1];
        b[1] = 0;
        h.kind = 0;
    }
}

extern "C" s32 func_800F1604(u32, u32, u32) { return 0; }

// Buckets as the track-distance lists hand them out: 2,048 units of lap
// progress each, 32 of them, wrapping.
extern "C" u32 func_800F7FA8(u32 p) { return D_80174748[(p >> 11) & 31]; }
// The mask comes after the addition, so bucket 31 is followed by bucket 0.
extern "C" u32 func_800F805C(u32 p) { return D_80174748[((p >> 11) + 1) & 31]; }
// At progress 0 the unsigned subtraction wraps round, and the mask turns the result into bucket
// 31.
extern "C" u32 func_800F8034(u32 p) { return D_80174748[((p >> 11) - 1) & 31]; }

namespace {

using zp2test::WatchedCalls;


u32 Model() { return zp2test::TestWord(0x1000); }
// Recorded arguments are held as 64-bit values; a float argument is the bit pattern in the low 32
// bits, so it is reinterpreted, not converted.
f32 F(uint64_t a) { return std::bit_cast<f32>(u32(a)); }

class Shots : public ::testing::Test {
protected:
    // Many tests call this again for each case of a table, so it must restore every setting a case
    // may change, including sGround, which goes back to true.
    void SetUp() override {
        std::memset(D_80170880, 0, sizeof D_80170880);
        std::memset(D_80174748, 0, sizeof D_80174748);
        D_80182EA8.setup.mode = 0;
        D_8017C958 = 0;
        D_80091968 = 8;
        D_8017CC58 = 2;
        zp2_shot_lead = 0;
        sWallX = 1e9f;
        sWallKind = 1;
        sWallNormalY = 0;
        sGround = true;
        sTicksSeen.clear();
        sMargins.clear();
        GameStore32(Model(), 0);
        for (s32 n = 0; n < 8; ++n) {
            RacerState& r = D_80170880[n];
            r.player = n;
            // Up, aim and side form the world axes, so a racer's own frame and world coordinates
            // agree, and the default aim is along +z.
            r.model = Model();
            r.up[1] = 1;
            r.gravity[1] = -1;  // its negation is the shot's up
            r.aim[2] = 1;
            r.side[0] = 1;
            r.position[0] = 5000.0f + 300.0f * f32(n);  // out of the way
            r.position[2] = -5000.0f;
            r.tracker.section[0] = r.tracker.section[1] = -1;
        }
        // The pool reset runs once the tables are ready, and the call log is cleared after it so
        // that a test counts just its own calls.
        func_8010B8C8();
        zp2test::ClearWatchedCalls();
    }

    // Racer n at (x, y, z), the only one of bucket b (or appended to it).
    static RacerState& At(s32 n, f32 x, f32 y, f32 z, s32 bucket) {
        // The racer becomes the head of the list and links to the former head: At(1) then At(2) on
        // one bucket gives 2, then 1. Placing the same racer in the same bucket twice without
        // SetUp between would corrupt the list, as a head would link to itself.
        RacerState& r = D_80170880[n];
        r.position[0] = x, r.position[1] = y, r.position[2] = z;
        r.bucketNext = D_80174748[bucket & 31];
        D_80174748[bucket & 31] = GameWord(&r);
        return r;
    }

    // A racer-fired shot of racer n from (0, 100, 0) along +z at racer speed v.
    static Shot* FireFrom(s32 n, s32 kind, f32 v = 0, s32 backwards = 0) {
        // The muzzle comes from frontPoint and not from position, so the shooter can be placed
        // elsewhere with At without moving the shot's start.
        RacerState& r = D_80170880[n];
        r.frontPoint[0] = 0, r.frontPoint[1] = 100 - 60, r.frontPoint[2] = 0;  // raised by 60
        r.velocity[2] = v;
        const s32 before = Active();
        if (func_8010D09C(GameWord(&r), 0, kind, backwards) != 1) return nullptr;
        EXPECT_EQ(Active(), before + 1);
        // A new shot has life 200, which marks it as not yet stepped. Scanning down from the top
        // slot returns the highest such shot, which is the newest as long as the slots fill
        // upwards.
        for (s32 i = kShotSlots - 1; i >= 0; --i)
            if (ShotAt(i)->state == SHOT_FLYING && ShotAt(i)->life == 200) return ShotAt(i);
        return nullptr;
    }

    // Builds a request 100 above the origin with up along +y, owner 3 and trackDist 0. The
    // direction need not be of unit length.
    static ShotRequest Request(f32 dx, f32 dy, f32 dz) {
        ShotRequest q{};
        q.dir[0] = dx, q.dir[1] = dy, q.dir[2] = dz;
        q.up[1] = 1;
        q.pos[1] = 100;
        q.owner = 3;
        q.speed = 10;
        return q;
    }

    static void Step(s32 ticks) {
        // The tick count is a global the step reads, so it is set first. Going straight to the
        // step leaves zp2_shot_lead out of it: a count of 2 moves a shot by twice its velocity.
        D_8017CC58 = ticks;
        zp2_shots_step();
    }
    static s32 Active() { return D_8016B66E; }
    static s32 Hits() { return s32(WatchedCalls("func_800FE714").size()); }
};

// The carry: what each frame steps and the lead it leaves, callees seeing the
// even count while the caller's count is back afterwards.
TEST_F(Shots, TickCarryStepsWholePairs) {
    struct Case {
        const char* name;
        s32 lead;
        std::vector<s32> frames, stepped, leads;
    };
    // Lead plus frame ticks is split into an even part that is stepped and a remainder of 0 or 1
    // that is kept. With three-tick frames, 0 + 3 steps 2 and keeps 1, then 1 + 3 steps 4 and
    // keeps 0.
    const Case cases[] = {
        {"one-tick frames", 0, {1, 1, 1, 1}, {0, 2, 0, 2}, {1, 0, 1, 0}},
        {"three-tick frames", 0, {3, 3, 3, 3}, {2, 4, 2, 4}, {1, 0, 1, 0}},
        {"zero ticks with a lead", 1, {0}, {0}, {1}},
        {"two-tick frames", 1, {2, 2}, {2, 2}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // With one shot in the air and no ground or wall, a step makes one segment test, so
        // sTicksSeen holds one entry, or none when the even part is 0.
        sGround = false;
        FireFrom(0, 0);
        zp2_shot_lead = c.lead;
        for (size_t f = 0; f < c.frames.size(); ++f) {
            sTicksSeen.clear();
            D_8017CC58 = c.frames[f];
            func_8010B944();
            EXPECT_EQ(sTicksSeen, c.stepped[f] ? std::vector<s32>{c.stepped[f]} : std::vector<s32>{}) << f;
            EXPECT_EQ(zp2_shot_lead, c.leads[f]) << f;
            EXPECT_EQ(D_8017CC58, c.frames[f]) << f;
        }
    }
}

TEST_F(Shots, PoolRefusesTheFiftyFirstShotAndUnknownKinds) {
    // Filling the pool uses FireFrom, which also checks that the active count rises by one per
    // shot.
    for (s32 i = 0; i < kShotSlots; ++i) ASSERT_NE(FireFrom(0, 0), nullptr) << i;
    zp2test::ClearWatchedCalls();
    EXPECT_EQ(func_8010D09C(GameWord(&D_80170880[0]), 0, 0, 0), 0);
    EXPECT_EQ(Active(), 50);
    // A refused shot must be silent as well as return 0.
    EXPECT_TRUE(WatchedCalls("func_8005DF20").empty());
    SetUp();
    for (s32 kind : {10, 11, 12, 13, 14, 15, 17, -1}) {
        EXPECT_EQ(func_8010D09C(GameWord(&D_80170880[0]), 0, kind, 0), 0) << kind;
    }
    EXPECT_EQ(Active(), 0);
    for (s32 i = 0; i < kShotSlots; ++i) EXPECT_EQ(ShotAt(i)->state, SHOT_FREE);
}

TEST_F(Shots, FiringSetsTheKindsParametersAndSound) {
    struct Case {
        s32 kind;
        f32 speed;
        s16 bounces;
        f32 force, tailMax, halfWidth;
        s32 sound, volume;
        f32 pitch;
    };
    // The expected speeds are for a racer moving at 30. Kind 0 leaves at 100 from a standing
    // racer, as the aim test shows, and so at 130 here.
    const Case cases[] = {
        {0, 130, 0, 1, 150, 12, 55, 50000, 1.3f}, {1, 110, 1, 3, 150, 20, 56, 55000, 1.25f},
        {2, 110, 2, 1, 150, 20, 56, 60000, 1.1f}, {3, 97, 3, 1, 200, 15, 57, 65536, 1.0f},
        {4, 80, 4, 1, 250, 12, 57, 65536, 1.25f}, {6, 70, 0, 3, 150, 12, 55, 50000, 1.3f},
        {7, 70, 0, 6, 150, 20, 56, 55000, 1.25f}, {8, 70, 0, 15, 150, 20, 56, 60000, 1.1f},
        {9, 80, 2, 10, 500, 12, 55, 65536, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SetUp();
        Shot* s = FireFrom(2, c.kind, 30);
        ASSERT_NE(s, nullptr);
        EXPECT_FLOAT_EQ(s->speed, c.speed);
        EXPECT_FLOAT_EQ(s->vel[2], c.speed);
        EXPECT_EQ(s->bounces, c.bounces);
        EXPECT_FLOAT_EQ(s->force, c.force);
        EXPECT_FLOAT_EQ(s->tailMax, c.tailMax);
        EXPECT_FLOAT_EQ(s->halfWidth, c.halfWidth);
        EXPECT_FLOAT_EQ(s->tailLen, 10);
        // The front point is at y = 40: kinds below 6 start 60 above it, the others in the table
        // 40 above it.
        EXPECT_FLOAT_EQ(s->pos[1], c.kind >= 6 ? 80 : 100);
        EXPECT_EQ(s->owner, 2);
        EXPECT_FLOAT_EQ(s->up[1], 1);
        EXPECT_NEAR(s->side[0], -1, 1e-6);  // vel along +z x up along +y
        const auto& snd = WatchedCalls("func_8005DF20");
        ASSERT_EQ(snd.size(), 1u);
        EXPECT_EQ(s32(snd[0].args[0]), c.sound);
        EXPECT_EQ(s32(snd[0].args[2]), c.volume);
        EXPECT_FLOAT_EQ(F(snd[0].args[5]), c.pitch);
        // A valid spin before the first step: the rotation by -200 degrees.
        EXPECT_NEAR(s->spin[0][0], std::cos(200.0 * M_PI / 180.0), 1e-5);
        EXPECT_FLOAT_EQ(s->spin[3][3], 1);
    }
}

TEST_F(Shots, BackwardShotFliesAtFiftyThenAtItsSpeed) {
    sGround = false;
    // The launch velocity of 50 and the stored speed of 120 differ on purpose in this case: the
    // first moves the shot until a bounce, the second sets its velocity from then on.
    Shot* s = FireFrom(0, 1, 70, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->vel[2], -50);
    EXPECT_FLOAT_EQ(s->pos[2], -200);
    EXPECT_FLOAT_EQ(s->speed, 120);
    Step(2);
    EXPECT_FLOAT_EQ(s->pos[2], -300);
    // Its first bounce: off a wall behind it, after which it flies at speed.
    s->vel[0] = 50;
    // Two ticks at 50 would carry the shot 100 along x, so a wall 60 away is crossed within this
    // step.
    sWallX = s->pos[0] + 60;
    Step(2);
    EXPECT_NEAR(std::sqrt(s->vel[0] * s->vel[0] + s->vel[2] * s->vel[2]), 120, 1e-3);
    EXPECT_LT(s->vel[0], 0);
}

TEST_F(Shots, AimConePicksTheClosestRacerToTheLineAndLeadsIt) {
    // Racer 1 near the line at 2,000, racer 2 further off the line, racer 3
    // dead ahead but beyond 4,096, racer 4 on the line but wrecked.
    At(1, 60, 0, 2000, 0).frontVel[0] = 10;
    D_80170880[1].rearVel[0] = 10;
    At(2, 150, 0, 2000, 0);
    At(3, 0, 100, 5000, 0);
    At(4, 0, 100, 1000, 0).wreckCount = 129;
    Shot* s = FireFrom(0, 0, 0);
    ASSERT_NE(s, nullptr);
    // time = 2000 / 100, the target 200 further along x.
    const f32 dx = 260, dy = -40, dz = 2000, l = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_NEAR(s->vel[0], 100 * dx / l, 1e-2);
    EXPECT_NEAR(s->vel[2], 100 * dz / l, 1e-2);
    // Drone mode's racer 0 and arena races fire straight.
    for (int c = 0; c < 2; ++c) {
        // SetUp puts both mode settings back to 0, so each pass tests one of them alone. Racer 1
        // is placed again to give the cone a target it would otherwise turn to.
        SetUp();
        At(1, 60, 0, 2000, 0);
        (c == 0 ? D_80182EA8.setup.mode : D_8017C958) = 2;
        Shot* t = FireFrom(0, 0, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_FLOAT_EQ(t->vel[0], 0) << c;
    }
}

// Who can be hit: the owner only after its first ticks, never by a Rail Gun
// shot, drone shots only racer 0, and only racers of the three buckets searched.
TEST_F(Shots, HitsFollowOwnerDroneAndBucketRules) {
    sGround = false;
    struct Case {
        const char* name;
        s32 kind, shooter, target, bucket;
        s16 life;
        bool hit;
    };
    // The life column is the value before a step of 2 ticks, so 193 is tested at 191 and 192 at
    // 190, the first life at which the owner can be hit. The shot's progress lies in bucket 0, so
    // the search covers buckets 31, 0 and 1, and bucket 2 is left out although the racer stands in
    // the path.
    const Case cases[] = {
        {"owner at life 191", 0, 1, 1, 0, 193, false},
        {"owner at life 190", 0, 1, 1, 0, 192, true},
        {"rail gun owner late", 16, 3, 3, 0, 100, false},
        {"rail gun other racer", 16, 3, 2, 0, 200, true},
        {"drone shot racer 2", 7, 1, 2, 0, 200, false},
        {"drone shot racer 0", 7, 1, 0, 0, 200, true},
        {"next bucket", 0, 1, 2, 1, 200, true},
        {"previous bucket wraps", 0, 1, 2, 31, 200, true},
        {"bucket not searched", 0, 1, 2, 2, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        sGround = false;
        Shot* s;
        if (c.kind == 16) {
            // An initialiser on a static would run for the first such case alone, so the request
            // is assigned separately and is fresh each time.
            static ShotRequest q;
            q = Request(0, 0, 1);
            q.owner = c.shooter;
            ASSERT_EQ(func_8010D09C(GameWord(&q), 0, 16, 0), 1);
            s = ShotAt(0);
        } else {
            s = FireFrom(c.shooter, c.kind);
        }
        ASSERT_NE(s, nullptr);
        s->life = c.life;
        // Two ticks cover twice the velocity, so the target stands halfway along the path. Its y
        // of 75 puts the centre of its hit sphere, 25 higher, at the height of a shot from y =
        // 100.
        At(c.target, 0, 75, s->pos[2] + s->vel[2], c.bucket);
        zp2test::ClearWatchedCalls();
        Step(2);
        EXPECT_EQ(Hits(), c.hit ? 1 : 0);
        if (c.hit) {
            EXPECT_EQ(s->state, SHOT_FLASH);
            EXPECT_EQ(s->life, 17);
            EXPECT_EQ(WatchedCalls("func_800FE714")[0].args[0], GameWord(&D_80170880[c.target]));
            EXPECT_EQ(D_80170880[c.target].hitShake, 10);
        }
    }
}

TEST_F(Shots, SphereTestSolvesTheEntryAndGuardsAStillPoint) {
    // The sphere has radius 50 and its centre 25 above the racer. A path along z at y = 25
    // therefore enters it at z = -50.
    RacerState& r = At(1, 0, 0, 0, 0);
    static f32 from[3], delta[3], hit[3];
    from[1] = 25, from[2] = -200, delta[2] = 400;
    ASSERT_EQ(func_8010DFF8(GameWord(&r), GameWord(from), GameWord(delta), GameWord(hit), 2.0f), 1);
    EXPECT_NEAR(hit[2], -50, 1e-3);
    EXPECT_FLOAT_EQ(F(WatchedCalls("func_800FE714")[0].args[2]), 2.0f);
    struct Case {
        const char* name;
        f32 from[3], delta[3];
        s32 hit;
    };
    // The still cases have a zero delta, where solving for the entry would divide by zero; they
    // are decided by whether the point is already inside. "Stops short" ends at z = -100, before
    // the sphere begins at -50.
    const Case cases[] = {
        {"still outside", {0, 25, -200}, {0, 0, 0}, 0},
        {"still inside", {0, 25, 10}, {0, 0, 0}, 1},
        {"stops short", {0, 25, -200}, {0, 0, 100}, 0},
        {"moving away", {0, 25, -200}, {0, 0, -100}, 0},
        {"passes beside", {80, 25, -200}, {0, 0, 400}, 0},
    };
    for (const Case& c : cases) {
        std::memcpy(from, c.from, sizeof from);
        std::memcpy(delta, c.delta, sizeof delta);
        EXPECT_EQ(func_8010DFF8(GameWord(&r), GameWord(from), GameWord(delta), GameWord(hit), 1.0f), c.hit) << c.name;
        EXPECT_TRUE(std::isfinite(hit[0]) && std::isfinite(hit[2])) << c.name;
    }
    // A drone target's sphere is 110.
    D_80182EA8.setup.mode = 2;
    static f32 wide[3], d2[3];
    // At 100 to the side, this path would miss a sphere of radius 50, so the hit depends on the
    // larger one.
    wide[0] = 100, wide[1] = 55, wide[2] = -200, d2[2] = 400;
    EXPECT_EQ(func_8010DFF8(GameWord(&r), GameWord(wide), GameWord(d2), GameWord(hit), 1.0f), 1);
}

TEST_F(Shots, BoxTestUsesTheRacersFrameAndMargin) {
    RacerState& r = At(1, 0, 0, 0, 0);
    struct Case {
        f32 p[3], margin;
        s32 hit;
    };
    // The pairs bracket each limit: 100 along the aim, 40 along the side, and from 0 up to but not
    // including 70 along up. A margin of 5 moves the 100 limit out far enough to take in 101.
    const Case cases[] = {
        {{0, 0, 99}, 0, 1}, {{0, 0, 101}, 0, 0}, {{0, 0, 101}, 5, 1}, {{0, -1, 0}, 0, 0},
        {{0, 69, 0}, 0, 1}, {{0, 70, 0}, 0, 0},  {{39, 0, 0}, 0, 1},   {{41, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        static f32 p[3];
        std::memcpy(p, c.p, sizeof p);
        EXPECT_EQ(func_8010DE08(GameWord(&r), GameWord(p), c.margin, 1.0f), c.hit)
            << c.p[0] << "," << c.p[1] << "," << c.p[2] << " m " << c.margin;
    }
}

TEST_F(Shots, GroundContactSlidesAtSpeed) {
    Shot* s = FireFrom(0, 0, 0);
    ASSERT_NE(s, nullptr);
    // Two ticks at -60 take y from 100 to -20, so the fake ground pushes back by 20. That push is
    // added to the velocity, and the sum (0, -40, 100) is scaled back to speed 100.
    s->vel[1] = -60;  // dives into the ground
    Step(2);
    EXPECT_FLOAT_EQ(s->pos[1], 0);
    EXPECT_EQ(sMargins.back(), 20);
    // d = p + v = (0, 20, 100) - (0, 60, 0)...
    const f32 py = 20, dy = py - 60, dz = 100, l = std::sqrt(dy * dy + dz * dz);
    EXPECT_NEAR(s->vel[1], 100 * dy / l, 1e-3);
    EXPECT_NEAR(s->vel[2], 100 * dz / l, 1e-3);
    EXPECT_NEAR(s->up[2], dz / l, 1e-5);
    EXPECT_EQ(s->state, SHOT_FLYING);
}

TEST_F(Shots, WallsBounceInThePlaneOrIn3DAndEndTheShotWhenSpent) {
    struct Case {
        const char* name;
        s32 kind, wallKind;
        f32 normalY;
        bool flying;
        f32 velY;  // after, sign
    };
    // The first two cases differ in the slope of the push (-1, y, 0): at 0.5 it points mostly
    // sideways and the bounce stays level, at 4 mostly upwards and the shot may leave the plane.
    // In the last case kind 3 still has three bounces, so it is the surface that ends the shot.
    const Case cases[] = {
        {"side wall in the plane", 1, 1, 0.5f, true, 0},
        {"steep wall in 3-D", 1, 1, 4.0f, true, 1},
        {"no bounces left", 0, 1, 0, false, 0},
        {"kind 4 surface", 3, 4, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        sGround = false;
        Shot* s = FireFrom(0, c.kind, 0);
        ASSERT_NE(s, nullptr);
        s->vel[0] = 50, s->vel[1] = 0, s->vel[2] = 50;
        const s16 bounces = s->bounces;
        // The shot would reach x = 100 in this step, so it meets the wall at 60.
        sWallX = 60;
        sWallNormalY = c.normalY;
        sWallKind = c.wallKind;
        zp2test::ClearWatchedCalls();
        Step(2);
        const auto& snd = WatchedCalls("func_8005DF20");
        if (c.flying) {
            EXPECT_EQ(s->state, SHOT_FLYING);
            EXPECT_EQ(s->bounces, bounces - 1);
            if (c.velY == 0) {  // thrown back along the track, not into the air
                EXPECT_LT(s->vel[0], 0);
                EXPECT_FLOAT_EQ(s->vel[1], 0);
            } else {
                EXPECT_GT(s->vel[1], 0);
            }
            EXPECT_NEAR(std::sqrt(s->vel[0] * s->vel[0] + s->vel[1] * s->vel[1] + s->vel[2] * s->vel[2]), s->speed, 1e-3);
            ASSERT_EQ(snd.size(), 1u);
            EXPECT_EQ(s32(snd[0].args[0]), 58);
            EXPECT_EQ(s32(snd[0].args[2]), 50000);
        } else {
            EXPECT_TRUE(snd.empty());
            EXPECT_NE(s->state, SHOT_FLYING);
        }
    }
}

TEST_F(Shots, StrongKindsExplodeWhereTheirLifeRunsOut) {
    const char* blasts[] = {"func_80100DD8", "func_80101474", "func_80101CC0"};
    for (s32 kind = 2; kind <= 4; ++kind) {
        SetUp();
        sGround = false;
        Shot* s = FireFrom(5, kind, 0);
        ASSERT_NE(s, nullptr);
        // A life of 2 is used up by the next step of 2 ticks. The slot is then freed at once,
        // without the flash that kind 0 goes through.
        s->life = 2;
        const f32 z = s->pos[2];
        Step(2);
        EXPECT_EQ(s->state, SHOT_FREE);
        EXPECT_EQ(Active(), 0);
        EXPECT_EQ(D_8016B66C, 0);
        for (s32 b = 0; b < 3; ++b) {
            const auto& calls = WatchedCalls(blasts[b]);
            // Kinds 2, 3 and 4 map to entries 0, 1 and 2 of blasts, and the other two blasts must
            // stay uncalled.
            ASSERT_EQ(calls.size(), b == kind - 2 ? 1u : 0u) << kind;
            if (b != kind - 2) continue;
            EXPECT_EQ(calls[0].args[0], GameWord(&D_80170880[5]));
            // The recorded argument is an address, so the position is read after the step from
            // wherever the shot code kept it.
            EXPECT_FLOAT_EQ(GamePtr<f32>(u32(calls[0].args[1]))[2], z);  // not moved
        }
    }
}

TEST_F(Shots, FlashRunsSeventeenTicksThenFrees) {
    sGround = false;
    Shot* s = FireFrom(0, 0, 0);
    ASSERT_NE(s, nullptr);
    s->life = 2;
    Step(2);
    ASSERT_EQ(s->state, SHOT_FLASH);
    std::vector<s16> lives = {s->life};
    for (int i = 0; i < 9; ++i) {
        const f32 z = s->pos[2];
        Step(2);
        // The ninth step takes life from 1 to below zero and frees the slot, so it adds nothing:
        // 17 and eight later values make up the list.
        if (s->state == SHOT_FLASH) lives.push_back(s->life);
        EXPECT_FLOAT_EQ(s->pos[2], z);
    }
    EXPECT_EQ(lives, (std::vector<s16>{17, 15, 13, 11, 9, 7, 5, 3, 1}));
    EXPECT_EQ(s->state, SHOT_FREE);
    EXPECT_EQ(Active(), 0);
}

TEST_F(Shots, StreakEntriesAreClaimedLowestFirstAndReleasedAtTheEnd) {
    struct Case {
        s32 taken;
        s16 count;
    };
    // Kind 4 asks for five entries. With 48 of the 50 taken it gets 48 and 49, and with all taken
    // it gets none but still flies.
    for (const Case c : {Case{0, 5}, Case{48, 2}, Case{50, 0}}) {
        SCOPED_TRACE(c.taken);
        SetUp();
        sGround = false;
        for (s32 e = 0; e < c.taken; ++e) D_8016B608[e] = 1;
        D_8016B66C = s16(c.taken);
        Shot* s = FireFrom(0, 4, 0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->streakCount, c.count);
        EXPECT_EQ(D_8016B66C, c.taken + c.count);
        for (s32 i = 0; i < c.count; ++i) EXPECT_EQ(s->streakIds[i], c.taken + i);
        for (s32 i = c.count; i < 5; ++i) EXPECT_EQ(s->streakIds[i], -1);
        s->life = 2;
        Step(2);
        // Entries marked as taken beforehand belong to no shot, so the count must fall back to
        // that number and not to zero.
        EXPECT_EQ(D_8016B66C, c.taken);
        EXPECT_EQ(Active(), 0);
    }
    SetUp();
    Shot* one = FireFrom(0, 3, 0);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->streakCount, 3);
    Shot* two = FireFrom(0, 0, 0);
    ASSERT_NE(two, nullptr);
    // The kind 3 shot holds entries 0 to 2, so the lowest free one is 3.
    EXPECT_EQ(two->streakIds[0], 3);
}

TEST_F(Shots, RequestsFlyAtTheirSpeedAndAZeroDirectionPlacesNothing) {
    static ShotRequest q;
            // The direction is 3 long, yet the shot flies at 60: the length of the aim must not
            // scale the speed.
            q = Request(0, 0, 3);
    q.trackDist = 0x12345;
    ASSERT_EQ(func_8010D09C(GameWord(&q), 0, 5, 0), 1);
    const Shot& s = *ShotAt(0);
    EXPECT_FLOAT_EQ(s.vel[2], 60);
    EXPECT_EQ(s.bounces, 1);
    EXPECT_EQ(s.owner, 3);
    // Progress is kept to 16 bits, which matches a lap of 32 buckets of 2,048 units.
    EXPECT_EQ(s.trackDist, 0x2345);
    const auto& snd = WatchedCalls("func_8005DF20");
    ASSERT_EQ(snd.size(), 1u);
    EXPECT_EQ(s32(snd[0].args[0]), 59);
    EXPECT_GE(F(snd[0].args[5]), 0.8f);  // plus a random 0 to 255 / 2560
    // The largest random part is 255 / 2560, just under 0.1, so 0.9 itself is out of reach.
    EXPECT_LT(F(snd[0].args[5]), 0.9f);
    static ShotRequest zero;
    zero = Request(0, 0, 0);
    EXPECT_EQ(func_8010D09C(GameWord(&zero), 0, 16, 0), 0);
    EXPECT_EQ(Active(), 1);
    // An up along the aim still gives a unit up at right angles.
    static ShotRequest along;
    // With aim and up parallel their cross product is zero, so another up has to be found before
    // the side can be normalised.
    along = Request(0, 2, 0);
    ASSERT_EQ(func_8010D09C(GameWord(&along), 0, 16, 0), 1);
    const Shot& t = *ShotAt(1);
    const f32 len = std::sqrt(t.up[0] * t.up[0] + t.up[1] * t.up[1] + t.up[2] * t.up[2]);
    EXPECT_NEAR(len, 1, 1e-5);
    EXPECT_NEAR(t.up[1], 0, 1e-5);
    EXPECT_TRUE(std::isfinite(t.side[0]) && std::isfinite(t.side[2]));
}

TEST_F(Shots, AStillSlideKeepsItsDirection) {
    Shot* s = FireFrom(0, 0, 0);
    ASSERT_NE(s, nullptr);
    // After the step the push of 10 cancels the velocity of -10. The slide then has no direction
    // to normalise, so the old velocity has to stay, or the vectors would become NaN.
    s->vel[0] = 0, s->vel[1] = -10, s->vel[2] = 0;
    s->pos[1] = 10;  // 10 below the ground after 2 ticks: p + v = 0
    Step(2);
    EXPECT_FLOAT_EQ(s->vel[1], -10);
    EXPECT_TRUE(std::isfinite(s->up[0]));
}

TEST_F(Shots, ResetFreesEverything) {
    // Ten shots of kind 4 with five entries each use up all 50 streak entries, so the reset has a
    // full table to clear.
    for (s32 i = 0; i < 10; ++i) FireFrom(0, 4, 0);
    func_8010B8C8();
    EXPECT_EQ(Active(), 0);
    EXPECT_EQ(D_8016B66C, 0);
    for (s32 i = 0; i < kShotSlots; ++i) {
        EXPECT_EQ(ShotAt(i)->state, SHOT_FREE);
        EXPECT_EQ(ShotAt(i)->streakIds[4], -1);
        EXPECT_EQ(D_8016B608[i], 0);
    }
}

TEST_F(Shots, LongSeededRunStaysFiniteAndBalanced) {
    // The fixed seed makes a failure repeatable, and the messages below give the tick and the
    // slot.
    std::mt19937 rng(107);
    sWallX = 3000;
    for (s32 n = 0; n < 8; ++n) At(n, f32(rng() % 2000) - 1000, 0, f32(rng() % 4000), s32(n % 3));
    const s32 kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16};
    for (s32 tick = 0; tick < 10000; ++tick) {
        // Tops the pool up before each frame. A refused shot leaves the count as it was and the
        // loop draws again, which happens when a request's direction comes out as zero.
        while (Active() < kShotSlots) {
            const s32 kind = kinds[rng() % 11];
            const s32 n = s32(rng() % 8);
            RacerState& r = D_80170880[n];
            r.aim[0] = f32(s32(rng() % 200) - 100) / 100.0f;
            r.aim[1] = f32(s32(rng() % 200) - 100) / 400.0f;
            r.aim[2] = 1;
            if (kind == 5 || kind == 16) {
                static ShotRequest q;
            q = Request(r.aim[0], r.aim[1], s32(rng() % 3) - 1.0f);
                func_8010D09C(GameWord(&q), 0, kind, 0);
            } else {
                func_8010D09C(GameWord(&r), 0, kind, s32(rng() % 2));
            }
        }
        // Frames of 0 to 3 ticks go through the carry, so empty frames and odd remainders are
        // mixed in.
        D_8017CC58 = s32(rng() % 4);
        func_8010B944();
        // Claims and releases of streak entries must balance: a double release would push the
        // count below 0, a lost one would let it creep up to the limit.
        ASSERT_GE(D_8016B66C, 0);
        ASSERT_LE(D_8016B66C, 50);
        if (tick % 97 == 0) {
            // Free slots are checked too, so values left behind by an ended shot also have to be
            // finite.
            for (s32 i = 0; i < kShotSlots; ++i) {
                const Shot& s = *ShotAt(i);
                for (f32 v : {s.pos[0], s.pos[1], s.pos[2], s.vel[0], s.vel[1], s.vel[2], s.up[0], s.spin[0][0]})
                    ASSERT_TRUE(std::isfinite(v)) << tick << " slot " << i;
            }
        }
    }
}

}  // namespace
