// The sound player: its calls post events; its handler carries them out
// inside the audio frame, timing each envelope stage by the slot's pitch.
#include "audiolib/sound_player.h"

#include <cstring>

#include "port/romdata/romdata.h"
#include "port/ultra/mtx.h"

namespace {

// Sounds live in a fixed table of slots, and most public calls only queue an event for the slot
// chosen with alSndpSetSound; taking, giving up and prioritising a slot write to it directly. The
// synthesizer calls __sndpVoiceHandler when the player is due, and Handle turns each event into
// voice calls. A play event starts the attack and queues the decay, the decay queues the stop, and
// the stop fades the voice and queues the end, which frees it. A caller therefore allocates a
// slot, makes it the target, and then sets and plays it.
constexpr uint32_t kMinimumPitchImage = 0x8004CE98;  // the game's double threshold, then its float minimum
// Microseconds between frame ticks. A newly posted event waits until the event already held in
// nextEvent falls due, so the tick also bounds that delay.
constexpr int32_t kFrameTime = 16000;
constexpr int32_t kVolumeChangeTime = 1000;
// As a decay time, this keeps the sound at its level until a stop is posted.
constexpr int32_t kHeldForEver = -1;

// Both 0 while the game's data does not hold them: no pitch is raised.
double sPitchThreshold = 0.0;
float sPitchMinimum = 0.0f;

// The image is big-endian, so the shifts build host values whatever the host's byte order. Both
// values are cleared first, so a missing image does not leave those of an earlier call.
void ReadMinimumPitch() {
    sPitchThreshold = 0.0;
    sPitchMinimum = 0.0f;
    const uint8_t* image = zp2_image(kMinimumPitchImage, 12);
    if (!image) return;
    uint64_t d = 0;
    for (int i = 0; i < 8; ++i) d = d << 8 | image[i];
    uint32_t f = 0;
    for (int i = 8; i < 12; ++i) f = f << 8 | image[i];
    std::memcpy(&sPitchThreshold, &d, 8);
    std::memcpy(&sPitchMinimum, &f, 4);
}

Synth* SynthOf(SndPlayer* p) { return AudioPtr<Synth>(p->synth); }
SoundState* Slot(SndPlayer* p, int32_t index) { return AudioPtr<SoundState>(p->slots) + index; }
Sound* SoundOf(SoundState* s) { return AudioPtr<Sound>(s->sound); }
Envelope* EnvelopeOf(SoundState* s) { return AudioPtr<Envelope>(SoundOf(s)->envelope); }

// A stage's time at the slot's pitch; nothing left to wait when there is no time.
int32_t AtPitch(int32_t micros, float pitch) {
    float t = float(micros) / pitch;
    // A pitch of 0 makes a positive time infinite, which is capped here, and makes a zero time
    // NaN, which becomes 0 below. Normally 100,000 microseconds at pitch 2.0 gives 50,000.
    if (double(t) > 2147483647.0) return 0x7FFFFFFF;
    if (t != t) return 0;
    return Zp2FloatToS32(t);
}

// 127 stands for full level: a volume of 32767 scaled by 64 gives 16512. The product is formed in
// 32 bits because it does not fit in 16.
int16_t Scaled(int16_t volume, uint8_t by) { return int16_t(int32_t(volume) * int32_t(by) / 127); }

// Both pans are centred on 64, so one centre is taken off the sum. 64 and 100 give 100, 100 and
// 100 are held at 127, and 20 and 30 are held at 0.
uint8_t SlotPan(SoundState* s) {
    int32_t p = SoundOf(s)->samplePan + s->pan;
    p = p < 64 ? 0 : p - 64;
    return uint8_t(p > 127 ? 127 : p);
}

// A narrow value travels in the low bytes of the word, where the union's pan, volume and fxMix
// find it on a little-endian host.
void Post(SndPlayer* p, int16_t type, SoundState* slot, uint32_t data, int32_t delta) {
    SoundEvent e{};
    e.type = type;
    e.slot = AudioWord(slot);
    e.data.word = data;
    SynthEvent raw;
    std::memcpy(&raw, &e, sizeof raw);
    alEvtqPostEvent(&p->queue, &raw, delta);
}

// Every queued event of the slot goes; the time it held passes to the one after.
void RemoveSlotEvents(SndPlayer* p, SoundState* slot) {
    EventItem* item = AudioPtr<EventItem>(p->queue.allocList.next);
    while (item) {
        // Read before the item moves, since linking it into the free list rewrites its links.
        EventItem* next = AudioPtr<EventItem>(item->link.next);
        if (item->event.message[0] == AudioWord(slot)) {
            // Deltas count from the item before. With 100, 50 and 30 queued, dropping the second
            // makes the third 80, so it still falls due at 180.
            if (next) next->delta += item->delta;
            alUnlink(&item->link);
            alLink(&item->link, &p->queue.freeList);
        }
        item = next;
    }
}

// Dropping the slot's queued events keeps an old decay or end from reaching its next sound. The
// slot keeps its sound, so it can be played again until it is deallocated.
void Finish(SndPlayer* p, SoundState* s) {
    alSynStopVoice(SynthOf(p), &s->voice);
    alSynFreeVoice(SynthOf(p), &s->voice);
    RemoveSlotEvents(p, s);
    s->state = kSoundStopped;
}

void Handle(SndPlayer* p, const SynthEvent& raw) {
    SoundEvent e;
    std::memcpy(&e, &raw, sizeof e);
    // The tick has no slot, so it must be dealt with before the slot is read. It queues its own
    // successor.
    if (e.type == kSndpFrameTick) {
        Post(p, kSndpFrameTick, nullptr, 0, p->frameTime);
        return;
    }
    if (e.type < 0 || e.type > kSndpFxMix) return;
    Synth* synth = SynthOf(p);
    SoundState* s = AudioPtr<SoundState>(e.slot);
    // False during the release, so changes made then are stored but do not disturb the fade.
    const bool playing = s->state == kSoundPlaying && s->sound;
    switch (e.type) {
        case kSndpPlay: {
            // Checked again here because alSndpPlay tests the state only when posting: two plays
            // may be queued before the first runs, or the slot may have been given up.
            if (s->state != kSoundStopped || !s->sound) return;
            Envelope* env = EnvelopeOf(s);
            VoiceConfig config{s->priority, 0, 0};
            alSynAllocVoice(synth, &s->voice, &config);
            alSynStartVoice(synth, &s->voice, SoundOf(s)->waveTable);
            s->state = kSoundPlaying;
            alSynSetPan(synth, &s->voice, SlotPan(s));
            // The same time drives the volume ramp and the decay event, so the decay starts as the
            // attack ends.
            const int32_t t = AtPitch(env->attackTime, s->pitch);
            alSynSetVol(synth, &s->voice, Scaled(s->volume, env->attackVolume), t);
            alSynSetPitch(synth, &s->voice, s->pitch);
            alSynSetFXMix(synth, &s->voice, s->fxMix);
            Post(p, kSndpDecay, s, 0, t);
            return;
        }
        case kSndpDecay: {
            Envelope* env = EnvelopeOf(s);
            if (env->decayTime == kHeldForEver) return;
            const int32_t t = AtPitch(env->decayTime, s->pitch);
            alSynSetVol(synth, &s->voice, Scaled(s->volume, env->decayVolume), t);
            // A sound with a finite decay releases itself through the same event a caller's stop
            // posts.
            Post(p, kSndpStop, s, 0, t);
            return;
        }
        case kSndpStop: {
            if (!playing) return;
            const int32_t t = AtPitch(EnvelopeOf(s)->releaseTime, s->pitch);
            alSynSetVol(synth, &s->voice, 0, t);
            // With no release time there is no fade to wait for, so the voice goes at once.
            if (t == 0) {
                Finish(p, s);
                return;
            }
            Post(p, kSndpEnd, s, 0, t);
            s->state = kSoundStopping;
            return;
        }
        case kSndpEnd: Finish(p, s); return;
        case kSndpPan:
            s->pan = e.data.pan;
            if (playing) alSynSetPan(synth, &s->voice, SlotPan(s));
            return;
        case kSndpVolume:
            s->volume = e.data.volume;
            if (playing) alSynSetVol(synth, &s->voice, Scaled(s->volume, EnvelopeOf(s)->decayVolume), kVolumeChangeTime);
            return;
        case kSndpPitch:
            // Stages already queued keep their times; only later ones are timed by the new pitch.
            s->pitch = sPitchThreshold > double(e.data.pitch) ? sPitchMinimum : e.data.pitch;
            if (playing) alSynSetPitch(synth, &s->voice, s->pitch);
            return;
        case kSndpFxMix:
            s->fxMix = e.data.fxMix;
            if (playing) alSynSetFXMix(synth, &s->voice, s->fxMix);
            return;
    }
}

// A posting call on the target slot, at once.
void PostToTarget(SndPlayer* p, int16_t type, uint32_t data) {
    // Without a target the call does nothing.
    if (p->target < 0) return;
    Post(p, type, Slot(p, p->target), data, 0);
}

}  // namespace

