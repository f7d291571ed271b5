// The Flame Exhaust: for 600 ticks the bike's two exhausts breathe a chain of
// 16 puffs, one every second tick, pushed back along the bike's heading and
// drawn as a twisting tube of flame from each nozzle with a flickering glow.
// A racer who drives into the flame is hurt and slowed.
#include <algorithm>
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/weapons/item_effects.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;

constexpr s16 kFlameType = 20;
constexpr s32 kPuffs = 16, kFlameTicks = 600, kFrozen = 16;
constexpr f32 kPush = 70.0f, kNozzleLift = 25.0f;
constexpr f32 kReach = 50.0f, kForce = 0.8333334f, kSlowPerShield = 0.0099f, kFar = 99999.0f;
constexpr s32 kHitShake = 10;
// Room for 64 vertices of 16 bytes: 16 puffs with a centre and three ring points each.
constexpr u32 kBlockBytes = 64 * 16;
// A full draw puts 34 commands besides its two Texture calls, which leaves 14 for those two. Raise
// this with any command added to the draw.
constexpr s32 kCommands = 48;
constexpr u32 kTextureOn = 0xD7000002, kQuarterScale = 0x40004000, kCombine = 0xFCFFB3FF, kCombine1 = 0xFFFDFE38;
constexpr u32 kThirtyTwoVertices = 0x01020040, kEightVertices = 0x01008010;

EffectSlot& Slot(u32 word) { return *GamePtr<EffectSlot>(word); }
RacerState& Racer(u32 word) { return *GamePtr<RacerState>(word); }

f32 Sin16(u32 a) { return f32(func_8007B768(u16(a))); }
f32 Cos16(u32 a) { return f32(func_80079F28(u16(a))); }

// The nozzle's world point from the rear body point, in the owner's frame.
V3 Nozzle(const f32* n, V3 p, V3 u, V3 s, V3 f) { return p + u * n[0] + s * n[1] - f * n[2]; }

// A puff's three ring directions across the forward axis.
void Ring(FlameWork& w, const RacerState& r, V3 u) {
    const V3 up = Load(r.up);
    for (u32 k = 0; k < 3; ++k) {
        // 0x5555 is a third of the 0x10000 turn, so the three directions stand evenly around the
        // axis.
        const u32 a = (u32(w.ringAngle) + k * 0x5555) & 0xFFFF;
        V3 d = (up * Sin16(a) + u * Cos16(a)) * (1.0f / 32768.0f);
        // The console normalised unguarded; a racer without up or side vectors
        // gives a puff with no width instead of NaN.
        if (!Normalise(d)) d = {0, 0, 0};
        s16* out = w.dir[k][w.newest];
        // Kept as 16-bit fixed point with 4096 for 1.0. BuildTube divides by the same 4096, so the
        // two must change together.
        out[0] = s16(d.x * 4096.0f), out[1] = s16(d.y * 4096.0f), out[2] = s16(d.z * 4096.0f);
    }
    // The next puff's ring starts a sixteenth of a turn on, which twists the tube, and a draw of 1
    // reverses the twist. The mask brings a step below zero back into the turn: 0 - 4096 becomes
    // 61440.
    w.ringAngle += w.ringStep;
    if (func_80058940(2) == 1) w.ringStep = -w.ringStep;
    w.ringAngle &= 0xFFFF;
}

