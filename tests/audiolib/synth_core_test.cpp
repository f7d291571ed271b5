// The synthesizer's core: event queue, heap, conversions and its construction.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/audiolib/synth_rig.h"

namespace {

using zp2test::LowArena;
using zp2test::SynthRig;
using zp2test::W;

// A type and a time, used for both sides of a case: as input the delta counts from the moment of
// posting, as expected output from the event before it.
struct Post {
    int16_t type;
    int32_t delta;
};
// One scenario: a pool of items, the posts made in order, an optional flush by type, and the
// events that must then come out.
struct QueueCase {
    std::string name;
    int items;
    std::vector<Post> posts;
    int flushType;  // -1: none
    std::vector<Post> out;
};

// The queue stores each event's distance from the one before, so an insertion or a removal has to
// adjust the neighbour that follows. Posts at 100, 300 and 200 come out as 100, 100 and 100; with
// type 1 flushed from times 10, 20, 30 and 40, the remaining events come out at 20 and 20 later.
TEST(EventQueue, EventsComeOutInTimeOrderWithRelativeDeltas) {
    const std::vector<QueueCase> cases = {
        {"equal times keep posting order", 8, {{1, 100}, {2, 100}, {3, 100}}, -1, {{1, 100}, {2, 0}, {3, 0}}},
        {"an earlier event goes first", 8, {{1, 100}, {2, 50}}, -1, {{2, 50}, {1, 50}}},
        {"at the end is stored as 0", 8, {{1, 0x7FFFFFFF}}, -1, {{1, 0}}},
        {"at the end goes after the last", 8, {{1, 100}, {2, 0x7FFFFFFF}, {3, 30}}, -1, {{3, 30}, {1, 70}, {2, 0}}},
        {"between two", 8, {{1, 100}, {2, 300}, {3, 200}}, -1, {{1, 100}, {3, 100}, {2, 100}}},
        {"flushing a type keeps later times", 8, {{1, 100}, {2, 150}}, 1, {{2, 150}}},
        {"flushing the last leaves the others", 8, {{1, 100}, {2, 150}}, 2, {{1, 100}}},
        {"flushing a type twice over", 8, {{1, 10}, {2, 20}, {1, 30}, {3, 40}}, 1, {{2, 20}, {3, 20}}},
        {"a post with no free item is dropped", 2, {{1, 10}, {2, 20}, {3, 5}}, -1, {{1, 10}, {2, 10}}},
    };
    LowArena arena;
    // The arena is shared, but each case gets a new queue and new items, so nothing is carried
    // over from the case before.
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* q = arena.New<EventQueue>();
        auto* items = arena.New<EventItem>(size_t(c.items));
        alEvtqNew(q, items, c.items);
        for (const Post& p : c.posts) {
            SynthEvent e{};
            e.type = p.type;
            // The message is derived from the type, so a payload that ended up with the wrong
            // event would show.
            e.message[0] = uint32_t(p.type) * 1000;
            alEvtqPostEvent(q, &e, p.delta);
        }
        if (c.flushType >= 0) alEvtqFlushType(q, int16_t(c.flushType));
        for (const Post& want : c.out) {
            SynthEvent e{};
            EXPECT_EQ(alEvtqNextEvent(q, &e), want.delta);
            EXPECT_EQ(e.type, want.type);
            EXPECT_EQ(e.message[0], uint32_t(want.type) * 1000);
        }
        SynthEvent e{};
        // The type starts as 5 to prove that taking from an empty queue writes -1 into the event
        // instead of leaving it untouched.
        e.type = 5;
        EXPECT_EQ(alEvtqNextEvent(q, &e), 0);
        EXPECT_EQ(e.type, -1);
        // Every item is back on the free list.
        int free = 0;
        // Events taken, flushed or refused must not lose an item; the walk has to find as many as
        // the queue was built with.
        for (uint32_t at = q->freeList.next; at; at = AudioPtr<ListLink>(at)->next) ++free;
        EXPECT_EQ(free, c.items);
    }
}

