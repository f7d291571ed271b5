// Resource handles on the race overlay's area while the front end runs, the
// resource archive unpacked into them, and the tree file for the text drawer.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/core/packing.h"
#include "game/draw/draw.h"
#include "port/assets/assets.h"
#include "port/log/log.h"
#include "port/romdata/romdata.h"
#include "zp2_data.h"

namespace {

// The race overlay is unpacked over this same area, so blocks taken here do not outlive the start
// of a race.
constexpr u32 kAreaN64 = 0x800E6E40;
constexpr u32 kAreaSize = 545672;
constexpr int kHandles = 64;

// A free block keeps its own header, its size and the next block's address, in its first bytes.
// The list runs in address order and ends with 0.
ResourceFreeBlock& Block(u32 address) { return *GamePtr<ResourceFreeBlock>(address); }
// A taken handle holds its block's address and size; a free one has address 0 and, in size, the
// number of the next free handle.
ResourceHandle& Slot(u32 handle) { return GamePtr<ResourceHandle>(D_801823D0)[handle]; }
ArchiveEntry& Entry(u32 n) { return GamePtr<ArchiveEntry>(D_80092D38)[n]; }
// The list head is a block of size 0, so the first real block is unlinked like any other.
u32 Head() { return GameWord(&D_801823D8); }

// In 64 bits: a size near 4 GiB must not round to a small block.
u64 Rounded(u32 size) { return (u64(size) + 15) & ~u64(15); }

// The whole block goes when what would be left could not hold a free block.
bool TakesWhole(u32 blockSize, u64 need) { return s64(blockSize) - 8 < s64(need); }

// The tree file's offsets become addresses; only words inside the file's
// bytes change, and a table running past its end is skipped.
class TreeRelocation {
public:
    TreeRelocation(u32 file, u32 size) : file_(file), size_(size) {}

    // Adds the file's address to the offsets in place, so it may run only once on a freshly read
    // file.
    void Run() {
        if (!Fits(0, 1, sizeof(TreeHeader))) return;
        TreeHeader& h = *GamePtr<TreeHeader>(file_);
        const u32 ranges = h.ranges;
        h.ranges += file_;
        if (!Fits(ranges, h.rangeCount, sizeof(TreeRange))) return;
        for (u32 r = 0; r < h.rangeCount; ++r) Range(GamePtr<TreeRange>(file_ + ranges)[r]);
    }

private:
    // Summed in 64 bits: offset 0xFFFFFFF0 plus 32 bytes would otherwise wrap to 16 and seem to
    // fit.
    bool Fits(u32 offset, u32 count, u32 recordSize) const { return u64(offset) + u64(count) * recordSize <= size_; }

    void Range(TreeRange& range) {
        const u32 variants = range.variants;
        range.variants += file_;
        if (!Fits(variants, range.variantCount, sizeof(TreeVariant))) return;
        for (u32 v = 0; v < range.variantCount; ++v) Variant(GamePtr<TreeVariant>(file_ + variants)[v]);
    }

    void Variant(TreeVariant& variant) {
        const u32 glyphs = variant.glyphs;
        variant.glyphs += file_;
        if (!Fits(glyphs, variant.glyphCount, sizeof(TreeGlyph))) return;
        for (u32 g = 0; g < variant.glyphCount; ++g) GamePtr<TreeGlyph>(file_ + glyphs)[g].data += file_;
    }

    u32 file_;
    u32 size_;
};

}  // namespace

