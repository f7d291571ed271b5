// Track-block conversion and the records it leaves, in game memory: the
// tables the header names, the regions recorded, the trimming by later heap
// blocks and the game loader's own buffers, and the host-order views of
// records wherever their bytes lie.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/assets/assets.h"
#include "port/assets/track_records.h"
#include "port/log/log.h"
#include "port/romdata/romdata.h"
#include "tests/support/be_bytes.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/track_block.h"

// Kept outside the unnamed namespace so that googletest finds it by argument-dependent lookup and
// prints readable failures. Offsets print in hex and the kind in decimal, as the expectations
// below write them.
std::ostream& operator<<(std::ostream& o, const Zp2TrackRegion& r) {
    return o << "{0x" << std::hex << r.start << ", 0x" << r.end << ", " << std::dec << r.kind << "}";
}
// Prints the range as half-open: `end` is the first offset no longer live. The stream goes back to
// decimal for whatever is printed next.
std::ostream& operator<<(std::ostream& o, const Zp2LiveRange& r) {
    return o << "[0x" << std::hex << r.start << ", 0x" << r.end << ")" << std::dec;
}


namespace {

using zp2test::GetBe32;
using zp2test::TrackBlock;

// Host pointer to an offset in the test's game memory. In N64 terms offset 0x200 is the address
// 0x80400200, which the view tests below rely on.
uint8_t* Game(uint32_t offset) { return GamePtr<uint8_t>(zp2test::TestWord(offset)); }

std::vector<std::string> sLines;
void Capture(const char* text, size_t length, void*) { sLines.emplace_back(text, length); }

using Regions = std::vector<Zp2TrackRegion>;
using Live = std::vector<Zp2LiveRange>;

// The record list and the log sink are global, so each test starts and ends with no records and
// the sink is removed afterwards. Tests that loop over cases drop the records again themselves.
class TrackBlocks : public ::testing::Test {
protected:
    void SetUp() override {
        DropTyped(0, UINTPTR_MAX);
        sLines.clear();
        Zp2SetLogSink(Capture, nullptr);
    }
    void TearDown() override {
        Zp2SetLogSink(nullptr, nullptr);
        DropTyped(0, UINTPTR_MAX);
    }
    // Copies the file into game memory at `at` and converts it there.
    uint8_t* Convert(std::vector<uint8_t> bytes, uint32_t header = 0, uint32_t at = 0x1000) {
        // The conversion works on the copy in game memory, so the caller's vector keeps the
        // N64-order bytes to compare with. Offsets in the expectations count from the returned
        // pointer, not from the start of game memory.
        uint8_t* data = Game(at);
        std::memcpy(data, bytes.data(), bytes.size());
        zp2_convert_track_blk(data, uint32_t(bytes.size()), header);
        return data;
    }
};

TEST_F(TrackBlocks, SmallBlockConvertsEveryTableByItsLayout) {
    std::vector<uint8_t> want = zp2test::SmallTrackBlockConverted();
    uint8_t* data = Convert(zp2test::SmallTrackBlock().bytes());

    EXPECT_EQ(std::vector<uint8_t>(data, data + 1024), want);
    ASSERT_EQ(Zp2TrackRecords().size(), 1u);
    const Zp2TrackRecord& r = Zp2TrackRecords()[0];
    EXPECT_EQ(r.data, data);
    EXPECT_EQ(r.length, 1024u);
    // The comparison is sensitive to order, and the regions are not sorted by address: the faces
    // at 0x190 come before the grid at 0x180. A kind below 4096 is the header field that named the
    // table; 4096 marks plain words and 4097 faces. Ends fall on whole records: 7 records of 8
    // bytes from 0x250 end at 0x288, although the next table starts at 0x28C.
    EXPECT_EQ(r.regions, (Regions{{0, 0x178, 4096},
                                  {0x190, 0x1A8, 4097},
                                  {0x180, 0x190, 4096},
                                  {0x250, 0x288, 48},
                                  {0x1A8, 0x250, 56},
                                  {0x2C8, 0x400, 64},
                                  {0x28C, 0x2C8, 368}}));
    // A new record is live over its full length, including gaps between regions.
    EXPECT_EQ(r.live, (Live{{0, 1024}}));
    EXPECT_EQ(sLines, std::vector<std::string>{
                          "[zp2] track blocks: 1024 bytes, 2 faces, 0 unknown tables typed 32-bit, 0 left\n"});
    // Bytes 36 and 37 hold a 16-bit value in the first section only.
    const std::vector<uint8_t> before = zp2test::SmallTrackBlock().bytes();
    EXPECT_EQ(data[0x1A8 + 36], before[0x1A8 + 37]);
    EXPECT_EQ(data[0x1A8 + 56 + 36], before[0x1A8 + 56 + 36]);
    EXPECT_EQ(data[0x1A8 + 112 + 37], before[0x1A8 + 112 + 37]);
    // The four bytes after the seventh 8-byte record stay as they were.
    EXPECT_EQ(GetBe32(data + 0x288), GetBe32(&before[0x288]));
}

TEST_F(TrackBlocks, ALaterFileOverTheSameMemoryReplacesTheRecord) {
    Convert(zp2test::SmallTrackBlock().bytes());
    Convert(zp2test::SmallTrackBlock().bytes(), 0, 0x1200);
    ASSERT_EQ(Zp2TrackRecords().size(), 2u);
    // The second file covers 0x1200 to 0x1600 and the first 0x1000 to 0x1400, so only the first
    // 0x200 bytes of the older record survive.
    EXPECT_EQ(Zp2TrackRecords()[0].live, (Live{{0, 0x200}}));
    EXPECT_EQ(Zp2TrackRecords()[1].data, Game(0x1200));
    Convert(zp2test::SmallTrackBlock().bytes(), 0, 0x1000);
    ASSERT_EQ(Zp2TrackRecords().size(), 2u);
    // The third file covers all that was left of the first, whose record goes, and the first half
    // of the second. The second therefore moves to index 0, live from 0x200, and the new record is
    // appended after it.
    EXPECT_EQ(Zp2TrackRecords()[0].live, (Live{{0x200, 0x400}}));
    EXPECT_EQ(Zp2TrackRecords()[1].data, Game(0x1000));
}

// One file to convert and what must come of it: the regions in recorded order, the single log line
// and, where these don't say enough, a look at the bytes.
struct TableCase {
    const char* name;
    std::function<TrackBlock()> build;
    uint32_t header;
    Regions regions;  // empty: nothing recorded
    const char* line;
    // `before` is the file in N64 order and `after` the same file in game memory once converted.
    // May be null, in which case the regions and the line are the whole check.
    std::function<void(const uint8_t* before, const uint8_t* after)> check;
};

// Checks the half-open range [from, to). The assertion leaves this helper at the first differing
// byte, so a failure prints one offset instead of hundreds.
void Unchanged(const uint8_t* before, const uint8_t* after, uint32_t from, uint32_t to) {
    for (uint32_t o = from; o < to; ++o) ASSERT_EQ(after[o], before[o]) << "byte 0x" << std::hex << o;
}

// Built on the first call and shared afterwards. A table without a count runs to the next table,
// the header or the file's end, cut down to whole records. Grids and faces carry counts and are
// converted only if they fit: a 4 x 8 grid takes 4 * 8 * 4 = 0x80 bytes, so from 0x180 it fits a
// file of 0x200 bytes but not one of 0x1FC. Three faces of 12 bytes from 0x180 end at 0x1A4, and a
// fourth would not fit there.
const std::vector<TableCase>& TableCases() {
    static const std::vector<TableCase> cases = {
        {"two fields on one offset: the first converts it",
         [] { return std::move(TrackBlock(512).Field(48, 0x180).Field(368, 0x180)); }, 0,
         {{0, 0x178, 4096}, {0x180, 0x200, 48}},
         "[zp2] track blocks: 512 bytes, 0 faces, 0 unknown tables typed 32-bit, 0 left\n",
         [](const uint8_t* b, const uint8_t* a) { EXPECT_EQ(a[0x184], b[0x185]); }},
        {"a field inside the header, one at the end and one with high bits",
         [] {
             // The offsets 0x10 and 512 leave no region. The high byte of 0x05000180 is ignored,
             // which gives 0x180. From there to the next table at 0x1FF are 127 bytes, room for
             // two sections of 56, so the region ends at 0x1F0. The table at 0x1FF has one byte,
             // less than a record, and is recorded with an empty region.
             return std::move(TrackBlock(512).Field(84, 0x10).Field(64, 512).Field(56, 0x05000180).Field(92, 0x1FF));
         },
         0, {{0, 0x178, 4096}, {0x180, 0x1F0, 56}, {0x1FF, 0x1FF, 92}},
         "[zp2] track blocks: 512 bytes, 0 faces, 0 unknown tables typed 32-bit, 0 left\n",
         [](const uint8_t* b, const uint8_t* a) { Unchanged(b, a, 0x1F0, 512); }},
        {"a grid 0x10000 wide is left",
         [] { return std::move(TrackBlock(512).Field(8, 0x10000).Field(12, 0).Field(28, 0x180)); }, 0,
         {{0, 0x178, 4096}},
         "[zp2] track blocks: 512 bytes, 0 faces, 0 unknown tables typed 32-bit, 0 left\n",
         [](const uint8_t* b, const uint8_t* a) { Unchanged(b, a, 0x178, 512); }},
        {"a grid that ends at the file's end",
         [] { return std::move(TrackBlock(512).Field(8, 4).Field(12, 8).Field(28, 0x180)); }, 0,
         {{0, 0x178, 4096}, {0x180, 0x200, 4096}},
         "[zp2] track blocks: 512 bytes, 0 faces, 0 unknown tables typed 32-bit, 0 left\n",
         [](const uint8_t* b, const uint8_t* a) { EXPECT_EQ(a[0x1FF], b[0x1FC]); }},
        {"a grid one word too long is left",
         [] { return std::move(TrackBlock(0x1FC).Field(8, 4).Field(12, 8).Field(28, 0x180)); }, 0,
         {{0, 0x178, 4096}},
         "[zp2] track blocks: 508 bytes, 0 faces, 0 unknown tables typed 32-bit, 0 left\n", nullptr},
        {"faces that end at the file's end", [] { return std::move(TrackBlock(0x1A4).Field(80, 0x180).Field(88, 3)); },
         0, {{0, 0x178, 4096}, {0x180, 0x1A4, 4097}},
         "[zp2] track blocks: 420 bytes, 3 faces, 0 unknown tables typed 32-bit, 0 left\n", nullptr},
        {"faces one record too many are left", [] { return std::move(TrackBlock(0x1A4).Field(80, 0x180).Field(88, 4)); },
         0, {{0, 0x178, 4096}},
         "[zp2] track blocks: 420 bytes, 4 faces, 0 unknown tables typed 32-bit, 0 left\n",
         [](const uint8_t* b, const uint8_t* a) { Unchanged(b, a, 0x178, 0x1A4); }},
        {"the last table reaches the file's end, its odd bytes kept",
         [] { return std::move(TrackBlock(0x20A).Field(92, 0x180)); }, 0, {{0, 0x178, 4096}, {0x180, 0x208, 92}},
         "[zp2] track blocks: 522 bytes, 0 faces, 0 unknown tables typed 32-bit, 0 left\n",
         [](const uint8_t* b, const uint8_t* a) {
             // From 0x180 to 0x20A are 138 bytes, which hold 34 whole words and end at 0x208. This
             // is the last of those words, reversed as a unit; the two bytes after it are too few
             // for another.
             EXPECT_EQ(a[0x204], b[0x207]);
             Unchanged(b, a, 0x208, 0x20A);
         }},
        {"16-bit tables of every field",
         [] {
             // Each table ends where the next begins, so the offsets alone fix the sizes. Field 84
             // is set last here yet its region comes right after the header's, because the regions
             // don't follow the order of the offsets.
             return std::move(TrackBlock(0x200)
                                  .Field(352, 0x180)
                                  .Field(356, 0x190)
                                  .Field(360, 0x1A0)
                                  .Field(364, 0x1B0)
                                  .Field(372, 0x1C0)
                                  .Field(84, 0x1D0));
         },
         0,
         {{0, 0x178, 4096},
          {0x1D0, 0x200, 84},
          {0x180, 0x190, 352},
          {0x190, 0x1A0, 356},
          {0x1A0, 0x1B0, 360},
          {0x1B0, 0x1C0, 364},
          {0x1C0, 0x1D0, 372}},
         "[zp2] track blocks: 512 bytes, 0 faces, 0 unknown tables typed 32-bit, 0 left\n",
         [](const uint8_t* b, const uint8_t* a) {
             // Field 372 swaps bytes in pairs up to its last value, while field 84, directly
             // behind it, reverses groups of four. The two checks tell the widths apart at the
             // boundary.
             EXPECT_EQ(a[0x1CE], b[0x1CF]);
             EXPECT_EQ(a[0x1D0], b[0x1D3]);
         }},
        {"auto-typed and left tables are counted",
         [] {
             // Both tables hold eight words and differ only in content: N64 addresses in the
             // first, the numbers 1 to 8 in the second. Only the first is typed as words; the
             // second keeps its bytes and gets kind 4098.
             TrackBlock t(0x1C0);
             t.Field(32, 0x180).Field(40, 0x1A0);
             for (uint32_t i = 0; i < 8; ++i) t.Be32(0x180 + 4 * i, 0x801A3000).Be32(0x1A0 + 4 * i, i + 1);
             return t;
         },
         0, {{0, 0x178, 4096}, {0x180, 0x1A0, 4096}, {0x1A0, 0x1C0, 4098}},
         "[zp2] track blocks: 448 bytes, 0 faces, 1 unknown tables typed 32-bit, 1 left\n",
         [](const uint8_t* b, const uint8_t* a) {
             uint32_t w;
             std::memcpy(&w, a + 0x180, 4);
             // An address in an auto-typed table is not just byte-swapped: the stored word is the
             // game word of the place that 0x801A3000 maps to.
             EXPECT_EQ(w, GameWord(zp2_n64_to_pc(0x801A3000)));
             Unchanged(b, a, 0x1A0, 0x1C0);
         }},
        {"a header at an offset: tables still count from the file's start",
         [] { return std::move(TrackBlock(0x200, 0x88).Field(64, 0x10)); }, 0x88,
         {{0x88, 0x200, 4096}, {0x10, 0x88, 64}},
         "[zp2] track blocks: 512 bytes, 0 faces, 0 unknown tables typed 32-bit, 0 left\n",
         [](const uint8_t* b, const uint8_t* a) {
             // Offset 0x10 counted from the header would be 0x98, inside the header itself.
             // Counted from the file's start it is a table that ends where the header begins, at
             // 0x88.
             EXPECT_EQ(a[0x10], b[0x11]);
             Unchanged(b, a, 0, 0x10);
         }},
        // The console compared these in 32 bits, where they wrap.
        {"12 faces times a huge count wraps to 0x80",
         [] { return std::move(TrackBlock(0x200).Field(80, 0x180).Field(88, 0x15555560)); }, 0, {{0, 0x178, 4096}},
         "[zp2] track blocks: 512 bytes, 357913952 faces, 0 unknown tables typed 32-bit, 0 left\n",
         [](const uint8_t* b, const uint8_t* a) { Unchanged(b, a, 0x178, 0x200); }},
        {"a 0x8000 x 0x8000 grid wraps to 0 bytes",
         [] { return std::move(TrackBlock(0x200).Field(8, 0x8000).Field(12, 0x8000).Field(28, 0x180)); }, 0,
         {{0, 0x178, 4096}}, "[zp2] track blocks: 512 bytes, 0 faces, 0 unknown tables typed 32-bit, 0 left\n",
         [](const uint8_t* b, const uint8_t* a) { Unchanged(b, a, 0x178, 0x200); }},
        {"a grid past the file's end",
         [] { return std::move(TrackBlock(0x200).Field(8, 1).Field(12, 1).Field(28, 0x204)); }, 0, {{0, 0x178, 4096}},
         "[zp2] track blocks: 512 bytes, 0 faces, 0 unknown tables typed 32-bit, 0 left\n", nullptr},
        {"a header one byte short", [] { return TrackBlock(0x200, 0x89); }, 0x89, {},
         "[zp2] track blocks: header at 89 outside 200 bytes\n",
         [](const uint8_t* b, const uint8_t* a) { Unchanged(b, a, 0, 0x200); }},
        {"a header offset near 2^32", [] { return TrackBlock(0x200); }, 0xFFFFFF00, {},
         "[zp2] track blocks: header at FFFFFF00 outside 200 bytes\n",
         [](const uint8_t* b, const uint8_t* a) { Unchanged(b, a, 0, 0x200); }},
    };
    return cases;
}

TEST_F(TrackBlocks, TableCases) {
    for (const TableCase& c : TableCases()) {
        SCOPED_TRACE(c.name);
        // Every case converts at the same address, so the records are dropped and the lines
        // cleared to keep one case's results out of the next.
        DropTyped(0, UINTPTR_MAX);
        sLines.clear();
        std::vector<uint8_t> before = c.build().bytes();
        const uint8_t* after = Convert(before, c.header);
        // A rejected header leaves no record at all, whereas a rejected table only lacks its
        // region and the header's region stays.
        if (c.regions.empty()) {
            EXPECT_TRUE(Zp2TrackRecords().empty());
        } else {
            ASSERT_EQ(Zp2TrackRecords().size(), 1u);
            EXPECT_EQ(Zp2TrackRecords()[0].regions, c.regions);
        }
        EXPECT_EQ(sLines, std::vector<std::string>{c.line});
        if (c.check) c.check(before.data(), after);
    }
}

// The record trimming, step by step over one record of 0x1000 bytes.
TEST_F(TrackBlocks, HeapBlocksTrimTheLiveRangesTheyCover) {
    // The steps of a sequence build on each other: `live` is what remains after this step and all
    // those before it. The offsets count from the record's start.
    struct Step {
        const char* name;
        std::function<void(uintptr_t d)> act;
        Live live;  // empty: the record is gone
    };
    // Ranges are half-open, so a block that merely touches a live range leaves it alone: 16 bytes
    // from 0x7F0 end at 0x800, where the range starts. With 0x20 bytes the block ends at 0x810 and
    // the range loses its first 0x10. A cut from 0xFFF takes a single byte. A cut across a gap,
    // 0x300 to 0x900, shortens both neighbours, and a record goes away with its last live byte.
    const std::vector<std::vector<Step>> sequences = {
        {
            {"the middle splits it", [](uintptr_t d) { DropTyped(d + 0x400, d + 0x800); }, {{0, 0x400}, {0x800, 0x1000}}},
            {"from before the start", [](uintptr_t d) { DropTyped(d - 0x10, d + 0x500); }, {{0x800, 0x1000}}},
            {"a 0-byte heap block", [](uintptr_t d) { zp2_heap_alloc(GamePtr(uint32_t(d + 0x900)), 0); },
             {{0x800, 0x1000}}},
            {"a heap block just after the end", [](uintptr_t d) { zp2_heap_alloc(GamePtr(uint32_t(d + 0x1000)), 16); },
             {{0x800, 0x1000}}},
            {"a heap block just before a live range",
             [](uintptr_t d) { zp2_heap_alloc(GamePtr(uint32_t(d + 0x7F0)), 16); }, {{0x800, 0x1000}}},
            {"a heap block over its first bytes", [](uintptr_t d) { zp2_heap_alloc(GamePtr(uint32_t(d + 0x7F0)), 0x20); },
             {{0x810, 0x1000}}},
            {"the whole range removes it", [](uintptr_t d) { DropTyped(d, d + 0x1000); }, {}},
        },
        {
            {"the middle splits it", [](uintptr_t d) { DropTyped(d + 0x400, d + 0x800); }, {{0, 0x400}, {0x800, 0x1000}}},
            {"a range over both pieces' inner ends", [](uintptr_t d) { DropTyped(d + 0x300, d + 0x900); },
             {{0, 0x300}, {0x900, 0x1000}}},
            {"past the end", [](uintptr_t d) { DropTyped(d + 0xFFF, d + 0x2000); }, {{0, 0x300}, {0x900, 0xFFF}}},
            {"a heap block over all of it", [](uintptr_t d) { zp2_heap_alloc(GamePtr(uint32_t(d - 16)), 0x1020); }, {}},
        },
    };
    for (const auto& steps : sequences) {
        DropTyped(0, UINTPTR_MAX);
        // Far enough into game memory that the steps reaching 0x10 bytes before the record still
        // point into it.
        uint8_t* data = Game(0x8000);
        const auto d = reinterpret_cast<uintptr_t>(data);
        // Kind 1 records plain bytes as one region, so the trimming can be watched without
        // building a file.
        zp2_heap_kind(data, 0x1000, 1);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.act(d);
            if (step.live.empty()) {
                EXPECT_TRUE(Zp2TrackRecords().empty());
            } else {
                ASSERT_EQ(Zp2TrackRecords().size(), 1u);
                EXPECT_EQ(Zp2TrackRecords()[0].live, step.live);
                // Trimming narrows `live` only. The regions go on describing the layout of the
                // whole record, even where its bytes are no longer live.
                EXPECT_EQ(Zp2TrackRecords()[0].regions, (Regions{{0, 0x1000, 4098}}));
            }
        }
    }
}

