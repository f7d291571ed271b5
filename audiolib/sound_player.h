// The sound player: the game's effects and speech, one bank sound per slot,
// each on one voice with an attack, decay and release.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audiolib/synth.h"

// These records are shared by the callers, the event queue and the synthesizer. A player owns a
// table of slots and a queue; each slot keeps its settings between plays, and each queued event
// names the slot it acts on. Set a player up with alSndpNew before any other call, and choose a
// slot with alSndpSetSound before the calls that take no index.
struct SndPlayerConfig {
    int32_t maxSounds;
    int32_t maxEvents;
    uint32_t heap;  // SynthHeap
};
static_assert(sizeof(SndPlayerConfig) == 12);

struct SndPlayer {
    // Must stay first: the synthesizer passes the node's address to the handler, which casts it to
    // SndPlayer.
    PlayerNode node;
    EventQueue queue;
    // Already taken off the queue and waiting for its time.
    SynthEvent nextEvent;
    uint32_t synth;
    int32_t target;  // -1: none
    uint32_t slots;  // SoundState table
    int32_t maxSounds;
    int32_t frameTime;  // microseconds
    int32_t nextDelta;
    int32_t curTime;
};
static_assert(sizeof(SndPlayer) == 84 && offsetof(SndPlayer, nextEvent) == 40 && offsetof(SndPlayer, target) == 60 &&
              offsetof(SndPlayer, curTime) == 80);

// A stopping sound still holds its voice while the release fades.
enum SoundSlotState : int32_t { kSoundStopped = 0, kSoundPlaying = 1, kSoundStopping = 2 };

struct SoundState {
    SynthVoice voice;
    uint32_t sound;  // Sound, 0 when the slot is free
    int16_t priority;
    uint8_t pad[2];
    // A ratio, 1.0 by default; it also divides the envelope times.
    float pitch;
    int32_t state;
    int16_t volume;
    // 64 leaves the sound's own pan unchanged.
    uint8_t pan;
    uint8_t fxMix;
};
static_assert(sizeof(SoundState) == 48 && offsetof(SoundState, sound) == 28 && offsetof(SoundState, pitch) == 36 &&
              offsetof(SoundState, volume) == 44);

// Handle ignores types above kSndpFxMix, so that one must stay the highest.
enum SoundEventType : int16_t {
    kSndpPlay = 0,
    kSndpStop = 1,
    kSndpPan = 2,
    kSndpVolume = 3,
    kSndpPitch = 4,
    kSndpFrameTick = 5,
    kSndpDecay = 6,
    kSndpEnd = 7,
    kSndpFxMix = 8,
};

// A SynthEvent as the sound player lays it out.
struct SoundEvent {
    int16_t type;
    uint8_t pad[2];
    // Must line up with message[0] of SynthEvent, by which a slot's events are found and removed.
    uint32_t slot;  // SoundState
    union {
        uint8_t pan;
        int16_t volume;
        float pitch;
        uint8_t fxMix;
        uint32_t word;
    } data;
    uint32_t unused;
};
static_assert(sizeof(SoundEvent) == sizeof(SynthEvent) && offsetof(SoundEvent, data) == 8);

extern "C" {
void alSndpNew(SndPlayer* player, SndPlayerConfig* config);
int32_t alSndpAllocate(SndPlayer* player, Sound* sound);
void alSndpDeallocate(SndPlayer* player, int32_t index);
void alSndpSetSound(SndPlayer* player, int32_t index);
int32_t alSndpGetState(SndPlayer* player);
void alSndpSetPriority(SndPlayer* player, int32_t index, int16_t priority);
void alSndpPlay(SndPlayer* player);
void alSndpStop(SndPlayer* player);
void alSndpSetPitch(SndPlayer* player, float pitch);
void alSndpSetVol(SndPlayer* player, int16_t volume);
void alSndpSetPan(SndPlayer* player, uint8_t pan);
void alSndpSetFXMix(SndPlayer* player, uint8_t fxMix);
int32_t __sndpVoiceHandler(void* player);
}
