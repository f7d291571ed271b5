// After a race: the finish table made into result rows, ranked and recorded
// by game mode, then contest and duel progress, the unlock message, what may
// be saved, the music, the podium models and the first results page. All of
// it goes into the live record; the pak sees it only when the player saves.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/frontend/frontend.h"
#include "game/frontend/results_rows.h"
#include "game/frontend/text_entry.h"
#include "game/pak/pak.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "port/log/log.h"
#include "port/menu/menu_hooks.h"
#include "zp2_data.h"

namespace {

using results::IsHuman;
using results::Profile;
using results::Racer;

// Times count 60 to the second: 359999 prints as 99:59.98, the longest that fits two digits of
// minutes, and the lap cap 35999 as 9:59.98.
constexpr s32 kMaxTime = 359999;
constexpr s32 kMaxLap = 35999;
constexpr s32 kNoGap = 0xFFFF;
// Points by finish place, added to the racer's own score in BuildRows. The table is indexed by
// row, so it must stay kMaxRows long.
constexpr s32 kPlacePoints[results::kMaxRows] = {8, 6, 5, 4, 3, 2, 1, 0};
constexpr s32 kDuelRaces = 12;
constexpr s32 kArenaVariant = 3;
// Two sets of models: the first kBikes numbers, then the same bikes again for the arena results.
constexpr s32 kModels = 2 * results::kBikes;

enum Mode : s32 {
    kSingleRace = 0,
    kTimeTrial = 1,
    kDrones = 2,
    kMultiRace = 3,
    kKnockOut = 4,
    kArena = 5,
    kLeague1 = 6,
    kLeague4 = 9,
    kDuel = 10,
    kTournament = 11,
};

// Kept in D_800E6510 and read when the player leaves: 3 opens a page directly, while 5 and 6 are
// handed to func_800C0810.
enum Entry : s32 { kEntryNormal = 3, kEntryLost = 5, kEntryWon = 6 };
enum Outcome : s32 { kLost = -1, kNeutral = 0, kWon = 1 };
enum Song : s32 { kLossSong = 16, kNeutralSong = 21, kWinSong = 22 };

// Texts of the bank.
enum : s32 {
    kUnlockHead = 310,
    kUnlockBike = 311,
    kUnlockRiderNamed = 312,
    kUnlockLeague = 313,
    kSecondRider = 305,
    kWellDone = 306,
    kBikeTooFast = 307,
    kCheated = 308,
    kAllSecondRiders = 309,
    kLeagueNames = 18,  // 18 to 20
    kRiderNames = 21,  // one per bike
    kHintViews = 151,
    kHintStandings = 152,
    kHintGhost = 146,
    kHintNothing = 147,
    kHintSave = 145,
};
constexpr s32 kBikeNames[3] = {157, 168, 175};
constexpr s32 kDuelBike = 169;

// Resources of the results pages.
enum : s32 {
    kPortraits = 102,
    kArenaPortraits = 140,
    kVehiclePortraits = 132,
    kPrompts = 110,
    kLostImage = 84,
    kWonImage = 171,
};
constexpr u32 kPortraitPlace = 0xD8, kArenaPlace = 0x138, kRacePlace = 0x1E0, kPlaceBytes = 24;

SavedRecord& Live() { return D_80182EA8; }
s32 Mode() { return Live().setup.mode; }
bool Cheats() { return zp2_cheats_entered() != 0; }
bool ArenaResults() { return Mode() == kArena || (Mode() == kTournament && Live().tournamentVariant >= kArenaVariant); }

// The unlock message's two parts (0: none), decided by the mode step.
s32 sFirstPart, sSecondPart;

// Picks the bike to be shown. The number is reduced to the first set here, because func_800CD200
// adds the arena offset later. A row without a profile leaves the former choice standing.
void Show(const ResultRow& row) {
    const ProfileRecord* p = Profile(row);
    if (p == nullptr) return;
    D_800B3320 = p->model % results::kBikes;
    D_800E4700 = p->port;
}

s32 BikeOf(const ResultRow& row) {
    const ProfileRecord* p = Profile(row);
    return p != nullptr ? p->model : 0;
}

void AddPoints(const ResultRow& row, s32 points) {
    if (ProfileRecord* p = Profile(row)) p->w0 += u32(points);
}

using Order = s32(u32, u32);

// Passes over neighbours until one swaps nothing.
template <typename T, typename Word>
void BubbleSort(T* items, s32 count, Order* order, Word word) {
    // Swaps on strictly greater, so rows that compare equal keep their order. The comparison must
    // be consistent: one that put two neighbours the wrong way round both ways would keep this
    // loop running forever.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (s32 i = 0; i + 1 < count; ++i)
            if (order(word(items[i]), word(items[i + 1])) > 0) {
                std::swap(items[i], items[i + 1]);
                swapped = true;
            }
    }
}
// Moves the rows themselves. The addresses in D_800E6490 stay as they are, so an entry may then
// name a slot that holds another racer.
void SortRows(Order* order) {
    BubbleSort(results::Rows(), results::RowCount(), order, [](const ResultRow& r) { return GameWord(&r); });
}
// Sorts the addresses alone and leaves the rows in place. This is how the standings can differ
// from the finish order.
void SortOrder(Order* order) {
    BubbleSort(D_800E6490, results::RowCount(), order, [](u32 r) { return r; });
}
void OrderAsRows() {
    for (s32 i = 0; i < results::RowCount(); ++i) D_800E6490[i] = GameWord(&results::Rows()[i]);
}

