// The rig of threads_rig.h: recording fakes of the scheduler's neighbours,
// the fake clients, the wrapped N64 calls and the test's own drawer.
#include "tests/game/core/threads_rig.h"

#include <atomic>
#include <cstring>

#include "game/core/address.h"
#include "port/romdata/romdata.h"
#include "port/ultra/gfx_handoff.h"
#include "port/ultra/ultra64.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

namespace zp2test {
namespace {

// What the fakes answer. The controller query reads it at each call, so a later change works on
// threads that are already running.
RigSetup sSetup;
OSContPad sPads[4] = {};
// Written by the test and read by the client threads, hence atomic; indexed by Client.
std::atomic<bool> sHold[2] = {false, false};

uint32_t Entry(void (*f)(uint32_t)) { return GameWord(reinterpret_cast<const void*>(f)); }

// Writes one two-word command at the game's own list pointer and moves it on by 8 bytes, so fakes
// and real code can add to the same list in turn.
void Append(uint32_t w0, uint32_t w1) {
    uint32_t* cmd = GamePtr<uint32_t>(D_80173CC0);
    cmd[0] = w0;
    cmd[1] = w1;
    D_80173CC0 += 8;
}

// The protocol's answers: every piece of work gets one reply to main.
int32_t Reply(Client c, int32_t code) {
    // The two clients answer the same code differently: 19 brings 11 from the logic client and 13
    // from the transition client, and 22 brings 10 from the first and nothing from the second. 0
    // means no reply.
    if (c == kLogic) {
        switch (code) {
        case 19: return 11;
        case 20:
        case 22: return 10;
        case 23: return 9;
        default: return 0;
        }
    }
    switch (code) {
    case 19: return 13;
    case 20: return 12;
    case 23: return 9;
    case 27: return 28;
    default: return 0;
    }
}

void ClientLoop(Client c, uint32_t argument) {
    // Copied once at the start, so the record has to be complete before the thread is started.
    const ClientRecord record = *GamePtr<ClientRecord>(argument);
    for (;;) {
        uint32_t message = 0;
        func_8007CD08(record.ownQueue, GameWord(&message), 1);
        // A message is not the code itself but the address of a cell that holds it.
        const int32_t code = *GamePtr<int32_t>(message);
        RecordCall(c == kLogic ? "logic" : "transition", {uint64_t(code)});
        // A held client has already taken and recorded the message, so the log shows it. The reply
        // is dropped, not postponed: releasing the client later does not send it.
        if (sHold[c]) continue;
        if (const int32_t reply = Reply(c, code)) func_8007CE48(record.replyQueue, CodeCell(reply), 0);
    }
}

void FakeLogic(uint32_t argument) { ClientLoop(kLogic, argument); }
void FakeTransition(uint32_t argument) { ClientLoop(kTransition, argument); }

// The order matters: the queue and the record must be ready before the last call starts the
// thread, which reads the record first and then waits on the queue.
void StartClient(OSMesgQueue& queue, uint32_t* slots, ClientRecord& record, GameThreadBlock& block, int32_t id,
                 void (*entry)(uint32_t), int32_t priority, uint32_t reply) {
    func_8007BCD8(GameWord(&queue), GameWord(slots), 32);
    record = {reply, GameWord(&queue)};
    func_8007BD08(GameWord(&block), id, Entry(entry), GameWord(&record), 0, priority);
    func_8007D0E8(GameWord(&block));
}

}  // namespace

// Gives the message address for a code, the reverse of what a client does when it reads the cell.
// Codes 1 to 28 have cells except 21; for 21 and anything out of range the result is 0.
uint32_t CodeCell(int32_t code) {
    static int32_t* const kCells[29] = {
        nullptr,      &D_8017C890, &D_8017CA30, &D_8017CC50, &D_8017CA28, &D_80174C40, &D_8017CA38, &D_8017C960,
        &D_801786B0,  &D_80173C40, &D_8017C898, &D_801747C8, &D_801786C0, &D_80173CB8, &D_80178450, &D_8017C800,
        &D_80173C20,  &D_80174BF0, &D_801786A0, &D_80174C18, &D_8017C948, nullptr,     &D_80174C08, &D_80174C00,
        &D_80174C30,  &D_8017C120, &D_8017CA48, &D_80173D00, &D_8017C108};
    // The range is tested before the table is read, so a negative or too large code never indexes
    // it.
    return code > 0 && code <= 28 && kCells[code] ? GameWord(kCells[code]) : 0;
}

uint32_t HostWord(uint32_t n64) { return GameWord(zp2_n64_to_pc(n64)); }

// Brings the game up to its first resting point: setup and game memory first, then the idle
// thread, then a wait until all threads wait. With autoDraw the display lists produced on the way
// are drawn too, so a test starts with none pending.
ThreadsRig::ThreadsRig(const RigSetup& setup) : autoDraw(setup.autoDraw) {
    sSetup = setup;
    sHold[kTransition] = setup.holdTransition;
    // Never deleted, because game threads may still use this memory after the rig is gone. Being
    // static, it is made once per process.
    static GameCore* const sCore = new GameCore;  // the child's game memory, for good
    (void)sCore;
    // The globals are set before the first thread starts, since the boot code can read them as
    // soon as it runs.
    D_800925C4 = setup.audioEnabled;
    D_80182EA8.highRes = setup.highRes;
    D_80091E80 = 1;  // the pak thread allows controller reads
    zp2_test_prestart();
    const uint32_t idle = KitWord(kKitThreadBlocks);
    func_8007BD08(idle, 1, Entry(func_8004E0F8), 0, 0, 127);
    func_8007D0E8(idle);
    WaitUntilAllWait();
    if (autoDraw) Draw();
}

// With autoDraw the pending lists are drawn even when the send itself failed with a code other
// than -2. True means that the message was taken and the threads came to rest again.
bool ThreadsRig::Send(uint32_t queue, uint32_t message) {
    const int32_t sent = SendFromTest(queue, message);
    if (sent == -2) return false;
    if (autoDraw && Draw() < 0) return false;
    return sent == 0;
}

bool ThreadsRig::SendCode(int32_t code) { return Send(GameWord(&D_80174708), CodeCell(code)); }

bool ThreadsRig::Retrace() {
    // Recorded before the message goes out, so that everything the retrace causes comes after this
    // mark in the log. The number is the count the retrace will bring.
    RecordCall("retrace", {uint64_t(D_80173D08 + 1)});
    return SendCode(2);
}

// Finishing one list can let the threads hand over another, so it goes on until none is left: a
// list whose end brings a second one gives 2. The result is -1 if the threads do not come to rest.
int ThreadsRig::Draw() {
    int drawn = 0;
    for (;;) {
        const void* list = zp2_take_gfx(0);
        if (!list) return drawn;
        RecordCall("draw", {GameWord(list)});
        zp2_gfx_done();
        if (!WaitUntilAllWait()) return -1;
        ++drawn;
    }
}

void ThreadsRig::Hold(Client c, bool hold) { sHold[c] = hold; }

// Works on a copy of the log, so calls recorded meanwhile do not disturb the loop. A start at or
// past the end gives an empty result.
std::vector<WatchedCall> CallsFrom(size_t from, const std::string& name) {
    const auto all = WatchedCalls();
    std::vector<WatchedCall> out;
    for (size_t i = from; i < all.size(); ++i)
        if (all[i].name == name) out.push_back(all[i]);
    return out;
}

std::vector<uint64_t> ClientCodes(size_t from, Client c) {
    std::vector<uint64_t> codes;
    for (const WatchedCall& call : CallsFrom(from, c == kLogic ? "logic" : "transition")) codes.push_back(call.args[0]);
    return codes;
}

// The log's size is the index of the next call, so a mark taken before an action makes CallsFrom
// and ClientCodes return only what came after it.
size_t LogMark() { return WatchedCalls().size(); }

// Changes only what the fakes read later. The audio, resolution, hold and autoDraw settings were
// applied when the rig was built and stay as they are.
void SetRigAnswers(const RigSetup& setup) { sSetup = setup; }

void SetPadsRead(const OSContPad (&pads)[4]) { std::memcpy(sPads, pads, sizeof sPads); }

}  // namespace zp2test

