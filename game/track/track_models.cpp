// Lit track models of the level objects: type 23 turns about its own axis;
// type 24 rocks a beam on a base, or, when its row asks, spins a rotor.
#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

// Creates, animates and draws three lit models from level rows. Each creation function answers the
// row size whether or not it makes anything, and stores an update and a draw word in the new
// object. The first update looks up the route's light once, then gives way to the update that runs
// from then on. For the turning and rocking models that later update builds the matrices and the
// draw only places them; the rotor builds its own while drawing. The Scratch matrices are shared
// by all three, so nothing left in them may be relied on by a later call.
constexpr s32 kRowSize = 40;
constexpr f32 kDrawRange = 3072.0f;
constexpr s32 kTurningSlot = 27, kRockingSlot = 28;
constexpr u32 kTurningModel = 0x1004D, kRockingModel = 0x1004E, kRotorModel = 0x10066;

constexpr u32 kCall = 0xDE000000, kMatrix = 0xDA380003, kMatrixOnto = 0xDA380001, kLightCount = 0xDB020000;
constexpr u32 kSevenLights = 0x000000A8, kLight = 0xDC08000A;

template <typename F>
u32 CodeWord(F* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}

template <typename T>
T& As(u32 w) {
    return *GamePtr<T>(w);
}
template <typename T>
GameObject& Object(T& o) {
    return *reinterpret_cast<GameObject*>(o.object);
}

// Offsets into a row are in bytes. Copying the bytes out keeps the read valid whatever the row's
// alignment.
s16 RowS16(const u8* row, u32 at) {
    s16 v;
    std::memcpy(&v, row + at, 2);
    return v;
}
s32 RowS32(const u8* row, u32 at) {
    s32 v;
    std::memcpy(&v, row + at, 4);
    return v;
}
void Negate16(u8* row, u32 at) {
    const s16 v = s16(-RowS16(row, at));
    std::memcpy(row + at, &v, 2);
}
void Negate32(u8* row, u32 at) {
    const s32 v = -RowS32(row, at);
    std::memcpy(row + at, &v, 4);
}

// Byte 1 of a row is a bit mask of layouts; one bit in common with the current mask is enough.
bool OnLayout(const u8* row) { return (row[1] & D_80091FD0) != 0; }

// Scales v to length 1: (3, 4, 0) has length 5 and gives (0.6, 0.8, 0). A zero vector comes out as
// zeros instead of being divided by zero.
void Unit(const f32 (&v)[3], f32* out) {
    const f32 l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int c = 0; c < 3; ++c) out[c] = l > 0.0f ? v[c] / l : 0.0f;
}

// The object's place on the route: its ambient colour for both frame
// parities, and the route's vector there into `down` when given.
void Settle(GameObject& o, u32 lightBlock, f32* down) {
    static PositionTracker sTracker;  // in game memory, for the route's words
    static f32 sPoint[3], sDown[3];
    std::memcpy(sPoint, o.pos, sizeof sPoint);
    func_8004EF78(GameWord(sPoint), GameWord(&sTracker), 1);
    func_800F1604(GameWord(&sTracker), GameWord(sPoint), GameWord(sDown));
    if (down != nullptr) std::memcpy(down, sDown, sizeof sDown);
    func_800F1B64(lightBlock, GameWord(&sTracker));
    // The parity is flipped to fill the other set, and flipped back below so that the rest of the
    // frame sees it unchanged.
    D_80091E70 ^= 1;
    func_800F1B64(lightBlock, GameWord(&sTracker));
    D_80091E70 ^= 1;
}

