// Flash lights and particle emitters spawned from rows the tests write, run
// through the real object list and maths; the random draws are scripted and
// their ranges recorded, the sound and the resource loads are recording fakes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/track/track_objects.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/dl_trace.h"
#include "tests/support/object_list.h"
#include "tests/support/scripted_random.h"
#include "tests/support/route_fixture.h"
#include "zp2_data.h"

// Both fakes log their arguments for WatchedCalls. SetAnswers chooses what func_800ABD7C returns,
// so a test can hand out a word of its own and look for it later in the globals and in the draw
// commands.
ZP2_FAKE(u32, func_800ABD7C, (u32 id), (id))
ZP2_FAKE(u32, func_8005E544, (s32 sound, s32 volume, u32 point), (sound, volume, point))

namespace {

using zp2test::gRanges;
using zp2test::gRolls;
using zp2test::TestWord;
using zp2test::TraceLine;

// Offsets that TestWord turns into game addresses: the spawn row, the flash lights' own lists, the
// shared command list and the matrix slots. They lie 0x10000 apart, so one area has 64 KB before
// it runs into the next.
constexpr u32 kRow = 0x40000, kData = 0x50000, kList = 0x60000, kMatrices = 0x70000;
// Stand for loaded textures. The tests compare them as plain words in commands and globals and do
// not read through them.
constexpr u32 kSheet = 0x12340, kFlashTexture = 0x45600;

// Objects hold their handlers as 32-bit words, so the word is widened to a host pointer before the
// cast. This works only for functions whose address fits in 32 bits.
template <typename F>
F* Code(u32 word) {
    return reinterpret_cast<F*>(uintptr_t(word));
}

// There is one row, at kRow. Each call clears it and writes the defaults again, so fields set
// earlier are lost and a reference from an earlier call sees the new contents. Change fields after
// this call and before Spawn.
FlashObjectRow& NewRow(u8 type, u32 subKind = 0) {
    FlashObjectRow& row = *GamePtr<FlashObjectRow>(TestWord(kRow));
    std::memset(&row, 0, sizeof row);
    row.type = type;
    row.layouts = 1;
    row.axis[1] = -100;  // up +y
    row.pos[2] = 1000;
    row.subKind = subKind;
    return row;
}

ViewRecord& View(int i = 0) { return D_80090EA0[i]; }

class Objects : public ::testing::Test {
protected:
    // The list, the call log, the scripted rolls and the game's globals outlive a test, so all are
    // put back here. The frame counter D_80091E74 starts at 1000 and D_8017CC58 gives one tick per
    // update; the expected numbers below rest on both.
    void SetUp() override {
        zp2test::NewObjectList();
        zp2test::ClearWatchedCalls();
        zp2test::ClearRolls();
        zp2test::SetAnswers("func_800ABD7C", {kFlashTexture});
        D_80091FD0 = 1;
        D_80091FCC = 0;
        D_80173C28 = 1;
        D_80173BC8 = 0;
        D_80092844 = 0;
        D_8015D170 = 0;
        D_8017CC58 = 1;
        D_80091E74 = 1000;
        D_8017C950 = 1;
        for (int i = 0; i < 4; ++i) {
            ViewRecord& v = View(i);
            std::memset(&v, 0, sizeof v);
            v.farDistance = 6000;
            v.lookAt[2] = 2000.0f;  // camera at 0 looking along +z
            v.up[1] = 1.0f;
            // -1 names no light and 2 to the 31st is the distance that goes with it: the same pair
            // a light writes back when it gives up the record.
            v.w300 = -1;
            v.w304 = 2147483648.0f;
        }
        RacerState& r = D_80170880[0];
        std::memset(&r, 0, sizeof r);
        r.tracker.down[0][1] = -4096.0f;
        // Emitters draw nothing for a view without a racer, so view 0 needs one.
        View().racer = GameWord(&r);
        D_80178690 = TestWord(kData);
        D_8017C7F0 = TestWord(kMatrices);
        D_8017C118 = 0;
        D_80173CC0 = TestWord(kList);
        // The called lists: ends, so that the trace shows the calls.
        for (u8* list : {D_80093A98, D_8015D118}) {
            const u32 end[2] = {0xDF000000, 0};
            std::memcpy(list, end, sizeof end);
        }
    }
    // The row spawned; the object made, or 0.
    static u32 Spawn(s32 (*spawner)(u32)) {
        // Cleared first so that a spawner which makes nothing leaves 0 here. The return value
        // cannot tell the two apart: it is 24 in either case.
        D_800B2A28 = 0;
        EXPECT_EQ(spawner(TestWord(kRow)), 24);
        return D_800B2A28;
    }
    static FlashLight& Flash(u32 w) { return *GamePtr<FlashLight>(w); }
    static ParticleEmitter& Emitter(u32 w) { return *GamePtr<ParticleEmitter>(w); }
    // Calls whatever handler the object holds at that moment. This matters for emitters, whose
    // first update replaces itself with func_8012D8BC.
    static void Update(u32 w) { Code<void(u32, u32)>(GamePtr<GameObject>(w)->update)(w, 0); }
    static void Draw(u32 w, int view = 0) {
        Code<void(u32, u32, s32)>(GamePtr<GameObject>(w)->draw)(GameWord(&View(view)), w, 0);
    }
    // A flash light seen this frame, idle, its roll frame long past.
    static u32 SeenFlash() {
        NewRow(8);
        const u32 w = Spawn(func_8012CE18);
        // Spawning leaves lastSeen at -65536, which counts as out of sight, and an idle light out
        // of sight does not roll. The roll frame stays at -65536, so the next update draws a roll.
        Flash(w).lastSeen = s32(D_80091E74);
        return w;
    }
    // An emitter whose first update has run: the track's up is +y.
    static u32 ReadyEmitter(u32 subKind) {
        NewRow(10, subKind);
        const u32 w = Spawn(func_8012D5E0);
        ParticleEmitter& e = Emitter(w);
        // Installs the running update by hand, which skips the first one and its search of the
        // route; the up vector that search would have found is written below. lastSeen stays at
        // -65536, so a test that wants births or circling must set it.
        e.h.update = GameWord(reinterpret_cast<const void*>(&func_8012D8BC));
        e.up[0] = e.up[2] = 0.0f;
        e.up[1] = 1.0f;
        return w;
    }
};

// ---- Flash lights

TEST_F(Objects, FlashAndEmitterRowsOffTheLayoutOrWithTwoHumansMakeNothing) {
    // The first two rows are accepted, no human included. The next two fail by layout alone and by
    // humans alone, the last by its three humans whatever its layouts.
    struct Case {
        u8 layouts;
        s32 humans;
        bool made;
    } cases[] = {{1, 1, true}, {1, 0, true}, {2, 1, false}, {1, 2, false}, {3, 3, false}};
    for (const Case& c : cases) {
        for (s32 (*spawner)(u32) : {func_8012CE18, func_8012D5E0}) {
            NewRow(spawner == func_8012CE18 ? 8 : 14).layouts = c.layouts;
            D_80173C28 = c.humans;
            EXPECT_EQ(Spawn(spawner) != 0, c.made) << int(c.layouts) << " " << c.humans;
        }
    }
}

// Up is the row's axis negated and brought to length 1: (30, 0, -40) has length 50 and gives
// (-0.6, 0, 0.8). With D_80091FCC set, the x of both place and up changes sign.
TEST_F(Objects, AFlashLightSpawnsWithItsIdUpAndMirroredRow) {
    FlashObjectRow& row = NewRow(8);
    row.pos[0] = 300;
    row.axis[0] = 30;
    row.axis[1] = 0;
    row.axis[2] = -40;
    const u32 first = Spawn(func_8012CE18);
    D_80091FCC = 1;
    NewRow(8).pos[0] = 300;
    // NewRow put the axis back to (0, -100, 0), so the length is now hypot(30, 100), about 104.4.
    // Negating gives x = -30 and mirroring turns it to +30, hence about 0.287.
    GamePtr<FlashObjectRow>(TestWord(kRow))->axis[0] = 30;
    const u32 second = Spawn(func_8012CE18);
    const FlashLight& a = Flash(first);
    const FlashLight& b = Flash(second);
    EXPECT_EQ(a.id, 1);
    EXPECT_EQ(b.id, 2);
    EXPECT_EQ(D_8016B688, kFlashTexture);
    EXPECT_EQ(zp2test::WatchedCalls("func_800ABD7C")[0].args[0], 0x10002u);
    EXPECT_EQ(a.h.flags & (OBJ_DEFERRED | OBJ_ALL_VIEWS), OBJ_DEFERRED | OBJ_ALL_VIEWS);
    EXPECT_FLOAT_EQ(a.up[0], -0.6f);
    EXPECT_FLOAT_EQ(a.up[2], 0.8f);
    EXPECT_EQ(a.lastSeen, -65536);
    EXPECT_EQ(a.rollFrame, -65536);
    EXPECT_FLOAT_EQ(a.h.pos[0], 300.0f);
    // Mirrored in the row itself.
    EXPECT_EQ(GamePtr<FlashObjectRow>(TestWord(kRow))->pos[0], -300);
    EXPECT_FLOAT_EQ(b.h.pos[0], -300.0f);
    EXPECT_FLOAT_EQ(b.up[0], 30.0f / std::hypot(30.0f, 100.0f));
}

TEST_F(Objects, ARollGivesOneToFourFlashesOrNone) {
    // Pins the edges of the table: 15 is the last roll for one flash and 16 gives two; 143 still
    // gives four and 144 gives none.
    struct Case {
        s32 roll, flashes;
    } cases[] = {{0, 1}, {15, 1}, {16, 2}, {63, 2}, {127, 3}, {143, 4}, {144, 0}, {255, 0}};
    for (const Case& c : cases) {
        const u32 w = SeenFlash();
        gRanges.clear();
        // The burst's draws in order: the roll out of 256, the fade out of 32, then mirror and
        // squash out of 2. The fade is 8 plus its draw, so 9 gives 17. A roll without a burst
        // stops after the first draw.
        gRolls = {c.roll, 9, 1, 0};
        Update(w);
        const FlashLight& f = Flash(w);
        EXPECT_EQ(f.flashes, c.flashes) << c.roll;
        EXPECT_EQ(f.rollFrame, 1000) << c.roll;
        if (c.flashes == 0) {
            EXPECT_EQ(gRanges, std::vector<s32>{256}) << c.roll;
            EXPECT_EQ(f.brightness, 0) << c.roll;
        } else {
            EXPECT_EQ(gRanges, (std::vector<s32>{256, 32, 2, 2})) << c.roll;
            EXPECT_EQ(f.brightness, 255);
            EXPECT_EQ(f.fade, 17);
            EXPECT_EQ(f.mirror, 1);
            EXPECT_EQ(f.squash, 0);
        }
    }
}

TEST_F(Objects, ABurstFadesEachFlashAndEndsWithItsRollFrame) {
    const u32 w = SeenFlash();
    // Fade, mirror and squash are drawn when a flash starts, not for the whole burst at once, so
    // the second row is used up only when the second flash begins.
    gRolls = {16, 31, 0, 1,  // two flashes, the first fading 39 a tick
              0, 1, 1};      // the second 8
    Update(w);
    FlashLight& f = Flash(w);
    EXPECT_EQ(f.fade, 39);
    // Brightness falls by fade times ticks: 255 - 39 * 4 = 99. The next update would go below 0,
    // so it starts the second flash at 255 instead.
    D_8017CC58 = 4;
    D_80091E74 = 1001;
    Update(w);
    EXPECT_EQ(f.brightness, 99);
    EXPECT_EQ(f.flashes, 2);
    Update(w);  // 99 - 156: the second flash
    EXPECT_EQ(f.flashes, 1);
    EXPECT_EQ(f.brightness, 255);
    EXPECT_EQ(f.fade, 8);
    EXPECT_EQ(f.mirror, 1);
    EXPECT_EQ(f.squash, 1);
    D_8017CC58 = 31;  // 255 - 248: still lit
    Update(w);
    EXPECT_EQ(f.brightness, 7);
    EXPECT_EQ(f.flashes, 1);
    // The last step, 7 - 8, falls below 0 with no flash left, which ends the burst and stamps the
    // roll frame with the current frame. The light was last seen 10 frames ago by now: a running
    // burst does not wait to be seen.
    D_80091E74 = 1010;
    D_8017CC58 = 1;
    Update(w);
    EXPECT_EQ(f.flashes, 0);
    EXPECT_EQ(f.brightness, 0);
    EXPECT_EQ(f.rollFrame, 1010);
    EXPECT_TRUE(gRolls.empty());
}

// An idle light in sight moves its roll frame up to the present, so the gap to 300 can grow only
// while the light is out of sight. One that stays in view therefore gets no second roll.
TEST_F(Objects, ALightInViewRollsAgainOnlyOnceItsRollFrameIs300Behind) {
    const u32 w = SeenFlash();
    FlashLight& f = Flash(w);
    gRolls = {200};  // no burst
    Update(w);
    ASSERT_EQ(gRanges.size(), 1u);
    // Seen every frame: the roll frame is renewed and nothing is drawn again.
    for (s32 frame = 1001; frame < 1400; ++frame) {
        D_80091E74 = u32(frame);
        // Draw normally writes this; no draw runs here, so the test does it.
        f.lastSeen = frame;
        Update(w);
        EXPECT_EQ(f.rollFrame, frame);
    }
    EXPECT_EQ(gRanges.size(), 1u);
    // Out of sight (seen 4 frames ago): nothing changes.
    D_80091E74 = 1700;
    // Four frames is just too long ago and three, below, is just recent enough. The roll frame
    // stays at 1399, so at frame 1700 it is 301 behind and the next update in sight rolls.
    f.lastSeen = 1696;
    Update(w);
    EXPECT_EQ(f.rollFrame, 1399);
    // Seen 3 frames ago, the roll frame 301 behind: a roll.
    f.lastSeen = 1697;
    gRolls = {200};
    Update(w);
    EXPECT_EQ(gRanges.size(), 2u);
    EXPECT_EQ(f.rollFrame, 1700);
    // Exactly 300 behind is still renewed without a roll.
    D_80091E74 = 2000;
    f.lastSeen = 2000;
    Update(w);
    EXPECT_EQ(gRanges.size(), 2u);
    EXPECT_EQ(f.rollFrame, 2000);
}

TEST_F(Objects, TheStartHoldBlocksABurstButRenewsTheRollFrame) {
    const u32 w = SeenFlash();
    D_80173BC8 = 1;
    // A roll of 0 would give one flash. The hold is applied after the roll is drawn, so one draw
    // is used, and the fade, mirror and squash draws do not follow.
    gRolls = {0};
    Update(w);
    const FlashLight& f = Flash(w);
    EXPECT_EQ(gRanges, std::vector<s32>{256});
    EXPECT_EQ(f.flashes, 0);
    EXPECT_EQ(f.rollFrame, 1000);
    EXPECT_TRUE(zp2test::WatchedCalls("func_8005E544").empty());
}

// The limit stops the sound and not the light: the burst starts in all four cases.
TEST_F(Objects, TheFlashSoundPlaysOnlyBelowTwentySounds) {
    for (s32 playing : {0, 19, 20, 25}) {
        zp2test::ClearWatchedCalls();
        const u32 w = SeenFlash();
        D_80092844 = playing;
        gRolls = {0, 0, 0, 0};
        Update(w);
        const auto calls = zp2test::WatchedCalls("func_8005E544");
        ASSERT_EQ(calls.size(), playing < 20 ? 1u : 0u) << playing;
        EXPECT_EQ(Flash(w).flashes, 1);
        if (calls.empty()) continue;
        EXPECT_EQ(calls[0].args[0], 11u);
        EXPECT_EQ(calls[0].args[1], 0x10000u);
        // The sound gets the address of the position inside the object, not of a copy.
        EXPECT_EQ(calls[0].args[2], GameWord(Flash(w).h.pos));
    }
}

TEST_F(Objects, ALitFlashDrawsItsTwelveCommandsIntoItsOwnList) {
    const u32 w = SeenFlash();
    FlashLight& f = Flash(w);
    // An unusual value, easy to find again as the low byte of both colour commands and in the
    // view's whiteness.
    f.brightness = 0x5A;
    const u32 start = D_80178690;
    D_80091E74 = 1234;
    Draw(w);
    EXPECT_EQ(f.h.displayList, start);
    const u32 slot = TestWord(kMatrices);
    // TraceLine's first number is the call depth. The two called lists show up as their ends at
    // depth 1; the light's own list is the twelve commands at depth 0 and its end, 13 commands of
    // 8 bytes.
    std::string want = TraceLine(0, 0xDA380003, slot) + TraceLine(0, 0xFA000000, 0xFFFFFF5A) +
                       TraceLine(0, 0xFB000000, 0x0000FF5A) + TraceLine(0, 0xFD900000, kFlashTexture) +
                       TraceLine(0, 0xF5900000, 0x07080200) + TraceLine(0, 0xE6000000, 0) +
                       TraceLine(0, 0xF3000000, 0x073FF200) + TraceLine(0, 0xE7000000, 0) +
                       TraceLine(0, 0xF5800800, 0x00080200) + TraceLine(0, 0xF2000000, 0x000FC0FC) +
                       TraceLine(0, 0xDE000000, GameWord(D_80093A98)) + TraceLine(1, 0xDF000000, 0) +
                       TraceLine(0, 0xDE000000, GameWord(D_8015D118)) + TraceLine(1, 0xDF000000, 0) +
                       TraceLine(0, 0xDF000000, 0);
    EXPECT_EQ(zp2test::TraceList(f.h.displayList).Text(), want);
    EXPECT_EQ(D_8017C118, 1);
    EXPECT_EQ(D_80178690 - start, 13u * 8u);
    EXPECT_EQ(f.lastSeen, 1234);
    EXPECT_EQ(u32(View().w300), u32(f.id));
    // The squared distance from the camera: 1000 * 1000.
    EXPECT_FLOAT_EQ(View().w304, 1.0e6f);
    EXPECT_EQ(View().whiteness, 0x5A);
}

// The float matrix a draw loaded from its first slot.
std::vector<f32> Loaded(u32 slot) {
    // Static so that the conversion can write to it through a game word. The result is copied out,
    // since the next call overwrites the buffer.
    static f32 m[16];
    func_80057A94(slot, GameWord(m));
    return {m, m + 16};
}

TEST_F(Objects, TheFlashMatrixFacesTheCameraMirroredAndSquashedAsRolled) {
    const u32 w = SeenFlash();
    FlashLight& f = Flash(w);
    f.brightness = 200;
    Draw(w);
    const std::vector<f32> plain = Loaded(TestWord(kMatrices));
    // Translation: the light from the camera.
    EXPECT_NEAR(plain[14], 1000.0f, 1e-3f);
    EXPECT_NEAR(plain[12], 0.0f, 1e-3f);
    // The translation sits in elements 12 to 14, so a row is one of the flash's own axes and a
    // column a world axis. Mirroring negates rows 0 and 2, a half turn about the middle axis;
    // squashing halves world x and z and leaves the height. With both, element 0 becomes -0.5
    // times the plain one.
    struct Case {
        u8 mirror, squash;
        f32 row0, row1, row2;  // factors on the plain rows' axes
        f32 col02;  // factor on columns 0 and 2
    } cases[] = {{1, 0, -1.0f, 1.0f, -1.0f, 1.0f}, {0, 1, 1.0f, 1.0f, 1.0f, 0.5f}, {1, 1, -1.0f, 1.0f, -1.0f, 0.5f}};
    for (const Case& c : cases) {
        f.mirror = c.mirror;
        f.squash = c.squash;
        // Hands out the first matrix slot again, which is the one Loaded reads.
        D_8017C118 = 0;
        Draw(w);
        const std::vector<f32> m = Loaded(TestWord(kMatrices));
        const f32 rows[3] = {c.row0, c.row1, c.row2};
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) {
                const f32 k = rows[r] * (col == 1 ? 1.0f : c.col02);
                EXPECT_NEAR(m[r * 4 + col], k * plain[r * 4 + col], 1e-4f) << int(c.mirror) << int(c.squash) << r << col;
            }
    }
}

