// The page heading: the wanted page's heading fades in while the one before
// it fades out, over a bar that grows to the new heading's width.
#include <cstdlib>

#include "game/draw/draw.h"
#include "game/frontend/framework.h"

namespace {

constexpr s32 kTextSize = 16;
constexpr s32 kBarMargin = 32;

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
    D_800E4A58 = std::abs(gap) <= 1 ? D_800E4A5C : D_800E4A58 + (gap > 0 ? 2 : -2);
}

}  // extern "C"
