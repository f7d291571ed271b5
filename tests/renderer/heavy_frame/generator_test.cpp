// The heavy frame's generator: repeatable words, the counts it promises, and
// lists that decode to exactly those counts with every address inside what
// the frame lays out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "tests/support/heavy_frame.h"

namespace zp2test {
namespace {

// Reads the frame's lists from its blocks, as the interpreter would walk
// them, counting what they execute; every fault becomes a message.
class Walker {
public:
    // Keys the blocks by start address so Inside can search them in order. The map and f_ only
    // point into the frame, so the frame must outlive the walker.
    explicit Walker(const HeavyFrame& f) : f_(f) {
        for (const HeavyFrame::Block& b : f.blocks) blocks_[b.n64] = &b;
    }

    HeavyFrameCounts counts;
    std::vector<std::string> faults;
    std::set<uint32_t> textureAddresses;  // of the texel loads

    // Call it once per Walker, because counts and depth_ carry over. A depth of 1 at the end means
    // each push was popped and the camera's matrix is what remains.
    void Walk() {
        List(f_.top, 0);
        if (depth_ != 1) Fault("model-view stack ends at depth " + std::to_string(depth_));
    }

private:
    // Recording a fault never stops the walk. The cap of 20 keeps one broken list from flooding
    // the report, and a caller need only ask whether the vector is empty.
    void Fault(const std::string& what) {
        if (faults.size() < 20) faults.push_back(what);
    }
    // A top byte of 1 to 15 names a segment: with segment 6 at 0x80400000, 0x06000100 becomes
    // 0x80400100. Other addresses pass through unchanged.
    uint32_t N64(uint32_t a) {
        if (a >> 24 >= 1 && a >> 24 <= 15) {
            const auto s = segments_.find(a >> 24);
            if (s == segments_.end()) {
                Fault("empty segment " + std::to_string(a >> 24));
                return 0;
            }
            return s->second + (a & 0xFFFFFF);
        }
        return a;
    }
    // The block holding `length` bytes from N64 address a, or null.
    const HeavyFrame::Block* Inside(uint32_t a, uint32_t length, const char* what) {
        // upper_bound finds the first block starting after a, so only the block before it can hold
        // a. A range may end exactly at the block's end: 16 bytes at offset 48 of a 64-byte block
        // pass, 17 do not.
        auto b = blocks_.upper_bound(a);
        if (b != blocks_.begin()) {
            --b;
            if (a + length <= b->first + b->second->bytes.size()) return b->second;
        }
        Fault(std::string(what) + " outside the frame");
        return nullptr;
    }
    static uint32_t Word(const uint8_t* p) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    }

