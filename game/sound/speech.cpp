// The announcer's queue: one line at a time, each panned toward its player's view.
#include "game/core/core.h"
#include "game/sound/sound.h"
#include "zp2_data.h"

extern "C" {

// Equal read and write indices mean an empty ring, so zeroing both drops the waiting lines;
// zeroing the handle lets func_8005D0C8 start the next line at once.
void func_8005CFC4() {
    D_80181578 = 0;
    D_8018157C = 0;
    D_80181580 = 0;
}

void func_8005CFE0(s32 sample, s32 player) {
    if (D_80092834 <= 0 || player >= D_80173C28) return;
    s32 pan = 64;
    if (player >= 0) {
        if (D_80170880[player].finished) return;
        const s32 t = D_80092A94[D_80091E5C * 4 + player];
        pan = (t * 3) / 2 + 64;
    }
    const s32 w = D_8018157C;
    // One slot stays unused so that a full ring differs from an empty one: seven lines can wait,
    // and an eighth is dropped.
    if ((w + 1) % 8 == D_80181578) return;
    D_80181538[w] = sample;
    D_80181558[w] = pan;
    D_8018157C = (w + 1) % 8;
}

void func_8005D0C8() {
    const s32 r = D_80181578;
    if (r == D_8018157C) return;
    if (D_80181580 != 0 && func_8005CE68(D_80181580, 0, 0, 0) != 0) return;
    D_80181580 = func_8005CCE0(D_80181538[r], 0x10000, D_80181558[r], 0, 1.0f);
    D_80181578 = (r + 1) % 8;
}

}  // extern "C"
