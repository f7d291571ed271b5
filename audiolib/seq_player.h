// The compressed sequence reader and the sequence player that plays the
// game's music from it. Song data stays big-endian, as the ROM holds it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audiolib/synth.h"

constexpr int kSeqTracks = 16;
// Every song is read into a song buffer of this size; its reads stay in it.
constexpr uint32_t kSeqSongBytes = 14336;

struct CSeqState {
    uint32_t base;
    uint32_t validTracks;  // tracks still playing, one bit each
    float qnpt;            // quarter notes per tick
    uint32_t lastTicksPlayed;
    uint32_t lastDeltaTicks;  // ticks of the last event
    uint32_t deltaFlag;       // the last event's ticks are still to be taken off every track
    uint32_t curLoc[kSeqTracks];
    uint32_t curBUPtr[kSeqTracks];  // back-reference read address, 0 when none
    uint8_t curBULen[kSeqTracks];
    uint8_t lastStatus[kSeqTracks];  // running status
    uint32_t evtDeltaTicks[kSeqTracks];
};
static_assert(sizeof(CSeqState) == 248 && offsetof(CSeqState, curLoc) == 24 && offsetof(CSeqState, curBULen) == 152 &&
              offsetof(CSeqState, evtDeltaTicks) == 184);

enum SeqEventType : int16_t {
    kSeqMidi = 1,
    kSeqTempo = 3,
    kSeqEnd = 4,
    kSeqTrackEnd = 18,
    kSeqLoopStart = 19,
    kSeqLoopEnd = 20,
};

struct SeqMidiMsg {
    uint8_t status;
    uint8_t byte1;
    uint8_t byte2;
    uint8_t pad;
    uint32_t duration;  // note-on only
};
struct SeqTempoMsg {
    uint8_t status;  // 0xFF
    uint8_t type;    // 0x51
    uint8_t bytes[3];  // microseconds per quarter note, most significant first
    uint8_t pad[3];
};

// A SynthEvent as the reader fills it; the player's MIDI and timed note-off
// events carry the same message.
struct SeqEvent {
    int16_t type;
    uint8_t pad[2];
    int32_t ticks;  // since the previous event
    union {
        SeqMidiMsg midi;
        SeqTempoMsg tempo;
    } msg;
};
static_assert(sizeof(SeqEvent) == sizeof(SynthEvent) && offsetof(SeqEvent, msg) == 8);

struct CSeqPlayerConfig {
    int32_t maxVoices;
    int32_t maxEvents;
    uint8_t maxChannels;
    uint8_t debugFlags;
    uint8_t pad[2];
    uint32_t heap;  // SynthHeap
    uint32_t initOsc;
    uint32_t updateOsc;
    uint32_t stopOsc;
    uint8_t unused[4];
};
static_assert(sizeof(CSeqPlayerConfig) == 32 && offsetof(CSeqPlayerConfig, heap) == 12);

enum SeqPlayerState : int32_t { kSeqStopped = 0, kSeqPlaying = 1, kSeqStopping = 2 };

struct CSeqPlayer {
    PlayerNode node;
    uint32_t drvr;    // Synth
    uint32_t target;  // CSeqState
    int32_t curTime;  // microseconds
    uint32_t bank;
    int32_t uspt;  // microseconds per tick
    int32_t nextDelta;
    int32_t state;
    uint16_t chanMask;
    int16_t vol;
    uint8_t maxChannels;
    uint8_t debugFlags;
    uint8_t pad[2];
    SynthEvent nextEvent;
    EventQueue evtq;
    int32_t frameTime;
    uint32_t chanState;  // ChannelState table
    uint32_t vAllocHead;
    uint32_t vAllocTail;
    uint32_t vFreeList;
    uint32_t initOsc;
    uint32_t updateOsc;
    uint32_t stopOsc;
};
static_assert(sizeof(CSeqPlayer) == 124 && offsetof(CSeqPlayer, nextEvent) == 56 && offsetof(CSeqPlayer, evtq) == 72 &&
              offsetof(CSeqPlayer, chanState) == 96);

struct ChannelState {
    uint32_t instrument;  // 0: none
    int16_t bendRange;    // cents
    uint8_t fxId;
    uint8_t pan;
    uint8_t priority;
    uint8_t vol;
    uint8_t fxmix;
    uint8_t sustain;
    float pitchBend;
};
static_assert(sizeof(ChannelState) == 16 && offsetof(ChannelState, pitchBend) == 12);

enum EnvelopePhase : uint8_t { kEnvAttack = 0, kEnvDecay = 1, kEnvRelease = 3 };
enum NotePhase : uint8_t { kNoteHeld = 0, kNoteSustained = 2, kNoteReleased = 3, kNoteReleasedSustained = 4 };

struct VoiceState {
    uint32_t next;
    SynthVoice voice;
    uint32_t sound;
    int32_t envEndTime;  // player time
    float pitch;         // of the key
    float vibrato;
    uint8_t envGain;
    uint8_t channel;
    uint8_t key;
    uint8_t velocity;
    uint8_t envPhase;
    uint8_t phase;
    uint8_t tremelo;
    uint8_t flags;
};
static_assert(sizeof(VoiceState) == 56 && offsetof(VoiceState, sound) == 32 && offsetof(VoiceState, envGain) == 48);

enum SeqPlayerEventType : int16_t {
    kCspSeqEvent = 0,
    kCspMidi = 2,
    kCspNoteEnd = 5,
    kCspEnvelope = 6,
    kCspTempo = 7,
    kCspFrameTick = 9,
    kCspVolume = 10,
    kCspPriority = 12,
    kCspSetSeq = 13,
    kCspSetBank = 14,
    kCspPlay = 15,
    kCspStopped = 16,
    kCspStop = 17,
    kCspNoteOff = 21,
};

// The player's events that are not MIDI messages.
struct CspEvent {
    int16_t type;
    uint8_t pad[2];
    union {
        struct {
            uint32_t voice;  // VoiceState
            int32_t time;
            uint8_t volume;
            uint8_t pad[3];
        } envelope;  // also the note end's voice
        int16_t volume;
        struct {
            uint8_t channel;
            uint8_t priority;
        } priority;
        uint32_t word;  // sequence or bank
    } msg;
};
static_assert(sizeof(CspEvent) == sizeof(SynthEvent));

extern "C" {
void alCSeqNew(CSeqState* seq, uint8_t* data);
uint32_t __readVarLen(CSeqState* seq, uint32_t track);
void alCSeqNextEvent(CSeqState* seq, SeqEvent* event);

void alCSPNew(CSeqPlayer* player, CSeqPlayerConfig* config);
void alCSPSetBank(CSeqPlayer* player, SoundBank* bank);
void alCSPSetChlPriority(CSeqPlayer* player, uint8_t channel, uint8_t priority);
void alCSPSetSeq(CSeqPlayer* player, CSeqState* seq);
void alCSPPlay(CSeqPlayer* player);
void alCSPSetVol(CSeqPlayer* player, int16_t volume);
void alCSPStop(CSeqPlayer* player);
int32_t alCSPGetState(CSeqPlayer* player);

int32_t __CSPVoiceHandler(void* player);
void __CSPPostNextSeqEvent(CSeqPlayer* player);
void __CSPHandleMIDIMsg(CSeqPlayer* player, SeqEvent* event);
void __CSPHandleMetaMsg(CSeqPlayer* player, SeqEvent* event);
void __seqpReleaseVoice(CSeqPlayer* player, VoiceState* voice, int32_t time);
void __initFromBank(CSeqPlayer* player, SoundBank* bank);
}
