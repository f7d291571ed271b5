// Scene dressing through the pass: the shaking and rescaled matrices put
// back, the backdrop's fade, the elements that need their asset slot, the
// image overlays, the spinning and circling elements, the glows and the
// caption.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "port/ultra/mtx.h"
#include "tests/game/draw/scene_pass_fixture.h"

using namespace scenetest;
using zp2test::ChildChecks;
using zp2test::DlCommand;

namespace {

// The state set straight after the model matrix. Own insists on exactly these four commands before
// it returns the rest, so a change to the common state makes its callers see the 0xBAD marker.
const std::vector<DlCommand> kCommon = {
    {0xE7000000, 0}, {0xD9FFFFFF, 0x00020000}, {0xE200001C, 0xC8103078}, {0xFC127FFF, 0xFFFFF238}};

// What the element drew after its model matrix and the common state.
std::vector<DlCommand> Own(const std::vector<DlCommand>& cmds) {
    // Finds the first model matrix load. If there is none, at ends up equal to the size and the
    // length check below returns the marker.
    size_t at = 0;
    while (at < cmds.size() && cmds[at].w0 != kLoadModel) ++at;
    // Must come before the comparison, whose iterators would otherwise run past the end. The 0xBAD
    // pair keeps "not found" apart from an empty result, which means that the matrix and common
    // state were there and nothing followed.
    if (at + 1 + kCommon.size() > cmds.size()) return {{0xBAD, 0xBAD}};
    if (std::vector<DlCommand>(cmds.begin() + long(at) + 1, cmds.begin() + long(at + 1 + kCommon.size())) != kCommon)
        return {{0xBAD, 0xBAD}};
    return {cmds.begin() + long(at + 1 + kCommon.size()), cmds.end()};
}

// Length of the first three components of a row, which for a rotation with a uniform scale is that
// scale.
f32 RowLength(const Float4& m, int r) {
    return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
}

// Writes a table of recognisable list addresses: entry 8 is 0xC0DE08. A drawn list therefore shows
// which index was used.
u32 Lists(u32 offset, u32 count) {
    const u32 t = zp2test::TestWord(offset);
    for (u32 i = 0; i < count; ++i) GamePtr<u32>(t)[i] = 0xC0DE00 + i;
    return t;
}

}  // namespace

// Element 36 shakes its position and element 37 its direction and up vectors. Both are changed in
// the channel for the time of the draw and must be back afterwards, or the offsets would add up
// from pass to pass.
TEST(SceneDressing, ShakingElementsMoveWithTheScaleAndArePutBack) {
    struct Case {
        s32 element;
        f32 scale;
        s32 roll;
        f32 moved;  // per position component
    };
    // At a distance of 2 from scale 1 the offsets fit (roll - 128) * 0.02: roll 0 gives -2.56 and
    // roll 255 gives 2.54. Scale -1 is also 2 away and moves the same way as scale 3, so the sign
    // of the distance doesn't count. At scale 1 there is no movement.
    const std::vector<Case> cases = {{36, 1.0f, 0, 0.0f}, {36, 3.0f, 0, -2.56f}, {36, 3.0f, 255, 2.54f},
                                     {36, -1.0f, 0, -2.56f}, {37, 3.0f, 0, 0.0f}};
    InChild([&](ChildChecks& check) {
        for (const Case& c : cases) {
            check.Case("element " + std::to_string(c.element) + " at " + std::to_string(c.scale) + ", roll " +
                       std::to_string(c.roll));
            Fresh();
            // Six equal rolls cover the larger need, that of element 37.
            zp2test::gRolls.assign(6, c.roll);
            SceneChannel& e = Add(c.element);
            e.scale = c.scale;
            e.pos[0] = 10.0f, e.pos[1] = 20.0f, e.pos[2] = 30.0f;
            Pass();
            // One roll per shaken component: three for a position, six for two vectors. Element 36
            // takes its three even at scale 1, where the offset comes out as 0.
            CHILD_CHECK_EQ(check, zp2test::gRanges.size(), c.element == 36 ? 3u : 6u);
            const Float4 m = Fixed(D_8017C7F0);
            // With the default vectors x and z come out negated and y does not. For position (10,
            // 20, 30) moved by -2.56 the row is (-7.44, 17.44, -27.44).
            CHILD_CHECK_NEAR(check, m.m[3][0], -(10.0f + c.moved), 2e-3f);
            CHILD_CHECK_NEAR(check, m.m[3][1], 20.0f + c.moved, 2e-3f);
            CHILD_CHECK_NEAR(check, m.m[3][2], -(30.0f + c.moved), 2e-3f);
            if (c.element == 37) {
                // The vectors moved by 2.56 each: the direction row leans off (0, 0, 1).
                CHILD_CHECK_NEAR(check, m.m[2][0], -2.56f, 2e-3f);
                // The direction is not brought back to unit length: its z is 1 - 2.56 = -1.56.
                CHILD_CHECK_NEAR(check, m.m[2][2], 1.0f - 2.56f, 2e-3f);
            } else {
                // The scale drives the shake and does not reach the matrix, so the row has length
                // 1 even at scale 3.
                CHILD_CHECK_NEAR(check, RowLength(m, 0), 1.0f, 1e-3f);
            }
            // Compared exactly, not within a tolerance: taking an offset off again in floating
            // point could leave a small rest, which would show here.
            CHILD_CHECK(check, e.scale == c.scale && e.pos[0] == 10.0f && e.pos[1] == 20.0f && e.pos[2] == 30.0f);
            CHILD_CHECK(check, e.dir[0] == 0.0f && e.dir[2] == 1.0f && e.up[1] == 1.0f && e.up[0] == 0.0f);
            // Element 36 is the exhaust emitter at its own place, loaded or not.
            CHILD_CHECK_EQ(check, D_8018D644, c.element == 36 ? Word(e) : 0u);
            // The emitter gets the position before the shake, so the exhaust doesn't jump along
            // with the element.
            if (c.element == 36) CHILD_CHECK(check, D_8018D648[0] == 10.0f && D_8018D648[2] == 30.0f);
        }
        // Culled in world mode: everything put back all the same.
        for (s32 element : {36, 37, 43, 62}) {
            // The change to the channel happens around the culling test, so the early way out has
            // to restore it too. Elements 43 and 62 are included because their matrices don't use
            // the channel's own scale.
            check.Case("culled element " + std::to_string(element));
            Fresh();
            D_800B3328 = 1;
            D_8018D640 = 1.0f;
            zp2test::gRolls.assign(6, 0);
            SceneChannel& e = Add(element);
            e.scale = 3.0f;
            e.pos[0] = 10.0f;
            const auto cmds = Pass();
            CHILD_CHECK(check, cmds.empty());
            CHILD_CHECK(check, e.scale == 3.0f && e.pos[0] == 10.0f && e.pos[1] == 0.0f && e.pos[2] == 0.0f);
            CHILD_CHECK(check, e.dir[2] == 1.0f && e.dir[0] == 0.0f && e.up[1] == 1.0f && e.up[2] == 0.0f);
            // A culled element 36 does not register itself as the emitter, unlike one that is
            // drawn without its model.
            CHILD_CHECK_EQ(check, D_8018D644, 0u);
        }
    });
}

