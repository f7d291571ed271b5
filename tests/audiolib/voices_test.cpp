// Voices: physical voices taken, stolen and freed, and every call made an
// update record for the voice's control filter.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "tests/audiolib/synth_rig.h"

namespace {

using zp2test::FilterSpy;
using zp2test::SynthRig;
using zp2test::W;

// Drives the voice calls on a small synthesiser with four physical voices and 32 update records.
// The constructor gives every physical voice the same control filter, a spy, so the updates of all
// voices arrive in one list in the order they were posted. A test allocates voices, makes its
// calls, then compares the rig's free, allocated and released lists, the links between SynthVoice
// and PhysicalVoice, and the recorded updates. The parameter time is fixed at 4800, so expected
// times are 4800, or 5312 on a voice that carries the steal offset of 512.
struct Voices : ::testing::Test {
    SynthRig rig{4, 32};
    FilterSpy control{rig.arena};

    Voices() {
        // Has to happen before the first allocation, while all four physical voices are still on
        // the free list that this loop walks.
        for (PhysicalVoice* pv : rig.Free()) pv->controlFilter = control.Word();
        rig.synth->paramSamples = 4800;
    }
    SynthVoice* Voice() { return rig.arena.New<SynthVoice>(); }
    // Takes one physical voice for a new owner. The result is checked with EXPECT, so a failed
    // allocation is reported but the test goes on with a voice whose pvoice is 0.
    SynthVoice* Allocated(int16_t priority) {
        SynthVoice* v = Voice();
        VoiceConfig config{priority, 0, 0};
        EXPECT_EQ(alSynAllocVoice(rig.synth, v, &config), 1);
        return v;
    }
    PhysicalVoice* Pv(SynthVoice* v) { return AudioPtr<PhysicalVoice>(v->pvoice); }
};

TEST_F(Voices, AllocationFillsTheVoiceFromTheFreeList) {
    SynthVoice* v = Voice();
    // Junk in waveTable and state, so that the zeros expected below can only come from the
    // allocation.
    v->waveTable = 0x1234;
    v->state = 9;
    VoiceConfig config{7, 2, 1};
    // Read before the call, because the allocation takes this voice off the free list.
    PhysicalVoice* first = rig.Free()[0];
    EXPECT_EQ(alSynAllocVoice(rig.synth, v, &config), 1);
    EXPECT_EQ(v->priority, 7);
    EXPECT_EQ(v->fxBus, 2);
    EXPECT_EQ(v->unityPitch, 1);
    EXPECT_EQ(v->waveTable, 0u);
    EXPECT_EQ(v->state, 0);
    EXPECT_EQ(Pv(v), first);
    EXPECT_EQ(first->vvoice, W(v));
    EXPECT_EQ(first->offset, 0);
    EXPECT_EQ(rig.Allocated(), std::vector<PhysicalVoice*>{first});
    EXPECT_EQ(rig.Free().size(), 3u);
    EXPECT_EQ(alSynGetPriority(rig.synth, v), 7);
    alSynSetPriority(rig.synth, v, -3);
    EXPECT_EQ(alSynGetPriority(rig.synth, v), -3);
}

// With no free voice left, a request may take a voice whose priority is not above its own. The
// lowest priority wins, and among equals the one furthest back, which is the oldest. For {3, 5, 3,
// 4} and request 5 both threes qualify and index 2 is taken; if that one is already fading, index
// 0 is.
TEST_F(Voices, StealingTakesTheOldestOfTheLowestEligiblePriority) {
    struct Case {
        std::string name;
        std::vector<int16_t> frontFirst;  // priorities on the allocated list, front first
        int16_t request;
        // The value -2 marks all four voices as fading.
        int fading;  // index (front first) of a voice already being stolen, or -1
        int want;    // index stolen, or -1: none
    };
    const std::vector<Case> cases = {
        {"the later of two lowest", {3, 5, 3, 4}, 5, -1, 2},
        {"all above the request", {5, 5, 5, 5}, 3, -1, -1},
        {"equal priority can be stolen, the oldest", {5, 5, 5, 5}, 5, -1, 3},
        {"a fading voice is passed over", {3, 5, 3, 4}, 5, 2, 0},
        {"only fading voices", {3, 3, 3, 3}, 9, -2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case hides the fixture's own, so no lists or updates carry over
        // from the case before.
        SynthRig rig(4, 32);
        FilterSpy control(rig.arena);
        for (PhysicalVoice* pv : rig.Free()) pv->controlFilter = control.Word();
        std::vector<SynthVoice*> owners;
        // A new voice goes to the front of the allocated list, so the priorities are allocated
        // from last to first: 4, 3, 5, 3 for the first case. Inserting at the front of owners
        // keeps its indices equal to those of alloc.
        for (auto p = c.frontFirst.rbegin(); p != c.frontFirst.rend(); ++p) {
            SynthVoice* v = rig.arena.New<SynthVoice>();
            VoiceConfig config{*p, 0, 0};
            ASSERT_EQ(alSynAllocVoice(rig.synth, v, &config), 1);
            owners.insert(owners.begin(), v);
        }
        // Taken before the steal: it turns an index into a voice, and shows afterwards that the
        // order has not changed.
        auto alloc = rig.Allocated();
        for (size_t i = 0; i < alloc.size(); ++i)
            if (c.fading == int(i) || c.fading == -2) alloc[i]->offset = kStealOffset;
        SynthVoice* v = rig.arena.New<SynthVoice>();
        v->pvoice = 0xABABABAB;  // stale: a failed allocation must still clear it
        VoiceConfig config{c.request, 0, 0};
        int32_t got = alSynAllocVoice(rig.synth, v, &config);
        if (c.want < 0) {
            EXPECT_EQ(got, 0);
            EXPECT_EQ(v->pvoice, 0u);
            EXPECT_TRUE(control.Updates().empty());
            continue;
        }
        EXPECT_EQ(got, 1);
        PhysicalVoice* stolen = alloc[size_t(c.want)];
        EXPECT_EQ(v->pvoice, W(stolen));
        EXPECT_EQ(stolen->vvoice, W(v));
        EXPECT_EQ(stolen->offset, kStealOffset);
        // The former owner loses its link, or its later calls would still reach a voice that now
        // belongs to another.
        EXPECT_EQ(owners[size_t(c.want)]->pvoice, 0u);
        EXPECT_EQ(rig.Allocated(), alloc);  // it stays where it was
    }
}

TEST_F(Voices, AStolenVoiceFadesOutAndTheNewOwnerStarts512SamplesLate) {
    // Uses up all four physical voices, so the next request of equal priority has to steal.
    for (int i = 0; i < 4; ++i) Allocated(3);
    SynthVoice* v = Voice();
    VoiceConfig config{3, 0, 0};
    ASSERT_EQ(alSynAllocVoice(rig.synth, v, &config), 1);
    auto updates = control.Updates();
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].type, kUpdateVolume);
    EXPECT_EQ(updates[0].time, 4800 + 512);
    // The fade is a volume update with target 0 and a ramp of 448 samples, which is a multiple of
    // 16.
    EXPECT_EQ(int32_t(updates[0].data[0]), 0);
    EXPECT_EQ(updates[0].data[1], 448u);
    EXPECT_EQ(updates[1].type, kUpdateStop);
    EXPECT_EQ(updates[1].time, 4800 + 512);
    EXPECT_EQ(updates[1].next, 0u);

