// From the game's start to the front end in one process: the load-time fill
// of a synthetic ROM holding the resource archive and the tree file, then
// zp2_start_game as main calls it, unpaced with no input. The game core and
// the port are real; the services of the later subsystems are recording
// placeholders (the audio driver and music are real); a stand-in drawer
// takes every graphics task. Sends and
// receives between game threads are recorded as thread, queue and code.
// The second run goes on from the hand-over into a demo race set up by the
// test's front end, and back to the front end.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/log/log.h"
#include "port/romdata/romdata.h"
#include "port/testmode/testmode.h"
#include "port/ultra/ultra64.h"
#include "port/ultra/ultra_link.h"
#include "tests/game/core/pak_request_fakes.h"
#include "tests/support/be_bytes.h"
#include "tests/support/boot_rom.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/game_core.h"
#include "tests/support/gfx_drawer.h"
#include "tests/support/pack_files.h"
#include "tests/support/resource_files.h"
#include "tests/support/synthetic_rom.h"
#include "zp2_data.h"

using zp2test::CallArgs;
using zp2test::RecordCall;
using zp2test::WatchedCall;

namespace {

constexpr const s32 (&kGhostBase)[12] = zp2test::kBootGhostBase;
s32 GhostTime(s32 t, s32 l) { return zp2test::BootGhostTime(t, l); }

// Which run the child makes: to the title, or on through one demo race.
enum class Run { kToTheTitle, kOneRace };
Run sRun = Run::kToTheTitle;

// What the run left when the front end's title was entered.
struct End {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::vector<WatchedCall> record;
    s32 retraces = 0;
    s32 opening = 0;
    s32 bestTimes[12][6] = {};
    s32 setup[5] = {};
    s32 afterDemo = 0;
};
End& TheEnd() {
    static auto* e = new End;  // game threads may still call in during exit
    return *e;
}

s64 Code(u32 message) {
    if (message == 0 || zp2_pc_to_n64(GamePtr(message)) == 0) return -1;
    return *GamePtr<s32>(message);
}

s64 ThreadId() {
    Zp2RunningSample s;
    return Zp2SampleRunning(s, false) ? s.id : -99;
}

void LogLine(const char* text, size_t length, void*) {
    std::string line(text, length);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    // Written by a host thread as it takes up a game thread, whenever it gets there.
    if (line.find(" on host stack ") != std::string::npos) return;
    RecordCall(("log " + line).c_str(), {});
}

}  // namespace

// ---- the messages between game threads
extern "C" int32_t __real_func_8007CE48(uint32_t queue, uint32_t message, int32_t block);
extern "C" int32_t __wrap_func_8007CE48(uint32_t queue, uint32_t message, int32_t block) {
    RecordCall("send", {uint64_t(ThreadId()), queue, uint64_t(Code(message))});
    static bool sOverNoted = false;
    if (Code(message) == 17 && !sOverNoted) {
        sOverNoted = true;
        RecordCall("race clock", CallArgs(D_80091E74));
    }
    return __real_func_8007CE48(queue, message, block);
}
extern "C" int32_t __real_func_8007CD08(uint32_t queue, uint32_t out, int32_t block);
extern "C" int32_t __wrap_func_8007CD08(uint32_t queue, uint32_t out, int32_t block) {
    const int32_t got = __real_func_8007CD08(queue, out, block);
    if (got == 0 && out != 0) RecordCall("recv", {uint64_t(ThreadId()), queue, uint64_t(Code(*GamePtr<u32>(out)))});
    return got;
}
ZP2_WATCH(void, func_800701C8, (), ())
// The start sequence: gantry, grid, pre-race cameras and its step.
ZP2_WATCH(void, func_801342B8, (), ())
ZP2_WATCH(void, func_801343BC, (), ())
ZP2_WATCH(void, func_80134A44, (), ())
ZP2_WATCH(void, func_80134C30, (), ())
// Screens opened and closed.
ZP2_WATCH(void, func_80061FB4, (u32 screen, s32 at, u32 flags), (screen, at, flags))
ZP2_WATCH(void, func_800620CC, (u32 screen), (screen))

