// The front end's entry states, the title page and its world loader, and the
// title scene's sounds. The page's handler is sent messages as the framework
// sends them; the scene player is a recording fake whose frame and frame
// count the test sets; page changes, music, sounds and commands are recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/frontend/framework.h"
#include "game/frontend/loader_thread.h"
#include "port/romdata/romdata.h"
#include "port/ultra/ultra64.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/log_capture.h"
#include "zp2_data.h"

using zp2test::CallArgs;
using zp2test::ChildChecks;
using zp2test::RecordCall;
using zp2test::WatchedCall;
using zp2test::WatchedCalls;

namespace {

// The scene player's frame count for the next bind; the loader's waits.
s32 sFrameCount = 100;
// Number of times the fake func_8009FC8C blocks before it returns. Zero lets the loader run
// straight through. A test that raises it must first point sTicks at a created queue, because the
// fake receives from that queue.
s32 sLoaderWaits = 0;
OSMesgQueue* sTicks = nullptr;
// Loads that fail: an archive entry, the n-th resource block (1-based).
s32 sFailEntry = -1;
// sBlocks counts calls from 1, since the wrapper increments it before comparing, so a sFailBlock
// of 0 matches no call and means that no block fails.
s32 sFailBlock = 0, sBlocks = 0;
// What the front-end screen's presence answers.
s32 sScreenOpen = 0;
// Incremented before use, so the first sound gets 1001. Handles are therefore nonzero and can't be
// confused with the 0 that the D_800E46EC group uses for "no sound". Fresh leaves it alone, so
// tests compare with the stored handle rather than a fixed number.
u32 sNextHandle = 1000;

// Recorded float arguments are held as their 32-bit pattern in a u64. This takes the low word and
// reads it back as a float, so a value can be compared exactly.
f32 F(u64 bits) { return std::bit_cast<f32>(u32(bits)); }

}  // namespace

// ---- the scene player
ZP2_FAKE(void, func_8009F528, (s32 kind), (kind))
ZP2_FAKE(void, func_8009E3E4, (u32 instance, f32 frames), (instance, frames))
ZP2_FAKE(void, func_8009EDA8, (u32 instance), (instance))
ZP2_FAKE(void, func_8009EEFC, (u32 instance), (instance))
ZP2_FAKE(void, func_800A109C, (f32 volume), (volume))
ZP2_FAKE(void, func_800A6C30, (s32 flag), (flag))
ZP2_FAKE(void, func_800A84D4, (s32 view), (view))
ZP2_FAKE(void, func_800AEDD4, (), ())
// ---- music, engines, the race set-up, page changes, the hint bar
ZP2_FAKE(void, func_8005C88C, (s32 song), (song))
ZP2_FAKE(void, func_8005C8EC, (s32 out, s32 in), (out, in))
ZP2_FAKE(void, func_8005E5A4, (s32 preview), (preview))
ZP2_FAKE(void, func_8005F528, (), ())
ZP2_FAKE(void, func_8005F5B0, (s32 mode, s32 pan, f32 l0, f32 l1, f32 l2, f32 l3, f32 pitch),
         (mode, pan, l0, l1, l2, l3, pitch))
ZP2_FAKE(void, func_800DE4B0, (s32 mode), (mode))
ZP2_FAKE(void, func_800C9138, (u32 page, s32 back), (page, back))
ZP2_FAKE(void, func_800D8100, (s32 text, s32 owner), (text, owner))
ZP2_FAKE(void, func_80052C88, (s32 r, s32 g, s32 b), (r, g, b))
// ---- drawing
ZP2_FAKE(bool, EmitCommand, (u32 w0, u32 w1), (w0, w1))
ZP2_FAKE(void, func_80065224, (u32 list), (list))
ZP2_FAKE(void, func_80065274, (u32 list), (list))
ZP2_FAKE(void, func_80073368, (u32 list), (list))
ZP2_FAKE(void, func_800733A8, (u32 list), (list))
ZP2_FAKE(void, func_80074E6C, (u32 list, u32 bank, s32 n, s32 x, s32 y, s32 scale), (list, bank, n, x, y, scale))

extern "C" {

// Clears the whole instance as well as recording the call, so a frame or frame count set through
// Shown() before a reset doesn't survive into the next scene.
void func_8009DC54(u32 instance) {
    RecordCall("func_8009DC54", CallArgs(instance));
    std::memset(GamePtr<void>(instance), 0, sizeof(SceneInstance));
}
// Binding here sets nothing but the frame count, read from sFrameCount at the moment of the call.
// Changing sFrameCount after Open therefore affects the next bind, while the scene already shown
// keeps its count until the test writes it directly.
void func_8009E098(u32 script, u32 instance) {
    RecordCall("func_8009E098", CallArgs(script, instance));
    GamePtr<SceneInstance>(instance)->frameCount = sFrameCount;
}
void func_8009E318(u32 instance, s32 frame, s32 restart) {
    RecordCall("func_8009E318", CallArgs(instance, frame, restart));
    SceneInstance& in = *GamePtr<SceneInstance>(instance);
    // Clamps to the last frame, so with 100 frames a request for 99 or for 150 both land on 99.
    // The steps' end tests read this frame afterwards.
    in.frame = std::min(frame, in.frameCount - 1);
}
// The loader's part: waits on the test's ticks first when asked to.
void func_8009FC8C() {
    // Recorded before the waits, so the order of calls shows that the loader had started even
    // while it is still held up.
    RecordCall("func_8009FC8C", {});
    for (s32 i = 0; i < sLoaderWaits; ++i) {
        // The last argument makes the receive block, which hands the processor to lower-priority
        // threads such as Ticker. Each pass uses up one message, so the sender must post at least
        // sLoaderWaits of them or the loader doesn't end.
        func_8007CD08(GameWord(sTicks), 0, 1);
        RecordCall("loader woke", CallArgs(i));
    }
}

// Returns a new handle for each start. The page keeps it, and the tests use it to tell a new sound
// from an update of a running one.
u32 func_8005CCE0(s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch) {
    RecordCall("func_8005CCE0", CallArgs(sound, volume, pan, mix, pitch));
    return ++sNextHandle;
}
void func_8005CD90(u32 handle, s32 volume, s32 pan, s32 mix, f32 pitch) {
    RecordCall("func_8005CD90", CallArgs(handle, volume, pan, mix, pitch));
}
void func_8005CE14(u32 handle) { RecordCall("func_8005CE14", CallArgs(handle)); }

// Text width as 10 units for each nonzero 16-bit character, with an empty string giving 0. "AB" is
// 20 wide, which is the width behind the centred letter position checked in the script 0 drawing
// test.
s32 func_80065560(u32 text) {
    s32 n = 0;
    for (u32 c = text; *GamePtr<u16>(c) != 0; c += 2) n += 10;
    return n;
}
// The title lays each letter with a six-argument template.
s32 func_80066574(u32 list, u32 format, ...) {
    // The list and format come first, so the variadic values start at index 2: the letter's x is
    // args[2], its y args[3] and its alpha args[6] in the checks below.
    std::vector<u64> args{list, format};
    va_list ap;
    va_start(ap, format);
    // Reads exactly six ints, so a caller must pass at least that many. Each is widened with its
    // sign, so a negative position turns back into the same number when a test casts it to s32.
    for (int i = 0; i < 6; ++i) args.push_back(u64(s64(va_arg(ap, int))));
    va_end(ap);
    RecordCall("func_80066574", args);
    return 0;
}

void __real_func_80062F4C(s32 alpha, s32 r, s32 g, s32 b);
// The real fill is deliberately not called: it is recorded and emits no commands. That keeps the
// two kinds of cover apart, since Rectangles() then finds just what the title draws itself. Alpha
// comes first in the arguments, before the colour.
void __wrap_func_80062F4C(s32 alpha, s32 r, s32 g, s32 b) { RecordCall("func_80062F4C", CallArgs(alpha, r, g, b)); }
s32 __real_func_8006216C(u32 screen);
s32 __wrap_func_8006216C(u32 screen) {
    // The forced answer applies to this one screen. Queries about other screens still go to the
    // real function, so the framework keeps working underneath.
    if (screen == GameWord(&D_800E1F30)) return sScreenOpen;
    return __real_func_8006216C(screen);
}
u32 __real_func_80063B0C(u32 n);
u32 __wrap_func_80063B0C(u32 n) {
    RecordCall("func_80063B0C", CallArgs(n));
    // A failing load returns handle 0 without touching the real archive. The request is still
    // recorded, so tests can count attempts that failed. The default of -1 matches none of the
    // entries that TitleArchive supplies.
    return s32(n) == sFailEntry ? 0 : __real_func_80063B0C(n);
}
u32 __real_func_80063730(u32 size);
u32 __wrap_func_80063730(u32 size) {
    RecordCall("func_80063730", CallArgs(size));
    // The counter advances on failing calls as well. With sFailBlock at 2 the first block is
    // really allocated, the second returns 0 and a third would succeed again.
    return ++sBlocks == sFailBlock ? 0 : __real_func_80063730(size);
}
void __real_func_80063878(u32 handle);
void __wrap_func_80063878(u32 handle) {
    RecordCall("func_80063878", CallArgs(handle));
    __real_func_80063878(handle);
}
void __real_func_8007BD08(u32 block, s32 id, u32 entry, u32 argument, u32 stack, s32 priority);
void __wrap_func_8007BD08(u32 block, s32 id, u32 entry, u32 argument, u32 stack, s32 priority) {
    RecordCall("func_8007BD08", CallArgs(block, id, entry, argument, stack, priority));
    __real_func_8007BD08(block, id, entry, argument, stack, priority);
}
void __real_func_8007C848(u32 block);
void __wrap_func_8007C848(u32 block) {
    // Stores the loader's done flag beside the block, so a test can tell whether the flag was
    // already set when the thread stopped. It has to record before the real call, because stopping
    // block 0 stops the calling thread itself and nothing after it would run.
    RecordCall("func_8007C848", CallArgs(block, D_800E46E4));
    __real_func_8007C848(block);
}

}  // extern "C"

