// The harness's pure pieces: recording files, run folding, the fingerprint
// and dump of synthetic memory, and the watched-variable log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/testmode/fingerprint.h"
#include "port/testmode/recording.h"
#include "port/testmode/varlog.h"
#include "tests/support/child_process.h"

namespace {

// The tag goes into byte 0 and three times the tag into byte 23, so readings with different tags
// differ at both places.
std::vector<uint8_t> Read(int tag) {
    std::vector<uint8_t> r(kZp2PadBytes, 0);
    r[0] = uint8_t(tag);
    r[23] = uint8_t(tag * 3);
    return r;
}

TEST(RunBuilder, TenReadsWithFourAlikeInTheMiddle) {
    const int tags[10] = {1, 2, 3, 9, 9, 9, 9, 4, 5, 6};
    Zp2RunBuilder b;
    std::vector<Zp2Run> runs;
    for (int t : tags) {
        Zp2Run done;
        // Add reports true only when a reading differs from the run being built, and it is the
        // finished earlier run that lands in done. The ten readings therefore give six runs here,
        // and the seventh is still held in the builder.
        if (b.Add(Read(t).data(), done)) runs.push_back(done);
    }
    // The last run has no differing reading after it to close it, so Take must fetch it or the end
    // of the recording would be lost.
    Zp2Run last;
    ASSERT_TRUE(b.Take(last));
    runs.push_back(last);
    EXPECT_FALSE(b.Take(last));  // taken once
    const uint32_t counts[] = {1, 1, 1, 4, 1, 1, 1};
    ASSERT_EQ(runs.size(), 7u);
    // Index of the first reading of the current run. Advancing by the run counts it goes 0, 1, 2,
    // 3, 7, 8, 9, so the run of four is checked against tag 9 and the next one against tag 4.
    int at = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].count, counts[i]) << i;
        EXPECT_EQ(std::memcmp(runs[i].pads, Read(tags[at]).data(), kZp2PadBytes), 0) << i;
        at += int(runs[i].count);
    }
}

std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

TEST(RecordingFile, ReadsWholeRunsAndRefusesWhatIsNotOne) {
    zp2test::TempDir dir;
    Zp2RecHeader h;
    h.ports = 2;
    h.rumble = 1;
    Zp2Run r1, r2;
    r1.count = 3;
    r1.pads[0] = 0x11;
    r2.count = 1;
    r2.pads[5] = 0x22;
    // The file is a 16-byte header followed by 28-byte runs, a 4-byte count and 24 pad bytes. The
    // header's magic and version keep their defaults, which the reader must accept.
    std::string good = Bytes(&h, 16) + Bytes(&r1, 28) + Bytes(&r2, 28);
    dir.Write("good", good);
    // Ten bytes are less than a run, as when writing was cut off midway. The two whole runs before
    // them must still be read.
    dir.Write("partial", good + std::string(10, 'x'));
    std::string bad = good;
    bad[3] = 'X';
    dir.Write("magic", bad);
    std::string v2 = good;
    // Byte 4 is the low byte of the version, straight after the four magic bytes.
    v2[4] = 2;
    dir.Write("version", v2);
    // One byte less than the header needs.
    dir.Write("short", good.substr(0, 15));
    dir.Write("empty", "");
    for (const char* name : {"good", "partial"}) {
        Zp2RecHeader got;
        std::vector<Zp2Run> runs;
        ASSERT_TRUE(Zp2ReadRecording(dir.File(name).c_str(), got, runs)) << name;
        EXPECT_EQ(got.ports, 2u);
        EXPECT_EQ(got.rumble, 1u);
        ASSERT_EQ(runs.size(), 2u) << name;
        EXPECT_EQ(runs[0].count, 3u);
        EXPECT_EQ(runs[0].pads[0], 0x11);
        EXPECT_EQ(runs[1].pads[5], 0x22);
    }
    // No file called "missing" is written, so that name covers a failed open.
    for (const char* name : {"magic", "version", "short", "empty", "missing"}) {
        Zp2RecHeader got;
        std::vector<Zp2Run> runs;
        EXPECT_FALSE(Zp2ReadRecording(dir.File(name).c_str(), got, runs)) << name;
    }
    // A header whose rumble was never set must go to disk as 0, while a known value such as the 1
    // in h passes through unchanged.
    Zp2RecHeader unknown;
    EXPECT_EQ(Zp2HeaderToWrite(unknown).rumble, 0u);
    EXPECT_EQ(std::memcmp(Zp2HeaderToWrite(unknown).magic, "ZP2R", 4), 0);
    EXPECT_EQ(Zp2HeaderToWrite(h).rumble, 1u);
}

