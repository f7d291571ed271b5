// Homing and multiple missiles and rear-fire rockets: effect records that fly
// at 150 a tick near the route, leave a 16-point smoke trail, explode on a
// surface, near a racer, off the route or at the end of their life, and keep
// their record 16 ticks longer so the trail stays on screen.
#include <algorithm>
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;

constexpr f32 kSpeed = 150.0f;
// Replaces the weapon code once a missile has exploded. It lies outside the ranges of Homing,
// Multiple and RearFire, so all three turn false and the weapon's family must be read before
// Explode.
constexpr s16 kExploded = 999;
constexpr s32 kTrail = 16;
constexpr u32 kMatrixLoad = 0xDA380003, kCallList = 0xDE000000;
constexpr s32 kMaxCommands = 32;  // glow 9, trail 18, the end

EffectSlot& Slot(u32 word) { return *GamePtr<EffectSlot>(word); }
MissileWork& Work(u32 word) { return *reinterpret_cast<MissileWork*>(Slot(word).work); }
RacerState& Racer(u32 word) { return *GamePtr<RacerState>(word); }

bool Homing(s32 code) { return code >= 7 && code <= 11; }
bool Multiple(s32 code) { return code >= 4 && code <= 6; }
bool RearFire(s32 code) { return code == 12 || code == 13; }
bool Arena() { return D_8017C958 != 0; }

f32 Sin16(u32 a) { return f32(func_8007B768(u16(a))); }
f32 Cos16(u32 a) { return f32(func_80079F28(u16(a))); }

// Word `offset` of the model in slot `slot`; 0 while none is loaded.
u32 ModelList(s32 slot, u32 offset) {
    const u32 model = D_8017CA50[slot];
    return model != 0 ? GameLoad32(model + offset) : 0;
}

void Light(EffectSlot& e, MissileWork& w) {
    Store(w.light.pos, Load(e.pos));
    Store(w.light.dir, Load(w.vel));
}

// Normalise works on v in place and reports whether it could. A vector it refuses becomes zero, so
// later products with it vanish.
V3 Unit(V3 v) { return Normalise(v) ? v : V3{0, 0, 0}; }

// The missile's tracker as the update moves it: zero but for its three words.
struct Tracker {
    PositionTracker t{};
    s32 Side() const { return t.side & 1; }
    // Both sections at -1 mean the tracker has no place on the route. One valid section is enough
    // to keep the missile flying.
    bool Lost() const { return t.section[0] == -1 && t.section[1] == -1; }
};

// Lives for one update call and works directly on the record's storage. What must outlast the call
// belongs in MissileWork; sampleToggle_ starts true again with each new Flight.
class Flight {
public:
    Flight(u32 record) : record_(record), e_(Slot(record)), w_(Work(record)) {}

