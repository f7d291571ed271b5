// The pre-race card over fakes of the text bank, the archive, the images, the
// sprite batch and the text layout: its timing, texts, icons, mode lines,
// columns, and its allocator's bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/intro_card.h"
#include "game/race/race.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace {

// A single shared place: a second long text overwrites the first, so a test can have just one in
// use at a time.
constexpr u32 kLongText = 0x1F0000;
// Offsets into test memory, spaced so the regions do not run into each other. The bank needs 1400
// slots of 64 bytes, 89600 in all, and so ends below kLongText.
constexpr u32 kArea = 0x100000, kList = 0x180000, kBank = 0x1D0000, kProfiles = 0x1C0000, kCups = 0x1C8000;

// The text bank: id -> 16-bit text in test memory; unknown ids are "T<id>".
std::map<s32, std::string> sTexts;
bool sNoBank = false;
std::map<u32, u32> sArchiveSizes;  // entry -> unpacked size
std::vector<u32> sUnpacked;  // entries asked for

// Widens each byte to a 16-bit unit and adds a zero terminator, so the place needs 2 * (size + 1)
// bytes. Returning the address lets the bank fake hand it straight on.
u32 Put16(u32 at, const std::string& s) {
    u16* t = GamePtr<u16>(at);
    for (size_t i = 0; i < s.size(); ++i) t[i] = u8(s[i]);
    t[s.size()] = 0;
    return at;
}

// A zero word reads as an empty text, as does a text that is just a terminator; tests that care
// about the difference check the word itself. The 600-character stop keeps an unterminated text
// from running on through memory.
std::string Read16(u32 text) {
    std::string s;
    if (text == 0) return s;
    for (const u16* t = GamePtr<const u16>(text); *t != 0 && s.size() < 600; ++t) s += char(*t);
    return s;
}

// One recorded layout call. The values of 's' go to text and the others to args in order, so "mrs"
// leaves five args (m, then the four of r) and "mxys" three. In both, args[1] is x and args[2] is
// y.
struct TextLine {
    std::string format, text;
    std::vector<s32> args;
};
std::vector<TextLine> sLines;

}  // namespace

// The text is written anew on each lookup, so a change to sTexts shows the next time the card is
// prepared. A slot holds 31 characters and the terminator: 32 units of 2 bytes are its 64 bytes.
extern "C" u32 func_80061894(s32 id) {
    if (sNoBank || id < 0 || id >= 1400) return 0;
    const auto it = sTexts.find(id);
    const std::string text = it != sTexts.end() ? it->second : "T" + std::to_string(id);
    // A text too long for its 64-byte slot has a place of its own.
    return Put16(zp2test::TestWord(text.size() < 32 ? kBank + u32(id) * 64 : kLongText), text);
}
extern "C" u32 func_80063A20(u32 n) {
    const auto it = sArchiveSizes.find(n);
    return it != sArchiveSizes.end() ? it->second : 0;
}
// Logs the entry before filling the destination, so tests can tell whether an unpack was asked for
// at all. An entry without a size gets 0 from the map and nothing is written.
extern "C" s32 func_80063A3C(u32 n, u32 destination) {
    sUnpacked.push_back(n);
    std::memset(GamePtr<void>(destination), 0x5A, sArchiveSizes[n]);
    return 1;
}
// The layout call: the format's commands taken as 32-bit arguments, the last
// 's' text read at once (the card builds its lines in one buffer).
extern "C" s32 __wrap_func_80066574(u32, u32 format, ...) {
    va_list a;
    va_start(a, format);
    TextLine line;
    for (const char* f = GamePtr<const char>(format); *f != 0; ++f) {
        line.format += *f;
        // 'r' takes a rectangle of four values and any other command one. The counts must match
        // what the card passes, or each later va_arg would read the wrong argument.
        const int n = *f == 'r' ? 4 : 1;
        for (int i = 0; i < n; ++i) {
            const u32 v = va_arg(a, u32);
            if (*f == 's') {
                line.text = Read16(v);
            } else {
                line.args.push_back(s32(v));
            }
        }
    }
    va_end(a);
    sLines.push_back(line);
    return 100;  // every title 100 pixels wide
}
// The fakes below record their arguments in the order listed, and tests pick them out of
// WatchedCalls by index. func_800669F8 also returns a value, which the cup tests set with
// SetAnswers.
ZP2_FAKE(void, func_80065224, (u32 list), (list))
ZP2_FAKE(void, func_80065274, (u32 list), (list))
ZP2_FAKE(void, func_80063F18, (s32 on), (on))
ZP2_FAKE(u32, func_800669F8, (s32 mode), (mode))
ZP2_FAKE(void, func_80073368, (u32 list), (list))
ZP2_FAKE(void, func_800733A8, (u32 list), (list))
ZP2_FAKE(void, func_80074E30, (u32 list, u32 bank, s32 n, s32 x, s32 y, s32 sx, s32 sy), (list, bank, n, x, y, sx, sy))
ZP2_FAKE(void, func_80074E6C, (u32 list, u32 bank, s32 n, s32 x, s32 y, s32 scale), (list, bank, n, x, y, scale))
ZP2_FAKE(void, func_80060960,
         (u32 list, s32 x, s32 y, s32 w, s32 h, s32 z, s32 s, s32 t, u32 c0, u32 c1, u32 c2, u32 c3),
         (list, x, y, w, h, z, s, t, c0, c1, c2, c3))
