// The main menu, mode, class, track, arena and layout pages and the race
// set-up of every game mode. Handlers are called with messages as the
// framework sends them; page requests and race starts are recorded.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/frontend/framework.h"
#include "game/pak/pak.h"
#include "tests/game/frontend/frontend_fixture.h"
#include "tests/support/call_watch.h"

// Runs the menu page handlers and the race set-up on one shared saved record, then checks that
// record together with the page requests, sounds and race starts that result. OnSetup brings up a
// front end and calls Fresh, which restores the defaults and empties the call log, before the
// test's body runs. Page tests build a page with MakePage and deliver message numbers through
// Send. Fakes and __wrap functions record the calls that leave the tested code; a page request
// goes no further unless sPassRequests is set, as the closing test does to walk through the menus
// with pad input.
ZP2_FAKE(void, func_8005FF44, (s32 demo), (demo))
ZP2_FAKE(void, func_800C0810, (s32 state), (state))
ZP2_FAKE(void, func_800D45C4, (u32 count, u32 list, s32 r), (count, list, r))

namespace {

using fetest::ChildChecks;
using zp2test::WatchedCall;
using zp2test::WatchedCalls;

// The bracket's two sides for the tournament tests, and the round.
s32 sLeft = 0, sRight = 1, sRound = 0;
// Page requests go on to the framework (else they are only recorded).
bool sPassRequests = false;

}  // namespace

extern "C" {
// With the linker's symbol wrapping, a call to func_X lands in __wrap_func_X and __real_func_X
// names the original. The prefixes and the C linkage must stay exactly as they are, or the linker
// cannot pair the names.
void __real_func_800C9704(u32 inputs, s32 mode);
u32 __real_func_80063B0C(u32 n);
void __real_func_80063878(u32 handle);

// Stands in for the bracket: each side gets one entrant, sLeft and sRight, and the round is
// sRound. The results go out through game addresses, which are turned into host pointers first. n
// and m are recorded but do not influence the answer.
void func_800D44E0(s32 n, s32 m, u32, u32 leftCount, u32 left, u32, u32 rightCount, u32 right, u32 round) {
    zp2test::RecordCall("func_800D44E0", zp2test::CallArgs(n, m));
    *GamePtr<s32>(leftCount) = 1;
    *GamePtr<s32>(left) = sLeft;
    *GamePtr<s32>(rightCount) = 1;
    *GamePtr<s32>(right) = sRight;
    *GamePtr<s32>(round) = sRound;
}
void __real_func_800C9138(u32 page, s32 back);
void __wrap_func_800C9138(u32 page, s32 back) {
    // Recorded before the decision to pass it on, so Requests sees the call either way. With
    // sPassRequests off the current page does not change, and a handler can be tested on its own.
    zp2test::RecordCall("func_800C9138", zp2test::CallArgs(page, back));
    if (sPassRequests) __real_func_800C9138(page, back);
}
// The class in force when the mode set-up is handed the mode.
void __wrap_func_800C9704(u32 inputs, s32 mode) {
    // The class is read before the real function runs. That is what lets a test prove that the
    // caller had already stored the new class when it handed over the mode.
    zp2test::RecordCall("func_800C9704", zp2test::CallArgs(mode, D_80182EA8.raceClass));
    __real_func_800C9704(inputs, mode);
}
// This one and func_800C9388 below do not call their originals, because the tests need nothing but
// the argument.
void __wrap_func_800C92DC(s32 text) { zp2test::RecordCall("func_800C92DC", zp2test::CallArgs(text)); }
void __wrap_func_800C9388(f32 scale) { zp2test::RecordCall("func_800C9388", zp2test::CallArgs(scale)); }
// Preview loads and, further down, releases are recorded and still carried out, since the pages
// work with the handles that come back.
u32 __wrap_func_80063B0C(u32 n) {
    zp2test::RecordCall("func_80063B0C", zp2test::CallArgs(n));
    return __real_func_80063B0C(n);
}
void __wrap_func_80063878(u32 handle) {
    zp2test::RecordCall("func_80063878", zp2test::CallArgs(handle));
    __real_func_80063878(handle);
}
}

