// Blending the pairs for a shown frame, and the two hooks the replay asks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/port/interp/game_frames.h"

namespace {

using namespace interptest;

constexpr uint32_t kKey = 0x8005A0C4;
constexpr uint32_t kTrailKey = 0x80260010;

// Elements run from base to base + 3.75 in steps of a quarter. Quarters survive fixed point and
// float without rounding, so the blends made from them can be compared for exact equality.
Zp2Mtx Quarters(float base) {
    Zp2Mtx m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.mf[r][c] = base + 0.25f * float(4 * r + c);
    // With the translation at zero, the distance between two such matrices is just what a test
    // adds. It must stay below the snap radius, or the two would not pair at all.
    m.mf[3][0] = m.mf[3][1] = m.mf[3][2] = 0.0f;
    return m;
}

TEST(InterpBlend, MatricesAreThePreviousAtZeroAndTheCurrentAtOne) {
    Game g;
    const Zp2Mtx p = Quarters(0.25f);
    Zp2Mtx n = Quarters(0.5f);
    n.mf[3][0] = 12.0f;
    g.Mtx(kKey, p);
    g.EndFrame(0);
    const void* m = g.Mtx(kKey, n);
    g.EndFrame(1);
    const struct {
        float t;
        float offset;  // from p towards n, element by element
    } cases[] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {0.25f, 0.25f}};
    for (const auto& c : cases) {
        const Zp2BlendTable out = Blend(1, c.t);
        const Zp2Mtx* got = Find(out, m);
        ASSERT_NE(got, nullptr) << c.t;
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                EXPECT_EQ(got->mf[r][col], p.mf[r][col] + (n.mf[r][col] - p.mf[r][col]) * c.offset)
                    << "t " << c.t << " [" << r << "][" << col << "]";
    }
    // The ends exactly.
    const Zp2BlendTable start = Blend(1, 0.0f);
    EXPECT_EQ(Find(start, m)->mf[3][0], 0.0f);
    const Zp2BlendTable end = Blend(1, 1.0f);
    EXPECT_EQ(Find(end, m)->mf[3][0], 12.0f);
    EXPECT_EQ(Find(end, m)->mf[1][2], n.mf[1][2]);
}

TEST(InterpBlend, LaterPairForOneAddressReplacesTheEarlier) {
    constexpr uint32_t kLater = 0x8005C000;
    Game g;
    g.Mtx(kKey, At(100, 0, 0));
    g.Mtx(kLater, At(108, 0, 0));
    g.EndFrame(0);
    // Two call sites wrote the same place before the list loaded it.
    void* shared = g.NextMatrix();
    // Game::Mtx would tag the address once, so the words are written here by hand and tagged
    // twice. By kKey the x goes from 100 to 104 and would give 102; by kLater it goes from 108 to
    // 104 and gives 106.
    Zp2MtxF2L(At(104, 0, 0).mf, static_cast<uint32_t*>(shared));
    zp2_mtx_tag(shared, kKey);
    zp2_mtx_tag(shared, kLater);
    g.EndFrame(1);
    const Zp2BlendTable out = Blend(1, 0.5f);
    // Both pairs share one address, and the table is keyed by address, so one entry has to remain.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Find(out, shared)->mf[3][0], 106.0f);
}

