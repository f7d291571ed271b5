/*
 * Tries up to three sources for the ROM and stops at the first that loads. The configured path is
 * loaded as it stands, while a path from the command line or the chooser goes through
 * InstallAndLoad, which copies it, records the copy and loads that. Errors travel as strings,
 * empty meaning success, and the latest one becomes the reason the chooser shows.
 */
#include "port/main/rom_step.h"

#include "port/log/log.h"
#include "port/romdata/rom_intake.h"
#include "portkit/core/config.h"
#include "portkit/platform/message_box.h"

namespace {

// Installs a ROM as the game's copy and loads it from there; the error, or empty.
std::string InstallAndLoad(Ship::Config& config, const std::string& appFolder, const std::string& path) {
    // Installing comes first, so a failed copy leaves the stored Game.ROM untouched. The setting
    // is saved before the load, and stays saved if the load then fails.
    std::string error = Zp2InstallRom(path);
    if (!error.empty()) return error;
    config.SetString("Game.ROM", kRomCopy);
    config.Save();
    return Zp2LoadRomData(appFolder, kRomCopy);
}

}  // namespace

int Zp2RomStep(Ship::Config& config, const std::string& appFolder, const std::string& commandLineRom,
               const Zp2RomPicker& pick) {
    std::string error = Zp2LoadRomData(appFolder, config.GetString("Game.ROM", ""));
    if (error.empty()) return -1;

    if (!commandLineRom.empty()) {
        // The no-ROM text asks for what the command line gives.
        if (error != Zp2NoRomText(appFolder)) zp2_log("[zp2] %s\n", error.c_str());
        // Replaces the first error, so after a failed command-line ROM the chooser explains that
        // failure and not the earlier one.
        error = InstallAndLoad(config, appFolder, commandLineRom);
        if (error.empty()) {
            zp2_log("[zp2] ROM from the command line: %s\n", commandLineRom.c_str());
            return -1;
        }
    }

    zp2_log("[zp2] %s\n", error.c_str());
    std::string chosen = pick(error);
    if (chosen.empty()) {
        // Closing the chooser is a normal end. This line keeps the next start from reporting it as
        // a freeze.
        zp2_log("[zp2] closed normally\n");
        return 0;
    }
    error = InstallAndLoad(config, appFolder, chosen);
    if (!error.empty()) {
        zp2_log("[zp2] %s\n", error.c_str());
        Ship::ShowMessageBox(Ship::MessageBoxKind::Error, "Brackenmoor", error);
        // The format puts the marker at the start of the line, so PreviousRunNote finds it
        // although the exit code is 1.
        zp2_log("%s (the ROM error above)\n", "[zp2] closed normally");
        return 1;
    }
    zp2_log("[zp2] ROM chosen: %s\n", chosen.c_str());
    return -1;
}
