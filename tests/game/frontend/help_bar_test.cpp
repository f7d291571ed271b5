// The help bar's entries, timers, %-codes and drawing, and the background
// scene, on the real screen list and resource handles.
#include <algorithm>
#include <cstring>

#include "game/draw/draw.h"
#include "tests/game/frontend/frontend_fixture.h"

namespace {

using fetest::ChildChecks;
using fetest::Entries;
using fetest::OnFrontEnd;

// Owners are nonzero because the removal cases pass 0 for the half of the text and owner pair that
// is not to be matched.
constexpr int32_t kA = 0x1111, kB = 0x2222, kC = 0x3333;

// For kState the text field carries the value written to D_800E4A9C and owner is unused.
struct Op {
    enum Kind { kPush, kSoft, kNow, kState } kind;
    int32_t text, owner;
};
// The part of a HelpEntry that the list tests compare. Timer, alpha and line are left out because
// they change with updates.
struct Shown {
    int32_t text, owner, closing;
    bool operator==(const Shown&) const = default;
};

// Runs from position 0 to the top of the list, and is empty while the help bar has no handle.
std::vector<Shown> Summary() {
    std::vector<Shown> out;
    for (const HelpEntry& e : Entries()) out.push_back({e.text, e.owner, e.closing});
    return out;
}

// Owners print in decimal: {1, kA, 1} becomes "(1,4369,closing) ".
std::string Str(const std::vector<Shown>& v) {
    std::string s;
    for (const Shown& e : v)
        s += "(" + std::to_string(e.text) + "," + std::to_string(e.owner) + (e.closing ? ",closing) " : ") ");
    return s;
}

TEST(HelpBar, PushesAndRemovesKeepTheNewestOnTop) {
    struct Case {
        const char* name;
        std::vector<Op> ops;
        std::vector<Shown> want;
    };
    // The expected lists start at position 0 and end with the top entry. In the third case owner
    // kA already has text 1 when it pushes text 3, so text 1 goes to position 0 as closing, kB's
    // entry follows, and text 3 ends on top.
    const Case kCases[] = {
        {"the same text and owner twice keeps one", {{Op::kPush, 1, kA}, {Op::kPush, 1, kA}}, {{1, kA, 0}}},
        {"the same pair below the top moves up",
         {{Op::kPush, 1, kA}, {Op::kPush, 2, kB}, {Op::kPush, 1, kA}},
         {{2, kB, 0}, {1, kA, 0}}},
        {"a new text of an owner fades the old one from position 0",
         {{Op::kPush, 2, kB}, {Op::kPush, 1, kA}, {Op::kPush, 3, kA}},
         {{1, kA, 1}, {2, kB, 0}, {3, kA, 0}}},
        {"attract state 3 drops the push", {{Op::kState, 3, 0}, {Op::kPush, 1, kA}}, {}},
        {"attract state 6 drops the push", {{Op::kState, 6, 0}, {Op::kPush, 1, kA}}, {}},
        {"a page going out still pushes", {{Op::kState, 2, 0}, {Op::kPush, 1, kA}}, {{1, kA, 0}}},
        {"soft removal moves to position 0, closing",
         {{Op::kPush, 2, kB}, {Op::kPush, 1, kA}, {Op::kPush, 3, kC}, {Op::kSoft, 1, 0}},
         {{1, kA, 1}, {2, kB, 0}, {3, kC, 0}}},
        {"soft removal by owner",
         {{Op::kPush, 2, kB}, {Op::kPush, 1, kA}, {Op::kPush, 3, kC}, {Op::kSoft, 0, kC}},
         {{3, kC, 1}, {2, kB, 0}, {1, kA, 0}}},
        {"immediate removal deletes, order kept",
         {{Op::kPush, 1, kA}, {Op::kPush, 2, kB}, {Op::kPush, 3, kC}, {Op::kPush, 4, 0x4444}, {Op::kNow, 2, 0},
          {Op::kNow, 0, 0x4444}},
         {{1, kA, 0}, {3, kC, 0}}},
        {"removal matching nothing", {{Op::kPush, 1, kA}, {Op::kNow, 2, kA}, {Op::kSoft, 1, kB}}, {{1, kA, 0}}},
    };
    // The checks run in a child, so the body returns its failure count and OnFrontEnd expects an
    // exit code of 0. A body that did not return check.Failures() would hide its failed checks.
    OnFrontEnd(fetest::HelpArchive(), [&](fekit::FrontEnd&) {
        ChildChecks check;
        fetest::OpenHelpBar();
        for (const Case& c : kCases) {
            check.Case(c.name);
            // The screen stays open for the whole table, so entries and the attract state left by
            // the previous case must go first. A leftover state 3 would drop all pushes of the
            // next case.
            D_800E6DE4 = 0;
            D_800E4A9C = 0;
            for (const Op& op : c.ops) {
                if (op.kind == Op::kPush) func_800D8100(op.text, op.owner);
                // The last argument picks the kind of removal: 0 marks the entry closing and lets
                // it fade, 1 deletes it at once.
                if (op.kind == Op::kSoft) func_800D835C(op.text, op.owner, 0);
                if (op.kind == Op::kNow) func_800D835C(op.text, op.owner, 1);
                if (op.kind == Op::kState) D_800E4A9C = op.text;
            }
            const std::vector<Shown> got = Summary();
            check.True(got == c.want, ("entries " + Str(got) + ", expected " + Str(c.want)).c_str(), __LINE__);
            CHILD_CHECK_EQ(check, D_800E4110, 0);  // nothing left pending
        }

        check.Case("an entry moved up keeps its state");
        D_800E6DE4 = 0;
        func_800D8100(1, kA);
        func_800D8100(2, kB);
        // Position 0 holds text 1 here. The marker 77 shows whether the next push moves this entry
        // to the top or builds a fresh one with its own timer.
        GamePtr<HelpEntry>(func_800639B0(D_800E410C))[0].timer = 77;
        func_800D8100(1, kA);
        CHILD_CHECK_EQ(check, fetest::Top().timer, 77);

        check.Case("a 17th push is dropped");
        D_800E6DE4 = 0;
        // Each push has its own owner, since a second text from the same owner would turn the
        // earlier entry into a closing one and blur the count.
        for (int32_t i = 1; i <= 17; ++i) func_800D8100(i, 0x100 + i);
        const auto all = Entries();
        CHILD_CHECK_EQ(check, all.size(), 16);
        // Text 16 on top shows that the seventeenth push was refused, and did not replace the
        // newest entry or push out the oldest.
        CHILD_CHECK_EQ(check, all.back().text, 16);
        return check.Failures();
    });
}

// With no screen open there is no entry list, so a push is held in D_800E4110 (text) and
// D_800E4114 (owner). There is room for one pair, and opening the screen moves it into the list
// and clears both words.
TEST(HelpBar, APushBeforeTheScreenIsThePendingPair) {
    OnFrontEnd(fetest::HelpArchive(), [&](fekit::FrontEnd&) {
        ChildChecks check;
        func_800D8100(1, kA);
        func_800D8100(2, kB);  // the later push wins
        CHILD_CHECK_EQ(check, D_800E4110, 2);
        CHILD_CHECK_EQ(check, D_800E4114, kB);
        fetest::OpenHelpBar();
        CHILD_CHECK(check, Summary() == (std::vector<Shown>{{2, kB, 0}}));
        CHILD_CHECK_EQ(check, D_800E4110, 0);
        CHILD_CHECK_EQ(check, D_800E4114, 0);
        // The first update started it.
        CHILD_CHECK_EQ(check, fetest::Top().line, 0);
        CHILD_CHECK_EQ(check, fetest::Top().alpha, 12);
        return check.Failures();
    });
}

// Opening the bar while the front-end screen is up pushes a text with owner 0, chosen by the pak
// query: an answer of 0 gives text 148 and -1 gives 150. Without that screen nothing is pushed.
TEST(HelpBar, OpeningOverTheFrontEndPushesTheControllerText) {
    struct Case {
        const char* name;
        bool frontEnd;
        int32_t rumble;  // the pak query's answer
        std::vector<Shown> want;
    };
    const Case kCases[] = {
        {"with a rumble pak", true, 0, {{148, 0, 0}}},
        {"without a rumble pak", true, -1, {{150, 0, 0}}},
        {"no front-end screen", false, 0, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own run, because the opening itself is under test and needs a list
        // where the bar was not opened before.
        OnFrontEnd(fetest::HelpArchive(), [&](fekit::FrontEnd&) {
            ChildChecks check;
            check.Case(c.name);
            // The answer is widened through int64_t so that -1 keeps its sign in the 64-bit slot.
            zp2test::SetAnswers("func_80070F18", {uint64_t(int64_t(c.rumble))});
            screens::Make<9>(1, GameWord(&D_800E1F30));
            if (c.frontEnd) screens::OpenScreen(9, -1);
            // Starts from a nonzero brightness so that the check for 0 proves the opening cleared
            // it. The -1 in the next call keeps OpenHelpBar from writing its own brightness over
            // that result.
            D_800E6DF0 = 200;
            fetest::OpenHelpBar(-1);
            CHILD_CHECK(check, Summary() == c.want);
            CHILD_CHECK_EQ(check, D_800E6DF0, 0);
            // These two handles hold the button picture sets that the %-codes draw from, so both
            // must be loaded once the bar is open.
            CHILD_CHECK(check, D_800E6DE0 != 0 && D_800E6DE2 != 0);
            return check.Failures();
        });
    }
}

TEST(HelpBar, ClosingTheScreenFreesItsHandles) {
    OnFrontEnd(fetest::HelpArchive(), [&](fekit::FrontEnd&) {
        ChildChecks check;
        // Measured before the opening, since the handles it allocates are what must come back. The
        // check that free space first drops keeps the later equality from passing when nothing was
        // allocated.
        const u32 before = fetest::FreeBytes();
        fetest::OpenHelpBar();
        CHILD_CHECK(check, fetest::FreeBytes() < before);
        func_800620CC(GameWord(&D_800E40F8));
        // The test gives the close request five frames to run through the screen list before it
        // looks at the memory and the handle.
        for (int i = 0; i < 5; ++i) fekit::Frame();
        CHILD_CHECK_EQ(check, fetest::FreeBytes(), before);
        CHILD_CHECK_EQ(check, D_800E410C, 0);
        func_800D8100(1, kA);  // kept for the next opening
        CHILD_CHECK_EQ(check, D_800E4110, 1);
        return check.Failures();
    });
}

// Fading: a soft removal fades out at 16 per update, then goes.
TEST(HelpBar, ASoftRemovalFadesOutAndGoes) {
    OnFrontEnd(fetest::HelpArchive(), [&](fekit::FrontEnd&) {
        ChildChecks check;
        fetest::OpenHelpBar();
        func_800D8100(fetest::kShort, kA);
        func_800D8100(fetest::kFits, kB);
        fekit::Frames(4);
        // Position 0 is kShort, below the kFits entry. Starting its fade at 40 shortens it to
        // three updates: 24, 8, and then removal, because the next step of 16 would pass zero.
        GamePtr<HelpEntry>(func_800639B0(D_800E410C))[0].alpha = 40;
        func_800D835C(fetest::kShort, 0, 0);
        std::vector<int> alphas;
        for (int i = 0; i < 3; ++i) {
            fekit::Frame();
            // The -1 stands for an entry that has left the list. Without the size test, index 0
            // would read the alpha of kFits after the removal.
            alphas.push_back(Entries().size() == 2 ? Entries()[0].alpha : -1);
        }
        SAME(check, alphas, 24, 8, -1);
        CHILD_CHECK_EQ(check, Entries().size(), 1);
        CHILD_CHECK_EQ(check, fetest::Top().text, fetest::kFits);
        return check.Failures();
    });
}

TEST(HelpBar, AnEntryPushedUnderFadesOutAndStopsItsLine) {
    OnFrontEnd(fetest::HelpArchive(), [&](fekit::FrontEnd&) {
        ChildChecks check;
        fetest::OpenHelpBar();
        func_800D8100(fetest::kShort, kA);
        // Thirty updates bring kShort to its full alpha of 255, the value the fade below counts
        // down from.
        fekit::Frames(30);
        func_800D8100(fetest::kFits, kB);
        std::vector<int> lines;
        for (int i = 0; i < 17; ++i) {
            fekit::Frame();
            lines.push_back(Entries()[0].line);
        }
        // 255 down by 16: the sixteenth update finds 15 and stops the line.
        SAME(check, lines, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1);
        // Unlike a soft removal, being covered leaves the entry in the list with alpha 0 and line
        // -1, so it can start again later.
        CHILD_CHECK_EQ(check, Entries()[0].alpha, 0);
        // On top again it starts from its first line.
        func_800D835C(fetest::kFits, kB, 1);
        fekit::Frame();
        CHILD_CHECK_EQ(check, fetest::Top().line, 0);
        CHILD_CHECK_EQ(check, fetest::Top().alpha, 12);
        return check.Failures();
    });
}

TEST(HelpBar, LinesGetTheirTimerByWidth) {
    struct Case {
        const char* name;
        int32_t text;
        int32_t width, timer, lines;
    };
    // A line wider than 240 pixels, or one marked with %-, stores its measured width and gets
    // timer 600; the others store width 0 and get 300. kTooWide is 23 x 10 + 11 = 241, one pixel
    // over the limit, and the marker itself adds no width: "%-kk" measures 20.
    const Case kCases[] = {
        {"240 pixels", fetest::kFits, 0, 300, 1},     {"241 pixels", fetest::kTooWide, 241, 600, 1},
        {"%- marked", fetest::kMarked, 20, 600, 1},   {"400 pixels", fetest::kWide, 400, 600, 1},
        {"two lines", fetest::kTwoLines, 0, 300, 2},  {"an empty first line", fetest::kNoLines, 0, 300, 0},
        {"empty", fetest::kEmpty, 0, 300, 0},
    };
    OnFrontEnd(fetest::HelpArchive(), [&](fekit::FrontEnd&) {
        ChildChecks check;
        fetest::OpenHelpBar();
        for (const Case& c : kCases) {
            check.Case(c.name);
            // Emptying the list makes the next push a fresh entry, which one update then starts.
            // Lines, width and timer are set by that update, so they are read after the frame.
            D_800E6DE4 = 0;
            func_800D8100(c.text, kA);
            fekit::Frame();
            const HelpEntry e = fetest::Top();
            CHILD_CHECK_EQ(check, e.lines, c.lines);
            CHILD_CHECK_EQ(check, e.line, 0);
            CHILD_CHECK_EQ(check, e.width, c.width);
            CHILD_CHECK_EQ(check, e.timer, c.timer);
        }
        return check.Failures();
    });
}

TEST(HelpBar, AWideLineScrollsInFromX300AndFadesOutAfterLeaving) {
    OnFrontEnd(fetest::HelpArchive(), [&](fekit::FrontEnd&) {
        ChildChecks check;
        fetest::OpenHelpBar();
        func_800D8100(fetest::kWide, kA);
        // Updates until the first character is drawn: the line starts at
        // x 300 and moves half a pixel per update; characters show from 282.
        int frames = 0, firstX = -1;
        // The log is cleared for each frame so that a hit belongs to the current update, and the
        // limit of 100 ends the loop if nothing is ever drawn.
        while (firstX < 0 && frames < 100) {
            zp2test::ClearWatchedCalls();
            fekit::Frame();
            ++frames;
            for (const auto& c : zp2test::WatchedCalls("func_80066574"))
                if (c.args.size() == 8 && firstX < 0) firstX = int(int64_t(c.args[2]));
        }
        // The first update sets the timer to 600 and the line's x is half the timer. After 36
        // updates the timer is 565, which gives 282.5 and is drawn at 282.
        CHILD_CHECK_EQ(check, frames, 36);  // timer 600 - 35
        CHILD_CHECK_EQ(check, firstX, 282);
        // The fade-out waits until the whole line has left on the left.
        int peak = 0, guard = 0;
        // Runs until the alpha first drops, so peak keeps the highest value reached. The way from
        // timer 600 to -800 takes about 1400 updates, which the guard of 2000 leaves room for.
        while (fetest::Top().alpha >= peak && guard++ < 2000) {
            peak = fetest::Top().alpha;
            fekit::Frame();
        }
        CHILD_CHECK_EQ(check, peak, 255);
        // At timer -800 the line starts at x -400, so the end of its 400 pixels has just reached x
        // 0.
        CHILD_CHECK_EQ(check, fetest::Top().timer, -800);
        // Sixteen steps later the line starts again.
        for (int i = 0; i < 15; ++i) fekit::Frame();
        CHILD_CHECK_EQ(check, fetest::Top().timer, 600);
        CHILD_CHECK_EQ(check, fetest::Top().line, 0);
        CHILD_CHECK_EQ(check, fetest::Top().alpha, 0);
        return check.Failures();
    });
}

TEST(HelpBar, ScrollingCharactersFadeAtBothEnds) {
    OnFrontEnd(fetest::HelpArchive(), [&](fekit::FrontEnd& fe) {
        ChildChecks check;
        fetest::OpenHelpBar();
        // 400 one-pixel characters from x 0: one character per x.
        HelpEntry& e = *GamePtr<HelpEntry>(zp2test::TestWord(0x100));
        // The entry is built by hand in test memory and drawn directly, without the list or an
        // update. Width 400 makes it a scrolling line, and timer 0 places its start at x 0.
        e = {int32_t(fe.Text(fetest::kThin)), kA, 1, 0, 400, 0, 255, 0};
        const s32 width = func_800D73C4(GameWord(&e), 1, 255, 0);
        CHILD_CHECK_EQ(check, width, 400);
        std::vector<int> xs, alphaAt(400, -1);
        // An x that keeps -1 had no character drawn there.
        for (const auto& c : zp2test::WatchedCalls("func_80066574")) {
            if (c.args.size() != 8) continue;
            const int x = int(int64_t(c.args[2]));
            xs.push_back(x);
            if (x >= 0 && x < 400) alphaAt[size_t(x)] = int(int64_t(c.args[6]));
            CHILD_CHECK_EQ(check, c.args[3], 222);
        }
        // Characters show from x 39 to 282 with both ends included, which makes 244 of the 400.
        CHILD_CHECK_EQ(check, xs.size(), 282 - 39 + 1);
        CHILD_CHECK_EQ(check, xs.front(), 39);
        CHILD_CHECK_EQ(check, xs.back(), 282);
        // On the left the alpha is 3 + 12 x (x - 39): 243 at 59 and full at 60. On the right it is
        // 255 - 6 x (x - 240): 249 at 241 and 3 at 282. One pixel further out either formula would
        // be negative.
        const int kWant[][2] = {{39, 3}, {59, 243}, {60, 255}, {240, 255}, {241, 249}, {282, 3}};
        for (const auto& w : kWant) CHILD_CHECK_EQ(check, alphaAt[size_t(w[0])], w[1]);

        check.Case("half the alphas");
        zp2test::ClearWatchedCalls();
        e.alpha = 128;
        // The third argument is the bar's brightness, which multiplies the entry's own alpha. The
        // character at x 100 is looked at because it lies clear of both fading ends.
        func_800D73C4(GameWord(&e), 1, 200, 0);  // 200 x 128 / 255 = 100
        for (const auto& c : zp2test::WatchedCalls("func_80066574"))
            if (c.args.size() == 8 && int64_t(c.args[2]) == 100) CHILD_CHECK_EQ(check, c.args[6], 100);

        check.Case("a faint bar draws nothing");
        zp2test::ClearWatchedCalls();
        // At brightness 23 the routine leaves before its text setup, so func_80065224 is not
        // called either.
        func_800D73C4(GameWord(&e), 1, 23, 0);
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_80066574").size(), 0);
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_80065224").size(), 0);
        return check.Failures();
    });
}

TEST(HelpBar, TwoLinesHoldEachLineAndCycle) {
    OnFrontEnd(fetest::HelpArchive(), [&](fekit::FrontEnd&) {
        ChildChecks check;
        fetest::OpenHelpBar();
        func_800D8100(fetest::kTwoLines, kA);
        // Holds the frame numbers at which the shown line differs from the frame before. Starting
        // from -1 makes the first start count as a change.
        std::vector<int> changes;
        int line = -1;
        for (int frame = 1; frame <= 1000; ++frame) {
            fekit::Frame();
            if (fetest::Top().line != line) {
                line = fetest::Top().line;
                changes.push_back(frame);
            }
        }
        // Held until the timer reaches 1, then sixteen updates of fading.
        SAME(check, changes, 1, 315, 629, 943);

        check.Case("a text whose first line is empty never cycles");
        D_800E6DE4 = 0;
        func_800D8100(fetest::kNoLines, kA);
        // A cycling text would have changed twice within 700 frames, and here not even the timer
        // moves from 300.
        fekit::Frames(700);
        CHILD_CHECK_EQ(check, fetest::Top().line, 0);
        CHILD_CHECK_EQ(check, fetest::Top().timer, 300);
        CHILD_CHECK_EQ(check, fetest::Top().alpha, 255);
        return check.Failures();
    });
}

// An 8-bit address text: "%%" and then the characters.
u32 Narrow(const std::string& s, u32 at) {
    const std::string t = "%%" + s;
    // The extra byte copies the terminating zero, so a shorter text does not run on into the
    // remains of a longer one written earlier at the same address.
    std::memcpy(GamePtr<char>(at), t.c_str(), t.size() + 1);
    return at;
}

struct Drawn {
    std::vector<std::pair<int, int>> chars;     // character, x
    std::vector<std::vector<int64_t>> images;   // set (1, 2), picture, x, y, scale
};

// Draws one hand-built entry and sorts the logged calls into characters and pictures. Width 0 and
// timer 300 make it a line that stands still, starting at x 40. The text may be an id or an
// address, as in a real entry.
Drawn Lay(int32_t text, ChildChecks& check) {
    HelpEntry& e = *GamePtr<HelpEntry>(zp2test::TestWord(0x100));
    e = {text, kA, 1, 0, 0, 300, 255, 0};
    // Drops the calls of the previous layout, so the result describes this draw alone.
    zp2test::ClearWatchedCalls();
    func_800D73C4(GameWord(&e), 1, 255, 0);
    Drawn d;
    for (const auto& c : zp2test::WatchedCalls("func_80066574"))
        if (c.args.size() == 8) d.chars.push_back({int(c.args[7]), int(int64_t(c.args[2]))});
    for (const auto& c : zp2test::WatchedCalls("func_80074E6C")) {
        // A picture set is recognised by the address its handle resolves to at this moment. A bank
        // that is neither gives 0, which matches none of the expected rows.
        const int set = c.args[1] == func_800639B0(D_800E6DE0) ? 1 : c.args[1] == func_800639B0(D_800E6DE2) ? 2 : 0;
        d.images.push_back({set, int64_t(c.args[2]), int64_t(c.args[3]), int64_t(c.args[4]), int64_t(c.args[5])});
    }
    // The picture setup runs once per line, even when the line has no pictures, as several of the
    // cases below have none.
    CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_80073368").size(), 1);
    return d;
}

TEST(HelpBar, PercentCodesInlineTheButtonPictures) {
    struct Case {
        const char* code;
        int set, picture;
    };
    // The first letter of a code works in either case, while the direction after C or D is written
    // in lower case. Digits pick from the second set; the letters use the first.
    const Case kCases[] = {
        {"A", 1, 1},   {"a", 1, 1},   {"B", 1, 0},   {"b", 1, 0},   {"Cu", 1, 2},  {"cu", 1, 2},  {"Cd", 1, 3},
        {"cd", 1, 3},  {"Cl", 1, 4},  {"cl", 1, 4},  {"Cr", 1, 5},  {"cr", 1, 5},  {"Du", 1, 10}, {"du", 1, 10},
        {"Dd", 1, 11}, {"dd", 1, 11}, {"Dl", 1, 12}, {"dl", 1, 12}, {"Dr", 1, 13}, {"dr", 1, 13}, {"L", 1, 8},
        {"l", 1, 8},   {"R", 1, 9},   {"r", 1, 9},   {"S", 1, 6},   {"s", 1, 6},   {"Z", 1, 7},   {"z", 1, 7},
        {"0", 2, 0},   {"1", 2, 1},   {"2", 2, 2},   {"3", 2, 3},   {"4", 2, 4},   {"5", 2, 5},
    };
    OnFrontEnd(fetest::HelpArchive(), [&](fekit::FrontEnd&) {
        ChildChecks check;
        fetest::OpenHelpBar();
        const u32 at = zp2test::TestWord(0x200);
        for (const Case& c : kCases) {
            check.Case(std::string("%") + c.code);
            const Drawn d = Lay(s32(Narrow(std::string("k%") + c.code + "k", at)), check);
            // The picture sits after the first character and takes 18 pixels.
            const int64_t scale = c.set == 1 ? 0x10000 : 0xC000;
            // The first k takes 10 pixels, so the picture belongs at x 50 and is passed as 50 x 4
            // + 40 = 240. The k after it stands at 50 + 18 = 68. Pictures of the second set are
            // drawn at three quarters of the first set's scale.
            CHILD_CHECK(check, d.images == (std::vector<std::vector<int64_t>>{{c.set, c.picture, 50 * 4 + 40, 876, scale}}));
            CHILD_CHECK(check, d.chars == (std::vector<std::pair<int, int>>{{'k', 40}, {'k', 68}}));
        }
        struct Other {
            const char* name;
            std::string text;
            size_t images;
            std::vector<std::pair<int, int>> chars;
        };
        // Positions follow from the advances. A % has no entry in the width table, so it gets the
        // default 10 less 1 for the spacing, which puts the next k at 49. A space advances 8, from
        // 50 to 58. The ninth picture code takes no room, so the k after it stands at 40 + 8 x 18
        // = 184.
        const Other kOthers[] = {
            {"%Cx shows nothing and takes both", "%Cxk", 0, {{'k', 40}}},
            {"%CU needs lower case", "%CUk", 0, {{'k', 40}}},
            {"%Dq", "%Dqk", 0, {{'k', 40}}},
            {"an unknown code", "%Qk", 0, {{'k', 40}}},
            {"%- shows nothing", "%-k", 0, {{'k', 40}}},
            {"nine codes show eight", "%A%A%A%A%A%A%A%A%Ak", 8, {{'k', 40 + 8 * 18}}},
            {"%% is one %", "%%k", 0, {{'%', 40}, {'k', 49}}},
            {"a line break after % ends the line", "k%\nk", 0, {{'k', 40}}},
            {"a space is one pixel narrower", "k k", 0, {{'k', 40}, {' ', 50}, {'k', 58}}},
        };
        for (const Other& o : kOthers) {
            check.Case(o.name);
            const Drawn d = Lay(s32(Narrow(o.text, at)), check);
            CHILD_CHECK_EQ(check, d.images.size(), o.images);
            CHILD_CHECK(check, d.chars == o.chars);
        }

        check.Case("a 16-bit address text");
        const char16_t wide[] = u"k%Ak";
        // This text lacks the leading "%%" that marks 8-bit characters, so it is read as 16-bit
        // units. The array's size includes its terminator.
        std::memcpy(GamePtr<void>(at), wide, sizeof wide);
        Drawn d = Lay(s32(at), check);
        CHILD_CHECK_EQ(check, d.images.size(), 1);
        CHILD_CHECK(check, d.chars == (std::vector<std::pair<int, int>>{{'k', 40}, {'k', 68}}));

        check.Case("a text id reads the bank's 16-bit text");
        d = Lay(fetest::kTwoLines, check);
        // The id's text has two lines of four characters, and just the current line is laid out.
        CHILD_CHECK_EQ(check, d.chars.size(), 4);
        CHILD_CHECK_EQ(check, d.chars[0].first, 'k');
        return check.Failures();
    });
}

TEST(HelpBar, TheBarDrawsItsGradientThenEveryStartedEntry) {
    OnFrontEnd(fetest::HelpArchive(), [&](fekit::FrontEnd&) {
        ChildChecks check;
        fetest::OpenHelpBar();
        func_800D8100(fetest::kShort, kA);
        func_800D8100(fetest::kFits, kB);  // over kShort, which never started
        fekit::Frame();
        D_800E6DF0 = 255;
        zp2test::ClearWatchedCalls();
        // Calls the draw callback directly, so the log holds the bar and its entries without an
        // update in between.
        func_800D7EBC(0, 0);
        const auto cmds = fetest::Commands();
        CHILD_CHECK(check, cmds.size() >= 3);
        if (cmds.size() >= 3) {
            CHILD_CHECK(check, cmds[0] == (fetest::Cmd{0xE7000000, 0}));
            CHILD_CHECK(check, cmds[1] == (fetest::Cmd{0xE200001C, 0x00404240}));
            CHILD_CHECK(check, cmds[2] == (fetest::Cmd{0xFCFFFFFF, 0xFFFE793C}));
        }
        const auto quads = zp2test::WatchedCalls("func_80060960");
        CHILD_CHECK_EQ(check, quads.size(), 2);
        if (quads.size() == 2) {
            // Index 0 is the list, so x, y, width and height are indexes 1 to 4, and the four
            // corner colours are 8 to 11.
            const std::vector<uint64_t> first{32, 212, 128, 14};
            CHILD_CHECK(check, std::vector<uint64_t>(quads[0].args.begin() + 1, quads[0].args.begin() + 5) == first);
            CHILD_CHECK_EQ(check, quads[0].args[8], 0x8080C0E0);   // left: alpha 128
            CHILD_CHECK_EQ(check, quads[0].args[9], 0x60B040A0);   // right: alpha 96
            CHILD_CHECK_EQ(check, quads[0].args[11], 0x8080C0E0);
            // The second quad starts at 32 + 128 = 160, where the first one ends. Its left colour
            // equals the first one's right colour, so the gradient runs on without a step.
            CHILD_CHECK_EQ(check, quads[1].args[1], 160);
            CHILD_CHECK_EQ(check, quads[1].args[8], 0x60B040A0);
            CHILD_CHECK_EQ(check, quads[1].args[9], 0x40101060);   // alpha 64
        }
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_8006114C").size(), 1);
        // Only the top entry has started.
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_80065224").size(), 1);

        check.Case("commands per frame, a scrolling line with eight pictures");
        const u32 at = zp2test::TestWord(0x200);
        D_800E6DE4 = 0;
        // The %- marker makes the line scroll, and the eight codes are as many pictures as one
        // line can show.
        func_800D8100(s32(Narrow("%-" + std::string(20, 'k') + "%A%B%S%Z%L%R%1%2" + std::string(20, 'k'), at)), kA);
        fekit::Frames(300);
        zp2test::ClearWatchedCalls();
        func_800D7EBC(0, 0);
        const size_t emitted = fetest::Commands().size();
        const size_t chars = fetest::Calls({"func_80066574"}).size() - 1;
        std::printf("help bar frame: %zu commands through the emit, %zu characters laid, %zu pictures\n", emitted,
                    chars, zp2test::WatchedCalls("func_80074E6C").size());
        // Three commands open the bar, one more comes with the line, and each of the eight
        // pictures adds two: 20 in all. A change in how pictures are emitted shows up here first.
        CHILD_CHECK_EQ(check, emitted, 3 + 1 + 2 * 8);
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_80074E6C").size(), 8);
        return check.Failures();
    });
}

// The background scene: start, loop, counters and the draw's tail.
TEST(BackgroundScene, StartsLoopsCountsAndDraws) {
    OnFrontEnd(fetest::HelpArchive(), [&](fekit::FrontEnd& fe) {
        ChildChecks check;
        // Both words get values that the start must visibly act on: 1234 is copied to D_80091E74,
        // and the 7 has to become 0.
        D_80092B5C = 1234;
        D_80092B58 = 7;
        const u32 before = fetest::FreeBytes();
        func_800D40A8(s32(fekit::kScene));
        CHILD_CHECK_EQ(check, D_800B2A24, 1);
        CHILD_CHECK_EQ(check, D_80091E74, 1234);
        CHILD_CHECK_EQ(check, D_80092B58, 0);
        // Handles are resolved to addresses after the start, because the calls checked below were
        // logged with addresses.
        const u32 instance = func_800639B0(D_800E6B90);
        const u32 script = func_800639B0(D_800E6B92);
        CHILD_CHECK_EQ(check, func_800639D0(D_800E6B90) >= sizeof(SceneInstance), 1);
        CHILD_CHECK(check, std::memcmp(GamePtr<void>(script), fe.Host(fekit::kScene).data(), 64) == 0);
        const auto calls = fetest::Calls({"func_8009DC54", "func_8009E098", "func_8009E318"});
        CHILD_CHECK_EQ(check, calls.size(), 3);
        // The order matters as much as the arguments: the instance is set up first, then joined
        // with its script, and then put to frame 0 with the restart flag.
        if (calls.size() == 3) {
            CHILD_CHECK(check, calls[0].args == (std::vector<uint64_t>{instance}));
            CHILD_CHECK(check, calls[1].args == (std::vector<uint64_t>{script, instance}));
            CHILD_CHECK(check, calls[2].args == (std::vector<uint64_t>{instance, 0, 1}));
        }

        check.Case("update");
        SceneInstance& scene = *GamePtr<SceneInstance>(instance);
        scene.frame = 0;
        // Ten frames make the restart come soon enough to be seen twice in twenty updates.
        scene.frameCount = 10;
        zp2test::ClearWatchedCalls();
        std::vector<int> restarts, counter;
        for (int i = 1; i <= 20; ++i) {
            // Comparing the number of logged calls before and after the update tells whether this
            // one restarted the scene.
            const size_t had = zp2test::WatchedCalls("func_8009E318").size();
            func_800D41A0();
            if (zp2test::WatchedCalls("func_8009E318").size() > had) restarts.push_back(i);
            counter.push_back(int(D_80091E74 - 1234));
        }
        // Each advance moves one frame: frame 9 of 10 restarts the scene.
        SAME(check, restarts, 9, 18);
        // The counter goes up on every second update, so twenty updates add 10, and the scene's
        // restarts at 9 and 18 do not disturb it.
        SAME(check, counter, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10);
        for (const auto& c : zp2test::WatchedCalls("func_8009E3E4"))
            CHILD_CHECK_EQ(check, c.args[1], zp2test::FloatArg(1.0f));

        check.Case("draw");
        zp2test::ClearWatchedCalls();
        const u32 stamp = D_8017C8A4;
        func_800D422C();
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_8009EDA8").size(), 1);
        const std::vector<fetest::Cmd> want{
            {0xE7000000, 0}, {0xDA380007, GameWord(D_80182078)}, {0xDA380003, GameWord(D_80181EB0)},
            {0xD9FCFFFF, 0x00000000}, {0xD7000002, 0xFFFFFFFF}, {0xE3000A01, 0x00000000},
            {0xE3001001, 0x00008000}, {0xE3001801, 0x00000000}, {0xE3001A01, 0x00000020},
            {0xD9FFFFFF, 0x00000400}, {0xDB040004, 0x00000001}, {0xDB04000C, 0x00000001},
            {0xDB040014, 0x0000FFFF}, {0xDB04001C, 0x0000FFFF}};
        // The whole vector is compared, so an added, missing or reordered command fails the check.
        CHILD_CHECK(check, fetest::Commands() == want);
        CHILD_CHECK_EQ(check, D_8017C8A4, stamp + 1);
        CHILD_CHECK_EQ(check, D_800B3228, 1);

        check.Case("stop");
        func_800D4140();
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_8009EEFC").size(), 1);
        CHILD_CHECK_EQ(check, D_800B2A24, 0);
        CHILD_CHECK_EQ(check, D_80092B58, 1);
        // Free space equal to the value taken before the start shows that both the instance and
        // the script were released.
        CHILD_CHECK_EQ(check, fetest::FreeBytes(), before);
        return check.Failures();
    });
}

}  // namespace