// The frame loop keeps one table from pass to pass.
TEST(InterpBlend, TableKeptFromPassToPassHoldsOnlyTheLatestBlend) {
    // This array is never tagged and lies outside both pools, so its address cannot equal that of
    // a matrix the blend puts in the table. That makes it a sure sign of a leftover entry.
    static const uint32_t sElsewhere[16] = {};
    const void* a0 = sElsewhere;
    Game g;
    g.Mtx(kKey, At(0, 0, 0));
    g.EndFrame(0);
    const void* b0 = g.Mtx(kKey, At(4, 0, 0));
    // First drawn in this frame, so it has no previous one and slot 1 holds a single pair.
    g.Mtx(kKey + 4, At(8, 0, 0));
    g.EndFrame(1);
    g.Mtx(kKey, At(8, 0, 0));
    g.Mtx(kKey + 4, At(8, 0, 0));
    // Occurrence 1 of this key, while the frame before had just occurrence 0, at 8. With none of
    // its own it takes that one, 8 away, and so blends from 8 to 16: 12 at a half.
    const void* c1 = g.Mtx(kKey + 4, At(16, 0, 0));
    g.EndFrame(0);

    Zp2BlendTable table;
    Zp2InterpBlend(1, 0.5f, table);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(Find(table, b0)->mf[3][0], 2.0f);
    // Blending again into the same table must start from the stored pair, not from the last
    // result: 0 to 4 at 0.25 is 1.
    Zp2InterpBlend(1, 0.25f, table);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(Find(table, b0)->mf[3][0], 1.0f);

    // The other slot's blend shares no address with what the table holds now, so b0's entry has to
    // go as three new ones come in.
    Zp2InterpBlend(0, 0.5f, table);
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(Find(table, b0), nullptr) << "slot 1's address";
    EXPECT_EQ(Find(table, c1)->mf[3][0], 12.0f);

    // Whatever else the table was given is dropped, even at the same size.
    const auto* stray = reinterpret_cast<const Fast::MtxS*>(a0);
    // One good entry is swapped for the stray one, so the table still has three. Comparing sizes
    // alone would not reveal that its keys are no longer those of the slot.
    auto some = table.begin();
    table.erase(some);
    table[stray] = Fast::MtxF{};
    Zp2InterpBlend(0, 1.0f, table);
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(Find(table, a0), nullptr);
    EXPECT_EQ(Find(table, c1)->mf[3][0], 16.0f);
    // This time the stray one comes on top of a full set, so the table enters the blend with four
    // entries and must leave it with three.
    table[stray] = Fast::MtxF{};
    Zp2InterpBlend(0, 1.0f, table);
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(Find(table, a0), nullptr);

    // A new frame into the slot blended last replaces its pairs.
    g.Mtx(kKey, At(10, 0, 0));
    // Slot 0 was also the slot of the last blend, so recognising the slot number is not enough to
    // reuse the table's keys. The single new pair goes from 8 to 10, which gives 9.
    g.EndFrame(0);
    Zp2InterpBlend(0, 0.5f, table);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.begin()->second.mf[3][0], 9.0f);
}

TEST(InterpBlend, EmptiesTheTableItIsGiven) {
    Game g;
    g.EndFrame(0);
    g.EndFrame(1);
    Zp2BlendTable table;
    // The table's own address serves as a key that belongs to no matrix. Neither frame drew
    // anything, so the blend has nothing to write and still has to clear this entry.
    table[reinterpret_cast<const Fast::MtxS*>(&table)] = Fast::MtxF{};
    Zp2InterpBlend(1, 0.5f, table);
    EXPECT_TRUE(table.empty());
}

// One vertex in the previous frame, one in the current and the exact result. The fourth colour
// byte given here does not count, because the test overwrites it in all three.
struct VertexCase {
    const char* name;
    Vtx16 prev;
    Vtx16 cur;
    float t;
    Vtx16 want;
};

