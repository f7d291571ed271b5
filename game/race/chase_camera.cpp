// The camera step of every view: the racer-name label fade, the dispatch on
// the camera mode, the chase camera behind the bike (a damped spring towards
// an ideal point, looking ahead along the route, kept under the track's
// ceilings and out of walls) and the final step all modes share.
#include <algorithm>
#include <cstring>

#include "game/core/address.h"
#include "game/race/camera.h"
#include "port/menu/menu_hooks.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace camera {

namespace {

constexpr s32 kViewShapes = 28, kNoSection = -1;
constexpr u32 kShips = 0x400;
constexpr f32 kNear = 300.0f, kPushOut = 256.0f;

const TrackSection* FromGame(s32 i, const void*) { return SectionAt(i); }

// Split layout x 4 + player; shape 0 outside the table.
s32 ViewShape(const RacerState& r) {
    // The table has four entries per layout, so layout 2 with player 1 reads entry 9. The range
    // test keeps a negative index, or one of 28 and up, from reading outside the array.
    const s32 i = D_80091E5C * 4 + r.player;
    return i >= 0 && i < kViewShapes ? D_800B2A30[i] : 0;
}

void FadeLabels(ViewRecord& v) {
    const s32 racers = std::clamp<s32>(D_80091968, 0, 8);
    for (s32 i = 0; i < racers; ++i) {
        u8& alpha = v.labelAlpha[i];
        // Being near is what starts a label. Once its shown count is above zero, being in view is
        // enough to keep it going.
        const bool seen = v.labelNear[i] != 0 || (v.labelInView[i] != 0 && v.labelShown[i] > 0);
        if (seen) {
            v.labelShown[i] += 1;
            v.labelUnseen[i] = 0;
            // From zero, alpha reaches 192 in twelve calls. The count was raised just above, so
            // outside an arena the 150th counted call is the first to fade the label down again.
            if (Arena() || v.labelShown[i] <= 149)
                alpha = u8(std::min(alpha + 16, 192));
            else
                alpha = u8(std::max(alpha - 16, 0));
            continue;
        }
        const s32 unseen = v.labelUnseen[i]++;
        if (unseen > 299) {
            v.labelShown[i] = 0;
            alpha = 0;
            continue;
        }
        // A count of 150 or more is left as it is, so a label that has used up its time stays out
        // when it is seen again. Only the 301st unseen call in a row puts such a count back to
        // zero.
        if (v.labelShown[i] >= 1 && v.labelShown[i] <= 149) v.labelShown[i] -= 1;
        alpha = u8(std::max(alpha - 16, 0));
    }
}

// A normalise that would divide by zero keeps the vector's previous value.
Vec3 Unit(Vec3 v, Vec3 previous) { return Normalised(v, previous); }

// Needs the mode's final position in the record, and `start` from before the mode ran. Forward is
// refreshed first, so the travel added is the motion along the new view direction. The boost blend
// closes 8 percent of its gap per call.
void Finish(ViewRecord& v, const RacerState& r, Vec3 start) {
    const Vec3 motion = Load(v.pos) - start;
    Store(v.motion, motion);
    const Vec3 forward = Unit(Load(v.lookAt) - Load(v.pos), Load(v.forward));
    Store(v.forward, forward);
    v.forwardTravel += Dot(forward, motion);
    v.boostBlend = 0.08f * r.boost + 0.92f * v.boostBlend;
}

// Mode 0. False when paused with nothing changed: no final step then.
bool Chase(ViewRecord& v, RacerState& r, bool snap) {
    const bool paused = Paused();
    if (paused && v.changedWhilePaused == 0) return false;
    const Body k = BodyOf(r);
    const Vec3 rUp = Load(r.up);
    const Vec3 gravity = Load(r.gravity);

    // Up: across the bike and the view, pulled by the track's gravity.
    const Vec3 s = Cross(k.d, rUp);
    // Uses the look-at point and position left by the previous call; it must be read before the
    // new look-at point is stored below.
    const Vec3 view = Load(v.lookAt) - Load(v.pos);
    const Vec3 u = Unit(Cross(s, view), Unit(Load(v.up), {0, 1, 0}));
    // The gravity term means the stored up vector is not of unit length, which is why it is
    // normalised again before use. Each call closes 6 percent of the gap unless snapping.
    const Vec3 target = u - gravity * 4.0f;
    Store(v.up, snap ? target : Load(v.up) + (target - Load(v.up)) * 0.06f);

    const Vec3 a = Unit(Load(v.up), u);
    const Vec3 c = Unit(Cross(view, a), {0, 0, 0});
    const f32 kc = Dot(u, c);
    // The look-at point sits 70 along the smoothed up from a point ahead of k.b. The sideways
    // shift is at most 8 and vanishes once the smoothed up agrees with the fresh one.
    Store(v.lookAt, k.b + k.d * 0.5f + a * 70.0f - c * (8.0f * kc));

    Vec3 n = Unit(k.d, Unit(Load(r.heading), {0, 0, 1}));

    const s32 side = Side(r.tracker);
    LookAhead ahead;
    if (!Arena() && v.eventView == 0 && ViewShape(r) == 0)
        ahead = WalkAhead(GameRoute(), r.tracker.section[side], D_80091FD0);

    // Measured with the tracker and forward vector as they stood before this step, since both are
    // updated later. The value is blended in only while running, without a snap, and with a
    // look-ahead.
    const s32 h = func_80097DF4(GameWord(&v));
    if (ahead.count > 0) {
        const Vec3 mean = {f32(s32(ahead.sum[0] / ahead.count)), f32(s32(ahead.sum[1] / ahead.count)),
                           f32(s32(ahead.sum[2] / ahead.count))};
        const Vec3 dir = Unit(mean - k.m, Load(v.lookAheadDir));
        if (snap) {
            Store(v.lookAheadDir, dir);
        } else if (!paused) {
            Store(v.lookAheadDir, Load(v.lookAheadDir) * 0.95f + dir * 0.05f);
            v.ceiling = 0.8f * v.ceiling + 0.2f * f32(h);
        }
        if (!paused) {
            // With the factor at 1 and all 24 sections counted the limit is 0.375, or 0.75 in mode
            // 14. The weight drops to a lower limit at once but climbs by only 0.01 per call, so
            // the view eases into a bend.
            const f32 w = v.followFactor * (D_80182EA8.setup.mode == 14 ? 1.0f / 32.0f : 1.0f / 64.0f) * f32(ahead.count);
            if (snap || v.lookAheadWeight > w)
                v.lookAheadWeight = w;
            else
                v.lookAheadWeight = std::min(v.lookAheadWeight + 0.01f, w);
        }
        const f32 along = Dot(Load(r.tracker.forward[side]), n);
        // A bike facing against the road keeps its own direction, because the look-ahead would
        // pull the view the wrong way.
        if (along > 0.0f) {
            f32 b = along * v.lookAheadWeight;
            if (zp2_improved_camera()) b *= zp2_cam_tune(2);
            n = Unit(Load(v.lookAheadDir) * b + n * (1.0f - b), n);
        }
    } else {
        Store(v.lookAheadDir, {0, 0, 0});
        v.lookAheadWeight = 0.0f;
    }

    // This double cross product is the part of up across n, reversed, so q points down. Negative
    // heights below therefore raise the camera, and the fallback is downwards as well.
    const Vec3 q = Unit(Cross(Cross(Load(v.up), n), n), {0, -1, 0});

    // The ideal offset behind and above the look-at point.
    const f32 f = v.followFactor;
    const f32 e = zp2_improved_camera() ? zp2_cam_extra(r.player) : 0.0f;
    // At a follow factor of 1 this is 440 behind and 134 above the look-at point.
    f32 x = -280.0f - 160.0f * f, y = -14.0f - 120.0f * f;
    if (zp2_improved_camera()) {
        x += -320.0f * e;
        y += -110.0f * e;
    }
    if ((LookBits() & kShips) != 0 && ModelKind(r) != 0 && !Arena()) {
        x *= 1.4f;
        y *= 1.1f;
    }
    const s32 shape = ViewShape(r);
    if (shape == 1 || shape == 3) {
        y *= 0.25f;
        x *= 1.33f;
    } else if (shape == 2) {
        x *= 1.33f;
    }
    // The larger value is the lower camera. With y at -134, a ceiling of 500 gives -320 and y
    // wins; a ceiling of 250 gives -70 and holds the camera to 70 above the look-at point.
    const f32 height = std::max(180.0f - v.ceiling, y);
    const Vec3 ideal = Load(v.lookAt) + n * x + q * height;

    Vec3 pos = Load(v.pos);
    const Vec3 start = pos;
    const Vec3 bodyVel = Load(r.frontVel2);
    if (!paused) {
        // The position moves before the damping. The two damping steps together keep about half of
        // the velocity (0.8 x 0.626) and add 0.44 of the body's, so the camera is carried along
        // with the bike.
        Vec3 vel = Load(v.camVel) + (ideal - pos) * 0.043f;
        pos = pos + vel;
        vel = vel * 0.8f;
        vel = vel + (bodyVel - vel * 0.85f) * 0.44f;
        Store(v.springOffset, pos - ideal);
        if (zp2_improved_camera() && !snap && v.eventView == 0) {
            // Extra damping across and along the view. Only the sideways part also slows the
            // velocity. The offset is stored again afterwards because the position has changed.
            const f32 z = std::max(0.0f, f + e);
            const Vec3 m = Cross(Load(v.up), n);
            if (Length(m) > 0.0001f && Length(n) > 0.0001f) {
                const Vec3 mh = m * (1.0f / Length(m)), nh = n * (1.0f / Length(n));
                const f32 k1 = (0.12f + 0.08f * z) * zp2_cam_tune(0);
                vel = vel - mh * (Dot(mh, vel) * k1);
                pos = pos - mh * (Dot(mh, pos - ideal) * k1);
                const f32 k2 = 0.04f * z * zp2_cam_tune(1);
                pos = pos - nh * (Dot(nh, pos - ideal) * k2);
                Store(v.springOffset, pos - ideal);
            }
        }
        Store(v.camVel, vel);
    } else {
        // While paused the camera eases a tenth of the way per call towards the ideal point plus
        // the last running offset, so the view does not jump to the ideal point during a pause.
        Vec3 kept = {0, 0, 0};
        if (!snap && v.eventView == 0)
            kept = Load(v.springOffset);
        else
            Store(v.springOffset, {0, 0, 0});
        pos = (ideal + kept) * 0.1f + pos * 0.9f;
    }
    if (snap || v.eventView != 0) {
        pos = ideal;
        Store(v.camVel, bodyVel);
    }

    // Never nearer than 300 to the look-at point.
    const Vec3 lookAt = Load(v.lookAt);
    const f32 l = Length(pos - lookAt);
    // A soft push that fades out at 300: a distance of 150 becomes 150 + 256 x 0.25 = 214, and 300
    // stays 300.
    if (l < kNear) {
        // A camera on its look-at point goes where the rule tends to: 256 back.
        if (l > 0.0f)
            pos = lookAt + (pos - lookAt) * ((l + kPushOut * (1.0f - l / kNear) * (1.0f - l / kNear)) / l);
        else
            pos = lookAt - n * kPushOut;
    }
    Store(v.pos, pos);

    MoveTracker(v.tracker, pos);
    const PositionTracker& cam = v.tracker;
    const PositionTracker& own = r.tracker;
    const s32 cs = Side(cam), rs = Side(own);
    // The racer's second side counts only when it has a section; otherwise its zone is not
    // compared.
    const auto matches = [&](u16 block) {
        return block == own.zone[rs] || (own.section[rs ^ 1] > kNoSection && block == own.zone[rs ^ 1]);
    };
    const bool otherMatches = cam.section[cs ^ 1] >= 0 && matches(cam.zone[cs ^ 1]);
    bool replaced = false;
    // With neither of its zones shared with the racer, the camera has strayed to another part of
    // the track. It goes back to the ideal point and takes over the racer's tracker, so the next
    // call starts from the racer's sections.
    if (!matches(cam.zone[cs]) && !otherMatches) {
        Store(v.pos, ideal);
        std::memcpy(&v.tracker, &r.tracker, sizeof v.tracker);
        replaced = true;
    }
    func_800F1D3C(GameWord(&v), GameWord(&v.tracker));

    // The wall test follows the path from the old position to the new one, so it is skipped when
    // the camera was placed rather than moved.
    if (!snap && !replaced && v.eventView == 0 && Length(Load(r.position) - Load(v.pos)) < 900.0f) {
        f32 from[3], to[3];
        Store(from, start);
        Store(to, Load(v.pos));
        CollisionHit hit;
        func_800FDA98(GameWord(from), GameWord(to), 50, GameWord(&hit));
        const Vec3 end = Load(to), now = Load(v.pos);
        // A correction of 100 or more is ignored. An accepted one is also added to the velocity,
        // except while paused, when the velocity must stay as it was.
        if (Length(end - now) < 100.0f) {
            Store(v.pos, end);
            if (!paused) Store(v.camVel, Load(v.camVel) + (end - now));
        }
    }
    return true;
}

}  // namespace

