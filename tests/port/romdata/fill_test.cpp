// Filling the game's static data from a synthetic ROM: the typed copy, the
// fix-ups, overlay loads and area reuse, as the game's memory is linked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/log/log.h"
#include "port/romdata/audit.h"
#include "port/romdata/fill.h"
#include "port/romdata/image.h"
#include "port/romdata/romdata.h"
#include "port/romdata/tables.h"
#include "tests/support/be_bytes.h"
#include "tests/support/child_process.h"
#include "tests/support/display_lists.h"
#include "tests/support/synthetic_rom.h"
#include "zp2_data.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zp2test::GetBe32;

// The log sink is a plain function pointer, so the captured lines live in a global. The text is
// copied with its length and need not end in a zero byte.
std::vector<std::string> sLines;
void Capture(const char* text, size_t len, void*) { sLines.emplace_back(text, len); }

// Collects log lines for the lifetime of the object. The constructor drops what an earlier capture
// left, and the destructor removes the sink instead of restoring a previous one, so captures must
// not be nested.
struct LogCapture {
    LogCapture() {
        sLines.clear();
        Zp2SetLogSink(Capture, nullptr);
    }
    ~LogCapture() { Zp2SetLogSink(nullptr, nullptr); }
};

// Compares whole lines, so the expected text needs its closing newline.
bool Logged(const std::string& line) {
    for (const std::string& l : sLines)
        if (l == line) return true;
    return false;
}

// Host pointer to the game's own memory at an N64 address, as opposed to the unpacked image, which
// zp2_image looks into.
uint8_t* Mem(uint32_t n64) { return static_cast<uint8_t*>(zp2_n64_to_pc(n64)); }
// Reads in the host's byte order through memcpy, so any alignment works. A converted word reads as
// its value; an untouched one still has the ROM's big-endian bytes, for which the tests use
// GetBe32.
uint32_t Word(uint32_t n64) {
    uint32_t v;
    std::memcpy(&v, Mem(n64), 4);
    return v;
}
uint16_t Half(uint32_t n64) {
    uint16_t v;
    std::memcpy(&v, Mem(n64), 2);
    return v;
}
// The low 32 bits of a host pointer, which is the form a relocated address takes in the game's
// 32-bit words.
uint32_t HostWord(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }
uint32_t FunctionHost(uint32_t n64) { return HostWord(zp2_n64_to_pc(n64)); }

// Start addresses of the two overlays. The load sizes used below lead from one to the next:
// 0x80096540 + 0x1F080 = 0x800B55C0, and 0x800B55C0 + 0x31880 = 0x800E6E40.
constexpr uint32_t kOverlay0 = 0x80096540, kOverlay1 = 0x800B55C0;
constexpr uint32_t kNode = 0x800E1794, kEntries = 0x800E1A00, kPlainNode = 0x800E1840;
constexpr uint32_t kScratch = 0x80050000;  // source bytes for hand-made op rows
// An untyped row of the build's table in the main segment, for the auto-typing.
const Zp2DataOp& AutoRow() {
    // Takes the first row that is raw bytes, word-aligned, inside the main segment and at least 64
    // bytes long, so the 16-byte pattern that MakeRom puts there fits. The table comes from the
    // build, so the row is searched for and not hard-coded.
    for (uint32_t i = 0; i < zp2_data_op_count; ++i) {
        const Zp2DataOp& op = zp2_data_ops[i];
        if (op.kind == 0 && op.n64 >= 0x80090D10 && op.n64 < 0x80096540 && op.n64 % 4 == 0 && op.count >= 64) return op;
    }
    // Without such a row the auto-typing tests would have nothing to look at, so the run stops
    // here.
    std::abort();
}

