// ZP2_HIDE_TEX hides triangles by the N64 address of their textures' source.
// The switch is read once, so every case runs in a child.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port/romdata/romdata.h"
#include "renderer/interpreter/interpreter.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_gfx.h"

namespace {

// Submits one shaded triangle per case with ZP2_HIDE_TEX set and checks whether it reached the
// batch. A case gives the switch's value, the slot and address of the texture, and the expected
// outcome. DrawOne returns 0 when the outcome matches, 1 when it does not and 2 when the address
// has no host memory, and the parent reads this as the exit code.
struct HideCase {
    const char* value;
    int slot;
    uint32_t source;
    bool drawn;
};

int DrawOne(const HideCase& c) {
    zp2test::RecordingRenderingAPI rec;
    Fast::Interpreter in;
    in.mRapi = &rec;
    in.mRdp.mState.combine_mode = 0x8008000;  // shade
    in.mRdp.mState.loaded_texture[c.slot].addr = static_cast<const uint8_t*>(zp2_n64_to_pc(c.source));
    // Without a host address the slot would stay empty and the case would test nothing.
    if (!in.mRdp.mState.loaded_texture[c.slot].addr) return 2;
    const float xy[3][2] = {{0, 0}, {0.5f, 0}, {0, 0.5f}};
    for (int i = 0; i < 3; ++i) {
        Fast::LoadedVertex& v = in.mRsp.loaded_vertices[i];
        v = {};
        v.x = xy[i][0], v.y = xy[i][1], v.w = 1;
    }
    in.GfxSpTri1(0, 1, 2, false);
    return in.mBufTris == (c.drawn ? 1u : 0u) ? 0 : 1;
}

TEST(HiddenTextures, OneAddressOrARange) {
    // A single address matches exactly, so 80100004 is drawn. A range includes its start but not
    // its end: 8010000C is hidden and 80100010 is drawn.
    const HideCase cases[] = {
        {"80100000", 0, 0x80100000, false},
        {"80100000", 0, 0x80100004, true},
        {"80100000", 1, 0x80100000, false},
        {"80100000-80100010", 0, 0x80100000, false},
        {"80100000-80100010", 1, 0x8010000C, false},
        {"80100000-80100010", 0, 0x80100010, true},
        {"80100000-80100010", 0, 0x800FFFFC, true},
    };
    for (const HideCase& c : cases) {
        zp2test::ChildOptions options;
        options.env = {{"ZP2_HIDE_TEX", c.value}};
        const zp2test::ChildResult r = zp2test::RunInChild([&] { return DrawOne(c); }, options);
        EXPECT_EQ(r.exitCode, 0) << c.value << " slot " << c.slot << " source " << std::hex << c.source << "\n"
                                 << r.err;
    }
}

}  // namespace
