// The race HUD's gauges and moving indicators. The gauges are pictures whose
// segment pixels carry palette indices in fixed ranges, lit each frame by
// rewriting those entries in a copy of the palette of their own; then the held
// weapon's turning icon, the boost-charge icons, the progress ladder, the
// rear-approach arrows and the arena radar.
#include <algorithm>
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/draw/texrect.h"
#include "game/race/race.h"
#include "game/weapons/weapons.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

// Draws by appending graphics commands to the current display list, once per view, after the
// layout in D_80168F18 has been filled for that racer. The gauges write pixel colours through a
// rotating set of palette copies. The other elements load a small texture, set the environment or
// primitive colour for each item, and put the resting colours back before they return. Spin
// angles, flash counters and scratch vectors persist between calls in tables indexed by viewer, so
// each function checks the racer's player number before it touches them.
constexpr s32 kGaugeW = 104, kGaugeH = 44;
constexpr u16 kWhite = 0xFFFF, kRed = 0xF801;

const HudLayout& TheLayout() { return *reinterpret_cast<const HudLayout*>(D_80168F18); }

// Entries from first on, n of them (none for n of 0 or less).
void Fill(u16* palette, s32 first, s32 n, u16 colour) {
    for (s32 i = 0; i < n; ++i) palette[first + i] = colour;
}

// The low segments blink white and red every 8 frames.
void Blink(u16* palette, s32 first, f32 v) {
    // Rounding up keeps a last fraction visible: 0.3 still blinks one entry, while 0 blinks none.
    Fill(palette, first, Zp2FloatToS32(std::ceil(v)), (D_80091E74 & 8) != 0 ? kRed : kWhite);
}

// Palette entries are 16 bits wide, hence the doubled index in the address. The value is truncated
// here, where Blink rounds up, so 14.9 lights 14 entries.
void Lit(u32 palette, s32 first, const u16* colours, f32 v) {
    func_80105D5C(palette + u32(first) * 2, GameWord(colours), Zp2FloatToS32(v));
}

// The palette goes in before the picture, whose pixels are indices into all 256 entries.
void DrawGauge(u32 palette, const u8* picture, s32 x, s32 y) {
    const u32 list = GameWord(&D_80173CC0);
    DrawLoadPalette(list, palette, 256);
    func_801035D4(GameWord(picture), x, y, kGaugeW, kGaugeH);
}

}  // namespace

extern "C" {

void func_80105D88(u32 racer) {
    const RacerState& r = *GamePtr<const RacerState>(racer);
    const HudLayout& l = TheLayout();
    const HudRect& box = *GamePtr<const HudRect>(l.rect);
    // The console indexed its rings by the slot word as it stood; a slot run
    // past 3 took palettes far outside them.
    const u32 slot = u32(D_80158A58) % 4;
    bool drawn = false;
    if (l.rightGauge != 0) {
        // Each copy is 512 bytes, 256 entries of two bytes, so slot 3 starts 1536 bytes in. The
        // display list refers to the palette by address, so the copy has to stay untouched until
        // the list has been drawn.
        const u32 p = D_80168FB8 + slot * 512;
        u16* e = GamePtr<u16>(p);
        // The copy still holds what was lit four draws ago. Without this clear, a falling value
        // would leave its old upper segments on.
        Fill(e, 128, 72, 0);
        // A rev of 50 gives 36 entries, and 100 or more gives the full 72.
        const f32 v = std::fmin(r.rev * 0.72f, 72.0f);
        // The layout raises gaugeFlash while the racer's speedEffect is above zero.
        if (l.gaugeFlash != 0)
            Blink(e, 128, v);
        else
            Lit(p, 128, D_80158740, v);
        DrawGauge(p, D_80156640, box.right - 101, box.bottom - 48);
        drawn = true;
    }
    if (l.leftGauge != 0) {
        const u32 p = D_80168FB4 + slot * 512;
        u16* e = GamePtr<u16>(p);
        // One clear covers both bars of this picture: 72 energy entries from 96 to 167, and 81 gun
        // entries from 168 to 248.
        Fill(e, 96, 153, 0);
        const f32 v = r.energy * 0.72f;
        // The bar turns to blinking at an energy of about 23.6. An energy of 20 gives 14.4, which
        // blinks 15 entries.
        if (v > 17.0f)
            Lit(p, 96, D_801587D0, std::fmin(v, 72.0f));
        else
            Blink(e, 96, v);
        Lit(p, 168, D_80158690, std::fmin(r.gunEnergy * 0.81f, 81.0f));
        DrawGauge(p, D_80155260, box.left, box.bottom - 48);
        drawn = true;
    }
    // A view without gauges uses up no copy. Both gauges of one call share a slot number, since
    // they lie in separate rings.
    if (drawn) D_80158A58 = s32((slot + 1) % 4);
}

}  // extern "C"

