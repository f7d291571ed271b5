// The moving track blocks: each block's four transforms from its motion
// record and the race tick, the matrix of one of its draw pieces, and the
// mirror fix-up of a motion record.
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "port/interp/interp.h"
#include "port/log/log.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

// Slightly less than pi / 180: the factor the motion was tuned with.
const f32 kDegree = std::bit_cast<f32>(0x3C8EF974u);

// Scratch in game memory: the maths library takes address words, and the
// callers run on any thread.
f32 sAxis[3];
f32 sBob[3];
// Elements 0 and 1 hold rotation steps; element 2 holds translations and is overwritten by
// AboutPivot and by the bob.
f32 sStep[3][16];
// sLocal serves both the block transforms and the piece matrix, so it does not survive from one to
// the other. sDiscard takes results the caller has no use for.
f32 sRotation[16], sInverse[16], sLocal[16], sWorld[16], sDiscard[16];

u32 W(const f32* p) { return GameWord(p); }

// A block without a motion record counts as kind 0, which stands still.
s32 Kind(const TrackBlockData* d) { return d->motion != 0 ? GamePtr<TrackBlockMotion>(d->motion)->kind : 0; }
// Has to be asked before Motion, which treats whatever is not kind 1, 2 or 3 as kind 99.
bool Moves(s32 kind) { return kind == 1 || kind == 2 || kind == 3 || kind == 99; }

// rot(radians, axis); an axis too short to have a direction turns nothing.
void Rotation(f32* m, f32 radians, const s32* axis) {
    sAxis[0] = f32(axis[0]);
    sAxis[1] = f32(axis[1]);
    sAxis[2] = f32(axis[2]);
    const f32 length = std::sqrt(sAxis[0] * sAxis[0] + sAxis[1] * sAxis[1] + sAxis[2] * sAxis[2]);
    // The components are integers, so only (0, 0, 0) falls short of this length. A translation by
    // zero then writes the identity.
    if (!(length >= 0.001f)) {
        func_80056A90(W(m), 0.0f, 0.0f, 0.0f);
        return;
    }
    func_80058138(W(m), W(sAxis), radians);
}

// a x b into out (out may be a or b).
void Times(f32* a, const f32* b, f32* out) { func_80056EA8(W(a), W(b), W(out)); }

