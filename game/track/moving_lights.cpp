// Coloured dynamic lights that travel the route, circle it, turn, blink and
// blend; each lit one joins the frame's light list and lights what is near.
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "game/track/object_vectors.h"
#include "game/track/track_objects.h"
#include "port/log/log.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

// Returned on every path of func_8012F650, whether or not the row made a light, so the row size
// does not depend on the outcome.
constexpr s32 kRowLength = 56;

MovingTrackLight& Light(u32 word) { return *GamePtr<MovingTrackLight>(word); }

using namespace objvec;
// Row data is trusted to give non-zero directions.
Vec3 Unit(Vec3 v) { return (1.0f / Length(v)) * v; }

using camera::Side;

// 4096 over a blend time; a time of 0 or less blends in one tick.
f32 BlendRate(s16 ticks) { return ticks > 0 ? 4096.0f / f32(ticks) : 4096.0f; }

// Angles are 16-bit turns, 0x4000 being a quarter; the cast wraps any s32 into that range. Results
// run to about 32768, which callers divide out.
f32 Sin16(s32 a) { return f32(func_8007B768(u16(a))); }
f32 Cos16(s32 a) { return f32(func_80079F28(u16(a))); }

// Game memory for the tracker's answer (the logic thread's alone).
f32 sDown[3];

// Brings the tracker up to the light's position and returns the down vector. Call it after each
// move of h.pos, since the point, forward and side axes read afterwards come from the tracker.
Vec3 Step(MovingTrackLight& m) {
    f32* down = sDown;
    func_800F1604(GameWord(&m.tracker), GameWord(m.h.pos), GameWord(down));
    return L(down);
}

// Not reset anywhere, so the message appears once for the whole run rather than once a race.
bool sStuckSaid = false;

}  // namespace