// ---- controller pak, saved record and rumble
ZP2_FAKE(void, func_80066C44, (), ())
ZP2_FAKE(s32, func_80070ED4, (), ())
ZP2_FAKE(s32, func_800DD984, (), ())
extern "C" {
// The rumble-pak service: the motors are held off while the scheduler's
// hold-off word or the pause asks.
void func_80072E00(s32 reset) {
    RecordCall("func_80072E00", CallArgs(reset, D_800925C8));
    D_80093F08 = D_800925C8 != 0 || D_80093F04 != 0;
}
void __wrap_zp2_rumble_frame(int32_t reset) { RecordCall("zp2_rumble_frame", CallArgs(reset)); }
// The pak thread would allow the controller reads.
void func_80070B24(u32 queue) {
    RecordCall("func_80070B24", CallArgs(queue));
    D_80091E80 = 1;
}
s32 func_80066FD0(s32 track, s32 layout) {
    RecordCall("func_80066FD0", CallArgs(track, layout));
    return track >= 0 && track < 12 ? kGhostBase[track] + layout % 3 : 0;
}
void func_80070C88(u32 context, u32 callback) {
    RecordCall("func_80070C88", CallArgs(context, callback));
    paktest::Complete(context, callback);
}
}

// ---- sound: the real audio driver and music, watched; the effects recorded
ZP2_WATCH(void, func_8005C0BC, (), ())
ZP2_WATCH(void, func_8005C88C, (s32 song), (song))
ZP2_WATCH(void, func_8005C8B8, (), ())
ZP2_WATCH(void, func_8005C8D4, (s32 volume), (volume))
ZP2_WATCH(void, func_8005C8EC, (s32 outFrames, s32 inFrames), (outFrames, inFrames))
ZP2_FAKE(u32, func_8005CCE0, (s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch), (sound, volume, pan, mix, pitch))
ZP2_FAKE(void, func_8005CF84, (s32 volume), (volume))
ZP2_FAKE(void, func_8005CF9C, (s32 volume), (volume))
ZP2_FAKE(void, func_8005CFB4, (), ())
ZP2_FAKE(void, func_8005D178, (), ())

// ---- drawing, models and the track's services
ZP2_FAKE(void, func_80063DF0, (), ())
ZP2_FAKE(u32, func_80061884, (), ())
ZP2_FAKE(void, func_80063E2C, (s32 font), (font))
ZP2_FAKE(void, func_80063E4C, (s32 size), (size))
ZP2_FAKE(void, func_80063EF4, (u32 colour), (colour))
ZP2_FAKE(void, func_80063F18, (s32 on), (on))
ZP2_FAKE(void, func_80065224, (u32 list), (list))
ZP2_FAKE(void, func_80065274, (u32 list), (list))
ZP2_FAKE(void, func_80065370, (u32 list, s32 depth), (list, depth))
ZP2_FAKE(void, func_8009F528, (s32 kind), (kind))
ZP2_FAKE(void, func_800AE1C8, (), ())
ZP2_FAKE(void, func_800AE368, (s32 n), (n))
ZP2_FAKE(void, func_8004EC54, (), ())
ZP2_FAKE(u32, func_8004E6C8, (s32 n), (n))
ZP2_FAKE(u32, func_8004E6F4, (s32 n), (n))
ZP2_FAKE(void, func_800A85BC, (u32 depth), (depth))
extern "C" {
// A text bank fake: text n is the two characters {n, 0}.
s32 func_80061800() {
    RecordCall("func_80061800", {});
    return 1;
}
u32 func_80061894(s32 id) {
    static u16 texts[400][2];
    texts[id][0] = u16(id);
    return GameWord(texts[id]);
}
s32 func_80066574(u32 list, u32 format, ...) {
    RecordCall("func_80066574", CallArgs(list, format));
    return 0;
}

}

