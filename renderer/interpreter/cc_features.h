// The colour-combiner key a triangle is drawn with, and the features of a
// combiner that the shader templates and the depth cut-outs read.
#pragma once

#include <cstdint>

namespace Fast {

// Option bits of a combiner key; the clamp bits never enter a key and are
// added (x 256) only when a program or features are derived.
enum ShaderOpt : uint64_t {
    SHADER_OPT_ALPHA = 1ull << 0,
    SHADER_OPT_FOG = 1ull << 1,
    SHADER_OPT_TEXTURE_EDGE = 1ull << 2,
    SHADER_OPT_NOISE = 1ull << 3,
    SHADER_OPT_2CYC = 1ull << 4,
    SHADER_OPT_ALPHA_THRESHOLD = 1ull << 5,
    SHADER_OPT_INVISIBLE = 1ull << 6,
    SHADER_OPT_GRAYSCALE = 1ull << 7,
    SHADER_OPT_TEXEL0_CLAMP_S = 1ull << 8,
    SHADER_OPT_TEXEL0_CLAMP_T = 1ull << 9,
    SHADER_OPT_TEXEL1_CLAMP_S = 1ull << 10,
    SHADER_OPT_TEXEL1_CLAMP_T = 1ull << 11,
    SHADER_OPT_USE_MASK0 = 1ull << 12,
    SHADER_OPT_USE_MASK1 = 1ull << 13,
    SHADER_OPT_BLEND0 = 1ull << 14,
    SHADER_OPT_BLEND1 = 1ull << 15,
    SHADER_OPT_PRIM_DEPTH = 1ull << 16,
};
// The custom shader id sits above the options; all ones when none is pushed.
constexpr int kShaderOptCustomShift = 17;

struct ColorCombinerKey {
    uint64_t combine_mode = 0;
    uint64_t options = 0;
    bool operator==(const ColorCombinerKey&) const = default;
};

struct CCFeatures {
    int c[2][2][4];  // [cycle][0 colour, 1 alpha][a, b, c, d]
    bool opt_alpha;
    bool opt_fog;
    bool opt_texture_edge;
    bool opt_noise;
    bool opt_2cyc;
    bool opt_alpha_threshold;
    bool opt_invisible;
    bool opt_grayscale;
    bool opt_prim_depth;
    bool used_textures[2];
    bool used_masks[2];
    bool used_blend[2];
    bool clamp[2][2];  // [texture][0 S, 1 T]
    int num_inputs;
    bool do_single[2][2];
    bool do_multiply[2][2];
    bool do_mix[2][2];
    bool color_alpha_same[2];
    int custom_shader_id;  // -1: none
};

// shader_id0 is a combiner's shader identifier (4-bit items, cycle i row j
// slot k at bit 32i + 16j + 4k); shader_id1 its options with any clamp bits.
void gfx_cc_get_features(uint64_t shader_id0, uint64_t shader_id1, CCFeatures* out);

}  // namespace Fast
