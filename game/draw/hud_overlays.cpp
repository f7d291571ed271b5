// The race HUD's overlays over a view: the track-ahead guide, the wrong-way
// sign, the out-of-race and drone-mode messages and the finish medal.
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/draw/overlay_text.h"
#include "game/track/track.h"
#include "port/menu/menu_hooks.h"
#include "port/ultra/mtx.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

// Decides for each view whether an overlay is due, then draws it with its own state. The guide and
// the medal are models: each clears a patch of depth, sets a projection and loads a matrix from
// the frame's pool, leaving early if the pool is empty. The messages are text, wrapped between
// OverlayTextBegin and OverlayTextEnd. Fades for the guide and the wrong-way sign are kept between
// frames, per view and per player, so they must be updated on frames that draw nothing too.
constexpr u32 kPipeSync = 0xE7000000, kCall = 0xDE000000;
constexpr u32 kLoadProjection = 0xDA380007, kLoadModelView = 0xDA380003;
constexpr u32 kEnvColour = 0xFB000000, kPrimColour = 0xFA000000;
constexpr u32 kRenderMode = 0xE200001C, kOneCycle = 0xE3000A01;
constexpr f32 kGuideBudget = 6000.0f;
// A route of zero-length sections would never use up the budget.
constexpr s32 kGuideSections = 4096;
constexpr u16 kTerminator = 0x8000;

// The arrow the guide turns: the model's address is not known here, so the
// guide sets everything up and leaves the model out (0: none).
constexpr u32 kGuideArrow = 0;

struct V3 {
    f32 x, y, z;
};
// The result points from b to a.
V3 Sub(const f32* a, const f32* b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
f32 Dot(V3 a, const f32* b) { return a.x * b[0] + a.y * b[1] + a.z * b[2]; }
f32 Length(V3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// Packs a corner in quarter pixels, 12 bits each, with x above y: x = 10 is stored as 40.
u32 Corner(s32 x, s32 y) { return (u32(x) << 2 & 0xFFF) << 12 | (u32(y) << 2 & 0xFFF); }
s32 ScreenX(f32 x) { return Zp2FloatToS32(x * D_80178694); }
s32 ScreenY(f32 y) { return Zp2FloatToS32(y * D_8017869C); }
// A negative coordinate would wrap round in its 12-bit field and become a huge one.
s32 AtLeast0(s32 v) { return v < 0 ? 0 : v; }

// The depth under a square of the 320 x 240 screen back to the far plane, so
// that a HUD model is drawn over the world: the colour image pointed at the
// depth buffer for one fill, then back at the frame.
void ClearDepth(f32 cx, f32 cy, f32 half) {
    // The command holds the width less one.
    const u32 width = u32(D_8017CA44 - 1) & 0xFFF;
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xFF100000 | width, D_80173BC0);
    EmitCommand(kOneCycle, 0x00300000);  // fill
    EmitCommand(0xF7000000, 0xFFFCFFFC);
    // The rectangle command takes the far corner first and the near corner second.
    EmitCommand(0xF6000000 | Corner(AtLeast0(ScreenX(cx + half)), AtLeast0(ScreenY(cy + half))),
                Corner(AtLeast0(ScreenX(cx - half)), AtLeast0(ScreenY(cy - half))));
    // The fill must be finished before the colour image moves back to the frame, or its end could
    // land in the picture.
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xFF100000 | width, D_80170870);
    EmitCommand(kOneCycle, 0);
}

// The route's next section for the guide; at a terminator the previous
// section's own link leads on.
s32 Next(const TrackSection* sections, s32 count, s32 i) {
    s32 n = func_800F02A4(GameWord(sections), i);
    if (n >= 0 && n < count && sections[n].link == kTerminator) {
        // The top bit of a link is a flag, so it is masked off to get the section number.
        n = sections[i].link & 0x7FFF;
        // A section linked to itself leads nowhere, so the route ends here.
        if (n == i) n = -1;
    }
    return n >= 0 && n < count ? n : -1;
}