// The light block's set for this parity, as the microcode's seven lights
// and the ambient.
void Lights(GameObject& o, LightBlock& b, s32 parity) {
    func_800EE224(GameWord(&b), o.pos[0], o.pos[1], o.pos[2]);
    const u32 set = GameWord(&b.set[parity & 1]);
    EmitCommand(kLightCount, kSevenLights);
    // The ambient takes the first 8 bytes of a set and the lights follow 16 bytes apart. Light 0
    // goes to index 6 from set + 8, light 6 to index 24 from set + 104, and the ambient last to
    // index 27.
    for (u32 i = 0; i < 7; ++i) EmitCommand(kLight | (6 + 3 * i) << 8, set + 8 + 16 * i);
    EmitCommand(kLight | (6 + 3 * 7) << 8, set);
}

// The model's display list n; 0 when the model is not loaded.
u32 ListOf(u32 model, u32 n) { return model != 0 ? GamePtr<u32>(model)[n] : 0; }

void CallList(u32 list) {
    if (list != 0) EmitCommand(kCall, list);
}

// A float matrix moved by the object's offset from the camera into the next
// pool slot; 0 when the pool is full.
u32 Place(const f32* m, const GameObject& o, const ViewRecord& v) {
    const u32 slot = EmitMatrixSlots(1);
    if (slot != 0)
        func_80056C2C(GameWord(m), slot, o.pos[0] - v.pos[0], o.pos[1] - v.pos[1], o.pos[2] - v.pos[2]);
    return slot;
}

// The row mirrored on a mirrored race: x, the direction's x and, for type
// 24's rows, the up vector's x.
void Mirror(u8* row, bool up) {
    // The row is changed in place, so its x values must be read after this call, not before.
    if (D_80091FCC == 0) return;
    Negate32(row, 8);
    Negate16(row, 2);
    // Only for rows with an up vector at 24. Type 23 keeps a 32-bit scale factor there, which this
    // would corrupt.
    if (up) Negate16(row, 24);
}

// A new lit model at the row's position with its functions; null when the
// heap has no room.
template <typename T>
T* Create(u8* row, bool mirrorUp, u32 update, u32 draw, u16 flags) {
    const u32 w = func_800978BC(sizeof(T));
    // Leaving before Mirror keeps the row untouched when no object is made.
    if (w == 0) return nullptr;
    Mirror(row, mirrorUp);
    T& t = As<T>(w);
    GameObject& o = Object(t);
    o.flags = flags;
    o.update = update;
    o.draw = draw;
    o.cullRadius = kDrawRange;
    for (int c = 0; c < 3; ++c) o.pos[c] = f32(RowS32(row, 8 + 4 * c));
    func_8004E594(GameWord(&t.lights));
    return &t;
}

f32 Scratch[3][16];  // matrix steps, in game memory for the maths calls

// Translations sit in elements 12 to 14, so points are row vectors and a acts before b.
void Product(const f32* a, const f32* b, f32* out) { func_80056EA8(GameWord(a), GameWord(b), GameWord(out)); }

// Rz(tilt) moved to the beam's pivot: the beam's own matrix.
void BeamFrame(f32 tilt, f32* m) {
    // The rotation call fills the whole matrix, so the pivot has to be written after it.
    func_80056980(GameWord(m), tilt);
    m[12] = 0.004807999823242426f;
    m[13] = 463.9420166015625f;
    m[14] = 0.5173810124397278f;
}

// Takes a point on the beam at the given x through m and answers only its height. The statics are
// there because the maths call takes address words.
f32 HeightThrough(const f32* m, f32 x) {
    static f32 sIn[3], sOut[3];
    sIn[0] = x;
    sIn[1] = 196.488037109375f;
    sIn[2] = 0.006371974945068359f;
    func_800576FC(GameWord(m), GameWord(sIn), GameWord(sOut));
    return sOut[1];
}

}  // namespace

