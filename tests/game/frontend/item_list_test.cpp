// Item lists on a game thread: the focus at init, the focused item's
// dispatch with its answers and sounds, navigation between boxes, the draw
// passes, the item text's style, and the two ready-made handlers.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/frontend.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/game_thread.h"
#include "tests/support/item_lists.h"
#include "zp2_data.h"

// Each test builds a list with itemkit, passes it to the real list functions in a child process,
// and compares return values, focus flags, the messages the items heard and the calls recorded by
// the fakes here. Items note messages in itemkit::sHeard and answer them from itemkit::sScript,
// except in the selector tests, whose items carry the real handlers. Recorded calls pile up until
// ClearWatchedCalls, so a test that compares them clears them just before the step it measures.
// ChildChecks counts the failures in the child, and the count comes back as the exit code.
ZP2_FAKE(u32, func_8005CCE0, (s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch), (sound, volume, pan, mix, pitch))
ZP2_FAKE(u32, func_80061894, (s32 id), (id))
ZP2_FAKE(void, func_80073368, (u32 list), (list))
ZP2_FAKE(void, func_800733A8, (u32 list), (list))
ZP2_FAKE(void, func_80065224, (u32 list), (list))
ZP2_FAKE(void, func_80065370, (u32 list, s32 depth), (list, depth))
ZP2_FAKE(void, func_80065274, (u32 list), (list))

extern "C" s32 func_80066574(u32 list, u32 format, ...) {
    // Written by hand because the function is variadic. The format and the eleven values after it
    // make a record of twelve entries: the format at 0, the alpha at 6, the text's address at 11.
    // The list pointer is left out, so each index is one lower than the real parameter's position.
    std::vector<uint64_t> args{format};
    va_list ap;
    va_start(ap, format);
    // Widening through int64_t records a negative int sign-extended to 64 bits. The caller must
    // pass at least eleven values of int size after the format, since va_arg cannot tell where
    // they end.
    for (int i = 0; i < 11; ++i) args.push_back(uint64_t(int64_t(va_arg(ap, int))));
    va_end(ap);
    zp2test::RecordCall("func_80066574", args);
    (void)list;
    return 0;
}

