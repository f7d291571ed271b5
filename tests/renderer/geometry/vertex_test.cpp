// Vertex loads: transform, mirrored x, widescreen squeeze, texture
// coordinates, clip codes, fog, lights, texture generation and the range check.
#include <cstring>
#include <string>
#include <vector>

#include "port/interp/screen.h"
#include "tests/renderer/geometry/geometry_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using namespace zp2test;
using Fast::G_FOG;
using Fast::G_LIGHTING;
using Fast::G_LIGHTING_POSITIONAL;
using Fast::G_TEXTURE_GEN;
using Fast::G_TEXTURE_GEN_LINEAR;

using VertexLoad = GeometryFixture;

// Loads one vertex into slot 0 and returns that slot by reference, so the next Load overwrites
// what an earlier result refers to. Callers read the fields before loading again. The vertex
// itself may be a temporary, as the reference leads into the interpreter.
const Fast::LoadedVertex& Load(Fast::Interpreter& in, const Fast::F3DVtx& v) {
    in.GfxSpVertex(1, 0, &v);
    return in.mRsp.loaded_vertices[0];
}

// Each bit stands for one plane: 0x01 for x < -w, 0x02 for x > w, 0x04 for y < -w, 0x08 for y > w
// and 0x20 for z > w. The comparisons are strict, so a coordinate equal to w has no bit. A z far
// below -w sets none either, as the -5000 case shows.
TEST_F(VertexLoad, ClipCodesAgainstW) {
    in.mRsp.MP_matrix[3][3] = 100;  // w = 100 for every vertex
    struct Case {
        int16_t x, y, z;
        uint8_t clip;
    } cases[] = {
        {100, 0, 0, 0},    {101, 0, 0, 0x02},   {-100, 0, 0, 0}, {-101, 0, 0, 0x01}, {0, 101, 0, 0x08},
        {0, -101, 0, 0x04}, {0, 100, 0, 0},      {0, -100, 0, 0}, {0, 0, 100, 0},     {0, 0, 101, 0x20},
        {0, 0, -5000, 0},   {101, -101, 101, 0x02 | 0x04 | 0x20},
    };
    for (const Case& c : cases) {
        const Fast::LoadedVertex& v = Load(in, Vertex(c.x, c.y, c.z));
        EXPECT_EQ(v.clip_rej, c.clip) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(v.w, 100.0f);
    }
    // Just above w by a 16.16 step.
    Mat4 m;
    Identity(m);
    // The smallest step a 16.16 matrix can hold above 1. The vertex (1, 0, 0) gets x = 1 + 1/65536
    // against w = 1 and is clipped, while (0, 1, 0) has y equal to w and is not.
    m[0][0] = 1 + 1.0f / 65536;
    Matrix(m, kLoad);
    EXPECT_EQ(Load(in, Vertex(1, 0, 0)).clip_rej, 0x02);
    EXPECT_EQ(Load(in, Vertex(0, 1, 0)).clip_rej, 0);
}

TEST_F(VertexLoad, TransformsByModelViewTimesProjection) {
    Mat4 move, proj;
    Translation(move, 10, 20, 30);
    Identity(proj);
    proj[0][0] = 2;
    // With P[2][3] = -1 and P[3][3] = 0, w becomes minus the moved z: -(3 + 30) = -33.
    proj[2][3] = -1;
    proj[3][3] = 0;
    Matrix(proj, kProjection | kLoad);
    Matrix(move, kLoad);
    // With this flag set, a perspective projection is left out of the widescreen squeeze, so x is
    // the plain product (1 + 10) * 2 = 22.
    Fast::gZp2WidePerspective = true;
    const Fast::LoadedVertex& v = Load(in, Vertex(1, 2, 3));
    EXPECT_EQ(v.x, 22.0f);
    EXPECT_EQ(v.y, 22.0f);
    EXPECT_EQ(v.z, 33.0f);
    EXPECT_EQ(v.w, -33.0f);
}

