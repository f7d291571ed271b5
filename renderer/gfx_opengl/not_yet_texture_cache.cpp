// Until the interpreter's texture cache exists there is nothing to empty.
#include "renderer/gfx_opengl/gfx_opengl.h"

extern "C" __attribute__((weak)) void gfx_texture_cache_clear(void) {}