TEST(InterpBlend, VerticesRoundHalvesAwayFromZeroAndKeepTheFlag) {
    // Halves go away from zero: 1.5 becomes 2, -1.5 becomes -2 and colour 15.5 becomes 16. Cases
    // written as Vtx16{...} follow the field order, with the flag before s and t, while V takes s,
    // t, colour and flag after the position. The case at the ends of the range moves by at most
    // 1999 in position and 1023 in texture, just short of a jump.
    const VertexCase cases[] = {
        {"0 to 3 at 0.5", V(0, 0, 0), V(3, 0, 0), 0.5f, V(2, 0, 0)},
        {"0 to -3 at 0.5", V(0, 0, 0), V(-3, 0, 0), 0.5f, V(-2, 0, 0)},
        {"y and z too", V(0, 10, -10), V(0, 13, -13), 0.5f, V(0, 12, -12)},
        {"colour 10 to 21", V(0, 0, 0, 0, 0, 10), V(0, 0, 0, 0, 0, 21), 0.5f, V(0, 0, 0, 0, 0, 16)},
        {"colour 200 to 255 at 1", V(0, 0, 0, 0, 0, 200), V(0, 0, 0, 0, 0, 255), 1.0f, V(0, 0, 0, 0, 0, 255)},
        {"texture coordinates", V(0, 0, 0, 100, -100), V(0, 0, 0, 103, -103), 0.5f, V(0, 0, 0, 102, -102)},
        {"t 0 gives the previous", V(7, -7, 7, 1, 1, 9), V(9, -9, 9, 3, 3, 19), 0.0f, V(7, -7, 7, 1, 1, 9)},
        {"t 1 gives the current", V(7, -7, 7, 1, 1, 9), V(9, -9, 9, 3, 3, 19), 1.0f, V(9, -9, 9, 3, 3, 19)},
        {"the current flag stays", V(0, 0, 0, 0, 0, 0, 0x1111), V(4, 0, 0, 0, 0, 0, 0x2222), 0.5f,
         V(2, 0, 0, 0, 0, 0, 0x2222)},
        {"colour 255 to 0", V(0, 0, 0, 0, 0, 255), V(0, 0, 0, 0, 0, 0), 0.5f, V(0, 0, 0, 0, 0, 128)},
        {"every field at the ends of the range", Vtx16{-32768, 32767, -32768, 0, 32767, -32768, {255, 0, 7, 0}},
         Vtx16{-30769, 30768, -31767, 0, 31744, -31745, {0, 255, 9, 0}}, 0.5f,
         Vtx16{-31769, 31768, -32268, 0, 32256, -32257, {128, 128, 8, 0}}},
        {"each colour byte on its own", Vtx16{0, 0, 0, 0, 0, 0, {10, 20, 30, 0}}, Vtx16{0, 0, 0, 0, 0, 0, {20, 40, 61, 0}},
         0.5f, Vtx16{0, 0, 0, 0, 0, 0, {15, 30, 46, 0}}},
    };
    for (const VertexCase& c : cases) {
        Game g;
        Vtx16 prev = c.prev, cur = c.cur, want = c.want;
        // The fourth colour byte has to blend like the other three: from 64 to 128 it is 64 at t =
        // 0, 96 at a half and 128 at 1.
        prev.colour[3] = 0x40;
        cur.colour[3] = 0x80;
        want.colour[3] = uint8_t(std::lround(64.0f + 64.0f * c.t));
        g.Vertices(kKey, {prev});
        g.EndFrame(0);
        const Vtx16* block = g.Vertices(kKey, {cur});
        g.EndFrame(1);
        // The returned table holds matrices and is not needed here. The call is still required,
        // since the vertex hook hands out what the latest blend worked out.
        Blend(1, c.t);
        const auto* v = static_cast<const Vtx16*>(Zp2InterpVtx(block, 1));
        ASSERT_NE(v, nullptr) << c.name;
        // Comparing all 16 bytes at once also catches a change in a field the case does not
        // mention.
        EXPECT_EQ(std::memcmp(v, &want, sizeof want), 0)
            << c.name << ": x " << v->x << " y " << v->y << " z " << v->z << " s " << v->s << " t " << v->t
            << " colour " << int(v->colour[0]) << " flag " << v->flag;
    }
}

struct BlockCase {
    const char* name;
    std::vector<Vtx16> prev;
    std::vector<Vtx16> cur;
    bool pairs;
};

