// The staged start outside the arenas: the pre-race cameras, the countdown
// with its crowd loops and the searchlights sweeping over the grid.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/camera.h"
#include "game/race/race.h"
#include "game/race/start.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "port/log/log.h"
#include "zp2_data.h"

namespace {

using camera::Dot;
using camera::Load;
using camera::Store;
using camera::operator+;
using camera::operator-;
using camera::operator*;

constexpr s32 kModeMessage = 14;
// The frame of the last countdown step, from which the crowd loops are stopped and the
// searchlights are no longer pushed.
constexpr s32 kRelease = 660;
constexpr s32 kCentre = 64;
constexpr s32 kModeSolo = 2;

bool sOrderWarned = false;  // reset by each race's set-up

}  // namespace

namespace start {

// The order entry counts only if it names a running racer below 8; otherwise the slot number
// itself is returned, so callers must pass a slot that is a valid racer number. The log line
// appears once per race, since func_801342B8 clears the flag.
s32 SlotRacer(s32 slot) {
    const s32 r = slot >= 0 && slot < 8 ? D_80182EA8.setup.startOrder[slot] : slot;
    if (r >= 0 && r < D_80091968 && r < 8) return r;
    if (!sOrderWarned) {
        sOrderWarned = true;
        zp2_log("[zp2] race start: start slot %d names racer %d; the slot's own racer is used\n", slot, r);
    }
    return slot;
}

s32 GridSlots() { return D_80182EA8.setup.mode == kModeSolo ? 1 : std::clamp<s32>(D_80091968, 0, 8); }

}  // namespace start