// A ROM whose regions hold the fixtures the tests below look at.
zp2test::SyntheticRom MakeRom() {
    zp2test::SyntheticRom rom(3);
    // Typed words (kind 4) of the build's table.
    rom.Put32(0x80090CF8, 0x8004B400);  // data address: relocated
    // Kind 4 leaves this address as it is, while kind 9 relocates the same value;
    // EachKindConvertsItsElements shows both.
    rom.Put32(0x80090D00, 0x80000400);  // low N64 memory: kept
    rom.Put32(0x80090D04, 0x3F800000);  // a float: kept
    rom.Put32(0x80090D08, 0x8008C528);  // a function entry: the native function
    rom.Put32(0x80090D0C, 0x8016C1C8);  // in the gap: kept
    // One plausible block of 32-bit data, auto-typed.
    const uint32_t kAutoRow = AutoRow().n64;
    // Clearing the whole row first leaves the four words written next as its only content apart
    // from zeros, so the filler cannot sway whether the block looks like 32-bit data.
    rom.Zero(kAutoRow, AutoRow().count);
    rom.PutBytes(kAutoRow, zp2test::BeBytes().U32(1).U32(0x3F800000).U32(0x801A3000).U32(0xFFFFFFFF));
    // The offsets here are those of the rows in EachKindConvertsItsElements: four words at 0, two
    // halfwords at 16, one doubleword at 20 and two words at 28. Moving one means changing both
    // places.
    rom.PutBytes(kScratch, zp2test::BeBytes()
                               .U32(0x80000400).U32(0x8016C1C8).U32(0x00001234).U32(0)     // kind 9
                               .U16(0x1234).U16(0xABCD)                                     // kind 2
                               .U64(0x0102030405060708)                                     // kind 8
                               .U32(0x8004B400).U32(0x80000400));                           // kind 4
    // Overlay 1: a menu node with three entries, a node that is no node, runtime entries.
    rom.Zero(0x800E1700, 0x800E4200 - 0x800E1700);
    // The node takes 60 bytes: nine words at 0 to 32, six halfwords at 36 to 46 and three words at
    // 48 to 56. The word at 12 points to the entries and the word at 16 is their count. Distinct
    // values make a field of the wrong width or place show up.
    rom.PutBytes(kNode, zp2test::BeBytes()
                            .U32(0x800C9138)              // game function
                            .U32(0x800E1900)              // address (top bit set)
                            .U32(7)
                            .U32(kEntries)
                            .U32(3)
                            .U32(1).U32(2).U32(3).U32(4)
                            .U16(10).U16(11).U16(12).U16(13).U16(14).U16(15)
                            .U32(0x100).U32(0x200).U32(0x300));
    // Three entries of two words each. The first words are 5, 0x102 and 0x10000; the last has its
    // upper half set, so it must stay unconverted even though the count of 3 includes it.
    rom.PutBytes(kEntries, zp2test::BeBytes().U32(5).U32(0xAABBCCDD).U32(0x102).U32(0x11223344).U32(0x10000).U32(0x55667788));
    // The first word is no function address, so this must not be taken for a node although the
    // second word is a good address.
    rom.PutBytes(kPlainNode, zp2test::BeBytes().U32(0x12345678).U32(0x800E1900));
    rom.PutBytes(0x800E1E08, zp2test::BeBytes().U32(3).U32(0xCAFEF00D).U32(0x7FFF0000).U32(9));
    // Overlay 0: two vertex arrays the game's code draws.
    for (uint32_t v : {0x800B2D28u, 0x800B3450u}) {
        zp2test::BeBytes b;
        // One vertex is 16 bytes: six halfwords, which need swapping, and a four-byte colour,
        // which must keep its byte order. The first halfword is the vertex's index, so a vertex in
        // the wrong place shows.
        for (int i = 0; i < 4; ++i) b.U16(uint16_t(i)).U16(0x0102).U16(0xFFFE).U16(0).U16(0x0200).U16(0x0300).U32(0x11223344);
        rom.PutBytes(v, b);
    }
    return rom;
}

// The image and the filled main segment are set up once and shared by these tests, as are the
// game's memory and the overlays' live state. Tests that write to memory therefore use their own
// scratch offsets or load the overlay they need first.
class Fill : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        zp2test::SyntheticRom rom = MakeRom();
        sRom = new zp2test::SyntheticRom(rom);
        Image img;
        // An empty string means success. The image must be unpacked and installed before the ops
        // run, since they read from gImg.
        ASSERT_EQ(Zp2UnpackRegions(rom.Build(), img), "");
        Zp2InstallImage(rom.Build(), std::move(img));
        // The capture has to start before the fill, because the auto-typing and display-list lines
        // are logged while it runs.
        LogCapture cap;
        // Only the main segment is filled here; overlay data arrives when a test calls
        // zp2_overlay_load. The ops come before the fix-ups, which work on data already in place.
        ApplyOps(gImg, 0x8004B400, 0x80096540);
        ApplyFixups(0x8004B400, 0x80096540);
        // Later captures clear sLines, so the lines of this one-time fill are kept in a copy.
        sFillLines = new std::vector<std::string>(sLines);
    }
    static zp2test::SyntheticRom* sRom;
    static std::vector<std::string>* sFillLines;
};
zp2test::SyntheticRom* Fill::sRom;
std::vector<std::string>* Fill::sFillLines;

