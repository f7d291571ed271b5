// The pre-race card: its texts and pictures prepared on the transition thread
// when a race is requested, in the depth buffer (unused while it shows), and
// drawn by the transition frame until it has faded out.
#include "game/race/intro_card.h"

#include <algorithm>
#include <initializer_list>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/pak/pak.h"
#include "game/race/race.h"
#include "port/ultra/mtx.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

// Lays out a block of borrowed memory once per race and then draws from it frame by frame.
// func_800B0F10 hands out pieces of the block through func_800B0E88: first a table of 40 words,
// then the line buffer, then the texts, picture and icons whose addresses go into the table.
// func_800B1558 turns the time into an alpha and passes it to Draw, which reads the table through
// Word. A word of 0 means the item is absent, and the drawing helpers skip it. Preparation must
// run first, since it also fills the two matrices.
constexpr s32 kShownFrom = 15, kFullFrom = 75, kFadeFrom = 300, kEndAt = 360, kFadeFrames = 60;
constexpr s32 kTracks = 19, kRaceTracks = 13;
constexpr s32 kLineChars = 255;  // the 512-byte line buffer
constexpr s32 kIconBank = 162;
// An entry's first byte is the track and its second the points target; the walk in CupOf stops
// after 12 entries even without a negative end mark.
constexpr s32 kCupEntryBytes = 12, kCupMax = 12;

// Words of the string table.
enum : s32 {
    // Words 0 to 18 hold the names of all 19 tracks, so this first named word follows directly
    // after them.
    kTrackName = 19,
    kLayoutName = 20,
    kPicture = 21,
    kIcons = 22,
    kRecordText = 23,  // text 304
    kHolderText = 24,  // text 291 ("%1" the holder)
    kOneStanding = 26,  // text 301 ("%1" the standing)
    kTwoStanding = 27,  // text 302 ("%1" the name, "%2" the standing)
    kStandings = 28,  // 28 + standing: texts 303, 293 to 300
    // Three words, 37 to 39, filled only in mode 10; 39 is the last that kIntroWords = 40 allows.
    kBikeNames = 37,
};

constexpr u32 kPipeSync = 0xE7000000, kCall = 0xDE000000, kEnd = 0xDF000000, kPrimColour = 0xFA000000;
constexpr u32 kLoadProjection = 0xDA380007, kLoadModelView = 0xDA380003;
constexpr u32 kShadeCombine[2] = {0xFCFFFFFF, 0xFFFE793C};
constexpr u32 kWhite = 0xFFFFFF00, kGrey = 0xC0C0C000, kBarTop = 0xFFA08000, kBarBottom = 0x80000000;

alignas(8) const u32 k2D[] = {kPipeSync, 0,          0xE3000A01, 0,    0xD9000000, 0,
                              0xE200001C, 0x00504240, 0xE3001201, 0x2000, kEnd,  0};
// Filled by func_800B0F10 and only referred to by address in Draw, so they must keep their
// contents as long as the card is drawn.
alignas(8) u8 sProjection[64], sModelView[64];

// The card's format commands: style; a left-aligned line at (x, y); a line
// centred in a box (left, top, width, height).
alignas(4) const char kStyle[] = "tzCl";
alignas(4) const char kLeft[] = "mxys";
alignas(4) const char kCentred[] = "mrs";
constexpr s32 kAlignLeft = 2, kAlignCentre = 0;

const u16 kSeparator[] = {' ', '-', ' ', 0};
const u16 kSpace[] = {' ', 0};
const u16 kVersus[] = {' ', 'v', 's', ' ', 0};

u32 W(const void* p) { return GameWord(p); }
u32 List() { return GameWord(&D_80173CC0); }
const SavedRecord& Saved() { return D_80182EA8; }
const RaceSetup& Setup() { return D_80182EA8.setup; }

// Counts 16-bit units before the terminator. A missing text counts as empty, so callers need no
// check of their own.
s32 Length(u32 text) {
    if (text == 0) return 0;
    const u16* t = GamePtr<const u16>(text);
    s32 n = 0;
    while (t[n] != 0) ++n;
    return n;
}

