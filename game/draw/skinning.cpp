// Posing and skinning a rider model: an animation sampled into quaternions,
// the skeleton's bone matrices, and the mesh transformed on the processor
// into a fresh vertex block the model's list takes from segment 8. All of it
// 4.12 fixed point.
#include <algorithm>
#include <cstring>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/draw/skinning.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

constexpr s32 kOne = 0x1000;
constexpr s32 kLeanBone = 13;

struct Quat {
    s32 x, y, z, w;
};
constexpr Quat kIdentity = {0, 0, 0, kOne};

Pose& PoseAt(u8* row) { return *reinterpret_cast<Pose*>(row); }
Pose& Pose1() { return PoseAt(D_8018F378); }
Pose& Pose2() { return PoseAt(D_8018F4A8); }
Pose& Pose3() { return PoseAt(D_8018F5D8); }

// The bone matrices D_8018F310 points at while a model is posed.
BoneMatrix sMatrices[kSkinBones];

Quat Mul(const Quat& a, const Quat& b) {
    const s64 ax = a.x, ay = a.y, az = a.z, aw = a.w;
    return {s32((aw * b.x + ax * b.w + ay * b.z - az * b.y) >> 12), s32((aw * b.y - ax * b.z + ay * b.w + az * b.x) >> 12),
            s32((aw * b.z + ax * b.y - ay * b.x + az * b.w) >> 12), s32((aw * b.w - ax * b.x - ay * b.y - az * b.z) >> 12)};
}

Quat Get(const Pose& p, s32 i) { return {p.rotation[i][0], p.rotation[i][1], p.rotation[i][2], p.rotation[i][3]}; }
void Put(Pose& p, s32 i, const Quat& q) {
    p.rotation[i][0] = s16(q.x);
    p.rotation[i][1] = s16(q.y);
    p.rotation[i][2] = s16(q.z);
    p.rotation[i][3] = s16(q.w);
}
bool IsIdentity(const Pose& p, s32 i) {
    return p.rotation[i][0] == 0 && p.rotation[i][1] == 0 && p.rotation[i][2] == 0 && p.rotation[i][3] == kOne;
}

// Angle in units of a turn / 4,096 about column c of a rest matrix.
Quat AxisAngle(const s16* rest, s32 c, u32 angle) {
    const u16 half = u16(8 * (angle & 0xFFF));
    const s32 s = func_8007B768(half) >> 3, co = func_80079F28(half) >> 3;
    return {(rest[c] * s) >> 12, (rest[3 + c] * s) >> 12, (rest[6 + c] * s) >> 12, co};
}

// Track words at any alignment: a track's size comes from the data.
s16 LoadS16(u32 address) {
    s16 v;
    std::memcpy(&v, GamePtr(address), 2);
    return v;
}

// The clip being read: its tracks in order, each read only where it lies
// inside the clip's bound (when one is known) and holds the key.
struct Reader {
    u32 at = 0;  // the next track
    u32 begin = 0;  // the clip's channel data
    u32 end = 0;  // 0: no bound known
    u32 keys = 0;
    bool dry = false;  // a track ran out: the rest give nothing

    // The track at the cursor; false when it cannot be read.
    bool Next(u32& track, s32& size) {
        if (dry || (end != 0 && (at < begin || u64(at) + 2 > end))) return dry = true, false;
        track = at;
        size = LoadS16(at);
        at = u32(s64(at) + size);
        return true;
    }
    bool Holds(u32 track, s32 size, u64 offset, u64 length) const {
        if (size < 0 || offset + length > u64(size)) return false;
        return end == 0 || u64(track) + offset + length <= end;
    }
    // A translation value of key k (false: none).
    bool Translation(s32 k, s32& value) {
        u32 track;
        s32 size;
        if (!Next(track, size) || u32(k) >= keys || !Holds(track, size, 2 + 2 * u64(k), 2)) return false;
        value = LoadS16(track + 2 + 2 * u32(k));
        return true;
    }
    // A rotation angle of key k (false: none).
    bool Angle(s32 k, u32& angle) {
        u32 track;
        s32 size;
        if (!Next(track, size) || u32(k) >= keys || !Holds(track, size, 6 + u64(k), 1)) return false;
        const s16 base = LoadS16(track + 2);
        const u16 range = u16(LoadS16(track + 4));
        const u8 sample = *GamePtr<u8>(track + 6 + u32(k));
        angle = u16(((s32(range) * sample) >> 8) + base) >> 4;
        return true;
    }
};

u32 DataOf(const AnimClip& c, u32 clip) {
    return clip + (c.keyCount == c.frameCount ? 24u : (u32(c.keyCount) + 25u) & ~1u);
}

