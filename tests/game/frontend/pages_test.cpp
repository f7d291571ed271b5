// The page framework on the real screen list, menu input and fades: page
// requests, history, the closing list, the update's order, cursor moves,
// transitions, idle and attract, the fades, the caption and the backdrop.
// Kit pages record every message and answer from a script.
#include <algorithm>
#include <cmath>
#include <set>

#include "game/frontend/framework.h"
#include "tests/game/frontend/frontend_fixture.h"
#include "port/ultra/mtx.h"
#include "tests/support/call_watch.h"

namespace {

using fekit::Heard;
using fekit::Messages;
using fetest::ChildChecks;
using frontend::Menu;
using frontend::Page;

// Button bits as the N64 controller reports them: A, B, and right and left on the D-pad. Press()
// puts them into pad 0 unchanged.
constexpr uint16_t kButtonA = 0x8000, kButtonB = 0x4000, kRight = 0x0100, kLeft = 0x0200;

// The address of the whole menu record is also the handle by which the screen calls know the
// front-end screen, so tests compare this word with what the screen list returns.
u32 Screen() { return GameWord(&D_800E1F30); }
// Screen records keep their callbacks as game words, so a function's address has to be converted
// before it can be stored in one or compared with the owner of a help entry.
template <typename T>
u32 Fn(T* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}

// The draw callback is not written yet; the pages still age by its draws.
void AgeingDraw(u32, s32) { frontend::AgeClosingPages(); }

// Kit pages on the game's page records.
FrontEndPage* const kPages[] = {&D_800E3848, &D_800E38B4, &D_800E3908, &D_800E3964, &D_800E39B8, &D_800E3A44,
                                &D_800E3BBC, &D_800E3BF8, &D_800E3C34, &D_800E3D28, &D_800E3D94};
// The page's address as a game word, which is how requests, the history and the closing list name
// pages. The index is not checked, so i has to stay within kPages, 0 to 10.
u32 P(int i) { return GameWord(kPages[i]); }

// Adds two entries to the help archive. Entry 107 is a bank with one 32 x 16 picture, which the
// page build test gives to its page; entry 120 stands for the backdrop.
fekit::Archive PagesArchive() {
    fekit::Archive a = fetest::HelpArchive();
    a.Put(107, fekit::PictureBank(fekit::PlainPictures(1, 32, 16)));
    zp2test::FieldFile backdrop;
    backdrop.Str("BACKDROP").Size(64);
    a.Put(120, backdrop);
    return a;
}

// Runs body on the kit's front end after putting the framework's globals back to a known start, so
// that no test depends on what another left behind. The body returns its number of failed checks,
// which is why the tests end with check.Failures().
void OnPages(const std::function<int()>& body) {
    fetest::OnFrontEnd(PagesArchive(), [&](fekit::FrontEnd&) {
        D_800E1F30 = {};
        // The wipe above also cleared the callbacks, so they are put back before anything opens
        // the screen. AgeingDraw takes the draw's place; without it no frame would count down the
        // closing pages, and the tests that wait for a release would fail.
        D_800E1F30.screen = {Fn(&func_800C51D8), Fn(&func_800C5320), Fn(&func_800C5C9C), Fn(&AgeingDraw), 1, {}};
        fekit::ClearKitPages();
        D_80092B60 = D_80092B64 = 0;
        D_80182EA8.setup = {};
        // Level 0 means no fade is running. The fade tests set their own level after Open(),
        // because the frame in there already moves it.
        D_800E1F7C = 0.0f;
        D_800E1F80 = D_800E1F84 = D_800E1F88 = 0;
        D_800E4898 = D_800E4990 = 0;
        // The attract test later looks for this very text among the help entries to tell whether
        // the attract help is showing.
        D_800E3684 = fetest::kShort;
        return body();
    });
}

// The front-end screen opened straight on page, focused, and run one frame.
void Open(u32 page) {
    // The page is set before the screen is opened, because the opening builds whatever page is
    // current. One full frame has run on return, so values that step with each update have taken
    // their first step: the caption alpha is 21 and the backdrop alpha 6, not 0.
    Menu().currentPage = page;
    D_800E498C = 1;
    func_80061FB4(Screen(), -1, 1);
    fekit::Frame();
}

// Frames until page is current (at most limit); the frames it took.
int RunUntilCurrent(u32 page, int limit = 200) {
    // The page has to be current and no longer going out. A page that is still coming in counts,
    // so callers that need an idle page must run further frames. The result is -1 when limit
    // frames were not enough.
    for (int i = 1; i <= limit; ++i) {
        fekit::Frame();
        if (Menu().currentPage == page && D_800E4A9C != frontend::kGoingOut) return i;
    }
    return -1;
}

// Picks one message to one page out of the recording, in the order heard. It covers everything
// since the last Messages().clear(), so a count is only meaningful from a known point.
std::vector<Heard> HeardBy(u32 page, int32_t message) {
    std::vector<Heard> out;
    for (const Heard& h : Messages())
        if (h.page == page && h.message == message) out.push_back(h);
    return out;
}

// The first argument of func_8005CCE0 is the sound number. The list runs from the last
// ClearWatchedCalls().
std::vector<int32_t> Sounds() {
    std::vector<int32_t> out;
    for (const auto& c : zp2test::WatchedCalls("func_8005CCE0")) out.push_back(int32_t(c.args[0]));
    return out;
}

// Holds the buttons on the first pad for the one frame it is passed to. A frame run without pads
// in between releases them, so that the next press counts as new.
fekit::Pads Press(uint16_t buttons) {
    fekit::Pads p;
    p.buttons[0] = buttons;
    return p;
}

// Answers for a page that runs one ring per player.
fekit::Script PerPlayer(std::set<int32_t> players) {
    // Message 22 is asked in two ways. With a negative index it asks whether the page runs one
    // ring per player, and the answer is 1; with a player's index it asks whether that player
    // takes part. The set is captured by value because the script is called long after PerPlayer()
    // has returned.
    return [players](const Heard& h) {
        if (h.message != 22) return 0;
        return h.index < 0 ? 1 : int32_t(players.count(h.index));
    };
}

TEST(PageRequests, FromOutsideOpenTheFrontEndWithAFreshHistory) {
    struct Case {
        const char* name;
        int32_t continuation;
        FrontEndPage* page;
        std::array<u32, 5> fade;
    };
    // The five fade words depend on both the continuation and the page: without a continuation the
    // fade is the white one, and with one it is black, with different numbers for D_800E1BB4 than
    // for another page.
    const Case kCases[] = {
        {"no contest continuation", 0, &D_800E3848, {3, 6, 0, 64, 0xFFFFFF}},
        {"continuing to the contest page", 1, &D_800E1BB4, {0, 6, 0, 4, 0}},
        {"continuing to another page", 1, &D_800E3848, {0, 85, 0, 64, 0}},
    };
    OnPages([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            // Each request opens something, so the screen list is emptied and set up again for
            // every case. Otherwise the next request would not start from outside the front end.
            screens::Reset();
            fetest::GameScreens();
            D_80092B64 = c.continuation;
            MenuScreenRecord& m = Menu();
            // Every field the request should clear first gets a value other than zero, so a field
            // that is left alone shows up in the checks below.
            m.previousPage = 7;
            std::fill(std::begin(m.history), std::end(m.history), 9u);
            m.queuedPage = 5;
            D_800E4990 = D_800E1F80 = D_800E1F88 = 1;
            D_800E1F7C = 3.0f;
            func_800C9138(GameWord(c.page), 0);
            CHILD_CHECK_EQ(check, m.currentPage, GameWord(c.page));
            CHILD_CHECK_EQ(check, m.queuedPage, 0u);
            CHILD_CHECK_EQ(check, m.previousPage, 0u);
            CHILD_CHECK(check, std::all_of(std::begin(m.history), std::end(m.history), [](u32 w) { return w == 0; }));
            CHILD_CHECK(check, D_800E1F7C == 255.0f);
            CHILD_CHECK_EQ(check, D_800E498C, 1);
            CHILD_CHECK_EQ(check, D_800E4990 + D_800E1F80 + D_800E1F88, 0);
            // Compares the five words from D_80092CF4 on, the fade's parameters. The fade's own
            // screen, D_80092CE0, is the one opened now; D_801823AC names the front end as the
            // screen to follow it.
            CHILD_CHECK(check, std::equal(c.fade.begin(), c.fade.end(), D_80092CF4));
            CHILD_CHECK_EQ(check, D_801823AC, Screen());
            CHILD_CHECK(check, func_8006216C(GameWord(&D_80092CE0)) == 1);
        }
        return check.Failures();
    });
}

