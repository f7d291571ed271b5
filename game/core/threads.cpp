// The game's own threads: the idle thread that starts everything, the main
// thread's set-up before it becomes the scheduler, the controller relay and
// the controller initialisation.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/core/messages.h"
#include "port/ultra/devices.h"
#include "port/ultra/retrace.h"
#include "zp2_data.h"

namespace {

u32 Entry(void (*f)(u32)) { return GameWord(reinterpret_cast<const void*>(f)); }

constexpr u8 kNoResponse = 0x8;

}  // namespace

extern "C" {

void func_8004E094() {
    func_8007C9E8();
    func_8007BD08(GameWord(&D_8016DC10), 1, Entry(func_8004E0F8), 0, GameWord(D_8016DBD0), 10);
    func_8007D0E8(GameWord(&D_8016DC10));
}

void func_8004E0F8(u32) {
    func_80086DD8(254);
    func_8004DC24(GameWord(&D_80170310), 320, 240, 0, 0, 0, 0);
    func_80087318(GameWord(&D_80170310));
    func_80087388(0x42);  // gamma off, dither filter on
    func_80087A88(1);
    func_8008CF18(150, GameWord(&D_80170378), GameWord(D_80170398), 200);
    func_8007BD08(GameWord(&D_801706B8), 3, Entry(func_8004E21C), 0, GameWord(D_8016D9D0), 10);
    func_8007D0E8(GameWord(&D_801706B8));
    // Priority 0 parks the calling thread for good: the call does not return.
    for (;;) func_8007D008(0, 0);
}

void func_8004E21C(u32 argument) {
    func_8007BCD8(GameWord(&D_8016DF70), GameWord(D_8016E290), 32);
    func_8004D358();
    D_80174724 = func_8004E4E4();

    D_8017C890 = 1;
    D_8017CA30 = 2;
    D_8017CC50 = 3;
    D_8017CA28 = 4;
    D_80174C40 = 5;
    D_8017CA38 = 6;
    D_8017C960 = 7;
    D_801786B0 = 8;
    D_80173C40 = 9;
    D_8017C898 = 10;
    D_801747C8 = 11;
    D_801786C0 = 12;
    D_80173CB8 = 13;
    D_80178450 = 14;
    D_8017C800 = 15;
    D_80173C20 = 16;
    D_80174BF0 = 17;
    D_801786A0 = 18;
    D_80174C30 = 24;
    D_8017C120 = 25;
    D_8017CA48 = 26;

    const u32 main = GameWord(&D_80174708);
    func_8007BCD8(main, GameWord(D_8017C128), 32);
    func_8007CF98(4, main, GameWord(&D_8017CC50));
    func_8007CF98(9, main, GameWord(&D_8017CA28));
    func_8007CF98(6, main, GameWord(&D_8017CA38));
    func_8007CF98(14, main, GameWord(&D_801786B0));
    func_800872A8(main, GameWord(&D_8017CA30), 1);

    const u32 relay = GameWord(&D_80173C48);
    func_8007BCD8(relay, GameWord(D_80178610), 32);
    func_8007CF98(5, relay, GameWord(&D_8017C890));
    func_8007BD08(GameWord(&D_80174558), 9, Entry(func_8004E1B8), 0, GameWord(&D_80174550), 14);
    func_8007D0E8(GameWord(&D_80174558));

    // Players to ports: the identity, repeated.
    for (u32 i = 0; i < 10; ++i) D_80173C88[i] = s32(i % 4);

    for (;;) func_8005566C(argument);
}

void func_8004E1B8(u32) {
    for (;;) {
        u32 message = 0;
        func_8007CD08(GameWord(&D_80173C48), GameWord(&message), 1);
        if (*GamePtr<s32>(message) == 24)
            func_80087DE8(GameWord(&D_80173C48));
        else
            func_8007CE48(GameWord(&D_80174708), message, 0);  // the very same word
    }
}

s32 func_8004E4E4() {
    OSMesgQueue queue;
    u32 slot = 0;
    u8 pattern = 0;
    func_8007BCD8(GameWord(&queue), GameWord(&slot), 1);
    func_8007CF98(5, GameWord(&queue), 1);
    func_80088048(GameWord(&queue), GameWord(&pattern), GameWord(D_80192820));
    // Each status record is {u16 type, u8 status, u8 error}.
    const u8* status = reinterpret_cast<const u8*>(D_80192820);
    for (s32 port = 0; port < 4; ++port) {
        if ((pattern >> port & 1) != 0 && (status[4 * port + 3] & kNoResponse) == 0) return port;
        OSContPad& pad = D_80192840[port];
        pad.button = 0;
        pad.stick_x = pad.stick_y = 0;
        pad.errnum = 0;
    }
    return -1;
}

}  // extern "C"