// Sixteen different elements make any swapped or dropped one show. For x the first column counts:
// 1 * 1 + 2 * 5 + 3 * 9 + 13 = 51.
TEST_F(VertexLoad, EveryElementOfMPCounts) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) in.mRsp.MP_matrix[i][j] = float(4 * i + j + 1);
    const Fast::LoadedVertex& v = Load(in, Vertex(1, 2, 3));  // (1, 2, 3, 1) x MP
    EXPECT_EQ(v.x, 51.0f);
    EXPECT_EQ(v.y, 58.0f);
    EXPECT_EQ(v.z, 65.0f);
    EXPECT_EQ(v.w, 72.0f);
}

TEST_F(VertexLoad, MirroredViewportNegatesXBeforeClipping) {
    g_zp2_vp_flip_x = true;
    in.mRsp.MP_matrix[3][3] = 100;
    const Fast::LoadedVertex& v = Load(in, Vertex(101, 0, 0));
    EXPECT_EQ(v.x, -101.0f);
    // The code is that of the negated x: beyond -w and no longer beyond +w. Clipping before the
    // flip would give 0x02.
    EXPECT_EQ(v.clip_rej, 0x01);
}

// x of a vertex at x = 100 with w = 100, by projection kind, wide flag, window and framebuffer.
TEST_F(VertexLoad, WidescreenSqueezeOfOrthographicDrawing) {
    Fast::Zp2FrameBuffer fixed{};  // not resized with the window
    Fast::Zp2FrameBuffer resized{};
    resized.resize = true;
    Fast::Zp2FrameBuffer filtered = resized;
    filtered.filter = true;
    struct Case {
        const char* name;
        int perspective;  // 0 orthographic, 2 perspective (P[2][3] = -1), 10 + r: P[r][3] = 0.5 alone
        bool wide;
        uint32_t width, height;
        const Fast::Zp2FrameBuffer* fb;
        float x;
    } cases[] = {
        {"perspective, wide flag, 16:9", 2, true, 1920, 1080, nullptr, 100.0f},
        {"P[0][3] set, wide flag, 16:9", 0 + 10, true, 1920, 1080, nullptr, 100.0f},
        {"P[1][3] set, wide flag, 16:9", 1 + 10, true, 1920, 1080, nullptr, 100.0f},
        {"orthographic, wide flag, 16:9", 0, true, 1920, 1080, nullptr, 75.0f},
        {"orthographic, wide flag, 4:3", 0, true, 640, 480, nullptr, 100.0f},
        {"perspective, no wide flag, 16:9", 2, false, 1920, 1080, nullptr, 75.0f},
        {"orthographic into a fixed framebuffer", 0, true, 1920, 1080, &fixed, 100.0f},
        {"orthographic into a resized framebuffer", 0, true, 1920, 1080, &resized, 75.0f},
        {"orthographic into a filtered framebuffer", 0, true, 1920, 1080, &filtered, 100.0f},
    };
    for (const Case& c : cases) {
        SetUp();
        Mat4 p;
        Identity(p);
        if (c.perspective == 2) p[2][3] = -1;
        // One element of the fourth column in row 0 or 1 is enough to make the projection count as
        // perspective, not just the usual P[2][3].
        if (c.perspective >= 10) p[c.perspective - 10][3] = 0.5f;
        // The kind of projection is read from P, while x and w come from MP. Writing both directly
        // lets P vary and still keeps x = 100 and w = 100 before the squeeze.
        std::memcpy(in.mRsp.P_matrix, p, sizeof p);
        Identity(p);
        p[3][3] = 100;
        std::memcpy(in.mRsp.MP_matrix, p, sizeof p);
        Fast::gZp2WidePerspective = c.wide;
        in.mCurDimensions.width = c.width;
        in.mCurDimensions.height = c.height;
        in.mFbActive = c.fb != nullptr;
        in.mActiveFrameBuffer = c.fb;
        EXPECT_FLOAT_EQ(Load(in, Vertex(100, 0, 0)).x, c.x) << c.name;
    }
    // The framebuffers are locals of this test, so the interpreter must let go of them before they
    // end.
    in.mFbActive = false;
    in.mActiveFrameBuffer = nullptr;
}