TEST(PageRequests, InsideOnlyQueueTheLastWithItsSound) {
    OnPages([] {
        ChildChecks check;
        fekit::KitPage(P(0), 4);
        Open(P(0));
        zp2test::ClearWatchedCalls();
        // Both requests come before any frame runs, so the second replaces the first in the single
        // queue slot. Each still plays its sound: 14 for a request with 0, 15 for one with 1.
        func_800C9138(P(1), 0);
        func_800C9138(P(2), 1);
        CHILD_CHECK_EQ(check, Menu().queuedPage, P(2));
        CHILD_CHECK_EQ(check, Menu().currentPage, P(0));
        // Holds the second argument of the last request, here 1. The heading test shows the same
        // value choosing the style in which a new heading comes in.
        CHILD_CHECK_EQ(check, D_800E4898, 1);
        const auto calls = zp2test::WatchedCalls("func_8005CCE0");
        CHILD_CHECK_EQ(check, calls.size(), 2u);
        for (size_t i = 0; i < calls.size() && i < 2; ++i)
            CHILD_CHECK(check, calls[i].args == (std::vector<uint64_t>{i == 0 ? 14u : 15u, 0x10000, 64, 0,
                                                                        zp2test::FloatArg(0.9f)}));
        CHILD_CHECK(check, RunUntilCurrent(P(2)) > 0);
        // Message 0 is the build. The replaced page never receives it, so a request that was
        // overwritten costs no resources.
        CHILD_CHECK(check, HeardBy(P(1), 0).empty());
        return check.Failures();
    });
}

TEST(PageRequests, FlyInOnlyForTheBikePageWithNoHumans) {
    struct Case {
        const char* name;
        FrontEndPage* page;
        int32_t humans;
        bool bikePageOnTop;
        int32_t want;
    };
    // The fly-in needs three things together: the page is D_800E1794, the number of humans is zero
    // or less, and that page is not already on top of the history, which would make the request a
    // step back.
    const Case kCases[] = {
        {"the bike page with no humans", &D_800E1794, 0, false, 1},
        {"the bike page with a human", &D_800E1794, 1, false, 0},
        {"the bike page with negative humans", &D_800E1794, -1, false, 1},
        {"back to the bike page on the history top", &D_800E1794, 0, true, 0},
        {"another page", &D_800E3848, 0, false, 0},
    };
    OnPages([&] {
        ChildChecks check;
        fekit::KitPage(P(1), 4);
        Open(P(1));
        for (const Case& c : kCases) {
            check.Case(c.name);
            D_80182EA8.setup.humans = c.humans;
            Menu().history[0] = c.bikePageOnTop ? GameWord(&D_800E1794) : 0;
            // Starts the flag at the opposite of the wanted value, so the case fails if the
            // request does not write it. For want 1 it starts at 0, and for want 0 at 1. No frame
            // runs in this loop, so the open page stays P(1) throughout.
            D_800E4990 = 1 - c.want;
            func_800C9138(GameWord(c.page), 0);
            CHILD_CHECK_EQ(check, D_800E4990, c.want);
        }
        return check.Failures();
    });
}

TEST(PageRequests, PageZeroClosesTheRunningScreen) {
    OnPages([] {
        ChildChecks check;
        // Message 13 is select. The page asks for page 0 from inside its own message, so the
        // request arrives in the middle of an update.
        fekit::KitPage(P(0), 4, [](const Heard& h) {
            if (h.message == 13) func_800C9138(0, 0);
            return 0;
        });
        Open(P(0));
        fekit::Frame(Press(kButtonA));
        u32 flags = 0;
        // func_800621C0 returns the screen at a position in the list and writes its flags through
        // the second argument. Just after the request the front end is still at position 0 but
        // marked as closing.
        CHILD_CHECK_EQ(check, func_800621C0(0, GameWord(&flags)), Screen());
        CHILD_CHECK(check, (flags & kScreenClosing) != 0);
        // The closing completes over the next frames. By then the page has been released exactly
        // once, which message 1 shows, and no page is current.
        fekit::Frames(4);
        CHILD_CHECK_EQ(check, func_8006216C(Screen()), 0);
        CHILD_CHECK_EQ(check, HeardBy(P(0), 1).size(), 1u);
        CHILD_CHECK_EQ(check, Menu().currentPage, 0u);
        return check.Failures();
    });
}

TEST(History, ForwardPushesAndAStepToTheTopPops) {
    OnPages([] {
        ChildChecks check;
        for (int i = 0; i < 3; ++i) fekit::KitPage(P(i), 4);
        Open(P(0));
        func_800C9138(P(1), 0);
        RunUntilCurrent(P(1));
        func_800C9138(P(2), 0);
        RunUntilCurrent(P(2));
        MenuScreenRecord& m = Menu();
        // The page left last is at index 0. Going from P(0) to P(1) to P(2) gives {P(1), P(0), 0}.
        // Asking for P(1), the top entry, then removes it instead of pushing P(2), which leaves
        // {P(0), 0, 0}.
        CHILD_CHECK(check, (std::vector<u32>(m.history, m.history + 3) == std::vector<u32>{P(1), P(0), 0}));
        CHILD_CHECK_EQ(check, m.previousPage, P(1));
        func_800C9138(P(1), 1);
        RunUntilCurrent(P(1));
        CHILD_CHECK(check, (std::vector<u32>(m.history, m.history + 3) == std::vector<u32>{P(0), 0, 0}));
        // The previous page is the one just left, also on a step back. It is therefore not the
        // same as the top of the history, which is P(0) here.
        CHILD_CHECK_EQ(check, m.previousPage, P(2));
        return check.Failures();
    });
}

TEST(History, TheNinthForwardStepLosesTheOldest) {
    OnPages([] {
        ChildChecks check;
        for (int i = 0; i < 10; ++i) fekit::KitPage(P(i), 4);
        Open(P(0));
        // The history holds eight pages. After step 8 the first page sits in the last slot, index
        // 7; step 9 pushes P(8) in front and P(0) drops off, leaving P(8) down to P(1).
        for (int i = 1; i <= 9; ++i) {
            func_800C9138(P(i), 0);
            CHILD_CHECK(check, RunUntilCurrent(P(i)) > 0);
            if (i == 8) CHILD_CHECK_EQ(check, Menu().history[7], P(0));
        }
        std::vector<u32> want;
        for (int i = 8; i >= 1; --i) want.push_back(P(i));
        CHILD_CHECK(check, std::vector<u32>(Menu().history, Menu().history + 8) == want);
        return check.Failures();
    });
}

