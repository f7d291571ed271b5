// The Magnetic Mine: two poles dropped on the road that spread to the track's
// edges as they charge, then for 1,000 ticks hold a field across the track
// that marks every racer driving into it (its layer too) for the racer
// update's pull, and last collapse.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/item_effects.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;

constexpr s16 kMagnetType = 29;
enum : s16 { MAGNET_FALLING, MAGNET_CHARGING, MAGNET_ACTIVE, MAGNET_COLLAPSING };
constexpr s16 kActiveTicks = 1000;
constexpr s32 kFull = 4096;
// Full charge is 4096, so these stand for about 60 ticks of charging and 30 updates of collapsing.
// The first is scaled by ticks, the second is not.
constexpr f32 kChargePerTick = 68.26667f, kCollapsePerFrame = 136.53334f;
// The field scale is the track width divided by 225, so a width of 900 gives 4.
constexpr f32 kLost = 3072.0f, kFieldPerWidth = 0.0044444446f;
constexpr s32 kGivingUp = 15;
constexpr s32 kModel = 24;
constexpr f32 kFieldOffset[2][3] = {{22.698326f, 16.77815f, 0.015180588f}, {-22.533318f, 16.77815f, 0.015180588f}};
constexpr s32 kCommands = 24;
constexpr u32 kNumLights = 0xDB020000, kSevenLights = 0xA8;
// One half of the light block is 8 bytes of ambient light and seven lights of 16 bytes, 120 in
// all; the two halves serve alternate draw parities.
constexpr u32 kLight1 = 0xDC08060A, kLightStep = 0x300, kAmbientLight = 0xDC081B0A, kLightHalf = 120;

EffectSlot& Slot(u32 word) { return *GamePtr<EffectSlot>(word); }
RacerState& Racer(u32 word) { return *GamePtr<RacerState>(word); }

f32 Blend(f32 a, f32 b, s32 charge) { return func_80058A00(a, b, f32(charge)); }

// Game words for the track calls, kept off the stack.
PositionTracker sTracker, sOther;
// Shared scratch for the helpers here. Sweep and the matrix code overwrite it, so a result has to
// be taken out before the next helper is called.
alignas(8) f32 sFrom[3], sTo[3], sDown[3], sA[3], sB[3], sOut[3];
alignas(8) f32 sScale[16], sPoint[3], sZero[3];
CollisionHit sHit;

// A sweep of radius 1: the hit's kind, -1 none.
s32 Sweep(V3 from, V3 to) {
    // The kind is preset to -1 because 0 is a hit as well; a sweep that meets nothing leaves it
    // alone. The block of the hit stays in sHit until the next sweep.
    Store(sFrom, from);
    Store(sTo, to);
    sHit = CollisionHit{};
    sHit.kind = -1;
    func_800FDA98(GameWord(sFrom), GameWord(sTo), 1, GameWord(&sHit));
    return sHit.kind;
}

// The zone across a two-lane section spans both lanes.
void BothLanes(MagnetWork& w, const PositionTracker& t, f32& w0, f32& w1) {
    // Nothing changes when there is no second lane or both sides name the same section.
    const s32 s = t.side & 1, o = s ^ 1;
    if (t.section[o] == -1 || t.section[o] == t.section[s]) return;
    if (Sweep(Load(t.point[s]), Load(t.point[o])) > 0) return;  // a barrier between them
    // Works on a copy, so that moving to the other lane's point does not disturb the racer's own
    // tracker.
    std::memcpy(&sOther, &t, sizeof sOther);
    sOther.side = s16(o);
    Store(sA, Load(t.point[o]));
    func_800F1604(GameWord(&sOther), GameWord(sA), GameWord(sDown));
    const V3 v = Load(t.point[s]) - Load(sOther.point[sOther.side & 1]);
    // The sign of d tells on which side the other lane lies, and the extent on that side grows by
    // the lanes' distance. With lanes 300 apart and extents of 100, d = -300 gives w0 = 400 and
    // leaves w1 at 100: a zone of 500.
    const f32 d = Dot(Load(w.side), v);
    V3 side = v;
    if (d < 0.0f) {
        w0 = sOther.extentPos - d;
        side = v * -1.0f;
    } else {
        w1 = d + sOther.extentNeg;
    }
    if (!Normalise(side)) return;
    // The side axis now runs from lane to lane, so forward is worked out again from it and the up
    // vector to match.
    Store(w.side, side);
    Store(sA, Load(w.up));
    Store(sB, side);
    func_80057B74(GameWord(sA), GameWord(sB), GameWord(sOut));
    Store(w.forward, Load(sOut));
}

