// The knockout tournament's pages: the entrants with their names and the
// variant, the bracket view with its scrolling camera, and one entrant's
// matches round by round.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/frontend/bracket.h"
#include "game/frontend/framework.h"
#include "game/frontend/text_entry.h"
#include "game/sound/sound.h"
#include "port/ultra/mtx.h"

namespace {

using frontend::Page;

// A page handler is called with one of these and returns 0 for those it does not know. The meaning
// of x depends on the message: for kBackdrop, kRingParameters and kDrawBlock it is the address of
// a block to fill in, for kUnavailable the position of an item.
enum Message : s32 {
    kOpen = 0,
    kClose = 1,
    kUpdate = 2,
    kCaption = 3,
    kEarlyDraw = 4,
    kFaceAfterLights = 5,
    kFacePictures = 6,
    kFaceText = 8,
    kInput = 12,
    kSelect = 13,
    kBack = 14,
    kRingParameters = 15,
    kRingMotion = 16,
    kBackdrop = 18,
    kDrawBlock = 19,
    kUnavailable = 24,
};

// The entrant page's items by their words.
enum : u32 { kAdd = 0, kRemove = 1, kVariant = 2, kStart = 3 };
constexpr s32 kVariants = 4;
constexpr s32 kNameChars = 8;
constexpr s32 kAddTitle = 92;
constexpr s32 kVariantHelp = 149, kBracketHelp = 143, kResultsHelp = 144;
constexpr s32 kFirstOutcome = 210;

constexpr u32 kLeft = 0x20200, kRight = 0x10100, kUp = 0x80800, kDown = 0x40400;
constexpr u32 kNext = 0x50500, kPrevious = 0xA0A00;
constexpr s32 kMoveSound = 16;

constexpr u32 kNameBufferBytes = 16 * 1024;
// What a glyph can add to a list at most (its texture load, colour, shadow
// and rectangle), what a template call adds besides, and the block's end.
// Queued glyphs are written when the batch flushes, so a box is laid only
// when what is queued could still be written; else the batch is flushed first,
// and with no room left the rest of the bracket goes without names.
constexpr u32 kGlyphBytes = 128, kCallBytes = 64, kEndBytes = 32;
constexpr s32 kBoxW = 52, kBoxH = 28, kColumn = 96, kBar = 4;
constexpr u32 kLoadModelView = 0xDA380003, kSegment9 = 0xDB060024, kCallList = 0xDE000000, kEndList = 0xDF000000;
constexpr u32 kRowStripes[2] = {0x60000000, 0x20FFFFFF};
constexpr u32 kGrey = 0x808080, kWhite = 0xFFFFFF;

SavedRecord& Live() { return D_80182EA8; }
// One record serves both the bracket page and the results page: the bracket keeps its layout,
// cursor and camera here, the results page its chosen entrant, turn direction and row count. Both
// write the entrant count at opening.
BracketView& View() { return D_800E6BA8; }
u32 List() { return GameWord(&D_80173CC0); }

// The count as the entrant page keeps it, and as the bracket reads it; the
// race counter the bracket reads.
s32 Stored() { return std::clamp(Live().tournamentEntrants, 0, bracket::kMaxEntrants); }
s32 Bracketed() { return bracket::Entrants(Live().tournamentEntrants); }
s32 Race(s32 n) { return bracket::Counter(Live().tournamentRace, n); }
s32 Variant() { return std::clamp(Live().tournamentVariant, 0, kVariants - 1); }
const ProfileRecord& Entrant(s32 e) { return Live().saved[std::clamp(e, 0, bracket::kMaxEntrants - 1)]; }
bool StillIn(s32 e) { return Entrant(e).w0 == bracket::kStillIn; }
u32 NameOf(s32 e) { return GameWord(Entrant(e).name); }

void Sound(s32 sound, s32 mix) { func_8005CCE0(sound, 0x10000, 64, mix, 1.0f); }

// Looking items up by word frees the code from where the page puts them. -1 means the page has no
// such item, so callers must test or clamp the result before using it as a position.
s32 ItemWith(u32 page, u32 word) {
    for (s32 i = 0; i < Page(page).count; ++i)
        if (frontend::Item(page, i).word == word) return i;
    return -1;
}
u32 WordAt(u32 page, s32 item) {
    return item >= 0 && item < Page(page).count ? frontend::Item(page, item).word : u32(-1);
}

// The active player's triggered buttons (moves repeat while held).
u32 Trigger(u32 inputs) {
    const MenuInput* in = inputs != 0 ? GamePtr<MenuInput>(inputs) : D_801820D8;
    return in[D_80092CC8 & 3].repeat;
}

// How far the page has come in, eased both ways.
f32 Ease(f32 p) { return p < 0.5f ? 2.0f * p * p : 1.0f - 2.0f * (1.0f - p) * (1.0f - p); }

void StillBackdrop(s32 x) {
    BackdropBlock& b = *GamePtr<BackdropBlock>(u32(x));
    b.turn = 0.0f;
    b.scale = 0.0f;
}

// A side of match m as the bracket shows it: its entrants still in there.
bracket::Side InAt(const bracket::Side& side, s32 m) {
    bracket::Side s = side;
    s.count = bracket::Prune(s.count, s.list, m, Live().saved);
    return s;
}

}  // namespace

