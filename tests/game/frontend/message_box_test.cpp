// The message box on its screen: opening, lifetime, the looping call's
// sounds, and the draw's glow, colour and depth.
#include <cmath>
#include <tuple>

#include "tests/game/frontend/frontend_fixture.h"
#include "tests/support/sound_watch.h"

namespace {

using fetest::ChildChecks;
using fetest::OnFrontEnd;

constexpr s32 kPlain = 5, kLooping = 102;

// Finds the box's entry among the listed screens and returns its flags. 0x100 is added so that an
// entry whose flags are all 0 still differs from the 0 that means it is not listed.
u32 Flags() {
    for (s32 i = 0; i < func_800621B0(); ++i) {
        u32 flags = 0;
        if (func_800621C0(i, GameWord(&flags)) == GameWord(&D_800E4118)) return flags | 0x100;
    }
    return 0;
}
// A box that is closing may still be listed, but it no longer counts as showing.
bool Showing() { return Flags() != 0 && (Flags() & kScreenClosing) == 0; }

// The first three numbers are one colour and the last three another, both red first. The looping
// text moves between them, while the plain one stays at 10, 20, 30.
void Open(s32 text) { func_800DAC0C(text, 0, 10, 20, 30, 110, 120, 130); }

TEST(MessageBox, ASecondOpenKeepsTheFirst) {
    OnFrontEnd(fetest::HelpArchive(), [&](fekit::FrontEnd&) {
        ChildChecks check;
        Open(kPlain);
        fekit::Frame();
        func_800DAC0C(kLooping, 1, 1, 2, 3, 4, 5, 6);
        CHILD_CHECK_EQ(check, D_800E6E10, kPlain);
        CHILD_CHECK_EQ(check, D_800E6E20, 10);
        CHILD_CHECK_EQ(check, D_800E6E25, 130);
        CHILD_CHECK_EQ(check, func_800621B0(), 1);
        // One update has run, so the position is a single step of 0.006. A second open that
        // restarted the box would have put it back.
        CHILD_CHECK(check, std::fabs(D_800E6E14 - 0.006f) < 1e-6f);
        return check.Failures();
    });
}

TEST(MessageBox, APlainTextEndsAfterOnePassAndACloseRequestFadesIt) {
    struct Case {
        const char* name;
        // The request comes after update 1, so fading starts in update 2. Ten steps bring 254 down
        // to 14 by update 11, and the eleventh would go below 0.
        int closeAfter;  // updates before the close request; -1 none
        int lastShowing;  // the last update after which it still shows
    };
    const Case kCases[] = {
        {"one pass: 0.006 x 167 reaches 1", -1, 166},
        {"a close request: 254 down by 24, closed on the 11th", 1, 11},
    };
    OnFrontEnd(fetest::HelpArchive(), [&](fekit::FrontEnd& fe) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            fetest::Reset(fe);
            Open(kPlain);
            int last = 0;
            // 200 updates leave room past the 167 of a full pass, where 166 * 0.006 = 0.996 is
            // still short of 1.
            for (int update = 1; update <= 200; ++update) {
                fekit::Frame();
                if (update == c.closeAfter) func_800DAD08();
                if (Showing()) last = update;
            }
            CHILD_CHECK_EQ(check, last, c.lastShowing);
            // This asks more than Showing() being false, which a box still closing would also
            // satisfy.
            CHILD_CHECK_EQ(check, Flags(), 0);  // gone from the list
            CHILD_CHECK_EQ(check, soundwatch::Posts().size(), 0);
        }
        return check.Failures();
    });
}

TEST(MessageBox, TheLoopingCallSoundsTwicePerPassAndNeverEnds) {
    OnFrontEnd(fetest::HelpArchive(), [&](fekit::FrontEnd&) {
        ChildChecks check;
        Open(kLooping);
        std::vector<int> at;
        for (int update = 1; update <= 660; ++update) {
            const size_t had = soundwatch::Posts().size();
            fekit::Frame();
            // Records the update, not the number of posts, so two sounds in one update would count
            // once here. The loop over Posts() below checks every post.
            if (soundwatch::Posts().size() > had) at.push_back(update);
        }
        // The second copy's first pass through 0, then both copies every pass.
        CHILD_CHECK_EQ(check, at.size(), 7);
        // The second copy starts half a pass behind, at -0.5, and 84 * 0.006 = 0.504 is the first
        // step to carry it past 0.
        if (!at.empty()) CHILD_CHECK_EQ(check, at[0], 84);
        // Half a pass is 0.5 / 0.006 = 83.3 updates, so the gaps are 83 or 84. Seven sounds fit in
        // 660 updates, as the eighth would fall near 667.
        for (size_t i = 1; i < at.size(); ++i) CHILD_CHECK(check, at[i] - at[i - 1] == 83 || at[i] - at[i - 1] == 84);
        for (const auto& p : soundwatch::Posts()) {
            CHILD_CHECK(check, p.kind == "start");
            CHILD_CHECK_EQ(check, p.first, 14);
            CHILD_CHECK_EQ(check, p.volume, 40000);
            CHILD_CHECK_EQ(check, p.pan, 64);
            CHILD_CHECK_EQ(check, p.mix, 0);
            CHILD_CHECK(check, p.pitch == 1.2f);
        }
        CHILD_CHECK(check, Showing());
        return check.Failures();
    });
}

