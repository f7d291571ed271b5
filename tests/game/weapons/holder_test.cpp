// The weapon holder: a code handed over waits until the holder is idle, is
// taken up with its code's fields, and the shared helpers carry, place, throw
// and fade the weapon; codes that cannot be carried are dropped, said once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/weapons/holder_frame.h"
#include "game/weapons/weapons.h"
#include "port/romdata/image.h"
#include "port/testmode/testmode.h"
#include "port/ultra/trig.h"
#include "tests/support/sine_table.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/display_lists.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/log_capture.h"
#include "tests/support/object_list.h"
#include "zp2_data.h"

// Drives one racer's weapon holder through its whole cycle and checks the fields, calls and
// display commands each step leaves. A code handed over waits in the racer's pendingCode until the
// idle dispatcher takes it up and puts the code's own update and draw into the holder; the end of
// a throw puts the idle pair back. The calls below are faked and recorded, so tests can read their
// arguments. Code 2 runs a small replacement family made of the shared helpers, which lets their
// order be tested end to end. Draw tests must set the list, pool and data pointers before drawing.
ZP2_FAKE(void, func_8004E594, (u32 lights), (lights))
ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
ZP2_FAKE(void, func_800EED20, (u32 light), (light))
ZP2_FAKE(void, func_800EE224, (u32 block, f32 x, f32 y, f32 z), (block, x, y, z))
ZP2_FAKE(void, func_800F1B64, (u32 block, u32 tracker), (block, tracker))
ZP2_FAKE(void, func_800FFA10, (), ())
ZP2_FAKE(void, func_8010B944, (), ())
ZP2_FAKE(void, func_8010C1EC, (u32 view, s32 parity), (view, parity))

// The test family: Mortar's pair, replaced through the linker, built on the
// shared frame alone.
extern "C" void __wrap_func_801126FC(u32 holder, u32) {
    WeaponHolder& h = *GamePtr<WeaponHolder>(holder);
    RacerState& r = *GamePtr<RacerState>(h.owner);
    // The lock counts down in every state, so this comes before the early return of the throw.
    HolderCountdown(r);
    // A thrown weapon is moved by the shared throw alone. That call can also set the holder back
    // to idle, so nothing below may run after it.
    if (h.state == HOLDER_DROPPING || h.state == HOLDER_DISCARDING) {
        func_80112674(holder, h.owner);
        return;
    }
    // The racer's heldCode is written only when the take-up has finished; until then the weapon is
    // on its way and the racer holds nothing.
    if (h.state == HOLDER_TAKING_UP && HolderTakeUp(h)) {
        h.state = HOLDER_READY;
        r.heldCode = h.code;
    }
    // A separate test rather than an else, so a discard request that is already standing when the
    // take-up ends is served in the same update. The state is set before func_80112500 is called,
    // because that function chooses its sounds, its spin and whether to clear heldCode by it.
    if (h.state == HOLDER_READY && h.discardRequest != 0) {
        h.state = HOLDER_DISCARDING;
        func_80112500(holder, h.owner);
    }
    HolderFollow(holder, 10.0f, 20.0f);
}

extern "C" void __wrap_func_80112FE8(u32 view, u32 holder, s32 parity) {
    HolderDraw d;
    // No HolderDrawEnd is needed on this way out: for an invisible weapon the holder is still left
    // with a closed list, made of the end command alone.
    if (!HolderDrawBegin(d, view, holder)) return;
    HolderLight(d, parity);
    // Two parts and two glows take one pool slot each, which is the 4 the draw tests expect in
    // D_8017C118. The differing list addresses let those tests tell the parts apart.
    HolderPart(d, 0, 0x06000100);
    HolderPart(d, 1, 0x06000200);
    const WeaponHolder& h = *GamePtr<WeaponHolder>(holder);
    // The first glow sits 30 above the weapon and the second on it, so their matrices must differ
    // in height as well as in size.
    const f32 above[3] = {h.h.pos[0], h.h.pos[1] + 30.0f, h.h.pos[2]};
    // This puts two set-up lists into the deferred list. Each glow then adds a matrix, a colour
    // and a shape, so with the end command the glows come to 2 + 3 + 3 + 1 = 9 commands.
    HolderGlowBegin();
    HolderGlow(d, above, 0.5f, 0x00FFFF);
    HolderGlow(d, h.h.pos, 2.0f, 0xFF00FF, 0x06000300);  // the code's own shape
    HolderDrawEnd(d);
}

namespace {

using zp2test::FieldAt;
using zp2test::TestWord;

constexpr u32 kBikeData = 0x1000;  // in test memory
constexpr u32 kData = 0x200000;  // the frame's dynamic data
constexpr u32 kMainList = 0x280000;
constexpr u32 kPool = 0x300000;

// Gives the word by which a function is stored in a holder's update and draw fields, so that the
// two can be compared.
template <typename F>
u32 Word(F* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}


// One racer in slot 0 with one holder. Tests that go through a table of cases call SetUp again for
// a fresh start; this replaces holderWord_, so H() has to be asked again afterwards and an older
// reference not kept.
class Holder : public ::testing::Test {
protected:
    void SetUp() override {
        zp2test::InstallSineTableToOne(std::vector<uint8_t>(gRom));
        // The new list has to stand before the holder is created, because creation links the
        // holder into it.
        zp2test::NewObjectList();
        // One tick a frame and one view, unless a test sets something else.
        D_8017CC58 = 1;
        D_80174C14 = 1;
        D_80178690 = TestWord(kData);
        RacerState& r = Racer();
        std::memset(&r, 0, sizeof r);
        // Up is +y and the heading +z, so expected positions can be worked out axis by axis. The
        // body, front and rear points all differ, which shows which of them a result was built
        // from.
        const f32 up[3] = {0, 1, 0}, heading[3] = {0, 0, 1}, body[3] = {100, 200, 300};
        std::memcpy(r.up, up, sizeof up);
        std::memcpy(r.heading, heading, sizeof heading);
        std::memcpy(r.rearPoint2, body, sizeof body);
        r.frontPoint[0] = 100;
        r.frontPoint[1] = 210;
        r.frontPoint[2] = 350;
        r.rearPoint[0] = 1;
        r.rearPoint[1] = 2;
        r.rearPoint[2] = 3;
        r.gravity[1] = -2.0f;
        // The two fields have different marks for empty: WEAPON_NONE for the held code and -1 for
        // the pending one. The memset above leaves 0 in both, so they are written out here.
        r.heldCode = WEAPON_NONE;
        r.pendingCode = -1;
        r.bikeData = TestWord(kBikeData);
        // The bike's number is read at +32 of its data. It selects a pair in each of the two
        // offset tables below: bike 3 has entries 6 and 7, hence the 1006, 1007, 2006 and 2007
        // expected later. With 42 entries there are pairs for bikes 0 to 20.
        GameStore32(r.bikeData + 32, 3);
        for (s32 i = 0; i < 42; ++i) {
            D_8015BD50[i] = 1000.0f + f32(i);
            D_8015BDF8[i] = 2000.0f + f32(i);
        }
        // Each entry tells its own index: a 72 found in a holder came from entry 2.
        for (u32 i = 0; i < 5; ++i) D_8015BEA0[i] = 70 + i;
        holderWord_ = func_801114CC(GameWord(&r));
        ASSERT_NE(holderWord_, 0u);
        // Creation itself calls a faked function. Clearing comes last, so a test sees only the
        // calls it causes.
        zp2test::ClearWatchedCalls();
    }

