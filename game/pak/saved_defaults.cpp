// The saved record's defaults, the cup track lists and the built-in ghosts'
// archive entries.
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/pak/pak.h"
#include "zp2_data.h"

namespace {

// Fills D_80182EA8 with defaults in one pass: times, options, contest and tournament state,
// profiles and the race setup. It then copies the part before opponent to D_80184640. One
// profile's defaults come from func_80066A60, which takes a different path for humans and
// computers, and the remaining two functions are plain lookups by mode or track.
constexpr s32 kTracks = 13;
constexpr s32 kLayouts = 6;
constexpr s32 kComputers = 7;
constexpr s32 kOpenTrack = 12;  // every layout open
constexpr s32 kFirstRacerId = 13;
constexpr s32 kDefaultTime = 3600;
constexpr s32 kVolume = 0xC000;
constexpr s32 kNameChars = 10;  // and the terminator
constexpr u32 kButtons[10] = {0x2000, 0x10, 0x800, 0x400, 0x4000, 0x4, 0x8000, 0x1, 0x2, 0x20};
constexpr s32 kGhostBase[12] = {172, 175, 190, 193, 196, 199, 178, 181, 184, 187, 202, 205};
// The part of the record the saved copy holds.
constexpr u32 kSavedBytes = offsetof(SavedRecord, opponent);

// Default names are ROM data: at most kNameChars of them, always terminated.
// A name word of 0 (a ROM without the table) gives an empty name.
void CopyName(char (&field)[11], u32 source) {
    const char* in = source ? GamePtr<const char>(source) : "";
    s32 n = 0;
    while (n < kNameChars && in[n] != 0) {
        field[n] = in[n];
        ++n;
    }
    // Zeroes the rest of the field, at least its eleventh byte, so a name of ten characters still
    // ends.
    for (; n < s32(sizeof(field)); ++n) field[n] = 0;
}

void DefaultEntry(BestTimeEntry& e, s32 value, s32 name) {
    e.time = value;
    e.bike = s8(kFirstRacerId + name);
    CopyName(e.name, D_80093318[name]);
}

void DefaultRow(BestTimeRow& row, s32 t) {
    for (s32 j = 0; j < kLayouts; ++j) {
        // Track 12 opens all six layouts, tracks 0 and 8 only their first.
        row.layoutFlags[j] = t == kOpenTrack || (j == 0 && (t == 0 || t == 8)) ? 1 : 0;
        // Spreads the seven computer names over the table: track 1, layout 2 gives 8 % 7 = 1. Both
        // entries of a layout share the name.
        const s32 n = (6 * t + j) % kComputers;
        DefaultEntry(row.entries[j], kDefaultTime, n);
        DefaultEntry(row.second[j], 0, n);
    }
}

void Profiles(ProfileRecord* records, s32 count, s32 human) {
    for (s32 i = 0; i < count; ++i) func_80066A60(GameWord(&records[i]), i, human);
}

}  // namespace

extern "C" {

u32 func_800669F8(s32 mode) {
    switch (mode) {
    case 6:
        return GameWord(D_80093120);
    case 7:
        return GameWord(D_8009315C);
    case 8:
        return GameWord(D_800931C8);
    case 9:
        return GameWord(D_80093264);
    default:
        return 0;
    }
}

void func_80066A60(u32 record, s32 index, s32 human) {
    ProfileRecord& p = *GamePtr<ProfileRecord>(record);
    p.w0 = 0;
    // Human index 5 gets port 1, model 5 and the name "Player6"; a computer gets port -1, which
    // keeps rumble requests away from it.
    p.port = human ? index % 4 : -1;
    p.model = human ? index % 8 : index % kComputers;
    std::memset(p.places, 0, sizeof(p.places));
    p.b20 = 0;
    if (human) {
        const s32 number = index + 1;
        std::memset(p.name, 0, sizeof(p.name));
        // strcpy returns the start of the name, so + 6 is the place right after "Player". Index 15
        // becomes "Player16".
        char* c = std::strcpy(p.name, "Player") + 6;
        if (number >= 10) *c++ = char('0' + number / 10 % 10);
        *c++ = char('0' + number % 10);
        *c = 0;
    } else {
        CopyName(p.name, D_80093318[index]);
    }
    p.w32 = 0;
    p.human = human ? 1 : 0;
    for (s32 i = 0; i < 10; ++i) p.buttons.mask[i] = kButtons[i];
    // The eleventh mask is set by hand because kButtons holds only ten.
    p.buttons.mask[10] = 8;
    p.follow = 0.5f;
    p.w88 = 0;
}

void func_80066C44() {
    SavedRecord& r = D_80182EA8;
    r.w0 = 0;
    for (s32 t = 0; t < kTracks; ++t) DefaultRow(r.bestTimes[t], t);
    r.effectsVolume = kVolume;
    r.musicVolume = kVolume;
    r.speechVolume = kVolume;
    r.songChoice = 0;
    r.twoPlayerSplit = 0;
    r.threePlayerLayout = 0;
    r.raceOption = 2;
    r.laps = 3;
    r.highRes = 0;
    r.savedHighRes = 0;
    std::memset(r.leagueWords, 0, sizeof(r.leagueWords));
    std::memset(r.secondRiders, 0, sizeof(r.secondRiders));
    r.raceClass = 0;
    r.optionWord = 1;
    r.contestMode = 6;
    r.contestHumans = 0;
    r.contestIndex = -1;
    r.contestRunning = 0;
    Profiles(r.humans, 4, 1);
    Profiles(r.humans2, 4, 1);
    Profiles(r.computers, kComputers, 0);
    r.contestSplit = 0;
    r.contestRaceOption = 2;
    r.contestLaps = 3;
    r.contestClass = 0;
    r.contestOption = 1;
    r.tournamentEntrants = 0;
    r.tournamentRace = -1;
    r.tournamentVariant = 0;
    // Reads the field set above, so laps must have its default first.
    r.tournamentLaps = r.laps;
    r.tournamentRunning = 0;
    for (s32 i = 0; i < 16; ++i) {
        func_80066A60(GameWord(&r.saved[i]), i, 1);
        // func_80066A60 has just given a port from 0 to 3, so the -1 has to be written after it.
        r.saved[i].port = -1;
    }
    r.optionSnapshot = 1;
    RaceSetup& s = r.setup;
    s.mode = 6;
    s.track = 0;
    s.layout = 0;
    s.racers = 0;
    s.humans = 0;
    s.minHumans = 0;
    s.maxHumans = 0;
    // The setup refers to profiles by address word, not by copy, so later changes to these records
    // show through it.
    for (s32 i = 0; i < kComputers; ++i) s.players[i] = GameWord(&r.computers[i]);
    s.players[7] = GameWord(&r.contestSplit);
    for (s32 i = 0; i < 8; ++i) s.startOrder[i] = i;
    func_80066A60(GameWord(&r.opponent), 0, 0);
    // Must follow the assignments above, or the copy would keep old values for the fields set
    // after it.
    std::memcpy(&D_80184640, &r, kSavedBytes);
    D_8018DBC8[0] = 0xFFFF;
}

// The bases lie three apart, one entry for each of three layouts: track 2, layout 4 gives 190 + 1
// = 191. Layouts 0 and 3 share an entry, and a track outside the table leaves just the remainder.
s32 func_80066FD0(s32 track, s32 layout) {
    const s32 base = track >= 0 && track < 12 ? kGhostBase[track] : 0;
    return base + layout % 3;
}

}  // extern "C"
