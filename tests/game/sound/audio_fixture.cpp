/*
 * Prepares a synthetic ROM for the audio tests, installs it and lets a test dictate the answers of
 * four wrapped calls. AudioRom can place a replacement music table and point the game at it;
 * Install must follow before the game's own start-up runs. The wraps read the g variables at call
 * time, so a test may change them between frames, and two wraps record their arguments first.
 */
#include "tests/game/sound/audio_fixture.h"

#include "audiolib/host_audio.h"
#include "port/assets/assets.h"
#include "tests/support/be_bytes.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace audiotest {

int32_t gRate = -1;
int64_t gQueuedSamples = -1;
int32_t gPlayerState = -1;
int32_t gListBytes = -1;

zp2test::SyntheticRom AudioRom(const std::vector<MusicRow>& rows, int64_t count) {
    zp2test::SyntheticRom rom;
    zp2test::ShapeForAudio(rom);
    if (rows.empty() && count < 0) return rom;
    const uint32_t table = kTableRom;
    std::vector<uint8_t> t(8 + 16 * rows.size(), 0);
    zp2test::PutBe32(&t[0], uint32_t(count < 0 ? int64_t(rows.size()) : count));
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows are 16 bytes apart after an 8-byte header, the size 8 bytes past the offset: row 1
        // has them at 24 and 32.
        zp2test::PutBe32(&t[8 + 16 * i], rows[i].offset);
        zp2test::PutBe32(&t[16 + 16 * i], rows[i].size);
    }
    rom.PutRom(table, t);
    rom.Put32(0x8004B680, table);
    return rom;
}

void Install(const zp2test::SyntheticRom& rom) {
    static zp2test::GameCore* core = nullptr;
    core = new zp2test::GameCore(rom);  // for the child's life
    zp2_assets_init();
}

uint32_t FirstUsed() { return D_80181E30[1]; }
uint32_t FirstFree() { return D_80181E30[2]; }

std::vector<uint32_t> UsedRoms() {
    std::vector<uint32_t> out;
    // A zero link ends the list; the cap of 200 ends the walk even if the links form a loop.
    for (uint32_t r = FirstUsed(); r && out.size() < 200; r = PieceAt(r).next) out.push_back(PieceAt(r).rom);
    return out;
}

}  // namespace audiotest

// ---- the seams
extern "C" {
int32_t __real_func_800866E8(int32_t rate);
int32_t __wrap_func_800866E8(int32_t rate) {
    return audiotest::gRate >= 0 ? audiotest::gRate : __real_func_800866E8(rate);
}
uint32_t __real_zp2_io_read32(uint32_t address);
uint32_t __wrap_zp2_io_read32(uint32_t address) {
    // A sample is four bytes here, so 100 queued samples read back as 400.
    if (audiotest::gQueuedSamples >= 0 && address == 0xA4500004) return uint32_t(audiotest::gQueuedSamples * 4);
    return __real_zp2_io_read32(address);
}
int32_t __real_func_8007E5D8(uint32_t player);
int32_t __wrap_func_8007E5D8(uint32_t player) {
    zp2test::RecordCall("func_8007E5D8", {player});
    return audiotest::gPlayerState >= 0 ? audiotest::gPlayerState : __real_func_8007E5D8(player);
}
uint32_t __real_func_80082900(uint32_t list, uint32_t countOut, uint32_t buffer, int32_t samples);
uint32_t __wrap_func_80082900(uint32_t list, uint32_t countOut, uint32_t buffer, int32_t samples) {
    zp2test::RecordCall("func_80082900", {list, countOut, buffer, uint64_t(samples)});
    if (audiotest::gListBytes >= 0) Zp2AudioListEnd(GamePtr<AudioCommand>(list + uint32_t(audiotest::gListBytes)));
    return __real_func_80082900(list, countOut, buffer, samples);
}
}
