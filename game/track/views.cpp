// The race's view records and viewports, each view's fog and sky from the
// road under its camera, the matrix pool and the vehicle model lookups.
#include <algorithm>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "port/menu/menu_hooks.h"
#include "port/testmode/big_buffer.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

// Byte offsets into different records: 12 and 1612 belong to the racer, 108 to its object.
constexpr u32 kModelRecord = 12, kVehicleKind = 1612, kObjectModel = 108;
// 48 and 64 are offsets in the record a module starts with, and 52 is one in the vehicle record
// that it points to.
constexpr u32 kVehicleRecord = 48, kVehicleWords = 64, kRecordWords = 52;

void Set3(f32* v, f32 x, f32 y, f32 z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

// The model record a loaded module starts with; 0 when it did not load.
u32 ModuleRecord(const ModuleRow& row) {
    const u32 module = func_8004D7A0(GameWord(&row));
    return module != 0 ? GameLoad32(module) : 0;
}

struct Rect {
    s32 x, y, w, h;
};

// Views in split-mode order; a zero width leaves the view's record alone.
constexpr Rect kLayouts[7][4] = {
    {{0, 0, 320, 240}, {121, 192, 76, 36}, {}, {}},
    {{0, 0, 320, 120}, {0, 120, 320, 120}, {}, {}},
    {{0, 0, 160, 240}, {160, 0, 160, 240}, {}, {}},
    {{0, 0, 160, 120}, {160, 0, 160, 120}, {0, 120, 160, 120}, {160, 120, 160, 120}},
    {{0, 0, 160, 120}, {160, 0, 160, 120}, {0, 120, 160, 120}, {}},
    {{0, 0, 320, 120}, {0, 120, 160, 120}, {160, 120, 160, 120}, {}},
    {{0, 0, 160, 240}, {160, 0, 160, 120}, {160, 120, 160, 120}, {}},
};

// The result is cut towards zero, not rounded: 10 to 20 at 0.55 gives 15.
s32 Lerp(s32 a, s32 b, f32 f) { return s32(f32(a) + f32(b - a) * f); }

// Places the tracker at the view's position and then steps it once there. The down vector of that
// step is not used.
void StartTracker(ViewRecord& view) {
    // Game memory, as the tracker takes addresses; the logic thread's alone.
    static f32 sDown[3];
    func_8004EF78(GameWord(view.pos), GameWord(&view.tracker), 1);
    func_800F1604(GameWord(&view.tracker), GameWord(view.pos), GameWord(sDown));
}

// Without a route: the track's own sky colour.
void NoRoad(ViewRecord& view) {
    u8 c[3] = {0, 0, 0};
    switch (D_80091E68) {
    case 18: c[0] = c[1] = c[2] = 32; break;
    case 17:
        c[0] = 50;
        c[1] = 35;
        c[2] = 20;
        break;
    case 13: {
        // Goes from 0 at a height of 1000 to 1 at 1500. At 1250 the colour is 50, 60, 60.
        const f32 f = std::clamp((view.pos[1] - 1000.0f) * 0.002f, 0.0f, 1.0f);
        c[0] = u8(f * 100.0f);
        c[1] = c[2] = u8(f * 120.0f);
        break;
    }
    default: break;
    }
    std::copy(c, c + 3, view.colour);
    view.farDistance = 6000;
    view.w180 = 990;
    view.band = view.bandAlpha = view.layer = 0;
    view.layerAlpha = 255;
    view.echo = 0;
}

}  // namespace

