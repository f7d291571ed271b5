// The audit switch is read once, so every case runs in a child process of its own.
#include "port/romdata/audit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "port/log/log.h"
#include "port/romdata/romdata.h"
#include "port/romdata/tables.h"
#include "port/romdata/image.h"
#include "port/romdata/unpack.h"
#include "tests/support/be_bytes.h"
#include "tests/support/child_process.h"
#include "tests/support/synthetic_rom.h"

namespace {

using zp2test::ChildOptions;
using zp2test::RunInChild;

uint8_t* Host(uint32_t n64) { return static_cast<uint8_t*>(zp2_n64_to_pc(n64)); }

// Keeps just the low 32 bits of the host pointer, because the buffers and pointer words these
// tests check hold addresses as 32-bit words.
uint32_t HostWord(uint32_t n64) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Host(n64))); }

// The count is in elements, not bytes. The rows used below show the sizes: kinds 0 and 1 take 1
// byte each, 2 takes 2, 4 and 9 take 4, and 8 takes 8, so Op(0x80090D1C, 2, 3) ends at 0x80090D22.
Zp2DataOp Op(uint32_t n64, uint32_t kind, uint32_t count) {
    return Zp2DataOp{reinterpret_cast<uintptr_t>(Host(n64)), n64, kind, count, 0};
}

ChildOptions AuditOn() {
    ChildOptions o;
    o.env = {{"ZP2_AUDIT", "1"}};
    return o;
}

// Removes the variable instead of setting it to another value, so one inherited from the shell
// that runs the tests can't turn the audit on.
ChildOptions AuditOff() {
    ChildOptions o;
    o.unsetEnv = {"ZP2_AUDIT"};
    return o;
}

