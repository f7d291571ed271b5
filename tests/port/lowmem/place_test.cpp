// Placing fixed ranges: each case runs in a child with its own blockers mapped
// first, so the test process's address space never changes.
#include "port/lowmem/place.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

// Checks how fixed address ranges are reserved, moved or given up, and what the note says about
// it. Most cases go through Place, whose child maps the blockers, runs Zp2LowPlace and prints the
// results, which the parent parses back into an Outcome. Blockers have to be mapped first, since
// they are what makes a range taken. Tests that must look at the child's own memory run their
// child directly and report through its exit code.
constexpr uint64_t kMiB = 0x100000;

struct Blocker {
    uint64_t at, length;
};

// What the parent learned from one child. If the child ends before printing, placed has fewer
// entries than there were rows, so tests check its size or the exit code before indexing.
struct Outcome {
    zp2test::ChildResult child;
    std::vector<uint64_t> placed;
    std::string note;
};

bool Block(uint64_t at, uint64_t length) {
    // MAP_FIXED_NOREPLACE fails instead of replacing a mapping that is already there. PROT_NONE
    // with MAP_NORESERVE takes up addresses without needing memory behind them.
    void* p = mmap(reinterpret_cast<void*>(at), length, PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    // Comparing with the wanted address covers MAP_FAILED and also kernels that do not know the
    // flag and treat the address as a mere hint.
    return p == reinterpret_cast<void*>(at);
}

// The child prints one "placed" line per row, then the note.
Outcome Place(std::vector<Zp2LowRange> rows, std::vector<Blocker> blockers, bool fillBelow4GB = false) {
    Outcome o;
    o.child = zp2test::RunInChild([&] {
        for (const Blocker& b : blockers)
            if (!Block(b.at, b.length)) return 2;
        // Fills 0x10000000 up to 4 GB in 16 MiB pieces. A piece that overlaps an existing mapping
        // fails, which is fine here, so the result is ignored.
        if (fillBelow4GB)
            for (uint64_t at = 0x10000000; at < 0x100000000; at += 16 * kMiB) Block(at, 16 * kMiB);
        char note[1024] = {};
        Zp2LowPlace(rows.data(), int(rows.size()), note, sizeof note);
        for (const Zp2LowRange& r : rows) std::printf("%llx\n", static_cast<unsigned long long>(r.placed));
        std::printf("%s", note);
        return 0;
    });
    size_t pos = 0;
    // Reads one hexadecimal line per row and stops early when the child printed fewer; whatever
    // follows the last line read is the note.
    for (size_t i = 0; i < rows.size(); ++i) {
        size_t nl = o.child.out.find('\n', pos);
        if (nl == std::string::npos) break;
        o.placed.push_back(std::stoull(o.child.out.substr(pos, nl - pos), nullptr, 16));
        pos = nl + 1;
    }
    if (pos <= o.child.out.size()) o.note = o.child.out.substr(pos);
    return o;
}

TEST(LowReservation, PlacesMovesOrGivesUpAsEachRowAllows) {
    struct Case {
        const char* what;
        // Ends are exclusive: 8192 bytes from 0x3FFFF000 reach 0x40001000 and overlap the range,
        // while 4096 bytes end exactly at 0x40000000 and do not.
        std::vector<Blocker> blockers;
        // 1 lets a taken range move elsewhere below 4 GB, 0 has it given up.
        uint8_t mustHold;
        // 0 means given up. The search for a new place starts at 0x10000000; with a page taken at
        // 0x10800000, 16 MiB from there would cover it, so 0x11000000 is expected.
        uint64_t wantPlaced;
        std::vector<std::string> noteHas;  // empty: the note stays empty
    } cases[] = {
        {"free range", {}, 1, 0x40000000, {}},
        {"free optional range", {}, 0, 0x40000000, {}},
        {"taken must-hold range moves to the first free step",
         {{0x40000000, 4096}},
         1,
         0x10000000,
         {"[zp2] test range: 0x40000000 was taken (40000000-40001000 ", ", using 0x10000000; replay tests may differ\n"}},
        {"taken steps are skipped",
         {{0x40000000, 4096}, {0x10800000, 4096}},
         1,
         0x11000000,
         {"(40000000-40001000 ", ", using 0x11000000; "}},
        {"the owner may start below the range and reach into it",
         {{0x3FFFF000, 8192}},
         0,
         0,
         {"[zp2] test range: 0x40000000 was taken (3ffff000-40001000 ", ", not held: (nil); "}},
        {"a mapping that ends where the range starts is not its owner",
         {{0x3FFFF000, 4096}, {0x40800000, 4096}},
         0,
         0,
         {"[zp2] test range: 0x40000000 was taken (40800000-40801000 "}},
        {"taken optional range is given up",
         {{0x40800000, 4096}},
         0,
         0,
         {"[zp2] test range: 0x40000000 was taken (40800000-40801000 ", ", not held: (nil); replay tests may differ\n"}},
    };
    for (const Case& c : cases) {
        Outcome o = Place({{0x40000000, 16 * kMiB, "test range", c.mustHold, 0}}, c.blockers);
        ASSERT_EQ(o.child.exitCode, 0) << c.what << "\n" << o.child.err;
        ASSERT_EQ(o.placed.size(), 1u) << c.what;
        EXPECT_EQ(o.placed[0], c.wantPlaced) << c.what;
        if (c.noteHas.empty()) {
            EXPECT_EQ(o.note, "") << c.what;
        }
        for (const std::string& part : c.noteHas) EXPECT_NE(o.note.find(part), std::string::npos) << c.what << "\n" << o.note;
        EXPECT_EQ(std::count(o.note.begin(), o.note.end(), '\n'), c.noteHas.empty() ? 0 : 1) << c.what;
    }
}

TEST(LowReservation, PlacedRangeIsReservedWithoutAccess) {
    auto r = zp2test::RunInChild([] {
        Zp2LowRange row{0x40000000, 16 * kMiB, "test range", 1, 0};
        char note[64] = {};
        Zp2LowPlace(&row, 1, note, sizeof note);
        // Taken now: a second mapping there must fail, and nothing can be read.
        if (row.placed != 0x40000000 || Block(0x40000000, 4096)) return 3;
        // Writing from the range into a pipe makes the kernel read it, so a page without access
        // gives EFAULT instead of killing the child with a signal.
        int fds[2];
        if (pipe(fds) != 0) return 5;
        // The first and the last page of the 16 MiB range.
        for (uint64_t at : {0x40000000ull, 0x40FFF000ull})
            if (write(fds[1], reinterpret_cast<const void*>(at), 1) != -1 || errno != EFAULT) return 4;
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(LowReservation, NoRoomBelow4GBAbortsNamingTheRange) {
    // 18 MiB is more than one 16 MiB filler piece, so the free rest of a single piece that failed
    // to map cannot hold it.
    Outcome o = Place({{0x40000000, 18 * kMiB, "frame buffers", 1, 0}}, {}, true);
    EXPECT_EQ(o.child.signal, SIGABRT) << o.child.out;
    EXPECT_NE(o.child.err.find("[zp2] no memory left below 4 GB for the frame buffers\n"), std::string::npos)
        << o.child.err;
}

TEST(LowReservation, LaterRowsStillPlacedAfterAnOptionalOneIsGivenUp) {
    Outcome o = Place({{0x40000000, 8 * kMiB, "kept empty", 0, 0}, {0x50000000, 16 * kMiB, "stacks", 1, 0}},
                      {{0x40000000, 4096}});
    ASSERT_EQ(o.child.exitCode, 0) << o.child.err;
    ASSERT_EQ(o.placed.size(), 2u);
    EXPECT_EQ(o.placed[0], 0u);
    EXPECT_EQ(o.placed[1], 0x50000000u);
}

TEST(LowReservation, NoteNeverRunsPastItsBuffer) {
    auto r = zp2test::RunInChild([] {
        std::vector<Zp2LowRange> rows;
        std::vector<std::string> names;
        // The rows keep c_str() pointers into these strings, so the list is completed before the
        // first row is made.
        for (int i = 0; i < 12; ++i) names.push_back("optional range with a rather long name number " + std::to_string(i));
        for (int i = 0; i < 12; ++i) {
            // Starts lie 16 MiB apart and each range is 8 MiB long, so the rows never overlap and
            // each has just its own blocker.
            uint64_t at = 0x40000000 + uint64_t(i) * 16 * kMiB;
            if (!Block(at, 4096)) return 2;
            rows.push_back({at, 8 * kMiB, names[size_t(i)].c_str(), 0, 0});
        }
        // The canary follows the note directly, so text written past the note's end changes it.
        struct {
            char note[1024];
            char canary[16];
        } buf;
        std::memset(&buf, 0, sizeof buf);
        std::memset(buf.canary, 0x5A, sizeof buf.canary);
        Zp2LowPlace(rows.data(), int(rows.size()), buf.note, sizeof buf.note);
        for (char c : buf.canary)
            if (c != 0x5A) return 4;
        // Twelve notes do not fit in 1024 bytes. A length of 1023 shows that the text was cut at
        // the end of the buffer and still terminated; without a terminator strnlen would return
        // 1024.
        return strnlen(buf.note, sizeof buf.note) == sizeof buf.note - 1 ? 0 : 5;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
