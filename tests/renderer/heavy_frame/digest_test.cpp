// The heavy frame's output as one digest per run: every back-end call line,
// every batch's floats, every upload's texels and the whole CPU depth record.
// The digests below were taken from the interpreter before its triangle path
// kept per-state work between triangles, less two intended changes (checked
// line by line): the primitive depth goes to the back end when it changes,
// not before every draw, and a replay's depth record no longer gains the
// frame's depth clears again. Any other change in what reaches the back end
// or the depth record changes them.
// ZP2_PRINT_DIGESTS=1 prints the table this run makes; ZP2_DUMP_CALLS=<file>
// appends what each run hashes, to compare two builds line by line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "renderer/depth_record.h"
#include "tests/renderer/heavy_frame/heavy_rig.h"

namespace {

using zp2test::HeavyFrameParams;
using zp2test::HeavyRig;

struct Digest {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <typename T>
    void Value(const T& v) {
        Bytes(&v, sizeof v);
    }
};

void AddTex(Digest& d, const Fast::Zp2DepthTex& t) {
    if (t.alpha) {
        d.Value(t.alpha->width);
        d.Value(t.alpha->height);
        d.Bytes(t.alpha->alpha.data(), t.alpha->alpha.size());
    } else {
        d.Value(uint32_t(0xFFFFFFFF));
    }
    d.Value(t.sLimit), d.Value(t.tLimit), d.Value(t.sMode), d.Value(t.tMode);
    d.Value(t.filter), d.Value(t.source), d.Value(t.address), d.Value(t.format);
}

// Field by field: the records' padding holds nothing.
uint64_t DepthDigest() {
    Digest d;
    for (const Fast::Zp2DepthTri& r : Fast::sZp2Depth) {
        d.Value(r.x), d.Value(r.y), d.Value(r.z), d.Value(r.box), d.Value(r.clip), d.Value(r.cut);
        d.Value(r.kind), d.Value(r.depthTest), d.Value(r.flags), d.Value(r.command), d.Value(r.otherMode);
    }
    for (const Fast::Zp2DepthCut& c : Fast::sZp2DepthCuts) {
        AddTex(d, c.tex[0]);
        AddTex(d, c.tex[1]);
        d.Value(c.values), d.Value(c.invW), d.Value(c.formula), d.Value(c.single), d.Value(c.multiply);
        d.Value(c.mix), d.Value(c.twoCycle), d.Value(c.textureEdge), d.Value(c.alphaThreshold);
    }
    return d.h;
}

struct RunDigest {
    uint64_t calls, depth;
};

RunDigest RunOnce(HeavyRig& rig, int mode) {
    rig.api.calls->clear();
    rig.api.batches.clear();
    rig.api.uploads.clear();
    rig.Frame(mode);
    Digest d;
    if (const char* dump = std::getenv("ZP2_DUMP_CALLS")) {
        FILE* f = std::fopen(dump, "a");
        for (const std::string& line : *rig.api.calls) std::fprintf(f, "%s\n", line.c_str());
        for (const std::vector<float>& batch : rig.api.batches) {
            std::fprintf(f, "batch %zu\n", batch.size());
            for (float x : batch) std::fprintf(f, "%a\n", x);
        }
        for (const Fast::Zp2DepthTri& r : Fast::sZp2Depth)
            std::fprintf(f, "depth %a %a %a %a %a %a %d %d\n", r.x[0], r.y[0], r.z[0], r.x[1], r.box[2], r.clip[0],
                         r.cut, r.kind);
        std::fclose(f);
    }
    for (const std::string& line : *rig.api.calls) d.Bytes(line.data(), line.size() + 1);
    for (const std::vector<float>& batch : rig.api.batches) {
        d.Value(batch.size());
        d.Bytes(batch.data(), batch.size() * sizeof(float));
    }
    for (const auto& u : rig.api.uploads) {
        d.Value(u.texture), d.Value(u.width), d.Value(u.height);
        d.Bytes(u.rgba.data(), u.rgba.size());
    }
    return {d.h, DepthDigest()};
}

struct Case {
    const char* name;
    HeavyFrameParams params;
    enum { kPlain, kSpots, kDiagnostics, kClipFlipped } variant;
    // Plain (cold caches), plain (warm), record, replay: calls and depth of each.
    RunDigest expected[4];
};

HeavyFrameParams Seed(uint32_t seed) {
    HeavyFrameParams p;
    p.seed = seed;
    return p;
}

HeavyFrameParams Small(uint32_t seed) {
    HeavyFrameParams p;
    p.seed = seed;
    p.views = 2;
    p.triangles = 4000;
    p.vertexLoads = 150;
    p.matricesPerView = 60;
    p.textures = 24;
    p.combineModes = 40;
    p.textureRectsPerView = 12;
    return p;
}

// clang-format off
const Case kCases[] = {
    {"seed1", Seed(1), Case::kPlain, {{0x6C969E036F58651B, 0xE9C099E46D8F0445}, {0x471A1CC385562FCB, 0xE9C099E46D8F0445}, {0x14650FB0739D0383, 0xE9C099E46D8F0445}, {0x471A1CC385562FCB, 0xE9C099E46D8F0445}}},
    {"seed2", Seed(2), Case::kPlain, {{0x50363506FFEA7F1D, 0x03802AABE830D66B}, {0xEAC35E1F4A753C90, 0x03802AABE830D66B}, {0x14650FB0739D0383, 0x03802AABE830D66B}, {0xEAC35E1F4A753C90, 0x03802AABE830D66B}}},
    {"seed3_small", Small(3), Case::kPlain, {{0xD61D2CA8C2F09EBA, 0x75BB25D7F3F5CA5C}, {0x3CE577F0C8A1BA0C, 0x75BB25D7F3F5CA5C}, {0x14650FB0739D0383, 0x75BB25D7F3F5CA5C}, {0x3CE577F0C8A1BA0C, 0x75BB25D7F3F5CA5C}}},
    {"seed4_spots", Seed(4), Case::kSpots, {{0x26E393CC7EDC4E7B, 0x53468370A763C293}, {0x62E4E1CB8D4067C7, 0x53468370A763C293}, {0x14650FB0739D0383, 0x1FF05007FA8107B5}, {0x62E4E1CB8D4067C7, 0x1FF05007FA8107B5}}},
    {"seed5_diagnostics", Small(5), Case::kDiagnostics, {{0x589F92E4E6C2437B, 0xEC1235F2F3719163}, {0x8A721539ADFC94D4, 0xEC1235F2F3719163}, {0x14650FB0739D0383, 0xEC1235F2F3719163}, {0x8A721539ADFC94D4, 0xEC1235F2F3719163}}},
    {"seed6_clip_flipped", Small(6), Case::kClipFlipped, {{0x71C376D31D133EA2, 0x85AC9DBD30600E60}, {0xA957BB024061CC48, 0x85AC9DBD30600E60}, {0x14650FB0739D0383, 0x85AC9DBD30600E60}, {0xA957BB024061CC48, 0x85AC9DBD30600E60}}},
};
// clang-format on

TEST(HeavyFrameDigest, EveryRunReachesTheBackEndAndTheDepthRecordAsBefore) {
    const bool print = std::getenv("ZP2_PRINT_DIGESTS") != nullptr;
    for (const Case& c : kCases) {
        HeavyRig rig(c.params, false);
        rig.api.invertY = rig.api.zeroToOneDepth = c.variant == Case::kClipFlipped;
        Fast::gZp2DepthDiag = c.variant == Case::kDiagnostics;
        RunDigest got[4];
        got[0] = RunOnce(rig, 0);
        got[1] = RunOnce(rig, 0);
        if (c.variant == Case::kSpots) {
            // A spot every 40 pixels: the record-only run keeps only the triangles near one.
            int n = 0;
            for (int y = 10; y < 240; y += 40)
                for (int x = 10; x < 320; x += 40) Fast::gZp2DepthSpots[n++] = {float(x) + 0.5f, float(y) + 0.5f};
            Fast::gZp2DepthSpotCount = n;
        }
        got[2] = RunOnce(rig, 1);
        Fast::gZp2DepthSpotCount = -1;
        got[3] = RunOnce(rig, 2);
        Fast::gZp2DepthDiag = false;
        if (print) {
            std::printf("    {\"%s\", ..., {", c.name);
            for (int i = 0; i < 4; ++i)
                std::printf("%s{0x%016llX, 0x%016llX}", i ? ", " : "", (unsigned long long)got[i].calls,
                            (unsigned long long)got[i].depth);
            std::printf("}},\n");
            continue;
        }
        const char* runs[] = {"plain, cold", "plain, warm", "record", "replay"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(got[i].calls, c.expected[i].calls) << c.name << ", " << runs[i] << ": back-end calls";
            EXPECT_EQ(got[i].depth, c.expected[i].depth) << c.name << ", " << runs[i] << ": depth record";
        }
    }
}

}  // namespace