// The row keeps addresses of the profile and racer state, not copies, so later changes to either
// show through it. A fastestLap of -1 means that the row does not hold the fastest lap.
ResultRow MakeRow(s32 racer, s32 time, s32 place) {
    ResultRow row{};
    row.racer = racer;
    row.profile = Live().setup.players[racer];
    row.state = GameWord(&D_80170880[racer]);
    row.time = time;
    row.place = place;
    row.fastestLap = -1;
    return row;
}

// Against a first time of 6000, a time of 6090 gives 90. A time of -1 would come out negative and
// gives kNoGap instead.
s32 Gap(s32 time, s32 first) { return time - first < 0 ? kNoGap : time - first; }

// Rows for the finish table (or the drone run's one row); false when there
// are none to show.
bool BuildRows() {
    const s32 mode = Mode();
    // The cap keeps the finish table, the point table and the order array within their lengths.
    s32 count = std::min(D_801786C8, results::kMaxRows);
    // The drone run's one row is filled by the mode itself, whatever the table holds.
    if (mode == kDrones) count = 1;
    // Cleared before the early returns, so that a false result leaves no rows from an earlier race
    // to be read.
    D_800E6480 = 0;
    D_800E6484 = 0;
    D_800E64B0 = 0;
    // The console wrote rows 0 and 1 of a tournament race whatever the table
    // held, and rows into a block that may not have been given.
    if (count <= 0 || (mode == kTournament && count < 2)) return false;
    // The call gives a handle, which func_800639B0 turns into an address. The handle has to be
    // kept, since it is what func_800CF594 frees.
    D_800E6480 = func_80063730(u32(count) * sizeof(ResultRow));
    if (D_800E6480 == 0) {
        zp2_log("[zp2] results: no room for %d rows\n", count);
        return false;
    }
    D_800E6484 = func_800639B0(D_800E6480);
    D_800E64B0 = count;
    ResultRow* rows = results::Rows();
    if (mode == kDrones) {
        rows[0] = MakeRow(0, 0, 0);
        return true;
    }
    for (s32 i = 0; i < count; ++i) {
        const FinishEntry& e = D_80173D10[i];
        ResultRow& row = rows[i] = MakeRow(e.racer, std::min(e.time, kMaxTime), i);
        RacerState& r = Racer(row);
        // Laps are capped in the racer state itself, so the best lap and record checks that follow
        // read the capped values.
        for (s32 lap = 1; lap <= 3; ++lap) r.lapTimes[lap] = std::min(r.lapTimes[lap], kMaxLap);
        // A winner with a score of 3 gets 3 + 8 = 11. A racer who is out gets 0 and loses the
        // score as well as the place points.
        row.points = row.pointsCopy = r.state == kRacerOut ? 0 : r.score + kPlacePoints[i];
        // Racers over the line in the same retrace still take places one apart.
        if (i >= 1 && D_8017C958 == 0 && mode != kKnockOut && row.time >= 0 && row.time <= rows[i - 1].time)
            row.time = rows[i - 1].time + 1;
        // Taken after equal times were pushed apart: 5000, 5000, 5000 have become 5000, 5001,
        // 5002, so the gaps are 0, 1 and 2.
        row.gap = Gap(row.time, rows[0].time);
    }
    return true;
}

