// A race view's camera set-up: background and second sky layer, the view's
// look-at x perspective projection with the eye at the origin, fog, the
// track's shared render-mode words, the cull side and blocky look, and the
// opaque track pieces near the camera.
#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/draw/view_parts.h"
#include "game/track/track.h"
#include "port/interp/interp.h"
#include "port/menu/menu_hooks.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

constexpr u32 kPipeSync = 0xE7000000, kCall = 0xDE000000, kRenderMode = 0xE200001C;
constexpr u32 kLoadProjection = 0xDA380007, kLoadModelView = 0xDA380003;
constexpr u32 kGeometrySet = 0xD9FFFFFF, kCullBack = 0x400, kCullFront = 0x200;
constexpr u32 kTileSize = 0xF2000000;
constexpr u32 kBlocky = 0x1, kRolling = 0x10, kWideFov = 0x20;
// A chain longer than this is not a track the loader made.
constexpr s32 kMaxBlocks = 4096;

bool Mirrored(const ViewRecord& v) { return v.altSetup != 0; }

u32 SetupList(const ViewRecord& v) { return GameWord(Mirrored(v) ? D_80093A28 : D_800939B8); }

// Rewrites n commands at one of the track list's entry words. Without a
// track the entry is 0: the console wrote there anyway (address 0).
void Rewrite(u32 entry, const u32* words, int n) {
    if (entry == 0) return;
    std::memcpy(GamePtr<void>(entry), words, size_t(n) * 8);
}

// The up vector turned about the viewing direction by the race frame, for
// the rolling camera.
void Roll(f32 up[3], const f32 dir[3]) {
    // The console normalised a zero direction (a camera at its look-at
    // point) and every matrix went NaN; such an up vector stays unturned.
    if (dir[0] == 0.0f && dir[1] == 0.0f && dir[2] == 0.0f) return;
    static f32 sTurn[4][4], sAxis[3], sIn[3], sOut[3];
    std::memcpy(sAxis, dir, sizeof sAxis);
    std::memcpy(sIn, up, sizeof sIn);
    // One degree a frame, turned into radians, so a full turn takes 360 frames.
    func_80058138(GameWord(sTurn), GameWord(sAxis), -f32(D_80091E74) * 0.017453292f);
    func_800576FC(GameWord(sTurn), GameWord(sIn), GameWord(sOut));
    std::memcpy(up, sOut, sizeof sOut);
}

// The view's matrix into a new pool slot under a caller key, loaded as the
// projection.
void LoadViewMatrix(const u32* matrix, u32 key) {
    const u32 slot = EmitMatrixSlots(1);
    if (slot == 0) return;
    std::memcpy(GamePtr<void>(slot), matrix, 64);
    zp2_mtx_tag(GamePtr<void>(slot), key);
    EmitCommand(kLoadProjection, slot);
}

// The piece's box must reach into the cube of half side cull round the eye e, and at least one of
// its eight corners must not lie behind the plane through e at right angles to d. A box starting
// exactly cull away fails; a corner exactly on the plane passes, so a zero direction rejects
// nothing.
bool Near(const TrackPiece& p, const f32 e[3], const f32 d[3], f32 cull) {
    for (int k = 0; k < 3; ++k) {
        if (!(f32(p.boxMin[k]) - e[k] < cull) || !(f32(p.boxMax[k]) - e[k] > -cull)) return false;
    }
    for (int c = 0; c < 8; ++c) {
        const f32 x = f32(c & 1 ? p.boxMax[0] : p.boxMin[0]) - e[0];
        const f32 y = f32(c & 2 ? p.boxMax[1] : p.boxMin[1]) - e[1];
        const f32 z = f32(c & 4 ? p.boxMax[2] : p.boxMin[2]) - e[2];
        if (x * d[0] + y * d[1] + z * d[2] >= 0.0f) return true;
    }
    return false;
}

}  // namespace

ViewGlare& TheViewGlare() {
    static ViewGlare sGlare;
    return sGlare;
}

ViewColour ViewColourOf(const ViewRecord& v) {
    const s32 k = v.whiteness;
    // Pulls a channel towards 255 by the whiteness k: 100 with k = 51 gives 100 * 204 / 255 + 51 =
    // 131. k = 0 leaves it alone and k = 255 gives 255.
    auto mix = [k](u8 c) { return s32(c) * (255 - k) / 255 + k; };
    return {mix(v.colour[0]), mix(v.colour[1]), mix(v.colour[2]), k};
}

