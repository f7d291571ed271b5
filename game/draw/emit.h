// The one way game code adds to the frame being built: every take is checked
// against the room left in the frame's part, so an overfull frame loses its
// last items instead of writing into the next part. A refused take writes
// nothing; its caller draws nothing of that item. Each kind logs once per
// frame when it first refuses.
#pragma once

#include "game/core/types.h"

extern "C" {
// Appends one command at D_80173CC0; false when the list has no room left
// (the 24 bytes the frame end needs are always kept). A pointer a caller
// moved outside the frame's list part is its own list, appended unchecked.
bool EmitCommand(u32 w0, u32 w1);
// Takes `bytes` of the frame's dynamic data at D_80178690 (advanced by
// exactly that); answers its address, 0 (nothing taken) when it does not
// fit. A pointer a caller moved to a pool of its own is taken unchecked.
u32 EmitData(u32 bytes);
// Takes n matrix-pool slots (advancing D_8017C118); answers this frame's
// matrix of the first, D_8017C7F0 + slot × 128 + parity × 64 (slot k of the
// take is 128 × k further on); 0 when the pool is full or not set up.
u32 EmitMatrixSlots(s32 n);
// Takes one look-at record (D_8017C114); answers this frame's 32-byte half of
// it, D_8017C1B0 + record × 64 + parity × 32; 0 once the 25 records are used.
u32 EmitLookAt();
}