ZP2_FAKE(void, func_8006114C, (u32 list), (list))

namespace {

// Gives each test a cleared race state, made-up track tables and four named profiles. A test then
// changes the globals it is about, picks a race with Race, and calls Show before looking at the
// recorded lines, calls and string table.
struct Card : ::testing::Test {
    void SetUp() override {
        sTexts.clear();
        sNoBank = false;
        sArchiveSizes.clear();
        sUnpacked.clear();
        sLines.clear();
        // Must come before the player words and the race are filled in below, since both live in
        // this structure.
        std::memset(&D_80182EA8, 0, sizeof D_80182EA8);
        // The card's memory area and the place where display commands are written next. With a
        // zero area word the card prepares nothing, which the allocator test relies on.
        D_80173BC0 = zp2test::TestWord(kArea);
        D_80173CC0 = zp2test::TestWord(kList);
        D_80173D08 = 0;
        D_80093350 = 0;
        // Distinct, computable values per track: track 2 has name text 1008, picture entry 202 and
        // icon 4. The step of 4 leaves ids between the names for layouts, such as 1010.
        for (s32 k = 0; k < 19; ++k) {
            D_800B40A0[k] = 1000 + 4 * k;
            D_800E3C74[k] = 200 + k;
            D_800B40EC[k] = u8(2 * k);
        }
        // Entries of 0xFF end the list, so a test sets just the leading ones it needs.
        std::memset(D_80093300, 0xFF, sizeof D_80093300);
        sArchiveSizes[162] = 4000;  // the icon bank
        for (s32 k = 0; k < 19; ++k) sArchiveSizes[200 + u32(k)] = 20000;
        profiles_ = GamePtr<ProfileRecord>(zp2test::TestWord(kProfiles));
        std::memset(profiles_, 0, 4 * sizeof(ProfileRecord));
        for (s32 i = 0; i < 4; ++i) {
            std::snprintf(profiles_[i].name, sizeof profiles_[i].name, "P%d", i + 1);
            // The setup holds the address of each profile, not a copy, so a test may change
            // profiles_ at any time before Show.
            D_80182EA8.setup.players[i] = GameWord(&profiles_[i]);
        }
        Race(1, 2, 0, 1);
        zp2test::ClearWatchedCalls();
    }
    // Sets these four fields alone. contestIndex and the profiles keep their values from an
    // earlier case, so tests with several cases set them again where they matter.
    static void Race(s32 mode, s32 track, s32 layout, s32 humans) {
        RaceSetup& s = D_80182EA8.setup;
        s.mode = mode;
        s.track = track;
        s.layout = layout;
        s.humans = humans;
    }
    // Entry k of the card's string table: 0 to 18 are the track names, 19 and 20 this race's track
    // and layout, 21 its picture. The base is read on each call because preparing sets it; it must
    // not be zero here.
    static u32 Word(s32 k) { return GamePtr<const u32>(D_8018F710)[k]; }
    // Prepared, then drawn at full alpha.
    static void Show(s32 t = 100) {
        // Preparing comes first and the logs are cleared after it, so what remains comes from
        // drawing. sUnpacked is left alone, so unpacked entries can still be checked afterwards.
        func_800B0F10();
        zp2test::ClearWatchedCalls();
        sLines.clear();
        D_80173CC0 = zp2test::TestWord(kList);
        func_800B1558(t);
    }
    // Finds the first line drawn at height y in either format. The size tests run before args[2]
    // is read, which keeps short lines from being indexed out of range. The pointer goes into
    // sLines and is dead after the next Show.
    static const TextLine* LineAt(s32 y) {
        for (const TextLine& l : sLines)
            if ((l.format == "mrs" && l.args.size() == 5 && l.args[2] == y) ||
                (l.format == "mxys" && l.args.size() == 3 && l.args[2] == y))
                return &l;
        return nullptr;
    }
    static std::string TextAt(s32 y) {
        const TextLine* l = LineAt(y);
        return l != nullptr ? l->text : "<none>";
    }
    // A centred line's centre.
    static s32 CentreOf(const TextLine& l) { return l.args[1] + l.args[3] / 2; }
    // A cup: tracks, points targets, then the terminator.
    static u32 CupList(const std::vector<std::pair<s8, u8>>& races) {
        // Entries are 12 bytes with the track in byte 0 and the points target in byte 1. The 13
        // cleared entries leave room for twelve races and the terminator. There is one place for
        // the list, so a new one replaces the last.
        u8* e = GamePtr<u8>(zp2test::TestWord(kCups));
        std::memset(e, 0, 13 * 12);
        for (size_t i = 0; i < races.size(); ++i) {
            e[12 * i] = u8(races[i].first);
            e[12 * i + 1] = races[i].second;
        }
        e[12 * races.size()] = 0xFF;
        return zp2test::TestWord(kCups);
    }
    ProfileRecord* profiles_ = nullptr;
};

// The alpha climbs over 60 steps from t = 15 and falls over 60 up to t = 360. At t = 16 it is 1 *
// 255 / 60 = 4, and at t = 74 it is 59 * 255 / 60 = 250. The result stays 1 through the blank
// start and turns 0 at 360.
TEST_F(Card, TheCardFadesInHoldsAndFadesOut) {
    struct Case {
        s32 t;
        s32 alpha;  // 0: nothing drawn
        s32 result;
    };
    for (const Case& c : {Case{0, 0, 1}, Case{14, 0, 1}, Case{15, 0, 1}, Case{16, 4, 1}, Case{74, 250, 1},
                          Case{75, 255, 1}, Case{299, 255, 1}, Case{300, 255, 1}, Case{359, 4, 1}, Case{360, 0, 0},
                          Case{5000, 0, 0}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(IntroAlpha(c.t), c.alpha);
        func_800B0F10();
        sLines.clear();
        D_80173CC0 = zp2test::TestWord(kList);
        EXPECT_EQ(func_800B1558(c.t), c.result);
        // The write position moves as soon as one command is queued, so an unmoved one proves the
        // card drew nothing.
        EXPECT_EQ(D_80173CC0 != zp2test::TestWord(kList), c.alpha > 0) << "anything drawn";
        if (c.alpha == 0) continue;
        ASSERT_FALSE(sLines.empty());
        EXPECT_EQ(sLines[0].format, "tzCl");
        EXPECT_EQ(sLines[0].args.back(), c.alpha);
    }
}

TEST_F(Card, TheTitleSlidesInWithItsLayoutName) {
    // Both kinds of line break appear here, since "\n" and "\r" must each become a space. Layout 4
    // shows the same text as layout 1 with its letters reversed.
    sTexts[1008] = "Ridge\nPass";  // track 2
    sTexts[1010] = "Low\rRoad";  // its layouts 1 and 4
    struct Case {
        const char* name;
        s32 track, layout;
        std::string title, trackWord, layoutWord;
    };
    for (const Case& c : {Case{"forward", 2, 1, "Ridge Pass - Low Road", "Ridge Pass", "Low Road"},
                          Case{"mirrored", 2, 4, "Ridge Pass - daoR woL", "Ridge Pass", "daoR woL"},
                          Case{"arena", 14, 0, "T1056", "T1056", ""},
                          Case{"no such track", 25, 0, "", "", ""}}) {
        SCOPED_TRACE(c.name);
        Race(1, c.track, c.layout, 1);
        Show(100);
        EXPECT_EQ(Read16(Word(19)), c.trackWord);
        EXPECT_EQ(Read16(Word(20)), c.layoutWord);
        EXPECT_EQ(Read16(Word(2)), "Ridge Pass") << "every track's name, line breaks as spaces";
        // The title line is expected even for track 25, which is past the 19 table entries; its
        // text is then empty. An arena has no layout word and so no " - " either.
        const TextLine* title = LineAt(30);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text, c.title);
        // A = 204 at t = 63: (255 - 204)^2 / 256 = 10.
        Show(63);
        ASSERT_NE(LineAt(30), nullptr);
        EXPECT_EQ(LineAt(30)->args[1], 32 - 10);
        Show(300);
        EXPECT_EQ(LineAt(30)->args[1], 32) << "no slide while fading out";
    }
    // The picture of the track: its archive entry, a third of the alpha.
    Race(1, 3, 0, 1);
    Show(100);
    const auto pictures = zp2test::WatchedCalls("func_80074E30");
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(u32(pictures[0].args[1]), Word(21));
    EXPECT_EQ(pictures[0].args[5], 0x343EBu);
    EXPECT_EQ(pictures[0].args[6], 0x272F0u);
    EXPECT_NE(std::find(sUnpacked.begin(), sUnpacked.end(), 203u), sUnpacked.end());
    // The underline under the 100-pixel title.
    const auto quads = zp2test::WatchedCalls("func_80060960");
    // The underline is the first quad queued. Its width of 100 is what the layout fake returned
    // for the title, so it follows the measured text.
    ASSERT_FALSE(quads.empty());
    EXPECT_EQ(quads[0].args[1], 1u);
    EXPECT_EQ(quads[0].args[2], 36u);
    EXPECT_EQ(quads[0].args[3], 100u);
}

// Rows of four step by 40 pixels from x = 84 and rows of eight by 32 from x = 32. Twelve races
// make two rows of six, 38 pixels apart, at y = 156 and 192 instead of 180.
TEST_F(Card, CupIconsStandInTheirRows) {
    struct Case {
        const char* name;
        s32 races, current;
        std::vector<std::pair<s32, s32>> places;  // some icons' x (pixels), y (quarter pixels)
    };
    for (const Case& c : {Case{"four", 4, 1, {{84, 720}, {124, 720}, {164, 720}, {204, 720}}},
                          Case{"eight", 8, 0, {{32, 720}, {64, 720}}},
                          Case{"twelve", 12, 3, {{48, 624}, {86, 624}, {48, 768}, {86, 768}}}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<s8, u8>> races;
        for (s32 i = 0; i < c.races; ++i) races.push_back({s8(i), 10});
        zp2test::SetAnswers("func_800669F8", {CupList(races)});
        Race(6, 0, 0, 1);
        D_80182EA8.contestIndex = c.current;
        Show(100);
        const auto icons = zp2test::WatchedCalls("func_80074E6C");
        ASSERT_EQ(icons.size(), size_t(c.races));
        for (size_t k = 0; k < c.places.size(); ++k) {
            // For twelve races the four places are icons 0, 1, 6 and 7, the first two of each row;
            // k = 2 gives 0 + 6 * 1 = 6. In the other cases place k is icon k.
            const size_t i = c.places.size() == 4 && c.races == 12 ? (k % 2) + 6 * (k / 2) : k;
            EXPECT_EQ(s32(icons[i].args[3]), c.places[k].first * 4) << i;
            EXPECT_EQ(s32(icons[i].args[4]), c.places[k].second) << i;
        }
        for (size_t i = 0; i < icons.size(); ++i) {
            // Races still to come show the next picture of the table.
            const s32 icon = 2 * s32(i) + (s32(i) > c.current ? 1 : 0);
            // With four races and the second one current, the pictures are 0, 2, 5 and 7.
            EXPECT_EQ(s32(icons[i].args[2]), icon) << i;
            EXPECT_EQ(icons[i].args[5], 0xC000u);
        }
    }
    // Mode 10's own list; a track past the icon table is left out.
    std::memset(D_80093300, 0xFF, sizeof D_80093300);
    // Track 40 draws no icon but still uses up its place. Track 6 therefore stands third, at 84 +
    // 2 * 40 = 164, and shows picture 2 * 6 + 1 = 13 because its race is still to come.
    D_80093300[0] = 5;
    D_80093300[1] = 40;
    D_80093300[2] = 6;
    Race(10, 0, 0, 1);
    D_80182EA8.contestIndex = 0;
    Show(100);
    const auto icons = zp2test::WatchedCalls("func_80074E6C");
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].args[2], 10u);
    EXPECT_EQ(icons[1].args[2], 13u);
    EXPECT_EQ(s32(icons[1].args[3]), (84 + 80) * 4) << "the third place of a four-race row";
}

