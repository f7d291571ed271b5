/*
 * Hands the pak store answers from globals a test can change, and logs ghost conversion calls,
 * keeping the raw pointer without reading or changing the bytes behind it.
 */
#include "tests/port/input/pak_game_fake.h"

namespace zp2test {

PakGameNote& FakeGameNote() {
    static PakGameNote note{0x3459, 0x4E5A324F, {30, 41, 28, 15, 17}, {}};
    return note;
}
uint32_t gFakeStreamSize = 0;
std::vector<GhostCall> gGhostCalls;

}  // namespace zp2test

PakGameNote PakGameIdentity() { return zp2test::FakeGameNote(); }
uint32_t PakSaveStreamSize() { return zp2test::gFakeStreamSize; }

extern "C" void zp2_save_ghost(void* record, uint32_t length, int32_t direction) {
    zp2test::gGhostCalls.push_back({static_cast<const uint8_t*>(record), length, direction});
}
