// Sounds at a place, heard from a split-screen view: volume falls with the
// distance to nothing at 28,672 units, pitch follows the relative motion,
// pan the side of the view and its pane, the effect mix the camera's cover.
// Single precision throughout, as on the console.
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/sound/sound.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

// func_8005D9BC turns a source's position and motion into volume, pitch, pan and mix for one view,
// given or nearest. One-shot calls run it once and post a sound only if it can be heard. Loop
// calls go through KeepLoop, which updates, starts or stops the sound held in the caller's handle
// word. Racer calls take position, motion and view from the racer's record. func_8005E45C is a
// simpler path that applies only the nearest view's echo and speed effect.
constexpr f32 kHearing = 28672.0f;
constexpr f32 kSilentFrom = 28671.0f;
constexpr s32 kHeldLimit = 25;  // more sounds held than this: no new loop

struct Vec {
    f32 x, y, z;
};

Vec Load(u32 word) {
    const f32* v = GamePtr<f32>(word);
    return {v[0], v[1], v[2]};
}
Vec Load(const f32* v) { return {v[0], v[1], v[2]}; }
Vec Minus(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
f32 Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
f32 Length(Vec v) { return std::sqrt(Dot(v, v)); }

// Through the game's own vector calls; v lives on this game thread's stack.
void Normalise(Vec& v) { func_800567DC(GameWord(&v.x), GameWord(&v.y), GameWord(&v.z)); }
// a and b are taken by value, so the call receives addresses of local copies.
Vec Cross(Vec a, Vec b) {
    Vec out;
    func_80057B74(GameWord(&a), GameWord(&b), GameWord(&out));
    return out;
}

const RacerState* RacerOf(const ViewRecord& view) { return view.racer ? GamePtr<RacerState>(view.racer) : nullptr; }

// The view with the camera nearest the source and below the hearing range
// (the first of equals); -1 with none.
s32 NearestView(Vec source, f32& distance) {
    // distance starts at the hearing range and must be beaten strictly, so a camera exactly at
    // 28672 does not count.
    s32 best = -1;
    distance = kHearing;
    for (s32 i = 0; i < D_8017C950; ++i) {
        const f32 d = Length(Minus(Load(D_80090EA0[i].pos), source));
        if (d < distance) {
            distance = d;
            best = i;
        }
    }
    return best;
}

struct Heard {
    f32 pitch;
    s32 volume, pan, mix;
};

// A looping sound at a source, kept in the handle word. A loop on a racer
// does not start a first sound when too many are held; a loop at a point does.
void KeepLoop(u32 view, u32 position, u32 motion, s32 sound, s32 volume, u32 handleWord, f32 pitch, bool racerLoop,
              bool softPitch) {
    Heard h{pitch, volume, 64, 0};
    u32& handle = *GamePtr<u32>(handleWord);
    if (!func_8005D9BC(GameWord(&h.pitch), GameWord(&h.volume), GameWord(&h.pan), GameWord(&h.mix), view, position,
                       motion)) {
        // Out of range the loop is stopped and its handle cleared, so coming back into range
        // starts a new sound.
        if (handle) {
            func_8005CE14(handle);
            handle = 0;
        }
        return;
    }
    // Keeps three quarters of the asked pitch: with 1.0 asked and 1.5 heard, the result is 1.125.
    if (softPitch) h.pitch = 0.75f * pitch + 0.25f * h.pitch;
    if (handle && func_8005CE68(handle, 0, 0, 0)) {
        func_8005CD90(handle, h.volume, h.pan, h.mix, h.pitch);
        return;
    }
    // Reached when the sound is new or its old one has ended. Over the limit, an ended loop is
    // dropped instead of restarted. With the handle now 0, a loop at a point may start again on
    // the next call.
    if (D_80092844 > kHeldLimit && (handle || racerLoop)) {
        handle = 0;
        return;
    }
    handle = func_8005CCE0(sound, h.volume, h.pan, h.mix, h.pitch);
}

u32 RacerPosition(u32 racer) { return racer + offsetof(RacerState, position); }
u32 RacerMotion(u32 racer) { return racer + offsetof(RacerState, velocity); }
u32 RacerView(u32 racer) { return GamePtr<RacerState>(racer)->view; }

}  // namespace

