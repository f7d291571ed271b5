// The knockout bracket on its own: who meets whom, in which round, and who is
// still in at a match, over plain profile arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "game/frontend/bracket.h"

namespace {

using List = std::vector<s32>;

// One expected match. leftMatch and rightMatch hold the earlier match that feeds each side, or -1
// where the side is a lone entrant; left and right list everyone who could still arrive through
// that side, in bracket order.
struct Match {
    s32 leftMatch, rightMatch;
    List left, right;
};

List Entrants(const bracket::Side& s) { return List(s.list, s.list + s.count); }

// Entrants come first in one queue of nodes, then the matches, and match m takes nodes 2m and 2m +
// 1. With five entrants, match 2 takes node 4, entrant 4, and node 5, the winner of match 0; match
// 3 takes nodes 6 and 7, the winners of matches 1 and 2.
TEST(Bracket, MatchesSidesAndRoundsByEntrantCount) {
    struct Case {
        s32 n;
        // Only the opening round runs short when n is no power of two. With nine entrants match 0
        // fills round 0 alone, and matches 1 to 3 count as round 1 although their entrants have
        // not played yet.
        List rounds;  // of each match in play order
        std::vector<std::pair<s32, Match>> sides;  // some matches in full
    };
    const Case kCases[] = {
        {2, {0}, {{0, {-1, -1, {0}, {1}}}}},
        // The final: entrant 2 against the winner of match 0, round 1.
        {3, {0, 1}, {{0, {-1, -1, {0}, {1}}}, {1, {-1, 0, {2}, {0, 1}}}}},
        {4, {0, 0, 1}, {{2, {0, 1, {0, 1}, {2, 3}}}}},
        {5, {0, 1, 1, 2}, {{2, {-1, 0, {4}, {0, 1}}}, {3, {1, 2, {2, 3}, {4, 0, 1}}}}},
        {8, {0, 0, 0, 0, 1, 1, 2}, {{6, {4, 5, {0, 1, 2, 3}, {4, 5, 6, 7}}}}},
        {9, {0, 1, 1, 1, 1, 2, 2, 3}, {{4, {-1, 0, {8}, {0, 1}}}, {7, {5, 6, {2, 3, 4, 5}, {6, 7, 8, 0, 1}}}}},
        {16, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3},
         {{0, {-1, -1, {0}, {1}}}, {14, {12, 13, {0, 1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14, 15}}}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.n);
        const s32 matches = c.n - 1;
        // Fatal on a mismatch, since the loop below indexes rounds by match number.
        ASSERT_EQ(s32(c.rounds.size()), matches);
        for (s32 m = 0; m < matches; ++m) {
            bracket::Side l, r;
            s32 round = -1;
            ASSERT_TRUE(bracket::Sides(c.n, m, l, r, round));
            EXPECT_EQ(round, c.rounds[m]) << "match " << m;
            EXPECT_EQ(bracket::Round(c.n, m), c.rounds[m]);
            // A side is an entrant or a match played before this one.
            EXPECT_LT(l.match, m);
            EXPECT_LT(r.match, m);
            // A list of one and a match of -1 must go together, because even the smallest match
            // passes on two possible winners.
            EXPECT_EQ(l.count == 1, l.match < 0);
            EXPECT_EQ(r.count == 1, r.match < 0);
        }
        for (const auto& [m, want] : c.sides) {
            bracket::Side l, r;
            s32 round = 0;
            bracket::Sides(c.n, m, l, r, round);
            EXPECT_EQ(l.match, want.leftMatch) << "match " << m;
            EXPECT_EQ(r.match, want.rightMatch) << "match " << m;
            EXPECT_EQ(Entrants(l), want.left) << "match " << m;
            EXPECT_EQ(Entrants(r), want.right) << "match " << m;
        }
        // The final holds every entrant once.
        bracket::Side l, r;
        s32 round = 0;
        // n entrants need n - 1 matches counted from 0, so the final is match n - 2.
        bracket::Sides(c.n, c.n - 2, l, r, round);
        List all = Entrants(l);
        const List right = Entrants(r);
        all.insert(all.end(), right.begin(), right.end());
        // Byes turn the order round, as in 4, 0, 1 for five entrants, so the union is sorted
        // before it is compared with 0 to n - 1.
        std::sort(all.begin(), all.end());
        List every(size_t(c.n));
        std::iota(every.begin(), every.end(), 0);
        EXPECT_EQ(all, every);
        EXPECT_EQ(bracket::Rounds(c.n), c.rounds.back() + 1);
    }
}

// A bracket takes 2 to 16 entrants and has 2n - 1 nodes, so four entrants give nodes 0 to 6 and
// matches 0 to 2.
TEST(Bracket, NodesOutsideTheBracketGiveNothing) {
    struct Case {
        s32 n, node;
    };
    for (const Case& c : {Case{1, 0}, Case{17, 3}, Case{4, -1}, Case{4, 7}, Case{0, 0}}) {
        bracket::Side s;
        // A leftover value shows that Gather writes -1 itself even when it finds no node.
        s.match = 5;
        bracket::Gather(c.n, c.node, s);
        EXPECT_EQ(s.count, 0) << c.n << " " << c.node;
        EXPECT_EQ(s.match, -1);
    }
    bracket::Side l, r;
    s32 round = 9;
    EXPECT_FALSE(bracket::Sides(4, 3, l, r, round));
    EXPECT_FALSE(bracket::Sides(4, -1, l, r, round));
    EXPECT_EQ(l.count + r.count, 0);
    // Gathering appends to what the list held.
    bracket::Side s;
    s.list[0] = 9;
    s.count = 1;
    // Node 4 of a four-entrant bracket is match 0, the first node after the entrants, so 0 and 1
    // land behind the 9.
    bracket::Gather(4, 4, s);
    EXPECT_EQ(Entrants(s), (List{9, 0, 1}));
    EXPECT_EQ(s.match, 0);
}

// Entrant counts above 16 become 16 and those below 2 become 0. The match counter is then held
// between -1 and n - 2: with 16 entrants 30 becomes 14, and with none it is -1 whatever was
// stored.
TEST(Bracket, StoredWordsAreReadWithinTheBracket) {
    struct Case {
        s32 stored, n, counter, counterWant;
    };
    const Case kCases[] = {
        {40, 16, 30, 14}, {16, 16, 14, 14}, {16, 16, -5, -1}, {5, 5, 3, 3}, {5, 5, 4, 3},
        {1, 0, 0, -1},   {-3, 0, 2, -1},   {2, 2, 0, 0},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(bracket::Entrants(c.stored), c.n) << c.stored;
        EXPECT_EQ(bracket::Counter(c.counter, c.n), c.counterWant) << c.stored << " " << c.counter;
    }
}

// Here w0 holds the match at which a profile goes out, and Prune keeps those whose w0 is at least
// r. Profile 1, out at match 2, is therefore still listed at r = 2 and gone at r = 3.
TEST(Bracket, PruningKeepsThoseStillInAtTheMatchInOrder) {
    ProfileRecord profiles[16] = {};
    for (ProfileRecord& p : profiles) p.w0 = bracket::kStillIn;
    profiles[1].w0 = 2;  // out at match 2
    profiles[3].w0 = 0;  // out at match 0
    struct Case {
        List list;
        s32 r;
        List want;
    };
    const Case kCases[] = {
        {{0, 1, 2, 3}, 3, {0, 2}},
        {{0, 1, 2, 3}, 2, {0, 1, 2}},
        {{3, 1, 0}, 1, {1, 0}},
        {{3, 1, 0}, 0, {3, 1, 0}},
        {{2, 3}, 14, {2}},
        {{}, 5, {}},
    };
    for (const Case& c : kCases) {
        s32 list[16] = {};
        std::copy(c.list.begin(), c.list.end(), list);
        // Prune compacts the list in place and returns the new length; entries past n are not
        // compared.
        const s32 n = bracket::Prune(s32(c.list.size()), list, c.r, profiles);
        EXPECT_EQ(List(list, list + n), c.want) << "r " << c.r;
    }
}

}  // namespace