// Samples key k of a clip into p.
void SampleKey(u32 skeleton, u32 clip, s32 k, s32 lean, Pose& p) {
    const Skeleton& sk = *GamePtr<Skeleton>(skeleton);
    const SkeletonBone* bones = GamePtr<SkeletonBone>(skeleton);
    const AnimClip& c = *GamePtr<AnimClip>(clip);
    const s32 n = std::min<s32>(sk.boneCount, kSkinBones - 1);
    std::memset(&p, 0, sizeof p);
    p.matrixCount = u16(n + 1);
    Reader r;
    r.at = r.begin = DataOf(c, clip);
    r.end = SkinTableEnd(clip);
    r.keys = c.keyCount;
    for (s32 i = 0; i <= n; ++i) {
        const u8* types = i == 0 ? sk.channels : bones[i].channels;
        const u32 count = i == 0 ? sk.channelCount : bones[i].channelCount;
        const s16* rest = i == 0 ? sk.rest : bones[i].rest;
        Quat q = kIdentity;
        auto rotate = [&](s32 column, u32 extra) {
            u32 a;
            if (r.Angle(k, a)) q = Mul(q, AxisAngle(rest, column, a + extra));
        };
        auto translate = [&](s32 axis) {
            s32 v;
            if (r.Translation(k, v)) p.translation[axis] = v * 64;
        };
        if (i == kLeanBone && lean != 0) {
            const s16 l = s16(lean);
            rotate(0, u32(l < 0 ? -l : l) >> 7);
            rotate(1, u32(u16(l)) >> 4);
            rotate(2, 0);
        } else {
            for (u32 t = 0; t < std::min<u32>(count, i == 0 ? 7 : 4); ++t) {
                switch (types[t]) {
                    case 0: case 1: case 2: translate(types[t]); break;
                    case 7: translate(0), translate(1), translate(2); break;
                    case 8: translate(2), translate(1), translate(0); break;
                    case 3: case 4: case 5: rotate(types[t] - 3, 0); break;
                    case 9: rotate(0, 0), rotate(1, 0), rotate(2, 0); break;
                    case 10: rotate(2, 0), rotate(1, 0), rotate(0, 0); break;
                    default: break;
                }
            }
        }
        Put(p, i, q);
    }
}

// The key a time of a sparse clip falls in, with its span in 1/256 frames.
s32 SparseKey(const AnimClip& c, u32 clip, s32 time, s32& start, s32& end) {
    const u8* spacing = GamePtr<u8>(clip + 24);
    if (c.keyCount == 0) return start = end = 0;
    const s32 frame = time >> 8;
    s32 sum = 0, k = 0;
    for (; k < c.keyCount; ++k) {
        sum += spacing[k];
        if (sum > frame) break;
    }
    if (k >= c.keyCount) k = c.keyCount - 1;  // the walk never passes the last key
    end = sum * 256;
    start = end - spacing[k] * 256;
    return k;
}

bool PerFrame(const AnimClip& c) { return c.keyCount == c.frameCount; }

s32 Clamped(const AnimClip& c, s32 time) { return std::clamp<s32>(time, 0, s32(c.frameCount) * 256); }

// The key a clamped time falls on: the frame itself, or the spacing key.
s32 KeyAt(const AnimClip& c, u32 clip, s32 time) {
    if (c.keyCount == 0) return 0;
    if (PerFrame(c)) return (time >> 8) % c.keyCount;
    s32 start, end;
    return SparseKey(c, clip, time, start, end);
}

// m = a x b (3 x 3, 4.12).
void MatMul(const s16* a, const s16* b, s16* m) {
    s16 out[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            s64 sum = 0;
            for (int k = 0; k < 3; ++k) sum += s64(a[3 * r + k]) * b[3 * k + c];
            out[3 * r + c] = s16(sum >> 12);
        }
    std::memcpy(m, out, sizeof out);
}

// v' = m x v, each product >> 12.
void MatVec(const s16* m, const s64* v, s64* out) {
    for (int r = 0; r < 3; ++r) out[r] = (m[3 * r] * v[0] >> 12) + (m[3 * r + 1] * v[1] >> 12) + (m[3 * r + 2] * v[2] >> 12);
}

void QuatMatrix(const Quat& q, s16* m) {
    auto p = [](s32 a, s32 b) { return (a * b) >> 12; };
    const s32 xx = p(q.x, q.x), yy = p(q.y, q.y), zz = p(q.z, q.z), xy = p(q.x, q.y), xz = p(q.x, q.z),
              yz = p(q.y, q.z), wx = p(q.w, q.x), wy = p(q.w, q.y), wz = p(q.w, q.z);
    const s32 e[9] = {kOne - 2 * (yy + zz), 2 * (xy - wz),        2 * (xz + wy),
                      2 * (xy + wz),        kOne - 2 * (xx + zz), 2 * (yz - wx),
                      2 * (xz - wy),        2 * (yz + wx),        kOne - 2 * (xx + yy)};
    for (int i = 0; i < 9; ++i) m[i] = s16(e[i]);
}

