// The sequence player: its events handled inside the audio frame, the voices
// it starts on a bank split at key 60, and the synthesizer calls it makes
// (watched with --wrap).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <cstring>
#include <vector>

#include "audiolib/seq_player.h"
#include "tests/audiolib/synth_rig.h"
#include "tests/support/call_watch.h"
#include "tests/support/cseq_writer.h"

// Each test builds one PlayerRig, which owns a synthesizer, a two-sound bank and a player, and
// drives it in one of two ways. Either a song is written to memory and played by running audio
// frames, or MIDI and tempo messages go straight into the player's handlers after Ready(). Calls
// such as alCSPPlay or alCSPStop take effect in a later frame, so a Frame() has to run before
// their result is checked. Results are read from the player's own fields, from its event queue as
// rebuilt by Queue(), and from the recorded synthesizer calls, which are cleared just before the
// step under test so that their counts cover that step alone.
ZP2_WATCH(void, alSynStartVoiceParams,
          (Synth * s, SynthVoice* v, uint32_t w, float pitch, int16_t vol, uint8_t pan, uint8_t mix, int32_t us),
          (s, v, w, pitch, vol, pan, mix, us))
ZP2_WATCH(void, alSynSetVol, (Synth * s, SynthVoice* v, int16_t vol, int32_t us), (s, v, vol, us))
ZP2_WATCH(void, alSynSetPitch, (Synth * s, SynthVoice* v, float ratio), (s, v, ratio))
ZP2_WATCH(void, alSynSetPan, (Synth * s, SynthVoice* v, uint8_t pan), (s, v, pan))
ZP2_WATCH(void, alSynSetFXMix, (Synth * s, SynthVoice* v, uint8_t mix), (s, v, mix))

namespace {

using zp2test::AudioBank;
using zp2test::SynthRig;
using zp2test::W;
using zp2test::WatchedCalls;

// Samples per audio frame. Tests that count frames rely on it: at about 7.3 ms a frame, four
// frames are some 29 ms.
constexpr int32_t kN = 160;

// One pending player event, reduced to what the tests compare. The key stays 0 for types other
// than note-offs, so an expected note end is written with key 0.
struct Queued {
    int16_t type;
    int32_t at;  // player time
    uint8_t key;  // note-offs
    bool operator==(const Queued&) const = default;
};

// Members are initialized in declaration order, and the later ones depend on it: the bank needs
// the arena, the sounds need the waves, the instrument needs the sounds. Moving one up would use a
// pointer before it is set.
struct PlayerRig {
    SynthRig rig{8, 128, 0, 256 << 10};
    AudioBank bank{rig.arena};
    CSeqPlayerConfig* config = rig.arena.New<CSeqPlayerConfig>();
    CSeqPlayer* player = rig.arena.New<CSeqPlayer>();
    CSeqState* seq = rig.arena.New<CSeqState>();
    uint8_t* song = static_cast<uint8_t*>(rig.arena.Take(4096));
    AudioCommand* list = rig.arena.New<AudioCommand>(4096);
    int16_t* buffer = rig.arena.New<int16_t>(2 * kN);
    // The loop spans all 64 samples, so such a short wave can sound for as long as a note is held.
    // The two waves differ, which lets a test tell from the wave argument which sound was started.
    WaveTable* wave = bank.Raw(std::vector<int16_t>(64, 16000), zp2test::Loop{0, 64, -1});
    WaveTable* highWave = bank.Raw(std::vector<int16_t>(64, -9000), zp2test::Loop{0, 64, -1});
    // Attack 2000, decay 30000 and release 10000 microseconds, attack level 127, decay level 90;
    // keys 0 to 59 with base key 48. Many expected values below come from these numbers.
    Sound* low = bank.NewSound(bank.NewEnvelope(2000, 30000, 10000, 127, 90), bank.NewKeyMap(0, 59, 48), wave);
    // Keys 60 to 127, base key 60, detuned by 5 cents. Its release of 50000 against the low
    // sound's 10000 shows in a ramp time which sound is being released.
    Sound* high = bank.NewSound(bank.NewEnvelope(3000, 30000, 50000, 127, 90), bank.NewKeyMap(60, 127, 60, 5), highWave);
    Instrument* inst = bank.NewInstrument({low, high});
    SoundBank* sbank = bank.NewBank({inst});

