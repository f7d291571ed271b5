// The controller-pak thread and its request stack. The transition thread
// posts a request and runs the pak screen, which wakes the pak thread for the
// requests it serves and opens the front end's pages for the dialogs; the pak
// thread takes the serial interface from the scheduler's pad reads while it
// serves.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/pak/pak.h"
#include "port/input/input.h"
#include "port/log/log.h"
#include "zp2_data.h"

namespace {

// Requests sit in an array used as a stack: D_80188930 is the index of the top and -1 means empty.
// Posters fill entry 0, func_80070BCC sets the shared words and opens the screen, and the screen's
// update either wakes the thread (types 1 to 7) or shows a page (types 10 and 11). The loop in
// func_800707A8 sleeps on D_801887B8, runs the handler of the top request and returns when the
// stack has sunk to the level it found. A running handler may push more requests, and for a dialog
// it enters that loop again until the answer is there.
constexpr u32 kSerialEvent = 5;
constexpr s32 kPakThreadId = 5;
constexpr s32 kPakThreadPriority = 5;
constexpr s32 kFirstServedStep = 9;  // menu input steps before anything is served
constexpr u32 kNoPage = 0xFFFFFFFF;

PakRequest& Request(s32 i) { return D_801887D0[i]; }
// Needs D_80188930 to be 0 or more; at -1 it would reach in front of the array, so callers test
// the index first.
PakRequest& Top() { return Request(D_80188930); }

u32 PakScreen() { return GameWord(&D_80093EE4); }

// A range test, so the types from kPakPresence to kPakWrite must stay consecutive.
bool Served(u32 type) { return type >= kPakPresence && type <= kPakWrite; }

// The console wrote a ninth request over the top index that follows the
// stack; we refuse it instead.
bool StackFull() {
    // The last push allowed is from top index 6 to 7; at 7 all eight entries are in use. The log
    // line is written once per program run.
    if (D_80188930 < kPakStackSize - 1) return false;
    static bool said;
    if (!said) zp2_log("[zp2] controller pak request stack full: request not pushed\n");
    said = true;
    return true;
}

// A request on top of the running one, with its result word marked unset.
PakRequest& Push(u32 type) {
    // Call StackFull first, since nothing here checks the index. The words in w keep what an
    // earlier request left, so the caller must set those its handler or page reads.
    PakRequest& r = Request(D_80188930 + 1);
    r.type = type;
    r.result = -1;
    D_80188930 += 1;
    return r;
}

void WaitForWake() {
    func_8007CD08(GameWord(&D_801887B8), 0, 1);
}

// The index test must come first because Top() needs it. The last line covers a closed dialog:
// with limit 1 and the top back at 0, the thread still sleeps until the dialog's page is gone, and
// only then goes back to the handler below.
bool MustWait(s32 limit, u32 page) {
    if (D_80188930 < 0 || D_80092CD4 < kFirstServedStep) return true;
    if (!Served(Top().type)) return true;
    return D_80188930 < limit && page != kNoPage && func_8006216C(page) != 0;
}

// The word layout has to match the posters and pushes: w[0] is the port, w[1] a size or index,
// w[6] the reader or writer.
void RunHandler(const PakRequest& r) {
    const u32 inputs = GameWord(D_801820D8);
    const u32* w = r.w;
    switch (r.type) {
    case kPakPresence:
        func_80071A28(inputs);
        break;
    case kPakStatus:
        func_80071D04(inputs);
        break;
    case kPakNoteList:
        func_80071EA4(inputs, s32(w[0]));
        break;
    case kPakDelete:
        func_800721A8(inputs, s32(w[0]), s32(w[1]), s32(w[2]));
        break;
    case kPakRoom:
        func_80072550(inputs, s32(w[0]), s32(w[1]));
        break;
    case kPakLoad:
        func_800727EC(inputs, s32(w[0]), w[6]);
        break;
    case kPakWrite:
        func_80072AD4(inputs, s32(w[0]), s32(w[1]), w[6]);
        break;
    default:
        break;
    }
}

// Opens or focuses the page that serves a dialog request.
void ShowPage(u32 page) {
    if (func_8006216C(page))
        func_8006211C(page);
    else
        func_80061FB4(page, D_80092CC0, kScreenFocused);
}

// Posters must ask this before First(), which clears entry 0 and would wipe the words of the
// request still running.
bool PostDropped() { return func_8006216C(PakScreen()) != 0; }

// Zeroes the words so that those a poster does not set read as 0. The two requests without
// arguments skip this, as their handlers are given no words.
PakRequest& First() {
    PakRequest& r = Request(0);
    for (u32& w : r.w) w = 0;
    return r;
}

}  // namespace

