// The holders of a race: made by the real racer placement on the kit's ring,
// living in the game-object list and standing idle until a code is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/weapons/weapons.h"
#include "tests/support/child_process.h"
#include "tests/support/game_thread.h"
#include "tests/support/object_list.h"
#include "tests/support/race_kit.h"

namespace {

using racekit::Ring;
using zp2test::ChildChecks;
using zp2test::TestWord;

// Offsets into test memory, turned into game addresses by TestWord. The regions start 0x80000
// bytes apart, so the list written at one does not reach the next in these short runs.
constexpr u32 kData = 0x200000;  // the frame's dynamic data
constexpr u32 kMainList = 0x280000;
constexpr u32 kPool = 0x300000;
constexpr int kRacers = 8;

// The update and draw fields hold 32-bit words, so a function has to pass through GameWord before
// it can be compared with them.
template <typename F>
u32 Code(F* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}

// The objects of the list whose update is the holders' dispatcher.
std::vector<u32> ListedHolders() {
    std::vector<u32> out;
    // The walk starts behind the head object and ends at a zero link. A holder that has taken up a
    // code has another update word and is not counted, so the result equals the number of holders
    // only while all of them are idle.
    for (u32 o = GamePtr<GameObject>(D_8018D328)->next; o != 0; o = GamePtr<GameObject>(o)->next)
        if (GamePtr<GameObject>(o)->update == Code(func_80111590)) out.push_back(o);
    return out;
}

void PlaceRace(const Ring& ring) {
    // Racers and views are cleared first, so a holder word that is not zero afterwards was written
    // by the placement. The object list has to be new before the racers are placed, because
    // placing them adds their holders to it.
    std::memset(D_80170880, 0, sizeof D_80170880);
    std::memset(D_80090EA0, 0, sizeof D_80090EA0);
    racekit::RaceOptions o;
    racekit::SetUpRace(o);
    zp2test::NewObjectList();
    for (int n = 0; n < kRacers; ++n)
        racekit::PlaceRacer(ring, n, 3 * n, n % 2 == 0 ? -60.0f : 60.0f, n == 0 ? kRacerHuman : kRacerComputer);
    racekit::PlaceView(0, 0);
}

TEST(HolderRace, ThePlacementGivesEachRacerAnIdleHolder) {
    // The body's checks are counted by ChildChecks and the count is returned, so the test outside
    // sees success as exit code 0.
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        racekit::ResetFakes();
        const Ring ring = racekit::BuildRing();
        PlaceRace(ring);
        const std::vector<u32> listed = ListedHolders();
        CHILD_CHECK_EQ(check, listed.size(), size_t(kRacers));
        for (int n = 0; n < kRacers; ++n) {
            check.Case("racer " + std::to_string(n));
            const RacerState& racer = D_80170880[n];
            CHILD_CHECK(check, racer.holder != 0);
            // The missing holder has already been counted as a failure; going on would read
            // through a zero address.
            if (racer.holder == 0) continue;
            const WeaponHolder& h = *GamePtr<WeaponHolder>(racer.holder);
            CHILD_CHECK_EQ(check, h.owner, GameWord(&racer));
            CHILD_CHECK_EQ(check, h.state, HOLDER_IDLE);
            CHILD_CHECK_EQ(check, h.h.draw, Code(func_80111E5C));
            CHILD_CHECK_EQ(check, racer.pendingCode, -1);
            CHILD_CHECK(check, std::find(listed.begin(), listed.end(), racer.holder) != listed.end());
        }

        check.Case("placed again");
        // Placing a racer a second time must keep its holder: the same word stays in the racer and
        // the list still has eight holders, not nine.
        const u32 first = D_80170880[2].holder;
        racekit::PlaceRacer(ring, 2, 9, 0.0f, kRacerComputer);
        CHILD_CHECK_EQ(check, D_80170880[2].holder, first);
        CHILD_CHECK_EQ(check, ListedHolders().size(), size_t(kRacers));
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HolderRace, HoldersRunIdleThroughTheFramesUntilACodeIsGiven) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        racekit::ResetFakes();
        const Ring ring = racekit::BuildRing();
        PlaceRace(ring);
        D_8017CC58 = 2;
        D_80173CC0 = TestWord(kMainList);
        D_8017C7F0 = TestWord(kPool);
        for (int frame = 0; frame < 30; ++frame) {
            // The data pointer and the count of used matrices go back to their starts in each
            // frame, so the checks after the loop tell what the last frame alone took.
            D_80178690 = TestWord(kData);
            D_8017C118 = 0;
            func_80097430();
            func_800974CC(0, frame & 1);
        }
        for (int n = 0; n < kRacers; ++n) {
            check.Case("racer " + std::to_string(n));
            const RacerState& racer = D_80170880[n];
            CHILD_CHECK(check, racer.holder != 0);
            if (racer.holder == 0) continue;
            const WeaponHolder& h = *GamePtr<WeaponHolder>(racer.holder);
            CHILD_CHECK_EQ(check, h.state, HOLDER_IDLE);
            CHILD_CHECK_EQ(check, h.h.update, Code(func_80111590));
            CHILD_CHECK_EQ(check, racer.heldCode, WEAPON_NONE);
            CHILD_CHECK_EQ(check, racer.pendingCode, -1);
            for (int i = 0; i < 3; ++i) CHILD_CHECK_EQ(check, h.h.pos[i], racer.rearPoint[i]);  // it follows
            // No view sees an idle holder, so the draw pass passes it by.
            CHILD_CHECK_EQ(check, h.h.viewMask, 0);
            CHILD_CHECK_EQ(check, h.h.displayList, 0u);
        }
        CHILD_CHECK_EQ(check, D_8017C118, 0);  // nothing idle takes a matrix
        CHILD_CHECK_EQ(check, D_80178690, TestWord(kData));  // nor any dynamic data

        check.Case("a code for racer 3");
        // One update pass is enough for the dispatcher to take the code up, but not to finish the
        // take-up. The other seven holders must not notice it.
        func_801114B0(GameWord(&D_80170880[3]), 2);
        func_80097430();
        for (int n = 0; n < kRacers; ++n) {
            const RacerState& racer = D_80170880[n];
            if (racer.holder == 0) continue;
            const WeaponHolder& h = *GamePtr<WeaponHolder>(racer.holder);
            CHILD_CHECK_EQ(check, h.state, n == 3 ? HOLDER_TAKING_UP : HOLDER_IDLE);
            CHILD_CHECK_EQ(check, h.code, n == 3 ? 2 : WEAPON_NONE);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
