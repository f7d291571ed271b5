// Small services of a racer's update: the camera and view buttons, the
// landing and scrape sounds, the slide hum of a model without a rider, and
// the ground darkened under a damaged racer.
#include <algorithm>
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/pak/pak.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "port/romdata/romdata.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

enum CameraMode : s32 { kChase = 0, kFirstPerson = 1, kOverhead = 5, kLookBack = 7 };
constexpr u32 kOverheadLook = 0x08;
constexpr f32 kZoomStep = 0.015f;

RacerState& Racer(u32 word) { return *GamePtr<RacerState>(word); }

s32 Frame() { return s32(D_80091E74); }

bool Human(const RacerState& r) { return r.player >= 0 && r.player < D_80173C28; }

// The model's first word: 0 a bike with a rider.
u32 ModelKind(const RacerState& r) { return r.model != 0 ? GameLoad32(r.model) : 0; }

// A rider whose byte is 0 speaks with the second voice of each pair. The
// saved bike number may be negative: the byte is taken within the table.
bool SecondVoice(const RacerState& r) {
    const ProfileRecord* p = ProfileOf(r.player);
    return D_80092B38[BikeIndex(p != nullptr ? p->model : 0)] == 0;
}

f32 Length(const f32* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

struct Buttons {
    u32 now, before;
    const ButtonMap& map;
    bool Held(ButtonControl c) const { return (now & map.mask[c]) != 0; }
    bool New(ButtonControl c) const { return Held(c) && (before & map.mask[c]) == 0; }
};

void ChangeMode(ViewRecord& v, u32 view, s32 mode) {
    v.mode = mode;
    v.changedWhilePaused = 1;
    func_80097F10(view, 1);
}

void ChaseZoom(RacerState& r, ViewRecord& v, const Buttons& b) {
    if (b.Held(kControlZoomOut)) {
        const int taken = zp2_cam_zoom(r.player, -1);
        v.changedWhilePaused = 1;
        if (taken == 0) {
            v.followFactor -= kZoomStep;
            if (v.followFactor < 0.0f) {
                if (b.New(kControlZoomOut)) {
                    v.followFactor = -1.0f;
                    ChangeMode(v, r.view, kFirstPerson);
                } else {
                    v.followFactor = 0.0f;
                }
            }
        }
    }
    if (b.Held(kControlZoomIn) && (v.followFactor > 0.0f || b.New(kControlZoomIn))) {
        v.changedWhilePaused = 1;
        v.followFactor = std::min(v.followFactor + kZoomStep, 1.0f);
        if (v.followFactor == 1.0f) zp2_cam_zoom(r.player, 1);
    }
    if (ProfileRecord* p = ProfileOf(r.player)) p->follow = v.followFactor;
}

// Pitch and volume of a contact of push length s (at most 64).
s32 ContactVolume(f32 s) { return std::clamp(Zp2FloatToS32((s - 8.0f) * 8192.0f), 0, 65536); }

s32 Rumble(f32 s) { return std::clamp(Zp2FloatToS32(s), 1, 32); }

bool Scraping(s32 kind) { return kind == 1 || kind == 14; }

// A vertex of the render form: position, then colour bytes at +12.
struct Vertex {
    s16 x, y, z;
    u8 pad6[6];
    u8 colour[4];
};
static_assert(sizeof(Vertex) == 16);

constexpr u32 kCollisionVertices = 0x80000000u;

}  // namespace

