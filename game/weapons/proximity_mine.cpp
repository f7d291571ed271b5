// A thrown Proximity Mine: it falls towards the track, tumbles, bounces with a
// flash and a clink, keeps near where it first touched down, grows to full
// size, arms and then goes off as a small explosion when a racer comes close,
// when its minute is up, on a surface of kind 15 or when it strays too far.
#include <initializer_list>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/effect_lights.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;

constexpr s32 kType = 18;
constexpr s32 kModelSlot = 22;
// All three are in ticks.
constexpr s32 kLife = 3600, kArming = 20, kFlash = 15;
constexpr f32 kThrowSpeed = 20.0f, kBounceSpeed = 10.0f, kGravity = 0.5f;
constexpr f32 kPullBack = 384.0f;
constexpr f32 kRoam2 = 4194304.0f;  // 2,048 squared
// From scale 1 the mine needs about 60 ticks to reach 4, at 0.05 a tick.
constexpr f32 kFullScale = 4.0f, kGrowth = 0.05f;
constexpr f32 kMargin = 40.0f, kForce = 10.0f;
constexpr s32 kClinkGap = 8;  // frames between two clinks of any mines
constexpr u32 kMatrixLoad = 0xDA380003, kCallList = 0xDE000000;

EffectSlot& Slot(u32 word) { return *GamePtr<EffectSlot>(word); }
ProximityMineWork& Work(u32 word) { return *reinterpret_cast<ProximityMineWork*>(Slot(word).work); }
RacerState& Racer(u32 word) { return *GamePtr<RacerState>(word); }

// The tracker keeps its vectors in pairs, and the mask keeps the index at 0 or 1.
s32 Side(const PositionTracker& t) { return t.side & 1; }
f32 Random(s32 n) { return f32(func_80058940(n)); }

void White(DynamicLight& l) { l.red = l.green = l.blue = 255; }

// The pull of the track under the mine; straight down where the route has none.
V3 Gravity(const PositionTracker& t) {
    V3 g = Load(t.down[Side(t)]);
    return Normalise(g) ? g * kGravity : V3{0, -kGravity, 0};
}

// The small explosion (none when the pool is full) and the mine's end.
void Explode(u32 record) {
    EffectSlot& e = Slot(record);
    ProximityMineWork& w = Work(record);
    func_80100DD8(0, GameWord(e.pos), GameWord(w.vel), GameWord(w.tracker.down[Side(w.tracker)]));
    e.update = GameWord(reinterpret_cast<const void*>(&func_800FFC78));
}

// The first racer of the mine's bucket, or the next one's, in its hit box.
bool RacerNear(u32 record) {
    EffectSlot& e = Slot(record);
    const u32 progress = Work(record).tracker.lapProgress;
    for (u32 head : {func_800F7FA8(progress), func_800F7FC8(progress)})
        for (u32 r = head; r != 0; r = Racer(r).bucketNext)
            if (func_8010DE08(r, GameWord(e.pos), kMargin, kForce) == 1) return true;
    return false;
}