namespace {

// Script numbers double as archive entry numbers. A test that opens a step with a new script must
// add it here, or the entry is absent from the archive.
constexpr s32 kScripts[] = {0, 9, 10, 11, 12, 13, 90};
u32 W(const void* p) { return GameWord(p); }
u32 Page() { return W(&D_800E1BB4); }
u32 Host(u32 n64) { return GameWord(zp2_n64_to_pc(n64)); }

// The smallest archive the page can open with: one text, the picture bank at 98, the model entry
// at 160 and one entry for each script. Each script's first word is its own number, so the entries
// differ in content.
fekit::Archive TitleArchive() {
    fekit::Archive a;
    a.Texts({u"title"});
    a.Put(98, fekit::PictureBank(fekit::PlainPictures(1, 8, 8)));
    a.Put(160, fekit::ModelWords({1, 2, 3, 4}));
    for (s32 s : kScripts) a.Put(u32(s), fekit::ModelWords({u32(s), 0, 0, 0}));
    return a;
}

// Steps in test memory, each following the one before unless told.
TitleStep* Steps(const std::vector<TitleStep>& steps) {
    // The address is fixed, so a new list overwrites the previous one. Steps({}) copies nothing
    // and just returns the address of the first record, which later tests use to ask whether the
    // page is still on its first step.
    TitleStep* at = GamePtr<TitleStep>(zp2test::TestWord(0x10000));
    std::copy(steps.begin(), steps.end(), at);
    return at;
}
// Defaults for an ordinary step: fade speed 0.125, phase 2, zoom 1 and no named next record, so
// the page goes on to the record that follows. The speed is an exact binary fraction, which lets
// the fade levels be compared with ==.
TitleStep Plain(s32 script, u32 flags = 0, f32 speed = 0.125f, s32 phase = 2) {
    return {script, phase, speed, 1.0f, 0, flags};
}

// Puts back the fakes' switches and the globals the page reads. Tests that run several cases in
// one game thread call it between them, after closing the page. The recorded calls are cleared
// last, so nothing from the set-up is counted.
void Fresh() {
    sFrameCount = 100;
    sLoaderWaits = 0;
    sFailEntry = -1;
    sFailBlock = sBlocks = 0;
    sScreenOpen = 0;
    // The free heap pointer before the page opens. Opening splits the space from here into two
    // halves, and closing must bring the pointer back to exactly this address.
    D_80090CF8 = Host(0x80200000);
    D_800E1F78 = 1.0f;
    D_800E1F7C = 0.0f;
    D_800E4A9C = 0;
    frontend::Menu().queuedPage = frontend::Menu().pendingPage = 0;
    D_80092B64 = D_80092B60 = 0;
    D_800B3324 = 0;
    // DepthFills recognises a depth fill by this address in the command list, so it must differ
    // from the other image addresses the tests set.
    D_8017C930 = 0x1234000;
    D_80170870 = 0x2345000;
    zp2test::ClearWatchedCalls();
}

// The front end must exist for as long as the body runs, so it lives in this frame. Fresh comes
// after it, so that the values and calls left by building the front end don't reach the test.
int OnTitle(const std::function<int()>& body) {
    fekit::FrontEnd fe(TitleArchive());
    Fresh();
    return body();
}
// Runs the body on a game thread, where blocking receives and thread priorities work. The body's
// return value comes back as the exit code, so a body returns 0 or its count of failed checks.
// This is why the bodies use the CHILD_ macros rather than the plain gtest ones.
void OnGame(const std::function<int()>& body) {
    auto r = zp2test::RunGameThread([&] { return OnTitle(body); });
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
}

// The messages used here are 0 for open, 1 for close, 2 for an update with x as the input flag,
// and 13 for select; 27 and 28 draw. The backdrop messages 15, 16, 18 and 19 pass in x the game
// address of a block for the page to fill in.
s32 Send(s32 message, s32 x = 0) { return func_800BF7B8(W(D_801820D8), Page(), message, x, 0); }

// The page opened on these steps (as an entry state leaves it).
void Open(const std::vector<TitleStep>& steps, s32 song = -1) {
    D_800E46C0 = W(Steps(steps));
    D_800E46FC = 20;
    D_800E46E8 = song;
    Send(0);
}
// The low bit of D_800E46B8 picks one of the two instances, and it changes when the page moves to
// its next step. Call this again after such a move instead of keeping the reference.
SceneInstance& Shown() { return *GamePtr<SceneInstance>(D_800E46B0[D_800E46B8 & 1]); }
// Lets the loader run to its end (the test waits as the transition thread would).
void LoaderDone() { frontend::LoaderWait(D_800E46E4); }

// Waits until every other game thread waits or has stopped: a thread at the
// lowest priority wakes this one.
void Nudge(u32 queue) {
    // The send wakes the waiting test thread, which has the higher priority and takes over at
    // once. The stop on the next line is reached when that thread waits again, so it doesn't show
    // up among the calls a test inspects straight after Settle.
    func_8007CE48(queue, 1, 0);
    func_8007C848(0);
}
void Settle() {
    // Each call gets its own queue and thread block, because the earlier nudging thread may not
    // have finished with its own. Queues are 0x100 apart from 0x22000 and blocks start at 0x23000,
    // so there is room for sixteen calls before a queue would land on the first block.
    static u32 n = 0;
    const u32 queue = zp2test::TestWord(0x22000 + n * 0x100), block = zp2test::TestWord(0x23000 + n * 0x200);
    ++n;
    func_8007BCD8(queue, queue + 0x40, 1);
    // Priority 1 lies below the loader's 6 and the ticker's 5, so this thread gets its turn once
    // those have blocked or stopped.
    func_8007BD08(block, 20, GameWord(reinterpret_cast<const void*>(&Nudge)), queue, 0, 1);
    func_8007D0E8(block);
    func_8007CD08(queue, 0, 1);
}

size_t Count(const char* name) { return WatchedCalls(name).size(); }
// Each page change as the page asked for and its back flag, in call order. Comparing the whole
// list also catches an extra or repeated change.
std::vector<std::pair<u32, s32>> PageChanges() {
    std::vector<std::pair<u32, s32>> out;
    for (const WatchedCall& c : WatchedCalls("func_800C9138")) out.push_back({u32(c.args[0]), s32(c.args[1])});
    return out;
}
// True when the latest fade is 30 out and 0 in and the latest song is 21. It looks at the last
// calls and not the first, because the title song may have been asked for earlier in the same run.
bool HandedBack() {
    const auto fade = WatchedCalls("func_8005C8EC"), song = WatchedCalls("func_8005C88C");
    return !fade.empty() && fade.back().args == (std::vector<u64>{30, 0}) && !song.empty() && song.back().args[0] == 21;
}
struct Sound {
    s32 id, volume, pan, mix;
    f32 pitch;
};
std::vector<Sound> Starts() {
    std::vector<Sound> out;
    for (const WatchedCall& c : WatchedCalls("func_8005CCE0"))
        out.push_back({s32(c.args[0]), s32(c.args[1]), s32(c.args[2]), s32(c.args[3]), F(c.args[4])});
    return out;
}
struct Cmd {
    u32 w0, w1;
};
std::vector<Cmd> Commands() {
    std::vector<Cmd> out;
    for (const WatchedCall& c : WatchedCalls("EmitCommand")) out.push_back({u32(c.args[0]), u32(c.args[1])});
    return out;
}
// The depth fills, as their fill words, in order.
std::vector<u32> DepthFills() {
    std::vector<u32> out;
    const auto cmds = Commands();
    // Matches a set-colour-image command (0xFF) that points at the depth buffer, followed directly
    // by a set-fill-colour (0xF7). The bound is written i + 1 < size so that an empty list doesn't
    // wrap the unsigned size.
    for (size_t i = 0; i + 1 < cmds.size(); ++i)
        if (cmds[i].w0 >> 24 == 0xFF && cmds[i].w1 == D_8017C930 && cmds[i + 1].w0 == 0xF7000000)
            out.push_back(cmds[i + 1].w1);
    return out;
}
// The primitive colours of the title's own full-screen rectangles.
std::vector<u32> Rectangles() {
    std::vector<u32> out;
    const auto cmds = Commands();
    // A set-combine, a primitive colour and a texture rectangle must stand directly one after
    // another. Requiring all three keeps other uses of the primitive colour out of the result,
    // which holds RGBA words.
    for (size_t i = 0; i + 2 < cmds.size(); ++i)
        if (cmds[i].w0 == 0xFCFFFFFF && cmds[i + 1].w0 == 0xFA000000 && cmds[i + 2].w0 >> 24 == 0xE4)
            out.push_back(cmds[i + 1].w1);
    return out;
}

// ---- entry states ----

TEST(TitleEntry, EveryStateAsOneTable) {
    struct Case {
        s32 state;
        const TitleStep* list;  // null: nothing opened
        // Expected values after the state is entered: kind is compared with D_800E46FC, song with
        // D_800E46E8, back with the page change's second argument, demos with D_80092B84 and
        // player with D_80092CC4.
        s32 kind, song, back, demos, player;
        bool titleSong;
    };
    // The loop presets the demo count to 5 and the player to 7. A player of 7 therefore means
    // "left alone", and the 6 in state 1 is the preset plus one. States 8 and -1 open nothing yet
    // still set the count to 0.
    const Case kCases[] = {
        {0, D_800E1880, 20, -1, 0, 0, 7, false},  {1, D_800E1880, 20, -1, 0, 6, 7, false},
        {2, D_800E18B0, 20, 1, 1, 0, 7, true},    {3, D_800E18B0, 20, 1, 1, 0, 7, true},
        {4, D_800E18B0, 20, 1, 1, 0, 7, true},    {5, D_800E1910, 22, 1, 0, 0, 7, false},
        {6, D_800E1928, 21, 1, 0, 0, 2, false},   {7, D_800E1940, 21, 1, 0, 0, 2, false},
        {8, nullptr, 0, 0, 0, 0, 7, false},       {-1, nullptr, 0, 0, 0, 0, 7, false},
    };
    OnGame([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case("state " + std::to_string(c.state));
            zp2test::ClearWatchedCalls();
            D_80092B84 = 5;
            D_80092CC4 = 7;
            D_800E4700 = 2;
            // A zero list and a song of 99 are values that none of the opening states produce, so
            // a state that opens nothing can be seen to have left them as they were.
            D_800E46C0 = D_800E46FC = 0;
            D_800E46E8 = 99;
            func_800C0810(c.state);
            CHILD_CHECK_EQ(check, D_80092B84, c.demos);
            CHILD_CHECK_EQ(check, D_80092CC4, c.player);
            const auto changes = PageChanges();
            if (c.list == nullptr) {
                CHILD_CHECK(check, changes.empty());
                CHILD_CHECK_EQ(check, D_800E46C0, 0);
                CHILD_CHECK_EQ(check, D_800E46E8, 99);
                continue;
            }
            CHILD_CHECK_EQ(check, D_800E46C0, W(c.list));
            CHILD_CHECK_EQ(check, D_800E46FC, c.kind);
            CHILD_CHECK_EQ(check, D_800E46E8, c.song);
            CHILD_CHECK(check, changes == (std::vector<std::pair<u32, s32>>{{Page(), c.back}}));
            CHILD_CHECK_EQ(check, Count("func_8005C88C"), c.titleSong ? 1 : 0);
            if (c.titleSong) {
                CHILD_CHECK_EQ(check, WatchedCalls("func_8005C88C")[0].args[0], 17);
                CHILD_CHECK(check, WatchedCalls("func_8005C8EC")[0].args == (std::vector<u64>{15, 0}));
            }
        }
        return check.Failures();
    });
}

