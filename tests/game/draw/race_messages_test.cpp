// The pause overlay's disc and menu lines, the demo race's caption and timed
// messages, and the message list they read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "port/ultra/trig.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "tests/support/log_capture.h"
#include "tests/support/text_calls.h"
#include "zp2_data.h"

// Checks the pause overlay (func_80108D40) and the demo race's text (func_8010ACFC) by what they
// leave behind: commands and vertices in test memory, and recorded text calls with their
// arguments. The fixture points the list, vertex and matrix cursors at fixed areas and resets the
// globals that choose what is drawn. The message tests first pass a text through func_8010AAC8,
// which leaves an entry array in D_80168FAC and its count in D_80168FB0, and the draw then picks
// entries by the race frame. The heap call is replaced here, so that running out of room can be
// played on demand.
ZP2_TEXT_CALLS()

namespace {

// Next address to give out; SetUp points it into test memory before a test asks for a block.
u32 sHeapNext = 0;
s32 sHeapRefusesAfter = -1;  // blocks given before the heap is exhausted; -1 never

}  // namespace

// Stands in for the game's heap. Blocks follow one another and are not given back until SetUp
// rewinds the cursor.
extern "C" u32 func_8004D4A8(s32 size) {
    if (sHeapRefusesAfter == 0) return 0;
    // With 1 set, the first call is served and brings the counter to 0, so the second call gets 0.
    // At -1 neither test applies and the heap does not run out.
    if (sHeapRefusesAfter > 0) sHeapRefusesAfter -= 1;
    const u32 at = sHeapNext;
    // Sizes round up to 16 bytes, so a request for 17 moves the cursor by 32 and the next block
    // stays aligned.
    sHeapNext += (u32(size) + 15) & ~15u;
    return at;
}

