// The sky textures per track, the view background (band or plain fill), the
// second sky layer and the band's angle functions, over lists built in test
// memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/emit.h"
#include "game/track/track.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

// Each resource loads at an address made from its id.
extern "C" u32 func_800ABD7C(u32 id) { return id == 0x70001 ? 0 : 0x80400000u + (id >> 16) * 0x1000 + (id & 0xFFF); }

// The value the wrapped zp2_wide_factor returns. Fresh sets it back to 1, so a test for a wider
// view has to assign it after calling Fresh.
float gWide = 1.0f;
extern "C" float __wrap_zp2_wide_factor() { return gWide; }
ZP2_WATCH(void, zp2_vtx_tag, (const void* vertices, int32_t count, uint32_t key), (vertices, count, key))

namespace {

using zp2test::TestWord;

// Offsets into test memory, turned into game addresses by TestWord. The list has 0x10000 bytes
// before the dynamic data begins, and the viewport lies 0x400 bytes after the start of the view.
constexpr u32 kList = 0x10000, kData = 0x20000, kView = 0x30000, kViewport = 0x30400;

// One display list command, two 32-bit words. The defaulted comparison lets whole lists be
// compared with a single EXPECT_EQ.
struct Cmd {
    u32 w0, w1;
    bool operator==(const Cmd&) const = default;
};

// The 16-byte vertex as it lies in display memory, read straight over the dynamic data. The size
// matters: 4 vertices take 64 bytes and the cloud layer's 64 take 1024. s and t are signed with
// five fraction bits, so 32 is one texel.
struct Vtx {
    s16 x, y, z;
    u16 flag;
    s16 s, t;
    u8 r, g, b, a;
};

// A list and dynamic data of the test's own; the view looks along +z.
void Fresh() {
    // The write pointers go back to the start of their areas. Listed and BandVertices count from
    // those starts, so they give the right result only after a Fresh.
    D_80173CC0 = TestWord(kList);
    D_80178690 = TestWord(kData);
    // Zeroes the list but not the dynamic data, so vertices from an earlier draw stay there until
    // they are overwritten.
    std::memset(GamePtr<u8>(TestWord(kList)), 0, 0x4000);
    ViewRecord& v = *GamePtr<ViewRecord>(TestWord(kView));
    v = ViewRecord{};
    v.lookAt[2] = 100.0f;
    v.up[1] = 1.0f;
    *GamePtr<ViewportRecord>(TestWord(kViewport)) = ViewportRecord{0, 0, 320, 240, 160, 120, 160, 120};
    D_80178694 = D_8017869C = 1.0f;
    // Two distinct addresses, so that the fill test can tell the depth clear (0x80111000) from the
    // colour clear (0x80222000).
    D_8017C930 = 0x80111000;
    D_80170870 = 0x80222000;
    D_80173C28 = 1;
    // Cheats and the depth flag are cleared here, but the texture tables, the scroll settings and
    // D_8018D820 are not. Tests that set those before a later Fresh rely on them surviving it.
    D_80092B88 = 0;
    D_800B3228 = 0;
    gWide = 1.0f;
    zp2test::ClearWatchedCalls();
    // The turn constants and the arc tangent's rational form.
    const f64 pi = 3.14159265358979323846;
    D_800B39B8 = pi;
    D_800B39C0 = pi / 2;
    D_800B39C8 = pi / 4;
    const f64 p[4] = {-0.83758299368150059274, -8.4946240351320683534, -20.505855195861651981, -13.688768894191926929};
    const f64 q[4] = {15.024001160028576121, 59.578436142597344465, 86.157349597130242515, 41.066306682575781263};
    std::memcpy(D_800B39D0, p, sizeof p);
    std::memcpy(D_800B39F0, q, sizeof q);
    // The tangents of 3/8 pi and, below, 1/8 pi: the square root of 2 plus 1, and minus 1.
    D_800B3A10 = 2.414213562373095;
    D_800B3A18 = 0.4142135623730950;
}

// Reads from the list's start up to the current write pointer, so a call that emits nothing gives
// an empty vector.
std::vector<Cmd> Listed() {
    std::vector<Cmd> out;
    for (u32 at = TestWord(kList); at < D_80173CC0; at += 8) out.push_back({GameLoad32(at), GameLoad32(at + 4)});
    return out;
}

// Matches both words exactly but at any position; tests that care about order compare whole lists
// or indexes instead.
bool Has(const std::vector<Cmd>& list, Cmd c) {
    for (const Cmd& x : list)
        if (x == c) return true;
    return false;
}

ViewRecord& View() { return *GamePtr<ViewRecord>(TestWord(kView)); }

// Draws with the fixed colour 255, 128, 0 that the expected words below are built from. The flag
// comes before the whiteness here but after it in the call.
void Background(s32 band, s32 alpha, s32 flag = 1, f32 fov = 60.0f, s32 whiteness = 0) {
    func_800AAEFC(band, alpha, TestWord(kViewport), TestWord(kView), 255, 128, 0, whiteness, flag, fov);
}

// The band's quad sits at the start of the dynamic data because Fresh has just reset the pointer;
// the next Fresh and draw overwrite it.
Vtx* BandVertices() { return GamePtr<Vtx>(TestWord(kData)); }

// Resource ids carry the track plus 2 in their upper half: track 10 uses 0xC0001. Track 19, and
// track 0 with the flag set, share the 0x1xxxx set instead. The loader above returns 0 for
// 0x70001, which is how track 5 ends up without a band.
TEST(SkyTextures, EachTrackNamesItsBandsAndLayers) {
    Fresh();
    auto at = [](u32 id) { return func_800ABD7C(id); };
    const struct {
        s32 track, flag;
        u32 bands[4], layers[4];
    } kCases[] = {
        {0, 0, {at(0x20001), at(0x20002), at(0x20003), 0}, {at(0x20005), 0, 0, 0}},
        {1, 0, {at(0x30001), 0, 0, 0}, {at(0x30005), 0, 0, 0}},
        {7, 0, {at(0x90001), 0, 0, 0}, {at(0x90005), at(0x90005), 0, 0}},
        {10, 0, {at(0xC0001), at(0xC0001), 0, 0}, {at(0xC0005), at(0xC0005), 0, 0}},
        {2, 0, {at(0x40001), at(0x40001), 0, 0}, {at(0x40005), at(0x40005), 0, 0}},
        {5, 0, {0, 0, 0, 0}, {at(0x70005), 0, 0, 0}},  // its band does not load
        {8, 0, {0, at(0xA0002), 0, 0}, {at(0xA0005), at(0xA0006), 0, 0}},
        {12, 0, {at(0xE0001), at(0xE0002), at(0xE0003), at(0xE0004)}, {at(0xE0005), at(0xE0006), 0, 0}},
        {13, 0, {0, 0, 0, 0}, {at(0xF0005), 0, 0, 0}},
        {18, 0, {0, 0, 0, 0}, {at(0x140005), 0, 0, 0}},
        {19, 0, {at(0x10009), at(0x1000A), at(0x1000B), at(0x1000C)}, {at(0x1000D), at(0x1000E), 0, 0}},
        {0, 1, {at(0x10009), at(0x1000A), at(0x1000B), at(0x1000C)}, {at(0x1000D), at(0x1000E), 0, 0}},
    };
    for (const auto& c : kCases) {
        for (int i = 0; i < 4; ++i) {
            // Values the call has to replace: a slot it skipped would keep 0xDEAD and fail even
            // where the expected entry is 0.
            D_8018D7E0[i] = D_8018D7F0[i] = 0xDEAD;
            D_8018D800[i] = 9;
            D_8018D810[i] = 3.0f;
        }
        D_80091E68 = c.track;
        func_800A9AE8(c.flag);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(D_8018D7E0[i], c.bands[i]) << c.track << " " << c.flag << " band " << i;
            EXPECT_EQ(D_8018D7F0[i], c.layers[i]) << c.track << " " << c.flag << " layer " << i;
            EXPECT_EQ(D_8018D800[i], 2);
            EXPECT_EQ(D_8018D810[i], 0.0f);
        }
    }
}

