// The computer driver: fills a pad record the racer update then reads like a
// human's: turning round, the look-ahead and lanes, pedals, nitro, the main
// gun and the held item.
#include <algorithm>
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/bike_physics.h"
#include "game/race/driver_walk.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "port/assets/assets.h"
#include "portkit/controls/os_cont_pad.h"
#include "zp2_data.h"

namespace {

using namespace bike;

constexpr u32 kShipsCheat = 0x400;
constexpr u32 kTrackData = 8;
constexpr s32 kGunFrame = 1260;
constexpr s32 kMaxShots = 20;
constexpr f32 kLane = 150.0f;

s32 Frame() { return s32(D_80091E74); }
// At least 1, because the main gun rule divides by it.
s32 Ticks() { return std::max<s32>(1, D_8017CC58); }
bool ShipsCheat() { return (D_80092B88 & kShipsCheat) != 0; }
s32 Racers() { return std::clamp(D_80182EA8.setup.racers, 1, 8); }

// Records read by address may lie outside what the load converted.
const TrackSection* Section(s32 i) {
    TrackSection* s = SectionAt(i);
    return s != nullptr ? static_cast<const TrackSection*>(zp2_stray_view(s, 0)) : nullptr;
}

// The load keeps no count of branch-choice records; a section has at most one,
// so an index past the section count names none.
bool ChoiceKnown(s32 i) {
    // Both the section and the track data must be present before the choice index can be judged.
    const TrackSection* s = Section(i);
    if (s == nullptr || D_8017CCB8 == 0) return false;
    const u32 data = GameLoad32(D_8017CCB8 + kTrackData);
    return data != 0 && GamePtr<TrackBlockData>(data)->branchChoices != 0 && s32(s->choice) < TrackSectionCount();
}

// Handed through the walk's untyped context pointer: the racer's address for the branch test, the
// side for the frame step.
struct GameContext {
    u32 racer;
    s32 side;
};

// The frame calls take address words: the scratch tracker lives below 4 GB.
PositionTracker sWalk;

const TrackSection* At(s32 i, const void*) { return Section(i); }
// Turns a successor outside the section array into -1, so that later lookups are given one value
// for no section.
s32 Next(s32 i, const void*) {
    const s32 n = func_800F02A4(TrackStaticSections(), i);
    return n >= 0 && n < TrackSectionCount() ? n : -1;
}
bool TakeBranch(s32 natural, s32 branch, const void* c) {
    // The game's test runs only when both sections have a known choice record; otherwise the
    // natural way is kept. A negative result takes the branch.
    if (!ChoiceKnown(natural) || !ChoiceKnown(branch)) return false;
    const auto& g = *static_cast<const GameContext*>(c);
    return func_800F7E9C(GameWord(SectionAt(natural)), GameWord(SectionAt(branch)), g.racer) < 0.0f;
}
void FrameAt(s32 previous, s32 at, s32 next, Vec3& point, Vec3& side, const void* c) {
    const s32 s = static_cast<const GameContext*>(c)->side;
    // Without a previous section the current one stands in for it. The frame is written into the
    // scratch tracker and read back from the same side.
    const TrackSection* a = Section(previous);
    if (a == nullptr) a = Section(at);
    func_800F1024(GameWord(&sWalk), GameWord(a), GameWord(Section(at)), GameWord(Section(next)), s);
    point = Load(sWalk.point[s]);
    side = Load(sWalk.sideAxis[s]);
}

// The road frame of the side the driver follows.
struct Road {
    s32 side = 0;
    f32 align = 0.0f;
    Vec3 dir, driving;  // body direction and its part along the road
};

Road RoadOf(const RacerState& r) {
    const PositionTracker& t = r.tracker;
    Road k;
    k.side = Side(t);
    k.dir = Normalised(Load(r.frontPoint) - Load(r.rearPoint), Load(r.heading));
    k.align = Dot(k.dir, Load(t.forward[k.side]));
    const s32 other = k.side ^ 1;
    // Where two roads overlap, a driver facing against its own side changes to the other if that
    // one runs its way: -0.3 here and 0.8 there selects the other. If neither fits, the negative
    // alignment remains and can start a turn round.
    if (t.section[other] >= 0 && k.align < 0.0f) {
        const f32 a = Dot(k.dir, Load(t.forward[other]));
        if (a > 0.0f) {
            k.side = other;
            k.align = a;
        }
    }
    const Vec3 n = Normalised(Cross(Load(t.forward[k.side]), Load(t.sideAxis[k.side])), Load(r.up));
    // Removing the part along the road's normal leaves the direction within the road surface, so
    // pitch does not disturb the steering.
    k.driving = Normalised(k.dir - n * Dot(k.dir, n), k.dir);
    return k;
}

f32 Lateral(const RacerState& r) { return r.tracker.lateral[Side(r.tracker)]; }

// A racer the search passes over: out of the race and gone from the road.
bool PassedOver(const RacerState& r) { return r.raceDone != 0 && r.wreckCount != 0; }

// The circuit order steps from the own place by `step` until a racer counts;
// entries that index no racer are passed over.
s32 Neighbour(s32 self, s32 own, s32 step) {
    const s32 n = Racers();
    for (s32 k = 1; k < n; ++k) {
        // The second modulo keeps the index positive when stepping backwards: place 0 with step -1
        // among 4 racers gives (-1 + 4) % 4 = 3.
        const s32 at = ((own + step * k) % n + n) % n;
        const s32 i = D_80173CC8[at];
        if (i < 0 || i >= n || i == self) continue;
        if (!PassedOver(*RacerAt(i))) return i;
    }
    return -1;
}

struct Other {
    const RacerState* r = nullptr;
    bool human = false;
    f32 distance = 0.0f;
};

Other Near(const RacerState& self, s32 i) {
    Other o;
    // An index of -1 gives a record with a null racer, which callers must test before using it.
    if (i < 0) return o;
    o.r = RacerAt(i);
    o.human = i < D_80173C28;
    o.distance = Length(Load(o.r->frontPoint) - Load(self.frontPoint));
    return o;
}

// Both ends are excluded, and a range whose lower bound has passed its upper one contains nothing.
bool Between(f32 x, f32 lower, f32 upper) { return x > lower && x < upper; }

struct Pad {
    OSContPad& pad;
    const ButtonMap& map;
    void Press(ButtonControl c) { pad.button = u16(pad.button | map.mask[c]); }
    void Release(ButtonControl c) { pad.button = u16(pad.button & ~map.mask[c]); }
};

bool TurnRound(RacerState& r, const Road& road, f32 speed, Pad& pad) {
    // The latch gives the turn a margin: it starts below -0.1 and goes on until the alignment
    // exceeds 0.1, so the driver does not flicker between turning and driving.
    if (!(road.align < -0.1f || r.reverseSteer != 0)) return false;
    const bool onGround = r.frontHit.kind > 0 || r.rearHit.kind > 0;
    s32 sign;
    // In the air the chosen direction is kept, and a new one is worked out only with a wheel on
    // the ground.
    if (r.reverseSteer != 0 && !onGround) {
        sign = r.reverseSteer;
    } else {
        // Facing well backwards, the sign comes from the position across the road; nearer to
        // square, from the side on which the road's forward direction lies.
        const f32 v = road.align < -0.2f ? r.tracker.lateral[road.side]
                                         : Dot(Load(r.tracker.forward[road.side]), Load(r.side));
        sign = v >= 0.0f ? 1 : -1;
    }
    pad.pad.stick_x = s8(sign >= 0 ? 70 : -70);
    r.reverseSteer = sign >= 0 ? 1 : -1;
    pad.Press(speed > 5.0f ? kControlBrake : kControlAccelerate);
    if (road.align > 0.1f) r.reverseSteer = 0;
    return true;
}

void FireMainGun(RacerState& r, const Road& road, const Other& ahead, Pad& pad) {
    r.aiGunTimer -= D_8017CC58;
    // The mode is drawn again each time the timer runs out. A draw at or before frame 1260 gives
    // mode 0, in which no shot comes due.
    if (r.aiGunTimer <= 0) {
        r.aiGunTimer = 20 + func_80058940(40);
        r.aiGunMode = func_80058940(2) == 0 && Frame() > kGunFrame ? 1 : 0;
    }
    const f32 d = ahead.distance;
    bool due = false;
    // The integer division lowers the threshold for longer steps: 20 at one tick, 10 at two, 6 at
    // three. The distance test also guards the pointer below, since a missing racer has distance
    // 0.
    if (r.aiGunMode == 1 && func_80058940(100) >= 20 / Ticks() && d > 50.0f && d < 2000.0f && r.gunEnergy > 0.0f) {
        const Vec3 to = Normalised(Load(ahead.r->frontPoint) - Load(r.frontPoint), road.driving);
        due = Dot(to, road.driving) > 0.9999f;
    }
    // Within 3000 the button is held down, and a due shot shows as one call with it released. At
    // 20 shots or more the release is withheld.
    if (Frame() > kGunFrame && d < 3000.0f) {
        pad.Press(kControlMainGun);
        r.aiGunHeld = 1;
        if (due && D_8016B66E < kMaxShots) {
            pad.Release(kControlMainGun);
            r.aiGunHeld = 0;
        }
    }
}

void Overtake(RacerState& r, const Other& ahead, f32& lower, f32& upper) {
    const f32 closing = Dot(Load(r.frontVel) - Load(ahead.r->frontVel), Load(r.forward));
    // The quotient is the time to catch up: 1000 apart closing at 5 gives 200 and acts, closing at
    // 2 gives 500 and drops the lane. The floor of 1 avoids a zero divisor and still handles a
    // close racer that is not being caught.
    if (ahead.distance / std::max(1.0f, closing) >= 250.0f) {
        r.laneState = 0;
        return;
    }
    const f32 x = Lateral(*ahead.r);
    // State -1 passes on the higher side by raising the lower bound, state 1 on the lower side.
    // The side is kept until the racer ahead takes up its room: with upper at 400, one at 250
    // flips the state and sets upper to 100.
    if (r.laneState == -1) {
        if (x >= upper * 0.5f) {
            r.laneState = 1;
            upper = x - kLane;
        } else {
            lower = x + kLane;
        }
    } else if (r.laneState == 1) {
        if (x <= lower * 0.5f) {
            r.laneState = -1;
            lower = x + kLane;
        } else {
            upper = x - kLane;
        }
    } else if (Lateral(r) <= x) {
        upper = x - kLane;
        r.laneState = 1;
    } else {
        lower = x + kLane;
        r.laneState = -1;
    }
}

// Whether the item fires, and at whom: the human check applies to targets.
struct Shot {
    bool fire = false;
    const Other* target = nullptr;
};

Shot ItemRule(RacerState& r, const Other& ahead, const Other& behind) {
    const Vec3 heading = Load(r.heading), own = Load(r.tracker.forward[Side(r.tracker)]);
    const f32 d = ahead.distance, e = behind.distance;
    // Compares the road directions under the two racers, not the aim, so it asks whether the
    // stretch between them is nearly straight.
    auto linedUp = [&](const Other& o) { return Dot(Load(o.r->tracker.forward[Side(o.r->tracker)]), own); };
    // At E = 0 the racer behind is the racer itself: never in line.
    const bool behindInLine = behind.r != nullptr && e > 0.0f &&
                              Dot(Load(behind.r->position) - Load(r.position), heading) / e < -0.99f;
    auto beside = [&](const Other& o) {
        // If the racer behind is the racer itself the offset is zero and the heading is used
        // instead; its dot product with itself is about 1, so it is not beside.
        const Vec3 to = Normalised(Load(o.r->position) - Load(r.position), heading);
        return std::fabs(Dot(to, heading)) < 0.6f;
    };
    const bool hasAhead = ahead.r != nullptr, hasBehind = behind.r != nullptr;
    const s32 code = r.heldCode;
    Shot s;
    if (code <= 3 && code >= 0) {
        s = {hasAhead && d > 500.0f && d < 1000.0f && linedUp(ahead) > 0.999f, &ahead};
    } else if (code >= 4 && code <= 6) {
        s = {hasAhead && d > 500.0f && d < 2000.0f && linedUp(ahead) > 0.9f, &ahead};
    } else if (code >= 7 && code <= 11) {
        // The wait starts as soon as the rule fires, even if the human check then holds the shot
        // back, and counts down once per call that reaches this rule.
        if (r.aiFireWait == 0) {
            s = {hasAhead && d > 1000.0f && d < 4000.0f, &ahead};
            if (s.fire) r.aiFireWait = 120;
        } else {
            r.aiFireWait -= 1;
        }
    } else if (code == 12 || code == 13) {
        s = {hasBehind && e > 500.0f && e < 5000.0f && behindInLine, &behind};
    } else if (code == 14 || code == 19) {
        const f32 rear = code == 14 ? 500.0f : 1000.0f;
        // The racer ahead is tried first, so it is the target when both are beside.
        if (hasAhead && d < 1000.0f && beside(ahead)) s = {true, &ahead};
        else if (hasBehind && e < rear && beside(behind)) s = {true, &behind};
    } else if (code == 18) {
        s = {hasBehind && e > 1000.0f && e < 5000.0f, &behind};
    } else if (code == 20) {
        s = {hasBehind && e < 900.0f && behindInLine, &behind};
    } else if (code == 27) {
        s = {hasBehind && e > 0.0f && e < 2000.0f, &behind};
    } else if (code == 60) {
        r.aiFireWait = 0;
    } else {
        // With no target the human check does not apply; these codes fire on each frame divisible
        // by 128.
        s = {(Frame() & 127) == 0, nullptr};
    }
    return s;
}

void ItemFire(RacerState& r, const Other& ahead, const Other& behind, Pad& pad) {
    // While the delay runs the item rule is not consulted, so its own wait stands still too.
    if (r.aiFireDelay != 0) {
        r.aiFireDelay -= 1;
        return;
    }
    const Shot s = ItemRule(r, ahead, behind);
    if (!s.fire) return;
    // Against a human target the shot can be held back: a draw below the loaded threshold starts a
    // delay instead of pressing fire.
    if (s.target != nullptr && s.target->human && D_80174550 != 0 &&
        func_80058940(256) < s32(GameLoad32(D_80174550 + 4))) {
        r.aiFireDelay = s32(GameLoad32(D_80174550 + 8));
        return;
    }
    pad.Press(kControlFire);
}

// Without a holder there is nothing burning to lead a follower through.
void FlameTactic(const RacerState& r, const Other& behind, f32& lower, f32& upper) {
    if (r.holder == 0 || behind.r == nullptr) return;
    const WeaponHolder& h = *GamePtr<WeaponHolder>(r.holder);
    if (h.state != HOLDER_FIRING || h.code != WEAPON_FLAME_EXHAUST) return;
    const f32 x = Lateral(*behind.r);
    // Setting both bounds to the follower's position makes the steering aim for that line, but
    // only if it lies inside the lane still open.
    if (Between(x, lower, upper)) lower = upper = x;
}

bool Nitro(const RacerState& r, f32 e, const Other& ahead) {
    if (std::fabs(e) >= 0.1f || r.racePlace == 1 || D_80173BC8 != 0 || ahead.r == nullptr) return false;
    // The mask carries the gap over a 16-bit wrap: 500 ahead and 65000 here give 1036, not a huge
    // number. More than 2000 is needed.
    const u32 gap = (ahead.r->tracker.lapProgress - r.tracker.lapProgress) & 0xFFFFu;
    return gap > 2000u && r.nitroCount != 0 && r.boost < 0.1f;
}

bool Blinded(const RacerState& r) {
    return r.tint >= 0.4f && r.tintColour[0] == 255 && r.tintColour[1] == 255 && r.tintColour[2] == 255;
}

}  // namespace