TEST_F(TrackBlocks, OwnBuffersAreRecordedByTheirKind) {
    struct KindCase {
        void* address;
        uint32_t length, kind;
        Regions regions;  // empty: nothing recorded
    };
    // The region is cut to whole units of the kind: 30 bytes hold one 16-byte vertex (16) or two
    // 12-byte records (24), and 31 bytes hold fifteen 16-bit values (30). Eleven bytes are too
    // short for a 12-byte record but are still recorded, with an empty region. The unknown kinds 0
    // and 5, a null address and a zero length record nothing.
    const KindCase cases[] = {
        {Game(0x100), 30, 1, {{0, 30, 4098}}}, {Game(0x100), 30, 2, {{0, 30, 4101}}},
        {Game(0x100), 30, 3, {{0, 16, 4099}}}, {Game(0x100), 30, 4, {{0, 24, 4100}}},
        {Game(0x100), 11, 4, {{0, 0, 4100}}},  {Game(0x100), 31, 2, {{0, 30, 4101}}},
        {Game(0x100), 30, 0, {}},              {Game(0x100), 30, 5, {}},
        {nullptr, 30, 1, {}},                  {Game(0x100), 0, 1, {}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.length << " bytes");
        DropTyped(0, UINTPTR_MAX);
        zp2_heap_kind(c.address, c.length, c.kind);
        if (c.regions.empty()) {
            EXPECT_TRUE(Zp2TrackRecords().empty());
            continue;
        }
        ASSERT_EQ(Zp2TrackRecords().size(), 1u);
        EXPECT_EQ(Zp2TrackRecords()[0].data, c.address);
        // The length and the live range keep the size passed in; only the region is rounded down.
        EXPECT_EQ(Zp2TrackRecords()[0].length, c.length);
        EXPECT_EQ(Zp2TrackRecords()[0].regions, c.regions);
        EXPECT_EQ(Zp2TrackRecords()[0].live, (Live{{0, c.length}}));
    }
    // A buffer over part of a converted file trims the file's record.
    DropTyped(0, UINTPTR_MAX);
    Convert(zp2test::SmallTrackBlock().bytes());
    // 0x1100 is offset 0x100 of the file at 0x1000, so the buffer cuts 0x100 to 0x120 out of the
    // older record and gets a record of its own behind it.
    zp2_heap_kind(Game(0x1100), 0x20, 2);
    ASSERT_EQ(Zp2TrackRecords().size(), 2u);
    EXPECT_EQ(Zp2TrackRecords()[0].live, (Live{{0, 0x100}, {0x120, 0x400}}));
    EXPECT_EQ(Zp2TrackRecords()[1].data, Game(0x1100));
}

