// Explosions of three sizes: the spawner deals the blast to every racer in
// range at once and plays the bang; the update grows and fades the fireball
// and its shock rings and feeds a light; the draw leaves a translucent list.
#include <cmath>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "port/ultra/mtx.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

constexpr f32 kPhaseStep = 273.06668f;  // a full turn of 65,536 in 240 ticks
constexpr u32 kShipsCheat = 0x400;
constexpr s32 kWarpHeld = 1;
// Large blasts put the most into a list: seven calls for the fireball, four for each of two rings
// and one end, 16 counting each call as one command. Draw reserves exactly this many at 8 bytes
// each, so a further command there needs a higher limit.
constexpr s32 kMaxCommands = 16;

// The working areas over +0..+663, one per size.
struct SmallBlast {
    f32 matrix[4][4];
    f32 a[3];
    f32 b[3];
    f32 scale;
    f32 full;
    s32 alpha;
    f32 phase;
    s32 scrollS;
    s32 scrollT;
    u8 pad112[8];
    DynamicLight light;
};
// The offsets are pinned because the struct is laid straight over the record's bytes; the 664
// bound keeps it within the working area, off the slot's own fields.
static_assert(offsetof(SmallBlast, a) == 64 && offsetof(SmallBlast, b) == 76 && offsetof(SmallBlast, scale) == 88);
static_assert(offsetof(SmallBlast, full) == 92 && offsetof(SmallBlast, alpha) == 96 && offsetof(SmallBlast, phase) == 100);
static_assert(offsetof(SmallBlast, scrollS) == 104 && offsetof(SmallBlast, scrollT) == 108);
static_assert(offsetof(SmallBlast, light) == 120 && sizeof(SmallBlast) <= 664);

// The ring's scale and alpha sit among the shared fields, so everything after `full` shifts: alpha
// is at 96 in the small layout and at 100 here. A record must therefore be read with the same
// layout that Spawn filled.
struct MediumBlast {
    f32 matrix[4][4];
    f32 a[3];
    f32 b[3];
    f32 scale;
    f32 full;
    f32 ring1Scale;
    s32 alpha;
    s32 ring1Alpha;
    f32 phase;
    s32 scrollS;
    s32 scrollT;
    u8 pad120[8];
    DynamicLight light;
};
static_assert(offsetof(MediumBlast, ring1Scale) == 96 && offsetof(MediumBlast, alpha) == 100);
static_assert(offsetof(MediumBlast, ring1Alpha) == 104 && offsetof(MediumBlast, phase) == 108);
static_assert(offsetof(MediumBlast, scrollS) == 112 && offsetof(MediumBlast, scrollT) == 116);
static_assert(offsetof(MediumBlast, light) == 128 && sizeof(MediumBlast) <= 664);

struct LargeBlast {
    f32 matrix[4][4];
    f32 a[3];
    f32 b[3];
    f32 scale;
    f32 full;
    f32 ring1Scale;
    f32 ring2Scale;
    s32 alpha;
    s32 ring1Alpha;
    s32 ring2Alpha;
    f32 phase;
    s32 scrollS;
    s32 scrollT;
    u8 pad128[8];
    DynamicLight light;
};
static_assert(offsetof(LargeBlast, ring1Scale) == 96 && offsetof(LargeBlast, ring2Scale) == 100);
static_assert(offsetof(LargeBlast, alpha) == 104 && offsetof(LargeBlast, ring1Alpha) == 108);
static_assert(offsetof(LargeBlast, ring2Alpha) == 112 && offsetof(LargeBlast, phase) == 116);
static_assert(offsetof(LargeBlast, scrollS) == 120 && offsetof(LargeBlast, scrollT) == 124);
static_assert(offsetof(LargeBlast, light) == 136 && sizeof(LargeBlast) <= 664);

// Pointers into the record plus the ring's fixed rates. An alpha of 0 marks a finished ring, which
// both Update and Draw then skip.
struct Ring {
    f32* scale;
    s32* alpha;
    s32 step;
    f32 growth;
    u32 list, mesh;
};

// One size's table row and its record's fields, whatever the size.
struct Blast {
    // The pointers reach into a live record and own nothing; each update and draw call builds the
    // view afresh, so none is kept after the record returns to the pool.
    f32* matrix;
    f32* a;
    f32* b;
    f32* scale;
    f32* full;
    s32* alpha;
    f32* phase;
    s32* scrollS;
    s32* scrollT;
    DynamicLight* light;
    Ring rings[2];
    s32 ringCount;
};

struct Size {
    s16 type;
    f32 radius;
    f32 slow;  // speed factor 1 - slow x f
    f32 force;  // impact 5 + force x f
    s32 sound;
    f32 pitch;
    s32 volume;
    f32 fullScale;
    f32 lightRange;
    u32 fireball;
};

