// Between the frame's start and end and the bounded takes: where the frame's
// parts lie and the closing commands that must always fit.
#pragma once

#include "game/core/types.h"

// A part of each big buffer: the list in the first, the dynamic data in the
// second. The list's last 8 bytes are never used.
constexpr u32 kFramePartBytes = 2u << 20;
constexpr u32 kFrameListRoom = kFramePartBytes - 8;
// Kept free for the frame end: a G_DL, the full sync and the end.
constexpr u32 kFrameCloseBytes = 24;
constexpr s32 kMatrixPoolSlots = 8192;
constexpr s32 kLookAtRecords = 25;

// A new frame's parts (host address words); the refusals log again.
void EmitFrameStarted(u32 listPart, u32 dataPart);
// Appends one closing command into the kept room; false only when a writer
// went past the part on its own.
bool EmitClosing(u32 w0, u32 w1);
