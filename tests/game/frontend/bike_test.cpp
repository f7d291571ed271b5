// The bike selection page, its rating bars and strips, and the bike model
// loader on a real game thread. The handler is sent messages as the framework
// sends them; models, riders, page changes and sounds are recording fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/frontend/bike_select.h"
#include "game/frontend/loader_thread.h"
#include "port/romdata/romdata.h"
#include "port/ultra/mtx.h"
#include "port/ultra/ultra64.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/text_calls.h"
#include "zp2_data.h"

using zp2test::CallArgs;
using zp2test::ChildChecks;
using zp2test::RecordCall;
using zp2test::WatchedCall;
using zp2test::WatchedCalls;

namespace {

// A model load that sets the stop request: at this call (1-based), 0 never.
s32 sStopAtLoad = 0;
// Counts load calls since Fresh; Loaded adds one before comparing, so the first load is number 1
// and a sStopAtLoad of 0 can never match.
s32 sLoads = 0;
// Model loads that give nothing.
bool sModelsFail = false;
// The loader's waits on the test's ticks before its first load.
s32 sLoaderWaits = 0;
// Must point at a created queue before sLoaderWaits is set above 0, because the first load then
// receives from it.
OSMesgQueue* sTicks = nullptr;

// Common tail of the load fakes. The call is recorded before anything else, so a load that blocks,
// raises the stop or yields nothing still appears in Loads(). The stop is raised inside the load,
// which then completes and returns its model; the loader can notice it only afterwards.
u32 Loaded(const char* what, s32 n, u32 model) {
    RecordCall(what, CallArgs(n));
    if (sLoaderWaits > 0) {
        // The counter itself runs down to 0 here, so the waits happen within one load and later
        // loads go straight through.
        for (; sLoaderWaits > 0; --sLoaderWaits) {
            // Blocks the loader's thread until a tick arrives. The record after it therefore marks
            // the moment the loader ran again, which is what the close test puts in order.
            func_8007CD08(GameWord(sTicks), 0, 1);
            RecordCall("loader woke", {});
        }
    }
    if (++sLoads == sStopAtLoad) D_800E46A0 = 1;
    return sModelsFail ? 0 : model;
}

}  // namespace

extern "C" {

// The two model fakes answer from different ranges, so a value in a table tells both which loader
// filled it and for which index: 0x1003 is model 3, 0x2003 is vehicle 3.
u32 func_8004E6C8(s32 n) { return Loaded("func_8004E6C8", n, 0x1000 + u32(n)); }
u32 func_8004E6F4(s32 n) { return Loaded("func_8004E6F4", n, 0x2000 + u32(n)); }
void func_800AE368(s32 n) { Loaded("func_800AE368", n, 0); }
u32 __real_func_80063B0C(u32 n);
// With the linker's wrap option, calls to func_80063B0C arrive here and __real_func_80063B0C
// reaches the wrapped function. Entries really do load from the test archive, so the handles that
// the page and the loader keep are genuine ones.
u32 __wrap_func_80063B0C(u32 n) {
    RecordCall("func_80063B0C", CallArgs(n));
    // Entries from 300 up are the bikes' animations as Tables and BikeArchive number them. Taking
    // 300 off records the bike instead, so entry 305 shows as "animation 5". Lower entries are the
    // page's own and do not count as loads.
    if (n >= 300) {
        Loaded("animation", s32(n) - 300, 0);
        return sModelsFail ? 0 : __real_func_80063B0C(n);
    }
    return __real_func_80063B0C(n);
}

}  // extern "C"

ZP2_TEXT_CALLS()
ZP2_FAKE(void, func_80065370, (u32 list, s32 z), (list, z))
// Text n of the bank: an address of its own, never read (the layout is watched).
extern "C" u32 func_80061894(s32 n) { return 0x7000u + u32(n); }
// Page changes are recorded and not carried out, so a test can keep sending messages to the bike
// page after it has asked to leave.
ZP2_FAKE(void, func_800C9138, (u32 page, s32 back), (page, back))
ZP2_FAKE(void, func_800D8100, (s32 text, s32 owner), (text, owner))
ZP2_FAKE(void, func_800DAC0C, (s32 text, s32 focus, s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2),
         (text, focus, r1, g1, b1, r2, g2, b2))
ZP2_FAKE(void, func_800DAD08, (), ())
ZP2_FAKE(void, func_800DF36C, (s32 a, s32 b, s32 c, s32 d), (a, b, c, d))
ZP2_FAKE(void, func_8005FF44, (s32 demo), (demo))
ZP2_FAKE(u32, func_8005CCE0, (s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch), (sound, volume, pan, mix, pitch))
ZP2_FAKE(void, func_8005CE14, (u32 handle), (handle))
ZP2_FAKE(bool, EmitCommand, (u32 w0, u32 w1), (w0, w1))
ZP2_FAKE(void, func_800C3A10, (u32 light), (light))
ZP2_FAKE(void, func_80073368, (u32 list), (list))
ZP2_FAKE(void, func_800733A8, (u32 list), (list))
ZP2_FAKE(void, func_80074E6C, (u32 list, u32 bank, s32 n, s32 x, s32 y, s32 scale), (list, bank, n, x, y, scale))
extern "C" u16 func_800AE614(s32) { return 40; }  // every rider animation's frame count
// Takes the place of the rider's drawing, so the tests can read row, frame and player from the
// recorded call without a posed rider.
ZP2_FAKE(void, func_800AE674, (s32 row, s32 animation, s32 frame, s32 player), (row, animation, frame, player))

namespace {
// The frame's dynamic data: test memory, handed out in order; 0 once full.
u32 sDynamic = 0, sDynamicEnd = 0;
}  // namespace
extern "C" u32 EmitData(u32 bytes) {
    RecordCall("EmitData", CallArgs(bytes));
    // A request that does not fit takes nothing and gives 0, leaving the position as it was.
    // Setting sDynamic to sDynamicEnd makes every request of one byte or more fail, which is how
    // the panel test runs out of room.
    if (sDynamic + bytes > sDynamicEnd) return 0;
    const u32 at = sDynamic;
    sDynamic += bytes;
    // Keeps the game's own position word in step with the fake's, as Fresh also does at the start.
    D_80178690 = sDynamic;
    return at;
}
// The matrix pool and look-at records: test memory handed out in order.
namespace {
u32 sMatrices = 0;
}  // namespace
extern "C" u32 EmitMatrixSlots(s32 n) {
    const u32 base = zp2test::TestWord(0x60000);
    // Each slot takes 128 bytes and the pool is 0x8000 bytes, so 256 slots fit. The end of the
    // pool is where EmitLookAt's record starts, so the limit also keeps matrices from overwriting
    // it. Before Fresh has run the position is 0 and no slots are given.
    if (sMatrices == 0 || sMatrices + 128u * u32(n) > base + 0x8000) return 0;
    const u32 at = sMatrices;
    sMatrices += 128u * u32(n);
    return at;
}
// The same record is handed out on each call, so a later look-at overwrites an earlier one; the
// tests here never compare two of them.
extern "C" u32 EmitLookAt() { return zp2test::TestWord(0x68000); }

