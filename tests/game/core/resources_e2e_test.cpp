// The archive and the tree file through the port's own conversion rules: what
// the cartridge transfer turns to host order is what the loaders expect.
#include <gtest/gtest.h>

#include "port/assets/assets.h"
#include "tests/game/core/resource_fixture.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"

namespace {

using zp2test::ChildChecks;

TEST(ResourcesThroughTheRules, ArchiveEntriesAndTheTreeFileArriveInHostOrder) {
    const auto files = restest::Files();
    const zp2test::BuiltTree tree = zp2test::BuildTree(restest::TreeShape(), 0x4321);
    restest::Placed p = restest::Place(zp2test::BuildArchive(files), tree);
    auto r = zp2test::RunGameThread([&p, &files, &tree] {
        zp2test::GameCore core(p.rom);
        ChildChecks check;
        restest::PointGameWords(p);
        // The game words are set and zp2_assets_init has run before the first loader call, because
        // func_80063650 reads the directory through the transfer whose rules are tested here.
        zp2_assets_init();

        func_80063650();
        CHILD_CHECK_EQ(check, D_801823E0, files.size());
        // Entry 3 is left out of the loop: the unpack does not know its tag, so it counts towards
        // the four entries but yields handle 0 below.
        for (uint32_t n = 0; n < 3; ++n) {
            check.Case(files[n].tag);
            CHILD_CHECK_EQ(check, func_80063A20(n), files[n].data.size());
            const uint32_t h = func_80063B0C(n);
            CHILD_CHECK(check, h != 0);
            // Handle 0 means none, so its address is not looked up; the failure is already counted
            // above.
            if (h != 0) CHILD_CHECK(check, restest::At(func_800639B0(h), files[n].data.size()) == files[n].data);
        }
        check.Case("another tag");
        CHILD_CHECK_EQ(check, func_80063B0C(3), 0);

        check.Case("tree file");
        func_80063CD8();
        const uint32_t file = D_801823E8;
        CHILD_CHECK(check, restest::At(file, tree.bytes.size()) == restest::TreeWant(tree, file, restest::AllTreeWords(tree)));
        const auto& header = *GamePtr<TreeHeader>(file);
        CHILD_CHECK_EQ(check, header.rangeCount, 2);
        CHILD_CHECK_EQ(check, header.ranges, file + 8);
        // The second range is read so that a wrong record size would show too. Reaching its
        // variant, which has bytes 3 and 12 and two glyphs, needs both the header's and the
        // range's offsets turned into addresses.
        const auto& range = GamePtr<TreeRange>(header.ranges)[1];
        CHILD_CHECK_EQ(check, range.first, 0x3000);
        CHILD_CHECK_EQ(check, GamePtr<TreeVariant>(range.variants)[0].bytes[1], 12);
        CHILD_CHECK_EQ(check, GamePtr<TreeVariant>(range.variants)[0].glyphCount, 2);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