TEST(EventQueue, NewQueueHandsOutTheLastItemFirst) {
    LowArena arena;
    auto* q = arena.New<EventQueue>();
    auto* items = arena.New<EventItem>(3);
    // The stale bytes show that alEvtqNew sets both list heads and the count itself instead of
    // relying on zeroed memory.
    std::memset(q, 0xAB, sizeof *q);
    alEvtqNew(q, items, 3);
    // Each item is put at the front of the free list in array order, so the chain runs 2, 1, 0 and
    // ends in 0.
    EXPECT_EQ(q->freeList.next, W(&items[2]));
    EXPECT_EQ(items[2].link.next, W(&items[1]));
    EXPECT_EQ(items[0].link.next, 0u);
    EXPECT_EQ(items[2].link.prev, W(&q->freeList));
    EXPECT_EQ(q->allocList.next, 0u);
    EXPECT_EQ(q->eventCount, 0);
}

TEST(EventQueue, CopyClearsTheTwoBytesAfterTheTypeAndKeepsTheMessage) {
    LowArena arena;
    auto* q = arena.New<EventQueue>();
    auto* items = arena.New<EventItem>(2);
    alEvtqNew(q, items, 2);
    SynthEvent e{};
    e.type = 7;
    // Nonzero bytes after the type, so that the zeros read back later can only come from the copy.
    e.pad[0] = 0xAB;
    e.pad[1] = 0xCD;
    e.message[0] = 0x11111111;
    e.message[1] = 0x22222222;
    e.message[2] = 0x33333333;
    alEvtqPostEvent(q, &e, 40);
    EXPECT_EQ(e.pad[0], 0xAB);  // the caller's event is left alone
    SynthEvent got;
    // Another fill pattern for the receiver: a field the queue failed to write would read 0x5A
    // bytes.
    std::memset(&got, 0x5A, sizeof got);
    EXPECT_EQ(alEvtqNextEvent(q, &got), 40);
    EXPECT_EQ(got.type, 7);
    EXPECT_EQ(got.pad[0], 0);
    EXPECT_EQ(got.pad[1], 0);
    EXPECT_EQ(got.message[0], 0x11111111u);
    EXPECT_EQ(got.message[1], 0x22222222u);
    EXPECT_EQ(got.message[2], 0x33333333u);
}

TEST(EventQueue, FlushEmptiesTheQueueAndEveryItemCanBePostedAgain) {
    LowArena arena;
    auto* q = arena.New<EventQueue>();
    auto* items = arena.New<EventItem>(3);
    alEvtqNew(q, items, 3);
    SynthEvent e{};
    // Three posts use up all three items, so the second round below succeeds only if the flush
    // returned every one of them.
    for (int16_t t = 1; t <= 3; ++t) {
        e.type = t;
        alEvtqPostEvent(q, &e, 10 * t);
    }
    alEvtqFlush(q);
    SynthEvent got{};
    EXPECT_EQ(alEvtqNextEvent(q, &got), 0);
    EXPECT_EQ(got.type, -1);
    for (int16_t t = 4; t <= 6; ++t) {
        e.type = t;
        // All three share one time, so they must come out in posting order: 4, 5, 6.
        alEvtqPostEvent(q, &e, 5);
    }
    for (int16_t t = 4; t <= 6; ++t) {
        alEvtqNextEvent(q, &got);
        EXPECT_EQ(got.type, t);
    }
}

