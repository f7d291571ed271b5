// The programs are written here rather than expanded from a template file.
// The formulas the back end's callers leave open are these:
// - random(v): fract(sin(dot(sin(v), (12.9898, 78.233, 37.719))) * 143758.5453),
//   taken to -1..1; the noise item scales gl_FragCoord by noise_scale and
//   varies with frame_count;
// - after each cycle the result is clamped to 0..1;
// - texture edge: alpha above 0.19 becomes 1, anything else is discarded;
//   alpha threshold: alpha below 8/256 is discarded;
// - fog mixes the colour towards aFog.rgb by aFog.a; grayscale mixes it
//   towards aGrayscaleColor.rgb times the mean of r, g, b by its alpha;
// - noise (dithered alpha): alpha is multiplied by round(clamp(random + alpha,
//   0, 1)), so each fragment's alpha becomes 0 or stays;
// - a mask mixes the texel towards the blend texture (or 0) by the mask's alpha;
// - clamp emulation limits s to 0.5 / width .. the clamp extent (t likewise);
// - three-point filtering: the N64's triangle of the three nearest texels;
// - picture depth d and black b: c' = c (1 - (d - 1)(1 - c)), then
//   max(c' - b, 0) / (1 - b); d = 1 and b = 0 give c exactly;
// - sRGB: the standard piecewise encoding of the linear result;
// - primitive depth: gl_FragDepth = prim_depth.
// Invisible programs are drawn with colour writes off by the back end.
#include "renderer/gfx_opengl/program_text.h"

#include "renderer/interpreter/combiner.h"

