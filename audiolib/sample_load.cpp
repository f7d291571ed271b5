// The first filter of every voice: it brings the voice's samples into the
// data memory, decoding whole 9-byte ADPCM frames or loading big-endian
// 16-bit samples, across loop points and past the end of the sound.
#include <algorithm>
#include <unordered_set>

#include "audiolib/filter_commands.h"
#include "port/log/log.h"
#include "port/pcmusic/pcmusic.h"

using namespace zp2audio;

namespace {

constexpr int32_t kFrameBytes = 9;  // 16 samples

WaveTable* Table(const LoadFilter* f) { return AudioPtr<WaveTable>(f->waveTable); }

uint32_t SampleRead(const LoadFilter* f, uint32_t address, int32_t bytes) {
    return Zp2AudioCall<AudioSampleRead>(f->sampleRead, address, bytes, f->sampleReadState);
}

// A loop that does not end after its start never lets the pull finish (or
// makes it count backwards): such a table plays through without it.
std::unordered_set<uint32_t> sToldBadLoop;
bool LoopUsable(uint32_t waveTable, uint32_t start, uint32_t end) {
    if (end > start) return true;
    if (sToldBadLoop.insert(waveTable).second)
        zp2_log("[zp2] audio: wave table 0x%08X loops from sample %u to %u; it plays without the loop\n", waveTable,
                start, end);
    return false;
}

// The table's loop, or none (0, 0, 0); both loop records start with start,
// end and count.
bool TakeLoop(LoadFilter* f, uint32_t loopRecord) {
    f->loopStart = f->loopEnd = 0;
    f->loopCount = 0;
    const auto* loop = AudioPtr<RawLoop>(loopRecord);
    if (!loop || !LoopUsable(f->waveTable, loop->start, loop->end)) return false;
    f->loopStart = loop->start;
    f->loopEnd = loop->end;
    f->loopCount = loop->count;
    return true;
}

// Decodes t samples (bytes of frames from the read address) to dest, after
// the 16 history samples the decoder writes first.
AudioCommand* DecodeChunk(AudioCommand* list, LoadFilter* f, int32_t t, int64_t bytes, int32_t dest, int32_t flags) {
    int32_t input = 0;
    if (bytes > 0) {
        uint32_t address = SampleRead(f, f->readAddress, int32_t(bytes));
        int32_t a = int32_t(address & 7);
        list = SetBuffer(list, 0, 0, int32_t((bytes + a + 8) & ~int64_t(7)));
        list = LoadBuffer(list, address & ~7u);
        input = a;
    }
    if (flags & kAudioLoop) list = Zp2AudioPut(list, Op(kAudioSetLoop), f->loopState);
    list = SetBuffer(list, input, dest, 2 * (t & 0x7FFF));
    list = Zp2AudioPut(list, Op(kAudioDecodeAdpcm, uint32_t(flags)), f->adpcmState);
    f->first = 0;
    return list;
}

// Raw samples live in the PC effects pool (read in place) or in the ROM.
uint32_t RawAddress(const LoadFilter* f, uint32_t address, int32_t bytes) {
    return zp2_pcsfx_has(address) ? address : SampleRead(f, address, bytes);
}

// Loads bytes of raw samples to the data memory at dest from the 8-byte word
// the address lies in: the first sample lands address & 7 bytes past dest.
AudioCommand* LoadRaw(AudioCommand* list, int32_t dest, uint32_t address, int32_t bytes) {
    int32_t a = int32_t(address & 7);
    list = SetBuffer(list, dest, 0, (bytes + a + 8) & ~7);
    return LoadSwapped16(list, address & ~7u);
}

// No table, or an ADPCM one without its book: the voice plays silence.
std::unordered_set<uint32_t> sToldNoBook;
bool Playable(uint32_t waveTable) {
    const auto* w = AudioPtr<WaveTable>(waveTable);
    if (!w) return false;
    if (w->type != kWaveAdpcm || w->book) return true;
    if (sToldNoBook.insert(waveTable).second)
        zp2_log("[zp2] audio: wave table 0x%08X is ADPCM without a codebook; it plays as silence\n", waveTable);
    return false;
}

void SetSilent(LoadFilter* f) {
    f->samplePos = 0;
    f->readAddress = 0;
    f->loopStart = f->loopEnd = 0;
    f->loopCount = 0;
    f->codebookBytes = 0;
}

}  // namespace

