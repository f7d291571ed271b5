// Data modules on a game thread. The module conversion turns every whole word
// of the module to host order here, so the tables are read as the game reads
// them whatever the port's converter makes of the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/assets/assets.h"
#include "tests/support/be_bytes.h"
#include "tests/support/call_watch.h"
#include "tests/support/dma_spy.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/lz_vectors.h"
#include "tests/support/pack_files.h"
#include "zp2_data.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zp2test::ChildChecks;
using zp2test::GameCore;
using zp2test::ModuleShape;

// A copy of game memory, so it can be compared whole with an expected image.
Bytes At(uint32_t address, size_t n) { return Bytes(GamePtr<uint8_t>(address), GamePtr<uint8_t>(address) + n); }
// Writes in host order, matching an image that has already been reversed. Nothing checks the
// range: at + 4 must not pass the end.
void Put(Bytes& b, uint32_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
uint32_t Limit() { return GameCore::HeapLimit(); }

}  // namespace

// Notes the call, then reverses whole words only, so the one to three bytes after the last whole
// word keep their order: of 0x1F5 bytes, 125 words are turned and the last byte is not. Expected
// images made with Reversed32 rely on the same rule.
extern "C" void __wrap_zp2_convert_module(void* module, void* header, uint32_t size) {
    zp2test::RecordCall("zp2_convert_module", zp2test::CallArgs(module, header, size));
    auto* p = static_cast<uint8_t*>(module);
    for (uint32_t i = 0; i + 4 <= size; i += 4) std::reverse(p + i, p + i + 4);
}

// Records each heap reservation with its block and size, so its place among the other watched
// calls can be checked.
ZP2_WATCH(void, zp2_heap_alloc, (void* block, uint32_t size), (block, size))

