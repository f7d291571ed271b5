// Smoke plumes: eight puffs that rise along the row's direction, grow, turn,
// fade and drift with the wind; and the wind object that moves the global
// wind vector towards random targets.
#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/draw/flame_draw.h"
#include "game/race/race.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

// The size in bytes of one plume row. func_8009C9D0 returns it whether or not a plume was made.
constexpr s32 kRow = 32;
constexpr s32 kPuffs = 8;
// Room for all eight puffs being live at once: three commands each (sync, colour, triangles) plus
// ten for the shared part, 34 in all. A command added to func_8009D044 must still fit this count.
constexpr s32 kPlumeCommands = 10 + 3 * kPuffs;

void Drift(const SmokePlume& p, PlumePuff& puff) {
    // Written as a negated test so that a NaN factor, like zero or a negative one, leaves the puff
    // where it is.
    if (!(p.windFactor > 0.0f)) return;
    for (int i = 0; i < 3; ++i) puff.pos[i] += D_8018D3D8[i] * p.windFactor;
}

void Rise(const SmokePlume& p, PlumePuff& puff) {
    for (int i = 0; i < 3; ++i) puff.pos[i] += p.velocity[i];
}

// One tick of a puff's cycle: 0 waits, 1 fades in, 2 holds, 3 fades out and changes colour. The
// timer is shared by the states and its direction changes between them, so each state must leave
// the value the next one starts from. A lap takes 1 + 32 + 32 + 205 = 270 ticks.
void StepPuff(const SmokePlume& p, PlumePuff& puff) {
    switch (puff.state) {
    case 0:
        // The timer must not be 0 on entry, or the 16-bit count would wrap to 65535 and the wait
        // would be very long. Setup and state 3 both leave at least 1.
        puff.timer = u16(puff.timer - 1);
        if (puff.timer == 0) {
            puff.mix = 0;
            puff.state = 1;
            puff.alpha = 0;
            puff.spin = s16(100 + func_80058940(100));
            if (func_80058940(2) != 0) puff.spin = s16(-puff.spin);
        }
        break;
    case 1:
        Rise(p, puff);
        // The timer arrives here as 0 and gains 128 a tick, so 4096 is reached after 32 ticks.
        // Halfway, at 2048, alpha is 127. The full 255 is set by hand on leaving.
        puff.alpha = u8((255 * s32(puff.timer)) >> 12);
        puff.timer = u16(puff.timer + 128);
        if (puff.timer >= 4096) {
            puff.timer = 32;
            puff.state = 2;
            puff.alpha = 255;
        }
        break;
    case 2:
        Rise(p, puff);
        puff.size = u16(puff.size + 1);
        puff.timer = u16(puff.timer - 1);
        // The timer stays at 0, which is where state 3 begins counting up.
        if (puff.timer == 0) puff.state = 3;
        Drift(p, puff);
        break;
    case 3:
        Rise(p, puff);
        puff.size = u16(puff.size + 1);
        Drift(p, puff);
        // Opaque until the last quarter of the count, then down in a straight line: a timer of
        // 3080 gives 253 and 4080 gives 3.
        if (puff.timer > 0xC00) puff.alpha = u8(255 * (16384 - 4 * s32(puff.timer)) / 4096);
        // Mix was cleared when the puff was born and climbs in step with the timer. The highest
        // value drawn is 4080, so Mix stays within its 0 to 4096 range.
        puff.mix = s16(puff.mix + 20);
        puff.timer = u16(puff.timer + 20);
        if (puff.timer >= 4096) {
            puff.state = 0;
            puff.pos[0] = puff.pos[1] = puff.pos[2] = 0.0f;
            puff.size = 100;
            // One tick of waiting is enough here, as the stagger between puffs comes from their
            // first timers.
            puff.timer = 1;
        }
        break;
    default: break;
    }
    // Runs in every state, and the 16-bit angle wraps at a full turn.
    puff.angle = u16(puff.angle - puff.spin);
}

