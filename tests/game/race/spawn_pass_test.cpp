// The level-object spawn pass: a new list with the fixed objects around the
// track's rows, each row handed to its spawner and stepped over by the length
// it answers, the pools reset; a bad list ends where it goes wrong, said once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/race/level_rows.h"
#include "game/race/race.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "tests/support/log_capture.h"
#include "tests/support/pack_files.h"
#include "zp2_data.h"

namespace {

using zp2test::TestWord;

// Place zeroes the first kRowsAt bytes here for the entry table and writes the rows right behind
// them.
constexpr u32 kPackOffset = 0x10000;  // in test memory
constexpr u32 kRowsAt = 0x100;  // in the pack
constexpr u32 kRowsId = 0x00020003;  // pack 2, entry 3
// A value that is easy to recognise: the faked resource call answers it, and the head test looks
// for it in slot 66 of D_801747D0.
constexpr u32 kPortalCopy = 0x12345670;
constexpr s32 kTrack = 3;

// Tags of the objects the fixed makers list; rows' objects carry their type.
constexpr s32 kPortal = 100, kPickups = 101, kSway = 102, kGlows = 103;

// The GameObject comes first, so one address serves both views: Listed follows the links through
// GameObject and reads the tag through TestObject.
struct TestObject {
    GameObject h;
    s32 tag;
};

// Takes the object through func_800978BC, as a real maker would. Nothing here links it, so Listed
// finding it shows that the call did. A 0 answer leaves nothing to tag.
void MakeObject(s32 tag) {
    // The size has to be that of TestObject, or the tag would be written past the end of the
    // allocation.
    const u32 w = func_800978BC(sizeof(TestObject));
    if (w != 0) GamePtr<TestObject>(w)->tag = tag;
}

// The shared body of the row spawners: records the call, lists an object tagged with the row's
// type, and answers the length set for that name with SetAnswers.
s32 Spawned(const char* name, u32 row, std::vector<u64> more = {}) {
    // The row goes in front of the extra arguments, so args[0] is the row's address for every
    // spawner; Trace and the stream order test rely on that.
    more.insert(more.begin(), row);
    zp2test::RecordCall(name, more);
    // A row's first byte is its type, so the tags that Listed returns read as the stream's types.
    MakeObject(*GamePtr<u8>(row));
    return zp2test::Answer<s32>(name);
}

}  // namespace

extern "C" {
// The mode is widened through s64, so -1 is recorded as 64 one bits and equals the u64(s64(-1))
// the stream order test expects.
s32 func_800EB0E8(u32 row, s32 zero, s32 mode) { return Spawned("func_800EB0E8", row, {u64(zero), u64(s64(mode))}); }
s32 func_8009B928(u32 row) { return Spawned("func_8009B928", row); }
s32 func_800EFCC8(u32 row) { return Spawned("func_800EFCC8", row); }
s32 func_8009C9D0(u32 row) { return Spawned("func_8009C9D0", row); }
// Serves types 6 and 7, which the pass tells apart by sun: 0 for type 6 and 1 for type 7.
s32 func_800A6C8C(u32 row, s32 sun, u32 parent, s32 index) {
    return Spawned("func_800A6C8C", row, {u64(sun), parent, u64(index)});
}
s32 func_8012CE18(u32 row) { return Spawned("func_8012CE18", row); }
s32 func_800A89C8(u32 row) { return Spawned("func_800A89C8", row); }
s32 func_8012D5E0(u32 row) { return Spawned("func_8012D5E0", row); }
s32 func_800A92A8(u32 row) { return Spawned("func_800A92A8", row); }
s32 func_8012F650(u32 row) { return Spawned("func_8012F650", row); }
s32 func_801329C0(u32 row) { return Spawned("func_801329C0", row); }
s32 func_800E9BB8(u32 row) { return Spawned("func_800E9BB8", row); }
s32 func_800EA170(u32 row) { return Spawned("func_800EA170", row); }
s32 func_80146A4C(u32 row) { return Spawned("func_80146A4C", row); }

s32 func_80129DF8() {
    zp2test::RecordCall("func_80129DF8", {});
    MakeObject(kPortal);
    return 0;
}
void func_800EC7E8() {
    zp2test::RecordCall("func_800EC7E8", {});
    MakeObject(kPickups);
}
void func_8009D9B0() {
    zp2test::RecordCall("func_8009D9B0", {});
    MakeObject(kSway);
}
void func_800A87EC() {
    zp2test::RecordCall("func_800A87EC", {});
    MakeObject(kGlows);
}
// With the linker's wrap option, calls to func_800ABD7C land here, so no resource has to be loaded
// for the pass.
u32 __wrap_func_800ABD7C(u32 id) {
    zp2test::RecordCall("func_800ABD7C", {id});
    return kPortalCopy;
}
}