TEST(ClosingPages, ReleasedSixDrawsAfterTheSwitchWithTheirHandles) {
    OnPages([] {
        ChildChecks check;
        std::vector<u32> extra;
        // Message 0 is the build. The page takes five more handles of 64 bytes there, in slots 1
        // to 5, so that the release has more to free than what the framework put in slot 0.
        fekit::KitPage(P(0), 4, [&](const Heard& h) {
            if (h.message == 0)
                for (int k = 1; k < 6; ++k) Page(h.page).handles[k] = u16(func_80063730(64));
            return 0;
        });
        fekit::KitPage(P(1), 4);
        Open(P(0));
        func_800C9138(P(1), 0);
        int frames = 0;
        // The old page flies out first, so the switch takes a number of frames. The limit keeps a
        // switch that never comes from hanging the test.
        while (Menu().currentPage != P(1) && frames < 100) {
            fekit::Frame();
            ++frames;
        }
        CHILD_CHECK_EQ(check, Menu().closingCount, 1);
        CHILD_CHECK_EQ(check, D_800E4858[0], P(0));
        // Each frame draws once and so ages the list once. Five frames after the switch the page
        // must still be intact, and the sixth releases it. Releasing sooner would take its
        // resources away before the draws that count for it are over.
        for (int draw = 1; draw <= 5; ++draw) fekit::Frame();
        CHILD_CHECK(check, HeardBy(P(0), 1).empty());
        const u32 held = fetest::FreeBytes();
        fekit::Frame();
        CHILD_CHECK_EQ(check, HeardBy(P(0), 1).size(), 1u);
        CHILD_CHECK_EQ(check, Menu().closingCount, 0);
        const FrontEndPage& p = Page(P(0));
        CHILD_CHECK(check, std::all_of(std::begin(p.handles), std::end(p.handles), [](u16 h) { return h == 0; }));
        // The five extra handles alone give back 5 x 64 = 320 bytes, which makes this a lower
        // bound; the framework's own handle may add more.
        CHILD_CHECK(check, fetest::FreeBytes() >= held + 5 * 64);
        return check.Failures();
    });
}

// Two per-player pages with no player taking part: open the first, change to
// the second.
void SwitchWithNoPlayers() {
    // With an empty set both pages answer that they run per player but that no player takes part.
    // There is then no ring to wait for, and the single frame at the end is enough to make the
    // switch.
    fekit::KitPage(P(0), 4, PerPlayer({}));
    fekit::KitPage(P(1), 4, PerPlayer({}));
    Open(P(0));
    func_800C9138(P(1), 0);
    fekit::Frame();
}

TEST(ClosingPages, AQueuedPageStillClosingComesBackWithoutASecondBuild) {
    OnPages([] {
        ChildChecks check;
        SwitchWithNoPlayers();
        CHILD_CHECK_EQ(check, Menu().currentPage, P(1));
        // P(0) was released by nobody yet: it is waiting on the closing list. Asking for it now
        // takes it off that list and makes it current again with what it already holds, so message
        // 0 stays at one and message 1 at none.
        func_800C9138(P(0), 1);
        fekit::Frame();
        CHILD_CHECK_EQ(check, Menu().currentPage, P(0));
        CHILD_CHECK_EQ(check, HeardBy(P(0), 0).size(), 1u);
        CHILD_CHECK(check, HeardBy(P(0), 1).empty());
        // The page it replaced closes as any other.
        CHILD_CHECK_EQ(check, Menu().closingCount, 1);
        CHILD_CHECK_EQ(check, D_800E4858[0], P(1));
        // Eight frames are more than the six draws a closing page gets. P(1) is released in that
        // time, while P(0) must not be, which shows that its old countdown is gone.
        fekit::Frames(8);
        CHILD_CHECK_EQ(check, HeardBy(P(1), 1).size(), 1u);
        CHILD_CHECK(check, HeardBy(P(0), 1).empty());
        CHILD_CHECK_EQ(check, Menu().currentPage, P(0));
        return check.Failures();
    });
}

TEST(ClosingPages, AFullListReleasesItsOldestAtOnce) {
    OnPages([] {
        ChildChecks check;
        for (int i = 0; i < 10; ++i) fekit::KitPage(P(i), 4);
        Open(P(0));
        // Calls the switch directly, without a frame, so nothing on the closing list ages. After
        // eight switches the list holds P(0) to P(7) and P(8) is current.
        for (int i = 1; i <= 8; ++i) {
            Menu().queuedPage = P(i);
            func_800C5AA0();
        }
        CHILD_CHECK_EQ(check, Menu().closingCount, 8);
        CHILD_CHECK(check, HeardBy(P(0), 1).empty());
        Menu().queuedPage = P(9);
        func_800C5AA0();
        // The list is full at eight. To make room for P(8) the oldest, P(0), is released at once
        // instead of after its draws, and the rest move up, so slot 0 now holds P(1) and slot 7
        // holds P(8).
        CHILD_CHECK_EQ(check, Menu().closingCount, 8);
        CHILD_CHECK_EQ(check, HeardBy(P(0), 1).size(), 1u);
        CHILD_CHECK_EQ(check, D_800E4858[0], P(1));
        CHILD_CHECK_EQ(check, D_800E4858[7], P(8));
        return check.Failures();
    });
}

// Reduces the messages to a page to pairs that can be compared as a sequence. Message 2 gives its
// x instead of its index, because x tells the page whether input counts in this update.
std::vector<std::pair<int32_t, int32_t>> Summary(u32 page) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const Heard& h : Messages())
        if (h.page == page) out.push_back({h.message, h.message == 2 ? h.x : h.index});
    return out;
}

TEST(Update, AsksThePageInItsOrder) {
    using Seq = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        const char* name;
        uint16_t buttons;
        Seq want;  // message and index (message 2: its x)
    };
    // The fixed frame of an update is 25, 22, 12, then 16, 2 and 18. What the player does goes
    // between 12 and 16: 24 asks about the candidate item and 29 follows the move, 13 is select
    // and 14 is back.
    const Case kCases[] = {
        {"nothing pressed", 0, {{25, -1}, {22, -1}, {12, 0}, {16, 0}, {2, 1}, {18, 0}}},
        {"a move", kRight, {{25, -1}, {22, -1}, {12, 0}, {24, 0}, {29, 0}, {16, 0}, {2, 1}, {18, 0}}},
        {"select", kButtonA, {{25, -1}, {22, -1}, {12, 0}, {13, 0}, {16, 0}, {2, 1}, {18, 0}}},
        {"back", kButtonB, {{25, -1}, {22, -1}, {12, 0}, {14, 0}, {16, 0}, {2, 1}, {18, 0}}},
    };
    OnPages([&] {
        ChildChecks check;
        // Answering -1 to message 20 refuses the attract state. The page can then be asked further
        // down without leaving its idle state.
        fekit::KitPage(P(0), 4, [](const Heard& h) { return h.message == 20 ? -1 : 0; });
        Open(P(0));
        for (const Case& c : kCases) {
            check.Case(c.name);
            // Two frames without buttons release what the last case pressed, so the press below is
            // a new one and not a button still held.
            fekit::Frames(2);
            Messages().clear();
            fekit::Frame(Press(c.buttons));
            CHILD_CHECK(check, Summary(P(0)) == c.want);
        }
        check.Case("message 12 asks with no argument");
        const auto ignore = HeardBy(P(0), 12);
        CHILD_CHECK(check, !ignore.empty() && std::all_of(ignore.begin(), ignore.end(), [](const Heard& h) {
            return h.x == 0;
        }));
        check.Case("message 16 carries the ring");
        Messages().clear();
        fekit::Frame();
        const auto ring = HeardBy(P(0), 16);
        CHILD_CHECK(check, ring.size() == 1 && u32(ring[0].x) == GameWord(&D_800E48A8[0]));
        check.Case("the attract request comes in the moves' place");
        // Puts the idle count just past its limit of 3600, so the very next update asks message
        // 20. No 24, 29, 13 or 14 comes along with it.
        D_800E4988 = 3601;
        Messages().clear();
        fekit::Frame();
        CHILD_CHECK(check, Summary(P(0)) == (Seq{{25, -1}, {22, -1}, {12, 0}, {20, 0}, {16, 0}, {2, 1}, {18, 0}}));
        check.Case("no input: message 2 says so");
        // Answering 1 to message 25 shuts input out. Message 12 and the press of A are then
        // skipped, and message 2 arrives with 0. The ring and the backdrop are still asked for, so
        // the page keeps being drawn in motion.
        fekit::KitPage(P(0), 4, [](const Heard& h) { return h.message == 25 ? 1 : 0; });
        Messages().clear();
        fekit::Frame(Press(kButtonA));
        CHILD_CHECK(check, Summary(P(0)) == (Seq{{25, -1}, {22, -1}, {16, 0}, {2, 0}, {18, 0}}));
        check.Case("unfocused, the page is still asked first");
        fekit::KitPage(P(0), 4);
        // Gives the focus to another screen. The result is the same sequence as with input shut
        // out, though the page itself now answers 0 to message 25.
        func_8006211C(GameWord(&D_800E40F8));
        fekit::Frame();  // the focus bits follow at the end of an update
        Messages().clear();
        fekit::Frame(Press(kButtonA));
        CHILD_CHECK(check, Summary(P(0)) == (Seq{{25, -1}, {22, -1}, {16, 0}, {2, 0}, {18, 0}}));
        return check.Failures();
    });
}

