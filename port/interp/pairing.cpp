// Pairing each new game frame with the previous one, and blending the pairs
// for the frames shown between them. Main thread only; the taking of the
// submitted tags is the one step that locks.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <emmintrin.h>

#include "port/interp/blend.h"
#include "port/interp/frames.h"
#include "port/interp/interp_log.h"
#include "port/interp/tags.h"
#include "port/ultra/mtx.h"

using namespace zp2interp;

namespace {

// Previous and current copies by tag. A copy counts only in the frame its
// stamp names, so the maps keep their storage from frame to frame. A vertex
// block's copy lies in its frame's vertex store.
struct VCopy {
    uint64_t frame = ~uint64_t(0);  // none yet
    size_t at = 0;
    size_t count = 0;
};
// A tag's copies of the last two frames, by the frames' parity.
struct VCopies {
    VCopy frame[2];
};
struct LCopy {
    uint64_t frame;
    LookAt32 l;
};

struct MtxPair {
    const void* address;
    Zp2Mtx prev;
    Zp2Mtx cur;
    bool rotationNotBlended;
};
// The current copy lies in the slot's pool; the blended fields of each
// vertex, as where it starts from and the change to the current, lie at
// kLanes per vertex from lanes in the slot's lane arrays.
struct VPair {
    const void* address;
    uint32_t count;
    size_t cur;
    size_t lanes;
};
// x, y, z, colour 0, s, t, colour 2, colour 3, colour 1: where they lie in
// the vertex as far as they can.
constexpr size_t kLanes = 9;
constexpr int kColourLane[4] = {3, 8, 6, 7};
struct LPair {
    const void* address;
    uint32_t order;
    LookAt32 prev;
    LookAt32 cur;
};

// A slot's pairs stay usable for its blends while the other slot is refilled.
// Vertex and look-at pairs are kept in address order (ties in tag order), so
// that the blends' outputs come out ready for the hooks' lookups.
struct Slot {
    uint64_t frame;
    std::vector<MtxPair> matrices;
    std::vector<VPair> vertices;
    std::vector<Vtx16> pool;
    // Only ever grown, so that refilling them writes each lane once. A
    // paired vertex moved by under 2,000 and its texture by at most 1,023,
    // so both fit 16 bits.
    std::vector<int16_t> base;
    std::vector<int16_t> change;
    size_t lanes;
    std::vector<LPair> lookats;
};

struct VOut {
    const void* address;
    uint32_t count;
    size_t at;
};
struct LOut {
    const void* address;
    LookAt32 l;
};

// Keys counted for the log line, in the order first met.
struct KeyCounts {
    std::vector<std::pair<uint32_t, int>> keys;
    std::unordered_map<uint32_t, size_t> index;
    void Clear() {
        keys.clear();
        index.clear();
    }
    void Count(uint32_t key) {
        auto [it, fresh] = index.try_emplace(key, keys.size());
        if (fresh) keys.push_back({key, 0});
        ++keys[it->second].second;
    }
};

constexpr float kDefaultFar = 450.0f;
// A store holding far more entries than a frame uses is let go.
constexpr size_t kSpareEntries = 256;

Tags sTaken;
uint64_t sFrame;

// The float forms of one key's (or identity's) matrices in tag order, with
// their translations apart for the distance scan.
struct MtxList {
    std::vector<Zp2Mtx> m;
    std::vector<double> x, y, z;
    void Clear() {
        m.clear();
        x.clear();
        y.clear();
        z.clear();
    }
    void Add(const Zp2Mtx& n, const std::array<double, 3>& at) {
        m.push_back(n);
        x.push_back(at[0]);
        y.push_back(at[1]);
        z.push_back(at[2]);
    }
    size_t size() const { return m.size(); }
    double Dist2(size_t i, const std::array<double, 3>& at) const {
        const double dx = at[0] - x[i], dy = at[1] - y[i], dz = at[2] - z[i];
        return dx * dx + dy * dy + dz * dz;
    }
    // The least x difference from x0 among candidates from to to, two at a time.
    double LeastDx(double x0, size_t from, size_t to) const {
        const __m128d ax = _mm_set1_pd(x0), sign = _mm_set1_pd(-0.0);
        __m128d least = _mm_set1_pd(HUGE_VAL);
        size_t i = from;
        for (; i + 2 <= to; i += 2) least = _mm_min_pd(least, _mm_andnot_pd(sign, _mm_sub_pd(ax, _mm_loadu_pd(&x[i]))));
        double pair[2];
        _mm_storeu_pd(pair, least);
        double dx = std::min(pair[0], pair[1]);
        if (i < to) dx = std::min(dx, std::fabs(x0 - x[i]));
        return dx;
    }
    // The least squared distance from at, two candidates at a time, each
    // computed as Dist2 does.
    double Least(const std::array<double, 3>& at) const {
        const __m128d ax = _mm_set1_pd(at[0]), ay = _mm_set1_pd(at[1]), az = _mm_set1_pd(at[2]);
        __m128d least = _mm_set1_pd(HUGE_VAL);
        const size_t n = size();
        size_t i = 0;
        for (; i + 2 <= n; i += 2) {
            const __m128d dx = _mm_sub_pd(ax, _mm_loadu_pd(&x[i]));
            const __m128d dy = _mm_sub_pd(ay, _mm_loadu_pd(&y[i]));
            const __m128d dz = _mm_sub_pd(az, _mm_loadu_pd(&z[i]));
            const __m128d d2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
            least = _mm_min_pd(least, d2);
        }
        double pair[2];
        _mm_storeu_pd(pair, least);
        double result = std::min(pair[0], pair[1]);
        if (i < n) result = std::min(result, Dist2(i, at));
        return result;
    }
    // Whether a candidate other than the one at index skip lies at a squared
    // distance under limit. The x difference squared is never more than the
    // squared distance Dist2 gives, so it rules out most of them first.
    bool AnyNear(const std::array<double, 3>& at, double limit, size_t skip) const {
        const size_t n = size();
        const double dx =
            skip < n ? std::min(LeastDx(at[0], 0, skip), LeastDx(at[0], skip + 1, n)) : LeastDx(at[0], 0, n);
        return dx * dx < limit && Least(at) < limit;
    }
};

// A key's (or an identity's) lists of the last two frames, by the frames'
// parity, so that one look-up finds both.
struct MtxLists {
    MtxList frame[2];
};
std::unordered_map<uint32_t, MtxLists> sLists;
std::unordered_map<IdKey, MtxLists, IdHash> sIdLists;
std::unordered_map<uint64_t, VCopies> sVCopies;
std::vector<Vtx16> sVStore[2];
std::unordered_map<uint64_t, LCopy> sLPrev, sLCur;

Slot sSlots[2];

std::vector<int> sLanes;
std::vector<VOut> sVOut;
std::vector<Vtx16> sVOutPool;
std::vector<LOut> sLOut;

// The pairs the last blend used (by their new frame's number) and how many
// addresses they have.
uint64_t sTableFrame;
size_t sTableSize;

int sDraws;
float sTLast;
KeyCounts sFar, sTurned, sNew;

template <typename Map>
void Recycle(Map& map, size_t used) {
    if (map.size() > 2 * used + kSpareEntries) map.clear();
}

Zp2Mtx ReadMatrix(const void* address) {
    // The conversion reads its words unaligned and as plain bytes.
    Zp2Mtx m;
    Zp2MtxL2F(static_cast<const uint32_t*>(address), m.mf);
    return m;
}

// Which of a vertex's x, y, z differ by under 2,000 from another's and which
// of its s, t by at most 1,023, as a byte mask of its words. The differences
// saturate, so one past the 16-bit range still counts as past the limit.
int NearMask(__m128i p, __m128i c) {
    const __m128i d = _mm_subs_epi16(p, c);
    const __m128i size = _mm_max_epi16(d, _mm_subs_epi16(_mm_setzero_si128(), d));
    return _mm_movemask_epi8(_mm_cmplt_epi16(size, _mm_setr_epi16(2000, 2000, 2000, 0, 1024, 1024, 0, 0)));
}
constexpr int kPositionNear = 0x003F;
constexpr int kTextureNear = 0x0F00;

__m128i Load(const Vtx16& v) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&v)); }

