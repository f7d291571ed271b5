/*
 * Lists files that might be the ROM, judging them by name and type without opening them. FindRoms
 * sets the folders and their order, and Scan adds the matches of each folder without going into
 * subfolders.
 */
#include "port/rompicker/rompicker.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The lambda takes an unsigned char because tolower is undefined for negative values.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool IsCandidate(const fs::path& file) {
    if (!LooksLikeRom(file)) return false;
    if (Lower(file.extension().string()) != ".zip") return true;
    // Only archives that say what they hold: a Downloads folder has many zips.
    const std::string stem = Lower(file.stem().string());
    return stem.find("zephrane") != std::string::npos || stem.find("zp2") != std::string::npos;
}

void Scan(const fs::path& folder, std::vector<std::string>& out) {
    std::error_code ec;
    // A folder that does not exist ends the scan here, so FindRoms can list folders without
    // checking them first.
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return;
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;  // follows links
        if (!IsCandidate(it->path())) continue;
        std::string path = it->path().string();
        // When the working folder is also Downloads, it is scanned twice but its files are listed
        // once.
        if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(std::move(path));
    }
}

}  // namespace

bool LooksLikeRom(const fs::path& file) {
    const std::string ext = Lower(file.extension().string());
    return ext == ".z64" || ext == ".n64" || ext == ".v64" || ext == ".zip";
}

std::vector<std::string> FindRoms() {
    std::vector<fs::path> bases;
    std::error_code ec;
    bases.push_back(fs::current_path(ec));
    if (ec) bases.back() = ".";
    const char* home = std::getenv("HOME");
    if (home) {
        const fs::path h = home;
        bases.push_back(h / "Downloads");
        bases.push_back(h / "Desktop");
        bases.push_back(h / "Documents");
    }
    std::vector<fs::path> folders = bases;
    // The loop reads bases while folders grows, since growing the vector being walked would
    // invalidate the loop. With HOME set this makes 4 + 16 + 1 = 21 folders, without it 1 + 4 = 5.
    for (const fs::path& base : bases)
        for (const char* sub : {"roms", "ROMs", "N64", "n64"}) folders.push_back(base / sub);
    if (home) folders.push_back(fs::path(home) / "Emulation" / "roms" / "n64");

    std::vector<std::string> out;
    for (const fs::path& folder : folders) Scan(folder, out);
    return out;
}