    // One tick: move and collide, find the place on the route, steer, test for racers, count down
    // the life, then sample the trail. Steering comes before Proximity because Weave rewrites the
    // position that Proximity measures from.
    void Tick() {
        static Tracker tr;  // game words: kept off the stack
        static f32 from[3], down[3], dir[3];
        static CollisionHit hit;
        tr = Tracker{};
        tr.t.side = w_.trackSide;
        tr.t.section[0] = w_.trackSection0;
        tr.t.section[1] = w_.trackSection1;
        Store(from, Load(e_.pos));
        hit.kind = -1;
        if (w_.code != kExploded) {
            // The step uses the velocity the last tick left, steering included, so its length may
            // differ from 150. Only after the move is the velocity, with the collision's push
            // added, scaled back to 150; if the sum cannot be normalised, the missile flies along
            // +x instead of stopping.
            Store(e_.pos, Load(e_.pos) + Load(w_.vel));
            hit = CollisionHit{};
            func_800FDA98(GameWord(from), GameWord(e_.pos), 50, GameWord(&hit));
            V3 v = Load(w_.vel) + Load(hit.push);
            Store(w_.vel, Normalise(v) ? v * kSpeed : V3{kSpeed, 0, 0});
        }
        // Rear-fire rockets are launched against the racer's heading, so their velocity is negated
        // to give the tracker the opposite direction.
        Store(dir, RearFire(w_.code) ? Load(w_.vel) * -1.0f : Load(w_.vel));
        func_800F3840(GameWord(&tr.t), GameWord(e_.pos), GameWord(down), GameWord(dir));
        w_.trackSide = tr.t.side;
        w_.trackSection0 = tr.t.section[0];
        w_.trackSection1 = tr.t.section[1];

        bool proximity = true, decrement = true;
        V3 n{0, 0, 0};
        // An exploded missile has nothing left to lose: its afterglow runs out.
        if (tr.Lost() && !Arena() && w_.code != kExploded) {
            Explode(false);
            w_.sampleOn = 1;
            sampleToggle_ = false;
            proximity = false;
        } else {
            w_.bucketDist = Arena() ? 0 : tr.t.lapProgress & 0xFFFF;
            const s32 side = tr.Side();
            const V3 u = Load(tr.t.forward[side]), l = Load(tr.t.sideAxis[side]);
            // n is perpendicular to the route's forward and side axes and as long as the tracker's
            // down vector, so the correction grows with that distance. Steer may outweigh it: a
            // multiple missile with hit kind 0 subtracts 20n after the 2n added here, leaving
            // -18n.
            n = Unit(Cross(u, l)) * Length(Load(tr.t.down[side]));
            Store(w_.vel, Load(w_.vel) + n * 2.0f);
            Steer(tr, hit.kind, n, proximity, decrement);
        }
        // Surface clears decrement when it has already counted this tick, so the arming drops by
        // one a tick and not by two.
        if (decrement && w_.armTicks > 0) w_.armTicks -= 1;
        if (proximity) Proximity();
        // An explosion earlier in this tick set the life to 16, which drops to 15 here. When the
        // life itself runs out this count has been passed, so 15 is stored directly below. Either
        // way 16 more ticks follow before Finish.
        if (w_.life > 0) {
            w_.life -= 1;
        } else if (w_.code == kExploded) {
            Finish();
            return;
        } else {
            // Multiple is evaluated before Explode runs, while the record still holds the weapon
            // code.
            Explode(Multiple(w_.code));
            w_.life = 15;
        }
        Sample();
    }

    bool finished() const { return finished_; }

private:
    // Chooses the behaviour by weapon family. It clears proximity when the missile has exploded,
    // so the same tick cannot set off a second blast.
    void Steer(const Tracker& tr, s32 kind, V3 n, bool& proximity, bool& decrement) {
        const s32 code = w_.code;
        if (code == kExploded) {
            w_.sampleOn = 1;
            sampleToggle_ = false;
            proximity = false;
        } else if (Homing(code)) {
            // The order sets priorities: chase a target, else search while lockTicks lasts, else
            // fly on. Surfaces count only in the last state, so a homing missile that is chasing
            // or searching does not explode on them.
            if (w_.target != 0) {
                Chase();
            } else if (w_.lockTicks > 0) {
                w_.lockTicks = s16(std::max(w_.lockTicks - D_8017CC58, 0));
                Search();
            } else if (kind > 0) {
                Surface(false, proximity, decrement);
            }
        } else if (Multiple(code)) {
            w_.sampleOn = 1;
            sampleToggle_ = false;
            if (kind == 0) Store(w_.vel, Load(w_.vel) - n * 20.0f);
            else if (kind > 0) Surface(true, proximity, decrement);
        } else if (RearFire(code)) {
            w_.sampleOn = 1;
            if (kind > 0 && w_.armTicks == 0) {
                Explode(false);
                proximity = false;
                return;
            }
            // The explosion above returns before this call, so the blast stays at the point of
            // impact and is not moved back to the weaving line.
            Weave(tr);
            sampleToggle_ = false;
        }
    }

    // A surface met: armed, it explodes; else the arming counts down instead.
    void Surface(bool small, bool& proximity, bool& decrement) {
        if (w_.armTicks == 0) {
            Explode(small);
            proximity = false;
        } else {
            w_.armTicks -= 1;
            decrement = false;
        }
    }