// For some elements the channel's scale means something else, such as a fade, and must stay out of
// the matrix. Those come out at 1, element 62 at a fixed 0.035, and the others at the channel's 2.
TEST(SceneDressing, MatrixScaleByElement) {
    struct Case {
        s32 element;
        f32 row;  // the model matrix's row length at channel scale 2
    };
    const std::vector<Case> cases = {{35, 2.0f}, {43, 1.0f}, {50, 1.0f}, {54, 1.0f},   {59, 1.0f},
                                     {62, 0.035f}, {61, 2.0f}, {55, 2.0f}, {65, 2.0f}, {66, 2.0f}};
    InChild([&](ChildChecks& check) {
        for (const Case& c : cases) {
            check.Case("element " + std::to_string(c.element));
            Fresh();
            SceneChannel& e = Add(c.element);
            e.scale = 2.0f;
            const auto cmds = Pass();
            // The tolerance is tight because 0.035 is small; 2e-4 is still well under one percent
            // of it.
            CHILD_CHECK_NEAR(check, RowLength(Fixed(D_8017C7F0), 1), c.row, 2e-4f);
            // The channel itself must still hold 2 after the pass, whatever scale went into the
            // matrix.
            CHILD_CHECK_EQ(check, e.scale, 2.0f);
            // Any result but the marker will do: the model matrix and the common state must be
            // there for each of these elements.
            CHILD_CHECK(check, (Own(cmds) != std::vector<DlCommand>{{0xBAD, 0xBAD}}));
        }
        for (s32 element : {65, 66}) {
            check.Case("element " + std::to_string(element) + " draws nothing of its own");
            Fresh();
            Add(element);
            // Empty here means the matrix and common state were written and nothing came after
            // them; without them Own would return its marker.
            CHILD_CHECK(check, Own(Pass()).empty());
        }
    });
}