// Tests each racer but the owner against one puff: the nearest one that lies further from the rear
// point than the racer does. With puffs at 140 and 210 a racer at 200 is tested against the one at
// 210. Runs once an update, on the distances left by the last tick. If no tick ran they are all
// zero and nobody can be hit.
void Hits(EffectSlot& e, FlameWork& w, const f32 (&dist)[kPuffs]) {
    const V3 at = Load(e.pos);
    for (s32 n = 0; n < std::clamp<s32>(D_80091968, 0, 8); ++n) {
        RacerState& q = D_80170880[n];
        if (GameWord(&q) == w.owner) continue;
        const f32 d = Length(Load(q.position) - at);
        s32 best = -1;
        for (s32 j = 0; j < kPuffs; ++j)
            if (d < dist[j] && dist[j] < kFar && (best < 0 || dist[j] < dist[best])) best = j;
        if (best < 0) continue;
        static f32 sAway[3];  // in game memory for the impact
        // The offsets are measured here from the rear point in e.pos, not from either nozzle, so
        // one chain of puffs serves for both flames.
        const V3 away = Load(q.position) - (at + Load(w.offset[best]));
        if (!(Length(away) < kReach)) continue;
        Store(sAway, away);
        func_800FE714(GameWord(&q), GameWord(sAway), kForce);
        // The factor falls with the racer's energy, read after the impact call: 100 keeps 0.99 of
        // both velocities, 50 keeps only 0.495.
        const f32 k = q.energy * kSlowPerShield;
        Store(q.frontVel, Load(q.frontVel) * k);
        Store(q.rearVel, Load(q.rearVel) * k);
        q.hitShake = kHitShake;
    }
}

// Position and texture coordinates only; the flag and colour stay as they lie.
void Put(DrawVertex& v, V3 p, s16 s, s16 t) {
    v.x = VertexCoord(p.x), v.y = VertexCoord(p.y), v.z = VertexCoord(p.z);
    v.s = s, v.t = t;
}

// Four vertices a puff, oldest first: the puff's centre and its three ring
// points, the ring widening to the largest size and narrowing after it.
void BuildTube(const FlameWork& w, u32 block) {
    DrawVertex* v = GamePtr<DrawVertex>(block);
    // With the sizes set at the start, the oldest puff has size 5 and each later one 3.85 more,
    // until the thirteenth passes 50 at about 51.2. The last three shrink by 12.5 each, so the
    // newest, at the nozzle, has about 13.7.
    f32 size = 5.0f, step = w.sizeGrow;
    for (s32 j = 0; j < kPuffs; ++j) {
        // The slot after the newest holds the oldest puff. With newest at 3 the order is 4 to 15,
        // then 0 to 3.
        const s32 i = (w.newest + 1 + j) % kPuffs;
        const V3 p = Load(w.offset[i]);
        const s16 s = s16(j == 0 ? 0x1F80 : j == kPuffs - 1 ? 0x80 : 0x1E00 - 0x200 * j);
        Put(v[4 * j], p, s, 0x700);
        for (int k = 0; k < 3; ++k) {
            const s16* d = w.dir[k][i];
            Put(v[4 * j + 1 + k], p + V3{f32(d[0]), f32(d[1]), f32(d[2])} * (size / 4096.0f), s, 0x100);
        }
        size += step;
        if (size >= w.sizeMax) step = w.sizeShrink;
    }
}

// The glow's 16-texel 8-bit IA texture into texture memory, on tile 0.
void GlowTexture(SubList& list, u32 image) {
    list.Put(kSubSetImage | 3u << 21, image);
    list.Put(kSubSetTile | 3u << 21, 0x07000000);
    list.Put(kSubLoadSync, 0);
    list.Put(kSubLoadBlock, 0x0707F400);  // 128 16-bit words, two to a line
    list.Put(0xF5480400, 0);
    // 0x3C is 15 in quarter texels, so the tile spans texels 0 to 15 both ways.
    list.Put(kSubTileSize, 0x0003C03C);
}

// Statics, because the maths helpers take their arguments as game addresses. The draw refills them
// for each nozzle, so nothing may count on their contents afterwards.
alignas(8) f32 sTurn[16], sFacing[16], sSprite[16];
alignas(8) f32 sCross[3];

}  // namespace