// Walks the route ahead of the tracker's slot until the budget is used up.
// Answers false past the section bound (nothing drawn this frame).
bool WalkAhead(const PositionTracker& from, f32 end[3], bool& forking) {
    const s32 count = TrackSectionCount();
    const u32 table = TrackStaticSections();
    const s32 side = from.side & 1;
    const s32 start = from.section[side];
    forking = false;
    // The end begins at the racer's own route point, so an early return still hands back a usable
    // value.
    for (int k = 0; k < 3; ++k) end[k] = from.point[side][k];
    if (table == 0 || start < 0 || start >= count) return true;
    const TrackSection* sections = GamePtr<const TrackSection>(table);
    // Route calls take address words: the scratch tracker lives below 4 GB.
    static PositionTracker sWalk;
    PositionTracker& walk = sWalk;
    // The walk advances a copy. Moving the racer's own tracker would change its place on the
    // route.
    walk = from;
    f32 budget = kGuideBudget;
    // Each step needs three sections in a row: the current one and the two after it.
    s32 a = start, b = Next(sections, count, a);
    s32 c = b >= 0 ? Next(sections, count, b) : -1;
    for (s32 steps = 0; b >= 0 && c >= 0; ++steps) {
        if (steps >= kGuideSections) return false;
        // An ordinary section links to itself. Any other link marks a branch, and the caller then
        // fades the guide out.
        if (sections[a].link != a) forking = true;
        func_800F1024(GameWord(&walk), GameWord(&sections[a]), GameWord(&sections[b]), GameWord(&sections[c]), side);
        // The length is measured against the previous end, so this must come before end is
        // overwritten.
        budget -= Length(Sub(walk.point[side], end));
        for (int k = 0; k < 3; ++k) end[k] = walk.point[side][k];
        if (budget <= 0.0f) break;
        a = b;
        b = c;
        c = Next(sections, count, b);
    }
    return true;
}

void HudModel(u32 matrix, u32 model) {
    EmitCommand(kLoadModelView, matrix);
    // Without a model only the matrix is loaded.
    if (model != 0) EmitCommand(kCall, model);
}

}  // namespace

