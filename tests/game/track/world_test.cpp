// The builder-made track end to end: loaded from ROM form by the real load,
// preparation and section pass, then raced on for 600 logic frames by the
// route trackers, sweeps, segment queries, object lights, vertex pass,
// block motion and standings, with points the test moves along the route.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "game/track/track_limits.h"
#include "game/track/track_stream.h"
#include "game/draw/draw.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/sound_watch.h"
#include "tests/support/track_files.h"
#include "tests/support/track_world.h"
#include "zp2_data.h"

// The pod's hand-out watched in place of the weapon code; the pods' model
// loads answer none (they are not drawn here) and their sound is left out.
extern "C" void __wrap_func_801114B0(u32 racer, s32 code) { zp2test::RecordCall("func_801114B0", {racer, u64(code)}); }
extern "C" u32 __wrap_func_800ABD7C(u32) { return 0; }
extern "C" u32 __wrap_func_800ABE68(u32) { return 0; }
extern "C" u32 __wrap_func_8005E004(u32, s32) { return 0; }

namespace {

using zp2test::ChildChecks;
using zp2test::TrackWorld;

constexpr int kTrack = 3;

const TrackWorld& World() {
    static const TrackWorld w;
    return w;
}

// Runs body on a game thread of a child once the world is loaded on the
// layout (3: layout 0 mirrored); the test fails unless it answers 0.
zp2test::ChildResult OnWorldResult(int layout, const std::function<int()>& body) {
    const zp2test::TrackFilesRom files(World().blocks);
    return zp2test::RunInChild([&] {
        return zp2test::CallOnGameThread(
            [&] {
                zp2test::GameCore core(files.Rom());
                D_8004B9C8[kTrack] = files.First();
                D_80182EA8.setup.mode = 0;
                D_80182EA8.setup.layout = layout;
                D_80091FD0 = 1 << (layout % 3);
                D_80091FCC = layout >= 3 ? 1 : 0;
                D_8017C950 = 1;
                func_800521BC(kTrack);
                return body();
            },
            1);
    });
}

void OnWorld(int layout, const std::function<int()>& body) {
    const auto r = OnWorldResult(layout, body);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

u32 StaticData() { return GamePtr<TrackBlockHeader>(GamePtr<TrackBlock>(D_80174BF8)->header)->data; }
u32 RockData() {
    const TrackBlock& first = *GamePtr<TrackBlock>(D_80174BF8);
    return first.next == 0 ? 0 : GamePtr<TrackBlockHeader>(GamePtr<TrackBlock>(first.next)->header)->data;
}
TrackSection& Section(int entry) {
    return GamePtr<TrackSection>(GamePtr<TrackBlockData>(StaticData())->sections)[entry];
}

TEST(TrackWorld, LoadsAChainOfTwoBlocksWithTheirLimits) {
    OnWorld(0, [] {
        ChildChecks check;
        const TrackBlock& first = *GamePtr<TrackBlock>(D_80174BF8);
        CHILD_CHECK(check, first.next != 0);
        CHILD_CHECK_EQ(check, GamePtr<TrackBlock>(first.next)->next, 0);
        const TrackLimits* s = TrackLimitsFor(StaticData());
        const TrackLimits* r = TrackLimitsFor(RockData());
        CHILD_CHECK(check, s != nullptr && r != nullptr);
        if (s == nullptr || r == nullptr) return check.Failures();
        CHILD_CHECK_EQ(check, s->sections, TrackWorld::kEntries);
        CHILD_CHECK_EQ(check, TrackSectionCount(), TrackWorld::kEntries);
        CHILD_CHECK_EQ(check, s->polygons, World().polygonEntry[0].size());
        CHILD_CHECK_EQ(check, r->polygons, World().polygonEntry[1].size());
        CHILD_CHECK_EQ(check, s->staticLights, 3);
        CHILD_CHECK_EQ(check, s->lightIndices, 3);
        CHILD_CHECK_EQ(check, s->lightTreeWords, 5);
        CHILD_CHECK_EQ(check, s->vertexLights, 4 * (TrackWorld::kRing - 1));
        CHILD_CHECK_EQ(check, GamePtr<TrackBlockMotion>(GamePtr<TrackBlockData>(RockData())->motion)->kind, 2);
        // The fork's branch-choice records, turned to host order.
        const u32 choices = GamePtr<TrackBlockData>(StaticData())->branchChoices;
        CHILD_CHECK(check, choices != 0);
        if (choices != 0)
            for (int r = 0; r < 2; ++r)
                for (int k = 0; k < 4; ++k)
                    CHILD_CHECK_EQ(check, GamePtr<s32>(choices)[4 * r + k], TrackWorld::kChoices[r][k]);
        CHILD_CHECK_EQ(check, Section(TrackWorld::kForkFirst).choice, 1);
        return check.Failures();
    });
}

TEST(TrackWorld, SectionPassGivesLapDistancesFreeHeightsAndTheRockingBlock) {
    OnWorld(0, [] {
        ChildChecks check;
        for (int e = 1; e <= TrackWorld::kRing; ++e) {
            check.Case("entry " + std::to_string(e));
            const TrackSection& t = Section(e);
            CHILD_CHECK_EQ(check, t.lapDistance, 65536 * (e - 1) / TrackWorld::kRing);
            const bool rock = e == TrackWorld::kRockFirst || e == TrackWorld::kRockLast;
            CHILD_CHECK_EQ(check, t.block, rock ? RockData() : 0u);
            // Nothing overhead: the climb's full 500 plus 18, to rounding.
            CHILD_CHECK(check, t.clearance >= 517 && t.clearance <= 518);
        }
        return check.Failures();
    });
}

// The race the test drives: four racers whose wheel points it moves round
// the ring at their own speeds (laps a frame), each frame running the
// world's part of a logic frame over them.
constexpr int kRacers = 4, kFrames = 600;
constexpr float kRadius = 30.0f, kWheelHeight = 30.0f, kWheelBase = 0.002f, kFall = 4.0f;
constexpr double kSpeed[kRacers] = {1.0 / 200, 1.0 / 220, 1.0 / 240, 1.0 / 260};
// Racer 3 turns round over these frames, back across the line, and on again.
constexpr int kReverseFrom = 20, kReverseTo = 70;
// Racer 2 leaves the course at this frame, well past the respawn search start.
constexpr int kDropFrame = 380;

struct Probe {
    f32 from[3], to[3];
    CollisionHit hit;
};

struct RaceRun {
    double t[kRacers] = {};
    u64 hash = 1469598103934665603ull;
    int failures = 0;
    f32 rockHeights[2] = {1e9f, -1e9f};  // the lowest and highest floor under entry 10
    f32 staticHeights[2] = {1e9f, -1e9f};
    u32 rockHits = 0, rearRockHits = 0;

    void Mix(const void* p, size_t n) {
        const auto* b = static_cast<const u8*>(p);
        for (size_t i = 0; i < n; ++i) hash = (hash ^ b[i]) * 1099511628211ull;
    }
};

// The course as loaded: x negated on a mirrored layout.
bool Mirrored() { return D_80091FCC != 0; }
TrackWorld::Point Loaded(TrackWorld::Point p) { return Mirrored() ? TrackWorld::Point{-p.x, p.y, p.z} : p; }

// The wheels at their heights from the last frame.
void Place(RacerState& r, const TrackWorld& w, double t) {
    const auto front = Loaded(w.PointAt(t + kWheelBase, 0.0f, r.frontPoint[1]));
    const auto rear = Loaded(w.PointAt(t - kWheelBase, 0.0f, r.rearPoint[1]));
    const f32 f[3] = {front.x, front.y, front.z}, b[3] = {rear.x, rear.y, rear.z};
    for (int c = 0; c < 3; ++c) {
        r.frontPoint[c] = f[c];
        r.rearPoint[c] = b[c];
        r.position[c] = (f[c] + b[c]) * 0.5f;
    }
}

// The floor's height straight down from 200 above a point (x, z).
f32 FloorUnder(const TrackWorld::Point& at) {
    static Probe p;
    p = {};
    func_8004F2F0(GameWord(&p.hit));
    p.from[0] = p.to[0] = at.x;
    p.from[2] = p.to[2] = at.z;
    p.from[1] = 200.0f;
    p.to[1] = -200.0f;
    func_800FDD50(GameWord(p.from), GameWord(p.to), 0, GameWord(&p.hit));
    return p.to[1];
}

void Look(ViewRecord& view, const TrackWorld& w, double t) {
    const auto from = Loaded(w.PointAt(t - 0.004, 0.0f, 120.0f)), to = Loaded(w.PointAt(t + 0.004, 0.0f, 40.0f));
    const f32 p[3] = {from.x, from.y, from.z}, l[3] = {to.x, to.y, to.z};
    std::memcpy(view.pos, p, sizeof p);
    std::memcpy(view.lookAt, l, sizeof l);
}

// Progress counts back below the line as a negative lap, as the standings read it.
s32 Progress(int n) { return s32(D_80170880[n].tracker.lapProgress); }

int Race(ChildChecks& check, RaceRun& run) {
    const TrackWorld& w = World();
    D_80091968 = kRacers;
    for (int n = 0; n < kRacers; ++n) {
        RacerState& r = D_80170880[n];
        std::memset(&r, 0, sizeof r);
        run.t[n] = 0.01 * n;
        r.frontPoint[1] = r.rearPoint[1] = kWheelHeight;
        Place(r, w, run.t[n]);
        func_8004F2F0(GameWord(&r.rearHit));
        func_8004F2F0(GameWord(&r.frontHit));
        func_8004F2F0(GameWord(&r.frontHitMemo));
        func_8004EF78(GameWord(r.position), GameWord(&r.tracker), 1);
        r.racePlace = n + 1;
    }
    const s32 lapsAtStart = Progress(0) >> 16;
    // Off the centre line, where the block's roll lifts and lowers the floor.
    const TrackWorld::Point rockAt = Loaded(w.PointAt(double(TrackWorld::kRockFirst - 1) / TrackWorld::kRing, 200.0f));
    const TrackWorld::Point staticAt = Loaded(w.PointAt(4.0 / TrackWorld::kRing, 200.0f));
    // A view behind each racer, looking along the road.
    D_80174C14 = kRacers;
    D_80174728 = 1.0f;
    D_8017C110 = 1;
    for (int v = 0; v < kRacers; ++v) {
        ViewRecord& view = D_80090EA0[v];
        std::memset(&view, 0, sizeof view);
        view.racer = GameWord(&D_80170880[v]);
        Look(view, w, run.t[v]);
        func_8004EF78(GameWord(view.pos), GameWord(&view.tracker), 1);
    }
    bool dropped = false;
    for (int frame = 0; frame < kFrames; ++frame) {
        check.Case("frame " + std::to_string(frame));
        D_80170874 = 2 * frame;
        D_80091E74 = u32(frame + 1);  // the light sets' stamp: 0 is never a frame
        D_80091E70 = frame;
        func_8013BD04(2 * frame, 2 * frame - 2);
        for (int n = 0; n < kRacers; ++n) {
            RacerState& r = D_80170880[n];
            const bool back = n == 3 && frame >= kReverseFrom && frame < kReverseTo;
            run.t[n] += back ? -kSpeed[n] : kSpeed[n];
            const f32 lastFront[3] = {r.frontPoint[0], r.frontPoint[1], r.frontPoint[2]};
            const f32 lastRear[3] = {r.rearPoint[0], r.rearPoint[1], r.rearPoint[2]};
            Place(r, w, run.t[n]);
            if (n == 2 && frame == kDropFrame) {
                // Off the course, far below it: the tracker loses the racer.
                const f32 off[3] = {30000.0f, -4000.0f, 30000.0f};
                std::memcpy(r.position, off, sizeof off);
            }
            static f32 down[3];
            func_800F1604(GameWord(&r.tracker), GameWord(r.position), GameWord(down));
            if (n == 2 && frame == kDropFrame) {
                func_800F24FC(GameWord(&r));
                CHILD_CHECK_EQ(check, r.tracker.section[0], TrackWorld::kRespawnEntry);
                const TrackWorld::Point at = Loaded(w.Centre(TrackWorld::kRespawnEntry));
                CHILD_CHECK_NEAR(check, r.position[0], at.x, 60.0f);
                CHILD_CHECK_NEAR(check, r.position[2], at.z, 60.0f);
                run.t[n] = std::floor(run.t[n]) + double(TrackWorld::kRespawnEntry - 1) / TrackWorld::kRing;
                r.frontPoint[1] = r.rearPoint[1] = kWheelHeight;
                Place(r, w, run.t[n]);
                dropped = true;
                continue;
            }
            // Each wheel swept from where it was to its new place a fall's
            // step lower: pushed back up out of the floor it sinks into.
            static f32 p1[3], p2[3];
            for (int wheel = 0; wheel < 2; ++wheel) {
                f32* to = wheel == 0 ? r.frontPoint : r.rearPoint;
                std::memcpy(p1, wheel == 0 ? lastFront : lastRear, sizeof p1);
                std::memcpy(p2, to, sizeof p2);
                p2[1] -= kFall;
                CollisionHit& hit = wheel == 0 ? r.frontHit : r.rearHit;
                const f32 sunk = p2[1];
                const f32 floor = FloorUnder({p2[0], 0.0f, p2[2]});
                func_800FDA98(GameWord(p1), GameWord(p2), s32(kRadius), GameWord(&hit));
                // The rocking floor can fall away from a wheel faster than
                // it falls: then it touches nothing and stays where it was put.
                if (floor + kRadius > sunk + 0.5f) {
                    CHILD_CHECK(check, hit.kind >= 0);
                    CHILD_CHECK_NEAR(check, p2[1], floor + kRadius, 2.0f);
                } else if (floor + kRadius < sunk - 0.5f) {
                    CHILD_CHECK_EQ(check, hit.kind, -1);
                    CHILD_CHECK_NEAR(check, p2[1], sunk, 0.001f);
                }
                if (hit.block != 0 && hit.block != StaticData()) ++(wheel == 0 ? run.rockHits : run.rearRockHits);
                run.Mix(&hit, sizeof hit);
            }
            static f32 q1[3], q2[3];
            std::memcpy(q1, r.position, sizeof q1);
            std::memcpy(q2, r.position, sizeof q2);
            q2[1] -= kFall;
            func_800FDBFC(GameWord(q1), GameWord(q2), s32(kRadius), GameWord(&r.frontHitMemo));
            func_800EE224(GameWord(&r.lights), r.position[0], r.position[1] + 40.0f, r.position[2]);
            // Within reach of the red light over the start line at first.
            if (frame == 0 && n == 0) {
                const LightSet& set = r.lights.set[0];
                CHILD_CHECK(check, r.lights.count[0] + r.lights.count[1] >= 1);
                CHILD_CHECK(check, set.light[0].colour[0] > set.light[0].colour[1]);
            }
            run.Mix(&r.tracker, sizeof r.tracker);
            run.Mix(&r.lights, sizeof r.lights);
        }
        for (int v = 0; v < kRacers; ++v) {
            ViewRecord& view = D_80090EA0[v];
            Look(view, w, run.t[v]);
            static f32 down[3];
            func_800F1604(GameWord(&view.tracker), GameWord(view.pos), GameWord(down));
            func_800F1D3C(GameWord(&view), GameWord(&view.tracker));
            CHILD_CHECK_EQ(check, view.farDistance, 12000);
            CHILD_CHECK(check, view.colour[0] == 40 && view.colour[1] == 60 && view.colour[2] == 90);
            CHILD_CHECK_EQ(check, view.band, 0);
            CHILD_CHECK_EQ(check, view.layer, 1);
            run.Mix(&view.tracker, sizeof view.tracker);
        }
        func_800EFAB4();
        func_800EFF00();
        // Places follow progress.
        for (int a = 0; a < kRacers; ++a)
            for (int b = 0; b < kRacers; ++b)
                if (Progress(a) > Progress(b))
                    CHILD_CHECK(check, D_80170880[a].racePlace < D_80170880[b].racePlace);
        // Laps: whole laps of the points' own way round, never one more.
        for (int n = 0; n < kRacers; ++n) {
            const double within = run.t[n] - std::floor(run.t[n]);
            if (within < 0.01 || within > 0.99) continue;  // at the line itself either count is right
            CHILD_CHECK_EQ(check, (Progress(n) >> 16) - lapsAtStart, s32(std::floor(run.t[n])));
        }
        const f32 rock = FloorUnder(rockAt), flat = FloorUnder(staticAt);
        run.rockHeights[0] = std::min(run.rockHeights[0], rock);
        run.rockHeights[1] = std::max(run.rockHeights[1], rock);
        run.staticHeights[0] = std::min(run.staticHeights[0], flat);
        run.staticHeights[1] = std::max(run.staticHeights[1], flat);
        for (int n = 0; n < kRacers; ++n) run.Mix(&D_80170880[n].racePlace, 4);
    }
    CHILD_CHECK(check, dropped);
    // The vertex pass coloured the floors near the views from their entries.
    const TrackBlockData& d = *GamePtr<TrackBlockData>(StaticData());
    const TrackLimits& limits = *TrackLimitsFor(StaticData());
    const u32 collisionGroups = u32(limits.groupVertices.size()) - (TrackWorld::kRing - 1);
    for (int f : {0, 1, 20}) {
        const TrackVertexGroup& g = GamePtr<TrackVertexGroup>(d.vertexGroups)[collisionGroups + u32(f)];
        const TrackVertex* v = GamePtr<TrackVertex>(g.vertices | 0x80000000u);
        for (int k = 0; k < 4; ++k) {
            check.Case("floor " + std::to_string(f) + " vertex " + std::to_string(k));
            CHILD_CHECK_EQ(check, v[k].red, 100 + 5 * f);
            CHILD_CHECK_EQ(check, v[k].green, 90);
            CHILD_CHECK_EQ(check, v[k].blue, 60 + 20 * k);
            run.Mix(&v[k], sizeof v[k]);
        }
    }
    CHILD_CHECK(check, Progress(0) - lapsAtStart * 0x10000 > 0x20000);
    return check.Failures();
}

struct LayoutCase {
    const char* name;
    int layout;
};
const LayoutCase kLayouts[] = {{"layout 0", 0}, {"layout 0 mirrored", 3}};

class TrackWorldRace : public ::testing::TestWithParam<LayoutCase> {};

INSTANTIATE_TEST_SUITE_P(Layouts, TrackWorldRace, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return info.param.layout == 0 ? "Plain" : "Mirrored"; });

TEST_P(TrackWorldRace, FourRacersRoundTheCourse) {
    OnWorld(GetParam().layout, [] {
        ChildChecks check;
        RaceRun run;
        Race(check, run);
        check.Case("after the race");
        // The rocking block tilts its floor under entry 10; the static floor stays put.
        CHILD_CHECK(check, run.rockHeights[1] - run.rockHeights[0] > 2.0f);
        CHILD_CHECK_NEAR(check, run.staticHeights[0], 0.0f, 0.01f);
        CHILD_CHECK_NEAR(check, run.staticHeights[1], 0.0f, 0.01f);
        CHILD_CHECK(check, run.rockHits > 0 && run.rearRockHits > 0);
        return check.Failures();
    });
}

// The course in every view's set-up: four views round the ring, each drawing
// the static course's piece and the rocking block's; the mirrored layout
// draws as many triangles.
alignas(16) u8 sTaskBuffer[sizeof(GfxTaskBuffer)];

// Whether a list is one of the track blocks' pieces.
bool PieceList(u32 list) {
    for (u32 node = D_80174BF8; node != 0; node = GamePtr<TrackBlock>(node)->next) {
        const TrackBlockHeader& h = *GamePtr<TrackBlockHeader>(GamePtr<TrackBlock>(node)->header);
        for (s32 i = 0; i < h.pieceCount; ++i)
            if (GamePtr<TrackPiece>(h.pieces)[i].list == list) return true;
    }
    return false;
}

TEST_P(TrackWorldRace, EveryViewDrawsTheCourse) {
    OnWorld(GetParam().layout, [] {
        ChildChecks check;
        const TrackWorld& w = World();
        D_8017C950 = 4;
        D_80174C14 = 4;
        func_8004E830();
        func_8004EC54();  // the matrix pool the pieces' matrices come from
        for (int v = 0; v < 4; ++v) {
            ViewRecord& view = D_80090EA0[v];
            std::memset(&view, 0, sizeof view);
            Look(view, w, 0.25 * v + 0.1);
            view.fov = 60.0f;
            func_8004EF78(GameWord(view.pos), GameWord(&view.tracker), 1);
            func_800F1D3C(GameWord(&view), GameWord(&view.tracker));
        }
        D_8017CA44 = 320;
        D_80173C18 = 240;
        func_8006CF98(GameWord(sTaskBuffer), 0);
        // A floor's two triangles a stretch part: the static course's 23
        // parts, and the rocking block's 3 when it is in front of the camera.
        for (int v = 0; v < 4; ++v) {
            check.Case("view " + std::to_string(v));
            const u32 from = D_80173CC0;
            func_80067DB4(v, 1.0f, 60.0f);
            CHILD_CHECK(check, D_80173CC0 > from);
            // The view's own commands; the static lists it calls hold nothing here.
            std::vector<size_t> pairs;
            for (u32 at = from; at < D_80173CC0; at += 8) {
                const u32* cmd = GamePtr<u32>(at);
                if (cmd[0] >> 24 != 0xDE || !PieceList(cmd[1])) continue;
                pairs.push_back(0);
                for (const zp2test::TracedCommand& c : zp2test::TraceList(cmd[1]).commands)
                    pairs.back() += c.depth == 0 && c.Opcode() == 0x06;
            }
            const bool rockSeen = v < 2;  // views 2 and 3 look away from it
            CHILD_CHECK(check, pairs == (rockSeen ? std::vector<size_t>{TrackWorld::kRing - 1, 3}
                                                  : std::vector<size_t>{TrackWorld::kRing - 1}));
        }
        return check.Failures();
    });
}

// A weapon pod on the course: settled on the road by the real trackers and
// sweep, it hands its code to the first racer through it, and offers it
// again ten ticks after.
TEST(TrackWorld, APodHandsItsCodeToTheFirstRacerThrough) {
    OnWorld(0, [] {
        ChildChecks check;
        const TrackWorld& w = World();
        // The object list on the heap as it stands, the pod's lists and slots.
        D_800B2A20 = 0;
        D_8018D328 = func_8004D4A8(sizeof(GameObject));
        std::memset(GamePtr<GameObject>(D_8018D328), 0, sizeof(GameObject));
        GamePtr<GameObject>(D_8018D328)->flags = OBJ_LIST_HEAD;
        const s16 codes[] = {3, -1};
        std::memcpy(&D_8014D1B8[0], codes, sizeof codes);
        D_8014D138[0] = GameWord(&D_8014D1B8[0]);
        for (int c = 0; c < 31; ++c) D_8014D5B8[2 * c] = s16(100 + c);
        for (int k = 0; k < 256; ++k) D_801747D0[k] = zp2test::TestWord(0x30000) + 0x100u * u32(k);
        D_8017CC58 = 1;
        D_8017CA40 = -1;
        D_80182EA8.optionWord = 1;
        D_80091968 = kRacers;
        auto* holders = GamePtr<WeaponHolder>(zp2test::TestWord(0x2000));
        for (int n = 0; n < kRacers; ++n) {
            RacerState& r = D_80170880[n];
            std::memset(&r, 0, sizeof r);
            holders[n] = WeaponHolder{};
            r.holder = GameWord(&holders[n]);
            r.player = n;
        }
        func_800EC7E8();
        // The pod on entry 3's centre.
        const TrackWorld::Point at = w.Centre(3);
        u8* row = GamePtr<u8>(zp2test::TestWord(0x1000));
        std::memset(row, 0, 40);
        row[1] = 1;
        const s32 place[3] = {s32(at.x), 40, s32(at.z)};
        std::memcpy(row + 8, place, sizeof place);
        D_800B2A28 = 0;
        CHILD_CHECK_EQ(check, func_800EB0E8(zp2test::TestWord(0x1000), 0, -1), 40);
        const u32 pod = D_800B2A28;
        CHILD_CHECK(check, pod != 0);
        if (pod == 0) return check.Failures();
        PickupPod& p = *GamePtr<PickupPod>(pod);
        func_800EB410(pod, 0);
        for (int i = 0; i < 40; ++i) func_800EC8A4(D_801605BC);
        CHILD_CHECK_EQ(check, p.state, 3);
        zp2test::ClearWatchedCalls();
        // Racers 0 to 3 from 0.00, 0.01, ... at their speeds: racer 3 is through first.
        double t[kRacers];
        for (int n = 0; n < kRacers; ++n) t[n] = 0.01 * n;
        int takenAt = -1, backAt = -1;
        for (int frame = 0; frame < 60; ++frame) {
            for (int n = 0; n < kRacers; ++n) {
                RacerState& r = D_80170880[n];
                const auto before = w.PointAt(t[n], 0.0f, 40.0f);
                t[n] += kSpeed[n];
                const auto now = w.PointAt(t[n], 0.0f, 40.0f);
                const f32 pos[3] = {now.x, now.y, now.z}, v[3] = {now.x - before.x, 0.0f, now.z - before.z};
                const f32 l = std::sqrt(v[0] * v[0] + v[2] * v[2]);
                std::memcpy(r.position, pos, sizeof pos);
                std::memcpy(r.velocity, v, sizeof v);
                r.forward[0] = v[0] / l;
                r.forward[1] = 0.0f;
                r.forward[2] = v[2] / l;
                func_800ED21C(pod, GameWord(&r));
            }
            func_800EC8A4(D_801605BC);
            if (takenAt < 0 && !zp2test::WatchedCalls("func_801114B0").empty()) takenAt = frame;
            if (takenAt >= 0 && backAt < 0 && p.state == 3 && frame > takenAt) backAt = frame;
        }
        const auto given = zp2test::WatchedCalls("func_801114B0");
        CHILD_CHECK(check, !given.empty());
        if (!given.empty()) {
            CHILD_CHECK_EQ(check, given[0].args[0], GameWord(&D_80170880[3]));
            CHILD_CHECK_EQ(check, given[0].args[1], 3);
        }
        // Flash, ten ticks changing, then it appears and is active again.
        CHILD_CHECK(check, takenAt >= 0 && backAt > takenAt + 10);
        return check.Failures();
    });
}

// An ambient sound box over entries 5 and 6: a start when the human's racer
// (view 0's) enters it, a stop when it leaves; the other racers are not heard.
TEST(TrackWorld, TheSoundBoxStartsAndStopsWithTheHumansRacer) {
    OnWorld(0, [] {
        ChildChecks check;
        const TrackWorld& w = World();
        D_800B2A20 = 0;
        D_8018D328 = func_8004D4A8(sizeof(GameObject));
        std::memset(GamePtr<GameObject>(D_8018D328), 0, sizeof(GameObject));
        GamePtr<GameObject>(D_8018D328)->flags = OBJ_LIST_HEAD;
        D_80173C28 = 1;
        D_8017C950 = 1;
        D_80091968 = kRacers;
        for (int v = 0; v < 4; ++v) std::memset(&D_80090EA0[v], 0, sizeof(ViewRecord));
        for (int n = 0; n < kRacers; ++n) std::memset(&D_80170880[n], 0, sizeof(RacerState));
        D_80090EA0[0].racer = GameWord(&D_80170880[0]);
        const TrackWorld::Point a = w.Centre(5), b = w.Centre(7);
        BoxRow& row = *GamePtr<BoxRow>(zp2test::TestWord(0x1000));
        std::memset(&row, 0, sizeof row);
        row.type = 26;
        row.layoutMask = 1;
        row.corner[0] = s32(std::min(a.x, b.x) - 300.0f);
        row.corner[1] = -100;
        row.corner[2] = s32(std::min(a.z, b.z) - 300.0f);
        const s16 sx = s16(std::fabs(b.x - a.x) + 600.0f), sz = s16(std::fabs(b.z - a.z) + 600.0f);
        // X along the world's x, Y along its z, Z (the box's up) along its y;
        // the spawner takes the Y size from Z.
        row.size[0] = sx;
        row.size[2] = sz;
        row.axis[0][0] = 1;
        row.axis[1][2] = 1;
        row.axis[2][1] = 1;
        row.selector = 3;
        row.volume = 255;
        CHILD_CHECK_EQ(check, func_80146A4C(zp2test::TestWord(0x1000)), 64);
        const u32 box = GamePtr<GameObject>(D_8018D328)->next;
        CHILD_CHECK(check, box != 0);
        if (box == 0) return check.Failures();
        D_80092840 = 1;  // the handle counter as the game's data starts it: 0 is no sound
        soundwatch::ClearPosts();
        int enteredAt = -1, leftAt = -1;
        for (int frame = 0; frame < 200; ++frame) {
            for (int n = 0; n < kRacers; ++n) {
                const auto p = w.PointAt(0.01 * n + kSpeed[n] * frame, 0.0f, 30.0f);
                const f32 at[3] = {p.x, p.y, p.z};
                std::memcpy(D_80170880[n].position, at, sizeof at);
            }
            const size_t startsBefore = soundwatch::Posts("start").size();
            const size_t stopsBefore = soundwatch::Posts("stop").size();
            func_80146E44(box);
            if (soundwatch::Posts("start").size() > startsBefore && enteredAt < 0) enteredAt = frame;
            if (soundwatch::Posts("stop").size() > stopsBefore && leftAt < 0) leftAt = frame;
        }
        CHILD_CHECK_EQ(check, soundwatch::Posts("start").size(), 1u);
        CHILD_CHECK_EQ(check, soundwatch::Posts("stop").size(), 1u);
        // Entries 5 to 7 are lap fractions 4/24 to 6/24: racer 0 is there from frame 33 to 50 or so.
        CHILD_CHECK(check, enteredAt > 20 && enteredAt < 40);
        CHILD_CHECK(check, leftAt > enteredAt + 5 && leftAt < 70);
        return check.Failures();
    });
}

// The digest of racer and view trackers, hit records, light sets, places
// and vertex colours over the race, in a child of its own.
std::string RaceDigest(int layout) {
    const auto r = OnWorldResult(layout, [] {
        ChildChecks check;
        RaceRun run;
        Race(check, run);
        std::printf("%016llx\n", static_cast<unsigned long long>(run.hash));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// ---- damaged track data

// A seeded damage to one word of a block's data chunk: the record's table
// offsets and counts, the collision and light trees, leaf and light
// entries, polygon vertex, group and plane numbers and links, and the
// sections' links.
struct Damage {
    uint64_t state;
    explicit Damage(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    }
    // A value that tends to the edges a format meets.
    uint16_t Half() {
        const uint16_t edge[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF, 0xFE00, 0xFE01, 0xFFFE, 0x1FF, 200};
        return Next() % 2 ? edge[Next() % 10] : uint16_t(Next());
    }
    void Apply(std::vector<uint8_t>& chunk, const zp2test::TrackDataChunk::Offsets& at, uint32_t polygons) {
        auto half = [&](uint32_t offset) {
            if (offset + 2 <= chunk.size()) zp2test::PutBe16(&chunk[offset], Half());
        };
        auto table = [&](uint32_t start, uint32_t end) {
            return end > start + 1 ? start + 2 * (Next() % ((end - start) / 2)) : start;
        };
        const uint32_t end = uint32_t(chunk.size());
        switch (Next() % 7) {
        case 0: {
            const uint32_t fields[] = {0x04, 0x08, 0x0C, 0x1C,  0x30,  0x38,  0x50, 0x58,
                                       0x5C, 0x160, 0x164, 0x168, 0x16C, 0x170, 0x174};
            const uint32_t f = fields[Next() % 15];
            const uint32_t v = Next() % 3 == 0 ? Next() : Next() % 3 == 0 ? 0 : Next() % (end + 64);
            zp2test::PutBe32(&chunk[f], v);
            break;
        }
        case 1: half(table(at.collisionTree, at.leaves)); break;
        case 2: half(table(at.leaves, at.lightTree ? at.lightTree : at.staticLights)); break;
        case 3: half(table(at.lightTree, at.lightIndices)); break;
        case 4:
        case 5: {
            const uint32_t p = at.polygons + 12 * (Next() % std::max(1u, polygons));
            const uint32_t k = Next() % 6;
            if (k < 4) half(p + 2 * (k == 1 ? 2 : k == 2 ? 3 : k));  // vertices, group, plane; k 3 edge 1
            else chunk[p + 8 + Next() % 4] = uint8_t(Next());          // a link byte
            break;
        }
        default:
            if (at.sections) half(at.sections + 56 * (Next() % TrackWorld::kEntries) + (Next() % 2 ? 24 : 20));
            break;
        }
    }
};

// The world's part of a frame with nothing checked, for damaged data.
void Churn(int frames) {
    const TrackWorld& w = World();
    D_80091968 = kRacers;
    D_80174C14 = kRacers;
    for (int n = 0; n < kRacers; ++n) {
        RacerState& r = D_80170880[n];
        std::memset(&r, 0, sizeof r);
        r.frontPoint[1] = r.rearPoint[1] = kWheelHeight;
        Place(r, w, 0.3 * n);
        func_8004F2F0(GameWord(&r.frontHit));
        func_8004F2F0(GameWord(&r.frontHitMemo));
        func_8004EF78(GameWord(r.position), GameWord(&r.tracker), 1);
        ViewRecord& view = D_80090EA0[n];
        std::memset(&view, 0, sizeof view);
        Look(view, w, 0.3 * n);
        func_8004EF78(GameWord(view.pos), GameWord(&view.tracker), 1);
    }
    static f32 p1[3], p2[3], down[3];
    for (int frame = 0; frame < frames; ++frame) {
        D_80091E74 = u32(frame + 1);
        func_8013BD04(2 * frame, 2 * frame - 2);
        for (int n = 0; n < kRacers; ++n) {
            RacerState& r = D_80170880[n];
            std::memcpy(p1, r.frontPoint, sizeof p1);
            Place(r, w, 0.3 * n + 0.02 * frame);
            std::memcpy(p2, r.frontPoint, sizeof p2);
            func_800F1604(GameWord(&r.tracker), GameWord(r.position), GameWord(down));
            func_800FDA98(GameWord(p1), GameWord(p2), s32(kRadius), GameWord(&r.frontHit));
            func_800FDBFC(GameWord(p1), GameWord(p2), s32(kRadius), GameWord(&r.frontHitMemo));
            std::memcpy(p2, r.position, sizeof p2);
            p2[1] -= 300.0f;
            func_800FDD50(GameWord(r.position), GameWord(p2), 20, GameWord(&r.rearHit));
            func_800EE224(GameWord(&r.lights), r.position[0], r.position[1], r.position[2]);
            if (frame == frames / 2) func_800F24FC(GameWord(&r));
            ViewRecord& view = D_80090EA0[n];
            Look(view, w, 0.3 * n + 0.02 * frame);
            func_800F1604(GameWord(&view.tracker), GameWord(view.pos), GameWord(down));
            func_800F1D3C(GameWord(&view), GameWord(&view.tracker));
        }
        func_800EFAB4();
        func_800EFF00();
    }
}

TEST(TrackWorld, DamagedDataLoadsAndRacesQuietly) {
    constexpr int kMutations = 2000;
    auto r = zp2test::RunInChild(
        [&] {
            return zp2test::CallOnGameThread(
                [&] {
                    int repeated = 0;
                    for (int m = 0; m < kMutations; ++m) {
                        TrackWorld world = World();
                        Damage damage{uint64_t(m)};
                        const int block = m % 5 == 4 ? 1 : 0;
                        for (int k = 0, n = 1 + int(damage.Next() % 3); k < n; ++k)
                            damage.Apply(world.blocks[size_t(block)].chunk, world.tables[block],
                                         uint32_t(world.polygonEntry[block].size()));
                        const zp2test::TrackFilesRom files(world.blocks);
                        zp2test::GameCore core(files.Rom());
                        D_8004B9C8[kTrack] = files.First();
                        D_80182EA8.setup.mode = 0;
                        D_80182EA8.setup.layout = m % 2 ? 3 : 0;
                        D_80091FD0 = 1;
                        D_80091FCC = m % 2;
                        D_8017C110 = 1;
                        std::fprintf(stderr, "mutation %d\n", m);
                        zp2test::LogCapture log;
                        func_800521BC(kTrack);
                        Churn(10);
                        // Each bad item is said once, not every frame.
                        std::vector<std::string> lines;
                        size_t from = 0;
                        const std::string& text = log.Text();
                        for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
                            lines.push_back(text.substr(from, at - from));
                        std::sort(lines.begin(), lines.end());
                        if (std::adjacent_find(lines.begin(), lines.end()) != lines.end()) {
                            std::fprintf(stderr, "mutation %d repeats a line:\n%s", m, text.c_str());
                            ++repeated;
                        }
                    }
                    return repeated;
                },
                1);
        },
        {.timeoutSeconds = 300});
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 4000 ? r.err.size() - 4000 : 0);
}

TEST(TrackWorld, TwoRunsGiveTheSameRecords) {
    const std::string first = RaceDigest(0), second = RaceDigest(0);
    EXPECT_EQ(first.size(), 17u);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, RaceDigest(3));
}

}  // namespace