TEST(Update, PerPlayerPagesStepEachPlayerTakingPart) {
    OnPages([] {
        ChildChecks check;
        fekit::KitPage(P(0), 4, PerPlayer({1, 3}));
        Open(P(0));
        Messages().clear();
        fekit::Frame();
        std::vector<int32_t> asked;
        for (const Heard& h : Messages())
            if (h.message == 12) asked.push_back(h.index);
        // Message 12 reaches the players in the set and none of the others, in rising order. The
        // index here is the player's own number, not a position among those taking part.
        CHILD_CHECK(check, asked == (std::vector<int32_t>{1, 3}));
        CHILD_CHECK_EQ(check, D_80092CC8, 3);
        return check.Failures();
    });
}

TEST(Update, SelectAndBackOnlyWhenIdleMovesAlsoComingIn) {
    OnPages([] {
        ChildChecks check;
        fekit::KitPage(P(0), 8);
        fekit::KitPage(P(1), 8);
        Open(P(0));
        func_800C9138(P(1), 0);
        while (Menu().currentPage != P(1)) fekit::Frame();
        CHILD_CHECK_EQ(check, D_800E4A9C, 1);
        Messages().clear();
        // The page is still coming in. Each press is followed by an empty frame so that B is as
        // new a press as A, and neither select nor back may reach the page. Coming in takes 40
        // updates, so these few frames stay well inside it.
        fekit::Frame(Press(kButtonA));
        fekit::Frame();
        fekit::Frame(Press(kButtonB));
        fekit::Frame();
        CHILD_CHECK(check, HeardBy(P(1), 13).empty());
        CHILD_CHECK(check, HeardBy(P(1), 14).empty());
        fekit::Frame(Press(kRight));
        CHILD_CHECK_EQ(check, D_800E4A9C, 1);
        CHILD_CHECK_EQ(check, Page(P(1)).cursor[0], 1);
        return check.Failures();
    });
}

TEST(Moves, TryHalfOrTwoThirdsOfTheItemsPastUnavailableOnes) {
    struct Case {
        const char* name;
        int32_t items;
        std::set<int32_t> unavailable;
        uint16_t push;
        int32_t answer29;
        int32_t want;
        bool sound;
    };
    // The number of candidates tried depends on the number of items. Three items allow one try
    // (half of 3, rounded down), so an unavailable item 1 ends the search although item 2 is free.
    // Twelve allow eight (two thirds of 12): with 1 to 7 unavailable the cursor lands on 8, and
    // with 8 unavailable too it stays at 0 and item 9 is not tried.
    const Case kCases[] = {
        {"one item never moves", 1, {}, kRight, 0, 0, false},
        {"no items", 0, {}, kRight, 0, 0, false},
        {"three items: one try only", 3, {1}, kRight, 0, 0, false},
        {"three items forward", 3, {}, kRight, 0, 1, true},
        {"back wraps to the last", 3, {}, kLeft, 0, 2, true},
        {"twelve items reach the eighth", 12, {1, 2, 3, 4, 5, 6, 7}, kRight, 0, 8, true},
        {"twelve items try no ninth", 12, {1, 2, 3, 4, 5, 6, 7, 8}, kRight, 0, 0, false},
        {"every candidate unavailable", 6, {1, 2, 3, 4, 5}, kRight, 0, 0, false},
        {"the page made its own sound", 6, {}, kRight, 1, 1, false},
    };
    OnPages([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            // Message 24 carries the candidate item in x, and a non-zero answer means it is
            // unavailable. A non-zero answer to message 29 says that the page made its own sound,
            // so the framework leaves out sound 16.
            fekit::KitPage(P(0), c.items, [&c](const Heard& h) {
                if (h.message == 24) return int32_t(c.unavailable.count(h.x));
                if (h.message == 29) return c.answer29;
                return 0;
            });
            // Clears the menu record except for its screen part. The callbacks stored there are
            // still needed by the Open() below.
            Menu() = MenuScreenRecord{D_800E1F30.screen, {}, {}, {}, {}, {}, {}};
            screens::Reset();
            fetest::GameScreens();
            Open(P(0));
            fekit::Frame();
            zp2test::ClearWatchedCalls();
            fekit::Frame(Press(c.push));
            CHILD_CHECK_EQ(check, Page(P(0)).cursor[0], c.want);
            const auto s = Sounds();
            CHILD_CHECK_EQ(check, std::count(s.begin(), s.end(), 16), c.sound ? 1 : 0);
            // Holds the direction of the last step: 1 for right, -1 for left and 0 when nothing
            // moved. The cursor starts at 0 and no case wraps round onto 0, so a wanted item other
            // than 0 is the same as a move having happened.
            CHILD_CHECK_EQ(check, D_800E4AB0[0], c.want != 0 ? (c.push == kRight ? 1 : -1) : 0);
            // Calls the screen's closing callback directly, so this case's page and resources are
            // gone before the next case opens the screen again.
            func_800C5320(GameWord(D_801820D8));
        }
        return check.Failures();
    });
}

TEST(Moves, HoldingRightRepeatsAsTheMenuInputCounts) {
    struct Case {
        const char* name;
        float factor;
        std::vector<int> want;
    };
    // The first move comes with the press and the second 25 frames later, whatever the factor.
    // After that the gap is 10 frames times the factor: 10 at factor 1 and 5 at factor 0.5.
    const Case kCases[] = {
        {"repeat factor 1", 1.0f, {0, 25, 35, 45, 55}},
        {"repeat factor 0.5", 0.5f, {0, 25, 30, 35, 40, 45, 50, 55}},
    };
    OnPages([&] {
        ChildChecks check;
        fekit::KitPage(P(0), 32);
        Open(P(0));
        fekit::Frame();
        for (const Case& c : kCases) {
            check.Case(c.name);
            D_80092CDC = c.factor;
            std::vector<int> moved;
            for (int f = 0; f < 60; ++f) {
                const int32_t before = Page(P(0)).cursor[0];
                fekit::Frame(Press(kRight));
                if (Page(P(0)).cursor[0] != before) moved.push_back(f);
            }
            // Letting go ends the hold. Without these frames the next case would go on repeating
            // instead of starting with a fresh press at frame 0.
            fekit::Frames(2);
            CHILD_CHECK(check, moved == c.want);
        }
        return check.Failures();
    });
}