    // Picks the racer with the least distance measured along the flight direction, under 4096 and
    // within a cone of cosine 0.8. A racer 1000 ahead and 500 aside has cosine 0.89 and qualifies;
    // at 800 aside it is 0.78 and does not.
    void Search() {
        const V3 pos = Load(e_.pos), v = Unit(Load(w_.vel));
        f32 best = 4096.0f;
        for (s32 i = 0; i < D_80091968 && i < 8; ++i) {
            RacerState& r = D_80170880[i];
            if (GameWord(&r) == w_.owner || r.wreckCount == 255 || r.raceDone != 0 || r.warpState == 1) continue;
            const V3 d = Load(r.position) - pos;
            const f32 f = Dot(d, v);
            if (!(f > 0 && f < best) || !(Dot(Unit(d), v) > 0.8f)) continue;
            w_.target = GameWord(&r);
            // Refills the search time, so a missile that later loses this target can look for
            // another.
            w_.lockTicks = 120;
            best = f;
        }
    }

    // Turns gently towards the target. The target is dropped below cosine 0.6, wider than the 0.8
    // needed to lock on, so a fresh lock is not lost at once. That test also keeps c well above
    // zero for the division below.
    void Chase() {
        const RacerState& target = Racer(w_.target);
        const V3 d = Unit(Load(target.position) - Load(e_.pos)), v = Unit(Load(w_.vel));
        const f32 c = Dot(d, v);
        if (c < 0.6f || target.warpState == 1) {
            w_.target = 0;
            return;
        }
        // d / c has length 1 along v, so subtracting v leaves the purely sideways part, as long as
        // the tangent of the angle. For 30 degrees that is 0.577, cut to 0.05: 7.5 units sideways
        // against 150 forward, a turn of about 3 degrees a tick.
        V3 s = d * (1.0f / c) - v;
        const f32 l = Length(s);
        if (l > 0.05f) s = s * (0.05f / l);
        Store(w_.vel, Load(w_.vel) + s * kSpeed);
    }

    // Places the rocket on a curve around the route point instead of letting it fly freely, so a
    // collision's push does not last. The velocity is set to laneSpeed along the route, and the
    // next tick's move carries the rocket to a new route point.
    void Weave(const Tracker& tr) {
        const s32 side = tr.Side();
        const s32 weave = w_.weave;
        const f32 h = weave < 2048 ? tr.t.extentPos : tr.t.extentNeg;
        // A weave of 4096 is a full turn: 1024 becomes angle 0x4000, where the sine peaks and the
        // offset is 0.8 of extentPos. The second half swings to the other side, scaled by
        // extentNeg. At 32 a tick the cycle takes 128 ticks.
        const f32 a = Sin16(u32(weave & 0xFFF) << 4) * 0.8f * h / 32768.0f;
        // The height runs between 50 and 150 along up, four times as fast as the sideways swing:
        // one rise and fall in 32 ticks.
        const f32 b = Cos16(u32(64 * weave + 0x4000)) * 50.0f / 32768.0f;
        const V3 at = Load(tr.t.point[side]) + Load(w_.up) * (100.0f + b) + Load(tr.t.sideAxis[side]) * a;
        Store(e_.pos, at);
        Store(w_.vel, Load(tr.t.forward[side]) * f32(w_.laneSpeed));
        w_.weave = s16(weave + 32 >= 4096 ? weave + 32 - 4096 : weave + 32);
    }

    // Walks the two lists for bucketDist through bucketNext and stops at the first racer in range,
    // since one blast is enough. The owner is skipped for the whole flight.
    void Proximity() {
        const f32 radius = Arena() ? 160.0f : 80.0f;
        const V3 pos = Load(e_.pos);
        for (u32 head : {func_800F7FA8(w_.bucketDist), func_800F7FC8(w_.bucketDist)})
            for (u32 r = head; r != 0; r = Racer(r).bucketNext) {
                const RacerState& racer = Racer(r);
                if (r == w_.owner || racer.warpState == 1) continue;
                if (Length(Load(racer.position) - pos) <= radius) {
                    Explode(Multiple(w_.code));
                    return;
                }
            }
    }