// Modes 6 to 10 map to words 0 to 4. A mode below kLeague1 would index before the array, so
// callers check the mode first.
s32& Progress(s32 mode) { return Live().leagueWords[mode - kLeague1]; }
// Winning class 1 stores 2. The maximum keeps a better earlier result when an easier class is won
// again.
void RaiseProgress(s32 mode) { Progress(mode) = std::max(Progress(mode), Live().raceClass + 1); }

// The unlock of a won league, by its leader.
void LeagueUnlock(s32 mode, const ProfileRecord& leader) {
    // League has already counted the race just run, so this number includes it.
    const s32 firsts = leader.places[0];
    // With cheats entered, or with a model above 9 in the next branch, the message is set but the
    // progress words stay untouched.
    if (Cheats()) {
        sFirstPart = 6, sSecondPart = 8;
    } else if (leader.model > 9) {
        sFirstPart = 6, sSecondPart = 7;
    } else if (mode < kLeague4) {
        const s32 k = mode - kLeague1;
        // Must be read before the progress is raised below: zero means a first win, which names
        // the league. A repeated win gets the praise of part 6 instead.
        sFirstPart = Progress(mode) == 0 ? k + 1 : 6;
        sSecondPart = k + 1;
        // From class 2 on, progress reaches 4 if first places are enough: 4, 8 or 12 for modes 6,
        // 7 and 8. With fewer it rises in the ordinary way.
        if (Live().raceClass >= 2 && firsts >= 4 * (k + 1)) Progress(mode) = 4;
        else RaiseProgress(mode);
    } else if (Live().raceClass < 2) {
        sFirstPart = 6, sSecondPart = 5;
        RaiseProgress(mode);
    } else {
        s32& second = Live().secondRiders[leader.model % results::kBikes];
        // Read before the flag is set on the next line, so the second rider is announced on the
        // first such win and praised on later ones.
        sFirstPart = second == 0 ? 5 : 6;
        second = 1;
        sSecondPart = 9;
        if (firsts >= 12) Progress(mode) = 4;
        else RaiseProgress(mode);
    }
}

