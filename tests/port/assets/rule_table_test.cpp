// The conversion rules: which bytes of a cartridge read they convert, and the
// table built from the ROM's directories and the game's file table.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "port/assets/converters.h"
#include "port/assets/rules.h"
#include "port/log/log.h"
#include "tests/support/be_bytes.h"

namespace {

using zp2test::PutBe32;

struct LogCapture {
    std::string text;
    LogCapture() {
        Zp2SetLogSink([](const char* t, size_t n, void* u) { static_cast<std::string*>(u)->append(t, n); }, &text);
    }
    ~LogCapture() { Zp2SetLogSink(nullptr, nullptr); }
};

// A "ROM" of distinct bytes from offset `base`, and a read of it as the
// cartridge transfer hands it over.
struct Read {
    uint32_t offset;
    uint32_t length;
    std::set<uint32_t> swapped;  // ROM offsets of the words expected reversed
};

uint8_t RomByte(uint32_t offset) { return uint8_t(offset * 7 + (offset >> 8)); }

void ExpectRead(const Zp2Rules& rules, const Read& r) {
    std::vector<uint8_t> d(r.length);
    for (uint32_t i = 0; i < r.length; ++i) d[i] = RomByte(r.offset + i);
    rules.Apply(r.offset, d.data(), r.length);
    for (uint32_t i = 0; i < r.length; ++i) {
        const uint32_t at = r.offset + i;
        uint32_t expected = at;
        for (uint32_t w : r.swapped)
            if (at >= w && at < w + 4) expected = w + 3 - (at - w);
        EXPECT_EQ(d[i], RomByte(expected)) << "read " << std::hex << r.offset << "+" << r.length << " at " << at;
    }
}

std::set<uint32_t> Words(uint32_t from, int count) {
    std::set<uint32_t> s;
    for (int i = 0; i < count; ++i) s.insert(from + 4 * i);
    return s;
}

TEST(RuleTable, WordTableConvertsTheWholeWordsOfItsOwnGridThatAReadHolds) {
    Zp2Rules rules;
    rules.Add({0x800000, 0x800048, 0, "table", nullptr});  // count 4: 8 + 16 x 4 bytes
    const Read cases[] = {
        {0x800000, 0x48, Words(0x800000, 18)},
        {0x7FFF00, 0x200, Words(0x800000, 18)},         // covers more than the table
        {0x800022, 0x30, Words(0x800024, 9)},           // second half, aligned to the table
        {0x800002, 5, {}},                              // no whole word
        {0x800002, 6, {0x800004}},
        {0x7FFFF0, 0x16, {0x800000}},                   // these two split the word at 0x800004
        {0x800006, 0x10, Words(0x800008, 3)},
        {0x800040, 0x20, {0x800040, 0x800044}},         // runs past the table's end
        {0x7FFFF0, 0x10, {}},                           // ends where the table starts
        {0x800048, 0x10, {}},
        {0x800001, 0, {}},
    };
    for (const Read& r : cases) ExpectRead(rules, r);
}

TEST(RuleTable, EveryRuleOfALongTableIsFound) {
    // 41 headers, the last alone in its block of the walk.
    Zp2Rules rules;
    for (uint32_t i = 0; i < 41; ++i) rules.Add({0x1000 + 0x100 * i, 0x1000 + 0x100 * i + 24, 0, "packed file header", nullptr});
    for (uint32_t i : {0u, 15u, 16u, 17u, 31u, 32u, 40u}) ExpectRead(rules, {0x1000 + 0x100 * i - 8, 40, Words(0x1000 + 0x100 * i, 6)});
    std::set<uint32_t> both = Words(0x1F00, 6);
    both.merge(Words(0x2000, 6));
    ExpectRead(rules, {0x1F00, 0x118, both});
    ExpectRead(rules, {0x1018, 0xE8, {}});  // between two headers
}

TEST(RuleTable, AFileIsConvertedOnlyByAReadOfAllOfIt) {
    struct Call {
        uintptr_t address;
        uint32_t length;
    };
    static std::vector<Call> calls;
    calls.clear();
    Zp2Rules rules;
    rules.Add({0x2000, 0x2010, 1, "tree file (func_80063CD8)",
               [](void* a, uint32_t n) { calls.push_back({reinterpret_cast<uintptr_t>(a), n}); }});
    std::vector<uint8_t> d(0x40);
    LogCapture log;
    rules.Apply(0x1FF0, d.data(), 0x40);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].address, reinterpret_cast<uintptr_t>(d.data() + 0x10));
    EXPECT_EQ(calls[0].length, 0x10u);
    EXPECT_EQ(log.text, "");

    calls.clear();
    const std::vector<uint8_t> before = d;
    rules.Apply(0x2000, d.data(), 8);
    rules.Apply(0x2008, d.data() + 8, 8);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(d, before);
    EXPECT_EQ(log.text,
              "[zp2] tree file (func_80063CD8) read in pieces (00002000+8): not converted\n"
              "[zp2] tree file (func_80063CD8) read in pieces (00002008+8): not converted\n");
}