// Two ranges of synthetic memory, the second starting half-way into a double word.
struct Memory {
    alignas(8) uint8_t a[64] = {};
    alignas(8) uint8_t b[48] = {};
    // The second range is 44 bytes long: five double words from b + 4, then four bytes over. The
    // segments point into this object, so it must outlive them.
    std::vector<Zp2FpSeg> Segs() const { return {{0x80001000, 0x80001040, a}, {0x801A2FF4, 0x801A3020, b + 4}}; }
    void Put(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }
};

TEST(Fingerprint, LeavesOutStackAndImagePointersAndCatchesTheRest) {
    Zp2FpRanges r;
    r.stackLo = 0xA0000000;
    r.stackSpan = 17u << 20;
    r.imgLo = 0x90000000;
    r.imgSpan = 32u << 20;
    Memory m;
    auto segs = m.Segs();
    // Hash of all-zero memory, against which the cases below are compared.
    const uint64_t base = Zp2FpHash(segs.data(), segs.size(), r, false);
    // The stack covers 0xA0000000 up to but not including 0xA1100000, the image 0x90000000 up to
    // 0x92000000. The cases sit on both sides of those limits. A value with counts false must hash
    // like zero.
    struct Case {
        uint32_t value;
        bool counts;
    } cases[] = {
        {0xA0000000, false}, {0xA10FFFFF, false}, {0xA1100000, true}, {0x9FFFFFFF, true},
        {0x90000000, false}, {0x91FFFFFC, false}, {0x92000000, true}, {0x10000040, false},  // top bit cleared
        {0x12345678, true},  {0x80001000, true},  {1, true},
    };
    for (const Case& c : cases) {
        // Both halves of a double word are tried, as is the end of each range: a + 60 and b + 40
        // are the upper halves of the last whole double words.
        for (uint8_t* at : {m.a + 0, m.a + 4, m.a + 60, m.b + 4, m.b + 40}) {
            m.Put(at, c.value);
            uint64_t h = Zp2FpHash(segs.data(), segs.size(), r, false);
            EXPECT_EQ(h != base, c.counts) << std::hex << c.value << " at " << (at - m.a);
            // Back to zero, so that the next case differs from base by a single word.
            m.Put(at, 0);
        }
    }
    // Bytes past the last whole double word of a range are not read.
    Memory odd;
    // Twelve bytes hold one whole double word, so byte 8 lies outside the hash and byte 7 is the
    // last one inside.
    std::vector<Zp2FpSeg> s = {{0x80001000, 0x8000100C, odd.a}};
    uint64_t h0 = Zp2FpHash(s.data(), 1, r, false);
    odd.a[8] = 1;
    EXPECT_EQ(Zp2FpHash(s.data(), 1, r, false), h0);
    odd.a[7] = 1;
    EXPECT_NE(Zp2FpHash(s.data(), 1, r, false), h0);
    // Empty memory still has the hash's seed folded through.
    EXPECT_NE(base, 0xCBF29CE484222325ull);
}

// Runs are compared across builds, so the hash itself is fixed: this answer
// was worked outside the code from the seed 0xCBF29CE484222325, the
// multiplier 0x9E3779B97F4A7C15 and the fold by 29 bits, over the double
// words 0x00000002_00000001, 0x12345678_DEADBEEF, 0x00000000_FFFFFFFF.
TEST(Fingerprint, KnownAnswer) {
    // Read as little-endian double words, the pair 1, 2 becomes 0x00000002_00000001.
    alignas(8) uint32_t a[4] = {1, 2, 0xDEADBEEF, 0x12345678};
    alignas(8) uint32_t b[2] = {0xFFFFFFFF, 0};
    const Zp2FpSeg segs[] = {{0x80001000, 0x80001010, reinterpret_cast<const uint8_t*>(a)},
                             {0x80002000, 0x80002008, reinterpret_cast<const uint8_t*>(b)}};
    EXPECT_EQ(Zp2FpHash(segs, 2, Zp2FpRanges{}, false), 0xC1F6B54C42195A1Dull);
    EXPECT_EQ(Zp2FpHash(segs + 1, 0, Zp2FpRanges{}, false), 0xCBF29CE484222325ull) << "no memory: the seed";
    // A zero double word still moves the hash away from the seed, so the amount of memory matters
    // and not just its contents.
    alignas(8) uint32_t zero[2] = {0, 0};
    const Zp2FpSeg one = {0x80001000, 0x80001008, reinterpret_cast<const uint8_t*>(zero)};
    EXPECT_EQ(Zp2FpHash(&one, 1, Zp2FpRanges{}, false), 0xF8BB92CE26585846ull);
}

