// Smoke trails: the Smoke Exhaust's white screens, a wreck's black columns
// and the cyan trail behind a Leader Missile. A record puffs into a ring of
// 30, the puffs drift, and the draw lays a ribbon of camera-facing spinning
// quads along them, spread by the source's speed. White smoke blinds the
// racers who drive into it.
#include <algorithm>
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;

// Shot_vec's helpers work on V3 while the records keep plain float triples, so Load and Store
// stand at each crossing between the two.
constexpr s16 kSmokeType = 22, kLeaderMissileType = 23;
// The puff count bounds both the ring of stored puffs and the number of quads drawn, since Samples
// fills an array of the same length.
constexpr s32 kPuffs = 30, kEmitting = 0, kFading = 2;
constexpr s32 kWrecked = 4, kOut = 5;
constexpr u32 kPipeSync = 0xE7000000, kTileSize = 0xF2000000, kTri2 = 0x06000000, kVertices = 0x01000000;
// Room for a full ribbon: four setup commands, four vertex loads (30 quads at 8 a load), three
// commands a quad and the end, 99 in all. A command added to the draw must be counted here, or Put
// drops the tail of the list, the end command first.
constexpr s32 kMaxCommands = 4 + 4 + 3 * kPuffs + 1;

EffectSlot& Slot(u32 word) { return *GamePtr<EffectSlot>(word); }
SmokeWork& Work(u32 word) { return *reinterpret_cast<SmokeWork*>(Slot(word).work); }

// The followed missile, while the record there is still one.
EffectSlot* Followed(const SmokeWork& w) {
    if (w.followed == 0) return nullptr;
    EffectSlot& e = Slot(w.followed);
    return e.type == kLeaderMissileType ? &e : nullptr;
}
// The offset must match where the missile's own work area keeps its tracker. It holds just for a
// record whose type Followed has checked.
const PositionTracker& TrackerOf(const EffectSlot& e) {
    return *reinterpret_cast<const PositionTracker*>(e.work + 52);
}
// The speed is copied out bytewise because the work area is raw bytes; offset 356 must match the
// missile's layout.
f32 SpeedOf(const EffectSlot& e) {
    f32 v;
    __builtin_memcpy(&v, e.work + 356, sizeof v);
    return v;
}

s8 Byte(f32 v) { return s8(std::clamp(v, -127.0f, 127.0f)); }

// The route's gravity and cross-track directions where a puff leaves.
void Triples(SmokePuff& p, const PositionTracker* t) {
    // Without a tracker the puff keeps the directions already in its slot, which is why the spawn
    // fills in defaults.
    if (t == nullptr) return;
    const s32 side = t->side & 1;
    V3 down = Load(t->down[side]);
    // A direction that cannot be normalised becomes zero, so the puff simply has no pull that way.
    if (!Normalise(down)) down = {0, 0, 0};
    const V3 across = Load(t->sideAxis[side]);
    p.gravity[0] = Byte(127 * down.x), p.gravity[1] = Byte(127 * down.y), p.gravity[2] = Byte(127 * down.z);
    p.cross[0] = Byte(127 * across.x), p.cross[1] = Byte(127 * across.y), p.cross[2] = Byte(127 * across.z);
}

// The emission point: the source point moved by the pipe offset in the
// owner's frame (the point alone for a missile trail).
V3 Emission(const SmokeWork& w, V3 p) {
    if (w.owner == 0) return p;
    const RacerState& r = *GamePtr<RacerState>(w.owner);
    // The third offset is subtracted along the aim, so a positive value lies behind the racer and
    // a negative one ahead.
    return p + Load(r.side) * w.pipe[0] + Load(r.up) * w.pipe[1] - Load(r.aim) * w.pipe[2];
}

// The racer's tracker wins when there is an owner. A trail whose missile is gone yields null,
// which Triples accepts.
const PositionTracker* SourceTracker(const SmokeWork& w) {
    if (w.owner != 0) return &GamePtr<RacerState>(w.owner)->tracker;
    const EffectSlot* f = Followed(w);
    return f != nullptr ? &TrackerOf(*f) : nullptr;
}

