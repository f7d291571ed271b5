// The port's pool for the refill weapons' models, as the game's loaders use it.
#pragma once

extern "C" {
// Empties the pool; the pack set-up calls it each time it starts again.
void zp2_cheat_pool_reset();
}