// The coordinate is floor(s * scale / 65536). 1024 * 65535 / 65536 is 1023.98, which gives 1023,
// and the same with -1024 gives -1024. Truncation toward zero would differ for negative values: -1
// at half scale is -0.5 and must become -1, not 0.
TEST_F(VertexLoad, TextureCoordinatesAreAFlooredScale) {
    struct Case {
        int16_t s;
        uint16_t scale;
        float u;
    } cases[] = {{1024, 0xFFFF, 1023}, {-1024, 0xFFFF, -1024}, {1024, 0x8000, 512}, {-1, 0x8000, -1},
                 {32767, 0xFFFF, 32766}, {-32768, 0xFFFF, -32768}, {100, 0, 0}};
    for (const Case& c : cases) {
        in.GfxSpTexture(c.scale, 0x4000, 0, 0, 1);
        const Fast::LoadedVertex& v = Load(in, Vertex(0, 0, 0, c.s, 400));
        EXPECT_EQ(v.u, c.u) << c.s << " x " << c.scale;
        // 400 * 0x4000 / 65536 = 100, whatever the scale of s is.
        EXPECT_EQ(v.v, 100.0f) << "t by its own scale";
        // The scales change places, so the same cases run through the t path as well.
        in.GfxSpTexture(0x4000, c.scale, 0, 0, 1);
        EXPECT_EQ(Load(in, Vertex(0, 0, 0, 400, c.s)).v, c.u) << c.s << " x " << c.scale;
    }
}

TEST_F(VertexLoad, UnlitVerticesKeepTheirColourAndAlpha) {
    // The colour word is packed with red in the top byte and alpha in the lowest.
    const Fast::LoadedVertex& v = Load(in, Vertex(0, 0, 0, 0, 0, 0x11223344));
    EXPECT_EQ(v.color.r, 0x11);
    EXPECT_EQ(v.color.g, 0x22);
    EXPECT_EQ(v.color.b, 0x33);
    EXPECT_EQ(v.color.a, 0x44);
}

// Alpha with fog: z_c = 0.01234 (z = 100 scaled by 0.0001234), fog multiplier 10, offset 0 unless given.
TEST_F(VertexLoad, FogFactorFromW) {
    struct Case {
        float w, zScale;
        int16_t offset;
        uint8_t alpha;
    } cases[] = {
        {0.0005f, 0.0001234f, 0, 123},   // |w| below 0.001: f = 999.99994, not 2000
        {-0.0005f, 0.0001234f, 0, 123},  // the small-w rule comes before the sign
        {0.002f, 0.0001234f, 0, 61},     // f = 1 / w
        {-1.0f, 0.0001234f, 0, 255},     // behind the eye: f = 32767, clamped
        {1.0f, -0.0001234f, 0, 0},       // clamped at 0
        {1.0f, 0.0001234f, 100, 100},    // the offset adds
    };
    in.GfxSpGeometryMode(0, G_FOG);
    // The multiplier sits in the high half of the word and the offset in the low half, so this
    // sets 10 and 0.
    in.GfxSpMovewordF3dex2(8, 0, 10u << 16);
    for (const Case& c : cases) {
        in.mRsp.fog_offset = c.offset;
        Mat4 mp;
        Identity(mp);
        mp[2][2] = c.zScale;
        mp[3][3] = c.w;
        std::memcpy(in.mRsp.MP_matrix, mp, sizeof mp);
        // The vertex's own alpha is 127, which no case expects, so an alpha that fog failed to
        // replace would be noticed.
        EXPECT_EQ(Load(in, Vertex(0, 0, 100, 0, 0, 0xFFFFFF7F)).color.a, c.alpha) << "w " << c.w;
    }
}

struct LightCase {
    const char* name;
    int8_t nx, ny, nz;
    uint8_t r, g, b;
};