// ---- the entrant page ----

extern "C" {

void func_800D4674(s32 accepted) {
    if (accepted == 0) return;
    SavedRecord& r = Live();
    const s32 n = Stored();
    if (n >= bracket::kMaxEntrants) return;
    char* name = r.saved[n].name;
    name[kNameChars] = 0;
    const bool blank = std::all_of(name, name + std::strlen(name), [](char c) { return c == ' '; });
    if (blank) {
        char word[24];
        const s32 length = std::snprintf(word, sizeof word, "Player%d", n + 1);
        // The count is below 16 here, so the longest word is Player16, exactly the 8 characters
        // allowed. The copy leaves out snprintf's terminator, and the zero set at name[8] above
        // still ends it.
        std::memcpy(name, word, size_t(std::clamp(length, 0, kNameChars)));
    }
    r.tournamentEntrants = n + 1;
    r.w0 = 1;
}

s32 func_800D479C(u32 inputs, u32 page, s32 message, s32 x, s32 index) {
    SavedRecord& r = Live();
    switch (message) {
    case kOpen: {
        // The count comes from the pak as read; the bracket and its tables
        // hold 16 entrants at most.
        if (r.tournamentEntrants != Stored()) {
            r.tournamentEntrants = Stored();
            r.w0 = 1;
        }
        const s32 n = r.tournamentEntrants;
        s32& cursor = frontend::Cursor(page, 0);
        const u32 word = WordAt(page, cursor);
        s32 to = -1;
        // The cursor may have been left on an item that the present count rules out: Start needs
        // three entrants, Remove needs one, Add needs a free slot. With 2 entrants a cursor on
        // Start moves to Add; with 16 a cursor on Add moves to Start. If the page lacks the target
        // item, the cursor stays.
        if ((word == kStart && n < 3) || (word == kRemove && n == 0))
            to = ItemWith(page, kAdd);
        else if (word == kAdd && n > 15)
            to = ItemWith(page, kStart);
        if (to >= 0) cursor = to;
        // Feeder matches are worked out from the number of entrants, so a race number from before
        // would point into a different bracket once this page changes the list; it is dropped on
        // every opening.
        r.tournamentRace = -1;
        break;
    }
    case kUpdate: {
        const s32 n = Stored();
        if (frontend::CursorWord(page, 0) == kVariant)
            func_800D8100(kVariantHelp, s32(page));
        else
            func_800D835C(0, s32(page), 0);
        for (s32 i = 0; i < Page(page).count; ++i) {
            FrontEndItem& item = frontend::Item(page, i);
            if (item.word == kAdd) item.picture = n > 15 ? 4 : 0;
            if (item.word == kRemove) item.picture = n < 1 ? 5 : 1;
            if (item.word == kStart) item.picture = n < 3 ? 6 : 3;
        }
        break;
    }
    case kCaption: {
        const s32 n = Stored();
        const u32 list = List();
        func_80065224(list);
        func_80066574(list, GameWord(D_800B6D18), 2, 11, -1, 19 - n / 2, 0xFF8040A0u, 0xFFA04020u,
                      s32(D_800E1F78 * 255.0f), 256, 60 - 2 * n, 320, 240);
        for (s32 e = 0; e < n; ++e) func_80066574(list, GameWord(D_800B6D24), NameOf(e));
        func_80065274(list);
        return 0;
    }
    case kFaceText: {
        const s32 shown = D_800E4AA0[index < 0 ? 0 : index & 3];
        const u32 word = WordAt(page, shown);
        if (word == kAdd) func_800C92DC(91);
        if (word == kRemove) func_800C92DC(93);
        if (word == kVariant) func_800C92DC(95 + Variant());
        if (word == kStart) func_800C92DC(94);
        break;
    }
    case kSelect: {
        frontend::SelectSound();
        const s32 n = Stored();
        const s32 player = index < 0 ? 0 : index & 3;
        switch (frontend::CursorWord(page, player)) {
        case kAdd:
            // The name is typed straight into the record just past the last entrant, which is not
            // yet part of the list. func_800D4674 raises the count if the entry is accepted;
            // otherwise the slot simply stays outside it.
            if (n <= 15)
                func_800C1408(kAddTitle, kNameChars, GameWord(r.saved[n].name), 0,
                              GameWord(reinterpret_cast<const void*>(&func_800D4674)), 0);
            break;
        case kRemove:
            if (n >= 1) {
                // Removal only lowers the count. The last record stays in memory and becomes the
                // slot the next Add writes to.
                r.tournamentEntrants = n - 1;
                r.w0 = 1;
                func_800C5860(-1.0f);
                if (n - 1 == 0) func_800C5924(inputs, player, std::max(ItemWith(page, kAdd), 0));
            }
            break;
        case kVariant:
            r.tournamentVariant = (Variant() + 1) % kVariants;
            r.w0 = 1;
            func_800C5860(1.0f);
            break;
        case kStart:
            if (n >= 3) func_800DEE78();
            break;
        default:
            break;
        }
        break;
    }
    case kBack:
        func_800C9138(GameWord(&D_800E3964), 1);
        break;
    case kRingParameters:
        frontend::WiderRing(x);
        break;
    case kBackdrop: {
        BackdropBlock& b = *GamePtr<BackdropBlock>(u32(x));
        const f32 n = f32(Stored());
        // Both figures are 0 with no entrants. The turn is a parabola that peaks at 14 entrants
        // (26.6) and drops to about 25.8 at sixteen, while the scale keeps rising, to 16 / 24 +
        // 0.28125 * 4, about 1.79.
        b.turn = -n * n / 7.0f + 3.9f * n;
        b.scale = n / 24.0f + 0.28125f * std::sqrt(n);
        break;
    }
    case kUnavailable: {
        const s32 n = Stored();
        const u32 word = WordAt(page, x);
        return (word == kAdd && n > 15) || (word == kRemove && n < 1) || (word == kStart && n < 2) ? 1 : 0;
    }
    default:
        break;
    }
    return 0;
}

}  // extern "C"

