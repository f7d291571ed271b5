// Frame interpolation as the graphics hand-off and the game's builders see it.
// Every matrix, vertex block and look-at record the game builds anew each
// frame is tagged on the game thread with a key that stays the same from
// frame to frame (the call site that built it, or a constant the game
// passes), so the main thread can pair it with the previous frame's.
#pragma once

#include <cstdint>

extern "C" {
// Hands the frame's interpolation tags over; called with the hand-off lock held.
void zp2_interp_submit();
// Tags a fixed-point matrix or a look-at lighting record just written; key is
// the call site that built it.
void zp2_mtx_tag(const void* matrix, uint32_t key);
// The same for a matrix converted from the float matrix source, which, off
// the stack, names the object the matrix belongs to.
void zp2_mtx_tag_src(const void* matrix, uint32_t key, const void* source);
void zp2_lookat_tag(const void* record, uint32_t key);
// Gives the next tagged matrix an object identity; far is its snap radius.
void zp2_mtx_id(uint64_t id, uint64_t view, int32_t far);
// Tags a vertex block built anew each frame.
void zp2_vtx_tag(const void* vertices, int32_t count, uint32_t key);
// Tags a light-trail block, whose vertex count may change from frame to
// frame; the key is the low 32 bits of key.
void zp2_trail_tag(const void* vertices, int32_t count, const void* key);
}
