// The CPU record of the depth a display-list run writes, in N64 screen pixels,
// so that the lens-flare bridge can ask the depth at a glow's pixel without
// reading the GPU's depth buffer back. Main thread only.
#pragma once

#include "renderer/tex_alpha.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace Fast {

enum : uint8_t {
    kZp2DepthTriangle = 0,
    kZp2DepthFullClear = 1,
    kZp2DepthRectClear = 2,
    kZp2DepthLeftOut = 3,  // decal or offscreen framebuffer, kept for diagnostics only
};
enum : uint32_t { kZp2DepthDecal = 1, kZp2DepthOtherFramebuffer = 2 };

struct Zp2DepthTri {
    float x[3], y[3];  // N64 pixels, y down
    float z[3];        // 0 near .. 1 far; a clear's depth in z[0]
    float box[4];      // min x, min y, max x, max y; a rectangle clear's x0, y0, x1, y1
    float clip[4];     // left, top, right, bottom: viewport within scissor
    int32_t cut;       // index into sZp2DepthCuts, -1 for none
    uint8_t kind;
    uint8_t depthTest;
    uint32_t flags;
    uint32_t command;    // N64 address of the command, diagnostics only
    uint32_t otherMode;  // other-mode L
};
static_assert(sizeof(Zp2DepthTri) == 88);

enum : uint8_t { kZp2TexWrap = 0, kZp2TexMirror = 1, kZp2TexClamp = 2 };

struct Zp2DepthTex {
    std::shared_ptr<const Zp2TexAlpha> alpha;  // null: opaque
    float sLimit, tLimit;                      // clamp extents, normalised; 0 for none
    uint8_t sMode, tMode;
    uint8_t filter;  // 1 bilinear
    uint8_t source;  // 0 unused, 1 texture, 2 framebuffer
    uint32_t address, format;  // diagnostics only; format << 4 | size
};
static_assert(sizeof(Zp2DepthTex) == 40);

// Per corner, divided by the corner's w: u0, v0, u1, v1, then the alphas of
// combiner inputs 1..7.
constexpr int kZp2CutValues = 11;

struct Zp2DepthCut {
    Zp2DepthTex tex[2];
    float values[3][kZp2CutValues];
    float invW[3];
    uint8_t formula[8];  // alpha a, b, c, d of cycle 1, then of cycle 2
    uint8_t single[2], multiply[2], mix[2];
    uint8_t twoCycle;
    uint8_t textureEdge;
    uint8_t alphaThreshold;
};
static_assert(sizeof(Zp2DepthCut) == 248);

struct Zp2DepthSpot {
    float x, y;  // N64 pixels, pixel centres
};
constexpr int kZp2DepthSpotMax = 128;

// The lists, in draw order; emptied at every run that is not a replay.
extern std::vector<Zp2DepthTri> sZp2Depth;
extern std::vector<Zp2DepthCut> sZp2DepthCuts;

// Flare spots noted before a record-only run; -1: the near-spot filter is off.
extern Zp2DepthSpot gZp2DepthSpots[kZp2DepthSpotMax];
extern int gZp2DepthSpotCount;
// Also records decals and framebuffer triangles, with their command addresses.
extern bool gZp2DepthDiag;

// N64 viewport (centre, half size; sy keeps its sign) and scissor (upper-left
// x, y, lower-right x, y) in pixels, kept by the viewport and scissor commands.
extern float sZp2VpTx, sZp2VpTy, sZp2VpSx, sZp2VpSy;
extern float sZp2Scissor[4];
extern uint32_t sZp2Oml;  // other-mode L of the triangle being recorded

// Empties both lists, keeping their capacity (the run start calls it).
void Zp2DepthReset();

// A corner: clip-space x, y, z, w; u, v of textures 0 and 1 as sent to the
// GPU; the alphas of combiner inputs 1..7.
constexpr int kZp2CornerValues = 15;

// Clips against the near (w) and side planes, projects and fans: 0..6 records.
void Zp2DepthAddTri(const float corners[3][kZp2CornerValues], float tx, float ty, float sx, float sy, bool depthTest,
                    bool primitiveDepth, float primitiveZ, const Zp2DepthCut* cutTemplate, uint8_t kind,
                    uint32_t flags);
void Zp2DepthAddClear(int kind, float depth, float x0, float y0, float x1, float y1);

// Depth at an N64 pixel point, 1 when nothing covers it; with a file, every
// record that touches the point is explained there.
float Zp2DepthAt(float x, float y, FILE* explain = nullptr);

// True when the point of a recorded triangle (edge weights b0..b2, twice the
// area v) falls on a see-through texel; alpha receives the cut's alpha there.
bool Zp2CutOut(const Zp2DepthCut& cut, float b0, float b1, float b2, float v, float* alpha);
// Alpha 0..1 of a texture view at normalised s, t.
float Zp2AlphaAt(const Zp2DepthTex& tex, float s, float t);

// Whether a triangle, given by its corners' clip-space x, y, w, may cover a
// noted flare spot (record-only runs keep only those).
bool Zp2DepthNearSpotClip(const float x[3], const float y[3], const float w[3], float tx, float ty, float sx,
                          float sy);
// The same for three loaded vertices (any record with x, y, w).
template <typename Vertex>
bool Zp2DepthNearSpot(const Vertex& a, const Vertex& b, const Vertex& c, float tx, float ty, float sx, float sy) {
    const float x[3] = {a.x, b.x, c.x}, y[3] = {a.y, b.y, c.y}, w[3] = {a.w, b.w, c.w};
    return Zp2DepthNearSpotClip(x, y, w, tx, ty, sx, sy);
}

// What the cut template needs of the combiner's features (the triangle
// submission copies these from its CCFeatures): shader items c[cycle][row
// colour/alpha][a, b, c, d] and the flags derived from them.
struct Zp2CutCombiner {
    uint8_t c[2][2][4];
    bool alpha, textureEdge, alphaThreshold, twoCycle;
    bool usedTextures[2];
    bool doSingle[2][2], doMultiply[2][2], doMix[2][2];
    bool colorAlphaSame[2];
};

// One texture slot as the triangle submission sees it.
struct Zp2CutTexture {
    std::shared_ptr<const Zp2TexAlpha> alpha;  // the import's record (the kept one in record-only runs)
    bool fromFramebuffer;
    bool clampBit[2], mirrorBit[2];  // the tile's S and T bits still set
    bool clampEmulated[2];           // S and T clamp done in the shader
    float tileSize[2];               // tile width and height, texels
    float textureSize[2];            // texture width and height
    uint32_t address, format;        // N64 address; format << 4 | size
};

// The cut template of a triangle: false (no template) unless the combiner has
// alpha and a texture edge or an alpha threshold.
bool Zp2DepthCutTemplate(const Zp2CutCombiner& combiner, bool filter, const Zp2CutTexture textures[2],
                         Zp2DepthCut* out);

}  // namespace Fast
