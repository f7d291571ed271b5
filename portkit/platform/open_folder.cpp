/*
 * Turns a folder path into a percent-encoded file URL and has SDL open it.
 */
#include "portkit/platform/open_folder.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <filesystem>

namespace Ship {

std::string FileUrl(const std::string& absolutePath) {
    std::string url = "file://";
    // Unsigned, so that bytes from 0x80 up format as two hex digits: "é" in UTF-8 becomes %C3%A9.
    for (const unsigned char c : absolutePath) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            url += hex;
        }
    }
    return url;
}

bool OpenFolderInFileManager(const std::string& folder) {
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(folder, ec);
    if (ec) return false;
    // Normalising works on the text alone: "/a/./b/../c" becomes "/a/c" without a look at the
    // disk.
    return SDL_OpenURL(FileUrl(abs.lexically_normal().string()).c_str()) == 0;
}

}  // namespace Ship
