// Songs in the compressed sequence format, for tests: tracks of events at
// absolute ticks turned into the header, the tick deltas, running status
// (when asked), note-ons with their durations, 0xFE escaped, back-references
// to earlier bytes found greedily (when asked), and loop records. A loop end
// is read in place by the reader, which writes its count back, so no
// back-reference covers or repeats one, nor runs across a loop's start.
//
//   zp2test::SeqTrack t{0, {zp2test::SeqNote(0, 0x90, 60, 100, 96)}, 192};
//   std::vector<uint8_t> song = zp2test::WriteCompressedSeq({t}, 96, {.compress = true});
#pragma once

#include <cstdint>
#include <vector>

namespace zp2test {

struct SeqItem {
    enum Kind { kMidi, kTempo, kLoopStart, kLoopEnd, kRaw } kind = kMidi;
    uint32_t tick = 0;  // absolute
    uint8_t status = 0, data1 = 0, data2 = 0;
    uint32_t duration = 0;  // note-ons
    uint32_t tempo = 0;     // microseconds per quarter note
    uint8_t count = 0;      // loop end: initial and current count (0xFF for ever)
    std::vector<uint8_t> raw;  // kRaw: bytes after the delta, as they are
};

inline SeqItem SeqMidi(uint32_t tick, uint8_t status, uint8_t d1, uint8_t d2 = 0, uint32_t duration = 0) {
    SeqItem i;
    i.tick = tick;
    i.status = status;
    i.data1 = d1;
    i.data2 = d2;
    i.duration = duration;
    return i;
}
inline SeqItem SeqNote(uint32_t tick, uint8_t channel, uint8_t key, uint8_t velocity, uint32_t duration) {
    return SeqMidi(tick, uint8_t(0x90 | channel), key, velocity, duration);
}
inline SeqItem SeqTempo(uint32_t tick, uint32_t usPerQuarter) {
    SeqItem i;
    i.kind = SeqItem::kTempo;
    i.tick = tick;
    i.tempo = usPerQuarter;
    return i;
}
inline SeqItem SeqLoopStart(uint32_t tick) {
    SeqItem i;
    i.kind = SeqItem::kLoopStart;
    i.tick = tick;
    return i;
}
// Jumps back to just after the last loop start of its track.
inline SeqItem SeqLoopEnd(uint32_t tick, uint8_t count) {
    SeqItem i;
    i.kind = SeqItem::kLoopEnd;
    i.tick = tick;
    i.count = count;
    return i;
}
inline SeqItem SeqRaw(uint32_t tick, std::vector<uint8_t> bytes) {
    SeqItem i;
    i.kind = SeqItem::kRaw;
    i.tick = tick;
    i.raw = std::move(bytes);
    return i;
}

struct SeqTrack {
    int number = 0;  // 0..15
    std::vector<SeqItem> items;  // in tick order
    uint32_t endTick = 0;        // of the end-of-track event
};

struct SeqWriteOptions {
    bool runningStatus = false;
    bool compress = false;  // back-references
};

std::vector<uint8_t> WriteCompressedSeq(const std::vector<SeqTrack>& tracks, uint32_t division,
                                        SeqWriteOptions options = {});

// Where each loop end's record (its initial count) lies in the written song,
// per track in order: filled by the last WriteCompressedSeq call.
const std::vector<uint32_t>& LastLoopEndRecords();

}  // namespace zp2test
