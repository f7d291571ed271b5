// The race set-up of every game mode: who rides in which slot, the contest,
// duel and tournament continued from the pak, the attract demo, and the race
// after the current one.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/frontend/frontend.h"
#include "game/pak/pak.h"
#include "game/sound/sound.h"
#include "port/testmode/testmode.h"
#include "zp2_data.h"

namespace {

// Fills the live record's setup block for a race, then opens a front-end page or starts the race
// at once. func_800DE4B0 resets everything for a chosen mode and must come first; func_800DEE78
// then moves on to the mode's next race, stepping a race index that begins at -1. Between them
// func_800DF36C seats the players who joined, and func_800DF2B0 tells whether a race is left.
// Modes 12 and 13 instead resume from the copy in D_80184640, whose indices are checked before its
// values enter the live record.
constexpr s32 kSlots = 8;
constexpr s32 kPlayers = 4;
constexpr s32 kComputers = 7;
constexpr s32 kEntrants = 16;
constexpr s32 kDuelRaces = 12;
constexpr s32 kBikes = 13;
constexpr s32 kFirstArena = 13;
constexpr s32 kArenas = 6;
constexpr s32 kNameChars = 8;
constexpr s32 kOpponentNames = 8;  // text of bike 0's opponent
constexpr s32 kRefusedSound = 9;
constexpr s32 kOut = 255;  // a tournament entrant still in

SavedRecord& Live() { return D_80182EA8; }
RaceSetup& Setup() { return D_80182EA8.setup; }

// Slots hold the address of a profile in the live record, not a copy, so later changes to the
// profile show through the slot.
u32 Player(s32 i) { return GameWord(&Live().humans[i]); }
u32 Computer(s32 k) { return GameWord(&Live().computers[k]); }

// Slots from first on take computer profiles from k on, wrapping after the
// seventh.
void ComputersFrom(s32 first, s32 k) {
    // k must lie in 0 to 6. From slot 0 with k = 5 the slots take computers 5, 6, 0, 1, 2, 3, 4,
    // 5: eight slots and seven profiles make one appear twice.
    for (s32 s = first; s < kSlots; ++s) {
        Setup().players[s] = Computer(k);
        k = k + 1 > kComputers - 1 ? 0 : k + 1;
    }
}

void Refuse() { func_8005CCE0(kRefusedSound, 0x10000, 64, 0, 1.5f); }

void StartRace() { func_8005FF44(0); }

const ContestEntry* ContestList(s32 mode) {
    const u32 list = func_800669F8(mode);
    return list != 0 ? GamePtr<const ContestEntry>(list) : nullptr;
}

// Races in a contest list, up to the negative track that ends it; a list
// without its end is read no further than its table.
s32 ContestLength(s32 mode) {
    const ContestEntry* list = ContestList(mode);
    // At most 5 races are counted for mode 6, 9 for mode 7 and 13 otherwise. A missing list gives
    // length 0, which callers treat as no race left.
    const s32 room = mode == 6 ? 5 : mode == 7 ? 9 : 13;
    s32 n = 0;
    while (list != nullptr && n < room && list[n].track >= 0) ++n;
    return n;
}

// A kept contest can go on when its mode is a contest's and its next race
// lies inside its list (a pak may hold any index).
bool ContestCanContinue(const SavedRecord& copy) {
    // The kept index is that of the last race begun, so -1 is valid and means the first race comes
    // next.
    const s32 next = copy.contestIndex + 1;
    if (next < 0) return false;
    // Duels have no contest list; their length is fixed at twelve races.
    if (copy.contestMode == 10) return next < kDuelRaces;
    if (copy.contestMode < 6 || copy.contestMode > 9) return false;
    return next < ContestLength(copy.contestMode);
}

bool TournamentCanContinue(const SavedRecord& copy) {
    // A knockout of n entrants has n - 1 matches, numbered 0 to n - 2. With 16 entrants a kept
    // race of 13 can go on to match 14, the last, but a kept 14 cannot.
    const s32 n = copy.tournamentEntrants;
    return n >= 2 && n <= kEntrants && copy.tournamentVariant >= 0 && copy.tournamentVariant <= 3 &&
           copy.tournamentRace >= -1 && copy.tournamentRace + 1 <= n - 2;
}

// Each setting goes both to the value in use and to the contest's own copy, so the two agree when
// the contest resumes. The lap count is also kept in D_80091E58.
void SnapshotToSettings(const SavedRecord& copy) {
    SavedRecord& r = Live();
    r.twoPlayerSplit = r.contestSplit = copy.contestSplit;
    r.raceOption = r.contestRaceOption = copy.contestRaceOption;
    r.laps = r.contestLaps = copy.contestLaps;
    D_80091E58 = copy.contestLaps;
    r.raceClass = r.contestClass = copy.contestClass;
    r.optionWord = r.contestOption = copy.contestOption;
}

void ContinueContest() {
    const SavedRecord& copy = D_80184640;
    if (copy.contestRunning == 0 || !ContestCanContinue(copy)) {
        Refuse();
        return;
    }
    SavedRecord& r = Live();
    RaceSetup& s = Setup();
    r.contestRunning = 1;
    s.mode = r.contestMode = copy.contestMode;
    r.contestHumans = copy.contestHumans;
    // Copied unchanged, because func_800DEE78 at the end adds the step: a kept index of 2 resumes
    // at race 3.
    r.contestIndex = copy.contestIndex;
    SnapshotToSettings(copy);
    if (s.mode == 10) {
        s.racers = 2;
        s.startOrder[0] = 1;
        s.startOrder[1] = 0;
    } else {
        s.racers = kSlots;
        std::copy(std::begin(copy.setup.startOrder), std::end(copy.setup.startOrder), s.startOrder);
    }
    // Puts the kept profiles over those whose results func_800DE4B0 has just cleared.
    for (s32 i = 0; i < kPlayers; ++i) r.humans[i] = r.humans2[i] = copy.humans2[i];
    for (s32 k = 0; k < kComputers; ++k) r.computers[k] = copy.computers[k];
    // The count comes from the pak, so it is limited before it is used to index the four player
    // slots.
    const s32 humans = std::clamp(r.contestHumans, 0, kPlayers);
    for (s32 i = 0; i < humans; ++i) s.players[i] = Player(i);
    ComputersFrom(humans, 0);
    func_800DEE78();
}

void ContinueTournament() {
    const SavedRecord& copy = D_80184640;
    if (copy.tournamentRunning == 0 || !TournamentCanContinue(copy)) {
        Refuse();
        return;
    }
    SavedRecord& r = Live();
    RaceSetup& s = Setup();
    s.racers = 2;
    s.mode = 11;
    r.tournamentRunning = 1;
    r.tournamentVariant = copy.tournamentVariant;
    r.tournamentLaps = r.laps = D_80091E58 = copy.tournamentLaps;
    r.tournamentEntrants = copy.tournamentEntrants;
    // As in a contest, this is the match before the one that func_800DEE78 will set up.
    r.tournamentRace = copy.tournamentRace;
    r.optionWord = r.optionSnapshot = copy.optionSnapshot;
    for (s32 i = 0; i < kEntrants; ++i) r.saved[i] = copy.saved[i];
    func_800DEE78();
}

void Demo() {
    SavedRecord& r = Live();
    RaceSetup& s = Setup();
    // The counter chooses the whole demo: the track repeats every three runs and every ninth run
    // (n = 8, 17) uses the split screen. func_800DE4B0 has already used the same value to rotate
    // the computer riders, so it is stepped only at the end.
    const s32 n = D_80093334;
    r.raceClass = 0;
    s.racers = 4;
    s.humans = 0;
    r.twoPlayerSplit = n % 9 == 8 ? 1 : 0;
    s.track = zp2_test_demo_track(D_800E4414[n % 3]);
    s.layout = 0;
    D_80091E58 = 7;
    func_8005FF44(1);
    D_80093334 = n + 1;
}

void NextContestRace(s32 mode) {
    SavedRecord& r = Live();
    RaceSetup& s = Setup();
    const ContestEntry* list = ContestList(mode);
    // Before the first race one or two players may join; after that the number is fixed to those
    // who began the contest.
    const bool first = r.contestIndex == -1;
    s.humans = s.minHumans = first ? 1 : r.contestHumans;
    s.maxHumans = first ? 2 : r.contestHumans;
    // With no race left this returns without starting anything or moving the index.
    if (list == nullptr || r.contestIndex + 1 < 0 || r.contestIndex + 1 >= ContestLength(mode)) return;
    r.contestIndex += 1;
    const ContestEntry& e = list[r.contestIndex];
    s.track = e.track;
    // The class selects the layout and is held to 0 to 2, the entries used here.
    const s32 layout = e.layouts[std::clamp(r.raceClass, 0, 2)];
    s.layout = layout;
    r.raceFactor = e.value;
    // Reaching a race opens layouts of its track, before it has been run. Mode 9 opens all six;
    // the others open those up to the one raced, so layout 2 sets flags 0, 1 and 2.
    if (e.track < 13) {
        s32* flags = r.bestTimes[e.track].layoutFlags;
        if (mode == 9)
            std::fill(flags, flags + 6, 1);
        else if (layout >= 0)
            std::fill(flags, flags + std::min(layout, 5) + 1, 1);
    }
    s.raceOption = r.raceOption;
    // The first race goes through a page; later ones start directly with the riders already
    // seated.
    if (r.contestIndex == 0)
        func_800C9138(GameWord(&D_800E1794), 0);
    else
        StartRace();
}

void NextDuelRace() {
    SavedRecord& r = Live();
    RaceSetup& s = Setup();
    if (r.contestIndex + 1 < 0 || r.contestIndex + 1 >= kDuelRaces) return;
    r.contestIndex += 1;
    s.track = D_80093300[r.contestIndex];
    s.layout = r.raceClass;
    s.humans = s.minHumans = s.maxHumans = 1;
    s.raceOption = 0;
    // In the first duel the player has yet to be seated, so func_800DF36C calls func_800DED54
    // afterwards. Later duels choose the new opponent here, before the start.
    if (r.contestIndex == 0) {
        func_800C9138(GameWord(&D_800E1794), 0);
        return;
    }
    func_800DED54();
    StartRace();
}

void NextTournamentRace() {
    SavedRecord& r = Live();
    RaceSetup& s = Setup();
    r.tournamentRace += 1;
    const s32 n = std::clamp(r.tournamentEntrants, 0, kEntrants);
    const s32 m = r.tournamentRace;
    s32 leftMatch = -1, leftCount = 0, rightMatch = -1, rightCount = 0, round = 0;
    s32 left[kEntrants] = {}, right[kEntrants] = {};
    // Fills both sides' candidate lists for match m through the addresses of these locals.
    // func_800D45C4 then processes each list, and its entry 0 is taken as the rider.
    func_800D44E0(n, m, GameWord(&leftMatch), GameWord(&leftCount), GameWord(left), GameWord(&rightMatch),
                  GameWord(&rightCount), GameWord(right), GameWord(&round));
    func_800D45C4(GameWord(&leftCount), GameWord(left), m);
    func_800D45C4(GameWord(&rightCount), GameWord(right), m);
    s.humans = s.minHumans = s.maxHumans = 2;
    const s32 variant = r.tournamentVariant;
    // Variants 0 to 2 each begin four tracks further in the table, so variant 1 in round 2 uses
    // entry 6. Other variants take one of the six arenas, counted from track 13.
    if (variant >= 0 && variant < 3)
        s.track = D_80093300[std::clamp(variant * 4 + round, 0, 11)];
    else
        s.track = kFirstArena + D_80173D08 % kArenas;
    s.layout = 0;
    // The limits keep the index inside the sixteen entrants whatever the list holds.
    ProfileRecord& a = r.saved[std::clamp(left[0], 0, kEntrants - 1)];
    ProfileRecord& b = r.saved[std::clamp(right[0], 0, kEntrants - 1)];
    // Read either way round, the rule puts the second pick in slot 0.
    s.players[0] = GameWord(&b);
    s.players[1] = GameWord(&a);
    // The slots point into the saved entrants, so this changes the port of the entrant itself.
    GamePtr<ProfileRecord>(s.players[0])->port = 0;
    GamePtr<ProfileRecord>(s.players[1])->port = 1;
    s.raceOption = variant == 3 ? 1 : 0;
    func_800C9138(GameWord(&D_800E4064), 0);
}

}  // namespace