TEST_F(Fill, ImageRangesComeFromOneRegion) {
    // Region 0 is 0x620 bytes long and ends at 0x8004BA20, where region 1 starts. The 8 bytes
    // asked for next, from 0x8004BA1C, have four in each region; the regions are separate buffers,
    // so no single pointer could cover them.
    EXPECT_EQ(zp2_image(0x8004B400, 0x620), gImg.region[0].data());
    EXPECT_EQ(zp2_image(0x8004BA1C, 8), nullptr) << "spans regions 0 and 1";
    EXPECT_EQ(zp2_image(0x8004BA20, 4), gImg.region[1].data());
    EXPECT_EQ(zp2_image(0x800E6E3C, 4), nullptr) << "the gap before overlay 2";
    // The last four bytes of region 4, which ends at 0x8016C1C4; one byte further there is nothing
    // to return.
    EXPECT_EQ(zp2_image(0x8016C1C0, 4), gImg.region[4].data() + 0x85380);
    EXPECT_EQ(zp2_image(0x8016C1C4, 1), nullptr);
    // In 32 bits, 0x8016C1C0 + 0xFFFFFFFF is 0x8016C1BF, which lies below the region's end, so a
    // bounds check that adds in 32 bits would accept this length.
    EXPECT_EQ(zp2_image(0x8016C1C0, 0xFFFFFFFF), nullptr) << "a length that wraps in 32 bits";
    uint32_t size = 0;
    EXPECT_EQ(zp2_rom(&size), gRom.data());
    EXPECT_EQ(size, zp2test::kSyntheticRomSize);
}

TEST_F(Fill, TypedWordsAreHostOrderAndRelocatedWhenTheyAreAddresses) {
    // The N64 address 0x8004B400 that MakeRom stored here has become the address where that data
    // lies on the host.
    EXPECT_EQ(D_80090CF8, 0x91561400u);
    EXPECT_EQ(D_80090D00, 0x80000400u);
    EXPECT_EQ(D_80090D04, 0x3F800000u);
    // Function entries go through the same lookup as data, but yield the address of the native
    // function.
    EXPECT_EQ(D_80090D08, FunctionHost(0x8008C528));
    EXPECT_EQ(D_80090D0C, 0x8016C1C8u);
    EXPECT_GE(gIntPointers, 2u);
}

TEST_F(Fill, EachKindConvertsItsElements) {
    uint8_t buf[40];
    // The fill value makes any byte that no row wrote recognisable afterwards.
    std::memset(buf, 0xEE, sizeof buf);
    // A row holds its destination as a 64-bit integer, so a local buffer can stand in for the
    // game's variables.
    auto at = [&](int off) { return uint64_t(reinterpret_cast<uintptr_t>(buf + off)); };
    const Zp2DataOp rows[] = {
        {at(0), kScratch, 9, 4, 0},
        {at(16), kScratch + 16, 2, 2, 0},
        {at(20), kScratch + 20, 8, 1, 0},
        {at(28), kScratch + 28, 4, 2, 0},
        {at(36), 0x8016C1C0, 1, 8, 0},  // no region holds it: nothing written
    };
    // The counter runs on across the whole suite, so the test compares against its value before
    // the call.
    uint32_t before = gIntPointers;
    Zp2ApplyOpRows(rows, 5, gImg, kScratch, 0x80800000);
    uint32_t w[4];
    std::memcpy(w, buf, 16);
    EXPECT_EQ(w[0], 0x916AB400u) << "kind 9 relocates low N64 memory";
    EXPECT_EQ(w[1], 0u) << "kind 9 in the gap becomes null";
    // A small number is not an address and passes through kind 9 as it is, unlike the gap address
    // before it, which is turned into null.
    EXPECT_EQ(w[2], 0x1234u);
    EXPECT_EQ(w[3], 0u);
    uint16_t h[2];
    std::memcpy(h, buf + 16, 4);
    EXPECT_EQ(h[0], 0x1234);
    EXPECT_EQ(h[1], 0xABCD);
    uint64_t d;
    std::memcpy(&d, buf + 20, 8);
    EXPECT_EQ(d, 0x0102030405060708u);
    std::memcpy(w, buf + 28, 8);
    EXPECT_EQ(w[0], 0x91561400u);
    EXPECT_EQ(w[1], 0x80000400u) << "kind 4 leaves low N64 memory alone";
    // Two words were relocated, the first by kind 9 and one by kind 4, yet the count goes up by
    // just one.
    EXPECT_EQ(gIntPointers, before + 1);
    // The last row asks for 8 bytes at 0x8016C1C0, but the region ends after four of them. The
    // whole row is skipped, not copied in part.
    EXPECT_EQ(buf[36], 0xEE);
}

