// Behind the options page: the typed progress password checked and answered,
// and the language page, whose choice reloads the text bank at once.
#include "game/draw/draw.h"
#include "game/frontend/framework.h"
#include "game/frontend/text_entry.h"
#include "game/sound/sound.h"

namespace {

enum Message : s32 {
    kOpen = 0,
    kSelect = 13,
    kBack = 14,
    kRingParameters = 15,
    kRingColour = 17,
};

constexpr s32 kAccepted = 196, kRefused = 197;
constexpr u32 kGrey = 0x202020FF;

u32 Word(const FrontEndPage& p, s32 i) { return GamePtr<const FrontEndItem>(p.items)[i].word; }
bool FromOptions() { return frontend::Menu().previousPage == GameWord(&D_800E3A44); }

}  // namespace

extern "C" {

void func_800CA4C0(s32 confirmed) {
    if (confirmed == 0) return;
    if (func_800DF880(GameWord(D_800E4438)) != 0) {
        func_8005CCE0(22, 0x10000, 64, 0, 1.0f);
        func_800DAC0C(kAccepted, 0, 0, 255, 0, 0, 0, 0);
        return;
    }
    func_8005CCE0(9, 0x10000, 64, 0, 1.5f);
    func_800DAC0C(kRefused, 0, 255, 0, 0, 0, 0, 0);
}

s32 func_800CAF98(u32, u32 page, s32 message, s32 x, s32) {
    FrontEndPage& p = frontend::Page(page);
    switch (message) {
    case kOpen: {
        const u32 marker = func_80061884();
        for (s32 i = 0; i < p.count; ++i)
            if (Word(p, i) == marker) {
                p.cursor[0] = i;
                break;
            }
        return 0;
    }
    case kSelect: {
        func_8005CCE0(25, 0x10000, 64, 32, 1.0f);
        const s32 c = p.cursor[0];
        const u32 marker = c >= 0 && c < p.count ? Word(p, c) : 0;
        if (marker != func_80061884()) {
            func_800D8570();
            D_800E4A48 = D_800E4A4C = 0;
        }
        func_80061800();
        D_80092B7C = 0;
        if (FromOptions())
            func_800C9138(GameWord(&D_800E3A44), 1);
        else
            func_800C9138(GameWord(&D_800E3848), 0);
        return 0;
    }
    case kBack:
        if (FromOptions())
            func_800C9138(GameWord(&D_800E3A44), 1);
        else
            func_800C0810(4);
        return 0;
    case kRingParameters: {
        RingParameters& r = *GamePtr<RingParameters>(u32(x));
        r.outerScale *= 2.0f;
        r.innerScale *= 1.5f;
        r.rowsAbove = r.rowsBelow = 4;
        return 0;
    }
    case kRingColour: *GamePtr<u32>(u32(x)) = kGrey; return 0;
    default: return 0;
    }
}

}  // extern "C"