// The block's rotation R at tick t into `forward` and its inverse R' into
// `inverse`; answers the pivot.
const s32* Motion(const TrackBlockMotion& m, s32 t, f32* forward, f32* inverse) {
    // r2 runs twice as fast as r: tick 200 gives r = 200 and r2 = 400 % 360 = 40. Doubling in
    // unsigned arithmetic lets a very large tick wrap without signed overflow.
    const f32 r = f32(t % 360), r2 = f32(s32(u32(t) * 2u) % 360);
    if (m.kind == 1) {
        const f32 h = f32(m.swing.range) * 0.5f;
        // theta is centred on the middle of the range. With base 10 and range 40, h is 20, and a
        // factor from -1 to 1 takes theta from 10 to 50.
        const f32 theta = func_8007B5A8(r * kDegree) * h + (f32(m.swing.base) + h);
        // The angle used is this function's value at theta, not theta itself; the kinds below pass
        // their tilts through it a second time in the same way.
        const f32 a = func_8007B5A8(theta * kDegree);
        Rotation(forward, a, m.swing.axis);
        Rotation(inverse, -a, m.swing.axis);
        return m.swing.pivot;
    }
    f32 a1, a2;
    if (m.kind == 2) {
        a1 = func_8007B5A8(func_8007B5A8(r * kDegree) * 5.0f * kDegree);
        // The 90 added here puts the second axis a quarter of a cycle away from the first, so the
        // two tilts do not peak together.
        a2 = func_8007B5A8(func_8007B5A8((r + 90.0f) * kDegree) * 2.0f * kDegree);
    } else {
        // Kind 99 rocks like kind 3 with one eighth of the tilts.
        const f32 tilt1 = m.kind == 3 ? 4.0f : 0.5f, tilt2 = m.kind == 3 ? 10.0f : 1.25f;
        a1 = func_8007B5A8(func_8007B5A8(r2 * kDegree) * tilt1 * kDegree);
        a2 = func_8007B5A8(func_8007B5A8((r2 + 90.0f) * kDegree) * tilt2 * kDegree);
    }
    Rotation(sStep[0], a1, m.rock.axis1);
    Rotation(sStep[1], a2, m.rock.axis2);
    Times(sStep[0], sStep[1], forward);
    // The inverse of a product takes the inverses in the opposite order, hence axis2 first and
    // both angles negated.
    Rotation(sStep[0], -a2, m.rock.axis2);
    Rotation(sStep[1], -a1, m.rock.axis1);
    Times(sStep[0], sStep[1], inverse);
    if (m.kind != 2) {
        for (int k = 0; k < 3; ++k) sBob[k] = f32(m.rock.bob[k]);
        func_800567DC(W(&sBob[0]), W(&sBob[1]), W(&sBob[2]));
        // Kinds 3 and 99 also slide along the bob direction. This follows r while their tilts
        // follow r2, so one slide lasts two rocks. The offset is centred on -10, not on the rest
        // position.
        const f32 along = func_8007B5A8(r * kDegree) * 20.0f + -10.0f;
        const f32 o[3] = {along * sBob[0], along * sBob[1], along * sBob[2]};
        func_80056A90(W(sStep[2]), o[0], o[1], o[2]);
        Times(forward, sStep[2], forward);
        func_80056A90(W(sStep[2]), -o[0], -o[1], -o[2]);
        // The slide is last in the forward transform, so its opposite goes first here.
        Times(sStep[2], inverse, inverse);
    }
    return m.rock.pivot;
}

// T(-p) x m x T(p) into out.
void AboutPivot(f32* m, const f32* p, f32* out) {
    func_80056A90(W(sStep[2]), -p[0], -p[1], -p[2]);
    Times(sStep[2], m, out);
    // Multiplying by T(p) on the right only adds p to the translation, so no second product is
    // needed. With an identity m and p = (5, 0, 0), the -5 from the first step and this 5 cancel.
    out[12] += p[0];
    out[13] += p[1];
    out[14] += p[2];
}

// Holds block data words, not kinds, so that each block is reported once.
std::vector<u32> sLoggedKinds;

}  // namespace

extern "C" {

// Keeps the upper 3x3 part and clears the translation, leaving a matrix that turns directions
// without moving them.
void func_8013AAF8(u32 source, u32 destination) {
    const f32* s = GamePtr<f32>(source);
    f32* d = GamePtr<f32>(destination);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) d[4 * r + c] = s[4 * r + c];
        d[4 * r + 3] = 0.0f;
    }
    d[12] = d[13] = d[14] = 0.0f;
    d[15] = 1.0f;
}

void func_8013B354(u32 data, u32 worldToLocal, u32 localToWorld, u32 rotation, s32 t) {
    const auto* d = GamePtr<TrackBlockData>(data);
    // For a block that does not move, the outputs are left exactly as they were.
    if (!Moves(Kind(d))) return;
    const s32* pivot = Motion(*GamePtr<TrackBlockMotion>(d->motion), t, sRotation, sInverse);
    const f32 p[3] = {f32(pivot[0]), f32(pivot[1]), f32(pivot[2])};
    AboutPivot(sRotation, p, sLocal);
    // Turning R' about the same pivot gives the exact opposite of the transform above, so the two
    // matrices undo each other.
    AboutPivot(sInverse, p, sWorld);
    std::memcpy(GamePtr(localToWorld), sLocal, sizeof sLocal);
    std::memcpy(GamePtr(worldToLocal), sWorld, sizeof sWorld);
    func_8013AAF8(W(sLocal), rotation);
}