namespace {

constexpr u32 kPreviewBase = 200;  // archive entries of the previews

SavedRecord& R() { return D_80182EA8; }
RaceSetup& S() { return D_80182EA8.setup; }
u32 W(const void* p) { return GameWord(p); }

fekit::Archive SetupArchive() {
    fekit::Archive a = fetest::HelpArchive();
    // Nineteen banks, for 13 tracks and 6 arenas, at entries 200 to 218. Fresh points D_800E3C74
    // at the same entries, so the two loops have to agree in base and count.
    for (u32 i = 0; i < 19; ++i) a.Put(kPreviewBase + i, fekit::PictureBank(fekit::PlainPictures(1, 8, 8)));
    return a;
}

// The record at its defaults, the copy too, nothing recorded.
void Fresh() {
    func_80066C44();
    D_80093334 = 0;
    D_800E3C70 = 0;
    // The tables get contents that are easy to trace: preview entry 200 + i for track i, duel bike
    // i for contest index i, and tracks 2, 3 and 4 for the demo. An expected value can then be
    // worked out from its index.
    for (s32 i = 0; i < 19; ++i) D_800E3C74[i] = s32(kPreviewBase) + i;
    for (s32 i = 0; i < 12; ++i) D_80093300[i] = s8(i % 12);
    for (s32 i = 0; i < 12; ++i) D_8009330C[i] = u8(i);
    for (s32 i = 0; i < 3; ++i) D_800E4414[i] = s8(2 + i);
    frontend::Menu().previousPage = 0;
    std::fill(std::begin(frontend::Menu().history), std::end(frontend::Menu().history), 0u);
    // Comes last, so that calls made by the reset itself are not counted in a test.
    zp2test::ClearWatchedCalls();
}

void OnSetup(const std::function<int(fekit::FrontEnd&)>& body) {
    fetest::OnFrontEnd(SetupArchive(), [&](fekit::FrontEnd& fe) {
        Fresh();
        return body(fe);
    });
}

// A page record with the handler and items of these words (pictures 0).
u32 MakePage(FrontEndPage& page, s32 (*handler)(u32, u32, s32, s32, s32), const std::vector<u32>& words) {
    // Keeps its value between calls, so pages do not share an item array. Each page takes 512
    // bytes, which leaves room for 64 pages before 0x68000, where some tests put their text.
    static u32 next = 0x60000;
    const u32 items = zp2test::TestWord(next);
    next += 8 * 64;
    // The record is overwritten as a whole, and often it is one of the game's own, such as
    // D_800E3848. Its address is therefore still the one other handlers ask for, while its handler
    // and items are the test's.
    page = {};
    page.handler = W(reinterpret_cast<const void*>(handler));
    page.items = items;
    page.count = s32(words.size());
    for (size_t i = 0; i < words.size(); ++i) GamePtr<FrontEndItem>(items)[i] = {words[i], 0, 0, {}};
    return W(&page);
}
// Message numbers used below: 0 opens a page, 1 closes it, 2 updates it, 13 selects, 14 goes back,
// and 24 asks about an item, answering 0 when it is available and 1 when it is not. For some
// messages x carries the address of a block that the handler edits.
s32 Send(u32 page, s32 message, s32 x = 0, s32 index = 0) { return PageMessage(page, message, x, index); }
FrontEndItem& Item(u32 page, s32 i) { return GamePtr<FrontEndItem>(frontend::Page(page).items)[i]; }

std::vector<std::pair<u32, s32>> Requests() {
    std::vector<std::pair<u32, s32>> out;
    // Arguments are logged as 64-bit values, so the casts restore the page's word and the signed
    // back flag. A flag of 1 marks a return to an earlier page.
    for (const WatchedCall& c : WatchedCalls("func_800C9138")) out.push_back({u32(c.args[0]), s32(c.args[1])});
    return out;
}
// Counts the race starts with this demo argument, so that a demo start (1) is not taken for a
// normal one (0).
size_t Starts(s32 demo) {
    size_t n = 0;
    for (const WatchedCall& c : WatchedCalls("func_8005FF44")) n += s32(c.args[0]) == demo;
    return n;
}
std::vector<s32> Grid() { return std::vector<s32>(std::begin(S().startOrder), std::end(S().startOrder)); }
std::vector<u32> Slots() { return std::vector<u32>(std::begin(S().players), std::end(S().players)); }
// Race slots hold the addresses of profiles, not their numbers, so expected slots are built as
// words as well.
u32 Human(s32 i) { return W(&R().humans[i]); }
u32 Cpu(s32 k) { return W(&R().computers[k]); }

// ---- mode set-up ----

TEST(ModeSetup, EveryModeAsOneTable) {
    struct Case {
        s32 mode;
        s32 racers, humans, min, max, option;
        // A negative factor means that the row makes no claim about raceFactor. Mode 6 uses it,
        // because there the value comes from the contest list.
        float factor;
        const FrontEndPage* page;  // opened; null: none
        bool starts;
    };
    // Race option +2836 is 2 by default.
    const Case kCases[] = {
        {0, 8, 1, 1, 1, 2, 1.0f, &D_800E3D28, false},  {1, 1, 1, 1, 1, 0, 1.0f, &D_800E3D28, false},
        {2, 1, 1, 1, 1, 0, 0.9f, &D_800E3D28, false},  {3, 0, 0, 2, 4, 0, 1.0f, &D_800E3D28, false},
        {4, 0, 0, 2, 4, 0, 1.0f, &D_800E3D28, false},  {5, 0, 0, 2, 4, 1, 1.0f, &D_800E3D94, false},
        {6, 8, 1, 1, 2, 2, -1.0f, &D_800E1794, false}, {10, 2, 1, 1, 1, 0, 1.0f, &D_800E1794, false},
        {11, 2, 0, 0, 0, 0, 1.0f, &D_800E4010, false},
    };
    OnSetup([&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(std::to_string(c.mode).c_str());
            Fresh();
            // The set-up being replaced gets distinct values, which must turn up in D_80093338 to
            // D_80093348 as 3, 7, 4, 2 and 1 even though the call goes on to change the record.
            S().mode = 3;
            S().track = 7;
            S().layout = 4;
            R().raceClass = 2;
            R().twoPlayerSplit = 1;
            // No row expects 9, so an option that the set-up failed to write would show.
            S().raceOption = 9;
            func_800DE4B0(c.mode);
            CHILD_CHECK_EQ(check, S().mode, c.mode);
            CHILD_CHECK_EQ(check, S().racers, c.racers);
            CHILD_CHECK_EQ(check, S().humans, c.humans);
            CHILD_CHECK_EQ(check, S().minHumans, c.min);
            CHILD_CHECK_EQ(check, S().maxHumans, c.max);
            CHILD_CHECK_EQ(check, S().raceOption, c.option);
            if (c.factor > 0) CHILD_CHECK(check, R().raceFactor == c.factor);
            const auto req = Requests();
            CHILD_CHECK_EQ(check, req.size(), c.page ? 1u : 0u);
            if (c.page && !req.empty()) CHILD_CHECK_EQ(check, req[0].first, W(c.page));
            CHILD_CHECK_EQ(check, Starts(0), c.starts ? 1u : 0u);
            CHILD_CHECK_EQ(check, D_80093338, 3);
            CHILD_CHECK_EQ(check, D_8009333C, 7);
            CHILD_CHECK_EQ(check, D_80093340, 4);
            CHILD_CHECK_EQ(check, D_80093344, 2);
            CHILD_CHECK_EQ(check, D_80093348, 1);
            CHILD_CHECK_EQ(check, D_80091E58, R().laps);
        }
        return check.Failures();
    });
}

TEST(ModeSetup, SlotsPointsAndTheTournamentEntrants) {
    OnSetup([](fekit::FrontEnd&) {
        ChildChecks check;
        // Points and finishes start out nonzero, so the zeros checked after the call are the
        // set-up's own work.
        for (ProfileRecord& p : R().humans) p.w0 = 5, p.places[3] = 2;
        for (ProfileRecord& p : R().computers) p.w0 = 6, p.places[7] = 1;
        func_800DE4B0(11);
        CHILD_CHECK(check, Slots() == (std::vector<u32>{Human(0), Human(1), Human(2), Human(3), Cpu(0), Cpu(1),
                                                        Cpu(2), Cpu(3)}));
        for (const ProfileRecord& p : R().humans) CHILD_CHECK(check, p.w0 == 0 && p.places[3] == 0);
        for (const ProfileRecord& p : R().computers) CHILD_CHECK(check, p.w0 == 0 && p.places[7] == 0);
        // An entrant that has not been filled in is marked by points of 255 and port -1, not by
        // zeros. tournamentRace starts at -1 because func_800DEE78 adds one before it uses the
        // number, which makes the first match 0.
        for (const ProfileRecord& p : R().saved) CHILD_CHECK(check, p.w0 == 255 && p.port == -1 && p.b20 == 0);
        CHILD_CHECK_EQ(check, R().tournamentRace, -1);
        CHILD_CHECK_EQ(check, R().tournamentEntrants, 0);
        // Outside 0..14 only the first fields change.
        Fresh();
        S().racers = 5;
        func_800DE4B0(15);
        CHILD_CHECK_EQ(check, S().mode, 15);
        CHILD_CHECK_EQ(check, S().racers, 5);
        CHILD_CHECK(check, Requests().empty());
        return check.Failures();
    });
}

TEST(ModeSetup, GridOrderByClassAndDuel) {
    struct Case {
        s32 mode, raceClass;
        std::vector<s32> grid;
    };
    // Mode and class decide the order together. Classes 1 and 2 rearrange the grid in modes 0, 6
    // and 9, class 0 leaves mode 0 in sequence, and mode 3 is not rearranged even in class 2. The
    // duel, mode 10, just swaps the first two places.
    const Case kCases[] = {
        {0, 1, {3, 4, 2, 0, 1, 5, 6, 7}}, {6, 2, {7, 6, 2, 3, 4, 5, 1, 0}}, {9, 1, {3, 4, 2, 0, 1, 5, 6, 7}},
        {0, 0, {0, 1, 2, 3, 4, 5, 6, 7}}, {3, 2, {0, 1, 2, 3, 4, 5, 6, 7}}, {10, 2, {1, 0, 2, 3, 4, 5, 6, 7}},
    };
    OnSetup([&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case((std::to_string(c.mode) + "/" + std::to_string(c.raceClass)).c_str());
            Fresh();
            R().raceClass = c.raceClass;
            func_800DE4B0(c.mode);
            CHILD_CHECK(check, Grid() == c.grid);
        }
        return check.Failures();
    });
}

