// A combiner key into its shader identifier and input table.
#include "renderer/interpreter/combiner.h"

#include <cassert>
#include <cstdio>

namespace Fast {

namespace {

// Colour source codes that matter here; the rest are read as numbers.
constexpr int kCombined = 0;
constexpr int kTexel0 = 1;
constexpr int kTexel1 = 2;
constexpr int kOne = 6;
constexpr int kCombinedAlpha = 7;  // noise in slot a, K4 in slot b
constexpr int kTexel0Alpha = 8;
constexpr int kTexel1Alpha = 9;
constexpr int kK5 = 15;
constexpr int kZero = 31;
// Input sources that live only in one slot.
constexpr int kKeyCentre = 20;
constexpr int kKeyScale = 21;
constexpr int kK4 = 22;
constexpr int kK5Input = 23;
// Alpha codes.
constexpr int kAlphaCombined = 0;  // LOD fraction in slot c
constexpr int kAlphaZero = 7;
constexpr int kLodFraction = 13;

// The order of the slots in (A - B) * C + D, used to index both halves of a cycle.
enum Slot { A, B, C, D };

struct Cycle {
    int colour[4];
    int alpha[4];
};

// A cycle takes 28 bits: 16 of colour (4, 4, 5 and 3 for A to D), then 12 of alpha (3 each). The
// second cycle therefore starts at bit 28, and the masks drop the four bits of its neighbour that
// the 32-bit cast lets through.
Cycle Decode(uint64_t mode, int cycle) {
    const uint32_t w = uint32_t(mode >> (28 * cycle));
    return {{int(w & 0xF), int((w >> 4) & 0xF), int((w >> 8) & 0x1F), int((w >> 13) & 7)},
            {int((w >> 16) & 7), int((w >> 19) & 7), int((w >> 22) & 7), int((w >> 25) & 7)}};
}

// Gives each way of writing zero a single code, so that later steps compare plain numbers. A and B
// must be folded first: codes 9 and 12 differ, yet both read as zero, and only after folding does
// A == B show that the product vanishes. A vanished product clears A, B and C together, so its
// sources take no input number and mark no texture.
void Normalise(Cycle& c) {
    int* col = c.colour;
    if (col[A] >= 8) col[A] = kZero;
    if (col[B] >= 8) col[B] = kZero;
    if (col[A] == col[B] || col[C] >= 16) col[A] = col[B] = col[C] = kZero;
    if (col[D] == 7) col[D] = kZero;
    int* al = c.alpha;
    if (al[A] == al[B] || al[C] == kAlphaZero) al[A] = al[B] = al[C] = kAlphaZero;
}

// Numbers the inputs of one half: the same source always gets the same number.
class Inputs {
public:
    // Holds a reference to a row of the combiner, so each new number is recorded there at once and
    // the combiner must outlive this object.
    explicit Inputs(uint8_t (&row)[kMaxCombinerInputs]) : mRow(row) {}
    int Number(int source) {
        for (int n = 0; n < mCount; n++)
            if (mRow[n] == source) return n + 1;
        // A cycle has four slots and a second cycle that reads the first gives
        // one of them to the combined value, so seven always suffice.
        assert(mCount < kMaxCombinerInputs);
        // With assertions compiled out, an eighth source reads as zero instead of writing past the
        // row.
        if (mCount == kMaxCombinerInputs) return SHADER_0;
        mRow[mCount++] = uint8_t(source);
        return mCount;
    }

private:
    uint8_t (&mRow)[kMaxCombinerInputs];
    int mCount = 0;
};

// Turns source codes into shader items and, as a side effect, records in the combiner which
// textures and inputs they need. Colour and alpha number their inputs separately, so input 1 may
// take its rgb from one source and its alpha from another.
class Translation {
public:
    explicit Translation(ColorCombiner* comb)
        : mComb(comb), mColour(comb->shader_input_mapping[0]), mAlpha(comb->shader_input_mapping[1]) {}

    // The same code names different sources in different slots, and Inputs tells sources apart by
    // number alone, so the slot-bound ones are renamed before the switch. Code 6, for example,
    // becomes 20 in slot B and 21 in slot C, but stays the constant one in slots A and D.
    int ColourItem(int code, int cycle, int slot) {
        if (slot == B && code == kOne) code = kKeyCentre;
        if (slot == B && code == kCombinedAlpha) code = kK4;
        if (slot == C && code == kOne) code = kKeyScale;
        if (slot == C && code == kK5) code = kK5Input;
        switch (code) {
            case kCombined: return SHADER_COMBINED;
            case kTexel0: Texture(0, cycle); return SHADER_TEXEL0;
            case kTexel1: Texture(1, cycle); return SHADER_TEXEL1;
            case kTexel0Alpha: Texture(0, cycle); return SHADER_TEXEL0A;
            case kTexel1Alpha: Texture(1, cycle); return SHADER_TEXEL1A;
            case kOne: return SHADER_1;
            case kZero: return SHADER_0;
            case kCombinedAlpha:
                if (slot == A) return SHADER_NOISE;
                if (slot == C && cycle == 1) {
                    mComb->needs_alpha = true;
                    return SHADER_COMBINED_ALPHA;
                }
                // Left here is slot C of the first cycle, which has no earlier alpha to read.
                return SHADER_0;
            case 3: case 4: case 5: case 10: case 11: case 12: case 13: case 14:
            case kKeyCentre: case kKeyScale: case kK4: case kK5Input:
                return mColour.Number(code);
            default:
                std::fprintf(stderr, "Unsupported ccmux: %d\n", code);
                return SHADER_0;
        }
    }

