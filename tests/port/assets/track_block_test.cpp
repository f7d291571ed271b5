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

std::ostream& operator<<(std::ostream& o, const Zp2TrackRegion& r) {
    return o << "{0x" << std::hex << r.start << ", 0x" << r.end << ", " << std::dec << r.kind << "}";
}
std::ostream& operator<<(std::ostream& o, const Zp2LiveRange& r) {
    return o << "[0x" << std::hex << r.start << ", 0x" << r.end << ")" << std::dec;
}


namespace {

using zp2test::GetBe32;
using zp2test::TrackBlock;

uint8_t* Game(uint32_t offset) { return GamePtr<uint8_t>(zp2test::TestWord(offset)); }

std::vector<std::string> sLines;
void Capture(const char* text, size_t length, void*) { sLines.emplace_back(text, length); }

using Regions = std::vector<Zp2TrackRegion>;
using Live = std::vector<Zp2LiveRange>;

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
    EXPECT_EQ(r.regions, (Regions{{0, 0x178, 4096},
                                  {0x190, 0x1A8, 4097},
                                  {0x180, 0x190, 4096},
                                  {0x250, 0x288, 48},
                                  {0x1A8, 0x250, 56},
                                  {0x2C8, 0x400, 64},
                                  {0x28C, 0x2C8, 368}}));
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
    EXPECT_EQ(Zp2TrackRecords()[0].live, (Live{{0, 0x200}}));
    EXPECT_EQ(Zp2TrackRecords()[1].data, Game(0x1200));
    Convert(zp2test::SmallTrackBlock().bytes(), 0, 0x1000);
    ASSERT_EQ(Zp2TrackRecords().size(), 2u);
    EXPECT_EQ(Zp2TrackRecords()[0].live, (Live{{0x200, 0x400}}));
    EXPECT_EQ(Zp2TrackRecords()[1].data, Game(0x1000));
}

struct TableCase {
    const char* name;
    std::function<TrackBlock()> build;
    uint32_t header;
    Regions regions;  // empty: nothing recorded
    const char* line;
    std::function<void(const uint8_t* before, const uint8_t* after)> check;
};

void Unchanged(const uint8_t* before, const uint8_t* after, uint32_t from, uint32_t to) {
    for (uint32_t o = from; o < to; ++o) ASSERT_EQ(after[o], before[o]) << "byte 0x" << std::hex << o;
}

const std::vector<TableCase>& TableCases() {
    static const std::vector<TableCase> cases = {
        {"two fields on one offset: the first converts it",
         [] { return std::move(TrackBlock(512).Field(48, 0x180).Field(368, 0x180)); }, 0,
         {{0, 0x178, 4096}, {0x180, 0x200, 48}},
         "[zp2] track blocks: 512 bytes, 0 faces, 0 unknown tables typed 32-bit, 0 left\n",
         [](const uint8_t* b, const uint8_t* a) { EXPECT_EQ(a[0x184], b[0x185]); }},
        {"a field inside the header, one at the end and one with high bits",
         [] {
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
             EXPECT_EQ(a[0x204], b[0x207]);
             Unchanged(b, a, 0x208, 0x20A);
         }},
        {"16-bit tables of every field",
         [] {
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
             EXPECT_EQ(a[0x1CE], b[0x1CF]);
             EXPECT_EQ(a[0x1D0], b[0x1D3]);
         }},
        {"auto-typed and left tables are counted",
         [] {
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
             EXPECT_EQ(w, GameWord(zp2_n64_to_pc(0x801A3000)));
             Unchanged(b, a, 0x1A0, 0x1C0);
         }},
        {"a header at an offset: tables still count from the file's start",
         [] { return std::move(TrackBlock(0x200, 0x88).Field(64, 0x10)); }, 0x88,
         {{0x88, 0x200, 4096}, {0x10, 0x88, 64}},
         "[zp2] track blocks: 512 bytes, 0 faces, 0 unknown tables typed 32-bit, 0 left\n",
         [](const uint8_t* b, const uint8_t* a) {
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
        DropTyped(0, UINTPTR_MAX);
        sLines.clear();
        std::vector<uint8_t> before = c.build().bytes();
        const uint8_t* after = Convert(before, c.header);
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

}  // namespace
