// The run-start and run-end diagnostics. Each switch is read once, so every
// case runs in a child in a folder of its own; the seconds forms read a clock
// the test moves.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "port/crash/crash.h"
#include "renderer/interpreter/diagnostics.h"
#include "tests/renderer/frame/frame_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/display_lists.h"

namespace {

using zp2test::ChildOptions;
using zp2test::ChildResult;
using zp2test::DisplayList;
using zp2test::FrameRig;
using zp2test::kHostOrder;
using zp2test::TempDir;

// The two areas lie 0x10000 bytes apart, so a short list at kList cannot run into the data. Each
// tagged list is placed at kList again, so one list has to be run before the next is made.
constexpr uint32_t kList = 0x80400000, kData = 0x80410000;

// Time stands still until At moves it, so a case decides exactly which run crosses a seconds
// limit.
std::chrono::steady_clock::time_point sNow;
std::chrono::steady_clock::time_point FakeNow() { return sNow; }
// Sets the clock to an absolute time instead of adding to it. The cast is needed because a
// duration counted in fractional seconds does not convert by itself to the clock's whole ticks.
void At(double seconds) {
    sNow = std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds)));
}

// A list whose only other command carries the run's number.
uint32_t Tagged(uint32_t tag) { return DisplayList(kHostOrder).Noop(0, 0, tag).End().Place(kList).Host(); }

// Runs fn in a child with the given settings and with dir as its working folder, so files written
// under relative names land there. The parent can still read them after the child ends, because
// dir belongs to the caller.
ChildResult InChild(const TempDir& dir, std::vector<std::pair<std::string, std::string>> env,
                    const std::function<int()>& fn) {
    ChildOptions o;
    o.env = std::move(env);
    o.workDir = dir.path();
    return zp2test::RunInChild(
        [&] {
            // The test clock goes in before fn makes an interpreter or runs a list, so no run of
            // the case ever reads the real time.
            Fast::gZp2DiagClock = FakeNow;
            At(0);
            return fn();
        },
        o);
}

// The dump text of a Tagged list: the no-op with the tag as its second word, then the end command.
// Lines(10) gives "  00000000 0000000A" and "  DF000000 00000000". At 20 characters a line, both
// fit in the 64 bytes.
std::string Lines(uint32_t tag) {
    char text[64];
    std::snprintf(text, sizeof text, "  00000000 %08X\n  DF000000 00000000\n", tag);
    return text;
}

