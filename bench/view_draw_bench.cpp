// One race view drawn as the frame render draws it: the camera set-up (sky,
// projection, fog, the opaque pieces near the camera) and the contents
// (eight rigid bikes with level of detail, the translucent pieces, the
// passes), once over a block of 2,000 pieces round the camera and once with
// no track at all.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/track/track.h"
#include "zp2_data.h"

namespace {

constexpr s32 kPieces = 2000, kOpaque = 1500;

// Linked below 4 GB like the game, so these travel as address words; the
// list, data and pool are the benchmark's own and appended unchecked.
u32 sList[1 << 17];
u8 sData[1 << 16];
u8 sPool[8192 * 128];
u32 sEnd[2] = {0xDF000000, 0};
VehicleModel sBike;
TrackBlock sBlock;
TrackBlockHeader sHeader;
TrackBlockData sBlockData;
TrackPiece sPieces[kPieces];
u32 sCommands = 0;

void Scene(bool chain) {
    ViewRecord& v = D_80090EA0[0];
    v = ViewRecord{};
    v.lookAt[2] = 100.0f;
    v.up[1] = 1.0f;
    v.farDistance = 6000;
    v.w180 = 700;
    D_8017C968[0] = ViewportRecord{0, 0, 320, 240, 160, 120, 160, 120};
    D_8017C950 = 1;
    D_8017C958 = 0;
    D_80092B88 = 0;
    D_80178694 = D_8017869C = 1.0f;
    const s32 levels[3] = {0, 1, 2};
    std::memcpy(D_80093E98, levels, sizeof levels);
    sBike = VehicleModel{};
    sBike.kind = sBike.parts[0] = sBike.parts[1] = GameWord(sEnd);
    sBike.reduced[0] = sBike.reduced[1] = sBike.reduced[2] = GameWord(sEnd);
    D_80091968 = 8;
    for (s32 i = 0; i < 8; ++i) {
        RacerState& r = D_80170880[i];
        std::memset(&r, 0, sizeof r);
        const f32 z = 400.0f + 450.0f * f32(i), x = 60.0f * f32(i % 3) - 60.0f;
        r.position[0] = r.frontPoint[0] = r.rearPoint[0] = r.rearPoint2[0] = x;
        r.position[2] = z;
        r.frontPoint[2] = z + 40.0f;
        r.rearPoint[2] = z - 40.0f;
        r.rearPoint2[2] = z - 50.0f;
        r.frontPoint[1] = r.rearPoint[1] = 10.0f;
        r.up[1] = 1.0f;
        r.model = GameWord(&sBike);
        r.state = 1;
        r.player = i;
    }
    // A grid of pieces 300 apart round the camera, the first 1,500 opaque.
    for (s32 i = 0; i < kPieces; ++i) {
        TrackPiece& p = sPieces[i];
        const s32 c[3] = {(i % 40 - 20) * 300, (i / 40 % 5 - 2) * 300, (i / 200 - 5) * 1200};
        for (int k = 0; k < 3; ++k) {
            p.origin[k] = c[k];
            p.boxMin[k] = c[k] - 150;
            p.boxMax[k] = c[k] + 150;
        }
        p.list = GameWord(sEnd);
    }
    sBlockData = TrackBlockData{};
    sHeader = TrackBlockHeader{};
    sHeader.data = GameWord(&sBlockData);
    sHeader.pieces = GameWord(sPieces);
    sHeader.pieceCount = kPieces;
    sHeader.setupPieces = kOpaque;
    sHeader.contentPieces = kPieces - kOpaque;
    sBlock = TrackBlock{};
    sBlock.header = GameWord(&sHeader);
    D_80174BF8 = chain ? GameWord(&sBlock) : 0;
    D_80174BE8 = D_80173D0C = D_80178698 = 0;
}

void View() {
    D_80173CC0 = GameWord(sList);
    D_80178690 = GameWord(sData);
    D_8017C7F0 = GameWord(sPool);
    D_8017C118 = 0;
    D_8017C114 = 0;
    func_80067DB4(0, 1.0f, 60.0f);
    func_8006C128(0, 1.0f, 60.0f);
}

void Run(benchmark::State& state, bool chain) {
    Scene(chain);
    for (auto _ : state) {
        View();
        benchmark::ClobberMemory();
    }
    sCommands = (D_80173CC0 - GameWord(sList)) / 8;
    state.counters["commands"] = double(sCommands);
    state.counters["slots"] = double(D_8017C118);
}

void BM_ViewWithTrackChain(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_ViewWithTrackChain)->Unit(benchmark::kMicrosecond);

void BM_ViewWithoutTrack(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_ViewWithoutTrack)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
