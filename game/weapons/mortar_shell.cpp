// Mortar shells: effect records on a ballistic path pulled towards the track,
// trailing a twisting three-bladed ribbon of light, exploding on their first
// contact once armed; off the track (outside arenas) or after 200 updates
// they vanish without a blast.
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/pak/pak.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;

constexpr s32 kTrail = 16;
constexpr f32 kLaunchSpeed = 40.0f, kTrailStep = 70.0f, kPull = 0.7f;
constexpr s16 kArming = 3, kFlight = 200, kSpin = 4096;
constexpr s16 kFlying = 0, kEnded = 1;
constexpr s32 kSweepRadius = 10;
// A third of a full turn of 65536 angle units, rounded down.
constexpr u16 kThird = 21845;
constexpr s32 kShellModel = 14;
constexpr u32 kShellList = 32;  // word of the model
constexpr s32 kTrailColour = 7, kTrailIntensity = 1;  // resource slots
constexpr s32 kMaxCommands = 20;  // trail 16, the end, and room

EffectSlot& Slot(u32 word) { return *GamePtr<EffectSlot>(word); }
// The shell's own state lives in the work area of its effect slot, so it lasts exactly as long as
// the slot does.
MortarWork& Work(u32 word) { return *reinterpret_cast<MortarWork*>(Slot(word).work); }
RacerState& Racer(u32 word) { return *GamePtr<RacerState>(word); }

// A zero vector gives zero back, so a shell without velocity or a usable track frame yields no
// direction instead of a division by zero.
V3 Unit(V3 v) { return Normalise(v) ? v : V3{0, 0, 0}; }
f32 Sin16(u32 a) { return f32(func_8007B768(u16(a))); }
f32 Cos16(u32 a) { return f32(func_80079F28(u16(a))); }

// The shell's route words as a tracker the track code moves.
struct Route {
    PositionTracker t{};
    bool Lost() const { return t.section[0] == -1 && t.section[1] == -1; }
    s32 Side() const { return t.side == 1 ? 1 : 0; }
};

// One update of a flying shell; p is the route's pull of this update.
void Fly(EffectSlot& e, MortarWork& w) {
    static f32 sFrom[3], sDown[3], sVel[3], sPull[3];
    static CollisionHit sHit;
    static Route sRoute;
    const s32 t = D_8017CC58;
    // Kept before the move, because the contact test sweeps from the old position to the new one.
    Store(sFrom, Load(e.pos));
    Store(e.pos, Load(e.pos) + Load(w.vel) * f32(t));
    bool hit = false;
    // Counted in updates, not ticks: the first three updates skip the contact test, which keeps
    // the shell from exploding as it leaves the launcher.
    if (w.arming > 0) {
        w.arming -= 1;
    } else {
        // Cleared before each sweep, since the static would otherwise still hold the result of an
        // earlier shell.
        sHit = CollisionHit{};
        func_800FDA98(GameWord(sFrom), GameWord(e.pos), kSweepRadius, GameWord(&sHit));
        hit = sHit.kind >= 0;
    }
    sRoute = Route{};
    sRoute.t.side = s16(w.route[0]);
    sRoute.t.section[0] = s16(w.route[1]);
    sRoute.t.section[1] = s16(w.route[2]);
    func_800F1604(GameWord(&sRoute.t), GameWord(e.pos), GameWord(sDown));
    // The tracker is shared scratch, so the side and both sections go back into the shell's own
    // words for the next update to start from.
    w.route[0] = sRoute.t.side;
    w.route[1] = sRoute.t.section[0];
    w.route[2] = sRoute.t.section[1];
    // Tested before the hit, so a shell that leaves the track in the same update as a contact
    // still vanishes without a blast.
    if (sRoute.Lost() && D_8017C958 == 0) {
        w.flight = 0;
        w.state = kEnded;
    } else {
        const s32 side = sRoute.Side();
        // The pull runs along the cross product of the track's forward and side axes, brought to
        // length 0.7. The velocity takes twice that, 1.4 an update.
        const V3 p = Unit(Cross(Load(sRoute.t.forward[side]), Load(sRoute.t.sideAxis[side]))) * kPull;
        Store(w.vel, Load(w.vel) + p * 2.0f);
        if (hit) {
            // No owner: the blast spares nobody.
            Store(sVel, Load(w.vel));
            Store(sPull, p);
            func_80100DD8(0, GameWord(e.pos), GameWord(sVel), GameWord(sPull));
            w.flight = 0;
            w.state = kEnded;
        } else if (w.flight > 0) {
            w.flight -= 1;
            // Ends on the update that brings the count to 0, so a flight of 200 lasts 200 updates.
            if (w.flight == 0) w.state = kEnded;
        } else {
            w.state = kEnded;
        }
    }
    const V3 f = Unit(Load(w.vel));
    // Two cross products remove from the up vector whatever lies along the new flight direction,
    // keeping it square to the path as the shell curves.
    const V3 side = Cross(f, Load(w.up));
    Store(w.up, Cross(side, f));
}