// ---- the bracket view ----

namespace {

f32 Spacing(s32 round) { return D_800E404C[std::clamp(round, 0, 3)]; }

// Match m at (x, y) and, to its left, the matches that feed it.
void Lay(s32 n, s32 m, f32 x, f32 y, s32 counter, s32 depth) {
    // The final is match n - 2, and match m is fed by 2m - n from above and 2m + 1 - n from below;
    // a negative number means no match feeds that side. With 5 entrants the final is 3, fed by 1
    // and 2, and 2 is fed by 0 from below only. Feeders have lower numbers than m, so the
    // recursion ends by itself and depth is a second bound.
    BracketView& v = View();
    const s32 r = std::clamp(bracket::Round(n, m), 0, 3);
    const s32 k = v.laid[r];
    if (k < 16) {
        // Positions are stored negated because the camera uses them as they are: the stored pair
        // is the shift that brings this match to the origin.
        v.x[r][k] = -x;
        v.y[r][k] = -y;
        if (m == counter) {
            v.round = r;
            v.index = k;
        }
        v.laid[r] = k + 1;
    }
    if (depth >= bracket::kMaxEntrants) return;
    const f32 s = Spacing(r);
    // The upper feeder and everything behind it is laid before the lower one, so within a round
    // the indices run from top to bottom, which the up and down buttons rely on.
    if (2 * m >= n) Lay(n, 2 * m - n, x - kColumn, y - s, counter, depth + 1);
    if (2 * m + 1 >= n) Lay(n, 2 * m + 1 - n, x - kColumn, y + s, counter, depth + 1);
}

// Where this frame's names go: the buffer of its parity and how far the
// frame's draws have filled it.
struct NameList {
    u32 base = 0;
    u32 at = 0;
    u32 queued = 0;  // the most the glyphs queued since the last flush can write
    // With base and at both 0 this still reports a full buffer, so base has to be tested before
    // the result means anything.
    u32 Room() const { return base + kNameBufferBytes - at; }
};
NameList sNames;

void Quad(s32 x, s32 y, s32 w, s32 h, u32 c0, u32 c1, u32 c2, u32 c3) {
    func_80060960(List(), x, y, w, h, 0, 0, 0, c0, c1, c2, c3);
}
void Quad(s32 x, s32 y, s32 w, s32 h, u32 c) { Quad(x, y, w, h, c, c, c, c); }

struct NameColour {
    u32 colour;
    s32 alpha;
};

NameColour SideColour(const bracket::Side& side, s32 m, s32 counter) {
    if (m < counter) {
        // An entrant's record holds the number of the match that knocked it out, so the loser of a
        // played match is the one whose number equals m. It is greyed, and the winner stays white.
        const bool lost = side.count == 1 && Entrant(side.list[0]).w0 == u32(m);
        return {lost ? 0x606060u : kWhite, 255};
    }
    // The current match pulses: the sine carries alpha between 1 and 255, one full swing taking
    // about 38 counts of D_80092B5C (2 pi * 6).
    if (m == counter) return {0x00FFFF, s32(128.0f + 127.0f * std::sin(f32(D_80092B5C) / 6.0f))};
    return {kWhite, 255};
}

void BoxNames(s32 m, s32 x, s32 y, s32 counter, const bracket::Side (&sides)[2]) {
    if (sNames.base == 0) return;
    u32 name[2];
    NameColour colour[2];
    // The bound starts with one call and one block end. Two full 8-character names bring it to 64
    // + 32 + 16 * 128 = 2144 bytes, which must fit beside what is already queued.
    u32 worst = kCallBytes + kEndBytes;
    for (s32 k = 0; k < 2; ++k) {
        const bracket::Side in = InAt(sides[k], m);
        name[k] = in.count == 1 ? NameOf(in.list[0]) : GameWord(D_800B6DB4);
        colour[k] = SideColour(in, m, counter);
        worst += u32(strnlen(GamePtr<const char>(name[k]), kNameChars)) * kGlyphBytes;
    }
    if (sNames.queued + worst > sNames.Room()) {
        // Flushing writes the queued glyphs and moves at forward, so Room() shrinks; that is why
        // worst is compared with it once more afterwards.
        func_8006541C(GameWord(&sNames.at));
        sNames.queued = 0;
    }
    if (worst > sNames.Room()) return;
    sNames.queued += worst - kEndBytes;
    // Passing the address of sNames.at where other calls pass List() sends the text to the name
    // buffer instead of the main list.
    func_80066574(GameWord(&sNames.at), GameWord(D_800B6DA4), x, y + 10, kBoxW, kBoxH, colour[0].colour,
                  colour[0].alpha, name[0], colour[1].colour, colour[1].alpha, name[1]);
}

// The boxes and bars of match m and those that feed it, or (names set) their
// names, in a pass of their own: the glyphs share the quad batch.
void DrawMatch(s32 n, s32 m, s32 x, s32 y, s32 counter, bool names, s32 depth) {
    bracket::Side sides[2];
    s32 round = 0;
    if (!bracket::Sides(n, m, sides[0], sides[1], round)) return;
    const s32 s = s32(Spacing(round));
    auto feeders = [&] {
        if (depth >= bracket::kMaxEntrants) return;
        for (s32 k = 0; k < 2; ++k)
            if (sides[k].match >= 0)
                DrawMatch(n, sides[k].match, x - kColumn, y + (k == 0 ? -s : s), counter, names, depth + 1);
    };
    if (names) {
        BoxNames(m, x, y, counter, sides);
        feeders();
        return;
    }
    const bool played = m < counter;
    const u32 a = (played ? 0x20u : 0x80u) << 24;
    Quad(x, y, kBoxW, kBoxH, a | 0xA0A0A0, a | 0x606060, a | 0x000000, a | 0x404040);
    const u32 light = played ? 0x80404040 : 0x80FFFFFF;
    Quad(x, y - 1, kBoxW, 1, light);
    Quad(x - 1, y - 1, 1, kBoxH + 1, light);
    Quad(x + kBoxW, y, 1, kBoxH + 1, 0x80000000);
    Quad(x, y + kBoxH, kBoxW, 1, 0x80000000);
    const s32 mid = y + kBoxH / 2 - kBar / 2;
    constexpr u32 kConnector = 0xFF503040;
    constexpr s32 kHalf = (kColumn - kBoxW) / 2, kStub = 8;
    for (s32 k = 0; k < 2; ++k) {
        const s32 dy = k == 0 ? -s : s;
        if (sides[k].match < 0) {
            // A side without a feeding match gets a short stub. The two sit 4 above and 4 below
            // the middle bar, at y + 8 and y + 16, so they stay apart.
            Quad(x - kStub, mid + (k == 0 ? -kBar : kBar), kStub, kBar, kConnector);
            continue;
        }
        // Three quads make an elbow: from the box left to x - 22, along a vertical there to the
        // feeder's height, and on to the feeder's right edge at x - 44. The extra kBar of height
        // fills the corner whether dy points up or down.
        Quad(x - kHalf, mid, kHalf, kBar, kConnector);
        Quad(x - kHalf, std::min(mid, mid + dy), kBar, std::abs(dy) + kBar, kConnector);
        Quad(x - kColumn + kBoxW, mid + dy, kHalf, kBar, kConnector);
    }
    feeders();
}

void DrawBracket(f32 zoom) {
    const BracketView& v = View();
    const s32 n = v.entrants;
    if (n < 2) return;
    const u32 slot = EmitMatrixSlots(1);
    if (slot == 0) return;
    float m[4][4] = {};
    m[0][0] = m[1][1] = zoom;
    m[2][2] = m[3][3] = 1.0f;
    // The selected box is placed by its centre: half its width is 26, so once the camera has
    // arrived the centre lands at x = 140 whatever the zoom. The zoom multiplies the camera shift
    // too, because the distances between boxes are scaled with them.
    m[3][0] = (v.cameraX - 26.0f) * zoom + 140.0f;
    m[3][1] = (v.cameraY - 13.0f) * zoom + 120.0f;
    func_8007A758(m, GamePtr<void>(slot));
    EmitCommand(kLoadModelView, slot);

    DrawMatch(n, n - 2, 0, 0, Race(n), false, 0);
    func_8006114C(List());
    constexpr u32 kBeginBytes = 8;
    if (sNames.base == 0 || sNames.Room() < kBeginBytes + kCallBytes + kEndBytes) return;
    const u32 start = sNames.at;
    func_80065224(GameWord(&sNames.at));
    sNames.queued = 0;
    DrawMatch(n, n - 2, 0, 0, Race(n), true, 0);
    func_80065274(GameWord(&sNames.at));
    // The buffer is our own list: its end is written straight in.
    GamePtr<u32>(sNames.at)[0] = kEndList;
    GamePtr<u32>(sNames.at)[1] = 0;
    sNames.at += 8;
    // Segment 9 is pointed at where this draw's names start, so a call to offset 0 of that segment
    // runs just this draw's part of the buffer, up to the end command written above.
    EmitCommand(kSegment9, start);
    EmitCommand(kCallList, 0x09000000);
}

// This frame's name buffer, empty; the draws after the first add to it.
void StartNames() {
    // Two buffers alternate by frame parity, so the names written now do not overwrite those built
    // for the frame before, which may still be being read.
    const u32 handle = D_800E6BA0[D_80091E70 & 1];
    sNames.base = sNames.at = handle != 0 ? func_800639B0(handle) : 0;
    sNames.queued = 0;
    if (sNames.base != 0 && func_800639D0(handle) < kNameBufferBytes) sNames.base = sNames.at = 0;
}

f32 Zoom() {
    const f32 away = 1.0f - D_800E1F78;
    return 1.0f - away * away;
}

}  // namespace

