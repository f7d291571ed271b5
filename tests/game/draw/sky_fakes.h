// The sky's two draws of a view's set-up as recording fakes, for the view
// tests (each test file includes this once).
#pragma once

#include "game/core/types.h"
#include "tests/support/call_watch.h"

ZP2_FAKE(void, func_800AAEFC,
         (s32 band, s32 alpha, u32 viewport, u32 view, s32 red, s32 green, s32 blue, s32 whiteness, s32 flag, f32 fov),
         (band, alpha, viewport, view, red, green, blue, whiteness, flag, fov))
ZP2_FAKE(void, func_800AAFD0,
         (s32 layer, s32 alpha, u32 view, s32 red, s32 green, s32 blue, s32 whiteness, s32 flag, f32 fov),
         (layer, alpha, view, red, green, blue, whiteness, flag, fov))