void League(s32 mode) {
    ResultRow* rows = results::Rows();
    const s32 count = results::RowCount();
    for (s32 i = 0; i < count; ++i) {
        ResultRow& row = rows[i];
        // Done before the profile check, so that a racer without a profile still gets a place in
        // the start order.
        Live().setup.startOrder[i] = row.racer;
        ProfileRecord* p = Profile(row);
        if (p == nullptr) continue;
        if (i <= 6 && p->human != 0 && row.time >= 0 && mode != kLeague4) {
            const u8 flags = Racer(row).eventFlags;
            // Worth 0 to 3 points: one each for bits 1 and 4 being clear and one for bit 0x80
            // being set. Flags of 0x80 give 3, 0 gives 2 and 5 gives 0.
            const s32 bonus = ((flags & 1) == 0) + ((flags & 4) == 0) + ((flags & 0x80) != 0);
            row.points += bonus;
            row.pointsCopy += bonus;
        }
        p->w0 += u32(row.points);
        ++p->places[i];
    }
    // Needs the totals of the whole field, so it comes after the loop. The leader below is taken
    // from the first address it leaves.
    SortOrder(&func_800CD0FC);

    const u32 list = func_800669F8(mode);
    const ContestEntry* entries = GamePtr<const ContestEntry>(list);
    const s32 index = Live().contestIndex;
    // The total a human needs to go on. Without a list it is -1.
    D_800E64C8 = list != 0 ? entries[index].b1 : -1;
    D_800E64C0 = 0;
    for (s32 i = 0; i < count; ++i) {
        if (!IsHuman(rows[i])) continue;
        // Shown before the test, so if no human has enough points, the last one looked at stays on
        // show.
        Show(rows[i]);
        if (s32(Profile(rows[i])->w0) >= D_800E64C8) {
            D_800E64C0 = 1;
            break;
        }
    }
    // A negative track in the following entry ends the contest. While there is another race,
    // falling short of the needed total loses it and reaching it leaves the entry state at normal.
    if (list != 0 && entries[index + 1].track >= 0) {
        if (D_800E64C0 == 0) D_800E6510 = kEntryLost;
        return;
    }
    // The contest is decided by the highest total, which need not belong to the winner of this
    // last race.
    const ResultRow& leader = *GamePtr<const ResultRow>(D_800E6490[0]);
    if (IsHuman(leader)) {
        Show(leader);
        D_800E6510 = kEntryWon;
        D_800E6508 = 1;
        LeagueUnlock(mode, *Profile(leader));
    } else {
        const ResultRow* human = std::find_if(rows, rows + count, IsHuman);
        if (human != rows + count) Show(*human);
        D_800E6510 = kEntryLost;
    }
    // The contest is over either way, so there is no next race to go on to and no needed total to
    // show. ModeOutcome then goes by D_800E6508.
    D_800E64C0 = 0;
    D_800E64C8 = -1;
}

void Lose() {
    D_800E6510 = kEntryLost;
    D_800E64C0 = 0;
}

void Duel() {
    const ResultRow* rows = results::Rows();
    if (!IsHuman(rows[0])) {
        Lose();
        if (results::RowCount() > 1) Show(rows[1]);
        return;
    }
    Show(rows[0]);
    if (Racer(rows[0]).state == kRacerOut) {
        Lose();
        return;
    }
    // The index counts from 0, so the duel is won after the race at index 11; earlier wins leave
    // the entry state at normal.
    if (Live().contestIndex + 1 < kDuelRaces) return;
    D_800E6510 = kEntryWon;
    D_800E6508 = 1;
    if (Cheats()) {
        sSecondPart = 8;
    } else if (BikeOf(rows[0]) > 9) {
        sFirstPart = 6, sSecondPart = 7;
    } else {
        RaiseProgress(kDuel);
        sFirstPart = 6, sSecondPart = 4;
    }
}

// Under 2 seconds is 1, under 4 seconds is 2, up to 599 units is 3. A second row without a time
// has a gap of kNoGap and so gives 4.
s32 GapMargin(s32 gap) { return gap < 120 ? 1 : gap < 240 ? 2 : gap <= 599 ? 3 : 4; }
s32 EnergyMargin(f32 energy) { return energy < 15 ? 1 : energy < 33 ? 2 : energy < 66 ? 3 : 4; }

