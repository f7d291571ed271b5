// The PC version's music and sound effects, as start-up sees them.
#pragma once

#include <cstdint>
#include <string>

// Looks for the installed PC version, in the folder given, else in the Steam
// libraries, and reads "pcmusic.txt"; the PC soundtrack's folder, or empty.
std::string Zp2PcMusicFind(const std::string& folder);
// PC soundtrack tracks found.
int Zp2PcMusicTracks();
// Tracks a music mode can play; 0 when its set is missing.
int Zp2PcMusicCount(int mode);
// The PC soundtrack's folder in use, or empty.
std::string Zp2PcMusicDir();
// The music mode (0..5, else 0) and the level setting in percent; a new mode
// restarts the replacement of the song playing.
void Zp2PcMusicSet(int mode, int volumePercent);
// The music keys: 1 when a track or song was started, else 0; Pause gives
// the new paused state, or -1 when nothing plays.
int Zp2PcMusicNext();
int Zp2PcMusicPrevious();
int Zp2PcMusicPause();
bool Zp2PcMusicPaused();
// Counts track starts (read without the lock, to notice a new track).
int Zp2PcMusicStarts();
// What plays, as "PC track 7" or "N64 track 8"; empty when nothing to name.
std::string Zp2PcMusicNow();
void Zp2PcSfxSet(bool on);

extern "C" {
// Non-zero when this envelope-mixer state is a music voice the PC music replaces.
int zp2_pcm_voice_muted(uint32_t state);
// Adds the PC music into frames interleaved stereo frames at rate Hz.
void zp2_pcm_mix(int16_t* samples, int32_t frames, int32_t rate);
// A synthesizer voice started with this envelope-mixer state.
void zp2_pcm_voice(uint32_t state, int32_t isMusic);
// The game's song started, stopped, or its volume (0..32,767) changed.
void zp2_pcm_play();
void zp2_pcm_stop();
void zp2_pcm_vol(int32_t volume);
// Whether the game's music voices are silent (a track or the pause stands in).
int zp2_pcm_muted();
// Whether an address lies in the PC sound effects' sample pool.
bool zp2_pcsfx_has(uint32_t address);
// A sound bank file just converted and relocated (its offsets host addresses).
void zp2_pcsfx_bank(void* bankFile);
}
