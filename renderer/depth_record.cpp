/*
 * Keeps a list of the triangles and depth clears drawn, and works out from it the depth at a
 * single point without reading the graphics card. Zp2DepthAddTri clips, projects and appends
 * triangles, with a cut-out record built from Zp2DepthCutTemplate where texture alpha can make
 * holes. Zp2DepthAt replays the records over a point in list order, through a grid of screen cells
 * that it rebuilds when the list has changed. The lists, the grid and the generation counter are
 * plain globals without locks, so recording and querying must not overlap.
 */
#include "renderer/depth_record.h"

#include "port/ultra/mtx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
extern const void* g_zp2_last_cmd;
uint32_t zp2_pc_to_n64(const void* hostPointer);
}

namespace Fast {

std::vector<Zp2DepthTri> sZp2Depth;
// Zp2DepthTri::cut is an index into this list, so the two lists have to be cleared together.
std::vector<Zp2DepthCut> sZp2DepthCuts;
Zp2DepthSpot gZp2DepthSpots[kZp2DepthSpotMax];
// Zero or less makes Zp2DepthNearSpotClip answer false at once.
int gZp2DepthSpotCount = -1;
// When on, records also carry the current command and cut-out textures their address and format,
// which the explanations print.
bool gZp2DepthDiag = false;
float sZp2VpTx = 160.0f, sZp2VpTy = 120.0f, sZp2VpSx = 160.0f, sZp2VpSy = 120.0f;
// Left, top, right and bottom in pixels; the right and bottom edges are exclusive.
float sZp2Scissor[4] = {0.0f, 0.0f, 320.0f, 240.0f};
uint32_t sZp2Oml = 0;

namespace {
uint64_t sDepthGeneration = 0;  // moved on by every change the record functions make
}

namespace {

// Clipping to this least w removes what lies at or behind the eye and keeps the later divisions by
// w away from zero.
constexpr float kNearW = 0.00001f;
// Each plane adds at most one corner to a convex polygon, so 3 + 5 = 8.
constexpr int kMaxCorners = 8;  // a triangle cut by five planes

struct Polygon {
    // Per corner x, y, z and w in clip space, then from index 4 the values a cut-out needs.
    float v[kMaxCorners][kZp2CornerValues];
    int n = 0;
};

// Zero or more means inside. The planes are the least w and the four sides of the view; there is
// none for z, whose range Apply clamps at each point instead. Every distance is linear in the
// corner, which lets ClipAgainst find a crossing by simple proportion.
float PlaneDistance(int plane, const float* c) {
    const float x = c[0], y = c[1], w = c[3];
    switch (plane) {
    case 0: return w - kNearW;
    case 1: return w - x;
    case 2: return x + w;
    case 3: return w - y;
    default: return y + w;
    }
}

// values: how many of a corner's values are carried (4 when no cut-out needs the rest).
void ClipAgainst(int plane, const Polygon& in, Polygon& out, int values) {
    // Walks the edges p to q, keeping p when it is inside and adding the crossing point when the
    // edge passes through the plane. The output must be a different polygon from the input, which
    // is still being read.
    out.n = 0;
    for (int i = 0; i < in.n; ++i) {
        const float* p = in.v[i];
        const float* q = in.v[(i + 1) % in.n];
        const float dp = PlaneDistance(plane, p), dq = PlaneDistance(plane, q);
        if (dp >= 0 && out.n < kMaxCorners) std::memcpy(out.v[out.n++], p, sizeof(float) * size_t(values));
        if ((dp >= 0) != (dq >= 0) && out.n < kMaxCorners) {
            // The signs differ here, so the divisor is not zero. With dp = 3 and dq = -1, t is
            // 0.75 and the new corner lies three quarters of the way to q.
            const float t = dp / (dp - dq);
            float* r = out.v[out.n++];
            for (int k = 0; k < values; ++k) r[k] = p[k] + (q[k] - p[k]) * t;
        }
    }
}

// Texel index along one axis by the view's mode.
int64_t Texel(int64_t k, int64_t size, uint8_t mode) {
    switch (mode) {
    case kZp2TexMirror: {
        // The pattern repeats every two sizes, the second half reversed. For size 4, index 5 gives
        // 8 - 1 - 5 = 2, and index -1 becomes 7 and then 0.
        int64_t m = k % (2 * size);
        if (m < 0) m += 2 * size;
        return m >= size ? 2 * size - 1 - m : m;
    }
    case kZp2TexClamp: return std::clamp<int64_t>(k, 0, size - 1);
    default: {
        // The remainder takes the sign of k, so a negative one is moved up: for size 4, index -1
        // gives 3.
        int64_t m = k % size;
        return m < 0 ? m + size : m;
    }
    }
}

// A NaN or huge coordinate (a degenerate point) gives what x86 gives, not
// undefined behaviour; the texel rule then wraps or clamps it like any other.
int64_t Floor(float v) { return Zp2FloatToS32(std::floor(v)); }

// The cycle-to-cycle wrap the combiner's fixed-point range gives.
float Wrap(float e, float offset) { return e + offset - std::floor((e + offset) / 2.02f) * 2.02f - offset; }

// A cut-out point's attributes, perspective-correct.
struct CutPoint {
    // Indices 0 and 1 are s and t of the first texture, 2 and 3 those of the second, and from 4 on
    // the alphas of combiner inputs 1 upwards.
    float a[kZp2CutValues];
};

// b0, b1 and b2 over v are the weights of the corners on screen, and v must not be zero. The
// stored values are already divided by w, so their blend is divided by the blend of 1/w to get the
// true value. Halfway between a corner with w 1 and value 0 and one with w 3 and value 1, that is
// (1/6) / (2/3) = 0.25, not 0.5.
CutPoint Attributes(const Zp2DepthCut& cut, float b0, float b1, float b2, float v) {
    const float q = (b0 * cut.invW[0] + b1 * cut.invW[1] + b2 * cut.invW[2]) / v;
    CutPoint p;
    for (int k = 0; k < kZp2CutValues; ++k)
        p.a[k] = (b0 * cut.values[0][k] + b1 * cut.values[1][k] + b2 * cut.values[2][k]) / v / q;
    return p;
}

// Runs the alpha combiner for one point and returns true when the point is thrown away. The
// resulting alpha is written in either case.
bool CutOutAt(const Zp2DepthCut& cut, const CutPoint& p, float* alphaOut) {
    const float t0 = Zp2AlphaAt(cut.tex[0], p.a[0], p.a[1]);
    const float t1 = Zp2AlphaAt(cut.tex[1], p.a[2], p.a[3]);
    float previous = 0.0f;
    const int cycles = cut.twoCycle ? 2 : 1;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        // Four operand codes per cycle, in the order a, b, c, d.
        const uint8_t* f = cut.formula + 4 * cycle;
        // The first cycle's result is brought into the range the second expects: -1.01 to 1.01
        // when operand c is code 13, otherwise -0.51 to 1.51. A result of 1.2 thus becomes -0.82
        // in the first case and stays 1.2 in the second.
        if (cycle == 1) previous = Wrap(previous, f[2] == 13 ? 1.01f : 0.51f);
        float in[4];
        for (int k = 0; k < 4; ++k) {
            const uint8_t code = f[k];
            // Codes 8 to 11 name the textures relative to the cycle: 8 and 9 read the first
            // texture in cycle 0 but the second in cycle 1, and 10 and 11 the other way round.
            // Codes not listed count as 0.
            if (code >= 1 && code <= 7) in[k] = p.a[4 + code - 1];
            else if (code == 8 || code == 9) in[k] = cycle == 0 ? t0 : t1;
            else if (code == 10 || code == 11) in[k] = cycle == 0 ? t1 : t0;
            else if (code == 12) in[k] = 1.0f;
            else if (code == 13 || code == 15) in[k] = previous;
            else if (code == 14) in[k] = 0.5f;
            else in[k] = 0.0f;
        }
        const float a = in[0], b = in[1], c = in[2], d = in[3];
        // The flags choose shorter forms of (a - b) * c + d: d alone, b and d taken as 0, or d
        // taken as b.
        if (cut.single[cycle]) previous = d;
        else if (cut.multiply[cycle]) previous = a * c;
        else if (cut.mix[cycle]) previous = c * (a - b) + b;
        else previous = (a - b) * c + d;
    }
    const float f = previous;
    if (cut.textureEdge) {
        // An edge texture is all or nothing: 0.2 is kept as fully opaque, while 0.1 is thrown
        // away.
        if (f > 0.19f) {
            *alphaOut = 1.0f;
            return false;
        }
        *alphaOut = f;
        return true;
    }
    // Wrapping comes before clamping, so a result of 1.6 turns into -0.42 and then 0 instead of 1.
    const float alpha = std::clamp(Wrap(f, 0.51f), 0.0f, 1.0f);
    *alphaOut = alpha;
    // Without the threshold the point stays, even at alpha 0. With it, 0.02 is thrown away and
    // 0.05 is kept.
    return cut.alphaThreshold && alpha < 0.03125f;
}

void ExplainCut(FILE* out, const Zp2DepthCut& cut, const CutPoint& p) {
    auto w = [](const Zp2DepthTex& t) { return t.alpha ? t.alpha->width : 0u; };
    auto h = [](const Zp2DepthTex& t) { return t.alpha ? t.alpha->height : 0u; };
    const uint8_t* f = cut.formula;
    std::fprintf(out, "      cut %s%s 2cyc %d a-formula %d %d %d %d / %d %d %d %d tex0 %ux%u s %.4f t %.4f tex1 %ux%u\n",
                 cut.textureEdge ? "edge " : "", cut.alphaThreshold ? "threshold" : "", cut.twoCycle, f[0], f[1],
                 f[2], f[3], f[4], f[5], f[6], f[7], w(cut.tex[0]), h(cut.tex[0]), p.a[0], p.a[1], w(cut.tex[1]),
                 h(cut.tex[1]));
    std::fprintf(out, "      texture sources %d %d (1 texture, 2 framebuffer) at %08X %08X fmt %02X %02X\n",
                 cut.tex[0].source, cut.tex[1].source, cut.tex[0].address, cut.tex[1].address, cut.tex[0].format,
                 cut.tex[1].format);
    // The corner values are stored divided by w; dividing by invW gives the original alphas back.
    std::fprintf(out, "      inputs' alpha at the corners:");
    for (int i = 0; i < 3; ++i)
        std::fprintf(out, " (%.3f %.3f %.3f %.3f)", cut.values[i][4] / cut.invW[i], cut.values[i][5] / cut.invW[i],
                     cut.values[i][6] / cut.invW[i], cut.values[i][7] / cut.invW[i]);
    std::fprintf(out, "\n");
}

}  // namespace

