// Resource packs on a game thread. The cartridge transfer converts the packs'
// headers as their rule would, and the pack and resource conversions turn
// only the fixtures (pack_converters.cpp), so these tests hold whatever the
// port's converters make of the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "port/assets/assets.h"
#include "port/log/log.h"
#include "tests/game/core/pack_fixture.h"
#include "tests/support/be_bytes.h"
#include "tests/support/call_watch.h"
#include "tests/support/dma_spy.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"

namespace {

using packtest::At;
using packtest::Bytes;
using packtest::kSlots;
using packtest::Rounded;
using zp2test::ChildChecks;
using zp2test::GameCore;

// The ROM offsets of the headers the transfer converts (set before the child forks).
std::set<uint32_t> sHeaders;

std::string sLog;
// Messages are appended with nothing between them, so comparing sLog with one line proves that
// this line was the sole message.
void StartLog() {
    sLog.clear();
    Zp2SetLogSink([](const char* t, size_t n, void*) { sLog.append(t, n); }, nullptr);
}
// Closes the record, so that sLog holds just what was logged since StartLog.
void StopLog() { Zp2SetLogSink(nullptr, nullptr); }

}  // namespace

// Stands in for the port's converter through the linker's wrap option. Which transfers hold a
// header is decided by sHeaders, so a test with its own ROM has to fill that set with its own
// offsets.
extern "C" void __wrap_zp2_convert_dma(uint32_t offset, void* destination, uint32_t length) {
    zp2test::TurnPackedHeaders(sHeaders, offset, destination, length);
}

// Records the calls, so that the tests can check that a set-up resets the cheat pool once, even
// when no pack could be loaded.
ZP2_WATCH(void, zp2_cheat_pool_reset, (), ())