// ---- demo ----

TEST(Demo, CounterPicksSplitProfilesAndTrack) {
    struct Case {
        s32 counter, split, firstK, entry;
    };
    // The rows fit two remainders: the first rider is counter % 7 and the track entry is counter %
    // 3. Counter 8 gives rider 1 and entry 2, so the track is 2 + 2 = 4 from the table set in
    // Fresh. It is also the one row with a split screen.
    const Case kCases[] = {{0, 0, 0, 0}, {3, 0, 3, 0}, {6, 0, 6, 0}, {8, 1, 1, 2}, {7, 0, 0, 1}};
    OnSetup([&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(std::to_string(c.counter).c_str());
            Fresh();
            D_80093334 = c.counter;
            R().raceClass = 2;
            func_800DE4B0(14);
            CHILD_CHECK_EQ(check, R().twoPlayerSplit, c.split);
            std::vector<u32> want;
            // Eight slots are filled from seven computer riders, so the last slot repeats the
            // first. Starting at 6 the slots are 6, 0, 1, 2, 3, 4, 5, 6, although racers is 4.
            for (s32 s = 0, k = c.firstK; s < 8; ++s, k = (k + 1) % 7) want.push_back(Cpu(k));
            CHILD_CHECK(check, Slots() == want);
            CHILD_CHECK_EQ(check, S().track, 2 + c.entry);
            CHILD_CHECK_EQ(check, S().layout, 0);
            CHILD_CHECK_EQ(check, S().racers, 4);
            CHILD_CHECK_EQ(check, S().humans, 0);
            CHILD_CHECK_EQ(check, R().raceClass, 0);
            CHILD_CHECK_EQ(check, D_80091E58, 7);
            CHILD_CHECK_EQ(check, Starts(1), 1u);
            CHILD_CHECK_EQ(check, D_80093334, c.counter + 1);
            CHILD_CHECK_EQ(check, D_80093344, 2);  // the interrupted class kept for the return
        }
        return check.Failures();
    });
}

TEST(Demo, TheTestSwitchChoosesTheTrack) {
    OnSetup([](fekit::FrontEnd&) {
        ChildChecks check;
        // Fresh gives the demo tracks 2, 3 and 4, so a 9 must come from the variable. The final
        // argument makes setenv replace a value that is already there.
        setenv("ZP2_DEMO_TRACK", "9", 1);
        func_800DE4B0(14);
        CHILD_CHECK_EQ(check, S().track, 9);
        return check.Failures();
    });
}

// ---- next race ----

TEST(NextRace, ContestLayoutsOpenAndTheFirstRaceGoesThroughBikes) {
    OnSetup([](fekit::FrontEnd&) {
        ChildChecks check;
        // The pointer leads into the game's own contest list, so the set-up reads what is written
        // here. An entry holds a track, a race factor and a layout for each class; class 2 takes
        // the third, so the first race is track 4 with layout 3. A track of -1 ends the list.
        ContestEntry* nine = GamePtr<ContestEntry>(func_800669F8(9));
        nine[0] = {4, 0, {}, 1.25f, {1, 2, 3, 0}};
        nine[1] = {5, 0, {}, 1.5f, {-1, -1, -1, 0}};
        nine[2].track = -1;
        ContestEntry* six = GamePtr<ContestEntry>(func_800669F8(6));
        six[0] = {3, 0, {}, 0.75f, {0, 0, 2, 0}};
        six[1] = {6, 0, {}, 0.5f, {-1, -1, -1, 0}};
        six[2].track = -1;
        R().raceClass = 2;
        func_800DE4B0(9);
        CHILD_CHECK_EQ(check, R().contestIndex, 0);
        CHILD_CHECK_EQ(check, S().track, 4);
        CHILD_CHECK_EQ(check, S().layout, 3);
        CHILD_CHECK(check, R().raceFactor == 1.25f);
        // Racing layout 3 opens all six layouts of the track. The second part of the test uses
        // layout 2, which opens 0, 1 and 2 and leaves 3 to 5 closed.
        for (s32 l = 0; l < 6; ++l) CHILD_CHECK_EQ(check, R().bestTimes[4].layoutFlags[l], 1);
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{W(&D_800E1794), 0}}));
        // Index 0 is followed by a valid second entry, so another race is due. At the end of the
        // test the index is 1 and the next entry is the -1, which gives 0.
        CHILD_CHECK_EQ(check, func_800DF2B0(), 1);
        // The list for mode 6 was filled before this call and has to outlast it: Fresh resets the
        // record but not the contest lists.
        Fresh();
        R().raceClass = 2;
        func_800DE4B0(6);
        for (s32 l = 0; l < 6; ++l) CHILD_CHECK_EQ(check, R().bestTimes[3].layoutFlags[l], l <= 2 ? 1 : 0);
        // The second race starts at once; its negative layout leaves the flags.
        const s32 before[6] = {R().bestTimes[6].layoutFlags[0], R().bestTimes[6].layoutFlags[1],
                               R().bestTimes[6].layoutFlags[2], R().bestTimes[6].layoutFlags[3],
                               R().bestTimes[6].layoutFlags[4], R().bestTimes[6].layoutFlags[5]};
        // Changed after the first race was set up, so the 3 found in humans and maxHumans below
        // shows that the next race takes its players from contestHumans.
        R().contestHumans = 3;
        zp2test::ClearWatchedCalls();
        func_800DEE78();
        CHILD_CHECK(check, std::equal(before, before + 6, R().bestTimes[6].layoutFlags));
        CHILD_CHECK_EQ(check, Starts(0), 1u);
        CHILD_CHECK_EQ(check, S().humans, 3);
        CHILD_CHECK_EQ(check, S().maxHumans, 3);
        CHILD_CHECK_EQ(check, func_800DF2B0(), 0);
        return check.Failures();
    });
}

TEST(NextRace, DuelOpponentBike) {
    struct Case {
        s32 tableBike, choice, want;
    };
    // Bikes n and n + 13 belong together, and the opponent takes the half that the player's choice
    // is in. Choice 14 is in the upper half, so table bike 4 becomes 17. If the result equals the
    // player's own bike, 9 replaces 4: choice 4 gives 9 and choice 17 gives 9 + 13 = 22.
    const Case kCases[] = {{4, 2, 4}, {4, 4, 9}, {4, 17, 9 + 13}, {4, 14, 4 + 13}};
    OnSetup([&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case((std::to_string(c.tableBike) + "/" + std::to_string(c.choice)).c_str());
            Fresh();
            R().contestIndex = 3;
            // func_800DED54 looks the bike up at contestIndex, so entry 3 is the one to change.
            D_8009330C[3] = u8(c.tableBike);
            R().humans[0].model = c.choice;
            // Called directly, so contestIndex is used as it stands instead of being advanced
            // first.
            func_800DED54();
            CHILD_CHECK_EQ(check, R().opponent.model, c.want);
            CHILD_CHECK_EQ(check, S().players[1], W(&R().opponent));
        }
        return check.Failures();
    });
}

