// The page heading: the wanted page's heading fades in while the one before
// it fades out, over a bar that grows to the new heading's width.
#include <algorithm>
#include <cstdlib>

#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/frontend/framework.h"

namespace {

// Two text and alpha pairs hold the heading coming in and the one going out, with a style and a
// bar width beside them. func_800C1594 advances them one step per call and starts a change when
// the wanted heading differs; func_800C195C draws both texts through func_800C1764, then the bar.
// func_800C1560 zeroes this state, so the next heading counts as the first.
constexpr s32 kTextSize = 16;
constexpr s32 kBarMargin = 32;
constexpr u32 kEnvironment = 0xFB000000;

u32 List() { return GameWord(&D_80173CC0); }

s32 Width(s32 text) {
    if (text == 0) return 0;
    func_80063E4C(kTextSize);
    return func_80065560(func_80061894(text)) + kBarMargin;
}

}  // namespace

extern "C" {

void func_800C1560() {
    D_800E4A48 = D_800E4A4C = D_800E4A50 = D_800E4A54 = 0;
    D_800E4A58 = D_800E4A5C = D_800E4A60 = 0;
}

void func_800C1594() {
    const MenuScreenRecord& m = frontend::Menu();
    const u32 page = m.queuedPage != 0 ? m.queuedPage : m.currentPage;
    const s32 wanted = page != 0 ? s32(frontend::Page(page).heading) : 0;
    if (wanted == D_800E4A48) {
        D_800E4A4C = D_800E4A4C >= 251 ? 255 : D_800E4A4C + 4;
    } else {
        // The outgoing text keeps the alpha it had reached, so a change in mid-fade does not jump;
        // a text still fading out from an earlier change is dropped.
        D_800E4A50 = D_800E4A48;
        D_800E4A54 = D_800E4A4C;
        D_800E4A48 = wanted;
        D_800E4A4C = 0;
        D_800E4A5C = Width(wanted);
        D_800E4A60 = D_800E4898;
        if (D_800E4A50 == 0) {
            D_800E4A60 = 1;
            D_800E4A58 = D_800E4A5C;
        }
    }
    if (D_800E4A50 != 0) {
        D_800E4A54 -= 4;
        if (D_800E4A54 < 5) D_800E4A50 = D_800E4A54 = 0;
    }
    const s32 gap = D_800E4A5C - D_800E4A58;
    // Snapping at a gap of 1 keeps an odd gap from swinging around the target for ever: 5 goes 3,
    // 1, 0.
    D_800E4A58 = std::abs(gap) <= 1 ? D_800E4A5C : D_800E4A58 + (gap > 0 ? 2 : -2);
}

void func_800C195C(s32 faded) {
    const s32 layer = faded != 0 ? std::clamp(s32(255.0f - 2.0f * D_800E1F7C), 0, 255) : 255;
    func_80065224(List());
    func_80065370(List(), 0);
    func_80066574(List(), GameWord(D_800B5E48), 2, 16, 0xFFB0B090u, 0xFF502010u);
    func_800C1764(D_800E4A48, D_800E4A4C, D_800E4A60, layer);
    func_800C1764(D_800E4A50, D_800E4A54, 1 - D_800E4A60, layer);
    func_80065274(List());
    if (D_800E4A58 >= 1) {
        const u32 white = u32(layer / 2) << 24 | 0xFFFFFF;
        func_80060960(List(), 1, 36, D_800E4A58, 3, 0, 0, 0, white, white, white, white);
        func_8006114C(List());
    }
}

void func_800C1764(s32 text, s32 alpha, s32 style, s32 layer) {
    if (text == 0) return;
    f32 x = 32.0f, scale = 1.0f;
    // Style 0 slides in from the left: alpha 127 gives g = 0.5 and x = -32, and 255 rests at 32.
    // The other style shrinks to size: alpha 127 gives scale 2.
    if (style == 0) {
        const f32 g = f32(255 - alpha) / 256.0f;
        x = 32.0f - 256.0f * g * g;
    } else {
        const f32 g = f32(255 - alpha) / 128.0f;
        scale = g * g * g * g + 1.0f;
    }
    EmitCommand(kEnvironment, 0xFFFFFF00u | u32(alpha * layer / 255));
    // x, y and the 16.16 scale, then the box the text keeps to.
    func_80066574(List(), GameWord(D_800B5E20), s32(x), 30, s32(scale * 65536.0f), 0, 0, 320, 240,
                  func_80061894(text));
}

}  // extern "C"
