// A page's ring geometry: an annulus of S segments, k to an item, with each
// item's picture on the back face, and the face disc in front of it. The
// vertex loads go through segments so that one list draws whichever parity
// and player copy the draw points them at.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "game/frontend/framework.h"
#include "port/log/log.h"

namespace {

using frontend::Page;

// High bytes of N64 display-list commands in the F3DEX2 layout, ORed with their operands to make a
// command's first word.
constexpr u32 kVertex = 0x01000000, kModify = 0x02000000, kTri1 = 0x05000000, kTri2 = 0x06000000;
constexpr u32 kEnd = 0xDF000000;
constexpr u32 kModifySt = 0x14;
constexpr u32 kSetImage = 0xFD500000;  // colour-indexed, 16-bit load
constexpr u32 kLoadTile = 0xF5500000, kRenderTile = 0xF5480000;
constexpr u32 kLoadSync = 0xE6000000, kPipeSync = 0xE7000000, kLoadBlock = 0xF3000000, kTileSize = 0xF2000000;
// The block load's 12-bit field holds the texel count less one, so 2047 stands for 2048 texels.
constexpr s32 kMaxTexels = 2047;
constexpr s32 kDefaultSlices = 24;
// With the centre and one closing rim vertex, 30 triangles fill 32 vertex slots. The number is
// even, so only the last batch can end on a lone triangle.
constexpr s32 kBatch = 30;  // fan triangles to one vertex load

struct Cmd {
    u32 w0, w1;
};

// The command encodes the slot after the last one loaded, not the first: 8 vertices into slot 8
// store 16, doubled.
Cmd Load(s32 n, s32 slot, u32 address) { return {kVertex | u32(n) << 12 | u32(slot + n) << 1, address}; }
u32 Tri(s32 a, s32 b, s32 c) { return u32(a * 2) << 16 | u32(b * 2) << 8 | u32(c * 2); }
// A quad a b c d as two triangles.
Cmd Quad(s32 a, s32 b, s32 c, s32 d) { return {kTri2 | Tri(a, b, c), Tri(a, c, d)}; }

// Positions are in 1/256 units, so a radius of 1.5 becomes 384, and radii and depths must stay
// below 128 to fit 16 bits. Angle 0 points along negative y.
FrontVertex Vertex(f32 r, f32 depth, f32 s, f32 c) {
    const s32 radius = s32(r * 256.0f);
    return {s16(f32(radius) * s), s16(-f32(radius) * c), s16(s32(depth * 256.0f)), 0, 0, 0, 0, 0, 0, 0};
}

// Normals run parallel to the vertices, three floats for each, which holds only while both are
// filled through Add.
struct Built {
    std::vector<FrontVertex> vertices;
    std::vector<f32> normals;
    void Add(const FrontVertex& v, f32 x, f32 y, f32 z) {
        vertices.push_back(v);
        normals.insert(normals.end(), {x, y, z});
    }
};

// Scales a coordinate about the picture's middle, in 1/32 texels. For w = 64 and scale 0.5, the
// left edge 0 becomes 512 and the right edge 2048 becomes 1536.
s16 TextureS(s32 u, s32 w, f32 scale) { return s16(f32(u - 16 * w) * scale + f32(16 * w)); }

// Picture 0's width and height, or zeros.
void FirstPicture(const FrontEndPage& p, s32& w, s32& h) {
    w = h = 0;
    // A resource shorter than one 24-byte directory entry has no size to read.
    if (p.handles[0] == 0 || func_800639D0(p.handles[0]) < 24) return;
    const u32 dir = func_800639B0(p.handles[0]);
    w = *GamePtr<u16>(dir + 2);
    h = *GamePtr<u16>(dir + 6);
}

// Writes a resource of the bytes and answers its handle (0 when no room).
u32 Keep(const void* data, u32 bytes) {
    const u32 handle = func_80063730(bytes);
    if (handle != 0) std::memcpy(GamePtr<void>(func_800639B0(handle)), data, bytes);
    return handle;
}

// The vertex copies (2, or 8 for a page with a ring per player) and then the
// normals, once.
u32 KeepVertices(const Built& b, s32 copies) {
    const u32 one = u32(b.vertices.size() * sizeof(FrontVertex));
    const u32 normals = u32(b.normals.size() * sizeof(f32));
    std::vector<u8> block(one * u32(copies) + normals);
    for (s32 c = 0; c < copies; ++c) std::memcpy(block.data() + one * u32(c), b.vertices.data(), one);
    std::memcpy(block.data() + one * u32(copies), b.normals.data(), normals);
    return Keep(block.data(), u32(block.size()));
}

// Each of the S edges gets eight vertices, because the four surfaces meeting there need their own
// normals: 0 and 4 inner wall, 1 and 2 front, 5 and 6 back, 3 and 7 outer wall. Only 5 and 6 carry
// texture coordinates. The list then walks the ring, reusing each segment's right edge as the next
// one's left.
void BuildBand(FrontEndPage& p, const RingParameters& r, s32 k, s32 copies) {
    const s32 n = p.count, S = k * n;
    s32 w = 0, h = 0;
    FirstPicture(p, w, h);
    Built b;
    for (s32 i = 0; i < S; ++i) {
        const f32 a = 2.0f * f32(M_PI) * f32(i) / f32(S);
        const f32 s = std::sin(a), c = std::cos(a);
        // The seam takes the previous picture's right edge.
        const s32 u = i % k == 0 ? 32 * w : 32 * w * (i % k) / k;
        FrontVertex inner = Vertex(r.innerRadius, r.frontDepth, s, c), outer = Vertex(r.outerRadius, r.frontDepth, s, c);
        FrontVertex innerBack = Vertex(r.innerRadius, r.backDepth, s, c), outerBack = Vertex(r.outerRadius, r.backDepth, s, c);
        b.Add(inner, -s, c, 0.0f);
        b.Add(inner, 0.0f, 0.0f, 1.0f);
        b.Add(outer, 0.0f, 0.0f, 1.0f);
        b.Add(outer, s, -c, 0.0f);
        b.Add(innerBack, -s, c, 0.0f);
        FrontVertex v5 = innerBack, v6 = outerBack;
        v5.s = TextureS(u, w, r.innerScale);
        v5.t = s16((r.rowsBelow + h) * 32);
        v6.s = TextureS(u, w, r.outerScale);
        v6.t = s16(-r.rowsAbove * 32);
        b.Add(v5, 0.0f, 0.0f, -1.0f);
        b.Add(v6, 0.0f, 0.0f, -1.0f);
        b.Add(outerBack, s, -c, 0.0f);
    }
    p.handles[2] = u16(KeepVertices(b, copies));
    p.segments = S;
    p.ringVertices = 8 * S;

    const u32 edge = 8 * sizeof(FrontVertex);
    // The modulo closes the ring: the last segment's right edge is edge 0, whose stored coordinate
    // is already a picture's right edge.
    auto at = [&](s32 i) { return frontend::kRingSegment << 24 | u32(i % S) * edge; };
    std::vector<Cmd> list;
    s32 left = 0;  // the vertex slots holding the segment's left edge
    for (s32 block = 0; block < n; ++block) {
        // Items run against the direction of the angle: with n = 5, blocks 0 to 4 show items 0, 4,
        // 3, 2, 1.
        const s32 item = (n - block) % n;
        const s32 i0 = block * k;
        if (block == 0) {
            if (S > 1) {
                list.push_back(Load(16, 0, at(0)));
            } else {
                // With a single segment both edges are edge 0, and a 16-vertex load would run past
                // the one edge in this copy.
                list.push_back(Load(8, 0, at(0)));
                list.push_back(Load(8, 8, at(0)));
            }
        } else {
            // The left edge is still in its slots from the previous block, so only the right edge
            // is loaded, into the other half.
            list.push_back(Load(8, 8 - left, at(i0 + 1)));
        }
        Cmd texture[frontend::kPictureCommands];
        FrontEndItem* it = p.items != 0 ? GamePtr<FrontEndItem>(p.items) + item : nullptr;
        // On failure nothing has been written to the texture commands, so pipe syncs fill them and
        // the list keeps the same length for each item.
        if (it == nullptr || !frontend::PictureLoad(GameWord(texture), GameWord(&p), it->picture)) {
            if (it != nullptr) frontend::PictureOutside(GameWord(&p), it->picture);
            for (Cmd& c : texture) c = {kPipeSync, 0};
        }
        list.insert(list.end(), std::begin(texture), std::end(texture));
        if (it != nullptr) it->built = it->picture;
        // This item's picture starts at its left edge.
        const FrontVertex& l5 = b.vertices[size_t(i0) * 8 + 5];
        const FrontVertex& l6 = b.vertices[size_t(i0) * 8 + 6];
        // The shared edge was loaded with the previous picture's right-hand coordinate. The
        // triangles using it are already in the list, so changing the slot now affects only this
        // item; t is kept.
        list.push_back({kModify | kModifySt << 16 | u32(left + 5) * 2,
                        u32(u16(TextureS(0, w, r.innerScale))) << 16 | u16(l5.t)});
        list.push_back({kModify | kModifySt << 16 | u32(left + 6) * 2,
                        u32(u16(TextureS(0, w, r.outerScale))) << 16 | u16(l6.t)});
        for (s32 j = 0; j < k; ++j) {
            if (j > 0) list.push_back(Load(8, 8 - left, at(i0 + j + 1)));
            const s32 L = left, R = 8 - left;
            list.push_back(Quad(L + 1, L + 2, R + 2, R + 1));
            list.push_back(Quad(L + 5, R + 5, R + 6, L + 6));
            list.push_back(Quad(L + 0, R + 0, R + 4, L + 4));
            list.push_back(Quad(L + 3, L + 7, R + 7, R + 3));
            // The halves swap roles, so left alternates between 0 and 8 and carries over into the
            // next block.
            left = R;
        }
    }
    list.push_back({kEnd, 0});
    p.handles[1] = u16(Keep(list.data(), u32(list.size() * sizeof(Cmd))));
}

// A triangle fan round a centre vertex, lying at the band's back depth and facing the same way as
// the pictures.
void BuildFace(FrontEndPage& p, const RingParameters& r, s32 copies) {
    const s32 base = r.slices > 0 ? r.slices : kDefaultSlices;
    s32 m = base;
    if (r.pairedSlices != 0) {
        const s32 pair = 2 * base;
        // Rounds 24 up to a multiple of twice the slices: 5 slices give pairs of 10 and m = 30.
        m = (kDefaultSlices + pair - 1) / pair * pair;
    }
    p.faceVertices = 4 + 4 * m;
    Built b;
    b.Add(Vertex(0.0f, r.backDepth, 0.0f, 1.0f), 0.0f, 0.0f, -1.0f);
    // The rim's first point is repeated at j = m, so the last triangle needs no wrap to the start.
    for (s32 j = 0; j <= m; ++j) {
        const f32 a = 2.0f * f32(M_PI) * f32(j % m) / f32(m);
        b.Add(Vertex(r.faceRadius, r.backDepth, std::sin(a), std::cos(a)), 0.0f, 0.0f, -1.0f);
    }
    p.handles[4] = u16(KeepVertices(b, copies));
    const u32 seg = frontend::kFaceSegment << 24;
    std::vector<Cmd> list;
    for (s32 j0 = 0; j0 < m; j0 += kBatch) {
        const s32 count = std::min(kBatch, m - j0);
        if (j0 == 0) {
            list.push_back(Load(count + 2, 0, seg));
        } else {
            list.push_back(Load(1, 0, seg));
            // Vertex 1 + j0 is the rim point that ended the previous batch; loading it again joins
            // the batches without a gap. The centre must be reloaded separately because it isn't
            // adjacent.
            list.push_back(Load(count + 1, 1, seg + u32(1 + j0) * sizeof(FrontVertex)));
        }
        for (s32 t = 0; t < count; t += 2) {
            if (t + 1 < count)
                list.push_back({kTri2 | Tri(0, t + 2, t + 1), Tri(0, t + 3, t + 2)});
            else
                list.push_back({kTri1 | Tri(0, t + 2, t + 1), 0});
        }
    }
    list.push_back({kEnd, 0});
    p.handles[3] = u16(Keep(list.data(), u32(list.size() * sizeof(Cmd))));
}

}  // namespace

