// The main thread's scheduler: driven by the main queue's messages, it picks
// the screen size on every retrace, starts controller reads and audio frames,
// and every few retraces starts a frame in one of two task buffers for its
// clients (the logic and transition threads) to run and draw.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/core/messages.h"
#include "game/draw/draw.h"
#include "game/pak/pak.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "port/flarez/flarez.h"
#include "port/main/frame_retraces.h"
#include "port/romdata/romdata.h"
#include "port/ultra/devices.h"
#include "port/ultra/gfx_handoff.h"
#include "zp2_data.h"

namespace {

using zp2msg::Send;

constexpr u32 kTaskBufferBytes = 128328;
constexpr u32 kFrameBufferWord = 128320;  // the frame buffer this task draws into
constexpr s32 kResetRetraces = 24;

u32 TaskBuffer(s32 i) { return D_80170390 + u32(i) * kTaskBufferBytes; }
u32& FrameBufferOf(s32 i) { return *GamePtr<u32>(TaskBuffer(i) + kFrameBufferWord); }
u32 Host(u32 n64) { return GameWord(zp2_n64_to_pc(n64)); }

void ChooseBuffers(bool high) {
    D_80173BC0 = Host(high ? 0x8076A000 : 0x803DA400);
    FrameBufferOf(0) = Host(high ? 0x80400000 : 0x80000400);
    FrameBufferOf(1) = Host(high ? 0x80496000 : 0x80025C00);
}

// Client words: bit 1 idle, bit 2 initialising, bit 4 race ready (logic
// only), bit 8 draws the frame being built.
enum : s32 { kIdle = 1, kInitialising = 2, kRaceReady = 4, kDraws = 8 };
bool RaceLoaded(s32 word) { return (word & (kIdle | kInitialising)) == 0; }

// An idle client is told to initialise (code 19) and is then initialising.
void Initialise(s32& client, OSMesgQueue& queue) {
    if ((client & kIdle) == 0) return;
    Send(queue, D_80174C18);
    client = (client & ~(kIdle | kInitialising)) | kInitialising;
}

void SetVideoMode() {
    func_80087318(GameWord(&D_80170310));
    func_80087388(0x42);  // gamma off, dither filter on
}

void ClearPad(OSContPad& pad) {
    pad.button = 0;
    pad.stick_x = pad.stick_y = 0;
    pad.errnum = 0;
}

// The players' pads for this step: the ports in order between races, else
// each human player's own port.
void CopyPads(s32 logic) {
    if (logic & kIdle) {
        for (int i = 0; i < 4; ++i) D_8017CA08[i] = D_80192840[i];
        return;
    }
    const RaceSetup& setup = D_80182EA8.setup;
    // At most four pad records to fill, whatever the set-up says.
    const s32 humans = setup.humans < 4 ? setup.humans : 4;
    s32 i = 0;
    for (; i < humans; ++i) D_8017CA08[i] = D_80192840[GamePtr<s32>(setup.players[i])[1]];
    for (; i < 4; ++i) ClearPad(D_8017CA08[i]);
}

// The standard mode of the television type (its 320 by 240 template), plain
// scales, and no picture.
void SetStandardMode() {
    const u32 tv = D_80000300;
    const u32 n = D_80090E94[0] + (tv == 2 ? 8 : tv == 0 ? 4 : 0);
    if (tv <= 2 && n < sizeof D_80095650 / sizeof D_80095650[0]) func_80087318(GameWord(&D_80095650[n]));
    func_80087548(1.0f);
    func_80087548(1.0f);
    func_80087A88(1);
}

struct Scheduler {
    s32 logic = kIdle;         // L
    s32 transition = kInitialising;  // T
    s32 logicOwed = 0;         // nL
    s32 transitionOwed = 0;    // nT
    bool ready = true;
    bool building = false;
    bool modeChanged = false;
    bool modePending = false;
    bool audioRequested = false;
    bool audioActive = false;
    bool gfxYielded = false;
    u32 pendingTask = 0;  // the task buffer's address: buffer 0 must not read as none
    u32 listBytes = 0;