TEST_F(Card, TheRecordLineShowsTheBestTimeAndItsHolder) {
    sTexts[304] = "Record";
    sTexts[291] = "held by %1!";
    // Static storage keeps the address put in D_80093350 valid beyond the test body; SetUp clears
    // that word for the next test.
    static BestTimeEntry sEntry;
    sEntry = {3725, 3, "ACE"};
    D_80093350 = GameWord(&sEntry);
    Race(1, 2, 0, 1);
    Show(100);
    ASSERT_NE(LineAt(104), nullptr);
    // 3725 at 60 to the second is 62 seconds and 5 over: 1 minute, 2 seconds, and 5 * 100 / 60 = 8
    // hundredths. In mode 2 the record is shown as a plain number instead.
    EXPECT_EQ(TextAt(104), "Record 1:02.08");
    EXPECT_EQ(CentreOf(*LineAt(104)), 160);
    EXPECT_EQ(TextAt(160), "held by ACE!");
    const IntroTime t = IntroTimeOf(3725);
    EXPECT_EQ(t.minutes, 1);
    EXPECT_EQ(t.seconds, 2);
    EXPECT_EQ(t.hundredths, 8);
    // Drone targets: the saved record of the track and layout.
    D_80182EA8.bestTimes[4].second[2] = {77, 0, "DRN"};
    // The entry in D_80093350 is still set, so "DRN" also shows that mode 2 takes its record from
    // the table, indexed by track 4 and layout 2.
    Race(2, 4, 2, 1);
    Show(100);
    EXPECT_EQ(TextAt(104), "Record 77");
    EXPECT_EQ(TextAt(160), "held by DRN!");
    Race(2, 14, 0, 1);
    Show(100);
    EXPECT_EQ(LineAt(104), nullptr) << "arenas keep no drone record";
}

