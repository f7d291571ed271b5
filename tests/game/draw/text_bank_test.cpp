// The text bank: archive resource 78 in a resource handle, texts by number.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/draw/text_fixture.h"
#include "tests/support/game_thread.h"
#include "tests/support/log_capture.h"

namespace {

using texttest::OnWorld;
using zp2test::ChildChecks;

// Loads archives with different text banks in a game-thread child and looks texts up through
// func_80061894. The fixture's loader has already called func_80061800 once when a body starts, so
// D_80092B78 holds the bank's handle, or 0 after a failed load. The bodies then check the numbers,
// the addresses passed through, repeated loads and the log lines for numbers without a text. Text
// turns address 0 into "(none)", so a missing text fails a comparison instead of being read.
std::u16string Text(u32 a) { return a != 0 ? std::u16string(GamePtr<const char16_t>(a)) : u"(none)"; }

TEST(TextBank, TextsByNumberWithTheTwoRenumberedOnes) {
    // The bank has to reach past 35, because number 17 gives text 34 and number 30 gives text 35.
    const auto texts = texttest::NumberedTexts(40);
    restest::Placed p = texttest::PlaceWorld(zp2test::TestFontShape(), texttest::ArchiveWithBank(texts));
    auto r = OnWorld(p, [&](ChildChecks& check) {
        CHILD_CHECK_EQ(check, D_80092B74, 0x656E554B);
        CHILD_CHECK_EQ(check, func_80061884(), 0x656E554B);
        CHILD_CHECK(check, D_80092B78 != 0);
        const struct {
            s32 id;
            int want;
        } cases[] = {{0, 0}, {1, 1}, {16, 16}, {17, 34}, {18, 18}, {29, 29}, {30, 35}, {31, 31}, {39, 39}};
        // 16, 18, 29 and 31 are the neighbours of the two renumbered texts and show that the
        // change does not spill over to them.
        for (const auto& c : cases) {
            check.Case(std::to_string(c.id));
            CHILD_CHECK(check, Text(func_80061894(c.id)) == texts[c.want]);
        }
        check.Case("an address comes back unchanged");
        // 0x10000 is the first value treated as an address; 0xFFFF still counts as a text number
        // in the tests below.
        CHILD_CHECK_EQ(check, func_80061894(0x10000), 0x10000);
        CHILD_CHECK_EQ(check, func_80061894(s32(0x80123456)), 0x80123456);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(TextBank, AReloadFreesTheOldHandle) {
    restest::Placed p = texttest::PlaceWorld();
    auto r = OnWorld(p, [&](ChildChecks& check) {
        const u32 first = func_800639B0(D_80092B78);
        // More reloads than there are handles: each frees the last.
        for (int i = 0; i < 70; ++i) CHILD_CHECK_EQ(check, func_80061800(), 1);
        CHILD_CHECK(check, D_80092B78 != 0);
        // The bank lies at the same address after 70 loads, so each load got back the memory that
        // the one before had released.
        CHILD_CHECK_EQ(check, func_800639B0(D_80092B78), first);
        // NumberedTexts builds the name from the index: 2 gives 'A' + 2, which is 'C', and 2 / 26,
        // which is '0'.
        CHILD_CHECK(check, Text(func_80061894(2)) == u"textC0");
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(TextBank, WithoutABankEveryNumberIsNoText) {
    // An archive of 40 entries has no resource 78: the load fails.
    restest::Placed p = texttest::PlaceWorld(zp2test::TestFontShape(), texttest::ArchiveWithBank({}, 40));
    auto r = OnWorld(p, [&](ChildChecks& check) {
        CHILD_CHECK_EQ(check, D_80092B78, 0);
        CHILD_CHECK_EQ(check, func_80061800(), 0);
        CHILD_CHECK_EQ(check, D_80092B74, 0);
        CHILD_CHECK_EQ(check, func_80061884(), 0);
        // 17 and 30 are included because their renumbering must not make a text out of a bank that
        // is not there.
        for (s32 id : {0, 17, 30, 0xFFFF}) CHILD_CHECK_EQ(check, func_80061894(id), 0);
        CHILD_CHECK_EQ(check, func_80061894(0x12345), 0x12345);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(TextBank, ANumberPastTheTableIsNoTextSaidOncePerNumber) {
    // With 36 texts, 35 is the last valid number and 36 the first one past the table.
    const auto texts = texttest::NumberedTexts(36);
    restest::Placed p = texttest::PlaceWorld(zp2test::TestFontShape(), texttest::ArchiveWithBank(texts));
    auto r = OnWorld(p, [&](ChildChecks& check) {
        zp2test::LogCapture log;
        CHILD_CHECK(check, Text(func_80061894(35)) == texts[35]);
        CHILD_CHECK_EQ(check, func_80061894(36), 0);
        // The same number again: it still gives 0 but adds no second line to the log.
        CHILD_CHECK_EQ(check, func_80061894(36), 0);
        CHILD_CHECK_EQ(check, func_80061894(0xFFFF), 0);
        CHILD_CHECK(check, log.Text() == "[zp2] text 36 is not in the text bank (36 texts)\n"
                                         "[zp2] text 65535 is not in the text bank (36 texts)\n");
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(TextBank, AnOffsetPastTheBankIsNoText) {
    const auto texts = texttest::NumberedTexts(3);
    auto files = texttest::ArchiveWithBank(texts);
    // Text 1's offset points past the bank's end.
    zp2test::PutBe32(&files[texttest::kBankEntry].data[4], 0x4000);
    // The world is built only after the offset was changed, so the archive carries the bad value.
    restest::Placed p = texttest::PlaceWorld(zp2test::TestFontShape(), files);
    auto r = OnWorld(p, [&](ChildChecks& check) {
        zp2test::LogCapture log;
        CHILD_CHECK(check, Text(func_80061894(0)) == texts[0]);
        CHILD_CHECK_EQ(check, func_80061894(1), 0);
        CHILD_CHECK(check, Text(func_80061894(2)) == texts[2]);
        // Number 1 is below the count of 3, yet a bad offset is reported in the same words as a
        // number past the table.
        CHILD_CHECK(check, log.Text() == "[zp2] text 1 is not in the text bank (3 texts)\n");
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
