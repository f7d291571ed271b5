// A pack set up by the game, a model copied out of it and a module loaded
// from a packed block, all through the port's own conversion rules and
// converters: each arrives in host order.
#include <gtest/gtest.h>

#include <string>

#include "port/assets/assets.h"
#include "port/log/log.h"
#include "tests/game/core/pack_fixture.h"
#include "tests/support/be_bytes.h"
#include "tests/support/display_lists.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"

namespace {

using packtest::At;
using packtest::Bytes;
using zp2test::ChildChecks;
using zp2test::GameCore;

std::string sLog;
bool Logged(const std::string& line) { return sLog.find(line) != std::string::npos; }

Bytes Turned(Bytes b, size_t from, size_t to) {
    for (size_t w = from; w + 4 <= to; w += 4) std::reverse(b.begin() + long(w), b.begin() + long(w) + 4);
    return b;
}

struct World {
    zp2test::BuiltPack pack;
    zp2test::BuiltRecord stream;
    Bytes list;
    Bytes module;
    uint32_t moduleRom = 0;
    uint32_t rawModuleRom = 0;
    Bytes rom;
    Bytes smallData;
};

// The common pack: a model, an object stream and a display list, packed by
// LZSS; and a module of texture sets in an LZSS block.
const World& TheWorld() {
    static const World w = [] {
        World w;
        w.stream = zp2test::BuildObjectStream({zp2test::BuildObjectRecord(2, 1, 1), zp2test::BuildObjectRecord(8, 6, 2)}, 3);
        w.list = zp2test::DisplayList().PipeSync().Tri1(0, 1, 2).End();
        w.pack = zp2test::BuildPack({zp2test::TwoListModel(), w.stream.rom, w.list}, "LZSS");
        w.module = zp2test::BuildModule(zp2test::TextureSetModule());
        zp2test::PackedRom rom(4u << 20, 256);
        const uint32_t packRom = rom.Add(w.pack.bytes);
        w.moduleRom = rom.Add(zp2test::BuildPackedBlock(w.module, false));
        w.rawModuleRom = rom.Add(w.module);
        w.rom = rom.Take();
        w.smallData.assign(kRegions[0].size, 0);
        packtest::PutSmallData(w.smallData, &D_8004B6F0, packRom);
        return w;
    }();
    return w;
}

// As start-up does: the small-data region naming the pack installed, the
// game's words filled from it, the rules built.
void StartGame(const World& w) {
    packtest::InstallRom(w.rom, w.smallData);
    sLog.clear();
    Zp2SetLogSink([](const char* t, size_t n, void*) { sLog.append(t, n); }, nullptr);
    zp2_assets_init();
}

TEST(ConversionThroughTheLoaders, PackModelCopyAndModuleArriveInHostOrder) {
    const World& w = TheWorld();
    auto r = zp2test::RunGameThread([&w] {
        GameCore core(w.rom);
        ChildChecks check;
        StartGame(w);

        check.Case("pack");
        func_800ABA58(1);
        const uint32_t base = D_8018D828[0];
        CHILD_CHECK(check, base != 0);
        const std::vector<uint32_t>& at = w.pack.offsets;
        const Bytes table(w.pack.unpacked.begin(), w.pack.unpacked.begin() + 36);
        CHILD_CHECK(check, At(base, 36) == zp2test::Reversed32(table));
        CHILD_CHECK(check, At(base + at[0], 72) == zp2test::TwoListModel());
        CHILD_CHECK(check, At(base + at[1], w.stream.host.size()) == w.stream.host);
        CHILD_CHECK(check, At(base + at[2], w.list.size()) == zp2test::Reversed32(w.list));
        CHILD_CHECK(check, Logged("[zp2] pack resource 1: track object stream, 2 records\n"));
        CHILD_CHECK(check, Logged("[zp2] pack: 3 resources, 1 models left for when they are copied out\n"));

        check.Case("model copy-out");
        const uint32_t copy = func_800ABD7C(0x00010000);
        CHILD_CHECK(check, copy != 0);
        CHILD_CHECK(check, At(copy, 72) == Turned(Turned(zp2test::TwoListModel(), 0, 8), 16, 72));
        CHILD_CHECK(check, Logged("[zp2] pack resource 10000: model, 2 offsets, 2 display lists converted\n"));
        CHILD_CHECK(check, At(base + at[0], 72) == zp2test::TwoListModel());

        check.Case("module");
        const uint32_t block = func_8004D550(w.moduleRom);
        CHILD_CHECK(check, block != 0);
        CHILD_CHECK(check, At(block, 0x40) == Turned(w.module, 0, 0x30));
        CHILD_CHECK(check, Logged("[zp2] module: table of 2 texture sets, kept as bytes\n"));

        // Converted, then relocated: the pointers become addresses of the
        // sets, whose bytes stay.
        check.Case("unpacked module");
        const uint32_t row = zp2test::TestWord(0x100);
        *GamePtr<ModuleRow>(row) = {w.rawModuleRom, 0x40, 0, 5};
        const uint32_t top = D_80090CF8;
        CHILD_CHECK_EQ(check, func_8004D808(row), top);
        CHILD_CHECK_EQ(check, GameLoad32(top), top + 0x2C);
        CHILD_CHECK_EQ(check, GameLoad32(top + 0x24), top + 0x30);
        CHILD_CHECK_EQ(check, GameLoad32(top + 0x28), top + 0x38);
        CHILD_CHECK_EQ(check, GameLoad32(top + 0x2C), 0xA0B0C0D0);
        CHILD_CHECK(check, At(top + 0x30, 16) == Bytes(w.module.begin() + 0x30, w.module.end()));
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
