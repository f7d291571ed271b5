// The boot screen: shows the boot text while the common and front-end
// overlays load, the controller pak is checked, the default best times come
// from the stored ghosts and the saved data is read; after a minimum time it
// hands over to the front end's title.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/frontend/frontend.h"
#include "game/pak/pak.h"
#include "game/sound/sound.h"
#include "port/romdata/romdata.h"
#include "zp2_data.h"

namespace {

constexpr u32 kCommonOverlay = 0x80096540, kCommonOverlaySize = 127104;
constexpr s32 kMinimumRetraces = 180;
constexpr s32 kGhostTracks = 12, kGhostLayouts = 3, kMirrored = 3;
// A ghost time of 3600 or more reaches this cap, since half as long again is already 5400.
constexpr s32 kDefaultTimeCap = 5400;
constexpr s32 kFull = 255, kRise = 4, kFall = 8;
constexpr s32 kStartText = 72, kBootText = 105;

s32& Step() { return D_801823C0; }
s32& StartHeld() { return D_801823C4; }
s32& Level() { return D_801823C8; }

u32 Word(const void* p) { return GameWord(p); }
u32 Callback() { return Word(reinterpret_cast<const void*>(func_80063100)); }
// The top byte is fixed at 0xFF and the level fills the other three, so 16 gives 0xFF101010. The
// level must stay within 0 to 255, or its bits spill into the neighbouring bytes.
u32 Grey(s32 level) { return 0xFF000000u | u32(level) << 16 | u32(level) << 8 | u32(level); }

bool AnyStart() {
    for (u8 held : D_80092CD0)
        if (held != 0) return true;
    return false;
}

// Stored ghosts give each track's default times: half as long again, capped.
// A ghost that does not load leaves its times as they were.
void DefaultTimes() {
    for (s32 t = 0; t < kGhostTracks; ++t) {
        for (s32 l = 0; l < kGhostLayouts; ++l) {
            const u32 handle = func_80063B0C(u32(func_80066FD0(t, l)));
            if (handle == 0) continue;
            const s64 ghost = *GamePtr<s32>(func_800639B0(handle) + 12);
            // The product is taken in 64 bits so that tripling a large time cannot overflow, and
            // the halving drops the fraction: 3001 gives 4501, while 4000 gives 6000 and is stored
            // as 5400.
            const s32 time = s32(ghost * 3 / 2 < kDefaultTimeCap ? ghost * 3 / 2 : kDefaultTimeCap);
            BestTimeRow& row = D_80182EA8.bestTimes[t];
            row.entries[l].time = time;
            // The mirrored entries lie three further on, so layout 2 fills entries 2 and 5 from
            // one ghost.
            row.entries[l + kMirrored].time = time;
            func_80063878(handle);
        }
    }
}

}  // namespace

extern "C" {

void func_80063114(u32) {
    StartHeld() = 0;
    Level() = kFull;
    Step() = 0;
    D_801823CC = D_80173D08;
}

void func_80063144(u32) { D_80182EA8.highRes = D_80182EA8.savedHighRes; }

// Steps 1, 4 and 5 pass this on as a callback, and step 1 has no other way forward. It adds one to
// whatever step is current, so an extra call would skip a step.
void func_80063100(u32, s32) { Step() += 1; }

void func_80063158(u32 context, s32 focused) {
    // The steps stand still here, but a Start screen already showing keeps fading, down to 0 at
    // the lowest.
    if (focused == 0 || func_8006216C(Word(&D_80093EE4)) != 0) {
        if (StartHeld() != 0) Level() = Level() - kFall > 0 ? Level() - kFall : 0;
        return;
    }
    switch (Step()) {
    case 0:
        if (func_8006216C(Word(&D_80092CE0)) != 0) {
            if (AnyStart()) StartHeld() = 1;
            break;
        }
        func_8005B224(D_8004BA14 + 24, Word(zp2_n64_to_pc(kCommonOverlay)), kCommonOverlaySize);
        func_8005F838();
        Step() = 1;
        break;
    case 1: func_80070C3C(context, Callback()); break;
    case 2:
        // Without Start held, the level is still 255 from the set-up, so the first pass clamps 259
        // back to 255 and moves on. With it held, a full level takes 32 passes to reach 0, then
        // the boot text rises from black in 64.
        if (StartHeld() == 0) {
            Level() += kRise;
            if (Level() >= kFull) {
                Level() = kFull;
                Step() = 3;
            }
        } else {
            Level() -= kFall;
            if (Level() <= 0) {
                Level() = 0;
                StartHeld() = 0;
                // The minimum time counts afresh from here, so the Start screen does not use up
                // the boot text's share.
                D_801823CC = D_80173D08;
            }
        }
        break;
    case 3:
        // Runs before steps 4 and 5, so the defaults cannot overwrite best times those steps bring
        // in.
        DefaultTimes();
        Step() = 4;
        break;
    case 4: {
        const s32 port = func_80070ED4();
        if (port >= 0)
            func_80070CD4(context, Callback(), port, func_800DD984());
        else
            Step() = 5;
        break;
    }
    case 5: {
        const s32 port = func_80070ED4();
        if (port >= 0)
            func_80070D50(context, Callback(), port, Word(reinterpret_cast<const void*>(func_800DDC5C)));
        else
            func_80063100(context, 1);
        break;
    }
    case 6: Step() = 7; break;
    case 7:
        // The unsigned subtraction survives a wrap of the counter: from 0xFFFFFFF0 to 0xA5 is 181,
        // just past the minimum.
        if (s32(u32(D_80173D08) - u32(D_801823CC)) > kMinimumRetraces) {
            func_8005C8D4(D_80182EA8.musicVolume);
            D_80092B64 = 1;
            func_800C0810(0);
        }
        break;
    default: break;
    }
}

void func_800634DC(u32, s32) {
    const u32 list = Word(&D_80173CC0);
    func_80065224(list);
    if (StartHeld() != 0) {
        func_80065370(list, 0);
        func_80066574(list, Word(D_8004C050), 0, 16, Grey(Level()), Grey(Level() / 2), 0, 108, 320, 240,
                      func_80061894(kStartText));
    } else {
        func_80066574(list, Word(D_8004C058), 0, 5, -2, 9, Grey(Level() * 3 / 4), 0, 34, 320, 240,
                      func_80061894(kBootText));
    }
    func_80065274(list);
}

}  // extern "C"