TEST(NextRace, DuelOpponentNameIsCutToEight) {
    OnSetup([](fekit::FrontEnd&) {
        ChildChecks check;
        static const char16_t kLong[] = u"ABCDEFGHIJKL";
        const u32 text = zp2test::TestWord(0x68000);
        std::memcpy(GamePtr<void>(text), kLong, sizeof(kLong));
        // The opponent's name is text 8 plus the bike's number, here 8 + 4 = 12. The text consists
        // of twelve 16-bit characters, while the name keeps eight and a terminator at index 8.
        fetest::sTexts[8 + 4] = text;
        // Marker values: setting the bike and the name must leave these two fields of the opponent
        // alone.
        R().opponent.w32 = 0x11111111;
        R().opponent.human = 0x22222222;
        R().contestIndex = 0;
        D_8009330C[0] = 4;
        func_800DED54();
        CHILD_CHECK(check, std::string(R().opponent.name) == "ABCDEFGH");
        CHILD_CHECK_EQ(check, R().opponent.name[8], 0);
        CHILD_CHECK_EQ(check, R().opponent.w32, 0x11111111u);
        CHILD_CHECK_EQ(check, R().opponent.human, 0x22222222u);
        return check.Failures();
    });
}

TEST(NextRace, TournamentSlotsTrackAndPage) {
    OnSetup([](fekit::FrontEnd&) {
        ChildChecks check;
        S().mode = 11;
        R().tournamentEntrants = 6;
        // func_800DEE78 advances the number before it sets up the match, so 1 becomes 2. The
        // bracket then answers with entrants 2 and 5: entrant 5 gets slot 0 and port 0, entrant 2
        // gets slot 1 and port 1.
        R().tournamentRace = 1;
        R().tournamentVariant = 1;
        sLeft = 2;
        sRight = 5;
        sRound = 3;
        // Fresh puts 7 in this entry, so a track of 11 shows that variant 1 and round 3 pick
        // exactly this one.
        D_80093300[7] = 11;
        func_800DEE78();
        CHILD_CHECK_EQ(check, R().tournamentRace, 2);
        CHILD_CHECK_EQ(check, S().track, 11);
        CHILD_CHECK_EQ(check, S().layout, 0);
        CHILD_CHECK_EQ(check, S().humans, 2);
        CHILD_CHECK_EQ(check, S().players[0], W(&R().saved[5]));
        CHILD_CHECK_EQ(check, S().players[1], W(&R().saved[2]));
        CHILD_CHECK_EQ(check, R().saved[5].port, 0);
        CHILD_CHECK_EQ(check, R().saved[2].port, 1);
        CHILD_CHECK_EQ(check, S().raceOption, 0);
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{W(&D_800E4064), 0}}));
        // Variant 3 races in an arena.
        R().tournamentVariant = 3;
        func_800DEE78();
        // The arena is not a fixed one, so the check accepts the whole range from 13 to 18. Race
        // option 1 is also what the arena mode 5 sets.
        CHILD_CHECK(check, S().track >= 13 && S().track <= 18);
        CHILD_CHECK_EQ(check, S().raceOption, 1);
        return check.Failures();
    });
}

TEST(NextRace, FurtherRaceFollows) {
    struct Case {
        s32 mode, index, entrants, race;
        s32 want;
    };
    // The answer is 1 when a race follows the present one. Duels are numbered 0 to 11, so 11 is
    // the last. A bracket of n entrants has n - 1 matches counted from 0, which makes match 4 the
    // last of six entrants. Index -1 in mode 7 means that no race was run yet, so the list's first
    // entry follows.
    const Case kCases[] = {{0, 0, 0, 0, 1},   {5, 0, 0, 0, 1},   {10, 10, 0, 0, 1}, {10, 11, 0, 0, 0},
                           {11, 0, 6, 3, 1},  {11, 0, 6, 4, 0},  {12, 0, 0, 0, 0},  {14, 0, 0, 0, 0},
                           {7, -1, 0, 0, 1},
                           // A pak count past the bracket: its 16 entrants end at match 14.
                           {11, 0, 40, 14, 0},  {11, 0, 40, 13, 1}};
    OnSetup([&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case((std::to_string(c.mode) + " " + std::to_string(c.entrants)).c_str());
            S().mode = c.mode;
            R().contestIndex = c.index;
            R().tournamentEntrants = c.entrants;
            R().tournamentRace = c.race;
            CHILD_CHECK_EQ(check, func_800DF2B0(), c.want);
        }
        return check.Failures();
    });
}

TEST(HumanSlots, FlagsFillSlotsInOrder) {
    OnSetup([](fekit::FrontEnd&) {
        ChildChecks check;
        S().mode = 3;
        // The four flags stand for players 0 to 3. Players 1 and 3 move up to the front in that
        // order, and computer riders fill the other six slots. humans and racers become 2, the
        // number of flags set.
        func_800DF36C(0, 1, 0, 1);
        CHILD_CHECK(check, Slots() == (std::vector<u32>{Human(1), Human(3), Cpu(0), Cpu(1), Cpu(2), Cpu(3), Cpu(4),
                                                        Cpu(5)}));
        CHILD_CHECK_EQ(check, S().humans, 2);
        CHILD_CHECK_EQ(check, S().racers, 2);
        // In a tournament the flags must leave humans as it is. 7 is a marker that a count of four
        // flags cannot produce.
        S().mode = 11;
        S().humans = 7;
        func_800DF36C(1, 1, 1, 1);
        CHILD_CHECK_EQ(check, S().humans, 7);
        return check.Failures();
    });
}

// ---- continuing a kept contest or tournament ----