namespace {

// The end of the heap's area. Packs are stacked downwards from here, while copies of resources
// grow up from the heap's base.
uint32_t Limit() { return GameCore::HeapLimit(); }

// The packs as built, to compare with, and the ROM image that holds them.
struct Fixture {
    packtest::Placed packs;
    Bytes rom;
};

// The image is taken after the last pack was added; the offsets noted in packs.roms point into it.
Fixture MakeFixture() {
    zp2test::PackedRom rom(4u << 20, 256);
    Fixture f;
    f.packs = packtest::PlaceSlotPacks(rom);
    f.rom = rom.Take();
    return f;
}

// Built once, on first use, and shared by the tests that run through OnPacks.
const Fixture& Packs() {
    static const Fixture f = MakeFixture();
    return f;
}

// Runs body on a game thread over a game core with the packs' ROM and words.
template <typename Body>
zp2test::ChildResult OnPacks(Body body) {
    const Fixture& f = Packs();
    // Has to come before RunGameThread, since the child sees the set as it was at the fork.
    sHeaders = std::set<uint32_t>(f.packs.roms.begin(), f.packs.roms.end());
    return zp2test::RunGameThread([&f, &body] {
        GameCore core(f.rom);
        ChildChecks check;
        // Writes the offsets straight into the game words. No small-data region is installed and
        // no rules are built, unlike in the end-to-end tests.
        packtest::PointPackWords(f.packs);
        body(check, f.packs);
        // The count of failed checks is what the child hands back, so a test passes when its exit
        // code is 0.
        return check.Failures();
    });
}

// Runs the set-up for the 19 tracks with a pack, for a track number on either side of that range,
// and with the flag set, and checks slots, bases, conversions and contents after each.
TEST(PackSetUp, LoadsTheCommonPackAndTheTracksPackBelowIt) {
    auto r = OnPacks([](ChildChecks& check, const packtest::Placed& p) {
        // 0x12345 rounded up to a multiple of 16, written out so that the check does not lean on
        // Rounded.
        const uint32_t common = Limit() - 0x12350;
        struct Run {
            std::string name;
            s32 track;
            s32 flag;
        };
        std::vector<Run> runs;
        for (s32 t = 0; t < 19; ++t) runs.push_back({"track " + std::to_string(t), t, 0});
        // Three runs that must load the common pack alone: one past the last track, one before the
        // first, and a valid track with a nonzero flag.
        runs.push_back({"track 19", 19, 0});
        runs.push_back({"track -1", -1, 0});
        runs.push_back({"flag 1", 4, 1});
        for (const Run& run : runs) {
            check.Case(run.name);
            // What the last set-up left must go.
            for (int s = 0; s < kSlots; ++s) D_8018D828[s] = 0xDEAD0000 + uint32_t(s);
            D_8018D878 = 0x12345678;
            D_80091E68 = run.track;
            zp2test::ClearWatchedCalls();
            func_800ABA58(run.flag);
            const bool track = run.flag == 0 && run.track >= 0 && run.track < 19;
            const int slot = track ? run.track + 1 : -1;
            // Track 4 has slot 5, of 0x300 + 5 * 0x25 = 0x3B9 bytes, which round up to 0x3C0, so
            // its pack lies 0x3C0 below the common one.
            const uint32_t trackBase = track ? common - Rounded(packtest::SlotSize(slot)) : 0;
            CHILD_CHECK_EQ(check, D_8018D828[0], common);
            for (int s = 1; s < kSlots; ++s) CHILD_CHECK_EQ(check, D_8018D828[s], s == slot ? trackBase : 0);
            // D_8018D878 ends at the lowest loaded pack, which is the common one when no track's
            // pack follows.
            CHILD_CHECK_EQ(check, D_8018D878, track ? trackBase : common);
            CHILD_CHECK_EQ(check, zp2test::WatchedCalls("zp2_cheat_pool_reset").size(), 1);
            const auto converts = zp2test::WatchedCalls("zp2_convert_pack");
            CHILD_CHECK_EQ(check, converts.size(), track ? 2 : 1);
            if (!converts.empty()) {
                // The common pack has to be first, as the track's pack is placed below it.
                CHILD_CHECK_EQ(check, converts[0].args[0], common);
                CHILD_CHECK_EQ(check, converts[0].args[1], packtest::kCommonSize);
            }
            if (converts.size() == 2) {
                CHILD_CHECK_EQ(check, converts[1].args[0], trackBase);
                CHILD_CHECK_EQ(check, converts[1].args[1], packtest::SlotSize(slot));
            }
            // Each slot holds the pack that names it, whole.
            CHILD_CHECK_EQ(check, zp2test::GetBe32(GamePtr<uint8_t>(func_800ABE28(0x00010000))), packtest::kSlotMark);
            if (!track) continue;
            // Slot 5 is pack 6 in an id, so its first resource is 0x00060000. It is read
            // big-endian, as resources keep ROM order inside a pack, and holds 0x51000005.
            const uint32_t id = uint32_t(slot + 1) << 16;
            CHILD_CHECK_EQ(check, zp2test::GetBe32(GamePtr<uint8_t>(func_800ABE28(id))), packtest::kSlotMark + uint32_t(slot));
            const zp2test::BuiltPack& pack = p.packs[size_t(slot)];
            // The expected bytes are the unpacked pack with its entry table turned; the resources
            // behind the table must be untouched.
            Bytes want = pack.unpacked;
            zp2test::PackTableToHost(want.data(), uint32_t(want.size()));
            CHILD_CHECK(check, At(trackBase, want.size()) == want);
        }
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// An id is a pack number, counted from 1, above a 16-bit entry index. The lookups are checked on
// ids that resolve and on ids that must give 0 without side effects.
TEST(PackSetUp, IdsNameAPackAndAnEntry) {
    auto r = OnPacks([](ChildChecks& check, const packtest::Placed& p) {
        // Track 18 fills slot 19, the last one, so that the highest valid pack number, 20, can be
        // tested. Slots 1 to 18 stay empty.
        D_80091E68 = 18;
        func_800ABA58(0);
        const uint32_t common = D_8018D828[0], track18 = D_8018D828[19];
        struct Case {
            const char* name;
            uint32_t id;
            uint32_t base;  // 0: resolves to nothing
            int slot;
            uint32_t entry;
        };
        // 0x0014 is pack 20, slot 19. Numbers 21 and 0 lie just outside the range, 0xFFFF far
        // outside, and 2 is a valid number whose slot is empty.
        const Case cases[] = {
            {"common entry 3", 0x00010003, common, 0, 3},
            {"common entry 0", 0x00010000, common, 0, 0},
            {"track 18 entry 0", 0x00140000, track18, 19, 0},
            {"track 18 entry 6", 0x00140006, track18, 19, 6},
            {"pack 21", 0x00150000, 0, 0, 0},
            {"pack 0", 0x0000FFFF, 0, 0, 0},
            {"pack 0xFFFF", 0xFFFF0001, 0, 0, 0},
            {"an empty slot", 0x00020000, 0, 0, 0},
        };
        // The result goes to a game address, so the word has to lie in game memory. It is marked
        // before each lookup, to show whether it was written.
        const uint32_t out = zp2test::TestWord(0x100);
        for (const Case& c : cases) {
            check.Case(c.name);
            *GamePtr<u32>(out) = 0xEEEEEEEE;
            const uint32_t top = D_80090CF8;
            zp2test::ClearWatchedCalls();
            // An id that resolves to nothing gives 0 from all six functions, leaves the output
            // word and the heap's top alone, and reaches no converter.
            if (c.base == 0) {
                CHILD_CHECK_EQ(check, func_800ABD08(c.id, out), 0);
                CHILD_CHECK_EQ(check, *GamePtr<u32>(out), 0xEEEEEEEE);
                CHILD_CHECK_EQ(check, func_800ABD08(c.id, 0), 0);
                CHILD_CHECK_EQ(check, func_800ABE28(c.id), 0);
                CHILD_CHECK_EQ(check, func_800ABE48(c.id), 0);
                CHILD_CHECK_EQ(check, func_800ABD7C(c.id), 0);
                CHILD_CHECK_EQ(check, func_800ABE68(c.id), 0);
                CHILD_CHECK_EQ(check, func_800ABDD4(c.id), 0);
                CHILD_CHECK_EQ(check, D_80090CF8, top);
                CHILD_CHECK(check, zp2test::WatchedCalls().empty());
                continue;
            }
            const zp2test::BuiltPack& pack = p.packs[size_t(c.slot)];
            const uint32_t inPack = c.base + pack.offsets[c.entry];
            // Entries are 12 bytes long, so entry 3 of the common pack is at its base plus 36. The
            // function returns the entry's address and stores the resource's address in the output
            // word.
            CHILD_CHECK_EQ(check, func_800ABD08(c.id, out), c.base + 12 * c.entry);
            CHILD_CHECK_EQ(check, *GamePtr<u32>(out), inPack);
            // An output address of 0 means that the resource's address is not wanted; the entry is
            // still returned.
            CHILD_CHECK_EQ(check, func_800ABD08(c.id, 0), c.base + 12 * c.entry);
            CHILD_CHECK_EQ(check, func_800ABE28(c.id), inPack);
            // The entry's second word, for entry 3 the one at byte 40 of the pack. The built pack
            // is still big-endian, hence the read through GetBe32.
            CHILD_CHECK_EQ(check, func_800ABE48(c.id), zp2test::GetBe32(&pack.unpacked[12 * c.entry + 4]));
        }
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(PackLoad, EachPackingIsUnpackedBelowTheTopAndConverted) {
    // Resources of 24 and 43 bytes: 91 bytes, 96 of the area.
    const std::vector<Bytes> resources = {zp2test::SyntheticFiller(24, 5), zp2test::SyntheticFiller(43, 6)};
    // The last tag names none of the packings. Such a pack still takes its space and is still
    // converted, but nothing is unpacked into it.
    const std::vector<std::string> tags = {"COPY", "LZSS", "LHUF", "ZZZZ"};
    zp2test::PackedRom rom(1u << 20, 256);
    std::vector<zp2test::BuiltPack> packs;
    std::vector<uint32_t> at;
    for (const std::string& t : tags) {
        packs.push_back(zp2test::BuildPack(resources, t));
        at.push_back(rom.Add(packs.back().bytes));
    }
    // This test has its own ROM, so the headers' offsets are its own too, and must be set before
    // the thread starts.
    sHeaders = std::set<uint32_t>(at.begin(), at.end());
    const Bytes image = rom.Take();
    auto r = zp2test::RunGameThread([&] {
        GameCore core(image);
        ChildChecks check;
        for (size_t i = 0; i < tags.size(); ++i) {
            check.Case(tags[i]);
            const zp2test::BuiltPack& pack = packs[i];
            CHILD_CHECK_EQ(check, pack.unpacked.size(), 91);
            // Paints the 256 bytes below the limit, so that a write outside the pack's 91 bytes
            // shows.
            std::memset(GamePtr(Limit() - 0x100), 0xEE, 0x100);
            // Puts the packs' lower edge back at the limit, so that the cases do not stack below
            // each other.
            D_8018D878 = Limit();
            zp2test::ClearWatchedCalls();
            const uint32_t base = func_800AB970(at[i]);
            CHILD_CHECK_EQ(check, base, Limit() - 96);
            CHILD_CHECK_EQ(check, D_8018D878, base);
            Bytes want = pack.unpacked;
            zp2test::PackTableToHost(want.data(), 91);
            // Nothing was unpacked, so the paint is still there. The conversion does not show
            // either, as reversing 0xEE bytes gives the same bytes.
            if (tags[i] == "ZZZZ") want.assign(91, 0xEE);
            CHILD_CHECK(check, At(base, 91) == want);
            // The 5 bytes that round 91 up to 96 are not written.
            CHILD_CHECK(check, At(base + 91, 5) == Bytes(5, 0xEE));
            // 0x100 - 96 = 0xA0 painted bytes lie below the pack and must be whole.
            CHILD_CHECK(check, At(Limit() - 0x100, 0xA0) == Bytes(0xA0, 0xEE));
            const auto calls = zp2test::WatchedCalls("zp2_convert_pack");
            CHILD_CHECK_EQ(check, calls.size(), 1);
            if (calls.size() == 1) {
                CHILD_CHECK_EQ(check, calls[0].args[0], base);
                CHILD_CHECK_EQ(check, calls[0].args[1], 91);
            }
        }
        // One below the other.
        check.Case("two packs");
        // Here the lower edge is not put back between the loads, so the second pack must start 96
        // bytes below the first.
        D_8018D878 = Limit();
        const uint32_t first = func_800AB970(at[0]);
        CHILD_CHECK_EQ(check, func_800AB970(at[1]), first - 96);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The size in a header decides whether its pack fits between the packs' lower edge and the heap's
// base. The cases sit on both sides of that border, for the default base and for one that was set.
TEST(PackLoad, APackThatWouldReachBelowTheHeapsBaseIsNotLoaded) {
    // 0x237400 bytes, a multiple of 16, so a pack of this size ends exactly on the base and one
    // byte more rounds up to 16 bytes too many.
    const uint32_t span = 0x803DA400 - 0x801A3000;  // from the default base to the top
    struct Case {
        const char* name;
        uint32_t size;
        uint32_t baseWord;  // offset of the heap's base word from the default base; ~0: 0
        bool loads;
    };
    // The first two sizes wrap to 0 when rounded up in 32 bits: 0xFFFFFFF8 + 15 is 7, which masks
    // to 0. A check made on the rounded size alone would let them pass.
    const Case cases[] = {
        {"a size near 4 GiB", 0xFFFFFFF8u, ~0u, false},
        {"the largest size", 0xFFFFFFFFu, ~0u, false},
        {"down to the default base", span, ~0u, true},
        {"one byte more", span + 1, ~0u, false},
        {"down to a base that was set", span - 0x100000, 0x100000, true},
        {"past a base that was set", span - 0x100000 + 1, 0x100000, false},
    };
    zp2test::PackedRom rom(1u << 20, 256);
    std::vector<uint32_t> at;
    // The third argument sets the size the header claims, whatever the data. With the tag ZZZZ
    // nothing is unpacked, so a pack of over 2 MiB can be loaded from a few bytes.
    for (const Case& c : cases) at.push_back(rom.Add(zp2test::BuildPack({Bytes(16, 0x77)}, "ZZZZ", c.size).bytes));
    const uint32_t small = rom.Add(zp2test::BuildPack({Bytes(16, 0x77)}, "COPY").bytes);  // 32 bytes
    sHeaders = std::set<uint32_t>(at.begin(), at.end());
    sHeaders.insert(small);
    const Bytes image = rom.Take();
    auto r = zp2test::RunGameThread([&] {
        GameCore core(image);
        ChildChecks check;
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            check.Case(c.name);
            // A base word of 0 selects the default base; otherwise the word holds the base itself.
            D_80090CFC = c.baseWord == ~0u ? 0 : GameCore::HeapBase() + c.baseWord;
            D_8018D878 = Limit();
            zp2test::ClearWatchedCalls();
            // The record spans the load alone, so the whole of sLog can be compared below.
            StartLog();
            const uint32_t base = func_800AB970(at[i]);
            StopLog();
            if (c.loads) {
                // The packs that load are sized to end exactly on the base, so the returned
                // address equals it.
                CHILD_CHECK_EQ(check, base, GameCore::HeapBase() + (c.baseWord == ~0u ? 0 : c.baseWord));
                CHILD_CHECK_EQ(check, D_8018D878, base);
                CHILD_CHECK(check, sLog.empty());
                CHILD_CHECK_EQ(check, zp2test::WatchedCalls("zp2_convert_pack").size(), 1);
                continue;
            }
            // A refused pack gives 0 and leaves the packs' lower edge where it was, so the space
            // stays free for the next one.
            CHILD_CHECK_EQ(check, base, 0);
            CHILD_CHECK_EQ(check, D_8018D878, Limit());
            char line[128];
            std::snprintf(line, sizeof line, "[zp2] pack at ROM %08X (%u bytes) does not fit: not loaded\n", at[i], c.size);
            CHILD_CHECK(check, sLog == line);
            CHILD_CHECK(check, zp2test::WatchedCalls("zp2_convert_pack").empty());
            // Only the header was read.
            const auto dma = zp2test::DmaTransfers();
            CHILD_CHECK_EQ(check, dma.size(), 1);
            // The 24 bytes are the header. The size is checked before any of the pack's data is
            // transferred.
            if (!dma.empty()) CHILD_CHECK_EQ(check, dma[0].length, 24);
        }
        D_80090CFC = 0;

        check.Case("below the heap top");
        // The heap's top is set 0x10 below the limit, while the pack starts 0x20 below it. It must
        // load all the same: the limit for a pack is the heap's base, not its top.
        D_80090CF8 = Limit() - 0x10;
        D_8018D878 = Limit();
        CHILD_CHECK_EQ(check, func_800AB970(small), Limit() - 0x20);
        CHILD_CHECK(check, At(Limit() - 0x10, 16) == Bytes(16, 0x77));

        check.Case("a common pack that does not fit");
        // Undoes the changed top before the set-up is tried with a common pack that claims
        // 0xFFFFFFF8 bytes. Track 19 has no pack, so no other load takes part.
        GameCore::ResetHeap();
        D_8004B6F0 = at[0];
        D_80091E68 = 19;
        zp2test::ClearWatchedCalls();
        StartLog();
        func_800ABA58(0);
        StopLog();
        // The slot stays 0, so ids of pack 1 resolve to nothing instead of to an address near 0.
        CHILD_CHECK_EQ(check, D_8018D828[0], 0);
        CHILD_CHECK_EQ(check, D_8018D878, Limit());
        CHILD_CHECK_EQ(check, func_800ABD08(0x00010000, 0), 0);
        CHILD_CHECK_EQ(check, func_800ABE28(0x00010000), 0);
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("zp2_cheat_pool_reset").size(), 1);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A copy is made at the heap's top, converted there and noted in its entry, which is how later
// calls find it. The steps build on each other: top + 48 below counts the three copies of 16 bytes
// made before.
TEST(PackCopyOut, TheFirstUseCopiesAndConvertsLaterOnesReturnTheCopy) {
    auto r = OnPacks([](ChildChecks& check, const packtest::Placed& p) {
        D_80091E68 = 0;
        func_800ABA58(0);
        const zp2test::BuiltPack& common = p.packs[0];
        const uint32_t id = 0x00010001;
        // Entry 1 is 12 bytes into the table, which starts at the pack's base.
        const uint32_t entry = D_8018D828[0] + 12;
        const uint32_t inPack = func_800ABE28(id);
        const Bytes original = At(inPack, 16);
        CHILD_CHECK(check, original == packtest::InPack(common, 1, 16));

        check.Case("first");
        const uint32_t top = D_80090CF8;
        zp2test::ClearWatchedCalls();
        const uint32_t copy = func_800ABD7C(id);
        CHILD_CHECK_EQ(check, copy, top);
        CHILD_CHECK_EQ(check, D_80090CF8, top + 16);
        CHILD_CHECK_EQ(check, GamePtr<PackEntry>(entry)->copy, copy);
        // The copy is converted, while the bytes in the pack keep ROM order, so that a later copy
        // can start from them again.
        CHILD_CHECK(check, At(copy, 16) == zp2test::Reversed32(original));
        CHILD_CHECK(check, At(inPack, 16) == original);
        auto calls = zp2test::WatchedCalls("zp2_convert_resource");
        CHILD_CHECK_EQ(check, calls.size(), 1);
        if (calls.size() == 1) {
            CHILD_CHECK_EQ(check, calls[0].args[0], id);
            CHILD_CHECK_EQ(check, calls[0].args[1], copy);
            CHILD_CHECK_EQ(check, calls[0].args[2], 16);
        }

        check.Case("second");
        zp2test::ClearWatchedCalls();
        CHILD_CHECK_EQ(check, func_800ABD7C(id), copy);
        // The call for models finds the same noted copy and returns it without converting or
        // changing it.
        CHILD_CHECK_EQ(check, func_800ABE68(id), copy);
        CHILD_CHECK_EQ(check, D_80090CF8, top + 16);
        CHILD_CHECK(check, zp2test::WatchedCalls().empty());
        CHILD_CHECK(check, At(copy, 16) == zp2test::Reversed32(original));

        check.Case("a fresh copy each time, as it lies in the pack");
        // func_800ABDD4 takes new heap space on each call, converts nothing and leaves the noted
        // copy in the entry.
        const uint32_t fresh = func_800ABDD4(id);
        CHILD_CHECK_EQ(check, fresh, top + 16);
        CHILD_CHECK_EQ(check, func_800ABDD4(id), top + 32);
        CHILD_CHECK(check, At(fresh, 16) == original);
        CHILD_CHECK_EQ(check, GamePtr<PackEntry>(entry)->copy, copy);
        CHILD_CHECK(check, zp2test::WatchedCalls().empty());

        check.Case("the heap full");
        const uint32_t id2 = 0x00010002;
        // Resource 2 has 24 bytes and just 16 are left before the limit.
        D_80090CF8 = Limit() - 16;
        CHILD_CHECK_EQ(check, func_800ABD7C(id2), 0);
        CHILD_CHECK_EQ(check, func_800ABDD4(id2), 0);
        // A failed copy must not be noted, or the call after the heap has room again would return
        // it instead of copying.
        CHILD_CHECK_EQ(check, GamePtr<PackEntry>(entry + 12)->copy, 0);
        CHILD_CHECK_EQ(check, D_80090CF8, Limit() - 16);
        CHILD_CHECK(check, zp2test::WatchedCalls().empty());
        D_80090CF8 = top + 48;
        CHILD_CHECK_EQ(check, func_800ABD7C(id2), top + 48);
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("zp2_convert_resource").size(), 1);

        check.Case("a new set-up forgets the copies");
        // The pack is read from the ROM again, so its entries hold no copy. Without that, ids
        // would lead to copies made before the set-up.
        func_800ABA58(0);
        CHILD_CHECK_EQ(check, GamePtr<PackEntry>(D_8018D828[0] + 12)->copy, 0);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// func_800ABE68 copies a model out like func_800ABD7C, then turns its leading list words into
// addresses in the copy and writes a command into each list that fits.
TEST(PackCopyOut, AModelsListsBecomeAddressesWithTheSegmentCommand) {
    auto r = OnPacks([](ChildChecks& check, const packtest::Placed&) {
        D_80091E68 = 0;
        func_800ABA58(0);
        const uint32_t id = 0x00010003;
        const Bytes inPack = At(func_800ABE28(id), 0x80);
        zp2test::ClearWatchedCalls();
        const uint32_t copy = func_800ABE68(id);
        CHILD_CHECK(check, copy != 0);
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("zp2_convert_resource").size(), 1);
        // Host order after the conversion, with the lists at 0x40, 0x60 and 0x70 relocated.
        Bytes want = zp2test::Reversed32(packtest::ModelResource());
        auto put = [&want](uint32_t at, uint32_t v) { std::memcpy(&want[at], &v, 4); };
        // Word 0x04 is missing because its list would end at 0x71 + 16 = 0x81, past the 0x80
        // bytes. Word 0x14 is missing because the 0 at 0x10 ends the list words.
        const std::pair<uint32_t, uint32_t> relocated[] = {{0x00, 0x40}, {0x08, 0x60}, {0x0C, 0x70}};  // {word, list}
        for (const auto& [word, list] : relocated) {
            put(word, copy + list);
            // The command takes the third and fourth words of the list: for the list at 0x40 they
            // are at 0x48 and 0x4C, and the latter holds the copy's own address.
            put(list + 8, 0xDB060014);
            put(list + 12, copy);
        }
        CHILD_CHECK(check, At(copy, 0x80) == want);
        // The relocation works on the copy; the pack's model is unchanged.
        CHILD_CHECK(check, At(func_800ABE28(id), 0x80) == inPack);

        check.Case("second");
        zp2test::ClearWatchedCalls();
        // Words that are already addresses must not be relocated again, so the second call has to
        // return the copy as it is.
        CHILD_CHECK_EQ(check, func_800ABE68(id), copy);
        CHILD_CHECK(check, At(copy, 0x80) == want);
        CHILD_CHECK(check, zp2test::WatchedCalls().empty());

        // No 0 ends these list words, so the size must. In the 23-byte model a word read at 20
        // would run one byte past the copy.
        for (const uint32_t size : {20u, 23u}) {
            check.Case("list words up to the end of " + std::to_string(size) + " bytes");
            const uint32_t end = func_800ABE68(size == 20 ? 0x00010004 : 0x00010005);
            Bytes want = zp2test::Reversed32(packtest::EndingModel(size == 23));
            auto put = [&want](uint32_t at, uint32_t v) { std::memcpy(&want[at], &v, 4); };
            // The list at 4 ends at 4 + 16 = 20, so it fits. Its command lands on 12 and 16, and
            // so replaces the very word at 16 that named the list.
            put(12, 0xDB060014);
            put(16, end);
            CHILD_CHECK(check, At(end, size) == want);
        }

        check.Case("a plain copy-out of a model is not relocated");
        // The set-up drops the noted copy; otherwise func_800ABD7C would return the relocated one
        // made above.
        func_800ABA58(0);
        const uint32_t plain = func_800ABD7C(id);
        // Converted to host order and nothing more: the first word is still 0x05000040, not an
        // address in the copy.
        CHILD_CHECK(check, At(plain, 0x80) == zp2test::Reversed32(packtest::ModelResource()));
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
