/*
 * Picks the process's working folder from the launcher's folder, the current one or the
 * executable's, in that order.
 */
#include "port/main/startup.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

void Zp2ChooseWorkingFolder(const std::string& launcherDir) {
    if (!launcherDir.empty()) {
        std::error_code ec;
        // The error code overload does not throw on a file system failure; a folder that could not
        // be made shows up as a failing chdir.
        std::filesystem::create_directories(launcherDir, ec);
        if (chdir(launcherDir.c_str()) != 0) {
            // ignored: the program goes on where it is
        }
        // A launcher folder ends the choice even when chdir failed; the executable's folder is not
        // tried.
        return;
    }
    struct stat st {};
    if (stat("zp2.cfg.json", &st) == 0) return;
    if (char* base = SDL_GetBasePath()) {
        if (chdir(base) != 0) {
            // ignored
        }
        SDL_free(base);
    }
}