TEST(SkyBackground, TheBandOrThePlainFill) {
    const struct {
        const char* name;
        s32 humans;
        u32 cheats;
        s32 band, alpha;
        u32 texture;
        bool wantBand;
    } kCases[] = {
        {"the band", 2, 0, 1, 100, 0x80400100, true},
        {"a negative alpha is opaque", 1, 0, -3, -1, 0x80400100, true},
        {"three players", 3, 0, 1, 100, 0x80400100, false},
        {"the wireframe cheat", 1, 0x4, 1, 100, 0x80400100, false},
        {"no texture", 1, 0, 1, 100, 0, false},
        {"alpha 0", 1, 0, 1, 0, 0x80400100, false},
        {"a scene's band past the table", 1, 0, 200, 100, 0x80400100, false},
    };
    for (const auto& c : kCases) {
        Fresh();
        // The same texture goes in every slot, so the cases do not depend on which one a band
        // number selects.
        for (u32& t : D_8018D7E0) t = c.texture;
        D_80173C28 = c.humans;
        D_80092B88 = c.cheats;
        // Neither outcome is 7, so the check below proves the call writes the value both when it
        // draws the band and when it falls back to the fill.
        D_8018D820 = 7;
        Background(c.band, c.alpha);
        const auto list = Listed();
        EXPECT_EQ(D_8018D820, c.wantBand ? 1 : 0) << c.name;
        EXPECT_EQ(Has(list, {0xFD100000, c.texture}), c.wantBand) << c.name;
        // The fill colour as two 5-5-5-1 pixels: 255, 128, 0 becomes 31, 16, 0 with the alpha bit
        // set, 0xFC01, repeated to fill the 32-bit word.
        EXPECT_EQ(Has(list, {0xF7000000, 0xFC01FC01}), !c.wantBand) << c.name;
    }
}