    static RacerState& Racer() { return D_80170880[0]; }
    static u32 RacerWord() { return GameWord(&D_80170880[0]); }
    WeaponHolder& H() { return *GamePtr<WeaponHolder>(holderWord_); }
    // Calls the dispatcher directly, whatever the holder's update word says. It therefore stands
    // for a frame only while the holder is idle; tests that follow the update word run
    // func_80097430 instead.
    void Idle() { func_80111590(holderWord_, D_8018D328); }
    // A frame of the throw at this many ticks; true once the holder is idle again.
    bool ThrowFrame(s32 ticks) {
        // The tick count stays as set here after the call, so later steps of a test run at it too
        // until it is changed.
        D_8017CC58 = ticks;
        func_80112674(holderWord_, RacerWord());
        return H().state == HOLDER_IDLE;
    }

    // Built with the fixture, before SetUp first runs, and kept when a test calls SetUp again.
    zp2test::GameCore core_;
    u32 holderWord_ = 0;
};

TEST_F(Holder, CreationListsAnIdleHolderForItsRacer) {
    const WeaponHolder& h = H();
    // The list was new, so the holder just created must be the first object behind the head.
    EXPECT_EQ(GamePtr<GameObject>(D_8018D328)->next, holderWord_);
    EXPECT_EQ(h.h.flags, OBJ_DEFERRED | OBJ_USE_VIEW_MASK);
    EXPECT_EQ(h.h.update, Word(func_80111590));
    EXPECT_EQ(h.h.draw, Word(func_80111E5C));
    EXPECT_EQ(h.owner, RacerWord());
    EXPECT_EQ(h.state, HOLDER_IDLE);
    EXPECT_EQ(h.code, WEAPON_NONE);
    EXPECT_EQ(h.upDir[1], 1.0f);
    // A second SetUp shows that the record of calls is empty afterwards. The holder is then
    // created by hand, so that its one call to func_8004E594 stays in the record. The 40 is the
    // offset at which the draw tests find the holder's light block.
    SetUp();
    EXPECT_EQ(zp2test::WatchedCalls().size(), 0u);
    func_801114CC(RacerWord());
    ASSERT_EQ(zp2test::WatchedCalls("func_8004E594").size(), 1u);
    EXPECT_EQ(zp2test::WatchedCalls("func_8004E594")[0].args[0], D_800B2A28 + 40);

    // With only 16 bytes left the holder does not fit, and creation must answer 0 instead of an
    // address.
    D_80090CF8 = zp2test::GameCore::HeapLimit() - 16;
    EXPECT_EQ(func_801114CC(RacerWord()), 0u);
}

TEST_F(Holder, TheLastCodeGivenIsTakenUpOnTheNextIdleUpdate) {
    // There is one slot for a waiting code, not a queue: 2 overwrites 7, and 7 is never taken up.
    func_801114B0(RacerWord(), 7);
    func_801114B0(RacerWord(), 2);
    EXPECT_EQ(Racer().pendingCode, 2);
    Idle();
    const WeaponHolder& h = H();
    EXPECT_EQ(h.code, 2);
    EXPECT_EQ(h.state, HOLDER_TAKING_UP);
    // Taking a code up empties the slot again and starts the phase at 0, with the holder already
    // switched to the functions of code 2.
    EXPECT_EQ(h.phase, 0);
    EXPECT_EQ(Racer().pendingCode, -1);
    EXPECT_EQ(h.h.update, Word(func_801126FC));
    EXPECT_EQ(h.h.draw, Word(func_80112FE8));
    EXPECT_EQ(h.h.pos[2], 350.0f);  // the front point
    EXPECT_EQ(h.takeUpOffset[1], 128.0f);
    EXPECT_EQ(h.takeUpOffset[2], -512.0f);

    // Marked used: the held code becomes the last fired.
    Racer().heldCode = 2;
    // The held code moves to firedCode and leaves heldCode empty.
    func_801114B8(RacerWord());
    EXPECT_EQ(Racer().firedCode, 2);
    EXPECT_EQ(Racer().heldCode, WEAPON_NONE);
}

TEST_F(Holder, ACodeGivenWhileCarryingWaitsForTheThrowToEnd) {
    func_801114B0(RacerWord(), 14);
    Idle();
    // The state must be set before func_80112500, which starts the throw according to it.
    H().state = HOLDER_DISCARDING;
    func_80112500(holderWord_, RacerWord());
    func_801114B0(RacerWord(), 21);
    // The loop counts the updates that left the throw unfinished, 63 of them; the one that ended
    // it makes 64.
    s32 frames = 0;
    while (!ThrowFrame(1)) ++frames;
    EXPECT_EQ(frames + 1, 64);
    // The throw's end hands the holder back to the dispatcher but leaves the waiting code alone.
    // It takes one more idle update to pick 21 up.
    EXPECT_EQ(Racer().pendingCode, 21);
    EXPECT_EQ(H().h.update, Word(func_80111590));
    Idle();
    EXPECT_EQ(H().code, 21);
    EXPECT_EQ(H().state, HOLDER_TAKING_UP);
}

// The switch is read once a process: the check runs in a fresh one.
TEST_F(Holder, ForcedWeaponReplacesTheCode) {
    // This body runs in two processes. Started without the variable, it launches its own program
    // again with the variable set and only this test selected; in that child this branch does the
    // real check, that 3 is replaced by 26.
    if (std::getenv("ZP2_FORCE_WEAPON") != nullptr) {
        func_801114B0(RacerWord(), 3);
        EXPECT_EQ(Racer().pendingCode, 26);
        return;
    }
    zp2test::ChildOptions forced;
    forced.env = {{"ZP2_FORCE_WEAPON", "26"}};
    forced.fixedAddresses = true;
    const auto child = zp2test::RunProgram(
        {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=Holder.ForcedWeaponReplacesTheCode"},
        forced);
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
    // The exit code alone would not do: a filter that matches no test also ends with 0. The text
    // proves that one test ran and passed.
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
}

TEST_F(Holder, EachFamilySetsUpItsFields) {
    // An offset from the start of the holder and the bits expected there. Comparing bits lets
    // integers, floats and colours share one table.
    struct Word32 {
        u32 offset;
        u32 bits;
    };
    // Copies the float's bits unchanged; a cast would convert 20.0f to the integer 20.
    const auto F = [](u32 offset, f32 v) {
        u32 b;
        std::memcpy(&b, &v, 4);
        return Word32{offset, b};
    };
    const auto S = [](u32 offset, s32 v) { return Word32{offset, u32(v)}; };
    // The cases with 1006, 1007, 2006 and 2007 show bike 3's entries being copied from the offset
    // tables filled in SetUp. An expected 0xEEEEEEEE marks a word that the code's set-up must
    // leave untouched.
    const struct {
        s32 code;
        u32 update;
        std::vector<Word32> words;
    } kCases[] = {
        {2, Word(func_801126FC),
         {S(1484, 6), S(1500, 30), S(1496, 0), S(1464, 0), S(1480, 0), S(1488, 0), S(1368, 0x00FF00), F(1384, 5625.0f),
          F(1392, 1.0f), F(1400, 0.7f), S(1404, 0), S(1420, 0x00FF00), F(1436, 5625.0f)}},
        {5, Word(func_8011471C), {F(1456, -25.0f), F(1460, -25.0f), S(1468, 0), S(1472, 0)}},
        {9, Word(func_801159A4), {S(1384, 0), S(1396, 0), F(1400, -20.0f), S(1408, 0), S(1412, 72), S(1416, 72)}},
        {13, Word(func_80116940), {S(1432, 0), S(1448, 0), S(1452, 13)}},
        {14, Word(func_8011B944), {F(1360, 20.0f), S(1364, 0), S(1384, 0)}},
        {17, Word(func_801229D8), {F(1420, 60.0f), F(1424, 60.0f)}},
        {18, Word(func_80118600), {F(1392, -90.0f), S(1396, 5), S(1400, 0)}},
        {20, Word(func_8011AAF0),
         {F(1384, 1006.0f), F(1388, 1007.0f), F(1392, 2006.0f), F(1396, 2007.0f), F(1400, 1006.0f), F(1404, 1007.0f),
          S(1408, 0)}},
        {21, Word(func_801234E0), {S(1408, 0), S(1412, 2), S(1416, 16), S(1420, s32(0xEEEEEEEE))}},  // and no further
        {22, Word(func_8011D57C),
         {F(1408, 1006.0f), F(1420, 2007.0f), F(1424, 1006.0f), F(1428, 1007.0f), S(1432, 0)}},
        {24, Word(func_80119260), {S(1424, 0), F(1428, 26.0f), F(1432, -110.0f)}},
        {25, Word(func_8011363C),
         {S(1368, 0xFF00FF), F(1384, 22500.0f), S(1404, 0), F(1412, 0.05f), F(1448, -90.0f), S(1452, 0), S(1456, 0),
          F(1460, 1.0f)}},
        {26, Word(func_8011E4C0), {S(1368, 0xFFFFFF), F(1384, 1000000.0f), S(1404, 1), F(1472, 90.0f)}},
        {27, Word(func_8011FE6C), {F(1384, 2250000.0f), S(1404, 0), S(1436, 0), S(1448, 0)}},
        {28, Word(func_8011F344),
         {S(1380, 32), S(1384, 0), S(1420, 0), F(1424, 100.0f), F(1428, -100.0f), F(1452, -100.0f), F(1456, 100.0f),
          F(1460, -100.0f), S(1464, 0), S(1468, 8), S(1496, 64), S(1500, 72)}},
        {29, Word(func_8011C930), {F(1384, -30.0f), F(1388, 20.0f), S(1396, 9), S(1400, 10), S(1404, s32(0xEEEEEEEE))}},
        {30, Word(func_80123FE4), {F(1392, 1.0f), F(1416, 1.0f), S(1432, 0), S(1444, -1)}},
    };
    for (const auto& c : kCases) {
        SetUp();
        // The filler makes a field that was not written stand out, even where the expected value
        // is 0. It has to go in after SetUp and before the idle update that writes the code's
        // fields.
        std::memset(H().codeFields, 0xEE, sizeof H().codeFields);
        H().h.pos[0] = 0;
        func_801114B0(RacerWord(), c.code);
        Idle();
        EXPECT_EQ(H().h.update, c.update) << c.code;
        for (const Word32& w : c.words) {
            // Colours are the three bytes at +8 of a light, compared as one word.
            u32 got = FieldAt<u32>(H(), w.offset);
            // The mask drops the byte that is not part of the colour. Other codes keep floats or
            // filler at the same offset, such as 2007.0f at 1420 for code 22; their bits are above
            // 0xFFFFFF, so they are compared whole.
            if (w.bits <= 0xFFFFFF && (w.offset == 1368 || w.offset == 1420)) got &= 0xFFFFFF;
            EXPECT_EQ(got, w.bits) << c.code << " +" << w.offset;
        }
    }
}

TEST_F(Holder, CodesThatCannotBeCarriedAreDroppedAndSaidOncePerRace) {
    zp2test::LogCapture log;
    std::string said;
    for (s32 code : {16, 31, 60, -2}) {
        // The line is added once for each code although the code is given twice below, so a
        // repeated message would break the comparison at the end.
        said += "[zp2] weapon code " + std::to_string(code) + " cannot be carried\n";
        for (int twice = 0; twice < 2; ++twice) {
            func_801114B0(RacerWord(), code);
            Idle();
            EXPECT_EQ(H().state, HOLDER_IDLE) << code;
            EXPECT_EQ(H().h.update, Word(func_80111590)) << code;
            // A dropped code must also leave the slot, or it would be tried again at every idle
            // update. The test uses -2 because -1 means that nothing is waiting.
            EXPECT_EQ(Racer().pendingCode, -1) << code;
        }
        // The next code is taken as ever.
        func_801114B0(RacerWord(), 15);
        Idle();
        EXPECT_EQ(H().state, HOLDER_TAKING_UP) << code;
        // No throw is run here, so the holder is put back to idle by hand, both its state and its
        // update word, before the next code.
        H().state = HOLDER_IDLE;
        H().h.update = Word(func_80111590);
    }
    EXPECT_EQ(log.Text(), said);
    // A new race says it again.
    zp2_log_race(0, 0, 0, 0, 8);
    func_801114B0(RacerWord(), 16);
    Idle();
    // Cuts out the last line: the search starts before the final newline, finds the one that ends
    // the line before, and steps past it.
    EXPECT_EQ(log.Text().substr(log.Text().rfind("\n", log.Text().size() - 2) + 1),
              "[zp2] weapon code 16 cannot be carried\n");
}

TEST_F(Holder, ABikeWithoutExhaustOffsetsTakesZeros) {
    zp2test::LogCapture log;
    // Bike 21 is the first past the 42-entry tables and -1 lies before them. The second 21 shows
    // that the message comes once for each bike, even with a new SetUp in between.
    for (s32 bike : {21, -1, 21}) {
        SetUp();
        GameStore32(Racer().bikeData + 32, u32(bike));
        func_801114B0(RacerWord(), 20);
        Idle();
        // The six floats from 1384 to 1404 are the ones code 20 fills from the tables for a known
        // bike.
        for (u32 at = 1384; at <= 1404; at += 4) EXPECT_EQ(FieldAt<f32>(H(), at), 0.0f) << bike << " +" << at;
    }
    EXPECT_EQ(log.Text(), "[zp2] bike 21 has no exhaust offsets; they are 0\n"
                          "[zp2] bike -1 has no exhaust offsets; they are 0\n");
}

TEST_F(Holder, ABlendFactorIsReadAtTheFramesTicksCappedAt19) {
    // The table has 20 entries, so 19 is the last index that may be read. Each value gives its
    // index away: 40 ticks must still read entry 19, which is 119.
    for (s32 i = 0; i < 20; ++i) D_8015BA34[i] = 100 + i;
    const struct {
        s32 ticks, factor;
    } kCases[] = {{1, 101}, {2, 102}, {19, 119}, {20, 119}, {40, 119}};
    for (const auto& c : kCases) {
        D_8017CC58 = c.ticks;
        EXPECT_EQ(HolderBlend(D_8015BA34), c.factor) << c.ticks;
    }
}

TEST_F(Holder, TheCountdownFallsByTheTicksNeverBelowZero) {
    // A lock of 1 less 3 ticks stops at 0. One that is already negative is left as it is and not
    // raised to 0.
    const struct {
        s32 before, ticks, after;
    } kCases[] = {{15, 2, 13}, {1, 3, 0}, {0, 2, 0}, {-4, 2, -4}};
    for (const auto& c : kCases) {
        Racer().weaponLock = c.before;
        D_8017CC58 = c.ticks;
        Idle();
        EXPECT_EQ(Racer().weaponLock, c.after) << c.before;
    }
}

TEST_F(Holder, InvisibilityRunsOutByTheTicks) {
    // In the last 63 ticks the level is four times the time left: 100 - 40 = 60 gives 240, while
    // 160 left keeps 255, since four times that would be past full. The time stops at 0, so 10
    // less 40 gives time and level 0. The sound belongs to the step that leaves the full level
    // 255; a level already at 17 makes none. In state 4 the time still runs, but the level and the
    // sound are left alone.
    const struct {
        s32 time, ticks, level, state;
        s32 timeAfter, levelAfter;
        bool sound;
    } kCases[] = {
        {100, 40, 255, 0, 60, 240, true},
        {100, 40, 17, 0, 60, 240, false},
        {200, 40, 255, 0, 160, 255, false},  // not yet in the last 63
        {10, 40, 255, 0, 0, 0, true},
        {100, 40, 255, 4, 60, 255, false},  // wrecked: the level is the wreck counter
    };
    for (const auto& c : kCases) {
        SetUp();
        H().invisibleTime = c.time;
        Racer().wreckCount = c.level;
        Racer().state = c.state;
        D_8017CC58 = c.ticks;
        Idle();
        EXPECT_EQ(H().invisibleTime, c.timeAfter) << c.time << " " << c.level;
        EXPECT_EQ(Racer().wreckCount, c.levelAfter) << c.time << " " << c.level;
        EXPECT_EQ(zp2test::WatchedCalls("func_8005E004").size(), c.sound ? 1u : 0u) << c.time << " " << c.level;
    }
    // The mount-offset helper runs the same fade.
    SetUp();
    // SetUp has put the ticks back to 1, so 50 becomes 49 and the level 4 × 49 = 196.
    H().invisibleTime = 50;
    func_80112350(holderWord_, RacerWord(), 10.0f, 20.0f);
    EXPECT_EQ(H().invisibleTime, 49);
    EXPECT_EQ(Racer().wreckCount, 196);
}

TEST_F(Holder, TheTakeUpAndTheThrowTakeTheirTicks) {
    D_8017CC58 = 3;
    H().phase = 0;
    EXPECT_FALSE(HolderTakeUp(H()));
    // Three ticks move the phase by 1152, which is 384 a tick. From 0 to 0x8000 that takes 32768 /
    // 384 = 85.3, so 86 updates at one tick. The counter starts at 1 because the call that returns
    // true ends the loop uncounted.
    EXPECT_EQ(H().phase, 1152);
    D_8017CC58 = 1;
    H().phase = 0;
    s32 updates = 1;
    while (!HolderTakeUp(H())) ++updates;
    EXPECT_EQ(updates, 86);
    // The phase goes back to 0 at the end instead of staying at 0x8000.
    EXPECT_EQ(H().phase, 0);

    for (s32 ticks : {1, 2, 3, 5}) {
        SetUp();
        Racer().weaponLock = 9;
        H().state = HOLDER_DROPPING;
        H().phase = 0x8000;
        s32 frames = 1;
        while (!ThrowFrame(ticks)) ++frames;
        // The throw lasts 64 ticks and ends on the first update that reaches them, so the division
        // rounds up: 64, 32, 22 and 13 updates for 1, 2, 3 and 5 ticks.
        EXPECT_EQ(frames, (64 + ticks - 1) / ticks) << ticks;
        // Only func_80112674 runs in this loop, so it is the throw and not the dispatcher that
        // brings the lock from 9 to 0.
        EXPECT_EQ(Racer().weaponLock, 0) << ticks;
        EXPECT_EQ(H().h.update, Word(func_80111590)) << ticks;
        EXPECT_EQ(H().h.draw, Word(func_80111E5C)) << ticks;
    }
}

TEST_F(Holder, ThePositionFollowsTheTakeUpArc) {
    H().mountOffset[0] = 4.0f;
    H().state = HOLDER_TAKING_UP;
    H().phase = 0;
    func_80111E80(holderWord_);
    // The arc's height above the body is 128 plus 128 times the cosine of the phase. At phase 0
    // that is 256, so y is 200 + 256 = 456, less at most one step of the table, and z starts 512
    // behind the body at -212. At 0x8000 the cosine is -1, the height and the distance are both
    // gone, and the weapon arrives where it is held.
    const f32 c = f32(func_80079F28(0)) * 128.0f / 32768.0f;
    EXPECT_FLOAT_EQ(H().h.pos[0], 104.0f);
    EXPECT_FLOAT_EQ(H().h.pos[1], 200.0f + 128.0f + c);
    EXPECT_FLOAT_EQ(H().h.pos[2], 300.0f - 512.0f);
    EXPECT_NEAR(H().h.pos[1], 456.0f, 128.0f / 32768.0f);
    H().phase = 0x8000;
    func_80111E80(holderWord_);
    EXPECT_FLOAT_EQ(H().h.pos[0], 104.0f);
    EXPECT_NEAR(H().h.pos[1], 200.0f, 128.0f / 32768.0f);  // the table's cosine of a half turn
    EXPECT_FLOAT_EQ(H().h.pos[2], 300.0f);
    // Held: on the body point plus the mount offset, facing the racer's way.
    H().state = HOLDER_READY;
    // A wrong direction is put in first, to show that the update writes the heading over it.
    H().forwardDir[0] = 9.0f;
    func_80111E80(holderWord_);
    EXPECT_EQ(H().h.pos[1], 200.0f);
    EXPECT_EQ(H().forwardDir[0], 0.0f);
    EXPECT_EQ(H().forwardDir[2], 1.0f);
}

TEST_F(Holder, AThrowSpinsTheWeaponAndSoundsOnlyWithAView) {
    // The numbers are the sounds in the order they are asked for: a discard makes two and a drop
    // one. Without a view the throw itself is the same but silent.
    const struct {
        s32 state;
        u32 view;
        std::vector<u64> sounds;
    } kCases[] = {
        {HOLDER_DISCARDING, 0x80001234, {8, 81}},
        {HOLDER_DROPPING, 0x80001234, {82}},
        {HOLDER_DISCARDING, 0, {}},
        {HOLDER_DROPPING, 0, {}},
    };
    for (const auto& c : kCases) {
        SetUp();
        RacerState& r = Racer();
        r.view = c.view;
        r.heldCode = 14;
        r.fireRequest = 1;
        // Velocity (3, 0, 4) has length 5, the throw speed expected below.
        r.velocity[0] = 3.0f;
        r.velocity[2] = 4.0f;
        r.aim[0] = 0.5f;
        H().state = c.state;
        H().upDir[0] = H().upDir[2] = 0.0f;
        H().upDir[1] = 1.0f;
        std::memcpy(H().forwardDir, H().upDir, sizeof H().upDir);  // parallel: the axis falls back to x
        func_80112500(holderWord_, RacerWord());
        std::vector<u64> sounds;
        for (const auto& s : zp2test::WatchedCalls("func_8005E04C")) sounds.push_back(s.args[1]);
        EXPECT_EQ(sounds, c.sounds) << c.state;
        EXPECT_EQ(H().phase, 0x8000);
        EXPECT_EQ(H().throwSpeed, 5.0f);
        EXPECT_EQ(H().throwDir[0], 0.5f);
        EXPECT_EQ(H().mountOffset[1], 2.0f);
        // Discarding empties the racer's hand and cancels its fire request; dropping leaves both
        // as they were.
        const bool discard = c.state == HOLDER_DISCARDING;
        EXPECT_EQ(r.heldCode, discard ? WEAPON_NONE : 14);
        EXPECT_EQ(r.fireRequest, discard ? 0 : 1);

        // The matrix functions take their arguments as game words, so these are statics like the
        // alpha of the fade test, not stack variables.
        alignas(16) static f32 a[16], b[16], want[16];
        static f32 x[3], y[3];
        x[0] = 1.0f, x[1] = x[2] = 0.0f;
        y[1] = 1.0f, y[0] = y[2] = 0.0f;
        // The expected spin is about 8 degrees around x, the fallback axis, followed by about 4
        // degrees around the weapon's up, turned the other way for a drop. It is built with the
        // game's own matrix functions in this order, so the floats can be compared exactly.
        func_80058138(GameWord(a), GameWord(x), 0.13962346f);
        func_80058138(GameWord(b), GameWord(y), discard ? 0.06981173f : -0.06981173f);
        func_80056EA8(GameWord(a), GameWord(b), GameWord(want));
        for (int i = 0; i < 16; ++i) EXPECT_EQ(H().partMatrices[14][i], want[i]) << c.state << " " << i;
    }
}

TEST_F(Holder, TheIdleDrawLeavesALoneEndList) {
    // Even a holder with nothing to show points at a list of its own: one end command of 8 bytes,
    // by which the data pointer moves on.
    func_80111E5C(GameWord(&D_80090EA0[0]), holderWord_, 0);
    EXPECT_EQ(H().h.displayList, TestWord(kData));
    EXPECT_EQ(GameLoad32(TestWord(kData)), 0xDF000000u);
    EXPECT_EQ(GameLoad32(TestWord(kData) + 4), 0u);
    EXPECT_EQ(D_80178690, TestWord(kData) + 8);
}

TEST_F(Holder, TheFadeFollowsThePhaseAndTheRidersInvisibility) {
    const u32 own = GameWord(&D_80090EA0[0]), other = GameWord(&D_80090EA0[1]);
    // The phase sets alpha alone: 0x4000 is half of 0x8000, so 255 halves to 127 while the scale
    // stays 1. The level sets both: 128 leaves 127 of 255, a scale of 0.498 and alpha 127. In the
    // racer's own view the scale is halved and raised by 0.5, so the weapon never goes below half
    // there: 0.749 and 191.
    const struct {
        const char* name;
        s32 state, phase, level;
        u32 view;
        f32 scale;
        s32 alpha;
    } kCases[] = {
        {"idle", HOLDER_IDLE, 0, 0, other, 1.0f, 0},
        {"taking up 0x4000", HOLDER_TAKING_UP, 0x4000, 0, other, 1.0f, 127},
        {"taking up 0x8000", HOLDER_TAKING_UP, 0x8000, 0, other, 1.0f, 255},
        {"thrown 0x4000", HOLDER_DROPPING, 0x4000, 0, other, 1.0f, 127},
        {"held", HOLDER_READY, 0, 0, other, 1.0f, 255},
        {"invisible, other view", HOLDER_READY, 0, 255, other, 0.0f, 0},
        {"invisible, own view", HOLDER_READY, 0, 255, own, 0.5f, 127},
        {"level 128, other view", HOLDER_READY, 0, 128, other, 0.49803925f, 127},
        {"level 128, own view", HOLDER_READY, 0, 128, own, 0.7490196f, 191},
        {"level 200, other view", HOLDER_READY, 0, 200, other, f32(55) * 0.003921569f, 55},
        {"level 200, own view", HOLDER_READY, 0, 200, own, f32(55) * 0.003921569f * 0.5f + 0.5f, 155},
    };
    // Which view counts as the racer's own is decided by this word.
    Racer().view = own;
    static s32 alpha;
    for (const auto& c : kCases) {
        H().state = c.state;
        H().phase = c.phase;
        Racer().wreckCount = c.level;
        // A value the function cannot mean, so an alpha left unwritten would fail.
        alpha = -1;
        EXPECT_EQ(func_801251C8(RacerWord(), holderWord_, c.view, GameWord(&alpha)), c.scale) << c.name;
        EXPECT_EQ(alpha, c.alpha) << c.name;
    }
}

TEST_F(Holder, TheViewsThatSeeTheWeapon) {
    // Cases for the view mask, one bit a view. With the distances set below the limit is 6500 and
    // belongs to the range, so 6501 is out. OBJ_ALL_VIEWS passes over distance and facing, and
    // three views give 1 + 2 + 4 = 7. First person and a racer out of sight still win over it.
    const struct {
        const char* name;
        u16 flags;
        f32 dz;  // the weapon from view 0's camera along its forward
        f32 cull;
        s32 mode, views, outOfSight;
        u16 mask;
    } kCases[] = {
        {"10 ahead", 0, 10, 0, 0, 2, 0, 1},
        {"10 behind, radius 0", 0, -10, 0, 0, 1, 0, 0},
        {"10 behind, no facing test", OBJ_NO_FACING_TEST, -10, 0, 0, 1, 0, 1},
        {"10 behind, radius 3072", 0, -10, 3072, 0, 1, 0, 1},
        {"past the limit", OBJ_NO_FACING_TEST, 6501, 0, 0, 1, 0, 0},
        {"at the limit", OBJ_NO_FACING_TEST, 6500, 0, 0, 1, 0, 1},
        {"first person", 0, 10, 0, 1, 1, 0, 0},
        {"first person, all views", OBJ_ALL_VIEWS, 10, 0, 1, 1, 0, 0},
        {"all views", OBJ_ALL_VIEWS, 1e7f, 0, 0, 3, 0, 7},
        {"out of sight", OBJ_ALL_VIEWS, 10, 0, 0, 3, 1, 0},
        {"no views", OBJ_ALL_VIEWS, 10, 0, 0, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        for (s32 v = 0; v < 4; ++v) {
            ViewRecord& r = D_80090EA0[v];
            // The other views stand 50000 away, far past the limit, so bit 0 is the only one that
            // a distance test can set.
            r.pos[0] = v == 0 ? 0.0f : 50000.0f;
            r.pos[1] = r.pos[2] = 0.0f;
            r.forward[0] = r.forward[1] = 0.0f;
            r.forward[2] = 1.0f;
            r.farDistance = 6000;
            r.rangeScale = 1.0f;
            r.mode = c.mode;
        }
        D_80174C14 = c.views;
        Racer().warpState = c.outOfSight;
        WeaponHolder& h = H();
        h.h.flags = c.flags;
        h.h.cullRadius = c.cull;
        h.h.pos[0] = h.h.pos[1] = 0.0f;
        h.h.pos[2] = c.dz;
        h.h.viewMask = 0;
        func_801252CC(holderWord_);
        EXPECT_EQ(h.h.viewMask, c.mask) << c.name;
    }
}

// The commands of a deferred list, up to its G_ENDDL.
std::vector<zp2test::DlCommand> DeferredList(u32 at) {
    std::vector<zp2test::DlCommand> out;
    // The end command is part of the result, so expected sizes include it. The bound of 64 stops
    // the reading if no end was written.
    for (s32 n = 0; n < 64; ++n, at += 8) {
        out.push_back({GameLoad32(at), GameLoad32(at + 4)});
        if (out.back().w0 == 0xDF000000u) break;
    }
    return out;
}

TEST_F(Holder, AFamilyOnTheSharedFrameTakesItsWeaponUpAndThrowsItAway) {
    ViewRecord& view = D_80090EA0[0];
    // The camera is 50 behind the body point, which keeps the weapon in view 0's sight when the
    // mask is checked.
    view.pos[0] = 100.0f;  // behind the racer, looking along +z
    view.pos[1] = 200.0f;
    view.pos[2] = 250.0f;
    view.forward[0] = view.forward[1] = 0.0f;
    view.forward[2] = 1.0f;
    D_80090EA0[0].farDistance = 6000;
    D_80090EA0[0].rangeScale = 1.0f;
    D_80090EA0[0].mode = 0;
    H().h.cullRadius = 3072.0f;
    func_801114B0(RacerWord(), 2);
    // This pass only takes the code up. The family's own update starts with the next one, which is
    // why the 86 are counted from there.
    func_80097430();  // the dispatcher takes it up
    EXPECT_EQ(H().state, HOLDER_TAKING_UP);
    s32 updates = 0;
    // The bound of 200 turns a take-up that never ends into a failed count instead of a hang.
    while (H().state == HOLDER_TAKING_UP && updates < 200) {
        func_80097430();
        ++updates;
    }
    EXPECT_EQ(updates, 86);
    EXPECT_EQ(H().state, HOLDER_READY);
    EXPECT_EQ(Racer().heldCode, 2);
    EXPECT_EQ(H().h.viewMask, 1);
    EXPECT_NEAR(H().h.pos[1], 200.0f + H().mountOffset[1], 1e-3f);

    // The update that sees the request also starts the throw, so the state and the empty hand are
    // checked after a single pass.
    H().discardRequest = 1;
    func_80097430();
    EXPECT_EQ(H().state, HOLDER_DISCARDING);
    EXPECT_EQ(Racer().heldCode, WEAPON_NONE);  // from the throw's first frame
    H().discardRequest = 0;
    // Given during the throw, code 5 must wait. The 64th update makes the holder idle and the one
    // after it, run by the dispatcher, takes the code up.
    func_801114B0(RacerWord(), 5);
    updates = 0;
    while (H().state != HOLDER_IDLE && updates < 200) {
        func_80097430();
        ++updates;
    }
    EXPECT_EQ(updates, 64);
    func_80097430();
    EXPECT_EQ(H().code, 5);
    EXPECT_EQ(H().h.update, Word(func_8011471C));
}

TEST_F(Holder, TheSharedDrawSplitsTheModelFromTheGlows) {
    ViewRecord& view = D_80090EA0[0];
    view.pos[0] = view.pos[1] = view.pos[2] = 0.0f;
    Racer().view = 0;
    // A half-faded model has to go into the deferred list with the glows, while one at full alpha
    // goes into the main list.
    const struct {
        const char* name;
        s32 state, level;
        bool modelDeferred;
    } kCases[] = {
        {"taking up", HOLDER_TAKING_UP, 0, true},
        {"ready", HOLDER_READY, 0, false},
        {"firing", HOLDER_FIRING, 0, false},
        {"dropping", HOLDER_DROPPING, 0, true},
        {"discarding", HOLDER_DISCARDING, 0, true},
        {"invisible", HOLDER_READY, 255, false},
    };
    for (const auto& c : kCases) {
        SetUp();
        // The output pointers are set again for each case, so every list starts at a known address
        // and the slot count at 0.
        D_80173CC0 = TestWord(kMainList);
        D_8017C7F0 = TestWord(kPool);
        D_8017C118 = 0;
        func_801114B0(RacerWord(), 2);
        Idle();
        // The state is forced after the take-up. Phase 0x4000 then gives alpha 127 to the states
        // that fade; ready and firing ignore it and stay at 255.
        H().state = c.state;
        H().phase = 0x4000;
        Racer().wreckCount = c.level;
        // The draw has to call the list named by this word; the same value is expected among the
        // commands below.
        D_80093B08 = 0x80093A28;
        func_80112FE8(GameWord(&view), holderWord_, 1);

        const auto main = zp2test::AppendedCommands(TestWord(kMainList));
        const auto deferred = DeferredList(H().h.displayList);
        EXPECT_EQ(H().h.displayList, TestWord(kData)) << c.name;
        // At level 255 nothing is drawn and no slot is taken, but the holder still gets a closed
        // list.
        if (c.level == 255) {
            EXPECT_TRUE(main.empty()) << c.name;
            ASSERT_EQ(deferred.size(), 1u) << c.name;
            EXPECT_EQ(D_8017C118, 0) << c.name;
            continue;
        }
        EXPECT_EQ(D_8017C118, 4) << c.name;  // a pool slot per part and glow
        const auto ambient = zp2test::WatchedCalls("func_800F1B64");
        const auto near = zp2test::WatchedCalls("func_800EE224");
        ASSERT_EQ(ambient.size(), 1u) << c.name;
        ASSERT_EQ(near.size(), 1u) << c.name;
        EXPECT_EQ(ambient[0].args, (std::vector<u64>{holderWord_ + 40, GameWord(&Racer().tracker)})) << c.name;
        EXPECT_EQ(near[0].args, (std::vector<u64>{holderWord_ + 40, zp2test::FloatArg(H().h.pos[0]),
                                                  zp2test::FloatArg(H().h.pos[1]), zp2test::FloatArg(H().h.pos[2])}))
            << c.name;
        // The lights of this parity's half of the block, the lists, the render mode and colour.
        const u32 half = holderWord_ + 40 + 120;
        const s32 alpha = c.modelDeferred ? 127 : 255;
        std::vector<zp2test::DlCommand> want = {{0xDB020000u, 0xA8u}};
        // Seven lights of 16 bytes start 8 bytes into the half. The entry at its very start is
        // loaded last, into the next place: 0x060A + 7 × 0x300 = 0x1B0A.
        for (u32 i = 0; i < 7; ++i) want.push_back({0xDC08060Au + 0x300u * i, half + 8 + 16 * i});
        want.push_back({0xDC081B0Au, half});
        want.push_back({0xDE000000u, 0x80093A28u});
        want.push_back({0xDE000000u, GameWord(D_8015BBD0)});
        // Only the opaque model sets its render mode here, so the expected opening has 13 commands
        // in the main list and 12 in the deferred one.
        if (alpha == 255) want.push_back({0xE200001Cu, 0xC8103078u});
        want.push_back({0xFA000000u, 0xFFFFFF00u | u32(alpha)});
        const auto& model = c.modelDeferred ? deferred : main;
        // Checked with ASSERT because the range and the four indexes below would otherwise run
        // past the end of a short list.
        ASSERT_GE(model.size(), want.size() + 4) << c.name;
        EXPECT_EQ(std::vector<zp2test::DlCommand>(model.begin(), model.begin() + long(want.size())), want) << c.name;
        const size_t at = want.size();
        // Each part is a matrix command followed by a call of its own list, in the order the
        // family draws them.
        EXPECT_EQ(model[at].w0, 0xDA380003u) << c.name;
        EXPECT_EQ(model[at + 1].w1, 0x06000100u) << c.name;
        EXPECT_EQ(model[at + 2].w0, 0xDA380003u) << c.name;
        EXPECT_EQ(model[at + 3].w1, 0x06000200u) << c.name;
        EXPECT_EQ(main.size(), c.modelDeferred ? 0u : want.size() + 4) << c.name;
        // The glow is always deferred, after the model when that is there too.
        ASSERT_EQ(deferred.size(), c.modelDeferred ? want.size() + 13 : 9u) << c.name;
        EXPECT_EQ(deferred[deferred.size() - 9], (zp2test::DlCommand{0xDE000000u, GameWord(D_80093A98)})) << c.name;
        EXPECT_EQ(deferred[deferred.size() - 2].w1, 0x06000300u) << c.name;
        EXPECT_EQ(deferred.back().w0, 0xDF000000u) << c.name;
    }
}

// The glows face the camera whatever the weapon's own orientation, take the
// fade's scale into their alpha and each use one pool slot; the model's parts
// and colour follow the same view and fade.
TEST_F(Holder, GlowsFaceTheCameraWithTheFadedAlpha) {
    ViewRecord& own = D_80090EA0[0];
    ViewRecord& other = D_80090EA0[1];
    // The glow's alpha is the fade's alpha multiplied by the fade's scale once more and cut to an
    // integer: at level 128 in the own view 0.749 × 191 gives 143, in another view 0.498 × 127
    // gives 63.
    const struct {
        const char* name;
        ViewRecord* view;
        f32 lookAt[3];
        f32 rows[3][3];  // right, up, towards the camera
        s32 level;
        u32 modelAlpha;
        u32 alpha;  // scale × alpha, truncated
    } kCases[] = {
        {"own view along +x, scale 0.749 of 191", &own, {110, 20, 30}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, 128, 191, 143},
        {"other view along -z, scale 0.498 of 127", &other, {10, 20, -70}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, 128, 127,
         63},
        {"other view along +x, scale 0.212 of 54", &other, {110, 20, 30}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, 201, 54, 11},
    };
    for (const auto& c : kCases) {
        SetUp();
        for (ViewRecord* v : {&own, &other}) {
            *v = ViewRecord{};
            v->pos[0] = 10.0f;
            v->pos[1] = 20.0f;
            v->pos[2] = 30.0f;
            v->up[1] = 1.0f;
        }
        std::memcpy(c.view->lookAt, c.lookAt, sizeof c.lookAt);
        D_80173CC0 = TestWord(kMainList);
        D_8017C7F0 = TestWord(kPool);
        D_8017C118 = 0;
        // Makes the first view the racer's own, so the same level fades differently in the two.
        Racer().view = GameWord(&own);
        func_801114B0(RacerWord(), 2);
        Idle();
        H().state = HOLDER_READY;
        Racer().wreckCount = c.level;
        D_80178690 = TestWord(kData + 0x400);  // the list starts wherever the frame's data stands
        // Cleared so that the address checked after the draw must have been written by it.
        H().h.displayList = 0;
        static constexpr f32 kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // With an identity matrix for part 0 the expected result is a plain shift: (500, 600, 700)
        // less the camera's (10, 20, 30) is (490, 580, 670).
        std::memcpy(H().partMatrices[0], kIdentity, sizeof kIdentity);
        H().forwardDir[0] = H().forwardDir[1] = 0.0f;  // the weapon faces +z: not the glows' way
        H().forwardDir[2] = 1.0f;
        H().h.pos[0] = 500.0f;
        H().h.pos[1] = 600.0f;
        H().h.pos[2] = 700.0f;
        func_80112FE8(GameWord(c.view), holderWord_, 0);
        EXPECT_EQ(H().h.displayList, TestWord(kData + 0x400)) << c.name;
        const auto deferred = DeferredList(H().h.displayList);
        // The weapon is ready, so its model is in the main list and only the glows' 9 commands are
        // here: two set-up lists, three commands for each glow, and the end.
        ASSERT_EQ(deferred.size(), 9u) << c.name;
        // The model in the main list: white at the fade's alpha, the first
        // part at the weapon's place less the camera's.
        const auto main = zp2test::AppendedCommands(TestWord(kMainList));
        EXPECT_NE(std::find(main.begin(), main.end(), zp2test::DlCommand{0xFA000000u, 0xFFFFFF00u | c.modelAlpha}),
                  main.end())
            << c.name;
        const auto part = std::find_if(main.begin(), main.end(), [](const auto& d) { return d.w0 == 0xDA380003u; });
        ASSERT_NE(part, main.end()) << c.name;
        const float placed[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {490, 580, 670, 1}};
        // The matrix is compared in the 64-byte fixed-point form that the command points to, not
        // as floats.
        EXPECT_EQ(std::memcmp(GamePtr<u8>(part->w1), zp2test::FixedMatrix(placed).data(), 64), 0) << c.name;
        EXPECT_EQ(deferred[0], (zp2test::DlCommand{0xDE000000u, GameWord(D_80093A98)})) << c.name;
        EXPECT_EQ(deferred[1], (zp2test::DlCommand{0xDE000000u, GameWord(D_8015BC00)})) << c.name;
        EXPECT_EQ(deferred[3], (zp2test::DlCommand{0xFA000000u, 0x00FFFF00u | c.alpha})) << c.name;
        EXPECT_EQ(deferred[4], (zp2test::DlCommand{0xDE000000u, GameWord(D_8015BBB0)})) << c.name;
        EXPECT_EQ(deferred[6], (zp2test::DlCommand{0xFA000000u, 0xFF00FF00u | c.alpha})) << c.name;
        EXPECT_EQ(deferred[7], (zp2test::DlCommand{0xDE000000u, 0x06000300u})) << c.name;
        EXPECT_EQ(D_8017C118, 4) << c.name;
        // Each glow's rows scaled by its size, at its point less the camera's.
        const struct {
            // The index is that of the glow's matrix command. The heights are 600 + 30 - 20 = 610
            // for the raised glow and 600 - 20 = 580 for the one on the weapon.
            size_t at;
            f32 size, y;
        } kGlows[] = {{2, 0.5f, 610.0f}, {5, 2.0f, 580.0f}};
        for (const auto& g : kGlows) {
            float m[4][4] = {};
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col) m[row][col] = c.rows[row][col] * g.size;
            m[3][0] = 490.0f;
            m[3][1] = g.y;
            m[3][2] = 670.0f;
            m[3][3] = 1.0f;
            ASSERT_EQ(deferred[g.at].w0, 0xDA380003u) << c.name;
            const auto want = zp2test::FixedMatrix(m);
            EXPECT_EQ(std::memcmp(GamePtr<u8>(deferred[g.at].w1), want.data(), 64), 0) << c.name << " glow " << g.at;
        }
        // Two glows sharing a slot would both be drawn with the matrix written last.
        EXPECT_NE(deferred[2].w1, deferred[5].w1) << c.name;
    }
}

TEST_F(Holder, AGlowIsLeftOutWhenThePoolIsFull) {
    D_80173CC0 = TestWord(kMainList);
    D_8017C7F0 = 0;  // no pool: no slot for the parts or the glows
    func_801114B0(RacerWord(), 2);
    Idle();
    H().state = HOLDER_READY;
    func_80112FE8(GameWord(&D_80090EA0[0]), holderWord_, 0);
    const auto deferred = DeferredList(H().h.displayList);
    // A glow without a slot leaves out its colour and shape too, not just its matrix, so nothing
    // is drawn with the matrix of something else.
    ASSERT_EQ(deferred.size(), 3u);  // the set-up lists, then the end
    EXPECT_EQ(deferred[1].w1, GameWord(D_8015BC00));
    EXPECT_EQ(deferred[2].w0, 0xDF000000u);
}

}  // namespace