extern "C" {

void func_800DE4B0(s32 mode) {
    SavedRecord& r = Live();
    RaceSetup& s = Setup();
    // Keeps the previous mode, track, layout, class and split; this must come before the
    // assignments below replace them.
    D_80093338 = s.mode;
    D_8009333C = s.track;
    D_80093340 = s.layout;
    D_80093344 = r.raceClass;
    D_80093348 = r.twoPlayerSplit;
    s.mode = mode;
    s.raceOption = 0;
    r.raceFactor = 1.0f;
    D_80091E58 = r.laps;
    // A mode outside 0 to 14 is still stored, but no slot or page is touched.
    if (mode < 0 || mode > 14) return;

    if (mode == 14) {
        s32 k = D_80093334 % kComputers;
        // The remainder of a negative number is negative in C++: -3 becomes 4, a valid computer.
        if (k < 0) k += kComputers;
        ComputersFrom(0, k);
    } else {
        for (s32 i = 0; i < kPlayers; ++i) s.players[i] = Player(i);
        ComputersFrom(kPlayers, 0);
    }

    for (s32 i = 0; i < kSlots; ++i) s.startOrder[i] = i;
    if ((mode >= 6 && mode <= 9) || mode == 0) {
        // Starting from the order 0 to 7, class 1 gives 3, 4, 2, 0, 1, 5, 6, 7 and class 2 gives
        // 7, 6, 2, 3, 4, 5, 1, 0.
        if (r.raceClass == 1) {
            std::swap(s.startOrder[0], s.startOrder[3]);
            std::swap(s.startOrder[1], s.startOrder[4]);
        } else if (r.raceClass == 2) {
            std::swap(s.startOrder[0], s.startOrder[7]);
            std::swap(s.startOrder[1], s.startOrder[6]);
        }
    } else if (mode == 10) {
        std::swap(s.startOrder[0], s.startOrder[1]);
    }

    // Wipes the results of an earlier game from players and computers; the tournament's saved
    // entrants are reset in their own case.
    auto clear = [](ProfileRecord& p) {
        p.w0 = 0;
        std::memset(p.places, 0, sizeof(p.places));
    };
    for (ProfileRecord& p : r.humans) clear(p);
    for (ProfileRecord& p : r.computers) clear(p);

    switch (mode) {
    case 0:
    case 1:
    case 2:
        s.racers = mode == 0 ? kSlots : 1;
        s.humans = 1;
        s.minHumans = s.maxHumans = 1;
        if (mode == 2) r.raceFactor = 0.9f;
        if (mode == 0) s.raceOption = r.raceOption;
        func_800C9138(GameWord(&D_800E3D28), 0);
        break;
    case 3:
    case 4:
    case 5:
        if (mode == 5) s.raceOption = 1;
        // The number of riders is not known yet: func_800DF36C sets both counts once the players
        // have joined.
        s.racers = 0;
        s.humans = 0;
        s.minHumans = 2;
        s.maxHumans = 4;
        func_800C9138(GameWord(mode == 5 ? &D_800E3D94 : &D_800E3D28), 0);
        break;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
        s.racers = mode == 10 ? 2 : kSlots;
        r.contestMode = mode;
        r.contestHumans = mode == 10 ? 1 : 0;
        // -1 makes the step in func_800DEE78 arrive at race 0, and marks the contest as one that
        // players may still join.
        r.contestIndex = -1;
        r.contestRunning = 0;
        func_800DEE78();
        break;
    case 11:
        s.racers = 2;
        r.tournamentEntrants = 0;
        r.tournamentRace = -1;
        r.tournamentRunning = 0;
        for (ProfileRecord& p : r.saved) {
            p.w0 = kOut;
            p.port = -1;
            p.b20 = 0;
        }
        func_800C9138(GameWord(&D_800E4010), 0);
        break;
    // Mode 12 does not last: a successful resume replaces it with the kept contest's mode, and
    // mode 13 likewise becomes 11.
    case 12:
        ContinueContest();
        break;
    case 13:
        ContinueTournament();
        break;
    case 14:
        Demo();
        break;
    default:
        break;
    }
}

void func_800DEE78() {
    SavedRecord& r = Live();
    RaceSetup& s = Setup();
    switch (s.mode) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        // Mode 5 forces the option on. Modes 3 and 4 follow the player's setting only with more
        // than two humans, and modes 1 and 2 leave it off.
        if (s.mode == 0)
            s.raceOption = r.raceOption;
        else if (s.mode == 5)
            s.raceOption = 1;
        else if (s.mode >= 3)
            s.raceOption = s.humans > 2 ? r.raceOption : 0;
        else
            s.raceOption = 0;
        StartRace();
        break;
    case 6:
    case 7:
    case 8:
    case 9:
        NextContestRace(s.mode);
        break;
    case 10:
        NextDuelRace();
        break;
    case 11:
        NextTournamentRace();
        break;
    default:
        break;
    }
}