// Being seen does not depend on being lit. It must not: an idle light has brightness 0 and needs a
// fresh lastSeen before it can roll at all.
TEST_F(Objects, AnUnlitFlashInViewDrawsOnlyAnEndButIsSeen) {
    const u32 w = SeenFlash();
    FlashLight& f = Flash(w);
    View().eventView = 1;  // the inset view does not count as seeing it
    f.lastSeen = 5;
    Draw(w);
    EXPECT_EQ(zp2test::TraceList(f.h.displayList).Text(), TraceLine(0, 0xDF000000, 0));
    EXPECT_EQ(D_8017C118, 0);
    EXPECT_EQ(f.lastSeen, 5);
    View().eventView = 0;
    Draw(w);
    EXPECT_EQ(f.lastSeen, 1000);
}

TEST_F(Objects, TheViewsFlashRecordFollowsTheBrighterAndTheNamedLightKeepsIt) {
    const u32 a = SeenFlash();
    const u32 b = SeenFlash();
    // Equal to the current frame, so the updates below renew it and draw nothing. Both lights come
    // from the same default row and share one place, so brightness alone decides between them.
    Flash(a).rollFrame = Flash(b).rollFrame = 1000;  // idle, no roll
    Flash(a).brightness = 100;
    Flash(b).brightness = 150;
    Draw(a);
    EXPECT_EQ(View().w300, Flash(a).id);
    Draw(b);
    EXPECT_EQ(View().w300, Flash(b).id);
    EXPECT_EQ(View().whiteness, 150);
    // B fades below A: A is not brighter than the record B last wrote ...
    Flash(b).brightness = 20;
    // 100 is compared with the 150 in the record, not with B's present 20. The record falls only
    // when the light it names writes to it, so A has to wait for B's next draw or update.
    Draw(a);
    EXPECT_EQ(View().w300, Flash(b).id);
    EXPECT_EQ(View().whiteness, 150);
    // ... B, named, writes its own fade, in its draw and its update ...
    Draw(b);
    EXPECT_EQ(View().w300, Flash(b).id);
    EXPECT_EQ(View().whiteness, 20);
    Flash(b).brightness = 15;
    Update(b);
    EXPECT_EQ(View().whiteness, 15);
    // ... and on the next frame A takes the record.
    Draw(a);
    EXPECT_EQ(View().w300, Flash(a).id);
    EXPECT_EQ(View().whiteness, 100);
    Draw(b);
    EXPECT_EQ(View().w300, Flash(a).id);
    // The named light's update writes its brightness to the view each frame.
    Flash(a).flashes = 1;
    Flash(a).fade = 30;
    Update(a);
    EXPECT_EQ(View().whiteness, 70);
    Update(b);
    EXPECT_EQ(View().whiteness, 70);
}

