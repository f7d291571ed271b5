/*
 * Builds a large synthetic display-list frame from a seed and a set of size parameters. One
 * generator lays textures, then models, then per-frame data into a single address range, and makes
 * one list per view plus a top list that calls them. Each view sets up its state, draws meshes
 * under a matrix stack and ends with texture rectangles. While emitting commands the code also
 * records counts, matrix motions and combiner uses, so a command and its bookkeeping have to
 * change together. All random choices come from one generator in call order, so an added or moved
 * draw changes everything after it.
 */
#include "tests/support/heavy_frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "renderer/interpreter/cc_features.h"

namespace zp2test {

namespace {

using Cycle = DisplayList::Cycle;

// First cycles ((a - b) * c + d, colour then alpha): textured and untextured
// formulas of the kind the game's lists use.
const Cycle kFirstCycles[10] = {
    {1, 15, 4, 7, 1, 7, 4, 7},   // texel x shade, both
    {1, 15, 4, 7, 7, 7, 7, 4},   // texel x shade, shade alpha
    {15, 15, 31, 1, 7, 7, 7, 1}, // texel alone
    {15, 15, 31, 4, 7, 7, 7, 4}, // shade alone
    {15, 15, 31, 3, 7, 7, 7, 3}, // primitive colour
    {1, 15, 3, 7, 1, 7, 3, 7},   // texel x primitive
    {3, 5, 1, 5, 1, 7, 4, 7},    // primitive to environment by texel
    {1, 15, 5, 7, 1, 7, 5, 7},   // texel x environment
    {4, 15, 3, 7, 4, 7, 3, 7},   // shade x primitive
    {1, 3, 8, 3, 7, 7, 7, 6},    // texel over primitive by texel alpha
};
// Second cycles of the two-cycle modes.
const Cycle kSecondCycles[3] = {
    {0, 15, 4, 7, 0, 7, 4, 7},    // combined x shade
    {15, 15, 31, 0, 7, 7, 7, 0},  // combined, passed on
    {0, 15, 5, 7, 0, 7, 5, 7},    // combined x environment
};

// Selector 1 means texel 0 in each slot; 8 means its alpha, and only in the colour c slot.
bool UsesTexel0(const Cycle& c) {
    return c.a == 1 || c.b == 1 || c.c == 1 || c.c == 8 || c.d == 1 || c.aa == 1 || c.ab == 1 || c.ac == 1 ||
           c.ad == 1;
}

// The interpreter's 64-bit combine mode of two cycles.
uint64_t ModeKey(const Cycle& c0, const Cycle& c1) {
    // Colour takes 16 bits (4, 4, 5, 3) and alpha 12 (3 each), so a cycle is 28 bits wide and the
    // second cycle's alpha starts at 28 + 16 = 44. The first formula above packs to colour 0xE4F1
    // and alpha 0xF39, giving 0xF39E4F1.
    auto rgb = [](const Cycle& c) { return uint64_t(c.a | c.b << 4 | c.c << 8 | c.d << 13); };
    auto alpha = [](const Cycle& c) { return uint64_t(c.aa | c.ab << 3 | c.ac << 6 | c.ad << 9); };
    return rgb(c0) | alpha(c0) << 16 | rgb(c1) << 28 | alpha(c1) << 44;
}

struct CombineMode {
    Cycle c0, c1;
    bool twoCycle, textured;
};

// Indices 0 to 9 are one-cycle modes that repeat their formula in both cycles; 10 to 39 pair each
// first cycle with each second one. Index 27 takes first cycle 7 and second cycle (27 - 10) / 10 =
// 1.
CombineMode Combine(int i) {
    const bool two = i >= 10;
    const Cycle& c0 = kFirstCycles[i % 10];
    const Cycle& c1 = two ? kSecondCycles[((i - 10) / 10) % 3] : c0;
    return {c0, c1, two, UsesTexel0(c0) || UsesTexel0(c1)};
}

// Render modes (other-mode low word, bits 3 to 31) by kind, one- and two-cycle.
enum Render { kOpaque, kTranslucent, kTextureEdge, kFog, kDecal, kRenders };
const uint32_t kRenderModes[kRenders][2] = {
    {0x00552078, 0x0C192078},  // z-buffered opaque surface
    {0x005049D8, 0x0C1849D8},  // z-buffered translucent surface
    {0x00553078, 0x0C193078},  // z-buffered texture edge (cut-outs)
    {0xC8112078, 0xC8112078},  // shade fog, then opaque surface
    {0x00552D58, 0x0C192D58},  // z-buffered decal
};
constexpr uint32_t kRectRenderMode = 0x00504240;  // translucent, no depth

// The option bits triangle submission gives a triangle drawn with render mode L.
uint64_t Options(uint32_t L, bool twoCycle) {
    // Alpha is wanted when the blender mixes with the picture by the incoming alpha. For the
    // translucent word 0x005049D8 the first mask leaves 0x100000, so it is on; the opaque word
    // 0x00552078 leaves 0x110000 and also fails the second test, so it is off.
    bool useAlpha = (L & 0x330000) == 0x100000 || (((L >> 22) & 3) == 1 && (L & 0xC0000) == 0);
    uint64_t o = 0;
    // The texture edge modes arrive here without alpha, get the edge option and then need alpha
    // switched on, since the cut-out is decided by it.
    if (L & 0x1000) {
        o |= useAlpha ? uint64_t(Fast::SHADER_OPT_ALPHA_THRESHOLD) : uint64_t(Fast::SHADER_OPT_TEXTURE_EDGE);
        useAlpha = true;
    }
    if (useAlpha) o |= Fast::SHADER_OPT_ALPHA;
    if (L & 0x80000000u) o |= Fast::SHADER_OPT_FOG;
    if (twoCycle) o |= Fast::SHADER_OPT_2CYC;
    return o | ~uint64_t(0) << Fast::kShaderOptCustomShift;
}

constexpr uint32_t G_ZBUFFER = 0x1, G_SHADE = 0x4, G_FOG = 0x10000, G_LIGHTING = 0x20000, G_SHADING_SMOOTH = 0x200000;
constexpr uint32_t kMtxPush = 1, kMtxLoad = 2, kMtxProjection = 4;

// The -1 values mean nothing chosen yet; an untextured material keeps texture at -1.
struct Material {
    int combine = -1;
    int texture = -1;
    int render = kOpaque;
    bool lit = false;
};

// Rounds up to the next power: 32 gives 5 and 33 gives 6.
int Log2(uint32_t v) {
    int n = 0;
    while ((1u << n) < v) ++n;
    return n;
}

// Size codes 0 to 3 stand for 4, 8, 16 and 32 bits a texel, so 32 x 32 texels take 512, 1024, 2048
// or 4096 bytes.
uint32_t TexelBytes(uint32_t siz, uint32_t texels) {
    return siz == 0 ? texels / 2 : siz == 1 ? texels : siz == 2 ? texels * 2 : texels * 4;
}

// Two cursors hand out addresses: next_ for textures and then models, dynamic_ for matrices,
// lights, viewports and view lists. An instance serves one Run, which moves the finished frame
// out.
class Generator {
public:
    explicit Generator(const HeavyFrameParams& p) : p_(p), rng_(p.seed) { f_.params = p; }

