// The racer's side of the route: its body direction, the tracker moved with
// the side that matches a heading, and the branch score the computer driver
// chooses a fork's way by.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "port/assets/assets.h"
#include "zp2_data.h"

namespace {

constexpr u32 kTrackData = 8;

f32 Dot(const f32* a, const f32* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A branch-choice record: s32 a, b, an unused word, c (0 to 100).
struct Choice {
    s32 a = 0, b = 0, c = 0;
};

// Sections and their records may lie outside what the load converted.
Choice ChoiceOf(u32 section) {
    if (section == 0 || D_8017CCB8 == 0) return {};
    const u16 index = static_cast<const TrackSection*>(zp2_stray_view(GamePtr<void>(section), 0))->choice;
    const u32 data = GameLoad32(D_8017CCB8 + kTrackData);
    const u32 records = data != 0 ? GamePtr<TrackBlockData>(data)->branchChoices : 0;
    if (records == 0) return {};
    const s32* w = static_cast<const s32*>(zp2_stray_view(GamePtr<void>(records + 16u * index), 1));
    return {w[0], w[1], w[3]};
}

// The sum wraps as the console's adds do.
s32 Sum(s32 x, s32 y) { return s32(u32(x) + u32(y)); }

// A pair summing to 0 (track data) would divide by zero on the console:
// such a term weighs neither way.
f32 Share(f32 own, s32 sum, f32 scale = 1.0f) { return sum != 0 ? own / (f32(sum) / scale) : 0.0f; }

f32 Score(const Choice& x, s32 aSum, s32 bSum, s32 cSum, f32 q) {
    return Share(f32(x.a), aSum) + Share(f32(x.b), bSum) + Share(f32(100 - x.c), cSum, q);
}

}  // namespace

extern "C" {

void func_800F3050(u32 racer, u32 out) {
    const RacerState& r = *GamePtr<RacerState>(racer);
    f32* o = GamePtr<f32>(out);
    for (int i = 0; i < 3; ++i) o[i] = r.frontPoint[i] - r.rearPoint[i];
    func_800567DC(out, out + 4, out + 8);
}

void func_800F3840(u32 tracker, u32 point, u32 out, u32 heading) {
    func_800F1604(tracker, point, out);
    PositionTracker& t = *GamePtr<PositionTracker>(tracker);
    if (t.section[0] < 0 || t.section[1] < 0) return;
    const s32 side = t.side == 1 ? 1 : 0, other = side ^ 1;
    const f32* h = GamePtr<f32>(heading);
    if (Dot(t.forward[side], h) < 0.0f && Dot(t.forward[other], h) > 0.0f) t.side = s16(other);
}

f32 func_800F7E9C(u32 sectionA, u32 sectionB, u32 racer) {
    const Choice a = ChoiceOf(sectionA), b = ChoiceOf(sectionB);
    const f32 q = 30.0f / (GamePtr<RacerState>(racer)->energy + 1.0f);
    const s32 aSum = Sum(a.a, b.a), bSum = Sum(a.b, b.b), cSum = Sum(a.c, b.c);
    return Score(b, aSum, bSum, cSum, q) - Score(a, aSum, bSum, cSum, q);
}
}