// The cut works on squared distance. For a far distance of 6000 it lies between 5848 and 5849,
// whose squares are 34,199,104 and 34,210,801; 0.95 times 6000 squared, 34,200,000, falls between
// them. A far distance of 0 puts every light out of range.
TEST_F(Objects, AFlashOutOfRangeOrBehindResetsTheRecordThatNamesIt) {
    struct Case {
        f32 z;  // the light's place along the camera's view
        s32 far;
        bool out;
    } cases[] = {{1000.0f, 6000, false}, {-1000.0f, 6000, true}, {5848.0f, 6000, false}, {5849.0f, 6000, true},
                 {0.5f, 6000, false}, {1000.0f, 0, true}};
    for (const Case& c : cases) {
        const u32 w = SeenFlash();
        FlashLight& f = Flash(w);
        f.h.pos[2] = c.z;
        f.brightness = 40;
        f.lastSeen = 7;
        View().farDistance = c.far;
        // The record already names this light and holds 99, more than its 40. A named light writes
        // its own brightness without comparing, so 40 is expected when it is in range.
        View().w300 = f.id;
        View().w304 = 5.0f;
        View().whiteness = 99;
        D_8017C118 = 0;
        Draw(w);
        EXPECT_EQ(D_8017C118, c.out ? 0 : 1) << c.z;
        EXPECT_EQ(f.lastSeen, c.out ? 7 : 1000) << c.z;
        EXPECT_EQ(View().w300, c.out ? -1 : f.id) << c.z;
        EXPECT_FLOAT_EQ(View().w304, c.out ? 2147483648.0f : c.z * c.z) << c.z;
        EXPECT_EQ(View().whiteness, c.out ? 0 : 40) << c.z;
    }
    // A record naming another light is left alone.
    const u32 w = SeenFlash();
    Flash(w).h.pos[2] = -1000.0f;
    View().w300 = 77;
    View().whiteness = 9;
    Draw(w);
    EXPECT_EQ(View().w300, 77);
    EXPECT_EQ(View().whiteness, 9);
}

