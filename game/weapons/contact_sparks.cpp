// Every racer's contact sparks: while a wheel grinds on a kind-14 surface a
// red particle a tick leaves the contact point, rising against the racer's
// gravity, growing and fading over ten ticks; a ring of ten of them.
#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/weapons/attachment_list.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;
using attachment::CodeWord;
using attachment::Put;

// Keeps one object per racer with ten spark slots used as a ring, and turns wheel contact into
// sparks. func_8012EB58 sets the object up and installs func_8012EF5C as its update and
// func_8012F2A0 as its draw. An update ages the live slots first, then asks func_8012EC2C for a
// contact point and fills new slots from it, so a fresh spark keeps its starting life until the
// next update. The draw reads the slots without changing them, and a life of 0 marks a free slot.
constexpr u32 kObjectSize = 312;
constexpr u32 kGrinding = 0x4000;  // surface kind 14
constexpr u32 kTexture = 0x1000F;
constexpr s16 kLife = 10;
constexpr s16 kSparks = 10;
constexpr f32 kFarthest = 32767.0f;  // beyond it a spark's matrix would not fit its fixed point
constexpr u32 kPrimColour = 0xFA000000;

ContactSparks& SparksAt(u32 w) { return *GamePtr<ContactSparks>(w); }
RacerState& RacerOf(u32 w) { return *GamePtr<RacerState>(w); }

// The direction from a wheel's contact into the surface, or zero.
V3 IntoSurface(const CollisionHit& hit) {
    V3 n = Load(hit.push) - Load(hit.normal);
    // A difference that cannot be normalised becomes zero, which func_8012EC2C treats as no
    // direction from this wheel.
    return Normalise(n) ? n : V3{0, 0, 0};
}

void Emit(ContactSparks& o, V3 at, V3 rise, s16 life) {
    // The ring runs downwards and wraps from 0 to 9: after setup the first spark goes into slot 9,
    // and the eleventh overwrites it.
    o.newest = s16(o.newest - 1);
    if (o.newest < 0) o.newest = kSparks - 1;
    Store(o.sparkPos[o.newest], at);
    Store(o.sparkVel[o.newest], rise);
    o.sparkLife[o.newest] = life;
}

}  // namespace

