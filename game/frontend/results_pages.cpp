// The results pages: the result lines in up to three views with their
// portraits, headings and prompt while the save after the race runs; the save
// question; the leave confirmation; and where leaving the results goes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/frontend/framework.h"
#include "game/sound/sound.h"
#include "port/ultra/mtx.h"

namespace {

using frontend::Page;

enum Message : s32 {
    kOpen = 0,
    kClose = 1,
    kUpdate = 2,
    kCaption = 3,
    kExtraDraw = 7,
    kHelpDraw = 8,
    kDraw = 10,
    kInput = 12,
    kSelect = 13,
    kBack = 14,
    kRingParameters = 15,
    kRingMotion = 16,
    kDrawBlock = 19,
    kAttract = 20,
    kMovingLight = 21,
    kNoInput = 25,
};

// The results' pending items by their words.
enum : s32 { kNothing = 0, kLeave = 1, kNextRace = 2, kChangeTrack = 3, kBikes = 4 };
// Save states (the save after a race).
enum : s32 { kNaming = 0, kNoPak = 1, kPakPort = 2, kQuestion = 5, kReminding = 9, kFinished = 10 };

constexpr s32 kMoveSound = 16;
constexpr u32 kNextView = 0x1 | 0x4, kPreviousView = 0x2 | 0x8;  // C-right or C-down; C-left or C-up
// At 0.05 an update, shrinking from full size to a quarter for a turn takes 15 updates.
constexpr f32 kScaleStep = 0.05f, kTurnScale = 0.25f;
constexpr s32 kPromptStep = 16;
constexpr s32 kResultsSong = 21, kWinSong = 22, kLossSong = 16, kSongFade = 30;
constexpr s32 kPortraitScale = 0xC000;  // 0.75
constexpr s32 kBikes13 = 13;
// The top byte is the opacity, so a portrait fades between a quarter and three quarters.
constexpr u32 kPortraitEdge = 0x40FFFFFF, kPortraitMiddle = 0xC0FFFFFF;
constexpr u32 kLoadModelView = 0xDA380003, kPrimColour = 0xFA000000;
constexpr u32 kPageColour = 0x0080A0;

SavedRecord& Live() { return D_80182EA8; }
s32 Mode() { return D_80182EA8.setup.mode; }
u32 List() { return GameWord(&D_80173CC0); }
s32& SaveState() { return D_800E6984; }
bool Arena() { return Mode() == 5 || (Mode() == 11 && Live().tournamentVariant >= 3); }

// Gives 0 once the block is freed, so loops over the rows draw nothing instead of reading freed
// memory.
s32 Rows() { return D_800E6484 != 0 ? std::clamp(D_800E64B0, 0, 8) : 0; }
// Does no range check of its own: the index must be below Rows().
const ResultRow& Row(s32 i) { return GamePtr<const ResultRow>(D_800E6484)[i]; }
// The row in standings order.
const ResultRow& Standing(s32 i) {
    const u32 at = D_800E6490[std::clamp(i, 0, 7)];
    // An empty order entry falls back to the row at the same finish place.
    return at != 0 ? *GamePtr<const ResultRow>(at) : Row(i);
}
const ProfileRecord* ProfileOf(const ResultRow& r) { return r.profile != 0 ? GamePtr<ProfileRecord>(r.profile) : nullptr; }
bool Human(const ResultRow& r) {
    const ProfileRecord* p = ProfileOf(r);
    return p != nullptr && p->human != 0;
}

void Sound(s32 sound, s32 mix) { func_8005CCE0(sound, 0x10000, 64, mix, 1.0f); }
void Open(FrontEndPage& page, s32 back = 0) { func_800C9138(GameWord(&page), back); }

// The song the results chose: back to the menus' song when it differs.
s32 ResultsSong() {
    const s32 m = Mode();
    // The two tests must match the choice in OutcomeAndSong, or leaving would restart the menus'
    // song or keep the wrong one.
    if (D_800E6548 > 0) return kWinSong;
    if (D_800E6548 < 0 && (m == 1 || m == 2 || (m >= 6 && m <= 10))) return kLossSong;
    return kResultsSong;
}
void Song(s32 song) {
    func_8005C8EC(kSongFade, 0);
    func_8005C88C(song);
}
void SongBack() {
    // Nothing is done when the menus' song is already playing, so it runs on without a break.
    if (ResultsSong() != kResultsSong) Song(kResultsSong);
}

void Fade(bool out) {
    // Steps of 16 take the prompt from clear to full, or back, in 16 updates.
    D_800E655C = std::clamp(D_800E655C + (out ? -kPromptStep : kPromptStep), 0, 255);
}

bool Finished(s32 state) { return state >= kFinished; }

// A view turn: the lines shrink while the face turns to the view asked for.
void TurnTo(s32 view, s32 direction) {
    // Records the request alone. The ring motion message does the turning and makes this view
    // current when the face is edge on.
    D_800E64D8 = view;
    D_800E64E0 = direction;
    D_800E651C = 1;
}

// The caption of the question and leave pages: their own text.
void CaptionText(s32 text) {
    func_800C9388(2.0f);
    func_80066574(List(), GameWord(D_800B65FC), func_80061894(text));
    func_80065274(List());
}

// Starts and ends slowly: 0.25 gives 0.125, 0.5 gives 0.5 and 0.75 gives 0.875.
f32 Ease(f32 p) { return p < 0.5f ? 2.0f * p * p : 1.0f - 2.0f * (1.0f - p) * (1.0f - p); }

// ---- the result lines ----

struct Layout {
    f32 scale;
    s32 spacing;
};

s32 Lines() {
    const s32 rows = Rows();
    // A single row is laid out as three lines, so that it sits in the middle with room for the
    // record below. Mode 5 keeps one line.
    if (rows == 1) return Mode() == 5 ? 1 : 3;
    return rows;
}

Layout LayoutOf(s32 lines) {
    // These values stand when the line count is outside 1 to 8, because func_800CF920 then writes
    // nothing.
    Layout l{0.35f, 22};
    func_800CF920(lines, GameWord(&l.scale), GameWord(&l.spacing));
    return l;
}

// Centres the lines on 120. Four lines with a spacing of 26 land at 81, 107, 133 and 159.
s32 LineY(s32 line, const Layout& l) { return 120 + (2 * line + 1 - Lines()) * l.spacing / 2; }

// Kept past the call: the lines are laid from them.
char sLineText[8][2][32];

void LayLine(s32 line, u32 colour1, u32 colour2, const char* left, const char* right) {
    const Layout l = LayoutOf(Lines());
    // Each line has its own pair of buffers, so laying one line does not overwrite the text of
    // another drawn in the same frame.
    char(&a)[32] = sLineText[std::clamp(line, 0, 7)][0];
    char(&b)[32] = sLineText[std::clamp(line, 0, 7)][1];
    std::snprintf(a, sizeof a, "%s", left);
    std::snprintf(b, sizeof b, "%s", right);
    const s32 y = LineY(line, l);
    // Both colours pass through the shading by height and line number before they are drawn.
    func_80066574(List(), GameWord(D_800B69A4), 40, y, func_800CF628(colour1, y, line),
                  func_800CF628(colour2, y, line), GameWord(a), GameWord(b));
}

void TimeText(s32 t, char (&out)[24]) {
    if (t < 0) {
        std::snprintf(out, sizeof out, "--:--.--");
        return;
    }
    // A time of 3725 is 1 minute, 2 seconds and 5 sixtieths; 5 * 100 / 60 is 8, so it prints
    // 1:02.08.
    std::snprintf(out, sizeof out, "%d:%02d.%02d", t / 3600, (t / 60) % 60, ((t % 60) * 100) / 60);
}

void NameText(const ResultRow& r, char (&out)[24]) {
    const ProfileRecord* p = ProfileOf(r);
    // At most eight letters are read, and a row without a profile gets an empty name.
    std::snprintf(out, sizeof out, "%.8s", p != nullptr ? p->name : "");
}

struct LineColours {
    u32 a, b;
};
LineColours ColoursOf(const ResultRow& r) {
    // Humans are picked out by colour just when there are more than four lines. In smaller fields
    // the lines look alike.
    if (Lines() > 4 && Human(r)) return {0xC0C0C0, 0xFFFF};
    return {0x808080, 0xFFFFFF};
}

// A line of a row: its name on the left, a value on the right.
void RowLine(s32 line, const ResultRow& r, const char* value) {
    char name[24];
    NameText(r, name);
    const LineColours c = ColoursOf(r);
    LayLine(line, c.a, c.b, name, value);
}

s32 BestLap(const ResultRow& r) {
    if (r.state == 0) return -1;
    const RacerState& s = *GamePtr<const RacerState>(r.state);
    s32 best = -1;
    // Stops at the first lap that is not positive: 3000, 2900, 0 gives 2900. With no lap run the
    // result is -1, which TimeText prints as dashes.
    for (s32 k = 1; k <= 7 && s.lapTimes[k] > 0; ++k)
        if (best < 0 || s.lapTimes[k] < best) best = s.lapTimes[k];
    return best;
}

}  // namespace