extern "C" {

void func_80108428(u32, u32 view, u32 racer, s32 x, s32 y, f32 scale) {
    const RacerState& r = *GamePtr<const RacerState>(racer);
    ViewRecord& v = *GamePtr<ViewRecord>(view);
    const PositionTracker& t = r.tracker;
    const s32 side = t.side & 1;
    f32 end[3];
    bool forking = false;
    if (!WalkAhead(t, end, forking)) return;

    V3 to = Sub(end, r.position);
    const f32 length = Length(to);
    // If the end coincides with the racer, the vector stays zero, which gives e = 0 and hides the
    // guide as on a straight.
    if (length > 0.0f) to = {to.x / length, to.y / length, to.z / length};
    const bool behind = Dot(to, t.forward[side]) < 0.0f;
    // The sideways part of the direction, near 0 on a straight and larger the more the route
    // bends.
    const f32 e = Dot(to, t.sideAxis[side]);

    s32& shown = v.guideVisibility;
    // A branch, a nearly straight route or an end behind the racer fades the guide by 16 a frame.
    // A bend brings it back at the same rate, and 238 is the last value that can take a full step
    // without passing 255.
    if (forking || std::fabs(e) < 0.2f || behind) {
        if (shown < 17) {
            shown = 0;
            return;
        }
        shown -= 16;
    } else {
        shown = shown > 238 ? 255 : shown + 16;
        if (shown == 0) return;
    }

    EmitCommand(kEnvColour, 0xFFFFFF00 | (u32(D_80158A20 * shown / 255) & 0xFF));
    ClearDepth(f32(x), f32(y), 22.0f);
    EmitCommand(kLoadProjection, GameWord(D_80182078));
    static f32 sTurn[4][4], sScale[4][4];
    // The arrow turns with the bend: e = 0.5 gives -45 degrees.
    func_80056A18(GameWord(sTurn), 20.0f, -90.0f * e, 0.0f);
    // The height is negated because screen rows count downwards.
    func_80056E5C(GameWord(sScale), scale, -scale, scale);
    func_80056EA8(GameWord(sTurn), GameWord(sScale), GameWord(sTurn));
    // Set after the product, so the position is neither turned nor scaled.
    sTurn[3][0] = f32(x);
    sTurn[3][1] = f32(y);
    const u32 slot = EmitMatrixSlots(1);
    if (slot == 0) return;
    func_80057884(GameWord(sTurn), slot);
    HudModel(slot, kGuideArrow);
}

void func_80109A88(u32 racer, s32 x, s32 y) {
    const RacerState& r = *GamePtr<const RacerState>(racer);
    const s32 n = r.player;
    if (n < 0 || n > 3) return;
    s32& fade = D_80168EC8[n];
    // Holds the sign off through the first 780 frames of the counter.
    if (D_80091E74 <= 779) fade = 0;

    bool wrong = r.warping == 0;
    for (s32 side = 0; side < 2 && wrong; ++side) {
        // A slot without a section has no say. One valid slot whose direction agrees with the
        // heading is enough to clear the warning.
        if (r.tracker.section[side] == -1) continue;
        const f32* f = r.tracker.forward[side];
        if (r.heading[0] * f[0] + r.heading[1] * f[1] + r.heading[2] * f[2] >= 0.0f) wrong = false;
    }
    // Rises by 24 and falls by 16 a frame, so full strength takes 11 frames and a brief wobble
    // barely shows.
    fade = wrong ? (fade + 24 > 255 ? 255 : fade + 24) : (fade - 16 < 0 ? 0 : fade - 16);
    if (fade <= 8) return;

    // A wave between -1 and 1 gives a pulse between 63 and 255, so the sign never blinks out
    // completely.
    const s32 pulse = Zp2FloatToS32(func_8007B5A8(f32(D_80091E74) * 0.125f) * 96.0f + 159.0f);
    const s32 alpha = (pulse * fade / 255 * D_80158A20) / 255;
    // Tested after the fade has been updated, so a hidden sign keeps its timing.
    if (zp2_wrong_way_hidden() != 0 || alpha < 9) return;
    OverlayTextBegin();
    func_80066574(OverlayList(), GameWord(D_800E7BF0), 0, 20, 0x4040FFu, alpha, x, y, 1, 1, GameWord(D_801822B0));
    OverlayTextEnd();
}

void func_80109988(u32 viewport) {
    const ViewportRecord& vp = *GamePtr<const ViewportRecord>(viewport);
    // The view is first clipped to 16..304 by 12..228 and the text centred in what is left. A view
    // from 160 to 320 is clipped to 160..304, with its centre at 232.
    const s32 left = vp.x > 16 ? vp.x : 16, right = vp.x + vp.width < 304 ? vp.x + vp.width : 304;
    const s32 top = vp.y > 12 ? vp.y : 12, bottom = vp.y + vp.height < 228 ? vp.y + vp.height : 228;
    OverlayTextBegin();
    func_80066574(OverlayList(), GameWord(D_800E7BF8), 0, 16, 0xFFFFFFu, (left + right) / 2, (top + bottom) / 2, 1,
                  1, GameWord(D_80182258));
    OverlayTextEnd();
}

void func_80109868(s32 x, s32 y) {
    if (D_8016BE50 <= 0 && D_8016BE4C <= 0) return;
    // If both counters run, D_8016BE50 wins. The counter also serves as the alpha, so the message
    // fades as it runs down.
    const bool first = D_8016BE50 > 0;
    const u32 colour = first ? 0xFFFF8050u : 0xFF40FF40u;
    const s32 alpha = first ? D_8016BE50 : D_8016BE4C;
    const u32 text = first ? GameWord(D_80181F10) : GameWord(D_801821F0);
    OverlayTextBegin();
    func_80066574(OverlayList(), GameWord(D_800E7BF0), 0, 16, colour, alpha, x - 10, y, 20, 20, text);
    OverlayTextEnd();
}

void func_8010B22C(u32, u32 racer, u32 layout, f32 scale) {
    const s32 mode = D_80182EA8.setup.mode;
    if (!(mode == 0 || mode == 3 || (mode >= 6 && mode <= 11)) || D_8017C958 != 0) return;
    const RacerState& r = *GamePtr<const RacerState>(racer);
    // Places 1 to 3 index the three-entry medal data below, so anything else must stop here.
    if (r.finished == 0 || r.finishPlace < 1 || r.finishPlace > 3) return;
    const u32 rectWord = GamePtr<const HudLayout>(layout)->rect;
    if (rectWord == 0) return;
    const HudRect& rect = *GamePtr<const HudRect>(rectWord);
    const s32 p = r.finishPlace - 1;
    const f32 cx = f32(rect.left + rect.halfWidth), cy = f32(rect.top + rect.halfHeight);

    ClearDepth(cx, cy, 60.0f * scale);
    EmitCommand(kCall, GameWord(D_80159A60));
    // Opens the drawing area to the whole frame, so the medal is not cut at the old bounds.
    EmitCommand(0xED000000, Corner(D_8017CA44, D_80173C18));

    const s32 frame = D_80091E74;
    const s32 since = frame - D_80173D10[p].time;
    // Fades in over 50 frames from the time stored for this place: 25 frames give 127. Both ends
    // are clamped, as the stored time may still lie ahead.
    const s32 rise = since * 255 / 50;
    const s32 alpha = rise < 0 ? 0 : rise < 255 ? rise : 255;
    EmitCommand(kRenderMode, since < 50 ? 0x0C1849D8 : 0x0C192078);

    const u32 lookAt = EmitLookAt();
    const u32 lookAtMatrix = EmitData(64);
    // Both blocks come from the frame's pool. If either is refused, the look-at setup is left out
    // and the medal is still drawn.
    if (lookAt != 0 && lookAtMatrix != 0) {
        func_8007A6D8(GamePtr<void>(lookAtMatrix), GamePtr<void>(lookAt), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f,
                      0.0f, 1.0f, 0.0f);
        EmitCommand(0xDC08000A, lookAt);
        EmitCommand(0xDC08030A, lookAt + 16);
    }
    // Two 32-byte light sets alternate with the low bit of D_80091E70, each holding a light and,
    // 16 bytes on, the ambient.
    const u32 lights = GameWord(D_80168ED8) + u32(D_80091E70 & 1) * 32;
    EmitCommand(0xDB020000, 0x18);  // one light and the ambient
    EmitCommand(0xDC08060A, lights);
    EmitCommand(0xDC08090A, lights + 16);

    const u32 slot = EmitMatrixSlots(1);
    if (slot == 0) return;
    const f32 f = f32(frame);
    // The medal sways instead of spinning: for a wave between -1 and 1, by 5 degrees about 180 on
    // one angle and 45 either way on the other.
    func_8007BA28(GamePtr<void>(slot), func_8007B5A8(f * 0.025f) * 5.0f + 180.0f, func_8007B5A8(f / 30.0f) * 45.0f,
                  0.0f, scale, cx, cy, 0.0f);
    // Six bytes per place: three for the environment colour, which also carries the fade, and
    // three for the primitive colour.
    const u8* row = D_80159B78 + 6 * p;
    EmitCommand(kEnvColour, u32(row[0]) << 24 | u32(row[1]) << 16 | u32(row[2]) << 8 | (u32(alpha) & 0xFF));
    EmitCommand(kPrimColour, u32(row[3]) << 24 | u32(row[4]) << 16 | u32(row[5]) << 8 | 0xFF);
    EmitCommand(kLoadProjection, GameWord(D_80181E70));
    HudModel(slot, D_80159A38[p]);
}

}  // extern "C"
