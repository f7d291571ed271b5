// The race frame: the racers lit, the views of the split layout each in its
// screen region (camera set-up, contents, HUD), the lines between them, and
// the frame's tail (lighting pass, pause overlay, demo captions).
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/track/track.h"
#include "port/menu/menu_hooks.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

constexpr u32 kCall = 0xDE000000, kPipeSync = 0xE7000000, kViewport = 0xDC080008;
constexpr s32 kDemoRace = 14;
constexpr u32 kHudOff = 0x5000;  // the hook's 0x4000 and cheat 0x1000

enum Region { kFull, kTop, kBottom, kLeft, kRight, kTopLeft, kTopRight, kBottomLeft, kBottomRight };

// Each region's list, normal and mirrored.
u8* RegionList(Region r, bool mirrored) {
    u8* const lists[9][2] = {
        {D_80093578, D_800935B0}, {D_800935E8, D_80093620}, {D_80093658, D_80093690},
        {D_800936C8, D_80093700}, {D_80093738, D_80093770}, {D_800937A8, D_800937E0},
        {D_80093818, D_80093850}, {D_80093888, D_800938C0}, {D_800938F8, D_80093930},
    };
    return lists[r][mirrored ? 1 : 0];
}

enum Composer { kOneView, kTwoView, kSeveral };

// One view's place in a layout: its region, the camera's distance scale and
// field of view (normal, arena), and the HUD composer with its flag.
struct ViewPlace {
    Region region;
    f32 scale, fov, arenaFov;
    Composer composer;
    s32 flag;
};

constexpr ViewPlace kTopHalf = {kTop, 0.9f, 32.0f, 28.0f, kTwoView, 0};
constexpr ViewPlace kBottomHalf = {kBottom, 0.9f, 32.0f, 28.0f, kTwoView, 0};
constexpr ViewPlace kLeftHalf = {kLeft, 0.9f, 65.0f, 60.0f, kTwoView, 1};
constexpr ViewPlace kRightHalf = {kRight, 0.9f, 65.0f, 60.0f, kTwoView, 1};
constexpr ViewPlace Quarter(Region r) { return {r, 0.6f, 40.0f, 37.0f, kSeveral, 0}; }

s32 sMode = 0;  // the split mode being drawn
s32 sFade = 0;  // this frame's HUD fade

void SetView(s32 v) { D_8017C934 = v; }

void Cmd(u32 w0, u32 w1) { EmitCommand(w0, w1); }
void Full() { Cmd(kCall, GameWord(D_80093578)); }
void Vp() { Cmd(kViewport, GameWord(D_800933A0)); }

void InRegion(s32 v, Region r) {
    Cmd(kCall, GameWord(RegionList(r, D_80090EA0[v].altSetup != 0)));
    Cmd(kPipeSync, 0);
}

f32 Fov(const ViewPlace& p) { return D_8017C958 != 0 ? p.arenaFov : p.fov; }
void Setup(s32 v, const ViewPlace& p) { func_80067DB4(v, p.scale, Fov(p)); }
void Contents(s32 v, const ViewPlace& p) { func_8006C128(v, p.scale, Fov(p)); }

// 22 on a side at the screen's left or right edge, 10 inside; 16 and 4 for
// the top and bottom.
HudRect RectOf(const ViewportRecord& vp) {
    const s32 a = vp.x <= 0 ? 22 : 10, b = vp.x + vp.width >= 320 ? 22 : 10;
    const s32 c = vp.y <= 0 ? 16 : 4, d = vp.y + vp.height >= 240 ? 16 : 4;
    return {vp.x + a, vp.x + vp.width - b, vp.y + c, vp.y + vp.height - d, 0, 0};
}

void Hud(s32 v, const ViewPlace& p) {
    if (((u32(zp2_hud_hidden()) | D_80092B88) & kHudOff) != 0) return;
    // The demo race keeps only the one-view and top-and-bottom HUDs.
    if (sMode >= 2 && D_80182EA8.setup.mode == kDemoRace) return;
    const u32 racer = GameWord(&D_80170880[v]), viewport = GameWord(&D_8017C968[v]);
    const u32 view = GameWord(&D_80090EA0[v]);
    static HudRect sRect;
    sRect = RectOf(D_8017C968[v]);
    D_80158A20 = sFade;  // whatever an earlier view's HUD left there
    if (p.composer == kOneView) func_8010A2BC(racer, viewport, view);
    else if (p.composer == kTwoView) func_8010A5CC(racer, viewport, view, GameWord(&sRect), p.flag);
    else func_8010A858(racer, viewport, view, GameWord(&sRect));
}

