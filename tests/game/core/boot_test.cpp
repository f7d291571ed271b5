// The boot screen's callbacks on a game thread: its step machine frame by
// frame, the Start-held fade, the default best times from stored ghosts in a
// real resource archive, the close and the draw. The retrace counter and the
// Start bytes are the test's; the neighbours are recording fakes.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/frontend.h"
#include "port/assets/assets.h"
#include "port/romdata/romdata.h"
#include "tests/game/core/pak_request_fakes.h"
#include "tests/game/core/resource_fixture.h"
#include "tests/support/be_bytes.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

using zp2test::CallArgs;
using zp2test::RecordCall;

namespace {

// The screens the test says are in the list.
std::set<u32> sInList;
// The archive entry each (track, layout) names; the test sets it.
s32 sGhostEntry[12][3];

}  // namespace

// Answers for func_80070ED4 and func_800DD984 come from SetAnswers in the tests. The other three
// return nothing, so a test sees them only in the watched calls.
ZP2_FAKE(void, func_8005F838, (), ())
ZP2_FAKE(s32, func_80070ED4, (), ())
ZP2_FAKE(s32, func_800DD984, (), ())
ZP2_FAKE(void, func_8005C8D4, (s32 volume), (volume))
ZP2_FAKE(void, func_800C0810, (s32 state), (state))

extern "C" {
// Presence is decided by the address word alone, so a test puts a screen in the list by inserting
// W() of its object and takes it out by clearing the set.
s32 func_8006216C(u32 screen) { return sInList.count(screen) != 0 ? 1 : 0; }
// Nothing checks the range here: track must be 0 to 11 and layout 0 to 2, or the read leaves the
// table.
s32 func_80066FD0(s32 track, s32 layout) { return sGhostEntry[track][layout]; }
// The overlay loads are only noted.
s32 __wrap_func_8005B224(u32 rom, u32 destination, u32 size) {
    // Nothing is copied to the destination; the three arguments are kept so that the step machine
    // test can compare them.
    RecordCall("func_8005B224", CallArgs(rom, destination, size));
    return 1;
}
// The stored ghosts are big-endian words: this stands in for their converter.
void __wrap_zp2_convert_asset(uint32_t n, void* address, uint32_t length) {
    // The address is left out of the record, so tests can count conversions but not tell where
    // they happened. The swap works on whole words: a 16-byte ghost is four of them.
    RecordCall("zp2_convert_asset", CallArgs(n, length));
    zp2_swap32s(address, length / 4);
}

// The text fakes append markers, so the draw reads back from the list.
void Mark(u32 list, u32 w0, u32 w1) {
    // The list argument is the address of the word holding the write position, hence the two
    // lookups. Each marker is 8 bytes, so the position must move by 8 or the next marker would
    // overwrite this one.
    u32* cmd = GamePtr<u32>(*GamePtr<u32>(list));
    cmd[0] = w0;
    cmd[1] = w1;
    *GamePtr<u32>(list) += 8;
}
// The top byte tells the markers apart: B1 for this call, B5 for the next one, B2 for the depth
// call, B3 for a format and B4 for its arguments. The draw test expects B1 first and B5 last.
void func_80065224(u32 list) { Mark(list, 0xB1000000, 0); }
void func_80065274(u32 list) { Mark(list, 0xB5000000, 0); }
void func_80065370(u32 list, s32 depth) { Mark(list, 0xB2000000, u32(depth)); }
s32 func_80066574(u32 list, u32 format, ...) {
    // A variadic call does not carry its argument count, so the format word selects it: 9 for
    // D_8004C050 and 10 for anything else. Reading more than the caller passed would be undefined,
    // so a new format with fewer arguments needs its own count here.
    const int count = format == GameWord(D_8004C050) ? 9 : 10;
    Mark(list, 0xB3000000, format);
    va_list ap;
    va_start(ap, format);
    // The argument's index goes into the low bits, so swapped arguments show up as a mismatch. The
    // text word comes last: index 8 for the 9-argument format, index 9 for the other.
    for (int i = 0; i < count; ++i) Mark(list, 0xB4000000 | u32(i), va_arg(ap, u32));
    va_end(ap);
    return 0;
}
// Each id gets its own word, 4 bytes apart, so a drawn text can be traced back to its id: 72 gives
// offset 0x220 and 105 gives 0x2A4. Both lie below 0x10000, where the tests start their lists.
u32 func_80061894(s32 id) { return zp2test::TestWord(0x100 + 4 * u32(id)); }
}