void Zp2DepthReset() {
    // Marks the grid as stale even if the list is later refilled to the same length.
    ++sDepthGeneration;
    sZp2Depth.clear();
    sZp2DepthCuts.clear();
}

// Takes corners in clip space and a viewport given as centre (tx, ty) and half-size (sx, sy) in
// pixels. The triangle is clipped, projected and split into one record per resulting triangle; one
// wholly out of view adds nothing. Depth comes from the corners, or is primitiveZ throughout when
// primitiveDepth is set.
void Zp2DepthAddTri(const float corners[3][kZp2CornerValues], float tx, float ty, float sx, float sy, bool depthTest,
                    bool primitiveDepth, float primitiveZ, const Zp2DepthCut* cutTemplate, uint8_t kind,
                    uint32_t flags) {
    ++sDepthGeneration;
    // Most triangles lie wholly inside every plane and are recorded as given.
    bool inside = true;
    // The same five tests as PlaneDistance, written out; the two must agree. A NaN fails them and
    // goes on to the clipper.
    for (int i = 0; i < 3 && inside; ++i) {
        const float x = corners[i][0], y = corners[i][1], w = corners[i][3];
        inside = w - kNearW >= 0 && w - x >= 0 && x + w >= 0 && w - y >= 0 && y + w >= 0;
    }
    Polygon polygons[2];
    // Points at the caller's own corners unless clipping is needed, which saves a copy in the
    // common case.
    const float(*v)[kZp2CornerValues] = corners;
    int n = 3;
    if (!inside) {
        // Without a cut-out the values from index 4 on are neither copied nor read later.
        const int values = cutTemplate ? kZp2CornerValues : 4;
        Polygon* in = &polygons[0];
        Polygon* out = &polygons[1];
        in->n = 3;
        for (int i = 0; i < 3; ++i) std::memcpy(in->v[i], corners[i], sizeof(float) * size_t(values));
        for (int plane = 0; plane < 5; ++plane) {
            // A plane every corner lies inside would give the same polygon back.
            bool planeInside = true;
            for (int i = 0; i < in->n && planeInside; ++i) planeInside = PlaneDistance(plane, in->v[i]) >= 0;
            if (planeInside) continue;
            ClipAgainst(plane, *in, *out, values);
            // Fewer than three corners left means nothing of the triangle is in view.
            if (out->n < 3) return;
            std::swap(in, out);
        }
        // The swap after each cut leaves the latest polygon in the one that in points to.
        v = in->v;
        n = in->n;
    }

    float px[kMaxCorners], py[kMaxCorners], pz[kMaxCorners];
    for (int i = 0; i < n; ++i) {
        const float* c = v[i];
        // Screen y runs downwards, hence the minus below. With centre 160, 120 and half-size 160,
        // 120, a corner at x/w = 0.5 and y/w = 0.5 lands on 240, 60. Depth goes from -1..1 to
        // 0..1.
        px[i] = tx + (c[0] / c[3]) * sx;
        py[i] = ty - (c[1] / c[3]) * sy;
        pz[i] = primitiveDepth ? primitiveZ : (c[2] / c[3]) * 0.5f + 0.5f;
    }
    // The part of the scissor that lies within the viewport. The half-sizes can be negative for a
    // mirrored view, so their absolute values are used.
    const float clip[4] = {std::max(sZp2Scissor[0], tx - std::fabs(sx)), std::max(sZp2Scissor[1], ty - std::fabs(sy)),
                           std::min(sZp2Scissor[2], tx + std::fabs(sx)), std::min(sZp2Scissor[3], ty + std::fabs(sy))};
    const uint32_t command = gZp2DepthDiag ? zp2_pc_to_n64(__atomic_load_n(&g_zp2_last_cmd, __ATOMIC_RELAXED)) : 0;

    // A clipped triangle is convex, so a fan from corner 0 covers it: five corners give 0 1 2, 0 2
    // 3 and 0 3 4.
    for (int i = 1; i + 1 < n; ++i) {
        const int idx[3] = {0, i, i + 1};
        // This reference stays valid while a cut is added below, because cuts go into a different
        // vector.
        Zp2DepthTri& t = sZp2Depth.emplace_back();
        t.cut = -1;
        if (cutTemplate) {
            t.cut = int32_t(sZp2DepthCuts.size());
            // Each triangle of the fan gets its own copy of the template, as its corners differ.
            // Values are stored over w because in that form they vary linearly across the screen,
            // as Attributes relies on.
            Zp2DepthCut& cut = sZp2DepthCuts.emplace_back(*cutTemplate);
            for (int k = 0; k < 3; ++k) {
                const float* c = v[idx[k]];
                // 0 over a positive w is that same 0: most of the unused values are.
                const float w = c[3];
                for (int j = 0; j < kZp2CutValues; ++j) cut.values[k][j] = c[4 + j] == 0 && w > 0 ? c[4 + j] : c[4 + j] / w;
                cut.invW[k] = 1.0f / c[3];
            }
        }
        for (int k = 0; k < 3; ++k) {
            t.x[k] = px[idx[k]];
            t.y[k] = py[idx[k]];
            t.z[k] = pz[idx[k]];
        }
        // The bounding box lets Apply reject far points cheaply and tells the grid which cells to
        // fill.
        t.box[0] = std::min({t.x[0], t.x[1], t.x[2]});
        t.box[1] = std::min({t.y[0], t.y[1], t.y[2]});
        t.box[2] = std::max({t.x[0], t.x[1], t.x[2]});
        t.box[3] = std::max({t.y[0], t.y[1], t.y[2]});
        std::memcpy(t.clip, clip, sizeof clip);
        t.kind = kind;
        t.depthTest = depthTest ? 1 : 0;
        t.flags = flags;
        t.command = command;
        t.otherMode = sZp2Oml;
    }
}

