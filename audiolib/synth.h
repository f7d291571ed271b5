// The synthesizer's records and calls: heap, lists, event queue, players,
// filters, voices and the audio frame. Records keep the console's layouts
// with 32-bit address words; every record lies below 4 GB.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audiolib/host_audio.h"

// The three kinds of routine a record holds (as a code address word).
// A pull writes the commands for count samples from sampleOffset on and
// returns the list's new end; out is the data-memory address it writes to
// (some filters move it forward to where their samples start).
using AudioPull = AudioCommand*(void* filter, int16_t* out, int32_t count, int32_t sampleOffset, AudioCommand* list);
// value is an address, a number or a float's bits, as the code says.
using AudioParam = int32_t(void* filter, int32_t code, uint32_t value);
// A player's handler: the microseconds until it wants to be called again.
using AudioHandler = int32_t(void* player);
// The DMA-new routine: fills the state word at stateField and answers the
// sample-read routine (a code address word).
using AudioDmaNew = uint32_t(uint32_t stateField);
// A sample read: the memory address (below 4 GB) where at least length bytes
// of sample data from address can be read, given the state DMA-new stored.
using AudioSampleRead = uint32_t(uint32_t address, int32_t length, uint32_t state);

struct ListLink {
    uint32_t next;
    uint32_t prev;
};
static_assert(sizeof(ListLink) == 8);

struct SynthHeap {
    uint32_t base;
    uint32_t current;
    int32_t length;
    int32_t count;
};
static_assert(sizeof(SynthHeap) == 16);

// First in every player record.
struct PlayerNode {
    uint32_t next;
    uint32_t clientData;
    uint32_t handler;  // AudioHandler
    int32_t callTime;
    int32_t samplesLeft;  // sample time of the next call
};
static_assert(sizeof(PlayerNode) == 20 && offsetof(PlayerNode, samplesLeft) == 16);

struct SynthEvent {
    int16_t type;  // -1: no event
    uint8_t pad[2];
    uint32_t message[3];  // laid out by each player
};
static_assert(sizeof(SynthEvent) == 16 && offsetof(SynthEvent, message) == 4);

struct EventItem {
    ListLink link;
    int32_t delta;  // microseconds after the item before
    SynthEvent event;
};
static_assert(sizeof(EventItem) == 28 && offsetof(EventItem, event) == 12);

struct EventQueue {
    ListLink freeList;
    ListLink allocList;
    int32_t eventCount;
};
static_assert(sizeof(EventQueue) == 20);

struct SynthConfig {
    int32_t maxVVoices;
    int32_t maxPVoices;
    int32_t maxUpdates;
    int32_t fxBuses;
    uint32_t dmaNew;
    uint32_t heap;
    int32_t outputRate;
    uint8_t fxType;
    uint8_t pad[3];
    uint32_t params;
};
static_assert(sizeof(SynthConfig) == 36 && offsetof(SynthConfig, fxType) == 28 && offsetof(SynthConfig, params) == 32);

struct Synth {
    uint32_t head;  // first player
    ListLink freeVoices;
    ListLink allocVoices;
    ListLink releasedVoices;  // back to free at the end of every frame
    int32_t paramSamples;     // when changes made now apply; a multiple of 16
    int32_t curSamples;
    uint32_t dmaNew;
    uint32_t heap;
    uint32_t updates;  // free update records
    uint32_t mainBus;
    uint32_t auxBus;
    uint32_t outputFilter;
    int32_t numPVoices;
    int32_t numAuxBuses;
    int32_t outputRate;
    int32_t maxOutSamples;
};
static_assert(sizeof(Synth) == 76);
static_assert(offsetof(Synth, paramSamples) == 28 && offsetof(Synth, updates) == 44 &&
              offsetof(Synth, outputFilter) == 56 && offsetof(Synth, maxOutSamples) == 72);

struct SynthGlobals {
    Synth drvr;
};
static_assert(sizeof(SynthGlobals) == 76);

enum UpdateType : int16_t {
    kUpdateFreeVoice = 0,
    kUpdatePitch = 7,
    kUpdateVolume = 11,
    kUpdatePan = 12,
    kUpdateStartParams = 13,
    kUpdateStart = 14,
    kUpdateStop = 15,
    kUpdateFxMix = 16,
};