// Chooses the duel opponent for the current race and puts it in slot 1. It must run after
// ComputersFrom, which would otherwise overwrite that slot.
void func_800DED54() {
    SavedRecord& r = Live();
    RaceSetup& s = Setup();
    const s32 index = std::clamp(r.contestIndex, 0, kDuelRaces - 1);
    const s32 choice = r.humans[0].model;
    s32 bike = D_8009330C[index];
    // The opponent does not ride the player's bike, and models above 12 are matched by the same
    // set. If the player has 15 and the table says 2, which is 15 % 13, the opponent gets 9 and
    // then 22.
    if (bike == choice % kBikes) bike = 9;
    if (choice > 12) bike += kBikes;
    ProfileRecord& o = r.opponent;
    o.model = bike;
    // The name is ROM text: at most eight characters, always terminated.
    const u32 text = func_80061894(kOpponentNames + bike % kBikes);
    s32 n = 0;
    for (; text != 0 && n < kNameChars; ++n) {
        const u16 c = GamePtr<const u16>(text)[n];
        if (c == 0) break;
        o.name[n] = char(c);
    }
    // Clears the rest of the name and its ninth byte, so nothing remains of a longer earlier name.
    std::fill(o.name + n, o.name + kNameChars + 1, 0);
    s.players[1] = GameWord(&o);
}

