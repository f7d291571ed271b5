// Race counters and the test overrides the game's code calls in every mode.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "port/log/log.h"
#include "port/testmode/testmode.h"

extern "C" uint32_t func_800EAFE8(uint32_t set);  // the game's asset-set loader

namespace {

std::atomic<uint32_t> sRaceStarts{0};
std::atomic<uint32_t> sRaceEnds{0};
std::atomic<int> sRaceMode{-1};

// A decimal switch, read once: whether it is set, and its value.
struct Switch {
    bool set;
    int value;
};

Switch ReadSwitch(const char* name) {
    const char* v = std::getenv(name);
    return {v != nullptr, v ? std::atoi(v) : 0};
}

const Switch& ForcedWeapon() {
    static const Switch s = ReadSwitch("ZP2_FORCE_WEAPON");
    return s;
}

}  // namespace

extern "C" {

uint32_t zp2_race_starts(int* modeOut) {
    if (modeOut) *modeOut = sRaceMode.load();
    return sRaceStarts.load();
}

uint32_t zp2_race_ends() { return sRaceEnds.load(); }

void zp2_race_over() { sRaceEnds.fetch_add(1); }

void zp2_log_race(int mode, int track, int layout, int raceClass, int bikes) {
    sRaceMode.store(mode);
    sRaceStarts.fetch_add(1);
    zp2_log("[zp2] race start: mode %d, track %d, layout %d%s, class %d, %d bikes\n", mode, track, layout % 3,
            layout > 2 ? " mirrored" : "", raceClass, bikes);
}

int zp2_test_demo_track(int choice) {
    static const Switch s = ReadSwitch("ZP2_DEMO_TRACK");
    return s.set ? s.value : choice;
}

int zp2_test_weapon(int code) {
    const Switch& s = ForcedWeapon();
    if (code < 0 || !s.set) return code;
    zp2_log("[zp2] weapon %d given as %d (ZP2_FORCE_WEAPON)\n", code, s.value);
    return s.value;
}

void zp2_test_weapon_load() {
    const Switch& s = ForcedWeapon();
    if (s.set) func_800EAFE8(uint32_t(s.value));
}

}  // extern "C"
