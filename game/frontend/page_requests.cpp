// Page requests: inside the front end a request only queues the page (the
// screen update changes over); from outside it opens the front-end screen on
// the page with a fresh history.
#include <algorithm>
#include <iterator>

#include "game/draw/draw.h"
#include "game/frontend/framework.h"
#include "game/sound/sound.h"

namespace {

constexpr s32 kForwardSound = 14, kBackSound = 15;

u32 Screen() { return GameWord(&D_800E1F30); }

}  // namespace

s32 PageMessage(u32 page, s32 message, s32 x, s32 index) {
    if (page == 0) return 0;
    const u32 handler = frontend::Page(page).handler;
    if (handler == 0) return 0;
    return GamePtr<PageHandler>(handler)(GameWord(D_801820D8), page, message, x, index);
}

extern "C" {

void func_800C9138(u32 page, s32 back) {
    D_800E4898 = back;
    if (page == 0) {
        func_800620CC(func_80062240());
        return;
    }
    MenuScreenRecord& m = frontend::Menu();
    if (func_8006216C(Screen()) != 0) {
        m.queuedPage = page;
        D_800E4990 = page == GameWord(&D_800E1794) && m.history[0] != page && D_80182EA8.setup.humans <= 0 ? 1 : 0;
        func_8005CCE0(back != 0 ? kBackSound : kForwardSound, 0x10000, 64, 0, 0.9f);
        return;
    }
    m.previousPage = 0;
    std::fill(std::begin(m.history), std::end(m.history), 0u);
    m.queuedPage = 0;
    m.currentPage = page;
    D_800E498C = 1;
    D_800E4990 = 0;
    D_800E1F80 = 0;
    D_800E1F88 = 0;
    D_800E1F7C = 255.0f;
    if (D_80092B64 == 0)
        func_80062F1C(3, 6, 0, 64, 0xFFFFFF);
    else if (page == GameWord(&D_800E1BB4))
        func_80062F1C(0, 6, 0, 4, 0);
    else
        func_80062F1C(0, 85, 0, 64, 0);
    func_80062D98(Screen(), 0);
}

void func_800C92DC(s32 text) {
    const u32 at = func_80061894(text & 0xFFFF);
    s32 lines = 0;
    for (u32 c = at; c != 0 && *GamePtr<u16>(c) != 0; c += 2)
        if (*GamePtr<u16>(c) == 10 || *GamePtr<u16>(c) == 13) ++lines;
    // Longer texts grow upwards from the same baseline.
    func_80066574(GameWord(&D_80173CC0), GameWord(D_800B6194), 0, 16, 0xFFFFFF, -8 * lines, at);
}

void func_800C9704(u32 inputs, s32 mode) {
    func_80062F1C(5, 6, 2, 4, 0xFFFFFF);
    func_800DE4B0(inputs, mode);
}

}  // extern "C"