// ---- open and close ----

TEST(TitlePage, OpenSplitsTheHeapLoadsTheBanksAndStartsTheLoader) {
    OnGame([] {
        Open({Plain(11), Plain(12)});
        CHILD_EXPECT_EQ(D_800E46D8[0], Host(0x80200000));
        // The second half begins 0xED200 bytes above the first. Each of the two scene instances
        // allocates from its own half, so the coming scene can load without overwriting the one
        // before it.
        CHILD_EXPECT_EQ(D_800E46D8[1], Host(0x802ED200));
        const auto loads = WatchedCalls("func_80063B0C");
        // The order matters to the indices below: the two banks are loaded first, then the first
        // step's script. The script of the second step must not be loaded yet.
        CHILD_EXPECT(loads.size() == 3);
        CHILD_EXPECT_EQ(loads[0].args[0], 98);
        CHILD_EXPECT_EQ(loads[1].args[0], 160);
        CHILD_EXPECT_EQ(loads[2].args[0], 11);
        CHILD_EXPECT(D_800E46E0[0] != 0 && D_800E46E0[1] != 0);
        const auto blocks = WatchedCalls("func_80063730");
        CHILD_EXPECT(blocks.size() == 2 && blocks[0].args[0] == 2760 && blocks[1].args[0] == 2760);
        CHILD_EXPECT(D_800E46B0[0] != 0 && D_800E46B0[1] != 0 && D_800E46B0[0] != D_800E46B0[1]);
        CHILD_EXPECT(WatchedCalls("func_8009F528").at(0).args[0] == 20);
        CHILD_EXPECT(WatchedCalls("func_8005E5A4").at(0).args[0] == 1);
        const auto bind = WatchedCalls("func_8009E098");
        // The bind must get the address of the loaded script's data, looked up from its handle,
        // together with the first instance.
        CHILD_EXPECT(bind.size() == 1 && bind[0].args[0] == func_800639B0(D_800E46BC) && bind[0].args[1] == D_800E46B0[0]);
        // The first scene's allocations go to the lower half.
        CHILD_EXPECT_EQ(D_80090CF8, D_800E46D8[0]);
        const auto thread = WatchedCalls("func_8007BD08");
        CHILD_EXPECT(thread.size() == 1);
        // Block, id, entry point, argument, stack and priority. The last value matters most to the
        // other tests: they count on the loader being below the test's own priority.
        CHILD_EXPECT(thread[0].args == (std::vector<u64>{W(&D_800E4AC8), 5,
                                                         W(reinterpret_cast<const void*>(&func_800BE068)), 0,
                                                         W(&D_800E6480), 6}));
        // Priority 6 under this thread's 10: it has not run yet.
        CHILD_EXPECT_EQ(Count("func_8009FC8C"), 0);
        CHILD_EXPECT_EQ(D_800E46E4, 0);
        return 0;
    });
}

TEST(TitlePage, CloseRestoresSlotsFlagsHeapAndStopsItsSounds) {
    OnGame([] {
        // Distinct values for the slots and flags, written before the page opens. Closing must
        // bring them to D_801822E0 and D_80182280, and a shifted or shortened copy would show up
        // as a wrong index.
        for (s32 i = 0; i < 26; ++i) D_80181FD0[i] = u32(0x1000 + i);
        for (s32 i = 0; i < 13; ++i) D_80181F00[i] = u8(i + 1);
        Open({Plain(0)});
        LoaderDone();
        // Spoils the destinations after the open, so the checks can't pass on values that were
        // there already. The flags run from 1 to 13, which sets each of them apart from the 0
        // written here.
        std::fill(std::begin(D_801822E0), std::end(D_801822E0), 0xDEADu);
        std::fill(std::begin(D_80182280), std::end(D_80182280), u8(0));
        // Three live handles and one 0. Closing must stop 51, 53 and 54 and skip the empty slot,
        // so exactly three stops are expected.
        D_800E46EC = 51;
        D_800E46F0 = 0;
        D_800E46F4 = 53;
        D_800E46F8 = 54;
        D_80092CC4 = 3;
        D_80091E54 = 0;
        // Copied before the close, since the page's own variables can't be relied on to hold the
        // handles afterwards.
        const u16 handles[5] = {D_800E46A8[0], D_800E46A8[1], D_800E46BC, D_800E46E0[0], D_800E46E0[1]};
        zp2test::ClearWatchedCalls();
        Send(1);
        for (s32 i = 0; i < 26; ++i) CHILD_EXPECT_EQ(D_801822E0[i], 0x1000 + i);
        for (s32 i = 0; i < 13; ++i) CHILD_EXPECT_EQ(D_80182280[i], i + 1);
        CHILD_EXPECT_EQ(D_80090CF8, Host(0x80200000));
        CHILD_EXPECT_EQ(D_80092CC4, -1);
        CHILD_EXPECT_EQ(D_80091E54, 1);
        CHILD_EXPECT_EQ(Count("func_8005F528"), 1);
        const auto stops = WatchedCalls("func_8005CE14");
        CHILD_EXPECT(stops.size() == 3 && stops[0].args[0] == 51 && stops[1].args[0] == 53 && stops[2].args[0] == 54);
        CHILD_EXPECT(D_800E46EC == 0 && D_800E46F4 == 0 && D_800E46F8 == 0);
        CHILD_EXPECT_EQ(Count("func_8009EEFC"), 2);
        std::vector<u64> freed;
        for (const WatchedCall& c : WatchedCalls("func_80063878")) freed.push_back(c.args[0]);
        // Exactly one free for each handle: none would be a leak and two a double free.
        for (u16 h : handles) CHILD_EXPECT(std::count(freed.begin(), freed.end(), u64(h)) == 1);
        return 0;
    });
}

// ---- select ----

