// Rumble requests from race code and the per-frame rumble-pak service. The
// three counters per port are also what the host gamepads rumble from.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/pak/pak.h"
#include "port/input/pak_calls.h"
#include "port/ultra/ultra64.h"
#include "zp2_data.h"

namespace {

// Race code leaves a length, a period and a threshold for a port, and the frame service turns them
// into motor starts and stops by random draws. Ports without a known rumble pak, and those whose
// last motor call failed, are probed in turn instead. The service points the serial event at its
// own queue on entry and back at the relay queue on exit, so all pak calls must lie between the
// two.
constexpr u32 kSerialEvent = 5;
constexpr s32 kPollFrame = 15;
constexpr s32 kCycle = 16;

u32 Handle(s32 port) { return GameWord(D_8018894C + port * sizeof(PakHandle)); }
u32 SerialQueue() { return GameWord(&D_801887A0); }

s32 Draw(s32 range) { return s32(u32(func_80061924()) % u32(range)); }

bool OpenRumble(s32 port) { return func_8008CCE8(SerialQueue(), Handle(port), port) == 0; }

// D_80188AFC marks a motor that may be running. A failed stop leaves it set and raises D_80188B0C,
// so the stop is sent again once Poll has reopened the pak.
void MotorOff(s32 port) {
    if (D_80188AFC[port] == 0) return;
    if (func_8008C898(Handle(port)) == 0)
        D_80188AFC[port] = 0;
    else
        D_80188B0C[port] = 1;
}

// The start is sent only on the change from off to on. The motor is marked on even if that fails,
// so a later stop is still sent.
void MotorOn(s32 port) {
    if (D_80188AFC[port] == 0 && func_8008CA00(Handle(port)) != 0) D_80188B0C[port] = 1;
    D_80188AFC[port] = 1;
}

// Whether this frame's step turns the motor on (counts a frame down).
bool Pulse(s32 port) {
    s32 k;
    const s32 remaining = D_80188B2C[port];
    // With a period of 2 the motor is on in about half the frames. Without one it starts solid and
    // thins out: length 32 gives threshold 24, so it is on down to 23 frames left, while at 12
    // left the chance is 1 in 12.
    if (D_80188B3C[port] > 0)
        k = Draw(D_80188B3C[port]);
    else if (remaining >= D_80188B4C[port])
        k = 0;
    else
        k = Draw(D_80188B4C[port] - remaining);
    D_80188B2C[port] = remaining - 1;
    return k == 0;
}

void Poll(s32 port, bool& queried) {
    // One port is looked at in one frame of 16, so each port gets its turn every 64 frames.
    if (D_80093EFC != kPollFrame || D_80093F00 != port) return;
    if (!queried) PakQueryControllers();
    queried = true;
    const u8 status = D_80192860[4 * port + 2];
    const bool present = (status & 1) != 0;
    const bool pulled = (status & 2) != 0;
    if (D_80188AEC[port] == kPakRumble) {
        if (present && OpenRumble(port)) {
            D_80188B0C[port] = 0;
            // Marking the motor as on makes the next MotorOff send a real stop to the reopened
            // pak.
            D_80188AFC[port] = 1;
            D_80188B1C[port] = 0;
        }
        if (pulled) D_80188B1C[port] = 1;
        return;
    }
    // The pulled bit is remembered in D_80188B1C, so a port already known to hold something else
    // is tried again only after its accessory was pulled.
    if (pulled) D_80188B1C[port] = 1;
    const s32 s = D_80188AEC[port];
    if (!present || (D_80188B1C[port] == 0 && s != kPakUnchecked && s != kPakNone)) return;
    if (OpenRumble(port)) {
        PakClearPortWords(port);
        D_80188AEC[port] = kPakRumble;
    } else {
        D_80188AEC[port] = kPakNotRumble;
        D_80188B1C[port] = 0;
    }
}

}  // namespace

extern "C" {

void func_800732D8(u32 racer, s32 length, s32 period) {
    const RacerState& r = *GamePtr<RacerState>(racer);
    if (r.player < 0 || r.player >= D_80173C28 || r.finished != 0) return;
    // Computer and tournament profiles hold -1 as their port.
    const s32 port = s32(GamePtr<u32>(D_80182EA8.setup.players[r.player])[1]);
    if (port < 0 || port > 3) return;
    // A request no longer than what is left is dropped, so a light bump cannot cut a strong rumble
    // short.
    if (length <= D_80188B2C[port]) return;
    D_80188B2C[port] = length;
    D_80188B3C[port] = period;
    D_80188B4C[port] = length * 3 / 4;
}

void func_80072E00(s32 reset) {
    func_8007CF98(kSerialEvent, SerialQueue(), GameWord(&D_8017C890));
    if (reset != 0) D_80093F04 = 1;
    const bool heldOff = D_800925C8 != 0 || D_80093F04 != 0;
    bool queried = false;
    for (s32 port = 0; port < 4; ++port) {
        if (D_80188AEC[port] != kPakRumble) {
            Poll(port, queried);
            continue;
        }
        if (heldOff) {
            // The pak is reopened only in the first held-off frame, but the stop goes out three
            // times in every such frame.
            if (D_80093F08 == 0) {
                D_80188B0C[port] = !OpenRumble(port);
                D_80188AFC[port] = 1;
            }
            for (int i = 0; i < 3; ++i)
                if (func_8008C898(Handle(port)) != 0) D_80188B0C[port] = 1;
            continue;
        }
        if (reset == 0 && D_80188B2C[port] > 0 && D_8017C940 == 0) {
            const bool on = Pulse(port);
            if (D_80188B0C[port] != 0)
                Poll(port, queried);
            else if (on)
                MotorOn(port);
            else
                MotorOff(port);
        } else if (D_80188B0C[port] != 0) {
            Poll(port, queried);
        } else {
            MotorOff(port);
        }
    }
    if (++D_80093EFC >= kCycle) {
        D_80093EFC = 0;
        D_80093F00 = (D_80093F00 + 1) % 4;
    }
    D_80093F08 = heldOff;
    func_8007CF98(kSerialEvent, D_80188770, GameWord(&D_8017C890));
}

}  // extern "C"