    void Retrace();
    bool StartFrame();
    void SpDone();
    void DpDone();
    void RenderDone();
    void Handle(s32 code);
};

void Scheduler::Retrace() {
    D_80173D08 += 1;
    if (D_80173C0C != 0) {
        D_80173C0C += 1;
        if (D_80173C0C == kResetRetraces) SetStandardMode();
    }

    const bool high = D_80182EA8.highRes != 0;
    s32 width = high ? 448 : 320;
    if (RaceLoaded(logic) && (D_80092B88 & 0x1000) != 0) width = 192;
    if (width != D_8017CA44 && ready) {
        D_801786B8 = width > 320 ? 1 : 0;
        func_8004D8C0(width, width * 240 / 320);
        ChooseBuffers(D_801786B8 != 0);
        modePending = modeChanged = true;
    }

    if (D_8017CCD0 != 0) {
        if (D_80091E80 != 0) {
            D_80091E84 = 1;
            D_8017CCD0 = 0;
            Send(D_80173C48, D_80174C30);
        } else if (D_80093EDC == 0 && D_80093EE0 != 0) {
            Send(D_801887B8, D_8017C948);
        }
    }

    if (audioRequested) Send(D_80174708, D_8017CC50);  // a reminder for a completion that has not come
    if (!audioActive && D_800925C4 != 0) {
        if (D_800924C4 != 0)
            func_80086D28();
        else
            Send(D_80174708, D_8017CC50);
        audioActive = audioRequested = true;
    }

    const bool logicRenders = StartFrame() && (logic & kDraws) != 0;
    D_800924D0 += 1;

    if (transitionOwed < 3 && (logicOwed < 3 || logicRenders)) {
        CopyPads(logic);
        if ((logic & 7) == 0) {
            Send(D_80174BD0, logicRenders ? D_80174C08 : D_8017C948);
            logicOwed += 1;
        }
        if ((transition & 7) == 0) {
            Send(D_80174730, D_8017C948);
            transitionOwed += 1;
        }
    }
    if (logicRenders) Send(D_80174BD0, D_80174C00);
}

bool Scheduler::StartFrame() {
    if (!ready || D_800924D0 < s32(zp2_frame_retraces) || building) return false;
    if ((logic & kDraws) != 0 && logicOwed >= 2) return false;
    if ((transition & kDraws) != 0 && transitionOwed >= 2) return false;
    if (D_80173C0C > kResetRetraces - 1) return false;

    // The finished frame goes out at the next SP done, unless the size changed under it.
    pendingTask = modeChanged ? 0 : TaskBuffer(D_800924B4);
    listBytes = D_80173CC0 - D_8017C8A8;
    if (!audioActive) Send(D_80174708, D_8017CC50);

    ready = modeChanged;
    D_800924B4 ^= 1;
    if (logic == 0) {
        // A race frame with nothing owed starts as a plain frame.
        const s32 raceFlag = D_80091E54;
        D_80091E54 = 0;
        func_8006CF98(TaskBuffer(D_800924B4), 0);
        D_80091E54 = raceFlag;
    } else {
        func_8006CF98(TaskBuffer(D_800924B4), 0);
    }
    if (logic == 0) logic |= kDraws;
    if (transition == 0) transition |= kDraws;
    building = true;
    modeChanged = false;
    D_800924D0 = 0;

    if ((logic & kDraws) == 0) {
        if ((transition & kDraws) != 0) {
            Send(D_80174730, D_80174C00);
        } else {
            func_80052C88(0, 0, 0);
            Send(D_80174708, D_80173C40);  // nobody draws: the frame is done
        }
    }
    return true;
}

void Scheduler::SpDone() {
    if (audioRequested && D_80173C0C <= kResetRetraces - 1) {
        gfxYielded = D_800924C4 != 0 && func_80086D48(D_800924C4) != 0;
        audioRequested = false;
        func_8005C538(0);
        return;
    }
    if (gfxYielded) {
        func_80086A44(D_800924C4);
        func_80086BD4(D_800924C4);
    } else if (pendingTask != 0) {
        D_800924C4 = func_8006CE9C(pendingTask, listBytes);
        pendingTask = 0;
    } else {
        D_800924C4 = 0;
    }
    gfxYielded = false;
    if (audioActive) {
        func_8005C688();
        audioActive = false;
    }
}

void Scheduler::DpDone() {
    if (RaceLoaded(logic)) func_800A85BC(GameWord(zp2_flare_zbuf));
    func_800876D8(FrameBufferOf(D_800924B4 ^ 1));
    func_80087A88(0);
    Send(D_80174708, D_8017C960);
    if (modePending) {
        modePending = false;
        func_8004DC24(GameWord(&D_80170310), D_8017CA44, D_80173C18, 0, 0, 0, 0);
        SetVideoMode();
    }
}

void Scheduler::RenderDone() {
    if (logic & kDraws) {
        logic &= ~kDraws;
        if (transition & kDraws) {
            Send(D_80174730, D_80174C00);  // it overlays the frame
            return;
        }
    } else {
        transition &= ~kDraws;
    }
    if (D_80173C0C != 0) func_80052D84(f32(D_80173C0C) * 0.06666667f);
    func_800701C8();
    building = false;
}

void Scheduler::Handle(s32 code) {
    switch (code) {
    case 1:
        func_8007BC28(GameWord(D_8018AD28), 64);
        func_80087EAC(GameWord(D_80192840));
        if ((logic & 7) == 0) {
            D_800925C8 = (transition & kIdle) == 0 ? 1 : 0;
            Send(D_80174730, D_80173D00);
        } else {
            D_8017CCD0 = 1;
            D_80091E84 = 0;
        }
        break;
    case 28:
        D_8017CCD0 = 1;
        D_80091E84 = 0;
        break;
    case 2: Retrace(); break;
    case 3: SpDone(); break;
    case 4: DpDone(); break;
    case 7: ready = true; break;
    case 8:
        D_80173C0C = 1;
        func_8005CF84(0);
        func_8005CF9C(0);
        func_8005C8EC(15, 0);
        func_8005C8B8();
        break;
    case 9: RenderDone(); break;
    case 10: logicOwed -= 1; break;
    case 12: transitionOwed -= 1; break;
    case 11:
        logic = (logic & ~(kIdle | kInitialising | kRaceReady)) | kRaceReady;
        Send(D_80174730, D_801747C8);
        break;
    case 13: transition &= ~kInitialising; break;
    case 14: Initialise(logic, D_80174BD0); break;
    case 15: logic |= kIdle; break;
    case 16: logic &= ~kRaceReady; break;
    case 17: Initialise(transition, D_80174730); break;
    case 18: transition |= kIdle; break;
    default: break;  // 5, 6 and 19 to 27 are not for the main thread
    }
}

}  // namespace