TEST(SkyBackground, TheFillClearsDepthThenColourOverTheViewport) {
    Fresh();
    func_800A9EE8(TestWord(kViewport), 255, 128, 0, 1);
    // The same rectangle is filled twice, first with the depth buffer as the target. Its corner is
    // inclusive and in quarter pixels: 319 * 4 = 0x4FC and 239 * 4 = 0x3BC, giving 0xF64FC3BC. The
    // target's width is also stored less one, 0x13F.
    const std::vector<Cmd> want = {
        {0xE7000000, 0},          {0xE200001C, 0},          {0xE3000A01, 0x00300000}, {0xFF10013F, 0x80111000},
        {0xF7000000, 0xFFFCFFFC}, {0xF64FC3BC, 0},          {0xE7000000, 0},          {0xFF10013F, 0x80222000},
        {0xF7000000, 0xFC01FC01}, {0xF64FC3BC, 0},          {0xE7000000, 0},
    };
    EXPECT_EQ(Listed(), want);
    // A scene view draws no fill; a scaled quarter view.
    Fresh();
    func_800A9EE8(TestWord(kViewport), 255, 128, 0, 0);
    EXPECT_TRUE(Listed().empty());
    Fresh();
    *GamePtr<ViewportRecord>(TestWord(kViewport)) = ViewportRecord{160, 120, 160, 120, 80, 60, 240, 180};
    // Both scales double the viewport 160..320 by 120..240 to 320..640 by 240..480, so the
    // inclusive far corner is 639, 479.
    D_80178694 = D_8017869C = 2.0f;
    func_800A9EE8(TestWord(kViewport), 0, 0, 0, 1);
    const auto list = Listed();
    // Stops the test before the fixed indexes below could read past a shorter list.
    ASSERT_EQ(list.size(), 11u);
    EXPECT_EQ(list[3].w0, 0xFF100000u | (640 - 1));  // 320 wide, scaled
    EXPECT_EQ(list[5], (Cmd{0xF6000000u | 639u << 14 | 479u << 2, 320u << 14 | 240u << 2}));
    // Black still has the alpha bit set, hence 0x0001 in each half.
    EXPECT_EQ(list[8].w1, 0x00010001u);
}

