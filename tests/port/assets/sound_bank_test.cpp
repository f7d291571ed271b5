// Sound bank files set up in place in game memory, where the relocated
// 32-bit words are real host addresses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/assets/assets.h"
#include "port/log/log.h"
#include "port/romdata/romdata.h"
#include "tests/support/bank_file.h"
#include "tests/support/be_bytes.h"
#include "tests/support/child_process.h"

namespace {

struct PcsfxCall {
    void* file;
    uint32_t firstBank;  // as the PC effects code finds it
};
std::vector<PcsfxCall> sPcsfx;

}  // namespace

extern "C" void __wrap_zp2_pcsfx_bank(void* file) {
    int16_t banks;
    uint32_t bank = 0;
    std::memcpy(&banks, static_cast<uint8_t*>(file) + 2, 2);
    if (banks > 0) std::memcpy(&bank, static_cast<uint8_t*>(file) + 4, 4);
    sPcsfx.push_back({file, bank});
}

namespace {

using zp2test::BankFile;

uint8_t* Game(uint32_t n64) { return static_cast<uint8_t*>(zp2_n64_to_pc(n64)); }
uint32_t Addr(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

std::vector<uint8_t> Seq(uint8_t from, size_t n) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(from + i);
    return b;
}

BankFile Instrument(BankFile& f, uint32_t at, uint16_t bend, std::vector<uint32_t> sounds) {
    f.At(at).Bytes(Seq(uint8_t(at), 12)).U16(bend).U16(uint16_t(sounds.size()));
    for (uint32_t s : sounds) f.Off(s);
    return f;
}

// Two banks sharing instrument 0xC0, a sound (0x160) shared by two
// instruments, an envelope and a book shared by two sounds, ADPCM with and
// without a loop, a raw table, one bank without percussion.
BankFile Shared() {
    BankFile f;
    f.At(0x000).U16(0x4231).U16(2).Off(0x010).Off(0x040);
    f.At(0x010).U16(2).Bytes({1, 0}).U32(22050).Off(0).Off(0x080).Off(0x0C0);
    f.At(0x040).U16(1).Bytes({0, 0}).U32(32000).Off(0x100).Off(0x0C0);
    Instrument(f, 0x080, 200, {0x140, 0x160});
    Instrument(f, 0x0C0, 100, {0x160});
    Instrument(f, 0x100, 50, {0x180});
    f.At(0x140).Off(0x200).Off(0x220).Off(0x240).Bytes({64, 127, 0});
    f.At(0x160).Off(0x200).Off(0x228).Off(0x260).Bytes({32, 100, 1});
    f.At(0x180).Off(0x210).Off(0x220).Off(0x280).Bytes({96, 90, 0});
    f.At(0x200).U32(1000).U32(2000).U32(0xFFFFFFFF).Bytes({127, 0});
    f.At(0x210).U32(3).U32(4).U32(5).Bytes({100, 50});
    f.At(0x220).Bytes({0, 127, 0, 127, 60, 0});
    f.At(0x228).Bytes({0, 127, 30, 90, 64, 2});
    f.At(0x240).SampleOff(0x1000).U32(0x900).Bytes({0, 1, 0, 0}).Off(0x2A0).Off(0x300);
    f.At(0x260).SampleOff(0).U32(0x400).Bytes({0, 0, 0, 0}).Off(0).Off(0x300);
    f.At(0x280).SampleOff(0x3000).U32(0x100).Bytes({1, 0, 0, 0}).Off(0x2E0);
    f.At(0x2A0).U32(16).U32(0x880).U32(0xFFFFFFFF);
    for (int i = 0; i < 16; ++i) f.U16(uint16_t(0x100 * i + 1));
    f.At(0x2E0).U32(8).U32(0x100).U32(2);
    f.At(0x300).U32(2).U32(2);
    for (int i = 0; i < 2 * 2 * 8; ++i) f.U16(uint16_t(0xF000 + i));
    return f;
}

struct LogCapture {
    std::string text;
    LogCapture() {
        Zp2SetLogSink([](const char* t, size_t n, void* u) { static_cast<std::string*>(u)->append(t, n); }, &text);
    }
    ~LogCapture() { Zp2SetLogSink(nullptr, nullptr); }
};

constexpr uint32_t kSize = 0x350;
constexpr uint32_t kSampleRom = 0x00A40000;

std::vector<uint8_t> Bytes(const uint8_t* p, size_t n) { return {p, p + n}; }

TEST(SoundBank, SharedStructuresAreConvertedOnceAndEveryOffsetBecomesAnAddress) {
    uint8_t* p = Game(0x80600000);
    const BankFile f = Shared();
    const std::vector<uint8_t> rom = f.Rom(kSize);
    std::memcpy(p, rom.data(), kSize);
    sPcsfx.clear();
    LogCapture log;
    func_8007D8CC(Addr(p), kSampleRom);
    EXPECT_EQ(Bytes(p, kSize), f.Host(kSize, Addr(p), kSampleRom));
    EXPECT_EQ(log.text, "");
    ASSERT_EQ(sPcsfx.size(), 1u);
    EXPECT_EQ(sPcsfx[0].file, p);
    EXPECT_EQ(sPcsfx[0].firstBank, Addr(p) + 0x10);

    // The audio start-up loads the same file again: nothing changes.
    func_8007D8CC(Addr(p), kSampleRom);
    EXPECT_EQ(Bytes(p, kSize), f.Host(kSize, Addr(p), kSampleRom));
    EXPECT_EQ(sPcsfx.size(), 1u);
}

TEST(SoundBank, ASecondFileSharingNothingIsConvertedToo) {
    uint8_t* a = Game(0x80610000);
    uint8_t* b = Game(0x80611000);
    const BankFile f = Shared();
    std::memcpy(a, f.Rom(kSize).data(), kSize);
    std::memcpy(b, f.Rom(kSize).data(), kSize);
    sPcsfx.clear();
    func_8007D8CC(Addr(a), kSampleRom);
    func_8007D8CC(Addr(b), 0x00B00000);
    EXPECT_EQ(Bytes(a, kSize), f.Host(kSize, Addr(a), kSampleRom));
    EXPECT_EQ(Bytes(b, kSize), f.Host(kSize, Addr(b), 0x00B00000));
    EXPECT_EQ(sPcsfx.size(), 2u);
}

TEST(SoundBank, AnUnexpectedRevisionIsReportedAndNothingElseConverted) {
    uint8_t* p = Game(0x80620000);
    BankFile f = Shared();
    f.At(0).U16(0x4232);
    const std::vector<uint8_t> rom = f.Rom(kSize);
    std::memcpy(p, rom.data(), kSize);
    sPcsfx.clear();
    LogCapture log;
    func_8007D8CC(Addr(p), kSampleRom);
    EXPECT_EQ(log.text, "[zp2] alBnkfNew: unexpected bank file revision 4232\n");
    EXPECT_EQ(zp2test::GetBe32(p + 4), 0x10u);
    EXPECT_EQ(Bytes(p + 4, kSize - 4), Bytes(rom.data() + 4, kSize - 4));
    EXPECT_TRUE(sPcsfx.empty());
}

TEST(SoundBank, ANullFileDoesNothing) {
    sPcsfx.clear();
    func_8007D8CC(0, kSampleRom);
    EXPECT_TRUE(sPcsfx.empty());
}

// The file gives no length: offsets that lead out of game memory, past
// 4 GiB or over the end of a memory row are not followed, and a negative
// count is none.
TEST(SoundBank, OffsetsOutsideGameMemoryAreNotFollowed) {
    const uint32_t fileN64 = 0x807FFE00;  // 512 bytes before the end of game memory
    uint8_t* p = Game(fileN64);
    const uint32_t wrapsToBefore = uint32_t(0x100000000ull - 0x100);
    BankFile f;
    f.At(0x000).U16(0x4231).U16(1).Off(0x010);
    f.At(0x010).U16(3).Bytes({0, 0}).U32(22050).Off(0x040).Off(wrapsToBefore).Off(0x01000000).Off(0x1F8);
    f.At(0x040).Bytes(Seq(1, 12)).U16(7).U16(0xFFFF).Off(0x060);  // -1 sounds
    f.At(0x060).Off(0x0F0).Off(0x0F0).Off(0x0F0);
    f.At(0x1F8).U32(0x01020304).U32(0x05060708);  // 16 bytes would pass the row's end
    const std::vector<uint8_t> rom = f.Rom(0x200);
    std::memcpy(p, rom.data(), 0x200);
    // Where a 32-bit sum would land: 256 bytes before the file.
    uint8_t* before = Game(fileN64 - 0x100);
    const std::vector<uint8_t> bait = BankFile().At(12).U16(1).U16(1).Off(0x10).Rom(0x40);
    std::memcpy(before, bait.data(), bait.size());

    func_8007D8CC(Addr(p), kSampleRom);

    BankFile host;
    host.At(0x000).U16(0x4231).U16(1).Off(0x010);
    host.At(0x010).U16(3).Bytes({0, 0}).U32(22050).Off(0x040).U32(0).U32(0).U32(0);
    host.At(0x040).Bytes(Seq(1, 12)).U16(7).U16(0xFFFF);
    std::vector<uint8_t> expected = host.Host(0x200, Addr(p), kSampleRom);
    std::memcpy(&expected[0x50], &rom[0x50], 0x200 - 0x50);
    EXPECT_EQ(Bytes(p, 0x200), expected);
    EXPECT_EQ(Bytes(before, bait.size()), bait);
}

// Structures are converted where they lie: an offset to bytes that another
// structure already holds (the same address as another kind, or partly the
// same bytes) is stored as none, and what was converted stays as converted.
TEST(SoundBank, AnOffsetIntoAnotherStructureIsNotFollowed) {
    enum Overlap { kLoopIsTheSound, kBookInsideItsWaveTable, kSoundInsideItsInstrumentsList, kWaveRunsIntoTheEnvelope };
    // The file, or as the set-up must leave it (host), where the offset
    // that leads into another structure is none.
    auto file = [](Overlap o, bool host) {
        auto refused = [host](BankFile& f, uint32_t offset) -> BankFile& { return host ? f.U32(0) : f.Off(offset); };
        BankFile f;
        f.At(0x00).U16(0x4231).U16(1).Off(0x10);
        f.At(0x10).U16(1).Bytes({0, 0}).U32(22050).Off(0).Off(0x20);
        f.At(0x20).Bytes(Seq(1, 12)).U16(5).U16(o == kSoundInsideItsInstrumentsList ? 2 : 1).Off(0x40);
        if (o == kSoundInsideItsInstrumentsList) refused(f, 0x2C);
        if (o == kWaveRunsIntoTheEnvelope) {
            // The envelope comes first; an ADPCM table at 0x74 would hold its first 8 bytes.
            f.At(0x40).Off(0x80).Off(0);
            refused(f, 0x74).Bytes({1, 2, 3});
            f.At(0x80).U32(10).U32(20).U32(30).Bytes({127, 64});
            return f;
        }
        f.At(0x40).Off(0).Off(0).Off(0x60).Bytes({1, 2, 3});
        f.At(0x60).SampleOff(0x10).U32(0x90).Bytes({0, 0, 0, 0});
        if (o == kLoopIsTheSound) refused(f, 0x40);
        else f.Off(0);
        if (o == kBookInsideItsWaveTable) refused(f, 0x70);
        else f.Off(0x80);
        if (o != kBookInsideItsWaveTable) {
            f.At(0x80).U32(1).U32(1);
            for (int i = 0; i < 8; ++i) f.U16(uint16_t(0x700 + i));
        }
        return f;
    };
    struct Case {
        const char* what;
        Overlap overlap;
    };
    const Case cases[] = {
        {"an ADPCM loop at the address of the sound", kLoopIsTheSound},
        {"a book that begins inside its wave table", kBookInsideItsWaveTable},
        {"a sound that begins inside its instrument's list", kSoundInsideItsInstrumentsList},
        {"a wave table that runs into its sound's envelope", kWaveRunsIntoTheEnvelope},
    };
    uint32_t at = 0x80640000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t* p = Game(at);
        at += 0x1000;
        const std::vector<uint8_t> rom = file(c.overlap, false).Rom(0xA0);
        std::memcpy(p, rom.data(), rom.size());
        func_8007D8CC(Addr(p), kSampleRom);
        EXPECT_EQ(Bytes(p, rom.size()), file(c.overlap, true).Host(0xA0, Addr(p), kSampleRom));
    }
}