TEST(Continue, NothingKeptOnlyRefuses) {
    struct Case {
        const char* name;
        s32 mode;
        s32 running, contestMode, index, entrants, race;
    };
    // Keeping an event is not enough; a further race must exist as well. Index 1 of the two-entry
    // list below leads to the -1 at entry 2, duel 11 is the last one, and six entrants end at
    // match 4.
    const Case kCases[] = {
        {"no contest", 12, 0, 6, 0, 0, 0},
        {"duel at its end", 12, 1, 10, 11, 0, 0},
        {"contest at its list's end", 12, 1, 6, 1, 0, 0},
        {"not a contest mode", 12, 1, 3, 0, 0, 0},
        {"no tournament", 13, 0, 0, 0, 6, 0},
        {"tournament at its end", 13, 1, 0, 0, 6, 4},
    };
    OnSetup([&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Fresh();
            ContestEntry* six = GamePtr<ContestEntry>(func_800669F8(6));
            six[0].track = 1;
            six[1].track = 2;
            six[2].track = -1;
            // Resuming works from the saved copy, so the conditions are placed there and not in
            // the live record.
            SavedRecord& copy = D_80184640;
            // A row sets the flag of its own kind and clears the other, so a kept contest cannot
            // hide a missing tournament or the reverse.
            copy.contestRunning = c.mode == 12 ? c.running : 0;
            copy.tournamentRunning = c.mode == 13 ? c.running : 0;
            copy.contestMode = c.contestMode;
            copy.contestIndex = c.index;
            copy.tournamentEntrants = c.entrants;
            copy.tournamentRace = c.race;
            // A refusal must leave the live index as it was, whatever index the copy holds.
            const s32 index = R().contestIndex;
            func_800DE4B0(c.mode);
            const auto sounds = WatchedCalls("func_8005CCE0");
            CHILD_CHECK_EQ(check, sounds.size(), 1u);
            if (!sounds.empty())
                CHILD_CHECK(check, sounds[0].args == (std::vector<uint64_t>{9, 0x10000, 64, 0,
                                                                             zp2test::FloatArg(1.5f)}));
            CHILD_CHECK(check, Requests().empty());
            CHILD_CHECK_EQ(check, Starts(0), 0u);
            CHILD_CHECK_EQ(check, R().contestIndex, index);
            CHILD_CHECK_EQ(check, R().contestRunning, 0);
        }
        return check.Failures();
    });
}

TEST(Continue, AKeptContestRestoresItsSettings) {
    OnSetup([](fekit::FrontEnd&) {
        ChildChecks check;
        ContestEntry* seven = GamePtr<ContestEntry>(func_800669F8(7));
        // The list runs over tracks 1, 2 and 3. Resuming moves the kept index from 0 to 1, hence
        // track 2, and class 1 takes the second layout value, 1.
        for (s32 i = 0; i < 3; ++i) seven[i] = {s8(i + 1), 0, {}, 2.0f, {0, 1, 2, 0}};
        seven[3].track = -1;
        SavedRecord& copy = D_80184640;
        copy.contestRunning = 1;
        copy.contestMode = 7;
        copy.contestHumans = 2;
        copy.contestIndex = 0;
        copy.contestSplit = 1;
        copy.contestRaceOption = 0;
        copy.contestLaps = 5;
        copy.contestClass = 1;
        copy.contestOption = 0;
        // The kept order is put back as stored. A grid worked out from class 1 would be 3, 4, 2,
        // 0, 1, 5, 6, 7, so the reversed numbers tell the two apart.
        for (s32 i = 0; i < 8; ++i) copy.setup.startOrder[i] = 7 - i;
        // The contest's copy of the players is humans2. Resuming must bring it into humans too,
        // because that is where the race slots point.
        copy.humans2[1].model = 11;
        copy.computers[2].model = 6;
        func_800DE4B0(12);
        CHILD_CHECK_EQ(check, S().mode, 7);
        CHILD_CHECK_EQ(check, R().contestRunning, 1);
        CHILD_CHECK_EQ(check, R().contestIndex, 1);
        CHILD_CHECK_EQ(check, S().track, 2);
        CHILD_CHECK_EQ(check, S().layout, 1);
        CHILD_CHECK(check, R().twoPlayerSplit == 1 && R().contestSplit == 1);
        CHILD_CHECK(check, R().laps == 5 && R().contestLaps == 5 && D_80091E58 == 5);
        CHILD_CHECK(check, R().raceClass == 1 && R().contestClass == 1);
        CHILD_CHECK(check, R().optionWord == 0 && R().raceOption == 0);
        CHILD_CHECK(check, Grid() == (std::vector<s32>{7, 6, 5, 4, 3, 2, 1, 0}));
        CHILD_CHECK(check, R().humans[1].model == 11 && R().humans2[1].model == 11);
        CHILD_CHECK_EQ(check, R().computers[2].model, 6);
        CHILD_CHECK(check, Slots() == (std::vector<u32>{Human(0), Human(1), Cpu(0), Cpu(1), Cpu(2), Cpu(3), Cpu(4),
                                                        Cpu(5)}));
        CHILD_CHECK_EQ(check, S().humans, 2);
        // A resumed contest starts its race at once, whereas the first race of a new one asks for
        // a page before it.
        CHILD_CHECK_EQ(check, Starts(0), 1u);
        return check.Failures();
    });
}

// ---- menu pages ----

TEST(MenuPages, MainMenuCursorFromTheModeWhenArrivingFromOutside) {
    struct Case {
        const char* name;
        const FrontEndPage* previous;
        s32 mode;
        s32 want;
    };
    // The mode names the item: 7 and 12 lead to item 0, mode 2 to item 1, and 4, 11 and 13 to item
    // 2. The cursor is left alone when the player comes back from the contest page or when the
    // mode is the demo's 14.
    const Case kCases[] = {
        {"none, mode 11", nullptr, 11, 2},    {"results, mode 7", &D_800E3F10, 7, 0},
        {"none, mode 12", nullptr, 12, 0},    {"none, mode 2", nullptr, 2, 1},
        {"none, mode 13", nullptr, 13, 2},    {"contest page keeps it", &D_800E38B4, 11, 3},
        {"demo mode keeps it", nullptr, 14, 3}, {"password page, mode 4", &D_800E3A80, 4, 2},
    };
    OnSetup([&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            const u32 page = MakePage(D_800E3848, func_800C974C, {0, 1, 2, 3});
            // No mode in the table leads to item 3, so a 3 after opening means that the cursor was
            // not moved.
            frontend::Page(page).cursor[0] = 3;
            frontend::Menu().previousPage = c.previous ? W(c.previous) : 0;
            S().mode = c.mode;
            Send(page, 0);
            CHILD_CHECK_EQ(check, frontend::Page(page).cursor[0], c.want);
        }
        return check.Failures();
    });
}

TEST(MenuPages, ContestPageItemsAvailabilityAndPictures) {
    OnSetup([](fekit::FrontEnd&) {
        ChildChecks check;
        // Item 0, mode 12, continues a kept contest. The last item, mode 9, is left out of the
        // page's count until progress allows it, so the count is 5 at first and 6 later.
        const u32 page = MakePage(D_800E38B4, func_800C99F4, {12, 6, 7, 8, 10, 9});
        // Takes a byte offset and turns it into an index, so offset 16 means leagueWords[4].
        auto progress = [](s32 at, s32 v) { R().leagueWords[at / 4] = v; };  // at: bytes from +2852
        Send(page, 0);
        CHILD_CHECK_EQ(check, frontend::Page(page).count, 5);
        for (s32 i = 0; i < 6; ++i) CHILD_CHECK_EQ(check, Send(page, 24, i), i == 1 ? 0 : 1);
        Send(page, 2, 1);
        CHILD_CHECK(check, Item(page, 0).picture == 9 && Item(page, 2).picture == 6 && Item(page, 3).picture == 7 &&
                               Item(page, 4).picture == 8);
        // The two progress values and the kept contest open items 0, 2 and 5, while item 3 stays
        // locked. The kept contest also draws the cursor to item 0 although the mode is 9; once
        // the flag is cleared, the cursor opens on mode 9's own item, 5.
        progress(0, 1);
        progress(16, 2);
        D_80184640.contestRunning = 1;
        S().mode = 9;
        Send(page, 0);
        CHILD_CHECK_EQ(check, frontend::Page(page).count, 6);
        CHILD_CHECK_EQ(check, frontend::Page(page).cursor[0], 0);
        Send(page, 2, 1);
        CHILD_CHECK(check, Item(page, 0).picture == 5 && Item(page, 2).picture == 1 && Item(page, 3).picture == 7);
        CHILD_CHECK(check, Send(page, 24, 0) == 0 && Send(page, 24, 2) == 0 && Send(page, 24, 5) == 0 &&
                               Send(page, 24, 3) == 1);
        D_80184640.contestRunning = 0;
        Send(page, 0);
        CHILD_CHECK_EQ(check, frontend::Page(page).cursor[0], 5);
        return check.Failures();
    });
}