    HeavyFrame Run() {
        // The limit of 40 is what Combine can index and what usedModes_ has room for.
        if (p_.views < 1 || p_.textures < 1 || p_.combineModes < 1 || p_.combineModes > 40) std::abort();
        MakeTextures();
        modelBase_ = (next_ + 0xFFF) & ~0xFFFu;
        next_ = modelBase_;
        // The dynamic area's start has to be fixed before any model exists, so the models' size is
        // estimated: 32 vertices of 16 bytes per load, 8 bytes per triangle, 24 per matrix and 64
        // KB to spare. The check at the end of Run stops the process if the models ran past it.
        dynamic_ = modelBase_ + uint32_t(p_.vertexLoads) * 32 * 16 + uint32_t(p_.triangles) * 8 +
                   uint32_t(p_.views * p_.matricesPerView) * 24 + 0x10000;
        dynamic_ = (dynamic_ + 0xFFF) & ~0xFFFu;
        dynamicBase_ = dynamic_;
        // Empty bytes reserve an address without adding a block, which is all the two images need.
        colourImage_ = Dynamic(8, {});
        depthImage_ = Dynamic(8, {});
        std::vector<uint32_t> views;
        int loadsLeft = p_.vertexLoads, trisLeft = p_.triangles;
        for (int v = 0; v < p_.views; ++v) {
            // Dividing what is left by the views left spreads the remainder and loses nothing: 10
            // loads over 3 views become 3, 3 and 4.
            const int loads = loadsLeft / (p_.views - v), tris = trisLeft / (p_.views - v);
            loadsLeft -= loads;
            trisLeft -= tris;
            views.push_back(View(v, loads, tris));
        }
        DisplayList top(kHostOrder);
        // The segments must be set before the first view is called, because meshes, vertices and
        // half of the textures are addressed through them.
        top.Segment(1, modelBase_).Segment(2, textureBase_).SetZImg(depthImage_).SetCImg(0, 2, 320, colourImage_);
        for (uint32_t v : views) Call(top, v);
        top.FullSync().End();
        f_.top = List(top, false);
        if (next_ > dynamicBase_ || dynamic_ > 0x807F0000u) std::abort();  // the parameters outgrew the area
        f_.counts.textures = int(f_.textures.size());
        f_.counts.combineModes = int(std::count(usedModes_.begin(), usedModes_.end(), true));
        return std::move(f_);
    }

private:
    // A range of 0 answers 0 and draws nothing from the generator.
    uint32_t R(uint32_t n) { return n ? uint32_t(rng_()) % n : 0; }
    float F(float lo, float hi) { return lo + (hi - lo) * float(rng_() % 100000) / 100000.0f; }

