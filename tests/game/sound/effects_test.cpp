// Sound effects on the real sound player: the request ring, the service as
// scripted frames of the audio build, the speech queue. The effect instrument
// is a test bank of 140 sounds with known rates, priorities and volumes; the
// sound player's entry points are watched.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "audiolib/entry_points.h"
#include "game/core/core.h"
#include "game/sound/driver.h"
#include "game/sound/sound.h"
#include "port/soundring/soundring.h"
#include "port/ultra/ultra64.h"
#include "port/ultra/ultra_link.h"
#include "tests/game/sound/audio_fixture.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/effect_bank.h"
#include "tests/support/game_thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/occurrences.h"
#include "tests/support/recording_audio.h"
#include "zp2_data.h"

// Arguments are recorded in the order listed, so Args finds the player at 0 and the setting at 1.
// func_80082668 is the exception among the settings: its priority is at 2, after the sound index.
ZP2_WATCH(void, func_800824B8, (uint32_t player, int32_t index), (player, index))
ZP2_WATCH(void, func_80082528, (uint32_t player), (player))
ZP2_WATCH(void, func_80082598, (uint32_t player), (player))
ZP2_WATCH(void, func_80082608, (uint32_t player, float pitch), (player, pitch))
ZP2_WATCH(void, func_80082668, (uint32_t player, int32_t index, int32_t priority), (player, index, priority))
ZP2_WATCH(void, func_80082698, (uint32_t player, int32_t volume), (player, volume))
ZP2_WATCH(void, func_800826F8, (uint32_t player, int32_t pan), (player, pan))
ZP2_WATCH(void, func_80082758, (uint32_t player, int32_t mix), (player, mix))

// The allocation, with an answer of -1 on request.
extern "C" int32_t __real_func_80082418(uint32_t player, uint32_t sound);
namespace {
bool sRefuseAllocation = false;
}
// The call is recorded before the flag is looked at, so a refused allocation still counts as a
// call. The real allocator is not reached then, and the player's own sounds stay as they were.
extern "C" int32_t __wrap_func_80082418(uint32_t player, uint32_t sound) {
    zp2test::RecordCall("func_80082418", {player, sound});
    return sRefuseAllocation ? -1 : __real_func_80082418(player, sound);
}