namespace {

// ---- the demo race the test's front end sets up
constexpr s32 kDemoTrack = 3, kDemoLayout = 4, kDemoRacers = 4, kDemoClass = 2;
// The set-up the demo interrupts: mode, track, layout, class, two-player split.
constexpr s32 kInterrupted[5] = {6, 7, 2, 1, 1};
constexpr s32 kIntroFrames = 5;  // intro draws before it answers 0
constexpr u32 kRaceDataWord = 0x7E57DA7A;
constexpr s32 kEffects = 100, kSpeech = 80, kMusic = 90;

uint32_t PlayerRecord(s32 n) { return zp2test::TestWord(0x1000 + 0x40 * uint32_t(n)); }
uint32_t Definition(s32 c) { return zp2test::TestWord(0x2000 + 0x40 * uint32_t(c)); }

// As the front end does before a demo: the set-up it interrupts kept aside,
// the demo's set-up and its player records written; the bike definitions
// (game data in a real ROM) point into test memory. Two views: demo
// counter 0.
void SetUpTheDemo() {
    SavedRecord& saved = D_80182EA8;
    RaceSetup& s = saved.setup;
    D_80093338 = kInterrupted[0];
    D_8009333C = kInterrupted[1];
    D_80093340 = kInterrupted[2];
    D_80093344 = kInterrupted[3];
    D_80093348 = kInterrupted[4];
    s.mode = 14;
    s.track = kDemoTrack;
    s.layout = kDemoLayout;
    s.racers = kDemoRacers;
    s.humans = 0;
    saved.raceClass = kDemoClass;
    saved.twoPlayerSplit = 0;
    saved.effectsVolume = kEffects;
    saved.speechVolume = kSpeech;
    saved.musicVolume = kMusic;
    D_80093334 = 0;
    for (s32 n = 0; n < 8; ++n) {
        s.players[n] = PlayerRecord(n);
        *GamePtr<s32>(PlayerRecord(n) + 8) = n;
    }
    for (s32 c = 0; c < 21; ++c) {
        D_80091DFC[c] = Definition(c);
        *GamePtr<s32>(Definition(c) + 32) = c % 13;
    }
}

void TakeTheEnd() {
    End& e = TheEnd();
    std::lock_guard<std::mutex> l(e.m);
    if (e.done) return;
    e.record = zp2test::WatchedCalls();
    e.retraces = D_80173D08;
    e.opening = D_801823CC;
    for (s32 t = 0; t < 12; ++t)
        for (s32 l = 0; l < 6; ++l) e.bestTimes[t][l] = D_80182EA8.bestTimes[t].entries[l].time;
    const RaceSetup& s = D_80182EA8.setup;
    const s32 setup[5] = {s.mode, s.track, s.layout, D_80182EA8.raceClass, D_80182EA8.twoPlayerSplit};
    for (int k = 0; k < 5; ++k) e.setup[k] = setup[k];
    e.afterDemo = D_80092B64;
    e.done = true;
    e.cv.notify_all();
}

}  // namespace

extern "C" {
// ---- the front end: its title ends the run; in the race run its first
// entry leads into a demo race, and the entry after the demo ends the run.
void func_800C0810(s32 state) {
    RecordCall("func_800C0810", CallArgs(state));
    static bool sDemoStarted = false;
    if (sRun == Run::kOneRace && state == 0) {
        // The boot screen asks every frame until it is closed.
        if (sDemoStarted) return;
        sDemoStarted = true;
        SetUpTheDemo();
        RecordCall("func_8005FF44", CallArgs(1));
        func_8005FF44(1);
        return;
    }
    TakeTheEnd();
}

// ---- the race's neighbours
// The intro's texts load when the screen list has emptied: notes how many
// screens are open.
void func_800B0F10() {
    RecordCall("func_800B0F10", {});
    RecordCall("screens open", CallArgs(func_800621B0()));
}
ZP2_FAKE(void, func_8005E5A4, (s32 flag), (flag))
// The race intro: running for a few frames, then over.
s32 func_800B1558(s32 frames) {
    static s32 sCalls = 0;
    RecordCall("func_800B1558", CallArgs(frames));
    return ++sCalls < kIntroFrames ? 1 : 0;
}
// Called at the end of the race set-up: notes the packs and the race data
// module it found.
void func_8005CFC4() {
    const u32 module = D_80174720;
    RecordCall("func_8005CFC4", CallArgs(D_8018D828[0] != 0, D_8018D828[kDemoTrack + 1] != 0,
                                         module != 0 ? *GamePtr<u32>(module) : 0, D_80090CF8 <= D_8018D878));
}
}

