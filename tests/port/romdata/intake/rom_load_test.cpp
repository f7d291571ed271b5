// Start-up's ROM load on the synthetic ROM, each case in a child process of
// its own: the load fills the one copy of the game's memory and the
// diagnostic switches are read once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "port/log/log.h"
#include "port/romdata/audit.h"
#include "port/romdata/fill.h"
#include "port/romdata/rom_intake.h"
#include "port/romdata/romdata.h"
#include "tests/support/be_bytes.h"
#include "tests/support/child_process.h"
#include "tests/support/synthetic_rom.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using zp2test::ChildOptions;
using zp2test::RunInChild;

// Sink has to be static because the logger takes a plain function pointer; the user argument
// carries the Log back to it. The cases that log into a Log set the sink back to null before the
// Log goes out of scope, as the logger would otherwise write through a dead pointer.
struct Log {
    std::string text;
    static void Sink(const char* t, size_t n, void* user) { static_cast<Log*>(user)->text.append(t, n); }
};

// Reads the word in the host's byte order, so it suits words the typed copy has converted. Untyped
// data stays big-endian and is read with GetBe32 instead. The memcpy keeps the read free of
// alignment and aliasing rules.
uint32_t Host32(uint32_t n64) {
    uint32_t v;
    std::memcpy(&v, zp2_n64_to_pc(n64), 4);
    return v;
}

// A relocated pointer in the game's data is still one 32-bit word, so the host address is cut to
// that width before the two are compared.
uint32_t HostAddr(uint32_t n64) { return uint32_t(reinterpret_cast<uintptr_t>(zp2_n64_to_pc(n64))); }

// The main segment made quiet, with a few words the typed copy relocates
// (or must leave) and a 16-bit value, so that the count in the log is known.
zp2test::SyntheticRom QuietRom(uint32_t seed = 1) {
    zp2test::SyntheticRom rom(seed);
    // The two zeroed runs join up: 0x8004B400 + 0x620 is 0x8004BA20, and 0x8004BA20 + 0x4AB20 is
    // 0x80096540. Filler left in between could look like an N64 address and raise the relocation
    // count, so the zeroing must come before the words below are put in.
    rom.Zero(0x8004B400, 0x620);
    rom.Zero(0x8004BA20, 0x4AB20);
    rom.Put32(0x80090CF8, 0x8004B400);  // relocated
    rom.Put32(0x80090D00, 0x80170000);  // relocated
    rom.Put32(0x80090D04, 0x80000400);  // low N64 memory: kept
    rom.Put32(0x80090D08, 0x3F800000);  // a float: kept
    rom.Put16(0x80092B78, 0x1234);
    rom.Put32(0x8004B410, 0xA1B2C3D4);  // untyped small data
    return rom;
}

// The header carries the two check values the intake knows the game by, instead of the builder's
// defaults. The load cases start from this image, and the broken ones damage it only afterwards.
Bytes Build(const zp2test::SyntheticRom& rom) {
    zp2test::SyntheticRomHeader header;
    header.checksum1 = kZp2RomCheck1;
    header.checksum2 = kZp2RomCheck2;
    return rom.Build(header);
}

class RomLoad : public ::testing::Test {
protected:
    // The cases pass "app" as the program's folder, relative to the child's working folder, so it
    // has to exist before the child starts.
    void SetUp() override { fs::create_directories(dir_.File("app")); }
    // Options for a child that works in the temporary folder. The three switches are taken out of
    // its environment by default, so that a value set in the shell running the tests cannot change
    // a result.
    ChildOptions In(std::vector<std::pair<std::string, std::string>> env = {}) const {
        ChildOptions o;
        o.workDir = dir_.path();
        o.env = std::move(env);
        o.unsetEnv = {"ZP2_AUDIT", "ZP2_TRACK", "ZP2_DUMP_IMAGE"};
        // A switch the case sets itself must not also be on the unset list. With {"ZP2_AUDIT",
        // "1"} only ZP2_TRACK and ZP2_DUMP_IMAGE stay on it.
        for (const auto& [k, v] : o.env) std::erase(o.unsetEnv, k);
        return o;
    }
    // Shared by both processes: the parent writes ROMs here, the child resolves its relative paths
    // here, and the parent reads back the files the child left.
    zp2test::TempDir dir_;
};