TEST(Transitions, FortyUpdatesInAndStylesInTurn) {
    OnPages([] {
        ChildChecks check;
        for (int i = 0; i < 6; ++i) fekit::KitPage(P(i), 4);
        Open(P(0));
        std::vector<int32_t> styles;
        for (int i = 1; i <= 5; ++i) {
            func_800C9138(P(i), 0);
            // The style is chosen when the update takes up the request, not when the request is
            // made, so one frame has to run before it is read.
            fekit::Frame();
            styles.push_back(D_800E1F80);
            while (Menu().currentPage != P(i)) fekit::Frame();
            CHILD_CHECK_EQ(check, D_800E4A9C, 1);
            CHILD_CHECK(check, D_800E1F78 == 0.0f);
            int updates = 0;
            // Counts the updates for which the page stays in the coming-in state while its
            // progress goes from 0 to 1. The limit of 100 only stops a transition that would never
            // end.
            while (D_800E4A9C == 1 && updates < 100) {
                fekit::Frame();
                ++updates;
            }
            CHILD_CHECK_EQ(check, updates, 40);
            CHILD_CHECK(check, D_800E1F78 == 1.0f);
        }
        CHILD_CHECK(check, styles == (std::vector<int32_t>{0, 1, 2, 3, 0}));
        check.Case("a request during a transition keeps the style");
        // Five requests used styles 0, 1, 2, 3 and 0, so this sixth one gets 1 and leaves 2 as the
        // next. The request for P(2) arrives while it still runs and must not use up another
        // style: the current one stays 1 and the next stays 2.
        func_800C9138(P(0), 1);
        fekit::Frames(3);
        func_800C9138(P(2), 0);
        fekit::Frame();
        CHILD_CHECK_EQ(check, D_800E1F80, 1);
        CHILD_CHECK_EQ(check, D_800E1F84, 2);
        CHILD_CHECK_EQ(check, D_800E1F88, 1);
        return check.Failures();
    });
}

TEST(Transitions, NoPlayerTakingPartSwitchesInTheSameUpdate) {
    OnPages([] {
        ChildChecks check;
        SwitchWithNoPlayers();
        CHILD_CHECK_EQ(check, Menu().currentPage, P(1));
        CHILD_CHECK_EQ(check, D_800E4A9C, 1);
        // This is the flag that the bike page test reads for the fly-in. It is set here although
        // neither page is the bike page, because with no player taking part the new page has no
        // ring movement to follow.
        CHILD_CHECK_EQ(check, D_800E4990, 1);
        return check.Failures();
    });
}

TEST(Attract, AfterAnHourOfIdleTheAnswerChoosesTheState) {
    struct Case {
        const char* name;
        int32_t answer;
        int32_t state;
    };
    // The answer to message 20 picks the state: 0 gives 3, 1 gives 5 and 2 gives 6, while -1
    // leaves the page idle at 0. State 4 is not an answer; the framework reaches it from 3 by
    // itself.
    const Case kCases[] = {
        {"answer 0", 0, 3}, {"answer 1", 1, 5}, {"answer 2", 2, 6}, {"no attract", -1, 0}};
    OnPages([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            fekit::KitPage(P(0), 4, [&c](const Heard& h) { return h.message == 20 ? c.answer : 0; });
            Open(P(0));
            D_800E6DE4 = 0;
            // The limit is compared before the count goes up. At 3600 the update only counts on to
            // 3601, and the one after it finds a count above 3600 and asks the page.
            D_800E4988 = 3600;
            Messages().clear();
            fekit::Frame();
            CHILD_CHECK(check, HeardBy(P(0), 20).empty());
            CHILD_CHECK_EQ(check, D_800E4988, 3601);
            fekit::Frame();
            CHILD_CHECK_EQ(check, HeardBy(P(0), 20).size(), 1u);
            CHILD_CHECK_EQ(check, D_800E4A9C, c.state);
            // The attract help is recognised by its text and by its owner, the front end's update
            // function. An entry that is already closing does not count as shown.
            const auto e = fetest::Entries();
            const bool shown = std::any_of(e.begin(), e.end(), [](const HelpEntry& h) {
                return h.text == fetest::kShort && h.owner == s32(Fn(&func_800C5C9C)) && h.closing == 0;
            });
            CHILD_CHECK_EQ(check, shown, c.state != 0);
            // Any way out of attract costs the player the press: A brings the page back to idle
            // and closes the help, but message 13 must not be sent, or waking the screen would
            // also select an item.
            if (c.state != 0) {
                fekit::Frame(Press(kButtonA));
                CHILD_CHECK_EQ(check, D_800E4A9C, 0);
                CHILD_CHECK(check, HeardBy(P(0), 13).empty());
                const auto after = fetest::Entries();
                CHILD_CHECK(check, std::none_of(after.begin(), after.end(), [](const HelpEntry& h) {
                    return h.text == fetest::kShort && h.closing == 0;
                }));
            }
            func_800C5320(GameWord(D_801820D8));
            screens::Reset();
            fetest::GameScreens();
        }
        return check.Failures();
    });
}

TEST(Attract, TheFirstStateTurnsIntoTheSecondAt5401) {
    OnPages([] {
        ChildChecks check;
        fekit::KitPage(P(0), 4);
        Open(P(0));
        D_800E4A9C = 3;
        // The count is again compared before it goes up. Two updates take it from 5399 to 5401
        // with the state still 3, and the third sees 5401 and moves on to state 4.
        D_800E4988 = 5399;
        fekit::Frame();
        fekit::Frame();
        CHILD_CHECK_EQ(check, D_800E4A9C, 3);
        CHILD_CHECK_EQ(check, D_800E4988, 5401);
        fekit::Frame();
        CHILD_CHECK_EQ(check, D_800E4A9C, 4);
        return check.Failures();
    });
}

TEST(Fades, APendingScreenInADemoOpensAfterTheSelectedEntry) {
    OnPages([] {
        ChildChecks check;
        fekit::KitPage(P(0), 4);
        screens::Make<3>(1);
        Open(P(0));
        D_800E1F7C = 0.0f;
        // These three values together make the running game a demo. The fade is then done by the
        // front end itself, and the first update already clears the continuation in D_80092B64.
        D_80092B60 = 1;
        D_80092B64 = 1;
        D_80182EA8.setup.mode = 14;
        Menu().pendingPage = screens::Record(3);
        int updates = 0;
        while (Menu().pendingPage != 0 && updates < 300) {
            fekit::Frame();
            ++updates;
            if (updates == 1) CHILD_CHECK_EQ(check, D_80092B64, 0);
        }
        // Going from level 0 to 255 in 102 updates is an average of 2.5 for each. The other fade,
        // in the next test, starts with a step of 9 and gets slower.
        CHILD_CHECK_EQ(check, updates, 102);
        CHILD_CHECK(check, D_800E1F7C == 255.0f);
        CHILD_CHECK_EQ(check, func_8006216C(screens::Record(3)), 1);
        u32 flags = 0;
        // The new screen is opened behind the front end, at position 1, while the front end at
        // position 0 is already marked as closing. Both are in the list for the time being.
        CHILD_CHECK_EQ(check, func_800621C0(0, GameWord(&flags)), Screen());
        CHILD_CHECK(check, (flags & kScreenClosing) != 0);
        CHILD_CHECK_EQ(check, func_800621C0(1, 0), screens::Record(3));
        return check.Failures();
    });
}

TEST(Fades, APendingScreenOtherwiseGoesThroughTheGameCoresFade) {
    OnPages([] {
        ChildChecks check;
        fekit::KitPage(P(0), 4);
        screens::Make<3>(1);
        Open(P(0));
        D_800E1F7C = 0.0f;
        Menu().pendingPage = screens::Record(3);
        fekit::Frame();
        // Both steps fit a 32nd of the distance to 288: 288 / 32 = 9 from level 0, then (288 - 9)
        // / 32 = 279 / 32 from level 9. Aiming beyond 255 lets the level reach its end instead of
        // only creeping up to it.
        CHILD_CHECK(check, D_800E1F7C == 9.0f);
        fekit::Frame();
        CHILD_CHECK(check, D_800E1F7C == 9.0f + 279.0f / 32.0f);
        int updates = 0;
        while (Menu().pendingPage != 0 && updates < 300) {
            fekit::Frame();
            ++updates;
        }
        CHILD_CHECK(check, D_800E1F7C == 255.0f);
        // At full level the front end hands over to the game core's fade: its five parameters are
        // filled in, and D_801823AC names the pending screen as the one to come after it.
        CHILD_CHECK(check, (std::vector<u32>(D_80092CF4, D_80092CF4 + 5) == std::vector<u32>{0, 64, 3, 4, 0xFFFFFF}));
        CHILD_CHECK_EQ(check, D_801823AC, screens::Record(3));
        CHILD_CHECK_EQ(check, D_800E6DF0, 0);
        return check.Failures();
    });
}

