// Switching the effect bank's sounds between their own ADPCM samples and the
// PC version's recordings, loaded once into a pool the game's 32-bit
// addresses reach.
#include "port/pcsfx/pcsfx.h"

#include <mutex>

#include "port/log/log.h"
#include "port/pcsfx/sfx_load.h"
#include "port/testmode/testmode.h"

namespace {

constexpr uint32_t kPoolBytes = 6u << 20;

std::mutex sLock;
bool sWant = false;
bool sBank = false;
bool sOn = false;
int sLoaded = 0;  // 0 not tried, -1 tried without success, 1 recordings ready
uint32_t sSound[kPcSfxSounds];
uint32_t sOwn[kPcSfxSounds];
// Statics of the program, so below 4 GB where the program is linked there.
alignas(16) uint8_t sSamples[kPoolBytes];
WaveTable sTables[kPcSfxSounds];
PcSfxStore sStore{sSamples, kPoolBytes, sTables};

bool sAvailableKnown = false;
std::string sAvailableFor;
bool sAvailable = false;

bool BelowFourGb(const void* p, size_t bytes) { return uintptr_t(p) + bytes <= (uint64_t(1) << 32); }

// A playing sound keeps the table it started with; a new one reads this word.
void SetWaveTable(uint32_t sound, uint32_t table) {
    __atomic_store_n(&AudioPtr<Sound>(sound)->waveTable, table, __ATOMIC_RELAXED);
}

void Load() {
    sLoaded = -1;
    const std::string folder = Zp2PcSfxFolder(Zp2PcMusicDir());
    if (folder.empty()) return;
    if (!BelowFourGb(sSamples, sizeof sSamples) || !BelowFourGb(sTables, sizeof sTables)) {
        zp2_log("[zp2] PC sound effects: this program's memory is not below 4 GB; left off\n");
        return;
    }
    Zp2PcSfxLoadRows(folder, sSound, sStore);
    if (sStore.readyCount > 0) sLoaded = 1;
    zp2_log("[zp2] PC sound effects: %d of %d sounds ready from %s\n", sStore.readyCount, kPcSfxSounds, folder.c_str());
}

void Apply() {
    const bool want = sWant && sBank && zp2_test_mode() == 0;
    if (want && sLoaded == 0) Load();
    if (sOn == want || !sBank || (want && sLoaded != 1)) return;
    int switched = 0;
    for (int k = 0; k < kPcSfxSounds; ++k) {
        if (!sStore.ready[k]) continue;
        SetWaveTable(sSound[k], want ? AudioWord(&sTables[k]) : sOwn[k]);
        ++switched;
    }
    sOn = want;
    zp2_log("[zp2] PC sound effects: %s (%d sounds)\n", want ? "on" : "off", switched);
}

}  // namespace

bool Zp2PcSfxAvailable() {
    const std::string dir = Zp2PcMusicDir();
    std::lock_guard lock(sLock);
    if (!sAvailableKnown || dir != sAvailableFor) {
        sAvailableKnown = true;
        sAvailableFor = dir;
        sAvailable = !Zp2PcSfxFolder(dir).empty();
    }
    return sAvailable;
}

void Zp2PcSfxSet(bool on) {
    std::lock_guard lock(sLock);
    sWant = on;
    Apply();
}

extern "C" void zp2_pcsfx_bank(void* file) {
    const uint8_t* f = static_cast<const uint8_t*>(file);
    // Relocation leaves 0 where a record could not be followed.
    if (*reinterpret_cast<const int16_t*>(f + 2) <= 0) return;
    const uint32_t bank = *reinterpret_cast<const uint32_t*>(f + 4);
    if (bank == 0 || AudioPtr<SoundBank>(bank)->instrumentCount <= 0) return;
    const uint32_t instrument = *AudioPtr<uint32_t>(bank + 12);
    if (instrument == 0 || AudioPtr<Instrument>(instrument)->soundCount != kPcSfxSounds) return;
    std::lock_guard lock(sLock);
    if (sBank) return;
    const uint32_t* sounds = AudioPtr<uint32_t>(instrument + 16);
    for (int k = 0; k < kPcSfxSounds; ++k) {
        sSound[k] = sounds[k];
        sOwn[k] = sounds[k] ? AudioPtr<Sound>(sounds[k])->waveTable : 0;
    }
    sBank = true;
    Apply();
}

extern "C" bool zp2_pcsfx_has(uint32_t address) {
    const uintptr_t pool = uintptr_t(sSamples);
    return address >= pool && address - pool < kPoolBytes;
}