TEST(ListLinks, LinkAfterAndUnlinkJoinTheNeighbours) {
    LowArena arena;
    auto* links = arena.New<ListLink>(4);
    ListLink &head = links[0], &a = links[1], &b = links[2], &c = links[3];
    // The first argument is inserted right after the second. Linking b after a last, when c
    // already follows a, tests an insertion in the middle, where both neighbours must be changed.
    alLink(&a, &head);
    alLink(&c, &a);
    alLink(&b, &a);  // head, a, b, c
    EXPECT_EQ(head.next, W(&a));
    EXPECT_EQ(head.prev, 0u);
    EXPECT_EQ(a.next, W(&b));
    EXPECT_EQ(b.next, W(&c));
    EXPECT_EQ(c.prev, W(&b));
    EXPECT_EQ(b.prev, W(&a));
    EXPECT_EQ(c.next, 0u);
    alUnlink(&b);
    EXPECT_EQ(a.next, W(&c));
    EXPECT_EQ(c.prev, W(&a));
    EXPECT_EQ(b.next, W(&c));  // its own links stay
    EXPECT_EQ(b.prev, W(&a));
    // With no next element there is no back link to repair, so the unlink must not write through
    // address 0.
    alUnlink(&c);  // the last one
    EXPECT_EQ(a.next, 0u);
}

TEST(SynthHeap, TakesRoundedBlocksAndRefusesWhatDoesNotFit) {
    struct Case {
        const char* name;
        int32_t count, size;
        uint32_t taken;  // bytes current moves; ~0u: refused
    };
    // The size taken is count * size rounded up to 16: 3 * 7 = 21 becomes 32. In 32 bits 0x10000 *
    // 0x10000 wraps to 0, -8 rounds up to 0, and 0x80300000 + 0x7FFFFFF0 wraps to 0x002FFFF0,
    // below the heap's end; each would look as if it fitted, so the check needs wider arithmetic.
    const Case cases[] = {
        {"one byte takes 16", 1, 1, 16},
        {"rounded up", 3, 7, 32},
        {"nothing", 0, 100, 0},
        {"to the end exactly", 1, 0x1000, 0x1000},
        {"one byte past the end", 1, 0x1001, ~0u},
        {"a product that wraps to 0 in 32 bits", 0x10000, 0x10000, ~0u},
        {"a size that rounds to 0 in 32 bits", 1, -8, ~0u},
        {"a negative count", -1, 16, ~0u},
        {"current plus the size wraps in 32 bits", 1, 0x7FFFFFF0, ~0u},
    };
    LowArena arena;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SynthHeap& heap = *arena.New<SynthHeap>();
        // The base is only a number here: the returned addresses are compared and never read or
        // written.
        func_8007DAD8(W(&heap), 0x80300000, 0x1000);
        void* block = alHeapDBAlloc(nullptr, 0, &heap, c.count, c.size);
        // The count goes up for a refused request too, while current moves only for one that fits.
        EXPECT_EQ(heap.count, 1);
        if (c.taken == ~0u) {
            EXPECT_EQ(block, nullptr);
            EXPECT_EQ(heap.current, 0x80300000u);
        } else {
            EXPECT_EQ(W(block), 0x80300000u);
            EXPECT_EQ(heap.current, 0x80300000u + c.taken);
        }
    }
}

TEST(SynthHeap, BlocksFollowOneAnotherUntilTheHeapIsFull) {
    LowArena arena;
    SynthHeap& heap = *arena.New<SynthHeap>();
    // 48 bytes hold exactly two blocks: 20 rounds up to 32 and 2 * 8 takes the remaining 16, so
    // even one more byte is refused.
    func_8007DAD8(W(&heap), 0x80300000, 48);
    EXPECT_EQ(W(alHeapDBAlloc(nullptr, 0, &heap, 1, 20)), 0x80300000u);
    EXPECT_EQ(W(alHeapDBAlloc(nullptr, 0, &heap, 2, 8)), 0x80300020u);
    EXPECT_EQ(alHeapDBAlloc(nullptr, 0, &heap, 1, 1), nullptr);
    EXPECT_EQ(heap.current, 0x80300030u);
    EXPECT_EQ(heap.count, 3);
}

