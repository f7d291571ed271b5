// Resource handles, the archive and the tree file on a game thread. The
// cartridge transfer converts only these fixtures here, as the port's rules
// would: the directory's whole words a read covers, and the tree file field
// by field when one read covers it whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "port/assets/assets.h"
#include "port/log/log.h"
#include "port/romdata/fill.h"
#include "tests/game/core/resource_fixture.h"
#include "tests/support/be_bytes.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"

namespace {

using restest::AreaStart;
using restest::Bytes;
using restest::FreeBlocks;
using restest::FreeHandles;
using restest::FreeList;
using restest::kAreaSize;
using restest::SetFreeBlocks;
using zp2test::ChildChecks;
using zp2test::GameCore;

// What the test's transfer converts (set before the child forks).
uint32_t sArchiveRom = ~0u;
// Sets how far the directory swap reaches: 8 + 16 * count bytes from sArchiveRom. It is the number
// of entries really in the fixture, which may differ from the count the header claims.
uint32_t sArchiveCount = 0;
uint32_t sTreeRom = ~0u;
// Held by pointer, so the tree it names has to outlive the child that loads it; null turns the
// tree conversion off.
const zp2test::BuiltTree* sTree = nullptr;

std::string sLog;
void Capture(const char* text, size_t len, void*) { sLog.append(text, len); }

}  // namespace

extern "C" void __real_zp2_convert_dma(uint32_t offset, void* destination, uint32_t length);
// With the linker's --wrap option, calls to zp2_convert_dma land here instead. It works on the
// bytes already at the destination, so a word's place in the buffer is its ROM offset less the
// offset of the read.
extern "C" void __wrap_zp2_convert_dma(uint32_t offset, void* destination, uint32_t length) {
    auto* d = static_cast<uint8_t*>(destination);
    // Sixty-four bits, so adding a length to an offset near the top of the 32-bit range cannot
    // wrap and make the read look as if it covered nothing.
    const uint64_t end = uint64_t(offset) + length;
    const uint64_t dirEnd = uint64_t(sArchiveRom) + 8 + 16 * uint64_t(sArchiveCount);
    // A word is reversed only when the read covers all four bytes, so a read that starts or ends
    // inside one leaves it as it came. With 4 entries the directory is 72 bytes, 18 words; a read
    // of the 64 bytes after the header reverses 16 of them.
    for (uint64_t w = sArchiveRom; w + 4 <= dirEnd; w += 4)
        if (w >= offset && w + 4 <= end) std::reverse(d + (w - offset), d + (w - offset) + 4);
    if (sTree && sTreeRom >= offset && sTreeRom + sTree->bytes.size() <= end) zp2test::TreeToHost(d + (sTreeRom - offset), *sTree);
}

ZP2_WATCH(void, zp2_convert_asset, (uint32_t n, void* address, uint32_t length), (n, address, length))
// The text setters the reset calls, recorded and not run: the real ones
// would write the words the reset must leave alone.
#define ZP2_TEXT_SETTER(name, type)                                                                  \
    extern "C" void __wrap_##name(type v) { ::zp2test::RecordCall(#name, ::zp2test::CallArgs(v)); }
ZP2_TEXT_SETTER(func_80063E2C, s32)
ZP2_TEXT_SETTER(func_80063E4C, s32)
ZP2_TEXT_SETTER(func_80063EF4, u32)
ZP2_TEXT_SETTER(func_80063F18, s32)