TEST(MenuPages, ModeZeroGoesThroughTheClassPageAndTheClassIsStoredFirst) {
    OnSetup([](fekit::FrontEnd&) {
        ChildChecks check;
        const u32 single = MakePage(D_800E3908, func_800C9DE8, {1, 2, 0});
        const u32 cls = MakePage(D_800E39B8, func_800CA29C, {0, 1, 2});
        const u32 contest = MakePage(D_800E38B4, func_800C99F4, {12, 6, 7, 8, 10, 9});
        // The items are modes 1, 2 and 0, so cursor 2 selects mode 0, which needs a class before
        // it can be set up.
        frontend::Page(single).cursor[0] = 2;
        Send(single, 13);
        CHILD_CHECK_EQ(check, S().mode, 0);
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{cls, 0}}));
        zp2test::ClearWatchedCalls();
        // Where back leads depends on the mode: mode 0 returns to the single-player page, the
        // contest mode 7 to the contest page.
        Send(cls, 14);
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{single, 1}}));
        S().mode = 7;
        zp2test::ClearWatchedCalls();
        Send(cls, 14);
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{contest, 1}}));
        // Select: the set-up already sees the class chosen.
        S().mode = 0;
        // The stored class differs from the one about to be picked. The log of func_800C9704 must
        // show mode 0 together with class 2, and the grid must be the one for class 2.
        R().raceClass = 0;
        frontend::Page(cls).cursor[0] = 2;
        zp2test::ClearWatchedCalls();
        Send(cls, 13);
        const auto handed = WatchedCalls("func_800C9704");
        CHILD_CHECK_EQ(check, handed.size(), 1u);
        // A failed count check does not stop the test, so the first record is read only if there
        // is one.
        if (!handed.empty()) CHILD_CHECK(check, handed[0].args[0] == 0 && handed[0].args[1] == 2);
        CHILD_CHECK(check, Grid() == (std::vector<s32>{7, 6, 2, 3, 4, 5, 1, 0}));
        const auto sounds = WatchedCalls("func_8005CCE0");
        CHILD_CHECK(check, !sounds.empty() && sounds[0].args == (std::vector<uint64_t>{25, 0x10000, 64, 32,
                                                                                        zp2test::FloatArg(1.0f)}));
        // Class page opens on the stored class.
        Send(cls, 0);
        CHILD_CHECK_EQ(check, frontend::Page(cls).cursor[0], 2);
        return check.Failures();
    });
}

TEST(MenuPages, MultiPlayerFourthEntryAndRingParameters) {
    OnSetup([](fekit::FrontEnd&) {
        ChildChecks check;
        const u32 multi = MakePage(D_800E3964, func_800CA014, {3, 5, 11, 4});
        // The fourth item answers 1 until the copy holds a running tournament. Its picture changes
        // with it, from 5 to 4.
        CHILD_CHECK_EQ(check, Send(multi, 24, 3), 1);
        Send(multi, 2, 1);
        CHILD_CHECK_EQ(check, Item(multi, 3).picture, 5);
        D_80184640.tournamentRunning = 1;
        CHILD_CHECK_EQ(check, Send(multi, 24, 3), 0);
        Send(multi, 2, 1);
        CHILD_CHECK_EQ(check, Item(multi, 3).picture, 4);
        RingParameters p{};
        p.outerScale = 2.0f;
        // The handler edits the block whose address is in x. It multiplies the scale it finds
        // there, 2.0 to 2.8, and sets the two row counts outright.
        Send(multi, 15, s32(W(&p)));
        CHILD_CHECK(check, p.outerScale == 2.0f * 1.4f && p.rowsAbove == 4 && p.rowsBelow == 4);
        // D_800E4C78 is the index of the item asked about. Item 2 answers 28, while 4 lies past
        // the page's four items and answers 0.
        D_800E4C78 = 2;
        CHILD_CHECK_EQ(check, Send(multi, 3), 28);
        D_800E4C78 = 4;
        CHILD_CHECK_EQ(check, Send(multi, 3), 0);
        return check.Failures();
    });
}

// ---- track, arena and layout pages ----

std::vector<u32> Track(s32 n = 13) {
    std::vector<u32> w;
    // The words run 1, 2 and so on to 12, then 0. Tracks 1 to 12 are therefore at index track - 1,
    // so cursor 7 is track 8, and track 0 sits at index 12.
    for (s32 i = 0; i < n; ++i) w.push_back(u32((i + 1) % 13));
    return w;
}

TEST(TrackPages, AvailabilityCursorAndOnePreviewPerUpdate) {
    OnSetup([](fekit::FrontEnd&) {
        ChildChecks check;
        const u32 page = MakePage(D_800E3D28, func_800CB62C, Track());
        // Defaults: tracks 0, 8 and 12 open.
        S().track = 8;
        // Starts away from the expected place, so the move to index 7 can be seen.
        frontend::Page(page).cursor[0] = 4;
        Send(page, 0);
        CHILD_CHECK_EQ(check, frontend::Page(page).cursor[0], 7);
        CHILD_CHECK_EQ(check, frontend::Page(page).count, 12);
        CHILD_CHECK_EQ(check, WatchedCalls("func_80063B0C").size(), 1u);
        CHILD_CHECK(check, D_800E4A68[8] != 0);
        S().track = 3;  // locked: the cursor stays
        frontend::Page(page).cursor[0] = 4;
        // Closing releases the preview loaded by the first opening. The opening after it loads one
        // again, which leaves eleven of the twelve for the updates.
        Send(page, 1);
        Send(page, 0);
        CHILD_CHECK_EQ(check, frontend::Page(page).cursor[0], 4);
        for (s32 i = 0; i < 12; ++i) {
            const u32 w = Item(page, i).word;
            CHILD_CHECK_EQ(check, Send(page, 24, i), (w == 0 || w == 8 || w == 12) ? 0 : 1);
        }
        zp2test::ClearWatchedCalls();
        // More updates than needed: eleven load one preview each and the other three load none.
        // With the one from opening, that makes the twelve handles that closing releases.
        for (s32 u = 0; u < 14; ++u) Send(page, 2, 1);
        CHILD_CHECK_EQ(check, WatchedCalls("func_80063B0C").size(), 11u);
        // Bit 0 of the picture marks a locked track. Item 0 is track 1, which is locked, and item
        // 7 is track 8, which is open.
        CHILD_CHECK_EQ(check, Item(page, 0).picture & 1, 1);
        CHILD_CHECK_EQ(check, Item(page, 7).picture & 1, 0);
        zp2test::ClearWatchedCalls();
        Send(page, 1);
        CHILD_CHECK_EQ(check, WatchedCalls("func_80063878").size(), 12u);
        CHILD_CHECK(check, std::all_of(std::begin(D_800E4A68), std::end(D_800E4A68), [](u16 h) { return h == 0; }));
        // An item whose word is past the tracks is unavailable, with no preview.
        Item(page, 2).word = 40;
        CHILD_CHECK_EQ(check, Send(page, 24, 2), 1);
        return check.Failures();
    });
}