struct UpdateRecord {
    uint32_t next;
    int32_t time;  // sample time it applies at
    int16_t type;
    int16_t unityPitch;  // start records
    uint32_t data[4];
};
static_assert(sizeof(UpdateRecord) == 28 && offsetof(UpdateRecord, data) == 12);

// An update record of type 13.
struct StartParamsUpdate {
    uint32_t next;
    int32_t time;
    int16_t type;
    int16_t unityPitch;
    float pitch;
    int16_t volume;
    uint8_t pan;
    uint8_t fxMix;
    int32_t rampSamples;
    uint32_t waveTable;
};
static_assert(sizeof(StartParamsUpdate) == sizeof(UpdateRecord));
static_assert(offsetof(StartParamsUpdate, volume) == 16 && offsetof(StartParamsUpdate, pan) == 18 &&
              offsetof(StartParamsUpdate, fxMix) == 19 && offsetof(StartParamsUpdate, waveTable) == 24);

enum FilterKind : int32_t {
    kFilterLoad = 0,
    kFilterResample = 1,
    kFilterSave = 3,
    kFilterEnvmixer = 4,
    kFilterEffect = 5,
    kFilterAuxBus = 6,
    kFilterMainBus = 7,
};

// Parameter codes of every filter; also the update types.
enum FilterCode : int32_t {
    kFilterFreeVoice = 0,
    kFilterSetSource = 1,
    kFilterAddSource = 2,
    kFilterAddUpdate = 3,
    kFilterReset = 4,
    kFilterSetWaveTable = 5,
    kFilterSetOutput = 6,
    kFilterSetPitch = 7,
    kFilterSetUnityPitch = 8,
    kFilterStart = 9,
    kFilterSetVolume = 11,
    kFilterSetPan = 12,
    kFilterStartParams = 13,
    kFilterStartVoice = 14,
    kFilterStopVoice = 15,
    kFilterSetFxAmount = 16,
};

// Sound bank records, in host order as the bank set-up leaves them; only the
// sample data stays big-endian.
struct WaveTable {
    uint32_t base;  // ROM address of the samples, or an address in the PC effects pool
    int32_t length;  // bytes
    uint8_t type;    // 0 ADPCM, 1 raw 16-bit
    uint8_t flags;
    uint8_t pad[2];
    uint32_t loop;  // AdpcmLoop or RawLoop, 0 when none
    uint32_t book;  // AdpcmBook, ADPCM only
};
static_assert(sizeof(WaveTable) == 20 && offsetof(WaveTable, type) == 8 && offsetof(WaveTable, loop) == 12);

enum WaveType : uint8_t { kWaveAdpcm = 0, kWaveRaw16 = 1 };

struct AdpcmLoop {
    uint32_t start;  // sample numbers
    uint32_t end;
    int32_t count;       // -1 loops for ever
    int16_t state[16];  // the decoder's history at the loop start
};
static_assert(sizeof(AdpcmLoop) == 44 && offsetof(AdpcmLoop, state) == 12);

// Followed by order x predictors x 8 coefficients.
struct AdpcmBook {
    int32_t order;
    int32_t predictors;
};
static_assert(sizeof(AdpcmBook) == 8);

struct RawLoop {
    uint32_t start;
    uint32_t end;
    int32_t count;
};
static_assert(sizeof(RawLoop) == 12);

struct Envelope {
    int32_t attackTime;  // microseconds
    int32_t decayTime;
    int32_t releaseTime;
    uint8_t attackVolume;
    uint8_t decayVolume;
    uint8_t pad[2];
};
static_assert(sizeof(Envelope) == 16 && offsetof(Envelope, attackVolume) == 12);

struct KeyMap {
    uint8_t velocityMin;
    uint8_t velocityMax;
    uint8_t keyMin;
    uint8_t keyMax;
    uint8_t keyBase;
    int8_t detune;  // cents
};
static_assert(sizeof(KeyMap) == 6);