namespace {

using zp2test::ChildChecks;

using zp2test::BootRom;

std::string QueueName(u64 queue) {
    if (queue == GameWord(&D_80174708)) return "main";
    if (queue == GameWord(&D_80173C48)) return "relay";
    if (queue == GameWord(&D_80174BD0)) return "logic";
    if (queue == GameWord(&D_80174730)) return "transition";
    char text[16];
    std::snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(queue));
    return text;
}

// One line per record entry: calls with their arguments, messages as
// "send|recv thread queue code", log lines as they are.
std::string Label(const WatchedCall& c) {
    if (c.name == "send" || c.name == "recv")
        return c.name + " " + std::to_string(int64_t(c.args[0])) + " " + QueueName(c.args[1]) + " " +
               std::to_string(int64_t(c.args[2]));
    std::string s = c.name;
    if (c.name.rfind("log ", 0) == 0) return s;
    s += "(";
    for (size_t i = 0; i < c.args.size(); ++i) s += (i ? "," : "") + std::to_string(int64_t(c.args[i]));
    return s + ")";
}

// Finds each of the labels in order, each after the one before; answers the
// first not found, or an empty text.
std::string FirstMissing(const std::vector<std::string>& labels, const std::vector<std::string>& milestones) {
    size_t at = 0;
    for (const std::string& m : milestones) {
        while (at < labels.size() && labels[at].rfind(m, 0) != 0) ++at;
        if (at == labels.size()) return m;
        ++at;
    }
    return "";
}

// The labels of the given kinds only.
std::vector<std::string> Only(const std::vector<std::string>& labels, const std::vector<std::string>& kinds) {
    std::vector<std::string> out;
    for (const std::string& l : labels)
        for (const std::string& k : kinds)
            if (l == k) out.push_back(l);
    return out;
}

// Whether seq is `lead` then `cycle` repeated, the last repeat possibly cut short.
bool Repeats(const std::vector<std::string>& seq, const std::vector<std::string>& lead,
             const std::vector<std::string>& cycle, size_t minCycles) {
    if (seq.size() < lead.size() + minCycles * cycle.size()) return false;
    for (size_t i = 0; i < seq.size(); ++i) {
        const std::string& want = i < lead.size() ? lead[i] : cycle[(i - lead.size()) % cycle.size()];
        if (seq[i] != want) return false;
    }
    return true;
}

// Starts the game on rom as main does, unpaced with no input, and waits for
// the front-end entry that ends the run; null when it never came. The game
// runs on meanwhile: the core and the drawer stay for the child's life.
const zp2test::GfxDrawer* RunUntilTheEnd(const zp2test::SyntheticRom& rom) {
    new zp2test::GameCore(rom);
    zp2test::ClearWatchedCalls();
    zp2test::SetAnswers("func_80070ED4", {uint64_t(int64_t(-1))});
    paktest::gCompleteAtOnce = true;
    zp2_test_mode();  // its line first, before any game thread
    Zp2SetLogSink(LogLine, nullptr);
    const auto* drawer = new zp2test::GfxDrawer;
    zp2_test_prestart();
    zp2_start_game();

    End& e = TheEnd();
    std::unique_lock<std::mutex> l(e.m);
    // Only bounds a run that never gets there.
    if (!e.cv.wait_for(l, std::chrono::seconds(120), [&] { return e.done; })) {
        std::fprintf(stderr, "the run's last front-end entry never came\n");
        return nullptr;
    }
    return drawer;
}

std::vector<std::string> Labels(const std::vector<WatchedCall>& record) {
    std::vector<std::string> labels;
    for (const WatchedCall& c : record) labels.push_back(Label(c));
    return labels;
}

// Each stand-in's line counted, by its text.
std::map<std::string, int> StandIns(const std::vector<std::string>& labels) {
    std::map<std::string, int> standIns;
    for (const std::string& l : labels) {
        const size_t at = l.find("unimplemented N64 library call: ");
        if (at != std::string::npos) ++standIns[l.substr(at)];
    }
    return standIns;
}

