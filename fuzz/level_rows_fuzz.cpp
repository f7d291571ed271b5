// The level-object row walk over a list from the input. Byte 0: bit 0 set,
// the next 27 bytes are the spawners' answers by type (signed), else each
// answers its row's length; the rest is the list, held in a block of exactly
// its size, so that a read past it is a finding. Every spawner reads its
// whole row.
#include <cstdint>
#include <memory>

#include "fuzz/check.h"
#include "game/race/level_rows.h"
#include "port/log/log.h"

namespace {

void Quiet(const char*, size_t, void*) {}

struct Walk {
    const uint8_t* rows;
    uint32_t size;
    const int8_t* answers;  // null: each row's own length
    uint64_t calls = 0;
};

s32 Spawn(void* context, u8 type, u32 at) {
    Walk& w = *static_cast<Walk*>(context);
    const s32 length = LevelRowLength(type);
    ZP2_FUZZ_CHECK(length > 0);
    ZP2_FUZZ_CHECK(uint64_t(at) + uint64_t(length) <= w.size);
    volatile uint8_t sum = 0;
    for (s32 i = 0; i < length; ++i) sum = sum + w.rows[at + i];
    ++w.calls;
    ZP2_FUZZ_CHECK(w.calls <= w.size);
    return w.answers ? s32(w.answers[type < 27 ? type : 0]) : length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool answered = data[0] & 1;
    const size_t head = answered ? 28 : 1;
    if (size < head) return 0;
    const uint32_t length = uint32_t(size - head);
    std::unique_ptr<uint8_t[]> rows(new uint8_t[length ? length : 1]);
    for (uint32_t i = 0; i < length; ++i) rows[i] = data[head + i];

    Walk w{rows.get(), length, answered ? reinterpret_cast<const int8_t*>(data + 1) : nullptr};
    Zp2SetLogSink(Quiet, nullptr);
    const s32 spawned = WalkLevelRows(rows.get(), length, Spawn, &w);
    Zp2SetLogSink(nullptr, nullptr);
    ZP2_FUZZ_CHECK(uint64_t(spawned) == w.calls);
    return 0;
}
