// Depth queries through the screen grid answer exactly what the walk over the
// whole list answers (an explained query still walks it), for seeded lists of
// every record kind and for points on record edges and cell borders.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "renderer/depth_record.h"

namespace {

using Fast::Zp2DepthTri;

// A non-null file makes Zp2DepthAt take the explained path, which walks the whole list. Its text
// goes to /dev/null, opened once for the whole run, so only the returned depth counts.
float Walked(float x, float y) {
    static FILE* sink = std::fopen("/dev/null", "w");
    return Fast::Zp2DepthAt(x, y, sink);
}

// Fills a record by hand, so box must hold the corners' bounds as a recorded triangle's would. The
// depths rise by 0.05 per corner (z 0.1 gives 0.1, 0.15, 0.2), so picking the wrong record or the
// wrong corner weights shows in the answer.
Zp2DepthTri Triangle(float x0, float y0, float x1, float y1, float x2, float y2, float z, bool test) {
    Zp2DepthTri t{};
    const float xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    for (int k = 0; k < 3; ++k) t.x[k] = xs[k], t.y[k] = ys[k], t.z[k] = z + 0.05f * float(k);
    t.box[0] = std::min({x0, x1, x2}), t.box[1] = std::min({y0, y1, y2});
    t.box[2] = std::max({x0, x1, x2}), t.box[3] = std::max({y0, y1, y2});
    t.clip[0] = 0, t.clip[1] = 0, t.clip[2] = 320, t.clip[3] = 240;
    t.cut = -1;
    t.kind = Fast::kZp2DepthTriangle;
    t.depthTest = test;
    return t;
}

// A clear keeps its depth in z[0] and its rectangle in box. The clip stays all zero, and cut -1
// stands for no cut.
Zp2DepthTri Clear(uint8_t kind, float depth, float x0, float y0, float x1, float y1) {
    Zp2DepthTri t{};
    t.z[0] = depth;
    t.box[0] = x0, t.box[1] = y0, t.box[2] = x1, t.box[3] = y1;
    t.cut = -1;
    t.kind = kind;
    return t;
}

// Of 100 picks, 0 and 1 give a full clear, 2 to 7 a rectangle clear, 8 to 11 a left-out triangle
// and the rest drawn triangles. Positions from -60 to 400 put records across and beyond the screen
// edges.
std::vector<Zp2DepthTri> Seeded(uint32_t seed, int n) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-60.0f, 400.0f), size(0.5f, 90.0f), depth(0.0f, 1.0f);
    std::vector<Zp2DepthTri> list;
    for (int i = 0; i < n; ++i) {
        const int pick = int(rng() % 100);
        const float x = pos(rng), y = pos(rng);
        if (pick < 2) {
            list.push_back(Clear(Fast::kZp2DepthFullClear, depth(rng), 0, 0, 0, 0));
        } else if (pick < 8) {
            list.push_back(Clear(Fast::kZp2DepthRectClear, 1.0f, x, y, x + size(rng), y + size(rng)));
        } else {
            Zp2DepthTri t = Triangle(x, y, x + size(rng), y + size(rng) * 0.3f, x + size(rng) * 0.2f, y + size(rng),
                                     depth(rng), rng() % 3 != 0);
            if (pick < 12) t.kind = Fast::kZp2DepthLeftOut;
            if (pick % 5 == 0) t.clip[0] = x + 3, t.clip[2] = x + 40;  // a scissor through the triangle
            list.push_back(t);
        }
    }
    return list;
}

// Spots at random, on every record's corners and box edges, and on cell borders.
std::vector<std::pair<float, float>> Points(uint32_t seed, const std::vector<Zp2DepthTri>& list) {
    std::mt19937 rng(seed ^ 0x5EEDu);
    std::uniform_real_distribution<float> pos(-20.0f, 1100.0f);
    std::vector<std::pair<float, float>> p;
    // x runs from -20 to 1100 and y from -6 to 330, so points also fall off all four sides of the
    // 320 by 240 screen.
    for (int i = 0; i < 300; ++i) p.push_back({pos(rng), pos(rng) * 0.3f});
    for (const Zp2DepthTri& t : list) {
        for (int k = 0; k < 3; ++k) p.push_back({t.x[k], t.y[k]});
        p.push_back({t.box[0], t.box[1]});
        p.push_back({t.box[2], t.box[3]});
        p.push_back({t.box[2], (t.box[1] + t.box[3]) / 2});
        p.push_back({t.clip[2], t.box[1]});
    }
    // Steps of 16 land exactly on the borders, and the last step goes one past 320 and 240.
    for (float x = 0; x <= 336; x += 16)
        for (float y = 0; y <= 256; y += 16) p.push_back({x, y});
    return p;
}

