// The sample queue on its own, and the player on SDL's dummy output.
#include "portkit/audio/audio.h"
#include "portkit/audio/audio_player.h"
#include "portkit/audio/sample_queue.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace Ship;

std::vector<uint8_t> Frames(size_t frames, uint8_t fill) { return std::vector<uint8_t>(frames * 4, fill); }

TEST(SampleQueue, CountsWholeFramesAndPadsWithSilence) {
    SampleQueue q(4);
    auto a = Frames(368, 0x11);
    q.Push(a.data(), a.size());
    EXPECT_EQ(q.BufferedFrames(), 368u);
    q.Push(a.data(), 6);  // one and a half frames
    EXPECT_EQ(q.BufferedFrames(), 369u);

    std::vector<uint8_t> out(300 * 4, 0xEE);
    EXPECT_EQ(q.Pull(out.data(), out.size()), out.size());
    EXPECT_EQ(out.front(), 0x11);
    EXPECT_EQ(q.BufferedFrames(), 69u);

    std::vector<uint8_t> rest(100 * 4, 0xEE);
    EXPECT_EQ(q.Pull(rest.data(), rest.size()), 68u * 4 + 6);
    EXPECT_EQ(rest[68 * 4 + 5], 0x11);
    EXPECT_EQ(rest[68 * 4 + 6], 0);  // silence after the queue ran dry
    EXPECT_EQ(rest.back(), 0);
    EXPECT_EQ(q.BufferedFrames(), 0u);

    q.Push(nullptr, 16);
    EXPECT_EQ(q.BufferedFrames(), 0u);
}

TEST(SampleQueue, BytesComeOutInTheOrderTheyWentIn) {
    SampleQueue q(4);
    std::vector<uint8_t> pulled;
    size_t pushed = 0;
    uint8_t next = 0;
    for (int round = 0; round < 50; round++) {
        std::vector<uint8_t> in(4 * (1 + round % 7));
        for (auto& b : in) b = next++;
        q.Push(in.data(), in.size());
        pushed += in.size();
        std::vector<uint8_t> out(4 * (round % 5));
        size_t got = q.Pull(out.data(), out.size());
        pulled.insert(pulled.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(got));
    }
    std::vector<uint8_t> tail(q.BufferedFrames() * 4);
    q.Pull(tail.data(), tail.size());
    pulled.insert(pulled.end(), tail.begin(), tail.end());
    ASSERT_EQ(pulled.size(), pushed);
    for (size_t i = 0; i < pulled.size(); i++) ASSERT_EQ(pulled[i], static_cast<uint8_t>(i)) << i;
}

TEST(SampleQueue, ProducerAndConsumerThreadsLoseNothing) {
    SampleQueue q(4);
    constexpr int kPushes = 2000;
    std::atomic<bool> done{false};
    size_t consumed = 0;
    std::thread consumer([&] {
        std::vector<uint8_t> out(4 * 64);
        while (!done.load() || q.BufferedFrames() > 0) consumed += q.Pull(out.data(), out.size());
    });
    auto block = Frames(37, 1);
    for (int i = 0; i < kPushes; i++) {
        q.Push(block.data(), block.size());
        (void)q.BufferedFrames();
    }
    done = true;
    consumer.join();
    EXPECT_EQ(consumed, static_cast<size_t>(kPushes) * block.size());
}

class DummyAudio : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError(); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
};

TEST_F(DummyAudio, BufferedGrowsWithPlayAndDrains) {
    AudioPlayer player({22050, 1024, 2480, audioStereo});
    EXPECT_FALSE(player.IsInitialized());
    auto silence = Frames(368, 0);
    player.Play(silence.data(), silence.size());
    EXPECT_EQ(player.Buffered(), 0);  // nothing is kept before the device is open

    ASSERT_TRUE(player.Init()) << SDL_GetError();
    ASSERT_TRUE(player.IsInitialized());
    EXPECT_EQ(player.GetSampleRate(), 22050);
    EXPECT_EQ(player.GetNumOutputChannels(), 2);

    // The device takes at most one 1,024-frame period at a time. A busy
    // machine can stall this thread for several periods between two calls;
    // frames that Play really loses are missing in every attempt.
    auto block = Frames(4096, 0);
    bool grewByTheBlock = false;
    for (int attempt = 0; attempt < 5 && !grewByTheBlock; ++attempt) {
        int32_t before = player.Buffered();
        player.Play(block.data(), block.size());
        int32_t after = player.Buffered();
        EXPECT_LE(after, before + 4096);
        grewByTheBlock = after >= before + 4096 - 2 * 1024;
    }
    EXPECT_TRUE(grewByTheBlock);

    // Drains at the output rate; the wait is bounded, never timed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (player.Buffered() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(player.Buffered(), 0);
}

TEST_F(DummyAudio, ComponentGivesItsPlayerAfterInit) {
    auto audio = std::make_shared<Audio>(AudioSettings{22050, 1024, 2480, audioStereo});
    EXPECT_EQ(audio->GetAudioPlayer(), nullptr);
    audio->Init();
    auto player = audio->GetAudioPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->IsInitialized());
    EXPECT_EQ(player->GetSampleRate(), 22050);
    EXPECT_EQ(player->GetDesiredBuffered(), 2480);
}

TEST_F(DummyAudio, PlayFromAGameThreadWhileTheMainThreadAsks) {
    AudioPlayer player({44100, 1024, 2480, audioStereo});
    ASSERT_TRUE(player.Init()) << SDL_GetError();
    std::atomic<bool> done{false};
    std::thread game([&] {
        auto block = Frames(368, 7);
        for (int i = 0; i < 500; i++) player.Play(block.data(), block.size());
        // An odd byte count never splits a frame.
        player.Play(block.data(), 6);
        done = true;
    });
    int32_t most = 0;
    while (!done.load()) {
        int32_t b = player.Buffered();
        EXPECT_GE(b, 0);
        EXPECT_LE(b, 500 * 368 + 1);
        most = std::max(most, b);
    }
    game.join();
    // The game thread may finish before the first look; four seconds of sound are still queued.
    most = std::max(most, player.Buffered());
    EXPECT_GT(most, 0);
    EXPECT_LE(player.Buffered(), 500 * 368 + 1);
}

}  // namespace