TEST_F(Card, StandingsInACup) {
    struct Case {
        s32 d, standing;
    };
    // The standing comes from d, the points still missing to the target. Nine or more is 0, 8 and
    // 7 share 1, then each point is a step of its own, down to 8 once the target is met or passed.
    for (const Case& c : {Case{40, 0}, Case{9, 0}, Case{8, 1}, Case{7, 1}, Case{6, 2}, Case{5, 3}, Case{4, 4},
                          Case{3, 5}, Case{2, 6}, Case{1, 7}, Case{0, 8}, Case{-6, 8}})
        EXPECT_EQ(IntroStanding(c.d), c.standing) << c.d;
    sTexts[301] = "You: %1";
    sTexts[302] = "%1: %2";
    sTexts[303] = "%1 far off";
    // Race 1 is current, so its target of 20 is the one used: a player with 11 points has d = 20 -
    // 11 = 9.
    zp2test::SetAnswers("func_800669F8", {CupList({{0, 5}, {1, 20}, {2, 30}})});
    D_80182EA8.contestIndex = 1;
    profiles_[0].w0 = 11;  // d = 9
    Race(7, 0, 0, 1);
    Show(100);
    // The far-off standing is the two players' text, its name left empty.
    EXPECT_EQ(TextAt(110), "You:  far off");
    profiles_[0].w0 = 14;  // d = 6
    profiles_[1].w0 = u32(-3);  // counts as 0: d = 20
    Race(7, 0, 0, 2);
    Show(100);
    // d = 6 is standing 2, whose text is 294. The other player's d = 20 is standing 0, which uses
    // text 303 as a whole line.
    EXPECT_EQ(TextAt(96), "P1: T294");
    EXPECT_EQ(TextAt(128), "P2 far off");
    for (s32 y : {96, 128})
        if (const TextLine* l = LineAt(y)) EXPECT_EQ(CentreOf(*l), 160) << y;
    // A race index past the cup's list: no standing.
    D_80182EA8.contestIndex = 3;
    Show(100);
    EXPECT_EQ(LineAt(96), nullptr);
}