namespace {

using itemkit::Box;
using itemkit::Heard;
using itemkit::Item;
using zp2test::ChildChecks;

constexpr u32 kA = 0x8000, kB = 0x4000, kStart = 0x1000, kDRight = 0x100, kDLeft = 0x200, kDUp = 0x800;
// The stick's direction lies above the sixteen button bits, so a set of input bits needs a full
// 32-bit word.
constexpr u32 kDDown = 0x400, kStickRight = 0x10000;

// The body returns its number of failed checks and that becomes the child's exit code, so only 0
// passes. The child's output goes into the message because the parent saw none of the checks
// itself.
void OnGameThread(const std::function<int()>& body) {
    auto r = zp2test::RunGameThread(body);
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
}

// Holds what tells one list sound from another: 24 with mix 0 for a focus move, 25 with mix 32 for
// an answer, and a pan taken from the item's centre. Comparing whole vectors of these also checks
// the number and the order of sounds.
struct Sound {
    s32 sound, pan, mix;
    bool operator==(const Sound&) const = default;
};
std::vector<Sound> Sounds() {
    std::vector<Sound> out;
    for (const auto& c : zp2test::WatchedCalls("func_8005CCE0")) {
        EXPECT_EQ(c.args[1], 0x10000u);
        EXPECT_EQ(c.args[4], zp2test::FloatArg(1.0f));
        out.push_back({s32(c.args[0]), s32(c.args[2]), s32(c.args[3])});
    }
    return out;
}

// Player 1's menu input for one update.
s32 Update(u32 list, u32 pressed, u32 repeat, u32 held) {
    D_80092CC8 = 1;
    // Clearing every slot first keeps bits from an earlier update, or from another player, out of
    // this one.
    for (MenuInput& in : D_801820D8) in = {};
    D_801820D8[1].pressed = pressed;
    D_801820D8[1].repeat = repeat;
    D_801820D8[1].held = held;
    // The result is the index of the item that stopped the update, or -1 if it ran to the end. The
    // final 1 makes the update read the input; tests of an update without input pass 0 there.
    return func_800D9040(GameWord(D_801820D8), list, 1);
}
// Puts the bits in all three sets, as on the first update of a real press. The repeated set
// matters even for one press, because navigation reads it once no item has handled the bit.
s32 Press(u32 list, u32 bits) { return Update(list, bits, bits, bits); }

// After init exactly one item is focused, or none if every item refuses. An existing focus is kept
// and a second one cleared; otherwise the first item without kItemNoFocus gets it. With flags
// {kItemNoFocus, 0, 0} that is item 1. Being hidden does not rule an item out.
TEST(ItemList, InitKeepsTheFirstFocusOrFocusesTheFirstThatMayTakeIt) {
    struct Case {
        const char* name;
        std::vector<u16> flags;
        s32 focus;
    };
    const std::vector<Case> cases = {
        {"none focused: the first", {0, 0, 0}, 0},
        {"two focused: the first of them", {0, kItemFocused, kItemFocused}, 1},
        {"the first cannot take it", {kItemNoFocus, 0, 0}, 1},
        {"hidden may take it", {kItemHidden, 0}, 0},
        {"none can take it", {kItemNoFocus, kItemNoFocus}, -1},
    };
    OnGameThread([&] {
        ChildChecks check;
        for (const Case& c : cases) {
            check.Case(c.name);
            std::vector<Box> boxes;
            for (u16 f : c.flags) boxes.push_back({0, 0, 10, 10, f});
            const u32 list = itemkit::List(boxes);
            func_800D867C(list);
            CHILD_CHECK_EQ(check, func_800D85E8(list), c.focus);
            s32 focused = 0;
            // The flags are counted as well as the index read, since an index alone cannot show
            // that a second item kept its flag.
            for (size_t i = 0; i < boxes.size(); ++i) focused += (Item(list, s32(i)).flags & kItemFocused) != 0;
            CHILD_CHECK_EQ(check, focused, c.focus < 0 ? 0 : 1);
            CHILD_CHECK_EQ(check, itemkit::HeardOf(0).size(), boxes.size());
            func_800D8780(list);
            CHILD_CHECK_EQ(check, itemkit::HeardOf(1).size(), boxes.size());
            // Setting the focus directly does not ask whether the item may take it: in the last
            // case item 1 has kItemNoFocus and still becomes the focus. An index of -1 clears the
            // focus.
            func_800D8620(list, s32(boxes.size()) - 1);
            CHILD_CHECK_EQ(check, func_800D85E8(list), s32(boxes.size()) - 1);
            func_800D8620(list, -1);
            CHILD_CHECK_EQ(check, func_800D85E8(list), -1);
        }
        return check.Failures();
    });
}

// The answer to a button has two separate effects. 1 and 3 play the sound, while 1 and 2 stop the
// update; 4 handles the bit silently and goes on. Any other answer, 0 or 5 here, counts as not
// handled. B is asked about before A because bits go out from the lowest up, so a stop at B means
// A is not asked.
TEST(ItemList, TheFocusedItemsAnswerDecidesTheSoundAndWhetherTheUpdateGoesOn) {
    struct Case {
        s32 answer;  // to B, the lower of the two bits pressed
        bool sound, stops, aAsked;
    };
    const Case cases[] = {
        {0, false, false, true}, {1, true, true, false}, {2, false, true, false},
        {3, true, false, true},  {4, false, false, true}, {5, false, false, true},
    };
    OnGameThread([&] {
        ChildChecks check;
        for (const Case& c : cases) {
            check.Case("answer " + std::to_string(c.answer));
            const u32 list = itemkit::List({{300, 50, 20, 20, kItemFocused}, {0, 50, 20, 20}});
            // Only button messages, 8 and up, about B get the case's answer. Everything else gets
            // 0, so an effect seen can only come from that one answer.
            itemkit::sScript = [&](const Heard& h) { return h.message >= 8 && h.argument == kB ? c.answer : 0; };
            zp2test::ClearWatchedCalls();
            const s32 r = Update(list, kA | kB, kA | kB, kA | kB | kStart);
            // A stopped update returns the index of the item that stopped it, which is 0 here. The
            // pan below comes from the centre 310: 310 x 63 = 19530, over 320 is 61, plus 32 is
            // 93.
            CHILD_CHECK_EQ(check, r, c.stops ? 0 : -1);
            // (300 + 20 / 2) x 63 / 320 + 32
            CHILD_CHECK(check, Sounds() == (c.sound ? std::vector<Sound>{{25, 93, 32}} : std::vector<Sound>{}));
            bool aAsked = false, bAgain = false;
            s32 bAsked = 0;
            for (const Heard& h : itemkit::sHeard) {
                aAsked = aAsked || (h.message == 8 && h.argument == kA);
                bAsked += h.argument == kB;
            }
            bAgain = bAsked > 1;
            CHILD_CHECK_EQ(check, aAsked, c.aAsked);
            // A handled bit leaves the repeated and held sets; one not handled is asked in each.
            const bool handled = c.answer >= 1 && c.answer <= 4;
            CHILD_CHECK_EQ(check, bAgain, !handled);
            // Pressed, repeated and held bits go out as messages 8, 9 and 10.
            std::vector<s32> bMessages;
            for (const Heard& h : itemkit::sHeard)
                if (h.argument == kB) bMessages.push_back(h.message);
            CHILD_CHECK(check, bMessages == (handled ? std::vector<s32>{8} : std::vector<s32>{8, 9, 10}));
            // Message 2 is the per-item update and follows the buttons, so a stop during the
            // buttons leaves both items without it.
            CHILD_CHECK_EQ(check, itemkit::HeardOf(2).size(), c.stops ? 0u : 2u);
            // Only the focused item is asked about buttons.
            bool other = false;
            for (const Heard& h : itemkit::sHeard) other = other || (h.index == 1 && h.message >= 8);
            CHILD_CHECK(check, !other);
        }
        // A handled bit leaves all three sets given, the dispatched one too.
        {
            // Calls the dispatch directly to see the sets it leaves behind. Each starts as 0xC000,
            // A and B together, and must end as 0x8000 once B is answered with 4, although only
            // message 9 is sent.
            const u32 list = itemkit::List({{0, 0, 10, 10, kItemFocused}});
            itemkit::sScript = [](const Heard& h) { return h.argument == kB ? 4 : 0; };
            u32* sets = GamePtr<u32>(zp2test::TestWord(0x40000));
            sets[0] = sets[1] = sets[2] = kA | kB;
            const s32 r = func_800D87EC(list, 0, zp2test::TestWord(0x40000), zp2test::TestWord(0x40004),
                                        zp2test::TestWord(0x40008), 9);
            CHILD_CHECK_EQ(check, r, 2);
            CHILD_CHECK(check, sets[0] == kA && sets[1] == kA && sets[2] == kA);
        }
        // Without input every item gets the update; the first answering 1 stops it.
        const u32 list = itemkit::List({{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}});
        // Items 1 and 2 would both answer 1, so the result 1 and just two messages heard show that
        // the walk ends at item 1. The list was not initialised, so those two messages are both
        // updates.
        itemkit::sScript = [](const Heard& h) { return h.message == 2 && h.index >= 1 ? 1 : 0; };
        CHILD_CHECK_EQ(check, func_800D9040(GameWord(D_801820D8), list, 0), 1);
        CHILD_CHECK_EQ(check, itemkit::sHeard.size(), 2u);
        itemkit::sScript = nullptr;
        CHILD_CHECK_EQ(check, func_800D9040(GameWord(D_801820D8), list, 0), -1);
        return check.Failures();
    });
}

// For a single direction the score is the distance along it plus four times the distance across
// it; for a diagonal it is five times the sum of both. The lowest score wins and a tie goes to the
// earlier box. To the right, the south-east box is 35 along and 25 across, 4 x 25 + 35 = 135, and
// loses to the east box's 50. Box 9 would score 10 but cannot take the focus.
TEST(ItemList, NavigationTakesTheNearestBoxInTheDirection) {
    // The reference box's centre is (160, 120).
    const std::vector<Box> around = {
        {150, 110, 20, 20, kItemFocused},  // 0
        {200, 110, 20, 20},                // 1 east
        {100, 110, 20, 20},                // 2 west
        {150, 170, 20, 20},                // 3 south
        {150, 40, 20, 20},                 // 4 north
        {230, 50, 20, 20},                 // 5 far north-east
        {90, 160, 20, 20},                 // 6 south-west
        {100, 70, 20, 20},                 // 7 north-west
        {185, 135, 20, 20},                // 8 south-east, scoring as the south box
        {165, 115, 10, 10, kItemNoFocus},  // 9 nearest of all, but cannot take it
    };
    // Diagonals judge up and down by a box's top edge against the reference centre's height, 120,
    // not by its centre. Box 3 has its top at 125, so it counts as down-right, and box 4 with its
    // top at 130 as down-left.
    const std::vector<Box> diagonals = {
        {150, 110, 20, 20, kItemFocused},  // 0
        {230, 50, 20, 20},                 // 1 up-right: 5 x (80 + 60)
        {170, 95, 10, 10},                 // 2 up-right: 5 x (15 + 20)
        {200, 125, 20, 20},                // 3 right, its top below the centre
        {120, 130, 10, 10},                // 4 down-left, top 130: 5 x (35 + 15)
    };
    const std::vector<Box> level = {{150, 110, 20, 20, kItemFocused}, {200, 110, 20, 20}};
    // The top at 120 equals the centre's height and still counts as up in a diagonal, although
    // this box's own centre, 130, is lower. Single directions differ: a centre that is exactly
    // level is neither above nor below.
    const std::vector<Box> levelTop = {{150, 110, 20, 20, kItemFocused}, {100, 120, 20, 20}};
    struct Case {
        const char* name;
        const std::vector<Box>* boxes;
        u32 bits;
        s32 winner;  // -1: the focus stays, silently
    };
    const Case cases[] = {
        {"right: 50 against 135 and 320", &around, kDRight, 1},
        {"the stick's right is right", &around, kStickRight, 1},
        {"left", &around, kDLeft, 2},
        {"down: 60 ties nothing", &around, kDDown, 3},
        {"up", &around, kDUp, 4},
        {"up-right: the east box's top is above the centre", &around, kDUp | kDRight, 1},
        {"up-left", &around, kDUp | kDLeft, 2},
        {"down-right: 300 each, the earlier box", &around, kDDown | kDRight, 3},
        {"down-left", &around, kDDown | kDLeft, 3},
        {"up-right between two diagonal boxes", &diagonals, kDUp | kDRight, 2},
        {"right: 4 x 15 + 50 against 4 x 20 + 15", &diagonals, kDRight, 2},
        {"down-left", &diagonals, kDDown | kDLeft, 4},
        {"nothing below to the right", &diagonals, kDDown | kDRight, 3},
        {"nothing up-left", &diagonals, kDUp | kDLeft, -1},
        {"no direction", &around, kA, -1},
        {"a box level to the right is not below", &level, kDDown, -1},
        {"a box level to the right is not above", &level, kDUp, -1},
        {"up-left takes a box whose top is the centre's height", &levelTop, kDUp | kDLeft, 1},
    };
    OnGameThread([&] {
        ChildChecks check;
        for (const Case& c : cases) {
            check.Case(c.name);
            const u32 list = itemkit::List(*c.boxes);
            zp2test::ClearWatchedCalls();
            func_800D8D9C(list, c.bits);
            // A winner of -1 means that no box qualified, so item 0 keeps the focus it was built
            // with and no sound is played.
            CHILD_CHECK_EQ(check, func_800D85E8(list), c.winner < 0 ? 0 : c.winner);
            if (c.winner < 0) {
                CHILD_CHECK(check, Sounds().empty());
                continue;
            }
            const Box& w = (*c.boxes)[size_t(c.winner)];
            // The sound is panned to the box that gains the focus, not the one that loses it. For
            // the east box: 210 x 63 / 320 = 41, plus 32 is 73.
            const s32 pan = (w.x + w.w / 2) * 63 / 320 + 32;
            CHILD_CHECK(check, Sounds() == (std::vector<Sound>{{24, pan, 0}}));
            CHILD_CHECK_EQ(check, Item(list, 0).flags & kItemFocused, 0);
        }
        // With no focus, the first box is the reference and gives the focus away.
        const u32 list = itemkit::List({{150, 110, 20, 20, kItemNoFocus}, {200, 110, 20, 20}, {300, 110, 20, 20}});
        func_800D8D9C(list, kDRight);
        CHILD_CHECK_EQ(check, func_800D85E8(list), 1);
        // An update whose buttons no item handled navigates with the repeated bits.
        const u32 again = itemkit::List({{150, 110, 20, 20, kItemFocused}, {200, 110, 20, 20}});
        // Only the repeated set holds the direction. A move here shows that navigation does not
        // wait for a fresh press, so a held direction can keep walking through the boxes.
        CHILD_CHECK_EQ(check, Update(again, 0, kDRight, 0), -1);
        CHILD_CHECK_EQ(check, func_800D85E8(again), 1);
        return check.Failures();
    });
}

// The second-pass item comes first in the list, so hearing item 1 before item 0 shows that the
// pass, not the list order, decides. Within an item, message 6 comes before 5. The hidden item
// hears nothing.
TEST(ItemList, DrawPassesGoFirstToTheFirstPassItemsAndSkipHiddenOnes) {
    OnGameThread([] {
        ChildChecks check;
        const u32 list = itemkit::List({{0, 0, 1, 1, kItemSecondPass}, {0, 0, 1, 1}, {0, 0, 1, 1, kItemHidden}});
        zp2test::ClearWatchedCalls();
        func_800D91E4(list);
        std::vector<std::pair<s32, s32>> heard;
        for (const Heard& h : itemkit::sHeard) heard.push_back({h.index, h.message});
        const std::vector<std::pair<s32, s32>> want = {{1, 3}, {1, 4}, {1, 6}, {1, 5}, {1, 7},
                                                       {0, 3}, {0, 4}, {0, 6}, {0, 5}, {0, 7}};
        CHILD_CHECK(check, heard == want);
        std::vector<std::string> calls;
        for (const auto& c : zp2test::WatchedCalls()) calls.push_back(c.name);
        // The same five calls are expected once for each pass, in this order, ten in all. The
        // depth is compared for the first pass only.
        const std::vector<std::string> pass = {"func_80073368", "func_800733A8", "func_80065224", "func_80065370",
                                               "func_80065274"};
        std::vector<std::string> both = pass;
        both.insert(both.end(), pass.begin(), pass.end());
        CHILD_CHECK(check, calls == both);
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_80065370")[0].args[1], 0u);
        return check.Failures();
    });
}

TEST(ItemList, AnItemTextTakesTheStyleWordsAndItsFlags) {
    struct Case {
        const char* name;
        s32 alpha, flags;
        s32 wantAlpha, wantAlign;
        bool focusedColours;
    };
    // The alpha is cut to a third for an item that cannot take the focus, then scaled by
    // D_800E6DFC over 256. 255 gives 255 x 128 / 256 = 127; a third of it, 85, gives 42. Both
    // divisions round down.
    const Case cases[] = {
        {"plain", 255, 0, 255 * 128 / 256, 0, false},
        {"cannot take the focus: a third", 255, kItemNoFocus, 85 * 128 / 256, 0, false},
        {"focused", 200, kItemFocused, 200 * 128 / 256, 0, true},
        {"aligned", 90, kItemAlign, 90 * 128 / 256, 2, false},
    };
    OnGameThread([&] {
        ChildChecks check;
        // Each style word has a different value, so a swapped pair shows up in the comparison. The
        // first two colours serve a plain item and the last two a focused one.
        D_800E6DF8 = 12;
        D_800E6DFC = 128;
        D_800E6E00 = 0x11;
        D_800E6E04 = 0x22;
        D_800E6E08 = 0x33;
        D_800E6E0C = 0x44;
        zp2test::SetAnswers("func_80061894", {0x5000});
        for (const Case& c : cases) {
            check.Case(c.name);
            zp2test::ClearWatchedCalls();
            func_800D94B0(7, 10, 100, 80, 20, c.alpha, c.flags);
            const auto calls = zp2test::WatchedCalls("func_80066574");
            CHILD_CHECK_EQ(check, calls.size(), 1u);
            // Reading calls[0] from an empty record would be out of range, so the case ends here
            // once the failure is counted.
            if (calls.empty()) continue;
            const std::vector<uint64_t> want = {GameWord(D_800B70AC), 12, 15, u64(c.wantAlign),
                                                c.focusedColours ? 0x33u : 0x11u, c.focusedColours ? 0x44u : 0x22u,
                                                u64(c.wantAlpha), 10, 116, 80, 20, 0x5000};
            CHILD_CHECK(check, calls[0].args == want);
            CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_80061894")[0].args[0], 7u);
        }
        return check.Failures();
    });
}

// A focused three-choice selector at (0, 100) with a button to its right.
u32 SelectorList(u16 flags, s32 value) {
    // The items carry the real handlers, func_800D968C for the selector and func_800D95EC for the
    // button. The selector's text is the address of an array of text numbers, one per choice,
    // while the button's text is the number itself.
    const u32 list = itemkit::List({{0, 100, 40, 20, u16(kItemFocused | flags), itemkit::Word(&func_800D968C)},
                                    {100, 100, 40, 20, 0, itemkit::Word(&func_800D95EC)}});
    s32* texts = GamePtr<s32>(zp2test::TestWord(0x30000));
    texts[0] = 40, texts[1] = 41, texts[2] = 42;
    ListItem& s = Item(list, 0);
    s.count = 3;
    s.value = value;
    s.text = zp2test::TestWord(0x30000);
    Item(list, 1).text = 9;
    // A scale of 256 passes the alpha through unchanged, so the fade's own values can be read from
    // the text calls.
    D_800E6DFC = 256;
    zp2test::SetAnswers("func_80061894", {0x5000});
    func_800D867C(list);
    zp2test::ClearWatchedCalls();
    return list;
}

// A step changes `shown` at once, while `value`, the committed choice, follows only when the fade
// ends. The fade grows by 16 per update and commits at 256, which takes sixteen updates.
TEST(ItemList, ASelectorCrossFadesInSixteenUpdatesAndConsumesAPressDuringIt) {
    OnGameThread([] {
        ChildChecks check;
        const u32 list = SelectorList(0, 0);
        ListItem& s = Item(list, 0);
        // The result is -1 although the press was handled, because the selector lets the update go
        // on. That same update then takes the first fade step, hence 16 just below.
        CHILD_CHECK_EQ(check, Press(list, kDRight), -1);
        CHILD_CHECK(check, Sounds() == (std::vector<Sound>{{25, 20 * 63 / 320 + 32, 32}}));
        CHILD_CHECK_EQ(check, s32(s.shown), 1);
        CHILD_CHECK_EQ(check, s32(s.fade), 16);
        CHILD_CHECK_EQ(check, func_800D85E8(list), 0);  // the selector kept the press: no move
        // The draw shows the committed choice fading out and the new one in.
        func_800D91E4(list);
        std::vector<std::pair<u64, u64>> drawn;
        for (const auto& c : zp2test::WatchedCalls("func_80061894")) drawn.push_back({c.args[0], 0});
        CHILD_CHECK(check, drawn.size() == 3u && drawn[0].first == 40 && drawn[1].first == 41 && drawn[2].first == 9);
        const auto texts = zp2test::WatchedCalls("func_80066574");
        // The two alphas add up to 255: the old choice at 255 - 16 = 239 and the new one at 16.
        // The third text is the button's.
        CHILD_CHECK(check, texts.size() == 3u && texts[0].args[6] == 239 * 256 / 256 && texts[1].args[6] == 16);
        zp2test::ClearWatchedCalls();
        CHILD_CHECK_EQ(check, Press(list, kDRight), 0);  // a press during the fade stops there
        CHILD_CHECK(check, Sounds().size() == 1u);
        CHILD_CHECK_EQ(check, s32(s.shown), 1);
        // The stopped update skipped the fade's step: fifteen more to go.
        for (s32 step = 2; step <= 16; ++step) {
            // Checked before each of the remaining fifteen updates, so a commit even one update
            // early fails.
            CHILD_CHECK_EQ(check, s.value, 0);
            Update(list, 0, 0, 0);
        }
        CHILD_CHECK_EQ(check, s.value, 1);
        CHILD_CHECK_EQ(check, s32(s.fade), 0);
        // Left wraps below the first choice.
        const u32 again = SelectorList(0, 0);
        Press(again, kDLeft);
        CHILD_CHECK_EQ(check, s32(Item(again, 0).shown), 2);
        return check.Failures();
    });
}

// With kItemNoWrap, right at the last choice is left unhandled and goes on to navigation, which
// moves the focus to the button. A is no direction, so the selector still wraps for it: from
// choice 2 of 0 to 2 back to 0. Left at the first choice is unhandled too, but no box lies that
// way and the focus stays.
TEST(ItemList, ANoWrapSelectorLetsRightThroughAtItsLastChoiceButAWraps) {
    struct Case {
        const char* name;
        u32 bits;
        s32 value;
        s32 shown, focus;
    };
    const Case cases[] = {
        {"right at the last choice moves the focus", kDRight, 2, 2, 1},
        {"the stick too", kStickRight, 2, 2, 1},
        {"A at the last choice wraps to the first", kA, 2, 0, 0},
        {"right before the last steps on", kDRight, 1, 2, 0},
        {"left at the first choice is not handled", kDLeft, 0, 0, 0},
    };
    OnGameThread([&] {
        ChildChecks check;
        for (const Case& c : cases) {
            check.Case(c.name);
            const u32 list = SelectorList(kItemNoWrap, c.value);
            Press(list, c.bits);
            CHILD_CHECK_EQ(check, s32(Item(list, 0).shown), c.shown);
            CHILD_CHECK_EQ(check, func_800D85E8(list), c.focus);
        }
        // The button answers A or Start, and stops the update at itself.
        const u32 list = SelectorList(0, 0);
        // The focus is set directly because any press sent to reach the button would first go to
        // the selector.
        func_800D8620(list, 1);
        CHILD_CHECK_EQ(check, Press(list, kStart), 1);
        CHILD_CHECK_EQ(check, Press(list, kB), -1);
        return check.Failures();
    });
}

}  // namespace