// Along +z the quad spans 64 texels by 32, since 2048 / 32 = 64 and 1024 / 32 = 32. Looking almost
// straight up or down collapses the four corners onto one texture point at t 0 or 1024.
TEST(SkyBand, TextureCoordinatesFollowTheCamera) {
    Fresh();
    for (u32& t : D_8018D7E0) t = 0x80400100;
    const struct {
        const char* name;
        f32 look[3];
        s16 st[4][2];
    } kCases[] = {
        {"along +z", {0, 0, 100}, {{-1024, 128}, {1024, 128}, {1024, 1152}, {-1024, 1152}}},
        {"straight up", {0, 100, 1}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"straight down", {0, -100, 1}, {{0, 1024}, {0, 1024}, {0, 1024}, {0, 1024}}},
    };
    for (const auto& c : kCases) {
        Fresh();
        std::memcpy(View().lookAt, c.look, sizeof c.look);
        Background(1, 255);
        const Vtx* v = BandVertices();
        // Corners run clockwise from the top left; the tables of s and t use the same order.
        const s16 xy[4][2] = {{0, 0}, {320, 0}, {320, 240}, {0, 240}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[i].x, xy[i][0]) << c.name << " " << i;
            EXPECT_EQ(v[i].y, xy[i][1]) << c.name << " " << i;
            EXPECT_EQ(v[i].s, c.st[i][0]) << c.name << " " << i;
            EXPECT_EQ(v[i].t, c.st[i][1]) << c.name << " " << i;
        }
        // The quad is tagged once, as 4 vertices under a fixed key. Fresh clears the recorded
        // calls, so the count covers this case alone.
        const auto tags = zp2test::WatchedCalls("zp2_vtx_tag");
        ASSERT_EQ(tags.size(), 1u) << c.name;
        EXPECT_EQ(tags[0].args[1], 4u);
        EXPECT_EQ(tags[0].args[2], 0x800AA3C8u);
        EXPECT_TRUE(Has(Listed(), {0x01004008, TestWord(kData)})) << c.name;
    }
    // Looking along +x rolled by 45 degrees: the heading wraps to 64 and the
    // roll tilts the quad's texture.
    Fresh();
    View().lookAt[0] = 100.0f;
    View().lookAt[2] = 0.0f;
    View().up[2] = 1.0f;
    Background(1, 255);
    // The corners turn about the unchanged centre t of 640, with s centred on 64 * 32 = 2048. The
    // half width 1024 and half height 512 grow by the square root of 2 to about 1448 and 724, for
    // example 2048 + 1448 = 3496.
    const s16 rolled[4][2] = {{2048, -84}, {3496, 640}, {2048, 1364}, {599, 640}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(BandVertices()[i].s, rolled[i][0], 1) << i;
        EXPECT_NEAR(BandVertices()[i].t, rolled[i][1], 1) << i;
    }
    // Any heading keeps the band's s within a quarter of its 256 units a turn.
    for (int k = 0; k < 36; ++k) {
        Fresh();
        // Steps of 10 degrees, so the 36 headings cover one full turn.
        const f32 a = f32(k) * 0.1745329f;
        View().lookAt[0] = 100.0f * std::sin(a);
        View().lookAt[2] = 100.0f * std::cos(a);
        Background(1, 255);
        const Vtx* v = BandVertices();
        const f32 h = (f32(v[0].s) + f32(v[1].s)) / 64.0f;  // the heading, mid top edge
        EXPECT_GE(h, 0.0f) << k;
        EXPECT_LE(h, 64.0f) << k;
    }
}

// The band and the layer as whole lists, as the renderer will read them.
TEST(SkyBand, TheBandsListInFull) {
    Fresh();
    // Slots 0 and 1 hold different textures, so picking the wrong one would change the texture
    // address in the list.
    D_8018D7E0[0] = 0x80400100;
    D_8018D7E0[1] = 0x80400200;
    Background(0, 255);  // band 0 is the first texture
    // The tile is 64 by 32 texels of 16 bits: the load ends at texel 0x7FF, 64 * 32 - 1, and the
    // tile size is 63 * 4 = 0xFC by 31 * 4 = 0x7C. The quad is then drawn as triangles 0, 1, 2 and
    // 0, 2, 3, whose indexes are stored doubled.
    const std::vector<Cmd> want = {
        {0xE7000000, 0},          {0xDA380006, GameWord(D_80182078)}, {0xDA380003, GameWord(D_80181EB0)},
        {0xD9C0F9FA, 0},          {0xD9FFFFFF, 5},                     {0xE200001C, 0x0F0A2220},
        {0xEE000000, 0xFFFF0000}, {0xE3000A01, 0},                     {0xFC157E2A, 0x33FDFCFE},
        {0xE2001D00, 4},          {0xFA000000, 0xFF8000FF},            {0xF9000000, 0},
        {0xE3001001, 0},          {0xE3001402, 0x00000C00},            {0xE3001201, 0x00002000},
        {0xE3000C00, 0x00080000}, {0xD7000002, 0xFFFFFFFF},            {0xFD100000, 0x80400100},
        {0xF5100000, 0x07094060}, {0xE6000000, 0},                     {0xF3000000, 0x077FF080},
        {0xE7000000, 0},          {0xF5102000, 0x00094060},            {0xF2000000, 0x000FC07C},
        {0x01004008, TestWord(kData)}, {0x06000204, 0x00000406},       {0xE7000000, 0},
        {0xD9FFFFFF, 0x00200400}, {0xD7000002, 0x80008000},            {0xE2001D00, 0},
    };
    EXPECT_EQ(Listed(), want);
}