    // Runs one list and, through 0xDE, the lists it calls. Segments, loaded vertices and matrix
    // depth are members, so what a called list sets still holds after it returns. The nesting
    // limit bounds the recursion if a list calls itself.
    void List(uint32_t n64, int nesting) {
        const HeavyFrame::Block* b = Inside(n64, 8, "list");
        if (!b || nesting > 10) return;
        // A list may start inside a block, hence the offset. The bound keeps both words of a
        // command within the bytes.
        for (size_t at = n64 - b->n64; at + 8 <= b->bytes.size(); at += 8) {
            const uint32_t w0 = Word(&b->bytes[at]), w1 = Word(&b->bytes[at + 4]);
            const uint32_t op = w0 >> 24;
            ++counts.commands;
            switch (op) {
            case 0xDF:
                return;
            case 0xDE:
                // A set bit 16 asks for a jump without return, while this walk always comes back
                // to the caller, so such a list would be followed differently here.
                if (w0 & 0x10000) Fault("branch");
                ++counts.subLists;
                List(N64(w1), nesting + 1);
                break;
            case 0xDB:
                // The low half is a byte offset into a table of 4-byte entries, so 0x18 is segment
                // 6. The base is stored as given, without going through N64.
                if (((w0 >> 16) & 0xFF) == 6) segments_[(w0 & 0xFFFF) / 4] = w1;
                break;
            case 0x01: {
                // The end field is the slot after the last vertex, so end == n means the load
                // starts at slot 0. For 0x01020040 both are 32.
                const uint32_t n = (w0 >> 12) & 0xFF, end = (w0 >> 1) & 0x7F;
                if (n < 8 || n > 32 || end != n) Fault("vertex load of " + std::to_string(n));
                Inside(N64(w1), n * 16, "vertices");
                // As loads start at slot 0, the count is also the limit for triangle indices.
                // Slots left over from a larger earlier load count as not loaded.
                loaded_ = n;
                ++counts.vertexLoads;
                counts.vertices += int(n);
                break;
            }
            case 0x05:
            case 0x06: {
                // 0x06 has a triangle in each word, 0x05 only in the first. Index bytes hold twice
                // the slot: after a load of 32, 0x3E is slot 31 and passes, 0x40 is slot 32 and
                // faults.
                const uint32_t tris[2] = {w0 & 0xFFFFFF, w1 & 0xFFFFFF};
                for (int t = 0; t < (op == 0x06 ? 2 : 1); ++t)
                    for (int k = 0; k < 3; ++k)
                        if (((tris[t] >> (8 * k)) & 0xFF) / 2 >= loaded_) Fault("triangle past the loaded vertices");
                // tri2 counts triangles rather than commands, so tri1 and tri2 add up to
                // triangles.
                if (op == 0x05) ++counts.tri1;
                else counts.tri2 += 2;
                counts.triangles += op == 0x06 ? 2 : 1;
                break;
            }
            case 0xDA: {
                // The command stores its push bit inverted. After the flip, 1 is push, 2 is load
                // and 4 is projection: a low byte of 3 becomes 2, a load without a push.
                const uint32_t params = (w0 & 0xFF) ^ 1;
                Inside(N64(w1), 64, "matrix");
                if (params & 4) {
                    ++counts.projections;
                    break;
                }
                ++counts.matrices;
                if (params & 1) ++depth_, ++counts.matrixPushes;
                if (params & 2) ++counts.matrixLoads;
                else ++counts.matrixMultiplies;
                if (depth_ > 10) Fault("model-view stack overflows");
                // The first load without a push is the camera's and opens the stack at depth 1.
                // Later ones replace the top and leave the depth alone.
                if (!(params & 1) && (params & 2) && depth_ == 0) depth_ = 1;
                break;
            }
            case 0xD8:
                --depth_;
                ++counts.pops;
                if (depth_ < 1) Fault("pop below the camera");
                break;
            case 0xDC:
                // The size field holds the length less 8, in steps of 8: a field of 8 means 16
                // bytes.
                Inside(N64(w1), ((w0 >> 16) & 0xF8) + 8, "G_MOVEMEM data");
                break;
            case 0xFD:
                // Only remembered here. The load commands that follow carry no address, so they
                // check their sizes against this image.
                image_ = N64(w1);
                imageSiz_ = (w0 >> 19) & 3;
                break;
            case 0xF3:
                // The field holds the last texel's index, so 1023 means 1024 texels.
                texel(((w1 >> 12) & 0xFFF) + 1);
                break;
            case 0xF4:
                // Corners are in quarter texels and inclusive: 124 / 4 + 1 gives 32. Only the
                // lower right corner is read, so the size is measured from the image's origin.
                texel((((w1 >> 12) & 0xFFF) / 4 + 1) * ((w1 & 0xFFF) / 4 + 1));
                break;
            case 0xF0:
                // The field is the last palette entry, at two bytes each: 15 means 16 entries, 32
                // bytes.
                Inside(image_, (((w1 >> 14) & 0x3FF) + 1) * 2, "palette");
                ++counts.tlutLoads;
                break;
            case 0xFC:
                ++counts.combineChanges;
                break;
            case 0xFE:
                depthImage_ = N64(w1);
                break;
            case 0xFF:
                colourImage_ = N64(w1);
                break;
            case 0xF6:
                // A depth clear is a fill made while the colour image points at the depth image,
                // so both addresses are compared after segment translation.
                if (colourImage_ != depthImage_) Fault("a fill that is not a depth clear");
                ++counts.depthClears;
                break;
            case 0xE4:
                ++counts.textureRects;
                // The rectangle takes three 8-byte commands. The other two are counted and skipped
                // here, or their words would be read as opcodes.
                counts.commands += 2;
                at += 16;
                break;
            // These are accepted without a check or a count of their own. They are listed so that
            // an opcode outside the known set still faults.
            case 0xD9: case 0xD7: case 0xE2: case 0xE3: case 0xE6: case 0xE7: case 0xE9: case 0xED:
            case 0xF2: case 0xF5: case 0xF7: case 0xF8:
                break;
            default:
                Fault("unexpected opcode " + std::to_string(op));
            }
        }
        Fault("list without an end");
    }
    void texel(uint32_t texels) {
        // Size 0 packs two texels in a byte. Sizes 1, 2 and 3 take 1, 2 and 4 bytes each, so 1024
        // texels of size 2 need 2048 bytes.
        const uint32_t bytes = imageSiz_ == 0 ? texels / 2 : texels << (imageSiz_ - 1);
        Inside(image_, bytes, "texels");
        textureAddresses.insert(image_);
        ++counts.textureLoads;
    }

