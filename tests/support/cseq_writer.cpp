/*
 * Turns lists of song items into a compressed sequence: sixteen big-endian track offsets and a
 * division word, then the tracks' stored bytes. TrackBytes first lays out a track's plain event
 * bytes and notes its loops. Compress then replaces repeats with back-references and reports where
 * each plain byte landed, and WriteCompressedSeq needs that map to fill in the loop-end records.
 * The positions of those records in the song stay in a file-wide list until the next call.
 */
#include "tests/support/cseq_writer.h"

#include <algorithm>
#include <stdexcept>

namespace zp2test {
namespace {

constexpr uint8_t kEscape = 0xFE;
constexpr size_t kMinRepeat = 5;  // a code takes 4 bytes
constexpr size_t kMaxRepeat = 255;
constexpr size_t kMaxBack = 0xFFFF;

std::vector<uint32_t> sLoopEnds;

// Writes seven bits per byte, highest group first, with bit 7 set on all but the last. 200 is 1 x
// 128 + 72 and becomes 81 48 in hex; 0 still gives one byte.
void VarLen(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = uint8_t(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n--) out.push_back(uint8_t(groups[n] | (n ? 0x80 : 0)));
}

// A track's plain bytes, with what the compressor must keep to: fixed bytes
// (loop-end records, written as they are and never repeated) and barriers no
// back-reference may run across.
struct Plain {
    std::vector<uint8_t> bytes;
    std::vector<bool> fixed;
    std::vector<bool> barrier;  // before this byte
    void Add(uint8_t b, bool isFixed = false) {
        bytes.push_back(b);
        fixed.push_back(isFixed);
        barrier.push_back(false);
    }
    // Asks for a barrier before a byte that does not exist yet; the add in TrackBytes puts it on
    // the next byte and clears the request.
    bool pendingBarrier = false;
};

struct LoopEndAt {
    size_t plainRecord;  // index of the record's first byte (after FF 2D)
    size_t plainResume;  // index the loop goes back to
};

Plain TrackBytes(const SeqTrack& track, bool runningStatus, std::vector<LoopEndAt>& loops) {
    Plain p;
    std::vector<size_t> starts;
    uint8_t status = 0;
    uint32_t now = 0;
    auto add = [&](uint8_t b, bool fixed = false) {
        p.Add(b, fixed);
        if (p.pendingBarrier) {
            p.barrier.back() = true;
            p.pendingBarrier = false;
        }
    };
    auto delta = [&](uint32_t tick) {
        if (tick < now) throw std::invalid_argument("song items out of tick order");
        std::vector<uint8_t> v;
        VarLen(v, tick - now);
        for (uint8_t b : v) add(b);
        now = tick;
    };
    for (const SeqItem& it : track.items) {
        delta(it.tick);
        switch (it.kind) {
            case SeqItem::kMidi:
                // Under running status, an event with the same status as the one before leaves the
                // byte out. The meta events below reset status to 0, so the next MIDI event writes
                // its own again.
                if (!(runningStatus && it.status == status)) add(it.status);
                status = it.status;
                add(it.data1);
                if ((it.status & 0xF0) == 0xC0 || (it.status & 0xF0) == 0xD0) break;
                add(it.data2);
                // A note-on carries its length as a variable-length number after the velocity.
                if ((it.status & 0xF0) == 0x90) {
                    std::vector<uint8_t> v;
                    VarLen(v, it.duration);
                    for (uint8_t b : v) add(b);
                }
                break;
            case SeqItem::kTempo:
                for (uint8_t b : {uint8_t(0xFF), uint8_t(0x51), uint8_t(it.tempo >> 16), uint8_t(it.tempo >> 8),
                                  uint8_t(it.tempo)})
                    add(b);
                status = 0;
                break;
            case SeqItem::kLoopStart:
                // The loop's number is its nesting depth: an inner loop gets 1, and a loop that
                // starts after both have ended gets 0 again.
                for (uint8_t b : {uint8_t(0xFF), uint8_t(0x2E), uint8_t(starts.size()), uint8_t(0xFF)}) add(b);
                starts.push_back(p.bytes.size());
                // The loop resumes at the next byte, so no back-reference may run across it:
                // inside one, it would have no stored position of its own to go back to.
                p.pendingBarrier = true;
                status = 0;
                break;
            case SeqItem::kLoopEnd: {
                if (starts.empty()) throw std::invalid_argument("loop end without a start");
                p.pendingBarrier = true;
                add(0xFF, true);
                add(0x2D, true);
                loops.push_back({p.bytes.size(), starts.back()});
                starts.pop_back();
                for (int i = 0; i < 6; ++i) add(0, true);  // count, count, offset: set once placed
                p.pendingBarrier = true;
                status = 0;
                break;
            }
            case SeqItem::kRaw:
                for (uint8_t b : it.raw) add(b);
                break;
        }
    }
    delta(track.endTick);
    add(0xFF);
    add(0x2F);
    return p;
}

// The stored bytes of a track and where each plain byte landed.
std::vector<uint8_t> Compress(const Plain& p, bool compress, std::vector<size_t>& placed) {
    std::vector<uint8_t> out;
    std::vector<bool> source;  // stored bytes a back-reference may repeat
    placed.assign(p.bytes.size() + 1, 0);
    size_t i = 0;
    while (i < p.bytes.size()) {
        placed[i] = out.size();
        if (compress && !p.fixed[i]) {
            // The longest run of stored bytes equal to the plain bytes from here,
            // up to the next barrier or fixed byte.
            size_t limit = 0;
            while (i + limit < p.bytes.size() && limit < kMaxRepeat && !p.fixed[i + limit] &&
                   (limit == 0 || !p.barrier[i + limit]))
                ++limit;
            size_t best = 0, bestFrom = 0;
            const size_t here = out.size();
            const size_t from0 = here > kMaxBack ? here - kMaxBack : 0;
            for (size_t s = from0; s < here; ++s) {
                if ((here - s) >> 8 == kEscape) continue;  // FE FE would read as an escape
                // Compares with the stored bytes as they stand, so an escaped FE counts as two
                // bytes here. The run must end before the current position, so a reference never
                // overlaps itself.
                size_t n = 0;
                while (n < limit && s + n < here && source[s + n] && out[s + n] == p.bytes[i + n]) ++n;
                // Sources are tried from far to near, so equal lengths go to the nearest one.
                if (n > best || (n == best && n > 0 && s > bestFrom)) {
                    best = n;
                    bestFrom = s;
                }
            }
            if (best >= kMinRepeat) {
                const size_t back = here - bestFrom;
                // The code is FE, the distance back in two bytes and the length: 6 bytes repeated
                // from 300 back become FE 01 2C 06. Its bytes are marked as no source, so no
                // reference points into another.
                for (uint8_t b : {kEscape, uint8_t(back >> 8), uint8_t(back), uint8_t(best)}) {
                    out.push_back(b);
                    source.push_back(false);
                }
                for (size_t k = 1; k < best; ++k) placed[i + k] = here;
                i += best;
                continue;
            }
        }
        const uint8_t b = p.bytes[i];
        out.push_back(b);
        // Fixed bytes are no source either: the loop-end records are filled in after compression,
        // and a reference to their zeros would then repeat other values.
        source.push_back(!p.fixed[i]);
        // A plain FE is doubled, as a single one opens a back-reference.
        if (b == kEscape && !p.fixed[i]) {
            out.push_back(kEscape);
            source.push_back(true);
        }
        ++i;
    }
    placed[p.bytes.size()] = out.size();
    return out;
}

void Be32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) out[at + size_t(k)] = uint8_t(v >> (24 - 8 * k));
}

}  // namespace

