// The display-list trace the drawing tests compare whole lists with: it must
// walk calls, branches and segments as the renderer does, and stop where a
// list really ends.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/display_lists.h"
#include "tests/support/dl_trace.h"
#include "zp2_data.h"

namespace {

using zp2test::DisplayList;
using zp2test::kHostOrder;
using zp2test::TraceLine;

constexpr uint32_t kMain = 0x80400000;
constexpr uint32_t kSub = 0x80401000;
constexpr uint32_t kSub2 = 0x80402000;

// Places a host-order list as the frame's list: D_80173CC0 just past it.
uint32_t PlaceMain(const DisplayList& dl) {
    // The trace stops when it reaches D_80173CC0, which is what lets a main list be written
    // without an end command. The pointer is global, so each test sets it before tracing.
    const zp2test::Placed p = dl.Place(kMain);
    D_80173CC0 = p.Host() + uint32_t(p.size);
    return p.Host();
}

TEST(DlTrace, FollowsACallIntoAPlacedListAndComesBack) {
    // The called list is placed first because the main list needs its host address for the call.
    const zp2test::Placed sub = DisplayList(kHostOrder).Cmd(0xE7000000, 0).Cmd(0xFA000000, 0x11223344).End().Place(kSub);
    const uint32_t start = PlaceMain(DisplayList(kHostOrder).Cmd(0xE7000000, 0).Dl(sub.Host()).Cmd(0xFB000000, 5));
    const zp2test::DlTrace t = zp2test::TraceList(start);
    // The first argument of TraceLine is the call depth: the called list appears at depth 1, its
    // end command included, and the walk then resumes at depth 0.
    EXPECT_EQ(t.Text(), TraceLine(0, 0xE7000000, 0) + TraceLine(0, 0xDE000000, sub.Host()) +
                            TraceLine(1, 0xE7000000, 0) + TraceLine(1, 0xFA000000, 0x11223344) +
                            TraceLine(1, 0xDF000000, 0) + TraceLine(0, 0xFB000000, 5));
    ASSERT_EQ(t.commands.size(), 6u);
    EXPECT_STREQ(t.commands[1].name, "G_DL");
    EXPECT_STREQ(t.commands[3].name, "G_SETPRIMCOLOR");
    EXPECT_EQ(t.commands[2].address, sub.Host());
    // Commands are 8 bytes each, so the third command of the main list, traced last, lies 16 bytes
    // from its start.
    EXPECT_EQ(t.commands[5].address, start + 16);
}

TEST(DlTrace, ABranchDoesNotReturnAndAnN64AddressIsFollowed) {
    DisplayList(kHostOrder).Cmd(0xE9000000, 0).End().Place(kSub);
    // The branch form sets 0x01 in the second byte of the command word. The target is still traced
    // one level deeper, but its end command finishes the whole walk, so the 0xFB command after the
    // branch must not appear.
    const uint32_t start = PlaceMain(DisplayList(kHostOrder).Dl(kSub, true).Cmd(0xFB000000, 5));
    EXPECT_EQ(zp2test::TraceList(start).Text(),
              TraceLine(0, 0xDE010000, kSub) + TraceLine(1, 0xE9000000, 0) + TraceLine(1, 0xDF000000, 0));
}

TEST(DlTrace, SegmentsComeFromTheMoveWordsBeforeTheCall) {
    const zp2test::Placed sub = DisplayList(kHostOrder).Cmd(0xE7000000, 0).End().Place(kSub + 0x20);
    // The base lies 0x20 below the list, so segment address 0x06000020 resolves to base + 0x20,
    // the list's first command. An offset that was ignored would miss it.
    const uint32_t base = sub.Host() - 0x20;
    struct Case {
        const char* what;
        uint32_t target;
        bool followed;
    };
    const Case cases[] = {
        {"segment 6, set", 0x06000020, true},
        {"segment 7, never set", 0x07000020, false},
        {"segment 5, set to a base outside game memory", 0x05000020, false},
        {"a host word outside game memory", 0x00001000, false},
        {"just past direct-mapped RAM", 0x80800000, false},
    };
    for (const Case& c : cases) {
        const uint32_t start = PlaceMain(
            DisplayList(kHostOrder).Segment(6, base).Segment(5, 0x00100000).Dl(c.target).Cmd(0xFB000000, 1));
        // The low half of a segment move word is the segment number times 4: 6 gives 0x18 and 5
        // gives 0x14. The last argument of TraceLine marks a call that was not followed; the walk
        // then goes on with the next command at the same depth.
        std::string expected = TraceLine(0, 0xDB060018, base) + TraceLine(0, 0xDB060014, 0x00100000) +
                               TraceLine(0, 0xDE000000, c.target, !c.followed);
        if (c.followed) expected += TraceLine(1, 0xE7000000, 0) + TraceLine(1, 0xDF000000, 0);
        expected += TraceLine(0, 0xFB000000, 1);
        EXPECT_EQ(zp2test::TraceList(start).Text(), expected) << c.what;
    }
}

TEST(DlTrace, AListEndsAtItsEndCommandOrAtTheListPointer) {
    // Written past the end command: never reached.
    const uint32_t start = PlaceMain(DisplayList(kHostOrder).Cmd(0xE7000000, 0).End().Cmd(0xE8000000, 0));
    EXPECT_EQ(zp2test::TraceList(start).Text(), TraceLine(0, 0xE7000000, 0) + TraceLine(0, 0xDF000000, 0));

    // Garbage past the pointer is not what the frame wrote.
    DisplayList(kHostOrder).Cmd(0xE7000000, 0).Cmd(0x12345678, 0x9ABCDEF0).Place(kMain);
    // Set by hand to 8 bytes, one command into the list, since PlaceMain would put it after both.
    // The Placed value serves just to turn the game address into a host address.
    D_80173CC0 = zp2test::Placed{kMain, 0}.Host() + 8;
    EXPECT_EQ(zp2test::TraceList(kMain).Text(), TraceLine(0, 0xE7000000, 0));

    // A called list that ends at the pointer returns to its caller.
    const zp2test::Placed sub = DisplayList(kHostOrder).Cmd(0xE8000000, 0).Place(kSub2);
    // The pointer is about to move to the end of the called list, so the main list needs its own
    // end command to stop.
    const uint32_t main = DisplayList(kHostOrder).Dl(sub.Host()).End().Place(kMain).Host();
    D_80173CC0 = sub.Host() + 8;
    EXPECT_EQ(zp2test::TraceList(main).Text(), TraceLine(0, 0xDE000000, sub.Host()) + TraceLine(1, 0xE8000000, 0) +
                                                   TraceLine(0, 0xDF000000, 0));
}

TEST(DlTrace, NestingStopsAtTenLevels) {
    // A list that calls itself.
    const uint32_t self = zp2test::Placed{kSub, 0}.Host();
    DisplayList(kHostOrder).Dl(self).End().Place(kSub);
    // Takes the list pointer out of play, leaving the depth limit as the thing that stops the
    // recursion.
    D_80173CC0 = 0;
    const zp2test::DlTrace t = zp2test::TraceList(self);
    std::string expected;
    // Depths 0 to 10 each trace the call, and the one at depth 10 is marked as not followed. Each
    // level then goes on to its own end command, from the deepest outward, which makes 11 calls
    // and 11 ends.
    for (int d = 0; d <= 10; ++d) expected += TraceLine(d, 0xDE000000, self, d == 10);
    for (int d = 10; d >= 0; --d) expected += TraceLine(d, 0xDF000000, 0);
    EXPECT_EQ(t.Text(), expected);
}

}  // namespace