// Copies the view out, since its buffer can be filled again by a later call. `n` must not exceed
// what was asked for: 56 bytes with flag 0, 16 with flag 1.
std::vector<uint8_t> ViewBytes(const void* view, uint32_t n) {
    const auto* p = static_cast<const uint8_t*>(view);
    return std::vector<uint8_t>(p, p + n);
}
// A 16-byte view: four host-order words of the N64-order bytes.
std::vector<uint8_t> Words16(const std::vector<uint8_t>& be) {
    // Reads exactly 16 bytes, so `be` must hold at least that many.
    std::vector<uint8_t> out(16);
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t w = GetBe32(&be[4 * i]);
        std::memcpy(&out[4 * i], &w, 4);
    }
    return out;
}
// Takes exactly one section of 56 N64-order bytes and gives it in host order, the form a view with
// flag 0 has.
std::vector<uint8_t> Section(const std::vector<uint8_t>& be) {
    std::vector<uint8_t> out = be;
    zp2test::ApplyLayout(out.data(), 56, 1, zp2test::SectionLayout());
    return out;
}
// Does no bounds check: `at + n` must stay within the vector.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, uint32_t at, uint32_t n) {
    return std::vector<uint8_t>(b.begin() + at, b.begin() + at + n);
}
// Stores a word as running game code would, in host order, in contrast to the N64-order words of a
// file. The memcpy allows any alignment.
void PutHost32(void* at, uint32_t v) { std::memcpy(at, &v, 4); }
// Writes the high byte first whatever the host's order: 0x12345678 becomes 12 34 56 78.
std::vector<uint8_t> BeWords(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words) out.insert(out.end(), {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)});
    return out;
}