TEST(InterpBlend, OrdinaryBlockPairsOnlyWithTheSameCountAndNoJump) {
    // A jump is a move of 2000 or more in x, y or z, or of 1024 or more in s or t, and one such
    // vertex is enough to refuse the whole block. From -32768 to 32767 the difference is 65535;
    // cut to 16 bits it would read as -1 and pass for a tiny move, so it has to be taken in a
    // wider type.
    const BlockCase cases[] = {
        {"same count", {V(0, 0, 0), V(0, 0, 0)}, {V(2, 0, 0), V(2, 0, 0)}, true},
        {"one vertex more", {V(0, 0, 0), V(0, 0, 0)}, {V(2, 0, 0), V(2, 0, 0), V(2, 0, 0)}, false},
        {"one vertex fewer", {V(0, 0, 0), V(0, 0, 0)}, {V(2, 0, 0)}, false},
        {"x moved 1999", {V(0, 0, 0), V(0, 0, 0)}, {V(0, 0, 0), V(1999, 0, 0)}, true},
        {"x moved 2000", {V(0, 0, 0), V(0, 0, 0)}, {V(0, 0, 0), V(2000, 0, 0)}, false},
        {"y moved -2000", {V(0, 0, 0)}, {V(0, -2000, 0)}, false},
        {"z moved 2000", {V(0, 0, 0)}, {V(0, 0, 2000)}, false},
        {"s moved 1023", {V(0, 0, 0, 0, 0)}, {V(0, 0, 0, 1023, 0)}, true},
        {"s moved 1024", {V(0, 0, 0, 0, 0)}, {V(0, 0, 0, 1024, 0)}, false},
        {"t moved -1024", {V(0, 0, 0, 0, 0)}, {V(0, 0, 0, 0, -1024)}, false},
        {"x across the whole range", {V(-32768, 0, 0)}, {V(32767, 0, 0)}, false},
        {"z back across the whole range", {V(0, 0, 32767)}, {V(0, 0, -32768)}, false},
        {"s across the whole range", {V(0, 0, 0, 32767, 0)}, {V(0, 0, 0, -32768, 0)}, false},
        {"t across the whole range", {V(0, 0, 0, 0, -32768)}, {V(0, 0, 0, 0, 32767)}, false},
        {"near moves at the ends of the range", {V(32767, -32768, 32000, 32767, -32768)},
         {V(30768, -30769, 31000, 31744, -31745)}, true},
    };
    for (const BlockCase& c : cases) {
        Game g;
        g.Vertices(kKey, c.prev);
        g.EndFrame(0);
        const Vtx16* block = g.Vertices(kKey, c.cur);
        g.EndFrame(1);
        Blend(1, 0.5f);
        // The hook is asked with the current count, so a null answer comes from the pairing and
        // not from a count that does not match.
        EXPECT_EQ(Zp2InterpVtx(block, uint32_t(c.cur.size())) != nullptr, c.pairs) << c.name;
    }
}

// The blend at 0.5 of a trail drawn as prev, then as cur; null without one.
const Vtx16* TrailAtHalf(const std::vector<Vtx16>& prev, const std::vector<Vtx16>& cur) {
    Game g;
    g.Trail(kTrailKey, prev);
    g.EndFrame(0);
    const Vtx16* block = g.Trail(kTrailKey, cur);
    g.EndFrame(1);
    Blend(1, 0.5f);
    // The callers read the vertices after g and its pools are gone, so this pointer must lead to
    // storage outside the pools.
    return static_cast<const Vtx16*>(Zp2InterpVtx(block, uint32_t(cur.size())));
}

