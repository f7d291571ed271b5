// Stand-ins for the buses, the save filter and the effect, until they are
// written: each makes a filter of its kind whose pull pulls its sources and
// writes nothing, and whose parameters link the chain.
#include "audiolib/synth.h"

namespace {

// With no source linked the list comes back as it was, so the frame goes on without this branch.
AudioCommand* PullSource(void* filter, int16_t* out, int32_t count, int32_t offset, AudioCommand* list) {
    uint32_t source = static_cast<FilterHeader*>(filter)->source;
    return source ? Zp2Pull(source, out, count, offset, list) : list;
}

// Codes other than the source are ignored and not passed up the chain.
int32_t SetSource(void* filter, int32_t code, uint32_t value) {
    if (code == kFilterSetSource) static_cast<FilterHeader*>(filter)->source = value;
    return 0;
}

// Each pull continues the list where the one before it ended, in the order the sources were added.
AudioCommand* PullSources(void* filter, int16_t* out, int32_t count, int32_t offset, AudioCommand* list) {
    auto* bus = static_cast<Bus*>(filter);
    for (int32_t i = 0; i < bus->sourceCount; ++i)
        list = Zp2Pull(AudioPtr<uint32_t>(bus->sources)[i], out, count, offset, list);
    return list;
}

// A source beyond maxSources is dropped, and the caller still gets 0.
int32_t AddSource(void* filter, int32_t code, uint32_t value) {
    auto* bus = static_cast<Bus*>(filter);
    if (code == kFilterAddSource && bus->sourceCount < bus->maxSources)
        AudioPtr<uint32_t>(bus->sources)[bus->sourceCount++] = value;
    return 0;
}

int32_t SaveParam(void* filter, int32_t code, uint32_t value) {
    if (code == kFilterSetOutput) static_cast<SaveFilter*>(filter)->output = value;
    return SetSource(filter, code, value);
}

// The caller provides the array of source words, which must have room for maxSources entries and
// last as long as the bus.
void NewBus(Bus* bus, uint32_t sources, int32_t maxSources, int32_t kind) {
    alFilterNew(&bus->header, PullSources, AddSource, kind);
    bus->sourceCount = 0;
    bus->maxSources = maxSources;
    bus->sources = sources;
}

}  // namespace

// Weak, so that an ordinary definition elsewhere in the program takes its place at link time, as
// the alFxNew in reverb.cpp does for the one below.
__attribute__((weak)) void alAuxBusNew(Bus* bus, uint32_t sources, int32_t maxSources) {
    NewBus(bus, sources, maxSources, kFilterAuxBus);
}

__attribute__((weak)) void alMainBusNew(Bus* bus, uint32_t sources, int32_t maxSources) {
    NewBus(bus, sources, maxSources, kFilterMainBus);
}

__attribute__((weak)) void alSaveNew(SaveFilter* filter) {
    alFilterNew(&filter->header, PullSource, SaveParam, kFilterSave);
    filter->first = 1;
}

__attribute__((weak)) void alFxNew(Effect* effect, SynthConfig*, SynthHeap*) {
    alFilterNew(&effect->header, PullSource, SetSource, kFilterEffect);
}