TEST_F(TrackBlocks, SectionsInsideTheSectionTableAreTheirOwnView) {
    uint8_t* d = Convert(zp2test::SmallTrackBlock().bytes());
    // These are the starts of the three sections, 56 bytes apart. The conversion already left them
    // in the wanted layout, so the address itself is returned and no buffer is used.
    for (uint32_t at : {0x1A8u, 0x1E0u, 0x218u}) EXPECT_EQ(zp2_stray_view(d + at, 0), d + at) << std::hex << at;
    // Once the heap took the table, the bytes are no longer known as sections.
    DropTyped(reinterpret_cast<uintptr_t>(d + 0x1E0), reinterpret_cast<uintptr_t>(d + 0x1E1));
    // Losing one byte is enough to stop the direct answer for the section that contains it. The
    // next section is still fully live and keeps its own address.
    EXPECT_NE(zp2_stray_view(d + 0x1E0, 0), d + 0x1E0);
    EXPECT_EQ(zp2_stray_view(d + 0x218, 0), d + 0x218);
}

TEST_F(TrackBlocks, ViewsAcrossTablesAreTheOriginalBytesConverted) {
    const std::vector<uint8_t> be = zp2test::SmallTrackBlock().bytes();
    uint8_t* d = Convert(be);
    struct ViewCase {
        const char* name;
        uint32_t at, flag;
        std::vector<uint8_t> want;
    };
    // Each range mixes layouts or starts off a record. The section at 0x234 leaves its table at
    // 0x250; the one at 0x270 crosses the 8-byte records, the four raw bytes at 0x288 and the
    // 20-byte records from 0x28C. The 16 bytes at 0x198 are the last word of one face and the
    // whole of the next. The view must undo each table's own conversion before applying the wanted
    // one, so the expectations start from the untouched file.
    const ViewCase cases[] = {
        {"a section over the table's end", 0x250 - 28, 0, Section(Slice(be, 0x250 - 28, 56))},
        {"a section between two records", 0x1A8 + 4, 0, Section(Slice(be, 0x1A8 + 4, 56))},
        {"a section over the unconverted tail of the 8-byte records", 0x270, 0, Section(Slice(be, 0x270, 56))},
        {"16 bytes over two faces", 0x198, 1, Words16(Slice(be, 0x198, 16))},
        {"16 bytes of 20-byte records", 0x28C + 12, 1, Words16(Slice(be, 0x28C + 12, 16))},
        {"16 bytes at the end of the 16-bit table", 0x3F0, 1, Words16(Slice(be, 0x3F0, 16))},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        void* view = zp2_stray_view(d + c.at, c.flag);
        // The bytes in place are in another layout, so the answer has to be a separate buffer.
        EXPECT_NE(view, d + c.at);
        EXPECT_EQ(ViewBytes(view, uint32_t(c.want.size())), c.want);
    }
}