// A clear uses the same record type: its depth sits in z[0] and its rectangle in box. A full clear
// ignores the rectangle.
void Zp2DepthAddClear(int kind, float depth, float x0, float y0, float x1, float y1) {
    ++sDepthGeneration;
    Zp2DepthTri t{};
    t.z[0] = depth;
    t.box[0] = x0;
    t.box[1] = y0;
    t.box[2] = x1;
    t.box[3] = y1;
    t.cut = -1;
    t.kind = uint8_t(kind);
    sZp2Depth.push_back(t);
}

namespace {

// One record applied to the depth so far at (px, py), as the list order has it.
inline void Apply(const Zp2DepthTri& t, float px, float py, FILE* explain, float& result) {
    if (t.kind == kZp2DepthFullClear ||
        (t.kind == kZp2DepthRectClear && t.box[0] <= px && px < t.box[2] && t.box[1] <= py && py < t.box[3])) {
        result = t.z[0];
        if (explain) std::fprintf(explain, "    clear %d to %.5f\n", t.kind, t.z[0]);
        return;
    }
    if (t.kind == kZp2DepthRectClear) return;
    // Left-out records never change the depth; they are followed further only to be explained.
    if (t.kind == kZp2DepthLeftOut && !explain) return;
    if (px < t.box[0] || px > t.box[2] || py < t.box[1] || py > t.box[3]) return;
    // Written as a negated test so that a NaN coordinate counts as outside.
    if (!(t.clip[0] <= px && px < t.clip[2] && t.clip[1] <= py && py < t.clip[3])) {
        if (explain) std::fprintf(explain, "    outside the viewport or scissor, cmd %08X\n", t.command);
        return;
    }
    // Twice the signed area. For corners (0,0), (4,0), (0,4) it is 16, and the point (1,1) gives
    // b0 = 8, b1 = 4, b2 = 4, which sum to v and so weigh the corners 1/2, 1/4 and 1/4. A triangle
    // without area returns before v is divided by.
    const float v = (t.y[2] - t.y[0]) * (t.x[1] - t.x[0]) - (t.x[2] - t.x[0]) * (t.y[1] - t.y[0]);
    if (v == 0) return;
    const float b0 = (py - t.y[1]) * (t.x[2] - t.x[1]) - (px - t.x[1]) * (t.y[2] - t.y[1]);
    const float b1 = (py - t.y[2]) * (t.x[0] - t.x[2]) - (px - t.x[2]) * (t.y[0] - t.y[2]);
    const float b2 = (t.x[1] - t.x[0]) * (py - t.y[0]) - (t.y[1] - t.y[0]) * (px - t.x[0]);
    // Both windings count, so facing does not matter here. A point exactly on an edge belongs to
    // the triangle.
    const bool inside = v > 0 ? (b0 >= 0 && b1 >= 0 && b2 >= 0) : (b0 <= 0 && b1 <= 0 && b2 <= 0);
    if (!inside) return;
    // Clipping leaves z alone, so depth outside 0 to 1 is limited here.
    const float z = std::clamp((b0 * t.z[0] + b1 * t.z[1] + b2 * t.z[2]) / v, 0.0f, 1.0f);
    float alpha = 1.0f;
    bool seeThrough = false;
    CutPoint point{};
    const Zp2DepthCut* cut = t.cut >= 0 ? &sZp2DepthCuts[size_t(t.cut)] : nullptr;
    if (cut) {
        point = Attributes(*cut, b0, b1, b2, v);
        seeThrough = CutOutAt(*cut, point, &alpha);
    }
    if (explain) {
        const char* why = t.kind != kZp2DepthLeftOut ? ""
                          : (t.flags & kZp2DepthDecal) ? " (decal)"
                                                       : " (other framebuffer)";
        std::fprintf(explain, "    %s z %.5f test %d alpha %.3f%s cmd %08X oml %08X%s\n",
                     t.kind == kZp2DepthLeftOut ? "left out" : "triangle", z, t.depthTest, alpha,
                     seeThrough ? " (thrown away)" : "", t.command, t.otherMode, why);
        std::fprintf(explain, "      corners (%.2f %.2f) (%.2f %.2f) (%.2f %.2f) clip %.2f %.2f .. %.2f %.2f\n",
                     t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2], t.clip[0], t.clip[1], t.clip[2], t.clip[3]);
        if (cut) ExplainCut(explain, *cut, point);
    }
    if (seeThrough || t.kind != kZp2DepthTriangle) return;
    // With the depth test the nearer value wins; without it the triangle overwrites what was
    // there, even with a farther depth.
    result = t.depthTest ? std::min(result, z) : z;
}

