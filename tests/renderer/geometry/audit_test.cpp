// The memory-use audit of vertex and matrix loads over static data the fill
// typed. The audit switch is read once, so every case runs in a child.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "port/romdata/audit.h"
#include "port/romdata/romdata.h"
#include "port/romdata/tables.h"
#include "renderer/interpreter/interpreter.h"
#include "tests/support/child_process.h"

namespace {

// The arguments of one note. The text is copied, so it stays readable after the call that passed
// it has returned.
struct Note {
    uint32_t use;
    const void* address;
    uint32_t cmd;
    std::string text;
};
// Filled inside the child that runs the case, so notes do not carry over from one test to the
// next.
std::vector<Note> sNotes;

}  // namespace

// The names follow the linker's --wrap option: calls to zp2_audit_note arrive at the __wrap_
// function, and the __real_ name reaches the wrapped function. Passing each call on keeps the
// audit's own behaviour while the test looks at the arguments.
extern "C" void __real_zp2_audit_note(uint32_t use, const void* address, uint32_t cmd, const char* text);
extern "C" void __wrap_zp2_audit_note(uint32_t use, const void* address, uint32_t cmd, const char* text) {
    sNotes.push_back({use, address, cmd, text});
    __real_zp2_audit_note(use, address, cmd, text);
}

