// Data modules on buffers of exactly their size (no game memory: only offsets
// into the module resolve).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port/assets/assets.h"
#include "tests/support/be_bytes.h"
#include "tests/support/display_lists.h"
#include "tests/support/log_capture.h"
#include "tests/support/pack_files.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zp2test::DisplayList;
using zp2test::LogCapture;
using zp2test::ModuleShape;

std::vector<std::pair<uint32_t, uint32_t>> Words(uint32_t at, const Bytes& bytes) {
    std::vector<std::pair<uint32_t, uint32_t>> w;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) w.push_back({at + uint32_t(i), zp2test::GetBe32(&bytes[i])});
    return w;
}

ModuleShape With(ModuleShape s, const std::vector<std::pair<uint32_t, uint32_t>>& more) {
    s.words.insert(s.words.end(), more.begin(), more.end());
    return s;
}

// Every whole word reversed once but the byte ranges given, which stay.
Bytes TurnedBut(const Bytes& module, std::initializer_list<std::pair<size_t, size_t>> kept = {}) {
    Bytes want = zp2test::Reversed32(module);
    for (const auto& [from, to] : kept) std::copy(module.begin() + long(from), module.begin() + long(to), want.begin() + long(from));
    return want;
}

// A converted vertex: its six 16-bit fields turned, its colour bytes kept.
void VertexTurned(Bytes& want, const Bytes& module, size_t at) {
    std::copy(module.begin() + long(at), module.begin() + long(at) + 16, want.begin() + long(at));
    for (size_t f = at; f < at + 12; f += 2) std::swap(want[f], want[f + 1]);
}

Bytes Convert(const Bytes& module, uint32_t header) {
    Bytes m = module;
    zp2_convert_module(m.data(), m.data() + header, uint32_t(m.size()));
    return m;
}

const uint32_t kTextureMask = 0xFFFFFFFF;

ModuleShape TextureModule() { return zp2test::TextureSetModule(); }

TEST(ModuleConversion, TextureSetsBehindATableOfPointersStayBytes) {
    const Bytes module = zp2test::BuildModule(TextureModule());
    LogCapture log;
    EXPECT_EQ(Convert(module, 0), TurnedBut(module, {{0x30, 0x40}}));
    EXPECT_EQ(log.Text(), "[zp2] module: table of 2 texture sets, kept as bytes\n");
}

TEST(ModuleConversion, AModuleWithADisplayListKeepsNothingAsBytes) {
    const Bytes module = zp2test::BuildModule(With(TextureModule(), Words(0x30, DisplayList().PipeSync().End())));
    LogCapture log;
    EXPECT_EQ(Convert(module, 0), TurnedBut(module));
    EXPECT_EQ(log.Text(), "");
}

// Tables of pointers that do not make texture sets: every word is turned.
TEST(ModuleConversion, OnlyOneRunOfPointersToDataBehindItMakesTextureSets) {
    struct Case {
        const char* name;
        ModuleShape shape;
    };
    ModuleShape one = TextureModule();
    one.relocations = {{0x24, kTextureMask}};
    ModuleShape gap = TextureModule();
    gap.relocations = {{0x24, kTextureMask}, {0x2C, kTextureMask}};
    ModuleShape past = TextureModule();
    past.words[1] = {0x28, 0x40};
    past.words[0] = {0x24, 0x40};
    ModuleShape inside = TextureModule();
    inside.words[0] = {0x24, 0x28};
    ModuleShape outside = TextureModule();
    outside.relocations = {{0x24, kTextureMask}, {0x40, kTextureMask}};
    ModuleShape none = TextureModule();
    none.relocationWord = 0;
    none.relocations.clear();
    // Read as pairs from 0, the header would name 0x24 and 0x28, whose words
    // (the first still big-endian then) read as 0x30 and 0x38.
    ModuleShape header;
    header.size = 0x40;
    header.root = 0x24;
    header.slotWord = 0x28;
    header.slots = {0x38};
    header.words = {{0x24, 0x30000000}, {0x30, 0x01020304}, {0x34, 0x05060708}, {0x38, 0x090A0B0C}, {0x3C, 0x0D0E0F10}};
    const std::vector<Case> cases = {
        {"one pointer", one}, {"a gap between the pointers", gap}, {"sets past the module", past},
        {"a set inside the table", inside}, {"a target past the module", outside}, {"no relocation table", none},
        {"no relocation table, a header that reads as one", header},
    };
    for (const Case& c : cases) {
        const Bytes module = zp2test::BuildModule(c.shape);
        LogCapture log;
        EXPECT_EQ(Convert(module, 0), TurnedBut(module)) << c.name;
        EXPECT_EQ(log.Text(), "") << c.name;
    }
    // The sets may start right after the table, and the pointers need only
    // their low 24 bits.
    ModuleShape right = TextureModule();
    right.words[0] = {0x24, 0x0500002C};
    const Bytes module = zp2test::BuildModule(right);
    EXPECT_EQ(Convert(module, 0), TurnedBut(module, {{0x2C, 0x40}}));
}

