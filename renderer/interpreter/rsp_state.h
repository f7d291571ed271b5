// The geometry stage's records: the RSP state the interpreter keeps, the game's
// vertex and light records in game memory, and the copies frame interpolation
// records and replays.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "portkit/fast/gfx_types.h"
#include "renderer/zp2_hooks.h"

namespace Fast {

constexpr int kMaxLights = 32;      // directional or point lights, the ambient one besides
constexpr int kMaxVertices = 64;    // loaded by G_VTX
constexpr int kMatrixStackSize = 11;

// Geometry mode bits (F3DEX2 values).
enum : uint32_t {
    G_ZBUFFER = 0x1,
    G_SHADE = 0x4,
    G_CULL_FRONT = 0x200,
    G_CULL_BACK = 0x400,
    G_FOG = 0x10000,
    G_LIGHTING = 0x20000,
    G_TEXTURE_GEN = 0x40000,
    G_TEXTURE_GEN_LINEAR = 0x80000,
    G_LIGHTING_POSITIONAL = 0x400000,
};

// Clip code bits of a loaded vertex; there is no near plane.
enum : uint8_t {
    CLIP_NEGX = 0x01,
    CLIP_POSX = 0x02,
    CLIP_NEGY = 0x04,
    CLIP_POSY = 0x08,
    CLIP_FAR = 0x20,
};

// The game's vertex in game memory, in host order.
struct F3DVtx {
    int16_t ob[3];
    uint16_t flag;
    int16_t tc[2];  // s10.5
    uint8_t cn[4];  // colour, or the signed normal, and alpha
};
static_assert(sizeof(F3DVtx) == 16);

// A directional light or look-at direction; a point light keeps kc in pad1 and kl in pad2.
struct F3DLight_t {
    uint8_t col[3];
    uint8_t pad1;
    uint8_t colc[3];
    uint8_t pad2;
    int8_t dir[3];
    uint8_t pad3;
};
static_assert(sizeof(F3DLight_t) == 12);

struct F3DPointLight_t {
    uint8_t col[3];
    uint8_t kc;
    uint8_t colc[3];
    uint8_t kl;
    int16_t pos[3];
    uint8_t kq;
    uint8_t pad;
};
static_assert(sizeof(F3DPointLight_t) == 16);

// One 16-byte light slot of the RSP state.
union F3DLight {
    F3DLight_t l;
    F3DPointLight_t p;
};
static_assert(sizeof(F3DLight) == 16);

// The viewport record of G_MOVEMEM.
struct F3DVp_t {
    int16_t vscale[4];
    int16_t vtrans[4];
};
static_assert(sizeof(F3DVp_t) == 16);

// The S2DEX background and sprite records, read in host memory as they are;
// the fields after these are not read.
struct F3DuObjBg {
    uint16_t imageX;  // 10.5
    uint16_t imageW;  // 10.2
    int16_t frameX;   // 10.2
    uint16_t frameW;  // 10.2
    uint16_t imageY;  // 10.5
    uint16_t imageH;  // 10.2
    int16_t frameY;   // 10.2
    uint16_t frameH;  // 10.2
    const void* imagePtr;
    uint16_t imageLoad;
    uint8_t imageFmt;
    uint8_t imageSiz;
    uint16_t imagePal;
    uint16_t imageFlip;
};
struct F3DuObjSprite {
    int16_t objX;     // 10.2
    uint16_t scaleW;  // 5.10
    uint16_t imageW;  // 10.5
    uint16_t paddingX;
    int16_t objY;     // 10.2
    uint16_t scaleH;  // 5.10
    uint16_t imageH;  // 10.5
};

struct LoadedVertex {
    float x, y, z, w;  // clip space
    float u, v;        // 1/32 texel
    struct {
        uint8_t r, g, b, a;  // a holds the fog factor when fog is on
    } color;
    uint8_t clip_rej;
};

struct RspState {
    float modelview_matrix_stack[kMatrixStackSize][4][4];
    uint8_t modelview_matrix_stack_size = 1;  // the top is entry size-1, or entry 0 when empty
    float MP_matrix[4][4];
    float P_matrix[4][4];
    F3DLight_t lookat[2];
    F3DLight current_lights[kMaxLights + 1];
    float current_lights_coeffs[kMaxLights][3];
    float current_lookat_coeffs[2][3];
    uint8_t current_num_lights = 2;  // 1 to 33, the ambient light included
    bool lights_changed = true;
    uint32_t geometry_mode;
    int16_t fog_mul = 0;
    int16_t fog_offset = 0;
    uint32_t extra_geometry_mode;
    struct {
        uint16_t s, t;
    } texture_scaling_factor;
    LoadedVertex loaded_vertices[kMaxVertices + 4];  // 64 to 67 are the rectangles'
};

// The top of the model-view stack; popped to empty, the last matrix popped stays the top.
inline float (*ModelViewTop(RspState& rsp))[4] {
    const uint8_t depth = rsp.modelview_matrix_stack_size;
    return rsp.modelview_matrix_stack[depth ? depth - 1 : 0];
}

// One G_VTX of a recorded frame: where its vertices start in the pool, and how many.
struct Zp2VtxLoad {
    uint64_t first;
    uint64_t count;
};

// The recorded frames, one per slot, and the replay cursors (the run resets them).
extern std::vector<MtxF> sZp2MtxCopiesSlot[2];
extern std::vector<F3DVtx> sZp2VtxPoolSlot[2];
extern std::vector<Zp2VtxLoad> sZp2VtxLoadsSlot[2];
extern uint64_t sZp2MtxNext;
extern uint64_t sZp2VtxNext;
// The slot a record or replay run uses; anything but 1 is slot 0.
inline int RecordSlot() { return gZp2Slot == 1 ? 1 : 0; }

// Open while a display-list dump is written; null otherwise.
extern FILE* g_zp2_mtx_log;

// The size the game picture is rendered at, and the N64 screen's.
struct Zp2Dimensions {
    uint32_t width = 320;
    uint32_t height = 240;
    float aspect = 4.0f / 3.0f;
    float resolution_multiplier = 1.0f;
};
struct Zp2NativeDimensions {
    uint32_t width = 320;
    uint32_t height = 240;
};

// An off-screen framebuffer the kit's commands draw into.
struct Zp2FrameBuffer {
    uint32_t requested_width = 0, requested_height = 0;
    uint32_t current_width = 0, current_height = 0;
    uint32_t native_width = 0, native_height = 0;
    bool resize = false;  // follows the window's size
    bool filter = false;
};

// result = a x b.
void MatrixMul(float result[4][4], const float a[4][4], const float b[4][4]);
// result[j] = vector . row j of m, over the first three columns.
void TransposedMatrixMul(float result[3], const float vector[3], const float m[4][4]);
void NormalizeVector(float v[3]);

}  // namespace Fast

// Set by viewport loads when the last viewport mirrored x.
extern bool g_zp2_vp_flip_x;

extern "C" {
// Under ZP2_AUDIT: reports memory used as vertices (0), a matrix (1), a display
// list (2), a texture (3) or a palette (4) that the ROM fill converted as
// something else. cmdN64 is the N64 address of the command, or 0.
void zp2_audit_use(uint32_t use, const void* address, uint32_t size, uint32_t cmdN64);
// Keeps the first note per use and address.
void zp2_audit_note(uint32_t use, const void* address, uint32_t cmdN64, const char* text);
}
