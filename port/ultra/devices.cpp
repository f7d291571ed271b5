// Host bodies of the game's device calls: served from memory or answered at once.
#include "port/ultra/devices.h"

#include <mutex>

#include "port/assets/assets.h"
#include "port/audioout/audioout.h"
#include "port/input/input.h"
#include "port/romdata/romdata.h"
#include "port/testmode/testmode.h"
#include "port/ultra/retrace.h"
#include "port/ultra/ultra_link.h"
#include "zp2_data.h"

namespace {

// The game's 32-bit words are used as host addresses just as they stand, so what they point at
// must lie in the low 4 GiB.
template <typename T>
T* At(uint32_t address) {
    return reinterpret_cast<T*>(uintptr_t(address));
}

// Guards sTestTime, whose retrace number and call count must change together when several game
// threads ask for the time.
std::mutex sTimeM;
TestTimeCount sTestTime;

}  // namespace

extern "C" {

void func_8007C9E8() { D_80000300 = 1; }  // NTSC

// In test mode the answer rests on the retrace number and the calls since it changed, not on the
// host clock: the first call in retrace 2 gives 1,564,062 + 16 = 1,564,078.
uint64_t func_8007C948() {
    if (zp2_test_mode() == 0) return Zp2CountFromNs(Zp2NowNs() - Zp2StartNs());
    std::lock_guard<std::mutex> lock(sTimeM);
    return sTestTime.Next(gRetraces.load());
}

void func_8007BA98(uint32_t, uint32_t) {}
void func_8007BB48(uint32_t, uint32_t) {}
void func_8007BC28(uint32_t, uint32_t) {}
void func_8007BCA8() {}
uint32_t func_8007D688(uint32_t address) { return address; }
void func_80087318(uint32_t) {}
void func_80087388(uint32_t) {}
void func_80087548(float) {}
void func_80087678() {}
void func_800876D8(uint32_t) {}
void func_80087A88(int32_t) {}
void func_80086A44(uint32_t) {}
void func_8008CF18(int32_t, uint32_t, uint32_t, int32_t) {}

// The copy and its conversion finish before the message goes out, so a thread that wakes on the
// queue finds its data in place. A nonzero direction copies nothing but still sends, so its waiter
// wakes too.
int32_t func_8008E518(uint32_t block, int32_t, int32_t direction, uint32_t cartAddress, uint32_t destination,
                      uint32_t length, uint32_t queue) {
    uint32_t size = 0;
    const uint8_t* rom = zp2_rom(&size);
    if (direction == 0 && rom) {
        Zp2CartCopy c = Zp2CartRead(rom, size, cartAddress, At<void>(destination), length);
        if (c.length) zp2_convert_dma(c.offset, At<void>(destination), c.length);
    }
    if (queue != 0) Zp2SendNoBlock(queue, block);
    return 0;
}

int32_t func_80088048(uint32_t, uint32_t pattern, uint32_t status) {
    zp2_input_init();
    Zp2ContStatusFill(zp2_input_ports(), At<uint8_t>(pattern), At<ContStatus>(status));
    zp2_test_scrub();
    return 0;
}

int32_t func_80087DE8(uint32_t) {
    Zp2PostEvent(5);
    return 0;
}

void func_80087EAC(uint32_t pads) {
    zp2_input_read(At<void>(pads));
    zp2_test_scrub();
}

int32_t func_80087BC8(uint32_t) {
    Zp2PostEvent(5);
    return 0;
}

void func_80087C4C(uint32_t status) {
    zp2_input_init();
    Zp2ContStatusFill(zp2_input_ports(), nullptr, At<ContStatus>(status));
}

void func_8007DAD8(uint32_t heap, uint32_t base, int32_t length) {
    uint32_t* h = At<uint32_t>(heap);
    h[0] = base;
    h[1] = base;  // current
    h[2] = uint32_t(length);
    h[3] = 0;  // count
}

int32_t func_800866E8(int32_t rate) { return rate; }

int32_t func_80086848(uint32_t buffer, uint32_t bytes) {
    int mode = zp2_test_mode();
    if (mode == 0) {
        zp2_audio_play(At<void>(buffer), bytes);
        return 0;
    }
    // Counted in thousandths of a stereo frame, which zp2_io_read32 divides out again: 2,944 bytes
    // are 736 frames and add 736,000.
    gAiQueued.fetch_add(int64_t(bytes / 4) * 1000);
    if (mode == 2) zp2_audio_play(At<void>(buffer), bytes);
    zp2_test_scrub();
    return 0;
}

uint32_t zp2_io_read32(uint32_t address) {
    if (address != 0xA4500004) return 0;
    // Test modes answer from the count, so host audio timing cannot change a run. With 1,500
    // frames queued the register reads (1,500 - 1,024) * 4 = 1,904.
    int64_t frames = zp2_test_mode() == 0 ? zp2_audio_buffered() : gAiQueued.load() / 1000;
    return Zp2AiRemaining(frames);
}

}  // extern "C"
