// The racers' vehicle draws: lights, look-at and segments, the fades' passes,
// the animated texture's frame bands, the detail choice, the skinned bike's
// placement and model row, and the own bike's pulsing shell.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "port/ultra/trig.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

// Draws a vehicle from a made-up racer, view and model into test memory, then traces the display
// list and checks its commands. func_800AE674 is replaced by a fake that only records its
// arguments, so the skinned draw can be checked without running it. The fixture gives each model
// part its own empty list, and the order of the called addresses then tells which parts were drawn
// and how often. Tests with several cases call SetUp again for each one, because the list pointer
// and the counters move on with every draw.
ZP2_FAKE(void, func_800AE674, (s32 row, s32 animation, s32 frame, s32 player), (row, animation, frame, player))

namespace {

using zp2test::TracedCommand;

class Vehicles : public ::testing::Test {
protected:
    // Has to reset everything a draw changes, since tests also call it by hand between cases. It
    // clears the model and the racer too, so a case sets its own fields after this call and not
    // before.
    void SetUp() override {
        list_ = zp2test::TestWord(0x100000);
        D_80173CC0 = list_;
        D_80178690 = zp2test::TestWord(0x140000);
        D_8017C7F0 = zp2test::TestWord(0x200000);
        // The next two count the slots taken in the matrix area and the look-at records used;
        // starting from 0 lets a test compare them with what one draw takes.
        D_8017C118 = 0;
        D_8017C114 = 0;
        D_80091E70 = 0;
        D_80091E74 = 0;
        D_80173C70 = 0;
        // These two lists are called by the shell draw. A lone end command lets the trace enter
        // them and come straight back.
        for (u8* l : {D_80093D58, D_80093E60}) std::memcpy(l, kEnd, 8);
        for (int i = 0; i < 7; ++i) parts_[i] = zp2test::TestWord(0x180000 + 0x100 * u32(i));
        for (u32 p : parts_) std::memcpy(GamePtr<void>(p), kEnd, 8);
        std::memset(&model_, 0, sizeof model_);
        // The field kind holds the list of part 0. Tests that set it to 0 get the skinned draw
        // instead.
        model_.kind = parts_[0];
        model_.parts[0] = parts_[1];
        model_.parts[1] = parts_[2];
        model_.reduced[0] = parts_[3];
        model_.reduced[1] = parts_[4];
        model_.reduced[2] = parts_[5];
        model_.single = parts_[6];
        std::memset(&racer(), 0, sizeof(RacerState));
        racer().model = GameWord(&model_);
        racer().frontPoint[2] = 100.0f;
        racer().rearPoint[2] = 50.0f;
        racer().rearPoint2[2] = 40.0f;
        racer().up[1] = 1.0f;
        std::memset(&view(), 0, sizeof(ViewRecord));
        // The look-at and up directions are at right angles, so a usable set of axes can be built
        // from them.
        view().lookAt[2] = 1.0f;
        view().up[1] = 1.0f;
        lights_ = zp2test::TestWord(0x1C0000);
        // Without this a case would also see the recorded calls of the cases before it.
        zp2test::ClearWatchedCalls();
    }
    static RacerState& racer() { return D_80170880[0]; }
    static ViewRecord& view() { return D_80090EA0[0]; }
    void Bike(s32 fade, s32 level = 0, f32 selector = 0.0f, f32 scroll = 0.0f) {
        // The scroll goes before the selector here, the other way round from the parameters of
        // Bike.
        func_80069A60(GameWord(&racer()), GameWord(&view()), fade, lights_, level, 0, scroll, selector);
    }
    // Depth 0 is the main list itself; a negative depth takes the commands of the called lists as
    // well.
    std::vector<TracedCommand> Commands(int depth = 0) const {
        std::vector<TracedCommand> out;
        for (const auto& c : zp2test::TraceList(list_).commands)
            if (c.depth == depth || depth < 0) out.push_back(c);
        return out;
    }
    // The lists called at the top level, in order.
    std::vector<u32> Calls() const {
        std::vector<u32> out;
        for (const auto& c : Commands())
            if (c.w0 == 0xDE000000) out.push_back(c.w1);
        return out;
    }
    bool Has(u32 w0, u32 w1) const {
        for (const auto& c : Commands(-1))
            if (c.w0 == w0 && c.w1 == w1) return true;
        return false;
    }
    // Whether a sub-list set as a segment holds the command.
    static bool HasIn(u32 list, u32 w0, u32 w1) {
        // SegmentList gives 0 for a segment that was not set, and 0 is no list to trace.
        if (list == 0) return false;
        for (const auto& c : zp2test::TraceList(list).commands)
            if (c.w0 == w0 && c.w1 == w1) return true;
        return false;
    }
    u32 SegmentList(u32 n) const {
        // The segment number times 4 is the offset in the command word, so segment 6 is looked for
        // as 0xDB060018. The first match counts, and 0 means there was none.
        for (const auto& c : Commands())
            if (c.w0 == (0xDB060000 | n << 2)) return c.w1;
        return 0;
    }
    static constexpr u32 kEnd[2] = {0xDF000000, 0};
    VehicleModel model_{};
    u32 parts_[7] = {};
    u32 lights_ = 0;
    u32 list_ = 0;
};

TEST_F(Vehicles, FullyFadedBikeSetsEverythingButDrawsNoGeometry) {
    Bike(255);
    EXPECT_EQ(D_8017C118, 3) << "one take of three slots";
    EXPECT_EQ(D_8017C114, 1) << "one look-at record";
    // The microcode takes the number of lights as 24 bytes for each one: seven lights are 168, or
    // 0xA8.
    EXPECT_TRUE(Has(0xDB020000, 0xA8));
    // Each light is 24 bytes further in the microcode's memory, counted in units of 8, which makes
    // a step of 3 in the second-lowest byte. In the source the ambient light fills the first 8
    // bytes and the seven others follow 16 apart.
    for (u32 i = 0; i < 7; ++i) EXPECT_TRUE(Has(0xDC08060A + 0x300 * i, lights_ + 8 + 16 * i)) << i;
    EXPECT_TRUE(Has(0xDC081B0A, lights_));
    EXPECT_TRUE(Has(0xDC08000A, GameWord(D_8017C1B0)));
    EXPECT_NE(SegmentList(4), 0u);
    EXPECT_NE(SegmentList(6), 0u);
    EXPECT_NE(SegmentList(7), 0u);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(HasIn(SegmentList(7), 0xFC127FFF, 0xFFFFF238)) << "segment 7's opaque combine";
}

TEST_F(Vehicles, FadesChooseThePasses) {
    struct Case {
        s32 fade;
        bool prePass;
        u32 renderMode;
        u32 alpha;
    };
    // The alpha is 255 less the fade, so 128 gives 127. A partly faded bike is drawn twice, so the
    // three part lists are called in order and then once more.
    for (const Case& c : {Case{0, false, 0xC8103078, 255}, Case{128, true, 0x0C184DD8, 127}}) {
        SetUp();
        Bike(c.fade);
        const std::vector<u32> once = {parts_[0], parts_[1], parts_[2]};
        std::vector<u32> want = once;
        if (c.prePass) want.insert(want.end(), once.begin(), once.end());
        EXPECT_EQ(Calls(), want) << c.fade;
        EXPECT_EQ(Has(0xE200001C, 0x1F1A3078), c.prePass) << c.fade;
        EXPECT_TRUE(Has(0xE200001C, c.renderMode)) << c.fade;
        EXPECT_TRUE(Has(0xFA000000, 0xFFFFFF00 | c.alpha)) << c.fade;
    }
}

TEST_F(Vehicles, AnimatedTextureFrameBands) {
    struct Case {
        f32 selector;
        u32 offset, bits;
        f32 divisor;
    };
    model_.palette = 0x80420000;
    model_.frames = 0x80430000;
    // 16 is still in the first band and 16.5 in the second, which starts 0x100 further on. The
    // bits are the tile's shift and go with the divisor of the scroll: 400 gives 400, 200 or 100
    // for divisors 1, 2 and 4.
    for (const Case& c : {Case{0, 0, 0xF, 1}, Case{16, 0, 0xF, 1}, Case{16.5f, 0x100, 0xF, 1}, Case{31, 0x100, 0xF, 1},
                          Case{47, 0x200, 0, 2}, Case{48, 0x300, 1, 4}}) {
        SetUp();
        // Set here for each case because SetUp has just cleared the model.
        model_.palette = 0x80420000;
        model_.frames = 0x80430000;
        Bike(0, 0, c.selector, 400.0f);
        const u32 six = SegmentList(6);
        EXPECT_TRUE(HasIn(six, 0xFD100000, 0x80420000)) << "the palette";
        EXPECT_TRUE(HasIn(six, 0xFD100000, 0x80430000 + c.offset)) << c.selector;
        EXPECT_TRUE(HasIn(six, 0xF51000C0, 0x07010050 + c.bits)) << c.selector;
        EXPECT_TRUE(HasIn(six, 0xF50004C0, 0x01010050 | c.bits)) << c.selector;
        // The tile's corner is a 12-bit field, so the scroll wraps at 4096.
        const u32 s = u32(400.0f / c.divisor) & 0xFFF;
        EXPECT_TRUE(HasIn(six, 0xF2000000 | s << 12, 0x01000000)) << c.selector;
    }
    // Without a palette segment 6 holds only its sync.
    SetUp();
    Bike(0);
    const auto six = zp2test::TraceList(SegmentList(6)).commands;
    // Two commands are the sync and the end. The assert stops the test before the index below
    // could miss.
    ASSERT_EQ(six.size(), 2u);
    EXPECT_EQ(six[0].w0, 0xE7000000u);
}

TEST_F(Vehicles, DetailChoiceFallsBackToTheListsThereAre) {
    struct Case {
        const char* name;
        s32 level;
        bool reduced0, reduced1;
        std::vector<int> parts;
    };
    // Parts 0 to 2 are the full lists and 3 to 5 the reduced ones. From level 1 the reduced parts
    // 4 and 5 are used, from level 2 also part 3. A missing reduced[1] brings back all the full
    // lists, even with reduced[0] there, while a missing reduced[0] brings back only part 0.
    const Case cases[] = {
        {"level 0", 0, true, true, {0, 1, 2}},
        {"level 1", 1, true, true, {0, 4, 5}},
        {"level 1 without reduced lists", 1, true, false, {0, 1, 2}},
        {"level 2", 2, true, true, {3, 4, 5}},
        {"level 3", 3, true, true, {3, 4, 5}},
        {"level 3 without a reduced part 0", 3, false, true, {0, 4, 5}},
        {"level 3 without reduced lists", 3, true, false, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SetUp();
        if (!c.reduced0) model_.reduced[0] = 0;
        if (!c.reduced1) model_.reduced[1] = 0;
        Bike(0, c.level);
        std::vector<u32> want;
        for (int p : c.parts) want.push_back(parts_[p]);
        EXPECT_EQ(Calls(), want) << c.name;
    }
}

TEST_F(Vehicles, TextureCodeSetsSegmentEight) {
    static u32 sTable[4] = {0x11, 0x22, 0x33, 0x44};
    D_80173C70 = GameWord(sTable);
    racer().modelIndex = 15;
    Bike(0);
    // Model index 15 leads to the third entry of the table. Index 12 below gives 0, a value the
    // table does not contain.
    EXPECT_EQ(SegmentList(8), 0x33u);
    SetUp();
    racer().modelIndex = 12;
    // SetUp has set the table's address to 0, so it is given again; otherwise the 0 expected below
    // would prove nothing about index 12.
    D_80173C70 = GameWord(sTable);
    Bike(0);
    EXPECT_EQ(SegmentList(8), 0u);
}

TEST_F(Vehicles, SkinnedBikeIsPlacedFromTheModelsPoints) {
    static u8 sProfile[96];
    D_80182EA8.setup.players[0] = GameWord(sProfile);
    struct Case {
        s32 kind, profileRow, row;
        f32 z;
    };
    // The row is taken from the profile as it stands for 3, but -1 gives row 12 and 27 gives row
    // 1. Kind 1 places the model 64 higher in z than kind 0: 68 against 4.
    for (const Case& c : {Case{0, 3, 3, 4.0f}, Case{1, 3, 3, 68.0f}, Case{0, -1, 12, 4.0f}, Case{0, 27, 1, 4.0f}}) {
        SetUp();
        model_.kind = 0;
        model_.frontPoint[0] = 10.0f;
        model_.rearPoint[0] = 2.0f;
        model_.frontPoint[1] = 40.0f;
        model_.frontPoint[2] = 8.0f;
        racer().vehicleKind = c.kind;
        racer().riderAnim = 5;
        racer().riderAnimTime = 700;
        // The row is a 32-bit number at byte 8 of the profile, written by copying because the
        // profile is a plain byte array.
        std::memcpy(sProfile + 8, &c.profileRow, 4);
        D_80182EA8.setup.players[0] = GameWord(sProfile);
        Bike(0);
        const auto skinned = zp2test::WatchedCalls("func_800AE674");
        ASSERT_EQ(skinned.size(), 1u);
        EXPECT_EQ(skinned[0].args, (std::vector<u64>{u64(c.row), 5, 700, 0})) << c.profileRow;
        // s1's translation, row 3 of the positioning matrix: ((10 - 2) / 2, 40 / 2 - 16, z).
        const s32* s1 = GamePtr<const s32>(D_8017C7F0 + 128);
        EXPECT_EQ(s1[6] >> 16, 4);
        EXPECT_EQ(s16(s1[6] & 0xFFFF), 4);
        EXPECT_EQ(s1[7] >> 16, s32(c.z));
        EXPECT_TRUE(Has(0xDA380001, D_8017C7F0 + 128));
    }
    SetUp();
    model_.kind = 0;
    Bike(255);
    EXPECT_TRUE(zp2test::WatchedCalls("func_800AE674").empty());
    // A fully faded skinned bike is not drawn, but it still takes its three slots.
    EXPECT_EQ(D_8017C118, 3);
}

TEST_F(Vehicles, TheTwentySixthLookAtIsDroppedTheBikeStillDrawn) {
    // 25 records are already in use, so the next one would go to index 25, at 25 * 64 bytes from
    // the start.
    D_8017C114 = 25;
    Bike(0);
    EXPECT_FALSE(Has(0xDC08000A, GameWord(D_8017C1B0) + 25 * 64));
    for (const auto& c : Commands()) EXPECT_NE(c.w0, 0xDC08000Au);
    EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(Vehicles, SpecialVehicleLevelThreeIsItsSinglePart) {
    static ArenaBody sBody;
    std::memset(&sBody, 0, sizeof sBody);
    sBody.module = GameWord(&model_);
    sBody.frontWheel[2] = 10.0f;
    sBody.up[1] = 1.0f;
    for (s32 level : {0, 3}) {
        SetUp();
        func_8006AE78(GameWord(&sBody), GameWord(&view()), 0, lights_, level, 0);
        // Level 3 draws one part and still takes three slots, so the count must not be read as the
        // number of parts drawn.
        EXPECT_EQ(D_8017C118, 3) << "three part slots whatever the level";
        const std::vector<u32> want =
            level == 3 ? std::vector<u32>{parts_[6]} : std::vector<u32>{parts_[0], parts_[1], parts_[2]};
        EXPECT_EQ(Calls(), want);
        // Without its palette, segments 4 and 8 are the combine list of segment 7.
        EXPECT_EQ(SegmentList(4), SegmentList(7));
        EXPECT_EQ(SegmentList(8), SegmentList(7));
    }
}

TEST_F(Vehicles, ShellPulsesWithTheEffectLevel) {
    struct Case {
        f32 level;
        std::vector<u32> alphas;  // two pulses, then the glow
    };
    // The alphas grow in step with the level: 42 and 48 at full level become 21 and 24 at half.
    // The first pulse is at 0 in both cases and is drawn all the same.
    for (const Case& c : {Case{0.0f, {}}, Case{1.0f, {0, 42, 48}}, Case{0.5f, {0, 21, 24}}}) {
        SetUp();
        racer().speedEffect = c.level;
        racer().aim[2] = 1.0f;
        func_800693BC(GameWord(&racer()), GameWord(&view()));
        std::vector<u32> alphas;
        for (const auto& cmd : Commands())
            if (cmd.w0 == 0xFA000000) {
                // The upper three bytes are the colour, the same for the pulses and the glow; only
                // the lowest byte, the alpha, differs.
                EXPECT_EQ(cmd.w1 >> 8, 0xA0C0E0u);
                alphas.push_back(cmd.w1 & 0xFF);
            }
        EXPECT_EQ(alphas, c.alphas) << c.level;
        if (c.alphas.empty()) {
            // At level 0 the draw must leave the list pointer where it was, so there are no calls
            // or closing commands to check.
            EXPECT_EQ(D_80173CC0, list_);
            continue;
        }
        // One list is called once for each of the two pulses, then the glow's own list.
        EXPECT_EQ(Calls(), (std::vector<u32>{GameWord(D_80093D58), GameWord(D_80093D58), GameWord(D_80093E60)}));
        EXPECT_EQ(Commands().back().w1, 0x10400u) << "fog and back faces again";
    }
}

}  // namespace
