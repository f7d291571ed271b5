// Pairing a new game frame with the previous one: by tag across the two
// pools, the snap radius, the preferred candidate and the turn rule.
#include <gtest/gtest.h>

#include <string>

#include "tests/port/interp/game_frames.h"

namespace {

using namespace interptest;

constexpr uint32_t kKey = 0x8005A0C4;
constexpr uint32_t kSecond = 0x8005B110;

// The ASSERT leaves just this helper, so the calling test goes on with its other checks. Elements
// are compared exactly, which means want has to be a value that fixed point can hold.
void ExpectMatrix(const Zp2Mtx* got, const Zp2Mtx& want, const std::string& what) {
    ASSERT_NE(got, nullptr) << what;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(got->mf[r][c], want.mf[r][c]) << what << " [" << r << "][" << c << "]";
}

// The two frames lie in different pools, so no address repeats and the tags alone can join them.
// Within a key the order of drawing counts: the first kKey matrix goes from 0 to 4 and the second
// from 100 to 104. Results are filed under the current frame's addresses, because those are what
// the current display list loads.
TEST(InterpPairing, PairsByTagAcrossAlternatingPoolsAndKeepsTheCurrentAddress) {
    Game g;
    const void* a0 = g.Mtx(kKey, At(0, 0, 0));
    g.Mtx(kKey, At(100, 0, 0));
    g.Mtx(kSecond, At(0, 8, 0));
    const Vtx16* va = g.Vertices(kKey, {V(0, 0, 0), V(10, 10, 10)});
    const LookAt32* la = g.Record(kKey, LookAt({100, 20, 0}, {0, 0, 100}));
    g.EndFrame(0);
    const void* b0 = g.Mtx(kKey, At(4, 0, 0));
    const void* b1 = g.Mtx(kKey, At(104, 0, 0));
    const void* b2 = g.Mtx(kSecond, At(0, 12, 0));
    const Vtx16* vb = g.Vertices(kKey, {V(2, 0, 0), V(20, 10, 10)});
    const LookAt32* lb = g.Record(kKey, LookAt({80, 60, 0}, {0, 0, 100}));
    g.EndFrame(1);
    ASSERT_NE(a0, b0);
    ASSERT_NE(static_cast<const void*>(va), static_cast<const void*>(vb));

    const Zp2BlendTable out = Blend(1, 0.5f);
    EXPECT_EQ(out.size(), 3u);
    ExpectMatrix(Find(out, b0), At(2, 0, 0), "first occurrence");
    ExpectMatrix(Find(out, b1), At(102, 0, 0), "second occurrence");
    ExpectMatrix(Find(out, b2), At(0, 10, 0), "other key");
    // The previous frame's address must give nothing, here and in the two hooks below.
    EXPECT_EQ(Find(out, a0), nullptr);

    const auto* v = static_cast<const Vtx16*>(Zp2InterpVtx(vb, 2));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[0].x, 1);
    EXPECT_EQ(v[1].x, 15);
    EXPECT_EQ(Zp2InterpVtx(va, 2), nullptr);
    const auto* l = static_cast<const uint8_t*>(Zp2InterpMem(lb, 16));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(int8_t(l[8]), 90);
    EXPECT_EQ(int8_t(l[9]), 40);
    EXPECT_EQ(Zp2InterpMem(la, 16), nullptr);
}

// By order of drawing, the matrix at 5008 would meet the one at 0 and be far beyond any radius. By
// identity each object moves just 8, so both blend to their halfway points, 5004 and 4.
TEST(InterpPairing, IdentityPairsByObjectNotByOrder) {
    Game g;
    g.MtxWithId(kKey, At(0, 0, 0), 0x80300000, 1, 2000);
    g.MtxWithId(kKey, At(5000, 0, 0), 0x80300400, 1, 2000);
    g.EndFrame(0);
    // The same two objects drawn in the other order.
    const void* second = g.MtxWithId(kKey, At(5008, 0, 0), 0x80300400, 1, 2000);
    const void* first = g.MtxWithId(kKey, At(8, 0, 0), 0x80300000, 1, 2000);
    // Same object, key and place, with another view number. The view is part of the identity, so
    // this one has no previous matrix.
    const void* otherView = g.MtxWithId(kKey, At(8, 0, 0), 0x80300000, 2, 2000);
    g.EndFrame(1);
    const Zp2BlendTable out = Blend(1, 0.5f);
    ExpectMatrix(Find(out, first), At(4, 0, 0), "first object");
    ExpectMatrix(Find(out, second), At(5004, 0, 0), "second object");
    EXPECT_EQ(Find(out, otherView), nullptr) << "a view of its own is new";
}

