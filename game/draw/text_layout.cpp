// Text laid out into lines inside the text box: measured, wrapped at gaps,
// aligned and drawn glyph by glyph; and the formatted-text call whose
// one-character commands write every text of the game.
#include <cstdarg>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/font.h"
#include "zp2_data.h"

namespace {

// The most entries a line buffer takes; func_80066400 draws the line out before it would store one
// more.
constexpr u32 kEntries = 160;
// Checked after each format command, well below kEntries, so the next command usually finds room
// to add to the line.
constexpr u32 kEmitAbove = 120;
constexpr u32 kNarrowMax = 127;
constexpr u32 kNoGradient = 0xFF00FF;
constexpr s32 kLowestLine = 255;

LineEntry* Entries(u32 buffer) { return GamePtr<LineEntry>(buffer); }

u32 Buffer() { return GameWord(D_80182468); }

// A quarter of D_80182EA4 plus 6: at 32 a gap is 14 wide.
s32 GapWidth() { return s32(D_80182EA4 / 4 + 6); }

// An entry whose glyph is 0 is a gap; the wrapping and the justifying below rely on that mark.
s32 EntryWidth(const LineEntry& e) {
    return e.glyph != 0 ? GlyphAdvance(*GamePtr<const TreeGlyph>(e.glyph), e.scale) : GapWidth();
}

// Bits 2 and 4 of the mode hold the alignment: neither centres, 2 alone starts at the pen, 4 alone
// aligns right and both justify. Bit 1 turns wrapping on.
bool Justified() { return (D_80182E9C & 6) == 6; }

// The stop at 255 keeps the position within range however many lines follow; func_80065BDC draws
// nothing below 254, so those lines just vanish.
void NextLine() {
    D_80182E74 = D_80182E94;
    const s32 y = s32(D_80182E76) + D_80182E8C;
    D_80182E76 = s16(y < kLowestLine ? y : kLowestLine);
}

void DrawEntry(u32 list, const LineEntry& e, s32 x, s32 y) {
    if (e.glyph == 0) return;
    // func_80065008 gets the first try, and a 0 from it sends the glyph to func_8006421C instead.
    // The accent falls back on its own when the glyph succeeded, but follows the glyph when that
    // failed.
    if (D_80182EA0 != 0 && func_80065008(e.glyph, e.scale, x, y, e.colour) != 0) {
        if (e.accent != 0 && func_80065008(e.accent, e.scale, x, y, e.colour) == 0)
            func_8006421C(list, e.accent, e.scale, x, y, e.colour);
        return;
    }
    func_8006421C(list, e.glyph, e.scale, x, y, e.colour);
    if (e.accent != 0) func_8006421C(list, e.accent, e.scale, x, y, e.colour);
}

// Moves entries from..count-1 to the front of the buffer.
void DropFront(u32 buffer, u32 from) {
    LineEntry* e = Entries(buffer);
    const u32 n = D_80182E68;
    // Copying upwards works in place because each entry moves to a lower index, never onto one
    // still to be read.
    for (u32 i = from; i < n; ++i) e[i - from] = e[i];
    D_80182E68 = u16(n - from);
}

void Emit(u32 list) { func_80065BDC(list, Buffer(), 0); }

void LayOut(u32 list, u32 text) { func_80066400(list, Buffer(), text); }

// Lays out one of the string writers' results from a buffer of our own.
template <typename Write>
void LayOutWritten(u32 list, Write write) {
    // More than the longest result needs: a hexadecimal number takes ten units with its
    // terminator, a decimal one at most twelve.
    u16 text[64] = {};
    write(GameWord(text));
    LayOut(list, GameWord(text));
}

}  // namespace