// The records over each 16-pixel cell of the screen, in list order, built
// when the first query after a change finds the list changed: a query then
// visits only the records that can touch its point. Points off the grid, and
// explained queries, walk the whole list.
struct DepthGrid {
    static constexpr float kCell = 16.0f;
    static constexpr int kColumns = 64, kRows = 64;  // 1024 x 1024 pixels
    // No list has this length, so the first query that uses the grid builds it.
    size_t builtFor = SIZE_MAX;
    const Zp2DepthTri* builtData = nullptr;
    uint64_t builtGeneration = 0;
    Zp2DepthTri builtLast{};          // a list rewritten in place shows here
    size_t lastFullClear = SIZE_MAX;  // nothing before it reaches any point
    // The entries of cell c run from start[c] up to, but not including, start[c + 1].
    std::vector<uint32_t> start;      // per cell, into entries; one more at the end
    std::vector<uint32_t> entries;
    std::vector<uint32_t> count;
    std::vector<uint32_t> ranges;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // The cells a record can touch, or false for none.
    static bool Cells(const Zp2DepthTri& t, int& x0, int& y0, int& x1, int& y1) {
        float l = t.box[0], u = t.box[1], r = t.box[2], d = t.box[3];
        if (t.kind == kZp2DepthTriangle) {
            // Only the part within the clip box can hold a point, so a large triangle behind a
            // small scissor fills few cells.
            l = std::max(l, t.clip[0]), u = std::max(u, t.clip[1]);
            r = std::min(r, t.clip[2]), d = std::min(d, t.clip[3]);
        } else if (t.kind != kZp2DepthRectClear) {
            return false;  // full clears are taken apart; kind 3 never counts without an explanation
        }
        if (!(l <= r && u <= d)) return false;  // empty or NaN: never holds a point
        if (r < 0 || d < 0 || l >= kColumns * kCell || u >= kRows * kCell) return false;
        // A box from 20 to 50 covers columns 1 to 3. Parts beyond the grid are cut to its border
        // cells.
        x0 = l < 0 ? 0 : int(l / kCell), y0 = u < 0 ? 0 : int(u / kCell);
        x1 = r >= kColumns * kCell ? kColumns - 1 : int(r / kCell);
        y1 = d >= kRows * kCell ? kRows - 1 : int(d / kCell);
        return true;
    }