TEST(SceneDressing, BackdropFadesInWithTheScale) {
    struct Case {
        s32 element;
        f32 scale;
        bool loaded;
        s32 frame;
        u32 alpha;
        bool drawn;
    };
    // Alpha 1 at scale 1.005 is set but not drawn, while alpha 12 at 1.05 is, so the list is held
    // back until the fade is a little above zero. The two rows at frames 100 and 120 sit on either
    // side of a change in element 43.
    const std::vector<Case> cases = {
        {43, 1.0f, true, 0, 0, false},     {47, 1.0f, true, 0, 0, false},  {47, 1.005f, true, 0, 1, false},
        {47, 1.5f, false, 0, 127, false},  {47, 1.5f, true, 0, 127, true}, {50, 3.0f, true, 0, 255, true},
        {43, 1.5f, true, 100, 127, true},  {43, 1.5f, true, 120, 127, true}, {44, 0.5f, true, 0, 0, false},
        {48, 1.05f, true, 0, 12, true},
    };
    InChild([&](ChildChecks& check) {
        for (const Case& c : cases) {
            check.Case("element " + std::to_string(c.element) + " at " + std::to_string(c.scale) + ", frame " +
                       std::to_string(c.frame));
            Fresh();
            Scene().frame = c.frame;
            // Nine entries: one for each of the elements 43 to 50, and a last one that element 43
            // draws in addition.
            if (c.loaded) D_8018D6C8 = Lists(0x5D000, 9);
            SceneChannel& e = Add(c.element);
            e.scale = c.scale;
            const auto own = Own(Pass());
            // These three are written even when nothing is drawn, whether for a low alpha or an
            // empty slot.
            std::vector<DlCommand> want = {{0xE7000000, 0}, {0xFC127E0C, 0xFFFFF3F8}, {0xFB000000, c.alpha}};
            if (c.drawn) {
                // Element 43 draws entry 8 before its own entry 0, with a look-at pair whose
                // halves are 16 bytes apart.
                if (c.element == 43) {
                    const u32 look = GameWord(D_8017C1B0);
                    want.push_back({0xDC08000A, look});
                    want.push_back({0xDC08030A, look + 16});
                    // Before frame 120 two more commands precede the extra list; from 120 on they
                    // are left out, while the closing 0x00200000 setting stays.
                    if (c.frame < 120) {
                        want.push_back({0xE2001D00, 4});
                        want.push_back({0xEE000000, 0x00300000});
                    }
                    want.push_back({0xDE000000, 0xC0DE08});
                    want.push_back({0xE7000000, 0});
                    want.push_back({0xEE000000, 0x00200000});
                }
                // The index is the element less 43, so element 47 draws 0xC0DE04.
                want.push_back({0xDE000000, 0xC0DE00 + u32(c.element - 43)});
                want.push_back({0xE2001D00, 0});
                want.push_back({0xE7000000, 0});
            }
            CHILD_CHECK(check, own == want);
        }
    });
}

// An empty slot has to end the draw before the first command of the element's own, since the
// address in it would otherwise go into the display list or be read.
TEST(SceneDressing, ElementsNeedingTheirSlotDrawNothingWithoutIt) {
    struct Case {
        s32 element;
        u32* slot;
    };
    // Elements 56, 57, 58, 63 and 64 share D_8018D708, while element 51 has D_8018D700 to itself.
    const std::vector<Case> cases = {{35, &D_8018D6B4}, {51, &D_8018D700}, {55, &D_8018D6CC}, {56, &D_8018D708},
                                     {57, &D_8018D708}, {58, &D_8018D708}, {63, &D_8018D708}, {64, &D_8018D708},
                                     {59, &D_8018D6D0}, {60, &D_8018D6D4}};
    InChild([&](ChildChecks& check) {
        for (const Case& c : cases) {
            for (bool loaded : {false, true}) {
                check.Case("element " + std::to_string(c.element) + (loaded ? " loaded" : " empty"));
                Fresh();
                // Gives the caption of element 55 some text, so its loaded case goes through the
                // text drawing as well.
                D_800E6990[0] = 'A';
                if (loaded) *c.slot = zp2test::TestWord(0x50000);
                // Scale 1.5 keeps the elements that fade with their scale visible.
                Add(c.element).scale = 1.5f;
                const auto own = Own(Pass());
                CHILD_CHECK_EQ(check, own.empty(), !loaded);
                // What was drawn has to end with this command, so that the next element starts
                // from a finished state.
                CHILD_CHECK(check, !loaded || (!own.empty() && own.back().w0 == 0xE7000000));
                // D_8017C114 counts the look-ats used; among these elements only 60 takes one, and
                // not when its slot is empty.
                CHILD_CHECK_EQ(check, D_8017C114, loaded && c.element == 60 ? 1 : 0);
            }
        }
    });
}