TEST_F(RomLoad, UnpacksInstallsAndFills) {
    const zp2test::SyntheticRom rom = QuietRom();
    const Bytes image = Build(rom);
    // The bytes are swapped in pairs and the extension is in capitals, so the load has to
    // recognise the file and turn it back before the comparison with the big-endian image can
    // hold.
    dir_.Write("app/Game.V64", zp2test::Swapped16(image));
    // Memory the child fills is gone when it exits. The parent can judge only by the exit code,
    // the captured stderr and the files on disk.
    const auto r = RunInChild(
        [&] {
            Log log;
            Zp2SetLogSink(&Log::Sink, &log);
            const std::string why = Zp2LoadRomData("app", "");
            Zp2SetLogSink(nullptr, nullptr);
            // Sent to stderr so that the log turns up in r.err, which the parent prints when the
            // child fails.
            std::fputs(log.text.c_str(), stderr);
            // An empty string is success; otherwise the text is the reason shown to the player.
            CHILD_EXPECT(why.empty());
            uint32_t size = 0;
            CHILD_EXPECT(zp2_rom(&size) != nullptr);
            CHILD_EXPECT_EQ(size, kZp2RomSize);
            CHILD_EXPECT(std::memcmp(zp2_rom(nullptr), image.data(), image.size()) == 0);
            // All five regions are present in the unpacked image, the overlays included, although
            // the overlays are not yet copied into the game's memory.
            for (int i = 0; i < 5; ++i) {
                const auto& region = rom.Region(i);
                const uint8_t* p = zp2_image(zp2test::kSyntheticRegions[i].n64, uint32_t(region.size()));
                CHILD_EXPECT(p && std::memcmp(p, region.data(), region.size()) == 0);
            }
            CHILD_EXPECT_EQ(Host32(0x80090CF8), HostAddr(0x8004B400));
            CHILD_EXPECT_EQ(Host32(0x80090D00), HostAddr(0x80170000));
            CHILD_EXPECT_EQ(Host32(0x80090D04), 0x80000400u);
            CHILD_EXPECT_EQ(Host32(0x80090D08), 0x3F800000u);
            uint16_t h;
            std::memcpy(&h, zp2_n64_to_pc(0x80092B78), 2);
            CHILD_EXPECT_EQ(h, 0x1234);
            // This word has no type, so the fill copies its bytes as they are: A1 B2 C3 D4 in
            // memory, which Host32 would read the other way round on a little-endian host.
            const auto* small = static_cast<const uint8_t*>(zp2_n64_to_pc(0x8004B410));
            CHILD_EXPECT(zp2test::GetBe32(small) == 0xA1B2C3D4u);
            // The overlays wait for the game to load them.
            CHILD_EXPECT(std::memcmp(zp2_n64_to_pc(0x80096540), Bytes(64).data(), 64) == 0);
            // The 2 stands for the words at 0x80090CF8 and 0x80090D00. The low address 0x80000400
            // and the float 0x3F800000 are not counted.
            CHILD_EXPECT(log.text.find("[zp2] data filled from the ROM (2 integers held N64 addresses and were "
                                       "relocated)\n") != std::string::npos);
            CHILD_EXPECT(log.text.find("[zp2] ROM found in the program's folder: app/Game.V64 (installed as "
                                       "rom/zp2.z64)\n") != std::string::npos);
            return 0;
        },
        In());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The folder's ROM became the game's own big-endian copy.
    const std::string copy = dir_.Read("rom/zp2.z64");
    EXPECT_TRUE(copy.size() == image.size() && std::memcmp(copy.data(), image.data(), image.size()) == 0);
}