// Vertices 0 and 1 have a previous one and land halfway: x at 2 and 12, colour 15. Vertices 2 and
// 3 are new and must come through exactly as drawn. An ordinary block with a changed count would
// not pair at all.
TEST(InterpBlend, TrailThatGrewBlendsItsFirstVerticesAndKeepsTheNewOnes) {
    const Vtx16* v = TrailAtHalf({V(0, 0, 0, 0, 0, 10), V(10, 0, 0, 0, 0, 10)},
                                 {V(4, 0, 0, 0, 0, 20), V(14, 0, 0, 0, 0, 20), V(24, 0, 0, 0, 0, 20), V(34, 5, 5, 0, 0, 20)});
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[0].x, 2);
    EXPECT_EQ(v[0].colour[0], 15);
    EXPECT_EQ(v[1].x, 12);
    EXPECT_EQ(v[2].x, 24);
    EXPECT_EQ(v[2].colour[0], 20);
    EXPECT_EQ(v[3].x, 34);
    EXPECT_EQ(v[3].y, 5);
}

// The previous third vertex, at 20, has nothing to blend with and is dropped. The answer covers
// the current count of two.
TEST(InterpBlend, TrailThatShrankBlendsWhatIsLeft) {
    const Vtx16* v = TrailAtHalf({V(0, 0, 0), V(10, 0, 0), V(20, 0, 0)}, {V(4, 0, 0), V(14, 0, 0)});
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[0].x, 2);
    EXPECT_EQ(v[1].x, 12);
}

// Moves of 2000 in s and 1024 in t would refuse an ordinary block. In a trail they cost just the
// blending of the coordinate that jumped, while the position still goes halfway from 0 to 4.
TEST(InterpBlend, TrailKeepsItsCurrentTextureCoordinatesAfterAJumpInThem) {
    const Vtx16* v = TrailAtHalf({V(0, 0, 0, 0, 0), V(0, 0, 0, 0, 0)}, {V(4, 0, 0, 2000, 0), V(4, 0, 0, 0, 1024)});
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[0].x, 2);
    EXPECT_EQ(v[0].s, 2000);
    EXPECT_EQ(v[1].x, 2);
    EXPECT_EQ(v[1].t, 1024);
}

// 1023 is the largest texture move still blended. Its half, 511.5, rounds away from zero to 512,
// and to -512 on the negative side.
TEST(InterpBlend, TrailBlendsTextureCoordinatesThatMovedByUpTo1023) {
    const Vtx16* v = TrailAtHalf({V(0, 0, 0, 0, 0)}, {V(4, 0, 0, 1023, -1023)});
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[0].s, 512);
    EXPECT_EQ(v[0].t, -512);
}

TEST(InterpBlend, TrailWithAJumpInPositionIsNotBlended) {
    // The jump is in the second vertex, which exists in both frames. The third is new and has
    // nothing to jump from.
    EXPECT_EQ(TrailAtHalf({V(0, 0, 0), V(0, 0, 0)}, {V(4, 0, 0), V(0, 0, -2000), V(9, 9, 9)}), nullptr);
    EXPECT_EQ(TrailAtHalf({V(0, 0, 0), V(0, -32768, 0)}, {V(4, 0, 0), V(0, 32767, 0)}), nullptr);
}

// From -32768 to 31800 is 64568, which would wrap to -968 in 16 bits; from 32767 to -31800 is
// -64567, which would wrap to 969. Both would then seem to be below 1024 and be blended by
// mistake, so the expected values are the current ones.
TEST(InterpBlend, TrailTextureAcrossTheWholeRangeIsAJump) {
    const Vtx16* v =
        TrailAtHalf({V(0, 0, 0, -32768, 100), V(0, 0, 0, 0, 32767)}, {V(4, 0, 0, 31800, 100), V(4, 0, 0, 0, -31800)});
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[0].s, 31800);
    EXPECT_EQ(v[0].t, 100);
    EXPECT_EQ(v[1].s, 0);
    EXPECT_EQ(v[1].t, -31800);
}

