// Animated scenery over a scenery table the tests write, the scene player
// faked (binding gives the channels the test chose; advancing moves frames;
// the draw records the world-mode inputs it was given); the placed images and
// discs through the real object list and maths, their sub-lists read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "tests/support/object_list.h"
#include "zp2_data.h"

namespace {
using zp2test::TestWord;
// Offsets into the tests' own memory, turned into game words by TestWord. Display lists are
// written from kData and matrices from kPool. kBlocks is split further at 0x400, 0x800 and 0x1000
// for headers, data and motion, so a new user of the area must stay clear of those.
constexpr u32 kRow = 0x1000, kData = 0x20000, kPool = 0x30000, kBlocks = 0x40000, kScripts = 0x50000;

// One channel the fake binding hands out: the element number the scenery code searches for, and a
// position. Index in gChannels becomes the index in the instance, so order matters to tests that
// expect a particular triggerChannel.
struct Channel {
    s16 element;
    f32 pos[3];
};
std::vector<Channel> gChannels;  // what binding any script gives
// Length given to a scene at binding. It is read only inside func_8009E098, so a change after
// func_800A666C leaves instances already made as they were.
s32 gFrameCount = 10;
bool gNoResource = false;

// Copy of the globals as they stand at the moment of the draw. It has to be taken then, because
// D_800B3328 reads 0 again once func_800A69B4 has returned.
struct SceneDraw {
    u32 instance, view;
    s32 worldMode;
    f32 offset[3], cull;
};
std::vector<SceneDraw> gDraws;

SceneInstance& In(u32 w) { return *GamePtr<SceneInstance>(w); }
}  // namespace

extern "C" {
// The answer is worked out from the id so that a test can predict it: 0x20 gives kScripts + 0x200.
// gNoResource fails only ids below 0x10000, so the discs' textures, 0x10010 and 0x10011, would
// still load.
u32 func_800ABD7C(u32 id) {
    zp2test::RecordCall("func_800ABD7C", zp2test::CallArgs(id));
    return gNoResource && id < 0x10000 ? 0 : TestWord(kScripts) + (id & 0xFFF) * 16;
}
void func_8009F528(s32 kind) { zp2test::RecordCall("func_8009F528", zp2test::CallArgs(kind)); }
// Fills the instance with 0xAB rather than zeros, so code that counts on cleared memory shows up.
// The element numbers become -1, which keeps channels the binding does not fill from matching a
// search.
void func_8009DC54(u32 instance) {
    std::memset(GamePtr<u8>(instance), 0xAB, sizeof(SceneInstance));
    for (SceneChannel& ch : In(instance).channels) ch.element = -1;
    In(instance).script = 0;
}
// Overwrites only as many channels as gChannels holds; the rest keep the -1 from func_8009DC54.
// There is no bounds check, so gChannels must not be longer than the instance's channel array.
void func_8009E098(u32 script, u32 instance) {
    zp2test::RecordCall("func_8009E098", zp2test::CallArgs(script, instance));
    SceneInstance& in = In(instance);
    in.script = script;
    in.frame = 0;
    in.fraction = 0.0f;
    in.frameCount = gFrameCount;
    for (size_t i = 0; i < gChannels.size(); ++i) {
        in.channels[i].element = gChannels[i].element;
        std::memcpy(in.channels[i].pos, gChannels[i].pos, sizeof gChannels[i].pos);
    }
}
// Adds to the fraction and carries whole frames out of it: two steps of 0.5 move one frame. It
// does not stop at frameCount, so noticing the end is left to func_800A6844.
void func_8009E3E4(u32 instance, f32 frames) {
    zp2test::RecordCall("func_8009E3E4", zp2test::CallArgs(instance, frames));
    SceneInstance& in = In(instance);
    in.fraction += frames;
    while (in.fraction >= 1.0f) {
        in.fraction -= 1.0f;
        ++in.frame;
    }
}
void func_8009E318(u32 instance, s32 frame, s32 restart) {
    zp2test::RecordCall("func_8009E318", zp2test::CallArgs(instance, frame, restart));
    In(instance).frame = frame;
    In(instance).fraction = 0.0f;
}
void func_8009EDA8(u32 instance) {
    gDraws.push_back({instance, D_8018D610, D_800B3328, {D_8018D634, D_8018D638, D_8018D63C}, D_8018D640});
}
}

