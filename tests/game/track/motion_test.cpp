// The moving track blocks: transforms at a tick by kind, the chain's
// per-frame evaluation and copy, the mirror fix-up and the draw variant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "port/interp/interp.h"
#include "port/ultra/trig.h"
#include "tests/support/call_watch.h"
#include "tests/support/log_capture.h"
#include "zp2_data.h"

// Runs the game's track block functions on records kept in static storage and compares the
// matrices that come out. Block fills a block's data, Chain links blocks into the list headed by
// D_80174BF8, and Evaluate turns one block at a tick into sW, sL and sR. The draw tests go through
// func_8013AB6C and read the fixed-point matrix back with func_80057A94. The tests share this
// storage, so a test sets up what it reads before it calls anything. These two watches record the
// calls that the standing-block draw test compares.
ZP2_WATCH(void, zp2_mtx_id, (uint64_t id, uint64_t view, int32_t far), (id, view, far))
ZP2_WATCH(void, func_80057884, (u32 source, u32 fixed), (source, fixed))

namespace {

// True pi / 180 is 0.0174532925. With this factor the sine of 30 degrees is 0.49999067 instead of
// 0.5, which the expected angles below depend on.
constexpr double kDegree = 0.0174529329;

TrackBlockData sData[4];
TrackBlockMotion sMotion[4];
TrackBlock sNodes[4];
TrackBlockHeader sHeaders[4];
float sW[16], sL[16], sR[16];
uint32_t sFixed[16];
float sBack[16];
int32_t sOrigin[3];
float sCamera[3];

void Identity(float* m) {
    for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

// Block n with that motion record (kind < 0: none).
uint32_t Block(int n, std::vector<int32_t> words) {
    std::memset(&sData[n], 0, sizeof sData[n]);
    // Words that a test leaves out stay 0, so a short record such as {7, 1, 2, 3} carries nothing
    // over from the test before.
    std::memset(&sMotion[n], 0, sizeof sMotion[n]);
    // An empty list leaves the motion address 0, which is how a block without a motion record is
    // made.
    if (!words.empty()) {
        std::memcpy(&sMotion[n], words.data(), 4 * words.size());
        sData[n].motion = GameWord(&sMotion[n]);
    }
    // Identity is the starting state the chain test looks for afterwards in blocks that must not
    // have been touched.
    for (float* m : {sData[n].worldToLocal, sData[n].localToWorld, sData[n].rotation, sData[n].previousWorldToLocal})
        Identity(m);
    sHeaders[n] = {};
    sHeaders[n].data = GameWord(&sData[n]);
    return GameWord(&sData[n]);
}

// Nodes reach a block through its header, so Block has to fill data and header n before the chain
// is run. A count of 0 leaves an empty list.
void Chain(int count) {
    for (int n = 0; n < count; ++n) {
        sNodes[n] = {};
        sNodes[n].header = GameWord(&sHeaders[n]);
        sNodes[n].next = n + 1 < count ? GameWord(&sNodes[n + 1]) : 0;
    }
    D_80174BF8 = count ? GameWord(&sNodes[0]) : 0;
}

// Each call reuses the same three outputs: sW world to local, sL local to world, sR the rotation
// alone. Compare or copy them before evaluating again; kinds that stand still leave the old
// contents.
void Evaluate(uint32_t data, int32_t t) { func_8013B354(data, GameWord(sW), GameWord(sL), GameWord(sR), t); }

// Row-major a times b. The sums are in double so that the error measured is that of the game's
// matrices and not of this check.
void Product(const float* a, const float* b, float* out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += double(a[4 * r + k]) * b[4 * k + c];
            out[4 * r + c] = float(s);
        }
}

// The point is a row vector, so the translation is in elements 12 to 14. The fourth column is
// ignored.
void Apply(const float* m, const double* p, double* out) {
    for (int c = 0; c < 3; ++c) out[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
}

struct Angle {
    const char* name;
    std::vector<int32_t> words;
    int32_t t;
    double radians;  // about y for kind 1 (axis y), about z for the others (axis 2 z, axis 1 x at rest)
    float bob[3];    // the translation row, pivot at 0
};

TEST(TrackMotion, RotationAndBobAtATick) {
    const Angle cases[] = {
        {"swing t 0", {1, 40, 10, 0, 0, 0, 0, 5, 0}, 0, 0.49999067, {0, 0, 0}},
        {"swing t 90", {1, 40, 10, 0, 0, 0, 0, 5, 0}, 90, std::sin(50 * kDegree), {0, 0, 0}},
        {"swing t 270", {1, 40, 10, 0, 0, 0, 0, 5, 0}, 270, std::sin(10 * kDegree), {0, 0, 0}},
        {"swing t 450", {1, 40, 10, 0, 0, 0, 0, 5, 0}, 450, std::sin(50 * kDegree), {0, 0, 0}},
        {"rock", {2, 0, 0, 0, 2, 0, 0, 0, 0, 3}, 0, 0.034898777, {0, 0, 0}},
        {"rock and bob", {3, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 4, 0}, 0, 0.17364463, {0, -10, 0}},
        {"gentle", {99, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, -7}, 0, 0.021814436, {0, 0, 10}},
        {"bob too short", {3, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0}, 0, 0.17364463, {0, 0, 0}},
    };
    for (const Angle& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t data = Block(0, c.words);
        Evaluate(data, c.t);
        // With row vectors, row 0 is (cos, 0, -sin) for a turn about y and (cos, sin, 0) for one
        // about z, so the two cases read different elements.
        const double a = c.words[0] == 1 ? std::atan2(-sL[2], sL[0]) : std::atan2(sL[1], sL[0]);
        EXPECT_NEAR(a, c.radians, 2e-6);
        if (c.words[0] != 1) {
            // No tilt about x at t = 0.
            EXPECT_NEAR(sL[6], 0.0f, 1e-7);
            EXPECT_NEAR(sL[9], 0.0f, 1e-7);
        }
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(sL[12 + k], c.bob[k], 1e-5) << k;
    }
}

TEST(TrackMotion, WorldToLocalUndoesLocalToWorld) {
    const std::vector<std::vector<int32_t>> records = {
        {1, 70, -20, 100, -50, 30, 1, 2, 3},
        {2, 100, -50, 30, 1, 0, 2, 0, 4, 1},
        {3, 100, -50, 30, 3, 1, 0, 0, 1, 5, 1, 2, 3},
        {99, -400, 90, 12, 0, 0, 1, 2, 2, 0, 0, 5, 0},
    };
    for (const auto& words : records)
        for (int32_t t : {0, 37, 181, 1000, -45}) {
            SCOPED_TRACE(std::to_string(words[0]) + " at " + std::to_string(t));
            Evaluate(Block(0, words), t);
            float p[16];
            // Ticks below 0 and beyond a full turn are included, as the inverse has to hold for
            // them too.
            Product(sW, sL, p);
            // The translation row carries the pivot's rounding.
            const int pivotAt = words[0] == 1 ? 3 : 1;
            double size = 0;
            // The pivot is at words 3 to 5 for kind 1 and at words 1 to 3 for the others. A
            // largest component of 400 allows an error of 1e-6 * 410 in the translation row, as
            // cancelling a large pivot loses more digits.
            for (int k = 0; k < 3; ++k) size = std::max(size, std::fabs(double(words[pivotAt + k])));
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(p[i], i % 5 == 0 ? 1.0f : 0.0f, i >= 12 ? 1e-6 * (10 + size) : 1e-5) << i;
            for (int r = 0; r < 3; ++r)
                for (int col = 0; col < 3; ++col) EXPECT_EQ(sR[4 * r + col], sL[4 * r + col]);
            for (int i : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(sR[i], 0.0f) << i;
            EXPECT_EQ(sR[15], 1.0f);
            // The pivot stays where it is for a part that only turns.
            if (words[0] == 1 || words[0] == 2) {
                // Kinds 3 and 99 are left out here because their bob shifts the pivot as well.
                const double pivot[3] = {double(words[words[0] == 1 ? 3 : 1]), double(words[words[0] == 1 ? 4 : 2]),
                                         double(words[words[0] == 1 ? 5 : 3])};
                double moved[3];
                Apply(sL, pivot, moved);
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(moved[k], pivot[k], 1e-3);
            }
        }
}

// A zero axis made the rotation NaN, which then moved bikes and collision.
TEST(TrackMotion, AZeroAxisTurnsNothing) {
    // Words 6 to 8 are the axis. The pivot (10, 20, 30) is non-zero on purpose: it has to cancel
    // exactly, leaving no translation.
    Evaluate(Block(0, {1, 40, 10, 10, 20, 30, 0, 0, 0}), 17);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(sL[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
        EXPECT_EQ(sW[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    }
    // Axis 1 of a rock gone: only axis 2 tilts.
    Evaluate(Block(0, {2, 0, 0, 0, 0, 0, 0, 0, 0, 1}), 0);
    EXPECT_NEAR(std::atan2(sL[1], sL[0]), 0.034898777, 2e-6);
    for (float v : sL) EXPECT_TRUE(std::isfinite(v));
}

TEST(TrackMotion, StandingAndUnknownKindsWriteNothing) {
    for (const auto& words : std::vector<std::vector<int32_t>>{{}, {0, 40, 10, 0, 0, 0, 0, 1, 0}, {7, 1, 2, 3, 4}}) {
        const uint32_t data = Block(0, words);
        // 42 occurs in none of the matrices expected here, so any element that was written shows
        // up.
        for (float* m : {sW, sL, sR}) std::fill(m, m + 16, 42.0f);
        Evaluate(data, 90);
        for (float* m : {sW, sL, sR})
            for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], 42.0f);
    }
}

TEST(TrackMotion, EveryBlockOfTheChainPerFrame) {
    Block(0, {});
    Block(1, {0});
    const uint32_t moving = Block(2, {1, 40, 10, 5, 6, 7, 0, 1, 1});
    Chain(3);
    // The first tick fills the three current matrices, the second the previous world-to-local one.
    func_8013BD04(90, 60);
    for (int n = 0; n < 2; ++n)
        for (const float* m : {sData[n].worldToLocal, sData[n].localToWorld, sData[n].rotation,
                               sData[n].previousWorldToLocal})
            for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f);
    Evaluate(moving, 90);
    // Compared byte for byte: the chain has to give the same bits as a direct evaluation at the
    // same tick.
    EXPECT_EQ(0, std::memcmp(sData[2].worldToLocal, sW, 64));
    EXPECT_EQ(0, std::memcmp(sData[2].localToWorld, sL, 64));
    EXPECT_EQ(0, std::memcmp(sData[2].rotation, sR, 64));
    Evaluate(moving, 60);
    EXPECT_EQ(0, std::memcmp(sData[2].previousWorldToLocal, sW, 64));
    // Guards against both ticks having been evaluated alike: the swing is at 50 degrees at t 90
    // and at about 47.3 at t 60.
    EXPECT_NE(0, std::memcmp(sData[2].worldToLocal, sW, 64));

    func_8013BD90();
    for (int n = 0; n < 3; ++n) EXPECT_EQ(0, std::memcmp(sData[n].previousWorldToLocal, sData[n].worldToLocal, 64));
}

TEST(TrackMotion, MirrorFixUpByKind) {
    struct Case {
        int32_t kind;
        // Counted in bytes from the start of the record, so 16 is word 4. For kinds 2, 3 and 99
        // the words are the x components of the pivot, the two axes and, where there is one, the
        // bob direction.
        std::vector<int> negated;  // word offsets
    };
    const Case cases[] = {{1, {4, 16}}, {2, {4, 16, 28}}, {3, {4, 16, 28, 40}}, {99, {4, 16, 28, 40}},
                          {0, {}},      {4, {}},          {98, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TrackBlockMotion& m = sMotion[0];
        int32_t* w = &m.kind;
        w[0] = c.kind;
        // Distinct values, 101 to 112, so that a word negated, moved or overwritten by mistake can
        // be told from its neighbours.
        for (int i = 1; i < 13; ++i) w[i] = 100 + i;
        func_8013BDF4(GameWord(&m));
        EXPECT_EQ(w[0], c.kind);
        for (int i = 1; i < 13; ++i) {
            const bool flipped = std::find(c.negated.begin(), c.negated.end(), 4 * i) != c.negated.end();
            EXPECT_EQ(w[i], flipped ? -(100 + i) : 100 + i) << "word +" << 4 * i;
        }
    }
}

TEST(TrackMotion, DrawnPieceOfAStandingBlock) {
    Block(0, {0});
    sOrigin[0] = 100;
    sOrigin[1] = sOrigin[2] = 0;
    sCamera[0] = 40;
    sCamera[1] = sCamera[2] = 0;
    // Drops what earlier draws recorded, so that the two calls counted below belong to this one.
    zp2test::ClearWatchedCalls();
    func_8013AB6C(GameWord(sFixed), GameWord(sOrigin), GameWord(sCamera), GameWord(&sHeaders[0]), 33);
    func_80057A94(GameWord(sFixed), GameWord(sBack));
    // The translation is origin minus camera: 100 - 40 = 60 in x.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(sBack[i], i == 12 ? 60.0f : i % 5 == 0 ? 1.0f : 0.0f) << i;
    const auto calls = zp2test::WatchedCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "zp2_mtx_id");
    EXPECT_EQ(calls[0].args, zp2test::CallArgs(uint64_t(GameWord(sOrigin)), uint64_t(GameWord(sCamera)), 450));
    EXPECT_EQ(calls[1].name, "func_80057884");
    EXPECT_EQ(calls[1].args[1], GameWord(sFixed));
}

// A piece's points are relative to its origin, and the drawn matrix takes them to positions
// relative to the camera. So drawing a local point must equal moving local + origin by sL and then
// subtracting the camera.
TEST(TrackMotion, DrawnPieceOfAMovingBlockMatchesItsLocalToWorld) {
    const std::vector<std::vector<int32_t>> records = {{1, 40, 10, 50, -20, 300, 1, 2, 0},
                                                       {3, 50, -20, 300, 1, 0, 0, 0, 1, 1, 0, 1, 0}};
    for (const auto& words : records) {
        const uint32_t data = Block(0, words);
        sOrigin[0] = 120;
        sOrigin[1] = -40;
        sOrigin[2] = 260;
        sCamera[0] = 10.5f;
        sCamera[1] = 3;
        sCamera[2] = -7;
        func_8013AB6C(GameWord(sFixed), GameWord(sOrigin), GameWord(sCamera), GameWord(&sHeaders[0]), 77);
        func_80057A94(GameWord(sFixed), GameWord(sBack));
        // The tick must be the one given to the draw, or the two matrices describe different
        // poses.
        Evaluate(data, 77);
        for (const double v : {0.0, 25.0, -60.0}) {
            const double local[3] = {v, 2 * v + 1, -v};
            const double world[3] = {local[0] + sOrigin[0], local[1] + sOrigin[1], local[2] + sOrigin[2]};
            double drawn[3], expected[3];
            Apply(sBack, local, drawn);
            Apply(sL, world, expected);
            // The tolerance covers fixed-point rounding of the matrix elements, which is
            // multiplied by local coordinates of up to 119.
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(drawn[k], expected[k] - sCamera[k], 0.02) << k;
        }
    }
}

// Other kinds were drawn from an all-zero matrix, collapsing the piece.
TEST(TrackMotion, AnUnknownKindIsDrawnStandingAndLoggedOnce) {
    Block(0, {7, 1, 2, 3});
    Block(1, {8});
    sOrigin[0] = 5;
    sOrigin[1] = 6;
    sOrigin[2] = 7;
    sCamera[0] = sCamera[1] = sCamera[2] = 1;
    zp2test::LogCapture log;
    // Kind 7 is drawn twice and kind 8 once, so three draws must leave two lines: the message is
    // given once per kind.
    for (int n : {0, 0, 1}) {
        func_8013AB6C(GameWord(sFixed), GameWord(sOrigin), GameWord(sCamera), GameWord(&sHeaders[n]), 5);
        func_80057A94(GameWord(sFixed), GameWord(sBack));
        for (int i = 0; i < 12; ++i) EXPECT_EQ(sBack[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
        EXPECT_EQ(sBack[12], 4.0f);
        EXPECT_EQ(sBack[13], 5.0f);
        EXPECT_EQ(sBack[14], 6.0f);
    }
    const std::string& text = log.Text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    EXPECT_NE(text.find("motion kind 7"), std::string::npos) << text;
    EXPECT_NE(text.find("motion kind 8"), std::string::npos) << text;
}

// The worked angles to the last bit: the factor is the game's own, a little
// below pi / 180.
TEST(TrackMotion, AnglesUseTheGamesDegreeFactor) {
    struct Case {
        std::vector<int32_t> words;
        float radians;
    };
    const Case cases[] = {{{1, 40, 10, 0, 0, 0, 0, 1, 0}, 0.49999067f},
                          {{2, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0.034898777f},
                          {{3, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0}, 0.17364463f},
                          {{99, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0}, 0.021814436f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0]);
        Evaluate(Block(0, c.words), 0);
        // Exact equality: the element that holds the sine must carry the very bits the game's own
        // sine function returns for the expected angle.
        EXPECT_EQ(c.words[0] == 1 ? -sL[2] : sL[1], func_8007B5A8(c.radians));
    }
}

TEST(TrackMotion, RotationPartOfAMatrix) {
    for (int i = 0; i < 16; ++i) sL[i] = float(i + 1);
    // The marker proves that the function writes all 16 elements, including the zeros and the
    // final 1, and does not rely on a cleared target.
    std::fill(sR, sR + 16, 42.0f);
    func_8013AAF8(GameWord(sL), GameWord(sR));
    const float expected[16] = {1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(sR[i], expected[i]) << i;
}

}  // namespace