// Each bar gets its player's share of 100 pixels: 30 of 40 points gives 75. With no points at all
// the height is split evenly, and negative points count as 0, leaving the other player the full
// 100.
TEST_F(Card, PointColumnsShareTheHeight) {
    struct Case {
        const char* name;
        std::vector<s32> points;
        std::vector<s32> xs, heights;
    };
    for (const Case& c : {Case{"30 and 10", {30, 10}, {110, 210}, {75, 25}}, Case{"none", {0, 0}, {110, 210}, {50, 50}},
                          Case{"negative", {-5, 10}, {110, 210}, {0, 100}},
                          Case{"three", {1, 1, 2}, {85, 160, 235}, {25, 25, 50}},
                          Case{"one human", {7}, {160}, {100}}}) {
        SCOPED_TRACE(c.name);
        const s32 h = s32(c.points.size());
        for (s32 i = 0; i < h; ++i) profiles_[i].w0 = u32(c.points[size_t(i)]);
        Race(4, 0, 0, h);
        Show(100);
        std::vector<s32> xs, heights;
        // A width of 16 singles out the bars from the thin edges and rules; adding half of it
        // turns the left side into the column's centre.
        for (const auto& q : zp2test::WatchedCalls("func_80060960"))
            if (q.args[3] == 16) {
                xs.push_back(s32(q.args[1]) + 8);
                heights.push_back(s32(q.args[4]));
                EXPECT_EQ(s32(q.args[2]) + s32(q.args[4]), 160) << "standing on y = 160";
            }
        // Zero-height bars are not queued.
        std::vector<s32> wantX, wantH;
        for (size_t i = 0; i < c.xs.size(); ++i)
            if (c.heights[i] > 0) {
                wantX.push_back(c.xs[i]);
                wantH.push_back(c.heights[i]);
            }
        EXPECT_EQ(xs, wantX);
        EXPECT_EQ(heights, wantH);
        // Names are checked for every player, since one with a zero-height bar still has a name
        // under the empty column.
        for (s32 i = 0; i < h; ++i) {
            const TextLine* name = nullptr;
            for (const TextLine& l : sLines)
                if (l.format == "mrs" && l.text == "P" + std::to_string(i + 1)) name = &l;
            ASSERT_NE(name, nullptr) << i;
            EXPECT_EQ(CentreOf(*name), c.xs[size_t(i)]);
            EXPECT_EQ(name->args[2], 180);
        }
    }
}

