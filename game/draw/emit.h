// The one way game code adds to the frame being built: every take is checked
// against the room left in the frame's part, so an overfull frame loses its
// last items instead of writing into the next part.
#pragma once

#include "game/core/types.h"

extern "C" {
// Appends one command at D_80173CC0; false when the list has no room left
// (the 24 bytes the frame end needs are always kept).
bool EmitCommand(u32 w0, u32 w1);
// Takes `bytes` of the frame's dynamic data at D_80178690; answers its
// address, 0 (nothing taken) when it does not fit.
u32 EmitData(u32 bytes);
// Takes n matrix-pool slots (advancing D_8017C118); answers the first slot's
// address, 0 when the pool is full or not set up.
u32 EmitMatrixSlots(s32 n);
// Takes one look-at record (D_8017C114); answers its address, 0 when none is
// left.
u32 EmitLookAt();
}
