// The arena vehicle's box, wheels and roof, built from the racer as placed
// on its start point and the vehicle module's offsets.
#include "game/race/arena.h"
#include "game/race/bike_physics.h"
#include "port/log/log.h"

namespace arena {

namespace {

u32 sSaid;  // racers whose missing body was said this race

}  // namespace

// The array holds four bodies while racer numbers run to 7, and a module
// that did not load leaves its word 0: the console read and wrote past the
// array, or read the offsets from address 0.
ArenaBody* DrivenBody(s32 n) {
    ArenaBody* b = ArenaBodyOf(n);
    if (b != nullptr && b->module != 0) return b;
    const u32 bit = n >= 0 && n < 32 ? 1u << n : 0;
    if ((sSaid & bit) == 0) {
        sSaid |= bit;
        zp2_log("[zp2] arena: racer %d has no vehicle body; it is not driven\n", n);
    }
    return nullptr;
}

void Forget(s32 n) {
    if (n >= 0 && n < 32) sSaid &= ~(1u << n);
}

}  // namespace arena

extern "C" void func_80144840(s32 index, u32 racer) {
    using namespace bike;
    arena::Forget(index);
    ArenaBody* b = arena::DrivenBody(index);
    if (b == nullptr || racer == 0) return;
    const RacerState& r = *GamePtr<RacerState>(racer);
    const ArenaVehicleModule& m = *GamePtr<ArenaVehicleModule>(b->module);
    const Vec3 rear = Load(r.rearPoint), u = Load(r.up), s = Load(r.side), f = Load(r.aim);
    const Vec3 rearA = rear + u * m.rearA[1] + f * m.rearA[2] - s * m.rearA[0];
    const Vec3 rearB = rear + u * m.rearB[1] + f * m.rearB[2] - s * m.rearB[0];
    const Vec3 frontA = rearA + f * m.length, frontB = rearB + f * m.length;
    Store(b->rearA, rearA);
    Store(b->rearB, rearB);
    Store(b->frontA, frontA);
    Store(b->frontB, frontB);
    Store(b->frontWheel, (frontA + frontB) * 0.5f);
    Store(b->rearWheel, (rearA + rearB) * 0.5f);
    Store(b->up, u);
    for (auto& v : b->vel) Store(v, {});
    Store(b->roof, (frontA + rearA + frontB + rearB) * 0.25f + u * m.width);
}