TEST(InterpBlend, ManyBlocksOfDifferentCountsEachBlendOnTheirOwn) {
    // Seven keys and three counts have no common factor, so a key's successive occurrences differ
    // in count: for kKey blocks 0, 7 and 14 have 1, 2 and 3 vertices. Pairing with the wrong
    // occurrence would often meet another count and fail.
    constexpr int kBlocks = 400;
    Game g;
    for (int i = 0; i < kBlocks; ++i) g.Vertices(kKey + uint32_t(i % 7), std::vector<Vtx16>(size_t(i % 3 + 1), V(0, 0, 0)));
    g.EndFrame(0);
    std::vector<const Vtx16*> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        std::vector<Vtx16> v;
        for (int k = 0; k < i % 3 + 1; ++k) v.push_back(V(int16_t(2 * i), int16_t(4 * k), 0));
        // The pointers are kept while more blocks are added. That works because the pool reserved
        // its room beforehand and does not move: the 400 blocks need about 800 vertices.
        blocks.push_back(g.Vertices(kKey + uint32_t(i % 7), v));
    }
    g.EndFrame(1);
    Blend(1, 0.5f);
    for (int i = 0; i < kBlocks; ++i) {
        const auto* v = static_cast<const Vtx16*>(Zp2InterpVtx(blocks[size_t(i)], uint32_t(i % 3 + 1)));
        ASSERT_NE(v, nullptr) << i;
        for (int k = 0; k < i % 3 + 1; ++k) {
            EXPECT_EQ(v[k].x, i) << i;
            EXPECT_EQ(v[k].y, 2 * k) << i;
        }
    }
}

TEST(InterpBlend, BlocksTaggedOutOfAddressOrderAreEachFound) {
    constexpr uint32_t kLater = 0x8005C000;
    // Three blocks a frame, tagged from the last address to the first, and a
    // fourth place two call sites both tag: the later tag's pair wins.
    Vtx16 frames[2][4] = {};
    // The vertices lie in the local array, since Game::Vertices appends and would tag in rising
    // address order. Game serves here to clear the stores and to end the frames.
    Game g;
    for (int f = 0; f < 2; ++f) {
        Vtx16* v = frames[f];
        // Both frames tag in the same falling order, so v[2] is occurrence 0 in each and pairs
        // with itself: 100 * b to 100 * b + 4, halfway 100 * b + 2.
        for (int b = 2; b >= 0; --b) {
            v[b] = V(int16_t(100 * b + 4 * f), 0, 0);
            zp2_vtx_tag(&v[b], 1, kKey);
        }
        v[3] = V(int16_t(8 * f), 0, 0);
        zp2_vtx_tag(&v[3], 1, kKey);
        if (f == 0) {
            Vtx16 later = V(40, 0, 0);
            // This gives kLater a previous vertex at 40. The frame ends inside this branch, while
            // the local vertex still exists.
            zp2_vtx_tag(&later, 1, kLater);
            g.EndFrame(0);
        } else {
            // v[3] now has two pairs: kKey's from 0 to 8 would give 4, kLater's from 40 to 8 gives
            // 24.
            zp2_vtx_tag(&v[3], 1, kLater);
            g.EndFrame(1);
        }
    }
    Blend(1, 0.5f);
    for (int b = 0; b < 3; ++b) {
        const auto* got = static_cast<const Vtx16*>(Zp2InterpVtx(&frames[1][b], 1));
        ASSERT_NE(got, nullptr) << b;
        EXPECT_EQ(got->x, 100 * b + 2) << b;
    }
    const auto* shared = static_cast<const Vtx16*>(Zp2InterpVtx(&frames[1][3], 1));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->x, 24) << "from 40, the later tag's previous";
}