TEST(SynthParts, AFilterHeaderStartsWithNoSourceAndZeroAddresses) {
    LowArena arena;
    auto* f = arena.New<FilterHeader>();
    std::memset(f, 0xAB, sizeof *f);
    // Lambdas without captures convert to plain function pointers, which the header needs because
    // it stores each routine as a 32-bit word.
    AudioPull* pull = [](void*, int16_t*, int32_t, int32_t, AudioCommand* list) { return list; };
    AudioParam* param = [](void*, int32_t, uint32_t) { return 0; };
    alFilterNew(f, pull, param, kFilterEffect);
    EXPECT_EQ(f->source, 0u);
    EXPECT_EQ(f->pull, AudioRoutineWord(pull));
    EXPECT_EQ(f->param, AudioRoutineWord(param));
    EXPECT_EQ(f->in, 0);
    EXPECT_EQ(f->out, 0);
    EXPECT_EQ(f->kind, kFilterEffect);

    uint8_t from[6] = {1, 2, 3, 4, 5, 6}, to[6] = {};
    // The source comes first, unlike memcpy; the sixth byte must stay 0 because only five are
    // copied.
    alCopy(from, to, 5);
    EXPECT_EQ(std::vector<uint8_t>(to, to + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 0}));
}

TEST(SynthParts, UpdateRecordsGoBackToTheFrontOfTheFreeList) {
    // Three records in all: two are taken here, which leaves one free.
    SynthRig rig(1, 3);
    UpdateRecord* a = __allocParam();
    UpdateRecord* b = __allocParam();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->next, 0u);
    EXPECT_EQ(rig.FreeUpdates(), 1);
    // The head of the free list before the return, which the first freed record must point to.
    uint32_t last = rig.synth->updates;
    __freeParam(a);
    EXPECT_EQ(rig.synth->updates, W(a));
    EXPECT_EQ(a->next, last);
    __freeParam(b);
    EXPECT_EQ(rig.FreeUpdates(), 3);
    // The list works as a stack: a was freed before b, so b comes back first. After the third
    // record the pool is empty and the call returns null.
    EXPECT_EQ(__allocParam(), b);
    EXPECT_EQ(__allocParam(), a);
    EXPECT_NE(__allocParam(), nullptr);
    EXPECT_EQ(__allocParam(), nullptr);
}

TEST(SynthConversions, CentsToRatioBitExactInSinglePrecision) {
    // The expected values carry the rounding of single-precision steps: 1200 cents give 2.0000596
    // and not 2, and -1200 is not its reciprocal, which would be about 0.499985. An exact power
    // function would fail here, and the bits are compared so that no tolerance hides it.
    const std::pair<int32_t, float> cases[] = {
        {0, 1.0f}, {1200, 2.0000596f}, {-1200, 0.50000745f}, {100, 1.0594658f}, {199, 1.1218195f},
    };
    for (auto [cents, want] : cases)
        EXPECT_EQ(std::bit_cast<uint32_t>(alCents2Ratio(cents)), std::bit_cast<uint32_t>(want)) << cents;
    // The most negative cents must not overflow on the way to its size.
    EXPECT_GE(alCents2Ratio(INT32_MIN), 0.0f);
}

TEST(SynthConversions, TimeToSamplesRoundsThenGoesDownToSixteen) {
    Synth synth{};
    synth.outputRate = 22050;
    // At 22050 Hz 725 microseconds are 15.99 samples, plus 0.5 cut to 16; 700 give 15.44, cut to
    // 15 and then taken down to 0. 16000 give 353, then 352.
    const std::pair<int32_t, int32_t> toSamples[] = {
        {1000, 16}, {0, 0}, {725, 16}, {700, 0}, {16000, 352}, {1000000, 22048},
    };
    for (auto [us, want] : toSamples) EXPECT_EQ(_timeToSamples(&synth, us), want) << us;
    // The way back is cut to whole microseconds without the step of 16: 160 samples are 7256.2, so
    // 7256. The two conversions are therefore not exact inverses.
    const std::pair<int32_t, int32_t> toTime[] = {{22050, 1000000}, {160, 7256}, {0, 0}, {1, 45}};
    for (auto [samples, want] : toTime) EXPECT_EQ(_samplesToTime(&synth, samples), want) << samples;
    synth.outputRate = 44100;
    EXPECT_EQ(_timeToSamples(&synth, 1000), 32);  // 44.1 + 0.5 taken as 44, then down to 32
}