// The ribbon: the newest point at the shell, the others left behind along
// the flight, each with its three blade directions.
void Trail(MortarWork& w, V3 f, V3 s) {
    // The trail is a ring: the head moves on one slot and overwrites the oldest point. Points are
    // relative to the shell, so the newest is zero and the others slip back 70 an update; after
    // three updates of straight flight a point lies 210 behind.
    const s32 head = (w.trailHead + 1) % kTrail;
    w.trailHead = s16(head);
    for (s32 i = 0; i < kTrail; ++i)
        if (i != head) Store(w.trail[i], Load(w.trail[i]) - f * kTrailStep);
    Store(w.trail[head], V3{0, 0, 0});
    const V3 up = Load(w.up);
    // The offsets are 0, 21845 and 43690 (-21846 as an unsigned 16-bit value), which spaces the
    // blades a third of a turn apart.
    const u16 offsets[3] = {0, kThird, u16(-21846)};
    for (s32 k = 0; k < 3; ++k) {
        const u32 a = u16(u16(w.angle) + offsets[k]);
        // Unit directions are stored as 16-bit integers scaled by 4096; BuildTrail divides by the
        // same 4096.
        const V3 d = Unit(up * Sin16(a) + s * Cos16(a)) * 4096.0f;
        w.ribbon[k][head][0] = s16(d.x), w.ribbon[k][head][1] = s16(d.y), w.ribbon[k][head][2] = s16(d.z);
    }
    // A spin of 4096 is a sixteenth of a turn, 22.5 degrees an update. The line below reverses it
    // at times, so the ribbon twists both ways.
    w.angle = s16(w.angle + w.spin);
    if (func_80058940(2) & 1) w.spin = s16(-w.spin);
}

void BuildTrail(const MortarWork& w, u32 block) {
    DrawVertex* v = GamePtr<DrawVertex>(block);
    const s32 oldest = (w.trailHead + 1) % kTrail;
    // Width runs from the tail to the shell: 5 at the oldest point, about 3.08 more each step,
    // 41.9 at point 12, where it passes widthMax. It then drops by 10 a step and ends near 11.9.
    f32 width = 5.0f, grow = w.widthGrow;
    for (s32 k = 0; k < kTrail; ++k) {
        const s32 i = (oldest + k) % kTrail;
        const V3 p = Load(w.trail[i]);
        const s16 s = s16(k == 0 ? 0x2F80 : k == kTrail - 1 ? 0x80 : 0x2D00 - 0x300 * k);
        // Four vertices a point, the centre followed by the three blade tips. The draw function's
        // offsets rely on this layout.
        DrawVertex* q = v + 4 * k;
        q[0] = {VertexCoord(p.x), VertexCoord(p.y), VertexCoord(p.z), 0, s, 0x700, {}};
        for (s32 b = 0; b < 3; ++b) {
            const s16* d = w.ribbon[b][i];
            const V3 at = p + V3{f32(d[0]), f32(d[1]), f32(d[2])} * (width / 4096.0f);
            q[1 + b] = {VertexCoord(at.x), VertexCoord(at.y), VertexCoord(at.z), 0, s, 0x100, {}};
        }
        width += grow;
        if (width >= w.widthMax) grow = w.widthShrink;
    }
}

}  // namespace

