// The track, arena and layout pages: where the race is held, with the shown
// track's preview picture streamed in one per update.
#include <algorithm>
#include <iterator>

#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/frontend/framework.h"
#include "game/sound/sound.h"

namespace {

using frontend::Page;

enum Message : s32 {
    kOpen = 0,
    kClose = 1,
    kUpdate = 2,
    kCaption = 3,
    kImages = 7,
    kHelp = 8,
    kSelect = 13,
    kBack = 14,
    kRingParameters = 15,
    kRingColour = 17,
    kUnavailable = 24,
};

constexpr s32 kTracks = 13;
constexpr s32 kArenas = 6;
constexpr s32 kFirstArena = 13;
// A track's texts stand in a row: its name, then a help line for each of three layouts, which
// kHelp reaches by adding 1 to 3. Track 0 has its name at 239 and its help at 240 to 242.
constexpr s32 kTrackNames[kTracks] = {239, 243, 267, 271, 275, 279, 251, 255, 259, 263, 283, 287, 247};
constexpr s32 kLayoutCaptions[kTracks] = {15, 16, 34, 35, 37, 38, 25, 26, 31, 32, 63, 64, 19};
constexpr s32 kMirrorChars = 63;  // and the terminator
// Texels straight through, colour and alpha, for the preview pictures.
constexpr u32 kPictureCombine[2] = {0xFC121824, 0xFF33FFFF};
constexpr u32 kBlack = 0x000000FF;
// Kept past the call: the help line is laid from it.
u16 sReversed[kMirrorChars + 1];

SavedRecord& Live() { return D_80182EA8; }
RaceSetup& Setup() { return D_80182EA8.setup; }
u32 List() { return GameWord(&D_80173CC0); }

// The range tests come first because callers pass item words and the setup's track as they are:
// u32(-1) arrives as -1 and an arena is 13 or more, and both must answer locked without reading
// the table.
bool Unlocked(s32 track, s32 layout) {
    return track >= 0 && track < kTracks && layout >= 0 && layout < 6 &&
           Live().bestTimes[track].layoutFlags[layout] != 0;
}
bool Available(u32 track) { return track < u32(kTracks) && Unlocked(s32(track), 0); }

void Load(u16& handle, s32 entry) { handle = u16(func_80063B0C(u32(D_800E3C74[entry]))); }
// Setting each handle to 0 keeps a second close from freeing it again, and 0 is what the updates
// take to mean not loaded yet.
template <size_t N>
void FreeAll(u16 (&handles)[N]) {
    for (u16& h : handles) {
        if (h != 0) func_80063878(h);
        h = 0;
    }
}

void Preview(u16 handle) {
    EmitCommand(kPictureCombine[0], kPictureCombine[1]);
    if (handle != 0) func_80074E6C(List(), func_800639B0(handle), 0, -196, -196, 0x10000);
}

// A name laid as the caption; a two-line name sits higher.
void CaptionName(s32 text) {
    func_800C9388(2.0f);
    const u32 at = func_80061894(text);
    bool twoLines = false;
    for (u32 c = at; c != 0 && *GamePtr<u16>(c) != 0; c += 2)
        if (*GamePtr<u16>(c) == 10 || *GamePtr<u16>(c) == 13) twoLines = true;
    if (twoLines) func_80066574(List(), GameWord(D_800B65F8), 0, -6, 1, 240);
    func_80066574(List(), GameWord(D_800B65FC), at);
    func_80065274(List());
}

u32 ShownWord(u32 page, s32 player) {
    const s32 shown = D_800E4AA0[player < 0 ? 0 : player & 3];
    return shown >= 0 && shown < Page(page).count ? frontend::Item(page, shown).word : u32(-1);
}

// The chosen place is done with: back to the results' page, or on to the
// bike selection.
void Finish() {
    // The flag is read before it is cleared, since it serves for one choice. Going back from the
    // track or the arena page clears it as well.
    const bool back = D_800E3C70 != 0;
    D_800E3C70 = 0;
    func_800C9138(GameWord(back ? &D_800E3F10 : &D_800E1794), 0);
}

// The three handlers send here whatever they do not handle themselves. For both messages answered,
// x is an address to write through; the result is 0 either way.
s32 RingAnswers(s32 message, s32 x) {
    if (message == kRingParameters) frontend::WiderRing(x);
    if (message == kRingColour) *GamePtr<u32>(u32(x)) = kBlack;
    return 0;
}

}  // namespace