void Tournament() {
    ResultRow* rows = results::Rows();
    const bool arena = Live().tournamentVariant >= kArenaVariant;
    // The margin below reads the energy of row 0, so the arena rows must be in winning order
    // first.
    if (arena) SortRows(&func_800CD188);
    s32 margin;
    if (D_80174C28 != 0) {
        // The player who ended the race loses it.
        const ProfileRecord* p = Profile(rows[0]);
        // BuildRows refuses a tournament with fewer than two rows, so row 1 exists here.
        if (p != nullptr && p->port == D_80174C24) std::swap(rows[0], rows[1]);
        // An arena winner is the one without a time, a race winner the one with it. The made-up
        // times follow this, because ModeOutcome tests them in the same way.
        rows[0].time = arena ? -1 : 0;
        rows[1].time = arena ? 0 : -1;
        for (s32 i = 0; i < 2; ++i) {
            rows[i].place = i;
            // In a race the loser's -1 gives kNoGap; in the arena 0 against -1 gives 1.
            rows[i].gap = Gap(rows[i].time, rows[0].time);
            for (s32 lap = 1; lap <= 3; ++lap) Racer(rows[i]).lapTimes[lap] = -1;
        }
        margin = 4;
    } else {
        margin = arena ? EnergyMargin(Racer(rows[0]).energy) : GapMargin(rows[1].gap);
        // Skipped for a race that was ended early, whose lap times have just been wiped to -1.
        if (!arena) func_800CCBE8(0);
    }
    // The tournament result is kept on the loser: the margin, and in w0 the race number rather
    // than a sum of points.
    if (ProfileRecord* loser = Profile(rows[1])) {
        loser->b20 = u8(margin);
        loser->w0 = u32(Live().tournamentRace);
    }
    if (arena) D_800E64CC = 0;
    Show(rows[0]);
}

void ModeStep() {
    ResultRow* rows = results::Rows();
    const s32 count = results::RowCount();
    switch (const s32 mode = Mode()) {
    case kTimeTrial:
        func_800CCBE8(1);
        D_800E64CC = 0;
        break;
    case kDrones:
        func_800CCF40();
        D_800E64CC = 0;
        break;
    case kMultiRace:
        // The point goes in before the sort, so the standings already count this race. A winner
        // who is out earns nothing.
        if (Racer(rows[0]).state != kRacerOut) AddPoints(rows[0], 1);
        SortOrder(&func_800CD1BC);
        func_800CCBE8(0);
        // D_800E64CC is the number of the last view: 2 lets the player turn through three, 0
        // switches turning off.
        D_800E64CC = 2;
        break;
    case kKnockOut:
    case kArena:
        // The order holds row addresses, so it follows the rows sorted in place.
        SortRows(&func_800CD188);
        // A point needs one clear survivor: row 0 without a time and row 1 with one. If neither
        // has a time, nobody scores.
        if (rows[0].time < 0 && count > 1 && rows[1].time >= 0) AddPoints(rows[0], 1);
        SortOrder(&func_800CD1BC);
        break;
    case kDuel:
        Duel();
        func_800CCBE8(0);
        break;
    case kTournament:
        Tournament();
        break;
    default:
        if (mode >= kLeague1 && mode <= kLeague4) {
            League(mode);
            func_800CCBE8(0);
            D_800E64CC = 2;
        } else {
            func_800CCBE8(0);
        }
        break;
    }
}

void SaveFlags(bool rows) {
    D_800E64FC = D_800E6500 = D_800E6504 = D_800E650C = 0;
    // A lost or finished contest has D_800E64C0 at 0 and so offers no save. ModeStep must
    // therefore have run before.
    if (!rows || func_800DF2B0() == 0 || D_800E64C0 == 0) return;
    const s32 index = Live().contestIndex;
    switch (const s32 mode = Mode()) {
    case kTimeTrial:
        if (D_800B3A20 != 0 && D_800E1F30.currentPage == GameWord(&D_800E1EF0)) D_800E6504 = D_800E650C = 1;
        break;
    case kTournament:
        D_800E6500 = 1;
        // The tournament can be saved after each of its races, but the question is asked just when
        // none is running.
        D_800E650C = Live().tournamentRunning == 0 ? 1 : 0;
        break;
    default:
        // Indexes count from 0, so the offer comes after race 2 in the first league, race 4 in the
        // second, and races 4 and 8 in the others and the duel.
        if ((mode == kLeague1 && index == 1) || (mode == kLeague1 + 1 && index == 3) ||
            (mode >= kLeague1 + 2 && mode <= kDuel && (index == 3 || index == 7)))
            D_800E64FC = D_800E650C = 1;
        break;
    }
}