    // Starts the blast and turns the record into its own afterglow. The vectors are copied to
    // statics because they are passed on as game words.
    void Explode(bool small) {
        static f32 pos[3], vel[3], up[3];
        Store(pos, Load(e_.pos));
        Store(vel, Load(w_.vel));
        Store(up, Load(w_.up));
        // No owner: a missile's blast spares nobody.
        if (small) func_80100DD8(0, GameWord(pos), GameWord(vel), GameWord(up));
        else func_80101474(0, GameWord(pos), GameWord(vel), GameWord(up));
        w_.code = kExploded;
        w_.life = 16;
    }

    void Finish() {
        if (s32(e_.sound) < 0) e_.sound = 0;  // a salvo's silent missile
        func_800FFC78(record_, 0);
        finished_ = true;
    }

    // Adds one point to the ring, overwriting the oldest. An exploded missile stays where it is
    // but goes on sampling, so the ring fills with points around the blast and the trail draws in
    // towards it.
    void Sample() {
        // Homing missiles in flight leave the toggle on and sample every second tick, so their 16
        // points span about twice the time of the other families, which switch it off.
        if (sampleToggle_) w_.sampleOn = s16(w_.sampleOn == 0);
        if (w_.sampleOn == 0) return;
        const s32 head = (w_.trailHead + 1) % kTrail;
        w_.trailHead = s16(head);
        const V3 vel = Load(w_.vel);
        // Rebuilds up at right angles to the velocity, so the puffs lie in a plane across the
        // flight path as the missile turns.
        const V3 s = Unit(Cross(Load(w_.up), vel));
        const V3 up = Unit(Cross(vel, s));
        Store(w_.up, up);
        const u32 a = w_.puffAngle;
        s16* puffs[3] = {w_.puffA[head], w_.puffB[head], w_.puffC[head]};
        for (u32 k = 0; k < 3; ++k) {
            // 0x5555 is a third of the 65536 steps in a turn, so the three offsets stand 120
            // degrees apart. They are stored as unit vectors times 4096, and BuildTrail divides
            // that out again.
            const u32 angle = a + k * 0x5555;
            const V3 d = Unit((up * Sin16(angle) + s * Cos16(angle)) * (1.0f / 32768.0f)) * 4096.0f;
            puffs[k][0] = s16(d.x), puffs[k][1] = s16(d.y), puffs[k][2] = s16(d.z);
        }
        const u32 r = u32(func_80058940(16)) * 4096;
        const V3 jitter = (s * Cos16(r) + V3{0, Sin16(r), 0}) * (10.0f / 32768.0f);
        Store(w_.trail[head], Load(e_.pos) + jitter);
        w_.puffAngle = u16(w_.puffAngle + w_.puffTurn);
    }

    u32 record_;
    EffectSlot& e_;
    MissileWork& w_;
    bool sampleToggle_ = true;
    bool finished_ = false;
};


using Vertex = DrawVertex;