TEST(TitlePage, SelectWaitsForTheLoaderThenHandsTheSongBack) {
    OnGame([] {
        // The loader has not run at this point, so the first select arrives while the page is
        // still loading. It must leave both the page and the music alone, and the same select must
        // work once the done flag is 1.
        Open({Plain(11), Plain(12)});
        Send(13);
        CHILD_EXPECT(PageChanges().empty());
        CHILD_EXPECT_EQ(Count("func_8005C88C"), 0);
        LoaderDone();
        CHILD_EXPECT_EQ(D_800E46E4, 1);
        Send(13);
        CHILD_EXPECT(PageChanges() == (std::vector<std::pair<u32, s32>>{{W(&D_800E3848), 0}}));
        CHILD_EXPECT(HandedBack());
        CHILD_EXPECT_EQ(D_800E46E8, 0);
        return 0;
    });
}

TEST(TitlePage, SelectOnAHoldStepJumpsToTheLastFrameAndStays) {
    OnGame([] {
        Open({Plain(11, kStepHold), Plain(12)});
        LoaderDone();
        // Well short of the end, so the first select has something to skip. The seek goes to frame
        // 99, the last of 100, with the restart argument 0.
        Shown().frame = 10;
        Send(13);
        const auto seek = WatchedCalls("func_8009E318");
        CHILD_EXPECT(seek.size() == 1 && seek[0].args == (std::vector<u64>{D_800E46B0[0], 99, 0}));
        const auto s = Starts();
        CHILD_EXPECT(s.size() == 2 && s[0].id == 69 && s[1].id == 25 && s[1].mix == 0x20);
        CHILD_EXPECT(PageChanges().empty());
        // At its end a hold step waits for select, which now leaves.
        Send(2, 1);
        CHILD_EXPECT(PageChanges().empty());
        Send(13);
        CHILD_EXPECT(PageChanges().size() == 1);
        return 0;
    });
}

// ---- the steps ----

TEST(TitleSteps, FadeInBySpeedAndSoundFourteenAtTheFirstFadeOut) {
    OnGame([] {
        // Phase 5 differs from the usual 2, so the check on D_800E46C4 shows that the phase at the
        // fade out comes from the step.
        Open({Plain(11, 0, 0.125f, 5), Plain(12)});
        Shown().frame = 10;
        D_800E46C8 = 0.5f;
        D_800E46CC = 0.125f;
        Send(2, 1);
        CHILD_EXPECT(D_800E46C8 == 0.625f);
        CHILD_EXPECT_EQ(WatchedCalls("func_8009E3E4").size(), 1);
        // One update with input 1 advances the scene by half a frame. The end calculation below
        // uses the same half frame.
        CHILD_EXPECT(F(WatchedCalls("func_8009E3E4")[0].args[1]) == 0.5f);
        // 0.9375 + 0.125 would be 1.0625, so the level is held at 1. Arriving there also sets the
        // fade speed and the phase to 0, which is the state of a scene fully faded in.
        D_800E46C8 = 0.9375f;
        D_800E46C4 = 3;
        Send(2, 1);
        CHILD_EXPECT(D_800E46C8 == 1.0f && D_800E46CC == 0.0f && D_800E46C4 == 0);
        CHILD_EXPECT(Starts().empty());
        // frame < 100 - 1 - 0.5 / 0.125 = 95 still runs; 95 is the end.
        Shown().frame = 94;
        Send(2, 1);
        CHILD_EXPECT(Starts().empty());
        Shown().frame = 95;
        Send(2, 1);
        const auto s = Starts();
        CHILD_EXPECT(s.size() == 1 && s[0].id == 14 && s[0].volume == 0x10000 && s[0].pan == 64 && s[0].pitch == 0.9f);
        // The update that finds the scene at its end also takes the first step of the fade: 1.0 -
        // 0.125 = 0.875. The sound belongs to that moment and must not start again on later
        // updates of the same fade.
        CHILD_EXPECT(D_800E46C4 == 5 && D_800E46CC == -0.125f && D_800E46C8 == 0.875f);
        Send(2, 1);
        CHILD_EXPECT_EQ(Starts().size(), 1);
        CHILD_EXPECT_EQ(D_80091E54, 0);
        return 0;
    });
}

TEST(TitleSteps, TheTitleSongIsAskedForAsTheFadePassesZeroPointFour) {
    struct Case {
        const char* name;
        s32 nextScript;
        u32 next;  // 1: the step names its next record
        s32 song;
        bool asked;
    };
    const Case kCases[] = {
        {"towards script 10", 10, 0, -1, true},
        {"towards another script", 12, 0, -1, false},
        {"song already asked for", 10, 0, 1, false},
        {"a named next step", 10, 1, -1, false},
    };
    OnGame([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Fresh();
            Open({Plain(11), Plain(c.nextScript)}, c.song);
            // The named record is the very one that would follow anyway. The destination stays the
            // same, so the missing song request can be due to nothing but the step naming its next
            // record.
            if (c.next != 0) GamePtr<TitleStep>(D_800E46C0)->next = D_800E46C0 + sizeof(TitleStep);
            Shown().frame = 99;
            f32 askedAt = -1.0f;
            // Runs until the page leaves the first record. The limit of 16 updates keeps a page
            // that never moves on from hanging the test.
            for (s32 i = 0; i < 16 && D_800E46C0 == W(Steps({})); ++i) {
                const f32 before = D_800E46C8;
                Send(2, 1);
                // Keeps the level as it was before the update that first asked for the song. At
                // 0.125 a step the fade goes from 0.5 to 0.375, the first level under 0.4, so the
                // expected value is 0.5.
                if (askedAt < 0.0f && Count("func_8005C88C") > 0) askedAt = before;
            }
            CHILD_CHECK_EQ(check, Count("func_8005C88C"), c.asked ? 1 : 0);
            if (c.asked) {
                CHILD_CHECK(check, askedAt == 0.5f);
                CHILD_CHECK_EQ(check, WatchedCalls("func_8005C88C")[0].args[0], 17);
                CHILD_CHECK(check, WatchedCalls("func_8005C8EC")[0].args == (std::vector<u64>{15, 0}));
                CHILD_CHECK_EQ(check, D_800E46E8, 1);
            }
            Send(1);
        }
        return check.Failures();
    });
}

TEST(TitleSteps, AtZeroTheOtherInstanceAndHeapHalfTakeTheNextStep) {
    struct Case {
        u32 flags;
        s32 player;
    };
    // The same step change with and without the flag. The player number 3 set below must survive a
    // plain step and become -1 with kStepClearPlayer.
    const Case kCases[] = {{0, 3}, {kStepClearPlayer, -1}};
    OnGame([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case("flags " + std::to_string(c.flags));
            Fresh();
            Open({Plain(11, c.flags), Plain(12)});
            const u32 second = D_800E46C0 + sizeof(TitleStep);
            D_80092CC4 = 3;
            Shown().frame = 99;
            // One fade step above zero, so a single update both reaches 0 and changes the step.
            // The calls are cleared next, which makes the bind and load seen afterwards those of
            // the second step.
            D_800E46C8 = 0.125f;
            zp2test::ClearWatchedCalls();
            Send(2, 1);
            // The level is 0 and the speed is positive again: the new scene is in place but still
            // dark, and its first visible level comes with the next update.
            CHILD_CHECK(check, D_800E46C8 == 0.0f && D_800E46CC == 0.125f);
            CHILD_CHECK_EQ(check, D_800E46B8, 1);
            CHILD_CHECK_EQ(check, D_800E46C0, second);
            CHILD_CHECK_EQ(check, D_80090CF8, D_800E46D8[1]);
            CHILD_CHECK_EQ(check, D_80092CC4, c.player);
            const auto bind = WatchedCalls("func_8009E098");
            CHILD_CHECK(check, bind.size() == 1 && bind[0].args[1] == D_800E46B0[1]);
            CHILD_CHECK(check, WatchedCalls("func_80063B0C").at(0).args[0] == 12);
            // The new scene fades in from its start.
            Send(2, 1);
            CHILD_CHECK(check, D_800E46C8 == 0.125f);
            Send(1);
        }
        return check.Failures();
    });
}

