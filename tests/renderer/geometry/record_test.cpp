// Record and replay of matrices and vertex blocks for frame interpolation,
// the blended matrices and the vertex replace hook.
#include <cstring>
#include <vector>

#include "renderer/zp2_hooks.h"
#include "tests/renderer/geometry/geometry_fixture.h"

namespace {

using namespace zp2test;

// Groups the helpers for frame record and replay. A test loads matrices or vertices in one run,
// starts another run with different game data, then reads the transformed slots to see which data
// won. The numbers are chosen so that the source shows in the result: 10 is a recorded vertex, 110
// the game's later one.
struct Recording : GeometryFixture {
    // A block of n vertices whose x runs from first.
    static std::vector<Fast::F3DVtx> Block(int n, int16_t first) {
        // Only x varies from vertex to vertex, so the x read back from a slot names both the block
        // and the position in it: Block(4, 30) ends at 33.
        std::vector<Fast::F3DVtx> b;
        for (int i = 0; i < n; ++i) b.push_back(Vertex(int16_t(first + i), 0, 0));
        return b;
    }
    float X(int slot) const { return in.mRsp.loaded_vertices[slot].x; }
    // Mode 0 is a plain run, 1 records and 2 replays. Both cursors go back to 0 so that the nth
    // load of a replay meets the nth recorded one; the recorded stores themselves are left alone
    // here.
    static void StartRun(int mode) {
        Fast::gZp2VtxSnap = mode;
        Fast::sZp2MtxNext = Fast::sZp2VtxNext = 0;
    }
};

TEST_F(Recording, ThreeLoadsReplayFromTheCopies) {
    auto a = Block(3, 10), b = Block(2, 20), c = Block(4, 30);
    StartRun(1);
    in.GfxSpVertex(3, 0, a.data());
    in.GfxSpVertex(2, 3, b.data());
    in.GfxSpVertex(4, 5, c.data());
    // All blocks share one pool, 3 + 2 + 4 = 9 vertices, and a separate list of loads says which
    // part belongs to which load.
    ASSERT_EQ(Fast::sZp2VtxPoolSlot[0].size(), 9u);
    const auto& loads = Fast::sZp2VtxLoadsSlot[0];
    ASSERT_EQ(loads.size(), 3u);
    // The loads have first 0, 3 and 5, which here is both the slot loaded to and the number of
    // vertices recorded before.
    EXPECT_EQ(loads[1].first, 3u);
    EXPECT_EQ(loads[1].count, 2u);
    EXPECT_EQ(loads[2].first, 5u);
    EXPECT_EQ(X(5), 30.0f) << "a record run draws the game's own vertices";
    // New contents, each 100 higher, stand for the game's next data. A replay that read the game's
    // blocks would give 110 in slot 0 instead of 10.
    a = Block(3, 110);
    b = Block(2, 120);
    c = Block(4, 130);
    StartRun(2);
    in.GfxSpVertex(3, 0, a.data());
    in.GfxSpVertex(2, 3, b.data());
    in.GfxSpVertex(4, 5, c.data());
    EXPECT_EQ(X(0), 10.0f);
    EXPECT_EQ(X(4), 21.0f);
    // Slot 8 is the fourth vertex of the load at slot 5, so 30 + 3.
    EXPECT_EQ(X(8), 33.0f);
    EXPECT_EQ(Fast::sZp2VtxPoolSlot[0].size(), 9u) << "replay records nothing";
}

TEST_F(Recording, MismatchedCountOrExhaustedStoreUsesTheGamesVertices) {
    auto a = Block(3, 10);
    StartRun(1);
    in.GfxSpVertex(3, 0, a.data());
    // One vertex more than was recorded, so the copy can't stand in for this load and the game's
    // 50 is drawn.
    a = Block(4, 50);
    StartRun(2);
    in.GfxSpVertex(4, 0, a.data());
    EXPECT_EQ(X(0), 50.0f);
    in.GfxSpVertex(3, 0, a.data());  // the store has one load only
    EXPECT_EQ(X(0), 50.0f);
    // A load that can't use its copy still moves the cursor on, which keeps the loads after it in
    // step.
    EXPECT_EQ(Fast::sZp2VtxNext, 2u);
}

TEST_F(Recording, SlotsAreKeptApart) {
    auto a = Block(2, 10), b = Block(2, 60);
    // The slot picks the store that both recording and replay work on, so it has to be set before
    // the loads of a run.
    Fast::gZp2Slot = 1;
    StartRun(1);
    in.GfxSpVertex(2, 0, a.data());
    EXPECT_TRUE(Fast::sZp2VtxPoolSlot[0].empty());
    Fast::gZp2Slot = 0;
    StartRun(2);
    in.GfxSpVertex(2, 0, b.data());
    EXPECT_EQ(X(0), 60.0f) << "slot 0 holds nothing";
    Fast::gZp2Slot = 1;
    // The same game block gives 10 now, from slot 1's copy, after giving 60 under the empty slot
    // 0.
    StartRun(2);
    in.GfxSpVertex(2, 0, b.data());
    EXPECT_EQ(X(0), 10.0f);
}

// The hook is a plain function with no object to hold its state, so its calls and its answer live
// at file level and a test has to reset them before use.
std::vector<std::pair<const void*, uint32_t>> sHookCalls;
std::vector<Fast::F3DVtx> sHookBlock;
// Null means there is no replacement. Otherwise the pointer leads into sHookBlock, which must stay
// unchanged until the load has read it.
const void* Hook(const void* vertices, uint32_t n) {
    sHookCalls.emplace_back(vertices, n);
    return sHookBlock.empty() ? nullptr : sHookBlock.data();
}

TEST_F(Recording, ReplaceHookBlockWinsInReplay) {
    auto a = Block(2, 10), game = Block(2, 40);
    sHookCalls.clear();
    sHookBlock = Block(2, 90);
    Fast::gZp2VtxReplace = Hook;
    StartRun(1);
    in.GfxSpVertex(2, 0, a.data());
    StartRun(0);
    in.GfxSpVertex(2, 0, a.data());
    EXPECT_TRUE(sHookCalls.empty()) << "asked in replay runs only";
    StartRun(2);
    in.GfxSpVertex(2, 0, game.data());
    ASSERT_EQ(sHookCalls.size(), 1u);
    // The hook gets the address the game passed, not that of the recorded copy, together with the
    // vertex count of the load.
    EXPECT_EQ(sHookCalls[0].first, game.data());
    EXPECT_EQ(sHookCalls[0].second, 2u);
    EXPECT_EQ(X(1), 91.0f);
    sHookBlock.clear();  // no blend: the recorded copy
    // The restart puts the cursor back on the one recorded load. Without it this load would be
    // past the store and would show the game's 41.
    StartRun(2);
    in.GfxSpVertex(2, 0, game.data());
    EXPECT_EQ(X(1), 11.0f);
}

TEST_F(Recording, MatricesReplayFromTheCopies) {
    Mat4 two, five;
    Translation(two, 2, 0, 0);
    Translation(five, 5, 0, 0);
    StartRun(1);
    Matrix(two, kLoad);
    ASSERT_EQ(Fast::sZp2MtxCopiesSlot[0].size(), 1u);
    // Row 3 holds the translation, since vertices are row vectors multiplied from the left.
    EXPECT_EQ(Fast::sZp2MtxCopiesSlot[0][0].mf[3][0], 2.0f);
    StartRun(2);
    Matrix(five, kLoad);
    EXPECT_EQ(TopRow(3)[0], 2.0f);
    Matrix(five, kLoad);  // past the copies: the game's matrix
    EXPECT_EQ(TopRow(3)[0], 5.0f);
    // The cursor counts the load past the copies too.
    EXPECT_EQ(Fast::sZp2MtxNext, 2u);
    StartRun(0);
    Matrix(five, kLoad);
    EXPECT_EQ(Fast::sZp2MtxCopiesSlot[0].size(), 1u) << "a plain run records nothing";
}

TEST_F(Recording, BlendedMatrixIsQuantisedAndRecordsAZeroCopy) {
    Mat4 two;
    Translation(two, 2, 0, 0);
    // The table of blended matrices is keyed by the address of the game's matrix, so the load has
    // to use this same pointer.
    const Fast::MtxS* at = Fixed(two);
    Fast::MtxReplacements table;
    Identity(table[at].mf);
    table[at].mf[3][0] = 0.123456789f;
    table[at].mf[3][1] = -0.123456789f;
    in.mMtxReplacements = &table;
    StartRun(1);
    in.GfxSpMatrix(kLoad, at);
    // The table is local to the test, so the interpreter must not keep a pointer to it.
    in.mMtxReplacements = nullptr;
    EXPECT_EQ(TopRow(3)[0], 8090.0f / 65536);   // 0.123456789 x 65536 = 8090.9, truncated
    EXPECT_EQ(TopRow(3)[1], -8090.0f / 65536);  // toward zero
    ASSERT_EQ(Fast::sZp2MtxCopiesSlot[0].size(), 1u);
    // The zero copy holds the place of this load in the list, so that the nth copy still belongs
    // to the nth matrix load.
    for (const auto& row : Fast::sZp2MtxCopiesSlot[0][0].mf)
        for (float e : row) EXPECT_EQ(e, 0.0f);
    EXPECT_EQ(Fast::sZp2MtxNext, 1u);
}

TEST_F(Recording, NullLoadsKeepLaterCopiesAligned) {
    Mat4 two, five;
    Translation(two, 2, 0, 0);
    Translation(five, 5, 0, 0);
    auto a = Block(3, 10), game = Block(3, 70);
    StartRun(1);
    // The run opens with a null matrix and later has a null vertex load. Each takes an entry of
    // its own, or the copies behind it would replay one load too early.
    in.GfxSpMatrix(kLoad, nullptr);
    Matrix(two, kPush | kLoad);
    in.GfxSpVertex(3, 0, nullptr);
    in.GfxSpVertex(3, 0, a.data());
    EXPECT_EQ(Depth(), 2) << "the null matrix changed nothing";
    ASSERT_EQ(Fast::sZp2MtxCopiesSlot[0].size(), 2u);
    // A recorded translation would have 1 in this corner, so 0 tells that the entry is the empty
    // one.
    EXPECT_EQ(Fast::sZp2MtxCopiesSlot[0][0].mf[3][3], 0.0f);
    ASSERT_EQ(Fast::sZp2VtxLoadsSlot[0].size(), 2u);
    EXPECT_EQ(Fast::sZp2VtxLoadsSlot[0][0].count, 0u);
    // The record run pushed a matrix. Dropping back to one level lets the replay push from the
    // same depth.
    in.mRsp.modelview_matrix_stack_size = 1;
    StartRun(2);
    in.GfxSpMatrix(kLoad, nullptr);
    Matrix(five, kPush | kLoad);
    EXPECT_EQ(TopRow(3)[0], 2.0f);
    // A marker that no block holds: if it survives, the null load wrote nothing.
    in.mRsp.loaded_vertices[0].x = -1;
    in.GfxSpVertex(3, 0, nullptr);
    EXPECT_EQ(X(0), -1.0f);
    in.GfxSpVertex(3, 0, game.data());
    // Recorded x 10 plus recorded translation 2. The game's own data would give 70 + 5 = 75.
    EXPECT_EQ(X(0), 12.0f) << "the recorded vertex under the recorded matrix";
}

}  // namespace
