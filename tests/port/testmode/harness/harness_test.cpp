// The harness end to end. Each case runs in a child, since the mode and the
// switches are decided once per process; children that finish a run end
// through the harness's own exit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "port/log/log.h"
#include "port/lowmem/lowmem.h"
#include "port/romdata/romdata.h"
#include "port/romdata/tables.h"
#include "port/testmode/recording.h"
#include "port/testmode/retrace_hooks.h"
#include "port/testmode/testmode.h"
#include "tests/support/child_process.h"

namespace {

using ::testing::HasSubstr;
using zp2test::ChildOptions;
using zp2test::RunInChild;
using zp2test::TempDir;

ChildOptions Env(std::vector<std::pair<std::string, std::string>> env, const std::string& dir = "") {
    ChildOptions o;
    o.env = std::move(env);
    o.workDir = dir;
    return o;
}

// The ten reads: four alike in the middle.
void ReadNumber(int i, uint8_t* pads) {
    // Indices 3 to 6 share the tag 9, so a recording must fold them into one run of four.
    static const int kTags[10] = {1, 2, 3, 9, 9, 9, 9, 4, 5, 6};
    std::memset(pads, 0, 24);
    pads[0] = uint8_t(kTags[i]);
    pads[2] = uint8_t(kTags[i] * 5);
    // Each port takes six bytes, and this is byte 4 of the second port, the same byte that marks
    // an absent port in the idle run below.
    pads[6 + 4] = 8;
}

// Writes one read as 48 hexadecimal digits and a newline, so a child's standard output can be
// compared as text with what the parent expects.
std::string Hex(const uint8_t* p) {
    std::string s;
    char b[4];
    for (int i = 0; i < 24; ++i) {
        std::snprintf(b, sizeof b, "%02X", p[i]);
        s += b;
    }
    return s + "\n";
}

// A 32-bit word of game memory by N64 address.
uint32_t* GameWord(uint32_t n64) { return static_cast<uint32_t*>(zp2_n64_to_pc(n64)); }

// One child records ten reads, the parent checks the file, and two more children replay it,
// unpaced and paced. Each child returns its own non-zero code for a failed check, so exit code 0
// means the harness itself ended the run.
TEST(Harness, RecordingThenReplayInAFreshProcess) {
    TempDir dir;
    const std::string rec = dir.File("run.zp2r");
    auto r = RunInChild(
        [] {
            if (zp2_test_mode() != 2) return 10;
            // A port count of 0 is passed through but not kept. The first non-zero count, 2,
            // sticks, so the later 3 is answered with 2.
            if (zp2_test_ports(0) != 0 || zp2_test_ports(2) != 2 || zp2_test_ports(3) != 2) return 11;
            // The first rumble answer sticks as well: after 1, a 0 still gives 1.
            if (zp2_test_rumble(1) != 1 || zp2_test_rumble(0) != 1) return 12;
            uint8_t pads[24];
            if (zp2_test_replay(pads) != 0) return 13;  // recording reads the real pads
            for (int i = 0; i < 10; ++i) {
                ReadNumber(i, pads);
                zp2_test_read_done(pads);
            }
            // Retraces 1 to 119 must return normally; only the 120th reaches the limit set in
            // ZP2_RECORD_RETRACES.
            for (uint32_t n = 1; n < 120; ++n) zp2_test_retrace(n, 0);
            zp2_test_retrace(120, 0);
            return 14;  // not reached: the limit ends the run
        },
        Env({{"ZP2_RECORD", rec}, {"ZP2_RECORD_RETRACES", "120"}}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("[zp2] test mode: recording to " + rec + "\n"));
    EXPECT_THAT(r.err, HasSubstr("[zp2] test mode: recording finished after 10 reads, 120 retraces (0 forced)\n"));

    Zp2RecHeader h;
    std::vector<Zp2Run> runs;
    ASSERT_TRUE(Zp2ReadRecording(rec.c_str(), h, runs));
    EXPECT_EQ(h.ports, 2u);
    EXPECT_EQ(h.rumble, 1u);
    std::vector<uint32_t> counts;
    for (const Zp2Run& run : runs) counts.push_back(run.count);
    // Seven runs stand for the ten reads: 1+1+1+4+1+1+1.
    EXPECT_EQ(counts, (std::vector<uint32_t>{1, 1, 1, 4, 1, 1, 1}));

    std::string want;
    uint8_t pads[24];
    for (int i = 0; i < 10; ++i) {
        ReadNumber(i, pads);
        want += Hex(pads);
    }
    // Pacing changes the reported mode from 1 to 2, but the reads must come back the same.
    for (bool paced : {false, true}) {
        std::vector<std::pair<std::string, std::string>> env = {{"ZP2_REPLAY", rec}};
        if (paced) env.push_back({"ZP2_TEST_PACED", "1"});
        auto p = RunInChild(
            [paced] {
                if (zp2_test_mode() != (paced ? 2 : 1)) return 20;
                // In a replay the recorded values win over the arguments: 4 ports are answered
                // with 2, and rumble 0 with 1.
                if (zp2_test_ports(4) != 2 || zp2_test_rumble(0) != 1) return 21;
                uint8_t got[24];
                // Ten reads are printed and the eleventh call does not return, so the harness's
                // exit must still let the ten buffered lines reach standard output.
                for (int i = 0; i < 11; ++i) {
                    if (zp2_test_replay(got) != 1) return 22;
                    std::fputs(Hex(got).c_str(), stdout);
                    zp2_test_read_done(got);
                }
                return 23;  // not reached: the eleventh read ends the replay
            },
            Env(env));
        ASSERT_EQ(p.exitCode, 0) << p.err;
        EXPECT_EQ(p.out, want);
        EXPECT_THAT(p.err, HasSubstr("[zp2] test mode: replaying " + rec + " (10 reads, 2 port(s))" +
                                     (paced ? " (paced)" : "") + "\n"));
        EXPECT_THAT(p.err, HasSubstr("[zp2] test mode: replay finished after 10 reads, 0 retraces (0 forced)\n"));
    }
}

// The header on disk as it stands: magic, version, ports, rumble.
std::vector<uint32_t> HeaderOnDisk(const std::string& path) {
    // Filled with a value that no expected header holds, so a missing or short file cannot pass as
    // a match.
    std::vector<uint32_t> h(4, 0xFFFFFFFF);
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        if (std::fread(h.data(), 4, 4, f) != 4) h.assign(4, 0xFFFFFFFF);
        std::fclose(f);
    }
    return h;
}

TEST(Harness, HeaderIsOnDiskOnceThePortsAndRumbleAreStored) {
    TempDir dir;
    const std::string rec = dir.File("h.zp2r");
    auto r = RunInChild(
        [&rec] {
            uint32_t magic;
            // Copying the four letters gives the word that fread yields for the same bytes,
            // whatever the byte order.
            std::memcpy(&magic, "ZP2R", 4);
            zp2_test_ports(3);
            CHILD_EXPECT(HeaderOnDisk(rec) == (std::vector<uint32_t>{magic, 1, 3, 0}));  // rumble not known: 0
            zp2_test_rumble(1);
            CHILD_EXPECT(HeaderOnDisk(rec) == (std::vector<uint32_t>{magic, 1, 3, 1}));
            uint8_t pads[24] = {7};
            zp2_test_read_done(pads);
            // Equal reads only lengthen the run in progress. The differing read after them closes
            // it with a count of 2 and starts another run.
            zp2_test_read_done(pads);
            uint8_t other[24] = {8};
            zp2_test_read_done(other);  // the first run is written; the header stays
            CHILD_EXPECT(HeaderOnDisk(rec) == (std::vector<uint32_t>{magic, 1, 3, 1}));
            Zp2RecHeader h;
            std::vector<Zp2Run> runs;
            CHILD_EXPECT(Zp2ReadRecording(rec.c_str(), h, runs));
            // Only the closed run is in the file at this point; the run begun by the third read is
            // still open.
            CHILD_EXPECT_EQ(runs.size(), 1);
            CHILD_EXPECT_EQ(runs[0].count, 2);
            return 0;
        },
        Env({{"ZP2_RECORD", rec}}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Harness, QuickExitCompletesARecording) {
    TempDir dir;
    const std::string rec = dir.File("q.zp2r");
    auto r = RunInChild(
        [] {
            uint8_t pads[24] = {};
            zp2_test_read_done(pads);
            zp2_test_read_done(pads);
            // The two equal reads are still an open run here. quick_exit skips the atexit handlers
            // and static destructors, so the recording has to be completed without them.
            std::quick_exit(0);
            return 1;
        },
        Env({{"ZP2_RECORD", rec}}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Zp2RecHeader h;
    std::vector<Zp2Run> runs;
    ASSERT_TRUE(Zp2ReadRecording(rec.c_str(), h, runs));
    EXPECT_EQ(h.ports, 0u);
    EXPECT_EQ(h.rumble, 0u);  // never reported: written as off
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].count, 2u);
}

TEST(Harness, BadShortOrMissingRecordingsEndWithTwo) {
    TempDir dir;
    Zp2RecHeader h;
    // A default header is already valid, so each bad file below differs from a good one in just
    // one respect.
    std::string header(reinterpret_cast<const char*>(&h), 16);
    dir.Write("magic", "ZP2Q" + header.substr(4));
    dir.Write("short", header.substr(0, 12));
    std::string v = header;
    // Byte 4 is the low byte of the version word that follows the magic, so version 1 becomes 7.
    v[4] = 7;
    dir.Write("version", v);
    for (const char* name : {"magic", "short", "version", "missing"}) {
        const std::string path = dir.File(name);
        // Adding 10 keeps the modes 0 to 2 apart from the harness's own exit code 2: a recording
        // wrongly accepted would end with 10 or more.
        auto r = RunInChild([] { return zp2_test_mode() + 10; }, Env({{"ZP2_REPLAY", path}}));
        EXPECT_EQ(r.exitCode, 2) << name;
        EXPECT_THAT(r.err, HasSubstr("[zp2] test mode: " + path + " is not a recording\n")) << name;
    }
    // A trailing partial run is left out.
    Zp2Run run;
    run.count = 2;
    run.pads[1] = 0x42;
    // A whole run takes 28 bytes, four for the count and 24 for the pads. The ten bytes after it
    // are too few for another.
    dir.Write("partial", header + std::string(reinterpret_cast<const char*>(&run), 28) + "0123456789");
    auto r = RunInChild(
        [] {
            uint8_t pads[24];
            // The single run serves two reads and the third call ends the replay with exit code 0.
            // No read is reported as done here, so the replay call alone moves through the
            // recording.
            for (int i = 0; i < 3; ++i)
                if (zp2_test_replay(pads) != 1 || pads[1] != 0x42) return 30 + i;
            return 40;
        },
        Env({{"ZP2_REPLAY", dir.File("partial")}}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("(2 reads, 0 port(s))"));
}

TEST(Harness, RecordingThatCannotBeWrittenEndsWithTwo) {
    TempDir dir;
    const std::string path = dir.File("no/such/folder/run.zp2r");
    // The file is opened as soon as the mode is asked for, so a path in a folder that does not
    // exist fails before any read.
    auto r = RunInChild([] { return zp2_test_mode() + 10; }, Env({{"ZP2_RECORD", path}}));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr("[zp2] test mode: cannot write " + path + "\n"));
}

TEST(Harness, IdleRunOfSixHundredRetraces) {
    auto r = RunInChild(
        [] {
            // An idle run reports one port and no rumble whatever the arguments say.
            if (zp2_test_mode() != 1 || zp2_test_ports(4) != 1 || zp2_test_rumble(1) != 0) return 10;
            uint8_t pads[24];
            // Filled with junk first, so a byte that the replay leaves unwritten fails the
            // comparison.
            std::memset(pads, 0x77, sizeof pads);
            uint8_t want[24] = {};
            want[10] = want[16] = want[22] = 8;  // ports 2 to 4 absent
            for (uint32_t n = 1; n <= 600; ++n) {
                if (zp2_test_replay(pads) != 1 || std::memcmp(pads, want, 24) != 0) return 11;
                zp2_test_read_done(pads);
                // Every hundredth retrace is marked as forced, which makes the 6 in the closing
                // line. The call for retrace 600 ends the run, so the return after the loop is not
                // reached.
                zp2_test_retrace(n, n % 100 == 0);
            }
            return 12;
        },
        Env({{"ZP2_REPLAY", "idle:600"}}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("[zp2] test mode: no input for 600 retraces\n"));
    EXPECT_THAT(r.err,
                HasSubstr("[zp2] test mode: idle replay finished after 600 reads, 600 retraces (6 forced)\n"));
}

// A length that is no whole number above 0 would be a run without end.
TEST(Harness, IdleRunsWithoutALengthAreBadRecordings) {
    // In turn: zero, a letter, nothing at all, digits with a tail, a sign, and zeros only.
    for (const char* value : {"idle:0", "idle:x", "idle:", "idle:12x", "idle:-5", "idle:000"}) {
        auto r = RunInChild([] { return zp2_test_mode() + 10; }, Env({{"ZP2_REPLAY", value}}));
        EXPECT_EQ(r.exitCode, 2) << value;
        EXPECT_THAT(r.err, HasSubstr(std::string("[zp2] test mode: ") + value + " is not a recording\n")) << value;
        EXPECT_THAT(r.err, ::testing::Not(HasSubstr("no input for"))) << value;
    }
    // Leading zeros and lengths past 32 bits are still lengths.
    for (const char* value : {"idle:007", "idle:99999999999999999999999"}) {
        auto r = RunInChild([] { return zp2_test_mode() + 10; }, Env({{"ZP2_REPLAY", value}}));
        // 11 is mode 1 plus 10, so the value was accepted. The longer one does not fit in 64 bits
        // either, and must not wrap to a small length or be refused.
        EXPECT_EQ(r.exitCode, 11) << value << ": " << r.err;
    }
}

TEST(Harness, NormalPlayLeavesEverythingAlone) {
    auto r = RunInChild([] {
        uint8_t pads[24] = {};
        // With no switches set, each call hands its argument straight back.
        if (zp2_test_mode() != 0 || zp2_test_ports(3) != 3 || zp2_test_rumble(1) != 1) return 10;
        if (zp2_test_replay(pads) != 0) return 11;
        zp2_test_read_done(pads);
        // A high retrace number with the forced mark must neither end the process nor print a
        // line.
        zp2_test_retrace(100000, 1);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// Pointers that differ from run to run: into the game-thread stacks and into
// the executable.
void PlantRunPointers() {
    // The process number varies the pointers between children. The largest stack offset is 0x1000
    // + 4095 * 16 = 0x10FF0, well inside the range of 0x1100000 bytes.
    uint64_t stacks = zp2_low_reserve(kZp2LowStacks);
    *GameWord(0x8016C2C4) = uint32_t(stacks + 0x1000 + uint32_t(getpid() % 4096) * 16);
    *GameWord(0x8016C2C8) = uint32_t(uintptr_t(&PlantRunPointers)) + uint32_t(getpid() % 64) * 4;
    *GameWord(0x801A3010) = uint32_t(uintptr_t(&PlantRunPointers) & 0x7FFFFFFF);  // top bit cleared
}

TEST(Harness, FingerprintIgnoresRunPointersAndCatchesTheRest) {
    auto r = RunInChild([] {
        const uint64_t stacks = zp2_low_reserve(kZp2LowStacks);
        if (stacks == 0) return 9;
        uint32_t* w = GameWord(0x8016C2D0);
        const uint32_t keep = *w;
        // The reference is taken with the word untouched. A pointer that is left out must hash
        // just like this starting value.
        const uint64_t base = zp2_test_ram_hash();
        // The heap can start over the stacks' usual place, which moves them
        // to 0x10000000: just past them then reads, with its top bit set, as
        // a pointer into the executable, and is left out too.
        const bool pastCounts = ((stacks + 0x1100000) | 0x80000000) - 0x90000000 >= (32u << 20);
        // The first two values are the first and last byte of the stacks, and the third is the
        // byte just past them. With the stacks at 0x10000000 that is 0x11100000, or 0x91100000
        // with the top bit set: 17 MiB into the 32 MiB window from 0x90000000, so it is left out.
        // At 0x8A000000 it falls below the window and counts. The last two values are plain data
        // and an N64 address, which must both count.
        struct Case {
            uint64_t value;
            bool counts;
        } cases[] = {
            {stacks, false},     {stacks + 0x10FFFFF, false},             {stacks + 0x1100000, pastCounts},
            {0x90001000, false}, {uintptr_t(&zp2_test_mode), false},      {0x10001000, false},
            {0x7E345678, true},  {0x8016C2C4, true},
        };
        int i = 0;
        for (const Case& c : cases) {
            *w = uint32_t(c.value);
            // The exit code names the failing case: 10 for the first, 17 for the last.
            if ((zp2_test_ram_hash() != base) != c.counts) return 10 + i;
            ++i;
        }
        *w = keep;
        // With the word restored the hash must return to the reference, so it depends on memory
        // alone and not on earlier calls.
        return zp2_test_ram_hash() == base ? 0 : 30;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Runs 0 and 1 differ only in their planted pointers and must match; run 2 also changes one word
// of plain data and must not.
TEST(Harness, TwoReplaysGiveTheSameFingerprints) {
    std::string files[3];
    for (int run = 0; run < 3; ++run) {
        TempDir dir;
        auto r = RunInChild(
            [run] {
                PlantRunPointers();
                if (run == 2) *GameWord(0x80400000) = 5;  // a real difference
                uint8_t pads[24];
                for (uint32_t n = 1; n < 10; ++n) {
                    zp2_test_replay(pads);
                    zp2_test_read_done(pads);
                    // Only retrace 2 is forced, which gives the "forced 1" in the file's last
                    // line.
                    zp2_test_retrace(n, n == 2);
                }
                return 1;  // not reached: retrace 3 ends the run
            },
            Env({{"ZP2_REPLAY", "idle:3"}, {"ZP2_FINGERPRINT", dir.File("fp.txt")}}));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Read now, because the folder goes away at the end of each pass.
        files[run] = dir.Read("fp.txt");
    }
    EXPECT_EQ(files[0], files[1]);
    EXPECT_NE(files[0], files[2]);
    unsigned a, b;
    char hash[17];
    ASSERT_EQ(std::sscanf(files[0].c_str(), "%u %u %16[0-9A-F]\n", &a, &b, hash), 3) << files[0];
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 0u);
    size_t second = files[0].find('\n') + 1;
    EXPECT_EQ(files[0].substr(second, 4), "1 1 ");
    // A line is "0 0 ", 16 digits and a newline, 21 characters in all, so the third line starts at
    // 2 * 21 and its hash four characters later.
    EXPECT_EQ(files[0].substr(2 * 21), "2 2 " + files[0].substr(2 * 21 + 4, 16) + "\nend 3 3 forced 1\n")
        << files[0];
}

TEST(Harness, NoPoolLeavesOutTheGameHeap) {
    auto r = RunInChild(
        [] {
            const uint64_t base = zp2_test_ram_hash();
            *GameWord(0x801A3000) = 1;
            *GameWord(0x803DA3FC) = 1;
            // The first and last words of the heap, 0x801A3000 and 0x803DA3FC, leave the hash as
            // it was. The word at 0x803DA400 is the first one past it and must count.
            if (zp2_test_ram_hash() != base) return 10;
            *GameWord(0x803DA400) = 1;
            if (zp2_test_ram_hash() == base) return 11;
            return 0;
        },
        Env({{"ZP2_FP_NOPOOL", "1"}}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Reads the bytes as words in the machine's own order; one to three bytes left over at the end are
// dropped.
std::vector<uint32_t> Words(const std::string& bytes) {
    std::vector<uint32_t> w(bytes.size() / 4);
    std::memcpy(w.data(), bytes.data(), w.size() * 4);
    return w;
}

// Index of the word holding N64 address n64 in a dump.
size_t DumpIndex(uint32_t n64) {
    // Each segment in a dump is its start address, its end address and then its words. The word 8
    // bytes into the first segment is therefore at 0 + 2 + 8 / 4 = 4.
    size_t at = 0;
    for (uint32_t i = 0; i < zp2_data_seg_count; ++i) {
        const Zp2DataSeg& s = zp2_data_segs[i];
        if (n64 >= s.n64Start && n64 < s.n64End) return at + 2 + (n64 - s.n64Start) / 4;
        at += 2 + (s.n64End - s.n64Start) / 4;
    }
    // An address outside all segments gives 0, which is the first segment's start address and not
    // a data word, so callers must pass an address that a segment holds.
    return 0;
}

TEST(Harness, DumpsAtTheChosenReadsOnly) {
    for (bool n64 : {false, true}) {
        TempDir dir;
        // "30:2" means two dumps from read 30 on, counted from 0. The idle length is far out of
        // reach, so the child returns by itself.
        std::vector<std::pair<std::string, std::string>> env = {{"ZP2_REPLAY", "idle:4000000000"}, {"ZP2_FP_DUMP", "30:2"}};
        if (n64) env.push_back({"ZP2_FP_DUMP_N64", "1"});
        auto r = RunInChild(
            [] {
                *GameWord(0x8016C2C4) = uint32_t(zp2_low_reserve(kZp2LowStacks) + 64);
                *GameWord(0x8016C2C8) = uint32_t(uintptr_t(GameWord(0x8016C2D4)));
                *GameWord(0x8016C2CC) = 0x00C0FFEE;
                // Three neighbouring words now hold a pointer into the stacks, a PC pointer to a
                // game word and a plain number, one for each way a dump can treat a word.
                uint8_t pads[24];
                for (int i = 0; i < 40; ++i) {
                    zp2_test_replay(pads);
                    zp2_test_read_done(pads);
                }
                return 0;
            },
            Env(env, dir.path()));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Reads 29 and 32 are the neighbours of the chosen pair, and 0 and 39 the ends of the
        // loop.
        for (int read : {0, 29, 32, 39}) EXPECT_EQ(access(dir.File("fp_dump_" + std::to_string(read) + ".bin").c_str(), F_OK), -1);
        for (int read : {30, 31}) {
            std::vector<uint32_t> w = Words(dir.Read("fp_dump_" + std::to_string(read) + ".bin"));
            size_t want = 0;
            for (uint32_t i = 0; i < zp2_data_seg_count; ++i) {
                const Zp2DataSeg& s = zp2_data_segs[i];
                // Makes sure both address words exist before they are read.
                ASSERT_GT(w.size(), want + 1);
                EXPECT_EQ(w[want], s.n64Start) << i;
                EXPECT_EQ(w[want + 1], s.n64End) << i;
                want += 2 + (s.n64End - s.n64Start) / 4;
            }
            // Nothing may follow the last segment.
            ASSERT_EQ(w.size(), want);
            // This is the parent's own reservation, so the comparison needs the stacks at the same
            // address in parent and child.
            const uint64_t stacks = zp2_low_reserve(kZp2LowStacks);
            // By default both pointers are written as 0. With ZP2_FP_DUMP_N64 the stack pointer
            // stays as it is and the pointer to a game word becomes that word's N64 address.
            EXPECT_EQ(w[DumpIndex(0x8016C2C4)], n64 ? uint32_t(stacks + 64) : 0u);
            EXPECT_EQ(w[DumpIndex(0x8016C2C8)], n64 ? 0x8016C2D4u : 0u);
            EXPECT_EQ(w[DumpIndex(0x8016C2CC)], 0x00C0FFEEu);
        }
    }
}

TEST(Harness, WatchedVariables) {
    auto r = RunInChild(
        [] {
            *GameWord(0x80092CB0) = 0xABCD;
            uint8_t pads[24];
            // Reads 0 to 130 take in the regular lines at 60 and 120, as asked for by "/60".
            for (int i = 0; i <= 130; ++i) {
                // A change between the regular lines must give a line of its own, at read 5.
                if (i == 5) *GameWord(0x8016C2C4) = 7;
                zp2_test_replay(pads);
                zp2_test_read_done(pads);
            }
            return 0;
        },
        Env({{"ZP2_REPLAY", "idle:4000000000"}, {"ZP2_VARLOG", "8016C2C4,80092CB0/60"}, {"ZP2_HWWATCH", "1"}}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string vars;
    for (size_t at = r.err.find("[zp2] vars"); at != std::string::npos; at = r.err.find("[zp2] vars", at + 1))
        vars += r.err.substr(at, r.err.find('\n', at) + 1 - at);
    EXPECT_EQ(vars,
              "[zp2] vars at read 0: 00000000 0000ABCD\n"
              "[zp2] vars at read 5: 00000007 0000ABCD\n"
              "[zp2] vars at read 60: 00000007 0000ABCD\n"
              "[zp2] vars at read 120: 00000007 0000ABCD\n");
    std::string note = "[zp2] ZP2_HWWATCH is Windows only (on Linux: gdb watch)\n";
    EXPECT_THAT(r.err, HasSubstr(note));
    // The first and last match being the same place shows that the note came once, not at each of
    // the 131 reads.
    EXPECT_EQ(r.err.find(note), r.err.rfind(note));
}

// Fills the stack below its caller with a pattern.
__attribute__((noinline)) void Dirty() {
    // 32 KiB reaches deeper than the 20 KiB that ScrubbedBelow looks at.
    char fill[32768];
    std::memset(fill, 0xAA, sizeof fill);
    // Tells the compiler that the buffer is used, so the memset cannot be dropped as a dead store.
    asm volatile("" : : "r"(fill) : "memory");
}

// Whether the stack 4 to 20 KiB below this frame reads as zero.
__attribute__((noinline)) int ScrubbedBelow() {
    char here;
    asm volatile("" : : "r"(&here) : "memory");
    // The pattern goes in first, so zeros found afterwards can only come from the scrub.
    Dirty();
    zp2_test_scrub();
    const uintptr_t top = reinterpret_cast<uintptr_t>(&here);
    // The nearest 4 KiB are left out, since this frame and the calls it makes use them.
    for (uintptr_t off = 4096; off < 20480; ++off)
        if (*reinterpret_cast<const volatile char*>(top - off) != 0) return 0;
    return 1;
}

TEST(Harness, ScrubClearsTheStackOnlyInTestMode) {
    auto test = RunInChild([] { return ScrubbedBelow(); }, Env({{"ZP2_REPLAY", "idle:4000000000"}}));
    // The exit code is the answer of ScrubbedBelow, so 1 is the pass here, and 0 is the pass in
    // normal play.
    EXPECT_EQ(test.exitCode, 1) << test.err;
    auto normal = RunInChild([] { return ScrubbedBelow(); });
    EXPECT_EQ(normal.exitCode, 0) << normal.err;
}

TEST(Hooks, WeaponOverrideAndDemoTrack) {
    auto forced = RunInChild(
        [] {
            // -1 is not a weapon to replace and comes back unchanged, even with the override set.
            if (zp2_test_weapon(-1) != -1) return 10;
            if (zp2_test_weapon(3) != 7) return 11;
            if (zp2_test_demo_track(2) != 5) return 12;
            return 0;
        },
        Env({{"ZP2_FORCE_WEAPON", "7"}, {"ZP2_DEMO_TRACK", "5"}}));
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    // This is the whole of standard error: neither the -1 nor the demo track adds a line.
    EXPECT_EQ(forced.err, "[zp2] weapon 3 given as 7 (ZP2_FORCE_WEAPON)\n");
    auto plain = RunInChild([] {
        zp2_test_weapon_load();  // loads nothing
        return zp2_test_weapon(3) == 3 && zp2_test_demo_track(2) == 2 ? 0 : 1;
    });
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
}

TEST(Hooks, RaceCountersAndTheRaceLine) {
    std::string lines;
    Zp2SetLogSink([](const char* t, size_t n, void* u) { static_cast<std::string*>(u)->append(t, n); }, &lines);
    int mode = 99;
    // The counters belong to the process and may already have moved, so the checks compare with
    // these starting values.
    const uint32_t starts = zp2_race_starts(&mode), ends = zp2_race_ends();
    zp2_log_race(1, 5, 4, 2, 8);
    zp2_log_race(3, 0, 2, 1, 4);
    zp2_race_over();
    // The sink is taken away before lines goes out of scope, or later log output would write to a
    // dead string.
    Zp2SetLogSink(nullptr, nullptr);
    EXPECT_EQ(zp2_race_starts(&mode), starts + 2);
    // The mode is that of the latest race start, and the 99 is overwritten.
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(zp2_race_starts(nullptr), starts + 2);
    EXPECT_EQ(zp2_race_ends(), ends + 1);
    // The third argument, 4, prints as layout 1 mirrored, while 2 prints as plain layout 2. The
    // end of the race adds no line.
    EXPECT_EQ(lines,
              "[zp2] race start: mode 1, track 5, layout 1 mirrored, class 2, 8 bikes\n"
              "[zp2] race start: mode 3, track 0, layout 2, class 1, 4 bikes\n");
}

}  // namespace
