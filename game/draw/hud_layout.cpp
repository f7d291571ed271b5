// The race HUD's layout: for the racer of one view, which elements show and
// where, from the split type, the game mode and the racer's state.
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/draw/texrect.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

// Fills one shared layout record for a racer's view, then has the elements draw from it. Three
// composers, for one view, two views and three or four, prepare a rectangle and call func_80109CE8
// first, because the elements read the rectangle's halves and the layout flags. If the layout says
// shown, BeginHud sets the drawing state and the elements follow. EndHud runs in either case and
// gives the view its own perspective value back. The next view overwrites the same record.
constexpr s32 kDemoRace = 14, kTimeTrial = 1, kDrones = 2, kMode4 = 4;
constexpr s32 kOutOfRace = 5;

// Per split type: ladder backdrop, speed small and large, boost icons, the
// two gauges, one-view extras, boost arrangement, the place and lap flags,
// the weapon icon's scale and anchor (from the left or the right edge).
struct SplitRow {
    s32 ladder, speedSmall, speedLarge, boost, rightGauge, leftGauge, extras, arrangement;
    s32 placeShown, lapShown, placeLabel, lapNumber;
    f32 iconScale;
    bool fromRight;
    s32 iconX, iconY;
};
// The one-view composer uses row 0, the two-view composer rows 1 and 2, and the three- and
// four-view composer row 3. Anchors taken from the right edge have a negative x, so with a right
// edge of 298, -24 lands at 274.
constexpr SplitRow kSplit[4] = {
    {1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0.75f, false, 12, 72},
    {0, 1, 0, 1, 1, 1, 0, 2, 1, 1, 1, 1, 0.75f, true, -24, 32},
    {0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0.75f, false, 12, 72},
    {0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0.6f, true, -8, 24},
};

// Arena races: speed small and large, the two gauges and the icon scale.
struct ArenaRow {
    s32 speedSmall, speedLarge, rightGauge, leftGauge;
    f32 iconScale;
};
constexpr ArenaRow kArena[4] = {
    {0, 1, 0, 0, 0.75f}, {1, 0, 1, 1, 1.0f}, {0, 1, 0, 1, 1.0f}, {0, 1, 0, 0, 0.75f}};

// Counts a racer's HUD timer down (not while paused) and answers whether it ran.
bool CountDown(s32& timer) {
    // A timer at 1 drops to 0 and still answers true, so its last frame is shown. While paused the
    // timer holds its value and the answer stays true.
    if (timer == 0) return false;
    if (D_8017C940 != 1) timer -= 1;
    return true;
}

}  // namespace

