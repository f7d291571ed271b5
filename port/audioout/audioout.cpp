/*
 * Passes the game's 16-bit stereo buffers on to an audio player, mixing in the PC music and
 * doubling the frame rate first when gAudioRate is set. zp2_audio_play reaches the player through
 * WithPlayer, which prefers a sink set by Zp2SetAudioSink to gAudio's own, and Output builds the
 * samples in sOut. Queue lengths go back in 22,050 Hz frames at either rate, so gAudioRate must
 * match the rate the player runs at.
 */
#include "port/audioout/audioout.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "port/log/log.h"
#include "port/pcmusic/pcmusic.h"
#include "portkit/audio/audio.h"

std::shared_ptr<Ship::Audio> gAudio;
bool gAudioRate = false;

namespace {

// gAudio's player behind the seam, held for one call.
class KitSink : public Zp2AudioSink {
public:
    explicit KitSink(std::shared_ptr<Ship::AudioPlayer> player) : mPlayer(std::move(player)) {}
    bool IsInitialized() const override { return mPlayer->IsInitialized(); }
    int32_t Buffered() const override { return mPlayer->Buffered(); }
    void Play(const uint8_t* data, size_t bytes) override { mPlayer->Play(data, bytes); }

private:
    std::shared_ptr<Ship::AudioPlayer> mPlayer;
};

Zp2AudioSink* sSink = nullptr;

// Calls fn with the player to feed, or null when there is none.
template <typename Fn>
auto WithPlayer(Fn fn) {
    if (sSink) return fn(sSink);
    std::shared_ptr<Ship::AudioPlayer> player = gAudio ? gAudio->GetAudioPlayer() : nullptr;
    // The cast gives fn the same argument type on every path, so the deduced return types agree.
    if (!player) return fn(static_cast<Zp2AudioSink*>(nullptr));
    KitSink kit(std::move(player));
    return fn(&kit);
}

// Touched by the audio frame's game thread only.
std::vector<int16_t> sOut;
// The last input frame of the previous buffer, used for the next buffer's first midpoint; zero at
// the start.
int16_t sLastL = 0, sLastR = 0;

struct Stats {
    bool read = false;
    bool on = false;
    uint32_t buffers = 0;
    uint32_t bytes = 0;
    uint32_t peak = 0;
    int32_t smallest = 0x40000000;
    int32_t largest = 0;
};
Stats sStats;

void Count(const int16_t* samples, uint32_t bytes) {
    // Read before this buffer is queued, so the minimum shows how close the player came to running
    // dry.
    int32_t q = zp2_audio_buffered();
    if (q < sStats.smallest) sStats.smallest = q;
    if (q > sStats.largest) sStats.largest = q;
    for (uint32_t k = 0; k < bytes / 2; ++k) {
        // Widened before abs, because -32768 has no positive 16-bit counterpart; it counts as
        // 32768.
        uint32_t v = uint32_t(std::abs(int32_t(samples[k])));
        if (v > sStats.peak) sStats.peak = v;
    }
    sStats.bytes += bytes;
    if (++sStats.buffers % 300 != 0) return;
    zp2_log("[zp2] audio: %u buffers, %u bytes, peak %u, queued %d (min %d, max %d)\n", sStats.buffers, sStats.bytes,
            sStats.peak, q, sStats.smallest, sStats.largest);
    // Peak and queue extremes cover one stretch of 300 buffers, while the buffer and byte totals
    // run on.
    sStats.peak = 0;
    sStats.smallest = 0x40000000;
    sStats.largest = 0;
}

void Output(Zp2AudioSink* player, const int16_t* in, uint32_t frames) {
    if (gAudioRate) {
        // Each frame follows the midpoint from the frame before, carried
        // across buffers, so 22,050 Hz becomes 44,100 Hz without a click.
        sOut.resize(4 * size_t(frames));
        // With 100 as the last left sample, left inputs 200 and 300 come out as 150, 200, 250,
        // 300.
        for (uint32_t i = 0; i < frames; ++i) {
            int16_t l = in[2 * i], r = in[2 * i + 1];
            sOut[4 * i] = int16_t((int32_t(sLastL) + l) / 2);
            sOut[4 * i + 1] = int16_t((int32_t(sLastR) + r) / 2);
            sOut[4 * i + 2] = l;
            sOut[4 * i + 3] = r;
            sLastL = l;
            sLastR = r;
        }
        zp2_pcm_mix(sOut.data(), int32_t(2 * frames), 44100);
        player->Play(reinterpret_cast<const uint8_t*>(sOut.data()), 8 * size_t(frames));
        return;
    }
    // The input is const, so the music is mixed into a copy.
    sOut.assign(in, in + 2 * size_t(frames));
    zp2_pcm_mix(sOut.data(), int32_t(frames), 22050);
    player->Play(reinterpret_cast<const uint8_t*>(sOut.data()), 4 * size_t(frames));
}

}  // namespace

extern "C" void zp2_audio_play(const void* samples, uint32_t bytes) {
    if (!sStats.read) {
        sStats.read = true;
        sStats.on = std::getenv("ZP2_AUDIO_STATS") != nullptr;
    }
    const auto* in = static_cast<const int16_t*>(samples);
    if (sStats.on && in) Count(in, bytes);
    WithPlayer([&](Zp2AudioSink* player) {
        if (!player || !player->IsInitialized() || !in || bytes == 0) return;
        // A frame is two 16-bit samples, 4 bytes; a trailing partial frame is dropped.
        Output(player, in, bytes / 4);
    });
}

extern "C" int zp2_audio_buffered() {
    return WithPlayer([](Zp2AudioSink* player) -> int {
        if (!player || !player->IsInitialized()) return 0;
        int32_t frames = player->Buffered();
        return gAudioRate ? frames / 2 : frames;
    });
}

bool Zp2PcMusicFullRate() { return gAudioRate; }

void Zp2SetAudioSink(Zp2AudioSink* sink) { sSink = sink; }
