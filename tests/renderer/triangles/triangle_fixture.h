// An interpreter on the recording back end with its loaded vertices written
// directly, the depth record emptied and the run mode plain.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "renderer/interpreter/interpreter.h"
#include "tests/support/recording_gfx.h"

namespace zp2test {

// Combine modes (one cycle unless named): colour and alpha straight from one source.
constexpr uint64_t kShadeMode = 0x8008000;
constexpr uint64_t kTexel0Mode = 0x2002000;

struct TriangleFixture : ::testing::Test {
    void SetUp() override;
    void TearDown() override;

    // Loaded vertex i in clip space, with texture coordinates in 1/32 texels.
    void Vtx(int i, float x, float y, float w = 1, float u = 0, float v = 0, uint8_t clip = 0, float z = 0);
    // Vertices 0, 1, 2 wound so that culling front drops them, culling back keeps them.
    void BackFacing();
    // The tests set the state directly, where a command would mark what
    // triangles keep between them as stale.
    void Tri() {
        in.MarkTriangleStateStale();
        in.GfxSpTri1(0, 1, 2, false);
    }
    size_t Count(const std::string& prefix) const;
    // Index of the first call line starting with prefix at or after from; -1 for none.
    long Find(const std::string& prefix, size_t from = 0) const;
    // A texture slot of width x height 16-bit texels with tile `tile` showing tw x th.
    void Slot(int slot, int tile, uint32_t width, uint32_t height, uint32_t tw, uint32_t th, uint8_t cms = 0,
              uint8_t cmt = 0);

    RecordingRenderingAPI rec;
    Fast::Interpreter in;
};

}  // namespace zp2test