namespace {

// Game structures hold 32-bit words where the host has pointers, so addresses are turned into
// words before they are stored, passed or compared.
u32 W(const void* p) { return GameWord(p); }
u32 Page() { return W(&D_800E1794); }
BikeSelectPlayer& Slot(s32 s) { return D_800E4448[s]; }
RaceSetup& RS() { return D_80182EA8.setup; }

// Builds the archive that the front end under test loads from. The seven model entries stand for
// the page's own data, and entries 300 to 312 for one animation per bike, the same numbers Tables
// writes to D_800E1638.
fekit::Archive BikeArchive() {
    fekit::Archive a;
    a.Texts({u"bikes"});
    for (u32 e : {103u, 104u, 139u, 100u, 102u, 140u, 132u}) {
        // Each entry is filled with its own number, so its contents differ from those of the
        // others.
        std::vector<u32> words(160, e);
        a.Put(e, fekit::ModelWords(words));
    }
    for (u32 g = 0; g < 13; ++g) a.Put(300 + g, fekit::ModelWords({g}));
    return a;
}

// Ratings of bike g: (g + i) mod 10; colour rows: start (10 i, 0, 0), end (255, 255, 255).
void Tables() {
    // The ratings wrap at 10 and stay within 0 to 9: bike 3 gets 3, 4, 5, 6, 7 and bike 8 gets 8,
    // 9, 0, 1, 2. The tests work out their expected values from this pattern.
    for (s32 g = 0; g < 13; ++g)
        for (s32 i = 0; i < 5; ++i) D_800DFF80[g * 5 + i] = (g + i) % 10;
    for (s32 i = 0; i < 5; ++i) {
        const u8 row[6] = {u8(10 * i), 0, 0, 255, 255, 255};
        std::copy(row, row + 6, &D_800E1618[6 * i]);
        // Strips from a red that never comes near their grey.
        const u8 strip[6] = {200, 0, 0, 255, 0, 0};
        std::copy(strip, strip + 6, &D_800E15F8[6 * i]);
    }
    // Maps a bike to its archive entry. The numbers must stay at 300 and above, or
    // __wrap_func_80063B0C would not recognise the loads as animations.
    for (s32 g = 0; g < 13; ++g) D_800E1638[g] = s16(300 + g);
    // One row per slot of each layout table: row k holds k + 1 in every float.
    for (f32* t : {D_800E00A0, D_800E00C8, D_800E0118, D_800E0168, D_800E01E0, D_800E0258, D_800E02D0}) {
        // Row counts follow the size of each table at ten floats a row; a larger count would write
        // into the table that comes next.
        const s32 rows = t == D_800E00A0 ? 1 : t == D_800E02D0 ? 4 : (t == D_800E00C8 || t == D_800E0118) ? 2 : 3;
        // Different bases make the alternative layouts distinguishable. Float k of row r is base +
        // (r + 1) + 0.1 k, so a target of 21.3 can only be float 3 of the first row of D_800E0118,
        // while a base of 0 gives 1.3.
        const f32 base = t == D_800E0118 ? 20.0f : t == D_800E01E0 ? 30.0f : t == D_800E0258 ? 40.0f : 0.0f;
        for (s32 r = 0; r < rows; ++r)
            for (s32 k = 0; k < 10; ++k) t[10 * r + k] = base + f32(r + 1) + 0.1f * f32(k);
    }
}

// Puts the game's variables and the fakes back to one known start: one human, room for four, mode
// 0, nothing loaded. It neither closes the page nor waits for the loader, so a test that has
// opened the page must call LoaderDone and Send(1) before calling this again.
void Fresh() {
    sStopAtLoad = sLoads = 0;
    sModelsFail = false;
    sLoaderWaits = 0;
    Tables();
    std::memset(D_800E4448, 0, sizeof D_800E4448);
    std::fill(std::begin(D_801822E0), std::end(D_801822E0), 0u);
    std::fill(std::begin(D_80182280), std::end(D_80182280), u8(0));
    std::fill(std::begin(D_80181FD0), std::end(D_80181FD0), 0u);
    std::fill(std::begin(D_80181F00), std::end(D_80181F00), u8(0));
    D_80092B8C = 0;
    // No slot has the controls page open; pressing R stores the slot's number here.
    D_80092CC4 = -1;
    D_800E0084 = 0;
    D_800E4A9C = 0;
    D_800E1F78 = 1.0f;
    // Gives the heap position a fixed start, so the close test can move it and see it put back.
    D_80090CF8 = GameWord(zp2_n64_to_pc(0x80200000));
    SavedRecord& r = D_80182EA8;
    r.twoPlayerSplit = r.threePlayerLayout = 0;
    std::fill(std::begin(r.leagueWords), std::end(r.leagueWords), 0);
    std::fill(std::begin(r.secondRiders), std::end(r.secondRiders), 0);
    r.tournamentVariant = 0;
    RS().mode = 0;
    RS().humans = 1;
    RS().minHumans = 1;
    RS().maxHumans = 4;
    // Human i sits at port i with bike i chosen, so by default the slots differ in both. The
    // set-up's players are words pointing at these records, and a joined slot's profile is
    // expected to equal one of them.
    for (s32 i = 0; i < 4; ++i) {
        r.humans[i] = {};
        r.humans[i].port = i;
        r.humans[i].model = i;
        RS().players[i] = W(&r.humans[i]);
    }
    FrontEndPage& p = D_800E1794;
    p = {};
    // Thirteen bikes twice over: choices 13 to 25 name the same bikes as 0 to 12 with the second
    // rider, so choice mod 13 is the bike.
    p.count = 26;
    for (MenuInput& m : D_801820D8) m = {};
    frontend::Menu().queuedPage = 0;
    std::fill(std::begin(frontend::Menu().history), std::end(frontend::Menu().history), 0u);
    // The page that going back must lead to; the back test looks for this address in the recorded
    // page change.
    frontend::Menu().history[0] = W(&D_800E3A44);
    sDynamic = zp2test::TestWord(0x40000);
    sDynamicEnd = sDynamic + 0x10000;
    D_80178690 = sDynamic;
    sMatrices = zp2test::TestWord(0x60000);
    // Comes last so that calls made while setting up are not counted by the test that follows.
    zp2test::ClearWatchedCalls();
}

// Runs a test body on a game thread with a front end alive around it. Fresh runs after the front
// end is built, so its values are the ones the body starts from. The body's return value becomes
// the exit code, which is why bodies return their failure count, and a failure prints the run's
// captured output.
void OnGame(const std::function<int()>& body) {
    auto r = zp2test::RunGameThread([&] {
        fekit::FrontEnd fe(BikeArchive());
        Fresh();
        return body();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
}

// Calls the page's handler directly. As used below, 0 opens the page and starts the loader, 1
// closes it, 2 updates it, 4 to 11 and 19 draw or prepare drawing, 12 handles buttons, 13
// confirms, 14 goes back and 24 asks whether a choice is unavailable. The meaning of x and index
// depends on the message.
s32 Send(s32 message, s32 x = 0, s32 index = 0) { return func_800BA608(W(D_801820D8), Page(), message, x, index); }
// Releases all controllers before pressing one, so at most one slot has buttons down. The press is
// not used up by an update: it stays until the next Press, and Press(0, 0) lets everything go.
void Press(s32 slot, u32 buttons) {
    for (MenuInput& m : D_801820D8) m.pressed = m.held = 0;
    D_801820D8[slot].pressed = D_801820D8[slot].held = buttons;
}
size_t Count(const char* name) { return WatchedCalls(name).size(); }
// Lets the loader run to its end, as the transition thread's waits would.
void LoaderDone() { frontend::LoaderWait(D_800E469C); }
// Reduces the call log to the loads, in the order they were asked for, as text such as "rider 5".
// Page entries and other recorded calls are left out, so sizes and positions can be compared
// exactly.
std::vector<std::string> Loads() {
    std::vector<std::string> out;
    for (const WatchedCall& c : WatchedCalls()) {
        const char* kind = c.name == "func_8004E6C8"   ? "model"
                           : c.name == "func_8004E6F4" ? "vehicle"
                           : c.name == "func_800AE368" ? "rider"
                           : c.name == "animation"     ? "animation"
                                                       : nullptr;
        if (kind != nullptr) out.push_back(std::string(kind) + " " + std::to_string(c.args[0]));
    }
    return out;
}
// A slot counts as joined while its profile word is not 0, which includes a panel that is still
// shrinking away.
size_t Joined() {
    size_t n = 0;
    for (const BikeSelectPlayer& s : D_800E4448) n += s.profile != 0;
    return n;
}

// ---- the loader ----

TEST(BikeLoader, ChosenBikesFirstOneAssetAPassThenEveryBike) {
    OnGame([] {
        ChildChecks check;
        RS().humans = 2;
        D_80182EA8.humans[0].model = 5;
        D_80182EA8.humans[1].model = 13 + 2;  // the second thirteen: bike 2
        // Bike 0's model and rider are marked as present before the page opens. The word equals
        // what the fake would return for bike 0, so the check of the whole table below holds for
        // it as well.
        D_801822E0[0] = 0x1000;                // the front end's own load
        D_80182280[0] = 1;
        Send(0);
        LoaderDone();
        const auto loads = Loads();
        // The second player's choice 15 cannot be had: it became bike 2.
        CHILD_CHECK(check, loads.size() >= 6);
        // The second player's bike is loaded ahead of the first player's, and each bike is
        // finished, model, rider, then animation, before the next begins.
        const std::vector<std::string> head(loads.begin(), loads.begin() + 6);
        CHILD_CHECK(check, head == (std::vector<std::string>{"model 2", "rider 2", "animation 2", "model 5", "rider 5",
                                                             "animation 5"}));
        // Then every bike in order; what is there is not loaded again.
        CHILD_CHECK(check, loads.size() == 13 * 3 - 2);
        // Bike 0 lacks just its animation, so that is the seventh load, and bike 1 follows from
        // its model. The total is 39 items less the two already there: 37.
        CHILD_CHECK(check, loads[6] == "animation 0" && loads[7] == "model 1");
        // D_800E469C is 1 once the loader has ended; it is the same word that LoaderDone waits on.
        CHILD_CHECK_EQ(check, D_800E469C, 1);
        for (s32 g = 0; g < 13; ++g) {
            CHILD_CHECK_EQ(check, D_801822E0[g], 0x1000 + g);
            CHILD_CHECK_EQ(check, D_80182280[g], 1);
            CHILD_CHECK(check, D_800E4678[g] != 0);
        }
        Send(1);
        return check.Failures();
    });
}

TEST(BikeLoader, AStopIsSeenBeforeTheNextLoad) {
    OnGame([] {
        // The stop is raised while the fourth load runs. That load still counts and finishes, and
        // a fifth would mean the loader did not look at the request between items.
        sStopAtLoad = 4;
        Send(0);
        LoaderDone();
        CHILD_EXPECT_EQ(Loads().size(), 4);
        CHILD_EXPECT_EQ(D_800E469C, 1);
        Send(1);
        return 0;
    });
}

TEST(BikeLoader, OneAssetAPassWithShipsAndArenaVehiclesToo) {
    OnGame([] {
        ChildChecks check;
        // Each case stops the loader within its first load, so the log holds exactly one item and
        // shows both what comes first and that a pass does not go on to a second asset.
        struct Case {
            const char* name;
            s32 mode;
            u32 cheat;
            const char* first;
        };
        const Case kCases[] = {{"arena vehicles", 5, 0, "vehicle 0"}, {"ships", 0, 0x400, "model 14"}};
        for (const Case& c : kCases) {
            check.Case(c.name);
            Fresh();
            RS().mode = c.mode;
            D_80092B8C = c.cheat;
            // Set after Fresh, which clears it, and before Send(0), which starts the loader.
            sStopAtLoad = 1;
            Send(0);
            LoaderDone();
            CHILD_CHECK(check, Loads() == (std::vector<std::string>{c.first}));
            Send(1);
        }
        return check.Failures();
    });
}

TEST(BikeLoader, ShipsAndTheSecondVehicleSet) {
    OnGame([] {
        ChildChecks check;
        check.Case("ships");
        // Bit 0x400 replaces the bikes' models by one ship model, number 14, for every choice. The
        // loader then has 1 model, 13 riders and 13 animations to fetch, 27 in all, even with two
        // humans.
        D_80092B8C = 0x400;
        RS().humans = 2;
        Send(0);
        LoaderDone();
        const auto ships = Loads();
        CHILD_CHECK_EQ(check, std::count(ships.begin(), ships.end(), "model 14"), 1);
        CHILD_CHECK_EQ(check, ships.size(), 1 + 13 + 13);
        // The ship is kept in a word of its own while the bike table stays empty; closing the page
        // clears that word again.
        CHILD_CHECK_EQ(check, D_800E4698, 0x1000 + 14);
        CHILD_CHECK_EQ(check, D_801822E0[0], 0);
        Send(1);
        CHILD_CHECK_EQ(check, D_800E4698, 0);

        check.Case("arena vehicles");
        Fresh();
        RS().mode = 5;
        Send(0);
        LoaderDone();
        const auto arena = Loads();
        CHILD_CHECK(check, arena.size() == 39 && arena[0] == "vehicle 0");
        // Mode 5 fills the upper thirteen entries from the vehicle loader. The lower thirteen
        // belong to the ordinary models and must remain 0.
        for (s32 g = 0; g < 13; ++g) CHILD_CHECK_EQ(check, D_801822E0[13 + g], 0x2000 + g);
        CHILD_CHECK_EQ(check, D_801822E0[0], 0);
        CHILD_CHECK_EQ(check, D_800E466C[4] != 0, true);
        CHILD_CHECK_EQ(check, frontend::Page(Page()).heading, 125);
        Send(1);
        return check.Failures();
    });
}

TEST(BikeLoader, ALoadThatGivesNothingIsNotAskedForAgain) {
    OnGame([] {
        // Failed loads leave their table entries at 0, exactly as if they had not been tried. The
        // loader therefore has to remember what it asked for, or it would pick the same item on
        // every pass and LoaderDone would not return.
        sModelsFail = true;
        Send(0);
        LoaderDone();
        // Each of the 39 items asked for once, then the loader ends.
        CHILD_EXPECT_EQ(Loads().size(), 39);
        CHILD_EXPECT_EQ(D_800E469C, 1);
        Send(1);
        return 0;
    });
}

// A ticker below the loader's priority wakes it once it waits.
OSMesgQueue* sTickQueue = nullptr;
// Posts two ticks, one for each wait set in sLoaderWaits. Each is recorded before it is posted, so
// the log shows whether the loader woke straight after the post or only once the ticker had gone
// on.
void Ticker(u32) {
    for (s32 i = 0; i < 2; ++i) {
        RecordCall("tick", CallArgs(i));
        func_8007CE48(GameWord(sTickQueue), 1, 0);
    }
    func_8007C848(0);
}

TEST(BikeLoader, CloseWaitsForTheLoaderAndRestoresSlotsAndHeap) {
    OnGame([] {
        // Both names refer to one queue: the ticker posts to it and the loader, inside Loaded,
        // receives from it.
        sTickQueue = sTicks = GamePtr<OSMesgQueue>(zp2test::TestWord(0x20000));
        func_8007BCD8(GameWord(sTicks), zp2test::TestWord(0x20040), 4);
        // D_80181FD0 holds the model slots that were in use before this page. The recognisable
        // values must turn up in D_801822E0 once the page has closed.
        for (s32 i = 0; i < 26; ++i) D_80181FD0[i] = u32(0x5000 + i);
        Send(0);
        // Set after opening and still in time, since the loader makes its first load only when
        // this thread waits, which happens inside Send(1).
        sLoaderWaits = 2;
        sStopAtLoad = 1;  // leaving sets the stop while the first load runs
        func_8007BD08(zp2test::TestWord(0x21000), 9, GameWord(reinterpret_cast<const void*>(&Ticker)), 0, 0, 5);
        func_8007D0E8(zp2test::TestWord(0x21000));
        const u32 top = D_800E4694;
        // Moves the heap position on as if memory had been taken since the page opened; closing
        // must return it to the mark in D_800E4694.
        D_80090CF8 += 0x100;
        Send(1);
        RecordCall("closed", {});
        std::vector<std::string> order;
        for (const WatchedCall& c : WatchedCalls())
            if (c.name == "tick" || c.name == "loader woke" || c.name == "closed") order.push_back(c.name);
        // Each wake follows its own tick directly because the loader outranks the ticker and runs
        // as soon as the message is posted. "closed" comes last, which shows that Send(1) did not
        // return while a load was still going on.
        CHILD_EXPECT(order == (std::vector<std::string>{"tick", "loader woke", "tick", "loader woke", "closed"}));
        // The load in progress completed; none after the stop.
        CHILD_EXPECT_EQ(Loads().size(), 1);
        CHILD_EXPECT_EQ(D_800E469C, 1);
        for (s32 i = 0; i < 26; ++i) CHILD_EXPECT_EQ(D_801822E0[i], 0x5000 + i);
        CHILD_EXPECT_EQ(D_80090CF8, top);
        // The page's archive handles must be zeroed too, so that none is left pointing at heap
        // space that has been given back.
        for (u16 h : D_800E466C) CHILD_EXPECT_EQ(h, 0);
        return 0;
    });
}

// ---- strips, bars and ratings ----

u16 Texel(const u8* at) { return u16(at[0] << 8 | at[1]); }

// Draws one rating strip of 256 texels, two bytes each, and counts the ones left plain. Rating 5
// gives v = 141, then 114 x 114 / 255 = 50, so m = 205 texels are coloured and 51 stay grey. Each
// division drops its fraction; rounding would move the edge.
TEST(BikeRatings, StripsFillByTheRating) {
    OnGame([] {
        ChildChecks check;
        struct Case {
            s32 rating;
            s32 filled;
        };
        // m = 255 - (255 - v)^2 / 255 with v = rating x 255 / 9.
        const Case kCases[] = {{0, 0}, {1, 53}, {5, 205}, {9, 255}};
        D_80092B5C = 1000;  // the highlight far off: s = 4000 mod 384 - 64 = 96
        for (const Case& c : kCases) {
            check.Case("rating " + std::to_string(c.rating));
            D_800DFF80[0] = c.rating;
            u8 strip[512];
            std::memset(strip, 0xAA, sizeof strip);
            // The arguments are the target, the rating's row, the choice and the information
            // view's fade. At 255 the strip has its full colours.
            func_800B9C88(W(strip), 0, 13, 255);  // choice 13: bike 0's ratings
            // Texels past m are the plain grey 64 at full alpha.
            const u16 grey = u16((64 >> 3) << 11 | (64 >> 3) << 6 | (64 >> 3) << 1 | 1);
            // Counting grey texels is enough to find m, because Tables gives the strips a red of
            // 200 to 255 that can never match the grey.
            s32 plain = 0;
            for (s32 k = 0; k < 256; ++k) plain += Texel(strip + 2 * k) == grey;
            CHILD_CHECK_EQ(check, plain, 256 - c.filled);
            if (c.filled > 0) CHILD_CHECK(check, Texel(strip) != grey);
        }
        check.Case("fully tinted at alpha 0");
        u8 strip[512];
        // At fade 0 the rating has no say and all 256 texels take the panel's tint. With 128, 160
        // and 255 cut to five bits each and the alpha bit set, that texel is 0x853F.
        func_800B9C88(W(strip), 0, 0, 0);
        const u16 tint = u16((0x80 >> 3) << 11 | (0xA0 >> 3) << 6 | (0xFF >> 3) << 1 | 1);
        for (s32 k = 0; k < 256; ++k) CHILD_CHECK_EQ(check, Texel(strip + 2 * k), tint);
        return check.Failures();
    });
}

// The page's texture block: the bars' offset word at +12.
u32 TextureBlock(s32 offset, u32 size) {
    // Makes a new block, installs it as the page's first handle and fills it with 0xAA, so that a
    // byte the drawing touches stands out. The offset word goes in after the fill, which would
    // otherwise wipe it. Blocks from earlier calls are not released.
    const u16 h = u16(func_80063730(size));
    D_800E1794.handles[0] = h;
    const u32 b = func_800639B0(h);
    std::memset(GamePtr<void>(b), 0xAA, size);
    GameStore32(b + 12, u32(offset));
    return b;
}

TEST(BikeRatings, BarsAreGradientsThenGreyAndStayInsideTheirTexture) {
    OnGame([] {
        ChildChecks check;
        check.Case("d = 0.5");
        const u32 b = TextureBlock(0, 600);
        // Four bars at one half and the last one full, so that a single drawing checks both a
        // partial bar and the end of the range.
        std::fill(std::begin(D_800E4658), std::end(D_800E4658), 0.5f);
        D_800E4658[4] = 1.0f;
        func_800BA184(Page());
        // The bars begin 200 bytes after the block's offset. Each is 32 texels, 64 bytes, so five
        // of them end at byte 520.
        const u8* bar = GamePtr<u8>(b + 200);
        // k = 0 at the highest address: n = truncate(31 x 0.5 + 0.25) = 15.
        s32 gradient = 0;
        // Counts from the right-hand end, where k = 0 lies at the highest address. 0x1142 is the
        // texel of the unfilled part, so what differs from it is gradient: 31 x 0.5 + 0.25 = 15.75
        // is cut to 15, and k = 15 is already grey.
        for (s32 k = 0; k < 32; ++k)
            if (Texel(bar + 2 * (31 - k)) != 0x1142) ++gradient;
        CHILD_CHECK_EQ(check, gradient, 15);
        // Bar 0 starts from black, and the lone 1 is the alpha bit.
        CHILD_CHECK_EQ(check, Texel(bar + 2 * 31), 1);  // k = 0: the start colour (0, 0, 0)
        CHILD_CHECK_EQ(check, Texel(bar + 2 * (31 - 15)), 0x1142);
        const u8* last = GamePtr<u8>(b + 200 + 64 * 4);
        // A full bar gives 31.25, cut to 31, so k = 0 to 30 are gradient and the lowest texel is
        // not part of the check.
        for (s32 k = 0; k < 31; ++k) CHILD_CHECK(check, Texel(last + 2 * (31 - k)) != 0x1142);
        // The bytes just before and just after the five bars must keep their fill.
        CHILD_CHECK_EQ(check, GamePtr<u8>(b)[199], 0xAA);
        CHILD_CHECK_EQ(check, GamePtr<u8>(b)[200 + 320], 0xAA);

        struct Outside {
            const char* name;
            s32 offset;
            u32 size;
        };
        // With 520 bytes needed from the offset on, 100 would end at 620 in a block of 600. An
        // offset of -201 puts the first bar at byte -1, one byte in front of the block, so the
        // lower bound is tested as closely as it can be.
        const Outside kOutside[] = {{"past the block", 100, 600}, {"before the block", -201, 600},
                                    {"a block too small for its word", 0, 8}};
        zp2test::LogCapture log;
        for (const Outside& o : kOutside) {
            check.Case(o.name);
            // At least 16 bytes are allocated, since TextureBlock itself stores the offset word in
            // bytes 12 to 15.
            const u32 t = TextureBlock(o.offset, std::max<u32>(o.size, 16));
            func_800BA184(Page());
            s32 touched = 0;
            // The first 16 bytes are skipped because the test wrote the offset word there; past
            // them any change means a bar was drawn.
            for (u32 i = 16; i < std::max<u32>(o.size, 16); ++i) touched += GamePtr<u8>(t)[i] != 0xAA;
            CHILD_CHECK_EQ(check, touched, 0);
        }
        const std::string line = "[zp2] bike page: rating bars outside their texture\n";
        // Three refused drawings leave one line in the log: the message is given once, not on each
        // frame that the bars cannot be drawn.
        CHILD_CHECK(check, log.Text() == line);
        check.Case("the last offset that fits");
        // 80 + 520 is exactly 600, so this is the largest offset that may be drawn. The texel
        // checked below lies at bytes 598 and 599, the last two of the block.
        const u32 fits = TextureBlock(80, 600);
        func_800BA184(Page());
        CHILD_CHECK(check, Texel(GamePtr<u8>(fits + 80 + 200 + 64 * 4 + 62)) != 0xAAAA);
        return check.Failures();
    });
}

// A displayed rating moves a tenth of the way to its target and then up to 0.01 more. From 1
// towards 0 that is 0.9, then 0.89. From 0.5 towards 0.505 the tenth gives 0.5005, and since less
// than 0.01 remains the value lands on the target instead of passing it.
TEST(BikeRatings, DisplayedRatingsEaseThenStepAtMostAHundredth) {
    struct Case {
        float d, r, want;
    };
    const Case kCases[] = {
        {0.0f, 1.0f, 0.11f},   // 0.1, then 0.01 more
        {1.0f, 0.0f, 0.89f},
        {0.5f, 0.505f, 0.505f},  // never past r
        {0.6f, 0.6f, 0.6f},
    };
    OnGame([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(std::to_string(c.d) + " towards " + std::to_string(c.r));
            CHILD_CHECK_NEAR(check, bikes::Approach(c.d, c.r), c.want, 1e-6f);
        }
        check.Case("through the update");
        Send(0);
        D_800E1794.cursor[0] = 13 + 3;  // bike 3: ratings 3, 4, 5, 6, 7
        // Cleared after opening, so the single update below starts from 0 whatever the page put
        // there. For rating 3 the target is 3 / 9, and one step gives 0.0333 + 0.01 = 0.0433.
        std::fill(std::begin(D_800E4658), std::end(D_800E4658), 0.0f);
        Send(2, 0);
        for (s32 i = 0; i < 5; ++i) CHILD_CHECK_NEAR(check, D_800E4658[i], 0.1f * f32(3 + i) / 9.0f + 0.01f, 1e-6f);
        LoaderDone();
        Send(1);
        return check.Failures();
    });
}

// ---- availability ----

TEST(BikePage, AvailabilityByModeProgressAndSecondRiders) {
    // Covers the three ways a choice opens. Choices 0 to 9 need nothing, 10 to 12 each need their
    // own progress word and a mode that allows them, and from 13 up the second rider of bike
    // choice - 13 counts. Bike 2's second rider opens 15 even with no progress at all, and 26 is
    // the first number past the list.
    struct Case {
        const char* name;
        s32 mode, variant;
        s32 progress[3];
        s32 secondRider;  // bike 2's
        s32 choice;
        s32 unavailable;
    };
    const Case kCases[] = {
        {"0 to 9 always", 5, 3, {0, 0, 0}, 0, 9, 0},
        {"10 needs the first progress", 0, 0, {0, 1, 1}, 0, 10, 1},
        {"10 with it", 0, 0, {1, 0, 0}, 0, 10, 0},
        {"12 with the third", 0, 0, {0, 0, 1}, 0, 12, 0},
        {"arena: 10 to 12 closed", 5, 0, {1, 1, 1}, 0, 11, 1},
        {"tournament variant 3: closed", 11, 3, {1, 1, 1}, 0, 12, 1},
        {"tournament variant 2: open", 11, 2, {1, 1, 1}, 0, 12, 0},
        {"15 needs bike 2's second rider", 0, 0, {1, 1, 1}, 0, 15, 1},
        {"15 with it", 0, 0, {0, 0, 0}, 1, 15, 0},
        {"out of range", 0, 0, {1, 1, 1}, 1, 26, 1},
    };
    OnGame([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            RS().mode = c.mode;
            D_80182EA8.tournamentVariant = c.variant;
            std::copy(c.progress, c.progress + 3, D_80182EA8.leagueWords);
            D_80182EA8.secondRiders[2] = c.secondRider;
            // The answer is 1 for unavailable, the reverse of what a test of availability might
            // suggest.
            CHILD_CHECK_EQ(check, Send(24, c.choice), c.unavailable);
        }
        check.Case("a stored choice that cannot be had");
        RS().mode = 0;
        std::fill(std::begin(D_80182EA8.leagueWords), std::end(D_80182EA8.leagueWords), 0);
        std::fill(std::begin(D_80182EA8.secondRiders), std::end(D_80182EA8.secondRiders), 0);
        D_80182EA8.secondRiders[5] = 1;
        // An unavailable stored choice falls back to the same bike with its first rider, and to
        // bike 0 if that is closed too: 17 becomes 4, while 11 mod 13 is still 11 and becomes 0.
        // Choice 18 stays, as bike 5's second rider is set above.
        D_80182EA8.humans[0].model = 13 + 4;  // unavailable, bike 4 is open
        D_80182EA8.humans[1].model = 11;      // unavailable, 11 mod 13 too: 0
        D_80182EA8.humans[2].model = 13 + 5;  // available
        Send(0);
        CHILD_CHECK_EQ(check, D_800E1794.cursor[0], 4);
        CHILD_CHECK_EQ(check, D_800E1794.cursor[1], 0);
        CHILD_CHECK_EQ(check, D_800E1794.cursor[2], 18);
        // The replacement is written back to the player's record, not just to the cursor, so the
        // record no longer names a bike that cannot be had. This holds here for a player beyond
        // the one human set up.
        CHILD_CHECK_EQ(check, D_80182EA8.humans[1].model, 0);
        LoaderDone();
        Send(1);
        return check.Failures();
    });
}

// ---- joining, leaving, starting ----

TEST(BikePage, JoiningByControllerWithinTheSetUp) {
    OnGame([] {
        ChildChecks check;
        check.Case("maximum 1: a second controller's A does nothing");
        RS().maxHumans = 1;
        Send(0);
        // 0x8000 is the controller's A button, and further down 0x1000 is Start; either can join a
        // player.
        Press(1, 0x8000);
        Send(2, 1);
        CHILD_CHECK_EQ(check, Joined(), 1);
        CHILD_CHECK(check, Slot(1).profile == 0);

        check.Case("room for four: it joins with its sound");
        // The button is still down from above, so raising the maximum is the one change that lets
        // the same update succeed.
        RS().maxHumans = 4;
        zp2test::ClearWatchedCalls();
        Send(2, 1);
        CHILD_CHECK_EQ(check, Joined(), 2);
        CHILD_CHECK_EQ(check, Slot(1).profile, W(&D_80182EA8.humans[1]));
        const auto s = WatchedCalls("func_8005CCE0");
        CHILD_CHECK(check, s.size() == 1 && s[0].args[0] == 14 && s[0].args[1] == 50000);
        // D_800E462C is set once more than one player is in, which other messages use to choose
        // between single and shared views.
        CHILD_CHECK_EQ(check, D_800E462C, 1);
        // A newly joined panel grows from nothing.
        CHILD_CHECK(check, Slot(1).place[7] > 0.0f && Slot(1).place[7] < 0.1f);

        check.Case("the profile route joins by ports");
        LoaderDone();
        Send(1);
        Fresh();
        // With D_800E0084 set, the players were settled on an earlier page. Slots are then picked
        // by port and not by order, so humans at ports 2 and 3 take slots 2 and 3 and leave the
        // first two empty.
        D_800E0084 = 1;
        RS().humans = 2;
        D_80182EA8.humans[0].port = 2;
        D_80182EA8.humans[1].port = 3;
        Send(0);
        CHILD_CHECK(check, Slot(0).profile == 0 && Slot(1).profile == 0);
        CHILD_CHECK_EQ(check, Slot(2).profile, W(&D_80182EA8.humans[0]));
        CHILD_CHECK_EQ(check, Slot(3).profile, W(&D_80182EA8.humans[1]));
        Press(0, 0x8000);
        Send(2, 1);
        CHILD_CHECK_EQ(check, Joined(), 2);  // no late joining on this route

        check.Case("contest: only slot 1 joins late");
        LoaderDone();
        Send(1);
        Fresh();
        // In mode 7 a Start from slot 2 is ignored though there is room for four, while slot 1's
        // is accepted. The order matters, as the first press shows the count unchanged before the
        // second raises it.
        RS().mode = 7;
        Send(0);
        Press(2, 0x1000);
        Send(2, 1);
        CHILD_CHECK_EQ(check, Joined(), 1);
        Press(1, 0x1000);
        Send(2, 1);
        CHILD_CHECK_EQ(check, Joined(), 2);
        check.Case("contest: slot 0 cannot drop out");
        // Two players are in, yet back from slot 0 leaves the whole page instead of dropping that
        // player.
        Send(14, 0, 0);
        CHILD_CHECK(check, Slot(0).leaving == 0);
        CHILD_CHECK_EQ(check, Count("func_800C9138"), 1);  // it leaves the page instead
        LoaderDone();
        Send(1);
        return check.Failures();
    });
}

TEST(BikePage, BackLeavesWithOneSlotAndDropsAnExtraOne) {
    OnGame([] {
        ChildChecks check;
        check.Case("one joined: back leaves with the loader stopped");
        Send(0);
        Send(14, 0, 0);
        const auto pages = WatchedCalls("func_800C9138");
        // The page change goes to the newest history entry set by Fresh, with its second argument
        // marking a step back.
        CHILD_CHECK(check, pages.size() == 1 && pages[0].args[0] == W(&D_800E3A44) && pages[0].args[1] == 1);
        // Leaving raises the loader's stop at once, so that closing later has at most the load in
        // progress to wait for.
        CHILD_CHECK_EQ(check, D_800E46A0, 1);
        // Slot 0 is stored as the one that acted; the test of the R button sees slot 1 there.
        CHILD_CHECK_EQ(check, D_800E4628, 0);

        check.Case("a second player drops out");
        LoaderDone();
        Send(1);
        Fresh();
        Send(0);
        Press(1, 0x8000);
        Send(2, 1);
        zp2test::ClearWatchedCalls();
        Send(14, 0, 1);
        // The player count in D_800E4630 drops immediately, while the slot keeps its profile until
        // its panel has shrunk away.
        CHILD_CHECK(check, Slot(1).leaving == 1 && D_800E4630 == 1);
        CHILD_CHECK(check, WatchedCalls("func_800C9138").empty());
        const auto s = WatchedCalls("func_8005CCE0");
        CHILD_CHECK(check, s.size() == 1 && s[0].args[0] == 15 && s[0].args[1] == 50000 &&
                               s[0].args[4] == zp2test::FloatArg(1.75f));
        // It shrinks away and its slot is freed.
        Press(0, 0);
        // The buttons were released first, since the A still down from joining could act again
        // during these updates. The limit of 200 turns a panel that never goes away into a failed
        // check, not an endless loop.
        for (s32 i = 0; i < 200 && Slot(1).profile != 0; ++i) Send(2, 1);
        CHILD_CHECK(check, Slot(1).profile == 0);

        check.Case("a ready player steps back first");
        // Back is taken in stages: from ready to choosing, and only from there off the page.
        Slot(0).ready = 1;
        zp2test::ClearWatchedCalls();
        Send(14, 0, 0);
        CHILD_CHECK(check, Slot(0).ready == 0 && WatchedCalls("func_800C9138").empty());

        check.Case("the profile route goes back to its page");
        D_800E0084 = 1;
        Send(14, 0, 0);
        CHILD_CHECK(check, WatchedCalls("func_800C9138").size() == 1 &&
                               WatchedCalls("func_800C9138")[0].args[0] == W(&D_800E3F10));
        // The route flag is cleared on the way out, so the next visit joins players in the
        // ordinary way unless the flag is set again.
        CHILD_CHECK_EQ(check, D_800E0084, 0);
        LoaderDone();
        Send(1);
        return check.Failures();
    });
}

TEST(BikePage, TheRaceStartsOnlyWhenEveryJoinedPlayerIsReady) {
    OnGame([] {
        ChildChecks check;
        RS().humans = 2;
        RS().minHumans = 2;
        Send(0);
        check.Case("one of two ready");
        // Message 13 marks a slot ready and starts the race only if no joined slot is still
        // choosing, so the first confirmation must leave func_8005FF44 uncalled.
        Send(13, 0, 0);
        CHILD_CHECK_EQ(check, Count("func_8005FF44"), 0);
        CHILD_CHECK(check, Slot(0).ready == 1);
        check.Case("both ready");
        Send(13, 0, 1);
        const auto list = WatchedCalls("func_800DF36C");
        CHILD_CHECK(check, list.size() == 1 && list[0].args == (std::vector<u64>{1, 1, 0, 0}));
        CHILD_CHECK(check, Count("func_8005FF44") == 1 && WatchedCalls("func_8005FF44")[0].args[0] == 0);
        CHILD_CHECK_EQ(check, D_800E46A0, 1);

        check.Case("R opens the controls for the slot, L steps the split");
        // Both flags are put back by hand because the race start already changed them; otherwise
        // the check on D_800E46A0 after R would pass whatever R did.
        D_800E46A0 = 0;
        Slot(1).ready = 0;
        zp2test::ClearWatchedCalls();
        Press(1, 0x0010);
        // A result of 1 tells the caller that the page used the button. 0x0010 is R and 0x0020,
        // below, is L.
        CHILD_CHECK_EQ(check, Send(12, 0, 1), 1);
        CHILD_CHECK(check, WatchedCalls("func_800C9138").size() == 1 &&
                               WatchedCalls("func_800C9138")[0].args[0] == W(&D_800E1840));
        // The slot that pressed R is kept in two places, as owner of the controls page and as the
        // last slot to act, and the loader is asked to stop because this page is being left.
        CHILD_CHECK(check, D_80092CC4 == 1 && D_800E4628 == 1 && D_800E46A0 == 1);
        D_80092CC4 = -1;
        Press(1, 0x0020);
        CHILD_CHECK_EQ(check, Send(12, 0, 1), 1);
        CHILD_CHECK_EQ(check, D_80182EA8.twoPlayerSplit, 1);
        // L turned the split from 0 to 1 and the layout was renewed at once: 21.0 comes from
        // D_800E0118, whose base is 20.
        CHILD_CHECK_EQ(check, Slot(0).target[0], 21.0f);  // the other two-player table
        LoaderDone();
        Send(1);
        return check.Failures();
    });
}

TEST(BikePage, LayoutByJoinedCountAndSplit) {
    // The number of joined slots picks a table and the split settings pick between the
    // alternatives, told apart by their bases. A minimum of 2 changes the result as well: float 3
    // becomes 0 instead of 1.3, and with one player float 7 is 1.75 and not the 1.7 of the row.
    struct Case {
        const char* name;
        s32 joined, split, three, minimum;
        f32 first;  // the first slot's t0
        f32 t3, t7;
    };
    // Row r of a table holds base + r + 1 + 0.1 k in float k.
    const Case kCases[] = {
        {"one, copied", 1, 0, 0, 1, 1.0f, 1.3f, 1.7f},
        {"one, minimum 2", 1, 0, 0, 2, 1.0f, 0.0f, 1.75f},
        {"two", 2, 0, 0, 1, 1.0f, 1.3f, 1.7f},
        {"two, split", 2, 1, 0, 1, 21.0f, 21.3f, 21.7f},
        {"three (0, 0)", 3, 0, 0, 1, 1.0f, 1.3f, 1.7f},
        {"three (1, 1)", 3, 1, 1, 1, 31.0f, 31.3f, 31.7f},
        {"three (0, 1)", 3, 0, 1, 1, 41.0f, 41.3f, 41.7f},
        {"four, minimum 2", 4, 0, 0, 2, 1.0f, 0.0f, 1.7f},
    };
    OnGame([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            std::memset(D_800E4448, 0, sizeof D_800E4448);
            for (s32 s = 0; s < c.joined; ++s) Slot(s).profile = RS().players[s];
            // The count is set by hand to agree with the profiles just filled in, because no join
            // message ran to do it.
            D_800E4630 = c.joined;
            D_80182EA8.twoPlayerSplit = c.split;
            D_80182EA8.threePlayerLayout = c.three;
            RS().minHumans = c.minimum;
            // The first argument names a newly joined slot, with -1 for none. The second, when 1,
            // puts the panels on their targets straight away instead of letting them glide there.
            func_800B7308(-1, 1);
            CHILD_CHECK_NEAR(check, Slot(0).target[0], c.first, 1e-5f);
            CHILD_CHECK_NEAR(check, Slot(0).target[3], c.t3, 1e-5f);
            CHILD_CHECK_NEAR(check, Slot(0).target[7], c.t7, 1e-5f);
            CHILD_CHECK_NEAR(check, Slot(0).place[0], c.first, 1e-5f);  // snapped
            // The second slot takes the table's next row, one higher in every float.
            if (c.joined > 1) CHILD_CHECK_NEAR(check, Slot(1).target[0], c.first + 1.0f, 1e-5f);
        }
        check.Case("the information view");
        // Turning a panel to its information side replaces parts of the table's row: float 6
        // becomes half a turn, -180, and float 9 becomes -12.
        Slot(0).information = 1;
        func_800B7308(-1, 0);
        CHILD_CHECK(check, Slot(0).target[9] == -12.0f && Slot(0).target[6] == -180.0f);
        CHILD_CHECK_NEAR(check, Slot(0).target[7], Slot(0).target[8], 1e-6f);
        check.Case("a new panel grows from 0.01");
        func_800B7308(2, 0);
        // The new panel's two scales start just above 0, at 0.01, and not at 0 itself; its place
        // starts from 0.
        CHILD_CHECK(check, Slot(2).place[7] == 0.01f && Slot(2).place[8] == 0.01f && Slot(2).place[0] == 0.0f);
        return check.Failures();
    });
}