TEST(SkyLayer, TheLayersListInFull) {
    Fresh();
    D_8018D7F0[2] = 0x80500000;
    D_8018D800[2] = 0;
    D_8018D810[2] = 0.0f;
    D_8018D820 = 1;
    func_800AAFD0(2, 255, TestWord(kView), 1, 2, 3, 0, 1, 60.0f);
    // Two 32 by 32 images are loaded from one resource, the second 0x800 bytes (32 * 32 * 2) after
    // the first. It goes to texture memory word 0x100, which is 2048 bytes in, so it does not
    // overlap the first.
    std::vector<Cmd> want = {
        {0xE7000000, 0},          {0xE3000A01, 0x00100000}, {0xD9C0F9FA, 0},          {0xD9FFFFFF, 0x00200005},
        {0xDB040004, 1},          {0xDB04000C, 1},          {0xDB040014, 0xFFFF},     {0xDB04001C, 0xFFFF},
        {0xE3001001, 0},          {0xE3001402, 0x00000C00}, {0xE3001201, 0x00002000}, {0xE3000C00, 0x00080000},
        {0xD7000002, 0x80008000}, {0xE3001801, 0x00000080}, {0xF9000000, 0},          {0xFA000000, 0x010203FF},
        {0xDA380003, GameWord(D_80181EB0)}, {0xE2001D00, 4}, {0xEE000000, 0xFFF00000}, {0xE200001C, 0x0C184240},
        {0xFC1147FF, 0xFFFFFE38}, {0xFD100000, 0x80500000}, {0xF5100000, 0x07014C53}, {0xE6000000, 0},
        {0xF3000000, 0x073FF100}, {0xE7000000, 0},          {0xF5101000, 0x00014C53}, {0xF2000000, 0x0007C07C},
        {0xFD100000, 0x80500800}, {0xF5100100, 0x07014451}, {0xE6000000, 0},          {0xF3000000, 0x073FF100},
        {0xE7000000, 0},          {0xF5101100, 0x01014451}, {0xF2000000, 0x0107C07C}, {0xF2000000, 0x01000000},
    };
    // Four strips of 16 vertices, 256 bytes apart. Each strip is four separate quads of two
    // triangles, with the doubled indexes rising by 8 from one quad to the next.
    for (u32 i = 0; i < 4; ++i) {
        const std::vector<Cmd> strip = {{0x01010020, TestWord(kData) + 256 * i}, {0x06000204, 0x00000406},
                                        {0x06080A0C, 0x00080C0E}, {0x06101214, 0x00101416},
                                        {0x06181A1C, 0x00181C1E}};
        want.insert(want.end(), strip.begin(), strip.end());
    }
    // The list ends by changing state it set at the start: the clip ratio words, 1 and 0xFFFF (-1)
    // while the layer draws, become 6 and 0xFFFA (-6).
    const std::vector<Cmd> end = {{0xE7000000, 0}, {0xDB040004, 6}, {0xDB04000C, 6}, {0xDB040014, 0xFFFA},
                                  {0xDB04001C, 0xFFFA}, {0xE2001D00, 0}, {0xE3001801, 0x00000040},
                                  {0xD9FFFFFF, 0x00000400}};
    want.insert(want.end(), end.begin(), end.end());
    EXPECT_EQ(Listed(), want);
    // Exactly the 64 vertices were taken and written.
    EXPECT_EQ(D_80178690, TestWord(kData) + 1024);
    const Vtx* v = GamePtr<Vtx>(TestWord(kData));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(v[i].flag, 0) << i;
    EXPECT_EQ(GameLoad32(TestWord(kData) + 1024), 0u);
}

