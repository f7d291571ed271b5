// Time-trial ghosts: the N64 packs each frame's bitfields from the top bit of
// big-endian words, the host compiler from the bottom bit, so the fields move
// as well as the bytes. Pak notes keep the N64 form, exchangeable with the
// console game.
#include <algorithm>
#include <cstddef>

#include "port/assets/assets.h"
#include "port/assets/byte_order.h"
#include "port/assets/converters.h"

namespace {

constexpr uint32_t kHeaderEnd = 336;
constexpr uint32_t kFramesEnd = 5736;
constexpr int kFirstWord[] = {10, 10, 10, 2};
constexpr int kSecondWord[] = {5, 5, 5, 1, 5, 5, 5, 1};

// Each field keeps its value; only its place moves between the two packings.
template <bool kToHost, size_t N>
uint32_t MoveFields(uint32_t v, const int (&widths)[N]) {
    uint32_t out = 0;
    int top = 32, low = 0;
    for (int w : widths) {
        top -= w;
        const uint32_t mask = (1u << w) - 1;
        out |= kToHost ? ((v >> top) & mask) << low : ((v >> low) & mask) << top;
        low += w;
    }
    return out;
}

// Bytes 0 to 3 stay; the rest of the header is 32-bit words but for two
// runs of 16-bit values.
void SwapHeader(uint8_t* p) {
    zp2_swap32s(p + 4, 15);
    zp2_swap16s(p + 64, 4);
    zp2_swap32s(p + 72, 32);
    zp2_swap16s(p + 200, 4);
    zp2_swap32s(p + 208, 32);
}

void SwapTail(uint8_t* p, uint32_t length) {
    if (length >= kFramesEnd + 4) zp2_swap32s(p + kFramesEnd, (length - kFramesEnd) / 4);
}

template <typename Move>
void EachFrame(uint8_t* p, uint32_t length, Move move) {
    if (length < kHeaderEnd + 8) return;
    const uint32_t end = std::min(length, kFramesEnd);
    for (uint32_t r = kHeaderEnd; r + 8 <= end; r += 8) {
        move(p + r, kFirstWord);
        move(p + r + 4, kSecondWord);
    }
}

}  // namespace

void ConvertGhost(void* record, uint32_t length) {
    if (length < kHeaderEnd) return;
    auto* p = static_cast<uint8_t*>(record);
    SwapHeader(p);
    EachFrame(p, length, [](uint8_t* w, const auto& widths) { Zp2Store32(w, MoveFields<true>(Zp2LoadBe32(w), widths)); });
    SwapTail(p, length);
}

void ConvertGhostToN64(void* record, uint32_t length) {
    if (length < kHeaderEnd) return;
    auto* p = static_cast<uint8_t*>(record);
    SwapHeader(p);
    EachFrame(p, length, [](uint8_t* w, const auto& widths) {
        Zp2Store32(w, __builtin_bswap32(MoveFields<false>(Zp2Load32(w), widths)));
    });
    SwapTail(p, length);
}

extern "C" void zp2_convert_ghost(void* record, uint32_t length) { ConvertGhost(record, length); }

extern "C" void zp2_save_ghost(void* record, uint32_t length, int32_t direction) {
    if (direction == 0) ConvertGhost(record, length);
    else ConvertGhostToN64(record, length);
}
