// The game's entry points into the audio library: each library call is
// replaced here by a recording fake (through --wrap), so a row shows what an
// entry point passes on, narrowed, and what it gives back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "audiolib/entry_points.h"
#include "audiolib/seq_player.h"
#include "audiolib/sound_player.h"
#include "tests/support/call_watch.h"

// Records the call and answers what the test set; the library is not reached.
#define ZP2_WRAP_FAKE(ret, name, params, args)                    \
    extern "C" ret __wrap_##name params {                         \
        ::zp2test::RecordCall(#name, ::zp2test::CallArgs args);   \
        return ::zp2test::Answer<ret>(#name);                     \
    }

// With the linker's --wrap option a reference to alUnlink goes to __wrap_alUnlink, so a fake takes
// effect only if the link options name its function too. extern "C" keeps the symbol unmangled.
// The parameter types matter: a value is recorded after its conversion to them, so the fake of
// alCSPSetVol sees an int16_t.
ZP2_WRAP_FAKE(void, alUnlink, (ListLink * n), (n))
ZP2_WRAP_FAKE(void, alLink, (ListLink * n, ListLink* after), (n, after))
ZP2_WRAP_FAKE(void, alInit, (SynthGlobals * g, SynthConfig* c), (g, c))
ZP2_WRAP_FAKE(void, alCSeqNew, (CSeqState * s, uint8_t* d), (s, d))
ZP2_WRAP_FAKE(void, alCSPNew, (CSeqPlayer * p, CSeqPlayerConfig* c), (p, c))
ZP2_WRAP_FAKE(void, alCSPSetBank, (CSeqPlayer * p, SoundBank* b), (p, b))
ZP2_WRAP_FAKE(void, alCSPSetChlPriority, (CSeqPlayer * p, uint8_t c, uint8_t pr), (p, c, pr))
ZP2_WRAP_FAKE(void, alCSPSetSeq, (CSeqPlayer * p, CSeqState* s), (p, s))
ZP2_WRAP_FAKE(void, alCSPPlay, (CSeqPlayer * p), (p))
ZP2_WRAP_FAKE(int32_t, alCSPGetState, (CSeqPlayer * p), (p))
ZP2_WRAP_FAKE(void, alCSPSetVol, (CSeqPlayer * p, int16_t v), (p, v))
ZP2_WRAP_FAKE(void, alCSPStop, (CSeqPlayer * p), (p))
ZP2_WRAP_FAKE(void, alSndpNew, (SndPlayer * p, SndPlayerConfig* c), (p, c))
ZP2_WRAP_FAKE(int32_t, alSndpAllocate, (SndPlayer * p, Sound* s), (p, s))
ZP2_WRAP_FAKE(void, alSndpDeallocate, (SndPlayer * p, int32_t i), (p, i))
ZP2_WRAP_FAKE(void, alSndpSetSound, (SndPlayer * p, int32_t i), (p, i))
ZP2_WRAP_FAKE(void, alSndpPlay, (SndPlayer * p), (p))
ZP2_WRAP_FAKE(void, alSndpStop, (SndPlayer * p), (p))
ZP2_WRAP_FAKE(int32_t, alSndpGetState, (SndPlayer * p), (p))
ZP2_WRAP_FAKE(void, alSndpSetPitch, (SndPlayer * p, float f), (p, f))
ZP2_WRAP_FAKE(void, alSndpSetPriority, (SndPlayer * p, int32_t i, int16_t pr), (p, i, pr))
ZP2_WRAP_FAKE(void, alSndpSetVol, (SndPlayer * p, int16_t v), (p, v))
ZP2_WRAP_FAKE(void, alSndpSetPan, (SndPlayer * p, uint8_t v), (p, v))
ZP2_WRAP_FAKE(void, alSndpSetFXMix, (SndPlayer * p, uint8_t v), (p, v))
ZP2_WRAP_FAKE(AudioCommand*, alAudioFrame, (AudioCommand * l, int32_t* c, int16_t* b, int32_t n), (l, c, b, n))
ZP2_WRAP_FAKE(void, zp2_pcm_play, (), ())
ZP2_WRAP_FAKE(void, zp2_pcm_stop, (), ())
ZP2_WRAP_FAKE(void, zp2_pcm_vol, (int32_t v), (v))

namespace {

using zp2test::WatchedCall;

// Stand for addresses and are not read through, since the fakes only record them. They differ from
// one another so that swapped arguments show, and their top bit is set, so a sign-extended one
// would not equal the plain value in 64 bits.
constexpr uint32_t kA = 0x80401230;
constexpr uint32_t kB = 0x80405670;
constexpr uint32_t kC = 0x80409AB0;

// Widens with the sign kept, so a negative value becomes the matching 64-bit pattern: S(-1) is
// 0xFFFFFFFFFFFFFFFF.
uint64_t S(int64_t v) { return uint64_t(v); }

// One entry point with the library calls expected from it, in order. A row with an answer needs at
// least one call, as the answer goes to the first.
struct Row {
    const char* entry;
    // For an entry point that returns nothing, the lambda uses the comma operator to make the call
    // and then give 0.
    std::function<uint64_t()> call;  // the entry point's result, 0 when none
    std::vector<WatchedCall> calls;
    // Empty when the library call returns nothing; the loop below then sets no answer.
    std::vector<uint64_t> answer;  // what the library call gives
    uint64_t result;
};

TEST(AudioEntryPoints, EachPassesItsArgumentsNarrowedAndReturnsTheLibrarysAnswer) {
    // The arguments are wider than what the library takes, so that the narrowing shows: 0x1FE
    // becomes 0xFE, 0x12345 becomes 0x2345, and 0x18000 becomes 0x8000, which is -32768 as
    // int16_t. The priority 0x1F7 arrives as 0xF7 although alSndpSetPriority takes an int16_t, so
    // the cut to 8 bits happens in the entry point. Play, stop and volume of the sequence player
    // make a second call, to the zp2_pcm functions, after the library's own.
    const std::vector<Row> rows = {
        {"func_8007DA18", [] { return func_8007DA18(kA), 0u; }, {{"alUnlink", {kA}}}, {}, 0},
        {"func_8007DA48", [] { return func_8007DA48(kA, kB), 0u; }, {{"alLink", {kA, kB}}}, {}, 0},
        {"func_8007DAA4", [] { return func_8007DAA4(kA, kB), 0u; }, {{"alInit", {kA, kB}}}, {}, 0},
        {"func_8007E074", [] { return func_8007E074(kA, kB), 0u; }, {{"alCSeqNew", {kA, kB}}}, {}, 0},
        {"func_8007FBD8", [] { return func_8007FBD8(kA, kB), 0u; }, {{"alCSPNew", {kA, kB}}}, {}, 0},
        {"func_8007E9D8", [] { return func_8007E9D8(kA, kB), 0u; }, {{"alCSPSetBank", {kA, kB}}}, {}, 0},
        {"func_8007EA18", [] { return func_8007EA18(kA, 0x1FE, 0x305), 0u; },
         {{"alCSPSetChlPriority", {kA, 0xFE, 0x05}}}, {}, 0},
        {"func_8007EA68", [] { return func_8007EA68(kA, kB), 0u; }, {{"alCSPSetSeq", {kA, kB}}}, {}, 0},
        {"func_8007E5E8", [] { return func_8007E5E8(kA), 0u; }, {{"alCSPPlay", {kA}}, {"zp2_pcm_play", {}}}, {}, 0},
        {"func_8007E5D8", [] { return S(func_8007E5D8(kA)); }, {{"alCSPGetState", {kA}}}, {2}, 2},
        {"func_8007EAA8", [] { return func_8007EAA8(kA, 0x12345), 0u; },
         {{"alCSPSetVol", {kA, 0x2345}}, {"zp2_pcm_vol", {0x2345}}}, {}, 0},
        {"func_8007EAA8 (negative as s16)", [] { return func_8007EAA8(kA, 0x18000), 0u; },
         {{"alCSPSetVol", {kA, S(-32768)}}, {"zp2_pcm_vol", {S(-32768)}}}, {}, 0},
        {"func_8007EAE8", [] { return func_8007EAE8(kA), 0u; }, {{"alCSPStop", {kA}}, {"zp2_pcm_stop", {}}}, {}, 0},
        {"func_800822DC", [] { return func_800822DC(kA, kB), 0u; }, {{"alSndpNew", {kA, kB}}}, {}, 0},
        {"func_80082418", [] { return S(func_80082418(kA, kB)); }, {{"alSndpAllocate", {kA, kB}}}, {S(-1)}, S(-1)},
        {"func_80082418 (a slot)", [] { return S(func_80082418(kA, kB)); }, {{"alSndpAllocate", {kA, kB}}}, {27}, 27},
        {"func_800824B8", [] { return func_800824B8(kA, 9), 0u; }, {{"alSndpDeallocate", {kA, 9}}}, {}, 0},
        {"func_80082508", [] { return func_80082508(kA, -1), 0u; }, {{"alSndpSetSound", {kA, S(-1)}}}, {}, 0},
        {"func_80082528", [] { return func_80082528(kA), 0u; }, {{"alSndpPlay", {kA}}}, {}, 0},
        {"func_80082598", [] { return func_80082598(kA), 0u; }, {{"alSndpStop", {kA}}}, {}, 0},
        {"func_800825E8", [] { return S(func_800825E8(kA)); }, {{"alSndpGetState", {kA}}}, {1}, 1},
        {"func_80082608", [] { return func_80082608(kA, 1.5f), 0u; },
         {{"alSndpSetPitch", {kA, zp2test::FloatArg(1.5f)}}}, {}, 0},
        {"func_80082668", [] { return func_80082668(kA, 3, 0x1F7), 0u; }, {{"alSndpSetPriority", {kA, 3, 0xF7}}}, {}, 0},
        {"func_80082698", [] { return func_80082698(kA, 0x1FFFF), 0u; }, {{"alSndpSetVol", {kA, S(-1)}}}, {}, 0},
        {"func_800826F8", [] { return func_800826F8(kA, 0x1C0), 0u; }, {{"alSndpSetPan", {kA, 0xC0}}}, {}, 0},
        {"func_80082758", [] { return func_80082758(kA, 0x27F), 0u; }, {{"alSndpSetFXMix", {kA, 0x7F}}}, {}, 0},
        {"func_80082900", [] { return uint64_t(func_80082900(kA, kB, kC, 368)); },
         {{"alAudioFrame", {kA, kB, kC, 368}}}, {kA + 8 * 60}, kA + 8 * 60},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.entry);
        // The record is shared by the rows, so it is emptied before the call; otherwise the calls
        // of the row before would be counted too.
        zp2test::ClearWatchedCalls();
        // Set before the call below, as the fake takes its answer while the entry point runs.
        if (!r.answer.empty()) zp2test::SetAnswers(r.calls.front().name, r.answer);
        EXPECT_EQ(r.call(), r.result);
        const std::vector<WatchedCall> got = zp2test::WatchedCalls();
        // ASSERT, because the loop below indexes r.calls by the size of got and must not run past
        // its end.
        ASSERT_EQ(got.size(), r.calls.size());
        for (size_t i = 0; i < got.size(); ++i) {
            // Compared by position, so the order counts as well: alCSPStop has to come before
            // zp2_pcm_stop.
            EXPECT_EQ(got[i].name, r.calls[i].name);
            EXPECT_EQ(got[i].args, r.calls[i].args);
        }
        // Takes the answer back, so that it does not reach a later row with the same call:
        // alSndpAllocate gives -1 in one row and 27 in the next.
        if (!r.answer.empty()) zp2test::SetAnswers(r.calls.front().name, {});
    }
}

}  // namespace
