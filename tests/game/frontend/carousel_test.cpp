// The carousel's motions: angle wrap, item angles, move targets, the face
// flip, the springs and the face kick.
#include <cmath>

#include "game/frontend/framework.h"
#include "tests/game/frontend/frontend_fixture.h"

namespace {

using fetest::ChildChecks;

// The result lies in [0, m): a whole turn becomes 0, and negative angles come up from below, so
// -0.5 gives 359.5.
TEST(Carousel, AnglesWrapIntoOneTurn) {
    struct Case {
        float angle, m, want;
    };
    const Case kCases[] = {
        {-0.5f, 360.0f, 359.5f}, {720.25f, 360.0f, 0.25f}, {359.75f, 360.0f, 359.75f},
        {-720.0f, 360.0f, 0.0f}, {360.0f, 360.0f, 0.0f},   {7.5f, 4.0f, 3.5f},
    };
    for (const Case& c : kCases) EXPECT_FLOAT_EQ(func_800C541C(c.angle, c.m), c.want) << c.angle << " mod " << c.m;
}

// Both the item's step and the half item are cut to whole degrees. For item 1 of 7 that is 51 + 60
// - 25 = 86; a single item gives 60 - 180 = -120, which wraps to 240.
TEST(Carousel, ItemAnglesStartHalfAnItemBelowSixty) {
    struct Case {
        int32_t c, n;
        float want;
    };
    const Case kCases[] = {
        {0, 12, 45.0f}, {3, 12, 135.0f}, {11, 12, 15.0f},  // 30c + 45 into one turn
        {0, 32, 55.0f}, {3, 32, 88.0f},  {31, 32, 43.0f},  // floor(360c / 32) + 55
        {0, 1, 240.0f}, {1, 7, 86.0f},
    };
    for (const Case& c : kCases) EXPECT_FLOAT_EQ(frontend::ItemAngle(c.c, c.n), c.want) << c.c << " of " << c.n;
}

// Runs a body on the game thread. The body returns its count of failed checks, which comes back as
// the exit code, so 0 means that all of them held.
void OnRings(const std::function<int()>& body) {
    auto r = zp2test::RunGameThread(body);
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
}

// MoveTarget may leave the target outside one turn, so that the ring keeps turning the way it was
// pushed across the seam. NormaliseTarget later brings the target back into one turn.
TEST(Carousel, MovesTurnTheWayThePlayerPushed) {
    OnRings([] {
        ChildChecks check;
        CarouselRing& r = D_800E48A8[0];
        // Four items stand at 15, 105, 195 and 285.
        check.Case("forward from the last item to the first");
        r.target = frontend::ItemAngle(3, 4);
        frontend::MoveTarget(0, 0, 4, 1);
        CHILD_CHECK(check, r.target == 15.0f + 360.0f);
        check.Case("back from the first item to the last");
        r.target = frontend::ItemAngle(0, 4);
        frontend::MoveTarget(0, 3, 4, -1);
        CHILD_CHECK(check, r.target == 285.0f - 360.0f);
        check.Case("back by one needs no turn");
        r.target = frontend::ItemAngle(2, 4);
        frontend::MoveTarget(0, 1, 4, -1);
        CHILD_CHECK(check, r.target == 105.0f);
        check.Case("an ordinary step forward");
        r.target = frontend::ItemAngle(2, 12);
        frontend::MoveTarget(0, 3, 12, 1);
        CHILD_CHECK(check, r.target == 135.0f);
        check.Case("the turns come off the target and the rotation together");
        r.target = 405.0f;
        r.rotation = 380.0f;
        // Both values shift by the same whole turns, which keeps the distance left to travel: 405
        // - 380 and 45 - 20 are both 25. The rotation itself may therefore end outside one turn,
        // as 370 does below.
        frontend::NormaliseTarget(0);
        CHILD_CHECK(check, r.target == 45.0f);
        CHILD_CHECK(check, r.rotation == 20.0f);
        r.target = -15.0f;
        r.rotation = 10.0f;
        frontend::NormaliseTarget(0);
        CHILD_CHECK(check, r.target == 345.0f);
        CHILD_CHECK(check, r.rotation == 370.0f);
        return check.Failures();
    });
}

// The shown item changes only when the face stands edge on, and the cursor is read at that moment
// rather than when the flip starts.
TEST(Carousel, TheFaceFlipsOnceToTheCursorAtTheEdge) {
    OnRings([] {
        ChildChecks check;
        FrontEndPage& page = D_800E3848;
        page = {};
        page.count = 12;
        D_800E1F30.currentPage = GameWord(&page);
        CarouselRing& r = D_800E48A8[0];
        r = {};
        D_800E4AA0[0] = 0;
        D_800E4AB0[0] = 1;
        page.cursor[0] = 1;
        std::vector<int32_t> shown;
        for (int i = 0; i < 200; ++i) {
            // The cursor moves on while the flip is still under way. Item 1 must then never be
            // shown, and the single change goes straight from 0 to 2.
            if (i == 3) page.cursor[0] = 2;
            const int32_t before = D_800E4AA0[0];
            frontend::DefaultMotion(0);
            if (D_800E4AA0[0] != before) shown.push_back(D_800E4AA0[0]);
        }
        CHILD_CHECK(check, shown == std::vector<int32_t>{2});
        // Forward: spun backwards to 270, then round by half a turn to 90.
        CHILD_CHECK(check, std::fabs(r.faceB) < 1.0f || std::fabs(r.faceB - 360.0f) < 1.0f);
        return check.Failures();
    });
}

// One spring update damps the velocity to 0.9 of itself, adds it to the angle, then adds 1/256 of
// the remaining distance to both. From 20 towards 10 at rest, the pull is -10/256 on each.
TEST(Carousel, SpringsSettleOnTheTarget) {
    OnRings([] {
        ChildChecks check;
        struct Case {
            const char* name;
            float velocity, angle;
            int32_t mode;
            float target;
            float wantVelocity, wantAngle;
        };
        const Case kCases[] = {
            {"close and slow snaps", 0.005f, 10.05f, 0, 10.0f, 0.0f, 10.0f},
            {"close but fast does not", 0.05f, 10.05f, 0, 10.0f, 0.05f * 0.9f - 0.095f / 256.0f,
             10.0f + 0.05f * 0.9f + 0.05f - (0.05f * 0.9f + 0.05f) / 256.0f},
            {"far and still is pulled", 0.0f, 20.0f, 1, 10.0f, -10.0f / 256.0f, 20.0f - 10.0f / 256.0f},
            {"across the seam the short way", 0.0f, 355.0f, -1, 5.0f, 10.0f / 256.0f, 355.0f + 10.0f / 256.0f},
            {"a tiny velocity stops", 0.0001f, 90.0f, 0, 90.0f, 0.0f, 90.0f},
        };
        for (const Case& c : kCases) {
            check.Case(c.name);
            float v = c.velocity, a = c.angle;
            func_800C549C(GameWord(&v), GameWord(&a), c.mode, c.target);
            CHILD_CHECK(check, std::fabs(v - c.wantVelocity) < 1e-5f);
            // The angle gets the wider tolerance because neighbouring floats near 355 already lie
            // about 0.00003 apart.
            CHILD_CHECK(check, std::fabs(a - c.wantAngle) < 1e-4f);
        }
        check.Case("a spring comes to rest exactly");
        float v = 3.0f, a = 100.0f;
        int updates = 0;
        // Damping alone would only creep towards the target; the snap for close and slow values is
        // what lets these exact comparisons end the loop. The cap stops a spring that never rests,
        // and the checks below then fail.
        while ((v != 0.0f || a != 40.0f) && updates < 5000) {
            func_800C549C(GameWord(&v), GameWord(&a), 0, 40.0f);
            ++updates;
        }
        CHILD_CHECK(check, a == 40.0f);
        CHILD_CHECK(check, v == 0.0f);
        check.Case("the spin reports reaching its target");
        v = 0.0f;
        a = 80.0f;
        CHILD_CHECK_EQ(check, func_800C5798(GameWord(&v), GameWord(&a), 1.0f, 90.0f), 0);
        CHILD_CHECK_EQ(check, func_800C5798(GameWord(&v), GameWord(&a), 1.0f, 90.0f), 0);
        // The third call returns 1 with the angle at 89, so a result of 1 does not mean that the
        // angle equals the target.
        CHILD_CHECK_EQ(check, func_800C5798(GameWord(&v), GameWord(&a), 1.0f, 90.0f), 1);
        CHILD_CHECK(check, a == 89.0f);
        check.Case("the ease takes a twelfth, the short way when wrapping");
        v = 5.0f;
        a = 350.0f;
        // With wrapping on, 350 to 2 is 12 degrees forward and a twelfth is 1. With it off, the
        // distance is -348, a twelfth is -29 and the angle drops to 321. The ease moves the angle
        // directly and clears the velocity.
        func_800C5700(GameWord(&v), GameWord(&a), 1, 2.0f);
        CHILD_CHECK(check, a == 351.0f);
        CHILD_CHECK(check, v == 0.0f);
        a = 350.0f;
        func_800C5700(GameWord(&v), GameWord(&a), 0, 2.0f);
        CHILD_CHECK(check, a == 321.0f);
        return check.Failures();
    });
}

// The kick takes its argument times k off the flip velocity. At 336 the angle wraps to -24, so k =
// 4 - 2 = 2, and with 0.5 the velocity falls from 1 to 0. From 48 degrees on, k is 0 and the
// velocity stays as it was.
TEST(Carousel, TheFaceKickFadesWithTheFlipAngle) {
    struct Case {
        float faceB, want;  // k: max(0, 4 - |a| / 12), a wrapped into [-180, 180]
    };
    const Case kCases[] = {{0.0f, 4.0f}, {24.0f, 2.0f}, {336.0f, 2.0f}, {48.0f, 0.0f}, {90.0f, 0.0f}};
    OnRings([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(std::to_string(c.faceB).c_str());
            D_800E48A8[0].faceB = c.faceB;
            // Reset for each case, since the call changes the velocity in place.
            D_800E48A8[0].faceBVelocity = 1.0f;
            func_800C5860(0.5f);
            CHILD_CHECK(check, std::fabs(D_800E48A8[0].faceBVelocity - (1.0f - 0.5f * c.want)) < 1e-6f);
        }
        return check.Failures();
    });
}

}  // namespace
