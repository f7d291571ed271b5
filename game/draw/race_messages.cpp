// What is drawn over the whole race screen: the pause overlay's swirling disc
// and menu lines, and the demo race's caption or its timed messages with the
// list they come from.
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/draw/overlay_text.h"
#include "port/log/log.h"
#include "port/ultra/mtx.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

// Writes two overlays into the frame's display list and prepares the texts of one of them.
// func_80108D40 draws the disc, then menu lines whose size and fade derive from D_80178750.
// func_8010ACFC draws either a pulsing caption or, through Messages, the timed texts. Those come
// from func_8010AAC8, which has to run beforehand: it splits a copy of the source text into the
// address list D_80168FAC, with the count in D_80168FB0. Entries come in pairs; Messages gives
// each pair 150 frames and picks the layout by which half is empty.
constexpr u32 kPipeSync = 0xE7000000;
constexpr u32 kLoadProjection = 0xDA380007, kLoadModelView = 0xDA380003;
constexpr u16 kLineFeed = 10, kPlus = '+', kSpace = ' ';
constexpr f32 kTwoPi = 6.2831855f;

using Vertex = F3DVertex;

void Put(Vertex& v, s32 x, s32 y, u8 r, u8 g, u8 b, u8 a) { v = {s16(x), s16(y), 0, 0, 0, 0, r, g, b, a}; }

u32 Tri2(u32 a0, u32 b0, u32 c0) { return (a0 * 2) << 16 | (b0 * 2) << 8 | c0 * 2; }