void func_8013BD04(s32 now, s32 previous) {
    for (u32 node = D_80174BF8; node != 0; node = GamePtr<TrackBlock>(node)->next) {
        const u32 data = GamePtr<TrackBlockHeader>(GamePtr<TrackBlock>(node)->header)->data;
        func_8013B354(data, data + 0x60, data + 0xA0, data + 0xE0, now);
        // Of the previous tick only the world-to-local matrix is kept; the other two results go to
        // sDiscard.
        func_8013B354(data, data + 0x120, W(sDiscard), W(sDiscard), previous);
    }
}

void func_8013BD90() {
    for (u32 node = D_80174BF8; node != 0; node = GamePtr<TrackBlock>(node)->next) {
        auto* d = GamePtr<TrackBlockData>(GamePtr<TrackBlockHeader>(GamePtr<TrackBlock>(node)->header)->data);
        // Makes the previous transform equal to the current one, for moving and still blocks
        // alike.
        std::memcpy(d->previousWorldToLocal, d->worldToLocal, sizeof d->worldToLocal);
    }
}

void func_8013AB6C(u32 mtx, u32 pieceOrigin, u32 cameraPosition, u32 header, s32 t) {
    const u32 data = GamePtr<TrackBlockHeader>(header)->data;
    const auto* d = GamePtr<TrackBlockData>(data);
    const s32* c = GamePtr<s32>(pieceOrigin);
    const f32* e = GamePtr<f32>(cameraPosition);
    const s32 kind = Kind(d);
    f32* m = sLocal;
    if (Moves(kind)) {
        const s32* p = Motion(*GamePtr<TrackBlockMotion>(d->motion), t, sRotation, sInverse);
        f32 toPivot[3], back[3];
        for (int k = 0; k < 3; ++k) {
            // Subtracted as integers before the conversion, because f32 cannot hold every
            // coordinate beyond 2^24 and would lose the small difference.
            toPivot[k] = f32(s32(u32(c[k]) - u32(p[k])));
            back[k] = f32(s32(u32(p[k]) - u32(c[k])));
        }
        func_80056A90(W(sStep[2]), toPivot[0], toPivot[1], toPivot[2]);
        Times(sStep[2], sRotation, m);
        // Vertices are relative to the piece, so they are carried to the pivot, turned and carried
        // back. With origin 1000, pivot 900, camera 950 and no rotation, x is 100 - 100 + (1000 -
        // 950) = 50.
        for (int k = 0; k < 3; ++k) m[12 + k] += back[k];
    } else {
        // Other kinds kept an all-zero matrix and drew the piece as a point.
        if (kind != 0) {
            bool logged = false;
            for (u32 at : sLoggedKinds) logged = logged || at == data;
            if (!logged) {
                sLoggedKinds.push_back(data);
                zp2_log("[zp2] track blocks: motion kind %d of block data %08X drawn standing still\n", kind, data);
            }
        }
        func_80056A90(W(m), 0.0f, 0.0f, 0.0f);
    }
    for (int k = 0; k < 3; ++k) m[12 + k] += f32(c[k]) - e[k];
    zp2_mtx_id(pieceOrigin, cameraPosition, 450);
    func_80057884(W(m), mtx);
}

// Negates the first component of each vector the kind uses; the vectors are 12 bytes apart from
// offset 4. Kind 1 has two, kind 2 three, and kinds 3 and 99 a fourth for the bob. A second call
// on the same record undoes the first.
void func_8013BDF4(u32 motion) {
    auto* m = GamePtr<TrackBlockMotion>(motion);
    auto negate = [m](u32 offset) {
        s32& w = *reinterpret_cast<s32*>(reinterpret_cast<u8*>(m) + offset);
        // Negating as unsigned leaves the lowest s32 unchanged instead of overflowing.
        w = s32(0u - u32(w));
    };
    switch (m->kind) {
    case 1:
        negate(4);
        negate(16);
        break;
    case 2:
        negate(4);
        negate(16);
        negate(28);
        break;
    case 3:
    case 99:
        negate(4);
        negate(16);
        negate(28);
        negate(40);
        break;
    default:
        break;
    }
}

}  // extern "C"