// Answers 0 for a missing table, an index out of range or an item that was never prepared, so
// callers test just one value.
u32 Word(s32 k) {
    if (D_8018F710 == 0 || k < 0 || k >= kIntroWords) return 0;
    return GamePtr<const u32>(D_8018F710)[k];
}
// Has no check of its own: the table must exist and k must lie in 0 to 39. func_800B0F10 returns
// early without a table for this reason.
void SetWord(s32 k, u32 value) { GamePtr<u32>(D_8018F710)[k] = value; }

// Works in place, one space for each line feed or carriage return, so the length stays the same.
// The text must be a writable copy such as func_800B0EB8 makes.
void Spaces(u32 text) {
    if (text == 0) return;
    for (u16* t = GamePtr<u16>(text); *t != 0; ++t)
        if (*t == 10 || *t == 13) *t = ' ';
}

// Turns the characters around in place and leaves the terminator at the end, so "ab" becomes "ba".
void Reverse(u32 text) {
    if (text == 0) return;
    u16* t = GamePtr<u16>(text);
    std::reverse(t, t + Length(text));
}

u32 Empty() { return func_800B0EB8(-1); }

// An archive entry unpacked into the card's area; 0 when it does not fit.
u32 Unpack(u32 entry) {
    // The size is compared as unsigned with the whole area first, which keeps the cast to s32
    // below from turning negative. Space taken for an entry that then fails to unpack is not given
    // back.
    const u32 size = func_80063A20(entry);
    if (size == 0 || size > u32(kIntroArea)) return 0;
    const u32 at = func_800B0E88(s32(size));
    if (at == 0 || func_80063A3C(entry, at) == 0) return 0;
    return at;
}

// A line built in the 512-byte buffer: texts, a player's 8-bit name and
// numbers, with "%1" and "%2" in a text put in from the arguments.
class Line {
public:
    // Every Line writes to the same buffer, and building one empties it. A line must therefore be
    // handed to Left or Centred before the next Line is made.
    Line() : at_(D_801821E8 != 0 ? GamePtr<u16>(D_801821E8) : nullptr) { Close(); }
    bool Ok() const { return at_ != nullptr; }
    u32 Text() const { return at_ != nullptr ? W(at_) : 0; }

    // The arguments go in through a nested Add without arguments of their own, so a "%1" inside a
    // name vanishes instead of recursing. A "%" before anything but 1 or 2 is copied as it stands.
    // Reading t[i + 1] stays inside the text, since at worst it is the terminator.
    Line& Add(u32 text, u32 first = 0, u32 second = 0) {
        if (text == 0) return *this;
        const u16* t = GamePtr<const u16>(text);
        for (s32 i = 0; t[i] != 0; ++i) {
            if (t[i] == '%' && (t[i + 1] == '1' || t[i + 1] == '2')) {
                Add(t[i + 1] == '1' ? first : second);
                ++i;
            } else {
                Put(t[i]);
            }
        }
        return *this;
    }
    Line& Add(const u16* text) { return Add(W(text)); }
    Line& Name(const char* name, s32 max) {
        for (s32 i = 0; i < max && name[i] != 0; ++i) Put(u8(name[i]));
        return *this;
    }
    // Digits are gathered from the lowest up, padded with zeros and put out backwards: Figures(5,
    // 2) stores '5', '0' and writes "05". Negative numbers count as 0. The digits asked for must
    // not exceed the 12 places of d.
    Line& Figures(s32 n, s32 digits) {
        char d[12];
        s32 k = 0;
        u32 v = u32(n < 0 ? 0 : n);
        do {
            d[k++] = char('0' + v % 10);
            v /= 10;
        } while (v != 0 && k < 11);
        while (k < digits) d[k++] = '0';
        while (k > 0) Put(u16(d[--k]));
        return *this;
    }
    // Characters past the 255th are dropped, which leaves the 256th unit for the terminator.
    // Closing after each one keeps the text valid at every moment.
    Line& Put(u16 c) {
        if (at_ != nullptr && n_ < kLineChars) at_[n_++] = c;
        Close();
        return *this;
    }

private:
    void Close() {
        if (at_ != nullptr) at_[n_] = 0;
    }
    u16* at_;
    s32 n_ = 0;
};