TEST_F(TrackBlocks, WordTablesAnswerInN64Terms) {
    TrackBlock t = zp2test::SmallTrackBlock();
    // Field 84 adds a table of words from 0x300 to the file's end. Two of its words are replaced
    // by addresses in game memory, one at 0x310 and one in the file's last word.
    t.Field(84, 0x300).Be32(0x310, zp2test::TestWord(0x200)).Be32(0x3FC, zp2test::TestWord(0x204));
    const std::vector<uint8_t> be = t.bytes();
    uint8_t* d = Convert(be);
    // Two host-order words right behind the 1024-byte file, outside its record, for the view that
    // runs over the end.
    PutHost32(d + 0x400, zp2test::TestWord(0x300));
    PutHost32(d + 0x404, 0x12345678);

    // Both addresses are a multiple of 16 bytes from the table's start at 0x300, so the words are
    // answered where they lie.
    EXPECT_EQ(zp2_stray_view(d + 0x310, 1), d + 0x310);
    EXPECT_EQ(zp2_stray_view(d + 0x3F0, 1), d + 0x3F0);
    // The N64-terms value of a word taken from the original file, for the words that were not set
    // to a known address.
    auto n64 = [&](uint32_t at) { return zp2_n64_word(GetBe32(&be[at])); };
    // 0x30C is 12 bytes into a 16-byte record, so a buffer is filled. Its second word is the
    // address from 0x310, given back as 0x80400200 and not as the game's own word.
    EXPECT_EQ(ViewBytes(zp2_stray_view(d + 0x30C, 1), 16),
              Words16(BeWords({n64(0x30C), 0x80400200, n64(0x314), n64(0x318)})));
    // Half past the file's end: the words there are read as they are.
    EXPECT_EQ(ViewBytes(zp2_stray_view(d + 0x3F8, 1), 16),
              Words16(BeWords({n64(0x3F8), 0x80400204, 0x80400300, 0x12345678})));
    // Not at a whole record from the table's start, and not a section table.
    EXPECT_NE(zp2_stray_view(d + 0x304, 1), d + 0x304);
    // Flag 0 asks for a section, so a table of words is never the direct answer, even at its very
    // start.
    EXPECT_NE(zp2_stray_view(d + 0x300, 0), d + 0x300);
}

