// The display lists of the game's static data, on game memory: the scan over
// a test's own op rows, and the fill and overlay loads of a synthetic ROM.
// Each case runs in a child of its own: the converter keeps the static
// blocks it reversed for the life of the process.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "port/assets/assets.h"
#include "port/log/log.h"
#include "port/romdata/audit.h"
#include "port/romdata/fill.h"
#include "port/romdata/image.h"
#include "port/romdata/rom_intake.h"
#include "port/romdata/romdata.h"
#include "port/romdata/tables.h"
#include "port/romdata/unpack.h"
#include "tests/support/be_bytes.h"
#include "tests/support/child_process.h"
#include "tests/support/display_lists.h"
#include "tests/support/synthetic_rom.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zp2test::ChildChecks;
using zp2test::ChildOptions;
using zp2test::DisplayList;
using zp2test::GetBe16;
using zp2test::GetBe32;
using zp2test::RunInChild;

constexpr uint32_t kMainLo = 0x8004B400, kMainHi = 0x80096540;
constexpr uint32_t kOverlay0 = 0x80096540, kOverlay0End = 0x800B55C0, kOverlay1 = 0x800B55C0;
constexpr uint32_t kList = 0x80060000, kVerts = 0x80061000, kTyped = 0x80062000, kNoRow = 0x80063000;
constexpr uint32_t kOverlay1Data = 0x800C0000;

uint8_t* Mem(uint32_t n64) { return static_cast<uint8_t*>(zp2_n64_to_pc(n64)); }
void Put(uint32_t n64, const Bytes& b) { std::memcpy(Mem(n64), b.data(), b.size()); }
uint16_t Host16(uint32_t n64) {
    uint16_t v;
    std::memcpy(&v, Mem(n64), 2);
    return v;
}
uint32_t Host32(uint32_t n64) {
    uint32_t v;
    std::memcpy(&v, Mem(n64), 4);
    return v;
}

Zp2DataOp Op(uint32_t n64, uint32_t kind, uint32_t count) {
    return Zp2DataOp{reinterpret_cast<uintptr_t>(Mem(n64)), n64, kind, count, 0};
}

// Vertex i: x = base + i, y = 2, z = -3, flag 0x0102, s = 5, t = 6 and
// colour 0xA1B2C3D0 + i.
Bytes Vertices(int n, int16_t base) {
    Bytes out;
    for (int i = 0; i < n; ++i) {
        Bytes v = zp2test::Vertex(int16_t(base + i), 2, -3, 0x0102, 5, 6, 0xA1B2C3D0u + uint32_t(i));
        out.insert(out.end(), v.begin(), v.end());
    }
    return out;
}

// Whether the n vertices at the address are in host order with their colour
// bytes as the ROM has them.
bool HostVertices(uint32_t n64, int n, int16_t base) {
    for (int i = 0; i < n; ++i) {
        const uint32_t v = n64 + 16 * uint32_t(i);
        if (Host16(v) != uint16_t(base + i) || Host16(v + 2) != 2 || Host16(v + 4) != uint16_t(-3) ||
            Host16(v + 6) != 0x0102 || Host16(v + 8) != 5 || Host16(v + 10) != 6 ||
            GetBe32(Mem(v + 12)) != 0xA1B2C3D0u + uint32_t(i))
            return false;
    }
    return true;
}
bool BigEndianVertices(uint32_t n64, int n, int16_t base) {
    return std::memcmp(Mem(n64), Vertices(n, base).data(), size_t(n) * 16) == 0;
}

struct Log {
    std::string text;
    static void Sink(const char* t, size_t n, void* user) { static_cast<Log*>(user)->text.append(t, n); }
    bool Has(const std::string& line) const { return text.find(line) != std::string::npos; }
};

// A row of the build's table copies these bytes as they are.
bool BuildRowIsRaw(uint32_t n64, uint32_t length) {
    for (uint32_t i = 0; i < zp2_data_op_count; ++i) {
        const Zp2DataOp& op = zp2_data_ops[i];
        if (op.kind <= 1 && n64 >= op.n64 && uint64_t{n64} + length <= uint64_t{op.n64} + op.count) return true;
    }
    return false;
}

void InstallRom(const zp2test::SyntheticRom& rom) {
    Image img;
    const Bytes bytes = rom.Build();
    if (!Zp2UnpackRegions(bytes, img).empty()) std::abort();
    Zp2InstallImage(Bytes(bytes), std::move(img));
}

ChildOptions Quiet() {
    ChildOptions o;
    o.unsetEnv = {"ZP2_AUDIT", "ZP2_TRACK", "ZP2_DUMP_IMAGE"};
    return o;
}

