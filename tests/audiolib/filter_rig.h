// The voice filters on their own, with the executor in the loop: a load
// filter, resampler and envelope mixer built in one physical voice as
// alSynNew builds them, a heap for their states, and the lists their pulls
// write run through zp2_audio_run_task. For fixed-layout tests.
#pragma once

#include <cstdint>
#include <vector>

#include "audiolib/synth.h"
#include "port/ultra/devices.h"
#include "tests/support/audio_bank.h"
#include "tests/support/audio_list.h"

namespace zp2test {

struct FilterRig {
    LowArena arena{16u << 20};
    AudioBank bank{arena};
    SynthHeap* heap = arena.New<SynthHeap>();
    PhysicalVoice* pv = arena.New<PhysicalVoice>();
    LoadFilter* load = &pv->decoder;
    Resampler* resampler = &pv->resampler;
    EnvMixer* mixer = &pv->envmixer;
    AudioCommand* list = arena.New<AudioCommand>(kListRoom);
    std::vector<AudioCommand> last;  // what the last pull wrote
    static constexpr size_t kListRoom = 16384;

    explicit FilterRig(int misalign = -1) {
        void* block = arena.Take(4096);
        func_8007DAD8(AudioWord(heap), AudioWord(block), 4096);
        TestSampleReads().Reset(misalign);
        alLoadNew(load, TestDmaNew(), heap);
        alResampleNew(resampler, heap);
        Zp2Param(AudioWord(resampler), kFilterSetSource, AudioWord(load));
        alEnvmixerNew(mixer, heap);
        Zp2Param(AudioWord(mixer), kFilterSetSource, AudioWord(resampler));
        pv->controlFilter = AudioWord(mixer);
    }
    FilterRig(const FilterRig&) = delete;
    FilterRig& operator=(const FilterRig&) = delete;

    // Pulls count samples from a filter with the output address at out,
    // keeps the list and runs it; out is moved as the pull moves it.
    void Pull(void* filter, int16_t& out, int32_t count, int32_t sampleOffset = 0) {
        AudioCommand* end = Zp2Pull(AudioWord(filter), &out, count, sampleOffset, list);
        last.assign(list, end);
        if (last.size() > kListRoom) std::abort();
        zp2_audio_run_task(list, int32_t(last.size()));
    }
    // The load filter's samples for one pull, as the resampler would read them.
    std::vector<int16_t> Loaded(int32_t count) {
        int16_t out = 320;
        Pull(load, out, count);
        return PeekDmem(uint16_t(out), uint16_t(count));
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& c : DecodeAudioList(last)) out.push_back(c.text);
        return out;
    }
};

inline std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

}  // namespace zp2test