extern "C" {

void func_800CF920(s32 lines, u32 scaleOut, u32 spacingOut) {
    struct Entry {
        f32 scale;
        s32 spacing;
    };
    // 5 to 7 lines take the eight-line values rather than what was there.
    constexpr Entry kLayouts[] = {{0.5f, 30}, {0.42f, 30}, {0.40f, 28}, {0.39f, 26}, {0.35f, 22}};
    const Entry& e = kLayouts[lines >= 1 && lines <= 4 ? lines - 1 : 4];
    if (lines < 1 || lines > 8) return;
    *GamePtr<f32>(scaleOut) = e.scale;
    *GamePtr<s32>(spacingOut) = e.spacing;
}

u32 func_800CF628(u32 colour, s32 y, s32 lineY) {
    const s32 f = std::min(256, 2 * y / 3 + (-4 * lineY) / 3 / 2 + 256);
    // The top byte is passed through unshaded.
    u32 out = colour & 0xFF000000u;
    for (s32 shift = 0; shift < 24; shift += 8) {
        const s32 c = s32(colour >> shift & 0xFF) * std::max(f, 0) / 256;
        out |= u32(std::clamp(c, 0, 255)) << shift;
    }
    return out;
}

u32 func_800CF778(u32 a, u32 b) {
    // The sine swings the mix between the two colours and back about once in 50 counts. The top
    // bytes of both colours are ignored and the result is opaque.
    const f32 t = (std::sin(f32(D_80092B5C) / 8.0f) + 1.0f) / 2.0f;
    u32 out = 0xFF000000u;
    for (s32 shift = 0; shift < 24; shift += 8) {
        const f32 c = f32(a >> shift & 0xFF) * (1.0f - t) + f32(b >> shift & 0xFF) * t;
        out |= u32(std::clamp(s32(c), 0, 255)) << shift;
    }
    return out;
}

void func_800CF594() {
    // The flag is set by the ways out of the results. Without it a close, as for the question
    // page, keeps the rows and portraits for the return.
    if (D_800E64B8 == 0) return;
    // The handle is zeroed after freeing, so a second close cannot free it again and the drawing
    // code sees that it is gone.
    auto free = [](auto& h) {
        if (h != 0) func_80063878(h);
        h = 0;
    };
    free(D_800E6480);
    // This address points into the block just freed, so it and the row count must go together with
    // the handle.
    D_800E6484 = 0;
    D_800E64B0 = 0;
    free(D_800E64B4);
    free(D_800E64B6);
    free(D_800E655A);
    free(D_800E6558);
    D_800E64B8 = 0;
}

// The record panel: line 1 this race's time (or score), line 2 the record as
// it stood before the race, or the new one.
void func_800CF9AC() {
    if (Rows() < 1) return;
    const ResultRow& r = Row(0);
    char value[24];
    const bool drones = Mode() == 2;
    // Drones compare a score, time trials the best lap of the run.
    const s32 now = drones ? (r.state != 0 ? GamePtr<const RacerState>(r.state)->score : 0) : BestLap(r);
    if (drones)
        std::snprintf(value, sizeof value, "%d", now);
    else
        TimeText(now, value);
    RowLine(1, r, value);
    const BestTimeEntry& entry =
        D_800E6540 != 0 && D_80093350 != 0 ? *GamePtr<const BestTimeEntry>(D_80093350) : D_800E6530;
    const s32 record = entry.time;
    char name[24];
    std::snprintf(name, sizeof name, "%.8s", entry.name);
    if (drones)
        std::snprintf(value, sizeof value, "%d", record);
    else
        TimeText(record, value);
    // Laid directly, since the record holder has a name in the entry but no result row.
    LayLine(2, 0x808080, 0xFFFFFF, name, value);
}

// Mode 4, view 0: name, time and the racer's score.
void func_800CFF14() {
    for (s32 i = 0; i < Rows(); ++i) {
        const ResultRow& r = Row(i);
        char time[24], value[48];
        TimeText(r.time, time);
        std::snprintf(value, sizeof value, "%s %d", time, r.state != 0 ? GamePtr<const RacerState>(r.state)->score : 0);
        RowLine(i, r, value);
    }
}

// Arena view 0: name, time and the energy left in percent.
void func_800D0180() {
    for (s32 i = 0; i < Rows(); ++i) {
        const ResultRow& r = Row(i);
        char time[24], value[48];
        TimeText(r.time, time);
        const f32 energy = r.state != 0 ? GamePtr<const RacerState>(r.state)->energy : 0.0f;
        // Cut down to a whole number, so 66.7 shows as 66%, and held between 0 and 100.
        std::snprintf(value, sizeof value, "%s %d%%", time, s32(std::clamp(energy, 0.0f, 100.0f)));
        RowLine(i, r, value);
    }
}

// Points by standings order, "point" or "points" by the number.
void func_800D0428() {
    const Layout l = LayoutOf(Lines());
    for (s32 i = 0; i < Rows(); ++i) {
        const ResultRow& r = Standing(i);
        const ProfileRecord* p = ProfileOf(r);
        // The total is taken from the profile, where the mode step has already added this race. A
        // total of 0 takes the plural like the rest.
        const s32 points = p != nullptr ? s32(p->w0) : 0;
        char value[24];
        std::snprintf(value, sizeof value, "%d", points);
        RowLine(i, r, value);
        func_80066574(List(), GameWord(D_800B6C40), 240, LineY(i, l), func_80061894(points == 1 ? 234 : 236));
    }
}

// Race order with times (and the gap behind the first).
void func_800D05A0() {
    for (s32 i = 0; i < Rows(); ++i) {
        const ResultRow& r = Row(i);
        char value[24];
        TimeText(r.time, value);
        RowLine(Rows() == 1 ? 1 : i, r, value);
    }
}

// The second view: each racer's best lap, the race's fastest marked.
void func_800D0A4C() {
    for (s32 i = 0; i < Rows(); ++i) {
        const ResultRow& r = Row(i);
        char time[24], value[48];
        TimeText(BestLap(r), time);
        // A fastestLap of 0 or more carries the star; -1, as the rows are made, does not.
        std::snprintf(value, sizeof value, "%s%s", r.fastestLap >= 0 ? "*" : "", time);
        RowLine(Rows() == 1 ? 1 : i, r, value);
    }
}

// Standings: this race's points counted onto the total, one every 30 frames
// after the first 40.
void func_800D0D34() {
    // The count starts when this view is first drawn, and the start is kept, so turning away and
    // back does not play it again. A new set of results resets it to -1.
    if (D_800E64F0 < 0) D_800E64F0 = D_80092B5C;
    const s32 elapsed = D_80092B5C - D_800E64F0;
    // Up to 39 frames nothing has moved; frame 40 counts one point, frame 70 two and frame 100
    // three.
    const s32 steps = elapsed < 40 ? 0 : 1 + (elapsed - 40) / 30;
    for (s32 i = 0; i < Rows(); ++i) {
        const ResultRow& r = Standing(i);
        const ProfileRecord* p = ProfileOf(r);
        const s32 total = p != nullptr ? s32(p->w0) : 0;
        // The profile already holds the new total, so the points not yet counted are taken off
        // again. With a total of 20, 8 points and 3 steps the line shows +5 and 15.
        const s32 counted = std::min(steps, r.points);
        char value[48];
        if (r.points - counted > 0)
            std::snprintf(value, sizeof value, "%d. +%d %d", i + 1, r.points - counted, total - r.points + counted);
        else
            std::snprintf(value, sizeof value, "%d. %d", i + 1, total);
        RowLine(i, r, value);
    }
}

void func_800D0FC8() {
    const Layout l = LayoutOf(Lines());
    const u32 slot = EmitMatrixSlots(1);
    // When no matrix slot is to be had, the lines are still drawn, with whatever matrix is loaded.
    if (slot != 0) {
        // D_800E6514 is the size that shrinks during a turn, so the lines go down to a quarter
        // while the face swings round.
        const f32 s = l.scale * D_800E6514 * 2.0f;
        float m[4][4] = {};
        m[0][0] = m[1][1] = m[2][2] = s;
        m[3][3] = 1.0f;
        func_8007A758(m, GamePtr<void>(slot));
        EmitCommand(kLoadModelView, slot);
    }
    // Opacity fills the low byte. The page colour times 1.75, capped at 255, fills the rest: 0xA0
    // becomes 255, 0x80 becomes 224 and 0 stays.
    u32 prim = 0xFF;
    for (s32 shift = 8; shift < 32; shift += 8)
        prim |= u32(std::min(255.0f, f32(kPageColour >> (shift - 8) & 0xFF) * 1.75f)) << shift;
    EmitCommand(kPrimColour, prim);
    // The order of the tests decides the view: modes 1 and 2 ignore the view number, and mode 4 is
    // taken out before the general cases. The portraits and headings repeat these conditions and
    // must be kept in step.
    const s32 m = Mode(), view = D_800E64DC;
    if (m == 1 || m == 2)
        func_800CF9AC();
    else if (m == 4 && view == 0)
        func_800CFF14();
    else if (Arena() && view == 0)
        func_800D0180();
    else if (((m == 4 || m == 5) && view == 1) || (m == 3 && view == 2))
        func_800D0428();
    else if (view == 0)
        func_800D05A0();
    else if (view == 1)
        func_800D0A4C();
    else
        func_800D0D34();
}

void func_800D1454() {
    const s32 m = Mode(), view = D_800E64DC;
    // Must agree with the choice of func_800D0428, which lists by standings. Otherwise a portrait
    // would stand beside another racer's name.
    const bool pointsView = ((m == 4 || m == 5) && view == 1) || (m == 3 && view == 2);
    // In these views computer racers get the same portraits as humans. Elsewhere theirs lie 13
    // further on in the bank.
    const bool allAsHumans = m == 10 || pointsView || (view == 0 && (m == 4 || Arena()));
    const Layout l = LayoutOf(Lines());
    const u32 list = List();
    func_80073368(list);
    for (s32 i = 0; i < Rows(); ++i) {
        const ResultRow& r = pointsView ? Standing(i) : Row(i);
        const s32 line = Rows() == 1 ? 1 : i;
        s32 choice = r.bike;
        if ((m == 1 || m == 2) && line == 2) continue;
        u16 bank = D_800E64B4;
        if (choice >= kBikes13 && choice < 2 * kBikes13) {
            // Numbers 13 to 25 use the second bank, counted from 0 again.
            bank = D_800E64B6;
            choice -= kBikes13;
        } else if (choice >= 0 && choice < kBikes13) {
            if (!allAsHumans && !Human(r)) choice += kBikes13;
        } else {
            // A number outside both ranges leaves its line without a portrait.
            continue;
        }
        const bool first = i == 0 && (m == 1 || m == 2);
        // The row of a time trial or drone run has its fade reversed, with edge and middle
        // swapped.
        D_80188E2C = first ? kPortraitMiddle : kPortraitEdge;
        D_80188E30 = D_80188E34 = first ? kPortraitEdge : kPortraitMiddle;
        D_80188E38 = first ? kPortraitMiddle : kPortraitEdge;
        // Positions are in quarter pixels. The handle is turned into an address at each draw
        // instead of being kept as one.
        if (bank != 0) func_80074E6C(list, func_800639B0(bank), choice, 16 * 4, LineY(line, l) * 4, kPortraitScale);
    }
    // Time trial and drones with no new record: the holder's portrait on line 2.
    if ((m == 1 || m == 2) && D_800E6540 == 0 && D_8009334C == 0 && D_800E64B4 != 0) {
        // The holder is not a result row, so the portrait comes from the record entry, with the
        // bike number brought into 0 to 12.
        D_80188E2C = D_80188E38 = kPortraitEdge;
        D_80188E30 = D_80188E34 = kPortraitMiddle;
        func_80074E6C(list, func_800639B0(D_800E64B4), u8(D_800E6530.bike) % kBikes13, 16 * 4, LineY(2, l) * 4,
                      kPortraitScale);
    }
    func_800733A8(list);
}

void func_800D1A60() {
    const Layout l = LayoutOf(Lines());
    for (s32 i = 0; i < Lines(); ++i) {
        // Odd bands are faint white and even ones darker black, which parts the lines.
        const u32 c = (i & 1) != 0 ? 0x20FFFFFFu : 0x40000000u;
        // A band starts half a spacing above its line and is one spacing high, so neighbours
        // touch: with four lines, the first runs from 68 to 94.
        func_80060960(List(), 32, LineY(i, l) - l.spacing / 2, 256, l.spacing, 0, 0, 0, c, c, c, c);
    }
    func_8006114C(List());
}

void func_800D1FC8() {
    const s32 m = Mode(), view = D_800E64DC;
    if (m == 1 || m == 2) return;
    // Folds the turn into 0 to 180 degrees from the front: 350 becomes 10 and -30 becomes 30.
    f32 a = std::fmod(std::fabs(D_800E64E4), 360.0f);
    if (a > 180.0f) a = 360.0f - a;
    // Past 90 degrees the face looks away, so the headings are hidden. They also wait while the
    // page is almost closed.
    if (a > 90.0f || s32(D_800E1F78 * 255.0f) < 8) return;
    s32 texts[2] = {0, 0};
    const bool pointsView = ((m == 4 || m == 5) && view == 1) || (m == 3 && view == 2);
    if (pointsView)
        texts[0] = 228;
    else if (m == 4 && view == 0)
        texts[0] = 230;
    else if (Arena() && view == 0)
        texts[0] = 209, texts[1] = 208;
    else if (view == 0)
        texts[0] = 220, texts[1] = 231;
    else if (view == 1)
        texts[0] = 219;
    else
        texts[0] = 230, texts[1] = 225;
    for (s32 k = 0; k < 2; ++k)
        if (texts[k] != 0) func_80066574(List(), GameWord(D_800B6C40), 40 + 200 * k, 40, func_80061894(texts[k]));
}

void func_800D2638() {
    if (D_800E1F78 <= 0.0f) return;
    // The posed winner is drawn by the podium's model code, which is not
    // written yet: nothing is drawn until it is.
}

void func_800D2518() {
    if (D_800E655A == 0 || D_800E655C <= 0) return;
    const u32 list = List();
    // The fade value becomes the opacity of white, the same at the four settings, so the prompt
    // fades evenly.
    const u32 c = u32(D_800E655C) << 24 | 0xFFFFFF;
    D_80188E2C = D_80188E30 = D_80188E34 = D_80188E38 = c;
    func_80073368(list);
    for (s32 k = 0; k < 2; ++k) func_80074E6C(list, func_800639B0(D_800E655A), k, 1040, 704, 0x10000);
    func_800733A8(list);
}

void func_800D2E34() {
    // Lets func_800CF594 free the rows and portraits when the results page closes.
    D_800E64B8 = 1;
    // Cleared so that the following updates do not leave a second time while the page change is
    // under way.
    D_800E64BC = kNothing;
    const s32 state = D_800E6510;
    if (Mode() == 11 && func_800DF2B0() == 0) {
        Song(kWinSong);
        Open(D_800E40B8);
    } else if (Mode() >= 3 && D_800E64C0 != 0) {
        // Tested before the entry state, because a contest that can go on goes to this page first.
        Open(D_800E3FA8);
    } else if (state == 5 || state == 6) {
        func_800C0810(state);
    } else if (state == 3) {
        Song(kResultsSong);
        Open(D_800E3848);
    }
}

s32 func_800D2F2C(u32 inputs, u32 page, s32 message, s32 x, s32 index) {
    switch (message) {
    case kOpen: {
        D_800E6514 = D_800E6518 = 1.0f;
        D_800E64E4 = 0.0f;
        const u32 previous = frontend::Menu().previousPage;
        // Coming from one of these four pages puts the cursor back on the first item. From another
        // page, such as the question, it stays where the player left it.
        if (previous == GameWord(&D_800E3E00) || previous == GameWord(&D_800E3D94) ||
            previous == GameWord(&D_800E1794) || previous == GameWord(&D_800E3D28))
            frontend::Cursor(page, 0) = 0;
        D_800E64EC = D_80092B5C;
        break;
    }
    case kClose:
        func_800CF594();
        break;
    case kUpdate: {
        const s32 s = SaveState();
        // The size aimed for: nothing in page state 6, a quarter during a turn and full size
        // otherwise.
        D_800E6518 = D_800E4A9C == 6 ? 0.0f : D_800E651C != 0 ? kTurnScale : 1.0f;
        const f32 d = D_800E6518 - D_800E6514;
        D_800E6514 += std::clamp(d, -kScaleStep, kScaleStep);
        // Removes the small remainder that adding 0.05 in floating point leaves.
        if (std::fabs(D_800E6518 - D_800E6514) < 0.001f) D_800E6514 = D_800E6518;
        // Selecting an item just notes it. Leaving waits here until func_800CC98C allows it.
        if (D_800E4A9C != 2 && func_800CC98C(GameWord(&D_800E1F30)) != 0) {
            if (D_800E64BC == kLeave) {
                func_800D2E34();
            } else if (D_800E64BC == kNextRace) {
                // Once: the race start takes a few updates to fade in.
                D_800E64BC = kNothing;
                func_800DEE78();
                D_800E64B8 = 1;
            }
        }
        // The prompt fades out in the states with nothing going on and while D_80093EE4 is up, and
        // fades in while the save is at work.
        Fade(s == kNaming || s == kNoPak || s == kReminding || Finished(s) || func_8006216C(GameWord(&D_80093EE4)) != 0);
        s32 hint;
        if (s == kNaming || Finished(s))
            hint = s32(GameWord(D_800E6580));
        else if (s == kNoPak)
            hint = s32(GameWord(D_800E6780));
        else if (s == kReminding)
            hint = s32(GameWord(D_800E6990));
        else
            hint = func_800CCB0C();
        func_800D8100(hint, s32(page));
        break;
    }
    case kExtraDraw:
        func_800D1454();
        break;
    case kHelpDraw: {
        func_800D0FC8();
        const s32 m = Mode();
        const bool contest = m >= 6 && m <= 10;
        static const char kNone[] = "";
        // Contest modes show the track name under the lines. The standings view of modes 6 to 9
        // gives that space to the points needed, if there are any.
        if (contest && !(D_800E64DC == 2 && m <= 9)) {
            func_80066574(List(), GameWord(D_800B6C40), 40, 200, func_80061894(194));
            func_80066574(List(), GameWord(D_800B69A4), 40, 216, 0xFFFFFFu, 0xFFFFFFu, GameWord(D_800E4438),
                          GameWord(kNone));
        } else if (D_800E64DC == 2 && D_800E64C8 >= 0) {
            // The needed total pulses while it has not been reached and the contest is not won.
            const bool blink = D_800E64C0 == 0 && D_800E6508 == 0;
            // Static because the draw list is given its address, and a local buffer would be gone
            // when the text is drawn.
            static char sNeeded[12];
            std::snprintf(sNeeded, sizeof sNeeded, "%d", D_800E64C8);
            const u32 colour = blink ? func_800CF778(0x808080, 0xFF4040FF) : 0x808080u;
            func_80066574(List(), GameWord(D_800B6C40), 40, 200, func_80061894(226));
            func_80066574(List(), GameWord(D_800B69A4), 40, 216, colour, colour, GameWord(sNeeded), GameWord(kNone));
        }
        break;
    }
    case kDraw:
        func_800D1A60();
        func_800D1FC8();
        func_800D2638();
        func_800D2518();
        break;
    case kInput: {
        // With 0 as the last view there is nothing to turn to, so the input is left alone.
        if (D_800E64CC <= 0) return 0;
        const MenuInput* in = inputs != 0 ? GamePtr<MenuInput>(inputs) : D_801820D8;
        const u32 t = in[D_80092CC8 & 3].repeat;
        const s32 last = std::min(D_800E64CC, 2);
        // During a turn the step goes from the view aimed at, so two quick presses from view 0 ask
        // for view 2.
        s32 view = D_800E651C != 0 ? D_800E64D8 : D_800E64DC;
        if ((t & kNextView) != 0) {
            // Wraps at both ends: with 2 as the last view, 2 is followed by 0, and stepping back
            // from 0 gives 2.
            view = view >= last ? 0 : view + 1;
            TurnTo(view, 1);
        } else if ((t & kPreviousView) != 0) {
            view = view <= 0 ? last : view - 1;
            TurnTo(view, -1);
        } else {
            return 0;
        }
        Sound(kMoveSound, 0);
        return 1;
    }
    case kSelect: {
        frontend::SelectSound();
        const s32 word = s32(frontend::CursorWord(page, index));
        D_800E64BC = word;
        const s32 m = Mode();
        // The standings must be seen before going on, or before leaving a finished contest. The
        // first press turns to them and drops the choice; a second one, once D_800E64D4 is set,
        // goes through.
        if (D_800E64CC >= 2 && D_800E64D4 == 0 && (word == kNextRace || (word == kLeave && D_800E64C0 == 0))) {
            TurnTo(2, 1);
            D_800E64BC = kNothing;
        } else if ((m == 4 || m == 5) && D_800E64D0 == 0 && word == kNextRace) {
            // The same rule for the points view of modes 4 and 5, released by D_800E64D0.
            TurnTo(1, 1);
            D_800E64BC = kNothing;
        } else if (word == kBikes || word == kChangeTrack) {
            // Bikes and tracks open at once. The noted word stays set, but the update message acts
            // on leaving and the next race alone.
            SongBack();
            if (word == kBikes) {
                D_800E0084 = 1;
                Open(D_800E1794);
            } else {
                D_800E3C70 = 1;
                Open(Arena() ? D_800E3D94 : D_800E3D28);
            }
        }
        // The pak is looked for once more before leaving.
        if ((D_800E64BC == kLeave || D_800E64BC == kNextRace) && SaveState() == kNoPak) SaveState() = kPakPort;
        break;
    }
    case kRingParameters:
        frontend::WiderRing(x);
        break;
    case kRingMotion: {
        CarouselRing& r = *GamePtr<CarouselRing>(u32(x));
        auto w = [](f32& f) { return GameWord(&f); };
        func_800C549C(w(r.tiltAVelocity), w(r.tiltA), 1, 0.0f);
        func_800C549C(w(r.tiltBVelocity), w(r.tiltB), 1, 0.0f);
        func_800C5834(u32(x));
        if (D_800E651C != 0) {
            // The turn runs to where the face is edge on: 270 degrees for a forward turn, which
            // goes downwards, and 90 for a backward one.
            const f32 edge = D_800E64E0 > 0 ? 270.0f : 90.0f;
            if (func_800C5798(w(r.faceBVelocity), w(r.faceB), f32(-D_800E64E0), edge) != 0) {
                // Half a turn is skipped while the face is edge on: 270 becomes 90 and 90 becomes
                // 270. The new view thus comes in from the other side, and the branch below brings
                // it to 0.
                r.faceB += r.faceB < 180.0f ? 180.0f : -180.0f;
                D_800E64DC = D_800E64D8;
                // Marks the view as seen once it is in place, which releases the selection held
                // back for it.
                if (D_800E64DC == 1) D_800E64D0 = 1;
                if (D_800E64DC == 2) D_800E64D4 = 1;
                D_800E651C = 0;
            }
        } else {
            func_800C549C(w(r.faceBVelocity), w(r.faceB), 0, 0.0f);
        }
        // Kept for the headings, which are drawn outside this message and need the angle.
        D_800E64E4 = r.faceB;
        D_800E64E8 = r.faceBVelocity;
        return 1;
    }
    case kDrawBlock: {
        RingDrawBlock& b = *GamePtr<RingDrawBlock>(u32(x));
        const f32 e = Ease(D_800E1F78);
        // The offsets and sizes grow with the opening of the page, from no change at 0 to -36, 32,
        // 2.9 and 2.15 when it is full.
        b.faceOffset[0] = -36.0f * e;
        b.faceOffset[1] = 32.0f * e;
        b.bandScale = 1.0f + 1.9f * e;
        b.faceScale = 1.0f + 1.15f * e;
        break;
    }
    case kAttract:
        return 2;
    case kMovingLight:
        return 1;
    case kNoInput: {
        const s32 s = SaveState();
        // Gives 1 while the save is busy, and 0 with no pak or when it has finished.
        return s != kNoPak && !Finished(s) ? 1 : 0;
    }
    default:
        break;
    }
    return 0;
}

}  // extern "C"

