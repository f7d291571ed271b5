// The racers' vehicles in a race view: a bike as the skinned bike-and-rider
// model or as three rigid parts with level of detail and animated textures, a
// special vehicle from its own record, and the pulsing shell round the
// viewer's own bike. Positions are camera-relative (the view's projection has
// the eye at the origin).
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "port/ultra/mtx.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

constexpr u32 kPipeSync = 0xE7000000, kCall = 0xDE000000, kEnd = 0xDF000000, kRenderMode = 0xE200001C;
constexpr u32 kLoadModelView = 0xDA380003, kMultiplyModelView = 0xDA380001;
constexpr u32 kPrimColour = 0xFA000000, kEnvColour = 0xFB000000, kTileSize = 0xF2000000;
constexpr u32 kOpaqueCombine[2] = {0xFC127FFF, 0xFFFFF238}, kFadeCombine[2] = {0xFC1217FF, 0xFFFFFE38};
// The distance between matrix slots: a vehicle's three parts use slots, slots + 128 and slots +
// 256.
constexpr u32 kSlotBytes = 128;

struct V3 {
    f32 x, y, z;
};
V3 Load(const f32* p) { return {p[0], p[1], p[2]}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// A sub-list in the frame's dynamic data, bounded by the room taken for it.
class SubList {
public:
    // The whole room is taken at once, eight bytes a command, and the capacity must count the end
    // command too. Without room at_ stays 0, which turns Put and Close into no-ops.
    explicit SubList(s32 capacity) : at_(EmitData(u32(capacity) * 8)), capacity_(capacity) {}
    void Put(u32 w0, u32 w1) {
        if (at_ == 0 || count_ >= capacity_ - 1) return;  // the end always fits
        u32* c = GamePtr<u32>(at_ + 8 * u32(count_++));
        c[0] = w0;
        c[1] = w1;
    }
    // Ends the list; answers its address (0 when the data had no room).
    u32 Close() {
        if (at_ == 0) return 0;
        u32* c = GamePtr<u32>(at_ + 8 * u32(count_));
        c[0] = kEnd;
        c[1] = 0;
        return at_;
    }

private:
    u32 at_;
    s32 capacity_;
    s32 count_ = 0;
};

void Segment(u32 n, u32 list) {
    // A list of 0 leaves the segment as it was.
    if (list != 0) EmitCommand(0xDB060000 | n << 2, list);
}

// A fixed-point part matrix: oriented along dir with the up vector, at the
// camera-relative place.
void PartMatrix(u32 slot, V3 dir, V3 up, V3 at, f32 out[4][4]) {
    func_80058294(GameWord(out), dir.x, dir.y, dir.z, up.x, up.y, up.z);
    // Set after func_80058294 has filled the matrix and before func_80057884 writes it to the
    // slot, or the slot would lack the place.
    out[3][0] = at.x;
    out[3][1] = at.y;
    out[3][2] = at.z;
    func_80057884(GameWord(out), slot);
}

// Uses only the upper three rows, so the vector is turned but not moved by the matrix's
// translation.
V3 RotateBy(V3 v, const f32 m[4][4]) {
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

void Lights(u32 block) {
    EmitCommand(0xD9FFFFFF, 0x00020000);  // lighting on
    // Each light takes 24 bytes on the receiving side, and 7 * 24 is 0xA8.
    EmitCommand(0xDB020000, 0xA8);  // seven lights
    // In the block the ambient fills the first 8 bytes and the lights follow 16 bytes apart. Their
    // destinations step by 3, from 0x06, which puts the ambient at 0x06 + 7 * 3 = 0x1B.
    for (u32 i = 0; i < 7; ++i) EmitCommand(0xDC08060A + 0x300 * i, block + 8 + 16 * i);
    EmitCommand(0xDC081B0A, block);  // the ambient
}

// Look-at lighting towards the vehicle; the 26th vehicle of a frame goes
// without (the records are used up).
void LookAt(V3 to, const ViewRecord& v) {
    const u32 record = EmitLookAt();
    if (record == 0) return;
    static u32 sMatrix[16];
    // The eye is the origin because to is already camera-relative. Only the record is used
    // afterwards; the matrix is a by-product.
    func_8007A6D8(sMatrix, GamePtr<void>(record), 0.0f, 0.0f, 0.0f, to.x, to.y, to.z, v.up[0], v.up[1], v.up[2]);
    EmitCommand(0xDC08000A, record);
    EmitCommand(0xDC08030A, record + 16);
}

// The texture shift with the depth of a point under the view's own look-at.
u32 DepthShiftList(V3 point, const ViewRecord& v) {
    // The direction from the eye to its target; its length is divided out below, and a length of 0
    // gives a depth of 0.
    V3 f = Load(v.lookAt) - Load(v.pos);
    const f32 n = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    const V3 p = point - Load(v.pos);
    // The look-at's z axis points from the target back to the eye.
    const f32 z = n > 0.0f ? -(p.x * f.x + p.y * f.y + p.z * f.z) / n : 0.0f;
    // Three commands and the end.
    SubList s(4);
    s.Put(kPipeSync, 0);
    s.Put(0xD7000002, 0x10000800);
    // A point 320 units ahead has z = -320, which with no travel gives a shift of 20. The mask
    // keeps the value in its twelve bits, so a large or negative shift wraps and leaves the
    // command byte alone.
    s.Put(kTileSize | (u32(Zp2FloatToS32((z + v.forwardTravel) * -0.0625f)) & 0xFFF) << 12, 0);
    return s.Close();
}

// A palette and the frame of an animated texture the selector picks.
u32 AnimatedTextureList(u32 palette, u32 frames, f32 selector, f32 scroll) {
    // Sixteen commands and the end; one added here needs a larger capacity, or Put drops the last.
    SubList s(17);
    s.Put(kPipeSync, 0);
    // Without a palette the list is just a sync and the end, which still gives the segment
    // something valid to call.
    if (palette != 0) {
        s.Put(0xFD100000, palette);
        s.Put(0xE8000000, 0);
        s.Put(0xF5000110, 0x07000000);
        s.Put(0xE6000000, 0);
        s.Put(0xF0000000, 0x0703C000);
        s.Put(kPipeSync, 0);
        // The selector picks one of four frames, and bits and d go with it: 40 takes the frame at
        // 0x200 with bits 0 and halves the scroll.
        const u32 offset = selector <= 16.0f ? 0 : selector <= 31.0f ? 0x100 : selector <= 47.0f ? 0x200 : 0x300;
        const u32 bits = selector <= 31.0f ? 0xF : selector <= 47.0f ? 0 : 1;
        const f32 d = selector <= 31.0f ? 1.0f : selector <= 47.0f ? 2.0f : 4.0f;
        s.Put(0xFD100000, frames + offset);
        s.Put(0xF51000C0, 0x07010050 + bits);
        s.Put(0xE6000000, 0);
        s.Put(0xF3000000, 0x0707F400);
        s.Put(kPipeSync, 0);
        s.Put(0xF50004C0, 0x01010050 | bits);
        s.Put(kTileSize, 0x0107C03C);
        s.Put(kTileSize | (u32(Zp2FloatToS32(scroll / d)) & 0xFFF) << 12, 0x01000000);
        s.Put(0xFC113280, 0xFFFFFFF8);
    }
    return s.Close();
}

u32 CombineList(s32 fade) {
    SubList s(3);
    s.Put(kPipeSync, 0);
    const u32* c = fade >= 255 ? kOpaqueCombine : kFadeCombine;
    s.Put(c[0], c[1]);
    return s.Close();
}

struct Parts {
    u32 list[3];
    s32 count;  // 3, or 1 (the single part with the first matrix)
};

// Part i goes with matrix slot i. Each matrix is loaded, not multiplied, so no part depends on the
// one before; a part without a list is skipped.
void DrawParts(u32 slots, const Parts& p) {
    for (s32 i = 0; i < p.count; ++i) {
        EmitCommand(kLoadModelView, slots + kSlotBytes * u32(i));
        if (p.list[i] != 0) EmitCommand(kCall, p.list[i]);
    }
}

// The rigid passes: a depth pre-pass while fading, then the colour pass
// (decal against it while fading), nothing of it when wholly faded.
void RigidPasses(u32 slots, const Parts& p, s32 fade) {
    // fade runs from 0, fully visible, to 255, gone. Only values in between need the extra depth
    // pass.
    const bool fading = fade > 0 && fade < 255;
    if (fading) {
        EmitCommand(kPipeSync, 0);
        EmitCommand(kRenderMode, 0x1F1A3078);
        EmitCommand(0xFCFFFFFF, 0xFFFFF238);
        DrawParts(slots, p);
    }
    EmitCommand(kPipeSync, 0);
    EmitCommand(kRenderMode, fading ? 0x0C184DD8 : 0xC8103078);
    if (fade < 255) {
        EmitCommand(kPipeSync, 0);
        // The alpha is what fade leaves: 55 gives 200, and a negative fade counts as 0 and gives
        // 255.
        EmitCommand(kPrimColour, 0xFFFFFF00 | (u32(255 - (fade < 0 ? 0 : fade)) & 0xFF));
        EmitCommand(kFadeCombine[0], kFadeCombine[1]);
        DrawParts(slots, p);
    }
}

// Answers a row from 0 to 12; a player outside 0 to 7 or one without a profile gets row 0.
s32 ProfileRow(s32 player) {
    if (player < 0 || player > 7) return 0;
    const u32 profile = D_80182EA8.setup.players[player];
    if (profile == 0) return 0;
    // The row is a saved word: the console's remainder of a negative one
    // indexed before the model table.
    const s32 row = GamePtr<const s32>(profile)[2] % 13;
    // A remainder of -3 becomes row 10.
    return row < 0 ? row + 13 : row;
}

// The shell's eased pulse phase.
f32 Ease(f32 p) {
    // Maps 0..1 onto itself, fast at both ends and slow in the middle; both halves meet at 0.5. A
    // p of 0.125 gives 0.0625 + 0.125 = 0.1875. Outside 0..1 a root would be taken of a negative
    // number.
    return p < 0.5f ? 0.5f * p + 0.25f * std::sqrt(2.0f * p) : 0.5f * p - 0.25f * std::sqrt(2.0f - 2.0f * p) + 0.5f;
}

void ShellMatrix(f32 sx, f32 sy, f32 sz, V3 dir, const ViewRecord& v, V3 at) {
    const u32 slot = EmitMatrixSlots(1);
    if (slot == 0) return;
    static f32 sScale[4][4], sTurn[4][4];
    func_80056E5C(GameWord(sScale), sx, sy, sz);
    func_80058294(GameWord(sTurn), dir.x, dir.y, dir.z, v.up[0], v.up[1], v.up[2]);
    func_80056EA8(GameWord(sScale), GameWord(sTurn), GameWord(sTurn));
    // The place goes in after the product, so the scaling leaves it alone.
    sTurn[3][0] = at.x;
    sTurn[3][1] = at.y;
    sTurn[3][2] = at.z;
    func_80057884(GameWord(sTurn), slot);
    EmitCommand(kLoadModelView, slot);
}

// The colour is fixed and only the low byte, the alpha, varies.
u32 ShellColour(f32 alpha) { return 0xA0C0E000 | (u32(Zp2FloatToS32(alpha)) & 0xFF); }

}  // namespace

extern "C" {

// Draws one bike. Part matrices and lighting are shared by both kinds of model; a kind of 0 then
// takes the skinned path, any other the rigid one.
void func_80069A60(u32 racer, u32 view, s32 fade, u32 lights, s32 level, s32 player, f32 scroll, f32 selector) {
    const RacerState& r = *GamePtr<const RacerState>(racer);
    const ViewRecord& v = *GamePtr<const ViewRecord>(view);
    if (r.model == 0) return;
    const VehicleModel& m = *GamePtr<const VehicleModel>(r.model);
    const u32 slots = EmitMatrixSlots(3);
    // Checked before any command is written, so a bike without matrix room leaves the list
    // untouched.
    if (slots == 0) return;
    const V3 e = Load(v.pos), u = Load(r.up);
    const V3 p16 = Load(r.frontPoint), p28 = Load(r.rearPoint), p52 = Load(r.rearPoint2);
    static f32 sPart[3][4][4];
    PartMatrix(slots, p16 - p52, u, p52 - e, sPart[0]);
    // The pivot is carried by the first part's rotation, and the second part is aimed from the
    // rear point at the result. The first matrix must therefore be built before the second.
    const V3 q = RotateBy(Load(m.pivot), sPart[0]);
    PartMatrix(slots + kSlotBytes, (q + p52) - p28, u, p28 - e, sPart[1]);
    PartMatrix(slots + 2 * kSlotBytes, p16 - p28, u, p16 - e, sPart[2]);

    Lights(lights);
    LookAt(p28 - e, v);

    if (m.kind == 0) {
        const bool arena = player >= 0 && player < 8 && D_80170880[player].vehicleKind == 1;
        // The skinned model needs one matrix for the whole bike, so the second slot, filled above,
        // is written over with the model's own placement and multiplied onto the first.
        func_8007BA28(GamePtr<void>(slots + kSlotBytes), 180.0f, 180.0f, 0.0f, 0.2f,
                      (m.frontPoint[0] - m.rearPoint[0]) / 2.0f, (m.frontPoint[1] - m.rearPoint[1]) / 2.0f - 16.0f,
                      (m.frontPoint[2] - m.rearPoint[2]) / 2.0f + (arena ? 64.0f : 0.0f));
        EmitCommand(kLoadModelView, slots);
        EmitCommand(kMultiplyModelView, slots + kSlotBytes);
        EmitCommand(kPipeSync, 0);
        // At 255 and above nothing is drawn. In between, the environment alpha is what fade
        // leaves, so 100 gives 155.
        if (fade < 255) {
            if (fade <= 0) {
                EmitCommand(kRenderMode, 0xC8103078);
                EmitCommand(kOpaqueCombine[0], kOpaqueCombine[1]);
            } else {
                EmitCommand(kRenderMode, 0xC81049D8);
                EmitCommand(0xFC121BFF, 0xFFFFFE38);
                EmitCommand(kEnvColour, u32(255 - fade) & 0xFF);
            }
            EmitCommand(0xE3001001, 0x8000);  // palette RGBA16
            func_800AE674(ProfileRow(player), r.riderAnim, r.riderAnimTime, player);
        }
        EmitCommand(kPipeSync, 0);
        return;
    }

    // The segments are set before RigidPasses calls the parts, so that lists going through them
    // find this bike's values.
    Segment(4, DepthShiftList(Load(r.position), v));
    // Models from 13 on have an entry of their own in the table, counted from 0: model 15 uses
    // entry 2, set as segment 8.
    if (r.modelIndex >= 13 && D_80173C70 != 0)
        EmitCommand(0xDB060020, GamePtr<const u32>(D_80173C70)[r.modelIndex - 13]);
    Segment(6, AnimatedTextureList(m.palette, m.frames, selector, scroll));
    Segment(7, CombineList(fade));
    // Falls back to what the model has: without reduced[1] every level draws the full model, and
    // without reduced[0] level 2 draws as level 1.
    const s32 k = level <= 0 ? 0 : level == 1 ? (m.reduced[1] != 0 ? 1 : 0)
                                          : (m.reduced[1] == 0 ? 0 : m.reduced[0] != 0 ? 2 : 1);
    // On this path m.kind is not 0 and serves as the first part's display list.
    const Parts parts = k == 0   ? Parts{{m.kind, m.parts[0], m.parts[1]}, 3}
                        : k == 1 ? Parts{{m.kind, m.reduced[1], m.reduced[2]}, 3}
                                 : Parts{{m.reduced[0], m.reduced[1], m.reduced[2]}, 3};
    RigidPasses(slots, parts, fade);
    EmitCommand(kPipeSync, 0);
}

// The rigid path of func_80069A60 for an ArenaBody, whose three parts each have a front and a rear
// point of their own, so no pivot is needed.
void func_8006AE78(u32 record, u32 view, s32 fade, u32 lights, s32 level, s32) {
    const ArenaBody& s = *GamePtr<const ArenaBody>(record);
    const ViewRecord& v = *GamePtr<const ViewRecord>(view);
    if (s.module == 0) return;
    const VehicleModel& m = *GamePtr<const VehicleModel>(s.module);
    const u32 slots = EmitMatrixSlots(3);
    if (slots == 0) return;
    const V3 e = Load(v.pos), u = Load(s.up);
    static f32 sPart[3][4][4];
    const V3 front = Load(s.frontWheel), rear = Load(s.rearWheel);
    PartMatrix(slots, front - rear, u, rear - e, sPart[0]);
    PartMatrix(slots + kSlotBytes, Load(s.frontA) - Load(s.rearA), u, Load(s.rearA) - e, sPart[1]);
    PartMatrix(slots + 2 * kSlotBytes, Load(s.frontB) - Load(s.rearB), u, Load(s.rearB) - e, sPart[2]);

    Lights(lights);
    LookAt(rear - e, v);
    if (m.specialPalette == 0) {
        // Without a palette nothing is animated, yet all four segments still get a list; one
        // combine list serves three of them.
        const u32 combine = CombineList(fade);
        Segment(4, combine);
        Segment(8, combine);
        Segment(6, AnimatedTextureList(0, 0, 0.0f, 0.0f));
        Segment(7, combine);
    } else {
        Segment(4, DepthShiftList(rear, v));
        // The body's travel words are its two textures' frame selectors and scrolls.
        Segment(6, AnimatedTextureList(m.specialPalette, m.palette, s.travelA, s.totalA));
        // Here m.palette is passed as the frames' address and m.specialPalette as the palette,
        // unlike in func_80069A60. Each texture has its own selector and scroll.
        Segment(8, AnimatedTextureList(m.specialPalette, m.palette, s.travelB, s.totalB));
        Segment(7, CombineList(fade));
    }
    // The level is taken as given, with no fallback for absent lists; above 2 the single part is
    // drawn with the first matrix alone.
    const Parts parts = level <= 0   ? Parts{{m.kind, m.parts[0], m.parts[1]}, 3}
                        : level == 1 ? Parts{{m.kind, m.reduced[1], m.reduced[2]}, 3}
                        : level == 2 ? Parts{{m.reduced[0], m.reduced[1], m.reduced[2]}, 3}
                                     : Parts{{m.single, 0, 0}, 1};
    RigidPasses(slots, parts, fade);
    EmitCommand(kPipeSync, 0);
}

// Draws two growing pulses and a steady inner shell, all weighted by the racer's speedEffect, and
// nothing when that is 0.
void func_800693BC(u32 racer, u32 view) {
    const RacerState& r = *GamePtr<const RacerState>(racer);
    const ViewRecord& v = *GamePtr<const ViewRecord>(view);
    const f32 level = r.speedEffect;
    if (level == 0.0f) return;
    const V3 at = Load(r.position) - Load(v.pos);
    const V3 dir = Load(v.lookAt) - Load(v.pos);
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xD9FEF9FF, 0);  // no culling or fog
    EmitCommand(kPipeSync, 0);
    EmitCommand(kRenderMode, 0x0C184DD8);
    EmitCommand(0xFCFFFFFF, 0xFFFDF638);
    // The phase repeats every 128 counts. Flipping bit 0x40 puts the second pulse half a cycle
    // away: 10 goes with 74, and 100 with 36.
    const u32 t = D_80091E74 & 0x7F;
    for (u32 phase : {t, t ^ 0x40}) {
        const f32 p = f32(phase) / 127.0f;
        const f32 e = Ease(p), g = 6.0f * level * e;
        ShellMatrix(g, g, 24.0f * level * e, dir, v, at);
        // The strength rises from 0 to its peak halfway and back to 0, so a pulse is invisible
        // when its phase jumps from 127 to 0. With a wreckCount of 0 the peak is about 42.
        const s32 pulse = Zp2FloatToS32(f32(255 - r.wreckCount) * (0.5f - std::fabs(p - 0.5f)) / 3.0f);
        EmitCommand(kPrimColour, ShellColour(f32(pulse) * level));
        EmitCommand(kCall, GameWord(D_80093D58));
        EmitCommand(kPipeSync, 0);
    }
    EmitCommand(kPipeSync, 0);
    EmitCommand(kRenderMode, 0x0C1849D8);
    EmitCommand(0xFCFFB9FF, 0xFFFDFE38);
    // This shell keeps its size and points along the racer's aim, where the pulses follow the line
    // of view.
    ShellMatrix(1.5f, 1.5f, 2.0f, Load(r.aim), v, at);
    // The angle makes a full turn every 96 counts of D_80091E74. A result between -1 and 1 gives
    // an alpha of 24 to 72, times level.
    EmitCommand(kPrimColour,
                ShellColour(((func_8007B5A8(f32(D_80091E74) * 0.06544985f) + 1.0f) * 24.0f + 24.0f) * level));
    EmitCommand(kCall, GameWord(D_80093E60));
    EmitCommand(kPipeSync, 0);
    // From here the state changed above is put back for whatever is drawn next: render mode,
    // combine, then fog with front or back culling as altSetup asks.
    EmitCommand(kRenderMode, 0xC8103078);
    EmitCommand(kOpaqueCombine[0], kOpaqueCombine[1]);
    EmitCommand(0xD9FFFFFF, v.altSetup != 0 ? 0x10200 : 0x10400);
}

}  // extern "C"