u32 EmitFog(s32 fog, bool noFog, u32 fogMode, u32 clearMode) {
    if (noFog && fog >= 991) {
        EmitCommand(0xDB080000, 0x3200CF00);
        EmitCommand(kPipeSync, 0);
        return clearMode;
    }
    s32 d = (995 - fog) / 16;
    // Fog values 1,075 to 1,090 made the console divide by zero.
    if (d + 5 == 0) d = 0;
    // A fog value of 835 gives d = 10 and a multiplier of 128000 / 15 = 8533; 995 gives d = 0 and
    // 25600. The mask keeps a negative offset as 16 bits: at d = 0 it is -25344, stored as 0x9D00.
    const u32 multiplier = u32(128000 / (d + 5)), offset = u32(256 * (d - 495) / (d + 5)) & 0xFFFF;
    EmitCommand(0xDB080000, multiplier << 16 | offset);
    return fogMode;
}

u32 ViewLookBits() { return D_80092B88 | zp2_look_bits(); }

// A block's piece array has the opaque pieces first and the translucent ones after: with
// setupPieces 30 and contentPieces 5, the opaque pass takes 0 to 29 and the translucent pass 30 to
// 34. A slot is asked for once a piece has passed Near, so pieces out of range use none of the
// pool.
void EmitNearPieces(const ViewRecord& v, s32 cull, bool translucent) {
    const f32 d[3] = {v.lookAt[0] - v.pos[0], v.lookAt[1] - v.pos[1], v.lookAt[2] - v.pos[2]};
    s32 blocks = 0;
    for (u32 b = D_80174BF8; b != 0 && blocks < kMaxBlocks; b = GamePtr<const TrackBlock>(b)->next, ++blocks) {
        const u32 headerWord = GamePtr<const TrackBlock>(b)->header;
        if (headerWord == 0) continue;
        const TrackBlockHeader& h = *GamePtr<const TrackBlockHeader>(headerWord);
        if (h.pieces == 0) continue;
        const s32 first = translucent ? h.setupPieces : 0;
        const s32 count = translucent ? h.contentPieces : h.setupPieces;
        const TrackPiece* pieces = GamePtr<const TrackPiece>(h.pieces);
        for (s32 i = first; i < first + count; ++i) {
            const TrackPiece& p = pieces[i];
            if (!Near(p, v.pos, d, f32(cull))) continue;
            const u32 slot = EmitMatrixSlots(1);
            // An empty pool ends the whole pass, later blocks included, leaving the remaining
            // pieces undrawn.
            if (slot == 0) return;
            func_8013AB6C(slot, GameWord(&p), GameWord(&v), headerWord, D_80170874);
            EmitCommand(kLoadModelView, slot);
            EmitCommand(kCall, p.list);
        }
    }
}

