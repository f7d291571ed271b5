// A page's ring geometry as its build leaves it in the resource area: the
// band's list and vertex copies, the face disc, and the pictures loaded per
// item.
#include <cmath>
#include <cstring>

#include "game/frontend/framework.h"
#include "tests/game/frontend/frontend_fixture.h"

namespace {

using fetest::ChildChecks;
using frontend::Page;

constexpr u32 kPlain = 107;   // 12 pictures of 32 x 16
constexpr u32 kLarge = 108;   // 2 pictures of 64 x 64
constexpr u32 kNarrow = 109;  // a picture of no width

struct Cmd {
    u32 w0, w1;
};

fekit::Archive RingArchive() {
    fekit::Archive a = fetest::HelpArchive();
    a.Put(kPlain, fekit::PictureBank(fekit::PlainPictures(12, 32, 16)));
    a.Put(kLarge, fekit::PictureBank(fekit::PlainPictures(2, 64, 64)));
    fekit::Picture narrow;
    narrow.height = 16;
    narrow.palette.assign(256, 0);
    a.Put(kNarrow, fekit::PictureBank({narrow}));
    return a;
}

u32 PageWord() { return GameWord(&D_800E3848); }
FrontEndItem* Items() { return GamePtr<FrontEndItem>(zp2test::TestWord(0x60000)); }

// The kit page of n items, item i showing picture i % pictures, built with
// its handler answering per-player as asked.
void Build(s32 n, u32 pictures, s32 pictureCount, bool perPlayer = false) {
    fekit::KitPage(PageWord(), n, [perPlayer](const fekit::Heard& h) {
        return h.message == 22 && h.index < 0 && perPlayer ? 1 : 0;
    });
    FrontEndPage& p = Page(PageWord());
    p.pictures = pictures;
    p.items = zp2test::TestWord(0x60000);
    for (s32 i = 0; i < 64; ++i) Items()[i] = {u32(i), s8(pictureCount > 0 ? i % pictureCount : 0), -1, {}};
    frontend::Menu().currentPage = PageWord();
    func_800C3A44(GameWord(D_801820D8), PageWord());
}

u32 Bytes(u16 handle) { return handle != 0 ? func_800639D0(handle) : 0; }
// The resource area rounds a block up to 16 bytes.
bool Holds(u16 handle, u32 bytes) { return Bytes(handle) >= bytes && Bytes(handle) < bytes + 16; }
Cmd* List() { return GamePtr<Cmd>(func_800639B0(Page(PageWord()).handles[1])); }
FrontVertex* Vertices() { return GamePtr<FrontVertex>(func_800639B0(Page(PageWord()).handles[2])); }

void OnRing(const std::function<int()>& body) {
    fetest::OnFrontEnd(RingArchive(), [&](fekit::FrontEnd&) {
        fekit::ClearKitPages();
        return body();
    });
}

TEST(RingBuild, SegmentsListAndVertexBlockBySize) {
    struct Case {
        const char* name;
        s32 items;
        bool perPlayer;
        s32 k;
        u32 listBytes, vertexBytes;
    };
    const Case kCases[] = {
        {"12 items", 12, false, 3, 2312, 12672},
        {"12 items, a ring per player", 12, true, 3, 2312, 40320},
        {"32 items", 32, false, 1, ((1 + 9) * 32 + 4 * 32) * 8 + 8, 352 * 32},
        {"4 items", 4, false, 8, ((8 + 9) * 4 + 4 * 32) * 8 + 8, 352 * 32},
        {"1 item", 1, false, 32, ((32 + 9) + 4 * 32) * 8 + 8, 352 * 32},
    };
    OnRing([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Build(c.items, kPlain, 12, c.perPlayer);
            const FrontEndPage& p = Page(PageWord());
            CHILD_CHECK_EQ(check, p.segments, c.k * c.items);
            CHILD_CHECK_EQ(check, p.ringVertices, 8 * c.k * c.items);
            CHILD_CHECK(check, Holds(p.handles[1], c.listBytes));
            CHILD_CHECK(check, Holds(p.handles[2], c.vertexBytes));
            CHILD_CHECK_EQ(check, List()[c.listBytes / 8 - 1].w0, 0xDF000000u);
            CHILD_CHECK_EQ(check, p.faceVertices, 100);
            func_800C50F4(GameWord(D_801820D8), PageWord());
        }
        return check.Failures();
    });
}

