// Skinned models and the rider animation table over any bytes
// (skinned_input.h): both checks, and for a model and table they pass, one
// emission and one transition with a lean. Each file is copied below 4 GB
// into an area whose every other byte is poisoned, so a read or write
// outside either (or past the vertex block taken) is a finding.
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "fuzz/skinned_input.h"
#include "game/core/address.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/draw/skinning.h"
#include "port/log/log.h"
#include "zp2_data.h"

namespace {

u32 sDataUsed = 0;

void Quiet(const char*, size_t, void*) {}

uint8_t* Area() {
    static uint8_t* sArea = [] {
        void* p = mmap(GamePtr(kSkinBase), kSkinArea, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p != GamePtr(kSkinBase)) std::abort();
        return static_cast<uint8_t*>(p);
    }();
    return sArea;
}

void Place(uint8_t* part, const uint8_t* bytes, u32 size) {
    ASAN_UNPOISON_MEMORY_REGION(part, kSkinPart);
    std::memset(part, 0, kSkinPart);
    std::memcpy(part, bytes, size);
    ASAN_POISON_MEMORY_REGION(part + size, kSkinPart - size);
}

}  // namespace

// The game words' page, just above the files' area.
FuzzSkinWords& FuzzSkinWordsPage() {
    static FuzzSkinWords* sWords = [] {
        void* p = mmap(GamePtr(kSkinBase + kSkinArea), 4096, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p != GamePtr(kSkinBase + kSkinArea)) std::abort();
        return new (p) FuzzSkinWords{};
    }();
    return *sWords;
}

// What the loaders and the emission call outside the code under test.
extern "C" {
void func_8005AB80(u32, u32, u32) {}
void func_8005AC70(u32, u32, u32, u32) {}
s32 func_8005B224(u32, u32, u32) { return 0; }
u32 func_8004D4A8(s32) { return 0; }
void zp2_area_reused(void*) {}
void zp2_convert_anim_table(void*, uint32_t) {}
void zp2_convert_skinned(void*, uint32_t) {}
void func_8007B878(float mf[4][4], float, float, float, float, float, float, float) { std::memset(mf, 0, 64); }
int16_t func_8007B768(uint16_t angle) { return int16_t(std::lround(32767.0 * std::sin(angle * (M_PI / 32768.0)))); }
int16_t func_80079F28(uint16_t angle) { return func_8007B768(uint16_t(angle + 0x4000)); }
bool EmitCommand(u32, u32) { return true; }
u32 EmitData(u32 bytes) {
    if (bytes > kSkinPart - sDataUsed) return 0;
    const u32 at = kSkinDataBase + sDataUsed;
    ASAN_UNPOISON_MEMORY_REGION(GamePtr(at), bytes);
    sDataUsed += bytes;
    return at;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSkinInputHead) return 0;
    Zp2SetLogSink(Quiet, nullptr);
    const s32 row = data[0] % 13, animation = data[1], second = data[5];
    const s32 frame = s16(u16(data[2] | data[3] << 8));
    const s32 player = s8(data[4]);
    u32 modelSize = u32(data[6]) | u32(data[7]) << 8;
    data += kSkinInputHead;
    size -= kSkinInputHead;
    if (modelSize > size) modelSize = u32(size);
    u32 tableSize = u32(size) - modelSize;
    if (tableSize > kSkinPart) tableSize = kSkinPart;
    uint8_t* area = Area();
    Place(area, data, modelSize);
    Place(area + kSkinPart, data + modelSize, tableSize);
    ASAN_UNPOISON_MEMORY_REGION(area + 2 * kSkinPart, kSkinPart);
    ASAN_POISON_MEMORY_REGION(area + 2 * kSkinPart, kSkinPart);
    sDataUsed = 0;

    for (u32& r : D_8018F280) r = 0;
    BoneMatrix& base = *GamePtr<BoneMatrix>(GameWord(D_8018F2D0));
    base = {};
    base.m[0] = 120, base.m[4] = -120, base.m[8] = -120;
    func_800AEDD4();
    const bool table = SkinUseTable(kSkinTableBase, tableSize);
    if (!SkinUseModel(row, kSkinBase, modelSize) || !table) return 0;
    func_800AE674(row, animation, frame, player);
    const u32 a = SkinClip(animation), b = SkinClip(second);
    if (a != 0 && b != 0) {
        const SkinnedModel& m = *GamePtr<SkinnedModel>(D_8018F280[row]);
        func_800B0B6C(m.skeleton, a, frame, b, frame / 2, frame * 37, GameWord(D_8018F2D0));
    }
    return 0;
}