    // Aligns the cursor to 8 bytes and moves it past the block, even when no bytes are given. From
    // 0x1003 a block of 8 bytes lands at 0x1008 and leaves the cursor at 0x1010.
    uint32_t Block(uint32_t& at, uint32_t size, std::vector<uint8_t> bytes) {
        const uint32_t n64 = (at + 7) & ~7u;
        at = n64 + size;
        if (!bytes.empty()) f_.blocks.push_back({n64, std::move(bytes)});
        return n64;
    }
    uint32_t Model(std::vector<uint8_t> bytes) {
        // The size is read first, since the bytes are moved away in the same call that needs it.
        const uint32_t size = uint32_t(bytes.size());
        return Block(next_, size, std::move(bytes));
    }
    uint32_t Dynamic(uint32_t size, std::vector<uint8_t> bytes) { return Block(dynamic_, size, std::move(bytes)); }
    // The segment number goes in the top byte and the offset below it, so a model 0x40 bytes into
    // the area becomes 0x01000040.
    uint32_t Seg1(uint32_t n64) const { return 1u << 24 | (n64 - modelBase_); }
    uint32_t Seg2(uint32_t n64) const { return 2u << 24 | (n64 - textureBase_); }

    // A finished list as a block: a sub-list among the models, else among the dynamic data.
    uint32_t List(const DisplayList& dl, bool model) {
        f_.counts.commands += int(dl.size() / 8);
        return model ? Model(dl.bytes()) : Dynamic(uint32_t(dl.size()), dl.bytes());
    }
    void Call(DisplayList& dl, uint32_t address) {
        dl.Dl(address);
        ++f_.counts.subLists;
    }

    void MakeTextures() {
        // Format and size code, with the sizes that fit the texture memory.
        const uint32_t kinds[8][2] = {{0, 2}, {0, 3}, {2, 0}, {2, 1}, {3, 1}, {3, 2}, {4, 0}, {4, 1}};
        const uint32_t dims[4][2] = {{16, 16}, {32, 32}, {32, 16}, {64, 32}};
        textureBase_ = p_.base;
        next_ = p_.base;
        for (int i = 0; i < p_.textures; ++i) {
            HeavyTexture t;
            t.fmt = kinds[i % 8][0];
            t.siz = kinds[i % 8][1];
            // Draws sizes until one fits the 4 KB texture memory, or its lower half for
            // colour-indexed textures, whose palette takes the upper half. A 32-bit texture at 64
            // x 32 would need 8192 bytes and is drawn again. The 16 x 16 size fits every kind, so
            // there is always a way out.
            do {
                const uint32_t* d = dims[R(4)];
                t.width = d[0];
                t.height = d[1];
            } while (TexelBytes(t.siz, t.width * t.height) > (t.fmt == 2 ? 2048u : 4096u));
            t.texels.resize(TexelBytes(t.siz, t.width * t.height));
            for (uint8_t& b : t.texels) b = uint8_t(rng_());
            // Some texels see-through, most opaque, as the game's textures are.
            t.loadTile = t.siz >= 1 && R(3) == 0;
            t.clampS = R(7) == 0;
            t.n64 = Block(next_, uint32_t(t.texels.size()), t.texels);
            if (t.fmt == 2) {
                // A palette has 16 or 256 entries of two bytes.
                t.palette.resize(t.siz == 0 ? 32 : 512);
                // The lowest bit of a 16-bit colour is its alpha; setting it in both bytes keeps
                // each entry opaque in either byte order.
                for (uint8_t& b : t.palette) b = uint8_t(rng_() | 1);
                t.paletteN64 = Block(next_, uint32_t(t.palette.size()), t.palette);
            }
            f_.textures.push_back(std::move(t));
        }
    }