TEST_F(TrackBlocks, WordsOutsideEveryRecordAnswerInN64Terms) {
    // No record covers this place, so the words are taken to be in host order as the game stored
    // them.
    uint8_t* q = Game(0x3000);
    PutHost32(q, zp2test::TestWord(0x100));
    PutHost32(q + 4, 0x12345678);
    PutHost32(q + 8, 0);
    // The same kind of address with its top bit cleared. The view must translate it too, while 0
    // and 0x12345678 come through unchanged.
    PutHost32(q + 12, zp2test::TestWord(0x104) & 0x7FFFFFFF);
    PutHost32(q + 16, 0xA1B2C3D4);
    const uint32_t physical = zp2_n64_word(zp2test::TestWord(0x104) & 0x7FFFFFFF);
    EXPECT_EQ(ViewBytes(zp2_stray_view(q, 1), 16), Words16(BeWords({0x80400100, 0x12345678, 0, physical})));
    // At q + 2 each word is translated at its own aligned place first, and only then are the 16
    // bytes cut out. The first word of the view joins the end of 0x80400100 to the start of
    // 0x12345678 and is 0x01001234. The fifth word supplies the last two bytes.
    std::vector<uint8_t> shifted = BeWords({0x80400100, 0x12345678, 0, physical, 0xA1B2C3D4});
    EXPECT_EQ(ViewBytes(zp2_stray_view(q + 2, 1), 16), Words16(Slice(shifted, 2, 16)));
}