TEST(InterpPairing, ManyIdentitiesGoneFromOneFrameComeBackNew) {
    // Far more identities in one frame than the next draws: those of the
    // frame just before still pair, those only drawn earlier do not.
    constexpr uint64_t kObject = 0x80300000;
    constexpr int kOthers = 400;
    Game g;
    g.MtxWithId(kKey, At(0, 0, 0), kObject, 1, 450);
    for (int i = 1; i <= kOthers; ++i) g.MtxWithId(kKey, At(float(i), 0, 0), kObject + 0x40 * uint64_t(i), 1, 450);
    g.EndFrame(0);
    const void* kept = g.MtxWithId(kKey, At(8, 0, 0), kObject, 1, 450);
    g.EndFrame(1);
    EXPECT_NE(Find(Blend(1, 0.5f), kept), nullptr);
    const void* again = g.MtxWithId(kKey, At(16, 0, 0), kObject, 1, 450);
    // At x = 1, just where this object was drawn two frames ago. Distance would not rule out a
    // leftover entry, so a null result shows that the older frame is forgotten.
    const void* back = g.MtxWithId(kKey, At(1, 0, 0), kObject + 0x40, 1, 450);
    g.EndFrame(0);
    const Zp2BlendTable out = Blend(0, 0.5f);
    ExpectMatrix(Find(out, again), At(12, 0, 0), "drawn in both frames");
    EXPECT_EQ(Find(out, back), nullptr) << "drawn two frames ago only";
}

// One matrix of the key in each frame; the current one at `cur`, the previous
// at `prev`.
struct RadiusCase {
    const char* name;
    float cur[3];
    float prev[3];
    int32_t far;  // 0: no identity
    bool pairs;
};

TEST(InterpPairing, SnapRadiusDecidesWhatIsBlended) {
    // Without an identity the radius depends on how far the current matrix is from the origin: 450
    // at a distance of 1000 and 700 at 2000. The mixed cases use 1200 and 1600, whose squares add
    // up to 2000², to show that all three axes count. With an identity the far value itself is the
    // radius. A distance equal to the radius is already too far.
    const RadiusCase cases[] = {
        {"449 from (1000, 0, 0)", {1000, 0, 0}, {1000, 449, 0}, 0, true},
        {"450 from (1000, 0, 0)", {1000, 0, 0}, {1000, 450, 0}, 0, false},
        {"699 from (2000, 0, 0)", {2000, 0, 0}, {2000, 699, 0}, 0, true},
        {"700 from (2000, 0, 0)", {2000, 0, 0}, {2000, 700, 0}, 0, false},
        {"699 from (0, 2000, 0)", {0, 2000, 0}, {699, 2000, 0}, 0, true},
        {"700 from (0, 2000, 0)", {0, 2000, 0}, {700, 2000, 0}, 0, false},
        {"699 from (0, 0, -2000)", {0, 0, -2000}, {0, 699, -2000}, 0, true},
        {"700 from (1200, 1600, 0)", {1200, 1600, 0}, {1200, 1600, 700}, 0, false},
        {"699 from (0, 1200, 1600)", {0, 1200, 1600}, {699, 1200, 1600}, 0, true},
        {"identity 1999 near the origin", {0, 0, 0}, {0, 1999, 0}, 2000, true},
        {"identity 2000 near the origin", {0, 0, 0}, {0, 2000, 0}, 2000, false},
        {"identity far 450", {0, 0, 0}, {0, 0, 449}, 450, true},
        {"identity far 450 passed", {0, 0, 0}, {0, 0, 451}, 450, false},
    };
    for (const RadiusCase& c : cases) {
        Game g;
        const Zp2Mtx prev = At(c.prev[0], c.prev[1], c.prev[2]);
        const Zp2Mtx cur = At(c.cur[0], c.cur[1], c.cur[2]);
        if (c.far) g.MtxWithId(kKey, prev, 0x80310000, 1, c.far);
        else g.Mtx(kKey, prev);
        g.EndFrame(0);
        const void* m = c.far ? g.MtxWithId(kKey, cur, 0x80310000, 1, c.far) : g.Mtx(kKey, cur);
        g.EndFrame(1);
        // At t = 0 the blend is the previous matrix itself, so the result shows which one was
        // paired. The positions are whole numbers and come through fixed point unchanged.
        const Zp2BlendTable out = Blend(1, 0.0f);
        EXPECT_EQ(Find(out, m) != nullptr, c.pairs) << c.name;
        // The lookup is repeated so that a missing pair is reported once, by the line above, and
        // not again by the helper.
        if (c.pairs && Find(out, m)) ExpectMatrix(Find(out, m), prev, c.name);
    }
}