extern "C" {

// Starts the flame for a racer. If no effect record is to be had it returns with nothing changed,
// and the caller is not told.
void func_8012AB28(u32 racer) {
    const u32 record = func_800FF954(kFlameType);
    if (record == 0) return;
    RacerState& r = Racer(racer);
    EffectSlot& e = Slot(record);
    FlameWork& w = WorkOf<FlameWork>(e);
    e.update = EffectCode(&func_8012ACEC);
    e.draw = EffectCode(&func_8012B444);
    e.drawFlags |= 3;
    Store(e.pos, Load(r.rearPoint));
    const VehicleModel& m = *GamePtr<VehicleModel>(r.model);
    for (int n = 0; n < 2; ++n) {
        Store(w.nozzle[n], Load(m.pipes[n]));
        // Nozzle subtracts the third component along the aim, so this moves the flame's root 25
        // units further back, not up.
        w.nozzle[n][2] += kNozzleLift;
    }
    w.owner = racer;
    w.count = kPuffs;
    w.newest = 0;
    w.toggle = 0;
    w.ringAngle = func_80058940(0x8000);
    w.ringStep = func_80058940(2) == 1 ? 4096 : -4096;
    w.left = kFlameTicks;
    w.sizeMax = 50.0f, w.sizeGrow = 3.846154f, w.sizeShrink = -12.5f;
    // Puffs not yet breathed have no ring width. They are pushed back with the rest, so the unused
    // end of the chain stays invisible until its slots come into use.
    for (s32 j = 0; j < kPuffs; ++j) {
        Store(w.offset[j], V3{0, 0, 0});
        for (auto& dir : w.dir) dir[j][0] = dir[j][1] = dir[j][2] = 0;
    }
    // Matches neither parity, so the first draw has to build the vertices.
    w.builtParity = -1;
    func_8009B718(racer, record, GameWord(&r.tracker));
}

void func_8012ACEC(u32 record, u32 /*previous*/) {
    EffectSlot& e = Slot(record);
    FlameWork& w = WorkOf<FlameWork>(e);
    RacerState& r = Racer(w.owner);
    const s32 t = D_8017CC58;
    const V3 u = Load(r.side), f = Load(r.aim);
    static f32 sSide[3], sAim[3];
    Store(sSide, u);
    Store(sAim, f);
    func_80057B74(GameWord(sSide), GameWord(sAim), GameWord(sCross));
    const V3 s = Load(sCross);
    Store(e.pos, Load(r.rearPoint));
    const V3 p = Load(r.rearPoint2);
    for (int n = 0; n < 2; ++n) Store(w.point[n], Nozzle(w.nozzle[n], p, u, s, f));
    // Keeps the owner's boost from falling under 0.1 for as long as the effect runs.
    if (r.boost < 0.1f) r.boost = 0.1f;
    // Taken before the countdown, so the update that brings the time to zero still runs as usual
    // and the next one ends the effect.
    const bool done = w.left <= 0;
    if (!done) w.left -= t;

    f32 dist[kPuffs] = {};
    for (s32 tick = 0; tick < t; ++tick) {
        const s32 old = w.toggle;
        w.toggle = old ^ 1;
        // The toggle flips each tick, and only a flip from 0 to 1 reuses the oldest slot for a new
        // puff at the nozzle. That gives one puff every second tick, however many ticks an update
        // covers.
        if (old == 0) {
            w.newest = w.newest + 1 >= w.count ? 0 : w.newest + 1;
            Store(w.offset[w.newest], V3{0, 0, 0});
            Ring(w, r, u);
        }
        const V3 push = Load(r.heading) * kPush;
        // The push falls on the same ticks as the new puffs, so with a steady unit heading they
        // lie 70 apart. Once fewer than 16 ticks are left the push stops while new puffs still
        // take the oldest slots at offset zero, and the flame draws in from its far end.
        const bool moving = w.left >= kFrozen && w.toggle == 1;
        for (s32 j = 0; j < kPuffs; ++j) {
            if (j != w.newest && moving) Store(w.offset[j], Load(w.offset[j]) - push);
            dist[j] = Length(Load(w.offset[j]));
        }
    }
    Hits(e, w, dist);
    func_800FFAFC(record);
    // Comes last, after the hits and the other record call, so nothing here touches the record
    // once it has been ended.
    if (done) func_800FFC78(record, 0);
}

void func_8012B444(u32 viewRecord, u32 record, s32 parity) {
    EffectSlot& e = Slot(record);
    FlameWork& w = WorkOf<FlameWork>(e);
    const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
    // An ended list stands in first, so the early return below leaves something valid to draw.
    e.displayList = SubListEnd();
    // The vertices are offsets from the nozzle and do not depend on the camera, so every view
    // drawn with the same parity can share one block. Only the matrices differ by view.
    const bool build = parity != w.builtParity;
    const u32 block = build ? EmitData(kBlockBytes) : w.block;
    const u32 at = EmitData(8u * kCommands);
    if (at == 0) return;
    SubList list(at, kCommands);
    e.displayList = at;
    const V3 cam = Load(view.pos);

    V3 k = Cross(Load(view.lookAt), Load(view.up));
    if (!Normalise(k)) k = {0, 0, 0};
    // Turns the glow by a tenth of the rear point's distance along k: 50 units give an angle of 5.
    // The glow thus rolls as the bike moves across the view.
    func_80056980(GameWord(sTurn), Dot(Load(e.pos) - cam, k) * 0.1f);
    sTurn[14] = -10.0f;
    const V3 back = cam - Load(view.lookAt);
    func_80058294(GameWord(sFacing), back.x, back.y, back.z, view.up[0], view.up[1], view.up[2]);
    u32 sprite[2] = {};
    for (int n = 0; n < 2; ++n) {
        sprite[n] = EmitMatrixSlots(1);
        // A zero slot is kept and tested again below, so that nozzle goes without its glow and the
        // other is still drawn.
        if (sprite[n] == 0) continue;
        const V3 rel = Load(w.point[n]) - cam;
        sFacing[12] = rel.x, sFacing[13] = rel.y, sFacing[14] = rel.z;
        func_80056EA8(GameWord(sTurn), GameWord(sFacing), GameWord(sSprite));
        func_80057884(GameWord(sSprite), sprite[n]);
    }
    list.Put(kSubCallList, GameWord(D_80093A98));
    list.Put(kSubCallList, GameWord(D_8015CF98));
    list.Put(kCombine, kCombine1);
    list.Put(kTextureOn, kQuarterScale);
    GlowTexture(list, D_801747D0[0]);
    func_80058940(64);  // drawn and let go: the colour takes the next three
    const u32 red = u32(func_80058940(64)), green = u32(func_80058940(64)), blue = u32(func_80058940(64));
    // A draw below 64 on top of 0xC0 reaches 0xFF at most, so no channel carries into its
    // neighbour. Both nozzles share the colour.
    const u32 colour = (0xC0 + red) << 24 | (0xC0 + green) << 16 | (0xC0 + blue) << 8 | 0xFF;
    for (int n = 0; n < 2; ++n) {
        if (sprite[n] == 0) continue;
        list.Put(kSubMatrixLoad, sprite[n]);
        list.Put(kSubPrimColour, colour);
        list.Put(kSubCallList, GameWord(D_800B3F00));
    }

    // Without vertex memory the glows are still shown and only the tube is left out.
    if (block == 0) {
        list.Put(kSubEndList, 0);
        return;
    }
    // The parity is marked only once there is a block to fill. After a failed allocation the next
    // draw tries again.
    if (build) {
        w.builtParity = parity;
        w.block = block;
        BuildTube(w, block);
    }
    list.Put(kSubCallList, GameWord(D_80093A98));
    list.Put(kSubCallList, GameWord(D_8015CF98));
    list.Put(kSubCallList, GameWord(D_8015CFC8));
    list.Texture(D_801747D0[25], 0);
    list.Texture(D_801747D0[26], 256);
    for (int n = 0; n < 2; ++n) {
        const u32 slot = EmitMatrixSlots(1);
        if (slot == 0) continue;
        const V3 rel = Load(w.point[n]) - cam;
        func_80056B80(slot, rel.x, rel.y, rel.z);
        list.Put(kSubMatrixLoad, slot);
        // The 64 vertices go in three loads that overlap by one puff, so the tube has no gaps:
        // puffs 0 to 7, then 7 to 14 from vertex 28, then 14 and 15 from vertex 56.
        list.Put(kThirtyTwoVertices, w.block);
        list.Put(kSubCallList, GameWord(D_8015CFD8));
        list.Put(kThirtyTwoVertices, w.block + 28 * 16);
        list.Put(kSubCallList, GameWord(D_8015CFD8));
        list.Put(kEightVertices, w.block + 56 * 16);
        list.Put(kSubCallList, GameWord(D_8015D088));
    }
    list.Put(kSubEndList, 0);
}

}  // extern "C"