TEST(TitleSteps, LeavingAtFrame550AtTheEndOrOnADemoStep) {
    OnGame([] {
        ChildChecks check;
        check.Case("frame 550");
        Open({Plain(11, kStepLeaveAt550), Plain(12)});
        // This is for binds still to come. The scene already bound has 100 frames, so its own
        // count is raised on the next line; otherwise frame 549 would be past the end and the
        // ordinary end rule would decide the result.
        sFrameCount = 1000;
        Shown().frameCount = 1000;
        Shown().frame = 549;
        Send(2, 1);
        CHILD_CHECK(check, PageChanges().empty());
        Shown().frame = 550;
        Send(2, 1);
        CHILD_CHECK(check, PageChanges() == (std::vector<std::pair<u32, s32>>{{W(&D_800E3848), 0}}));
        CHILD_CHECK(check, HandedBack());
        Send(1);

        check.Case("leave at the end, not while a page change is queued");
        Fresh();
        Open({Plain(11, kStepLeave), Plain(12)});
        Shown().frame = 99;
        // A queued page already decides where the front end goes next, so the step must not ask
        // for another change. Once the queue is empty, the same update leaves the page.
        frontend::Menu().queuedPage = W(&D_800E3908);
        Send(2, 1);
        CHILD_CHECK(check, PageChanges().empty());
        frontend::Menu().queuedPage = 0;
        Send(2, 1);
        CHILD_CHECK_EQ(check, PageChanges().size(), 1);
        Send(1);

        struct Demo {
            const char* name;
            s32 input;
            u32 queued;
            size_t starts;
        };
        // A demo starts when there is input and no page is queued. The fade out begins in each of
        // the three cases, whether or not the demo itself starts.
        const Demo kDemos[] = {{"demo with input", 1, 0, 1}, {"demo without input", 0, 0, 0},
                               {"demo with a page queued", 1, W(&D_800E3908), 0}};
        for (const Demo& d : kDemos) {
            check.Case(d.name);
            Fresh();
            Open({Plain(11, kStepDemo)});
            Shown().frame = 99;
            frontend::Menu().queuedPage = d.queued;
            // Chosen so that two updates reach zero: 0.02 - 0.015 = 0.005, and the next would give
            // -0.01, which is held at 0. The demo step replaces the step's own phase 2 and speed
            // 0.125 with phase 8 and -0.015.
            D_800E46C8 = 0.02f;
            Send(2, d.input);
            CHILD_CHECK_EQ(check, Count("func_800DE4B0"), d.starts);
            if (d.starts != 0) CHILD_CHECK_EQ(check, WatchedCalls("func_800DE4B0")[0].args[0], 14);
            CHILD_CHECK_EQ(check, D_800E46C4, 8);
            CHILD_CHECK(check, D_800E46CC == -0.015f);
            CHILD_CHECK_NEAR(check, D_800E46C8, 0.005f, 1e-6f);
            Send(2, 0);
            CHILD_CHECK(check, D_800E46C8 == 0.0f);
            CHILD_CHECK(check, PageChanges().empty());
            frontend::Menu().queuedPage = 0;
            Send(1);
        }
        return check.Failures();
    });
}

// ---- the backdrop's messages ----

TEST(TitleBackdrop, TurnByPhaseAndFadeDirection) {
    struct Case {
        s32 phase;
        f32 speed;
        f32 x, y;
    };
    // Level 0.5: f = 0.25, negated while fading out.
    const Case kCases[] = {
        {3, -0.1f, 0, 0},      {4, 0.1f, -22.5f, 0},   {4, -0.1f, 22.5f, 0},  {5, 0.1f, 0, 22.5f},
        {6, 0.1f, -45, 22.5f}, {6, -0.1f, -45, -22.5f}, {7, 0.1f, 22.5f, -45}, {7, -0.1f, -22.5f, -45},
        {8, 0.1f, 45, 22.5f},  {8, -0.1f, -45, -22.5f}, {9, 0.1f, 0, 0},
    };
    OnGame([&] {
        ChildChecks check;
        Open({Plain(11)});
        for (const Case& c : kCases) {
            check.Case("phase " + std::to_string(c.phase) + (c.speed < 0 ? " out" : " in"));
            D_800E46C4 = c.phase;
            D_800E46CC = c.speed;
            D_800E46C8 = 0.5f;
            // Nonzero starting values show that the first two entries are really written, even
            // when the expected turn is 0, and that the third is left alone.
            f32 ring[13] = {7, 7, 7};
            CHILD_CHECK_EQ(check, Send(16, s32(W(ring))), 1);
            CHILD_CHECK_NEAR(check, ring[0], c.x, 1e-5f);
            CHILD_CHECK_NEAR(check, ring[1], c.y, 1e-5f);
            CHILD_CHECK(check, ring[2] == 7.0f);
        }
        return check.Failures();
    });
}

TEST(TitleBackdrop, ViewByFadeInPhaseAndIdle) {
    struct Case {
        const char* name;
        f32 t;
        s32 state;
        s32 phase;
        f32 zoom, level;
        f32 height, scale;
        s32 window;
    };
    // The ease is 2t² in the first half and mirrored in the second: 0.25 gives 0.125 and 0.75
    // gives 0.875. Height is -24 times that and scale is 1 plus zoom times that, so t = 0.75 with
    // zoom 2 gives -21 and 2.75. Phase 4 at level 0.5 adds 0.3 to the scale. The window word is 0
    // in the idle rows with phase 0.
    const Case kCases[] = {
        {"faded in, idle", 1.0f, 0, 0, 1.0f, 1.0f, -24.0f, 2.0f, 0},
        {"faded in, idle, phase 4", 1.0f, 0, 4, 1.0f, 0.5f, -24.0f, 2.3f, 1},
        {"coming in", 0.25f, 1, 0, 2.0f, 1.0f, -3.0f, 1.25f, 1},
        {"second half of the ease", 0.75f, 1, 0, 2.0f, 1.0f, -21.0f, 2.75f, 1},
        {"scale 3.9 is written as 0", 1.0f, 0, 0, 2.9f, 1.0f, -24.0f, 0.0f, 0},
        {"just under 3.9", 1.0f, 0, 0, 2.89f, 1.0f, -24.0f, 3.89f, 0},
    };
    OnGame([&] {
        ChildChecks check;
        Open({Plain(11)});
        for (const Case& c : kCases) {
            check.Case(c.name);
            GamePtr<TitleStep>(D_800E46C0)->zoom = c.zoom;
            D_800E1F78 = c.t;
            D_800E4A9C = c.state;
            D_800E46C4 = c.phase;
            D_800E46C8 = c.level;
            u32 block[21];
            // A fill pattern that the message must partly replace. Words 1, 6, 13 and 20 are
            // checked for new values, and word 0 must keep the 0x77.
            std::fill(std::begin(block), std::end(block), 0x77u);
            Send(19, s32(W(block)));
            CHILD_CHECK_NEAR(check, std::bit_cast<f32>(block[1]), c.height, 1e-5f);
            CHILD_CHECK_NEAR(check, std::bit_cast<f32>(block[6]), c.scale, 1e-5f);
            CHILD_CHECK_EQ(check, block[13], 0);
            CHILD_CHECK_EQ(check, block[20], c.window);
            CHILD_CHECK_EQ(check, block[0], 0x77);
        }
        return check.Failures();
    });
}

TEST(TitleBackdrop, SmallMessagesAnswerAsThePageNeeds) {
    OnGame([] {
        ChildChecks check;
        Open({Plain(11)});
        RingParameters p{};
        Send(15, s32(W(&p)));
        CHILD_CHECK_EQ(check, p.segments, 40);
        // Starts opaque, so the 0 read afterwards can come from nothing but the message.
        BackdropBlock b{255, 0.0f, 1.0f};
        Send(18, s32(W(&b)));
        CHILD_CHECK_EQ(check, b.alpha, 0);
        CHILD_CHECK_EQ(check, Send(20), -1);
        CHILD_CHECK_EQ(check, Send(21), 1);
        // Message 26 answers 1 in phase 3 and 0 in phase 4. It also answers 0 while D_800E4A9C is
        // set, and while a page is pending with D_800E1F7C above zero. Each condition is put back
        // before the next one is tried, so the answers are tested one at a time.
        D_800E46C4 = 3;
        CHILD_CHECK_EQ(check, Send(26), 1);
        D_800E46C4 = 4;
        CHILD_CHECK_EQ(check, Send(26), 0);
        D_800E46C4 = 0;
        D_800E4A9C = 1;
        CHILD_CHECK_EQ(check, Send(26), 0);
        D_800E4A9C = 0;
        frontend::Menu().pendingPage = W(&D_800E3848);
        D_800E1F7C = 10.0f;
        CHILD_CHECK_EQ(check, Send(26), 0);
        D_800E1F7C = 0.0f;
        CHILD_CHECK_EQ(check, Send(26), 1);
        CHILD_CHECK_EQ(check, Send(12), 0);
        return check.Failures();
    });
}

// ---- the scene's draw (messages 27 and 28) ----