// ---- the panel's drawing messages ----

struct Segment {
    // One segment setting found in the emitted commands: the segment's number and the address it
    // is pointed at.
    u32 segment, list;
};
// Picks the segment settings out of the recorded commands. The low half of the first word is the
// segment's number times 4, so 0xDB060028 sets segment 10.
std::vector<Segment> Segments() {
    std::vector<Segment> out;
    for (const WatchedCall& c : WatchedCalls("EmitCommand"))
        if ((u32(c.args[0]) & 0xFFFF0000) == 0xDB060000) out.push_back({(u32(c.args[0]) & 0xFFFF) / 4, u32(c.args[1])});
    return out;
}

TEST(BikePanel, SegmentsLoadTheStripsOnlyForAPanelFacingTheViewer) {
    // The panel's colour moves from (128, 160, 255) to the strips' grey of 64 as the information
    // view fades in. At a2 = 102 the red is (128 x 153 + 64 x 102) / 255 = 102, or 0x66, and the
    // other two come to 0x79 and 0xB2. The strips need both a fade above 0 and a panel facing the
    // viewer.
    struct Case {
        const char* name;
        s32 a2, facing;
        bool strips;
        u32 colour;
    };
    // c(x) = (x (255 - a2) + 64 a2) / 255.
    const Case kCases[] = {
        {"information view, facing", 255, 1, true, 0x404040FF},
        {"half way, facing", 102, 1, true, 0x6679B2FF},
        {"facing away", 255, 0, false, 0x404040FF},
        {"no information view", 0, 1, false, 0x80A0FFFF},
    };
    OnGame([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            zp2test::ClearWatchedCalls();
            // Dynamic memory starts over for each case, so that the strips of earlier cases cannot
            // use up the room.
            sDynamic = zp2test::TestWord(0x40000);
            Slot(1).informationFade = c.a2;
            D_800E4AA0[1] = 13 + 3;
            D_800E4AC0 = c.facing;
            Send(11, 0, 1);
            const auto segs = Segments();
            CHILD_CHECK_EQ(check, segs.size(), 6);
            if (segs.size() != 6) continue;
            for (s32 i = 0; i < 6; ++i) CHILD_CHECK_EQ(check, segs[i].segment, 10 + i);
            // Segment 15 holds a short list: set the colour, then end.
            const u32* colour = GamePtr<u32>(segs[5].list);
            CHILD_CHECK(check, colour[0] == 0xFA000000 && colour[1] == c.colour && colour[2] == 0xDF000000);
            if (!c.strips) {
                // Without strips the five strip segments share the colour's list. A model that
                // calls any of the six then still finds a proper list to run.
                for (const Segment& s : segs) CHILD_CHECK_EQ(check, s.list, segs[5].list);
                continue;
            }
            // Each strip list loads a 512-byte strip of the shown choice's rating.
            for (s32 i = 0; i < 5; ++i) {
                // The list sets a 16-bit image 256 texels wide, its width stored less one as 0xFF,
                // and then ends. The second word is the strip's address, compared below with a
                // strip drawn afresh for the same rating, choice and fade.
                const u32* l = GamePtr<u32>(segs[i].list);
                CHILD_CHECK(check, l[0] == 0xFD1000FF && l[2] == 0xDF000000);
                u8 want[512];
                func_800B9C88(W(want), i, 16, c.a2);
                CHILD_CHECK(check, std::memcmp(GamePtr<void>(l[1]), want, 512) == 0);
            }
        }
        check.Case("no room left: nothing half-pointed");
        zp2test::ClearWatchedCalls();
        // With the memory used up EmitData gives 0. No segment may then be set at all, because the
        // model would otherwise run a mixture of new lists and whatever the other segments pointed
        // at before.
        sDynamic = sDynamicEnd;
        Send(11, 0, 1);
        CHILD_CHECK(check, Segments().empty());
        return check.Failures();
    });
}

