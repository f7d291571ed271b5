// The compressed sequence reader against the test kit's writer: the events
// it gives equal the writer's input merged across tracks in time order, with
// loops played out as their counts say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "audiolib/seq_player.h"
#include "port/log/log.h"
#include "tests/support/audio_list.h"
#include "tests/support/cseq_writer.h"

namespace {

using zp2test::SeqItem;
using zp2test::SeqTrack;

// The common form in which expected and read events are compared. ticks is the distance from the
// previous event of the merged song, not from the previous one on the same track. A field that a
// type does not use is expected to be 0, so the defaulted equality can compare the whole struct.
struct Ev {
    int16_t type = 0;
    int32_t ticks = 0;
    uint8_t status = 0, d1 = 0, d2 = 0;
    uint32_t duration = 0;
    uint32_t tempo = 0;
    bool operator==(const Ev&) const = default;
};

// gtest prints the events of a failed comparison with this. The casts to int keep the uint8_t
// fields from coming out as characters.
std::ostream& operator<<(std::ostream& os, const Ev& e) {
    return os << "{type " << e.type << " ticks " << e.ticks << " status " << int(e.status) << " " << int(e.d1) << " "
              << int(e.d2) << " dur " << e.duration << " tempo " << e.tempo << "}";
}

// Takes a payload only for MIDI and tempo events. Loop and end events carry over type and ticks
// alone, so whatever the reader leaves in msg for them cannot make a comparison fail.
Ev FromReader(const SeqEvent& s) {
    Ev e;
    e.type = s.type;
    e.ticks = s.ticks;
    if (s.type == kSeqMidi) {
        e.status = s.msg.midi.status;
        e.d1 = s.msg.midi.byte1;
        e.d2 = s.msg.midi.byte2;
        e.duration = s.msg.midi.duration;
    } else if (s.type == kSeqTempo) {
        // EXPECT and not ASSERT: a fatal gtest assertion needs a function that returns void.
        EXPECT_EQ(s.msg.tempo.status, 0xFF);
        EXPECT_EQ(s.msg.tempo.type, 0x51);
        e.tempo = uint32_t(s.msg.tempo.bytes[0]) << 16 | uint32_t(s.msg.tempo.bytes[1]) << 8 | s.msg.tempo.bytes[2];
    }
    return e;
}

// at is the absolute tick with loops played out; ev.ticks stays 0 until Merge knows which event
// comes before.
struct Played {
    uint32_t at;
    Ev ev;
};

// A track as it plays: loops taken as their counts say, up to the tick limit.
std::vector<Played> PlayOut(const SeqTrack& t, uint32_t limit) {
    std::vector<Played> out;
    // What is left of the count of a loop end, by item index; the entries of other items go
    // unused. It is kept apart from it.count so that a loop that has run out can be armed again.
    std::vector<uint8_t> current(t.items.size());
    for (size_t i = 0; i < t.items.size(); ++i) current[i] = t.items[i].count;
    // Item indices of the open loop starts, innermost last. A jump back leaves the start on the
    // stack, and running through the loop end pops it.
    std::vector<size_t> starts;
    // Ticks added by the jumps so far, as the items keep their written ticks. A loop from 10 to 40
    // with count 2 adds 30 twice, so a note written at 50 plays at 110.
    uint32_t shift = 0;
    size_t i = 0;
    while (i < t.items.size()) {
        const SeqItem& it = t.items[i];
        const uint32_t at = it.tick + shift;
        // This is what stops a loop with count 0xFF, so such a loop must be longer than 0 ticks
        // and the limit below the highest uint32_t. A track cut here gives no end event either.
        if (at > limit) return out;
        Ev e;
        switch (it.kind) {
            case SeqItem::kMidi:
                e.type = kSeqMidi;
                e.status = it.status;
                e.d1 = it.data1;
                // Program change (0xC0) and channel pressure (0xD0) have a single data byte, so d2
                // stays 0.
                if ((it.status & 0xF0) != 0xC0 && (it.status & 0xF0) != 0xD0) e.d2 = it.data2;
                if ((it.status & 0xF0) == 0x90) e.duration = it.duration;
                break;
            case SeqItem::kTempo:
                e.type = kSeqTempo;
                e.tempo = it.tempo;
                break;
            case SeqItem::kLoopStart:
                e.type = kSeqLoopStart;
                starts.push_back(i);
                break;
            case SeqItem::kLoopEnd: e.type = kSeqLoopEnd; break;
            case SeqItem::kRaw: e.type = 0; break;  // an unknown meta event
        }
        out.push_back({at, e});
        if (it.kind == SeqItem::kLoopEnd) {
            // Needs a loop start earlier in the items: back() on an empty vector is undefined.
            const size_t start = starts.back();
            bool back = true;
            // 0xFF repeats without counting down: back stays true and the entry stays 0xFF.
            if (current[i] == 0xFF) {
            } else if (current[i] != 0) {
                // Count 2 goes 2, 1, 0: two jumps back, so the body plays three times.
                --current[i];
            } else {
                // Armed again for the next arrival, as when an outer loop comes back to an inner
                // one.
                current[i] = it.count;
                back = false;
                starts.pop_back();
            }
            if (back) {
                shift += it.tick - t.items[start].tick;
                // Resumes after the start, so the loop start event is given once on entering the
                // loop and not again on a jump back.
                i = start + 1;
                continue;
            }
        }
        ++i;
    }
    if (t.endTick + shift <= limit) {
        Ev e;
        e.type = kSeqTrackEnd;
        out.push_back({t.endTick + shift, e});
    }
    return out;
}

// Every track's events in one stream, stable by tick with the lower track first.
std::vector<Ev> Merge(std::vector<SeqTrack> tracks, uint32_t limit) {
    // The copy is sorted by number first because the stable sort below keeps the order it finds
    // for equal ticks; that is what puts the lower track first.
    std::sort(tracks.begin(), tracks.end(), [](const SeqTrack& a, const SeqTrack& b) { return a.number < b.number; });
    std::vector<Played> all;
    for (const SeqTrack& t : tracks) {
        std::vector<Played> p = PlayOut(t, limit);
        all.insert(all.end(), p.begin(), p.end());
    }
    std::stable_sort(all.begin(), all.end(), [](const Played& a, const Played& b) { return a.at < b.at; });
    std::vector<Ev> out;
    uint32_t last = 0;
    size_t ended = 0;
    for (Played& p : all) {
        // Ticks become relative only after the merge, since the previous event may belong to
        // another track. Two notes at 96 on two tracks give 96 and then 0.
        p.ev.ticks = int32_t(p.at - last);
        last = p.at;
        // The end of the last track stands for the end of the song. A track cut off by the limit
        // has no end event, so ended then stays below tracks.size() and no kSeqEnd appears.
        if (p.ev.type == kSeqTrackEnd && ++ended == tracks.size()) p.ev.type = kSeqEnd;
        out.push_back(p.ev);
    }
    return out;
}

// A song with one reader opened on it. arena stands first because the initializer of seq allocates
// from it. The song is a private copy: the reader writes loop counts into it, so two readers on
// one copy would disturb each other.
struct Song {
    zp2test::LowArena arena{1 << 20};
    CSeqState* seq = arena.New<CSeqState>();
    uint8_t* data = nullptr;
    explicit Song(const std::vector<uint8_t>& bytes) {
        data = static_cast<uint8_t*>(arena.Take(bytes.size()));
        std::memcpy(data, bytes.data(), bytes.size());
        std::memset(seq, 0xAB, sizeof *seq);  // stale bytes show what alCSeqNew leaves unset
        alCSeqNew(seq, data);
    }
    // Goes on from where the last call stopped, as the position lives in seq. The event is cleared
    // before each call so that nothing of an earlier one can pass for new.
    std::vector<Ev> Read(size_t n) {
        std::vector<Ev> out;
        for (size_t i = 0; i < n; ++i) {
            SeqEvent s{};
            alCSeqNextEvent(seq, &s);
            out.push_back(FromReader(s));
        }
        return out;
    }
};

// Builds the 68-byte header: 16 track offsets and the division, as 32-bit words with the highest
// byte first. Offsets count from the start of the song and 0 means no track, so a track right
// after the header has 68, stored as 00 00 00 44.
std::vector<uint8_t> Header(std::vector<uint32_t> offsets, uint32_t division) {
    std::vector<uint8_t> h(68, 0);
    // Padding to 16 before the push puts the division at index 16, bytes 64 to 67, however few
    // offsets came in.
    offsets.resize(16);
    offsets.push_back(division);
    for (size_t i = 0; i < 17; ++i)
        for (int k = 0; k < 4; ++k) h[4 * i + size_t(k)] = uint8_t(offsets[i] >> (24 - 8 * k));
    return h;
}

// Opening a song already reads the first delta of its tracks, so the record is checked before any
// event is asked for. Song filled it with 0xAB, so the zeros found here were written by alCSeqNew.
TEST(CSeqReader, ANewRecordStartsEveryTrackAtItsFirstDelta) {
    std::vector<SeqTrack> tracks = {{2, {zp2test::SeqNote(200, 0, 60, 100, 10)}, 300},
                                    {5, {zp2test::SeqNote(7, 1, 60, 100, 10)}, 300}};
    std::vector<uint8_t> bytes = zp2test::WriteCompressedSeq(tracks, 96);
    Song s(bytes);
    EXPECT_EQ(s.seq->base, zp2test::LowArena::Addr(s.data));
    // Bits 2 and 5: 0x04 + 0x20.
    EXPECT_EQ(s.seq->validTracks, 0x24u);
    EXPECT_EQ(s.seq->qnpt, 1.0f / 96.0f);
    EXPECT_EQ(s.seq->lastTicksPlayed, 0u);
    EXPECT_EQ(s.seq->lastDeltaTicks, 0u);
    EXPECT_EQ(s.seq->deltaFlag, 1u);
    EXPECT_EQ(s.seq->evtDeltaTicks[2], 200u);
    EXPECT_EQ(s.seq->evtDeltaTicks[5], 7u);
    EXPECT_EQ(s.seq->curLoc[0], 0u);
    // 200 is stored in 7-bit groups as 0x81 0x48 (1 * 128 + 72), and the bytes of track 2 come
    // first after the header.
    EXPECT_EQ(s.seq->curLoc[2], s.seq->base + 68 + 2);  // past the 2-byte delta
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(s.seq->lastStatus[i], 0);
        EXPECT_EQ(s.seq->curBUPtr[i], 0u);
    }
}

