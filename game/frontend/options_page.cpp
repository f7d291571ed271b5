// The options page: the volume pages, the race song choice (each change plays
// the chosen song), three race settings and the progress password. Every
// change is written to the live record at once.
#include <algorithm>

#include "game/draw/draw.h"
#include "game/frontend/framework.h"
#include "game/frontend/text_entry.h"
#include "game/sound/sound.h"

namespace {

enum Message : s32 {
    kOpen = 0,
    kUpdate = 2,
    kCaption = 3,
    kHelp = 8,
    kSelect = 13,
    kBack = 14,
    kRingParameters = 15,
};

enum Item : s32 { kEffects, kSpeech, kMusic, kSong, kThreeWay, kOnOff, kRaceCount, kPassword, kItems };

constexpr s32 kCaptions[kItems] = {57, 62, 50, 67, 59, 70, 66, 43};
constexpr s32 kPlainHelp[kItems] = {179, 182, 171, 0, 0, 0, 0, 160};
constexpr s32 kSettingsHelp = 149;
constexpr s32 kThreeWayPictures[3] = {2, 8, 6};
constexpr s32 kOnPicture = 3, kOffPicture = 7;
constexpr s32 kPasswordLength = 12;

// Songs of the music table for choices 1 to 22; 0 and -1 play kDefaultSong.
constexpr s32 kLastChoice = 22;
constexpr s32 kSongs[kLastChoice] = {0, 1, 12, 13, 14, 15, 8, 9, 10, 11, 19, 20, 16, 22, 17, 18, 2, 3, 4, 5, 6, 7};
constexpr s32 kDefaultSong = 21;
constexpr s32 kOrderLength = 12;
constexpr s32 kSongFadeOut = 3;

// Kept past the call: the help line is laid from it.
constexpr s32 kHelpRoom = 256;
u16 sHelp[kHelpRoom];
u16 sNumber[12];

SavedRecord& Live() { return D_80182EA8; }

// The choice comes from the pak as read: one outside -1..22 stands for 0.
s32 SongChoice() {
    const s32 v = Live().songChoice;
    return v >= -1 && v <= kLastChoice ? v : 0;
}
s32 Song(s32 choice) { return choice >= 1 && choice <= kLastChoice ? kSongs[choice - 1] : kDefaultSong; }

// Where track t stands in the order table within its first n entries; -1 not there.
s32 OrderOf(s32 track, s32 n) {
    for (s32 k = 0; k < n; ++k)
        if (D_80093300[k] == track) return k;
    return -1;
}

s32 NextChoice(s32 v) {
    if (v == 0) return -1;
    if (v < 0) return 1;
    if (v == kLastChoice) return 0;
    if (v > 12) return v + 1;
    // Tracks 0 to 11 in the order table's walk; the last one ends it.
    const s32 k = OrderOf(v - 1, kOrderLength - 1);
    return k < 0 ? 0 : D_80093300[k + 1] + 1;
}

s32 SongNumber(s32 choice) {
    if (choice > 12) return choice;
    const s32 k = OrderOf(choice - 1, kOrderLength);
    return k < 0 ? 13 : k + 1;
}

// A help text with its %1 written as the number n.
void NumberHelp(s32 text, s32 n) {
    const u32 format = func_80061894(text);
    if (format == 0) {
        func_800C92DC(text);
        return;
    }
    // Each %1 of two characters becomes the digits; a text that could grow
    // past the room is shown as it stands rather than written past it.
    const s32 growth = std::max(func_80065694(GameWord(sNumber), n) - 2, 0);
    s32 room = kHelpRoom - 1;
    for (const u16* c = GamePtr<const u16>(format); *c != 0 && room >= 0; ++c) room -= *c == '%' ? 1 + growth : 1;
    if (room < 0) {
        frontend::HelpTextAt(format);
        return;
    }
    frontend::HelpTextAt(func_80061EA4(GameWord(sHelp), format, GameWord(sNumber)));
}

void SongHelp() {
    const s32 v = SongChoice();
    if (v == 0) func_800C92DC(172);
    else if (v < 0) func_800C92DC(173);
    else NumberHelp(174, SongNumber(v));
}

void Help(s32 item) {
    SavedRecord& r = Live();
    switch (item) {
    case kSong: SongHelp(); break;
    case kThreeWay: func_800C92DC(189 + r.raceOption); break;
    case kOnOff: func_800C92DC(r.optionWord != 0 ? 193 : 192); break;
    case kRaceCount: NumberHelp(188, r.laps); break;
    default:
        if (item >= 0 && item < kItems) func_800C92DC(kPlainHelp[item]);
        break;
    }
}

void Pictures(u32 page) {
    if (frontend::Page(page).count <= kOnOff) return;
    const s32 v = Live().raceOption;
    if (v >= 0 && v < 3) frontend::Item(page, kThreeWay).picture = s8(kThreeWayPictures[v]);
    frontend::Item(page, kOnOff).picture = s8(Live().optionWord != 0 ? kOnPicture : kOffPicture);
}

// The value of items 3 to 6 changed; the face is kicked to show it.
void Change(s32 item) {
    SavedRecord& r = Live();
    switch (item) {
    case kSong:
        r.songChoice = NextChoice(SongChoice());
        func_8005C8EC(kSongFadeOut, 0);
        func_8005C88C(Song(SongChoice()));
        break;
    case kThreeWay: r.raceOption = r.raceOption >= 2 ? 0 : r.raceOption + 1; break;
    case kOnOff: r.optionWord = r.optionWord != 0 ? 0 : 1; break;
    case kRaceCount: r.laps = r.laps >= 7 ? 1 : r.laps + 1; break;
    default: return;
    }
    func_800C5860(1.0f);
}

void Select(u32 page, s32 player) {
    frontend::SelectSound();
    FrontEndPage* const volumes[] = {&D_800E3BBC, &D_800E3C34, &D_800E3BF8};
    const s32 item = frontend::Cursor(page, player);
    if (item >= kEffects && item <= kMusic) {
        func_800C9138(GameWord(volumes[item]), 0);
    } else if (item == kPassword) {
        func_800C1408(kPasswordTitle, kPasswordLength, GameWord(D_800E4438), 0,
                      GameWord(reinterpret_cast<const void*>(&func_800CA4C0)), 0);
    } else {
        Change(item);
    }
}

}  // namespace

extern "C" {

s32 func_800CA550(u32, u32 page, s32 message, s32 x, s32 index) {
    switch (message) {
    case kOpen: frontend::Page(page).count = kItems; return 0;
    case kUpdate: {
        const s32 c = frontend::Cursor(page, 0);
        if (c >= kSong && c <= kRaceCount)
            func_800D8100(kSettingsHelp, s32(page));
        else
            func_800D835C(0, s32(page), 0);
        Pictures(page);
        return 0;
    }
    case kCaption: return D_800E4C78 >= 0 && D_800E4C78 < kItems ? kCaptions[D_800E4C78] : 0;
    case kHelp: Help(D_800E4AA0[index < 0 ? 0 : index & 3]); return 0;
    case kSelect: Select(page, index); return 0;
    case kBack: func_800C9138(GameWord(&D_800E3848), 1); return 0;
    case kRingParameters: frontend::WiderRing(x); return 0;
    default: return 0;
    }
}

}  // extern "C"