TEST(BikePanel, ViewFloatsAndTintsForAPanelAtRest) {
    OnGame([] {
        ChildChecks check;
        BikeSelectPlayer& p = Slot(1);
        // Ten different values, so that a float copied to the wrong position in the view shows up.
        for (s32 k = 0; k < 10; ++k) p.place[k] = f32(k + 1);
        p.nameFade = 0;
        D_800E4638[1] = 30.0f;
        D_800E4648[1] = -20.0f;
        D_800E4628 = 0;  // another slot moved: k = 1 for this one
        D_800E4A9C = 0;
        D_800E1F78 = 1.0f;
        D_800E462C = 0;
        D_80173D08 = 250;
        D_800E1654[4].position[0] = 0.0f;
        u32 view[21];
        // The filler marks words that the message must leave alone; the check below finds it
        // unchanged at 2, 4, 9 and 11.
        std::fill(std::begin(view), std::end(view), 0x77u);
        // The address of the block travels in the message's x argument, which is why it is cast to
        // a signed word.
        Send(19, s32(W(view)), 1);
        const f32* v = reinterpret_cast<const f32*>(view);
        const f32 want[14] = {1, 2, 0, 3, 0, -20, 4, 5, 16, 0, 7, 0, 30, 8};
        for (s32 i : {0, 1, 3, 5, 6, 7, 8, 10, 12, 13}) CHILD_CHECK_NEAR(check, v[i], want[i], 1e-5f);
        CHILD_CHECK(check, view[2] == 0x77 && view[4] == 0x77 && view[9] == 0x77 && view[11] == 0x77);
        CHILD_CHECK(check, view[14] == 0x7FF0 && view[15] == 0);
        // a0 = 0: u = 1, so every tint is 1.
        for (s32 i = 16; i < 20; ++i) CHILD_CHECK_NEAR(check, v[i], 1.0f, 1e-6f);
        // The moving light sweeps with the frame counter: 250 x 2 = 500, less 400 is 100, less 200
        // is -100. The result must reach both D_800E0088 and the fifth light's position.
        CHILD_CHECK_EQ(check, D_800E0088, (250 * 2) % 400 - 200);
        CHILD_CHECK(check, D_800E1654[4].position[0] == -100.0f);
        const auto lights = WatchedCalls("func_800C3A10");
        CHILD_CHECK_EQ(check, lights.size(), 5);
        if (lights.size() == 5) CHILD_CHECK_EQ(check, lights[4].args[0], W(&D_800E1654[4]));

        check.Case("name shown: tints dim, several players keep the light still");
        zp2test::ClearWatchedCalls();
        p.nameFade = 255;
        // With several players the fifth light is left out, so four calls remain. The name's fade
        // at 255 brings the tints down to 0.15, 0.05 and 0.35.
        D_800E462C = 1;
        Send(19, s32(W(view)), 1);
        CHILD_CHECK_NEAR(check, v[17], 0.05f, 1e-6f);
        CHILD_CHECK_NEAR(check, v[16], 0.15f, 1e-6f);
        CHILD_CHECK_NEAR(check, v[18], 0.35f, 1e-6f);
        CHILD_CHECK_EQ(check, WatchedCalls("func_800C3A10").size(), 4);

        check.Case("attract state with the light parked");
        D_800E4A9C = 5;
        D_800E1654[4].position[0] = -150.0f;
        Send(19, s32(W(view)), 1);
        // In this state the position is a value far out of the way instead of a point on the
        // sweep.
        CHILD_CHECK_EQ(check, D_800E0088, -0x10000);
        return check.Failures();
    });
}