TEST(Fingerprint, NoPoolLeavesOutTheGameHeap) {
    Zp2FpRanges r;
    Memory m;
    auto segs = m.Segs();
    const uint64_t base = Zp2FpHash(segs.data(), segs.size(), r, true);
    // b + 4 is N64 0x801A2FF4: the double word at 0x801A2FFC still counts, the
    // next one, at 0x801A3004, lies in the heap.
    struct Case {
        // Offset into b, not into the segment. Offset 16 is N64 0x801A3000 but still counts,
        // because it is the upper half of the double word that starts at 0x801A2FFC: the start
        // address decides.
        int offset;
        bool counts;
    } cases[] = {{4, true}, {12, true}, {16, true}, {20, false}, {40, false}};
    for (const Case& c : cases) {
        m.Put(m.b + c.offset, 0x12345678);
        EXPECT_EQ(Zp2FpHash(segs.data(), segs.size(), r, true) != base, c.counts) << c.offset;
        // Without the heap left out, further double words are folded in, so the two modes disagree
        // even when those words are zero.
        EXPECT_NE(Zp2FpHash(segs.data(), segs.size(), r, false), Zp2FpHash(segs.data(), segs.size(), r, true));
        m.Put(m.b + c.offset, 0);
    }
}

TEST(FingerprintDump, RowsOfBoundsThenCleanWords) {
    zp2test::TempDir dir;
    Zp2FpRanges r;
    r.stackLo = 0xA0000000;
    r.stackSpan = 17u << 20;
    Memory m;
    // A stack pointer and a plain value share one double word, which shows that cleaning works on
    // 32-bit words.
    m.Put(m.a + 8, 0xA0000010);
    m.Put(m.a + 12, 0x00C0FFEE);
    auto segs = m.Segs();
    FILE* f = std::fopen(dir.File("d").c_str(), "wb");
    ASSERT_TRUE(Zp2FpDump(f, segs.data(), segs.size(), r, false));
    // Closing flushes the buffered output, so it must come before the file is read back.
    std::fclose(f);
    std::string d = dir.Read("d");
    // Two bounds of 4 bytes precede the memory of each range. All 44 bytes of the second range are
    // dumped, including the last four that the hash does not read.
    ASSERT_EQ(d.size(), 8 + 64 + 8 + 44u);
    auto word = [&](size_t i) {
        uint32_t w;
        std::memcpy(&w, d.data() + 4 * i, 4);
        return w;
    };
    EXPECT_EQ(word(0), 0x80001000u);
    EXPECT_EQ(word(1), 0x80001040u);
    EXPECT_EQ(word(2 + 2), 0u);  // the stack pointer
    EXPECT_EQ(word(2 + 3), 0x00C0FFEEu);
    // Two bounds and sixteen words of the first range come before this, hence index 18.
    EXPECT_EQ(word(18), 0x801A2FF4u);
    EXPECT_EQ(word(19), 0x801A3020u);
}

const void* TranslateInto(uint32_t n64);
uint32_t gWords[4];
// Stands in for the address translation: four words from 0x80000000 map to gWords, and null marks
// any other address as unknown.
const void* TranslateInto(uint32_t n64) {
    if (n64 >= 0x80000000 && n64 < 0x80000010) return &gWords[(n64 - 0x80000000) / 4];
    return nullptr;
}

TEST(VarLog, ChangesAndPeriods) {
    // An empty or unreadable item is skipped without losing the items after it.
    struct Case {
        const char* text;
        size_t entries;
    } parse[] = {
        {"80000000,80000004/60", 2}, {"80000000,,80000004", 1}, {"80000000,zz,80000004", 1},
        {"90000000,80000008", 1},  // an address that does not translate is dropped
        {"", 0},                     {"80000000/5,80000004/7,8000000C", 3},
    };
    for (const Case& c : parse) {
        Zp2VarLog log;
        log.Parse(c.text, TranslateInto);
        EXPECT_EQ(log.Count(), c.entries) << c.text;
    }
    Zp2VarLog log;
    // The first variable is logged when it changes, the second at reads divisible by 60. Either
    // event prints one line with both values.
    log.Parse("80000000,80000004/60", TranslateInto);
    // The values are set after Parse and still show up at read 0, since Step reads the memory
    // through the translated pointers.
    std::memset(gWords, 0, sizeof gWords);
    gWords[1] = 0xABCD;
    std::vector<std::string> lines;
    // Changes at 5 and 100 and periods at 0, 60 and 120 give five lines. The other reads return an
    // empty string.
    for (uint32_t read = 0; read <= 130; ++read) {
        if (read == 5) gWords[0] = 7;
        if (read == 100) gWords[0] = 9;
        std::string l = log.Step(read);
        if (!l.empty()) lines.push_back(l);
    }
    const std::vector<std::string> want = {
        "[zp2] vars at read 0: 00000000 0000ABCD\n",  "[zp2] vars at read 5: 00000007 0000ABCD\n",
        "[zp2] vars at read 60: 00000007 0000ABCD\n", "[zp2] vars at read 100: 00000009 0000ABCD\n",
        "[zp2] vars at read 120: 00000009 0000ABCD\n",
    };
    EXPECT_EQ(lines, want);
}

}  // namespace
