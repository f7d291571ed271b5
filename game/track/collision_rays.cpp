// The segment query and the two rays: the sphere sweep's tree walk over
// every block of the chain, each with a rule of its own for what a polygon
// it reaches does.
#include <cstddef>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/collision_walk.h"
#include "game/track/track.h"
#include "zp2_data.h"

namespace {

// Game memory for the inside test and the turned normals.
f32 sPoint[3];
f32 sTurned[3];
// The query running over the chain: its radius, hit record or normal sum,
// and whether a block reported a hit.
s32 sRadius = 0;
u32 sOut = 0;
bool sAny = false;

f32* P1() { return GamePtr<f32>(CollisionState().p1); }
f32* P2() { return GamePtr<f32>(CollisionState().p2); }

// The point of the segment where d = 0, from the two distances.
void Crossing(f32 dA, f32 dB) {
    const f32 *p1 = P1(), *p2 = P2();
    // The share of the way back from P2 to P1: dA = -1 and dB = 3 give 0.25. Callers make sure
    // that dA and dB differ.
    const f32 f = dA / (dA - dB);
    for (int c = 0; c < 3; ++c) sPoint[c] = p2[c] - (p2[c] - p1[c]) * f;
}

// The turn uses the matrix of the block being walked, so normals are added during the walk, not
// after it.
void AddTurned(u32 vector, f32* sum) {
    CollisionTurn(vector, GameWord(sTurned));
    for (int c = 0; c < 3; ++c) sum[c] += sTurned[c];
}

bool SegmentPolygon(u32 index, f32 dA, f32 dB) {
    const CollisionQuery& st = CollisionState();
    const f32 r = f32(st.radius);
    // Besides the sweep's condition, equal distances are refused, because both the crossing and
    // the shortening divide by dA - dB.
    if (!(dA < r && dB > 0.0f && dA != dB)) return false;
    const f32* n = CollisionNormal(index);
    f32 *p1 = P1(), *p2 = P2();
    if (dA >= 0.0f) {
        for (int c = 0; c < 3; ++c) sPoint[c] = p2[c] - n[c] * dA;
    } else {
        Crossing(dA, dB);
    }
    if (CollisionInside(index, GameWord(sPoint)) != 0) return false;
    const u32 kind = CollisionKind(index);
    auto& hit = *GamePtr<CollisionHit>(st.hit);
    bool stopped = false;
    // Kinds 2, 3 and 13 only leave their bit in the record. Kind 15 does stop the segment, unlike
    // in the sphere sweep.
    if (kind != 2 && kind != 3 && kind != 13) {
        // The inside test is done with sPoint, so it now carries the push vector to be turned.
        for (int c = 0; c < 3; ++c) sPoint[c] = (r - dA) * n[c];
        AddTurned(GameWord(sPoint), hit.normal);
        if (dB <= r) {
            // Blocked at its start.
            for (int c = 0; c < 3; ++c) p2[c] = p1[c];
        } else {
            // Pulls P2 back along the segment, not along the normal, until it is r from the plane:
            // r = 2, dA = 0 and dB = 8 give 0.25, and a quarter of 8 is 2.
            const f32 f = (dA - r) / (dA - dB);
            for (int c = 0; c < 3; ++c) p2[c] -= (p2[c] - p1[c]) * f;
        }
        hit.polygon = s32(index);
        hit.block = st.data;
        stopped = true;
    }
    hit.kinds |= 1u << kind;
    if (s32(kind) > hit.kind) hit.kind = s32(kind);
    return stopped;
}

bool FirstRayPolygon(u32 index, f32 dA, f32 dB) {
    // One-sided: P1 must be in front and P2 on or behind the plane.
    if (!(dA <= 0.0f && 0.0f < dB)) return false;
    Crossing(dA, dB);
    if (CollisionInside(index, GameWord(sPoint)) != 0) return false;
    AddTurned(GameWord(CollisionNormal(index)), GamePtr<f32>(sOut));
    f32* p2 = P2();
    // Shortens the ray to the hit, so a polygon tested later counts only if the shorter ray still
    // reaches it.
    for (int c = 0; c < 3; ++c) p2[c] = sPoint[c];
    return true;
}

bool SecondRayPolygon(u32 index, f32 dA, f32 dB) {
    // A negative product means the ends lie strictly on opposite sides, so crossings in both
    // directions count.
    if (!(dA * dB < 0.0f)) return false;
    Crossing(dA, dB);
    if (CollisionInside(index, GameWord(sPoint)) != 0) return false;
    const u32 kind = CollisionKind(index);
    // Kinds other than 0, 1 and 14 let this ray through.
    if (kind != 0 && kind != 1 && kind != 14) return false;
    AddTurned(GameWord(CollisionNormal(index)), GamePtr<f32>(sOut));
    return true;
}

constexpr CollisionRule kSegment{SegmentPolygon, false};
constexpr CollisionRule kFirstRay{FirstRayPolygon, false};
// P2 stays put and hits count from both sides, so the walk chooses sides by either end.
constexpr CollisionRule kSecondRay{SecondRayPolygon, true};

void SegmentBlock(u32 data, u32 p1, u32 p2) { func_800FC410(data, p1, p2, sRadius, sOut); }
// Later blocks are still walked after a hit, because one of them may hold a nearer polygon on the
// shortened ray.
void FirstRayBlock(u32 data, u32 p1, u32 p2) { sAny |= func_800FCF54(data, p1, p2, sOut) != 0; }
void SecondRayBlock(u32 data, u32 p1, u32 p2) { sAny |= func_800FD748(data, p1, p2, sOut) != 0; }

// A ray's block: no pre-test, radius 0 and no hit record.
s32 RayBlock(u32 data, u32 p1, u32 p2, s32 (*walk)(u32, u32)) {
    // The ray rules write to sOut and never touch the hit record, so its address may be 0.
    if (!CollisionBegin(data, p1, p2, 0, 0)) return 0;
    const s32 hit = walk(0, 0);
    CollisionUnmark();
    return hit;
}

s32 RunRay(u32 p1, u32 p2, u32 normalSum, void (*perBlock)(u32, u32, u32)) {
    f32* sum = GamePtr<f32>(normalSum);
    // Cleared once for the chain; the blocks then add to the same sum.
    for (int c = 0; c < 3; ++c) sum[c] = 0.0f;
    sOut = normalSum;
    sAny = false;
    CollisionEachBlock(p1, p2, perBlock);
    return sAny ? 1 : 0;
}

}  // namespace