namespace {

using zp2test::WatchedCalls;

SceneryEntry& Entry(int i) { return D_800B3348[i]; }

SceneryEntry Plain(s32 track, u8 kind, u32 resource = 1) {
    SceneryEntry e{};
    e.resource = resource;
    e.track = track;
    e.layoutMask = 1;
    e.viewLimit = 4;
    e.lapBits = 7;
    e.kind = kind;
    e.triggerRange = 1.0f;
    e.cullRadius = 100.0f;
    return e;
}

SceneryInstance& Head() { return *GamePtr<SceneryInstance>(D_8018D73C); }
// Follows the next words from the head to the 0 that ends the list, so the instance added last
// comes first.
std::vector<u32> Instances() {
    std::vector<u32> out;
    for (u32 w = D_8018D73C; w != 0; w = GamePtr<SceneryInstance>(w)->next) out.push_back(w);
    return out;
}

// The lap sits in the upper 16 bits. The lower half is filled with 0x1234 so that code which
// forgets to shift it off gets a wrong lap. The cast to u32 lets -1 be shifted too, giving
// 0xFFFF1234.
void SetLap(int racer, s32 lap) { D_80170880[racer].tracker.lapProgress = u32(lap) << 16 | 0x1234; }

class Scenery : public ::testing::Test {
protected:
    // Some tests call this again halfway through, so it has to reset everything the scenery code
    // reads or writes here. The camera position differs on each axis so that swapped axes are
    // noticed. The clock starts at 1000, which is the value later expected in lastSeen and
    // lastActivity.
    void SetUp() override {
        zp2test::NewObjectList();
        zp2test::ClearWatchedCalls();
        std::memset(D_800B3348, 0, sizeof D_800B3348);
        std::memset(static_cast<void*>(D_80170880), 0, sizeof(RacerState) * 8);
        std::memset(static_cast<void*>(D_80090EA0), 0, sizeof(ViewRecord) * 4);
        gChannels.clear();
        gDraws.clear();
        gFrameCount = 10;
        gNoResource = false;
        D_8018D73C = 0;
        D_80091FD0 = 1;
        D_80091FCC = 0;
        D_8017C950 = 1;
        D_80174C14 = 1;
        D_8017CC58 = 2;
        D_80091E74 = 1000;
        D_800B3328 = 0;
        ViewRecord& v = D_80090EA0[0];
        v.racer = GameWord(&D_80170880[0]);
        v.farDistance = 1000;
        v.pos[0] = 10.0f;
        v.pos[1] = 20.0f;
        v.pos[2] = 30.0f;
    }
    static void Draw() { func_800A69B4(GameWord(&D_80090EA0[0])); }
};

// With two views on track 3, entry 1 fails on its track, entry 2 on layout mask 6, and entry 3 on
// its limit of one view. Entries 0 and 4 remain; kind 1 starts active and kind 2 does not.
TEST_F(Scenery, EntriesAreChosenByTrackLayoutAndViewCount) {
    Entry(0) = Plain(3, 1, 0x20);
    Entry(1) = Plain(4, 1, 0x21);  // another track
    Entry(2) = Plain(3, 1, 0x22);
    Entry(2).layoutMask = 6;
    Entry(3) = Plain(3, 0, 0x23);
    Entry(3).viewLimit = 1;
    Entry(4) = Plain(3, 2, 0x24);
    D_8017C950 = 2;
    func_800A666C(3);
    EXPECT_EQ(WatchedCalls("func_8009F528")[0].args[0], 3u);
    // Pushed at the head: the table's later entry first.
    const std::vector<u32> list = Instances();
    ASSERT_EQ(list.size(), 2u);
    const SceneryInstance& a = *GamePtr<SceneryInstance>(list[1]);
    const SceneryInstance& b = *GamePtr<SceneryInstance>(list[0]);
    EXPECT_EQ(a.entry, GameWord(&Entry(0)));
    EXPECT_EQ(b.entry, GameWord(&Entry(4)));
    EXPECT_EQ(a.active, 1);
    EXPECT_EQ(b.active, 0);
    // A time far before any clock value used here, so a new instance counts as long idle: at 1000
    // it is 66536 frames old.
    EXPECT_EQ(a.lastSeen, -65536);
    EXPECT_EQ(a.lastActivity, -65536);
    EXPECT_EQ(a.lastLap, -1);
    EXPECT_EQ(a.resource, TestWord(kScripts) + 0x20 * 16);
    EXPECT_EQ(In(list[1]).script, a.resource);

    D_8017C950 = 1;
    func_800A666C(3);
    EXPECT_EQ(Instances().size(), 3u);  // the one-view entry too
    // Loading a track with no entries must leave the list empty, not keep the instances of the
    // track before.
    func_800A666C(19);
    EXPECT_EQ(D_8018D73C, 0u);
}

// The empty call record shows that a resource word of 0 is caught before the binding, not after
// it.
TEST_F(Scenery, AnEntryWhoseSceneDoesNotLoadIsSkipped) {
    Entry(0) = Plain(2, 1, 0x30);
    Entry(1) = Plain(2, 1, 0x31);
    gNoResource = true;
    func_800A666C(2);
    EXPECT_EQ(D_8018D73C, 0u);
    EXPECT_TRUE(WatchedCalls("func_8009E098").empty());
}

TEST_F(Scenery, TheOffsetAndTriggerChannelComeFromTheElements) {
    Entry(0) = Plain(1, 0);
    // Element 12 supplies the offset, scaled by 16 and with y and z exchanged: {1, 2, 3} becomes
    // 16, 48, 32. The second element 12 would give 80 on each axis, so the result also shows that
    // the first match wins. Element 14 stands at index 2, which is the trigger channel expected.
    gChannels = {{3, {1, 2, 3}}, {12, {1, 2, 3}}, {14, {7, 8, 9}}, {12, {5, 5, 5}}, {20, {0, 0, 0}}};
    func_800A666C(1);
    const SceneryInstance& s = Head();
    EXPECT_EQ(s.offset[0], 16.0f);
    EXPECT_EQ(s.offset[1], 48.0f);  // z
    EXPECT_EQ(s.offset[2], 32.0f);  // y
    EXPECT_EQ(s.triggerChannel, 2);

    SetUp();
    Entry(0) = Plain(1, 0);
    gChannels = {{3, {1, 2, 3}}};
    func_800A666C(1);
    // With neither element present the trigger channel falls back to index 0 and the offset to
    // zero.
    EXPECT_EQ(Head().triggerChannel, 0);
    EXPECT_EQ(Head().offset[0], 0.0f);
}

TEST_F(Scenery, ALoopPlaysAtAQuarterOfTheTicksAndRestarts) {
    Entry(0) = Plain(0, 1);
    func_800A666C(0);
    const u32 w = D_8018D73C;
    func_800A6844();
    ASSERT_EQ(WatchedCalls("func_8009E3E4").size(), 1u);
    EXPECT_EQ(WatchedCalls("func_8009E3E4")[0].args[1], zp2test::FloatArg(0.5f));
    EXPECT_EQ(Head().lastActivity, 1000);
    // Half a frame short of frame 9, so one step of 2 ticks / 4 = 0.5 lands exactly on it. Frame 9
    // is the last of 10, and reaching it rewinds the scene to frame 0 while it stays active.
    In(w).frame = 8;
    In(w).fraction = 0.5f;
    func_800A6844();  // reaches frame 9 of 10
    ASSERT_EQ(WatchedCalls("func_8009E318").size(), 1u);
    EXPECT_EQ(WatchedCalls("func_8009E318")[0].args, (std::vector<u64>{w, 0, 1}));
    EXPECT_EQ(Head().active, 1);
}

TEST_F(Scenery, ALoopOnItsFirstFrameWaitsForAnAllowedLap) {
    Entry(0) = Plain(0, 1);
    Entry(0).lapBits = 2;  // lap index 1, 4, ...
    func_800A666C(0);
    // Lap 1 is lap index 0, whose bit is clear in lapBits 2. The loop therefore does not advance
    // and is not drawn, yet lastActivity is still brought up to the clock.
    SetLap(0, 1);
    func_800A6844();
    EXPECT_TRUE(WatchedCalls("func_8009E3E4").empty());
    EXPECT_EQ(Head().lastActivity, 1000);
    Draw();
    EXPECT_TRUE(gDraws.empty());
    SetLap(0, 2);
    func_800A6844();
    EXPECT_EQ(WatchedCalls("func_8009E3E4").size(), 1u);
    // Once under way it plays whatever the lap.
    SetLap(0, 0);
    In(D_8018D73C).frame = 3;
    func_800A6844();
    EXPECT_EQ(WatchedCalls("func_8009E3E4").size(), 2u);
}

TEST_F(Scenery, AnActiveSceneIsDrawnInWorldModeFromTheView) {
    Entry(0) = Plain(0, 1);
    Entry(0).cullRadius = 100.0f;
    // The offset becomes 16, 48, 32 and is added to the camera's 10, 20, 30. The cull distance is
    // the larger of the entry's radius and far distance + 500: 100 gives way to 1500, while 2000
    // is kept.
    gChannels = {{12, {1, 2, 3}}};
    func_800A666C(0);
    Draw();
    ASSERT_EQ(gDraws.size(), 1u);
    EXPECT_EQ(gDraws[0].view, GameWord(&D_80090EA0[0]));
    EXPECT_EQ(gDraws[0].worldMode, 1);
    EXPECT_EQ(D_800B3328, 0);
    EXPECT_EQ(gDraws[0].offset[0], 10.0f + 16.0f);
    EXPECT_EQ(gDraws[0].offset[1], 20.0f + 48.0f);
    EXPECT_EQ(gDraws[0].offset[2], 30.0f + 32.0f);
    EXPECT_EQ(gDraws[0].cull, 1500.0f);  // at least far + 500
    EXPECT_EQ(Head().lastSeen, 1000);
    Entry(0).cullRadius = 2000.0f;
    Draw();
    EXPECT_EQ(gDraws[1].cull, 2000.0f);
    // No draw for an inset view or one without a racer.
    D_80090EA0[0].eventView = 1;
    Draw();
    D_80090EA0[0].eventView = 0;
    D_80090EA0[0].racer = 0;
    Draw();
    EXPECT_EQ(gDraws.size(), 2u);
}

// The lap index is the lap less one, not below 0, taken modulo 3, and it picks the bit in lapBits.
// Lap 4 gives 3 modulo 3 = 0 and so bit 1; lap 3 gives index 2 and bit 4; lap -1 counts as index
// 0.
TEST_F(Scenery, LapNumbersZeroAndOneGiveLapIndexZero) {
    const struct {
        s32 lap;
        u8 bits;
        bool triggers;
    } kCases[] = {
        {0, 1, true}, {1, 1, true}, {2, 1, false}, {2, 2, true}, {4, 1, true}, {-1, 1, true}, {3, 4, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "lap " << c.lap << " bits " << int(c.bits));
        SetUp();
        Entry(0) = Plain(0, 0);
        Entry(0).lapBits = c.bits;
        func_800A666C(0);
        SetLap(0, c.lap);
        Draw();
        // lastSeen starts at -65536, so it equals the clock only if the draw triggered the scene.
        EXPECT_EQ(Head().lastSeen == 1000, c.triggers);
    }
}

// A kind-0 scene with its trigger channel at the scene origin: the camera
// triggers it within the entry's range of far distance.
struct Once : Scenery {
    // The base SetUp clears gChannels, so the channel must be set after it, and before
    // func_800A666C, which binds the scene and picks the trigger channel. The range is 0.5 x 1000
    // = 500 units, and the camera starts on the trigger point itself.
    void SetUp() override {
        Scenery::SetUp();
        Entry(0) = Plain(0, 0);
        Entry(0).triggerRange = 0.5f;
        gChannels = {{13, {0, 0, 0}}};
        func_800A666C(0);
        D_80090EA0[0].pos[0] = D_80090EA0[0].pos[1] = D_80090EA0[0].pos[2] = 0.0f;
    }
    // Draw comes before update, because the draw tests the camera's distance and a scene it
    // triggers is then active after the update of the same frame. The clock moves last, so both
    // calls see the same time.
    static void Frame() {
        func_800A69B4(GameWord(&D_80090EA0[0]));
        func_800A6844();
        D_80091E74 += 1;
    }
};

TEST_F(Once, ItTriggersOncePerLapIndexWhenTheCameraComesNear) {
    D_80090EA0[0].pos[2] = 600.0f;  // outside 500
    Frame();
    EXPECT_EQ(Head().active, 0);
    D_80090EA0[0].pos[2] = 400.0f;
    Frame();
    EXPECT_EQ(Head().lastLap, 0);
    EXPECT_EQ(Head().active, 1);
    // It plays its length once, then rests and rewinds.
    for (int i = 0; i < 40 && Head().active != 0; ++i) Frame();
    EXPECT_EQ(Head().active, 0);
    EXPECT_EQ(WatchedCalls("func_8009E318").back().args[2], 1u);
    // Not again on the same lap index.
    D_80091E74 += 400;
    // The 400 frames added clear the 300-frame rest, so the used lap index is all that holds the
    // scene back. Two frames are run in case a trigger took effect one frame late.
    Frame();
    Frame();
    EXPECT_EQ(Head().active, 0);
    SetLap(0, 2);
    D_80091E74 += 400;
    Frame();
    EXPECT_EQ(Head().lastLap, 1);
    EXPECT_EQ(Head().active, 1);
}

TEST_F(Once, ATriggerWhileRecentlyActiveUsesTheLapIndexUp) {
    // The rest must be longer than 300 frames, so exactly 300 is refused. The lap index is
    // recorded all the same, which is why the scene stays off later in the lap even though it has
    // rested long enough by then.
    Head().lastActivity = 1000 - 300;  // 300 frames old: too recent
    D_80090EA0[0].pos[2] = 100.0f;
    Frame();
    EXPECT_EQ(Head().lastLap, 0);
    EXPECT_EQ(Head().active, 0);
    // A later trigger on the same lap index is refused.
    D_80091E74 += 1000;
    Frame();
    EXPECT_EQ(Head().active, 0);
    // 301 frames old is old enough.
    SetUp();
    Head().lastActivity = 1000 - 301;
    D_80090EA0[0].pos[2] = 100.0f;
    Frame();
    EXPECT_EQ(Head().active, 1);
}

TEST_F(Once, AMirroredTrackMeasuresFromTheMirroredX) {
    // Runs the base SetUp again so that a channel at x = 100 can be bound in place of the one at
    // the origin. An instance takes its channel positions at binding, so changing gChannels alone
    // would do nothing.
    Scenery::SetUp();
    gChannels = {{13, {100, 0, 0}}};
    Entry(0) = Plain(0, 0);
    Entry(0).triggerRange = 0.5f;
    func_800A666C(0);
    // Unmirrored the distance is camera + channel: x 400 + 100 = 500, not inside 500.
    D_80090EA0[0].pos[0] = 400.0f;
    D_80090EA0[0].pos[1] = D_80090EA0[0].pos[2] = 0.0f;
    Frame();
    EXPECT_EQ(Head().lastLap, -1);
    // Mirrored it is camera - channel: 300.
    D_80091FCC = 1;
    Frame();
    EXPECT_EQ(Head().lastLap, 0);
}

// --- Placed objects.

u8* Row() { return GamePtr<u8>(TestWord(kRow)); }

// Writes one 32-byte image row: kind 9, layout, image number at 2, position at 4, scale at 16,
// colour at 20, then delay, on and off times at 24, 26 and 28, and the two flags at 30 and 31.
// Scale is 16.16 fixed point, so 0x20000 is 2.0. Multi-byte fields are copied in the host's byte
// order.
void ImageRow(s32 x, s16 image = 2, s16 delay = 0, u16 on = 10, u16 off = 5, u8 blinking = 0, u8 bound = 0) {
    std::memset(Row(), 0, 32);
    Row()[0] = 9;
    Row()[1] = 1;
    std::memcpy(Row() + 2, &image, 2);
    const s32 p[3] = {x, 200, 300};
    std::memcpy(Row() + 4, p, sizeof p);
    const s32 scale = 0x20000;
    std::memcpy(Row() + 16, &scale, 4);
    Row()[20] = 10;
    Row()[21] = 20;
    Row()[22] = 30;
    std::memcpy(Row() + 24, &delay, 2);
    std::memcpy(Row() + 26, &on, 2);
    std::memcpy(Row() + 28, &off, 2);
    Row()[30] = blinking;
    Row()[31] = bound;
}

// Returns the object straight after the list's head node, or null when the row made none. Tests
// that place several rows start a new list first, so that the object found is the one just made.
PlacedImage* Image() {
    const u32 o = GamePtr<GameObject>(D_8018D328)->next;
    return o ? GamePtr<PlacedImage>(o) : nullptr;
}

// Calls through the object's own update word, so it runs whichever routine the object holds at
// that moment: func_800A8B4C after creation, or func_800A8BC4 where a test installs it.
void Step(PlacedImage* p) { reinterpret_cast<void (*)(u32, u32)>(GamePtr<void>(p->update))(GameWord(p), 0); }

struct Placed : Scenery {
    // Points the display list and matrix output at the test areas with no matrices used yet, and
    // empties the block chain. The frame number is 50, against which a disc's stamp is compared.
    // The camera vectors are set as the drawing maths needs a usable view.
    void SetUp() override {
        Scenery::SetUp();
        D_80178690 = TestWord(kData);
        D_8017C7F0 = TestWord(kPool);
        D_8017C118 = 0;
        D_80091E70 = 0;
        D_80174BF8 = 0;
        D_800B2A20 = 0;
        D_800B2A24 = 0;
        D_8017C8A4 = 50;
        ViewRecord& v = D_80090EA0[0];
        v.lookAt[2] = 100.0f;
        v.up[1] = 1.0f;
        v.forward[2] = 1.0f;
        v.rangeScale = 1.0f;
    }
};

TEST_F(Placed, AnImageRowMakesItsObject) {
    ImageRow(100, 3, 0, 10, 5, 1);
    // The return value is the row's length. It is the same further down for a row of another
    // layout that makes no object, so a reader of the rows can step past it either way.
    EXPECT_EQ(func_800A89C8(TestWord(kRow)), 32);
    PlacedImage* p = Image();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->update, GameWord(reinterpret_cast<const void*>(&func_800A8B4C)));
    EXPECT_EQ(p->draw, GameWord(reinterpret_cast<const void*>(&func_800A8D1C)));
    EXPECT_EQ(p->flags & 0x11, 0x11);
    EXPECT_EQ(p->pos[0], 100.0f);
    EXPECT_EQ(p->scale, 2.0f);
    EXPECT_EQ(p->image, GameWord(D_800B4DC0) + 3 * 512);
    EXPECT_EQ(p->colour[1], 20);
    EXPECT_EQ(p->colour[3], 255);
    EXPECT_EQ(p->block, 0u);
    EXPECT_EQ(p->shown, 1);
    // Without a delay the image starts lit with its on time of 10 on the timer. With a delay of 7
    // it starts dark and the timer holds the delay.
    const struct {
        s16 delay;
        s16 dark;
        s32 timer;
    } kStarts[] = {{0, 0, 10}, {7, 1, 7}};
    for (const auto& c : kStarts) {
        SCOPED_TRACE(c.delay);
        zp2test::NewObjectList();
        ImageRow(0, 0, c.delay);
        func_800A89C8(TestWord(kRow));
        EXPECT_EQ(Image()->dark, c.dark);
        EXPECT_EQ(Image()->timer, c.timer);
    }
    // Another layout, or a mirrored race.
    zp2test::NewObjectList();
    ImageRow(100);
    Row()[1] = 2;
    EXPECT_EQ(func_800A89C8(TestWord(kRow)), 32);
    EXPECT_EQ(Image(), nullptr);
    D_80091FCC = 1;
    ImageRow(100);
    func_800A89C8(TestWord(kRow));
    EXPECT_EQ(Image()->pos[0], -100.0f);
}