// The bounce off what the sweep met.
void Bounce(EffectSlot& e, ProximityMineWork& w, const CollisionHit& hit, V3 g) {
    // From here on the reference point stays put, and both the pull back and the roaming limit are
    // measured from it.
    w.notLanded = 0;
    // Does not explode at once: the next update finds no life left and does it.
    if (hit.kind == 15) w.life = 0;
    V3 d = Load(hit.push);
    // For kind 0 the push is replaced by a bounce made from the track's own axes; other kinds
    // bounce along the push.
    if (hit.kind == 0) {
        const PositionTracker& t = w.tracker;
        const s32 i = Side(t);
        const f32 s = Dot(Load(e.pos) - Load(w.reference), Load(w.along));
        // More than 384 past the reference the bounce leans back by 0.5, and more than 384 before
        // it forward by 0.5. In between the lean is random: a roll of 75 gives 0.25, and the same
        // roll in the next line would give 0.5 sideways.
        const f32 l = s > kPullBack ? -0.5f : s < -kPullBack ? 0.5f : (Random(100) - 50.0f) * 0.01f;
        const f32 f = (Random(100) - 50.0f) * 0.02f;
        V3 up = g * -1.0f;
        // The pull has a length of 0.5, so without this the upward part would count only half
        // against the two leans.
        Normalise(up);
        d = up + Load(t.sideAxis[i]) * f + Load(t.forward[i]) * l;
        w.spin[0] = f * 20.0f;
        w.spin[2] = l * 20.0f;
    }
    if (!Normalise(d)) d = V3{0, 1, 0};
    // The direction has length 1, so each bounce leaves at the same speed however hard the mine
    // fell.
    Store(w.vel, d * kBounceSpeed);
    w.flash = kFlash;
    // The update darkens this light while the flash runs, so a new flash has to start from full
    // white again.
    White(w.light);
    Store(w.light.pos, Load(e.pos));
    Store(w.light.dir, d * -1.0f);
    // The last clink's frame is shared by all mines. Subtracting as unsigned and then reading the
    // result as signed keeps the gap right when the frame counter wraps.
    const s32 since = s32(D_80091E74 - u32(D_8014D7F8));
    if (since >= 0 && since < kClinkGap) return;
    static f32 sMotion[3];
    Store(sMotion, d * kBounceSpeed);
    func_8005DF20(53, 0, 0x10000, GameWord(e.pos), GameWord(sMotion), 1.25f + Random(256) / 2560.0f);
    D_8014D7F8 = s32(D_80091E74);
}

}  // namespace