TEST(InterpPairing, CallSiteWithoutMatricesLastFrameIsNew) {
    Game g;
    g.Mtx(kSecond, At(0, 0, 0));
    g.EndFrame(0);
    g.Mtx(kKey, At(0, 0, 0));
    g.EndFrame(1);
    // Two frames ago the key had one; its list from then no longer counts.
    const void* fresh = g.Mtx(kSecond, At(0, 0, 0));
    const void* now = g.Mtx(kKey, At(0, 0, 0));
    g.EndFrame(0);
    const Zp2BlendTable out = Blend(0, 0.5f);
    EXPECT_EQ(Find(out, fresh), nullptr);
    // Its last matrix was in the frame just before, so it pairs, which shows that the null above
    // is not from an empty slot.
    EXPECT_NE(Find(out, now), nullptr);
}

// The previous frame's matrices of one key at these positions; the current
// frame's first one (occurrence 0) at the origin. The previous one chosen
// shows in the blend at t = 0.
struct CandidateCase {
    const char* name;
    std::vector<std::array<float, 3>> prev;
    // Index into prev of the matrix that must be paired, so the order in which prev is listed
    // matters.
    int chosen;  // -1: far
};

TEST(InterpPairing, SameOccurrenceHoldsUnlessAnotherIsUnderHalfItsSquaredDistance) {
    // Squared distances are compared, and each new choice sets the bar for the next. The preferred
    // one at 100 loses to 40, which is under 50, but not to 60. After 40 the bar is 20, so 30
    // fails and 16 wins. When the preferred one lies beyond the radius the bar is half of 450², or
    // 101,250: 300² = 90,000 passes and 320² = 102,400 does not.
    const CandidateCase cases[] = {
        {"preferred at 100, other at 40", {{10, 0, 0}, {6, 2, 0}}, 1},
        {"preferred at 100, other at 60", {{10, 0, 0}, {0, 7.75f, 0}}, 0},
        {"other at 40 first, then 30: not under half of 40", {{10, 0, 0}, {6, 2, 0}, {0, 5.5f, 0}}, 1},
        {"other at 40, then 16: under half of 40", {{10, 0, 0}, {6, 2, 0}, {0, 4, 0}}, 2},
        {"preferred beyond the radius, other under half of it", {{460, 0, 0}, {300, 0, 0}}, 1},
        {"preferred beyond the radius, other not under half", {{460, 0, 0}, {320, 0, 0}}, -1},
        {"a single candidate just inside the radius", {{449, 0, 0}}, 0},
        {"other at exactly half: not under it", {{10, 0, 0}, {5, 5, 0}}, 0},
        {"two others at 40: the first of them", {{10, 0, 0}, {6, 2, 0}, {6, 2, 0}}, 1},
        {"the one under half is the last of five", {{10, 0, 0}, {300, 0, 0}, {0, 300, 0}, {0, 0, 300}, {6, 2, 0}}, 4},
        {"the one under half is the last of six", {{10, 0, 0}, {300, 0, 0}, {0, 300, 0}, {0, 0, 300}, {-300, 0, 0}, {6, 2, 0}},
         5},
        {"one under half among far ones, then a nearer one", {{10, 0, 0}, {400, 0, 0}, {6, 2, 0}, {400, 1, 0}, {0, 4, 0}},
         4},
    };
    for (const CandidateCase& c : cases) {
        Game g;
        std::vector<Zp2Mtx> prev;
        for (const auto& p : c.prev) {
            prev.push_back(At(p[0], p[1], p[2]));
            // Drawn in listed order, so the position in prev is also the occurrence number. The
            // current frame draws one matrix, occurrence 0, and its preferred candidate is
            // therefore prev[0].
            g.Mtx(kKey, prev.back());
        }
        g.EndFrame(0);
        const void* m = g.Mtx(kKey, At(0, 0, 0));
        g.EndFrame(1);
        const Zp2BlendTable out = Blend(1, 0.0f);
        if (c.chosen < 0) {
            EXPECT_EQ(Find(out, m), nullptr) << c.name;
        } else {
            ExpectMatrix(Find(out, m), RoundTrip(prev[size_t(c.chosen)]), c.name);
        }
    }
}