extern "C" {

s32 func_800D57E8(u32 inputs, u32 page, s32 message, s32 x, s32) {
    BracketView& v = View();
    switch (message) {
    case kOpen: {
        // Lay appends to each round at its count, so the counts must be zero before it runs; left
        // over from an earlier opening they would push the new matches behind the old ones.
        std::fill(std::begin(v.laid), std::end(v.laid), 0);
        v.round = v.index = 0;
        const s32 n = Bracketed();
        v.entrants = n;
        if (n >= 2) Lay(n, n - 2, 0.0f, 0.0f, Race(n), 0);
        v.cameraX = v.x[v.round][v.index];
        v.cameraY = v.y[v.round][v.index];
        func_800D8100(kBracketHelp, s32(page));
        // The old handles are overwritten, not freed, so each opening must be matched by a kClose.
        // A handle of 0 is allowed: StartNames then leaves the bracket without names.
        for (u32& h : D_800E6BA0) h = func_80063730(kNameBufferBytes);
        break;
    }
    case kClose:
        for (u32& h : D_800E6BA0) {
            if (h != 0) func_80063878(h);
            h = 0;
        }
        sNames = {};
        break;
    case kUpdate:
        v.cameraX = 0.125f * v.x[v.round & 3][v.index & 15] + 0.875f * v.cameraX;
        v.cameraY = 0.125f * v.y[v.round & 3][v.index & 15] + 0.875f * v.cameraY;
        break;
    case kEarlyDraw:
        // StartNames has to run before both draws of a frame. It empties the buffer, and the
        // larger draw in kFaceAfterLights appends behind this one; emptying it again there would
        // overwrite names the main list still calls.
        StartNames();
        DrawBracket(Zoom());
        break;
    case kFaceAfterLights:
        DrawBracket(Zoom() * 1.5f);
        break;
    case kInput: {
        const u32 t = Trigger(inputs);
        if ((t & (kLeft | kRight | kUp | kDown)) == 0) return 0;
        const s32* k = v.laid;
        const s32 r = std::clamp(v.round, 0, 3), i = v.index;
        s32 nr = r, ni = i;
        if ((t & kLeft) != 0) {
            if (r >= 1) {
                nr = r - 1;
                // Round 0 can be short of matches, and those it has feed the lowest places of
                // round 1, so the index is shifted by the 2 * k[1] - k[0] missing places. With one
                // match in round 0 and two in round 1, left from index 1 gives 1 + 2 - 4 = -1,
                // clamped to 0 below, and right from index 0 gives (0 + 4 - 1) / 2 = 1.
                ni = r == 1 ? k[0] + 2 * i - 2 * k[1] : 2 * i;
            }
        } else if ((t & kRight) != 0) {
            if (r <= 2 && k[r + 1] > 0) {
                nr = r + 1;
                ni = r == 0 ? (i + 2 * k[1] - k[0]) / 2 : i / 2;
            }
        } else if ((t & kUp) != 0) {
            if (i > 0) ni = i - 1;
        } else if (i < k[r] - 1) {
            ni = i + 1;
        }
        ni = std::clamp(ni, 0, std::max(k[nr] - 1, 0));
        if (nr != r || ni != i) {
            v.round = nr;
            v.index = ni;
            Sound(kMoveSound, 0);
        }
        return 1;
    }
    case kSelect:
        frontend::SelectSound();
        func_800C9138(GameWord(&D_800E1794), 0);
        break;
    case kBack:
        if (frontend::Menu().history[0] == GameWord(&D_800E4010)) func_800C9138(GameWord(&D_800E4010), 1);
        break;
    case kBackdrop:
        StillBackdrop(x);
        break;
    case kDrawBlock: {
        RingDrawBlock& b = *GamePtr<RingDrawBlock>(u32(x));
        const f32 p = D_800E1F78;
        b.lights = 0x7FF0;
        b.extra[1] = 0;
        b.faceOffset[0] = 1.0f + 1.8f * Ease(p);
        b.faceScale = 1.0f - 0.15f * p;
        break;
    }
    default:
        break;
    }
    return 0;
}

}  // extern "C"