// Identity model view, ambient (32, 32, 32), one light (200, 100, 50) toward +z.
TEST_F(VertexLoad, DirectionalLight) {
    const LightCase cases[] = {
        {"facing the light", 0, 0, 127, 232, 132, 82},
        {"facing away", 0, 0, -127, 32, 32, 32},
        {"at 45 degrees", 0, 90, 90, 173, 102, 67},
        {"side on", 127, 0, 0, 32, 32, 32},
    };
    in.GfxSpGeometryMode(0, G_LIGHTING);
    SetLight(0, 200, 100, 50, 0, 0, 127);
    SetAmbient(32, 32, 32);
    for (const LightCase& c : cases) {
        // The normal travels in the colour bytes. The casts to uint8_t keep the sign bits of a
        // negative component out of its neighbours: -127 becomes 0x81 in its own byte. The low
        // byte stays alpha, which lighting doesn't touch.
        const uint32_t normal = uint8_t(c.nx) << 24 | uint8_t(c.ny) << 16 | uint8_t(c.nz) << 8 | 0x80;
        const Fast::LoadedVertex& v = Load(in, Vertex(0, 0, 0, 0, 0, normal));
        EXPECT_EQ(v.color.r, c.r) << c.name;
        EXPECT_EQ(v.color.g, c.g) << c.name;
        EXPECT_EQ(v.color.b, c.b) << c.name;
        EXPECT_EQ(v.color.a, 0x80) << c.name;
    }
}

TEST_F(VertexLoad, EveryNormalComponentCounts) {
    in.GfxSpGeometryMode(0, G_LIGHTING);
    SetAmbient(32, 32, 32);
    SetLight(0, 200, 100, 50, 0, 127, 0);  // toward +y
    EXPECT_EQ(Load(in, Vertex(0, 0, 0, 0, 0, 0x007F0000)).color.r, 232);
    SetLight(0, 200, 100, 50, 127, 0, 0);  // toward +x
    EXPECT_EQ(Load(in, Vertex(0, 0, 0, 0, 0, 0x7F000000)).color.r, 232);
    // The light still points toward +x and this normal has no x part, so y and z must add nothing.
    EXPECT_EQ(Load(in, Vertex(0, 0, 0, 0, 0, 0x007F7F00)).color.r, 32);
}

// The first lit vertex takes up the changed lights, whatever unlit ones came before.
TEST_F(VertexLoad, UnlitVerticesLeaveTheLightsToRecompute) {
    SetAmbient(32, 32, 32);
    SetLight(0, 200, 100, 50, 0, 0, 127);
    // This load is unlit and must leave the changed flag raised. Had it worked out the light
    // directions and cleared the flag, the reversed direction loaded below would go unnoticed and
    // the last vertex would get only the ambient 32.
    Load(in, Vertex(0, 0, 0));
    Fast::F3DLight light = in.mRsp.current_lights[0];
    // Turns the light toward -z, so that the normal with z byte 0x81 = -127 faces it.
    light.l.dir[2] = -127;
    in.GfxSpMovememF3dex2(10, 48, &light);  // a light load leaves the changed flag as it is
    in.GfxSpGeometryMode(0, G_LIGHTING);
    EXPECT_EQ(Load(in, Vertex(0, 0, 0, 0, 0, 0x00008100)).color.r, 232);
}

TEST_F(VertexLoad, LightDirectionsFollowTheModelView) {
    in.GfxSpGeometryMode(0, G_LIGHTING);
    SetLight(0, 200, 100, 50, 0, 0, 127);
    SetAmbient(32, 32, 32);
    // A half turn about y turns the +z light to -z in object space.
    Mat4 turn;
    Identity(turn);
    turn[0][0] = turn[2][2] = -1;
    Matrix(turn, kLoad);
    // The model view turns this object normal from -z to +z, where the light is, so it gets 200 +
    // 32.
    EXPECT_EQ(Load(in, Vertex(0, 0, 0, 0, 0, 0x0000817F)).color.r, 232);  // normal (0, 0, -127)
    EXPECT_EQ(Load(in, Vertex(0, 0, 0, 0, 0, 0x00007F7F)).color.r, 32);
}

// A short light direction under a scaling model view still lights at full strength.
TEST_F(VertexLoad, LightDirectionsAreNormalised) {
    in.GfxSpGeometryMode(0, G_LIGHTING);
    // Length 40 instead of 127, and the scale of 3 below changes the length again. Without
    // normalising, red would not come out as exactly 200 + 32.
    SetLight(0, 200, 100, 50, 0, 0, 40);
    SetAmbient(32, 32, 32);
    Mat4 scale;
    Identity(scale);
    scale[0][0] = scale[1][1] = scale[2][2] = 3;
    Matrix(scale, kLoad);
    const Fast::LoadedVertex& v = Load(in, Vertex(0, 0, 0, 0, 0, 0x00007F00));
    EXPECT_EQ(v.color.r, 232);
    EXPECT_EQ(v.color.g, 132);
}