// The mode depends on whether a band was drawn before the layer (D_8018D820). The depth flag
// matters for a scene view: with it set the mode changes, with it clear the scene view gets the
// same mode as a race view.
TEST(SkyLayer, RenderModesForRaceAndSceneViews) {
    const struct {
        s32 band, flag, depthSky;
        u32 mode;
    } kCases[] = {
        {1, 1, 1, 0x0C184240}, {1, 0, 1, 0x0C184A50}, {1, 0, 0, 0x0C184240},
        {0, 1, 1, 0x0F0A4000}, {0, 0, 1, 0x0C192210}, {0, 0, 0, 0x0F0A4000},
    };
    for (const auto& c : kCases) {
        Fresh();
        D_8018D7F0[0] = 0x80500000;
        D_8018D820 = c.band;
        D_800B3228 = c.depthSky;
        func_800AAFD0(0, 255, TestWord(kView), 0, 0, 0, 0, c.flag, 60.0f);
        EXPECT_TRUE(Has(Listed(), {0xE200001C, c.mode})) << c.band << c.flag << c.depthSky;
    }
}

TEST(SkyBand, AlphaFadesNearAHalfTurnOfViewAndWithWhiteness) {
    // The expected alphas fit 255 * min(1, |fov - 180| / 64), scaled by 1 - whiteness / 255. For
    // 148 with whiteness 51 that is 255 * 0.5 * 0.8 = 102; for 200 it is 255 * 20 / 64 = 79.7,
    // truncated to 79. From 64 degrees away, at 116 and 244, nothing fades.
    const struct {
        f32 fov;
        s32 whiteness, want;
    } kCases[] = {{60, 0, 255}, {148, 51, 102}, {180, 0, 0}, {116, 0, 255}, {200, 0, 79}, {244, 0, 255}};
    for (const auto& c : kCases) {
        Fresh();
        for (u32& t : D_8018D7E0) t = 0x80400100;
        Background(1, 255, 1, c.fov, c.whiteness);
        EXPECT_TRUE(Has(Listed(), {0xFA000000, 0xFF800000u | u32(c.want)})) << c.fov;
    }
}

TEST(SkyBand, TheWidePerspectiveGrowsTheBandAndContinuesItsTexture) {
    Fresh();
    for (u32& t : D_8018D7E0) t = 0x80400100;
    gWide = 4.0f / 3.0f;
    Background(1, 255);
    const Vtx* v = BandVertices();
    // A factor of 4/3 adds 320 / 3 / 2 = 53.3 units on each side, rounded up to 54: the quad runs
    // from -54 to 374.
    EXPECT_EQ(v[0].x, -54);
    EXPECT_EQ(v[3].x, -54);
    EXPECT_EQ(v[1].x, 374);
    EXPECT_EQ(v[2].x, 374);
    // 2048 across 320 units: 345 more on each side.
    EXPECT_EQ(v[0].s, -1024 - 345);
    EXPECT_EQ(v[1].s, 1024 + 345);
    EXPECT_EQ(v[2].s, 1024 + 345);
    EXPECT_EQ(v[3].s, -1024 - 345);
    EXPECT_EQ(v[0].t, 128);
    // Rolled: t changes along each edge and runs on past both ends.
    Fresh();
    for (u32& t : D_8018D7E0) t = 0x80400100;
    View().up[0] = 0.5f;
    Background(1, 255);
    // Kept as a copy, because the widened draw below writes its vertices to the same address.
    Vtx flat[4];
    std::memcpy(flat, BandVertices(), sizeof flat);
    // Without a change of t along the edge, dt below would be 0 and the t checks would prove
    // nothing about the roll.
    ASSERT_NE(flat[0].t, flat[1].t);
    Fresh();
    for (u32& t : D_8018D7E0) t = 0x80400100;
    View().up[0] = 0.5f;
    gWide = 4.0f / 3.0f;
    Background(1, 255);
    const Vtx* w = BandVertices();
    // Left and right corners of the top edge, then of the bottom edge. Each end moves outward by
    // 54/320 of the edge's own change in s and t.
    for (const auto& [l, r] : {std::pair{0, 1}, std::pair{3, 2}}) {
        const s32 ds = (flat[r].s - flat[l].s) * 54 / 320, dt = (flat[r].t - flat[l].t) * 54 / 320;
        EXPECT_EQ(w[l].s, flat[l].s - ds) << l;
        EXPECT_EQ(w[r].s, flat[r].s + ds) << r;
        EXPECT_EQ(w[l].t, flat[l].t - dt) << l;
        EXPECT_EQ(w[r].t, flat[r].t + dt) << r;
    }
}