TEST_F(Placed, AnImageBlinksOnItsTimes) {
    // Ticks of 2: on 10, off 5, no delay.
    ImageRow(0, 0, 0, 10, 5, 1);
    func_800A89C8(TestWord(kRow));
    PlacedImage* p = Image();
    Step(p);  // the first update
    std::vector<s16> states;
    for (int i = 0; i < 10; ++i) {
        Step(p);
        states.push_back(p->dark);
    }
    // It goes dark on the fifth step. The off time of 5 then runs 3, 1, -1 in ticks of 2, so
    // darkness lasts three steps, and the eighth lights it again.
    EXPECT_EQ(states, (std::vector<s16>{0, 0, 0, 0, 1, 1, 1, 0, 0, 0}));

    zp2test::NewObjectList();
    ImageRow(0, 0, 0, 10, 5, 0);
    func_800A89C8(TestWord(kRow));
    p = Image();
    for (int i = 0; i < 50; ++i) {
        Step(p);
        EXPECT_EQ(p->dark, 0);
    }
}

TEST_F(Placed, ABlockBoundImageFollowsTheFirstRockingBlock) {
    ImageRow(0, 0, 0, 10, 5, 0, 1);
    func_800A89C8(TestWord(kRow));
    PlacedImage* p = Image();
    // All ones marks a block still to be looked up. The first update searches the chain; here it
    // is empty, so the word becomes 0 and the image is hidden.
    EXPECT_EQ(p->block, 0xFFFFFFFFu);
    Step(p);
    EXPECT_EQ(p->block, 0u);
    EXPECT_EQ(p->shown, 0);
    // Never shown: its sub-list is an end.
    func_800A8D1C(GameWord(&D_80090EA0[0]), GameWord(p), 0);
    EXPECT_EQ(GameLoad32(p->displayList), 0xDF000000u);

    // A chain of two blocks, the second of motion kind 99.
    TrackBlock* nodes = GamePtr<TrackBlock>(TestWord(kBlocks));
    TrackBlockHeader* headers = GamePtr<TrackBlockHeader>(TestWord(kBlocks + 0x400));
    TrackBlockData* data = GamePtr<TrackBlockData>(TestWord(kBlocks + 0x800));
    TrackBlockMotion* motion = GamePtr<TrackBlockMotion>(TestWord(kBlocks + 0x1000));
    // Builds the path the lookup follows, from node to header to data to motion. The first block
    // has kind 3 so that a search which simply took the head would fail. The image keeps the word
    // of the block's data, not of its node.
    for (int i = 0; i < 2; ++i) {
        nodes[i] = TrackBlock{};
        headers[i] = TrackBlockHeader{};
        data[i] = TrackBlockData{};
        motion[i] = TrackBlockMotion{};
        nodes[i].header = GameWord(&headers[i]);
        headers[i].data = GameWord(&data[i]);
        data[i].motion = GameWord(&motion[i]);
        motion[i].kind = i == 0 ? 3 : 99;
    }
    nodes[0].next = GameWord(&nodes[1]);
    D_80174BF8 = GameWord(&nodes[0]);
    zp2test::NewObjectList();
    ImageRow(0, 0, 0, 10, 5, 0, 1);
    func_800A89C8(TestWord(kRow));
    p = Image();
    Step(p);
    EXPECT_EQ(p->block, GameWord(&data[1]));
    EXPECT_EQ(p->shown, 1);
}

