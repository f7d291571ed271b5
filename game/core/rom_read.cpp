// Blocking ROM reads: a cartridge transfer into game memory, then the wait
// for its completion message on the ROM transfer queue.
#include "game/core/address.h"
#include "game/core/core.h"
#include "port/ultra/devices.h"
#include "port/ultra/ultra64.h"
#include "zp2_data.h"

namespace {

void TransferAndWait(u32 romAddress, u32 destination, u32 length) {
    func_8007BC28(destination, length);  // cache write-back
    OSIoMesg message = {};
    func_8008E518(GameWord(&message), 0, 0, romAddress, destination, length, GameWord(&D_8016DF70));
    func_8007CD08(GameWord(&D_8016DF70), 0, 1);
}

}  // namespace

extern "C" {

void func_8004D138(u32 romAddress, u32 destination, u32 length) {
    TransferAndWait(romAddress, destination, length);
    func_8007BA98(destination, length);  // cache invalidate
}

// Transfers start on 64-byte ROM boundaries: an unaligned head goes through
// the bounce buffer.
void func_8004D1C8(u32 romAddress, u32 destination, u32 length) {
    const u32 m = romAddress % 64;
    if (m != 0) {
        TransferAndWait(romAddress - m, GameWord(D_8016DBD0), 64);
        const u64 end = u64(length) + m;
        const u32 head = end <= 64 ? length : 64 - m;
        u8* out = GamePtr<u8>(destination);
        for (u32 i = 0; i < head; ++i) out[i] = D_8016DBD0[m + i];
        if (end <= 64) return;
        destination += head;
        length = u32(end - 64);
        romAddress = romAddress - m + 64;
        func_8007BCA8();
    }
    TransferAndWait(romAddress, destination, length);
}

}  // extern "C"
