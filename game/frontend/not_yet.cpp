// Until the pak message and note screens are written their updates end the
// dialog as a cancel would, so a message raised before the front end exists
// ends its flow instead of leaving the pak thread waiting.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/frontend.h"
#include "game/pak/pak.h"
#include "zp2_data.h"

namespace {

void EndAsCancel(u32 page) {
    if (D_80188930 < 0) return;
    PakRequest& r = D_801887D0[D_80188930];
    if (r.type == kPakMessage) r.result = r.w[4] != 0 ? 2 : r.w[3] != 0 ? 1 : 0;
    D_80188930 -= 1;
    func_800620CC(page);
    func_8006211C(GameWord(&D_80093EE4));
}

}  // namespace

extern "C" {

[[gnu::weak]] void func_800DBBB8(u32, s32) { EndAsCancel(PakMessagePage()); }
[[gnu::weak]] void func_800DC2A4(u32, s32) { EndAsCancel(PakNoteManagerPage()); }

}  // extern "C"