TEST(CSeqReader, EventsAreTheTracksMergedInTimeOrder) {
    using namespace zp2test;
    struct Case {
        const char* name;
        std::vector<SeqTrack> tracks;
        SeqWriteOptions options;
        size_t events;  // 0: all the song has
    };
    const std::vector<Case> cases = {
        {"two tracks 96 ticks away: track 0 first, then track 1 at 0",
         {{0, {SeqNote(96, 0, 60, 100, 48)}, 200}, {1, {SeqNote(96, 1, 64, 90, 48)}, 200}},
         {},
         0},
        {"running status",
         {{0, {SeqNote(0, 1, 0x3C, 100, 30), SeqNote(10, 1, 0x40, 80, 300), SeqMidi(20, 0x91, 0x40, 0)}, 40}},
         {.runningStatus = true},
         0},
        {"every kind of channel message",
         {{0,
           {SeqMidi(0, 0xC3, 7), SeqMidi(1, 0xD3, 50), SeqMidi(2, 0xB3, 7, 90), SeqMidi(3, 0xE3, 0x7F, 0x7F),
            SeqMidi(4, 0xA3, 60, 10), SeqMidi(5, 0x83, 60, 0), SeqNote(6, 3, 60, 0, 0)},
           10}},
         {.runningStatus = true},
         0},
        {"tempo bytes and durations that hold 0xFE",
         {{0, {SeqTempo(0, 0xFEFEFE), SeqNote(0x3F7E, 0, 0x7E, 0x7E, 0x3F7E)}, 0x10000}},
         {},
         0},
        {"loop 2/2: back twice, then through",
         {{0, {SeqNote(0, 0, 60, 100, 5), SeqLoopStart(10), SeqNote(20, 0, 62, 100, 5), SeqLoopEnd(40, 2),
               SeqNote(50, 0, 64, 100, 5)},
           60}},
         {},
         0},
        {"a loop for ever",
         {{0, {SeqLoopStart(0), SeqNote(5, 0, 60, 100, 5), SeqLoopEnd(30, 0xFF)}, 40},
          {1, {SeqNote(100, 1, 70, 100, 5)}, 110}},
         {},
         40},
        {"track 3 ends first (18), the last track ends the song (4)",
         {{0, {SeqNote(0, 0, 60, 100, 5)}, 20}, {3, {SeqNote(0, 3, 60, 100, 5)}, 10}},
         {},
         0},
        {"an unknown meta event gives type 0",
         {{0, {SeqNote(0, 0, 60, 100, 5), SeqRaw(10, {0xFF, 0x7F}), SeqNote(20, 0, 62, 100, 5)}, 30}},
         {},
         0},
    };
    for (const Case& c : cases) {
        // How the bytes are stored must not show in the events, so both forms are held against the
        // same list, which Merge makes from the items and not from the bytes.
        for (bool compress : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (compress ? " (compressed)" : ""));
            SeqWriteOptions options = c.options;
            options.compress = compress;
            Song s(WriteCompressedSeq(c.tracks, 96, options));
            std::vector<Ev> want = Merge(c.tracks, 2000);
            // An endless loop has no last event, so its row says how many to compare. It gives two
            // events per 30 ticks, so the 2000 ticks above hold well over 40 and resize only cuts.
            if (c.events) want.resize(c.events);
            EXPECT_EQ(s.Read(want.size()), want);
        }
    }
}

