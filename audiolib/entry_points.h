// The game's names for the audio library's calls: each forwards to the
// library, narrowing its arguments as the library takes them. Addresses are
// 32-bit words.
#pragma once

#include <cstdint>

extern "C" {
// Both words of the link call are addresses of list links, the second being the one to link after.
void func_8007DA18(uint32_t node);
void func_8007DA48(uint32_t node, uint32_t after);
void func_8007DAA4(uint32_t globals, uint32_t config);
void func_8007E074(uint32_t sequence, uint32_t data);
void func_8007FBD8(uint32_t player, uint32_t config);
void func_8007E9D8(uint32_t player, uint32_t bank);
// Only the low eight bits of channel and priority get through.
void func_8007EA18(uint32_t player, int32_t channel, int32_t priority);
void func_8007EA68(uint32_t player, uint32_t sequence);
// This call, the volume call and the stop call also reach the PC music player.
void func_8007E5E8(uint32_t player);
int32_t func_8007E5D8(uint32_t player);
// The volume is narrowed to a signed 16-bit value, so keep it within 32767.
void func_8007EAA8(uint32_t player, int32_t volume);
void func_8007EAE8(uint32_t player);
void func_800822DC(uint32_t player, uint32_t config);
int32_t func_80082418(uint32_t player, uint32_t sound);
void func_800824B8(uint32_t player, int32_t index);
void func_80082508(uint32_t player, int32_t index);
void func_80082528(uint32_t player);
void func_80082598(uint32_t player);
int32_t func_800825E8(uint32_t player);
void func_80082608(uint32_t player, float pitch);
void func_80082668(uint32_t player, int32_t index, int32_t priority);
void func_80082698(uint32_t player, int32_t volume);
void func_800826F8(uint32_t player, int32_t pan);
void func_80082758(uint32_t player, int32_t mix);
// The buffer holds 16-bit samples, countOut is the address of a 32-bit integer, and the result is
// an address as a word.
uint32_t func_80082900(uint32_t list, uint32_t countOut, uint32_t buffer, int32_t samples);
}
