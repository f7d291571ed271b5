// Sound bank files (the N64 audio library's bank format), converted in place
// and relocated: every offset becomes a 32-bit host address, every wave data
// offset a ROM address of the sample data, which itself stays big-endian.
#include <algorithm>
#include <iterator>
#include <map>

#include "port/assets/assets.h"
#include "port/assets/byte_order.h"
#include "port/assets/converters.h"
#include "port/log/log.h"
#include "port/pcmusic/pcmusic.h"
#include "port/romdata/tables.h"

namespace {

uint8_t* At(uint64_t address) { return reinterpret_cast<uint8_t*>(uintptr_t(address)); }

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

enum class Kind { File, Bank, Instrument, Sound, Envelope, KeyMap, WaveTable, AdpcmLoop, Book, RawLoop };

// The bytes of the still big-endian structure at the address, or 0 when it
// does not lie in game memory.
uint64_t Extent(Kind kind, uint64_t a) {
    auto sized = [a](uint64_t n) { return InGameMemory(a, n) ? n : 0; };
    switch (kind) {
        case Kind::File: return sized(4) ? sized(4 + 4 * Count16(Zp2LoadBe16(At(a + 2)))) : 0;
        case Kind::Bank: return sized(12) ? sized(12 + 4 * Count16(Zp2LoadBe16(At(a)))) : 0;
        case Kind::Instrument: return sized(16) ? sized(16 + 4 * Count16(Zp2LoadBe16(At(a + 14)))) : 0;
        case Kind::Sound: return sized(15);
        case Kind::Envelope: return sized(14);
        case Kind::KeyMap: return sized(6);
        case Kind::WaveTable: return sized(16) ? sized(At(a)[8] != 0 ? 16 : 20) : 0;
        case Kind::AdpcmLoop: return sized(44);
        case Kind::Book: {
            if (!sized(8)) return 0;
            // Capped factors keep the product in 64 bits; game memory is far smaller anyway.
            const uint64_t order = std::min<uint64_t>(Count32(Zp2LoadBe32(At(a))), 1u << 24);
            const uint64_t predictors = std::min<uint64_t>(Count32(Zp2LoadBe32(At(a + 4))), 1u << 24);
            return sized(8 + 16 * order * predictors);
        }
        case Kind::RawLoop: return sized(12);
    }
    return 0;
}

// Banks share instruments, instruments sounds, sounds envelopes and wave
// tables: each is converted once, for the program's lifetime. Every structure
// converted is kept with its bytes, by its address.
struct Converted {
    uint64_t end;
    Kind kind;
};
std::map<uint64_t, Converted> sConverted;

enum class Claim { None, Shared, Fresh };

// A structure is converted where it lies, so one whose bytes are another's
// would be turned twice: only the same structure again is shared, and any
// other that overlaps a converted one is not followed.
Claim Take(Kind kind, uint64_t a) {
    const auto next = sConverted.lower_bound(a);
    if (next != sConverted.end() && next->first == a) return next->second.kind == kind ? Claim::Shared : Claim::None;
    const uint64_t length = Extent(kind, a);
    if (length == 0) return Claim::None;
    if (next != sConverted.end() && next->first < a + length) return Claim::None;
    if (next != sConverted.begin() && std::prev(next)->second.end > a) return Claim::None;
    sConverted.emplace(a, Converted{a + length, kind});
    return Claim::Fresh;
}

struct Reached {
    uint32_t address;  // 0 when none
    bool fresh;        // still to be converted
};

// The big-endian offset word becomes its structure's host address. 0 means
// none and is not followed; the console also followed an offset to nowhere,
// which we store as none.
Reached Relocate(uint8_t* word, uint32_t file, Kind kind) {
    const uint32_t offset = Zp2LoadBe32(word);
    const uint64_t a = uint64_t(file) + offset;
    const Claim claim = offset != 0 && a <= UINT32_MAX ? Take(kind, a) : Claim::None;
    const uint32_t address = claim == Claim::None ? 0 : uint32_t(a);
    Zp2Store32(word, address);
    return {address, claim == Claim::Fresh};
}

void ConvertWaveTable(uint8_t* w, uint32_t file, uint32_t sampleRom) {
    Zp2Store32(w, sampleRom + Zp2LoadBe32(w));
    Zp2Swap32At(w + 4);
    const bool adpcm = w[8] == 0;
    const Reached loop = Relocate(w + 12, file, adpcm ? Kind::AdpcmLoop : Kind::RawLoop);
    if (loop.fresh) {
        zp2_swap32s(At(loop.address), 3);
        if (adpcm) zp2_swap16s(At(loop.address) + 12, 16);
    }
    if (!adpcm) return;
    const Reached book = Relocate(w + 16, file, Kind::Book);
    if (!book.fresh) return;
    uint8_t* b = At(book.address);
    zp2_swap32s(b, 2);
    zp2_swap16s(b + 8, uint32_t(Count32(Zp2Load32(b)) * Count32(Zp2Load32(b + 4)) * 8));
}

void ConvertSound(uint8_t* s, uint32_t file, uint32_t sampleRom) {
    const Reached envelope = Relocate(s, file, Kind::Envelope);
    if (envelope.fresh) zp2_swap32s(At(envelope.address), 3);
    Relocate(s + 4, file, Kind::KeyMap);
    const Reached wave = Relocate(s + 8, file, Kind::WaveTable);
    if (wave.fresh) ConvertWaveTable(At(wave.address), file, sampleRom);
}

void ConvertInstrument(Reached instrument, uint32_t file, uint32_t sampleRom) {
    if (!instrument.fresh) return;
    uint8_t* p = At(instrument.address);
    Zp2Swap16At(p + 12);
    Zp2Swap16At(p + 14);
    const uint64_t sounds = Count16(Zp2Load16(p + 14));
    for (uint64_t k = 0; k < sounds; ++k) {
        const Reached sound = Relocate(p + 16 + 4 * k, file, Kind::Sound);
        if (sound.fresh) ConvertSound(At(sound.address), file, sampleRom);
    }
}

}  // namespace