void CheckNoCrashAndStandInsOnce(ChildChecks& check, const std::vector<std::string>& labels) {
    check.Case("no crash or freeze; each stand-in reported once");
    for (const std::string& l : labels)
        CHILD_CHECK(check, l.find("[zp2] CRASH") == std::string::npos && l.find("FREEZE") == std::string::npos);
    for (const auto& [line, n] : StandIns(labels)) CHILD_CHECK_EQ(check, n, 1);
}

// Task buffer 0's black frame first, then the two buffers in turn (each
// task's list is its buffer's own, at +88).
void CheckBuffersAlternate(ChildChecks& check, const std::vector<uint32_t>& lists) {
    const u32 buffer0 = D_80170390 + 88, buffer1 = D_80170390 + 128328 + 88;
    for (size_t i = 0; i < lists.size(); ++i) CHILD_CHECK_EQ(check, lists[i], i % 2 == 0 ? buffer0 : buffer1);
}

void PrintStandInsAndRecord(const std::vector<std::string>& labels) {
    std::printf("stand-ins that ran:");
    for (const auto& [line, n] : StandIns(labels)) std::printf(" %s;", line.c_str());
    std::printf("\n");
    for (const std::string& l : labels) std::printf("%s\n", l.c_str());
    std::fflush(stdout);
}

// The child: runs the game to the title and checks the record; prints it.
int RunToTheFrontEnd() {
    ChildChecks check;
    const zp2test::GfxDrawer* drawer = RunUntilTheEnd(BootRom());
    if (drawer == nullptr) return 1;
    End& e = TheEnd();
    const std::vector<uint32_t> lists = drawer->Lists();
    const std::vector<std::string> labels = Labels(e.record);

    check.Case("milestones in order");
    std::vector<std::string> milestones = {
        "func_80066C44(", "func_8005C0BC(", "func_8004EC54(", "func_80070B24(", "send 3 transition 19",
        "recv 5 transition 19", "func_8005C8EC(40,0)", "func_80063DF0(", "func_80061800(", "send 5 main 13",
        "func_80065224(", "log [zp2] overlay 80096540 loaded (data reset)",
        "log [zp2] overlay 800B55C0 loaded (data reset)", "func_80070C3C("};
    for (s32 t = 0; t < 12; ++t)
        for (s32 l = 0; l < 3; ++l) milestones.push_back("func_80066FD0(" + std::to_string(t) + "," + std::to_string(l) + ")");
    for (const char* m : {"func_80070ED4(", "func_80070ED4(", "func_8005C8D4(0)", "func_800C0810(0)"}) milestones.push_back(m);
    const std::string missing = FirstMissing(labels, milestones);
    CHILD_CHECK(check, missing.empty());
    if (!missing.empty()) std::fprintf(stderr, "first milestone not found: %s\n", missing.c_str());
    size_t lookUps = 0;
    for (const std::string& l : labels) lookUps += l.rfind("func_80066FD0(", 0) == 0 ? 1 : 0;
    CHILD_CHECK_EQ(check, lookUps, 36);

    check.Case("a retrace every retrace");
    CHILD_CHECK_EQ(check, Only(labels, {"recv 3 main 2"}).size(), e.retraces);

    check.Case("the transition thread answers each piece of work");
    std::vector<std::string> transition;
    for (const std::string& l : labels)
        if (l.rfind("recv 5 ", 0) == 0 || l.rfind("send 5 ", 0) == 0) transition.push_back(l);
    const std::map<std::string, std::string> kReply = {{"recv 5 transition 19", "send 5 main 13"},
                                                       {"recv 5 transition 20", "send 5 main 12"},
                                                       {"recv 5 transition 23", "send 5 main 9"}};
    size_t frames20 = 0;
    for (size_t i = 0; i < transition.size(); i += 2) {
        const auto reply = kReply.find(transition[i]);
        if (!CHILD_CHECK(check, reply != kReply.end())) break;
        if (transition[i] == "recv 5 transition 20") ++frames20;
        if (i + 1 == transition.size()) break;  // the frame that entered the title
        if (!CHILD_CHECK_EQ(check, transition[i + 1] == reply->second, 1)) break;
    }
    CHILD_CHECK_EQ(check, transition.size() % 2, 1);
    CHILD_CHECK_EQ(check, transition.back() == "recv 5 transition 20", 1);
    CHILD_CHECK(check, frames20 > 180);

    check.Case("one render and its 9 per frame");
    CHILD_CHECK(check, Repeats(Only(labels, {"send 3 transition 23", "recv 3 main 9", "func_800701C8()"}),
                               {"func_800701C8()"}, {"send 3 transition 23", "recv 3 main 9", "func_800701C8()"}, 60));

    check.Case("controller reads through the relay");
    CHILD_CHECK(check, Repeats(Only(labels, {"send 3 relay 24", "recv 9 relay 24", "recv 9 relay 1", "send 9 main 1",
                                             "recv 3 main 1"}),
                               {}, {"send 3 relay 24", "recv 9 relay 24", "recv 9 relay 1", "send 9 main 1", "recv 3 main 1"},
                               60));

    check.Case("nothing for the logic thread");
    for (const std::string& l : labels) CHILD_CHECK(check, l.find(" logic ") == std::string::npos);

    check.Case("frames: the black frame of buffer 0 first, then the buffers alternate");
    CHILD_CHECK(check, lists.size() > 60);
    CheckBuffersAlternate(check, lists);

    check.Case("the boot screen's minimum time");
    CHILD_CHECK(check, e.retraces > e.opening + 180);

    check.Case("default times from the stored ghosts");
    for (s32 t = 0; t < 12; ++t)
        for (s32 l = 0; l < 6; ++l) CHILD_CHECK_EQ(check, e.bestTimes[t][l], GhostTime(t, l % 3) * 3 / 2);

    CheckNoCrashAndStandInsOnce(check, labels);

    std::printf("retraces to the hand-over: %d (boot screen opened at %d)\n", e.retraces, e.opening);
    PrintStandInsAndRecord(labels);
    return check.Failures();
}