// A vertex's lanes: the first eight in one vector (its own words, with
// colour bytes in place of the flag and the packed colour), the ninth apart.
__m128i Lanes(__m128i v, int& last) {
    const __m128i colour = _mm_unpackhi_epi8(v, _mm_setzero_si128());  // bytes 8 to 15 as words
    last = _mm_extract_epi16(colour, 5);
    const __m128i own = _mm_and_si128(v, _mm_setr_epi16(-1, -1, -1, 0, -1, -1, 0, 0));
    const __m128i lanes = _mm_or_si128(own, _mm_and_si128(colour, _mm_setr_epi16(0, 0, 0, 0, 0, 0, -1, -1)));
    return _mm_insert_epi16(lanes, _mm_extract_epi16(colour, 4), 3);
}

// A frame built front to back in its pool tags in address order already.
template <typename Pair, typename Less>
void SortByAddress(std::vector<Pair>& pairs, Less less) {
    if (!std::is_sorted(pairs.begin(), pairs.end(), less)) std::sort(pairs.begin(), pairs.end(), less);
}

void PairLookats(Slot& slot) {
    std::swap(sLPrev, sLCur);
    Recycle(sLCur, sTaken.lookats.size());
    slot.lookats.clear();
    for (const LRec& r : sTaken.lookats) {
        LCopy& cur = sLCur[r.tag];
        cur.frame = sFrame;
        std::memcpy(cur.l.bytes, r.record, sizeof cur.l.bytes);
        auto prev = sLPrev.find(r.tag);
        const bool had = prev != sLPrev.end() && prev->second.frame + 1 == sFrame;
        slot.lookats.push_back({r.record, uint32_t(slot.lookats.size()), had ? prev->second.l : cur.l, cur.l});
    }
    SortByAddress(slot.lookats, [](const LPair& a, const LPair& b) {
        return a.address != b.address ? std::less<const void*>()(a.address, b.address) : a.order < b.order;
    });
}

