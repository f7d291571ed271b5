// The start gantry on the recorded display list: banners, light board,
// barrier arms with a ship's parts, searchlight flares, and what it draws
// when the frame's takes run out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/draw/frame_parts.h"
#include "tests/support/child_process.h"
#include "tests/support/display_lists.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/race_kit.h"

ZP2_WATCH(void, func_800EE224, (u32 block, f32 x, f32 y, f32 z), (block, x, y, z))
ZP2_WATCH(void, func_8004E594, (u32 block), (block))
ZP2_WATCH(void, func_80056850, (u32 m, f32 degrees), (m, degrees))
ZP2_WATCH(void, func_80056980, (u32 m, f32 degrees), (m, degrees))
ZP2_FAKE(u32, func_800ABE68, (u32 id), (id))
ZP2_FAKE(u32, func_800ABD7C, (u32 id), (id))
// The start sequence beside the gantry plays sounds; none is heard here.
extern "C" void func_8005CD90(u32, s32, s32, s32, f32) {}
extern "C" void func_8005CE14(u32) {}

namespace {

using zp2test::ChildChecks;
using zp2test::TestWord;

// The frame's parts and the gantry's model lists in test memory.
constexpr u32 kData = 0x000000, kMainList = 0x100000, kPool = 0x200000;
constexpr u32 kBanner = 0x380000, kArm = 0x380100, kShipPart = 0x380200, kFlare = 0x380300;
constexpr u32 kBarrierModel = 0x380400, kBoardTextures = 0x390000;

void Put(f32* p, Vec3 v) {
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

u32 Host(u32 offset) { return TestWord(offset); }

void PlaceList(u32 offset, const zp2test::DisplayList& list) {
    zp2test::DisplayList copy = list;
    zp2test::Place(zp2test::kTestMemory + offset, copy.End());
}

// Two racers (slot 1 a ship when asked), one view behind the line looking
// along +x; the grid frame along +x with up +y; the start area in use.
void Start(bool ship = false) {
    racekit::ResetFakes();
    const racekit::Ring ring = racekit::BuildRing({});
    racekit::RaceOptions race;
    race.racers = 2;
    racekit::SetUpRace(race);
    racekit::PlaceRacer(ring, 0, 3, 0.0f, kRacerHuman);
    RacerState& second = racekit::PlaceRacer(ring, 1, 3, 20.0f, kRacerComputer);
    second.model = racekit::Model(ship ? 1 : 0);
    func_801342B8();  // a new race: the start-order warning may be said again
    ViewRecord& v = racekit::PlaceView(0, 0);
    v.mode = 0;
    v.farDistance = 4000;
    Put(v.pos, {-900, 60, 10});
    Put(v.lookAt, {-800, 50, 10});
    Put(v.up, {0, 1, 0});
    D_80091E70 = 1;
    D_8016BE30 = 1;
    D_80174728 = 0.5f;
    Put(D_8016B6F0, {100, 0, 0});
    Put(D_8016B700, {1, 0, 0});
    Put(D_8016B710, {0, 0, 1});
    Put(D_8016B720, {0, 1, 0});
    Put(&D_8016B7D0[0], {-1180, 88, -240});
    Put(&D_8016B7D0[3], {-1685, 88, 240});
    std::memset(D_8016B7C0, 0, sizeof D_8016B7C0);
    for (int k = 0; k < 8; ++k) {
        D_8016B850[k].light = DynamicLight{};
        Put(D_8016B850[k].light.pos, {-100.0f * f32(k), 200.0f, 0.0f});
    }
    // Each model list marks itself, so the trace shows which one was drawn;
    // the arm calls the board's two material lists.
    PlaceList(kBanner, zp2test::DisplayList(zp2test::kHostOrder).Cmd(0xE7000000, 1));
    PlaceList(kArm, zp2test::DisplayList(zp2test::kHostOrder).Dl(0x06000000).Dl(0x07000000).Cmd(0xE7000000, 2));
    PlaceList(kShipPart, zp2test::DisplayList(zp2test::kHostOrder).Cmd(0xE7000000, 3));
    PlaceList(kFlare, zp2test::DisplayList(zp2test::kHostOrder).Cmd(0xE7000000, 4));
    u32* model = GamePtr<u32>(Host(kBarrierModel));
    model[0] = Host(kArm);
    model[1] = Host(kShipPart);
    model[2] = Host(kFlare);
    D_8016B830 = Host(kBanner);
    D_8016B834 = Host(kBarrierModel);
    D_8016B838 = Host(kBoardTextures);
    EmitFrameStarted(0, Host(kData));
    D_80173CC0 = Host(kMainList);
    D_80178690 = Host(kData);
    D_8017C7F0 = Host(kPool);
    D_8017C118 = 0;
    zp2test::ClearWatchedCalls();
}

Vec3 Minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// One model the gantry placed: the matrix (back in floats) and its list.
struct Placed {
    f32 m[16];
    u32 list;
    Vec3 At() const { return {m[12], m[13], m[14]}; }
};

struct Drawn {
    zp2test::DlTrace trace;       // the main list, into the lists it calls
    std::vector<Placed> placed;   // in order
    std::vector<u32> flareColours;
    u32 segment6 = 0, segment7 = 0;
    size_t commands = 0;          // main-list commands written
    std::vector<f32> armAngles, partTurns;

    std::vector<Placed> Of(u32 offset) const {
        std::vector<Placed> out;
        for (const Placed& p : placed)
            if (p.list == Host(offset)) out.push_back(p);
        return out;
    }
    // Primitive and environment alpha of the lit-light list, and its image.
    u32 Word(u32 list, int i) const { return list != 0 ? GamePtr<u32>(list)[i] : 0; }
    u32 PrimAlpha() const { return Word(segment6, 1) & 0xFF; }
    u32 EnvAlpha() const { return Word(segment6, 3) & 0xFF; }
    u32 LitImage() const { return Word(segment6, 5); }
};

std::vector<f32> Degrees(const char* name) {
    std::vector<f32> out;
    for (const auto& c : zp2test::WatchedCalls(name)) out.push_back(std::bit_cast<f32>(u32(c.args[1])));
    return out;
}

Drawn Draw(s32 frame) {
    D_80091E74 = u32(frame);
    D_80173CC0 = Host(kMainList);
    D_80178690 = Host(kData);
    D_8017C118 = 0;
    zp2test::ClearWatchedCalls();
    func_8013595C(GameWord(&D_80090EA0[0]));
    Drawn d;
    d.commands = (D_80173CC0 - Host(kMainList)) / 8;
    d.trace = zp2test::TraceList(Host(kMainList));
    const u32* w = GamePtr<u32>(Host(kMainList));
    for (size_t i = 0; i < d.commands; ++i) {
        const u32 w0 = w[2 * i], w1 = w[2 * i + 1];
        if (w0 == 0xDB060018) d.segment6 = w1;
        if (w0 == 0xDB06001C) d.segment7 = w1;
        if (w0 == 0xFA000000) d.flareColours.push_back(w1);
        if (w0 == 0xDA380003) {
            Placed p;
            func_80057A94(w1, GameWord(p.m));
            p.list = 0;
            for (size_t j = i + 1; j < d.commands && p.list == 0; ++j)
                if (w[2 * j] == 0xDE000000) p.list = w[2 * j + 1];
            d.placed.push_back(p);
        }
    }
    d.armAngles = Degrees("func_80056850");
    d.partTurns = Degrees("func_80056980");
    return d;
}

bool Near(Vec3 a, Vec3 b, f32 tolerance = 0.05f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

const Vec3 kCamera{-900, 60, 10};

TEST(RaceGantry, NothingIsDrawnWithoutTheStartAreaOrFarFromTheLine) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        struct Row {
            const char* name;
            s32 flag;
            Vec3 camera;
            bool racer;
        } rows[] = {
            {"flag clear", 0, kCamera, true},
            {"beyond far + 500", 1, {100 - 4501, 0, 0}, true},
            {"no racer", 1, kCamera, false},
        };
        for (const Row& row : rows) {
            for (s32 frame : {0, 500, 700, 900}) {
                check.Case(std::string(row.name) + " at " + std::to_string(frame));
                Start();
                D_8016BE30 = row.flag;
                Put(D_80090EA0[0].pos, row.camera);
                if (!row.racer) D_80090EA0[0].racer = 0;
                const Drawn d = Draw(frame);
                CHILD_CHECK_EQ(check, d.commands, 0u);
                CHILD_CHECK_EQ(check, D_80178690, Host(kData));
                CHILD_CHECK_EQ(check, D_8017C118, 0);
            }
        }
        // Within far + 500, and at exactly that distance, it is drawn.
        for (f32 away : {4499.0f, 4500.0f}) {
            check.Case("at " + std::to_string(away));
            Start();
            Put(D_80090EA0[0].pos, {100 - away, 0, 0});
            CHILD_CHECK(check, Draw(900).commands > 0);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceGantry, BannersRiseWithTheCountdownAndGoAtTheRelease) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const struct {
            s32 frame;
            f32 h;
        } rows[] = {{0, 0.0f}, {480, 0.0f}, {500, 20.0f * 16.0f / 9.0f}, {659, 179.0f * 16.0f / 9.0f}};
        for (const auto& row : rows) {
            check.Case("frame " + std::to_string(row.frame));
            Start();
            const Drawn d = Draw(row.frame);
            const std::vector<Placed> banners = d.Of(kBanner);
            CHILD_CHECK_EQ(check, banners.size(), 2u);
            if (banners.size() != 2) continue;
            CHILD_CHECK(check, Near(banners[0].At(), Minus({100 - 64, row.h, 0}, kCamera)));
            CHILD_CHECK(check, Near(banners[1].At(), Minus({100 - 5200, row.h - 128, 0}, kCamera)));
            // Facing F and -F: their model z axes point opposite ways.
            CHILD_CHECK(check, banners[0].m[8] * banners[1].m[8] < 0.0f);
        }
        for (s32 frame : {660, 700, 900}) {
            check.Case("frame " + std::to_string(frame));
            Start();
            CHILD_CHECK_EQ(check, Draw(frame).Of(kBanner).size(), 0u);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceGantry, EachModelIsLitByTheTrackAtItsPlaceWithTheStartsLightLevel) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Start();
        const Drawn d = Draw(500);
        const auto fills = zp2test::WatchedCalls("func_800EE224");
        const auto inits = zp2test::WatchedCalls("func_8004E594");
        // Two banners and two barriers, each with a block of its own.
        CHILD_CHECK_EQ(check, fills.size(), 4u);
        CHILD_CHECK_EQ(check, inits.size(), 4u);
        if (fills.size() != 4 || inits.size() != 4) return check.Failures();
        const f32 h = 20.0f * 16.0f / 9.0f;
        const Vec3 at[4] = {{36, h, 0}, {-5100, h - 128, 0}, {-1180, 88, -240}, {-1685, 88, 240}};
        for (int i = 0; i < 4; ++i) {
            check.Case("block " + std::to_string(i));
            const u32 block = u32(fills[i].args[0]);
            CHILD_CHECK_EQ(check, u32(inits[i].args[0]), block);
            CHILD_CHECK_EQ(check, block, Host(kData) + 264u * u32(i) + (i >= 2 ? 200u : 0u));
            const Vec3 p{std::bit_cast<f32>(u32(fills[i].args[1])), std::bit_cast<f32>(u32(fills[i].args[2])),
                         std::bit_cast<f32>(u32(fills[i].args[3]))};
            CHILD_CHECK(check, Near(p, at[i], 1e-3f));
            // Parity 1 fills the second set; its ambient is 0.5 x 192.
            const LightSet& set = GamePtr<LightBlock>(block)->set[1];
            for (int c = 0; c < 3; ++c) {
                CHILD_CHECK_EQ(check, int(set.ambient[c]), 96);
                CHILD_CHECK_EQ(check, int(set.ambientCopy[c]), 96);
            }
        }
        // The lights each model loads are that set's: seven lights, then the ambient.
        const u32* w = GamePtr<u32>(Host(kMainList));
        CHILD_CHECK_EQ(check, w[0], 0xDB020000u);
        CHILD_CHECK_EQ(check, w[1], 0xA8u);
        const u32 half = u32(fills[0].args[0]) + 120;
        for (u32 i = 0; i < 7; ++i) {
            CHILD_CHECK_EQ(check, w[2 + 2 * i], 0xDC08060Au + 0x300u * i);
            CHILD_CHECK_EQ(check, w[3 + 2 * i], half + 8 + 16 * i);
        }
        CHILD_CHECK_EQ(check, w[16], 0xDC081B0Au);
        CHILD_CHECK_EQ(check, w[17], half);
        CHILD_CHECK_EQ(check, d.placed.size(), 2u + 2u + 8u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceGantry, TheLightBoardFlashesEachStepOnItsOwnTile) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const u32 res = Host(kBoardTextures);
        const struct {
            s32 frame;
            u32 tile, env, prim;
        } rows[] = {
            {480, 0x000, 0, 64},      // f = 0: dark, the floor holds 64
            {481, 0x000, 117, 117},   // 1 - (1 - 16/60)^2
            {500, 0x000, 128, 128},   // ((1 - 1/3) 16/15)^2
            {510, 0x000, 72, 72},     // f = 0.5
            {540, 0x400, 0, 0},
            {541, 0x400, 117, 117},
            {600, 0x800, 0, 0},
            {630, 0x800, 72, 72},
            {660, 0xC00, 0, 0},
            {662, 0xC00, 117, 117},   // f = 2/120
            {720, 0xC00, 72, 72},     // f = 0.5
            {779, 0xC00, 0, 0},       // ((1/120) 16/15)^2 x 255 below 1
            {780, 0xC00, 0, 0},
            {900, 0xC00, 0, 0},
        };
        for (const auto& row : rows) {
            check.Case("frame " + std::to_string(row.frame));
            Start();
            const Drawn d = Draw(row.frame);
            CHILD_CHECK_EQ(check, d.LitImage(), res + row.tile);
            CHILD_CHECK_EQ(check, d.EnvAlpha(), row.env);
            CHILD_CHECK_EQ(check, d.PrimAlpha(), row.prim);
        }
        // Before the countdown the board glows at a random floor level,
        // rising from frame 421 to at least (frame - 420) 16 / 15.
        const struct {
            s32 frame;
            u32 least, most;
        } floors[] = {{0, 0, 23}, {420, 0, 23}, {450, 32, 32}, {479, 62, 62}};
        for (const auto& row : floors) {
            for (int draw = 0; draw < 8; ++draw) {
                check.Case("floor at " + std::to_string(row.frame));
                Start();
                D_80091F7C = u16(0x1111 * (draw + 1));
                const Drawn d = Draw(row.frame);
                CHILD_CHECK_EQ(check, d.EnvAlpha(), 0u);
                CHILD_CHECK(check, d.PrimAlpha() >= row.least && d.PrimAlpha() <= std::max(row.most, 23u));
            }
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceGantry, TheBoardsMaterialsReachTheBarrierThroughSegmentsSixAndSeven) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Start();
        const u32 res = Host(kBoardTextures);
        std::vector<u32> shifts;
        for (s32 frame = 600; frame < 640; ++frame) {
            const Drawn d = Draw(frame);
            CHILD_CHECK(check, d.segment6 != 0 && d.segment7 != 0);
            // The two shimmering layers: their images, a tile shift of 0 to 4
            // and an offset inside the 32-texel tile.
            const u32* w = GamePtr<u32>(d.segment7);
            CHILD_CHECK_EQ(check, w[1], res + 0x1000);
            CHILD_CHECK_EQ(check, w[15], res + 0x1400);
            for (int layer = 0; layer < 2; ++layer) {
                const u32 tile = w[14 * layer + 11];
                const u32 shift = tile & 0xF;
                CHILD_CHECK_EQ(check, tile >> 24, u32(1 + layer));
                CHILD_CHECK(check, shift <= 4);
                CHILD_CHECK_EQ(check, (tile >> 10) & 0xF, shift);
                CHILD_CHECK(check, ((w[14 * layer + 12] >> 14) & 0x3FF) < 32);
                // Loaded through the load tile, into the layer's own part of texture memory.
                CHILD_CHECK_EQ(check, w[14 * layer + 3] >> 24, 7u);
                CHILD_CHECK_EQ(check, w[14 * layer + 7] >> 24, 7u);
                CHILD_CHECK_EQ(check, w[14 * layer + 2] & 0x1FF, 128u * u32(1 + layer));
                CHILD_CHECK_EQ(check, w[14 * layer + 10] & 0x1FF, 128u * u32(1 + layer));
                shifts.push_back(shift);
            }
            CHILD_CHECK_EQ(check, w[28], 0xDF000000u);
            // The arm's own list reaches both through the segments.
            int seen = 0;
            for (const auto& c : d.trace.commands)
                if (c.w0 == 0xFD900000 && (c.w1 == res + 0x800 || c.w1 == res + 0x1000 || c.w1 == res + 0x1400))
                    seen += c.depth == 2 ? 1 : 0;
            CHILD_CHECK_EQ(check, seen, 2 * 3);  // two arms, three images each
        }
        // The shimmer moves: several shifts over the frames.
        std::sort(shifts.begin(), shifts.end());
        CHILD_CHECK(check, std::unique(shifts.begin(), shifts.end()) - shifts.begin() >= 3);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceGantry, BarriersSwingAwayAfterTheReleaseAndShipPartsTurn) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const struct {
            s32 frame;
            f32 arm, part;
        } rows[] = {
            {600, 0.0f, 0.0f},   {660, 0.0f, 0.0f},   {690, -18.75f, -33.5f},
            {720, -60.0f, -67.0f}, {750, -78.75f, -67.0f}, {780, -80.0f, -67.0f}, {900, -80.0f, -67.0f},
        };
        for (const auto& row : rows) {
            check.Case("frame " + std::to_string(row.frame));
            Start(true);
            const Drawn d = Draw(row.frame);
            CHILD_CHECK_EQ(check, d.Of(kArm).size(), 2u);
            CHILD_CHECK_EQ(check, d.Of(kShipPart).size(), 2u);  // slot 1's ship only
            CHILD_CHECK_EQ(check, d.armAngles.size(), 2u);
            for (f32 a : d.armAngles) CHILD_CHECK_NEAR(check, a, row.arm, 1e-3f);
            CHILD_CHECK_EQ(check, d.partTurns.size(), 2u);
            for (f32 t : d.partTurns) CHILD_CHECK_NEAR(check, t, row.part, 1e-3f);
        }
        // The arm turns about its pivot: the pivot stays where it was.
        Start();
        const std::vector<Placed> rest = Draw(600).Of(kArm), swung = Draw(780).Of(kArm);
        CHILD_CHECK(check, !rest.empty() && !swung.empty());
        if (rest.empty() || swung.empty()) return check.Failures();
        const Placed a = rest[0], b = swung[0];
        const f32 p[3] = {10.5229f, 186.6725f, 0.0970f};
        for (int c = 0; c < 3; ++c) {
            const f32 pa = p[0] * a.m[c] + p[1] * a.m[4 + c] + p[2] * a.m[8 + c] + a.m[12 + c];
            const f32 pb = p[0] * b.m[c] + p[1] * b.m[4 + c] + p[2] * b.m[8 + c] + b.m[12 + c];
            CHILD_CHECK_NEAR(check, pa, pb, 0.05f);
        }
        CHILD_CHECK(check, std::fabs(a.m[5] - b.m[5]) > 0.5f);  // but the arm is turned
        // Unturned, the arm stands at its anchor.
        CHILD_CHECK(check, Near(a.At(), Minus({-1180, 88, -240}, kCamera), 1e-3f));

        // A ship's parts sit on the arm: the first mirrored in x at its
        // offset, the second plain at its own (unturned at the release).
        Start(true);
        const Drawn d = Draw(660);
        const std::vector<Placed> arms = d.Of(kArm), parts = d.Of(kShipPart);
        CHILD_CHECK(check, arms.size() == 2 && parts.size() == 2);
        if (arms.size() != 2 || parts.size() != 2) return check.Failures();
        const Placed& arm = arms[1];
        const f32 offsets[2][3] = {{1.9074f, -181.4628f, -1.9119f}, {-23.9265f, -181.1473f, -2.6644f}};
        for (int k = 0; k < 2; ++k) {
            check.Case("part " + std::to_string(k));
            const f32 sign = k == 0 ? -1.0f : 1.0f;
            for (int c = 0; c < 3; ++c) {
                CHILD_CHECK_NEAR(check, parts[k].m[c], sign * arm.m[c], 1e-4f);
                CHILD_CHECK_NEAR(check, parts[k].m[4 + c], arm.m[4 + c], 1e-4f);
                const f32* o = offsets[k];
                const f32 at = o[0] * arm.m[c] + o[1] * arm.m[4 + c] + o[2] * arm.m[8 + c] + arm.m[12 + c];
                CHILD_CHECK_NEAR(check, parts[k].m[12 + c], at, 0.05f);
            }
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceGantry, ABikeSlotSeenFromTheSeatStands32Higher) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Start(true);
        const std::vector<Placed> plain = Draw(700).Of(kArm);
        const struct {
            const char* name;
            s32 mode, kept;
            f32 lift;
        } rows[] = {
            {"first person", 1, 0, 32.0f},
            {"intro of a first-person player", 3, 1, 32.0f},
            {"intro of a chase player", 3, 2, 0.0f},
            {"chase", 2, 1, 0.0f},
        };
        for (const auto& row : rows) {
            check.Case(row.name);
            Start(true);
            D_80090EA0[0].mode = row.mode;
            D_8016B7C0[0] = row.kept;
            const std::vector<Placed> arms = Draw(700).Of(kArm);
            CHILD_CHECK_EQ(check, arms.size(), 2u);
            if (arms.size() != 2 || plain.size() != 2) continue;
            // Slot 0 is a bike: lifted; slot 1 a ship: never.
            CHILD_CHECK(check, Near(arms[0].At(), {plain[0].At().x, plain[0].At().y + row.lift, plain[0].At().z}));
            CHILD_CHECK(check, Near(arms[1].At(), plain[1].At()));
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceGantry, FlaresTakeTheirSearchlightsColourUntilTheRelease) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Start();
        const struct {
            u8 r, g, b;
            u32 colour;
        } lights[8] = {
            {128, 32, 32, 0xFF000000u | 96},   // red leads
            {34, 8, 8, 0xFF000000u | 25},
            {192, 192, 192, 0x0000FF00u | 144},  // white: no lead, blue
            {0, 0, 0, 0x0000FF00u | 0},
            {50, 10, 50, 0x0000FF00u | 37},    // red ties blue: blue
            {40, 41, 0, 0x0000FF00u | 30},     // green leads: blue
            {0, 0, 96, 0x0000FF00u | 72},
            {0, 0, 1, 0x0000FF00u | 0},
        };
        for (int k = 0; k < 8; ++k) {
            DynamicLight& l = D_8016B850[k].light;
            l.red = lights[k].r;
            l.green = lights[k].g;
            l.blue = lights[k].b;
        }
        Put(D_80090EA0[0].lookAt, {-900, 60, 110});  // looking along +z
        const Drawn d = Draw(64);
        const std::vector<Placed> flares = d.Of(kFlare);
        CHILD_CHECK_EQ(check, flares.size(), 8u);
        CHILD_CHECK_EQ(check, d.flareColours.size(), 8u);
        for (size_t k = 0; k < std::min<size_t>(8, std::min(flares.size(), d.flareColours.size())); ++k) {
            check.Case("flare " + std::to_string(k));
            CHILD_CHECK_EQ(check, d.flareColours[k], lights[k].colour);
            CHILD_CHECK(check, Near(flares[k].At(), Minus({-100.0f * f32(k), 200, 0}, kCamera), 1e-3f));
            // Scaled 12 (8 for the blue pair), turned to the camera.
            const Placed& f = flares[k];
            const f32 size = std::sqrt(f.m[0] * f.m[0] + f.m[1] * f.m[1] + f.m[2] * f.m[2]);
            CHILD_CHECK_NEAR(check, size, k < 6 ? 12.0f : 8.0f, 0.01f);
            // Its z axis along the view, from the camera to the look-at point.
            CHILD_CHECK(check, Near({f.m[8] / size, f.m[9] / size, f.m[10] / size}, {0, 0, 1}, 1e-3f));
        }
        CHILD_CHECK_EQ(check, Draw(660).Of(kFlare).size(), 0u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceGantry, ARefusedTakeEndsTheGantryForThatViewAndFrame) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // The pool's room in matrices: the gantry draws that many models and
        // then nothing more, light blocks and material lists included.
        for (s32 room : {0, 1, 3}) {
            check.Case("room for " + std::to_string(room));
            Start(true);
            zp2test::LogCapture log;
            D_80091E74 = 500;
            D_8017C118 = kMatrixPoolSlots - room;
            func_8013595C(GameWord(&D_80090EA0[0]));
            const u32* w = GamePtr<u32>(Host(kMainList));
            const size_t n = (D_80173CC0 - Host(kMainList)) / 8;
            int matrices = 0;
            for (size_t i = 0; i < n; ++i) matrices += w[2 * i] == 0xDA380003 ? 1 : 0;
            CHILD_CHECK_EQ(check, matrices, room);
            CHILD_CHECK_EQ(check, D_8017C118, kMatrixPoolSlots);
            // The last thing written is the last model's list call; only the
            // models drawn were lit.
            if (n > 0) CHILD_CHECK_EQ(check, w[2 * (n - 1)], 0xDE000000u);
            CHILD_CHECK_EQ(check, n, size_t(room) * 11 + (room > 2 ? 2 : 0));  // the board's two segments after the banners
            CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_800EE224").size(), size_t(room));
            CHILD_CHECK(check, log.Text().find("matrix pool full, the rest dropped") != std::string::npos);
        }
        // The frame's data full: not even the first light block.
        check.Case("data full");
        Start();
        EmitFrameStarted(0, Host(kData));
        D_80091E74 = 500;
        D_80173CC0 = Host(kMainList);
        D_80178690 = Host(kData) + kFramePartBytes - 200;
        zp2test::ClearWatchedCalls();
        func_8013595C(GameWord(&D_80090EA0[0]));
        CHILD_CHECK_EQ(check, D_80173CC0, Host(kMainList));
        CHILD_CHECK_EQ(check, D_8017C118, 0);
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_800EE224").size(), 0u);
        // The next frame, with room, it is whole again.
        check.Case("next frame");
        EmitFrameStarted(0, Host(kData));
        CHILD_CHECK_EQ(check, Draw(500).placed.size(), 12u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceGantry, ASlotNamingARacerOutsideTheRosterDrawsItsOwnRacersBarrier) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        zp2test::LogCapture log;
        Start(true);
        D_80182EA8.setup.startOrder[1] = 9;
        const Drawn d = Draw(700);
        // Slot 1 falls back on racer 1, the ship: its parts are drawn.
        CHILD_CHECK_EQ(check, d.Of(kShipPart).size(), 2u);
        Draw(701);
        const std::string line = "[zp2] race start: start slot 1 names racer 9; the slot's own racer is used\n";
        size_t count = 0;
        for (size_t at = log.Text().find(line); at != std::string::npos; at = log.Text().find(line, at + 1)) ++count;
        CHILD_CHECK_EQ(check, count, 1u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
