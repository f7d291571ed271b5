// Game frames for the interpolation tests: matrices, vertex blocks and look-at
// records built in ordinary memory, in two pools that alternate from frame to
// frame as the game's do, tagged, handed over and paired.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "port/interp/blend.h"
#include "port/interp/frames.h"
#include "port/interp/interp.h"
#include "port/interp/tags.h"
#include "port/ultra/mtx.h"

// The view number source identities take; plain tests have no game word for it.
extern int32_t gFakeView;

namespace interptest {

using zp2interp::LookAt32;
using zp2interp::Vtx16;
using zp2interp::Zp2Mtx;

inline Zp2Mtx Identity() {
    Zp2Mtx m{};
    for (int i = 0; i < 4; ++i) m.mf[i][i] = 1.0f;
    return m;
}

inline Zp2Mtx At(float x, float y, float z) {
    Zp2Mtx m = Identity();
    m.mf[3][0] = x;
    m.mf[3][1] = y;
    m.mf[3][2] = z;
    return m;
}

// A turn about the y axis by degrees, at (x, y, z).
Zp2Mtx TurnedAt(double degrees, float x, float y, float z);

// A perspective projection as the game's camera builds it ([2][3] = -1, [3][3] = 0).
Zp2Mtx Perspective(double headingDegrees);

// The float form the pairing reads back of a matrix written in fixed point.
Zp2Mtx RoundTrip(const Zp2Mtx& m);

inline Vtx16 V(int16_t x, int16_t y, int16_t z, int16_t s = 0, int16_t t = 0, uint8_t r = 0, uint16_t flag = 0) {
    return Vtx16{x, y, z, flag, s, t, {r, r, r, 0xFF}};
}

// Direction d0 for the first light and d1 for the second, colours set apart.
LookAt32 LookAt(std::array<int8_t, 3> d0, std::array<int8_t, 3> d1);

// Everything not yet taken is dropped and two empty frames make the stores
// forget what earlier tests paired.
void Forget();

class Game {
public:
    Game();

    const void* Mtx(uint32_t key, const Zp2Mtx& m);
    const void* MtxWithId(uint32_t key, const Zp2Mtx& m, uint64_t id, uint64_t view, int32_t far);
    const Vtx16* Vertices(uint32_t key, const std::vector<Vtx16>& v);
    const Vtx16* Trail(uint32_t key, const std::vector<Vtx16>& v);
    const LookAt32* Record(uint32_t key, const LookAt32& l);
    // Writes without tagging, for a second tag at one address.
    void* NextMatrix();

    // Hands the frame over, pairs it into slot and starts the next frame in
    // the other pool.
    void EndFrame(int slot);

private:
    struct Pool {
        std::vector<std::array<uint32_t, 16>> matrices;
        std::vector<Vtx16> vertices;
        std::vector<LookAt32> lookats;
    };
    Pool& pool() { return pools_[parity_]; }
    std::unique_ptr<Pool[]> pools_;
    int parity_ = 0;
};

// The blend of slot at t.
Zp2BlendTable Blend(int slot, float t);

// The matrix the blend gave for address, or null.
const Zp2Mtx* Find(const Zp2BlendTable& table, const void* address);

inline zp2interp::Tags Taken() {
    zp2interp::Tags t;
    zp2interp::Take(t);
    return t;
}

}  // namespace interptest
