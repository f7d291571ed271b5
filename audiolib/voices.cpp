// Physical voices for the players' virtual ones, and every voice call turned
// into an update record that the voice's envelope mixer applies at its sample.
#include <bit>

#include "audiolib/synth.h"

namespace {

PhysicalVoice* Voice(uint32_t word) { return AudioPtr<PhysicalVoice>(word); }

// An update due at the parameter time, late by the offset of a voice being
// stolen; 0 when no record is free.
UpdateRecord* NewUpdate(Synth* synth, PhysicalVoice* pv, int16_t type) {
    UpdateRecord* update = __allocParam();
    if (!update) return nullptr;
    update->time = int32_t(uint32_t(synth->paramSamples) + uint32_t(pv->offset));
    update->type = type;
    return update;
}

void Send(PhysicalVoice* pv, UpdateRecord* update) {
    Zp2Param(pv->controlFilter, kFilterAddUpdate, AudioWord(update));
}

// The voice's physical voice and a new update for it, or 0 for either.
UpdateRecord* UpdateFor(Synth* synth, SynthVoice* voice, int16_t type) {
    if (!voice->pvoice) return nullptr;
    return NewUpdate(synth, Voice(voice->pvoice), type);
}

void Post(SynthVoice* voice, UpdateRecord* update) { Send(Voice(voice->pvoice), update); }

void Take(Synth* synth, SynthVoice* voice, PhysicalVoice* pv) {
    alUnlink(&pv->node);
    alLink(&pv->node, &synth->allocVoices);
    pv->offset = 0;
    pv->vvoice = AudioWord(voice);
    voice->pvoice = AudioWord(pv);
}

}  // namespace

int32_t alSynAllocVoice(Synth* synth, SynthVoice* voice, const VoiceConfig* config) {
    voice->priority = config->priority;
    voice->unityPitch = config->unityPitch;
    voice->waveTable = 0;
    voice->fxBus = config->fxBus;
    voice->state = 0;
    voice->pvoice = 0;

    uint32_t spare = synth->releasedVoices.next ? synth->releasedVoices.next : synth->freeVoices.next;
    if (spare) {
        Take(synth, voice, Voice(spare));
        return 1;
    }

    // Steal the lowest priority not above ours; later voices win ties, so
    // the one allocated longest ago goes. A voice already fading is left alone.
    PhysicalVoice* victim = nullptr;
    int16_t limit = config->priority;
    for (uint32_t at = synth->allocVoices.next; at; at = Voice(at)->node.next) {
        PhysicalVoice* pv = Voice(at);
        int16_t priority = AudioPtr<SynthVoice>(pv->vvoice)->priority;
        if (pv->offset == 0 && priority <= limit) {
            victim = pv;
            limit = priority;
        }
    }
    if (!victim) return 0;

    victim->offset = kStealOffset;
    AudioPtr<SynthVoice>(victim->vvoice)->pvoice = 0;
    victim->vvoice = AudioWord(voice);
    voice->pvoice = AudioWord(victim);

    // The old sound fades out over the delay before the new one starts.
    UpdateRecord* fade = NewUpdate(synth, victim, kUpdateVolume);
    if (!fade) return 1;
    fade->data[0] = 0;
    fade->data[1] = uint32_t(kStealOffset - 64);
    Send(victim, fade);
    UpdateRecord* stop = NewUpdate(synth, victim, kUpdateStop);
    if (!stop) return 1;
    Send(victim, stop);
    return 1;
}

void alSynFreeVoice(Synth* synth, SynthVoice* voice) {
    PhysicalVoice* pv = Voice(voice->pvoice);
    if (!pv) return;
    if (pv->offset) {
        // Still fading out: let the envelope mixer free it when it gets there.
        UpdateRecord* update = NewUpdate(synth, pv, kUpdateFreeVoice);
        if (!update) return;
        update->data[0] = AudioWord(pv);
        Send(pv, update);
    } else {
        _freePVoice(synth, pv);
    }
    voice->pvoice = 0;
}

void alSynStartVoice(Synth* synth, SynthVoice* voice, uint32_t waveTable) {
    ++gAudioDbgStarts;
    UpdateRecord* update = UpdateFor(synth, voice, kUpdateStart);
    if (!update) return;
    update->unityPitch = voice->unityPitch;
    update->data[0] = waveTable;
    Post(voice, update);
}

void alSynStartVoiceParams(Synth* synth, SynthVoice* voice, uint32_t waveTable, float pitch, int16_t volume,
                           uint8_t pan, uint8_t fxMix, int32_t microseconds) {
    ++gAudioDbgStarts;
    UpdateRecord* update = UpdateFor(synth, voice, kUpdateStartParams);
    if (!update) return;
    auto* start = reinterpret_cast<StartParamsUpdate*>(update);
    start->unityPitch = voice->unityPitch;
    start->pitch = pitch;
    start->volume = volume;
    start->pan = pan;
    start->fxMix = fxMix;
    start->rampSamples = _timeToSamples(synth, microseconds);
    start->waveTable = waveTable;
    Post(voice, update);
}

void alSynStopVoice(Synth* synth, SynthVoice* voice) {
    if (UpdateRecord* update = UpdateFor(synth, voice, kUpdateStop)) Post(voice, update);
}

void alSynSetVol(Synth* synth, SynthVoice* voice, int16_t volume, int32_t microseconds) {
    UpdateRecord* update = UpdateFor(synth, voice, kUpdateVolume);
    if (!update) return;
    update->data[0] = uint32_t(int32_t(volume));
    update->data[1] = uint32_t(_timeToSamples(synth, microseconds));
    Post(voice, update);
}

void alSynSetPitch(Synth* synth, SynthVoice* voice, float ratio) {
    UpdateRecord* update = UpdateFor(synth, voice, kUpdatePitch);
    if (!update) return;
    update->data[0] = std::bit_cast<uint32_t>(ratio);
    Post(voice, update);
}

void alSynSetPan(Synth* synth, SynthVoice* voice, uint8_t pan) {
    UpdateRecord* update = UpdateFor(synth, voice, kUpdatePan);
    if (!update) return;
    update->data[0] = pan & 0xFF;
    Post(voice, update);
}

void alSynSetFXMix(Synth* synth, SynthVoice* voice, uint8_t fxMix) {
    UpdateRecord* update = UpdateFor(synth, voice, kUpdateFxMix);
    if (!update) return;
    int32_t mix = int8_t(fxMix);
    update->data[0] = uint32_t(mix < 0 ? -mix : mix);  // 0x80 stays 128: the mixer bounds its table index
    Post(voice, update);
}

void alSynSetPriority(Synth*, SynthVoice* voice, int16_t priority) { voice->priority = priority; }

int16_t alSynGetPriority(Synth*, SynthVoice* voice) { return voice->priority; }

void _freePVoice(Synth* synth, PhysicalVoice* pvoice) {
    alUnlink(&pvoice->node);
    alLink(&pvoice->node, &synth->releasedVoices);
}

void _collectPVoices(Synth* synth) {
    while (uint32_t at = synth->releasedVoices.next) {
        alUnlink(&Voice(at)->node);
        alLink(&Voice(at)->node, &synth->freeVoices);
    }
}