extern "C" {

s32 func_8012F650(u32 rowWord) {
    MovingLightRow& row = *GamePtr<MovingLightRow>(rowWord);
    if ((row.layouts & D_80091FD0) == 0) return kRowLength;
    const u32 object = func_800978BC(s32(sizeof(MovingTrackLight)));
    if (object == 0) return kRowLength;
    // On a mirrored track x changes sign. The negated values are written back into the row itself,
    // so reading the same row data twice would undo the mirroring.
    if (D_80091FCC != 0) {
        row.pos[0] = -row.pos[0];
        row.dirA[0] = s8(-row.dirA[0]);
        row.dirB[0] = s8(-row.dirB[0]);
    }
    MovingTrackLight& m = Light(object);
    // The first update only sets the light on the route; it then swaps itself for func_8012FC4C,
    // which runs from the next update on.
    m.h.update = CodeWord(&func_8012FA04);
    m.h.draw = CodeWord(&func_80130494);
    for (int c = 0; c < 3; ++c) m.h.pos[c] = m.light.pos[c] = f32(row.pos[c]);
    m.light.red = row.colourA[0];
    m.light.green = row.colourA[1];
    m.light.blue = row.colourA[2];
    // Kept squared: a radius of 300 is stored as 90000.
    m.light.reach2 = f32(s32(row.radius) * s32(row.radius));
    m.light.cone = f32(row.cone) * (1.0f / 32767.0f);
    // A cone without LIGHT_DIRECTED still gives kind 0; directed alone gives 1, and both flags
    // give 2.
    m.light.kind = (row.flags & LIGHT_DIRECTED) == 0 ? 0 : (row.flags & LIGHT_CONE) != 0 ? 2 : 1;
    m.angle = row.angle;
    m.angleStep = row.angleStep;
    m.ringPeriod = row.ringPeriod & 0x3FFF;
    m.ringCountdown = 0;
    m.blinkCountdown = 0;
    // A blinking light starts dark with its countdown at 0, so its first regular update turns it
    // on and starts the lit time.
    if ((row.flags & LIGHT_BLINK) != 0) {
        m.dark = 1;
        m.litTime = row.litTime;
        m.darkTime = row.darkTime;
    } else {
        m.dark = 0;
    }
    m.rateUp = BlendRate(row.blendUp);
    m.rateDown = BlendRate(row.blendDown);
    m.falling = 0;
    m.blend = 0;
    for (int c = 0; c < 3; ++c) {
        m.colourA[c] = row.colourA[c];
        m.colourB[c] = row.colourB[c];
    }
    S(m.dirA, Unit({f32(row.dirA[0]), f32(row.dirA[1]), f32(row.dirA[2])}));
    S(m.dirB, Unit({f32(row.dirB[0]), f32(row.dirB[1]), f32(row.dirB[2])}));
    S(m.light.dir, L(m.dirA));
    m.flags = row.flags;
    if (row.ring != 0) m.flags |= LIGHT_RING;
    m.length = f32(row.length);
    m.speed = f32(row.speed) * (1.0f / 65536.0f);
    m.travelled = 0.0f;
    m.sense = 1;
    // A percentage of the path length: 25 on a length of 2000 starts the light 500 along.
    m.startOffset = m.length * f32(row.startPercent) * 0.01f;
    return kRowLength;
}

void func_8012FA04(u32 self, u32 /*previous*/) {
    MovingTrackLight& m = Light(self);
    m.h.update = CodeWord(&func_8012FC4C);
    PositionTracker& t = m.tracker;
    func_8004EF78(GameWord(m.h.pos), GameWord(&t), 1);
    const Vec3 down = Step(m);
    const Vec3 p0 = L(t.point[Side(t)]);
    S(m.p0, p0);
    // Half the way from the route point to the row's position, taken before h.pos is overwritten
    // below. A light placed 200 above the route circles with radius 100 and reaches its placed
    // height at the top.
    m.ringRadius = 0.5f * Length(L(m.h.pos) - p0);
    if (m.speed != 0.0f) {
        S(m.h.pos, p0);
        S(m.light.pos, p0);
    }
    if ((m.flags & LIGHT_RING) != 0) {
        S(m.light.dir, down);
        S(m.dirB, down);
        S(m.dirA, L(t.sideAxis[Side(t)]));
    }
    if (m.travelled < m.startOffset && m.speed <= 0.0f) {
        // The walk would never reach the offset.
        if (!sStuckSaid) zp2_log("[zp2] track lights: a light with a start offset does not move\n");
        sStuckSaid = true;
        return;
    }
    // The walk goes in steps of speed because forward changes along the route. It may overshoot:
    // offset 100 at speed 30 takes four steps and ends at 120.
    while (m.travelled < m.startOffset) {
        S(m.h.pos, L(m.h.pos) + m.speed * L(t.forward[Side(t)]));
        m.travelled += m.speed;
        Step(m);
    }
}

void func_8012FC4C(u32 self, u32 /*previous*/) {
    MovingTrackLight& m = Light(self);
    PositionTracker& t = m.tracker;
    const s32 ticks = D_8017CC58;
    // The countdown as it was before this update decides the ring placement further down. With
    // period 3 the light is placed on one update in four; with period 0, on each one.
    const s32 c = m.ringCountdown;
    if (c > 0) {
        m.ringCountdown = c - 1;
    } else if (c == 0 && m.ringPeriod != 0) {
        m.ringCountdown = m.ringPeriod;
    }
    if (m.length != 0.0f && m.speed != 0.0f) {
        S(m.h.pos, L(m.h.pos) + (f32(m.sense) * m.speed) * L(t.forward[Side(t)]));
        m.travelled += m.speed;
        if (m.travelled >= m.length) {
            if ((m.flags & LIGHT_BACK_AND_FORTH) == 0) {
                m.travelled = 0.0f;
                S(m.h.pos, L(m.p0));
            } else {
                if (m.sense == -1) {
                    S(m.h.pos, L(m.p0));
                    m.travelled = 0.0f;
                } else {
                    // Carries the overshoot into the way back. With length 100 and speed 8 the
                    // turn comes at 104, travelled becomes -4, and thirteen steps later it reaches
                    // 100, back at the start.
                    m.travelled = m.length - m.travelled;
                }
                m.sense = -m.sense;
            }
        }
        Step(m);
    }
    m.angle = (m.angle + ticks * m.angleStep) & 0xFFFF;
    if ((m.flags & LIGHT_BLINK) != 0) {
        // The state flips on the call that finds the countdown already spent, and the overshoot is
        // dropped: 10 at 4 ticks a call runs 6, 2, -2, then flips.
        if (m.blinkCountdown > 0) {
            m.blinkCountdown -= ticks;
        } else {
            const bool random = (m.flags & LIGHT_BLINK_RANDOM) != 0;
            if (m.dark != 0) {
                m.blinkCountdown = random ? func_80058940(30) + 4 : m.litTime;
                m.dark = 0;
            } else {
                m.blinkCountdown = random ? func_80058940(30) + 4 : m.darkTime;
                m.dark = 1;
            }
        }
    }
    const bool ring = (m.flags & LIGHT_RING) != 0;
    if (m.angleStep != 0) {
        // Angle 0 gives dirA and 0x4000 gives dirB. The two need not be at right angles, so the
        // mix is brought back to unit length.
        Vec3 v = Unit((1.0f / 32768.0f) * (Sin16(m.angle) * L(m.dirB) + Cos16(m.angle) * L(m.dirA)));
        if (ring) v = m.ringRadius * v;
        S(m.light.dir, -1.0f * v);
    }
    // Runs after the turn above and replaces its direction. The circle's centre lies one radius
    // above the route point, so the circle touches the route at its lowest point.
    if (c == 0 && m.speed != 0.0f) {
        const Vec3 u = Unit(-1.0f * L(t.down[Side(t)]));
        const Vec3 o = m.ringRadius * u;
        const Vec3 w = m.ringRadius *
                       Unit((1.0f / 32768.0f) * (Cos16(m.angle) * u + Sin16(m.angle) * L(t.sideAxis[Side(t)])));
        S(m.light.dir, -1.0f * w);
        const Vec3 at = L(t.point[Side(t)]) + o + w;
        S(m.h.pos, at);
        S(m.light.pos, at);
    }
    // The blend climbs to 4096 and falls back to 0, clamped at both ends. A reroll changes the
    // rate just used, so it takes effect on the next pass in that direction.
    if ((m.flags & LIGHT_BLEND) != 0) {
        const bool reroll = (m.flags & LIGHT_BLEND_REROLL) != 0;
        if (m.falling == 0) {
            m.blend = s32(f32(ticks) * m.rateUp + f32(m.blend));
            if (m.blend > 4096) {
                m.blend = 4096;
                m.falling = 1;
                if (reroll) m.rateUp = f32(func_80058940(200) * 68 + 2);
            }
        } else {
            m.blend = s32(f32(m.blend) - f32(ticks) * m.rateDown);
            if (m.blend < 0) {
                m.blend = 0;
                m.falling = 0;
                if (reroll) m.rateDown = f32(func_80058940(200) * 68 + 2);
            }
        }
        m.light.red = u8(func_800589DC(m.colourA[0], m.colourB[0], m.blend));
        m.light.green = u8(func_800589DC(m.colourA[1], m.colourB[1], m.blend));
        m.light.blue = u8(func_800589DC(m.colourA[2], m.colourB[2], m.blend));
    }
    // Comes last, once position, direction and colour are settled; a dark light skips it and so
    // lights nothing this frame.
    if (m.dark == 0) func_800EED20(self + offsetof(MovingTrackLight, light));
}

void func_80130494(u32 /*viewRecord*/, u32 /*self*/, s32 /*parity*/) {}

}  // extern "C"
