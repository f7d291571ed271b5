// Decoration of races with at most one human: lights that go off in short
// random bursts of flashes and whiten the view that sees them, and emitters
// of twelve sprite particles that drift, spray, circle or bob.
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/emit.h"
#include "game/draw/flame_draw.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/track/object_vectors.h"
#include "game/track/track_objects.h"
#include "port/interp/interp.h"
#include "zp2_data.h"

namespace {

// Creates two kinds of track decoration from 24-byte rows and runs them through update and draw
// callbacks. Drawing stamps lastSeen when an object is in view, and the updates read that stamp to
// decide whether a light may roll for a burst and whether an emitter's particles move or are born.
// A light also shares state with the views: its draw claims a view by writing its id and
// brightness there, and its update keeps that brightness current. Emitters keep their particles in
// fixed slots, where an age of zero or less means not drawn.
constexpr s32 kRowLength = 24;
constexpr u32 kFlashTexture = 0x10002, kFirstSheet = 0x10003;
constexpr s32 kSubKinds = 4;
constexpr s32 kFlashSound = 11, kMostSounds = 20;
// Far enough in the past that a new object counts as unseen, and that a light's first sighting
// passes the 300-frame wait at once.
constexpr s32 kNeverSeen = -65536;
constexpr u32 kNoLight = 0xFFFFFFFF;
constexpr u32 kLoadSync = 0xE6000000, kTileSync = 0xE8000000;
constexpr f32 kPi = 3.1415927f;

using namespace objvec;

s32 Frame() { return s32(D_80091E74); }
s32 Random(s32 n) { return func_80058940(n); }
// With rolls of 0 to 255 this spans -3.2 to 3.175 per axis.
f32 Jitter() { return f32(Random(256) - 128) * 0.025f; }
Vec3 Jittered(Vec3 base) {
    const f32 x = Jitter(), y = Jitter(), z = Jitter();
    return base + Vec3{x, y, z};
}

// Game memory for the matrix builders and the tracker (the logic thread's alone).
f32 sOrient[16], sScale[16], sMatrix[16], sA[16], sB[16];
PositionTracker sTracker;
f32 sDown[3];

// M = M x scale(x, y, z).
void Scale(f32* m, f32 x, f32 y, f32 z) {
    func_80056E5C(GameWord(sScale), x, y, z);
    func_80056EA8(GameWord(m), GameWord(sScale), GameWord(m));
}

// ---- Flash lights

FlashLight& Flash(u32 w) { return *GamePtr<FlashLight>(w); }

void StartFlash(FlashLight& f) {
    f.brightness = 255;
    // The brightness lost per tick, 8 to 39: a flash lasts between 32 ticks at the slowest and 7
    // at the fastest.
    f.fade = Random(32) + 8;
    f.mirror = u8(Random(2));
    f.squash = u8(Random(2));
}

// A burst of 1 to 4 flashes, or none, for a roll of 0 to 255.
s32 BurstFor(s32 r) { return r < 16 ? 1 : r < 64 ? 2 : r < 128 ? 3 : r < 144 ? 4 : 0; }

void Roll(FlashLight& f, s32 frame) {
    const s32 flashes = BurstFor(Random(256));
    if (D_80173BC8 == 0 && flashes > 0) {
        f.flashes = flashes;
        StartFlash(f);
        if (D_80092844 < kMostSounds) func_8005E544(kFlashSound, 0x10000, GameWord(f.h.pos));
    }
    // Noted even when no burst starts, so an unlucky roll costs the same wait as a lucky one.
    f.rollFrame = frame;
}

void FlashStep(FlashLight& f) {
    const s32 frame = Frame();
    if (f.flashes > 0) {
        f.brightness -= D_8017CC58 * f.fade;
        if (f.brightness > 0) return;
        // The next flash of the burst starts at full brightness with fresh random values; after
        // the last one the wait is counted from this frame.
        f.flashes -= 1;
        if (f.flashes > 0) {
            StartFlash(f);
            return;
        }
        f.brightness = 0;
        f.rollFrame = frame;
        return;
    }
    if (f.lastSeen < frame - 3) return;
    // While the light stays in view this keeps moving rollFrame forward, so a new roll needs more
    // than 300 frames out of sight. Last in view at frame 1200, it does not roll if met at 1400
    // but does at 1600.
    if (f.rollFrame >= frame - 300) {
        f.rollFrame = frame;
        return;
    }
    Roll(f, frame);
}

// The commands of a lit flash after its matrix.
void FlashCommands(FlameList& list, s32 brightness) {
    // Both colours below carry the same alpha, so the whole flash fades with the brightness.
    const u32 alpha = u32(brightness) & 0xFF;
    list.Put(0xFA000000, 0xFFFFFF00 | alpha);
    list.Put(0xFB000000, 0x0000FF00 | alpha);
    list.Put(0xFD900000, D_8016B688);
    list.Put(0xF5900000, 0x07080200);
    list.Put(kLoadSync, 0);
    list.Put(0xF3000000, 0x073FF200);
    list.Put(kPipeSync, 0);
    list.Put(0xF5800800, 0x00080200);
    list.Put(kTileSize, 0x000FC0FC);
    list.Put(kCallList, GameWord(D_80093A98));
    list.Put(kCallList, GameWord(D_8015D118));
}

// ---- Particle emitters

ParticleEmitter& Emitter(u32 w) { return *GamePtr<ParticleEmitter>(w); }

// Blend in from the emitter over the first 140 of age, eased at both ends.
f32 EaseIn(f32 age) {
    const f32 w = age / 140.0f;
    if (w <= 0.0f) return 0.0f;
    if (w >= 1.0f) return 1.0f;
    // Two parabolas that meet at one half: age 35 gives 0.125, 70 gives 0.5 and 105 gives 0.875.
    if (w < 0.5f) return 2.0f * w * w;
    return 1.0f - 2.0f * (1.0f - w) * (1.0f - w);
}

void PickCircle(ParticleEmitter& e, EmitterParticle& p) {
    const Vec3 base = L(e.h.pos) + 1024.0f * L(e.up);
    const s32 rise = e.subKind == 2 ? 3072 : 1024;
    // Gives a value from at - offset upwards: x and z fall within 2048 either side of base, while
    // y starts 512 below it and ranges over rise.
    auto pick = [](s32 n, f32 at, f32 offset) { return f32(Random(n)) + at - offset; };
    p.target[0] = pick(4096, base.x, 2048.0f);
    p.target[2] = pick(4096, base.z, 2048.0f);
    p.end[2] = pick(4096, base.z, 2048.0f);
    p.end[0] = pick(4096, base.x, 2048.0f);
    p.target[1] = pick(rise, base.y, 512.0f);
    p.end[1] = pick(rise, base.y, 512.0f);
    S(p.pos, L(e.h.pos));
}

void Circle(ParticleEmitter& e, EmitterParticle& p, s32 k, f32 ticks) {
    // Runs on the first step; after that the age only grows, so the particle keeps its two end
    // points.
    if (p.age <= 0.0f) PickCircle(e, p);
    const f32 a = p.age * 2.0f * kPi / 256.0f;
    const Vec3 start = L(p.target), up = L(e.up);
    const Vec3 d = L(p.end) - start;
    const f32 length = Length(d);
    const Vec3 dn = length >= 0.001f ? (1.0f / length) * d : d;
    Vec3 x = Cross(dn, up);
    // A path parallel to up has no cross product, so a fixed sideways axis stands in.
    if (x.x == 0.0f && x.y == 0.0f && x.z == 0.0f) x = {1.0f, 0.0f, 0.0f};
    x = SafeUnit(x);
    const f32 b = EaseIn(p.age);
    // A circle with the line from target to end as its diameter: angle 0 gives end, half a turn
    // gives target, and a full turn takes 256 of age.
    const Vec3 on = start + (0.5f * std::cos(a) + 0.5f) * d + (length * 0.5f * std::sin(a)) * x;
    const Vec3 was = L(p.pos);
    const Vec3 now = b * on + (1.0f - b) * L(e.h.pos);
    S(p.pos, now);
    // The movement since the last step, which DrawParticles uses to choose the way the sprite
    // faces.
    S(p.vel, now - was);
    // The factor swings between 0 and 1 with the phase, so particles speed up and slow down along
    // the circle but never run backwards.
    p.age += ticks * (0.5f * std::sin(p.phase) + 0.5f);
    if (e.subKind == 2) {
        p.phase += (f32(k) / 768.0f + 0.004f) * ticks;
    } else {
        p.phase += (f32(k) / 256.0f + 0.01f) * ticks;
        // The bob cannot build up, because the next step works the position out again from the
        // circle.
        p.pos[1] += 128.0f * std::sin(f32(Frame()) / 30.0f + f32(k));
    }
    p.counter += D_8017CC58;
    // Restarts between -24 and 0 depending on the phase. SpriteFrame shows frame 0 while the
    // counter is not positive, so the animation rests for a varying time before its next run.
    if (p.counter >= 32) p.counter = s32((std::sin(p.phase) + 1.0f) * 12.0f - 24.0f);
}

void Spray(ParticleEmitter& e, EmitterParticle& p, f32 ticks) {
    const f32 f = 0.2f * ticks;
    for (int c = 0; c < 3; ++c) {
        p.pos[c] += ticks * p.vel[c];
        // Moves a fifth of the way to the target velocity per tick: at one tick, 10 heading for 20
        // becomes 12.
        p.vel[c] = f * p.target[c] + (1.0f - f) * p.vel[c];
    }
    // Sub-kind 0 changes its target with a chance of 1 in 16 per tick, which is what makes it
    // drift.
    if (e.subKind == 0 && Random(256) < 16 * D_8017CC58) S(p.target, Jittered(12.0f * L(e.dir)));
    p.age += ticks;
    // Age 0 frees the slot for Birth.
    if (p.age > 384.0f) p.age = 0.0f;
}

void Birth(ParticleEmitter& e) {
    const s32 r = Random(18);
    // Of 18 possible rolls only those below the particle count name a slot, and a slot in use is
    // left alone, so births thin out as the emitter fills.
    if (r >= kEmitterParticles || e.particles[r].age > 0.0f) return;
    EmitterParticle& p = e.particles[r];
    // Must be above 0, or the particle would count as a free slot and be neither moved nor drawn.
    p.age = 1.0f;
    S(p.pos, L(e.h.pos));
    const Vec3 up = 12.0f * L(e.up);
    S(p.vel, Jittered(up));
    // Both spray kinds leave along up; sub-kind 1 bends towards dir from the start, sub-kind 0
    // only once Spray picks a new target.
    S(p.target, Jittered(e.subKind == 1 ? 12.0f * L(e.dir) : up));
}

// The sheet's set-up: a 192 x 20 image of 4-bit indices, then its palette.
void SheetCommands(u32 sheet) {
    EmitCommand(kCallList, GameWord(D_80093A98));
    EmitCommand(0xFCFFFFFF, 0xFFFCF238);
    EmitCommand(0xFD500000, sheet);
    EmitCommand(0xF5500000, 0x07080200);
    EmitCommand(kLoadSync, 0);
    EmitCommand(0xF3000000, 0x073BF0AB);
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xF5401800, 0x00080200);
    EmitCommand(kTileSize, 0x002FC04C);
    // The palette follows the image directly: 192 x 20 pixels at half a byte each are 1920 bytes,
    // or 0x780.
    EmitCommand(0xFD100000, sheet + 0x780);
    EmitCommand(kTileSync, 0);
    EmitCommand(0xF5000100, 0x07000000);
    EmitCommand(kLoadSync, 0);
    EmitCommand(0xF0000000, 0x0703C000);
    EmitCommand(kPipeSync, 0);
}

