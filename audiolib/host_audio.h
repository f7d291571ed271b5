// The host audio path as the N64 audio calls see it.
#pragma once

#include <cstdint>

extern "C" {
// Runs one audio command list (count 64-bit commands) on the calling game thread.
void zp2_audio_run_task(const void* list, uint32_t count);
// Hands one buffer of 16-bit stereo samples at 22,050 Hz to the output.
void zp2_audio_play(const void* buffer, uint32_t bytes);
// Stereo frames still buffered for output; 0 without an audio player.
int zp2_audio_buffered();
}
