// The PC version's recorded effects in place of the N64 effect bank's
// samples: the options window's side (start-up and the bank set-up use
// Zp2PcSfxSet and the zp2_pcsfx_ hooks of port/pcmusic/pcmusic.h).
#pragma once

#include "port/pcmusic/pcmusic.h"

// Whether the PC version in use has its folder of recordings.
bool Zp2PcSfxAvailable();
