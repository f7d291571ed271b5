// The main menu and the pages that choose a game mode and a bike class.
#include <cstring>

#include "game/draw/draw.h"
#include "game/frontend/framework.h"
#include "game/sound/sound.h"

namespace {

using frontend::Page;

// The numbers must match what the page code sends: page_life.cpp sends 0 when a page is built and
// 15 for its ring geometry. kCaption and kUnavailable are answered through the return value; the
// rest act by side effect and return 0, as does a message a handler does not list.
enum Message : s32 {
    kOpen = 0,
    kUpdate = 2,
    kCaption = 3,
    kHelp = 8,
    kSelect = 13,
    kBack = 14,
    kRingParameters = 15,
    kUnavailable = 24,
};

// Each caption table and its help table run in the page's item order, so moving an item means
// moving its entry in both.
constexpr s32 kMainCaptions[] = {71, 60, 49, 53};
constexpr s32 kMainHelp[] = {161, 181, 170, 176};
constexpr s32 kContestCaptions[] = {45, 17, 27, 47, 30, 48};
constexpr s32 kContestHelp[] = {166, 155, 157, 168, 175, 169};
constexpr s32 kSingleCaptions[] = {65, 58, 54};
constexpr s32 kSingleHelp[] = {183, 180, 177};
constexpr s32 kMultiCaptions[] = {41, 18, 28, 44};
constexpr s32 kMultiHelp[] = {164, 156, 158, 165};
constexpr s32 kClassCaptions[] = {33, 46, 40};
constexpr s32 kClassHelp[] = {159, 167, 163};

SavedRecord& Live() { return D_80182EA8; }
s32& Mode() { return D_80182EA8.setup.mode; }
// A contest kept on the pak; the fourth multi-player entry's unlock.
bool ContestKept() { return D_80184640.contestRunning != 0; }
bool TournamentKept() { return D_80184640.tournamentRunning != 0; }
// Contest progress of modes 6, 7, 8 and 10 (the third to sixth entries).
s32 Progress(s32 i) {
    // The index is the mode less 6, so mode 10 reads word 4 and word 3 is skipped. i is not
    // checked and must be 0 to 3.
    const s32 at[] = {0, 1, 2, 4};
    return Live().leagueWords[at[i]];
}

template <size_t N>
s32 Caption(const s32 (&table)[N]) {
    // The index is the shared D_800E4C78, which ComeIn sets from player 0's cursor. One outside
    // the table gives 0.
    return D_800E4C78 >= 0 && D_800E4C78 < s32(N) ? table[D_800E4C78] : 0;
}

template <size_t N>
void Help(const s32 (&table)[N], s32 player) {
    // A negative player stands for the first, and the mask keeps others within four: -1 reads slot
    // 0, 5 reads slot 1. A shown item outside the table sets no help text.
    const s32 shown = D_800E4AA0[player < 0 ? 0 : player & 3];
    if (shown >= 0 && shown < s32(N)) func_800C92DC(table[shown]);
}

void Forward(FrontEndPage& page) { func_800C9138(GameWord(&page), 0); }
void Back(FrontEndPage& page) { func_800C9138(GameWord(&page), 1); }

}  // namespace

namespace frontend {

void SelectSound() { func_8005CCE0(25, 0x10000, 64, 32, 1.0f); }

void WiderRing(s32 x) {
    // x carries the address of the sender's RingParameters. The defaults are already in it and the
    // ring is built from it afterwards, so five square pictures go from a scale of 2.4 to 3.36.
    RingParameters& p = *GamePtr<RingParameters>(u32(x));
    p.outerScale *= 1.4f;
    p.rowsAbove = 4;
    p.rowsBelow = 4;
}

s32& Cursor(u32 page, s32 player) { return Page(page).cursor[player < 0 ? 0 : player & 3]; }

// i is not compared with the page's count here; the kUpdate cases test it before they write a
// picture.
FrontEndItem& Item(u32 page, s32 i) { return GamePtr<FrontEndItem>(Page(page).items)[i]; }

u32 CursorWord(u32 page, s32 player) { return Item(page, Cursor(page, player)).word; }

}  // namespace frontend

