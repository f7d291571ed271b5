// The game's matrix library. Float matrices are 4 x 4, row-major, used with
// row vectors (translation in row 3). A fixed-point matrix is 64 bytes of
// 16.16 values in game memory: integer halves in words 0 to 7, fraction halves
// in words 8 to 15, two elements a word.
//
// Every routine that writes a fixed-point matrix (or a look-at lighting
// record) tags it for frame interpolation with its own return address, so the
// call site in the game is the key; none of them may be inlined or call
// another of them.
#pragma once

#include <cstdint>

extern "C" {
// Float routines.
void func_8007A910(float mf[4][4], const void* m);  // fixed to float
void func_8007AC98(float* x, float* y, float* z);   // normalise in place
void func_8007A9C8(float mf[4][4], float x, float y, float z, float* ox, float* oy, float* oz);
void func_8007ABD8(const void* m, float x, float y, float z, float* ox, float* oy, float* oz);
void func_8007B178(float mf[4][4], float degrees, float x, float y, float z);  // axis-angle
void func_8007B878(float mf[4][4], float roll, float pitch, float heading, float scale, float x, float y, float z);

// Fixed-point builders; each tags what it wrote.
void func_8007A758(float mf[4][4], void* m);  // float to fixed
void func_8007A8E0(void* m);                  // identity
void func_8007AC38(const void* a, const void* b, void* out);  // a x b
void func_8007AE7C(void* m, float l, float r, float b, float t, float n, float f, float scale);
// Widened to the window when wide perspective is on. norm, when given,
// receives the 16-bit depth normalisation.
void func_8007B118(void* m, uint16_t* norm, float fovy, float aspect, float n, float f, float scale);
void func_8007A210(void* m, float ex, float ey, float ez, float tx, float ty, float tz, float ux, float uy, float uz);
// Also fills the 32-byte look-at lighting record.
void func_8007A6D8(void* m, void* lookat, float ex, float ey, float ez, float tx, float ty, float tz, float ux,
                   float uy, float uz);
void func_8007B30C(void* m, float degrees, float x, float y, float z);
void func_8007B4B4(void* m, float roll, float pitch, float heading);
void func_8007B55C(void* m, float x, float y, float z);  // scale
void func_8007B820(void* m, float x, float y, float z);  // translation
void func_8007BA28(void* m, float roll, float pitch, float heading, float scale, float x, float y, float z);

// Widescreen helpers for game code.
float zp2_wide_factor();
// How far HUD elements move out to the edges, in the game's 320-pixel space.
int zp2_hud_edge();
// box: x, y, width (signed 32-bit words); edges: left and right offsets.
void zp2_hud_box_to_edges(const int32_t* box, int32_t* edges);
// The draw distance lengthened by the "gZp2.DrawDistance" setting.
int zp2_draw_far(int distance);
}

// Float to signed 32-bit with one rule for NaN and values outside the range:
// 0x80000000, what the console's and x86's conversions give. A plain cast of
// those is undefined in C++.
inline int32_t Zp2FloatToS32(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return int32_t(v);
}

// The two conversions on their own, for code that keeps float matrices.
void Zp2MtxF2L(const float mf[4][4], uint32_t out[16]);
void Zp2MtxL2F(const uint32_t in[16], float mf[4][4]);