// Views 2 and 3 take their matrices from the second pool.
void Pool2() {
    D_80170878 = D_8017C118;
    D_8017C118 = 0;
    D_8017C7F0 = D_80178608;
}

// A view whose set-up was drawn before: its contents and HUD in its region.
void Finish(s32 v, const ViewPlace& p) {
    SetView(v);
    InRegion(v, p.region);
    Contents(v, p);
    Vp();
    Full();
    Hud(v, p);
}

void Begin(s32 v, const ViewPlace& p) {
    SetView(v);
    InRegion(v, p.region);
    Setup(v, p);
}

void Separate(void (*separator)()) {
    Full();
    Cmd(kPipeSync, 0);
    separator();
}

// The small second view of a one-view race, opening from its centre.
void Inset() {
    f32 f = D_8018D3D4 < 1.0f ? D_8018D3D4 : 1.0f;
    if (f <= 0.0f) f = 0.0f;
    const f32 sx = D_80178694, sy = D_8017869C;
    const s32 w = Zp2FloatToS32(76.0f * sx * f), h = Zp2FloatToS32(36.0f * sy * f);
    const s32 x = Zp2FloatToS32((76.0f * sx - f32(w)) * 0.5f + 121.0f * sx);
    const s32 y = Zp2FloatToS32((36.0f * sy - f32(h)) * 0.5f + 192.0f * sy);
    s16* vp = D_80091E70 != 0 ? D_800934D0 : D_800934C0;
    vp[0] = s16(D_80090EA0[1].altSetup != 0 ? -2 * w : 2 * w);
    vp[1] = s16(2 * h);
    vp[4] = s16(2 * w + 4 * x);
    vp[5] = s16(2 * h + 4 * y);
    Cmd(kPipeSync, 0);
    Cmd(kViewport, GameWord(vp));
    Cmd(0xED000000 | (u32(4 * x) & 0xFFF) << 12 | (u32(4 * y) & 0xFFF),
        (u32(4 * (x + w)) & 0xFFF) << 12 | (u32(4 * (y + h)) & 0xFFF));
    // Clip ratio 6.
    Cmd(0xDB040004, 6);
    Cmd(0xDB04000C, 6);
    Cmd(0xDB040014, 0xFFFA);
    Cmd(0xDB04001C, 0xFFFA);
    SetView(1);
    func_80067DB4(1, 0.67f, 25.0f);
    func_8006C128(1, 0.67f, 25.0f);
    D_80093B08 = GameWord(D_800939B8);
}

void DrawMode0() {
    const ViewPlace whole = {kFull, 1.0f, 60.0f, 60.0f, kOneView, 0};
    SetView(0);
    InRegion(0, kFull);
    Setup(0, whole);
    Contents(0, whole);
    if (D_80174C14 > 1) Inset();
    Full();
    Hud(0, whole);
}

// Modes 1 and 2: both set-ups first, then each view's contents and HUD.
void DrawTwo(const ViewPlace& first, const ViewPlace& second, bool viewportBetween) {
    Begin(0, first);
    if (viewportBetween) Vp();
    Begin(1, second);
    SetView(0);
    if (viewportBetween) Vp();
    InRegion(0, first.region);
    Contents(0, first);
    Vp();
    Full();
    Hud(0, first);
    Finish(1, second);
}

void DrawMode1() {
    DrawTwo(kTopHalf, kBottomHalf, true);
    Separate(func_80067080);
}

void DrawMode2() {
    DrawTwo(kLeftHalf, kRightHalf, false);
    Separate(func_80067160);
}

// Modes 3 and 4: the top quarters as a pair, then the bottom ones.
void DrawQuarters(bool four) {
    const ViewPlace tl = Quarter(kTopLeft), tr = Quarter(kTopRight);
    const ViewPlace bl = Quarter(kBottomLeft), br = Quarter(kBottomRight);
    Begin(0, tl);
    Begin(1, tr);
    SetView(0);
    InRegion(0, tl.region);
    Contents(0, tl);
    if (four) {
        Vp();
        Full();
    } else {
        Full();
        Vp();
    }
    Hud(0, tl);
    Finish(1, tr);
    Pool2();
    if (four) {
        Begin(2, bl);
        Begin(3, br);
        Finish(2, bl);
        Finish(3, br);
        Separate(func_80067240);
    } else {
        Begin(2, bl);
        Contents(2, bl);
        Vp();
        Full();
        Hud(2, bl);
        Separate(func_80067360);
    }
}