TEST_F(Placed, ABlockBoundImageFlickersByTheRandomSequence) {
    // Bound to a block by hand, so the flicker is drawn.
    ImageRow(0, 0, 0, 10, 5, 0, 1);
    func_800A89C8(TestWord(kRow));
    PlacedImage* p = Image();
    static TrackBlockData data;
    p->block = GameWord(&data);
    p->update = GameWord(reinterpret_cast<const void*>(&func_800A8BC4));
    D_80091F7C = 0x1234;
    D_80091F7E = 0x5678;
    std::vector<f32> expect;
    // Draws the expected values from the same generator, then the seeds are put back so that the
    // updates replay them. A draw of 512 would give 2 x 1.5 = 3.0. The match over three steps also
    // requires exactly one draw for each update, and only the y scale may change.
    for (int i = 0; i < 3; ++i) expect.push_back(2.0f * (1.0f + f32(func_80058940(1536)) / 1024.0f));
    D_80091F7C = 0x1234;
    D_80091F7E = 0x5678;
    for (int i = 0; i < 3; ++i) {
        Step(p);
        EXPECT_EQ(p->scaleMatrix[0], 2.0f);
        EXPECT_EQ(p->scaleMatrix[5], expect[i]);
        EXPECT_EQ(p->scaleMatrix[10], 2.0f);
    }
    // Unbound: no flicker.
    p->block = 0;
    Step(p);
    EXPECT_EQ(p->scaleMatrix[5], 2.0f);
}

