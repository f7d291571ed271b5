// The race HUD's flat panels: the rear panel, the backdrops, the labels with
// the two bars, the small digits and the large digits of times, lap, place
// and speed, all placed on the view's HudRect.
#include <algorithm>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/draw/texrect.h"
#include "game/race/race.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

// Draws the race HUD's flat parts by appending commands to the display list at D_80173CC0, with
// positions taken from the HudRect that the layout at D_80168F18 points to. Layout flags choose
// what appears. Sprites and digits sample whichever sheet was loaded last, so a sheet is loaded
// before its glyphs and another image load ends its use. Environment alpha and primitive colour
// persist in the list, so functions that change them finish by setting D_80158A20 or white again.
// Backdrops and digits share offsets across functions, so a moved panel needs its counterpart
// moved too.
constexpr u32 kEnvColour = 0xFB000000, kPrimColour = 0xFA000000, kCombine = 0xFC000000;
constexpr u32 kFillRect = 0xF6000000;
constexpr u32 kWhite = 0xFFFFFF00, kRed = 0xFF000000, kOrange = 0xFF7F0000;
constexpr u32 kEnergyBlue = 0x007FFF00, kSecondGreen = 0x7FFF0000;
constexpr u32 kAhead = 0x99FD2900, kBehind = 0xF1203900;
constexpr s32 kSeparator = 10;
constexpr s32 kOutOfRace = 5;
constexpr s32 kMaxCharges = 6, kMaxMarkers = 7, kRacerSlots = 8;

const HudLayout& TheLayout() { return *reinterpret_cast<const HudLayout*>(D_80168F18); }
const HudRect& TheRect() { return *GamePtr<const HudRect>(TheLayout().rect); }
u32 List() { return GameWord(&D_80173CC0); }

void EnvAlpha(s32 alpha) { EmitCommand(kEnvColour, kWhite | (u32(alpha) & 0xFF)); }
void Prim(u32 colour) { EmitCommand(kPrimColour, colour); }

// The sheets' extent is not in the data: each is taken as 4-bit texels, 64
// a row, as many whole rows as lie before the next item.
void LoadSheet(const u8* sheet, u16 w, u16 h) {
    QuadTexture t{};
    t.image = GameWord(sheet);
    t.width = w;
    t.height = h;
    t.texelSize = 4;
    DrawLoadTexture(List(), t);
}

void Palette16(const u8* palette) { DrawLoadPalette(List(), GameWord(palette), 16); }

// One digit glyph: the table holds 0 to 9 as digits, so a larger count shows
// 9 rather than the separator, the minus or a glyph past the table.
void OneDigit(s32 value, s32 x, s32 y, s32 style) { func_801042FC(std::clamp(value, 0, 9), x, y, style); }

// Corners in screen units, scaled, clamped at 0, in quarter pixels.
u32 Corner(f32 x, f32 y) {
    // Clamping comes before the 12-bit mask because a negative would wrap: at scale 1, x = -1
    // would become 4092 instead of 0. At scale 2, x = 10 gives 80 quarter pixels.
    const s32 qx = Zp2FloatToS32(std::max(x * D_80178694, 0.0f) * 4.0f);
    const s32 qy = Zp2FloatToS32(std::max(y * D_8017869C, 0.0f) * 4.0f);
    return (u32(qx) & 0xFFF) << 12 | (u32(qy) & 0xFFF);
}

// The command takes the lower right corner in its first word and the upper left in its second.
void Bar(f32 x0, f32 y0, f32 x1, f32 y1, u32 colour) {
    Prim(colour);
    EmitCommand(kFillRect | Corner(x1, y1), Corner(x0, y0));
}

// The two areas of the backdrop sheet, as sprites game code can name.
HudSprite sSpeedBackdrop{32, 0, 48, 24}, sSmallBackdrop{0, 0, 32, 24};

// The count is held to the eight racer slots before indexing. With four racers and one in state 5
// the result is 3.
s32 RacersInRace() {
    const s32 n = std::clamp(D_80091968, 0, kRacerSlots);
    s32 in = 0;
    for (s32 i = 0; i < n; ++i)
        if (D_80170880[i].state != kOutOfRace) ++in;
    return in;
}

}  // namespace