TEST(SoundBank, ABookTooLargeForGameMemoryIsNotFollowed) {
    uint8_t* p = Game(0x80630000);
    BankFile f;
    f.At(0x00).U16(0x4231).U16(1).Off(0x10);
    f.At(0x10).U16(1).Bytes({0, 0}).U32(22050).Off(0).Off(0x20);
    Instrument(f, 0x20, 0, {0x40});
    f.At(0x40).Off(0).Off(0).Off(0x60).Bytes({0, 0, 0});
    f.At(0x60).SampleOff(0x10).U32(0x20).Bytes({0, 0, 0, 0}).Off(0).Off(0x80);
    f.At(0x80).U32(0x40000000).U32(0x40000000);  // 2^62 entries
    const std::vector<uint8_t> rom = f.Rom(0xC0);
    std::memcpy(p, rom.data(), 0xC0);
    func_8007D8CC(Addr(p), kSampleRom);
    uint32_t book;
    std::memcpy(&book, p + 0x70, 4);
    EXPECT_EQ(book, 0u);
    EXPECT_EQ(Bytes(p + 0x80, 0x40), Bytes(rom.data() + 0x80, 0x40));
    uint32_t wave;
    std::memcpy(&wave, p + 0x48, 4);
    EXPECT_EQ(wave, Addr(p) + 0x60);
}