extern "C" {

s32 func_800CB62C(u32, u32 page, s32 message, s32 x, s32 index) {
    FrontEndPage& p = Page(page);
    switch (message) {
    case kOpen: {
        const s32 track = Setup().track;
        // The cursor is found by the item's word, not its position, and moves only for a track
        // that is open; otherwise it stays where it was.
        if (track >= 0 && track < kTracks && Available(u32(track)))
            for (s32 i = 0; i < kTracks; ++i)
                if (frontend::Item(page, i).word == u32(track)) {
                    p.cursor[0] = i;
                    break;
                }
        // The handles are zeroed without being freed, so kClose must have run since the last
        // opening. The picture under the cursor is then loaded at once, ahead of those kUpdate
        // brings in.
        std::fill(std::begin(D_800E4A68), std::end(D_800E4A68), u16(0));
        const u32 word = frontend::CursorWord(page, 0);
        if (word < u32(kTracks)) Load(D_800E4A68[word], s32(word));
        p.count = 12;
        break;
    }
    case kClose:
        FreeAll(D_800E4A68);
        break;
    case kUpdate: {
        for (s32 i = 0; i < p.count; ++i) {
            FrontEndItem& item = frontend::Item(page, i);
            // Bit 0 of the picture marks a locked track and the other bits are kept: 4 becomes 5
            // while locked and 4 again once open.
            item.picture = s8(Available(item.word) ? item.picture & ~1 : item.picture | 1);
        }
        for (s32 i = 0; i < p.count; ++i) {
            const u32 word = frontend::Item(page, i).word;
            // The first item without a picture gets one and the loop stops, which spreads the
            // loading over the updates. A handle still 0 after its load is tried again next time.
            if (word < u32(kTracks) && D_800E4A68[word] == 0) {
                Load(D_800E4A68[word], s32(word));
                break;
            }
        }
        break;
    }
    case kCaption: {
        const s32 item = D_800E4C78;
        const u32 word = item >= 0 && item < p.count ? frontend::Item(page, item).word : u32(-1);
        CaptionName(word < u32(kTracks) ? kTrackNames[word] : 0);
        break;
    }
    case kImages: {
        const u32 word = ShownWord(page, index);
        Preview(word < u32(kTracks) ? D_800E4A68[word] : 0);
        break;
    }
    case kSelect:
        frontend::SelectSound();
        Setup().track = s32(frontend::CursorWord(page, index));
        func_800C9138(GameWord(&D_800E3E00), 0);
        break;
    case kBack:
        D_800E3C70 = 0;
        if (frontend::Menu().history[0] != 0) func_800C9138(frontend::Menu().history[0], 1);
        break;
    case kUnavailable:
        return x >= 0 && x < p.count && !Available(frontend::Item(page, x).word) ? 1 : 0;
    default:
        return RingAnswers(message, x);
    }
    return 0;
}

s32 func_800CBB68(u32, u32 page, s32 message, s32 x, s32 index) {
    FrontEndPage& p = Page(page);
    switch (message) {
    case kOpen: {
        const s32 track = Setup().track;
        // Arena items go by position: track 15 puts the cursor on 2, and selecting adds the 13
        // back. A race track leaves the cursor alone.
        if (track >= kFirstArena && track < kFirstArena + kArenas) p.cursor[0] = track - kFirstArena;
        std::fill(std::begin(D_800E4A88), std::end(D_800E4A88), u16(0));
        const s32 c = p.cursor[0];
        if (c >= 0 && c < kArenas) Load(D_800E4A88[c], c + kFirstArena);
        break;
    }
    case kClose:
        FreeAll(D_800E4A88);
        break;
    case kUpdate:
        for (s32 i = 0; i < std::min(p.count, kArenas); ++i)
            if (D_800E4A88[i] == 0) {
                Load(D_800E4A88[i], i + kFirstArena);
                break;
            }
        break;
    case kCaption: {
        const s32 item = D_800E4C78;
        const u32 word = item >= 0 && item < p.count ? frontend::Item(page, item).word : u32(-1);
        CaptionName(word < u32(kArenas) ? s32(word) + 1 : 0);
        break;
    }
    case kImages: {
        const s32 shown = D_800E4AA0[index < 0 ? 0 : index & 3];
        Preview(shown >= 0 && shown < kArenas ? D_800E4A88[shown] : 0);
        break;
    }
    case kSelect:
        frontend::SelectSound();
        Setup().track = frontend::Cursor(page, index) + kFirstArena;
        // A layout left from an earlier track would otherwise stay in the setup and go along with
        // the arena.
        Setup().layout = 0;
        Finish();
        break;
    case kBack:
        D_800E3C70 = 0;
        if (frontend::Menu().history[0] != 0) func_800C9138(frontend::Menu().history[0], 1);
        break;
    default:
        return RingAnswers(message, x);
    }
    return 0;
}

s32 func_800CBF60(u32, u32 page, s32 message, s32 x, s32 index) {
    FrontEndPage& p = Page(page);
    const s32 track = Setup().track;
    switch (message) {
    case kOpen: {
        const s32 layout = Setup().layout;
        s32& cursor = p.cursor[0];
        // Layout 3 decides for all the mirrored ones: while it is locked the page has three items,
        // and a stored layout of 4 puts the cursor on 2. A cursor out of range or on a locked
        // layout then falls back to 0.
        if (!Unlocked(track, 3)) {
            p.count = 3;
            cursor = std::min(layout, 2);
        } else {
            p.count = 6;
            cursor = layout;
        }
        if (cursor < 0 || cursor >= p.count || !Unlocked(track, s32(frontend::Item(page, cursor).word)))
            cursor = 0;
        break;
    }
    case kUpdate:
        for (s32 i = 0; i < std::min(p.count, 3); ++i) frontend::Item(page, i).picture = s8(Unlocked(track, i) ? i + 1 : 0);
        break;
    case kUnavailable: {
        const u32 word = x >= 0 && x < p.count ? frontend::Item(page, x).word : 0;
        return Unlocked(track, s32(word)) ? 0 : 1;
    }
    case kCaption:
        return track >= 0 && track < kTracks ? kLayoutCaptions[track] : 0;
    case kHelp: {
        if (track < 0 || track >= kTracks) break;
        const s32 shown = D_800E4AA0[index < 0 ? 0 : index & 3];
        if (shown < 0 || shown > 5) break;
        // The remainder gives a mirrored layout the line of its plain twin: for track 0, item 4
        // takes 239 + 1 + 1 = 241, the same as item 1, and is then reversed.
        const s32 text = kTrackNames[track] + 1 + shown % 3;
        if (shown < 3) {
            func_800C92DC(text);
            break;
        }
        // A mirrored layout's help reads backwards.
        u16* const reversed = sReversed;
        // At most 63 characters are copied into the 64 cleared here, so a zero always ends the
        // reversed text and nothing remains of a longer line shown before.
        std::fill(std::begin(sReversed), std::end(sReversed), u16(0));
        const u32 at = func_80061894(text);
        s32 n = 0;
        while (at != 0 && n < kMirrorChars && GamePtr<u16>(at)[n] != 0) ++n;
        for (s32 i = 0; i < n; ++i) reversed[i] = GamePtr<u16>(at)[n - 1 - i];
        frontend::HelpTextAt(GameWord(reversed));
        break;
    }
    case kSelect:
        frontend::SelectSound();
        Setup().layout = s32(frontend::CursorWord(page, index));
        Finish();
        break;
    case kBack:
        // D_800E3C70 is left as it is here, unlike on the other two pages, so Finish can still
        // read it when the player comes back to a layout.
        func_800C9138(GameWord(&D_800E3D28), 1);
        break;
    default:
        return RingAnswers(message, x);
    }
    return 0;
}

}  // extern "C"