    // The loads that make texture i current on tile 0.
    void LoadTexture(DisplayList& dl, int i) {
        const HeavyTexture& t = f_.textures[size_t(i)];
        // Odd textures use their plain address and even ones go through segment 2, so lists
        // exercise both forms.
        auto address = [&](uint32_t n64) { return i % 2 ? n64 : Seg2(n64); };
        if (t.fmt == 2) {
            dl.SetTImg(0, 2, 1, address(t.paletteN64));
            DisplayList::Tile tlut;
            tlut.tile = 7;
            // Texture memory is counted in 8-byte words, so 256 is the start of the upper half.
            tlut.tmem = 256;
            dl.SetTile(tlut).LoadSync().LoadTlut(7, t.siz == 0 ? 16 : 256).PipeSync();
            ++f_.counts.tlutLoads;
        }
        DisplayList::Tile load;
        load.fmt = t.fmt;
        load.siz = t.siz;
        load.tile = 7;
        const uint32_t rowBytes = TexelBytes(t.siz, t.width);
        if (t.loadTile) load.line = rowBytes / 8;
        dl.SetTImg(t.fmt, t.siz, t.width, address(t.n64)).SetTile(load).LoadSync();
        // Textures of 4 bits always take the block load, because MakeTextures sets loadTile only
        // for larger texels.
        if (t.loadTile) dl.LoadTile(7, t.width, t.height);
        else dl.LoadBlock(7, t.width * t.height);
        ++f_.counts.textureLoads;
        DisplayList::Tile render;
        render.fmt = t.fmt;
        render.siz = t.siz;
        // A 32-bit texel is split between the two halves of texture memory, so its row counts
        // half: 32 texels make 128 bytes but a line of 8 words.
        render.line = t.siz == 3 ? rowBytes / 16 : rowBytes / 8;
        render.masks = uint32_t(Log2(t.width));
        render.maskt = uint32_t(Log2(t.height));
        render.cms = t.clampS ? 3 : 0;
        // Tile sizes are in quarter texels and name the last texel, so a width of 32 gives 124.
        dl.PipeSync().SetTile(render).SetTileSize(0, 0, 0, (t.width - 1) * 4, (t.height - 1) * 4);
    }

    // State changes towards a material; `have` is what the list has set.
    void Apply(DisplayList& dl, const Material& m, Material& have, bool& known) {
        const CombineMode cm = Combine(m.combine);
        // The index is raised to 0 only to keep the table lookup valid before anything is set;
        // known is false then, and the comparisons with was are not reached.
        const CombineMode was = Combine(std::max(have.combine, 0));
        if (!known || m.combine != have.combine || m.render != have.render) dl.PipeSync();
        if (!known || m.combine != have.combine) {
            dl.SetCombine(cm.c0, cm.c1);
            ++f_.counts.combineChanges;
            usedModes_[size_t(m.combine)] = true;
        }
        if (!known || cm.twoCycle != was.twoCycle) dl.SetOtherModeH(20, 2, cm.twoCycle ? 1u << 20 : 0);
        if (!known || m.render != have.render || cm.twoCycle != was.twoCycle)
            dl.SetOtherModeL(3, 29, kRenderModes[m.render][cm.twoCycle ? 1 : 0]);
        const bool fog = m.render == kFog;
        const bool hadFog = known && have.render == kFog;
        if (!known || m.lit != have.lit || fog != hadFog)
            dl.GeometryMode(G_LIGHTING | G_FOG, (m.lit ? G_LIGHTING : 0) | (fog ? G_FOG : 0));
        // An untextured material leaves have.texture alone, since the loaded texture stays in
        // place. Going from texture 5 to an untextured material and back to 5 therefore loads
        // nothing.
        if (cm.textured && (!known || m.texture != have.texture || have.texture < 0)) {
            const bool ci = f_.textures[size_t(m.texture)].fmt == 2;
            const bool hadCi = known && have.texture >= 0 && f_.textures[size_t(have.texture)].fmt == 2;
            // Palette lookup must match the texture's format, so it changes only between indexed
            // and direct textures, or when no texture has been set yet.
            if (!known || ci != hadCi || have.texture < 0) dl.SetOtherModeH(14, 2, ci ? 0x8000u : 0);
            LoadTexture(dl, m.texture);
            have.texture = m.texture;
        }
        have.combine = m.combine;
        have.render = m.render;
        have.lit = m.lit;
        known = true;
    }