namespace {

constexpr u32 kPipeSync = 0xE7000000, kEnvColour = 0xFB000000, kPrimColour = 0xFA000000;
constexpr u32 kLoadModelView = 0xDA380003, kCall = 0xDE000000;
// The low byte is left at zero so that an alpha can be merged in.
constexpr u32 kWhiteWord = 0xFFFFFF00, kRedWord = 0xFF000000;
constexpr s32 kViewers = 4, kCharges = 6, kRacerSlots = 8;
constexpr s32 kWeaponCodes = 31, kIconSlots = 256, kRailGunSlot = 45;
constexpr s32 kOutOfRace = 5;

// Only the low byte of alpha survives, so 300 would come out as 44. Callers whose sum can pass 255
// cap it first.
void Env(u32 rgb, s32 alpha) { EmitCommand(kEnvColour, rgb | (u32(alpha) & 0xFF)); }
void EnvWhite(s32 alpha) { Env(kWhiteWord, alpha); }
void Prim(u32 colour) { EmitCommand(kPrimColour, colour); }
u32 List() { return GameWord(&D_80173CC0); }

// A 4-bit texture of w x h texels, block-loaded into render tile 0.
void LoadTexels(u32 image, u16 w, u16 h) {
    QuadTexture t{};
    t.image = image;
    t.width = w;
    t.height = h;
    t.texelSize = 4;
    DrawLoadTexture(List(), t);
}

// Each racer has 16 colours of two bytes, 32 bytes in all.
void RacerPalette(s32 i) { DrawLoadPalette(List(), D_80168FBC + u32(i) * 32, 16); }
// The clamp keeps racer loops inside the eight columns of sFlash, whatever the count variable
// holds.
s32 RacerCount() { return std::clamp(D_80091968, 0, kRacerSlots); }

// The drawing code's own per-viewer tables: the console kept them three
// floats and four counters a row, which the six charges and the racer indices
// up to 7 ran past into their neighbours.
f32 sBoostAngle[kViewers][kCharges];
// Frames of flashing left for each racer on each viewer's radar, from 0 to 24.
s32 sFlash[kViewers][kRacerSlots];

// The matrices and vectors are built where game code can name them.
f32 sTurn[16], sScale[16], sModel[16], sFacing[16];
f32 sWide[3], sTurned[3], sUp[3] = {0.0f, 1.0f, 0.0f}, sAhead[3], sInto[3] = {0.0f, 0.0f, -1.0f};
HudSprite sStripTop, sStripBottom;
// Three cuts from the one 32 x 6 sheet that the ladder loads.
HudSprite sMarker{0, 0, 6, 6}, sPointer{7, 0, 11, 6}, sLine{13, 0, 11, 6};
u32 W(f32* v) { return GameWord(v); }

// Spins the icon on until it stands at a whole turn, then rests at 0.
void FinishTurn(f32* a, s32 delta) {
    // The test comes before the step, so an icon at rest stays at rest. One at 354 reaches 360 in
    // a one-frame step and is set to 0 on the next call.
    if (Zp2FloatToS32(a[1]) % 360 == 0)
        a[1] = 0.0f;
    else
        a[1] += f32(6 * delta);
}

void TiltFromTimer(f32* a, s32 timer, s32& alpha) {
    // The factor is close to 90 / 8192. A timer of 16384 tilts the icon by 180 degrees and gives
    // it half the HUD's alpha.
    a[2] = f32(timer) * 0.010986354f;
    alpha = ((timer / 128) * D_80158A20) >> 8;
}

// The ladder's alpha for a marker f rows from the centre.
s32 LadderAlpha(s32 f) { return std::min(((48 - std::abs(f)) * D_80158A20 / 48) * 8, 255); }

// The difference is cut to 16 signed bits, which drops the lap held in the upper half and takes
// the shorter way round. Low halves of 0x0100 and 0xFF00 differ by 512, or 4 rows. A negative
// result means the other racer is ahead and is drawn higher up.
s32 ProgressRows(u32 own, u32 other) { return s32(s16(own - other)) / 128; }

}  // namespace