EffectSlot& Slot(u32 word) { return *GamePtr<EffectSlot>(word); }

template <typename T>
T& Work(u32 record) {
    return *GamePtr<T>(record);
}

// Works for the three layouts because they use the same field names. The initialisers are
// positional and must follow the order of Blast's members; rings start empty and the callers add
// their own.
template <typename T>
Blast Fields(T& w) {
    return {&w.matrix[0][0], w.a, w.b, &w.scale, &w.full, &w.alpha, &w.phase, &w.scrollS, &w.scrollT, &w.light,
            {}, 0};
}

Blast SmallFields(u32 record) { return Fields(Work<SmallBlast>(record)); }

Blast MediumFields(u32 record) {
    MediumBlast& w = Work<MediumBlast>(record);
    Blast b = Fields(w);
    // From alpha 255 in steps of 32 the ring lasts eight updates: the seventh leaves 31, the
    // eighth -1, held at 0.
    b.rings[0] = {&w.ring1Scale, &w.ring1Alpha, 32, 1.0f, GameWord(D_80151228), GameWord(D_800B4040)};
    b.ringCount = 1;
    return b;
}

Blast LargeFields(u32 record) {
    LargeBlast& w = Work<LargeBlast>(record);
    Blast b = Fields(w);
    b.rings[0] = {&w.ring1Scale, &w.ring1Alpha, 32, 1.7f, GameWord(D_80151228), GameWord(D_800B4040)};
    // With half the step, the second ring lasts sixteen updates against the first one's eight, and
    // it grows more slowly.
    b.rings[1] = {&w.ring2Scale, &w.ring2Alpha, 16, 1.0f, GameWord(D_801512B0), GameWord(D_800B4060)};
    b.ringCount = 2;
    return b;
}

// The values follow Size's member order. At the very centre f is 1, so a small blast leaves 0.6 of
// a racer's speed with an impact of 10, while a large one leaves 0.2 with an impact of 30.
Size SmallSize() {
    return {55, 512.0f, 0.4f, 5.0f, 64, 1.0f, 80000, 2.5f, 1000.0f, GameWord(D_801510A8)};
}
Size MediumSize() {
    return {56, 768.0f, 0.6f, 15.0f, 63, 1.0f, 80000, 4.0f, 1250.0f, GameWord(D_80151150)};
}
Size LargeSize() {
    return {57, 1024.0f, 0.8f, 25.0f, 63, 0.8f, 85000, 8.0f, 1500.0f, GameWord(D_80151338)};
}

// The segment test moves its end point and the spawner passes only game
// words: the copies live here, on the one logic thread.
f32 sFrom[3], sTo[3], sToward[3], sFacing[16];
CollisionHit sHit;
const f32 kStill[3] = {0.0f, 0.0f, 0.0f};