extern "C" {

void func_80052BB0() { D_80170390 = func_8004D4A8(2 * s32(kTaskBufferBytes)); }

void func_8005566C(u32) {
    D_80173C0C = 0;
    func_80066C44();
    func_8004D358();
    func_80052BB0();
    func_8005C0BC();
    func_80063CD8();
    func_8004EC54();
    // Later heap resets keep everything allocated so far.
    D_80090CFC = D_80090CF8;

    func_8007BCD8(GameWord(&D_8016DF70), GameWord(D_8016E290), 32);
    while (func_8007CD08(GameWord(&D_80174708), 0, 0) != -1) {
    }

    D_80174C18 = 19;
    D_8017C948 = 20;
    D_80174C08 = 22;
    D_80174C00 = 23;
    D_80173D00 = 27;
    D_8017C108 = 28;

    ChooseBuffers(D_801786B8 != 0);
    D_8017CCCC = D_80174724;
    D_8017CCD0 = D_8017CCCC >= 0 ? 1 : 0;

    // Task buffer 0 holds a finished black frame: the first one shown.
    D_800924B4 = 0;
    func_8006CF98(TaskBuffer(0), 0);
    func_80052C88(0, 0, 0);
    func_800701C8();

    func_800555D8(GameWord(&D_80174708));
    func_80060834(GameWord(&D_80174708));
    func_80070B24(GameWord(&D_80173C48));
    Send(D_80174730, D_80174C18);

    func_8005C538(0);
    func_8005C688();

    Scheduler s;
    for (;;) s.Handle(zp2msg::Receive(D_80174708));
}

}  // extern "C"