// m followed by a rotation about a pivot: m x T(p) x R x T(-p).
void AboutPivot(BoneMatrix& m, const Quat& q, const s32* pivot) {
    s16 r[9];
    QuatMatrix(q, r);
    const s64 p[3] = {pivot[0], pivot[1], pivot[2]};
    s64 rp[3], d[3], md[3];
    MatVec(r, p, rp);
    for (int j = 0; j < 3; ++j) d[j] = p[j] - rp[j];
    MatVec(m.m, d, md);
    for (int j = 0; j < 3; ++j) m.t[j] = s32(m.t[j] + md[j]);
    MatMul(m.m, r, m.m);
}

// The work area: transformed positions and normals per source vertex.
s16 sPositions[kSkinSources][3];
s8 sNormals[kSkinSources][3];

struct SkinVtx {
    s16 x, y, z;
    u16 flag;
    s16 s, t;
    s8 normal[3];
    u8 alpha;
};
static_assert(sizeof(SkinVtx) == 16);

void Transform(const BoneMatrix& m, const s16* p, s64* out) {
    const s64 v[3] = {p[0], p[1], p[2]};
    s64 mv[3];
    for (int r = 0; r < 3; ++r) mv[r] = (m.m[3 * r] * v[0] + m.m[3 * r + 1] * v[1] + m.m[3 * r + 2] * v[2]) >> 12;
    for (int r = 0; r < 3; ++r) out[r] = mv[r] + (m.t[r] >> 4);
}

void Skin(const SkinnedModel& model) {
    std::memset(sPositions, 0, sizeof sPositions);
    std::memset(sNormals, 0, sizeof sNormals);
    const s16* positions = GamePtr<s16>(model.positions);
    const s8* normals = GamePtr<s8>(model.normals);
    const s16 groups = *GamePtr<s16>(model.groups + 6);
    const u16* g = GamePtr<u16>(model.groups + 8);
    for (s16 n = 0; n < groups; ++n) {
        const u32 rigid = g[0], blended = g[1], bone = g[2], first = g[3];
        const BoneMatrix& m = sMatrices[bone + 1];
        for (u32 v = first; v < first + rigid; ++v) {
            s64 q[3];
            Transform(m, positions + 3 * v, q);
            for (int j = 0; j < 3; ++j) sPositions[v][j] = s16(q[j]);
            const s8* nv = normals + 3 * v;
            const s64 scaled[3] = {s64(nv[0] * 31.74603), s64(-nv[2] * 31.74603), s64(nv[1] * 31.74603)};
            for (int r = 0; r < 3; ++r)
                sNormals[v][r] = s8((m.m[3 * r] * scaled[0] + m.m[3 * r + 1] * scaled[1] + m.m[3 * r + 2] * scaled[2]) >> 12);
        }
        for (u32 e = 0; e < blended; ++e) {
            const u32 v = g[4 + 2 * e], w = g[5 + 2 * e];
            s64 q[3];
            Transform(m, positions + 3 * v, q);
            for (int j = 0; j < 3; ++j) sPositions[v][j] = s16((q[j] * s64(65536 - w) + s64(w) * sPositions[v][j]) >> 16);
        }
        g += 4 + 2 * blended;
    }
}

}  // namespace

// out = a towards b by t / 65,536.
void SkinBlend(const Pose& a, const Pose& b, u32 t, Pose& out) {
    const s64 w = t;
    Pose result = a;
    for (int j = 0; j < 3; ++j) result.translation[j] = s32(a.translation[j] + ((s64(b.translation[j]) - a.translation[j]) * w >> 16));
    for (s32 i = 0; i < a.matrixCount && i < kSkinBones; ++i) {
        if (IsIdentity(a, i) && IsIdentity(b, i)) continue;
        const bool flip = (a.rotation[i][3] < 0) != (b.rotation[i][3] < 0);
        for (int j = 0; j < 4; ++j) {
            const s64 x = a.rotation[i][j], y = b.rotation[i][j];
            result.rotation[i][j] = s16(flip ? x - ((y + x) * w >> 16) : x + ((y - x) * w >> 16));
        }
    }
    out = result;
}