TEST(TitleDraw, HookDepthAndOverlayByPhaseReadBackAsCommands) {
    struct Case {
        const char* name;
        s32 message;
        bool idle;
        s32 phase;
        u32 firstFill;  // fill word of the first depth fill
        bool ownHook;   // the scene camera calls the title's own hook
        // The fade's cover at level 0.5: through the screen fill, or as the
        // title's own rectangle (RGBA); 0 none.
        u32 fill, rectangle;
        u32 lastFill;  // 0xFFFFFFFF: no closing fill
        bool stamped;
    };
    // 0xFFFC is the farthest value of a 16-bit depth pixel, and a fill word holds two such pixels.
    // A first fill of 0 instead marks the rows where the title's own hook runs.
    constexpr u32 kFar = 0xFFFCFFFC, kNone = 0xFFFFFFFF;
    // Half a fade gives an alpha of 0.5 * 255 = 127, the 7F at the end of the cover colours. The
    // cover is white in phase 3 and black in phases 2, 6, 7 and 8. In this table the stamp
    // advances in the rows that have no closing depth fill.
    const Case kCases[] = {
        {"28 idle phase 0", 28, true, 0, kFar, false, 0, 0, kNone, true},
        {"28 busy phase 2", 28, false, 2, kFar, false, 0, 0x0000007F, kFar, false},
        {"27 idle phase 2", 27, true, 2, kFar, false, 0x0000007F, 0, kNone, true},
        {"27 idle phase 3", 27, true, 3, kFar, false, 0xFFFFFF7F, 0, kNone, true},
        {"27 busy phase 3", 27, false, 3, 0, true, 0, 0xFFFFFF7F, kFar, false},
        {"27 idle phase 4", 27, true, 4, 0, true, 0, 0, kFar, false},
        {"27 idle phase 6", 27, true, 6, 0, true, 0, 0x0000007F, kFar, false},
        {"27 busy phase 7", 27, false, 7, 0, true, 0, 0x0000007F, kFar, false},
        {"27 idle phase 8", 27, true, 8, 0, true, 0x0000007F, 0, kFar, false},
        {"27 idle phase 5", 27, true, 5, 0, true, 0, 0, kFar, false},
    };
    OnGame([&] {
        ChildChecks check;
        Open({Plain(90)});
        for (const Case& c : kCases) {
            check.Case(c.name);
            zp2test::ClearWatchedCalls();
            D_800E4A9C = c.idle ? 0 : 1;
            D_800E46C4 = c.phase;
            D_800E46C8 = 0.5f;
            // The stamp keeps growing across the cases, so its change is checked and not its
            // value.
            const s32 stamp = D_8017C8A4;
            CHILD_CHECK_EQ(check, Send(c.message), 1);
            const auto fills = DepthFills();
            CHILD_CHECK(check, !fills.empty() && fills.front() == c.firstFill);
            // Script 90 calls the camera's hook once before the scene.
            const auto cmds = Commands();
            // The title's hook is recognised by the opaque black environment colour it sets. The
            // other hook goes through func_80052C88 instead, so exactly one of the two signs must
            // appear in each draw.
            const bool own = std::any_of(cmds.begin(), cmds.end(), [](const Cmd& m) {
                return m.w0 == 0xFB000000 && m.w1 == 0x000000FF;
            });
            CHILD_CHECK_EQ(check, own, c.ownHook);
            CHILD_CHECK_EQ(check, Count("func_80052C88"), c.ownHook ? 0 : 1);
            const auto screen = WatchedCalls("func_80062F4C");
            if (c.fill != 0) {
                CHILD_CHECK(check, screen.size() == 1);
                if (screen.size() == 1) {
                    // The fill takes alpha first, then red, green and blue. They are packed into
                    // RGBA order here so that both kinds of cover can use the same notation in the
                    // table.
                    const u32 rgba = u32(screen[0].args[1]) << 24 | u32(screen[0].args[2]) << 16 |
                                     u32(screen[0].args[3]) << 8 | u32(screen[0].args[0]);
                    CHILD_CHECK_EQ(check, rgba, c.fill);
                }
            } else {
                CHILD_CHECK(check, screen.empty());
            }
            const auto rects = Rectangles();
            CHILD_CHECK_EQ(check, rects.size(), c.rectangle != 0 ? 1 : 0);
            if (c.rectangle != 0 && !rects.empty()) CHILD_CHECK_EQ(check, rects[0], c.rectangle);
            CHILD_CHECK_EQ(check, fills.size(), c.lastFill == kNone ? 1 : 2);
            if (c.lastFill != kNone) CHILD_CHECK_EQ(check, fills.back(), c.lastFill);
            CHILD_CHECK_EQ(check, D_8017C8A4 - stamp, c.stamped ? 1 : 0);
            CHILD_CHECK_EQ(check, D_800B3324, 0);
            // The fog first, the list's modes reset last, then the sounds.
            CHILD_CHECK(check, std::any_of(cmds.begin(), cmds.end(), [](const Cmd& m) {
                return m.w0 == 0xDB080000 && m.w1 == 0x0A00F700;
            }));
            CHILD_CHECK(check, std::any_of(cmds.begin(), cmds.end(), [](const Cmd& m) {
                return m.w0 == 0xF8000000 && m.w1 == 0x000000FF;  // fog colour black
            }));
            // The closing reset is four commands, from a pipe sync to a geometry mode change. They
            // must be the very last, so that whatever draws next doesn't inherit the scene's
            // modes. The size test comes first because the subtraction is unsigned.
            CHILD_CHECK(check, cmds.size() >= 4 && cmds[cmds.size() - 4].w0 == 0xE7000000 &&
                                   cmds[cmds.size() - 1].w0 == 0xD9000000);
            CHILD_CHECK_EQ(check, Count("func_8005F5B0"), 1);
            CHILD_CHECK_EQ(check, Count("func_8009EDA8"), 1);
            CHILD_CHECK_EQ(check, Count("func_800AEDD4"), 2);
            CHILD_CHECK(check, WatchedCalls("func_800A84D4").size() == 1);
        }
        check.Case("fully faded in: no cover");
        zp2test::ClearWatchedCalls();
        D_800E4A9C = 0;
        D_800E46C4 = 2;
        // Phase 2 had a cover at level 0.5 above, so its absence here is due to the level alone.
        D_800E46C8 = 1.0f;
        Send(27);
        CHILD_CHECK(check, WatchedCalls("func_80062F4C").empty() && Rectangles().empty());
        return check.Failures();
    });
}

TEST(TitleDraw, ScriptZeroDrawsItsOverlayAndClearsTheDepthEarly) {
    OnGame([] {
        ChildChecks check;
        const std::u16string text = u"AB";
        std::copy(text.begin(), text.end(), D_800E1B68);
        Open({Plain(0)});
        struct Case {
            s32 frame;
            size_t fills;  // depth fills: the hook's, the early clear, none closing (idle, phase 0)
            bool image;
            s32 firstAlpha;
        };
        // Neighbouring frames fix the limit of the early depth clear: it is there at 119 and gone
        // at 120. The image and its letters are still absent at 120, have an alpha of 12 at 251,
        // and are fully opaque at 300.
        const Case kCases[] = {{119, 2, false, 0}, {120, 1, false, 0}, {251, 1, true, 12}, {300, 1, true, 255}};
        for (const Case& c : kCases) {
            check.Case("frame " + std::to_string(c.frame));
            zp2test::ClearWatchedCalls();
            D_800E46C4 = 0;
            D_800E46C8 = 1.0f;
            Shown().frame = c.frame;
            Send(28);
            CHILD_CHECK_EQ(check, DepthFills().size(), c.fills);
            const auto images = WatchedCalls("func_80074E6C");
            CHILD_CHECK_EQ(check, images.size(), c.image ? 1 : 0);
            if (!c.image) continue;
            CHILD_CHECK(check, images[0].args[3] == 1024 && images[0].args[4] == 288 && images[0].args[5] == 0x10000);
            CHILD_CHECK_EQ(check, images[0].args[1], func_800639B0(D_800E46E0[0]));
            const auto letters = WatchedCalls("func_80066574");
            CHILD_CHECK(check, !letters.empty());
            if (!letters.empty()) {
                // Two letters of 10 make a width of 20, so the centred line starts at (320 - 20) /
                // 2 = 150, and the first letter is laid 12 further left, at 138.
                CHILD_CHECK_EQ(check, s32(letters[0].args[2]), (320 - 20) / 2 - 12);
                CHILD_CHECK_EQ(check, s32(letters[0].args[3]), 148);
                CHILD_CHECK_EQ(check, s32(letters[0].args[6]), c.firstAlpha);
            }
        }
        return check.Failures();
    });
}

// ---- mends ----

// A ticker below the loader's priority: it runs only when the loader waits,
// and each tick wakes the loader at once.
OSMesgQueue* sTickQueue = nullptr;
// Because the loader takes over on each send, the recorded order is a strict alternation of tick
// and wake. The second tick is recorded only after the loader has gone back to waiting.
void Ticker(u32) {
    for (s32 i = 0; i < 2; ++i) {
        RecordCall("tick", CallArgs(i));
        func_8007CE48(GameWord(sTickQueue), 1, 0);
    }
    __real_func_8007C848(0);  // not the loader's stop
}

TEST(TitleMends, CloseWaitsForTheLoaderToEnd) {
    OnGame([] {
        sTickQueue = GamePtr<OSMesgQueue>(zp2test::TestWord(0x20000));
        sTicks = sTickQueue;
        func_8007BCD8(GameWord(sTicks), zp2test::TestWord(0x20040), 4);
        Open({Plain(11)});
        // Setting this after Open is in time, since the loader has not run yet. It will read the
        // count when the close first gives way to it.
        sLoaderWaits = 2;
        func_8007BD08(zp2test::TestWord(0x21000), 9, GameWord(reinterpret_cast<const void*>(&Ticker)), 0, 0, 5);
        func_8007D0E8(zp2test::TestWord(0x21000));
        CHILD_EXPECT_EQ(D_800E46E4, 0);
        // Called with the loader still unfinished. The close has to block here until the done flag
        // is set; if it freed the instances and reset the heap earlier, the loader would go on
        // working in memory the page had given up.
        Send(1);
        RecordCall("closed", {});
        CHILD_EXPECT_EQ(D_800E46E4, 1);
        // The loader's end woke the close; it stops itself once the close's
        // thread waits again.
        Settle();
        std::vector<std::string> order;
        for (const WatchedCall& c : WatchedCalls())
            if (c.name == "func_8009FC8C" || c.name == "tick" || c.name == "loader woke" || c.name == "closed" ||
                (c.name == "func_8007C848" && c.args[0] == 0 && c.args[1] == 1))
                order.push_back(c.name);
        const std::vector<std::string> want = {"func_8009FC8C", "tick", "loader woke", "tick", "loader woke",
                                               "closed", "func_8007C848"};
        CHILD_EXPECT(order == want);
        CHILD_EXPECT_EQ(D_80090CF8, Host(0x80200000));
        return 0;
    });
}