// A list whose G_VTX address word is also a relocation target, a target
// named twice and one past the module: each word is turned once.
TEST(ModuleConversion, RelocationTargetsAreTurnedOnce) {
    ModuleShape s;
    s.size = 0x80;
    s.root = 0x78;
    s.relocationWord = 0x8000000C;
    s.relocations = {{0x44, 0xFFFFFFFF}, {0x78, 0xFFFFFFFF}, {0x78, 0x00FFFFFF}, {0x2000, 0xFFFFFFFF}};
    s.words = Words(0x38, DisplayList().Cmd(0x08000000, 0).Vtx(0x58, 2).Tri1(0, 1, 1).End());
    for (const auto& w : Words(0x58, zp2test::Vertex(1, 2, 3, 4, 5, 6, 0xA1A2A3A4))) s.words.push_back(w);
    for (const auto& w : Words(0x68, zp2test::Vertex(7, 8, 9, 10, 11, 12, 0xB1B2B3B4))) s.words.push_back(w);
    s.words.push_back({0x78, 0x11223344});
    s.words.push_back({0x7C, 0x55667788});
    const Bytes module = zp2test::BuildModule(s);
    Bytes want = TurnedBut(module);
    VertexTurned(want, module, 0x58);
    VertexTurned(want, module, 0x68);
    const Bytes got = Convert(module, 0);
    EXPECT_EQ(got, want);
    EXPECT_EQ(zp2test::GetBe32(&got[0x44]), 0x58000000u) << "the list's vertex address, turned once";
}

// After the 0 that ends a table comes a word that is not 0 and then a
// display list: a walk that went on would turn the list's words again.
TEST(ModuleConversion, TablesEndAtTheirZero) {
    struct Case {
        const char* name;
        ModuleShape shape;
    };
    ModuleShape pairs;
    pairs.size = 0x40;
    pairs.root = 0x38;
    pairs.relocationWord = 0x0C;
    pairs.relocations = {{0x38, 0xFFFFFFFF}};  // the {0, 0} pair at 0x14
    pairs.words = {{0x1C, 0x38}, {0x38, 0x12345678}};
    ModuleShape commands;
    commands.size = 0x40;
    commands.root = 0x38;
    commands.slotWord = 0x10;
    commands.slots = {0x30};  // the 0 at 0x14
    commands.words = {{0x18, 0x11}, {0x1C, 0x22}, {0x38, 0x12345678}};
    for (ModuleShape* s : {&pairs, &commands})
        for (const auto& w : Words(0x20, DisplayList().PipeSync().End())) s->words.push_back(w);
    for (const Case& c : std::vector<Case>{{"relocation pairs", pairs}, {"segment commands", commands}}) {
        const Bytes module = zp2test::BuildModule(c.shape);
        EXPECT_EQ(Convert(module, 0), TurnedBut(module)) << c.name;
    }
}

TEST(ModuleConversion, AHeaderOutsideTheModuleLeavesItUntouched) {
    ModuleShape s;
    s.size = 0x20;
    s.words = {{0x00, 0x01020304}, {0x10, 0x05060708}, {0x1C, 0x090A0B0C}};
    const Bytes module = zp2test::BuildModule(s);
    // The module sits 4 bytes into a larger buffer, so a header before it is
    // still memory.
    struct Case {
        const char* name;
        long header;
        bool converted;
    };
    const std::vector<Case> cases = {
        {"before the module", -4, false},
        {"running a byte past its end", 0x15, false},
        {"ending at its end", 0x14, true},
        {"at its start", 0, true},
    };
    for (const Case& c : cases) {
        Bytes buffer(4 + module.size() + 16, 0);
        std::copy(module.begin(), module.end(), buffer.begin() + 4);
        zp2_convert_module(buffer.data() + 4, buffer.data() + 4 + c.header, uint32_t(module.size()));
        const Bytes got(buffer.begin() + 4, buffer.begin() + 4 + long(module.size()));
        EXPECT_EQ(got, c.converted ? TurnedBut(module) : module) << c.name;
    }
}