extern "C" {

void func_80125458(u32 racer, u32 position, u32 aim) {
    RacerState& r = Racer(racer);
    const u32 record = func_800FF954(r.heldCode);
    // Without a free effect record no shell appears, and the sound and the call after it are
    // skipped too.
    if (record == 0) return;
    EffectSlot& e = Slot(record);
    MortarWork& w = Work(record);
    e.update = GameWord(reinterpret_cast<const void*>(&func_80125688));
    e.draw = GameWord(reinterpret_cast<const void*>(&func_80125BFC));
    e.drawFlags |= 0x01;
    Store(e.pos, Load(GamePtr<f32>(position)));
    w.speed = Length(Load(r.velocity));
    // The racer's full speed is added along its heading, whichever way it is actually sliding. A
    // standing racer's shell leaves at 40 a tick.
    Store(w.vel, Load(GamePtr<f32>(aim)) * kLaunchSpeed + Load(r.heading) * w.speed);
    Store(w.up, Load(r.up));
    for (auto& p : w.trail) Store(p, V3{0, 0, 0});
    for (auto& blade : w.ribbon)
        for (auto& d : blade) d[0] = d[1] = d[2] = 0;
    w.route[0] = r.tracker.side;
    w.route[1] = r.tracker.section[0];
    w.route[2] = r.tracker.section[1];
    w.widthMax = 40.0f;
    w.widthGrow = 40.0f / 13.0f;
    w.widthShrink = -10.0f;
    w.angle = s16(func_80058940(0x8000));
    w.spin = func_80058940(2) != 0 ? kSpin : s16(-kSpin);
    w.arming = kArming;
    w.flight = kFlight;
    w.state = kFlying;
    // Matches no frame's parity of 0 or 1, so the first draw builds the trail.
    w.builtParity = -1;
    w.trailCount = kTrail;
    w.trailHead = 0;
    func_8005E004(racer, 51);
    func_800732D8(racer, 8, 0);
}

void func_80125688(u32 record, u32 previous) {
    EffectSlot& e = Slot(record);
    MortarWork& w = Work(record);
    // Both directions are taken before Fly changes the velocity, so the trail is laid along the
    // path just flown.
    const V3 f = Unit(Load(w.vel));
    const V3 s = Unit(Cross(Load(w.vel), Load(w.up)));
    // Fly only marks the end; the record is released on the following update. In between, the draw
    // function sees kEnded and draws nothing.
    if (w.state == kEnded)
        func_800FFC78(record, previous);
    else
        Fly(e, w);
    Trail(w, f, s);
    func_800FFAFC(record);
    if (e.viewMask != 0) func_80058294(GameWord(w.orientation), w.vel[0], w.vel[1], w.vel[2], w.up[0], w.up[1], w.up[2]);
}

void func_80125BFC(u32 viewRecord, u32 record, s32 parity) {
    EffectSlot& e = Slot(record);
    MortarWork& w = Work(record);
    // Set first, so each early return below leaves an empty list behind.
    e.displayList = SubListEnd();
    if (w.state == kEnded) return;
    const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
    const V3 rel = Load(e.pos) - Load(view.pos);
    // One block a frame, shared by every view.
    if (parity != w.builtParity) {
        const u32 block = EmitData(kTrail * 4 * sizeof(DrawVertex));
        w.trailBlock = block;
        // Stored even when no memory was granted, so the other views of this frame don't try again
        // and the zero block makes them skip the trail.
        w.builtParity = s16(parity);
        if (block != 0) BuildTrail(w, block);
    }
    const u32 shell = EmitMatrixSlots(1);
    if (shell != 0) {
        func_80056C2C(GameWord(w.orientation), shell, rel.x, rel.y, rel.z);
        const u32 model = D_8017CA50[kShellModel];
        EmitCommand(kSubMatrixLoad, shell);
        EmitCommand(kSubCallList, D_80093B08);
        EmitCommand(kSubCallList, GameWord(D_8015C400));
        EmitCommand(kSubCallList, model != 0 ? GameLoad32(model + kShellList) : 0);
    }
    if (w.trailBlock == 0) return;
    const u32 at = EmitData(8u * kMaxCommands);
    if (at == 0) return;
    SubList list(at, kMaxCommands);
    e.displayList = at;
    list.Put(kSubCallList, GameWord(D_80093A98));
    list.Put(kSubCallList, GameWord(D_8015C420));
    list.Texture(D_801747D0[kTrailColour], 0);
    list.Texture(D_801747D0[kTrailIntensity], 256);
    const u32 translate = EmitMatrixSlots(1);
    if (translate != 0) {
        func_80056B80(translate, rel.x, rel.y, rel.z);
        list.Put(kSubMatrixLoad, translate);
        list.Put(0x01020040, w.trailBlock);
        list.Put(kSubCallList, GameWord(D_8015CFD8));
        // The three loads begin at vertices 0, 28 and 56, which are trail points 0, 7 and 14 at
        // four vertices a point.
        list.Put(0x01020040, w.trailBlock + 28 * sizeof(DrawVertex));
        list.Put(kSubCallList, GameWord(D_8015CFD8));
        list.Put(0x01008010, w.trailBlock + 56 * sizeof(DrawVertex));
        list.Put(kSubCallList, GameWord(D_8015D088));
    }
    list.Put(kSubEndList, 0);
}

}  // extern "C"