// ---- Particle emitters

TEST_F(Objects, EmittersLoadTheirSheetAndOneOfAnUnknownKindNeverRunsOrDraws) {
    for (u32 s = 0; s < 4; ++s) {
        zp2test::ClearWatchedCalls();
        // A different answer for each sub-kind shows that each sheet lands in its own entry of
        // D_8016B690.
        zp2test::SetAnswers("func_800ABD7C", {kSheet + s});
        NewRow(10, s);
        const u32 w = Spawn(func_8012D5E0);
        ASSERT_NE(w, 0u);
        EXPECT_EQ(Emitter(w).subKind, s32(s));
        EXPECT_EQ(D_8016B690[s], kSheet + s);
        EXPECT_EQ(zp2test::WatchedCalls("func_800ABD7C")[0].args[0], 0x10003u + s);
    }
    // The allocation leaves what the heap had: a sub-kind 2 emitter made
    // first from a fresh heap, then the list and heap reset.
    zp2test::NewObjectList();
    const u32 old = ReadyEmitter(2);
    zp2test::NewObjectList();
    zp2test::ClearWatchedCalls();
    const u32 w = ReadyEmitter(7);
    // The same address proves that the new emitter lies on the old one's bytes, where sub-kind 2
    // was stored. The 4 below must therefore have been written by the spawner and is not left
    // over.
    ASSERT_EQ(w, old);
    ParticleEmitter& e = Emitter(w);
    EXPECT_EQ(e.subKind, 4);
    EXPECT_TRUE(zp2test::WatchedCalls("func_800ABD7C").empty());
    // Seen this very frame, so the idleness checked below comes from the unknown kind and not from
    // being out of sight.
    e.lastSeen = 1000;
    const ParticleEmitter before = e;
    Update(w);
    EXPECT_TRUE(gRanges.empty());
    EXPECT_EQ(std::memcmp(&before, &e, sizeof e), 0);
    Draw(w);
    EXPECT_EQ(D_80173CC0, TestWord(kList));
    EXPECT_EQ(D_8017C118, 0);
}