TEST(ModuleConversion, BytesPastTheLastWholeWordStay) {
    ModuleShape s;
    s.size = 0x12;
    s.words = {{0x0C, 0x01020304}};
    Bytes module = zp2test::BuildModule(s);
    module[0x10] = 0xAB;
    module[0x11] = 0xCD;
    const Bytes got = Convert(module, 0);
    EXPECT_EQ(got, TurnedBut(module));
    EXPECT_EQ(got[0x10], 0xAB);
    EXPECT_EQ(got[0x11], 0xCD);
}

// Texture sets from 0x18 to the end, with the tables behind them: the tables
// are still turned, whole, and nothing else past 0x18 is.
TEST(ModuleConversion, TablesInsideTheTextureSetsAreStillTurned) {
    auto shape = [](uint32_t size, uint32_t table, uint32_t commands) {
        ModuleShape s;
        s.size = size;
        s.root = 0x08;
        s.relocationWord = table;
        s.relocations = {{0x0C, 0x00FFFFFF}, {0x10, 0x00FFFFFF}};  // masks that show their turn
        s.slotWord = commands;
        s.words = {{0x08, 0x11111111}, {0x0C, 0x18}, {0x10, 0x20}, {0x14, 0x22222222}};
        for (uint32_t at = 0x18; at < 0x30; at += 4) s.words.push_back({at, 0xA0A1A2A3 + at});
        return s;
    };
    struct Case {
        const char* name;
        ModuleShape shape;
        std::vector<std::pair<size_t, size_t>> turned;  // past 0x18
    };
    // The pairs run to the module's end, without their {0, 0}.
    ModuleShape pairs = shape(0x40, 0x30, 0);
    // The pairs end with {0, 0}; the segment commands run to the end without their 0.
    ModuleShape commands = shape(0x54, 0x30, 0x48);
    commands.words.push_back({0x48, 0x20});
    commands.words.push_back({0x4C, 0x28});
    commands.words.push_back({0x50, 0x2C});
    // The header itself behind the pairs.
    ModuleShape behind = shape(0x54, 0x30, 0);
    behind.header = 0x48;
    const std::vector<Case> cases = {
        {"pairs to the end", pairs, {{0x30, 0x40}}},
        {"segment commands to the end", commands, {{0x30, 0x54}}},
        {"the header behind them", behind, {{0x30, 0x54}}},
    };
    for (const Case& c : cases) {
        Bytes module = zp2test::BuildModule(c.shape);
        if (c.shape.size == 0x40) {
            ASSERT_EQ(zp2test::GetBe32(&module[0x38]), 0x10u) << "no end pair fits";
        }
        LogCapture log;
        Bytes want = TurnedBut(module, {{0x18, module.size()}});
        for (const auto& [from, to] : c.turned)
            for (size_t w = from; w < to; w += 4) std::reverse(want.begin() + long(w), want.begin() + long(w) + 4);
        EXPECT_EQ(Convert(module, c.shape.header), want) << c.name;
        EXPECT_EQ(log.Text(), "[zp2] module: table of 2 texture sets, kept as bytes\n") << c.name;
    }
}

// A list at the module's very start, the header behind it: the list's words
// are turned once.
TEST(ModuleConversion, AListAtTheStartIsTurnedOnce) {
    ModuleShape s;
    s.size = 0x30;
    s.header = 0x20;
    s.root = 0x18;
    s.words = {{0x18, 0x12345678}, {0x1C, 0x9ABCDEF0}};
    for (const auto& w : Words(0, DisplayList().PipeSync().Tri1(0, 1, 2).End())) s.words.push_back(w);
    const Bytes module = zp2test::BuildModule(s);
    EXPECT_EQ(Convert(module, 0x20), TurnedBut(module));
}

}  // namespace