extern "C" {

void func_80104838() {
    const HudLayout& l = TheLayout();
    if (l.oneViewExtras == 0 || l.drone != 0) return;
    const HudRect& box = TheRect();
    DrawLoadPalette(List(), GameWord(D_801535E0), 256);
    // At 64 x 40 the image is 2560 bytes, over the 2048 that fit, so func_801035D4 sends it as
    // strips of 32 and 8 rows.
    func_801035D4(GameWord(D_801537E0), box.right - 58, box.top, 64, 40);
    if (l.lapTimeShown != 0) {
        EnvAlpha(l.lapTimeFade);
        func_801035D4(GameWord(D_801537E0), box.right - 120, box.top, 64, 40);
        EnvAlpha(D_80158A20);
    }
}

void func_801079BC(u32 racer) {
    const RacerState& r = *GamePtr<const RacerState>(racer);
    const HudLayout& l = TheLayout();
    const HudRect& box = TheRect();
    const s32 e = zp2_hud_edge();
    EnvAlpha(D_80158A20 / 3);
    Palette16(D_801541E0);
    // These sprites must be drawn before the first func_80102E40 call, which loads its own texels
    // over the sheet. The gauges below still use this palette.
    LoadSheet(D_80154200, 80, 24);
    if (l.speedSmall != 0) func_801029D4(box.right - 46, box.bottom - 24, GameWord(&sSpeedBackdrop));
    if (l.lapNumber != 0) func_801029D4(box.left, box.top + 12, GameWord(&sSmallBackdrop));
    if (l.placeLabel != 0) func_801029D4(box.left + 34, box.top + 12, GameWord(&sSmallBackdrop));
    if (l.rightGauge != 0) func_80102E40(GameWord(D_80154BB0), box.right - 99, box.bottom - 36, 80, 30);
    if (l.leftGauge != 0) func_80102E40(GameWord(D_80154610), box.left + 14, box.bottom - 36, 96, 30);
    if (l.ladderBackdrop != 0) {
        Palette16(D_80157D60);
        func_80102E40(GameWord(D_80157D80), 278 + e, 64, 16, 112);
    }
    if (l.boostIcons != 0 && l.boostArrangement == 0) {
        Palette16(D_80157820);
        // The record holds six charges whatever the count says.
        const s32 n = std::min(r.nitroSlots, kMaxCharges);
        // An empty slot, -1, is skipped but keeps its place, so slot 2 stays at top + 133 whatever
        // the others hold.
        for (s32 i = 0; i < n; ++i)
            if (r.nitroSlot[i] != -1) func_80102E40(GameWord(D_80157840), box.left - 3, box.top + 85 + 24 * i, 32, 32);
    }
    if (l.timeTrial != 0) {
        Palette16(D_80158100);
        func_80102E40(GameWord(D_80158120), box.left - 1, box.top + 12, 48, 15);
    }
    if (l.drone != 0) {
        Palette16(D_80158290);
        func_80102E40(GameWord(D_801582B0), 124, 205, 80, 16);
    }
    // Set outside the conditions, so the markers and whatever is drawn next do not inherit the
    // one-third alpha.
    EnvAlpha(D_80158A20);
    if (l.drone != 0) {
        Palette16(D_80158530);
        // Seven markers 9 apart end at 190, inside the 80-wide strip that starts at 124.
        const s32 hits = std::min(D_8016BE54, kMaxMarkers);
        for (s32 k = 0; k < hits; ++k) func_80102E40(GameWord(D_80158550), 128 + 9 * k, 209, 8, 8);
    }
}

void func_801049EC(u32 racer) {
    const RacerState& r = *GamePtr<const RacerState>(racer);
    const HudLayout& l = TheLayout();
    const HudRect& box = TheRect();
    LoadSheet(D_80153350, 64, 20);
    if (l.lapShown != 0 && l.lapNumber != 0) func_8010438C(box.left, box.top, 1);
    if (l.placeShown != 0) {
        // Without the label, the suffix sits at +42, just right of the place digit that
        // func_80105728 draws at +34.
        if (l.placeLabel != 0)
            func_8010438C(box.left + 34, box.top, 0);
        else
            func_8010438C(box.left + 42, box.top, l.placeSuffix);
    }
    func_8010438C(box.right - 16, box.bottom - 4, 8);
    // The left gauge replaces both bars. Leaving here is harmless to later drawing because the
    // combine mode has not been changed yet.
    if (l.leftGauge != 0) return;
    func_8010438C(box.left, box.bottom - 19, 6);
    func_8010438C(box.left, box.bottom - 9, 7);
    // The bars are plain fills, so the combine mode changes for them and is set again after the
    // second one.
    EmitCommand(0xFCFFFFFF, 0xFFFDFAFD);
    const f32 x = f32(box.left + 10), energy = r.energy * 0.2f;
    // Bit 3 of the frame counter swaps the colour every 8 frames. It shows once the scaled energy
    // is 5 or less, about 25 before scaling.
    const u32 low = (D_80091E74 & 8) != 0 ? kRed : kWhite;
    Bar(x, f32(box.bottom - 17), x + energy, f32(box.bottom - 15), energy > 5.0f ? kEnergyBlue : low);
    Bar(x, f32(box.bottom - 7), x + r.gunEnergy * 0.2f, f32(box.bottom - 5), kSecondGreen);
    EmitCommand(kCombine | 0x119A23, 0xFF37FFFF);
    Prim(kWhite);
}

// The digits land just inside the backdrops of func_801079BC, for example speed at right - 45 over
// a panel at right - 46, so those backdrops have to be drawn first.
void func_801054D8() {
    const HudLayout& l = TheLayout();
    const HudRect& box = TheRect();
    const s32 e = zp2_hud_edge();
    LoadSheet(D_801528F0, 64, 52);
    Prim(kOrange);
    if (l.lapShown != 0 && l.lapNumber != 0) OneDigit(l.lapIndex + 1, box.left + 1, box.top + 15, 2);
    if (l.placeShown != 0 && l.placeLabel != 0) OneDigit(l.place, box.left + 35, box.top + 15, 2);
    if (l.drone != 0) func_801044E8(l.droneRecord, 46 - e, 16);
    Prim(kWhite);
    if (l.speedSmall != 0) func_801043B4(l.speed, box.right - 45, box.bottom - 23, 2);
    if (l.drone != 0) {
        func_801044E8(l.droneScore, 193 + e, 16);
        func_801042FC(kSeparator, 22 - e, 16, 2);
    }
}

void func_80105728(u32 racer) {
    const RacerState& r = *GamePtr<const RacerState>(racer);
    HudLayout& l = *reinterpret_cast<HudLayout*>(D_80168F18);
    if (l.drone != 0) return;
    const HudRect& box = TheRect();
    const s32 L = box.left, R = box.right, T = box.top, B = box.bottom;
    const bool extras = l.oneViewExtras != 0;
    LoadSheet(D_80152F80, 64, 30);
    Prim(kOrange);
    func_801047F0(racer, R - 52, extras ? T + 14 : T);
    const bool hidden = l.lapTimeBlink != 0 && (D_80091E74 & 8) != 0;
    if (l.lapTimeShown != 0) {
        // The hidden phase still draws the time, but with zero alpha.
        EnvAlpha(hidden ? 0 : l.lapTimeFade);
        func_801045E4(r.lapTimes[0], extras ? R - 114 : R - 52, extras ? T + 14 : T + 12);
        EnvAlpha(D_80158A20);
    }
    // While the lap time blinks, each hidden phase re-arms the slide. Its offset is the distance
    // from the lap time at R - 114 to the best lap at L: with L = 20 and R = 300 it is 166.
    if (l.timeTrial != 0 && hidden) {
        D_80168EB8 = f32(R - L - 114);
        D_80168EBC = 0.0f;
        D_80158A54 = 1;
    }
    if (D_80158A54 != 0 && l.lapTimeBlink == 0) {
        // A value of 1 in D_8017C940 holds the slide still while the time is still drawn.
        // Otherwise the offset loses an eighth per call, so 166 drops below 0.1 after 56 calls.
        if (D_8017C940 != 1) {
            D_80168EB8 *= 0.875f;
            D_80168EBC *= 0.875f;
        }
        func_801045E4(r.lapTimes[0], L + Zp2FloatToS32(D_80168EB8), T + 14 + Zp2FloatToS32(D_80168EBC));
        // The candidate becomes the best lap only on arrival, and the block below draws it at the
        // same spot in this same call, leaving no gap.
        if (D_80168EB8 < 0.1f) {
            D_80158A54 = 0;
            l.bestLap = l.bestLapCandidate;
        }
    }
    if (l.timeTrial != 0) {
        func_801045E4(l.bestLap, L, T + 14);
        // Static because func_800AE05C is handed its game address, and the value is used only when
        // that call returns nonzero.
        static s32 sDifference;
        if (func_800AE05C(GameWord(&sDifference)) != 0) {
            Prim(sDifference >= 0 ? kAhead : kBehind);
            func_801045E4(sDifference, L, T + 28);
        }
    }
    Prim(kWhite);
    if (l.lapShown != 0) {
        // With the lap label on, func_801054D8 draws the current lap in larger digits, so only the
        // separator and total belong here. Otherwise the whole "2/3" form is drawn at 0, 8 and 16.
        if (l.lapNumber != 0) {
            func_801042FC(kSeparator, L + 15, T + 13, 0);
            OneDigit(D_80091E58, L + 23, T + 13, 0);
        } else {
            OneDigit(l.lapIndex + 1, L, T, 0);
            func_801042FC(kSeparator, L + 8, T, 0);
            OneDigit(D_80091E58, L + 16, T, 0);
        }
    }
    if (l.placeShown != 0) {
        if (l.placeLabel == 0) {
            OneDigit(l.place, L + 34, T, 0);
        } else {
            func_801042FC(kSeparator, L + 49, T + 13, 0);
            // The total counts racers still in the race, so it falls as others reach state 5.
            OneDigit(RacersInRace(), L + 57, T + 13, 0);
        }
    }
    // Digits are 8 apart and leading zeros are left out: 87 fills only R - 18 and R - 10.
    if (l.speedLarge != 0) func_801043B4(l.speed, R - 26, B - 17, 0);
}

}  // extern "C"
