// Until the options pages are written, each hook answers as the original game
// behaves with no port option chosen.
#include "port/menu/menu_hooks.h"

#include "zp2_data.h"

extern "C" {

[[gnu::weak]] int zp2_refill_count(void) { return 0; }
[[gnu::weak]] int zp2_refill_weapon(int) { return 60; }  // the game's "no item"
[[gnu::weak]] uint32_t zp2_cheats_entered(void) { return D_80092B8C; }
[[gnu::weak]] void zp2_refill_load(void) {}
[[gnu::weak]] int16_t* zp2_pickup_mix(int16_t* list, uint8_t*) { return list; }

}  // extern "C"
