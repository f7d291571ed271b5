// The scripted scene player: a script bound to an instance of 24 channels,
// each moving one scene element along its curves frame by frame, oriented,
// rolled and scaled, and handed to the draw pass sorted by element number.
#include <cstdio>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "port/log/log.h"
#include "port/romdata/tables.h"
#include "port/ultra/mtx.h"

namespace {

// Plays a bound script over a fixed set of channels, from binding through stepping to the sorted
// hand-over for drawing. func_8009E098 binds a script and expects an instance that func_8009DC54
// has cleared at some point, since slot choice reads element and idle values left by earlier use.
// func_8009E3E4 advances frame and fraction and has StepChannels move the active channels.
// func_8009EDA8 then works out visibility, scale, direction and roll for that same frame and
// fraction. A channel keeps its element number while inactive, which lets a later bind take over
// the same slot.
SceneInstance& Instance(u32 word) { return *GamePtr<SceneInstance>(word); }
SceneChannel& Channel(u32 word) { return *GamePtr<SceneChannel>(word); }

const SceneKey& Key(const SceneChannel& ch, s32 frame) { return GamePtr<const SceneKey>(ch.keys)[frame]; }
const SceneSegment& Segment(const SceneChannel& ch, u32 n) { return GamePtr<const SceneSegment>(ch.segments)[n]; }
const SceneCurve& Curve(const SceneChannel& ch, u32 n) { return GamePtr<const SceneCurve>(ch.curves)[n]; }

// Control points are fixed point with 8 fraction bits, so 384 becomes 1.5. They come out as four
// consecutive xyz triples.
void Points(const s32 (*control)[3], f32* out) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) out[3 * i + j] = f32(control[i][j]) / 256.0f;
}

void CurveAt(const s32 (*control)[3], f32 t, f32* out) {
    f32 p[12];
    Points(control, p);
    func_8009F11C(t, p, out);
}

// The key's segment number also picks the curve, and positionT has 16 fraction bits: 0x8000 is
// halfway along it.
void KeyPosition(const SceneChannel& ch, const SceneKey& key, f32* out) {
    CurveAt(Curve(ch, key.segment).position, f32(key.positionT) / 65536.0f, out);
}

// Direction has a parameter of its own, so the aim can run along its curve at another pace than
// the position.
void KeyDirection(const SceneChannel& ch, const SceneKey& key, f32* out) {
    CurveAt(Curve(ch, key.segment).direction, f32(key.directionT) / 65536.0f, out);
}