struct Sound {
    uint32_t envelope;
    uint32_t keyMap;
    uint32_t waveTable;
    uint8_t samplePan;
    uint8_t sampleVolume;
    uint8_t flags;
    uint8_t pad;
};
static_assert(sizeof(Sound) == 16 && offsetof(Sound, samplePan) == 12);

// Followed by soundCount sound addresses.
struct Instrument {
    uint8_t volume;
    uint8_t pan;
    uint8_t priority;
    uint8_t flags;
    uint8_t tremoloVibrato[8];
    int16_t bendRange;
    int16_t soundCount;
};
static_assert(sizeof(Instrument) == 16 && offsetof(Instrument, soundCount) == 14);

// Followed by instrumentCount instrument addresses.
struct SoundBank {
    int16_t instrumentCount;
    uint8_t flags;
    uint8_t pad;
    int32_t sampleRate;
    uint32_t percussion;  // 0 when none
};
static_assert(sizeof(SoundBank) == 12);

// First in every filter record.
struct FilterHeader {
    uint32_t source;
    uint32_t pull;   // AudioPull
    uint32_t param;  // AudioParam
    int16_t in;
    int16_t out;
    int32_t kind;
};
static_assert(sizeof(FilterHeader) == 20);

struct LoadFilter {
    FilterHeader header;
    uint32_t adpcmState;
    uint32_t loopState;
    uint32_t loopStart;
    uint32_t loopEnd;
    int32_t loopCount;
    uint32_t waveTable;
    int32_t codebookBytes;
    uint32_t sampleRead;
    uint32_t sampleReadState;
    int32_t samplePos;
    int32_t usedInFrame;
    int32_t first;
    uint32_t readAddress;
};
static_assert(sizeof(LoadFilter) == 72);

struct Resampler {
    FilterHeader header;
    uint32_t state;
    float ratio;
    int32_t unityPitch;
    float carry;
    int32_t first;
    uint32_t updateHead;
    uint32_t updateTail;
    int32_t motion;
};
static_assert(sizeof(Resampler) == 52);

struct EnvMixer {
    FilterHeader header;
    uint32_t state;
    int16_t pan;
    int16_t volume;
    int16_t currentLeft;
    int16_t currentRight;
    int16_t dry;
    int16_t wet;
    uint16_t leftRateFraction;
    int16_t leftRate;
    int16_t leftTarget;
    uint16_t rightRateFraction;
    int16_t rightRate;
    int16_t rightTarget;
    int32_t segmentPos;
    int32_t segmentLength;
    int32_t first;
    uint32_t updateHead;
    uint32_t updateTail;
    uint32_t unused;
    int32_t motion;
};
static_assert(sizeof(EnvMixer) == 76 && offsetof(EnvMixer, updateHead) == 60 && offsetof(EnvMixer, motion) == 72);

// A main bus; the aux bus is the same with room the console kept after it.
struct Bus {
    FilterHeader header;
    int32_t sourceCount;
    int32_t maxSources;
    uint32_t sources;  // table of filter addresses
};
static_assert(sizeof(Bus) == 32);
struct AuxBus {
    Bus bus;
    uint8_t unused[48];
};
static_assert(sizeof(AuxBus) == 80);

struct SaveFilter {
    FilterHeader header;
    uint32_t output;  // where the next interleaved frames go
    int32_t first;
    uint8_t unused[4];
};
static_assert(sizeof(SaveFilter) == 32 && offsetof(SaveFilter, output) == 20);

struct Effect {
    FilterHeader header;
    uint32_t delayBase;
    uint32_t input;
    int32_t length;
    uint32_t sections;
    uint8_t sectionCount;
    uint8_t pad[3];
    uint32_t paramHandler;
    uint8_t unused[4];
};
static_assert(sizeof(Effect) == 48);

// One stage of the effect: taps in samples behind the input pointer.
struct DelaySection {
    uint32_t inputTap;
    uint32_t outputTap;
    int16_t feedForward;
    int16_t feedback;
    int16_t gain;
    uint8_t pad[2];
    float chorusIncrement;
    float chorusPhase;
    int32_t chorusOffset;  // samples
    float chorusDepth;
    uint32_t lowPass;  // LowPass, 0 when none
    uint32_t chorus;   // Resampler, 0 when none
};
static_assert(sizeof(DelaySection) == 40 && offsetof(DelaySection, chorusIncrement) == 16 &&
              offsetof(DelaySection, lowPass) == 32);

