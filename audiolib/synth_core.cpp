// The synthesizer's small parts: two-link lists, the bump heap, filter
// headers, the pool of update records and the time conversions.
#include <cstring>

#include "audiolib/synth.h"

void alLink(ListLink* node, ListLink* after) {
    node->next = after->next;
    node->prev = AudioWord(after);
    if (after->next) AudioPtr<ListLink>(after->next)->prev = AudioWord(node);
    after->next = AudioWord(node);
}

void alUnlink(ListLink* node) {
    if (node->next) AudioPtr<ListLink>(node->next)->prev = node->prev;
    if (node->prev) AudioPtr<ListLink>(node->prev)->next = node->next;
}

void* alHeapDBAlloc(const uint8_t*, int32_t, SynthHeap* heap, int32_t count, int32_t size) {
    ++heap->count;  // counted even when refused, as on the console
    // The console worked this out in 32 bits, where the product, the rounding
    // and current + size can wrap and a block that does not fit is granted.
    if (count < 0 || size < 0) return nullptr;
    uint64_t bytes = (uint64_t(count) * uint64_t(size) + 15) & ~uint64_t(15);
    if (int64_t(heap->current) + int64_t(bytes) > int64_t(heap->base) + heap->length) return nullptr;
    void* block = AudioPtr(heap->current);
    heap->current += uint32_t(bytes);
    return block;
}

void alCopy(const void* source, void* destination, int32_t bytes) {
    if (bytes > 0) std::memmove(destination, source, size_t(bytes));
}

void alFilterNew(FilterHeader* filter, AudioPull* pull, AudioParam* param, int32_t kind) {
    filter->source = 0;
    filter->pull = AudioRoutineWord(pull);
    filter->param = AudioRoutineWord(param);
    filter->in = 0;
    filter->out = 0;
    filter->kind = kind;
}

UpdateRecord* __allocParam() {
    Synth* synth = AudioPtr<Synth>(alGlobals);
    UpdateRecord* update = AudioPtr<UpdateRecord>(synth->updates);
    if (update) {
        synth->updates = update->next;
        update->next = 0;
    }
    return update;
}

void __freeParam(UpdateRecord* update) {
    Synth* synth = AudioPtr<Synth>(alGlobals);
    update->next = synth->updates;
    synth->updates = AudioWord(update);
}

// Single precision throughout, as the console computed these.
int32_t _timeToSamples(Synth* synth, int32_t microseconds) {
    int32_t samples = int32_t(float(synth->outputRate) * float(microseconds) / 1000000.0f + 0.5f);
    return samples & ~15;
}

int32_t _samplesToTime(Synth* synth, int32_t samples) {
    return int32_t(float(samples) * 1000000.0f / float(synth->outputRate));
}

float alCents2Ratio(int32_t cents) {
    float x = cents >= 0 ? 1.0005778f : 0.99942255f;
    uint32_t bits = cents >= 0 ? uint32_t(cents) : 0u - uint32_t(cents);
    float ratio = 1.0f;
    for (; bits; bits >>= 1) {
        if (bits & 1) ratio *= x;
        x *= x;
    }
    return ratio;
}