// ---- the neighbours, as recording fakes

using zp2test::RecordCall;

ZP2_FAKE(void, func_80066C44, (), ())
ZP2_FAKE(void, func_8005C0BC, (), ())
ZP2_FAKE(void, func_80063CD8, (), ())
ZP2_FAKE(void, func_8005C688, (), ())
ZP2_FAKE(void, func_80070B24, (u32 queue), (queue))
ZP2_FAKE(void, func_800A85BC, (u32 image), (image))
ZP2_FAKE(void, func_8005CF84, (s32 volume), (volume))
ZP2_FAKE(void, func_8005CF9C, (s32 volume), (volume))
ZP2_FAKE(void, func_8005C8EC, (s32 outFrames, s32 inFrames), (outFrames, inFrames))
ZP2_FAKE(void, func_8005C8B8, (), ())
ZP2_FAKE(void, func_80052D84, (f32 t), (t))

extern "C" {

// The matrix pool takes its share of the heap, as the real one does.
void func_8004EC54() {
    RecordCall("func_8004EC54", {});
    func_8004D4A8(64000);
}

// Frame start, fill, end and task start: each records what it saw and keeps
// the list pointers as the frame code does.
void func_8006CF98(u32 taskBuffer, s32 flag) {
    RecordCall("func_8006CF98", {taskBuffer, uint64_t(flag), uint64_t(D_80091E54), uint64_t(D_80173C0C)});
    // The list begins 64 bytes into the buffer, behind the task header. The fake that fills in the
    // task uses the same offset for its data address, and the two must agree.
    D_8017C8A8 = D_80173CC0 = taskBuffer + 64;
}

void func_80052C88(s32 red, s32 green, s32 blue) {
    RecordCall("func_80052C88", zp2test::CallArgs(red, green, blue));
    zp2test::Append(0xF6000000, 0);
}

void func_800701C8() {
    RecordCall("func_800701C8", {});
    zp2test::Append(0xDF000000, 0);
}

u32 func_8006CE9C(u32 taskBuffer, u32 listBytes) {
    RecordCall("func_8006CE9C", {taskBuffer, listBytes});
    // The kSpTask offsets are in bytes and the buffer is read as 32-bit words, hence the division
    // by 4. All fields are written before the address is passed on.
    u32* task = GamePtr<u32>(taskBuffer);
    task[kSpTaskType / 4] = kSpTaskGfx;
    task[kSpTaskData / 4] = taskBuffer + 64;
    task[kSpTaskSize / 4] = listBytes;
    func_80086BD4(taskBuffer);
    return taskBuffer;
}

// An empty audio task: its SP done comes back at once.
void func_8005C538(s32 flag) {
    RecordCall("func_8005C538", {uint64_t(flag), uint64_t(D_80173C0C)});
    const u32 task = zp2test::TestWord(0x7F000);
    u32* t = GamePtr<u32>(task);
    t[kSpTaskType / 4] = kSpTaskAudio;
    t[kSpTaskData / 4] = 0;
    t[kSpTaskSize / 4] = 0;
    func_80086BD4(task);
}

void func_800555D8(u32 replyQueue) {
    RecordCall("func_800555D8", {replyQueue});
    // Stands in for the start of the real client: thread 4 at priority 7. The transition client is
    // thread 5 at priority 8, so it runs first when both have a message.
    zp2test::StartClient(D_80174BD0, D_8017C8B0, D_8017CCC0, D_8017BF58, 4, zp2test::FakeLogic, 7, replyQueue);
}

void func_80060834(u32 replyQueue) {
    RecordCall("func_80060834", {replyQueue});
    zp2test::StartClient(D_80174730, D_8017C808, D_80181E40, D_80178458, 5, zp2test::FakeTransition, 8, replyQueue);
}

// ---- the N64 calls, wrapped

// The video manager's start would start the retrace timer: the test sends the retraces.
int32_t __wrap_func_80086DD8(int32_t priority) {
    RecordCall("func_80086DD8", {uint64_t(priority)});
    return 0;
}

// Answers from the setup, with one bit of the pattern for each port: 5 (binary 101) makes ports 0
// and 2 active. A status record has 4 bytes, a 16-bit type, a status byte and an error byte. The
// status byte is 1 for port 0 alone, whatever the pattern says.
int32_t __wrap_func_80088048(uint32_t queue, uint32_t pattern, uint32_t status) {
    RecordCall("func_80088048", {queue, pattern, status});
    *GamePtr<u8>(pattern) = zp2test::sSetup.portPattern;
    u8* records = GamePtr<u8>(status);
    for (int p = 0; p < 4; ++p) {
        const bool active = (zp2test::sSetup.portPattern >> p & 1) != 0;
        const u16 type = active ? 5 : 0;
        std::memcpy(records + 4 * p, &type, 2);
        records[4 * p + 2] = p == 0 ? 1 : 0;
        records[4 * p + 3] = zp2test::sSetup.portErrors[p];
    }
    return 0;
}

void __wrap_func_80087EAC(uint32_t pads) {
    RecordCall("func_80087EAC", {pads});
    // Hands out all four pads as SetPadsRead last left them, or zeros if it was never called.
    std::memcpy(GamePtr<void>(pads), zp2test::sPads, sizeof zp2test::sPads);
}

void __real_func_8004D358();
// The linker's wrap option sends calls of func_8004D358 here and keeps the real function under the
// __real_ name. The real one runs first because the value recorded is its result.
void __wrap_func_8004D358() {
    __real_func_8004D358();
    RecordCall("func_8004D358", {D_80090CF8});  // the top it left
}

}  // extern "C"

ZP2_WATCH(int32_t, func_80087DE8, (uint32_t queue), (queue))
ZP2_WATCH(void, func_800876D8, (uint32_t frameBuffer), (frameBuffer))
ZP2_WATCH(void, func_80087318, (uint32_t mode), (mode))
ZP2_WATCH(void, func_80087388, (uint32_t flags), (flags))
ZP2_WATCH(void, func_80087A88, (int32_t blank), (blank))
ZP2_WATCH(void, func_80087548, (float scale), (scale))
ZP2_WATCH(void, func_80086D28, (), ())
ZP2_WATCH(void, func_80086A44, (uint32_t task), (task))
ZP2_WATCH(void, func_8004D8C0, (s32 width, s32 height), (width, height))
ZP2_WATCH(void, func_8004DC24, (u32 mode, s32 width, s32 height, s32 x, s32 y, s32 a, s32 b),
          (mode, width, height, x, y, a, b))