namespace {

// The question page is answered once, and left once.
enum : s32 { kUnanswered = 0, kAnswered = 1, kLeft = 2 };
s32 sAnswered = kUnanswered;

void Answer(bool keep) {
    // A refusal withdraws the three offers, so the save that goes on finds nothing to store.
    if (!keep) D_800E64FC = D_800E6500 = D_800E6504 = 0;
    sAnswered = kAnswered;
    D_800E650C = 0;
    // Moves the waiting state 5 on to 6. It must happen once per question, or the save would skip
    // a state.
    SaveState() += 1;
}

}  // namespace

extern "C" {

s32 func_800D39E0(u32, u32 page, s32 message, s32, s32 index) {
    switch (message) {
    case kOpen:
        sAnswered = kUnanswered;
        frontend::Cursor(page, 0) = 0;
        break;
    case kUpdate: {
        const s32 s = SaveState();
        Fade(s == kNaming || s == kNoPak || s == kQuestion || Finished(s));
        // State 6 is included so that the question text does not change at the moment of the
        // answer.
        const bool asking = s == kNaming || s == kNoPak || s == kQuestion || s == 6 || Finished(s);
        func_800D8100(asking ? 136 : func_800CCB0C(), s32(page));
        // Left once: the page change takes several updates.
        if (sAnswered == kAnswered && func_800CC98C(GameWord(&D_800E1F30)) != 0) {
            sAnswered = kLeft;
            // A player who was already leaving goes on doing so. Otherwise the results page opens
            // again, as a step back.
            if (D_800E64BC == kLeave)
                func_800D2E34();
            else
                Open(D_800E3F10, 1);
        }
        break;
    }
    case kCaption:
        CaptionText(D_800E4C78 == 0 ? 238 : 49);
        return 0;
    case kHelpDraw:
        func_800C92DC(Mode() == 1 ? 52 : 51);
        break;
    case kDraw:
        func_800D2518();
        break;
    case kSelect:
        // Later presses are ignored while the save runs, since a second answer would move its
        // state again.
        if (sAnswered != kUnanswered) break;
        frontend::SelectSound();
        // The first item says yes, any other no.
        Answer(frontend::Cursor(page, index) == 0);
        break;
    case kBack:
        if (sAnswered != kUnanswered) break;
        // Backing out counts as a refusal.
        Answer(false);
        break;
    case kNoInput: {
        const s32 s = SaveState();
        // Input is taken while the question waits, with no pak, or after the save has finished,
        // and held back in between.
        return s != kNoPak && s != kQuestion && !Finished(s) ? 1 : 0;
    }
    default:
        break;
    }
    return 0;
}

s32 func_800D3E24(u32, u32 page, s32 message, s32, s32 index) {
    switch (message) {
    case kCaption:
        CaptionText(D_800E4C78 == 0 ? 203 : 49);
        return 0;
    case kHelpDraw:
        func_800C92DC(50);
        break;
    case kSelect:
        // An item other than the first goes back to the results page and leaves the free flag as
        // it was.
        if (frontend::Cursor(page, index) != 0) {
            Open(D_800E3F10, 1);
            break;
        }
        frontend::SelectSound();
        // Entry state 3 returns to the page directly, with the menus' song. States 5 and 6, a lost
        // or won contest, go through func_800C0810.
        if (D_800E6510 == 3) {
            Song(kResultsSong);
            Open(D_800E3848);
        } else {
            func_800C0810(D_800E6510);
        }
        // Set on the confirmed way out, so that func_800CF594 will free the results when it is
        // next called.
        D_800E64B8 = 1;
        break;
    case kBack:
        Open(D_800E3F10, 1);
        break;
    default:
        break;
    }
    return 0;
}

}  // extern "C"