    const HeavyFrame& f_;
    std::map<uint32_t, const HeavyFrame::Block*> blocks_;
    std::map<uint32_t, uint32_t> segments_;
    uint32_t loaded_ = 0, image_ = 0, imageSiz_ = 0, depthImage_ = 0, colourImage_ = 0;
    // Signed, so a stray pop goes below zero and is seen, not wrapped to a large depth.
    int depth_ = 0;
};

TEST(HeavyFrame, TheSameSeedGivesTheSameWords) {
    const HeavyFrame a = GenerateHeavyFrame({}), b = GenerateHeavyFrame({});
    EXPECT_EQ(a.Words(), b.Words());
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.counts.commands, b.counts.commands);
}

// What the parameters fix stays fixed whatever the seed; the rest varies.
TEST(HeavyFrame, ADifferentSeedGivesOtherWordsWithTheSameCounts) {
    HeavyFrameParams other;
    other.seed = 2;
    const HeavyFrame a = GenerateHeavyFrame({}), b = GenerateHeavyFrame(other);
    EXPECT_NE(a.Words(), b.Words());
    for (const HeavyFrame* f : {&a, &b}) {
        const HeavyFrameCounts& c = f->counts;
        EXPECT_EQ(c.views, 4);
        EXPECT_EQ(c.matrices, 4 * 300);
        EXPECT_EQ(c.vertexLoads, 600);
        EXPECT_EQ(c.triangles, 20000);
        // With 20000 triangles, more than 15000 must come from the two-triangle command.
        EXPECT_GT(c.tri2, c.triangles * 3 / 4) << "mostly G_TRI2";
        EXPECT_EQ(c.textures, 60);
        EXPECT_EQ(c.textureRects, 4 * 30);
        EXPECT_EQ(c.depthClears, 4);
        EXPECT_EQ(c.projections, 4);
        EXPECT_EQ(c.pops, c.matrixPushes);
        EXPECT_GT(c.matrixLoads, 4) << "cameras and objects placed by a load";
        EXPECT_GT(c.matrixMultiplies, c.matrices / 2);
        EXPECT_GE(c.combineModes, 15);
        EXPECT_LE(c.combineModes, 20);
        EXPECT_GT(c.tlutLoads, 0);
        EXPECT_GE(c.vertices, 600 * 8);
        EXPECT_LE(c.vertices, 600 * 32);
    }
}

// Parameters of other sizes are honoured too (a small frame, as tests use).
TEST(HeavyFrame, CountsFollowTheParameters) {
    HeavyFrameParams small;
    small.views = 2;
    small.matricesPerView = 40;
    small.vertexLoads = 30;
    small.triangles = 500;
    small.textures = 9;
    small.combineModes = 12;
    small.textureRectsPerView = 3;
    const HeavyFrame f = GenerateHeavyFrame(small);
    EXPECT_EQ(f.counts.views, 2);
    EXPECT_EQ(f.counts.matrices, 80);
    EXPECT_EQ(f.counts.vertexLoads, 30);
    EXPECT_EQ(f.counts.triangles, 500);
    EXPECT_EQ(f.counts.textures, 9);
    EXPECT_EQ(f.counts.textureRects, 6);
    // Only an upper bound: the parameter limits the modes, and the test does not ask that all 12
    // appear.
    EXPECT_LE(f.counts.combineModes, 12);
}

