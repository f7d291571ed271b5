// The OpenGL back end's state that triangle submission writes, for tests that
// link the interpreter without the back end.
bool g_zp2_decal_prim = false;