// A player's name as a 16-bit text, in one of two slots.
u32 WideName(s32 player, s32 slot) {
    static u16 sNames[2][12];
    u16* out = sNames[slot & 1];
    out[0] = 0;
    if (const ProfileRecord* p = ProfileOf(player)) {
        s32 i = 0;
        for (; i < 11 && p->name[i] != 0; ++i) out[i] = u8(p->name[i]);
        out[i] = 0;
    }
    return W(out);
}

s32 Points(s32 player) {
    const ProfileRecord* p = ProfileOf(player);
    // A negative score stands as none in the columns and standings.
    return p != nullptr ? std::max(0, s32(p->w0)) : 0;
}

s32 Humans() { return std::clamp(Setup().humans, 0, 4); }

// Leaves *width untouched when there is no text, so the caller has to set it beforehand.
void Left(s32 x, s32 y, u32 text, s32* width = nullptr) {
    if (text == 0) return;
    const s32 w = func_80066574(List(), W(kLeft), kAlignLeft, x, y, text);
    if (width != nullptr) *width = w;
}

// The box is 320 wide and starts at x - 160, which puts its middle at x; x = 160 covers the screen
// from 0 to 320.
void Centred(s32 x, s32 y, u32 text) {
    if (text != 0) func_80066574(List(), W(kCentred), kAlignCentre, x - 160, y, 320, 32, text);
}

// The low byte of rgb0 must be 0, because the alpha is merged in with an or.
u32 Rgba(u32 rgb0, s32 alpha) { return rgb0 | (u32(std::clamp(alpha, 0, 255)) & 0xFF); }

// The colours go round the corners: top left, top right, bottom right, bottom left. Rule and the
// bars in Quads both depend on this order.
void Quad(s32 x, s32 y, s32 w, s32 h, u32 c0, u32 c1, u32 c2, u32 c3) {
    if (w <= 0 || h <= 0) return;
    func_80060960(List(), x, y, w, h, 0, 0, 0, c0, c1, c2, c3);
}

// A rule fading out towards its far end.
void Rule(s32 x, s32 y, s32 w, s32 h, s32 a, bool fadeRight) {
    const u32 on = Rgba(kWhite, a), off = Rgba(kWhite, 0);
    if (fadeRight) {
        Quad(x, y, w, h, on, off, off, on);
    } else {
        Quad(x, y, w, h, off, on, on, off);
    }
}

// Cup modes: the list of the cup's tracks (terminated by a negative one).
struct Cup {
    s8 tracks[kCupMax];
    s32 count = 0;
    const u8* entries = nullptr;  // the track list's entries; null in mode 10
};

// In mode 10 the tracks come from a plain byte list and entries stays null, so there are no
// targets to read. The other modes copy the first byte of each 12-byte entry.
Cup CupOf(s32 mode) {
    Cup c{};
    if (mode == 10) {
        for (s32 i = 0; i < kCupMax && D_80093300[i] >= 0; ++i) c.tracks[c.count++] = D_80093300[i];
        return c;
    }
    const u32 list = func_800669F8(mode);
    if (list == 0) return c;
    c.entries = GamePtr<const u8>(list);
    for (s32 i = 0; i < kCupMax && s8(c.entries[kCupEntryBytes * i]) >= 0; ++i)
        c.tracks[c.count++] = s8(c.entries[kCupEntryBytes * i]);
    return c;
}

// A third of the card's alpha keeps the picture dim behind the texts: at most 255 / 3 = 85.
void Picture(s32 a) {
    const u32 picture = Word(kPicture);
    if (picture == 0) return;
    func_80073368(List());
    EmitCommand(kPrimColour, Rgba(kWhite, a / 3));
    func_80074E30(List(), picture, 0, 0, 0, 0x343EB, 0x272F0);
    func_800733A8(List());
}

