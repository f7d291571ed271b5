// The game core's world for a test: a ROM image, the ROM transfer completion
// queue D_8016DF70 (32 messages) and a fresh heap. Build it inside the child
// that runs the game code (game_thread.h), on the host or the game thread.
//
// Game memory for tests: N64 0x80400000 to 0x807EFFFF lies above the heap's
// limit and is free for a test's own records (TestWord). The kit keeps its
// own records (message array, thread blocks) at 0x807F0000 and up.
#pragma once

#include <cstdint>
#include <vector>

namespace zp2test {

class SyntheticRom;

constexpr uint32_t kTestMemory = 0x80400000;
constexpr uint32_t kKitArea = 0x807F0000;
constexpr uint32_t kKitDmaMessages = kKitArea;             // 32 words
constexpr uint32_t kKitThreadBlocks = kKitArea + 0x1000;  // 0x40 bytes each
constexpr int kKitThreads = 16;

// The host address word of an N64 address in the kit's area, or of test memory.
uint32_t KitWord(uint32_t n64);
inline uint32_t TestWord(uint32_t offset) { return KitWord(kTestMemory + offset); }

// A patterned ROM image: byte o is RomPatternByte(o), so a copy shows where
// each byte came from.
uint8_t RomPatternByte(uint32_t offset);
std::vector<uint8_t> RomPattern(uint32_t size = 1u << 20);

class GameCore {
public:
    // Installs rom as the loaded image (no unpacked regions), creates the DMA
    // queue and resets the heap: top at the default base, base, pools and
    // mark 0.
    explicit GameCore(std::vector<uint8_t> rom = RomPattern());
    // The same with rom's image and regions installed and the game's data
    // filled from them by the load-time fill, as start-up does.
    explicit GameCore(const SyntheticRom& rom);
    GameCore(const GameCore&) = delete;
    GameCore& operator=(const GameCore&) = delete;

    // Host address words of the default base and the limit.
    static uint32_t HeapBase();
    static uint32_t HeapLimit();
    static void ResetHeap();

private:
    static void Prepare();
};

}  // namespace zp2test