void alLoadNew(LoadFilter* filter, uint32_t dmaNew, SynthHeap* heap) {
    alFilterNew(&filter->header, alAdpcmPull, alLoadParam, kFilterLoad);
    filter->adpcmState = AudioWord(alHeapDBAlloc(nullptr, 0, heap, 1, 32));
    filter->loopState = AudioWord(alHeapDBAlloc(nullptr, 0, heap, 1, 32));
    filter->sampleRead = Zp2AudioCall<AudioDmaNew>(dmaNew, AudioWord(&filter->sampleReadState));
    filter->usedInFrame = 0;
    filter->first = 1;
    filter->readAddress = 0;
    // A stop can reach a voice that never started; it must not follow stale bytes.
    filter->waveTable = 0;
}

int32_t alLoadParam(void* filter, int32_t code, uint32_t value) {
    auto* f = static_cast<LoadFilter*>(filter);
    if (code == kFilterReset) {
        f->first = 1;
        f->samplePos = 0;
        f->usedInFrame = 0;
        if (WaveTable* w = Table(f)) {
            f->readAddress = w->base;
            if ((w->type == kWaveAdpcm || w->type == kWaveRaw16) && w->loop) {
                const auto* loop = AudioPtr<RawLoop>(w->loop);
                f->loopCount = LoopUsable(f->waveTable, loop->start, loop->end) ? loop->count : 0;
            }
        }
    } else if (code == kFilterSetWaveTable) {
        f->waveTable = Playable(value) ? value : 0;
        WaveTable* w = Table(f);
        if (!w) {
            SetSilent(f);
            return 0;
        }
        f->samplePos = 0;
        f->readAddress = w->base;
        if (w->type == kWaveRaw16) {
            f->header.pull = AudioRoutineWord(alRaw16Pull);
            TakeLoop(f, w->loop);
        } else if (w->type == kWaveAdpcm) {
            f->header.pull = AudioRoutineWord(alAdpcmPull);
            w->length = kFrameBytes * (w->length / kFrameBytes);
            const auto* book = AudioPtr<AdpcmBook>(w->book);
            // Negative counts mean none, as the bank converter reads them.
            const int64_t entries = int64_t(std::max(book->order, 0)) * std::max(book->predictors, 0);
            f->codebookBytes = entries > INT32_MAX / 16 ? INT32_MAX : int32_t(16 * entries);
            if (TakeLoop(f, w->loop)) alCopy(AudioPtr<AdpcmLoop>(w->loop)->state, AudioPtr(f->loopState), 32);
        }
    }
    return 0;
}