TEST_F(Fill, PlausibleUntypedBlockIsAutoTyped) {
    const uint32_t kAutoRow = AutoRow().n64;
    EXPECT_EQ(Word(kAutoRow), 1u);
    EXPECT_EQ(Word(kAutoRow + 4), 0x3F800000u);
    // This address lies above the last region, so the image holds no data for it, yet it is game
    // memory and is relocated like any other pointer.
    EXPECT_EQ(Word(kAutoRow + 8), HostWord(zp2_n64_to_pc(0x801A3000)));
    EXPECT_EQ(Word(kAutoRow + 12), 0xFFFFFFFFu);
    // Other untyped rows of the filler may pass too; this one must be listed.
    char block[16];
    // The leading space matches the separator in the log line's list of block addresses.
    std::snprintf(block, sizeof block, " %08X", kAutoRow);
    bool listed = false;
    for (const std::string& l : *sFillLines)
        listed |= l.rfind("[zp2] auto-typed ", 0) == 0 && l.find(" as 32-bit data in 8004B400-80096540:") != l.npos &&
                  l.find(block) != l.npos;
    EXPECT_TRUE(listed) << ::testing::PrintToString(*sFillLines);
    // No end command in the filled segments, so none of their data can be a list.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(zp2test::HoldsEndCommand(sRom->Region(i).data(), sRom->Region(i).size(),
                                              zp2test::kSyntheticRegions[i].n64))
            << "region " << i;
    EXPECT_NE(std::find(sFillLines->begin(), sFillLines->end(),
                        "[zp2] 0 static display lists converted in 8004B400-80096540\n"),
              sFillLines->end());
}

// Auto-typing works in place on game memory, so the test copies big-endian bytes there itself,
// without going through the image.
TEST_F(Fill, AutoTypingSkipsToTheFirstWordBoundary) {
    // An untyped row that starts 2 bytes before a word boundary: those 2 bytes
    // stay, the float-like words after them are typed.
    constexpr uint32_t kOddRow = kScratch + 0x102;
    zp2test::BeBytes b;
    b.U8(0xAB).U8(0xCD);
    // Each word is a float near 1 with the low 12 bits of its own address mixed in, from
    // 0x3F800104 at 0x80050104 onwards. A word converted at the wrong place therefore fails the
    // comparison.
    for (uint32_t a = kOddRow + 2; a < kOddRow + 2 + 64; a += 4) b.U32(0x3F800000 + (a & 0xFFF));
    Bytes bytes = b;
    std::memcpy(Mem(kOddRow), bytes.data(), bytes.size());
    // The count is in bytes: 2 to skip and 64 to type, 66 in total.
    const Zp2DataOp row{uint64_t(reinterpret_cast<uintptr_t>(Mem(kOddRow))), kOddRow, 0, uint32_t(bytes.size()), 0};
    Zp2AutoTypeRows(&row, 1, kScratch, 0x80800000);
    EXPECT_EQ(Mem(kOddRow)[0], 0xAB);
    EXPECT_EQ(Mem(kOddRow)[1], 0xCD);
    for (uint32_t a = kOddRow + 2; a < kOddRow + 2 + 64; a += 4)
        EXPECT_EQ(Word(a), 0x3F800000 + (a & 0xFFF)) << std::hex << a;
}

