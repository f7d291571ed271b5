// The help bar along the bottom of the front end: one short text at a time,
// newest on top, with the pad's button pictures inlined and long lines
// scrolled. It lives on a screen of its own so it keeps fading while pages
// change.
#include <algorithm>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/frontend/frontend.h"
#include "game/pak/pak.h"
#include "zp2_data.h"

namespace {

// Keeps a stack of texts in a heap array whose last entry is the top one, the one being shown.
// func_800D8100 adds or raises a text, func_800D835C closes texts, func_800D7C84 steps fades,
// timers and lines, and func_800D7EBC draws the bar and the begun entries. One routine,
// func_800D73C4, both measures and draws a line, so the two agree. Text is read through a single
// shared cursor, so one reading must finish before another starts. A text asked for before the
// array is ready waits in D_800E4110 and D_800E4114.
constexpr s32 kEntries = 16;
constexpr s32 kPictures = 8;
constexpr u32 kPipeSync = 0xE7000000;

u32 ListWord() { return GameWord(&D_80173CC0); }

HelpEntry* Entries() { return GamePtr<HelpEntry>(func_800639B0(D_800E410C)); }
HelpEntry& At(u32 entry) { return *GamePtr<HelpEntry>(entry); }
u32 Word(s32 i) { return GameWord(&Entries()[i]); }

bool Ready() { return D_800E410C != 0 && func_8006216C(GameWord(&D_800E40F8)) != 0; }

bool Terminator(u32 c) { return c == 0 || c == 10 || c == 13; }

// A picture of the %-code k (c the letter after %C or %D): set 1 picture,
// set 2 picture (+100), or -1 for none.
constexpr s32 kSet2 = 100;
s32 CodePicture(u32 k) {
    switch (k) {
        case 'A': case 'a': return 1;
        case 'B': case 'b': return 0;
        case 'L': case 'l': return 8;
        case 'R': case 'r': return 9;
        case 'S': case 's': return 6;
        case 'Z': case 'z': return 7;
        default: break;
    }
    if (k >= '0' && k <= '5') return kSet2 + s32(k - '0');
    return -1;
}
// The four directions are consecutive pictures starting at up: %Cl gives 2 + 2 = 4 and %Dr gives
// 10 + 3 = 13.
s32 DirectionPicture(u32 k, s32 up) {
    switch (k) {
        case 'u': return up;
        case 'd': return up + 1;
        case 'l': return up + 2;
        case 'r': return up + 3;
        default: return -1;
    }
}

// Characters fade in past the left end of the bar and out past the right.
s32 Fade(s32 x, bool scrolls) {
    if (!scrolls) return 255;
    s32 f = 255;
    if (x < 60)
        f = 255 - (60 - x) * 12;
    else if (x > 240)
        f = 1695 - 6 * x;
    // Without the clamp the ramps would go negative: x = 39 gives 3 but x = 38 gives -9, and on
    // the right 282 gives 3 but 283 gives -3.
    return std::max(f, 0);
}

// A character's own width at the current font and size.
s32 CharWidth(u32 c) {
    u16 text[2] = {u16(c), 0};
    return func_80065560(GameWord(text));
}

// Closes the gap and keeps the order, since order decides which entry is on top. The entry after
// the removed one now sits at i, so a caller looping over the array must not advance.
void Remove(s32 i) {
    HelpEntry* e = Entries();
    std::copy(e + i + 1, e + D_800E6DE4, e + i);
    D_800E6DE4 -= 1;
}

// Colour words of the sprite batch: red in the low byte, alpha on top.
u32 Corner(u32 rgb, s32 alpha) {
    // Swaps red and blue: 0xE0C080 with alpha 128 becomes 0x8080C0E0.
    return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16 | u32(alpha) << 24;
}

}  // namespace