void Icons(s32 mode, s32 a) {
    const u32 bank = Word(kIcons);
    if (bank == 0 || mode < 6 || mode > 10) return;
    const Cup cup = CupOf(mode);
    const s32 current = Saved().contestIndex;
    func_80073368(List());
    for (s32 i = 0; i < cup.count; ++i) {
        const s32 track = cup.tracks[i];
        // A track past the icon table has no icon.
        if (track < 0 || track >= kTracks) continue;
        s32 icon = D_800B40EC[track];
        u32 colour;
        // Races already run are grey, the current one pulses, and those to come use the next icon
        // in the bank at half alpha.
        if (i < current) {
            colour = Rgba(kGrey, a);
        } else if (i == current) {
            const f32 pulse = 175.0f + 80.0f * func_8007B5A8(f32(D_80173D08) / 7.0f);
            colour = Rgba(kWhite, s32(pulse) * a / 255);
        } else {
            colour = Rgba(kWhite, a / 2);
            ++icon;
        }
        const IntroPlace at = IntroIconPlace(cup.count, i);
        EmitCommand(kPrimColour, colour);
        // IntroIconPlace gives x in pixels but y in quarter pixels, so only x is multiplied by 4.
        func_80074E6C(List(), bank, icon, at.x * 4, at.y, 0xC000);
    }
    func_800733A8(List());
}

void Time(Line& l, s32 frames) {
    const IntroTime t = IntroTimeOf(frames);
    l.Figures(t.minutes, 1).Put(':').Figures(t.seconds, 2).Put('.').Figures(t.hundredths, 2);
}

// Mode 1 shows the entry at D_80093350 as a time; mode 2 takes the saved entry for the track and
// layout and shows its value as a plain number. Without an entry nothing is written.
void RecordLines(s32 mode) {
    const RaceSetup& s = Setup();
    const BestTimeEntry* e = nullptr;
    if (mode == 1) {
        if (D_80093350 != 0) e = GamePtr<const BestTimeEntry>(D_80093350);
    } else if (s.track >= 0 && s.track < kRaceTracks && s.layout >= 0 && s.layout < 6) {
        e = &Saved().bestTimes[s.track].second[s.layout];
    }
    if (e == nullptr) return;
    Line l;
    if (!l.Ok()) return;
    l.Add(Word(kRecordText)).Add(kSpace);
    if (mode == 1) {
        Time(l, e->time);
    } else {
        l.Figures(e->time, 1);
    }
    Centred(160, 104, l.Text());
    static u16 sHolder[12];
    s32 i = 0;
    for (; i < 11 && e->name[i] != 0; ++i) sHolder[i] = u8(e->name[i]);
    sHolder[i] = 0;
    Line h;
    h.Add(Word(kHolderText), W(sHolder));
    Centred(160, 160, h.Text());
}

// Points still missing to the target choose the text: target 20 with 14 points leaves 6, which is
// standing 2, word 30, text 294. One human gets a single line; otherwise the first two get one
// each, at y 96 and 128.
void StandingLines(s32 mode) {
    const Cup cup = CupOf(mode);
    const s32 current = Saved().contestIndex;
    // A race index past the cup's list has no target to stand against.
    if (cup.entries == nullptr || current < 0 || current >= cup.count) return;
    const s32 target = cup.entries[kCupEntryBytes * current + 1];
    const s32 h = Humans();
    if (h == 1) {
        Line l;
        l.Add(Word(kOneStanding), Word(kStandings + IntroStanding(target - Points(0))));
        Centred(160, 110, l.Text());
        return;
    }
    for (s32 i = 0; i < std::min(h, 2); ++i) {
        const s32 r = IntroStanding(target - Points(i));
        Line l;
        if (r == 0) {
            l.Add(Word(kStandings), WideName(i, 0));
        } else {
            l.Add(Word(kTwoStanding), WideName(i, 0), Word(kStandings + r));
        }
        Centred(160, 96 + 32 * i, l.Text());
    }
}