TEST(MessageBox, ThePassGlowsAtItsMiddleAndZoomsIn) {
    struct Case {
        const char* name;
        s32 text;
        float a, b;
        s32 alpha;
        // Per pass drawn: glow, colour (0xBBGGRR), depth.
        std::vector<std::tuple<u32, u32, float>> want;
    };
    // Glow rises to 255 at the middle and falls again, with fractions dropped: 0.125 gives 63 and
    // 0.75 gives 127. A copy whose position is negative is not drawn, so b = -0.5 leaves one
    // entry.
    const Case kCases[] = {
        {"plain at 0", kPlain, 0.0f, -0.5f, 255, {{0, 0x1E140A, 0.0f}}},
        {"plain at 0.125", kPlain, 0.125f, -0.5f, 255, {{63, 0x1E140A, -192.0f}}},
        {"plain at 0.5", kPlain, 0.5f, -0.5f, 255, {{255, 0x1E140A, -256.0f}}},
        {"plain at 0.75", kPlain, 0.75f, -0.5f, 255, {{127, 0x1E140A, -256.0f}}},
        {"plain fading", kPlain, 0.5f, -0.5f, 102, {{255, 0x1E140A, -256.0f}}},
        {"looping, one copy", kLooping, 0.5f, -0.5f, 255, {{255, 0x50463C, 102.4f}}},
        {"looping, both copies", kLooping, 0.75f, 0.25f, 255,
         {{127, 0x695F55, 358.4f}, {127, 0x493F35, -153.6f}}},
    };
    OnFrontEnd(fetest::HelpArchive(), [&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Open(c.text);
            // The positions and the fade are stored after Open, which sets its own, and the draw
            // is called directly, so no update moves them first.
            D_800E6E14 = c.a;
            D_800E6E18 = c.b;
            D_800E6E1C = c.alpha;
            zp2test::ClearWatchedCalls();
            func_800DAEC4(0, 0);
            const auto texts = zp2test::WatchedCalls("func_80066574");
            const auto slots = fetest::Calls({"EmitMatrixSlots"});
            CHILD_CHECK_EQ(check, texts.size(), c.want.size());
            CHILD_CHECK_EQ(check, slots.size(), c.want.size());
            std::vector<u32> env;
            std::vector<u32> matrices;
            for (const fetest::Cmd& cmd : fetest::Commands()) {
                // 0xFB000000 sets the environment colour and 0xDA380003 loads a modelview matrix
                // without a push. Each copy drawn adds one of both, in the order of want.
                if (cmd.w0 == 0xFB000000) env.push_back(cmd.w1);
                if (cmd.w0 == 0xDA380003) matrices.push_back(cmd.w1);
            }
            for (size_t i = 0; i < c.want.size() && i < texts.size() && i < matrices.size(); ++i) {
                const auto& [glow, colour, z] = c.want[i];
                const auto& args = texts[i].args;
                CHILD_CHECK(check, (std::vector<uint64_t>(args.begin() + 2, args.begin() + 8)) ==
                                       (std::vector<uint64_t>{0, 0, uint64_t(-4), 1, 240, 16}));
                // The text colour carries the glow unscaled in its top byte. The fade goes only
                // into the environment alpha: 255 * 102 / 255 = 102 for the fading case.
                CHILD_CHECK_EQ(check, uint32_t(args[8]), colour | glow << 24);
                CHILD_CHECK_EQ(check, env[i], glow * uint32_t(c.alpha) / 255);
                float m[16];
                func_80057A94(matrices[i], GameWord(m));
                // Elements 12 to 14 are the translation: 160, 120 is the middle of a 320 by 240
                // screen, and only the depth changes with the position.
                CHILD_CHECK(check, std::fabs(m[14] - z) < 0.01f);
                CHILD_CHECK(check, m[12] == 160.0f && m[13] == 120.0f);
            }
            // The next case opens a text of its own, and an open box keeps the text it has. This
            // store is the only step between the two.
            D_80092CB8 = 0;
        }
        return check.Failures();
    });
}

}  // namespace