TEST(InterpBlend, ManyBlocksGoneFromOneFrameComeBackUnpaired) {
    // Far more blocks in one frame than the next draws: a block of the frame
    // just before still pairs, one only drawn earlier does not.
    constexpr int kOthers = 400;
    Game g;
    g.Vertices(kKey, {V(0, 0, 0)});
    for (int i = 1; i <= kOthers; ++i) g.Vertices(kKey + uint32_t(i), {V(int16_t(i), 0, 0)});
    g.EndFrame(0);
    const Vtx16* kept = g.Vertices(kKey, {V(4, 0, 0)});
    g.EndFrame(1);
    Blend(1, 0.5f);
    EXPECT_NE(Zp2InterpVtx(kept, 1), nullptr);
    const Vtx16* again = g.Vertices(kKey, {V(8, 0, 0)});
    // Drawn at the same x as two frames ago, so a leftover pair would not be refused as a jump and
    // would show up here.
    const Vtx16* back = g.Vertices(kKey + 1, {V(1, 0, 0)});
    g.EndFrame(0);
    Blend(0, 0.5f);
    const auto* v = static_cast<const Vtx16*>(Zp2InterpVtx(again, 1));
    ASSERT_NE(v, nullptr) << "drawn in both frames";
    EXPECT_EQ(v->x, 6);
    EXPECT_EQ(Zp2InterpVtx(back, 1), nullptr) << "drawn two frames ago only";
}

// Blocks pair by key and occurrence alone. The second block has the very coordinates of the
// previous frame's one block and still gets no pair, whereas a matrix without its own occurrence
// may take another one nearby.
TEST(InterpBlend, BlockNewThisFrameHasNoPair) {
    Game g;
    g.Vertices(kKey, {V(0, 0, 0)});
    g.EndFrame(0);
    g.Vertices(kKey, {V(0, 0, 0)});
    const Vtx16* fresh = g.Vertices(kKey, {V(0, 0, 0)});  // occurrence 1 is new
    g.EndFrame(1);
    Blend(1, 0.5f);
    EXPECT_EQ(Zp2InterpVtx(fresh, 1), nullptr);
}

struct LookAtCase {
    const char* name;
    std::array<int8_t, 3> prev;
    std::array<int8_t, 3> cur;
    std::array<int8_t, 3> want;
};

TEST(InterpBlend, LookAtDirectionsBlendUnlessTheyTurnedARightAngleOrMore) {
    // The first case has a dot product of 9200, less than a right angle, and blends byte by byte.
    // The second has 0 and the third is negative, so both take the current direction. In the last,
    // -2.5 and -98.5 round away from zero to -3 and -99.
    const LookAtCase cases[] = {
        {"(100, 20, 0) to (80, 60, 0)", {100, 20, 0}, {80, 60, 0}, {90, 40, 0}},
        {"(0, 127, 0) to (127, 0, 0)", {0, 127, 0}, {127, 0, 0}, {127, 0, 0}},
        {"opposite", {0, 0, 100}, {0, 0, -100}, {0, 0, -100}},
        {"negative halves", {-1, -100, 0}, {-4, -97, 0}, {-3, -99, 0}},
    };
    for (const LookAtCase& c : cases) {
        Game g;
        // The same turn for the first light; the second stays put.
        g.Record(kKey, LookAt(c.prev, {0, 0, 127}));
        g.EndFrame(0);
        LookAt32 cur = LookAt(c.cur, {0, 0, 127});
        cur.bytes[0] = 0x77;  // colours are the current record's
        cur.bytes[11] = 0x55;  // and so is the byte after the direction
        const LookAt32* record = g.Record(kKey, cur);
        g.EndFrame(1);
        Blend(1, 0.5f);
        const auto* got = static_cast<const uint8_t*>(Zp2InterpMem(record, 16));
        ASSERT_NE(got, nullptr) << c.name;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(int8_t(got[8 + k]), c.want[k]) << c.name << " byte " << k;
        EXPECT_EQ(got[0], 0x77) << c.name;
        EXPECT_EQ(got[11], 0x55) << c.name;
        // The second light starts 16 bytes into the record and has its direction at bytes 8 to 10
        // of its own half, so byte 10 here is the z of 127.
        const auto* second = static_cast<const uint8_t*>(Zp2InterpMem(record->bytes + 16, 16));
        ASSERT_NE(second, nullptr) << c.name;
        EXPECT_EQ(int8_t(second[10]), 127) << c.name;
    }
}

