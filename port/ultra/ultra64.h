// The console's thread and message-queue records as they lie in game memory,
// and the game's thread, queue and event calls the port gives bodies to.
// Addresses the game passes are 32-bit words: game memory, game code and the
// game-thread stacks all lie below 4 GB.
#pragma once

#include <cstddef>
#include <cstdint>

// A message queue: a ring of 32-bit messages in game memory.
struct OSMesgQueue {
    uint32_t mtqueue;    // waiting-thread links: cleared, not used
    uint32_t fullqueue;
    int32_t validCount;  // messages held
    int32_t first;       // index of the oldest message
    int32_t msgCount;    // capacity
    uint32_t msg;        // address of the message array
};
static_assert(sizeof(OSMesgQueue) == 24);
static_assert(offsetof(OSMesgQueue, validCount) == 8);
static_assert(offsetof(OSMesgQueue, first) == 12);
static_assert(offsetof(OSMesgQueue, msgCount) == 16);
static_assert(offsetof(OSMesgQueue, msg) == 20);

// The I/O message block of a cartridge transfer: the port only passes its
// address on to the completion queue.
struct OSIoMesg {
    uint16_t type;
    uint8_t pri;
    uint8_t status;
    uint32_t retQueue;
    uint32_t dramAddr;
    uint32_t devAddr;
    uint32_t size;
    uint32_t piHandle;
};
static_assert(sizeof(OSIoMesg) == 24);

// The head of the game's thread control block: the only words the port writes.
struct ThreadBlock {
    uint32_t next;
    int32_t priority;
    uint32_t queue;
    uint32_t tlnext;
    uint16_t state;  // 1 created, 2 started
    uint16_t flags;
    int32_t id;
};
static_assert(sizeof(ThreadBlock) == 24);
static_assert(offsetof(ThreadBlock, priority) == 4);
static_assert(offsetof(ThreadBlock, state) == 16);
static_assert(offsetof(ThreadBlock, flags) == 18);
static_assert(offsetof(ThreadBlock, id) == 20);

// Thread states, in the order of the listing letters "SRrWP".
enum Zp2ThreadState : int32_t {
    kZp2Stopped = 0,
    kZp2Ready = 1,
    kZp2Running = 2,
    kZp2Waiting = 3,
    kZp2Parked = 4
};

// Number of events the game can register (0 to 14).
constexpr int kZp2EventCount = 15;

extern "C" {
// Game thread calls. entry is the native function, called with argument.
void func_8007BD08(uint32_t block, int32_t id, uint32_t entry, uint32_t argument, uint32_t stack, int32_t priority);
void func_8007D0E8(uint32_t block);
// block 0 names the calling thread.
void func_8007C848(uint32_t block);
void func_8007D008(uint32_t block, int32_t priority);

// Queue and event calls; -1 when the call would have to wait and cannot.
void func_8007BCD8(uint32_t queue, uint32_t messages, int32_t capacity);
int32_t func_8007CE48(uint32_t queue, uint32_t message, int32_t block);
int32_t func_8007CD08(uint32_t queue, uint32_t out, int32_t block);
void func_8007CF98(uint32_t event, uint32_t queue, uint32_t message);
void func_800872A8(uint32_t queue, uint32_t message, uint32_t interval);

// Start-up: the first thing main does (starts the pool of game-thread hosts),
// and the last (starts the boot thread).
void zp2_test_prestart();
void zp2_start_game();
// The game-thread stack range, for the test harness's stack scrub.
void zp2_test_stack_range(uint32_t* low, uint32_t* high);
}