struct LowPass {
    int16_t cutoff;
    int16_t gain;
    int16_t coefficients[16];
    uint32_t state;  // 8 bytes
    int32_t first;
};
static_assert(sizeof(LowPass) == 44 && offsetof(LowPass, state) == 36);

// Effect parameter routine: (effect, parameter number, address of an s32).
using AudioFxParam = int32_t(void* effect, int32_t number, uint32_t value);

// The owner's view of a voice.
struct SynthVoice {
    ListLink node;  // the players'
    uint32_t pvoice;
    uint32_t waveTable;
    uint32_t clientData;
    int16_t state;
    int16_t priority;
    int16_t fxBus;
    int16_t unityPitch;
};
static_assert(sizeof(SynthVoice) == 28 && offsetof(SynthVoice, priority) == 22);

struct VoiceConfig {
    int16_t priority;
    int16_t fxBus;
    uint8_t unityPitch;
};
static_assert(sizeof(VoiceConfig) == 6);

struct PhysicalVoice {
    ListLink node;
    uint32_t vvoice;
    uint32_t controlFilter;
    LoadFilter decoder;
    Resampler resampler;
    EnvMixer envmixer;
    int32_t offset;  // 512 while the voice is being stolen
};
static_assert(sizeof(PhysicalVoice) == 220);
static_assert(offsetof(PhysicalVoice, decoder) == 16 && offsetof(PhysicalVoice, resampler) == 88 &&
              offsetof(PhysicalVoice, envmixer) == 140 && offsetof(PhysicalVoice, offset) == 216);

// Fades and starts of a stolen voice are this many samples late.
constexpr int32_t kStealOffset = 512;