    // A model matrix block, and its pose.
    uint32_t Matrix(const HeavyMotion& m) {
        float mf[4][4];
        HeavyPose(m, p_.gameFrame, mf);
        // Motions are recorded in the order their matrix blocks are made, which ties each entry to
        // one block. The projection bypasses this method and is not recorded.
        f_.matrices.push_back(m);
        return Dynamic(64, FixedMatrix(mf));
    }
    void Mtx(DisplayList& dl, const HeavyMotion& m, uint32_t params) {
        dl.Mtx(Matrix(m), params);
        ++f_.counts.matrices;
        // Push is counted apart from load or multiply, so one command can raise two of these
        // counts.
        if (params & kMtxPush) ++f_.counts.matrixPushes;
        if (params & kMtxLoad) ++f_.counts.matrixLoads;
        else ++f_.counts.matrixMultiplies;
    }
    void Pop(DisplayList& dl) {
        dl.PopMtx();
        ++f_.counts.pops;
    }
    // Site ranges do not overlap: 0 is the camera, 1 to 8 parents, 9 to 32 group members, 33 to 40
    // extra multiplies and 41 to 47 ungrouped drawables. A site can repeat within its range.
    HeavyMotion Placement(uint32_t siteBase, uint32_t sites) {
        HeavyMotion m;
        m.site = siteBase + R(sites);
        m.z = F(-2500, -600);
        // Depth is drawn first because the sideways reach scales with it: at z = -1000, x and y
        // stay within 300 units, while the projection in View spans about 577 units to the top
        // edge.
        m.x = F(-0.3f, 0.3f) * -m.z;
        m.y = F(-0.3f, 0.3f) * -m.z;
        m.vx = F(-2, 2), m.vy = F(-1, 1), m.vz = F(-2, 2);
        m.heading = F(0, 360), m.turn = F(-2, 2), m.roll = F(-10, 10), m.pitch = F(-10, 10);
        return m;
    }
    HeavyMotion Local(uint32_t siteBase, uint32_t sites, float reach, float scaleLo, float scaleHi) {
        HeavyMotion m;
        m.site = siteBase + R(sites);
        m.x = F(-reach, reach), m.y = F(-reach, reach), m.z = F(-reach, reach);
        m.heading = F(0, 360), m.turn = F(-3, 3), m.roll = F(-20, 20), m.pitch = F(-20, 20);
        m.scale = F(scaleLo, scaleHi);
        return m;
    }

    // One mesh: its vertex loads and their triangles, as a sub-list.
    uint32_t Mesh(int loads, int& trisLeft, int& loadsLeft, const Material& m) {
        DisplayList dl(kHostOrder);
        const HeavyTexture* tex = m.texture >= 0 && Combine(m.combine).textured ? &f_.textures[size_t(m.texture)] : nullptr;
        const CombineMode cm = Combine(m.combine);
        const uint32_t L = kRenderModes[m.render][cm.twoCycle ? 1 : 0];
        const HeavyCombinerUse use{ModeKey(cm.c0, cm.c1), Options(L, cm.twoCycle), tex && tex->clampS ? 1u : 0u};
        for (int k = 0; k < loads; ++k) {
            // Gives 8 to 32 vertices; Run reserves space for 32 per load, so a higher limit has to
            // be raised there too.
            const uint32_t n = 8 + R(25);
            std::vector<uint8_t> verts;
            for (uint32_t i = 0; i < n; ++i) {
                const int16_t x = int16_t(F(-40, 40)), y = int16_t(F(-40, 40)), z = int16_t(F(-40, 40));
                // Coordinates have five fraction bits, so width * 32 is one full repeat; even and
                // odd vertices alternate between the two edges.
                const int16_t s = int16_t(tex ? (i % 2) * tex->width * 32 : 0);
                const int16_t t = int16_t(tex ? ((i / 2) % 2) * tex->height * 32 : 0);
                uint32_t rgba = uint32_t(rng_()) | 0xFF;
                if (m.lit) {  // a normal: three signed bytes
                    // b is the height on the unit sphere and r the circle's radius there, which
                    // makes the normal about 127 long.
                    const float a = F(0, 6.2831853f), b = F(-1, 1), r = std::sqrt(1 - b * b);
                    rgba = uint32_t(uint8_t(int8_t(r * std::cos(a) * 127))) << 24 |
                           uint32_t(uint8_t(int8_t(r * std::sin(a) * 127))) << 16 | uint32_t(uint8_t(int8_t(b * 127))) << 8 |
                           0xFF;
                }
                // Alpha runs from 0x60 to 0xEF, so translucent vertices are neither invisible nor
                // opaque.
                if (m.render == kTranslucent) rgba = (rgba & ~0xFFu) | (0x60 + R(0x90));
                const std::vector<uint8_t> v = HostVertex(x, y, z, 0, s, t, rgba);
                verts.insert(verts.end(), v.begin(), v.end());
            }
            dl.Vtx(Seg1(Model(std::move(verts))), n, 0);
            ++f_.counts.vertexLoads;
            f_.counts.vertices += int(n);
            f_.vertexLoadSizes.push_back(n);
            // This load's share of the triangles left, within a fifth either way.
            const int share = trisLeft / std::max(loadsLeft, 1);
            int tris = loadsLeft == 1 ? trisLeft : std::max(1, share + int(R(uint32_t(share / 5 * 2 + 1))) - share / 5);
            tris = std::min(tris, trisLeft);
            --loadsLeft;
            trisLeft -= tris;
            uint32_t at = 0;
            // Walks the vertices like a strip and wraps at the end: with 8 vertices the eighth
            // triangle is 7, 0, 1. At least 8 vertices keep the three corners distinct.
            auto tri = [&] {
                const uint32_t a = at % n, b = (at + 1) % n, c = (at + 2) % n;
                ++at;
                return std::array<uint32_t, 3>{a, b, c};
            };
            for (int done = 0; done < tris;) {
                const auto t1 = tri();
                // About one pair in ten is split into single triangles, and an odd last one always
                // is. The tri2 count is in triangles, not commands.
                if (tris - done >= 2 && R(10) != 0) {
                    const auto t2 = tri();
                    dl.Tri2(t1[0], t1[1], t1[2], t2[0], t2[1], t2[2]);
                    f_.counts.tri2 += 2;
                    done += 2;
                    f_.combinerUses.push_back(use);
                    f_.combinerUses.push_back(use);
                } else {
                    dl.Tri1(t1[0], t1[1], t1[2]);
                    ++f_.counts.tri1;
                    ++done;
                    f_.combinerUses.push_back(use);
                }
            }
            f_.counts.triangles += tris;
        }
        dl.End();
        return Seg1(List(dl, true));
    }

