// The font: which glyph of which set draws a character at the current font
// and size, composites of a base and an accent, and a string's width.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/font.h"
#include "port/log/log.h"
#include "zp2_data.h"

namespace {

constexpr u32 kSpace = 32;
constexpr s32 kComposites = 59;

// The font's counts and offsets come from the ROM and the load leaves a table
// that runs past the file unrelocated, so every record is checked against the
// file before it is read.
bool InFile(u32 address, u64 bytes) {
    const u64 file = D_801823E8;
    return file != 0 && address >= file && address + bytes <= file + D_8004B654;
}

// Records hold words: a misaligned table is as broken as a missing one.
bool RecordsInFile(u32 address, u64 bytes) { return address % 4 == 0 && InFile(address, bytes); }

bool RangeUsable(u32 range) {
    if (!RecordsInFile(range, sizeof(TreeRange))) return false;
    const TreeRange& r = *GamePtr<const TreeRange>(range);
    return RecordsInFile(r.variants, u64(r.variantCount) * sizeof(TreeVariant));
}

bool SetInFile(const TreeVariant& set) { return RecordsInFile(set.glyphs, u64(set.glyphCount) * sizeof(TreeGlyph)); }

bool GlyphUsable(u32 glyph) {
    const TreeGlyph& g = *GamePtr<const TreeGlyph>(glyph);
    return InFile(g.data, u64(GlyphLine(g)) / 2 * GlyphHeight(g));
}

u32 Ranges(u32& count) {
    const u32 file = D_801823E8;
    count = 0;
    if (!RecordsInFile(file, sizeof(TreeHeader))) return 0;
    const TreeHeader& h = *GamePtr<const TreeHeader>(file);
    count = h.rangeCount;
    return h.ranges;
}

// Walks a newly loaded font once and says what of it lies outside the file.
void CheckFont() {
    static u32 sChecked = 0;
    if (D_801823E8 == sChecked) return;
    sChecked = D_801823E8;
    u32 n;
    const u32 ranges = Ranges(n);
    const char* bad = nullptr;
    for (u32 r = 0; r < n && bad == nullptr; ++r) {
        const u32 range = ranges + r * sizeof(TreeRange);
        if (!RangeUsable(range)) {
            bad = "a range";
            break;
        }
        const TreeRange& rr = *GamePtr<const TreeRange>(range);
        for (u32 v = 0; v < rr.variantCount && bad == nullptr; ++v) {
            const TreeVariant& set = GamePtr<const TreeVariant>(rr.variants)[v];
            if (!SetInFile(set)) {
                bad = "a glyph set";
                break;
            }
            for (u32 g = 0; g < set.glyphCount; ++g)
                if (!GlyphUsable(set.glyphs + g * sizeof(TreeGlyph))) {
                    bad = "a glyph";
                    break;
                }
        }
    }
    if (bad != nullptr) zp2_log("[zp2] font: %s outside the file\n", bad);
}

bool Contains(const TreeRange& r, u32 code) { return code >= r.first && code - r.first < r.count; }

// The glyph of code in the chosen set; a set may hold fewer records than
// its range has codes, and those codes have no glyph.
u32 GlyphOf(u32 range, u32 set, u32 code, u32& scale) {
    const TreeRange& r = *GamePtr<const TreeRange>(range);
    const TreeVariant& v = *GamePtr<const TreeVariant>(set);
    const u32 index = code - r.first;
    const u32 glyph = v.glyphs + index * sizeof(TreeGlyph);
    if (index >= v.glyphCount || !GlyphUsable(glyph)) {
        scale = 0;
        return 0;
    }
    scale = (D_80182EA4 << 16) / SetSize(v);
    return glyph;
}

struct Found {
    bool inRange;
    u32 glyph;
};

// The cached range, else the first range holding code with a set to draw it.
Found Search(u32 code, u32& scale) {
    if (D_801823EC != 0 && Contains(*GamePtr<const TreeRange>(D_801823EC), code))
        return {true, GlyphOf(D_801823EC, D_801823F0, code, scale)};
    CheckFont();
    u32 n;
    const u32 ranges = Ranges(n);
    for (u32 i = 0; i < n; ++i) {
        const u32 range = ranges + i * sizeof(TreeRange);
        if (!RangeUsable(range)) continue;
        const TreeRange& r = *GamePtr<const TreeRange>(range);
        if (!Contains(r, code)) continue;
        u32 best = 0;
        s32 bestCost = 0;
        for (u32 k = 0; k < r.variantCount; ++k) {
            const u32 set = r.variants + k * sizeof(TreeVariant);
            const TreeVariant& v = *GamePtr<const TreeVariant>(set);
            // The scale divides by a set's size.
            if (SetSize(v) == 0 || !SetInFile(v)) continue;
            const s32 cost = func_80063F24(set);
            if (best == 0 || cost < bestCost) {
                best = set;
                bestCost = cost;
            }
        }
        if (best == 0) continue;
        D_801823EC = range;
        D_801823F0 = best;
        return {true, GlyphOf(range, best, code, scale)};
    }
    return {false, 0};
}

u32 Plain(u32 code, u32& scale) {
    scale = 0;
    return code == kSpace ? 0 : Search(code, scale).glyph;
}

const u16* Composite(u32 code) {
    for (s32 i = 0; i < kComposites; ++i)
        if (D_80092F40[3 * i] == code) return &D_80092F40[3 * i];
    return nullptr;
}

}  // namespace

u32 FontLookup(u32 code, u32& scale, u32* accent) {
    // Past the table's length only a cycle of composites goes on.
    for (s32 compositions = 0;; ++compositions) {
        scale = 0;
        if (code == kSpace) break;
        const Found f = Search(code, scale);
        if (f.inRange) {
            if (accent != nullptr) *accent = 0;
            return f.glyph;
        }
        const u16* c = Composite(code);
        if (c == nullptr || compositions == kComposites) break;
        if (accent != nullptr) {
            u32 accentScale;
            *accent = Plain(c[2], accentScale);
            accent = nullptr;
        }
        code = c[1];
    }
    scale = 0;
    if (accent != nullptr) *accent = 0;
    return 0;
}

extern "C" {

u32 func_80063F7C(u32 code, u32 scaleOut, u32 accentOut) {
    u32 scale;
    u32 accent;
    const u32 glyph = FontLookup(code, scale, accentOut != 0 ? &accent : nullptr);
    *GamePtr<u32>(scaleOut) = scale;
    if (accentOut != 0) *GamePtr<u32>(accentOut) = accent;
    return glyph;
}

s32 func_80063F24(u32 set) {
    const TreeVariant& v = *GamePtr<const TreeVariant>(set);
    const s32 size = s32(D_80182EA4), own = SetSize(v);
    const s32 cost = size > own ? 2 * (size - own) : own - size;
    return cost + (SetFont(v) != D_80182E70 ? 256 : 0);
}

s32 func_80065560(u32 s) {
    s32 width = 0;
    const u16* p = GamePtr<const u16>(s);
    for (u32 i = 0; p[i] != 0; ++i) {
        if (i > 0) width += D_80182E88;
        u32 scale;
        const u32 glyph = FontLookup(p[i], scale, nullptr);
        width += glyph != 0 ? GlyphAdvance(*GamePtr<const TreeGlyph>(glyph), scale) : s32(D_80182EA4 / 4 + 6);
    }
    return width;
}

}  // extern "C"