TEST(HeavyFrame, ListsDecodeToTheirCountsInsideTheFrame) {
    for (uint32_t seed : {1u, 7u}) {
        HeavyFrameParams p;
        p.seed = seed;
        const HeavyFrame f = GenerateHeavyFrame(p);
        Walker w(f);
        w.Walk();
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // vector.
        EXPECT_TRUE(w.faults.empty()) << w.faults.front();
        const HeavyFrameCounts& c = f.counts;
        EXPECT_EQ(w.counts.commands, c.commands);
        EXPECT_EQ(w.counts.subLists, c.subLists);
        EXPECT_EQ(w.counts.vertexLoads, c.vertexLoads);
        EXPECT_EQ(w.counts.vertices, c.vertices);
        EXPECT_EQ(w.counts.triangles, c.triangles);
        EXPECT_EQ(w.counts.tri1, c.tri1);
        EXPECT_EQ(w.counts.tri2, c.tri2);
        EXPECT_EQ(w.counts.matrices, c.matrices);
        EXPECT_EQ(w.counts.matrixPushes, c.matrixPushes);
        EXPECT_EQ(w.counts.matrixLoads, c.matrixLoads);
        EXPECT_EQ(w.counts.pops, c.pops);
        EXPECT_EQ(w.counts.projections, c.projections);
        EXPECT_EQ(w.counts.textureLoads, c.textureLoads);
        EXPECT_EQ(w.counts.tlutLoads, c.tlutLoads);
        EXPECT_EQ(w.counts.combineChanges, c.combineChanges);
        EXPECT_EQ(w.counts.textureRects, c.textureRects);
        EXPECT_EQ(w.counts.depthClears, c.depthClears);
        // Every texture of the set is loaded, and nothing else is.
        std::set<uint32_t> set;
        for (const HeavyTexture& t : f.textures) set.insert(t.n64);
        EXPECT_EQ(w.textureAddresses, set);
        // One combiner choice per drawn triangle, one pose per model matrix.
        EXPECT_EQ(f.combinerUses.size(), size_t(c.DrawnTriangles()));
        EXPECT_EQ(f.matrices.size(), size_t(c.matrices));
        EXPECT_EQ(f.vertexLoadSizes.size(), size_t(c.vertexLoads));
    }
}

// The next game frame moves the matrices a little and changes nothing else.
TEST(HeavyFrame, TheNextGameFrameChangesOnlyTheMatrices) {
    HeavyFrameParams next;
    next.gameFrame = 1;
    const HeavyFrame a = GenerateHeavyFrame({}), b = GenerateHeavyFrame(next);
    ASSERT_EQ(a.blocks.size(), b.blocks.size());
    std::set<uint32_t> matrices;
    size_t changed = 0;
    for (size_t i = 0; i < a.blocks.size(); ++i) {
        ASSERT_EQ(a.blocks[i].n64, b.blocks[i].n64);
        if (a.blocks[i].bytes == b.blocks[i].bytes) continue;
        ++changed;
        // Asserted before the copies below, which read 64 bytes from both blocks.
        ASSERT_EQ(a.blocks[i].bytes.size(), 64u) << "only matrices move";
        uint32_t wa[16], wb[16];
        std::memcpy(wa, a.blocks[i].bytes.data(), 64);
        std::memcpy(wb, b.blocks[i].bytes.data(), 64);
        // The translation row moves by a few units at most.
        for (int k = 12; k < 16; ++k) {
            // Words 0 to 7 hold the integer halves and words 8 to 15 the fractions, two elements a
            // word with the even one on top. Element 13 joins the low halves of words 6 and 14;
            // 0x0002 with 0x8000 gives 2.5 once divided by 65536.
            const int32_t ea = int32_t((wa[k / 2] >> (k % 2 ? 0 : 16) & 0xFFFF) << 16 | (wa[8 + k / 2] >> (k % 2 ? 0 : 16) & 0xFFFF));
            const int32_t eb = int32_t((wb[k / 2] >> (k % 2 ? 0 : 16) & 0xFFFF) << 16 | (wb[8 + k / 2] >> (k % 2 ? 0 : 16) & 0xFFFF));
            EXPECT_LE(std::abs(double(ea) - double(eb)) / 65536.0, 5.0);
        }
    }
    // Every model matrix but the cameras' moves.
    EXPECT_EQ(changed, size_t(a.counts.matrices - a.counts.views));
}

}  // namespace
}  // namespace zp2test
