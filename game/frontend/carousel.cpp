// The carousel rings' motions: damped springs and eases on angles in degrees,
// the face card's flip to a new item and the free spins of the attract states.
#include <algorithm>
#include <cmath>

#include "game/frontend/framework.h"
#include "game/sound/sound.h"

namespace {

// Moves the menu rings one step per call. The spring, func_800C549C, carries a velocity and can
// overshoot; the eases, func_800C5700 and func_800C5834, cover a twelfth of the gap and zero the
// velocity, so a spring taking over starts from rest. DefaultMotion, GoingOutMotion and
// AttractMotion pick the steps for one player's ring. A cursor move sets the ring's target through
// MoveTarget, and DefaultMotion flips the card until D_800E4AA0 matches the cursor.
constexpr s32 kMoveSound = 16;

f32& F(u32 word) { return *GamePtr<f32>(word); }
u32 W(f32& f) { return GameWord(&f); }

f32 Wrap180(f32 d) {
    while (d > 180.0f) d -= 360.0f;
    while (d < -180.0f) d += 360.0f;
    return d;
}

f32 Mod360(f32 a) { return func_800C541C(a, 360.0f); }

}  // namespace

extern "C" {

// Reduces whole degrees and puts the fraction back: 725.5 over 360 gives 725 % 360 = 5, plus 0.5.
// The divisor loses its own fraction.
f32 func_800C541C(f32 angle, f32 m) {
    while (angle < 0.0f) angle += m;
    const s32 whole = s32(angle);
    const s32 turn = s32(m);
    if (turn <= 0) return angle;
    return f32(whole % turn) + (angle - f32(whole));
}

void func_800C549C(u32 velocity, u32 angle, s32 mode, f32 target) {
    f32& v = F(velocity);
    f32& a = F(angle);
    v *= mode > 0 ? 0.96f : mode == 0 ? 0.90f : 0.87f;
    if (std::fabs(v) <= 0.0001f) v = 0.0f;
    a = Mod360(a + v);
    // The signed short way from target to angle: 350 against 0 is -10, so the pull goes up through
    // 360. A 256th of it goes into both speed and angle.
    const f32 d = Wrap180(a - target);
    if (d > 0.0f) {
        v -= d / 256.0f;
        a -= d / 256.0f;
    } else {
        v += -d / 256.0f;
        a += -d / 256.0f;
    }
    // Both must be small: a card swinging through the target at speed also has a small d and must
    // not stop there.
    if (std::fabs(d) < 0.1f && std::fabs(v) < 0.01f) {
        v = 0.0f;
        a = target;
    }
    if (a < 0.0f)
        a += 360.0f;
    else if (a >= 360.0f)
        a -= 360.0f;
}

void func_800C5700(u32 velocity, u32 angle, s32 wrap, f32 target) {
    f32& a = F(angle);
    f32 d = target - a;
    if (wrap != 0) d = Wrap180(d);
    a += d / 12.0f;
    F(velocity) = 0.0f;
}

// From rest at 0 towards 90 the speed grows by 1.5 a call; the tenth call lands on 82.5 at speed
// 15, within 16.5, and answers 1. The gap is not wrapped, so targets should lie well away from 0
// and 360.
s32 func_800C5798(u32 velocity, u32 angle, f32 direction, f32 target) {
    f32& v = F(velocity);
    f32& a = F(angle);
    v += 1.5f * direction;
    a = Mod360(a + v);
    return std::fabs(a - target) <= 1.1f * std::fabs(v) ? 1 : 0;
}

void func_800C5834(u32 ring) {
    CarouselRing& r = *GamePtr<CarouselRing>(ring);
    r.rotation += (r.target - r.rotation) / 12.0f;
    r.rotationVelocity = 0.0f;
}

void func_800C5860(f32 strength) {
    CarouselRing& r = frontend::Ring(0);
    const f32 a = Wrap180(r.faceB);
    // The kick fades as the card turns: factor 4 at 0 degrees, 2 at 24, none from 48 on.
    const f32 k = std::max(0.0f, 4.0f - std::fabs(a) / 12.0f);
    r.faceBVelocity -= strength * k;
}

void func_800C5924(u32, s32 player, s32 item) {
    FrontEndPage& page = frontend::Page(frontend::Menu().currentPage);
    page.cursor[player] = item;
    func_8005CCE0(kMoveSound, 0x10000, 64, 0, 1.0f);
    D_800E4AB0[player] = -1;
    frontend::MoveTarget(player, item, page.count, -1);
}

}  // extern "C"