void Normalise(f32* v) {
    const f32 length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays zero instead of being divided by its length.
    for (int i = 0; i < 3; ++i) v[i] = length > 0.0f ? v[i] / length : 0.0f;
}

void Cross(const f32* a, const f32* b, f32* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// t runs from 0 (all a) to 4096 (all b): 200 and 100 at t = 1024 give 175.
u8 Mix(u8 a, u8 b, s32 t) { return u8((s32(a) * (4096 - t) + s32(b) * t) >> 12); }

}  // namespace

extern "C" {

s32 func_8009C9D0(u32 row) {
    u8* r = GamePtr<u8>(row);
    if ((r[1] & D_80091FD0) == 0 || D_8017C950 >= 2) return kRow;
    const u32 object = func_800978BC(sizeof(SmokePlume));
    if (object == 0) return kRow;
    SmokePlume& p = *GamePtr<SmokePlume>(object);
    // Mirrors the plume in x. Position and direction are flipped together and written back into
    // the row, because the reads below take them from there.
    if (D_80091FCC != 0) {
        const s32 x = -RowS32(r, 8);
        std::memcpy(r + 8, &x, 4);
        const s16 dx = s16(-RowS16(r, 2));
        std::memcpy(r + 2, &dx, 2);
    }
    p.update = GameWord(reinterpret_cast<void*>(&func_8009CC90));
    p.draw = GameWord(reinterpret_cast<void*>(&func_8009D044));
    p.flags |= OBJ_DEFERRED;
    p.cullRadius = 1536.0f;
    for (int i = 0; i < 3; ++i) p.pos[i] = f32(RowS32(r, 8 + 4 * i));
    f32 d[3] = {f32(RowS16(r, 2)), f32(RowS16(r, 4)), f32(RowS16(r, 6))};
    // Taken before Normalise, since the row's length still sets the vertical scale while the
    // velocity keeps only the direction.
    const f32 length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    Normalise(d);
    for (int i = 0; i < 3; ++i) p.velocity[i] = d[i] * 2.0f;
    // Keeps the whole part of a 16.16 value. Anything under one, such as 0x8000, becomes 0 and is
    // raised to 1 so the scale cannot vanish.
    s32 size = RowS32(r, 20) / 65536;
    if (size == 0) size = 1;
    p.scale[0] = f32(size);
    p.scale[1] = length * 0.0018656716f;
    p.scale[2] = f32(size);
    p.facing[0] = p.facing[1] = p.facing[2] = 0.0f;
    for (s32 i = 0; i < kPuffs; ++i) {
        PlumePuff& puff = p.puffs[i];
        std::memset(&puff, 0, sizeof puff);
        puff.spin = 200;
        puff.size = 100;
        // First waits run from 319 ticks for puff 0 down to 88 for puff 7, so the last puff
        // appears first and the others follow 33 ticks apart.
        puff.timer = u16(319 - 33 * i);
    }
    for (int i = 0; i < 3; ++i) {
        p.colour1[i] = r[25 + i];
        p.colour2[i] = r[28 + i];
    }
    p.colour1[3] = p.colour2[3] = 255;
    p.windFactor = f32(r[24]) / 255.0f;
    p.scroll[0] = p.scroll[1] = 0;
    p.stamp = D_8017C8A4 - 1;
    return kRow;
}

void func_8009CC90(u32 object, u32) {
    SmokePlume& p = *GamePtr<SmokePlume>(object);
    for (s32 tick = 0; tick < D_8017CC58; ++tick) {
        for (PlumePuff& puff : p.puffs) StepPuff(p, puff);
        // The wrap at 0x4000 is a multiple of the 0x1000 that drawing masks with, so it causes no
        // jump in the texture.
        p.scroll[0] = u16((p.scroll[0] + 1) & 0x3FFF);
        p.scroll[1] = u16((p.scroll[1] + 2) & 0x3FFF);
    }
}

void func_8009D044(u32 view, u32 object, s32) {
    SmokePlume& p = *GamePtr<SmokePlume>(object);
    const ViewRecord& v = *GamePtr<const ViewRecord>(view);
    const u32 vertices = EmitData(sizeof(F3DVertex) * 4 * kPuffs);
    FlameList list(kPlumeCommands);
    p.displayList = list.Start();
    // Leaves before any command is put, so no vertex load can name a block that was not obtained.
    if (vertices == 0 || !list.Ok()) {
        list.End();
        if (vertices == 0) p.displayList = list.Start();
        return;
    }
    list.Put(kCallList, GameWord(D_80093A98));
    list.Put(kCallList, GameWord(D_800B3230));
    list.Put(kRenderMode, D_800B3228 != 0 ? 0xC8104B50 : 0xC8104340);

    const f32 d[3] = {p.pos[0] - v.pos[0], p.pos[1] - v.pos[1], p.pos[2] - v.pos[2]};
    alignas(16) f32 m[4][4], turn[4][4];
    f32 right[3], up[3];
    func_80056E5C(GameWord(m), p.scale[0], p.scale[1], p.scale[2]);
    if (D_800B2A20 != 0) {
        // Scene plumes face their own vector; their puffs lie in its plane.
        func_80056850(GameWord(turn), 90.0f);
        func_80056EA8(GameWord(m), GameWord(turn), GameWord(m));
        func_80058294(GameWord(turn), p.facing[0], p.facing[1], p.facing[2], d[0], d[1], d[2]);
        func_80056EA8(GameWord(m), GameWord(turn), GameWord(m));
        right[0] = 1.0f, right[1] = 0.0f, right[2] = 0.0f;
        up[0] = 0.0f, up[1] = 1.0f, up[2] = 0.0f;
    } else {
        // Builds axes across the line of sight, so the puffs face the viewer. The sight vector is
        // not of unit length, hence a Normalise after each cross product.
        const f32 sight[3] = {v.lookAt[0] - v.pos[0], v.lookAt[1] - v.pos[1], v.lookAt[2] - v.pos[2]};
        Cross(v.up, sight, right);
        Normalise(right);
        Cross(sight, right, up);
        Normalise(up);
    }
    if (!list.Matrix(GameWord(m), d)) return;

    F3DVertex* vtx = GamePtr<F3DVertex>(vertices);
    // All 32 vertices are loaded at once, including those of waiting puffs that the loop skips, so
    // their slots must not hold leftovers.
    std::memset(vtx, 0, sizeof(F3DVertex) * 4 * kPuffs);
    for (s32 i = 0; i < kPuffs; ++i) {
        PlumePuff& puff = p.puffs[i];
        if (puff.state == 0) continue;
        const f32 k = f32(puff.size) / 32768.0f;
        const f32 s0 = f32(func_8007B768(puff.angle)) / 32768.0f, c0 = f32(func_80079F28(puff.angle)) / 32768.0f;
        // A quarter turn further on, which makes b perpendicular to a. The corners are then +a,
        // +b, -a and -b in order round the puff.
        const u16 quarter = u16(puff.angle + 0x4000);
        const f32 s1 = f32(func_8007B768(quarter)) / 32768.0f, c1 = f32(func_80079F28(quarter)) / 32768.0f;
        f32 a[3], b[3];
        for (int j = 0; j < 3; ++j) {
            a[j] = (up[j] * c0 + right[j] * s0) * k;
            b[j] = (up[j] * c1 + right[j] * s1) * k;
        }
        const f32 signs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        const s16 tex[4][2] = {{0, 0x1000}, {0, 0}, {0x1000, 0}, {0x1000, 0x1000}};
        for (int n = 0; n < 4; ++n) {
            F3DVertex& out = vtx[4 * i + n];
            for (int j = 0; j < 3; ++j) out.pos[j] = s16(puff.pos[j] + signs[n][0] * a[j] + signs[n][1] * b[j]);
            out.tex[0] = tex[n][0];
            out.tex[1] = tex[n][1];
            out.colour[0] = out.colour[1] = out.colour[2] = out.colour[3] = 255;
        }
        for (int j = 0; j < 3; ++j) puff.colour[j] = Mix(p.colour1[j], p.colour2[j], puff.mix);
    }
    list.Put(kTileSize | u32(p.scroll[0] & 0xFFF) << 12 | u32(p.scroll[1] & 0xFFF), 0x0107C07C);
    list.Put(kVertices32, vertices);
    for (s32 i = 0; i < kPuffs; ++i) {
        const PlumePuff& puff = p.puffs[i];
        if (puff.state == 0) continue;
        const u32 alpha = u32(p.colour1[3]) * puff.alpha / 255;
        list.Put(kPipeSync, 0);
        list.Put(kPrimColour, u32(puff.colour[0]) << 24 | u32(puff.colour[1]) << 16 | u32(puff.colour[2]) << 8 | alpha);
        // Vertex indices are stored doubled, four vertices to a puff. Puff 1 has v0 = 8, giving
        // triangles 8, 10, 12 and 8, 12, 14, which are vertices 4, 5, 6 and 4, 5 + 1, 7.
        const u32 v0 = 8u * u32(i);
        list.Put(0x06000000 | v0 << 16 | (v0 + 2) << 8 | (v0 + 4), v0 << 16 | (v0 + 4) << 8 | (v0 + 6));
    }
    list.Put(kMoveFog, ViewFog(v.w180));
    list.Put(kPipeSync, 0);
    list.End();
}

void func_8009D9B0() {
    const u32 object = func_800978BC(sizeof(WindObject));
    if (object == 0) return;
    WindObject& w = *GamePtr<WindObject>(object);
    w.update = GameWord(reinterpret_cast<void*>(&func_8009DA38));
    w.draw = 0;
    w.flags = OBJ_HIDDEN;
    w.pos[0] = 0.0f;
    w.pos[1] = 1.0f;
    w.pos[2] = 2.0f;
    w.target[0] = 5.0f;
    w.target[1] = 0.0f;
    w.target[2] = 0.0f;
    w.countdown = 500;
    D_8018D3D8[0] = 0.0f;
    D_8018D3D8[2] = 0.0f;
}

void func_8009DA38(u32 object, u32) {
    WindObject& w = *GamePtr<WindObject>(object);
    if (w.countdown == 0) {
        // The division is on integers, so targets are whole numbers: a draw of 250 gives 1, and
        // 161 to 239 all give 0. target[1] is not redrawn, so the vertical wind keeps heading for
        // the 0 set at creation.
        w.target[0] = f32((func_80058940(400) - 200) / 40);
        w.target[2] = f32((func_80058940(400) - 200) / 40);
        w.countdown = 100 + func_80058940(400);
    } else {
        w.countdown -= 1;
    }
    D_8018D3D8[0] = func_8009D93C(D_8018D3D8[0], w.target[0], 0.2f);
    D_8018D3D8[1] = func_8009D93C(D_8018D3D8[1], w.target[1], 0.1f);
    D_8018D3D8[2] = func_8009D93C(D_8018D3D8[2], w.target[2], 0.2f);
}

f32 func_8009D93C(f32 current, f32 target, f32 step) {
    const f32 gap = current - target;
    // Truncated towards zero; a gap no float word can hold counts as far.
    const s32 d = std::fabs(gap) < 2.0e9f ? s32(gap) : (gap < 0.0f ? -2000000000 : 2000000000);
    // A gap under one truncates to 0 and ends the approach, so wind climbing from 0 to a target of
    // 5 settles near 4. The target itself is returned only when the step is larger than the
    // truncated gap.
    if (d == 0) return current;
    if (d < 0) return step <= f32(-d) ? current + step : target;
    return step <= f32(d) ? current - step : target;
}

}  // extern "C"