TEST_F(VertexLoad, TwoFullLightsOnWhiteAmbientSaturate) {
    in.GfxSpMovewordF3dex2(2, 0, 2 * 24);  // two lights and the ambient one
    in.GfxSpGeometryMode(0, G_LIGHTING);
    SetLight(0, 200, 200, 200, 0, 0, 127);
    SetLight(1, 255, 255, 255, 0, 0, 127);
    SetAmbient(255, 255, 255);
    const Fast::LoadedVertex& v = Load(in, Vertex(0, 0, 0, 0, 0, 0x00007FFF));
    // The sum is 255 + 200 + 255 = 710. It has to be held at 255, since cutting it to 8 bits would
    // leave 198.
    EXPECT_EQ(v.color.r, 255);
    EXPECT_EQ(v.color.g, 255);
    EXPECT_EQ(v.color.b, 255);
}

// A point light at (0, 0, 100) over a vertex at the origin: dist2 counts z
// twice (20,000), k = 141, and L saturates the intensity at 1 before attenuation.
TEST_F(VertexLoad, PointLightAttenuation) {
    struct Case {
        uint8_t kc, kl, kq;
        uint8_t r, g, b;
    } cases[] = {
        {1, 0, 0, 232, 132, 82},
        {1, 10, 0, 223, 127, 79},
        {1, 10, 8, 180, 106, 69},
        {0, 10, 8, 32, 32, 32},  // kc 0: directional, with the position's bytes as its direction
    };
    in.GfxSpGeometryMode(0, G_LIGHTING | G_LIGHTING_POSITIONAL);
    SetAmbient(32, 32, 32);
    for (const Case& c : cases) {
        // The point light fields share their storage with the directional ones, so SetLight has to
        // come first or it would overwrite kc and the position.
        SetLight(0, 200, 100, 50, 0, 0, 0);
        Fast::F3DPointLight_t& p = in.mRsp.current_lights[0].p;
        p.kc = c.kc;
        p.kl = c.kl;
        p.kq = c.kq;
        p.pos[0] = 0;
        p.pos[1] = 0;
        p.pos[2] = 100;
        const Fast::LoadedVertex& v = Load(in, Vertex(0, 0, 0, 0, 0, 0x00007F00));
        EXPECT_EQ(v.color.r, c.r) << int(c.kc) << " " << int(c.kl) << " " << int(c.kq);
        EXPECT_EQ(v.color.g, c.g) << int(c.kc) << " " << int(c.kl) << " " << int(c.kq);
        EXPECT_EQ(v.color.b, c.b) << int(c.kc) << " " << int(c.kl) << " " << int(c.kq);
    }
}

TEST_F(VertexLoad, PointLightAboveLightsAnUpwardNormal) {
    in.GfxSpGeometryMode(0, G_LIGHTING | G_LIGHTING_POSITIONAL);
    SetAmbient(32, 32, 32);
    SetLight(0, 200, 100, 50, 0, 0, 0);
    Fast::F3DPointLight_t& p = in.mRsp.current_lights[0].p;
    // kl and kq stay 0, so distance takes nothing away and the facing normal gets the full 200 +
    // 32.
    p.kc = 1;
    p.pos[1] = 100;
    EXPECT_EQ(Load(in, Vertex(0, 0, 0, 0, 0, 0x007F0000)).color.r, 232);
    EXPECT_EQ(Load(in, Vertex(0, 0, 0, 0, 0, 0x7F000000)).color.r, 32);
    p.pos[1] = 0;
    // p refers to the light slot itself, so this moves the light from above the vertex to its +x
    // side, and the next load sees it there.
    p.pos[0] = 100;
    EXPECT_EQ(Load(in, Vertex(0, 0, 0, 0, 0, 0x7F000000)).color.r, 232);
}

