// The font's glyph choice: the set of the current font nearest the size
// (larger preferred), composites, widths, and fonts whose tables lie outside
// their file.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/draw/text_fixture.h"
#include "tests/support/game_thread.h"
#include "tests/support/log_capture.h"

namespace {

// The port's own rules convert every read but this: a damaged tree file,
// turned field by field as the fixture knows it (the port's converter swaps
// an overlong table's words into the records after it).
uint32_t sTreeRom = ~0u;
// Null sends every read to the port's converter. A test that sets this points it at its own local
// tree, so the pointer has to be cleared before that tree goes out of scope.
const zp2test::BuiltTree* sTree = nullptr;

}  // namespace

extern "C" void __real_zp2_convert_dma(uint32_t offset, void* destination, uint32_t length);
// The linker's wrap option sends calls of zp2_convert_dma here and keeps the original reachable
// under the __real_ name.
extern "C" void __wrap_zp2_convert_dma(uint32_t offset, void* destination, uint32_t length) {
    // Offset and full length must both match, so a partial read of the tree or a read of other
    // data still goes through the port's rules.
    if (sTree && offset == sTreeRom && length == sTree->bytes.size()) {
        zp2test::TreeToHost(static_cast<uint8_t*>(destination), *sTree);
        return;
    }
    __real_zp2_convert_dma(offset, destination, length);
}