// ---- one race from the front end and back

// The boot's ROM with what a race loads.
zp2test::SyntheticRom RaceRom() {
    zp2test::SyntheticRom rom = BootRom();
    zp2test::ShapeForARace(rom, kRaceDataWord);
    return rom;
}

// The index of the first label from `from` on that starts with m; the end when none.
size_t Find(const std::vector<std::string>& labels, const std::string& m, size_t from = 0) {
    for (size_t i = from; i < labels.size(); ++i)
        if (labels[i].rfind(m, 0) == 0) return i;
    return labels.size();
}

size_t CountIn(const std::vector<std::string>& labels, size_t from, size_t to, const std::vector<std::string>& kinds) {
    size_t n = 0;
    for (size_t i = from; i < to && i < labels.size(); ++i)
        for (const std::string& k : kinds) n += labels[i] == k ? 1 : 0;
    return n;
}

std::vector<std::string> Slice(const std::vector<std::string>& labels, size_t from, size_t to) {
    if (from >= labels.size() || to <= from) return {};
    return {labels.begin() + std::ptrdiff_t(from), labels.begin() + std::ptrdiff_t(std::min(to, labels.size()))};
}

// The first argument of every call of one name in the window.
std::vector<int64_t> FirstArgs(const std::vector<WatchedCall>& record, size_t from, size_t to,
                               const std::string& name) {
    std::vector<int64_t> out;
    for (size_t i = from; i < to && i < record.size(); ++i)
        if (record[i].name == name && !record[i].args.empty()) out.push_back(int64_t(record[i].args[0]));
    return out;
}