// Which rows of a table the auto-typing takes: untyped rows (kinds 0 and 1) of
// at least 16 bytes from their first word boundary, and nothing typed.
TEST_F(Fill, AutoTypingTakesUntypedRowsOfFourWordsOrMore) {
    // One row of the table: its N64 address, kind and length in bytes, and whether its words
    // should end up converted.
    struct Case {
        const char* name;
        uint32_t at, kind, count;
        bool typed;
    };
    const Case cases[] = {
        {"kind 0, four words", kScratch + 0x200, 0, 16, true},
        {"kind 1, four words", kScratch + 0x240, 1, 16, true},
        {"three words", kScratch + 0x280, 0, 12, false},
        {"four words after a 2-byte skip", kScratch + 0x2C2, 0, 18, true},
        {"typed row", kScratch + 0x300, 4, 16, false},
    };
    const Bytes block = zp2test::BeBytes().U32(1).U32(0x3F800000).U32(0x801A3000).U32(0xFFFFFFFF);
    std::vector<Zp2DataOp> rows;
    for (const Case& c : cases) {
        // Rounds up to a word boundary. For an address ending in 2C2 the remainder is 2, so 2 is
        // added and the block starts at 2C4; for an aligned address the outer remainder turns 4
        // into 0.
        const uint32_t first = c.at + (4 - c.at % 4) % 4;
        // The full 16-byte pattern is written for the 12-byte row as well, so it is the row's
        // length and not its content that keeps it untyped.
        std::memcpy(Mem(first), block.data(), block.size());
        rows.push_back({uint64_t(reinterpret_cast<uintptr_t>(Mem(c.at))), c.at, c.kind, c.count, 0});
    }
    LogCapture cap;
    Zp2AutoTypeRows(rows.data(), uint32_t(rows.size()), kScratch, 0x80800000);
    for (const Case& c : cases) {
        const uint32_t first = c.at + (4 - c.at % 4) % 4;
        // The float's bytes are 3F 80 00 00. Converted they read as 0x3F800000; left alone, a
        // little-endian host reads them as 0x0000803F.
        EXPECT_EQ(Word(first + 4), c.typed ? 0x3F800000u : 0x0000803Fu) << c.name;
    }
    char line[160];
    // Three blocks of 16 bytes make 48. The third is listed by its first word boundary, 0x2C4, and
    // not by the row's start at 0x2C2; its 2 skipped bytes are not counted either.
    std::snprintf(line, sizeof line, "[zp2] auto-typed 3 blocks (48 bytes) as 32-bit data in %08X-80800000: %08X %08X %08X\n",
                  kScratch, kScratch + 0x200, kScratch + 0x240, kScratch + 0x2C4);
    EXPECT_TRUE(Logged(line)) << ::testing::PrintToString(sLines);
}

// Two runs in the race overlay look like 32-bit data but are bytes; the words
// around them are typed.
TEST_F(Fill, AutoTypingKeepsTheKnownByteRuns) {
    constexpr uint32_t kFrom = 0x800E7BE0, kTo = 0x800E7C60;
    zp2test::BeBytes b;
    // None of these words is a game address, so converting one is a plain byte swap and the check
    // below can compute what it expects.
    for (uint32_t a = kFrom; a < kTo; a += 16) b.U32(1).U32(0x3F800000).U32(0x40000000).U32(0xFFFFFFFF);
    const Bytes block = b;
    std::memcpy(Mem(kFrom), block.data(), block.size());
    const Zp2DataOp row{uint64_t(reinterpret_cast<uintptr_t>(Mem(kFrom))), kFrom, 0, kTo - kFrom, 0};
    Zp2AutoTypeRows(&row, 1, kFrom, kTo);
    for (uint32_t a = kFrom; a < kTo; a += 4) {
        // The two runs that must stay as bytes: 16 bytes from 0x800E7BF0 and 28 bytes from
        // 0x800E7C3C. The second does not start on a 16-byte step, so both of its edges fall
        // inside the repeated pattern.
        const bool kept = (a >= 0x800E7BF0 && a < 0x800E7C00) || (a >= 0x800E7C3C && a < 0x800E7C58);
        uint32_t bigEndian;
        std::memcpy(&bigEndian, &block[a - kFrom], 4);
        EXPECT_EQ(Word(a), kept ? bigEndian : __builtin_bswap32(bigEndian)) << std::hex << a;
    }
}