// Pins the bytes themselves, since a writer and a reader that shared a mistake would still agree.
// The second note is 10, 0x40, 80, 3: the byte after the delta is below 0x80, so it is data and
// 0x91 still holds. The 30 before FF 2F is the delta to the track end, 40 - 10.
TEST(CSeqReader, RunningStatusIsStoredAsTheFirstDataByte) {
    using namespace zp2test;
    std::vector<SeqTrack> t = {{0, {SeqNote(0, 1, 0x3C, 100, 30), SeqNote(10, 1, 0x40, 80, 3)}, 40}};
    std::vector<uint8_t> song = WriteCompressedSeq(t, 96, {.runningStatus = true});
    const std::vector<uint8_t> track(song.begin() + 68, song.end());
    EXPECT_EQ(track, (std::vector<uint8_t>{0, 0x91, 0x3C, 100, 30, 10, 0x40, 80, 3, 30, 0xFF, 0x2F}));
    Song s(song);
    std::vector<Ev> ev = s.Read(2);
    EXPECT_EQ(ev[1], (Ev{kSeqMidi, 10, 0x91, 0x40, 80, 3, 0}));
}

// The track is spelled out here, independent of the test kit's writer. The back-reference stands
// at 23 of the track and 23 - 0x10 is 7, where the first volume message begins with its delta.
TEST(CSeqReader, EscapesAndBackReferencesAsStored) {
    // FE FE is one 0xFE; FE 00 10 04 replays the 4 bytes 16 before the FE.
    std::vector<uint8_t> track = {
        0x00, 0xFF, 0x51, 0xFE, 0xFE, 0x01, 0x02,  // tempo 0xFE0102
        0x00, 0xB1, 0x07, 0x64,                    // at 7: volume 100
        0x00, 0xB1, 0x0A, 0x40,                    // pan
        0x00, 0xB1, 0x5B, 0x10,                    // effect mix
        0x20, 0xB1, 0x07, 0x50,                    // volume 80
        0xFE, 0x00, 0x10, 0x04,                    // at 23: the bytes at 7
        0x00, 0xFF, 0x2F,
    };
    std::vector<uint8_t> song = Header({68}, 96);
    song.insert(song.end(), track.begin(), track.end());
    Song s(song);
    // The replayed message has delta 0, from the replayed bytes, and not the 0x20 of the message
    // before it. The last entry is kSeqEnd and not a track end, as the song has one track.
    const std::vector<Ev> want = {
        {kSeqTempo, 0, 0, 0, 0, 0, 0xFE0102}, {kSeqMidi, 0, 0xB1, 7, 100, 0, 0}, {kSeqMidi, 0, 0xB1, 10, 64, 0, 0},
        {kSeqMidi, 0, 0xB1, 91, 16, 0, 0},    {kSeqMidi, 32, 0xB1, 7, 80, 0, 0}, {kSeqMidi, 0, 0xB1, 7, 100, 0, 0},
        {kSeqEnd, 0, 0, 0, 0, 0, 0},
    };
    EXPECT_EQ(s.Read(want.size()), want);
    EXPECT_EQ(s.seq->validTracks, 0u);
}