// A file counts as present if it can be opened for reading, even when it is empty.
bool Exists(const TempDir& dir, const std::string& name) {
    std::FILE* f = std::fopen(dir.File(name).c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

// Each byte gets a space before it, so the result can follow the colon of a row head directly: A0
// A1 becomes " A0 A1". Four bytes hold the space, two digits and the terminator exactly.
std::string Hex(const uint8_t* p, int n) {
    std::string out;
    char b[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, " %02X", p[i]);
        out += b;
    }
    return out;
}

// The setting reads as first run, number of shots and step, with runs counted from 0: 10:3:5 takes
// 10, 15 and 20. A step of 0 acts as 1, giving 10, 11 and 12.
TEST(ShotDiagnostic, ShootsTheChosenDrawingRunsOfTheGameFrameBuffer) {
    struct Case {
        const char* setting;
        float multiplier;
        std::vector<int> shot;
    };
    const Case cases[] = {
        {"10:3:5", 2, {10, 15, 20}},
        {"10:3:0", 2, {10, 11, 12}},
        {"10:3:5", 1, {}},  // drawn straight into the window: nothing to read
    };
    for (const Case& c : cases) {
        TempDir dir;
        const ChildResult r = InChild(dir, {{"ZP2_SHOT", c.setting}}, [&] {
            *static_cast<int32_t*>(zp2_n64_to_pc(0x80091E74u)) = 77;
            // The 77 stored just before comes back as the t77 in the file names. The next test
            // stores nothing there and finds t0.
            FrameRig rig(32, 24, c.multiplier);
            for (int run = 0; run < 24; ++run) rig.Frame(Tagged(run));
            return 0;
        });
        ASSERT_EQ(r.exitCode, 0) << c.setting << r.err;
        // All 24 possible names are looked for, so a shot of a run that was not chosen fails the
        // case just as a missing one does.
        for (int f = 0; f < 24; ++f) {
            char name[40];
            std::snprintf(name, sizeof name, "shot_%05d_t77.raw", f);
            const bool wanted = std::find(c.shot.begin(), c.shot.end(), f) != c.shot.end();
            EXPECT_EQ(Exists(dir, name), wanted) << c.setting << " x" << c.multiplier << " run " << f;
        }
    }
}

// Pixels in the order read, as the back end gives them.
class PatternApi : public zp2test::RecordingRenderingAPI {
public:
    using RecordingRenderingAPI::RecordingRenderingAPI;
    // The base call comes first so that the read is still logged; the pattern then overwrites
    // three pixels of whatever the base put in the buffer.
    void ReadFramebufferToCPU(int id, uint32_t w, uint32_t h, uint16_t* px) override {
        RecordingRenderingAPI::ReadFramebufferToCPU(id, w, h, px);
        px[0] = 0xFFFF;
        // Red 1, green 2 and blue 3 in five bits each, with the alpha bit lowest. Three different
        // values show up any swap of the channels.
        px[1] = 1 << 11 | 2 << 6 | 3 << 1 | 1;
        px[w * h - 1] = 31 << 1;
    }
};

// The setting takes runs 0 and 1, one with MSAA and one without. They go to separate files, so the
// second shot leaves the first file as it was for the parent to check.
TEST(ShotDiagnostic, WritesSizeThenEightBitRgbOfEachPixelAfterResolvingMsaa) {
    TempDir dir;
    const ChildResult r = InChild(dir, {{"ZP2_SHOT", "0:2:1"}}, [] {
        auto calls = std::make_shared<std::vector<std::string>>();
        PatternApi api{calls};
        zp2test::SizedWindow window{calls};
        Fast::Interpreter in;
        // A window of 2 x 3 doubled by the multiplier gives the 4 x 6 picture expected below.
        // Unequal sides show whether width and height are exchanged.
        in.Init(&window, &api, "t", false, 2, 3, 0, 0, nullptr, nullptr);
        in.SetResolutionMultiplier(2);
        in.SetMsaaLevel(4);
        in.StartFrame();
        // Only the calls made by the run itself are to be searched, so those from Init and the
        // frame start are dropped.
        calls->clear();
        in.Run(reinterpret_cast<const Fast::F3DGfx*>(uintptr_t(Tagged(0))), {});
        // The search wants these two calls next to each other: frame buffer 1 is resolved into 2,
        // and then 2 is read. Reading first would save a picture that the resolve had not yet
        // filled.
        const std::vector<std::string> want{"ResolveMSAAColorBuffer 2 1", "ReadFramebufferToCPU 2 4 6"};
        CHILD_EXPECT(std::search(calls->begin(), calls->end(), want.begin(), want.end()) != calls->end());
        // Without MSAA the game frame buffer itself is read.
        in.SetMsaaLevel(1);
        // A new frame start lets the changed MSAA level take effect before the second run.
        in.StartFrame();
        calls->clear();
        in.Run(reinterpret_cast<const Fast::F3DGfx*>(uintptr_t(Tagged(1))), {});
        CHILD_EXPECT(std::count(calls->begin(), calls->end(), "ReadFramebufferToCPU 1 4 6") == 1);
        CHILD_EXPECT(std::count(calls->begin(), calls->end(), "ResolveMSAAColorBuffer 2 1") == 0);
        return 0;
    });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string shot = dir.Read("shot_00000_t0.raw");
    // Eight bytes of size and three bytes for each of the 24 pixels make 80 bytes.
    ASSERT_EQ(shot.size(), 8u + 4 * 6 * 3);
    // Width 4 and height 6 as 32-bit numbers, lowest byte first. The length is passed because the
    // text holds zero bytes, at the first of which the string would otherwise end.
    EXPECT_EQ(shot.substr(0, 8), std::string("\x04\0\0\0\x06\0\0\0", 8));
    // Five bits widen to eight: 31 becomes FF, and 1, 2 and 3 become 08, 10 and 18. The alpha bit
    // is not written.
    EXPECT_EQ(shot.substr(8, 6), std::string("\xFF\xFF\xFF\x08\x10\x18", 6));
    // The last pixel read is also the last in the file, so the rows are kept in the order the back
    // end gave them.
    EXPECT_EQ(shot.substr(shot.size() - 3), std::string("\0\0\xFF", 3));
}

// Runs count from 1 here. "3" picks run 3, and "-1" dumps every run, leaving the last. "t2.5"
// takes only the first run past 2.5 seconds, which is run 4 at 3 seconds. "a2.5" takes every run
// from there on, so run 5 ends in the dump and run 4 in the previous file. "0" dumps nothing.
TEST(DumpDiagnostic, DumpsTheChosenRuns) {
    struct Case {
        const char* setting;
        std::string dump, previous;
    };
    // Runs 1 to 5 at 0, 1, 2, 3 and 4 seconds, tagged with their number.
    const Case cases[] = {
        {"3", Lines(3), ""},
        {"-1", Lines(5), ""},
        {"t2.5", Lines(4), ""},
        {"a2.5", Lines(5), Lines(4)},
        {"0", "", ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const ChildResult r = InChild(dir, {{"ZP2_DUMP_DL", c.setting}}, [&] {
            FrameRig rig;
            for (uint32_t run = 1; run <= 5; ++run) {
                At(run - 1);
                rig.Frame(Tagged(run));
            }
            return 0;
        });
        ASSERT_EQ(r.exitCode, 0) << c.setting << r.err;
        EXPECT_EQ(dir.Read("dl_dump.txt"), c.dump) << c.setting;
        EXPECT_EQ(dir.Read("dl_dump_prev.txt"), c.previous) << c.setting;
    }
}

TEST(DumpDiagnostic, EveryRunFormIsOnDiskWhileTheRunGoesOn) {
    TempDir dir;
    const ChildResult r = InChild(dir, {{"ZP2_DUMP_DL", "-1"}}, [&] {
        FrameRig rig;
        rig.Frame(Tagged(1));
        // A crash now would leave these lines: nothing waits in a buffer.
        CHILD_EXPECT(dir.Read("dl_dump.txt") == Lines(1));
        // _Exit skips destructors and the flushing of open files, so the child stops as abruptly
        // as a crash would.
        std::_Exit(0);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The list points at one thing of each kind the dump can show, and the whole text is compared. In
// memory the vertices take the first 0x20 bytes of kData, the matrix the 0x40 after them, and the
// image starts at 0x100, so none overlaps another.
TEST(DumpDiagnostic, VerticesMatricesImagesAndMisalignedCallsShowWhatTheyPointAt) {
    TempDir dir;
    const ChildResult r = InChild(dir, {{"ZP2_DUMP_DL", "1"}, {"ZP2_DUMP_TEX", "80410100"}}, [&] {
        // Two vertices, a matrix, and an image of 4,096 counting bytes.
        int16_t* v = static_cast<int16_t*>(zp2_n64_to_pc(kData));
        // Eight halves a vertex: position, flag, texture coordinates and four colour bytes. The
        // dump shows colours byte by byte, so 0x1122 and 0x3344, stored low byte first, come out
        // as 22114433.
        const int16_t vertices[16] = {1, -2, 3, 0x0102, -32, 64, 0x1122, 0x3344, 4, 5, 6, 7, 8, 9, 0, 0};
        std::memcpy(v, vertices, sizeof vertices);
        auto* m = static_cast<uint32_t*>(zp2_n64_to_pc(kData + 0x20));
        std::memset(m, 0, 64);
        // The first eight words hold the whole parts of the 16 elements, two to a word, and the
        // next eight the fractions. Word 8 therefore completes word 0: 1 + 0.5 is 1.500 and -1 +
        // 0.25 is -0.750.
        m[0] = 0x0001FFFFu;  // 1 and -1
        m[8] = 0x80004000u;  // + 0.5 and + 0.25
        auto* image = static_cast<uint8_t*>(zp2_n64_to_pc(kData + 0x100));
        for (int i = 0; i < 4096; ++i) image[i] = uint8_t(i);
        // A call whose target, misaligned, lies 12 bytes before unmapped memory;
        // the page is no memory the game has, so the call runs nothing.
        auto* pages = static_cast<uint8_t*>(
            mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0));
        // MAP_32BIT keeps the address within 32 bits, so the eight digits of a row head show all
        // of it.
        CHILD_EXPECT(pages != MAP_FAILED);
        // Any read past the first page now faults, so a dump that did not stop at the page's end
        // would kill the child.
        mprotect(pages + 4096, 4096, PROT_NONE);
        for (int i = 0; i < 48; ++i) pages[4096 - 48 + i] = uint8_t(0xA0 + i);
        const Fast::F3DGfx end{0xDF000000u, 0};
        // The end command overwrites the first 8 of the last 16 bytes. Hex reads the expected rows
        // from memory, so they include it.
        std::memcpy(pages + 4096 - 16, &end, 8);
        FrameRig rig;
        // Segment 6 starts at the first page, so the call to 0x06000FF4 lands at offset 4084, 12
        // bytes before the closed page.
        rig.in.mSegmentPointers[6] = uintptr_t(pages);
        DisplayList l(kHostOrder);
        // These are commands 0 to 4, and End adds 5; the numbers passed to cmd below follow this
        // order. The last Vtx points at address 0, for which the dump prints the address but no
        // vertex.
        l.Vtx(kData, 2).Mtx(kData + 0x20).SetTImg(0, 2, 32, kData + 0x100).Dl(0x06000FF4u).Vtx(0, 1);
        const auto* list = reinterpret_cast<const Fast::F3DGfx*>(uintptr_t(l.End().Place(kList).Host()));
        rig.Frame(list);
        rig.Frame(list);  // closes the dump
        char row[64];
        auto rowHead = [&](int offset) {
            std::snprintf(row, sizeof row, "        %08X:", uint32_t(uintptr_t(pages + offset)));
            return std::string(row) + Hex(pages + offset, 16) + "\n";
        };
        // The words are taken from the list itself, so the expected text holds whatever the list
        // builder encoded.
        auto cmd = [&](int k, int indent) {
            std::snprintf(row, sizeof row, "%*s%08X %08X\n", indent, "", list[k].w0, list[k].w1);
            return std::string(row);
        };
        std::string mtx = "        mtx @N64 80410020: 1.500 -0.750";
        for (int i = 2; i < 16; ++i) mtx += " 0.000";
        // The call's target is rounded down to 4080, and the rows start 32 bytes before that, at
        // 4048. Command 4 follows at the same indent, because the call runs nothing.
        const std::string want = cmd(0, 2) + "        vtx @N64 80410000\n" +
                                 "        vtx 1 -2 3 f0102 st -32 64 rgba 22114433\n" +
                                 "        vtx 4 5 6 f0007 st 8 9 rgba 00000000\n" + cmd(1, 2) + mtx + "\n" +
                                 "        MTX AS-IS modelview\n" + cmd(2, 2) + "        img @N64 80410100:" + Hex(image, 16) + "\n" + cmd(3, 2) + rowHead(4096 - 48) +
                                 rowHead(4096 - 32) + rowHead(4096 - 16) + cmd(4, 2) +
                                 "        vtx @N64 00000000\n" + cmd(5, 2);
        const std::string got = dir.Read("dl_dump.txt");
        // The child's error output reaches the parent as r.err, so a mismatch shows both texts in
        // full.
        if (got != want) std::fprintf(stderr, "got:\n%swanted:\n%s", got.c_str(), want.c_str());
        CHILD_EXPECT(got == want);
        const std::string tex = dir.Read("tex_dump.bin");
        CHILD_EXPECT(tex.size() == 4096 && std::memcmp(tex.data(), image, 4096) == 0);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(AuditDiagnostic, WritesItsFilesAfterEverySixtiethDrawingRunInByteOrder) {
    TempDir dir;
    const ChildResult r = InChild(dir, {{"ZP2_AUDIT", "1"}}, [&] {
        FrameRig rig;
        const uint32_t list = Tagged(0);
        auto* at = zp2_n64_to_pc(0x80410000u);
        // The first note for a kind and address stays and a later one is dropped. The same address
        // under another kind is an entry of its own, which is why the vertices line appears beside
        // the matrix line.
        zp2_audit_note(1, at, 0x80400008u, "first");
        zp2_audit_note(1, at, 0x80400010u, "second, ignored");
        zp2_audit_note(0, at, 0, "vertices here too");
        // Stored before "B state" but expected after it, since capital B comes before small b in
        // byte order.
        g_zp2_audit_states["b state"] = {3, 0x80410000u, 0, 0x80400000u};
        g_zp2_audit_states["B state"] = {1, 0, 0x80410010u, 0x80400008u};
        // These are 59 drawing runs. The record-only run after them must not count as the 60th, so
        // the files appear only with the run after that.
        for (int run = 1; run < 60; ++run) rig.Frame(list);
        rig.Frame(list, 1);  // a record-only run is not a drawing run
        CHILD_EXPECT(!Exists(dir, "zp2_audit_states.txt"));
        rig.Frame(list);
        CHILD_EXPECT(dir.Read("zp2_audit_states.txt") ==
                     "B state | tris 1 tex 00000000 80410010 cmd 80400008\n"
                     "b state | tris 3 tex 80410000 00000000 cmd 80400000\n");
        CHILD_EXPECT(dir.Read("zp2_audit_data.txt") ==
                     "vertices N64 80410000 (cmd at 00000000): vertices here too\n"
                     "matrix N64 80410000 (cmd at 80400008): first\n");
        // A local's address lies outside the N64 memory, so the note is printed as heap, with the
        // low 32 bits of the host address.
        int stack;
        zp2_audit_note(3, &stack, 0x80400020u, "a texture off the stack");
        // Runs 61 to 119 leave the files of run 60 untouched, so the new note shows up only after
        // run 120.
        for (int run = 61; run < 120; ++run) rig.Frame(list);
        CHILD_EXPECT(dir.Read("zp2_audit_data.txt").find("texture") == std::string::npos);
        rig.Frame(list);
        char heap[96];
        std::snprintf(heap, sizeof heap, "texture heap %08X (cmd at 80400020): a texture off the stack\n",
                      uint32_t(uintptr_t(&stack)));
        CHILD_EXPECT(dir.Read("zp2_audit_data.txt").find(heap) != std::string::npos);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(AuditDiagnostic, NotesAreCutTo255Characters) {
    TempDir dir;
    const ChildResult r = InChild(dir, {}, [] {
        // The text before the note takes 40 characters, so 215 of the 400 x's are left in the 255.
        const std::string text(400, 'x');
        zp2_audit_note(4, zp2_n64_to_pc(0x80410000u), 0, text.c_str());
        CHILD_EXPECT(g_zp2_audit_data.size() == 1);
        const std::string& note = g_zp2_audit_data.begin()->second;
        CHILD_EXPECT(note.size() == 255);
        CHILD_EXPECT(note.rfind("palette N64 80410000 (cmd at 00000000): xxx", 0) == 0);
        // The kind sits in the low 8 bits and the address above it, 0x8041000004 here. That needs
        // 40 bits, hence the widening before the shift. Sorted by this key, entries go by address
        // first and by kind second.
        CHILD_EXPECT(g_zp2_audit_data.begin()->first == (4u | uint64_t(0x80410000u) << 8));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The first key is left out of run 9 only. Run 10 sees it return after a gap of one run, and the
// event keeps run 8 as the last good list and run 9 as the bad one.
TEST(WatchDiagnostic, ReportsAKeyDrawnAgainAfterAGapWithItsRingFiles) {
    TempDir dir;
    const ChildResult r = InChild(dir, {{"ZP2_WATCH", "0"}}, [&] {
        FrameRig rig;
        for (uint32_t run = 0; run <= 10; ++run) {
            // The keys are entered anew before each run. A run has to use them up, or the key
            // would still be there in run 9 and no gap would be seen.
            if (run != 9) g_zp2_watch_now[0x80410000u] = 1;
            g_zp2_watch_now[0x80420000u] = 1;  // always drawn: never reported
            rig.Frame(Tagged(run));
        }
        return 0;
    });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(dir.Read("watch_events.txt"), "00 frame 10: drawn again after missing: 80410000(gap 1)\n");
    EXPECT_EQ(dir.Read("watch_00_good.txt"), "frame 8\n" + Lines(8));
    EXPECT_EQ(dir.Read("watch_00_bad.txt"), "frame 9\n" + Lines(9));
    EXPECT_EQ(dir.Read("dl_ring_4.txt"), "frame 10\n" + Lines(10)) << "ring file of run 10 mod 6";
}

TEST(WatchDiagnostic, WritesAtMostFortyEventsAndWaitsForItsDelay) {
    TempDir dir;
    const ChildResult r = InChild(dir, {{"ZP2_WATCH", "2.5"}}, [&] {
        FrameRig rig;
        // Key k is missing only in run k: from run 10 on every run reports the key before.
        for (uint32_t run = 0; run < 60; ++run) {
            // Up to run 11 the clock stands below the 2.5 second delay, so the gaps that end in
            // runs 10 and 11 go unreported.
            At(run < 12 ? 1.0 : 4.0);
            for (uint32_t k = 0; k < 60; ++k)
                if (k != run || run < 9) g_zp2_watch_now[0x80500000u + k * 16] = 1;
            rig.Frame(Tagged(run));
        }
        return 0;
    });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string events = dir.Read("watch_events.txt");
    // Runs 12 to 59 would make 48 events, of which the first 40 are written, numbered 00 to 39.
    EXPECT_EQ(std::count(events.begin(), events.end(), '\n'), 40);
    // Run 12 reports key 11, whose address is 0x80500000 + 11 * 16 = 0x805000B0.
    EXPECT_EQ(events.rfind("00 frame 12: drawn again after missing: 805000B0(gap 1)\n", 0), 0u) << events;
    EXPECT_NE(events.find("39 frame 51:"), std::string::npos) << events;
}

TEST(CrashPrint, NamesEveryLevelOfTheCallStack) {
    const ChildResult r = zp2test::RunInChild([] {
        zp2_install_crash_handler();
        static auto crash = [](Fast::F3DGfx**) -> bool { return std::raise(SIGSEGV) != 0; };
        // 0xE7 is the opcode of PipeSync, so the innermost list crashes at its second command. The
        // handler table is changed in the child only.
        Fast::rdpHandlers[0xE7].handler = crash;
        DisplayList c(kHostOrder);
        // Three nested lists: the one at 80400000 calls 80401000, which calls 80402000. The
        // innermost line names the crashing command at 80402008. The outer lines name the command
        // after each call: the call at 80401008 shows as 80401010, and the one at 80400000 as
        // 80400008.
        c.Noop().PipeSync().End().Place(0x80402000u);
        DisplayList b(kHostOrder);
        b.Noop().Dl(0x80402000u).End().Place(0x80401000u);
        DisplayList a(kHostOrder);
        const uint32_t top = a.Dl(0x80401000u).End().Place(0x80400000u).Host();
        FrameRig rig;
        rig.Frame(top);
        return 0;
    });
    // The child's own return would give 0, so 3 shows that the run was cut short by the crash.
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("    called from N64 80402008: E7000000 00000000\n"
                         "    called from N64 80401010: DF000000 00000000\n"
                         "    called from N64 80400008: DF000000 00000000\n"),
              std::string::npos)
        << r.err;
}

}  // namespace