namespace frontend {

void PictureOutside(u32 page, s32 picture) {
    static std::set<u32> sSaid;
    // Logs once for each page address, so later bad pictures on the same page stay silent.
    if (sSaid.insert(page).second)
        zp2_log("[zp2] front-end picture %d of page %08X is outside its resource\n", int(picture), page);
}

// Writes seven commands at the given address, or returns false before writing any. A negative
// picture is refused before the unsigned arithmetic.
bool PictureLoad(u32 at, u32 page, s32 picture) {
    const FrontEndPage& p = Page(page);
    if (p.handles[0] == 0 || picture < 0) return false;
    const u32 base = func_800639B0(p.handles[0]);
    const u32 size = func_800639D0(p.handles[0]);
    const u32 entry = 24 * u32(picture);
    if (entry + 24 > size) return false;
    const u32 w = *GamePtr<u16>(base + entry + 2), h = *GamePtr<u16>(base + entry + 6);
    const u32 tile = *GamePtr<u32>(base + entry + 16);
    // Two 8-bit pixels travel as one 16-bit texel, so 64 by 64 gives 2048. Larger pictures are cut
    // to that.
    const u32 texels = std::min<u32>((w * h + 1) / 2, kMaxTexels + 1);
    // The order matters: tile is checked against size first, so the subtractions after it can't
    // wrap. The 8 bytes skipped before the pixels count towards the room needed.
    if (w == 0 || h == 0 || tile > size || size - tile < 8 || (size - tile - 8) / 2 < texels) return false;
    const u32 words = std::max<u32>(1, w / 8);
    // The row step is 2048 divided by the 64-bit words in a row, rounded up: a width of 64 has 8
    // words and gives 256.
    const u32 dxt = (2048 + words - 1) / words;
    // Row length in 64-bit words, rounded up, so a width of 60 takes 8.
    const u32 line = ((w * 64 + 448) >> 9) & 0x1FF;
    Cmd* c = GamePtr<Cmd>(at);
    c[0] = {kSetImage, base + tile + 8};
    c[1] = {kLoadTile, 7u << 24};
    c[2] = {kLoadSync, 0};
    c[3] = {kLoadBlock, 7u << 24 | (texels - 1) << 12 | (dxt & 0xFFF)};
    c[4] = {kPipeSync, 0};
    c[5] = {kRenderTile | line << 9, 0};
    // Tile extents are in quarter texels and name the last texel: a width of 64 stores 252.
    c[6] = {kTileSize, ((w - 1) * 4) << 12 | (h - 1) * 4};
    return true;
}

void RingBuild(u32 page, const RingParameters& parameters, s32 perPlayer) {
    FrontEndPage& p = Page(page);
    const s32 n = p.count;
    // No items, or a handler asking for no segments: nothing to draw.
    if (n <= 0) return;
    // Rounds the requested segments to the nearest whole number for each item, so each picture
    // spans equal segments: 48 over 5 items gives k = 10, and 50 in all. Too few requested give 0,
    // which leaves the page's handles untouched.
    const s32 k = (n / 2 + parameters.segments) / n;
    if (k <= 0) return;
    const s32 copies = perPlayer != 0 ? 8 : 2;
    BuildBand(p, parameters, k, copies);
    BuildFace(p, parameters, copies);
}

}  // namespace frontend