TEST_F(VertexLoad, PointLightWithKcZeroIsDirectional) {
    in.GfxSpGeometryMode(0, G_LIGHTING | G_LIGHTING_POSITIONAL);
    SetLight(0, 200, 100, 50, 0, 0, 127);  // kc (pad1) stays 0
    SetAmbient(32, 32, 32);
    // The normal is (0, 0, 90), so red is 200 * 90 / 127 + 32 = 173, the result of a directional
    // light although positional lighting is on.
    EXPECT_EQ(Load(in, Vertex(0, 0, 0, 0, 0, 0x00005A5A)).color.r, 173);
}

// The normal's cosine with a look-at vector, here 0.709 and -0.709, takes the place of the texture
// coordinate. The plain form is (cosine + 1) / 4 * scale: 1.709 / 4 * 4096 = 1749. The linear form
// uses the angle: acos(-0.709) / (2 * pi) * 4096 = 1537. The first look-at vector gives u and the
// second v, so exchanging them exchanges the results.
TEST_F(VertexLoad, TextureGenerationFromTheLookAt) {
    struct Case {
        uint32_t mode;
        int8_t lookX[3], lookY[3];
        float u, v;
    } cases[] = {
        {G_TEXTURE_GEN, {127, 0, 0}, {0, 127, 0}, 1749, 298},
        {G_TEXTURE_GEN | G_TEXTURE_GEN_LINEAR, {127, 0, 0}, {0, 127, 0}, 1537, 510},
        {G_TEXTURE_GEN, {0, 127, 0}, {127, 0, 0}, 298, 1749},
    };
    SetAmbient(0, 0, 0);
    in.GfxSpTexture(4096, 4096, 0, 0, 1);
    for (const Case& c : cases) {
        in.mRsp.lookat[0] = {};
        in.mRsp.lookat[1] = {};
        std::memcpy(in.mRsp.lookat[0].dir, c.lookX, 3);
        std::memcpy(in.mRsp.lookat[1].dir, c.lookY, 3);
        // All other modes are cleared first, or the linear bit of the second case would still be
        // set in the third.
        in.GfxSpGeometryMode(~0u, G_LIGHTING | c.mode);
        // The look-at vectors were written straight into the state, so the flag has to be raised
        // by hand for the next lit vertex to take them up.
        in.mRsp.lights_changed = true;
        const Fast::LoadedVertex& v = Load(in, Vertex(0, 0, 0, 500, 500, 0x5AA60000));  // normal (90, -90, 0)
        EXPECT_EQ(v.u, c.u) << c.mode;
        EXPECT_EQ(v.v, c.v) << c.mode;
    }
    in.GfxSpGeometryMode(~0u, G_TEXTURE_GEN);  // unlit: the vertex's own coordinates
    // Generation needs lighting as well. Without it u is the ordinary scaled coordinate, 512 *
    // 4096 / 65536 = 32.
    EXPECT_EQ(Load(in, Vertex(0, 0, 0, 512, 256, 0x7F000000)).u, 32);
}

TEST_F(VertexLoad, LightCountHeldToTheSlots) {
    // The largest count a word can ask for is held to kMaxLights lights and the ambient one.
    in.GfxSpMovewordF3dex2(2, 0, 0xFFFFFFFFu);
    in.GfxSpGeometryMode(0, G_LIGHTING);
    for (int l = 0; l < Fast::kMaxLights; ++l) SetLight(l, 1, 1, 1, 0, 0, 127);
    SetLight(Fast::kMaxLights, 7, 8, 9, 0, 0, 0);  // the ambient light is the last slot
    const Fast::LoadedVertex& v = Load(in, Vertex(0, 0, 0, 0, 0, 0x00007F00));
    // Each of the 32 lights adds 1 to the ambient 7. A count that was too low would leave some
    // out, and would also take the ambient colour from the wrong slot.
    EXPECT_EQ(v.color.r, 7 + 32);
    EXPECT_EQ(v.color.b, 9 + 32);
}

