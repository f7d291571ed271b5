// The results' row orders, as the bubble sorts of the results use them: pairs
// as a table, and whole tables sorted until a pass swaps nothing.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/frontend.h"
#include "tests/support/call_watch.h"

// The records beside the orders open the name entry; not reached here.
ZP2_FAKE(void, func_800DFEFC, (u32 profile, u32 target, u32 argument, s32 flag), (profile, target, argument, flag))

namespace {

struct Racer {
    s32 points;
    std::vector<u8> places;  // counts of places 1, 2, ..
    s32 time;
    s32 place;
    bool noProfile = false;
};

// Rows and profiles in the program's own data, below 4 GB as game memory is.
ProfileRecord sProfiles[8];
ResultRow sRows[8];

// Rows over their own profiles, sorted by an order with passes over
// neighbours until one swaps nothing; gives the places of the rows in order.
std::vector<s32> Sorted(const std::vector<Racer>& racers, s32 (*order)(u32, u32)) {
    ProfileRecord* profiles = sProfiles;
    ResultRow* rows = sRows;
    std::vector<u32> at;
    for (size_t i = 0; i < racers.size(); ++i) {
        profiles[i] = {};
        profiles[i].w0 = u32(racers[i].points);
        for (size_t k = 0; k < racers[i].places.size(); ++k) profiles[i].places[k] = racers[i].places[k];
        rows[i] = {};
        rows[i].racer = s32(i);
        rows[i].profile = racers[i].noProfile ? 0 : GameWord(&profiles[i]);
        rows[i].time = racers[i].time;
        rows[i].place = racers[i].place;
        at.push_back(GameWord(&rows[i]));
    }
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 0; i + 1 < at.size(); ++i)
            if (order(at[i], at[i + 1]) > 0) {
                std::swap(at[i], at[i + 1]);
                swapped = true;
            }
    }
    std::vector<s32> out;
    for (u32 row : at) out.push_back(GamePtr<ResultRow>(row)->place);
    return out;
}

s32 Compare(const Racer& a, const Racer& b, s32 (*order)(u32, u32)) {
    ProfileRecord& pa = sProfiles[0];
    ProfileRecord& pb = sProfiles[1];
    pa = pb = {};
    pa.w0 = u32(a.points);
    pb.w0 = u32(b.points);
    for (size_t k = 0; k < a.places.size(); ++k) pa.places[k] = a.places[k];
    for (size_t k = 0; k < b.places.size(); ++k) pb.places[k] = b.places[k];
    ResultRow& ra = sRows[0];
    ResultRow& rb = sRows[1];
    ra = rb = {};
    ra.profile = a.noProfile ? 0 : GameWord(&pa);
    rb.profile = b.noProfile ? 0 : GameWord(&pb);
    ra.time = a.time;
    rb.time = b.time;
    ra.place = a.place;
    rb.place = b.place;
    return order(GameWord(&ra), GameWord(&rb));
}

TEST(ResultOrders, PairsOfRows) {
    struct Case {
        const char* what;
        s32 (*order)(u32, u32);
        Racer a, b;
        s32 result;
    } cases[] = {
        {"times: a still in", &func_800CD188, {0, {}, -1, 0}, {0, {}, 50, 1}, -1},
        {"times: b still in", &func_800CD188, {0, {}, 50, 0}, {0, {}, -1, 1}, 1},
        {"times: both still in", &func_800CD188, {0, {}, -1, 0}, {0, {}, -1, 1}, -1},
        {"times: a out earlier", &func_800CD188, {0, {}, 30, 0}, {0, {}, 70, 1}, 1},
        {"times: a out later", &func_800CD188, {0, {}, 70, 0}, {0, {}, 30, 1}, -1},
        {"times: equal", &func_800CD188, {0, {}, 30, 0}, {0, {}, 30, 1}, -1},
        {"points: a fewer", &func_800CD1BC, {3, {}, -1, 0}, {4, {}, 10, 1}, 1},
        {"points: a more", &func_800CD1BC, {5, {}, 10, 0}, {4, {}, -1, 1}, -1},
        {"points: equal, by times", &func_800CD1BC, {4, {}, 10, 0}, {4, {}, -1, 1}, 1},
        {"points: negative below zero", &func_800CD1BC, {-2, {}, 10, 0}, {0, {}, 10, 1}, 1},
        {"standings: a fewer points", &func_800CD0FC, {6, {9}, 10, 0}, {7, {0}, 20, 1}, 1},
        {"standings: a more points", &func_800CD0FC, {8, {0}, 20, 1}, {7, {9}, 10, 0}, -1},
        {"standings: fewer firsts", &func_800CD0FC, {7, {1, 5}, 10, 0}, {7, {2, 0}, 20, 1}, 1},
        {"standings: more seconds", &func_800CD0FC, {7, {1, 3}, 20, 1}, {7, {1, 2, 9}, 10, 0}, -1},
        {"standings: eighth places count", &func_800CD0FC, {7, {0, 0, 0, 0, 0, 0, 0, 1}, 10, 0},
         {7, {0, 0, 0, 0, 0, 0, 0, 2}, 20, 1}, 1},
        {"standings: all equal, a behind", &func_800CD0FC, {7, {1, 1}, 10, 3}, {7, {1, 1}, 20, 2}, 1},
        {"standings: all equal, a ahead", &func_800CD0FC, {7, {1, 1}, 20, 2}, {7, {1, 1}, 10, 3}, -1},
        {"no profile ranks as nothing", &func_800CD0FC, {0, {}, 10, 0, true}, {1, {}, 20, 1}, 1},
        {"no profile: points", &func_800CD1BC, {3, {}, 10, 0}, {0, {}, 20, 1, true}, -1},
        {"no profile, no places: by the finish place", &func_800CD0FC, {0, {}, 20, 1, true}, {0, {}, 10, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Compare(c.a, c.b, c.order), c.result);
    }
}

TEST(ResultOrders, KnockOutModesPutTheSurvivorFirstThenTheLastOut) {
    // Finishing places 0..3 with their times; the survivor has none.
    EXPECT_EQ(Sorted({{0, {}, 100, 0}, {0, {}, -1, 1}, {0, {}, 300, 2}, {0, {}, 200, 3}}, &func_800CD188),
              (std::vector<s32>{1, 2, 3, 0}));
}

TEST(ResultOrders, PointsThenTheKnockOutOrder) {
    EXPECT_EQ(Sorted({{2, {}, 100, 0}, {5, {}, 200, 1}, {2, {}, -1, 2}, {5, {}, 50, 3}}, &func_800CD1BC),
              (std::vector<s32>{1, 3, 2, 0}));
}

// Second on the line but equal in points and places to the leader: the
// leader who finished ahead in this race stays ahead.
TEST(ResultOrders, AnEqualSecondStaysBehindTheLeaderWhoFinishedAhead) {
    EXPECT_EQ(Sorted({{12, {1, 1}, 200, 1}, {12, {1, 1}, 100, 0}, {12, {1, 0, 1}, 300, 2}}, &func_800CD0FC),
              (std::vector<s32>{0, 1, 2}));
    EXPECT_EQ(Sorted({{10, {2}, 300, 2}, {12, {0}, 100, 0}, {10, {1, 4}, 200, 1}, {0, {}, 400, 3, true}},
                     &func_800CD0FC),
              (std::vector<s32>{0, 2, 1, 3}));
}

}  // namespace