f32 Distance(const f32* a, const f32* b) {
    const f32 dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void Copy3(f32* to, const f32* from) {
    for (int i = 0; i < 3; ++i) to[i] = from[i];
}

// Deals the blast once, at spawn time; Update never repeats it. An owner of 0 exempts nobody,
// otherwise the owner's own blast passes it by.
void BlastRacers(const Size& size, u32 owner, const f32* at) {
    const f32 r = size.radius;
    for (s32 n = 0; n < D_80091968; ++n) {
        RacerState* racer = RacerAt(n);
        if (racer == nullptr) break;
        const u32 word = GameWord(racer);
        if ((owner != 0 && word == owner) || racer->warpState == kWarpHeld) continue;
        const f32 d = Distance(at, racer->position);
        if (d < r) {
            // Made before the wall test, so a racer behind a wall still gets this call at full
            // strength but neither the slowdown nor the impact.
            func_8012A290(word, 5, 1.0f, 1.0f);
            Copy3(sFrom, at);
            Copy3(sTo, racer->position);
            func_800FDD50(GameWord(sFrom), GameWord(sTo), 1, GameWord(&sHit));
            if (sHit.kind > 0) continue;  // a wall between them
            // Falls linearly from 1 at the centre to 0 at the radius. For a small blast at
            // distance 128, f = 384 / 512 = 0.75, giving a speed factor of 0.7 and an impact of
            // 8.75.
            const f32 f = (r - d) / r;
            func_80102668(word, 1.0f - size.slow * f, 1);
            for (int i = 0; i < 3; ++i) sToward[i] = at[i] - racer->position[i];
            func_800FE714(word, GameWord(sToward), 5.0f + size.force * f);
        } else if (d < 2.0f * r) {
            // Between one and two radii only this call is made, its strength falling from 1 to 0:
            // with radius 512 and distance 768 it is 0.5.
            func_8012A290(word, 5, 1.0f - (d - r) / r, 1.0f);
        }
    }
}

// Sets up a record of the given size, then deals the damage and plays the sound. Update and draw
// are stored as game words, which the pool's runner turns back into functions.
void Spawn(const Size& size, Blast (*fields)(u32), u32 updateWord, u32 drawWord, u32 owner, u32 position, u32 aWord,
           u32 bWord) {
    const u32 record = func_800FF954(size.type);
    // With no free record the whole explosion is dropped, damage and sound included.
    if (record == 0) return;
    EffectSlot& e = Slot(record);
    const Blast b = fields(record);
    Copy3(e.pos, GamePtr<f32>(position));
    // Neither the every-view nor the box-only bit is set, so func_800FFAFC applies both its box
    // test and its forward test to the blast.
    e.drawFlags = 0x01;
    e.update = updateWord;
    e.draw = drawWord;
    Copy3(b.a, GamePtr<f32>(aWord));
    Copy3(b.b, GamePtr<f32>(bWord));
    *b.scale = 0.1f;
    *b.full = size.fullScale;
    *b.alpha = 128;
    *b.phase = 0.0f;
    *b.scrollS = *b.scrollT = 0;
    // The pool does not clear the working area when it hands out a record, so ring fields left by
    // an earlier effect must be overwritten here.
    for (s32 i = 0; i < b.ringCount; ++i) {
        *b.rings[i].scale = 0.1f;
        *b.rings[i].alpha = 255;
    }
    DynamicLight& l = *b.light;
    l.red = 255;
    l.green = 128;
    l.blue = 0;
    Copy3(l.pos, e.pos);
    l.reach2 = 100.0f;
    Copy3(l.dir, b.a);
    l.cone = 0.5f;

    BlastRacers(size, owner, e.pos);
    func_8005DF20(size.sound, 0, size.volume, GameWord(e.pos), GameWord(kStill), size.pitch);
}

// Ages the blast whether or not it is seen, and prepares the matrix and light only when some view
// can see it.
void Update(const Size& size, const Blast& b, u32 record) {
    const s32 t = D_8017CC58;
    for (s32 i = 0; i < b.ringCount; ++i) {
        const Ring& ring = b.rings[i];
        if (*ring.alpha == 0) continue;
        *ring.alpha -= ring.step;
        *ring.scale += ring.growth;
        // Without the hold at 0, a value of -1 would count as still running and its low byte would
        // draw as fully opaque.
        if (*ring.alpha < 0) *ring.alpha = 0;
    }
    *b.phase += kPhaseStep * f32(t);
    // The u16 cast wraps the phase to one full turn, and the division brings the result to a
    // fraction of 1. This s drives the fireball's scale, its fade and the light's reach together.
    const f32 s = f32(func_8007B768(u16(Zp2FloatToS32(*b.phase)))) / 32768.0f;
    *b.scale = *b.full * s;
    // Alpha stays at the spawned 128 until the phase passes an eighth of a turn, about 30 ticks
    // in. After that it follows s: at s = 0.8 it is 255 - 204 = 51.
    if (*b.phase > 8192.0f) {
        *b.alpha = Zp2FloatToS32(255.0f - 255.0f * s);
        if (*b.alpha < 1) {
            *b.alpha = 0;
            // The record is not freed here. The runner calls the replacement update on the next
            // logic frame; that raises the finished flag, and the runner then unlinks the record.
            Slot(record).update = GameWord(reinterpret_cast<const void*>(&func_800FFC78));
        }
    }
    *b.scrollS = func_80058940(1024);
    *b.scrollT -= 4 * t;

    // Adds bits to viewMask, which the runner cleared just before calling this update, so the mask
    // holds this frame's views alone.
    func_800FFAFC(record);
    if (Slot(record).viewMask == 0) return;
    func_80058294(GameWord(b.matrix), b.a[0], b.a[1], b.a[2], -b.b[0], -b.b[1], -b.b[2]);
    // Scales only the 3x3 part; the position is supplied later, per view, by Matrix.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) b.matrix[4 * row + col] *= *b.scale;
    const f32 reach = size.lightRange * s;
    // The light holds its reach squared: a small blast at s = 0.5 reaches 500 and stores 250,000.
    b.light->reach2 = reach * reach;
    func_800EED20(GameWord(b.light));
}

// A matrix of the pool: the float matrix moved to be camera-relative.
u32 Matrix(u32 floatMatrix, const f32* at, const ViewRecord& view) {
    const u32 slot = EmitMatrixSlots(1);
    if (slot != 0) func_80056C2C(floatMatrix, slot, at[0] - view.pos[0], at[1] - view.pos[1], at[2] - view.pos[2]);
    return slot;
}

void Draw(const Size& size, const Blast& b, u32 viewRecord, u32 record) {
    EffectSlot& e = Slot(record);
    const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
    // Set first so that the record still has a valid, empty list if the allocation below fails.
    e.displayList = SubListEnd();
    const u32 at = EmitData(8u * kMaxCommands);
    if (at == 0) return;
    SubList list(at, kMaxCommands);
    e.displayList = at;
    const u32 fireball = Matrix(GameWord(b.matrix), e.pos, view);
    if (fireball != 0) {
        list.Put(kSubMatrixLoad, fireball);
        list.Put(kSubCallList, GameWord(D_80093A98));
        list.Put(kSubCallList, size.fireball);
        list.TileOrigin(0, 0, u32(*b.scrollT));
        list.TileOrigin(1, u32(*b.scrollS), 0);
        // White in the upper three bytes, alpha in the lowest: 128 gives 0xFFFFFF80.
        list.Put(kSubPrimColour, 0xFFFFFF00u | (u32(*b.alpha) & 0xFF));
        list.Put(kSubCallList, GameWord(D_8014DD90));
    }
    for (s32 i = 0; i < b.ringCount; ++i) {
        const Ring& ring = b.rings[i];
        if (*ring.alpha == 0) continue;
        // A billboard: its face turned to the camera.
        f32* facing = sFacing;
        // sFacing is shared scratch, rebuilt for each ring and view; Matrix must take it into its
        // own slot before the next ring overwrites it.
        func_80058294(GameWord(facing), view.forward[0], view.forward[1], view.forward[2], view.up[0], view.up[1],
                      view.up[2]);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) facing[4 * row + col] *= *ring.scale;
        const u32 slot = Matrix(GameWord(facing), e.pos, view);
        if (slot == 0) continue;
        list.Put(kSubMatrixLoad, slot);
        list.Put(kSubCallList, ring.list);
        list.Put(kSubPrimColour, 0xFFFFFF00u | (u32(*ring.alpha) & 0xFF));
        list.Put(kSubCallList, ring.mesh);
    }
    list.Put(kSubEndList, 0);
}

}  // namespace

