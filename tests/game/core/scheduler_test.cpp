// The scheduler driven message by message: the test sends the retraces and
// the clients' status messages, fake game threads play both clients by the
// protocol, and the test's own drawer completes the graphics tasks.
//
// A run is a script of tokens:
//   R, R5     one retrace, five retraces
//   c14       the code cell of code 14 sent to the main queue
//   D         draw every graphics task handed over (runs without autoDraw)
//   hi, lo    the high-resolution flag of the saved record on or off
//   cheat     cheat bit 0x1000 on
//   holdL, freeL   the logic thread stops or resumes answering
//   holdT     the transition thread stops answering
//   tv2       the television type (D_80000300)
//   tpl4      the first entry of the mode template table
//   race      D_80091E54 (1 while a race runs) set to 1
//   humans    two human players: player 0 on port 1, player 1 on port 0
//   pak       the pak thread holds the controllers and waits to be woken
//   pakbusy   its other waiting flag set
//   ?         a probe: the scheduler's globals into the log
//   |         a phase mark
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/flarez/flarez.h"
#include "tests/game/core/threads_rig.h"
#include "tests/support/child_process.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace {

using zp2test::CallsFrom;
using zp2test::ClientCodes;
using zp2test::HostWord;
using zp2test::kLogic;
using zp2test::kTransition;
using zp2test::WatchedCall;
using Codes = std::vector<uint64_t>;

// One snapshot of the scheduler's globals. The fields stand in the order of the arguments the
// Probe function records, and Probes() fills them by position, so a new field has to be added in
// all three places. All fifteen words are four bytes wide, so the struct has no padding; the
// memcmp of two snapshots further down depends on that.
struct Probe {
    uint32_t depth, width, height, task, high;
    int32_t reset;
    uint32_t frameBuffer0, frameBuffer1;  // the words of the two task buffers
    int32_t rumbleHold, readAllowed, readInFlight;  // D_800925C8, D_8017CCD0, D_80091E84
    uint32_t buttons[4];                  // of the step's pad records
};

struct ScriptRun {
    std::vector<size_t> marks;  // log index at each phase mark; marks[0] = 0
    bool ok = true;

    // An index beyond the script's phase marks throws from at() and is not read as an empty phase.
    size_t Phase(size_t i) const { return marks.at(i); }
    // The last phase has no closing mark, so it reaches to the log's present end and grows while
    // calls are still being recorded.
    size_t End(size_t i) const { return i + 1 < marks.size() ? marks[i + 1] : zp2test::LogMark(); }
    // Calls of one name within phase i.
    std::vector<WatchedCall> In(size_t i, const std::string& name) const {
        std::vector<WatchedCall> out;
        const auto all = zp2test::WatchedCalls();
        // The log is copied once before the loop, and the second bound keeps k inside that copy if
        // End() sees a longer log.
        for (size_t k = Phase(i); k < End(i) && k < all.size(); ++k)
            if (all[k].name == name) out.push_back(all[k]);
        return out;
    }
    // The codes a client received in phase i, in order. The log keeps each client's messages under
    // its own name with the code as first argument; whatever is not kLogic is looked up as the
    // transition thread.
    Codes ClientIn(size_t i, zp2test::Client c) const {
        Codes out;
        for (const WatchedCall& call : In(i, c == kLogic ? "logic" : "transition")) out.push_back(call.args[0]);
        return out;
    }
    // Rebuilds the snapshots from the whole log, not from one phase. An index into the result
    // therefore counts the ? tokens of the script from its start, whichever phase they stand in.
    std::vector<Probe> Probes() const {
        std::vector<Probe> out;
        for (const WatchedCall& c : CallsFrom(0, "probe"))
            out.push_back({uint32_t(c.args[0]), uint32_t(c.args[1]), uint32_t(c.args[2]), uint32_t(c.args[3]),
                           uint32_t(c.args[4]), int32_t(c.args[5]), uint32_t(c.args[6]), uint32_t(c.args[7]),
                           int32_t(c.args[8]), int32_t(c.args[9]), int32_t(c.args[10]),
                           {uint32_t(c.args[11]), uint32_t(c.args[12]), uint32_t(c.args[13]), uint32_t(c.args[14])}});
        return out;
    }
    // Per retrace from phase i on: 'F' when a frame started after it, else '.'.
    std::string Frames(size_t i) const {
        // The string runs to the end of the log, past the end of phase i, so checks on a phase
        // that others follow cut it with substr. A frame logged before the phase's first retrace
        // is left out, and two frames after one retrace still give a single F.
        std::string out;
        const auto all = zp2test::WatchedCalls();
        for (size_t k = Phase(i); k < all.size(); ++k) {
            if (all[k].name == "retrace") out += '.';
            if (all[k].name == "func_8006CF98" && !out.empty()) out.back() = 'F';
        }
        return out;
    }
};