// The body passes by reaching its final return 0. Any other exit code fails the test in the
// parent, which prints the child's stderr as the reason.
void ExpectChildPasses(const std::function<int()>& fn, const ChildOptions& o) {
    const auto r = RunInChild(fn, o);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Collects log output for the tests that count lines. The sink is a plain function, so the object
// travels through the user pointer and must outlive its registration. Each text is copied by its
// length n.
struct LogLines {
    std::vector<std::string> lines;
    static void Sink(const char* text, size_t n, void* user) {
        static_cast<LogLines*>(user)->lines.emplace_back(text, n);
    }
};

TEST(Audit, OffAnswersNothing) {
    ExpectChildPasses(
        [] {
            uint8_t* p = Host(0x80090D00);
            std::memset(p, 0x5A, 16);
            TagN64(0x80090D00, 16, kZp2Kind32, false);
            zp2_tag_static(p, 16, kZp2KindDl);
            // Starts at 123 so that the later check for 0 proves the span call writes the offset
            // even when it finds nothing.
            uint32_t first = 123;
            CHILD_EXPECT_EQ(Zp2AuditOn(), false);
            CHILD_EXPECT_EQ(zp2_static_kind(p, 16), -1);
            CHILD_EXPECT_EQ(zp2_static_kind_span(p, 16, 0xFFFF, &first), 0);
            CHILD_EXPECT_EQ(first, 0);
            return 0;
        },
        AuditOff());
}

// Separates the two empty answers: -1 means there is no kind map or the pointer lies outside the
// emulated memory, while 0 means the address was looked up and no kind is recorded for it.
TEST(Audit, PointersOutsideTheTaggedRows) {
    ExpectChildPasses(
        [] {
            int local = 0;
            // Nothing tagged yet: no kind map at all.
            CHILD_EXPECT_EQ(zp2_static_kind(Host(0x80090D00), 4), -1);
            // The first accepted tag brings the kind map into being. From here on, untagged N64
            // addresses answer 0 where the same question gave -1 before.
            TagN64(0x80090D00, 4, kZp2Kind32, false);
            CHILD_EXPECT_EQ(zp2_static_kind(Host(0x80090D00), 4), kZp2Kind32);
            // Rows the fill never tags, and tags aimed at them, which are ignored.
            TagN64(0x8016C2C4, 4, kZp2Kind32, false);
            TagN64(0x80000400, 4, kZp2Kind32, false);
            for (uint32_t a : {0x8016C2C4u, 0x80000400u, 0x801A3000u}) CHILD_EXPECT_EQ(zp2_static_kind(Host(a), 4), 0);
            // A row that was not tagged yet has no entries either.
            CHILD_EXPECT_EQ(zp2_static_kind(Host(0x8004B400), 4), 0);
            CHILD_EXPECT_EQ(zp2_static_kind(&local, 4), -1);
            CHILD_EXPECT_EQ(zp2_static_kind(nullptr, 4), -1);
            // A tag is clipped at the end of its row.
            TagN64(0x8004BA1C, 16, kZp2Kind16, false);
            // The row ends at 0x8004BA20, so of the 16 bytes tagged from 0x8004BA1C just the first
            // 4 take the kind. They are enough for the whole 16-byte question to answer
            // kZp2Kind16.
            CHILD_EXPECT_EQ(zp2_static_kind(Host(0x8004BA1C), 16), kZp2Kind16);
            CHILD_EXPECT_EQ(zp2_static_kind(Host(0x8004BA20), 4), 0);  // row 1's first bytes untouched
            return 0;
        },
        AuditOn());
}

TEST(Audit, TypedCopyTagsByKind) {
    ExpectChildPasses(
        [] {
            uint8_t* p = Host(0x80090D00);
            // Offsets 2, 3 and 5 are the nonzero ones. An untyped copy tags by value, so the span
            // below counts 3 bytes and reports 2 as the first. The bytes must therefore be in
            // place before the tagging call.
            const uint8_t bytes[8] = {0, 0, 7, 7, 0, 9, 0, 0};
            std::memcpy(p, bytes, 8);
            Zp2AuditTagOp(Op(0x80090D00, 0, 8));
            Zp2AuditTagOp(Op(0x80090D08, 8, 1));
            Zp2AuditTagOp(Op(0x80090D10, 9, 1));
            Zp2AuditTagOp(Op(0x80090D14, 2, 2));
            uint32_t first = 0;
            CHILD_EXPECT_EQ(zp2_static_kind_span(p, 8, kZp2KindUntyped, &first), 3);
            CHILD_EXPECT_EQ(first, 2);
            CHILD_EXPECT_EQ(zp2_static_kind(p, 2), 0);  // zero bytes copied untyped have the empty set
            // A range answers with the kinds of its bytes combined, so three untyped bytes out of
            // 8 are enough.
            CHILD_EXPECT_EQ(zp2_static_kind(p, 8), kZp2KindUntyped);
            // Kinds 8 and 9 both count as 32-bit data: 8 bytes plus 4 give 12 from offset 0. The
            // two 16-bit elements follow at offset 12 and give the 4 bytes found by the next
            // question.
            CHILD_EXPECT_EQ(zp2_static_kind_span(Host(0x80090D08), 0x20, kZp2Kind32, &first), 12);
            CHILD_EXPECT_EQ(first, 0);
            CHILD_EXPECT_EQ(zp2_static_kind_span(Host(0x80090D08), 0x20, kZp2Kind16, &first), 4);
            CHILD_EXPECT_EQ(first, 12);
            return 0;
        },
        AuditOn());
}

TEST(Audit, CodeVerticesAnswerVertexOnly) {
    ExpectChildPasses(
        [] {
            uint8_t* p = Host(0x8015D178);
            // Neighbouring values always differ, so the pairwise swap below changes all 64 bytes.
            // Compared with the old snapshot, the range would count as overwritten and answer 0.
            for (int i = 0; i < 64; ++i) p[i] = uint8_t(i % 5);  // some zero bytes among them
            Zp2AuditTagOp(Op(0x8015D178, 0, 64));
            Zp2AuditSnapN64(0x8015D178, 0x8015D178 + 64);
            CHILD_EXPECT_EQ(zp2_static_kind(p, 64), kZp2KindUntyped);
            // The fix-up swaps the fields in place, then tags: the swap is not a run-time write.
            for (int i = 0; i < 64; i += 2) std::swap(p[i], p[i + 1]);
            // Has to come after the swap: tagging also accepts the present bytes as the static
            // data. It replaces the earlier kind instead of adding to it, which is why no untyped
            // byte is left afterwards.
            zp2_tag_static(p, 64, kZp2KindVertex);
            CHILD_EXPECT_EQ(zp2_static_kind(p, 64), kZp2KindVertex);
            CHILD_EXPECT_EQ(zp2_static_kind_span(p, 64, kZp2KindUntyped, nullptr), 0);
            // All 64 bytes count, zeros included. Skipping zero bytes applies to untyped copies,
            // not to an explicit tag.
            CHILD_EXPECT_EQ(zp2_static_kind_span(p, 64, kZp2KindVertex, nullptr), 64);
            return 0;
        },
        AuditOn());
}

TEST(Audit, RunTimeWritesHideTheKinds) {
    ExpectChildPasses(
        [] {
            uint8_t* p = Host(0x80090D00);
            for (int i = 0; i < 16; ++i) p[i] = uint8_t(0x10 + i);
            TagN64(0x80090D00, 16, kZp2Kind32, false);
            // With the last argument true the kind is added to what is there, so byte 0 carries
            // both kinds and the other 15 keep kZp2Kind32 alone.
            TagN64(0x80090D00, 1, kZp2KindDl, true);
            Zp2AuditSnapN64(0x8004B400, 0x80096540);
            CHILD_EXPECT_EQ(zp2_static_kind(p, 16), kZp2Kind32 | kZp2KindDl);
            p[0] = 0xEE;  // 1 of 16 changed: the other 15 still answer
            // The changed byte drops out of the combined answer. Byte 0 was the one byte with
            // kZp2KindDl, so that kind disappears while kZp2Kind32 remains.
            CHILD_EXPECT_EQ(zp2_static_kind(p, 16), kZp2Kind32);
            uint32_t first = 0;
            CHILD_EXPECT_EQ(zp2_static_kind_span(p, 16, kZp2KindDl, &first), 0);
            p[1] = 0xEE;  // 2 of 16: no longer the static data
            CHILD_EXPECT_EQ(zp2_static_kind(p, 16), 0);
            // The span question has no such cut-off for the range as a whole. It skips the changed
            // bytes one by one, so bytes 2 to 15 still count: 14 bytes, the first at offset 2.
            CHILD_EXPECT_EQ(zp2_static_kind_span(p, 16, kZp2Kind32, &first), 14);
            CHILD_EXPECT_EQ(first, 2);
            CHILD_EXPECT_EQ(zp2_static_kind(p, 0), 0);  // an empty range always counts as changed
            return 0;
        },
        AuditOn());
}

// An overlay load snapshots the overlay's data, so the game's own writes there
// show: 1 of 16 bytes changed still answers, 2 of 16 no longer do.
TEST(Audit, OverlayLoadTakesASnapshot) {
    ExpectChildPasses(
        [] {
            zp2test::SyntheticRom rom(5);
            rom.PutBytes(0x800C0000, std::vector<uint8_t>(16, 0x5A));
            Image img;
            CHILD_EXPECT(Zp2UnpackRegions(rom.Build(), img).empty());
            Zp2InstallImage(rom.Build(), std::move(img));
            Zp2SetLogSink([](const char*, size_t, void*) {}, nullptr);
            CHILD_EXPECT_EQ(zp2_overlay_load(Host(0x800B55C0), 0x31880), 1);
            uint8_t* p = Host(0x800C0000);
            // Taken before any write as the value to compare with. The check for more than 0 rules
            // out both empty answers, which would make the later comparisons meaningless.
            const int32_t kind = zp2_static_kind(p, 16);
            CHILD_EXPECT(kind > 0);
            // Flipping all bits guarantees that the byte differs from the snapshot, whatever it
            // held.
            p[3] ^= 0xFF;
            CHILD_EXPECT_EQ(zp2_static_kind(p, 16), kind);
            p[9] ^= 0xFF;
            CHILD_EXPECT_EQ(zp2_static_kind(p, 16), 0);
            // The next load of the overlay gives its data, and a fresh snapshot, back.
            CHILD_EXPECT_EQ(zp2_overlay_load(Host(0x800B55C0), 0x31880), 1);
            CHILD_EXPECT_EQ(zp2_static_kind(p, 16), kind);
            return 0;
        },
        AuditOn());
}

TEST(Audit, TypedAndRawQuestions) {
    ExpectChildPasses(
        [] {
            static const Zp2DataOp ops[] = {
                Op(0x80090D00, 4, 2), Op(0x80090D08, 0, 8), Op(0x80090D10, 9, 1),
                Op(0x80090D14, 8, 1), Op(0x80090D1C, 2, 3), Op(0x80090D22, 1, 2),
                Op(0x80100000, 4, 1), Op(0x80100004, 1, 4),  // overlay 2, not loaded
            };
            Zp2AuditUseOps(ops, sizeof ops / sizeof ops[0]);
            // Most cases probe the first or last byte of a row. 0x80090D23 is the last raw byte,
            // while 0x80090D24 is one past the end and is neither typed nor raw, so 0 from one
            // question doesn't imply 1 from the other.
            struct {
                uint32_t n64;
                int typed, raw;
            } cases[] = {
                {0x80090D00, 1, 0}, {0x80090D07, 1, 0}, {0x80090D08, 0, 1}, {0x80090D0F, 0, 1},
                {0x80090D13, 1, 0}, {0x80090D1B, 1, 0}, {0x80090D21, 1, 0}, {0x80090D23, 0, 1},
                {0x80090D24, 0, 0}, {0x80100000, 0, 0}, {0x80100004, 0, 0}, {0x80000400, 0, 0},
            };
            // Mismatches are gathered and returned at the end, so one run prints every wrong
            // address instead of stopping at the first.
            int bad = 0;
            for (const auto& c : cases) {
                const int typed = zp2_n64_is_typed(c.n64), raw = zp2_n64_is_raw(c.n64);
                if (typed != c.typed || raw != c.raw) {
                    std::fprintf(stderr, "%08X: typed %d raw %d\n", c.n64, typed, raw);
                    bad = 1;
                }
            }
            // Once the game loads overlay 2 its rows count again, until the area is reused.
            Zp2SetLogSink([](const char*, size_t, void*) {}, nullptr);
            zp2_overlay_load(Host(0x800E6E40), 0x85388);
            CHILD_EXPECT_EQ(zp2_n64_is_typed(0x80100000), 1);
            CHILD_EXPECT_EQ(zp2_n64_is_raw(0x80100004), 1);
            // Any address inside the area will do: this one lies well past the overlay's start at
            // 0x800E6E40, and the overlay's rows stop counting all the same.
            zp2_area_reused(Host(0x80100000));
            CHILD_EXPECT_EQ(zp2_n64_is_typed(0x80100000), 0);
            CHILD_EXPECT_EQ(zp2_n64_is_raw(0x80100004), 0);
            return bad;
        },
        AuditOff());
}

// Conversion is all or nothing: the buffer is either judged to hold 32-bit words and converted as
// a whole, or left byte for byte as it was. This test runs in the test process itself.
TEST(Audit, AutoTypeBuffer) {
    struct Case {
        const char* what;
        std::vector<uint32_t> words;  // big-endian in the buffer
        uint32_t length;
        bool converts;
    };
    const uint32_t host = HostWord(0x801A3000);
    const std::vector<Case> cases = {
        {"15 bytes", {0x801A3000, 0x801A3000, 0x801A3000, 0x801A3000}, 15, false},
        {"small integers only", std::vector<uint32_t>(8, 1), 32, false},
        {"eight addresses", std::vector<uint32_t>(8, 0x801A3000), 32, true},
        {"addresses over two test chunks", std::vector<uint32_t>(2048, 0x801A3000), 8192, true},
        {"small integers, one address, one other word", [] {
             // One address among 98 small integers and one unrelated word doesn't tip the
             // decision, whereas one address among four plausible words does in the next case.
             std::vector<uint32_t> w(98, 1);
             w.push_back(0x801A3000);
             w.push_back(0x12345678);
             return w;
         }(), 400, false},
        {"mixed plausible", {0x00000001, 0x3F800000, 0x801A3000, 0xFFFFFFFF}, 16, true},
        {"mostly other", {0x12345678, 0x23456789, 0x3F800000, 0x801A3000}, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 3 extra bytes lie beyond the length passed in. The last of them is checked after a
        // conversion to catch a write past the end.
        std::vector<uint8_t> buf(c.words.size() * 4 + 3, 0xCC);
        for (size_t i = 0; i < c.words.size(); ++i) zp2test::PutBe32(&buf[4 * i], c.words[i]);
        const std::vector<uint8_t> before = buf;
        EXPECT_EQ(zp2_autotype_buffer(buf.data(), c.length), c.converts ? 1 : 0);
        if (!c.converts) {
            EXPECT_TRUE(buf == before);
            continue;
        }
        for (size_t i = 0; i < c.words.size(); ++i) {
            uint32_t w;
            std::memcpy(&w, &buf[4 * i], 4);
            // Read back in host order, an ordinary word keeps its value because its bytes were
            // swapped. An address also becomes the 32-bit host address.
            EXPECT_EQ(w, c.words[i] == 0x801A3000 ? host : c.words[i]) << i;
        }
        EXPECT_EQ(buf.back(), 0xCC);
    }
    // An N64 address no segment holds stays as it is.
    std::vector<uint8_t> gap(16);
    // 0x8016C1C8 is the first address after overlay 2's area (0x800E6E40 + 0x85388). The three
    // valid addresses get the buffer converted, so the first word is swapped to host order but not
    // translated.
    for (int i = 0; i < 4; ++i) zp2test::PutBe32(&gap[4 * i], i == 0 ? 0x8016C1C8 : 0x801A3000);
    ASSERT_EQ(zp2_autotype_buffer(gap.data(), 16), 1);
    uint32_t w0;
    std::memcpy(&w0, gap.data(), 4);
    EXPECT_EQ(w0, 0x8016C1C8u);
}

TEST(Audit, Native16AndThePaletteWarning) {
    ExpectChildPasses(
        [] {
            static const Zp2DataOp ops[] = {
                Op(0x80090D1C, 2, 3), Op(0x80090D22, 2, 2),  // touching rows merge
                Op(0x800C0000, 2, 16),                       // overlay 1
                Op(0x80170000, 2, 4),                        // zero-filled data
            };
            Zp2AuditUseOps(ops, sizeof ops / sizeof ops[0]);
            LogLines log;
            Zp2SetLogSink(&LogLines::Sink, &log);
            int local = 0;
            CHILD_EXPECT_EQ(zp2_is_native16(Host(0x80090D1C)), 1);
            // The two touching rows cover 0x80090D1C up to 0x80090D26, 6 bytes plus 4, so
            // 0x80090D25 is the last byte inside and 0x80090D26 the first outside.
            CHILD_EXPECT_EQ(zp2_is_native16(Host(0x80090D25)), 1);
            CHILD_EXPECT_EQ(zp2_is_native16(Host(0x80090D26)), 0);
            CHILD_EXPECT_EQ(zp2_is_native16(Host(0x80090D1B)), 0);
            CHILD_EXPECT_EQ(zp2_is_native16(Host(0x80170006)), 1);
            CHILD_EXPECT_EQ(zp2_is_native16(&local), 0);
            CHILD_EXPECT_EQ(log.lines.size(), 0);
            // Overlay 1 is not loaded: its area is heap, read as bytes, said once per address.
            CHILD_EXPECT_EQ(zp2_is_native16(Host(0x800C0000)), 0);
            CHILD_EXPECT_EQ(zp2_is_native16(Host(0x800C0000)), 0);
            CHILD_EXPECT_EQ(log.lines.size(), 1);
            if (log.lines[0] != "[zp2] palette at 800C0000: heap in an unloaded overlay's area, read as bytes\n") return 2;
            for (uint32_t i = 1; i < 16; ++i) CHILD_EXPECT_EQ(zp2_is_native16(Host(0x800C0000 + 2 * i)), 0);
            // The loop asks about 15 new addresses, which would make 16 lines with the first one.
            // The warning stops after 8.
            CHILD_EXPECT_EQ(log.lines.size(), 8);
            // Loaded, the overlay's 16-bit data are in host order again.
            zp2_overlay_load(Host(0x800B55C0), 0x31880);
            CHILD_EXPECT_EQ(zp2_is_native16(Host(0x800C0010)), 1);
            size_t palette = 0;
            // Loading the overlay may log lines of its own, so just the palette lines are counted.
            // Still 8 means the question about the loaded overlay added none.
            for (const auto& line : log.lines) palette += line.find("palette") != std::string::npos;
            CHILD_EXPECT_EQ(palette, 8);
            // The sink holds a pointer to the local log, so it is detached before that object goes
            // away.
            Zp2SetLogSink(nullptr, nullptr);
            return 0;
        },
        AuditOff());
}

TEST(Audit, Native16RaceTables) {
    ExpectChildPasses(
        [] {
            // One unrelated 32-bit row keeps the op list from answering for the addresses below,
            // so each 1 must come from the pointers the game keeps in memory.
            static const Zp2DataOp none[] = {Op(0x80090D00, 4, 1)};
            Zp2AuditUseOps(none, 1);
            Zp2SetLogSink([](const char*, size_t, void*) {}, nullptr);
            const uint32_t table = HostWord(0x80200000), bufferA = HostWord(0x80300000);
            auto put = [](uint32_t n64, uint32_t v) { std::memcpy(Host(n64), &v, 4); };
            put(0x80091968, 3);  // table entries of 32 bytes
            zp2_overlay_load(Host(0x800E6E40), 0x85388);
            // The three pointer words lie inside the overlay's area, which ends at 0x8016C1C8, so
            // they are written after the load, which would otherwise replace them with the
            // overlay's own data.
            put(0x80168FBC, table);
            put(0x80168FB8, bufferA);
            put(0x80168FB4, 0);  // no second buffer
            CHILD_EXPECT_EQ(zp2_is_native16(Host(0x80200000)), 1);
            // 3 entries of 32 bytes make 96, so offset 95 is the last byte of the table and 96 is
            // outside. The buffer has a fixed 2048 bytes, probed the same way below.
            CHILD_EXPECT_EQ(zp2_is_native16(Host(0x80200000 + 95)), 1);
            CHILD_EXPECT_EQ(zp2_is_native16(Host(0x80200000 + 96)), 0);
            CHILD_EXPECT_EQ(zp2_is_native16(Host(0x80300000 + 2047)), 1);
            CHILD_EXPECT_EQ(zp2_is_native16(Host(0x80300000 + 2048)), 0);
            // The second buffer's word is 0, and that must not turn the start of N64 memory into a
            // buffer.
            CHILD_EXPECT_EQ(zp2_is_native16(Host(0x80000000)), 0);
            // Without the race overlay the words mean nothing.
            zp2_area_reused(Host(0x800E6E40));
            CHILD_EXPECT_EQ(zp2_is_native16(Host(0x80200000)), 0);
            return 0;
        },
        AuditOff());
}

}  // namespace
