// The Ships cheat on the race kit's ring: set-up, the flight's curves,
// steering, thrust and drag with slide, contacts, the ground ray's schedule,
// lost ships, the mirror into the racer, the entry points for warps and
// blasts with their guards, and the race without a ship block.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/race/bike_physics.h"
#include "game/race/ships.h"
#include "tests/support/child_process.h"
#include "tests/support/game_thread.h"
#include "tests/support/race_kit.h"

// StartShips raises this only around the set-up call, so allocations made before and after it are
// not affected.
extern bool gNoRoom;  // arena_test.cpp: the ship block's allocation fails

namespace {

using namespace bike;
using racekit::Ring;
using zp2test::ChildChecks;

#define CHECK_NEAR CHILD_CHECK_NEAR

// Watched calls record each argument as a 64-bit word. A float argument sits in the low 32 bits as
// a bit pattern, so it is reinterpreted and not converted.
float FloatOf(uint64_t arg) { return std::bit_cast<float>(uint32_t(arg)); }

// Lies well past frame 420, where the main gun button stops skipping the start, so ordinary
// flights here can't trigger the skip. The start skip case overrides it with 419 and 420.
constexpr s32 kFrame = 1000;
constexpr u32 kShipsCheat = 0x400;

// The defaults give racer 0 to a human and racer 1 to the computer, which most tests rely on. Mode
// 2 is the one the cases below call drones, and room = false makes the ship block's allocation
// fail.
struct Options {
    s32 racers = 2, humans = 1, mode = 0;
    bool room = true;
};

// Racers on ring sections 2, 5, 8, ... with the ship model, then the set-up.
Ring StartShips(const Options& o = {}) {
    racekit::ResetFakes();
    Ring ring = racekit::BuildRing();
    racekit::RaceOptions ro;
    ro.racers = o.racers;
    ro.humans = o.humans;
    ro.mode = o.mode;
    ro.cheats = kShipsCheat;
    racekit::SetUpRace(ro);
    D_8017C958 = 0;
    D_80173BC8 = 0;
    D_8017C888 = 0;
    // These globals are set before func_8014AFC8 runs. Tests that need another frame or arena
    // value change it after StartShips returns.
    D_80091E74 = kFrame;
    D_80091E58 = 3;
    D_80093350 = 0;
    D_8017C950 = 0;
    for (int n = 0; n < o.racers; ++n) {
        RacerState& r = racekit::PlaceRacer(ring, n, 2 + 3 * n, 0.0f, n < o.humans ? kRacerHuman : kRacerComputer);
        // Model 1 is what the ship entry points accept. The guard table swaps in model 0 to show
        // that they then do nothing.
        r.model = racekit::Model(1);
        r.soundFrame = 0;
        // Any code but 14 will do here, as 14 together with a holder is what makes a shield.
        // Contacts therefore push every ship unless a test arms it.
        r.heldCode = 60;
        r.holder = 0;
    }
    gNoRoom = !o.room;
    func_8014AFC8();
    gNoRoom = false;
    // Drops the calls recorded during set-up, so a test's counts start from zero and cover only
    // its own flights. Within one test the counts then add up until the next StartShips.
    zp2test::ClearWatchedCalls();
    return ring;
}

// The global holds the address of an array indexed by ship number. It is 0 when the allocation
// failed, so this must not be used then. Fetch the reference again after each StartShips, as the
// tests do, since the set-up assigns the block anew.
ShipState& Ship(int n) { return GamePtr<ShipState>(D_8016C1C0)[n]; }

// Racers below D_80173C28 are the humans and read one pad array; the others read a second one,
// still indexed by racer number. MapOf splits them the same way, but all computers share a single
// button map.
u32 PadOf(int n) { return n < D_80173C28 ? GameWord(&D_8017CA08[n]) : GameWord(&D_80173BD0[n]); }
u32 MapOf(int n) { return n < D_80173C28 ? GameWord(&D_80091EA0[n]) : GameWord(&D_80091F50); }

// Runs one tick of racer n through the entry point that bikes and ships share; without a ship
// block the same call rides the bike. previous is the last tick's buttons, which is how a release
// is noticed, and full = 0 stands for a partial frame.
void Fly(int n, u16 buttons = 0, s8 x = 0, s8 y = 0, u32 previous = 0, s32 full = 1) {
    OSContPad& pad = *GamePtr<OSContPad>(PadOf(n));
    pad.button = buttons;
    pad.stick_x = x;
    pad.stick_y = y;
    func_800F3F74(PadOf(n), n, n, previous, MapOf(n), full, 40);
}

u16 B(ButtonControl c) { return racekit::ButtonOf(c); }

// Reads the first 24 words of the state as floats, so those 96 bytes must stay f32 fields. An
// integer placed among them could look like a NaN and fail the check, and floats beyond them go
// unchecked.
bool Finite(const ShipState& s) {
    const f32* f = reinterpret_cast<const f32*>(&s);
    for (int i = 0; i < 24; ++i)
        if (!std::isfinite(f[i])) return false;
    return true;
}

std::vector<zp2test::WatchedCall> Calls(const char* name) { return zp2test::WatchedCalls(name); }

TEST(ShipCurves, TopSpeedsHoverStrengthAndWeight) {
    // The body runs apart from the gtest process state, so its checks go through ChildChecks. The
    // failures it returns come back as the exit code, which the parent compares with 0.
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        D_80173C28 = 1;
        // Racer 0 is the human with 256. The others repeat every four racers in steps of 64/3:
        // racer 4 has 232, racers 1 and 5 have 253.33, racer 2 has 274.67 and racer 3 has 296.
        const float speeds[] = {256.0f, 253.33333f, 274.66667f, 296.0f, 232.0f, 253.33333f};
        for (int n = 0; n < 6; ++n) {
            check.Case("racer " + std::to_string(n));
            CHECK_NEAR(check, ships::TopSpeed(n), speeds[n], 1e-3f);
        }
        check.Case("hover");
        // The strength falls with height but is capped at 8, so heights of 1, 0.25 and 0 all give
        // 8 and a height of zero gives no infinite push.
        CHECK_NEAR(check, ships::HoverStrength(16.0f), 2.0f, 1e-6f);
        CHECK_NEAR(check, ships::HoverStrength(1.0f), 8.0f, 1e-6f);
        CHECK_NEAR(check, ships::HoverStrength(0.25f), 8.0f, 0.0f);
        CHECK_NEAR(check, ships::HoverStrength(0.0f), 8.0f, 0.0f);
        // The three values fit (512 - h) / 512 held between 0.05 and 0.5. At 400 that is 112 / 512
        // = 0.21875; at 100 it would be 0.80 and is cut to 0.5; at 500 it would be 0.023 and is
        // raised to 0.05.
        CHECK_NEAR(check, ships::HoverWeight(400.0f), 0.21875f, 1e-6f);
        CHECK_NEAR(check, ships::HoverWeight(100.0f), 0.5f, 0.0f);
        CHECK_NEAR(check, ships::HoverWeight(500.0f), 0.05f, 1e-7f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Ships, TheSetUpStartsEachShipFromItsRacer) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        StartShips({3, 1});
        CHILD_CHECK(check, D_8016C1C0 != 0);
        CHILD_CHECK_EQ(check, s32(Calls("func_8004D4A8").size()), 0);  // cleared after the set-up
        for (int n = 0; n < 3; ++n) {
            check.Case("ship " + std::to_string(n));
            const RacerState& r = D_80170880[n];
            const ShipState& s = Ship(n);
            // A length of exactly zero demands bit-for-bit copies of the racer's position and
            // heading, without rounding from a recalculation.
            CHILD_CHECK(check, Length(Load(s.pos) - Load(r.position)) == 0.0f);
            CHILD_CHECK(check, Length(Load(s.forward) - Load(r.heading)) == 0.0f);
            CHILD_CHECK(check, IsZero(Load(s.vel)) && IsZero(Load(s.moved)));
            // Zero means the ground ray is still owed, so a viewless computer casts it on its
            // first tick.
            CHILD_CHECK_EQ(check, s.groundTested, 0);
            CHILD_CHECK_EQ(check, s.tracker.section[0], r.tracker.section[0]);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Ships, SlideDoublesTheTurnCutsThrustAndSideDrag) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        float thrust[2] = {};
        for (bool slide : {false, true}) {
            check.Case(slide ? "slide" : "plain");
            StartShips();
            ShipState& s = Ship(0);
            const Vec3 before = Load(s.forward);
            // A stick of 70 is full deflection and turns by the whole 1/48 radian in one tick, or
            // 2/48 while sliding.
            Fly(0, u16(B(kControlAccelerate) | (slide ? B(kControlSlide) : 0)), 70);
            const Vec3 after = Load(s.forward);
            // Rounding can lift the dot product of two unit vectors just above 1, where acos would
            // return NaN, hence the min.
            const float angle = std::acos(std::min(1.0f, Dot(before, after)));
            CHECK_NEAR(check, angle, (slide ? 2.0f : 1.0f) / 48.0f, 2e-3f);
            // Thrust 1 - |v| / 256 (v the hover's 8 up less gravity's 1.25), 0.8 of it
            // sliding, less the tick's 0.01 along the heading.
            thrust[slide ? 1 : 0] = Dot(Load(s.vel), after);
            // This comes to about 0.9639 plain and 0.7711 sliding.
            CHECK_NEAR(check, thrust[slide ? 1 : 0], (slide ? 0.8f : 1.0f) * (1.0f - 6.75f / 256.0f) * 0.99f, 2e-3f);
            CHILD_CHECK_EQ(check, D_80170880[0].accelerateHeld, 1);
        }
        // The speed and drag factors are common to both runs and cancel in the ratio, which allows
        // a much tighter tolerance than the single values have.
        CHECK_NEAR(check, thrust[1] / thrust[0], 0.8f, 1e-4f);
        struct Drag {
            const char* name;
            u16 buttons;
            u32 previous;
            float keep;
        };
        // Of a sideways speed of 10 one tick leaves 9.75 in plain flight, 9.9 while sliding and
        // 8.5 on the tick that releases the slide. The last row is told from the first only by its
        // previous buttons.
        static const Drag kDrags[] = {{"side drag", 0, 0, 0.975f},
                                      {"sliding", B(kControlSlide), B(kControlSlide), 0.99f},
                                      {"slide let go", 0, B(kControlSlide), 0.85f}};
        for (const Drag& d : kDrags) {
            check.Case(d.name);
            StartShips();
            ShipState& s = Ship(0);
            const Vec3 side = Normalised(Cross(Load(s.forward), Load(s.up)), {});
            // With no stick and no thrust the heading stays put, and hover and gravity act across
            // this direction, so any loss measured along it is drag.
            Store(s.vel, side * 10.0f);
            Fly(0, d.buttons, 0, 0, d.previous);
            CHECK_NEAR(check, std::fabs(Dot(Load(s.vel), side)), 10.0f * d.keep, 2e-3f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Ship 0 approaches a resting ship 1 along its own heading, and one tick of ship 0 settles the
// contact for both. Each ship without a shield takes the push and one impact call; a shielded ship
// takes neither, while the other is still pushed.
TEST(Ships, ContactsPushOnlyClosingShipsAndAShieldHoldsItsShip) {
    struct Case {
        const char* name;
        float gap, closing;
        bool ownShield, otherShield;
        s32 mode;
        float otherGain;  // along the line, of ship 1
        int impacts;
    };
    // In the closing row the whole 10 passes to ship 1. The gaps of 50 and 97 lie on either side
    // of the contact reach. A negative closing speed means that ship 0 is already moving away, and
    // mode 2 switches contacts off altogether.
    static const Case kCases[] = {
        {"closing", 50, 10, false, false, 0, 10, 2},        {"separating", 50, -10, false, false, 0, 0, 0},
        {"out of reach", 97, 10, false, false, 0, 0, 0},     {"own shield", 50, 10, true, false, 0, 10, 1},
        {"other's shield", 50, 10, false, true, 0, 0, 1},    {"drone mode", 50, 10, false, false, 2, 0, 0},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // A racer keeps only the address of its holder, so the holders must outlive every flight
        // that reads them.
        static WeaponHolder holders[2];
        for (const Case& c : kCases) {
            check.Case(c.name);
            StartShips({2, 1, c.mode});
            ShipState& a = Ship(0);
            ShipState& b = Ship(1);
            const Vec3 f = Load(a.forward);
            Store(b.pos, Load(a.pos) + f * c.gap);
            Store(a.vel, f * c.closing);
            Store(b.vel, {});
            for (int i = 0; i < 2; ++i) {
                RacerState& racer = D_80170880[i];
                racer.heldCode = (i == 0 ? c.ownShield : c.otherShield) ? 14 : 60;
                // Both racers get a holder in this state in every row. The held code alone decides
                // who is shielded, 14 against 60.
                holders[i].shield.step = 2;
                racer.holder = GameWord(&holders[i]);
            }
            // Ship 1 is never ticked, so its velocity holds nothing but the push, free of hover,
            // gravity and drag.
            Fly(0);
            CHECK_NEAR(check, Dot(Load(b.vel), f), c.otherGain, 1e-4f);
            const auto impacts = Calls("func_800FE714");
            CHILD_CHECK_EQ(check, impacts.size(), size_t(c.impacts));
            for (const auto& i : impacts) CHECK_NEAR(check, FloatOf(i.args[2]), 0.0f, 0.0f);
            // The sound is due as soon as one ship takes an impact, even if the other is shielded.
            // Rows without impacts don't check for silence.
            if (c.impacts > 0) {
                bool heard = false;
                for (const auto& s : Calls("func_8005E04C"))
                    heard = heard || (s.args[1] == 29u && s32(s.args[2]) == 65536 && FloatOf(s.args[3]) == 1.0f);
                CHILD_CHECK(check, heard);
            }
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Ships, AViewlessComputerCastsTheGroundRayOnceAfterEachReset) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        StartShips({2, 1});
        // Only the first of these partial ticks casts. It sets groundTested, and the next two find
        // it set and reuse the result.
        for (int i = 0; i < 3; ++i) Fly(1, 0, 0, 0, 0, 0);
        CHILD_CHECK_EQ(check, Calls("func_800FDD50").size(), 1u);
        CHILD_CHECK_EQ(check, Ship(1).groundTested, 1);
        // Clears groundTested, as is needed after a ship has been moved, because the remembered
        // ground no longer applies. The count is cumulative, so the next three partial ticks take
        // it from 1 to 2.
        func_8014B404(GameWord(&D_80170880[1]));
        CHILD_CHECK_EQ(check, Ship(1).groundTested, 0);
        for (int i = 0; i < 3; ++i) Fly(1, 0, 0, 0, 0, 0);
        CHILD_CHECK_EQ(check, Calls("func_800FDD50").size(), 2u);
        // On full frames it casts every time.
        for (int i = 0; i < 3; ++i) Fly(1, 0, 0, 0, 0, 1);
        // Three full ticks add three casts to the earlier 2, although groundTested is already set.
        CHILD_CHECK_EQ(check, Calls("func_800FDD50").size(), 5u);
        CHILD_CHECK(check, Finite(Ship(1)));
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Ships, ALostShipIsPutBackOnTheTrack) {
    struct Case {
        const char* name;
        float above;
        u32 bits;
        bool lost;
    };
    // The height limit lies between 3,980 and 4,010 above the track point. The third ship stays
    // low and is lost only through the surface bit 0x8000.
    static const Case kCases[] = {{"3,980 up", 3980.0f, 0, false}, {"4,010 up", 4010.0f, 0, true},
                                  {"reset surface", 16.0f, 0x8000, true}};
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        static ViewRecord view;
        for (const Case& c : kCases) {
            check.Case(c.name);
            // StartShips resets the fakes first, so a row's surface region has to be added after
            // it. Added earlier it would not be there for the flight.
            StartShips();
            if (c.bits != 0) {
                racekit::SurfaceRegion region;
                region.first = 0, region.last = 40, region.bits = c.bits;
                racekit::Fakes().regions.push_back(region);
            }
            RacerState& racer = D_80170880[0];
            racer.view = GameWord(&view);
            ShipState& s = Ship(0);
            // The tracker holds two candidate points, and Side picks the current one. The height
            // is measured from that one.
            const s32 side = Side(s.tracker);
            Store(s.pos, Load(s.tracker.point[side]) + Vec3{0, c.above, 0});
            Fly(0);
            // The same three calls must each come exactly once for a lost ship and not at all
            // otherwise, so a respawn repeated within the tick fails too.
            CHILD_CHECK_EQ(check, Calls("func_800F24FC").size(), c.lost ? 1u : 0u);
            CHILD_CHECK_EQ(check, Calls("func_8012A290").size(), c.lost ? 1u : 0u);
            CHILD_CHECK_EQ(check, Calls("func_80097F10").size(), c.lost ? 1u : 0u);
            if (c.lost) {
                const auto tint = Calls("func_8012A290")[0];
                CHILD_CHECK_EQ(check, s32(tint.args[1]), 3);
                CHECK_NEAR(check, FloatOf(tint.args[2]), 1.0f, 0.0f);
                CHECK_NEAR(check, FloatOf(tint.args[3]), 1.0f, 0.0f);
                CHILD_CHECK_EQ(check, Calls("func_80097F10")[0].args[1], 1u);
                bool nine = false;
                for (const auto& s9 : Calls("func_8005E004")) nine = nine || s9.args[1] == 9u;
                CHILD_CHECK(check, nine);
                // Re-synchronised from the racer the respawn placed.
                CHECK_NEAR(check, Length(Load(s.pos) + Load(s.forward) * 64.0f - Load(racer.frontPoint)), 0.0f,
                           1.0f);
            }
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Ships, TheMirrorShowsTheShipAsARacer) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        StartShips();
        ShipState& s = Ship(0);
        RacerState& racer = D_80170880[0];
        Store(s.pos, {100, 50, 200});
        Store(s.forward, {0, 0, 1});
        Store(s.bankedUp, {0, 1, 0});
        Store(s.moved, {1, 0, 2});
        Store(s.gravity, {0, -0.5f, 0});
        // Called directly on made-up values, with no tick before it, so each result follows from
        // the fields stored above.
        func_8014B15C(GameWord(&s), GameWord(&racer));
        // The points lie 64 ahead of and behind the position along the heading: 200 + 64 = 264 and
        // 200 - 64 = 136. Both rear points coincide.
        CHECK_NEAR(check, racer.frontPoint[2], 264.0f, 0.0f);
        CHECK_NEAR(check, racer.rearPoint[2], 136.0f, 0.0f);
        CHECK_NEAR(check, racer.rearPoint2[2], 136.0f, 0.0f);
        // A kind of -1 means no contact, and the memory stays at 0, so the racer shows no wheel
        // contact left over from a bike.
        CHILD_CHECK_EQ(check, racer.frontHit.kind, -1);
        CHILD_CHECK_EQ(check, racer.frontMemoTicks, 0);
        // rev is the length of the movement (1, 0, 2), while forwardSpeed is its part along the
        // heading, 2, times 1.1.
        CHECK_NEAR(check, racer.rev, std::sqrt(5.0f), 1e-6f);
        CHECK_NEAR(check, racer.forwardSpeed, 2.2f, 1e-6f);
        CHECK_NEAR(check, racer.rearVel2[0], 1.0f, 0.0f);
        CHECK_NEAR(check, racer.gravity[1], -0.5f, 0.0f);
        CHECK_NEAR(check, racer.side[0], -1.0f, 1e-6f);  // (0, 0, 1) x (0, 1, 0)
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Ships, TheBlastImpulseAndItsGuards) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        check.Case("mode 0");
        StartShips();
        ShipState& s = Ship(0);
        const u32 racer = GameWord(&D_80170880[0]);
        Store(s.vel, {3, 4, 0});
        // Mode 0 takes the strength off the speed and keeps the direction: (3, 4, 0) has length 5,
        // and 5 - 2 = 3 leaves (1.8, 2.4, 0).
        func_8014B630(2.0f, racer, 0);
        CHECK_NEAR(check, s.vel[0], 1.8f, 1e-6f);
        CHECK_NEAR(check, s.vel[1], 2.4f, 1e-6f);
        // A nearly still ship has no usable direction, so its velocity is left exactly as it was
        // instead of being divided by a tiny length.
        Store(s.vel, {0.0005f, 0, 0});
        func_8014B630(2.0f, racer, 0);
        CHECK_NEAR(check, s.vel[0], 0.0005f, 0.0f);
        check.Case("mode 1");
        Store(s.vel, {3, 4, 0});
        // Mode 1 multiplies the velocity by the strength, so 4 becomes 2.
        func_8014B630(0.5f, racer, 1);
        CHECK_NEAR(check, s.vel[1], 2.0f, 0.0f);

        struct Guard {
            const char* name;
            u32 cheats;
            s32 arena, kind, player, mode;
            bool acts;
        };
        // Each refused row spoils one condition of the first. With drones in mode 2 only player 0
        // has a ship to act on; in an ordinary race player 1 has one too.
        static const Guard kGuards[] = {
            {"all in order", kShipsCheat, 0, 1, 0, 0, true},      {"no Ships", 0, 0, 1, 0, 0, false},
            {"arena", kShipsCheat, 1, 1, 0, 0, false},             {"rider model", kShipsCheat, 0, 0, 0, 0, false},
            {"player 1, drones", kShipsCheat, 0, 1, 1, 2, false}, {"player 0, drones", kShipsCheat, 0, 1, 0, 2, true},
            {"player 1, race", kShipsCheat, 0, 1, 1, 0, true},    {"player 9", kShipsCheat, 0, 1, 9, 0, false},
        };
        for (const Guard& g : kGuards) {
            check.Case(g.name);
            StartShips({2, 1, g.mode});
            RacerState& r0 = D_80170880[0];
            // Changed after the set-up, so the ship block exists even in the row without the
            // cheat. The refusal then comes from the guard and not from a missing block.
            D_80092B88 = g.cheats;
            D_8017C958 = g.arena;
            if (g.kind == 0) r0.model = racekit::Model(0);
            r0.player = g.player;
            // The ship is chosen by the racer's player field and not by its place in the racer
            // array. Player 9 has no ship, so ship 0 is watched instead of reading past the block.
            const s32 slot = g.player >= 0 && g.player < 2 ? g.player : 0;
            Store(Ship(slot).vel, {3, 4, 0});
            // Raised beforehand so that the clearing by func_8014B404 shows; a refused call must
            // leave it at 1.
            Ship(slot).groundTested = 1;
            func_8014B630(0.5f, GameWord(&r0), 1);
            CHECK_NEAR(check, Ship(slot).vel[0], g.acts ? 1.5f : 3.0f, 0.0f);
            func_8014B404(GameWord(&r0));
            CHILD_CHECK_EQ(check, Ship(slot).groundTested, g.acts ? 0 : 1);
            r0.player = 0;
            r0.model = racekit::Model(1);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Ships, WithoutTheShipBlockTheRacersRideBikes) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        StartShips({2, 1, 0, false});
        CHILD_CHECK_EQ(check, D_8016C1C0, 0u);
        RacerState& racer = D_80170880[0];
        Fly(0);
        // The bike's contact memory, which a ship keeps at 0.
        CHILD_CHECK_EQ(check, racer.frontMemoTicks, 20);
        // Every ship entry point has to return without touching the block when its address is 0.
        // The last one gets the same arguments that Fly would pass.
        func_8014B404(GameWord(&racer));
        func_8014B630(2.0f, GameWord(&racer), 0);
        func_8014B768(PadOf(0), 0, 0, 0, MapOf(0), 1, 40);
        CHILD_CHECK_EQ(check, D_8016C1C0, 0u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Ships, AShipInTheAirStaysFiniteAndAPowerShieldNeedsItsHolder) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        StartShips();
        ShipState& s = Ship(0);
        // 2,000 up is far from the ground but still under the height at which a ship counts as
        // lost, so all ten ticks are real flight.
        Add(s.pos, {0, 2000, 0});
        for (int i = 0; i < 10; ++i) Fly(0, B(kControlAccelerate), 30, -40);
        CHILD_CHECK(check, Finite(s));
        // Held with no holder: no shield, the push is taken.
        StartShips();
        ShipState& a = Ship(0);
        ShipState& b = Ship(1);
        const Vec3 f = Load(a.forward);
        Store(b.pos, Load(a.pos) + f * 50.0f);
        Store(a.vel, f * 10.0f);
        D_80170880[0].heldCode = 14;
        // The held code promises a shield but there is no holder to read it from. The null must be
        // noticed before use, and the contact then ends like the plain closing one with two
        // impacts.
        D_80170880[0].holder = 0;
        Fly(0);
        CHILD_CHECK_EQ(check, Calls("func_800FE714").size(), 2u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Ships, SteeringCurveBankNitroBrakeAndTheStartSkip) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        float angle[2] = {};
        for (int n = 0; n < 2; ++n) {
            check.Case(n == 0 ? "human" : "computer");
            StartShips();
            ShipState& s = Ship(n);
            const Vec3 before = Load(s.forward);
            Fly(n, 0, 35);
            angle[n] = std::acos(std::min(1.0f, Dot(before, Load(s.forward))));
        }
        // Half stick, 35 of 70, gives a human only 0.3125 of the full turn, while the computer's
        // steering is linear and gives 0.5.
        CHECK_NEAR(check, angle[0], 0.3125f / 48.0f, 3e-4f);
        CHECK_NEAR(check, angle[1], 0.5f / 48.0f, 3e-4f);

        check.Case("bank");
        StartShips();
        ShipState& s = Ship(0);
        // The cross product is taken the other way round from the drag tests, so this side points
        // in the opposite direction. The sign matters here: the banked up vector must lean against
        // the sideways speed.
        const Vec3 side = Normalised(Cross(Load(s.up), Load(s.forward)), {});
        Store(s.vel, side * 10.0f);
        Fly(0);
        CHILD_CHECK(check, Dot(Load(s.bankedUp), side) < -0.05f);

        check.Case("nitro");
        StartShips();
        RacerState& racer = D_80170880[0];
        racer.nitroSlots = 3;
        // One tick left, so this slot expires during the flight below while the button opens a new
        // one in slot 2.
        racer.nitroSlot[0] = 1;
        Fly(0, B(kControlNitro));
        CHILD_CHECK_EQ(check, racer.nitroCount, 2);
        CHILD_CHECK_EQ(check, racer.nitroSlot[2], 359);
        CHILD_CHECK_EQ(check, racer.nitroSlots, 2);  // slot 0 ran out
        // The new slot and the boost both lose a tick at once, giving 359 and 1.2 less 1/300.
        CHECK_NEAR(check, racer.boost, 1.2f - 1.0f / 300.0f, 1e-6f);

        check.Case("brake");
        StartShips();
        ShipState& t = Ship(0);
        Store(t.vel, Load(t.forward) * 10.0f);
        Fly(0, B(kControlBrake));
        // Braking keeps 0.985 and the usual loss along the heading keeps 0.99, so 10 becomes about
        // 9.75.
        CHECK_NEAR(check, Dot(Load(t.vel), Load(t.forward)), 10.0f * 0.985f * 0.99f, 2e-3f);

        check.Case("start skip");
        StartShips();
        // The last frame on which the main gun still skips the start. At 420 the same press must
        // leave D_8017C888 at 0, which is why it is zeroed in between.
        D_80091E74 = 419;
        Fly(0, B(kControlMainGun));
        CHILD_CHECK_EQ(check, D_8017C888, 4);
        D_8017C888 = 0;
        D_80091E74 = 420;
        Fly(0, B(kControlMainGun));
        CHILD_CHECK_EQ(check, D_8017C888, 0);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Ships, SurfacesFrictionRumbleRechargeBitsAndBoostPads) {
    struct Case {
        const char* name;
        s32 kind;
        u32 bits;
        float keep;  // of the sideways speed over the road, before the drag
    };
    static const Case kCases[] = {{"road", 0, 0, 1.0f}, {"kind 1", 1, 0, 0.95f}, {"kind 14", 14, 0, 0.85f},
                                  {"recharge", 0, 0x4, 1.0f}, {"boost pad", 0, 0x1000, 1.0f}};
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        static ViewRecord view;
        for (const Case& c : kCases) {
            check.Case(c.name);
            StartShips();
            racekit::SurfaceRegion region;
            region.first = 0, region.last = 40, region.kind = c.kind, region.bits = c.bits;
            racekit::Fakes().regions.push_back(region);
            RacerState& racer = D_80170880[0];
            racer.view = GameWord(&view);
            racer.boost = 0.5f;
            ShipState& s = Ship(0);
            const Vec3 side = Normalised(Cross(Load(s.forward), Load(s.up)), {});
            Store(s.vel, side * 10.0f);
            Fly(0);
            // The surface factor and the side drag multiply: 9.75 on the road, about 9.26 on kind
            // 1 and 8.29 on kind 14.
            CHECK_NEAR(check, std::fabs(Dot(Load(s.vel), side)), 10.0f * c.keep * 0.975f, 2e-2f);
            bool rumble = false;
            for (const auto& q : racekit::Rumble()) rumble = rumble || (q.args[1] == 2u && q.args[2] == 2u);
            CHILD_CHECK(check, rumble);
            CHILD_CHECK_EQ(check, racer.rearHit.kinds & 0xC, c.bits & 0xC);
            const bool pad = (c.bits & 0x3000) != 0;
            // Ordinary boost drains by 1/300 each tick. A pad leaves exactly 1.2 with no drain
            // taken off, so it has to be applied after the drain, unlike the nitro.
            CHECK_NEAR(check, racer.boost, pad ? 1.2f : 0.5f - 1.0f / 300.0f, 1e-6f);
            bool fifty = false;
            for (const auto& v : Calls("func_8005E004")) fifty = fifty || v.args[1] == 50u;
            CHILD_CHECK_EQ(check, fifty, pad);
            CHILD_CHECK_EQ(check, racer.pendingTicks, 0);
        }
        // High over a recharge surface: only the ground ray meets it, and its
        // recharge bits still reach the racer's rear contact.
        check.Case("ray only");
        StartShips();
        racekit::SurfaceRegion recharge;
        recharge.first = 0, recharge.last = 40, recharge.bits = 0x8;
        racekit::Fakes().regions.push_back(recharge);
        Add(Ship(0).pos, {0, 100, 0});
        Fly(0);
        // At this height the rear has no contact, yet kinds still carries 0x8. Code that reads the
        // recharge bits must not first require a valid kind.
        CHILD_CHECK_EQ(check, D_80170880[0].rearHit.kind, -1);
        CHILD_CHECK_EQ(check, D_80170880[0].rearHit.kinds, 0x8u);
        // The progress step follows the ship: the racer's tracker moves with it.
        check.Case("progress");
        const Ring ring = StartShips();
        const Vec3 ahead = ring.Centre(6) + Vec3{0, 16, 0};
        Store(Ship(0).pos, ahead);
        Fly(0);
        const s32 at = D_80170880[0].tracker.section[D_80170880[0].tracker.side == 1 ? 1 : 0];
        // The racer started at section 2, so reaching 5 or 6 proves that its tracker moved. The
        // ship sits right at the centre of section 6, where either neighbour is a fair answer.
        CHILD_CHECK(check, at >= racekit::Ring::Index(5) && at <= racekit::Ring::Index(6));
        // A viewless computer on a partial frame keeps its tick.
        check.Case("partial");
        StartShips();
        Fly(1, 0, 0, 0, 0, 0);
        // The tick stays pending for a later frame, whereas the full frames above end with 0.
        CHILD_CHECK_EQ(check, D_80170880[1].pendingTicks, 1);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
