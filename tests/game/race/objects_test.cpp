// The game-object list: the update pass walks and unlinks as objects ask, the
// view mask and the draw pass cull by the view's camera, and the translucent
// lists are called farthest first, bounded, with no overflowing sums.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/race/race.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/counting_new.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/log_capture.h"
#include "tests/support/object_list.h"
#include "zp2_data.h"

// The fakes log their calls under the function's own name, which is what Trace() matches to print
// E, S and C.
ZP2_FAKE(void, func_800FFA10, (), ())
ZP2_FAKE(void, func_8010B944, (), ())
ZP2_FAKE(void, func_8010C1EC, (u32 view, s32 parity), (view, parity))

namespace {

using zp2test::TestWord;

// What a test object does when updated or drawn.
enum Action : s32 {
    kRemove = 1,  // asks to leave the list
    kCreate = 2,  // creates object 90 + id (once)
    kMaskView1 = 4,  // sets view bit 1 alone
    kFillSlots = 8,  // its draw nearly fills the matrix pool
};

// The game-side header has to stay first: the list links GameObject addresses, and the same
// address is read here as a TestObject to reach id and action.
struct TestObject {
    GameObject h;
    s32 id;
    s32 action;
};

constexpr u32 kList = 0x200000;  // the main display list, in test memory
constexpr u32 kEffects = 0x100000;

// Callbacks are stored in objects as 32-bit game words, so a host function pointer has to pass
// through GameWord before it fits a field such as h.update.
template <typename F>
u32 Word(F* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}

// Create stores the addresses of both callbacks while Update itself calls Create, so the pair has
// to be declared ahead.
void Update(u32 object, u32 predecessor);
void Draw(u32 view, u32 object, s32 parity);

// Allocates through the game's own func_800978BC, which also links the object when a list head
// exists and D_800B2A20 is 0. The fields set here are needed because the allocation leaves the
// update word, for one, holding old heap bytes. There is no check for a 0 result, so the heap must
// have room.
u32 Create(s32 id, u16 flags, s32 action = 0) {
    const u32 w = func_800978BC(sizeof(TestObject));
    TestObject* o = GamePtr<TestObject>(w);
    o->h.update = Word(&Update);
    o->h.draw = Word(&Draw);
    o->h.flags = flags;
    // Gives each id its own list word, so a command's second word tells which object it came from:
    // id 2 gives 0xD1000002.
    o->h.displayList = 0xD1000000u + u32(id);
    o->h.pos[0] = o->h.pos[1] = o->h.pos[2] = 0.0f;
    o->id = id;
    o->action = action;
    return w;
}

void Update(u32 object, u32 predecessor) {
    TestObject* o = GamePtr<TestObject>(object);
    // Recorded before the actions run, so an object that removes itself still shows in the trace,
    // and the mask logged is the one the update pass handed over.
    zp2test::RecordCall("update", {u64(o->id), o->h.viewMask, predecessor});
    if (o->action & kRemove) func_80097944();
    if (o->action & kCreate) {
        // The bit is dropped before creating, so the second pass does not add another object. The
        // new one goes to the tail and is updated in the same walk, as u91 in the trace shows.
        o->action &= ~kCreate;
        Create(90 + o->id, OBJ_ALL_VIEWS);
    }
    if (o->action & kMaskView1) o->h.viewMask |= 2;
}

void Draw(u32 view, u32 object, s32 parity) {
    TestObject* o = GamePtr<TestObject>(object);
    zp2test::RecordCall("draw", {u64(o->id), view, u64(parity)});
    // 8162 is the first count at which the object walk stops; at 8161 it still runs on.
    if (o->action & kFillSlots) D_8017C118 = 8162;
}

void DrawEffect(u32 view, u32 record, s32 parity) { zp2test::RecordCall("effect", {record, view, u64(parity)}); }

// The calls as one line: u<id> (with ! when its mask was not cleared), d<id>,
// e for an effect record, E and S for the pools' updates, C for the shot draw.
std::string Trace() {
    std::string out;
    for (const auto& c : zp2test::WatchedCalls()) {
        // The separator is added before the name is matched, so a newly watched function needs its
        // own letter below or it shows up as a stray space.
        if (!out.empty()) out += ' ';
        if (c.name == "update") out += "u" + std::to_string(c.args[0]) + (c.args[1] != 0 ? "!" : "");
        if (c.name == "draw") out += "d" + std::to_string(c.args[0]);
        if (c.name == "effect") out += "e";
        if (c.name == "func_800FFA10") out += "E";
        if (c.name == "func_8010B944") out += "S";
        if (c.name == "func_8010C1EC") out += "C";
    }
    return out;
}

std::vector<s32> Listed() {
    std::vector<s32> ids;
    // Starts at the head's next because the head is a bare list anchor, not a TestObject with an
    // id. A head must exist when this is called.
    for (u32 w = GamePtr<GameObject>(D_8018D328)->next; w != 0; w = GamePtr<GameObject>(w)->next)
        ids.push_back(GamePtr<TestObject>(w)->id);
    return ids;
}

class ObjectList : public ::testing::Test {
protected:
    // Besides the run gtest gives it, the table-driven tests call this again for each case, so it
    // has to reset whatever a case may change: the list, the effect chain, the matrix count, the
    // display list pointer and the cameras.
    void SetUp() override {
        zp2test::NewObjectList();
        D_80164918 = 0;
        D_8017C118 = 0;
        D_80173CC0 = TestWord(kList);
        D_80174C14 = 2;
        // The four views share one camera at (100, 200, 300) looking along +z. With farDistance
        // 6000 and rangeScale 1 the tests below expect objects to be kept up to 6500 on an axis.
        for (s32 v = 0; v < 4; ++v) {
            ViewRecord& r = D_80090EA0[v];
            r.pos[0] = 100.0f;
            r.pos[1] = 200.0f;
            r.pos[2] = 300.0f;
            r.forward[0] = r.forward[1] = 0.0f;
            r.forward[2] = 1.0f;
            r.farDistance = 6000;
            r.rangeScale = 1.0f;
        }
        zp2test::ClearWatchedCalls();
    }

