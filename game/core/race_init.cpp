// Race initialisation on the game-logic thread: the race state reset, the
// race overlay and every asset of the race in the game's order, the racers,
// views and cameras, and the race clock.
#include <cstdlib>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "port/log/log.h"
#include "port/romdata/romdata.h"
#include "port/testmode/big_buffer.h"
#include "port/testmode/testmode.h"
#include "zp2_data.h"

namespace {

// The same start and size as the area resources.cpp keeps its blocks in, so unpacking the overlay
// overwrites what the front end left there.
constexpr u32 kRaceOverlayStart = 0x800E6E40, kRaceOverlaySize = 545672;
constexpr u32 kPoolStart = 0x800B55C0, kPoolSize = 202880;
constexpr u32 kShipsCheat = 0x400;
constexpr s32 kModeTimeTrial = 1, kModeDrones = 2, kModeArena = 5, kModeSeries = 10, kModeMessage = 14;
constexpr s32 kSlots = 8;  // the racer array's records
constexpr s32 kSkinned = 13;
constexpr s32 kCheatModel = 14;
constexpr u32 kGeometryModel = 108;
constexpr u32 kPlayerBike = 8, kPlayerControl = 40;

template <typename T>
T& At(u32 address, u32 offset) {
    return *GamePtr<T>(address + offset);
}

RaceSetup& Setup() { return D_80182EA8.setup; }
u32 Racer(s32 n) { return GameWord(&D_80170880[n]); }
u32 View(s32 v) { return GameWord(&D_80090EA0[v]); }
u32 Player(s32 n) { return Setup().players[n]; }
// Racer numbers without a player record (drones past the set-up's racers)
// ride bike 0.
s32 PlayerBike(s32 n) { return Player(n) != 0 ? At<s32>(Player(n), kPlayerBike) : 0; }
// Codes 0 to 12 come from a bike number modulo 13, computer racers add 13 to the bike number, and
// drones use 20.
u32 Definition(s32 code) { return D_80091DFC[code]; }
s32 ModelIndex(s32 code) { return At<s32>(Definition(code), 32); }
bool Cheat(u32 bit) { return (D_80092B88 & bit) != 0; }
s32 BestTimeBike() { return *GamePtr<s8>(D_80093350 + 4); }

// The heap grows up towards the packs, which grow down; once they meet the
// packs' data would be overwritten, so the race cannot go on.
void CheckHeapBelowPacks() {
    if (D_80090CF8 <= D_8018D878) return;
    zp2_log("[zp2] race set-up: the heap (top %08X) has run into the packs (top %08X)\n", D_80090CF8, D_8018D878);
    std::abort();
}

void ResetRaceState() {
    D_8017C938 = 1;
    D_8017C888 = D_8017C940 = D_80174C10 = D_80178750 = D_80174C38 = D_8017C954 = 0;
    D_80174BEC = D_80174C24 = D_80174C20 = D_8017C1A8 = D_80174C28 = D_80093F04 = D_8017CDF0 = 0;
}

// There is one view for each human. With none, the demo counter modulo 9 gives two views for 0, 4
// and 6, so 13 gives two and 14 gives one. Later loops run to D_8017C950, so this must come before
// the views are reset.
void ChooseViews(s32 humans) {
    const SavedRecord& saved = D_80182EA8;
    s32 views = humans, split = 0;
    switch (humans) {
    case 0: {
        const s32 demo = D_80093334 % 9;
        views = demo == 0 || demo == 4 || demo == 6 ? 2 : 1;
        split = views == 2 ? (saved.twoPlayerSplit == 0 ? 1 : 2) : 0;
        break;
    }
    case 1: split = 0; break;
    case 2: split = saved.twoPlayerSplit == 0 ? 1 : 2; break;
    case 3: split = saved.threePlayerLayout == 0 ? 4 : (saved.twoPlayerSplit == 0 ? 5 : 6); break;
    case 4: split = 3; break;
    default: break;
    }
    D_8017C950 = views;
    D_80091E5C = split;
}

void ResetView(ViewRecord& view) {
    for (f32& f : view.pos) f = 4294967296.0f;
    for (f32& f : view.lookAt) f = 4294967296.0f;
    view.up[0] = 0.0f;
    view.up[1] = 1.0f;
    view.up[2] = 0.0f;
    view.farDistance = 6000;
    view.w180 = 920;
    view.w184 = 1;
    view.racer = 0;
    view.eventView = view.altSetup = 0;
}

// Which models this initialisation has loaded: bike models by model index in
// the cache, skinned riders by their flags.
struct Loaded {
    bool skinned[13] = {};
    // Codes under 13 load once per set-up: two humans on bike 14 both give code 1, and the second
    // call returns early. Higher codes have no flag and load on each call.
    void Skinned(s32 c) {
        if (c < 13) {
            if (skinned[c]) return;
            skinned[c] = true;
        }
        func_800AE368(c);
    }
};

// Without the start sequence the vehicle comes from the second vehicle table;
// its record goes to the geometry record and the cache.
u32 VehicleRecord(s32 m, s32 n) {
    // Four bodies and racer numbers to 7: the console wrote past the array.
    static ArenaBody sNoBody;
    const u32 racer = Racer(n);
    const u32 geometry = n >= 0 && n < kArenaBodies ? GameWord(&D_8016BE58[0]) + u32(sizeof(ArenaBody) * n)
                                                    : GameWord(&sNoBody);
    // The first racer with a model loads it and caches the word at +108 of its geometry record;
    // later ones skip the load and get the cached word below.
    if (D_8017CD30[m] == 0) {
        func_8004E670(m, racer, geometry);
        D_8017CD30[m] = At<u32>(geometry, kGeometryModel);
    }
    At<u32>(geometry, kGeometryModel) = D_8017CD30[m];
    D_80170880[n].vehicleKind = 1;
    return D_8017CD30[m];
}

void SetUpRacer(s32 n, bool drones, bool noStart, Loaded& loaded) {
    RacerState& racer = D_80170880[n];
    const s32 humans = D_80173C28, mode = Setup().mode;
    s32 c;
    // Humans, and all racers in the series and message modes, use the plain codes: bike 15 gives
    // 2. Otherwise a computer racer on bike 4 gives 17.
    if (n < humans || mode == kModeSeries || mode == kModeMessage) {
        c = PlayerBike(n) % 13;
        racer.state = n < humans ? kRacerHuman : kRacerComputer;
    } else if (drones) {
        racer.state = kRacerIdleDrone;
        c = 20;
    } else {
        c = PlayerBike(n) + 13;
        // The table starts at the first racer after the humans: with one human, racer 3 reads
        // entry 2.
        racer.boost = D_800924D8[n - humans];
        racer.state = kRacerComputer;
    }
    if (PlayerBike(n) >= kSkinned) {
        f32 p = -48.0f, q = -52.0f;
        if (noStart) {
            VehicleRecord(ModelIndex(c), n);
            p = 16.0f;
            q = 12.0f;
        }
        const u32 rider = GameWord(&D_80092500[0]);
        // Racers on this branch share one rider record. noStart is the same for the whole race, so
        // each of them writes the same four floats.
        racer.model = rider;
        At<f32>(rider, 92) = At<f32>(rider, 104) = p;
        At<f32>(rider, 164) = At<f32>(rider, 176) = q;
        loaded.Skinned(c);
    } else {
        const s32 m = ModelIndex(c);
        if (noStart) {
            racer.model = At<u32>(VehicleRecord(m, n), 48);
        } else {
            // Indices from 13 up share cache slot 13, while modelIndex keeps the full number: 16
            // is cached as 13 but stored as 16.
            const s32 capped = m < 13 ? m : 13;
            if (D_8017CD30[capped] == 0) {
                // The loader gets the racer's record, and the model is read back from racer.model
                // for the cache. With the cheat on, model 14 is loaded but cached under the slot
                // of the model it replaces.
                func_8004E5F0(Cheat(kShipsCheat) ? kCheatModel : capped, Racer(n));
                D_8017CD30[capped] = racer.model;
            }
            racer.model = D_8017CD30[capped];
            racer.modelIndex = m;
            racer.vehicleKind = 0;
        }
    }
    racer.bikeData = Definition(c);
    racer.created = 0;
}

// Fills the cache for the best time's bike without touching a racer. It runs after the racers are
// set up, so a model one of them has loaded is not loaded again.
void LoadGhostModel(Loaded& loaded) {
    const s32 b = BestTimeBike();
    if (b >= kSkinned) {
        loaded.Skinned(b % 13);
        return;
    }
    const s32 m = ModelIndex(b);
    if (D_8017CD30[m] == 0) D_8017CD30[m] = func_8004E6C8(Cheat(kShipsCheat) ? kCheatModel : m);
}

}  // namespace