TEST(Fades, WithoutOneTheLevelDecaysAndTheBrightnessFollows) {
    struct Case {
        const char* name;
        float from, to;
        int32_t brightness;
        int32_t continuation;
    };
    // The level loses a twentieth of itself and 0.1 more, but does not go below 0: 100 - 5 - 0.1 =
    // 94.9. The brightness fits the square of 255 less the new level, divided by 255 and cut to a
    // whole number: 160.1 x 160.1 / 255 gives 100. The continuation is cleared only in the case
    // where the level reaches 0.
    const Case kCases[] = {
        {"from 100", 100.0f, 94.9f, 100, 1},
        {"from 1", 1.0f, 0.85f, 253, 1},
        {"a small level reaches 0", 0.05f, 0.0f, 255, 0},
        {"from 255", 255.0f, 242.15f, 0, 1},
    };
    OnPages([&] {
        ChildChecks check;
        fekit::KitPage(P(0), 4);
        Open(P(0));
        for (const Case& c : kCases) {
            check.Case(c.name);
            D_800E1F7C = c.from;
            D_80092B64 = 1;
            fekit::Frame();
            CHILD_CHECK(check, std::fabs(D_800E1F7C - c.to) < 1e-4f);
            CHILD_CHECK_EQ(check, D_800E6DF0, c.brightness);
            CHILD_CHECK_EQ(check, D_80092B64, c.continuation);
        }
        return check.Failures();
    });
}

TEST(Caption, FadesOutAndInBetweenItemsExceptOnTheLayoutPage) {
    OnPages([] {
        ChildChecks check;
        fekit::KitPage(P(0), 12);
        fekit::KitPage(GameWord(&D_800E3E00), 12);
        // Both pages go through the same steps, and only the answer to the move differs. The
        // screen is closed and the list set up again at the end of each round, so the caption
        // starts from nothing both times.
        for (u32 page : {P(0), GameWord(&D_800E3E00)}) {
            const bool layout = page != P(0);
            check.Case(layout ? "the layout page" : "another page");
            Open(page);
            CHILD_CHECK_EQ(check, D_800E4C7C, 21);
            // The alpha rises by 21 an update. Open() made the first step, and 12 more would give
            // 13 x 21 = 273, so it stops at 255.
            fekit::Frames(12);
            CHILD_CHECK_EQ(check, D_800E4C7C, 255);
            fekit::Frame(Press(kRight));
            if (layout) {
                // On this page the caption neither fades nor takes on the new item: it stays at
                // full alpha and at item 0.
                CHILD_CHECK_EQ(check, D_800E4C7C, 255);
                CHILD_CHECK_EQ(check, D_800E4C78, 0);
            } else {
                // The old caption goes out first: 255 - 21 = 234, and 11 frames later 234 - 231 =
                // 3. Only when the alpha is down to 0 does D_800E4C78 change to the new item, so
                // the text is never swapped while visible; then it rises again from 21.
                CHILD_CHECK_EQ(check, D_800E4C7C, 234);
                fekit::Frames(11);
                CHILD_CHECK_EQ(check, D_800E4C7C, 3);
                CHILD_CHECK_EQ(check, D_800E4C78, 0);
                fekit::Frame();
                CHILD_CHECK_EQ(check, D_800E4C7C, 0);
                CHILD_CHECK_EQ(check, D_800E4C78, 1);
                fekit::Frame();
                CHILD_CHECK_EQ(check, D_800E4C7C, 21);
            }
            func_800C5320(GameWord(D_801820D8));
            screens::Reset();
            fetest::GameScreens();
        }
        return check.Failures();
    });
}

TEST(Backdrop, MovesTowardsTheTargetsThePageSets) {
    OnPages([] {
        ChildChecks check;
        // Message 18 passes the address of a block of targets, with the alpha already at 255. The
        // page changes what it wants to differ, here the turn and the scale, and the framework
        // moves the shown backdrop towards it.
        fekit::KitPage(P(0), 4, [](const Heard& h) {
            if (h.message == 18) {
                BackdropBlock& b = *GamePtr<BackdropBlock>(u32(h.x));
                CHILD_EXPECT_EQ(b.alpha, 255);
                b.turn = 90.0f;
                b.scale = 2.0f;
            }
            return 0;
        });
        Open(P(0));
        // The alpha goes up by a fixed 6, while turn and scale each cover 7.5 percent of the gap:
        // 90 x 0.075 = 6.75, and from 1 towards 2 it is 1.075.
        CHILD_CHECK_EQ(check, D_800E4998.alpha, 6);
        CHILD_CHECK(check, std::fabs(D_800E4998.turn - 6.75f) < 1e-4f);
        CHILD_CHECK(check, std::fabs(D_800E4998.scale - 1.075f) < 1e-5f);
        // With the step made in Open() this is 42 x 6 = 252. The next step would be 258 and is
        // held at 255, which an 8-bit alpha needs so as not to start again near 0.
        fekit::Frames(41);
        CHILD_CHECK_EQ(check, D_800E4998.alpha, 252);
        fekit::Frame();
        CHILD_CHECK_EQ(check, D_800E4998.alpha, 255);
        int frames = 0;
        // The comparison with 90 is meant to be exact. Covering a share of the gap makes ever
        // smaller steps, so the movement has to land on the target at the end and not merely come
        // close.
        while (D_800E4998.turn != 90.0f && frames < 500) {
            fekit::Frame();
            ++frames;
        }
        CHILD_CHECK(check, D_800E4998.turn == 90.0f);
        CHILD_CHECK(check, D_800E4998.scale == 2.0f);
        return check.Failures();
    });
}

}  // namespace

namespace {

TEST(HelpText, GrowsUpwardsByItsLineBreaks) {
    struct Case {
        int32_t text;
        int32_t offset;
    };
    // The offset is what the text is moved up by, -8 where a further line needs room and 0
    // otherwise, so the bottom of the help text stays in place.
    const Case kCases[] = {{fetest::kShort, 0}, {fetest::kTwoLines, -8}, {fetest::kNoLines, -8}, {fetest::kEmpty, 0}};
    OnPages([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(std::to_string(c.text));
            zp2test::ClearWatchedCalls();
            func_800C92DC(c.text);
            const auto calls = zp2test::WatchedCalls("func_80066574");
            CHILD_CHECK_EQ(check, calls.size(), 1u);
            // Without exactly one call there is nothing sound to compare, and calls[0] might not
            // exist. The count check above has already recorded the failure.
            if (calls.size() != 1) continue;
            auto arg = [](uint32_t w) { return uint64_t(int64_t(int32_t(w))); };  // as the watch widens them
            const std::vector<uint64_t> want{GameWord(&D_80173CC0), GameWord(D_800B6194), 0, 16, 0xFFFFFF,
                                             arg(uint32_t(c.offset)), arg(fetest::sTexts[c.text])};
            CHILD_CHECK(check, calls[0].args == want);
        }
        return check.Failures();
    });
}

}  // namespace

