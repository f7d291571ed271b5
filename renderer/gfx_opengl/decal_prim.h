// The one piece of back-end state triangle submission sets directly; kept
// apart so the interpreter need not see the OpenGL back end's class.
#pragma once

extern "C" {
// Set by triangle submission while the z mode is decal and the depth source
// is the primitive depth; such decals draw in one pass with an equal test.
extern bool g_zp2_decal_prim;
}