void PairVertices(Slot& slot) {
    const int now = int(sFrame & 1), before = now ^ 1;
    // Tags the last frame did not draw are let go once they pile up.
    if (sVCopies.size() > 2 * sTaken.vertices.size() + kSpareEntries)
        std::erase_if(sVCopies, [before](const auto& entry) { return entry.second.frame[before].frame + 1 != sFrame; });
    std::vector<Vtx16>& store = sVStore[now];
    store.clear();
    slot.vertices.clear();
    slot.pool.clear();
    slot.lanes = 0;
    for (const VRec& r : sTaken.vertices) {
        VCopies& copies = sVCopies[r.tag];
        const auto* from = static_cast<const Vtx16*>(r.vertices);
        const size_t n = size_t(std::max(r.count, 0));
        copies.frame[now] = {sFrame, store.size(), n};
        store.insert(store.end(), from, from + n);
        const VCopy& last = copies.frame[before];
        if (last.frame + 1 != sFrame) continue;
        const size_t had = last.count;
        if (!r.trail && had != n) continue;
        const Vtx16* prev = sVStore[before].data() + last.at;
        const Vtx16* cur = store.data() + copies.frame[now].at;
        // A trail grows and shrinks: its first vertices start where they
        // were, the new ones where they are.
        const size_t m = std::min(had, n);
        const size_t lanes = slot.lanes;
        if (slot.base.size() < lanes + kLanes * n) {
            slot.base.resize(2 * (lanes + kLanes * n));
            slot.change.resize(2 * (lanes + kLanes * n));
        }
        // A block pairs only if every vertex it had stayed near. Its lanes
        // are written as it is checked; the lanes of a block that does not
        // pair are left past the end, for the next block to overwrite.
        const int needed = r.trail ? kPositionNear : kPositionNear | kTextureNear;
        int16_t* base = &slot.base[lanes];
        int16_t* change = &slot.change[lanes];
        bool close = true;
        for (size_t i = 0; i < m; ++i, base += kLanes, change += kLanes) {
            __m128i a = Load(prev[i]);
            const __m128i b = Load(cur[i]);
            const int near = NearMask(a, b);
            if ((near & needed) != needed) {
                close = false;
                break;
            }
            // A trail's texture that jumped takes its new place at once.
            if ((near & kTextureNear) != kTextureNear) {
                const __m128i st = _mm_setr_epi16(0, 0, 0, 0, -1, -1, 0, 0);
                a = _mm_or_si128(_mm_andnot_si128(st, a), _mm_and_si128(st, b));
            }
            int startLast, endLast;
            const __m128i start = Lanes(a, startLast), end = Lanes(b, endLast);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(base), start);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(change), _mm_sub_epi16(end, start));
            base[8] = int16_t(startLast);
            change[8] = int16_t(endLast - startLast);
        }
        if (!close) continue;
        // A trail's new vertices stay where they are.
        for (size_t i = m; i < n; ++i, base += kLanes, change += kLanes) {
            int last;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(base), Lanes(Load(cur[i]), last));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(change), _mm_setzero_si128());
            base[8] = int16_t(last);
            change[8] = 0;
        }
        slot.lanes = lanes + kLanes * n;
        slot.vertices.push_back({r.vertices, uint32_t(n), slot.pool.size(), lanes});
        slot.pool.insert(slot.pool.end(), cur, cur + n);
    }
    SortByAddress(slot.vertices, [](const VPair& a, const VPair& b) {
        return a.address != b.address ? std::less<const void*>()(a.address, b.address) : a.cur < b.cur;
    });
}