TEST(TrackPages, SelectBackAndTheReturnFlag) {
    OnSetup([](fekit::FrontEnd&) {
        ChildChecks check;
        const u32 track = MakePage(D_800E3D28, func_800CB62C, Track());
        const u32 arena = MakePage(D_800E3D94, func_800CBB68, {0, 1, 2, 3, 4, 5});
        const u32 layout = MakePage(D_800E3E00, func_800CBF60, {0, 1, 2, 3, 4, 5});
        frontend::Page(track).cursor[0] = 7;
        Send(track, 13);
        CHILD_CHECK_EQ(check, S().track, 8);
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{layout, 0}}));
        zp2test::ClearWatchedCalls();
        // With an empty history there is no page to return to, so back asks for none. Once
        // history[0] holds the main menu, the same message requests that page as a return.
        Send(track, 14);
        CHILD_CHECK(check, Requests().empty());
        frontend::Menu().history[0] = W(&D_800E3848);
        Send(track, 14);
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{W(&D_800E3848), 1}}));
        // Arena: cursor + 13, layout 0, then the bike page or the return page.
        frontend::Page(arena).cursor[0] = 4;
        // A leftover from a track: selecting an arena must set the layout back to 0.
        S().layout = 5;
        zp2test::ClearWatchedCalls();
        Send(arena, 13);
        CHILD_CHECK(check, S().track == 17 && S().layout == 0);
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{W(&D_800E1794), 0}}));
        // The flag diverts the next selection to D_800E3F10, where a plain choice would go on to
        // the bikes. That selection uses it up, so it must read 0 afterwards.
        D_800E3C70 = 1;
        zp2test::ClearWatchedCalls();
        S().track = 0;
        Send(layout, 13);
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{W(&D_800E3F10), 0}}));
        CHILD_CHECK_EQ(check, D_800E3C70, 0);
        zp2test::ClearWatchedCalls();
        Send(layout, 14);
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{track, 1}}));
        // The arena page opens on the set-up's arena and loads its preview.
        S().track = 15;
        // Track 15 is arena 15 - 13 = 2, and its preview is archive entry 200 + 15 = 215. Emptying
        // the log here keeps earlier loads out of the count.
        zp2test::ClearWatchedCalls();
        Send(arena, 0);
        CHILD_CHECK_EQ(check, frontend::Page(arena).cursor[0], 2);
        const auto loads = WatchedCalls("func_80063B0C");
        CHILD_CHECK(check, loads.size() == 1 && loads[0].args[0] == kPreviewBase + 15);
        Send(arena, 1);
        return check.Failures();
    });
}

TEST(TrackPages, LayoutCountAndCursor) {
    struct Case {
        const char* name;
        std::vector<s32> flags;
        s32 stored;
        s32 count, cursor;
    };
    // Three layouts are listed, or six once a mirrored one, 3 to 5, is open. The stored layout is
    // held to the last one listed and falls back to 0 if that one is locked: a stored 4 with three
    // listed becomes 2, which stands in the first row and gives way to 0 in the second.
    const Case kCases[] = {
        {"no mirror, stored 4", {1, 1, 1, 0, 0, 0}, 4, 3, 2},
        {"no mirror, 2 locked", {1, 1, 0, 0, 0, 0}, 4, 3, 0},
        {"mirror open", {1, 1, 1, 1, 1, 1}, 4, 6, 4},
        {"mirror open, 5 locked", {1, 0, 0, 1, 0, 0}, 5, 6, 0},
    };
    OnSetup([&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            const u32 page = MakePage(D_800E3E00, func_800CBF60, {0, 1, 2, 3, 4, 5});
            S().track = 5;
            S().layout = c.stored;
            for (s32 l = 0; l < 6; ++l) R().bestTimes[5].layoutFlags[l] = c.flags[size_t(l)];
            Send(page, 0);
            CHILD_CHECK_EQ(check, frontend::Page(page).count, c.count);
            CHILD_CHECK_EQ(check, frontend::Page(page).cursor[0], c.cursor);
            Send(page, 2, 1);
            // The pictures of the first three items are i + 1 when the layout is open and 0 when
            // it is locked.
            for (s32 i = 0; i < 3; ++i) CHILD_CHECK_EQ(check, Item(page, i).picture, c.flags[size_t(i)] ? i + 1 : 0);
            for (s32 i = 0; i < c.count; ++i) CHILD_CHECK_EQ(check, Send(page, 24, i), c.flags[size_t(i)] ? 0 : 1);
        }
        return check.Failures();
    });
}

TEST(TrackPages, MirroredHelpReadsBackwards) {
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string want;
    };
    // The text is cut to its first 63 symbols and then turned round. Of seven letters and 63 x,
    // the cut keeps the letters and 56 x, so the result begins with 56 x and ends with gfedcba.
    const Case kCases[] = {
        {"short", u"abc", u"cba"},
        {"empty", u"", u""},
        {"70 symbols", u"abcdefg" + std::u16string(63, 'x'), std::u16string(56, 'x') + u"gfedcba"},
    };
    OnSetup([&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            const u32 page = MakePage(D_800E3E00, func_800CBF60, {0, 1, 2, 3, 4, 5});
            S().track = 1;  // names from 243; layout 1's help is 245
            const u32 text = zp2test::TestWord(0x68000);
            std::memset(GamePtr<void>(text), 0, 256);
            std::memcpy(GamePtr<void>(text), c.text.c_str(), (c.text.size() + 1) * 2);
            fetest::sTexts[245] = text;
            // Layout 4 is the mirrored counterpart of layout 1, since 4 - 3 = 1, so both use help
            // text 245. The mirrored one is laid out from a reversed text instead of being shown
            // by its id.
            D_800E4AA0[0] = 4;
            zp2test::ClearWatchedCalls();
            Send(page, 8);
            const auto laid = WatchedCalls("func_80066574");
            CHILD_CHECK_EQ(check, laid.size(), 1u);
            if (laid.empty()) continue;
            // The last logged argument is the game address of the text. It is followed after the
            // handler has returned, so the reversed text must still be in place by then.
            const u16* got = GamePtr<u16>(u32(laid[0].args.back()));
            CHILD_CHECK(check, std::u16string(reinterpret_cast<const char16_t*>(got)) == c.want);
            // The unmirrored layouts show their text by id.
            D_800E4AA0[0] = 1;
            zp2test::ClearWatchedCalls();
            Send(page, 8);
            const auto byId = WatchedCalls("func_800C92DC");
            CHILD_CHECK(check, byId.size() == 1 && byId[0].args[0] == 245);
        }
        return check.Failures();
    });
}