extern "C" {

// Must come after func_80067DB4 for the view, which clears the strength, and before func_8006C128
// gets to its glare test.
void func_80067D90(s32 red, s32 green, s32 blue, s32 strength) {
    TheViewGlare() = {strength, u8(red), u8(green), u8(blue)};
}

// Appends commands in drawing order: background, projection, second sky layer, then the track. It
// also leaves perspNorm and viewMatrix in the view record, which func_8006C128 sends again, so
// this must run first for the view.
void func_80067DB4(s32 view, f32 scale, f32 fov) {
    ViewRecord& r = D_80090EA0[view];
    const ViewportRecord& p = D_8017C968[view];
    r.rangeScale = scale;
    D_80093B08 = SetupList(r);
    TheViewGlare().strength = 0;
    const ViewColour c = ViewColourOf(r);
    const u32 look = ViewLookBits();

    if (r.eventView == 0) {
        f32 widening = 0.0f;
        // In mode 4 boostBlend is itself the widening in degrees. Otherwise a speed of 40,
        // boostBlend 0.5 and speedEffect 0.2 give 5 + 5 = 10 degrees, or 50 with the wide look
        // bit.
        if (r.mode == 4) {
            widening = r.boostBlend;
        } else if (r.racer != 0) {
            const RacerState& racer = *GamePtr<const RacerState>(r.racer);
            const f32* m = racer.velocity;
            widening = 0.25f * std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]) * r.boostBlend +
                       25.0f * racer.speedEffect;
        }
        if (look & kWideFov) widening *= 5.0f;
        fov += widening;
    }
    fov = fov < 10.0f ? 10.0f : fov > 350.0f ? 350.0f : fov;
    r.fov = fov;

    func_800AAEFC(r.band, r.bandAlpha, GameWord(&p), GameWord(&r), c.red, c.green, c.blue, c.whiteness, 1, fov);
    EmitCommand(0xE3000A01, 0);  // one cycle
    EmitCommand(kCall, GameWord(D_80093B98));

    static u32 sScale[16], sPerspective[16];
    func_8007B55C(sScale, 1.0f, 1.0f, 1.0f);
    s32 far = Zp2FloatToS32(f32(r.farDistance) * scale);
    if (look & kBlocky) far /= 2;
    const bool inset = r.eventView != 0;
    const f32 aspect = inset ? 2.1111112f : f32(p.width) / f32(p.height);
    u16 norm = 0;
    func_8007B118(sPerspective, &norm, fov, aspect, inset ? 100.0f : 40.0f, f32(far), 0.2f);
    EmitCommand(0xDB0E0000, norm);
    r.perspNorm = norm;

    f32 up[3] = {r.up[0], r.up[1], r.up[2]};
    const f32 dir[3] = {r.lookAt[0] - r.pos[0], r.lookAt[1] - r.pos[1], r.lookAt[2] - r.pos[2]};
    if (look & kRolling) Roll(up, dir);
    // Two matrices per view alternate by the low bit of D_80091E70; the later passes use the same
    // bit, so it must not change between them and this call.
    u32* matrix = r.viewMatrix[D_80091E70 & 1];
    // The eye is put at the origin and the target at dir, so a world position needs the camera
    // position subtracted before this matrix is applied, as the tag code does.
    func_8007A210(matrix, 0.0f, 0.0f, 0.0f, dir[0], dir[1], dir[2], up[0], up[1], up[2]);
    func_8007AC38(matrix, sScale, matrix);
    func_8007AC38(matrix, sPerspective, matrix);
    LoadViewMatrix(matrix, 0x80067DB4);

    func_800AAFD0(r.layer, r.layerAlpha, GameWord(&r), c.red, c.green, c.blue, c.whiteness, 1, fov);

    EmitCommand(kRenderMode, EmitFog(r.w180, true, 0xC8103078, 0x0C183078));
    EmitCommand(0xF8000000, u32(c.red) << 24 | (u32(c.green) & 0xFF) << 16 | (u32(c.blue) & 0xFF) << 8 | 0xFF);

    const u32 t = D_80091E74;
    // Tile positions count in quarter texels and wrap at 4096: at frame 100 the first command's t
    // is 100, or 25 texels, and the second's s is 150, or 37.5 texels.
    const u32 scroll[4] = {kTileSize | (t & 0xFFF), 0, kTileSize | (u32(Zp2FloatToS32(1.5f * f32(t))) & 0xFFF) << 12,
                           0x01000000};
    Rewrite(D_80174BE8, scroll, 2);
    const u32 scroll2[2] = {kTileSize | (u32(Zp2FloatToS32(2.0f * f32(t))) & 0xFFF) << 12, 0};
    Rewrite(D_80173D0C, scroll2, 1);
    // r1 and r2 meet in one expression whose operands C++ may evaluate in either order, so the
    // three calls are made here in a fixed sequence.
    const u32 r1 = u32(func_80058940(256)), r2 = u32(func_80058940(256)), r3 = u32(func_80058940(256));
    const u32 noise[4] = {kTileSize | (r1 & 0xFFF) << 12 | (r2 & 0xFFF), 0, 0xFB000000, r3 & 0xFF};
    Rewrite(D_80178698, noise, 2);

    // Loaded a second time, under its own key, so the track has the view's projection whatever the
    // sky layer drawn in between left loaded.
    LoadViewMatrix(matrix, 0x80067DB5);
    static u32 sIdentity[16];
    func_8007B30C(sIdentity, 0.0f, 0.0f, 1.0f, 0.0f);
    EmitCommand(kLoadModelView, GameWord(sIdentity));
    EmitCommand(kCall, GameWord(D_80093B10));
    EmitCommand(kGeometrySet, Mirrored(r) ? kCullFront : kCullBack);

    if (look & kBlocky) {
        EmitCommand(kPipeSync, 0);
        EmitCommand(0xE3001201, 0);  // point filtering
        EmitCommand(kRenderMode, 0x0C193078);
        EmitCommand(0xF9000000, 0x10101010);
        EmitCommand(0xE2001E01, 1);  // alpha compare against the blend colour
    }

    // The blocky look halves the reach twice: a scaled distance of 8000 gives a far plane at 4000
    // and pieces out to 2000.
    EmitNearPieces(r, look & kBlocky ? far / 2 : far, false);
    D_80093B08 = GameWord(D_800939B8);
    EmitCommand(kPipeSync, 0);
}

}  // extern "C"
