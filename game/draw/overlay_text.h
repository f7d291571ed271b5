// What the race screen's overlays share: their text blocks in the frame's
// list, with glyph batching off.
#pragma once

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "zp2_data.h"

inline u32 OverlayList() { return GameWord(&D_80173CC0); }

inline void OverlayTextBegin() {
    func_80065224(OverlayList());
    func_80063F18(0);
}

inline void OverlayTextEnd() { func_80065274(OverlayList()); }
