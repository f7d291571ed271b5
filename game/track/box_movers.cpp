// Lit models that move on their own inside a box row's box, for scenery
// life: a slow drifter, a flapping flyer and hovering craft that head for
// random points of the box's floor and bob above it.
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/track/box_draw.h"
#include "game/track/track.h"
#include "game/track/object_vectors.h"
#include "game/track/track_objects.h"
#include "port/romdata/romdata.h"
#include "zp2_data.h"

namespace {

constexpr u32 kDrifterModel = 0x10062, kFlyerModel = 0x10063;
constexpr u32 kCraftModels[2] = {0x10061, 0x10069};
constexpr f32 kCraftScale[2] = {0.035f, 0.65f};
constexpr f32 kStopDistance2 = 800.0f;

using namespace objvec;

f32 Frame() { return f32(D_80091E74); }

// The box fields every mover keeps after its header: corner, axes, sizes.
template <typename T>
T* Spawn(u32 rowWord, u32 update, u32 draw) {
    T* m = BoxObject<T>(rowWord, update, draw);
    if (m != nullptr) BoxCorner(rowWord, m->corner);
    return m;
}

template <typename T>
Vec3 InBox(const T& m, f32 a, f32 b, f32 c) {
    return L(m.corner) + a * L(m.axis[0]) + b * L(m.axis[1]) + c * L(m.axis[2]);
}

// A model's table of display lists; 0 when the model is not loaded.
u32 ListOf(u32 model, s32 k) { return model != 0 ? GamePtr<u32>(model)[k] : 0; }

// The two parts of a flyer or craft, turned w and -w degrees about z.
void Parts(u32 model, f32 w) {
    if (!BoxRoll(w)) return;
    EmitCommand(kBoxCall, ListOf(model, 1));
    EmitCommand(kBoxPopMatrix, 0x00000040);
    if (!BoxRoll(-w)) return;
    EmitCommand(kBoxCall, ListOf(model, 2));
}

}  // namespace