// At scale 1.5 the alpha is 0.5 * 255 cut to 127, the 0x7F at the end of the colour. Element 51 is
// the exception and keeps 0xFF at this scale.
TEST(SceneDressing, ImageOverlaysDrawTheirImageWithTheScaleAsAlpha) {
    struct Case {
        s32 element;
        s32 image, x, y;
        u32 depth, colour, c0, c1;
    };
    // The image numbers run against the element order: 56 draws image 4 and 64 draws image 0.
    // Those five share one row at y 336 and differ in x.
    const std::vector<Case> cases = {
        {51, 0, 560, 400, 0x7000, 0x686868FF, 0xFC119623, 0xFF2FFFFF},
        {56, 4, 792, 336, 0xFE00, 0xFFFFFF7F, 0xFC157E2A, 0xFFFFF3F9},
        {57, 3, 676, 336, 0xFE00, 0xFFFFFF7F, 0xFC157E2A, 0xFFFFF3F9},
        {58, 2, 544, 336, 0xFE00, 0xFFFFFF7F, 0xFC157E2A, 0xFFFFF3F9},
        {63, 1, 424, 336, 0xFE00, 0xFFFFFF7F, 0xFC157E2A, 0xFFFFF3F9},
        {64, 0, 72, 336, 0xFE00, 0xFFFFFF7F, 0xFC157E2A, 0xFFFFF3F9},
    };
    InChild([&](ChildChecks& check) {
        for (const Case& c : cases) {
            check.Case("element " + std::to_string(c.element));
            Fresh();
            const u32 bank = zp2test::TestWord(0x50000);
            // Both slots point at the same bank, so the expected bank address holds for element 51
            // as well as for the rest.
            D_8018D700 = D_8018D708 = bank;
            Add(c.element).scale = 1.5f;
            const auto own = Own(Pass());
            // The pairs with a zero first word carry just a number. Their places pin the order of
            // the calls between the state commands: 0x54 near the start, then 0x56 and 0x55 after
            // the colour.
            const std::vector<DlCommand> want = {
                {0xD9FCF9FF, 0},          {0xD7000002, 0xFFFFFFFF}, {0, 0x54},
                {0xE2001D00, 4},          {0xEE000000, c.depth << 16}, {0xE200001C, 0x00553078},
                {c.c0, c.c1},             {0xFA000000, c.colour},   {0, 0x56},
                {0, 0x55},                {0xE3000A01, 0x00100000}, {0xE2001D00, 0},
                {0xD9FFFFFF, 0x00030400}, {0xD7000002, 0x80008000}, {0xE7000000, 0}};
            CHILD_CHECK(check, own == want);
            const auto image = zp2test::WatchedCalls("func_80074E6C");
            CHILD_CHECK_EQ(check, image.size(), 1u);
            if (image.empty()) continue;
            // The image call gets the address of the display list pointer, not its value, because
            // it moves the pointer on as it writes.
            const std::vector<u64> args = {GameWord(&D_80173CC0), bank, u64(c.image), u64(c.x), u64(c.y), 0x10000};
            CHILD_CHECK(check, image[0].args == args);
        }
    });
}

// The speed is params[3] read as a signed byte in which 255 means standing still: up to 127 it is
// taken as it is, from 128 on 255 is taken off, so 200 gives -55 and 128 gives -127.
TEST(SceneDressing, SpinningElementTurnsWithItsSignedSpeed) {
    struct Case {
        u8 p3;
        f32 roll;
        bool drawn;
        f32 a;  // at scene frame 16
    };
    // The angle is speed * frame / 16, so at frame 16 it equals the speed in degrees. The last two
    // rows show that a roll of 0 or less stops the draw before any matrix is made.
    const std::vector<Case> cases = {{255, 10.0f, true, 0.0f},   {200, 10.0f, true, -55.0f}, {128, 10.0f, true, -127.0f},
                                     {127, 10.0f, true, 127.0f}, {100, 0.0f, false, 0.0f},  {100, -5.0f, false, 0.0f}};
    InChild([&](ChildChecks& check) {
        for (const Case& c : cases) {
            check.Case("p3 " + std::to_string(c.p3) + ", roll " + std::to_string(c.roll));
            Fresh();
            Scene().frame = 16;
            D_8018D6DC = 0xD1D100;
            SceneChannel& e = Add(61);
            e.params[0] = 1, e.params[1] = 2, e.params[2] = 3, e.params[3] = c.p3;
            e.roll = c.roll;
            const auto own = Own(Pass());
            const auto turns = zp2test::WatchedCalls("func_8007B4B4");
            CHILD_CHECK_EQ(check, turns.size(), c.drawn ? 1u : 0u);
            if (!c.drawn) {
                CHILD_CHECK(check, own.empty());
                continue;
            }
            // Guards the indexing below; the count check above has already reported the failure.
            if (turns.empty()) continue;
            CHILD_CHECK_NEAR(check, F(turns[0].args[1]), c.a, 1e-4f);
            // The other two angles are fixed fractions of the first: for -55 they are 6.875 and
            // -3.4375.
            CHILD_CHECK_NEAR(check, F(turns[0].args[2]), -c.a * 0.125f, 1e-4f);
            CHILD_CHECK_NEAR(check, F(turns[0].args[3]), c.a * 0.0625f, 1e-4f);
            // The spin matrix is written 128 bytes past the model matrix, which stays at the start
            // of the buffer.
            const u32 slot = D_8017C7F0 + 128;
            // The colour 0x0102030A is params 0 to 2 followed by the roll of 10, which serves as
            // the alpha. The list is followed by the last two commands of kCommon, which put the
            // common state back for later elements.
            const std::vector<DlCommand> want = {
                {0xDA380001, slot},       {0xE200001C, 0x0C184DD8}, {0xFCFFB3FF, 0xFFFDFE38},
                {0xFA000000, 0x0102030A}, {0xDE000000, 0xD1D100},   {0xE200001C, 0xC8103078},
                {0xFC127FFF, 0xFFFFF238}, {0xE7000000, 0}};
            CHILD_CHECK(check, own == want);
        }
    });
}