s32 Clamp255(s32 v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
s32 Round(f32 v) { return Zp2FloatToS32(v + 0.5f); }

// The disc: a fan of 24 triangles round a wandering centre, and a streak.
void Disc(u32 vertices, f32 swing) {
    Vertex* v = GamePtr<Vertex>(vertices);
    for (s32 i = 0; i < 24; ++i) {
        const f32 a = f32(i) * kTwoPi / 24.0f;
        Put(v[i], Zp2FloatToS32(func_80079DB8(a) * 64.0f), Zp2FloatToS32(func_8007B5A8(a) * 64.0f), 0x00, 0x40, 0x60,
            0xFF);
    }
    const s32 t = D_80173D08;
    // q climbs from 0 to 1 over 512 counts, then drops back. The centre lies q x 56 from the
    // middle, so it spirals outwards yet stays inside the rim of radius 64.
    const f32 q = f32(t & 511) / 511.0f;
    // A clipped triangle wave: it rises over the first quarter of the cycle, holds at 1 and falls
    // over the last quarter. At q = 0.125, k is 0.5.
    f32 k = 4.0f * (0.5f - std::fabs(q - 0.5f));
    k = k < 0.0f ? 0.0f : k > 1.0f ? 1.0f : k;
    Put(v[24], Zp2FloatToS32(func_80079DB8(f32(t) / 16.0f) * q * 56.0f),
        Zp2FloatToS32(func_8007B5A8(f32(t) / 16.0f) * q * 56.0f), u8(Zp2FloatToS32(128.0f * k)),
        u8(Zp2FloatToS32(96.0f * k + 64.0f)), u8(Zp2FloatToS32(64.0f * k + 96.0f)), 0xFF);
    Put(v[25], -56, -15, 32, 32, 64, 0);
    Put(v[26], 0, -10, 32, 32, 64, 0);
    Put(v[27], 0, -15, 32, 32, 64, 0xC0);
    Put(v[28], 56, -15, 32, 32, 64, 0);

    EmitCommand(kPipeSync, 0);
    EmitCommand(0xE3000A01, 0);  // one cycle
    EmitCommand(0xD9FCF9FF, 0);  // no culling, fog or lighting
    EmitCommand(kLoadProjection, GameWord(D_80181E70));
    const u32 slot = EmitMatrixSlots(1);
    if (slot == 0) return;
    func_8007BA28(GamePtr<void>(slot), -60.0f * swing, 0.0f, 0.0f, 1.0f, 160.0f, 120.0f, -384.0f * swing);
    EmitCommand(kLoadModelView, slot);
    EmitCommand(0xE200001C, 0x005041C8);
    EmitCommand(0xFCFFC7FF, 0xFF8E7F3F);  // colour shade, alpha shade x primitive
    EmitCommand(0xFA000000, u32(D_80178750 * 3 / 4) & 0xFF);
    EmitCommand(0x01000000 | 25u << 12 | 25u << 1, vertices);
    for (u32 i = 0; i < 24; i += 2) EmitCommand(0x06000000 | Tri2(24, i, i + 1), Tri2(24, i + 1, (i + 2) % 24));
    // The streak's four vertices overwrite vertex slots 0 to 3, so this load must follow the fan's
    // triangles.
    EmitCommand(0x01000000 | 4u << 12 | 4u << 1, vertices + 25 * sizeof(Vertex));
    EmitCommand(0x06000000 | Tri2(0, 1, 2), Tri2(1, 2, 3));
    EmitCommand(kPipeSync, 0);
}

// An option line turns yellow as k (0 to 255) rises.
u32 OptionColour(s32 k) {
    // k = 0 gives the grey 169, 169, 170 and k = 255 gives 254, 254, 0. Red sits in the lowest
    // byte.
    const u32 rg = u32(169 + ((k * 171) >> 9)), b = u32(170 - ((2 * k * 21846) >> 16));
    return 0xFF000000u | b << 16 | rg << 8 | rg;
}

// The highlight follows D_80174C38: at 0 the first option is yellow, at 255 the second, at 510
// neither. At 100 the options get k = 155 and k = 100.
void MenuLines(s32 size, const s32 y[3], s32 titleAlpha, s32 optionAlpha, const u16* title, const u16* first,
               const u16* second) {
    const s32 h = D_80174C38;
    const u32 c1 = OptionColour(Clamp255(255 - h)), c2 = OptionColour(Clamp255(h < 255 ? h : 510 - h));
    func_80066574(OverlayList(), GameWord(D_800E7B4C), 0, size, 0xC0C0C0u, titleAlpha, 159, y[0], 2, 2,
                  GameWord(title), c1, optionAlpha, 159, y[1], 2, 2, GameWord(first), c2, optionAlpha, 159, y[2], 2,
                  2, GameWord(second));
}

bool Empty(u32 text) { return text == 0 || *GamePtr<const u16>(text) == 0; }

// Entry n of the message list, the empty text outside it.
u32 Entry(s32 n) {
    if (D_80168FAC == 0 || n < 0 || n >= D_80168FB0) return GameWord(D_80158AD0);
    return GamePtr<const u32>(D_80168FAC)[n];
}

// The lines slide in from opposite sides along a cubic, hold from t = 60 to 120, then fade. At t =
// 30, g is 169, so the alphas are 169 and 84 and the lines stand at x = 151 and 236. A negative t
// leaves both alphas 0 and neither line is drawn.
void TwoLines(s32 t, u32 first, u32 second) {
    s32 a1, a2, x1 = 160, x2 = 160;
    if (t < 60) {
        const s32 g = 4 * (255 * t / 60) / 3;
        a1 = t <= 0 ? 0 : t <= 45 ? g : 255;
        a2 = t <= 15 ? 0 : g - 85;
        const s32 d1 = 255 - a1, d2 = 255 - a2;
        x1 = 160 - d1 * d1 * d1 / 65536;
        x2 = 160 + d2 * d2 * d2 / 65536;
    } else if (t <= 120) {
        a1 = a2 = 255;
    } else {
        a1 = a2 = (150 - t) * 255 / 30;
    }
    func_80066574(OverlayList(), GameWord(D_800E7C4C), 0, 16, 0xC0C0C0u);
    if (a1 >= 9) func_80066574(OverlayList(), GameWord(D_800E7C54), a1, x1, 180, 1, 1, first);
    if (a2 >= 9) func_80066574(OverlayList(), GameWord(D_800E7C54), a2, x2, 208, 1, 1, second);
}

void TitleCard(s32 u, u32 heading, u32 body) {
    const s32 alpha = u < 16 ? 16 * u : 255;
    func_80066574(OverlayList(), GameWord(D_800E7C3C), 0, 0xC0C0C0u, alpha, 15, -1, 160, 48, 1, 1, heading, 12, -1,
                  160, 96, 1, 240, body);
}

void Messages() {
    // Pair 0 starts at frame 780. The 149 frames before it also give i = 0, since integer division
    // truncates towards zero, but with t negative.
    const s32 f = D_80091E74 - 780;
    if (f < -149) return;
    const s32 i = f / 150, t = f - 150 * i;
    if (i >= D_80168FB0 / 2) return;
    const u32 first = Entry(2 * i), second = Entry(2 * i + 1);
    if (!Empty(first) && !Empty(second)) {
        TwoLines(t, first, second);
        return;
    }
    // Before frame 780 a title card waits, as a two-line message does.
    if (t < 0) return;
    // A message of three or more lines fills two pairs: body and empty, then empty and last line.
    // The first pair borrows its heading from the next and fades in; the second borrows its body
    // from the one before and fades out, making one card of 300 frames.
    if (Empty(second)) TitleCard(255 * t / 150, Entry(2 * i + 3), first);
    else TitleCard(255 - 255 * t / 150, second, Entry(2 * i - 2));
}

// A single space: the second line of a one-line message.
const u16 kSpaceText[2] = {kSpace, 0};

// Splits the copied text into its entries (each 0-terminated in place);
// entries is null while counting. Answers the number of entries.
s32 SplitMessages(u16* text, s32 length, u32* entries) {
    s32 n = 0;
    auto add = [&](u32 entry) {
        if (entries != nullptr) entries[n] = entry;
        n += 1;
    };
    const u32 empty = GameWord(D_80158AD0);
    s32 at = 0;
    while (at < length) {
        if (text[at] == kLineFeed) {  // blank lines between messages
            at += 1;
            continue;
        }
        const s32 start = at;
        s32 end = at, lastBreak = -1, breaks = 0;
        // A message ends at a line feed followed by another or by the end of the text; any other
        // line feed is a break inside it. So A, feed, B, feed, feed, C yields the entries A, B, C
        // and a space.
        while (end < length && !(text[end] == kLineFeed && (end + 1 >= length || text[end + 1] == kLineFeed))) {
            if (text[end] == kLineFeed) {
                lastBreak = end;
                breaks += 1;
            }
            end += 1;
        }
        const u32 startWord = GameWord(text + start);
        if (breaks == 0) {
            add(startWord);
            // The space keeps this half from counting as empty, which would turn the message into
            // a title card.
            add(GameWord(kSpaceText));
        } else if (breaks == 1) {
            add(startWord);
            add(GameWord(text + lastBreak + 1));
        } else {
            add(startWord);
            add(empty);
            add(empty);
            add(GameWord(text + lastBreak + 1));
        }
        // Zeros written while counting would hide the line feeds from the filling pass. Only the
        // last break is cut, so a longer body keeps its inner line feeds.
        if (entries != nullptr) {
            if (lastBreak >= 0) text[lastBreak] = 0;
            if (end < length) text[end] = 0;
        }
        at = end + 1;
    }
    return n;
}

void NoMessages() {
    D_80168FAC = 0;
    D_80168FB0 = 0;
}

}  // namespace

