/*
 * Small decisions on plain values, kept apart from the components that use the results.
 */
#include "port/main/start_settings.h"

#include "portkit/core/console_variable.h"

void Zp2DefaultWindowedFullscreen(Ship::ConsoleVariable& cvars) {
    // -1 stands for a missing key, so a stored 0 is kept.
    if (cvars.GetInteger("gSdlWindowedFullscreen", -1) < 0) cvars.SetInteger("gSdlWindowedFullscreen", 1);
}

Zp2AudioStart Zp2ChooseAudioStart(int musicSetting, int tracks, int pcSfxSetting, bool pcSfxEnv) {
    Zp2AudioStart a;
    // Setting 2 with 0 tracks gives mode 0, and the next line then picks 22,050 Hz.
    a.musicMode = tracks == 0 ? 0 : musicSetting;
    a.sampleRate = a.musicMode != 0 ? 44100 : 22050;
    a.pcSfx = pcSfxSetting != 0 || pcSfxEnv;
    return a;
}