// Calls the two draw functions directly, outside the pass, so the roll check has to be in the
// functions themselves and not in their caller.
TEST(SceneDressing, SpinningAndCirclingEntryPointsDrawNothingWithoutRoll) {
    InChild([](ChildChecks& check) {
        for (f32 roll : {0.0f, -1.0f}) {
            check.Case("roll " + std::to_string(roll));
            Fresh();
            // Both slots are filled so that an empty slot can't be the reason for drawing nothing.
            D_8018D6DC = D_8018D6D8 = 0xD1D100;
            SceneChannel& e = Add(61);
            e.roll = roll;
            // Remembers the write position; After then returns what was added from there on.
            const u32 start = D_80173CC0;
            func_800A3658(Word(e));
            e.element = 62;
            func_800A38D8(Word(e));
            CHILD_CHECK(check, After(start).empty());
            // Nothing may be counted here either; the caption test below expects D_8017C118 to be
            // 1 after an element that does draw with a matrix.
            CHILD_CHECK_EQ(check, D_8017C118, 0);
        }
    });
}

// Follows the race frame counter and not the scene frame: minus 5 degrees a frame about the last
// axis, so frame 3 gives -15.
TEST(SceneDressing, TurningModelRotatesWithTheRaceFrames) {
    InChild([](ChildChecks& check) {
        for (u32 frame : {0u, 3u, 100u}) {
            check.Case("race frame " + std::to_string(frame));
            Fresh();
            D_80091E74 = frame;
            D_8018D6D4 = 0xD4D400;
            Add(60);
            const auto own = Own(Pass());
            const auto turns = zp2test::WatchedCalls("func_8007B4B4");
            CHILD_CHECK_EQ(check, turns.size(), 1u);
            if (turns.empty()) continue;
            CHILD_CHECK(check, F(turns[0].args[1]) == 0.0f && F(turns[0].args[2]) == 0.0f);
            // Frame 100 gives -500, so the angle is passed on without being wrapped into one turn.
            CHILD_CHECK_EQ(check, F(turns[0].args[3]), f32(frame) * -5.0f);
            CHILD_CHECK(check, Has(own, 0xDA380001, D_8017C7F0 + 128) && Has(own, 0xDE000000, 0xD4D400));
        }
    });
}

// The circling element faces along a direction made from its place on the circle, and the scale
// pushes the x of that direction away from it: 1.5 takes off 0.5 and 0.25 adds 0.75.
TEST(SceneDressing, CirclingElementLeansWithItsScale) {
    InChild([](ChildChecks& check) {
        for (f32 scale : {1.0f, 1.5f, 0.25f}) {
            check.Case("scale " + std::to_string(scale));
            Fresh();
            Scene().frame = 9;
            SceneChannel& e = Add(62);
            e.params[3] = 100;
            e.roll = 1.0f;
            e.scale = scale;
            Pass();
            // Params 100 at frame 9 gives 100 * 9 / 16 = 56.25 degrees; the factor turns that into
            // radians.
            const f32 r = 56.25f * 0.017453292f;
            alignas(16) f32 want[4][4];
            // The expected rotation is built by the game's own look function from the direction
            // and an up vector of (0, 1, 0).
            func_80058294(GameWord(want), std::sin(r) * 0.5f - (scale - 1.0f), std::cos(r) * 0.5f, 1.0f, 0.0f, 1.0f,
                          0.0f);
            const Float4 m = Fixed(D_8017C7F0 + 128);
            // Compares the rotation part alone; the translation row is left to the next test.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) CHILD_CHECK_NEAR(check, m.m[i][j], want[i][j], 1e-3f);
        }
    });
}

// Uses the same angle rule as the spinning element. Angle 0 is at (0, 2048), since x follows the
// sine and y the cosine, and z stays 0. Speed byte 200 at frame 16 goes the other way, to -55
// degrees.
TEST(SceneDressing, CirclingElementGoesRoundARadiusOf2048) {
    struct Case {
        s32 frame;
        u8 p3;
        f32 degrees;
    };
    const std::vector<Case> cases = {{0, 100, 0.0f}, {9, 100, 56.25f}, {16, 200, -55.0f}, {16, 255, 0.0f}};
    InChild([&](ChildChecks& check) {
        for (const Case& c : cases) {
            check.Case("frame " + std::to_string(c.frame) + ", p3 " + std::to_string(c.p3));
            Fresh();
            Scene().frame = c.frame;
            D_8018D6D8 = 0xD2D200;
            SceneChannel& e = Add(62);
            e.params[0] = 9, e.params[1] = 8, e.params[2] = 7, e.params[3] = c.p3;
            // A roll above 255 shows how the alpha is made: 300 is 0x12C and just its low byte
            // 0x2C reaches the colour, with no clamping.
            e.roll = 300.0f;
            e.scale = 1.0f;
            const auto own = Own(Pass());
            const f32 r = c.degrees * 0.017453292f;
            const Float4 m = Fixed(D_8017C7F0 + 128);
            CHILD_CHECK_NEAR(check, m.m[3][0], std::sin(r) * 2048.0f, 0.05f);
            CHILD_CHECK_NEAR(check, m.m[3][1], std::cos(r) * 2048.0f, 0.05f);
            CHILD_CHECK_NEAR(check, m.m[3][2], 0.0f, 1e-3f);
            // The matrix has to be loaded before anything else the element draws, or its list
            // would be placed by the model matrix.
            CHILD_CHECK(check, own.size() >= 5 && own[0].w0 == 0xDA380001 && own[0].w1 == D_8017C7F0 + 128);
            CHILD_CHECK(check, Has(own, 0xFB000000, 0x0908072C));
            CHILD_CHECK(check, Has(own, 0xDE000000, 0xD2D200));
        }
    });
}