extern "C" {

void func_80100704(u32 racer, u32 position, u32 direction) {
    const u32 record = func_800FF954(kType);
    // With no free slot nothing is thrown and no sound is played.
    if (record == 0) return;
    EffectSlot& e = Slot(record);
    ProximityMineWork& w = Work(record);
    RacerState& r = Racer(racer);
    e.update = GameWord(reinterpret_cast<const void*>(&func_800FFCB8));
    e.draw = GameWord(reinterpret_cast<const void*>(&func_80100474));
    Store(e.pos, Load(GamePtr<f32>(position)));
    // A throw without a direction goes the way the racer faces.
    V3 dir = Load(GamePtr<f32>(direction));
    if (!Normalise(dir)) dir = Load(r.heading);
    Store(w.vel, dir * kThrowSpeed + Load(r.frontVel));
    w.spin[0] = Random(5);
    w.spin[1] = 0.0f;
    w.spin[2] = Random(5);
    Store(w.rot, V3{0, 0, 0});
    w.tracker = r.tracker;
    const s32 i = Side(w.tracker);
    // Provisional: until the first touchdown the update keeps moving this point along with the
    // mine.
    Store(w.reference, Load(w.tracker.point[i]));
    Store(w.along, Load(w.tracker.forward[i]));
    w.life = kLife;
    w.notLanded = 1;
    w.flash = kFlash;
    w.arming = kArming;
    w.scale = 1.0f;
    White(w.light);
    Store(w.light.pos, Load(e.pos));
    w.light.reach2 = 160000.0f;
    Store(w.light.dir, V3{0, 1, 0});
    w.light.cone = 0.7f;
    const u32 lights = GameWord(&w.lights);
    func_8004E594(lights);
    func_800F1B64(lights, GameWord(&w.tracker));
    // The same call is made for both values of this flag's low bit, and the second flip puts the
    // flag back as it was.
    D_80091E70 ^= 1;
    func_800F1B64(lights, GameWord(&w.tracker));
    D_80091E70 ^= 1;
    func_8009B718(racer, record, GameWord(&w.tracker));
    func_8005E04C(racer, 52, 60000, 1.2f + Random(256) / 2560.0f);
}

void func_800FFCB8(u32 record, u32 /*previous*/) {
    EffectSlot& e = Slot(record);
    ProximityMineWork& w = Work(record);
    const s32 ticks = D_8017CC58;
    // Checked first, so life set to 0 by a bounce or by straying takes effect one update later.
    if (w.life <= 0) {
        Explode(record);
        return;
    }
    w.life -= ticks;
    const V3 g = Gravity(w.tracker);
    static f32 sFrom[3], sDown[3];
    static CollisionHit sHit;
    Store(sFrom, Load(e.pos));
    // One step for each tick, moving before gravity is added, so a two-tick update covers the same
    // path as two single steps under the same pull.
    for (s32 k = 0; k < ticks; ++k) {
        Store(e.pos, Load(e.pos) + Load(w.vel));
        Store(w.vel, Load(w.vel) + g);
    }
    func_800F1604(GameWord(&w.tracker), GameWord(e.pos), GameWord(sDown));
    // A push of zero is read as no hit, so the result of the previous sweep must be wiped first.
    sHit = CollisionHit{};
    // The size given to the sweep grows with the mine: 9 at scale 1 and 36 at scale 4.
    func_800FDA98(GameWord(sFrom), GameWord(e.pos), s32(w.scale * 9.0f), GameWord(&sHit));
    if (sHit.push[0] != 0.0f || sHit.push[1] != 0.0f || sHit.push[2] != 0.0f) {
        Bounce(e, w, sHit, g);
    } else if (w.notLanded == 0) {
        const V3 off = Load(e.pos) - Load(w.reference);
        if (Dot(off, off) > kRoam2) w.life = 0;
    } else {
        // Runs while the mine is in its first fall. The update that lands does not come here, so
        // the reference is the track point of the update before it.
        Store(w.reference, Load(w.tracker.point[Side(w.tracker)]));
    }
    Store(w.rot, Load(w.rot) + Load(w.spin));
    if (w.scale < kFullScale) w.scale += kGrowth * f32(ticks);
    if (w.arming == 0) {
        if (RacerNear(record)) {
            Explode(record);
            return;
        }
    } else {
        // Stops at exactly 0, the value the test above waits for: with 1 left and 2 ticks gone it
        // gives 0 and not -1.
        w.arming = w.arming > ticks ? w.arming - ticks : 0;
    }
    if (w.flash > 0) {
        w.flash -= ticks;
        // Taken off once an update. Over 15 updates of one tick this is 240, which leaves 15 of
        // the 255, so the colours do not run below zero.
        w.light.red -= 16;
        w.light.green -= 16;
        w.light.blue -= 16;
        func_800EED20(GameWord(&w.light));
    }
    func_800FFAFC(record);
    if (e.viewMask == 0) return;
    alignas(8) static f32 sScale[16], sTurn[16];
    func_80056E5C(GameWord(sScale), w.scale, w.scale, w.scale);
    func_80056A18(GameWord(sTurn), w.rot[0], 0.0f, w.rot[2]);
    // Scale first, then turn, with no position in it; the draw adds the position relative to each
    // view.
    func_80056EA8(GameWord(sScale), GameWord(sTurn), GameWord(w.matrix));
}

void func_80100474(u32 viewRecord, u32 record, s32 parity) {
    EffectSlot& e = Slot(record);
    ProximityMineWork& w = Work(record);
    const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
    EffectLights(GameWord(&w.lights), e.pos, parity);
    const u32 matrix = EmitMatrixSlots(1);
    if (matrix == 0) return;  // the pool is full: the mine is not drawn
    func_80056C2C(GameWord(w.matrix), matrix, e.pos[0] - view.pos[0], e.pos[1] - view.pos[1], e.pos[2] - view.pos[2]);
    EmitCommand(kMatrixLoad, matrix);
    EmitCommand(kCallList, D_80093B08);
    EmitCommand(kCallList, GameWord(D_8014D7D0));
    const u32 model = D_8017CA50[kModelSlot];
    EmitCommand(kCallList, model != 0 ? GameLoad32(model + 12) : 0);
}

}  // extern "C"