extern "C" {

s32 func_800C974C(u32, u32 page, s32 message, s32 x, s32 index) {
    switch (message) {
    case kOpen: {
        // func_800C5AA0 records the page being left before the new one gets kOpen, so this tells
        // an arrival from outside from a step back out of a submenu, where the cursor must stay on
        // the entry that was chosen.
        const u32 previous = frontend::Menu().previousPage;
        const bool outside = previous == 0 || previous == GameWord(&D_800E3FA8) ||
                             previous == GameWord(&D_800E3F5C) || previous == GameWord(&D_800E3F10) ||
                             previous == GameWord(&D_800E3A80) || previous == GameWord(&D_800E1BB4);
        const s32 mode = Mode();
        if (!outside || mode >= 14) break;
        s32& cursor = frontend::Cursor(page, 0);
        // The three groups cover modes 0 to 13 and lead to the entry whose page offers that mode.
        // A negative mode leaves the cursor alone. ComeIn turns the ring to the cursor after
        // kOpen, so setting it here is enough.
        if ((mode >= 6 && mode <= 10) || mode == 12)
            cursor = 0;
        else if (mode == 3 || mode == 4 || mode == 5 || mode == 11 || mode == 13)
            cursor = 2;
        else if (mode >= 0 && mode <= 2)
            cursor = 1;
        break;
    }
    case kCaption:
        return Caption(kMainCaptions);
    case kHelp:
        Help(kMainHelp, index);
        break;
    case kSelect: {
        frontend::SelectSound();
        // Order follows the menu entries. A cursor outside 0 to 3 plays the sound but goes
        // nowhere.
        FrontEndPage* const next[] = {&D_800E38B4, &D_800E3908, &D_800E3964, &D_800E3A44};
        const s32 c = frontend::Cursor(page, index);
        if (c >= 0 && c < 4) Forward(*next[c]);
        break;
    }
    case kBack:
        func_800C0810(4);
        break;
    case kRingParameters:
        frontend::WiderRing(x);
        break;
    default:
        break;
    }
    return 0;
}

s32 func_800C99F4(u32 inputs, u32 page, s32 message, s32 x, s32 index) {
    // Indexed by entry. With the modes kOpen gives entries 1 to 5 (6, 7, 8, 10, 9), each entry
    // from the third on is opened by progress in the one before it, and the second is always open.
    const bool flags[6] = {ContestKept(), true, Progress(0) != 0, Progress(1) != 0, Progress(2) != 0,
                           Progress(3) != 0};
    switch (message) {
    case kOpen: {
        // The sixth entry is left off the ring until it is open, while the third to fifth stay on
        // it and are only reported unavailable.
        Page(page).count = flags[5] ? 6 : 5;
        s32& cursor = frontend::Cursor(page, 0);
        // A kept contest wins over the last mode, so the cursor starts on the entry that resumes
        // it.
        if (ContestKept()) {
            cursor = 0;
            break;
        }
        switch (Mode()) {
        case 6: cursor = 1; break;
        case 7: cursor = 2; break;
        case 8: cursor = 3; break;
        case 9: cursor = 5; break;
        case 10: cursor = 4; break;
        default: break;
        }
        break;
    }
    case kUpdate: {
        // Row i belongs to entry items[i]; column 0 is the picture while closed, column 1 while
        // open. Entry 3 shows 7, then 2 once its flag is set.
        const s32 shown[4][2] = {{9, 5}, {6, 1}, {7, 2}, {8, 3}};
        const s32 items[4] = {0, 2, 3, 4};
        for (s32 i = 0; i < 4; ++i)
            if (items[i] < Page(page).count) frontend::Item(page, items[i]).picture = s8(shown[i][flags[items[i]]]);
        break;
    }
    case kCaption:
        return Caption(kContestCaptions);
    case kHelp:
        Help(kContestHelp, index);
        break;
    case kUnavailable:
        return x >= 0 && x < 6 && !flags[x] ? 1 : 0;
    case kSelect: {
        frontend::SelectSound();
        const s32 word = s32(frontend::CursorWord(page, index));
        // Word 12 goes straight on without changing the mode here. Any other word is itself the
        // mode, stored before the class page opens because that page's handler reads it for both
        // select and back.
        if (word == 12) {
            func_800C9704(inputs, 12);
        } else {
            Mode() = word;
            Forward(D_800E39B8);
        }
        break;
    }
    case kBack:
        Back(D_800E3848);
        break;
    case kRingParameters:
        frontend::WiderRing(x);
        break;
    default:
        break;
    }
    return 0;
}

s32 func_800C9DE8(u32 inputs, u32 page, s32 message, s32 x, s32 index) {
    switch (message) {
    case kOpen: {
        s32& cursor = frontend::Cursor(page, 0);
        // The entries run against the mode numbers: modes 1, 2 and 0 are entries 0, 1 and 2. Any
        // other mode leaves the cursor where it was.
        if (Mode() == 0) cursor = 2;
        else if (Mode() == 2) cursor = 1;
        else if (Mode() == 1) cursor = 0;
        break;
    }
    case kCaption:
        return Caption(kSingleCaptions);
    case kHelp:
        Help(kSingleHelp, index);
        break;
    case kSelect: {
        frontend::SelectSound();
        const s32 word = s32(frontend::CursorWord(page, index));
        // Only mode 0 goes by way of the class page, so only it is stored here; the other words
        // are passed on directly.
        if (word == 0) {
            Mode() = 0;
            Forward(D_800E39B8);
        } else {
            func_800C9704(inputs, word);
        }
        break;
    }
    case kBack:
        Back(D_800E3848);
        break;
    case kRingParameters:
        frontend::WiderRing(x);
        break;
    default:
        break;
    }
    return 0;
}

s32 func_800CA014(u32 inputs, u32 page, s32 message, s32 x, s32 index) {
    switch (message) {
    case kOpen: {
        s32& cursor = frontend::Cursor(page, 0);
        if (Mode() == 11) cursor = 2;
        else if (Mode() == 5) cursor = 1;
        else if (Mode() == 3) cursor = 0;
        break;
    }
    case kUpdate:
        // The count test keeps the write off a fourth item the page may not have.
        if (Page(page).count > 3) frontend::Item(page, 3).picture = TournamentKept() ? 4 : 5;
        break;
    case kCaption:
        return Caption(kMultiCaptions);
    case kHelp:
        Help(kMultiHelp, index);
        break;
    case kUnavailable:
        return x == 3 && !TournamentKept() ? 1 : 0;
    case kSelect:
        frontend::SelectSound();
        func_800C9704(inputs, s32(frontend::CursorWord(page, index)));
        break;
    case kBack:
        Back(D_800E3848);
        break;
    case kRingParameters:
        frontend::WiderRing(x);
        break;
    default:
        break;
    }
    return 0;
}

s32 func_800CA29C(u32 inputs, u32 page, s32 message, s32 x, s32 index) {
    switch (message) {
    case kOpen:
        // The class is kept as the cursor position itself, so kSelect can store the cursor back
        // unchanged.
        frontend::Cursor(page, 0) = Live().raceClass;
        break;
    case kCaption:
        return Caption(kClassCaptions);
    case kHelp:
        func_80066574(GameWord(&D_80173CC0), GameWord(D_800B619C), 0, 16, 0xFFFFFF, -8);
        Help(kClassHelp, index);
        break;
    case kSelect:
        frontend::SelectSound();
        Live().raceClass = frontend::Cursor(page, index);
        func_800C9704(inputs, Mode());
        break;
    case kBack:
        // Mode 0 is the only one the single-player page sends here; the other modes come from the
        // contest page.
        Back(Mode() == 0 ? D_800E3908 : D_800E38B4);
        break;
    case kRingParameters:
        frontend::WiderRing(x);
        break;
    default:
        break;
    }
    return 0;
}

}  // extern "C"