extern "C" {

void func_800B08A0(u32 skeleton, u32 pose, u32 base) {
    const Pose& p = *GamePtr<Pose>(pose);
    const Skeleton& sk = *GamePtr<Skeleton>(skeleton);
    const SkeletonBone* bones = GamePtr<SkeletonBone>(skeleton);
    D_8018F310 = GameWord(sMatrices);
    BoneMatrix& root = sMatrices[0];
    root = *GamePtr<BoneMatrix>(base);
    const s64 t[3] = {p.translation[0], p.translation[1], p.translation[2]};
    s64 rt[3];
    MatVec(root.m, t, rt);
    for (int j = 0; j < 3; ++j) root.t[j] = s32(root.t[j] + rt[j]);
    AboutPivot(root, Get(p, 0), sk.pivot);
    const s32 n = std::min<s32>(sk.boneCount, kSkinBones - 1);
    for (s32 i = 1; i <= n; ++i) {
        BoneMatrix& m = sMatrices[i];
        // A skeleton the loader did not check may name a later parent.
        const s32 parent = bones[i].parent + 1;
        m = sMatrices[parent >= 0 && parent < i ? parent : 0];
        if (!IsIdentity(p, i)) AboutPivot(m, Get(p, i), bones[i].pivot);
    }
}

void func_800B0B6C(u32 skeleton, u32 clipA, s32 timeA, u32 clipB, s32 timeB, s32 lean, u32 base) {
    const AnimClip& a = *GamePtr<AnimClip>(clipA);
    u32 pose = GameWord(&Pose1());
    if (clipB == 0) {
        const s32 time = Clamped(a, timeA);
        s32 k0, k1, start, end;
        if (PerFrame(a)) {
            k0 = a.keyCount ? (time >> 8) % a.keyCount : 0;
            start = (time >> 8) * 256;
            end = start + 256;
        } else {
            k0 = SparseKey(a, clipA, time, start, end);
        }
        k1 = k0 + 1 < a.keyCount ? k0 + 1 : 0;
        SampleKey(skeleton, clipA, k0, lean, Pose1());
        // Past the last spaced key (the spacings short of the frame count) it holds.
        if (time != start && end > start) {
            SampleKey(skeleton, clipA, k1, lean, Pose2());
            const u64 t = std::min<u64>((u64(time - start) << 16) / u32(end - start), 65536);
            SkinBlend(Pose1(), Pose2(), u32(t), Pose3());
            pose = GameWord(&Pose3());
        }
    } else {
        const AnimClip& b = *GamePtr<AnimClip>(clipB);
        // Each clip's key by its own kind: one of the other kind has no spacing
        // table to walk.
        SampleKey(skeleton, clipB, KeyAt(b, clipB, Clamped(b, timeB)), lean, Pose1());
        s32 keyA;
        if (PerFrame(a)) {
            keyA = a.frameCount < 3 ? std::max<s32>(a.keyCount - 1, 0) : 2;
        } else {
            keyA = std::min<s32>(KeyAt(a, clipA, Clamped(a, timeA)) + 1, std::max<s32>(a.keyCount - 1, 0));
        }
        SampleKey(skeleton, clipA, keyA, lean, Pose2());
        const s32 weight = std::clamp<s32>(s32(s16(timeA)) * 128, 0, 65536);
        SkinBlend(Pose1(), Pose2(), u32(weight), Pose3());
        pose = GameWord(&Pose3());
    }
    func_800B08A0(skeleton, pose, base);
}

void func_800AE674(s32 row, s32 animation, s32 frame, s32 player) {
    if (row < 0 || row > 12 || D_8018F280[row] == 0) return;
    const SkinnedModel& model = *GamePtr<SkinnedModel>(D_8018F280[row]);
    const bool cached = player >= 0 && player < 4;
    if (cached && D_8018F2C0[player] != 0) {
        if (EmitCommand(0xDB060020, D_8018F2C0[player])) EmitCommand(0xDE000000, model.displayList);
        return;
    }
    const u32 clip = SkinClip(animation);
    if (clip == 0) return;
    const s32 count = *GamePtr<s32>(model.vertexCount);
    const u32 block = EmitData(u32(count) * sizeof(SkinVtx));
    if (block == 0 && count != 0) return;  // no room this frame: not drawn
    func_800B0B6C(model.skeleton, clip, frame, 0, 0, 0, GameWord(D_8018F2D0));
    Skin(model);
    SkinVtx* out = GamePtr<SkinVtx>(block);
    const s16* source = GamePtr<s16>(model.sources);
    const s16* st = GamePtr<s16>(model.texCoords);
    for (s32 i = 0; i < count; ++i) {
        const s32 v = source[i];
        SkinVtx& o = out[i];
        o.x = sPositions[v][0];
        o.y = sPositions[v][1];
        o.z = sPositions[v][2];
        o.s = s16(2 * st[2 * i]);
        o.t = s16(2 * st[2 * i + 1]);
        for (int j = 0; j < 3; ++j) o.normal[j] = s8(-sNormals[v][j]);
    }
    if (EmitCommand(0xDB060020, block)) EmitCommand(0xDE000000, model.displayList);
    if (cached) D_8018F2C0[player] = block;
}

}  // extern "C"