TEST(DepthIndex, EveryQueryAnswersWhatTheWholeListWalkAnswers) {
    struct Case {
        const char* name;
        std::vector<Zp2DepthTri> list;
    };
    std::vector<Case> cases;
    for (uint32_t seed : {1u, 2u, 3u, 4u}) cases.push_back({"seeded", Seeded(seed, 400 * int(seed))});
    cases.push_back({"empty", {}});
    {
        std::vector<Zp2DepthTri> huge = Seeded(9, 100);
        huge.push_back(Triangle(-5000, -5000, 9000, -5000, -5000, 9000, 0.1f, true));  // covers the whole grid
        huge.push_back(Triangle(10, 10, 2000, 10, 10, 2000, 0.05f, false));            // runs off the grid
        cases.push_back({"huge records", huge});
    }
    {
        std::vector<Zp2DepthTri> nan = Seeded(11, 100);
        // Comparisons with NaN are false, so std::min and std::max keep whichever value came
        // first. Here NaN comes first and ends up in the box; in the next triangle it comes
        // second, so the box stays finite (5 to 5 in x) while a corner is NaN.
        nan.push_back(Triangle(NAN, 5, 30, 5, 5, 30, 0.0f, false));
        nan.push_back(Triangle(5, 5, NAN, 5, 5, 30, 0.0f, false));
        cases.push_back({"corners not a number", nan});
    }
    for (const Case& c : cases) {
        Fast::Zp2DepthReset();  // the list is written here in place of the record functions
        Fast::sZp2Depth = c.list;
        int checked = 0;
        for (auto [x, y] : Points(uint32_t(c.list.size()), c.list)) {
            const float walked = Walked(x, y);
            const float indexed = Fast::Zp2DepthAt(x, y);
            // The floats must match exactly, with no tolerance, and a NaN answer fails too because
            // NaN equals nothing.
            ASSERT_EQ(indexed, walked) << c.name << " (" << c.list.size() << " records) at " << x << ", " << y;
            ++checked;
        }
        EXPECT_GT(checked, 0) << c.name;
    }
    Fast::sZp2Depth.clear();
}

// The grid follows the list: a record added after a query counts in the next.
TEST(DepthIndex, ARecordAddedAfterAQueryCountsInTheNext) {
    Fast::Zp2DepthReset();
    // None of these hundred clears holds the point (20.5, 20.5), so the first query finds nothing
    // there and answers 1.0.
    for (int i = 0; i < 100; ++i) Fast::Zp2DepthAddClear(Fast::kZp2DepthRectClear, 1.0f, 300, 200, 310, 210);
    EXPECT_EQ(Fast::Zp2DepthAt(20.5f, 20.5f), 1.0f);
    Fast::Zp2DepthAddClear(Fast::kZp2DepthRectClear, 0.25f, 16, 16, 32, 32);
    EXPECT_EQ(Fast::Zp2DepthAt(20.5f, 20.5f), 0.25f);
    // A full clear carries an empty box, yet it must answer everywhere, even at (900.5, 900.5),
    // far off the screen.
    Fast::Zp2DepthAddClear(Fast::kZp2DepthFullClear, 0.5f, 0, 0, 0, 0);
    EXPECT_EQ(Fast::Zp2DepthAt(20.5f, 20.5f), 0.5f);
    EXPECT_EQ(Fast::Zp2DepthAt(900.5f, 900.5f), 0.5f);
    Fast::Zp2DepthReset();
    EXPECT_EQ(Fast::Zp2DepthAt(20.5f, 20.5f), 1.0f);
}

}  // namespace
