// From the game's start to the front end in one process: the load-time fill
// of a synthetic ROM holding the resource archive and the tree file, then
// zp2_start_game as main calls it, unpaced with no input. The game core and
// the port are real; the services of the later subsystems are recording
// placeholders (the audio driver and music are real); a stand-in drawer
// takes every graphics task. Sends and
// receives between game threads are recorded as thread, queue and code.
#include <gtest/gtest.h>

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
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/game_core.h"
#include "tests/support/gfx_drawer.h"
#include "tests/support/resource_files.h"
#include "tests/support/synthetic_rom.h"
#include "zp2_data.h"

using zp2test::CallArgs;
using zp2test::RecordCall;
using zp2test::WatchedCall;

namespace {

constexpr s32 kGhostBase[12] = {172, 175, 190, 193, 196, 199, 178, 181, 184, 187, 202, 205};
constexpr u32 kArchiveRom = 0x00A00000, kTreeRom = 0x00B00000;
constexpr u32 kGhostBytes = 5800;

s32 GhostTime(s32 t, s32 l) { return 2000 + 100 * t + 10 * l; }

// What the run left when the front end's title was entered.
struct End {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::vector<WatchedCall> record;
    s32 retraces = 0;
    s32 opening = 0;
    s32 bestTimes[12][6] = {};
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
    return __real_func_8007CE48(queue, message, block);
}
extern "C" int32_t __real_func_8007CD08(uint32_t queue, uint32_t out, int32_t block);
extern "C" int32_t __wrap_func_8007CD08(uint32_t queue, uint32_t out, int32_t block) {
    const int32_t got = __real_func_8007CD08(queue, out, block);
    if (got == 0 && out != 0) RecordCall("recv", {uint64_t(ThreadId()), queue, uint64_t(Code(*GamePtr<u32>(out)))});
    return got;
}
ZP2_WATCH(void, func_800701C8, (), ())

// ---- controller pak, saved record and rumble
ZP2_FAKE(void, func_80066C44, (), ())
ZP2_FAKE(s32, func_80070ED4, (), ())
ZP2_FAKE(s32, func_800DD984, (), ())
ZP2_FAKE(void, func_80072E00, (s32 reset), (reset))
extern "C" {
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

// ---- the front end: its title ends the run
void func_800C0810(s32 state) {
    RecordCall("func_800C0810", CallArgs(state));
    End& e = TheEnd();
    std::lock_guard<std::mutex> l(e.m);
    if (e.done) return;
    e.record = zp2test::WatchedCalls();
    e.retraces = D_80173D08;
    e.opening = D_801823CC;
    for (s32 t = 0; t < 12; ++t)
        for (s32 l = 0; l < 6; ++l) e.bestTimes[t][l] = D_80182EA8.bestTimes[t].entries[l].time;
    e.done = true;
    e.cv.notify_all();
}
}

namespace {

using zp2test::ChildChecks;

zp2test::SyntheticRom BootRom() {
    zp2test::SyntheticRom rom;
    zp2test::ShapeForTheFrontEnd(rom);
    std::vector<zp2test::ArchiveFile> files;
    for (s32 n = 0; n < 208; ++n) files.push_back({"COPY", {uint8_t(n), 1, 2, 3}});
    for (s32 t = 0; t < 12; ++t) {
        for (s32 l = 0; l < 3; ++l) {
            std::vector<uint8_t> ghost(kGhostBytes, 0);
            zp2test::PutBe32(&ghost[12], u32(GhostTime(t, l)));
            files[size_t(kGhostBase[t] + l)] = {"COPY", ghost};
        }
    }
    rom.PutRom(kArchiveRom, zp2test::BuildArchive(files).bytes);
    const zp2test::BuiltTree tree =
        zp2test::BuildTree({{0x20, 1, 0, {zp2test::TreeVariantShape{{1, 8}, {{{1, 2, 8, 12}, std::vector<uint8_t>(8, 5)}}}}}});
    rom.PutRom(kTreeRom, tree.bytes);
    rom.Put32(0x8004B658, kArchiveRom);
    rom.Put32(0x8004B650, kTreeRom);
    rom.Put32(0x8004B654, u32(tree.bytes.size()));
    // No Start held and no text bank asked for before the menu input is built.
    rom.Zero(0x80092CD0, 4);
    rom.Put32(0x80092CD8, 0);
    return rom;
}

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

// The child: runs the game to the title and checks the record; prints it.
int RunToTheFrontEnd() {
    ChildChecks check;
    const zp2test::SyntheticRom rom = BootRom();
    zp2test::GameCore core(rom);
    zp2test::ClearWatchedCalls();
    zp2test::SetAnswers("func_80070ED4", {uint64_t(int64_t(-1))});
    paktest::gCompleteAtOnce = true;
    zp2_test_mode();  // its line first, before any game thread
    Zp2SetLogSink(LogLine, nullptr);
    zp2test::GfxDrawer drawer;
    zp2_test_prestart();
    zp2_start_game();

    End& e = TheEnd();
    {
        std::unique_lock<std::mutex> l(e.m);
        // Only bounds a run that never reaches the title.
        if (!e.cv.wait_for(l, std::chrono::seconds(60), [&] { return e.done; })) {
            std::fprintf(stderr, "the front end's title was never entered\n");
            return 1;
        }
    }
    const std::vector<uint32_t> lists = drawer.Lists();
    std::vector<std::string> labels;
    for (const WatchedCall& c : e.record) labels.push_back(Label(c));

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
    const u32 buffer0 = D_80170390 + 64, buffer1 = D_80170390 + 128328 + 64;
    CHILD_CHECK(check, lists.size() > 60);
    for (size_t i = 0; i < lists.size(); ++i) CHILD_CHECK_EQ(check, lists[i], i % 2 == 0 ? buffer0 : buffer1);

    check.Case("the boot screen's minimum time");
    CHILD_CHECK(check, e.retraces > e.opening + 180);

    check.Case("default times from the stored ghosts");
    for (s32 t = 0; t < 12; ++t)
        for (s32 l = 0; l < 6; ++l) CHILD_CHECK_EQ(check, e.bestTimes[t][l], GhostTime(t, l % 3) * 3 / 2);

    check.Case("no crash or freeze; each stand-in reported once");
    std::map<std::string, int> standIns;
    for (const std::string& l : labels) {
        CHILD_CHECK(check, l.find("[zp2] CRASH") == std::string::npos && l.find("FREEZE") == std::string::npos);
        const size_t at = l.find("unimplemented N64 library call: ");
        if (at != std::string::npos) ++standIns[l.substr(at)];
    }
    for (const auto& [line, n] : standIns) CHILD_CHECK_EQ(check, n, 1);

    std::printf("retraces to the hand-over: %d (boot screen opened at %d)\n", e.retraces, e.opening);
    std::printf("stand-ins that ran:");
    for (const auto& [line, n] : standIns) std::printf(" %s;", line.c_str());
    std::printf("\n");
    for (const std::string& l : labels) std::printf("%s\n", l.c_str());
    std::fflush(stdout);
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

TEST(BootToFrontEnd, RunsFromTheStartToTheTitleTheSameTwice) {
    zp2test::ChildOptions options;
    options.env = {{"ZP2_REPLAY", "idle:5000"}};
    const zp2test::ChildResult first = zp2test::RunInChild(RunToTheFrontEnd, options);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const zp2test::ChildResult second = zp2test::RunInChild(RunToTheFrontEnd, options);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(FirstDifference(first.out, second.out), "");
    const size_t second_line = first.out.find('\n');
    std::printf("%s\n", first.out.substr(0, first.out.find('\n', second_line + 1)).c_str());
}

}  // namespace