// With the flag set the depth flag makes no difference to the mode; with it clear the two settings
// give different modes. The list's first two commands and its last stay the same in the four
// cases.
TEST(SkyBand, RenderModesForRaceAndSceneViews) {
    const struct {
        s32 flag, depthSky;
        Cmd mode;
    } kCases[] = {
        {1, 0, {0xE200001C, 0x0F0A2220}},
        {1, 1, {0xE200001C, 0x0F0A2220}},
        {0, 1, {0xE200001C, 0x00552210}},
        {0, 0, {0xE200001C, 0x0F0A4000}},
    };
    for (const auto& c : kCases) {
        Fresh();
        for (u32& t : D_8018D7E0) t = 0x80400100;
        D_800B3228 = c.depthSky;
        Background(1, 255, c.flag);
        const auto list = Listed();
        EXPECT_TRUE(Has(list, c.mode)) << c.flag << c.depthSky;
        EXPECT_EQ(list.front(), (Cmd{0xE7000000, 0}));
        EXPECT_EQ(list[1], (Cmd{0xDA380006, GameWord(D_80182078)}));
        EXPECT_EQ(list.back(), (Cmd{0xE2001D00, 0}));
    }
}

TEST(SkyLayer, CloudQuadsFadeOutwardAndScroll) {
    Fresh();
    // Set once before the loop, since Fresh leaves the layer's texture, scroll settings and
    // D_80091E74 alone.
    D_8018D7F0[1] = 0x80500000;
    D_8018D800[1] = 2;
    D_8018D810[1] = 0.0f;
    D_80091E74 = 100;
    for (s32 band : {1, 0}) {
        Fresh();
        D_8018D820 = band;
        func_800AAFD0(1, 255, TestWord(kView), 10, 20, 30, 0, 1, 60.0f);
        const Vtx* v = GamePtr<Vtx>(TestWord(kData));
        for (int i = 0; i < 64; ++i) {
            // The clouds lie at height 512 over a band and at 256 when the plain fill was drawn.
            EXPECT_EQ(v[i].y, band ? 512 : 256) << i;
            // The larger of |x| and |z| is 2048 on the outer rim of the grid, where alpha is 0;
            // vertices further in are opaque, so the fade happens across the outer quads.
            const s32 m = std::max(std::abs(v[i].x), std::abs(v[i].z));
            EXPECT_EQ(v[i].a, m == 2048 ? 0 : 255) << i;
        }
        // Strip 1, quad 2: x 1024 wide from -1024, z from 0; s and t by 4096.
        const Vtx& q = v[16 + 8];
        // Vertex 24 begins quad 2 of strip 1: x is -2048 + 1 * 1024 and z is -2048 + 2 * 1024,
        // while s and t are 1 and 2 times 4096. Two vertices on is the opposite corner, 1024
        // further along both axes.
        EXPECT_EQ(q.x, -1024);
        EXPECT_EQ(q.z, 0);
        EXPECT_EQ(q.s, 4096);
        EXPECT_EQ(q.t, 8192);
        EXPECT_EQ(v[16 + 8 + 2].x, 0);
        EXPECT_EQ(v[16 + 8 + 2].z, 1024);
        const auto list = Listed();
        // The scroll sits in the first tile's origin: s is 0x032 = 50 for a D_80091E74 of 100, and
        // t stays 0.
        EXPECT_TRUE(Has(list, {0xF2032000, 0x01000000}));
        EXPECT_TRUE(Has(list, {0xFA000000, 0x0A141EFF}));
        EXPECT_TRUE(Has(list, {0xFD100000, 0x80500000}));
        EXPECT_TRUE(Has(list, {0xFD100000, 0x80500800}));
        EXPECT_TRUE(Has(list, band ? Cmd{0xFC1147FF, 0xFFFFFE38} : Cmd{0xFC114607, 0xF3FFFEFE}));
        // Counts the strips while checking that their vertex addresses follow one another in steps
        // of 256 bytes.
        int strips = 0;
        for (const Cmd& c : list) {
            if (c.w0 == 0x01010020) {
                EXPECT_EQ(c.w1, TestWord(kData) + 256u * u32(strips++));
            }
        }
        EXPECT_EQ(strips, 4);
        EXPECT_EQ(list.back(), (Cmd{0xD9FFFFFF, 0x00000400}));
    }
    // The camera's own scroll.
    Fresh();
    D_8018D7F0[1] = 0x80500000;
    D_8018D800[1] = 0;
    D_8018D810[1] = 0.5f;
    View().pos[0] = -20.0f;
    View().pos[2] = 30.0f;
    func_800AAFD0(1, 255, TestWord(kView), 0, 0, 0, 0, 1, 60.0f);
    // The camera's position times 0.5, negated: x -20 gives s 10, z 30 gives t -15. The mask keeps
    // t within 128 quarter texels, the 32 texels of the image, so -15 becomes 113.
    EXPECT_TRUE(Has(Listed(), {0xF2000000u | 10u << 12 | (u32(-15) & 0x7F), 0x01000000}));
}

