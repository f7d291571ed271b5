// What a race view holds after its camera set-up: the racers' vehicles with
// level of detail, the race-mode extras, scenery, objects, translucent track
// pieces, the other players' name tags, glows, tints and the glare.
#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/draw/view_parts.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "port/interp/interp.h"
#include "port/menu/menu_hooks.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

constexpr u32 kPipeSync = 0xE7000000, kCall = 0xDE000000, kRenderMode = 0xE200001C;
constexpr u32 kLoadProjection = 0xDA380007;
constexpr s32 kStateHuman = 0, kStateComputer = 1, kStateWrecked = 4;
constexpr s32 kCameraOwnBikeHidden = 1;
constexpr s32 kDrones = 2, kNumberTags = 2;

bool Mirrored(const ViewRecord& v) { return v.altSetup != 0; }

u32 ModelKind(const RacerState& r) { return r.model != 0 ? GamePtr<const VehicleModel>(r.model)->kind : 0; }

// With zp2_no_lod on, distance is ignored and the answer is 0. With D_8017C958 set there are four
// steps, so 2000 units gives 1 and 3100 or more gives 3. Otherwise the distance, split at 830 and
// 2700, picks an entry from one of three tables, and an event view takes precedence over
// D_8017C950 in choosing which.
s32 Level(const ViewRecord& v, f32 d) {
    if (zp2_no_lod()) return 0;
    if (D_8017C958 != 0) return d < 1630.0f ? 0 : d < 2200.0f ? 1 : d < 3100.0f ? 2 : 3;
    const s32* table = v.eventView != 0 ? D_80093EB0 : D_8017C950 == 1 ? D_80093E98 : D_80093EA4;
    return table[d < 830.0f ? 0 : d < 2700.0f ? 1 : 2];
}

// Racers in range go to one of two draw calls: func_8006AE78 for a vehicle of kind 1 whose model
// kind is not 0, func_80069A60 for the rest. The wreck count is handed on whole or cut to three
// quarters, depending on the vehicle and on whether it is the view's own.
void DrawRacers(s32 view, f32 scale) {
    ViewRecord& v = D_80090EA0[view];
    s32 far = Zp2FloatToS32(f32(v.farDistance) * scale);
    // func_80067DB4 halves its far plane under the same look bit, so racers past the shortened
    // plane are dropped here too.
    if (ViewLookBits() & 0x1) far /= 2;
    const u32 viewWord = GameWord(&v);
    const u32 parity = u32(D_80091E70 & 1);
    for (s32 i = 0; i < D_80091968; ++i) {
        RacerState& r = D_80170880[i];
        if (r.warpState == 1) continue;
        if (r.state != kStateHuman && r.state != kStateComputer && r.state != kStateWrecked) continue;
        const f32 dx = r.frontPoint[0] - v.pos[0], dy = r.frontPoint[1] - v.pos[1], dz = r.frontPoint[2] - v.pos[2];
        const f32 d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const s32 level = Level(v, d);
        if (!(d < f32(far))) continue;
        const u32 racer = GameWord(&r);
        // Two light sets lie 120 bytes apart in the racer's record, and the low bit of D_80091E70
        // says which one this frame uses.
        const u32 lights = GameWord(&r.lights) + 120 * parity;
        const ArenaBody* body = ArenaBodyOf(i);
        const u32 special = body != nullptr ? GameWord(body) : 0;
        const bool withoutRider = ModelKind(r) != 0;
        const s32 wreck = r.wreckCount;
        if (racer == v.racer) {
            if (v.mode != kCameraOwnBikeHidden) {
                if (r.vehicleKind == 1 && withoutRider) {
                    if (special != 0) func_8006AE78(special, viewWord, wreck * 3 / 4, lights, level, r.player);
                } else if (r.vehicleKind == 0 || r.vehicleKind == 1) {
                    func_80069A60(racer, viewWord, wreck * 3 / 4, lights, level, r.player, r.wheelTurn,
                                  r.forwardSpeed);
                }
            }
            func_800693BC(racer, viewWord);
        } else if (r.vehicleKind == 1 && withoutRider) {
            // Only four racers have a special vehicle's record.
            if (special != 0) func_8006AE78(special, viewWord, wreck, lights, level, r.player);
        } else if (r.vehicleKind == 1) {
            func_80069A60(racer, viewWord, wreck * 3 / 4, lights, level, r.player, r.wheelTurn, r.forwardSpeed);
        } else if (r.vehicleKind == 0) {
            func_80069A60(racer, viewWord, wreck, lights, level, r.player, r.wheelTurn, r.forwardSpeed);
        }
    }
}

