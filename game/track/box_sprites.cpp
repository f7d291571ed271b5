// Scenery that lives inside a box row's box: sprites that leap from its floor
// in high arcs, a swarm that roams it and follows one another, and a lit
// flyer that crosses it every 100 ticks with two engine glows and a sound.
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/box_draw.h"
#include "game/track/track.h"
#include "game/track/object_vectors.h"
#include "game/track/track_objects.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

constexpr u32 kSheet = 0x10008, kFlyerModel = 0x10068;
constexpr s32 kFlyerSound = 75;
constexpr f32 kWall = 64.0f;
constexpr u32 kTints[3] = {0xC0C0C0FF, 0x6060FFFF, 0xC080C0FF};

using namespace objvec;
// A cross product that is exactly zero counts as (1, 0, 0).
Vec3 CrossOr1(Vec3 a, Vec3 b) {
    // Parallel inputs give a zero product, as when the flyer heads straight along y; the fallback
    // keeps its side and up from collapsing to zero.
    const Vec3 c = Cross(a, b);
    return c.x == 0.0f && c.y == 0.0f && c.z == 0.0f ? Vec3{1.0f, 0.0f, 0.0f} : c;
}

s32 Random(s32 n) { return func_80058940(n); }
f32 Unit256() { return f32(Random(256)) / 256.0f; }

// The box's corner is the header's position.
template <typename T>
T* Spawn(u32 rowWord, u32 update, u32 draw) {
    T* m = BoxObject<T>(rowWord, update, draw);
    // The two groups never move h.pos and measure from it as the corner; the passing flyer does
    // move it, so func_8014A388 first saves a copy in start.
    if (m != nullptr) BoxCorner(rowWord, m->h.pos);
    return m;
}

template <typename T>
Vec3 InBox(const T& m, Vec3 base, f32 a, f32 b, f32 c) {
    return base + a * L(m.axis[0]) + b * L(m.axis[1]) + c * L(m.axis[2]);
}

// Sprites need a main view that follows a racer.
bool SpriteView(const ViewRecord& v) { return v.eventView == 0 && v.racer != 0; }

bool Visible(const ViewRecord& v, Vec3 rel) {
    const f32 far = f32(v.farDistance);
    return Dot(rel, rel) < far * far && Dot(rel, L(v.lookAt) - L(v.pos)) > 0.0f;
}

// The sheet's set-up: a 32 x 32 image of 8-bit indices, then its palette.
void SheetSetUp(const u32* tint, u32 combine0, u32 combine1) {
    const u32 sheet = D_8016C1B8;
    EmitCommand(kBoxCall, GameWord(D_80093A98));
    if (tint != nullptr) EmitCommand(0xFB000000, *tint);
    EmitCommand(combine0, combine1);
    EmitCommand(0xFD100000, sheet + 0x400);
    EmitCommand(0xE8000000, 0);
    EmitCommand(0xF5000100, 0x07000000);
    EmitCommand(0xE6000000, 0);
    EmitCommand(0xF0000000, 0x073FC000);
    EmitCommand(kBoxPipeSync, 0);
    EmitCommand(0xFD500000, sheet);
    EmitCommand(0xF5500000, 0x07080200);
    EmitCommand(0xE6000000, 0);
    EmitCommand(0xF3000000, 0x071FF200);
    EmitCommand(kBoxPipeSync, 0);
    EmitCommand(0xF5480800, 0x00080200);
    EmitCommand(0xF2000000, 0x0007C07C);
}

// One sprite with the matrix in gBoxObject.
void Sprite(Vec3 rel, s32 alpha, u32 quad) {
    if (!BoxLoad(rel)) return;
    EmitCommand(0xFA000000, 0xFFFFFF00 | (u32(alpha) & 0xFF));
    EmitCommand(0x01004008, quad);
    EmitCommand(0x06000204, 0x00000406);
    EmitCommand(kBoxPipeSync, 0);
}

// ---- Leapers