TEST(SynthInit, OnlyTheFirstInitTakesAndCloseForgets) {
    SynthRig rig(2, 4);
    EXPECT_EQ(alGlobals, W(rig.globals));
    auto* other = rig.arena.New<SynthGlobals>();
    // The rig has already initialised the library, so this call must leave both the global word
    // and the new block alone.
    alInit(other, rig.config);
    EXPECT_EQ(alGlobals, W(rig.globals));
    EXPECT_EQ(other->drvr.numPVoices, 0);  // not built
    // The rig's destructor closes again, so a second close has to be harmless.
    alClose();
    EXPECT_EQ(alGlobals, 0u);
}

// Checks shared by the SynthNew tests. The rig fills the globals and the heap with 0xAB first, so
// a zero seen here was written by the construction.
void ExpectBuilt(SynthRig& rig, int32_t voices, int32_t updates) {
    Synth* s = rig.synth;
    EXPECT_EQ(s->head, 0u);
    EXPECT_EQ(s->numPVoices, voices);
    EXPECT_EQ(s->numAuxBuses, 1);
    EXPECT_EQ(s->outputRate, 22050);
    EXPECT_EQ(s->maxOutSamples, 160);
    EXPECT_EQ(s->paramSamples, 0);
    EXPECT_EQ(s->curSamples, 0);
    EXPECT_EQ(s->heap, W(rig.heap));

    // Every voice on the free list once, the last made first.
    auto free = rig.Free();
    // A failed ASSERT leaves only this helper, not the calling test, but it does keep the indexing
    // below within the list.
    ASSERT_EQ(free.size(), size_t(voices));
    EXPECT_TRUE(rig.Allocated().empty());
    EXPECT_TRUE(rig.Released().empty());
    // The voices are one array and each new one goes to the front of the free list, so the list's
    // last entry is the array's first element. With 36 voices, voice 0 is at index 35.
    PhysicalVoice* first = free.back();
    for (int32_t i = 0; i < voices; ++i) {
        SCOPED_TRACE(i);
        PhysicalVoice* pv = first + i;
        EXPECT_EQ(free[size_t(voices - 1 - i)], pv);
        EXPECT_EQ(pv->node.prev, i == voices - 1 ? W(&s->freeVoices) : W(pv + 1));
        EXPECT_EQ(pv->vvoice, 0u);
        EXPECT_EQ(pv->controlFilter, W(&pv->envmixer));
        EXPECT_EQ(pv->decoder.header.kind, kFilterLoad);
        EXPECT_EQ(pv->decoder.header.source, 0u);
        EXPECT_EQ(pv->resampler.header.kind, kFilterResample);
        // Each filter's source is the one it pulls from, so a pull on the envelope mixer reaches
        // the resampler and then the decoder.
        EXPECT_EQ(pv->resampler.header.source, W(&pv->decoder));
        EXPECT_EQ(pv->envmixer.header.kind, kFilterEnvmixer);
        EXPECT_EQ(pv->envmixer.header.source, W(&pv->resampler));
    }

    // The aux bus mixes every envelope mixer, in the order the voices were made.
    auto* aux = AudioPtr<Bus>(s->auxBus);
    EXPECT_EQ(aux->header.kind, kFilterAuxBus);
    EXPECT_EQ(aux->sourceCount, voices);
    EXPECT_EQ(aux->maxSources, voices);
    for (int32_t i = 0; i < voices; ++i) EXPECT_EQ(AudioPtr<uint32_t>(aux->sources)[i], W(&first[i].envmixer)) << i;

    auto* out = AudioPtr<SaveFilter>(s->outputFilter);
    EXPECT_EQ(out->header.kind, kFilterSave);
    EXPECT_EQ(out->header.source, s->mainBus);
    auto* main = AudioPtr<Bus>(s->mainBus);
    EXPECT_EQ(main->header.kind, kFilterMainBus);
    EXPECT_EQ(main->maxSources, voices);

    // Update records chained last first, each pointing at the one before.
    EXPECT_EQ(rig.FreeUpdates(), updates);
    auto* u = AudioPtr<UpdateRecord>(s->updates);
    // The ASSERT stops the walk at a wrong link before it is followed.
    for (int32_t i = updates - 1; i > 0; --i, u = AudioPtr<UpdateRecord>(u->next))
        ASSERT_EQ(u->next, W(u) - sizeof(UpdateRecord)) << i;
    EXPECT_EQ(u->next, 0u);
}