TEST_F(Card, TheAllocatorKeepsToItsArea) {
    D_80173BC0 = zp2test::TestWord(kArea);
    func_800B0F10();
    const u32 start = zp2test::TestWord(kArea);
    EXPECT_EQ(Word(22) >= start && Word(22) < start + 153600, true);
    // Sets the next free address and the bytes left by hand. Asking for 81 takes 96 and leaves 4,
    // so even a request for 4 fails, because it too is rounded up to 16.
    D_8018F708 = start;
    D_8018F70C = 100;
    EXPECT_EQ(func_800B0E88(81), start);
    EXPECT_EQ(D_8018F708, start + 96) << "rounded up to 16";
    EXPECT_EQ(func_800B0E88(8), 0u) << "4 bytes left";
    EXPECT_EQ(func_800B0E88(4), 0u) << "4 bytes take 16";
    // Size 0 takes nothing and gives the current position even in a nearly full area, while a
    // negative size is refused.
    EXPECT_EQ(func_800B0E88(0), start + 96);
    EXPECT_EQ(func_800B0E88(-1), 0u);
    // A picture larger than the room left is not unpacked nor drawn.
    sArchiveSizes[202] = 153000;
    Race(1, 2, 0, 1);
    sUnpacked.clear();
    Show(100);
    EXPECT_EQ(Word(21), 0u);
    EXPECT_EQ(std::find(sUnpacked.begin(), sUnpacked.end(), 202u), sUnpacked.end());
    EXPECT_TRUE(zp2test::WatchedCalls("func_80074E30").empty());
    EXPECT_NE(LineAt(30), nullptr) << "the texts still show";
    // No depth buffer: nothing is prepared and nothing but the timing runs.
    D_80173BC0 = 0;
    func_800B0F10();
    EXPECT_EQ(D_8018F710, 0u);
    sLines.clear();
    EXPECT_EQ(func_800B1558(100), 1);
    EXPECT_EQ(func_800B1558(360), 0);
}