// The child: runs on from the hand-over through a demo race and back to the
// front end; checks the record and prints it.
int RunOneRace() {
    ChildChecks check;
    sRun = Run::kOneRace;
    const zp2test::GfxDrawer* drawer = RunUntilTheEnd(RaceRom());
    if (drawer == nullptr) return 1;
    End& e = TheEnd();
    const std::vector<std::string> labels = Labels(e.record);
    const std::vector<uint32_t> lists = drawer->Lists();

    check.Case("milestones in order");
    const std::string raceStart = "func_80061FB4(" + std::to_string(GameWord(&D_80092BA0)) + ",";
    const std::string raceData = "func_8005CFC4(1,1," + std::to_string(kRaceDataWord) + ",1)";
    const std::vector<std::string> milestones = {
        "func_800C0810(0)", "func_8005FF44(1)", raceStart, "func_800620CC(", "func_800B0F10()", "screens open(0)",
        "send 5 main 14", "recv 3 main 14", "send 3 logic 19", "recv 4 logic 19",
        "log [zp2] race start: mode 14, track 3, layout 1 mirrored, class 2, 4 bikes",
        "log [zp2] overlay 800E6E40 loaded (data reset)", "func_801342B8()", "func_801343BC()", raceData,
        "func_8005E5A4(0)", "func_80134A44()", "send 4 main 11",
        "recv 3 main 11", "send 3 transition 11", "recv 5 transition 11", "send 5 main 16", "recv 3 main 16",
        // Track 3's song at the saved music volume.
        "func_8005C8EC(0,0)", "func_8005C8D4(90)", "func_8005C88C(13)", "send 3 logic 23", "send 3 transition 23",
        "send 5 main 18", "recv 3 main 18", "send 4 main 17", "race clock(7201)", "recv 3 main 17",
        "send 3 transition 19", "recv 5 transition 19", "func_8005C8EC(40,0)", "func_8005C8B8()", "send 5 main 13",
        "func_80072E00(0,1)", "send 5 main 15", "recv 3 main 15", "log [zp2] overlay 800B55C0 loaded (data reset)",
        "func_800C0810(1)"};
    const std::string missing = FirstMissing(labels, milestones);
    CHILD_CHECK(check, missing.empty());
    if (!missing.empty()) std::fprintf(stderr, "first milestone not found: %s\n", missing.c_str());
    CHILD_CHECK_EQ(check, Find(labels, "func_800C0810(1)") + 1, labels.size());

    const size_t at14 = Find(labels, "send 5 main 14"), at16 = Find(labels, "send 5 main 16", at14),
                 got16 = Find(labels, "recv 3 main 16", at16), got18 = Find(labels, "recv 3 main 18", got16),
                 at17 = Find(labels, "send 4 main 17", got18), at19 = Find(labels, "recv 5 transition 19", at17),
                 at15 = Find(labels, "send 5 main 15", at19), end = labels.size();

    check.Case("the intro draws until it is over, while the race is set up");
    size_t introFrames = 0;
    for (const std::string& l : labels) introFrames += l.rfind("func_800B1558(", 0) == 0 ? 1 : 0;
    CHILD_CHECK_EQ(check, introFrames, kIntroFrames);
    CHILD_CHECK_EQ(check, Find(labels, "func_800B1558(") > at14, 1);
    CHILD_CHECK_EQ(check, Find(labels, "func_800B1558(", Find(labels, "recv 3 main 16")) == end, 1);

    check.Case("the fade into the race: the logic thread renders, the transition overlays");
    const size_t fadeIn = Find(labels, "send 3 logic 23", got16);
    const std::vector<std::string> kRenders = {"send 3 logic 23",      "recv 4 logic 23", "send 4 main 9",
                                               "send 3 transition 23", "recv 5 transition 23", "send 5 main 9",
                                               "func_800701C8()"};
    CHILD_CHECK(check, Repeats(Only(Slice(labels, fadeIn, got18), kRenders), {}, kRenders, 25));
    CHILD_CHECK_EQ(check, CountIn(labels, at16, Find(labels, "send 5 main 18", at16), {"recv 5 transition 20"}), 61);

    check.Case("the race: steps and renders by the logic thread alone");
    const size_t race = Find(labels, "send 3 logic 23", got18);
    std::vector<std::string> kinds = kRenders;
    kinds.push_back("send 3 transition 20");
    CHILD_CHECK(check, Repeats(Only(Slice(labels, race, at17), kinds), {},
                               {"send 3 logic 23", "recv 4 logic 23", "send 4 main 9", "func_800701C8()"}, 3000));
    CHILD_CHECK_EQ(check, CountIn(labels, got16, at17 + 1, {"recv 4 logic 20", "recv 4 logic 22"}), 6540);
    // The demo's track has the start sequence: it runs on every step.
    CHILD_CHECK_EQ(check, CountIn(labels, got16, at17 + 1, {"func_80134C30()"}), 6540);
    for (const char* once : {"func_801342B8()", "func_801343BC()", "func_80134A44()"})
        CHILD_CHECK_EQ(check, CountIn(labels, 0, end, {once}), 1);
    CHILD_CHECK_EQ(check, CountIn(labels, race, at17, {"func_80072E00(0,1)"}), 0);
    CHILD_CHECK(check, CountIn(labels, race, at17, {"func_80072E00(0,0)"}) > 6000);

    check.Case("the fade-out: 30 frames of falling volumes, then 15 once the rumble is held off");
    CHILD_CHECK_EQ(check, CountIn(labels, at19, at15, {"recv 5 transition 20"}), 31);
    for (const auto& [name, saved] : {std::pair{"func_8005CF84", kEffects}, std::pair{"func_8005CF9C", kSpeech}}) {
        const std::vector<int64_t> v = FirstArgs(e.record, at19, at15, name);
        CHILD_CHECK_EQ(check, v.size(), 30);
        CHILD_CHECK(check, !v.empty() && v.front() < saved && v.back() == 0);
        for (size_t i = 1; i < v.size(); ++i) CHILD_CHECK(check, v[i] <= v[i - 1]);
    }

    check.Case("six renders, then the front end after a demo");
    CHILD_CHECK_EQ(check, CountIn(labels, at15, end, {"recv 5 transition 23"}), 6);
    for (int k = 0; k < 5; ++k) CHILD_CHECK_EQ(check, e.setup[k], kInterrupted[k]);
    CHILD_CHECK_EQ(check, e.afterDemo, 1);

    check.Case("every frame shown, the buffers alternating");
    CHILD_CHECK(check, lists.size() >= size_t(e.retraces / 2 - 2));
    CheckBuffersAlternate(check, lists);

    CheckNoCrashAndStandInsOnce(check, labels);

    std::printf("retraces from 14 to 16: %zu; from the game's start to the front end again: %d\n",
                CountIn(labels, at14, at16, {"recv 3 main 2"}), e.retraces);
    PrintStandInsAndRecord(labels);
    return check.Failures();
}

