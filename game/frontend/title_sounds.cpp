// The title scene heard: the bike's engine on the four preview voices, a
// looping sound at the scene's emitter, and the fixed ambience of two scenes,
// all worked out again every drawn frame from the scene's elements.
#include <algorithm>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/frontend/frontend.h"
#include "game/sound/sound.h"
#include "zp2_data.h"

namespace {

// Turns the visible elements of a scene into sound on each call of func_800BEBCC, which SceneDraw
// makes after drawing. One pass over the channels finds the camera, body, engine and emitter; from
// these come the levels and pitch of the engine voices, a placed looping sound and the scene's
// fixed loops. The handles of the loops live in globals shared with the title page, which clears
// them on opening and stops them on closing. A handle of 0 means not playing, so a loop starts on
// first need and is adjusted after that.
constexpr u16 kCamera = 1, kEngine = 42, kEmitter = 60;
constexpr s32 kEmitterSound = 75, kScene90Sound = 102, kScene0Sounds[2] = {99, 105};
constexpr s32 kScene0Levels[2] = {50000, 60000};

bool Body(u16 type) { return (type >= 13 && type <= 23) || type == 36 || type == 39; }

struct V3 {
    f32 x, y, z;
};
V3 Sub(const f32 a[3], const f32 b[3]) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
f32 Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Works on its own copy, since func_800567DC changes the components in place through their
// addresses.
V3 Normalised(V3 v) {
    func_800567DC(GameWord(&v.x), GameWord(&v.y), GameWord(&v.z));
    return v;
}
V3 Vec(const f32 a[3]) { return {a[0], a[1], a[2]}; }

// The camera's right, from its two direction vectors.
V3 Right(const SceneChannel& camera) {
    V3 a = Vec(camera.up), b = Vec(camera.dir), out{};
    func_80057B74(GameWord(&a), GameWord(&b), GameWord(&out));
    return Normalised(out);
}

// Pan from the camera to a point, and the Doppler factor of its motion.
struct Heard {
    s32 pan;
    f32 doppler;
};
Heard HeardFrom(const SceneChannel& camera, const SceneChannel& source) {
    const V3 d = Normalised(Sub(source.pos, camera.pos));
    const V3 r = Right(camera);
    // A source straight ahead gives 64. One fully to the right would give 128, hence the limit of
    // 127.
    const s32 pan = std::clamp(s32(64.0f + 64.0f * Dot(r, d)), 0, 127);
    // Only the source's own movement since its previous position counts, not the camera's: 32
    // units directly away give 0.75, 32 units closer give 1.25.
    const f32 doppler = std::clamp(1.0f - Dot(d, Sub(source.pos, source.prevPos)) / 128.0f, 0.5f, 1.5f);
    return {pan, doppler};
}

bool ScreenOpen() { return func_8006216C(GameWord(&D_800E1F30)) != 0; }

// A looping sound kept in its handle: started once, then updated.
void Keep(u32& handle, s32 sound, s32 volume, s32 pan, f32 pitch) {
    if (handle == 0)
        handle = func_8005CCE0(sound, volume, pan, 0, pitch);
    else
        func_8005CD90(handle, volume, pan, 0, pitch);
}

// The cleared handle lets Keep start the sound afresh when it is wanted again.
void Stop(u32& handle) {
    if (handle != 0) func_8005CE14(handle);
    handle = 0;
}

// Without a body or an engine element the four levels stay 0, yet the voices are still set at the
// end, which silences them instead of leaving the last scene's engine running.
void Engine(const SceneInstance& in, s32 script, const SceneChannel* camera, const SceneChannel* body,
            const SceneChannel* engine) {
    f32 l[4] = {0, 0, 0, 0};
    s32 mode = 2, pan = 64;
    f32 p = script == 90 ? 0.1f : 1.0f;
    if (body != nullptr && engine != nullptr) {
        const f32 v = engine->scale;
        // The engine element's scale carries the speed of the engine; outside script 10 a scale of
        // 1 is rest. A scale of 3 gives t = 20, so pitch 0.4 and levels of about 0.46, 0.15, 0.75
        // and 0.16.
        const f32 t = script == 10 ? 10.0f * v : 10.0f * (v - 1.0f);
        const bool opening = script == 0 && in.frame < 120;
        p = opening ? 0.5f : std::min(t * 0.0125f, 2.0f) + 0.15f;
        const f32 L0 = std::min(t / 32.0f, 0.5f) * std::max(0.0f, 1.0f - t / 256.0f);
        const f32 L1 = std::min(t / 16.0f, 0.15f);
        const f32 L2 = std::min(t / 16.0f, 0.75f);
        // The fourth voice joins late, above t = 9.6.
        const f32 L3 = std::max(0.0f, std::min(t / 64.0f - 0.15f, 2.0f));
        const f32 computed[4] = {L0, L1, L2, L3};
        std::copy(computed, computed + 4, l);
        if (script == 9) {
            const f32 k[4] = {1.8f, 0.3f, 0.6f, 0.7f};
            for (s32 i = 0; i < 4; ++i) l[i] *= k[i];
        } else if (opening) {
            // For the first 120 frames of script 0 only the first voice is heard, at the fixed
            // pitch of 0.5.
            l[1] = l[2] = l[3] = 0.0f;
        } else if (script == 0) {
            const f32 k[4] = {0.5f, 0.75f, 0.75f, 0.75f};
            for (s32 i = 0; i < 4; ++i) l[i] *= k[i];
            p *= 1.5f;
            mode = 1;
        }
        // Scripts 9 and 10 and the opening stay centred. Script 0 takes the pan but not the
        // Doppler factor, so its pitch follows the engine alone.
        if (script != 9 && script != 10 && !opening && camera != nullptr) {
            const Heard h = HeardFrom(*camera, *body);
            pan = h.pan;
            if (script != 0) p = std::clamp(p * h.doppler, 0.1f, 2.0f);
        }
    }
    if (ScreenOpen()) {
        const f32 f = (255.0f - D_800E1F7C) * D_800E1F78 / 255.0f;
        for (f32& x : l) x *= f;
        func_800A109C(f);
    }
    func_8005F5B0(mode, pan, l[0], l[1], l[2], l[3], p);
}

void Emitter(const SceneChannel* camera, const SceneChannel* emitter) {
    // Without a camera there is nothing to hear it from: as no emitter.
    if (emitter == nullptr || camera == nullptr) {
        Stop(D_800E46EC);
        return;
    }
    const Heard h = HeardFrom(*camera, *emitter);
    // Unlike the engine, the emitter also follows the scene's fade level D_800E46C8.
    const f32 g = ScreenOpen() ? (255.0f - D_800E1F7C) * D_800E46C8 * D_800E1F78 / 255.0f : 1.0f;
    // The element's scale sets the volume: 0.5 gives 30000 at full gain.
    Keep(D_800E46EC, kEmitterSound, s32(emitter->scale * 60000.0f * g), h.pan, h.doppler);
}

// Each branch also stops the loops of the other scenes, because a change of script does not stop
// them by itself.
void Ambience(const SceneInstance& in, s32 script) {
    const f32 g = (255.0f - D_800E1F7C) * D_800E1F78 * D_800E46C8 / 255.0f;
    if (script == 90) {
        const s32 f = in.frame;
        // Silent up to frame 60, then a straight rise to 65536 at frame 90; frame 75 gives 32768.
        const s32 r = f < 60 ? 0 : f < 90 ? (f * 65536 - 3932160) / 30 : 65536;
        Keep(D_800E46F0, kScene90Sound, s32(f32(r) * g), 64, 1.0f);
        Stop(D_800E46F4);
        Stop(D_800E46F8);
    } else if (script == 0) {
        Keep(D_800E46F4, kScene0Sounds[0], s32(f32(kScene0Levels[0]) * g), 64, 1.0f);
        Keep(D_800E46F8, kScene0Sounds[1], s32(f32(kScene0Levels[1]) * g), 64, 1.0f);
        Stop(D_800E46F0);
    } else {
        Stop(D_800E46F0);
        Stop(D_800E46F4);
        Stop(D_800E46F8);
    }
}

}  // namespace

extern "C" {

void func_800BEBCC(u32 instance, s32 script) {
    const SceneInstance& in = *GamePtr<SceneInstance>(instance);
    const SceneChannel *camera = nullptr, *body = nullptr, *engine = nullptr, *emitter = nullptr;
    const s32 n = std::clamp(in.channelCount, 0, kSceneChannels);
    // The loop does not stop at a match, so if several visible channels fit a role, the last one
    // is used.
    for (s32 i = 0; i < n; ++i) {
        const SceneChannel& c = in.channels[i];
        if (c.visible == 0) continue;
        if (c.element == kCamera) camera = &c;
        if (Body(c.element)) body = &c;
        if (c.element == kEngine) engine = &c;
        if (c.element == kEmitter) emitter = &c;
    }
    Engine(in, script, camera, body, engine);
    Emitter(camera, emitter);
    Ambience(in, script);
}

}  // extern "C"