// The reader keeps the running count of a loop in the song itself, so a song has to lie in
// writable memory and its bytes change while it plays.
TEST(CSeqReader, ALoopEndWritesItsCountBackIntoTheSong) {
    using namespace zp2test;
    std::vector<SeqTrack> t = {
        {0, {SeqLoopStart(0), SeqNote(10, 0, 60, 100, 5), SeqLoopEnd(20, 2)}, 30},
        {1, {SeqLoopStart(0), SeqNote(10, 1, 60, 100, 5), SeqLoopEnd(20, 0xFF)}, 30},
    };
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        std::vector<uint8_t> bytes = WriteCompressedSeq(t, 96, {.compress = compress});
        // LastLoopEndRecords tells of the latest WriteCompressedSeq, so it is read before another
        // song is written. The values are offsets into the song: the count at +0, the running
        // count at +1.
        const uint32_t counted = LastLoopEndRecords()[0];
        const uint32_t endless = LastLoopEndRecords()[1];
        Song s(bytes);
        std::vector<uint8_t> currents;
        // Track 0 meets its loop end at 20, 40 and 60: the running count goes from 2 to 1, from 1
        // to 0, and then back to 2 as the track runs through. Its end comes at 70, in the fourth
        // pass, where only track 1 still loops.
        for (int pass = 0; pass < 4; ++pass) {
            // Per pass: both loop starts the first time, then both notes and both loop ends.
            for (int k = 0; k < (pass == 0 ? 6 : 4); ++k) s.Read(1);
            currents.push_back(s.data[counted + 1]);
            EXPECT_EQ(s.data[counted], 2);
            EXPECT_EQ(s.data[endless + 1], 0xFF);
        }
        EXPECT_EQ(currents, (std::vector<uint8_t>{1, 0, 2, 2}));  // re-armed, and track 0 has ended
    }
}