// The G_VTX messages are counted over the process's life: every refused load is here.
TEST_F(VertexLoad, RangeCheckRefusesAndReportsTheFirstEight) {
    std::vector<Fast::F3DVtx> block(64, Vertex(5, 6, 7));
    for (int i = 0; i < 64; ++i) in.mRsp.loaded_vertices[i].x = -1;
    // 32 vertices at slot 32 end exactly at the last slot, 63, and must be accepted.
    in.GfxSpVertex(32, 32, block.data());
    EXPECT_EQ(in.mRsp.loaded_vertices[32].x, 5.0f);
    EXPECT_EQ(in.mRsp.loaded_vertices[63].x, 5.0f);
    for (int i = 0; i < 64; ++i) in.mRsp.loaded_vertices[i].x = -1;
    LogCapture log;
    // One vertex too many, 33 + 32 = 65. The whole load is refused, and the 32 that would fit are
    // not written either.
    in.GfxSpVertex(33, 32, block.data());
    for (int i = 0; i < 64; ++i) EXPECT_EQ(in.mRsp.loaded_vertices[i].x, -1.0f) << i;
    char expected[160];
    // The address is printed through the same %p as the message, because its form depends on the
    // platform.
    std::snprintf(expected, sizeof expected,
                  "[zp2] G_VTX out of range: 33 vertices at 32 (from %p); command 00000000 00000000 at N64 00000000\n",
                  static_cast<const void*>(block.data()));
    EXPECT_EQ(log.Text(), expected);
    // G_VTX 0x01004004: two vertices into slot 2 - 2.
    in.GfxSpVertex(2, -2, block.data());
    for (int i = 0; i < 64; ++i) EXPECT_EQ(in.mRsp.loaded_vertices[i].x, -1.0f) << i;
    EXPECT_NE(log.Text().find("2 vertices at 4294967294"), std::string::npos);
    // With the two refusals above, these five make seven. The next one is the last to be reported.
    for (int i = 0; i < 5; ++i) in.GfxSpVertex(1, 64, block.data());
    const size_t seven = log.Text().size();
    in.GfxSpVertex(1, 64, block.data());
    const size_t eight = log.Text().size();
    EXPECT_GT(eight, seven) << "the eighth is reported";
    in.GfxSpVertex(65, 0, block.data());
    EXPECT_EQ(log.Text().size(), eight) << "the ninth is silent";
    EXPECT_EQ(in.mRsp.loaded_vertices[0].x, -1.0f);
}

TEST_F(VertexLoad, NothingForNoVerticesOrNoAddress) {
    in.mRsp.loaded_vertices[0].x = -1;
    const Fast::F3DVtx v = Vertex(5, 0, 0);
    // No vertices with a good address, then one vertex with none: both leave the marker in slot 0.
    in.GfxSpVertex(0, 0, &v);
    in.GfxSpVertex(1, 0, nullptr);
    EXPECT_EQ(in.mRsp.loaded_vertices[0].x, -1.0f);
}

TEST_F(VertexLoad, ModifyVertexSetsSignedTextureCoordinates) {
    // The high half of the word is s and the low half t, both signed: 0xFFFE is -2 and 0x0010 is
    // 16.
    in.GfxSpModifyVertex(63, 0x14, 0xFFFE0010u);
    EXPECT_EQ(in.mRsp.loaded_vertices[63].u, -2.0f);
    EXPECT_EQ(in.mRsp.loaded_vertices[63].v, 16.0f);
    in.mRsp.loaded_vertices[64].u = 9;
    LogCapture log;
    // Vertex 63 was the last one accepted. Index 64 must leave the entry alone and be reported,
    // with the field 0x14 printed in decimal as 20.
    in.GfxSpModifyVertex(64, 0x14, 0x00010001u);
    EXPECT_EQ(in.mRsp.loaded_vertices[64].u, 9.0f);
    EXPECT_EQ(log.Text(), "[zp2] G_MODIFYVTX out of range: vertex 64 where 20 value 00010001\n");
    // These six follow the refusal of vertex 64, so seven messages have been printed when the size
    // is taken.
    for (int i = 0; i < 6; ++i) in.GfxSpModifyVertex(100, 0, 0);
    const size_t seven = log.Text().size();
    in.GfxSpModifyVertex(100, 0, 0);
    const size_t eight = log.Text().size();
    EXPECT_GT(eight, seven) << "the eighth is reported";
    in.GfxSpModifyVertex(100, 0, 0);
    EXPECT_EQ(log.Text().size(), eight);
}

}  // namespace