TEST_F(Objects, AnEmitterSpawnsIdleAtItsPlaceWithItsDirection) {
    FlashObjectRow& row = NewRow(14, 1);
    // Unlike a flash light, an emitter takes the axis without negating it: (3, 0, 4) has length 5
    // and would give (0.6, 0, 0.8); mirroring flips x.
    row.axis[0] = 3;
    row.axis[1] = 0;
    row.axis[2] = 4;
    row.pos[0] = 50;
    D_80091FCC = 1;
    ParticleEmitter& e = Emitter(Spawn(func_8012D5E0));
    EXPECT_EQ(e.h.flags & OBJ_ALL_VIEWS, OBJ_ALL_VIEWS);
    EXPECT_EQ(e.h.flags & OBJ_DEFERRED, 0);
    EXPECT_FLOAT_EQ(e.dir[0], -0.6f);
    EXPECT_FLOAT_EQ(e.dir[2], 0.8f);
    EXPECT_EQ(e.lastSeen, -65536);
    for (const EmitterParticle& p : e.particles) {
        EXPECT_EQ(p.age, 0.0f);
        EXPECT_EQ(p.pos[0], -50.0f);
        EXPECT_EQ(p.pos[2], 1000.0f);
    }
    // A zero axis gives a zero direction.
    NewRow(14, 1).axis[1] = 0;
    EXPECT_EQ(Emitter(Spawn(func_8012D5E0)).dir[1], 0.0f);
}

TEST_F(Objects, TheFirstUpdateTakesTheNearestSectionsUpEvenOnABranch) {
    const zp2test::Route route = zp2test::RouteFixture();
    // The fork's way leans; the ring beside it is flat.
    for (s32 i = route.forkFirst; i <= route.forkLast; ++i) {
        // Down is (0, -3000, 4000), of length 5000, so the up expected below is (0, 0.6, -0.8).
        // The flat ring would give (0, 1, 0), which tells the two ways apart.
        route.Entry(i).down[0] = 0;
        route.Entry(i).down[1] = -3000;
        route.Entry(i).down[2] = 4000;
    }
    const Vec3 at = route.Between(route.forkFirst, route.forkLast, 0.5f);
    FlashObjectRow& row = NewRow(10, 0);
    row.pos[0] = s32(at.x);
    row.pos[1] = s32(at.y) + 50;
    row.pos[2] = s32(at.z);
    const u32 w = Spawn(func_8012D5E0);
    Update(w);
    const ParticleEmitter& e = Emitter(w);
    EXPECT_EQ(e.h.update, GameWord(reinterpret_cast<const void*>(&func_8012D8BC)));
    EXPECT_NEAR(e.up[0], 0.0f, 1e-4f);
    EXPECT_NEAR(e.up[1], 0.6f, 1e-4f);
    EXPECT_NEAR(e.up[2], -0.8f, 1e-4f);
}

TEST_F(Objects, CirclingParticlesPickTheirPointsOnceInTheirOrder) {
    for (u32 s : {2u, 3u}) {
        const u32 w = ReadyEmitter(s);
        ParticleEmitter& e = Emitter(w);
        // The oldest sighting that still counts for an emitter; 993, used further down, is one
        // frame too old. Flash lights allow three frames.
        e.lastSeen = 994;  // seen 6 frames ago
        gRanges.clear();
        // The draws go to target x, target z, end z, end x, target y and end y, in that order. x
        // and z are offsets of -2048 to 2047 from the emitter; y starts 512 above it. Swapping two
        // draws would show up in the six checks below.
        gRolls = {100, 200, 300, 400, 500, 600};
        Update(w);
        const EmitterParticle& p = e.particles[0];
        const s32 rise = s == 2 ? 3072 : 1024;
        EXPECT_EQ(std::vector<s32>(gRanges.begin(), gRanges.begin() + 6),
                  (std::vector<s32>{4096, 4096, 4096, 4096, rise, rise}));
        EXPECT_EQ(gRanges.size(), 72u);  // twelve particles, six each
        EXPECT_FLOAT_EQ(p.target[0], 100.0f - 2048.0f);
        EXPECT_FLOAT_EQ(p.target[2], 200.0f + 1000.0f - 2048.0f);
        EXPECT_FLOAT_EQ(p.end[2], 300.0f + 1000.0f - 2048.0f);
        EXPECT_FLOAT_EQ(p.end[0], 400.0f - 2048.0f);
        EXPECT_FLOAT_EQ(p.target[1], 500.0f + 1024.0f - 512.0f);
        EXPECT_FLOAT_EQ(p.end[1], 600.0f + 1024.0f - 512.0f);
        // Age 0 still blends fully to the emitter (sub-kind 3 then bobs).
        EXPECT_FLOAT_EQ(p.pos[0], 0.0f);
        EXPECT_FLOAT_EQ(p.age, 0.5f);  // phase 0: half a tick
        // Never picked again while circling.
        gRanges.clear();
        Update(w);
        EXPECT_TRUE(gRanges.empty());
        // Out of sight: frozen.
        const ParticleEmitter before = e;
        e.lastSeen = 993;
        Update(w);
        EXPECT_EQ(std::memcmp(&before.particles, &e.particles, sizeof e.particles), 0);
    }
}