    Material PickMaterial(int view) {
        Material m;
        m.combine = int(R(uint32_t(p_.combineModes)));
        // After the fresh textures run out, each view draws from 24 of them, and neighbours share
        // 12: with 64 textures view 2 uses 24 to 47 and view 3 uses 36 to 59.
        if (Combine(m.combine).textured) {
            // The first uses cover the whole set; later ones draw on the view's part of it.
            if (nextFresh_ < p_.textures) m.texture = nextFresh_++;
            else m.texture = int((uint32_t(view) * 12 + R(24)) % uint32_t(p_.textures));
        }
        const uint32_t r = R(10);
        m.render = r < 5 ? kOpaque : r < 6 ? kTranslucent : r < 8 ? kTextureEdge : r < 9 ? kFog : kDecal;
        m.lit = R(4) == 0;
        return m;
    }

    uint32_t View(int v, int loads, int tris) {
        ++f_.counts.views;
        // The views fill a near-square grid: 5 views give 3 columns and 2 rows of 106 x 120
        // pixels, and view 4 starts at (106, 120).
        const int cols = int(std::ceil(std::sqrt(double(p_.views))));
        const int rows = (p_.views + cols - 1) / cols;
        const uint32_t w = 320 / uint32_t(cols), h = 240 / uint32_t(rows);
        const uint32_t x0 = uint32_t(v % cols) * w, y0 = uint32_t(v / cols) * h;
        DisplayList dl(kHostOrder);
        // Depth clear of the view's rectangle.
        dl.PipeSync().SetOtherModeH(20, 2, 3u << 20).SetOtherModeL(3, 29, 0).SetCImg(0, 2, 320, depthImage_);
        // In fill mode the right and bottom edges are included, hence the - 1; the scissor below
        // excludes them.
        dl.SetFillColor(0xFFFCFFFC).FillRect(x0 * 4, y0 * 4, (x0 + w - 1) * 4, (y0 + h - 1) * 4).PipeSync();
        // The clear drew into the depth image as if it were the colour image, so the real one must
        // be set again before any drawing.
        dl.SetCImg(0, 2, 320, colourImage_);
        ++f_.counts.depthClears;
        dl.SetScissor(0, x0 * 4, y0 * 4, (x0 + w) * 4, (y0 + h) * 4);
        // Scale and centre are in quarter pixels: a view 160 wide starting at x = 160 has scale
        // 320 and centre 960, which is pixel 240.
        const int16_t vp[8] = {int16_t(w * 2), int16_t(h * 2), 511, 0, int16_t((x0 * 2 + w) * 2), int16_t((y0 * 2 + h) * 2), 511, 0};
        std::vector<uint8_t> vpBytes(16);
        std::memcpy(vpBytes.data(), vp, 16);
        dl.Viewport(Dynamic(16, vpBytes));
        // Projection and camera.
        const float n = 50, fz = 10000, cot = 1.7320508f, aspect = float(w) / float(h);
        // Rows multiply from the left, so the -1 puts -z into w. A cot of 1.732 is a vertical
        // field of 60 degrees.
        const float proj[4][4] = {{cot / aspect, 0, 0, 0}, {0, cot, 0, 0}, {0, 0, (n + fz) / (n - fz), -1},
                                  {0, 0, 2 * n * fz / (n - fz), 0}};
        dl.Mtx(Dynamic(64, FixedMatrix(proj)), kMtxProjection | kMtxLoad);
        ++f_.counts.projections;
        HeavyMotion camera;
        camera.site = 0;
        // The camera is loaded without a push and becomes the base that later pushes multiply
        // onto.
        Mtx(dl, camera, kMtxLoad);
        // Geometry mode, texturing, fog and lights.
        dl.ClearGeometryMode(0xFFFFFF).SetGeometryMode(G_ZBUFFER | G_SHADE | G_SHADING_SMOOTH);
        dl.Texture(0xFFFF, 0xFFFF, 0, 0, true).SetOtherModeH(12, 2, 0x2000);
        dl.Fog(2560, int16_t(-2304)).SetFogColor(0x8090A0FFu - uint32_t(v) * 0x10100000u);
        std::vector<uint8_t> lights(48);
        // Two directional lights come first and the ambient one last, where the microcode expects
        // it after the two that NumLights announces.
        for (int l = 0; l < 3; ++l) {
            uint8_t* at = &lights[size_t(l) * 16];
            for (int c = 0; c < 3; ++c) at[c] = at[4 + c] = uint8_t(l == 2 ? 0x40 : 0x90 + R(0x60));
            for (int c = 0; c < 3; ++c) at[8 + c] = uint8_t(int8_t(F(-127, 127)));
        }
        const uint32_t lightAt = Dynamic(48, lights);
        dl.NumLights(2).Light(lightAt, 1).Light(lightAt + 16, 2).Light(lightAt + 32, 3);

        // The objects: drawables of one or two loads each, some grouped under
        // a parent matrix, with extra multiplies until the view's matrices are used.
        std::vector<int> drawables;
        for (int left = loads; left > 0;) {
            const int k = std::min(left, 1 + int(R(2)));
            drawables.push_back(k);
            left -= k;
        }
        const int d = int(drawables.size());
        // Counting starts one back so that the camera matrix uses up part of the view's allowance.
        const int viewStart = f_.counts.matrices - 1;  // the camera is one of the view's
        // At most a third as many parents as drawables, and only what the allowance leaves after
        // the camera and one matrix each: with 20 matrices and 12 drawables, 7 are free and 4 are
        // used.
        int parents = std::clamp(d / 3, 0, std::max(0, p_.matricesPerView - 1 - d));
        int loadsLeft = loads, trisLeft = tris;
        Material have;
        bool known = false;
        Material m = PickMaterial(v);
        int run = 0;
        int idx = 0;
        while (idx < d) {
            // The chance grows as drawables run out relative to the parents left, and is certain
            // once no more than three remain per parent.
            const bool group = parents > 0 && R(uint32_t(d - idx)) < uint32_t(parents * 3);
            const int members = group ? std::min(d - idx, 1 + int(R(4))) : 1;
            if (group) {
                Mtx(dl, Placement(1, 8), kMtxPush);
                --parents;
            }
            for (int j = 0; j < members; ++j, ++idx) {
                // A material lasts for one to four drawables: a draw of 2 keeps it for two more
                // after this one.
                if (run-- <= 0) {
                    m = PickMaterial(v);
                    run = int(R(4));
                }
                Apply(dl, m, have, known);
                // A quarter of the ungrouped drawables replace the camera matrix instead of
                // multiplying onto it; the push lets Pop bring it back.
                const bool standalone = !group && R(4) == 0;
                if (group) Mtx(dl, Local(9, 24, 30, 1, 1), kMtxPush);
                else Mtx(dl, Placement(41, 7), standalone ? kMtxPush | kMtxLoad : kMtxPush);
                // Extra multiplies spread the matrices the drawables and parents leave.
                const int remaining = d - idx;
                // What may still be spent here, after keeping one matrix for each later drawable
                // and parent. With 20 allowed, 8 used, 4 drawables remaining and 1 parent, 20 - 8
                // - 3 - 1 leaves 8, and up to 5 are taken. The last drawable spends the rest.
                const int budget = std::max(0, p_.matricesPerView - (f_.counts.matrices - viewStart) - (remaining - 1) -
                                                   (remaining > 1 ? parents : 0));
                const int more = remaining <= 1 ? budget : std::min(budget, int(R(uint32_t(2 * budget / remaining + 2))));
                // These multiply without a push, so they change only the entry this drawable
                // pushed, and its single Pop removes them all.
                for (int e = 0; e < more; ++e) Mtx(dl, Local(33, 8, 5, 0.8f, 1.2f), 0);
                Call(dl, Mesh(drawables[size_t(idx)], trisLeft, loadsLeft, m));
                Pop(dl);
            }
            if (group) Pop(dl);
        }

        // The view's texture rectangles, over the picture.
        const int rectCombine = 2;  // texel alone
        dl.PipeSync().SetCombine(Combine(rectCombine).c0, Combine(rectCombine).c1).SetOtherModeH(20, 2, 0);
        ++f_.counts.combineChanges;
        usedModes_[rectCombine] = true;
        dl.SetOtherModeL(3, 29, kRectRenderMode).GeometryMode(G_LIGHTING | G_FOG, 0);
        const HeavyCombinerUse rectUse{ModeKey(Combine(rectCombine).c0, Combine(rectCombine).c1),
                                       Options(kRectRenderMode, false), 0};
        int lastTex = -1;
        bool ciMode = false;
        for (int r = 0; r < p_.textureRectsPerView; ++r) {
            // Three rectangles in a row share a texture, so it is loaded once for them: in view 2,
            // rectangles 0 to 2 use texture 14 and 3 to 5 use 15, wrapping at the texture count.
            const int t = int((uint32_t(v) * 7 + uint32_t(r) / 3) % uint32_t(p_.textures));
            if (t != lastTex) {
                const bool ci = f_.textures[size_t(t)].fmt == 2;
                // The first rectangle sets the palette mode regardless, as the meshes may have
                // left either one.
                if (r == 0 || ci != ciMode) dl.SetOtherModeH(14, 2, ci ? 0x8000u : 0);
                ciMode = ci;
                LoadTexture(dl, t);
                lastTex = t;
            }
            // Ten to a row, 14 pixels apart: rectangle 13 sits at column 3, row 1, which is (x0 +
            // 46, y0 + 18).
            const uint32_t size = 12, x = x0 + 4 + uint32_t(r % 10) * (size + 2), y = y0 + 4 + uint32_t(r / 10) * (size + 2);
            dl.TexRect(x * 4, y * 4, (x + size) * 4, (y + size) * 4, 0, 0, 0, 1 << 10, 1 << 10);
            ++f_.counts.textureRects;
            // Two uses, because a rectangle is counted as two triangles.
            f_.combinerUses.push_back(rectUse);
            f_.combinerUses.push_back(rectUse);
        }
        dl.End();
        return List(dl, false);
    }

