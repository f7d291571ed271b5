// The drones in one view: the models of the active drones lit from their
// racer slots, a glow on each, and the spinning rings of the prizes.
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/emit.h"
#include "game/race/camera.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

using camera::Dot;
using camera::Load;
using camera::Store;
using camera::operator+;
using camera::operator-;
using camera::operator*;

constexpr s32 kDrones = 7;
constexpr s32 kBonus = 10, kCleanPrize = 11;
constexpr u32 kPipeSync = 0xE7000000, kRenderModeLow = 0xE200001C, kOpaque = 0xC8103078;
constexpr u32 kGeometryMode = 0xD9FFFFFF, kLighting = 0x00020000;
constexpr u32 kLoadModelView = 0xDA380003, kCallList = 0xDE000000, kPrimColour = 0xFA000000;
constexpr u32 kNumLights = 0xDB020000, kSevenLights = 0xA8;
constexpr u32 kLight1 = 0xDC08060A, kLightStep = 0x300, kAmbientLight = 0xDC081B0A;
constexpr f32 kTwoThirdsPi = 2.0943951f;

// Everything the drones take goes through here; after the first refusal the
// rest of the drones are not drawn in this view. The console took matrix
// slots unbounded, running over the pool.
struct Out {
    bool ok = true;

    void Cmd(u32 w0, u32 w1) {
        if (ok) ok = EmitCommand(w0, w1);
    }
    u32 Matrix() {
        // Slot 0 doubles as the refusal, so a failed request clears ok, and from then on Cmd and
        // Matrix do nothing. Callers can issue a run of commands and test ok once at the end.
        const u32 at = ok ? EmitMatrixSlots(1) : 0;
        ok = at != 0;
        return at;
    }
};

// Float matrices in game memory, for the maths helpers.
alignas(8) f32 sM[16], sStep[16];
alignas(8) f32 sAxis[3], sPoint[3], sOut[3];

u32 W(void* p) { return GameWord(p); }

// edgeIn decides whether a point exactly at the far distance counts as inside: the prize rings
// accept it, the models and single glows do not.
bool Within(const ViewRecord& view, Vec3 p, bool edgeIn) {
    const Vec3 d = p - Load(view.pos);
    const f32 far = f32(view.farDistance), d2 = Dot(d, d);
    return edgeIn ? d2 <= far * far : d2 < far * far;
}

// sM moved to p (relative to the camera) into the next pool slot, loaded.
bool Place(Out& out, const ViewRecord& view, Vec3 p) {
    const u32 slot = out.Matrix();
    if (slot == 0) return false;
    func_80056ADC(W(sM), W(sM), p.x - view.pos[0], p.y - view.pos[1], p.z - view.pos[2]);
    func_80057884(W(sM), slot);
    out.Cmd(kLoadModelView, slot);
    return out.ok;
}

// sM = a glow's scale times a turn to the camera.
void Facing(const ViewRecord& view, Vec3 at, f32 scale) {
    // This overwrites both sM and sStep, so whatever a caller still needs from them must be read
    // out beforehand.
    const Vec3 rel = at - Load(view.pos), d = Load(view.pos) - Load(view.lookAt);
    func_80056E5C(W(sM), scale, scale, scale);
    func_80058294(W(sStep), d.x, d.y, d.z, rel.x, rel.y, rel.z);
    func_80056EA8(W(sM), W(sStep), W(sM));
}

void Glow(Out& out, const ViewRecord& view, Vec3 at, f32 scale, u32 colour) {
    if (!Within(view, at, false)) return;
    Facing(view, at, scale);
    if (!Place(out, view, at)) return;
    out.Cmd(kPrimColour, colour);
    out.Cmd(kCallList, GameWord(D_8015BBB0));
    out.Cmd(kPipeSync, 0);
}

u32 Rgba(u32 r, u32 g, u32 b, u32 a) { return r << 24 | g << 16 | b << 8 | (a & 0xFF); }

void Models(Out& out, const ViewRecord& view, const DroneBlock& b) {
    const u32 parity = D_80091E70 & 1;
    for (s32 k = 0; k < kDrones && out.ok; ++k) {
        const DroneRecord& d = b.drones[k];
        // A timer at or below zero is a drone still waiting for its start, and a nonzero reentry
        // one coming back after a respawn; neither is drawn.
        if (d.kind == 0 || d.timer <= 0.0f || d.reentry != 0 || !Within(view, Load(d.pos), false)) continue;
        const RacerState* slot = RacerAt(k + 1);
        if (slot == nullptr) continue;
        func_80058294(W(sM), d.heading[0], d.heading[1], d.heading[2], d.up[0], d.up[1], d.up[2]);
        if (!Place(out, view, Load(d.pos))) return;
        // A racer slot holds two light sets of 120 bytes, one ambient entry of 8 and seven lights
        // of 16, and the low bit of D_80091E70 picks the set.
        const u32 half = GameWord(&slot->lights) + 120 * parity;
        out.Cmd(kNumLights, kSevenLights);
        // Each light's command word is 0x300 above the one before. The ambient word is where an
        // eighth would fall: 0xDC08060A + 7 * 0x300 = 0xDC081B0A.
        for (u32 i = 0; i < 7; ++i) out.Cmd(kLight1 + kLightStep * i, half + 8 + 16 * i);
        out.Cmd(kAmbientLight, half);
        // Kinds 1 to 3 share the first model, 4 to 6 the second and 7 to 9 the third. Prizes match
        // neither test and get no model here, just their rings in Glows.
        if (d.kind >= 1 && d.kind <= 9)
            out.Cmd(kCallList, b.droneModels[(d.kind - 1) / 3]);
        else if (d.kind == kBonus)
            out.Cmd(kCallList, b.bonusModel);
    }
}