TEST_F(Card, WithoutATextBankTheTextsAreEmpty) {
    sNoBank = true;
    Race(10, 2, 4, 2);
    profiles_[1].model = 27;
    Show(100);
    for (s32 k : {0, 19, 20, 23, 36, 37, 39}) EXPECT_EQ(Read16(Word(k)), "") << k;
    // The text is empty but its word is not zero, so code that follows the word still finds a
    // terminator.
    EXPECT_NE(Word(19), 0u);
    sNoBank = false;
    Show(100);
    EXPECT_EQ(Read16(Word(37)), "T8");
    EXPECT_EQ(Read16(Word(38)), "T9") << "player 1's bike 27 as 1";
    EXPECT_EQ(Read16(Word(39)), "T22");
    // In mode 10 the second side is named by text 22 and not by its profile, which would have
    // given "P2".
    EXPECT_EQ(TextAt(74), "P1 T8 vs T22 T9");
}

// The quads queued, as (x, y, w, h), after the underline.
std::vector<std::vector<s32>> Rules() {
    // Starts at 1 because quad 0 is the title's underline. With no quads at all the result is
    // empty too.
    std::vector<std::vector<s32>> out;
    const auto quads = zp2test::WatchedCalls("func_80060960");
    for (size_t i = 1; i < quads.size(); ++i)
        out.push_back({s32(quads[i].args[1]), s32(quads[i].args[2]), s32(quads[i].args[3]), s32(quads[i].args[4])});
    return out;
}