void PatchInst(uint32_t instrument, uint32_t file, uint32_t sampleRom) {
    ConvertInstrument({instrument, instrument != 0 && Take(Kind::Instrument, instrument) == Claim::Fresh}, file,
                      sampleRom);
}

extern "C" void func_8007D8CC(uint32_t file, uint32_t sampleRom) {
    if (!InGameMemory(file, 4) || sConverted.count(file)) return;
    uint8_t* f = At(file);
    const uint16_t revision = Zp2LoadBe16(f);
    if (revision != 0x4231) {
        Zp2Swap16At(f);
        Zp2Swap16At(f + 2);
        sConverted.emplace(file, Converted{uint64_t(file) + 4, Kind::File});
        zp2_log("[zp2] alBnkfNew: unexpected bank file revision %04X\n", revision);
        return;
    }
    if (Take(Kind::File, file) != Claim::Fresh) return;
    Zp2Swap16At(f);
    Zp2Swap16At(f + 2);
    const uint64_t banks = Count16(Zp2Load16(f + 2));
    for (uint64_t i = 0; i < banks; ++i) {
        const Reached bank = Relocate(f + 4 + 4 * i, file, Kind::Bank);
        if (!bank.fresh) continue;
        uint8_t* b = At(bank.address);
        Zp2Swap16At(b);
        Zp2Swap32At(b + 4);
        ConvertInstrument(Relocate(b + 8, file, Kind::Instrument), file, sampleRom);
        const uint64_t instruments = Count16(Zp2Load16(b));
        for (uint64_t k = 0; k < instruments; ++k)
            ConvertInstrument(Relocate(b + 12 + 4 * k, file, Kind::Instrument), file, sampleRom);
    }
    zp2_pcsfx_bank(f);
}
