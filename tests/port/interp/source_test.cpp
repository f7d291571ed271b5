// The game's float-to-fixed conversion with a source matrix names the object
// by the source and the view by the game's word for the view being drawn.
#include <gtest/gtest.h>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/interp/interp.h"
#include "port/interp/tags.h"
#include "zp2_data.h"

namespace {

// Linked below 4 GB like the game, so these travel as address words.
f32 sSource[16];
u32 sFixed[3][16];

zp2interp::Tags TakeFrame() {
    zp2_interp_submit();
    zp2interp::Tags t;
    zp2interp::Take(t);
    return t;
}

TEST(InterpSource, ConvertedMatrixTakesItsSourceAndTheDrawnViewPlusOne) {
    TakeFrame();
    sSource[0] = sSource[5] = sSource[10] = sSource[15] = 1.0f;
    D_8017C934 = 2;
    func_80056C2C(GameWord(sSource), GameWord(sFixed[0]), 1.0f, 2.0f, 3.0f);
    D_8017C934 = 0;
    func_80056C2C(GameWord(sSource), GameWord(sFixed[1]), 0.0f, 0.0f, 0.0f);
    zp2_mtx_id(0x80400000, 9, 2000);
    func_80056C2C(GameWord(sSource), GameWord(sFixed[2]), 0.0f, 0.0f, 0.0f);
    const zp2interp::Tags f = TakeFrame();
    ASSERT_EQ(f.matrices.size(), 3u);
    const uint64_t source = uint64_t(uintptr_t(sSource));
    EXPECT_EQ(f.matrices[0].matrix, sFixed[0]);
    EXPECT_EQ(f.matrices[0].id, source);
    EXPECT_EQ(f.matrices[0].view, 3u);
    EXPECT_EQ(f.matrices[0].far, 1500.0f);
    EXPECT_EQ(f.matrices[1].id, source);
    EXPECT_EQ(f.matrices[1].view, 1u);
    // The two calls come from different places in this test, so each is its
    // own key's first.
    EXPECT_EQ(zp2interp::TagOccurrence(f.matrices[1].tag), 0u);
    EXPECT_NE(zp2interp::TagKey(f.matrices[0].tag), zp2interp::TagKey(f.matrices[1].tag));
    EXPECT_EQ(f.matrices[2].id, 0x80400000u);
    EXPECT_EQ(f.matrices[2].view, 9u);
    EXPECT_EQ(f.matrices[2].far, 2000.0f);
}

}  // namespace