namespace {

// A game core with the fixtures in its ROM, and the transfer told of them.
restest::Placed PlaceFixtures(const zp2test::BuiltArchive& archive, uint32_t count) {
    // Static because sTree keeps pointing at it after the function returns. It is built once and
    // shared by the tests that call this.
    static zp2test::BuiltTree tree = zp2test::BuildTree(restest::TreeShape());
    restest::Placed p = restest::Place(archive, tree);
    sArchiveRom = p.archiveRom;
    sArchiveCount = count;
    sTreeRom = p.treeRom;
    sTree = &tree;
    return p;
}

// Set up with an empty archive, so the whole area is one free block.
restest::Placed EmptyArchive() { return PlaceFixtures(zp2test::BuildArchive({}), 0); }

// Runs body on a game thread over a game core with the fixtures' ROM and
// game words; answers the child's result.
template <typename Body>
zp2test::ChildResult OnFixtures(const restest::Placed& p, Body body) {
    // References are enough, as the result is back before this function returns. The core is built
    // inside the child, and the game words are set after it and before the body's first loader
    // call. Failures reach the parent as the exit code.
    return zp2test::RunGameThread([&p, &body] {
        GameCore core(p.rom);
        ChildChecks check;
        restest::PointGameWords(p);
        body(check);
        return check.Failures();
    });
}

struct AllocCase {
    const char* name;
    FreeList before;
    uint32_t request;
    uint32_t wantAt;  // offset of the block; ~0 for no handle
    uint32_t wantSize;
    FreeList after;
};

// A request is rounded up to a multiple of 16, and 0 takes 8, the size of a free block's two
// words; a remainder of 8 bytes still stays in the list. In the last case 0xFFFFFFF8 + 15 would
// wrap to 7 in 32 bits, round to 0 and seem to fit the block.
const std::vector<AllocCase> kAllocs = {
    {"1 byte takes 16", {{0, 1024}}, 1, 0, 16, {{16, 1008}}},
    {"0 bytes take 8", {{0, 1024}}, 0, 0, 8, {{8, 1016}}},
    {"32 from a block of 32 takes it whole", {{64, 32}}, 32, 64, 32, {}},
    {"32 from a block of 40 leaves 8", {{64, 40}}, 32, 64, 32, {{96, 8}}},
    {"32 from a block of 48 leaves 16", {{64, 48}}, 32, 64, 32, {{96, 16}}},
    {"33 takes 48 and leaves 8 of 56", {{0, 56}}, 33, 0, 48, {{48, 8}}},
    {"first fit in address order", {{0, 16}, {64, 48}, {256, 64}}, 32, 64, 32, {{0, 16}, {96, 16}, {256, 64}}},
    {"from the middle of three, linking the others", {{0, 16}, {64, 32}, {256, 64}}, 17, 64, 32, {{0, 16}, {256, 64}}},
    {"no block large enough", {{0, 16}, {64, 24}}, 32, ~0u, 0, {{0, 16}, {64, 24}}},
    {"a size near 4 GiB does not round to a small block", {{0, 1024}}, 0xFFFFFFF8u, ~0u, 0, {{0, 1024}}},
};

TEST(ResourceHandles, AllocationTakesTheFirstFitAndSplitsIt) {
    restest::Placed p = EmptyArchive();
    auto r = OnFixtures(p, [&](ChildChecks& check) {
        for (const AllocCase& c : kAllocs) {
            check.Case(c.name);
            // Setting up first gives a full chain of handles; the free list is then replaced by
            // the case's own, so the cases do not depend on each other.
            func_80063650();
            SetFreeBlocks(c.before);
            const std::vector<uint32_t> handles = FreeHandles();
            const uint32_t h = func_80063730(c.request);
            CHILD_CHECK(check, FreeBlocks() == c.after);
            if (c.wantAt == ~0u) {
                CHILD_CHECK_EQ(check, h, 0);
                CHILD_CHECK(check, FreeHandles() == handles);
                continue;
            }
            CHILD_CHECK_EQ(check, h, handles[0]);
            CHILD_CHECK_EQ(check, func_800639B0(h), AreaStart() + c.wantAt);
            CHILD_CHECK_EQ(check, func_800639D0(h), c.wantSize);
            CHILD_CHECK(check, FreeHandles() == std::vector<uint32_t>(handles.begin() + 1, handles.end()));
        }
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ResourceHandles, NeighboursFreedInAnyOrderMergeIntoOne) {
    restest::Placed p = EmptyArchive();
    auto r = OnFixtures(p, [&](ChildChecks& check) {
        std::array<int, 3> order = {0, 1, 2};
        do {
            check.Case("order " + std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
            func_80063650();
            // A free block below and one above, apart from the three.
            SetFreeBlocks({{0, 16}, {64, 144}, {1024, 64}});
            // A braced list is evaluated left to right, so h[0] is the 32-byte block at 64, h[1]
            // the 48 at 96 and h[2] the 64 at 144. Together they use up the block of 144 exactly,
            // and the block of 16 at 0 is too small for any of them.
            const uint32_t h[3] = {func_80063730(32), func_80063730(48), func_80063730(64)};
            CHILD_CHECK(check, FreeBlocks() == (FreeList{{0, 16}, {1024, 64}}));
            for (int i : order) func_80063878(h[i]);
            CHILD_CHECK(check, FreeBlocks() == (FreeList{{0, 16}, {64, 144}, {1024, 64}}));
            // The merged block's own first word holds the merged size.
            CHILD_CHECK_EQ(check, GamePtr<ResourceFreeBlock>(AreaStart() + 64)->size, 144);
            CHILD_CHECK_EQ(check, FreeHandles().size(), 63);
            // Freed handles go to the front of the chain, so the last one freed is the first to be
            // given out again.
            CHILD_CHECK_EQ(check, FreeHandles()[0], h[order[2]]);
        } while (std::next_permutation(order.begin(), order.end()));

        check.Case("a block between two free ones joins both");
        func_80063650();
        SetFreeBlocks({{0, 96}});
        const uint32_t a = func_80063730(32), b = func_80063730(32), c = func_80063730(32);
        // The outer two go back first and stay apart, 0 to 32 and 64 to 96, since b still lies
        // between them. Freeing b has to join on both sides at once; joining on one side would
        // leave two blocks.
        func_80063878(a);
        func_80063878(c);
        CHILD_CHECK(check, FreeBlocks() == (FreeList{{0, 32}, {64, 32}}));
        func_80063878(b);
        CHILD_CHECK(check, FreeBlocks() == (FreeList{{0, 96}}));
        u32 total = 0, largest = 0, count = 0;
        SetFreeBlocks({{0, 16}, {64, 144}, {1024, 64}});
        func_80063954(GameWord(&total), GameWord(&largest), GameWord(&count));
        CHILD_CHECK_EQ(check, total, 224);
        CHILD_CHECK_EQ(check, largest, 144);
        CHILD_CHECK_EQ(check, count, 3);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ResourceHandles, SixtyThreeAtMostAndAFreedOneIsGivenNext) {
    restest::Placed p = EmptyArchive();
    auto r = OnFixtures(p, [&](ChildChecks& check) {
        func_80063650();
        // Numbers run from 1 to 63, as 0 ends the chain and also means no handle.
        CHILD_CHECK_EQ(check, FreeHandles().size(), 63);
        std::vector<uint32_t> got;
        for (int i = 0; i < 63; ++i) got.push_back(func_80063730(16));
        for (int i = 0; i < 63; ++i) CHILD_CHECK_EQ(check, got[i], i + 1);
        const FreeList free = FreeBlocks();
        // There is plenty of space left, so this fails for want of a handle alone, and the free
        // list must not have been split on the way.
        CHILD_CHECK_EQ(check, func_80063730(16), 0);
        CHILD_CHECK(check, FreeBlocks() == free);
        CHILD_CHECK_EQ(check, D_801823D4, 0);

        func_80063878(17);
        CHILD_CHECK_EQ(check, func_800639D0(17), 0);
        CHILD_CHECK_EQ(check, func_80063730(16), 17);
        // Handle 17 was the 17th block of 16 bytes, so its gap is at 16 * 16 = 256. It lies below
        // the large free block, and first fit reaches it first.
        CHILD_CHECK_EQ(check, func_800639B0(17), AreaStart() + 16 * 16);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ResourceHandles, TailBlocksComeFromTheAreasEnd) {
    restest::Placed p = EmptyArchive();
    auto r = OnFixtures(p, [&](ChildChecks& check) {
        func_80063650();
        const uint32_t end = AreaStart() + kAreaSize;
        const uint32_t b = func_80063800(512);
        CHILD_CHECK_EQ(check, b, end - 512);
        *GamePtr<u32>(end - 4) = 0x12345678;  // the last word is the area's
        CHILD_CHECK_EQ(check, *GamePtr<u32>(b + 508), 0x12345678);
        CHILD_CHECK(check, FreeBlocks() == (FreeList{{0, kAreaSize - 512}}));

        // The tail block is cut from the top of the highest free block here, not the first that
        // fits: the 64 bytes at 0 would do, but 256 + 40 - 32 = 264 is taken and 8 bytes stay
        // below it.
        SetFreeBlocks({{0, 64}, {256, 40}});
        CHILD_CHECK_EQ(check, func_80063800(32), AreaStart() + 256 + 8);
        CHILD_CHECK(check, FreeBlocks() == (FreeList{{0, 64}, {256, 8}}));
        SetFreeBlocks({{0, 64}, {256, 32}});
        CHILD_CHECK_EQ(check, func_80063800(25), AreaStart() + 256);
        CHILD_CHECK(check, FreeBlocks() == (FreeList{{0, 64}}));
        CHILD_CHECK_EQ(check, func_80063800(65), 0);
        SetFreeBlocks({});
        CHILD_CHECK_EQ(check, func_80063800(16), 0);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ResourceArchive, EntriesUnpackIntoHandlesAndAreConverted) {
    const auto files = restest::Files();
    restest::Placed p = PlaceFixtures(zp2test::BuildArchive(files), uint32_t(files.size()));
    auto r = OnFixtures(p, [&](ChildChecks& check) {
        func_80063650();
        CHILD_CHECK_EQ(check, D_801823E0, 4);
        // The directory is four entries of 16 bytes, kept in a tail block at the end of the area,
        // which leaves the rest as one free block.
        CHILD_CHECK_EQ(check, D_80092D38, AreaStart() + kAreaSize - 64);
        CHILD_CHECK(check, FreeBlocks() == (FreeList{{0, kAreaSize - 64}}));
        for (uint32_t n = 0; n < 4; ++n) {
            check.Case(files[n].tag);
            // In the ROM the entries follow an 8-byte header, so entry 1 starts at 24, with offset
            // and tag as its first two words. Offsets count from the archive's start, hence the
            // archiveRom added below.
            const ArchiveEntry& e = GamePtr<ArchiveEntry>(D_80092D38)[n];
            CHILD_CHECK_EQ(check, e.offset, zp2test::GetBe32(&p.archive.bytes[8 + 16 * n]));
            CHILD_CHECK_EQ(check, e.tag, zp2test::GetBe32(&p.archive.bytes[8 + 16 * n + 4]));
            CHILD_CHECK_EQ(check, func_80063A20(n), files[n].data.size());
            CHILD_CHECK_EQ(check, e.packedSize, p.archive.packedSizes[n]);
            CHILD_CHECK_EQ(check, func_800639FC(n), p.archiveRom + e.offset);
        }
        for (uint32_t n = 0; n < 3; ++n) {
            check.Case(files[n].tag);
            zp2test::ClearWatchedCalls();
            const uint32_t h = func_80063B0C(n);
            CHILD_CHECK(check, h != 0);
            if (h == 0) continue;
            const uint32_t block = func_800639B0(h);
            CHILD_CHECK(check, restest::At(block, files[n].data.size()) == files[n].data);
            // Each load converts its asset once, with the entry's number, the address the data was
            // unpacked to and the unpacked length, not the packed one.
            auto calls = zp2test::WatchedCalls("zp2_convert_asset");
            CHILD_CHECK_EQ(check, calls.size(), 1);
            if (calls.size() != 1) continue;
            CHILD_CHECK_EQ(check, calls[0].args[0], n);
            CHILD_CHECK_EQ(check, calls[0].args[1], block);
            CHILD_CHECK_EQ(check, calls[0].args[2], files[n].data.size());
        }
        check.Case("another tag");
        // Whatever the load took before it met the unknown tag must be given back: handles and
        // free list are compared with their state before, and no conversion may run on data that
        // was not unpacked.
        const std::vector<uint32_t> handles = FreeHandles();
        const FreeList free = FreeBlocks();
        zp2test::ClearWatchedCalls();
        CHILD_CHECK_EQ(check, func_80063B0C(3), 0);
        CHILD_CHECK(check, FreeHandles() == handles);
        CHILD_CHECK(check, FreeBlocks() == free);
        CHILD_CHECK(check, zp2test::WatchedCalls("zp2_convert_asset").empty());
        CHILD_CHECK_EQ(check, func_80063A3C(3, GameWord(D_80190000)), 0);
        // A tail load keeps its block all the same.
        const uint32_t tail = func_80063B94(3);
        CHILD_CHECK_EQ(check, tail, D_80092D38 - 64);

        check.Case("entries from the count on");
        CHILD_CHECK_EQ(check, func_80063B0C(4), 0);
        CHILD_CHECK_EQ(check, func_80063B94(4), 0);
        CHILD_CHECK(check, FreeHandles() == handles);

        check.Case("a tail load");
        const uint32_t b = func_80063B94(0);
        // 100 bytes round up to 112; the data comparison covers the first 100.
        CHILD_CHECK_EQ(check, b, tail - 112);
        CHILD_CHECK(check, restest::At(b, 100) == files[0].data);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ResourceArchive, ACountThatCannotFitGivesNoEntries) {
    // The two counts fail for different reasons: 0x10000001 * 16 would wrap to 16 in 32 bits and
    // look tiny, while 40000 * 16 = 640000 is simply more than the area's 545672 bytes.
    for (uint32_t count : {0x10000001u, 40000u}) {
        restest::Placed p = PlaceFixtures(zp2test::BuildArchive(restest::Files(), count), 4);
        auto r = OnFixtures(p, [&](ChildChecks& check) {
            sLog.clear();
            Zp2SetLogSink(Capture, nullptr);
            func_80063650();
            Zp2SetLogSink(nullptr, nullptr);
            CHILD_CHECK(check, sLog == "[zp2] resource archive of " + std::to_string(count) + " entries does not fit: no entries\n");
            CHILD_CHECK_EQ(check, D_801823E0, 0);
            CHILD_CHECK_EQ(check, func_80063B0C(0), 0);
            CHILD_CHECK(check, FreeBlocks() == (FreeList{{0, kAreaSize}}));
        });
        EXPECT_EQ(r.exitCode, 0) << count << r.err;
    }
}

TEST(ResourceArchive, SetUpAgainForgetsHandlesStillInUse) {
    const auto files = restest::Files();
    restest::Placed p = PlaceFixtures(zp2test::BuildArchive(files), uint32_t(files.size()));
    auto r = OnFixtures(p, [&](ChildChecks& check) {
        func_80063650();
        // One block of each sort is left in use: an archive entry, a plain handle and a tail
        // block. None is freed before the second setup, which must still give the same lists as a
        // first one.
        func_80063B0C(1);
        func_80063730(100);
        func_80063800(1000);
        GameCore::ResetHeap();
        func_80063650();
        std::vector<uint32_t> want;
        for (uint32_t i = 1; i < 64; ++i) want.push_back(i);
        CHILD_CHECK(check, FreeHandles() == want);
        CHILD_CHECK(check, FreeBlocks() == (FreeList{{0, kAreaSize - 64}}));
        CHILD_CHECK_EQ(check, D_80092D38, AreaStart() + kAreaSize - 64);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ResourceArchive, SetUpAndStoredUnpacksRetireTheRaceOverlay) {
    const auto files = restest::Files();
    restest::Placed p = PlaceFixtures(zp2test::BuildArchive(files), uint32_t(files.size()));
    auto r = OnFixtures(p, [&](ChildChecks& check) {
        CHILD_CHECK_EQ(check, kOverlays[2].start, restest::kAreaN64);
        CHILD_CHECK_EQ(check, zp2_overlay_load(zp2_n64_to_pc(kOverlays[2].start), kOverlays[2].loadSize), 1);
        sLog.clear();
        Zp2SetLogSink(Capture, nullptr);
        // Called twice to show that the line is logged once; by the second setup the overlay is no
        // longer live.
        func_80063650();
        func_80063650();
        Zp2SetLogSink(nullptr, nullptr);
        CHILD_CHECK(check, sLog == "[zp2] overlay 800E6E40's area is heap now\n");
        CHILD_CHECK(check, !Zp2OverlayLive(2));
        // A stored or LZSS unpack into a block there says so too.
        for (uint32_t n : {0u, 1u}) {
            check.Case(n == 0 ? "COPY" : "LZSS");
            zp2_overlay_load(zp2_n64_to_pc(kOverlays[2].start), kOverlays[2].loadSize);
            // The load reset the area: the free list and the table again.
            SetFreeBlocks({{0, kAreaSize - 64}});
            // Reads the 64 bytes of entries after the header back to where D_80092D38 still
            // points, since the overlay load reset the area and the unpack needs its entry there.
            func_8005AB80(D_8004B658 + 8, 64, D_80092D38);
            sLog.clear();
            Zp2SetLogSink(Capture, nullptr);
            CHILD_CHECK(check, func_80063B0C(n) != 0);
            Zp2SetLogSink(nullptr, nullptr);
            // The asset's conversion may report it after that.
            CHILD_CHECK(check, sLog.starts_with("[zp2] overlay 800E6E40's area is heap now\n"));
            CHILD_CHECK(check, !Zp2OverlayLive(2));
        }
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(TreeFile, OffsetsBecomeAddressesAndTheRestStays) {
    struct Case {
        const char* name;
        int rangeExtra;
        int damagedVariant;  // whose glyph count claims one more; -1 none
    };
    const Case cases[] = {
        {"a whole file", 0, -1},
        {"a range table running past the end", 1000, -1},
        {"a glyph table running past the end", 0, 1},
    };
    for (const Case& c : cases) {
        auto ranges = restest::TreeShape();
        if (c.damagedVariant >= 0) ranges[0].variants[c.damagedVariant].countExtra = 600;
        const zp2test::BuiltTree tree = zp2test::BuildTree(ranges, 0x4321, c.rangeExtra);
        restest::Placed p = restest::Place(zp2test::BuildArchive({}), tree);
        sTreeRom = p.treeRom;
        sTree = &tree;
        auto r = OnFixtures(p, [&](ChildChecks& check) {
            const uint32_t heapTop = D_80090CF8;
            // Guard bytes after the file's block.
            std::memset(GamePtr(heapTop), 0xEE, tree.bytes.size() + 64);
            zp2test::ClearWatchedCalls();
            func_80063CD8();
            const uint32_t file = D_801823E8;
            CHILD_CHECK_EQ(check, file, heapTop);
            // The words expected to become addresses depend on the damage. A bad range table stops
            // the walk after the header's own word; a bad glyph table loses just that variant's
            // glyph words, and the other variants' words are still changed. A word left out must
            // keep its offset.
            std::vector<uint32_t> words = restest::AllTreeWords(tree);
            if (c.rangeExtra) words = {tree.headerWord};
            if (c.damagedVariant >= 0)
                for (uint32_t at : tree.glyphWords[c.damagedVariant]) words.erase(std::find(words.begin(), words.end(), at));
            CHILD_CHECK(check, restest::At(file, tree.bytes.size()) == restest::TreeWant(tree, file, words));
            // The block is the file rounded up to 16 bytes, so at least 49 of the 64 guard bytes
            // lie past it and must stay 0xEE.
            const uint32_t block = (tree.bytes.size() + 15) & ~15u;
            for (uint32_t i = block; i < tree.bytes.size() + 64; ++i) CHILD_CHECK_EQ(check, GamePtr<uint8_t>(file)[i], 0xEE);
            CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_80063F18").size(), 1);
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << r.err;
    }
}

TEST(TreeFile, TextLayoutResetWritesEachWordAtItsWidth) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        auto* state = GamePtr<uint8_t>(GameWord(&D_80182E74) - 0xC);  // 0x80182E68
        auto* queue = GamePtr<uint8_t>(GameWord(&D_801823F8) - 0x8);  // 0x801823F0
        // Both regions are filled with 0xEE so that the check can tell a word written as 0 from
        // one left alone.
        std::memset(state, 0xEE, 0x40);
        std::memset(queue, 0xEE, 0x70);
        zp2test::ClearWatchedCalls();
        func_80063C08();
        auto calls = zp2test::WatchedCalls();
        const std::vector<std::pair<std::string, uint64_t>> want = {
            {"func_80063E2C", 0}, {"func_80063E4C", 8}, {"func_80063EF4", 0}, {"func_80063F18", 1}};
        CHILD_CHECK_EQ(check, calls.size(), want.size());
        for (size_t i = 0; i < calls.size() && i < want.size(); ++i) {
            CHILD_CHECK(check, calls[i].name == want[i].first);
            CHILD_CHECK_EQ(check, calls[i].args[0], want[i].second);
        }
        struct Word {
            uint32_t n64;
            uint32_t width;
            uint32_t value;
        };
        // The width matters as much as the value: the byte at 0x80182E9C is followed by bytes that
        // must stay 0xEE, so a wider write there would fail.
        const Word words[] = {
            {0x80182E74, 2, 0}, {0x80182E76, 2, 0}, {0x80182E78, 4, 0}, {0x80182E7C, 4, 0}, {0x80182E80, 4, 0},
            {0x80182E90, 2, 240}, {0x80182E92, 2, 320}, {0x80182E94, 2, 0}, {0x80182E96, 2, 0}, {0x80182E9C, 1, 2},
            {0x801823F8, 4, 0xFF00FF}, {0x801823FC, 4, 0xFF00FF}, {0x80182400, 4, 0xFFFFFFFF}, {0x8018240C, 2, 1},
            {0x80182414, 2, 0}, {0x80182458, 2, 0},
        };
        auto checkRange = [&](uint8_t* base, uint32_t baseN64, uint32_t n) {
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t a = baseN64 + i;
                const Word* w = nullptr;
                for (const Word& x : words)
                    if (a >= x.n64 && a < x.n64 + x.width) w = &x;
                check.Case(std::to_string(a - 0x80000000));
                if (!w) {
                    CHILD_CHECK_EQ(check, base[i], 0xEE);
                    continue;
                }
                // Low byte first: 320 at width 2 is expected as 0x40, then 0x01.
                CHILD_CHECK_EQ(check, base[i], uint8_t(w->value >> (8 * (a - w->n64))));
            }
        };
        checkRange(state, 0x80182E68, 0x40);
        checkRange(queue, 0x801823F0, 0x70);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