TEST_F(Placed, AnImageDrawsItsSubList) {
    ImageRow(0, 1);
    func_800A89C8(TestWord(kRow));
    PlacedImage* p = Image();
    Step(p);
    Step(p);
    func_800A8D1C(GameWord(&D_80090EA0[0]), GameWord(p), 0);
    ASSERT_EQ(p->displayList, TestWord(kData));
    const u32* l = GamePtr<u32>(p->displayList);
    // Pairs of F3DEX2 command words. The colour word packs 10, 20, 30 and alpha 255. Rows of 16
    // bytes make a 32 x 32 texture of 4-bit texels 512 bytes long, the same step that leads from
    // one image number to the next. The second texture goes to texture memory word 0x100, clear of
    // the first.
    const u32 want[][2] = {{0xDA380003, TestWord(kPool)},
                           {0xDE000000, GameWord(D_80093A98)},
                           {0xDE000000, GameWord(D_800B38F0)},
                           {0xFA000000, 0x0A141EFF},
                           {0xFD88000F, GameWord(D_800B4DC0) + 512},
                           {0xF5880400, 0x07014050},
                           {0xE6000000, 0},
                           {0xF4000000, 0x0703E07C},
                           {0xE7000000, 0},
                           {0xF5800400, 0x00014050},
                           {0xF2000000, 0x0007C07C},
                           {0xFD900000, GameWord(D_800B53C0)},
                           {0xF5900100, 0x07014050},
                           {0xE6000000, 0},
                           {0xF3000000, 0x070FF400},
                           {0xE7000000, 0},
                           {0xF5800500, 0x01014050},
                           {0xF2000000, 0x0107C07C},
                           {0xDE000000, GameWord(D_800B4040)},
                           {0xDF000000, 0}};
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l[2 * i], want[i][0]);
        EXPECT_EQ(l[2 * i + 1], want[i][1]);
    }
    // The matrix carries the scale and the position less the camera's.
    static f32 m[16];
    func_80057A94(TestWord(kPool), GameWord(m));
    EXPECT_NEAR(m[12], 0.0f - 10.0f, 0.01);
    EXPECT_NEAR(m[13], 200.0f - 20.0f, 0.01);
    EXPECT_NEAR(m[14], 300.0f - 30.0f, 0.01);
    // Rotation keeps the length of a matrix row, so the length of the first row is the scale
    // whichever way the image is turned. The tolerance covers rounding in the fixed-point matrix.
    EXPECT_NEAR(std::hypot(m[0], m[1], m[2]), 2.0f, 1e-3);
}

