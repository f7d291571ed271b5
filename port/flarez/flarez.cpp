// The lens-flare depth bridge: after a game frame's list ran, the CPU depth
// record's answers at the glows' pixels, in the N64 depth format the game's
// glow test reads.
#include "port/flarez/flarez.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/core/address.h"
#include "port/ultra/mtx.h"
#include "portkit/fast/gfx_bridge.h"
#include "renderer/depth_record.h"
#include "zp2_data.h"

uint16_t zp2_flare_zbuf[kZp2FlareZbufWidth * kZp2FlareZbufHeight];

namespace {

constexpr int kW = kZp2FlareZbufWidth, kH = kZp2FlareZbufHeight;
constexpr int kMaxGlows = 32, kMaxViews = 4;
constexpr uint16_t kFar = 0xFFFC;

struct FarAtStart {
    FarAtStart() {
        for (uint16_t& w : zp2_flare_zbuf) w = kFar;
    }
} sFarAtStart;

int32_t sNoted[Fast::kZp2DepthSpotMax];
int sNotedCount = -1;

// One glow's place in one view, in frame-buffer pixels.
struct GlowPixel {
    int x, y;
    const uint8_t* glow;
    const uint8_t* view;  // the glow's 40-byte sub-record of this view
};

template <typename T>
T Read(const uint8_t* p, int offset) {
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

// Calls fn for every visible glow's pixel inside its view and the 320 x 240
// screen, in list order.
template <typename Fn>
void ForEachGlowPixel(Fn fn) {
    const int glows = D_8018D748, views = D_8017C950;
    if (glows < 1 || glows > kMaxGlows || views < 1 || views > kMaxViews) return;
    for (int g = 0; g < glows; ++g) {
        const uint8_t* glow = GamePtr<const uint8_t>(D_8018D750[g]);
        if (!glow) continue;
        for (int v = 0; v < views; ++v) {
            const uint8_t* sub = glow + 36 + 40 * v;
            if (sub[20] == 0) continue;
            const ViewportRecord& r = D_8017C968[v];
            // A glow behind the camera can carry an infinite or NaN position;
            // the console's conversion puts it far outside the view (a plain
            // cast would be undefined).
            const int64_t px = Zp2FloatToS32(r.centreX + r.halfWidth * Read<float>(sub, 0));
            const int64_t py = Zp2FloatToS32(r.centreY - r.halfHeight * Read<float>(sub, 4));
            if (px < r.x || px >= int64_t(r.x) + r.width || py < r.y || py >= int64_t(r.y) + r.height) continue;
            const int32_t sx = Zp2FloatToS32(float(px) * D_80178694);
            const int32_t sy = Zp2FloatToS32(float(py) * D_8017869C);
            if (sx < 0 || sx >= kW || sy < 0 || sy >= kH) continue;
            fn(GlowPixel{sx, sy, glow, sub});
        }
    }
}

uint32_t Shift(int e) { return D_800B3490[2 * e]; }
uint32_t Threshold(int e) { return D_800B3490[2 * e + 1]; }

// An 18-bit depth as an N64 depth word, by the game's depth table.
uint16_t EncodeDepth(int64_t d) {
    if (d > 0x3FFFF) d = 0x3FFFF;
    for (int e = 7; e >= 0; --e) {
        if (int64_t(Threshold(e)) > d) continue;
        const uint64_t shift = Shift(e);
        const uint64_t m = shift < 64 ? uint64_t(d - int64_t(Threshold(e))) >> shift : 0;
        return uint16_t((e << 13) | (m < 0x7FF ? m : 0x7FF) << 2);
    }
    return 0;
}

uint16_t Encode(float z) { return EncodeDepth(Zp2FloatToS32(double(z) * 262143.0)); }

double Decode(uint16_t word) {
    const int e = word >> 13;
    const uint64_t shift = Shift(e);
    const uint64_t m = (word >> 2) & 0x7FF;
    return double(shift < 32 ? m << shift : 0) + double(Threshold(e));
}

// The GPU check: the pixels written on the plain path, compared with the
// graphics card's depth buffer.
struct Queued {
    float x, y;  // for the pixel-depth calls: y counted from the bottom row
    int px, py;
    uint16_t word;
    const uint8_t* glow;
    const uint8_t* view;
};
Queued sQueue[kMaxGlows * kMaxViews];
int sQueued = 0;

bool sCheckRead = false, sCheckEnv = false;
struct {
    FILE* file = nullptr;
    bool opened = false;
    long frames = 0, checks = 0, differ = 0, atEdge = 0;
} sCheck;
int sExplained = 0;

bool CheckOn() {
    if (!sCheckRead) {
        sCheckRead = true;
        sCheckEnv = std::getenv("ZP2_FLARE_CHECK") != nullptr;
    }
    return sCheckEnv;
}

// The glow's own depth on the 18-bit scale.
double GlowDepth(const Queued& q) {
    if (q.glow[211] != 0) return 261120.0;
    const float g = std::fmin(Read<float>(q.view, 8), 1.0f) * 259521.578125f;
    return g <= 0 ? 0.0 : double(g);
}

void RunCheck() {
    Fast::gZp2DepthDiag = true;
    if (!sCheck.opened) {
        sCheck.opened = true;
        sCheck.file = std::fopen("flare_check.txt", "w");
        if (sCheck.file) std::fprintf(sCheck.file, "picture width / 4:3 width: %.3f\n", zp2_wide_factor());
    }
    ++sCheck.frames;
    for (int i = 0; i < sQueued; ++i) {
        const Queued& q = sQueue[i];
        const uint16_t g16 = GfxGetPixelDepth(q.x, q.y);
        const uint16_t gpu = EncodeDepth(Zp2FloatToS32(double(g16) * 262143.0 / 65532.0));
        const double g = GlowDepth(q);
        const bool cpuHides = g > Decode(q.word), gpuHides = g > Decode(gpu);
        ++sCheck.checks;
        if (cpuHides == gpuHides) continue;
        ++sCheck.differ;
        int same = 0;
        for (int j = -3; j <= 3; ++j) {
            for (int k = -3; k <= 3; ++k) {
                const float z = Fast::Zp2DepthAt(float(q.px) + 0.5f + float(k) / 7.0f,
                                                 float(q.py) + 0.5f + float(j) / 7.0f);
                same += (g > Decode(Encode(z))) == gpuHides;
            }
        }
        if (same != 0) ++sCheck.atEdge;
        if (!sCheck.file) continue;
        std::fprintf(sCheck.file, "frame %ld at %d,%d: cpu %04X%s gpu %04X%s, within the pixel %d of 49\n",
                     sCheck.frames, q.px, q.py, q.word, cpuHides ? "*" : "", gpu, gpuHides ? "*" : "", same);
        if (same == 0 && sExplained < 40) {
            ++sExplained;
            Fast::Zp2DepthAt(float(q.px) + 0.5f, float(q.py) + 0.5f, sCheck.file);
        }
    }
    if (sCheck.frames % 300 == 0 && sCheck.file) {
        std::fprintf(sCheck.file,
                     "== %ld frames, %ld flare checks: %ld decided differently by the graphics card, %ld of them at "
                     "an edge\n",
                     sCheck.frames, sCheck.checks, sCheck.differ, sCheck.atEdge);
        std::fflush(sCheck.file);
    }
}

}  // namespace

extern "C" void zp2_flare_spots_note() {
    sNotedCount = 0;
    ForEachGlowPixel([](const GlowPixel& p) {
        if (sNotedCount >= Fast::kZp2DepthSpotMax) return;
        sNoted[sNotedCount] = p.x + p.y * kW;
        Fast::gZp2DepthSpots[sNotedCount] = {float(p.x) + 0.5f, float(p.y) + 0.5f};
        ++sNotedCount;
    });
    Fast::gZp2DepthSpotCount = sNotedCount;
}

extern "C" void zp2_flare_depth_update(int flag) {
    const bool check = CheckOn() && flag == 1;
    if (flag == 0 && sNotedCount >= 0) {
        for (int i = 0; i < sNotedCount; ++i) {
            const int p = sNoted[i];
            zp2_flare_zbuf[p] = Encode(Fast::Zp2DepthAt(float(p % kW) + 0.5f, float(p / kW) + 0.5f));
        }
        sNotedCount = Fast::gZp2DepthSpotCount = -1;
        return;
    }
    sNotedCount = Fast::gZp2DepthSpotCount = -1;
    sQueued = 0;
    ForEachGlowPixel([check](const GlowPixel& p) {
        const uint16_t word = Encode(Fast::Zp2DepthAt(float(p.x) + 0.5f, float(p.y) + 0.5f));
        zp2_flare_zbuf[p.y * kW + p.x] = word;
        if (!check || sQueued >= kMaxGlows * kMaxViews) return;
        const float x = float(p.x) + 0.5f, y = float(kH - 1 - p.y);
        GfxGetPixelDepthPrepare(x, y);
        sQueue[sQueued++] = Queued{x, y, p.x, p.y, word, p.glow, p.view};
    });
    if (check) RunCheck();
}
