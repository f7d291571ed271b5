#include "port/ultra/gfx_checks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/occurrences.h"

namespace {

// Fake game memory: N64 0x80100000.. is held in sWords; its "host address"
// words are 0x10000000 + offset.
std::vector<uint32_t> sWords(0x4000, 0);
constexpr uint32_t kN64 = 0x80100000, kHost = 0x10000000;

uint32_t WordToN64(uint32_t w) { return w >= kHost && w < kHost + sWords.size() * 4 ? kN64 + (w - kHost) : 0; }
const uint32_t* N64ToHost(uint32_t a) {
    return a >= kN64 && a < kN64 + sWords.size() * 4 ? &sWords[(a - kN64) / 4] : nullptr;
}
uint32_t CmdN64(const uint32_t* c) { return kN64 + uint32_t(c - sWords.data()) * 4; }
bool Readable(const void* p, size_t n) {
    auto a = static_cast<const uint32_t*>(p);
    return a >= sWords.data() && a + n / 4 <= sWords.data() + sWords.size();
}
const DlMemory kMemory{WordToN64, N64ToHost, CmdN64, Readable};

// Writes a list of (word0, word1) commands at N64 address a.
void Put(uint32_t a, std::vector<std::pair<uint32_t, uint32_t>> cmds) {
    uint32_t* w = &sWords[(a - kN64) / 4];
    for (auto& c : cmds) {
        *w++ = c.first;
        *w++ = c.second;
    }
}

TEST(DlChecks, CallLogDescendsAndStopsAtBranchAndEnd) {
    std::fill(sWords.begin(), sWords.end(), 0);
    Put(0x80100000, {{0xE7000000, 0}, {0xDE000000, kHost + 0x100}, {0xDE000000, 0x06001234},
                     {0xDE010000, kHost + 0x200}, {0xDE000000, kHost + 0x300}});
    Put(0x80100100, {{0xDE000000, kHost + 0x300}, {0xDF000000, 0}});
    Put(0x80100200, {{0xDF000000, 0}});
    Put(0x80100300, {{0xDF000000, 0}});
    EXPECT_EQ(Zp2DlLogLine(&sWords[0], 12, kMemory), "12: 80100100 80100300 06001234 80100200");
}

// A chain of lists, each calling the next: the log descends eight levels, so
// the list at depth 8 still shows its call but is not walked further.
TEST(DlChecks, CallLogDescendsEightLevels) {
    std::fill(sWords.begin(), sWords.end(), 0);
    std::string want = "3:";
    for (uint32_t i = 0; i < 12; ++i) {
        uint32_t next = kHost + (i + 1) * 0x100;
        Put(kN64 + i * 0x100, {{0xDE000000, next}, {0xDF000000, 0}});
        char entry[16];
        std::snprintf(entry, sizeof entry, " %08X", unsigned(kN64 + (i + 1) * 0x100));
        if (i <= 8) want += entry;
    }
    EXPECT_EQ(Zp2DlLogLine(&sWords[0], 3, kMemory), want);
}

TEST(DlChecks, StaleCallInsideTheNextFramesArea) {
    std::fill(sWords.begin(), sWords.end(), 0);
    uint32_t area = 0x80108000;
    // Ten commands before the stale call, a call into a sub-list that holds another one.
    std::vector<std::pair<uint32_t, uint32_t>> main;
    for (int i = 0; i < 10; ++i) main.push_back({0xE7000000, uint32_t(i)});
    main.push_back({0xDE000000, kHost + 0x8010});
    main.push_back({0xDE000000, kHost + 0x100});
    main.push_back({0xDE000000, kHost + 0x8000 + kZp2SubListArea});  // just past the area
    main.push_back({0xDF000000, 0});
    Put(0x80100000, main);
    Put(0x80100100, {{0xDE000000, kHost + 0x9000}, {0xDF000000, 0}});
    StaleCheck check;
    std::string out;
    check.Run(&sWords[0], 5, area, kMemory, out);
    std::string expected =
        "[zp2] stale call: frame 5, DE at 80100050 -> 80108010 (next frame's sub-lists from 80108000):\n";
    for (int i = 2; i < 10; ++i) expected += "    E7000000 0000000" + std::to_string(i) + "\n";
    expected += "    DE000000 10008010\n";
    expected +=
        "[zp2] stale call: frame 5, DE at 80100100 -> 80109000 (next frame's sub-lists from 80108000):\n"
        "    DE000000 10009000\n";
    EXPECT_EQ(out, expected);
    // At most 30 reports in a run.
    for (int i = 0; i < 20; ++i) check.Run(&sWords[0], 6, area, kMemory, out);
    EXPECT_EQ(zp2test::Occurrences(out, "stale call"), 30u);
}

}  // namespace