// Marks the racers inside the zone and hands them the two poles and the axis between them. The
// marks are cleared together when the mine has collapsed.
void Field(const MagnetWork& w) {
    const V3 p1 = Load(w.pole[0]), p2 = Load(w.pole[1]);
    const f32 len = Length(p1 - p2);
    // The console divided by the poles' distance unguarded; coinciding poles
    // have no direction, and the zone along them is empty anyway.
    if (!(len >= kTiny)) return;
    const V3 dir = (p1 - p2) * (1.0f / len);
    const V3 side = Load(w.side), forward = Load(w.forward);
    const u32 progress = u32(w.progress);
    // Only racers in the two lists for the mine's route progress are tested, not the whole field.
    for (u32 head : {func_800F7FA8(progress), func_800F7FC8(progress)})
        for (u32 q = head; q != 0; q = Racer(q).bucketNext) {
            RacerState& r = Racer(q);
            const V3 v = Load(r.position) - p1;
            const f32 across = Dot(v, side), along = Dot(v, forward);
            // Measured from the first pole: sideways from 0 to the track width, and along the
            // route from half the poles' distance behind to the whole distance ahead. Poles 400
            // apart cover -200 to 400.
            if (!(across >= 0.0f && across <= w.width && along >= -len / 2 && along < len)) continue;
            Store(r.magnetPole1, p1);
            Store(r.magnetPole2, p2);
            Store(r.magnetAxis, dir);
            r.inMagnet = 1;
        }
}

void Matrices(MagnetWork& w) {
    // On a block, the axes go through its rotation and the poles through its full transform, so
    // the model follows the block's position; otherwise they are used as they are.
    const bool resting = w.state != MAGNET_FALLING && w.block != 0;
    const TrackBlockData* b = resting ? GamePtr<TrackBlockData>(w.block) : nullptr;
    V3 f = Load(w.forward), u = Load(w.up);
    if (b != nullptr) {
        Store(sA, f);
        func_800576FC(GameWord(b->rotation), GameWord(sA), GameWord(sOut));
        f = Load(sOut);
        Store(sA, u);
        func_800576FC(GameWord(b->rotation), GameWord(sA), GameWord(sOut));
        u = Load(sOut);
    }
    func_80058294(GameWord(w.body), f.x, f.y, f.z, u.x, u.y, u.z);
    // The first twelve elements are the three axis rows; the translation row is left out, as
    // scaling it would move the model.
    for (s32 c = 0; c < 12; ++c) w.body[c] *= w.bodyScale;
    for (int n = 0; n < 2; ++n) {
        if (b != nullptr)
            func_800576FC(GameWord(b->localToWorld), GameWord(w.pole[n]), GameWord(w.worldPole[n]));
        else
            Store(w.worldPole[n], Load(w.pole[n]));
    }
    if (w.state == MAGNET_FALLING) return;
    for (int n = 0; n < 2; ++n) {
        // The field grows in x and z and keeps its height. Its offset is set before the product
        // with the body matrix, so it is turned and scaled along with the body.
        func_80056E5C(GameWord(sScale), w.fieldScale, 1.0f, w.fieldScale);
        sScale[12] = kFieldOffset[n][0], sScale[13] = kFieldOffset[n][1], sScale[14] = kFieldOffset[n][2];
        func_80056EA8(GameWord(sScale), GameWord(w.body), GameWord(w.field[n]));
    }
}

