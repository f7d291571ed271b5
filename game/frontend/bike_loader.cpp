// The bike selection's background loader: the bikes the players have chosen
// first, then all thirteen, one model, rider or animation a pass, so that a
// stop request is seen before every load.
#include "game/draw/draw.h"
#include "game/frontend/bike_select.h"
#include "game/frontend/loader_thread.h"
#include "game/track/track.h"

namespace {

constexpr s32 kBikes = 13, kShipModel = 14;
enum Item { kModel, kRider, kAnimation, kItems };

// Each item is tried once: a load that gives nothing is not asked again and
// again (the console's loader retried it on every pass and never finished).
struct Tried {
    bool item[kBikes][kItems] = {};
    bool ship = false;
};

bool Model(s32 g, Tried& tried) {
    if (bikes::SecondSet()) {
        u32& slot = D_801822E0[kBikes + g];
        if (slot != 0 || tried.item[g][kModel]) return false;
        tried.item[g][kModel] = true;
        slot = func_8004E6F4(g);
        return true;
    }
    if (bikes::Ships()) {
        if (D_800E4698 != 0 || tried.ship) return false;
        tried.ship = true;
        D_800E4698 = func_8004E6C8(kShipModel);
        return true;
    }
    u32& slot = D_801822E0[g];
    if (slot != 0 || tried.item[g][kModel]) return false;
    tried.item[g][kModel] = true;
    slot = func_8004E6C8(g);
    return true;
}

bool Rider(s32 g, Tried& tried) {
    if (D_80182280[g] != 0 || tried.item[g][kRider]) return false;
    tried.item[g][kRider] = true;
    func_800AE368(g);
    D_80182280[g] = 1;
    return true;
}

bool Animation(s32 g, Tried& tried) {
    if (D_800E4678[g] != 0 || tried.item[g][kAnimation]) return false;
    tried.item[g][kAnimation] = true;
    D_800E4678[g] = u16(func_80063B0C(u32(D_800E1638[g])));
    return true;
}

// The first missing item of bike g loaded: true when there was one.
bool LoadOne(s32 g, Tried& tried) { return Model(g, tried) || Rider(g, tried) || Animation(g, tried); }

bool Chosen(s32 g) {
    for (const BikeSelectPlayer& s : D_800E4448)
        if (s.profile != 0 && bikes::Choice(s) % kBikes == g) return true;
    return false;
}

bool Pass(Tried& tried) {
    for (s32 g = 0; g < kBikes; ++g)
        if (Chosen(g) && LoadOne(g, tried)) return true;
    for (s32 g = 0; g < kBikes; ++g)
        if (LoadOne(g, tried)) return true;
    return false;
}

}  // namespace

extern "C" {

void func_800BA414(u32) {
    Tried tried;
    while (D_800E46A0 == 0 && Pass(tried)) {
    }
    D_800E469C = 1;
    frontend::LoaderEnd();
}

}  // extern "C"
