// The input layer as the N64 controller calls see it.
#pragma once

#include <cstdint>

extern "C" {
// Starts the input layer once; later calls return at once.
void zp2_input_init();
// Active controller ports, 1 to 4.
int zp2_input_ports();
// Fills the four 6-byte controller records at pads; absent ports get error 8. Never blocks.
void zp2_input_read(void* pads);
// The host pads' rumble of one frame (reset: all motors stop).
void zp2_rumble_frame(int32_t reset);
// Non-zero while host rumble is turned on.
int zp2_rumble_on();
}