    // The new owner's calls take the voice's offset too: 4800 + 512 = 5312, the same time as the
    // stop posted before them.
    alSynStartVoice(rig.synth, v, 0xABCD);
    alSynSetVol(rig.synth, v, 1000, 0);
    // The earlier list was a copy, so it has to be fetched again to see the two new records.
    updates = control.Updates();
    ASSERT_EQ(updates.size(), 4u);
    EXPECT_EQ(updates[2].type, kUpdateStart);
    EXPECT_EQ(updates[2].time, 4800 + 512);
    EXPECT_EQ(updates[3].time, 4800 + 512);
}

TEST_F(Voices, AStealWithNoUpdateRecordStillChangesTheOwner) {
    // Allocated first and so the oldest, which makes it the one to be stolen among four equal
    // priorities.
    SynthVoice* old = Allocated(3);
    for (int i = 0; i < 3; ++i) Allocated(3);
    PhysicalVoice* pv = Pv(old);
    // Takes update records until none is left; the steal then has nothing to post its fade or stop
    // with.
    while (__allocParam()) {
    }
    SynthVoice* v = Voice();
    VoiceConfig config{3, 0, 0};
    EXPECT_EQ(alSynAllocVoice(rig.synth, v, &config), 1);
    EXPECT_TRUE(control.Updates().empty());
    EXPECT_EQ(Pv(v), pv);  // the oldest
    EXPECT_EQ(old->pvoice, 0u);
    EXPECT_EQ(pv->offset, kStealOffset);
}

