// Saving after a race: what of the live record goes into the saved copy, the
// pak requests that write it, and the question and the rumble-pak reminder in
// between. The results pages step the machine once an update.
#include <cstring>
#include <initializer_list>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/frontend.h"
#include "game/pak/pak.h"
#include "zp2_data.h"

namespace {

// The order of the values matters. The pak callback only adds one to the state, so each waiting
// state must stand directly before the one that follows it: kStatusAsked before kStatusKnown,
// kWriting before kWritten, kReminding before kFinished. The end test also needs kFinished to be
// the highest.
enum : s32 {
    kNaming = 0,
    kNoPak = 1,
    kPakPort = 2,
    kStatusAsked = 3,
    kStatusKnown = 4,
    kQuestion = 5,
    kAnswered = 6,
    kWriting = 7,
    kWritten = 8,
    kReminding = 9,
    kFinished = 10,
};

constexpr s32 kNextRaceItem = 2;
constexpr u32 kGhostBytes = 5800;
constexpr s32 kRumbleText = 70, kRumbleChoice = 185;
constexpr s32 kChecking = 139, kSavingProgress = 140, kSavingGhost = 141, kSaving = 142;

s32& State() { return D_800E6984; }
SavedRecord& Live() { return D_80182EA8; }
SavedRecord& Copy() { return D_80184640; }

// Handed to each pak request made here; the request's end steps the machine through it.
u32 Callback() { return GameWord(reinterpret_cast<const void*>(&func_800CC3E8)); }
u32 PakScreen() { return GameWord(&D_80093EE4); }

void Open(FrontEndPage& page) { func_800C9138(GameWord(&page), 0); }

void SaveContest() {
    SavedRecord &live = Live(), &copy = Copy();
    copy.contestMode = live.setup.mode;
    copy.contestHumans = live.contestHumans;
    copy.contestIndex = live.contestIndex;
    // The race settings go into the contest fields of both records, so the live one also remembers
    // what the contest was started with.
    for (SavedRecord* r : {&live, &copy}) {
        r->contestSplit = live.twoPlayerSplit;
        r->contestRaceOption = live.raceOption;
        r->contestLaps = live.laps;
        r->contestClass = live.raceClass;
        r->contestOption = live.optionWord;
    }
    std::memcpy(copy.setup.startOrder, live.setup.startOrder, sizeof copy.setup.startOrder);
    // The players' profiles are kept a second time in humans2, in both records, apart from humans,
    // which SaveAlways copies on its own.
    std::memcpy(live.humans2, live.humans, sizeof live.humans2);
    std::memcpy(copy.humans2, live.humans, sizeof copy.humans2);
    std::memcpy(copy.computers, live.computers, sizeof copy.computers);
    live.contestRunning = copy.contestRunning = 1;
}

void SaveTournament() {
    SavedRecord &live = Live(), &copy = Copy();
    copy.tournamentEntrants = live.tournamentEntrants;
    copy.tournamentRace = live.tournamentRace;
    copy.tournamentVariant = live.tournamentVariant;
    live.tournamentLaps = copy.tournamentLaps = live.laps;
    std::memcpy(copy.saved, live.saved, sizeof copy.saved);
    live.tournamentRunning = copy.tournamentRunning = 1;
    // Only the copy takes the snapshot of the option word; the laps and the running flag above go
    // into both records.
    copy.optionSnapshot = live.optionWord;
}

void SaveGhost() {
    // The offer is made only while the ghost's block exists; a block gone
    // since leaves the stored ghost as it was.
    const u32 block = D_800B3A20 != 0 ? func_800639B0(D_800B3A20) : 0;
    if (block != 0) std::memmove(D_8018DBC8, GamePtr<const void>(block), kGhostBytes);
}

// Runs after any of the three savers above. It leaves the contest and tournament fields alone, so
// without one of them the copy keeps what it held there.
void SaveAlways() {
    SavedRecord &live = Live(), &copy = Copy();
    std::memcpy(copy.bestTimes, live.bestTimes, sizeof copy.bestTimes);
    std::memcpy(copy.humans, live.humans, sizeof copy.humans);
    copy.effectsVolume = live.effectsVolume;
    copy.musicVolume = live.musicVolume;
    copy.speechVolume = live.speechVolume;
    copy.songChoice = live.songChoice;
    copy.twoPlayerSplit = live.twoPlayerSplit;
    copy.threePlayerLayout = live.threePlayerLayout;
    copy.raceOption = live.raceOption;
    copy.laps = live.laps;
    copy.highRes = live.highRes;
    copy.raceClass = live.raceClass;
    copy.optionWord = live.optionWord;
    std::memcpy(copy.leagueWords, live.leagueWords, sizeof copy.leagueWords);
    std::memcpy(copy.secondRiders, live.secondRiders, sizeof copy.secondRiders);
    copy.setup.mode = live.setup.mode;
    copy.setup.track = live.setup.track;
    copy.setup.layout = live.setup.layout;
}

}  // namespace

