/*
 * Checks how the log of an earlier run is cut to its tail and turned into a note. ReadLogTail
 * takes an open file and returns the text it keeps; PreviousRunNote judges such text alone, so a
 * log whose banner was cut away gets no note. The file tests rewind what they wrote before reading
 * it.
 */
#include "port/main/previous_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Lines(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
}

}  // namespace

TEST(PreviousRun, NoteOnlyForOurLogsWithoutAnEndMarker) {
    const std::string banner = "[zp2] Brackenmoor 0.1 on Linux\n";
    struct Case {
        const char* what;
        std::string text;
        std::string note;
    } cases[] = {
        {"empty", "", ""},
        {"not ours", Lines(1, 20), ""},
        {"closed normally", banner + Lines(1, 10) + "[zp2] closed normally\n", ""},
        {"closed after a ROM error",
         banner + Lines(1, 3) + "[zp2] closed normally (the ROM error above)\n", ""},
        {"crash", banner + Lines(1, 3) + "\n[zp2] CRASH: SIGSEGV at 0x10 (x)\n" + Lines(4, 9), ""},
        {"ended mid-race", banner + Lines(1, 20), "\n" + Lines(15, 20)},
        {"no final newline", banner + Lines(1, 19) + "line 20", "\n" + Lines(15, 19) + "line 20"},
        {"few lines", banner + Lines(1, 2), banner + Lines(1, 2)},
        {"older banner", "[zp2] Zephrane 2 PC port\n" + Lines(1, 8), "\n" + Lines(3, 8)},
    };
    for (auto& c : cases) EXPECT_EQ(PreviousRunNote(c.text), c.note) << c.what;
}

TEST(PreviousRun, BigLogKeepsOnlyItsTail) {
    // 3 MiB whose banner lies only in the first megabyte: the kept tail shows no log of ours.
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::string head = "[zp2] Brackenmoor 0.1\n";
    std::fwrite(head.data(), 1, head.size(), f);
    std::string filler(1023, 'x');
    filler += '\n';
    for (int i = 0; i < 3 * 1024; ++i) std::fwrite(filler.data(), 1, filler.size(), f);
    std::fputs("the end\n", f);
    std::rewind(f);
    std::string kept = ReadLogTail(f);
    std::fclose(f);
    // Each cut leaves 512 KiB and the next comes only past 1 MiB, so the kept size lies between
    // the two.
    EXPECT_LE(kept.size(), size_t(1048576));
    EXPECT_GE(kept.size(), size_t(524288));
    EXPECT_EQ(kept.substr(kept.size() - 8), "the end\n");
    EXPECT_EQ(kept.find("[zp2] Brackenmoor"), std::string::npos);
    EXPECT_EQ(PreviousRunNote(kept), "");
}

TEST(PreviousRun, SmallLogIsReadWhole) {
    FILE* f = std::tmpfile();
    std::string text = "[zp2] Brackenmoor 0.1\n" + std::string(10000, 'y');
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    EXPECT_EQ(ReadLogTail(f), text);
    std::fclose(f);
}

// The kept text: the whole log up to 1 MiB; past that, reading in 4 KiB pieces
// and cutting to the last 512 KiB whenever the text grows beyond 1 MiB.
TEST(PreviousRun, KeptTailSizes) {
    // A cut leaves 128 pieces, so it takes 129 more to pass 1 MiB again: 257 + 129 = 386.
    struct Case {
        size_t fileSize, kept;
    } cases[] = {
        {1048576, 1048576},
        {1048577, 524288},
        {1048576 + 4096, 524288},
        {3 * 1048576, 524288 + 124 * 4096},  // cut after pieces 257, 386, 515 and 644 of 768
    };
    for (auto c : cases) {
        std::string text(c.fileSize, 0);
        // The letters shift with each 4 KiB piece: byte 0 is 'a' and byte 4,096 is 'v', so a tail
        // taken one piece off does not match.
        for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + (i * 7 + i / 4096) % 26);
        FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::rewind(f);
        std::string kept = ReadLogTail(f);
        std::fclose(f);
        EXPECT_EQ(kept.size(), c.kept) << c.fileSize;
        EXPECT_TRUE(kept == text.substr(text.size() - kept.size())) << c.fileSize;
    }
}