// Modes 5 and 6: one half, then two quarters from the second pool.
void DrawHalfAndQuarters(const ViewPlace& half, Region q1, Region q2, void (*separator)()) {
    const ViewPlace a = Quarter(q1), b = Quarter(q2);
    Begin(0, half);
    Contents(0, half);
    Vp();
    Full();
    Hud(0, half);
    Pool2();
    Begin(1, a);
    Begin(2, b);
    Finish(1, a);
    Finish(2, b);
    Separate(separator);
}

// The separators' fill mode and black.
void FillBlack() {
    Cmd(kPipeSync, 0);
    Cmd(0xE3000A01, 0x00300000);
    Cmd(0xE200001C, 0x0F0A4000);
    Cmd(kPipeSync, 0);
    Cmd(0xF7000000, 0x00010001);
}

// Whole pixels, corners inclusive.
void Fill(s32 x0, s32 y0, s32 x1, s32 y1) {
    auto corner = [](s32 x, s32 y) { return (u32(x) << 2 & 0xFFF) << 12 | (u32(y) << 2 & 0xFFF); };
    Cmd(0xF6000000 | corner(x1, y1), corner(x0, y0));
}

s32 W() { return D_8017CA44; }
s32 H() { return D_80173C18; }

}  // namespace

extern "C" {

void func_80067080() {
    FillBlack();
    Fill(0, H() / 2 - 1, W(), H() / 2);
}

void func_80067160() {
    FillBlack();
    Fill(W() / 2 - 1, 0, W() / 2, H());
}

void func_80067240() {
    FillBlack();
    Fill(0, H() / 2 - 1, W(), H() / 2);
    Fill(W() / 2 - 1, 0, W() / 2, H());
}

void func_80067360() {
    FillBlack();
    Fill(0, H() / 2 - 1, W() / 2, H() / 2);
    Fill(W() / 2 - 1, 0, W() / 2, H() / 2);
    Fill(W() / 2 - 1, H() / 2 - 1, W(), H());
}

void func_80067494() {
    FillBlack();
    Fill(W() / 2, H() / 2 - 1, W(), H() / 2);
    Fill(W() / 2 - 1, 0, W() / 2, H());
}

void func_800675B8() {
    FillBlack();
    Fill(0, H() / 2 - 1, W(), H() / 2);
    Fill(W() / 2 - 1, H() / 2, W() / 2, H());
}

void func_8006D1EC() {
    D_8017C8A4 += 1;
    for (s32 i = 0; i < D_80091968; ++i) {
        RacerState& r = D_80170880[i];
        func_800F1B64(GameWord(&r.lights), GameWord(&r.tracker));
        func_800EE224(GameWord(&r.lights), r.rearPoint[0], r.rearPoint[1], r.rearPoint[2]);
    }

    const s32 frame = D_80091E74;
    sFade = frame <= 480 ? 0 : frame >= 660 ? 255 : s32(u16(u32(frame) * 255 - 122400) / 180);
    D_80158A20 = sFade;

    sMode = D_80091E5C;
    switch (sMode) {
    case 0: DrawMode0(); break;
    case 1: DrawMode1(); break;
    case 2: DrawMode2(); break;
    case 3: DrawQuarters(true); break;
    case 4: DrawQuarters(false); break;
    case 5: DrawHalfAndQuarters(kTopHalf, kBottomLeft, kBottomRight, func_800675B8); break;
    case 6: DrawHalfAndQuarters(kLeftHalf, kTopRight, kBottomRight, func_80067494); break;
    default: break;
    }
    if (sMode >= 3 && sMode <= 6) {
        D_8017C7F0 = D_8017C8A0;
        D_8017C118 = D_80170878;
    }

    if (D_8017C940 == 0) func_800EFAB4();
    func_800AEDD4();
    if (D_80178750 > 0 && D_80090EA0[0].mode != 6) func_80108D40();
    if (D_80182EA8.setup.mode == kDemoRace && (D_80092B8C & 0x4000) == 0) func_8010ACFC();
    for (s32 i = 0; i < 4; ++i) D_80170880[i].lights.drawToggle ^= 1;
}

}  // extern "C"