std::vector<uint8_t> WriteCompressedSeq(const std::vector<SeqTrack>& tracks, uint32_t division,
                                        SeqWriteOptions options) {
    std::vector<uint8_t> song(17 * 4, 0);
    Be32(song, 64, division);
    sLoopEnds.clear();
    for (const SeqTrack& track : tracks) {
        std::vector<LoopEndAt> loops;
        Plain plain = TrackBytes(track, options.runningStatus, loops);
        std::vector<size_t> placed;
        std::vector<uint8_t> stored = Compress(plain, options.compress, placed);
        const size_t base = song.size();
        for (const LoopEndAt& l : loops) {
            // Offsets count stored bytes, so they can only be set after compression. A record at
            // 50 that resumes at 10 gets 50 + 6 - 10 = 46.
            const size_t record = placed[l.plainRecord];
            const size_t resume = placed[l.plainResume];
            // The reader goes back by the offset, then on 6 bytes.
            const uint32_t offset = uint32_t(record + 6 - resume);
            // Loops were noted in item order, so the nth entry belongs to the track's nth loop
            // end. The index comes from the entry's address, which is why l must be a reference
            // into loops.
            const SeqItem* item = nullptr;
            size_t seen = 0;
            for (const SeqItem& it : track.items)
                if (it.kind == SeqItem::kLoopEnd && seen++ == size_t(&l - loops.data())) item = &it;
            stored[record] = stored[record + 1] = item->count;
            Be32(stored, record + 2, offset);
            sLoopEnds.push_back(uint32_t(base + record));
        }
        // The track number picks the header slot and must be 0 to 15, as slot 16 is the division
        // at byte 64. Slots of tracks not given stay 0.
        Be32(song, size_t(4 * track.number), uint32_t(base));
        song.insert(song.end(), stored.begin(), stored.end());
    }
    return song;
}

const std::vector<uint32_t>& LastLoopEndRecords() { return sLoopEnds; }

}  // namespace zp2test