void func_800DF36C(s32 p1, s32 p2, s32 p3, s32 p4) {
    RaceSetup& s = Setup();
    // A tournament has already seated its pair in NextTournamentRace, and that must stand.
    if (s.mode == 11) return;
    const s32 flags[kPlayers] = {p1, p2, p3, p4};
    s32 slot = 0;
    // Closes the gaps: with only the first and third flags set, players 0 and 2 take slots 0 and
    // 1, and computers follow from slot 2.
    for (s32 i = 0; i < kPlayers; ++i)
        if (flags[i] != 0) s.players[slot++] = Player(i);
    s.humans = slot;
    ComputersFrom(slot, 0);
    if (s.mode >= 6 && s.mode <= 9) {
        Live().contestHumans = slot;
    } else if (s.mode >= 3 && s.mode <= 5) {
        // In these modes only the humans race, though the remaining slots still hold computer
        // profiles.
        s.racers = slot;
    } else if (s.mode == 10) {
        Live().contestHumans = 1;
        func_800DED54();
    }
}

// Tells whether another race can follow, without moving any index. Modes 0 to 5 can be repeated
// without end. With 16 entrants a tournament gives 1 after match 13 and 0 after match 14.
s32 func_800DF2B0() {
    const SavedRecord& r = Live();
    const s32 mode = r.setup.mode;
    if (mode >= 0 && mode <= 5) return 1;
    if (mode >= 6 && mode <= 9) {
        const s32 next = r.contestIndex + 1;
        return next >= 0 && next < ContestLength(mode) ? 1 : 0;
    }
    // Index 10 still leaves race 11; index 11 is the last duel.
    if (mode == 10) return r.contestIndex + 1 < kDuelRaces ? 1 : 0;
    // The pak's count may pass the 16 entrants the bracket holds.
    if (mode == 11) return r.tournamentRace < std::clamp(r.tournamentEntrants, 0, kEntrants) - 2 ? 1 : 0;
    return 0;
}

}  // extern "C"
