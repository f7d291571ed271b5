// Archive assets in game memory: the auto-typing relocates N64 addresses to
// host ones, and assets fetched from an archive through the game's loader
// arrive converted by the port's own rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/assets/assets.h"
#include "port/assets/converters.h"
#include "port/log/log.h"
#include "port/romdata/romdata.h"
#include "tests/game/core/resource_fixture.h"
#include "tests/port/assets/asset_run.h"
#include "tests/support/asset_files.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"

namespace {

using zp2test::ChildChecks;

// Checks conversion where game memory exists, so that N64 addresses can be turned into host ones.
// The first test hands ConvertUnknown a buffer inside game memory and looks at each word
// afterwards. The second builds an archive, starts the asset and resource layers, fetches two
// assets through the game's own functions and compares them with their host form. Both run their
// bodies through helpers that report back by exit code, where 0 means that every check passed.
TEST(ArchiveAssets, AutoTypedWordsNamingGameMemoryBecomeHostAddresses) {
    auto r = zp2test::RunInChild([] {
        zp2test::FieldFile f;
        for (uint32_t i = 0; i < 8; ++i) f.U32(0x80100000 + 0x40 * i);
        // These two are no game addresses, so they must only change byte order. They bring the
        // buffer to ten words, the 40 bytes in the log.
        f.U32(0x3F800000).U32(0xFFFFFFFE);
        const std::vector<uint8_t> rom = f.Rom();
        auto* p = static_cast<uint8_t*>(zp2_n64_to_pc(0x80400000));
        std::memcpy(p, rom.data(), rom.size());
        std::string log;
        Zp2SetLogSink(assettest::Capture, &log);
        ConvertUnknown("pack resource", 0x33, p, uint32_t(rom.size()));
        // The sink writes into the local string, so it is detached before that string goes away.
        Zp2SetLogSink(nullptr, nullptr);
        CHILD_EXPECT(log == "[zp2] pack resource 33: auto-typed as 32-bit data (40 bytes)\n");
        for (uint32_t i = 0; i < 8; ++i) {
            uint32_t w;
            std::memcpy(&w, p + 4 * i, 4);
            // A word has room for only the low 32 bits of the host address.
            CHILD_EXPECT_EQ(w, uint32_t(reinterpret_cast<uintptr_t>(zp2_n64_to_pc(0x80100000 + 0x40 * i))));
            // Without this check the test would also pass if the words were merely byte-swapped
            // and both addresses were equal.
            CHILD_EXPECT(w != 0x80100000 + 0x40 * i);
        }
        uint32_t one, small;
        std::memcpy(&one, p + 32, 4);
        std::memcpy(&small, p + 36, 4);
        CHILD_EXPECT_EQ(one, 0x3F800000);
        CHILD_EXPECT_EQ(small, 0xFFFFFFFE);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ArchiveAssets, ATextBankAndAPathSetArriveConverted) {
    // 79 files make 78 the last valid number; the others hold filler.
    std::vector<zp2test::ArchiveFile> files(79, {"COPY", assettest::Filler(16)});
    const zp2test::FieldFile paths = zp2test::PathSet({{3, {1, 2}, {0x80001234}, {5}}, {8, {9}, {10, 11}, {}}});
    const zp2test::FieldFile text = zp2test::TextBank({u"Start", u"Options", u""});
    files[4] = {"LZSS", paths.Rom()};
    // The two assets are stored in different packed forms, so conversion is checked after each.
    files[78] = {"LHUF", text.Rom()};
    const restest::Placed p = restest::Place(zp2test::BuildArchive(files), zp2test::BuildTree(restest::TreeShape()));
    auto r = zp2test::RunGameThread([&] {
        zp2test::GameCore core(p.rom);
        ChildChecks check;
        restest::PointGameWords(p);
        zp2_assets_init();
        func_80063650();
        for (uint32_t n : {4u, 78u}) {
            check.Case("asset " + std::to_string(n));
            const uint32_t h = func_80063B0C(n);
            CHILD_CHECK(check, h != 0);
            // The failed check is already recorded; a zero handle must not be looked up.
            if (h == 0) continue;
            const auto want = n == 4 ? paths.Host() : text.Host();
            CHILD_CHECK(check, restest::At(func_800639B0(h), want.size()) == want);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
