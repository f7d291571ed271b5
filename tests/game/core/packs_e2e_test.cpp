// Packs through the port's own conversion rules: the rule the file table
// names for each pack header turns it to host order as the set-up reads it.
// And one run from the front end into a race and back. The pack and resource
// conversions turn only the tests' fixtures (pack_converters.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "port/assets/assets.h"
#include "port/log/log.h"
#include "port/romdata/fill.h"
#include "port/romdata/image.h"
#include "port/romdata/romdata.h"
#include "tests/game/core/pack_fixture.h"
#include "tests/game/core/resource_fixture.h"
#include "tests/support/be_bytes.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"

namespace {

using packtest::At;
using packtest::Bytes;
using packtest::kSlots;
using packtest::Rounded;
using zp2test::ChildChecks;
using zp2test::GameCore;

std::string sLog;
// Starts a fresh record: what was logged before is dropped, and later messages are appended to
// sLog with nothing between them.
void StartLog() {
    sLog.clear();
    Zp2SetLogSink([](const char* t, size_t n, void*) { sLog.append(t, n); }, nullptr);
}
// Looks for the text anywhere in the record, so other messages before or after it do not matter.
bool Logged(const std::string& line) { return sLog.find(line) != std::string::npos; }

}  // namespace

namespace {

// One stored file of 100 bytes, index 0 in the archive; the front end run compares those 100 bytes
// with what the game loads.
const std::vector<zp2test::ArchiveFile> kFiles = {{"COPY", zp2test::SyntheticFiller(100, 1)}};

// What both tests start from. The packs and the archive lie in the same ROM, and smallData holds
// the words by which the game finds them.
struct World {
    packtest::Placed packs;
    uint32_t archive = 0;
    Bytes rom;
    Bytes smallData;  // the small-data region, big-endian, naming the packs and the archive
};

// Built on the first call and shared after that. Both tests call it before they start their game
// thread, so the thread's body just reads it.
const World& TheWorld() {
    static const World w = [] {
        World w;
        zp2test::PackedRom rom(4u << 20, 256);
        w.packs = packtest::PlaceSlotPacks(rom);
        w.archive = rom.Add(zp2test::BuildArchive(kFiles).bytes);
        w.rom = rom.Take();
        // The full region size is needed, as PutSmallData indexes by a word's distance from the
        // region's start. Words not put below stay 0.
        w.smallData.assign(kRegions[0].size, 0);
        for (int s = 0; s < kSlots; ++s) packtest::PutSmallData(w.smallData, packtest::PackWord(s), w.packs.roms[size_t(s)]);
        packtest::PutSmallData(w.smallData, &D_8004B658, w.archive);
        return w;
    }();
    return w;
}

// As start-up does: the ROM and the small-data region installed, the game's
// words filled from it, the rules built.
void StartGame(const World& w) {
    // The order matters: the rules are built from the game words this fills. The log starts
    // between the two, so that it holds what zp2_assets_init says and nothing from the install.
    packtest::InstallRom(w.rom, w.smallData);
    StartLog();
    zp2_assets_init();
}

// No wrapper for the transfer's conversion is defined here, unlike in packs_test.cpp, so a header
// left in ROM order would show as wrong bases, sizes or contents below.
TEST(PacksThroughTheRules, TheSetUpReadsEachPackHeaderInHostOrder) {
    const World& w = TheWorld();
    auto r = zp2test::RunGameThread([&w] {
        GameCore core(w.rom);
        ChildChecks check;
        StartGame(w);
        // One for each slot's pack. Comparing the whole log also shows that the archive is not
        // counted and that nothing else was reported.
        CHILD_CHECK(check, sLog == "[zp2] 20 packed files found in the file table\n");
        CHILD_CHECK_EQ(check, D_8004B6F0, w.packs.roms[0]);
        const uint32_t common = GameCore::HeapLimit() - Rounded(packtest::kCommonSize);
        // The first and last tracks and some between. Their slots 1, 2, 3, 10 and 19 cover the
        // three packings: LZSS, LHUF, COPY, LZSS and LZSS.
        for (s32 t : {0, 1, 2, 9, 18}) {
            check.Case("track " + std::to_string(t));
            D_80091E68 = t;
            zp2test::ClearWatchedCalls();
            func_800ABA58(0);
            const int slot = t + 1;
            // Track 0 has slot 1, of 0x300 + 0x25 = 0x325 bytes, so its pack starts 0x330 below
            // the common one.
            const uint32_t base = common - Rounded(packtest::SlotSize(slot));
            CHILD_CHECK_EQ(check, D_8018D828[0], common);
            CHILD_CHECK_EQ(check, D_8018D828[slot], base);
            const auto calls = zp2test::WatchedCalls("zp2_convert_pack");
            CHILD_CHECK_EQ(check, calls.size(), 2);
            // The common pack is converted first, the track's second, with its exact size and not
            // the rounded one.
            if (calls.size() == 2) CHILD_CHECK_EQ(check, calls[1].args[1], packtest::SlotSize(slot));
            Bytes want = w.packs.packs[size_t(slot)].unpacked;
            zp2test::PackTableToHost(want.data(), uint32_t(want.size()));
            CHILD_CHECK(check, At(base, want.size()) == want);
            // An id's upper half is the slot plus one, its lower half the entry: track 2 gives
            // slot 3 and id 0x00040000. Its copy was converted, so the mark reads in host order as
            // 0x51000003.
            const uint32_t copy = func_800ABD7C(uint32_t(slot + 1) << 16);
            CHILD_CHECK_EQ(check, *GamePtr<u32>(copy), packtest::kSlotMark + uint32_t(slot));
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The front end's overlay is served by its area and size.
s32 LoadOverlay(int i, u32 romAddress) {
    // Destination and size come from the overlay table, so a caller varies just the index and the
    // ROM address, which is 0 for overlay 1.
    return func_8005B224(romAddress, GameWord(zp2_n64_to_pc(kOverlays[i].start)), kOverlays[i].loadSize);
}

// Follows the memory that the overlays and the heap share: overlay 1 gives way to the heap during
// the race, overlay 2 once the front end is back.
TEST(PacksThroughTheRules, FromTheFrontEndIntoARaceAndBack) {
    const World& w = TheWorld();
    auto r = zp2test::RunGameThread([&w] {
        GameCore core(w.rom);
        ChildChecks check;
        StartGame(w);

        check.Case("front end");
        CHILD_CHECK_EQ(check, LoadOverlay(1, 0), 1);
        func_8004D420();
        func_8004D358();
        func_80063650();
        const uint32_t handle = func_80063B0C(0);
        CHILD_CHECK_EQ(check, handle, 1);
        CHILD_CHECK(check, restest::At(func_800639B0(handle), 100) == kFiles[0].data);

        check.Case("race");
        func_8004D358();
        // Restarted so that the checks below see the race's messages alone.
        StartLog();
        CHILD_CHECK_EQ(check, LoadOverlay(2, D_8004BA1C + 24), 1);
        CHILD_CHECK(check, Logged("[zp2] overlay 800E6E40 loaded (data reset)\n"));
        CHILD_CHECK(check, Zp2OverlayLive(2));
        D_80091E68 = 2;
        func_800ABA58(0);
        CHILD_CHECK(check, D_8018D828[0] != 0);
        CHILD_CHECK(check, D_8018D828[3] != 0);
        const uint32_t pool = GameWord(zp2_n64_to_pc(0x800B55C0));
        // The heap now starts where overlay 1 does: 0x800B55C0 + 202880 is 0x800E6E40, the start
        // of overlay 2. Moving it there takes nothing yet, so overlay 1 must still be live.
        func_8004D3A8(pool, 202880);
        CHILD_CHECK(check, !Logged("800B55C0's area is heap now"));
        CHILD_CHECK(check, Zp2OverlayLive(1));
        const uint32_t id = 0x00040001;  // slot 3: track 2
        const Bytes inPack = At(func_800ABE28(id), 16);
        const uint32_t copy = func_800ABD7C(id);
        // The first allocation from the moved heap gets its first bytes, which are overlay 1's.
        // This is the moment the overlay stops being live and the log says so.
        CHILD_CHECK_EQ(check, copy, pool);
        CHILD_CHECK(check, At(copy, 16) == zp2test::Reversed32(inPack));
        CHILD_CHECK(check, Logged("[zp2] overlay 800B55C0's area is heap now\n"));
        CHILD_CHECK(check, !Zp2OverlayLive(1));
        // The heap grows up and the packs are stacked down, so its top must not pass the lowest
        // pack.
        CHILD_CHECK(check, D_80090CF8 <= D_8018D878);

        check.Case("front end again");
        CHILD_CHECK_EQ(check, LoadOverlay(1, 0), 1);
        StartLog();
        // The same three calls as on the first visit. They must leave no trace of it: one free
        // block over the area less 16 bytes, and 63 free handles.
        func_8004D420();
        func_8004D358();
        func_80063650();
        CHILD_CHECK_EQ(check, restest::FreeHandles().size(), 63);
        CHILD_CHECK(check, restest::FreeBlocks() == (restest::FreeList{{0, restest::kAreaSize - 16}}));
        CHILD_CHECK(check, Logged("[zp2] overlay 800E6E40's area is heap now\n"));
        CHILD_CHECK(check, !Zp2OverlayLive(2));
        // The handle given out on the first visit is given out again.
        CHILD_CHECK_EQ(check, func_80063B0C(0), 1);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