// The two task buffers lie 128328 bytes apart. Frame starts and the task pointer are compared with
// Buffer(i), draws with ListOf(i), which is 64 bytes further in.
uint32_t Buffer(int i) { return D_80170390 + uint32_t(i) * 128328; }
uint32_t ListOf(int i) { return Buffer(i) + 64; }

// Records the globals as one log entry, so a snapshot keeps its place among the watched calls.
// From here on the plain name Probe means this function and hides the struct, which is why the
// checks hold snapshots through auto.
void Probe() {
    zp2test::RecordCall("probe", {D_80173BC0, uint64_t(D_8017CA44), uint64_t(D_80173C18), D_800924C4,
                                  uint64_t(D_801786B8), uint64_t(D_80173C0C), *GamePtr<u32>(Buffer(0) + 128320),
                                  *GamePtr<u32>(Buffer(1) + 128320), uint64_t(D_800925C8), uint64_t(D_8017CCD0),
                                  uint64_t(D_80091E84),
                                  D_8017CA08[0].button, D_8017CA08[1].button, D_8017CA08[2].button,
                                  D_8017CA08[3].button});
}

// Runs the tokens from left to right and stops at the first that is unknown or leaves the threads
// unsettled, with the reason on stderr. Tokens that only write a global wake no thread; the
// scheduler meets the new value at a later retrace or message.
bool Play(zp2test::ThreadsRig& rig, const std::string& script, ScriptRun& run) {
    std::istringstream in(script);
    std::string t;
    while (in >> t) {
        bool ok = true;
        if (t == "|") {
            run.marks.push_back(zp2test::LogMark());
        } else if (t[0] == 'R' && (t.size() == 1 || std::isdigit(uint8_t(t[1])))) {
            // R5 gives substr "5" and so five retraces, a bare R gives one. The loop ends early
            // once a retrace fails to settle.
            const int n = t.size() > 1 ? std::stoi(t.substr(1)) : 1;
            for (int k = 0; k < n && ok; ++k) ok = rig.Retrace();
        } else if (t[0] == 'c' && t.size() > 1 && std::isdigit(uint8_t(t[1]))) {
            // The digit test in the condition above keeps cheat from being taken for a code.
            ok = rig.SendCode(std::stoi(t.substr(1)));
        } else if (t == "D") {
            ok = rig.Draw() >= 0;
        } else if (t == "hi" || t == "lo") {
            D_80182EA8.highRes = t == "hi";
        } else if (t == "cheat") {
            // Set with OR, so other cheat bits stay as they were.
            D_80092B88 |= 0x1000;
        } else if (t == "holdL" || t == "freeL") {
            zp2test::ThreadsRig::Hold(kLogic, t == "holdL");
        } else if (t == "holdT") {
            zp2test::ThreadsRig::Hold(kTransition, true);
        } else if (t.rfind("tv", 0) == 0) {
            D_80000300 = u32(std::stoi(t.substr(2)));
        } else if (t.rfind("tpl", 0) == 0) {
            D_80090E94[0] = u8(std::stoi(t.substr(3)));
        } else if (t == "race") {
            D_80091E54 = 1;
        } else if (t == "humans") {
            RaceSetup& s = D_80182EA8.setup;
            s.humans = 2;
            for (int p = 0; p < 2; ++p) {
                // Each player gets a 16-byte record in test memory, whose second word is the port.
                // With 1 - p player 0 has port 1 and player 1 port 0, so pads in player order
                // differ from pads in port order.
                const uint32_t player = zp2test::TestWord(0x1000 + 0x10 * uint32_t(p));
                GamePtr<s32>(player)[1] = 1 - p;
                s.players[p] = player;
            }
        } else if (t == "pak") {
            // The pak thread holds the controllers and waits to be woken.
            D_80091E80 = 0;
            D_80093EE0 = 1;
            // Sets up the pak thread's queue with room for eight messages in test memory. No
            // thread of the rig empties it, so the run can count the wake-ups afterwards and read
            // the first one at TestWord(0x2000).
            func_8007BCD8(GameWord(&D_801887B8), zp2test::TestWord(0x2000), 8);
        } else if (t == "pakbusy") {
            D_80093EDC = 1;
        } else if (t == "?") {
            Probe();
        } else {
            // A mistyped token fails the run; if it were skipped, the checks would judge a
            // different script.
            std::fprintf(stderr, "unknown token %s\n", t.c_str());
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "the threads did not settle at token %s\n", t.c_str());
            return false;
        }
    }
    return true;
}

