// A synthesizer built as the game builds it, in memory below 2 GB, with a
// recording filter to put in place of a voice's control filter or of the
// output filter. For fixed-layout tests: routines stored in records must be
// code addresses below 4 GB.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "audiolib/synth.h"
#include "port/ultra/devices.h"
#include "tests/support/audio_bank.h"
#include "tests/support/audio_list.h"

namespace zp2test {

inline uint32_t W(const void* p) { return AudioWord(p); }

struct SynthRig {
    LowArena arena{4u << 20};
    SynthHeap* heap = arena.New<SynthHeap>();
    SynthConfig* config = arena.New<SynthConfig>();
    SynthGlobals* globals = arena.New<SynthGlobals>();
    Synth* synth = &globals->drvr;

    // fxTable: the effect parameter table (in memory below 4 GB), or none.
    explicit SynthRig(int32_t voices = 4, int32_t updates = 64, uint8_t fxType = 0, int32_t heapBytes = 64 << 10,
                      const int32_t* fxTable = nullptr) {
        // Stale bytes, so whatever alSynNew leaves unset shows.
        void* block = arena.Take(size_t(heapBytes));
        std::memset(block, 0xAB, size_t(heapBytes));
        std::memset(globals, 0xAB, sizeof *globals);
        func_8007DAD8(W(heap), W(block), heapBytes);
        config->maxVVoices = voices;
        config->maxPVoices = voices;
        config->maxUpdates = updates;
        config->fxBuses = 1;
        config->dmaNew = TestDmaNew();
        config->heap = W(heap);
        config->outputRate = 22050;
        config->fxType = fxType;
        config->params = fxTable ? W(fxTable) : 0;
        alClose();
        alInit(globals, config);
    }
    ~SynthRig() {
        alClose();
        Zp2AudioListEnd(nullptr);
    }
    SynthRig(const SynthRig&) = delete;
    SynthRig& operator=(const SynthRig&) = delete;

    // Walks a voice list from its head.
    static std::vector<PhysicalVoice*> List(const ListLink& head) {
        std::vector<PhysicalVoice*> out;
        for (uint32_t at = head.next; at; at = AudioPtr<ListLink>(at)->next) out.push_back(AudioPtr<PhysicalVoice>(at));
        return out;
    }
    std::vector<PhysicalVoice*> Free() const { return List(synth->freeVoices); }
    std::vector<PhysicalVoice*> Allocated() const { return List(synth->allocVoices); }
    std::vector<PhysicalVoice*> Released() const { return List(synth->releasedVoices); }
    int FreeUpdates() const {
        int n = 0;
        for (uint32_t at = synth->updates; at; at = AudioPtr<UpdateRecord>(at)->next) ++n;
        return n;
    }
};

// A filter that records what it is given: every parameter call (with a copy
// of the update record of an add-update) and every pull.
struct Recorded {
    int32_t code;
    uint32_t value;
    UpdateRecord update;  // when code is add-update
};
struct Pulled {
    int32_t count;
    int32_t sampleOffset;
    uint32_t output;  // the output address last set
    int16_t out;
    bool afterSegment;
    const AudioCommand* at;
};
struct RecordingFilter {
    FilterHeader header;
    uint32_t output;
    std::vector<Recorded>* params;
    std::vector<Pulled>* pulls;
};

inline int32_t RecordParam(void* filter, int32_t code, uint32_t value) {
    auto* f = static_cast<RecordingFilter*>(filter);
    Recorded r{code, value, {}};
    if (code == kFilterAddUpdate) r.update = *AudioPtr<UpdateRecord>(value);
    if (code == kFilterSetOutput) f->output = value;
    f->params->push_back(r);
    return 0;
}

// Writes one command of its own per pull (0xEE, the count; the offset).
inline AudioCommand* RecordPull(void* filter, int16_t* out, int32_t count, int32_t offset, AudioCommand* list) {
    auto* f = static_cast<RecordingFilter*>(filter);
    f->pulls->push_back({count, offset, f->output, *out, (list[-1].w0 >> 24) == kAudioSegment, list});
    return Zp2AudioPut(list, 0xEE000000u | uint32_t(count), uint32_t(offset));
}

struct FilterSpy {
    std::vector<Recorded> params;
    std::vector<Pulled> pulls;
    RecordingFilter* filter;
    explicit FilterSpy(LowArena& arena) : filter(arena.New<RecordingFilter>()) {
        alFilterNew(&filter->header, RecordPull, RecordParam, 99);
        filter->params = &params;
        filter->pulls = &pulls;
    }
    uint32_t Word() const { return W(filter); }
    std::vector<UpdateRecord> Updates() const {
        std::vector<UpdateRecord> out;
        for (const Recorded& r : params)
            if (r.code == kFilterAddUpdate) out.push_back(r.update);
        return out;
    }
};

}  // namespace zp2test