// One chain file -> bank -> instrument -> sound -> envelope, key map, wave
// table -> loop, book, with one structure moved to end exactly at the end of
// game memory (followed) or one byte later (not followed).
struct Chain {
    uint32_t bank = 0x10, inst = 0x30, sound = 0x50, env = 0x70, keyMap = 0x90, wave = 0xA0, loop = 0xC0, book = 0x100;
    bool raw = false;
};

BankFile ChainFile(const Chain& c) {
    BankFile f;
    f.At(0).U16(0x4231).U16(1).Off(c.bank);
    f.At(c.bank).U16(1).Bytes({0, 0}).U32(22050).Off(0).Off(c.inst);
    Instrument(f, c.inst, 1, {c.sound});
    f.At(c.sound).Off(c.env).Off(c.keyMap).Off(c.wave).Bytes({1, 2, 3});
    f.At(c.env).U32(1).U32(2).U32(3).Bytes({4, 5});
    f.At(c.keyMap).Bytes({1, 2, 3, 4, 5, 6});
    f.At(c.wave).SampleOff(0x40).U32(0x80).Bytes({uint8_t(c.raw), 0, 0, 0}).Off(c.loop);
    if (!c.raw) f.Off(c.book);
    f.At(c.loop).U32(1).U32(2).U32(3);
    if (!c.raw)
        for (int i = 0; i < 16; ++i) f.U16(uint16_t(i));
    f.At(c.book).U32(1).U32(1);
    for (int i = 0; i < 8; ++i) f.U16(uint16_t(0x100 + i));
    return f;
}