Route GameRoute() { return {FromGame, nullptr}; }

// The call takes address words, so the vectors go through local arrays. The result is zero if the
// call leaves the last one untouched.
Vec3 MoveTracker(PositionTracker& tracker, Vec3 point) {
    f32 at[3], down[3] = {};
    Store(at, point);
    func_800F1604(GameWord(&tracker), GameWord(at), GameWord(down));
    return Load(down);
}

bool Paused() { return D_80174C10 != 0; }
s32 Ticks() { return D_8017CC58; }
bool Arena() { return D_8017C958 != 0; }
u32 LookBits() { return zp2_look_bits() | D_80092B88; }

}  // namespace camera

using namespace camera;

extern "C" {

void func_80097F10(u32 viewRecord, s32 flag) {
    ViewRecord& v = *GamePtr<ViewRecord>(viewRecord);
    const bool snap = flag != 0;
    if (!Paused()) v.changedWhilePaused = 0;
    if (D_80173BC8 == 0) FadeLabels(v);
    // A record without its racer has nothing to follow.
    if (v.racer == 0) return;
    RacerState& r = *GamePtr<RacerState>(v.racer);
    if (r.finished != 0 && r.finishTicks == 0) {
        Store(v.motion, {0, 0, 0});
        return;
    }
    v.altSetup = 0;
    const s32 mode = r.warping != 0 ? 2 : v.mode;
    // Taken before any mode moves the camera, since Finish derives the motion from it.
    const Vec3 start = Load(v.pos);
    if (mode == 0) {
        if (!Chase(v, r, snap)) return;
    } else if (mode >= 1 && mode <= 13) {
        if (!ModeStep(v, r, mode, snap)) return;
    }
    // A mode outside 0 to 13 moves nothing and still gets here, so its motion comes out as zero.
    Finish(v, r, start);
}

s32 func_80097DF4(u32 viewRecord) {
    const ViewRecord& v = *GamePtr<ViewRecord>(viewRecord);
    const PositionTracker& t = v.tracker;
    const s32 side = t.side == 1 ? 1 : 0;
    f32 x = 20.0f * Dot(Load(t.forward[side]), Load(v.forward));
    // The negated comparisons also catch a NaN. A forward match of 0.5 walks 10 sections ahead;
    // anything under one section becomes a single step forward.
    if (!(std::fabs(x) >= 1.0f) || !(std::fabs(x) <= 20.0f)) x = 1.0f;
    // The walk only lowers this, so 500 is the result where no section has a smaller clearance.
    s32 minimum = 500;
    u8 visited[32] = {};
    if (x > 0.0f)
        func_80097B3C(t.section[side], Zp2FloatToS32(x), GameWord(visited), GameWord(&minimum));
    else
        func_80097C98(t.section[side], Zp2FloatToS32(-x), GameWord(visited), GameWord(&minimum));
    return minimum;
}

void func_80097B3C(s32 section, s32 count, u32 visited, u32 minimum) {
    WalkCeiling(GameRoute(), section, count, 1, *GamePtr<u8[32]>(visited), *GamePtr<s32>(minimum));
}

void func_80097C98(s32 section, s32 count, u32 visited, u32 minimum) {
    WalkCeiling(GameRoute(), section, count, -1, *GamePtr<u8[32]>(visited), *GamePtr<s32>(minimum));
}
}