    // Places an object relative to that shared camera, so the tests can speak in offsets: dz of
    // -10 is 10 behind it.
    void At(u32 object, f32 dx, f32 dy, f32 dz) {
        f32* p = GamePtr<GameObject>(object)->pos;
        p[0] = 100.0f + dx;
        p[1] = 200.0f + dy;
        p[2] = 300.0f + dz;
    }

    // Notes where the display list stands, runs the draw pass, then reads back what was appended.
    // The result is the sequence of called lists, in the order the pass wrote them.
    std::vector<u32> Lists(s32 view) {
        const u32 start = D_80173CC0;
        func_800974CC(view, 1);
        std::vector<u32> lists;
        for (const auto& c : zp2test::AppendedCommands(start)) {
            EXPECT_EQ(c.w0, 0xDE000000u);
            lists.push_back(c.w1);
        }
        return lists;
    }

    // A member, so it is constructed before the first SetUp and outlives the repeated SetUp calls
    // within one test.
    zp2test::GameCore core_;
};

TEST_F(ObjectList, TheUpdatePassUpdatesUnlinksAndAppendsInOneWalk) {
    struct Obj {
        u16 flags;
        s32 action;
    };
    const struct {
        const char* name;
        std::vector<Obj> objects;  // ids 1, 2, ...
        const char* trace;  // two update passes, then view 0's draw
        std::vector<s32> listed;
    } kCases[] = {
        {"self-removing", {{0, 0}, {0, kRemove}, {0, 0}}, "u1 u2 u3 E S u1 u3 E S d1 d3 C", {1, 3}},
        {"two adjacent removals",
         {{0, 0}, {0, kRemove}, {0, kRemove}, {0, 0}},
         "u1 u2 u3 u4 E S u1 u4 E S d1 d4 C",
         {1, 4}},
        {"no-update before a removal",
         {{OBJ_NO_UPDATE, 0}, {0, kRemove}, {0, 0}},
         "u2 u3 E S u3 E S d1 d3 C",
         {1, 3}},
        {"created in an update", {{0, kCreate}, {0, 0}}, "u1 u2 u91 E S u1 u2 u91 E S d1 d2 d91 C", {1, 2, 91}},
        {"removing the tail", {{0, 0}, {0, kRemove}}, "u1 u2 E S u1 E S d1 C", {1}},
    };
    for (const auto& c : kCases) {
        SetUp();
        for (size_t i = 0; i < c.objects.size(); ++i) {
            // Objects start at the world origin, 300 behind the camera with radius 0, so without
            // OBJ_ALL_VIEWS the draw at the end would cull them and the d entries would be
            // missing.
            const u32 o = Create(s32(i + 1), c.objects[i].flags | OBJ_ALL_VIEWS, c.objects[i].action);
            GamePtr<GameObject>(o)->viewMask = 0xF;  // the update pass clears it first
        }
        func_80097430();
        func_80097430();
        func_800974CC(0, 0);
        EXPECT_EQ(Trace(), c.trace) << c.name;
        EXPECT_EQ(Listed(), c.listed) << c.name;
    }
}

TEST_F(ObjectList, AnUpdateIsGivenItsPredecessorAndANoUpdateObjectKeepsItsMask) {
    const u32 a = Create(1, OBJ_NO_UPDATE);
    GamePtr<GameObject>(a)->viewMask = 5;
    const u32 b = Create(2, 0, kRemove);
    Create(3, 0);
    func_80097430();
    const auto calls = zp2test::WatchedCalls("update");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args[2], a);
    EXPECT_EQ(calls[1].args[2], a);  // b left; a stays the predecessor
    EXPECT_EQ(GamePtr<GameObject>(a)->viewMask, 5);
    // Unlinking b leaves b's own next word readable, so it can be compared with the link that now
    // bypasses b.
    EXPECT_EQ(GamePtr<GameObject>(a)->next, GamePtr<GameObject>(b)->next);
}

