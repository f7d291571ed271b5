// The scene player over a script from the input, copied flush against the
// end of a low span that is also the end of "game memory": bind, 200
// advances each with the orientation pass and the draw list, a restart and a
// seek. Every channel the player keeps must stay inside the span.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fuzz/check.h"
#include "fuzz/low_arena.h"
#include "game/core/address.h"
#include "game/draw/draw.h"
#include "port/log/log.h"

namespace {

void Quiet(const char*, size_t, void*) {}

bool InArena(u32 word, u64 bytes) {
    return word >= zp2fuzz::kArenaBase && u64(word) + bytes <= zp2fuzz::kArenaBase + zp2fuzz::kArenaSize;
}

u64 sSteps = 0;

}  // namespace

// The element entry points and the draw pass, which are not under test:
// each checks the channel it is given.
extern "C" {
void func_800A0F84(s32, u32 channel, s32) { ZP2_FUZZ_CHECK(InArena(channel, sizeof(SceneChannel))); }
void func_800A11EC(s32, u32 channel, s32, s32) {
    ZP2_FUZZ_CHECK(InArena(channel, sizeof(SceneChannel)));
    ++sSteps;
}
void func_800A1028(s32, u32 channel, s32) { ZP2_FUZZ_CHECK(InArena(channel, sizeof(SceneChannel))); }
void func_800A6064(u32, u32, s32 count) { ZP2_FUZZ_CHECK(count > 0 && count <= kSceneChannels); }

// The game's axis-angle rotation and point transform (row vectors).
void func_8007B178(float m[4][4], float degrees, float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length > 0.0f) {
        x /= length;
        y /= length;
        z /= length;
    }
    const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a), t = 1.0f - c;
    const float r[4][4] = {{x * x * t + c, x * y * t + z * s, x * z * t - y * s, 0},
                           {x * y * t - z * s, y * y * t + c, y * z * t + x * s, 0},
                           {x * z * t + y * s, y * z * t - x * s, z * z * t + c, 0},
                           {0, 0, 0, 1}};
    std::memcpy(m, r, sizeof r);
}
void func_8007A9C8(float m[4][4], float x, float y, float z, float* ox, float* oy, float* oz) {
    const float rx = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
    const float ry = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
    const float rz = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
    *ox = rx;
    *oy = ry;
    *oz = rz;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (Zp2SetLogSink(Quiet, nullptr), true);
    (void)quiet;
    // The instance first, then the script at the span's end.
    if (size > zp2fuzz::kArenaSize - sizeof(SceneInstance) - 64) return 0;
    const u32 script = GameWord(zp2fuzz::PlaceAtEnd(data, size, 4));
    const u32 instance = GameWord(zp2fuzz::Arena());
    func_8009DC54(instance);
    func_8009E098(script, instance);
    sSteps = 0;
    for (int i = 0; i < 200; ++i) {
        func_8009E3E4(instance, i % 3 == 0 ? 0.5f : 1.0f);
        func_8009EDA8(instance);
    }
    ZP2_FUZZ_CHECK(sSteps <= 200u * kSceneChannels);
    func_8009E318(instance, 2, 1);
    func_8009E318(instance, size > 0 ? data[0] : 0, 0);
    func_8009EDA8(instance);
    func_8009EEFC(instance);
    return 0;
}