// These two stand for the pool resets, "effects" and "shots" in the trace. They are called even
// when there is no row stream or the head can't be allocated.
ZP2_FAKE(void, func_800FF8E0, (), ())
ZP2_FAKE(void, func_8010B8C8, (), ())
ZP2_FAKE(u32, func_800EAFE8, (u32 set), (set))
ZP2_WATCH(void, zp2_test_weapon_load, (), ())
// The item refill's load is the menu hooks' own (their tests show what it
// loads); here only that the pass asks for it, and when.
extern "C" void __wrap_zp2_refill_load() { ::zp2test::RecordCall("zp2_refill_load", ::zp2test::CallArgs()); }

namespace {

// One row type: the spawner it goes to and its row length in bytes, which is also what SetUp has
// that spawner answer.
struct Spawner {
    u8 type;
    const char* name;
    s32 length;
};
// The stream order test builds its rows in this order, so a row's offset is the sum of the lengths
// before it: type 6 starts at 40 + 32 + 24 + 32 = 128. Types that share a spawner need the same
// length, because the answer is set by spawner name.
const Spawner kSpawners[] = {
    {0, "func_800EB0E8", 40}, {1, "func_8009B928", 32}, {2, "func_800EFCC8", 24}, {3, "func_8009C9D0", 32},
    {6, "func_800A6C8C", 32}, {7, "func_800A6C8C", 32}, {8, "func_8012CE18", 24}, {9, "func_800A89C8", 32},
    {10, "func_8012D5E0", 24}, {14, "func_8012D5E0", 24}, {16, "func_800A92A8", 40}, {21, "func_8012F650", 56},
    {22, "func_801329C0", 24}, {23, "func_800E9BB8", 40}, {24, "func_800EA170", 40}, {25, "func_80146A4C", 64},
    {26, "func_80146A4C", 64},
};

// The calls by short name, one line.
std::string Trace() {
    std::string out;
    // A call without a branch of its own below is taken for a row and printed as its byte offset
    // in the list. A newly watched function that isn't a row spawner therefore needs its own
    // branch, or its args[0] is misread as an address.
    for (const auto& c : zp2test::WatchedCalls()) {
        if (!out.empty()) out += ' ';
        if (c.name == "func_80129DF8") out += "portal";
        else if (c.name == "func_800ABD7C") out += "res";
        else if (c.name == "func_800EC7E8") out += "pickups";
        else if (c.name == "func_8009D9B0") out += "sway";
        else if (c.name == "func_800FF8E0") out += "effects";
        else if (c.name == "func_8010B8C8") out += "shots";
        else if (c.name == "func_800A87EC") out += "glows";
        else if (c.name == "func_800EAFE8") out += "set" + std::to_string(c.args[0]);
        else if (c.name == "zp2_test_weapon_load") out += "weapon";
        else if (c.name == "zp2_refill_load") out += "refill";
        else out += "row@" + std::to_string(c.args[0] - TestWord(kPackOffset + kRowsAt));
    }
    return out;
}

// The trace of a pass whose list has no rows. Rows show up between pickups and sway, and set26
// between glows and weapon.
const char* const kFixed = "portal res pickups sway effects shots glows weapon refill";

// The tags in list order. The walk starts at the head's next, because the head is a plain
// GameObject without a tag.
std::vector<s32> Listed() {
    std::vector<s32> tags;
    if (D_8018D328 == 0) return tags;
    for (u32 w = GamePtr<GameObject>(D_8018D328)->next; w != 0; w = GamePtr<GameObject>(w)->next)
        tags.push_back(GamePtr<TestObject>(w)->tag);
    return tags;
}

// Builds a row stream of the given types, closed by an end row. Rows({1, 4, 0}) puts type 4 at
// byte 32, right after the 32 bytes of type 1.
std::vector<u8> Rows(const std::vector<u8>& types) {
    std::vector<zp2test::BuiltRecord> records;
    for (u8 t : types) {
        if (zp2test::ObjectRecordOf(t).size != 0)
            records.push_back(zp2test::BuildObjectRecord(t, 1, t));
        else
            records.push_back({{t, 1, 0, 0}, {t, 1, 0, 0}});  // never made by the tools: only its type is known
    }
    return zp2test::BuildObjectStream(records, 3).host;
}

class SpawnPass : public ::testing::Test {
protected:
    // Tests also call this inside their loops to start each case afresh, so whatever a case
    // changes and a later one depends on has to be set back here. D_800B2D68, D_8017C8A4 and
    // D_801747D0 are not reset; the tests that check them fill them first.
    void SetUp() override {
        zp2test::GameCore::ResetHeap();
        D_8018D328 = 0;
        D_800B2A20 = 0;
        // With the slots empty, the pack that Place puts in is the one pack loaded.
        for (u32& slot : D_8018D828) slot = 0;
        // Every track names the same rows, so a test can change the track and still find the list.
        for (u32& id : D_800B29D0) id = kRowsId;
        D_80091E68 = kTrack;
        D_80182EA8.setup.mode = 0;
        for (const Spawner& s : kSpawners) zp2test::SetAnswers(s.name, {u64(s.length)});
        Place({0xFF});
        // Comes last, so that a trace holds nothing from the set-up.
        zp2test::ClearWatchedCalls();
    }