extern "C" {

// Pitch, volume and pan are read and then overwritten, so the caller must fill them first; mix is
// only written. When the source cannot be heard, volume becomes 0, the result is 0 and the other
// values stay as they were.
s32 func_8005D9BC(u32 pitchWord, u32 volumeWord, u32 panWord, u32 mixWord, u32 viewWord, u32 position, u32 motion) {
    f32& pitch = *GamePtr<f32>(pitchWord);
    s32& volume = *GamePtr<s32>(volumeWord);
    s32& pan = *GamePtr<s32>(panWord);
    const Vec source = Load(position);

    s32 number;
    f32 distance = 0.0f;
    bool own = false;
    if (viewWord) {
        // The view must be an element of D_80090EA0, since its index also picks the pane's pan
        // offset.
        number = s32((viewWord - GameWord(D_80090EA0)) / sizeof(ViewRecord));
        const ViewRecord& view = *GamePtr<ViewRecord>(viewWord);
        const RacerState* racer = RacerOf(view);
        const Vec reference = racer ? Load(racer->position) : Load(view.lookAt);
        const Vec off = Minus(source, reference);
        // A source at the view's own racer, or at its look-at point when it has none, is heard
        // without distance loss, pitch shift or side pan. Mode 4 and a finished racer rule this
        // out.
        own = view.mode != 4 && std::fabs(off.x) + std::fabs(off.y) + std::fabs(off.z) < 0.01f &&
              (!racer || racer->finished == 0);
        if (!own) distance = Length(Minus(Load(view.pos), source));
    } else {
        number = NearestView(source, distance);
        if (number < 0) {
            volume = 0;
            return 0;
        }
        viewWord = GameWord(&D_80090EA0[number]);
    }
    const ViewRecord& view = *GamePtr<ViewRecord>(viewWord);

    f32 shift = 0.0f;
    if (!own) {
        // Written so that a distance that is not a number is out of range too.
        if (!(distance < kSilentFrom)) {
            volume = 0;
            return 0;
        }
        // Falls in a straight line: at 14336 units, half the range, 65536 becomes about 32768.
        volume = Zp2FloatToS32((1.0f - distance * 3.4877234e-5f) * f32(volume));

        Vec toListener = Minus(Load(view.pos), source);
        Normalise(toListener);
        const Vec closing = Minus(Load(view.motion), Load(motion));
        // toListener points from source to camera, so a positive product means they are moving
        // apart and the pitch drops. Parting at 192 gives a factor of 0.5, closing at 192 gives
        // 1.5, and faster motion is held at those limits.
        f32 factor = 1.0f + Dot(toListener, closing) * -0.0026041667f;
        factor = factor < 0.5f ? 0.5f : factor > 1.5f ? 1.5f : factor;
        pitch *= factor;
        if (pitch <= 0.1f) pitch = 0.1f;
        else if (pitch > 2.0f) pitch = 2.0f;

        Vec right = Cross(Minus(Load(view.lookAt), Load(view.pos)), Load(view.up));
        Normalise(right);
        // Between -64 and 64. It is negative for a source on the side right points to, so
        // subtracting it below raises the pan.
        shift = Dot(right, toListener) * 64.0f;
    }

    // From a centred 64, a source fully to that side reaches 128 before the pane offset, hence the
    // limit of 127.
    const f32 p = f32(pan) - shift + f32(D_80092A94[D_80091E5C * 4 + number]);
    pan = p <= 0.0f ? 0 : Zp2FloatToS32(p < 127.0f ? p : 127.0f);
    *GamePtr<s32>(mixWord) = view.echo / 3;
    // Applies to the view's own racer too: a speed effect of 1.0 silences every source heard
    // through that view.
    if (const RacerState* racer = RacerOf(view)) volume = Zp2FloatToS32((1.0f - racer->speedEffect) * f32(volume));
    return 1;
}

u32 func_8005DF20(s32 sound, u32 view, s32 volume, u32 position, u32 motion, f32 pitch) {
    Heard h{pitch, volume, 64, 0};
    if (!func_8005D9BC(GameWord(&h.pitch), GameWord(&h.volume), GameWord(&h.pan), GameWord(&h.mix), view, position,
                       motion))
        return 0;
    // Posted once with the values heard now; its pitch and pan follow the source no further unless
    // the caller updates the handle.
    return func_8005CCE0(sound, h.volume, h.pan, h.mix, h.pitch);
}

u32 func_8005DED4(s32 sound, u32 view, u32 position, u32 motion) {
    return func_8005DF20(sound, view, 0x10000, position, motion, 1.0f);
}

u32 func_8005E004(u32 racer, s32 sound) { return func_8005E04C(racer, sound, 0x10000, 1.0f); }

u32 func_8005E04C(u32 racer, s32 sound, s32 volume, f32 pitch) {
    // A racer without a view passes 0, which makes func_8005D9BC use the nearest one.
    return func_8005DF20(sound, RacerView(racer), volume, RacerPosition(racer), RacerMotion(racer), pitch);
}

s32 func_8005DFAC(u32 racer, u32 pitch, u32 volume, u32 pan, u32 mix) {
    return func_8005D9BC(pitch, volume, pan, mix, RacerView(racer), RacerPosition(racer), RacerMotion(racer));
}

u32 func_8005E544(s32 sound, s32 volume, u32 point) {
    s32 v = volume, mix = 0;
    // The point only chooses a view, whose racer's speed effect may lower the volume. There is no
    // distance loss, and the pan stays centred.
    func_8005E45C(GameWord(&v), GameWord(&mix), point);
    return func_8005CCE0(sound, v, 64, 0, 1.0f);
}

void func_8005E09C(u32 racer, s32 sound, s32 volume, u32 handle, f32 pitch) {
    KeepLoop(RacerView(racer), RacerPosition(racer), RacerMotion(racer), sound, volume, handle, pitch, true, false);
}

void func_8005E1B4(u32 position, u32 motion, s32 sound, s32 volume, u32 handle, f32 pitch) {
    KeepLoop(0, position, motion, sound, volume, handle, pitch, false, false);
}

void func_8005E2E4(u32 position, u32 motion, s32 sound, s32 volume, u32 handle, f32 pitch) {
    // View 0 means the nearest view is chosen afresh on each call, so the loop can pass from one
    // pane to another.
    KeepLoop(0, position, motion, sound, volume, handle, pitch, false, true);
}

s32 func_8005E45C(u32 volumeWord, u32 mixWord, u32 point) {
    const Vec at = Load(point);
    s32 best = -1;
    // Measured to the look-at points, not the cameras. With no view nearer than this, both words
    // are left untouched and the result is 0.
    f32 nearest = 7340032.0f;
    for (s32 i = 0; i < D_8017C950; ++i) {
        const f32 d = Length(Minus(Load(D_80090EA0[i].lookAt), at));
        if (d < nearest) {
            nearest = d;
            best = i;
        }
    }
    if (best < 0) return 0;
    const ViewRecord& view = D_80090EA0[best];
    *GamePtr<s32>(mixWord) = view.echo / 3;
    if (const RacerState* racer = RacerOf(view)) {
        s32& volume = *GamePtr<s32>(volumeWord);
        volume = Zp2FloatToS32((1.0f - racer->speedEffect) * f32(volume));
    }
    return 1;
}

}  // extern "C"