namespace {

TEST(Heading, TheWantedHeadingFadesInOverTheOneBefore) {
    OnPages([] {
        ChildChecks check;
        fekit::KitPage(P(0), 4);
        fekit::KitPage(P(1), 4);
        Page(P(0)).heading = fetest::kShort;  // 'k' measures 11: a bar of 43
        Page(P(1)).heading = fetest::kWide;   // 'w' measures 41: a bar of 73
        Menu().currentPage = P(0);
        D_800E4898 = 0;
        // Clears the heading's state, so the first call below finds no heading before it. Every
        // call of func_800C1594 after this is one update of the heading.
        func_800C1560();
        check.Case("the first heading comes zooming with its bar at once");
        func_800C1594();
        CHILD_CHECK_EQ(check, D_800E4A48, fetest::kShort);
        CHILD_CHECK_EQ(check, D_800E4A4C, 0);
        CHILD_CHECK_EQ(check, D_800E4A60, 1);
        // The bar is the text's width plus 32: 11 + 32 = 43. D_800E4A5C is the wanted width and
        // D_800E4A58 the shown one. They are equal at once here, since with no heading before it
        // there is nothing to widen from.
        CHILD_CHECK_EQ(check, D_800E4A5C, 43);
        CHILD_CHECK_EQ(check, D_800E4A58, 43);
        CHILD_CHECK_EQ(check, D_800E4A50, 0);
        // The call that takes up the heading leaves its alpha at 0, and each later one adds 4: 63
        // x 4 = 252. The next would be 256 and is held at 255.
        for (int i = 0; i < 63; ++i) func_800C1594();
        CHILD_CHECK_EQ(check, D_800E4A4C, 252);
        func_800C1594();
        CHILD_CHECK_EQ(check, D_800E4A4C, 255);
        check.Case("the queued page's heading takes over in the request's style");
        Menu().queuedPage = P(1);
        D_800E4898 = 0;
        func_800C1594();
        CHILD_CHECK_EQ(check, D_800E4A48, fetest::kWide);
        CHILD_CHECK_EQ(check, D_800E4A4C, 0);
        CHILD_CHECK_EQ(check, D_800E4A60, 0);
        CHILD_CHECK_EQ(check, D_800E4A50, fetest::kShort);
        // The old heading has moved to D_800E4A50 and loses its first 4 in the same call, 255 - 4
        // = 251, while the new one is still at 0. The shown bar widens by 2 a call, from 43 to 45.
        CHILD_CHECK_EQ(check, D_800E4A54, 251);
        CHILD_CHECK_EQ(check, D_800E4A5C, 73);
        CHILD_CHECK_EQ(check, D_800E4A58, 45);
        // Fourteen calls later the bar is at 45 + 28 = 73, its wanted width, and the new heading
        // at 14 x 4 = 56.
        for (int i = 0; i < 14; ++i) func_800C1594();
        CHILD_CHECK_EQ(check, D_800E4A58, 73);
        CHILD_CHECK_EQ(check, D_800E4A4C, 56);
        // That makes 61 calls since the old heading had 251: 251 - 244 = 7. One more leaves too
        // little for another step of 4, so the old text is dropped and its alpha set to 0 rather
        // than left at 3.
        for (int i = 0; i < 47; ++i) func_800C1594();
        CHILD_CHECK_EQ(check, D_800E4A54, 7);
        CHILD_CHECK_EQ(check, D_800E4A50, fetest::kShort);
        func_800C1594();
        CHILD_CHECK_EQ(check, D_800E4A50, 0);
        CHILD_CHECK_EQ(check, D_800E4A54, 0);
        check.Case("a page without a heading narrows the bar to nothing, snapping at the end");
        Menu().currentPage = P(1);
        Menu().queuedPage = 0;
        Page(P(1)).heading = 0;
        // An odd width, so that steps of 2 cannot meet 0 exactly: 5, 3, 1, and then 0 instead of
        // -1.
        D_800E4A58 = 5;
        func_800C1594();
        CHILD_CHECK_EQ(check, D_800E4A48, 0);
        CHILD_CHECK_EQ(check, D_800E4A5C, 0);
        CHILD_CHECK_EQ(check, D_800E4A58, 3);
        func_800C1594();
        CHILD_CHECK_EQ(check, D_800E4A58, 1);
        func_800C1594();
        CHILD_CHECK_EQ(check, D_800E4A58, 0);
        return check.Failures();
    });
}

}  // namespace

namespace {

TEST(Attract, StatesSpinTheRingTheFaceOrBoth) {
    struct Case {
        int32_t state;
        bool ring, face;
    };
    // The ring turns in states 4 and 5, the face in 3, 4 and 6. State 4 is thus the one with both,
    // which is what a page left in state 3 for long enough turns into.
    const Case kCases[] = {{3, false, true}, {4, true, true}, {5, true, false}, {6, false, true}};
    OnPages([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(std::to_string(c.state));
            CarouselRing& r = D_800E48A8[1];
            r = {};
            // Starts close to a full turn to test the wrap: one call adds 0.7, and 360.2 has to
            // come out as 0.2. The other angles start at 0, so they show the step of a single call
            // directly.
            r.tiltA = 359.5f;
            frontend::AttractMotion(1, c.state);
            CHILD_CHECK(check, std::fabs(r.tiltA - (c.ring ? 0.2f : 359.5f)) < 1e-3f);
            CHILD_CHECK(check, r.tiltB == (c.ring ? 0.6f : 0.0f));
            CHILD_CHECK(check, r.rotation == (c.ring ? 0.5f : 0.0f));
            CHILD_CHECK(check, r.faceA == (c.face ? 1.2f : 0.0f));
            CHILD_CHECK(check, r.faceB == (c.face ? 1.0f : 0.0f));
            CHILD_CHECK(check, r.faceD == (c.face ? 0.8f : 0.0f));
        }
        return check.Failures();
    });
}

TEST(FrontScreen, ClosingGivesBackTheHeapAndTheResources) {
    OnPages([] {
        ChildChecks check;
        for (int i = 0; i < 3; ++i) fekit::KitPage(P(i), 4);
        // The heap mark is taken before the screen opens. The closing has to return to this very
        // mark, which also gives up the 256 bytes taken after the opening.
        const u32 heap = func_8004D380();
        Open(P(0));
        func_8004D4A8(256);
        // Two switches without a frame leave P(0) and P(1) on the closing list and P(2) current.
        // Closing the screen must release all three at once, without waiting for any draws.
        for (int i = 1; i <= 2; ++i) {
            Menu().queuedPage = P(i);
            func_800C5AA0();
        }
        CHILD_CHECK_EQ(check, Menu().closingCount, 2);
        CHILD_CHECK(check, D_800E49A4 != 0);
        CHILD_CHECK(check, Page(P(2)).handles[0] != 0);
        func_800C5320(GameWord(D_801820D8));
        CHILD_CHECK_EQ(check, func_8004D380(), heap);
        CHILD_CHECK_EQ(check, D_800E49A4, 0);
        for (int i = 0; i < 3; ++i) {
            CHILD_CHECK_EQ(check, Page(P(i)).handles[0], 0);
            CHILD_CHECK_EQ(check, HeardBy(P(i), 1).size(), 1u);
        }
        CHILD_CHECK_EQ(check, Menu().closingCount, 0);
        CHILD_CHECK_EQ(check, Menu().currentPage, 0u);
        return check.Failures();
    });
}

}  // namespace