void Sounds(MagnetWork& w, bool on) {
    for (int n = 0; n < 2; ++n) {
        if (on) {
            Store(sPoint, Load(w.pole[n]));
            Store(sZero, V3{0, 0, 0});
            // Sixteen times the charge makes the volume: a full 4096 gives 0x10000, so the hum
            // swells and dies with the charge.
            func_8005E1B4(GameWord(sPoint), GameWord(sZero), 73, s32(w.charge) * 16, GameWord(&w.sound[n]), 1.0f);
        } else {
            if (w.sound[n] != 0) func_8005CE14(w.sound[n]);
            // The handle is cleared once stopped, so later calls do not stop it a second time.
            w.sound[n] = 0;
        }
    }
}

// A sound at a point with no motion, for no listener in particular.
void Ping(const f32* at) {
    Store(sPoint, Load(at));
    Store(sZero, V3{0, 0, 0});
    func_8005DED4(52, 0, GameWord(sPoint), GameWord(sZero));
}

// Swaps the update routine, so the record is given up by the next update. func_80140284 also
// compares the routine to tell that the mine is ending.
void Finish(EffectSlot& e) { e.update = EffectCode(&func_800FFC78); }

}  // namespace

extern "C" {

// Sets up the mine at the two drop points, with its zone taken from the racer's place on the
// route. With no free record nothing is dropped.
void func_8013FC48(u32 racer, u32 dropA, u32 dropB) {
    const u32 record = func_800FF954(kMagnetType);
    if (record == 0) return;
    RacerState& r = Racer(racer);
    EffectSlot& e = Slot(record);
    MagnetWork& w = WorkOf<MagnetWork>(e);
    e.drawFlags = 3;
    e.update = EffectCode(&func_80140284);
    e.draw = EffectCode(&func_80140C94);
    const V3 a = Load(GamePtr<f32>(dropA)), b = Load(GamePtr<f32>(dropB));
    Store(w.drop[0], a);
    Store(w.drop[1], b);
    Store(w.pole[0], a);
    Store(w.pole[1], b);
    func_8004E594(GameWord(&w.lights));

    const PositionTracker& t = r.tracker;
    const s32 s = t.side & 1;
    Store(e.pos, Load(t.point[s]));
    Store(w.forward, Load(t.forward[s]));
    Store(w.side, Load(t.sideAxis[s]));
    V3 g = Load(t.down[s]);
    if (!Normalise(g)) g = {0, -1, 0};  // a route with no gravity falls straight down
    Store(w.up, g * -1.0f);
    Store(w.fallVel, g);
    f32 w0 = t.extentPos, w1 = t.extentNeg;
    // May widen the extents and replace the side and forward axes, so the ends and the width have
    // to be worked out after it.
    BothLanes(w, t, w0, w1);

    const V3 pos = Load(e.pos), side = Load(w.side);
    // e.pos is still the route point here, and the middle of the drops replaces it further down.
    // With w0 = 400 and w1 = 100 the ends lie 100 to one side and 400 to the other, and the width
    // is 500.
    Store(w.end[0], pos - side * w1);
    Store(w.end[1], pos + side * w0);
    w.width = w0 + w1;
    w.fullFieldScale = w.width * kFieldPerWidth;
    w.bodyScale = 1.0f;
    w.fieldScale = 0.1f;
    w.charge = 0;
    w.state = MAGNET_FALLING;
    w.active = kActiveTicks;
    w.scroll[0] = w.scroll[1] = 0;

    const V3 middle = (a + b) * 0.5f;
    Store(e.pos, middle);
    w.block = 0;
    // Looks for ground from 100 units above the middle down to it. A hit means the mine already
    // lies on something and can charge at once; otherwise it starts by falling.
    if (Sweep(middle + Load(w.up) * 100.0f, middle) >= 0) {
        w.state = MAGNET_CHARGING;
        w.block = sHit.block;
    }
    const s32 parity = D_80091E70;
    // The lights are filled once for each parity, so that both halves hold values before the first
    // draw, and the global parity is then put back.
    func_800F1B64(GameWord(&w.lights), GameWord(&r.tracker));
    D_80091E70 = parity ^ 1;
    func_800F1B64(GameWord(&w.lights), GameWord(&r.tracker));
    D_80091E70 = parity;
    // Kept as the starting place for finding the route again while the mine falls.
    w.trackSide = t.side;
    w.section[0] = t.section[0];
    w.section[1] = t.section[1];
    w.progress = s32(t.lapProgress & 0xFFFF);
    func_8009B718(racer, record, 0);
    func_8005E004(racer, 51);
    w.sound[0] = w.sound[1] = 0;
}

void func_80140284(u32 record, u32 /*previous*/) {
    EffectSlot& e = Slot(record);
    MagnetWork& w = WorkOf<MagnetWork>(e);
    const s32 t = D_8017CC58;
    bool fieldOn = false;
    bool skipToSound = false;
    switch (w.state) {
    case MAGNET_FALLING: {
        const V3 previous = Load(e.pos), fall = Load(w.fallVel) * f32(t);
        // The drop points fall along with the middle, because charging later spreads the poles
        // from them.
        Store(e.pos, previous + fall);
        for (auto& d : w.drop) Store(d, Load(d) + fall);
        // Subtracting up adds to the fall, after the move: at one tick per update the steps are 1,
        // 2, 3 units and so on.
        Store(w.fallVel, Load(w.fallVel) - Load(w.up) * f32(t));
        const s32 kind = Sweep(previous, Load(e.pos));
        if (kind < 0) {
            // A miss means it is still falling. The route is searched from the last known side and
            // sections, and the result is stored for the next update; more than 3072 units from
            // the route the mine is given up.
            sTracker = PositionTracker{};
            sTracker.side = w.trackSide;
            sTracker.section[0] = w.section[0];
            sTracker.section[1] = w.section[1];
            Store(sA, Load(e.pos));
            func_800F1604(GameWord(&sTracker), GameWord(sA), GameWord(sDown));
            w.trackSide = sTracker.side;
            w.section[0] = sTracker.section[0];
            w.section[1] = sTracker.section[1];
            w.progress = s32(sTracker.lapProgress & 0xFFFF);
            if (Length(Load(e.pos) - Load(sTracker.point[sTracker.side & 1])) > kLost) Finish(e);
        } else if (kind == kGivingUp) {
            Finish(e);
            skipToSound = true;
        } else {
            w.block = sHit.block;
            w.state = MAGNET_CHARGING;
        }
        break;
    }
    case MAGNET_CHARGING:
        // The gain is cut to a whole number: 68 for one tick, so full charge takes 61 one-tick
        // updates. The last step would reach 4148 and is held to 4096 below.
        if (w.charge <= kFull - 1) w.charge = s16(w.charge + s32(f32(t) * kChargePerTick));
        if (w.charge >= kFull) {
            w.charge = s16(kFull);
            w.state = MAGNET_ACTIVE;
            Ping(w.end[0]);
            Ping(w.end[1]);
        }
        for (int n = 0; n < 2; ++n)
            for (int i = 0; i < 3; ++i) w.pole[n][i] = Blend(w.drop[n][i], w.end[n][i], w.charge);
        break;
    case MAGNET_ACTIVE:
        // Set before the timer is reduced, so the update that ends the active time still marks
        // racers.
        fieldOn = true;
        w.active = s16(w.active - t);
        if (w.active <= 0) w.state = MAGNET_COLLAPSING;
        break;
    case MAGNET_COLLAPSING:
        // The cut to a whole number makes each step 137, so a full charge is gone after 30
        // updates, however many ticks they cover.
        w.charge = s16(f32(w.charge) - kCollapsePerFrame);
        if (w.charge <= 0) {
            w.charge = 0;
            Finish(e);
            for (s32 n = 0; n < std::clamp<s32>(D_80091968, 0, 8); ++n) D_80170880[n].inMagnet = 0;
        }
        break;
    default: break;
    }
    if (!skipToSound) {
        // While the mine is active the charge stays full and the scales keep their last values;
        // while it falls they keep those set at the drop.
        if (w.state != MAGNET_FALLING && w.charge <= kFull - 1) {
            w.bodyScale = Blend(1.0f, 3.0f, w.charge);
            w.fieldScale = Blend(0.01f, w.fullFieldScale, w.charge);
        }
        w.scroll[0] = s16(w.scroll[0] + 8);
        w.scroll[1] = s16(w.scroll[1] + 12);
        if (fieldOn) Field(w);
        func_800FFAFC(record);
        if (e.viewMask != 0) Matrices(w);
    }
    const bool finishing = e.update == EffectCode(&func_800FFC78);
    // A mine that is ending or still falling has its two sounds stopped, the others have them
    // refreshed at the poles' current positions.
    Sounds(w, !finishing && w.state != MAGNET_FALLING);
}

// The poles go into the main list and the field into a sublist. As the lights are double-buffered,
// the half for this parity is bound first; a missing matrix slot leaves out that one pole or
// field.
void func_80140C94(u32 viewRecord, u32 record, s32 parity) {
    EffectSlot& e = Slot(record);
    MagnetWork& w = WorkOf<MagnetWork>(e);
    const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
    e.displayList = SubListEnd();
    const u32 block = GameWord(&w.lights);
    func_800EE224(block, e.pos[0], e.pos[1], e.pos[2]);
    const u32 half = block + kLightHalf * u32(parity & 1);
    EmitCommand(kNumLights, kSevenLights);
    for (u32 i = 0; i < 7; ++i) EmitCommand(kLight1 + kLightStep * i, half + 8 + 16 * i);
    EmitCommand(kAmbientLight, half);
    EmitCommand(kSubCallList, D_80093B08);
    EmitCommand(kSubCallList, GameWord(D_80160320));
    for (int n = 0; n < 2; ++n) {
        const u32 slot = EmitMatrixSlots(1);
        if (slot == 0) continue;
        func_80056C2C(GameWord(w.body), slot, w.worldPole[n][0] - view.pos[0], w.worldPole[n][1] - view.pos[1],
                      w.worldPole[n][2] - view.pos[2]);
        EmitCommand(kSubMatrixLoad, slot);
        EmitCommand(kSubCallList, EffectModelList(kModel, 1 + n));
    }
    const u32 at = EmitData(8u * kCommands);
    if (at == 0) return;
    SubList list(at, kCommands);
    e.displayList = at;
    if (w.state != MAGNET_FALLING) {
        list.Put(kSubCallList, GameWord(D_80093A98));
        list.Put(kSubCallList, GameWord(D_80160350));
        list.Texture(D_801747D0[58], 0);
        list.Texture(D_801747D0[59], 256);
        // The two layers slide along different axes and at different rates, 8 and 12 per update,
        // so the field seems to shimmer.
        list.TileOrigin(0, u32(-s32(w.scroll[0])), 0);
        list.TileOrigin(1, 0, u32(u16(w.scroll[1])));
        for (int n = 0; n < 2; ++n) {
            const u32 slot = EmitMatrixSlots(1);
            if (slot == 0) continue;
            func_80056C2C(GameWord(w.field[n]), slot, w.worldPole[n][0] - view.pos[0],
                          w.worldPole[n][1] - view.pos[1], w.worldPole[n][2] - view.pos[2]);
            list.Put(kSubMatrixLoad, slot);
            list.Put(kSubCallList, EffectModelList(kModel, 3));
            list.Put(kSubCallList, EffectModelList(kModel, 4));
        }
    }
    // Put even while falling, when the sublist has no other command, so the list is closed in each
    // case.
    list.Put(kSubEndList, 0);
}

}  // extern "C"
