// The Phosphor Flare: a white sphere at the launch point that grows from 0.5
// to 40 over 32 ticks while it fades, washing every other racer's screen
// white by distance. It moves nothing and hurts nobody.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/weapons/item_effects.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

constexpr s16 kFlareType = 27;
constexpr f32 kAgeEnd = 4096.0f, kAgeStep = 128.0f;
constexpr f32 kBirthScale = 0.5f, kEndScale = 40.0f, kWashPerScale = 40.0f;
constexpr s32 kSphereModel = 16, kSphereList = 3;
constexpr s32 kCommands = 6;

EffectSlot& Slot(u32 word) { return *GamePtr<EffectSlot>(word); }

alignas(8) f32 sScale[16];  // in game memory, for the matrix helpers

}  // namespace

extern "C" {

void func_8012A7FC(u32 racer, u32 point) {
    const u32 record = func_800FF954(kFlareType);
    if (record == 0) return;
    EffectSlot& e = Slot(record);
    FlareWork& w = WorkOf<FlareWork>(e);
    e.drawFlags = 1;
    e.update = EffectCode(&func_8012A898);
    e.draw = EffectCode(&func_8012A980);
    const f32* at = GamePtr<f32>(point);
    for (int i = 0; i < 3; ++i) e.pos[i] = at[i];
    w.owner = racer;
    w.scale = 1.0f;
    w.age = 0.0f;
    func_8005E004(racer, 54);
}

void func_8012A898(u32 record, u32 /*previous*/) {
    EffectSlot& e = Slot(record);
    FlareWork& w = WorkOf<FlareWork>(e);
    w.age += kAgeStep * f32(D_8017CC58);
    const bool done = w.age > kAgeEnd;
    if (done) w.age = kAgeEnd;
    w.scale = func_80058A00(kBirthScale, kEndScale, w.age);
    func_8012A2CC(w.owner, GameWord(e.pos), w.scale * kWashPerScale);
    func_800FFAFC(record);
    // The last frame still washes at the full radius; the pool frees the
    // record in this same pass, so it is never drawn.
    if (done) func_800FFC78(record, 0);
}

void func_8012A980(u32 viewRecord, u32 record, s32 /*parity*/) {
    EffectSlot& e = Slot(record);
    const FlareWork& w = WorkOf<FlareWork>(e);
    const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
    e.displayList = SubListEnd();
    const u32 at = EmitData(8u * kCommands);
    if (at == 0) return;
    const u32 matrix = EmitMatrixSlots(1);
    SubList list(at, kCommands);
    e.displayList = at;
    if (matrix != 0) {
        func_80056E5C(GameWord(sScale), w.scale, w.scale, w.scale);
        func_80056C2C(GameWord(sScale), matrix, e.pos[0] - view.pos[0], e.pos[1] - view.pos[1],
                      e.pos[2] - view.pos[2]);
        list.Put(kSubMatrixLoad, matrix);
        list.Put(kSubCallList, D_80093B08);
        list.Put(kSubCallList, GameWord(D_8015CEF8));
        const s32 a = s32(w.age);
        list.Put(kSubPrimColour, 0xFFFFFF00u | (u32((255 * (4096 - a)) >> 12) & 0xFF));
        list.Put(kSubCallList, EffectModelList(kSphereModel, kSphereList));
    }
    list.Put(kSubEndList, 0);
}

}  // extern "C"