TEST(RuleTable, ARuleIsAddedOncePerStartEndAndKindInInsertionOrder) {
    Zp2Rules rules;
    rules.Add({0x100, 0x118, 0, "a", nullptr});
    rules.Add({0x100, 0x118, 0, "b", nullptr});
    rules.Add({0x100, 0x118, 1, "c", nullptr});
    rules.Add({0x100, 0x11C, 0, "d", nullptr});
    rules.Add({0x0F0, 0x118, 0, "e", nullptr});
    std::string order;
    for (const Zp2Rule& r : rules.list()) order += r.description;
    EXPECT_EQ(order, "acde");
}

TEST(RuleTable, OtherKindsConvertNothing) {
    Zp2Rules rules;
    rules.Add({0, 16, 2, "other", nullptr});
    rules.Add({0, 16, 1, "no converter", nullptr});
    std::vector<uint8_t> d(16, 0x5A);
    d[1] = 1;
    const std::vector<uint8_t> before = d;
    rules.Apply(0, d.data(), 16);
    EXPECT_EQ(d, before);
}

// A ROM with packed-file headers and directory tables for the builder.
class RuleSources : public ::testing::Test {
protected:
    static constexpr uint32_t kRomSize = 0x10000;
    std::vector<uint8_t> rom = std::vector<uint8_t>(kRomSize, 0);
    std::vector<uint8_t> fileTable = std::vector<uint8_t>(kZp2FileTableWords * 4, 0);
    int nextWord = 0;

    void Header(uint32_t at, uint32_t third, const char* tag) {
        PutBe32(&rom[at], 1);
        PutBe32(&rom[at + 4], 0);
        PutBe32(&rom[at + 8], third);
        std::copy(tag, tag + 4, &rom[at + 12]);
    }
    void Name(uint32_t h) { PutBe32(&fileTable[4 * nextWord++], h); }
    Zp2RuleSources Sources(uint32_t music, uint32_t archive) {
        return {rom.data(), kRomSize, fileTable.data(), music, archive, 0x3000, 0x80};
    }
};