// Calls the classifier directly on big-endian words. A mix of a small integer, a float, an address
// and all ones passes; four small integers alone are not enough evidence.
TEST_F(Fill, BlockTestVectors) {
    Bytes pass = zp2test::BeBytes().U32(1).U32(0x3F800000).U32(0x801A3000).U32(0xFFFFFFFF);
    Bytes fail = zp2test::BeBytes().U32(1).U32(1).U32(1).U32(1);
    EXPECT_TRUE(Zp2ClassifyWords32(pass.data(), 4).passes);
    EXPECT_FALSE(Zp2ClassifyWords32(fail.data(), 4).passes);
}

TEST_F(Fill, OverlayLoadResetsItsDataAndConvertsMenuNodes) {
    LogCapture cap;
    // The loader is given a host pointer, as the game would pass it, and recognises the overlay by
    // its start and size: the same start with 0x1000 bytes is refused in the next test.
    void* area = Mem(kOverlay1);
    ASSERT_EQ(zp2_overlay_load(area, 0x31880), 1);
    EXPECT_TRUE(Logged("[zp2] overlay 800B55C0 loaded (data reset)\n"));
    EXPECT_TRUE(Zp2OverlayLive(1));

    EXPECT_EQ(Word(kNode), FunctionHost(0x800C9138));
    // The second word is relocated because the first one named a function; the plain node below
    // has the same second word and must show no conversion.
    EXPECT_EQ(Word(kNode + 4), HostWord(Mem(0x800E1900)));
    EXPECT_EQ(Word(kNode + 8), 7u);
    EXPECT_EQ(Word(kNode + 12), HostWord(Mem(kEntries)));
    EXPECT_EQ(Word(kNode + 16), 3u);
    EXPECT_EQ(Word(kNode + 32), 4u);
    EXPECT_EQ(Half(kNode + 36), 10);
    // Offset 46 is the last of the six halfwords, and offset 56 below is the last word of the
    // node, so both ends of the mixed layout are covered.
    EXPECT_EQ(Half(kNode + 46), 15);
    EXPECT_EQ(Word(kNode + 56), 0x300u);
    EXPECT_EQ(Word(kEntries), 5u);
    EXPECT_EQ(GetBe32(Mem(kEntries + 4)), 0xAABBCCDDu) << "second word stays as the ROM has it";
    // The upper half is clear, so the second entry is converted; the third, at offset 16, is not.
    EXPECT_EQ(Word(kEntries + 8), 0x102u);
    EXPECT_EQ(GetBe32(Mem(kEntries + 16)), 0x10000u) << "upper half set: left alone";
    EXPECT_EQ(GetBe32(Mem(kPlainNode)), 0x12345678u) << "not a function: not a node";
    EXPECT_EQ(Word(0x800E1E08), 3u) << "runtime entry";
    EXPECT_EQ(GetBe32(Mem(0x800E1E10)), 0x7FFF0000u);

    // A second pass leaves converted nodes alone.
    const uint32_t row3 = 0x800E6E3C - kOverlay1;
    Bytes once(Mem(kOverlay1), Mem(kOverlay1) + row3);
    // The fix-ups must be repeatable. For example, the converted entry word 5 is stored as 05 00
    // 00 00, which in ROM order would be 0x05000000: its upper half is set, so the rule for
    // entries leaves it alone.
    ApplyFixups(kOverlay1, 0x800E6E3C);
    EXPECT_EQ(std::memcmp(once.data(), Mem(kOverlay1), row3), 0);

    // The game writes into its data; the next load gives the same data again.
    std::memset(Mem(kNode), 0x77, 64);
    Mem(kOverlay1 + 100)[0] ^= 0xFF;
    ASSERT_EQ(zp2_overlay_load(area, 0x31880), 1);
    EXPECT_EQ(std::memcmp(once.data(), Mem(kOverlay1), row3), 0);
}

