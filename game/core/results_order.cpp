// The finishing order for the results page: racers still running get a time
// from their pace so far, and the whole table is ordered.
#include "game/core/address.h"
#include "game/core/core.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

constexpr s32 kLap = 0x10000;

bool IsOut(const FinishEntry& e) { return D_80170880[e.racer].state == kRacerOut; }

// Whether a stands wrongly before b: out racers last, the later out first;
// of the others, no time (-1) last and then the quicker first.
bool Exchange(const FinishEntry& a, const FinishEntry& b) {
    const bool aOut = IsOut(a), bOut = IsOut(b);
    if (aOut != bOut) return aOut;
    if (aOut) return a.time < b.time;
    // Two entries without a time are exchanged too, as on the console.
    if (a.time == -1) return true;
    if (b.time == -1) return false;
    return a.time > b.time;
}

}  // namespace

extern "C" {

void func_80056424() {
    const s32 mode = D_80182EA8.setup.mode;
    const s32 laps = D_80091E58;
    for (s32 n = 0; n < D_80091968; ++n) {
        RacerState& r = D_80170880[n];
        if (r.finished != 0) continue;
        const s32 q = s32(r.tracker.lapProgress) - kLap;
        s32 time = -1, lapTime = -1;
        // The console also timed a racer exactly one lap in (q = 0), dividing
        // by zero and ranking it first; it has no pace yet, so no time.
        if (q > 0 && r.state != kRacerOut && n >= D_80182EA8.setup.humans) {
            const f32 pace = f32(s32(D_80091E74)) * 65536.0f / f32(q);
            lapTime = Zp2FloatToS32(pace);
            time = Zp2FloatToS32(pace * f32(laps));
        }
        D_80173D10[D_801786C8++] = {n, time};
        if (mode != 1) {
            const s32 first = s32(r.tracker.lapProgress) >> 16;
            for (s32 k = first > 0 ? first : 0; k <= laps; ++k)
                // Through the record, as the console did, should the laps outnumber the slots.
                *GamePtr<s32>(GameWord(&r) + offsetof(RacerState, lapTimes) + 4 * u32(k)) = lapTime;
        }
    }

    const s32 count = D_801786C8;
    for (s32 pass = 0; pass < count; ++pass)
        for (s32 i = 0; i + 1 < count; ++i)
            if (Exchange(D_80173D10[i], D_80173D10[i + 1])) {
                const FinishEntry t = D_80173D10[i];
                D_80173D10[i] = D_80173D10[i + 1];
                D_80173D10[i + 1] = t;
            }

    if (D_8017C958 == 0 && mode != 4)
        for (s32 i = 0; i < count; ++i)
            if (IsOut(D_80173D10[i])) D_80173D10[i].time = -1;
}

}  // extern "C"
