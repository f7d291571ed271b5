// The colour combiner as the renderer draws it: each distinct combiner key is
// translated once into a shader identifier (which item each slot of each
// cycle reads, and which RDP colour feeds each interpolated input), pooled,
// and given one back-end program per combination of texture clamp bits.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "renderer/interpreter/cc_features.h"

namespace Fast {

class GfxRenderingAPI;
struct ShaderProgram;

// What a slot of the fragment program reads; the program template knows 0-14
// by these names.
enum ShaderItem : int {
    SHADER_0 = 0,
    SHADER_INPUT_1 = 1,
    SHADER_INPUT_2 = 2,
    SHADER_INPUT_3 = 3,
    SHADER_INPUT_4 = 4,
    SHADER_INPUT_5 = 5,
    SHADER_INPUT_6 = 6,
    SHADER_INPUT_7 = 7,
    SHADER_TEXEL0 = 8,
    SHADER_TEXEL0A = 9,
    SHADER_TEXEL1 = 10,
    SHADER_TEXEL1A = 11,
    SHADER_1 = 12,
    SHADER_COMBINED = 13,
    SHADER_NOISE = 14,
    SHADER_COMBINED_ALPHA = 15,  // the first cycle's alpha as a colour, second cycle only
};

constexpr int kMaxCombinerInputs = 7;

struct ColorCombiner {
    // 4-bit items: colour slot j of cycle i at bit 32i + 4j, alpha at 16 + 32i + 4j.
    uint64_t shader_id0 = 0;
    uint64_t shader_id1 = 0;  // the key's options
    bool used_textures[2] = {};
    // By clamp bits (bit 2t: texture t clamps S in the program, 2t + 1: T).
    ShaderProgram* prg[16] = {};
    // [0 colour, 1 alpha][input n - 1]: the source code feeding input n; 0 none.
    uint8_t shader_input_mapping[2][kMaxCombinerInputs] = {};
    // The second cycle's colour multiplier reads the first cycle's alpha.
    bool needs_alpha = false;
    // The features of the program for each clamp-bit set, worked out once.
    const CCFeatures& Features(uint32_t clampBits, uint64_t programOptions) {
        if (!have_features[clampBits]) {
            gfx_cc_get_features(shader_id0, programOptions, &features[clampBits]);
            have_features[clampBits] = true;
        }
        return features[clampBits];
    }
    bool have_features[16] = {};
    CCFeatures features[16] = {};
};

// Fills a zeroed combiner from the key's combine mode and options.
void GenerateCC(ColorCombiner* comb, const ColorCombinerKey& key);

// Source names for the graphics debugger.
const char* CCMUXtoStr(uint32_t code);
const char* ACMUXtoStr(uint32_t code);

// The text of (a - b) * c + d for one half of one cycle. c holds the cycle's
// items, row 0 colour and row 1 alpha; the flags are the combiner features.
std::string append_formula(const int c[2][4], bool doSingle, bool doMultiply, bool doMix, bool withAlpha,
                           bool onlyAlpha, bool inputsHaveAlpha, bool firstCycle);
// single: the item is the multiplier of a colour, where one component will do.
std::string shader_item_to_str(int item, bool withAlpha, bool onlyAlpha, bool inputsHaveAlpha, bool firstCycle,
                               bool single);

// The interpreter's combiners. Entries never move while the pool lives, so a
// caller may keep one across a draw; the pool is only ever emptied whole.
class ColorCombinerPool {
public:
    // The owner's back end and current program are read and written through
    // these references; flush draws the owner's pending triangles.
    ColorCombinerPool(GfxRenderingAPI* const& rapi, ShaderProgram*& currentProgram, std::function<void()> flush);
    ColorCombinerPool(const ColorCombinerPool&) = delete;
    ColorCombinerPool& operator=(const ColorCombinerPool&) = delete;

    ColorCombiner* LookupOrCreateColorCombiner(const ColorCombinerKey& key);
    ShaderProgram* LookupOrCreateShaderProgram(uint64_t items, uint64_t options);
    // The back end forgets its programs; combiners keep theirs.
    void ShaderCacheClear();
    // Every combiner, the current program, then the back end's programs.
    void Clear();
    size_t Size() const { return mPool.size(); }

private:
    struct KeyLess {
        bool operator()(const ColorCombinerKey& a, const ColorCombinerKey& b) const {
            return a.combine_mode != b.combine_mode ? a.combine_mode < b.combine_mode : a.options < b.options;
        }
    };
    GfxRenderingAPI* const& mRapi;
    ShaderProgram*& mCurrentProgram;
    std::function<void()> mFlush;
    std::map<ColorCombinerKey, ColorCombiner, KeyLess> mPool;
    std::map<ColorCombinerKey, ColorCombiner, KeyLess>::iterator mLast;
};

}  // namespace Fast
