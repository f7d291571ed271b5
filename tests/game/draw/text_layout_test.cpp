// The line layout and the formatted-text call on the test font: where each
// glyph goes (recorded at the queue and at the at-once draw), the cursor,
// and the text state the commands set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/draw/text_fixture.h"
#include "tests/support/game_thread.h"

namespace {

using zp2test::ChildChecks;

// Calls the formatted-text function func_80066574 with short command strings and checks where the
// glyphs land and what state is left. Wrappers around the queue, the at-once draw and the flush
// note each call in gPlaced and gFlushes and pass it on to the real function. OnText loads the
// world, empties these records and runs a test's body in the child. Each command letter in a
// format takes its arguments in the order of the letters, so a format and its argument list have
// to be read together.
struct Placed {
    u32 glyph;
    s32 x, y;
    bool queued;
};
std::vector<Placed> gPlaced;
// Grows over a whole body, so a test that counts the flushes of one step sets it back to 0 first.
int gFlushes = 0;

}  // namespace

extern "C" {
// The names follow the linker's --wrap option: calls to func_80065008 arrive at the __wrap_
// function, and the __real_ name reaches the original.
s32 __real_func_80065008(u32 glyph, u32 scale, s32 x, s32 y, u32 colour);
s32 __wrap_func_80065008(u32 glyph, u32 scale, s32 x, s32 y, u32 colour) {
    const s32 ok = __real_func_80065008(glyph, scale, x, y, colour);
    // Recorded only when the queue took the glyph. A refused one is recorded by the at-once
    // wrapper below instead, so it does not appear twice.
    if (ok != 0) gPlaced.push_back({glyph, x, y, true});
    return ok;
}
s32 __real_func_8006421C(u32 list, u32 glyph, u32 scale, s32 x, s32 y, u32 colour);
s32 __wrap_func_8006421C(u32 list, u32 glyph, u32 scale, s32 x, s32 y, u32 colour) {
    gPlaced.push_back({glyph, x, y, false});
    return __real_func_8006421C(list, glyph, scale, x, y, colour);
}
void __real_func_8006541C(u32 list);
void __wrap_func_8006541C(u32 list) {
    ++gFlushes;
    __real_func_8006541C(list);
}
}