// alInit must have run, since the synthesizer is found through alGlobals.
void alSndpNew(SndPlayer* p, SndPlayerConfig* config) {
    ReadMinimumPitch();
    SynthHeap* heap = AudioPtr<SynthHeap>(config->heap);
    p->target = -1;
    p->frameTime = kFrameTime;
    p->maxSounds = config->maxSounds;
    p->curTime = 0;
    auto* slots = static_cast<SoundState*>(alHeapDBAlloc(nullptr, 0, heap, config->maxSounds, sizeof(SoundState)));
    p->slots = AudioWord(slots);
    // A zero sound is what marks a slot as free.
    for (int32_t i = 0; i < config->maxSounds; ++i) slots[i].sound = 0;
    auto* items = static_cast<EventItem*>(alHeapDBAlloc(nullptr, 0, heap, config->maxEvents, sizeof(EventItem)));
    alEvtqNew(&p->queue, items, config->maxEvents);
    p->node.handler = AudioRoutineWord(&__sndpVoiceHandler);
    p->node.clientData = AudioWord(p);
    p->synth = AudioWord(&AudioPtr<SynthGlobals>(alGlobals)->drvr);
    alSynAddPlayer(SynthOf(p), &p->node);
    Post(p, kSndpFrameTick, nullptr, 0, p->frameTime);
    // The handler starts by carrying out nextEvent, so one must be fetched before the first audio
    // frame.
    p->nextDelta = alEvtqNextEvent(&p->queue, &p->nextEvent);
}