// Only a ROM taken from the program's folder is installed and named; one
// whose copy fails still plays, and the log says why.
TEST_F(RomLoad, OnlyAFolderRomIsInstalledAndNamed) {
    const Bytes image = Build(QuietRom());
    struct Case {
        const char* name;
        const char* file;        // where the ROM lies
        const char* configured;  // "Game.ROM"
        bool blockCopy;          // a file where the copy's folder goes
        const char* line;        // the line logged, or "" for none
    };
    const Case cases[] = {
        {"the game's own copy", "rom/zp2.z64", "", false, ""},
        {"the configured path", "mine/x.z64", "mine/x.z64", false, ""},
        {"the program's folder", "app/x.n64", "", false,
         "[zp2] ROM found in the program's folder: app/x.n64 (installed as rom/zp2.z64)\n"},
        {"the folder, no room for the copy", "app/x.z64", "", true,
         "[zp2] ROM found in the program's folder: app/x.z64 (Could not save a copy of the ROM in the game's "
         "folder.)\n"},
    };
    for (const Case& c : cases) {
        zp2test::TempDir dir;
        std::filesystem::create_directories(dir.File("app"));
        // A .n64 file is written with the bytes of each 32-bit word reversed; the other names get
        // the plain big-endian image.
        dir.Write(c.file, std::string(c.file).ends_with(".n64") ? zp2test::Reversed32(image) : image);
        // A plain file named "rom" makes it impossible to create the folder rom/, so saving the
        // copy fails while the load itself must still succeed.
        if (c.blockCopy) dir.Write("rom", std::string("not a folder"));
        ChildOptions o = In();
        // Each row has its own folder in place of the fixture's, as a copy installed by an earlier
        // row would be found by the next one.
        o.workDir = dir.path();
        const auto r = RunInChild(
            [&] {
                Log log;
                Zp2SetLogSink(&Log::Sink, &log);
                CHILD_EXPECT(Zp2LoadRomData("app", c.configured).empty());
                Zp2SetLogSink(nullptr, nullptr);
                std::fputs(log.text.c_str(), stderr);
                const size_t at = log.text.find("[zp2] ROM found");
                // With no line wanted, the log must not hold a "ROM found" line at all; otherwise
                // the whole line must be there, with its file name and outcome.
                CHILD_EXPECT(*c.line ? log.text.find(c.line) != std::string::npos : at == std::string::npos);
                return 0;
            },
            o);
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        // A copy is expected only for a ROM that came from the program's folder. The first row is
        // left out because its rom/zp2.z64 was put there by the test and would prove nothing.
        const bool installed = !c.blockCopy && std::string(c.file) != "rom/zp2.z64" && !*c.configured;
        if (installed) EXPECT_EQ(dir.Read("rom/zp2.z64").size(), image.size()) << c.name;
        // A configured ROM is used where it lies: not even the folder for a copy may appear.
        if (*c.configured) EXPECT_FALSE(fs::exists(dir.File("rom"))) << c.name;
    }
}

// The fix-ups read the unpacked bytes back through zp2_image: on the very
// first load they must already see the new image.
const uint8_t* sSeenByFixups = nullptr;
// Takes the place of the real converter and notes what zp2_image answers while the load is still
// running. It keeps the last call's answer, and the case compares that with the image at
// 0x8004B400.
int WatchingConverter(uint32_t lo, uint32_t, std::vector<Zp2HostRange>*) {
    sSeenByFixups = zp2_image(lo, 16);
    return 0;
}

