// A stored ghost from the pak or an imported file: its record converted from
// the pak's byte order, the load check, and a whole lap of playback (past the
// record's end). Playback must stay inside the record whatever the count, and
// mirroring twice must give the sample back.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/check.h"
#include "game/race/ghost.h"
#include "port/assets/assets.h"

namespace {

constexpr size_t kRecordBytes = 5736;
constexpr size_t kCountAt = 8, kPosAt = 28, kSamplesAt = 336;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the record, so that a read past it is a sanitizer report.
    std::unique_ptr<uint8_t[]> record(new uint8_t[kRecordBytes]());
    std::memcpy(record.get(), data, std::min(size, kRecordBytes));
    zp2_convert_ghost(record.get(), uint32_t(kRecordBytes));
    s32 count;
    std::memcpy(&count, record.get() + kCountAt, sizeof count);
    if (!GhostCountUsable(count)) return 0;
    ZP2_FUZZ_CHECK(count >= 0 && count <= kGhostSamples);
    const u64* samples = reinterpret_cast<const u64*>(record.get() + kSamplesAt);
    f32 pos[3];
    std::memcpy(pos, record.get() + kPosAt, sizeof pos);
    s32 played = 0;
    for (s32 index = 0; index < kGhostSamples + 16; ++index) {
        if (!GhostPlays(count, index)) continue;
        const GhostFields f = GhostPlay(samples, index, pos);
        for (int i = 0; i < 3; ++i) {
            ZP2_FUZZ_CHECK(f.move[i] >= -512 && f.move[i] <= kGhostMoveLimit);
            ZP2_FUZZ_CHECK(f.dir[i] >= -16 && f.dir[i] <= kGhostUnitScale);
        }
        ZP2_FUZZ_CHECK(GhostMirror(GhostMirror(samples[index])) == samples[index]);
        ++played;
    }
    ZP2_FUZZ_CHECK(played == count);
    return 0;
}