TEST(BikePanel, RatingIconsShowWithTheInformationView) {
    OnGame([] {
        ChildChecks check;
        Send(0);
        Slot(0).informationFade = 0;
        Send(9, 0, 0);
        CHILD_CHECK(check, WatchedCalls("func_80074E6C").empty());
        Slot(0).informationFade = 200;
        Send(9, 0, 0);
        const auto images = WatchedCalls("func_80074E6C");
        CHILD_CHECK_EQ(check, images.size(), 5);
        // Each row is an image number with its x and y, in drawing order. The images do not come
        // in numerical order, so both the order and the pairing with positions are checked.
        const s32 want[5][3] = {{2, 0, -128}, {3, -110, -32}, {4, 110, -32}, {1, -70, 100}, {0, 70, 100}};
        for (size_t i = 0; i < images.size() && i < 5; ++i) {
            CHILD_CHECK_EQ(check, images[i].args[1], func_800639B0(D_800E466C[3]));
            // Recorded arguments are unsigned, so they are cast back to compare the negative
            // positions.
            for (s32 k = 0; k < 3; ++k) CHILD_CHECK_EQ(check, s32(images[i].args[2 + k]), want[i][k]);
        }
        LoaderDone();
        Send(1);
        return check.Failures();
    });
}

TEST(BikePanel, ThePageOverlaysSlotZerosNamePlate) {
    struct Case {
        const char* name;
        s32 choice;
        f32 p3;
        size_t images;
        s32 image;
        bool secondBank;
    };
    // A = 255 x (3t - 2) x (1 - |p3 - 1.5| x 2/3): full at p3 = 1.5, none at 0.
    const Case kCases[] = {{"a bike's plate", 7, 1.5f, 1, 7, false},
                           {"a second-thirteen plate", 13 + 4, 1.5f, 1, 4, true},
                           {"turned away", 7, 0.0f, 0, 0, false}};
    OnGame([&] {
        ChildChecks check;
        Send(0);
        for (const Case& c : kCases) {
            check.Case(c.name);
            zp2test::ClearWatchedCalls();
            // Message 4 is sent without an index and overlays slot 0, so that is the slot to
            // prepare. The values are set again in each case.
            BikeSelectPlayer& p = Slot(0);
            p.nameFade = 0;
            p.informationFade = 255;
            p.plateAlpha = 255;
            p.plateChoice = c.choice;
            p.place[3] = c.p3;
            Send(4);
            const auto images = WatchedCalls("func_80074E6C");
            CHILD_CHECK_EQ(check, images.size(), c.images);
            if (images.size() != 1) continue;
            // Plates of the second thirteen come from a separate bank and use the bike's number
            // within it: choice 17 is image 4 of handle 5.
            CHILD_CHECK_EQ(check, images[0].args[1], func_800639B0(D_800E466C[c.secondBank ? 5 : 4]));
            CHILD_CHECK_EQ(check, s32(images[0].args[2]), c.image);
            CHILD_CHECK(check, images[0].args[3] == (178 + 90) * 4 && images[0].args[4] == (107 - 61) * 4);
            CHILD_CHECK_EQ(check, images[0].args[5], 0xAAAA);
        }
        check.Case("no plate bank");
        zp2test::ClearWatchedCalls();
        const u16 bank = D_800E466C[4];
        // A missing bank must mean no plate, not a draw from handle 0. The handle is put back
        // afterwards so that the page closes with what it opened.
        D_800E466C[4] = 0;
        Slot(0).plateChoice = 7;
        Slot(0).place[3] = 1.5f;
        Send(4);
        CHILD_CHECK(check, WatchedCalls("func_80074E6C").empty());
        D_800E466C[4] = bank;
        LoaderDone();
        Send(1);
        return check.Failures();
    });
}