AudioCommand* alAdpcmPull(void* filter, int16_t* out, int32_t count, int32_t, AudioCommand* list) {
    auto* f = static_cast<LoadFilter*>(filter);
    if (count == 0) return list;
    WaveTable* w = Table(f);
    if (!w) return ClearBuffer(list, *out, 2 * count);
    list = LoadCodebook(list, f->codebookBytes, w->book + uint32_t(sizeof(AdpcmBook)));

    const bool looping = int64_t(f->samplePos) + count > int64_t(f->loopEnd) && f->loopCount != 0;
    int32_t n = looping ? int32_t(f->loopEnd) - f->samplePos : count;
    const int32_t u = f->usedInFrame;
    const int32_t left = u ? 16 - u : 0;
    int32_t t = std::max(n - left, 0);
    int32_t frames = (t + 15) >> 4;
    const int32_t bytes = kFrameBytes * frames;

    if (!looping) {
        n = 16 * frames;
        // In 64 bits: a voice held past its end keeps moving its read address on.
        const int64_t end = int64_t(w->base) + w->length;
        const int64_t over = std::max<int64_t>(int64_t(f->readAddress) + bytes - end, 0);
        const int32_t zeros = int32_t(std::min<int64_t>(over / kFrameBytes * 16, n + left));
        // Decoded whenever a sample before the end is still to be handed out,
        // among them those left in the frame already decoded.
        const bool decoded = left + n - zeros > 0;
        if (decoded) {
            list = DecodeChunk(list, f, n - zeros, bytes - over, *out, f->first);
            *out = int16_t(*out + (u ? 2 * u : 32));
            f->usedInFrame = (u + count) & 15;
            f->samplePos += count;
        } else {
            f->usedInFrame = 0;
        }
        f->readAddress += uint32_t(bytes);
        if (zeros) {
            // What lies past the end of the table plays as silence.
            f->usedInFrame = 0;
            list = ClearBuffer(list, *out + (decoded ? 2 * (left + n - zeros) : 0), 2 * zeros);
        }
        return list;
    }

    list = DecodeChunk(list, f, t, bytes, *out, f->first);
    *out = int16_t(*out + (u ? 2 * u : 32));
    const int32_t start = int32_t(f->loopStart & 15);
    f->readAddress = w->base + uint32_t(kFrameBytes) * ((f->loopStart >> 4) + 1);
    f->samplePos = int32_t(f->loopStart);
    int32_t end = *out;
    while (count > n) {
        count -= n;
        end += 2 * n;
        // Each piece is decoded from the loop state at the first 32-byte edge
        // past the samples placed so far, then moved down to follow them. (An
        // edge reckoned from the last piece's start and size, rounded down,
        // can fall on that piece's final samples.)
        const int32_t op = (end + 31) & ~31;
        if (f->loopCount != -1 && f->loopCount != 0) --f->loopCount;
        n = std::min<int32_t>(count, int32_t(f->loopEnd - f->loopStart));
        t = std::max(n - 16 + start, 0);
        frames = (t + 15) >> 4;
        list = DecodeChunk(list, f, t, kFrameBytes * frames, op, (f->first & ~kAudioLoop) | kAudioLoop);
        list = MoveData(list, op + 2 * start, end, 2 * n);
    }
    f->usedInFrame = (count + start) & 15;
    f->samplePos += count;
    f->readAddress += uint32_t(kFrameBytes * frames);
    return list;
}

AudioCommand* alRaw16Pull(void* filter, int16_t* out, int32_t count, int32_t, AudioCommand* list) {
    auto* f = static_cast<LoadFilter*>(filter);
    if (count == 0) return list;
    WaveTable* w = Table(f);
    if (!w) return ClearBuffer(list, *out, 2 * count);
    const bool looping = int64_t(f->samplePos) + count > int64_t(f->loopEnd) && f->loopCount != 0;

    if (!looping) {
        const int64_t bytes = 2 * int64_t(count);
        const int64_t end = int64_t(w->base) + w->length;
        const int64_t over = std::max<int64_t>(std::min<int64_t>(int64_t(f->readAddress) + bytes - end, bytes), 0);
        if (over < bytes) {
            const int32_t have = int32_t(bytes - over);
            const uint32_t address = RawAddress(f, f->readAddress, have);
            list = LoadRaw(list, *out, address, have);
            *out = int16_t(*out + int32_t(address & 7));
            f->samplePos += count;
        }
        f->readAddress += uint32_t(bytes);
        if (over) list = ClearBuffer(list, *out + int32_t(std::max<int64_t>(bytes - over, 0)), int32_t(over));
        return list;
    }

    int32_t n = int32_t(f->loopEnd) - f->samplePos;
    if (n >= 1) {
        const uint32_t address = RawAddress(f, f->readAddress, 2 * n);
        list = LoadRaw(list, *out, address, 2 * n);
        *out = int16_t(*out + int32_t(address & 7));
    }
    f->readAddress = w->base + 2 * f->loopStart;
    f->samplePos = int32_t(f->loopStart);
    int32_t op = *out;
    while (count > n) {
        if (f->loopCount != -1 && f->loopCount != 0) --f->loopCount;
        count -= n;
        op += 2 * n;
        n = std::min<int32_t>(count, int32_t(f->loopEnd - f->loopStart));
        // Loaded from the loop start itself, straight after the piece before:
        // from the word below, the bytes ahead of it would land on that
        // piece's end.
        const uint32_t address = RawAddress(f, f->readAddress, 2 * n);
        list = SetBuffer(list, op, 0, 2 * n);
        list = LoadSwapped16(list, address);
    }
    f->samplePos = int32_t(f->loopStart) + count;
    f->readAddress = w->base + 2 * (f->loopStart + uint32_t(count));
    return list;
}