// The first line where two records part, with the lines before it; empty
// when they are the same.
std::string FirstDifference(const std::string& a, const std::string& b) {
    size_t at = 0, line = 0, before = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        if (a[at] == '\n') {
            ++line;
            before = at + 1;
        }
        ++at;
    }
    if (a == b) return "";
    const size_t from = before > 600 ? before - 600 : 0;
    return "line " + std::to_string(line) + ", after:\n" + a.substr(from, before - from) + "first: " +
           a.substr(before, a.find('\n', before) - before) + "\nsecond: " + b.substr(before, b.find('\n', before) - before);
}

// Runs the child twice; both must finish their checks and print the same
// record, whose first two lines are shown. The game runs on, unpaced, while
// a child checks and prints: an idle run's end would stop the process there
// with exit code 0 and a cut record, so the count lies far past any run's
// end, and the first line, printed after the checks, must be there.
void ExpectTwoRunsTheSame(int (*run)(), const std::string& firstLine) {
    zp2test::ChildOptions options;
    options.env = {{"ZP2_REPLAY", "idle:1000000"}};
    const zp2test::ChildResult first = zp2test::RunInChild(run, options);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(first.out.rfind(firstLine, 0), 0u) << first.err;
    const zp2test::ChildResult second = zp2test::RunInChild(run, options);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(FirstDifference(first.out, second.out), "");
    const size_t second_line = first.out.find('\n');
    std::printf("%s\n", first.out.substr(0, first.out.find('\n', second_line + 1)).c_str());
}

TEST(BootToFrontEnd, RunsFromTheStartToTheTitleTheSameTwice) {
    ExpectTwoRunsTheSame(RunToTheFrontEnd, "retraces to the hand-over: ");
}

TEST(OneRaceFromTheFrontEnd, RunsADemoRaceAndBackTheSameTwice) {
    ExpectTwoRunsTheSame(RunOneRace, "retraces from 14 to 16: ");
}

}  // namespace