// ---- the panel's models, rider and platform ----

constexpr u32 kLoadModelView = 0xDA380003, kCallList = 0xDE000000, kPrimColour = 0xFA000000;

// A bike model record: body and part lists, contact points and radii.
u32 BikeModel(u32 offset, u32 body) {
    const u32 at = zp2test::TestWord(0x50000 + offset);
    VehicleModel& v = *GamePtr<VehicleModel>(at);
    v = {};
    // The record's first three words are its display lists. They are written after the record is
    // cleared, and their values are plain markers that the tests look for among the emitted calls.
    u32* lists = GamePtr<u32>(at);
    lists[0] = body;
    lists[1] = body + 1;
    lists[2] = body + 2;
    // Chosen for easy sums: the middle of the two points is (2, 3, 10) and the mean of the radii 5
    // and 7 is 6.
    const f32 front[3] = {10.0f, 4.0f, 30.0f}, rear[3] = {-6.0f, 2.0f, -10.0f};
    std::copy(front, front + 3, v.frontPoint);
    std::copy(rear, rear + 3, v.rearPoint);
    v.frontRadius = 5.0f;
    v.rearRadius = 7.0f;
    return at;
}

// Gives the display lists that were called, in order. The whole command word is compared, so a
// branch, which sets another bit in it, is not included.
std::vector<u32> Called() {
    std::vector<u32> out;
    for (const WatchedCall& c : WatchedCalls("EmitCommand"))
        if (u32(c.args[0]) == kCallList) out.push_back(u32(c.args[1]));
    return out;
}
bool Has(const std::vector<u32>& v, u32 x) { return std::find(v.begin(), v.end(), x) != v.end(); }