// The glare over the whole view, in frame-buffer pixels.
void Glare(const ViewportRecord& p) {
    const f32 sx = D_80178694, sy = D_8017869C;
    // Rectangle corners are 12-bit numbers in quarter pixels: 320 pixels at scale 1 is 1280. The
    // mask keeps higher bits from spilling into the command's other fields.
    auto at = [](f32 v) { return u32(Zp2FloatToS32(v)) & 0xFFF; };
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xE3000A01, 0);  // one cycle
    EmitCommand(0xE3001801, 0x40);  // Bayer colour dither
    EmitCommand(kPipeSync, 0);
    EmitCommand(kRenderMode, 0x00504340);
    EmitCommand(0xFCFFFFFF, 0xFFFDF6FB);  // the primitive colour
    const ViewGlare& g = TheViewGlare();
    EmitCommand(0xFA000000, u32(g.red) << 24 | u32(g.green) << 16 | u32(g.blue) << 8 | (u32(g.strength) & 0xFF));
    EmitCommand(0xE4000000 | at(f32(p.x + p.width) * 4.0f * sx) << 12 | at(f32(p.y + p.height) * 4.0f * sy),
                at(f32(p.x) * 4.0f * sx) << 12 | at(f32(p.y) * 4.0f * sy));
    EmitCommand(0xE1000000, 0);
    EmitCommand(0xF1000000, 0);
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xE3000A01, 0x00100000);  // two cycles
}

const char kTagStyle[] = "/mzc";
const char kNumberTag[] = "lrd";
const char kNameTag[] = "lra";

void ClearTag(ViewRecord& v, s32 i) {
    v.labelInView[i] = 0;
    v.labelNear[i] = 0;
}

}  // namespace