TEST_F(Placed, ABlockBoundImageScrollsItsSecondTile) {
    ImageRow(0, 1, 0, 10, 5, 0, 1);
    func_800A89C8(TestWord(kRow));
    PlacedImage* p = Image();
    static TrackBlockData data;
    // Every fifth element is on the diagonal of a 4 x 4 matrix, so this is the identity; the next
    // line adds the movement in element 12. The image's own x is 0, so its drawn x is 1000 - 10 =
    // 990.
    for (int i = 0; i < 16; ++i) data.localToWorld[i] = i % 5 == 0 ? 1.0f : 0.0f;
    data.localToWorld[12] = 1000.0f;  // moved along x
    p->block = GameWord(&data);
    p->update = GameWord(reinterpret_cast<const void*>(&func_800A8BC4));
    Step(p);
    D_80091E74 = 1000;
    func_800A8D1C(GameWord(&D_80090EA0[0]), GameWord(p), 0);
    const u32* l = GamePtr<u32>(p->displayList);
    EXPECT_EQ(l[8], 0xFC5095FFu);
    EXPECT_EQ(l[9], 0x3FFDFE38u);
    EXPECT_EQ(l[11], GameWord(D_800B36F0));
    EXPECT_EQ(l[2 * 12 + 1], GameWord(D_800B34F0));
    // The scroll is ten units per clock frame, placed in the low 12-bit field of the tile size
    // command. 10 x 1000 = 0x2710, and the mask leaves 0x710, so the value wraps instead of
    // spilling into the field above.
    EXPECT_EQ(l[2 * 19], 0xF2000000u | ((10 * 1000) & 0xFFE));
    EXPECT_EQ(l[2 * 20 + 1], GameWord(D_800B3960));
    EXPECT_EQ(l[2 * 21], 0xDF000000u);
    static f32 m[16];
    func_80057A94(TestWord(kPool), GameWord(m));
    EXPECT_NEAR(m[12], 1000.0f - 10.0f, 0.01);
}

