// The tick the shot step carried over from the last frame (0 or 1). A port
// global, not game memory: it lives across races. Tests set it directly.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
extern int32_t zp2_shot_lead;
#ifdef __cplusplus
}
#endif