    HeavyFrameParams p_;
    std::mt19937 rng_;
    HeavyFrame f_;
    uint32_t textureBase_ = 0, modelBase_ = 0, next_ = 0, dynamic_ = 0, dynamicBase_ = 0;
    uint32_t colourImage_ = 0, depthImage_ = 0;
    // Runs on across the views, so a later view continues with textures not yet handed out.
    int nextFresh_ = 0;
    std::vector<bool> usedModes_ = std::vector<bool>(40, false);
};

}  // namespace

// Each block becomes its address, lowest byte first, followed by its bytes, in the order the
// blocks were made.
std::vector<uint8_t> HeavyFrame::Words() const {
    std::vector<uint8_t> out;
    for (const Block& b : blocks) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(b.n64 >> (8 * i)));
        out.insert(out.end(), b.bytes.begin(), b.bytes.end());
    }
    return out;
}

// For row vectors: roll about x, then pitch about y, then heading about z, with the position in
// the last row. Scale applies to the three axes but not to the position. The frame number enters
// only through heading and position.
void HeavyPose(const HeavyMotion& m, int frame, float out[4][4]) {
    const float k = 0.017453292f;
    const float r = m.roll * k, p = m.pitch * k, h = m.HeadingAt(frame) * k;
    const float sr = std::sin(r), cr = std::cos(r), sp = std::sin(p), cp = std::cos(p), sh = std::sin(h), ch = std::cos(h);
    const float s = m.scale;
    const float rows[4][4] = {{ch * cp * s, sh * cp * s, -sp * s, 0},
                              {(sr * sp * ch - cr * sh) * s, (cr * ch + sr * sp * sh) * s, sr * cp * s, 0},
                              {(sr * sh + cr * sp * ch) * s, (cr * sp * sh - sr * ch) * s, cr * cp * s, 0},
                              {m.XAt(frame), m.YAt(frame), m.ZAt(frame), 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[i][j] = rows[i][j];
}

HeavyFrame GenerateHeavyFrame(const HeavyFrameParams& params) { return Generator(params).Run(); }

}  // namespace zp2test
