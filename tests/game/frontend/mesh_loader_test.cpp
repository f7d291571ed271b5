// Relocatable models from the archive and packed meshes from the ROM stream,
// with the bounds the console did not keep.
#include <array>
#include <cstring>

#include "tests/game/frontend/frontend_fixture.h"
#include "tests/support/be_bytes.h"
#include "tests/support/log_capture.h"

namespace {

using fetest::ChildChecks;
using fetest::OnFrontEnd;
using Bytes = std::vector<uint8_t>;

// A byte that the code under test leaves alone still reads 0x55, so this one value shows both a
// write past the end and a field that was never stored, such as a vertex's flag halfword at
// 0x5555.
constexpr uint8_t kFill = 0x55;
constexpr uint32_t kGuard = 64;

// A buffer in test memory filled with kFill, guard bytes after it.
struct Buffer {
    // Every Buffer is laid over the same TestWord(0x40000), and making one refills its size plus
    // the guard. Finish checking one before making the next, since the new fill wipes the old
    // contents.
    explicit Buffer(uint32_t size) : size(size) { std::memset(at, kFill, size + kGuard); }
    uint32_t Word() const { return GameWord(at); }
    // The offset is not held to size, so a test can also read the guard, as W(16) does on a
    // 16-byte buffer.
    uint32_t W(uint32_t offset) const { return GameLoad32(Word() + offset); }
    bool GuardKept() const {
        for (uint32_t i = size; i < size + kGuard; ++i)
            if (at[i] != kFill) return false;
        return true;
    }
    uint8_t* at = GamePtr<uint8_t>(zp2test::TestWord(0x40000));
    uint32_t size;
};

zp2test::FieldFile Words(const std::vector<uint32_t>& words) { return fekit::ModelWords(words); }

constexpr uint32_t kEmpty = 10, kTwoLists = 11, kPastSize = 12, kNoEnd = 13;

fekit::Archive ModelArchive() {
    fekit::Archive a = fetest::HelpArchive();
    // The leading 0 ends the offset words at once, so the rest, 0xDE000000 included, must come
    // back byte for byte.
    a.Put(kEmpty, Words({0, 0xDE000000, 0x1234, 0xAAAA, 0xBBBB}));
    // Lists at +0x10 and +0x20 behind a segment-5 offset word and a plain one.
    a.Put(kTwoLists, Words({0x05000010, 0x00000020, 0, 0, 0xE7000000, 0, 0x11111111, 0x22222222, 0xD7000002,
                            0xFFFFFFFF, 0x33333333, 0x44444444}));
    // The entry is 8 words, 32 bytes. A list needs 16 bytes from its offset: its first command and
    // the one that gets replaced. 0x10 + 16 = 32 just fits, while 0x18 + 16 = 40 and 0x1C + 16 =
    // 44 do not.
    a.Put(kPastSize, Words({0x10, 0x18, 0x1C, 0, 0xE7000000, 0, 0x11, 0x22}));
    // No 0 word; every offset too close to the end.
    a.Put(kNoEnd, Words({1, 2, 3, 4}));
    return a;
}

// An offset word becomes the buffer address plus the offset, whether it was stored as 0x05000010
// or as 0x00000020. The second command of each list is replaced by 0xDB060014, which sets segment
// 5 to the buffer, so segment-5 addresses used later in the list land inside this model.
TEST(ModelRelocation, EachListPointsSegment5AtItsResource) {
    // The checks gather in a ChildChecks and reach the test through the returned failure count, so
    // each lambda must end by returning it.
    OnFrontEnd(ModelArchive(), [&](fekit::FrontEnd& fe) {
        ChildChecks check;
        const u32 heap = func_800DA858(s32(kEmpty));
        CHILD_CHECK(check, heap != 0);
        CHILD_CHECK_EQ(check, func_800DA858(s32(kTwoLists)) - heap, 32);  // 20 bytes, rounded to 16

        check.Case("an empty list leaves the entry as it is");
        Buffer empty(20);
        CHILD_CHECK_EQ(check, func_800DA87C(s32(kEmpty), empty.Word()), empty.Word());
        CHILD_CHECK(check, std::memcmp(empty.at, fe.Host(kEmpty).data(), 20) == 0);
        CHILD_CHECK(check, empty.GuardKept());

        check.Case("two lists");
        Buffer two(48);
        zp2test::LogCapture log;
        func_800DA87C(s32(kTwoLists), two.Word());
        const u32 b = two.Word();
        // The replaced commands are at +0x18 and +0x28, where the marker words 0x11111111 to
        // 0x44444444 stood. The second list ends exactly at 0x20 + 16 = 48, the entry's size, and
        // is still accepted.
        const std::vector<u32> want{b + 0x10, b + 0x20, 0, 0, 0xE7000000, 0, 0xDB060014, b, 0xD7000002, 0xFFFFFFFF,
                                    0xDB060014, b};
        for (u32 i = 0; i < want.size(); ++i) CHILD_CHECK_EQ(check, two.W(4 * i), want[i]);
        CHILD_CHECK(check, two.GuardKept());
        CHILD_CHECK(check, log.Text().empty());
        return check.Failures();
    });
}

TEST(ModelRelocation, OffsetsAndListsStayInsideTheEntry) {
    OnFrontEnd(ModelArchive(), [&](fekit::FrontEnd&) {
        ChildChecks check;
        {
            check.Case("an offset past the size is skipped, said once");
            Buffer past(32);
            zp2test::LogCapture log;
            func_800DA87C(s32(kPastSize), past.Word());
            const u32 b = past.Word();
            // The skipped words keep their plain offsets 0x18 and 0x1C instead of becoming
            // addresses. Only the list at +0x10 gets its segment command, at +0x18.
            const std::vector<u32> want{b + 0x10, 0x18, 0x1C, 0, 0xE7000000, 0, 0xDB060014, b};
            for (u32 i = 0; i < want.size(); ++i) CHILD_CHECK_EQ(check, past.W(4 * i), want[i]);
            CHILD_CHECK(check, past.GuardKept());
            char line[160];
            std::snprintf(line, sizeof line, "[zp2] model at %08X names a display list at +000018 past its 32 bytes: skipped\n",
                          b);
            // The whole log is compared, so the second bad offset, 0x1C, must add no line of its
            // own.
            CHILD_CHECK(check, log.Text() == line);
        }
        {
            check.Case("a list with no 0 word stops at the end");
            Buffer none(16);
            // What lies after the entry would name a list inside it.
            GameStore32(none.Word() + 16, 0x80000000);
            func_800DA87C(s32(kNoEnd), none.Word());
            // The smallest offset, 1, would need 1 + 16 = 17 bytes of the 16, so all four words
            // stay as stored.
            for (u32 i = 0; i < 4; ++i) CHILD_CHECK_EQ(check, none.W(4 * i), i + 1);
            CHILD_CHECK_EQ(check, none.W(16), 0x80000000);
        }
        return check.Failures();
    });
}

// A stream opens with two big-endian halfwords, c for the commands and v for the vertices, and the
// records follow. The decoded mesh takes c * 8 + v * 16 bytes, with the vertices right behind the
// room for commands.
Bytes Mesh(uint16_t c, uint16_t v, const Bytes& records) { return fekit::MeshStream(c, v, records); }
Bytes Tri(int a, int b, int c) { return fekit::MeshTriangle(a, b, c); }
Bytes Load(const std::vector<std::array<int, 6>>& vs) { return fekit::MeshLoad(vs); }
Bytes Cat(const std::vector<Bytes>& parts) { return fekit::Joined(parts); }
// These are the F3DEX2 command bytes for two triangles, one triangle and the end of a display
// list, each in the top byte of a command's first word.
constexpr uint32_t kTri2 = 0x06000000, kTri1 = 0x05000000, kEnd = 0xDF000000;
// The microcode wants vertex indices doubled, one to a byte: P(0, 1, 2) is 0x000204 and P(3, 4, 5)
// is 0x06080A.
uint32_t P(int a, int b, int c) { return uint32_t(2 * a << 16 | 2 * b << 8 | 2 * c); }

TEST(PackedMesh, DecodesLoadsAndTrianglePairs) {
    const Bytes three = Load({{-2, 300, 7, 1, 2, 3}, {4, 5, 6, 40, 50, 60}, {-32768, 32767, 0, 255, 0, 128}});
    const Bytes two = Load({{10, 11, 12, 9, 8, 7}, {13, 14, 15, 6, 5, 4}});
    fekit::Archive a = fetest::HelpArchive();
    // Three triangles make one pair and one single. With the vertex load and the end that is four
    // commands, so two of the six reserved slots stay unused, yet the vertices still start at 6 *
    // 8 = 48.
    const size_t odd = a.Stream(Mesh(6, 3, Cat({three, Tri(0, 1, 2), Tri(2, 1, 0), Tri(1, 2, 0), {0xC0}})));
    // 0xA5 and 0xC1 are lead bytes the decoder passes over. They stand between two triangles that
    // would otherwise share one command.
    const size_t loads = a.Stream(Mesh(6, 5, Cat({three, two, Tri(0, 1, 31), {0xA5, 0xC1}, Tri(3, 4, 5), {0xC0}})));
    OnFrontEnd(a, [&](fekit::FrontEnd& fe) {
        ChildChecks check;
        check.Case("an odd triangle count");
        Buffer b(6 * 8 + 3 * 16);
        CHILD_CHECK_EQ(check, func_800DA8E8(fe.Stream(odd), b.Word()), 96);
        // In 0x01003006 the 3 is the number of vertices and the low byte is twice the slot after
        // the last one, (0 + 3) * 2 = 6. The next word is the vertices' address.
        const std::vector<u32> cmds{0x01003006, b.Word() + 48, kTri2 | P(0, 1, 2), P(2, 1, 0), kTri1 | P(1, 2, 0), 0,
                                    kEnd, 0};
        for (u32 i = 0; i < cmds.size(); ++i) CHILD_CHECK_EQ(check, b.W(4 * i), cmds[i]);
        // Vertices: position, the flag word untouched, s = t = 0, colour, alpha 0.
        const s16* v = reinterpret_cast<const s16*>(b.at + 48);
        CHILD_CHECK_EQ(check, v[0], -2);
        CHILD_CHECK_EQ(check, v[1], 300);
        CHILD_CHECK_EQ(check, v[2], 7);
        CHILD_CHECK_EQ(check, uint16_t(v[3]), 0x5555);
        CHILD_CHECK_EQ(check, v[4], 0);
        CHILD_CHECK_EQ(check, v[5], 0);
        // Red is in the low byte, so colour 1, 2, 3 with alpha 0 reads 0x00030201. The third
        // vertex, at 48 + 2 * 16 = 80, holds 255, 0, 128 and reads 0x008000FF.
        CHILD_CHECK_EQ(check, b.W(48 + 12), 0x00030201);
        CHILD_CHECK_EQ(check, v[16], -32768);
        CHILD_CHECK_EQ(check, v[17], 32767);
        CHILD_CHECK_EQ(check, b.W(80 + 12), 0x008000FF);
        CHILD_CHECK(check, b.GuardKept());
        CHILD_CHECK_EQ(check, D_8017CDF8, 0);  // no read left in flight

        check.Case("two loads and ignored records");
        Buffer l(6 * 8 + 5 * 16);
        func_800DA8E8(fe.Stream(loads), l.Word());
        // The second load takes the next free vertices into slots from 0; a
        // held triangle goes out alone at an ignored record and at the end.
        const std::vector<u32> want{0x01003006, l.Word() + 48, 0x01002004, l.Word() + 96, kTri1 | P(0, 1, 31), 0,
                                    kTri1 | P(3, 4, 5), 0, kEnd, 0};
        for (u32 i = 0; i < want.size(); ++i) CHILD_CHECK_EQ(check, l.W(4 * i), want[i]);
        const s16* second = reinterpret_cast<const s16*>(l.at + 96);
        CHILD_CHECK_EQ(check, second[0], 10);
        CHILD_CHECK(check, l.GuardKept());

        check.Case("without a buffer: a new handle");
        const u32 handle = func_800DA8E8(fe.Stream(odd), 0);
        // With 0 for the buffer the result is a small handle, not the byte count. Size and address
        // are then asked for through the handle.
        CHILD_CHECK(check, handle != 0 && handle < 64);
        CHILD_CHECK_EQ(check, func_800639D0(handle), 96);
        const u32 block = func_800639B0(handle);
        // The vertex address must point into the new block, as the load command holds an absolute
        // address.
        CHILD_CHECK_EQ(check, GameLoad32(block + 4), block + 48);
        CHILD_CHECK_EQ(check, GameLoad32(block + 16), kTri1 | P(1, 2, 0));
        return check.Failures();
    });
}

TEST(PackedMesh, AnEndRecordRightAfterTheLongestAllowedRunIsKept) {
    fekit::Archive a = fetest::HelpArchive();
    // With c = 2 the reader may take 4 + 2 * 16 = 36 bytes before the end record. The header and
    // 32 ignored bytes use them all, and 0xC0 as the 37th byte still counts as a proper end, so
    // nothing is logged.
    const size_t longest = a.Stream(Mesh(2, 0, Cat({Bytes(32, 0xA0), {0xC0}})));
    OnFrontEnd(a, [&](fekit::FrontEnd& fe) {
        ChildChecks check;
        Buffer b(16);
        zp2test::LogCapture log;
        func_800DA8E8(fe.Stream(longest), b.Word());
        CHILD_CHECK_EQ(check, b.W(0), kEnd);
        CHILD_CHECK(check, log.Text().empty());
        return check.Failures();
    });
}

TEST(PackedMesh, AStreamThatOverrunsItsHeaderIsCut) {
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<uint32_t> want;  // the commands as left
    };
    // Four triangles make two pairs, so with the end record this needs three commands. Given c =
    // 2, only the first pair is kept, because the last slot must hold the end command.
    const Bytes tris = Cat({Tri(0, 1, 2), Tri(1, 2, 3), Tri(2, 3, 4), Tri(3, 4, 5), {0xC0}});
    const Bytes load3 = Load({{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}});
    // Each stream breaks a limit set by its own header, and the list left behind must still close
    // with an end command inside the c slots. With v = 2, a load of three is dropped whole and the
    // triangle after it is not decoded either.
    const Case kCases[] = {
        {"more commands than c", Mesh(2, 0, tris), {kTri2 | P(0, 1, 2), P(1, 2, 3), kEnd, 0}},
        {"more vertices than v", Mesh(3, 2, Cat({load3, Tri(0, 1, 2), {0xC0}})), {kEnd, 0}},
        {"no end record", Mesh(2, 0, Bytes(500, 0xA0)), {kEnd, 0}},
        {"ignored codes only", Mesh(2, 0, Bytes(500, 0xFF)), {kEnd, 0}},
        {"a run of triangles", Mesh(3, 0, Cat(std::vector<Bytes>(40, Tri(0, 1, 2)))),
         {kTri2 | P(0, 1, 2), P(0, 1, 2), kTri2 | P(0, 1, 2), P(0, 1, 2), kEnd, 0}},
        {"c = 0 writes nothing", Mesh(0, 0, tris), {}},
        // 4 + 2 x 16 bytes may be read without the end record.
        {"a 37th byte that is no end record", Mesh(2, 0, Cat({Bytes(33, 0xA0), {0xC0}})), {kEnd, 0}},
        // The 53rd byte would close a triangle pair; it reads as 0xC0 but is no lead byte.
        {"a triangle cut by the run's end", Mesh(3, 0, Cat({Bytes(45, 0xA0), Tri(0, 1, 2), Tri(0, 6, 0)})), {kEnd, 0}},
    };
    fekit::Archive a = fetest::HelpArchive();
    std::vector<size_t> at;
    // The streams go in before the front end starts, in the order of kCases, so at[i] belongs to
    // kCases[i].
    for (const Case& c : kCases) at.push_back(a.Stream(c.stream));
    OnFrontEnd(a, [&](fekit::FrontEnd& fe) {
        ChildChecks check;
        for (size_t i = 0; i < std::size(kCases); ++i) {
            const Case& c = kCases[i];
            check.Case(c.name);
            const u32 cmds = zp2test::GetBe16(&c.stream[0]), verts = zp2test::GetBe16(&c.stream[2]);
            Buffer b(cmds * 8 + verts * 16);
            zp2test::LogCapture log;
            // A cut mesh still reports the full size its header asks for, not the part that was
            // filled.
            CHILD_CHECK_EQ(check, func_800DA8E8(fe.Stream(at[i]), b.Word()), cmds * 8 + verts * 16);
            for (u32 k = 0; k < c.want.size(); ++k) CHILD_CHECK_EQ(check, b.W(4 * k), c.want[k]);
            // For c = 0 and v = 0 the buffer has no bytes of its own, so this check covers
            // everything from its first byte.
            CHILD_CHECK(check, b.GuardKept());
            char line[120];
            std::snprintf(line, sizeof line, "[zp2] packed mesh at %08X overruns its header (c %u, v %u)\n",
                          fe.Stream(at[i]), cmds, verts);
            // An exact match means one line for each stream, however many records were left over.
            CHILD_CHECK(check, log.Text() == line);
            CHILD_CHECK_EQ(check, D_8017CDF8, 0);
        }
        return check.Failures();
    });
}

}  // namespace
