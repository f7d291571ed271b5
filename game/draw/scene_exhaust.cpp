// Scene dressing that follows the last bike drawn: the glow sprites fixed to a
// channel, and the exhaust flames (a flame billboard drawn at each of the
// bike's two exhaust points, with a glow at each).
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/draw/flame_draw.h"
#include "game/draw/scene_objects.h"
#include "game/race/race.h"
#include "zp2_data.h"

namespace {

// Draws glow and flame sprites placed along a channel's own axes. func_800A5888 takes the bike
// channel left in D_8018D644, measures its two exhaust points from the model's pivot midpoint, and
// draws one billboard at both when there is a flame, before calling func_800A2764 for the glows.
// It changes the bike's channel while drawing, because the helpers read place, direction and scale
// from it, and puts it back at the end. It therefore has to run after a bike in the same pass.
SceneChannel& Channel(u32 word) { return *GamePtr<SceneChannel>(word); }

void Cross(const f32* a, const f32* b, f32* out) {
    // out must not be a or b, since its parts are written while both inputs are still being read.
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// One 32 x 32 4-bit intensity image into texture memory for a tile.
void GlowTexture(u32 image, u32 tile, u32 tmem) {
    // tile and tmem are OR-ed into the command words unmasked; tiles 0 and 1 at 0 and 256 keep the
    // caller's two images apart.
    EmitCommand(0xFD900000, image);
    EmitCommand(0xF5900000 | tmem, 0x07000000);
    EmitCommand(0xE6000000, 0);
    EmitCommand(0xF3000000, 0x070FF400);
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xF5800400 | tmem, tile << 24 | 0x00014050);
    EmitCommand(kTileSize, tile << 24 | 0x0007C07C);
}

// An exhaust point's side, up and direction offsets from the pivots' midpoint.
struct Offsets {
    f32 side, up, dir;
};

Offsets FromMid(const VehicleModel& m, const f32* point) {
    Offsets o;
    // The midpoint is what BikeParts moves to the origin, so these offsets fit the drawn bike.
    // With pivots at 40 and -20 it is 10, and a point at -30 gets an offset of -40.
    o.side = point[0] - (m.frontPoint[0] + m.rearPoint[0]) * 0.5f;
    o.up = point[1] - (m.frontPoint[1] + m.rearPoint[1]) * 0.5f;
    o.dir = point[2] - (m.frontPoint[2] + m.rearPoint[2]) * 0.5f;
    return o;
}

u32 EmitterModel(s32 element) {
    if (element == 13) {
        const s32 bike = D_800B3320;
        return bike >= 0 && bike < 26 ? D_801822E0[bike] : 0;
    }
    if (element >= 14 && element <= 23) return D_801822E0[element - 14];
    if (element == 36 || element == 39) return D_801822E0[0];
    return 0;
}

void DrawFlameAt(u32 billboard, const SceneChannel& emitter, const Offsets& o, f32 s) {
    FlameBillboard& b = *GamePtr<FlameBillboard>(billboard);
    f32 side[3];
    Cross(emitter.dir, emitter.up, side);
    // Places are negated with the last two parts exchanged; order picks the axes' parts in the
    // same exchanged order, without the negation.
    const f32 place[3] = {-emitter.pos[0], -emitter.pos[2], -emitter.pos[1]};
    const int order[3] = {0, 2, 1};
    for (int i = 0; i < 3; ++i) {
        const int k = order[i];
        b.pos[i] = place[i] + (o.dir * emitter.dir[k] + o.up * emitter.up[k] + o.side * side[k]) * s;
    }
    const u32 draw = b.draw;
    if (draw != 0) {
        const s32 scene = D_800B2A20;
        D_800B2A20 = 1;
        GamePtr<void(u32, u32, s32)>(draw)(D_8018D610, billboard, D_80091E70);
        D_800B2A20 = scene;
    }
    // The list word is read after the draw call, so a list stored by that call is the one used.
    EmitCommand(kCallList, b.displayList);
}

}  // namespace