extern "C" {

void func_800CC3E8(u32, s32) { ++State(); }

void func_800CC3FC(u32) {
    const s32 port = func_80070ED4();
    // With no port there is nothing to write to. Going straight to kWritten still lets the next
    // step decide on the rumble reminder and finish.
    if (port < 0) {
        State() = kWritten;
        return;
    }
    // kAnswered leads back into this function, so D_800E650C must be 0 by then or the question
    // opens again.
    if (D_800E650C != 0) {
        Open(D_800E3F5C);
        State() = kQuestion;
        return;
    }
    // At most one of the three is saved, the contest before the tournament before the ghost.
    if (D_800E64FC != 0) SaveContest();
    else if (D_800E6500 != 0) SaveTournament();
    else if (D_800E6504 != 0) SaveGhost();
    SaveAlways();
    // The copy must be complete by now: func_800DD984 runs the stream writer with no target just
    // to count its bytes, and func_800DD9A0 later writes the same stream from the copy.
    func_80070DC4(0, Callback(), port, func_800DD984(), GameWord(reinterpret_cast<const void*>(&func_800DD9A0)));
    // Stored after the request is made, so the callback has to come later; a step taken inside the
    // call would be overwritten.
    State() = kWriting;
}

s32 func_800CC98C(u32 screen) {
    // The machine stands still while this holds for the pak screen, whatever its state.
    if (func_8006216C(PakScreen()) != 0) return 0;
    switch (State()) {
    case kNaming:
        // Waits for the on-screen keyboard's page to be left before looking for a pak.
        if (D_800E1F30.currentPage != GameWord(&D_800E1EF0)) State() = func_80070ED4() >= 0 ? kPakPort : kNoPak;
        break;
    case kPakPort:
        // The port is looked up afresh, since an update has passed since kNaming saw it. If it has
        // gone, a status request is made and its callback leads to kStatusKnown.
        if (func_80070ED4() >= 0) {
            func_800CC3FC(screen);
        } else {
            func_80070C88(0, Callback());
            State() = kStatusAsked;
        }
        break;
    case kStatusKnown:
    case kAnswered:
        func_800CC3FC(screen);
        break;
    case kWritten:
        // Finished unless the loop below finds a port to remind, which puts the state back to
        // kReminding.
        State() = kFinished;
        if (D_800E64C0 != 0 && D_800E64BC == kNextRaceItem) {
            for (s32 port = 0; port < 4; ++port) {
                // The first port that is marked in D_800E6520 and holds no rumble pak gets the
                // reminder, and the break keeps it to one.
                if (D_800E6520[port] == 0 || D_80188AEC[port] == kPakRumble) continue;
                func_80070E40(0, Callback(), port, kRumbleText, kRumbleChoice, 0, 0);
                State() = kReminding;
                break;
            }
        }
        break;
    // The waiting states end up here and are moved on from elsewhere, by the callback or by the
    // pages.
    default:
        break;
    }
    return State() >= kFinished ? 1 : 0;
}

s32 func_800CCB0C() {
    switch (State()) {
    case kStatusAsked:
    case kStatusKnown:
        return kChecking;
    case kWriting:
    case kWritten:
        if (D_800E64FC != 0 || D_800E6500 != 0) return kSavingProgress;
        return D_800E6504 != 0 ? kSavingGhost : kSaving;
    default:
        // Outside checking and saving the result is the address of a text and not a text number,
        // so the caller has to take both.
        return s32(GameWord(D_800E3E7C));
    }
}

void func_800CCB8C() {
    if (func_80070ED4() >= 0 && D_800E650C != 0) {
        Open(D_800E3F5C);
        State() = kQuestion;
    } else {
        // Here the state is left as it is; only the question moves it.
        Open(D_800E3F10);
    }
}

}  // extern "C"
