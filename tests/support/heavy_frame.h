// A seeded heavy race frame: one frame's display lists, in host order, for
// the interpreter to run from a fixed-layout binary's high game memory, the
// way a four-player race at a high display rate loads it. The same
// parameters give the same words; each count the frame holds is returned
// with it, and so are the inputs of the smaller renderer benchmarks: the
// stream of combiner keys its triangles ask for, its texture set, and the
// motion of its model matrices from one game frame to the next.
//
//   zp2test::HeavyFrame f = zp2test::GenerateHeavyFrame({});
//   zp2test::PlaceHeavyFrame(f);  // fixed-layout binaries only
//   interpreter.Run(static_cast<Fast::F3DGfx*>(f.TopList()), {});
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/display_lists.h"

namespace zp2test {

struct HeavyFrameParams {
    uint32_t seed = 1;
    int gameFrame = 0;  // the matrices move a little from one game frame to the next
    int views = 4;
    int matricesPerView = 300;  // model matrices: pushes, loads and multiplies
    int vertexLoads = 600;      // in all, of 8 to 32 vertices each
    int triangles = 20000;      // in all, mostly G_TRI2
    int textures = 60;
    int combineModes = 20;  // one- and two-cycle; at most 40
    int textureRectsPerView = 30;
    uint32_t base = 0x80400000;  // the frame lies from this N64 address up, below 0x807F0000
};

// What the words hold, each command counted as often as it is executed.
struct HeavyFrameCounts {
    int views = 0;
    int matrices = 0;  // model G_MTX commands
    int matrixPushes = 0, matrixLoads = 0, matrixMultiplies = 0;
    int pops = 0;  // G_POPMTX
    int projections = 0;
    int vertexLoads = 0, vertices = 0;
    int triangles = 0, tri1 = 0, tri2 = 0;  // triangles drawn by G_TRI1 and G_TRI2
    int textures = 0;                       // distinct textures
    int textureLoads = 0;                   // G_LOADBLOCK and G_LOADTILE
    int tlutLoads = 0;
    int combineModes = 0;    // distinct
    int combineChanges = 0;  // G_SETCOMBINE commands
    int textureRects = 0;
    int depthClears = 0;
    int subLists = 0;  // G_DL calls
    int commands = 0;  // 8-byte commands executed, G_DL and G_ENDDL included
    // Triangles the back end draws: the geometry's and two per texture rectangle.
    int DrawnTriangles() const { return triangles + 2 * textureRects; }
};

// One texture of the set, as it lies in game memory.
struct HeavyTexture {
    uint32_t fmt = 0, siz = 0;  // N64 format (0 RGBA, 2 CI, 3 IA, 4 I) and size code (0 4-bit .. 3 32-bit)
    uint32_t width = 0, height = 0;
    uint32_t n64 = 0;  // where its texels lie
    std::vector<uint8_t> texels;
    uint32_t paletteN64 = 0;  // CI only: its RGBA16 palette (16 or 256 entries)
    std::vector<uint8_t> palette;
    bool loadTile = false;  // loaded by G_LOADTILE, else G_LOADBLOCK
    bool clampS = false;    // its tile clamps and mirrors in S
};

// One combiner choice of a drawn triangle, as triangle submission makes it
// from the frame's state: the combine mode, the option bits (no custom
// shader) and the clamp bits of the program.
struct HeavyCombinerUse {
    uint64_t mode = 0, options = 0;
    uint32_t clamp = 0;
};

// A model matrix's pose: rotation by roll, pitch and heading (degrees),
// scale, then translation; heading and position move with the game frame.
struct HeavyMotion {
    uint32_t site = 0;  // which of the game's call sites builds it (0 to kHeavySites - 1)
    float roll = 0, pitch = 0, heading = 0, turn = 0, scale = 1;
    float x = 0, y = 0, z = 0, vx = 0, vy = 0, vz = 0;
    float HeadingAt(int frame) const { return heading + turn * float(frame); }
    float XAt(int frame) const { return x + vx * float(frame); }
    float YAt(int frame) const { return y + vy * float(frame); }
    float ZAt(int frame) const { return z + vz * float(frame); }
};
constexpr int kHeavySites = 48;

struct HeavyFrame {
    HeavyFrameParams params;
    uint32_t top = 0;  // N64 address of the frame's outermost list
    struct Block {
        uint32_t n64;
        std::vector<uint8_t> bytes;
    };
    std::vector<Block> blocks;  // everything the lists name, the lists included
    HeavyFrameCounts counts;
    std::vector<HeavyCombinerUse> combinerUses;  // one per drawn triangle, in drawing order
    std::vector<HeavyTexture> textures;
    std::vector<HeavyMotion> matrices;  // every model matrix, in list order
    std::vector<uint32_t> vertexLoadSizes;  // vertices of each G_VTX, in list order

    // Every block's bytes after its address, in block order: what "the same words" compares.
    std::vector<uint8_t> Words() const;
    // The outermost list in game memory, once placed (fixed-layout binaries only).
    void* TopList() const { return zp2_n64_to_pc(top); }
};

HeavyFrame GenerateHeavyFrame(const HeavyFrameParams& params);

// Writes the frame's blocks into game memory; fixed-layout binaries only.
inline void PlaceHeavyFrame(const HeavyFrame& frame) {
    for (const HeavyFrame::Block& b : frame.blocks) Place(b.n64, b.bytes);
}

// The row-major float matrix of a pose at a game frame, rotation as the
// game's roll-pitch-heading builder makes it.
void HeavyPose(const HeavyMotion& m, int frame, float out[4][4]);

}  // namespace zp2test