TEST_F(Voices, AStealWithOneUpdateRecordFadesWithoutTheStop) {
    for (int i = 0; i < 4; ++i) Allocated(3);
    while (rig.FreeUpdates() > 1) __allocParam();
    SynthVoice* v = Voice();
    VoiceConfig config{3, 0, 0};
    EXPECT_EQ(alSynAllocVoice(rig.synth, v, &config), 1);
    // The steal asks for the volume record first, so the last free record goes to the fade and the
    // stop is dropped. The allocation still succeeds.
    ASSERT_EQ(control.Updates().size(), 1u);
    EXPECT_EQ(control.Updates()[0].type, kUpdateVolume);
    EXPECT_NE(v->pvoice, 0u);
}

TEST_F(Voices, AReleasedVoiceIsTakenBeforeAFreeOne) {
    SynthVoice* a = Allocated(1);
    Allocated(1);
    PhysicalVoice* pa = Pv(a);
    alSynFreeVoice(rig.synth, a);
    EXPECT_EQ(a->pvoice, 0u);
    // A freed voice waits on the released list, so the free list still holds the two voices never
    // taken.
    EXPECT_EQ(rig.Released(), std::vector<PhysicalVoice*>{pa});
    EXPECT_EQ(rig.Free().size(), 2u);
    EXPECT_TRUE(control.Updates().empty());
    SynthVoice* c = Allocated(1);
    EXPECT_EQ(Pv(c), pa);
    EXPECT_TRUE(rig.Released().empty());

    // At the frame's end the released voices join the front of the free list.
    SynthVoice* d = Allocated(1);
    alSynFreeVoice(rig.synth, c);
    alSynFreeVoice(rig.synth, d);
    _collectPVoices(rig.synth);
    EXPECT_TRUE(rig.Released().empty());
    auto free = rig.Free();
    // Three voices: one never taken, plus those of c and d. The fourth still belongs to the second
    // allocation above.
    ASSERT_EQ(free.size(), 3u);
    EXPECT_EQ(free[0], pa);
    alSynFreeVoice(rig.synth, d);  // no physical voice: nothing
    EXPECT_EQ(rig.Free().size(), 3u);
}

TEST_F(Voices, FreeingAVoiceBeingStolenPostsAFreeVoiceUpdate) {
    SynthVoice* v = Allocated(1);
    PhysicalVoice* pv = Pv(v);
    // Set by hand instead of by a real steal, so no fade or stop is posted and the free-voice
    // update is the only record.
    pv->offset = kStealOffset;
    alSynFreeVoice(rig.synth, v);
    EXPECT_EQ(v->pvoice, 0u);
    auto updates = control.Updates();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].type, kUpdateFreeVoice);
    EXPECT_EQ(updates[0].time, 4800 + 512);
    EXPECT_EQ(updates[0].data[0], W(pv));
    // The owner is cut off at once, but the physical voice stays on the allocated list and is
    // named in the update's data.
    EXPECT_EQ(rig.Allocated(), std::vector<PhysicalVoice*>{pv});
    EXPECT_TRUE(rig.Released().empty());

    // With no update record left the voice keeps its physical voice.
    SynthVoice* w = Allocated(1);
    Pv(w)->offset = kStealOffset;
    while (__allocParam()) {
    }
    alSynFreeVoice(rig.synth, w);
    EXPECT_NE(w->pvoice, 0u);
    EXPECT_EQ(control.Updates().size(), 1u);
}

