// The static course's vertex colours round each view's camera, over a
// straight route the tests write: section i at z = 500 (i - 1), each with one
// vertex-light entry naming one render vertex at its centre.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "game/track/track_limits.h"
#include "port/log/log.h"
#include "tests/support/route_fixture.h"
#include "zp2_data.h"

namespace {

using zp2test::TestWord;

// Runs the track lighting pass, func_800EFAB4, over a small course and reads back vertex colours
// and section stamps. Course writes the sections, entries, groups and views and registers their
// limits; a test may then alter them and push dynamic lights before the pass. For each view the
// pass culls the lights, walks the sections from the tracker and writes colours into the render
// vertices. It stamps the sections it colours with the frame number in D_8017C110, then advances
// that number once.
constexpr u32 kRender = 0x40000, kEntries = 0x41000, kGroups = 0x42000, kDynamic = 0x43000;
constexpr s32 kSections = 8;  // entries 0 and 7 terminators, sections 1..6

// The colour is the base that the lighting starts from; the result goes to the render vertex. The
// vertex index counts from the start of the group's vertices.
struct Entry {
    u8 colour[4];
    u16 group;
    u16 vertex;
};

Entry* Entries() { return GamePtr<Entry>(TestWord(kEntries)); }
// Vertices are 16 bytes, with the colour in the last four.
u8* Colour(s32 vertex) { return GamePtr<u8>(TestWord(kRender) + 16u * u32(vertex) + 12); }
DynamicLight& Dyn(int i) { return GamePtr<DynamicLight>(TestWord(kDynamic))[i]; }
// The stride of 48 must equal the size of DynamicLight, or this word and Dyn(i) would name
// different records.
u32 DynWord(int i) { return TestWord(kDynamic) + 48u * u32(i); }
TrackSection* S() { return GamePtr<TrackSection>(zp2test::RouteWord()); }

std::vector<std::string> gLog;
void Sink(const char* text, size_t length, void*) { gLog.emplace_back(text, length); }

struct Course {
    TrackLimits limits;
    Course() {
        TrackSection* s = zp2test::RouteTable(kSections);
        zp2test::SetSection(s[0], 0, 0, 0, 0, 0x8000);
        zp2test::SetSection(s[kSections - 1], 0, 0, 0, 0, 0x8000);
        for (s32 i = 1; i < kSections - 1; ++i) {
            // A section that links to itself has no branch; tests make one by changing the link.
            zp2test::SetSection(s[i], 0, 0, 500 * (i - 1), 0x4, u16(i));
            s[i].lightCount = 1;
            s[i].firstLight = u16(i);
        }
        // Zeroed so that a vertex the pass never reaches reads as four zeros.
        std::memset(GamePtr<void>(TestWord(kRender)), 0, 0x4000);
        TrackBlockData& d = *GamePtr<TrackBlockData>(TestWord(zp2test::kRouteData));
        d.vertexLights = TestWord(kEntries);
        d.vertexGroups = TestWord(kGroups);
        D_80173C80 = TestWord(kRender);
        // Group 1's origin lifts its vertices by 100.
        GamePtr<TrackVertexGroup>(TestWord(kGroups))[0] = TrackVertexGroup{TestWord(kRender) & 0x7FFFFFFF, {0, 0, 0}};
        // Both groups start at the same vertices, so moving an entry to group 1 changes only its
        // position, not which colour is written.
        GamePtr<TrackVertexGroup>(TestWord(kGroups))[1] = TrackVertexGroup{TestWord(kRender) & 0x7FFFFFFF, {0, 100, 0}};
        for (s32 i = 0; i < kSections; ++i) {
            Entries()[i] = Entry{{40, 80, 120, 0x7F}, 0, u16(i)};
            s16* v = GamePtr<s16>(TestWord(kRender) + 16u * u32(i));
            v[2] = s16(500 * (i - 1));
        }
        // Starts from the limits already held for this route and narrows only the lighting counts,
        // so the first index past each table is kSections.
        limits = *TrackLimitsFor(TestWord(zp2test::kRouteData));
        limits.vertexLights = kSections;
        limits.groupVertices = {u8(kSections), u8(kSections)};
        limits.renderVertices = kSections;
        TrackRegisterLimits(limits);
        // The first pass therefore stamps 1 and leaves 2 here, while an untouched section keeps 0.
        D_8017C110 = 1;
        D_80174728 = 1.0f;
        D_8017C93C = 0;
        D_80174C14 = 1;
        for (int v = 0; v < 4; ++v) View(v, 1, 1000, 10000);
    }
    // View v at section `at`'s centre looking along +z.
    static void View(int v, s16 at, s32 far, s32 zAhead = 1) {
        ViewRecord& r = D_80090EA0[v];
        std::memset(&r, 0, sizeof r);
        r.pos[2] = f32(500 * (at - 1));
        r.lookAt[2] = r.pos[2] + f32(zAhead);
        r.farDistance = far;
        r.tracker.section[0] = at;
        r.tracker.section[1] = -1;
    }
};

void Point(int i, f32 z, f32 reach2, u8 red, u8 green, u8 blue, s32 kind = 0) {
    Dyn(i) = DynamicLight{};
    Dyn(i).pos[2] = z;
    // The reach is stored squared, so 10000 means a light that ends 100 away.
    Dyn(i).reach2 = reach2;
    Dyn(i).red = red;
    Dyn(i).green = green;
    Dyn(i).blue = blue;
    Dyn(i).kind = kind;
    Dyn(i).dir[2] = 1.0f;
    Dyn(i).cone = 0.5f;
}

void Push(int i) { func_800EED20(DynWord(i)); }

std::vector<int> Rgba(s32 vertex) {
    const u8* c = Colour(vertex);
    return {c[0], c[1], c[2], c[3]};
}

TEST(VertexLights, WithoutLightsTheEntriesBytesDimmedByTheStartLight) {
    // At 1 or above the entry's four bytes are copied as they are, so 2 does not brighten. Below 1
    // the colours are scaled and the fourth byte becomes 0.
    const struct {
        f32 factor;
        std::vector<int> want;
    } kCases[] = {
        {1.0f, {40, 80, 120, 0x7F}},
        {2.0f, {40, 80, 120, 0x7F}},
        {0.5f, {20, 40, 60, 0}},
        {0.0f, {0, 0, 0, 0}},
    };
    for (const auto& c : kCases) {
        Course course;
        D_80174728 = c.factor;
        func_800EFAB4();
        // With a far distance of 1000 the walk from section 1 covers z = 0, 500 and 1000.
        for (s32 i = 1; i <= 3; ++i) EXPECT_EQ(Rgba(i), c.want) << c.factor << " section " << i;
        EXPECT_EQ(S()[1].litFrame, 1) << c.factor;
        EXPECT_EQ(D_8017C110, 2) << c.factor;
    }
}

TEST(VertexLights, LightKindsAddToTheBaseColour) {
    // The light sits 50 behind section 2's vertex (z = 500).
    const struct {
        const char* name;
        s32 kind;
        u8 red;
        f32 factor;
        std::vector<int> want;
    } kCases[] = {
        {"a point light", 0, 100, 1.0f, {115, 80, 120, 0}},
        {"dimmed base, full light", 0, 100, 0.5f, {95, 40, 60, 0}},
        {"a cone straight ahead", 2, 100, 1.0f, {115, 80, 120, 0}},
        {"a soft spot straight ahead", 1, 100, 1.0f, {115, 80, 120, 0}},
        {"kind 3 lights no track", 3, 100, 1.0f, {40, 80, 120, 0}},
        {"kind 7 neither", 7, 100, 1.0f, {40, 80, 120, 0}},
        {"saturated at 255", 0, 255, 1.0f, {231, 80, 120, 0}},
    };
    for (const auto& c : kCases) {
        Course course;
        Point(0, 450.0f, 10000.0f, c.red, 0, 0, c.kind);
        Push(0);
        D_80174728 = c.factor;
        func_800EFAB4();
        EXPECT_EQ(Rgba(2), c.want) << c.name;
    }
}

TEST(VertexLights, ComponentsStopAt255) {
    Course course;
    Entries()[2] = Entry{{250, 250, 10, 9}, 0, 2};
    // The light sits on the vertex and adds its full 200, so even the blue base of 10 passes 255
    // with two lights.
    Point(0, 500.0f, 10000.0f, 200, 200, 200);
    Point(1, 500.0f, 10000.0f, 200, 200, 200);
    Push(0);
    Push(1);
    func_800EFAB4();
    EXPECT_EQ(Rgba(2), (std::vector<int>{255, 255, 255, 0}));
}

TEST(VertexLights, TheGroupsOriginPlacesTheVertex) {
    Course course;
    // The squared distance becomes 10000, equal to the reach, and the light adds nothing; in group
    // 0 red would be 140.
    Entries()[2].group = 1;  // the vertex lies 100 above the light
    Point(0, 500.0f, 10000.0f, 100, 0, 0);
    Push(0);
    func_800EFAB4();
    EXPECT_EQ(Rgba(2)[0], 40);
}

TEST(VertexLights, LightsAreCulledByTheViewsBudget) {
    // far 1000: budget 1,020,000; the light lies at squared distance 1,029,998.
    const struct {
        f32 reach2;
        bool kept;
    } kCases[] = {{10000.0f, true}, {9998.0f, false}};
    for (const auto& c : kCases) {
        Course course;
        Course::View(0, 1, 1000);
        Point(0, 41.0f, c.reach2, 1, 1, 1);
        Dyn(0).pos[0] = 1014.0f;
        Dyn(0).pos[1] = 11.0f;
        Push(0);
        func_800EFAB4();
        EXPECT_EQ(D_80163698, c.kept ? DynWord(0) : 0u) << c.reach2;
    }
    Course course;
    for (int i = 0; i < 3; ++i) Point(i, 0.0f, 100.0f, 1, 1, 1);
    Push(0);
    Push(1);
    Push(2);  // the frame list runs 2, 1, 0
    func_800EFAB4();
    // The culled list comes out in the reverse of the frame list's order and ends with 0.
    ASSERT_EQ(D_80163698, DynWord(0));
    EXPECT_EQ(Dyn(0).nextCulled, DynWord(1));
    EXPECT_EQ(Dyn(1).nextCulled, DynWord(2));
    EXPECT_EQ(Dyn(2).nextCulled, 0u);
}

TEST(VertexLights, SectionsFarBehindThePlaneAreSkippedButTheWalkGoesOn) {
    Course course;
    // Behind the camera at section 4 (z = 1500) the road bends back ahead.
    S()[3].position[2] = 1700;
    S()[2].position[2] = 1000;
    S()[1].position[2] = 1600;
    // A stale stamp, so reading 1 afterwards shows that this pass wrote it.
    S()[3].litFrame = 9;
    Course::View(0, 4, 10000);
    func_800EFAB4();
    EXPECT_EQ(S()[4].litFrame, 1);
    EXPECT_EQ(S()[3].litFrame, 1) << "ahead";
    EXPECT_EQ(S()[2].litFrame, 1) << "500 behind";
    EXPECT_EQ(S()[1].litFrame, 1);
    // Moves section 2 from 500 to 1000 behind the camera. The far distance of 10000 still covers
    // it, so only the test against the view's plane can pass it over.
    S()[2].position[2] = 500;
    S()[2].litFrame = 9;
    func_800EFAB4();
    EXPECT_EQ(S()[2].litFrame, 9) << "1000 behind is passed over";
    EXPECT_EQ(S()[1].litFrame, 2) << "reached past it";
}

TEST(VertexLights, OverlappingViewsRecolourSharedSectionsOnceWithTheFirstViewsLights) {
    Course course;
    D_80174C14 = 2;
    Course::View(0, 1, 1000);  // reaches sections 1 to 3 (z up to 1000)
    Course::View(1, 4, 1000);  // z = 1500
    // Out of view 0's cull, in view 1's, and it would light section 3's vertex.
    Point(0, 1100.0f, 40000.0f, 100, 0, 0);
    Push(0);
    func_800EFAB4();
    EXPECT_EQ(Rgba(3), (std::vector<int>{40, 80, 120, 0x7F}));
    EXPECT_EQ(S()[3].litFrame, 1);
    EXPECT_EQ(S()[4].litFrame, 1);
    // Two views still advance the frame number by one.
    EXPECT_EQ(D_8017C110, 2);
}

TEST(VertexLights, ABranchIsWalkedFromWhereItLeaves) {
    Course course;
    // Section 2 branches to section 5, of zone 1; section 5's run is far
    // from the camera but the branch leads there.
    S()[2].link = 5;
    S()[5].flags = s16(0x4 | (1 << 11));
    S()[5].position[2] = 100;
    Course::View(0, 1, 1000);
    func_800EFAB4();
    EXPECT_EQ(S()[5].litFrame, 1);
    EXPECT_EQ(S()[6].litFrame, 0);  // 2000 from the camera
}

TEST(VertexLights, StrayTrackDataIsSkippedAndReportedOnce) {
    Course course;
    Entries()[1].group = 2;  // past the groups
    // kSections is the first index out of range, so this tests the limit itself.
    Entries()[2].vertex = kSections;  // past the render vertices
    S()[3].firstLight = kSections;  // past the entries
    gLog.clear();
    Zp2SetLogSink(Sink, nullptr);
    func_800EFAB4();
    for (s32 i = 1; i <= 3; ++i) EXPECT_EQ(Rgba(i), (std::vector<int>{0, 0, 0, 0})) << i;
    // The vertex the stray entry names must stay untouched as well.
    EXPECT_EQ(Rgba(kSections), (std::vector<int>{0, 0, 0, 0}));
    // The second pass meets the same bad data, and the log must still hold a single line.
    func_800EFAB4();
    Zp2SetLogSink(nullptr, nullptr);
    EXPECT_EQ(gLog, (std::vector<std::string>{"[zp2] track lights: entries out of range skipped\n"}));
}

TEST(VertexLights, LostTrackersAndTheRoutesEnds) {
    // Each case still advances the frame number, even when the starting section is invalid and
    // nothing is lit. The link of 40 stops the walk before section 1 itself is coloured.
    const struct {
        const char* name;
        s16 at;
        u16 link;  // of section 1
        std::vector<s32> lit, unlit;
    } kCases[] = {
        {"a lost tracker", -1, 1, {}, {1, 2, 3, 4, 5, 6}},
        {"past the sections", kSections, 1, {}, {1, 2, 3, 4, 5, 6}},
        {"section 0 has no predecessor", 1, 1, {0, 1, 2, 3}, {4}},
        {"a link past the sections ends the walk", 1, 40, {}, {0, 1, 2, 3}},
    };
    for (const auto& c : kCases) {
        Course course;
        // Replaces the terminator with an ordinary section at z = 0, so the backward walk can
        // light it.
        zp2test::SetSection(S()[0], 0, 0, 0, 0x4, 0);  // a plain section 0
        S()[1].link = c.link;
        Course::View(0, c.at, 1000);
        func_800EFAB4();
        for (s32 i : c.lit) EXPECT_EQ(S()[i].litFrame, 1) << c.name << " " << i;
        for (s32 i : c.unlit) EXPECT_EQ(S()[i].litFrame, 0) << c.name << " " << i;
        EXPECT_EQ(D_8017C110, 2) << c.name;
    }
    // The last section has no successor.
    Course course;
    // Turns the end terminator into a real section at z = 3000, so the table ends with no
    // terminator and the walk has to stop at the section count.
    zp2test::SetSection(S()[kSections - 1], 0, 0, 3000, 0x4, kSections - 1);
    Course::View(0, kSections - 1, 1000);
    func_800EFAB4();
    EXPECT_EQ(S()[kSections - 1].litFrame, 1);
    EXPECT_EQ(S()[kSections - 2].litFrame, 1);
}

TEST(VertexLights, TheWalkStartsOnTheTrackersOwnWay) {
    Course course;
    Course::View(0, 2, 1000);
    PositionTracker& t = D_80090EA0[0].tracker;
    // Side 0 is marked lost, so a walk that started from it would light nothing.
    t.side = 1;
    t.section[0] = -1;
    t.section[1] = 2;
    func_800EFAB4();
    EXPECT_EQ(S()[2].litFrame, 1);
    EXPECT_EQ(S()[3].litFrame, 1);
}

TEST(VertexLights, NothingWithoutARoute) {
    // With no sections the pass returns before it touches the frame number, which stays at 5.
    zp2test::RouteTable(0);
    D_8017C110 = 5;
    func_800EFAB4();
    EXPECT_EQ(D_8017C110, 5);
}

}  // namespace
