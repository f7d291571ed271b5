// The port's two cheats on the game side: the item refill and the pickup mix.
// The game-logic thread calls these; the Cheats page chooses their modes.
#include "game/core/core.h"
#include "game/track/track.h"
#include "port/log/log.h"
#include "port/menu/cheat_pool.h"
#include "port/menu/menu_hooks.h"
#include "port/menu/menu_shared.h"
#include "port/testmode/testmode.h"
#include "zp2_data.h"

#include <cstdint>

namespace zp2menu {

// Kept in the same order as kAllCodes. The nine regular weapons must stay first, because refill
// mode 1 takes just the first nine codes.
const SdItem kSdItems[kItemCount] = {
    {"Homing Missile", 11, 0},  {"Multiple Missile", 6, 0}, {"Rear-Fire Rocket", 13, 0}, {"Mortar", 3, 0},
    {"Ion Sidecannon", 19, 0},  {"Rear Maxibolt", 25, 0},   {"Proximity Mine", 18, 0},   {"Laser Mine", 24, 0},
    {"Magnetic Mine", 29, 0},   {"Invulnerability", 21, 1}, {"Invisibility", 28, 1},     {"Power Shield", 14, 1},
    {"Smoke Exhaust", 22, 1},   {"Flame Exhaust", 20, 1},   {"Phosphor Flare", 27, 1},   {"Static Pulse", 17, 1},
    {"Head Lamp", 26, 1},       {"Leader Missile", 23, 2},  {"Rail Gun", 30, 2},         {"Quill Warp", 15, 2},
};
const char* const kGroups[3] = {"Regular Weapons", "Utility", "Power"};
const char* const kModes[5] = {"Off", "Regular Weapons", "Every Item", "Power Weapons", "One Item"};
const char* const kTips[5] = {
    "Pickups work as normal.",
    "A random one of the nine regular weapons.",
    "A random one of all 20 pickup items, utility items too.",
    "A Leader Missile, Rail Gun or Quill Warp.",
    "Always the item you choose below. For trying out one item.",
};
const char* const kMixes[4] = {"Off", "Overkill", "Tripwire", "Chaos"};
const char* const kMixTips[4] = {
    "Pickups give what the track normally gives.",
    "Every pickup gives a Leader Missile, Rail Gun or Quill Warp.",
    "Every pickup gives Proximity, Laser or Magnetic Mines.",
    "Every pickup gives any of the 20 items.",
};

}  // namespace zp2menu

namespace {

using zp2menu::kItemCount;
using zp2menu::kSdItems;

constexpr int kNoItem = 60;
constexpr uint32_t kPoolSize = 0x80000;
// A pod's list comes from track data; a longer one is taken as having no end.
constexpr int kListScan = 64;

// Static data of the executable, so that the game's 32-bit pointers reach it.
alignas(16) uint8_t sCheatPool[kPoolSize];
int sCheatPoolUsed = 0;
// One looping list per mix, with room for all twenty codes and the -1 that ends them.
int16_t sMixLoop[4][kItemCount + 1];
// A ring of one-item lists. A returned pointer keeps its contents until 256 further one-item lists
// have been handed out.
int16_t sMixOnce[256][2];
int sMixOnceNext = 0;
bool sNoEndLogged = false;

// A view that owns nothing. For refill mode 4 it points at the caller's own int, so it must not
// outlive that variable.
struct CodeList {
    const int* codes;
    int count;
};

constexpr int kAllCodes[kItemCount] = {11, 6, 13, 3, 19, 25, 18, 24, 29, 21, 28, 14, 22, 20, 27, 17, 26, 23, 30, 15};
constexpr int kPowerCodes[3] = {23, 30, 15};
constexpr int kMineCodes[3] = {18, 24, 29};

bool Neutral() { return D_80092B80 != 0 || zp2_test_mode() != 0; }

// An empty list means no refill. Mode 4 has no constant array to point at, so it writes the chosen
// code into *one: item 5 gives a list holding just 25.
CodeList RefillList(int mode, int* one) {
    switch (mode) {
    case 1: return {kAllCodes, 9};
    case 2: return {kAllCodes, kItemCount};
    case 3: return {kPowerCodes, 3};
    case 4: {
        const int item = zp2menu::sRefillItem;
        if (item < 0 || item >= kItemCount) return {nullptr, 0};
        *one = kSdItems[item].code;
        return {one, 1};
    }
    default: return {nullptr, 0};
    }
}

CodeList MixList(int mix) {
    switch (mix) {
    case 1: return {kPowerCodes, 3};
    case 2: return {kMineCodes, 3};
    case 3: return {kAllCodes, kItemCount};
    default: return {nullptr, 0};
    }
}

uint32_t PoolBase() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sCheatPool)); }