// Fills ring slot i, overwriting what was there. Nothing clears a puff afterwards, so once the
// ring has gone round, each new puff replaces the oldest.
void Puff(SmokeWork& w, s32 i, V3 at) {
    SmokePuff& p = w.puffs[i];
    Store(p.pos, at);
    p.active = 1;
    Triples(p, SourceTracker(w));
}

// How far racer r is from the closest active puff.
f32 NearestPuff(const SmokeWork& w, const RacerState& r) {
    // With no active puff the distance stays infinite, which fails Blind's range test.
    f32 best = INFINITY;
    for (const SmokePuff& p : w.puffs)
        if (p.active) best = std::min(best, Length(Load(p.pos) - Load(r.position)));
    return best;
}

// Needs an owner, as w.owner is dereferenced at once; the update calls it for racer smoke and not
// for a missile trail.
void Blind(const SmokeWork& w) {
    const RacerState& owner = *GamePtr<RacerState>(w.owner);
    if (owner.state == kWrecked || owner.state == kOut) return;
    for (s32 n = 0; n < D_80091968 && n < 8; ++n) {
        RacerState& r = D_80170880[n];
        if (&r == &owner) continue;
        const f32 d = NearestPuff(w, r);
        // Written as a negated test so that a NaN distance is skipped as well.
        if (!(d < 512.0f)) continue;
        // The third argument is 0 up to 256 units away and reaches 4096 at 512; a racer 384 away
        // gives 2048.
        const f32 intensity = func_80058A00(1.0f, 0.1f, std::max(0.0f, d - 256.0f) * 16.0f);
        // The hold of 2 ticks is renewed on each update spent near the smoke, so the tint starts
        // fading in func_8012A408 shortly after the racer leaves it.
        func_8012A290(GameWord(&r), 0, intensity, 2.0f);
    }
}

// Samples along the chain of puffs from the trail start, spreading out
// quadratically by the spacing; the first is the start itself.
s32 Samples(const SmokeWork& w, f32 spacing, V3 (&out)[kPuffs]) {
    const V3 start = Load(w.trailStart);
    // Samples are relative to the trail start, which the draw puts in the matrix instead.
    out[0] = {0, 0, 0};
    s32 n = 1;
    // A countdown of 2 means the newest puff was laid on the last tick, at the trail start itself.
    // The first segment would then have no length, so the walk begins at the next older puff.
    s32 idx = w.countdown == 2 ? (w.newest + 1) % kPuffs : w.newest;
    if (idx < 0 || idx >= kPuffs || !w.puffs[idx].active) return n;
    V3 a = start, b = Load(w.puffs[idx].pos);
    s32 passed = 1;
    // Here u is the position within the current segment and g the growing stride. With a spacing
    // of 0.5 the samples fall 0, 0.5, 1, 2 and 3.5 segments along the chain.
    f32 u = spacing, g = spacing;
    for (; n < kPuffs; ++n) {
        while (u >= 1.0f) {
            const s32 next = (idx + 1) % kPuffs;
            // Counting the puffs passed stops the walk from going round the ring and joining the
            // oldest puff to the newest.
            if (passed >= kPuffs || !w.puffs[next].active) return n;
            a = b;
            idx = next;
            b = Load(w.puffs[idx].pos);
            passed += 1;
            u -= 1.0f;
        }
        out[n] = a + (b - a) * u - start;
        u += g;
        g += spacing;
    }
    return n;
}


using Vertex = DrawVertex;

// F3DEX2 takes vertex indices doubled, one to a byte: Tri(0, 1, 2) gives 0x000204.
u32 Tri(u32 a, u32 b, u32 c) { return a * 2 << 16 | b * 2 << 8 | c * 2; }

f32 sFacing[16];

}  // namespace