extern "C" {

u32 func_8012EB58(u32 racer) {
    const u32 object = func_800978BC(kObjectSize);
    if (object == 0) return 0;
    D_8016B6A0 = func_800ABD7C(kTexture);
    ContactSparks& o = SparksAt(object);
    const RacerState& r = RacerOf(racer);
    o.h.update = CodeWord(&func_8012EF5C);
    o.h.draw = CodeWord(&func_8012F2A0);
    o.h.flags |= OBJ_DEFERRED;
    std::memcpy(o.h.pos, r.rearPoint, sizeof o.h.pos);
    o.racer = racer;
    o.radius = 0.0f;
    if (r.model != 0) {
        const VehicleModel& m = *GamePtr<VehicleModel>(r.model);
        o.radius = (m.frontRadius + m.rearRadius) / 2.0f;
    }
    // Clearing the lives is enough to empty the ring, since a slot's position and velocity are
    // read only while its life is non-zero.
    std::memset(o.sparkLife, 0, sizeof o.sparkLife);
    o.newest = 0;
    o.inContact = 0;
    return object;
}

s32 func_8012EC2C(u32 object, u32 racer, u32 out) {
    const ContactSparks& o = SparksAt(object);
    const RacerState& r = RacerOf(racer);
    const bool front = (r.frontHit.kinds & kGrinding) != 0, rear = (r.rearHit.kinds & kGrinding) != 0;
    if (!front && !rear) return 0;
    const V3 nf = front ? IntoSurface(r.frontHit) : V3{0, 0, 0};
    const V3 nr = rear ? IntoSurface(r.rearHit) : V3{0, 0, 0};
    const V3 sum = nf + nr;
    // Two directions that cancel exactly also end here. The out point is then left unwritten, so a
    // caller must test the result before reading it.
    if (sum.x == 0.0f && sum.y == 0.0f && sum.z == 0.0f) return 0;
    const V3 atFront = Load(r.frontPoint) - nf * o.radius, atRear = Load(r.rearPoint) - nr * o.radius;
    const V3 p = front && rear ? (atFront + atRear) * 0.5f : front ? atFront : atRear;
    Store(GamePtr<f32>(out), p);
    return 1;
}

void func_8012EF5C(u32 object, u32 /*predecessor*/) {
    ContactSparks& o = SparksAt(object);
    const RacerState& r = RacerOf(o.racer);
    const s32 ticks = D_8017CC58;
    // The sparks vanish at once, and with inContact cleared the next contact starts with a single
    // spark.
    if (r.warpState == 1) {
        std::memset(o.sparkLife, 0, sizeof o.sparkLife);
        o.newest = 0;
        o.inContact = 0;
    }
    for (s32 t = 0; t < ticks; ++t)
        for (s32 i = 0; i < kSparks; ++i) {
            if (o.sparkLife[i] == 0) continue;
            o.sparkLife[i] = s16(o.sparkLife[i] - 1);
            Store(o.sparkPos[i], Load(o.sparkPos[i]) + Load(o.sparkVel[i]) * f32(ticks));
        }
    static f32 sPoint[3];  // in game memory, for the contact test's out word
    if (func_8012EC2C(object, o.racer, GameWord(sPoint)) == 0) {
        o.inContact = 0;
        return;
    }
    const V3 p = Load(sPoint);
    Store(o.h.pos, p);
    const V3 rise = Load(r.gravity) * -1.0f;
    if (o.inContact == 1 && ticks != 1) {
        // Contact carried over from the last update gets one spark per tick, aged as if they had
        // left on successive ticks: 3 ticks give lives 8, 9 and 10. With 12 ticks the first two
        // would get -1 and 0, but the ring of ten overwrites both before the loop ends.
        for (s32 i = 0; i < ticks; ++i) Emit(o, p, rise, s16(i - ticks + kLife + 1));
        return;
    }
    Emit(o, p, rise, kLife);
    o.inContact = 1;
}

void func_8012F2A0(u32 viewRecord, u32 object, s32 /*parity*/) {
    ContactSparks& o = SparksAt(object);
    const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
    o.h.displayList = D_80178690;
    Put(kSubCallList, GameWord(D_80093A98));
    Put(kSubCallList, GameWord(D_8015D598));
    alignas(8) static f32 sFacing[16], sSpin[16], sScale[16];  // in game memory, for the maths helpers
    func_80058294(GameWord(sFacing), view.pos[0] - view.lookAt[0], view.pos[1] - view.lookAt[1],
                  view.pos[2] - view.lookAt[2], view.up[0], view.up[1], view.up[2]);
    const V3 camera = Load(view.pos);
    for (s32 i = 0; i < kSparks; ++i) {
        const s32 life = o.sparkLife[i];
        if (life <= 0) continue;
        // Both texture offsets are taken before the distance test, so a live spark that is then
        // skipped still makes these two calls.
        const u32 s = u32(func_80058940(1024)), t = u32(func_80058940(1024));
        const V3 d = Load(o.sparkPos[i]) - camera;
        if (Length(d) > kFarthest) continue;
        // Life 10 gives scale 1.0 and life 1 gives 2.8, while the alpha below falls from 255 to
        // 25.
        const f32 c = f32(kLife - life) * 0.2f + 1.0f;
        func_80056E5C(GameWord(sScale), c, c, c);
        func_80056980(GameWord(sSpin), f32(func_80058940(360)));
        // Scale and spin are combined before the facing matrix is applied, so the spark turns in
        // its own plane and not about a world axis.
        func_80056EA8(GameWord(sScale), GameWord(sSpin), GameWord(sSpin));
        func_80056EA8(GameWord(sSpin), GameWord(sFacing), GameWord(sSpin));
        const u32 matrix = EmitMatrixSlots(1);
        if (matrix == 0) continue;
        func_80056C2C(GameWord(sSpin), matrix, d.x, d.y, d.z);
        Put(kSubMatrixLoad, matrix);
        Put(kSubTileSize | (s & 0xFFF) << 12 | (t & 0xFFF), 0);
        Put(kPrimColour, 0xFF000000u | (u32(s32(f32(life) * 25.5f)) & 0xFF));
        Put(kSubCallList, GameWord(D_8015D678));
    }
    // Reached with no live spark too, so the list is closed in every case.
    Put(kSubEndList, 0);
}

}  // extern "C"
