/*
 * Fills the ring entry at the write index first and advances the index last, so the entry is
 * complete before the index covers it.
 */
#include "port/soundring/soundring.h"

#include "zp2_data.h"

void (*gZp2SoundPostHook)() = nullptr;

extern "C" uint32_t zp2_sound_post(const SoundRequest* request) {
    const s32 write = D_8009282C;
    // Index 127 wraps to 0. One entry is kept free: with the read index at 5, a post at 4 is
    // refused.
    const s32 next = write + 1 > 127 ? 0 : write + 1;
    if (next == D_80092828) return 0;
    SoundRequest& e = D_80180B38[write];
    u32 handle = request->handle;
    if (request->command == 1) {
        handle = u32(D_80092840);
        // Wraps to 1, since 0 is the answer for a full ring.
        D_80092840 = D_80092840 >= 0x7FFFFFFF ? 1 : D_80092840 + 1;
        e.sound = request->sound;
    }
    e.handle = handle;
    e.command = request->command;
    if (request->command != 3) {
        e.pitch = request->pitch;
        e.volume = request->volume;
        e.pan = request->pan;
        e.mix = request->mix;
    }
    if (gZp2SoundPostHook) gZp2SoundPostHook();
    D_8009282C = next;
    return handle;
}