extern "C" {

// Besides reading the racer, this updates it: the lap and record timers count down here and
// speedShown is stored. It is therefore meant to run once per view and frame.
void func_80109CE8(u32 racer, u32, u32 rect, s32 splitType, u32 layout) {
    RacerState& r = *GamePtr<RacerState>(racer);
    HudRect& box = *GamePtr<HudRect>(rect);
    HudLayout& l = *GamePtr<HudLayout>(layout);
    const s32 mode = D_80182EA8.setup.mode;
    // The composers pass 0 to 3; anything else lays out as three or four views.
    const s32 split = splitType >= 0 && splitType <= 3 ? splitType : 3;
    l.shown = 1;
    l.drone = l.timeTrial = 0;
    // The record is reused from view to view, and these flags are only ever raised further down.
    // Without the reset, one racer's message would appear in another's view.
    l.lapTimeShown = l.lapTimeBlink = l.gaugeFlash = l.outOfRace = 0;
    l.rect = rect;
    l.splitType = splitType;
    // Elements centre themselves with these halves, so the caller must settle the four edges
    // beforehand.
    box.halfWidth = (box.right - box.left) / 2;
    box.halfHeight = (box.bottom - box.top) / 2;

    // An overall alpha of 0 hides the HUD as well, which saves drawing elements nobody would see.
    if (mode == kDemoRace || r.finishTicks != 0 || D_80158A20 == 0) l.shown = 0;
    if (r.state == kOutOfRace && mode != kDrones) {
        l.shown = 0;
        l.outOfRace = 1;
    }

    if (D_8017C958 != 0) {
        // With boostIcons at 0 the arrangement is never read, so it can keep its old value.
        l.ladderBackdrop = l.w48 = l.boostIcons = 0;
        l.placeShown = l.lapShown = l.placeLabel = l.lapNumber = l.oneViewExtras = 0;
        // The scale is 1 for a 276 x 208 rectangle, which is what a 320 x 240 view leaves after
        // margins of 22 and 16. A width of 138 gives 0.5.
        l.radarScale[0] = f32(box.right - box.left) / 276.0f;
        l.radarScale[1] = f32(box.bottom - box.top) / 208.0f;
        l.iconX = box.left + 16;
        l.iconY = box.top + 16;
        const ArenaRow& a = kArena[split];
        l.speedSmall = a.speedSmall;
        l.speedLarge = a.speedLarge;
        l.rightGauge = a.rightGauge;
        l.leftGauge = a.leftGauge;
        l.iconScale = a.iconScale;
    } else {
        const SplitRow& s = kSplit[split];
        l.ladderBackdrop = l.w48 = s.ladder;
        l.speedSmall = s.speedSmall;
        l.speedLarge = s.speedLarge;
        l.boostIcons = s.boost;
        l.rightGauge = s.rightGauge;
        l.leftGauge = s.leftGauge;
        l.oneViewExtras = s.extras;
        l.boostArrangement = s.arrangement;
        if (split != 0) {
            l.placeShown = s.placeShown;
            l.lapShown = s.lapShown;
        }
        l.placeLabel = s.placeLabel;
        l.lapNumber = s.lapNumber;
        l.iconScale = s.iconScale;
        l.iconX = (s.fromRight ? box.right : box.left) + s.iconX;
        l.iconY = box.top + s.iconY;

        // These flags override the table's values: both go on in a shown race with places, and all
        // four go off otherwise.
        if (mode != kTimeTrial && mode != kDrones && l.shown != 0) {
            l.place = r.finished != 0 ? r.finishPlace : r.racePlace;
            // Places 1 to 3 give 2 to 4, and every later place shares 5.
            l.placeSuffix = (l.place < 4 ? l.place : 4) + 1;
            // The lap number sits in the upper 16 bits of the progress. Laps 0 and 1 both give
            // index 0, and the index stops at the last lap: with three laps, lap 4 still gives 2.
            const s32 lap = s16(r.tracker.lapProgress >> 16);
            const s32 index = lap != 0 ? lap - 1 : 0;
            l.lapIndex = index < D_80091E58 - 1 ? index : D_80091E58 - 1;
            l.placeShown = l.lapShown = 1;
        } else {
            l.placeShown = l.lapShown = l.placeLabel = l.lapNumber = 0;
        }
        if (mode == kDrones) {
            l.drone = 1;
            l.droneScore = r.score;
            const s32 stored =
                D_80182EA8.bestTimes[D_80182EA8.setup.track].second[D_80182EA8.setup.layout].time;
            // The record shown climbs with the score as soon as the stored one is beaten.
            l.droneRecord = stored > r.score ? stored : r.score;
        } else if (mode != kMode4 && l.shown != 0) {
            if (CountDown(r.lapShowTicks)) {
                l.lapTimeShown = 1;
                // The time stays at full strength until 60 ticks remain, since 60 * 4.25 is 255,
                // and then fades. At 30 ticks the value is 127.
                const s32 fade = Zp2FloatToS32(f32(r.lapShowTicks) * 4.25f);
                l.lapTimeFade = fade < 255 ? fade : 255;
                // Nested on purpose: the record timer runs only while the lap time is on show.
                if (CountDown(r.recordTicks)) l.lapTimeBlink = 1;
            }
            if (mode == kTimeTrial) {
                l.timeTrial = 1;
                const s32 best = *GamePtr<const s32>(D_80093350);
                const s32 last = r.lapTimes[1];
                // A lap time of 0 means no lap yet and must not win as the best.
                l.bestLapCandidate = last > 0 && last < best ? last : best;
                // The displayed best waits until the lap time has gone, so the old one stays
                // readable beside it.
                if (l.lapTimeShown == 0 && l.lapTimeBlink == 0) l.bestLap = l.bestLapCandidate;
            }
        }
    }

    if (l.shown != 0) {
        if (r.finished != 0) {
            // After the finish the gauge holds the last speed stored by the branch below.
            l.speed = r.speedShown;
        } else {
            const f32* v = r.velocity;
            // The speed is the length of the velocity times 7: (3, 4, 0) has length 5 and shows
            // 35.
            l.speed = Zp2FloatToS32(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) * 7.0f);
            r.speedShown = l.speed;
        }
        if (r.speedEffect > 0.0f) l.gaugeFlash = 1;
    }
}

}  // extern "C"

