// Track-block conversion under AddressSanitizer, over buffers exactly as long
// as the file: header, counts and sizes that would reach past the file must
// leave it alone, and records at any alignment convert the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "port/assets/assets.h"
#include "port/assets/track_records.h"
#include "port/log/log.h"
#include "tests/support/track_block.h"

namespace {

using zp2test::TrackBlock;

// Filled by Capture while ConvertExact has the sink installed, and cleared at the start of each
// run, so it holds the lines of the latest conversion alone.
std::vector<std::string> sLines;
void Capture(const char* text, size_t length, void*) { sLines.emplace_back(text, length); }

// The file in a heap block of its own length, converted there.
std::vector<uint8_t> ConvertExact(const std::vector<uint8_t>& file, uint32_t header, size_t* records = nullptr) {
    // The record list outlives a test, so records left by an earlier conversion would be counted
    // in `records`.
    DropTyped(0, UINTPTR_MAX);
    sLines.clear();
    // The allocation has no spare bytes, so the first read or write at file.size() already leaves
    // the block and AddressSanitizer reports it.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[file.size()]);
    std::memcpy(exact.get(), file.data(), file.size());
    Zp2SetLogSink(Capture, nullptr);
    zp2_convert_track_blk(exact.get(), uint32_t(file.size()), header);
    Zp2SetLogSink(nullptr, nullptr);
    // The count has to be taken before the drop below empties the list. That drop in turn must
    // come before the return, which frees the block the record describes.
    if (records) *records = Zp2TrackRecords().size();
    std::vector<uint8_t> out(exact.get(), exact.get() + file.size());
    DropTyped(0, UINTPTR_MAX);
    return out;
}

TEST(TrackBlocksExact, SizesThatWouldWrapLeaveTheirTablesAlone) {
    struct WrapCase {
        const char* name;
        TrackBlock block;
        uint32_t header;
        size_t records;
        const char* line;
    };
    // Each size or offset looks harmless once cut to 32 bits: 12 * 0x15555560 is 0x100000080,
    // which wraps to 0x80, and 0x8000 * 0x8000 cells of 4 bytes wrap to 0. A header at 0xFFFFFF00
    // would end at 0x78. The header at 0x88 is 0x178 bytes long and ends exactly at 0x200, so it
    // is still converted.
    const WrapCase cases[] = {
        {"12 x 0x15555560 faces", std::move(TrackBlock(0x200, 0x88).Field(80, 0x40).Field(88, 0x15555560)), 0x88, 1,
         "[zp2] track blocks: 512 bytes, 357913952 faces, 0 unknown tables typed 32-bit, 0 left\n"},
        {"a 0x8000 x 0x8000 grid", std::move(TrackBlock(0x200, 0x88).Field(8, 0x8000).Field(12, 0x8000).Field(28, 0x40)), 0x88,
         1, "[zp2] track blocks: 512 bytes, 0 faces, 0 unknown tables typed 32-bit, 0 left\n"},
        {"a grid 4 bytes past the end", std::move(TrackBlock(0x200, 0x88).Field(8, 1).Field(12, 1).Field(28, 0x204)), 0x88, 1,
         "[zp2] track blocks: 512 bytes, 0 faces, 0 unknown tables typed 32-bit, 0 left\n"},
        {"a header offset near 2^32", TrackBlock(0x200), 0xFFFFFF00, 0,
         "[zp2] track blocks: header at FFFFFF00 outside 200 bytes\n"},
        {"a header past the end", TrackBlock(0x200), 0x201, 0, "[zp2] track blocks: header at 201 outside 200 bytes\n"},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> before = TrackBlock(c.block).bytes();
        size_t records = 0;
        std::vector<uint8_t> after = ConvertExact(before, c.header, &records);
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(sLines, std::vector<std::string>{c.line});
        // Only the header, when it fits, is converted.
        if (c.records)
            zp2test::ValuesToHost(&before[c.header], zp2test::kTrackHeaderBytes / 4, 4);
        // When a record is expected, `before` has had its own header swapped by now, so one
        // comparison covers both the converted header and every byte that had to stay.
        EXPECT_EQ(after, before);
    }
}

TEST(TrackBlocksExact, TheSmallBlockConvertsTheSameAtAnOddAddress) {
    const std::vector<uint8_t> file = zp2test::SmallTrackBlock().bytes();
    // The extra byte in front puts the file at an odd address.
    std::vector<uint8_t> shifted(1 + file.size());
    std::memcpy(&shifted[1], file.data(), file.size());
    DropTyped(0, UINTPTR_MAX);
    zp2_convert_track_blk(&shifted[1], uint32_t(file.size()), 0);
    EXPECT_EQ(std::vector<uint8_t>(shifted.begin() + 1, shifted.end()), zp2test::SmallTrackBlockConverted());
    // A view across tables of the odd-placed file.
    std::vector<uint8_t> want(file.begin() + 0x234, file.begin() + 0x234 + 56);
    // 0x234 lies two and a half sections into the table at 0x1A8, so these 56 bytes run on into
    // the records at 0x250. The expected view applies the section layout to the original bytes,
    // whatever layout each table was converted with.
    zp2test::ApplyLayout(want.data(), 56, 1, zp2test::SectionLayout());
    const auto* view = static_cast<const uint8_t*>(zp2_stray_view(&shifted[1 + 0x234], 0));
    EXPECT_EQ(std::vector<uint8_t>(view, view + 56), want);
    DropTyped(0, UINTPTR_MAX);
}

TEST(TrackBlocksExact, AutoTypedTablesAreOfferedTheirWholeExtent) {
    TrackBlock t(0x1C0);
    // The first table is bounded by the second at 0x1A0 and the second by the file's end at 0x1C0,
    // 32 bytes each. The exact buffer exposes a scan that goes further.
    t.Field(32, 0x180).Field(40, 0x1A0).Be32(0x180, 0x80123456);
    size_t records = 0;
    ConvertExact(t.bytes(), 0, &records);
    EXPECT_EQ(records, 1u);
    EXPECT_EQ(sLines, std::vector<std::string>{
                          "[zp2] track blocks: 448 bytes, 0 faces, 1 unknown tables typed 32-bit, 1 left\n"});
}

}  // namespace
