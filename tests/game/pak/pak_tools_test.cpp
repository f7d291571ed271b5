// The pak character set both ways, note names as 16-bit text, the note size
// of a payload and the checksum over game memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/core/address.h"
#include "game/pak/pak.h"
#include "port/input/save_checksum.h"
#include "tests/support/child_process.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"

namespace {

// Code 0 ends a name and stays 0. Codes 1 and 14, just below the valid range, and 66 and 255 above
// it, become '~'.
TEST(PakTools, CodesBecomeCharacters) {
    struct Case {
        s32 code, want;
    };
    const Case kCases[] = {
        {0, 0},     {15, ' '},  {16, '0'},  {25, '9'},  {26, 'A'},  {51, 'Z'},  {52, '!'},  {53, '"'},
        {54, '#'},  {55, '\''}, {56, '*'},  {57, '+'},  {58, ','},  {59, '-'},  {60, '.'},  {61, '/'},
        {62, ':'},  {63, '='},  {64, '?'},  {65, '@'},  {66, '~'},  {255, '~'}, {1, '~'},   {14, '~'},
    };
    for (const Case& c : kCases) EXPECT_EQ(func_80070268(c.code), c.want) << "code " << c.code;
}

TEST(PakTools, CharactersBecomeCodes) {
    struct Case {
        s32 character, want;
    };
    // Lower case shares the codes of upper case, and an unknown character becomes a space, 15.
    // 0x141 has 'A' as its low byte, so it gives 15 only if the whole value is compared.
    const Case kCases[] = {
        {'a', 26}, {'z', 51}, {'A', 26}, {'Z', 51}, {'!', 52}, {'@', 65}, {'~', 15},
        {'0', 16}, {'9', 25}, {0, 0},    {' ', 15}, {'$', 15}, {0x263A, 15}, {0x141, 15},
    };
    for (const Case& c : kCases) EXPECT_EQ(func_80070354(c.character), c.want) << "character " << c.character;
    // Only 15 to 65 survive the round trip: 66, for example, becomes '~', which comes back as 15.
    for (s32 code = 15; code <= 65; ++code) EXPECT_EQ(func_80070354(func_80070268(code)), code) << code;
}

TEST(PakTools, NoteNamesBecomeText) {
    auto r = zp2test::RunGameThread([] {
        struct Case {
            const char* name;
            std::vector<u8> bytes;  // up to 16, the rest 0
            std::string want;
        };
        // 51, 30, 15 and 18 spell "ZE 2". A code outside the set replaces the whole name, but not
        // when a 0 ends the name before it. Sixteen codes leave no room for a 0, so the text's
        // seventeenth character must supply the end.
        const Case kCases[] = {
            {"own name", {26 + 25, 26 + 4, 15, 18}, "ZE 2"},
            {"code 70", {26, 70, 26}, "OTHER GAME."},
            {"unknown first", {3}, "OTHER GAME."},
            {"all zero", {}, ""},
            {"unknown after the end", {26, 27, 0, 70}, "AB"},
            {"sixteen", std::vector<u8>(16, 26 + 7), std::string(16, 'H')},
        };
        zp2test::ChildChecks check;
        const u32 name = zp2test::TestWord(0), out = zp2test::TestWord(0x100);
        for (const Case& c : kCases) {
            check.Case(c.name);
            // Zeroes all 16 bytes so that a shorter name ends by itself and nothing stays from the
            // case before.
            std::memset(GamePtr(name), 0, 16);
            GamePtr<u8>(name)[16] = 70;  // past the name: never read
            // An empty vector may return a null pointer, which memcpy must not be given even for
            // zero bytes.
            if (!c.bytes.empty()) std::memcpy(GamePtr(name), c.bytes.data(), c.bytes.size());
            // Were this byte read, the sixteen-character case would turn into "OTHER GAME.".
            std::memset(GamePtr(out), 0xEE, 40);
            // The output's 40 bytes hold 20 characters: 17 to be written and 3 that keep the 0xEE
            // pattern.
            func_80070454(name, out);
            const u16* text = GamePtr<const u16>(out);
            std::string got;
            for (int i = 0; i < 17 && text[i] != 0; ++i) got += char(text[i]);
            CHILD_CHECK(check, got == c.want);
            // A foreign name's text is zero to the end; so is an empty one.
            if (c.want.empty() || c.want == "OTHER GAME.")
                for (int i = 0; i < 17; ++i) CHILD_CHECK_EQ(check, text[i], i < int(c.want.size()) ? u8(c.want[i]) : 0);
            // For own names, the characters between the end of the text and this last one are not
            // checked.
            CHILD_CHECK_EQ(check, text[16], 0);
            CHILD_CHECK_EQ(check, text[17], 0xEEEE);  // 17 characters written
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(PakTools, NoteSizeHoldsPayloadAndChecksumInWholePages) {
    struct Case {
        s32 payload, want;
    };
    // The size is the payload plus 4, rounded up to 256. 252 + 4 fills one page exactly, while 253
    // + 4 = 257 needs two; likewise 9212 gives 9216 and 9213 gives 9472.
    const Case kCases[] = {{0, 256}, {252, 256}, {253, 512}, {508, 512}, {509, 768}, {9190, 9216}, {9212, 9216},
                           {9213, 9472}};
    for (const Case& c : kCases) EXPECT_EQ(func_800705D0(c.payload), c.want) << c.payload;
}

TEST(PakTools, ChecksumOverGameMemoryIsTheSaveChecksum) {
    auto r = zp2test::RunGameThread([] {
        u8* data = GamePtr<u8>(zp2test::TestWord(0));
        // The byte values wrap, since i = 36 gives 255 and i = 37 gives 6, so bytes with the high
        // bit set are covered too.
        for (int i = 0; i < 600; ++i) data[i] = u8(i * 7 + 3);
        // An empty range gives 31, not 0.
        CHILD_EXPECT_EQ(func_80070560(zp2test::TestWord(0), 0), 31);
        CHILD_EXPECT_EQ(func_80070560(zp2test::TestWord(0), 600), zp2_save_checksum(data, 600));
        data[0] = 1, data[1] = 2, data[2] = 3;
        // A fixed number, so an error shared by both checksum functions would still show. The
        // length of 3 keeps the older pattern behind these bytes out of the sum.
        CHILD_EXPECT_EQ(func_80070560(zp2test::TestWord(0), 3), 928);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
