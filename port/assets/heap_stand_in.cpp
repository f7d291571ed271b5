// Stand-in for the heap hook until the heap tagging is written: a block only
// retires an overlay whose area it lies in.
#include "port/assets/assets.h"
#include "port/romdata/romdata.h"

extern "C" __attribute__((weak)) void zp2_heap_alloc(void* block, uint32_t) {
    if (block) zp2_area_reused(block);
}
