#pragma once
// The audio component: owns the player that the game's sound output feeds.

#include "portkit/audio/audio_player.h"
#include "portkit/core/context.h"

#include <memory>

namespace Ship {

class Config;

class Audio : public Component {
  public:
    // The configuration is taken for callers written for the kit; the
    // settings hold all the player needs.
    Audio(const AudioSettings& settings, std::shared_ptr<Config> config = nullptr);

    // Nothing before Init; after it, a player that may not be initialised
    // when the machine has no sound output.
    std::shared_ptr<AudioPlayer> GetAudioPlayer() const;
    const AudioSettings& GetAudioSettings() const { return mSettings; }

  protected:
    void OnInit(const nlohmann::json& settings) override;

  private:
    AudioSettings mSettings;
    std::shared_ptr<AudioPlayer> mPlayer;  // set once, by OnInit
};

}  // namespace Ship