TEST_F(Objects, ACirclingParticleBlendsInFromTheEmitter) {
    // With t = age / 140 the expected values match 2t² up to the middle and 1 - 2(1 - t)² after
    // it: age 35 is t = 0.25 and gives 0.125, age 105 gives 0.875. From 140 on the blend stays at
    // 1.
    struct Case {
        f32 age, blend;
    } cases[] = {{0.0f, 0.0f}, {35.0f, 0.125f}, {70.0f, 0.5f}, {105.0f, 0.875f}, {140.0f, 1.0f}, {400.0f, 1.0f}};
    for (const Case& c : cases) {
        const u32 w = ReadyEmitter(2);
        ParticleEmitter& e = Emitter(w);
        e.lastSeen = 1000;
        // Start and end the same point: the circle is that point.
        for (EmitterParticle& p : e.particles) {
            // A particle at or below 0 is idle and would pick new points over the ones written
            // here; -1 takes that path on purpose, and the rolls below make it pick the same
            // point, 2848 - 2048 = 800.
            p.age = c.age > 0.0f ? c.age : -1.0f;
            const f32 at[3] = {800.0f, 512.0f, 1000.0f};
            std::memcpy(p.target, at, sizeof at);
            std::memcpy(p.end, at, sizeof at);
        }
        gRolls = {2848, 2048, 2048, 2848, 0, 0};  // what an idle particle picks: the same point
        Update(w);
        const EmitterParticle& p = e.particles[0];
        EXPECT_NEAR(p.pos[0], 800.0f * c.blend, 1e-3f) << c.age;
        EXPECT_NEAR(p.pos[1], 512.0f * c.blend, 1e-3f) << c.age;
        EXPECT_NEAR(p.pos[2], 1000.0f, 1e-3f) << c.age;
        // The velocity of a circling particle is the distance it moved in this update, and it
        // started at the emitter's x of 0.
        EXPECT_NEAR(p.vel[0], 800.0f * c.blend - 0.0f, 1e-3f) << c.age;
    }
}

TEST_F(Objects, ACirclingParticleGoesRoundTheCircleThroughItsPoints) {
    const u32 w = ReadyEmitter(2);
    ParticleEmitter& e = Emitter(w);
    e.lastSeen = 1000;
    EmitterParticle& p = e.particles[0];
    const f32 s[3] = {-500.0f, 200.0f, 1000.0f}, t[3] = {500.0f, 200.0f, 1000.0f};
    std::memcpy(p.target, s, sizeof s);
    std::memcpy(p.end, t, sizeof t);
    // The two points are the ends of a diameter: centre (0, 200, 1000), radius 500. One turn takes
    // 256 of age. At 256 the particle is at the end point, a quarter turn later at z + 500, at 384
    // on the start point and at 448 at z - 500. All four ages are past 140, so the blend plays no
    // part.
    struct Case {
        f32 age;
        f32 x, z;  // D = +x, up = +y: the side axis is +x cross +y = +z
    } cases[] = {{256.0f, 500.0f, 1000.0f}, {384.0f, -500.0f, 1000.0f}, {320.0f, 0.0f, 1500.0f},
                 {448.0f, 0.0f, 500.0f}};
    for (const Case& c : cases) {
        p.age = c.age;
        p.phase = 0.0f;
        Update(w);
        EXPECT_NEAR(p.pos[0], c.x, 0.05f) << c.age;
        EXPECT_NEAR(p.pos[2], c.z, 0.05f) << c.age;
        EXPECT_FLOAT_EQ(p.age, c.age + 0.5f);
        EXPECT_FLOAT_EQ(p.phase, 0.004f);
    }
    // Sub-kind 3 turns faster by particle and bobs with the race frame.
    const u32 w3 = ReadyEmitter(3);
    ParticleEmitter& e3 = Emitter(w3);
    e3.lastSeen = 1000;
    EmitterParticle& q = e3.particles[5];
    std::memcpy(q.target, s, sizeof s);
    std::memcpy(q.end, t, sizeof t);
    q.age = 256.0f;
    Update(w3);
    EXPECT_FLOAT_EQ(q.phase, 5.0f / 256.0f + 0.01f);
    // The bob is 128 units high and runs on frame / 30 plus the particle's number, so neighbours
    // are out of step. The 200 is the height of the circle.
    EXPECT_NEAR(q.pos[1], 200.0f + 128.0f * std::sin(1000.0f / 30.0f + 5.0f), 0.01f);
}

TEST_F(Objects, TheAnimationCounterRestartsBetweenMinus24And0) {
    const u32 w = ReadyEmitter(2);
    ParticleEmitter& e = Emitter(w);
    e.lastSeen = 1000;
    EmitterParticle& p = e.particles[0];
    p.age = 10.0f;
    // Past 31 the counter restarts at a value set by the sine of the phase: 0 where the sine is 1
    // and -24 where it is -1. Negative counts draw frame 0, so a low restart holds the first frame
    // for longer.
    struct Case {
        s32 counter;
        f32 phase;  // after this frame's step
        s32 next;
    } cases[] = {{30, 0.0f, 31}, {31, 1.5707964f, 0}, {31, -1.5707964f, -24}, {40, 1.5707964f, 0}};
    for (const Case& c : cases) {
        p.counter = c.counter;
        // The update adds 0.004 to the phase before using it, so that step is taken off here.
        p.phase = c.phase - 0.004f;
        Update(w);
        EXPECT_EQ(p.counter, c.next) << c.counter << " " << c.phase;
    }
}

