// One carousel ring drawn: the page's hooks around each stage, the face disc
// and the band moved by the ring's angles and the page-change motion, and
// their vertices lit on the CPU into the copy this frame draws.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/frontend/framework.h"
#include "port/ultra/mtx.h"
#include "port/ultra/trig.h"

namespace {

using frontend::Menu;
using frontend::Page;

// What the draw sends the current page. The numbers do not give the order: kDrawBlock and
// kMovingLight come first, then the face goes kRingColour, kFaceBefore, kFaceAfterLights,
// kFacePictures, kFaceImages, kFaceText, kFaceDone, and the band kBandBefore, kWindow, kBandDone.
enum Message : s32 {
    kFaceAfterLights = 5,
    kFacePictures = 6,
    kFaceImages = 7,
    kFaceText = 8,
    kFaceDone = 9,
    kBandDone = 10,
    kFaceBefore = 11,
    kRingColour = 17,
    kDrawBlock = 19,
    kMovingLight = 21,
    kWindow = 23,
    kBandBefore = 27,
    kNoBand = 28,
};

constexpr s32 kMaxLights = 16, kFixedLights = 5;
constexpr u32 kLoadModelView = 0xDA380003, kLoadProjection = 0xDA380007;
constexpr u32 kCallList = 0xDE000000, kPrimColour = 0xFA000000, kPipeSync = 0xE7000000, kScissor = 0xED000000;
constexpr u32 kSetSegment = 0xDB060000;
constexpr u32 kDefaultColour = 0x0080A0FF;  // RGBA

using Mf = float[4][4];

void Identity(Mf m) {
    for (s32 i = 0; i < 4; ++i)
        for (s32 j = 0; j < 4; ++j) m[i][j] = i == j ? 1.0f : 0.0f;
}

// The product is built in a temporary, so out may be one of the inputs. Turn relies on this when
// it multiplies m into itself.
void Multiply(const Mf a, const Mf b, Mf out) {
    Mf t;
    for (s32 i = 0; i < 4; ++i)
        for (s32 j = 0; j < 4; ++j) {
            f32 s = 0.0f;
            for (s32 k = 0; k < 4; ++k) s += a[i][k] * b[k][j];
            t[i][j] = s;
        }
    std::copy(&t[0][0], &t[0][0] + 16, &out[0][0]);
}

// Row vectors: m then the rotation by degrees about axis 0 (X), 1 (Y) or 2 (Z).
void Turn(Mf m, s32 axis, f32 degrees) {
    const f32 a = degrees * kZp2DegToRad;
    const f32 s = std::sin(a), c = std::cos(a);
    Mf r;
    Identity(r);
    // The two axes the turn mixes, taken cyclically so that one formula serves all three. Axis 2
    // gives u = 0 and v = 1, so a positive angle carries X towards Y; axis 1 gives u = 2 and v =
    // 0, carrying Z towards X.
    const s32 u = (axis + 1) % 3, v = (axis + 2) % 3;
    r[u][u] = c;
    r[u][v] = s;
    r[v][u] = -s;
    r[v][v] = c;
    Multiply(m, r, m);
}

// Rotations about Z, Y and X, then the block's own, a uniform scale and a
// place; `direction` keeps the rotations alone for the normals.
void Place(Mf position, Mf direction, const f32 zyx[3], const f32 block[3], f32 scale, f32 x, f32 y, f32 z) {
    // With row vectors each Turn acts after those already in the matrix, so the order of these
    // calls is part of the result and cannot be shuffled.
    Identity(direction);
    Turn(direction, 2, zyx[0]);
    Turn(direction, 1, zyx[1]);
    Turn(direction, 0, zyx[2]);
    Turn(direction, 2, block[2]);
    Turn(direction, 1, block[1]);
    Turn(direction, 0, block[0]);
    Mf s;
    Identity(s);
    s[0][0] = s[1][1] = s[2][2] = scale;
    s[3][0] = x;
    s[3][1] = y;
    s[3][2] = z;
    // Scale and place go in after all the rotations, so x, y and z are neither turned nor scaled.
    // Because direction never takes the scale, normals sent through it keep their length.
    Multiply(direction, s, position);
}

// The transform into a matrix slot, loaded; false when the pool is full.
bool Load(const Mf m) {
    // One slot is used for each load. When none is left nothing is emitted, and the callers then
    // skip the display list, which would otherwise draw under the wrong matrix.
    const u32 slot = EmitMatrixSlots(1);
    if (slot == 0) return false;
    func_8007A758(const_cast<float(*)[4]>(m), GamePtr<void>(slot));
    EmitCommand(kLoadModelView, slot);
    return true;
}

// A projection of 0 means there is none to put back; the model matrix at D_80181EB0 is reloaded in
// either case.
void Restore(u32 projection) {
    if (projection != 0) EmitCommand(kLoadProjection, projection);
    EmitCommand(kLoadModelView, GameWord(D_80181EB0));
}

// (a - 0) x c + 0 for the colour and (aa - 0) x ac + 0 for the alpha, in
// both cycles.
struct Combiner {
    u32 w0, w1;
};
// The F digits and the 7s select zero for the inputs the formula does not use. For texture times
// shade, 1 << 20, 4 << 15, 1 << 12, 4 << 9, 1 << 5 and 4 add up to 0x121824, the low part of the
// word asserted below.
constexpr Combiner Combine(u32 a, u32 c, u32 aa, u32 ac) {
    return {0xFC000000 | a << 20 | c << 15 | aa << 12 | ac << 9 | a << 5 | c,
            0xFF000000 | aa << 21 | ac << 18 | 7u << 15 | 7u << 12 | 7u << 9 | 7u << 6 | 7u << 3 | 7u};
}
constexpr u32 kTex = 1, kPrim = 3, kShade = 4;
// The face: the ring colour lit; the band: its pictures lit, with the
// primitive alpha while it shows through its window.
constexpr Combiner kFaceCombine = Combine(kPrim, kShade, kPrim, kShade);
constexpr Combiner kBandCombine = Combine(kTex, kShade, kTex, kShade);
constexpr Combiner kWindowCombine = Combine(kTex, kShade, kTex, kPrim);
static_assert(kBandCombine.w0 == 0xFC121824 && kBandCombine.w1 == 0xFF33FFFF);

s32 Ask(s32 message, s32 x, s32 player) { return PageMessage(Menu().currentPage, message, x, player); }

f32 Length(const f32 v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The palette of the page's first picture, for the colour-indexed pictures.
void LoadPalette(const FrontEndPage& p) {
    // The word at offset 12 is read next, so a missing or very short block is turned away first.
    if (p.handles[0] == 0 || func_800639D0(p.handles[0]) < 24) return;
    const u32 base = func_800639B0(p.handles[0]);
    const u32 palette = *GamePtr<u32>(base + 12);
    // The colours start 8 bytes past the palette offset and take 512 bytes, 256 entries of two. An
    // offset of 256 therefore needs a block of at least 776 bytes.
    if (palette + 8 + 512 > func_800639D0(p.handles[0])) return;
    EmitCommand(0xE3000E02, 0x8000);  // colour-indexed lookup: RGBA 16
    EmitCommand(0xFD100000, base + palette + 8);
    EmitCommand(0xF5000100, 0x07000000);
    EmitCommand(0xE6000000, 0);
    // Tile 7 was just pointed at the upper half of texture memory, where palettes are looked up.
    // The count field holds the number of entries less one, hence 255.
    EmitCommand(0xF0000000, 0x07000000 | 255u << 14);
}

}  // namespace

namespace frontend {

namespace {

// A copy's bytes, and how many copies the block holds.
u32 CopyBytes(s32 vertices) { return u32(vertices) * sizeof(FrontVertex); }
// Eight copies are assumed only if the block has room for eight times a copy plus its normals at
// 12 bytes a vertex; otherwise two. The vertex count must not be 0, which would divide by zero, so
// both callers test it first. They must also pass the same count for a block, or their offsets
// disagree.
u32 Copies(u16 handle, s32 vertices) {
    return func_800639D0(handle) / (CopyBytes(vertices) + u32(vertices) * 12) >= 8 ? 8 : 2;
}

}  // namespace

u32 VertexCopy(u16 handle, s32 vertices, s32 player, s32 parity) {
    if (handle == 0 || vertices <= 0) return 0;
    // With eight copies each player has a pair and parity picks one of it: player 2 with parity 1
    // gets copy 5. With two copies the player is ignored and parity alone decides.
    const u32 copy = Copies(handle, vertices) == 8 ? u32(player & 3) * 2 + u32(parity & 1) : u32(parity & 1);
    return func_800639B0(handle) + copy * CopyBytes(vertices);
}

// One set of normals follows the last copy and serves them all. It gives 0 in the same cases as
// VertexCopy, so a caller that has tested the copy need not test this too.
u32 VertexNormals(u16 handle, s32 vertices) {
    if (handle == 0 || vertices <= 0) return 0;
    return func_800639B0(handle) + Copies(handle, vertices) * CopyBytes(vertices);
}

}  // namespace frontend

extern "C" {

void func_800C3A10(u32 light) {
    // A light beyond the sixteenth is dropped silently. Only the address is kept, so a light must
    // stay in place until the ring's last lighting pass.
    if (D_800E1F8C >= kMaxLights) return;
    D_800E49A8[D_800E1F8C] = light;
    D_800E1F8C += 1;
}

void func_800C2D14(u32 matrix, u32 vector, u32 result) {
    const f32(*m)[4] = GamePtr<f32[4]>(matrix);
    const f32* v = GamePtr<f32>(vector);
    f32 out[3];
    // Only the upper three rows and columns are used, so a translation in the matrix has no
    // effect. The sum goes through out, which lets result be the same address as vector.
    for (s32 j = 0; j < 3; ++j) out[j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j];
    std::copy(out, out + 3, GamePtr<f32>(result));
}

// Lights count vertices and writes back only their colour bytes. The moved position p serves the
// light distances alone; x, y and z stay as they were, since the matrix loaded for the display
// list moves them, and so a copy can be lit again at will.
void func_800C2DA8(u32 vertices, u32 normals, s32 count, u32 position, u32 direction, u32 block) {
    const RingDrawBlock& b = *GamePtr<RingDrawBlock>(block);
    const f32(*pm)[4] = GamePtr<f32[4]>(position);
    FrontVertex* v = GamePtr<FrontVertex>(vertices);
    const f32* n = GamePtr<f32>(normals);
    const bool dim = D_80092B64 != 0 || D_80092B60 != 0;
    const f32 fade = 1.1f * D_800E1F7C;
    // The share of the light kept when dimming. A D_800E1F7C of 100 gives a fade of 110 and keeps
    // 145/255, about 0.57; at 255 the fade passes 255 and the floor holds the share at 0.
    const f32 keep = std::max(0.0f, (255.0f - fade) / 255.0f);
    for (s32 i = 0; i < count; ++i) {
        const f32 at[3] = {f32(v[i].x), f32(v[i].y), f32(v[i].z)};
        f32 p[3];
        for (s32 j = 0; j < 3; ++j) p[j] = at[0] * pm[0][j] + at[1] * pm[1][j] + at[2] * pm[2][j] + pm[3][j];
        f32 normal[3];
        func_800C2D14(direction, GameWord(n + 3 * i), GameWord(normal));
        f32 colour[4] = {0, 0, 0, 0};
        for (s32 l = 0; l < D_800E1F8C; ++l) {
            const FrontLight& light = *GamePtr<FrontLight>(D_800E49A8[l]);
            f32 intensity = 0.0f;
            if (light.kind == 0) {
                const f32 d = normal[0] * light.direction[0] + normal[1] * light.direction[1] +
                              normal[2] * light.direction[2];
                // The direction points away from the light, so a surface facing it has a negative
                // product.
                if (d < 0.0f) {
                    intensity = -d;
                    // Each pass squares the value, so sharpness is a count of squarings and not an
                    // exponent: 0.5 with a sharpness of 2 goes to 0.25 and then 0.0625.
                    for (s32 k = 0; k < light.sharpness; ++k) intensity *= intensity;
                }
            } else {
                const f32 to[3] = {light.position[0] - p[0], light.position[1] - p[1], light.position[2] - p[2]};
                const f32 dist = Length(to);
                const f32 dot = normal[0] * to[0] + normal[1] * to[1] + normal[2] * to[2];
                const bool ranged = light.kind != 2;
                // The test on dist also guards the divisions below. Kind 2 has no range; the other
                // kinds here stop at their radius.
                if (dot > 0.0f && dist > 0.0f && (!ranged || f32(light.radius) > dist)) {
                    // Dividing by dist makes up for to not being a unit vector. A ranged light
                    // also falls off linearly: at distance 50 with radius 200 it keeps three
                    // quarters.
                    intensity = ranged ? dot * (1.0f - dist / f32(light.radius)) / dist : dot / dist;
                    // With a direction too: only what lies along it.
                    if (light.kind >= 2) {
                        // Negated because to runs from the vertex to the light, against the
                        // light's direction. A vertex behind the light comes out negative and is
                        // cut to 0.
                        const f32 along = -(light.direction[0] * to[0] + light.direction[1] * to[1] +
                                            light.direction[2] * to[2]) / dist;
                        intensity *= std::max(0.0f, along);
                    }
                }
            }
            if (intensity <= 0.0f) continue;
            for (s32 c = 0; c < 4; ++c) colour[c] += f32(light.colour[c]) * b.colour[c] * intensity;
        }
        // Dimming scales all four channels, alpha included; otherwise the fade is added to alpha
        // alone and the colour is left as lit.
        if (dim)
            for (f32& c : colour) c *= keep;
        else
            colour[3] += fade;
        u8 out[4];
        // Several lights can add up past 255, and converting an out-of-range float to a byte is
        // undefined, so the clamp must come first.
        for (s32 c = 0; c < 4; ++c) out[c] = u8(std::clamp(colour[c], 0.0f, 255.0f));
        v[i].r = out[0];
        v[i].g = out[1];
        v[i].b = out[2];
        v[i].a = out[3];
    }
}

void func_800C6EB8(u32, s32 player, s32 perPlayer, u32 projection, u32 motionWord) {
    const frontend::Motion& motion = *GamePtr<frontend::Motion>(motionWord);
    FrontEndPage& page = Page(Menu().currentPage);
    CarouselRing& ring = frontend::Ring(player);
    // Successive values of the counter light different copies, so the copy named by the previous
    // value's commands is not overwritten.
    const s32 parity = D_80091E70 & 1;
    const s32 copyPlayer = perPlayer != 0 ? player : 0;

    RingDrawBlock block{};
    block.bandScale = motion.bandScale;
    block.faceScale = motion.faceScale;
    block.lights = 1;
    std::fill(std::begin(block.colour), std::end(block.colour), 1.0f);
    block.extra[0] = block.extra[1] = 1;
    // The page gets the block's address and may change what was filled in above. This must come
    // before the lights and scales are read from it.
    Ask(kDrawBlock, s32(GameWord(&block)), player);
    const u32 blockWord = GameWord(&block);

    // The list is rebuilt for each ring. If the page clears block.lights it stays empty, and
    // lighting leaves the colours black.
    D_800E1F8C = 0;
    if (block.lights != 0) {
        for (s32 i = 0; i < kFixedLights; ++i) func_800C3A10(GameWord(&D_800E36D8[i]));
        const bool parked = D_800E4A9C == 4 && D_800E37F0.position[0] <= -150.0f;
        // A parked light is left out without asking the page; otherwise any answer but 0 keeps
        // this light out.
        if (!parked && Ask(kMovingLight, 0, player) == 0) {
            // Sweeps from -190 up to 189 and jumps back: a count of 0 gives -190, 100 gives 110,
            // and 127 gives 381 % 380 - 190 = -189.
            D_800E37F0.position[0] = f32(3 * D_80092B5C % 380 - 190);
            func_800C3A10(GameWord(&D_800E37F0));
        }
    }

    const u32 list = GameWord(&D_80173CC0);
    Mf position, direction;
    if (block.faceScale > 0.0f) {
        const f32 zyx[3] = {ring.faceD + motion.face[2], ring.faceB + motion.face[1], ring.faceA + motion.face[0]};
        // Scales are in 256ths, so 256 is full size and 128 half.
        Place(position, direction, zyx, block.faceRotation, block.faceScale / 256.0f,
              motion.centreX + block.faceOffset[0], motion.centreY + block.faceOffset[1],
              motion.faceDepth + block.faceOffset[2]);
        u32 colour = kDefaultColour;
        Ask(kRingColour, s32(GameWord(&colour)), player);
        EmitCommand(kPipeSync, 0);
        EmitCommand(kPrimColour, colour);
        Ask(kFaceBefore, 0, player);
        // 36 face vertices give 32 / 4 + 2 = 10 to light. With 4 or fewer the count is 0,
        // VertexCopy returns 0 and the face's lighting and list are skipped, though its hooks
        // still run.
        const s32 count = page.faceVertices > 4 ? (page.faceVertices - 4) / 4 + 2 : 0;
        const u32 copy = frontend::VertexCopy(page.handles[4], count, copyPlayer, parity);
        auto light = [&] {
            if (copy != 0)
                func_800C2DA8(copy, frontend::VertexNormals(page.handles[4], count), count, GameWord(position),
                              GameWord(direction), blockWord);
        };
        light();
        Ask(kFaceAfterLights, 0, player);
        // Load stands last so that no matrix slot is spent when there is nothing to draw.
        if (copy != 0 && page.handles[3] != 0 && Load(position)) {
            EmitCommand(kFaceCombine.w0, kFaceCombine.w1);
            // The list reaches its vertices through this segment, so one list can draw whichever
            // copy was just lit.
            EmitCommand(kSetSegment | frontend::kFaceSegment * 4, copy);
            EmitCommand(kCallList, func_800639B0(page.handles[3]));
        }
        Ask(kFacePictures, 0, player);
        func_80073368(list);
        Ask(kFaceImages, 0, player);
        func_800733A8(list);
        func_80065224(list);
        Ask(kFaceText, 0, player);
        func_80065274(list);
        // Lit a second time into the same copy, so changes the hooks have made to the lights since
        // the first pass show in it. The commands hold only the copy's address, not its colours.
        light();
        Ask(kFaceDone, 0, player);
    }

    if (block.bandScale <= 0.0f) {
        // Without a band the matrices are put back only if the page asks for it, and kBandDone is
        // not sent.
        if (Ask(kNoBand, 0, player) != 0) Restore(projection);
        return;
    }
    const f32 zyx[3] = {ring.rotation + motion.band[2], ring.tiltB + motion.band[1], ring.tiltA + motion.band[0]};
    Place(position, direction, zyx, block.bandRotation, block.bandScale / 256.0f,
          motion.centreX + block.bandOffset[0], motion.centreY + block.bandOffset[1],
          motion.bandDepth + block.bandOffset[2]);
    if (Ask(kBandBefore, 0, player) != 0 && projection != 0) EmitCommand(kLoadProjection, projection);
    const u32 copy = frontend::VertexCopy(page.handles[2], page.ringVertices, copyPlayer, parity);
    if (copy != 0)
        func_800C2DA8(copy, frontend::VertexNormals(page.handles[2], page.ringVertices), page.ringVertices,
                      GameWord(position), GameWord(direction), blockWord);
    const bool window = Ask(kWindow, 0, player) != 0;
    if (window) {
        // The band shows through a window that opens as the page comes in.
        const f32 away = 1.0f - D_800E1F78;
        // The opening slows towards its end. D_800E1F78 at 0 gives an empty window at 140, 120; at
        // 0.5, k is 0.75 and the window spans 161 to 221 by 60 to 108; at 1 it spans 168 to 248 by
        // 40 to 104.
        const f32 k = 1.0f - away * away;
        const u32 x0 = u32(140.0f + 28.0f * k), x1 = u32(140.0f + 108.0f * k);
        const u32 y0 = u32(120.0f - 80.0f * k), y1 = u32(120.0f - 16.0f * k);
        // Scissor corners are in quarter pixels, hence the times 4.
        EmitCommand(kScissor | x0 * 4 << 12 | y0 * 4, x1 * 4 << 12 | y1 * 4);
        // kWindowCombine takes its alpha from here, so the band fades in as the window opens.
        // D_800E1F78 has to stay within 0 to 1 for the byte to hold it.
        EmitCommand(kPrimColour, 0xFFFFFF00u | u32(D_800E1F78 * 255.0f));
    }
    if (copy != 0 && page.handles[1] != 0 && Load(position)) {
        LoadPalette(page);
        const Combiner& c = window ? kWindowCombine : kBandCombine;
        EmitCommand(c.w0, c.w1);
        EmitCommand(kSetSegment | frontend::kRingSegment * 4, copy);
        EmitCommand(kCallList, func_800639B0(page.handles[1]));
    }
    // Back to the full 320 by 240 screen. This stands outside the drawing test because the window
    // was set whether or not the band could be drawn.
    if (window) EmitCommand(kScissor, 320u * 4 << 12 | 240u * 4);
    // Put back before kBandDone, so that the page's last hook starts from the restored matrices.
    Restore(projection);
    Ask(kBandDone, 0, player);
}

}  // extern "C"
