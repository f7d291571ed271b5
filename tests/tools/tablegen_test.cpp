/*
 * Checks the table generator both in-process and as a finished program. The in-process tests parse
 * short text inputs, pass them through Validate and compare the rows of BuildOps, or the error
 * message when an input is refused. The TableGenTool tests run the built generator on files in a
 * temporary directory and look at its exit code, error output and written files. Most share one
 * small segment list, while one test reads the project's own lists.
 */
#include "tools/tablegen/tablegen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/child_process.h"

using namespace tablegen;

namespace {

// The two rom segments touch in both address spaces, at 0x80001100 and at 0x90101100, so only the
// segment check in BuildOps keeps their rows apart. The zero segment yields no rows at all.
const char* kSegs =
    "0x80001000 0x80001100 0x90101000 rom  first\n"
    "0x80001100 0x80001200 0x90101100 rom  second\n"
    "0x80010000 0x80020000 0x90200000 zero zero-filled\n";

// Follows the same parse and Validate steps as the generator's main, and lets InputError escape
// from whichever step refuses first. Validate must come before BuildOps, which looks up each
// symbol's segment without checking that there is one.
Input Make(const std::string& syms, const std::string& segs = kSegs, const std::string& funcs = "") {
    Input in;
    in.segFile = "segs.txt";
    in.symFile = "syms.txt";
    in.segs = ParseSegments(segs, "segs.txt");
    in.syms = ParseSymbols(syms, "syms.txt");
    in.funcs = ParseFunctions(funcs, "funcs.txt");
    Validate(in);
    return in;
}

// A file that can't be opened reads as empty text; for the segment list, Validate then refuses
// with "no segments".
std::string ReadSource(const std::string& rel) {
    std::ifstream f(std::string(ZP2_SOURCE_DIR) + "/" + rel);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Leaves out the host address to keep the expected tables short; tests that care about it check
// OpRow directly.
struct Row {
    uint32_t n64, kind, count;
    bool operator==(const Row&) const = default;
};
std::vector<Row> Simple(const std::vector<OpRow>& ops) {
    std::vector<Row> r;
    for (auto& o : ops) r.push_back({o.n64, o.kind, o.count});
    return r;
}

}  // namespace

// One element is 2 * 4 + 4 = 12 bytes, so the symbol covers 0x80001010 up to 0x8000101C. The gap
// left to 0x80001100 is 0xE4 bytes.
TEST(TableGen, LayoutsExpandAndGapsBecomeUntypedRowsSplitAtSegments) {
    Input in = Make("0x80001010 D_80001010 u32 1 w*2,p\n");
    auto ops = BuildOps(in);
    std::vector<Row> want = {
        {0x80001000, kUntyped, 0x10}, {0x80001010, kWord, 2}, {0x80001018, kPointer, 1},
        {0x8000101C, kUntyped, 0xE4}, {0x80001100, kUntyped, 0x100},  // not merged across the boundary
    };
    EXPECT_EQ(Simple(ops), want);
    // The host address keeps the offset into the segment: 0x90101000 + 0x10.
    EXPECT_EQ(ops[1].host, 0x90101010u);
    EXPECT_EQ(ops[4].host, 0x90101100u);
}

// Two halves and then three, end to end, become one row of 5 ending at 0x8000100A; two untyped
// bytes fill up to 0x8000100C. The last rom symbol repeats its 8-byte element twice, and its rows
// stay separate because word and half alternate.
TEST(TableGen, NeighboursOfOneKindMergeAndArraysRepeatTheirLayout) {
    Input in = Make(
        "0x80001000 D_80001000 u16 [2] h\n"
        "0x80001004 D_80001004 u16 3 h\n"
        "0x8000100C D_8000100C u32 2 w,h*2\n"
        "0x80010000 D_80010000 u32 4 w\n");  // zero-filled: placed, never copied
    auto ops = BuildOps(in);
    std::vector<Row> want = {
        {0x80001000, kHalf, 5},  {0x8000100A, kUntyped, 2}, {0x8000100C, kWord, 1}, {0x80001010, kHalf, 2},
        {0x80001014, kWord, 1},  {0x80001018, kHalf, 2},    {0x8000101C, kUntyped, 0xE4},
        {0x80001100, kUntyped, 0x100},
    };
    EXPECT_EQ(Simple(ops), want);
}

// Sorting and removal of duplicates happen in Validate, not in ParseFunctions, which keeps the
// order of the file.
TEST(TableGen, FunctionsAreSortedAndUnique) {
    Input in = Make("", kSegs, "func_80002000\nfunc_80001000\nfunc_80002000\n");
    ASSERT_EQ(in.funcs.size(), 2u);
    EXPECT_EQ(in.funcs[0].address, 0x80001000u);
    EXPECT_EQ(in.funcs[1].name, "func_80002000");
}

struct BadCase {
    const char* what;
    std::string segs, syms, funcs;
    const char* message;
    // GoogleTest finds this by argument-dependent lookup and prints the case's short name when a
    // test fails.
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }
};