extern "C" {

void func_80108D40() {
    const f32 open = f32(255 - D_80178750) / 255.0f;
    const f32 s = open * open;
    if (const u32 vertices = EmitData(29 * sizeof(Vertex))) Disc(vertices, s);

    const s32 fade = D_80178750;
    if (fade * 2 - 255 < 9) return;
    // With D_80178750 between 0 and 255 the divisor stays at or below -22. At 255, f is 1: size 16
    // and lines at y = 96, 130 and 154.
    const f32 f = -406.0f / (384.0f * s - 406.0f);
    const s32 size = Round(16.0f * f);
    const s32 y[3] = {Round(120.0f - 24.0f * f), Round(120.0f + 10.0f * f), Round(120.0f + 34.0f * f)};
    const s32 titleFade = fade * 2 - 255 > 0 ? fade * 2 - 255 : 0;
    OverlayTextBegin();
    // D_80174C20 cross-fades two sets of lines with weights that add up to 255; at 0 or 255 only
    // one set is drawn.
    if (D_80174C20 < 255) {
        const s32 w = 255 - D_80174C20;
        MenuLines(size, y, w * titleFade / 255, w * fade / 255, D_80182038, D_801820B8, D_80181E50);
    }
    if (D_80174C20 > 0) {
        const s32 w = D_80174C20;
        MenuLines(size, y, w * titleFade / 255, w * fade / 255, D_80182188, D_80182290, D_80182168);
    }
    OverlayTextEnd();
}

void func_8010ACFC() {
    OverlayTextBegin();
    EmitCommand(0xFC119A23, 0xFF37FFFF);  // colour texture x primitive, alpha texture x environment
    const s32 c = D_80092B84 % 9;
    if (c != 1 && c != 7) {
        // The sine swings alpha between 127 and 255, once in about 75 frames.
        const s32 alpha = Zp2FloatToS32(func_8007B5A8(f32(D_80091E74) / 12.0f) * 64.0f + 191.0f);
        EmitCommand(0xFB000000, 0xFFFFFF00 | (u32(alpha) & 0xFF));
        func_80066574(OverlayList(), GameWord(D_800E7BF8), 0, 16, 0xC0C0C0u, 0, 220, 320, 1, GameWord(D_80181F50));
    } else {
        Messages();
    }
    OverlayTextEnd();
}

void func_8010AAC8() {
    // With the list emptied first, each early return below leaves no messages to show.
    NoMessages();
    const u32 source = D_80181EF8;
    if (source == 0) return;
    const s32 length = func_80065670(source);
    const u32 copy = func_8004D4A8((length + 1) * 2);
    if (copy == 0) {
        static bool sSaid = false;
        if (!sSaid) zp2_log("[zp2] demo messages: no room on the heap for the text, none shown\n");
        sSaid = true;
        return;
    }
    u16* text = GamePtr<u16>(copy);
    const u16* from = GamePtr<const u16>(source);
    for (s32 i = 0; i < length; ++i) text[i] = from[i];
    text[length] = 0;  // the length is 16-bit: a longer text is cut there
    D_80181EF8 = copy;

    const s32 count = SplitMessages(text, length, nullptr);
    const u32 entries = count > 0 ? func_8004D4A8(count * 4) : 0;
    if (count > 0 && entries == 0) {
        static bool sSaid = false;
        if (!sSaid) zp2_log("[zp2] demo messages: no room on the heap for the list, none shown\n");
        sSaid = true;
        return;
    }
    if (count > 0) SplitMessages(text, length, GamePtr<u32>(entries));
    for (s32 i = 0; i < length; ++i) {
        if (text[i] == kPlus) text[i] = kSpace;
    }
    // Published last, once the text is split and its plus signs are replaced.
    D_80168FAC = entries;
    D_80168FB0 = count;
}

}  // extern "C"