extern "C" {

// ---- Sub-kind 0: the drifting model

s32 func_80147390(u32 rowWord) {
    DriftingModel* m = Spawn<DriftingModel>(rowWord, CodeWord(&func_8014745C), CodeWord(&func_80147620));
    if (m == nullptr) return 0;
    S(m->h.pos, L(m->corner));
    S(m->heading, L(m->axis[0]));
    S(m->up, L(m->axis[2]));
    D_8016C1A8 = ListOf(func_800ABE68(kDrifterModel), 0);
    return 0;
}

void func_8014745C(u32 self, u32 /*previous*/) {
    DriftingModel& m = *GamePtr<DriftingModel>(self);
    const f32 f = Frame();
    const f32 a = (0.5f * std::sin(f * 0.0125f) + 0.5f) * m.size[0];
    const f32 b = (0.5f * std::cos(f * 0.0125f) + 0.5f) * m.size[1];
    const f32 c = (0.5f * std::sin(f * 0.004f) + 0.5f) * m.size[2];
    const Vec3 now = InBox(m, a, b, c);
    S(m.heading, SafeUnit(now - L(m.h.pos)));
    S(m.up, SafeUnit(L(m.axis[2])));
    S(m.h.pos, now);
}

void func_80147620(u32 viewWord, u32 self, s32 /*parity*/) {
    const ViewRecord& v = *GamePtr<ViewRecord>(viewWord);
    DriftingModel& m = *GamePtr<DriftingModel>(self);
    if (v.eventView != 0) return;
    BoxLitSetUp();
    BoxOriented(0.75f, -1.0f * L(m.heading), L(m.up));
    if (!BoxLoad(L(m.h.pos) - L(v.pos))) return;
    EmitCommand(kBoxCall, D_8016C1A8);
    EmitCommand(kBoxPipeSync, 0);
}

// ---- Sub-kind 1: the flapping flyer

s32 func_80147870(u32 rowWord) {
    FlappingFlyer* m = Spawn<FlappingFlyer>(rowWord, CodeWord(&func_80147910), CodeWord(&func_80147AC8));
    if (m == nullptr) return 0;
    S(m->h.pos, L(m->corner));
    S(m->previous, L(m->corner));
    D_8016C1AC = func_800ABE68(kFlyerModel);
    return 0;
}

void func_80147910(u32 self, u32 /*previous*/) {
    FlappingFlyer& m = *GamePtr<FlappingFlyer>(self);
    // Flyers of one track keep out of step by their place in memory.
    const f32 f = Frame() + f32(zp2_pc_to_n64(&m) & 0xFFFF);
    S(m.previous, L(m.h.pos));
    const f32 a = (2.0f * std::sin(f * 0.017857144f) + std::sin(f * 0.016393442f) + 3.0f) / 6.0f * m.size[0];
    const f32 b = (2.0f * std::cos(f * 0.017857144f) + std::cos(f * 0.01369863f) + 3.0f) / 6.0f * m.size[1];
    const f32 c = (std::sin(f * 0.02631579f) + 1.0f) * 0.5f * m.size[2];
    S(m.h.pos, InBox(m, a, b, c));
}

void func_80147AC8(u32 viewWord, u32 self, s32 /*parity*/) {
    const ViewRecord& v = *GamePtr<ViewRecord>(viewWord);
    FlappingFlyer& m = *GamePtr<FlappingFlyer>(self);
    if (v.eventView != 0) return;
    const f32 w = 15.0f * std::sin(Frame() * 0.05263158f);
    const Vec3 d = SafeUnit(L(m.previous) - L(m.h.pos));
    BoxLitSetUp();
    EmitCommand(kBoxCombine, 0xFFFFF238);
    BoxOriented(0.15f, d, L(m.axis[2]));
    if (!BoxLoad(L(m.h.pos) - L(v.pos))) return;
    EmitCommand(kBoxCall, ListOf(D_8016C1AC, 0));
    Parts(D_8016C1AC, w);
    EmitCommand(kBoxPipeSync, 0);
}

// ---- Sub-kinds 2 and 3: hovering craft

s32 func_80147E9C(u32 rowWord, s32 variant) {
    const s32 k = variant == 0 ? 0 : 1;
    HoverCraft* m = Spawn<HoverCraft>(rowWord, CodeWord(&func_80147FA0), CodeWord(&func_80148348));
    if (m == nullptr) return 0;
    m->variant = k;
    S(m->h.pos, L(m->corner));
    S(m->target, L(m->corner));
    S(m->ground, L(m->corner));
    S(m->heading, L(m->axis[0]));
    m->height = 0.0f;
    m->targetHeight = 0.0f;
    (k == 0 ? D_8016C1B0 : D_8016C1B4) = func_800ABE68(kCraftModels[k]);
    return 0;
}

void func_80147FA0(u32 self, u32 /*previous*/) {
    HoverCraft& m = *GamePtr<HoverCraft>(self);
    const f32 ticks = f32(D_8017CC58);
    Vec3 to = L(m.target) - L(m.ground);
    if (func_80058940(256) < 3) {
        const f32 a = f32(func_80058940(256)) * m.size[0] / 256.0f;
        const f32 b = f32(func_80058940(256)) * m.size[1] / 256.0f;
        S(m.target, InBox(m, a, b, 0.0f));
        to = L(m.target) - L(m.ground);
    }
    if (Dot(to, to) > kStopDistance2) {
        const f32 f = 0.05f * ticks;
        S(m.heading, SafeUnit(f * SafeUnit(to) + (1.0f - f) * L(m.heading)));
        S(m.ground, L(m.ground) + (20.0f * ticks) * L(m.heading));
    }
    if (func_80058940(256) < 15)
        m.targetHeight = (f32(func_80058940(256)) / 512.0f + 0.25f) * m.size[2];
    if (std::fabs(m.height - m.targetHeight) > 8.0f) m.height += m.height < m.targetHeight ? 8.0f : -8.0f;
    const f32 lift = m.height + 0.25f * m.size[2] * std::sin(Frame() / 96.0f);
    S(m.h.pos, L(m.ground) + lift * L(m.axis[2]));
}

void func_80148348(u32 viewWord, u32 self, s32 /*parity*/) {
    const ViewRecord& v = *GamePtr<ViewRecord>(viewWord);
    HoverCraft& m = *GamePtr<HoverCraft>(self);
    if (v.eventView != 0) return;
    const s32 k = m.variant == 0 ? 0 : 1;
    const u32 model = k == 0 ? D_8016C1B0 : D_8016C1B4;
    // The sine of the frame count taken as radians: a fast flutter.
    const f32 s = 25.0f * std::sin(Frame());
    BoxLitSetUp();
    EmitCommand(kBoxCombine, 0xFFFFF238);
    BoxOriented(kCraftScale[k], -1.0f * L(m.heading), L(m.axis[2]));
    if (!BoxLoad(L(m.h.pos) - L(v.pos))) return;
    EmitCommand(kBoxCall, ListOf(model, 0));
    EmitCommand(kBoxPipeSync, 0);
    EmitCommand(0xE200001C, 0xC81049D8);
    EmitCommand(0xFC121BFF, 0xFFFFFE38);
    EmitCommand(0xFB000000, 0x00000080);
    Parts(model, s);
    EmitCommand(kBoxPipeSync, 0);
}

}  // extern "C"