// Songs of random messages and repeated phrases: the same events compressed
// and plain, and the compression really repeats bytes.
TEST(CSeqReader, RandomSongsGiveTheSameEventsCompressedAndPlain) {
    using namespace zp2test;
    // The seed fixes the song, so a failure can be repeated from the number in the trace.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
        std::vector<SeqTrack> tracks;
        const uint32_t count = 1 + pick(4);
        for (uint32_t n = 0; n < count; ++n) {
            SeqTrack t;
            // Distinct track numbers with gaps between them: 0, 5, 10, 15 for the at most four
            // tracks.
            t.number = int(n * 5 % 16);
            uint32_t tick = 0;
            // Six messages at tick 0, which get their ticks when a repeat is placed. Repeating one
            // phrase gives the compressor earlier bytes to refer to.
            std::vector<SeqItem> phrase;
            for (int i = 0; i < 6; ++i) {
                const uint8_t ch = uint8_t(pick(16));
                switch (pick(8)) {
                    case 0: phrase.push_back(SeqMidi(0, uint8_t(0xC0 | ch), uint8_t(pick(128)))); break;
                    case 1: phrase.push_back(SeqMidi(0, uint8_t(0xD0 | ch), uint8_t(pick(128)))); break;
                    case 2: phrase.push_back(SeqMidi(0, uint8_t(0xB0 | ch), uint8_t(pick(128)), uint8_t(pick(128)))); break;
                    case 3: phrase.push_back(SeqMidi(0, uint8_t(0xE0 | ch), uint8_t(pick(128)), uint8_t(pick(128)))); break;
                    // About half the tempos get a low byte of 0xFE or 0xFF, as a 0xFE in the data
                    // has to be escaped.
                    case 4: phrase.push_back(SeqTempo(0, pick(1u << 24) | (pick(2) ? 0xFE : 0))); break;
                    default:
                        phrase.push_back(SeqNote(0, ch, uint8_t(pick(128)), uint8_t(1 + pick(127)), pick(20000)));
                }
            }
            const bool loop = pick(3) == 0;
            const int repeats = 3 + int(pick(6));
            for (int r = 0; r < repeats; ++r) {
                // Only the second repeat is looped. There are at least three, so messages stand
                // both before and after the loop.
                if (loop && r == 1) t.items.push_back(SeqLoopStart(tick));
                for (SeqItem it : phrase) {
                    // About two deltas in three are 7, so that longer runs of bytes match between
                    // repeats; the others, up to 299, vary them.
                    tick += pick(3) ? 7 : pick(300);
                    it.tick = tick;
                    t.items.push_back(it);
                }
                // Counts are 0 to 2 and not 0xFF: the expected list below is made with no
                // effective tick limit and would not end on an endless loop.
                if (loop && r == 1) t.items.push_back(SeqLoopEnd(tick += 3, uint8_t(pick(3))));
            }
            t.endTick = tick + pick(50);
            tracks.push_back(t);
        }
        const bool rs = pick(2);
        std::vector<uint8_t> plain = WriteCompressedSeq(tracks, 120, {.runningStatus = rs});
        std::vector<uint8_t> packed = WriteCompressedSeq(tracks, 120, {.runningStatus = rs, .compress = true});
        EXPECT_LT(packed.size(), plain.size());
        std::vector<Ev> want = Merge(tracks, 0xFFFFFFFF);
        Song a(plain), b(packed);
        // Both are held against want and not against each other, so an error common to the two
        // still shows.
        EXPECT_EQ(a.Read(want.size()), want);
        EXPECT_EQ(b.Read(want.size()), want);
    }
}

