// The game's 16-bit strings: copies, lengths, numbers and the sprintf.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "tests/support/child_process.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace {

// Runs the game's 16-bit string functions in a child process on test memory and compares both the
// text and the bytes behind it. Inputs are put at In and results are read back at Out. Fill paints
// the output with 0xEE first, so that EndsCleanly can tell a written terminator from untouched
// bytes. The child returns its number of failed checks, which the parent expects to be 0.
u32 Out() { return zp2test::TestWord(0x1000); }
u32 In() { return zp2test::TestWord(0x2000); }

// The string at a, and whether a guard word after its terminator is intact.
std::u16string At(u32 a) { return std::u16string(GamePtr<const char16_t>(a)); }

// Copies one unit more than the length so that the terminator goes along, and returns the address
// so that the call can stand as an argument.
u32 Put16(u32 at, const std::u16string& s) {
    std::memcpy(GamePtr<void>(at), s.c_str(), 2 * (s.size() + 1));
    return at;
}

u32 Put8(u32 at, const std::string& s) {
    std::memcpy(GamePtr<void>(at), s.c_str(), s.size() + 1);
    return at;
}

// Has to come before any output that EndsCleanly checks. It also sets the digit table that the hex
// cases read: with these digits 0xBEEF comes out as "$beef".
void Fill() {
    std::memset(GamePtr<void>(Out()), 0xEE, 256);
    for (u32 i = 0; i < 16; ++i) D_80093110[i] = u8("0123456789abcdef"[i]);
}

// What the call wrote must end with one terminator and nothing past it.
bool EndsCleanly(u32 a, size_t chars) {
    // For "-45" this looks at bytes 6 to 9: the two zero bytes of the terminator, then two that
    // must still hold 0xEE.
    const u8* p = GamePtr<const u8>(a + 2 * u32(chars));
    return p[0] == 0 && p[1] == 0 && p[2] == 0xEE && p[3] == 0xEE;
}

TEST(Strings, NumbersAreWrittenAsTheGameWritesThem) {
    struct Case {
        const char* name;
        int kind;  // 0 decimal, 1 two digits, 2 hex, 3 hundredths
        long long n;
        double x;
        const char16_t* want;
        int wantCount;  // decimal only
    };
    // In the two-digit form 100 has ten tens, and the character ten past '0' is ':'. The
    // hundredths fit adding 0.005 and cutting off the rest: 2.005001 becomes 2.010001 and "2.01",
    // while -1.25 becomes -1.245 and "-1.24". -0.5 becomes -0.495, whose whole part 0 carries no
    // sign.
    const Case cases[] = {
        {"-45", 0, -45, 0, u"-45", 3},
        {"0", 0, 0, 0, u"0", 1},
        {"no leading zeros", 0, 1000, 0, u"1000", 4},
        {"the largest", 0, INT_MAX, 0, u"2147483647", 10},
        {"the smallest keeps its digits", 0, INT_MIN, 0, u"-2147483648", 11},
        {"two digits of 7", 1, 7, 0, u"07", 0},
        {"two digits of 99", 1, 99, 0, u"99", 0},
        {"two digits of 100 go past 9", 1, 100, 0, u":0", 0},
        {"hex of 0", 2, 0, 0, u"$0", 0},
        {"hex from the digit table", 2, 0xBEEF, 0, u"$beef", 0},
        {"hex is unsigned", 2, -1, 0, u"$ffffffff", 0},
        {"3.14159", 3, 0, 3.14159, u"3.14", 0},
        {"rounds half up", 3, 0, 2.005001, u"2.01", 0},
        {"whole", 3, 0, 12.0, u"12.00", 0},
        {"a negative value", 3, 0, -1.25, u"-1.24", 0},
        {"between -1 and 0 without its sign", 3, 0, -0.5, u"0.49", 0},
    };
    auto r = zp2test::RunInChild([&] {
        zp2test::ChildChecks check;
        for (const Case& c : cases) {
            check.Case(c.name);
            Fill();
            if (c.kind == 0) CHILD_CHECK_EQ(check, func_80065694(Out(), s32(c.n)), c.wantCount);
            if (c.kind == 1) func_80065764(Out(), s32(c.n));
            if (c.kind == 2) func_800657A8(Out(), u32(c.n));
            if (c.kind == 3) func_80065838(Out(), c.x);
            const std::u16string want = c.want;
            CHILD_CHECK(check, At(Out()) == want);
            CHILD_CHECK(check, EndsCleanly(Out(), want.size()));
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Strings, SprintfWidensTheFormatAndFillsItsCodes) {
    auto r = zp2test::RunInChild([] {
        zp2test::ChildChecks check;
        Fill();
        const u32 wide = Put16(In(), u"Lap");
        const u32 narrow = Put8(In() + 0x100, "ok");
        struct Case {
            const char* format;
            const char16_t* want;
        };
        auto run = [&](const Case& c, auto... args) {
            check.Case(c.format);
            Fill();
            // The format goes 0x200 past In, clear of the wide string at In and the narrow one at
            // In + 0x100, which are reused from case to case.
            func_80065958(Out(), Put8(In() + 0x200, c.format), args...);
            CHILD_CHECK(check, At(Out()) == std::u16string(c.want));
            CHILD_CHECK(check, EndsCleanly(Out(), std::u16string(c.want).size()));
        };
        run({"%d%%", u"5%"}, 5);
        run({"%s %d", u"Lap -3"}, wide, -3);
        run({"[%a]", u"[ok]"}, narrow);
        run({"%i:%i", u"01:09"}, 1, 9);
        run({"%f s", u"61.50 s"}, 61.5);
        // An unknown code vanishes together with its percent sign, and so does a percent sign at
        // the very end of the format.
        run({"a%qb", u"ab"});
        run({"end%", u"end"});
        run({"%s|", u"|"}, u32(0));
        run({"", u""});
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Strings, CopyAppendAndLength) {
    auto r = zp2test::RunInChild([] {
        zp2test::ChildChecks check;
        Fill();
        const u32 src = Put16(In(), u"Zephrane");
        // The copy returns the address of its terminator: eight units of two bytes are 16. The
        // append further down returns the new end in the same way, ten units or 20 bytes.
        CHILD_CHECK_EQ(check, func_80065618(Out(), src), Out() + 16);
        CHILD_CHECK(check, At(Out()) == u"Zephrane");
        CHILD_CHECK_EQ(check, func_80065648(Out(), Put16(In() + 0x40, u" 2")), Out() + 20);
        CHILD_CHECK(check, At(Out()) == u"Zephrane 2");
        CHILD_CHECK(check, EndsCleanly(Out(), 10));
        CHILD_CHECK_EQ(check, func_80065670(Out()), 10);
        check.Case("null copies the empty text");
        CHILD_CHECK_EQ(check, func_80065618(Out(), 0), Out());
        CHILD_CHECK_EQ(check, func_80065670(Out()), 0);
        CHILD_CHECK_EQ(check, func_80065648(Out(), 0), Out());
        check.Case("8-bit size counts the terminator");
        CHILD_CHECK_EQ(check, func_80075B58(Put8(In(), "abc")), 4);
        CHILD_CHECK_EQ(check, func_80075B58(Put8(In(), "")), 1);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
