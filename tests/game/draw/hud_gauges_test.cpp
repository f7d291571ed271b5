// The HUD gauges: which palette entries each value lights, the blink of a low
// gauge, and the ring of palette copies a frame's views take in turn.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "tests/support/child_process.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

// The race-start palettes are not made here.
extern "C" u32 func_8004D4A8(s32) { return 0; }

namespace {

HudRect sRect;

// Both gauges on, their rings in test memory, lit colours 0x1000 + i, the
// palettes full of 0x7777 so a cleared entry shows.
struct Gauges {
    RacerState& racer = D_80170880[1];
    HudLayout& layout = *reinterpret_cast<HudLayout*>(D_80168F18);
    Gauges() {
        std::memset(&racer, 0, sizeof racer);
        std::memset(&layout, 0, sizeof layout);
        sRect = {22, 298, 16, 224, 138, 104};
        layout.rect = GameWord(&sRect);
        layout.rightGauge = layout.leftGauge = 1;
        D_80168FB8 = zp2test::TestWord(0x300000);
        D_80168FB4 = zp2test::TestWord(0x301000);
        for (u32 k = 0; k < 1024; ++k) GamePtr<u16>(D_80168FB8)[k] = GamePtr<u16>(D_80168FB4)[k] = 0x7777;
        for (u16 i = 0; i < 72; ++i) D_80158740[i] = D_801587D0[i] = u16(0x1000 + i);
        for (u16 i = 0; i < 81; ++i) D_80158690[i] = u16(0x2000 + i);
        D_80158A58 = 0;
        D_80091E74 = 0;
        D_80173CC0 = zp2test::TestWord(0x100000);
    }
    static u16* Right(u32 slot) { return GamePtr<u16>(D_80168FB8 + 512 * slot); }
    static u16* Left(u32 slot) { return GamePtr<u16>(D_80168FB4 + 512 * slot); }
    void Draw() { func_80105D88(GameWord(&racer)); }
};

// The entries from..to-1 that hold colour c (c < 0: the lit colour base + i).
bool Entries(const u16* p, s32 from, s32 to, s32 c, s32 base = 0) {
    for (s32 i = from; i < to; ++i)
        if (p[i] != (c >= 0 ? u16(c) : u16(base + i - from))) return false;
    return true;
}

TEST(HudGauges, TheRightGaugeLightsUpTo72Entries) {
    struct Case {
        f32 rev;
        bool flash;
        u32 frame;
        s32 lit;
        s32 colour;  // -1 the lit colours
    };
    const Case cases[] = {{100.0f, false, 0, 72, -1}, {120.0f, false, 0, 72, -1}, {50.0f, false, 0, 36, -1},
                          {0.0f, false, 0, 0, -1},     {10.0f, true, 0, 8, 0xFFFF}, {10.0f, true, 8, 8, 0xF801},
                          {0.0f, true, 0, 0, 0xFFFF}};
    auto r = zp2test::RunInChild([&cases] {
        for (const Case& c : cases) {
            Gauges g;
            g.layout.leftGauge = 0;
            g.racer.rev = c.rev;
            g.layout.gaugeFlash = c.flash;
            D_80091E74 = c.frame;
            g.Draw();
            const u16* p = Gauges::Right(0);
            CHILD_EXPECT(Entries(p, 128, 128 + c.lit, c.colour, 0x1000));
            CHILD_EXPECT(Entries(p, 128 + c.lit, 200, 0));
            CHILD_EXPECT(p[127] == 0x7777 && p[200] == 0x7777);
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudGauges, TheLeftGaugeBlinksLowAndFillsItsSecondScale) {
    auto r = zp2test::RunInChild([] {
        {
            Gauges g;
            g.racer.energy = 23.0f;  // 16.56 segments: the lowest 17 blink
            g.racer.gunEnergy = 100.0f;
            g.Draw();
            const u16* p = Gauges::Left(0);
            CHILD_EXPECT(Entries(p, 96, 113, 0xFFFF));
            CHILD_EXPECT(Entries(p, 113, 168, 0));
            CHILD_EXPECT(Entries(p, 168, 249, -1, 0x2000));
            CHILD_EXPECT(p[95] == 0x7777 && p[249] == 0x7777);
        }
        {
            Gauges g;
            g.racer.energy = 24.0f;  // 17.28: 17 lit
            g.Draw();
            const u16* p = Gauges::Left(0);
            CHILD_EXPECT(Entries(p, 96, 113, -1, 0x1000));
            CHILD_EXPECT(Entries(p, 113, 249, 0));
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudGauges, EachDrawnGaugeTakesTheNextCopyOfTheRing) {
    auto r = zp2test::RunInChild([] {
        Gauges g;
        g.racer.rev = 100.0f;
        g.Draw();
        CHILD_EXPECT_EQ(D_80158A58, 1);
        // The list names copy 0 of both rings, then draws the two pictures.
        std::vector<u32> palettes, pictures;
        for (const auto& c : zp2test::TraceList(zp2test::TestWord(0x100000)).commands) {
            if (c.w0 == 0xFD100000u) palettes.push_back(c.w1);
            if ((c.w0 >> 24) == 0xFD && c.w0 != 0xFD100000u) pictures.push_back(c.w1);
        }
        CHILD_EXPECT(palettes == (std::vector<u32>{D_80168FB8, D_80168FB4}));
        CHILD_EXPECT_EQ(pictures.front(), GameWord(D_80156640));
        CHILD_EXPECT_EQ(pictures.back() >= GameWord(D_80155260), true);
        g.Draw();
        CHILD_EXPECT_EQ(D_80158A58, 2);
        CHILD_EXPECT(Entries(Gauges::Right(1), 128, 200, -1, 0x1000));
        // Without a gauge the ring stays.
        g.layout.rightGauge = g.layout.leftGauge = 0;
        g.Draw();
        CHILD_EXPECT_EQ(D_80158A58, 2);
        // A slot word run past the ring is taken modulo 4.
        g.layout.rightGauge = 1;
        D_80158A58 = 9;
        g.Draw();
        CHILD_EXPECT(Entries(Gauges::Right(1), 128, 200, -1, 0x1000));
        CHILD_EXPECT_EQ(D_80158A58, 2);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