namespace {

using texttest::FontGlyph;
using texttest::Glyph;
using zp2test::ChildChecks;

// The body reports through ChildChecks instead of gtest macros; the tests read the outcome from
// the result's exit code and print its err text on failure.
template <typename Body>
zp2test::ChildResult OnFont(const std::vector<zp2test::TreeRangeShape>& font, Body body) {
    return texttest::OnWorld(texttest::PlaceWorld(font), body);
}

// Every call writes to the same place in test memory, so a string lasts only until the next call.
u32 Put16(const std::u16string& s) {
    const u32 at = zp2test::TestWord(0x300000);
    // The terminating zero is copied as well: "AB" takes 2 * 3 = 6 bytes.
    std::memcpy(GamePtr<void>(at), s.c_str(), 2 * (s.size() + 1));
    return at;
}

TEST(Font, TheSetNearestTheSizeOfTheCurrentFontIsChosen) {
    struct Case {
        const char* name;
        s32 font, size;
        u32 code;
        int range, set, index;  // -1: no glyph
        // The wanted size over the chosen set's size, with 65,536 as one and the fraction cut off:
        // 10 / 12 gives 54,613, 6 / 8 gives 0xC000 and 12 / 8 gives 0x18000.
        u32 scale;
    };
    const Case cases[] = {
        {"size 8 takes the 8 set", 0, 8, 'A', 0, 0, 0, 0x10000},
        {"size 10 takes the 12 set (cost 2 against 4)", 0, 10, 'B', 0, 1, 1, 54613},
        {"size 12 takes the 12 set", 0, 12, 'C', 0, 1, 2, 0x10000},
        {"size 24 takes the 12 set", 0, 24, 'A', 0, 1, 0, 0x20000},
        {"size 6 takes the 8 set", 0, 6, 'A', 0, 0, 0, 0xC000},
        {"font 1 takes its own 8 set over font 0's 12", 1, 12, 'B', 0, 2, 1, 0x18000},
        {"a font without sets takes the nearest", 7, 8, 'A', 0, 0, 0, 0x10000},
        {"a code past the 12 set's records has no glyph", 0, 12, 'D', -1, 0, 0, 0},
        {"the same code at size 8 has one", 0, 8, 'D', 0, 0, 3, 0x10000},
        {"space has none", 0, 8, ' ', -1, 0, 0, 0},
        {"a code of no range has none", 0, 8, 'y', -1, 0, 0, 0},
        {"a set of size 0 is never chosen", 0, 8, 'x', 2, 1, 0, 0x10000},
        {"a later range", 0, 8, 'w', 3, 0, 22, 0x10000},
    };
    auto r = OnFont(zp2test::TestFontShape(), [&](ChildChecks& check) {
        for (const Case& c : cases) {
            check.Case(c.name);
            func_80063E2C(c.font);
            func_80063E4C(c.size);
            // Neither word is initialised, so the checks below rely on Glyph writing both, zeros
            // included, when it finds no glyph.
            u32 scale, accent;
            const u32 g = Glyph(c.code, &scale, &accent);
            CHILD_CHECK_EQ(check, g, c.range < 0 ? 0 : FontGlyph(c.range, c.set, c.index));
            CHILD_CHECK_EQ(check, scale, c.scale);
            CHILD_CHECK_EQ(check, accent, 0);
            // Again, from the remembered choice.
            CHILD_CHECK_EQ(check, Glyph(c.code), g);
        }
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Font, TheRememberedChoiceIsForgottenWhenFontOrSizeChange) {
    auto r = OnFont(zp2test::TestFontShape(), [&](ChildChecks& check) {
        func_80063E4C(8);
        // The code stays 'A' while only size or font moves, so a choice kept from the setting
        // before would show as the wrong set; the right ones are 0, 1 and 2 in turn.
        CHILD_CHECK_EQ(check, Glyph('A'), FontGlyph(0, 0, 0));
        func_80063E4C(12);
        CHILD_CHECK_EQ(check, Glyph('A'), FontGlyph(0, 1, 0));
        func_80063E2C(1);
        CHILD_CHECK_EQ(check, Glyph('A'), FontGlyph(0, 2, 0));
        check.Case("the cost");
        func_80063E2C(0);
        func_80063E4C(10);
        const TreeRange& range = GamePtr<TreeRange>(GamePtr<TreeHeader>(D_801823E8)->ranges)[0];
        // A set smaller than the wanted size costs twice its shortfall, a larger one just the
        // difference: at size 10 the 8 set costs 2 * 2 = 4 and the 12 set 2. A set of another font
        // adds 256. Variant records lie 8 bytes apart.
        CHILD_CHECK_EQ(check, func_80063F24(range.variants), 4);
        CHILD_CHECK_EQ(check, func_80063F24(range.variants + 8), 2);
        CHILD_CHECK_EQ(check, func_80063F24(range.variants + 16), 256 + 4);
        func_80063E4C(14);
        CHILD_CHECK_EQ(check, func_80063F24(range.variants + 8), 4);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Font, ACompositeDrawsItsBaseWithTheAccent) {
    auto r = OnFont(zp2test::TestFontShape(), [&](ChildChecks& check) {
        func_80063E4C(8);
        u32 scale, accent;
        CHILD_CHECK_EQ(check, Glyph(0xC0, &scale, &accent), FontGlyph(0, 0, 0));
        CHILD_CHECK_EQ(check, scale, 0x10000);
        CHILD_CHECK_EQ(check, accent, FontGlyph(1, 0, 0));
        check.Case("without an accent word");
        CHILD_CHECK_EQ(check, Glyph(0xC0, &scale), FontGlyph(0, 0, 0));
        check.Case("a base of space");
        // The accent is still answered when the base has no glyph, so a caller can't take a zero
        // result to mean that the accent is zero too.
        CHILD_CHECK_EQ(check, Glyph(0xC1, &scale, &accent), 0);
        CHILD_CHECK_EQ(check, scale, 0);
        CHILD_CHECK_EQ(check, accent, FontGlyph(1, 0, 0));
        check.Case("two composites naming each other end");
        // Each of the two codes has the other as its base. Following bases has to stop by itself,
        // and the answer is then no glyph with scale 0.
        CHILD_CHECK_EQ(check, Glyph(0x100, &scale, &accent), 0);
        CHILD_CHECK_EQ(check, scale, 0);
        CHILD_CHECK_EQ(check, Glyph(0x101, &scale), 0);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Font, WidthsAreAdvancesPlusSpacingAndGapsForWhatHasNoGlyph) {
    auto r = OnFont(zp2test::TestFontShape(), [&](ChildChecks& check) {
        struct Case {
            const char* name;
            s32 size, spacing;
            const char16_t* text;
            // Each advance is scaled and truncated before it is added: at size 16 an advance of 9
            // gives 9 * 87,381 / 65,536 = 11.9999, kept as 11. Spacing goes between characters and
            // not after the last.
            s32 want;
        };
        // At size 8 'A' is 8 wide, 'B' 9, 'C' 10; at 16 the 12 set scaled by
        // 87,381 / 65,536, truncated: 'A' 10, 'B' 11.
        const Case cases[] = {
            {"empty", 8, -2, u"", 0},
            {"one", 8, -2, u"A", 8},
            {"two: two advances and one spacing", 8, -2, u"AB", 15},
            {"a space is size / 4 + 6", 8, -2, u"A B", 8 - 2 + 8 - 2 + 9},
            {"no glyph is a gap too", 8, 1, u"yA", 8 + 1 + 8},
            {"scaled", 16, 0, u"AB", 10 + 11},
            {"a gap at size 16", 16, 0, u" ", 10},
            {"a composite is its base's width", 8, 0, u"\u00C0", 8},
        };
        for (const Case& c : cases) {
            check.Case(c.name);
            func_80063E4C(c.size);
            func_80063ED0(c.spacing);
            CHILD_CHECK_EQ(check, func_80065560(Put16(c.text)), c.want);
        }
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Font, ASetWhoseGlyphTableRunsPastTheFileIsSkippedAndSaidOnce) {
    // A count past the file's end: the load leaves the damaged set's records
    // offsets, never to be read as addresses.
    const zp2test::BuiltTree tree = zp2test::BuildTree(zp2test::TestFontShape(5000));
    restest::Placed p = restest::Place(zp2test::BuildArchive(texttest::ArchiveWithBank({u"x"})), tree);
    // Set before the game thread starts, because the load inside it makes the read that has to be
    // caught.
    sTree = &tree;
    sTreeRom = p.treeRom;
    auto r = zp2test::RunGameThread([&p] {
        zp2test::GameCore core(p.rom);
        ChildChecks check;
        texttest::Load(p);
        // Opened after the load, so the final comparison covers only what the glyph lookups and
        // the width print.
        zp2test::LogCapture log;
        func_80063E4C(8);
        u32 scale;
        // The 8 set of font 0 is gone; the 12 set is nearest.
        CHILD_CHECK_EQ(check, Glyph('A', &scale), FontGlyph(0, 1, 0));
        // 8 / 12 of 65,536 is 43,690.67, truncated to 0xAAAA.
        CHILD_CHECK_EQ(check, scale, 0xAAAA);
        CHILD_CHECK_EQ(check, Glyph('w'), FontGlyph(3, 0, 22));
        // A new size makes the font choose afresh and meet the damaged set again, yet the log must
        // still hold a single line.
        func_80063E4C(9);
        CHILD_CHECK_EQ(check, Glyph('B'), FontGlyph(0, 1, 1));
        CHILD_CHECK_EQ(check, Glyph('`'), FontGlyph(1, 0, 0));
        // Size 9 is still in force, so the 12 set is scaled by 3 / 4: advances 8 and 9 give 6 and
        // 6.75, both counted as 6. The -2 is the spacing that holds without a call of
        // func_80063ED0.
        CHILD_CHECK_EQ(check, func_80065560(Put16(u"AB")), 6 + 6 - 2);
        CHILD_CHECK(check, log.Text() == "[zp2] font: a glyph set outside the file\n");
        return check.Failures();
    });
    sTree = nullptr;
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Font, RangesPastTheFileAreSkipped) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // A range count claiming more: the load relocates none of the ranges.
        const zp2test::BuiltTree tree = zp2test::BuildTree(zp2test::TestFontShape(), 0, 1000);
        restest::Placed p = restest::Place(zp2test::BuildArchive(texttest::ArchiveWithBank({u"x"})), tree);
        zp2test::GameCore core(p.rom);
        texttest::Load(p);
        zp2test::LogCapture log;
        func_80063E4C(8);
        CHILD_CHECK_EQ(check, Glyph('A'), 0);
        // With no glyph to be had, each character counts as a gap of 8 / 4 + 6 = 8, with the
        // spacing of -2 between them.
        CHILD_CHECK_EQ(check, func_80065560(Put16(u"AB")), 8 - 2 + 8);
        CHILD_CHECK(check, log.Text() == "[zp2] font: a range outside the file\n");
        check.Case("no font at all");
        // A zero font address must end the lookup with no glyph before any header is read through
        // it.
        D_801823E8 = 0;
        func_80063E2C(0);
        CHILD_CHECK_EQ(check, Glyph('A'), 0);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