// Writes four vertices a point, a centre and three around it, from the oldest sample to the
// newest. Coordinates are relative to the oldest sample, which keeps them small; the draw must
// translate by that same sample.
void BuildTrail(const MissileWork& w, u32 block) {
    Vertex* v = GamePtr<Vertex>(block);
    const s32 oldest = (w.trailHead + 1) % kTrail;
    const V3 origin = Load(w.trail[oldest]);
    f32 width = 5.0f;
    bool growing = true;
    for (s32 j = 0; j < kTrail; ++j) {
        const s32 i = (oldest + j) % kTrail;
        const V3 p = Load(w.trail[i]) - origin;
        // The inner points step evenly from 0x2A00 at j = 1 to 0x300 at j = 14. The two ends have
        // their own values, since the formula would give 0x2D00 and 0.
        const s16 s = s16(j == 0 ? 0x2F80 : j == kTrail - 1 ? 0x80 : 0x2D00 - 0x300 * j);
        const s16* puffs[3] = {w.puffA[i], w.puffB[i], w.puffC[i]};
        Vertex* q = v + 4 * j;
        q[0] = {VertexCoord(p.x), VertexCoord(p.y), VertexCoord(p.z), 0, s, 0x700, {}};
        for (int k = 0; k < 3; ++k) {
            const V3 d = V3{f32(puffs[k][0]), f32(puffs[k][1]), f32(puffs[k][2])} * (width / 4096.0f);
            const V3 at = p + d;
            q[1 + k] = {VertexCoord(at.x), VertexCoord(at.y), VertexCoord(at.z), 0, s, 0x100, {}};
        }
        // The width grows until it reaches puffMax, then changes by puffShrink. With 12.5 and 50
        // it runs 5, 17.5, 30, 42.5, 55, so it may pass the maximum once before it falls.
        if (growing) {
            width += w.puffGrow;
            growing = width < w.puffMax;
        } else {
            width += w.puffShrink;
        }
    }
}

f32 sBody[16], sTurn[16], sGlow[16];

}  // namespace