void ModeLines(s32 mode) {
    const s32 h = Humans();
    if (mode == 1 || mode == 2) {
        RecordLines(mode);
    } else if (mode >= 3 && mode <= 5) {
        // The sum has to be complete before any column is placed, as each height is a share of it.
        // Quads repeats the same sums so that its bars stand over these names.
        s32 sum = 0;
        for (s32 i = 0; i < h; ++i) sum += Points(i);
        for (s32 i = 0; i < h; ++i) Centred(IntroColumnOf(i, h, Points(i), sum).x, 180, WideName(i, 0));
    } else if (mode >= 6 && mode <= 9) {
        StandingLines(mode);
    } else if (mode == 10) {
        Line l;
        l.Add(WideName(0, 0)).Add(kSpace).Add(Word(kBikeNames)).Add(kVersus);
        l.Add(Word(kBikeNames + 2)).Add(kSpace).Add(Word(kBikeNames + 1));
        Centred(160, 74, l.Text());
    } else if (mode == 11) {
        Line l;
        l.Add(WideName(0, 0)).Add(kSeparator).Add(WideName(1, 1));
        Centred(160, 120, l.Text());
    }
}

// The rules sit at fixed distances from the text: 9 below the y used in modes 1, 2, 6 to 9 and 11,
// and 11 below the names of modes 3 to 5. Moving a line in ModeLines or its helpers means moving
// its rule here.
void Quads(s32 mode, s32 a, s32 underline) {
    EmitCommand(kPipeSync, 0);
    EmitCommand(kShadeCombine[0], kShadeCombine[1]);
    Rule(1, 36, underline, 3, a / 2, true);
    const s32 h = Humans();
    if (mode == 1 || mode == 2) {
        Rule(64, 113, 96, 2, a / 2, false);
        Rule(160, 113, 96, 2, a / 2, true);
        Rule(104, 169, 56, 3, a / 2, false);
        Rule(160, 169, 56, 3, a / 2, true);
    } else if (mode >= 6 && mode <= 9 && h == 1) {
        Rule(64, 119, 96, 3, a / 2, false);
        Rule(160, 119, 96, 3, a / 2, true);
    } else if (mode == 11) {
        Rule(64, 129, 96, 3, a / 2, false);
        Rule(160, 129, 96, 3, a / 2, true);
    } else if (mode >= 3 && mode <= 5) {
        s32 sum = 0;
        for (s32 i = 0; i < h; ++i) sum += Points(i);
        for (s32 i = 0; i < h; ++i) {
            const IntroColumn c = IntroColumnOf(i, h, Points(i), sum);
            Rule(c.x - 32, 191, 32, 3, a / 2, false);
            Rule(c.x, 191, 32, 3, a / 2, true);
            // Bars grow upwards from y = 160, so a height of 75 starts at 85. At height 0 Quad
            // drops the bar and its sides, and just the one-pixel cap remains.
            const s32 top = 160 - c.height;
            const u32 hi = Rgba(kBarTop, a), lo = Rgba(kBarBottom, a), edge = Rgba(kWhite, a);
            Quad(c.x - 8, top, 16, c.height, hi, hi, lo, lo);
            Quad(c.x - 9, top, 1, c.height, edge, edge, edge, edge);
            Quad(c.x + 8, top, 1, c.height, edge, edge, edge, edge);
            Quad(c.x - 9, top - 1, 18, 1, edge, edge, edge, edge);
        }
    }
    func_8006114C(List());
}

