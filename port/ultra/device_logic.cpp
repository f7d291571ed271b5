#include <cstring>

#include "port/ultra/devices.h"

Zp2CartCopy Zp2CartRead(const uint8_t* rom, uint32_t romSize, uint32_t cartAddress, void* destination,
                        uint32_t length) {
    uint32_t offset = cartAddress & 0x0FFFFFFF;
    if (!rom || offset >= romSize) return {offset, 0};
    uint32_t n = length < romSize - offset ? length : romSize - offset;
    if (n) std::memcpy(destination, rom + offset, n);
    return {offset, n};
}

void Zp2ContStatusFill(int n, uint8_t* pattern, ContStatus* status) {
    if (n < 0) n = 0;
    if (n > 4) n = 4;
    if (pattern) *pattern = uint8_t((1u << n) - 1);
    for (int p = 0; p < 4; ++p) {
        status[p].type = p < n ? 5 : 0;
        status[p].status = p == 0 ? 1 : 0;  // the pak image belongs to the first controller
        status[p].error = p < n ? 0 : 8;
    }
}

uint32_t Zp2AiRemaining(int64_t frames) { return frames > 1024 ? uint32_t((frames - 1024) * 4) : 0; }

uint64_t Zp2CountFromNs(int64_t ns) {
    if (ns <= 0) return 0;
    // The console's count runs at 46.875 MHz: ns × 46,875 / 1,000,000, which
    // is ns × 3 / 64. Split so nothing overflows, however long the game runs.
    uint64_t u = uint64_t(ns);
    return (u / 64) * 3 + (u % 64) * 3 / 64;
}

uint64_t TestTimeCount::Next(uint32_t retrace) {
    if (!started_ || retrace != retrace_) {
        started_ = true;
        retrace_ = retrace;
        calls_ = 0;
    }
    if (calls_ < 40000) ++calls_;
    // 46,921,875,000 / 60,000 = 3,128,125 / 4 counts per retrace.
    return uint64_t(retrace) * 3128125 / 4 + 16ull * calls_;
}