    // Needs a list that is not empty, since it reads the last record; Zp2DepthAt comes here only
    // with 64 or more. The caller notes the generation afterwards.
    void Build() {
        const size_t n = sZp2Depth.size();
        // One pass for every record's cells (packed x0, y0, x1, y1; all ones for
        // none) and the last full clear, then a count and a fill by cell.
        ranges.resize(n);
        lastFullClear = SIZE_MAX;
        int x0, y0, x1, y1;
        for (size_t i = 0; i < n; ++i) {
            const Zp2DepthTri& t = sZp2Depth[i];
            if (t.kind == kZp2DepthFullClear) lastFullClear = i;
            // Cell numbers stop at 63 and fit in a byte each, so no packed range can equal kNone.
            ranges[i] = Cells(t, x0, y0, x1, y1) ? uint32_t(x0) | uint32_t(y0) << 8 | uint32_t(x1) << 16 | uint32_t(y1) << 24
                                                 : kNone;
        }
        // Whatever came before the last full clear is overwritten by it and is left out of the
        // cells.
        const size_t first = lastFullClear == SIZE_MAX ? 0 : lastFullClear + 1;
        count.assign(size_t(kColumns) * kRows, 0);
        for (size_t i = first; i < n; ++i) {
            const uint32_t r = ranges[i];
            if (r == kNone) continue;
            for (uint32_t y = (r >> 8) & 0xFF; y <= r >> 24; ++y)
                for (uint32_t x = r & 0xFF; x <= ((r >> 16) & 0xFF); ++x) ++count[y * kColumns + x];
        }
        start.resize(count.size() + 1);
        uint32_t total = 0;
        for (size_t c = 0; c < count.size(); ++c) {
            // Turns counts into offsets: 2, 0, 3 give starts 0, 2, 2 and a total of 5. count then
            // serves as the next free place of each cell during the fill.
            start[c] = total;
            total += count[c];
            count[c] = start[c];
        }
        start[count.size()] = total;
        entries.resize(total);
        // Going through the records in rising order keeps each cell in list order, on which the
        // result depends.
        for (size_t i = first; i < n; ++i) {
            const uint32_t r = ranges[i];
            if (r == kNone) continue;
            for (uint32_t y = (r >> 8) & 0xFF; y <= r >> 24; ++y)
                for (uint32_t x = r & 0xFF; x <= ((r >> 16) & 0xFF); ++x) entries[count[y * kColumns + x]++] = uint32_t(i);
        }
        builtFor = n;
        builtData = sZp2Depth.data();
        // Copied byte by byte, padding included, because Zp2DepthAt compares it with memcmp.
        std::memcpy(&builtLast, &sZp2Depth[n - 1], sizeof(Zp2DepthTri));
    }
};