extern "C" {

void func_8004E4B0() {
    std::memset(D_80163720, 0, sizeof D_80163720);
    D_8014D6E8 = 0;
}

void func_80052F5C() {
    ResetRaceState();
    RaceSetup& setup = Setup();
    const s32 mode = setup.mode, track = setup.track, layout = setup.layout;
    const s32 humans = setup.humans, racers = setup.racers;
    D_80091E68 = track;
    D_80091FCC = layout >= 3;
    D_80173C28 = humans;
    D_80091968 = racers;
    // Layouts come in groups of three: layout 4 sets D_80091FCC to 1 and this to 2.
    D_80091FD0 = 1 << (layout % 3);
    zp2_log_race(mode, track, layout, D_80182EA8.raceClass, racers);
    const bool drones = mode == kModeDrones;
    const bool noStart = track >= 13 || mode == kModeArena;
    D_80173C1C = drones;
    // ResetFields and func_80056424 read this flag, so it must be stored before a racer is placed.
    D_8017C958 = noStart;

    ChooseViews(humans);
    for (s32 v = 0; v < D_8017C950; ++v) ResetView(D_80090EA0[v]);

    func_8004D358();
    func_8004E4B0();
    D_80173C70 = 0;
    // The cache write-back and invalidate around the load do nothing here.
    func_8005B224(D_8004BA1C + 24, GameWord(zp2_n64_to_pc(kRaceOverlayStart)), kRaceOverlaySize);
    if (mode == kModeMessage) func_8010AAC8();
    // Reads the track from D_80091E68, stored above, and sets D_8018D878, the packs' lower edge
    // that CheckHeapBelowPacks compares with the heap's top.
    func_800ABA58(0);
    func_8004D3A8(GameWord(zp2_n64_to_pc(kPoolStart)), s32(kPoolSize));

    func_800AC1E8();
    func_800A6C30(0);
    D_8017CDD0 = D_8017CDD4 = 0.0f;
    D_8017CDD8 = -20.0f;
    D_8017CDE0 = D_8017CDE4 = D_8017CDE8 = 0;
    func_800A666C(track);
    func_800A9AE8(0);
    CheckHeapBelowPacks();

    for (s32 i = 0; i < humans; ++i)
        std::memcpy(&D_80091EA0[i], GamePtr(Player(i) + kPlayerControl), sizeof(ButtonMap));
    // An address left from an earlier race would count as loaded and SetUpRacer would skip the
    // load, so the cache is emptied first.
    std::memset(D_8017CD30, 0, sizeof D_8017CD30);
    Loaded loaded;

    bool riderAnimations = false;
    for (s32 i = 0; i < humans; ++i) riderAnimations = riderAnimations || PlayerBike(i) >= kSkinned;
    if (!riderAnimations && mode == kModeTimeTrial) riderAnimations = BestTimeBike() >= kSkinned;
    if (riderAnimations) func_800AE1C8();

    // With drones all eight records are set up, whatever the racer count.
    for (s32 n = 0; drones ? n <= 7 : n < racers; ++n) SetUpRacer(n, drones, noStart, loaded);
    if (mode == kModeTimeTrial) LoadGhostModel(loaded);
    // The array holds eight records; the game cleared two words past its end.
    for (s32 n = racers; n < kSlots; ++n) D_80170880[n].model = 0;

    // func_80056424 appends to the finishing table at this index, so each race must start it at 0.
    D_801786C8 = 0;
    D_80174728 = 1.0f;
    func_80097040();
    func_800EAFE8(7);
    func_800EAFE8(4);
    if (!noStart) func_801342B8();
    if (drones) func_8013C2A0();
    D_800B39B0 = 0;
    func_800521BC(track);
    func_80146CFC();
    func_80097430();
    if (!noStart) {
        func_801343BC();
        if (Cheat(kShipsCheat)) func_8014AFC8();
    }
    if (drones) func_8013C334();

    D_80174C14 = D_8017C950;
    // With a single view, record 1 is also set up on racer 0 and marked with eventView; the reset
    // loop above covered only record 0. In the loop below, view v follows racer v.
    if (D_8017C950 == 1) {
        func_8004EFFC(View(1), Racer(0));
        D_80090EA0[1].eventView = 1;
    }
    for (s32 v = 0; v < D_8017C950; ++v) func_8004EFFC(View(v), Racer(v));
    func_8004E830();
    func_8009B230();
    for (s32 n = humans; n < racers; ++n) {
        D_80173BD0[n].button = 0;
        D_80173BD0[n].stick_x = D_80173BD0[n].stick_y = 0;
    }

    D_80173BC8 = noStart ? 0 : 3;
    D_80174C48 = 0;
    // The or is taken before the choice: message mode or no start sequence gives 661, other races
    // 0. func_80056424 later works out the pace from this clock.
    D_80091E74 = mode == kModeMessage || noStart ? 661 : 0;
    D_80091E78 = D_80170874 = D_80174C4C = 0;
    D_80091E7C = D_80091E74;
    const u32 module = func_8004D7A0(GameWord(&D_8004B7A0[0]));
    // A module that does not fit loads nowhere; the console read address 0.
    D_80174720 = module != 0 ? *GamePtr<u32>(module) : 0;
    D_80174550 = GameWord(&D_80091F84[0]) + 24u * u32(D_80182EA8.raceClass);
    func_8005CFC4();
    func_8005E5A4(0);
    func_80102850();
    if (D_8017C950 >= 3) {
        // Taken only so that the heap's layout stays the game's.
        func_8004D4A8(64000);
        D_80178608 = zp2_big_buffer(3, 1u << 20);
    }
    // Checked again because more heap has been taken since the first check.
    CheckHeapBelowPacks();
    D_8017C93C = 0;
    D_8017C110 = 1;
    if (!noStart) func_80134A44();
    D_8017CA40 = -1;
}

}  // extern "C"
