// The game's runtime helpers on a game thread, over buffers in game memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

namespace {

using zp2test::TestWord;

// The functions under test take 32-bit game addresses. This gives the host pointer to the same
// byte that TestWord names, so tests can fill and inspect it directly.
uint8_t* Bytes(uint32_t offset) { return GamePtr<uint8_t>(TestWord(offset)); }

TEST(GameRuntime, RandomNumbersFromASeed) {
    auto r = zp2test::RunGameThread([] {
        CHILD_EXPECT_EQ(func_80061904(0), 0u);
        CHILD_EXPECT_EQ(func_80061924(), 25282560u);
        // The generator works in 64 bits: this value does not fit in 32, and callers that keep the
        // low word see 434248667.
        const uint64_t second = func_80061924();
        CHILD_EXPECT(second == 1103223137083988955ull);
        CHILD_EXPECT_EQ(uint32_t(second), 434248667u);
        CHILD_EXPECT(func_80061924() == 865716801391294697ull);
        CHILD_EXPECT_EQ(func_80061904(0xFFFFFFFF), 0xFFFFFFFFu);
        // Seeding replaces the whole 64-bit state. High bits left from the previous sequence, or
        // set by sign extension, would change the numbers that follow.
        CHILD_EXPECT(D_80092CB0 == 0xFFFFFFFFull);  // zero-extended
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GameRuntime, CopyMatchesAnOverlapSafeMove) {
    struct Copy {
        uint32_t dst, src, n;
    };
    // For 0 -> 4, copying upward would overwrite bytes 4 to 7 before they were read and repeat the
    // first four through the result. For 4 -> 0 the upward order is the right one, so the
    // direction must depend on the addresses.
    static const Copy kCopies[] = {
        {4, 0, 16},   // p -> p + 4: from the last byte down
        {0, 4, 16},   // p + 4 -> p
        {16, 0, 16},  // touching, no overlap
        {0, 40, 16},  // apart
        {8, 8, 16},   // onto itself
        {3, 0, 0},    // nothing
    };
    auto r = zp2test::RunGameThread([] {
        zp2test::ChildChecks check;
        for (const Copy& c : kCopies) {
            check.Case(std::to_string(c.src) + " -> " + std::to_string(c.dst));
            uint8_t want[64];
            // The values run from 1 to 190 without repeating, so a byte that lands in the wrong
            // place cannot look right.
            for (int i = 0; i < 64; ++i) Bytes(0)[i] = want[i] = uint8_t(i * 3 + 1);
            std::memmove(want + c.dst, want + c.src, c.n);
            func_800619B0(TestWord(c.dst), TestWord(c.src), c.n);
            // Comparing all 64 bytes also catches writes outside the copied range.
            CHILD_CHECK(check, std::memcmp(Bytes(0), want, 64) == 0);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GameRuntime, FillsWriteExactlyTheirLength) {
    auto r = zp2test::RunGameThread([] {
        std::memset(Bytes(0), 0xEE, 64);
        CHILD_EXPECT_EQ(func_80061A9C(TestWord(1), 0x1234AB, 5), TestWord(1));  // the low byte only
        // The five filled bytes start at offset 1, with an untouched byte on each side to show a
        // fill that starts early or runs over.
        const uint8_t bytes[7] = {0xEE, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xEE};
        CHILD_EXPECT(std::memcmp(Bytes(0), bytes, 7) == 0);

        uint32_t* words = GamePtr<uint32_t>(TestWord(0x100));
        for (int i = 0; i < 6; ++i) words[i] = 0xEEEEEEEE;
        // Starting one word in, a count of 3 covers words 1 to 3. Taken as bytes, it would not
        // even fill word 1.
        func_80061AC8(TestWord(0x104), 0x80123456, 3);  // n counts words
        const uint32_t want[6] = {0xEEEEEEEE, 0x80123456, 0x80123456, 0x80123456, 0xEEEEEEEE, 0xEEEEEEEE};
        CHILD_EXPECT(std::memcmp(words, want, sizeof want) == 0);
        // A count of zero must write nothing, which a loop that tests its counter after the first
        // store would get wrong.
        func_80061AC8(TestWord(0x100), 0, 0);
        CHILD_EXPECT_EQ(words[0], 0xEEEEEEEEu);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GameRuntime, CompareAnswersByTheFirstDifferingUnsignedByte) {
    struct Compare {
        std::vector<uint8_t> a, b;
        uint32_t n;
        int32_t want;
    };
    // The answer is the sign and not the difference: 'b' and 'B' are 32 apart, yet the result is
    // 1. Signed bytes would turn the 0x80 rows around, since 0x80 would count as -128.
    static const std::vector<Compare> kCompares = {
        {{'a', 'b'}, {'a', 'B'}, 2, 1},  // 0x62 above 0x42
        {{'a', 'B'}, {'a', 'b'}, 2, -1},
        {{0x80}, {0x7F}, 1, 1},  // unsigned
        {{0x7F}, {0x80}, 1, -1},
        {{1, 9}, {2, 0}, 2, -1},  // the first difference decides
        {{'x'}, {'y'}, 0, 0},
        {{'a', 'b', 'c'}, {'a', 'b', 'd'}, 2, 0},  // past n is not read
        {{5, 6, 7}, {5, 6, 7}, 3, 0},
    };
    auto r = zp2test::RunGameThread([] {
        zp2test::ChildChecks check;
        for (size_t i = 0; i < kCompares.size(); ++i) {
            const Compare& c = kCompares[i];
            check.Case("compare " + std::to_string(i));
            std::memcpy(Bytes(0), c.a.data(), c.a.size());
            std::memcpy(Bytes(0x40), c.b.data(), c.b.size());
            CHILD_CHECK_EQ(check, func_80061AEC(TestWord(0), TestWord(0x40), c.n), c.want);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GameRuntime, DivisionBitByBit) {
    struct Unsigned {
        uint64_t a, b, q, r;
    };
    // Dividing by 0 falls out of the bitwise method: subtracting 0 succeeds at every step, so each
    // quotient bit is set and the dividend collects in the remainder. The second row needs a
    // quotient wider than 32 bits.
    static const Unsigned kUnsigned[] = {
        {7, 0, ~0ull, 7},  // no error: all ones and the dividend
        {~0ull, 0xFFFFFFFF, 0x100000001ull, 0},
        {~0ull, 0x8000000000000001ull, 1, 0x7FFFFFFFFFFFFFFEull},  // the remainder needs a 65th bit
        {~0ull, ~0ull, 1, 0},
        {100, 7, 14, 2},
        {5, 10, 0, 5},
        {0x8000000000000000ull, 1, 0x8000000000000000ull, 0},
    };
    struct Signed {
        int64_t a, b, q;
    };
    // Quotients round toward zero, so -7 / 2 is -3 and not -4. The signed results follow from
    // dividing magnitudes: 5 / 0 gives all ones, which reads as -1, and -5 / 0 is that value
    // negated. INT64_MIN / -1 wraps back to INT64_MIN, a division that C++ itself leaves
    // undefined, so the table spells out the answers.
    static const Signed kSigned[] = {
        {-7, 2, -3}, {7, -2, -3}, {-7, -2, 3}, {7, 2, 3}, {5, 0, -1}, {-5, 0, 1},
        {INT64_MIN, -1, INT64_MIN}, {INT64_MIN, 1, INT64_MIN}, {INT64_MIN, INT64_MIN, 1},
    };
    auto r = zp2test::RunGameThread([] {
        zp2test::ChildChecks check;
        for (const Unsigned& c : kUnsigned) {
            check.Case(std::to_string(c.a) + " / " + std::to_string(c.b));
            const DivU64 d = func_80061B38(c.a, c.b);
            CHILD_CHECK_EQ(check, d.quotient, c.q);
            CHILD_CHECK_EQ(check, d.remainder, c.r);
            // This function returns the remainder alone and must agree with the pair returned
            // above, also for a divisor of 0.
            CHILD_CHECK_EQ(check, func_80061BE8(c.a, c.b), c.r);
        }
        for (const Signed& c : kSigned) {
            check.Case(std::to_string(c.a) + " / " + std::to_string(c.b) + " signed");
            CHILD_CHECK_EQ(check, func_80061C70(c.a, c.b), c.q);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// 16-bit texts in test memory; a null text is address 0.
constexpr const char* kNull = nullptr;
uint32_t Text(uint32_t offset, const char* s) {
    if (!s) return 0;
    uint16_t* out = GamePtr<uint16_t>(TestWord(offset));
    size_t n = std::strlen(s);
    // The loop runs to n inclusive so that the terminating 0 is stored as well. Going through
    // uint8_t keeps characters above 0x7F from being sign-extended to 16 bits.
    for (size_t i = 0; i <= n; ++i) out[i] = uint8_t(s[i]);
    return TestWord(offset);
}
// Narrows the units back to char, which loses nothing here because the tests write one-byte
// characters.
std::string Read(uint32_t word) {
    std::string s;
    for (const uint16_t* p = GamePtr<const uint16_t>(word); *p; ++p) s += char(*p);
    return s;
}

TEST(GameRuntime, FormatterTemplates) {
    struct Format {
        const char* format;
        const char *t1, *t2, *t3;
        int32_t breakFlag;
        const char* want;
    };
    // "%1" to "%3" insert a text, "%%" gives one percent sign, and any other character after '%'
    // is dropped along with it. In "%%1" the pair is used up first, so the 1 is plain text and "x"
    // is not inserted. A null text inserts nothing.
    static const Format kFormats[] = {
        {"%1 wins%%", "AL", kNull, kNull, 0, "AL wins%"},
        {"A%xB", kNull, kNull, kNull, 0, "AB"},
        {"%1", "ONE\nTWO", kNull, kNull, 1, "ONE TWO"},
        {"%1", "ONE\nTWO", kNull, kNull, 0, "ONE\nTWO"},
        {"%1", "A\rB", kNull, kNull, 1, "A B"},
        {"%1|%2|%3", "a\n", "b\nc", "d\re", 1, "a |b\nc|d\re"},  // only text 1 loses its breaks
        {"[%1][%2][%3]", kNull, "two", kNull, 0, "[][two][]"},
        {"%3%2%1%1", "1", "2", "3", 0, "3211"},
        {"AB%", "x", kNull, kNull, 0, "AB"},
        {"", "x", kNull, kNull, 0, ""},
        {"%%1", "x", kNull, kNull, 0, "%1"},
    };
    auto r = zp2test::RunGameThread([] {
        zp2test::ChildChecks check;
        uint16_t* out = GamePtr<uint16_t>(TestWord(0x1000));
        for (const Format& c : kFormats) {
            check.Case(std::string("template ") + c.format);
            for (int i = 0; i < 64; ++i) out[i] = 0xEEEE;
            // The texts sit 0x100 bytes apart, room for 128 units each, so none of these short
            // strings runs into the next.
            const uint32_t got = func_80061CF0(TestWord(0x1000), Text(0, c.format), Text(0x100, c.t1),
                                               Text(0x200, c.t2), Text(0x300, c.t3), c.breakFlag);
            CHILD_CHECK_EQ(check, got, TestWord(0x1000));
            CHILD_CHECK(check, Read(got) == c.want);
            // The unit after the terminator must still hold the fill, which shows that the
            // formatter writes one 0 and stops.
            CHILD_CHECK_EQ(check, out[std::strlen(c.want) + 1], 0xEEEE);
        }
        // A lone '%' ends the template at its 0: what lies past it is not read.
        check.Case("lone percent");
        uint16_t* format = GamePtr<uint16_t>(TestWord(0));
        // The 0 in the middle rules out Text(), which would stop at it. If the formatter skipped
        // the unit after '%' without checking for 0, it would carry on into "%1" and produce "AX".
        const uint16_t codes[] = {'A', '%', 0, '%', '1', 0};
        std::memcpy(format, codes, sizeof codes);
        func_80061CF0(TestWord(0x1000), TestWord(0), Text(0x100, "X"), 0, 0, 0);
        CHILD_CHECK(check, Read(TestWord(0x1000)) == "A");
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GameRuntime, FormatterWrappersPassTheirTextsAndFlag) {
    auto r = zp2test::RunGameThread([] {
        // All four calls use the same three-slot template, so slots a wrapper has no text for must
        // come out empty.
        const uint32_t format = Text(0, "%1|%2|%3"), a = Text(0x100, "A\nB"), c = Text(0x200, "C\n"),
                       d = Text(0x300, "D");
        const uint32_t out = TestWord(0x1000);
        // The first three wrappers pass one, two and three texts and keep line breaks.
        CHILD_EXPECT_EQ(func_80061EA4(out, format, a), out);
        CHILD_EXPECT(Read(out) == "A\nB||");
        CHILD_EXPECT_EQ(func_80061EC8(out, format, a, c), out);
        CHILD_EXPECT(Read(out) == "A\nB|C\n|");
        CHILD_EXPECT_EQ(func_80061EE8(out, format, a, c, d), out);
        CHILD_EXPECT(Read(out) == "A\nB|C\n|D");
        // This wrapper takes one text like the first but turns the break flag on, so the newline
        // in "A\nB" becomes a space.
        CHILD_EXPECT_EQ(func_80061F0C(out, format, a), out);
        CHILD_EXPECT(Read(out) == "A B||");
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
