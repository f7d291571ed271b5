// The controller-pak request handlers: the port check, the write test, the
// common check of a pak call's result and the seven request types. They run
// on the pak thread and ask the player through nested message requests.
#include <cstddef>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/pak/pak.h"
#include "port/crash/crash.h"
#include "port/input/pak_calls.h"
#include "port/ultra/devices.h"
#include "port/ultra/ultra64.h"
#include "zp2_data.h"

namespace {

// Pak call results the handlers tell apart.
constexpr s32 kOk = 0;
constexpr s32 kNoPakThere = 1;
constexpr s32 kNewPak = 2;
constexpr s32 kDamaged = 3;
constexpr s32 kReadPastEnd = 6;
constexpr s32 kNoPages = 7;
constexpr s32 kNoSlot = 8;
constexpr s32 kExists = 9;
constexpr s32 kRumbleThere = 10;
constexpr s32 kWrongDevice = 11;
constexpr s32 kNoNote = 5;

constexpr s32 kNotes = 16;
// Sets the test note apart from the save: company, game and name are the same, but OwnIdentity
// wants a first extension byte of 0.
constexpr u8 kTestExtension[4] = {51, 0, 0, 0};

PakHandle* Handles() { return reinterpret_cast<PakHandle*>(D_8018894C); }
u32 Handle(s32 port) { return GameWord(&Handles()[port]); }
u32 SerialQueue() { return GameWord(&D_801887A0); }

PakNoteEntry* Notes() { return reinterpret_cast<PakNoteEntry*>(D_80188B5C); }

// Returns the chosen answer, counted from 0 in the order c1, c2, c3. The order of the captions in
// a call therefore fixes what its result means.
s32 Ask(s32 message, s32 port, s32 c1 = 0, s32 c2 = 0, s32 c3 = 0, u32 argument = 0) {
    return func_80070F50(message, port, c1, c2, c3, argument, 0);
}

void ClearStartLatches() {
    for (u8& latch : D_80092CD0) latch = 0;
}

bool OwnIdentity(const PakNoteState& s) {
    return s.company == D_80093EC0 && s.game == D_80093EC4 && std::memcmp(s.name, D_80093ECC, 16) == 0 &&
           s.extension[0] == 0;
}

// The game's own save note: find it (the file number in file).
s32 FindOwn(s32 port, s32& file) {
    return func_8008B088(Handle(port), D_80093EC0, D_80093EC4, GameWord(D_80093ECC), GameWord(D_80093EC8),
                         GameWord(&file));
}

s32 CreateOwn(s32 port, s32 size, s32& file) {
    return func_800884E8(Handle(port), D_80093EC0, D_80093EC4, GameWord(D_80093ECC), GameWord(D_80093EC8), size,
                         GameWord(&file));
}

bool Connected(u32 inputs, s32 port) { return GamePtr<MenuInput>(inputs)[port].present != 0; }

// Each try of an operation: outcome 1, and the port check unless the port
// is known to work; false (outcome 0) when it is not usable.
bool Ready(u32 inputs, s32 port) {
    // Raised again on each try, because callers read a 0 here as the operation having been given
    // up.
    D_80188938 = 1;
    // The status alone is not enough: a non-zero D_80188B1C forces a check of a port that still
    // reads kPakWorking, and the check clears that word.
    if (D_80188AEC[port] != kPakWorking || D_80188B1C[port] != 0) func_800716E4(inputs, port, 2);
    if (D_80188AEC[port] == kPakWorking) return true;
    D_80188938 = 0;
    return false;
}

// No room (message 78 or 76): true to try again; the note manager may free
// some first; the third choice marks the pak full and gives up.
bool AskForRoom(s32 message, s32 port, s32 needed) {
    const s32 answer = Ask(message, port, 55, 73, 54);
    if (answer == 0) return true;
    if (answer == 1) {
        func_80071108(port, needed);
        return true;
    }
    if (answer == 2) {
        D_80188AEC[port] = kPakFull;
        D_80188938 = 0;
    }
    return false;
}

// Each path through a request handler must end in exactly one call. func_800721A8 leaves it to
// func_80071EA4 when it goes on to list the notes.
void Pop() { D_80188930 -= 1; }

// A resource block that is always given back.
struct Block {
    // 0 means that no block was obtained, and Free then does nothing. A copied Block would release
    // the same handle twice, so keep it local.
    u32 handle = 0;
    explicit Block(u32 size) : handle(func_80063730(size)) {}
    ~Block() { Free(); }
    void Free() {
        if (handle != 0) func_80063878(handle);
        handle = 0;
    }
    u32 Address() const { return func_800639B0(handle); }
};

}  // namespace

