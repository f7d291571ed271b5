// The UI font (Roboto Medium) linked into the program; the bytes are made
// from the system's font package when the build is configured.
#pragma once

#include <cstddef>

extern const unsigned char zp2_ui_font[];
extern const size_t zp2_ui_font_size;