// Where each block lies: the start-up must fit the game's small audio heap.
void ExpectHeapOrder(SynthRig& rig, uint32_t effectBytes) {
    // The offsets hold for 36 voices and 256 updates only: each bus has 36 source words, 144
    // bytes, so the aux list at 112 ends at 256 and the main list at 288 ends at 432. The effect's
    // blocks, if there are any, come next and push everything after them up by effectBytes.
    Synth* s = rig.synth;
    uint32_t base = rig.heap->base;
    EXPECT_EQ(s->outputFilter, base);
    EXPECT_EQ(s->auxBus, base + 32);
    EXPECT_EQ(AudioPtr<Bus>(s->auxBus)->sources, base + 112);
    EXPECT_EQ(s->mainBus, base + 256);
    EXPECT_EQ(AudioPtr<Bus>(s->mainBus)->sources, base + 288);
    uint32_t voices = base + 432 + effectBytes;
    EXPECT_EQ(W(rig.Free().back()), voices);
    // Each voice's filter states, voice by voice after the voices: the
    // decoder's two, the resampler's, the envelope mixer's.
    const uint32_t states = voices + 36 * 220;
    for (uint32_t i = 0; i < 36; ++i) {
        const PhysicalVoice& pv = rig.Free().back()[i];
        EXPECT_EQ(pv.decoder.adpcmState, states + 176 * i) << i;
        EXPECT_EQ(pv.decoder.loopState, states + 176 * i + 32) << i;
        EXPECT_EQ(pv.resampler.state, states + 176 * i + 64) << i;
        EXPECT_EQ(pv.envmixer.state, states + 176 * i + 96) << i;
    }
    // The records are 28 bytes each and the list starts at the last one, number 255, so its next
    // is number 254.
    EXPECT_EQ(AudioPtr<UpdateRecord>(s->updates)->next, states + 36 * 176 + 254 * 28);
    // Nothing may be allocated after the update records; 256 * 28 = 7168 is already a multiple of
    // 16, so no padding is added.
    EXPECT_EQ(rig.heap->current, states + 36 * 176 + 256 * 28);
}

TEST(SynthNew, WithoutAnEffectTheMainBusMixesTheAuxBus) {
    SynthRig rig(36, 256, 0);
    ExpectBuilt(rig, 36, 256);
    ExpectHeapOrder(rig, 0);
    auto* main = AudioPtr<Bus>(rig.synth->mainBus);
    ASSERT_EQ(main->sourceCount, 1);
    EXPECT_EQ(AudioPtr<uint32_t>(main->sources)[0], rig.synth->auxBus);
}

TEST(SynthNew, WithTheReverbTheMainBusMixesTheEffectOfTheAuxBus) {
    SynthRig rig(36, 256, 6);
    ExpectBuilt(rig, 36, 256);
    // Without a parameter table the effect is a single 48-byte block, with no sections or delay
    // line.
    ExpectHeapOrder(rig, 48);
    auto* main = AudioPtr<Bus>(rig.synth->mainBus);
    ASSERT_EQ(main->sourceCount, 1);
    auto* fx = AudioPtr<FilterHeader>(AudioPtr<uint32_t>(main->sources)[0]);
    EXPECT_EQ(fx->kind, kFilterEffect);
    EXPECT_EQ(fx->source, rig.synth->auxBus);
}

}  // namespace