// ---- an entrant's results ----

namespace {

constexpr s32 kRowH = 24, kTableW = 256;
constexpr s32 kRowText = 40;  // the characters of a row's first line

// Centres the header and its rows on 0: 4 rows make 5 lines of 24, so the top is at -60 and the
// bottom at 60. Stripes and text both start from here and so line up.
s32 HeaderY(s32 rows) { return -(rows + 1) * kRowH / 2; }

// The match of round u in which entrant e played (or plays next), and the
// other side there; -1 when e never reached that round.
s32 MatchIn(s32 n, s32 u, s32 e, bracket::Side& opponent) {
    for (s32 m = 0; m <= n - 2; ++m) {
        bracket::Side sides[2];
        s32 round = 0;
        if (!bracket::Sides(n, m, sides[0], sides[1], round) || round != u) continue;
        for (s32 k = 0; k < 2; ++k) {
            // Pruned sides leave out whoever was knocked out earlier, so a beaten entrant is found
            // in no later round. One still in is found in the rounds to come as a possible player,
            // against a side that may hold several.
            const bracket::Side in = InAt(sides[k], m);
            if (std::find(in.list, in.list + in.count, e) == in.list + in.count) continue;
            opponent = InAt(sides[1 - k], m);
            return m;
        }
    }
    return -1;
}

// 210, + 4 while the opponent is still in (or not yet known), + 2 when e lost
// that match, + 1 for the final.
s32 Outcome(s32 n, s32 m, s32 e, const bracket::Side& opponent) {
    const bool opponentIn = opponent.count != 1 || StillIn(opponent.list[0]);
    const bool lost = Entrant(e).w0 == u32(m);
    // Winning an early match gives 210, losing one to an opponent who was beaten later 212, a
    // final not yet settled 215, and losing the final to an opponent still in 210 + 4 + 2 + 1 =
    // 217.
    return kFirstOutcome + (opponentIn ? 4 : 0) + (lost ? 2 : 0) + (m == n - 2 ? 1 : 0);
}

// A 16-bit text as the 8-bit text the box template lays.
void Narrow(s32 text, char (&out)[kRowText]) {
    out[0] = 0;
    const u32 at = func_80061894(text);
    if (at == 0) return;
    const u16* t = GamePtr<const u16>(at);
    s32 i = 0;
    for (; i < kRowText - 1 && t[i] != 0; ++i) out[i] = t[i] < 256 ? char(t[i]) : '?';
    out[i] = 0;
}

void ResultsTable() {
    const s32 rows = std::clamp(View().rows, 0, 4);
    const s32 left = -kTableW / 2, top = HeaderY(rows);
    constexpr u32 kRuleEdge = 0x00FFFFFF, kRuleMiddle = 0xC0FFFFFF;
    for (s32 k = 0; k < 2; ++k)
        Quad(left, top - 6 + 3 * k, kTableW, 1, kRuleEdge, kRuleMiddle, kRuleMiddle, kRuleEdge);
    for (s32 u = 0; u < rows; ++u) Quad(left, top + kRowH * (u + 1), kTableW, kRowH, kRowStripes[u & 1]);
    func_8006114C(List());
}

// Kept past the call: the rows are laid from them.
char sRowText[4][2][kRowText];

void ResultsText() {
    const BracketView& v = View();
    const s32 n = Bracketed();
    if (n < 2) return;
    const s32 e = std::clamp(v.shown, 0, n - 1);
    const s32 rows = std::clamp(v.rows, 0, 4);
    const s32 left = -kTableW / 2, top = HeaderY(rows);
    // Static for the same reason as the row texts: the template is handed its address, which must
    // outlive the call.
    static const char kNothing[] = "";
    const u32 list = List();
    func_80066574(list, GameWord(D_800B6DA4), left, top, kTableW, kRowH, kWhite, 255, NameOf(e), kWhite, 0,
                  GameWord(kNothing));
    for (s32 u = 0; u < rows; ++u) {
        bracket::Side opponent;
        const s32 m = MatchIn(n, u, e, opponent);
        char(&first)[kRowText] = sRowText[u][0];
        char(&second)[kRowText] = sRowText[u][1];
        const u32 who = opponent.count == 1 ? NameOf(opponent.list[0]) : GameWord(D_800B6DB4);
        std::snprintf(first, kRowText, "%d %.8s", u + 1, m >= 0 ? GamePtr<const char>(who) : "");
        if (m >= 0)
            Narrow(Outcome(n, m, e, opponent), second);
        else
            second[0] = 0;
        const u32 colour = m >= 0 ? kWhite : kGrey;
        func_80066574(list, GameWord(D_800B6DA4), left, top + kRowH * (u + 1), kTableW, kRowH, colour, 255,
                      GameWord(first), colour, 255, GameWord(second));
    }
}

// The face turns edge-on the way the player pushed and comes round showing
// the newly selected entrant.
void TurnToSelected(s32 player) {
    BracketView& v = View();
    CarouselRing& r = frontend::Ring(player & 3);
    auto w = [](f32& f) { return GameWord(&f); };
    func_800C549C(w(r.tiltAVelocity), w(r.tiltA), 1, 0.0f);
    func_800C549C(w(r.tiltBVelocity), w(r.tiltB), 1, 0.0f);
    func_800C5834(GameWord(&r));
    if (v.shown == v.selected) {
        func_800C549C(w(r.faceBVelocity), w(r.faceB), 0, 0.0f);
        return;
    }
    const f32 edge = v.direction > 0 ? 270.0f : 90.0f;
    // Stepping forward turns the face down from 360 to 270. Edge-on there, it jumps half a turn to
    // 90 and the entrant is swapped, and the branch above then brings it to 0. Stepping back
    // mirrors this, up to 90 and across to 270. Several pushes before the edge show just the last
    // choice.
    if (func_800C5798(w(r.faceBVelocity), w(r.faceB), f32(-v.direction), edge) != 0) {
        r.faceB += r.faceB < 180.0f ? 180.0f : -180.0f;
        v.shown = v.selected;
    }
}

}  // namespace