TEST(BikePanel, TheBikeShowsWhenLoadedAndItsRiderOnlyWithItsAnimation) {
    // Bike and rider are decided apart: the bike needs its model, the rider needs both his own
    // model and his animation. Either can appear while the loader is still busy with the other.
    struct Case {
        const char* name;
        s32 choice;
        bool model, rider, animation, ships, arena;
        f32 t;
        bool body, posed;
    };
    const Case kCases[] = {
        {"bike and rider loaded", 3, true, true, true, false, false, 1.0f, true, true},
        {"rider's animation not loaded", 3, true, true, false, false, false, 1.0f, true, false},
        {"rider model not loaded", 3, true, false, true, false, false, 1.0f, true, false},
        {"bike not loaded yet", 3, false, true, true, false, false, 1.0f, false, true},
        {"a second-thirteen choice outside the arena set", 16, true, true, true, false, false, 1.0f, false, true},
        {"the arena set's model", 3, true, true, true, false, true, 1.0f, true, true},
        {"ships: the one ship model", 5, true, true, true, true, false, 1.0f, true, true},
        {"faded out", 3, true, true, true, false, false, 0.0f, false, false},
    };
    OnGame([&] {
        ChildChecks check;
        Send(0);
        for (const Case& c : kCases) {
            check.Case(c.name);
            std::fill(std::begin(D_801822E0), std::end(D_801822E0), 0u);
            D_800E4698 = 0;
            const s32 bike = c.choice % 13;
            const u32 model = c.model ? BikeModel(0, 0x7000) : 0;
            // Each mode reads its model from a different place, so the same record is put where
            // that mode looks and the remaining entries stay 0. Choice 16 without the arena set
            // has its model in entry 3 and still expects no bike.
            if (c.ships) D_800E4698 = model;
            else D_801822E0[(c.arena ? 13 : 0) + bike] = model;
            D_80092B8C = c.ships ? 0x400 : 0;
            RS().mode = c.arena ? 5 : 0;
            D_80182280[bike] = c.rider ? 1 : 0;
            // The animation's handle is saved because a 0 is put in its place for some cases; it
            // goes back at the end of the case. If the loader has not reached this bike yet, one
            // of the page's own handles serves, as the fake rider never reads it.
            const u16 handle = D_800E4678[bike];
            if (!c.animation) D_800E4678[bike] = 0;
            else if (handle == 0) D_800E4678[bike] = D_800E466C[0];
            D_800E4AA0[0] = c.choice;
            D_800E1F78 = c.t;
            Slot(0).nameFade = Slot(0).informationFade = 0;
            D_800E0088 = -0x10000;
            D_80092B5C = 1234;
            for (s32 message : {5, 6}) {
                zp2test::ClearWatchedCalls();
                Send(message, 0, 0);
                const auto lists = Called();
                CHILD_CHECK_EQ(check, Has(lists, 0x7000), c.body);
                CHILD_CHECK_EQ(check, Has(lists, 0x7001) && Has(lists, 0x7002), c.body);
                const bool riderDrawn = c.rider && c.animation && (message == 6 || c.t > 0.0f);
                // At a fade of 0 message 5 draws no rider, but message 6 still does, so the two
                // messages expect different results in the last case.
                CHILD_CHECK_EQ(check, Count("func_800AE674") == 1, riderDrawn && (c.posed || message == 6));
                // Frame (front-end frame / 2) mod 40, in 1/256 frames, uncached.
                for (const WatchedCall& r : WatchedCalls("func_800AE674")) {
                    CHILD_CHECK_EQ(check, s32(r.args[0]), bike);
                    // Frame 1234 halved is 617, and 617 mod 40 is 17, so 17 x 256 = 4352 is
                    // expected. The 40 is the frame count that the fake gives for every animation.
                    CHILD_CHECK_EQ(check, s32(r.args[2]), (D_80092B5C / 2 % 40) * 256);
                    CHILD_CHECK_EQ(check, s32(r.args[3]), -1);
                }
            }
            D_800E4678[bike] = handle;
        }
        D_80092B8C = 0;
        RS().mode = 0;
        LoaderDone();
        Send(1);
        return check.Failures();
    });
}

TEST(BikePanel, TheBikeStandsCentredBetweenItsContactPoints) {
    OnGame([] {
        ChildChecks check;
        Send(0);
        const u32 model = BikeModel(0, 0x7000);
        D_801822E0[2] = model;
        // One record serves both sets, so any difference between the two passes comes from the
        // mode's own offset.
        D_801822E0[13 + 2] = model;
        D_800E4AA0[0] = 2;
        for (s32 mode : {0, 5}) {
            check.Case(mode == 0 ? "first set" : "arena set");
            RS().mode = mode;
            zp2test::ClearWatchedCalls();
            Send(5, 0, 0);
            u32 matrix = 0;
            // The first model matrix sent belongs to the bike; later ones are for other parts and
            // are passed over.
            for (const WatchedCall& c : WatchedCalls("EmitCommand"))
                if (u32(c.args[0]) == kLoadModelView && matrix == 0) matrix = u32(c.args[1]);
            CHILD_CHECK(check, matrix != 0);
            if (matrix == 0) continue;
            // The middle of the contact points, lifted by the mean radius less 6, lands on the set's offset.
            f32 x = 0, y = 0, z = 0;
            // Puts the contact points' middle through the matrix. With a mean radius of 6 the lift
            // is 6 - 6 = 0, so y and z come out at 0 and x shows the set's offset alone, -8 or
            // -12.
            func_8007ABD8(GamePtr<void>(matrix), 2.0f, 3.0f, 10.0f, &x, &y, &z);
            CHILD_CHECK_NEAR(check, x, mode == 0 ? -8.0f : -12.0f, 0.01f);
            CHILD_CHECK_NEAR(check, y, 0.0f, 0.01f);
            CHILD_CHECK_NEAR(check, z, 0.0f, 0.01f);
            // One unit along x is turned and halved.
            f32 x1 = 0, y1 = 0, z1 = 0;
            func_8007ABD8(GamePtr<void>(matrix), 3.0f, 3.0f, 10.0f, &x1, &y1, &z1);
            // Summing the three differences finds the half scale whichever axis the turn has moved
            // x onto.
            CHILD_CHECK_NEAR(check, std::abs(x1 - x) + std::abs(y1 - y) + std::abs(z1 - z), 0.5f, 0.01f);
        }
        RS().mode = 0;
        LoaderDone();
        Send(1);
        return check.Failures();
    });
}