namespace {

constexpr u32 kCall = 0xDE000000, kMoveWordPersp = 0xDB0E0000, kLoadProjection = 0xDA380007;
constexpr u32 kEnvColour = 0xFB000000, kPrimColour = 0xFA000000, kWhite = 0xFFFFFF00;
constexpr u32 kHudPerspNorm = 0x70;

u32 LayoutWord() { return GameWord(D_80168F18); }
const HudLayout& TheLayout() { return *reinterpret_cast<const HudLayout*>(D_80168F18); }

// The HUD's render mode, projection and colours, before its elements.
void BeginHud() {
    // The colours set here are the resting state that elements restore after changing them. The
    // alpha goes into the environment colour only.
    EmitCommand(kCall, GameWord(D_80158998));
    EmitCommand(kMoveWordPersp, kHudPerspNorm);
    EmitCommand(kLoadProjection, GameWord(D_80182078));
    EmitCommand(kEnvColour, kWhite | (u32(D_80158A20) & 0xFF));
    EmitCommand(kPrimColour, kWhite);
}

// The 16 colours the panels' sheets share.
void LoadPanelPalette() { DrawLoadPalette(GameWord(&D_80173CC0), GameWord(D_801528D0), 16); }

// What every composer draws whether or not the HUD shows, then the view's
// own perspective normalisation back.
void EndHud(u32 racer, u32 viewport, u32 view, f32 medalScale, bool droneMessages) {
    const HudLayout& l = TheLayout();
    const ViewportRecord& vp = *GamePtr<const ViewportRecord>(viewport);
    // Reads the layout flags, so func_80109CE8 must have run even when nothing else was drawn.
    if (l.outOfRace != 0) func_80109988(viewport);
    if (droneMessages && l.drone != 0) func_80109868(vp.x + 160, vp.y + 201);
    func_8010B22C(view, racer, LayoutWord(), medalScale);
    // Has to come last, since what is drawn before it still relies on the HUD's value.
    EmitCommand(kMoveWordPersp, GamePtr<const ViewRecord>(view)->perspNorm);
}

// The two- and three/four-view composers: the rectangle comes from the frame
// render, widened to the screen's edges.
void Several(u32 racer, u32 viewport, u32 view, u32 rect, s32 split, bool smallDigits) {
    HudRect& box = *GamePtr<HudRect>(rect);
    // The edges must be widened before the layout call, which derives the halves and the icon
    // anchors from them.
    zp2_hud_box_to_edges(GamePtr<const s32>(viewport), &box.left);
    func_80109CE8(racer, viewport, rect, split, LayoutWord());
    if (TheLayout().shown != 0) {
        BeginHud();
        func_801079BC(racer);
        LoadPanelPalette();
        func_801049EC(racer);
        if (smallDigits) func_801054D8();
        func_80105728(racer);
        func_80105D88(racer);
        func_80106C28(racer);
        // The radar takes the place of the boost icons and the wrong-way sign, and it relies on
        // the radarScale filled in the same case.
        if (D_8017C958 != 0) {
            func_8010725C(racer);
        } else {
            func_8010513C(racer);
            func_80109A88(racer, box.left + box.halfWidth - 4, box.top + box.halfHeight - 8);
        }
    }
    EndHud(racer, viewport, view, 0.5f, false);
}

}  // namespace

extern "C" {

void func_8010A2BC(u32 racer, u32 viewport, u32 view) {
    if (D_8017C958 != 0) return;
    const ViewportRecord& vp = *GamePtr<const ViewportRecord>(viewport);
    const s32 e = zp2_hud_edge();
    static HudRect sRect;
    // Static so that its address fits the 32-bit word passed on. The two zeros are the halves,
    // which the layout call fills in. With a 320 x 240 view and an edge of 0 the box is 22 to 298
    // by 16 to 224.
    sRect = {vp.x - e + 22, vp.x + vp.width + e - 22, vp.y + 16, vp.y + vp.height - 16, 0, 0};
    const u32 rect = GameWord(&sRect);
    func_80109CE8(racer, viewport, rect, 0, LayoutWord());
    if (TheLayout().shown != 0) {
        BeginHud();
        func_80104838();
        func_801079BC(racer);
        LoadPanelPalette();
        func_801049EC(racer);
        func_801054D8();
        func_80105728(racer);
        func_8010618C(racer);
        func_801067F4(racer);
        func_80105D88(racer);
        func_80106C28(racer);
        func_8010513C(racer);
        func_80108428(viewport, view, racer, sRect.left + 22, sRect.top + 50, 0.25f);
        func_80109A88(racer, vp.x + 160, vp.y + 88);
    }
    EndHud(racer, viewport, view, 1.0f, true);
}

void func_8010A5CC(u32 racer, u32 viewport, u32 view, u32 rect, s32 flag) {
    // A flag of 1 selects split 2, with the large speed digits and no right gauge. Any other flag
    // selects split 1.
    Several(racer, viewport, view, rect, flag == 1 ? 2 : 1, true);
}

void func_8010A858(u32 racer, u32 viewport, u32 view, u32 rect) { Several(racer, viewport, view, rect, 3, false); }

}  // extern "C"