TEST_F(Card, EachModeHasItsRules) {
    using Q = std::vector<std::vector<s32>>;
    // Most rules come as two halves meeting at x = 160, the middle: 64 + 96 and 104 + 56 both end
    // there.
    struct Case {
        const char* name;
        s32 mode, humans;
        Q rules;
    };
    zp2test::SetAnswers("func_800669F8", {CupList({{0, 5}, {1, 20}})});
    for (const Case& c :
         {Case{"time trial", 1, 1, {{64, 113, 96, 2}, {160, 113, 96, 2}, {104, 169, 56, 3}, {160, 169, 56, 3}}},
          Case{"drones", 2, 1, {{64, 113, 96, 2}, {160, 113, 96, 2}, {104, 169, 56, 3}, {160, 169, 56, 3}}},
          Case{"cup, one human", 8, 1, {{64, 119, 96, 3}, {160, 119, 96, 3}}}, Case{"cup, two humans", 8, 2, {}},
          Case{"duel", 11, 2, {{64, 129, 96, 3}, {160, 129, 96, 3}}}, Case{"battle", 0, 1, {}}}) {
        SCOPED_TRACE(c.name);
        Race(c.mode, 2, 0, c.humans);
        Show(100);
        EXPECT_EQ(Rules(), c.rules);
    }
    // A points column: its two rules meeting at the name, the shaded bar and
    // its three white edges.
    profiles_[0].w0 = 5;
    Race(5, 2, 0, 1);
    Show(100);
    EXPECT_EQ(Rules(), (Q{{128, 191, 32, 3}, {160, 191, 32, 3}, {152, 60, 16, 100}, {151, 60, 1, 100},
                          {168, 60, 1, 100}, {151, 59, 18, 1}}));
    const auto quads = zp2test::WatchedCalls("func_80060960");
    ASSERT_EQ(quads.size(), 7u);
    EXPECT_EQ(quads[3].args[8], 0xFFA080FFu);
    EXPECT_EQ(quads[3].args[9], 0xFFA080FFu);
    EXPECT_EQ(quads[3].args[10], 0x800000FFu);
    EXPECT_EQ(quads[3].args[11], 0x800000FFu);
    // The underline fades along its length at half the card's alpha.
    EXPECT_EQ(quads[0].args[8], 0xFFFFFF7Fu);
    EXPECT_EQ(quads[0].args[9], 0xFFFFFF00u);
}

TEST_F(Card, IconsAreGreyPulsingOrFaintByTheRace) {
    zp2test::SetAnswers("func_800669F8", {CupList({{0, 5}, {1, 5}, {2, 5}, {3, 5}})});
    Race(9, 1, 0, 1);
    D_80182EA8.contestIndex = 1;
    struct Case {
        s32 retrace, t;
        std::vector<u32> colours;  // the picture's, then each icon's
    };
    // The pulse: 175 at sin(0); at retrace 11 sin(11 / 7) is just under 1, so 254.
    for (const Case& c : {Case{0, 100, {0xFFFFFF55, 0xC0C0C0FF, 0xFFFFFFAF, 0xFFFFFF7F, 0xFFFFFF7F}},
                          Case{11, 100, {0xFFFFFF55, 0xC0C0C0FF, 0xFFFFFFFE, 0xFFFFFF7F, 0xFFFFFF7F}},
                          Case{0, 45, {0xFFFFFF2A, 0xC0C0C07F, 0xFFFFFF57, 0xFFFFFF3F, 0xFFFFFF3F}}}) {
        SCOPED_TRACE(c.retrace);
        func_800B0F10();
        zp2test::ClearWatchedCalls();
        sLines.clear();
        const u32 list = zp2test::TestWord(kList);
        D_80173CC0 = list;
        D_80173D08 = c.retrace;
        func_800B1558(c.t);
        std::vector<u32> colours;
        // 0xFA is the set-primitive-colour command, with the RGBA colour in its second word, so
        // these come out in drawing order: the picture, then the icons.
        for (const auto& cmd : zp2test::TraceList(list).commands)
            if (cmd.w0 == 0xFA000000) colours.push_back(cmd.w1);
        EXPECT_EQ(colours, c.colours);
    }
}

TEST_F(Card, ALongLineIsCutInsideItsBuffer) {
    // Far longer than the 256 16-bit units the line buffer holds, so the title must stop at 255
    // characters and a terminator.
    sTexts[1008] = std::string(300, 'x');  // track 2's name
    Race(1, 2, 0, 1);
    func_800B0F10();
    // The line buffer lies between the string table and the first texts.
    EXPECT_EQ(D_801821E8, D_8018F710 + 160);
    // The first text starts right where the buffer ends, so a single character too many would
    // change Word(0), which is read back at the end.
    EXPECT_EQ(Word(0), D_801821E8 + 512);
    sLines.clear();
    func_800B1558(100);
    ASSERT_NE(LineAt(30), nullptr);
    EXPECT_EQ(LineAt(30)->text, std::string(255, 'x'));
    EXPECT_EQ(Read16(Word(0)), "T1000") << "the text after the buffer is untouched";
}

}  // namespace
