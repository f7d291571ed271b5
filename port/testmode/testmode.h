// The test harness's switches and hooks as the rest of the port and the game
// see them. Every function may be called from any thread.
#pragma once

#include <cstdint>

extern "C" {
// 0 in normal play; 1 in an unpaced replay or idle run; 2 while recording or
// in a paced replay. Decided on first use, from the environment.
int zp2_test_mode();
// In test mode, clears the stack below the caller so runs repeat exactly.
void zp2_test_scrub();

// The port count / rumble flag to use: the given one in normal play; the
// recording keeps the first one reported, a replay gives the recorded one.
int zp2_test_ports(int count);
int zp2_test_rumble(int on);
// 1 when the replay filled the four pad records (24 bytes) at pads, else 0.
int zp2_test_replay(void* pads);
// After every controller read, with the records the game will see.
void zp2_test_read_done(const void* pads);

// Race counters, read by the options window.
uint32_t zp2_race_starts(int* modeOut);
uint32_t zp2_race_ends();
void zp2_race_over();
void zp2_log_race(int mode, int track, int layout, int raceClass, int bikes);

// ZP2_DEMO_TRACK, else choice.
int zp2_test_demo_track(int choice);
// ZP2_FORCE_WEAPON in place of every weapon code handed out (negative codes stay).
int zp2_test_weapon(int code);
// At race load: the forced weapon's asset set, so its models are there.
void zp2_test_weapon_load();
}
