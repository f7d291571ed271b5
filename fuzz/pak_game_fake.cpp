// The game's side of the pak store for the fuzz targets: the identity the
// seeds' game notes carry, and a save stream that ends inside them.
#include "port/input/pak_store.h"

PakGameNote PakGameIdentity() { return {0x3459, 0x4E5A324F, {30, 41, 28, 15, 17}, {}}; }
uint32_t PakSaveStreamSize() { return 9190; }