TEST_F(ObjectList, CreateTakesRoundedHeapClearsTheHeaderAndAppends) {
    const u32 first = Create(1, 0);
    const u32 before = D_80090CF8;
    // Fills the bytes about to be handed out, so a field that reads 0 afterwards was really
    // cleared and one that reads 0xFFFFFFFF was left alone.
    std::memset(GamePtr<void>(before), 0xFF, 32);
    const u32 o = func_800978BC(20);
    EXPECT_EQ(o, before);
    // A request for 20 bytes moves the heap top by 32.
    EXPECT_EQ(D_80090CF8 - before, 32u);
    EXPECT_EQ(D_800B2A28, o);
    const GameObject* g = GamePtr<GameObject>(o);
    EXPECT_EQ(g->next, 0u);
    EXPECT_EQ(g->flags, 0);
    EXPECT_EQ(g->viewMask, 0);
    EXPECT_EQ(g->cullRadius, 0.0f);
    EXPECT_EQ(g->update, 0xFFFFFFFFu);  // left to the creator
    EXPECT_EQ(GamePtr<GameObject>(first)->next, o);

    // While a scene owns its objects they are made but not listed.
    D_800B2A20 = 1;
    const u32 own = func_800978BC(36);
    EXPECT_NE(own, 0u);
    EXPECT_EQ(D_800B2A28, own);
    EXPECT_EQ(g->next, 0u);
    D_800B2A20 = 0;

    // With 16 bytes left the 20-byte request, rounded up, does not fit: the result and D_800B2A28
    // are both 0 and the old tail keeps its empty link.
    D_80090CF8 = zp2test::GameCore::HeapLimit() - 16;
    EXPECT_EQ(func_800978BC(20), 0u);
    EXPECT_EQ(D_800B2A28, 0u);
    EXPECT_EQ(g->next, 0u);
}

// Objects can still be allocated without a head, and both passes skip the walk but go on to the
// pool updates and the shot draw, hence E, S and C alone.
TEST_F(ObjectList, WithoutAHeadNothingIsListedUpdatedOrDrawn) {
    D_8018D328 = 0;
    const u32 o = Create(1, OBJ_ALL_VIEWS);
    EXPECT_NE(o, 0u);
    func_80097430();
    const u32 start = D_80173CC0;
    func_800974CC(0, 0);
    EXPECT_EQ(Trace(), "E S C");
    EXPECT_EQ(D_80173CC0, start);
}