void Draw(s32 t, s32 a) {
    const s32 mode = Setup().mode;
    EmitCommand(kCall, W(k2D));
    EmitCommand(kLoadProjection, W(sProjection));
    EmitCommand(kLoadModelView, W(sModelView));
    Picture(a);
    Icons(mode, a);

    func_80065224(List());
    func_80063F18(0);
    func_80066574(List(), W(kStyle), 0, 16, 0xFFFFFFu, a);
    // While fading in, the title slides from the left and slows as it arrives: alpha 4 gives 251 *
    // 251 / 256 = 246, so x is -214, and alpha 255 gives x = 32. During the fade-out it stays in
    // place.
    const s32 s = t <= kFadeFrom - 1 ? (255 - a) * (255 - a) / 256 : 0;
    s32 width = 0;
    const u32 layout = Word(kLayoutName);
    if (Length(layout) == 0) {
        Left(32 - s, 30, Word(kTrackName), &width);
    } else {
        Line l;
        l.Add(Word(kTrackName)).Add(kSeparator).Add(layout);
        Left(32 - s, 30, l.Text(), &width);
    }
    ModeLines(mode);
    func_80065274(List());

    // The underline comes after the texts because it needs the measured title width. Taking off
    // the slide s makes it grow along with the title.
    Quads(mode, a, std::max(0, width - s));
}

u32 Text(s32 id) {
    const u32 t = func_800B0EB8(id);
    Spaces(t);
    return t;
}

}  // namespace

// The ramp up starts at 0 for t = 15 and reaches 250 at t = 74; the ramp down runs from 255 at t =
// 300 to 4 at t = 359. Outside 15 to 359 the answer is 0.
s32 IntroAlpha(s32 t) {
    if (t < kShownFrom || t >= kEndAt) return 0;
    if (t < kFullFrom) return (t - kShownFrom) * 255 / kFadeFrames;
    if (t < kFadeFrom) return 255;
    return (kEndAt - t) * 255 / kFadeFrames;
}

bool IntroDone(s32 t) { return t >= kEndAt; }

// Here d is the target minus the points: 7 and 8 give 1, 6 gives 2, 1 gives 7, and a target
// reached or passed gives 8.
s32 IntroStanding(s32 d) {
    if (d >= 9) return 0;
    if (d >= 7) return 1;
    if (d <= 0) return 8;
    return 8 - d;
}

// Up to eight icons share one row at 720 / 4 = pixel 180. Larger cups wrap after six: icon 7 lands
// at x 86, y 768, which is pixel 192.
IntroPlace IntroIconPlace(s32 n, s32 i) {
    if (n <= 4) return {84 + 40 * i, 720};
    if (n <= 8) return {32 + 32 * i, 720};
    return {48 + 38 * (i % 6), 624 + 144 * (i / 6)};
}

IntroColumn IntroColumnOf(s32 i, s32 h, s32 points, s32 sum) {
    IntroColumn c{160, 0};
    // One human has no spread to stand in: the middle of the screen.
    if (h > 1) c.x = s32(160.0f + f32(h) * (f32(i) / f32(h - 1) - 0.5f) * 50.0f);
    // Heights are percentages of the sum, so 3 and 1 points give 75 and 25. With no points at all
    // everyone gets an equal 100 / h, which also avoids dividing by zero.
    if (h > 0) c.height = sum > 0 ? std::max(0, points) * 100 / sum : 100 / h;
    return c;
}

// Counts 60 frames to the second: 3725 frames give 1 minute, 2 seconds and 5 * 100 / 60 = 8
// hundredths.
IntroTime IntroTimeOf(s32 frames) {
    const s32 t = std::max(0, frames);
    return {t / 3600, (t / 60) % 60, (t % 60) * 100 / 60};
}