void Launch(LeaperGroup& g, Leaper& p) {
    const s32 r0 = Random(256);
    const f32 u = f32(Random(256)) * g.size[0] / 256.0f;
    const f32 v = f32(Random(256)) * g.size[1] / 256.0f;
    const f32 a = (0.5f - Unit256()) * 80.0f;
    const f32 e = f32(Random(256));
    const f32 b = (0.5f - Unit256()) * 80.0f;
    const f32 f = f32(Random(256));
    const f32 h = f32(Random(256));
    const f32 rate = f32(Random(256));
    const Vec3 k = L(g.h.pos), X = L(g.axis[0]), Y = L(g.axis[1]), Z = L(g.axis[2]);
    const Vec3 p0 = k + u * X + v * Y;
    // Leaps go roughly away from the main camera (one on P0 gives no way;
    // the end then falls to the corner's axes).
    const Vec3 d = (1.0f / Length(p0 - L(D_80090EA0[0].pos))) * (p0 - L(D_80090EA0[0].pos));
    // Clamps the landing point to the floor. Written as !(c > 0) so that NaN also becomes 0: with
    // the camera exactly on p0, d is infinity times zero.
    auto end = [](f32 c, f32 size) { return !(c > 0.0f) ? 0.0f : c > size ? size : c; };
    const f32 x = end(u + a + (0.5f - e / 256.0f) * 512.0f * Dot(d, X), g.size[0]);
    const f32 y = end(v + b + (0.5f - f / 256.0f) * 512.0f * Dot(d, Y), g.size[1]);
    const Vec3 p6 = k + x * X + y * Y;
    const Vec3 p3 = 0.5f * (p0 + p6) + (g.size[2] * (h / 512.0f + 0.5f)) * Z;
    // Points 2, 3 and 4 lie evenly spaced on one line, so the two halves of the arc join without a
    // kink at p3. With 0.5 the leaper crosses the top toward p6; with -0.75 it passes the top
    // backward, which makes a loop.
    const f32 s = r0 >= 128 ? 0.5f : -0.75f;
    const Vec3 across = p6 - p0;
    S(p.points[0], p0);
    S(p.points[1], p0 + (g.size[2] / 4.0f) * Z);
    S(p.points[2], p3 - s * across);
    S(p.points[3], p3);
    S(p.points[4], p3 + s * across);
    S(p.points[5], p6 + (g.size[2] / 4.0f) * Z);
    S(p.points[6], p6);
    p.t = 0.0f;
    // From 0.01 to about 0.0175 per tick, so a leap lasts roughly 57 to 100 ticks.
    p.rate = rate * 0.000029296874f + 0.01f;
    S(p.pos, p0);
}

Vec3 Curve(f32 w, const f32* a, const f32* b, const f32* c, const f32* d) {
    return {func_8014883C(w, a[0], b[0], c[0], d[0]), func_8014883C(w, a[1], b[1], c[1], d[1]),
            func_8014883C(w, a[2], b[2], c[2], d[2])};
}

void Leap(Leaper& p, f32 ticks) {
    p.t += ticks * p.rate;
    if (p.t > 1.0f) {
        p.t = -1.0f;
        return;
    }
    const Vec3 was = L(p.pos);
    const f32(*q)[3] = p.points;
    // The second half is evaluated from the far end with a falling weight, so both halves reach
    // points[3] at t = 0.5, where each weight is 1.
    const Vec3 now = p.t < 0.5f ? Curve(2.0f * p.t, q[0], q[1], q[2], q[3])
                                : Curve(2.0f - 2.0f * p.t, q[6], q[5], q[4], q[3]);
    S(p.pos, now);
    S(p.move, now - was);
}

// ---- Swarm

// One axis of the wall test: the member pushed back onto a face it left,
// and the way it steers; true when it is at or near a face.
bool Wall(Vec3& pos, Vec3 k, Vec3 axis, f32 size, f32& steer) {
    // The axis is taken as unit length, so p is the distance from the low face. With size 500, p =
    // -10 is moved to 0 and steers +1, p = 450 stays but steers -1, and p = 200 returns false with
    // steer 0.
    const f32 p = Dot(pos - k, axis);
    steer = 0.0f;
    if (p < 0.0f) {
        pos = pos - p * axis;
        steer = 1.0f;
    } else if (p > size) {
        pos = pos - (p - size) * axis;
        steer = -1.0f;
    } else if (p < kWall) {
        steer = 1.0f;
    } else if (p > size - kWall) {
        steer = -1.0f;
    } else {
        return false;
    }
    return true;
}

