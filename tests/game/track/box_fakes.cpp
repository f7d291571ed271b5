// The box rows' object tests take the box fields from the sound boxes' file,
// which also calls these; the model loads answer what a test sets.
#include "game/core/types.h"
#include "tests/support/call_watch.h"

ZP2_FAKE(u32, func_800ABE68, (u32 id), (id))
ZP2_FAKE(void, func_8005CD90, (u32 handle, s32 volume, s32 pan, s32 mix, f32 pitch), (handle, volume, pan, mix, pitch))
ZP2_FAKE(void, func_8005CE14, (u32 handle), (handle))
ZP2_FAKE(u32, func_8005CE68, (u32 handle, u32 a, u32 b, u32 c), (handle, a, b, c))
ZP2_FAKE(s32, func_8005D9BC, (u32 pitch, u32 volume, u32 pan, u32 mix, u32 view, u32 position, u32 motion),
         (pitch, volume, pan, mix, view, position, motion))
ZP2_FAKE(s32, func_8005E45C, (u32 volume, u32 mix, u32 point), (volume, mix, point))