// t is 2 * (frame - 465) held to 0..255, and the grey is 128 + t / 2. Frame 500 gives t 70 and
// grey 163; frame 593 would give 256 and is held at 255.
TEST(SceneDressing, CaptionGreyRisesAfterFrame465) {
    struct Case {
        s32 frame;
        u32 t, grey;
    };
    const std::vector<Case> cases = {{0, 0, 128},    {465, 0, 128},   {466, 2, 129},  {500, 70, 163},
                                     {592, 254, 255}, {593, 255, 255}, {5000, 255, 255}};
    InChild([&](ChildChecks& check) {
        for (const Case& c : cases) {
            check.Case("frame " + std::to_string(c.frame));
            Fresh();
            Scene().frame = c.frame;
            D_8018D6CC = 0xCA0000;
            // One character is enough to make the caption count as present; the last case below
            // leaves the text empty.
            D_800E6990[0] = 'Z';
            Add(55);
            const auto own = Own(Pass());
            const auto text = zp2test::WatchedCalls("func_80066574");
            CHILD_CHECK_EQ(check, text.size(), 1u);
            if (text.empty()) continue;
            // Repeats the grey in the three colour bytes under a full alpha: 163 gives 0xFFA3A3A3.
            const u32 colour = 0xFF000000u | c.grey * 0x010101u;
            // The text call gets the risen colour, the plain grey 128 and t. The -64 is compared
            // as a 32-bit word extended with zeros, unlike the negative positions of element 54's
            // quad, which are extended with their sign.
            const std::vector<u64> args = {GameWord(&D_80173CC0),
                                           GameWord(D_800968C8) + 356,
                                           0,
                                           16,
                                           colour,
                                           0xFF808080u,
                                           c.t,
                                           0,
                                           u32(-64),
                                           1,
                                           240,
                                           GameWord(D_800E6990)};
            CHILD_CHECK(check, text[0].args == args);
            const auto quads = zp2test::WatchedCalls("func_80060960");
            CHILD_CHECK_EQ(check, quads.size(), 4u);
            for (const auto& q : quads) {
                // A left quad begins at -96 and is 96 wide, so it ends in the middle at 0. The
                // corner colours of the right ones are in the mirrored order, which makes the two
                // halves fade in opposite directions.
                const bool left = s32(q.args[1]) == -96;
                CHILD_CHECK(check, q.args[3] == 96 && q.args[4] == 2);
                const std::vector<u64> corners(q.args.begin() + 8, q.args.end());
                const std::vector<u64> want = left ? std::vector<u64>{0x00906050, colour, colour, 0x00906050}
                                                   : std::vector<u64>{colour, 0x00906050, 0x00906050, colour};
                CHILD_CHECK(check, corners == want);
            }
            CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_8006114C").size(), 1u);
            // The text block inside the turned and shrunk placement.
            const std::vector<u32> marks = Markers(own);
            CHILD_CHECK(check, (marks == std::vector<u32>{0x51, 0x53, 0x50, 0x52}));
            // The model's list comes first, so the caption is drawn after it.
            CHILD_CHECK(check, own.size() >= 3 && own[0].w0 == 0xDE000000 && own[0].w1 == 0xCA0000);
            CHILD_CHECK(check, Has(own, 0xDA380001, D_8017C7F0 + 128));
        }
        check.Case("no caption text");
        Fresh();
        D_8018D6CC = 0xCA0000;
        Add(55);
        const auto own = Own(Pass());
        // Without text the model is still drawn and closed off, while the text call and its
        // markers are missing.
        CHILD_CHECK(check, zp2test::WatchedCalls("func_80066574").empty());
        CHILD_CHECK(check, Markers(own).empty());
        // Drawing the model without a caption still counts one.
        CHILD_CHECK_EQ(check, D_8017C118, 1);
        CHILD_CHECK(check, !own.empty() && own[0].w1 == 0xCA0000 && own.back().w0 == 0xE7000000);
    });
}