    // The rows as entry 3 of pack 2, its size as given (else the rows').
    void Place(const std::vector<u8>& rows, s64 size = -1) {
        const u32 pack = TestWord(kPackOffset);
        // The other entries of the table read as offset 0 and size 0.
        std::memset(GamePtr<u8>(pack), 0, kRowsAt);
        PackEntry* e = GamePtr<PackEntry>(pack + 3 * sizeof(PackEntry));
        e->offset = kRowsAt;
        // The default is negative because 0 is a real case, the empty list.
        e->size = size < 0 ? u32(rows.size()) : u32(size);
        // The rows are copied whole even when the entry gives a smaller size. Bytes past that size
        // are then present, and the pass has to stop by the size, not by what it reads.
        std::memcpy(GamePtr<u8>(pack + kRowsAt), rows.data(), rows.size());
        // Slots count from pack 1, so pack 2 is in slot 1.
        D_8018D828[1] = pack;
    }

    static u32 RowsWord() { return TestWord(kPackOffset + kRowsAt); }

    zp2test::GameCore core_;
};

TEST_F(SpawnPass, AnEndTypeFirstLeavesTheFixedObjectsInOrder) {
    // Samples of the types that end a list. Ending on one is normal, so nothing is logged.
    for (u8 end : {11, 12, 17, 19, 20, 27, 128, 255}) {
        SetUp();
        Place({end, 0xFF, 0xFF, 0xFF});
        zp2test::LogCapture log;
        func_80097040();
        EXPECT_EQ(Trace(), kFixed) << int(end);
        EXPECT_EQ(Listed(), (std::vector<s32>{kPortal, kPickups, kSway, kGlows})) << int(end);
        EXPECT_EQ(log.Text(), "") << int(end);
    }
}

TEST_F(SpawnPass, TheHeadIsNewAndTheRaceTablesCleared) {
    // Stale values go in first, so that the checks below can tell a cleared field from one that
    // was zero already.
    D_8018D328 = 0x12345678;
    D_8017C8A4 = 7;
    D_800B2D68 = 0x80001234;
    std::memset(D_8017CA50, 0xFF, sizeof D_8017CA50);
    std::memset(D_801747D0, 0xFF, sizeof D_801747D0);
    // Read before the pass moves it on: the head is the pass's first allocation, so it lands where
    // the heap stood on entry.
    const u32 expectedHead = D_80090CF8;
    func_80097040();
    ASSERT_EQ(D_8018D328, expectedHead);
    const GameObject* head = GamePtr<GameObject>(D_8018D328);
    EXPECT_EQ(head->update, 0u);
    EXPECT_EQ(head->draw, 0u);
    EXPECT_EQ(head->displayList, 0u);
    EXPECT_EQ(head->flags, OBJ_LIST_HEAD);
    EXPECT_EQ(D_8017C8A4, 0);
    EXPECT_EQ(D_800B2D68, 0u);
    for (u32 w : D_8017CA50) ASSERT_EQ(w, 0u);
    for (s32 i = 0; i < 256; ++i) ASSERT_EQ(D_801747D0[i], i == 66 ? kPortalCopy : 0u) << i;
    EXPECT_EQ(zp2test::WatchedCalls("func_800ABD7C")[0].args[0], 0x10074u);
}

TEST_F(SpawnPass, EachRowGoesToItsSpawnerInStreamOrder) {
    std::vector<u8> types;
    for (const Spawner& s : kSpawners) types.push_back(s.type);
    const std::vector<u8> rows = Rows(types);
    Place(rows);
    zp2test::LogCapture log;
    func_80097040();

    const auto calls = zp2test::WatchedCalls();
    // The 9 are the fixed calls named in kFixed. This is an ASSERT because the loop below indexes
    // calls by position.
    ASSERT_EQ(calls.size(), std::size(kSpawners) + 9);
    u32 at = 0;
    for (size_t i = 0; i < std::size(kSpawners); ++i) {
        const Spawner& s = kSpawners[i];
        const auto& c = calls[3 + i];  // after portal, resource, pickups
        EXPECT_EQ(c.name, s.name) << int(s.type);
        EXPECT_EQ(c.args[0], RowsWord() + at) << int(s.type);
        at += u32(s.length);
    }
    EXPECT_EQ(calls[3].args, (std::vector<u64>{RowsWord(), 0, u64(s64(-1))}));
    EXPECT_EQ(calls[3 + 4].args, (std::vector<u64>{RowsWord() + 128, 0, 0, 0}));
    EXPECT_EQ(calls[3 + 5].args, (std::vector<u64>{RowsWord() + 160, 1, 0, 0}));
    // The end row follows the last row directly, so the table's lengths add up to the whole stream
    // without gaps.
    EXPECT_EQ(rows[at], 0xFF);

    // The resource call and the pool resets list no object, so the rows' tags sit between those of
    // pickups and sway.
    std::vector<s32> listed = {kPortal, kPickups};
    for (u8 t : types) listed.push_back(t);
    listed.push_back(kSway);
    listed.push_back(kGlows);
    EXPECT_EQ(Listed(), listed);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(SpawnPass, TheWalkStepsByTheSpawnersAnswer) {
    // A placed object that answers 40 for its 32-byte row: the 8 bytes after
    // it (a type without a spawner) are its own, and the billboard follows.
    std::vector<u8> rows = zp2test::BuildObjectRecord(9, 1, 1).host;
    // The filler is type 4, which has no spawner. A walk that stepped by the row's own 32 bytes
    // would land on it, log a line and never reach the row at 40.
    rows.insert(rows.end(), 8, 4);
    const std::vector<u8> tail = Rows({1});
    rows.insert(rows.end(), tail.begin(), tail.end());
    Place(rows);
    zp2test::SetAnswers("func_800A89C8", {40});
    zp2test::LogCapture log;
    func_80097040();
    EXPECT_EQ(Trace(), "portal res pickups row@0 row@40 sway effects shots glows weapon refill");
    EXPECT_EQ(log.Text(), "");
}

TEST_F(SpawnPass, AssetSet26OnlyInTimeTrialOnTrack11) {
    const struct {
        s32 mode, track;
        bool loaded;
    } kCases[] = {{1, 11, true}, {1, 10, false}, {1, 12, false}, {0, 11, false}, {2, 11, false}, {14, 11, false}};
    for (const auto& c : kCases) {
        SetUp();
        D_80182EA8.setup.mode = c.mode;
        D_80091E68 = c.track;
        func_80097040();
        EXPECT_EQ(Trace(), c.loaded ? "portal res pickups sway effects shots glows set26 weapon refill" : kFixed)
            << c.mode << " " << c.track;
    }
}

TEST_F(SpawnPass, WithoutARowStreamOnlyTheHeadAndThePoolResets) {
    const struct {
        const char* name;
        s32 track;
        u32 id;
    } kCases[] = {
        {"track -1", -1, kRowsId},
        {"track 19", 19, kRowsId},
        {"pack not loaded", kTrack, 0x00050003},
        {"pack 0", kTrack, 0x00000003},
    };
    // Tracks -1 and 19 lie outside the track table, pack 5 has an empty slot, and pack 0 has no
    // slot, as slots count from pack 1. Each case ends quietly, without a log line.
    for (const auto& c : kCases) {
        SetUp();
        D_80091E68 = c.track;
        for (u32& id : D_800B29D0) id = c.id;
        D_800B2D68 = 0x80001234;
        zp2test::LogCapture log;
        func_80097040();
        EXPECT_EQ(Trace(), "effects shots") << c.name;
        ASSERT_NE(D_8018D328, 0u) << c.name;
        EXPECT_EQ(GamePtr<GameObject>(D_8018D328)->next, 0u) << c.name;
        EXPECT_EQ(D_800B2D68, 0x80001234u) << c.name;  // step 7 is skipped too
        EXPECT_EQ(log.Text(), "") << c.name;
    }
}

TEST_F(SpawnPass, AFailedHeadAllocationLeavesNoList) {
    std::memset(D_801747D0, 0xFF, sizeof D_801747D0);
    D_8018D328 = 0x12345678;
    D_8017C8A4 = 7;
    // Leaves 16 bytes of heap, too few for the head.
    D_80090CF8 = zp2test::GameCore::HeapLimit() - 16;
    func_80097040();
    EXPECT_EQ(D_8018D328, 0u);
    // Still 7: this is cleared only once there is a head, while D_801747D0 is cleared regardless.
    EXPECT_EQ(D_8017C8A4, 7);
    EXPECT_EQ(D_801747D0[66], 0u);
    // The pools still forget last race's records.
    EXPECT_EQ(Trace(), "effects shots");
}

TEST_F(SpawnPass, ABadListEndsWhereItGoesWrongSaidOnce) {
    // The common tail of the lines for a type without a spawner and for an answer of 0 or less. In
    // the latter case the spawner has already run, so its row is in the trace, and the line names
    // that same row.
    const std::string noSpawner = "has no spawner; the rest of the list is skipped\n";
    const struct {
        const char* name;
        std::vector<u8> rows;
        s64 size;  // of the pack entry; -1 the rows'
        s32 answer;  // of the billboard's spawner
        const char* trace;  // of the rows
        std::string line;
    } kCases[] = {
        {"type 4", Rows({1, 4, 0}), -1, 32, "row@0", "[zp2] level objects: row type 4 at byte 32 " + noSpawner},
        {"type 5", Rows({1, 5, 0}), -1, 32, "row@0", "[zp2] level objects: row type 5 at byte 32 " + noSpawner},
        {"type 13", Rows({1, 13, 0}), -1, 32, "row@0", "[zp2] level objects: row type 13 at byte 32 " + noSpawner},
        {"type 15", Rows({1, 15, 0}), -1, 32, "row@0", "[zp2] level objects: row type 15 at byte 32 " + noSpawner},
        {"type 18", Rows({1, 18, 0}), -1, 32, "row@0", "[zp2] level objects: row type 18 at byte 32 " + noSpawner},
        {"answer 0", Rows({0, 1, 0}), -1, 0, "row@0 row@40", "[zp2] level objects: row type 1 at byte 40 " + noSpawner},
        {"answer -32", Rows({1, 0}), -1, -32, "row@0", "[zp2] level objects: row type 1 at byte 0 " + noSpawner},
        {"no end row", Rows({0, 1}), 72, 32, "row@0 row@40",
         "[zp2] level objects: the list's 72 bytes hold no end row; the rest of the list is skipped\n"},
        {"last row cut short", Rows({0, 1}), 71, 32, "row@0",
         "[zp2] level objects: row type 1 at byte 40 runs past the list's 71 bytes; the rest of the list is skipped\n"},
        {"empty list", Rows({}), 0, 32, "",
         "[zp2] level objects: the list's 0 bytes hold no end row; the rest of the list is skipped\n"},
        {"a step past the end", Rows({1}), 33, 40, "row@0",
         "[zp2] level objects: the list's 33 bytes hold no end row; the rest of the list is skipped\n"},
    };
    // The size cases turn on single bytes: rows of 40 and 32 bytes fit 72 exactly and then lack an
    // end row, while in 71 the second row is cut short and its spawner isn't called.
    for (const auto& c : kCases) {
        SetUp();
        Place(c.rows, c.size);
        // Widened through s64, so that -32 keeps its sign.
        zp2test::SetAnswers("func_8009B928", {u64(s64(c.answer))});
        zp2test::LogCapture log;
        func_80097040();
        // The space is added only when there are rows, or the empty list's expected trace would
        // hold two in a row.
        const std::string rows = *c.trace ? std::string(c.trace) + " " : "";
        // A bad list costs only its remaining rows; the fixed objects and loads after it still
        // come.
        EXPECT_EQ(Trace(), "portal res pickups " + rows + "sway effects shots glows weapon refill") << c.name;
        EXPECT_EQ(log.Text(), c.line) << c.name;
    }
}

// A row callback for WalkLevelRows; its first argument is the caller's pointer, here the counter.
s32 CountRow(void* calls, u8, u32) {
    ++*static_cast<s32*>(calls);
    return 1000;  // past any list here
}

TEST(SpawnPassRows, EachRowFitsExactlyItsOwnLength) {
    for (const Spawner& s : kSpawners) {
        const std::vector<u8> row = zp2test::BuildObjectRecord(s.type, 1, 1).host;
        ASSERT_EQ(row.size(), u32(s.length)) << int(s.type);
        EXPECT_EQ(LevelRowLength(s.type), s.length) << int(s.type);
        // At its exact length the row is visited once; one byte less and it isn't visited at all.
        // Neither buffer has room for an end row, so both walks log a line.
        for (const u32 size : {u32(s.length), u32(s.length - 1)}) {
            zp2test::LogCapture log;
            s32 calls = 0;
            EXPECT_EQ(WalkLevelRows(row.data(), size, CountRow, &calls), calls) << int(s.type);
            EXPECT_EQ(calls, size == u32(s.length) ? 1 : 0) << int(s.type) << " in " << size;
            EXPECT_NE(log.Text(), "") << int(s.type);
        }
    }
    // A length of 0 marks a type that ends the list quietly, and -1 one without a spawner, which
    // ends it with a log line.
    for (u8 end : {11, 12, 17, 19, 20, 27, 200, 255}) EXPECT_EQ(LevelRowLength(end), 0) << int(end);
    for (u8 none : {4, 5, 13, 15, 18}) EXPECT_EQ(LevelRowLength(none), -1) << int(none);
}

}  // namespace
