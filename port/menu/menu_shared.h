// What the options window shares with its game hooks, its pages and the two
// small windows. The hook values are plain words written here on the main
// thread every frame and read by game threads without a lock: each is one
// aligned word, and a change between two reads of a frame does no harm.
#pragma once

#include <atomic>
#include <memory>

namespace Ship {
class ConsoleVariable;
}

namespace zp2menu {

// Set once by Zp2InstallMenu; null before.
extern std::shared_ptr<Ship::ConsoleVariable> sCvars;

// Refreshed every frame from the settings.
extern int sHudHidden, sNoWrongWay, sNoLod, sImprovedCamera;
extern int sCamTune[3];
extern int sLookBits;
extern int sCheatProgress;
// Each player's extra zoom-out, read and written only by the camera hooks.
extern float sCamExtra[4];

// The port's own cheats: never saved, off at every start.
extern int sRefillMode, sRefillItem, sPickupMix, sPickupMixLoaded;

// The twenty pickup items, in the order their models load.
struct SdItem {
    const char* name;
    int code;  // the game's weapon code
    int group;  // into kGroups
};
constexpr int kItemCount = 20;
extern const SdItem kSdItems[kItemCount];
extern const char* const kGroups[3];
// The refill modes and the pickup mixes, as the Cheats page names them.
extern const char* const kModes[5];
extern const char* const kTips[5];
extern const char* const kMixes[4];
extern const char* const kMixTips[4];

// Steady-clock seconds when the start hint began, -1 when none.
extern std::atomic<double> sHintFrom;

// Seconds on the steady clock; a test may give its own clock (null restores it).
double SteadySeconds();
void SetSteadyClock(double (*clock)());

}  // namespace zp2menu