s32 SpriteFrame(const ParticleEmitter& e, const EmitterParticle& p, s32 k) {
    switch (e.subKind) {
    case 3: return (Frame() / 2 + k) & 7;
    // Counter values 1 to 31 map to frames 0 to 7, four steps each.
    case 2: return p.counter > 0 ? p.counter / 4 : 0;
    default: return s32(p.age) / 3 & 7;
    }
}

void DrawParticles(const ViewRecord& v, ParticleEmitter& e) {
    SheetCommands(D_8016B690[e.subKind]);
    const RacerState& racer = *GamePtr<RacerState>(v.racer);
    const PositionTracker& t = racer.tracker;
    const Vec3 up = -1.0f * L(t.down[t.side == 1 ? 1 : 0]);
    const Vec3 view = L(v.lookAt) - L(v.pos);
    // Two orientations are built once for all particles, one along the view and one against it, so
    // a sprite can face either way.
    func_80058294(GameWord(sA), view.x, view.y, view.z, up.x, up.y, up.z);
    func_80058294(GameWord(sB), -view.x, -view.y, -view.z, up.x, up.y, up.z);
    for (s32 k = 0; k < kEmitterParticles; ++k) {
        EmitterParticle& p = e.particles[k];
        if (p.age <= 0.0f) continue;
        const Vec3 rel = L(p.pos) - L(v.pos);
        zp2_mtx_id(GameWord(&p), GameWord(&v), 450);
        const s32 frame = SpriteFrame(e, p, k);
        const f32* m = sB;
        if (e.subKind != 0) {
            const Vec3 c = Cross(rel, L(v.up));
            // The sign tells which way across the view the particle moves, and the sprite is
            // turned to match. Sub-kind 0 keeps a single orientation.
            if (Dot(L(p.vel), c) < 0.0f) m = sA;
        }
        for (int i = 0; i < 16; ++i) sMatrix[i] = m[i];
        if (e.subKind == 2) Scale(sMatrix, 2.0f, 2.0f, 2.0f);
        if (e.subKind == 3) Scale(sMatrix, 1.25f, 1.25f, 1.25f);
        const u32 slot = EmitMatrixSlots(1);
        // Without a matrix slot this particle is left out and the others are still tried.
        if (slot == 0) continue;
        func_80056C2C(GameWord(sMatrix), slot, rel.x, rel.y, rel.z);
        EmitCommand(kMatrixLoad, slot);
        // Each sprite frame has its own four vertices, 64 bytes in all, so the frame number picks
        // the part of the sheet.
        EmitCommand(kVertices4, GameWord(D_8015D178) + u32(frame) * 64);
        EmitCommand(kQuad0, kQuad1);
    }
    EmitCommand(kPipeSync, 0);
}

}  // namespace