namespace {

using zp2test::ChildChecks;
using zp2test::WatchedCalls;

// The body returns its count of failed checks, which becomes the exit code, so only a body without
// failures passes. The child's error text and output are shown when it does not.
void InChild(const std::function<int()>& body) {
    auto r = zp2test::RunGameThread(body);
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
}

// Rates, priorities and volumes by id.
u16 RateOf(int id) { return u16(8000 + 100 * id); }
// Cycles through 1 to 7 and never gives 0: id 6 has priority 7, id 7 has 1.
u8 PriorityOf(int id) { return u8(id % 7 + 1); }

// Both are left allocated on purpose of lifetime: the game keeps plain addresses into the bank,
// such as the one in D_801808DC, so neither may be freed while frames still run.
zp2test::LowArena* sArena = nullptr;
zp2test::EffectBankShape* sBank = nullptr;

// Start-up on the synthetic ROM, then the test bank as the effect instrument.
void StartUp() {
    audiotest::Install(audiotest::AudioRom());
    D_80182EA8.effectsVolume = 0x10000;
    D_80182EA8.speechVolume = 0x10000;
    func_8005C0BC();
    sArena = new zp2test::LowArena(1u << 20);
    sBank = new zp2test::EffectBankShape(*sArena, {});
    // Every sound holds until it is stopped, then ends within the next frame.
    AudioPtr<Envelope>(sBank->At(0)->envelope)->decayTime = -1;
    // Follows two links: the word at file + 4 leads to the bank, and the word at bank + 12 to its
    // first instrument. That instrument replaces the effect instrument the start-up chose, so ids
    // now index the test bank.
    const u32 bank = GameLoad32(GameWord(sBank->file) + 4);
    D_801808DC = GameLoad32(bank + 12);
    // The rate and volume tables are indexed one past the id, the priority table by the id itself.
    // For id 0 the rate is at D_800928DC[1] but the priority at D_80092848[0].
    for (int id = 0; id < 140; ++id) {
        D_800928DC[1 + id] = RateOf(id);
        D_80092848[id] = PriorityOf(id);
        D_80092A00[1 + id] = 255;
    }
    // One frame runs before the record is cleared, so calls made by start-up and by the first
    // service do not show up in a test's counts.
    func_8005C538(0);
    func_8005C688();
    zp2test::ClearWatchedCalls();
}

// Runs one audio frame and its build. Posted requests only sit in the ring until this is called,
// so a test must run a frame before it looks at slots or at calls to the sound player.
void Frame() {
    func_8005C538(0);
    func_8005C688();
}

// Collects argument k of the named call, in call order. The result is empty if the call was not
// made, so comparing it with a one-element vector checks the number of calls as well as the value.
std::vector<int64_t> Args(const std::string& name, size_t k) {
    std::vector<int64_t> out;
    for (const auto& c : WatchedCalls(name)) out.push_back(int64_t(c.args[k]));
    return out;
}
// The pitch was recorded as the bits of a float in an integer, so it has to be cast back bit by
// bit; a numeric conversion would give a huge number.
std::vector<float> Pitches() {
    std::vector<float> out;
    for (const auto& c : WatchedCalls("func_80082608")) out.push_back(std::bit_cast<float>(uint32_t(c.args[1])));
    return out;
}
size_t Count(const char* name) { return WatchedCalls(name).size(); }
// Counts slots in any state but 0. A stopping slot, state 3, is still held until a later service
// releases it.
int Held() {
    int n = 0;
    for (const SoundSlot& s : D_80180908) n += s.state != 0;
    return n;
}
// The state is tested along with the handle, so a free slot is passed over even if it still
// carries the handle of the sound it last held. Null therefore means that no slot holds the sound,
// playing or stopping.
const SoundSlot* SlotOf(u32 handle) {
    for (const SoundSlot& s : D_80180908)
        if (s.handle == handle && s.state != 0) return &s;
    return nullptr;
}

TEST(SoundRing, FullAfter127PostsAndHandlesSkipZero) {
    InChild([] {
        ChildChecks check;
        StartUp();
        check.Case("127 posts fill the ring; the 128th start answers 0, an update or stop is lost");
        // The ring has 128 entries but takes 127 requests. Equal read and write indices mean
        // empty, so a 128th request would make a full ring look like an empty one.
        for (int i = 0; i < 127; ++i) CHILD_CHECK(check, func_8005CCE0(1, 0x10000, 64, 0, 1.0f) != 0);
        const s32 write = D_8009282C;
        // Adding 127 modulo 128 steps back one entry without going negative: with write at 0 it
        // gives 127. The copy lets the test see that the refused posts leave the newest request
        // untouched.
        const SoundRequest last = D_80180B38[(write + 127) % 128];
        CHILD_CHECK_EQ(check, func_8005CCE0(1, 0x10000, 64, 0, 1.0f), 0u);
        func_8005CD90(5, 0, 0, 0, 1.0f);
        func_8005CE14(5);
        CHILD_CHECK_EQ(check, D_8009282C, write);
        CHILD_CHECK(check, std::memcmp(&D_80180B38[(write + 127) % 128], &last, sizeof last) == 0);
        // A single service empties the whole ring, although far fewer sounds can be held than were
        // posted; starts without a slot are consumed too.
        Frame();
        CHILD_CHECK_EQ(check, D_80092828, D_8009282C);

        check.Case("the indices wrap from 127 to 0");
        func_8005CFB4();
        for (int i = 0; i < 5; ++i) Frame();
        CHILD_CHECK_EQ(check, Held(), 0);
        // Moving both indices together keeps the ring empty. The four posts then land in entries
        // 126, 127, 0 and 1, which leaves the write index at 2.
        D_80092828 = D_8009282C = 126;
        std::vector<u32> across;
        for (int i = 0; i < 4; ++i) across.push_back(func_8005CCE0(50 + i, 0x10000, 64, 0, 1.0f));
        CHILD_CHECK_EQ(check, D_8009282C, 2);
        // The last of the four lies in entry 1, past the wrap, so a search that simply counted up
        // from 126 to the write index would miss it.
        CHILD_CHECK_EQ(check, func_8005CE68(across[3], 0, 0, 0), across[3]);
        Frame();
        CHILD_CHECK_EQ(check, D_80092828, 2);
        for (u32 x : across) CHILD_CHECK(check, SlotOf(x) && SlotOf(x)->state == 1);

        check.Case("0x7FFFFFFF is followed by 1");
        // Sets the next handle just below the top of the positive range. The three posts get
        // 0x7FFFFFFE, 0x7FFFFFFF and 1, so neither a negative handle nor 0, the answer for a
        // failed start, is given out.
        D_80092840 = 0x7FFFFFFE;
        CHILD_CHECK_EQ(check, func_8005CCE0(1, 0x10000, 64, 0, 1.0f), 0x7FFFFFFEu);
        CHILD_CHECK_EQ(check, func_8005CCE0(1, 0x10000, 64, 0, 1.0f), 0x7FFFFFFFu);
        CHILD_CHECK_EQ(check, func_8005CCE0(1, 0x10000, 64, 0, 1.0f), 1u);
        CHILD_CHECK_EQ(check, D_80092840, 2);
        return check.Failures();
    });
}

TEST(SoundRing, LookUpFindsQueuedAndPlayingSoundsButNotStoppingOnes) {
    InChild([] {
        ChildChecks check;
        StartUp();
        // Outputs on the game thread's stack, as game code passes them.
        struct Out {
            f32 pitch;
            s32 volume, pan;
        } out{};
        const u32 h = func_8005CCE0(3, 0x9000, 100, 5, 1.25f);
        // The look-up takes its outputs as game address words, and a word of 0 means that output
        // is not wanted.
        const u32 words[3] = {GameWord(&out.pitch), GameWord(&out.volume), GameWord(&out.pan)};
        check.Case("a queued start");
        CHILD_CHECK_EQ(check, func_8005CE68(h, words[0], words[1], words[2]), h);
        CHILD_CHECK_EQ(check, out.pitch, 1.25f);
        CHILD_CHECK_EQ(check, out.volume, 0x9000);
        CHILD_CHECK_EQ(check, out.pan, 100);
        check.Case("an update queued is not a start");
        // h + 1 has not been given to a sound yet, so the only trace of it in the ring is this
        // update. The look-up must go by the kind of request, not by the handle alone.
        func_8005CD90(h + 1, 1, 2, 3, 1.0f);
        CHILD_CHECK_EQ(check, func_8005CE68(h + 1, 0, 0, 0), 0u);
        check.Case("null outputs, a playing slot");
        Frame();
        CHILD_CHECK(check, SlotOf(h) != nullptr);
        CHILD_CHECK_EQ(check, func_8005CE68(h, 0, 0, 0), h);
        // Clearing the outputs first shows which ones are written: only the volume was asked for,
        // so the pitch must still read 0 afterwards.
        out = {};
        CHILD_CHECK_EQ(check, func_8005CE68(h, 0, words[1], 0), h);
        CHILD_CHECK_EQ(check, out.volume, 0x9000);
        CHILD_CHECK_EQ(check, out.pitch, 0.0f);
        check.Case("a stopping slot is not found");
        func_8005CE14(h);
        Frame();
        // The slot still exists with the same handle, yet the look-up answers 0. Code that waits
        // for a sound to end therefore sees it gone as soon as its stop is served, before the slot
        // is released.
        CHILD_CHECK(check, SlotOf(h) != nullptr && SlotOf(h)->state == 3);
        CHILD_CHECK_EQ(check, func_8005CE68(h, 0, 0, 0), 0u);
        check.Case("an unknown handle");
        CHILD_CHECK_EQ(check, func_8005CE68(0x1234, 0, 0, 0), 0u);
        return check.Failures();
    });
}

TEST(SoundService, StartPlaysWithPitchVolumePanMixAndPriorityFirst) {
    InChild([] {
        ChildChecks check;
        StartUp();
        // Pan 200 and mix 130 lie beyond the top of the range on purpose; both must reach the
        // player as 127.
        const u32 h = func_8005CCE0(7, 0x10000, 200, 130, 1.0f);
        CHILD_CHECK_EQ(check, Count("func_80082418"), 0u);  // nothing before the service
        Frame();
        CHILD_CHECK_EQ(check, Count("func_80082418"), 1u);
        CHILD_CHECK_EQ(check, WatchedCalls("func_80082418")[0].args[1], uint64_t(sBank->sounds[7]));
        CHILD_CHECK(check, Args("func_800826F8", 1) == std::vector<int64_t>{127});
        CHILD_CHECK(check, Args("func_80082758", 1) == std::vector<int64_t>{127});
        CHILD_CHECK(check, Args("func_80082698", 1) == std::vector<int64_t>{24575});
        // The factor is 1 / 22,050, so id 7 with rate 8,700 plays at about 0.3946. The floats are
        // compared exactly, which makes the order and the precision of this product matter.
        CHILD_CHECK(check, Pitches() == std::vector<float>{f32(RateOf(7)) * 1.0f * 4.5351473e-5f});
        CHILD_CHECK(check, Args("func_80082668", 2) == std::vector<int64_t>{PriorityOf(7)});
        // The priority is set before the play, and both after the other settings.
        std::vector<std::string> order;
        const std::vector<std::string> want = {"func_80082608", "func_80082698", "func_800826F8",
                                               "func_80082758", "func_80082668", "func_80082528"};
        // Keeps only the six calls whose order counts. The allocation and other watched calls are
        // left out, so they may fall anywhere without failing the comparison.
        for (const auto& c : WatchedCalls())
            if (std::find(want.begin(), want.end(), c.name) != want.end()) order.push_back(c.name);
        CHILD_CHECK(check, order == want);
        CHILD_CHECK_EQ(check, D_80092844, 1);
        CHILD_CHECK(check, SlotOf(h) && SlotOf(h)->state == 1 && SlotOf(h)->sound == 7);
        check.Case("a later frame sends nothing new for it");
        zp2test::ClearWatchedCalls();
        Frame();
        // Play, volume and pitch are sent on a change, not once a frame.
        CHILD_CHECK_EQ(check, Count("func_80082528") + Count("func_80082698") + Count("func_80082608"), 0u);
        return check.Failures();
    });
}

TEST(SoundService, StopsInTheFrameOfTheirStartAndStopAll) {
    InChild([] {
        ChildChecks check;
        StartUp();
        check.Case("a stop posted with its start: never played, released at the next service");
        // Both requests are served in the same frame. The start takes a slot and the stop moves it
        // to state 3 before it is played, so the player gets neither a play nor a stop call for
        // it.
        const u32 h = func_8005CCE0(2, 0x10000, 64, 0, 1.0f);
        func_8005CE14(h);
        Frame();
        CHILD_CHECK_EQ(check, Count("func_80082528"), 0u);
        CHILD_CHECK_EQ(check, Count("func_80082598"), 0u);
        CHILD_CHECK(check, SlotOf(h) && SlotOf(h)->state == 3);
        // The index is copied now because the next frame releases the slot, after which SlotOf
        // answers null.
        const s16 index = SlotOf(h)->index;
        Frame();
        // The record has not been cleared since start-up, so this also proves that the first of
        // the two frames released nothing.
        CHILD_CHECK(check, Args("func_800824B8", 1) == std::vector<int64_t>{index});
        CHILD_CHECK(check, SlotOf(h) == nullptr);
        CHILD_CHECK_EQ(check, D_80092844, 0);

        check.Case("a stop reaches its own sound, not its neighbour's");
        const u32 first = func_8005CCE0(2, 0x10000, 64, 0, 1.0f);
        const u32 second = func_8005CCE0(3, 0x10000, 64, 0, 1.0f);
        Frame();
        // The first sound holds until it is told to stop, so if it disappears during these frames,
        // the stop reached the wrong slot.
        func_8005CE14(second);
        for (int i = 0; i < 5; ++i) Frame();
        CHILD_CHECK(check, SlotOf(second) == nullptr);
        CHILD_CHECK(check, SlotOf(first) && SlotOf(first)->state == 1);
        CHILD_CHECK_EQ(check, func_8005CE68(first, 0, 0, 0), first);
        func_8005CE14(first);
        for (int i = 0; i < 5; ++i) Frame();
        CHILD_CHECK_EQ(check, Held(), 0);

        check.Case("stop-all stops the playing and discards this frame's starts");
        zp2test::ClearWatchedCalls();
        const u32 a = func_8005CCE0(2, 0x10000, 64, 0, 1.0f);
        Frame();
        // b is still in the ring when stop-all is asked for, while a already plays. Both end up in
        // state 3, but only a had been played and so only a needs a stop call.
        const u32 b = func_8005CCE0(3, 0x10000, 64, 0, 1.0f);
        func_8005CFB4();
        Frame();
        CHILD_CHECK_EQ(check, Count("func_80082528"), 1u);  // a's play only
        CHILD_CHECK_EQ(check, Count("func_80082598"), 1u);  // a's stop only
        CHILD_CHECK(check, SlotOf(a) && SlotOf(a)->state == 3);
        CHILD_CHECK(check, SlotOf(b) && SlotOf(b)->state == 3);
        CHILD_CHECK_EQ(check, D_8009283C, 0);
        // The limit of 200 frames turns a slot that is never released into a failed check instead
        // of an endless loop.
        for (int i = 0; i < 200 && Held() != 0; ++i) Frame();
        CHILD_CHECK_EQ(check, Held(), 0);
        CHILD_CHECK_EQ(check, D_80092844, 0);
        return check.Failures();
    });
}

TEST(SoundService, DroppedStartsAndUpdatesOfStoppingSlots) {
    InChild([] {
        ChildChecks check;
        StartUp();
        check.Case("an update of a stopping slot changes nothing");
        const u32 h = func_8005CCE0(4, 0x8000, 64, 0, 1.0f);
        Frame();
        func_8005CE14(h);
        Frame();
        // A copy, not a pointer, since the slot may be released and reused by the frame that
        // follows. The check below accepts either a released slot or one that is unchanged byte
        // for byte.
        const SoundSlot before = *SlotOf(h);
        zp2test::ClearWatchedCalls();
        func_8005CD90(h, 0x10000, 10, 10, 2.0f);
        Frame();
        CHILD_CHECK(check, SlotOf(h) == nullptr || std::memcmp(SlotOf(h), &before, sizeof before) == 0);
        CHILD_CHECK_EQ(check, Count("func_80082608") + Count("func_80082698") + Count("func_800826F8"), 0u);
        for (int i = 0; i < 200 && Held() != 0; ++i) Frame();

        check.Case("a 29th start with 28 held is dropped and never found");
        std::vector<u32> held;
        // Fills all 28 slots with different ids. The start after them is still posted and gets a
        // handle, because slots are given out at the service and not when a request is posted.
        for (int i = 0; i < 28; ++i) held.push_back(func_8005CCE0(30 + i, 0x10000, 64, 0, 1.0f));
        const u32 extra = func_8005CCE0(5, 0x10000, 64, 0, 1.0f);
        Frame();
        CHILD_CHECK_EQ(check, Held(), 28);
        CHILD_CHECK_EQ(check, D_80092844, 28);
        // A handle other than 0 only says that the request was queued. Once the service has
        // dropped it, the look-up answers 0 like for a sound that has ended.
        CHILD_CHECK_EQ(check, func_8005CE68(extra, 0, 0, 0), 0u);
        for (u32 x : held) CHILD_CHECK_EQ(check, func_8005CE68(x, 0, 0, 0), x);
        func_8005CFB4();
        for (int i = 0; i < 200 && Held() != 0; ++i) Frame();
        CHILD_CHECK_EQ(check, Held(), 0);

        check.Case("a start whose allocation answers -1 is dropped");
        sRefuseAllocation = true;
        const u32 refused = func_8005CCE0(5, 0x10000, 64, 0, 1.0f);
        Frame();
        sRefuseAllocation = false;
        CHILD_CHECK_EQ(check, Held(), 0);
        CHILD_CHECK_EQ(check, D_80092844, 0);
        CHILD_CHECK_EQ(check, func_8005CE68(refused, 0, 0, 0), 0u);
        // Allocation works again in this frame, so a start kept back for another try would now be
        // found. It must not be: a refused start is gone for good.
        Frame();
        CHILD_CHECK_EQ(check, func_8005CE68(refused, 0, 0, 0), 0u);
        return check.Failures();
    });
}

TEST(SoundService, UpdatesGlide) {
    InChild([] {
        ChildChecks check;
        StartUp();
        // With a rate of 22,050 the rate factor is 1, so the recorded ratios can be read directly
        // as the pitch.
        D_800928DC[1 + 9] = 22050;
        check.Case("pitch 1.0 to 2.0 in 40 updates; the 41st sets no pitch");
        const u32 h = func_8005CCE0(9, 0, 64, 0, 1.0f);
        Frame();
        zp2test::ClearWatchedCalls();
        // Each update moves the pitch by 0.025 toward its target, so 1.0 reaches 2.0 after 40 of
        // them. The glide advances with the updates, which is why each frame needs a new one
        // posted. The looser tolerance on the last value allows for rounding summed over the
        // steps.
        for (int i = 0; i < 40; ++i) {
            func_8005CD90(h, 0, 64, 0, 2.0f);
            Frame();
        }
        CHILD_CHECK_EQ(check, Pitches().size(), 40u);
        CHILD_CHECK(check, std::abs(Pitches().back() - 2.0f) < 1e-4f);
        CHILD_CHECK(check, std::abs(Pitches()[0] - 1.025f) < 1e-5f);
        func_8005CD90(h, 0, 64, 0, 2.0f);
        Frame();
        CHILD_CHECK_EQ(check, Pitches().size(), 40u);

        check.Case("volume 0 to 0x10000 in 8 updates of 8,192");
        zp2test::ClearWatchedCalls();
        std::vector<s32> volumes;
        // The start was posted with volume 0, so the volume climbs by 8,192 an update and is full
        // after eight. The ninth changes nothing and must not send the volume again, hence a count
        // of 8 for nine updates.
        for (int i = 0; i < 9; ++i) {
            func_8005CD90(h, 0x10000, 64, 0, 2.0f);
            Frame();
            volumes.push_back(SlotOf(h)->volume);
        }
        const std::vector<s32> want = {8192, 16384, 24576, 32768, 40960, 49152, 57344, 65536, 65536};
        CHILD_CHECK(check, volumes == want);
        CHILD_CHECK_EQ(check, Count("func_80082698"), 8u);
        CHILD_CHECK_EQ(check, Count("func_800826F8"), 0u);
        check.Case("a step of 8,191 is taken whole, one of 8,192 too");
        // Starting from 65,536 the targets are 57,345, then 65,536 again, then 57,344. Each target
        // is taken from the slot's present volume, so every step has exactly the size listed.
        for (s32 step : {-8191, 8191, -8192}) {
            const s32 target = SlotOf(h)->volume + step;
            func_8005CD90(h, target, 64, 0, 2.0f);
            Frame();
            CHILD_CHECK_EQ(check, SlotOf(h)->volume, target);
        }
        // The gap left by the last step is 8,192, so a single update brings the volume back to
        // full.
        func_8005CD90(h, 0x10000, 64, 0, 2.0f);
        Frame();
        Frame();
        check.Case("a small step is taken whole; pan and mix together");
        zp2test::ClearWatchedCalls();
        // Only the mix differs from the last update, 9 instead of 0, while the pan stays at 64.
        // Both are sent all the same, since a change in either sends the pair.
        func_8005CD90(h, 0x10000 - 100, 64, 9, 2.0f);
        Frame();
        CHILD_CHECK_EQ(check, SlotOf(h)->volume, 0x10000 - 100);
        CHILD_CHECK(check, Args("func_800826F8", 1) == std::vector<int64_t>{64});
        CHILD_CHECK(check, Args("func_80082758", 1) == std::vector<int64_t>{9});
        return check.Failures();
    });
}

TEST(SoundService, PitchRatiosAndVolumes) {
    InChild([] {
        ChildChecks check;
        StartUp();
        // The third and fourth rows test the limits: 44,100 at 1.5 would be a ratio of 3.0 and is
        // held to 2.0, while 8,000 at 0.001 would be about 0.00036 and is raised to 0.001.
        const struct {
            u16 rate;
            f32 pitch, ratio;
        } pitches[] = {{22050, 1.0f, 1.0f}, {11025, 1.0f, 0.5f}, {44100, 1.5f, 2.0f}, {8000, 0.001f, 0.001f}};
        for (const auto& c : pitches) {
            check.Case("rate " + std::to_string(c.rate) + " at " + std::to_string(c.pitch));
            zp2test::ClearWatchedCalls();
            D_800928DC[1 + 40] = c.rate;
            func_8005CCE0(40, 0x10000, 64, 0, c.pitch);
            Frame();
            CHILD_CHECK(check, Pitches() == std::vector<float>{c.ratio});
        }
        // The four sounds above would otherwise hold on through the volume cases and keep their
        // slots.
        func_8005CFB4();
        Frame();
        // The results agree with table / 255 × slot / 0x10000 × effects / 0x10000 × 0.75 × 32,767,
        // rounded down. The second row gives 0.502 × 0.5 × 0.75 × 24,575, so 4,625. The last would
        // give 73,725 and is held to 32,767.
        const struct {
            u8 table;
            s32 slot, effects;
            s32 id;  // 41: the effect volume; 106: the speech volume
            s64 out;
        } volumes[] = {{255, 0x10000, 0x10000, 41, 24575}, {128, 0x8000, 0xC000, 41, 4625},
                       {255, 0x10000, 0xC000, 41, 18431}, {255, 0x10000, 0xC000, 106, 18431},
                       {255, 0x10000, 0, 41, 0},          {255, 0x10000, 0x30000, 41, 32767}};
        for (const auto& c : volumes) {
            check.Case("volume " + std::to_string(c.table) + " " + std::to_string(c.slot) + " " +
                       std::to_string(c.effects) + " id " + std::to_string(c.id));
            zp2test::ClearWatchedCalls();
            D_80092A00[1 + c.id] = c.table;
            // The volume under test goes to the variable meant for the id and the other stays
            // full, so using the wrong one for id 106 would give 24,575 instead of 18,431. Writing
            // them directly leaves D_80092838 alone, so sounds from earlier rounds are not sent
            // their volume again.
            D_80092830 = c.id == 106 ? 0x10000 : c.effects;
            D_80092834 = c.id == 106 ? c.effects : 0x10000;
            func_8005CCE0(c.id, c.slot, 64, 0, 1.0f);
            Frame();
            CHILD_CHECK(check, Args("func_80082698", 1) == std::vector<int64_t>{c.out});
        }
        return check.Failures();
    });
}

TEST(SoundService, AnEffectVolumeChangeReappliesEveryPlayingSound) {
    InChild([] {
        ChildChecks check;
        StartUp();
        // Ids of each class: the effect volume, the saved record's, the speech volume.
        const int ids[] = {17, 23, 14, 15, 16, 24, 25, 106, 139};
        std::vector<u32> handles;
        for (int id : ids) handles.push_back(func_8005CCE0(id, 0x10000, 64, 0, 1.0f));
        Frame();
        zp2test::ClearWatchedCalls();
        // Three sources feed the volumes: this record, the effect volume and the speech volume.
        // The sounds keep their own volume of 0x10000, so whatever changes in the calls below
        // comes from these.
        D_80182EA8.effectsVolume = 0x8000;  // read at each apply
        func_8005CF84(0);
        func_8005CF9C(0x8000);
        // The setters only raise this flag. The volumes are sent by the next service, which also
        // lowers it, so two changes before one frame cost a single pass over the slots.
        CHILD_CHECK_EQ(check, D_80092838, 1);
        Frame();
        CHILD_CHECK_EQ(check, D_80092838, 0);
        // In the order of the starts. Ids 17 and 23 follow the effect volume, now 0; the others
        // are at half of the full 24,575, rounded down to 12,287.
        const std::vector<int64_t> want = {0, 0, 12287, 12287, 12287, 12287, 12287, 12287, 12287};
        CHILD_CHECK(check, Args("func_80082698", 1) == want);
        CHILD_CHECK_EQ(check, Count("func_80082608"), 0u);
        CHILD_CHECK_EQ(check, Count("func_80082528"), 0u);
        zp2test::ClearWatchedCalls();
        Frame();
        CHILD_CHECK_EQ(check, Count("func_80082698"), 0u);
        return check.Failures();
    });
}

TEST(SoundService, IdsPastTheBankAreDroppedWithOneLineEach) {
    InChild([] {
        ChildChecks check;
        StartUp();
        zp2test::LogCapture log;
        // The second round repeats both ids to show that the line is logged once for an id, not
        // once for a request. 140 is the first id past the bank's last sound, 139.
        for (int round = 0; round < 2; ++round) {
            func_8005CCE0(140, 0x10000, 64, 0, 1.0f);
            func_8005CCE0(0xFFFF, 0x10000, 64, 0, 1.0f);
            Frame();
        }
        CHILD_CHECK_EQ(check, Count("func_80082418"), 0u);
        CHILD_CHECK_EQ(check, Held(), 0);
        CHILD_CHECK_EQ(check, zp2test::Occurrences(log.Text(), "[zp2] sound: no sound 140 in the effect bank\n"), 1u);
        CHILD_CHECK_EQ(check, zp2test::Occurrences(log.Text(), "[zp2] sound: no sound 65535 in the effect bank\n"), 1u);
        check.Case("a bank of fewer sounds bounds the ids too");
        *GamePtr<s16>(D_801808DC + 14) = 20;
        // The count just written makes 19 the last valid id, so the pair tests both sides of the
        // limit. Nothing has been allocated in this test before, so the single allocation counted
        // below belongs to 19.
        func_8005CCE0(20, 0x10000, 64, 0, 1.0f);
        func_8005CCE0(19, 0x10000, 64, 0, 1.0f);
        Frame();
        CHILD_CHECK_EQ(check, Count("func_80082418"), 1u);
        CHILD_CHECK_EQ(check, zp2test::Occurrences(log.Text(), "[zp2] sound: no sound 20 in the effect bank\n"), 1u);
        return check.Failures();
    });
}

// Speech: the queue on the game-logic side, the lines through the ring.
void SpeechStartUp(s32 humans) {
    // The queue is emptied only after the full start-up, and no racer is marked as finished, so a
    // line for any of the players is accepted unless a test changes that.
    StartUp();
    func_8005CFC4();
    D_80173C28 = humans;
    D_80091E5C = 1;
    for (auto& r : D_80170880) r.finished = 0;
}
// D_80181578 is where lines are taken out and D_8018157C where they go in. Adding 8 keeps the
// difference from going negative after a wrap: taking from 6 and adding at 1 gives 3.
s32 Queued() { return (D_8018157C - D_80181578 + 8) % 8; }

TEST(SpeechQueue, QueueingRules) {
    InChild([] {
        ChildChecks check;
        SpeechStartUp(2);
        // Players count from 0, so with two of them 1 is the last valid number and 2 is refused. A
        // negative number stands for no player in particular and is not checked against the
        // racers.
        struct Case {
            const char* name;
            s32 speech, player, finished;  // finished: that racer's race is over
            s32 queued;
        } cases[] = {
            {"a line for player 1 of two", 0x10000, 1, 0, 1}, {"no player", 0x10000, -1, 0, 1},
            {"speech volume 0", 0, 0, 0, 0},                  {"speech volume below 0", -5, -1, 0, 0},
            {"player 2 of two", 0x10000, 2, 0, 0},            {"a finished player", 0x10000, 0, 1, 0},
        };
        for (const Case& c : cases) {
            check.Case(c.name);
            func_8005CFC4();
            D_80092834 = c.speech;
            D_80170880[0].finished = c.finished;
            func_8005CFE0(110, c.player);
            CHILD_CHECK_EQ(check, Queued(), c.queued);
        }
        check.Case("the eighth line while seven wait is dropped");
        func_8005CFC4();
        D_80092834 = 0x10000;
        D_80170880[0].finished = 0;
        for (int i = 0; i < 8; ++i) func_8005CFE0(110 + i, -1);
        CHILD_CHECK_EQ(check, Queued(), 7);
        CHILD_CHECK_EQ(check, D_80181538[(D_8018157C + 7) % 8], 116);
        check.Case("emptied");
        func_8005CFC4();
        CHILD_CHECK_EQ(check, D_80181578, 0);
        CHILD_CHECK_EQ(check, D_8018157C, 0);
        CHILD_CHECK_EQ(check, D_80181580, 0u);
        return check.Failures();
    });
}

TEST(SpeechQueue, PanTowardThePlayersView) {
    InChild([] {
        ChildChecks check;
        SpeechStartUp(4);
        // The pan is 64 plus one and a half times the table entry, with the fraction cut off: -21
        // gives -31.5, cut to -31, so 33; 21 gives 31, so 95.
        const struct {
            s8 entry;
            s32 pan;
        } cases[] = {{-21, 33}, {-1, 63}, {21, 95}, {0, 64}};  // toward zero: -1 gives 63, not 62
        for (s32 view = 0; view < 4; ++view) {
            check.Case("view " + std::to_string(view));
            // The table has four entries to a row, one for each view, and the expected pans come
            // from row 1. Row 0 gets 99, which would give a pan far from any expected one if it
            // were read.
            D_80092A94[1 * 4 + view] = cases[view].entry;
            D_80092A94[0 * 4 + view] = 99;  // another layout's entry
            func_8005CFC4();
            func_8005CFE0(120, view);
            CHILD_CHECK_EQ(check, D_80181558[0], cases[view].pan);
        }
        check.Case("a negative player is centred");
        func_8005CFC4();
        func_8005CFE0(120, -3);
        CHILD_CHECK_EQ(check, D_80181558[0], 64);
        return check.Failures();
    });
}

TEST(SpeechQueue, LinesPlayOneAfterAnother) {
    InChild([] {
        ChildChecks check;
        SpeechStartUp(1);
        // Row 1, view 0: an entry of 21 gives the first line a pan of 95, easy to tell from the
        // centred 64 of the second line, which has no player.
        D_80092A94[4] = 21;
        func_8005CFE0(110, 0);
        func_8005CFE0(111, -1);
        check.Case("the first starts at once, full volume, its pan, no mix, pitch 1");
        // Takes the next line from the queue and posts its start, leaving the handle in
        // D_80181580. Like any start it becomes a slot only in the following frame.
        func_8005D0C8();
        const u32 first = D_80181580;
        CHILD_CHECK(check, first != 0);
        Frame();
        CHILD_CHECK(check, SlotOf(first) && SlotOf(first)->sound == 110);
        CHILD_CHECK_EQ(check, SlotOf(first)->volume, 0x10000);
        CHILD_CHECK_EQ(check, SlotOf(first)->pan, 95);
        CHILD_CHECK_EQ(check, SlotOf(first)->mix, 0);
        CHILD_CHECK_EQ(check, SlotOf(first)->pitch, 1.0f);
        check.Case("the second waits while the first plays");
        // The call may be repeated while a line plays: as long as the look-up finds the current
        // handle, nothing is taken from the queue.
        for (int i = 0; i < 3; ++i) {
            func_8005D0C8();
            Frame();
        }
        CHILD_CHECK_EQ(check, D_80181580, first);
        CHILD_CHECK_EQ(check, Queued(), 1);
        check.Case("then starts once the first is gone");
        func_8005CE14(first);
        // The first frame serves the stop and the second releases the slot.
        Frame();
        Frame();
        CHILD_CHECK(check, SlotOf(first) == nullptr);
        func_8005D0C8();
        CHILD_CHECK(check, D_80181580 != first && D_80181580 != 0);
        CHILD_CHECK_EQ(check, Queued(), 0);
        Frame();
        CHILD_CHECK(check, SlotOf(D_80181580) && SlotOf(D_80181580)->sound == 111 && SlotOf(D_80181580)->pan == 64);
        check.Case("nothing queued: nothing posted");
        // The index is read before the stop is posted, so the check expects it to have moved by
        // one for the stop alone. Any further move would mean that the empty queue had posted a
        // start.
        const s32 write = D_8009282C;
        func_8005CE14(D_80181580);
        Frame();
        Frame();
        func_8005D0C8();
        CHILD_CHECK_EQ(check, D_8009282C, (write + 1) % 128);
        check.Case("a line started into a full ring is consumed with handle 0");
        // The ring was emptied by the frames above, so 127 posts fill it exactly. The line is
        // taken from the queue although its start is refused; it is not kept for another try, and
        // the handle of 0 lets the next line go ahead.
        for (int i = 0; i < 127; ++i) func_8005CCE0(1, 0, 64, 0, 1.0f);
        func_8005CFE0(112, -1);
        func_8005D0C8();
        CHILD_CHECK_EQ(check, D_80181580, 0u);
        CHILD_CHECK_EQ(check, Queued(), 0);
        return check.Failures();
    });
}

// End to end on the synthetic ROM's own effect: posted, served, mixed and
// handed to the output path; its stop silences it.
TEST(SoundEndToEnd, AStartIsHeardAndItsStopSilencesIt) {
    // StartUp is not used here because it would swap in the test bank. Only id 0 gets a rate,
    // volume and priority, so it is the one sound this test may start.
    InChild([] {
        ChildChecks check;
        zp2test::RecordingAudioPlayer out;
        audiotest::Install(audiotest::AudioRom());
        D_80182EA8.effectsVolume = 0x10000;
        func_8005C0BC();
        D_800928DC[1] = 22050;
        D_80092A00[1] = 255;
        D_80092848[0] = 5;
        double drained = 0;
        auto Frames = [&](int n) {
            for (int f = 0; f < n; ++f) {
                // 22,050 samples a second over 60 frames is 367.5. The total is kept as a double
                // across calls so the halves are not lost: two frames drain 735, where rounding
                // down each time would give 734.
                drained += 367.5;
                out.alsoQueued = 1100 - int32_t(drained);
                Frame();
            }
        };
        // Looks at the buffers from the given index to the end, both channels together. It answers
        // 0 if there are none, so frames have to run after the index is taken for a silence check
        // to mean anything.
        auto Peak = [&](size_t from) {
            int peak = 0;
            for (size_t b = from; b < out.buffers.size(); ++b)
                for (int16_t v : out.buffers[b]) peak = std::max(peak, std::abs(int(v)));
            return peak;
        };
        Frames(10);
        check.Case("silence before the start");
        CHILD_CHECK_EQ(check, Peak(0), 0);
        const u32 h = func_8005CCE0(0, 0x10000, 64, 0, 1.0f);
        CHILD_CHECK(check, h != 0);
        size_t from = out.buffers.size();
        Frames(30);
        check.Case("the effect is heard");
        // The first five buffers after the post are skipped to leave the start time to get through
        // the mixer.
        CHILD_CHECK(check, Peak(from + 5) > 4);  // the kit's quiet tone, as the music's test has it
        CHILD_CHECK_EQ(check, func_8005CE68(h, 0, 0, 0), h);
        check.Case("its stop silences it");
        func_8005CE14(h);
        Frames(30);
        // The index is taken 30 frames after the stop, so the fading end of the sound and its echo
        // fall before the part that must be silent.
        from = out.buffers.size();
        Frames(20);
        CHILD_CHECK_EQ(check, Peak(from), 0);
        CHILD_CHECK_EQ(check, func_8005CE68(h, 0, 0, 0), 0u);
        CHILD_CHECK_EQ(check, D_80092844, 0);
        return check.Failures();
    });
}

// A pre-emption between the fill and the advance: the timer readies a
// higher-priority poster and asks to pre-empt the running one there.
struct PreemptRig {
    u32 block, wake, done, slots;
    // Written by the higher-priority thread; it stays 0 until that thread has posted and also if
    // its post is refused, and the test rejects both.
    u32 handle = 0;
};
// Shared through a global because the hook takes no argument and the thread's entry is started
// with 0. It must be set before either of them runs.
PreemptRig* sRig = nullptr;

// Waits for the timer's message, posts one start and then reports back. The handle is stored
// before the message to done, so whoever receives that message can read it.
void HigherPoster(uint32_t) {
    func_8007CD08(sRig->wake, 0, 1);
    sRig->handle = func_8005CCE0(77, 0x10000, 64, 0, 1.0f);
    func_8007CE48(sRig->done, 1, 0);
}

void TimerBetweenTheSteps() {
    // The hook removes itself first: the poster's own request passes the same point and would
    // otherwise start the timer a second time.
    gZp2SoundPostHook = nullptr;
    std::thread timer([] {
        // The message goes first so that the poster is ready to run when the pre-emption is asked
        // for. Joining the thread makes sure that both have happened before the interrupted post
        // carries on.
        Zp2SendNoBlock(sRig->wake, 1);
        Zp2TimerLock lock;
        lock.Preempt();
    });
    timer.join();
}

TEST(SoundRing, APreemptionBetweenFillAndAdvanceLosesNothing) {
    InChild([] {
        ChildChecks check;
        StartUp();
        zp2test::LowArena arena(1u << 16);
        sRig = arena.New<PreemptRig>();
        sRig->block = zp2test::LowArena::Addr(arena.Take(432));
        sRig->wake = zp2test::LowArena::Addr(arena.Take(32));
        sRig->done = zp2test::LowArena::Addr(arena.Take(32));
        sRig->slots = zp2test::LowArena::Addr(arena.Take(64));
        func_8007BCD8(sRig->wake, sRig->slots, 4);
        // The 64 bytes of slots are shared, the first half for the wake queue and the second for
        // done.
        func_8007BCD8(sRig->done, sRig->slots + 32, 4);
        func_8007BD08(sRig->block, 30, GameWord(reinterpret_cast<const void*>(&HigherPoster)), 0, 0, 20);
        func_8007D0E8(sRig->block);  // runs at once and waits
        const s32 write = D_8009282C;
        // Set only now, after start-up and after the poster has begun to wait, so that the very
        // next post is the one interrupted.
        gZp2SoundPostHook = TimerBetweenTheSteps;
        const u32 mine = func_8005CCE0(76, 0x8000, 10, 0, 1.0f);
        // Waits for the poster's report. Without it the checks below could read its handle and the
        // ring before its request is in.
        func_8007CD08(sRig->done, 0, 1);  // the poster has run by now
        check.Case("both requests arrive, none overwritten");
        CHILD_CHECK(check, mine != 0 && sRig->handle != 0 && mine != sRig->handle);
        // If the poster ran before the first post had advanced the index, it would fill the same
        // entry and one request would be lost. The index has to move by two, with the interrupted
        // request first and the poster's right behind it.
        CHILD_CHECK_EQ(check, D_8009282C, (write + 2) % 128);
        CHILD_CHECK_EQ(check, D_80180B38[write].handle, mine);
        CHILD_CHECK_EQ(check, D_80180B38[write].sound, 76);
        CHILD_CHECK_EQ(check, D_80180B38[(write + 1) % 128].handle, sRig->handle);
        CHILD_CHECK_EQ(check, D_80180B38[(write + 1) % 128].sound, 77);
        // Both requests are then served in one frame and each gets its own slot, which shows that
        // the entries were complete and not just counted.
        Frame();
        CHILD_CHECK(check, SlotOf(mine) && SlotOf(sRig->handle));
        return check.Failures();
    });
}

}  // namespace
