// The front-end screen's draw: the background scene, the pictures changed on
// the ring, the projection that comes forward with the fade, the backdrop,
// heading and rings, and the ageing of the closing pages.
#include <algorithm>

#include "game/draw/emit.h"
#include "game/frontend/framework.h"
#include "port/ultra/mtx.h"

namespace {

using frontend::Menu;
using frontend::Page;

constexpr s32 kEarlyDraw = 4, kOwnScene = 26, kPerPlayer = 22;
constexpr u32 kLoadProjection = 0xDA380007, kPerspectiveNorm = 0xDB0E0000;

u32 Current() { return Menu().currentPage; }

// Pictures whose index changed since the ring was built get their texture
// load rewritten in place; one outside the pictures is left as built.
void RebuildPictures(u32 page) {
    FrontEndPage& p = Page(page);
    const s32 n = p.count;
    if (n <= 0 || p.items == 0 || p.handles[1] == 0) return;
    const u32 list = func_800639B0(p.handles[1]);
    FrontEndItem* items = GamePtr<FrontEndItem>(p.items);
    for (s32 j = 0; j < n; ++j) {
        if (items[j].picture == items[j].built) continue;
        const u32 at = list + u32(((n - j) % n) * (p.segments / n * 5 + 9) + 1) * 8;
        if (!frontend::PictureLoad(at, page, items[j].picture)) {
            frontend::PictureOutside(page, items[j].picture);
            continue;
        }
        items[j].built = items[j].picture;
    }
}

// Perspective from the fixed eye; the near plane comes forward as the screen
// fades out. Answers the matrix, 0 when the pool is full.
u32 Projection() {
    const u32 slot = EmitMatrixSlots(3);
    if (slot == 0) return 0;
    u16 norm = 0;
    func_8007B118(GamePtr<void>(slot + 128), &norm, 33.0f, 4.0f / 3.0f, std::max(256.0f - D_800E1F7C, 1.0f), 1024.0f,
                  1.0f);
    func_8007A210(GamePtr<void>(slot + 256), 160.0f, 120.0f, -406.0f, 160.0f, 120.0f, 0.0f, 0.0f, -1.0f, 0.0f);
    func_8007AC38(GamePtr<void>(slot + 256), GamePtr<void>(slot + 128), GamePtr<void>(slot));
    EmitCommand(kPerspectiveNorm, norm);
    EmitCommand(kLoadProjection, slot);
    return slot;
}

bool HeadingAfterRings(u32 page) { return page == GameWord(&D_800E3F10) || page == GameWord(&D_800E40B8); }

}  // namespace

namespace frontend {

Motion PageMotion() {
    const f32 away = 1.0f - D_800E1F78;
    const f32 h = away * away;
    const f32 f = D_800E1F7C / 255.0f;
    Motion m{};
    m.bandScale = m.faceScale = 0.975f;
    if (D_800E4990 != 0) {
        m.band[0] = 180.0f * h;
        m.face[0] = 90.0f * h;
        m.face[1] = 90.0f * h;
        m.bandScale = (2.4f * h + 1.0f) * 0.975f;
        m.faceScale = (1.0f - h) * 0.975f;
    } else {
        // Band Z, Y, X and face X, Y, Z by style, as h times these.
        static constexpr f32 kTable[4][6] = {
            {0, -90, 0, 90, 0, 180},
            {90, 0, 180, 0, -90, -180},
            {90, 180, 0, 0, -90, 0},
            {0, -90, 90, 90, -180, -180},
        };
        const s32 style = D_800E1F80 & 3;
        const f32* t = kTable[style];
        f32 e[6];
        for (s32 i = 0; i < 6; ++i) e[i] = t[i] * h;
        if (D_800E1F88 != 0) {
            for (s32 i = 0; i < 6; ++i) {
                const bool kept = (style == 2 && i == 1) || (style == 3 && i == 4);
                if (!kept) e[i] = -e[i];
            }
        }
        m.band[2] = e[0];
        m.band[1] = e[1];
        m.band[0] = e[2];
        m.face[0] = e[3];
        m.face[1] = e[4];
        m.face[2] = e[5];
    }
    const bool soft = Current() == GameWord(&D_800E1EF0);
    m.band[0] += (soft ? 60.0f : 180.0f) * f;
    m.face[2] -= (soft ? 180.0f : 360.0f) * f;
    m.faceDepth = -320.0f * f;
    m.bandDepth = -240.0f * f;
    m.centreX = 140.0f + 20.0f * f;
    m.centreY = 122.0f - 2.0f * f;
    return m;
}

}  // namespace frontend

extern "C" {

void func_800C8790(u32 inputs, s32) {
    const u32 page = Current();
    if (D_800E498C != 0 && PageMessage(page, kOwnScene, 0, -1) == 0) func_800D422C();
    PageMessage(page, kEarlyDraw, 0, 0);
    if (page != 0 && page != GameWord(&D_800E1794)) RebuildPictures(page);
    frontend::Motion motion = frontend::PageMotion();
    const u32 projection = Projection();
    func_800C249C(inputs);
    const bool late = HeadingAfterRings(page);
    if (!late) func_800C195C(0);
    if (page != 0) {
        const u32 m = GameWord(&motion);
        if (PageMessage(page, kPerPlayer, 0, -1) == 0) {
            func_800C6EB8(inputs, 0, 0, projection, m);
        } else {
            for (s32 p = 0; p < 4; ++p)
                if (PageMessage(page, kPerPlayer, 0, p) != 0) func_800C6EB8(inputs, p, 1, projection, m);
        }
    }
    if (late) func_800C195C(1);
    if (page == GameWord(&D_800E1794) && D_800E1F7C > 128.0f)
        func_80062F4C(s32((D_800E1F7C - 128.0f) * 2.0f), 0, 0, 0);
    frontend::AgeClosingPages();
}

}  // extern "C"