namespace frontend {

f32 ItemAngle(s32 c, s32 n) {
    if (n <= 0) return Mod360(60.0f);
    const s16 q = s16(360 / n);
    const s16 half = s16(q / 2);
    // Multiplying before dividing keeps rounding from adding up: item 7 of 14 stands at 180 + 48 =
    // 228, where seven steps of 25 would lose 5 degrees.
    return Mod360(f32(c * 360 / n + (60 - half)));
}

void MoveTarget(s32 player, s32 c, s32 n, s32 direction) {
    CarouselRing& r = Ring(player);
    f32 t = ItemAngle(c, n);
    // func_800C5834 does not wrap, so whole turns decide the direction: from 356 to an item at 22,
    // a forward push aims at 382.
    if (direction > 0)
        while (t < r.target) t += 360.0f;
    else
        while (t > r.target) t -= 360.0f;
    r.target = t;
}

void DefaultMotion(s32 player) {
    CarouselRing& r = Ring(player);
    func_800C549C(W(r.tiltAVelocity), W(r.tiltA), 1, 0.0f);
    func_800C549C(W(r.tiltBVelocity), W(r.tiltB), 1, 0.0f);
    func_800C5834(GameWord(&r));
    const s32 cursor = Page(Menu().currentPage).cursor[player];
    if (D_800E4AA0[player] == cursor) {
        func_800C549C(W(r.faceAVelocity), W(r.faceA), 0, 0.0f);
        func_800C549C(W(r.faceBVelocity), W(r.faceB), 0, 0.0f);
        func_800C549C(W(r.faceDVelocity), W(r.faceD), 0, 0.0f);
        return;
    }
    func_800C5700(W(r.faceAVelocity), W(r.faceA), 1, 0.0f);
    // Edge-on is the turn away from the push; the new picture comes round
    // from behind.
    const s32 last = D_800E4AB0[player];
    const f32 edge = last > 0 ? 270.0f : 90.0f;
    if (func_800C5798(W(r.faceBVelocity), W(r.faceB), f32(-last), edge) != 0) {
        // Half a turn with the speed kept: 82.5 becomes 262.5, and once D_800E4AA0 matches, the
        // spring carries the card on up to 360.
        r.faceB += r.faceB < 180.0f ? 180.0f : -180.0f;
        D_800E4AA0[player] = cursor;
    }
    func_800C5700(W(r.faceDVelocity), W(r.faceD), 1, 0.0f);
}

void GoingOutMotion(s32 player) {
    CarouselRing& r = Ring(player);
    func_800C5700(W(r.tiltAVelocity), W(r.tiltA), 1, 0.0f);
    func_800C5700(W(r.tiltBVelocity), W(r.tiltB), 1, 0.0f);
    func_800C5834(GameWord(&r));
    func_800C5700(W(r.faceAVelocity), W(r.faceA), 1, 0.0f);
    func_800C5700(W(r.faceBVelocity), W(r.faceB), 1, 0.0f);
    func_800C5700(W(r.faceDVelocity), W(r.faceD), 1, 0.0f);
}

void AttractMotion(s32 player, s32 state) {
    CarouselRing& r = Ring(player);
    if (state == 4 || state == 5) {
        r.tiltA = Mod360(r.tiltA + 0.7f);
        r.tiltB = Mod360(r.tiltB + 0.6f);
        r.rotation = Mod360(r.rotation + 0.5f);
    }
    if (state == 3 || state == 4 || state == 6) {
        r.faceA = Mod360(r.faceA + 1.2f);
        r.faceB = Mod360(r.faceB + 1.0f);
        r.faceD = Mod360(r.faceD + 0.8f);
    }
}

void NormaliseTarget(s32 player) {
    CarouselRing& r = Ring(player);
    // Both lose the same turns, so the gap still to be eased is unchanged: target 382 and rotation
    // 370 become 22 and 10.
    const f32 turns = 360.0f * std::floor(r.target / 360.0f);
    r.target -= turns;
    r.rotation -= turns;
}

}  // namespace frontend