extern "C" {

void func_800A2764(f32 a, f32 b, f32 c, f32 size, u32 channel, s32 red, s32 green, s32 blue, s32 alpha) {
    const SceneChannel& ch = Channel(channel);
    const ViewRecord& view = *GamePtr<const ViewRecord>(D_8018D610);
    f32 d[3] = {ch.dir[0], ch.dir[1], ch.dir[2]}, u[3] = {ch.up[0], ch.up[1], ch.up[2]};
    f32 base[3];
    const bool world = D_800B3328 != 0;
    if (world) {
        // Taking view.pos off again in rel leaves -(ch.pos[0] + D_8018D634) for the first part,
        // the same place func_800A194C gives the channel's matrix.
        base[0] = view.pos[0] - ch.pos[0] - D_8018D634;
        base[1] = view.pos[1] - ch.pos[2] - D_8018D638;
        base[2] = view.pos[2] - ch.pos[1] - D_8018D63C;
        if (D_80091FCC != 0) {
            base[0] = -base[0];
            d[0] = -d[0];
            u[0] = -u[0];
        }
    } else {
        base[0] = -ch.pos[0];
        base[1] = -ch.pos[2];
        base[2] = -ch.pos[1];
    }
    f32 s[3];
    Cross(d, u, s);
    const int order[3] = {0, 2, 1};
    f32 at[3], rel[3];
    for (int i = 0; i < 3; ++i) {
        const int k = order[i];
        at[i] = base[i] + ch.scale * (a * s[k] + b * u[k] + c * d[k]);
        rel[i] = at[i] - view.pos[i];
    }
    alignas(16) f32 m[4][4], turn[4][4];
    const f32 k = size * ch.scale;
    func_80056E5C(GameWord(m), k, k, k);
    func_80058294(GameWord(turn), view.pos[0] - view.lookAt[0], view.pos[1] - view.lookAt[1],
                  view.pos[2] - view.lookAt[2], rel[0], rel[1], rel[2]);
    func_80056EA8(GameWord(m), GameWord(turn), GameWord(m));
    const u32 slot = EmitMatrixSlots(1);
    // No command of the glow has been emitted yet, so giving up here leaves the draw state as it
    // was.
    if (slot == 0) return;
    func_80056C2C(GameWord(m), slot, rel[0], rel[1], rel[2]);
    // rel is measured from the view, so it needs the projection whose eye is at the origin; the
    // last line puts the normal one back.
    if (!world) EmitCommand(kProjectionLoad, D_8018D618);
    EmitCommand(kMatrixLoad, slot);
    EmitCommand(kPrimColour, u32(red & 0xFF) << 24 | u32(green & 0xFF) << 16 | u32(blue & 0xFF) << 8 | u32(alpha & 0xFF));
    EmitCommand(kCallList, GameWord(D_80093A98));
    EmitCommand(0xFC6117FF, 0x3FFDFE38);
    EmitCommand(kRenderMode, 0xC81049D8);
    EmitCommand(0xE3001001, 0x00000000);  // texture look-up off
    GlowTexture(GameWord(D_800B4DD0), 0, 0);
    GlowTexture(GameWord(D_800B53C0), 1, 256);
    EmitCommand(kCallList, GameWord(D_800B4040));
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xD9FFFFFF, 0x00020000);  // lighting on
    EmitCommand(kRenderMode, 0xC8103078);
    EmitCommand(0xFC127FFF, 0xFFFFF238);
    EmitCommand(0xE3001001, 0x00008000);  // look-up RGBA16
    EmitCommand(0xD7000002, 0x80008000);
    if (!world) EmitCommand(kProjectionLoad, D_8018D614);
}

void func_800A5888(u32 channel) {
    SceneChannel& ch = Channel(channel);
    // D_8018D644 is cleared at the start of a pass, so a channel reached before a bike draws
    // nothing, as does one with scale at 1.
    if (D_8018D644 == 0 || !(ch.scale > 1.001f)) return;
    SceneChannel& e = Channel(D_8018D644);
    const u32 model = EmitterModel(e.element);
    if (model == 0) return;
    const f32 savedScale = e.scale;
    f32 savedPos[3], savedDir[3];
    for (int i = 0; i < 3; ++i) {
        savedPos[i] = e.pos[i];
        savedDir[i] = e.dir[i];
        e.pos[i] = D_8018D648[i];
    }
    const VehicleModel& m = *GamePtr<const VehicleModel>(model);
    Offsets p = FromMid(m, m.pipes[0]), q = FromMid(m, m.pipes[1]);
    if (e.element == 36) {
        e.scale = 7.0f;
        for (f32& v : e.dir) v = -v;
        p.up -= 8.0f, p.dir -= 12.0f;
        q.up -= 8.0f, q.dir -= 12.0f;
    } else if (e.element == 39) {
        // func_800A2E78 also draws element 39 at scale 1, using its stored scale as shake
        // strength.
        e.scale = 1.0f;
    }
    const f32 s = e.scale;
    // A spawner without heap room left no billboard: only the glows are drawn.
    if (ch.roll > 0.0f && ch.object != 0) {
        EmitCommand(kProjectionLoad, D_8018D618);
        FlameBillboard& b = *GamePtr<FlameBillboard>(ch.object);
        for (int i = 0; i < 3; ++i) b.colour[i] = ch.params[i];
        // roll only stretches the flame: with s at 1 and roll at 32 it is 2 long and 0.125 across.
        b.size[0] = s / 8.0f;
        b.size[1] = s * ch.roll / 16.0f;
        b.size[2] = s / 8.0f;
        b.up[0] = -e.dir[0];
        b.up[1] = -e.dir[2];
        b.up[2] = -e.dir[1];
        // Drawn only when its catch-up ran an update, so a second draw within one race frame
        // leaves it out.
        if (D_8018D628 != 0 && SceneObjectCatchUp(D_8018D628, D_8018D62C) > 0) {
            const s32 scene = D_800B2A20;
            D_800B2A20 = 1;
            const u32 draw = GamePtr<GameObject>(D_8018D628)->draw;
            if (draw != 0) GamePtr<void(u32, u32, s32)>(draw)(D_8018D610, D_8018D628, D_80091E70);
            D_800B2A20 = scene;
        }
        // Catching up before both draws shows the two flames at the same moment.
        SceneObjectCatchUp(ch.object, ch.objectFrame);
        DrawFlameAt(ch.object, e, q, s);
        DrawFlameAt(ch.object, e, p, s);
        EmitCommand(kProjectionLoad, D_8018D614);
    }
    f32 glow = (ch.scale - 1.0f) * 255.0f;
    // Alpha grows with scale above 1: 1.5 gives 127, and 2 or more gives 255.
    glow = glow < 0.0f ? 0.0f : (glow > 255.0f ? 255.0f : glow);
    const s32 alpha = s32(glow);
    func_800A2764(p.side, q.up, q.dir, 0.6f, D_8018D644, ch.params[0], ch.params[1], ch.params[2], alpha);
    func_800A2764(q.side, q.up, q.dir, 0.6f, D_8018D644, ch.params[0], ch.params[1], ch.params[2], alpha);
    e.scale = savedScale;
    for (int i = 0; i < 3; ++i) {
        e.pos[i] = savedPos[i];
        e.dir[i] = savedDir[i];
    }
}

}  // extern "C"