namespace Fast {

namespace {

const char* const kST[2] = {"S", "T"};

std::string N(int n) { return std::to_string(n); }

std::string InputType(const CCFeatures& f) { return f.opt_alpha ? "vec4" : "vec3"; }

// One declaration per interpolated value, as "attribute"/"varying" pairs in
// the vertex program and "varying" in the fragment program.
template <typename Each>
void ForEachValue(const CCFeatures& f, Each each) {
    for (int t = 0; t < 2; t++) {
        if (!f.used_textures[t]) continue;
        each("vec2", "TexCoord" + N(t), 2);
        for (int st = 0; st < 2; st++)
            if (f.clamp[t][st]) each("float", std::string("TexClamp") + kST[st] + N(t), 1);
    }
    if (f.opt_fog) each("vec4", "Fog", 4);
    if (f.opt_grayscale) each("vec4", "GrayscaleColor", 4);
    for (int i = 1; i <= f.num_inputs; i++) each(InputType(f), "Input" + N(i), f.opt_alpha ? 4 : 3);
}

std::string VertexText(const CCFeatures& f, int& floats) {
    std::string decl = "#version 110\nattribute vec4 aVtxPos;\n", body;
    floats = 4;
    ForEachValue(f, [&](const std::string& type, const std::string& name, int size) {
        decl += "attribute " + type + " a" + name + ";\nvarying " + type + " v" + name + ";\n";
        body += "    v" + name + " = a" + name + ";\n";
        floats += size;
    });
    return decl + "void main() {\n" + body + "    gl_Position = aVtxPos;\n}\n";
}

const char* const kFragmentHelpers = R"(uniform int frame_count;
uniform float noise_scale;
uniform float picture_depth;
uniform float picture_black;
uniform float prim_depth;
uniform int texture_width[2];
uniform int texture_height[2];
uniform int texture_filtering[2];

float random(in vec3 value) {
    float r = dot(sin(value), vec3(12.9898, 78.233, 37.719));
    return fract(sin(r) * 143758.5453) * 2.0 - 1.0;
}

vec4 ThreePoint(in sampler2D tex, in vec2 uv, in vec2 size) {
    vec2 offset = fract(uv * size - vec2(0.5));
    offset -= step(1.0, offset.x + offset.y);
    vec4 c0 = texture2D(tex, uv - offset / size);
    vec4 c1 = texture2D(tex, uv - vec2(offset.x - sign(offset.x), offset.y) / size);
    vec4 c2 = texture2D(tex, uv - vec2(offset.x, offset.y - sign(offset.y)) / size);
    return c0 + abs(offset.x) * (c1 - c0) + abs(offset.y) * (c2 - c0);
}
)";

std::string SampleText(const CCFeatures& f, int t, bool threePoint) {
    const std::string n = N(t), uv = "vTexCoordAdj" + n;
    std::string s = "    vec2 " + uv + " = vTexCoord" + n + ";\n";
    const char* sizes[2] = {"texture_width", "texture_height"};
    for (int st = 0; st < 2; st++)
        if (f.clamp[t][st])
            s += "    " + uv + "." + (st ? "t" : "s") + " = clamp(" + uv + "." + (st ? "t" : "s") + ", 0.5 / float(" +
                 sizes[st] + "[" + n + "]), vTexClamp" + kST[st] + n + ");\n";
    const std::string plain = "texture2D(uTex" + n + ", " + uv + ")";
    if (threePoint)
        s += "    vec4 texVal" + n + " = texture_filtering[" + n + "] == 0 ? ThreePoint(uTex" + n + ", " + uv +
             ", vec2(float(texture_width[" + n + "]), float(texture_height[" + n + "]))) : " + plain + ";\n";
    else
        s += "    vec4 texVal" + n + " = " + plain + ";\n";
    if (f.used_masks[t]) {
        const std::string blend = f.used_blend[t] ? "texture2D(uTexBlend" + n + ", " + uv + ")" : "vec4(0.0)";
        s += "    texVal" + n + " = mix(texVal" + n + ", " + blend + ", texture2D(uTexMask" + n + ", " + uv + ").a);\n";
    }
    return s;
}

std::string CycleText(const CCFeatures& f, int c) {
    const bool first = c == 0;
    auto formula = [&](int row, bool withAlpha, bool onlyAlpha, bool inputsHaveAlpha) {
        return append_formula(f.c[c], f.do_single[c][row], f.do_multiply[c][row], f.do_mix[c][row], withAlpha,
                              onlyAlpha, inputsHaveAlpha, first);
    };
    std::string s = "    texel = ";
    if (!f.opt_alpha) s += "vec4(" + formula(0, false, false, false) + ", 1.0)";
    else if (f.color_alpha_same[c]) s += formula(0, true, false, true);
    else s += "vec4(" + formula(0, false, false, true) + ", " + formula(1, true, true, true) + ")";
    return s + ";\n    texel = clamp(texel, 0.0, 1.0);\n";
}

std::string FragmentText(const CCFeatures& f, FilteringMode filter, bool srgb) {
    std::string s = "#version 130\n";
    ForEachValue(f, [&](const std::string& type, const std::string& name, int) {
        s += "varying " + type + " v" + name + ";\n";
    });
    for (int t = 0; t < 2; t++) {
        if (f.used_textures[t]) s += "uniform sampler2D uTex" + N(t) + ";\n";
        if (f.used_masks[t]) s += "uniform sampler2D uTexMask" + N(t) + ";\n";
        if (f.used_blend[t]) s += "uniform sampler2D uTexBlend" + N(t) + ";\n";
    }
    s += kFragmentHelpers;
    s += "\nvoid main() {\n";
    for (int t = 0; t < 2; t++)
        s += f.used_textures[t] ? SampleText(f, t, filter == FILTER_THREE_POINT)
                                : "    vec4 texVal" + N(t) + " = vec4(0.0);\n";
    s += "    vec4 texel = vec4(0.0);\n";
    s += CycleText(f, 0);
    if (f.opt_2cyc) s += CycleText(f, 1);
    if (f.opt_texture_edge && f.opt_alpha) s += "    if (texel.a > 0.19) texel.a = 1.0; else discard;\n";
    if (f.opt_alpha_threshold) s += "    if (texel.a < 8.0 / 256.0) discard;\n";
    if (f.opt_fog) s += "    texel.rgb = mix(texel.rgb, vFog.rgb, vFog.a);\n";
    if (f.opt_grayscale)
        s += "    texel.rgb = mix(texel.rgb, vGrayscaleColor.rgb * ((texel.r + texel.g + texel.b) / 3.0), "
             "vGrayscaleColor.a);\n";
    if (f.opt_noise)
        s += "    texel.a *= floor(clamp(random(vec3(floor(gl_FragCoord.xy * noise_scale), float(frame_count))) + "
             "texel.a, 0.0, 1.0) + 0.5);\n";
    s += "    texel.rgb *= 1.0 - (picture_depth - 1.0) * (1.0 - texel.rgb);\n"
         "    texel.rgb = max(texel.rgb - picture_black, 0.0) / (1.0 - picture_black);\n";
    if (srgb)
        s += "    texel.rgb = mix(texel.rgb * 12.92, 1.055 * pow(texel.rgb, vec3(1.0 / 2.4)) - 0.055, "
             "step(0.0031308, texel.rgb));\n";
    s += std::string("    gl_FragColor = vec4(texel.rgb, ") + (f.opt_alpha ? "texel.a" : "1.0") + ");\n";
    if (f.opt_prim_depth) s += "    gl_FragDepth = prim_depth;\n";
    return s + "}\n";
}

}  // namespace

ProgramText GenerateProgramText(const CCFeatures& features, FilteringMode filter, bool srgb) {
    ProgramText text;
    text.vertex = VertexText(features, text.floatsPerVertex);
    text.fragment = FragmentText(features, filter, srgb);
    return text;
}

}  // namespace Fast
