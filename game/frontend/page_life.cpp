// A page's life: built when it becomes current, kept on the closing list
// while it still draws its way out, released six draws later.
#include <algorithm>

#include "game/frontend/framework.h"

namespace {

constexpr s32 kBuild = 0, kRelease = 1, kRingGeometry = 15, kPerPlayer = 22;
constexpr s32 kReleaseAge = 6;

using frontend::Menu;
using frontend::Page;

// The part of a build that brings a page in: the rings turned to the cursors.
void ComeIn(u32 page) {
    FrontEndPage& p = Page(page);
    D_800E4A9C = frontend::kComingIn;
    D_800E1F88 = 1 - D_800E1F88;
    D_800E1F78 = 0.0f;
    for (s32 i = 0; i < 4; ++i) {
        CarouselRing& r = frontend::Ring(i);
        D_800E4978[i] += r.rotation;
        r.tiltA = r.tiltB = 0.0f;
        r.tiltAVelocity = r.tiltBVelocity = r.rotationVelocity = 0.0f;
        r.rotation = r.target = frontend::ItemAngle(p.cursor[i], p.count);
        r.faceA = r.faceB = r.faceD = 0.0f;
        D_800E4978[i] -= r.rotation;
        D_800E4AB0[i] = 0;
        D_800E4AA0[i] = p.cursor[i];
    }
    D_800E4988 = 0;
    D_800E4C7C = 0;
    D_800E4C78 = p.cursor[0];
}

RingParameters Defaults(const FrontEndPage& p) {
    RingParameters r{};
    f32 scale = 0.0f;
    if (p.count > 0) {
        // Picture 0's directory record gives its width and height; without
        // a picture (or of no width) the scale is that of a square one.
        scale = 12.0f / f32(p.count);
        if (p.handles[0] != 0 && func_800639D0(p.handles[0]) >= 24) {
            const u32 picture = func_800639B0(p.handles[0]);
            const u16 w = *GamePtr<u16>(picture + 2), h = *GamePtr<u16>(picture + 6);
            if (w != 0) scale = f32(h) / f32(w) * 12.0f / f32(p.count);
        }
    }
    r.outerScale = r.innerScale = scale;
    r.innerRadius = 56.0f;
    r.outerRadius = 88.0f;
    r.faceRadius = 48.0f;
    r.frontDepth = 2.0f;
    r.backDepth = -2.0f;
    r.segments = 32;
    return r;
}

void RemoveClosing(s32 i) {
    MenuScreenRecord& m = Menu();
    std::copy(D_800E4858 + i + 1, D_800E4858 + m.closingCount, D_800E4858 + i);
    std::copy(D_800E4878 + i + 1, D_800E4878 + m.closingCount, D_800E4878 + i);
    m.closingCount -= 1;
}

// A full list gives up its oldest page at once rather than overrun.
void AppendClosing(u32 inputs, u32 page) {
    MenuScreenRecord& m = Menu();
    if (m.closingCount >= frontend::kClosingMax) {
        func_800C50F4(inputs, D_800E4858[0]);
        RemoveClosing(0);
    }
    D_800E4858[m.closingCount] = page;
    D_800E4878[m.closingCount] = 0;
    m.closingCount += 1;
}

}  // namespace

extern "C" {

void func_800C3A44(u32, u32 page) {
    PageMessage(page, kBuild, 0, 0);
    const s32 perPlayer = PageMessage(Menu().currentPage, kPerPlayer, 0, -1);
    ComeIn(page);
    FrontEndPage& p = Page(page);
    p.handles[0] = u16(func_80063B0C(p.pictures));
    RingParameters parameters = Defaults(p);
    PageMessage(page, kRingGeometry, s32(GameWord(&parameters)), 0);
    frontend::RingBuild(page, parameters, perPlayer);
}

void func_800C50F4(u32, u32 page) {
    func_800D835C(0, s32(page), 0);
    PageMessage(page, kRelease, 0, 0);
    for (u16& h : Page(page).handles) {
        if (h == 0) continue;
        func_80063878(h);
        h = 0;
    }
}

void func_800C5AA0() {
    MenuScreenRecord& m = Menu();
    const u32 queued = m.queuedPage;
    s32 closing = -1;
    for (s32 i = 0; i < m.closingCount; ++i)
        if (D_800E4858[i] == queued) closing = i;
    m.previousPage = m.currentPage;
    if (m.history[0] == queued) {
        std::copy(m.history + 1, m.history + frontend::kHistory, m.history);
        m.history[frontend::kHistory - 1] = 0;
    } else {
        std::copy_backward(m.history, m.history + frontend::kHistory - 1, m.history + frontend::kHistory);
        m.history[0] = m.currentPage;
    }
    const u32 inputs = GameWord(D_801820D8);
    m.queuedPage = 0;
    if (closing >= 0) {
        // Still closing: it comes back as it is, and the outgoing page
        // closes as any other.
        RemoveClosing(closing);
        AppendClosing(inputs, m.currentPage);
        m.currentPage = queued;
        ComeIn(queued);
    } else {
        AppendClosing(inputs, m.currentPage);
        m.currentPage = queued;
        func_800C3A44(inputs, queued);
    }
    if (D_800E4990 != 0) {
        D_800E4A9C = frontend::kIdle;
        D_800E4990 = 0;
        D_800E1F78 = 1.0f;
    }
}

}  // extern "C"

namespace frontend {

void ReleaseAged(u32 inputs) {
    for (s32 i = 0; i < Menu().closingCount;) {
        if (D_800E4878[i] >= kReleaseAge) {
            func_800C50F4(inputs, D_800E4858[i]);
            RemoveClosing(i);
        } else {
            ++i;
        }
    }
}

void ReleaseAll(u32 inputs) {
    while (Menu().closingCount > 0) {
        func_800C50F4(inputs, D_800E4858[0]);
        RemoveClosing(0);
    }
}

void AgeClosingPages() {
    for (s32 i = 0; i < Menu().closingCount; ++i) D_800E4878[i] += 1;
}

}  // namespace frontend