TEST(InterpPairing, PreferredCandidateIsTheOneAtTheSameOccurrence) {
    Game g;
    g.Mtx(kKey, At(0, 0, 0));
    g.Mtx(kKey, At(3, 0, 0));
    g.EndFrame(0);
    g.Mtx(kKey, At(1, 0, 0));
    const void* second = g.Mtx(kKey, At(2, 0, 0));
    // The previous frame had two matrices of this key, so occurrence 2 starts without a candidate.
    // The one at 0 has d² 0.25, far under half the squared radius, and the one at 3 has 6.25,
    // which does not halve that again.
    const void* third = g.Mtx(kKey, At(0.5f, 0, 0));
    g.EndFrame(1);
    const Zp2BlendTable out = Blend(1, 0.0f);
    // Occurrence 1 at 2 keeps its own previous (3, at d² 1) against occurrence 0's (0, at d² 4).
    ExpectMatrix(Find(out, second), At(3, 0, 0), "occurrence 1");
    // Occurrence 2 has none of its own: the nearest under half the radius.
    ExpectMatrix(Find(out, third), At(0, 0, 0), "occurrence 2");
}

// A previous matrix is not used up once it is paired: occurrences 0 and 2 both end up with
// prev[0]. The nearer candidate may come before or after the preferred one, so both sides of it
// have to be searched.
TEST(InterpPairing, OtherCandidatesOnEitherSideOfThePreferredOneCount) {
    Game g;
    const Zp2Mtx prev[4] = {At(0, 0, 0), At(100, 0, 0), At(200, 0, 0), At(300, 0, 0)};
    for (const Zp2Mtx& p : prev) g.Mtx(kKey, p);
    g.EndFrame(0);
    const void* first = g.Mtx(kKey, At(0, 0, 0));
    const void* after = g.Mtx(kKey, At(200, 0, 0));   // its own at d² 10,000, the next at 0
    const void* before = g.Mtx(kKey, At(4, 0, 0));    // its own at 196², the first at 16
    const void* last = g.Mtx(kKey, At(302, 0, 0));    // its own, the last one, at 4
    g.EndFrame(1);
    const Zp2BlendTable out = Blend(1, 0.0f);
    ExpectMatrix(Find(out, first), prev[0], "occurrence 0");
    ExpectMatrix(Find(out, after), prev[2], "a later candidate");
    ExpectMatrix(Find(out, before), prev[0], "an earlier candidate");
    ExpectMatrix(Find(out, last), prev[3], "the last one its own");
}

// A turn about the y axis from one frame to the next, and whether the rotation is expected to
// blend.
struct TurnCase {
    double degrees;
    bool rotationBlended;
};

// The limit lies between 30° and 40° and holds for both directions of turning. Past it the
// rotation is that of the current matrix, while the translation still goes halfway from 0 to 100.
TEST(InterpPairing, LargeTurnTakesTheCurrentRotationAndBlendsTheTranslation) {
    const TurnCase cases[] = {{30, true}, {-30, true}, {40, false}, {-40, false}, {90, false}};
    for (const TurnCase& c : cases) {
        Game g;
        // Both matrices go through fixed point before they are used, so the expected blends below
        // are worked out from the same values the pairing reads back.
        const Zp2Mtx p = RoundTrip(TurnedAt(0, 0, 0, 0));
        g.Mtx(kKey, p);
        g.EndFrame(0);
        const Zp2Mtx n = RoundTrip(TurnedAt(c.degrees, 100, 0, 0));
        const void* m = g.Mtx(kKey, n);
        g.EndFrame(1);
        const Zp2BlendTable out = Blend(1, 0.5f);
        const Zp2Mtx* got = Find(out, m);
        ASSERT_NE(got, nullptr) << c.degrees;
        EXPECT_EQ(got->mf[3][0], 50.0f) << c.degrees;
        const float want00 = c.rotationBlended ? p.mf[0][0] + (n.mf[0][0] - p.mf[0][0]) * 0.5f : n.mf[0][0];
        // [0][2] and [2][0] carry the sine with opposite signs, so they would show a turn blended
        // the wrong way round, which the cosine in [0][0] cannot.
        const float want02 = c.rotationBlended ? p.mf[0][2] + (n.mf[0][2] - p.mf[0][2]) * 0.5f : n.mf[0][2];
        EXPECT_EQ(got->mf[0][0], want00) << c.degrees;
        EXPECT_EQ(got->mf[0][2], want02) << c.degrees;
        EXPECT_EQ(got->mf[2][0], c.rotationBlended ? p.mf[2][0] + (n.mf[2][0] - p.mf[2][0]) * 0.5f : n.mf[2][0])
            << c.degrees;
    }
}