// Whether the rotation and scale (rows and columns 0 to 2) changed too much
// against their size to be blended. The terms come two at a time; the sums
// still run element by element in row order.
bool Turned(const Zp2Mtx& n, const Zp2Mtx& p) {
    const __m128d sign = _mm_set1_pd(-0.0);
    double squares = 0, change = 0;
    for (int i = 0; i < 3; ++i) {
        const __m128 nr = _mm_loadu_ps(n.mf[i]), pr = _mm_loadu_ps(p.mf[i]);
        const __m128d n01 = _mm_cvtps_pd(nr), n23 = _mm_cvtps_pd(_mm_movehl_ps(nr, nr));
        const __m128d p01 = _mm_cvtps_pd(pr), p23 = _mm_cvtps_pd(_mm_movehl_ps(pr, pr));
        double sq[4], d[4];
        _mm_storeu_pd(sq, _mm_mul_pd(n01, n01));
        _mm_storeu_pd(sq + 2, _mm_mul_pd(n23, n23));
        _mm_storeu_pd(d, _mm_andnot_pd(sign, _mm_sub_pd(n01, p01)));
        _mm_storeu_pd(d + 2, _mm_andnot_pd(sign, _mm_sub_pd(n23, p23)));
        for (int j = 0; j < 3; ++j) {
            squares += sq[j];
            change += d[j];
        }
    }
    const double s = std::sqrt(squares) / 3.0;
    return s > 1e-6 && change / s > 3.0;
}