TEST(TitleMends, TheLoaderRunsWhileTheTransitionWaitsAndStopsItself) {
    OnGame([] {
        Open({Plain(11)});
        CHILD_EXPECT_EQ(Count("func_8009FC8C"), 0);
        LoaderDone();
        CHILD_EXPECT_EQ(Count("func_8009FC8C"), 1);
        CHILD_EXPECT_EQ(D_800E46E4, 1);
        Settle();
        const auto stop = WatchedCalls("func_8007C848");
        // The second value is the done flag at the moment of the stop. It must already be 1,
        // because a loader that stopped before setting it would leave the waiting thread blocked
        // for good.
        CHILD_EXPECT(stop.size() >= 1 && stop[0].args[0] == 0 && stop[0].args[1] == 1);
        // Ended: the close does not wait again.
        Send(1);
        CHILD_EXPECT_EQ(Count("func_8009FC8C"), 1);
        return 0;
    });
}

TEST(TitleMends, AScriptThatDidNotLoadIsNotBoundAndStandsAtItsEnd) {
    OnGame([] {
        zp2test::LogCapture log;
        sFailEntry = 11;
        // Script 11 appears twice on purpose: the load fails for both steps, yet the log must hold
        // the message once. Script 12 does load and shows that the page recovers.
        Open({Plain(11), Plain(11), Plain(12)});
        CHILD_EXPECT_EQ(D_800E46BC, 0);
        CHILD_EXPECT_EQ(Count("func_8009E098"), 0);
        // At once at its end: it fades out by its speed.
        Send(2, 1);
        CHILD_EXPECT_EQ(Count("func_8009E3E4"), 0);
        CHILD_EXPECT(Starts().size() == 1 && Starts()[0].id == 14);
        // Goes on until the third record is reached, two record sizes past the first. The limit of
        // 16 updates stops the loop if the page gets stuck on a script that failed.
        for (s32 i = 0; i < 16 && D_800E46C0 != W(Steps({})) + 2 * sizeof(TitleStep); ++i) Send(2, 1);
        CHILD_EXPECT_EQ(D_800E46C0, W(Steps({})) + 2 * sizeof(TitleStep));
        CHILD_EXPECT_EQ(Count("func_8009E098"), 1);
        const std::string line = "[zp2] title: archive entry 11 did not load\n";
        // Found once, then searched for again from the next character on. The second search must
        // fail, which proves that the line isn't repeated.
        const size_t at = log.Text().find(line);
        CHILD_EXPECT(at != std::string::npos && log.Text().find(line, at + 1) == std::string::npos);
        // Drawing and closing are sent as well, because both must cope with a page that has been
        // through failed loads.
        Send(27);
        Send(1);
        return 0;
    });
}

TEST(TitleMends, AFailedInstanceBlockLeavesAtTheFirstUpdate) {
    OnGame([] {
        // The first instance block succeeds and the second fails, so the page is left half
        // equipped. It must neither advance the scene nor wait for its end, but leave at the next
        // update, and still be able to draw and close.
        sFailBlock = 2;
        Open({Plain(11), Plain(12)});
        CHILD_EXPECT_EQ(D_800E46B0[1], 0);
        Send(2, 1);
        CHILD_EXPECT(PageChanges() == (std::vector<std::pair<u32, s32>>{{W(&D_800E3848), 0}}));
        CHILD_EXPECT_EQ(Count("func_8009E3E4"), 0);
        CHILD_EXPECT_EQ(D_80091E54, 0);
        Send(27);
        Send(1);
        CHILD_EXPECT_EQ(D_80090CF8, Host(0x80200000));
        return 0;
    });
}

// ---- the scene's sounds ----

SceneChannel& Channel(SceneInstance& in, s32 i, u16 type) {
    // The channel count grows to cover the index, and skipped slots stay zeroed and inactive. The
    // slot itself is reset before its marks are set, so nothing remains from an earlier use. The
    // caller adds position or scale through the returned reference.
    in.channelCount = std::max(in.channelCount, i + 1);
    SceneChannel& c = in.channels[i];
    c = {};
    c.active = 1;
    c.element = type;
    c.visible = 1;
    return c;
}
void Place(f32 (&at)[3], f32 x, f32 y, f32 z) {
    at[0] = x;
    at[1] = y;
    at[2] = z;
}
// A camera at the origin looking along +z with up +y: its right is +x.
void Camera(SceneInstance& in, s32 i) {
    SceneChannel& c = Channel(in, i, 1);
    Place(c.dir, 0, 0, 1);
    Place(c.up, 0, 1, 0);
}
struct Engine {
    s32 mode, pan;
    f32 l[4], pitch;
};
Engine LastEngine() {
    const auto calls = WatchedCalls("func_8005F5B0");
    // With no call recorded, the mode and pan come back as -1, which no expected row contains, so
    // a missing call shows up as a failed check and not as an access past the end of the list.
    if (calls.empty()) return {-1, -1, {}, -1};
    const auto& a = calls.back().args;
    return {s32(a[0]), s32(a[1]), {F(a[2]), F(a[3]), F(a[4]), F(a[5])}, F(a[6])};
}
SceneInstance* FreshScene() {
    // Each scene uses the same memory, so a reference from an earlier call then refers to the new,
    // empty scene. The four sound handles are cleared too, which makes the next sound count as a
    // start and not as an update.
    auto* in = GamePtr<SceneInstance>(zp2test::TestWord(0x30000));
    std::memset(in, 0, sizeof(*in));
    D_800E46EC = D_800E46F0 = D_800E46F4 = D_800E46F8 = 0;
    D_800E46C8 = 1.0f;
    zp2test::ClearWatchedCalls();
    return in;
}

TEST(TitleSounds, EngineLevelsAndPitchByScript) {
    struct Case {
        const char* name;
        s32 script, frame;
        bool camera;
        s32 screen;  // the front-end screen open
        s32 mode, pan;
        f32 l[4], pitch;
    };
    // Engine value 5: t = 40 (50 in script 10); L = (0.421875, 0.15, 0.75, 0.475), p = 0.65.
    const Case kCases[] = {
        {"other script, no camera", 11, 0, false, 0, 2, 64, {0.421875f, 0.15f, 0.75f, 0.475f}, 0.65f},
        {"script 9", 9, 0, true, 0, 2, 64, {0.759375f, 0.045f, 0.45f, 0.3325f}, 0.65f},
        {"script 10", 10, 0, true, 0, 2, 64, {0.40234375f, 0.15f, 0.75f, 0.63125f}, 0.775f},
        {"script 0 opening", 0, 119, true, 0, 2, 64, {0.421875f, 0, 0, 0}, 0.5f},
        {"script 0 later", 0, 120, false, 0, 1, 64, {0.2109375f, 0.1125f, 0.5625f, 0.35625f}, 0.975f},
        {"screen open", 11, 0, false, 1, 2, 64, {0.16875f, 0.06f, 0.3f, 0.19f}, 0.65f},
    };
    OnGame([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            SceneInstance& in = *FreshScene();
            in.frame = c.frame;
            sScreenOpen = c.screen;
            // Together these give the factor (1 - 51 / 255) * 0.5 = 0.4. They are set for each
            // row, but the engine levels follow them just in the row where the screen is open, and
            // the same 0.4 is then passed to func_800A109C.
            D_800E1F7C = 51.0f;
            D_800E1F78 = 0.5f;
            if (c.camera) Camera(in, 0);
            Channel(in, 1, 17);
            Channel(in, 2, 42).scale = 5.0f;
            func_800BEBCC(W(&in), c.script);
            const Engine e = LastEngine();
            CHILD_CHECK_EQ(check, e.mode, c.mode);
            CHILD_CHECK_EQ(check, e.pan, c.pan);
            for (s32 k = 0; k < 4; ++k) CHILD_CHECK_NEAR(check, e.l[k], c.l[k], 1e-6f);
            CHILD_CHECK_NEAR(check, e.pitch, c.pitch, 1e-6f);
            const auto scene = WatchedCalls("func_800A109C");
            CHILD_CHECK_EQ(check, scene.size(), c.screen ? 1 : 0);
            if (c.screen && !scene.empty()) CHILD_CHECK_NEAR(check, F(scene[0].args[0]), 0.4f, 1e-6f);
        }
        sScreenOpen = 0;
        D_800E1F7C = 0.0f;
        D_800E1F78 = 1.0f;
        struct Silent {
            const char* name;
            s32 script;
            bool body, engine;
            f32 pitch;
        };
        // Without a visible body or a visible engine the four levels are 0, but the call is still
        // made, so an engine heard in an earlier frame falls silent. Script 90 then uses a pitch
        // of 0.1 where script 11 uses 1.
        const Silent kSilent[] = {{"no body", 11, false, true, 1.0f},
                                  {"no engine", 11, true, false, 1.0f},
                                  {"neither, script 90", 90, false, false, 0.1f},
                                  {"inactive engine, script 90", 90, true, false, 0.1f}};
        for (const Silent& s : kSilent) {
            check.Case(s.name);
            SceneInstance& in = *FreshScene();
            Camera(in, 0);
            if (s.body) Channel(in, 1, 36);
            Channel(in, 2, 42).scale = 5.0f;
            if (!s.engine) in.channels[2].visible = 0;
            func_800BEBCC(W(&in), s.script);
            const Engine e = LastEngine();
            for (f32 l : e.l) CHILD_CHECK(check, l == 0.0f);
            CHILD_CHECK_NEAR(check, e.pitch, s.pitch, 1e-6f);
            CHILD_CHECK(check, e.mode == 2 && e.pan == 64);
        }
        return check.Failures();
    });
}