namespace {

TEST(PageBuild, OffersTheRingDefaultsAndTurnsTheRingsToTheCursors) {
    OnPages([] {
        ChildChecks check;
        RingParameters seen{};
        // Message 15 passes the address of the ring parameters so that the page may change them.
        // They are copied during the message, because the test wants the defaults as they were
        // offered.
        fekit::KitPage(P(1), 12, [&seen](const Heard& h) {
            if (h.message == 15) seen = *GamePtr<RingParameters>(u32(h.x));
            return 0;
        });
        Page(P(1)).pictures = 107;  // one picture of 32 x 16
        Page(P(1)).cursor[0] = 3;
        Menu().currentPage = P(1);
        D_800E48A8[0].rotation = 100.0f;
        D_800E4978[0] = 5.0f;
        // Builds the page directly, without opening the screen or running a frame, so no update
        // has moved the values checked below.
        func_800C3A44(GameWord(D_801820D8), P(1));
        CHILD_CHECK(check, std::fabs(seen.outerScale - 0.5f) < 1e-6f && seen.innerScale == seen.outerScale);
        CHILD_CHECK(check, seen.innerRadius == 56.0f && seen.outerRadius == 88.0f && seen.faceRadius == 48.0f);
        CHILD_CHECK(check, seen.frontDepth == 2.0f && seen.backDepth == -2.0f);
        CHILD_CHECK_EQ(check, seen.segments, 32);
        CHILD_CHECK_EQ(check, seen.rowsAbove + seen.rowsBelow + seen.slices + seen.pairedSlices, 0);
        CHILD_CHECK(check, D_800E48A8[0].rotation == 135.0f && D_800E48A8[0].target == 135.0f);
        // The offset takes up the jump of the rotation: 5 + 100 - 135 = -30. Rotation and offset
        // add up to 105 both before and after, so the ring can start at its cursor without
        // appearing to jump.
        CHILD_CHECK(check, D_800E4978[0] == 5.0f + 100.0f - 135.0f);
        // The item shown before and the caption's item start out equal to the cursor. A page
        // reopened at item 3 therefore does not fade its caption from another item first.
        CHILD_CHECK_EQ(check, D_800E4AA0[0], 3);
        CHILD_CHECK_EQ(check, D_800E4C78, 3);
        CHILD_CHECK_EQ(check, D_800E4A9C, 1);
        return check.Failures();
    });
}

}  // namespace

namespace {

TEST(Backdrop, OpeningFadesTheVerticesAwayFromTheMiddleBand) {
    struct Case {
        s16 y;
        u8 alpha;
    };
    // 192 - 1.1 |y - 360|, nothing once that reaches 192.
    const Case kCases[] = {{360, 192}, {260, 82}, {460, 82}, {350, 181}, {186, 0}, {185, 0}, {535, 0}, {-300, 0}};
    OnPages([&] {
        ChildChecks check;
        fekit::KitPage(P(0), 4);
        // All vertices start in the middle of the band with alpha 0. One that no case touches,
        // such as 100, must therefore end at 192, which shows that the whole array is worked
        // through.
        for (FrontVertex& v : D_800E1FC8) v = {7, 360, 9, 0, 3, 4, 10, 20, 30, 0};
        for (size_t i = 0; i < std::size(kCases); ++i) D_800E1FC8[i].y = kCases[i].y;
        // Index 275 is the last vertex. It starts with alpha 99 and lies far outside the band, so
        // it only becomes 0 if the loop goes right to the end.
        D_800E1FC8[275].y = 0;
        D_800E1FC8[275].a = 99;
        Open(P(0));
        for (size_t i = 0; i < std::size(kCases); ++i) {
            check.Case(std::to_string(kCases[i].y));
            CHILD_CHECK_EQ(check, int(D_800E1FC8[i].a), int(kCases[i].alpha));
            CHILD_CHECK(check, D_800E1FC8[i].x == 7 && D_800E1FC8[i].r == 10 && D_800E1FC8[i].b == 30);
        }
        check.Case("the last vertex");
        CHILD_CHECK_EQ(check, int(D_800E1FC8[275].a), 0);
        CHILD_CHECK_EQ(check, int(D_800E1FC8[100].a), 192);
        return check.Failures();
    });
}

TEST(CaptionBlock, SwaysWithTheFrameAndFadesWithTheCaptionAlpha) {
    struct Case {
        const char* name;
        s32 frame;
        f32 progress;
        f32 scale;
        u8 alpha;
    };
    // In the second case h below is 0.5 x 0.5 = 0.25, so the block stands at x 310 - 7.5 = 302.5,
    // y 3.75 + 20 = 23.75 and z 80 + 256 = 336. With the page in place h is 0, and it rests at
    // 310, 20 and 256.
    const Case kCases[] = {
        {"page in place at frame 0", 0, 1.0f, 3.0f, 255},
        {"half way in at frame 100", 100, 0.5f, 2.0f, 77},
    };
    OnPages([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            zp2test::ClearWatchedCalls();
            // Gives the block a known place for its matrix. It is set again for every case, since
            // a slot handed out may not be handed out twice.
            fetest::sSlots = zp2test::TestWord(0x70000);
            D_80092B5C = c.frame;
            D_800E1F78 = c.progress;
            D_800E4A98 = c.alpha;
            func_800C9388(c.scale);
            const auto calls = fetest::Calls(
                {"EmitMatrixSlots", "EmitCommand", "func_80065224", "func_80065370", "func_80066574"});
            CHILD_CHECK_EQ(check, calls.size(), 7u);
            if (calls.size() != 7) continue;
            const u32 slot = zp2test::TestWord(0x70000);
            const u32 list = GameWord(&D_80173CC0);
            CHILD_CHECK(check, calls[0].name == "EmitMatrixSlots" && calls[0].args[0] == 1);
            // The command that loads the slot's matrix has to come before the text it applies to.
            // The order of the seven calls is checked because the display list is carried out in
            // order.
            CHILD_CHECK(check, calls[1].name == "EmitCommand" && calls[1].args[0] == 0xDA380003 &&
                                   calls[1].args[1] == slot);
            CHILD_CHECK(check, calls[2].name == "func_80065224" && calls[2].args[0] == list);
            CHILD_CHECK(check, calls[3].name == "func_80065370" && calls[3].args[1] == 0);
            const std::vector<uint64_t> lay{list, GameWord(D_800B619C), 0, 16, 0xFFFFFF};
            CHILD_CHECK(check, calls[4].name == "func_80066574" && calls[4].args == lay);
            CHILD_CHECK(check, calls[5].name == "EmitCommand" && calls[5].args[0] >> 24 == 0xFC);
            // This sets the environment colour to white with the caption's alpha in the lowest
            // byte. It is how the fade reaches the block without the text's own colour, given
            // above, having to change.
            CHILD_CHECK(check, calls[6].name == "EmitCommand" && calls[6].args[0] == 0xFB000000 &&
                                   calls[6].args[1] == (0xFFFFFF00u | c.alpha));
            // The slot holds the swaying transform, moved out and back as the
            // page comes in.
            const f32 t = f32(c.frame), h = (1.0f - c.progress) * (1.0f - c.progress);
            // The slot holds the matrix in the fixed-point form of the N64, so it is unpacked to
            // floats first. The tolerances allow for what that form rounds off.
            float mf[4][4];
            func_8007A910(mf, GamePtr<void>(slot));
            CHILD_CHECK(check, std::fabs(mf[3][0] - (310.0f - 30.0f * h)) < 1e-3f);
            CHILD_CHECK(check, std::fabs(mf[3][1] - (15.0f * h + 20.0f)) < 1e-3f);
            CHILD_CHECK(check, std::fabs(mf[3][2] - (320.0f * h + 256.0f)) < 1e-3f);
            float want[4][4];
            // The wanted matrix gets no translation, because that row was compared just above. The
            // loops after it look only at the 3 x 3 part, which holds rotation and scale.
            func_8007B878(want, 10.0f * std::sin(0.0222f * t), 30.0f * std::sin(0.02857f * t),
                          5.0f * std::cos(0.01667f * t), c.scale, 0, 0, 0);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) CHILD_CHECK(check, std::fabs(mf[i][j] - want[i][j]) < 1e-3f);
        }
        check.Case("no matrix slot left: the block still begins");
        zp2test::ClearWatchedCalls();
        // With no slot to write to, the matrix command is left out. Two commands remain of the
        // three, the combiner and the colour, and func_80065224 still runs, so whatever is drawn
        // next finds the text state it needs.
        fetest::sSlots = 0;
        func_800C9388(2.0f);
        CHILD_CHECK_EQ(check, fetest::Calls({"EmitCommand"}).size(), 2u);
        CHILD_CHECK_EQ(check, fetest::Calls({"func_80065224"}).size(), 1u);
        return check.Failures();
    });
}

}  // namespace