    PlayerRig() {
        config->maxVoices = 16;
        config->maxEvents = 64;
        config->maxChannels = 16;
        config->heap = W(rig.heap);
        alCSPNew(player, config);
        // Drops what was recorded during construction, so a test that does not clear again counts
        // from a fresh player.
        zp2test::ClearWatchedCalls();
    }
    // Runs whole audio frames, in which the player handles the events that have come due. The
    // command list and the buffer are reused from frame to frame, as the tests look at player
    // state and calls, not at the samples.
    void Frame(int frames = 1) {
        for (int f = 0; f < frames; ++f) {
            int32_t count = 0;
            alAudioFrame(list, &count, buffer, kN);
        }
    }
    // Bank set and playing, without a song: notes are handed in directly.
    void Ready() {
        alCSPSetBank(player, sbank);
        alCSPPlay(player);
        // The bank and the play request are queued, so this frame is what puts them into effect.
        // Without it the channels would still have no instrument and a note handed in would find
        // no sound.
        Frame();
        zp2test::ClearWatchedCalls();
    }
    // Writes the tracks as a compressed sequence and queues the bank, the song and the play
    // request. Nothing has sounded on return; the first Frame() starts it.
    void Song(const std::vector<zp2test::SeqTrack>& tracks, uint32_t division) {
        std::vector<uint8_t> bytes = zp2test::WriteCompressedSeq(tracks, division, {.compress = true});
        // The sequence is read while frames run, after the local vector is gone, so the bytes go
        // into arena memory. That block holds 4096 bytes, which the written song must not exceed.
        std::memcpy(song, bytes.data(), bytes.size());
        alCSeqNew(seq, song);
        alCSPSetBank(player, sbank);
        alCSPSetSeq(player, seq);
        alCSPPlay(player);
    }
    // Calls the handler directly, so the effect is there on return without a frame. The low four
    // bits of the status are the channel: 0x93 is a note-on for channel 3. A note-on with a
    // duration in ticks queues its own note-off; with 0 it stays held until a note-off arrives.
    void Midi(uint8_t status, uint8_t b1, uint8_t b2 = 0, uint32_t duration = 0) {
        SeqEvent e{};
        e.type = kCspMidi;
        e.msg.midi = {status, b1, b2, 0, duration};
        __CSPHandleMIDIMsg(player, &e);
    }
    // Builds the standard tempo meta event, with the microseconds per quarter note in three bytes,
    // highest first: 250000 is 0x03D090, stored as 03, D0, 90.
    void Tempo(uint32_t usPerQuarter) {
        SeqEvent e{};
        e.type = kCspTempo;
        e.msg.tempo.status = 0xFF;
        e.msg.tempo.type = 0x51;
        e.msg.tempo.bytes[0] = uint8_t(usPerQuarter >> 16);
        e.msg.tempo.bytes[1] = uint8_t(usPerQuarter >> 8);
        e.msg.tempo.bytes[2] = uint8_t(usPerQuarter);
        __CSPHandleMetaMsg(player, &e);
    }
    ChannelState* Channel(int c) const { return AudioPtr<ChannelState>(player->chanState) + c; }
    // The voices in use, in list order. Tests index the result by the order in which the notes
    // were started, so they rely on new voices being added at the end.
    std::vector<VoiceState*> Allocated() const {
        std::vector<VoiceState*> out;
        for (uint32_t at = player->vAllocHead; at; at = AudioPtr<VoiceState>(at)->next)
            out.push_back(AudioPtr<VoiceState>(at));
        return out;
    }
    // Follows the links until 0, so it ends only if the free list has no cycle.
    int FreeVoices() const {
        int n = 0;
        for (uint32_t at = player->vFreeList; at; at = AudioPtr<VoiceState>(at)->next) ++n;
        return n;
    }
    // Queued events but the frame ticks, at their player times (the held one first).
    std::vector<Queued> Queue(bool heldToo = false) const {
        std::vector<Queued> out;
        auto add = [&](const SynthEvent& e, int32_t at) {
            if (e.type == kCspFrameTick) return;
            SeqEvent s;
            // The queue stores the general event type, so the bytes are copied into the player's
            // own type to read the MIDI part. This needs SeqEvent to be no larger than SynthEvent.
            std::memcpy(&s, &e, sizeof s);
            out.push_back({e.type, at, e.type == kCspNoteOff ? s.msg.midi.byte1 : uint8_t(0)});
        };
        int32_t at = player->curTime;
        // The held event has already left the queue and carries no delta to add, so it is listed
        // at the current time.
        if (heldToo) add(player->nextEvent, at);
        for (uint32_t i = player->evtq.allocList.next; i; i = AudioPtr<EventItem>(i)->link.next) {
            const EventItem* e = AudioPtr<EventItem>(i);
            // A delta counts from the item before it, so the times are a running sum. It is added
            // before the frame ticks are filtered out; skipping a tick's delta would make the
            // events after it look too early.
            at += e->delta;
            add(e->event, at);
        }
        return out;
    }
    // The held event is included because a note-off that is next in line is no longer in the queue
    // itself.
    std::vector<Queued> NoteOffs() const {
        std::vector<Queued> out;
        for (const Queued& q : Queue(true))
            if (q.type == kCspNoteOff) out.push_back(q);
        return out;
    }
};

// Float arguments are recorded as raw bits in a 64-bit slot, so the low 32 bits are reinterpreted,
// not converted.
float Bits(uint64_t v) { return std::bit_cast<float>(uint32_t(v)); }

TEST(SeqPlayer, ANewPlayerHasItsDefaultsAndNamesTheMusicVoices) {
    PlayerRig r;
    CSeqPlayer* p = r.player;
    EXPECT_EQ(p->state, kSeqStopped);
    EXPECT_EQ(p->uspt, 488);
    EXPECT_EQ(p->vol, 0x7FFF);
    EXPECT_EQ(p->frameTime, 16000);
    EXPECT_EQ(p->nextEvent.type, kCspFrameTick);
    EXPECT_EQ(p->maxChannels, 16);
    EXPECT_EQ(p->target, 0u);
    EXPECT_EQ(p->bank, 0u);
    EXPECT_EQ(p->node.clientData, W(p));
    // The player is the synthesizer's client: its node heads the client list, and clientData leads
    // back to the player.
    EXPECT_EQ(r.rig.synth->head, W(&p->node));
    // The voice states: the last one first on the free list, each pointing to the one before.
    ASSERT_EQ(r.FreeVoices(), 16);
    const uint32_t first = gZp2MusicVoices;
    EXPECT_EQ(gZp2MusicVoicesEnd - first, 16 * sizeof(VoiceState));
    EXPECT_EQ(p->vFreeList, first + 15 * sizeof(VoiceState));
    EXPECT_EQ(AudioPtr<VoiceState>(first + sizeof(VoiceState))->next, first);
    EXPECT_EQ(AudioPtr<VoiceState>(first)->next, 0u);
    for (int c = 0; c < 16; ++c) {
        const ChannelState* ch = r.Channel(c);
        EXPECT_EQ(ch->instrument, 0u);
        EXPECT_EQ(ch->bendRange, 200);
        EXPECT_EQ(ch->pan, 64);
        EXPECT_EQ(ch->priority, 5);
        EXPECT_EQ(ch->vol, 127);
        EXPECT_EQ(ch->fxmix, 0);
        EXPECT_EQ(ch->sustain, 0);
        EXPECT_EQ(ch->pitchBend, 1.0f);
    }
}

TEST(SeqPlayer, APlayWhilePlayingAndAStopWhileStoppedChangeNothing) {
    const std::vector<zp2test::SeqTrack> song = {
        {0, {zp2test::SeqNote(10, 0, 60, 100, 400), zp2test::SeqNote(300, 0, 62, 100, 400)}, 2000}};
    // What must agree between a run with the repeated call and one without: the state, the pending
    // events with their times, the number of voices and the player's clock.
    struct After {
        int32_t state;
        std::vector<Queued> queue;
        size_t voices;
        int32_t time;
        bool operator==(const After&) const = default;
    };
    // One rig at a time: the synthesizer is the library's one global.
    auto run = [&](bool playing, bool again) {
        PlayerRig r;
        if (playing) r.Song(song, 96);
        // Lets the first play request be handled, so that the repeated call meets a player that is
        // already playing.
        r.Frame();
        if (again) playing ? alCSPPlay(r.player) : alCSPStop(r.player);
        r.Frame(30);
        return After{r.player->state, r.Queue(true), r.Allocated().size(), r.player->curTime};
    };
    for (bool playing : {true, false}) {
        SCOPED_TRACE(playing);
        const After once = run(playing, false);
        EXPECT_EQ(once.state, playing ? kSeqPlaying : kSeqStopped);
        EXPECT_TRUE(run(playing, true) == once);
    }
}

TEST(SeqPlayer, ANoteOffIsTimedByTheTempoAndMovedByATempoChange) {
    // Division 1024: 500,000 microseconds a quarter give 488 a tick.
    PlayerRig r;
    // The note lasts 96 ticks from time 0, so its note-off is due at 96 * 488 = 46848. The tempo
    // of 999424 gives 999424 / 1024 = 976 microseconds a tick.
    r.Song({{0, {zp2test::SeqNote(0, 0, 60, 100, 96), zp2test::SeqTempo(33, 999424)}, 2000}}, 1024);
    r.Frame();
    EXPECT_EQ(r.player->uspt, 488);
    EXPECT_EQ(r.NoteOffs(), (std::vector<Queued>{{kCspNoteOff, 46848, 60}}));
    // The tempo event at tick 33 (16,104 us) doubles the ticks: 30,744 us were
    // left, 63 ticks, now 976 us each.
    r.Frame(3);
    ASSERT_EQ(r.player->uspt, 976);
    EXPECT_EQ(r.NoteOffs(), (std::vector<Queued>{{kCspNoteOff, 16104 + 63 * 976, 60}}));
}

TEST(SeqPlayer, ReTimedNoteOffsAreQueuedAgainFirstThenLastToSecond) {
    PlayerRig r;
    r.Ready();
    // Four note-offs due at the same moment, so the queue can order them only by when each was put
    // in.
    for (uint8_t key : {60, 62, 64, 66}) r.Midi(0x90, key, 100, 10);
    r.Tempo(250000);  // no song: 488 a tick stays
    const int32_t at = r.player->curTime + 10 * 488;
    // The times do not move, as the tick length is the same before and after, but the order shows
    // the re-queueing: 60 goes back first, then 66, 64 and 62.
    EXPECT_EQ(r.NoteOffs(), (std::vector<Queued>{
                                {kCspNoteOff, at, 60}, {kCspNoteOff, at, 66}, {kCspNoteOff, at, 64}, {kCspNoteOff, at, 62}}));
}

TEST(SeqPlayer, ATempoBelowTheDivisionDoesNotStopTheNextTempoChange) {
    PlayerRig r;
    // An empty track with a far end supplies the division that tempo changes need, while the notes
    // are still handed in directly.
    r.Song({{0, {}, 100000}}, 1024);
    r.Frame();
    r.Midi(0x90, 60, 100, 10);
    r.Tempo(1000);  // 1000 / 1024: 0 microseconds a tick
    ASSERT_EQ(r.player->uspt, 0);
    // Taken after the tick length became 0. Microseconds can no longer be turned back into ticks
    // here, since that would divide by 0, so these entries are expected to stay as they are.
    const std::vector<Queued> offs = r.NoteOffs();
    // Ten ticks of 0 microseconds put this note-off at the current time, behind the one already
    // waiting there.
    r.Midi(0x90, 62, 100, 10);  // at once
    r.Tempo(499712);
    EXPECT_EQ(r.player->uspt, 488);
    std::vector<Queued> want = offs;
    want.push_back({kCspNoteOff, r.player->curTime, 62});
    EXPECT_EQ(r.NoteOffs(), want);
}

TEST(SeqPlayer, ThePedalHoldsANoteUntilItLifts) {
    PlayerRig r;
    r.Ready();
    r.Midi(0x90, 60, 100);
    // Controller 64 is the sustain pedal: 100 counts as pressed here, and the 10 sent later as
    // lifted.
    r.Midi(0xB0, 64, 100);
    ASSERT_EQ(r.Allocated().size(), 1u);
    VoiceState* v = r.Allocated()[0];
    EXPECT_EQ(v->phase, kNoteSustained);
    r.Midi(0x80, 60);
    // The note-off is only remembered: the phase changes, but the envelope stays in its attack, so
    // the voice keeps sounding until the pedal lifts.
    EXPECT_EQ(v->phase, kNoteReleasedSustained);
    EXPECT_EQ(v->envPhase, kEnvAttack);
    r.Midi(0x90, 62, 100);  // a note under the pedal starts sustained
    EXPECT_EQ(r.Allocated()[1]->phase, kNoteSustained);
    zp2test::ClearWatchedCalls();
    r.Midi(0xB0, 64, 10);
    EXPECT_EQ(v->phase, kNoteReleased);
    EXPECT_EQ(v->envPhase, kEnvRelease);
    // The second note's key is still down, so lifting the pedal returns it to held and does not
    // release it.
    EXPECT_EQ(r.Allocated()[1]->phase, kNoteHeld);
    // Released with the high sound's release time; its envelope step is gone.
    const auto vols = WatchedCalls("alSynSetVol");
    ASSERT_EQ(vols.size(), 1u);
    EXPECT_EQ(vols[0].args[1], W(&v->voice));
    EXPECT_EQ(int16_t(vols[0].args[2]), 0);
    EXPECT_EQ(vols[0].args[3], 50000u);
    const std::vector<Queued> q = r.Queue();
    EXPECT_EQ(std::count(q.begin(), q.end(), Queued{kCspNoteEnd, r.player->curTime + 50000, 0}), 1);
    // The one envelope step left belongs to the second note, which is still in its attack.
    EXPECT_EQ(std::count_if(q.begin(), q.end(), [](const Queued& e) { return e.type == kCspEnvelope; }), 1);
}

TEST(SeqPlayer, PitchBendFollowsTheBendRange) {
    struct Case {
        uint8_t lo, hi;
        int16_t range;
        int32_t cents;
    };
    // The two data bytes form a 14-bit value with its centre at 8192, scaled by the range and cut
    // toward zero. 0x7F, 0x7F is 16383, so 8191 * 200 / 8192 gives 199; 0x01, 0x00 is 1, so -8191
    // * 100 / 8192 gives -99.
    for (const Case& c : {Case{0x00, 0x40, 200, 0}, Case{0x7F, 0x7F, 200, 199}, Case{0x00, 0x00, 200, -200},
                          Case{0x01, 0x00, 100, -99}, Case{0x7F, 0x7F, 1200, 1199}}) {
        SCOPED_TRACE(c.cents);
        PlayerRig r;
        r.Ready();
        // Set on the channel directly, since the bank's instrument has already given it a range
        // during Ready().
        r.Channel(3)->bendRange = c.range;
        r.Midi(0x93, 60, 100);
        zp2test::ClearWatchedCalls();
        r.Midi(0xE3, c.lo, c.hi);
        EXPECT_EQ(r.Channel(3)->pitchBend, alCents2Ratio(c.cents));
        const auto calls = WatchedCalls("alSynSetPitch");
        ASSERT_EQ(calls.size(), 1u);
        // Key 60 on the high sound (base 60, detune 5).
        EXPECT_EQ(Bits(calls[0].args[2]), alCents2Ratio(5) * alCents2Ratio(c.cents));
    }
}

TEST(SeqPlayer, AVoiceStartsAtItsVolumeAndPan) {
    struct Case {
        const char* name;
        int16_t playerVolume;
        uint8_t channelVolume, velocity, channelPan, samplePan;
        int16_t volume;
        uint8_t pan;
    };
    // First row: (255 * 127 * 100) >> 6 = 50601 and (24575 * 127 * 100) >> 14 = 19049, whose
    // product >> 15 is 29415. With all factors at their most the result is 63260, which as a
    // signed 16-bit number is -2276. A player volume of 1 gives 16129 >> 14 = 0. Pans are summed
    // less 64 and kept within 0 to 127: 90 + 30 - 64 = 56, while 127 + 127 - 64 = 190 becomes 127.
    for (const Case& c : {Case{"worked", 24575, 100, 100, 64, 64, 29415, 64},
                          Case{"every factor at its most wraps", 32767, 127, 127, 127, 127, -2276, 127},
                          Case{"pans that add up to the centre or less are 0", 32767, 127, 127, 0, 64, -2276, 0},
                          Case{"pans add", 1, 127, 127, 90, 30, 0, 56}}) {
        SCOPED_TRACE(c.name);
        PlayerRig r;
        r.low->samplePan = c.samplePan;
        // Queued before Ready(), whose frame applies it, so the note below starts at the new
        // player volume.
        alCSPSetVol(r.player, c.playerVolume);
        r.Ready();
        r.Midi(0xB2, 7, c.channelVolume);
        r.Midi(0xB2, 10, c.channelPan);
        zp2test::ClearWatchedCalls();
        r.Midi(0x92, 40, c.velocity);
        const auto calls = WatchedCalls("alSynStartVoiceParams");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args[2], W(r.wave));
        EXPECT_EQ(Bits(calls[0].args[3]), alCents2Ratio(-800));  // key 40 on base 48
        EXPECT_EQ(int16_t(calls[0].args[4]), c.volume);
        EXPECT_EQ(calls[0].args[5], c.pan);
        EXPECT_EQ(calls[0].args[7], 2000u);  // the attack time
    }
}