extern "C" {

// Hands out the area front to back in multiples of 16 bytes, so 33 bytes take 48. Single pieces
// are never returned; only func_800B0F10 starts over.
u32 func_800B0E88(s32 size) {
    const s32 rounded = (std::max(0, size) + 15) & ~15;
    // The console never checked the room left: the picture and the icon bank
    // could run past the depth buffer.
    if (D_8018F708 == 0 || size < 0 || rounded > D_8018F70C) return 0;
    const u32 at = D_8018F708;
    D_8018F708 += u32(rounded);
    D_8018F70C -= rounded;
    return at;
}

// Makes a private copy that Spaces and Reverse may change. A negative id gives an empty text with
// just a terminator; 0 comes back only when the area has no room.
u32 func_800B0EB8(s32 id) {
    const u32 source = id >= 0 ? func_80061894(id) : 0;
    const s32 n = Length(source);
    const u32 at = func_800B0E88(2 * (n + 1));
    if (at == 0) return 0;
    u16* out = GamePtr<u16>(at);
    if (n > 0) std::copy_n(GamePtr<const u16>(source), n, out);
    out[n] = 0;
    return at;
}

void func_800B0F10() {
    // Starting over here invalidates every address handed out for the previous card. With no
    // buffer the room is 0 and each later request fails.
    D_8018F708 = D_80173BC0;
    D_8018F70C = D_80173BC0 != 0 ? kIntroArea : 0;
    func_8007AE7C(sProjection, 0.0f, 320.0f, 240.0f, 0.0f, -10.0f, 10.0f, 1.0f);
    func_8007A8E0(sModelView);
    D_8018F710 = func_800B0E88(4 * kIntroWords);
    D_801821E8 = func_800B0E88(512);
    D_80181EF8 = 0;
    if (D_8018F710 == 0) return;
    std::fill_n(GamePtr<u32>(D_8018F710), kIntroWords, 0u);
    const RaceSetup& s = Setup();
    for (s32 k = 0; k < kTracks; ++k) SetWord(k, Text(D_800B40A0[k]));
    SetWord(kLayoutName, Empty());
    if (s.track >= 0 && s.track < kRaceTracks) {
        // Layouts 3 to 5 reuse the names of 0 to 2 spelled backwards: layout 4 takes the second
        // text after the track's own name and reverses it.
        const u32 name = Text(D_800B40A0[s.track] + s.layout % 3 + 1);
        if (s.layout >= 3 && s.layout <= 5) Reverse(name);
        SetWord(kLayoutName, name);
    }
    const bool known = s.track >= 0 && s.track < kTracks;
    // An unknown track takes the layout word, which is the empty text at this point, rather than
    // an index outside the name table.
    SetWord(kTrackName, known ? Word(s.track) : Word(kLayoutName));
    SetWord(kPicture, known ? Unpack(u32(D_800E3C74[s.track])) : 0);
    SetWord(kIcons, Unpack(kIconBank));
    SetWord(kRecordText, Text(304));
    SetWord(24, Text(291));
    SetWord(25, Text(292));
    for (s32 k = 0; k < 3; ++k) SetWord(26 + k, Text(301 + k));
    SetWord(29, Text(293));
    for (s32 k = 0; k < 7; ++k) SetWord(30 + k, Text(294 + k));
    if (s.mode == 10) {
        const s32 b0 = ProfileOf(0) != nullptr ? ProfileOf(0)->model : 0;
        const s32 b1 = ProfileOf(1) != nullptr ? BikeIndex(ProfileOf(1)->model) : 0;
        SetWord(kBikeNames, Text(8 + b0));
        SetWord(kBikeNames + 1, Text(8 + b1));
        SetWord(kBikeNames + 2, Text(21 + b1));
    }
    if (s.mode == 14) {
        s32 room = 1;
        // Room is one unit for the terminator plus the lengths of texts 87 to 90, an upper bound,
        // as 89 is not among those copied.
        for (s32 id = 87; id <= 90; ++id) room += Length(func_80061894(id));
        D_80181EF8 = func_800B0E88(2 * room);
        if (D_80181EF8 != 0) {
            u16* out = GamePtr<u16>(D_80181EF8);
            for (s32 id : {87, 88, 90}) {
                const u32 t = func_80061894(id);
                const s32 n = Length(t);
                // copy_n answers the end of what it wrote, so the texts join without a gap and one
                // terminator closes them all.
                if (n > 0) out = std::copy_n(GamePtr<const u16>(t), n, out);
            }
            *out = 0;
        }
    }
}

// Answers 1 as long as the card lasts, including the first frames whose alpha is 0 and which draw
// nothing, and 0 from t = 360 on.
s32 func_800B1558(s32 t) {
    if (IntroDone(t)) return 0;
    const s32 a = IntroAlpha(t);
    if (a >= 1) Draw(t, a);
    return 1;
}

}  // extern "C"