void LoadPortraits() {
    const bool arena = ArenaResults();
    D_800E64B4 = u16(func_80063B0C(arena ? kArenaPortraits : kPortraits));
    D_800E64B6 = u16(func_80063B0C(kVehiclePortraits));
    D_800E655A = u16(func_80063B0C(kPrompts));
    // A bank that did not load is left alone.
    const auto place = [](u16 handle, u32 from) {
        const u32 block = handle != 0 ? func_800639B0(handle) : 0;
        // Copies 24 bytes from another offset of the same bank over the ones at kPortraitPlace.
        if (block != 0) std::memmove(GamePtr(block + kPortraitPlace), GamePtr(block + from), kPlaceBytes);
    };
    place(D_800E64B4, arena ? kArenaPlace : kRacePlace);
    place(D_800E64B6, kArenaPlace);
}

void FirstPage() {
    FrontEndPage& page = D_800E3F10;
    // Modes up to 5 get four items. Later modes get two while the player may go on and one when
    // the contest has ended.
    if (Mode() <= kArena) page.items = GameWord(D_800E3E5C), page.count = 4;
    else if (D_800E64C0 != 0) page.items = GameWord(D_800E3E4C), page.count = 2;
    else page.items = GameWord(D_800E3E44), page.count = 1;
    page.cursor[0] = 0;
}

// A 16-bit text built into a fixed buffer, cut at its room less the 0.
class Text {
public:
    // The end stops one unit short of the buffer, which leaves room for the closing 0 however much
    // is added.
    template <size_t N>
    explicit Text(u16 (&buffer)[N]) : at_(buffer), end_(buffer + N - 1) {
        *at_ = 0;
    }
    // A null text adds nothing. A text that is too long is still read to its end, but what does
    // not fit is dropped.
    Text& Add(u32 text) {
        for (const u16* in = text != 0 ? GamePtr<const u16>(text) : nullptr; in != nullptr && *in != 0; ++in)
            if (at_ < end_) *at_++ = *in;
        *at_ = 0;
        return *this;
    }
    Text& AddId(s32 id) { return Add(func_80061894(id)); }
    Text& AddFormatted(s32 format, u32 text1) {
        // The formatter returns the place to write next, so further text follows on from there.
        // The room passed leaves out the unit kept for the closing 0.
        at_ = GamePtr<u16>(FormatTextWithin(GameWord(at_), u32(end_ - at_), func_80061894(format), text1));
        return *this;
    }

private:
    u16* at_;
    u16* end_;
};

bool Empty(const u16* text) { return text[0] == 0; }

// Reads the item count set by FirstPage and the view and save flags, so those steps must come
// first.
void Hints(bool offered) {
    Text views(D_800E6580);
    if (D_800E3F10.count > 1) views.AddId(kHintViews);
    if (D_800E64CC != 0) {
        if (!Empty(D_800E6580)) views.Add(GameWord(D_800E3E40));
        views.AddId(kHintStandings);
    }
    Text save(D_800E6780);
    // A ghost on offer comes before the rest. The hint that there is nothing to save needs both no
    // offer and no contest won.
    save.AddId(D_800E6504 != 0 ? kHintGhost : !offered && D_800E6508 == 0 ? kHintNothing : kHintSave);
    if (!Empty(D_800E6580)) save.Add(GameWord(D_800E3E40)).Add(GameWord(D_800E6580));
}

const ResultRow* FirstHuman() {
    const ResultRow* rows = results::Rows();
    const s32 count = results::RowCount();
    const ResultRow* human = std::find_if(rows, rows + count, IsHuman);
    return human != rows + count ? human : nullptr;
}