TEST(TitleSounds, EnginePanAndDopplerFromTheCamera) {
    struct Case {
        const char* name;
        s32 script;
        f32 x, z, move;  // the body's place and its motion towards +x since the last frame
        s32 pan;
        f32 pitch;
    };
    // The pitch factor is 1 minus the growth in distance over 128. Moving 64 away gives 0.65 * 0.5
    // = 0.325 and coming 64 closer gives 0.65 * 1.5 = 0.975. Script 0's 0.975 has another source,
    // its own factor of 1.5, so the motion in that row must change nothing.
    const Case kCases[] = {
        {"right, still", 11, 10, 0, 0, 127, 0.65f},
        {"left, still", 11, -10, 0, 0, 0, 0.65f},
        {"ahead", 11, 0, 10, 0, 64, 0.65f},
        {"right, going away", 11, 10, 0, 64, 127, 0.325f},
        {"right, coming close", 11, 10, 0, -64, 127, 0.975f},
        {"script 0 pans without Doppler", 0, -10, 0, 64, 0, 0.975f},
    };
    OnGame([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            SceneInstance& in = *FreshScene();
            // Past script 0's opening, which ends at frame 120, so that its row is judged by the
            // later rule.
            in.frame = 200;
            Camera(in, 0);
            SceneChannel& body = Channel(in, 1, 13);
            Place(body.pos, c.x, 0, c.z);
            // The motion is expressed through the previous place. A body at 10 that moved by 64
            // was at -54, and one that moved by -64 was at 74.
            Place(body.prevPos, c.x - c.move, 0, c.z);
            Channel(in, 2, 42).scale = 5.0f;
            func_800BEBCC(W(&in), c.script);
            const Engine e = LastEngine();
            CHILD_CHECK_EQ(check, e.pan, c.pan);
            CHILD_CHECK_NEAR(check, e.pitch, c.pitch, 1e-6f);
        }
        return check.Failures();
    });
}

TEST(TitleSounds, TheEmitterIsHeardFromTheCamera) {
    OnGame([] {
        ChildChecks check;
        struct Case {
            const char* name;
            f32 x;
            s32 pan;
            f32 facing;  // the camera looks along +z (1) or -z (-1)
        };
        const Case kCases[] = {{"straight right", 10, 127, 1},
                               {"straight left", -10, 0, 1},
                               {"ahead", 0, 64, 1},
                               {"on the left of a camera turned round", 10, 0, -1}};
        for (const Case& c : kCases) {
            check.Case(c.name);
            SceneInstance& in = *FreshScene();
            Camera(in, 0);
            // Turning the view round while up stays the same moves the camera's right to -x. The
            // emitter at +10 is then on the left and must pan to 0.
            in.channels[0].dir[2] = c.facing;
            SceneChannel& e = Channel(in, 1, 60);
            e.scale = 0.5f;
            // An emitter with x at 0 is placed 10 ahead instead, as it would otherwise sit on the
            // camera and have no direction. It was 12 away in the last frame, so it has come 2
            // closer and its pitch is 1 + 2 / 128 = 1.015625.
            Place(e.pos, c.x, 0, c.x == 0 ? 10.0f : 0.0f);
            Place(e.prevPos, c.x, 0, c.x == 0 ? 12.0f : 0.0f);
            func_800BEBCC(W(&in), 11);
            const auto s = Starts();
            // The volume is 60000 times the emitter's scale, so 0.5 gives 30000 here and 0.25
            // gives 15000 in the update that follows.
            CHILD_CHECK(check, s.size() == 1 && s[0].id == 75 && s[0].volume == 30000 && s[0].mix == 0);
            if (s.size() == 1) {
                CHILD_CHECK_EQ(check, s[0].pan, c.pan);
                CHILD_CHECK_NEAR(check, s[0].pitch, c.x == 0 ? 1.015625f : 1.0f, 1e-6f);
            }
            // Later frames update the one sound.
            const u32 handle = D_800E46EC;
            e.scale = 0.25f;
            func_800BEBCC(W(&in), 11);
            const auto u = WatchedCalls("func_8005CD90");
            CHILD_CHECK(check, Starts().size() == 1 && u.size() == 1 && u[0].args[0] == handle && u[0].args[1] == 15000);
            // Gone: stopped and forgotten.
            in.channels[1].visible = 0;
            func_800BEBCC(W(&in), 11);
            CHILD_CHECK(check, WatchedCalls("func_8005CE14").size() == 1 && D_800E46EC == 0);
        }
        check.Case("faded and on the screen");
        SceneInstance& in = *FreshScene();
        Camera(in, 0);
        Channel(in, 1, 60).scale = 1.0f;
        sScreenOpen = 1;
        D_800E1F7C = 51.0f;
        D_800E1F78 = 0.5f;
        D_800E46C8 = 0.5f;
        func_800BEBCC(W(&in), 11);
        // 60000 at full scale, times 0.4 for the open screen, times 0.5 for the half-faded scene,
        // gives 12000.
        CHILD_CHECK(check, Starts().size() == 1 && Starts()[0].volume == 12000);
        check.Case("an emitter without a camera is not heard");
        SceneInstance& lone = *FreshScene();
        Channel(lone, 0, 60).scale = 1.0f;
        // Stands for a sound already running. Without a camera there is no place to hear it from,
        // so it must be stopped and its handle cleared, and no new one started.
        D_800E46EC = 77;
        func_800BEBCC(W(&lone), 11);
        CHILD_CHECK(check, Starts().empty());
        CHILD_CHECK(check, WatchedCalls("func_8005CE14").size() == 1 && D_800E46EC == 0);
        sScreenOpen = 0;
        return check.Failures();
    });
}

TEST(TitleSounds, AmbienceByScript) {
    OnGame([] {
        ChildChecks check;
        struct Case {
            s32 frame;
            s32 volume;
        };
        // The volume rises in a line from frame 60 to frame 90 and then stays at 65536. Frame 75
        // is halfway with 32768, and frame 89 gives 65536 * 29 / 30 = 63351 after the fraction is
        // dropped.
        const Case kCases[] = {{59, 0}, {60, 0}, {75, 32768}, {89, 63351}, {90, 65536}, {400, 65536}};
        for (const Case& c : kCases) {
            check.Case("script 90 frame " + std::to_string(c.frame));
            SceneInstance& in = *FreshScene();
            in.frame = c.frame;
            // A handle left over from script 0's sounds. Script 90 must stop it while starting its
            // own.
            D_800E46F4 = 44;
            func_800BEBCC(W(&in), 90);
            const auto s = Starts();
            CHILD_CHECK(check, s.size() == 1 && s[0].id == 102 && s[0].pan == 64 && s[0].mix == 0 && s[0].pitch == 1.0f);
            if (s.size() == 1) CHILD_CHECK_EQ(check, s[0].volume, c.volume);
            CHILD_CHECK(check, WatchedCalls("func_8005CE14").size() == 1 && D_800E46F4 == 0);
        }
        check.Case("script 90 with the factors");
        SceneInstance& in = *FreshScene();
        in.frame = 75;
        D_800E1F7C = 51.0f;
        D_800E1F78 = 0.5f;
        D_800E46C8 = 0.5f;
        func_800BEBCC(W(&in), 90);
        // Halfway up the rise is 32768; times 0.4 for the front-end values and 0.5 for the fade
        // level that is 6553.6, cut to 6553. The factors apply here although the front-end screen
        // isn't open.
        CHILD_CHECK(check, Starts().size() == 1 && Starts()[0].volume == 6553);
        D_800E1F7C = 0.0f;
        D_800E1F78 = 1.0f;

        check.Case("script 0");
        SceneInstance& zero = *FreshScene();
        D_800E46F0 = 45;
        func_800BEBCC(W(&zero), 0);
        // The second call must find both sounds running. It updates them, which gives two updates,
        // and the number of starts stays at two.
        func_800BEBCC(W(&zero), 0);
        const auto s = Starts();
        CHILD_CHECK(check, s.size() == 2 && s[0].id == 99 && s[0].volume == 50000 && s[1].id == 105 &&
                               s[1].volume == 60000);
        CHILD_CHECK_EQ(check, WatchedCalls("func_8005CD90").size(), 2);
        CHILD_CHECK(check, WatchedCalls("func_8005CE14").size() == 1 && D_800E46F0 == 0);

        check.Case("another script stops all three");
        func_800BEBCC(W(&zero), 12);
        // The count runs on from the script 0 case: one stop there for handle 45 and two here for
        // the sounds that script 0 started.
        CHILD_CHECK_EQ(check, WatchedCalls("func_8005CE14").size(), 3);
        CHILD_CHECK(check, D_800E46F0 == 0 && D_800E46F4 == 0 && D_800E46F8 == 0);
        return check.Failures();
    });
}

}  // namespace
