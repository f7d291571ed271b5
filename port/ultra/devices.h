// The N64 device calls the game makes besides threads, queues and the
// retrace: cartridge reads, controllers, the audio interface, time, the I/O
// register read. The logic below the game calls is pure, for the tests.
#pragma once

#include <cstddef>
#include <cstdint>

// Cartridge read from the loaded image: the offset is the low 28 bits of the
// cartridge address; a read past the end is cut to the image. Answers the
// bytes copied and their offset; convert sees the copied range.
struct Zp2CartCopy {
    uint32_t offset;
    uint32_t length;
};
Zp2CartCopy Zp2CartRead(const uint8_t* rom, uint32_t romSize, uint32_t cartAddress, void* destination,
                        uint32_t length);

// The controller status record the game reads, one per port.
struct ContStatus {
    uint16_t type;   // 5 a controller, 0 none
    uint8_t status;  // 1 a controller pak is present
    uint8_t error;   // 0, or 8 no response
};
static_assert(sizeof(ContStatus) == 4);
// The port pattern and four status records for n active ports.
void Zp2ContStatusFill(int n, uint8_t* pattern, ContStatus* status);

// The audio interface's remaining-length register for f stereo frames queued.
uint32_t Zp2AiRemaining(int64_t frames);

// The 46.875 MHz count for ns nanoseconds, without overflow.
uint64_t Zp2CountFromNs(int64_t ns);
// Test mode: the count repeats exactly for the same retrace, stepping by 16
// per call since the retrace number last changed (at most 40,000 steps).
class TestTimeCount {
public:
    uint64_t Next(uint32_t retrace);

private:
    uint32_t retrace_ = 0;
    uint32_t calls_ = 0;
    bool started_ = false;
};

extern "C" {
// The only hardware register the game reads; every other address reads 0.
uint32_t zp2_io_read32(uint32_t address);

void func_8007C9E8();
uint64_t func_8007C948();
void func_8007BA98(uint32_t address, uint32_t length);
void func_8007BB48(uint32_t address, uint32_t length);
void func_8007BC28(uint32_t address, uint32_t length);
void func_8007BCA8();
uint32_t func_8007D688(uint32_t address);
void func_80087318(uint32_t mode);
void func_80087388(uint32_t flags);
void func_80087548(float scale);
void func_80087678();
void func_800876D8(uint32_t frameBuffer);
void func_80087A88(int32_t blank);
void func_80086A44(uint32_t task);
void func_8008CF18(int32_t priority, uint32_t queue, uint32_t messages, int32_t count);
int32_t func_8008E518(uint32_t block, int32_t priority, int32_t direction, uint32_t cartAddress, uint32_t destination,
                      uint32_t length, uint32_t queue);
int32_t func_80088048(uint32_t queue, uint32_t pattern, uint32_t status);
int32_t func_80087DE8(uint32_t queue);
void func_80087EAC(uint32_t pads);
int32_t func_80087BC8(uint32_t queue);
void func_80087C4C(uint32_t status);
void func_8007DAD8(uint32_t heap, uint32_t base, int32_t length);
int32_t func_800866E8(int32_t rate);
int32_t func_80086848(uint32_t buffer, uint32_t bytes);
}