// After a meta event a data byte has no status to repeat: it reads as status 0.
TEST(CSeqReader, AMetaEventEndsRunningStatus) {
    struct Case {
        const char* name;
        std::vector<uint8_t> meta;
        int16_t type;
    };
    // The loop end has count 0, so the reader runs through it and its offset of 0 is not followed.
    for (const Case& c : {Case{"tempo", {0x00, 0xFF, 0x51, 0x07, 0xA1, 0x20}, kSeqTempo},
                          Case{"loop start", {0x00, 0xFF, 0x2E, 0x00, 0xFF}, kSeqLoopStart},
                          Case{"loop end", {0x00, 0xFF, 0x2D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, kSeqLoopEnd}}) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> song = Header({68}, 96);
        // A full note comes first, so that there is a status 0x91 for the meta event to end.
        for (uint8_t b : {0x00, 0x91, 0x3C, 0x64, 0x00}) song.push_back(b);
        song.insert(song.end(), c.meta.begin(), c.meta.end());
        // Delta 0, then 0x40 0x50 with no status. Status 0 has no duration, so the next 00 is the
        // delta of FF 2F. Were 0x91 still in force, that 00 would be taken as the duration and FF
        // as the start of a delta.
        for (uint8_t b : {0x00, 0x40, 0x50, 0x00, 0xFF, 0x2F}) song.push_back(b);
        Song s(song);
        const std::vector<Ev> ev = s.Read(4);
        EXPECT_EQ(ev[0], (Ev{kSeqMidi, 0, 0x91, 0x3C, 0x64, 0, 0}));
        EXPECT_EQ(ev[1].type, c.type);
        EXPECT_EQ(ev[2], (Ev{kSeqMidi, 0, 0x00, 0x40, 0x50, 0, 0}));
        EXPECT_EQ(ev[3].type, kSeqEnd);
    }
}

// A song in its buffer with readable bait on both sides: notes that would
// show as events if the reader strayed out of the buffer.
struct BufferedSong {
    static constexpr size_t kBait = 512;
    // One span for all, so that every song has a buffer of its own (the
    // reader tells of each buffer once).
    static zp2test::LowArena& Arena() {
        static zp2test::LowArena arena{1 << 20};
        return arena;
    }
    CSeqState* seq = Arena().New<CSeqState>();
    // Points past the front bait, so the positions of the pieces count from the start of the song.
    uint8_t* buffer = static_cast<uint8_t*>(Arena().Take(kBait + kSeqSongBytes + kBait)) + kBait;
    std::string log;
    explicit BufferedSong(const std::vector<std::pair<size_t, std::vector<uint8_t>>>& pieces) {
        for (size_t i = 0; i < kBait; i += 4) {
            const uint8_t note[4] = {0x90, 0x3C, 0x64, 0x00};  // with a zero delta first
            std::memcpy(buffer - kBait + i, note, 4);
            std::memcpy(buffer + kSeqSongBytes + i, note, 4);
        }
        std::memset(buffer, 0, kSeqSongBytes);
        for (const auto& [at, bytes] : pieces)
            if (!bytes.empty()) std::memcpy(buffer + at, bytes.data(), bytes.size());
        // The sink goes in before alCSeqNew, which already reads the first deltas and so may
        // already report. log travels as the user pointer because a lambda passed as a plain
        // function pointer cannot capture it.
        Zp2SetLogSink([](const char* t, size_t n, void* u) { static_cast<std::string*>(u)->append(t, n); }, &log);
        alCSeqNew(seq, buffer);
    }
    // The sink points at log, so it is taken out before log is destroyed. This also takes out a
    // sink set by another object, so only one of these may be alive at a time.
    ~BufferedSong() { Zp2SetLogSink(nullptr, nullptr); }
    // A copy would have a log of its own while the sink still wrote to the first one.
    BufferedSong(const BufferedSong&) = delete;
    BufferedSong& operator=(const BufferedSong&) = delete;
    std::vector<Ev> Read(size_t n) {
        std::vector<Ev> out;
        for (size_t i = 0; i < n; ++i) {
            SeqEvent e{};
            alCSeqNextEvent(seq, &e);
            out.push_back(FromReader(e));
        }
        return out;
    }
};