extern "C" {

// Launches one missile and returns its record, or 0 if none could be had. The family comes from
// the racer's heldCode and the direction from its current heading, so both must be set before the
// call. weave is the starting phase for rear-fire rockets.
u32 func_8010E55C(u32 racer, u32 point, u32 /*ignored*/, s32 weave, s32 first) {
    RacerState& r = Racer(racer);
    const s32 code = r.heldCode;
    const u32 record = func_800FF954(code);
    if (record == 0) return 0;
    EffectSlot& e = Slot(record);
    MissileWork& w = Work(record);
    e.update = GameWord(reinterpret_cast<const void*>(&func_8010E9EC));
    e.draw = GameWord(reinterpret_cast<const void*>(&func_8010F9BC));
    e.drawFlags |= 0x03;
    const V3 at = Load(GamePtr<f32>(point));
    Store(e.pos, at);
    w.owner = racer;
    w.code = s16(code);
    w.trailHead = 0;
    w.sampleOn = 0;
    w.trailCount = kTrail;
    w.puffAngle = u16(func_80058940(0x8000));
    w.puffTurn = func_80058940(2) != 0 ? 0x1000 : -0x1000;
    // 600 ticks at 150 units make a flight of roughly 90000 units at most.
    w.life = 600;
    w.armTicks = 4;
    w.puffMax = 50.0f, w.puffGrow = 12.5f, w.puffShrink = -3.846154f;
    f32 pitch = 1.0f;
    if (Homing(code)) {
        w.trailTex0 = 2, w.trailTex1 = 3;
        w.model = ModelList(17, 16);
        w.target = 0;
        w.lockTicks = 120;
    } else if (Multiple(code)) {
        w.trailTex0 = 5, w.trailTex1 = 1;
        w.model = ModelList(20, 16);
        w.sampleOn = 1;
        w.puffMax = 40.0f, w.puffGrow = 13.333334f, w.puffShrink = -5.714286f;
        pitch = 1.3f;
    } else {
        w.trailTex0 = 6, w.trailTex1 = 1;
        w.sampleOn = 1;
        w.model = ModelList(18, 24);
        w.armTicks = 2;
        const s32 side = r.tracker.side & 1;
        // The launcher has already reversed the heading. A racer driving along the route's forward
        // axis thus gives a negative product and -70, which sends the rocket backwards along the
        // route.
        w.laneSpeed = Dot(Load(r.heading), Load(r.tracker.forward[side])) >= 0 ? 70 : -70;
        pitch = 0.9f;
    }
    Store(w.vel, Load(r.heading) * kSpeed);
    Store(w.up, Load(r.up));
    w.trailBlock = 0;
    // Every point starts at the launch position with zero offsets, so the part of the trail not
    // yet sampled collapses to a point.
    for (s32 i = 0; i < kTrail; ++i) {
        Store(w.trail[i], at);
        for (int k = 0; k < 3; ++k) w.puffA[i][k] = w.puffB[i][k] = w.puffC[i][k] = 0;
    }
    w.weave = s16(weave);
    if (first != 0) {
        e.sound = 0;
        func_8005E04C(racer, 61, 0x10000, pitch);
    } else {
        // Negative marks a missile of a salvo that makes no flight sound; the update tests the
        // sign.
        e.sound = u32(-1);
    }
    w.trackSide = r.tracker.side;
    w.trackSection0 = r.tracker.section[0];
    w.trackSection1 = r.tracker.section[1];
    // Differs from a parity of 0 or 1, so the first draw builds the trail.
    w.builtParity = -1;
    w.light.red = w.light.green = w.light.blue = 255;
    w.light.reach2 = 1000000.0f;
    w.light.cone = 0.5f;
    w.light.kind = 1;
    Light(e, w);
    if (RearFire(code)) func_8009B718(racer, record, 0);
    return record;
}

void func_8010E268(u32 racer, u32 points, s32 code) {
    // Weights for side and heading, about 0.5, 1.5 and 2.5 degrees to either side. The missile's
    // index picks both its row and its launch point, 12 bytes apart.
    static constexpr f32 kFan[6][2] = {{286, 32766}, {-286, 32766}, {-1429, 32736},
                                       {-858, 32756}, {1429, 32736}, {858, 32756}};
    RacerState& r = Racer(racer);
    // Code 4 fires missiles 0 and 1, code 5 fires 2 to 5, and other codes fire all six.
    const s32 firstMissile = code == 5 ? 2 : 0, last = code == 4 ? 1 : 5;
    const V3 heading = Load(r.heading);
    for (s32 i = firstMissile; i <= last; ++i) {
        // The launch reads the heading from the racer, so it is overwritten for each missile and
        // must be put back after the loop.
        Store(r.heading, Unit(Load(r.side) * kFan[i][0] + heading * kFan[i][1]));
        func_8010E55C(racer, points + 12u * u32(i), 0, 0, i == firstMissile);
    }
    Store(r.heading, heading);
}

void func_8010E458(u32 racer, u32 points, s32 count) {
    RacerState& r = Racer(racer);
    const V3 heading = Load(r.heading);
    Store(r.heading, heading * -1.0f);
    const s16* weaves = reinterpret_cast<const s16*>(D_800E7F14);
    // Fires at most four rockets, each with its own starting phase so that they weave apart; only
    // the first makes the launch sound.
    for (s32 k = 0; k < count && k < 4; ++k) func_8010E55C(racer, points + 12u * u32(k), 0, weaves[k], k == 0);
    Store(r.heading, heading);
}

void func_8010E9EC(u32 record, u32 /*previous*/) {
    EffectSlot& e = Slot(record);
    MissileWork& w = Work(record);
    bool finished = false;
    {
        Flight flight(record);
        // Runs one Tick for each elapsed game tick and stops once the record is finished. A
        // nonzero D_80168EAC also ends the loop after one tick and skips the flight sound.
        for (s32 t = 0; t < D_8017CC58 && !finished; ++t) {
            flight.Tick();
            finished = flight.finished() || D_80168EAC != 0;
        }
    }
    if (!finished && s32(e.sound) >= 0) {
        static f32 pos[3], vel[3];
        Store(pos, Load(e.pos));
        Store(vel, Load(w.vel));
        func_8005E1B4(GameWord(pos), GameWord(vel), 62, 0x10000, GameWord(&e.sound), 1.0f);
    }
    Light(e, w);
    func_800EED20(GameWord(&w.light));
    func_800FFAFC(record);
}

void func_8010F9BC(u32 viewRecord, u32 record, s32 parity) {
    EffectSlot& e = Slot(record);
    MissileWork& w = Work(record);
    const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
    const V3 cam = Load(view.pos), rel = Load(e.pos) - cam;
    // Set first, so that the early return below leaves the record with an empty list and not with
    // one from an earlier draw.
    e.displayList = SubListEnd();
    // The trail's vertices are built once per parity and reused by further draws with the same
    // parity. The ring must not advance between them, as the translation below is taken from the
    // current oldest sample.
    const bool build = parity != w.builtParity;
    const u32 block = build ? EmitData(kTrail * 4 * sizeof(Vertex)) : w.trailBlock;
    const u32 at = EmitData(8u * kMaxCommands);
    if (at == 0) return;
    SubList list(at, kMaxCommands);
    e.displayList = at;
    if (w.code != kExploded) {
        func_80058294(GameWord(sBody), w.vel[0], w.vel[1], w.vel[2], view.up[0], view.up[1], view.up[2]);
        const u32 body = EmitMatrixSlots(1);
        // The body is emitted at once, while the glow and trail go into the record's own list. A
        // matrix that cannot be had drops just its own part.
        if (body != 0) {
            func_80056C2C(GameWord(sBody), body, rel.x, rel.y, rel.z);
            EmitCommand(kMatrixLoad, body);
            EmitCommand(kCallList, D_80093B08);
            EmitCommand(kCallList, GameWord(D_8015B910));
            EmitCommand(kCallList, w.model);
        }
        const V3 k = Unit(Cross(Load(view.lookAt), Load(view.up)));
        const f32 roll = Dot(rel, k) * 0.1f;
        const V3 back = cam - Load(view.lookAt);
        func_80058294(GameWord(sGlow), back.x, back.y, back.z, view.up[0], view.up[1], view.up[2]);
        sGlow[12] = rel.x, sGlow[13] = rel.y, sGlow[14] = rel.z;
        func_80056980(GameWord(sTurn), roll);
        func_80056EA8(GameWord(sTurn), GameWord(sGlow), GameWord(sGlow));
        const u32 glow = EmitMatrixSlots(1);
        if (glow != 0) {
            func_80057884(GameWord(sGlow), glow);
            list.Put(kSubCallList, GameWord(D_80093A98));
            list.Put(kSubCallList, GameWord(D_8015B948));
            list.Texture(D_801747D0[0], 0);
            list.Put(kSubMatrixLoad, glow);
            func_80058940(64);  // drawn and let go, as the glow always did
            const u32 r1 = u32(func_80058940(64)), r2 = u32(func_80058940(64)), r3 = u32(func_80058940(64));
            // Red, green and blue flicker between 192 and 255; the random part must stay below 64
            // to fit its byte.
            list.Put(kSubPrimColour, (192 + r1) << 24 | (192 + r2) << 16 | (192 + r3) << 8 | 128);
            list.Put(kSubCallList, GameWord(D_8015B9B8));
        }
    }
    if (block == 0) {
        list.Put(kSubEndList, 0);
        return;
    }
    if (build) {
        w.builtParity = s16(parity);
        w.trailBlock = block;
        BuildTrail(w, block);
    }
    const s32 oldest = (w.trailHead + 1) % kTrail;
    const V3 o = Load(w.trail[oldest]) - cam;
    const u32 translate = EmitMatrixSlots(1);
    list.Put(kSubCallList, GameWord(D_80093A98));
    list.Put(kSubCallList, GameWord(D_8015B948));
    list.Texture(D_801747D0[w.trailTex0 & 0xFF], 0);
    list.Texture(D_801747D0[w.trailTex1 & 0xFF], 256);
    if (translate != 0) {
        func_80056B80(translate, o.x, o.y, o.z);
        list.Put(kSubMatrixLoad, translate);
        list.Put(kSubPrimColour, 0xFFFFFF80u);
        list.Put(0x01020040, block);
        list.Put(kSubCallList, GameWord(D_8015CFD8));
        // With four 16-byte vertices a point, 448 bytes are seven points and 896 are fourteen. The
        // three loads therefore share points 7 and 14, which joins the pieces without a gap.
        list.Put(0x01020040, block + 448);
        list.Put(kSubCallList, GameWord(D_8015CFD8));
        list.Put(0x01008010, block + 896);
        list.Put(kSubCallList, GameWord(D_8015D088));
    }
    list.Put(kSubEndList, 0);
}

}  // extern "C"