using Check = std::function<void(zp2test::ChildChecks&, const ScriptRun&)>;
// One run: how the rig is built, the tokens to play, and the checks made once the whole script has
// been played. Checks that read a global directly therefore see its final value, while earlier
// values need a probe.
struct Scripted {
    const char* name;
    zp2test::RigSetup setup;
    const char* script;
    Check check;
};

// Tasks stay undrawn until a D token, and audio is on so that an audio task comes due while a
// graphics task is still out.
zp2test::RigSetup NoDraw() {
    zp2test::RigSetup s;
    s.autoDraw = false;
    s.audioEnabled = 1;
    return s;
}
zp2test::RigSetup Audio() {
    zp2test::RigSetup s;
    s.audioEnabled = 1;
    return s;
}
// Holds the transition thread from the rig's start, whereas the token holdT can only stop it after
// it has answered its first messages.
zp2test::RigSetup HeldTransition() {
    zp2test::RigSetup s;
    s.holdTransition = true;
    return s;
}
// With no port answering no reads are made, which keeps the rumble code 27 out of the expected
// message lists of race runs.
zp2test::RigSetup NoControllers() {
    zp2test::RigSetup s;
    s.portPattern = 0;
    return s;
}

// Both macros name a variable check, so every lambda using them must call its first parameter
// that. Their result tells whether the check held, which lets a run return before it indexes a
// list that is too short.
#define CHECK_EQ(a, b) CHILD_CHECK_EQ(check, a, b)
#define CHECK(c) CHILD_CHECK(check, c)

