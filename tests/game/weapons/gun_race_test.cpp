// The main gun in a race of the kit: the human's held button reaches the gun
// through the real race loop's item use and object pass, charges it and fires
// on the release; a computer that never presses fires nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/weapons/weapons.h"
#include "tests/support/child_process.h"
#include "tests/support/game_thread.h"
#include "tests/support/object_list.h"
#include "tests/support/race_kit.h"

namespace {
// One call to func_8010D09C: the racer as an address word, then the third and fourth arguments as
// they came.
struct Shot {
    u32 racer;
    s32 kind, backwards;
};
// Filled in the child process where the race runs, so the checks on it have to run there too.
std::vector<Shot> sShots;
}  // namespace

// Catches the gun's shot where it would be launched, notes it and answers 1. The second argument
// is dropped because no check uses it.
extern "C" s32 func_8010D09C(u32 racer, u32, s32 kind, s32 backwards) {
    sShots.push_back({racer, kind, backwards});
    return 1;
}

namespace {

using racekit::Ring;
using zp2test::ChildChecks;

// Both racers would record into sShots, so a single entry carrying the human's address also shows
// that the computer fired nothing.
TEST(GunRace, AHumanChargesAndFiresTheMainGunThroughTheRaceLoop) {
    auto r = zp2test::RunInChild([] {
        return zp2test::CallOnGameThread(
            [] {
                ChildChecks check;
                racekit::ResetFakes();
                const Ring ring = racekit::BuildRing();
                racekit::RaceOptions o;
                o.racers = 2;
                racekit::SetUpRace(o);
                D_8017C958 = 1;  // an arena: no start sequence, no drain
                for (s16& level : D_80160258) level = 4;
                zp2test::NewObjectList();
                racekit::PlaceRacer(ring, 0, 3, -60.0f, kRacerHuman);
                racekit::PlaceRacer(ring, 1, 6, 60.0f, kRacerComputer);
                racekit::PlaceView(0, 0);
                const RacerState& human = D_80170880[0];
                CHILD_CHECK(check, human.mainGun != 0 && D_80170880[1].mainGun != 0);
                // The reference below needs a real gun, so without one the test ends here, with
                // the failure above already noted.
                if (human.mainGun == 0) return check.Failures();
                const MainGun& gun = *GamePtr<MainGun>(human.mainGun);
                const u16 button = racekit::ButtonOf(kControlMainGun);

                check.Case("idle before the press");
                racekit::Step({22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22});
                CHILD_CHECK_EQ(check, gun.state, GUN_IDLE);
                CHILD_CHECK(check, sShots.empty());

                check.Case("held for 40 frames");
                racekit::Hold(0, button);
                // Each pass adds 1 to the charge, so 40 passes give a charge of 40.
                for (int f = 0; f < 40; ++f) racekit::Step({22});
                CHILD_CHECK_EQ(check, gun.state, GUN_CHARGING);
                CHILD_CHECK_EQ(check, gun.charge, 40);
                // A charge of 40 stands at level 2, the same number the shot carries as its kind
                // after the release.
                CHILD_CHECK_EQ(check, gun.level, 2);
                CHILD_CHECK(check, sShots.empty());
                CHILD_CHECK_EQ(check, human.gunEnergy, 100.0f);

                check.Case("released");
                racekit::Hold(0, 0);
                racekit::Step({22});
                CHILD_CHECK_EQ(check, sShots.size(), 1u);
                // The check above notes a failure and goes on, so this guard keeps sShots[0] from
                // being read in an empty list.
                if (sShots.size() == 1) {
                    CHILD_CHECK_EQ(check, sShots[0].racer, GameWord(&human));
                    CHILD_CHECK_EQ(check, sShots[0].kind, 2);
                    CHILD_CHECK_EQ(check, sShots[0].backwards, 0);
                }
                CHILD_CHECK_EQ(check, gun.state, GUN_RECOVERING);
                // Thirty more steps take the gun from recovering to idle; the count staying at 1
                // shows that one release gives one shot.
                for (int f = 0; f < 30; ++f) racekit::Step({22});
                CHILD_CHECK_EQ(check, gun.state, GUN_IDLE);
                CHILD_CHECK_EQ(check, sShots.size(), 1u);
                return check.Failures();
            },
            1);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