extern "C" {

void func_800F2958(u32 racer, u32 pad, u32 previousButtons, u32 controlRecord) {
    RacerState& r = Racer(racer);
    if (r.view == 0) return;
    ViewRecord& v = *GamePtr<ViewRecord>(r.view);
    const Buttons b{GamePtr<OSContPad>(pad)->button, previousButtons, *GamePtr<ButtonMap>(controlRecord)};

    if (v.mode == kFirstPerson) {
        if (b.Held(kControlZoomIn)) {
            v.followFactor = 0.0f;
            ChangeMode(v, r.view, kChase);
        }
    } else if (v.mode == kChase) {
        ChaseZoom(r, v, b);
    }

    if (b.New(kControlRearView))
        if (ProfileRecord* p = ProfileOf(r.player)) p->w88 = p->w88 == 0 ? 1 : 0;

    if (b.Held(kControlLookBack)) {
        if (v.mode != kLookBack) ChangeMode(v, r.view, kLookBack);
    } else if (((zp2_look_bits() | D_80092B88) & kOverheadLook) != 0) {
        if (v.mode == kLookBack || v.mode == kChase || v.mode == kFirstPerson) ChangeMode(v, r.view, kOverhead);
    } else if (v.mode == kLookBack || v.mode == kOverhead) {
        ChangeMode(v, r.view, v.followFactor < 0.0f ? kFirstPerson : kChase);
    }
}

// The memos still hold the previous update's contacts: a kind that differs
// from its memo is a contact that began now.
void func_800F30A8(u32 racer) {
    RacerState& r = Racer(racer);
    const f32 s = std::min(64.0f, Length(r.frontHit.push));
    const s32 volume = ContactVolume(s);
    const f32 pitch = 0.9f + f32(func_80058940(256)) / 1280.0f;
    const bool rider = ModelKind(r) == 0;
    const bool soundDue = r.soundFrame < Frame() - 20;

    if (r.frontHit.kind == 0 && r.frontHitMemo.kind == -1) {
        if (!rider) {
            if (s > 40.0f)
                func_8005E04C(racer, 12, volume, pitch);
            else if (s > 8.0f)
                func_8005E04C(racer, 13, volume, pitch);
        } else if (s > 16.0f && soundDue) {
            func_8005E04C(racer, SecondVoice(r) ? 47 : 46, volume, pitch);
            r.soundFrame = Frame();
        }
        if (Human(r) && s > 16.0f) func_800732D8(racer, Rumble(s / 2.0f), 0);
    }

    if (Scraping(r.frontHit.kind) && !Scraping(r.frontHitMemo.kind)) {
        if (soundDue) {
            if (rider) {
                if (s > 16.0f) func_8005E04C(racer, SecondVoice(r) ? 43 : 42, volume, pitch);
            } else if (s > 40.0f) {
                func_8005E04C(racer, 29, volume, pitch);
            } else if (s > 8.0f) {
                func_8005E04C(racer, 30, volume, pitch);
            }
            r.soundFrame = Frame();
        }
        if (Human(r) && s > 16.0f) func_800732D8(racer, Rumble(s), 0);
    }

    if (r.rearHit.kind == 0 && r.rearHitMemo.kind == -1 && !rider) {
        const f32 rear = std::min(64.0f, Length(r.rearHit.push));
        if (rear > 40.0f)
            func_8005E04C(racer, 12, ContactVolume(rear), pitch);
        else if (rear > 8.0f)
            func_8005E04C(racer, 13, ContactVolume(rear), pitch);
    }
}

void func_800F36D8(f32 slip, u32 racer) {
    RacerState& r = Racer(racer);
    const s32 target = std::clamp(Zp2FloatToS32((std::fabs(slip) - 10.0f) * 4096.0f), 0, 49154);
    const s32 gap = target - r.loopVolume;
    r.loopVolume = gap > 8192 ? r.loopVolume + 8192 : gap < -8192 ? r.loopVolume - 8192 : target;
    if (r.loopVolume <= 0) {
        if (r.loopSound != 0) func_8005CE14(r.loopSound);
        r.loopSound = 0;
        r.loopPitch = 0.75f + f32(func_80058940(256)) * 0.001171875f;
        return;
    }
    func_8005E09C(racer, 23, r.loopVolume, GameWord(&r.loopSound), r.loopPitch);
}

f32 func_800F2BC8(u32 vertex, u32 point, s32 x, s32 y, s32 z) {
    const Vertex& v = *GamePtr<Vertex>(vertex);
    const f32* p = GamePtr<f32>(point);
    // The origin's add wraps as the console's does.
    const auto at = [](s16 a, s32 b) { return f32(s32(u32(s32(a)) + u32(b))); };
    const f32 d[3] = {at(v.x, x) - p[0], at(v.y, y) - p[1], at(v.z, z) - p[2]};
    return Length(d);
}

// Each vertex loses up to a fifth of its colour, the nearer ones less.
void func_800F2C30(u32 face, u32 group, u32 point) {
    if (face == 0 || group == 0) return;
    const TrackVertexGroup& g = *GamePtr<TrackVertexGroup>(group);
    // Collision-only vertices carry no colour; the console tells them by the
    // address's top bit, which the N64 form of the word keeps.
    if ((zp2_n64_word(g.vertices) & kCollisionVertices) != 0) return;
    const u32 base = g.vertices | kCollisionVertices;
    const u16 packed = GamePtr<CollisionPolygon>(face)->vertices;
    u32 vertex[3];
    f32 r[3];
    for (u32 i = 0; i < 3; ++i) {
        vertex[i] = base + 16u * (packed >> (5 * i) & 31u);
        r[i] = func_800F2BC8(vertex[i], point, g.origin[0], g.origin[1], g.origin[2]);
    }
    // Three vertices at the point (track data) would divide by zero.
    const f32 sum = r[0] + r[1] + r[2];
    if (!(sum > 0.0f)) return;
    for (u32 i = 0; i < 3; ++i) {
        u8* colour = GamePtr<Vertex>(vertex[i])->colour;
        for (u32 k = 0; k < 3; ++k) {
            const f32 c = f32(colour[k]);
            colour[k] = u8(std::clamp(Zp2FloatToS32(c - c * 0.2f * r[i] / sum), 0, 255));
        }
    }
}
}