TEST(RingBuild, TheBandsVerticesOfAFourItemRing) {
    OnRing([] {
        ChildChecks check;
        Build(4, kPlain, 12);  // k 8, S 32; scale (16 / 32) x 12 / 4 = 1.5
        const FrontVertex* v = Vertices();
        const f32* normal = GamePtr<f32>(func_800639B0(Page(PageWord()).handles[2]) + 2 * 32 * 128);
        check.Case("segment 0 at the top, the seam on the last picture's right edge");
        const s16 want0[8][3] = {{0, -14336, 512},  {0, -14336, 512},  {0, -22528, 512},  {0, -22528, 512},
                                 {0, -14336, -512}, {0, -14336, -512}, {0, -22528, -512}, {0, -22528, -512}};
        for (int i = 0; i < 8; ++i)
            CHILD_CHECK(check, v[i].x == want0[i][0] && v[i].y == want0[i][1] && v[i].z == want0[i][2]);
        // (u - 16w) x 1.5 + 16w with u = 32w = 1024; t (0 + 16) x 32 inside, 0 outside.
        CHILD_CHECK(check, v[5].s == 1280 && v[5].t == 512);
        CHILD_CHECK(check, v[6].s == 1280 && v[6].t == 0);
        CHILD_CHECK(check, v[0].s == 0 && v[4].t == 0 && v[7].s == 0);
        const f32 wantN[8][3] = {{0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, -1}, {0, -1, 0}};
        for (int i = 0; i < 8; ++i)
            for (int a = 0; a < 3; ++a) CHILD_CHECK(check, std::fabs(normal[3 * i + a] - wantN[i][a]) < 1e-6f);
        check.Case("segment 1, an eighth into the picture");
        const f32 s = std::sin(2.0f * f32(M_PI) / 32.0f), c = std::cos(2.0f * f32(M_PI) / 32.0f);
        CHILD_CHECK_EQ(check, v[8].x, s16(14336.0f * s));  // 2796
        CHILD_CHECK_EQ(check, v[8].y, s16(-14336.0f * c));
        CHILD_CHECK_EQ(check, v[10].x, s16(22528.0f * s));
        CHILD_CHECK_EQ(check, v[8].x, 2796);
        CHILD_CHECK_EQ(check, v[10].y, -22095);
        // u = 32w / 8 = 128: (128 - 512) x 1.5 + 512.
        CHILD_CHECK(check, v[13].s == -64 && v[14].s == -64 && v[13].t == 512);
        CHILD_CHECK(check, std::fabs(normal[3 * 8 + 0] + s) < 1e-6f && std::fabs(normal[3 * 8 + 1] - c) < 1e-6f);
        CHILD_CHECK(check, std::fabs(normal[3 * 11 + 0] - s) < 1e-6f && std::fabs(normal[3 * 11 + 1] + c) < 1e-6f);
        check.Case("the parity copy");
        CHILD_CHECK(check, std::memcmp(v, v + 8 * 32, 8 * 32 * sizeof(FrontVertex)) == 0);
        return check.Failures();
    });
}

TEST(RingBuild, EachItemLoadsItsPictureAtItsBlock) {
    OnRing([] {
        ChildChecks check;
        Build(12, kPlain, 12);
        const Cmd* list = List();
        const u32 bank = func_800639B0(Page(PageWord()).handles[0]);
        for (s32 j = 0; j < 12; ++j) {
            check.Case("item " + std::to_string(j));
            const s32 at = (12 - j) % 12 * (3 * 5 + 9) + 1;  // item 1 at 265
            const u32 tile = *GamePtr<u32>(bank + 24 * u32(j) + 16);
            CHILD_CHECK_EQ(check, list[at].w0, 0xFD500000u);
            CHILD_CHECK_EQ(check, list[at].w1, bank + tile + 8);
            CHILD_CHECK_EQ(check, int(Items()[j].built), j);
        }
        // 32 x 16: 255 texels of 16 bits, lines of 4 words, dxt 2048 / 4.
        CHILD_CHECK_EQ(check, list[1 + 3].w1, 7u << 24 | 255u << 12 | 512u);
        CHILD_CHECK_EQ(check, list[1 + 5].w0, 0xF5480000u | 4u << 9);
        CHILD_CHECK_EQ(check, list[1 + 6].w1, 124u << 12 | 60u);
        check.Case("a 64 x 64 picture loads 2,047 texels");
        func_800C50F4(GameWord(D_801820D8), PageWord());
        Build(2, kLarge, 2);
        CHILD_CHECK_EQ(check, List()[1 + 3].w1 >> 12 & 0xFFF, 2047u);
        return check.Failures();
    });
}

