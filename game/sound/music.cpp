// Music control: one song at a time on the sequence player. Requests come
// from any game thread; the state machine runs once per audio build.
#include <set>

#include "audiolib/entry_points.h"
#include "audiolib/seq_player.h"
#include "game/core/address.h"
#include "game/sound/driver.h"
#include "game/sound/sound.h"
#include "port/log/log.h"
#include "port/ultra/devices.h"
#include "port/ultra/ultra64.h"
#include "zp2_data.h"

namespace {

enum : s32 { kIdle = 0, kFadingIn = 1, kPlaying = 2, kFadingOut = 3, kStopping = 4 };
constexpr s32 kFull = 0x10000;
constexpr s32 kNormalLevel = 256;
constexpr s32 kFadeInWait = 42;
constexpr s32 kPlaysOnce = 17;

std::set<s32> sToldSongs;

void ApplyVolume() {
    double v = ((double(D_80092804) * 0.75) * double(D_80092814)) * double(D_80092808) * 2.980141289299354e-8;
    if (v > 32767.0) v = 32767.0;
    func_8007EAA8(D_800927E4, v <= 0.0 ? 0 : s32(v));
    D_80092824 = 0;
    D_8009280C = D_80092808;
}

void ApplyVolumeIfChanged() {
    if (D_80092824 != 0 || D_80092808 != D_8009280C) ApplyVolume();
}

s32 FadeStep(s32 frames) {
    if (frames < 2) return kFull;
    const u32 n = u32(frames) < u32(kFull) ? u32(frames) : u32(kFull);
    return s32(u32(kFull) / n);
}

// The sequence reader keeps every read inside a buffer of this size.
static_assert(u32(kSongBytes) == kSeqSongBytes);

// Reads the song into the song buffer and starts it; false when the ROM's
// table cannot give it (no such row, or a song bigger than the buffer).
bool StartSong(s32 song) {
    const u32 row = D_801808F8 + 16 * u32(song);
    const u64 bytes = u32(song) < gZp2SongRows ? (u64(GameLoad32(row + 8)) + 7) & ~u64(7) : 0;
    if (u32(song) >= gZp2SongRows || bytes > u64(kSongBytes)) {
        if (sToldSongs.insert(song).second)
            zp2_log("[zp2] music: song %d cannot be played from the ROM's music table\n", song);
        return false;
    }
    const u16 length = u16(bytes);
    func_8007BA98(D_801808EC, length);
    func_8008E518(GameWord(&D_8017F358), 0, 0, D_8004B680 + GameLoad32(row), D_801808EC, length,
                  GameWord(&D_8017EFE8));
    func_8007CD08(GameWord(&D_8017EFE8), 0, 1);
    func_8007E074(D_800927E8, D_801808EC);
    func_8007EA68(D_800927E4, D_800927E8);
    func_8007E5E8(D_800927E4);
    return true;
}

}  // namespace

extern "C" {

void func_8005C88C(s32 song) {
    D_80092810 = song;
    if (D_80092800 != kIdle && D_80092800 != kStopping) D_80092800 = kFadingOut;
}

void func_8005C8B8() { func_8005C88C(-1); }

void func_8005C8D4(s32 volume) {
    D_80092804 = volume;
    D_80092824 = 1;
}

void func_8005C8EC(s32 outFrames, s32 inFrames) {
    D_80092818 = FadeStep(outFrames);
    D_8009281C = FadeStep(inFrames);
}

void func_8005C9B4() {
    switch (D_80092800) {
    case kIdle:
        if (D_80092810 == -1 || !StartSong(D_80092810)) break;
        D_80092808 = kNormalLevel;
        D_8009280C = kNormalLevel;
        D_80092814 = 0;
        D_80092800 = kFadingIn;
        ApplyVolume();
        return;
    case kFadingIn:
        D_80092814 += D_8009281C;
        if (D_80092814 > 0xFFFF) {
            D_80092814 = kFull;
            D_80092820 = kFadeInWait;
            D_80092800 = kPlaying;
        }
        ApplyVolume();
        return;
    case kPlaying:
        if (D_80092820 != 0)
            D_80092820 -= 1;
        else if (func_8007E5D8(D_800927E4) == 0 && D_80092810 != kPlaysOnce)
            D_80092800 = kIdle;
        break;
    case kFadingOut:
        D_80092814 -= D_80092818;
        if (D_80092814 < 1) {
            func_8007EAE8(D_800927E4);
            D_80092800 = kStopping;
            D_80092814 = 0;
        }
        ApplyVolume();
        return;
    case kStopping:
        if (func_8007E5D8(D_800927E4) == 0) D_80092800 = kIdle;
        break;
    default: break;
    }
    ApplyVolumeIfChanged();
}

}  // extern "C"