namespace {

// The words a case expects to change, as functions of the module's base.
struct Changed {
    // The offset in the module; the value is a function because the base address is known only
    // once the test runs.
    uint32_t at;
    std::function<uint32_t(uint32_t)> value;
};

struct RelocationCase {
    const char* name;
    ModuleShape shape;
    uint32_t segment;  // row word 3
    std::vector<Changed> changed;
};

constexpr uint32_t kSize = 0x200;

// The header goes at the module's start. An empty list sets its header word to 0, which is how a
// module says it has no such table.
ModuleShape Shape(std::vector<std::pair<uint32_t, uint32_t>> relocations, std::vector<uint32_t> slots,
                uint32_t relocationWord = 0x40, uint32_t slotWord = 0x60) {
    ModuleShape s;
    s.size = kSize;
    s.root = 0x180;
    // Tested before the list is moved away two lines on; in the other order the list would look
    // empty and the word would become 0.
    s.relocationWord = relocations.empty() ? 0 : relocationWord;
    s.relocations = std::move(relocations);
    s.slotWord = slots.empty() ? 0 : slotWord;
    s.slots = std::move(slots);
    // The words at 0x80 to 0x8C are targets for the pairs, and 0x100 is the slot to overwrite.
    // Those no case lists as changed must keep their values.
    s.words = {{0x80, 0x00000120}, {0x84, 0x05000120}, {0x88, 0xABCD1234}, {0x8C, 0x123}, {0x90, 0x10}, {0x100, 0xE7000000}, {0x110, 0x77}};
    return s;
}

// A slot list starting 3 bytes before the end: read on a byte past it, its
// word would name the slot at 0x100.
ModuleShape ListByteBeforeTheEnd() {
    ModuleShape s = Shape({}, {});
    // Shape set this word to 0 for the empty list, so it is put in by hand.
    s.slotWord = kSize - 3;
    // In host order this word's bytes are 00 00 01 00. A read from kSize - 3 would take 00 01 00
    // and then the first byte of the words after the module, also 00, making the offset 0x100.
    s.words.push_back({kSize - 4, 0x00010000});
    return s;
}

// A pair is a target and a mask. The target word's bits under the mask are an offset: the base is
// added and the sum put back under the mask, the other bits staying. With 0xABCD1234, mask 0xFFF0
// and a base ending in 0x1000, 0x1230 + 0x1000 = 0x2230 gives 0xABCD2234. A slot takes eight
// bytes: 0xDB060000 plus four times the segment's low part (5 gives 0x14), then the base. An entry
// that does not fit is skipped and the next one still read.
const std::vector<RelocationCase>& RelocationCases() {
    static const std::vector<RelocationCase> k = {
        {"mask 0xFFFFFFFF", Shape({{0x80, 0xFFFFFFFF}}, {}), 0, {{0x80, [](uint32_t b) { return b + 0x120; }}}},
        {"mask 0x00FFFFFF keeps the high byte", Shape({{0x84, 0x00FFFFFF}}, {}), 0,
         {{0x84, [](uint32_t b) { return 0x05000000 | ((b + 0x120) & 0xFFFFFF); }}}},
        {"an odd offset", Shape({{0x8C, 0xFFFFFFFF}}, {}), 0, {{0x8C, [](uint32_t b) { return b + 0x123; }}}},
        {"a narrow mask changes only its bits", Shape({{0x88, 0x0000FFF0}}, {}), 0,
         {{0x88, [](uint32_t b) { return ((b + 0x1230) & 0xFFF0) | (0xABCD1234 & ~0xFFF0u); }}}},
        {"a target's high byte is not part of its offset", Shape({{0x12000080, 0xFFFFFFFF}}, {}), 0,
         {{0x80, [](uint32_t b) { return b + 0x120; }}}},
        {"the pairs end at a target of 0", Shape({{0x80, 0xFFFFFFFF}, {0, 0xFFFFFFFF}, {0x84, 0xFFFFFFFF}}, {}), 0,
         {{0x80, [](uint32_t b) { return b + 0x120; }}}},
        {"header words 1 and 2 zero", Shape({}, {}), 5, {}},
        {"segment 5", Shape({}, {0x100}), 5,
         {{0x100, [](uint32_t) { return 0xDB060014u; }}, {0x104, [](uint32_t b) { return b; }}}},
        {"segment 0x4005", Shape({}, {0x100}), 0x4005,
         {{0x100, [](uint32_t) { return 0xDB060014u; }}, {0x104, [](uint32_t b) { return b; }}}},
        {"a slot offset's high byte is not part of it", Shape({}, {0x06000100}), 6,
         {{0x100, [](uint32_t) { return 0xDB060018u; }}, {0x104, [](uint32_t b) { return b; }}}},
        // The tables come from the ROM: nothing outside the module is written.
        {"a target past the module is skipped", Shape({{kSize - 3, 0xFFFFFFFF}, {0x80, 0xFFFFFFFF}}, {}), 0,
         {{0x80, [](uint32_t b) { return b + 0x120; }}}},
        {"a target ending exactly at the end is taken", Shape({{kSize - 4, 0xFFFFFFFF}}, {}), 0,
         {{kSize - 4, [](uint32_t b) { return b; }}}},
        {"the pairs stop at the module's end", Shape({{0x80, 0xFFFFFFFF}}, {}, kSize - 8), 0,
         {{0x80, [](uint32_t b) { return b + 0x120; }}}},
        {"a pair running past the end is not read", Shape({{0x80, 0xFFFFFFFF}}, {}, kSize - 4), 0, {}},
        {"a slot past the module is skipped", Shape({}, {kSize - 7, 0x100}), 5,
         {{0x100, [](uint32_t) { return 0xDB060014u; }}, {0x104, [](uint32_t b) { return b; }}}},
        {"a slot ending exactly at the end is taken", Shape({}, {kSize - 8}), 5,
         {{kSize - 8, [](uint32_t) { return 0xDB060014u; }}, {kSize - 4, [](uint32_t b) { return b; }}}},
        {"a slot offset running past the end is not read", ListByteBeforeTheEnd(), 5, {}},
        {"the slots stop at the module's end", Shape({}, {0x100}, 0, kSize - 4), 5,
         {{0x100, [](uint32_t) { return 0xDB060014u; }}, {0x104, [](uint32_t b) { return b; }}}},
    };
    return k;
}

TEST(ModuleRelocation, OffsetsBecomeAddressesAndSlotsPointTheSegmentAtTheModule) {
    auto r = zp2test::RunGameThread([] {
        GameCore core;
        ChildChecks check;
        const uint32_t base = zp2test::TestWord(0x1000);
        const uint32_t row = zp2test::TestWord(0x100);
        // Words after the module that, read as a table, would change it.
        const Bytes guard = zp2test::BeBytes().U32(0x90000000).U32(0xFFFFFFFF).U32(0x00000110).U32(0).Fill(48, 0xEE).bytes();
        for (const RelocationCase& c : RelocationCases()) {
            check.Case(c.name);
            // The builder gives the module in ROM order. Relocation works on host-order words, and
            // no conversion runs in this test, so the reversal is done here.
            Bytes module = zp2test::Reversed32(zp2test::BuildModule(c.shape));
            Bytes after = zp2test::Reversed32(guard);
            // Module and guard are written afresh for each case, because relocation changes them
            // in place.
            std::memcpy(GamePtr(base), module.data(), module.size());
            std::memcpy(GamePtr(base + kSize), after.data(), after.size());
            *GamePtr<ModuleRow>(row) = {0, kSize, 0, c.segment};
            func_8004D65C(base, row, base);
            // The same copy becomes the expected image: only the listed words are altered, so the
            // comparison below also catches a change anywhere else.
            for (const Changed& w : c.changed) Put(module, w.at, w.value(base));
            CHILD_CHECK(check, At(base, kSize) == module);
            CHILD_CHECK(check, At(base + kSize, after.size()) == after);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A module with its header at `header`: a root, one pair whose word holds
// `offset`, and one slot at 0x100.
ModuleShape OneOfEach(uint32_t size, uint32_t header, uint32_t root, uint32_t offset) {
    ModuleShape s;
    s.size = size;
    s.header = header;
    s.root = root;
    s.relocationWord = 0x40;
    s.relocations = {{0x80, 0xFFFFFFFF}};
    s.slotWord = 0x60;
    s.slots = {0x100};
    // The second word marks the very end of the module, so a load that stops short is noticed.
    // With size 0x1F5 it fills bytes 0x1F1 to 0x1F4, off any word boundary.
    s.words = {{0x80, offset}, {size - 4, 0x12345678}};
    return s;
}

// 16 KiB + 8 bytes.
ModuleShape UnpackedShape() { return OneOfEach(0x4008, 0x20, 0x3000, 0x200); }

TEST(ModuleLoad, AnUnpackedModuleGoesAtTheHeapTopUnrounded) {
    const Bytes module = zp2test::BuildModule(UnpackedShape());
    zp2test::PackedRom rom(1u << 20, 256);
    const uint32_t at = rom.Add(module);
    const Bytes image = rom.Take();
    auto r = zp2test::RunGameThread([&] {
        GameCore core(image);
        ChildChecks check;
        // The row gives ROM address, size, header offset and segment. The header offset carries a
        // high byte of 0x12 that must be dropped: the header is expected at top + 0x20.
        const uint32_t row = zp2test::TestWord(0x100);
        *GamePtr<ModuleRow>(row) = {at, 0x4008, 0x12000020, 6};

        const uint32_t top = D_80090CF8;
        // Needed for the later check: only from a multiple of 16 does a remainder of 8 prove that
        // the size 0x4008 was not rounded up.
        CHILD_CHECK_EQ(check, top % 16, 0);
        zp2test::ClearWatchedCalls();
        const uint32_t header = func_8004D808(row);
        // The result is the address of the header, not of the module's first byte.
        CHILD_CHECK_EQ(check, header, top + 0x20);
        CHILD_CHECK_EQ(check, D_80090CF8, top + 0x4008);
        CHILD_CHECK_EQ(check, D_80090CF8 % 16, 8);
        Bytes want = zp2test::Reversed32(module);
        // What relocation leaves: the header's root offset 0x3000 turned into an address, the
        // pair's word likewise, and the slot for segment 6 (6 * 4 = 0x18) followed by the module's
        // base.
        Put(want, 0x20, top + 0x3000);
        Put(want, 0x80, top + 0x200);
        Put(want, 0x100, 0xDB060018);
        Put(want, 0x104, top);
        CHILD_CHECK(check, At(top, 0x4008) == want);
        const auto calls = zp2test::WatchedCalls();
        CHILD_CHECK_EQ(check, calls.size(), 3);
        // The order matters: the space is reserved first, and conversion comes last of the three,
        // over the whole module. Relocation has to follow it, since offsets still in ROM byte
        // order could not be added to an address.
        if (calls.size() == 3) {
            CHILD_CHECK(check, calls[0].name == "zp2_heap_alloc");
            CHILD_CHECK(check, calls[0].args == (std::vector<uint64_t>{top, 0x4008}));
            CHILD_CHECK(check, calls[1].name == "func_8008E518");
            CHILD_CHECK(check, calls[2].name == "zp2_convert_module");
            CHILD_CHECK(check, calls[2].args == (std::vector<uint64_t>{top, top + 0x20, 0x4008}));
        }

        check.Case("ending at the limit");
        // Room for exactly 0x4008 bytes: a module may end on the limit itself.
        D_80090CF8 = Limit() - 0x4008;
        CHILD_CHECK_EQ(check, func_8004D808(row), Limit() - 0x4008 + 0x20);
        CHILD_CHECK_EQ(check, D_80090CF8, Limit());

        check.Case("passing the limit");
        // Eight bytes too few. The load returns 0 before any watched call is made and leaves the
        // heap top where it was, so a caller has to test for 0.
        D_80090CF8 = Limit() - 0x4000;
        zp2test::ClearWatchedCalls();
        CHILD_CHECK_EQ(check, func_8004D808(row), 0);
        CHILD_CHECK_EQ(check, D_80090CF8, Limit() - 0x4000);
        CHILD_CHECK(check, zp2test::WatchedCalls().empty());
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Odd-sized, its header at 0.
ModuleShape PackedShape() {
    // 0x1F5 is 501 bytes, neither a multiple of 4 nor of 16, which brings out both the unconverted
    // last byte and the rounding of the heap.
    ModuleShape s = OneOfEach(0x1F5, 0, 0x180, 0x1C0);
    // Four equal bytes to a word, a different value in each: 0x10101010 at 0x110, 0x14141414 at
    // 0x114. The last one ends at 0x1F0, just before the end marker.
    for (uint32_t i = 0x110; i < 0x1F0; i += 4) s.words.push_back({i, 0x01010101 * (i & 0xFF)});
    return s;
}

TEST(ModuleLoad, PackedBlocksUnpackToExactlyTheirHeadersSize) {
    const Bytes module = zp2test::BuildModule(PackedShape());
    zp2test::PackedRom rom(1u << 20, 256);
    // The flag picks the packing: false for LZSS, true for LZ-Huffman.
    const Bytes lzssBlock = zp2test::BuildPackedBlock(module, false);
    const Bytes lzhufBlock = zp2test::BuildPackedBlock(module, true);
    const uint32_t lzss = rom.Add(lzssBlock);
    const uint32_t lzhuf = rom.Add(lzhufBlock);
    const Bytes image = rom.Take();
    auto r = zp2test::RunGameThread([&] {
        GameCore core(image);
        ChildChecks check;
        const uint32_t size = uint32_t(module.size());
        // Wider than the block and its rounding, so bytes written past the end are seen in the
        // 0xEE filling.
        const uint32_t span = 0x400;
        struct Case {
            const char* name;
            uint32_t (*load)(u32);
            uint32_t rom;
            // Whether this loader also turns the words to host order. The LZ-Huffman one leaves
            // the bytes as unpacked.
            bool converted;
        };
        const Case cases[] = {
            {"LZSS, converted", func_8004D550, lzss, true},
            {"LZ-Huffman", func_8004D5B4, lzhuf, false},
        };
        for (const Case& c : cases) {
            check.Case(c.name);
            // Both loaders start from the same heap top, and the first block does not push the
            // second one along.
            GameCore::ResetHeap();
            const uint32_t top = D_80090CF8;
            std::memset(GamePtr(top), 0xEE, span);
            zp2test::ClearWatchedCalls();
            const uint32_t block = c.load(c.rom);
            CHILD_CHECK_EQ(check, block, top);
            // Unlike an unpacked module, the block is rounded up to 16: 0x1F5 takes 0x200.
            CHILD_CHECK_EQ(check, D_80090CF8, top + 0x200);
            // The header's first word, the unpacked size, is readable as a host number, while the
            // twelve bytes after it are still in stream order.
            CHILD_CHECK_EQ(check, D_80192880[0], size);
            // The rest of the header buffer holds the stream's first bytes as read.
            const Bytes& packed = c.converted ? lzssBlock : lzhufBlock;
            CHILD_CHECK(check, At(GameWord(D_80192880) + 4, 12) == Bytes(packed.begin() + 4, packed.begin() + 16));
            CHILD_CHECK(check, At(block, size) == (c.converted ? zp2test::Reversed32(module) : module));
            // The unpacker must stop at the exact size. The 11 bytes up to the rounded 0x200
            // belong to the block but stay 0xEE.
            CHILD_CHECK(check, At(block + size, span - size) == Bytes(span - size, 0xEE));
            const auto calls = zp2test::WatchedCalls("zp2_convert_module");
            CHILD_CHECK_EQ(check, calls.size(), c.converted ? 1 : 0);
            if (c.converted && calls.size() == 1) CHILD_CHECK(check, calls[0].args == (std::vector<uint64_t>{block, block, size}));
        }

        check.Case("over its own header");
        const uint32_t destination = zp2test::TestWord(0x3000);
        std::memset(GamePtr(destination), 0xEE, span);
        const uint32_t top = D_80090CF8;
        // Unpacks to an address given by the caller. The block's header is read there too and then
        // overwritten by the output, and the heap top does not move.
        func_8004D618(lzhuf, destination);
        CHILD_CHECK(check, At(destination, size) == module);
        CHILD_CHECK(check, At(destination + size, span - size) == Bytes(span - size, 0xEE));
        CHILD_CHECK_EQ(check, D_80090CF8, top);

        check.Case("the heap full");
        // 0x100 bytes are left and 0x200 are needed. The size stands only in the block's header,
        // so each loader has to read that before it can refuse.
        D_80090CF8 = Limit() - 0x100;
        zp2test::ClearWatchedCalls();
        CHILD_CHECK_EQ(check, func_8004D550(lzss), 0);
        CHILD_CHECK_EQ(check, func_8004D5B4(lzhuf), 0);
        CHILD_CHECK_EQ(check, D_80090CF8, Limit() - 0x100);
        CHILD_CHECK(check, zp2test::WatchedCalls("zp2_convert_module").empty());
        CHILD_CHECK_EQ(check, zp2test::DmaTransfers().size(), 2);  // the headers only
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ModuleLoad, APackedModuleIsPlacedConvertedAndRelocated) {
    const Bytes module = zp2test::BuildModule(PackedShape());
    zp2test::PackedRom rom(1u << 20, 256);
    const uint32_t at = rom.Add(zp2test::BuildPackedBlock(module, false));
    const Bytes image = rom.Take();
    auto r = zp2test::RunGameThread([&] {
        GameCore core(image);
        ChildChecks check;
        const uint32_t row = zp2test::TestWord(0x100);
        *GamePtr<ModuleRow>(row) = {at, 0, 0, 5};
        const uint32_t top = D_80090CF8;
        zp2test::ClearWatchedCalls();
        // The row's size word is 0 here: the length comes from the packed block. The header lies
        // at offset 0, so the address returned is also the base.
        const uint32_t base = func_8004D7A0(row);
        CHILD_CHECK_EQ(check, base, top);
        Bytes want = zp2test::Reversed32(module);
        // The root now sits in word 0. Segment 5 gives 5 * 4 = 0x14 in the slot, followed by the
        // base.
        Put(want, 0x00, base + 0x180);
        Put(want, 0x80, base + 0x1C0);
        Put(want, 0x100, 0xDB060014);
        Put(want, 0x104, base);
        CHILD_CHECK(check, At(base, module.size()) == want);
        const auto calls = zp2test::WatchedCalls("zp2_convert_module");
        CHILD_CHECK_EQ(check, calls.size(), 1);
        // Converted once, with the exact unpacked size 0x1F5 and not the rounded heap size.
        if (calls.size() == 1) CHILD_CHECK(check, calls[0].args == (std::vector<uint64_t>{base, base, module.size()}));

        check.Case("the heap full");
        D_80090CF8 = Limit() - 0x100;
        // The refusal of the packed loader comes through as 0. No relocation may follow, as there
        // is no module to work on.
        CHILD_CHECK_EQ(check, func_8004D7A0(row), 0);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