u32 PakMessagePage() { return GameWord(&D_800E412C); }
u32 PakNoteManagerPage() { return GameWord(&D_800E4220); }

extern "C" {

void func_800705E0(u32) {}
void func_800705E8(u32) {}
void func_800707A0(u32, s32) {}

// Ends the request when the stack is empty or D_8018893C is set: the screen closes, the page that
// had the focus at the post gets it back, and the callback, if there is one, receives the outcome
// in D_80188938.
void func_800705F0(u32 inputs, s32) {
    if (D_80188930 < 0 || D_8018893C != 0) {
        func_800620CC(PakScreen());
        if (D_80188948 != 0) func_8006211C(D_80188948);
        if (D_80188944 != 0) GamePtr<void(u32, s32)>(D_80188944)(inputs, D_80188938);
        D_8018893C = 1;
        return;
    }
    const u32 type = Top().type;
    if (Served(type)) {
        // Both flags are 1 only while the thread sleeps for a request. In its second wait, for
        // D_80091E84, just D_80093EE0 is set, and this wake must not be sent.
        if (D_80093EDC != 0 && D_80093EE0 != 0)
            func_8007CE48(GameWord(&D_801887B8), GameWord(&D_8017C948), 0);
        return;
    }
    // If some other page has taken the focus, the dialog is not brought up in this update, so it
    // cannot steal the focus from that page.
    const u32 focused = func_80062278();
    if (focused != PakScreen() && focused != PakMessagePage() && focused != PakNoteManagerPage()) return;
    if (type == kPakNoteManager)
        ShowPage(PakNoteManagerPage());
    else if (type == kPakMessage)
        ShowPage(PakMessagePage());
}

void func_800707A8(u32 page) {
    const s32 limit = D_80188930;
    for (;;) {
        func_8007CF98(kSerialEvent, D_80188770, GameWord(&D_8017C890));
        D_80091E80 = 1;
        while (MustWait(limit, page)) {
            D_80093EDC = 1;
            D_80093EE0 = 1;
            WaitForWake();
            D_80093EDC = 0;
            D_80093EE0 = 0;
        }
        // The order matters: D_80091E80 drops first, then the thread sleeps until D_80091E84 is 0,
        // and only then does the serial event move from the relay queue to the pak thread's own
        // queue.
        D_80091E80 = 0;
        while (D_80091E84 != 0) {
            D_80093EE0 = 1;
            WaitForWake();
            D_80093EE0 = 0;
        }
        func_8007CF98(kSerialEvent, GameWord(&D_801887A0), GameWord(&D_8017C890));
        // For a dialog pushed at index 1 the limit is 1: a note list pushed at 2 is run here, and
        // once the dialog is popped to 0 the call returns. The serial event stays on the thread's
        // own queue, so the calling handler can go on with its pak calls.
        if (D_80188930 <= limit) return;
        if (D_8018893C == 0) RunHandler(Top());
    }
}

void func_80070B0C(u32) {
    for (;;) func_800707A8(kNoPage);
}

void func_80070B24(u32 queue) {
    D_80188770 = queue;
    func_8007BCD8(GameWord(&D_801887A0), GameWord(D_80188780), 8);
    func_8007BCD8(GameWord(&D_801887B8), GameWord(D_80188774), 1);
    func_8007BD08(GameWord(&D_801875C0), kPakThreadId, GameWord(reinterpret_cast<const void*>(&func_80070B0C)), 0,
                  GameWord(&D_80188770), kPakThreadPriority);
    // The stack must read as empty before the last call starts the thread, because func_800707A8
    // takes its limit from D_80188930 on entry.
    D_8018893C = 1;
    D_80188930 = -1;
    func_8007D0E8(GameWord(&D_801875C0));
}

// Expects the words of entry 0 to be filled already. The outcome starts as 1 and stands unless
// something changes it, and the focused page is noted before the pak screen takes the focus.
void func_80070BCC(u32, u32 type, u32 callback) {
    D_80188944 = callback;
    D_80188948 = func_80062278();
    D_80188938 = 1;
    D_8018893C = 0;
    D_80188940 = 0;
    Request(0).type = type;
    D_80188930 = 0;
    func_80061FB4(PakScreen(), -1, kScreenFocused);
}

void func_80070C3C(u32 ignored, u32 callback) {
    if (PostDropped()) return;
    func_80070BCC(ignored, kPakPresence, callback);
}

void func_80070C88(u32 ignored, u32 callback) {
    if (PostDropped()) return;
    func_80070BCC(ignored, kPakStatus, callback);
}

void func_80070CD4(u32 ignored, u32 callback, s32 port, s32 size) {
    if (PostDropped()) return;
    PakRequest& r = First();
    r.w[0] = u32(port);
    // The room request carries the rounded note size: a payload of 1000 bytes is asked for as
    // 1024.
    r.w[1] = u32(func_800705D0(size));
    func_80070BCC(ignored, kPakRoom, callback);
}

void func_80070D50(u32 ignored, u32 callback, s32 port, u32 reader) {
    if (PostDropped()) return;
    PakRequest& r = First();
    r.w[0] = u32(port);
    r.w[6] = reader;
    func_80070BCC(ignored, kPakLoad, callback);
}

void func_80070DC4(u32 ignored, u32 callback, s32 port, s32 size, u32 writer) {
    if (PostDropped()) return;
    PakRequest& r = First();
    r.w[0] = u32(port);
    // Unlike the room request, this passes the payload size as given, without rounding.
    r.w[1] = u32(size);
    r.w[6] = writer;
    func_80070BCC(ignored, kPakWrite, callback);
}

void func_80070E40(u32 ignored, u32 callback, s32 port, s32 message, s32 choice1, s32 choice2, s32 choice3) {
    if (PostDropped()) return;
    PakRequest& r = First();
    r.w[0] = u32(port);
    r.w[1] = u32(message);
    r.w[2] = u32(choice1);
    r.w[3] = u32(choice2);
    r.w[4] = u32(choice3);
    func_80070BCC(ignored, kPakMessage, callback);
}

s32 func_80070ED4() {
    for (s32 port = 0; port < 4; ++port)
        if (D_80188AEC[port] == kPakWorking || D_80188AEC[port] == kPakFull) return port;
    return -1;
}

s32 func_80070F18() {
    if (zp2_rumble_on()) return 0;
    for (s32 port = 0; port < 4; ++port)
        if (D_80188AEC[port] == kPakRumble) return port;
    return -1;
}

s32 func_80070F50(s32 message, s32 port, s32 choice1, s32 choice2, s32 choice3, u32 argument1, u32 argument2) {
    if (StackFull()) {
        // As a cancel: the last choice shown.
        if (choice3 != 0) return 2;
        return choice2 != 0 ? 1 : 0;
    }
    // The index is kept because the dialog has been popped by the time the loop returns. Entry k
    // still holds the result then, as anything pushed on top of the dialog went to k + 1 or
    // higher.
    const s32 k = D_80188930 + 1;
    PakRequest& r = Push(kPakMessage);
    r.w[0] = u32(port);
    r.w[1] = u32(message);
    r.w[2] = u32(choice1);
    r.w[3] = u32(choice2);
    r.w[4] = u32(choice3);
    r.w[5] = 0;
    r.w[6] = argument1;
    r.w[7] = argument2;
    func_800707A8(PakMessagePage());
    return Request(k).result;
}

s32 func_80071108(s32 port, s32 needed) {
    if (StackFull()) return -1;
    const s32 k = D_80188930 + 1;
    PakRequest& r = Push(kPakNoteManager);
    r.w[0] = u32(port);
    r.w[1] = u32(needed);
    func_800707A8(PakNoteManagerPage());
    return Request(k).result;
}

void func_80071200(u32, s32 port) {
    if (StackFull()) return;
    // This only pushes and returns at once; the loop in func_800707A8 runs the handler later,
    // before the request underneath continues.
    Push(kPakNoteList).w[0] = u32(port);
}

void func_8007128C(u32, s32 port, s32 index, s32 confirm) {
    if (StackFull()) return;
    PakRequest& r = Push(kPakDelete);
    r.w[0] = u32(port);
    r.w[1] = u32(index);
    r.w[2] = u32(confirm);
}

}  // extern "C"