// Controller query: start it, wait for the serial interface on the pak
// thread's queue, read the four status records.
void PakQueryControllers() {
    func_80087BC8(SerialQueue());
    func_8007CD08(SerialQueue(), 0, 1);
    func_80087C4C(GameWord(D_80192860));
}

// Leaves the status in D_80188AEC alone. func_800716E4 calls this first, so values meant to last
// must be stored after the check.
void PakClearPortWords(s32 port) {
    D_80188AFC[port] = 0;
    D_80188B0C[port] = 0;
    D_80188B1C[port] = 0;
    D_80188B2C[port] = 0;
    D_80188B3C[port] = 0;
    D_80188B4C[port] = 0;
}

extern "C" {

// Announces a pak only if no lower port already has a working or full one. D_80188940 records that
// a repair was tried; message 81 uses the record up, so the next pak gets 65.
void func_80071360(s32 port) {
    for (s32 p = 0; p < port; ++p)
        if (D_80188AEC[p] == kPakWorking || D_80188AEC[p] == kPakFull) return;
    if (D_80188940 != 0) {
        D_80188940 = 0;
        Ask(81, port);
    } else {
        Ask(65, port);
    }
}

s32 func_80071408(s32 port) {
    const u32 h = Handle(port);
    s32 file = 0;
    const s32 r = func_800884E8(h, D_80093EC0, D_80093EC4, GameWord(D_80093ECC), GameWord(kTestExtension), 256,
                                GameWord(&file));
    // A test note that already exists, such as one left by an interrupted test, serves as well as
    // a new one.
    if (r == kOk || r == kExists) {
        if (func_8008B088(h, D_80093EC0, D_80093EC4, GameWord(D_80093ECC), GameWord(kTestExtension),
                          GameWord(&file)) != kOk)
            return 0;
        func_8008A288(h, D_80093EC0, D_80093EC4, GameWord(D_80093ECC), GameWord(kTestExtension));
        return 1;
    }
    if (r != kNoPages && r != kNoSlot) return 0;
    // No room for the test note: write the own note's first bytes changed and
    // put them back.
    if (FindOwn(port, file) != kOk) return 1;
    alignas(8) u8 a[32];
    alignas(8) u8 changed[32];
    alignas(8) u8 b[32];
    auto read = [&](u8* buffer) {
        const s32 got = func_8008A994(h, file, 0, 0, 32, GameWord(buffer));
        return got == kOk || got == kReadPastEnd;
    };
    bool ok = read(a);
    // Byte 0 stays as it was, but bytes 1 to 31 all differ from the original, so a pak that
    // ignores writes fails the comparison.
    for (int i = 0; i < 32; ++i) changed[i] = u8(a[i] + i);
    // Until a is written back the save holds altered bytes, so do not return in between. ok stands
    // to the right of each call so that a failure here or in the second read does not skip the
    // restoring write.
    ok = func_8008A994(h, file, 1, 0, 32, GameWord(changed)) == kOk && ok;
    ok = read(b) && ok;
    ok = func_8008A994(h, file, 1, 0, 32, GameWord(a)) == kOk && ok;
    return ok && std::memcmp(b, changed, 32) == 0;
}

// Probes the port until a case returns. Cases that return leave the status set; those that break
// drop the latches and probe again. In mode 2 the call comes from within a pak operation, and
// message 86 is left out here; func_80072AD4 shows it itself when a save fails.
void func_800716E4(u32, s32 port, s32 mode) {
    PakClearPortWords(port);
    const u32 h = Handle(port);
    // Taken before the loop changes the status: a port's first check and a pak that was merely
    // full are not announced.
    const s32 before = D_80188AEC[port];
    s32 r = func_8008B858(SerialQueue(), h, port);
    for (;;) {
        s32 answer = 0;
        switch (r) {
        case kOk:
            if (func_80071408(port)) {
                if (before != kPakUnchecked && before != kPakFull) func_80071360(port);
                D_80188AEC[port] = kPakWorking;
                return;
            }
            D_80188AEC[port] = kPakGivenUp;
            if (Ask(62, port, 82, 54) != 0) {
                if (mode != 2) Ask(86, port);
                return;
            }
            break;
        case kNoPakThere:
            D_80188AEC[port] = kPakNone;
            if (Ask(74, port, 82, 49) != 0) return;
            break;
        case kNewPak:
            // Not a final status: the port is probed again at once, without a question.
            D_80188AEC[port] = kPakInserted;
            break;
        case kRumbleThere:
            if (func_8008CCE8(SerialQueue(), h, port) == kOk) {
                // The pak operations that use mode 2 need a pak, so the player may swap and try
                // again; the other modes accept the rumble unit as it is.
                if (mode != 2 || Ask(61, port, 82, 49) != 0) {
                    D_80188AEC[port] = kPakRumble;
                    return;
                }
                break;
            }
            D_80188AEC[port] = kPakGivenUp;
            // The first message offers retry (0), repair (1) and giving up (2). Once a repair has
            // been tried, message 64 has only two choices; they are mapped to 1 and 2 so that the
            // code below serves both.
            answer = D_80188940 == 0 ? Ask(63, port, 82, 80, 54) : (Ask(64, port, 83, 54) == 0 ? 1 : 2);
            if (answer == 1) {
                D_80188940 = 1;
                const s32 repaired = func_8008C528(h);
                if (repaired != 0) {
                    ClearStartLatches();
                    r = repaired;
                    // A repair's error goes straight back into the switch. A successful repair
                    // leaves the switch instead and is confirmed by a new probe.
                    continue;
                }
            } else if (answer != 0) {
                if (mode != 2) Ask(86, port);
                return;
            }
            break;
        case kWrongDevice:
            D_80188AEC[port] = kPakGivenUp;
            // No choice is offered: the question comes back until the probe gives another result.
            Ask(61, port);
            break;
        default:
            D_80188AEC[port] = kPakGivenUp;
            Ask(60, port);
            break;
        }
        // Drops latches set before the question, so that func_80071A28 does not act on an old
        // press after the new probe.
        ClearStartLatches();
        r = func_8008B858(SerialQueue(), h, port);
    }
}

// Returns 1 when the caller should start its operation over. A 0 has two meanings: the call
// succeeded, or the operation was given up and D_80188938 is 0. Callers therefore have to test
// that word after a 0.
s32 func_80072340(s32 r, s32 port, s32 needed) {
    for (;;) {
        switch (r) {
        case kOk:
            return 0;
        case kNewPak:
            // The caller's retry goes through Ready, which finds the port no longer kPakWorking
            // and checks the new pak first.
            D_80188AEC[port] = kPakInserted;
            return 1;
        case kDamaged: {
            const s32 answer = D_80188940 == 0 ? Ask(63, port, 82, 80, 54) : (Ask(64, port, 83, 54) == 0 ? 1 : 2);
            if (answer == 0) return 1;
            if (answer == 1) {
                D_80188940 = 1;
                r = func_8008C528(Handle(port));
                if (r == kOk) return 1;
                continue;
            }
            D_80188AEC[port] = kPakGivenUp;
            D_80188938 = 0;
            return 0;
        }
        case kNoPages:
        case kNoSlot:
            return AskForRoom(r == kNoPages ? 78 : 76, port, needed);
        default:
            if (Ask(60, port, 82, 49) == 0) return 1;
            D_80188AEC[port] = kPakGivenUp;
            D_80188938 = 0;
            return 0;
        }
    }
}

void func_80071A28(u32 inputs) {
    // The first controller is not on port 0: the page never answers this.
    if (D_80174724 != 0) Ask(75, 0, 75);
    for (s32 port = 0; port < 4; ++port) {
        D_80188AEC[port] = kPakUnchecked;
        PakClearPortWords(port);
    }
    u8 bits = 0;
    for (;;) {
        if (func_8008B248(SerialQueue(), GameWord(&bits)) != kOk) {
            for (s32& status : D_80188AEC) status = kPakNone;
            D_80188938 = 0;
            break;
        }
        for (s32 port = 0; port < 4; ++port) {
            if ((bits & (1u << port)) == 0 || !Connected(inputs, port)) {
                if (D_80188AEC[port] != kPakWorking) D_80188AEC[port] = kPakNone;
                continue;
            }
            // A port found working in an earlier round is not tested or announced again when the
            // loop repeats for another port.
            if (D_80188AEC[port] == kPakWorking) continue;
            func_800716E4(inputs, port, 0);
            if (D_80188AEC[port] == kPakWorking && D_80092CD0[port] != 0) func_80071108(port, -1);
        }
        s32 held = -1;
        for (s32 port = 0; port < 4 && held < 0; ++port) {
            const s32 s = D_80188AEC[port];
            if (D_80092CD0[port] != 0 && (s == kPakNone || s == kPakFull || s == kPakRumble)) held = port;
        }
        if (held >= 0) {
            if (Ask(74, held, 82, 54) != 0) break;
            continue;
        }
        bool any = false;
        // Full and given-up paks count as present, so message 77 is not shown for them; a rumble
        // unit does not count.
        for (s32 s : D_80188AEC) any = any || s == kPakWorking || s == kPakGivenUp || s == kPakFull;
        if (any || Ask(77, 0, 82, 54) != 0) break;
        ClearStartLatches();
    }
    Pop();
}

void func_80071D04(u32 inputs) {
    // Must come first: it refreshes D_80192860, where the loop finds the bit for a pulled pak.
    PakQueryControllers();
    u8 bits = 0;
    func_8008B248(SerialQueue(), GameWord(&bits));
    for (s32 port = 0; port < 4; ++port) {
        if ((bits & (1u << port)) == 0 || !Connected(inputs, port)) continue;
        const s32 s = D_80188AEC[port];
        const bool pulled = (D_80192860[4 * port + 2] & 2) != 0;
        // Working, full and given-up ports are left alone unless the pak was pulled. The statuses
        // named here are probed at every call, so a pak put in later is noticed.
        if (!pulled && s != kPakUnchecked && s != kPakNone && s != kPakRumble && s != kPakNotRumble) continue;
        func_800716E4(inputs, port, 1);
        if (D_80188AEC[port] == kPakRumble) {
            // Stored after the check, since func_800716E4 clears both words at its start.
            D_80188B0C[port] = func_8008CCE8(SerialQueue(), Handle(port), port) != kOk;
            D_80188AFC[port] = 1;
        }
    }
    Pop();
}

void func_80071EA4(u32 inputs, s32 port) {
    D_80188940 = 0;
    auto listing = [&]() -> bool {  // true: list again from the top
        D_80188938 = 1;
        // Cleared before the pak is read, so giving up leaves no entries from an older listing.
        for (s32 i = 0; i < kNotes; ++i) Notes()[i].listed = 0;
        if (D_80188AEC[port] != kPakWorking || D_80188B1C[port] != 0) {
            func_800716E4(inputs, port, 2);
            if (D_80188AEC[port] != kPakWorking) {
                D_80188938 = 0;
                return false;
            }
        }
        if (D_80188938 == 0) return false;
        // A new pak is checked again; a failure asks.
        auto failed = [&](s32 r) -> bool {
            if (r == kNewPak) {
                D_80188AEC[port] = kPakInserted;
                // If the new pak works, the whole listing starts again, because the free space and
                // notes read so far belong to the earlier pak.
                func_800716E4(inputs, port, 2);
                if (D_80188AEC[port] == kPakWorking) return true;
                D_80188938 = 0;
                return false;
            }
            if (Ask(60, port, 82, 49) == 0) return true;
            D_80188AEC[port] = kPakGivenUp;
            D_80188938 = 0;
            return false;
        };
        const s32 free = func_8008B5B8(Handle(port), GameWord(&D_80188E1C));
        if (free != kOk) return failed(free);
        s32 next = 0;
        for (s32 file = 0; file < kNotes; ++file) {
            PakNoteState state;
            const s32 r = func_8008AD98(Handle(port), file, GameWord(&state));
            if (r == kNoNote) continue;
            if (r != kOk) return failed(r);
            // Entries are packed, while file keeps the pak's own number: notes in files 0 and 5
            // become entries 0 and 1.
            PakNoteEntry& e = Notes()[next++];
            e.listed = 1;
            e.own = OwnIdentity(state);
            e.file = u8(file);
            std::memcpy(e.state, &state, sizeof state);
        }
        return false;
    };
    while (listing()) {
    }
    Pop();
}

void func_800721A8(u32 inputs, s32 port, s32 index, s32 confirm) {
    const PakNoteEntry& e = Notes()[index];
    if (e.listed == 0) {
        Pop();
        return;
    }
    PakNoteState state;
    std::memcpy(&state, e.state, sizeof state);
    if (confirm != 0) {
        alignas(4) u16 text[17];
        func_80070454(GameWord(state.name), GameWord(text));
        if (Ask(56, port, 57, 49, 0, GameWord(text)) > 0) {
            Pop();
            return;
        }
    }
    const u32 h = Handle(port);
    for (;;) {
        if (func_8008A288(h, state.company, state.game, GameWord(state.name), GameWord(state.extension)) == kOk) {
            s32 file = 0;
            // Success is confirmed by searching for the note. If it is still found, question 59
            // follows just as after a failed delete.
            if (func_8008B088(h, state.company, state.game, GameWord(state.name), GameWord(state.extension),
                              GameWord(&file)) != kOk) {
                Ask(58, port, 185);
                break;
            }
        }
        if (Ask(59, port, 82, 49) != 0) break;
    }
    // Lists the notes afresh, even when the delete was given up, and does the Pop for this
    // request.
    func_80071EA4(inputs, port);
}

void func_80072550(u32 inputs, s32 port, s32 needed) {
    D_80188940 = 0;
    for (;;) {
        if (!Ready(inputs, port)) break;
        s32 free = 0;
        if (func_80072340(func_8008B5B8(Handle(port), GameWord(&free)), port, needed)) continue;
        if (D_80188938 == 0) break;
        s32 maximum = 0;
        s32 used = 0;
        if (func_80072340(func_8008B708(Handle(port), GameWord(&maximum), GameWord(&used)), port, needed)) continue;
        if (D_80188938 == 0) break;
        s32 own = 0;
        s32 file = 0;
        PakNoteState state;
        // The save is going to be replaced, so its slot and size count as available. With 16
        // notes, 1024 free, a save of 1024 and 2048 needed, used becomes 15 and the new save just
        // fits.
        if (FindOwn(port, file) == kOk && func_8008AD98(Handle(port), file, GameWord(&state)) == kOk) {
            used -= 1;
            own = s32(state.size);
        }
        if (used < kNotes && needed <= free + own) break;
        if (!AskForRoom(used < kNotes ? 78 : 76, port, needed)) break;
    }
    Pop();
}

void func_800727EC(u32 inputs, s32 port, u32 reader) {
    D_80188940 = 0;
    for (;;) {
        if (!Ready(inputs, port)) break;
        s32 file = 0;
        const s32 found = FindOwn(port, file);
        // A missing save is no failure: the outcome stays 1 and the reader is not called.
        if (found == kNoNote) break;
        if (found != kOk) {
            if (func_80072340(found, port, 0)) continue;
            break;
        }
        PakNoteState state;
        if (func_80072340(func_8008AD98(Handle(port), file, GameWord(&state)), port, 0)) continue;
        if (D_80188938 == 0) break;
        const s32 size = s32(state.size);
        if (size < 1) {
            if (Ask(53, port, 82, 101) == 0) continue;
            D_80188938 = 0;
            break;
        }
        // No block to be had ends the load as its failure.
        Block block{u32(size)};
        // The block lasts for one try: a retry releases it, and the next try takes its size from
        // the note as found then.
        if (block.handle == 0) {
            D_80188938 = 0;
            break;
        }
        const u32 data = block.Address();
        std::memset(GamePtr(data), 0, size_t(size));
        if (func_80072340(func_8008A994(Handle(port), file, 0, 0, size, data), port, 0)) continue;
        if (D_80188938 == 0) break;
        const u8* bytes = GamePtr<u8>(data);
        const u32 stored = u32(bytes[size - 4]) << 24 | u32(bytes[size - 3]) << 16 | u32(bytes[size - 2]) << 8 |
                           bytes[size - 1];
        // The note ends in a big-endian sum over the bytes before it: 12 34 56 78 reads as
        // 0x12345678. The reader runs only when the sum matches, is given the size without those
        // four bytes, and can still refuse by returning 0.
        const bool accepted = size >= 4 && stored == func_80070560(data, u32(size - 4)) &&
                              GamePtr<s32(u32, s32)>(reader)(data, size - 4) != 0;
        if (accepted) break;
        if (Ask(53, port, 82, 101) == 0) continue;
        D_80188938 = 0;
        break;
    }
    Pop();
}

void func_80072AD4(u32 inputs, s32 port, s32 payload, u32 writer) {
    const s32 size = func_800705D0(payload);
    Block block{u32(size)};
    if (block.handle == 0) {
        // Nothing to write from: the write fails before the pak is touched.
        Ask(86, port);
        D_80188938 = 0;
        Pop();
        return;
    }
    const u32 data = block.Address();
    u8* bytes = GamePtr<u8>(data);
    static constexpr u8 kFill[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    // The sum covers bytes that the writer leaves alone too, so they get a fixed pattern and equal
    // data gives an equal sum.
    for (s32 i = 0; i < size; ++i) bytes[i] = kFill[i % 4];
    GamePtr<void(u32)>(writer)(data);
    // Taken after the writer has run. The block is finished before the loop, so each retry writes
    // the same bytes.
    const u32 sum = func_80070560(data, u32(size - 4));
    for (int i = 0; i < 4; ++i) bytes[size - 4 + i] = u8(sum >> (24 - 8 * i));

    D_80188940 = 0;
    bool written = false;
    for (;;) {
        if (!Ready(inputs, port)) break;
        const u32 h = Handle(port);
        s32 file = 0;
        const s32 found = FindOwn(port, file);
        bool create = found == kNoNote;
        if (found != kOk && found != kNoNote) {
            if (func_80072340(found, port, size)) continue;
            break;
        }
        if (found == kOk) {
            PakNoteState state;
            if (func_80072340(func_8008AD98(h, file, GameWord(&state)), port, size)) continue;
            if (D_80188938 == 0) break;
            // A save of the same size is overwritten in place; otherwise it is deleted and created
            // anew. If a try starts over after the delete, FindOwn gives kNoNote and the note is
            // created then.
            if (s32(state.size) != size) {
                if (func_80072340(func_8008A288(h, D_80093EC0, D_80093EC4, GameWord(D_80093ECC), GameWord(D_80093EC8)),
                                  port, size))
                    continue;
                if (D_80188938 == 0) break;
                create = true;
            }
        }
        if (create) {
            if (func_80072340(CreateOwn(port, size, file), port, size)) continue;
            if (D_80188938 == 0) break;
        }
        if (func_80072340(func_8008A994(h, file, 1, 0, size, data), port, size)) continue;
        // Reached only after the write call; the earlier breaks leave written false, which brings
        // message 86 and outcome 0 below.
        written = D_80188938 != 0;
        break;
    }
    if (!written) {
        D_80188938 = 0;
        Ask(86, port);
    }
    Pop();
}

}  // extern "C"
