// The scene draw pass: a scene's visible channels, in element order, into the
// frame's list. The scene camera sets the projection and fog everything after
// it uses; lights, sky, bikes and riders follow, then the dressing and the
// wrapped level objects. In world mode the race view is the camera and the
// elements are moved into the race world.
#include <cstring>
#include <initializer_list>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/draw/scene_pass.h"
#include "game/track/track.h"
#include "port/ultra/mtx.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

using namespace scenepass;

namespace {

// Turns a list of channels into draw commands. func_800A6064 clears the pass's shared state, then
// hands channels to the function for their element. The camera fills D_8018D610 and two
// projections, one seen from the eye and one from the origin; light elements only fill byte slots,
// which the first element to be placed sends as one set through func_800A194C. A drawn bike leaves
// its channel in D_8018D644 for the dressing after it. The list must therefore run camera, lights,
// sky, bikes, then dressing.
constexpr f32 kNear = 160.0f, kFar = 20000.0f, kAspect = 1.33f;

SceneChannel& Channel(u32 word) { return *GamePtr<SceneChannel>(word); }
bool WorldMode() { return D_800B3328 != 0; }

// Light slot of element n (3 to 10): direction bytes, then colour bytes.
u8* LightSlot(s32 n) { return D_8018D658 + 6 * (n - 3); }

s8 DirectionByte(f32 d) {
    // 1.0 scales to 128 and is held to 127. The lower limit is -127, not -128, so that
    // func_800A15D0 can negate the byte without overflow.
    const s32 v = Zp2FloatToS32(d * 128.0f);
    return s8(v < -127 ? -127 : (v > 127 ? 127 : v));
}

void Cross(const f32* a, const f32* b, f32* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void TwoCycle() { EmitCommand(kCycleType, kTwoCycle); }

void ClipRatioOne() {
    EmitCommand(0xDB040004, 1);
    EmitCommand(0xDB04000C, 1);
    EmitCommand(0xDB040014, 0xFFFF);
    EmitCommand(0xDB04001C, 0xFFFF);
}

// The three part lists of a bike about their pivots.
void BikeParts(const VehicleModel& m, u32 slots) {
    const f32* a = m.frontPoint;
    const f32* b = m.rearPoint;
    // The first matrix moves the midpoint of the pivots to the origin and stays on for both parts;
    // each part's own move is pushed and popped, so the second does not inherit the first's. slots
    // must hold three matrices, 128 bytes apart.
    func_8007B820(GamePtr<void>(slots), -(a[0] + b[0]) * 0.5f, -(a[1] + b[1]) * 0.5f, -(a[2] + b[2]) * 0.5f);
    func_8007B820(GamePtr<void>(slots + 128), a[0], a[1], a[2]);
    func_8007B820(GamePtr<void>(slots + 256), b[0], b[1], b[2]);
    const auto call = [](u32 list) {
        if (list != 0) EmitCommand(kCallList, list);
    };
    EmitCommand(kMultiply, slots);
    call(m.kind);
    EmitCommand(kMultiplyPush, slots + 128);
    call(m.parts[0]);
    EmitCommand(kPop, 64);
    EmitCommand(kMultiplyPush, slots + 256);
    call(m.parts[1]);
    EmitCommand(kPop, 64);
}

u32 BikeModel(s32 element) {
    if (element == 13) {
        const s32 bike = D_800B3320;
        return bike >= 0 && bike < 26 ? D_801822E0[bike] : 0;
    }
    if (element >= 14 && element <= 23) return D_801822E0[element - 14];
    return D_801822E0[0];
}

void WrappedDraw(s32 element, u32 channel) {
    switch (element) {
    case 67: func_8009FFEC(channel); break;
    case 68:
    case 72: func_800A01CC(channel); break;
    case 69: func_800A0B50(channel); break;
    case 70: func_800A0E2C(channel); break;
    case 71: func_800A08C8(channel); break;
    default: func_800A05BC(channel); break;
    }
}

}  // namespace

namespace scenepass {

void ReflectionTowards(const f32* target) {
    const u32 record = EmitLookAt();
    if (record == 0) return;
    f32 eye[3] = {D_8018D718, D_8018D71C, D_8018D720};
    // An element right at the eye would leave the look-at no direction.
    if (eye[0] == target[0] && eye[1] == target[1] && eye[2] == target[2]) {
        eye[0] -= D_8018D730;
        eye[1] -= D_8018D734;
        eye[2] -= D_8018D738;
    }
    static u32 sScratch[16];
    func_8007A6D8(sScratch, GamePtr<void>(record), eye[0], eye[1], eye[2], target[0], target[1], target[2],
                  D_8018D724, D_8018D728, D_8018D72C);
    EmitCommand(0xDC08000A, record);
    EmitCommand(0xDC08030A, record + 16);
}

}  // namespace scenepass

extern "C" {

void func_800A6064(u32 instance, u32 list, s32 count) {
    D_8018D654 = instance + offsetof(SceneInstance, lights);
    D_8018D630 = GamePtr<SceneInstance>(instance)->frame;
    EmitCommand(kPipeSync, 0);
    EmitCommand(kTexture, kTextureOn);
    EmitCommand(kTextureLut, kLutRgba16);
    TwoCycle();
    EmitCommand(ClearGeometry(kZBuffer | kShade | kCullFront | kCullBack | kFog | kLighting | kTexGen |
                              kTexGenLinear | kLod | kSmooth),
                0);
    EmitCommand(kGeometrySet, kPassGeometry);
    // The light slots outlast the pass, so old lights are cleared, and element 3's colour starts
    // white so a scene without that element still has full ambient light.
    std::memset(D_8018D658, 0, sizeof D_8018D658);
    LightSlot(3)[3] = LightSlot(3)[4] = LightSlot(3)[5] = 255;
    // 0 makes the next func_800A194C that places something send this pass's lights.
    D_8018D688 = 0;
    D_8018D644 = 0;

    const u32* channels = GamePtr<const u32>(list);
    bool camera = false;
    for (s32 i = 0; i < count; ++i) {
        const u32 ch = channels[i];
        const s32 n = Channel(ch).element;
        // A number out of range ends the whole pass, so the channels after it are not drawn
        // either.
        if (n < 0 || n > 73) return;
        if (n == 1) {
            func_800A1C30(ch);
            camera = camera || !WorldMode();
        } else if (n >= 3 && n <= 10) {
            func_800A21F8(ch);
        } else if (n == 11) {
            func_800A252C(ch);
            if (camera && i + 1 < count) ClipRatioOne();
        } else if (n == 12) {
            func_800A275C(ch);
        } else if ((n >= 13 && n <= 23) || n == 39) {
            func_800A2E78(ch);
        } else if (n >= 24 && n <= 34) {
            func_800A343C(ch);
        } else if (n == 42) {
            func_800A5888(ch);
        } else if (n >= 35 && n <= 66) {
            // 39 and 42 fall in this range too but are taken by the tests before it, so the order
            // of the tests matters.
            func_800A3F28(ch);
        } else if (n >= 67) {
            WrappedDraw(n, ch);
        }
    }
}

void func_800A1C30(u32 channel) {
    if (WorldMode()) return;
    SceneChannel& ch = Channel(channel);
    const s32 p3 = ch.params[3];
    D_8018D61C = ch.params[0];
    D_8018D620 = ch.params[1];
    D_8018D624 = ch.params[2];
    if (D_800B3324 != 0) {
        GamePtr<void(s32, s32, s32)>(D_800B3324)(ch.params[0], ch.params[1], ch.params[2]);
        // The called code may leave another cycle type, so the one the pass expects is set again.
        EmitCommand(kPipeSync, 0);
        TwoCycle();
    }
    f32 eye[3], target[3];
    for (int i = 0; i < 3; ++i) {
        eye[i] = ch.pos[i];
        target[i] = ch.pos[i] + ch.dir[i];
    }
    if (ch.stateKind == 3) {
        for (int i = 0; i < 3; ++i) {
            // Eye and target move by the same amount, so the view shifts without turning: a random
            // value of 224 gives 96 / 192, or 0.5.
            const f32 shake = f32(func_80058940(256) - 128) / 192.0f;
            eye[i] += shake;
            target[i] += shake;
        }
    }
    const f32* up = ch.up;
    D_8018D718 = eye[0], D_8018D71C = eye[1], D_8018D720 = eye[2];
    D_8018D724 = up[0], D_8018D728 = up[1], D_8018D72C = up[2];
    D_8018D730 = target[0], D_8018D734 = target[1], D_8018D738 = target[2];

    ViewRecord& v = D_8018D3E8;
    // View records hold places negated with the last two parts exchanged; up is exchanged but
    // keeps its sign.
    v.pos[0] = -eye[0], v.pos[1] = -eye[2], v.pos[2] = -eye[1];
    v.lookAt[0] = -target[0], v.lookAt[1] = -target[2], v.lookAt[2] = -target[1];
    v.up[0] = up[0], v.up[1] = up[2], v.up[2] = up[1];
    v.farDistance = 0x4000;
    v.racer = 0;
    v.fov = ch.scale * 33.0f;
    v.w180 = 996 - p3;
    // Set before matrix room is asked for, so later elements get this view even when no new
    // projection could be made.
    D_8018D610 = GameWord(&D_8018D3E8);

    // Without matrix room the list keeps the projection it had.
    const u32 slots = EmitMatrixSlots(2);
    if (slots == 0) return;
    static u32 sProjection[16], sLook[16];
    u16 norm = 0;
    func_8007B118(sProjection, &norm, v.fov, kAspect, kNear, kFar, 1.0f);
    func_8007A210(sLook, -eye[0], eye[1], -eye[2], -target[0], target[1], -target[2], up[0], -up[1], up[2]);
    func_8007AC38(sLook, sProjection, GamePtr<void>(slots));
    D_8018D614 = slots;
    // The same look from the origin, for the sky and for drawing that gives places relative to the
    // eye, such as the glows.
    func_8007A210(sLook, 0.0f, 0.0f, 0.0f, -ch.dir[0], -ch.dir[2], -ch.dir[1], up[0], up[2], up[1]);
    func_8007AC38(sLook, sProjection, GamePtr<void>(slots + 128));
    D_8018D618 = slots + 128;
    std::memcpy(v.viewMatrix[D_80091E70 != 0 ? 1 : 0], GamePtr<void>(D_8018D618), 64);

    EmitCommand(0xDB0E0000, norm);
    EmitCommand(kLoadProjection, D_8018D614);
    // Adding 4 keeps the divisor above 0 when p3 is 0 and the results within 16 bits: p3 of 0
    // gives 32000 and -31744, and 124 gives 1000 and -744.
    const s32 multiplier = 128000 / (p3 + 4);
    const s32 offset = -(126976 - 256 * p3) / (p3 + 4);
    EmitCommand(0xDB080000, u32(multiplier) << 16 | (u32(offset) & 0xFFFF));
    EmitCommand(0xF8000000, Rgba(ch.params[0], ch.params[1], ch.params[2], 255));
}

void func_800A21F8(u32 channel) {
    const SceneChannel& ch = Channel(channel);
    u8* slot = LightSlot(ch.element);
    const f32 phase = ch.roll * 3.1415927f / 45.0f;
    const f32 frame = f32(D_8018D630);
    f32 b = 1.0f;
    // scale picks the behaviour: about 1 is steady, above it the light switches on and off, below
    // it the light swells smoothly. 2 and 0.5 both advance the angle by 1/8 a frame, and a roll of
    // 45 shifts it by half a turn.
    if (ch.scale > 1.001f) {
        b = func_8007B5A8(phase + ch.scale * frame / 16.0f) > 0.0f ? 1.0f : 0.0f;
    } else if (ch.scale < 0.999f) {
        b = (func_8007B5A8(phase + frame / ch.scale / 16.0f) + 1.0f) / 2.0f;
    }
    // Element 3 is the ambient light, so its direction bytes stay 0.
    if (ch.element != 3)
        for (int i = 0; i < 3; ++i) slot[i] = u8(DirectionByte(ch.dir[i]));
    for (int i = 0; i < 3; ++i) slot[3 + i] = u8(Zp2FloatToS32(f32(ch.params[i]) * b));
}

void func_800A15D0() {
    LightSet& set = *GamePtr<LightSet>(D_8018D654 + (D_80091E70 != 0 ? 1u : 0u) * sizeof(LightSet));
    const u8* ambient = LightSlot(3) + 3;
    for (int i = 0; i < 3; ++i) set.ambient[i] = set.ambientCopy[i] = ambient[i];
    const bool world = WorldMode();
    for (int l = 0; l < 7; ++l) {
        const u8* slot = LightSlot(4 + l);
        const s8 dx = s8(slot[0]), dy = s8(slot[1]), dz = s8(slot[2]);
        auto& light = set.light[l];
        for (int i = 0; i < 3; ++i) light.colour[i] = light.colourCopy[i] = slot[3 + i];
        if (world) {
            light.dir[0] = D_80091FCC != 0 ? s8(-dx) : dx;
            light.dir[1] = dz;
            light.dir[2] = s8(-dy);
        } else {
            // func_800A194C negates the second column of its matrix in the same way.
            light.dir[0] = dx;
            light.dir[1] = s8(-dy);
            light.dir[2] = dz;
        }
    }
    const u32 record = GameWord(&set);
    EmitCommand(0xDB020000, 0xA8);  // seven lights
    for (u32 i = 0; i < 7; ++i) EmitCommand(0xDC08060A + 0x300 * i, record + 8 + 16 * i);
    EmitCommand(0xDC081B0A, record);  // the ambient as the eighth
    // Light elements met after this point change their slots but are not sent again by
    // func_800A194C in this pass.
    D_8018D688 = 1;
}

s32 func_800A194C(u32 channel) {
    const SceneChannel& ch = Channel(channel);
    const u32 slot = EmitMatrixSlots(1);
    f32 p[3] = {ch.pos[0], ch.pos[1], ch.pos[2]};
    f32 d[3] = {ch.dir[0], ch.dir[1], ch.dir[2]};
    f32 u[3] = {ch.up[0], ch.up[1], ch.up[2]};
    f32 row3[3] = {-p[0], p[1], -p[2]};
    if (WorldMode()) {
        f32 x = p[0] + D_8018D634;
        const f32 y = p[1] + D_8018D63C;
        const f32 z = -p[2] - D_8018D638;
        if (D_80091FCC != 0) {
            // Mirrors x about the view: seen from 10, a place at 14 moves to 6.
            x = 2.0f * GamePtr<const ViewRecord>(D_8018D610)->pos[0] - x;
            d[0] = -d[0];
            u[0] = -u[0];
        }
        // Compared as squares to avoid a root; a channel dropped here has still used its matrix
        // slot.
        if (x * x + z * z + y * y > D_8018D640 * D_8018D640) return 0;
        // The old second parts are kept, since the next assignments overwrite them before they are
        // needed.
        const f32 d1 = d[1], u1 = u[1];
        d[1] = -d[2], d[2] = d1;
        u[1] = -u[2], u[2] = u1;
        row3[0] = -x, row3[1] = z, row3[2] = -y;
    }
    // No room in the pool: drawn as culled.
    if (slot == 0) return 0;
    // Sending the lights this late lets the light elements earlier in the list count.
    if (D_8018D688 == 0) func_800A15D0();
    f32 s[3];
    Cross(d, u, s);
    func_8007AC98(&s[0], &s[1], &s[2]);
    const f32 k = ch.scale;
    f32 m[4][4] = {{s[0] * k, -s[1] * k, s[2] * k, 0.0f},
                   {u[0] * k, -u[1] * k, u[2] * k, 0.0f},
                   {d[0] * k, -d[1] * k, d[2] * k, 0.0f},
                   {row3[0], row3[1], row3[2], 1.0f}};
    func_8007A758(m, GamePtr<void>(slot));
    EmitCommand(kLoadModelView, slot);
    return 1;
}

void func_800A252C(u32 channel) {
    const SceneChannel& ch = Channel(channel);
    if (!(ch.scale > 0.01f)) return;
    const f32 fov = GamePtr<const ViewRecord>(D_8018D610)->fov;
    // 255 leaves the part out; otherwise 255 less the value is scaled: 55 at scale 0.5 gives 100.
    if (ch.params[1] != 255)
        func_800AAEFC(ch.params[0], Zp2FloatToS32(ch.scale * f32(255 - ch.params[1])), GameWord(D_8017C968),
                      D_8018D610, D_8018D61C, D_8018D620, D_8018D624, 0, 0, fov);
    EmitCommand(kLoadProjection, D_8018D618);
    if (ch.params[3] != 255)
        func_800AAFD0(ch.params[2], Zp2FloatToS32(f32(255 - ch.params[3]) * ch.scale), D_8018D610, D_8018D61C,
                      D_8018D620, D_8018D624, 0, 0, fov);
    // The two calls may change draw state, so the pass's own settings and projection are put back.
    EmitCommand(kPipeSync, 0);
    EmitCommand(kTexture, kTextureOn);
    TwoCycle();
    EmitCommand(kTextureLut, kLutRgba16);
    EmitCommand(kRenderMode, kOpaqueRender);
    EmitCommand(kGeometrySet, kPassGeometry);
    EmitCommand(kLoadProjection, D_8018D614);
}

void func_800A275C(u32) {}

void func_800A2E78(u32 channel) {
    SceneChannel& ch = Channel(channel);
    const u32 parts = EmitMatrixSlots(3);
    const u32 model = BikeModel(ch.element);
    f32 saved[4] = {ch.scale, ch.pos[0], ch.pos[1], ch.pos[2]};
    const bool shakes = ch.element == 39;
    if (shakes) {
        // The shake grows with the distance of scale from 1: scale 3 gives 0.02, and a random
        // value of 228 then moves a part by 2.
        const f32 j = (ch.scale < 1.0f ? 1.0f - ch.scale : ch.scale - 1.0f) * 0.01f;
        for (f32& v : ch.pos) v += f32(func_80058940(256) - 128) * j;
        ch.scale = 1.0f;
    }
    // Without room for the three part matrices the bike is not drawn, and D_8018D644 keeps its
    // earlier value.
    const s32 drawn = parts != 0 ? func_800A194C(channel) : 0;
    // Put back even when culled: a static channel would keep the shaken place.
    if (shakes) {
        ch.scale = saved[0];
        for (int i = 0; i < 3; ++i) ch.pos[i] = saved[1 + i];
    }
    if (drawn == 0) return;
    D_8018D644 = channel;
    // Taken after the shake is undone, so the exhaust follows the resting place.
    for (int i = 0; i < 3; ++i) D_8018D648[i] = ch.pos[i];
    if (model == 0) return;
    ReflectionTowards(ch.pos);
    if (const u32 empty = EmitData(8)) {
        u32* end = GamePtr<u32>(empty);
        end[0] = kEndList;
        end[1] = 0;
        // Model lists that call through these segments then run an empty list; without room for it
        // the segments keep what they had.
        for (u32 segment : {4u, 6u, 7u, 8u}) EmitCommand(0xDB060000 | segment << 2, empty);
    }
    EmitCommand(kRenderMode, kOpaqueRender);
    EmitCommand(kOpaqueCombine0, kOpaqueCombine1);
    BikeParts(*GamePtr<const VehicleModel>(model), parts);
}

void func_800A343C(u32 channel) {
    const SceneChannel& ch = Channel(channel);
    if (func_800A194C(channel) == 0) return;
    const u32 turn = EmitMatrixSlots(1);
    if (turn == 0) return;
    func_8007BA28(GamePtr<void>(turn), 180.0f, 180.0f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f);
    EmitCommand(kMultiply, turn);
    EmitCommand(kPipeSync, 0);
    EmitCommand(kCycleType, kOneCycle);
    EmitCommand(kTextureLut, kLutRgba16);
    EmitCommand(kGeometrySet, kLighting | kCullBack);
    EmitCommand(kRenderMode, 0x00552078);
    EmitCommand(0xFC127E24, 0xFFFFF3F9);
    // Element 24 follows the current bike, 15 giving row 2, while 25 to 34 give rows 0 to 9.
    const s32 row = ch.element == 24 ? D_800B3320 % 13 : ch.element - 25;
    if (ch.stateKind == 0) {
        func_800AE674(row, 5, 0, -1);
    } else {
        const s32 animation = func_800A1030(ch.stateKind);
        // Animation 0 means nothing to show, so the rider is left out.
        if (animation != 0) func_800AE674(row, animation, ch.animClock, -1);
    }
    EmitCommand(kPipeSync, 0);
    // The rider is drawn in one-cycle mode; what follows expects two.
    TwoCycle();
}

}  // extern "C"