// The first light turned a right angle and jumps to its current direction. That must not keep the
// second from blending to (90, 40).
TEST(InterpBlend, SecondLightBlendsOnItsOwn) {
    Game g;
    g.Record(kKey, LookAt({0, 127, 0}, {100, 20, 0}));
    g.EndFrame(0);
    const LookAt32* record = g.Record(kKey, LookAt({127, 0, 0}, {80, 60, 0}));
    g.EndFrame(1);
    Blend(1, 0.5f);
    // Sixteen bytes are asked for but bytes 24 and 25 are read too. This relies on the answer for
    // the first half pointing at a whole 32-byte record.
    const auto* whole = static_cast<const uint8_t*>(Zp2InterpMem(record, 16));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(int8_t(whole[8]), 127);
    EXPECT_EQ(int8_t(whole[24]), 90);
    EXPECT_EQ(int8_t(whole[25]), 40);
}

// The count has to match exactly, neither fewer nor more, and the address must be the start of a
// tagged block; one vertex further in is not known.
TEST(InterpHooks, VertexHookAnswersOnlyForAKnownAddressAndItsCount) {
    Game g;
    g.Vertices(kKey, {V(0, 0, 0), V(0, 0, 0)});
    g.EndFrame(0);
    const Vtx16* block = g.Vertices(kKey, {V(2, 0, 0), V(2, 0, 0)});
    g.EndFrame(1);
    Blend(1, 0.5f);
    EXPECT_NE(Zp2InterpVtx(block, 2), nullptr);
    EXPECT_EQ(Zp2InterpVtx(block, 1), nullptr);
    EXPECT_EQ(Zp2InterpVtx(block, 3), nullptr);
    EXPECT_EQ(Zp2InterpVtx(block + 1, 1), nullptr);
    EXPECT_EQ(Zp2InterpVtx(nullptr, 2), nullptr);
}

TEST(InterpHooks, MemoryHookGivesARecordAndItsSecondHalfOnly) {
    Game g;
    Blend(1, 0.5f);
    LookAt32 unknown = LookAt({1, 2, 3}, {4, 5, 6});
    EXPECT_EQ(Zp2InterpMem(&unknown, 16), nullptr) << "nothing stored";

    // A record new this frame is replaced by its own copy.
    const LookAt32* before = g.Record(kKey, LookAt({100, 20, 0}, {0, 0, 100}));
    g.EndFrame(0);
    Blend(0, 0.5f);
    const auto* own = static_cast<const uint8_t*>(Zp2InterpMem(before, 16));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(std::memcmp(own, before, 32), 0);

    const LookAt32* record = g.Record(kKey, LookAt({80, 60, 0}, {0, 0, 100}));
    g.EndFrame(1);
    Blend(1, 0.5f);
    const auto* base = reinterpret_cast<const uint8_t*>(record);
    const auto* first = static_cast<const uint8_t*>(Zp2InterpMem(base, 16));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(int8_t(first[8]), 90);
    const auto* second = static_cast<const uint8_t*>(Zp2InterpMem(base + 16, 16));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, first + 16);
    EXPECT_EQ(second[0], 0x20);
    // A shorter read from the start of a half is answered. The ones below are refused for being
    // longer than a half, for starting in the middle of one or for lying past the record.
    EXPECT_NE(Zp2InterpMem(base, 8), nullptr);
    EXPECT_EQ(Zp2InterpMem(base, 17), nullptr) << "longer than 16 bytes";
    EXPECT_EQ(Zp2InterpMem(base, 32), nullptr);
    EXPECT_EQ(Zp2InterpMem(base + 8, 8), nullptr);
    EXPECT_EQ(Zp2InterpMem(base + 32, 16), nullptr);
    EXPECT_EQ(Zp2InterpMem(&unknown, 16), nullptr);
}

}  // namespace