namespace {

using zp2test::ChildOptions;
using zp2test::RunInChild;

constexpr uint32_t kData = 0x80090D00;  // static data the fill types
constexpr uint32_t kCmd = 0x80090F00;

// Says what the text was when it is not the one wanted.
bool TextIs(const std::string& got, const char* want) {
    if (got == want) return true;
    std::fprintf(stderr, "text \"%s\", expected \"%s\"\n", got.c_str(), want);
    return false;
}

uint8_t* Host(uint32_t n64) { return static_cast<uint8_t*>(zp2_n64_to_pc(n64)); }

// bytes at n64, typed as the fill's op kind (0 bytes, 2 16-bit, 9 32-bit).
void Typed(uint32_t n64, const std::vector<uint8_t>& bytes, uint32_t kind) {
    std::memcpy(Host(n64), bytes.data(), bytes.size());
    // The operation counts elements, not bytes: 64 bytes are 64 elements of kind 0, 32 of kind 2
    // or 16 of kind 9. Any kind other than 0 and 2 is taken as 32-bit.
    const uint32_t unit = kind == 0 ? 1 : kind == 2 ? 2 : 4;
    Zp2AuditTagOp(Zp2DataOp{reinterpret_cast<uintptr_t>(Host(n64)), n64, kind, uint32_t(bytes.size() / unit), 0});
}

// Failures in the child reach the parent only through its exit code, so fn must return 0 when all
// is well. The child's output is attached to the message.
void ExpectChildPasses(const std::function<int()>& fn) {
    ChildOptions o;
    o.env = {{"ZP2_AUDIT", "1"}};
    const auto r = RunInChild(fn, o);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST(GeometryAudit, VerticesOverByteDataAreNotedOnce) {
    ExpectChildPasses([] {
        // Three vertices of 16 bytes each. The first four bytes are zero and are not counted as
        // converted, hence 44 of 48 and a first offset of +4.
        std::vector<uint8_t> bytes(48, 0x11);
        std::memset(bytes.data(), 0, 4);
        Typed(kData, bytes, 0);
        // Set as a host pointer; the note is expected to give the command's N64 address.
        g_zp2_last_cmd = Host(kCmd);
        Fast::Interpreter in;
        const auto* v = reinterpret_cast<const Fast::F3DVtx*>(Host(kData));
        in.GfxSpVertex(3, 0, v);
        // Only the destination index differs, and that is not part of what makes a load new.
        in.GfxSpVertex(3, 8, v);  // the same triple: not checked again
        CHILD_EXPECT_EQ(sNotes.size(), size_t(1));
        CHILD_EXPECT_EQ(sNotes[0].use, 0u);
        CHILD_EXPECT(sNotes[0].address == v);
        CHILD_EXPECT_EQ(sNotes[0].cmd, kCmd);
        CHILD_EXPECT(TextIs(sNotes[0].text, "converted as kinds 001; 44 of 48 bytes, first at +4"));
        // Two vertices are 32 bytes, less the same four zero bytes: 28.
        in.GfxSpVertex(2, 0, v);  // another size is another triple
        CHILD_EXPECT_EQ(sNotes.size(), size_t(2));
        CHILD_EXPECT(TextIs(sNotes[1].text, "converted as kinds 001; 28 of 32 bytes, first at +4"));
        return 0;
    });
}

// Which uses each typing accepts without a note.
TEST(GeometryAudit, UsesAcceptTheirKinds) {
    ExpectChildPasses([] {
        zp2test::ChildChecks checks;
        struct Case {
            const char* name;
            uint32_t kind, use;
            bool noted;
        } cases[] = {
            {"vertices over 16-bit data", 2, 0, false}, {"vertices over 32-bit data", 9, 0, true},
            {"matrix over 32-bit data", 9, 1, false},   {"matrix over 16-bit data", 2, 1, true},
            {"matrix over byte data", 0, 1, true},      {"display list over 32-bit data", 9, 2, false},
            {"texture over byte data", 0, 3, false},    {"palette over 32-bit data", 9, 4, true},
        };
        uint32_t at = kData;
        for (const Case& c : cases) {
            // Each case types its own 64 bytes, so no typing overlaps an earlier one. The filler
            // is not zero, because zero bytes would not be counted.
            Typed(at, std::vector<uint8_t>(64, 0x22), c.kind);
            sNotes.clear();
            // Called directly with the use number: 0 vertices, 1 matrix, 2 display list, 3
            // texture, 4 palette.
            zp2_audit_use(c.use, Host(at), 64, 0);
            checks.Case(c.name);
            CHILD_CHECK_EQ(checks, sNotes.size(), size_t(c.noted ? 1 : 0));
            at += 64;
        }
        // The table above passes the use by hand; this case checks that a real matrix load reports
        // itself as use 1 with all 64 bytes.
        checks.Case("matrix load");
        Typed(at, std::vector<uint8_t>(64, 0x22), 0);
        sNotes.clear();
        Fast::Interpreter in;
        in.GfxSpMatrix(0x2, reinterpret_cast<const Fast::MtxS*>(Host(at)));
        CHILD_CHECK_EQ(checks, sNotes.size(), size_t(1));
        // The empty test comes first, so that a missing note counts as a failure and sNotes[0] is
        // not read.
        CHILD_CHECK(checks, !sNotes.empty() && sNotes[0].use == 1 &&
                                TextIs(sNotes[0].text, "converted as kinds 001; 64 of 64 bytes, first at +0"));
        return checks.Failures();
    });
}

Fast::F3DVtx At(int16_t x, int16_t y, int16_t z) {
    Fast::F3DVtx v{};
    v.ob[0] = x;
    v.ob[1] = y;
    v.ob[2] = z;
    return v;
}

// Positions whose byte-swapped values are small look like ROM-order data.
TEST(GeometryAudit, ByteSwappedLookingVerticesAreNoted) {
    ExpectChildPasses([] {
        Fast::Interpreter in;
        // Swapped, 0x1001 becomes 0x0110 (272), 0x0100 becomes 1 and 0x2000 becomes 0x0020 (32),
        // all small. The plain 100 is 0x0064 and would become 0x6400 (25600).
        const Fast::F3DVtx swapped = At(0x1001, 0x0100, 0x2000), plain = At(100, -200, 300);
        const Fast::F3DVtx evenBytes = At(0x1000, 0x0100, 0x2000);  // every low byte zero: not counted
        std::vector<Fast::F3DVtx> three = {swapped, swapped, swapped, plain};
        in.GfxSpVertex(4, 0, three.data());
        CHILD_EXPECT_EQ(sNotes.size(), size_t(1));
        CHILD_EXPECT_EQ(sNotes[0].use, 5u);
        CHILD_EXPECT(TextIs(sNotes[0].text, "3 of 4 records, first 4097 256 8192"));
        // Two suspicious records are too few, whether they are two of four or both of two, so the
        // count stays at the one note from above. All the vectors are alive together and have
        // different addresses, so no load passes for a repeat of an earlier one.
        std::vector<Fast::F3DVtx> two = {swapped, swapped, plain, evenBytes};
        in.GfxSpVertex(4, 0, two.data());
        std::vector<Fast::F3DVtx> pair = {swapped, swapped};
        in.GfxSpVertex(2, 0, pair.data());
        CHILD_EXPECT_EQ(sNotes.size(), size_t(1));
        return 0;
    });
}

}  // namespace
