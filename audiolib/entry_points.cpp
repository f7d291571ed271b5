// The game's entry points into the audio library. They live in a file of
// their own, so that a test linked with --wrap sees every library call they
// make. Three of them also tell the PC music player, after the library call.
#include "audiolib/entry_points.h"

#include "audiolib/seq_player.h"
#include "audiolib/sound_player.h"
#include "port/pcmusic/pcmusic.h"

namespace {

// Turns a 32-bit address word into a typed pointer. The type is the caller's word alone, so each
// forwarder must name the one its library call takes.
template <typename T>
T* P(uint32_t word) {
    return AudioPtr<T>(word);
}

}  // namespace

void func_8007DA18(uint32_t node) { alUnlink(P<ListLink>(node)); }
void func_8007DA48(uint32_t node, uint32_t after) { alLink(P<ListLink>(node), P<ListLink>(after)); }
void func_8007DAA4(uint32_t globals, uint32_t config) { alInit(P<SynthGlobals>(globals), P<SynthConfig>(config)); }
void func_8007E074(uint32_t sequence, uint32_t data) { alCSeqNew(P<CSeqState>(sequence), P<uint8_t>(data)); }
void func_8007FBD8(uint32_t player, uint32_t config) { alCSPNew(P<CSeqPlayer>(player), P<CSeqPlayerConfig>(config)); }
void func_8007E9D8(uint32_t player, uint32_t bank) { alCSPSetBank(P<CSeqPlayer>(player), P<SoundBank>(bank)); }
// Channel and priority keep their low eight bits: 256 would arrive as 0.
void func_8007EA18(uint32_t player, int32_t channel, int32_t priority) {
    alCSPSetChlPriority(P<CSeqPlayer>(player), uint8_t(channel), uint8_t(priority));
}
void func_8007EA68(uint32_t player, uint32_t sequence) { alCSPSetSeq(P<CSeqPlayer>(player), P<CSeqState>(sequence)); }

// The PC music decides here whether its own track replaces the song.
void func_8007E5E8(uint32_t player) {
    // The library call stays first, so the sequence player has been told to play before the PC
    // music makes its choice. The player is not passed on to it.
    alCSPPlay(P<CSeqPlayer>(player));
    zp2_pcm_play();
}

int32_t func_8007E5D8(uint32_t player) { return alCSPGetState(P<CSeqPlayer>(player)); }

// Both sides get the volume narrowed the same way, to a signed 16-bit value, so they cannot
// disagree: 40000 reaches both as -25536.
void func_8007EAA8(uint32_t player, int32_t volume) {
    alCSPSetVol(P<CSeqPlayer>(player), int16_t(volume));
    zp2_pcm_vol(int16_t(volume));
}

void func_8007EAE8(uint32_t player) {
    // The song is stopped through the library even when the PC track had replaced it, and the PC
    // music is told afterwards.
    alCSPStop(P<CSeqPlayer>(player));
    zp2_pcm_stop();
}

void func_800822DC(uint32_t player, uint32_t config) { alSndpNew(P<SndPlayer>(player), P<SndPlayerConfig>(config)); }
int32_t func_80082418(uint32_t player, uint32_t sound) { return alSndpAllocate(P<SndPlayer>(player), P<Sound>(sound)); }
void func_800824B8(uint32_t player, int32_t index) { alSndpDeallocate(P<SndPlayer>(player), index); }
// Selecting a sound takes an index, while the play, stop, state, pitch, volume, pan and mix calls
// below carry none. A caller therefore selects first and then acts on the player.
void func_80082508(uint32_t player, int32_t index) { alSndpSetSound(P<SndPlayer>(player), index); }
void func_80082528(uint32_t player) { alSndpPlay(P<SndPlayer>(player)); }
void func_80082598(uint32_t player) { alSndpStop(P<SndPlayer>(player)); }
int32_t func_800825E8(uint32_t player) { return alSndpGetState(P<SndPlayer>(player)); }
void func_80082608(uint32_t player, float pitch) { alSndpSetPitch(P<SndPlayer>(player), pitch); }
void func_80082668(uint32_t player, int32_t index, int32_t priority) {
    alSndpSetPriority(P<SndPlayer>(player), index, uint8_t(priority));
}
void func_80082698(uint32_t player, int32_t volume) { alSndpSetVol(P<SndPlayer>(player), int16_t(volume)); }
// Pan is cut to an unsigned byte, as the effect mix is below: -1 would arrive as 255.
void func_800826F8(uint32_t player, int32_t pan) { alSndpSetPan(P<SndPlayer>(player), uint8_t(pan)); }
void func_80082758(uint32_t player, int32_t mix) { alSndpSetFXMix(P<SndPlayer>(player), uint8_t(mix)); }

// The library returns a pointer into the command list, and AudioWord turns it back into the 32-bit
// form the game uses.
uint32_t func_80082900(uint32_t list, uint32_t countOut, uint32_t buffer, int32_t samples) {
    return AudioWord(alAudioFrame(P<AudioCommand>(list), P<int32_t>(countOut), P<int16_t>(buffer), samples));
}