// One asset load with arena 2 pointed at the pool's free end. A load the
// pool cannot hold goes to the game's other heap and leaves the use as it was.
void LoadIntoPool(int code) {
    D_80090D00 = PoolBase() + static_cast<uint32_t>(sCheatPoolUsed);
    D_80090D04 = kPoolSize - static_cast<uint32_t>(sCheatPoolUsed);
    func_800EAFE8(static_cast<u32>(code));
    // Unsigned on purpose: a pointer below the pool wraps to a huge number and fails the same test
    // as one past the pool's end.
    const uint32_t used = D_80090D00 - PoolBase();
    if (used <= kPoolSize) sCheatPoolUsed = static_cast<int>(used);
}

void LoadAll(CodeList list) {
    // The game's own arena position is put back afterwards, so its later loads carry on where they
    // were and not inside the pool.
    const uint32_t next = D_80090D00, left = D_80090D04;
    for (int i = 0; i < list.count; ++i) LoadIntoPool(list.codes[i]);
    D_80090D00 = next;
    D_80090D04 = left;
}

}  // namespace

extern "C" {

int zp2_refill_count(void) {
    if (Neutral()) return 0;
    int one = 0;
    return RefillList(zp2menu::sRefillMode, &one).count;
}

// Any index is wrapped into the list, negative ones too: with nine weapons, 10 gives entry 1 (code
// 6) and -1 gives entry 8 (code 29). The mode can change after zp2_refill_count was asked, so an
// empty list is answered with kNoItem.
int zp2_refill_weapon(int i) {
    int one = 0;
    const CodeList list = RefillList(zp2menu::sRefillMode, &one);
    if (list.count == 0) return kNoItem;
    const int n = list.count;
    return list.codes[((i % n) + n) % n];
}

// The next load starts again at the pool's base and overwrites what is there, so nothing loaded
// earlier may still be in use.
void zp2_cheat_pool_reset(void) {
    sCheatPoolUsed = 0;
    sNoEndLogged = false;
}

// Loads all twenty items whatever the refill mode, even Off, so a mode chosen later needs no load
// of its own.
void zp2_refill_load(void) {
    if (Neutral()) return;
    LoadAll({kAllCodes, kItemCount});
}

// Reads the mix once, since the main thread may change it meanwhile. The pod's own list comes back
// untouched when no mix is on or no end is found; *position changes only for a looping list.
int16_t* zp2_pickup_mix(int16_t* list, uint8_t* position) {
    const int mix = Neutral() ? 0 : zp2menu::sPickupMix;
    zp2menu::sPickupMixLoaded = mix;
    const CodeList codes = MixList(mix);
    if (codes.count == 0) return list;
    LoadAll(codes);

    int end = -1;
    // A null list skips the scan and is treated like one without an end.
    for (int i = 0; list && i < kListScan; ++i)
        if (list[i] < 0) {
            end = i;
            break;
        }
    if (end < 0) {
        if (!sNoEndLogged) zp2_log("[zp2] pickups: a pod's list has no end; left as it is\n");
        sNoEndLogged = true;
        return list;
    }

    // The end marker tells the two kinds of list apart. A list ending in -2 is replaced by a
    // single random item with the same marker; one with another negative end gets the whole mix as
    // a loop.
    if (list[end] == -2) {
        int16_t* once = sMixOnce[sMixOnceNext & 0xFF];
        ++sMixOnceNext;
        once[0] = static_cast<int16_t>(codes.codes[func_80058940(codes.count)]);
        once[1] = -2;
        return once;
    }
    // Pods with the same mix share this list. Rewriting it does no harm, as the contents are the
    // same each time: mix 1 gives 23, 30, 15, -1.
    int16_t* loop = sMixLoop[mix];
    for (int i = 0; i < codes.count; ++i) loop[i] = static_cast<int16_t>(codes.codes[i]);
    // The position written next is one less than the number drawn, so a draw of 0 is stored as 255
    // in the byte.
    loop[codes.count] = -1;
    *position = static_cast<uint8_t>(func_80058940(codes.count) - 1);
    return loop;
}

}  // extern "C"