extern "C" {
extern uint32_t alGlobals;  // the SynthGlobals in use, 0 when none

void alLink(ListLink* node, ListLink* after);
void alUnlink(ListLink* node);
void* alHeapDBAlloc(const uint8_t* file, int32_t line, SynthHeap* heap, int32_t count, int32_t size);
void alCopy(const void* source, void* destination, int32_t bytes);
void alFilterNew(FilterHeader* filter, AudioPull* pull, AudioParam* param, int32_t kind);

void alEvtqNew(EventQueue* queue, EventItem* items, int32_t count);
void alEvtqPostEvent(EventQueue* queue, const SynthEvent* event, int32_t delta);
int32_t alEvtqNextEvent(EventQueue* queue, SynthEvent* event);
void alEvtqFlush(EventQueue* queue);
void alEvtqFlushType(EventQueue* queue, int16_t type);

UpdateRecord* __allocParam();
void __freeParam(UpdateRecord* update);
int32_t _timeToSamples(Synth* synth, int32_t microseconds);
int32_t _samplesToTime(Synth* synth, int32_t samples);
float alCents2Ratio(int32_t cents);

void alInit(SynthGlobals* globals, SynthConfig* config);
void alClose();
void alSynNew(Synth* synth, SynthConfig* config);
Effect* alSynAllocFX(Synth* synth, int16_t bus, SynthConfig* config, SynthHeap* heap);
void alSynAddPlayer(Synth* synth, PlayerNode* player);
AudioCommand* alAudioFrame(AudioCommand* list, int32_t* count, int16_t* buffer, int32_t samples);

int32_t alSynAllocVoice(Synth* synth, SynthVoice* voice, const VoiceConfig* config);
void alSynFreeVoice(Synth* synth, SynthVoice* voice);
void alSynStartVoice(Synth* synth, SynthVoice* voice, uint32_t waveTable);
void alSynStartVoiceParams(Synth* synth, SynthVoice* voice, uint32_t waveTable, float pitch, int16_t volume,
                           uint8_t pan, uint8_t fxMix, int32_t microseconds);
void alSynStopVoice(Synth* synth, SynthVoice* voice);
void alSynSetVol(Synth* synth, SynthVoice* voice, int16_t volume, int32_t microseconds);
void alSynSetPitch(Synth* synth, SynthVoice* voice, float ratio);
void alSynSetPan(Synth* synth, SynthVoice* voice, uint8_t pan);
void alSynSetFXMix(Synth* synth, SynthVoice* voice, uint8_t fxMix);
void alSynSetPriority(Synth* synth, SynthVoice* voice, int16_t priority);
int16_t alSynGetPriority(Synth* synth, SynthVoice* voice);
void _freePVoice(Synth* synth, PhysicalVoice* pvoice);
void _collectPVoices(Synth* synth);

// The filters alSynNew builds.
void alLoadNew(LoadFilter* filter, uint32_t dmaNew, SynthHeap* heap);
void alResampleNew(Resampler* filter, SynthHeap* heap);
void alEnvmixerNew(EnvMixer* filter, SynthHeap* heap);
void alAuxBusNew(Bus* bus, uint32_t sources, int32_t maxSources);
void alMainBusNew(Bus* bus, uint32_t sources, int32_t maxSources);
void alSaveNew(SaveFilter* filter);
void alFxNew(Effect* effect, SynthConfig* config, SynthHeap* heap);

AudioCommand* alAuxBusPull(void* filter, int16_t* out, int32_t count, int32_t sampleOffset, AudioCommand* list);
int32_t alAuxBusParam(void* filter, int32_t code, uint32_t value);
AudioCommand* alMainBusPull(void* filter, int16_t* out, int32_t count, int32_t sampleOffset, AudioCommand* list);
int32_t alMainBusParam(void* filter, int32_t code, uint32_t value);
AudioCommand* alSavePull(void* filter, int16_t* out, int32_t count, int32_t sampleOffset, AudioCommand* list);
int32_t alSaveParam(void* filter, int32_t code, uint32_t value);
AudioCommand* alFxPull(void* filter, int16_t* out, int32_t count, int32_t sampleOffset, AudioCommand* list);
int32_t alFxParam(void* filter, int32_t code, uint32_t value);
int32_t alFxParamHdl(void* effect, int32_t number, uint32_t value);
AudioCommand* alAdpcmPull(void* filter, int16_t* out, int32_t count, int32_t sampleOffset, AudioCommand* list);
AudioCommand* alRaw16Pull(void* filter, int16_t* out, int32_t count, int32_t sampleOffset, AudioCommand* list);
int32_t alLoadParam(void* filter, int32_t code, uint32_t value);
AudioCommand* alResamplePull(void* filter, int16_t* out, int32_t count, int32_t sampleOffset, AudioCommand* list);
int32_t alResampleParam(void* filter, int32_t code, uint32_t value);
AudioCommand* alEnvmixerPull(void* filter, int16_t* out, int32_t count, int32_t sampleOffset, AudioCommand* list);
int32_t alEnvmixerParam(void* filter, int32_t code, uint32_t value);
// The per-8-sample factor (integer part, fraction in *fraction) that takes
// volume to target in the given samples.
int16_t _getRate(double volume, double target, int32_t samples, uint16_t* fraction);

// The equal-power pan and effect table (filled by the first alEnvmixerNew)
// and the base-2 logarithms _getRate steps by.
extern int16_t eqpower[128];
extern const double logtab[8];
// The voice-state array of the newest sequence player: the music voices.
extern uint32_t gZp2MusicVoices;
extern uint32_t gZp2MusicVoicesEnd;
}

// Writes one command at `at` and answers the position after it; at the list
// end set with Zp2AudioListEnd (or once stopped there this frame) writes
// nothing and answers `at`. Every filter writes through this.
AudioCommand* Zp2AudioPut(AudioCommand* at, uint32_t w0, uint32_t w1);

// A filter's routines, through its header.
inline AudioCommand* Zp2Pull(uint32_t filter, int16_t* out, int32_t count, int32_t sampleOffset,
                             AudioCommand* list) {
    return Zp2AudioCall<AudioPull>(AudioPtr<FilterHeader>(filter)->pull, AudioPtr<void>(filter), out, count,
                                   sampleOffset, list);
}
inline int32_t Zp2Param(uint32_t filter, int32_t code, uint32_t value) {
    return Zp2AudioCall<AudioParam>(AudioPtr<FilterHeader>(filter)->param, AudioPtr<void>(filter), code, value);
}