namespace {

using start::GridSlots;
using start::SlotRacer;

// The first section from 1 on whose start-line marker is 0.
s32 StartSection() {
    const s32 count = TrackSectionCount();
    // Section 0 is left out of the search because it is the answer when no marker is found.
    for (s32 i = 1; i < count; ++i) {
        const TrackSection* s = SectionAt(i);
        if (s != nullptr && s->lapDistance == 0) return i;
    }
    zp2_log("[zp2] race start: no start line; section 0 used\n");
    return 0;
}

Vec3 PositionOf(const TrackSection* s) {
    return s != nullptr ? Vec3{f32(s->position[0]), f32(s->position[1]), f32(s->position[2])} : Vec3{0, 0, 0};
}

bool MessageMode() { return D_80182EA8.setup.mode == kModeMessage; }

// G is the start line's point and F, S and U are forward, side and up there. func_801343BC stores
// all four, so it has to run before the cameras and lights that read them.
Vec3 G() { return Load(D_8016B6F0); }
Vec3 F() { return Load(D_8016B700); }
Vec3 S() { return Load(D_8016B710); }
Vec3 U() { return Load(D_8016B720); }

// Cubic ease from 0 to 1 whose halves meet at 0.5: 0.25 gives 0.0625 and 0.75 gives 0.9375.
f32 Ease(f32 x) {
    if (x < 0.5f) return 4.0f * x * x * x;
    const f32 y = 1.0f - x;
    return 1.0f - 4.0f * y * y * y;
}

// Plays at most one step per call and then advances D_8016B72C, so a frame count that jumps past
// several times catches up over the following calls. After step 3 the counter is 4 and nothing
// more plays.
void Countdown(s32 frame) {
    static constexpr s32 kAt[4] = {480, 540, 600, 660};
    const s32 step = D_8016B72C;
    if (step < 0 || step > 3 || frame < kAt[step]) return;
    func_8005CFE0(106 + step, -1);
    switch (step) {
    case 0:
        func_8005CCE0(21, 40000, kCentre, 0, 0.6f);
        func_8005CCE0(27, 40000, kCentre, 0, 1.0f);
        // This handle is kept because step 3 stops the sound again.
        D_8016B83C = func_8005CCE0(26, 30000, kCentre, 0, 1.0f);
        break;
    case 3:
        func_8005CCE0(21, 30000, kCentre, 0, 0.8f);
        func_8005CCE0(28, 0x10000, kCentre, 0, 1.0f);
        func_8005CE14(D_8016B83C);
        break;
    default:
        func_8005CCE0(21, 40000, kCentre, 0, 0.6f);
        break;
    }
    D_8016B72C = step + 1;
}

// A loop keeps its handle: started once while its start window is open,
// otherwise only its volume follows.
void Loop(u32& handle, s32 sound, s32 volume, s32 pan, s32 mix, bool mayStart) {
    if (handle == 0) {
        if (mayStart) handle = func_8005CCE0(sound, volume, pan, mix, 1.0f);
    } else {
        func_8005CD90(handle, volume, pan, mix, 1.0f);
    }
}

// Clearing the handle makes repeated calls harmless, which Crowd needs since it stops its loops on
// each step after the release.
void StopLoop(u32& handle) {
    if (handle != 0) func_8005CE14(handle);
    handle = 0;
}

void Crowd(s32 frame) {
    if (frame >= kRelease) {
        StopLoop(D_8016B840);
        StopLoop(D_8016B844);
        StopLoop(D_8016B848);
        return;
    }
    // Rises over 30 frames, holds 40000, then falls from frame 480 to the release: frame 570 gives
    // 90 * 40000 / 180 = 20000.
    const s32 c1 = frame < 30 ? frame * 40000 / 30 : frame < 480 ? 40000 : (kRelease - frame) * 40000 / 180;
    Loop(D_8016B840, 101, c1, kCentre, 0, true);
    // Follows c1 up to frame 419 and then fades out sooner: 40000 at frame 420, 20000 at 450 and 0
    // from 480, while c1 is still fading.
    const s32 c2 = frame <= 419 ? c1 : frame < 480 ? (480 - frame) * 40000 / 60 : 0;
    if (frame >= 301) Loop(D_8016B844, 103, c2 * 3 / 2, 100, 48, frame <= 359);
    if (frame >= 61) Loop(D_8016B848, 104, (frame < 301 ? c1 : c2) * 3 / 2, 8, 0, frame <= 119);
}

// Some camera still behind the line, or looking back at it, near enough.
bool CameraAtStart() {
    for (s32 v = 0; v < D_8017C950; ++v) {
        const ViewRecord* view = ViewAt(v);
        if (view == nullptr) continue;
        const Vec3 pos = Load(view->pos), d = pos - G();
        if (camera::Length(d) > f32(view->farDistance) + 500.0f) continue;
        // d runs from the start line to the camera, so a negative product with F means behind the
        // line, and a negative product with the view direction means the camera faces back towards
        // it.
        if (Dot(d, F()) < 0.0f || Dot(d, Load(view->lookAt) - pos) < 0.0f) return true;
    }
    return false;
}

// Full between u = 0.25 and 0.75 and 0 at both ends (0.125 gives 0.5), so a light is dark when its
// sweep wraps from one end to the other.
f32 Brightness(f32 u) { return std::clamp(2.0f - 4.0f * std::fabs(0.5f - u), 0.0f, 1.0f); }

void PushLight(s32 k, f32 u, f32 side, u8 red, u8 green, u8 blue, f32 reach2) {
    TrackedLight& lamp = D_8016B850[k];
    DynamicLight& light = lamp.light;
    light.red = red;
    light.green = green;
    light.blue = blue;
    light.reach2 = reach2;
    const Vec3 at = G() - F() * func_80134C1C(u) + S() * side;
    Store(light.pos, at);
    light.kind = 0;
    // Each lamp has its own tracker, linked in func_80134A44, which is handed the lamp's new
    // position before the light is pushed.
    if (lamp.tracker != 0) {
        f32 point[3], down[3] = {};
        Store(point, at);
        func_800F1604(lamp.tracker, GameWord(point), GameWord(down));
    }
    func_800EED20(GameWord(&light));
}

void Searchlights(s32 frame) {
    // D_80174728 climbs from 0 to 1 after frame 480, so this factor fades all eight lights out by
    // the release.
    const f32 dark = 1.0f - D_80174728;
    const f32 a = std::min(f32(frame) / 240.0f, 1.0f) * dark;
    for (s32 k = 0; k < 6; ++k) {
        // The six lamps run 42/256 of a cycle apart, each cycle taking 128 frames, and move from
        // the back of the grid towards the line. Lamp 1 at frame 11 has 42 + 22 = 64, so u = 0.75
        // and it stands 3900 behind the line.
        const f32 u = 1.0f - f32((42 * k + 2 * frame) & 0xFE) / 256.0f;
        const f32 ab = a * Brightness(u);
        const f32 side = k % 2 == 0 ? -490.0f : 490.0f;
        if (k == 2 || k == 3 || k == 5) {
            const u8 white = u8(ab * 192.0f);
            PushLight(k, u, side, white, white, white, 262144.0f);
        } else {
            PushLight(k, u, side, u8(ab * 128.0f), u8(ab * 32.0f), u8(ab * 32.0f), 589824.0f);
        }
    }
    const f32 a2 = std::min(f32(frame) / 120.0f, 1.0f) * dark * 96.0f;
    // The last two lamps sweep away from the line in 192 frames, half a cycle apart through the
    // flipped top bit: frame 48 gives 64 and 192, so u6 = 0.25 and u7 = 0.75.
    const s32 sweep = (4 * frame / 3) & 0xFF;
    const f32 u6 = f32(sweep) / 256.0f, u7 = f32(sweep ^ 0x80) / 256.0f;
    PushLight(6, u6, 0.0f, 0, 0, u8(Brightness(u6) * a2), 589824.0f);
    PushLight(7, u7, 0.0f, 0, 0, u8(Brightness(u7) * a2), 4194304.0f);
}

}  // namespace