TEST_F(TrackBlocks, OwnBuffersAnswerByTheirLayout) {
    uint8_t* b = Game(0x5000);
    // `fill` writes the buffer the way the game would, in host order, and `want` gives the same
    // content in N64 order. The view has to bridge the two by the kind alone.
    struct OwnCase {
        const char* name;
        uint32_t kind, length;
        std::function<void()> fill;
        std::vector<uint8_t> want;  // the view's N64-order bytes
    };
    const OwnCase cases[] = {
        {"bytes", 1, 16, [b] { for (uint32_t i = 0; i < 16; ++i) b[i] = uint8_t(0xF0 + i); },
         BeWords({0xF0F1F2F3, 0xF4F5F6F7, 0xF8F9FAFB, 0xFCFDFEFF})},
        {"16-bit values", 2, 16,
         [b] {
             // Host-order values: the view's first word joins 0 and 1 to 0x00000001, the earlier
             // value in the high half.
             for (uint16_t i = 0; i < 8; ++i) std::memcpy(b + 2 * i, &i, 2);
         },
         BeWords({0x00000001, 0x00020003, 0x00040005, 0x00060007})},
        {"vertices", 3, 16,
         [b] {
             // A vertex is six 16-bit values followed by four single bytes. The values are swapped
             // in pairs, while the bytes keep their order and read as 0x09080706.
             for (uint16_t i = 0; i < 6; ++i) {
                 const uint16_t v = uint16_t(i + 1);
                 std::memcpy(b + 2 * i, &v, 2);
             }
             b[12] = 9, b[13] = 8, b[14] = 7, b[15] = 6;
         },
         BeWords({0x00010002, 0x00030004, 0x00050006, 0x09080706})},
        {"12-byte records with addresses", 4, 24,
         [b] {
             // A record here is four single bytes and two words, the first word an address that
             // must come back as 0x80400010. The view's last four bytes, 1 to 4, already belong to
             // the second record and are read as bytes again.
             b[0] = 0xAA, b[1] = 0xBB, b[2] = 0xCC, b[3] = 0xDD;
             PutHost32(b + 4, zp2test::TestWord(0x10));
             PutHost32(b + 8, 7);
             b[12] = 1, b[13] = 2, b[14] = 3, b[15] = 4;
         },
         BeWords({0xAABBCCDD, 0x80400010, 7, 0x01020304})},
    };
    for (const OwnCase& c : cases) {
        SCOPED_TRACE(c.name);
        DropTyped(0, UINTPTR_MAX);
        c.fill();
        zp2_heap_kind(b, c.length, c.kind);
        EXPECT_EQ(ViewBytes(zp2_stray_view(b, 1), 16), Words16(c.want));
    }
}