const Scripted kRuns[] = {
    {"a frame every second retrace, a step on every one, every other a 22 and 23", NoControllers(),
     "race c14 c16 c18 | R8",
     [](zp2test::ChildChecks& check, const ScriptRun& run) {
         // Eight retraces, with frames started after the third, fifth and seventh.
         CHECK(run.Frames(1) == "..F.F.F.");
         // Read beside the frame string, the eleven codes fit one 20 for retraces 1, 2, 4, 6 and
         // 8, and a 22 with a 23 for retraces 3, 5 and 7.
         CHECK(run.ClientIn(1, kLogic) == (Codes{20, 20, 22, 23, 20, 22, 23, 20, 22, 23, 20}));
         CHECK(run.ClientIn(1, kTransition).empty());
         for (const WatchedCall& c : run.In(1, "func_8006CF98")) {
             CHECK_EQ(c.args[1], 0);  // flag
             CHECK_EQ(c.args[2], 0);  // the race flag is cleared around a race frame's start
         }
         // The flag was 0 at every frame start above and is 1 again here, so clearing it must be
         // undone after each start.
         CHECK_EQ(D_80091E54, 1);
         CHECK_EQ(D_80173D08, 8);
         // Each frame drawn in a race runs the glow test on the depth image.
         const auto glows = run.In(1, "func_800A85BC");
         CHECK_EQ(glows.size(), run.In(1, "draw").size());
         // The size comparison would also hold with no draws at all, so the list must not be empty
         // either.
         CHECK(!glows.empty() && glows[0].args[0] == GameWord(zp2_flare_zbuf));
     }},
    {"no more than three steps owed", {},
     "c14 c16 c18 holdL | R6 | freeL c10 c10 c10 c9 | R2",
     [](zp2test::ChildChecks& check, const ScriptRun& run) {
         // Six retraces bring only these four codes, since the held thread answers none of them.
         // The script then sends four answers itself, three 10s and a 9, before the last phase
         // expects sending to go on.
         CHECK(run.ClientIn(1, kLogic) == (Codes{20, 20, 22, 23}));
         // Cut to six characters because the string also covers the two retraces of the last
         // phase.
         CHECK(run.Frames(1).substr(0, 6) == "..F...");
         CHECK(run.ClientIn(3, kLogic) == (Codes{22, 23, 20}));
     }},
    {"the black frame of buffer 0 goes first, the clients' first frame to buffer 1", {}, "R5",
     [](zp2test::ChildChecks& check, const ScriptRun& run) {
         const auto draws = run.In(0, "draw");
         CHECK_EQ(draws.size(), 2u);
         if (draws.size() == 2) {
             CHECK_EQ(draws[0].args[0], ListOf(0));
             CHECK_EQ(draws[1].args[0], ListOf(1));
         }
         const auto starts = run.In(0, "func_8006CE9C");
         CHECK(!starts.empty() && starts[0].args == (Codes{Buffer(0), 16}));
         const auto frames = run.In(0, "func_8006CF98");
         // Three frames are started but only two drawn: buffers alternate 0, 1, 0, and the third
         // frame is still being built when the script ends.
         CHECK_EQ(frames.size(), 3u);
         if (frames.size() == 3) {
             CHECK_EQ(frames[0].args[0], Buffer(0));
             CHECK_EQ(frames[1].args[0], Buffer(1));
             CHECK_EQ(frames[2].args[0], Buffer(0));
         }
         const auto shown = run.In(0, "func_800876D8");
         // The two frame buffers lie 0x25800 bytes apart, which is 320 * 240 * 2.
         CHECK(shown.size() == 2 && shown[0].args[0] == HostWord(0x80000400) &&
               shown[1].args[0] == HostWord(0x80025C00));
         CHECK(ClientCodes(0, kTransition) == (Codes{19, 20, 20, 23, 20, 20, 23, 20}));
         CHECK(run.In(0, "func_800A85BC").empty());  // no race loaded
     }},
    {"the high-resolution flag switched in a race", {},
     "c14 c16 c18 R3 ? | hi R ? | R3 ? | R4 | lo R ?",
     [](zp2test::ChildChecks& check, const ScriptRun& run) {
         const auto p = run.Probes();
         // p[0] is taken at 320 by 240, p[1] one retrace after hi, p[3] one retrace after lo.
         // Without the return a missing probe would be read out of range.
         if (!CHECK_EQ(p.size(), 4u)) return;
         CHECK_EQ(p[0].depth, HostWord(0x803DA400));
         CHECK_EQ(p[1].width, 448);
         CHECK_EQ(p[1].height, 336);
         CHECK_EQ(p[1].high, 1);
         CHECK_EQ(p[1].depth, HostWord(0x8076A000));
         CHECK_EQ(p[1].frameBuffer0, HostWord(0x80400000));
         // 0x96000 bytes after the first buffer, more than the 0x49800 that 448 by 336 pixels of
         // two bytes take.
         CHECK_EQ(p[1].frameBuffer1, HostWord(0x80496000));
         CHECK(run.In(1, "func_8004D8C0").size() == 1 && run.In(1, "func_8004D8C0")[0].args == (Codes{448, 336}));
         CHECK(run.In(1, "func_8004DC24").empty());  // the mode waits for a DP done
         // The frame built at 320 is dropped: the next one drawn is buffer 0's.
         const auto draws = run.In(2, "draw");
         CHECK(draws.size() == 1 && draws[0].args[0] == ListOf(0));
         const auto modes = run.In(2, "func_8004DC24");
         CHECK(modes.size() == 1 && modes[0].args == (Codes{GameWord(&D_80170310), 448, 336, 0, 0, 0, 0}));
         // The mode, the size and the newly shown buffer must all change in the same phase, each
         // exactly once.
         CHECK_EQ(run.In(2, "func_80087318").size(), 1u);
         CHECK(run.In(2, "func_800876D8").size() == 1 &&
               run.In(2, "func_800876D8")[0].args[0] == HostWord(0x80400000));
         // Set once: later frames leave the mode alone.
         CHECK(!run.In(3, "draw").empty() && run.In(3, "func_8004DC24").empty());
         // One retrace after lo, the size, both frame buffers and the depth image are back at
         // their low-resolution values together.
         CHECK_EQ(p[3].width, 320);
         CHECK_EQ(p[3].high, 0);
         CHECK_EQ(p[3].depth, HostWord(0x803DA400));
         CHECK_EQ(p[3].frameBuffer0, HostWord(0x80000400));
         CHECK_EQ(p[3].frameBuffer1, HostWord(0x80025C00));
     }},
    {"cheat 0x1000: 192 by 144 in a race, the flag's width in the front end", {},
     "cheat hi R ? c14 c16 c18 R ? lo c15 R ?",
     [](zp2test::ChildChecks& check, const ScriptRun& run) {
         const auto p = run.Probes();
         if (!CHECK_EQ(p.size(), 3u)) return;
         CHECK_EQ(p[0].width, 448);
         // The high-resolution flag is still on here, as lo comes later in the script. In a race
         // the cheat wins over it, and the depth image returns to its low-resolution address.
         CHECK_EQ(p[1].width, 192);
         CHECK_EQ(p[1].height, 144);
         CHECK_EQ(p[1].depth, HostWord(0x803DA400));
         // The cheat bit is still set, but after code 15 the flag alone decides the width again.
         CHECK_EQ(p[2].width, 320);
     }},
    {"a reset: silence at once, bands on every render, nothing from retrace 24", Audio(),
     "R3 | c8 | R30 ?",
     [](zp2test::ChildChecks& check, const ScriptRun& run) {
         const auto all = zp2test::WatchedCalls();
         std::vector<std::string> names;
         for (size_t k = run.Phase(1); k < run.End(1); ++k) names.push_back(all[k].name);
         // The phase holds nothing but message 8, so the whole log is compared: these four calls,
         // in this order, before any retrace.
         CHECK(names == (std::vector<std::string>{"func_8005CF84", "func_8005CF9C", "func_8005C8EC", "func_8005C8B8"}));
         CHECK(all[run.Phase(1)].args[0] == 0 && all[run.Phase(1) + 1].args[0] == 0);
         CHECK(all[run.Phase(1) + 2].args == (Codes{15, 0}));
         // Frames and audio frames go on while the countdown is at most 23.
         const auto frames = run.In(2, "func_8006CF98");
         const auto audio = run.In(2, "func_8005C538");
         CHECK(!frames.empty() && !audio.empty());
         // The fourth argument of a frame start and the second of an audio frame carry the reset
         // countdown.
         for (const WatchedCall& c : frames) CHECK(c.args[3] >= 2 && c.args[3] <= 23);
         for (const WatchedCall& c : audio) CHECK(c.args[1] >= 2 && c.args[1] <= 23);
         // The countdown is 31 after thirty retraces, one ahead of the retrace number. Retrace 22
         // is thus the last with a countdown of 23, and index 22 of the string, retrace 23, is the
         // first that must show no frame.
         CHECK(run.Frames(2).size() == 30 && run.Frames(2).substr(22).find('F') == std::string::npos);
         // Every render done closes the bands a step further.
         const auto bands = run.In(2, "func_80052D84");
         CHECK_EQ(bands.size(), run.In(2, "func_800701C8").size());
         int last = 0;
         for (const WatchedCall& b : bands) {
             // Recovers the countdown from the logged float by repeating the scheduler's
             // single-precision product for k = 1 to 24 and comparing exactly. A k of 25 means no
             // match, and each match must exceed the one before.
             int k = 1;
             while (k <= 24 && zp2test::FloatArg(f32(k) * 0.06666667f) != b.args[0]) ++k;
             CHECK(k <= 24 && k > last);
             last = k;
         }
         // Keeps the run from passing when the bands stop after a few renders.
         CHECK(last >= 20);
         const auto blank = run.In(2, "func_80087A88");
         CHECK(!blank.empty() && blank.back().args[0] == 1);
         const auto mode = run.In(2, "func_80087318");
         CHECK(mode.size() == 1 && mode[0].args[0] == GameWord(&D_80095650[4]));  // TV type 0
         const auto scale = run.In(2, "func_80087548");
         CHECK(scale.size() == 2 && scale[0].args[0] == zp2test::FloatArg(1.0f));
         CHECK_EQ(run.Probes().back().reset, 31);
     }},
    {"an SP done with nothing pending", {}, "c3 ?",
     [](zp2test::ChildChecks& check, const ScriptRun& run) {
         // Code 3 arrives before any retrace, so no task is out; it must neither leave a task
         // pointer behind nor start a frame.
         CHECK_EQ(run.Probes().at(0).task, 0);
         CHECK(run.In(0, "func_8006CE9C").empty());
     }},
    {"no responding controller: no read, ever", NoControllers(), "R6",
     [](zp2test::ChildChecks& check, const ScriptRun& run) {
         CHECK_EQ(D_80174724, -1);
         CHECK_EQ(D_8017CCD0, 0);
         CHECK(run.In(0, "func_80087DE8").empty());
         CHECK(run.In(0, "func_80087EAC").empty());
     }},
    {"a controller: a read on every retrace, pads in port order then by player", {},
     "R2 ? | c14 c16 humans R2 ? | c18 R ?",
     [](zp2test::ChildChecks& check, const ScriptRun& run) {
         CHECK_EQ(run.In(0, "func_80087DE8").size(), 2u);
         CHECK_EQ(run.In(0, "func_80087EAC").size(), 2u);
         CHECK(run.In(0, "func_80087EAC")[0].args[0] == GameWord(D_80192840));
         // In a race the read waits for the rumble services of the transition thread.
         CHECK(run.ClientIn(1, kTransition) == (Codes{11, 20, 27, 23, 20, 27}));
         CHECK_EQ(run.In(1, "func_80087DE8").size(), 2u);
         // Once code 18 has idled the transition thread it gets no more steps, yet the rumble code
         // 27 still goes to it.
         CHECK(run.ClientIn(2, kTransition) == (Codes{27}));
         const auto p = run.Probes();
         if (!CHECK_EQ(p.size(), 3u)) return;
         CHECK(p[0].buttons[0] == 0x1111 && p[0].buttons[1] == 0x2222 && p[0].buttons[2] == 0x3333 &&
               p[0].buttons[3] == 0x4444);
         // Player 0 sits on port 1 and so reads 0x2222. The two places without a human player are
         // cleared and do not keep their port's buttons.
         CHECK(p[1].buttons[0] == 0x2222 && p[1].buttons[1] == 0x1111 && p[1].buttons[2] == 0 && p[1].buttons[3] == 0);
         CHECK_EQ(p[1].rumbleHold, 1);  // the transition thread is on
         CHECK_EQ(p[2].rumbleHold, 0);  // the transition thread is idle
         CHECK_EQ(p[0].readAllowed, 1);
         CHECK_EQ(p[0].readInFlight, 0);  // the read came back between races
         CHECK_EQ(D_8017CCD0, 1);
         CHECK_EQ(D_80091E84, 0);
     }},
    {"while the pak thread holds the controllers it is woken on each retrace", {}, "pak R2 pakbusy R2",
     [](zp2test::ChildChecks& check, const ScriptRun& run) {
         // Four retraces but two messages: those before pakbusy each wake the thread, those after
         // it add nothing.
         CHECK_EQ(D_801887B8.validCount, 2);
         CHECK_EQ(*GamePtr<u32>(zp2test::TestWord(0x2000)), zp2test::CodeCell(20));
         CHECK(run.In(0, "func_80087DE8").empty());
         CHECK_EQ(D_8017CCD0, 1);
     }},
    {"nobody draws: the frame is filled black and done at once", HeldTransition(), "R3 | R2",
     [](zp2test::ChildChecks& check, const ScriptRun& run) {
         CHECK(ClientCodes(0, kTransition) == (Codes{19}));
         // The same fill that screen_fill_test.cpp checks command by command, here called with
         // black.
         CHECK(run.In(0, "func_80052C88").size() == 2 && run.In(0, "func_80052C88")[1].args == (Codes{0, 0, 0}));
         CHECK_EQ(run.In(0, "func_800701C8").size(), 2u);
         // The black frame built at the third retrace is the one shown next.
         const auto draws = run.In(1, "draw");
         CHECK(draws.size() == 1 && draws[0].args[0] == ListOf(1));
     }},
    {"the transition thread owes at most three front-end steps", {}, "holdT | R6",
     [](zp2test::ChildChecks& check, const ScriptRun& run) {
         // Six retraces bring three 20s and one 23, then nothing more, because the held thread
         // answers none of them.
         CHECK(run.ClientIn(1, kTransition) == (Codes{20, 20, 23, 20}));
     }},
    {"a reset on MPAL sets its standard mode", {}, "tv2 c8 | R24",
     [](zp2test::ChildChecks& check, const ScriptRun& run) {
         const auto mode = run.In(1, "func_80087318");
         // Television type 2 picks entry 8 of the table, where type 0 picked entry 4 in the reset
         // run above.
         CHECK(mode.size() == 1 && mode[0].args[0] == GameWord(&D_80095650[8]));
     }},
    {"a reset whose standard mode lies past the templates still blanks", {}, "tv2 tpl4 c8 | R24",
     [](zp2test::ChildChecks& check, const ScriptRun& run) {
         CHECK(run.In(1, "func_80087318").empty());
         const auto blank = run.In(1, "func_80087A88");
         CHECK(!blank.empty() && blank.back().args[0] == 1);
     }},
    {"a reset on a television without a standard mode still blanks", {}, "tv3 c8 | R24",
     [](zp2test::ChildChecks& check, const ScriptRun& run) {
         CHECK(run.In(1, "func_80087318").empty());
         // Two calls, as in the reset with a standard mode, so only the mode change itself is left
         // out.
         CHECK_EQ(run.In(1, "func_80087548").size(), 2u);
         const auto blank = run.In(1, "func_80087A88");
         CHECK(!blank.empty() && blank.back().args[0] == 1);
     }},
    {"codes 5, 6 and 19 to 27 change nothing at main", {},
     "R3 ? | c5 c6 c19 c20 c22 c23 c24 c25 c26 c27 ? | R2",
     [](zp2test::ChildChecks& check, const ScriptRun& run) {
         const auto all = zp2test::WatchedCalls();
         CHECK_EQ(run.End(1) - run.Phase(1), 1u);  // the probe alone
         const auto p = run.Probes();
         CHECK(p.size() == 2 && std::memcmp(&p[0], &p[1], sizeof p[0]) == 0);
         // The same codes as in phase 1 of the race cycle, which also follows three retraces, so
         // the ignored messages have not shifted the rhythm.
         CHECK(run.ClientIn(2, kTransition) == (Codes{20, 23, 20}));
     }},
    {"the race cycle", NoControllers(),
     "R3 | R2 | c14 | R2 | c16 | R2 | c18 | R2 | c17 | R2 | c15 | R2",
     [](zp2test::ChildChecks& check, const ScriptRun& run) {
         struct Phase {
             Codes logic, transition;
         };
         // One row for each phase of the script, in order. From row 2 on, even rows hold what the
         // code message itself sets off and odd rows what the two retraces after it bring. The
         // loop counts rows, so a phase added to the script needs a row here.
         const Phase kPhases[] = {
             {{}, {19, 20, 20, 23, 20}},            // front end
             {{}, {20, 23, 20}},                    //
             {{19}, {11}},                          // 14: race start
             {{}, {20, 23, 20}},                    // race ready, intro
             {{}, {}},                              // 16: race running
             {{20, 22, 23}, {20, 20, 23}},          // the transition overlays
             {{}, {}},                              // 18: transition idle
             {{20, 22, 23}, {}},                    //
             {{}, {19}},                            // 17: race over
             {{20, 22, 23}, {20, 20, 23}},          //
             {{}, {}},                              // 15: race torn down
             {{}, {20, 23, 20}},                    // front end again
         };
         for (size_t i = 0; i < std::size(kPhases); ++i) {
             check.Case("the race cycle, phase " + std::to_string(i));
             CHECK(run.ClientIn(i, kLogic) == kPhases[i].logic);
             CHECK(run.ClientIn(i, kTransition) == kPhases[i].transition);
         }
     }},
    {"a graphics task gives way to the audio task and goes on", NoDraw(), "R3 ? | R ? | D ?",
     [](zp2test::ChildChecks& check, const ScriptRun& run) {
         const auto p = run.Probes();
         if (!CHECK_EQ(p.size(), 3u)) return;
         CHECK_EQ(p[0].task, Buffer(0));
         // One call to stop the graphics task, one audio frame, then a restart with the same
         // buffer, all within a single retrace.
         CHECK_EQ(run.In(1, "func_80086D28").size(), 1u);
         const auto restart = run.In(1, "func_80086A44");
         CHECK(restart.size() == 1 && restart[0].args[0] == Buffer(0));
         CHECK_EQ(run.In(1, "func_8005C538").size(), 1u);
         // The interrupted task is still the current one; it is cleared only after D has drawn it.
         CHECK_EQ(p[1].task, Buffer(0));
         CHECK(run.In(2, "draw").size() == 1 && run.In(2, "draw")[0].args[0] == ListOf(0));
         CHECK_EQ(p[2].task, 0);
         CHECK_EQ(CallsFrom(0, "func_8005C538").size(), 5u);  // one audio frame per retrace, and the start's
         CHECK_EQ(CallsFrom(0, "func_8005C688").size(), 5u);
     }},
};