TEST(RingBuild, TheFaceDiscSlices) {
    struct Case {
        const char* name;
        s32 slices, paired, m;
    };
    const Case kCases[] = {{"default", 0, 0, 24}, {"8 slices", 8, 0, 8}, {"pairs of 5", 5, 1, 30}, {"pairs of 24", 0, 1, 48}};
    OnRing([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            fekit::KitPage(PageWord(), 4, [&c](const fekit::Heard& h) {
                if (h.message == 15) {
                    RingParameters& r = *GamePtr<RingParameters>(u32(h.x));
                    r.slices = c.slices;
                    r.pairedSlices = c.paired;
                }
                return 0;
            });
            Page(PageWord()).pictures = kPlain;
            frontend::Menu().currentPage = PageWord();
            func_800C3A44(GameWord(D_801820D8), PageWord());
            const FrontEndPage& p = Page(PageWord());
            CHILD_CHECK_EQ(check, p.faceVertices, 4 + 4 * c.m);
            // Centre, the rim and its closing vertex, twice, then the normals.
            CHILD_CHECK(check, Holds(p.handles[4], u32(c.m + 2) * (2 * 16 + 12)));
            const FrontVertex* v = GamePtr<FrontVertex>(func_800639B0(p.handles[4]));
            CHILD_CHECK(check, v[0].x == 0 && v[0].y == 0 && v[0].z == -512);
            CHILD_CHECK(check, v[1].x == 0 && v[1].y == -12288 && v[1].z == -512);
            CHILD_CHECK(check, v[c.m + 1].y == -12288);
            // Every slice drawn once.
            const Cmd* list = GamePtr<Cmd>(func_800639B0(p.handles[3]));
            s32 triangles = 0;
            for (u32 i = 0; list[i].w0 != 0xDF000000; ++i)
                triangles += list[i].w0 >> 24 == 0x06 ? 2 : list[i].w0 >> 24 == 0x05 ? 1 : 0;
            CHILD_CHECK_EQ(check, triangles, c.m);
            func_800C50F4(GameWord(D_801820D8), PageWord());
        }
        return check.Failures();
    });
}

TEST(RingBuild, NoItemsBuildNothingAndAPictureOfNoWidthTakesTheSquareScale) {
    OnRing([] {
        ChildChecks check;
        check.Case("no items");
        Build(0, kPlain, 12);
        const FrontEndPage& p = Page(PageWord());
        CHILD_CHECK(check, p.handles[1] == 0 && p.handles[2] == 0 && p.handles[3] == 0 && p.handles[4] == 0);
        struct Case {
            const char* name;
            u32 pictures;
        };
        for (const Case& c : {Case{"a picture of no width", kNarrow}, Case{"no picture resource", 200}}) {
            check.Case(c.name);
            RingParameters seen{};
            fekit::KitPage(PageWord(), 6, [&seen](const fekit::Heard& h) {
                if (h.message == 15) seen = *GamePtr<RingParameters>(u32(h.x));
                return 0;
            });
            Page(PageWord()).pictures = c.pictures;
            func_800C3A44(GameWord(D_801820D8), PageWord());
            CHILD_CHECK(check, seen.outerScale == 2.0f && seen.innerScale == 2.0f);
            CHILD_CHECK(check, Page(PageWord()).handles[1] != 0);
            func_800C50F4(GameWord(D_801820D8), PageWord());
        }
        return check.Failures();
    });
}

}  // namespace