s32 ModeOutcome() {
    const ResultRow* rows = results::Rows();
    const s32 mode = Mode();
    const ResultRow* human = FirstHuman();
    // Models reads this rider number afterwards, so the outcome has to be worked out before the
    // models are loaded.
    if (human != nullptr && (mode == kSingleRace || (mode >= kLeague1 && mode <= kDuel)))
        D_800E654C = BikeOf(*human) % results::kBikes;
    switch (mode) {
    case kSingleRace:
        if (human == nullptr) return kNeutral;
        // First place wins, second and third are neutral, and fourth or lower loses.
        return human->place == 0 ? kWon : human->place <= 2 ? kNeutral : kLost;
    case kTimeTrial: {
        const s32 lap = Racer(rows[0]).lapTimes[1];
        if (lap < 0) return kNeutral;
        // Compared with D_800E6530, the record as it stood before the race. Here lower is better,
        // while the drone score below must be higher.
        return D_800E6540 != 0 || lap < D_800E6530.time ? kWon : kLost;
    }
    case kDrones:
        return D_800E6540 != 0 || D_80170880[0].score > D_800E6530.time ? kWon : kLost;
    case kMultiRace:
        return Racer(rows[0]).state != kRacerOut ? kWon : kNeutral;
    case kKnockOut:
    case kArena:
        return rows[0].time < 0 ? kWon : kLost;
    case kTournament:
        if (Live().tournamentVariant >= kArenaVariant) return rows[0].time >= 0 ? kLost : kWon;
        return Racer(rows[0]).state == kRacerOut ? kLost : kWon;
    default:
        if (mode < kLeague1 || mode > kDuel) return kNeutral;
        // Once the contest is over the contest itself decides. Before that, this race does: first
        // place wins and a lower one is neutral, not lost.
        if (D_800E64C0 == 0) return D_800E6508 != 0 ? kWon : kLost;
        return human != nullptr && human->place == 0 ? kWon : kNeutral;
    }
}

void OutcomeAndSong(bool rows) {
    const s32 outcome = rows ? ModeOutcome() : kNeutral;
    D_800E6548 = outcome;
    if (outcome == kLost) {
        D_800E6558 = u16(func_80063B0C(kLostImage));
        D_800E6550 = 80;
        D_800E6554 = 0;
    } else if (outcome == kNeutral) {
        // No image, and a handle of 0 is skipped when the results are freed.
        D_800E6558 = 0;
        D_800E6550 = 64;
        D_800E6554 = 5;
    } else {
        D_800E6558 = u16(func_80063B0C(kWonImage));
        D_800E6550 = 96;
        D_800E6554 = 0;
    }
    const s32 mode = Mode();
    // A lost single race or knock-out still shows the loss image but plays the neutral song.
    // ResultsSong in the pages repeats this rule, so the two must change together.
    const bool lossCounts = mode == kTimeTrial || mode == kDrones || (mode >= kLeague1 && mode <= kDuel);
    func_8005C88C(outcome == kLost && lossCounts ? kLossSong : outcome == kWon ? kWinSong : kNeutralSong);
}

void Models() {
    const s32 bike = D_800B3320;
    // Loads into an empty slot alone. Numbers from kBikes up are the arena set and use the second
    // loader with the number reduced.
    if (bike >= 0 && bike < kModels && D_801822E0[bike] == 0) {
        const u32 model = bike < results::kBikes ? func_8004E6C8(bike) : func_8004E6F4(bike % results::kBikes);
        D_801822E0[bike] = D_80181FD0[bike] = model;
    }
    // The player's rider and that of the bike on show. If both are the same, the second round
    // finds the flag set and skips it.
    for (const s32 rider : {D_800E654C, bike % results::kBikes}) {
        if (rider < 0 || rider >= results::kBikes || D_80182280[rider] != 0) continue;
        func_800AE368(rider);
        D_80182280[rider] = 1;
        D_80181F00[rider] = 1;
    }
}

void FirstPart(Text& text, s32 part) {
    if (part >= 1 && part <= 3) text.AddFormatted(kUnlockLeague, func_80061894(kLeagueNames + part - 1));
    if (part == 5) text.AddFormatted(kSecondRider, func_80061894(kRiderNames + Live().humans[0].model % results::kBikes));
    if (part == 6) {
        // One of the game's 8-bit words of praise, widened for the format.
        static u16 sWord[64];
        // The unsigned cast keeps the index in range even if the counter is negative.
        const u32 word = D_800E3E88[u32(D_80173D08) % results::kBikes];
        size_t n = 0;
        for (const u8* c = word != 0 ? GamePtr<const u8>(word) : nullptr; c != nullptr && c[n] != 0 && n + 1 < 64; ++n)
            sWord[n] = c[n];
        // The loop stops at 63 letters at the latest, so this 0 fits.
        sWord[n] = 0;
        text.AddFormatted(kWellDone, GameWord(sWord));
    }
}