// Takes the first free slot and answers its index, or -1 when none is left. The target is not
// changed.
int32_t alSndpAllocate(SndPlayer* p, Sound* sound) {
    for (int32_t i = 0; i < p->maxSounds; ++i) {
        SoundState* s = Slot(p, i);
        if (s->sound) continue;
        s->sound = AudioWord(sound);
        s->priority = 5;
        s->pitch = 1.0f;
        s->state = kSoundStopped;
        s->pan = 64;
        s->fxMix = 0;
        // Widens 0 to 127 into 0 to 32767, the range Scaled works on.
        s->volume = int16_t(int32_t(sound->sampleVolume) * 32767 / 127);
        return i;
    }
    return -1;
}

// Does nothing while the slot is playing or releasing, so it must have stopped first. Dropping a
// matching target keeps later calls from posting to the freed slot.
void alSndpDeallocate(SndPlayer* p, int32_t index) {
    SoundState* s = Slot(p, index);
    if (s->state != kSoundStopped) return;
    s->sound = 0;
    if (p->target == index) p->target = -1;
}

void alSndpSetSound(SndPlayer* p, int32_t index) { p->target = index; }

// The state changes only when the handler runs, so a sound just posted to play still reads as
// stopped.
int32_t alSndpGetState(SndPlayer* p) { return p->target < 0 ? kSoundStopped : Slot(p, p->target)->state; }

void alSndpSetPriority(SndPlayer* p, int32_t index, int16_t priority) {
    // Read when a play event allocates the voice, so a sound already playing is not affected.
    Slot(p, index)->priority = int16_t(priority & 0xFF);
}

void alSndpPlay(SndPlayer* p) {
    if (p->target >= 0 && Slot(p, p->target)->state == kSoundStopped) PostToTarget(p, kSndpPlay, 0);
}
void alSndpStop(SndPlayer* p) { PostToTarget(p, kSndpStop, 0); }
void alSndpSetPitch(SndPlayer* p, float pitch) {
    uint32_t bits;
    // The float travels as its bits, not converted to an integer.
    std::memcpy(&bits, &pitch, 4);
    PostToTarget(p, kSndpPitch, bits);
}
void alSndpSetVol(SndPlayer* p, int16_t volume) { PostToTarget(p, kSndpVolume, uint16_t(volume)); }
void alSndpSetPan(SndPlayer* p, uint8_t pan) { PostToTarget(p, kSndpPan, pan); }
void alSndpSetFXMix(SndPlayer* p, uint8_t fxMix) { PostToTarget(p, kSndpFxMix, fxMix); }

int32_t __sndpVoiceHandler(void* player) {
    auto* p = static_cast<SndPlayer*>(player);
    do {
        Handle(p, p->nextEvent);
        p->nextDelta = alEvtqNextEvent(&p->queue, &p->nextEvent);
        // Only a full queue loses the frame tick; the player then waits a frame
        // rather than spin on nothing.
        if (p->nextEvent.type < 0) return p->frameTime;
    } while (p->nextDelta == 0);
    p->curTime += p->nextDelta;
    return p->nextDelta;
}
