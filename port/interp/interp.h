// Frame interpolation as the graphics hand-off and the matrix builders see it.
#pragma once

#include <cstdint>

extern "C" {
// Hands the frame's interpolation tags over; called with the hand-off lock held.
void zp2_interp_submit();
// Tags a fixed-point matrix or a look-at lighting record just written; key is
// the call site that built it.
void zp2_mtx_tag(const void* matrix, uint32_t key);
// The same for a matrix converted from the float matrix source.
void zp2_mtx_tag_src(const void* matrix, uint32_t key, const void* source);
void zp2_lookat_tag(const void* record, uint32_t key);
}
