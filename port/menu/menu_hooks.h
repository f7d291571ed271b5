/* The options the game code reads from the port's options window. Each hook
   is safe to call from a game thread at any time; in test mode every one but
   zp2_cam_tune answers as the original game would. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int zp2_hud_hidden(void);
int zp2_wrong_way_hidden(void);
int zp2_no_lod(void);
int zp2_improved_camera(void);
/* Steps the player's extra zoom; 1 when the port took the step. */
int zp2_cam_zoom(int player, int direction);
int zp2_refill_count(void);
int zp2_refill_weapon(int i);
float zp2_cam_tune(int which);
float zp2_cam_extra(int player);
uint32_t zp2_look_bits(void);
uint32_t zp2_cheats_entered(void);
void zp2_refill_load(void);
/* The pickup list a pod uses (its own list unless a pickup mix is on). */
int16_t* zp2_pickup_mix(int16_t* list, uint8_t* position);

#ifdef __cplusplus
}
#endif