extern "C" {

void func_80063650() {
    D_801823D0 = func_8004D4A8(kHandles * sizeof(ResourceHandle));
    // Each free handle names the next, and the last names 0. The chain starts at 1, which leaves 0
    // to mean failure and 63 handles to use.
    for (u32 i = 0; i < kHandles; ++i) Slot(i) = {0, i + 1};
    Slot(kHandles - 1).size = 0;
    D_801823D4 = 1;

    // The end is counted on from the start: the area's last bytes lie past
    // the overlay's row and have no translation of their own.
    void* area = zp2_n64_to_pc(kAreaN64);
    zp2_area_reused(area);
    const u32 start = GameWord(area);
    Block(start) = {kAreaSize, 0};
    D_801823D8 = {0, start};

    // The archive begins with its entry count, and the table follows at +8. The free list must be
    // ready by now, since the table's block comes from it.
    func_8005AB80(D_8004B658, 4, GameWord(&D_801823E0));
    const u64 tableSize = u64(D_801823E0) * sizeof(ArchiveEntry);
    D_80092D38 = tableSize <= 0xFFFFFFF0u ? func_80063800(u32(tableSize)) : 0;
    if (D_80092D38 == 0) {
        zp2_log("[zp2] resource archive of %u entries does not fit: no entries\n", D_801823E0);
        // A count of 0 makes func_80063B0C and func_80063B94 turn down every entry.
        D_801823E0 = 0;
        return;
    }
    func_8005AB80(D_8004B658 + 8, u32(tableSize), D_80092D38);
}

u32 func_80063730(u32 size) {
    if (D_801823D4 == 0) return 0;
    u64 need = Rounded(size);
    // Even an empty resource takes 8 bytes, room for the header it needs once freed. Other sizes
    // round up to 16: 100 becomes 112.
    if (need == 0) need = 8;
    u32 prev = Head();
    u32 block = Block(prev).next;
    while (block != 0 && Block(block).size < need) {
        prev = block;
        block = Block(block).next;
    }
    if (block == 0) return 0;

    const u32 handle = D_801823D4;
    ResourceHandle& slot = Slot(handle);
    D_801823D4 = u16(slot.size);
    slot.address = block;
    const ResourceFreeBlock taken = Block(block);
    if (TakesWhole(taken.size, need)) {
        // The handle records the whole block, spare bytes included, so freeing gives them back.
        // With 112 needed, a block of 112 goes whole, while one of 120 leaves a free block of 8.
        slot.size = taken.size;
        Block(prev).next = taken.next;
    } else {
        slot.size = u32(need);
        const u32 rest = block + u32(need);
        Block(rest) = {taken.size - u32(need), taken.next};
        Block(prev).next = rest;
    }
    return handle;
}

// Takes from the far end of the last free block, away from the first fit of func_80063730, and
// tries no other block. With 1000 bytes there and 112 needed, 888 stay free and the result starts
// at +888. It has no handle, so func_80063878 cannot release it.
u32 func_80063800(u32 size) {
    const u64 need = Rounded(size);
    u32 prev = Head();
    u32 last = Block(prev).next;
    if (last == 0) return 0;
    while (Block(last).next != 0) {
        prev = last;
        last = Block(last).next;
    }
    ResourceFreeBlock& b = Block(last);
    if (b.size < need) return 0;
    if (TakesWhole(b.size, need)) {
        Block(prev).next = 0;
        return last;
    }
    b.size -= u32(need);
    return last + b.size;
}

// Puts the block back in address order and joins it with free neighbours: freeing bytes 32 to 64
// between free blocks at 0 to 32 and 64 to 96 leaves one of 96. The handle must be a taken one.
void func_80063878(u32 handle) {
    ResourceHandle& slot = Slot(handle);
    const u32 block = slot.address;
    u32 size = slot.size;
    Block(block).size = size;

    u32 prev = Head();
    u32 cur = Block(prev).next;
    while (cur != 0 && cur < block) {
        prev = cur;
        cur = Block(cur).next;
    }
    if (block + size == cur) {
        size += Block(cur).size;
        cur = Block(cur).next;
        Block(block).size = size;
    }
    if (prev != Head() && prev + Block(prev).size == block) {
        Block(prev).size += size;
        Block(prev).next = cur;
    } else {
        Block(prev).next = block;
        Block(block).next = cur;
    }

    slot = {0, D_801823D4};
    D_801823D4 = u16(handle);
}

void func_8006394C() {}

void func_80063954(u32 totalOut, u32 largestOut, u32 countOut) {
    u32 total = 0, largest = 0, count = 0;
    for (u32 b = D_801823D8.next; b != 0; b = Block(b).next) {
        total += Block(b).size;
        if (Block(b).size > largest) largest = Block(b).size;
        ++count;
    }
    *GamePtr<u32>(totalOut) = total;
    *GamePtr<u32>(largestOut) = largest;
    *GamePtr<u32>(countOut) = count;
}

u32 func_800639B0(u32 handle) { return Slot(handle).address; }

// The address is tested first because a free handle's size is a chain link, not a byte count.
u32 func_800639D0(u32 handle) { return Slot(handle).address != 0 ? Slot(handle).size : 0; }

u32 func_800639FC(u32 n) { return D_8004B658 + Entry(n).offset; }

u32 func_80063A20(u32 n) { return Entry(n).size; }

// n must be below the entry count, which both callers below test. An unknown tag returns 0 before
// any conversion.
s32 func_80063A3C(u32 n, u32 destination) {
    const ArchiveEntry e = Entry(n);
    if (!UnpackTagged(e.tag, func_800639FC(n), destination, e.size, e.packedSize)) return 0;
    zp2_convert_asset(n, GamePtr(destination), e.size);
    return 1;
}

u32 func_80063B0C(u32 n) {
    if (n >= D_801823E0) return 0;
    const u32 handle = func_80063730(func_80063A20(n));
    if (handle == 0) return 0;
    if (func_80063A3C(n, func_800639B0(handle)) == 0) {
        // Nothing was unpacked, so the block and the handle both go back before failure is
        // reported.
        func_80063878(handle);
        return 0;
    }
    return handle;
}

u32 func_80063B94(u32 n) {
    if (n >= D_801823E0) return 0;
    const u32 block = func_80063800(func_80063A20(n));
    if (block != 0) func_80063A3C(n, block);
    return block;
}

void func_80063C08() {
    func_80063E2C(0);
    func_80063E4C(8);
    func_80063EF4(0);
    func_80063F18(1);
    D_80182E7C = 0;
    D_80182E74 = D_80182E76 = 0;
    D_80182E94 = D_80182E96 = 0;
    D_80182E92 = 320;
    D_80182E90 = 240;
    D_80182E9C = 2;
    D_80182E80 = 0;
    D_80182E78 = 0;
    D_801823F8 = D_801823FC = 0xFF00FF;
    D_80182400 = -1;
    D_8018240C = 1;
    D_80182458 = 0;
    D_80182414 = 0;
}

void func_80063CD8() {
    const u32 size = D_8004B654;
    D_801823E8 = func_8004D4A8(s32(size));
    // The console read into address 0 when the heap was full; the host would fault.
    if (D_801823E8 != 0) {
        // The read waits for the transfer to end, so the file is in memory before its offsets are
        // changed.
        func_8004D138(D_8004B650, D_801823E8, size);
        TreeRelocation(D_801823E8, size).Run();
    }
    func_80063C08();
}

}  // extern "C"