TEST(SeqPlayer, AKeyFindsItsSoundByBinarySearch) {
    struct Case {
        uint8_t key, velocity;
        const char* sound;  // "low", "high" or "none"
    };
    // Keys 59 and 60 sit on either side of the split, 0 and 127 at the outer ends. The last two
    // rows have a key that matches but a velocity outside that sound's limits, and no other sound
    // is tried in its place.
    for (const Case& c : {Case{0, 1, "low"}, Case{59, 100, "low"}, Case{60, 100, "high"}, Case{127, 127, "high"},
                          Case{60, 10, "none"}, Case{30, 120, "none"}}) {
        SCOPED_TRACE(int(c.key));
        PlayerRig r;
        // Velocities 20..110 only, so the velocity test is reached too.
        AudioPtr<KeyMap>(r.low->keyMap)->velocityMax = 110;
        // Each map is narrowed on one side only, so velocity 1 still plays the low sound and
        // velocity 127 the high one.
        AudioPtr<KeyMap>(r.high->keyMap)->velocityMin = 20;
        r.Ready();
        r.Midi(0x90, c.key, c.velocity);
        const auto calls = WatchedCalls("alSynStartVoiceParams");
        if (std::string(c.sound) == "none") {
            EXPECT_TRUE(calls.empty());
            EXPECT_TRUE(r.Allocated().empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args[2], W(std::string(c.sound) == "low" ? r.wave : r.highWave));
    }
}

TEST(SeqPlayer, ControllersAndPressureReachTheChannelsVoices) {
    PlayerRig r;
    r.Ready();
    // Two notes on channel 1 and one on channel 2, so a change that spilled over to the wrong
    // channel would show in the call counts.
    r.Midi(0x91, 60, 100);
    r.Midi(0x91, 62, 100);
    r.Midi(0x92, 64, 100);
    std::vector<VoiceState*> v = r.Allocated();
    ASSERT_EQ(v.size(), 3u);
    zp2test::ClearWatchedCalls();
    r.Midi(0xB1, 10, 100);
    r.Midi(0xB1, 91, 40);
    r.Midi(0xB1, 16, 9);
    // Key pressure reaches only the voice with that key on the channel; the channel pressure that
    // follows goes to channel 2. Either one replaces the velocity of the voice.
    r.Midi(0xA1, 62, 50);
    r.Midi(0xD2, 30);
    r.Midi(0xB1, 7, 60);
    EXPECT_EQ(r.Channel(1)->pan, 100);
    EXPECT_EQ(r.Channel(1)->fxmix, 40);
    EXPECT_EQ(r.Channel(1)->priority, 9);
    EXPECT_EQ(r.Channel(1)->vol, 60);
    EXPECT_EQ(v[0]->velocity, 100);
    EXPECT_EQ(v[1]->velocity, 50);
    EXPECT_EQ(v[2]->velocity, 30);
    const auto pans = WatchedCalls("alSynSetPan");
    ASSERT_EQ(pans.size(), 2u);
    EXPECT_EQ(pans[0].args[1], W(&v[0]->voice));
    EXPECT_EQ(pans[1].args[1], W(&v[1]->voice));
    EXPECT_EQ(pans[0].args[2], 100u);  // 100 + 64 - 64
    const auto mixes = WatchedCalls("alSynSetFXMix");
    ASSERT_EQ(mixes.size(), 2u);
    EXPECT_EQ(mixes[1].args[2], 40u);
    // Pressure on one key, on a channel, then the channel volume on both of channel 1.
    const auto vols = WatchedCalls("alSynSetVol");
    ASSERT_EQ(vols.size(), 4u);
    EXPECT_EQ(vols[0].args[1], W(&v[1]->voice));
    EXPECT_EQ(vols[1].args[1], W(&v[2]->voice));
    EXPECT_EQ(vols[2].args[1], W(&v[0]->voice));
    EXPECT_EQ(vols[3].args[1], W(&v[1]->voice));
    // The attack's end is still ahead: its remaining time.
    EXPECT_EQ(vols[3].args[3], uint64_t(v[1]->envEndTime - r.player->curTime));
}

TEST(SeqPlayer, AProgramChangeTakesTheInstrumentsSettings) {
    PlayerRig r;
    // Volume 90, pan 30, priority 7 and bend range 700 differ from the channel defaults, so each
    // can be seen to have been copied.
    Instrument* other = r.bank.NewInstrument({r.low}, 90, 30, 7, 700);
    // The bank has to be replaced before Ready(), which hands it to the player.
    r.sbank = r.bank.NewBank({r.inst, other});
    r.Ready();
    EXPECT_EQ(r.Channel(4)->instrument, W(r.inst));
    r.Midi(0xC4, 1);
    EXPECT_EQ(r.Channel(4)->instrument, W(other));
    EXPECT_EQ(r.Channel(4)->vol, 90);
    EXPECT_EQ(r.Channel(4)->pan, 30);
    EXPECT_EQ(r.Channel(4)->priority, 7);
    EXPECT_EQ(r.Channel(4)->bendRange, 700);
    r.Midi(0xC4, 2);  // past the table
    // The table has entries 0 and 1, so program 2 is ignored and the channel keeps its instrument.
    EXPECT_EQ(r.Channel(4)->instrument, W(other));
}

// An instrument entry of 0 is never taken for an instrument.
TEST(SeqPlayer, AZeroInstrumentEntryIsNone) {
    {
        PlayerRig r;
        r.sbank = r.bank.NewBank({nullptr, nullptr});
        r.Ready();
        EXPECT_EQ(r.Channel(0)->instrument, 0u);
        // With no instrument to copy from, the channel keeps its default volume, and a note on it
        // takes no voice.
        EXPECT_EQ(r.Channel(0)->vol, 127);
        r.Midi(0x90, 60, 100);
        EXPECT_TRUE(WatchedCalls("alSynStartVoiceParams").empty());
        EXPECT_TRUE(r.Allocated().empty());
    }
    {
        PlayerRig r;
        r.sbank = r.bank.NewBank({nullptr, r.inst, nullptr}, r.bank.NewInstrument({r.low}, 80));
        r.Ready();
        EXPECT_EQ(r.Channel(0)->instrument, W(r.inst));  // the first non-zero entry
        EXPECT_EQ(r.Channel(9)->vol, 80);                 // the percussion instrument
        r.Midi(0xC0, 2);
        // Entry 2 lies inside the table but is 0, so the program change leaves the earlier
        // instrument in place and the next note still sounds.
        EXPECT_EQ(r.Channel(0)->instrument, W(r.inst));
        r.Midi(0x90, 60, 100);
        EXPECT_EQ(WatchedCalls("alSynStartVoiceParams").size(), 1u);
    }
}

TEST(SeqPlayer, AStopReleasesEveryVoiceAndTheStoppedEventEndsIt) {
    PlayerRig r;
    // Notes of 5000 ticks outlast the test, so the releases seen below come from the stop and not
    // from note-offs.
    r.Song({{0, {zp2test::SeqNote(0, 0, 40, 100, 5000), zp2test::SeqNote(0, 0, 70, 100, 5000)}, 20000}}, 96);
    r.Frame(2);
    ASSERT_EQ(r.Allocated().size(), 2u);
    zp2test::ClearWatchedCalls();
    alCSPStop(r.player);
    r.Frame();
    EXPECT_EQ(r.player->state, kSeqStopping);
    const auto vols = WatchedCalls("alSynSetVol");
    ASSERT_EQ(vols.size(), 2u);
    // One release ramp for each sound: 10000 for key 40 on the low one, 50000 for key 70 on the
    // high one.
    EXPECT_EQ(vols[0].args[3], 10000u);
    EXPECT_EQ(vols[1].args[3], 50000u);
    const std::vector<Queued> q = r.Queue(true);
    EXPECT_TRUE(std::none_of(q.begin(), q.end(), [](const Queued& e) {
        return e.type == kCspNoteOff || e.type == kCspSeqEvent;
    }));
    ASSERT_FALSE(q.empty());
    // The stopped event comes after the note ends, so the voices are back on the free list before
    // the state becomes stopped.
    EXPECT_EQ(q.back().type, kCspStopped);
    // 7.3 ms a frame: the shorter release has ended, then the longer one and the stopped event.
    r.Frame(4);
    EXPECT_EQ(r.player->state, kSeqStopping);
    EXPECT_EQ(r.Allocated().size(), 1u);
    r.Frame(4);
    EXPECT_EQ(r.player->state, kSeqStopped);
    EXPECT_TRUE(r.Allocated().empty());
    EXPECT_EQ(r.FreeVoices(), 16);
}

TEST(SeqPlayer, TheSongsEndStopsThePlayerWithoutReleasingItsVoices) {
    PlayerRig r;
    // At 96 ticks a quarter and the default tempo a tick is 500000 / 96 = 5208 microseconds, which
    // puts the end at tick 10 near 52 ms. Four frames reach about 29 ms, twelve about 87 ms.
    r.Song({{0, {zp2test::SeqNote(0, 0, 40, 100, 0)}, 10}}, 96);
    r.Frame(4);
    EXPECT_EQ(r.player->state, kSeqPlaying);
    r.Frame(8);  // the end at 52 ms, the stopped event after the next frame tick
    EXPECT_EQ(r.player->state, kSeqStopped);
    EXPECT_TRUE(r.Allocated().empty());
    // A release would have added a second volume call. The one counted is the step from attack to
    // decay, 2 ms into the note.
    EXPECT_EQ(WatchedCalls("alSynSetVol").size(), 1u);  // only the envelope step
}

TEST(SeqPlayer, TheEnvelopeStepsToTheDecayAndAVolumeChangeReachesEveryVoice) {
    PlayerRig r;
    r.Ready();
    r.Midi(0x90, 40, 100);
    VoiceState* v = r.Allocated()[0];
    r.Frame(2);  // past the 2 ms attack
    EXPECT_EQ(v->envPhase, kEnvDecay);
    EXPECT_EQ(v->envGain, 90);
    auto vols = WatchedCalls("alSynSetVol");
    ASSERT_EQ(vols.size(), 1u);
    EXPECT_EQ(vols[0].args[3], 30000u);
    zp2test::ClearWatchedCalls();
    alCSPSetVol(r.player, 1000);
    r.Frame(3);
    vols = WatchedCalls("alSynSetVol");
    ASSERT_EQ(vols.size(), 1u);
    EXPECT_EQ(r.player->vol, 1000);
    // The decay level 90 has replaced the attack's 127. The two factors are 35859 and 984, and
    // their product >> 15 is 1076.
    EXPECT_EQ(int16_t(vols[0].args[2]), int16_t(((255 * 90 * 100) >> 6) * ((1000 * 127 * 127) >> 14) >> 15));
}

// A voice released by its note-off and then again by the stop gets two note
// ends; the second finds it gone and leaves the free list as it is.
TEST(SeqPlayer, AVoiceReleasedTwiceIsFreedOnce) {
    PlayerRig r;
    r.Ready();
    r.Midi(0x90, 40, 100);
    r.Midi(0x90, 70, 100);
    // Puts key 40 into its release first; the stop, handled in the next frame, then releases that
    // voice once more along with key 70.
    r.Midi(0x80, 40);
    alCSPStop(r.player);
    r.Frame(20);  // both releases, the second note end and the stopped event
    EXPECT_EQ(r.player->state, kSeqStopped);
    EXPECT_TRUE(r.Allocated().empty());
    std::vector<uint32_t> seen;
    // The walk is bounded because a voice freed twice could link the list into a ring. It then
    // stops at 17 entries and the size check fails, where FreeVoices() would not return.
    for (uint32_t at = r.player->vFreeList; at && seen.size() <= 16; at = AudioPtr<VoiceState>(at)->next)
        seen.push_back(at);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen.size(), 16u);
    // After sorting, equal neighbours would mean that one voice is on the list twice.
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

}  // namespace