// Every slot holds the case's texture, so layers 4 and 200 are turned down for lying past the
// four-entry table.
TEST(SkyLayer, NothingWithoutItsTextureOrAlphaOrPastTheTable) {
    const struct {
        s32 layer, alpha;
        u32 texture;
    } kCases[] = {{1, 0, 0x80500000}, {1, 255, 0}, {200, 255, 0x80500000}, {4, -1, 0x80500000}};
    for (const auto& c : kCases) {
        Fresh();
        for (u32& t : D_8018D7F0) t = c.texture;
        func_800AAFD0(c.layer, c.alpha, TestWord(kView), 0, 0, 0, 0, 1, 60.0f);
        EXPECT_TRUE(Listed().empty()) << c.layer << " " << c.alpha;
    }
}

TEST(SkyAngles, TheArcTangentAndTheBandsAngleAgreeWithTheLibrary) {
    Fresh();
    // The step is a power of two, so v stays exact over the whole loop, and the range crosses both
    // 0.414 and 2.414 on either side of zero.
    for (f64 v = -50.0; v <= 50.0; v += 0.0625) EXPECT_NEAR(func_800ABF68(v), std::atan(v), 1e-6) << v;
    const f64 pi = 3.14159265358979323846;
    for (f64 y = -300.5; y <= 300; y += 37.25) {
        for (f64 x = -300.5; x <= 300; x += 41.5) {
            // Turns atan(y / x) into the full-circle angle, to which 1.5 pi is added with no wrap.
            // The grid never hits x = 0, and its smallest |y| is 2.5 and |x| 10, well away from
            // the small arguments tested next.
            f64 c = x < 0 && y < 0 ? -pi : x < 0 ? pi : 0.0;
            EXPECT_NEAR(func_800AC088(y, x), std::atan(y / x) + c + 1.5 * pi, 1e-6) << y << " " << x;
        }
    }
    // Small arguments give fixed angles instead of the formula: for y -5, x 0.5 it would be about
    // 3.24, but the result is exactly pi.
    EXPECT_EQ(func_800AC088(-5, 0.5), pi);
    EXPECT_EQ(func_800AC088(0.05, 0.5), 0.0);
    EXPECT_EQ(func_800AC088(0.0, 0.5), 0.0);
    EXPECT_EQ(func_800AC088(5, 0.5), 0.0);
    EXPECT_EQ(func_800AC088(0.5, -5), pi / 2);
    EXPECT_EQ(func_800AC088(0.5, 5), 1.5 * pi);
    const f64 k[4] = {2, -3, 5, 7};
    std::memcpy(GamePtr<f64>(TestWord(0x6000)), k, sizeof k);
    // Coefficients run from the highest power down, and the count passed is the degree: 16 - 12 +
    // 10 + 7 = 21. The second function puts an implied leading 1 before the same four, adding 2 to
    // the fourth power for 37.
    EXPECT_EQ(func_800ABF10(TestWord(0x6000), 3, 2.0), 2 * 8 - 3 * 4 + 5 * 2 + 7);
    EXPECT_EQ(func_800ABF38(TestWord(0x6000), 4, 2.0), 16 + 2 * 8 - 3 * 4 + 5 * 2 + 7);
}

}  // namespace