TEST_F(ObjectList, TheViewMaskCullsByBoxAndFacing) {
    // The box limit is inclusive on either side of an axis: 6500 passes, 6501 does not. The facing
    // test gives way by the cull radius, so 10 behind passes with 3072 and fails with 0. Mask bit
    // v stands for view v, so three views give 7.
    const struct {
        const char* name;
        u16 flags;
        f32 d[3];  // object minus view 0's camera
        f32 cull;
        s32 views;
        u16 mask;
    } kCases[] = {
        {"6500 on x", 0, {6500, 0, 0}, 3072, 1, 1},
        {"6501 on x", 0, {6501, 0, 0}, 3072, 1, 0},
        {"-6500 on x", 0, {-6500, 0, 0}, 3072, 1, 1},
        {"-6501 on x", 0, {-6501, 0, 0}, 3072, 1, 0},
        {"6500 ahead on z", 0, {0, 0, 6500}, 3072, 1, 1},
        {"-6501 on y", 0, {0, -6501, 0}, 3072, 1, 0},
        {"10 behind, radius 3072", 0, {0, 0, -10}, 3072, 1, 1},
        {"10 behind, radius 0", 0, {0, 0, -10}, 0, 1, 0},
        {"10 behind, radius 0, no facing", OBJ_NO_FACING_TEST, {0, 0, -10}, 0, 1, 1},
        {"10 ahead, radius 0", 0, {0, 0, 10}, 0, 1, 1},
        {"all views of three", OBJ_ALL_VIEWS, {1e7f, 0, 0}, 0, 3, 7},
        {"all views of none", OBJ_ALL_VIEWS, {0, 0, 0}, 0, 0, 0},
        {"no views", 0, {0, 0, 10}, 3072, 0, 0},
        {"far from view 1's camera", 0, {0, 0, 10}, 3072, 2, 1},
    };
    for (const auto& c : kCases) {
        SetUp();
        // View 1 is moved far off on x, so with two views an ordinary object near view 0 gets mask
        // 1, while OBJ_ALL_VIEWS still sets the bit for view 1.
        D_80090EA0[1].pos[0] = 50000.0f;
        D_80174C14 = c.views;
        const u32 o = Create(1, c.flags);
        At(o, c.d[0], c.d[1], c.d[2]);
        GamePtr<GameObject>(o)->cullRadius = c.cull;
        func_80097954(o);
        EXPECT_EQ(GamePtr<GameObject>(o)->viewMask, c.mask) << c.name;
    }
}

TEST_F(ObjectList, TheViewMaskLimitFollowsTheRangeScale) {
    D_80174C14 = 1;
    D_80090EA0[0].rangeScale = 0.5f;  // limit 3250
    const u32 o = Create(1, OBJ_NO_FACING_TEST);
    At(o, 3250, 0, 0);
    func_80097954(o);
    EXPECT_EQ(GamePtr<GameObject>(o)->viewMask, 1);
    // Cleared so that the second result cannot be the first one left over. The limit is 6500 * 0.5
    // = 3250, and 3251 must set nothing.
    GamePtr<GameObject>(o)->viewMask = 0;
    At(o, 3251, 0, 0);
    func_80097954(o);
    EXPECT_EQ(GamePtr<GameObject>(o)->viewMask, 0);
}

TEST_F(ObjectList, TheDrawPassSkipsHiddenAndFollowsViewMasks) {
    Create(1, OBJ_HIDDEN | OBJ_ALL_VIEWS);
    Create(2, OBJ_USE_VIEW_MASK, kMaskView1);
    // The update has to run first, since object 2 sets its view bit there. Bit 1 alone then means
    // no draw for view 0 and one for view 1.
    func_80097430();
    zp2test::ClearWatchedCalls();
    func_800974CC(0, 0);
    func_800974CC(1, 1);
    EXPECT_EQ(Trace(), "C d2 C");
    const auto draws = zp2test::WatchedCalls("draw");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[1], GameWord(&D_80090EA0[1]));
    EXPECT_EQ(draws[0].args[2], 1u);
}

