// The level objects a scene owns (flame billboards, smoke plumes, glows and
// placed objects): caught up with the race frames they missed, placed at
// their channel and drawn through the scene camera; and the screen tint.
#include "game/core/address.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/draw/flame_draw.h"
#include "game/draw/scene_objects.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "zp2_data.h"

namespace {

SceneChannel& Channel(u32 word) { return *GamePtr<SceneChannel>(word); }

// Scene coordinates into the world: (x, y, z) -> (-x, -z, -y); directions
// handed to objects are reordered to (x, z, y).
void ToWorld(const f32* scene, f32* world) {
    world[0] = -scene[0];
    world[1] = -scene[2];
    world[2] = -scene[1];
}

u8 Byte(f32 v) { return u8(s32(v)); }

void SetScaledSize(f32* size, const SceneChannel& ch) {
    const f32 s = ch.scale;
    size[0] = f32(ch.params[3]) * s / 128.0f;
    size[1] = s;
    size[2] = f32(ch.params[3]) * s / 128.0f;
}

void Draw(u32 object) {
    const u32 draw = GamePtr<GameObject>(object)->draw;
    if (draw == 0) return;
    const s32 scene = D_800B2A20;
    D_800B2A20 = 1;
    GamePtr<void(u32, u32, s32)>(draw)(D_8018D610, object, D_80091E70);
    D_800B2A20 = scene;
}

// The object's list between the camera's rotation-only and full projections.
void Emit(u32 object) {
    EmitCommand(kProjectionLoad, D_8018D618);
    EmitCommand(kCallList, GamePtr<GameObject>(object)->displayList);
    EmitCommand(kProjectionLoad, D_8018D614);
}

// The common part: placed, caught up, drawn; 'fields' writes the element's own.
template <typename Fields>
void WrappedDraw(u32 channel, Fields fields, bool emit = true) {
    SceneChannel& ch = Channel(channel);
    // A spawner without heap room left the channel no object: nothing to draw.
    if (ch.object == 0) return;
    GameObject& o = *GamePtr<GameObject>(ch.object);
    ToWorld(ch.pos, o.pos);
    fields(ch);
    SceneObjectCatchUp(ch.object, ch.objectFrame);
    Draw(ch.object);
    if (emit) Emit(ch.object);
}

}  // namespace

extern "C" {

void func_8009FFEC(u32 channel) {
    SceneChannel& ch = Channel(channel);
    if (ch.object == 0) return;
    PlacedImage& image = *GamePtr<PlacedImage>(ch.object);
    ToWorld(ch.pos, image.pos);
    image.scale = ch.scale;
    for (int i = 0; i < 3; ++i) image.colour[i] = ch.params[i];
    image.image = GameWord(D_800B4DC0) + 512u * ch.params[3];
    // Its update runs once per draw, whatever the race frames did.
    SceneObjectUpdate(ch.object);
    Draw(ch.object);
    Emit(ch.object);
}

void func_800A01CC(u32 channel) {
    WrappedDraw(channel, [](SceneChannel& ch) {
        SmokePlume& p = *GamePtr<SmokePlume>(ch.object);
        p.colour1[0] = p.colour1[1] = p.colour1[2] = 255;
        p.colour1[3] = 255;
        for (int i = 0; i < 3; ++i) p.colour2[i] = ch.params[i];
        SetScaledSize(p.scale, ch);
        p.facing[0] = 2.0f * ch.dir[0];
        p.facing[1] = 2.0f * ch.dir[2];
        p.facing[2] = 2.0f * ch.dir[1];
        if (ch.element != 72) return;
        // Fades to white with the roll.
        f32 f = (ch.roll < 0.0f ? -ch.roll : ch.roll) / 90.0f;
        if (f > 1.0f) f = 1.0f;
        for (int i = 0; i < 3; ++i) p.colour2[i] = Byte(f32(ch.params[i]) * (1.0f - f) + 255.0f * f);
        p.colour1[3] = p.colour2[3] = Byte(255.0f * (1.0f - f));
    });
}

void func_800A0B50(u32 channel) {
    WrappedDraw(channel, [](SceneChannel& ch) {
        FlameBillboard& b = *GamePtr<FlameBillboard>(ch.object);
        for (int i = 0; i < 3; ++i) b.colour[i] = ch.params[i];
        SetScaledSize(b.size, ch);
        b.up[0] = ch.dir[0];
        b.up[1] = ch.dir[2];
        b.up[2] = ch.dir[1];
        // The shared animator first, so that the textures are this frame's.
        if (D_8018D628 != 0 && SceneObjectCatchUp(D_8018D628, D_8018D62C) > 0) Draw(D_8018D628);
    });
}

void func_800A0E2C(u32 channel) {
    WrappedDraw(
        channel,
        [](SceneChannel& ch) {
            LightGlow& g = *GamePtr<LightGlow>(ch.object);
            ToWorld(ch.pos, g.sunDir);
            for (int i = 0; i < 3; ++i) g.colour[i] = ch.params[i];
            g.kind = ch.params[3];
            g.views[0].occluded = ch.scale < 0.95f ? 1 : 0;
        },
        false);
}

void func_800A08C8(u32 channel) {
    WrappedDraw(channel, [](SceneChannel& ch) {
        PlacedDisc& d = *GamePtr<PlacedDisc>(ch.object);
        for (int i = 0; i < 3; ++i) d.envColour[i] = d.primColour[i] = ch.params[i];
        d.facing[0] = s16(2000.0f * ch.dir[0]);
        d.facing[1] = s16(2000.0f * ch.dir[2]);
        d.facing[2] = s16(2000.0f * ch.dir[1]);
        d.scale = 8.0f * ch.scale;
        d.spinPerTick = f32(s8(ch.params[3])) / 64.0f;
    });
}

void func_800A05BC(u32 channel) {
    const SceneChannel& ch = Channel(channel);
    if (!(ch.scale > 1.0f)) return;
    const u32 w = u32(D_8017CA44 - 1), h = u32(D_80173C18 - 1);
    const u32 alpha = u32(s32((ch.scale - 1.0f) * 255.0f)) & 0xFF;
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xE3000A01, 0x00000000);  // one cycle
    EmitCommand(kRenderMode, 0x00504340);  // translucent, no depth
    EmitCommand(0xFCFFFFFF, 0xFFFDF6FB);  // primitive colour
    EmitCommand(kPrimColour, u32(ch.params[0]) << 24 | u32(ch.params[1]) << 16 | u32(ch.params[2]) << 8 | alpha);
    EmitCommand(0xE4000000 | (w << 2) << 12 | (h << 2), 0);
    EmitCommand(0xE1000000, 0);
    EmitCommand(0xF1000000, 0x04000400);
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xE3000A01, 0x00100000);  // two cycles again
}

}  // extern "C"