TEST_F(RomLoad, FixupsSeeTheNewImageOnTheFirstLoad) {
    const zp2test::SyntheticRom rom = QuietRom();
    dir_.Write("app/zp2.z64", Build(rom));
    const auto r = RunInChild(
        [&] {
            Zp2SetLogSink([](const char*, size_t, void*) {}, nullptr);
            Zp2SetStaticDlConverter(&WatchingConverter);
            // No image exists before the load, so a non-null pointer seen by the converter can
            // only come from the load in progress.
            CHILD_EXPECT(zp2_image(0x8004B400, 16) == nullptr);
            CHILD_EXPECT(Zp2LoadRomData("app", "").empty());
            CHILD_EXPECT(sSeenByFixups != nullptr);
            // The same pointer, not just equal bytes: the fix-ups must work on the storage that
            // stays installed after the load.
            CHILD_EXPECT(sSeenByFixups == zp2_image(0x8004B400, 16));
            return 0;
        },
        In());
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(RomLoad, FailedLoadKeepsTheEarlierState) {
    const Bytes good = Build(QuietRom());
    zp2test::SyntheticRom other = QuietRom(2);
    // QuietRom puts 0x8004B400 in this word. With another address here, any data of the broken ROM
    // that reached the game's memory would change what Host32 reads below.
    other.Put32(0x80090CF8, 0x80170000);
    Bytes broken = Build(other);
    zp2test::PutBe32(&broken[zp2test::kSyntheticRegions[1].romOffset + 4], 0x1234);  // wrong size word
    dir_.Write("good.z64", good);
    dir_.Write("broken.z64", broken);
    const auto r = RunInChild(
        [&] {
            Zp2SetLogSink([](const char*, size_t, void*) {}, nullptr);
            CHILD_EXPECT(Zp2LoadRomData("app", "good.z64").empty());
            // Taken after the good load and compared after the failed one, so it shows that a
            // refused ROM is turned down before the fill touches memory.
            const uint32_t filled = Host32(0x80090CF8);
            CHILD_EXPECT(Zp2LoadRomData("app", "broken.z64") == "ROM check failed: unexpected code block");
            CHILD_EXPECT_EQ(Host32(0x80090CF8), filled);
            CHILD_EXPECT(std::memcmp(zp2_rom(nullptr), good.data(), good.size()) == 0);
            CHILD_EXPECT(zp2_image(0x8004BA20, 4) != nullptr);
            // The good ROM was loaded by its configured path, so no rom/zp2.z64 was saved. Such a
            // copy would be found here and the message would never come.
            CHILD_EXPECT(Zp2LoadRomData("nowhere", "") ==
                         "You need your own copy of Zephrane 2.\n\nPut your Zephrane 2 (USA) ROM (.z64, .n64 or "
                         ".v64) in:\nnowhere");
            CHILD_EXPECT(std::memcmp(zp2_rom(nullptr), good.data(), good.size()) == 0);
            return 0;
        },
        In());
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(RomLoad, APrefetchedLoadIsThePlainLoadAndOneForOtherArgumentsIsDropped) {
    const Bytes good = Build(QuietRom());
    Bytes broken = Build(QuietRom(2));
    zp2test::PutBe32(&broken[zp2test::kSyntheticRegions[1].romOffset + 4], 0x1234);  // wrong size word
    dir_.Write("good.z64", good);
    dir_.Write("broken.z64", broken);
    const auto r = RunInChild(
        [&] {
            Log ahead;
            Zp2SetLogSink(&Log::Sink, &ahead);
            // The prefetched ROM is the broken one. If its result were handed to the load below,
            // that load would return an error instead of an empty string.
            Zp2PrefetchRomData("app", "broken.z64");
            CHILD_EXPECT(Zp2LoadRomData("app", "good.z64").empty());  // not the prefetched answer
            CHILD_EXPECT(std::memcmp(zp2_rom(nullptr), good.data(), good.size()) == 0);
            // The first load has logged its own fill line; it is cleared so that the count below
            // covers only the second prefetch and load.
            ahead.text.clear();
            Zp2PrefetchRomData("app", "good.z64");
            CHILD_EXPECT(Zp2LoadRomData("app", "good.z64").empty());
            CHILD_EXPECT(std::memcmp(zp2_rom(nullptr), good.data(), good.size()) == 0);
            // The prefetch logged nothing of its own: the load's lines, once.
            CHILD_EXPECT(ahead.text.find("[zp2] data filled from the ROM") == ahead.text.rfind("[zp2] data filled"));
            // Needed beside the check above: with no such line at all, find and rfind would both
            // give npos and compare equal.
            CHILD_EXPECT(ahead.text.find("[zp2] data filled from the ROM") != std::string::npos);

            // A prefetch returns no error itself. The failure comes out of the matching load, with
            // the same message as a plain one, and the good ROM stays in place.
            Zp2PrefetchRomData("app", "broken.z64");
            CHILD_EXPECT(Zp2LoadRomData("app", "broken.z64") == "ROM check failed: unexpected code block");
            CHILD_EXPECT(std::memcmp(zp2_rom(nullptr), good.data(), good.size()) == 0);
            Zp2PrefetchRomData("nowhere", "");
            CHILD_EXPECT(Zp2LoadRomData("nowhere", "").find("You need your own copy") == 0);
            Zp2SetLogSink(nullptr, nullptr);
            return 0;
        },
        In());
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(RomLoad, TrackSwitchAndRegionDump) {
    const zp2test::SyntheticRom rom = QuietRom();
    dir_.Write("app/zp2.z64", Build(rom));
    // The dump folder is made here and named in ZP2_DUMP_IMAGE; the parent reads the files from it
    // once the child is done.
    fs::create_directories(dir_.File("dump"));
    const auto r = RunInChild(
        [&] {
            Log log;
            Zp2SetLogSink(&Log::Sink, &log);
            CHILD_EXPECT(Zp2LoadRomData("app", "").empty());
            Zp2SetLogSink(nullptr, nullptr);
            // 267 is 0x10B, so the one-byte entry gets 0x0B. QuietRom zeroed this area, so a
            // two-byte store would show up as 1 in the next byte.
            for (uint32_t list : {0x80093120u, 0x8009315Cu, 0x800931C8u, 0x80093264u}) {
                const auto* p = static_cast<const uint8_t*>(zp2_n64_to_pc(list));
                CHILD_EXPECT_EQ(p[0], 0x0B);  // 267 keeps its low byte
                CHILD_EXPECT_EQ(p[1], 0);
            }
            CHILD_EXPECT(log.text.find("[zp2] ZP2_TRACK: first championship race is track 267\n") !=
                         std::string::npos);
            return 0;
        },
        In({{"ZP2_TRACK", "267"}, {"ZP2_DUMP_IMAGE", dir_.File("dump")}}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The dump must equal the regions as unpacked from the ROM, without the relocations or the
    // track number that the load put into the game's memory.
    for (int i = 0; i < 5; ++i) {
        const std::string got = dir_.Read("dump/region_" + std::to_string(i) + ".bin");
        EXPECT_TRUE(Bytes(got.begin(), got.end()) == rom.Region(i)) << i;
    }
}

TEST_F(RomLoad, AuditSeesTheFillAndTheOverlays) {
    zp2test::SyntheticRom rom = QuietRom();
    // A code-vertex array of overlay 2, still untyped in the ROM.
    for (uint32_t i = 0; i < 32 * 16; i += 4) rom.Put32(0x8015D178 + i, 0x00010002 + i);
    dir_.Write("app/zp2.z64", Build(rom));
    const auto r = RunInChild(
        [&] {
            Zp2SetLogSink([](const char*, size_t, void*) {}, nullptr);
            CHILD_EXPECT(Zp2LoadRomData("app", "").empty());
            // The kind records how the fill wrote the bytes: a converted 32-bit word, a converted
            // 16-bit value, or bytes copied without a type. This case runs with ZP2_AUDIT set.
            CHILD_EXPECT_EQ(zp2_static_kind(zp2_n64_to_pc(0x80090CF8), 4), kZp2Kind32);
            CHILD_EXPECT_EQ(zp2_static_kind(zp2_n64_to_pc(0x80092B78), 2), kZp2Kind16);
            CHILD_EXPECT_EQ(zp2_static_kind(zp2_n64_to_pc(0x8004B410), 4), kZp2KindUntyped);
            // The game changes a word of its data: no longer what the fill put there.
            uint32_t v = 77;
            std::memcpy(zp2_n64_to_pc(0x80090CF8), &v, 4);
            // The address is the same as above, but the answer depends on the present contents:
            // once the word differs from what the fill wrote, it has no kind.
            CHILD_EXPECT_EQ(zp2_static_kind(zp2_n64_to_pc(0x80090CF8), 4), 0);

            void* overlay2 = zp2_n64_to_pc(0x800E6E40);
            // The overlay is not loaded yet, so its array does not count as raw even though the
            // ROM holds it untyped.
            CHILD_EXPECT_EQ(zp2_n64_is_raw(0x8015D178), 0);
            CHILD_EXPECT_EQ(zp2_overlay_load(overlay2, 0x85388), 1);
            CHILD_EXPECT_EQ(zp2_static_kind(zp2_n64_to_pc(0x8015D178), 32 * 16), kZp2KindVertex);
            CHILD_EXPECT_EQ(zp2_n64_is_raw(0x8015D178), 1);
            // Other data loaded into the area: the overlay is gone.
            CHILD_EXPECT_EQ(zp2_overlay_load(overlay2, 0x1000), 0);
            // 0x1000 bytes from 0x800E6E40 end at 0x800E7E40, far below the array at 0x8015D178.
            // The array loses its state all the same, because the overlay is dropped as a whole
            // and not just where it was overwritten.
            CHILD_EXPECT_EQ(zp2_n64_is_raw(0x8015D178), 0);
            CHILD_EXPECT_EQ(zp2_n64_is_typed(0x8015D178), 0);
            return 0;
        },
        In({{"ZP2_AUDIT", "1"}}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
