// Until the request handlers are written each one ends its request with
// outcome 0, so the boot goes on as without a pak.
#include "game/pak/pak.h"
#include "zp2_data.h"

namespace {

void GiveUp() {
    D_80188938 = 0;
    D_80188930 -= 1;
}

}  // namespace

extern "C" {

[[gnu::weak]] void func_80071A28(u32) { GiveUp(); }
[[gnu::weak]] void func_80071D04(u32) { GiveUp(); }
[[gnu::weak]] void func_80071EA4(u32, s32) { GiveUp(); }
[[gnu::weak]] void func_800721A8(u32, s32, s32, s32) { GiveUp(); }
[[gnu::weak]] void func_80072550(u32, s32, s32) { GiveUp(); }
[[gnu::weak]] void func_800727EC(u32, s32, u32) { GiveUp(); }
[[gnu::weak]] void func_80072AD4(u32, s32, s32, u32) { GiveUp(); }

}  // extern "C"