TEST(SoundBank, AStructureIsFollowedExactlyWhenAllOfItLiesInGameMemory) {
    constexpr uint32_t kFile = 0x80700000, kEnd = 0x100000;  // the end of game memory, from the file
    struct Case {
        const char* what;
        uint32_t Chain::*place;
        uint32_t size;
        uint32_t wordAt;  // the word that points at it, from the structure holding that word
        uint32_t Chain::*holder;
        bool raw;
    };
    const Case cases[] = {
        {"bank", &Chain::bank, 16, 4, nullptr, false},
        {"instrument", &Chain::inst, 20, 12, &Chain::bank, false},
        {"sound", &Chain::sound, 15, 16, &Chain::inst, false},
        {"envelope", &Chain::env, 14, 0, &Chain::sound, false},
        {"key map", &Chain::keyMap, 6, 4, &Chain::sound, false},
        {"ADPCM wave table", &Chain::wave, 20, 8, &Chain::sound, false},
        {"raw wave table", &Chain::wave, 16, 8, &Chain::sound, true},
        {"ADPCM loop", &Chain::loop, 44, 12, &Chain::wave, false},
        {"raw loop", &Chain::loop, 12, 12, &Chain::wave, true},
        {"book", &Chain::book, 24, 16, &Chain::wave, false},
    };
    for (const Case& c : cases) {
        for (uint32_t past : {0u, 1u}) {
            Chain chain;
            chain.raw = c.raw;
            chain.*c.place = kEnd - c.size + past;
            const uint32_t holder = c.holder ? chain.*c.holder : 0;
            auto r = zp2test::RunInChild([&] {
                uint8_t* p = Game(kFile);
                const std::vector<uint8_t> rom = ChainFile(chain).Rom(kEnd);
                std::memcpy(p, rom.data(), kEnd);
                func_8007D8CC(Addr(p), kSampleRom);
                uint32_t word;
                std::memcpy(&word, p + holder + c.wordAt, 4);
                CHILD_EXPECT_EQ(word, past ? 0 : Addr(p) + chain.*c.place);
                return 0;
            });
            EXPECT_EQ(r.exitCode, 0) << c.what << (past ? " one byte past" : " at the end") << "\n" << r.err;
        }
    }
}

TEST(SoundBank, ABankFileMustLieInGameMemory) {
    for (uint32_t past : {0u, 1u}) {
        auto r = zp2test::RunInChild([&] {
            uint8_t* p = Game(0x807FFFFC + past);
            const std::vector<uint8_t> rom = BankFile().U16(0x4231).U16(0).Rom(4);
            std::memcpy(p, rom.data(), 4 - past);  // its last byte would lie past game memory
            sPcsfx.clear();
            func_8007D8CC(Addr(p), kSampleRom);
            CHILD_EXPECT_EQ(sPcsfx.size(), past ? 0 : 1);
            CHILD_EXPECT_EQ(p[0], past ? 0x42 : 0x31);
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << past << "\n" << r.err;
    }
}

}  // namespace