// Every read stays in the song buffer: a song that would read outside it
// stops there, as an end of sequence, with one line in the log.
TEST(CSeqReader, ASongThatReadsOutsideItsBufferStops) {
    constexpr uint32_t kEnd = kSeqSongBytes;
    const Ev end{kSeqEnd, 0, 0, 0, 0, 0, 0};
    const Ev note{kSeqMidi, 0, 0x90, 0x3C, 0x64, 5, 0};
    struct Case {
        const char* what;
        uint32_t track;  // where the only track starts
        std::vector<uint8_t> bytes;
        std::vector<Ev> want;  // then only ends
        bool stops;
        uint32_t next = 0;  // a good track after it, when not 0
    };
    // Most tracks lie against the end, so that the first missing byte is the first one outside. 80
    // 80 at kEnd - 2 has the continuation bit in both bytes, so the delta asks for a third. The
    // reference at 69 goes back 0x100, to -187. The repeat at kEnd - 4 goes back 5, to kEnd - 9,
    // and asks for 16 bytes where 9 are left.
    const Case cases[] = {
        {"a track that starts past the end", kEnd, {}, {}, true},
        {"a track whose first delta runs off the end", kEnd - 2, {0x80, 0x80}, {}, true},
        {"a bad track before a good one", kEnd - 2, {0x80, 0x80}, {}, true, 68},
        {"a back-reference to before the song", 68, {0x00, 0xFE, 0x01, 0x00, 0x04}, {}, true},
        {"a note whose duration lies past the end", kEnd - 4, {0x00, 0x90, 0x3C, 0x64}, {}, true},
        {"a loop end cut by the end", kEnd - 5, {0x00, 0xFF, 0x2D, 0x05, 0x05}, {}, true},
        {"a loop end that jumps to before the song", 68, {0x00, 0xFF, 0x2D, 0x05, 0x05, 0x00, 0x01, 0x00, 0x00},
         {{kSeqLoopEnd, 0, 0, 0, 0, 0, 0}}, true},
        {"a back-reference code cut by the end", kEnd - 3, {0x00, 0xFE, 0x00}, {}, true},
        // Replays the whole track, code included, then runs on past the end.
        {"a repeat that runs past the end", kEnd - 9, {0x00, 0x90, 0x3C, 0x64, 0x05, 0xFE, 0x00, 0x05, 0x10},
         {note, note}, true},
        {"a song that fills its buffer exactly", kEnd - 8, {0x00, 0x90, 0x3C, 0x64, 0x05, 0x00, 0xFF, 0x2F}, {note},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<size_t, std::vector<uint8_t>>> pieces = {
            {0, Header({c.track, c.next}, 96)}, {std::min(c.track, kEnd), c.bytes}};
        // The bad track stops the whole song: the note of this good one is not expected in want.
        if (c.next) pieces.push_back({c.next, {0x00, 0x90, 0x3C, 0x64, 0x05, 0x00, 0xFF, 0x2F}});
        BufferedSong s(pieces);
        std::vector<Ev> want = c.want;
        // Reading goes on after the end, which must be answered with kSeqEnd and 0 ticks each
        // time.
        want.insert(want.end(), 3, end);
        EXPECT_EQ(s.Read(want.size()), want);
        EXPECT_EQ(s.seq->validTracks, 0u);
        // The text is matched in full with its newline, so a second report for the same song would
        // fail too.
        const std::string line = "[zp2] audio: the song at " + [&] {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", zp2test::LowArena::Addr(s.buffer));
            return std::string(hex);
        }() + " reads outside its 14336 bytes; it stops\n";
        EXPECT_EQ(s.log, c.stops ? line : "");
        // A second song in the same buffer is told about no more.
        alCSeqNew(s.seq, s.buffer);
        // Eight reads go past the last event of the longest row, so a song that stops has met its
        // stop again before the log is compared.
        s.Read(8);
        EXPECT_EQ(s.log, c.stops ? line : "");
    }
}

}  // namespace
