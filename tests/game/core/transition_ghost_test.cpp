// The race-start screen's ghost check through the real resource code: the
// front-end entry sets up the resource area from an archive in the ROM, the
// stored ghost is read into a handle (big-endian in the ROM, its words turned
// by the asset conversion) and the handle is freed again.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/assets/assets.h"
#include "tests/game/core/resource_fixture.h"
#include "tests/support/be_bytes.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

ZP2_FAKE(s32, func_80066FD0, (s32 track, s32 layout), (track, layout))
ZP2_FAKE(void, func_80070C88, (u32 context, u32 callback), (context, callback))

// The stored ghosts' conversion: every word to host order.
extern "C" void __wrap_zp2_convert_asset(uint32_t n, void* address, uint32_t length) {
    zp2test::RecordCall("zp2_convert_asset", {n, length});
    auto* bytes = static_cast<uint8_t*>(address);
    for (uint32_t at = 0; at + 4 <= length; at += 4) std::reverse(bytes + at, bytes + at + 4);
}

namespace {

using restest::Bytes;
using zp2test::ChildChecks;

// A ghost of 64 bytes in ROM form: its time in the word at +12. Each time
// used below reads as the other side of the entry's 1,000 when taken
// unconverted (768 as 196,608; 1,152 as a negative number).
Bytes Ghost(uint32_t time) {
    Bytes b(64, 0);
    const uint32_t head[4] = {0x47485354, 0x00010002, 0x5A5A0000, time};
    for (int i = 0; i < 16; ++i) zp2test::PutBe32(&b[size_t(4 * i)], i < 4 ? head[i] : 0x01000000u * uint32_t(i));
    return b;
}

constexpr uint32_t kFaster = 768, kSlower = 1152, kEntryTime = 1000;

// Entries: 0 filler, 1 a faster ghost, 2 a slower one, 3 one as fast as the
// entry, 4 an unknown packing.
std::vector<zp2test::ArchiveFile> Files() {
    return {{"COPY", zp2test::SyntheticFiller(48, 2)},
            {"COPY", Ghost(kFaster)},
            {"COPY", Ghost(kSlower)},
            {"COPY", Ghost(kEntryTime)},
            {"ZZZZ", Ghost(kFaster)}};
}

TEST(TransitionGhost, AStoredGhostFasterThanTheEntryBecomesTheTimeToBeat) {
    const auto files = Files();
    const zp2test::BuiltTree tree = zp2test::BuildTree(restest::TreeShape());
    const restest::Placed p = restest::Place(zp2test::BuildArchive(files), tree);
    struct Case {
        const char* name;
        s32 mode, bike, entry;
        bool loads;   // the ghost is looked up and its entry read
        bool beaten;  // the ghost's time is the one to beat
    };
    const Case kCases[] = {
        {"faster, bike 10", 1, 10, 1, true, true},   {"faster, bike 11", 1, 11, 1, true, true},
        {"faster, bike 12", 1, 12, 1, true, true},   {"slower", 1, 11, 2, true, false},
        {"as fast", 1, 11, 3, true, false},          {"unknown packing", 1, 11, 4, true, false},
        {"missing", 1, 11, 5, true, false},          {"bike 9", 1, 9, 1, false, false},
        {"bike 13", 1, 13, 1, false, false},         {"another mode", 2, 11, 1, false, false},
    };
    auto r = zp2test::RunGameThread([&] {
        zp2test::GameCore core(p.rom);
        ChildChecks check;
        restest::PointGameWords(p);
        zp2_assets_init();
        func_8005F980(1);  // the front end's resource area, as at boot
        RaceSetup& setup = D_80182EA8.setup;
        u32 player = zp2test::TestWord(0x3000);
        setup.players[0] = player;
        setup.track = 5;
        setup.layout = 4;
        D_80092B80 = 0;
        D_80092B8C = 0;
        BestTimeEntry& entry = D_80182EA8.bestTimes[5].entries[4];
        entry.time = s32(kEntryTime);
        const restest::FreeList area = restest::FreeBlocks();
        const std::vector<uint32_t> handles = restest::FreeHandles();
        for (const Case& c : kCases) {
            check.Case(c.name);
            zp2test::ClearWatchedCalls();
            zp2test::SetAnswers("func_80066FD0", {uint64_t(c.entry)});
            setup.mode = c.mode;
            *GamePtr<s32>(player + 8) = c.bike;
            D_8009334C = 7;
            D_80092B90 = -1;
            func_8005FCB8(0x4444);
            CHILD_CHECK_EQ(check, D_8009334C, c.beaten ? 1 : 0);
            if (c.beaten) {
                CHILD_CHECK_EQ(check, D_80092B90, s32(kFaster));
                CHILD_CHECK_EQ(check, D_80093350, GameWord(&D_80092B90));
            } else {
                CHILD_CHECK_EQ(check, D_80092B90, -1);
                CHILD_CHECK_EQ(check, D_80093350, GameWord(&entry));
            }
            const auto lookups = zp2test::WatchedCalls("func_80066FD0");
            CHILD_CHECK_EQ(check, lookups.size(), c.loads ? 1 : 0);
            if (c.loads && lookups.size() == 1) CHILD_CHECK(check, lookups[0].args == (std::vector<uint64_t>{5, 4}));
            // Only an entry that was unpacked is converted.
            const auto converted = zp2test::WatchedCalls("zp2_convert_asset");
            const bool unpacked = c.loads && c.entry < 4;
            CHILD_CHECK_EQ(check, converted.size(), unpacked ? 1 : 0);
            if (unpacked && converted.size() == 1)
                CHILD_CHECK(check, converted[0].args == (std::vector<uint64_t>{uint64_t(c.entry), 64}));
            // The handle went back: the area is as the front end left it.
            CHILD_CHECK(check, restest::FreeBlocks() == area);
            CHILD_CHECK(check, restest::FreeHandles() == handles);
            CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_80070C88").size(), 1);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
