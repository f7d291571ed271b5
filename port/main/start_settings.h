// Settings start-up decides before the components are initialised.
#pragma once

namespace Ship {
class ConsoleVariable;
}

// "gSdlWindowedFullscreen" becomes 1 when it is missing (negative counts as
// missing); a stored value stays.
void Zp2DefaultWindowedFullscreen(Ship::ConsoleVariable& cvars);

// The sound from the PC-version settings: the music mode (a mode whose tracks
// are missing falls back to the game's own music), the output rate and
// whether the PC sound effects are on.
struct Zp2AudioStart {
    int musicMode;
    int sampleRate;  // 44,100 Hz for PC music, else the game's 22,050 Hz
    bool pcSfx;
};

// musicSetting: "gZp2.Music"; tracks: the track count of that mode;
// pcSfxSetting: "gZp2.PcSfx"; pcSfxEnv: whether ZP2_PCSFX is set.
Zp2AudioStart Zp2ChooseAudioStart(int musicSetting, int tracks, int pcSfxSetting, bool pcSfxEnv);