namespace {

using zp2test::TextCalls;
using Args = std::vector<u32>;

// Writes s as zero-ended 16-bit text and returns its address. It needs room for s.size() + 1
// units.
u32 Text16(u32 at, const std::string& s) {
    u16* p = GamePtr<u16>(at);
    // Going through u8 first keeps a byte above 0x7F from being sign-extended into the upper half
    // of the unit.
    for (size_t i = 0; i < s.size(); ++i) p[i] = u16(u8(s[i]));
    p[s.size()] = 0;
    return at;
}

// The way back from Text16: it reads up to the zero unit and keeps the low byte of each, which
// loses nothing for text placed by Text16.
std::string Read16(u32 at) {
    std::string s;
    for (const u16* p = GamePtr<const u16>(at); *p != 0; ++p) s += char(*p);
    return s;
}

// One 16-byte vertex as the graphics processor reads it. The size matters, because the tests index
// the vertex area with it.
struct Vertex {
    s16 x, y, z;
    u16 flag;
    s16 s, t;
    u8 r, g, b, a;
};

class RaceMessages : public ::testing::Test {
protected:
    // Some tests call this again between cases to start from a clean state, so whatever a case
    // changes and a later one relies on has to be reset here.
    void SetUp() override {
        list_ = zp2test::TestWord(0x100000);
        D_80173CC0 = list_;
        data_ = zp2test::TestWord(0x140000);
        D_80178690 = data_;
        D_8017C7F0 = zp2test::TestWord(0x200000);
        D_8017C118 = 0;
        D_80091E70 = 0;
        D_80178750 = 255;
        D_80174C20 = 0;
        D_80174C38 = 0;
        D_80173D08 = 0;
        D_80091E74 = 1000;
        D_80092B84 = 1;
        D_80158AD0[0] = 0;
        D_80168FAC = 0;
        D_80168FB0 = 0;
        sHeapNext = zp2test::TestWord(0x300000);
        sHeapRefusesAfter = -1;
        // The number is how many arguments to record for that format, and it has to match the
        // lists expected below: 23 for the pause menu, 8 for the caption, 3 and 6 for the two-line
        // messages, 17 for a title card.
        zp2test::SetTextArguments(GameWord(D_800E7B4C), 23);
        zp2test::SetTextArguments(GameWord(D_800E7BF8), 8);
        zp2test::SetTextArguments(GameWord(D_800E7C4C), 3);
        zp2test::SetTextArguments(GameWord(D_800E7C54), 6);
        zp2test::SetTextArguments(GameWord(D_800E7C3C), 17);
        TextCalls().clear();
        zp2test::ClearWatchedCalls();
    }
    // Keeps the commands of the list itself and drops those reached through calls to other lists,
    // which the trace reports at a greater depth.
    std::vector<zp2test::TracedCommand> Commands() const {
        std::vector<zp2test::TracedCommand> out;
        for (const auto& c : zp2test::TraceList(list_).commands)
            if (c.depth == 0) out.push_back(c);
        return out;
    }
    // The message list from a text, as race initialisation builds it.
    std::vector<std::string> Build(const std::string& text) {
        // The text is placed afresh on each call, since the builder moves this pointer to its own
        // copy. The count is read after the build, so a failed build gives an empty result without
        // touching the array.
        D_80181EF8 = Text16(zp2test::TestWord(0x180000), text);
        func_8010AAC8();
        std::vector<std::string> out;
        for (s32 i = 0; i < D_80168FB0; ++i) out.push_back(Read16(GamePtr<const u32>(D_80168FAC)[i]));
        return out;
    }
    u32 list_ = 0, data_ = 0;
};

TEST_F(RaceMessages, PauseDiscIsAFanOfTwentyFourTriangles) {
    D_80173D08 = 128;
    func_80108D40();
    const Vertex* v = GamePtr<const Vertex>(data_);
    // 29 vertices of 16 bytes: 24 on the rim, one centre, and four for the streak.
    EXPECT_EQ(D_80178690, data_ + 464);
    for (s32 i = 0; i < 24; ++i) {
        // Rim vertex i lies i twenty-fourths of a turn round a circle of radius 64. Vertex 6 is a
        // quarter turn on, at y = 64, and vertex 12 half a turn, at x = -64.
        const f32 a = f32(i) * 6.2831855f / 24.0f;
        EXPECT_EQ(v[i].x, s16(func_80079DB8(a) * 64.0f)) << i;
        EXPECT_EQ(v[i].y, s16(func_8007B5A8(a) * 64.0f)) << i;
        EXPECT_EQ(v[i].z, 0);
        EXPECT_EQ((std::vector<u8>{v[i].r, v[i].g, v[i].b, v[i].a}), (std::vector<u8>{0x00, 0x40, 0x60, 0xFF})) << i;
    }
    EXPECT_EQ(v[0].x, 64);
    EXPECT_EQ(v[12].x, -64);
    EXPECT_EQ(v[6].y, 64);
    // The centre wanders: at t = 128, q = 128 / 511 and k is 1.
    const f32 q = 128.0f / 511.0f;
    // q * 56 is about 14.03, the centre's distance from the middle. At angle 8 that gives roughly
    // -2.04 and 13.88, cut to -2 and 13 by the cast.
    EXPECT_EQ(v[24].x, s16(func_80079DB8(8.0f) * q * 56.0f));
    EXPECT_EQ(v[24].y, s16(func_8007B5A8(8.0f) * q * 56.0f));
    EXPECT_EQ((std::vector<u8>{v[24].r, v[24].g, v[24].b}), (std::vector<u8>{128, 160, 160}));
    EXPECT_EQ((std::vector<s16>{v[25].x, v[25].y, v[26].x, v[26].y, v[27].x, v[27].y, v[28].x, v[28].y}),
              (std::vector<s16>{-56, -15, 0, -10, 0, -15, 56, -15}));
    EXPECT_EQ((std::vector<u8>{v[25].a, v[26].a, v[27].a, v[28].a}), (std::vector<u8>{0, 0, 0xC0, 0}));

    const auto cmds = Commands();
    std::vector<u32> tris;
    // Command 0x06 carries two triangles, one in the low 24 bits of each word, so 13 commands give
    // the 26 expected: 24 of the fan and two of the streak.
    for (const auto& c : cmds)
        if (c.Opcode() == 0x06) tris.push_back(c.w0 & 0xFFFFFF), tris.push_back(c.w1);
    ASSERT_EQ(tris.size(), 26u);
    for (u32 i = 0; i < 24; ++i) {
        // Indices are stored doubled: the centre, vertex 24, appears as 48. The last triangle
        // wraps round to the first rim vertex, so i = 23 gives 48, 46, 0.
        const u32 want = 48u << 16 | (2 * i) << 8 | (2 * ((i + 1) % 24));
        EXPECT_EQ(tris[i], want) << "triangle " << i;
    }
    // The streak's triangles use slots 0, 1, 2 and 1, 2, 3. Those slots held rim vertices before,
    // so the streak has to be loaded and drawn after the fan.
    EXPECT_EQ(tris[24], 0x000204u);
    EXPECT_EQ(tris[25], 0x020406u);
    // Gives the second word of the first command whose first word matches. The marker value makes
    // a missing command fail the comparison.
    auto find = [&cmds](u32 w0) {
        for (const auto& c : cmds)
            if (c.w0 == w0) return c.w1;
        return 0xDEADBEEFu;
    };
    // The first word holds the count, 0x19 = 25, and twice the end slot, 0x32 = 50, which puts the
    // load in slots 0 to 24.
    EXPECT_EQ(find(0x01019032), data_) << "vertices 0 to 24";
    EXPECT_EQ(find(0x01004008), data_ + 25 * 16) << "the streak into slots 0 to 3";
    EXPECT_EQ(find(0xFA000000), 191u) << "three quarters of the fade-in";
    // The two matrix loads differ in their low bits: 7 replaces the projection, 3 the model
    // matrix, neither pushing the old one.
    EXPECT_EQ(find(0xDA380007), GameWord(D_80181E70));
    EXPECT_EQ(find(0xDA380003), D_8017C7F0);
    // Fully faded in the disc faces the viewer at the screen's centre.
    const s32* m = GamePtr<const s32>(D_8017C7F0);
    // A fixed-point matrix keeps its whole parts in the first eight words, two to a word, so word
    // 6 holds the x and y of the translation and the top of word 7 its z.
    EXPECT_EQ(m[6], 160 << 16 | 120);
    EXPECT_EQ(m[7] >> 16, 0);
}

TEST_F(RaceMessages, PauseMenuLinesAtFullFadeIn) {
    func_80108D40();
    ASSERT_EQ(TextCalls().size(), 1u);
    const auto& c = TextCalls()[0];
    EXPECT_EQ(c.format, GameWord(D_800E7B4C));
    // One call carries the title and both options. Title and options each bring an alpha, a
    // position and a text, with y at 96, 130 and 154, and the yellow goes to the first option
    // while the highlight is 0.
    const Args want = {0,          16,  0xC0C0C0, 255, 159, 96,  2,          2,          GameWord(D_80182038),
                       0xFF00FEFE, 255, 159,      130, 2,   2,   GameWord(D_801820B8), 0xFFAAA9A9, 255,
                       159,        154, 2,        2,   GameWord(D_80181E50)};
    EXPECT_EQ(c.args, want);
}

TEST_F(RaceMessages, PauseMenuFadesInAndCrossFades) {
    struct Case {
        const char* name;
        s32 fadeIn, crossFade, highlight;
        size_t sets;
        u32 firstTitle, firstOption;
    };
    // The title's alpha lags behind the options': at 132 it is 9, which agrees with 2 * 132 - 255,
    // and both reach 255 together. Half way across, the first set is down to 255 - 128 = 127 and
    // the second is drawn as well.
    const Case cases[] = {
        {"no lines below 132", 131, 0, 0, 0, 0, 0},
        {"the first lines from 132", 132, 0, 0, 1, 9, 132},
        {"half way across", 255, 128, 0, 2, 127, 127},
        {"the second set alone", 255, 255, 0, 1, 255, 255},
    };
    for (const Case& c : cases) {
        SetUp();
        D_80178750 = c.fadeIn;
        D_80174C20 = c.crossFade;
        func_80108D40();
        ASSERT_EQ(TextCalls().size(), c.sets) << c.name;
        if (c.sets == 0) continue;
        EXPECT_EQ(TextCalls()[0].args[3], c.firstTitle) << c.name;
        EXPECT_EQ(TextCalls()[0].args[10], c.firstOption) << c.name;
        // The last call tells which set is on top: the first set's title without a cross-fade, the
        // second set's as soon as one has begun.
        const u32 lastTitle = TextCalls().back().args[8];
        EXPECT_EQ(lastTitle, c.crossFade == 0 ? GameWord(D_80182038) : GameWord(D_80182188)) << c.name;
    }
    // The highlight moves the yellow to the second option.
    SetUp();
    D_80174C38 = 255;
    func_80108D40();
    EXPECT_EQ(TextCalls()[0].args[9], 0xFFAAA9A9u);
    EXPECT_EQ(TextCalls()[0].args[16], 0xFF00FEFEu);
}

TEST_F(RaceMessages, CaptionPulsesOutsideTheMessageCounts) {
    // The counter works modulo 9. Values 0, 2 and 9 leave 0 or 2 and show the caption; 1, 7, 16
    // and 25 leave 1 or 7, the places kept for messages.
    for (s32 counter : {0, 2, 9, 1, 7, 16, 25}) {
        SetUp();
        D_80092B84 = counter;
        func_8010ACFC();
        const bool caption = counter % 9 != 1 && counter % 9 != 7;
        const auto cmds = Commands();
        ASSERT_FALSE(cmds.empty());
        EXPECT_EQ(cmds[0].w0, 0xFC119A23u);
        EXPECT_EQ(cmds[0].w1, 0xFF37FFFFu);
        if (!caption) {
            EXPECT_TRUE(TextCalls().empty()) << "no messages built";
            continue;
        }
        // The alpha swings by 64 around 191, so it stays between 127 and 255. At frame 1000 the
        // sine is close to 1 and the result is 254.
        const u32 alpha = u32(s32(func_8007B5A8(1000.0f / 12.0f) * 64.0f + 191.0f));
        EXPECT_EQ(cmds[1].w0, 0xFB000000u);
        EXPECT_EQ(cmds[1].w1, 0xFFFFFF00u | alpha);
        ASSERT_EQ(TextCalls().size(), 1u);
        EXPECT_EQ(TextCalls()[0].args, (Args{0, 16, 0xC0C0C0, 0, 220, 320, 1, GameWord(D_80181F50)}));
    }
}

TEST_F(RaceMessages, TwoLineMessagesSlideInFromBothSides) {
    struct Case {
        s32 t;
        std::vector<Args> lines;  // alpha, x, y per line drawn
    };
    // The second line repeats the first's fade and slide 15 frames later from the other side:
    // alpha 169 and 9 pixels off centre at t = 30 for the first, at t = 45 for the second. Both
    // fade out together.
    const Case cases[] = {
        {-10, {}},
        {0, {}},
        {30, {{169, 151, 180}, {84, 236, 208}}},
        {45, {{254, 160, 180}, {169, 169, 208}}},
        {90, {{255, 160, 180}, {255, 160, 208}}},
        {135, {{127, 160, 180}, {127, 160, 208}}},
        {149, {}},
    };
    const std::vector<std::string> list = Build("First line\nSecond line\n\nNext\nOne\n");
    ASSERT_EQ(list.size(), 4u);
    const u32 first = GamePtr<const u32>(D_80168FAC)[0], second = GamePtr<const u32>(D_80168FAC)[1];
    for (const Case& c : cases) {
        TextCalls().clear();
        D_80092B84 = 7;
        // Messages start at race frame 780, so t counts from there.
        D_80091E74 = 780 + c.t;
        func_8010ACFC();
        // The opening call with three arguments is made even when no line shows, hence the extra
        // one.
        ASSERT_EQ(TextCalls().size(), 1 + c.lines.size()) << "t " << c.t;
        EXPECT_EQ(TextCalls()[0].args, (Args{0, 16, 0xC0C0C0}));
        for (size_t k = 0; k < c.lines.size(); ++k) {
            const Args& l = c.lines[k];
            const u32 text = l[2] == 180 ? first : second;
            EXPECT_EQ(TextCalls()[1 + k].args, (Args{l[0], l[1], l[2], 1, 1, text})) << "t " << c.t;
        }
    }
    // The second message follows 150 frames later; none after the list.
    TextCalls().clear();
    // Entries go in pairs, one pair per 150 frames, so 90 frames into the second span the first
    // line is entry 2. At 780 + 300 both pairs are used up.
    D_80091E74 = 780 + 150 + 90;
    func_8010ACFC();
    EXPECT_EQ(TextCalls().at(1).args[5], GamePtr<const u32>(D_80168FAC)[2]);
    TextCalls().clear();
    D_80091E74 = 780 + 300;
    func_8010ACFC();
    EXPECT_TRUE(TextCalls().empty());
}

TEST_F(RaceMessages, LongMessagesShowAsOneTitleCard) {
    const std::vector<std::string> list = Build("Body one\nBody two\nHeading\n");
    // A message of more than two lines fills two pairs: the body first, the heading last and empty
    // texts between. That gives the card 300 frames, from 780 to 1080.
    ASSERT_EQ(list, (std::vector<std::string>{"Body one\nBody two", "", "", "Heading"}));
    const u32* e = GamePtr<const u32>(D_80168FAC);
    struct Case {
        s32 frame;
        u32 alpha;
        bool drawn;
    };
    for (const Case& c : {Case{780 - 5, 0, false}, Case{785, 128, true}, Case{790, 255, true}, Case{930, 255, true},
                          Case{1070, 255, true}, Case{1075, 144, true}, Case{1078, 64, true}}) {
        TextCalls().clear();
        D_80092B84 = 1;
        D_80091E74 = c.frame;
        func_8010ACFC();
        ASSERT_EQ(TextCalls().size(), c.drawn ? 1u : 0u) << c.frame;
        if (!c.drawn) continue;
        const bool secondHalf = c.frame >= 930;
        // The expected texts are the same in both halves. From frame 930 the current pair is the
        // second one, and the body then comes from the pair before it.
        const Args want = {0, 0xC0C0C0, c.alpha, 15, u32(-1), 160, 48, 1, 1, e[3], 12, u32(-1), 160, 96, 1, 240, e[0]};
        EXPECT_EQ(TextCalls()[0].args, want) << c.frame << (secondHalf ? " (second half)" : "");
    }
}

TEST_F(RaceMessages, TitleCardsAtTheListsEndsReadTheEmptyText) {
    // First pair (empty, text), last pair (text, empty): the heading after the
    // last and the body before the first lie outside the list.
    static u32 sEntries[4];
    // An empty first entry marks the second half of a card, whose body would be in the pair
    // before. Here there is none, so the heading "A" is drawn over an empty body; the last pair is
    // the mirror case.
    sEntries[0] = GameWord(D_80158AD0);
    sEntries[1] = Text16(zp2test::TestWord(0x190000), "A");
    sEntries[2] = Text16(zp2test::TestWord(0x190100), "B");
    sEntries[3] = GameWord(D_80158AD0);
    D_80168FAC = GameWord(sEntries);
    D_80168FB0 = 4;
    D_80092B84 = 1;
    D_80091E74 = 780 + 50;
    func_8010ACFC();
    ASSERT_EQ(TextCalls().size(), 1u);
    EXPECT_EQ(TextCalls()[0].args[9], sEntries[1]);
    EXPECT_EQ(TextCalls()[0].args[16], GameWord(D_80158AD0));
    TextCalls().clear();
    D_80091E74 = 780 + 150 + 50;
    func_8010ACFC();
    ASSERT_EQ(TextCalls().size(), 1u);
    EXPECT_EQ(TextCalls()[0].args[9], GameWord(D_80158AD0));
    EXPECT_EQ(TextCalls()[0].args[16], sEntries[2]);
}

TEST_F(RaceMessages, MessageListEntries) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> entries;
    };
    // A plus becomes a space, and a lone line gets a one-space partner so that the pairs stay in
    // step. Several blank lines separate messages just as one does.
    const Case cases[] = {
        {"two lines", "One+two\nThree\n", {"One two", "Three"}},
        {"three lines", "A+b\nC\nD+e\n", {"A b\nC", "", "", "D e"}},
        {"one line", "Alone\n", {"Alone", " "}},
        {"one line first", "Alone\n\nX\nY\n", {"Alone", " ", "X", "Y"}},
        {"one line between", "X\nY\n\nAlone\n\nP\nQ\n", {"X", "Y", "Alone", " ", "P", "Q"}},
        {"no last line feed", "X\nY", {"X", "Y"}},
        {"blank lines between", "X\nY\n\n\n\nP\nQ\n", {"X", "Y", "P", "Q"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(Build(c.text), c.entries) << c.name;
        if (!c.entries.empty()) {
            EXPECT_NE(D_80181EF8, zp2test::TestWord(0x180000)) << "the slot points at the copy";
        }
    }
}

TEST_F(RaceMessages, AFullHeapLeavesNoMessages) {
    zp2test::LogCapture log;
    // With 0 the copy of the text is refused; with 1 the copy succeeds and the entry array is
    // refused. The second 0 repeats the first failure to show that its message is logged once.
    for (s32 given : {0, 1, 0}) {
        SetUp();
        // A stale count, which the failed build has to clear; otherwise the draw would read
        // entries from a null array.
        D_80168FB0 = 9;
        sHeapRefusesAfter = given;
        EXPECT_TRUE(Build("X\nY\n").empty()) << given;
        EXPECT_EQ(D_80168FB0, 0);
        EXPECT_EQ(D_80168FAC, 0u);
        // Nothing drawn from an empty list.
        TextCalls().clear();
        D_80092B84 = 1;
        D_80091E74 = 800;
        func_8010ACFC();
        EXPECT_TRUE(TextCalls().empty());
    }
    EXPECT_NE(log.Text().find("no room on the heap for the text"), std::string::npos);
    EXPECT_NE(log.Text().find("no room on the heap for the list"), std::string::npos);
    const size_t first = log.Text().find("for the text");
    EXPECT_EQ(log.Text().find("for the text", first + 1), std::string::npos) << "said once";
}

}  // namespace