extern "C" {

void func_800FDD50(u32 p1, u32 p2, s32 radius, u32 hitAddress) {
    auto& hit = *GamePtr<CollisionHit>(hitAddress);
    for (f32& v : hit.push) v = 0.0f;
    hit.kind = -1;
    hit.kinds = 0;
    hit.polygon = -1;
    hit.block = 0;
    const f32 *a = GamePtr<f32>(p1), *b = GamePtr<f32>(p2);
    // A segment of no length has nothing to cross; the record is already reset, so the caller
    // reads no contact.
    if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) return;
    sRadius = radius;
    sOut = hitAddress;
    CollisionEachBlock(p1, p2, SegmentBlock);
}

void func_800FC410(u32 data, u32 p1, u32 p2, s32 radius, u32 hit) {
    if (!CollisionReachable(data, p1, p2, radius) || !CollisionBegin(data, p1, p2, radius, hit)) return;
    func_800FBACC(0, 0);
    CollisionUnmark();
}

s32 func_800FBACC(u32 word, u32 leafStart) { return CollisionWalk(kSegment, word, leafStart) ? 1 : 0; }

s32 func_800FD030(u32 p1, u32 p2, u32 normalSum) { return RunRay(p1, p2, normalSum, FirstRayBlock); }

s32 func_800FCF54(u32 data, u32 p1, u32 p2, u32 normalSum) {
    // Set here as well as in RunRay, so that a single block can be queried directly.
    sOut = normalSum;
    return RayBlock(data, p1, p2, func_800FC808);
}

s32 func_800FC808(u32 word, u32 leafStart) { return CollisionWalk(kFirstRay, word, leafStart) ? 1 : 0; }

s32 func_800FD824(u32 p1, u32 p2, u32 normalSum) { return RunRay(p1, p2, normalSum, SecondRayBlock); }

s32 func_800FD748(u32 data, u32 p1, u32 p2, u32 normalSum) {
    sOut = normalSum;
    return RayBlock(data, p1, p2, func_800FD140);
}

s32 func_800FD140(u32 word, u32 leafStart) { return CollisionWalk(kSecondRay, word, leafStart) ? 1 : 0; }

}  // extern "C"