TEST(TrackPages, CaptionPreviewAndColour) {
    OnSetup([](fekit::FrontEnd&) {
        ChildChecks check;
        const u32 page = MakePage(D_800E3D28, func_800CB62C, Track());
        static const char16_t kTwo[] = u"Long\nName";
        const u32 text = zp2test::TestWord(0x68000);
        std::memcpy(GamePtr<void>(text), kTwo, sizeof(kTwo));
        fetest::sTexts[243] = text;
        D_800E4C78 = 0;  // word 1
        CHILD_CHECK_EQ(check, Send(page, 3), 0);
        const auto laid = WatchedCalls("func_80066574");
        CHILD_CHECK_EQ(check, laid.size(), 2u);
        if (laid.size() == 2) {
            // Signed arguments are logged widened to 64 bits, so the expected -6 and the text's
            // address are widened through int64_t in the same way.
            CHILD_CHECK(check, laid[0].args == (std::vector<uint64_t>{W(&D_80173CC0), W(D_800B65F8), 0,
                                                                       uint64_t(int64_t(-6)), 1, 240}));
            CHILD_CHECK(check, laid[1].args[1] == W(D_800B65FC) && laid[1].args[2] == uint64_t(int64_t(s32(text))));
        }
        CHILD_CHECK_EQ(check, WatchedCalls("func_80065274").size(), 1u);
        CHILD_CHECK_EQ(check, WatchedCalls("func_800C9388").size(), 1u);
        // Opening the page loads the preview of the set-up's track, so track 1 has to be opened
        // before message 7 can draw it.
        S().track = 1;
        Send(page, 0);
        D_800E4AA0[0] = 0;
        zp2test::ClearWatchedCalls();
        Send(page, 7);
        const auto drawn = WatchedCalls("func_80074E6C");
        CHILD_CHECK(check, drawn.size() == 1 && drawn[0].args[2] == 0 && s32(drawn[0].args[3]) == -196 &&
                               s32(drawn[0].args[4]) == -196 && drawn[0].args[5] == 0x10000);
        // Unlike the expected answer in each of its bytes, so the check shows that message 17
        // wrote the whole word through the address in x.
        u32 colour = 0x12345678;
        Send(page, 17, s32(W(&colour)));
        CHILD_CHECK_EQ(check, colour, 0x000000FFu);
        Send(page, 1);
        return check.Failures();
    });
}

TEST(MenuPages, MainMenuSelectAndUnnamedMessagesAnswerZero) {
    OnSetup([](fekit::FrontEnd&) {
        ChildChecks check;
        const u32 main = MakePage(D_800E3848, func_800C974C, {0, 1, 2, 3});
        frontend::Page(main).cursor[0] = 2;
        Send(main, 13);
        const auto sounds = WatchedCalls("func_8005CCE0");
        CHILD_CHECK(check, sounds.size() == 1 && sounds[0].args[0] == 25 && sounds[0].args[3] == 32);
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{W(&D_800E3964), 0}}));
        // Back from the main menu leads out of the menu pages: it calls func_800C0810 with state
        // 4.
        Send(main, 14);
        const auto title = WatchedCalls("func_800C0810");
        CHILD_CHECK(check, title.size() == 1 && title[0].args[0] == 4);
        // Messages a page does not name select the framework's defaults.
        using Handler = s32 (*)(u32, u32, s32, s32, s32);
        const Handler kHandlers[] = {func_800C974C, func_800C99F4, func_800C9DE8, func_800CA014,
                                     func_800CA29C, func_800CB62C, func_800CBB68, func_800CBF60};
        // MakePage rewrites this one record for each handler in turn, so no game page is touched
        // by these messages.
        FrontEndPage scratch{};
        for (Handler h : kHandlers) {
            const u32 page = MakePage(scratch, h, {0, 1, 2, 3, 4, 5});
            for (s32 m : {4, 5, 12, 16, 18, 20, 22, 25, 26, 29}) CHILD_CHECK_EQ(check, Send(page, m, 0, 0), 0);
        }
        return check.Failures();
    });
}

// ---- through the real framework ----

using fetest::Press;

TEST(MenuPages, ScriptedPadsLeadFromTheMainMenuToTheClassPage) {
    fekit::Archive a = SetupArchive();
    // The page screen itself runs here, so beyond the previews the archive gets a small backdrop
    // file at entry 120.
    zp2test::FieldFile backdrop;
    backdrop.Str("BACKDROP").Size(64);
    a.Put(120, backdrop);
    fetest::OnFrontEnd(a, [](fekit::FrontEnd&) {
        ChildChecks check;
        Fresh();
        // Requests now reach the real func_800C9138. Without this the framework would stay on the
        // main menu and the waits for the next page could not succeed.
        sPassRequests = true;
        fetest::PageScreen();
        const u32 main = MakePage(D_800E3848, func_800C974C, {0, 1, 2, 3});
        const u32 single = MakePage(D_800E3908, func_800C9DE8, {1, 2, 0});
        const u32 cls = MakePage(D_800E39B8, func_800CA29C, {0, 1, 2});
        S().mode = 1;  // the main menu opens on the single-player entry
        // The start page is named before the first frame runs. That frame opens it, and because
        // the mode is 1 the cursor lands on item 1.
        frontend::Menu().currentPage = main;
        D_800E498C = 1;
        func_80061FB4(W(&D_800E1F30), -1, 1);
        fekit::Frame();
        CHILD_CHECK_EQ(check, frontend::Page(main).cursor[0], 1);
        fekit::Frame(Press(0x8000));
        CHILD_CHECK(check, fetest::Until(single));
        CHILD_CHECK_EQ(check, frontend::Page(single).cursor[0], 0);  // mode 1
        // An empty frame follows each press so that the next one counts as new, and thirty more
        // give the first move time to finish. Two steps to the right lead from item 0, mode 1,
        // past item 1, mode 2, to item 2, mode 0.
        fekit::Frame(Press(0x0100));  // right: on to mode 2's item, then mode 0's
        fekit::Frame();
        for (int i = 0; i < 30; ++i) fekit::Frame();
        fekit::Frame(Press(0x0100));
        fekit::Frame();
        CHILD_CHECK_EQ(check, frontend::Page(single).cursor[0], 2);
        fekit::Frame(Press(0x8000));
        CHILD_CHECK(check, fetest::Until(cls));
        CHILD_CHECK_EQ(check, S().mode, 0);
        // The mode is 0 at this point, which is why back goes to the single-player page and not to
        // the contests.
        fekit::Frame(Press(0x4000));  // back leads to the single-player page
        CHILD_CHECK(check, fetest::Until(single));
        return check.Failures();
    });
}

}  // namespace