extern "C" {

void func_800F8088(u32 inputRecord, u32 racer, u32 controlRecord) {
    OSContPad& out = *GamePtr<OSContPad>(inputRecord);
    RacerState& r = *GamePtr<RacerState>(racer);
    Pad pad{out, *GamePtr<ButtonMap>(controlRecord)};
    // Cleared first because the steps below only set or release single buttons. The early return
    // for turning round relies on it as well.
    out.button = 0;
    out.stick_x = 0;
    const Road road = RoadOf(r);
    const f32 speed = Length(Load(r.velocity));
    if (TurnRound(r, road, speed, pad)) {
        // The pod count is used up on both ways out, so an old pod does not steer a later call.
        r.podCount = 0;
        return;
    }
    const PositionTracker& t = r.tracker;
    const bool ships = ShipsCheat();
    const f32 length = road.align * (ships ? 80.0f : 20.0f) * speed + 10.0f;
    const GameContext context{racer, road.side};
    // Must come before the walk, whose frame steps write into this scratch copy and leave the
    // racer's own tracker untouched.
    sWalk = t;
    const driver::WalkRoute route{&context, TrackSectionCount(), At, Next, TakeBranch, FrameAt};
    const s32 current = t.section[road.side];
    const driver::Ahead walk = driver::WalkAhead(route, current + 1, current + 2, Load(t.point[road.side]),
                                                 Load(t.sideAxis[road.side]), length);
    const f32 e = Dot(walk.target, road.driving);

    // The lane starts at 60 percent of the road's extents. The pod, overtaking and flame steps
    // then narrow it in turn, each working on the bounds the one before it left.
    f32 upper = 0.6f * t.extentPos, lower = -0.6f * t.extentNeg;
    if (r.podCount > 0 && r.podAddress[0] != 0) {
        const f32 x = *static_cast<const f32*>(zp2_stray_view(GamePtr<u8>(r.podAddress[0]) + 56, 1));
        if (Between(x, lower, upper)) lower = upper = x;
    }

    const s32 self = r.player;
    const Other behindRacer = Near(r, Neighbour(self, r.circuitIndex, -1));
    // With nobody behind, the racer stands in for itself at distance 0, so the rules can read the
    // record without a null test.
    const Other behind = behindRacer.r != nullptr ? behindRacer : Other{&r, false, 0.0f};
    const Other ahead = Near(r, Neighbour(self, r.circuitIndex, 1));
    if (ahead.r == nullptr) {
        r.laneState = 0;
    } else {
        FireMainGun(r, road, ahead, pad);
        Overtake(r, ahead, lower, upper);
    }
    ItemFire(r, ahead, behind, pad);
    FlameTactic(r, behind, lower, upper);
    if (Nitro(r, e, ahead)) pad.Press(kControlNitro);

    const f32 lateral = t.lateral[road.side];
    // Outside the lane the pull to its centre is far stronger: 100 off centre adds 0.67 without
    // the ships setting, against 0.02 inside.
    const bool outside = lateral < lower || lateral > upper;
    f32 k1, k2;
    if (ships) {
        k1 = outside ? 8.0f : 32.0f;
        k2 = outside ? 1.0f / 150.0f : 0.01f;
    } else {
        k1 = outside ? 10.0f : 4.0f;
        k2 = outside ? 1.0f / 150.0f : 0.0002f;
    }
    f32 s = e * k1 + (lateral - (lower + upper) * 0.5f) * k2;
    if (std::fabs(s) >= 3.0f && speed >= 50.0f) pad.Press(kControlBrake);
    else if (D_80173BC8 == 0) pad.Press(kControlAccelerate);
    // Steering is softened at low speed: 0.3 below 20, rising evenly to 1 at 60, so there is no
    // jump at either end. The brake test above uses the value before this.
    if (speed < 60.0f) s *= speed < 20.0f ? 0.3f : 0.3f + (speed - 20.0f) * 0.0175f;
    pad.Release(kControlSlide);
    // The sign turns a position above the lane's centre into negative stick. The clamp limits it
    // to 70 either way and keeps the cast in range. A blinded driver keeps its pedals but steers
    // straight.
    out.stick_x = Blinded(r) ? 0 : s8(-70.0f * std::clamp(s, -1.0f, 1.0f));
    r.podCount = 0;
}
}