void PairMatrices(Slot& slot, bool logging) {
    const int now = int(sFrame & 1), before = now ^ 1;
    for (auto& [key, lists] : sLists) lists.frame[now].Clear();
    size_t withId = 0;
    for (const Rec& r : sTaken.matrices) withId += r.id != 0;
    for (auto& [key, lists] : sIdLists) lists.frame[now].Clear();
    // Identities the last frame did not draw are let go once they pile up.
    if (sIdLists.size() > 2 * withId + kSpareEntries)
        std::erase_if(sIdLists, [before](const auto& entry) { return entry.second.frame[before].size() == 0; });
    slot.matrices.clear();
    for (const Rec& r : sTaken.matrices) {
        const Zp2Mtx n = ReadMatrix(r.matrix);
        const std::array<double, 3> at{double(n.mf[3][0]), double(n.mf[3][1]), double(n.mf[3][2])};
        const uint32_t key = TagKey(r.tag);
        MtxLists& lists = r.id != 0 ? sIdLists[IdKey{r.id, r.view, key}] : sLists[key];
        lists.frame[now].Add(n, at);
        const MtxList* candidates = &lists.frame[before];
        const float radius = r.id != 0 ? r.far : kDefaultFar;
        if (candidates->size() == 0) {
            if (logging) sNew.Count(key);
            continue;
        }
        // Snap radius: the larger of 0.35 of the distance from the origin and R.
        const double radius2 = double(radius) * double(radius);
        const double q = std::max(0.1225 * (at[0] * at[0] + at[1] * at[1] + at[2] * at[2]), radius2);
        // The same occurrence holds unless another lies at under half its distance.
        size_t chosen = SIZE_MAX;
        double bar = q;
        const uint32_t occurrence = TagOccurrence(r.tag);
        if (occurrence < candidates->size()) {
            const double d2 = candidates->Dist2(occurrence, at);
            if (d2 < q) {
                chosen = occurrence;
                bar = d2;
            }
        }
        // Only a candidate under half the bar can take over, never the
        // preferred one (at the bar or beyond); most often none is.
        if (candidates->AnyNear(at, bar / 2, occurrence)) {
            double best = bar;
            for (size_t i = 0; i < candidates->size(); ++i) {
                const double d2 = candidates->Dist2(i, at);
                if (d2 < bar / 2 && d2 < best / 2) {
                    chosen = i;
                    best = d2;
                }
            }
        }
        if (chosen == SIZE_MAX) {
            if (logging) sFar.Count(key);
            continue;
        }
        const Zp2Mtx& p = candidates->m[chosen];
        const bool turned = Turned(n, p);
        if (turned && logging) sTurned.Count(key);
        slot.matrices.push_back({r.matrix, p, n, turned});
    }
}

void WriteKeys(std::FILE* f, const char* what, const KeyCounts& counts) {
    for (const auto& [key, n] : counts.keys) std::fprintf(f, "  %s %08X x%d", what, key, n);
}

void WriteLog(std::FILE* f, const Slot& slot) {
    std::fprintf(f, "%6.1f ms  draws %3d  last t %.2f  %4u mtx  %4u paired", LogSinceLastMs(), sDraws,
                 double(sTLast), unsigned(sTaken.matrices.size()), unsigned(slot.matrices.size()));
    const MtxPair* cam = nullptr;
    for (const MtxPair& p : slot.matrices)
        if (p.cur.mf[3][3] == 0.0f && p.cur.mf[2][3] != 0.0f) {
            cam = &p;
            break;
        }
    if (cam) {
        const double now = std::atan2(double(cam->cur.mf[0][2]), double(cam->cur.mf[0][0]));
        const double before = std::atan2(double(cam->prev.mf[0][2]), double(cam->prev.mf[0][0]));
        std::fprintf(f, "  cam %.4f turn %+.4f%s", now, now - before,
                     cam->rotationNotBlended ? " (rotation not blended)" : "");
    } else {
        std::fputs("  NO CAMERA PAIR", f);
    }
    WriteKeys(f, "far", sFar);
    WriteKeys(f, "turn", sTurned);
    WriteKeys(f, "new", sNew);
    std::fputc('\n', f);
    std::fflush(f);
    sDraws = 0;
}

// Halves away from zero, as std::lround, without its call: a float plus a
// half is exact in double.
int Round(float v) { return int(double(v) + std::copysign(0.5, double(v))); }

// The blend of every vertex field and direction byte.
int Mix(int prev, int cur, float t) { return Round(float(prev) + float(cur - prev) * t); }

// A camera that turned too far keeps its new rotation; only its position moves.
void Lerp(const MtxPair& p, float t, Zp2Mtx& m) {
    m = p.cur;
    for (int r = p.rotationNotBlended ? 3 : 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.mf[r][c] = p.prev.mf[r][c] + (p.cur.mf[r][c] - p.prev.mf[r][c]) * t;
}

template <typename Out>
const Out* FindOut(const std::vector<Out>& outs, const void* address) {
    // In address order, later pairs after earlier ones: the last match wins.
    auto it = std::upper_bound(outs.begin(), outs.end(), address,
                               [](const void* a, const Out& o) { return std::less<const void*>()(a, o.address); });
    if (it == outs.begin() || (it - 1)->address != address) return nullptr;
    return &*(it - 1);
}

}  // namespace