extern "C" {

s32 func_8012CE18(u32 rowWord) {
    FlashObjectRow& row = *GamePtr<FlashObjectRow>(rowWord);
    // The row length is returned even when nothing is created, so the caller can step on to the
    // next row.
    if ((row.layouts & D_80091FD0) == 0 || D_80173C28 >= 2) return kRowLength;
    const u32 object = func_800978BC(s32(sizeof(FlashLight)));
    if (object == 0) return kRowLength;
    D_8016B688 = func_800ABD7C(kFlashTexture);
    FlashLight& f = Flash(object);
    f.id = ++D_8015D170;
    f.h.update = CodeWord(&func_8012CFAC);
    f.h.draw = CodeWord(&func_8012D1BC);
    f.h.flags |= OBJ_DEFERRED | OBJ_ALL_VIEWS;
    if (D_80091FCC != 0) {
        // Mirrors x in the row itself; the position and axis below are read from the row
        // afterwards.
        row.pos[0] = -row.pos[0];
        row.axis[0] = s16(-row.axis[0]);
    }
    const Vec3 axis{f32(row.axis[0]), f32(row.axis[1]), f32(row.axis[2])};
    // Rows always give an axis.
    S(f.up, (-1.0f / Length(axis)) * axis);
    for (int c = 0; c < 3; ++c) f.h.pos[c] = f32(row.pos[c]);
    f.flashes = 0;
    f.lastSeen = kNeverSeen;
    f.rollFrame = kNeverSeen;
    f.brightness = 0;
    f.fade = 0;
    f.mirror = 0;
    f.squash = 0;
    return kRowLength;
}

void func_8012CFAC(u32 self, u32 previous) {
    Flash(self).h.update = CodeWord(&func_8012CFBC);
    func_8012CFBC(self, previous);
}

void func_8012CFBC(u32 self, u32 /*previous*/) {
    FlashLight& f = Flash(self);
    FlashStep(f);
    for (s32 v = 0; v < D_8017C950 && v < 4; ++v) {
        // Keeps the view fading with the light between draws. Views claimed by another light are
        // left alone.
        if (u32(D_80090EA0[v].w300) == u32(f.id)) D_80090EA0[v].whiteness = f.brightness;
    }
}

void func_8012D1BC(u32 viewWord, u32 self, s32 /*parity*/) {
    ViewRecord& v = *GamePtr<ViewRecord>(viewWord);
    FlashLight& f = Flash(self);
    const Vec3 camera = L(v.pos), at = L(f.h.pos);
    const Vec3 d = camera - at;
    const f32 d2 = Dot(d, d);
    const f32 far = f32(v.farDistance);
    const bool named = u32(v.w300) == u32(f.id);
    // Out of view means beyond about 97.5% of the far distance, or not in front of the camera.
    // With far = 1000 the limit is about 975.
    const bool out = !(d2 < 0.95f * far * far) || Dot(d, L(v.lookAt) - camera) >= 0.0f;
    const bool lit = !out && f.brightness > 0;
    // Eleven commands from FlashCommands, the matrix and the end make 13; an unlit list needs only
    // its end.
    FlameList list(lit ? 13 : 1);
    f.h.displayList = list.Start();
    if (out) {
        // Only the light that claimed the view may release it, so another light's whiteness
        // survives.
        if (named) {
            v.w300 = s32(kNoLight);
            v.w304 = 2147483648.0f;
            v.whiteness = 0;
        }
        list.End();
        return;
    }
    if (lit) {
        // The height difference is dropped, so the flash turns towards the camera only
        // horizontally.
        Vec3 h{at.x - camera.x, 0.0f, at.z - camera.z};
        if (f.mirror != 0) h = -1.0f * h;
        func_80058294(GameWord(sOrient), h.x, h.y, h.z, f.up[0], f.up[1], f.up[2]);
        if (f.squash != 0) Scale(sOrient, 0.5f, 1.0f, 0.5f);
        const f32 rel[3] = {-d.x, -d.y, -d.z};
        if (list.Matrix(GameWord(sOrient), rel)) FlashCommands(list, f.brightness);
    }
    if (v.eventView == 0) f.lastSeen = Frame();
    // A brighter light takes the view over, while the light already named refreshes its values
    // even as it fades.
    if (named || f.brightness > v.whiteness) {
        v.w300 = f.id;
        v.w304 = d2;
        v.whiteness = f.brightness;
    }
    list.End();
}

s32 func_8012D5E0(u32 rowWord) {
    FlashObjectRow& row = *GamePtr<FlashObjectRow>(rowWord);
    if ((row.layouts & D_80091FD0) == 0 || D_80173C28 >= 2) return kRowLength;
    const u32 object = func_800978BC(s32(sizeof(ParticleEmitter)));
    if (object == 0) return kRowLength;
    ParticleEmitter& e = Emitter(object);
    const u32 s = row.subKind;
    if (s < u32(kSubKinds)) {
        D_8016B690[s] = func_800ABD7C(kFirstSheet + s);
        e.subKind = s32(s);
    } else {
        // Not a kind the game knows: the emitter stays idle and unseen.
        e.subKind = kSubKinds;
    }
    e.h.update = CodeWord(&func_8012D818);
    e.h.draw = CodeWord(&func_8012E408);
    e.h.flags |= OBJ_ALL_VIEWS;
    if (D_80091FCC != 0) {
        row.pos[0] = -row.pos[0];
        row.axis[0] = s16(-row.axis[0]);
    }
    for (int c = 0; c < 3; ++c) e.h.pos[c] = f32(row.pos[c]);
    S(e.dir, SafeUnit({f32(row.axis[0]), f32(row.axis[1]), f32(row.axis[2])}));
    e.lastSeen = kNeverSeen;
    for (EmitterParticle& p : e.particles) {
        p = EmitterParticle{};
        S(p.pos, L(e.h.pos));
    }
    return kRowLength;
}

void func_8012D818(u32 self, u32 /*previous*/) {
    ParticleEmitter& e = Emitter(self);
    // Finds the up direction once, on the first update, and then hands over; particles start
    // moving with the update after it.
    e.h.update = CodeWord(&func_8012D8BC);
    func_8004EF78(GameWord(e.h.pos), GameWord(&sTracker), 1);
    func_800F1604(GameWord(&sTracker), GameWord(e.h.pos), GameWord(sDown));
    const Vec3 down = L(sDown);
    // The route's down vector is never zero.
    S(e.up, (-1.0f / Length(down)) * down);
}

void func_8012D8BC(u32 self, u32 /*previous*/) {
    ParticleEmitter& e = Emitter(self);
    const f32 ticks = f32(D_8017CC58);
    const bool seen = e.lastSeen >= Frame() - 6;
    const bool circling = e.subKind == 2 || e.subKind == 3;
    const bool sprayed = e.subKind == 0 || e.subKind == 1;
    for (s32 k = 0; k < kEmitterParticles; ++k) {
        EmitterParticle& p = e.particles[k];
        if (circling && seen) Circle(e, p, k, ticks);
        // Sprayed particles live out their age even when nobody looks, whereas circling ones stand
        // still until seen again.
        if (sprayed && p.age > 0.0f) Spray(e, p, ticks);
    }
    if (seen && sprayed) Birth(e);
}

void func_8012E408(u32 viewWord, u32 self, s32 /*parity*/) {
    const ViewRecord& v = *GamePtr<ViewRecord>(viewWord);
    ParticleEmitter& e = Emitter(self);
    // The sub-kind test keeps the idle value 4 out of the sheet table, and a racer is needed
    // because DrawParticles takes its up vector from the racer's tracker.
    if (v.eventView != 0 || v.racer == 0 || e.subKind < 0 || e.subKind >= kSubKinds) return;
    const Vec3 camera = L(v.pos);
    const Vec3 d = camera - L(e.h.pos);
    const f32 d2 = Dot(d, d);
    const f32 far = f32(v.farDistance);
    const f32 far2 = far * far;
    if (!(d2 < 5.0f * far2) || !(Dot(d, L(v.lookAt) - camera) < 0.0f)) return;
    if (d2 < 1.5f * far2) DrawParticles(v, e);
    // Drawing ends at about 1.22 times the far distance, but spray kinds count as seen up to about
    // 2.24 and circling ones up to 1.41, so particles are already moving when they come into
    // range.
    if (d2 < 2.0f * far2 || e.subKind < 2) e.lastSeen = Frame();
}

}  // extern "C"
