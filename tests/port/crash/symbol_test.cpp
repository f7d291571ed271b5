// Symbol text, readability and the stand-in routine, inside a program linked like the game.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "port/crash/crash.h"
#include "port/log/log.h"
#include "port/romdata/tables.h"
#include "zp2_data.h"

namespace {

std::vector<std::string> sLines;
// Keeps one entry for each call of the sink, copied by its length.
void Capture(const char* text, size_t len, void*) { sLines.emplace_back(text, len); }

TEST(Symbol, NamesFunctionsAndGameDataWithOffsets) {
    // Taken as a char pointer, so that + 5 below moves by five bytes.
    auto* log = reinterpret_cast<const char*>(&zp2_log);
    EXPECT_STREQ(zp2_symbol(log), "zp2_log+0x0");
    EXPECT_STREQ(zp2_symbol(log + 5), "zp2_log+0x5");
    EXPECT_STREQ(zp2_symbol(reinterpret_cast<const char*>(&D_80182348) + 12), "D_80182348+0xc");
    EXPECT_STREQ(zp2_symbol(nullptr), "?");
    EXPECT_STREQ(zp2_symbol(reinterpret_cast<const void*>(0x80000010)), "?");
}

TEST(Symbol, TextStaysUntilTheSameThreadAsksAgain) {
    const char* first = zp2_symbol(reinterpret_cast<const void*>(&zp2_log));
    std::string other;
    // The other thread has ended before the check, so its "?" would already have replaced the
    // first text if both shared one buffer.
    std::thread([&] { other = zp2_symbol(nullptr); }).join();
    EXPECT_STREQ(first, "zp2_log+0x0") << "another thread's lookup leaves this one's text alone";
    EXPECT_EQ(other, "?");
}

TEST(Readable, TestsAtMostSixtyFourBytesWithoutFaulting) {
    long page = sysconf(_SC_PAGESIZE);
    auto* two = static_cast<char*>(
        mmap(nullptr, size_t(page) * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(two, MAP_FAILED);
    ASSERT_EQ(mprotect(two + page, size_t(page), PROT_NONE), 0);
    // From edge - 64, exactly 64 bytes are readable. From edge - 63, a length of 64 reaches the
    // byte at edge and fails, while 63 stops just before it.
    char* edge = two + page;  // the first byte without access
    struct Case {
        const void* at;
        size_t length;
        bool readable;
    } cases[] = {
        {edge - 64, 64, true},      {edge - 64, 100000, true},  // only 64 bytes are tested
        {edge - 63, 64, false},     {edge - 63, 63, true},
        {edge, 1, false},           {nullptr, 1, false},
        {reinterpret_cast<const void*>(0x80000000), 4, false},  // the kept-empty N64 range
        {&D_80173D08, 4, true},
    };
    for (const Case& c : cases) EXPECT_EQ(zp2_readable(c.at, c.length), c.readable) << c.at << " " << c.length;
    munmap(two, size_t(page) * 2);
}

TEST(UnknownRoutine, ReportsOnceAsUnknownAndAnswersZero) {
    sLines.clear();
    Zp2SetLogSink(Capture, nullptr);
    // Two calls with different arguments must give one line between them, and the address in it is
    // the routine's, not the argument.
    int32_t a = func_8008C528(0x80100000), b = func_8008C528(0);
    // The sink is taken out before the checks, since a failed ASSERT would return and leave it in
    // place.
    Zp2SetLogSink(nullptr, nullptr);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    ASSERT_EQ(sLines.size(), 1u);
    EXPECT_EQ(sLines[0], "[zp2] unimplemented N64 library call: unknown (0x8008C528)\n");
    // The linker's start and stop symbols bound the section of game code; the stop address is
    // already outside.
    auto at = reinterpret_cast<uintptr_t>(&func_8008C528);
    EXPECT_TRUE(at >= uintptr_t(__start_zp2_game_code) && at < uintptr_t(__stop_zp2_game_code))
        << "it stands in for a game routine";
    // Stays false when the table has no entry for the address, and becomes false when the entry
    // leads to another body.
    bool listed = false;
    for (uint32_t i = 0; i < zp2_data_func_count; ++i)
        if (zp2_data_funcs[i].n64 == 0x8008C528) listed = zp2_data_funcs[i].host == at;
    EXPECT_TRUE(listed) << "the game's function table reaches this body, not the generic stand-in";
}

}  // namespace
