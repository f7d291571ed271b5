// Page requests: inside the front end a request only queues the page (the
// screen update changes over); from outside it opens the front-end screen on
// the page with a fresh history.
#include <algorithm>
#include <iterator>

#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/frontend/framework.h"
#include "game/sound/sound.h"
#include "port/ultra/mtx.h"
#include "port/ultra/trig.h"

namespace {

constexpr s32 kForwardSound = 14, kBackSound = 15;
constexpr u32 kLoadModelView = 0xDA380003;
constexpr u32 kEnvironment = 0xFB000000;
// Texture times shade for colour, texture times the environment for alpha:
// the caption's alpha comes through the environment colour.
constexpr u32 kCaptionCombine[2] = {0xFC121A24, 0xFF37FFFF};
constexpr u32 kCaptionColour = 0xFFFFFF;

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

void func_800C9388(f32 scale) {
    const f32 t = f32(D_80092B5C);
    const f32 away = 1.0f - D_800E1F78;
    const f32 h = away * away;
    const u32 slot = EmitMatrixSlots(1);
    if (slot != 0) {
        func_8007BA28(GamePtr<void>(slot), 10.0f * func_8007B5A8(0.0222f * t), 30.0f * func_8007B5A8(0.02857f * t),
                      5.0f * func_80079DB8(0.01667f * t), scale, 310.0f - 30.0f * h, 15.0f * h + 20.0f,
                      320.0f * h + 256.0f);
        EmitCommand(kLoadModelView, slot);
    }
    const u32 list = GameWord(&D_80173CC0);
    func_80065224(list);
    func_80065370(list, 0);
    func_80066574(list, GameWord(D_800B619C), 0, 16, kCaptionColour);
    EmitCommand(kCaptionCombine[0], kCaptionCombine[1]);
    EmitCommand(kEnvironment, 0xFFFFFF00u | D_800E4A98);
}

void func_800C9704(u32 inputs, s32 mode) {
    func_80062F1C(5, 6, 2, 4, 0xFFFFFF);
    func_800DE4B0(inputs, mode);
}

}  // extern "C"
