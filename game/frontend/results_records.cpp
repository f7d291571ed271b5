// The results' records (the race's fastest lap, the best lap and the best
// drone score, each with its name entry) and row orders: the contest
// standings, the order racers were knocked out in, and points with the
// knock-out order behind them.
#include <algorithm>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/frontend/frontend.h"
#include "game/frontend/results_rows.h"
#include "game/frontend/text_entry.h"
#include "port/menu/menu_hooks.h"
#include "zp2_data.h"

namespace {

constexpr s32 kPlaces = 8;
constexpr s32 kLaps = 7;
constexpr s32 kNameRoom = 10;  // characters before the entry's terminator
constexpr s32 kFourthLeague = 9;  // its best laps earn no point
constexpr s32 kMaxScoreBike = 9;

using results::Profile;
using results::Racer;

// The record text into its 32 bytes, cut there. The formats are a few bytes
// of game data, so their output fits the scratch whole.
u16 sScratch[256];
template <typename... Args>
void RecordText(u32 format, Args... args) {
    func_80065958(GameWord(sScratch), format, args...);
    constexpr size_t room = sizeof D_800E6560 / sizeof D_800E6560[0] - 1;
    size_t n = 0;
    while (n < room && sScratch[n] != 0) ++n;
    std::copy(sScratch, sScratch + n, D_800E6560);
    D_800E6560[n] = 0;
}

// The record's new holder: value, bike and name, then the name entry opens on
// the entry's name with the record text as its argument.
void TakeRecord(BestTimeEntry& entry, s32 value, u32 profile) {
    const ProfileRecord& p = *GamePtr<const ProfileRecord>(profile);
    entry.time = value;
    entry.bike = s8(p.model);
    size_t n = 0;
    while (n < size_t(kNameRoom) && p.name[n] != 0) ++n;
    std::memcpy(entry.name, p.name, n);
    entry.name[n] = 0;
    func_800DFEFC(profile, GameWord(entry.name), GameWord(D_800E6560), 1);
    D_800E6540 = 1;
}

const ResultRow& Row(u32 row) { return *GamePtr<const ResultRow>(row); }

// A slot without a profile ranks as one with no points and no places.
s32 Points(const ResultRow& r) {
    const ProfileRecord* p = Profile(r);
    return p != nullptr ? s32(p->w0) : 0;
}
s32 PlaceCount(const ResultRow& r, s32 place) {
    const ProfileRecord* p = Profile(r);
    return p != nullptr ? p->places[place] : 0;
}

}  // namespace

extern "C" {

void func_800CCBE8(s32 store) {
    D_800E6530 = D_80093350 != 0 ? *GamePtr<const BestTimeEntry>(D_80093350) : BestTimeEntry{};
    ResultRow* rows = results::Rows();
    const s32 count = results::RowCount();
    // The race's fastest lap is marked even while cheats are entered; only
    // the record is kept from them.
    s32 fastest = -1, fastestRow = -1, fastestLap = -1;
    s32 humanBest = -1, humanRow = -1;
    for (s32 i = 0; i < count; ++i) {
        const RacerState& r = Racer(rows[i]);
        for (s32 lap = 0; lap < kLaps; ++lap) {
            const s32 t = r.lapTimes[1 + lap];
            if (t <= 0) break;
            if (fastest < 0 || t < fastest) fastest = t, fastestRow = i, fastestLap = lap;
            if (results::IsHuman(rows[i]) && (humanBest < 0 || t < humanBest)) humanBest = t, humanRow = i;
        }
    }
    if (fastestRow >= 0) rows[fastestRow].fastestLap = fastestLap;
    if (store != 1 || zp2_cheats_entered() != 0 || humanRow < 0 || D_80093350 == 0) return;
    BestTimeEntry& entry = *GamePtr<BestTimeEntry>(D_80093350);
    ResultRow& row = rows[humanRow];
    if (humanBest >= entry.time || Profile(row)->model >= results::kBikes) return;
    if (D_80182EA8.setup.mode != kFourthLeague) ++row.points, ++row.pointsCopy;
    RecordText(GameWord(D_800B6814), humanBest / 3600, humanBest / 60 % 60, humanBest % 60 * 100 / 60);
    TakeRecord(entry, humanBest, row.profile);
}

void func_800CCF40() {
    const SavedRecord& live = D_80182EA8;
    const s32 score = D_80170880[0].score;
    // Through the record by track and layout, as the console did.
    const u32 at = GameWord(&live) + offsetof(SavedRecord, bestTimes) + u32(live.setup.track) * sizeof(BestTimeRow) +
                   offsetof(BestTimeRow, second) + u32(live.setup.layout) * sizeof(BestTimeEntry);
    BestTimeEntry& entry = *GamePtr<BestTimeEntry>(at);
    D_800E6530 = entry;
    const ProfileRecord& player = live.humans[0];
    if (zp2_cheats_entered() != 0 || entry.time >= score || player.model > kMaxScoreBike) return;
    RecordText(GameWord(D_800B6820), score);
    TakeRecord(entry, score, GameWord(&player));
}

s32 func_800CD0FC(u32 a, u32 b) {
    const ResultRow &ra = Row(a), &rb = Row(b);
    if (Points(ra) != Points(rb)) return Points(ra) < Points(rb) ? 1 : -1;
    for (s32 place = 0; place < kPlaces; ++place)
        if (PlaceCount(ra, place) != PlaceCount(rb, place)) return PlaceCount(ra, place) < PlaceCount(rb, place) ? 1 : -1;
    if (ra.place == rb.place) return 0;
    return ra.place > rb.place ? 1 : -1;
}

s32 func_800CD188(u32 a, u32 b) {
    const ResultRow &ra = Row(a), &rb = Row(b);
    if (ra.time < 0) return -1;
    if (rb.time < 0) return 1;
    return ra.time < rb.time ? 1 : -1;
}

s32 func_800CD1BC(u32 a, u32 b) {
    const ResultRow &ra = Row(a), &rb = Row(b);
    if (Points(ra) < Points(rb)) return 1;
    if (Points(ra) > Points(rb)) return -1;
    return func_800CD188(a, b);
}

}  // extern "C"