DepthGrid sGrid;

}  // namespace

float Zp2DepthAt(float px, float py, FILE* explain) {
    // Where nothing was drawn or cleared the depth is 1, the farthest.
    float result = 1.0f;
    const size_t n = sZp2Depth.size();
    const bool onGrid = px >= 0 && py >= 0 && px < DepthGrid::kColumns * DepthGrid::kCell &&
                        py < DepthGrid::kRows * DepthGrid::kCell;
    // A short list is walked directly instead of building the grid. This also covers the empty
    // list, so the index n - 1 below is valid.
    if (explain || !onGrid || n < 64) {
        for (const Zp2DepthTri& t : sZp2Depth) Apply(t, px, py, explain, result);
        return result;
    }
    // The generation shows changes made through the record functions; the length, the address and
    // the last record can also reveal a list changed directly.
    if (sGrid.builtFor != n || sGrid.builtData != sZp2Depth.data() || sGrid.builtGeneration != sDepthGeneration ||
        std::memcmp(&sGrid.builtLast, &sZp2Depth[n - 1], sizeof(Zp2DepthTri)) != 0) {
        sGrid.Build();
        sGrid.builtGeneration = sDepthGeneration;
    }
    // The full clear is in no cell, so it is applied first and the cell's records follow it.
    if (sGrid.lastFullClear != SIZE_MAX) Apply(sZp2Depth[sGrid.lastFullClear], px, py, nullptr, result);
    // The point (100, 50) is in column 6 and row 3, which is cell 3 * 64 + 6 = 198.
    const size_t cell = size_t(int(py / DepthGrid::kCell)) * DepthGrid::kColumns + size_t(int(px / DepthGrid::kCell));
    for (uint32_t e = sGrid.start[cell]; e < sGrid.start[cell + 1]; ++e)
        Apply(sZp2Depth[sGrid.entries[e]], px, py, nullptr, result);
    return result;
}