extern "C" {

// Points the cursor at a text. A value of 0 or more is looked up by number; a negative one is the
// address of a string, whose leading 0x2525 marks one byte per character instead of two. Just one
// of the two cursors is set, and func_800D7300 tells the width from that.
void func_800D72A0(s32 text) {
    D_800E6DE8 = D_800E6DEC = 0;
    if (text >= 0) {
        D_800E6DE8 = func_80061894(text);
        return;
    }
    const u32 at = u32(text);
    if (*GamePtr<u16>(at) == 0x2525)
        D_800E6DEC = at + 2;
    else
        D_800E6DE8 = at;
}

u32 func_800D7300() {
    if (D_800E6DE8 != 0) {
        const u32 c = *GamePtr<u16>(D_800E6DE8);
        // The cursor stays on the closing 0, so reading on past the end keeps returning 0 instead
        // of running into other memory.
        if (c != 0) D_800E6DE8 += 2;
        return c;
    }
    if (D_800E6DEC != 0) {
        const u32 c = *GamePtr<u8>(D_800E6DEC);
        if (c != 0) D_800E6DEC += 1;
        return c;
    }
    return 0;
}

// Consumes one line with its terminator and returns its length, so calling it n times skips n
// lines. An empty line and the end of the text both give 0.
s32 func_800D7344() {
    s32 n = 0;
    while (!Terminator(func_800D7300())) ++n;
    return n;
}

// Walks the entry's current line and returns its width in pixels. With draw 0 it only measures;
// scrollsOut, when not 0, receives 1 if the line contains %-, which asks for scrolling whatever
// the width.
s32 func_800D73C4(u32 entry, s32 draw, s32 alpha, u32 scrollsOut) {
    const HelpEntry& e = At(entry);
    if (scrollsOut != 0) *GamePtr<s32>(scrollsOut) = 0;
    func_800D72A0(e.text);
    for (s32 i = 0; i < e.line; ++i) func_800D7344();

    const bool scrolls = e.width > 0;
    // A scrolling line starts at x = 300 when its timer is 600 and moves one pixel left for every
    // two ticks.
    const s32 start = scrolls ? e.timer / 2 : 40;
    const bool drawing = draw != 0 && alpha > 23;
    const s32 shown = alpha * e.alpha / 255;
    const u32 list = ListWord();
    if (drawing) {
        func_80065224(list);
        func_80066574(list, GameWord(D_800B6F48), 0xC0C0C0);
    }
    // Measuring needs the same size and spacing as drawing.
    func_80063E4C(12);
    func_80063ED0(-1);

    struct Picture {
        s32 picture;
        s32 p;
    } pictures[kPictures];
    s32 count = 0;
    s32 p = 0;
    for (;;) {
        u32 c = func_800D7300();
        if (Terminator(c)) break;
        if (c == '%') {
            const u32 k = func_800D7300();
            // A line break right after % still ends the line, as the line
            // count sees it.
            if (Terminator(k)) break;
            // A doubled % falls through to the drawing below and shows as one % sign.
            if (k != '%') {
                s32 picture = CodePicture(k);
                if (k == 'C' || k == 'c' || k == 'D' || k == 'd') {
                    const u32 d = func_800D7300();
                    if (Terminator(d)) break;
                    picture = DirectionPicture(d, k == 'C' || k == 'c' ? 2 : 10);
                } else if (k == '-' && scrollsOut != 0) {
                    *GamePtr<s32>(scrollsOut) = 1;
                }
                // Pictures beyond the eighth are dropped and take no room. The others are only
                // noted here, because they are drawn after the text has been closed off, with a
                // setup of their own.
                if (picture >= 0 && count < kPictures) {
                    pictures[count++] = {picture, p};
                    p += 18;
                }
                continue;
            }
        }
        if (drawing) {
            const s32 x = start + p;
            const s32 f = Fade(x, scrolls);
            if (f > 0) func_80066574(list, GameWord(D_800B6F4C), x, 222, 1, 1, f * shown / 255, s32(c));
        }
        // The position advances even for characters that were not drawn, which keeps measuring and
        // drawing in step.
        p += CharWidth(c) + D_80182E88 - (c == ' ' ? 1 : 0);
    }

    if (drawing) {
        func_80065274(list);
        func_80073368(list);
        EmitCommand(0xFC119623, 0xFF2FFFFF);
        for (s32 i = 0; i < count; ++i) {
            const s32 x = start + pictures[i].p;
            const s32 f = Fade(x + 4, scrolls);
            EmitCommand(kPipeSync, 0);
            EmitCommand(0xFA000000, 0xFFFFFF00 | u32(f * (shown * 128 / 255) / 255));
            const bool set2 = pictures[i].picture >= kSet2;
            const u16 bank = set2 ? D_800E6DE2 : D_800E6DE0;
            func_80074E6C(list, func_800639B0(bank), set2 ? pictures[i].picture - kSet2 : pictures[i].picture,
                          x * 4 + 40, 876, set2 ? 0xC000 : 0x10000);
        }
        func_800733A8(list);
    }
    return p;
}

// Begins a line, going back to the first after the last. Lines wider than 240 scroll: at width 260
// the text has left when timer / 2 reaches -260, which is 1120 ticks after 600. Other lines keep
// width 0, which marks them as fixed.
void func_800D7C0C(u32 entry, s32 line) {
    HelpEntry& e = At(entry);
    e.line = line < e.lines ? line : 0;
    e.width = 0;
    s32 scrolls = 0;
    const s32 width = func_800D73C4(entry, 0, 255, GameWord(&scrolls));
    if (width > 240 || scrolls != 0) {
        e.width = width;
        e.timer = 600;
    } else {
        e.timer = 300;
    }
}

// Puts a text on top. The same text from the same owner is raised rather than added twice;
// otherwise the owner's other texts start closing first, and owner 0 matches every owner, so it
// closes them all. While the bar is not ready only the latest request is kept, and a full array
// drops the new text.
void func_800D8100(s32 text, s32 owner) {
    if (D_800E4A9C >= 3 && D_800E4A9C <= 6) return;
    if (!Ready()) {
        D_800E4110 = text;
        D_800E4114 = owner;
        return;
    }
    HelpEntry* e = Entries();
    const s32 n = D_800E6DE4;
    for (s32 i = 0; i < n; ++i) {
        if (e[i].text != text || e[i].owner != owner) continue;
        std::rotate(e + i, e + i + 1, e + n);
        return;
    }
    func_800D835C(0, owner, 0);
    if (D_800E6DE4 >= kEntries) return;
    func_800D72A0(text);
    // Counting stops at the first empty line, so anything after a blank line is not shown.
    s32 lines = 0;
    while (func_800D7344() > 0) ++lines;
    e[D_800E6DE4++] = {text, owner, lines, -1, 0, 0, 0, 0};
}

void func_800D835C(s32 text, s32 owner, s32 immediate) {
    if (!Ready()) return;
    HelpEntry* e = Entries();
    auto matches = [&](const HelpEntry& h) {
        return (text == 0 || h.text == text) && (owner == 0 || h.owner == owner);
    };
    if (immediate != 0) {
        D_800E6DE4 = s32(std::remove_if(e, e + D_800E6DE4, matches) - e);
        return;
    }
    for (s32 i = 0; i < D_800E6DE4; ++i) {
        if (!matches(e[i])) continue;
        // Moves the closing entry to the bottom, so the newest one left becomes the top while this
        // one fades: closing B in A, B, C gives B, A, C. Entries after i do not move, so the loop
        // misses none.
        std::rotate(e, e + i, e + i + 1);
        e[0].closing = 1;
    }
}

// Sends the bottom entry back to the not-begun state, so its line is measured afresh when it is
// next on top. The language page relies on this after a change of language.
void func_800D8570() {
    if (!Ready() || D_800E6DE4 < 1) return;
    HelpEntry& e = Entries()[0];
    e.line = -1;
    e.width = 0;
    e.timer = 0;
    e.alpha = 0;
}

void func_800D7B40(u32) {
    D_800E6DE0 = u16(func_80063B0C(105));
    D_800E6DE2 = u16(func_80063B0C(100));
    // The array must exist and the count be 0 before the first text is added below, or that text
    // would only be stored as pending.
    D_800E410C = u16(func_80063730(kEntries * sizeof(HelpEntry)));
    D_800E6DE4 = 0;
    D_800E6DF0 = 0;
    if (func_8006216C(GameWord(&D_800E1F30)) != 0) func_800D8100(func_80070F18() < 0 ? 150 : 148, 0);
}

void func_800D7BC4(u32) {
    if (D_800E6DE0 != 0) func_80063878(D_800E6DE0);
    if (D_800E6DE2 != 0) func_80063878(D_800E6DE2);
    if (D_800E410C != 0) func_80063878(D_800E410C);
    D_800E410C = 0;
}

void func_800D7C84(u32, s32) {
    if (D_800E4110 != 0 || D_800E4114 != 0) {
        const s32 text = D_800E4110, owner = D_800E4114;
        // Cleared before the call, because func_800D8100 stores the pair again if the bar is still
        // not ready.
        D_800E4110 = D_800E4114 = 0;
        func_800D8100(text, owner);
    }
    if (D_800E410C == 0) return;
    for (s32 i = 0; i < D_800E6DE4;) {
        HelpEntry& e = Entries()[i];
        const bool top = i == D_800E6DE4 - 1;
        // A negative line means not begun. Only the top entry begins; the others wait unseen.
        if (e.line < 0) {
            if (top) func_800D7C0C(Word(i), 0);
        } else if (e.lines > 1 || e.width > 0) {
            e.timer -= 1;
        }
        const s32 was = e.alpha;
        if (e.closing != 0) {
            e.alpha = std::max(was - 16, 0);
            if (was <= 16) {
                Remove(i);
                continue;
            }
        } else if (top) {
            // For a fixed line this holds until the timer falls to 1; for a scrolling one, until
            // the text has passed the left edge. Then the line fades out and the next one starts
            // from alpha 0.
            if (-e.width < e.timer / 2) {
                e.alpha = std::min(was + 12, 255);
            } else {
                e.alpha = std::max(was - 16, 0);
                if (was <= 16) func_800D7C0C(Word(i), e.line + 1);
            }
        } else {
            e.alpha = std::max(was - 16, 0);
            // A covered entry forgets its place once it is dark, so it starts again from its first
            // line when it comes back on top.
            if (was <= 16) e.line = -1;
        }
        ++i;
    }
}

void func_800D7EBC(u32, s32) {
    const s32 b = D_800E6DF0;
    const u32 list = ListWord();
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xE200001C, 0x00404240);
    EmitCommand(0xFCFFFFFF, 0xFFFE793C);
    const u32 left = Corner(0xE0C080, b * 128 / 255), middle = Corner(0xA040B0, b * 96 / 255);
    const u32 right = Corner(0x601010, b * 64 / 255);
    // The two halves meet at x = 160 with the same middle colour, so no seam shows.
    func_80060960(list, 32, 212, 128, 14, 0, 0, 0, left, middle, middle, left);
    func_80060960(list, 160, 212, 128, 14, 0, 0, 0, middle, right, right, middle);
    func_8006114C(list);
    if (D_800E410C == 0) return;
    for (s32 i = 0; i < D_800E6DE4; ++i)
        if (Entries()[i].line >= 0) func_800D73C4(Word(i), 1, b, 0);
}

}  // extern "C"
