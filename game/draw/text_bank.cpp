// The text bank: every text of the game by number, from archive resource 78
// in a resource handle. A number above 0xFFFF is already a text's address.
#include <bitset>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "port/log/log.h"
#include "zp2_data.h"

namespace {

constexpr u32 kBankResource = 78;
constexpr u32 kBankCode = 0x656E554B;  // "enUK"

// Says once per id that a text lies outside the bank.
void NotInBank(u32 id, u32 texts) {
    static std::bitset<0x10000> sSaid;
    if (sSaid[id]) return;
    sSaid[id] = true;
    zp2_log("[zp2] text %d is not in the text bank (%u texts)\n", s32(id), texts);
}

}  // namespace

extern "C" {

s32 func_80061800() {
    D_80092B74 = 0;
    if (D_80092B78 != 0) func_80063878(D_80092B78);
    D_80092B78 = u16(func_80063B0C(kBankResource));
    if (D_80092B78 == 0) return 0;
    D_80092B74 = kBankCode;
    return 1;
}

u32 func_80061884() { return D_80092B74; }

u32 func_80061894(s32 id) {
    if (u32(id) > 0xFFFF) return u32(id);
    if (id == 30) id = 35;
    if (id == 17) id = 34;
    if (D_80092B78 == 0) return 0;
    const u32 bank = func_800639B0(D_80092B78);
    const u32 size = func_80063A20(kBankResource);
    const u32* offsets = GamePtr<const u32>(bank);
    // The console read past the table for any id; such a text is as absent
    // as one from no bank.
    const u32 texts = size >= 4 ? offsets[0] / 4 : 0;
    if (u32(id) >= texts || 4 * (u32(id) + 1) > size || offsets[id] >= size) {
        NotInBank(u32(id), texts);
        return 0;
    }
    return bank + offsets[id];
}

}  // extern "C"