extern "C" {

u32 func_80144DA0(u32 racer, u32 followed, s32 mode) {
    // Exactly one source is used: a racer if given, else the followed missile. The result is the
    // new record's word, or 0 when there is no source or no free record.
    if (racer == 0 && followed == 0) return 0;
    RacerState* r = racer != 0 ? GamePtr<RacerState>(racer) : nullptr;
    const u32 record = r != nullptr ? func_800FF954(kSmokeType) : func_800FF9B0(kSmokeType);
    if (record == 0) return 0;
    EffectSlot& e = Slot(record);
    SmokeWork& w = Work(record);
    e.update = GameWord(reinterpret_cast<const void*>(&func_8014548C));
    e.draw = GameWord(reinterpret_cast<const void*>(&func_80145DD0));
    e.drawFlags |= 1;
    e.margin = 1024.0f;
    const V3 base = r != nullptr ? Load(r->rearPoint) : Load(Slot(followed).pos);
    Store(e.pos, base);
    w.owner = racer;
    w.followed = 0;
    w.pipe[0] = w.pipe[1] = w.pipe[2] = 0;
    w.side = 1;
    w.left = 600;
    if (r != nullptr) {
        const VehicleModel& m = *GamePtr<VehicleModel>(r->model);
        // Mode 1 takes the second pipe and a side of -1, which reverses both the cross-track drift
        // and the quads' spin.
        const f32* pipe = m.pipes[mode == 1 ? 1 : 0];
        Store(w.pipe, Load(pipe));
        w.pipe[2] += 25.0f;
        w.side = mode == 1 ? -1 : 1;
        // A wreck smokes for 1000 ticks rather than 600, from a point 100 ahead along the aim in
        // place of the pipe.
        if (r->state == kWrecked) {
            w.left = 1000;
            w.pipe[2] = -100.0f;
        } else if (mode == 0) {
            func_8009B718(racer, record, GameWord(&r->tracker));
        }
    } else {
        w.followed = followed;
    }
    // One puff every 2 ticks, so the 30 slots hold the last 60 ticks of smoke.
    w.countdown = 2;
    w.newest = 0;
    // The slots must be cleared before the first puff, because Samples and NearestPuff tell used
    // slots by the active flag alone.
    for (SmokePuff& p : w.puffs) {
        p.active = 0;
        p.gravity[0] = 0, p.gravity[1] = 1, p.gravity[2] = 0;
        p.cross[0] = 1, p.cross[1] = 0, p.cross[2] = 0;
    }
    // Emission reads the owner and the pipe offset, so both have to be set by now.
    Store(w.trailStart, Emission(w, base));
    w.state = kEmitting;
    Puff(w, 0, Load(w.trailStart));
    return record;
}

void func_8014548C(u32 record, u32 /*previous*/) {
    EffectSlot& e = Slot(record);
    SmokeWork& w = Work(record);
    const s32 t = D_8017CC58;
    // Last update's source position, read before e.pos is moved; the ticks below start from it.
    const V3 from = Load(e.pos);
    V3 motion{0, 0, 0};
    if (w.owner != 0) {
        const RacerState& r = *GamePtr<RacerState>(w.owner);
        if (r.state == kOut) {
            // The state test matters: without it each update would put the fade back to 255 and
            // the smoke would not end.
            if (w.state != kFading) w.state = kFading, w.left = 255;
        } else {
            // Motion per tick, left at zero in a frame without ticks to avoid dividing by zero.
            if (t > 0) motion = (Load(r.rearPoint2) - from) * (1.0f / f32(t));
            Store(e.pos, Load(r.rearPoint2));
        }
        // A stored byte of 127 moves a puff 10 across the track and 5 along gravity in one update.
        // Side 1 drifts against the stored cross direction, side -1 along it.
        const f32 across = w.side == 1 ? -10.0f / 127.0f : 10.0f / 127.0f;
        for (SmokePuff& p : w.puffs) {
            if (!p.active) continue;
            const V3 g{f32(p.gravity[0]), f32(p.gravity[1]), f32(p.gravity[2])};
            const V3 c{f32(p.cross[0]), f32(p.cross[1]), f32(p.cross[2])};
            Store(p.pos, Load(p.pos) + g * (5.0f / 127.0f) + c * across);
        }
    } else if (const EffectSlot* f = Followed(w)) {
        if (t > 0) motion = (Load(f->pos) - from) * (1.0f / f32(t));
        Store(e.pos, Load(f->pos));
    }
    V3 p = from;
    // The source is stepped tick by tick, so several puffs laid in one slow frame are spaced along
    // the path instead of piling up at its end.
    for (s32 tick = 0; tick < t; ++tick) {
        if (w.state == kEmitting) {
            p = p + motion;
            if (--w.countdown <= 0) {
                // The index runs downwards and wraps from 0 to 29, so newest + 1 is the next older
                // puff, the order Samples walks.
                w.newest = w.newest - 1 < 0 ? kPuffs - 1 : w.newest - 1;
                w.countdown = 2;
                Puff(w, w.newest, Emission(w, p));
            }
            // The same counter changes meaning here: ticks of emission left until now, the opacity
            // from now on.
            if (--w.left <= 0) w.state = kFading, w.left = 255;
        } else if (w.state == kFading) {
            // From 255 at 4 a tick the smoke is gone after 64 ticks; the record is then handed to
            // func_800FFC78.
            w.left -= 4;
            if (w.left <= 0) {
                w.left = 0;
                e.update = GameWord(reinterpret_cast<const void*>(&func_800FFC78));
            }
        }
        // Wrapping at 0x4000 is invisible, because the draw uses the low 12 bits.
        w.scrollS = (w.scrollS + 1) & 0x3FFF;
        w.scrollT = (w.scrollT + 2) & 0x3FFF;
    }
    // While fading the trail start stays put, so the ribbon no longer follows its source.
    if (w.state != kFading) Store(w.trailStart, Emission(w, p));
    func_800FFAFC(record);
    if (w.owner != 0) Blind(w);
}

void func_80145DD0(u32 viewRecord, u32 record, s32 /*parity*/) {
    EffectSlot& e = Slot(record);
    const SmokeWork& w = Work(record);
    const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
    // Set before anything can fail, so each early return below leaves a valid empty list.
    e.displayList = SubListEnd();
    const RacerState* owner = w.owner != 0 ? GamePtr<RacerState>(w.owner) : nullptr;
    f32 v = 0;
    if (owner != nullptr) {
        if (owner->state != kOut) v = Length(Load(owner->velocity));
    } else if (const EffectSlot* f = Followed(w)) {
        v = SpeedOf(*f);
    }
    // Speed is capped at 40, which makes the third argument 4096; a speed of 20 gives 2048.
    const f32 spacing = func_80058A00(5.0f, 0.1f, std::min(std::max(v, 0.0f), 40.0f) * 102.4f);
    V3 at[kPuffs];
    const s32 n = Samples(w, spacing, at);

    // Four 16-byte vertices a quad. Samples returns at least 1, so the divisions by n below are
    // sound.
    const u32 block = EmitData(u32(n) * 64);
    if (block == 0) return;
    const u32 listAt = EmitData(8u * kMaxCommands);
    const u32 slot = listAt != 0 ? EmitMatrixSlots(1) : 0;
    if (slot == 0) return;
    const V3 start = Load(w.trailStart), cam = Load(view.pos);
    // The matrix carries the trail start relative to the camera, which keeps the vertices small
    // enough for 16 bits.
    func_80056B80(slot, start.x - cam.x, start.y - cam.y, start.z - cam.z);

    const V3 dir = Load(view.lookAt) - cam;
    func_80058294(GameWord(sFacing), dir.x, dir.y, dir.z, view.up[0], view.up[1], view.up[2]);
    V3 x = Load(sFacing), y = Load(sFacing + 4);  // the quad's axes: the facing's first two rows
    // Four degrees a frame, at 182 angle units a degree (65536 / 360): frame 10 gives 40 degrees,
    // or 7280. A side of -1 turns it the other way.
    const u16 spin = u16(s32(u32(D_80091E74) * 4 % 360) * w.side * 182);
    const f32 sn = f32(func_8007B768(spin)) / 32768.0f, cs = f32(func_80079F28(spin)) / 32768.0f;
    const f32 grow = owner != nullptr ? 280.0f : 140.0f;
    Vertex* vx = GamePtr<Vertex>(block);
    for (s32 k = 0; k < n; ++k) {
        // The axes are turned again for each quad, so quad k stands at k + 1 times the spin. Both
        // new axes are worked out before either is replaced.
        const V3 tx = x * cs + y * sn, ty = y * cs - x * sn;
        x = tx, y = ty;
        // Half the quad's edge, growing towards the old end: with 30 quads behind a racer it runs
        // from 5 to about 276.
        const f32 size = 5.0f + f32(k) * grow / f32(n);
        const V3 c = at[k], d1 = (x + y) * size, d2 = (x - y) * size;
        // Corners 0 and 1 are opposite, as are 2 and 3; the texture coordinates and the two
        // triangles depend on this order.
        const V3 q[4] = {c - d1, c + d1, c + d2, c - d2};
        const s16 st[4][2] = {{0, 0}, {0x1000, 0x1000}, {0x1000, 0}, {0, 0x1000}};
        for (int i = 0; i < 4; ++i) {
            Vertex& o = vx[4 * k + i];
            o.x = VertexCoord(q[i].x), o.y = VertexCoord(q[i].y), o.z = VertexCoord(q[i].z);
            o.s = st[i][0], o.t = st[i][1];
        }
    }

    u32 colour = 0xFFFFFF00u;
    if (owner == nullptr) colour = 0x00FFFF00u;
    else if (owner->state == kWrecked || owner->state == kOut) colour = 0;
    // The low byte of the colour is left 0 for this alpha. With 30 quads the step is 6, so the
    // ribbon runs from 255 down to 81.
    s32 alpha = 255, step = 192 / n;
    if (w.state == kFading) {
        alpha = w.left;
        // At 191 or less the step comes from the alpha itself so it cannot drop below zero: 60
        // over 30 quads steps by 2 and ends at 2.
        step = alpha <= 191 ? alpha / n : 192 / n;
    }
    // Smoke is drawn at half strength in its owner's own view.
    if (owner != nullptr && owner->view == viewRecord) alpha /= 2, step /= 2;

    SubList list(listAt, kMaxCommands);
    e.displayList = listAt;
    list.Put(kSubMatrixLoad, slot);
    list.Put(kSubCallList, GameWord(D_80093A98));
    list.Put(kSubCallList, GameWord(D_80160400));
    list.Put(kTileSize | u32(w.scrollS & 0xFFF) << 12 | u32(w.scrollT & 0xFFF), 1u << 24 | 31u << 12 | 31u);
    for (s32 k = 0; k < n; ++k) {
        const s32 j = k % 8;
        // A load brings in at most 8 quads, 32 vertices, so indices restart at 0 every eighth
        // quad; 30 quads load 32, 32, 32 and 24.
        if (j == 0) {
            const u32 m = u32(std::min(n - k, 8) * 4);
            list.Put(kVertices | m << 12 | m << 1, block + u32(k) * 64);
        }
        const u32 b = u32(4 * j);
        list.Put(kPipeSync, 0);
        list.Put(kSubPrimColour, colour | (u32(alpha) & 0xFF));
        list.Put(kTri2 | Tri(b, b + 1, b + 2), Tri(b, b + 3, b + 1));
        alpha -= step;
    }
    list.Put(kSubEndList, 0);
}

}  // extern "C"
