// Tagging on the game threads and the hand-over of whole frames.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/port/interp/game_frames.h"

namespace {

using namespace interptest;
using zp2interp::Tag;

// Exercises the tagging calls the game threads make while drawing and the hand-over of each
// submitted frame to a reader. The tests tag matrices, vertex blocks and look-ats, close the frame
// with zp2_interp_submit, then take it and compare keys, occurrence counts and identities. Counts
// and a pending identity outlive a single call, so every test starts with Forget() before it tags.
// The last test tags on one thread while it takes on another.
constexpr uint32_t kKey = 0x8005A0C4;
constexpr uint32_t kOther = 0x8005B110;

// The identity a matrix tag carries: id, view and far.
void ExpectIdentity(const zp2interp::Rec& r, uint64_t id, uint64_t view, float far, const char* what) {
    EXPECT_EQ(r.id, id) << what;
    EXPECT_EQ(r.view, view) << what;
    EXPECT_EQ(r.far, far) << what;
}

// Sixteen matrices in vector storage, so their addresses lie off the stack even when the Heap
// itself is a local. That matters because tagging skips matrices on the stack. The vector never
// grows, so the addresses stay valid for the later comparisons.
struct Heap {
    std::vector<std::array<uint32_t, 16>> m = std::vector<std::array<uint32_t, 16>>(16);
    const void* operator[](size_t i) const { return m[i].data(); }
};

TEST(InterpTags, OneCallSiteCountsZeroOneTwoAndAgainFromZeroNextFrame) {
    Forget();
    Heap h;
    std::vector<Vtx16> block(4);
    LookAt32 record{};
    for (int i = 0; i < 3; ++i) zp2_mtx_tag(h[i], kKey);
    zp2_mtx_tag(h[3], kOther);
    // Vertex and trail blocks share their count; look-ats count on their own.
    zp2_vtx_tag(block.data(), 4, kKey);
    // The key arrives as a pointer with bits set above the low 32, here 0x12348005A0C4. The block
    // is expected under Tag(kKey, 1), which holds only when the upper part is dropped.
    zp2_trail_tag(block.data(), 4, reinterpret_cast<const void*>(uintptr_t(0x1234'0000'0000 | kKey)));
    zp2_lookat_tag(&record, kKey);
    zp2_interp_submit();
    zp2interp::Tags f = Taken();
    ASSERT_EQ(f.matrices.size(), 4u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f.matrices[i].tag, Tag(kKey, i));
        EXPECT_EQ(f.matrices[i].matrix, h[i]);
        EXPECT_EQ(f.matrices[i].id, 0u);
    }
    EXPECT_EQ(f.matrices[3].tag, Tag(kOther, 0));
    ASSERT_EQ(f.vertices.size(), 2u);
    EXPECT_EQ(f.vertices[0].tag, Tag(kKey, 0));
    EXPECT_EQ(f.vertices[0].trail, 0);
    EXPECT_EQ(f.vertices[1].tag, Tag(kKey, 1));
    EXPECT_EQ(f.vertices[1].trail, 1);
    EXPECT_EQ(f.vertices[1].count, 4);
    ASSERT_EQ(f.lookats.size(), 1u);
    EXPECT_EQ(f.lookats[0].tag, Tag(kKey, 0));

    // By now kKey has counted three matrices and two blocks. The submission ended those counts, so
    // each kind is expected at occurrence 0 again.
    zp2_mtx_tag(h[5], kKey);
    zp2_vtx_tag(block.data(), 4, kKey);
    zp2_lookat_tag(&record, kKey);
    zp2_interp_submit();
    f = Taken();
    ASSERT_EQ(f.matrices.size(), 1u);
    EXPECT_EQ(f.matrices[0].tag, Tag(kKey, 0));
    EXPECT_EQ(f.vertices.at(0).tag, Tag(kKey, 0));
    EXPECT_EQ(f.lookats.at(0).tag, Tag(kKey, 0));
}