extern "C" {

// Measures entries first to end - 1. The spacing stands only between entries, so three entries
// have two spacings and an empty range is 0 wide.
s32 func_80065B44(u32 buffer, s32 first, s32 end) {
    const LineEntry* e = Entries(buffer);
    s32 width = 0;
    for (s32 i = first; i < end; ++i) {
        if (i > first) width += D_80182E88;
        width += EntryWidth(e[i]);
    }
    return width;
}

// Draws the buffered line at the pen and leaves the pen where the next text goes on. The wrap code
// relies on its taking the entry count from D_80182E68.
void func_80065BDC(u32 list, u32 buffer, s32 justify) {
    const s32 n = D_80182E68;
    // Cleared before the early return, so a line below the screen or the box is thrown away and
    // not kept for the next one.
    D_80182E68 = 0;
    const s32 y = D_80182E76;
    if (n == 0 || y > 254 || y >= s32(D_80182E96) + s32(D_80182E90)) return;
    const LineEntry* e = Entries(buffer);
    const s32 box = D_80182E92;
    s32 m = func_80065B44(buffer, 0, n);
    if (Justified() && justify != 0) {
        s32 gaps = 0;
        for (s32 j = 0; j < n; ++j) gaps += e[j].glyph == 0;
        s32 extra = 0;
        if (gaps > 0) {
            // The gaps get a quarter of the free width and the rest is spread over all entries.
            // With a box of 200, a line of 160, two gaps and eleven entries, each gap grows by 5,
            // which leaves 30.
            extra = (box - m) / 4 / gaps;
            m += gaps * extra;
        }
        s32 x = D_80182E74;
        for (s32 j = 0; j < n; ++j) {
            // The last entry moves by the whole remainder and the others in proportion: of 30 over
            // eleven entries, entry 5 moves 15. A single entry would divide by zero, hence the
            // test.
            const s32 b = n < 2 ? 0 : s32(s64(box - m) * j / (n - 1));
            DrawEntry(list, e[j], x + b, y);
            x += EntryWidth(e[j]) + (e[j].glyph == 0 ? extra : 0) + D_80182E88;
        }
        D_80182E74 = s16(D_80182E94 + box);
        return;
    }
    const u8 align = D_80182E9C & 6;
    // Centring replaces the pen's position: a box of 200 at 20 with a line of 160 starts at 40.
    if (align == 0) D_80182E74 = s16(D_80182E94 + (box - m) / 2);
    if (align == 4) D_80182E74 = s16(D_80182E94 + box - m);
    s32 x = D_80182E74;
    for (s32 j = 0; j < n; ++j) {
        DrawEntry(list, e[j], x, y);
        x += EntryWidth(e[j]) + D_80182E88;
    }
    // After a left or centred line the pen stands behind the last entry and its spacing, so text
    // emitted next continues the line.
    D_80182E74 = s16((align & 4) != 0 ? D_80182E94 + box : x);
}

// Draws full lines until the rest fits the box; the rest stays buffered, since more text may still
// join its line.
void func_800661A4(u32 list, u32 buffer) {
    if ((D_80182E9C & 1) == 0) return;
    const LineEntry* e = Entries(buffer);
    const s32 box = D_80182E92;
    // An empty buffer is never wider than a box of negative width.
    while (D_80182E68 > 0 && func_80065B44(buffer, 0, D_80182E68) > box) {
        const s32 n = D_80182E68;
        // Looks for the last gap. Breaking there must leave at least half the box filled, so in a
        // box of 200 a gap at 60 is passed over and the word is split between glyphs instead. The
        // gap broken at is dropped.
        s32 gap = n - 1;
        while (gap >= 0 && e[gap].glyph != 0) --gap;
        s32 line, next;
        if (gap >= 0 && func_80065B44(buffer, 0, gap) >= box / 2) {
            line = gap;
            next = gap + 1;
        } else {
            // A line always takes one entry, so a box narrower than a glyph
            // still moves on.
            line = n - 1;
            while (line > 1 && func_80065B44(buffer, 0, line) > box) --line;
            if (line < 1) line = 1;
            next = line;
        }
        // func_80065BDC draws as many entries as the count says and then zeroes it, so the count
        // is cut to the line and set back for DropFront.
        D_80182E68 = u16(line);
        func_80065BDC(list, buffer, 1);
        D_80182E68 = u16(n);
        DropFront(buffer, u32(next));
        NextLine();
    }
}

// Turns characters into entries. At the terminator the unfinished line stays in the buffer, so
// several strings can share one line.
void func_80066400(u32 list, u32 buffer, u32 string) {
    if (string == 0) return;
    for (const u16* c = GamePtr<const u16>(string);; ++c) {
        if (*c == 0) {
            func_800661A4(list, buffer);
            return;
        }
        // Both characters end the line, but only 13 lets it be justified; 10 leaves its last part
        // as it is.
        if (*c == 10 || *c == 13) {
            func_800661A4(list, buffer);
            func_80065BDC(list, buffer, *c == 13);
            NextLine();
            continue;
        }
        LineEntry entry{};
        entry.glyph = FontLookup(*c, entry.scale, &entry.accent);
        // Wrapping is tested before the gap is stored, so the last gap in the buffer is the one
        // ahead of the newest word.
        if (entry.glyph == 0) func_800661A4(list, buffer);
        // Stored with the entry, so a later colour change leaves characters already waiting as
        // they were.
        entry.colour = D_80182E84;
        // An unbroken run longer than the buffer goes out as it stands.
        if (D_80182E68 >= kEntries) func_80065BDC(list, buffer, 0);
        Entries(buffer)[D_80182E68++] = entry;
    }
}

// Every letter of the format is a command and takes its arguments in turn; unknown ones are
// ignored. The answer is how far the pen's x ended from its start.
s32 func_80066574(u32 list, u32 format, ...) {
    va_list args;
    va_start(args, format);
    D_80182E68 = 0;
    const s32 start = D_80182E74;
    for (const u8* f = GamePtr<const u8>(format);; ++f) {
        switch (*f) {
        case 0:
            Emit(list);
            va_end(args);
            return s32(D_80182E74) - start;
        case 10: {
            const u16 br[2] = {10, 0};
            LayOut(list, GameWord(br));
            break;
        }
        case '#':
        case '$': {
            const u32 n = va_arg(args, u32);
            LayOutWritten(list, [n](u32 to) { func_800657A8(to, n); });
            break;
        }
        case '/': D_80182E7C = 1; break;
        case '\\': D_80182E7C = 0; break;
        case 'C': D_80182E84 = (D_80182E84 & 0xFF000000) | (va_arg(args, u32) & 0xFFFFFF); break;
        case 'a': {
            const u32 s = va_arg(args, u32);
            // Room for 127 characters; longer text is cut, and the zero fill supplies the
            // terminator.
            u16 wide[kNarrowMax + 1] = {};
            if (s != 0) {
                const u8* p = GamePtr<const u8>(s);
                for (u32 i = 0; i < kNarrowMax && p[i] != 0; ++i) wide[i] = p[i];
            }
            LayOut(list, GameWord(wide));
            break;
        }
        case 'b': {
            const u16 one[2] = {u16(va_arg(args, u32)), 0};
            LayOut(list, GameWord(one));
            break;
        }
        case 'c': {
            const u32 colour = va_arg(args, u32);
            // Entries carry their own colour, so the waiting text has to go out first only while a
            // gradient is set.
            if (D_80182E6C != kNoGradient) {
                Emit(list);
                func_8006541C(list);
            }
            func_80063EF4(colour);
            break;
        }
        case 'd': {
            const s32 n = va_arg(args, s32);
            LayOutWritten(list, [n](u32 to) { func_80065694(to, n); });
            break;
        }
        case 'f': {
            const f64 x = va_arg(args, f64);
            LayOutWritten(list, [x](u32 to) { func_80065838(to, x); });
            break;
        }
        case 'g': {
            const u32 colour = va_arg(args, u32);
            Emit(list);
            func_8006541C(list);
            D_80182E6C = colour;
            break;
        }
        case 'h': func_80063EE4(va_arg(args, s32)); break;
        case 'i': {
            const s32 n = va_arg(args, s32);
            LayOutWritten(list, [n](u32 to) { func_80065764(to, n); });
            break;
        }
        case 'l': D_80182E84 = (D_80182E84 & 0xFFFFFF) | (va_arg(args, u32) & 0xFF) << 24; break;
        case 'm': {
            const u32 mode = va_arg(args, u32);
            // Alignment is read when a line is drawn, so waiting text must go out under the old
            // mode.
            Emit(list);
            D_80182E9C = u8(mode);
            break;
        }
        case 'p': func_80063ED0(va_arg(args, s32)); break;
        case 'r': {
            // Separate variables fix the order in which the arguments are read; as arguments of
            // one call their order would be open.
            const s32 left = va_arg(args, s32), top = va_arg(args, s32);
            const s32 width = va_arg(args, s32), height = va_arg(args, s32);
            // The waiting text belongs to the old box and must be drawn before the box moves.
            Emit(list);
            D_80182E94 = D_80182E74 = s16(left);
            D_80182E96 = D_80182E76 = s16(top);
            D_80182E92 = s16(width);
            D_80182E90 = s16(height);
            break;
        }
        case 's': LayOut(list, va_arg(args, u32)); break;
        case 't': func_80063E2C(va_arg(args, s32)); break;
        case 'x': {
            const s32 x = va_arg(args, s32);
            Emit(list);
            D_80182E74 = s16(x);
            break;
        }
        case 'y': {
            const s32 y = va_arg(args, s32);
            Emit(list);
            D_80182E76 = s16(y);
            break;
        }
        case 'z': {
            const s32 size = va_arg(args, s32);
            if (D_80182E7C != 0 && size != s32(D_80182EA4)) {
                Emit(list);
                func_8006541C(list);
            }
            func_80063E4C(size);
            break;
        }
        default: break;
        }
        if (D_80182E68 > kEmitAbove) Emit(list);
    }
}

}  // extern "C"