TEST_F(Voices, EveryCallBecomesAnUpdateAtTheParameterTime) {
    SynthVoice* v = Voice();
    VoiceConfig config{1, 0, 1};
    ASSERT_EQ(alSynAllocVoice(rig.synth, v, &config), 1);
    alSynStartVoice(rig.synth, v, 0x80301000);
    alSynStartVoiceParams(rig.synth, v, 0x80302000, 1.5f, -2, 100, 0x85, 1000);
    alSynStopVoice(rig.synth, v);
    alSynSetVol(rig.synth, v, 1000, 1000);
    alSynSetPitch(rig.synth, v, 0.75f);
    alSynSetPan(rig.synth, v, 200);
    // Values from 0x80 up are taken as negative bytes and their size is stored: 0x90 is 144, or
    // -112 as a signed byte, giving 112. Smaller values pass unchanged.
    const std::pair<uint8_t, uint32_t> mixes[] = {{0x90, 112}, {0x80, 128}, {0x20, 32}, {0x7F, 127}, {0, 0}};
    for (auto [mix, want] : mixes) alSynSetFXMix(rig.synth, v, mix);

    auto u = control.Updates();
    // Six calls and five mixes make 11 records in call order; the allocation from the free list
    // posted none.
    ASSERT_EQ(u.size(), 6u + std::size(mixes));
    for (const UpdateRecord& r : u) {
        EXPECT_EQ(r.time, 4800);
        EXPECT_EQ(r.next, 0u);
    }
    EXPECT_EQ(u[0].type, kUpdateStart);
    EXPECT_EQ(u[0].unityPitch, 1);
    EXPECT_EQ(u[0].data[0], 0x80301000u);

    // Start parameters fill the same record slot with a layout of their own, so the record is read
    // through that type.
    const auto& start = reinterpret_cast<const StartParamsUpdate&>(u[1]);
    EXPECT_EQ(start.type, kUpdateStartParams);
    EXPECT_EQ(start.unityPitch, 1);
    EXPECT_EQ(start.pitch, 1.5f);
    EXPECT_EQ(start.volume, -2);
    EXPECT_EQ(start.pan, 100);
    // The mix is stored raw here, unlike in alSynSetFXMix, which would turn 0x85 into 123.
    EXPECT_EQ(start.fxMix, 0x85);
    EXPECT_EQ(start.rampSamples, 16);
    EXPECT_EQ(start.waveTable, 0x80302000u);

    EXPECT_EQ(u[2].type, kUpdateStop);
    EXPECT_EQ(u[3].type, kUpdateVolume);
    EXPECT_EQ(u[3].data[0], 1000u);
    EXPECT_EQ(u[3].data[1], 16u);  // 22.05 samples, rounded, then down to 16
    EXPECT_EQ(u[4].type, kUpdatePitch);
    EXPECT_EQ(std::bit_cast<float>(u[4].data[0]), 0.75f);
    EXPECT_EQ(u[5].type, kUpdatePan);
    EXPECT_EQ(u[5].data[0], 200u);
    for (size_t k = 0; k < std::size(mixes); ++k) {
        EXPECT_EQ(u[6 + k].type, kUpdateFxMix);
        EXPECT_EQ(u[6 + k].data[0], mixes[k].second) << int(mixes[k].first);
    }
    EXPECT_EQ(rig.FreeUpdates(), 32 - int(u.size()));
}

TEST_F(Voices, ANegativeVolumeIsSignExtended) {
    SynthVoice* v = Allocated(1);
    alSynSetVol(rig.synth, v, -5, 100000);
    ASSERT_EQ(control.Updates().size(), 1u);
    // The data word is unsigned, so -5 has to be widened with its sign; a plain 16-bit copy would
    // read back as 65531.
    EXPECT_EQ(int32_t(control.Updates()[0].data[0]), -5);
    EXPECT_EQ(control.Updates()[0].data[1], 2192u);  // 2,205 down to a multiple of 16
}

TEST_F(Voices, WithoutAnUpdateRecordOrAPhysicalVoiceCallsDoNothingButStartsCount) {
    using CallFn = std::function<void(Synth*, SynthVoice*)>;
    const std::vector<std::pair<std::string, CallFn>> calls = {
        {"start", [](Synth* s, SynthVoice* v) { alSynStartVoice(s, v, 1); }},
        {"start params", [](Synth* s, SynthVoice* v) { alSynStartVoiceParams(s, v, 1, 1.0f, 1, 64, 0, 0); }},
        {"stop", [](Synth* s, SynthVoice* v) { alSynStopVoice(s, v); }},
        {"volume", [](Synth* s, SynthVoice* v) { alSynSetVol(s, v, 1, 0); }},
        {"pitch", [](Synth* s, SynthVoice* v) { alSynSetPitch(s, v, 2.0f); }},
        {"pan", [](Synth* s, SynthVoice* v) { alSynSetPan(s, v, 1); }},
        {"fx mix", [](Synth* s, SynthVoice* v) { alSynSetFXMix(s, v, 1); }},
    };
    SynthVoice* without = Voice();  // never allocated
    SynthVoice* with = Allocated(1);
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        // The counter is global and outlives a test, so only its growth is checked.
        int32_t starts = gAudioDbgStarts;
        call(rig.synth, without);
        EXPECT_TRUE(control.Updates().empty());
        // Matches "start" and "start params" but not "stop".
        int32_t counted = name.rfind("start", 0) == 0 ? 1 : 0;
        EXPECT_EQ(gAudioDbgStarts, starts + counted);

        // Emptying the head of the free record list makes every request for a record fail. It is
        // put back before the checks, so the records are there for the next call and for the count
        // of 32.
        uint32_t saved = rig.synth->updates;
        rig.synth->updates = 0;
        call(rig.synth, with);
        rig.synth->updates = saved;
        EXPECT_TRUE(control.Updates().empty());
        // Both failed starts were counted, the one without a physical voice and the one without a
        // record.
        EXPECT_EQ(gAudioDbgStarts, starts + 2 * counted);
        EXPECT_EQ(rig.FreeUpdates(), 32);
    }
}

}  // namespace