extern "C" {

s32 func_800D64CC(u32 inputs, u32 page, s32 message, s32 x, s32 index) {
    BracketView& v = View();
    switch (message) {
    case kOpen: {
        const s32 n = Bracketed();
        const s32 counter = Race(n);
        v.entrants = n;
        // The page opens on the first entrant whose recorded match number lies beyond the counter,
        // or on entrant 0 if none does. Widening both to 64 bits compares the unsigned number and
        // the signed counter by value.
        s32 first = 0;
        for (s32 e = 0; e < n; ++e)
            if (s64(Entrant(e).w0) > s64(counter)) {
                first = e;
                break;
            }
        v.selected = v.shown = first;
        v.direction = 1;
        v.rows = bracket::Rounds(n);
        func_800D8100(kResultsHelp, s32(page));
        break;
    }
    case kFacePictures:
        ResultsTable();
        break;
    case kFaceText:
        ResultsText();
        break;
    case kInput: {
        const s32 n = Bracketed();
        const u32 t = Trigger(inputs);
        const s32 step = (t & kNext) != 0 ? 1 : (t & kPrevious) != 0 ? -1 : 0;
        if (step == 0 || n < 2) return 0;
        // The stored choice is clamped first since the count may have changed. Adding n brings a
        // step back from 0 round to the end: with 5 entrants, -1 % 5 is -1, and plus 5 gives 4.
        v.selected = ((std::clamp(v.selected, 0, n - 1) + step) % n + n) % n;
        v.direction = step;
        Sound(kMoveSound, 0);
        return 1;
    }
    case kSelect:
        frontend::SelectSound();
        func_800C0810(7);
        break;
    case kBack:
        func_800C0810(7);
        break;
    case kRingParameters:
        GamePtr<RingParameters>(u32(x))->slices = 30;
        break;
    case kRingMotion:
        TurnToSelected(index);
        return 1;
    case kBackdrop:
        StillBackdrop(x);
        break;
    case kDrawBlock: {
        RingDrawBlock& b = *GamePtr<RingDrawBlock>(u32(x));
        const f32 e = Ease(D_800E1F78);
        b.extra[1] = 0;
        b.faceOffset[0] = 1.0f + 1.8f * e;
        b.faceScale = 1.0f + 0.9f * e;
        break;
    }
    default:
        break;
    }
    return 0;
}

}  // extern "C"