extern "C" {

// ---- type 23

s32 func_800E9BB8(u32 rowWord) {
    u8* row = GamePtr<u8>(rowWord);
    if (!OnLayout(row)) return kRowSize;
    D_8017CA50[kTurningSlot] = func_800ABE68(kTurningModel);
    TurningModel* made = Create<TurningModel>(row, false, CodeWord(&func_800E9D94), CodeWord(&func_800E9F00),
                                              OBJ_USE_VIEW_MASK);
    if (made == nullptr) return kRowSize;
    TurningModel& t = *made;
    // Read after Create, which may have mirrored the direction's x in the row.
    const f32 d[3] = {f32(RowS16(row, 2)), f32(RowS16(row, 4)), f32(RowS16(row, 6))};
    Unit(d, t.axis);
    // A provisional up vector, the axis (0, 0, 1) giving (0, 1, 0). The first update replaces it
    // with the route's vector.
    t.up[0] = t.axis[0];
    t.up[1] = t.axis[2];
    t.up[2] = -t.axis[1];
    // Scales are 16.16 fixed point, and the z scale is a further factor on the common one: 131072
    // and 32768 give 2.0 for x and y, and 2.0 * 0.5 = 1.0 for z.
    const f32 s = f32(RowS32(row, 20)) / 65536.0f;
    t.scale[0] = t.scale[1] = s;
    t.scale[2] = s * f32(RowS32(row, 24)) / 65536.0f;
    t.turn = 0.0f;
    t.turnPerTick = f32(RowS32(row, 28)) / 65536.0f;
    t.list = RowS32(row, 32);
    return kRowSize;
}

void func_800E9D94(u32 object, u32) {
    TurningModel& t = As<TurningModel>(object);
    // Replacing the update word makes this run once; the route lookup is not repeated.
    Object(t).update = CodeWord(&func_800E9E38);
    Settle(Object(t), GameWord(&t.lights), t.up);
}

void func_800E9E38(u32 object, u32) {
    TurningModel& t = As<TurningModel>(object);
    GameObject& o = Object(t);
    // Advanced before the visibility test, so the model keeps its place in the turn while no view
    // sees it. Only the matrix work is skipped.
    t.turn += f32(D_8017CC58) * t.turnPerTick;
    func_80097954(object);
    if (o.viewMask == 0) return;
    func_80056980(GameWord(Scratch[0]), t.turn);
    func_80056E5C(GameWord(Scratch[1]), t.scale[0], t.scale[1], t.scale[2]);
    // Spin, then scale, then alignment. The spin is about the model's own z, so it must come
    // before that z is laid along the axis. Scratch[0] is free for the alignment once this product
    // is in Scratch[2].
    Product(Scratch[0], Scratch[1], Scratch[2]);
    func_80058294(GameWord(Scratch[0]), t.axis[0], t.axis[1], t.axis[2], t.up[0], t.up[1], t.up[2]);
    Product(Scratch[2], Scratch[0], t.matrix);
}

void func_800E9F00(u32 viewWord, u32 object, s32 parity) {
    TurningModel& t = As<TurningModel>(object);
    GameObject& o = Object(t);
    Lights(o, t.lights, parity);
    const u32 slot = Place(t.matrix, o, As<ViewRecord>(viewWord));
    // Without a matrix the model must not be called, or it would be drawn with whichever matrix
    // was loaded last.
    if (slot == 0) return;
    EmitCommand(kMatrix, slot);
    EmitCommand(kCall, D_80093B08);
    EmitCommand(kCall, GameWord(D_8014CED8));
    CallList(ListOf(D_8017CA50[kTurningSlot], u32(t.list)));
}

// ---- type 24

s32 func_800EA170(u32 rowWord) {
    u8* row = GamePtr<u8>(rowWord);
    // A non-zero word at 32 selects the rotor, which makes its own layout test.
    if (RowS32(row, 32) != 0) return func_800EA918(rowWord);
    if (!OnLayout(row)) return kRowSize;
    D_8017CA50[kRockingSlot] = func_800ABE68(kRockingModel);
    RockingModel* made = Create<RockingModel>(row, true, CodeWord(&func_800EA30C), CodeWord(&func_800EA5E8),
                                              OBJ_USE_VIEW_MASK);
    if (made == nullptr) return kRowSize;
    RockingModel& r = *made;
    for (int c = 0; c < 3; ++c) {
        // Kept as raw 16-bit components; unlike the other two forms, they reach the alignment call
        // without being normalised here.
        r.dir[c] = RowS16(row, 2 + 2 * c);
        r.up[c] = RowS16(row, 24 + 2 * c);
    }
    r.phase = u16(func_80058940(32768));
    r.scale = f32(RowS32(row, 20)) / 65536.0f;
    r.style = RowS16(row, 30);
    return kRowSize;
}

void func_800EA30C(u32 object, u32) {
    RockingModel& r = As<RockingModel>(object);
    Object(r).update = CodeWord(&func_800EA3B0);
    // No vector is asked for: this model keeps the up vector of its row.
    Settle(Object(r), GameWord(&r.lights), nullptr);
}

void func_800EA3B0(u32 object, u32) {
    RockingModel& r = As<RockingModel>(object);
    GameObject& o = Object(r);
    // The phase wraps at 65536, so at 512 a tick a full rock takes 128 ticks.
    r.phase = u16(r.phase + 512 * D_8017CC58);
    // The factor is 15 / 32768: a value of 16384 tilts by 7.5, and the largest s16 by just under
    // 15.
    r.tilt = f32(func_8007B768(r.phase)) * 0.000457763671875f;
    func_80097954(object);
    if (o.viewMask == 0) return;
    func_80056E5C(GameWord(Scratch[0]), r.scale, r.scale, r.scale);
    func_80058294(GameWord(Scratch[1]), f32(r.dir[0]), f32(r.dir[1]), f32(r.dir[2]), f32(r.up[0]), f32(r.up[1]),
                  f32(r.up[2]));
    // Part 0, the scaled and aligned base, comes first because the other three parts are
    // multiplied onto it.
    Product(Scratch[0], Scratch[1], r.parts[0]);
    BeamFrame(r.tilt, Scratch[2]);
    Product(Scratch[2], r.parts[0], r.parts[1]);
    // Each end: the beam point whose height it takes, and its own x.
    const f32 ends[2][2] = {{-481.1019287109375f, -481.09710693359375f}, {479.93853759765625f, 479.943359375f}};
    // The ends are only translated, so they stay upright and rise and fall with the beam. With the
    // beam level both heights are about 463.94 + 196.49 = 660.43, before the base's scale.
    for (int e = 0; e < 2; ++e) {
        const f32 y = HeightThrough(Scratch[2], ends[e][0]);
        func_80056A90(GameWord(Scratch[0]), ends[e][1], y, 0.5237529873847961f);
        Product(Scratch[0], r.parts[0], r.parts[2 + e]);
    }
}

void func_800EA5E8(u32 viewWord, u32 object, s32 parity) {
    RockingModel& r = As<RockingModel>(object);
    GameObject& o = Object(r);
    const ViewRecord& v = As<ViewRecord>(viewWord);
    Lights(o, r.lights, parity);
    EmitCommand(kCall, D_80093B08);
    EmitCommand(kCall, GameWord(D_8014CF00));
    // Style 1 leaves out the base, part 0.
    const s32 first = r.style == 1 ? 1 : 0;
    // All slots are taken in one request, so the model is drawn whole or not at all. Slots lie 128
    // bytes apart: with style 1 three are taken, and part 3 uses slots + 256.
    const u32 slots = EmitMatrixSlots(4 - first);
    if (slots == 0) return;
    for (s32 k = first; k < 4; ++k) {
        const u32 slot = slots + 128u * u32(k - first);
        func_80056C2C(GameWord(r.parts[k]), slot, o.pos[0] - v.pos[0], o.pos[1] - v.pos[1], o.pos[2] - v.pos[2]);
    }
    for (s32 k = first; k < 4; ++k) {
        EmitCommand(kMatrix, slots + 128u * u32(k - first));
        // Lists 0 and 1 are the base and the beam; both ends share list 2.
        CallList(ListOf(D_8017CA50[kRockingSlot], u32(k < 2 ? k : 2)));
    }
}

// ---- the rotor form

s32 func_800EA918(u32 rowWord) {
    u8* row = GamePtr<u8>(rowWord);
    if (!OnLayout(row) || D_80173C28 > 2) return kRowSize;
    D_801605B0 = func_800ABE68(kRotorModel);
    // Made without the view mask flag; neither the update nor the draw of this form looks at the
    // mask.
    RotorModel* made = Create<RotorModel>(row, true, CodeWord(&func_800EAB20), CodeWord(&func_800EABCC), 0);
    if (made == nullptr) return kRowSize;
    RotorModel& r = *made;
    const f32 d[3] = {f32(RowS16(row, 2)), f32(RowS16(row, 4)), f32(RowS16(row, 6))};
    const f32 u[3] = {f32(RowS16(row, 24)), f32(RowS16(row, 26)), f32(RowS16(row, 28))};
    Unit(d, r.dir);
    // The up vector must have length 1, since the draw multiplies it by a distance.
    Unit(u, r.up);
    r.scale = f32(RowS32(row, 20)) / 65536.0f;
    return kRowSize;
}

void func_800EAB20(u32 object, u32) {
    RotorModel& r = As<RotorModel>(object);
    Object(r).update = CodeWord(&func_800EABC4);
    Settle(Object(r), GameWord(&r.lights), nullptr);
}

// Nothing to advance: the rotor's angle is worked out in the draw.
void func_800EABC4(u32, u32) {}

void func_800EABCC(u32 viewWord, u32 object, s32 parity) {
    RotorModel& r = As<RotorModel>(object);
    GameObject& o = Object(r);
    const ViewRecord& v = As<ViewRecord>(viewWord);
    EmitCommand(kCall, D_80093B08);
    EmitCommand(0xD9FFFFFF, 0x00020000);
    EmitCommand(0xD7000002, 0x80008000);
    Lights(o, r.lights, parity);
    func_80056E5C(GameWord(Scratch[0]), r.scale / 3.0f, r.scale / 3.0f, r.scale / 3.0f);
    func_80058294(GameWord(Scratch[1]), r.dir[0], r.dir[1], r.dir[2], r.up[0], r.up[1], r.up[2]);
    Product(Scratch[0], Scratch[1], Scratch[2]);
    const u32 base = EmitMatrixSlots(1);
    if (base == 0) return;
    // The model is raised along its own up vector, in proportion to its size: a scale of 1.5 lifts
    // it by 240.
    const f32 lift = r.scale * 160.0f;
    func_80056C2C(GameWord(Scratch[2]), base, o.pos[0] + r.up[0] * lift - v.pos[0],
                  o.pos[1] + r.up[1] * lift - v.pos[1], o.pos[2] + r.up[2] * lift - v.pos[2]);
    EmitCommand(kMatrix, base);
    CallList(ListOf(D_801605B0, 0));
    // The angle depends on D_80091E74 alone, with no state in the object, so all rotors turn in
    // step.
    func_800568E8(GameWord(Scratch[0]), -4.0f * f32(D_80091E74));
    Scratch[0][12] = 5.821837902069092f;
    Scratch[0][13] = 1107.9866943359375f;
    Scratch[0][14] = 45.03483963012695f;
    const u32 rotor = EmitMatrixSlots(1);
    // The base has already been drawn by now; a full pool costs only the rotor.
    if (rotor == 0) return;
    // No camera offset here: this matrix is multiplied onto the base's, which already holds the
    // place, alignment and scale.
    func_80057884(GameWord(Scratch[0]), rotor);
    EmitCommand(kMatrixOnto, rotor);
    CallList(ListOf(D_801605B0, 1));
}

}  // extern "C"