// The draw pass has its own cull, which ignores rangeScale: object 1 at 6500 is drawn at scale
// 0.5, where the view mask's limit would be 3250.
TEST_F(ObjectList, TheReachIsTheFarDistanceWithoutTheRangeScale) {
    D_80090EA0[0].rangeScale = 0.5f;
    At(Create(1, OBJ_NO_FACING_TEST), 6500, 0, 0);
    At(Create(2, OBJ_NO_FACING_TEST), 0, -6501, 0);
    At(Create(3, 0), 0, 0, -10);  // behind, radius 0
    At(Create(4, 0), 0, 0, 10);
    func_800974CC(0, 0);
    EXPECT_EQ(Trace(), "d1 d4 C");
}

// Distances are 30 for object 2, 25 for the effect, 20 for objects 3 and 5, and 10 for object 1.
// The tie at 20 is settled by list order, 3 before 5.
TEST_F(ObjectList, DeferredListsAreCalledFarthestFirstEqualOnesInListOrder) {
    At(Create(1, OBJ_ALL_VIEWS | OBJ_DEFERRED), 10, 0, 0);
    At(Create(2, OBJ_ALL_VIEWS | OBJ_DEFERRED), 0, -30, 0);
    At(Create(3, OBJ_ALL_VIEWS | OBJ_DEFERRED), 0, 0, 20);
    At(Create(4, OBJ_ALL_VIEWS), 0, 0, 50);  // drawn, not kept
    At(Create(5, OBJ_ALL_VIEWS | OBJ_DEFERRED), 20, 0, 0);
    // An effect record's list joins the same sort.
    EffectSlot* e = GamePtr<EffectSlot>(TestWord(kEffects));
    std::memset(e, 0, sizeof *e);
    e->pos[0] = 100.0f;
    e->pos[1] = 200.0f + 25.0f;
    e->pos[2] = 300.0f;
    e->displayList = 0xE0000001u;
    e->drawFlags = 0x01;
    e->viewMask = 1;
    e->draw = Word(&DrawEffect);
    D_80164918 = TestWord(kEffects);
    EXPECT_EQ(Lists(0), (std::vector<u32>{0xD1000002u, 0xE0000001u, 0xD1000003u, 0xD1000005u, 0xD1000001u}));
}

// For view 0, flag 0x04 keeps the second record from being drawn and mask 2 excludes the third.
// Mask 3 includes bit 0, so the first and last are drawn.
TEST_F(ObjectList, EffectRecordsDrawByTheirOwnFlagsAndMask) {
    const u32 base = TestWord(kEffects);
    const struct {
        u8 flags;
        u32 mask;
    } kRecords[] = {{0, 1}, {0x04, 1}, {0, 2}, {0, 3}};
    for (u32 i = 0; i < 4; ++i) {
        EffectSlot* e = GamePtr<EffectSlot>(base + i * sizeof(EffectSlot));
        std::memset(e, 0, sizeof *e);
        e->drawFlags = kRecords[i].flags;
        e->viewMask = kRecords[i].mask;
        e->draw = Word(&DrawEffect);
        e->next = i < 3 ? base + (i + 1) * u32(sizeof(EffectSlot)) : 0;
    }
    D_80164918 = base;
    func_800974CC(0, 0);
    const auto drawn = zp2test::WatchedCalls("effect");
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].args[0], base);
    EXPECT_EQ(drawn[1].args[0], base + 3 * sizeof(EffectSlot));
}