TEST_F(Objects, SprayedParticlesMoveTowardTheirTargetAndDieAfterAge384) {
    const u32 w = ReadyEmitter(1);
    ParticleEmitter& e = Emitter(w);
    e.lastSeen = -65536;  // unseen: live particles still fly, none is born
    EmitterParticle& p = e.particles[3];
    p.age = 10.0f;
    p.vel[0] = 10.0f;
    p.target[0] = 20.0f;
    // With two ticks the place moves by the old velocity, 10 * 2 = 20, and only then does the
    // velocity turn toward the target: 0.4 * 20 + 0.6 * 10 = 14.
    D_8017CC58 = 2;
    Update(w);
    EXPECT_FLOAT_EQ(p.pos[0], 20.0f);
    EXPECT_FLOAT_EQ(p.vel[0], 0.4f * 20.0f + 0.6f * 10.0f);
    EXPECT_FLOAT_EQ(p.age, 12.0f);
    EXPECT_TRUE(gRanges.empty());  // sub-kind 1 never re-aims
    // Still two ticks an update: 382 reaches exactly 384 and lives, 382.5 reaches 384.5 and dies.
    // Dead means an age of 0 or less, which frees the slot for a birth.
    struct Case {
        f32 age;
        bool alive;
    } cases[] = {{382.0f, true}, {382.5f, false}, {383.0f, false}};
    for (const Case& c : cases) {
        p.age = c.age;
        Update(w);
        EXPECT_EQ(p.age > 0.0f, c.alive) << c.age;
    }
}

TEST_F(Objects, DriftingPuffsReAimAtRandomAndBirthsTakeTheirJitterInOrder) {
    const u32 w = ReadyEmitter(0);
    ParticleEmitter& e = Emitter(w);
    e.dir[1] = 0.0f;
    e.dir[2] = 1.0f;
    e.lastSeen = 1000;
    EmitterParticle& p = e.particles[0];
    p.age = 5.0f;
    // Particle 0 re-aims (15 < 16): x, y, z jitter; then particle 4 is born.
    gRolls = {15, 128 + 40, 128 - 40, 128, 4, 138, 118, 128, 128, 128, 168};
    Update(w);
    // Jitter is (roll - 128) / 40, so 168 adds 1 and 138 adds 0.25. A re-aim is 12 along the
    // direction plus jitter. A birth rolls out of 18 for its slot, then draws three jitters for
    // the velocity and three for the target.
    EXPECT_EQ(gRanges, (std::vector<s32>{256, 256, 256, 256, 18, 256, 256, 256, 256, 256, 256}));
    EXPECT_FLOAT_EQ(p.target[0], 1.0f);
    EXPECT_FLOAT_EQ(p.target[1], -1.0f);
    EXPECT_FLOAT_EQ(p.target[2], 12.0f);
    const EmitterParticle& b = e.particles[4];
    EXPECT_EQ(b.age, 1.0f);
    EXPECT_FLOAT_EQ(b.vel[0], 0.25f);
    EXPECT_FLOAT_EQ(b.vel[1], 12.0f - 0.25f);
    EXPECT_FLOAT_EQ(b.vel[2], 0.0f);
    EXPECT_FLOAT_EQ(b.target[1], 12.0f);  // sub-kind 0 aims up
    EXPECT_FLOAT_EQ(b.target[2], 1.0f);
    // No re-aim at 16; a roll of 12 or more, or a live particle, bears nothing.
    for (s32 r : {12, 17, 0}) {
        // Rolls of 16 just miss the re-aim for both live particles. 12 and 17 name no slot, since
        // there are twelve, and 0 names particle 0, which is alive, so the count stays at 2.
        gRolls = {16, 16, r};  // particles 0 and 4, then the birth
        gRanges.clear();
        const EmitterParticle before = e.particles[0];
        Update(w);
        EXPECT_EQ(gRanges, (std::vector<s32>{256, 256, 18})) << r;
        EXPECT_EQ(e.particles[0].target[0], before.target[0]);
        int live = 0;
        for (const EmitterParticle& q : e.particles) live += q.age > 0.0f;
        EXPECT_EQ(live, 2) << r;
    }
}

TEST_F(Objects, ASprayedBirthAimsAlongTheDirection) {
    const u32 w = ReadyEmitter(1);
    ParticleEmitter& e = Emitter(w);
    e.dir[0] = 1.0f;
    e.dir[1] = 0.0f;
    e.lastSeen = 1000;
    // Slot 11, the last one, then no jitter on the velocity and +1 on the target's x. The velocity
    // starts along up, while the target lies along the direction: 12 + 1 = 13.
    gRolls = {11, 128, 128, 128, 168, 128, 128};
    Update(w);
    const EmitterParticle& b = e.particles[11];
    EXPECT_EQ(b.age, 1.0f);
    EXPECT_FLOAT_EQ(b.vel[1], 12.0f);
    EXPECT_FLOAT_EQ(b.target[0], 13.0f);
    EXPECT_FLOAT_EQ(b.target[1], 0.0f);
    EXPECT_FLOAT_EQ(b.pos[2], 1000.0f);
}

// The commands an emitter's draw appends for view 0.
std::vector<zp2test::DlCommand> DrawnBy(u32 w) {
    // Read before the draw, which moves it on. Emitters add to this shared list, whereas a flash
    // light builds a list of its own.
    const u32 start = D_80173CC0;
    Code<void(u32, u32, s32)>(GamePtr<GameObject>(w)->draw)(GameWord(&View()), w, 0);
    return zp2test::AppendedCommands(start);
}

// The fifteen commands before the first particle. Texels are loaded from the start of the sheet,
// and the 0xF0 command loads a palette from 0x780 bytes into it.
std::vector<zp2test::DlCommand> SheetSetUp(u32 sheet) {
    return {{0xDE000000, GameWord(D_80093A98)}, {0xFCFFFFFF, 0xFFFCF238}, {0xFD500000, sheet},
            {0xF5500000, 0x07080200},          {0xE6000000, 0},          {0xF3000000, 0x073BF0AB},
            {0xE7000000, 0},                   {0xF5401800, 0x00080200}, {0xF2000000, 0x002FC04C},
            {0xFD100000, sheet + 0x780},       {0xE8000000, 0},          {0xF5000100, 0x07000000},
            {0xE6000000, 0},                   {0xF0000000, 0x0703C000}, {0xE7000000, 0}};
}