TEST_F(RuleSources, TablesTreeAndEachHeaderNamedInTheFileTable) {
    PutBe32(&rom[0x100], 2);  // music table count
    PutBe32(&rom[0x200], 3);  // archive count
    Header(0x1000, 24, "LZSS");
    Header(0x1100, 24, "COPY");
    Header(0x1200, 24, "LHUF");
    Header(0x1300, 25, "LZSS");             // third word 25
    Header(0x1400, 24, "LZHF");             // no such tag
    Header(kRomSize - 16, 24, "LZSS");      // its 24 bytes pass the ROM's end
    PutBe32(&rom[0x1500], 0);               // words 0, 0, 24 and a tag
    PutBe32(&rom[0x1508], 24);
    std::copy_n("COPY", 4, &rom[0x150C]);
    Name(0x1000);
    Name(0x1100);
    Name(0x1000);  // named twice: one rule, counted twice
    Name(0x1300);
    Name(0x1400);
    Name(0xFFFFFFF0);  // wraps to 8 in 32 bits
    Name(kRomSize - 16);
    Name(0x1500);
    Header(0, 24, "COPY");  // the many zero words of the file table name no header
    PutBe32(&fileTable[4 * (kZp2FileTableWords - 1)], 0x1200);  // the table's last word counts too

    Zp2Rules rules;
    EXPECT_EQ(Zp2BuildRules(rules, Sources(0x100, 0x200)), 4);
    ASSERT_EQ(rules.list().size(), 6u);
    const Zp2Rule* r = rules.list().data();
    EXPECT_EQ(r[0].start, 0x100u);
    EXPECT_EQ(r[0].end, 0x100u + 8 + 32);
    EXPECT_STREQ(r[0].description, "music sequence table {offset, ?, size, ?}");
    EXPECT_EQ(r[1].start, 0x200u);
    EXPECT_EQ(r[1].end, 0x200u + 8 + 48);
    EXPECT_STREQ(r[1].description, "file directory {magic, unpacked size, packed size, end offset}");
    EXPECT_EQ(r[2].start, 0x3000u);
    EXPECT_EQ(r[2].end, 0x3080u);
    EXPECT_EQ(r[2].kind, 1);
    EXPECT_EQ(r[2].converter, &ConvertTree80063CD8);
    EXPECT_STREQ(r[2].description, "tree file (func_80063CD8)");
    const uint32_t headers[] = {0x1000, 0x1100, 0x1200};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r[3 + i].start, headers[i]);
        EXPECT_EQ(r[3 + i].end, headers[i] + 24);
        EXPECT_EQ(r[3 + i].kind, 0);
        EXPECT_STREQ(r[3 + i].description, "packed file header");
    }
}

TEST_F(RuleSources, ADirectoryTableNeedsItsFirstEightBytesInTheRom) {
    PutBe32(&rom[kRomSize - 8], 5);
    Zp2Rules rules;
    Zp2BuildRules(rules, Sources(kRomSize - 7, kRomSize - 8));
    ASSERT_EQ(rules.list().size(), 2u);  // the archive's and the tree's
    EXPECT_EQ(rules.list()[0].start, kRomSize - 8);
    Zp2Rules none;
    Zp2BuildRules(none, Sources(0xFFFFFFFC, 0xFFFFFFFA));  // would wrap into the ROM in 32 bits
    EXPECT_EQ(none.list().size(), 1u);
}

TEST_F(RuleSources, AHeaderMayEndWithTheRomButNotPassIt) {
    for (uint32_t past : {0u, 1u}) {
        rom.assign(kRomSize, 0);
        fileTable.assign(fileTable.size(), 0);
        nextWord = 0;
        Header(kRomSize - 24 + past, 24, "LHUF");
        Name(kRomSize - 24 + past);
        Zp2Rules rules;
        EXPECT_EQ(Zp2BuildRules(rules, Sources(0, 0)), past ? 0 : 1) << past;
        EXPECT_EQ(rules.list().back().end, past ? 0x3080u : kRomSize) << past;
    }
}

TEST_F(RuleSources, AHugeCountEndsTheTableAtTheRomsEndInsteadOfWrapping) {
    PutBe32(&rom[0x100], 0x10000000);  // 16 x count wraps to 0 in 32 bits
    Zp2Rules rules;
    Zp2BuildRules(rules, Sources(0x100, 0x100));
    ASSERT_GE(rules.list().size(), 1u);
    EXPECT_EQ(rules.list()[0].end, kRomSize);
}

TEST(RuleTable, NoRomGivesOnlyTheTreeFileRule) {
    Zp2Rules rules;
    EXPECT_EQ(Zp2BuildRules(rules, {nullptr, 0, nullptr, 0, 0, 0x40, 8}), 0);
    ASSERT_EQ(rules.list().size(), 1u);
    EXPECT_EQ(rules.list()[0].kind, 1);
}

}  // namespace
