// Building the synthesizer, running its players and writing each audio
// frame's command list through the filter chain.
#include "audiolib/synth.h"

// Each physical voice is a chain of decoder, resampler and envelope mixer feeding the aux bus,
// which reaches the main bus directly or through an effect, and the save filter writes the result
// out. alInit builds this once from the caller's heap, and players are then added with
// alSynAddPlayer. alAudioFrame first runs the players that fall due in the frame, then pulls sound
// through the chain from its output end. The command writer and the frame share a stop flag that
// ends writing when the list is full.
uint32_t alGlobals = 0;

namespace {

constexpr int32_t kSubFrame = 160;  // samples; every data-memory buffer holds this many
constexpr uint32_t kSegment = uint32_t(kAudioSegment) << 24;

// One past the last command that may be written; null sets no limit.
const AudioCommand* sListEnd = nullptr;
// Once set, nothing more is written until alAudioFrame clears it for the next frame.
bool sStopped = false;

template <typename T>
T* Take(SynthHeap* heap, int32_t count, int32_t size) {
    return static_cast<T*>(alHeapDBAlloc(nullptr, 0, heap, count, size));
}

// Sample times wrap after a day at 22,050 Hz; differences stay right across it.
int32_t Since(int32_t later, int32_t earlier) { return int32_t(uint32_t(later) - uint32_t(earlier)); }
// Added as unsigned, because signed overflow is undefined.
int32_t Plus(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// The player due first; ties go to the one met first.
PlayerNode* NextClient(Synth* synth) {
    PlayerNode* best = nullptr;
    int32_t soonest = 0;
    for (uint32_t at = synth->head; at; at = AudioPtr<PlayerNode>(at)->next) {
        PlayerNode* p = AudioPtr<PlayerNode>(at);
        // Compared as distances from now, so the order holds when sample times wrap. The result is
        // null only for an empty list.
        int32_t due = Since(p->samplesLeft, synth->curSamples);
        if (!best || due < soonest) {
            best = p;
            soonest = due;
        }
    }
    return best;
}

}  // namespace

void Zp2AudioListEnd(const AudioCommand* end) { sListEnd = end; }
bool Zp2AudioListStopped() { return sStopped; }

AudioCommand* Zp2AudioPut(AudioCommand* at, uint32_t w0, uint32_t w1) {
    if (sStopped) return at;
    if (sListEnd && at + 1 > sListEnd) {
        sStopped = true;
        return at;
    }
    *at = {w0, w1};
    return at + 1;
}

void alInit(SynthGlobals* globals, SynthConfig* config) {
    // A second call changes nothing until alClose has cleared alGlobals.
    if (alGlobals) return;
    alGlobals = AudioWord(globals);
    alSynNew(&globals->drvr, config);
}

// Only forgets the globals; the heap memory stays with its owner.
void alClose() { alGlobals = 0; }

void alSynNew(Synth* synth, SynthConfig* config) {
    SynthHeap* heap = AudioPtr<SynthHeap>(config->heap);
    int32_t voices = config->maxPVoices;
    synth->head = 0;
    synth->numPVoices = voices;
    synth->paramSamples = 0;
    synth->curSamples = 0;
    synth->outputRate = config->outputRate;
    synth->maxOutSamples = kSubFrame;
    synth->dmaNew = config->dmaNew;

    SaveFilter* save = Take<SaveFilter>(heap, 1, sizeof(SaveFilter));
    alSaveNew(save);
    synth->outputFilter = AudioWord(save);

    AuxBus* aux = Take<AuxBus>(heap, 1, sizeof(AuxBus));
    synth->auxBus = AudioWord(aux);
    // The table has one entry per voice, since every voice's envelope mixer is added to this bus
    // below.
    alAuxBusNew(&aux->bus, AudioWord(Take<uint32_t>(heap, voices, 4)), voices);
    synth->numAuxBuses = 1;

    Bus* main = Take<Bus>(heap, 1, sizeof(Bus));
    synth->mainBus = AudioWord(main);
    alMainBusNew(main, AudioWord(Take<uint32_t>(heap, voices, 4)), voices);

    // Either way the aux bus ends up in the main bus: through the effect, or directly when there
    // is none.
    if (config->fxType)
        alSynAllocFX(synth, 0, config, heap);
    else
        Zp2Param(synth->mainBus, kFilterAddSource, synth->auxBus);

    synth->freeVoices = {};
    synth->allocVoices = {};
    synth->releasedVoices = {};
    PhysicalVoice* pv = Take<PhysicalVoice>(heap, voices, sizeof(PhysicalVoice));
    for (int32_t i = 0; i < voices; ++i, ++pv) {
        alLink(&pv->node, &synth->freeVoices);
        pv->vvoice = 0;
        alLoadNew(&pv->decoder, synth->dmaNew, heap);
        Zp2Param(AudioWord(&pv->decoder), kFilterSetSource, 0);
        alResampleNew(&pv->resampler, heap);
        // Each filter takes the one before it as its source, so a pull on the envelope mixer draws
        // on the whole voice.
        Zp2Param(AudioWord(&pv->resampler), kFilterSetSource, AudioWord(&pv->decoder));
        alEnvmixerNew(&pv->envmixer, heap);
        Zp2Param(AudioWord(&pv->envmixer), kFilterSetSource, AudioWord(&pv->resampler));
        Zp2Param(synth->auxBus, kFilterAddSource, AudioWord(&pv->envmixer));
        pv->controlFilter = AudioWord(&pv->envmixer);
    }

    Zp2Param(synth->outputFilter, kFilterSetSource, synth->mainBus);

    UpdateRecord* updates = Take<UpdateRecord>(heap, config->maxUpdates, sizeof(UpdateRecord));
    synth->updates = 0;
    for (int32_t i = 0; i < config->maxUpdates; ++i) {
        // Pushed at the front, so the last record of the array heads the free list.
        updates[i].next = synth->updates;
        synth->updates = AudioWord(&updates[i]);
    }

    synth->heap = config->heap;
}

// Places the effect between the two buses, so both must exist before this call. The bus number is
// not used.
Effect* alSynAllocFX(Synth* synth, int16_t, SynthConfig* config, SynthHeap* heap) {
    Effect* fx = Take<Effect>(heap, 1, sizeof(Effect));
    alFxNew(fx, config, heap);
    Zp2Param(AudioWord(fx), kFilterSetSource, synth->auxBus);
    Zp2Param(synth->mainBus, kFilterAddSource, AudioWord(fx));
    return fx;
}

void alSynAddPlayer(Synth* synth, PlayerNode* player) {
    // Due at once, so the handler runs in the next audio frame. Being put at the head, a new
    // player is also met first in a tie.
    player->samplesLeft = synth->curSamples;
    player->next = synth->head;
    synth->head = AudioWord(player);
    ++gAudioDbgPlayers;
}

AudioCommand* alAudioFrame(AudioCommand* list, int32_t* count, int16_t* buffer, int32_t samples) {
    Synth* synth = &AudioPtr<SynthGlobals>(alGlobals)->drvr;
    AudioCommand* start = list;
    sStopped = false;
    // With no players nothing is written and sample time stands still.
    if (!synth->head) {
        *count = 0;
        return list;
    }

    // Every player event due within this frame is handled now, each with the
    // 16-sample-aligned time its changes take effect at.
    PlayerNode* client = NextClient(synth);
    while (Since(client->samplesLeft, synth->curSamples) < samples) {
        // Rounded down to a multiple of 16: an event due at 1000 applies at 992.
        synth->paramSamples = client->samplesLeft & ~15;
        int32_t micros = Zp2AudioCall<AudioHandler>(client->handler, static_cast<void*>(client));
        // Rounded to the nearest sample: 16,000 microseconds at 22,050 Hz is 352.8, so 353.
        int32_t later = int32_t(float(synth->outputRate) * float(micros) / 1000000.0f + 0.5f);
        // Counted from the player's own due time, not the start of the frame, so its timing does
        // not depend on the frame length.
        client->samplesLeft = Plus(client->samplesLeft, later);
        client = NextClient(synth);
    }
    // Changes made outside the handlers, before the next frame, take the time of the player due
    // next.
    synth->paramSamples = client->samplesLeft & ~15;

    uint32_t out = AudioWord(buffer);
    for (int32_t left = samples; left > 0;) {
        // A frame of 368 samples is pulled as 160, 160 and 48.
        int32_t m = left < kSubFrame ? left : kSubFrame;
        list = Zp2AudioPut(list, kSegment, 0);
        Zp2Param(synth->outputFilter, kFilterSetOutput, out);
        int16_t at = 0;
        list = Zp2Pull(synth->outputFilter, &at, m, synth->curSamples, list);
        left -= m;
        // Four bytes a sample: 16 bits each for left and right.
        out += uint32_t(4 * m);
        synth->curSamples = Plus(synth->curSamples, m);
    }

    *count = int32_t(list - start);
    // Comes after the pulls, so a voice released in this frame is not handed out again while its
    // commands are being written.
    _collectPVoices(synth);
    return list;
}