f32 Length2(const f32* v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

void Blend(const f32* a, const f32* b, f32 fraction, f32* out) {
    for (int i = 0; i < 3; ++i) out[i] = (1.0f - fraction) * a[i] + fraction * b[i];
}

// The channel's position on this frame, as another channel aiming at it sees it.
void PositionNow(const SceneChannel& ch, s32 frameA, s32 frameB, f32 fraction, f32* out) {
    // Without keys the channel stands at the first control point of curve 0, whatever the frames
    // are.
    if (ch.keys == 0) {
        const s32(*p)[3] = Curve(ch, 0).position;
        for (int i = 0; i < 3; ++i) out[i] = f32(p[0][i]) / 256.0f;
        return;
    }
    // Worked out from the curves instead of read from ch.pos, so the answer does not depend on
    // whether that channel was stepped yet.
    f32 a[3], b[3];
    KeyPosition(ch, Key(ch, frameA), a);
    KeyPosition(ch, Key(ch, frameB), b);
    Blend(a, b, fraction, out);
}

// Stays on the last frame: of 10 frames, both 8 and 9 give 9, so the blend never reads a key past
// the array.
s32 NextFrame(const SceneInstance& in) {
    const u32 next = u32(in.frame) + 1, last = u32(in.frameCount) - 1;
    return s32(next < last ? next : last);
}

// Scripts come from the ROM, so every array a channel reads is checked
// against game memory once, at bind; what fails is said once per script.
void Say(u32 script, const char* reason) {
    // A ring of the last 32 scripts reported; one more replaces the oldest. Script 0 would match
    // an unused entry and stay silent, but func_8009E098 returns before that can happen.
    static u32 sSaid[32];
    static u32 sNext = 0;
    for (u32 s : sSaid)
        if (s == script) return;
    sSaid[sNext++ % 32] = script;
    zp2_log("[zp2] scene script %08X: %s\n", script, reason);
}

// The sum is 64-bit so that a large offset from a script cannot wrap round to a low address and
// pass.
bool Inside(u64 at, u64 bytes) { return at + bytes <= u64(GameWord(zp2_image_end)); }

const char* ChannelFault(u32 script, const SceneChannelHeader& h, u32 frameCount) {
    const u64 segments = u64(script) + h.segments, curves = u64(script) + h.curves;
    // Even a channel without keys reads segment 0 and curve 0, so one record of each has to be
    // there.
    if (!Inside(segments, sizeof(SceneSegment)) || !Inside(curves, sizeof(SceneCurve)))
        return "a channel's segments or curves lie outside game memory; channel dropped";
    // Must agree with SetUpChannel, which ignores the key offset below two keys.
    if (h.keyCount < 2) return nullptr;
    const u64 keys = u64(script) + h.keys;
    // Keys are indexed by frame, so the frame count and not keyCount gives the length of the
    // array.
    if (!Inside(keys, u64(frameCount) * sizeof(SceneKey))) return "a channel's keys lie outside game memory; channel dropped";
    const SceneKey* key = GamePtr<const SceneKey>(u32(keys));
    for (u32 f = 0; f < frameCount; ++f) {
        // Segment 3, for instance, needs five segment records and four curves.
        const u64 n = key[f].segment;
        // A key reads its segment, the record after it and its curve.
        if (!Inside(segments, (n + 2) * sizeof(SceneSegment)) || !Inside(curves, (n + 1) * sizeof(SceneCurve)))
            return "a key's segment or curve lies outside game memory; channel dropped";
    }
    return nullptr;
}

void SetUpChannel(u32 script, const SceneChannelHeader& h, u32 frameCount, SceneChannel& ch) {
    ch.active = 1;
    ch.element = s16(h.element);
    ch.keyCount = h.keyCount;
    ch.idle = 0;
    for (int i = 0; i < 4; ++i) ch.params[i] = h.params[i];
    ch.segments = script + h.segments;
    ch.curves = script + h.curves;
    // A zero here marks the channel as keyless; stepping and orientation test this and not
    // keyCount.
    ch.keys = h.keyCount >= 2 ? script + h.keys : 0;
    ch.dir[0] = 0.0f;
    ch.dir[1] = -1.0f;
    ch.dir[2] = 0.0f;
    if (ch.keys == 0) {
        PositionNow(ch, 0, 0, 0.0f, ch.pos);
        for (int i = 0; i < 3; ++i) ch.prevPos[i] = ch.pos[i];
        return;
    }
    // The start is the beginning of curve 0, not the position of key 0.
    CurveAt(Curve(ch, 0).position, 0.0f, ch.pos);
    // The console read the key of frame 1 even in a one-frame scene, past the
    // key array; the last key stands in for it.
    f32 second[3];
    KeyPosition(ch, Key(ch, frameCount > 1 ? 1 : 0), second);
    // The previous position mirrors the second frame's about the start: with 10 now and 12 next it
    // is 8, so the first movement already points the way the channel is about to go.
    for (int i = 0; i < 3; ++i) ch.prevPos[i] = 2.0f * ch.pos[i] - second[i];
    f32 step[3];
    for (int i = 0; i < 3; ++i) step[i] = ch.pos[i] - ch.prevPos[i];
    // A squared length, so steps under about 0.03 units are ignored and the default direction
    // stays instead of a near-zero vector.
    if (Length2(step) > 0.001f)
        for (int i = 0; i < 3; ++i) ch.dir[i] = step[i];
}

enum Choice { kNone, kReused, kEvicted, kEmpty };

// Picks among inactive slots only. SetUpChannel marks the slot active before the next header is
// handled, so one bind cannot give a slot out twice. chosen is written only when a slot is found.
Choice ChooseChannel(SceneInstance& in, s16 element, s32& chosen) {
    for (s32 i = 0; i < kSceneChannels; ++i) {
        const SceneChannel& ch = in.channels[i];
        if (ch.active == 0 && ch.element == element) return chosen = i, kReused;
    }
    // A slot idle for nine steps or more goes before an empty one is used; at eight it is still
    // kept for its element.
    for (s32 i = 0; i < kSceneChannels; ++i) {
        const SceneChannel& ch = in.channels[i];
        if (ch.active == 0 && ch.element >= 0 && ch.idle > 8) return chosen = i, kEvicted;
    }
    for (s32 i = 0; i < kSceneChannels; ++i) {
        const SceneChannel& ch = in.channels[i];
        if (ch.active == 0 && ch.element == -1) return chosen = i, kEmpty;
    }
    // Reached when the inactive slots all hold other elements that went idle too recently; the
    // caller then skips the header.
    return kNone;
}

// The frame step of every channel on the current frame.
void StepChannels(SceneInstance& in) {
    const s32 frameB = NextFrame(in);
    for (SceneChannel& ch : in.channels) {
        if (ch.active == 0) {
            // Saturates: the console's count wrapped, making a long-idle slot look fresh.
            if (ch.element >= 0 && ch.idle < 0xFFFF) ch.idle += 1;
            continue;
        }
        const SceneSegment& seg = Segment(ch, ch.keys != 0 ? Key(ch, in.frame).segment : 0);
        // Fires only on the exact start of the segment's first frame. Later fractional steps
        // inside that frame have a nonzero fraction and do not repeat it.
        const s32 trigger = (u32(in.frame) == seg.firstFrame && in.fraction == 0.0f) ? seg.trigger : 0;
        // Called before the position moves, so it sees the channel where the step before left it.
        func_800A11EC(ch.element, GameWord(&ch), seg.stateKind, trigger);
        func_8009E140(GameWord(&ch), in.frame, frameB, in.fraction);
    }
}

}  // namespace