TEST_F(ObjectList, ANearlyFullMatrixPoolEndsTheObjectWalkButNotTheEffects) {
    // The count takes effect after an object has been drawn: starting at 8162 still gives d1
    // before the walk ends. Effects are drawn even then, but the shot draw, C, is left out.
    const struct {
        const char* name;
        s32 slots;  // before the pass
        s32 fillAt;  // object whose draw fills the pool, 0 none
        const char* trace;
    } kCases[] = {
        {"8161 used", 8161, 0, "d1 d2 d3 e C"},
        {"filled by the first", 0, 1, "d1 e"},
        {"full before a hidden object", 8162, 0, "d1 e"},
    };
    for (const auto& c : kCases) {
        SetUp();
        Create(1, OBJ_ALL_VIEWS, c.fillAt == 1 ? kFillSlots : 0);
        Create(2, OBJ_ALL_VIEWS);
        Create(3, OBJ_ALL_VIEWS);
        EffectSlot* e = GamePtr<EffectSlot>(TestWord(kEffects));
        std::memset(e, 0, sizeof *e);
        e->viewMask = 1;
        e->draw = Word(&DrawEffect);
        D_80164918 = TestWord(kEffects);
        D_8017C118 = c.slots;
        func_800974CC(0, 0);
        EXPECT_EQ(Trace(), c.trace) << c.name;
    }
}

TEST_F(ObjectList, PastTheTableDeferredListsAreDroppedAndSaidOnceAFrame) {
    zp2test::LogCapture log;
    // The 2100 objects share one position, so the distances tie and list order decides: ids 0 to
    // 2047 are kept and the last 52 dropped.
    for (s32 i = 0; i < 2100; ++i) Create(i, OBJ_ALL_VIEWS | OBJ_DEFERRED);
    for (s32 view = 0; view < 2; ++view) {
        const auto lists = Lists(view);
        ASSERT_EQ(lists.size(), 2048u);
        for (u32 i = 0; i < 2048; ++i) ASSERT_EQ(lists[i], 0xD1000000u + i);
    }
    const std::string line = "[zp2] object draw: more than 2048 translucent lists in view 0; the rest are not drawn\n";
    EXPECT_EQ(log.Text(), line);
    // Advancing this counter starts a new frame, which lets the message appear again, this time
    // naming view 1.
    D_8017C8A4 += 1;
    Lists(1);
    EXPECT_EQ(log.Text(), line + "[zp2] object draw: more than 2048 translucent lists in view 1; the rest are not drawn\n");
}

// The offsets are picked to break narrow sums: 50000 squared passes the signed 32-bit range, three
// times 40000 squared passes the unsigned one, and 3e30 squared is beyond a float. The order must
// still be 4, 2, 3, 1.
TEST_F(ObjectList, FarDeferredObjectsSortFirstWithoutOverflow) {
    At(Create(1, OBJ_ALL_VIEWS | OBJ_DEFERRED), 0, 50000, 0);
    At(Create(2, OBJ_ALL_VIEWS | OBJ_DEFERRED), 0, 1048576, 0);  // an eliminated racer's attachment
    At(Create(3, OBJ_USE_VIEW_MASK | OBJ_DEFERRED, kMaskView1), 40000, 40000, 40000);
    At(Create(4, OBJ_ALL_VIEWS | OBJ_DEFERRED), 3e30f, 3e30f, 3e30f);
    // Gives object 3 its bit for view 1; without this pass it would be missing from the lists.
    func_80097430();
    EXPECT_EQ(Lists(1), (std::vector<u32>{0xD1000004u, 0xD1000002u, 0xD1000003u, 0xD1000001u}));
}

// Records nothing, so the 600 draws add no allocations of the log's own to the count.
void QuietDraw(u32, u32, s32) {}

TEST_F(ObjectList, TheDrawPassAllocatesNothingForItsSort) {
    const auto allocations = [] {
        zp2test::ClearWatchedCalls();
        const long before = zp2test::sNewCalls;
        func_800974CC(0, 0);
        return zp2test::sNewCalls - before;
    };
    allocations();  // the recording fakes' first calls set up their log
    const long empty = allocations();  // the recording shot-draw fake's own
    for (s32 i = 0; i < 600; ++i) {
        const u32 o = Create(i, OBJ_ALL_VIEWS | OBJ_DEFERRED);
        GamePtr<GameObject>(o)->draw = Word(&QuietDraw);
        At(o, f32((i * 37) % 101), f32(i % 7), 0);
    }
    // Equal counts with 0 and 600 deferred objects show the sort works in fixed storage.
    // std::stable_sort, which may allocate a buffer, could fail here.
    EXPECT_EQ(allocations(), empty);
}

}  // namespace