// The glows don't depend on the model's slot: their number is the same with the slot empty, and
// just the list command is missing.
TEST(SceneDressing, GlowsOfTheExtrasFollowTheirModels) {
    struct Case {
        s32 element;
        size_t glows;
        f32 size;
        u32 colour[4];
        f32 first[3];
    };
    // For elements with several glows only the first is checked by position, size and colour; the
    // others are covered by the count.
    const std::vector<Case> cases = {
        {40, 4, 7.0f, {0, 64, 255, 192}, {221.675f, -520.677f, -299.202f}},
        {41, 1, 16.0f, {255, 128, 0, 224}, {5.018f, 3.601f, 1650.21f}},
        {52, 2, 10.0f, {0, 100, 200, 192}, {232.154f, -101.859f, 947.756f}},
        {53, 1, 32.0f, {0, 0, 255, 192}, {8.865f, -61.236f, 1757.831f}},
    };
    InChild([&](ChildChecks& check) {
        for (const Case& c : cases) {
            for (bool loaded : {false, true}) {
                check.Case("element " + std::to_string(c.element) + (loaded ? " loaded" : " empty"));
                Fresh();
                // All four slots get the same address, so this shows that a list is drawn, not
                // which slot it came from.
                if (loaded) D_8018D6E8 = D_8018D6EC = D_8018D6F0 = D_8018D6F4 = 0xE1E100;
                SceneChannel& e = Add(c.element);
                const auto own = Own(Pass());
                const auto glows = zp2test::WatchedCalls("func_800A2764");
                CHILD_CHECK_EQ(check, glows.size(), c.glows);
                CHILD_CHECK_EQ(check, CountOf(own, 0xDE000000), loaded ? 1u : 0u);
                if (glows.empty()) continue;
                const auto& g = glows[0].args;
                // The positions are compared as encoded arguments, so they must match exactly and
                // not just nearly.
                for (int i = 0; i < 3; ++i) CHILD_CHECK_EQ(check, g[i], zp2test::FloatArg(c.first[i]));
                CHILD_CHECK_EQ(check, g[3], zp2test::FloatArg(c.size));
                // The channel goes along with the call, after the position and size.
                CHILD_CHECK_EQ(check, g[4], Word(e));
                for (int i = 0; i < 4; ++i) CHILD_CHECK_EQ(check, g[5 + i], c.colour[i]);
                CHILD_CHECK(check, own.back().w0 == 0xE7000000);
            }
        }
    });
}

// The model is drawn in two parts, D_8018D6C0 and then D_8018D6C4, with the environment colour
// taken from the four params as 0x11223344 set between them.
TEST(SceneDressing, ReflectiveModelDrawsBothListsWithTheEnvironmentColour) {
    InChild([](ChildChecks& check) {
        for (s32 lookAts : {0, 25}) {
            check.Case(lookAts == 0 ? "with a look-at" : "look-ats used up");
            Fresh();
            // At 25 there is no look-at left to hand out. The element must then leave out the pair
            // of commands and still draw the rest unchanged.
            D_8017C114 = lookAts;
            D_8018D6C0 = 0xA1A100;
            D_8018D6C4 = 0xA2A200;
            SceneChannel& e = Add(38);
            e.params[0] = 0x11, e.params[1] = 0x22, e.params[2] = 0x33, e.params[3] = 0x44;
            const auto own = Own(Pass());
            std::vector<DlCommand> want;
            if (lookAts == 0) {
                const u32 look = GameWord(D_8017C1B0);
                want = {{0xDC08000A, look}, {0xDC08030A, look + 16}};
            }
            const std::vector<DlCommand> rest = {
                {0xDE000000, 0xA1A100},   {0xE7000000, 0},          {0xE200001C, 0xC81049D8},
                {0xFC527FFF, 0xFFFFFA38}, {0xFB000000, 0x11223344}, {0xDE000000, 0xA2A200},
                {0xE7000000, 0},          {0xE200001C, 0xC8103078}, {0xFC127FFF, 0xFFFFF238},
                {0xE7000000, 0}};
            want.insert(want.end(), rest.begin(), rest.end());
            CHILD_CHECK(check, own == want);
        }
        // The camera at (0, 0, 50) looking along +z; the element at the eye
        // looks from the eye less the camera's target, elsewhere from the eye.
        struct At {
            // With the element at the eye, looking from (0, 0, 50) to (0, 0, 50) would have no
            // direction. The camera's target is at z 51, so the eye less the target gives (0, 0,
            // -1) to look from instead.
            const char* name;
            f32 z, eye[3];
        };
        for (const At& c : {At{"at the eye", 50.0f, {0.0f, 0.0f, -1.0f}}, At{"in front", 20.0f, {0.0f, 0.0f, 50.0f}}}) {
            check.Case(std::string("reflection of an element ") + c.name);
            Fresh();
            D_8018D6C0 = 0xA1A100;
            // Places the camera's element at z 50 first; the reflective one is added after it.
            Add(1).pos[2] = 50.0f;
            Add(38).pos[2] = c.z;
            Pass();
            alignas(16) u32 m[16];
            alignas(16) u8 want[32];
            // Makes the expected pair with the library's own function, looking from the chosen eye
            // to the element with y up. The matrix in m is a by-product and is not compared.
            func_8007A6D8(m, want, c.eye[0], c.eye[1], c.eye[2], 0.0f, 0.0f, c.z, 0.0f, 1.0f, 0.0f);
            // The 32 bytes are both halves of the pair, the same two addresses 16 apart that the
            // commands above refer to.
            CHILD_CHECK(check, std::memcmp(GamePtr<u8>(GameWord(D_8017C1B0)), want, 32) == 0);
        }
    });
}