// Sets the velocity that func_80149868 eases toward. About one call in eight follows the wall
// signs, filling axes left at 0 with random values in the caller's steer array; the others head
// for another member, even at a wall, where the push in Wall keeps the member inside.
void NewDirection(SwarmGroup& g, s32 i, f32 steer[3]) {
    SwarmMember& m = g.members[i];
    const Vec3 X = L(g.axis[0]), Y = L(g.axis[1]), Z = L(g.axis[2]);
    Vec3 target{0.0f, 0.0f, 0.0f};
    if (Random(256) < 32) {
        for (int a = 0; a < 3; ++a)
            if (steer[a] == 0.0f) steer[a] = f32(Random(256)) / 128.0f - 1.0f;
        target = steer[0] * X + steer[1] * Y + (0.15f * steer[2]) * Z;
    } else {
        // Only members 0 to 3 are drawn, so the swarm gathers on those; a member that draws itself
        // takes its neighbour, 3 taking 4.
        s32 j = Random(4);
        // Never itself: the next member instead.
        if (j == i) j = (i + 1) & 7;
        target = L(g.members[j].pos) - L(m.pos);
    }
    target = SafeUnit(target);
    // Takes a quarter off the vertical part to flatten the flight. The result is not rescaled, so
    // a unit target ends up between 9 and 12 units per tick.
    target = target - (0.25f * Dot(Z, target)) * Z;
    S(m.target, 12.0f * target);
}

// ---- Passing flyer

f32 Ease(f32 u) { return u < 0.5f ? 2.0f * u * u : 1.0f - 2.0f * (1.0f - u) * (1.0f - u); }

// While t runs along axis 0, the sideways place eases from offsets[0] to offsets[1] by
// mid-crossing and on to offsets[2], and the height climbs to its full size at t = 0.5 and sinks
// back. At t = 0.25 both eases give 0.5: halfway between the first two offsets, at half height.
Vec3 Path(const PassingFlyer& p, f32 t) {
    const f32 e = t < 0.5f ? Ease(2.0f * t) : Ease(2.0f * t - 1.0f);
    const f32 side = t < 0.5f ? (1.0f - e) * p.offsets[0] + e * p.offsets[1]
                              : (1.0f - e) * p.offsets[1] + e * p.offsets[2];
    return InBox(p, L(p.start), t * p.size[0], p.size[1] * side,
                 p.size[2] * Ease(1.0f - 2.0f * std::fabs(0.5f - t)));
}

// Fades over the first and last stretch of a crossing.
s32 Fade(f32 t, f32 edge, f32 k, s32 full) {
    // edge * k has to equal full, or the value jumps at the edge: the draw passes 0.2 and 1275,
    // which meet at 255, and t = 0.1 gives 127.
    if (t < edge) return s32(t * k);
    if (t > 1.0f - edge) return s32((1.0f - t) * k);
    return full;
}

f32 sRoll[4][4];
f32 sVelocity[3];

void Glow(const ViewRecord& v, Vec3 g) {
    const Vec3 camera = L(v.pos);
    BoxOriented(36.0f, camera - L(v.lookAt), g - camera);
    if (!BoxLoad(g - camera)) return;
    EmitCommand(kBoxCall, GameWord(D_8015BBB0));
    EmitCommand(kBoxPipeSync, 0);
}

}  // namespace