TEST_F(TrackBlocks, TheSeventeenthViewReusesTheFirstBuffer) {
    uint8_t* d = Convert(zp2test::SmallTrackBlock().bytes());
    std::vector<void*> views;
    // 0x234 is in the middle of a section, so every call has to fill a buffer. There are sixteen
    // of them, used in turn: views 0 to 15 are distinct, and the next call comes round to the
    // first. A caller can thus hold a view over fifteen further buffered calls.
    for (int i = 0; i < 17; ++i) views.push_back(zp2_stray_view(d + 0x234, 0));
    EXPECT_EQ(views[16], views[0]);
    for (int i = 1; i < 16; ++i)
        for (int j = 0; j < i; ++j) EXPECT_NE(views[i], views[j]) << i << " " << j;
    // The game's route code keeps the view as a 32-bit word.
    EXPECT_LT(reinterpret_cast<uintptr_t>(views[0]), uintptr_t{1} << 32);
    // Direct answers leave the ring where it is.
    EXPECT_EQ(zp2_stray_view(d + 0x1A8, 0), d + 0x1A8);
    // The seventeenth call used the first buffer, so the second is next. Had the direct answer
    // above taken a turn, this would be views[2].
    EXPECT_EQ(zp2_stray_view(d + 0x234, 0), views[1]);
}

// Runs without the fixture, on a game thread with its own core, so that real allocations from the
// general heap do the trimming. The checks inside use the CHILD_ forms, and their outcome is read
// from the exit code at the end.
TEST(TrackBlocksOnTheHeap, AGeneralHeapBlockOverAFileDropsItsRange) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        // The file is placed at the heap's base, where the first allocation below will land.
        uint8_t* data = GamePtr<uint8_t>(zp2test::GameCore::HeapBase());
        const std::vector<uint8_t> be = zp2test::SmallTrackBlock().bytes();
        std::memcpy(data, be.data(), be.size());
        zp2_convert_track_blk(data, 1024, 0);
        CHILD_EXPECT_EQ(Zp2TrackRecords().size(), 1u);
        // This block takes offsets 0 to 0x100 of the file, so the record stays with the rest live
        // and the section at 0x1A8 is still answered directly.
        CHILD_EXPECT_EQ(func_8004D4A8(0x100), GameWord(data));
        CHILD_EXPECT_EQ(Zp2TrackRecords().size(), 1u);
        CHILD_EXPECT(Zp2TrackRecords()[0].live == (Live{{0x100, 0x400}}));
        CHILD_EXPECT(zp2_stray_view(data + 0x1A8, 0) == data + 0x1A8);
        // This block follows at 0x100 and its 0x300 bytes end at 0x400, the file's end. Nothing is
        // left live, so the record goes and the same address is answered from a buffer.
        CHILD_EXPECT_EQ(func_8004D434(0x300), GameWord(data) + 0x100);
        CHILD_EXPECT(Zp2TrackRecords().empty());
        CHILD_EXPECT(zp2_stray_view(data + 0x1A8, 0) != data + 0x1A8);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