void SecondPart(Text& text, s32 part) {
    if (part >= 1 && part <= 3) text.AddFormatted(kUnlockBike, func_80061894(kBikeNames[part - 1]));
    if (part == 4) text.AddFormatted(kUnlockBike, func_80061894(kDuelBike));
    if (part == 5) text.AddFormatted(kUnlockRiderNamed, func_80061894(kDuelBike));
    if (part == 7) text.AddId(kBikeTooFast);
    if (part == 8) text.AddId(kCheated);
    if (part == 9) text.AddId(kAllSecondRiders);
}

void UnlockMessage() {
    // Made before the test below because it empties the buffer, which clears the message of an
    // earlier race.
    Text text(D_800E6990);
    if (sFirstPart == 0 && sSecondPart == 0) return;
    text.AddId(kUnlockHead).Add(GameWord(D_800E3E80));
    FirstPart(text, sFirstPart);
    text.Add(GameWord(D_800E3E80));
    SecondPart(text, sSecondPart);
}

}  // namespace

extern "C" {

void func_800CD200(s32) {
    func_80056424();
    D_80173C28 = 0;
    D_80092B64 = 1;
    // Defaults for a race that may go on, with two views. The mode step changes just what differs,
    // so they must be set before it.
    D_800E64C8 = -1;
    D_800E64CC = 1;
    D_800E64D0 = D_800E64D4 = D_800E64D8 = D_800E64DC = D_800E64E0 = 0;
    D_800E64F0 = D_800E64F4 = D_800E64F8 = -1;
    D_800E64C0 = 1;
    D_800E6508 = 0;
    D_800E6540 = 0;
    D_800E6510 = kEntryNormal;
    D_800E64C4 = Mode() >= kLeague1 && Mode() <= kDuel ? 1 : 0;
    sFirstPart = sSecondPart = 0;

    const bool rows = BuildRows();
    if (rows) {
        // The mode step sorts these addresses and reads the leader from them, so they must be
        // filled first.
        OrderAsRows();
        ModeStep();
    } else {
        D_800E64CC = 0;
    }

    // Show leaves a number of the first set. The offset goes on after the mode step and before
    // Models, which loads the bike by it.
    if (ArenaResults()) D_800B3320 += results::kBikes;
    func_800DF4C0(GameWord(D_800E4438));
    SaveFlags(rows);
    for (s32 port = 0; port < 4; ++port) D_800E6520[port] = D_80188AEC[port] == kPakRumble ? 1 : 0;
    // A new record starts at 0, the naming state. Otherwise the save starts at 2 if a port was
    // found and at 1 if not.
    D_800E6984 = D_800E6540 != 0 ? 0 : func_80070ED4() >= 0 ? 2 : 1;
    LoadPortraits();
    FirstPage();
    Hints(D_800E64FC != 0 || D_800E6500 != 0 || D_800E6504 != 0);
    OutcomeAndSong(rows);
    Models();
    UnlockMessage();
    // Kept unreduced, because the portrait code picks its bank by whether the number is 13 or
    // more.
    for (s32 i = 0; i < results::RowCount(); ++i) results::Rows()[i].bike = BikeOf(results::Rows()[i]);
    if (D_800E6984 == 1 || D_800E6984 == 2) {
        if (func_80070ED4() < 0 || D_800E650C == 0) {
            func_800C9138(GameWord(&D_800E3F10), 0);
        } else {
            // State 5 makes the save wait for an answer on the question page. Without a port or an
            // offer, the results page opens straight away.
            D_800E6984 = 5;
            func_800C9138(GameWord(&D_800E3F5C), 0);
        }
    }
}

}  // extern "C"