void ExpectChildPasses(const std::function<int()>& fn, const ChildOptions& o = Quiet()) {
    const auto r = RunInChild(fn, o);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Op rows outlive the scan that reads them.
std::vector<Zp2DataOp> sRows;
void UseRows(std::vector<Zp2DataOp> rows) {
    sRows = std::move(rows);
    Zp2AuditUseOps(sRows.data(), uint32_t(sRows.size()));
}

TEST(StaticDls, ListInAnUntypedRowConvertsTheRawVerticesItNames) {
    ExpectChildPasses([] {
        UseRows({Op(kList, 0, 0x40), Op(kVerts, 1, 64)});
        Put(kList, DisplayList().Cmd(0xDD000000, 0).Vtx(kVerts, 4).Tri1(0, 1, 2).End());
        Put(kVerts, Vertices(4, 10));
        Log log;
        Zp2SetLogSink(&Log::Sink, &log);
        ApplyFixups(kMainLo, kMainHi);
        Zp2SetLogSink(nullptr, nullptr);
        CHILD_EXPECT(log.Has("[zp2] 1 static display lists converted in 8004B400-80096540\n"));
        CHILD_EXPECT_EQ(GetBe32(Mem(kList)), 0xDD000000u);
        CHILD_EXPECT_EQ(Host32(kList + 8), 0x01004008u);
        CHILD_EXPECT_EQ(Host32(kList + 12), kVerts);
        CHILD_EXPECT_EQ(Host32(kList + 16), 0x05000204u);
        CHILD_EXPECT_EQ(Host32(kList + 24), 0xDF000000u);
        CHILD_EXPECT(HostVertices(kVerts, 4, 10));
        return 0;
    });
}

// A list of G_TRI1 and G_ENDDL at kList under one row; how many lists the
// scan of [lo, hi) finds.
struct RowCase {
    const char* name;
    Zp2DataOp row;
    uint32_t lo, hi;
    int lists;
};

TEST(StaticDls, OnlyRawRowsInTheRangeAreScannedFromTheirFirstWholeCommand) {
    ExpectChildPasses([] {
        const RowCase cases[] = {
            {"untyped row", Op(kList, 0, 16), kMainLo, kMainHi, 1},
            {"byte row", Op(kList, 1, 16), kMainLo, kMainHi, 1},
            {"16-bit row", Op(kList, 2, 16), kMainLo, kMainHi, 0},
            {"32-bit row", Op(kList, 4, 16), kMainLo, kMainHi, 0},
            {"pointer row", Op(kList, 9, 16), kMainLo, kMainHi, 0},
            {"row starting 4 bytes early", Op(kList - 4, 0, 20), kMainLo, kMainHi, 1},
            {"row starting 4 bytes early, end cut off", Op(kList - 4, 0, 19), kMainLo, kMainHi, 0},
            {"row starting 2 bytes early", Op(kList - 2, 1, 18), kMainLo, kMainHi, 1},
            {"row starting 6 bytes early", Op(kList - 6, 1, 22), kMainLo, kMainHi, 1},
            {"row at the range's start", Op(kList, 0, 16), kList, kList + 1, 1},
            {"row at the range's end", Op(kList, 0, 16), kMainLo, kList, 0},
            {"row before the range", Op(kList, 0, 16), kList + 1, kMainHi, 0},
        };
        ChildChecks check;
        const Bytes list = DisplayList().Tri1(0, 1, 2).End();
        for (const RowCase& c : cases) {
            check.Case(c.name);
            Put(kList, list);
            UseRows({c.row});
            CHILD_CHECK_EQ(check, zp2_convert_static_dls(c.lo, c.hi), c.lists);
            CHILD_CHECK_EQ(check, GetBe32(Mem(kList)) == 0x05000204u, c.lists == 0);
        }
        return check.Failures();
    });
}

// Where a G_VTX in a raw main-segment row points, and whether the scan
// (without a kept list) converts the vertices there.
struct TargetCase {
    const char* name;
    uint32_t target;
    std::vector<Zp2DataOp> rows;  // beside the list's own row
    bool converted;
};

TEST(StaticDls, VerticesResolveOnlyInRawRowsOfLiveData) {
    ExpectChildPasses([] {
        const TargetCase cases[] = {
            {"a raw row", kVerts, {Op(kVerts, 0, 64)}, true},
            {"a typed row, without a kept list", kTyped, {Op(kTyped, 2, 32)}, false},
            {"no row", kNoRow, {}, false},
            {"overlay 1's area while overlay 1 is not live", kOverlay1Data, {Op(kOverlay1Data, 0, 64)}, false},
        };
        ChildChecks check;
        for (const TargetCase& c : cases) {
            check.Case(c.name);
            std::vector<Zp2DataOp> rows = {Op(kList, 0, 0x40)};
            rows.insert(rows.end(), c.rows.begin(), c.rows.end());
            UseRows(rows);
            Put(kList, DisplayList().Cmd(0xDD000000, 0).Vtx(c.target, 4).Tri1(0, 1, 2).End());
            Put(c.target, Vertices(4, 20));
            CHILD_CHECK_EQ(check, zp2_convert_static_dls(kMainLo, kMainHi), 1);
            CHILD_CHECK_EQ(check, Host32(kList + 8), 0x01004008u);
            CHILD_CHECK_EQ(check, HostVertices(c.target, 4, 20), c.converted);
            CHILD_CHECK_EQ(check, BigEndianVertices(c.target, 4, 20), !c.converted);
            Zp2ForgetStaticDlBlocks(0, 0xFFFFFFFFu);
        }

        // With a kept list, typed vertices need the ROM's bytes: without an
        // image they stay as the typed copy had them, and nothing is kept for them.
        check.Case("a typed row, with a kept list and no ROM image");
        UseRows({Op(kList, 0, 0x40), Op(kTyped, 2, 32)});
        Put(kList, DisplayList().Cmd(0xDD000000, 0).Vtx(kTyped, 4).Tri1(0, 1, 2).End());
        Put(kTyped, Vertices(4, 20));
        std::vector<Zp2HostRange> kept;
        CHILD_CHECK_EQ(check, Zp2ConvertStaticDls(kMainLo, kMainHi, &kept), 1);
        CHILD_CHECK(check, BigEndianVertices(kTyped, 4, 20));
        CHILD_CHECK_EQ(check, kept.size(), 3u);  // the three commands
        return check.Failures();
    });
}

TEST(StaticDls, VerticesInATypedRowAreTakenAfreshFromTheImage) {
    ExpectChildPasses([] {
        zp2test::SyntheticRom rom;
        rom.PutBytes(kList, DisplayList().Cmd(0xDD000000, 0).Vtx(kTyped, 4).Tri1(0, 1, 2).End());
        rom.PutBytes(kTyped, Vertices(4, 30));
        InstallRom(rom);
        UseRows({Op(kList, 0, 0x40), Op(kTyped, 2, 32)});
        Zp2ApplyOpRows(sRows.data(), uint32_t(sRows.size()), gImg, kMainLo, kMainHi);
        CHILD_EXPECT(!HostVertices(kTyped, 4, 30));  // the 16-bit copy turned the colour bytes too
        std::vector<Zp2HostRange> kept;
        CHILD_EXPECT_EQ(Zp2ConvertStaticDls(kMainLo, kMainHi, &kept), 1);
        CHILD_EXPECT(HostVertices(kTyped, 4, 30));
        bool keptBlock = false, keptCommand = false;
        for (const Zp2HostRange& r : kept) {
            keptBlock |= r.ptr == Mem(kTyped) && r.length == 64;
            keptCommand |= r.ptr == Mem(kList + 8) && r.length == 8;
        }
        CHILD_EXPECT(keptBlock);
        CHILD_EXPECT(keptCommand);

        // Again from the fill: the same result, since the bytes come from the image.
        Zp2ApplyOpRows(sRows.data(), uint32_t(sRows.size()), gImg, kMainLo, kMainHi);
        kept.clear();
        CHILD_EXPECT_EQ(Zp2ConvertStaticDls(kMainLo, kMainHi, &kept), 1);
        CHILD_EXPECT(HostVertices(kTyped, 4, 30));
        return 0;
    });
}

// Overlay 0 of a quiet synthetic ROM with a list that names the first code
// vertex array.
TEST(StaticDls, CodeVerticesAListConvertedAreNotSwappedBack) {
    ExpectChildPasses([] {
        constexpr uint32_t kOv0List = 0x800B2000, kCode = 0x800B2D28;
        CHILD_EXPECT(BuildRowIsRaw(kOv0List - 8, 32));
        CHILD_EXPECT(BuildRowIsRaw(kCode, 64));
        zp2test::SyntheticRom rom;
        rom.Zero(kOverlay0, kOverlay0End - kOverlay0);
        rom.PutBytes(kOv0List - 8, DisplayList().Cmd(0xDD000000, 0).Vtx(kCode, 4).Tri1(0, 1, 2).End());
        rom.PutBytes(kCode, Vertices(4, 40));
        InstallRom(rom);
        Log log;
        Zp2SetLogSink(&Log::Sink, &log);
        CHILD_EXPECT_EQ(zp2_overlay_load(Mem(kOverlay0), 0x1F080), 1);
        Zp2SetLogSink(nullptr, nullptr);
        CHILD_EXPECT(log.Has("[zp2] 1 static display lists converted in 80096540-800B55C0\n"));
        CHILD_EXPECT(log.Has("[zp2] code vertices 800B2D28 already converted\n"));
        CHILD_EXPECT(HostVertices(kCode, 4, 40));
        return 0;
    });
}

// The ROM for the repeated loads: a main-segment vertex block, a list in the
// main segment naming it, and a list in overlay 1 naming it and a block of
// overlay 1's own.
constexpr uint32_t kMainList = 0x80060000, kMainVerts = 0x80061000;
constexpr uint32_t kOv1List = 0x800C0000, kOv1Verts = 0x800C0100;

zp2test::SyntheticRom RepeatRom() {
    zp2test::SyntheticRom rom;
    rom.Zero(kMainLo, 0x620);
    rom.Zero(0x8004BA20, kMainHi - 0x8004BA20);
    rom.Zero(kOverlay1, 0x3187C);
    rom.PutBytes(kMainList - 8, DisplayList().Cmd(0xDD000000, 0).Vtx(kMainVerts, 2).Tri1(0, 1, 1).End());
    rom.PutBytes(kMainVerts, Vertices(4, 50));
    rom.PutBytes(kOv1List - 8,
                 DisplayList().Cmd(0xDD000000, 0).Vtx(kMainVerts, 4).Vtx(kOv1Verts, 2, 4).Tri1(0, 1, 4).End());
    rom.PutBytes(kOv1Verts, Vertices(2, 60));
    return rom;
}

bool RepeatRomIsRaw() {
    return BuildRowIsRaw(kMainList - 8, 40) && BuildRowIsRaw(kMainVerts, 64) && BuildRowIsRaw(kOv1List - 8, 48) &&
           BuildRowIsRaw(kOv1Verts, 32);
}

TEST(StaticDls, MainSegmentBlocksStayInHostOrderOverRepeatedOverlayLoads) {
    ExpectChildPasses([] {
        CHILD_EXPECT(RepeatRomIsRaw());
        InstallRom(RepeatRom());
        Zp2SetLogSink([](const char*, size_t, void*) {}, nullptr);
        ApplyOps(gImg, kMainLo, kMainHi);
        ApplyFixups(kMainLo, kMainHi);
        CHILD_EXPECT(HostVertices(kMainVerts, 2, 50));
        for (int load = 1; load <= 3; ++load) {
            CHILD_EXPECT_EQ(zp2_overlay_load(Mem(kOverlay1), 0x31880), 1);
            CHILD_EXPECT_EQ(Host32(kOv1List), 0x01004008u);
            CHILD_EXPECT(HostVertices(kMainVerts, 4, 50));
            CHILD_EXPECT(HostVertices(kOv1Verts, 2, 60));  // refilled with the overlay, converted again
        }
        return 0;
    });
}

TEST(StaticDls, EachLoadTimeFillConvertsTheStaticDataAfresh) {
    zp2test::TempDir dir;
    zp2test::SyntheticRomHeader header;
    header.checksum1 = kZp2RomCheck1;
    header.checksum2 = kZp2RomCheck2;
    dir.Write("app/zp2.z64", RepeatRom().Build(header));
    ChildOptions o = Quiet();
    o.workDir = dir.path();
    ExpectChildPasses(
        [] {
            CHILD_EXPECT(RepeatRomIsRaw());
            for (int load = 1; load <= 2; ++load) {
                Log log;
                Zp2SetLogSink(&Log::Sink, &log);
                CHILD_EXPECT(Zp2LoadRomData("app", "").empty());
                Zp2SetLogSink(nullptr, nullptr);
                CHILD_EXPECT(log.Has("[zp2] 1 static display lists converted in 8004B400-80096540\n"));
                CHILD_EXPECT_EQ(Host32(kMainList), 0x01002004u);
                CHILD_EXPECT(HostVertices(kMainVerts, 2, 50));
                // Not named by the list: as the ROM has them.
                CHILD_EXPECT(std::memcmp(Mem(kMainVerts + 32), zp2_image(kMainVerts + 32, 32), 32) == 0);
            }
            return 0;
        },
        o);
}

}  // namespace
