// The compressed sequence reader: the tracks' events merged in time order,
// with running status, note-ons that carry their durations, loop markers and
// the back-references that repeat earlier bytes of the song.
#include "audiolib/seq_player.h"

#include <unordered_set>

#include "port/log/log.h"

namespace {

constexpr uint8_t kEscape = 0xFE;
constexpr uint8_t kMeta = 0xFF;
constexpr uint8_t kMetaLoopEnd = 0x2D;
constexpr uint8_t kMetaLoopStart = 0x2E;
constexpr uint8_t kMetaTrackEnd = 0x2F;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kEndlessLoop = 0xFF;

uint8_t* Bytes(uint32_t address) { return AudioPtr<uint8_t>(address); }

// Whether the bytes lie in the song buffer the song was read into.
bool InSong(const CSeqState* seq, uint32_t address, uint32_t bytes) {
    return address - seq->base <= kSeqSongBytes - bytes;
}

// A song that reads outside its buffer stops where it is: every track ends.
std::unordered_set<uint32_t> sToldOutside;
void Refuse(CSeqState* seq) {
    seq->validTracks = 0;
    if (sToldOutside.insert(seq->base).second)
        zp2_log("[zp2] audio: the song at 0x%08X reads outside its %u bytes; it stops\n", seq->base, kSeqSongBytes);
}

// One byte of the track, through the compression (0 once the song stops).
uint8_t TrackByte(CSeqState* seq, uint32_t track) {
    if (!seq->validTracks) return 0;
    if (seq->curBUPtr[track]) {
        if (!InSong(seq, seq->curBUPtr[track], 1)) return Refuse(seq), 0;
        const uint8_t b = *Bytes(seq->curBUPtr[track]++);
        if (--seq->curBULen[track] == 0) {
            seq->curBUPtr[track] = 0;
            seq->curLoc[track] += 4;  // past the code
        }
        return b;
    }
    if (!InSong(seq, seq->curLoc[track], 1)) return Refuse(seq), 0;
    const uint8_t* at = Bytes(seq->curLoc[track]);
    if (at[0] != kEscape) {
        ++seq->curLoc[track];
        return at[0];
    }
    if (!InSong(seq, seq->curLoc[track], 4) && !(InSong(seq, seq->curLoc[track], 2) && at[1] == kEscape))
        return Refuse(seq), 0;
    if (at[1] == kEscape) {
        seq->curLoc[track] += 2;
        return kEscape;
    }
    const uint32_t back = uint32_t(at[1]) << 8 | at[2];
    const uint8_t length = at[3];
    if (length == 0) {  // repeats nothing
        seq->curLoc[track] += 4;
        return TrackByte(seq, track);
    }
    // The read address stays on the code until the repeated bytes are used.
    if (!InSong(seq, seq->curLoc[track] - back, 1)) return Refuse(seq), 0;
    seq->curBUPtr[track] = seq->curLoc[track] - back;
    seq->curBULen[track] = length;
    return TrackByte(seq, track);
}

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace

void alCSeqNew(CSeqState* seq, uint8_t* data) {
    seq->base = AudioWord(data);
    seq->validTracks = 0;
    seq->lastTicksPlayed = 0;
    seq->lastDeltaTicks = 0;
    seq->deltaFlag = 1;
    bool stopped = false;
    for (uint32_t i = 0; i < kSeqTracks; ++i) {
        seq->lastStatus[i] = 0;
        seq->curBUPtr[i] = 0;
        seq->curBULen[i] = 0;
        const uint32_t offset = Be32(data + 4 * i);
        if (offset && !stopped) {
            seq->validTracks |= 1u << i;
            seq->curLoc[i] = seq->base + offset;
            seq->evtDeltaTicks[i] = __readVarLen(seq, i);
            stopped = seq->validTracks == 0;
        } else {
            seq->curLoc[i] = 0;
        }
    }
    seq->qnpt = 1.0f / float(Be32(data + 4 * kSeqTracks));
}

uint32_t __readVarLen(CSeqState* seq, uint32_t track) {
    uint32_t value = 0;
    uint8_t b;
    do {
        b = TrackByte(seq, track);
        value = (value << 7) + (b & 0x7F);
    } while (b & 0x80);
    return value;
}

void alCSeqNextEvent(CSeqState* seq, SeqEvent* event) {
    uint32_t track = 0;
    uint32_t soonest = 0xFFFFFFFF;
    bool found = false;
    for (uint32_t i = 0; i < kSeqTracks; ++i) {
        if (!(seq->validTracks & (1u << i))) continue;
        if (seq->deltaFlag) seq->evtDeltaTicks[i] -= seq->lastDeltaTicks;
        if (!found || seq->evtDeltaTicks[i] < soonest) {
            soonest = seq->evtDeltaTicks[i];
            track = i;
            found = true;
        }
    }
    if (!found) {  // nothing plays: no event, and nothing read
        event->type = kSeqEnd;
        event->ticks = 0;
        return;
    }
    const uint32_t ticks = soonest;

    uint8_t status = TrackByte(seq, track);
    if (status != kMeta) {
        event->type = kSeqMidi;
        if (status < 0x80) {
            event->msg.midi.byte1 = status;
            status = seq->lastStatus[track];
        } else {
            event->msg.midi.byte1 = TrackByte(seq, track);
            seq->lastStatus[track] = status;
        }
        event->msg.midi.status = status;
        if (status >= 0xC0 && status <= 0xDF) {
            event->msg.midi.byte2 = 0;
        } else {
            event->msg.midi.byte2 = TrackByte(seq, track);
            if ((status & 0xF0) == 0x90) event->msg.midi.duration = __readVarLen(seq, track);
        }
    } else {
        const uint8_t type = TrackByte(seq, track);
        if (type == kMetaLoopEnd && !InSong(seq, seq->curLoc[track], 6)) {
            Refuse(seq);
        } else if (type == kMetaLoopEnd) {
            // Read where it lies: its current count is written back.
            // The jump is reckoned on addresses: the next read checks where it lands.
            uint32_t at = seq->curLoc[track];
            uint8_t* p = Bytes(at);
            const uint8_t count = p[1];
            const uint32_t offset = Be32(p + 2);
            if (count == kEndlessLoop) {
                at -= offset;
            } else if (count != 0) {
                p[1] = uint8_t(count - 1);
                at -= offset;
            } else {
                p[1] = p[0];
            }
            seq->curLoc[track] = at + 6;
            seq->lastStatus[track] = 0;
            event->type = kSeqLoopEnd;
        } else if (type == kMetaLoopStart) {
            TrackByte(seq, track);
            TrackByte(seq, track);
            seq->lastStatus[track] = 0;
            event->type = kSeqLoopStart;
        } else if (type == kMetaTrackEnd) {
            seq->validTracks &= ~(1u << track);
            event->type = seq->validTracks ? kSeqTrackEnd : kSeqEnd;
        } else if (type == kMetaTempo) {
            event->type = kSeqTempo;
            event->msg.tempo.status = kMeta;
            event->msg.tempo.type = kMetaTempo;
            for (uint8_t& b : event->msg.tempo.bytes) b = TrackByte(seq, track);
            seq->lastStatus[track] = 0;
        }
    }

    if (!seq->validTracks && event->type != kSeqEnd) {  // stopped by a read outside the song
        event->type = kSeqEnd;
        event->ticks = 0;
        return;
    }
    event->ticks = int32_t(ticks);
    seq->lastTicksPlayed += ticks;
    seq->lastDeltaTicks = ticks;
    if (event->type != kSeqTrackEnd && event->type != kSeqEnd) seq->evtDeltaTicks[track] += __readVarLen(seq, track);
    seq->deltaFlag = 1;
}
