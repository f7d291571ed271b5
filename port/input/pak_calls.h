// The N64 Controller Pak library calls, served from the pak store (port 0
// only). Results: 0 done, 1 no pak, 5 invalid argument or no such note,
// 7 not enough free pages, 8 no free note slot, 9 the note exists already.
// Addresses are 32-bit address words.
#pragma once

#include <cstddef>
#include <cstdint>

// The game's per-port pak handle.
struct PakHandle {
    int32_t status;   // 1 after an open
    uint32_t queue;   // given to the open
    int32_t channel;  // the port; only 0 has a pak
    uint8_t rest[92];
};
static_assert(sizeof(PakHandle) == 104);
static_assert(offsetof(PakHandle, queue) == 4 && offsetof(PakHandle, channel) == 8 && offsetof(PakHandle, rest) == 12);

// What the state call writes: 30 bytes, unaligned after the first two words.
struct __attribute__((packed)) PakNoteState {
    uint32_t size;
    uint32_t game;
    uint16_t company;
    uint8_t extension[4];
    uint8_t name[16];
};
static_assert(sizeof(PakNoteState) == 30);
static_assert(offsetof(PakNoteState, company) == 8 && offsetof(PakNoteState, extension) == 10 &&
              offsetof(PakNoteState, name) == 14);

extern "C" {
int32_t func_8008B858(uint32_t queue, uint32_t handle, int32_t channel);
int32_t func_8008B248(uint32_t queue, uint32_t present);
int32_t func_800884E8(uint32_t handle, uint32_t company, uint32_t game, uint32_t name, uint32_t extension,
                      int32_t length, uint32_t file);
int32_t func_8008A288(uint32_t handle, uint32_t company, uint32_t game, uint32_t name, uint32_t extension);
int32_t func_8008A994(uint32_t handle, int32_t file, int32_t write, int32_t offset, int32_t length, uint32_t buffer);
int32_t func_8008AD98(uint32_t handle, int32_t file, uint32_t state);
int32_t func_8008B088(uint32_t handle, uint32_t company, uint32_t game, uint32_t name, uint32_t extension,
                      uint32_t file);
int32_t func_8008B5B8(uint32_t handle, uint32_t bytes);
int32_t func_8008B708(uint32_t handle, uint32_t maximum, uint32_t used);
// The rumble pak is never there: host rumble takes another road.
int32_t func_8008CCE8(uint32_t queue, uint32_t handle, int32_t channel);
int32_t func_8008CA00(uint32_t handle);
int32_t func_8008C898(uint32_t handle);
}