    int AlphaItem(int code, int cycle, int slot) {
        switch (code) {
            // The LOD fraction is recorded as 13 rather than as its own code 0, because 0 in the
            // mapping row means no source.
            case kAlphaCombined: return slot == C ? mAlpha.Number(kLodFraction) : SHADER_COMBINED;
            case kTexel0: Texture(0, cycle); return SHADER_TEXEL0;
            case kTexel1: Texture(1, cycle); return SHADER_TEXEL1;
            case 3: case 4: case 5: return mAlpha.Number(code);
            case 6: return slot == C ? mAlpha.Number(code) : SHADER_1;
            default: return SHADER_0;
        }
    }

private:
    // The second cycle's texel 0 is the texture the first cycle calls texel 1.
    void Texture(int t, int cycle) { mComb->used_textures[t ^ cycle] = true; }

    ColorCombiner* mComb;
    Inputs mColour;
    Inputs mAlpha;
};

}  // namespace

// Works in a fixed order: decode, simplify, drop what is not read, and only then number the
// inputs, so that dropped sources use up no numbers. One-cycle example: colour codes 1, 15, 4, 7
// are normalised to 1, 31, 4, 31 and become items 8, 0, 1, 0, which pack to 0x0108, with source 4
// recorded for colour input 1.
void GenerateCC(ColorCombiner* comb, const ColorCombinerKey& key) {
    const bool twoCycles = (key.options & SHADER_OPT_2CYC) != 0;
    Cycle cycles[2] = {Decode(key.combine_mode, 0), Decode(key.combine_mode, 1)};
    Normalise(cycles[0]);
    Normalise(cycles[1]);

    if (!twoCycles) {
        // The second cycle is never read (its items stay 0). One cycle reads a
        // single texture, whichever name the mode gives it.
        for (int& code : cycles[0].colour) {
            if (code == kTexel1) code = kTexel0;
            if (code == kTexel1Alpha) code = kTexel0Alpha;
        }
        for (int& code : cycles[0].alpha)
            if (code == kTexel1) code = kTexel0;
    } else {
        const int* col = cycles[1].colour;
        const int* al = cycles[1].alpha;
        // If no colour slot of the second cycle reads the first cycle's colour, that half is
        // zeroed so it claims no inputs or textures.
        if (col[A] != kCombined && col[B] != kCombined && col[C] != kCombined && col[D] != kCombined)
            for (int& code : cycles[0].colour) code = kZero;
        // The first cycle's alpha can also be read by the second cycle's colour multiplier, hence
        // the test on the colour slot. Alpha slot C is left out because code 0 there is the LOD
        // fraction, not the combined alpha.
        if (al[A] != kAlphaCombined && al[B] != kAlphaCombined && al[D] != kAlphaCombined && col[C] != kCombinedAlpha)
            for (int& code : cycles[0].alpha) code = kAlphaZero;
    }

    const int used = twoCycles ? 2 : 1;
    Translation t(comb);
    uint64_t items = 0;
    // The item is widened before the shift because the second cycle starts at bit 32; its colour
    // slot C, for example, lands at bit 40.
    for (int i = 0; i < used; i++)
        for (int j = 0; j < 4; j++) items |= uint64_t(t.ColourItem(cycles[i].colour[j], i, j)) << (32 * i + 4 * j);
    for (int i = 0; i < used; i++)
        for (int j = 0; j < 4; j++) items |= uint64_t(t.AlphaItem(cycles[i].alpha[j], i, j)) << (16 + 32 * i + 4 * j);
    comb->shader_id0 = items;
    comb->shader_id1 = key.options;
}

// Names go by number alone, whatever the slot. Codes from 16 up, including the renumbered 20 to
// 23, print as zero.
const char* CCMUXtoStr(uint32_t code) {
    static const char* const kNames[16] = {
        "G_CCMUX_COMBINED",       "G_CCMUX_TEXEL0",        "G_CCMUX_TEXEL1",         "G_CCMUX_PRIMITIVE",
        "G_CCMUX_SHADE",          "G_CCMUX_ENVIRONMENT",   "G_CCMUX_1",              "G_CCMUX_COMBINED_ALPHA",
        "G_CCMUX_TEXEL0_ALPHA",   "G_CCMUX_TEXEL1_ALPHA",  "G_CCMUX_PRIMITIVE_ALPHA", "G_CCMUX_SHADE_ALPHA",
        "G_CCMUX_ENV_ALPHA",      "G_CCMUX_LOD_FRACTION",  "G_CCMUX_PRIM_LOD_FRAC",  "G_CCMUX_K5",
    };
    return code < 16 ? kNames[code] : "G_CCMUX_0";
}

// Looks only at the low three bits, which keeps the index inside the table.
const char* ACMUXtoStr(uint32_t code) {
    static const char* const kNames[8] = {
        "G_ACMUX_COMBINED or G_ACMUX_LOD_FRACTION", "G_ACMUX_TEXEL0",      "G_ACMUX_TEXEL1",
        "G_ACMUX_PRIMITIVE",                        "G_ACMUX_SHADE",       "G_ACMUX_ENVIRONMENT",
        "G_ACMUX_1 or G_ACMUX_PRIM_LOD_FRAC",       "G_ACMUX_0",
    };
    return kNames[code & 7];
}

}  // namespace Fast