void Zp2InterpNewFrame(int slotNumber) {
    Slot& slot = sSlots[slotNumber & 1];
    Take(sTaken);
    ++sFrame;
    slot.frame = sFrame;
    std::FILE* log = LogFile();
    if (log) {
        sFar.Clear();
        sTurned.Clear();
        sNew.Clear();
    }
    PairLookats(slot);
    PairVertices(slot);
    PairMatrices(slot, log != nullptr);
    if (log) WriteLog(log, slot);
}

void Zp2InterpBlend(int slotNumber, float t, Zp2BlendTable& out) {
    const Slot& slot = sSlots[slotNumber & 1];
    ++sDraws;
    sTLast = t;

    // The frame loop hands the same table again and again: while it holds
    // exactly the addresses of these pairs (as many entries as the last blend
    // of them left, every pair's address among them) its entries are
    // rewritten in place, sparing an allocation per matrix.
    bool inPlace = slot.frame == sTableFrame && out.size() == sTableSize;
    if (inPlace) {
        for (const MtxPair& p : slot.matrices) {
            auto it = out.find(static_cast<const Fast::MtxS*>(p.address));
            if (it == out.end()) {
                inPlace = false;
                break;
            }
            Lerp(p, t, it->second);
        }
    }
    if (!inPlace) {
        out.clear();
        for (const MtxPair& p : slot.matrices) Lerp(p, t, out[static_cast<const Fast::MtxS*>(p.address)]);
    }
    sTableFrame = slot.frame;
    sTableSize = out.size();

    // Every field of every block in one straight run, then put in place.
    const size_t lanes = slot.lanes;
    if (sLanes.size() < lanes) sLanes.resize(lanes);
    const int16_t* __restrict base = slot.base.data();
    const int16_t* __restrict change = slot.change.data();
    int* __restrict mixed = sLanes.data();
    for (size_t i = 0; i < lanes; ++i) mixed[i] = Round(float(base[i]) + float(change[i]) * t);
    sVOut.clear();
    sVOutPool.clear();
    for (const VPair& p : slot.vertices) {
        const size_t at = sVOutPool.size();
        sVOutPool.insert(sVOutPool.end(), slot.pool.begin() + long(p.cur), slot.pool.begin() + long(p.cur + p.count));
        for (uint32_t i = 0; i < p.count; ++i) {
            const int* l = &sLanes[p.lanes + kLanes * i];
            Vtx16& v = sVOutPool[at + i];
            v.x = int16_t(l[0]);
            v.y = int16_t(l[1]);
            v.z = int16_t(l[2]);
            v.s = int16_t(l[4]);
            v.t = int16_t(l[5]);
            for (int k = 0; k < 4; ++k) v.colour[k] = uint8_t(l[kColourLane[k]]);
        }
        sVOut.push_back({p.address, p.count, at});
    }

    sLOut.clear();
    for (const LPair& p : slot.lookats) {
        LookAt32 l = p.cur;
        for (int light = 0; light < 2; ++light) {
            const int at = 16 * light + 8;
            int dot = 0;
            for (int k = 0; k < 3; ++k) dot += int(int8_t(p.prev.bytes[at + k])) * int(int8_t(p.cur.bytes[at + k]));
            if (dot <= 0) continue;  // turned past a right angle: the current direction
            for (int k = 0; k < 3; ++k)
                l.bytes[at + k] = uint8_t(int8_t(Mix(int8_t(p.prev.bytes[at + k]), int8_t(p.cur.bytes[at + k]), t)));
        }
        sLOut.push_back({p.address, l});
    }
}

const void* Zp2InterpVtx(const void* vertices, uint32_t count) {
    const VOut* o = FindOut(sVOut, vertices);
    if (!o || o->count != count) return nullptr;
    return &sVOutPool[o->at];
}

const void* Zp2InterpMem(const void* data, uint32_t length) {
    if (length > 16 || sLOut.empty()) return nullptr;
    if (const LOut* o = FindOut(sLOut, data)) return o->l.bytes;
    // A load of a record's second light.
    const void* record = reinterpret_cast<const void*>(uintptr_t(data) - 16);
    if (const LOut* o = FindOut(sLOut, record)) return o->l.bytes + 16;
    return nullptr;
}
