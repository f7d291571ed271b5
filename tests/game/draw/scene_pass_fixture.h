// The scene pass tests' fixture: an instance in test memory whose channels
// the tests add by hand, the pass run on them, and readers of what it wrote.
// The fakes that leave markers (G_NOOP with a tag) live in scene_pass_test.cpp.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "port/ultra/mtx.h"
#include "tests/game/draw/frame_fixture.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/scripted_random.h"
#include "zp2_data.h"

namespace scenetest {

using zp2test::ChildChecks;
using zp2test::DlCommand;
using zp2test::WatchedCall;

using zp2test::ChildChecks;
using zp2test::DlCommand;
using zp2test::WatchedCall;

// The length of the pass's fixed opening, which Pass() cuts off. It must match the six commands
// listed in the first scene pass test, or each later command index shifts.
constexpr u32 kStartCommands = 6;
// Both words load a matrix without pushing; they differ in the bit that selects the projection.
// The push bit is stored inverted in the low byte, so 07 and 03 both mean no push.
constexpr u32 kLoadProjection = 0xDA380007, kLoadModel = 0xDA380003;

inline u32 Inst() { return zp2test::TestWord(0x60000); }
inline SceneInstance& Scene() { return *GamePtr<SceneInstance>(Inst()); }
// The list of channel words the pass walks. It lies 0x1000 bytes below the instance, which leaves
// room for 1024 entries.
inline u32 ListWord() { return zp2test::TestWord(0x5F000); }
inline u32* ListAt() { return GamePtr<u32>(ListWord()); }
// Number of channels added so far, and also the next index in both the instance and the list.
// Fresh() must reset it.
inline s32 sCount = 0;

// Puts the globals that the pass reads or carries over into a known state. Call it before each
// case, because matrix slots, lights and view pointers otherwise run on from the last one.
inline void Fresh() {
    drawtest::StartFrame();
    // Base of the matrix slots. A slot is 128 bytes, with 64 for each frame parity, and D_8017C118
    // counts the slots taken.
    D_8017C7F0 = zp2test::TestWord(0x340000);
    D_8017C118 = 0;
    D_8017C114 = 0;
    D_80091E70 = 0;
    D_80091E74 = 0;
    D_80091FCC = 0;
    D_800B3328 = 0;
    D_800B3324 = 0;
    D_800B3320 = 0;
    std::memset(D_801822E0, 0, sizeof D_801822E0);
    std::memset(GamePtr(Inst()), 0, sizeof(SceneInstance));
    std::memset(&D_8018D3E8, 0, sizeof D_8018D3E8);
    for (u32* w : {&D_8018D6B4, &D_8018D6B8, &D_8018D6BC, &D_8018D6C0, &D_8018D6C4, &D_8018D6C8, &D_8018D6CC,
                   &D_8018D6D0, &D_8018D6D4, &D_8018D6D8, &D_8018D6DC, &D_8018D6E0, &D_8018D6E4, &D_8018D6E8,
                   &D_8018D6EC, &D_8018D6F0, &D_8018D6F4, &D_8018D6F8, &D_8018D700, &D_8018D708})
        *w = 0;
    D_8018D610 = GameWord(&D_8018D3E8);
    D_8018D614 = 0x11110;
    D_8018D618 = 0x22220;
    D_800E6990[0] = 0;
    D_801821E8 = zp2test::TestWord(0x5E000);
    // Start of the light records inside the instance, 120 bytes for each frame parity.
    D_8018D654 = Inst() + 2520;
    D_8018D688 = 0;
    D_80092CAC = 1;
    // World mode offsets and, in D_8018D640, the cull radius. A radius of 0 culls in world mode,
    // so tests that want drawing there must raise it.
    D_8018D634 = D_8018D638 = D_8018D63C = 0.0f;
    D_8018D640 = 0.0f;
    D_8018D630 = 0;
    for (f32* w : {&D_8018D718, &D_8018D71C, &D_8018D720, &D_8018D724, &D_8018D728, &D_8018D72C, &D_8018D730,
                   &D_8018D734, &D_8018D738})
        *w = 0.0f;
    sCount = 0;
    zp2test::ClearWatchedCalls();
    zp2test::ClearRolls();
}

// Appends a visible channel at scale 1 looking along +z with +y up; its other fields are 0 from
// Fresh(). The reference stays valid while more are added, since the channels sit at fixed places.
inline SceneChannel& Add(s32 element) {
    SceneChannel& ch = Scene().channels[sCount];
    ch.active = 1;
    ch.visible = 1;
    ch.element = s16(element);
    ch.scale = 1.0f;
    ch.dir[2] = 1.0f;
    ch.up[1] = 1.0f;
    ListAt()[sCount++] = GameWord(&ch);
    return ch;
}
inline u32 Word(const SceneChannel& ch) { return GameWord(&ch); }

// Runs the pass; answers what it appended after the start state.
inline std::vector<DlCommand> Pass() {
    // The list's write position must be read before the pass moves it.
    const u32 start = D_80173CC0;
    func_800A6064(Inst(), ListWord(), sCount);
    auto cmds = zp2test::AppendedCommands(start);
    // A pass that wrote less than its opening gives an empty list, instead of an iterator beyond
    // the end.
    if (cmds.size() < kStartCommands) return {};
    return {cmds.begin() + kStartCommands, cmds.end()};
}

// Keeps the opening commands, for tests that check them or that call an element's draw directly.
inline std::vector<DlCommand> After(u32 start) { return zp2test::AppendedCommands(start); }

inline bool Has(const std::vector<DlCommand>& cmds, u32 w0, u32 w1) {
    for (const DlCommand& c : cmds)
        if (c.w0 == w0 && c.w1 == w1) return true;
    return false;
}
inline size_t CountOf(const std::vector<DlCommand>& cmds, u32 w0) {
    size_t n = 0;
    for (const DlCommand& c : cmds) n += c.w0 == w0;
    return n;
}
// Collects the tags of the no-op commands in list order, which gives the order in which the fakes
// were called.
inline std::vector<u32> Markers(const std::vector<DlCommand>& cmds) {
    std::vector<u32> m;
    for (const DlCommand& c : cmds)
        if (c.w0 == 0) m.push_back(c.w1);
    return m;
}

struct Float4 {
    f32 m[4][4];
};
// Converts the stored fixed-point matrix to floats. Values carry its rounding, so most comparisons
// allow a small tolerance.
inline Float4 Fixed(u32 at) {
    Float4 f;
    Zp2MtxL2F(GamePtr<const uint32_t>(at), f.m);
    return f;
}
// The matrix a G_MTX of the list loads last with this w0.
inline u32 LastMatrix(const std::vector<DlCommand>& cmds, u32 w0) {
    // 0 is returned when nothing in the list loaded such a matrix.
    u32 at = 0;
    for (const DlCommand& c : cmds)
        if (c.w0 == w0) at = c.w1;
    return at;
}

// Takes the low 32 bits of a recorded argument as the bits of a float, without converting the
// number.
inline f32 F(u64 bits) {
    const u32 b = u32(bits);
    f32 f;
    std::memcpy(&f, &b, 4);
    return f;
}

// Runs a test body with a game core and a check collector, and passes the failure count out as the
// exit code.
template <typename Body>
void InChild(Body body) {
    auto r = zp2test::RunGameThread([&] {
        zp2test::GameCore core;
        ChildChecks check;
        body(check);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A bike model in test memory with distinct lists and pivots.
inline u32 BikeModel(u32 offset, u32 tag) {
    // Each list word carries the tag in its low digits, so a display list call tells which model
    // it came from: tag 5 gives 0xB0D705, 0xB1D705 and 0xB2D705.
    const u32 m = zp2test::TestWord(offset);
    std::memset(GamePtr(m), 0, sizeof(VehicleModel));
    VehicleModel& v = *GamePtr<VehicleModel>(m);
    v.kind = 0xB0D700 + tag;
    v.parts[0] = 0xB1D700 + tag;
    v.parts[1] = 0xB2D700 + tag;
    // The midpoint of the two pivots is (0, 6, 10), a round value the bike test can compare
    // exactly.
    v.frontPoint[0] = 2.0f, v.frontPoint[1] = 4.0f, v.frontPoint[2] = 30.0f;
    v.rearPoint[0] = -2.0f, v.rearPoint[1] = 8.0f, v.rearPoint[2] = -10.0f;
    return m;
}

}  // namespace scenetest