TEST(InterpTags, MatrixOnTheStackIsSkippedAndThePendingIdentityGoesToTheNext) {
    Forget();
    Heap h;
    uint32_t temporary[16] = {};
    zp2_mtx_id(0x80200000, 2, 2000);
    // The stack matrix leaves no record and uses up neither the identity nor an occurrence, so
    // three tag calls give two entries.
    zp2_mtx_tag(temporary, kKey);
    zp2_mtx_tag(h[0], kKey);
    zp2_mtx_tag(h[1], kKey);
    zp2_interp_submit();
    const zp2interp::Tags f = Taken();
    ASSERT_EQ(f.matrices.size(), 2u);
    EXPECT_EQ(f.matrices[0].matrix, h[0]);
    ExpectIdentity(f.matrices[0], 0x80200000, 2, 2000.0f, "the pending identity");
    EXPECT_EQ(f.matrices[0].tag, Tag(kKey, 0));
    // The identity applied to exactly one matrix; the call site's own count
    // starts with the next.
    ExpectIdentity(f.matrices[1], 0, 0, 0.0f, "the next matrix");
    EXPECT_EQ(f.matrices[1].tag, Tag(kKey, 0));
}

TEST(InterpTags, TwoObjectsFromOneCallSiteCountApart) {
    Forget();
    Heap h;
    const uint64_t a = 0x80210000, b = 0x80210400;
    zp2_mtx_id(a, 1, 450);
    zp2_mtx_tag(h[0], kKey);
    zp2_mtx_id(b, 1, 450);
    zp2_mtx_tag(h[1], kKey);
    zp2_mtx_id(a, 1, 450);
    zp2_mtx_tag(h[2], kKey);
    zp2_mtx_id(a, 2, 450);  // the same object in another view
    zp2_mtx_tag(h[3], kKey);
    zp2_interp_submit();
    const zp2interp::Tags f = Taken();
    ASSERT_EQ(f.matrices.size(), 4u);
    // Occurrences count per call site, object and view together: object a in view 1 gets 0 and
    // then 1, while b, and a in view 2, each start at 0.
    EXPECT_EQ(f.matrices[0].tag, Tag(kKey, 0));
    EXPECT_EQ(f.matrices[1].tag, Tag(kKey, 0));
    EXPECT_EQ(f.matrices[2].tag, Tag(kKey, 1));
    EXPECT_EQ(f.matrices[3].tag, Tag(kKey, 0));
}

TEST(InterpTags, SourceMatrixOffTheStackNamesTheObject) {
    Forget();
    Heap h;
    std::vector<float> source(16);
    float stackSource[16] = {};
    // The view being drawn is stored plus one, so 3 comes out as 4. View 0 thus stays distinct
    // from the 0 of a matrix without identity.
    gFakeView = 3;
    zp2_mtx_tag_src(h[0], kKey, source.data());
    zp2_mtx_tag_src(h[1], kKey, stackSource);
    zp2_mtx_id(0x80230000, 7, 2000);  // a given identity wins over the source
    zp2_mtx_tag_src(h[2], kKey, source.data());
    // The given identity was used up by h[2], so this matrix falls back to the source and becomes
    // its second occurrence in this view, after h[0].
    zp2_mtx_tag_src(h[3], kKey, source.data());
    zp2_interp_submit();
    // Put back before the assertions, because a failing ASSERT leaves the test at once and would
    // carry the view into later tests.
    gFakeView = 0;
    const zp2interp::Tags f = Taken();
    ASSERT_EQ(f.matrices.size(), 4u);
    ExpectIdentity(f.matrices[0], uint64_t(uintptr_t(source.data())), 4, 1500.0f, "the source");
    EXPECT_EQ(f.matrices[0].tag, Tag(kKey, 0));
    ExpectIdentity(f.matrices[1], 0, 0, 0.0f, "a source on the stack");
    EXPECT_EQ(f.matrices[1].tag, Tag(kKey, 0));
    ExpectIdentity(f.matrices[2], 0x80230000, 7, 2000.0f, "the given identity");
    EXPECT_EQ(f.matrices[3].tag, Tag(kKey, 1));
}