extern "C" {

// Relies on func_80067DB4 having run for this view in the same frame, as it loads the matrix and
// perspNorm stored there. The racers come before the translucent pieces, so that the pieces blend
// over them; the tags and the glare follow.
void func_8006C128(s32 view, f32 scale, f32) {
    ViewRecord& v = D_80090EA0[view];
    D_80093B08 = GameWord(Mirrored(v) ? D_80093A28 : D_800939B8);
    EmitCommand(kCall, GameWord(D_80093B98));
    EmitFog(v.w180, false, 0, 0);
    const ViewColour c = ViewColourOf(v);
    EmitCommand(0xF8000000, u32(c.red) << 24 | (u32(c.green) & 0xFF) << 16 | (u32(c.blue) & 0xFF) << 8 | 0xFF);
    EmitCommand(0xE2001E01, 0);  // alpha compare off
    EmitCommand(0xE3001001, 0x8000);  // palette RGBA16
    EmitCommand(0xD7000002, 0x80008000);  // texturing on
    EmitCommand(0xDB0E0000, v.perspNorm);
    if (const u32 slot = EmitMatrixSlots(1)) {
        std::memcpy(GamePtr<void>(slot), v.viewMatrix[D_80091E70 & 1], 64);
        zp2_mtx_tag(GamePtr<void>(slot), 0x8006C128);
        EmitCommand(kLoadProjection, slot);
    }
    EmitCommand(kCall, GameWord(D_80093B10));
    // Mirroring reverses the winding of the triangles, so front faces are culled in place of back
    // faces.
    EmitCommand(0xD9FFFFFF, Mirrored(v) ? 0x200 : 0x400);

    if (D_80091968 > 0) DrawRacers(view, scale);
    const u32 viewWord = GameWord(&v);
    if (D_80173C1C != 0) func_8013F3BC(viewWord);
    func_800AD77C(viewWord);
    if (D_8017C958 == 0 && v.eventView == 0) func_8013595C(viewWord);

    EmitCommand(kPipeSync, 0);
    func_800A69B4(viewWord);
    func_800974CC(view, D_80091E70 & 1);
    func_80068D2C(view, scale);
    func_800676DC(view);
    func_800A84D4(view);
    if (v.racer != 0) func_8012A4CC(GamePtr<const RacerState>(v.racer)->player);
    // The camera set-up zeroes the strength for each view and func_80067D90 may raise it
    // afterwards, so one view's glare does not carry into the next.
    if (TheViewGlare().strength > 0) Glare(D_8017C968[view]);
    D_80093B08 = GameWord(D_800939B8);
}

void func_80068D2C(s32 view, f32 scale) {
    const ViewRecord& v = D_80090EA0[view];
    EmitCommand(kCall, GameWord(D_80093B98));
    EmitCommand(kCall, GameWord(Mirrored(v) ? D_80093A28 : D_800939B8));
    EmitCommand(kCall, GameWord(D_80093B10));
    const bool hiRes = D_801786B8 != 0;
    // EmitFog runs while the arguments are evaluated, so its fog word goes in ahead of this
    // render-mode command.
    EmitCommand(kRenderMode, EmitFog(v.w180, true, hiRes ? 0xC8104A50 : 0xC81049D8, hiRes ? 0x0C184A50 : 0x0C1849D8));
    EmitCommand(0xE3001A01, 0x30);  // alpha dither off
    EmitCommand(0xE3001801, 0xC0);  // colour dither off
    EmitCommand(kPipeSync, 0);
    EmitNearPieces(v, Zp2FloatToS32(f32(v.farDistance) * scale), true);
    EmitCommand(0xE3001801, 0x40);
    EmitCommand(kPipeSync, 0);
}

// Each tag point is projected on the CPU with the view's matrix and tested against the viewport.
// The labelInView and labelNear flags are updated on the way, even for a tag whose alpha is 0 and
// which is then not printed.
void func_800676DC(s32 view) {
    if (D_80182EA8.setup.mode == kDrones) return;
    ViewRecord& v = D_80090EA0[view];
    if (v.racer == 0) return;
    const ViewportRecord& p = D_8017C968[view];
    static f32 sM[4][4], sIn[3], sOut[3];
    func_80057A94(GameWord(v.viewMatrix[D_80091E70 & 1]), GameWord(sM));
    const u32 list = GameWord(&D_80173CC0);
    func_80065224(list);
    func_80063F18(0);
    func_80066574(list, GameWord(kTagStyle), 0, 5, 0xFFFFFFu);
    EmitCommand(kPipeSync, 0);
    EmitCommand(kRenderMode, 0x00504A50);
    EmitCommand(0xE2001D00, 4);  // depth from the primitive

    const s32 own = GamePtr<const RacerState>(v.racer)->player;
    const f32 dir[3] = {v.lookAt[0] - v.pos[0], v.lookAt[1] - v.pos[1], v.lookAt[2] - v.pos[2]};
    const s32 tags = D_80182EA8.setup.raceOption;
    const s32 racers = D_80091968 < 8 ? D_80091968 : 8;
    for (s32 i = 0; i < racers; ++i) {
        const RacerState& r = D_80170880[i];
        // A finished racer and the view's own keep whatever flags they had, as neither ClearTag
        // nor the depth tests are reached.
        if (r.finished != 0 || i == own) continue;
        const f32 h = ModelKind(r) == 0 ? 64.0f : 32.0f;
        // The tag point lies along the vehicle's own up vector, and the camera position is taken
        // off because the view's matrix has its eye at the origin.
        for (int k = 0; k < 3; ++k) sIn[k] = r.position[k] + h * r.up[k] - v.pos[k];
        // Points behind the camera must go before the projection, since the perspective divide
        // could bring them back inside the view.
        if (sIn[0] * dir[0] + sIn[1] * dir[1] + sIn[2] * dir[2] <= 0.0f) {
            ClearTag(v, i);
            continue;
        }
        func_800577A8(GameWord(sM), GameWord(sIn), GameWord(sOut));
        const f32 x = sOut[0], y = sOut[1], z = sOut[2];
        if (!(std::fabs(x) < 1.0f && std::fabs(y) < 1.0f && z > 0.0f && z < 1.0f)) {
            ClearTag(v, i);
            continue;
        }
        if (D_8017C958 != 0) {
            v.labelInView[i] = v.labelNear[i] = z < 0.999f ? 1 : 0;
        } else {
            // A depth of 0.98 counts as in view but not near here, while the branch above, with
            // its one limit of 0.999, would set both.
            v.labelInView[i] = z < 0.99f ? 1 : 0;
            v.labelNear[i] = tags != 0 && z < 0.97f ? 1 : 0;
        }
        // Screen y grows downwards, hence the subtraction below. With half width and centre both
        // 160, x = 0.5 lands at 240, or at 80 when mirrored.
        f32 sx = (Mirrored(v) ? -x : x) * p.halfWidth + p.centreX;
        const f32 sy = p.centreY - y * p.halfHeight;
        if (!(sx >= f32(p.x - 24) && sx < f32(p.x + p.width + 24) && sy >= f32(p.y - 6) &&
              sy < f32(p.y + p.height + 6))) {
            ClearTag(v, i);
            continue;
        }
        // Stretches about column 160, after the viewport test has used the unstretched value: a
        // factor of 0.75 moves 240 to 220.
        sx = zp2_wide_factor() * (sx - 160.0f) + 160.0f;
        const s32 a = v.labelAlpha[i];
        const s32 seen = 255 - r.wreckCount;
        // A product of 254 or less would divide down to alpha 0, so such a tag is not sent.
        if (a == 0 || seen * a <= 254) continue;
        EmitCommand(kPipeSync, 0);
        // One depth serves the whole tag, taken from its projected point, so nearer scenery can
        // hide it; z = 0.5 gives about 16383.
        EmitCommand(0xEE000000, u32(Zp2FloatToS32((z < 1.0f ? z : 1.0f) * 32767.0f)) << 16);
        const s32 alpha = seen * a / 255;
        if (tags == kNumberTags)
            func_80066574(list, GameWord(kNumberTag), alpha, Zp2FloatToS32(sx), Zp2FloatToS32(sy), 1, 1, r.racePlace);
        else
            func_80066574(list, GameWord(kNameTag), alpha, Zp2FloatToS32(sx), Zp2FloatToS32(sy), 1, 1,
                          D_80182EA8.setup.players[i] + 21);
    }
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xE2001D00, 0);
    func_80065274(list);
}

}  // extern "C"