Vec3 Apply(Vec3 v) {
    Store(sPoint, v);
    func_800576FC(W(sM), W(sPoint), W(sOut));
    return Load(sOut);
}

void PrizeRings(Out& out, const ViewRecord& view, const DroneRecord& d) {
    const Vec3 pos = Load(d.pos), up = Load(d.up), heading = Load(d.heading);
    const f32 frame = f32(D_80091E74);
    // Two rings with their own spins, colours and directions of travel; the frame counter serves
    // directly as an angle in radians.
    const struct {
        f32 spinHeading, spinUp;
        u32 clean, bonus;
        f32 step;
    } passes[2] = {
        {0.03f * frame, -0.04f * frame, Rgba(255, 255, 0, 255), Rgba(0, 255, 255, 255), frame / -12.0f},
        {0.02f * frame, 0.05f * frame, Rgba(0, 255, 0, 255), Rgba(0, 0, 255, 255), frame / 16.0f},
    };
    for (const auto& pass : passes) {
        out.Cmd(kPipeSync, 0);
        Store(sAxis, heading);
        func_80058138(W(sM), W(sAxis), pass.spinHeading);
        Store(sAxis, up);
        func_80058138(W(sStep), W(sAxis), pass.spinUp);
        func_80056EA8(W(sM), W(sStep), W(sM));
        // The ring's axes must be taken while sM still holds the spin, because Facing reuses sM
        // for each glow in the loop below.
        Vec3 a = Apply(up), b = Apply(heading);
        // With up of unit length this halves the axis's part along up, so the tumbling ring is
        // flattened towards the drone's own plane: a part of 0.8 becomes 0.4.
        a = a - up * (0.5f * Dot(a, up));
        b = b - up * (0.5f * Dot(b, up));
        out.Cmd(kPrimColour, d.kind == kCleanPrize ? pass.clean : pass.bonus);
        for (s32 i = 0; i < 3 && out.ok; ++i) {
            // Three glows a third of a turn apart, circling at a radius of 128 before the
            // flattening.
            const f32 t = pass.step + kTwoThirdsPi * f32(i);
            const Vec3 at = pos + a * (128.0f * func_8007B5A8(t)) + b * (128.0f * func_80079DB8(t));
            Facing(view, at, 2.5f);
            if (!Place(out, view, at)) return;
            out.Cmd(kCallList, GameWord(D_8015BBB0));
        }
    }
    out.Cmd(kPipeSync, 0);
}

bool sRefused = false;  // a refusal inside a prize's rings ends the view's drones

void Glows(Out& out, const ViewRecord& view, const DroneBlock& b) {
    out.Cmd(kPipeSync, 0);
    out.Cmd(kCallList, GameWord(D_80093A98));
    out.Cmd(kCallList, GameWord(D_8015BCA8));
    const f32 frame = f32(D_80091E74);
    const u8* c = D_801602A8;
    const u32 m = u32(b.waveCount);
    for (s32 k = 0; k < kDrones && out.ok && !sRefused; ++k) {
        const DroneRecord& d = b.drones[k];
        if (d.kind == 0 || d.timer <= 0.0f || d.reentry != 0) continue;
        if (d.kind <= 9) {
            // The alpha swings between 127 and 255, so it fits its byte, and adding k keeps
            // neighbouring drones from pulsing together.
            const u32 alpha = u32(s32(64.0f * func_8007B5A8(f32(k) + frame / 8.0f) + 191.0f));
            // The table is read as six colours of three bytes, so the wave colour repeats every
            // six waves: counts 1 and 7 both start at byte 3.
            const u32 colour = Rgba(c[(3 * m) % 18], c[(3 * m + 1) % 18], c[(3 * m + 2) % 18], alpha);
            Glow(out, view, Load(d.pos) - Load(d.up) * 32.0f, 3.0f, colour);
        } else if (d.kind == kBonus) {
            Glow(out, view, Load(d.pos), 8.0f, Rgba(0, 96, 255, 255));
        } else {
            // The prize entry builds an Out of its own, so a refusal in there cannot reach this
            // one's ok; sRefused carries it back and stops the loop.
            func_8013EDDC(GameWord(&view), GameWord(&d));
        }
    }
}

}  // namespace

extern "C" {

void func_8013EDDC(u32 viewRecord, u32 prize) {
    const ViewRecord* view = GamePtr<ViewRecord>(viewRecord);
    const DroneRecord* d = GamePtr<DroneRecord>(prize);
    if (view == nullptr || d == nullptr || sRefused || !Within(*view, Load(d->pos), true)) return;
    Out out;
    PrizeRings(out, *view, *d);
    sRefused = !out.ok;
}

void func_8013F3BC(u32 viewRecord) {
    const ViewRecord* view = GamePtr<ViewRecord>(viewRecord);
    if (view == nullptr || D_8016BE48 == 0) return;
    const DroneBlock& b = *GamePtr<DroneBlock>(D_8016BE48);
    Out out;
    // Cleared for each view; otherwise one refusal would keep the drones' glows and rings out of
    // later views as well.
    sRefused = false;
    out.Cmd(kPipeSync, 0);
    out.Cmd(kRenderModeLow, kOpaque);
    out.Cmd(kGeometryMode, kLighting);
    Models(out, *view, b);
    if (out.ok) Glows(out, *view, b);
}

}  // extern "C"
