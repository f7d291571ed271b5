// The save stream's reader over any bytes and length (a pak note can come
// from anywhere): the stream lies against an inaccessible page, so a read
// past the length given faults. A stream the reader refuses changes nothing;
// one it takes, written out again and read back, gives the same record.
// Built with ZP2_SAVE_SEEDS it is instead the maker of its seeds: streams of
// the writer, whole and cut short. Input: a 4-byte little-endian length, then
// the stream's bytes (the length is at most their number).
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "fuzz/check.h"
#include "game/core/address.h"
#include "game/frontend/frontend.h"
#include "port/log/log.h"
#include "zp2_data.h"

namespace {

constexpr u32 kWordsBase = 0x34000000;
constexpr u32 kPage = 4096;
constexpr u32 kStreamArea = 4 * kPage;  // a whole stream and more, then the guard page
constexpr u32 kStreamBase = kWordsBase + 16 * kPage;
constexpr s32 kStreamBytes = 9190;

[[maybe_unused]] void Quiet(const char*, size_t, void*) {}

u8* StreamArea() {
    static u8* sArea = [] {
        void* p = mmap(GamePtr(kStreamBase), kStreamArea + kPage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p != GamePtr(kStreamBase)) std::abort();
        mprotect(static_cast<u8*>(p) + kStreamArea, kPage, PROT_NONE);
        return static_cast<u8*>(p);
    }();
    return sArea;
}
// n bytes that end at the guard page.
u8* StreamOf(u32 n) { return StreamArea() + kStreamArea - n; }

[[maybe_unused]] std::vector<u8> Records() {
    const u8* p = reinterpret_cast<const u8*>(&FuzzSaveWordsPage());
    return {p, p + sizeof(FuzzSaveWords)};
}

void Clear() {
    FuzzSaveWords& w = FuzzSaveWordsPage();
    std::memset(&w, 0, sizeof w);
    w.w80092B74 = 0x656E554B;
}

}  // namespace

FuzzSaveWords& FuzzSaveWordsPage() {
    static FuzzSaveWords* sWords = [] {
        const size_t bytes = (sizeof(FuzzSaveWords) + kPage - 1) / kPage * kPage;
        void* p = mmap(GamePtr(kWordsBase), bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p != GamePtr(kWordsBase)) std::abort();
        return new (p) FuzzSaveWords{};
    }();
    return *sWords;
}

// What the stream calls outside the code under test.
extern "C" {
u32 func_80061884() { return D_80092B74; }
void func_800619B0(u32 destination, u32 source, u32 n) { std::memmove(GamePtr(destination), GamePtr(source), n); }
void func_8005C8D4(s32) {}
void func_8005CF84(s32) {}
void func_8005CF9C(s32) {}
}

#ifndef ZP2_SAVE_SEEDS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size - 4 > kStreamArea) return 0;
    Zp2SetLogSink(Quiet, nullptr);
    s32 length;
    std::memcpy(&length, data, 4);
    const u32 n = u32(size - 4);
    if (length > s32(n)) length = s32(n);
    u8* s = StreamOf(n);
    std::memcpy(s, data + 4, n);
    Clear();
    const std::vector<u8> before = Records();
    if (func_800DDC5C(GameWord(s), length) == 0) {
        ZP2_FUZZ_CHECK(Records() == before);
        return 0;
    }
    const std::vector<u8> taken = Records();
    u8* again = StreamOf(kStreamBytes);
    ZP2_FUZZ_CHECK(func_800DD418(GameWord(again)) == kStreamBytes);
    ZP2_FUZZ_CHECK(func_800DDC5C(GameWord(again), kStreamBytes) == 1);
    // The requested language is the marker the stream held; all else is the same.
    FuzzSaveWordsPage().w80092CD8 = reinterpret_cast<const FuzzSaveWords*>(taken.data())->w80092CD8;
    ZP2_FUZZ_CHECK(Records() == taken);
    return 0;
}

#else

#include <filesystem>
#include <fstream>
#include <string>

namespace {

void Put(const std::filesystem::path& dir, const std::string& name, s32 length, const u8* bytes, u32 n) {
    std::ofstream f(dir / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(&length), 4);
    f.write(reinterpret_cast<const char*>(bytes), n);
}

// A record with something in every part the stream carries.
void Filled() {
    Clear();
    SavedRecord& c = D_80184640;
    for (s32 t = 0; t < 13; ++t) {
        c.bestTimes[t].layoutFlags[t % 6] = 1;
        c.bestTimes[t].entries[t % 6].time = 600 * t + 7;
        std::memcpy(c.bestTimes[t].entries[t % 6].name, "ZEPHRANE", 8);
    }
    c.musicVolume = c.effectsVolume = c.speechVolume = 0xC000;
    c.laps = 3;
    c.leagueWords[1] = 2;
    c.setup.mode = 9;
    c.contestRunning = 1;
    for (ProfileRecord& p : c.humans) {
        p.port = 1;
        p.model = 14;
        std::memcpy(p.name, "PLAYER1", 8);
        for (s32 k = 0; k < kControlCount; ++k) p.buttons.mask[k] = 1u << (k + 3);
        p.follow = 0.5f;
    }
    for (s32 i = 0; i < 2900; ++i) D_8018DBC8[i] = u16(i * 977);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    Filled();
    u8* s = StreamOf(kStreamBytes);
    if (func_800DD418(GameWord(s)) != kStreamBytes) return 1;
    Put(dir, "whole", kStreamBytes, s, kStreamBytes);
    Put(dir, "magic-and-marker", 10, s, 10);
    Put(dir, "into-the-profiles", 2300, s, 2300);
    Put(dir, "length-short-of-the-bytes", 3390, s, kStreamBytes);
    std::vector<u8> old(s, s + kStreamBytes);
    old[3] = '0';
    Put(dir, "old-version", kStreamBytes, old.data(), kStreamBytes);
    old[3] = '2';
    old[2172 + 23] = 31;  // a button number no controller has
    Put(dir, "newer-version-bad-button", kStreamBytes, old.data(), kStreamBytes);
    return 0;
}

#endif