extern "C" {

void func_80106C28(u32 racer) {
    // Frames since the last call, which scale the spin. The counter is stored before the early
    // returns, so skipped calls do not pile up into one large jump.
    const s32 delta = s32(D_80091E74 - u32(D_80158A8C));
    D_80158A8C = s32(D_80091E74);
    const RacerState& r = *GamePtr<const RacerState>(racer);
    // With D_8017C958 at zero, the icon needs a view record whose mode is 1.
    if (D_8017C958 == 0 && (r.view == 0 || GamePtr<const ViewRecord>(r.view)->mode != 1)) return;
    if (r.player < 0 || r.player >= kViewers) return;
    // Three angles per player. Here a[1] is the spin and a[2] the tilt; a[0] is left alone.
    f32* a = &D_80158A5C[r.player * 3];
    const WeaponHolder* h = r.holder != 0 ? GamePtr<const WeaponHolder>(r.holder) : nullptr;
    // Every return from here on goes through this, so later elements find the environment colour
    // at white with the HUD's alpha. The sync lets pending drawing finish before the colour
    // changes.
    const auto end = [] {
        EmitCommand(kPipeSync, 0);
        EnvWhite(D_80158A20);
    };
    if (h == nullptr || h->state == 0) {
        // Clearing the angles makes the next weapon's icon start from the front.
        a[1] = a[2] = 0.0f;
        end();
        return;
    }
    // A code or slot past the tables, or a slot not loaded, has no icon:
    // its palette would come from address 0.
    const s32 slot = h->code >= 0 && h->code < kWeaponCodes ? D_8014D5B8[h->code * 2] : -1;
    const u32 icon = slot >= 0 && slot < kIconSlots ? D_801747D0[slot] : 0;
    if (icon == 0) {
        end();
        return;
    }
    DrawLoadPalette(List(), icon, 16);
    // The 16-colour palette takes the first 32 bytes of the icon, and the texels follow it.
    LoadTexels(icon + 32, 64, 64);
    s32 alpha = D_80158A20;
    switch (h->state) {
    case 1:
        TiltFromTimer(a, h->phase, alpha);
        a[1] = 0.0f;
        break;
    case 2: a[1] = a[2] = 0.0f; break;
    case 3:
        // Slot 45 keeps spinning for as long as weaponLock is above zero. Other icons run on to
        // the end of their turn and stop.
        if (slot == kRailGunSlot && r.weaponLock > 0)
            a[1] += f32(6 * delta);
        else
            FinishTurn(a, delta);
        a[2] = 0.0f;
        break;
    case 4: a[1] += f32(6 * delta); break;
    case 5: FinishTurn(a, delta); break;
    case 6:
    case 7:
        TiltFromTimer(a, h->phase, alpha);
        FinishTurn(a, delta);
        break;
    default: break;
    }
    const HudLayout& l = TheLayout();
    EnvWhite(alpha);
    func_80103ED8(l.iconX, l.iconY, 64, 64, GameWord(a), l.iconScale * 0.5f);
    end();
}

// Draws one model per nitro slot, each with its own spin angle kept between frames.
void func_8010513C(u32 racer) {
    const HudLayout& l = TheLayout();
    if (l.boostIcons == 0) return;
    const RacerState& r = *GamePtr<const RacerState>(racer);
    if (r.player < 0 || r.player >= kViewers) return;
    const HudRect& box = *GamePtr<const HudRect>(l.rect);
    s32 x, y, dx = 0, dy = 0;
    f32 scale = 0.085f;
    // The arrangement comes from the split table. Case 1 is a small column, case 2 a small row,
    // and the default a column at twice the scale and spacing. The third icon of case 2 sits at
    // left + 8 + 24.
    switch (l.boostArrangement) {
    case 1: x = box.left + 4, y = box.top + 38, dy = 12; break;
    case 2: x = box.left + 8, y = box.top + 42, dx = 12; break;
    default: x = box.left + 12, y = box.top + 100, dy = 24, scale = 0.17f; break;
    }
    // The cap matches the six angles stored per viewer.
    const s32 n = std::min(r.nitroSlots, kCharges);
    for (s32 i = 0; i < n; ++i, x += dx, y += dy) {
        f32& angle = sBoostAngle[r.player][i];
        const s16 m = r.nitroSlot[i];
        // A slot of -1 stands still at 180 degrees, fully opaque.
        if (m == -1) {
            angle = 180.0f;
            Prim(0xFFFFFFFF);
        } else {
            // As m falls from 360 to 0, v rises from 0 to 1: the icon spins faster and fades out.
            // At m = 180 it turns 24 degrees a call with alpha 127.
            const f32 v = f32(360 - m) * 0.0027777778f;
            // A pause stops the spin but keeps the icon drawn.
            if (D_8017C940 != 1) angle += v * 48.0f;
            Prim(kWhiteWord | (u32(Zp2FloatToS32((1.0f - v) * 255.0f)) & 0xFF));
        }
        func_800568E8(W(sTurn), angle);
        func_80056E5C(W(sScale), scale, scale, scale);
        func_80056EA8(W(sTurn), W(sScale), W(sModel));
        // The position is added after the product, so the scale does not shrink it.
        sModel[12] += f32(x);
        sModel[13] += f32(y);
        const u32 slot = EmitMatrixSlots(1);
        // With no matrix slot left, the remaining icons are dropped, but the colour below is still
        // restored.
        if (slot == 0) break;
        func_80057884(W(sModel), slot);
        EmitCommand(kLoadModelView, slot);
        EmitCommand(kCall, GameWord(D_801521F8));
    }
    EmitCommand(kPipeSync, 0);
    Prim(kWhiteWord);
}

void func_8010618C(u32 racer) {
    const RacerState& r = *GamePtr<const RacerState>(racer);
    const s32 e = zp2_hud_edge();
    const u32 own = r.tracker.lapProgress;
    // The backdrop scrolls one row per 32 units of progress and starts over after 16 rows.
    const s32 s = (s32(own) / 32) & 15;
    DrawLoadPalette(List(), GameWord(D_80157A40), 16);
    func_80102E40(GameWord(D_80157A60), 284 + e, 72 + s, 16, 64);
    sStripTop = {0, u8(16 - s), 16, u8(16 + s)};
    // The bottom strip is shorter by the rows the picture has moved down, so the ladder's end
    // stays put: 136 + s plus 32 - s is 168.
    sStripBottom = {0, 0, 16, u8(32 - s)};
    func_801029D4(284 + e, 72, GameWord(&sStripTop));
    func_801029D4(284 + e, 136 + s, GameWord(&sStripBottom));
    LoadTexels(GameWord(D_801585B0), 32, 6);
    for (s32 i = 0; i < RacerCount(); ++i) {
        const RacerState& o = D_80170880[i];
        if (i == r.player || o.wreckCount != 0) continue;
        const s32 f = ProgressRows(own, o.tracker.lapProgress);
        if (f < -48 || f > 48) continue;
        RacerPalette(i);
        // Alpha stays full over most of the ladder and drops near its ends. With a HUD alpha of
        // 255, 44 rows out gives 4 * 255 / 48 = 21, times 8 = 168, and 48 rows out gives 0.
        EnvWhite(LadderAlpha(f));
        func_801029D4(284 + e, 117 + f, GameWord(&sMarker));
    }
    RacerPalette(r.player);
    // Static because the call takes a 32-bit address word, as with the other scratch data here.
    static u32 sGhost;
    if (func_800AE018(GameWord(&sGhost)) != 0) {
        const s32 f = ProgressRows(own, sGhost);
        if (f >= -47 && f <= 47) {
            EnvWhite(LadderAlpha(f));
            func_801029D4(284 + e, 117 + f, GameWord(&sMarker));
        }
    }
    // The line where the low half wraps to zero. Just before it, 0xFF80 reads as -128 and puts the
    // line one row above the centre; after it, the line sinks below.
    const s32 f = s32(s16(own)) / 128;
    if (f >= -47 && f <= 47) {
        EnvWhite(LadderAlpha(f));
        func_801029D4(281 + e, 117 + f, GameWord(&sLine));
    }
    EnvWhite(D_80158A20);
    func_801029D4(275 + e, 117, GameWord(&sPointer));
    EmitCommand(kPipeSync, 0);
}

void func_801067F4(u32 racer) {
    const RacerState& r = *GamePtr<const RacerState>(racer);
    LoadTexels(GameWord(D_80158610), 16, 15);
    for (s32 i = 0; i < RacerCount(); ++i) {
        const RacerState& o = D_80170880[i];
        if (i == r.player || o.wreckCount != 0) continue;
        const s32 d = s16(r.tracker.lapProgress - o.tracker.lapProgress);
        // Accepts racers up to 2047 units behind and, so that one drawing level is not lost, up to
        // 16 ahead.
        if (d < -16 || d > 2047) continue;
        f32 u[3] = {o.position[0] - r.position[0], o.position[1] - r.position[1], o.position[2] - r.position[2]};
        const f32 len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        // Two racers at the same point give no direction, and the division below would fail.
        if (len == 0.0f) continue;
        for (f32& c : u) c /= len;
        // Drops racers in front. With a unit forward vector the limit lies about 84 degrees off
        // straight ahead.
        if (u[0] * r.forward[0] + u[1] * r.forward[1] + u[2] * r.forward[2] > 0.1f) continue;
        const f32 side = u[0] * r.side[0] + u[1] * r.side[1] + u[2] * r.side[2];
        const f32 h = side * 109.0f;
        const f32 over = std::fabs(h) - 69.0f;
        // Arrows slide along a flat line at y 176 up to 69 pixels from the centre, then up a
        // quarter circle of radius 40. At h = 93, over is 24, the root is 32 and y is 168. The
        // root needs over to stay within 40, which holds while r.side has unit length.
        const f32 y = over <= 0.0f ? 176.0f : 136.0f + std::sqrt(1600.0f - over * over);
        RacerPalette(i);
        // Closer racers show more strongly: d = 1024 gives half the HUD's alpha. A negative d can
        // push the factor past 256, hence the cap.
        Env(0, std::min((((2048 - d) >> 3) * D_80158A20) >> 8, 255));
        func_80103D14(Zp2FloatToS32(160.0f + h), Zp2FloatToS32(y), 16, 15, side * -30.0f);
    }
    EmitCommand(kPipeSync, 0);
    Env(0, D_80158A20);
}

void func_8010725C(u32 racer) {
    const RacerState& r = *GamePtr<const RacerState>(racer);
    const HudLayout& l = TheLayout();
    const HudRect& box = *GamePtr<const HudRect>(l.rect);
    const s32 cx = box.left + box.halfWidth, cy = box.top + box.halfHeight - 8;
    const bool wide = l.splitType == 1;
    // Half-axes of the ellipse the arrows move on, drawn in from the view's edges. They use
    // radarScale, which the layout fills only when D_8017C958 is set.
    const f32 rx = f32(box.halfWidth) - l.radarScale[0] * (wide ? 32.0f : 16.0f);
    const f32 ry = f32(box.halfHeight) - l.radarScale[1] * (wide ? 28.0f : 32.0f);
    const f32 n = l.iconScale * 0.75f;
    const s32 viewer = r.player;
    LoadTexels(GameWord(D_80158610), 16, 15);
    // The viewer's heading on the ground, the frame the arrows turn in.
    const f32 fl = std::sqrt(r.forward[0] * r.forward[0] + r.forward[2] * r.forward[2]);
    sAhead[0] = fl > 0.0f ? r.forward[0] / fl : 0.0f;
    sAhead[1] = 0.0f;
    sAhead[2] = fl > 0.0f ? r.forward[2] / fl : 0.0f;
    // The viewer number indexes sFlash, so a bad one draws no arrows but still reaches the colour
    // reset.
    for (s32 i = 0; i < RacerCount() && viewer >= 0 && viewer < kViewers; ++i) {
        const RacerState& o = D_80170880[i];
        if (i == viewer || o.wreckCount != 0 || o.state == kOutOfRace) continue;
        RacerPalette(i);
        const f32 wl = std::sqrt(o.forward[0] * o.forward[0] + o.forward[2] * o.forward[2]);
        sWide[0] = wl > 0.0f ? o.forward[0] / wl : 0.0f;
        sWide[1] = 0.0f;
        sWide[2] = wl > 0.0f ? o.forward[2] / wl : 0.0f;
        // This vector points from the other racer to the viewer. So p is 1 when that racer faces
        // the viewer and -1 when it faces away.
        const f32 dx = r.position[0] - o.position[0], dz = r.position[2] - o.position[2];
        const f32 dist = std::sqrt(dx * dx + dz * dz);
        const f32 ux = dist > 0.0f ? dx / dist : 0.0f, uz = dist > 0.0f ? dz / dist : 0.0f;
        const f32 p = ux * sWide[0] + uz * sWide[2];
        bool threat = o.mainGun != 0 && *GamePtr<const s32>(o.mainGun + 156) != 0 && p > 0.985f;
        // A fired weapon counts as a threat by its code. Codes 0 to 11 need the racer to face the
        // viewer within about 10 degrees, 19 to be side-on within about 8, and 20, 22 and 25 to
        // face away. Code 30 goes by the holder's target instead.
        if (o.weaponLock != 0) {
            const s32 code = o.firedCode;
            if (code >= 0 && code <= 11) threat = threat || p > 0.985f;
            if (code == 19) threat = threat || std::fabs(p) < 0.139f;
            if (code == 20 || code == 22 || code == 25) threat = threat || p < -0.985f;
            if (code == 30 && o.holder != 0) threat = threat || GamePtr<const WeaponHolder>(o.holder)->aim.target == viewer;
        }
        s32& c = sFlash[viewer][i];
        // Each threatened frame adds 8 and each drawn frame takes 1 away, so a single one flashes
        // for 8 frames and a long threat for up to 23 after it ends.
        if (threat) c = std::min(c + 8, 24);
        f32 scale = n;
        if (c <= 0) {
            // Distance fades the arrow to a quarter of the HUD's alpha at 6144 and no further:
            // 6144 / 32 is 192, leaving 64 of 256.
            const s32 t = Zp2FloatToS32(std::fmin(dist, 6144.0f));
            EnvWhite(((256 - t / 32) * D_80158A20) >> 8);
            Prim(kWhiteWord);
        } else {
            c -= 1;
            EnvWhite(D_80158A20);
            Prim((D_80091E74 & 8) != 0 ? kRedWord : kWhiteWord);
            scale = 1.5f * n;
        }
        // The vector points towards the viewer, so the sideways part is negated. The forward part
        // is not: a racer ahead gives a negative value, which is up on screen.
        const s32 x = cx + Zp2FloatToS32(-(ux * r.side[0] + uz * r.side[2]) * rx);
        const s32 y = cy + Zp2FloatToS32((ux * r.forward[0] + uz * r.forward[2]) * ry);
        // The matrix built from the viewer's heading must come first, as it carries the other
        // racer's heading into the arrow's direction.
        func_80058584(W(sFacing), W(sUp), W(sAhead));
        func_800576FC(W(sFacing), W(sWide), W(sTurned));
        func_801040DC(x, y, 16, 15, W(sInto), W(sTurned), scale);
    }
    EmitCommand(kPipeSync, 0);
    Prim(kWhiteWord);
    EnvWhite(D_80158A20);
}

}  // extern "C"