extern "C" {

// Multiplies both velocity vectors by the same factor, which changes their length but not their
// direction. The shake grows with the speed lost: a factor of 0.5 gives 5, and 1 gives none.
void func_80102668(u32 racer, f32 factor, s32 mode) {
    RacerState& r = *GamePtr<RacerState>(racer);
    // The model is read only when the cheat bit is set, and the call comes in addition to the
    // scaling below, not instead of it.
    if ((D_80092B88 & kShipsCheat) && GamePtr<VehicleModel>(r.model)->kind != 0 && D_8017C958 == 0)
        func_8014B630(factor, racer, mode);
    for (int i = 0; i < 3; ++i) {
        r.frontVel2[i] *= factor;
        r.rearVel2[i] *= factor;
    }
    r.hitShake = Zp2FloatToS32((1.0f - factor) * 10.0f);
}

void func_80100DD8(u32 owner, u32 position, u32 a, u32 b) {
    Spawn(SmallSize(), SmallFields, GameWord(reinterpret_cast<const void*>(&func_80101108)),
          GameWord(reinterpret_cast<const void*>(&func_801012D0)), owner, position, a, b);
}
void func_80101474(u32 owner, u32 position, u32 a, u32 b) {
    Spawn(MediumSize(), MediumFields, GameWord(reinterpret_cast<const void*>(&func_801017AC)),
          GameWord(reinterpret_cast<const void*>(&func_801019A0)), owner, position, a, b);
}
void func_80101CC0(u32 owner, u32 position, u32 a, u32 b) {
    Spawn(LargeSize(), LargeFields, GameWord(reinterpret_cast<const void*>(&func_80102000)),
          GameWord(reinterpret_cast<const void*>(&func_80102220)), owner, position, a, b);
}

// The second argument is the runner's previous record, which these updates do not need.
void func_80101108(u32 record, u32) { Update(SmallSize(), SmallFields(record), record); }
void func_801017AC(u32 record, u32) { Update(MediumSize(), MediumFields(record), record); }
void func_80102000(u32 record, u32) { Update(LargeSize(), LargeFields(record), record); }

// Draw functions take the view first and the record second, whereas updates take the record first.
void func_801012D0(u32 view, u32 record, s32) { Draw(SmallSize(), SmallFields(record), view, record); }
void func_801019A0(u32 view, u32 record, s32) { Draw(MediumSize(), MediumFields(record), view, record); }
void func_80102220(u32 view, u32 record, s32) { Draw(LargeSize(), LargeFields(record), view, record); }

}  // extern "C"