// Runs the cut-out test for weights the caller has worked out. v must not be zero, and the cut
// must hold its corner values over w together with invW, as Zp2DepthAddTri stores them.
bool Zp2CutOut(const Zp2DepthCut& cut, float b0, float b1, float b2, float v, float* alpha) {
    return CutOutAt(cut, Attributes(cut, b0, b1, b2, v), alpha);
}

float Zp2AlphaAt(const Zp2DepthTex& tex, float s, float t) {
    // A texture without alpha data, or with too little for its size, counts as fully opaque.
    if (!tex.alpha) return 1.0f;
    const Zp2TexAlpha& a = *tex.alpha;
    const int64_t w = a.width, h = a.height;
    if (w == 0 || h == 0 || a.alpha.size() < size_t(w * h)) return 1.0f;
    // A limit of 0 means none. Otherwise the coordinate is held between the centre of the first
    // texel and the limit, before the wrap mode is applied.
    if (tex.sLimit > 0) s = std::clamp(s, 0.5f / float(w), tex.sLimit);
    if (tex.tLimit > 0) t = std::clamp(t, 0.5f / float(h), tex.tLimit);
    auto at = [&](int64_t i, int64_t j) {
        return float(a.alpha[size_t(Texel(j, h, tex.tMode) * w + Texel(i, w, tex.sMode))]) / 255.0f;
    };
    if (tex.filter) {
        // Texel centres lie at half positions, hence the 0.5. At width 4, s = 0.5 gives fs = 1.5,
        // an even blend of texels 1 and 2; the unfiltered path below takes texel 2.
        const float fs = s * float(w) - 0.5f, ft = t * float(h) - 0.5f;
        const int64_t i = Floor(fs), j = Floor(ft);
        const float ws = fs - std::floor(fs), wt = ft - std::floor(ft);
        const float top = at(i, j) + (at(i + 1, j) - at(i, j)) * ws;
        const float bottom = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * ws;
        return top + (bottom - top) * wt;
    }
    return at(Floor(s * float(w)), Floor(t * float(h)));
}