TEST(InterpTags, TagsAfterASubmissionBelongToTheNextFrame) {
    Forget();
    Heap h;
    zp2_mtx_tag(h[0], kKey);
    zp2_mtx_tag(h[1], kKey);
    zp2_interp_submit();
    zp2_mtx_id(0x80240000, 1, 450);
    zp2_interp_submit();  // also drops the pending identity
    zp2_mtx_tag(h[2], kKey);
    // Two submissions came before this take, so the second, empty frame arrives. The matrix h[2]
    // is already tagged but not yet submitted, so it must not show up here.
    EXPECT_TRUE(Taken().matrices.empty()) << "the empty frame replaced the first";
    zp2_interp_submit();
    const zp2interp::Tags f = Taken();
    ASSERT_EQ(f.matrices.size(), 1u);
    EXPECT_EQ(f.matrices[0].matrix, h[2]);
    EXPECT_EQ(f.matrices[0].id, 0u);
    EXPECT_EQ(f.matrices[0].tag, Tag(kKey, 0));
}

TEST(InterpTags, AFrameSubmittedBeforeTheLastWasTakenReplacesIt) {
    Forget();
    Heap h;
    std::vector<Vtx16> block(2);
    LookAt32 record{};
    for (int i = 0; i < 3; ++i) zp2_mtx_tag(h[i], kKey);
    zp2_vtx_tag(block.data(), 2, kKey);
    zp2_lookat_tag(&record, kKey);
    zp2_interp_submit();
    // This frame has no vertex block or look-at, so anything left over from the replaced frame
    // would show in the checks below.
    zp2_mtx_tag(h[3], kOther);
    zp2_interp_submit();
    const zp2interp::Tags f = Taken();
    ASSERT_EQ(f.matrices.size(), 1u);
    EXPECT_EQ(f.matrices[0].matrix, h[3]);
    EXPECT_TRUE(f.vertices.empty());
    EXPECT_TRUE(f.lookats.empty());
    const zp2interp::Tags again = Taken();
    EXPECT_TRUE(again.matrices.empty()) << "a frame is taken once";
    // Nothing of the dropped frame comes back with a later one.
    zp2_interp_submit();
    const zp2interp::Tags later = Taken();
    EXPECT_TRUE(later.matrices.empty());
    EXPECT_TRUE(later.vertices.empty());
    EXPECT_TRUE(later.lookats.empty());
}

// Frame f tags f % 7 + 1 matrices, each carrying f in its address, and one
// vertex block whose count is f.
TEST(InterpTags, EveryFrameTakenWhileAnotherThreadTagsIsWhole) {
    Forget();
    constexpr int kFrames = 10000;
    // Static storage keeps these addresses off both threads' stacks, where tagging would skip
    // them. Frame f uses sBase + f, so the address alone tells which frame a record came from.
    static char sBase[kFrames * 8];
    std::atomic<bool> bad{false};
    std::thread game([&] {
        for (int f = 0; f < kFrames; ++f) {
            // Frame 9, for example, tags 9 % 7 + 1 = 3 matrices, all at sBase + 9, with
            // occurrences 0 to 2.
            for (int i = 0; i < f % 7 + 1; ++i) zp2_mtx_tag(sBase + f, kKey);
            zp2_vtx_tag(sBase, f, kKey);
            zp2_interp_submit();
        }
    });
    int taken = 0, last = -1;
    zp2interp::Tags f;
    // Frames in between may be replaced before they are taken, but nothing is submitted after the
    // last one, so it stays available and ends the loop.
    while (last != kFrames - 1) {
        zp2interp::Take(f);
        // Every frame has at least one matrix, so an empty list means that nothing new was
        // submitted.
        if (f.matrices.empty()) {
            std::this_thread::yield();
            continue;
        }
        ++taken;
        const int frame = int(static_cast<const char*>(f.matrices[0].matrix) - sBase);
        // Frame numbers must rise, which catches a frame handed over twice or late; gaps are
        // allowed. A mix of two frames shows as a wrong matrix count, block count or address.
        bool whole = frame > last && f.matrices.size() == size_t(frame % 7 + 1) && f.vertices.size() == 1 &&
                     f.vertices[0].count == frame && f.vertices[0].tag == Tag(kKey, 0);
        for (size_t i = 0; i < f.matrices.size(); ++i)
            whole = whole && f.matrices[i].matrix == sBase + frame && f.matrices[i].tag == Tag(kKey, uint32_t(i));
        if (!whole) bad = true;
        last = frame;
    }
    game.join();
    EXPECT_FALSE(bad);
    EXPECT_GT(taken, 0);
}

}  // namespace