extern "C" {

// Cubic Bezier curve by repeated interpolation, from p0 at t = 0 to p3 at t = 1. For 0, 0, 1, 1 at
// t = 0.5 the steps are 0, 0.5, 1, then 0.25, 0.75, then 0.5.
f32 func_8014883C(f32 t, f32 p0, f32 p1, f32 p2, f32 p3) {
    auto lerp = [t](f32 a, f32 b) { return a + (b - a) * t; };
    const f32 a = lerp(p0, p1), b = lerp(p1, p2), c = lerp(p2, p3);
    return lerp(lerp(a, b), lerp(b, c));
}

// ---- Sub-kind 4: leapers

s32 func_80148788(u32 rowWord) {
    LeaperGroup* g = Spawn<LeaperGroup>(rowWord, CodeWord(&func_801488D0), CodeWord(&func_801491B0));
    if (g == nullptr) return 0;
    g->h.flags |= OBJ_ALL_VIEWS;
    D_8016C1B8 = func_800ABD7C(kSheet);
    for (Leaper& p : g->leapers) p.t = -1.0f;
    return 0;
}

void func_801488D0(u32 self, u32 /*previous*/) {
    LeaperGroup& g = *GamePtr<LeaperGroup>(self);
    const f32 ticks = f32(D_8017CC58);
    for (Leaper& p : g.leapers) {
        if (p.t < 0.0f) {
            // The chance grows with the ticks passed, so the launch rate holds when updates cover
            // more time: 4 in 256 for one tick, 8 in 256 for two.
            if (Random(256) >= 4 * D_8017CC58) continue;
            Launch(g, p);
            Leap(p, ticks);
        }
        Leap(p, ticks);
    }
}

void func_801491B0(u32 viewWord, u32 self, s32 /*parity*/) {
    const ViewRecord& v = *GamePtr<ViewRecord>(viewWord);
    LeaperGroup& g = *GamePtr<LeaperGroup>(self);
    if (!SpriteView(v)) return;
    bool first = true;
    for (Leaper& p : g.leapers) {
        if (p.t < 0.0f) continue;
        const Vec3 rel = L(p.pos) - L(v.pos);
        if (!Visible(v, rel)) continue;
        if (first) SheetSetUp(nullptr, 0xFC357FFF, 0x1FFCF238);
        first = false;
        const Vec3 m = SafeUnit(L(p.move));
        S(p.move, m);
        BoxOriented(1.0f, m, rel);
        // Alpha falls as the leaper turns vertical: level flight gives q = 1 and 191, 45 degrees
        // gives q = 0.29 and 16, and straight up or down gives 0.
        const f32 q = 1.0f - std::fabs(Dot(m, L(g.axis[2])));
        Sprite(rel, s32(q * 0.75f * q * 255.0f), GameWord(D_80160530));
    }
}

// ---- Sub-kinds 5 to 7: the swarm

s32 func_80149698(u32 rowWord, s32 variant) {
    SwarmGroup* g = Spawn<SwarmGroup>(rowWord, CodeWord(&func_80149868), CodeWord(&func_80149DAC));
    if (g == nullptr) return 0;
    g->h.flags |= OBJ_ALL_VIEWS;
    D_8016C1B8 = func_800ABD7C(kSheet);
    for (SwarmMember& m : g->members) {
        const f32 a = g->size[0] * (f32(Random(256)) / 512.0f + 0.25f);
        const f32 b = g->size[1] * (f32(Random(256)) / 512.0f + 0.25f);
        const f32 c = g->size[2] * (f32(Random(256)) / 512.0f + 0.25f);
        S(m.pos, InBox(*g, L(g->h.pos), a, b, c));
        S(m.vel, L(g->axis[0]));
        S(m.target, L(g->axis[0]));
    }
    g->variant = variant;
    return 0;
}

void func_80149868(u32 self, u32 /*previous*/) {
    SwarmGroup& g = *GamePtr<SwarmGroup>(self);
    const f32 ticks = f32(D_8017CC58);
    const Vec3 k = L(g.h.pos);
    for (s32 i = 0; i < kSwarmMembers; ++i) {
        SwarmMember& m = g.members[i];
        Vec3 pos = L(m.pos) + ticks * L(m.vel);
        f32 steer[3];
        // Three separate calls rather than one condition joined with ||, which would stop at the
        // first true and leave later axes unpushed and their steer values unset for NewDirection.
        const bool wallX = Wall(pos, k, L(g.axis[0]), g.size[0], steer[0]);
        const bool wallY = Wall(pos, k, L(g.axis[1]), g.size[1], steer[1]);
        const bool wallZ = Wall(pos, k, L(g.axis[2]), g.size[2], steer[2]);
        // Stored before NewDirection runs, since that reads m.pos. Members later in the array
        // still hold their positions from the last update.
        S(m.pos, pos);
        if (wallZ || wallX || wallY || Random(256) < 8 * D_8017CC58) NewDirection(g, i, steer);
        // The velocity closes 2.5 percent of its gap to the target per tick, which gives wide
        // turns; two ticks blend 5 percent. The weight stays within 0 to 1 up to 40 ticks.
        const f32 f = 0.025f * ticks;
        S(m.vel, f * L(m.target) + (1.0f - f) * L(m.vel));
    }
}

void func_80149DAC(u32 viewWord, u32 self, s32 /*parity*/) {
    const ViewRecord& v = *GamePtr<ViewRecord>(viewWord);
    SwarmGroup& g = *GamePtr<SwarmGroup>(self);
    if (!SpriteView(v)) return;
    const u32* tint = &kTints[g.variant >= 0 && g.variant < 3 ? g.variant : 0];
    bool first = true;
    for (s32 i = 0; i < kSwarmMembers; ++i) {
        const SwarmMember& m = g.members[i];
        const Vec3 rel = L(m.pos) - L(v.pos);
        if (!Visible(v, rel)) continue;
        if (first) SheetSetUp(tint, 0xFC50FE6A, 0xF0FFF238);
        first = false;
        const Vec3 n = SafeUnit(L(m.vel));
        BoxOriented(0.85f + 0.0375f * f32(i), n, L(g.axis[2]));
        const f32 q = std::fabs(Dot(n, SafeUnit(rel)));
        const f32 q2 = q * q;
        // The sixth power of q makes sprites fade quickly when seen from the side: 191 when the
        // line of sight runs along the flight, 23 at 45 degrees, 2 at 60.
        Sprite(rel, s32(0.75f * q2 * q2 * q2 * 255.0f), GameWord(D_80160570));
    }
}

// ---- Sub-kind 8: the passing flyer

s32 func_8014A388(u32 rowWord) {
    PassingFlyer* p = Spawn<PassingFlyer>(rowWord, CodeWord(&func_8014A45C), CodeWord(&func_8014A97C));
    if (p == nullptr) return 0;
    S(p->start, L(p->h.pos));
    const u32 model = func_800ABE68(kFlyerModel);
    D_8016C1BC = model != 0 ? *GamePtr<u32>(model) : 0;
    // A t of 1 makes the first update start a crossing and draw its offsets and roll, which are
    // not set here.
    p->t = 1.0f;
    return 0;
}

void func_8014A45C(u32 self, u32 /*previous*/) {
    PassingFlyer& p = *GamePtr<PassingFlyer>(self);
    const f32 ticks = f32(D_8017CC58);
    p.t += 0.01f * ticks;
    bool restarted = false;
    if (p.t >= 1.0f) {
        p.t = 0.0f;
        for (f32& o : p.offsets) o = f32(Random(256)) / 255.0f;
        p.roll = (f32(Random(256)) / 255.0f - 0.5f) * 1080.0f;
        restarted = true;
    }
    Vec3 previous = L(p.h.pos);
    Vec3 now = Path(p, p.t);
    if (restarted) {
        // Start along the path rather than from where the last crossing ended.
        p.t = 0.01f;
        previous = now;
        now = Path(p, p.t);
    }
    S(p.h.pos, now);
    const Vec3 heading = SafeUnit(now - previous);
    S(p.heading, heading);
    const Vec3 side = CrossOr1(heading, {0.0f, 1.0f, 0.0f});
    Vec3 up = SafeUnit(CrossOr1(side, heading));
    // Rolls up about the heading from -roll / 2 to roll / 2 over the crossing, passing zero at the
    // middle; with roll = 540 that is -270 to 270.
    func_8007B178(sRoll, (p.t - 0.5f) * p.roll, heading.x, heading.y, heading.z);
    func_8007A9C8(sRoll, up.x, up.y, up.z, &up.x, &up.y, &up.z);
    S(p.up, up);
    S(sVelocity, (1.0f / ticks) * (now - previous));
    // The ramps meet the steady level, as 0.3 * 183333.33 is 55000. The call below runs on every
    // update so that the sound kept in p.handle is started, moved and stopped.
    const s32 volume = p.t < 0.3f ? s32(p.t * 183333.33f) : p.t > 0.7f ? s32((1.0f - p.t) * 183333.33f) : 55000;
    func_8005E1B4(GameWord(p.h.pos), GameWord(sVelocity), kFlyerSound, volume, GameWord(&p.handle), 0.8f);
}

void func_8014A97C(u32 viewWord, u32 self, s32 /*parity*/) {
    const ViewRecord& v = *GamePtr<ViewRecord>(viewWord);
    const PassingFlyer& p = *GamePtr<PassingFlyer>(self);
    if (v.eventView != 0) return;
    const s32 u = Fade(p.t, 0.2f, 1275.0f, 255);
    BoxLitSetUp();
    EmitCommand(kBoxCombine, 0xFFFFFA38);
    EmitCommand(0xFB000000, u32(u) & 0xFF);
    EmitCommand(0xE200001C, u == 255 ? 0xC8103078 : 0xC81049F8);
    const Vec3 at = L(p.h.pos), heading = L(p.heading), up = L(p.up);
    BoxOriented(0.75f, heading, up);
    if (!BoxLoad(at - L(v.pos))) return;
    EmitCommand(kBoxCall, D_8016C1BC);
    EmitCommand(kBoxPipeSync, 0);
    EmitCommand(kBoxCall, GameWord(D_80093A98));
    EmitCommand(kBoxCall, GameWord(D_8015BC00));
    // At most 127, so adding it cannot carry into the colour bytes. The glows get half the body's
    // value and fade with it.
    const u32 half = u32(u / 2);
    EmitCommand(0xFA000000, 0x0000FF00 + half);
    EmitCommand(0xFB000000, 0xC0D0FF00 | half);
    const Vec3 side = Cross(up, heading);
    // The glows sit 768 behind the flyer and 48 below it, 192 to each side, and follow its roll
    // through up.
    const Vec3 g = at - 768.0f * heading - 48.0f * up;
    Glow(v, g - 192.0f * side);
    Glow(v, g + 192.0f * side);
}

}  // extern "C"
