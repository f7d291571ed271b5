// The filters after the voices: the aux bus gathers every voice's mixer, the
// main bus adds the effect (or the aux bus) to the dry signal, and the save
// filter writes the sub-frame interleaved into the output buffer.
#include "audiolib/filter_commands.h"

using namespace zp2audio;

namespace {

// The largest 16-bit gain. Mix works out (x * gain) >> 15, so this falls a hair short of one: a
// sample of 16384 adds 16383.
constexpr int16_t kUnity = 0x7FFF;

// The source array stays with the caller: the bus keeps its address and capacity and starts out
// empty.
void NewBus(Bus* bus, AudioPull* pull, AudioParam* param, uint32_t sources, int32_t maxSources, int32_t kind) {
    alFilterNew(&bus->header, pull, param, kind);
    bus->sourceCount = 0;
    bus->maxSources = maxSources;
    bus->sources = sources;
}

// A source beyond maxSources is dropped, which keeps the write inside the caller's array. The
// return is 0 whether or not the source was taken.
int32_t AddSource(Bus* bus, int32_t code, uint32_t value) {
    if (code == kFilterAddSource && bus->sourceCount < bus->maxSources)
        AudioPtr<uint32_t>(bus->sources)[bus->sourceCount++] = value;
    return 0;
}

}  // namespace

void alAuxBusNew(Bus* bus, uint32_t sources, int32_t maxSources) {
    NewBus(bus, alAuxBusPull, alAuxBusParam, sources, maxSources, kFilterAuxBus);
}

int32_t alAuxBusParam(void* filter, int32_t code, uint32_t value) {
    return AddSource(static_cast<Bus*>(filter), code, value);
}

AudioCommand* alAuxBusPull(void* filter, int16_t* out, int32_t count, int32_t sampleOffset, AudioCommand* list) {
    auto* bus = static_cast<Bus*>(filter);
    // The voices' mixers add to what the wet buffers hold, so both sides are cleared before the
    // first source is pulled. Lengths are in bytes, two to a sample.
    list = ClearBuffer(list, kAuxLeft, 2 * count);
    list = ClearBuffer(list, kAuxRight, 2 * count);
    // The list pointer is threaded through the pulls: each source writes its commands where the
    // one before it stopped.
    for (int32_t i = 0; i < bus->sourceCount; ++i)
        list = Zp2Pull(AudioPtr<uint32_t>(bus->sources)[i], out, count, sampleOffset, list);
    return list;
}

void alMainBusNew(Bus* bus, uint32_t sources, int32_t maxSources) {
    NewBus(bus, alMainBusPull, alMainBusParam, sources, maxSources, kFilterMainBus);
}

int32_t alMainBusParam(void* filter, int32_t code, uint32_t value) {
    return AddSource(static_cast<Bus*>(filter), code, value);
}

AudioCommand* alMainBusPull(void* filter, int16_t* out, int32_t count, int32_t sampleOffset, AudioCommand* list) {
    auto* bus = static_cast<Bus*>(filter);
    list = ClearBuffer(list, kMainLeft, 2 * count);
    list = ClearBuffer(list, kMainRight, 2 * count);
    for (int32_t i = 0; i < bus->sourceCount; ++i) {
        list = Zp2Pull(AudioPtr<uint32_t>(bus->sources)[i], out, count, sampleOffset, list);
        // The pull leaves its own buffer settings behind, so the length is set again for the two
        // mixes. Mix carries its own addresses, hence the zeros.
        list = SetBuffer(list, 0, 0, 2 * count);
        list = Mix(list, kUnity, kAuxLeft, kMainLeft);
        list = Mix(list, kUnity, kAuxRight, kMainRight);
    }
    return list;
}

void alSaveNew(SaveFilter* filter) {
    alFilterNew(&filter->header, alSavePull, alSaveParam, kFilterSave);
    filter->first = 1;
}

int32_t alSaveParam(void* filter, int32_t code, uint32_t value) {
    auto* save = static_cast<SaveFilter*>(filter);
    if (code == kFilterSetSource) save->header.source = value;
    if (code == kFilterSetOutput) save->output = value;
    return 0;
}

AudioCommand* alSavePull(void* filter, int16_t* out, int32_t count, int32_t sampleOffset, AudioCommand* list) {
    auto* save = static_cast<SaveFilter*>(filter);
    list = Zp2Pull(save->header.source, out, count, sampleOffset, list);
    // Interleave takes its length from the bytes of one side and writes at the output address,
    // here 0. With count 160 that is 320 bytes a side.
    list = SetBuffer(list, 0, 0, 2 * count);
    list = Interleave(list, kMainLeft, kMainRight);
    // The stereo result is twice as long, 640 bytes for count 160, so the count must change before
    // the save.
    list = SetBuffer(list, 0, 0, 4 * count);
    return SaveBuffer(list, save->output);
}
