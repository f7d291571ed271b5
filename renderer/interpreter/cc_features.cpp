/*
 * Unpacks the two 64-bit words of a combiner key into plain fields. The sixteen 4-bit items of the
 * first word are split out before anything else, because the texture, input and formula flags are
 * worked out from them. Mask and blend bits count only for a texture that some item reads. The
 * result goes entirely into the caller's struct, and no state is kept between calls.
 */
#include "renderer/interpreter/cc_features.h"

#include <algorithm>

namespace Fast {

void gfx_cc_get_features(uint64_t shader_id0, uint64_t shader_id1, CCFeatures* out) {
    auto opt = [shader_id1](uint64_t bit) { return (shader_id1 & bit) != 0; };
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            for (int k = 0; k < 4; k++) out->c[i][j][k] = int((shader_id0 >> (32 * i + 16 * j + 4 * k)) & 0xF);

    out->opt_alpha = opt(SHADER_OPT_ALPHA);
    out->opt_fog = opt(SHADER_OPT_FOG);
    out->opt_texture_edge = opt(SHADER_OPT_TEXTURE_EDGE);
    out->opt_noise = opt(SHADER_OPT_NOISE);
    out->opt_2cyc = opt(SHADER_OPT_2CYC);
    out->opt_alpha_threshold = opt(SHADER_OPT_ALPHA_THRESHOLD);
    out->opt_invisible = opt(SHADER_OPT_INVISIBLE);
    out->opt_grayscale = opt(SHADER_OPT_GRAYSCALE);
    out->opt_prim_depth = opt(SHADER_OPT_PRIM_DEPTH);

    out->used_textures[0] = out->used_textures[1] = false;
    out->num_inputs = 0;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            for (int k = 0; k < 4; k++) {
                const int item = out->c[i][j][k];
                if (item >= 8 && item <= 11) {
                    // Two cycles can hand either texture on to the other.
                    if (out->opt_2cyc) out->used_textures[0] = out->used_textures[1] = true;
                    else out->used_textures[item >= 10] = true;
                }
                // Input numbers are handed out from 1 without gaps, so the highest one seen is
                // also the count.
                if (item >= 1 && item <= 7) out->num_inputs = std::max(out->num_inputs, item);
            }

    for (int t = 0; t < 2; t++) {
        out->used_masks[t] = out->used_textures[t] && opt(SHADER_OPT_USE_MASK0 << t);
        out->used_blend[t] = out->used_textures[t] && opt(SHADER_OPT_BLEND0 << t);
        out->clamp[t][0] = opt(SHADER_OPT_TEXEL0_CLAMP_S << (2 * t));
        out->clamp[t][1] = opt(SHADER_OPT_TEXEL0_CLAMP_T << (2 * t));
    }

    for (int i = 0; i < 2; i++) {
        for (int j = 0; j < 2; j++) {
            const int* c = out->c[i][j];
            // Item 0 is the constant zero, so (a - b) * 0 + d is just d, (a - 0) * c + 0 is a * c,
            // and b equal to d makes a mix. Several flags may hold at once; append_formula tries
            // them in this order.
            out->do_single[i][j] = c[2] == 0;
            out->do_multiply[i][j] = c[1] == 0 && c[3] == 0;
            out->do_mix[i][j] = c[1] == c[3];
        }
        out->color_alpha_same[i] = ((shader_id0 >> (32 * i)) & 0xFFFF) == ((shader_id0 >> (32 * i + 16)) & 0xFFFF);
    }

    // The signed cast makes the shift copy bit 31 down, so an id of all ones comes out as -1.
    out->custom_shader_id = int32_t(uint32_t(shader_id1)) >> kShaderOptCustomShift;
}

}  // namespace Fast