TEST_F(Objects, AnEmitterDrawsItsSheetAndAQuadPerLiveParticleInTheirFrames) {
    zp2test::SetAnswers("func_800ABD7C", {kSheet});
    const u32 w = ReadyEmitter(0);
    ParticleEmitter& e = Emitter(w);
    // The frame is the age divided by 3, cut to a whole number and wrapped at 8: 23.9 gives 7 and
    // 25 gives 8, which wraps to 0.
    struct Live {
        int k;
        f32 age;
        u32 frame;
    } live[] = {{1, 3.0f, 1}, {4, 23.9f, 7}, {7, 25.0f, 0}, {11, 2.9f, 0}};
    for (const Live& l : live) e.particles[l.k].age = l.age;
    std::vector<zp2test::DlCommand> want = SheetSetUp(kSheet);
    for (u32 i = 0; i < 4; ++i) {
        // The slot follows the count of live particles, not their index, so particles 1, 4, 7 and
        // 11 fill slots 0 to 3 without gaps. A frame's four vertices take 64 bytes.
        want.push_back({0xDA380003, TestWord(kMatrices) + 128 * i});
        want.push_back({0x01004008, GameWord(D_8015D178) + live[i].frame * 64});
        want.push_back({0x06000204, 0x00000406});
    }
    want.push_back({0xE7000000, 0});
    EXPECT_EQ(DrawnBy(w), want);
    EXPECT_EQ(e.lastSeen, 1000);
}

TEST_F(Objects, CirclingFramesComeFromTheCounterOrTheRaceFrame) {
    // Sub-kind 2 shows a frame for four counts, so 3 is still frame 0 and 4 is frame 1. Sub-kind 3
    // ignores the counter: 1000 / 2 + 6 = 506, whose low three bits give frame 2.
    struct Case {
        u32 subKind;
        s32 counter;
        u32 frame;
    } cases[] = {{2, 31, 7}, {2, 4, 1}, {2, 3, 0}, {2, -20, 0}, {3, 0, ((1000 / 2) + 6) & 7}};
    for (const Case& c : cases) {
        const u32 w = ReadyEmitter(c.subKind);
        EmitterParticle& p = Emitter(w).particles[6];
        p.age = 1.0f;
        p.counter = c.counter;
        D_80173CC0 = TestWord(kList);
        D_8017C118 = 0;
        const auto got = DrawnBy(w);
        ASSERT_EQ(got.size(), 15u + 3u + 1u);
        // Fifteen set-up commands come first and then the matrix, so index 16 is the vertex load
        // that carries the frame.
        EXPECT_EQ(got[16].w1, GameWord(D_8015D178) + c.frame * 64) << c.subKind << " " << c.counter;
    }
}

TEST_F(Objects, TheParticleMatrixFacesByMovementAndScalesBySubKind) {
    // c = rel x the camera's up = (-1000, 0, 100): moving +x faces A.
    struct Case {
        u32 subKind;
        f32 vx;
        bool useA;
        f32 scale;
    } cases[] = {{0, 1.0f, false, 1.0f}, {0, -1.0f, false, 1.0f}, {1, 1.0f, true, 1.0f}, {1, -1.0f, false, 1.0f},
                 {2, 1.0f, true, 2.0f}, {3, -1.0f, false, 1.25f}};
    static f32 a[16], b[16];
    func_80058294(GameWord(a), 0.0f, 0.0f, 2000.0f, 0.0f, 1.0f, 0.0f);
    func_80058294(GameWord(b), 0.0f, 0.0f, -2000.0f, 0.0f, 1.0f, 0.0f);
    for (const Case& c : cases) {
        const u32 w = ReadyEmitter(c.subKind);
        EmitterParticle& p = Emitter(w).particles[0];
        p.age = 1.0f;
        p.pos[0] = 100.0f;  // rel = (100, 0, 1000): c = rel x up = (-1000, 0, 100)
        p.vel[0] = c.vx;
        D_8017C118 = 0;
        DrawnBy(w);
        const std::vector<f32> m = Loaded(TestWord(kMatrices));
        // The sign of velocity times c decides: +x gives -1000 and takes A, -x gives +1000 and
        // takes B. Sub-kind 0 takes B both ways.
        const f32* o = c.useA ? a : b;
        for (int i = 0; i < 12; ++i) EXPECT_NEAR(m[i], c.scale * o[i], 1e-4f) << c.subKind << " " << c.vx << " " << i;
        EXPECT_NEAR(m[12], 100.0f, 1e-3f);
        EXPECT_NEAR(m[14], 1000.0f, 1e-3f);
    }
}

// Drawing and being seen have limits of their own, in squared distance. With a far distance of
// 1000 drawing stops past 1,500,000: 1230 squared is 1,512,900. Being seen lasts to 2,000,000 for
// circling kinds and 5,000,000 for sprayed ones, so an emitter keeps running for a while after it
// is no longer drawn.
TEST_F(Objects, EmittersDrawOnlyForAMainViewFollowingARacerAndNearEnough) {
    struct Case {
        const char* what;
        s32 inset;
        bool racer;
        f32 z;  // the emitter along the view; far 1000
        u32 subKind;
        bool drawn;
        bool seen;
    } cases[] = {
        {"near", 0, true, 1000.0f, 2, true, true},
        {"inset view", 1, true, 1000.0f, 0, false, false},
        {"no racer", 0, false, 1000.0f, 0, false, false},
        {"behind", 0, true, -1000.0f, 0, false, false},
        {"past 1.5 far squared", 0, true, 1230.0f, 2, false, true},
        {"past 2 far squared, circling", 0, true, 1420.0f, 2, false, false},
        {"past 2 far squared, sprayed", 0, true, 1420.0f, 1, false, true},
        {"past 5 far squared", 0, true, 2240.0f, 1, false, false},
    };
    for (const Case& c : cases) {
        const u32 w = ReadyEmitter(c.subKind);
        ParticleEmitter& e = Emitter(w);
        e.h.pos[2] = c.z;
        // One live particle, so that an empty result comes from the view or the distance and not
        // from having nothing to draw.
        e.particles[0].age = 1.0f;
        e.lastSeen = 3;
        View().farDistance = 1000;
        View().eventView = c.inset;
        View().racer = c.racer ? GameWord(&D_80170880[0]) : 0;
        D_80173CC0 = TestWord(kList);
        EXPECT_EQ(DrawnBy(w).empty(), !c.drawn) << c.what;
        EXPECT_EQ(e.lastSeen, c.seen ? 1000 : 3) << c.what;
    }
}

}  // namespace
