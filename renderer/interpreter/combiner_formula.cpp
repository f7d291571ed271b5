// The combiner formula as fragment-program text, for the program template.
#include "renderer/interpreter/combiner.h"

namespace Fast {

namespace {

constexpr const char* kNoise = "((random(vec3(floor(gl_FragCoord.xy * noise_scale), float(frame_count))) + 1.0) / 2.0)";

// A scalar as a colour: vec3(x, x, x) or vec4(x, x, x, x).
std::string Splat(const std::string& x, bool withAlpha) {
    std::string s = withAlpha ? "vec4(" : "vec3(";
    for (int i = 0; i < (withAlpha ? 4 : 3); i++) s += (i ? ", " : "") + x;
    return s + ")";
}

// A colour value: whole with alpha, else its rgb.
std::string Colour(const std::string& v, bool onlyAlpha, bool withAlpha) {
    if (onlyAlpha) return v + ".a";
    return withAlpha ? v : v + ".rgb";
}

// An alpha used as a colour.
std::string AlphaAsColour(const std::string& v, bool onlyAlpha, bool withAlpha, bool single) {
    if (onlyAlpha || single) return v + ".a";
    return Splat(v + ".a", withAlpha);
}

}  // namespace

std::string shader_item_to_str(int item, bool withAlpha, bool onlyAlpha, bool inputsHaveAlpha, bool firstCycle,
                               bool single) {
    // In the second cycle the texel the mode calls 0 is the other texture.
    const char* tex0 = firstCycle ? "texVal0" : "texVal1";
    const char* tex1 = firstCycle ? "texVal1" : "texVal0";
    switch (item) {
        case SHADER_0: return onlyAlpha ? "0.0" : Splat("0.0", withAlpha);
        case SHADER_1: return onlyAlpha ? "1.0" : Splat("1.0", withAlpha);
        case SHADER_TEXEL0: return Colour(tex0, onlyAlpha, withAlpha);
        case SHADER_TEXEL1: return Colour(tex1, onlyAlpha, withAlpha);
        case SHADER_TEXEL0A: return AlphaAsColour(tex0, onlyAlpha, withAlpha, single);
        case SHADER_TEXEL1A: return AlphaAsColour(tex1, onlyAlpha, withAlpha, single);
        case SHADER_COMBINED: return Colour("texel", onlyAlpha, withAlpha);
        case SHADER_COMBINED_ALPHA: return AlphaAsColour("texel", onlyAlpha, withAlpha, single);
        case SHADER_NOISE: return onlyAlpha ? kNoise : Splat(kNoise, withAlpha);
        default:
            if (item >= SHADER_INPUT_1 && item <= SHADER_INPUT_7) {
                const std::string v = "vInput" + std::to_string(item);
                if (onlyAlpha) return v + ".a";
                // Inputs carry an alpha only when the options ask for one.
                return withAlpha || !inputsHaveAlpha ? v : v + ".rgb";
            }
            return "";
    }
}

std::string append_formula(const int c[2][4], bool doSingle, bool doMultiply, bool doMix, bool withAlpha,
                           bool onlyAlpha, bool inputsHaveAlpha, bool firstCycle) {
    const int* s = c[onlyAlpha ? 1 : 0];
    auto item = [&](int slot, bool single) {
        return shader_item_to_str(s[slot], withAlpha, onlyAlpha, inputsHaveAlpha, firstCycle, single);
    };
    if (doSingle) return item(3, false);
    if (doMultiply) return item(0, false) + " * " + item(2, true);
    if (doMix) return "mix(" + item(1, false) + ", " + item(0, false) + ", " + item(2, true) + ")";
    return "(" + item(0, false) + " - " + item(1, false) + ") * " + item(2, true) + " + " + item(3, false);
}

}  // namespace Fast