extern "C" {

void func_801342B8() {
    sOrderWarned = false;
    const u32 banner = func_800ABE68(0x10047);
    D_8016B830 = banner != 0 ? *GamePtr<u32>(banner) : 0;
    D_8016B834 = func_800ABE68(0x10048);
    D_8016B838 = func_800ABD7C(0x10049);
    const s32 n = std::clamp<s32>(D_80091968, 0, 8);
    for (s32 i = 0; i < n; ++i) {
        const s32 r = SlotRacer(i);
        RacerState* racer = RacerAt(r);
        if (racer == nullptr) continue;
        // func_80137228 later uses this number to pick the saved camera of the racer's view.
        racer->player = r;
        const u32 w = GameWord(racer);
        func_8012EB58(w);
        racer->shadow = func_801262B0(w);
        func_800FE2D8(w);
        func_80137BCC(w);
    }
}

void func_801343BC() {
    const s32 start = StartSection();
    const TrackSection* section = SectionAt(start);
    const Vec3 g = PositionOf(section);
    Store(D_8016B6F0, g);
    // The next section wraps to 0 when the line lies in the last one. This direction serves to
    // find a point 3900 behind the line; if a section is found there, forward is aimed again from
    // the tracker's point to the line, so that it follows the approach along the grid.
    Vec3 f = Normalised(PositionOf(SectionAt(start + 1 < TrackSectionCount() ? start + 1 : 0)) - g, {0, 0, 0});
    const Vec3 back = g - f * 3900.0f;
    // A nearest-section answer of -1 leaves the direction to the next section.
    const s32 nearest = func_8004EF5C(back.x, back.y, back.z);
    if (nearest >= 0) {
        PositionTracker t{};
        f32 at[3], down[3] = {};
        Store(at, back);
        func_8004EF78(GameWord(at), GameWord(&t), 1);
        func_800F1604(GameWord(&t), GameWord(at), GameWord(down));
        f = Normalised(g - Load(t.point[t.side == 1 ? 1 : 0]), f);
    }
    const Vec3 n0 = section != nullptr ? Vec3{f32(section->down[0]), f32(section->down[1]), f32(section->down[2])}
                                       : Vec3{0, -1, 0};
    const Vec3 u0 = Normalised(n0 * -1.0f, {0, 1, 0});
    // Two cross products make side and up perpendicular to forward even where the section's own
    // normal is not quite at right angles to it.
    const Vec3 side = Normalised(camera::Cross(f, u0), {0, 0, 0});
    const Vec3 up = Normalised(camera::Cross(side, f), {0, 0, 0});
    Store(D_8016B700, f);
    Store(D_8016B710, side);
    Store(D_8016B720, up);

    for (s32 i = 0, n = GridSlots(); i < n; ++i) {
        // Slots stand staggered in pairs: slots 0 to 3 are 1300, 1785, 2278 and 2763 behind the
        // line. Even slots take the minus side unless D_80091FCC swaps the sides.
        const f32 back = 1300.0f + 978.0f * f32(i / 2) + (i % 2 != 0 ? 485.0f : 0.0f);
        const bool plusSide = (i % 2 != 0) != (D_80091FCC != 0);
        Vec3 q = g - f * back + side * (plusSide ? 240.0f : -240.0f);
        const s32 r = SlotRacer(i);
        RacerState* racer = RacerAt(r);
        if (racer == nullptr) continue;
        const bool bike = camera::ModelKind(*racer) == 0;
        if (bike) {
            f32 from[3], to[3];
            Store(from, q + up * 64.0f);
            Store(to, q);
            CollisionHit hit{};
            func_800FDA98(GameWord(from), GameWord(to), 16, GameWord(&hit));
            // The end point is read back after the call, so a bike stands where the downward sweep
            // left it; other models are simply raised by 48.
            q = Load(to);
        } else {
            q = q + up * 48.0f;
        }
        f32 heading[3], at[3];
        Store(heading, f);
        Store(at, q);
        func_8005252C(GameWord(racer), GameWord(heading), GameWord(at), 1);
        racer->player = r;
        const Vec3 anchor = bike ? q + f * 120.0f + up * 88.0f : q + f * 48.0f + up * 48.0f;
        // Anchors are stored by grid slot, three floats each, not by racer number.
        Store(&D_8016B7D0[3 * i], anchor);
    }
}

// 0.25 gives 1300, the distance of the first grid slot.
f32 func_80134C1C(f32 x) { return x * 5200.0f; }

void func_80134A44() {
    if (!MessageMode()) {
        for (s32 v = 0; v < D_8017C950 && v < 4; ++v) {
            ViewRecord* view = ViewAt(v);
            if (view == nullptr) continue;
            // The real camera must be saved before func_80137228 runs, because that begins by
            // restoring it. The copies are written by view number but read by the player number of
            // the view's racer, so the two have to agree.
            std::memcpy(&D_8016B730[3 * v], view->pos, 12);
            std::memcpy(&D_8016B760[3 * v], view->lookAt, 12);
            std::memcpy(&D_8016B790[3 * v], view->up, 12);
            D_8016B7C0[v] = view->mode;
            view->mode = 3;
            func_80137228(GameWord(view));
        }
    }
    const RacerState* first = RacerAt(0);
    for (s32 k = 0; k < 8; ++k) {
        // The lamps' trackers begin as copies of racer 0's, so the racers must already be on the
        // grid.
        if (first != nullptr) D_8016B9F0[k] = first->tracker;
        D_8016B850[k].tracker = GameWord(&D_8016B9F0[k]);
    }
    D_80174728 = 0.0f;
    D_8016B72C = 0;
    D_8016B83C = D_8016B840 = D_8016B844 = D_8016B848 = 0;
    // Marks the start area as in use; func_80134C30 clears it after the release, once no camera is
    // near enough and behind the line or looking back.
    D_8016BE30 = D_80091E74 < u32(kRelease) ? 1 : 0;
}

void func_80134C30() {
    const s32 frame = s32(D_80091E74);
    if (!MessageMode()) {
        // These run before the release test because the last countdown step and the stopping of
        // the loops happen at frame 660 or later.
        Countdown(frame);
        Crowd(frame);
    }
    if (frame >= kRelease) {
        D_80173BC8 = 0;
        D_80174728 = 1.0f;
        if (D_8016BE30 != 0 && !CameraAtStart()) D_8016BE30 = 0;
        return;
    }
    if (frame >= 481) {
        D_80173BC8 = 1;
        // Quadratic ease over the 180 frames before the release: frame 525 gives 0.125, 570 gives
        // 0.5 and 615 gives 0.875. It is set before Searchlights, which dims by it.
        const f32 t = f32(frame - 480) / 180.0f;
        D_80174728 = t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    }
    Searchlights(frame);
}

// Flies a view from the start line to its racer's camera over 480 frames. The real camera lives in
// the saved copies: it is restored, stepped and saved again, and only then does the flight
// overwrite the view. Without the restore, the camera step would work from the flight's position.
void func_80137228(u32 viewRecord) {
    ViewRecord* view = GamePtr<ViewRecord>(viewRecord);
    if (view == nullptr || view->racer == 0) return;
    // The copies are per view; a player word beyond them has no flight.
    const s32 p = GamePtr<RacerState>(view->racer)->player;
    if (p < 0 || p > 3) return;
    const f32 t = f32(D_80091E74) / 480.0f;
    std::memcpy(view->pos, &D_8016B730[3 * p], 12);
    std::memcpy(view->lookAt, &D_8016B760[3 * p], 12);
    std::memcpy(view->up, &D_8016B790[3 * p], 12);
    view->mode = D_8016B7C0[p];
    // Past frame 480 the view is left with the real camera and its own mode, which ends the
    // flight.
    if (t > 1.0f) return;

    func_80097F10(viewRecord, 0);
    const Vec3 pc = Load(view->pos), lc = Load(view->lookAt), uc = Load(view->up);
    Store(&D_8016B730[3 * p], pc);
    Store(&D_8016B760[3 * p], lc);
    Store(&D_8016B790[3 * p], uc);
    view->mode = 3;

    const f32 e = Ease(t), en = 1.0f - e;
    // The flight starts 256 behind the line and 24 up, looking back over the grid and slightly
    // upwards at li.
    const Vec3 a0 = G() - F() * 256.0f + U() * 24.0f;
    const Vec3 li = a0 + Normalised(U() * 0.2f - F(), {0, 0, 0}) * 256.0f;
    const Vec3 r = pc - a0;
    const f32 rf = Dot(r, F()), rs = Dot(r, S()), ru = Dot(r, U());
    const f32 lift = 1.0f - en * en;
    const f32 w = t < 0.5f ? 2.0f * t : 2.0f - 2.0f * t;
    const f32 e5 = e * e * e * e * e;
    // Each axis closes in at its own pace: at t = 0.5 forward has covered 0.625, side 1/32 and up
    // 0.75 of the way, with the extra 64 of height at its peak. At t = 0 this is a0 and at t = 1
    // exactly pc, so the handover does not jump.
    const Vec3 pos = a0 + F() * ((0.5f * e + 0.5f * lift) * rf) + S() * (e5 * rs) + U() * (lift * ru) +
                     U() * (64.0f * Ease(w));
    const f32 en3 = en * en * en;
    // The weight of li falls with the cube of en, to 1/8 at t = 0.5, so the view turns to the real
    // camera's target well before the flight ends.
    const Vec3 look = (pc + Normalised(lc - pc, {0, 0, 0}) * 256.0f) * (1.0f - en3) + li * en3;
    Store(view->pos, pos);
    Store(view->lookAt, look);
    Store(view->up, uc * e + U() * en);
}

}  // extern "C"