extern "C" {

void func_8009DC54(u32 instance) {
    SceneInstance& in = Instance(instance);
    in.script = 0;
    in.frame = 0;
    in.fraction = 0.0f;
    in.frameCount = 0;
    in.channelCount = 0;
    for (SceneChannel& ch : in.channels) {
        ch.active = 0;
        // -1 is what ChooseChannel takes for an empty slot. func_800A1028 is not called here for
        // elements still held; func_8009EEFC does that.
        ch.element = -1;
        ch.keyCount = 0;
        ch.idle = 0;
        for (u8& p : ch.params) p = 0;
        ch.segments = ch.curves = ch.keys = 0;
    }
}

// The early returns leave the instance as it was, so a script that cannot be bound does not
// disturb the one playing.
void func_8009E098(u32 script, u32 instance) {
    if (script == 0) return;
    if (!Inside(script, sizeof(SceneScript))) {
        Say(script, "the header lies outside game memory; not bound");
        return;
    }
    const SceneScript& s = *GamePtr<const SceneScript>(script);
    // A frame count of 0 made "frame count - 1" the largest number: the scene
    // never ended and read keys past its array.
    if (s.frameCount == 0) {
        Say(script, "frame count 0; not bound");
        return;
    }
    SceneInstance& in = Instance(instance);
    in.script = script;
    in.frame = 0;
    in.fraction = 0.0f;
    in.frameCount = s32(s.frameCount);
    in.channelCount = s32(s.channelCount);
    // Only the active mark is dropped. Element and idle count survive, so ChooseChannel can match
    // the old slots with the new script's elements.
    for (SceneChannel& ch : in.channels) ch.active = 0;

    // Cannot go below zero, because the script header was found inside memory above.
    const u64 room = (u64(GameWord(zp2_image_end)) - script - sizeof(SceneScript)) / sizeof(SceneChannelHeader);
    u64 count = s.channelCount;
    if (count > room) {
        Say(script, "the channel headers run past game memory; those past it dropped");
        count = room;
    }
    const SceneChannelHeader* headers = GamePtr<const SceneChannelHeader>(script + sizeof(SceneScript));
    s32 taken = 0;
    // Dropped headers do not count as taken, so later ones can still fill the slots.
    for (u64 i = 0; i < count && taken < kSceneChannels; ++i) {
        const SceneChannelHeader& h = headers[i];
        if (const char* fault = ChannelFault(script, h, s.frameCount)) {
            Say(script, fault);
            continue;
        }
        s32 n = 0;
        const Choice choice = ChooseChannel(in, s16(h.element), n);
        if (choice == kNone) continue;
        SceneChannel& ch = in.channels[n];
        const u32 word = GameWord(&ch);
        // Has to come before SetUpChannel, which overwrites ch.element: the call needs the number
        // the slot held until now.
        if (choice == kReused) func_800A1028(ch.element, word, 0);
        if (choice == kEvicted) func_800A1028(ch.element, word, 1);
        SetUpChannel(script, h, s.frameCount, ch);
        // Follows SetUpChannel so that it gets the new element and a filled channel; the last
        // argument is 0 only when the same element carries on.
        func_800A0F84(ch.element, word, choice == kReused ? 0 : 1);
        ++taken;
    }
}

// Moves on by at most one frame per call. On the last frame it returns before StepChannels, so
// positions and idle counts stand still there.
void func_8009E3E4(u32 instance, f32 dt) {
    SceneInstance& in = Instance(instance);
    // Nothing bound (a cleared instance) has no frames to move through.
    if (in.frameCount == 0 || u32(in.frame) >= u32(in.frameCount) - 1) return;
    // With dt 0.5 the fraction goes 0.5, then reaches 1.0, which becomes the next frame at 0. Any
    // excess over 1.0 is dropped, not carried.
    in.fraction += dt;
    if (in.fraction >= 1.0f) {
        in.fraction = 0.0f;
        in.frame = s32(u32(in.frame) + 1);
    }
    StepChannels(in);
}

void func_8009E318(u32 instance, s32 frame, s32 restart) {
    SceneInstance& in = Instance(instance);
    if (restart != 0) {
        // Replays from frame 0 one whole frame at a time, so the triggers and movement of the
        // frames between happen as well. Steps past the end do nothing.
        func_8009E098(in.script, instance);
        for (s32 i = 0; i < frame; ++i) func_8009E3E4(instance, 1.0f);
        return;
    }
    if (in.script == 0) return;
    // Frames compare unsigned, as the advance's end test does.
    const u32 last = u32(in.frameCount) - 1, want = frame < 0 ? 0 : u32(frame);
    const u32 target = want < last ? want : last;
    if (target == 0) {
        // The console set frame -1 here, which no advance moves on from.
        in.frame = 0;
        in.fraction = 0.0f;
        StepChannels(in);
        return;
    }
    // Set one frame short, so that the advance lands on the target with fraction 0 and steps it:
    // for 40, frame 39 is set first.
    in.frame = s32(target - 1);
    in.fraction = 0.0f;
    func_8009E3E4(instance, 1.0f);
}

void func_8009E140(u32 channel, s32 frameA, s32 frameB, f32 fraction) {
    SceneChannel& ch = Channel(channel);
    // Done before the keyless return too, so a standing channel shows no movement.
    for (int i = 0; i < 3; ++i) ch.prevPos[i] = ch.pos[i];
    if (ch.keys == 0) return;
    f32 a[3], b[3];
    KeyPosition(ch, Key(ch, frameA), a);
    KeyPosition(ch, Key(ch, frameB), b);
    Blend(a, b, fraction, ch.pos);
    f32 step[3];
    for (int i = 0; i < 3; ++i) step[i] = ch.pos[i] - ch.prevPos[i];
    if (Length2(step) > 0.001f)
        for (int i = 0; i < 3; ++i) ch.dir[i] = step[i];
}

// Uses ch.pos, so the channel must have been stepped for the same frames and fraction. A nonzero
// target is the channel to look at.
void func_8009E5C0(u32 channel, u32 target, s32 frameA, s32 frameB, f32 fraction) {
    SceneChannel& ch = Channel(channel);
    const bool keyed = ch.keys != 0;
    const u32 segA = keyed ? Key(ch, frameA).segment : 0, segB = keyed ? Key(ch, frameB).segment : 0;
    const SceneSegment& a = Segment(ch, segA);
    // Scale and roll run from a segment's record to the one after it. A keyless channel takes the
    // same record twice and so keeps them constant.
    const SceneSegment& an = Segment(ch, keyed ? segA + 1 : segA);
    const SceneSegment& b = Segment(ch, segB);
    const SceneSegment& bn = Segment(ch, keyed ? segB + 1 : segB);
    // Frame A's segment alone decides. A hidden channel keeps its old scale, direction and roll.
    ch.visible = a.flags & 1;
    if (ch.visible == 0) return;

    const f32 f = fraction;
    const f32 tA = keyed ? f32(Key(ch, frameA).segmentPos) / 65536.0f : 0.0f;
    const f32 tB = keyed ? f32(Key(ch, frameB).segmentPos) / 65536.0f : 0.0f;
    // Blended first along each segment, then between the frames, with 4096 as 1.0. From 4096 to
    // 8192 at tA 0.5 gives 1.5; if frame B gives 2.0 and f is 0.5, the scale is 1.75.
    ch.scale = (1.0f - f) * ((1.0f - tA) * f32(a.scale) + tA * f32(an.scale)) / 4096.0f +
               f * ((1.0f - tB) * f32(b.scale) + tB * f32(bn.scale)) / 4096.0f;

    f32 aim[3];
    if (target != 0) {
        f32 there[3];
        PositionNow(Channel(target), frameA, frameB, fraction, there);
        for (int i = 0; i < 3; ++i) aim[i] = there[i] - ch.pos[i];
    } else if (keyed) {
        f32 da[3], db[3];
        KeyDirection(ch, Key(ch, frameA), da);
        KeyDirection(ch, Key(ch, frameB), db);
        Blend(da, db, f, aim);
    } else {
        // Without keys the second control point is read as a direction, not as a place.
        const s32(*p)[3] = Curve(ch, 0).position;
        for (int i = 0; i < 3; ++i) aim[i] = f32(p[1][i]) / 256.0f;
    }
    // Too short an aim, such as a target at the channel's own position, leaves the direction as it
    // was.
    if (Length2(aim) > 0.001f)
        for (int i = 0; i < 3; ++i) ch.dir[i] = aim[i];
    func_8009EFA0(ch.dir);

    // Tried in order until func_8009DB60 returns nonzero. A direction along one of these axes is
    // still perpendicular to the other two.
    static const f32 kReferences[3][3] = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    for (const auto& reference : kReferences)
        if (func_8009DB60(ch.up, reference, ch.dir) != 0) break;

    // 64 units are one degree. The loops below take whole turns off the larger end so that the
    // roll goes the short way: 350 to 10 becomes -10 to 10.
    f32 rA = f32(a.roll) / 64.0f, rAn = f32(an.roll) / 64.0f;
    f32 rB = f32(b.roll) / 64.0f, rBn = f32(bn.roll) / 64.0f;
    while (rA - rAn > 180.0f) rA -= 360.0f;
    while (rAn - rA > 180.0f) rAn -= 360.0f;
    while (rB - rBn > 180.0f) rB -= 360.0f;
    while (rBn - rB > 180.0f) rBn -= 360.0f;
    const f32 roll = (1.0f - f) * ((1.0f - tA) * rA + tA * rAn) + f * ((1.0f - tB) * rB + tB * rBn);
    f32 m[4][4];
    // The direction must be final by now, as the matrix is built from it. The roll goes in negated
    // but is stored with its own sign.
    func_8007B178(m, -roll, ch.dir[0], ch.dir[1], ch.dir[2]);
    func_8007A9C8(m, ch.up[0], ch.up[1], ch.up[2], &ch.up[0], &ch.up[1], &ch.up[2]);
    ch.roll = roll;
}

void func_8009EDA8(u32 instance) {
    SceneInstance& in = Instance(instance);
    const s32 frameB = NextFrame(in);
    // Element 1 aims at the first active channel of element 2. Without one this stays 0 and
    // element 1 uses its own direction.
    u32 camTarget = 0;
    for (SceneChannel& ch : in.channels)
        if (ch.active != 0 && ch.element == 2) {
            camTarget = GameWord(&ch);
            break;
        }
    u32 list[kSceneChannels];
    s32 count = 0;
    for (SceneChannel& ch : in.channels) {
        if (ch.active == 0) continue;
        func_8009E5C0(GameWord(&ch), ch.element == 1 ? camTarget : 0, in.frame, frameB, in.fraction);
        if (ch.visible != 0) list[count++] = GameWord(&ch);
    }
    // An exchange sort: equal element numbers keep their channel order.
    for (s32 pass = 0; pass + 1 < count; ++pass)
        for (s32 i = 0; i + 1 < count - pass; ++i)
            if (Channel(list[i]).element > Channel(list[i + 1]).element) {
                const u32 t = list[i];
                list[i] = list[i + 1];
                list[i + 1] = t;
            }
    // The list lives on this stack frame, so its address holds only for the length of the call.
    if (count > 0) func_800A6064(instance, GameWord(list), count);
}

// Takes inactive channels as well. Setting -1 afterwards makes a second call do nothing.
void func_8009EEFC(u32 instance) {
    for (SceneChannel& ch : Instance(instance).channels) {
        if (ch.element == -1) continue;
        func_800A1028(ch.element, GameWord(&ch), 1);
        ch.element = -1;
    }
}

}  // extern "C"
