/*
 * Builds the sound player from the stored settings at initialisation and publishes it through an
 * atomic pointer, so that other threads can fetch it while start-up is still going on.
 */
#include "portkit/audio/audio.h"

#include <SDL2/SDL.h>
#include <spdlog/spdlog.h>

#include <atomic>

namespace Ship {

Audio::Audio(const AudioSettings& settings, std::shared_ptr<Config>) : Component("Audio"), mSettings(settings) {}

std::shared_ptr<AudioPlayer> Audio::GetAudioPlayer() const { return std::atomic_load(&mPlayer); }

void Audio::OnInit(const nlohmann::json&) {
    auto player = std::make_shared<AudioPlayer>(mSettings);
    // No sound device is no reason to stop: the game then runs silent.
    if (player->Init()) {
        spdlog::info("audio: {} Hz, {} channels, {} frames per period", player->GetSampleRate(),
                     player->GetNumOutputChannels(), player->GetSampleLength());
    } else {
        spdlog::error("audio: no output ({})", SDL_GetError());
    }
    // Published even when Init failed: callers then get a player that drops what they play.
    std::atomic_store(&mPlayer, std::move(player));
}

}  // namespace Ship
