/*
 * Backs game addresses with one lazily made mapping that lasts the whole run, and hands out list
 * and data space from it. ResetDrawing must run before each input's drawing, since the two takes
 * advance shared pointers that otherwise carry over.
 */
#include "fuzz/draw_words.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/core/address.h"
#include "game/draw/emit.h"
#include "zp2_data.h"

namespace zp2fuzz {
namespace {

// One MiB apart, exactly the list and data rooms, so a full list ends where the data begins.
constexpr uint32_t kList = 0x80400000, kData = 0x80500000, kTable = 0x80600000;

uint8_t* Mirror() {
    static uint8_t* sMirror = [] {
        void* want = GamePtr(kMirrorBase);
        // NOREPLACE makes an occupied range fail instead of overwriting what is mapped there.
        void* p = mmap(want, kMirrorSize + 4096, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
        if (p != want || mprotect(static_cast<uint8_t*>(p) + kMirrorSize, 4096, PROT_NONE) != 0) {
            std::fprintf(stderr, "fuzz: no game memory mirror at %p\n", want);
            std::abort();
        }
        return static_cast<uint8_t*>(p);
    }();
    return sMirror;
}

}  // namespace

uint32_t MirrorWord(uint32_t n64) { return GameWord(FuzzGame(n64)); }
uint32_t ListStart() { return MirrorWord(kList); }
uint32_t DataStart() { return MirrorWord(kData); }
uint32_t QuadTable() { return MirrorWord(kTable); }

void ResetDrawing() {
    D_80173CC0 = ListStart();
    D_80178690 = DataStart();
    D_801821E8 = QuadTable();
    std::memset(GamePtr<void>(QuadTable()), 0, 512);
    D_80092CAC = 0;
    D_80092B68 = 0;
    D_80092B6C = D_80092B70 = 0;
    D_80178694 = 1.0f;
    D_8017869C = 1.0f;
}

}  // namespace zp2fuzz

u8* FuzzGame(u32 n64) {
    // 0x80400000 gives base + 0x400000; the end address 0x80800000 itself aborts.
    if (n64 < 0x80000000u || n64 - 0x80000000u >= zp2fuzz::kMirrorSize) std::abort();
    return zp2fuzz::Mirror() + (n64 - 0x80000000u);
}

// The frame's takes, bounded by the list and data rooms as the game's are.
extern "C" {
bool EmitCommand(u32 w0, u32 w1) {
    const u32 at = D_80173CC0;
    // A refused command leaves the pointer unmoved.
    if (at < zp2fuzz::ListStart() || at + 8 > zp2fuzz::ListStart() + zp2fuzz::kListRoom) return false;
    u32* cmd = GamePtr<u32>(at);
    cmd[0] = w0;
    cmd[1] = w1;
    D_80173CC0 = at + 8;
    return true;
}

u32 EmitData(u32 bytes) {
    const u32 at = D_80178690;
    // The 64-bit sum keeps a huge size from wrapping past the check; 0 means no room.
    if (at < zp2fuzz::DataStart() || u64(at) + bytes > zp2fuzz::DataStart() + zp2fuzz::kDataRoom) return 0;
    D_80178690 = at + bytes;
    return at;
}
}
