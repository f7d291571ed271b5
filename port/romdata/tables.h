// The game's memory tables, made with the build (data/*.txt) and linked in as
// read-only arrays. All code walks them by their counts.
#pragma once

#include <cstdint>

struct Zp2DataSeg {
    uint32_t n64Start;
    uint32_t n64End;  // exclusive
    uint64_t hostStart;
};
static_assert(sizeof(Zp2DataSeg) == 16);

struct Zp2DataFunc {
    uint32_t n64;
    uint32_t zero;
    uint64_t host;
};
static_assert(sizeof(Zp2DataFunc) == 16);

struct Zp2DataOp {
    uint64_t host;
    uint32_t n64;
    uint32_t kind;
    uint32_t count;
    uint32_t zero;
};
static_assert(sizeof(Zp2DataOp) == 24);

struct Zp2DataLabel {
    uint64_t n64;
    uint64_t host;
    uint32_t size;
    uint32_t size2;
};
static_assert(sizeof(Zp2DataLabel) == 24);

extern "C" {
extern const Zp2DataSeg zp2_data_segs[];
extern const uint32_t zp2_data_seg_count;
extern const Zp2DataFunc zp2_data_funcs[];
extern const uint32_t zp2_data_func_count;
extern const Zp2DataOp zp2_data_ops[];
extern const uint32_t zp2_data_op_count;
extern const Zp2DataLabel zp2_data_labels[];
extern const uint32_t zp2_data_label_count;

// Bounds the linker gives the game code section and the game memory.
extern char __start_zp2_game_code[];
extern char __stop_zp2_game_code[];
extern char zp2_image_end[];
}
