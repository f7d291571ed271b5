/*
 * Builds the game frames the interpolation tests run on and keeps them in two pools that take
 * turns. A test writes matrices, vertices or look-at records through Game, which tags their
 * addresses, then calls EndFrame to pair them into a slot, and Blend before it reads any result.
 * Matrices come back in the table and are looked up with Find; vertices and records come from the
 * replay hooks. The interpolator's stores outlive a Game, so each new one first empties them.
 */
#include "tests/port/interp/game_frames.h"

#include <cmath>

int32_t gFakeView = 0;

namespace zp2interp {
int32_t DrawnView() { return gFakeView; }
}  // namespace zp2interp

namespace interptest {

namespace {
// Room for one frame's elements of a kind in one pool. Growing past it would move elements whose
// addresses are already tagged.
constexpr size_t kRoom = 4096;
}

Zp2Mtx TurnedAt(double degrees, float x, float y, float z) {
    const double a = degrees * M_PI / 180.0;
    Zp2Mtx m = At(x, y, z);
    m.mf[0][0] = float(std::cos(a));
    m.mf[0][2] = float(-std::sin(a));
    m.mf[2][0] = float(std::sin(a));
    m.mf[2][2] = float(std::cos(a));
    return m;
}

Zp2Mtx Perspective(double headingDegrees) {
    Zp2Mtx m = TurnedAt(headingDegrees, 0, 0, 0);
    m.mf[2][3] = -1.0f;
    m.mf[3][3] = 0.0f;
    m.mf[3][2] = -2.0f;
    return m;
}

// Sines and cosines lose low bits in fixed point, so exact comparisons need the value after that
// loss.
Zp2Mtx RoundTrip(const Zp2Mtx& m) {
    uint32_t w[16];
    Zp2MtxF2L(m.mf, w);
    Zp2Mtx back;
    Zp2MtxL2F(w, back.mf);
    return back;
}

LookAt32 LookAt(std::array<int8_t, 3> d0, std::array<int8_t, 3> d1) {
    LookAt32 l{};
    for (int i = 0; i < 8; ++i) {
        l.bytes[i] = uint8_t(0x10 + i);
        l.bytes[16 + i] = uint8_t(0x20 + i);
    }
    for (int k = 0; k < 3; ++k) {
        l.bytes[8 + k] = uint8_t(d0[k]);
        l.bytes[24 + k] = uint8_t(d1[k]);
    }
    return l;
}

void Forget() {
    // Open tags are handed over first and then thrown away; otherwise the first empty frame would
    // pick them up.
    zp2_interp_submit();
    Taken();
    Zp2InterpNewFrame(0);
    Zp2InterpNewFrame(1);
}

Game::Game() : pools_(new Pool[2]) {
    Forget();
    for (int p = 0; p < 2; ++p) {
        pools_[p].matrices.reserve(kRoom);
        pools_[p].vertices.reserve(kRoom);
        pools_[p].lookats.reserve(kRoom);
    }
}

void* Game::NextMatrix() {
    pool().matrices.emplace_back();
    return pool().matrices.back().data();
}

const void* Game::Mtx(uint32_t key, const Zp2Mtx& m) {
    auto* words = static_cast<uint32_t*>(NextMatrix());
    Zp2MtxF2L(m.mf, words);
    zp2_mtx_tag(words, key);
    return words;
}

const void* Game::MtxWithId(uint32_t key, const Zp2Mtx& m, uint64_t id, uint64_t view, int32_t far) {
    zp2_mtx_id(id, view, far);
    return Mtx(key, m);
}

const Vtx16* Game::Vertices(uint32_t key, const std::vector<Vtx16>& v) {
    const size_t at = pool().vertices.size();
    pool().vertices.insert(pool().vertices.end(), v.begin(), v.end());
    // An empty v would index past the end of the pool, so blocks need at least one vertex.
    zp2_vtx_tag(&pool().vertices[at], int32_t(v.size()), key);
    return &pool().vertices[at];
}

const Vtx16* Game::Trail(uint32_t key, const std::vector<Vtx16>& v) {
    const size_t at = pool().vertices.size();
    pool().vertices.insert(pool().vertices.end(), v.begin(), v.end());
    zp2_trail_tag(&pool().vertices[at], int32_t(v.size()), reinterpret_cast<const void*>(uintptr_t(key)));
    return &pool().vertices[at];
}

const LookAt32* Game::Record(uint32_t key, const LookAt32& l) {
    pool().lookats.push_back(l);
    zp2_lookat_tag(&pool().lookats.back(), key);
    return &pool().lookats.back();
}

void Game::EndFrame(int slot) {
    zp2_interp_submit();
    Zp2InterpNewFrame(slot);
    // Just the pool about to be filled is cleared. Addresses of the frame that ended remain usable
    // until the next EndFrame.
    parity_ ^= 1;
    pool().matrices.clear();
    pool().vertices.clear();
    pool().lookats.clear();
}

Zp2BlendTable Blend(int slot, float t) {
    Zp2BlendTable table;
    Zp2InterpBlend(slot, t, table);
    return table;
}

const Zp2Mtx* Find(const Zp2BlendTable& table, const void* address) {
    auto it = table.find(static_cast<const Fast::MtxS*>(address));
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace interptest
