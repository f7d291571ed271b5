// The rule table built at game start from the ROM and the game's file table,
// applied by the cartridge transfer. Each test builds the table in a child
// process: it is built once per run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/assets/assets.h"
#include "port/log/log.h"
#include "port/romdata/fill.h"
#include "port/romdata/image.h"
#include "port/ultra/devices.h"
#include "tests/support/be_bytes.h"
#include "tests/support/child_process.h"
#include "tests/support/synthetic_rom.h"
#include "zp2_data.h"

namespace {

using zp2test::GetBe32;
using zp2test::PutBe16;
using zp2test::PutBe32;

constexpr uint32_t kMusic = 0x800000, kArchive = 0x900000, kTree = 0xA00000, kTreeSize = 36;
constexpr uint32_t kHeader = 0x100000;

// A tree file with one range, one size variant and one glyph entry.
void PutTree(uint8_t* t) {
    PutBe16(t, 1), PutBe16(t + 2, 0x1111), PutBe32(t + 4, 8);
    PutBe16(t + 8, 0x20), PutBe16(t + 10, 1), PutBe16(t + 12, 1), PutBe16(t + 14, 0x2222), PutBe32(t + 16, 20);
    t[20] = 0xAA, t[21] = 0x08, PutBe16(t + 22, 1), PutBe32(t + 24, 28);
    t[28] = 1, t[29] = 2, t[30] = 3, t[31] = 4, PutBe32(t + 32, 0x00000120);
}

void PutHeader(std::vector<uint8_t>& rom, uint32_t at, uint32_t third, const char* tag) {
    PutBe32(&rom[at], 1), PutBe32(&rom[at + 4], 0), PutBe32(&rom[at + 8], third);
    std::memcpy(&rom[at + 12], tag, 4);
    PutBe32(&rom[at + 16], 0x1234), PutBe32(&rom[at + 20], 0x5678);
}

// The supported release's size; its small-data region carries the ROM
// offsets the rules start from and the file table, big-endian as unpacked,
// and the typed copy fills the game's words from it.
void InstallRom() {
    std::vector<uint8_t> rom(zp2test::kSyntheticRomSize, 0);
    PutBe32(&rom[kMusic], 4);
    for (uint32_t i = 8; i < 0x48; ++i) rom[kMusic + i] = uint8_t(i);
    PutBe32(&rom[kArchive], 1);
    PutTree(&rom[kTree]);
    PutHeader(rom, kHeader, 24, "LZSS");
    PutHeader(rom, 0x110000, 25, "LZSS");
    PutHeader(rom, uint32_t(rom.size()) - 16, 24, "COPY");
    Image img;
    std::vector<uint8_t>& small = img.region[0];
    small.assign(kRegions[0].size, 0);
    auto put = [&](uint32_t n64, uint32_t v) { PutBe32(&small[n64 - kRegions[0].n64], v); };
    put(0x8004B650, kTree);
    put(0x8004B654, kTreeSize);
    put(0x8004B658, kArchive);
    put(0x8004B680, kMusic);
    put(0x8004B400, kHeader);
    put(0x8004B404, 0x110000);             // third word 25
    put(0x8004B408, 0xFFFFFFF0);           // wraps to 8 in 32 bits
    put(0x8004B40C, uint32_t(rom.size()) - 16);  // passes the ROM's end
    put(0x8004BA1C, kHeader);              // the table's last word: named twice
    Zp2InstallImage(std::move(rom), std::move(img));
    ApplyOps(gImg, kRegions[0].n64, kRegions[0].n64 + kRegions[0].size);
}

std::string sLog;
void StartLog() {
    sLog.clear();
    Zp2SetLogSink([](const char* t, size_t n, void*) { sLog.append(t, n); }, nullptr);
}

uint8_t sDst[0x100];
uint32_t Dst(uint32_t at = 0) { return uint32_t(reinterpret_cast<uintptr_t>(sDst + at)); }
void Read(uint32_t romOffset, uint32_t length, uint32_t at = 0) {
    func_8008E518(0, 0, 0, 0xB0000000 | romOffset, Dst(at), length, 0);
}
uint32_t Host32(uint32_t at) {
    uint32_t v;
    std::memcpy(&v, sDst + at, 4);
    return v;
}
uint16_t Host16(uint32_t at) {
    uint16_t v;
    std::memcpy(&v, sDst + at, 2);
    return v;
}

TEST(AssetRules, GameStartBuildsTheRulesFromTheRomAndTheFileTable) {
    auto r = zp2test::RunInChild([] {
        InstallRom();
        CHILD_EXPECT_EQ(D_8004B680, kMusic);  // filled in host order
        StartLog();
        zp2_assets_init();
        CHILD_EXPECT(sLog == "[zp2] 2 packed files found in the file table\n");

        Read(kMusic, 0x48);  // the music table: 18 words
        CHILD_EXPECT_EQ(Host32(0), 4);
        for (uint32_t i = 8; i < 0x48; i += 4) CHILD_EXPECT_EQ(Host32(i), GetBe32(&gRom[kMusic + i]));
        Read(kMusic + 0x22, 0x30);  // its second half: from the table's word at +0x24
        CHILD_EXPECT_EQ(zp2test::GetBe16(sDst), zp2test::GetBe16(&gRom[kMusic + 0x22]));
        CHILD_EXPECT_EQ(Host32(2), GetBe32(&gRom[kMusic + 0x24]));
        CHILD_EXPECT_EQ(Host32(0x2A), GetBe32(&gRom[kMusic + 0x4C]));  // past the table: as read
        Read(kArchive, 8);
        CHILD_EXPECT_EQ(Host32(0), 1);

        Read(kHeader, 24);
        CHILD_EXPECT_EQ(Host32(0), 1);
        CHILD_EXPECT_EQ(Host32(8), 24);
        CHILD_EXPECT_EQ(Host32(12), 0x4C5A5353);
        CHILD_EXPECT_EQ(Host32(20), 0x5678);
        Read(0x110000, 24);  // third word 25: no rule
        CHILD_EXPECT_EQ(GetBe32(sDst + 8), 25);
        CHILD_EXPECT(sLog == "[zp2] 2 packed files found in the file table\n");
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(AssetRules, TheTreeFileIsConvertedWhenOneReadBringsItWhole) {
    auto r = zp2test::RunInChild([] {
        InstallRom();
        zp2_assets_init();
        StartLog();
        Read(kTree, kTreeSize);
        CHILD_EXPECT(sLog.empty());
        CHILD_EXPECT_EQ(Host16(0), 1);
        CHILD_EXPECT_EQ(Host32(4), 8);
        CHILD_EXPECT_EQ(Host16(8), 0x20);
        CHILD_EXPECT_EQ(Host32(16), 20);
        CHILD_EXPECT_EQ(sDst[20], 0xAA);
        CHILD_EXPECT_EQ(sDst[21], 0x08);
        CHILD_EXPECT_EQ(Host16(22), 1);
        CHILD_EXPECT_EQ(sDst[28], 1);
        CHILD_EXPECT_EQ(Host32(32), 0x120);  // the last field: the whole length reached the converter

        // In two reads: each logs, neither part is converted.
        Read(kTree, 16, 0x40);
        Read(kTree + 16, kTreeSize - 16, 0x50);
        CHILD_EXPECT(sLog ==
                     "[zp2] tree file (func_80063CD8) read in pieces (00A00000+10): not converted\n"
                     "[zp2] tree file (func_80063CD8) read in pieces (00A00010+14): not converted\n");
        CHILD_EXPECT(std::memcmp(sDst + 0x40, &gRom[kTree], kTreeSize) == 0);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(AssetRules, ListRulesNamesEveryRule) {
    const auto body = [] {
        InstallRom();
        zp2_assets_init();
        return 0;
    };
    zp2test::ChildOptions list;
    list.env = {{"ZP2_LIST_RULES", "1"}};
    auto listed = zp2test::RunInChild(body, list);
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.err,
              "[zp2] 2 packed files found in the file table\n"
              "[zp2] rule 00800000-00800048 music sequence table {offset, ?, size, ?}\n"
              "[zp2] rule 00900000-00900018 file directory {magic, unpacked size, packed size, end offset}\n"
              "[zp2] rule 00A00000-00A00024 tree file (func_80063CD8)\n"
              "[zp2] rule 00100000-00100018 packed file header\n");
    zp2test::ChildOptions unset;
    unset.unsetEnv = {"ZP2_LIST_RULES"};
    auto quiet = zp2test::RunInChild(body, unset);
    EXPECT_EQ(quiet.err, "[zp2] 2 packed files found in the file table\n");
}

}  // namespace