TEST(BikePanel, PlatformHighlightFadesOverEightyFiveFramesAndIsMirroredForOnePlayer) {
    struct Case {
        const char* name;
        s32 elapsed, several;
        s32 level;
        size_t platforms;
    };
    // 255 - 3 x elapsed, cubed over 255 squared.
    const Case kCases[] = {{"just pressed", 0, 0, 255, 2},        {"ten frames on", 10, 0, 174, 2},
                           {"frame 84", 84, 0, 0, 2},            {"gone after 85 frames", 85, 0, 0, 2},
                           {"long after", 400, 0, 0, 2},         {"several players: no mirror", 0, 1, 255, 1}};
    OnGame([&] {
        ChildChecks check;
        Send(0);
        for (const Case& c : kCases) {
            check.Case(c.name);
            zp2test::ClearWatchedCalls();
            D_80092B5C = 1000;
            // The highlight is timed from the slot's last action, so setting it back by the
            // elapsed frames stands in for letting them pass.
            Slot(0).lastAction = 1000 - c.elapsed;
            Slot(0).informationFade = 0;
            D_800E462C = c.several;
            Send(10, 0, 0);
            const auto lists = Called();
            // The platform's list is called a second time for the mirror image, which is left out
            // once several players share the screen.
            CHILD_CHECK_EQ(check, size_t(std::count(lists.begin(), lists.end(), W(&D_800E1080))), c.platforms);
            // The first colour set is the highlight's, and its top byte is the red level. Starting
            // from -1 keeps a missing colour from looking like level 0.
            s32 level = -1;
            for (const WatchedCall& w : WatchedCalls("EmitCommand"))
                if (u32(w.args[0]) == kPrimColour && level < 0) level = s32(u32(w.args[1]) >> 24);
            CHILD_CHECK_EQ(check, level, c.level);
        }
        check.Case("information view up: no platform");
        zp2test::ClearWatchedCalls();
        Slot(0).informationFade = 255;
        Send(10, 0, 0);
        CHILD_CHECK(check, !Has(Called(), W(&D_800E1080)));
        LoaderDone();
        Send(1);
        return check.Failures();
    });
}

TEST(BikePanel, NameAndReadyLinesFadeWithThePanel) {
    constexpr u32 kTop = 0xFFA0A080, kBottom = 0xFF804020, kWhite = 0xFFFFFFFF, kReady = 0xFF703080;
    constexpr s32 kChoice = 5;
    struct Case {
        const char* name;
        s32 message;
        f32 t, p3, p7;
        s32 nameFade, readyFade;
        s32 nameAlpha, readyAlpha;  // -1: not drawn
    };
    // Message 4: A = (255 - 2 a0)(3t - 2)(1 - |p3 - 1.5| 2/3). Message 10:
    // ready (3t - 2) a1; N = min(1, |p3 - 1.5| 2/3)(255 - 2 a0)(3t - 2)(1.5 p7 - 0.35).
    const Case kCases[] = {
        {"overlay full", 4, 1.0f, 1.5f, 1.0f, 0, 0, 255, -1},
        {"overlay half faded", 4, 1.0f, 1.5f, 1.0f, 64, 0, 127, -1},
        {"overlay fading in", 4, 0.875f, 1.5f, 1.0f, 0, 0, 159, -1},
        {"overlay turned away", 4, 1.0f, 0.0f, 1.0f, 0, 0, -1, -1},
        {"overlay at the threshold", 4, 1.0f, 1.5f, 1.0f, 122, 0, -1, -1},
        {"panel full, ready", 10, 1.0f, 0.0f, 1.0f, 0, 255, 255, 255},
        {"panel, smaller, ready fading", 10, 0.875f, 0.0f, 0.5f, 0, 100, 63, 62},
        {"panel facing: no name line", 10, 1.0f, 1.5f, 1.0f, 0, 255, -1, 255},
        {"panel not ready", 10, 1.0f, 0.0f, 1.0f, 0, 12, 255, -1},
    };
    // Tells the recorder how many arguments follow each layout string, so that a call can be
    // compared whole: 12 for the name line and 6 for the ready line.
    zp2test::SetTextArguments("zcglxyabcgls", 12);
    zp2test::SetTextArguments("zclxys", 6);
    OnGame([&] {
        ChildChecks check;
        Send(0);
        ProfileRecord& profile = D_80182EA8.humans[0];
        std::strcpy(profile.name, "ANNA");
        BikeSelectPlayer& p = Slot(0);
        p.profile = W(&profile);
        D_800E4AA0[0] = kChoice;
        const u32 list = W(&D_80173CC0);
        for (const Case& c : kCases) {
            check.Case(c.name);
            zp2test::ClearWatchedCalls();
            // Text calls are kept apart from the other recorded calls and need their own clearing.
            zp2test::TextCalls().clear();
            D_800E1F78 = c.t;
            p.place[3] = c.p3;
            p.place[4] = 30.0f;
            p.place[5] = -20.0f;
            p.place[7] = c.p7;
            p.nameFade = c.nameFade;
            p.readyFade = c.readyFade;
            p.informationFade = 255;
            Send(c.message, 0, 0);
            const auto& calls = zp2test::TextCalls();
            const bool overlay = c.message == 4;
            std::vector<std::vector<u32>> want;
            // The ready line is laid before the name, so it comes first here. Its place is the
            // panel's, 30 and -20, plus 140 and 108, which gives 170 and 88.
            if (c.readyAlpha >= 0) want.push_back({16, kReady, u32(c.readyAlpha), 30 + 140, u32(-20 + 108), 0x7007});
            if (c.nameAlpha >= 0) {
                // The overlay's name has a fixed place, while the panel's moves with the panel: 30
                // + 140 - 68 = 102 and -20 + 108 - 44 = 44. The last argument is the bike's name,
                // text 13 for choice 5.
                const u32 x = overlay ? 288 : 30 + 140 - 68, y = overlay ? 30 : u32(-20 + 108 - 44);
                want.push_back({16, overlay ? kTop : kWhite, overlay ? kBottom : kWhite, u32(c.nameAlpha), x, y,
                                W(profile.name), u32(' '), kTop, kBottom, u32(c.nameAlpha), 0x7000 + kChoice + 8});
            }
            CHILD_CHECK_EQ(check, calls.size(), want.size());
            for (size_t i = 0; i < calls.size() && i < want.size(); ++i) CHILD_CHECK(check, calls[i].args == want[i]);
            // Each line is a text block of its own in glyph quads.
            CHILD_CHECK_EQ(check, Count("func_80065224"), want.size());
            CHILD_CHECK_EQ(check, Count("func_80065274"), want.size());
            CHILD_CHECK_EQ(check, Count("func_80065370"), want.size());
            for (const WatchedCall& w : WatchedCalls("func_80065370"))
                CHILD_CHECK(check, w.args[0] == list && w.args[1] == 0);
        }
        check.Case("a leaving panel without its profile lays no name");
        zp2test::TextCalls().clear();
        // While a panel shrinks away its profile may already be gone. The line is still laid for
        // the bike's name, with 0 as the player's name and not an address worked out from an empty
        // profile.
        p.profile = 0;
        p.place[3] = 0.0f;
        p.readyFade = 255;
        Send(10, 0, 0);
        CHILD_CHECK(check, zp2test::TextCalls().size() == 2 && zp2test::TextCalls()[1].args.size() == 12 &&
                               zp2test::TextCalls()[1].args[6] == 0);
        check.Case("overlay of a slot not joined");
        zp2test::TextCalls().clear();
        D_800E1F78 = 1.0f;
        p.place[3] = 1.5f;
        p.nameFade = 0;
        // The fades would allow the overlay here, so it is the missing profile alone that keeps it
        // from being drawn.
        Send(4);
        CHILD_CHECK(check, zp2test::TextCalls().empty());
        LoaderDone();
        Send(1);
        return check.Failures();
    });
}

TEST(BikePage, SmallMessagesAnswerAsThePageNeeds) {
    OnGame([] {
        ChildChecks check;
        RingParameters p{};
        Send(15, s32(W(&p)));
        CHILD_CHECK(check, p.segments == 50 && p.slices == 5 && p.pairedSlices == 1);
        CHILD_CHECK(check, p.outerScale == 0.95f && p.innerScale == 0.95f && p.innerRadius == 64.0f);
        // The block starts with an alpha of 255, so the 0 found afterwards must have been written
        // by the message.
        BackdropBlock b{255, 0.0f, 1.0f};
        Send(18, s32(W(&b)));
        CHILD_CHECK_EQ(check, b.alpha, 0);
        D_800E462C = 0;
        // The answer depends on whether several players are in: 1 for a single view, -1 for a
        // shared one.
        CHILD_CHECK_EQ(check, Send(20), 1);
        D_800E462C = 1;
        CHILD_CHECK_EQ(check, Send(20), -1);
        // Any value other than 0 marks the slot as joined, so no real profile is needed. An index
        // of -1 is answered with 1 when slot 2 is the joined one, while 2 and 3 ask about one slot
        // each.
        Slot(2).profile = 1;
        CHILD_CHECK_EQ(check, Send(22, 0, -1), 1);
        CHILD_CHECK_EQ(check, Send(22, 0, 2), 1);
        CHILD_CHECK_EQ(check, Send(22, 0, 3), 0);
        return check.Failures();
    });
}

}  // namespace