extern "C" {

void func_8004E5D8(u32 vector) { Set3(GamePtr<f32>(vector), 0.0f, -0.7f, 0.0f); }

void func_8004F2F0(u32 record) {
    s32* w = GamePtr<s32>(record);
    for (int i = 0; i < 6; ++i) w[i] = 0;
    w[6] = -1;
    w[7] = 0;
    w[8] = -1;
}

void func_8004E5F0(s32 model, u32 racer) {
    // Models above 12 also need the shared module in D_8004B8A0. It is fetched once and kept;
    // after a failed load D_80173C70 is still 0, so the next such call tries again.
    if (model > 12 && D_80173C70 == 0) D_80173C70 = ModuleRecord(D_8004B8A0);
    GameStore32(racer + kModelRecord, ModuleRecord(D_8004B7B0[model]));
    GameStore32(racer + kVehicleKind, 0);
}

// Here the object takes the module's record and the racer the vehicle record found through it. If
// the load fails both get 0, and no address is read through the null record.
void func_8004E670(s32 model, u32 racer, u32 object) {
    const u32 m = ModuleRecord(D_8004B8B0[model]);
    GameStore32(object + kObjectModel, m);
    GameStore32(racer + kModelRecord, m != 0 ? GameLoad32(m + kVehicleRecord) : 0);
    GameStore32(racer + kVehicleKind, 1);
}

u32 func_8004E6C8(s32 model) { return ModuleRecord(D_8004B7B0[model]); }
u32 func_8004E7A8(s32 model) { return ModuleRecord(D_8004B7B0[model]); }
void func_8004E76C(s32 model, u32 record) { GameStore32(record + kModelRecord, ModuleRecord(D_8004B7B0[model])); }

// Copies six words from offset 64 of the module's record to offset 52 of the vehicle record, the
// last from 84 to 72, before handing that record out.
u32 func_8004E6F4(s32 model) {
    const u32 m = ModuleRecord(D_8004B8B0[model]);
    if (m == 0) return 0;
    const u32 to = GameLoad32(m + kVehicleRecord);
    for (u32 i = 0; i < 6; ++i) GameStore32(to + kRecordWords + 4 * i, GameLoad32(m + kVehicleWords + 4 * i));
    return to;
}

// Sets the viewports for the current split mode. A mode outside 0 to 6 changes nothing, and unused
// slots keep their old values.
void func_8004E830() {
    const s32 mode = D_80091E5C;
    if (mode < 0 || mode > 6) return;
    for (int v = 0; v < 4; ++v) {
        const Rect& r = kLayouts[mode][v];
        if (r.w == 0) continue;
        ViewportRecord& p = D_8017C968[v];
        p.x = r.x;
        p.y = r.y;
        p.width = r.w;
        p.height = r.h;
        // Halves and centres follow from the rectangle. The fourth view of mode 3 starts at 160,
        // 120 and measures 160 by 120, so its halves are 80 and 60 and its centre is 240, 180.
        p.halfWidth = f32(r.w) * 0.5f;
        p.halfHeight = f32(r.h) * 0.5f;
        p.centreX = f32(r.x) + p.halfWidth;
        p.centreY = f32(r.y) + p.halfHeight;
    }
}

void func_8004EC54() {
    func_8004D4A8(64000);
    // Both words start out at the same address, the beginning of the buffer.
    D_8017C8A0 = D_8017C7F0 = zp2_big_buffer(2, 0x100000);
}

// Ties view and racer together in both directions and gives the view its starting values. The mode
// and follow factor are set before func_80097F10 is called with the view.
void func_8004EFFC(u32 viewRecord, u32 racer) {
    ViewRecord& v = *GamePtr<ViewRecord>(viewRecord);
    RacerState& r = *GamePtr<RacerState>(racer);
    v.farDistance = 6000;
    v.w180 = 920;
    v.w184 = 1;
    v.racer = racer;
    r.view = viewRecord;
    Set3(v.pos, -23270.0f, 111.0f, -28186.0f);
    Set3(v.lookAt, -23270.0f, 91.0f, -28286.0f);
    Set3(v.up, 0.0f, 1.0f, 0.0f);
    Set3(v.camVel, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 8; ++i) {
        v.labelInView[i] = v.labelNear[i] = v.labelAlpha[i] = 0;
        v.labelShown[i] = 0xFFFF;
        v.labelUnseen[i] = 0;
    }
    v.w300 = -1;
    v.w304 = 2147483648.0f;
    v.guideVisibility = 255;
    v.whiteness = 0;
    v.boostBlend = 0.0f;
    v.fov = 60.0f;
    if (D_80182EA8.setup.mode == 14) {
        // The remainder picks the demo's camera: 8, 6 and 2 use mode 0, the others mode 4. A
        // counter of 15 leaves 6, so mode 0 with a follow factor of 0.1.
        const s32 c = D_80093334 % 9;
        v.mode = c == 8 || c == 6 || c == 2 ? 0 : 4;
        v.followFactor = c == 8 ? 1.0f : c == 6 ? 0.1f : 0.5f;
    } else {
        // A racer without a player record follows at 0.
        const u32 player = r.player >= 0 && r.player < 8 ? D_80182EA8.setup.players[r.player] : 0;
        v.followFactor = player != 0 ? GamePtr<ProfileRecord>(player)->follow : 0.0f;
        // Bit 0x8 wins over the profile. Without it a negative follow factor selects mode 1, and 0
        // or more selects mode 0.
        v.mode = ((D_80092B88 | zp2_look_bits()) & 0x8) ? 5 : v.followFactor < 0.0f ? 1 : 0;
    }
    v.eventView = v.altSetup = 0;
    // The tracker is started on both sides of func_80097F10, so that it ends up matching the
    // position which that call leaves in the view.
    StartTracker(v);
    func_80097F10(viewRecord, 1);
    StartTracker(v);
    Set3(v.lookAheadDir, 0.0f, 0.0f, 0.0f);
    v.lookAheadWeight = 0.0f;
    Set3(v.forward, 0.0f, 0.0f, 1.0f);
    Set3(v.springOffset, 0.0f, 0.0f, 0.0f);
    v.changedWhilePaused = 0;
    v.echo = 0;
    v.ceiling = 500.0f;
}

// Blends fog, distances and sky between the tracker's section and the next one, then applies the
// start light and the draw distance setting.
void func_800F1D3C(u32 viewRecord, u32 tracker) {
    ViewRecord& v = *GamePtr<ViewRecord>(viewRecord);
    const u32 sections = TrackStaticSections();
    if (sections == 0) {
        NoRoad(v);
    } else {
        const PositionTracker& t = *GamePtr<PositionTracker>(tracker);
        const s32 count = TrackSectionCount();
        const s32 ai = t.section[t.side];
        // A tracker off the road keeps what the view had.
        if (ai < 0 || ai >= count) return;
        // The fraction runs toward the route's next section: where the
        // route closes a loop through a terminator the next array entry is
        // that terminator, whose zero fog and far distance would blacken
        // the view over the last stretch. The last entry leans on itself.
        const s32 next = func_800F02A4(sections, ai);
        const s32 bi = next >= 0 ? next : ai + 1 < count ? ai + 1 : ai;
        const TrackSection& a = GamePtr<TrackSection>(sections)[ai];
        const TrackSection& b = GamePtr<TrackSection>(sections)[bi];
        const f32 f = t.fraction[t.side];
        for (int i = 0; i < 3; ++i) v.colour[i] = u8(Lerp(a.fog[i], b.fog[i], f));
        v.farDistance = Lerp(a.farDistance, b.farDistance, f);
        v.w180 = Lerp(a.fogTenths * 10, b.fogTenths * 10, f);
        // The low two bits are a selector and are taken from section a, as a blend of two
        // selectors would be a third one. The upper six are blended as an alpha: 0xFD holds
        // selector 1 and alpha 252.
        v.band = a.band & 3;
        v.layer = a.skyLayer & 3;
        v.bandAlpha = u8(Lerp(a.band & 0xFC, b.band & 0xFC, f));
        v.layerAlpha = u8(Lerp(a.skyLayer & 0xFC, b.skyLayer & 0xFC, f));
        // Modes 0 and 1 ask about the racer's own place on the road; the other modes use the
        // tracker passed in.
        const u32 covered =
            v.racer != 0 && v.mode < 2 ? GameWord(&GamePtr<RacerState>(v.racer)->tracker) : tracker;
        // Moves by 128 a call between 0 and 256, so the echo takes two calls to come in or die
        // away fully.
        v.echo = func_800F15B8(covered) ? std::min(v.echo + 128, 256) : std::max(v.echo - 128, 0);
    }
    const f32 l = D_80174728;
    if (l < 1.0f) {
        for (u8& c : v.colour) c = u8(f32(c) * l);
        // Below full light these two move towards 990 and 8192 while the colours go to black. At
        // 0.5 a w180 of 920 becomes 955 and a far distance of 6000 becomes 7096.
        v.w180 = s32(f32(v.w180) * l + (1.0f - l) * 990.0f);
        v.farDistance = s32(f32(v.farDistance) * l + (1.0f - l) * 8192.0f);
        v.bandAlpha = u8(f32(v.bandAlpha) * l);
        v.layerAlpha = u8(f32(v.layerAlpha) * l);
    }
    // Comes last, after the blend and the dimming. The early return above skips both steps, so
    // values kept from before are not processed twice.
    v.farDistance = zp2_draw_far(v.farDistance);
}

}  // extern "C"
