// The sequence player (music): its calls post events; its handler, inside
// the audio frame, takes the song's events in time order and turns them into
// voices of the bank's instruments.
#include "audiolib/seq_player.h"

#include <cstring>
#include <vector>

#include "port/ultra/mtx.h"

namespace {

// The frame tick posts itself again this far ahead; player times are in microseconds.
constexpr int32_t kFrameTime = 16000;
// Microseconds per tick while no sequence is set.
constexpr int32_t kDefaultUspt = 488;
// The largest delta, used for kCspStopped, so that it comes up after the note ends of the voices
// still fading.
constexpr int32_t kAtTheEnd = 0x7FFFFFFF;
// Ramp length for a level change once the voice's current envelope stage is over and gives no time
// of its own.
constexpr int32_t kVolumeChangeTime = 1000;
constexpr int32_t kPercussionChannel = 9;

// Player time wraps after some 35 minutes, as the console's did; differences
// stay right across it.
int32_t Plus(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
// Multiplies as unsigned because a signed overflow would be undefined: at 488 microseconds a tick,
// more than 4,400,581 ticks no longer fits in an int32.
int32_t Times(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

Synth* SynthOf(CSeqPlayer* p) { return AudioPtr<Synth>(p->drvr); }
ChannelState* Channel(CSeqPlayer* p, uint32_t c) { return AudioPtr<ChannelState>(p->chanState) + c; }
VoiceState* Voice(uint32_t word) { return AudioPtr<VoiceState>(word); }
Sound* SoundOf(VoiceState* v) { return AudioPtr<Sound>(v->sound); }
// Goes through the voice's sound, so it holds just for a voice that NoteOn has set up.
Envelope* EnvelopeOf(VoiceState* v) { return AudioPtr<Envelope>(SoundOf(v)->envelope); }

// Reads sizeof(SynthEvent) bytes whatever the event's type, and Handle copies back by the size of
// CspEvent or SeqEvent. The three must therefore keep the same size.
SynthEvent Raw(const void* event) {
    SynthEvent raw;
    std::memcpy(&raw, event, sizeof raw);
    return raw;
}

void Post(CSeqPlayer* p, const void* event, int32_t delta) {
    SynthEvent raw = Raw(event);
    alEvtqPostEvent(&p->evtq, &raw, delta);
}

void PostType(CSeqPlayer* p, int16_t type, int32_t delta) {
    CspEvent e{};
    e.type = type;
    Post(p, &e, delta);
}

void PostWord(CSeqPlayer* p, int16_t type, uint32_t word) {
    CspEvent e{};
    e.type = type;
    e.msg.word = word;
    Post(p, &e, 0);
}

// The product keeps the console's 32-bit wrap and its s16 result: at full
// levels it turns negative, which is how the original sounds.
int16_t VoiceVolume(CSeqPlayer* p, VoiceState* v) {
    // Worked through with tremelo 255, player volume 0x7FFF and the other levels at 127: a is
    // 64263, b is 32257, and the product shifted down gives 63260, which as an s16 is -2276. With
    // velocity 64 instead, a is 32385 and the result is 31879.
    const int32_t a = (int32_t(v->tremelo) * v->envGain * v->velocity) >> 6;
    const int32_t b = (int32_t(p->vol) * SoundOf(v)->sampleVolume * Channel(p, v->channel)->vol) >> 14;
    return int16_t(int32_t(uint32_t(a) * uint32_t(b)) >> 15);
}

// Channel and sample pan both have their centre at 64, so one 64 is taken off the sum: 64 and 64
// give 64, 20 and 30 give 0, 127 and 100 are held at 127.
uint8_t VoicePan(CSeqPlayer* p, VoiceState* v) {
    int32_t pan = Channel(p, v->channel)->pan + SoundOf(v)->samplePan;
    pan = pan > 64 ? pan - 64 : 0;
    return uint8_t(pan > 127 ? 127 : pan);
}

// What is left of the envelope's current stage, for a change of level.
int32_t EnvelopeLeft(CSeqPlayer* p, VoiceState* v) {
    // Subtracted as unsigned so that a wrap between the two times does no harm: an end of
    // 0x80000010 seen from 0x7FFFFFF0 leaves 32. A negative result means the stage has already
    // ended.
    const int32_t left = int32_t(uint32_t(v->envEndTime) - uint32_t(p->curTime));
    return left < 0 ? kVolumeChangeTime : left;
}

// Ramps to the new level over the rest of the stage, so the stage still ends on time. For a voice
// in release envGain is 0, so the target stays 0 and the fade goes on.
void SetVolumeNow(CSeqPlayer* p, VoiceState* v) {
    alSynSetVol(SynthOf(p), &v->voice, VoiceVolume(p, v), EnvelopeLeft(p, v));
}

// Every queued event of the type for this voice goes; its time passes to the next.
void RemoveVoiceEvents(CSeqPlayer* p, VoiceState* v, int16_t type) {
    // Queue deltas count from the item before. With deltas 5, 10 and 20, taking out the middle
    // item must leave 5 and 30, or everything behind it would come 10 too early.
    EventItem* item = AudioPtr<EventItem>(p->evtq.allocList.next);
    while (item) {
        // Read before the item moves to the free list, which reuses the same link.
        EventItem* next = AudioPtr<EventItem>(item->link.next);
        // Matches on the first message word, so it suits event types that keep their voice there,
        // as kCspEnvelope does.
        if (item->event.type == type && item->event.message[0] == AudioWord(v)) {
            if (next) next->delta += item->delta;
            alUnlink(&item->link);
            alLink(&item->link, &p->evtq.freeList);
        }
        item = next;
    }
}

// Moves a voice record from the playing list to the free list. The list is singly linked, so it is
// walked to find the record before. A record that is not found is left alone, since a second push
// would put it on the free list twice.
void Unallocate(CSeqPlayer* p, VoiceState* v) {
    VoiceState* prev = nullptr;
    for (uint32_t at = p->vAllocHead; at; at = Voice(at)->next) {
        if (at != AudioWord(v)) {
            prev = Voice(at);
            continue;
        }
        if (prev)
            prev->next = v->next;
        else
            p->vAllocHead = v->next;
        // When the record was the last one, the tail falls back to the one before it, or to 0 when
        // the list is now empty, which NoteOn tests for.
        if (p->vAllocTail == at) p->vAllocTail = AudioWord(prev);
        v->next = p->vFreeList;
        p->vFreeList = AudioWord(v);
        return;
    }
    // A second note end (a voice released twice) finds it gone already.
}

// The synth voice is stopped and freed before the record goes back to the free list, where the
// next NoteOn can take it.
void EndVoice(CSeqPlayer* p, VoiceState* v) {
    alSynStopVoice(SynthOf(p), &v->voice);
    alSynFreeVoice(SynthOf(p), &v->voice);
    v->flags = 0;
    Unallocate(p, v);
}

// Ends because EndVoice unlinks the head it is given, so the list gets shorter on each pass.
void EndEveryVoice(CSeqPlayer* p) {
    while (p->vAllocHead) EndVoice(p, Voice(p->vAllocHead));
}

void ReleaseWithSound(CSeqPlayer* p, VoiceState* v) { __seqpReleaseVoice(p, v, EnvelopeOf(v)->releaseTime); }

// Voices in release stay on the list until their note end, so fn sees those too and has to check
// the phase itself where it matters.
template <typename Fn>
void EachVoiceOn(CSeqPlayer* p, uint8_t channel, Fn fn) {
    for (uint32_t at = p->vAllocHead; at;) {
        VoiceState* v = Voice(at);
        at = v->next;  // fn may release it, never unlink it
        if (v->channel == channel) fn(v);
    }
}

// Finds the oldest voice still held for the key, since NoteOn appends at the tail. If a key is
// struck twice, the first note-off releases the first note and the second finds the other, because
// released phases are passed over.
VoiceState* HeldVoice(CSeqPlayer* p, uint8_t channel, uint8_t key) {
    for (uint32_t at = p->vAllocHead; at; at = Voice(at)->next) {
        VoiceState* v = Voice(at);
        if (v->channel == channel && v->key == key && v->phase != kNoteReleased && v->phase != kNoteReleasedSustained)
            return v;
    }
    return nullptr;
}

// Binary search over the sound pointers that follow the instrument header. It needs them sorted by
// key range, then by velocity range, without overlap. Positions count from 1: with ranges 0-40,
// 41-60 and 61-127, key 70 tries sound 2, moves lo to 3 and finds it there. An instrument with no
// sounds gives null.
Sound* FindSound(Instrument* inst, uint8_t key, uint8_t velocity) {
    const uint32_t* table = reinterpret_cast<const uint32_t*>(inst + 1);
    int32_t lo = 1;
    int32_t hi = inst->soundCount;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        Sound* s = AudioPtr<Sound>(table[mid - 1]);
        const KeyMap* k = AudioPtr<KeyMap>(s->keyMap);
        if (key < k->keyMin)
            hi = mid - 1;
        else if (key > k->keyMax)
            lo = mid + 1;
        else if (velocity < k->velocityMin)
            hi = mid - 1;
        else if (velocity > k->velocityMax)
            lo = mid + 1;
        else
            return s;
    }
    return nullptr;
}

// Takes a record from the free list, starts a synth voice on the attack ramp and queues what
// follows: the envelope step and, for a note with a duration, its note-off. The note is dropped if
// the player is not playing or if an instrument, matching sound or free record is lacking.
void NoteOn(CSeqPlayer* p, const SeqEvent* e, uint8_t c) {
    ChannelState* ch = Channel(p, c);
    const uint8_t key = e->msg.midi.byte1;
    const uint8_t velocity = e->msg.midi.byte2;
    if (p->state != kSeqPlaying || !ch->instrument) return;
    Sound* sound = FindSound(AudioPtr<Instrument>(ch->instrument), key, velocity);
    // Checked before anything is taken, so a dropped note leaves both voice lists as they were.
    if (!sound || !p->vFreeList) return;
    VoiceState* v = Voice(p->vFreeList);
    p->vFreeList = v->next;
    v->next = 0;
    // Appended at the tail to keep the list in order of age, which HeldVoice relies on.
    if (p->vAllocTail)
        Voice(p->vAllocTail)->next = AudioWord(v);
    else
        p->vAllocHead = AudioWord(v);
    p->vAllocTail = AudioWord(v);
    v->channel = c;
    v->key = key;
    v->velocity = velocity;
    v->voice.clientData = AudioWord(v);

    Synth* synth = SynthOf(p);
    VoiceConfig config{ch->priority, 0, 0};
    alSynAllocVoice(synth, &v->voice, &config);

    const Envelope* env = AudioPtr<Envelope>(sound->envelope);
    const KeyMap* map = AudioPtr<KeyMap>(sound->keyMap);
    // From here to the start call the order matters: VoiceVolume and VoicePan read the sound,
    // envGain and tremelo as well as the channel and velocity set above.
    v->sound = AudioWord(sound);
    v->envPhase = kEnvAttack;
    // With the pedal down (64 or more) a note-off just marks the voice, and the sound goes on
    // until the pedal comes up.
    v->phase = ch->sustain >= 64 ? kNoteSustained : kNoteHeld;
    // The distance from the sample's own key in cents: key 72 on a keyBase of 60 with no detune is
    // 1200 cents, a ratio of 2.
    v->pitch = alCents2Ratio((int32_t(key) - map->keyBase) * 100 + map->detune);
    v->envGain = env->attackVolume;
    v->envEndTime = Plus(p->curTime, env->attackTime);
    v->tremelo = 255;
    v->flags = 0;
    v->vibrato = 1.0f;
    alSynStartVoiceParams(synth, &v->voice, sound->waveTable, v->pitch * ch->pitchBend, VoiceVolume(p, v),
                          VoicePan(p, v), ch->fxmix, env->attackTime);

    // Due when the attack ramp ends; handling it starts the ramp to the decay volume.
    CspEvent step{};
    step.type = kCspEnvelope;
    step.msg.envelope.voice = AudioWord(v);
    step.msg.envelope.time = env->decayTime;
    step.msg.envelope.volume = env->decayVolume;
    Post(p, &step, env->attackTime);
    // The duration is in ticks: 96 ticks at 488 are 46848 microseconds. A note without one sounds
    // until a note-off message arrives. The kCspNoteOff type is what lets a tempo change find and
    // rescale these, and a stop flush them.
    if (e->msg.midi.duration > 0) {
        SeqEvent off{};
        off.type = kCspNoteOff;
        off.msg.midi.status = uint8_t(0x80 | c);
        off.msg.midi.byte1 = key;
        Post(p, &off, Times(int32_t(e->msg.midi.duration), p->uspt));
    }
}

// Stores the value in the channel for later notes and, apart from the priority, also applies it to
// the voices already sounding there.
void Controller(CSeqPlayer* p, uint8_t c, uint8_t number, uint8_t value) {
    ChannelState* ch = Channel(p, c);
    Synth* synth = SynthOf(p);
    switch (number) {
        case 7:
            ch->vol = value;
            EachVoiceOn(p, c, [&](VoiceState* v) {
                // A voice in release is fading to 0 and keeps that ramp.
                if (v->envPhase != kEnvRelease) SetVolumeNow(p, v);
            });
            return;
        case 10:
            ch->pan = value;
            EachVoiceOn(p, c, [&](VoiceState* v) { alSynSetPan(synth, &v->voice, VoicePan(p, v)); });
            return;
        // Read when a voice is allocated, so notes already sounding keep the priority they started
        // with.
        case 16: ch->priority = value; return;
        case 64:
            ch->sustain = value;
            EachVoiceOn(p, c, [&](VoiceState* v) {
                // Pedal up releases the notes whose note-off came while it was down and turns the
                // rest back into plain held ones. Pedal down makes held notes wait for it.
                if (value < 64) {
                    if (v->phase == kNoteReleasedSustained) {
                        v->phase = kNoteReleased;
                        ReleaseWithSound(p, v);
                    } else if (v->phase == kNoteSustained) {
                        v->phase = kNoteHeld;
                    }
                } else if (v->phase == kNoteHeld) {
                    v->phase = kNoteSustained;
                }
            });
            return;
        case 91:
            ch->fxmix = value;
            EachVoiceOn(p, c, [&](VoiceState* v) { alSynSetFXMix(synth, &v->voice, value); });
            return;
        default: return;
    }
}

// The state of a channel before an instrument is set: centre pan, full volume, no bend, and a bend
// range of 200 cents, or two semitones.
void ChannelDefaults(ChannelState* ch) {
    ch->instrument = 0;
    ch->bendRange = 200;
    ch->fxId = 0;
    ch->pan = 64;
    ch->priority = 5;
    ch->vol = 127;
    ch->fxmix = 0;
    ch->sustain = 0;
    ch->pitchBend = 1.0f;
}

// An instrument entry of 0 is none, and a channel given none keeps what it had.
void TakeInstrument(ChannelState* ch, uint32_t instrument) {
    if (!instrument) return;
    const Instrument* inst = AudioPtr<Instrument>(instrument);
    // Effect mix, sustain and pitch bend are left alone, so they carry over a program change.
    ch->instrument = instrument;
    ch->pan = inst->pan;
    ch->vol = inst->volume;
    ch->priority = inst->priority;
    ch->bendRange = inst->bendRange;
}

// The table of instrument words starts right behind the bank header.
const uint32_t* Instruments(const SoundBank* bank) { return reinterpret_cast<const uint32_t*>(bank + 1); }

// The three bytes are microseconds per quarter note, high byte first, and qnpt is quarter notes
// per tick. Bytes 07 A1 20 are 500000; with a qnpt of 1/32 that makes 15625 microseconds a tick.
int32_t TempoUspt(CSeqPlayer* p, const uint8_t bytes[3]) {
    if (!p->target) return kDefaultUspt;
    const uint32_t tempo = uint32_t(bytes[0]) << 16 | uint32_t(bytes[1]) << 8 | bytes[2];
    return Zp2FloatToS32(float(tempo) * AudioPtr<CSeqState>(p->target)->qnpt);
}

void Handle(CSeqPlayer* p, SynthEvent& raw) {
    Synth* synth = SynthOf(p);
    CspEvent e;
    std::memcpy(&e, &raw, sizeof e);
    switch (raw.type) {
        // The sequence keeps one event in the queue at a time: handling it reads the song's next
        // event, acts on it and posts the one after. A case that returns without posting ends the
        // chain.
        case kCspSeqEvent: {
            if (!p->target) return;
            SeqEvent s{};
            alCSeqNextEvent(AudioPtr<CSeqState>(p->target), &s);
            switch (s.type) {
                case kSeqMidi:
                    __CSPHandleMIDIMsg(p, &s);
                    __CSPPostNextSeqEvent(p);
                    return;
                case kSeqTempo:
                    // The tempo is taken before the next event is posted, so the wait for that
                    // event is already reckoned at the new rate.
                    __CSPHandleMetaMsg(p, &s);
                    __CSPPostNextSeqEvent(p);
                    return;
                case kSeqEnd:
                    // Leaving kSeqPlaying keeps new notes from starting, while queued note-offs
                    // still run before kCspStopped ends what is left.
                    p->state = kSeqStopping;
                    PostType(p, kCspStopped, kAtTheEnd);
                    return;
                case kSeqTrackEnd:
                case kSeqLoopStart:
                case kSeqLoopEnd: __CSPPostNextSeqEvent(p); return;
                default: return;
            }
        }
        case kCspMidi:
        case kCspNoteOff: {
            SeqEvent s;
            std::memcpy(&s, &raw, sizeof s);
            __CSPHandleMIDIMsg(p, &s);
            return;
        }
        case kCspNoteEnd: EndVoice(p, Voice(e.msg.envelope.voice)); return;
        case kCspEnvelope: {
            VoiceState* v = Voice(e.msg.envelope.voice);
            // A voice already past its attack keeps its phase.
            if (v->envPhase == kEnvAttack) v->envPhase = kEnvDecay;
            v->envEndTime = Plus(p->curTime, e.msg.envelope.time);
            v->envGain = e.msg.envelope.volume;
            alSynSetVol(synth, &v->voice, VoiceVolume(p, v), e.msg.envelope.time);
            return;
        }
        case kCspTempo: {
            SeqEvent s;
            std::memcpy(&s, &raw, sizeof s);
            __CSPHandleMetaMsg(p, &s);
            return;
        }
        // The tick renews itself, so the queue has something to wait for even with no song
        // playing.
        case kCspFrameTick: PostType(p, kCspFrameTick, p->frameTime); return;
        case kCspVolume:
            p->vol = e.msg.volume;
            for (uint32_t at = p->vAllocHead; at; at = Voice(at)->next) SetVolumeNow(p, Voice(at));
            return;
        case kCspPriority: Channel(p, e.msg.priority.channel)->priority = e.msg.priority.priority; return;
        case kCspSetSeq:
            p->target = e.msg.word;
            // Until the song sets a tempo, a quarter note lasts 500000 microseconds.
            p->uspt = p->target ? Zp2FloatToS32(AudioPtr<CSeqState>(p->target)->qnpt * 500000.0f) : kDefaultUspt;
            // Puts the channels back to the bank's settings, so volumes, pans or priorities set
            // before this event are lost.
            if (p->bank) __initFromBank(p, AudioPtr<SoundBank>(p->bank));
            return;
        case kCspSetBank:
            p->bank = e.msg.word;
            __initFromBank(p, AudioPtr<SoundBank>(p->bank));
            return;
        case kCspPlay:
            if (p->state == kSeqPlaying) return;
            p->state = kSeqPlaying;
            __CSPPostNextSeqEvent(p);
            return;
        case kCspStopped:
            // A play handled while the voices fade sets the state back to kSeqPlaying; the
            // kCspStopped still queued must then not cut off the new notes.
            if (p->state != kSeqStopping) return;
            EndEveryVoice(p);
            p->state = kSeqStopped;
            return;
        case kCspStop:
            if (p->state != kSeqPlaying) return;
            // Takes out the pending song event, which breaks the chain, and the note-offs, since
            // the loop below releases the voices itself.
            alEvtqFlushType(&p->evtq, kCspSeqEvent);
            alEvtqFlushType(&p->evtq, kCspNoteOff);
            // Releasing posts a note end but leaves the voice on the list, so following next is
            // sound here.
            for (uint32_t at = p->vAllocHead; at; at = Voice(at)->next) ReleaseWithSound(p, Voice(at));
            // Posted after the releases so that their note ends come first and the voices can fade
            // out.
            PostType(p, kCspStopped, kAtTheEnd);
            p->state = kSeqStopping;
            return;
        default: return;
    }
}

}  // namespace

// Takes channels, voices and queue items from the config's heap in fixed numbers; notes beyond
// maxVoices are dropped later. The player is added to the synth last, because its handler needs
// the queue and the first event in place.
void alCSPNew(CSeqPlayer* p, CSeqPlayerConfig* config) {
    SynthHeap* heap = AudioPtr<SynthHeap>(config->heap);
    p->bank = 0;
    p->target = 0;
    p->drvr = AudioWord(&AudioPtr<SynthGlobals>(alGlobals)->drvr);
    p->chanMask = 0x00FF;
    p->uspt = kDefaultUspt;
    p->nextDelta = 0;
    p->state = kSeqStopped;
    p->vol = 0x7FFF;
    p->debugFlags = config->debugFlags;
    p->frameTime = kFrameTime;
    p->curTime = 0;
    p->initOsc = config->initOsc;
    p->updateOsc = config->updateOsc;
    p->stopOsc = config->stopOsc;
    p->maxChannels = config->maxChannels;

    auto* channels =
        static_cast<ChannelState*>(alHeapDBAlloc(nullptr, 0, heap, config->maxChannels, sizeof(ChannelState)));
    p->chanState = AudioWord(channels);
    for (int32_t i = 0; i < config->maxChannels; ++i) ChannelDefaults(&channels[i]);

    auto* voices = static_cast<VoiceState*>(alHeapDBAlloc(nullptr, 0, heap, config->maxVoices, sizeof(VoiceState)));
    p->vAllocHead = p->vAllocTail = 0;
    p->vFreeList = 0;
    // Pushes at the front, so the last record is handed out first: of three, voices[2], then 1,
    // then 0.
    for (int32_t i = 0; i < config->maxVoices; ++i) {
        voices[i].next = p->vFreeList;
        p->vFreeList = AudioWord(&voices[i]);
    }
    gZp2MusicVoices = AudioWord(voices);
    // One past the last record; a count of 0 or less gives an empty range.
    gZp2MusicVoicesEnd = AudioWord(voices + (config->maxVoices > 0 ? config->maxVoices : 0));

    auto* items = static_cast<EventItem*>(alHeapDBAlloc(nullptr, 0, heap, config->maxEvents, sizeof(EventItem)));
    alEvtqNew(&p->evtq, items, config->maxEvents);
    p->nextEvent = {};
    // The handler acts on nextEvent before it reads the queue, so this first tick starts the chain
    // of ticks.
    p->nextEvent.type = kCspFrameTick;

    p->node.next = 0;
    p->node.handler = AudioRoutineWord(&__CSPVoiceHandler);
    p->node.clientData = AudioWord(p);
    alSynAddPlayer(SynthOf(p), &p->node);
}

// Queues just the address; the bank is read when the handler gets to the event, and again by later
// notes and program changes, so it must stay in place.
void alCSPSetBank(CSeqPlayer* p, SoundBank* bank) { PostWord(p, kCspSetBank, AudioWord(bank)); }

void alCSPSetChlPriority(CSeqPlayer* p, uint8_t channel, uint8_t priority) {
    CspEvent e{};
    e.type = kCspPriority;
    e.msg.priority.channel = channel;
    e.msg.priority.priority = priority;
    Post(p, &e, 0);
}

void alCSPSetSeq(CSeqPlayer* p, CSeqState* seq) { PostWord(p, kCspSetSeq, AudioWord(seq)); }
void alCSPPlay(CSeqPlayer* p) { PostType(p, kCspPlay, 0); }

void alCSPSetVol(CSeqPlayer* p, int16_t volume) {
    CspEvent e{};
    e.type = kCspVolume;
    e.msg.volume = volume;
    Post(p, &e, 0);
}

void alCSPStop(CSeqPlayer* p) { PostType(p, kCspStop, 0); }
// Reads the state at once, while play and stop are queued: right after alCSPPlay it can still give
// the old state.
int32_t alCSPGetState(CSeqPlayer* p) { return p->state; }

// Handles the event fetched last time, then those due at the same moment, and returns the time
// until the next one, which waits in nextEvent for the next call.
int32_t __CSPVoiceHandler(void* player) {
    auto* p = static_cast<CSeqPlayer*>(player);
    do {
        Handle(p, p->nextEvent);
        p->nextDelta = alEvtqNextEvent(&p->evtq, &p->nextEvent);
        // Only a full queue loses the frame tick; the player then waits a frame
        // rather than spin on nothing.
        if (p->nextEvent.type < 0) return p->frameTime;
    } while (p->nextDelta == 0);
    // Moved on after the loop, so events handled together see one time, and curTime already
    // matches the waiting event when the next call handles it.
    p->curTime = Plus(p->curTime, p->nextDelta);
    return p->nextDelta;
}

// Finds the track whose next event is soonest and posts one kCspSeqEvent for that time. With no
// valid track left nothing is posted and the song goes no further.
void __CSPPostNextSeqEvent(CSeqPlayer* p) {
    if (p->state != kSeqPlaying || !p->target) return;
    CSeqState* seq = AudioPtr<CSeqState>(p->target);
    if (!seq->validTracks) return;
    uint32_t soonest = 0xFFFFFFFF;
    for (uint32_t i = 0; i < kSeqTracks; ++i) {
        if (!(seq->validTracks & (1u << i))) continue;
        // Takes off the ticks that passed with the last event: after 4 ticks, tracks at 10 and 7
        // stand at 6 and 3, and the event is posted 3 ticks ahead. Clearing deltaFlag below keeps
        // those ticks from being taken off twice.
        if (seq->deltaFlag) seq->evtDeltaTicks[i] -= seq->lastDeltaTicks;
        if (seq->evtDeltaTicks[i] < soonest) soonest = seq->evtDeltaTicks[i];
    }
    seq->deltaFlag = 0;
    PostType(p, kCspSeqEvent, Times(int32_t(soonest), p->uspt));
}

void __CSPHandleMIDIMsg(CSeqPlayer* p, SeqEvent* e) {
    const uint8_t status = e->msg.midi.status;
    // From 0xF0 up the low four bits are not a channel.
    if (status >= 0xF0) return;
    const uint8_t c = status & 15;
    const uint8_t b1 = e->msg.midi.byte1;
    const uint8_t b2 = e->msg.midi.byte2;
    ChannelState* ch = Channel(p, c);
    Synth* synth = SynthOf(p);
    switch (status & 0xF0) {
        case 0x90:
            // A note-on with velocity 0 counts as a note-off and falls through to that case.
            if (b2 > 0) {
                NoteOn(p, e, c);
                return;
            }
            [[fallthrough]];
        case 0x80:
            // Finds nothing when the note was dropped or is already released, and the message then
            // has no effect.
            if (VoiceState* v = HeldVoice(p, c, b1)) {
                if (v->phase == kNoteSustained) {
                    v->phase = kNoteReleasedSustained;
                } else {
                    v->phase = kNoteReleased;
                    ReleaseWithSound(p, v);
                }
            }
            return;
        case 0xA0:
            if (VoiceState* v = HeldVoice(p, c, b1)) {
                v->velocity = b2;
                SetVolumeNow(p, v);
            }
            return;
        case 0xB0: Controller(p, c, b1, b2); return;
        case 0xC0: {
            const SoundBank* bank = AudioPtr<SoundBank>(p->bank);
            if (bank && b1 < bank->instrumentCount) TakeInstrument(ch, Instruments(bank)[b1]);
            return;
        }
        case 0xD0:
            EachVoiceOn(p, c, [&](VoiceState* v) {
                v->velocity = b1;
                SetVolumeNow(p, v);
            });
            return;
        case 0xE0: {
            // The two 7-bit halves make 0 to 16383 with 8192 as the centre. With a bendRange of
            // 200, the bottom gives -200 cents, the centre 0 and the top 199.
            const int32_t cents = ((int32_t(b2) << 7) + b1 - 8192) * ch->bendRange / 8192;
            ch->pitchBend = alCents2Ratio(cents);
            EachVoiceOn(p, c, [&](VoiceState* v) {
                // Built from the voice's own unbent pitch, so successive bends replace one another
                // and do not add up.
                alSynSetPitch(synth, &v->voice, v->pitch * ch->pitchBend * v->vibrato);
            });
            return;
        }
        default: return;
    }
}

// Takes a new tempo and moves the queued note-offs to match, because they were posted in
// microseconds at the old rate. One due in 46848 at 488 a tick is 96 ticks away; at 244 it goes
// back in at 23424.
void __CSPHandleMetaMsg(CSeqPlayer* p, SeqEvent* e) {
    if (e->msg.tempo.status != 0xFF || e->msg.tempo.type != 0x51) return;
    const int32_t old = p->uspt;
    const int32_t now = TempoUspt(p, e->msg.tempo.bytes);
    p->uspt = now;
    // Below the division a tempo gives 0 microseconds a tick: the next one
    // would divide by it, so the queued note-offs keep their times then.
    if (old == 0) return;

    struct Taken {
        SynthEvent event;
        int32_t at;
    };
    // All the note-offs are taken out before the first goes back, so the walk cannot meet one it
    // has already moved.
    std::vector<Taken> taken;
    int32_t at = 0;
    EventItem* item = AudioPtr<EventItem>(p->evtq.allocList.next);
    while (item) {
        EventItem* next = AudioPtr<EventItem>(item->link.next);
        // The running sum turns deltas into time from now. For a note-off at 100 and an item 50
        // behind it, the sum goes to 100, back to 0 on removal, then to 150 through the enlarged
        // delta.
        at = Plus(at, item->delta);
        if (item->event.type == kCspNoteOff) {
            taken.push_back({item->event, at});
            at = Plus(at, -item->delta);  // the next item now carries it
            if (next) next->delta += item->delta;
            alUnlink(&item->link);
            alLink(&item->link, &p->evtq.freeList);
        }
        item = next;
    }
    if (taken.empty()) return;
    // The division gives whole ticks and drops any remainder.
    auto repost = [&](const Taken& t) { alEvtqPostEvent(&p->evtq, &t.event, Times(t.at / old, now)); };
    repost(taken.front());
    // The first goes back first, then the rest from the last down: A, B, C are posted as A, C, B.
    // With a single one the loop does not run.
    for (size_t i = taken.size() - 1; i >= 1; --i) repost(taken[i]);
}

// Fades the voice to 0 over the given time and queues the note end that frees it when the ramp is
// done. The record stays on the playing list until then.
void __seqpReleaseVoice(CSeqPlayer* p, VoiceState* v, int32_t time) {
    // During the attack the envelope step is still queued; if left there it would raise the volume
    // again in the middle of the release.
    if (v->envPhase == kEnvAttack) RemoveVoiceEvents(p, v, kCspEnvelope);
    v->velocity = 0;
    v->envPhase = kEnvRelease;
    // Kept at 0 so that volume or pressure changes during the fade still work out to 0.
    v->envGain = 0;
    v->envEndTime = Plus(p->curTime, time);
    Synth* synth = SynthOf(p);
    // The lowest priority lets the synth give up a fading voice before one that is still held.
    alSynSetPriority(synth, &v->voice, 0);
    alSynSetVol(synth, &v->voice, 0, time);
    CspEvent end{};
    end.type = kCspNoteEnd;
    end.msg.envelope.voice = AudioWord(v);
    Post(p, &end, time);
}

// Resets the channels and gives them the first instrument present in the bank, then puts the
// percussion instrument on its own channel if the player has that many.
void __initFromBank(CSeqPlayer* p, SoundBank* bank) {
    uint32_t instrument = 0;
    const uint32_t* table = Instruments(bank);
    for (int32_t i = 0; i < bank->instrumentCount && !instrument; ++i) instrument = table[i];
    for (uint32_t c = 0; c < p->maxChannels; ++c) {
        // Defaults come first, because TakeInstrument changes nothing when the bank has no
        // instrument.
        ChannelDefaults(Channel(p, c));
        TakeInstrument(Channel(p, c), instrument);
    }
    if (bank->percussion && p->maxChannels > kPercussionChannel)
        TakeInstrument(Channel(p, kPercussionChannel), bank->percussion);
}