TEST(Scheduler, ScriptedRuns) {
    for (const Scripted& s : kRuns) {
        // Each run has its own child process, because the scheduler keeps its state in globals
        // that one run would otherwise pass to the next.
        auto r = zp2test::RunInChild([&s] {
            // Every port has its own button value, so a check can tell which port a pad record
            // came from. The pads are set before the rig exists, as its threads may read them from
            // the start.
            OSContPad pads[4] = {{0x1111, 1, 2, 0, 0}, {0x2222, 3, 4, 0, 0}, {0x3333, 5, 6, 0, 0}, {0x4444, 7, 8, 0, 0}};
            zp2test::SetPadsRead(pads);
            zp2test::ThreadsRig rig(s.setup);
            ScriptRun run;
            // Phase 0 begins at log index 0, so it also holds what the rig's start logs, such as
            // the first 19 to the transition thread.
            run.marks.push_back(0);
            if (!Play(rig, s.script, run)) return 2;
            zp2test::ChildChecks check;
            check.Case(s.name);
            s.check(check, run);
            // The number of failed checks is the exit code. Any code but 0 fails the run, and the
            // child's stderr, shown with its name, tells a failed check from a script that
            // stopped.
            return check.Failures();
        });
        EXPECT_EQ(r.exitCode, 0) << s.name << "\n" << r.err;
    }
}

}  // namespace