namespace {

using zp2test::ChildChecks;
using zp2test::DlCommand;
using zp2test::WatchedCall;

u32 W(const void* p) { return GameWord(p); }
u32 Context() { return W(D_801820D8); }
// Function addresses are turned into game words because the recorded arguments hold callbacks in
// that form.
u32 BootCallback() { return W(reinterpret_cast<const void*>(func_80063100)); }
u32 Reader() { return W(reinterpret_cast<const void*>(func_800DDC5C)); }

// The calls that do something (queries left out), as names.
std::vector<std::string> Effects() {
    // Call order and repeats are kept, so comparing with a list of names also checks the sequence.
    std::vector<std::string> out;
    for (const WatchedCall& c : zp2test::WatchedCalls())
        if (c.name != "func_80070ED4" && c.name != "func_800DD984") out.push_back(c.name);
    return out;
}

template <typename F>
void OnGameThread(F body) {
    // The body returns its count of failed checks, so only a run without failures meets the
    // expected exit code of 0; the captured error text is shown otherwise.
    auto r = zp2test::RunGameThread([&] { return body(); });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// One row: the state before, what the frame sees, and what it must do.
struct StepCase {
    const char* name;
    s32 step;
    // Passed as the second argument of the frame callback, func_80063158.
    s32 focused;
    // Puts D_80093EE4 in the screen list. The rows expect a focused frame to then behave like an
    // unfocused one: the fade-out may go on, but no step is taken.
    bool pakOpen;
    // Puts D_80092CE0 in the list, which holds step 0 back and is the time when Start is noted.
    bool fadeOpen;
    s32 port;       // first port with a pak, or -1
    s32 startHeld;  // the flag before
    s32 level;
    u8 startByte;   // set on port 3
    s32 retraces;   // counter - opening value
    s32 wantStep;
    s32 wantHeld;
    s32 wantLevel;
    // Names in call order, as Effects() returns them.
    std::vector<std::string> wantCalls;
};

// Each row opens the screen, overwrites the state, runs a single frame and compares the result.
// The pak requests do not complete within the row, so steps 1, 4 and 5 stay where they are when a
// request is made.
TEST(BootScreen, StepMachineFrameByFrame) {
    const std::vector<std::string> none;
    // The level falls by 8 and rises by 4, held within 0 to 255: 100 becomes 92, 5 becomes 0, 200
    // becomes 204, and 251 reaches 255 and moves on to step 3. A fall that reaches 0 in step 2
    // clears the Start flag but does not begin the rise until a later frame. Port 0 counts as
    // having a pak; only -1 means none.
    const StepCase kCases[] = {
        {"unfocused, Start held: only the fade-out", 0, 0, false, false, -1, 1, 100, 1, 0, 0, 1, 92, none},
        {"unfocused, Start held: 9 falls to 1", 5, 0, false, false, -1, 1, 9, 0, 0, 5, 1, 1, none},
        {"unfocused, no Start held: nothing", 3, 0, false, false, -1, 0, 100, 1, 500, 3, 0, 100, none},
        {"unfocused in step 7 past the time: nothing", 7, 0, false, false, -1, 0, 255, 0, 500, 7, 0, 255, none},
        {"pak screen open: fade-out floors at 0", 4, 1, true, false, 2, 1, 5, 0, 0, 4, 1, 0, none},
        {"pak screen open in step 0: no loads", 0, 1, true, false, -1, 0, 255, 0, 0, 0, 0, 255, none},
        {"step 0 while the fade runs: Start noted", 0, 1, false, true, -1, 0, 255, 1, 0, 0, 1, 255, none},
        {"step 0 while the fade runs: no Start", 0, 1, false, true, -1, 0, 255, 0, 0, 0, 0, 255, none},
        {"step 0 after the fade: both overlays", 0, 1, false, false, -1, 0, 255, 1, 0, 1, 0, 255,
         {"func_8005B224", "func_8005F838"}},
        {"step 1: presence check", 1, 1, false, false, -1, 0, 255, 0, 0, 1, 0, 255, {"func_80070C3C"}},
        {"step 2: rise to full", 2, 1, false, false, -1, 0, 251, 0, 0, 3, 0, 255, none},
        {"step 2: rise", 2, 1, false, false, -1, 0, 200, 0, 0, 2, 0, 204, none},
        {"step 2: fall", 2, 1, false, false, -1, 1, 200, 0, 0, 2, 1, 192, none},
        {"step 2: fall to 0 ends the fade-out", 2, 1, false, false, -1, 1, 8, 0, 40, 2, 0, 0, none},
        {"step 2: fall past 0", 2, 1, false, false, -1, 1, 3, 0, 40, 2, 0, 0, none},
        {"step 4 without a pak: no request", 4, 1, false, false, -1, 0, 255, 0, 0, 5, 0, 255, none},
        {"step 5 without a pak: no request", 5, 1, false, false, -1, 0, 255, 0, 0, 6, 0, 255, none},
        {"step 4 with a pak on port 2: note state", 4, 1, false, false, 2, 0, 255, 0, 0, 4, 0, 255, {"func_80070CD4"}},
        {"step 5 with a pak on port 2: read", 5, 1, false, false, 2, 0, 255, 0, 0, 5, 0, 255, {"func_80070D50"}},
        {"step 4 with a pak on port 0: note state", 4, 1, false, false, 0, 0, 255, 0, 0, 4, 0, 255, {"func_80070CD4"}},
        {"step 5 with a pak on port 0: read", 5, 1, false, false, 0, 0, 255, 0, 0, 5, 0, 255, {"func_80070D50"}},
        {"step 6", 6, 1, false, false, -1, 0, 255, 0, 0, 7, 0, 255, none},
        {"step 7 at 180 retraces: waits", 7, 1, false, false, -1, 0, 255, 0, 180, 7, 0, 255, none},
        {"step 7 at 181 retraces: the title", 7, 1, false, false, -1, 0, 255, 0, 181, 7, 0, 255,
         {"func_8005C8D4", "func_800C0810"}},
    };
    OnGameThread([&] {
        ChildChecks check;
        for (const StepCase& c : kCases) {
            check.Case(c.name);
            // Clearing comes before the open, so a call made by the open itself would also count
            // against the row's expected list.
            zp2test::ClearWatchedCalls();
            sInList.clear();
            if (c.pakOpen) sInList.insert(W(&D_80093EE4));
            if (c.fadeOpen) sInList.insert(W(&D_80092CE0));
            // The port is sign-extended first so that -1 arrives as a negative answer and not as a
            // large 32-bit value.
            zp2test::SetAnswers("func_80070ED4", {uint64_t(int64_t(c.port))});
            zp2test::SetAnswers("func_800DD984", {0x1234});
            // The open stores this counter value in D_801823CC, and the later change to 1000 +
            // retraces sets the elapsed time. A row whose fade-out ends at 40 retraces must
            // therefore leave 1040 there.
            D_80173D08 = 1000;
            func_80063114(Context());
            // These three assignments must follow the open, which resets them to 0, 0 and 255.
            D_801823C0 = c.step;
            D_801823C4 = c.startHeld;
            D_801823C8 = c.level;
            // With the other bytes at zero, the row passes only if the frame looks beyond the
            // first port.
            std::memset(D_80092CD0, 0, sizeof D_80092CD0);
            D_80092CD0[3] = c.startByte;
            D_80173D08 = 1000 + c.retraces;
            // Reset for each row so that a 1 found afterwards was written by this frame.
            D_80092B64 = 0;
            // A recognisable volume, which the title step must hand on to func_8005C8D4.
            D_80182EA8.musicVolume = 0x9000;
            func_80063158(Context(), c.focused);
            CHILD_CHECK_EQ(check, D_801823C0, c.wantStep);
            CHILD_CHECK_EQ(check, D_801823C4, c.wantHeld);
            CHILD_CHECK_EQ(check, D_801823C8, c.wantLevel);
            CHILD_CHECK(check, Effects() == c.wantCalls);
            // Checks the arguments of whatever calls were made; that the right calls were made at
            // all is settled by the Effects() comparison above.
            for (const WatchedCall& call : zp2test::WatchedCalls()) {
                const auto& a = call.args;
                if (call.name == "func_8005B224") {
                    CHILD_CHECK_EQ(check, a[0], D_8004BA14 + 24);
                    CHILD_CHECK_EQ(check, a[1], W(zp2_n64_to_pc(0x80096540)));
                    CHILD_CHECK_EQ(check, a[2], 127104);
                } else if (call.name == "func_80070C3C") {
                    // Each pak request carries the callback that raises the step, so the machine
                    // waits in the same step until the request completes.
                    CHILD_CHECK(check, (a == std::vector<uint64_t>{Context(), BootCallback()}));
                } else if (call.name == "func_80070CD4") {
                    CHILD_CHECK(check, (a == std::vector<uint64_t>{Context(), BootCallback(), uint64_t(c.port), 0x1234}));
                } else if (call.name == "func_80070D50") {
                    CHILD_CHECK(check, (a == std::vector<uint64_t>{Context(), BootCallback(), uint64_t(c.port), Reader()}));
                } else if (call.name == "func_8005C8D4") {
                    CHILD_CHECK_EQ(check, a[0], 0x9000);
                } else if (call.name == "func_800C0810") {
                    CHILD_CHECK_EQ(check, a[0], 0);
                }
            }
            // The step test is needed because the overlay row also makes two calls, yet must leave
            // this word at 0.
            CHILD_CHECK_EQ(check, D_80092B64, c.wantCalls.size() == 2 && c.step == 7 ? 1 : 0);
            // The count restarts where a Start-held fade-out ends.
            CHILD_CHECK_EQ(check, D_801823CC, c.startHeld != 0 && c.wantHeld == 0 ? 1000 + c.retraces : 1000);
        }

        check.Case("the open");
        D_80173D08 = 4321;
        // Values unlike the opening ones, so that a field the open fails to reset is noticed.
        D_801823C0 = D_801823C4 = 5;
        D_801823C8 = 3;
        func_80063114(Context());
        CHILD_CHECK_EQ(check, D_801823C0, 0);
        CHILD_CHECK_EQ(check, D_801823C4, 0);
        CHILD_CHECK_EQ(check, D_801823C8, 255);
        CHILD_CHECK_EQ(check, D_801823CC, 4321);

        check.Case("the completion callback moves one step");
        // The three steps that wait on a pak request.
        for (s32 step : {1, 4, 5}) {
            D_801823C0 = step;
            func_80063100(Context(), 0);
            CHILD_CHECK_EQ(check, D_801823C0, step + 1);
        }
        return check.Failures();
    });
}

// A whole boot with requests that complete at once: the title comes on the
// first frame past 180 retraces after the opening, however fast the steps.
TEST(BootScreen, LastsAtLeast180RetracesWithAndWithoutAPak) {
    for (s32 port : {-1, 2}) {
        OnGameThread([port] {
            ChildChecks check;
            check.Case(port < 0 ? "no pak" : "pak on port 2");
            // Without ghosts, step 3 has no times to store and just passes on.
            for (auto& row : sGhostEntry)
                for (s32& e : row) e = 999;  // no such entry: no handle
            // Requests now finish inside the call that makes them, so no step waits on the pak and
            // the retrace count alone decides the length.
            paktest::gCompleteAtOnce = true;
            zp2test::SetAnswers("func_80070ED4", {uint64_t(int64_t(port))});
            D_80173D08 = 50;
            func_80063114(Context());
            int frames = 0;
            // The frame limit ends the loop if the title never comes; the counter check below then
            // fails.
            while (zp2test::WatchedCalls("func_800C0810").empty() && frames < 1000) {
                func_80063158(Context(), 1);
                ++frames;
                ++D_80173D08;
            }
            // The counter is raised after each frame, so the last frame saw one less: 231, which
            // is 181 past the opening value of 50.
            CHILD_CHECK_EQ(check, D_80173D08 - 1, 50 + 181);
            const std::vector<std::string> pak = {"func_8005B224", "func_8005F838", "func_80070C3C", "func_80070CD4",
                                                  "func_80070D50", "func_8005C8D4", "func_800C0810"};
            // Without a pak, the two calls that take a port are missing and the rest keep their
            // order.
            const std::vector<std::string> nopak = {"func_8005B224", "func_8005F838", "func_80070C3C", "func_8005C8D4",
                                                    "func_800C0810"};
            CHILD_CHECK(check, Effects() == (port < 0 ? nopak : pak));
            return check.Failures();
        });
    }
}

// Start held while the fade into the boot screen runs: text 72 fades out by
// 8, the count restarts at 0, then text 105 fades in by 4.
TEST(BootScreen, StartHeldFadesOutThenInAndRestartsTheCount) {
    OnGameThread([] {
        ChildChecks check;
        paktest::gCompleteAtOnce = true;
        zp2test::SetAnswers("func_80070ED4", {uint64_t(int64_t(-1))});
        D_80173D08 = 10;
        func_80063114(Context());
        sInList.insert(W(&D_80092CE0));
        // Start is down for one frame and released in the next, while the fade is still listed:
        // the flag must stay set after the release.
        D_80092CD0[1] = 1;
        func_80063158(Context(), 1);
        D_80092CD0[1] = 0;
        func_80063158(Context(), 1);
        CHILD_CHECK_EQ(check, D_801823C4, 1);
        sInList.clear();
        func_80063158(Context(), 1);  // the loads
        func_80063158(Context(), 1);  // the presence check, done at once
        CHILD_CHECK_EQ(check, D_801823C0, 2);

        std::vector<s32> levels, want;
        std::vector<s32> texts;
        s32 clearedAt = -1;
        // Ends when the step leaves 2; the limit of 200 keeps a stuck fade from looping forever.
        for (int f = 0; f < 200 && D_801823C0 == 2; ++f) {
            D_80173D08 = 100 + f;
            // Read before the frame, so the change from 1 to 0 can be pinned to the frame that
            // made it.
            const s32 held = D_801823C4;
            func_80063158(Context(), 1);
            if (held != 0 && D_801823C4 == 0) clearedAt = D_80173D08;
            levels.push_back(D_801823C8);
            const u32 start = zp2test::TestWord(0x10000);
            // The write position goes back to the same place each time, so only this frame's
            // commands are read.
            D_80173CC0 = start;
            func_800634DC(Context(), 1);
            const auto cmds = zp2test::AppendedCommands(start);
            // The last command is the end marker, and the one before it is the final text
            // argument, which holds the text's address.
            const u32 text = cmds.size() >= 2 ? cmds[cmds.size() - 2].w1 : 0;
            texts.push_back(text == func_80061894(72) ? 72 : text == func_80061894(105) ? 105 : -1);
        }
        // The levels 247, 239 and so on down to 7 make 31 frames with text 72. The 32nd frame
        // reaches 0 and clears the flag before the draw, so it already shows text 105.
        std::vector<s32> wantTexts(31, 72);
        wantTexts.resize(levels.size(), 105);
        CHILD_CHECK(check, texts == wantTexts);
        for (s32 l = 247; l > 0; l -= 8) want.push_back(l);
        want.push_back(0);
        // The rise gives 4 to 252, then 256 is held at 255.
        for (s32 l = 4; l < 255; l += 4) want.push_back(l);
        want.push_back(255);
        CHILD_CHECK(check, levels == want);
        // The first frame of the loop has counter 100, so the 32nd has 131.
        CHILD_CHECK_EQ(check, clearedAt, 100 + 31);
        CHILD_CHECK_EQ(check, D_801823CC, clearedAt);
        CHILD_CHECK_EQ(check, D_801823C0, 3);
        return check.Failures();
    });
}

// Larger than the 5400 limit, so it cannot be mistaken for an expected time.
constexpr s32 kUntouched = 0x7777;

// Ghost n of the archive: 16 bytes, its time the big-endian word at +12.
zp2test::ArchiveFile Ghost(u32 time) {
    // The filler is not zero, so a time read from the wrong word would come out plainly wrong.
    std::vector<uint8_t> b(16, 0xEE);
    zp2test::PutBe32(&b[12], time);
    return {"COPY", b};
}

TEST(BootScreen, DefaultTimesFromTheStoredGhosts) {
    // Entry 0 is an unreadable one; ghost (t, l) is entry 1 + 3t + l.
    std::vector<zp2test::ArchiveFile> files = {{"ZZZZ", std::vector<uint8_t>(16, 0)}};
    // The times sit around the limit of 5400, which is 3600 * 3 / 2: 3601 lies just above, 3599
    // just below and 4000 well above. 3001 makes an odd product, to show that the half is dropped.
    auto time = [](s32 t, s32 l) -> u32 { return t == 4 ? 4000 : t == 7 ? 3601 : t == 8 ? 3599 : t == 9 ? 3001 : 3000 + l; };
    for (s32 t = 0; t < 12; ++t)
        for (s32 l = 0; l < 3; ++l) files.push_back(Ghost(time(t, l)));
    zp2test::PackedRom packed;
    const u32 archiveRom = packed.Add(zp2test::BuildArchive(files).bytes);
    std::vector<uint8_t> rom = packed.Take();
    OnGameThread([&] {
        ChildChecks check;
        zp2test::GameCore core(rom);
        D_8004B658 = archiveRom;
        zp2_assets_init();
        func_80063650();
        for (s32 t = 0; t < 12; ++t)
            for (s32 l = 0; l < 3; ++l) sGhostEntry[t][l] = 1 + 3 * t + l;
        sGhostEntry[2][1] = 0;     // does not unpack
        sGhostEntry[5][2] = 5000;  // not in the archive
        // Both sets are marked beforehand, so a missing write and an unwanted one can each be
        // seen.
        for (BestTimeRow& row : D_80182EA8.bestTimes) {
            for (BestTimeEntry& e : row.entries) e.time = kUntouched;
            for (BestTimeEntry& e : row.second) e.time = kUntouched;
        }
        D_801823C0 = 3;
        // A single frame in step 3 must fill in the times of all tracks and move to step 4.
        func_80063158(Context(), 1);
        CHILD_CHECK_EQ(check, D_801823C0, 4);
        // Row 12 has no ghost in the table, so its times must stay as marked.
        for (s32 t = 0; t < 13; ++t) {
            for (s32 l = 0; l < 3; ++l) {
                check.Case("track " + std::to_string(t) + " layout " + std::to_string(l));
                const bool missing = t == 12 || (t == 2 && l == 1) || (t == 5 && l == 2);
                // The product comes before the division, and the fraction is cut off: 3599 * 3 =
                // 10797, halved to 5398.
                const s32 want = missing ? kUntouched : std::min<s32>(s32(time(t, l)) * 3 / 2, 5400);
                const BestTimeRow& row = D_80182EA8.bestTimes[t];
                CHILD_CHECK_EQ(check, row.entries[l].time, want);
                // One ghost's time fills two entries, l and l + 3, while the row's second set must
                // stay as it was.
                CHILD_CHECK_EQ(check, row.entries[l + 3].time, want);
                CHILD_CHECK_EQ(check, row.second[l].time, kUntouched);
                CHILD_CHECK_EQ(check, row.second[l + 3].time, kUntouched);
            }
        }
        check.Case("worked values");
        CHILD_CHECK_EQ(check, D_80182EA8.bestTimes[4].entries[0].time, 5400);
        CHILD_CHECK_EQ(check, D_80182EA8.bestTimes[0].entries[0].time, 4500);
        CHILD_CHECK_EQ(check, D_80182EA8.bestTimes[7].entries[1].time, 5400);
        CHILD_CHECK_EQ(check, D_80182EA8.bestTimes[8].entries[1].time, 5398);
        CHILD_CHECK_EQ(check, D_80182EA8.bestTimes[9].entries[2].time, 4501);
        check.Case("every handle freed");
        // A handle still held, for instance after the entry that does not unpack, would make this
        // count smaller.
        CHILD_CHECK_EQ(check, restest::FreeHandles().size(), 63);
        // Of the 36 ghosts asked for, two give no data, and only the other 34 may be converted.
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("zp2_convert_asset").size(), 34);
        return check.Failures();
    });
}

TEST(BootScreen, CloseAppliesTheSavedPictureSize) {
    OnGameThread([] {
        ChildChecks check;
        for (s32 saved : {1, 0}) {
            check.Case("saved " + std::to_string(saved));
            // Starts as the opposite of the saved value, so a close that changes nothing fails for
            // both 1 and 0.
            D_80182EA8.highRes = 1 - saved;
            D_80182EA8.savedHighRes = saved;
            func_80063144(Context());
            CHILD_CHECK_EQ(check, D_80182EA8.highRes, saved);
            CHILD_CHECK_EQ(check, D_80182EA8.savedHighRes, saved);
        }
        return check.Failures();
    });
}

struct DrawCase {
    const char* name;
    s32 held;
    s32 level;
    std::vector<DlCommand> want;  // between the block's begin and end
};

// Builds the same markers that the func_80066574 fake appends: the format first, then each
// argument with its index in the low bits.
std::vector<DlCommand> Layout(u32 format, const std::vector<u32>& args) {
    std::vector<DlCommand> out = {{0xB3000000, format}};
    for (u32 i = 0; i < args.size(); ++i) out.push_back({0xB4000000 | i, args[i]});
    return out;
}
std::vector<DlCommand> Quads(std::vector<DlCommand> then) {
    // The Start text is expected to make the depth call, with depth 0, before its layout; the boot
    // text is expected to make none.
    then.insert(then.begin(), DlCommand{0xB2000000, 0});
    return then;
}

TEST(BootScreen, DrawsTheBootTextOrTheStartText) {
    OnGameThread([] {
        const u32 startText = func_80061894(72), bootText = func_80061894(105);
        const u32 f50 = W(D_8004C050), f58 = W(D_8004C058);
        // The boot text's grey is three quarters of the level, rounded down: 255 gives 0xBF, 3
        // gives 2 and 1 gives 0. The Start text uses the full level and half of it: 128 gives 0x80
        // and 0x40, 255 gives 0xFF and 0x7F. The top byte stays 0xFF at every level.
        const DrawCase kCases[] = {
            {"level 255", 0, 255, Layout(f58, {0, 5, u32(-2), 9, 0xFFBFBFBF, 0, 34, 320, 240, bootText})},
            {"level 3", 0, 3, Layout(f58, {0, 5, u32(-2), 9, 0xFF020202, 0, 34, 320, 240, bootText})},
            {"level 1", 0, 1, Layout(f58, {0, 5, u32(-2), 9, 0xFF000000, 0, 34, 320, 240, bootText})},
            {"Start held, level 128", 1, 128,
             Quads(Layout(f50, {0, 16, 0xFF808080, 0xFF404040, 0, 108, 320, 240, startText}))},
            {"Start held, level 255", 1, 255,
             Quads(Layout(f50, {0, 16, 0xFFFFFFFF, 0xFF7F7F7F, 0, 108, 320, 240, startText}))},
        };
        ChildChecks check;
        for (const DrawCase& c : kCases) {
            check.Case(c.name);
            D_801823C4 = c.held;
            D_801823C8 = c.level;
            const u32 start = zp2test::TestWord(0x10000);
            D_80173CC0 = start;
            func_800634DC(Context(), 1);
            std::vector<DlCommand> want = {{0xB1000000, 0}};
            want.insert(want.end(), c.want.begin(), c.want.end());
            want.push_back({0xB5000000, 0});
            // The whole list is compared, so an extra command fails the case just as a missing one
            // does.
            CHILD_CHECK(check, zp2test::AppendedCommands(start) == want);
        }
        return check.Failures();
    });
}

}  // namespace