// Tells whether a triangle may touch one of the spots, using only its bounding box, so it can say
// yes for a near miss. Whenever the box cannot be worked out the answer is also yes, as a needless
// yes loses no triangle.
bool Zp2DepthNearSpotClip(const float x[3], const float y[3], const float w[3], float tx, float ty, float sx,
                          float sy) {
    if (gZp2DepthSpotCount <= 0) return false;
    float box[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (int k = 0; k < 3; ++k) {
        // A corner this close to the eye or behind it has no usable screen position.
        if (w[k] <= 0.001f) return true;
        const float px = tx + (x[k] / w[k]) * sx, py = ty - (y[k] / w[k]) * sy;
        if (std::isnan(px) || std::isnan(py)) return true;
        box[0] = std::min(box[0], px);
        box[1] = std::min(box[1], py);
        box[2] = std::max(box[2], px);
        box[3] = std::max(box[3], py);
    }
    // Keeps the loop within the array even if the count is larger.
    const int count = std::min(gZp2DepthSpotCount, kZp2DepthSpotMax);
    for (int i = 0; i < count; ++i) {
        const Zp2DepthSpot& s = gZp2DepthSpots[i];
        // One pixel of margin on each side allows for rounding.
        if (box[0] - 1 <= s.x && s.x <= box[2] + 1 && box[1] - 1 <= s.y && s.y <= box[3] + 1) return true;
    }
    return false;
}

// Translates the combiner and texture state into a cut-out without corner values, which
// Zp2DepthAddTri fills in for each triangle. Returns false and leaves out untouched when alpha is
// unused or no test could throw a point away.
bool Zp2DepthCutTemplate(const Zp2CutCombiner& cc, bool filter, const Zp2CutTexture textures[2], Zp2DepthCut* out) {
    if (!cc.alpha || !(cc.textureEdge || cc.alphaThreshold)) return false;
    Zp2DepthCut cut{};
    cut.textureEdge = cc.textureEdge;
    cut.alphaThreshold = cc.alphaThreshold;
    cut.twoCycle = cc.twoCycle;
    for (int i = 0; i < 2; ++i) {
        // A cycle whose colour and alpha rows are the same keeps its formula in the colour row.
        const int row = cc.colorAlphaSame[i] ? 0 : 1;
        for (int k = 0; k < 4; ++k) cut.formula[4 * i + k] = cc.c[i][row][k];
        cut.single[i] = cc.doSingle[i][row];
        cut.multiply[i] = cc.doMultiply[i][row];
        cut.mix[i] = cc.doMix[i][row];
    }
    for (int t = 0; t < 2; ++t) {
        const Zp2CutTexture& in = textures[t];
        Zp2DepthTex& view = cut.tex[t];
        // An unused texture keeps source 0 and no alpha data.
        if (!cc.usedTextures[t]) continue;
        view.source = in.fromFramebuffer ? 2 : 1;
        if (gZp2DepthDiag) {
            view.address = in.address;
            view.format = in.format;
        }
        // The alpha of a framebuffer texture is not carried over, so Zp2AlphaAt reads it as 1.
        if (in.fromFramebuffer) continue;
        view.alpha = in.alpha;
        view.filter = filter ? 1 : 0;
        float* limit[2] = {&view.sLimit, &view.tLimit};
        uint8_t* mode[2] = {&view.sMode, &view.tMode};
        // An emulated clamp stops at the centre of the tile's last texel: a tile of 32 in a
        // texture of 64 gives 31.5 / 64, about 0.492. When both the clamp and mirror bits are set,
        // clamp wins.
        for (int axis = 0; axis < 2; ++axis) {
            *limit[axis] = in.clampEmulated[axis] ? (in.tileSize[axis] - 0.5f) / in.textureSize[axis] : 0.0f;
            *mode[axis] = in.clampBit[axis] ? kZp2TexClamp : in.mirrorBit[axis] ? kZp2TexMirror : kZp2TexWrap;
        }
    }
    *out = std::move(cut);
    return true;
}

}  // namespace Fast