class TableGenRefuses : public testing::TestWithParam<BadCase> {};

// The message needs to be only a part of the error text. Any exception other than InputError is
// not caught here, so GoogleTest reports it as a failure.
TEST_P(TableGenRefuses, WithAClearMessage) {
    const BadCase& c = GetParam();
    try {
        Make(c.syms, c.segs, c.funcs);
        FAIL() << "accepted: " << c.what;
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

// Each input breaks one rule and satisfies those checked before it. In "past end", 0x800010FC + 8
// gives 0x80001104, 4 bytes beyond the first segment, and is refused even though the next segment
// starts right there. In "above 4 GB", 0xFFFFF000 + 0x2000 passes 2^32.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableGenRefuses,
    testing::Values(
        BadCase{"unsorted", kSegs, "0x80001010 D_80001010 u32 1 w\n0x80001000 D_80001000 u32 1 w\n", "",
                "syms.txt:2: D_80001000 is not sorted"},
        BadCase{"overlap", kSegs, "0x80001000 D_80001000 u32 2 w\n0x80001004 D_80001004 u32 1 w\n", "",
                "syms.txt:2: D_80001004 overlaps D_80001000"},
        BadCase{"outside", kSegs, "0x80003000 D_80003000 u32 1 w\n", "", "outside every segment"},
        BadCase{"past end", kSegs, "0x800010FC D_800010FC u32 2 w\n", "", "runs past the end of its segment"},
        BadCase{"misaligned", kSegs, "0x80001002 D_80001002 u32 1 w\n", "", "misaligned"},
        BadCase{"unaligned item", kSegs, "0x80001000 D_80001000 u32 1 h,w\n", "", "not aligned within the element"},
        BadCase{"name", kSegs, "0x80001000 D_80001004 u32 1 w\n", "", "must be D_ and the address 80001000"},
        BadCase{"layout letter", kSegs, "0x80001000 D_80001000 u32 1 q\n", "", "bad layout item 'q'"},
        BadCase{"columns", kSegs, "0x80001000 D_80001000 u32 1\n", "", "expected: address name type count layout"},
        BadCase{"page offset", "0x80001000 0x80001100 0x90101004 rom x\n", "", "", "does not keep the page offset"},
        BadCase{"segments overlap", "0x80001000 0x80001100 0x90101000 rom a\n0x80001080 0x80001200 0x90201080 rom b\n",
                "", "", "segs.txt:2: segments 0x80001000 and 0x80001080 overlap"},
        BadCase{"above 4 GB", "0x80001000 0x80003000 0xFFFFF000 rom a\n", "", "", "does not end below 4 GB"},
        BadCase{"function name", kSegs, "", "func_8000100\n", "must be func_ and eight"},
        BadCase{"function outside", kSegs, "", "func_00001000\n", "not an address in N64 memory"}),
    [](const testing::TestParamInfo<BadCase>& i) {
        // Test names may hold only letters, digits and underscores, so "above 4 GB" becomes
        // above_4_GB. Names must still differ after this.
        std::string n = i.param.what;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(TableGen, ProjectListsCoverTheRomFilledRowsWholly) {
    Input in;
    in.segs = ParseSegments(ReadSource("data/segments.txt"), "segments.txt");
    in.syms = ParseSymbols(ReadSource("data/symbols.txt"), "symbols.txt");
    in.funcs = ParseFunctions(ReadSource("data/functions.txt"), "functions.txt");
    ASSERT_NO_THROW(Validate(in));
    auto ops = BuildOps(in);
    uint64_t romBytes = 0, opBytes = 0;
    for (auto& s : in.segs)
        if (s.romFilled) romBytes += s.n64End - s.n64Start;
    for (size_t i = 0; i < ops.size(); ++i) {
        opBytes += ops[i].Bytes();
        if (i) {
            EXPECT_LE(ops[i - 1].n64 + ops[i - 1].Bytes(), ops[i].n64);
        }
    }
    // Rows that never overlap and add up to the size of the rom segments leave no byte uncopied
    // and copy none twice.
    EXPECT_EQ(opBytes, romBytes);
    EXPECT_EQ(in.segs.size(), 8u);
}

// The build runs the generator: a refused input stops the build with its message.
TEST(TableGenTool, OverlappingInputStopsTheBuild) {
    // The first symbol ends at 0x80001010, past the second one's start at 0x80001008. Exit code 1
    // means refused input; a wrong argument count gives 2.
    zp2test::TempDir dir;
    dir.Write("segs.txt", kSegs);
    dir.Write("syms.txt", "0x80001000 D_80001000 u32 4 w\n0x80001008 D_80001008 u32 1 w\n");
    dir.Write("funcs.txt", "");
    auto r = zp2test::RunProgram({ZP2_TABLEGEN, dir.File("segs.txt"), dir.File("syms.txt"), dir.File("funcs.txt"),
                                  "types.h", "*/game*", dir.File("t.S"), dir.File("d.h"), dir.File("l.ld")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("syms.txt:2: D_80001008 overlaps D_80001000"), std::string::npos) << r.err;
    EXPECT_EQ(dir.Read("t.S"), "");  // nothing half-made left for the build to use
}

TEST(TableGenTool, WritesTablesDeclarationsAndLayout) {
    zp2test::TempDir dir;
    dir.Write("segs.txt", kSegs);
    // "[1]" keeps a single element declared as an array, and three halves give the 6 bytes
    // asserted below. The second symbol lies in the zero segment, so it is declared but gets no
    // copy row.
    dir.Write("syms.txt", "0x80001000 D_80001000 u32 [1] w\n0x80010010 D_80010010 s16 3 h\n");
    dir.Write("funcs.txt", "func_80001040\n");
    auto r = zp2test::RunProgram({ZP2_TABLEGEN, dir.File("segs.txt"), dir.File("syms.txt"), dir.File("funcs.txt"),
                                  "game/core/types.h", "*/game*", dir.File("t.S"), dir.File("d.h"), dir.File("l.ld")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string h = dir.Read("d.h"), s = dir.Read("t.S"), l = dir.Read("l.ld");
    EXPECT_NE(h.find("extern u32 D_80001000[1];"), std::string::npos) << h;
    EXPECT_NE(h.find("static_assert(sizeof(D_80010010) == 6"), std::string::npos) << h;
    EXPECT_NE(s.find(".weak func_80001040"), std::string::npos);
    EXPECT_NE(s.find("zp2_unimplemented_once"), std::string::npos);
    // Section bases are rounded down to 4096-byte pages; both bases here already lie on one.
    EXPECT_NE(l.find("zp2_static 0x90101000 (NOLOAD)"), std::string::npos) << l;
    EXPECT_NE(l.find("zp2_zero 0x90200000 (NOLOAD)"), std::string::npos) << l;
}