TEST(InterpPairing, TurnIsMeasuredAgainstTheScale) {
    // A 40° turn of a matrix scaled by 2 differs twice as much against a
    // scale twice as large: still not blended. A matrix whose rotation
    // shrank to nothing has no scale to measure against and is blended.
    Game g;
    Zp2Mtx p = TurnedAt(0, 0, 0, 0), n = TurnedAt(40, 0, 0, 0);
    // Only the 3 by 3 part is scaled; [3][3] stays 1 and the translation 0, so the two matrices
    // lie at the same place and the distance check has no say.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            p.mf[i][j] *= 2;
            n.mf[i][j] *= 2;
        }
    g.Mtx(kKey, p);
    g.Mtx(kSecond, Identity());
    g.EndFrame(0);
    const Zp2Mtx nr = RoundTrip(n);
    const void* m = g.Mtx(kKey, nr);
    // All nine rotation elements are zero. Measuring a turn relative to that scale has to cope
    // with a zero, and the expected result is an ordinary blend from 1 to 0, which is 0.5.
    Zp2Mtx gone{};
    gone.mf[3][3] = 1.0f;
    const void* z = g.Mtx(kSecond, gone);
    g.EndFrame(1);
    const Zp2BlendTable out = Blend(1, 0.5f);
    ASSERT_NE(Find(out, m), nullptr);
    // The current value, about 1.532. Blended halfway with the previous 2 it would be about 1.766.
    EXPECT_EQ(Find(out, m)->mf[0][0], nr.mf[0][0]);
    ASSERT_NE(Find(out, z), nullptr);
    EXPECT_EQ(Find(out, z)->mf[0][0], 0.5f);
}

TEST(InterpPairing, NewFrameWithNothingHandedOverPairsNothing) {
    Game g;
    const Vtx16* va = g.Vertices(kKey, {V(0, 0, 0)});
    const LookAt32* la = g.Record(kKey, LookAt({0, 0, 100}, {0, 0, 100}));
    g.Mtx(kKey, At(0, 0, 0));
    g.EndFrame(0);
    const Vtx16* vb = g.Vertices(kKey, {V(4, 0, 0)});
    const LookAt32* lb = g.Record(kKey, LookAt({0, 0, 100}, {0, 0, 100}));
    g.Mtx(kKey, At(4, 0, 0));
    g.EndFrame(1);
    // The frame loop takes new lists the game never tagged for.
    for (int slot : {0, 1}) {
        // Called directly and not through EndFrame, so nothing is submitted and the slot has to
        // end up empty. In the first pass slot 1 still has its pairs, yet vb must give null,
        // because the hooks answer for the slot blended last.
        Zp2InterpNewFrame(slot);
        EXPECT_TRUE(Blend(slot, 0.5f).empty()) << slot;
        EXPECT_EQ(Zp2InterpMem(la, 16), nullptr) << slot;
        EXPECT_EQ(Zp2InterpMem(lb, 16), nullptr) << slot;
        EXPECT_EQ(Zp2InterpVtx(va, 1), nullptr) << slot;
        EXPECT_EQ(Zp2InterpVtx(vb, 1), nullptr) << slot;
    }
}

// The key moves from 0 to 4 in slot 0 and then from 4 to 8 in slot 1. Blending slot 0 afterwards
// must still give 2, not the 6 of the newer pair. By then the pool that held b has been cleared,
// so a slot needs its own copies of the matrices; b serves as a lookup key and is not read.
TEST(InterpPairing, EachSlotKeepsItsPairsWhileTheOtherIsRefilled) {
    Game g;
    g.Mtx(kKey, At(0, 0, 0));
    g.EndFrame(1);
    const void* b = g.Mtx(kKey, At(4, 0, 0));
    const Vtx16* vb = g.Vertices(kKey, {V(0, 0, 0)});
    g.EndFrame(0);
    g.Mtx(kKey, At(8, 0, 0));
    g.Vertices(kKey, {V(8, 0, 0)});
    g.EndFrame(1);
    const Zp2BlendTable out = Blend(0, 0.5f);
    ExpectMatrix(Find(out, b), At(2, 0, 0), "slot 0 after slot 1 was refilled");
    EXPECT_EQ(out.size(), 1u);
    // The block was new in its own frame. That the next frame paired with it belongs to slot 1 and
    // must not show here.
    EXPECT_EQ(Zp2InterpVtx(vb, 1), nullptr) << "slot 0's block had no pair";
}

}  // namespace
