// The game keeps its pointers as 32-bit address words: host addresses below
// 4 GB (game memory, game-thread stacks). This is the one place a word
// becomes a pointer and a pointer a word.
#pragma once

#include <cstdint>

template <typename T = void>
inline T* GamePtr(uint32_t word) {
    return reinterpret_cast<T*>(uintptr_t(word));
}

inline uint32_t GameWord(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

// A 32-bit word at an address of any alignment (offsets from ROM data need
// not be word-aligned).
inline uint32_t GameLoad32(uint32_t word) {
    uint32_t v;
    __builtin_memcpy(&v, GamePtr(word), 4);
    return v;
}
inline void GameStore32(uint32_t word, uint32_t v) { __builtin_memcpy(GamePtr(word), &v, 4); }