// Writes one 40-byte disc row: kind 16, layout, facing as three 16-bit values at 2, position at 8,
// scale at 20, spin at 24 and six colour bytes from 28. Spin 0x18000 is 1.5 per tick. The colour
// bytes run 1 to 6, so the environment colour is 1, 2, 3 and the primitive colour 4, 5, 6.
void DiscRow(s32 x, s16 fx, s16 fy, s16 fz, s32 scale = 0x20000) {
    std::memset(Row(), 0, 40);
    Row()[0] = 16;
    Row()[1] = 1;
    const s16 f[3] = {fx, fy, fz};
    std::memcpy(Row() + 2, f, sizeof f);
    const s32 p[3] = {x, 0, 0};
    std::memcpy(Row() + 8, p, sizeof p);
    std::memcpy(Row() + 20, &scale, 4);
    const s32 spin = 0x18000;
    std::memcpy(Row() + 24, &spin, 4);
    for (int i = 0; i < 6; ++i) Row()[28 + i] = u8(1 + i);
}

PlacedDisc* Disc() {
    const u32 o = GamePtr<GameObject>(D_8018D328)->next;
    return o ? GamePtr<PlacedDisc>(o) : nullptr;
}

TEST_F(Placed, ADiscRowMakesItsObjectInOneViewRacesOnly) {
    DiscRow(100, 1, 2, 3);
    EXPECT_EQ(func_800A92A8(TestWord(kRow)), 40);
    PlacedDisc* d = Disc();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->flags & 0x03, 0x03);
    EXPECT_EQ(d->update, GameWord(reinterpret_cast<const void*>(&func_800A94C0)));
    EXPECT_EQ(d->draw, GameWord(reinterpret_cast<const void*>(&func_800A94F8)));
    EXPECT_EQ(d->scale, 2.0f);
    EXPECT_EQ(d->spinPerTick, 1.5f);
    // One less than the current frame number, so the first draw on frame 50 finds the stamp out of
    // date and builds the matrix.
    EXPECT_EQ(d->stamp, 49);
    EXPECT_EQ(d->envColour[2], 3);
    EXPECT_EQ(d->primColour[0], 4);
    std::vector<u64> ids;
    for (const auto& c : WatchedCalls("func_800ABD7C")) ids.push_back(c.args[0]);
    EXPECT_EQ(ids, (std::vector<u64>{0x10010, 0x10011}));
    func_800A94C0(GameWord(d), 0);
    func_800A94C0(GameWord(d), 0);
    // Two updates of 2 ticks at 1.5 per tick make 6.0, and the scroll moves by one per tick.
    EXPECT_EQ(d->spin, 6.0f);
    EXPECT_EQ(d->scroll, 4);

    zp2test::NewObjectList();
    zp2test::ClearWatchedCalls();
    D_80091FCC = 1;
    D_800B2A24 = 1;
    DiscRow(100, 1, 2, 3);
    func_800A92A8(TestWord(kRow));
    EXPECT_EQ(Disc()->pos[0], -100.0f);
    EXPECT_EQ(Disc()->facing[0], -1);
    EXPECT_TRUE(WatchedCalls("func_800ABD7C").empty());  // textures held

    zp2test::NewObjectList();
    D_8017C950 = 2;
    DiscRow(100, 1, 2, 3);
    // A race with two views makes no disc, but the row's length is still returned.
    EXPECT_EQ(func_800A92A8(TestWord(kRow)), 40);
    EXPECT_EQ(Disc(), nullptr);
}