// Element 54 is a band whose scale is its alpha; element 59 uses the scale to scroll one of its
// two textures.
TEST(SceneDressing, BandAndScrollingTexturesOfElements54And59) {
    InChild([](ChildChecks& check) {
        for (f32 scale : {0.005f, 0.05f, 0.5f}) {
            for (bool loaded : {false, true}) {
                check.Case("54 at " + std::to_string(scale) + (loaded ? " loaded" : " empty"));
                Fresh();
                if (loaded) D_8018D6F8 = zp2test::TestWord(0x50000);
                Add(54).scale = scale;
                const auto own = Own(Pass());
                const auto quads = zp2test::WatchedCalls("func_80060DD8");
                CHILD_CHECK_EQ(check, quads.size(), scale > 0.01f && loaded ? 1u : 0u);
                // At or below 0.01 the band writes nothing, loaded or not. Above that the state is
                // set even with an empty slot, and just the texture and the quad are left out.
                if (!(scale > 0.01f)) {
                    CHILD_CHECK(check, own.empty());
                    continue;
                }
                // The alpha is the scale times 255 cut to a whole number: 0.05 gives 12, so the
                // colour is 0x8080800C.
                CHILD_CHECK(check, Has(own, 0xFA000000, 0x80808000 | u32(s32(scale * 255.0f))));
                CHILD_CHECK(check, Has(own, 0xEE000000, 0x00100000));
                CHILD_CHECK(check, own.size() >= 4 && own[own.size() - 2].w0 == 0xE2001D00 &&
                                       own[own.size() - 2].w1 == 0);
                if (quads.empty()) continue;
                // The band is centred on the origin: 8192 wide from -4096 and 72 high from -36.
                const std::vector<u64> want = {GameWord(&D_80173CC0), u64(-4096), u64(-36), 8192, 72, 0, 0, 0,
                                               0x7FFF, 0x1000, 0, 0, 0, 0, 0};
                CHILD_CHECK(check, quads[0].args == want);
                const auto tex = zp2test::WatchedCalls("func_800608C8");
                // The image is 64 x 32, which at one byte a texel takes 2048 bytes, so the palette
                // at 0x800 follows directly after it.
                CHILD_CHECK(check, tex.size() == 1 && tex[0].args[1] == D_8018D6F8 && tex[0].args[2] == 8 &&
                                       tex[0].args[4] == 64 && tex[0].args[5] == 32);
                // Its palette of 256 colours from 0x800 into the look-up table first.
                CHILD_CHECK(check, Has(own, 0xFD100000, D_8018D6F8 + 0x800));
                CHILD_CHECK(check, Has(own, 0xF0000000, 0x073FC000));
            }
        }
        struct Scroll {
            f32 scale;
            u32 s;
        };
        // The scroll is (scale - 1) * 256 kept to 12 bits: 1.5 gives 128, 17 gives 4096 and so
        // wraps to 0, and 0.5 gives -128, which becomes 0xF80.
        for (const Scroll& c : {Scroll{1.0f, 0}, Scroll{1.5f, 128}, Scroll{17.0f, 0}, Scroll{0.5f, 0xF80}}) {
            check.Case("59 at " + std::to_string(c.scale));
            Fresh();
            // The element needs its own slot to draw at all; the two textures come from separate
            // slots.
            D_8018D6D0 = 0xD0D000;
            D_8018D6E0 = zp2test::TestWord(0x50000);
            D_8018D6E4 = zp2test::TestWord(0x51000);
            Add(59).scale = c.scale;
            const auto own = Own(Pass());
            // Colour 64 x 8 RGBA16 at texture memory 0 on tile 0, intensity
            // 64 x 8 I8 at word 128 on tile 1, each block-loaded.
            CHILD_CHECK(check, Has(own, 0xFD100000, D_8018D6E0));
            CHILD_CHECK(check, Has(own, 0xF3000000, 0x071FF080));
            CHILD_CHECK(check, Has(own, 0xF5102000, 0x00000000));
            CHILD_CHECK(check, Has(own, 0xFD900000, D_8018D6E4));
            CHILD_CHECK(check, Has(own, 0xF3000000, 0x070FF100));
            CHILD_CHECK(check, Has(own, 0xF5881080, 0x01000000));
            // Positions are in quarter texels, so 252 and 28 are the last texel of 64 and of 8.
            // The end wraps in 12 bits like the start: from 0xF80 it becomes 0x07C. Without the
            // mask it would spill into the tile number.
            CHILD_CHECK(check, Has(own, 0xF2000000 | c.s << 12, 0x01000000 | ((c.s + 252) & 0xFFF) << 12 | 28));
            // After the list one setting is put back before the closing command, so that it
            // doesn't carry over to the next element.
            CHILD_CHECK(check, own.size() >= 3 && own[own.size() - 3].w0 == 0xDE000000 &&
                                   own[own.size() - 2].w0 == 0xE3001001 && own[own.size() - 2].w1 == 0x8000);
        }
    });
}