namespace {

// The game's shape of table: several sections, some with a chorus or a
// low-pass filter, over a delay line of a few frames.
int32_t sGameShapedTable[2 + 4 * 8] = {
    4,    3000,
    0,    480,  9830, -9830, 0,      0,    0,  0,
    400,  1200, 3276, -3276, 0x3FFF, 0,    0,  0x4000,
    1000, 2200, 0,    0,     0x2000, 1200, 48, 0,
    1600, 2920, 9830, -9830, 0x1000, 0,    0,  0x2000,
};

TEST(SynthNew, TheReverbsBlocksFollowTheEffectEachRoundedTo16) {
    SynthRig rig(36, 256, 6, 64 << 10, sGameShapedTable);
    ExpectBuilt(rig, 36, 256);
    // Effect, sections, delay line; then per section its chorus (resampler
    // and state) and its low-pass (filter and state).
    const uint32_t chorus = 64 + 32, lowPass = 48 + 16;
    // Four sections of 40 bytes make 160, and 3000 samples of two bytes make 6000. The extra
    // blocks come in section order: low-pass for section 1, chorus for 2, low-pass for 3.
    ExpectHeapOrder(rig, 48 + 160 + 6000 + lowPass + chorus + lowPass);
    auto* fx = AudioPtr<Effect>(AudioPtr<uint32_t>(AudioPtr<Bus>(rig.synth->mainBus)->sources)[0]);
    const uint32_t base = rig.heap->base + 432;
    EXPECT_EQ(W(fx), base);
    EXPECT_EQ(fx->sections, base + 48);
    EXPECT_EQ(fx->delayBase, base + 208);
    EXPECT_EQ(fx->input, fx->delayBase);
    EXPECT_EQ(fx->sectionCount, 4);
    EXPECT_EQ(fx->length, 3000);
    EXPECT_EQ(fx->paramHandler, AudioRoutineWord(&alFxParamHdl));
    EXPECT_EQ(AudioPtr<SaveFilter>(rig.synth->outputFilter)->first, 1);
    auto* s = AudioPtr<DelaySection>(fx->sections);
    // Section 0 has zeros in its chorus and low-pass words, so both addresses must be 0 and not
    // stale heap bytes.
    EXPECT_EQ(s[0].lowPass, 0u);
    EXPECT_EQ(s[0].chorus, 0u);
    EXPECT_EQ(s[1].lowPass, base + 6208);
    EXPECT_EQ(AudioPtr<LowPass>(s[1].lowPass)->state, base + 6208 + 48);
    EXPECT_EQ(s[2].chorus, base + 6208 + lowPass);
    EXPECT_EQ(AudioPtr<Resampler>(s[2].chorus)->state, base + 6208 + lowPass + 64);
    EXPECT_EQ(s[3].lowPass, base + 6208 + lowPass + chorus);
    // The table's words by section: feedback third, feed-forward fourth.
    EXPECT_EQ(s[1].inputTap, 400u);
    EXPECT_EQ(s[1].outputTap, 1200u);
    EXPECT_EQ(s[1].feedback, 3276);
    EXPECT_EQ(s[1].feedForward, -3276);
    EXPECT_EQ(s[1].gain, 0x3FFF);
    // The rate word 1200 is read in thousandths, 1.2, then multiplied by 2 and divided by the
    // output rate to give the step per sample.
    EXPECT_FLOAT_EQ(s[2].chorusIncrement, 1.2f * 2.0f / 22050.0f);
    EXPECT_FLOAT_EQ(s[2].chorusDepth, 1200.0f * float(48 / 173123.4));
    EXPECT_EQ(s[2].chorusPhase, 1.0f);
    EXPECT_EQ(s[2].chorusOffset, 0);
    EXPECT_EQ(AudioPtr<Resampler>(s[2].chorus)->first, 1);
    EXPECT_EQ(AudioPtr<Resampler>(s[2].chorus)->carry, 0.0f);
    // The delay line starts silent, over the heap's stale bytes.
    const int16_t* line = AudioPtr<int16_t>(fx->delayBase);
    EXPECT_EQ(std::count(line, line + 3000, 0), 3000);
}

}  // namespace