TEST_F(Fill, OtherDataInAnOverlayAreaRetiresIt) {
    LogCapture cap;
    void* area = Mem(kOverlay1);
    ASSERT_EQ(zp2_overlay_load(area, 0x31880), 1);
    sLines.clear();
    // Same start but another size: the game is putting something else there, so this is no overlay
    // load and the overlay stops being live.
    EXPECT_EQ(zp2_overlay_load(area, 0x1000), 0);
    EXPECT_FALSE(Zp2OverlayLive(1));
    EXPECT_EQ(sLines, std::vector<std::string>{"[zp2] overlay 800B55C0's area is heap now\n"});
    sLines.clear();
    // The overlay is already retired, so neither this load nor the reuse below may log the line
    // again.
    EXPECT_EQ(zp2_overlay_load(area, 0x1000), 0);
    EXPECT_EQ(zp2_overlay_load(Mem(0x80100000), 0x1000), 0) << "overlay 2 not live: nothing to say";
    zp2_area_reused(Mem(kOverlay1 + 0x40));
    EXPECT_TRUE(sLines.empty());

    // A heap block inside a live overlay's area retires it too.
    ASSERT_EQ(zp2_overlay_load(area, 0x31880), 1);
    sLines.clear();
    zp2_area_reused(Mem(0x80200000));  // the heap, no overlay area
    EXPECT_TRUE(Zp2OverlayLive(1));
    // Offset 0x31000 lies near the end of the 0x31880-byte area, so an address anywhere inside
    // counts, not just the start.
    zp2_area_reused(Mem(kOverlay1 + 0x31000));
    EXPECT_FALSE(Zp2OverlayLive(1));
    EXPECT_EQ(sLines, std::vector<std::string>{"[zp2] overlay 800B55C0's area is heap now\n"});
    EXPECT_EQ(zp2_overlay_load(Mem(0x80200000), 0x31880), 0) << "not an overlay's start";
    // A stack variable has no N64 address, so the loader has to cope with pointers from outside
    // the game's memory.
    int local = 0;
    EXPECT_EQ(zp2_overlay_load(&local, 0x31880), 0) << "not game memory";
}

// Stands in for the display-list converter: it claims the second vertex array.
int ClaimSecondVertices(uint32_t, uint32_t, std::vector<Zp2HostRange>* converted) {
    // Claims just the second of the four vertices, 16 bytes in. It changes no data, so the bytes
    // there stay in ROM order, and the test can tell whether the swap was skipped.
    converted->push_back({Mem(0x800B3450 + 16), 16});
    return 1;
}

TEST_F(Fill, CodeVerticesAreSwappedOnceAndNotWhenAListConvertedThem) {
    LogCapture cap;
    // The converter is global and the load calls it, so it must be set before the load and removed
    // afterwards, or later loads would use it too.
    Zp2SetStaticDlConverter(ClaimSecondVertices);
    ASSERT_EQ(zp2_overlay_load(Mem(kOverlay0), 0x1F080), 1);
    Zp2SetStaticDlConverter(nullptr);
    // The count in this line is the converter's return value.
    EXPECT_TRUE(Logged("[zp2] 1 static display lists converted in 80096540-800B55C0\n"));
    EXPECT_TRUE(Logged("[zp2] code vertices 800B2D28 swapped\n"));
    EXPECT_TRUE(Logged("[zp2] code vertices 800B3450 already converted\n"));
    // The first array was not claimed, so its halfwords are swapped exactly once; a second swap
    // would turn 0x0102 back into 0x0201.
    for (int i = 0; i < 4; ++i) {
        uint32_t v = 0x800B2D28 + 16 * uint32_t(i);
        EXPECT_EQ(Half(v), i);
        EXPECT_EQ(Half(v + 2), 0x0102);
        EXPECT_EQ(Half(v + 4), 0xFFFE);
        EXPECT_EQ(Half(v + 10), 0x0300);
        EXPECT_EQ(GetBe32(Mem(v + 12)), 0x11223344u) << "colour bytes stay";
    }
    // Offset 18 is the second halfword of the claimed vertex. It still reads 0x0102 in big-endian
    // order, so the claim kept the swap away; overlapping one vertex is enough for the array to be
    // logged as converted.
    EXPECT_EQ(zp2test::GetBe16(Mem(0x800B3450 + 18)), 0x0102) << "left as the list converter had it";
}

TEST_F(Fill, RegionDumpWritesEachRegion) {
    zp2test::TempDir dir;
    // One file per region, named by its index and holding the region's bytes as unpacked.
    Zp2DumpImageTo(gImg, dir.path());
    for (int i = 0; i < 5; ++i) {
        std::string got = dir.Read("region_" + std::to_string(i) + ".bin");
        ASSERT_EQ(got.size(), gImg.region[i].size()) << i;
        EXPECT_EQ(std::memcmp(got.data(), gImg.region[i].data(), got.size()), 0) << i;
    }
    // The parent folder does not exist. Nothing is asserted; the call just has to return, since a
    // failed dump must not stop the game.
    Zp2DumpImageTo(gImg, dir.File("missing/folder"));  // skipped silently
}

}  // namespace