namespace {

// The address of the word that holds the list pointer, not of the list itself, so the callee can
// move the pointer on.
u32 Main() { return GameWord(&D_80173CC0); }

template <typename Body>
zp2test::ChildResult OnText(Body body) {
    return texttest::OnWorld(texttest::PlaceWorld(), [&body](ChildChecks& check) {
        // The list pointer is put back and the records are emptied after this call, so that
        // nothing it writes or draws counts in the body's checks.
        func_80065224(Main());
        D_80173CC0 = texttest::List();
        gPlaced.clear();
        gFlushes = 0;
        body(check);
    });
}

// Texts and formats live on the game thread's stack, in game memory.
template <typename C, typename S>
struct OnStack {
    // 256 zeroed units with at most 255 copied in leave a terminator whatever the length of s.
    C chars[256] = {};
    explicit OnStack(const S& s) { s.copy(chars, s.size() < 255 ? s.size() : 255); }
    // The address is good only while the object lives, so a test keeps its texts in named
    // variables until the call has returned.
    u32 at() { return GameWord(chars); }
};
struct Text16 : OnStack<char16_t, std::u16string> {
    explicit Text16(const std::u16string& s) : OnStack(s) {}
};
struct Text8 : OnStack<char, std::string> {
    explicit Text8(const std::string& s) : OnStack(s) {}
};

u32 G(char c) { return texttest::Glyph(u32(c)); }

s32 Width(const std::u16string& s) { return func_80065560(GameWord(s.c_str())); }

// Gives the x positions in drawing order for the glyphs at exactly this y, so one call shows one
// text line.
std::vector<s32> Xs(s32 y) {
    std::vector<s32> xs;
    for (const Placed& p : gPlaced)
        if (p.y == y) xs.push_back(p.x);
    return xs;
}

// In "rms" the r takes the four box values, m the mode and s the string. The glyphs of "abc" step
// 6, 4 and 5 pixels, spacing of -2 included, so they start at 0, 6 and 10. The width of 17 leaves
// out the last spacing: 15 + 2.
TEST(TextLayout, TwoWordsWrapOntoTwoLines) {
    auto r = OnText([](ChildChecks& check) {
        Text8 f{"rms"};
        Text16 t{u"abc abc"};
        // Each word measures 17, the text 38: a 30 box breaks at the gap.
        CHILD_CHECK_EQ(check, Width(u"abc"), 17);
        func_80066574(Main(), f.at(), 0, 100, 30, 100, 3, t.at());
        CHILD_CHECK(check, Xs(100) == (std::vector<s32>{0, 6, 10}));
        CHILD_CHECK(check, Xs(112) == (std::vector<s32>{0, 6, 10}));
        // Six records for seven characters: the gap at the break is not drawn.
        CHILD_CHECK_EQ(check, gPlaced.size(), 6u);
        CHILD_CHECK_EQ(check, D_80182E76, 112);
        CHILD_CHECK_EQ(check, D_80182E68, 0);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The p command sets the spacing to 0 here, so ten glyphs of 10 pixels fill 100. In the 320 box
// that leaves 220: centred starts at 110, right at 220, and left at the box's edge.
TEST(TextLayout, AlignmentPlacesTheLineAndTheCursor) {
    struct Case {
        const char* name;
        s32 mode, first, end;
    };
    // Ten 10-pixel glyphs at spacing 0: a 100-pixel line in a 320 box.
    const Case cases[] = {{"centred", 0, 110, 210}, {"left", 2, 0, 100}, {"right", 4, 220, 320}};
    auto r = OnText([&cases](ChildChecks& check) {
        for (const Case& c : cases) {
            check.Case(c.name);
            gPlaced.clear();
            Text8 f{"rmps"};
            Text16 t{u"ffffffffff"};
            // With the cursor starting at 0, the distance the call returns equals the cursor's end
            // position, so both are compared with the same number.
            D_80182E74 = 0;
            const s32 moved = func_80066574(Main(), f.at(), 0, 50, 320, 100, c.mode, 0, t.at());
            CHILD_CHECK_EQ(check, gPlaced.size(), 10u);
            CHILD_CHECK_EQ(check, gPlaced.front().x, c.first);
            CHILD_CHECK_EQ(check, gPlaced.back().x, c.first + 90);
            CHILD_CHECK_EQ(check, D_80182E74, c.end);
            CHILD_CHECK_EQ(check, moved, c.end);
        }
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(TextLayout, ALeftWordReturnsItsWidthAndOneSpacingMore) {
    auto r = OnText([](ChildChecks& check) {
        CHILD_CHECK_EQ(check, Width(u"llh"), 40);
        Text8 f{"s"};
        Text16 t{u"llh"};
        D_80182E74 = 20;
        // The word measures 40 and the spacing after its last glyph is -2, so the cursor moves 38,
        // from 20 to 58.
        CHILD_CHECK_EQ(check, func_80066574(Main(), f.at(), t.at()), 38);
        CHILD_CHECK_EQ(check, D_80182E74, 58);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// There is no gap to break at, so the line ends before the first glyph that does not fit: three
// glyphs measure 26 and fit the 30 box, four measure 34, and the fourth opens the next line at
// 112.
TEST(TextLayout, AGaplessWordBreaksBetweenCharactersKeepingAll) {
    auto r = OnText([](ChildChecks& check) {
        Text8 f{"rms"};
        Text16 t{u"ffff"};  // prefixes 10, 18, 26, 34
        func_80066574(Main(), f.at(), 0, 100, 30, 100, 3, t.at());
        CHILD_CHECK(check, Xs(100) == (std::vector<s32>{0, 8, 16}));
        CHILD_CHECK(check, Xs(112) == (std::vector<s32>{0}));
        CHILD_CHECK_EQ(check, gPlaced.size(), 4u);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Mode 6 stretches a line only when it ends with a carriage return. The glyph b is 6 wide, so its
// x of 94 makes it end on the box's right edge at 100; without stretching it follows the plain gap
// at 12.
TEST(TextLayout, JustifiedLinesWidenTheirGapsOnlyWhenJustified) {
    struct Case {
        const char* name;
        char16_t end;
        s32 mode, bX;
    };
    // "a b": 18 wide with one gap; in a 100 box the gap grows by 82 / 4 = 20,
    // and the last entry lands at 6 + 8 + 20 - 2 + (100 - 38).
    const Case cases[] = {{"carriage return", u'\r', 6, 94}, {"line feed", u'\n', 6, 12}, {"left", u'\r', 2, 12}};
    auto r = OnText([&cases](ChildChecks& check) {
        for (const Case& c : cases) {
            check.Case(c.name);
            gPlaced.clear();
            Text8 f{"rms"};
            Text16 t{std::u16string(u"a b") + c.end};
            func_80066574(Main(), f.at(), 0, 50, 100, 100, c.mode, t.at());
            CHILD_CHECK_EQ(check, gPlaced.size(), 2u);
            CHILD_CHECK_EQ(check, gPlaced.front().x, 0);
            CHILD_CHECK_EQ(check, gPlaced.back().x, c.bX);
            // The line end counts as a line break in all three cases: x returns to 0 and y goes
            // from 50 to 62.
            CHILD_CHECK_EQ(check, D_80182E74, 0);
            CHILD_CHECK_EQ(check, D_80182E76, 62);
        }
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The box is 20 high and lines are 12 apart, so the lines at 0 and 12 are drawn and the one at 24
// is not. The cursor still ends at 24.
TEST(TextLayout, LinesOutsideTheBoxAreDroppedButTheCursorMovesOn) {
    auto r = OnText([](ChildChecks& check) {
        check.Case("below the box");
        Text8 f{"rms"};
        Text16 t{u"abc abc abc"};
        func_80066574(Main(), f.at(), 0, 0, 30, 20, 3, t.at());
        CHILD_CHECK(check, Xs(0) == (std::vector<s32>{0, 6, 10}));
        CHILD_CHECK(check, Xs(12) == (std::vector<s32>{0, 6, 10}));
        CHILD_CHECK_EQ(check, gPlaced.size(), 6u);
        CHILD_CHECK_EQ(check, D_80182E76, 24);

        check.Case("cursor y above 254");
        gPlaced.clear();
        // The box is 300 high, so it is the cursor's y of 255 and not the box that keeps the text
        // from being drawn. The line feed in the format then leaves y at 255.
        Text8 g{"rys\n"};
        Text16 u{u"abc"};
        func_80066574(Main(), g.at(), 0, 0, 320, 300, 255, u.at());
        CHILD_CHECK_EQ(check, gPlaced.size(), 0u);
        CHILD_CHECK_EQ(check, D_80182E76, 255);
        CHILD_CHECK_EQ(check, D_80182E68, 0);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(TextLayout, SizeFlushesFirstOnlyWithTheShadowOnAndANewSize) {
    struct Case {
        const char* name;
        const char* format;
        s32 size, flushes;
    };
    // A slash turns the shadow on and a backslash turns it off. Before each case the size is set
    // back to 8, so 12 is a new size and 8 is the same one.
    const Case cases[] = {{"shadow off", "\\z", 12, 0}, {"shadow on, new size", "/z", 12, 1}, {"shadow on, same size", "/z", 8, 0}};
    auto r = OnText([&cases](ChildChecks& check) {
        for (const Case& c : cases) {
            check.Case(c.name);
            func_80063E4C(8);
            // The spacing of 5 shows that the z command resets it: D_80182E88 must read -2
            // afterwards, even when the size stays the same.
            func_80063ED0(5);
            // Set to 0 after the two setup calls, so that only flushes of the formatted call
            // count.
            gFlushes = 0;
            Text8 f{c.format};
            func_80066574(Main(), f.at(), c.size);
            CHILD_CHECK_EQ(check, gFlushes, c.flushes);
            CHILD_CHECK_EQ(check, D_80182EA4, u32(c.size));
            CHILD_CHECK_EQ(check, D_80182E88, -2);
        }
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(TextLayout, EveryCommandSetsItsPartOfTheState) {
    auto r = OnText([](ChildChecks& check) {
        check.Case("colours and settings");
        // Neither this 0x5A nor the 0x77 in the C argument may remain: the colour comes from C,
        // 0x123456, and the top byte from l, 0xC3.
        D_80182E84 = 0x5A000000;
        Text8 f{"Clhpt/"};
        // The arguments are wider than what is kept of them: 0x114 leaves 0x14, which is 20, and
        // 0x1FD leaves 0xFD, which is -3 as a signed byte.
        func_80066574(Main(), f.at(), 0x77123456, 0x1C3, 0x114, 0x1FD, 0x201);
        CHILD_CHECK_EQ(check, D_80182E84, 0xC3123456u);
        CHILD_CHECK_EQ(check, D_80182E8C, 20);
        CHILD_CHECK_EQ(check, D_80182E88, -3);
        CHILD_CHECK_EQ(check, D_80182E70, 1u);
        CHILD_CHECK_EQ(check, D_80182E7C, 1u);
        Text8 off{"\\"};
        func_80066574(Main(), off.at());
        CHILD_CHECK_EQ(check, D_80182E7C, 0u);
        func_80063E2C(0);
        func_80063ED0(-2);

        check.Case("gradient, then a colour");
        gFlushes = 0;
        Text8 g{"g"};
        func_80066574(Main(), g.at(), 0x00FF00);
        CHILD_CHECK_EQ(check, D_80182E6C, 0x00FF00u);
        CHILD_CHECK_EQ(check, gFlushes, 1);
        Text8 c{"cc"};
        func_80066574(Main(), c.at(), 0x123456, 0x654321);
        // The count runs on from the gradient step: one flush for g and one for the first c, which
        // also puts D_80182E6C back to 0xFF00FF.
        CHILD_CHECK_EQ(check, gFlushes, 2);  // only the first had a gradient to end
        CHILD_CHECK_EQ(check, D_80182E84, 0xFF654321u);
        CHILD_CHECK_EQ(check, D_80182E6C, 0xFF00FFu);

        check.Case("mode, box and cursor");
        // x and y stand after r because r puts the cursor at the box's corner too and would
        // overwrite them. The mode keeps the low byte of 0x107, and the box keeps the low 16 bits
        // of 0x10005 and 0x10070.
        Text8 m{"mrxy"};
        func_80066574(Main(), m.at(), 0x107, 0x10005, 6, 0x10070, 80, 33, 44);
        CHILD_CHECK_EQ(check, D_80182E9C, 7);
        CHILD_CHECK_EQ(check, D_80182E94, 5);
        CHILD_CHECK_EQ(check, D_80182E96, 6);
        CHILD_CHECK_EQ(check, D_80182E92, 0x70);
        CHILD_CHECK_EQ(check, D_80182E90, 80);
        CHILD_CHECK_EQ(check, D_80182E74, 33);
        CHILD_CHECK_EQ(check, D_80182E76, 44);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(TextLayout, NumbersAndCharactersAreLaidOutAsText) {
    struct Case {
        const char* name;
        const char* format;
        s32 arg;
        std::vector<char> glyphs;
        s32 moved;  // digits have no glyph in the test font: 6 each
    };
    // The hex forms start with '$', which has no glyph either and takes 6, so "$AB" moves 6 + 6 +
    // 7. "-12" is three characters of 6. The character argument keeps only its low part, 0x63,
    // which is 'c'.
    const Case cases[] = {
        {"hex", "#", 0xAB, {'A', 'B'}, 6 + 6 + 7},
        {"dollar", "$", 0xD, {'D'}, 6 + 9},
        {"decimal", "d", -12, {}, 18},
        {"two digits", "i", 5, {}, 12},
        {"character", "b", 0x10063, {'c'}, 5},
    };
    auto r = OnText([&cases](ChildChecks& check) {
        for (const Case& c : cases) {
            check.Case(c.name);
            gPlaced.clear();
            Text8 f{c.format};
            D_80182E74 = 0;
            CHILD_CHECK_EQ(check, func_80066574(Main(), f.at(), c.arg), c.moved);
            CHILD_CHECK_EQ(check, gPlaced.size(), c.glyphs.size());
            // Both sizes bound the loop, so a wrong count shows as a failed check and not as a
            // read past the shorter list.
            for (size_t i = 0; i < gPlaced.size() && i < c.glyphs.size(); ++i)
                CHILD_CHECK_EQ(check, gPlaced[i].glyph, G(c.glyphs[i]));
        }
        check.Case("two decimals");
        gPlaced.clear();
        Text8 f{"f"};
        D_80182E74 = 0;
        // Two decimals make this "1.50", four characters without a glyph at 6 pixels each.
        CHILD_CHECK_EQ(check, func_80066574(Main(), f.at(), 1.5), 24);
        check.Case("an 8-bit string");
        gPlaced.clear();
        Text8 a{"a"};
        Text8 s{"ab"};
        D_80182E74 = 0;
        CHILD_CHECK_EQ(check, func_80066574(Main(), a.at(), s.at()), 10);
        CHILD_CHECK_EQ(check, gPlaced.size(), 2u);
        CHILD_CHECK_EQ(check, gPlaced.back().glyph, G('b'));
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(TextLayout, ALongRunKeepsTheTextStateAndDrawsEveryCharacter) {
    auto r = OnText([](ChildChecks& check) {
        check.Case("200 in one string");
        func_80063ED0(-6);  // 2 pixels a glyph: every one on screen
        Text8 f{"s"};
        Text16 t{std::u16string(200, u'a')};
        func_80066574(Main(), f.at(), t.at());
        CHILD_CHECK_EQ(check, gPlaced.size(), 200u);
        CHILD_CHECK_EQ(check, gPlaced.back().x, 199 * 2);
        // From here on the check is that 200 glyphs in one string leave the colours, the box width
        // and the other text state at their starting values.
        CHILD_CHECK_EQ(check, D_80182E6C, 0xFF00FFu);
        CHILD_CHECK_EQ(check, D_80182E70, 0u);
        CHILD_CHECK_EQ(check, D_80182E84, 0xFF000000u);
        CHILD_CHECK_EQ(check, D_80182E92, 320);
        CHILD_CHECK_EQ(check, D_80182E68, 0);

        check.Case("an 8-bit string keeps 127");
        gPlaced.clear();
        Text8 a{"xa"};
        // 200 characters fit in the 256 of Text8, so the cut to 127 happens in the call and not in
        // the test's buffer.
        Text8 s{std::string(200, 'a')};
        func_80066574(Main(), a.at(), 0, s.at());
        CHILD_CHECK_EQ(check, gPlaced.size(), 127u);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A is wider than the box of 4, but a line still takes one glyph, or the wrap would never get on.
// The box is 36 high, so lines start at 0, 12 and 24, and the other three glyphs fall below it.
TEST(TextLayout, ABoxNarrowerThanAGlyphTakesOneGlyphALine) {
    auto r = OnText([](ChildChecks& check) {
        Text8 f{"rms"};
        Text16 t{u"AAAAAA"};
        func_80066574(Main(), f.at(), 0, 0, 4, 36, 3, t.at());
        CHILD_CHECK_EQ(check, gPlaced.size(), 3u);
        for (s32 y : {0, 12, 24}) CHILD_CHECK(check, Xs(y) == (std::vector<s32>{0}));
        CHILD_CHECK(check, D_80182E76 <= 255);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(TextLayout, ABoxOfNegativeWidthStillDrawsEachGlyphOnce) {
    auto r = OnText([](ChildChecks& check) {
        Text8 f{"rms"};
        Text16 t{u"AA A"};
        // Even an empty line is wider than the box: the wrap must stop when nothing is left.
        func_80066574(Main(), f.at(), 0, 0, -1, 100, 3, t.at());
        CHILD_CHECK_EQ(check, gPlaced.size(), 3u);
        for (const Placed& p : gPlaced) CHILD_CHECK(check, p.glyph == G('A'));
        CHILD_CHECK_EQ(check, D_80182E68, 0);
        // The box width is kept as a signed number, so -1 does not turn into a very wide box.
        CHILD_CHECK_EQ(check, D_80182E92, -1);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(TextLayout, ARefusedGlyphIsDrawnAtOnce) {
    auto r = OnText([](ChildChecks& check) {
        D_8018240C = 1024;  // the queue is full
        Text8 f{"s"};
        Text16 t{std::u16string(u"A") + char16_t(0xC0)};
        func_80066574(Main(), f.at(), t.at());
        // Three records for two characters: 0xC0 is a composite of 'A' and the accent '`' in the
        // fixture's table, so it draws two glyphs.
        CHILD_CHECK_EQ(check, gPlaced.size(), 3u);
        for (const Placed& p : gPlaced) CHILD_CHECK(check, !p.queued);
        CHILD_CHECK_EQ(check, gPlaced[2].glyph, G('`'));
        // The accent is drawn at the x of its base glyph and does not move the cursor by itself.
        CHILD_CHECK_EQ(check, gPlaced[2].x, gPlaced[1].x);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

namespace {

TEST(TextLayout, AnAccentIsQueuedWithItsBaseAndTheCursorStopsAt255) {
    auto r = OnText([](ChildChecks& check) {
        check.Case("accent");
        Text8 f{"s"};
        Text16 t{std::u16string(1, char16_t(0xC0))};
        D_80182E74 = 30;
        func_80066574(Main(), f.at(), t.at());
        CHILD_CHECK_EQ(check, gPlaced.size(), 2u);
        // Keeps the indexing below within the list when the count above is wrong.
        if (gPlaced.size() == 2) {
            CHILD_CHECK(check, gPlaced[0].queued && gPlaced[1].queued);
            CHILD_CHECK_EQ(check, gPlaced[0].glyph, G('A'));
            CHILD_CHECK_EQ(check, gPlaced[1].glyph, G('`'));
            CHILD_CHECK_EQ(check, gPlaced[1].x, 30);
        }
        check.Case("line breaks past the bottom");
        // Lines are 12 apart: the first break goes from 240 to 252, and the next would give 264
        // but stops at 255.
        Text8 g{"y\n\n\n"};
        func_80066574(Main(), g.at(), 240);
        CHILD_CHECK_EQ(check, D_80182E76, 255);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
