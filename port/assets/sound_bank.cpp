// Sound bank files (the N64 audio library's bank format), converted in place
// and relocated: every offset becomes a 32-bit host address, every wave data
// offset a ROM address of the sample data, which itself stays big-endian.
#include <algorithm>
#include <unordered_set>

#include "port/assets/assets.h"
#include "port/assets/byte_order.h"
#include "port/assets/converters.h"
#include "port/log/log.h"
#include "port/pcmusic/pcmusic.h"
#include "port/romdata/tables.h"

namespace {

// Banks share instruments, instruments sounds, sounds envelopes and wave
// tables: each is converted once, for the program's lifetime.
std::unordered_set<uint32_t> sConverted;

uint8_t* At(uint64_t address) { return reinterpret_cast<uint8_t*>(uintptr_t(address)); }

bool FirstTime(uint32_t address) { return address != 0 && sConverted.insert(address).second; }

// The format carries no length, and an offset may point anywhere: a structure
// is followed only when all of it lies in one row of game memory.
bool InGameMemory(uint64_t address, uint64_t length) {
    for (uint32_t i = 0; i < zp2_data_seg_count; ++i) {
        const Zp2DataSeg& s = zp2_data_segs[i];
        const uint64_t size = s.n64End - s.n64Start;
        if (address >= s.hostStart && address - s.hostStart <= size && length <= size - (address - s.hostStart))
            return true;
    }
    return false;
}

// Counts as the audio library reads them; a negative one means none.
uint64_t Count16(uint16_t raw) { return uint64_t(std::max<int16_t>(int16_t(raw), 0)); }
uint64_t Count32(uint32_t raw) { return uint64_t(std::max<int32_t>(int32_t(raw), 0)); }

enum class Kind { Bank, Instrument, Sound, Envelope, KeyMap, WaveTable, AdpcmLoop, Book, RawLoop };

// Whether the still big-endian structure at the address lies in game memory.
bool Fits(Kind kind, uint64_t a) {
    auto head = [a](uint64_t n) { return InGameMemory(a, n); };
    switch (kind) {
        case Kind::Bank: return head(12) && InGameMemory(a, 12 + 4 * Count16(Zp2LoadBe16(At(a))));
        case Kind::Instrument: return head(16) && InGameMemory(a, 16 + 4 * Count16(Zp2LoadBe16(At(a + 14))));
        case Kind::Sound: return head(15);
        case Kind::Envelope: return head(14);
        case Kind::KeyMap: return head(6);
        case Kind::WaveTable: return head(16) && (At(a)[8] != 0 || head(20));
        case Kind::AdpcmLoop: return head(44);
        case Kind::Book: {
            if (!head(8)) return false;
            // Capped factors keep the product in 64 bits; game memory is far smaller anyway.
            const uint64_t order = std::min<uint64_t>(Count32(Zp2LoadBe32(At(a))), 1u << 24);
            const uint64_t predictors = std::min<uint64_t>(Count32(Zp2LoadBe32(At(a + 4))), 1u << 24);
            return InGameMemory(a, 8 + 16 * order * predictors);
        }
        case Kind::RawLoop: return head(12);
    }
    return false;
}

// The big-endian offset word becomes its structure's host address. 0 means
// none and is not followed; the console also followed an offset to nowhere,
// which we store as none.
uint32_t Relocate(uint8_t* word, uint32_t file, Kind kind) {
    const uint32_t offset = Zp2LoadBe32(word);
    const uint64_t a = uint64_t(file) + offset;
    uint32_t address = 0;
    if (offset != 0 && a <= UINT32_MAX && (sConverted.count(uint32_t(a)) || Fits(kind, a))) address = uint32_t(a);
    Zp2Store32(word, address);
    return address;
}

void ConvertWaveTable(uint8_t* w, uint32_t file, uint32_t sampleRom) {
    Zp2Store32(w, sampleRom + Zp2LoadBe32(w));
    Zp2Swap32At(w + 4);
    const bool adpcm = w[8] == 0;
    const uint32_t loop = Relocate(w + 12, file, adpcm ? Kind::AdpcmLoop : Kind::RawLoop);
    if (FirstTime(loop)) {
        zp2_swap32s(At(loop), 3);
        if (adpcm) zp2_swap16s(At(loop) + 12, 16);
    }
    if (!adpcm) return;
    const uint32_t book = Relocate(w + 16, file, Kind::Book);
    if (!FirstTime(book)) return;
    zp2_swap32s(At(book), 2);
    zp2_swap16s(At(book) + 8, uint32_t(Count32(Zp2Load32(At(book))) * Count32(Zp2Load32(At(book) + 4)) * 8));
}

void ConvertSound(uint8_t* s, uint32_t file, uint32_t sampleRom) {
    const uint32_t envelope = Relocate(s, file, Kind::Envelope);
    if (FirstTime(envelope)) zp2_swap32s(At(envelope), 3);
    Relocate(s + 4, file, Kind::KeyMap);
    const uint32_t wave = Relocate(s + 8, file, Kind::WaveTable);
    if (FirstTime(wave)) ConvertWaveTable(At(wave), file, sampleRom);
}

}  // namespace

void PatchInst(uint32_t instrument, uint32_t file, uint32_t sampleRom) {
    if (!FirstTime(instrument)) return;
    uint8_t* p = At(instrument);
    Zp2Swap16At(p + 12);
    Zp2Swap16At(p + 14);
    const uint64_t sounds = Count16(Zp2Load16(p + 14));
    for (uint64_t k = 0; k < sounds; ++k) {
        const uint32_t sound = Relocate(p + 16 + 4 * k, file, Kind::Sound);
        if (FirstTime(sound)) ConvertSound(At(sound), file, sampleRom);
    }
}

extern "C" void func_8007D8CC(uint32_t file, uint32_t sampleRom) {
    if (!InGameMemory(file, 4) || !FirstTime(file)) return;
    uint8_t* f = At(file);
    Zp2Swap16At(f);
    Zp2Swap16At(f + 2);
    const uint16_t revision = Zp2Load16(f);
    if (revision != 0x4231) {
        zp2_log("[zp2] alBnkfNew: unexpected bank file revision %04X\n", revision);
        return;
    }
    const uint64_t banks = Count16(Zp2Load16(f + 2));
    if (!InGameMemory(file, 4 + 4 * banks)) return;
    for (uint64_t i = 0; i < banks; ++i) {
        const uint32_t bank = Relocate(f + 4 + 4 * i, file, Kind::Bank);
        if (!FirstTime(bank)) continue;
        uint8_t* b = At(bank);
        Zp2Swap16At(b);
        Zp2Swap32At(b + 4);
        PatchInst(Relocate(b + 8, file, Kind::Instrument), file, sampleRom);
        const uint64_t instruments = Count16(Zp2Load16(b));
        for (uint64_t k = 0; k < instruments; ++k)
            PatchInst(Relocate(b + 12 + 4 * k, file, Kind::Instrument), file, sampleRom);
    }
    zp2_pcsfx_bank(f);
}