// Alpha fits the greater of two ramps, held to 0 to 255: (distance from the plane - 512) / 2 and
// (distance from the centre - 50 x scale) / 2. At z 900 with scale 15 these are 194 and 75, so 194
// is drawn; at x 600 with scale 2 the plane gives nothing and the centre (600 - 100) / 2 = 250.
TEST_F(Placed, ADiscFadesOutNearItsPlaneAndCentre) {
    // The disc faces +z at the origin; scale 2 keeps 100 round its centre.
    const struct {
        const char* name;
        f32 x, z;
        s32 scale;
        u32 alpha;
    } kCases[] = {
        {"in its plane 600 out", 600, 0, 0x20000, 250},
        {"within 512 of its plane and within 100", 50, 50, 0x20000, 0},
        {"far out", 0, 2000, 0x20000, 255},
        {"beyond 1,024 from its plane", 0, 1100, 0x200000, 255},
        {"its plane's ramp", 0, 900, 0xF0000, 194},
        {"512 + 50 x scale from its centre", 612, 0, 0x20000, 255},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        zp2test::NewObjectList();
        // Puts the output positions back for each case, so the lists overwrite one another instead
        // of growing through the test memory.
        D_80178690 = TestWord(kData);
        D_8017C118 = 0;
        DiscRow(0, 0, 0, 100, c.scale);
        func_800A92A8(TestWord(kRow));
        ViewRecord& v = D_80090EA0[0];
        v.pos[0] = c.x;
        v.pos[1] = 0;
        v.pos[2] = c.z;
        func_800A94F8(GameWord(&v), GameWord(Disc()), 0);
        const u32* l = GamePtr<u32>(Disc()->displayList);
        EXPECT_EQ(l[2 * 20], 0xFA000000u);
        EXPECT_EQ(l[2 * 20 + 1], 0x04050600u | c.alpha);
    }
}

TEST_F(Placed, ADiscDrawsTwoWrappingTexturesAndBuildsItsMatrixOncePerFrame) {
    D_800B3228 = 1;
    D_80090EA0[0].pos[2] = 2000.0f;
    DiscRow(0, 0, 0, 100);
    func_800A92A8(TestWord(kRow));
    PlacedDisc* d = Disc();
    // Wider than the 12-bit tile field on purpose: only 0x234 may reach the command, which appears
    // below as 0xF2234000.
    d->scroll = 0x1234;
    func_800A94F8(GameWord(&D_80090EA0[0]), GameWord(d), 0);
    EXPECT_EQ(d->stamp, 50);
    const u32* l = GamePtr<u32>(d->displayList);
    const u32 want[][2] = {{0xDA380003, TestWord(kPool)},
                           {0xDE000000, GameWord(D_80093A98)},
                           {0xDE000000, GameWord(D_800B3980)},
                           {0xE200001C, 0xC81049D8},
                           {0xFD900000, D_8018D7D8},
                           {0xF5900000, 0x07018060},
                           {0xE6000000, 0},
                           {0xF3000000, 0x073FF200},
                           {0xE7000000, 0},
                           {0xF5800800, 0x00018060},
                           {0xF2000000, 0x000FC0FC},
                           {0xFD900000, D_8018D7DC},
                           {0xF5900100, 0x07018060},
                           {0xE6000000, 0},
                           {0xF3000000, 0x073FF200},
                           {0xE7000000, 0},
                           {0xF5800900, 0x01018060},
                           {0xF2000000, 0x010FC0FC},
                           {0xF2234000, 0},
                           {0xFB000000, 0x010203FF},
                           {0xFA000000, 0x04050600 | 255},
                           {0xDE000000, GameWord(D_800B4040)},
                           {0xDF000000, 0}};
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l[2 * i], want[i][0]);
        EXPECT_EQ(l[2 * i + 1], want[i][1]);
    }
    // Within one drawn frame the matrix stays as built.
    const f32 built = d->matrix[0];
    // Changes what the matrix would be built from. The draw on frame 50 must ignore it because the
    // stamp already matches, and the one on frame 51 must take it up.
    d->spin = 90.0f;
    func_800A94F8(GameWord(&D_80090EA0[0]), GameWord(d), 0);
    EXPECT_EQ(d->matrix[0], built);
    D_8017C8A4 = 51;
    func_800A94F8(GameWord(&D_80090EA0[0]), GameWord(d), 0);
    EXPECT_NE(d->matrix[0], built);
    D_800B3228 = 0;
    func_800A94F8(GameWord(&D_80090EA0[0]), GameWord(d), 0);
    EXPECT_EQ(GamePtr<u32>(d->displayList)[7], 0xC8104340u);
}

TEST_F(Placed, AnImageOutOfEveryViewKeepsItsMatrixUnlessAScenePlaysIt) {
    ImageRow(0);
    func_800A89C8(TestWord(kRow));
    PlacedImage* p = Image();
    Step(p);
    p->viewMask = 0;
    // A value no rebuild would produce, so finding it again proves that the update left the matrix
    // alone.
    p->scaleMatrix[0] = -7.0f;
    D_80090EA0[0].rangeScale = 0.0f;  // nothing is in range
    Step(p);
    EXPECT_EQ(p->viewMask, 0);
    EXPECT_EQ(p->scaleMatrix[0], -7.0f);
    // A scene's own object needs no view mask.
    D_800B2A20 = 1;
    Step(p);
    EXPECT_EQ(p->viewMask, 0);
    EXPECT_EQ(p->scaleMatrix[0], 2.0f);
    EXPECT_EQ(p->scaleMatrix[15], 1.0f);
}

}  // namespace
