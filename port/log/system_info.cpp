/*
 * Writes the opening lines of a log: version, system, processor and memory, then what the
 * low-memory reservation noted. The two parsers take text instead of paths, and a file that cannot
 * be read reaches them as empty text, which ends in their fallback values.
 */
#include "port/log/system_info.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "port/log/log.h"
#include "port/lowmem/lowmem.h"

namespace {

constexpr const char* kVersion = "1.0.2";

std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Hands fn one line at a time, without its newline, until fn answers false or the text ends; a
// last line without a newline still counts.
template <typename Fn>
void EachLine(std::string_view text, Fn fn) {
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!fn(line)) return;
        if (nl == std::string_view::npos) return;
        text.remove_prefix(nl + 1);
    }
}

}  // namespace

std::string Zp2OsName(std::string_view osRelease) {
    constexpr std::string_view kKey = "PRETTY_NAME=";
    bool found = false;
    std::string_view value;
    EachLine(osRelease, [&](std::string_view line) {
        if (line.substr(0, kKey.size()) == kKey) {
            found = true;
            value = line.substr(kKey.size());
        }
        return true;
    });
    if (!found) return "Linux";
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    return std::string(value);
}

std::string Zp2CpuModel(std::string_view cpuinfo) {
    std::string model = "?";
    EachLine(cpuinfo, [&](std::string_view line) {
        if (line.substr(0, 10) != "model name") return true;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) return true;
        std::string_view rest = line.substr(colon + 1);
        if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        model = std::string(rest);
        // Stops at the first match, since cpuinfo repeats this line for each processor.
        return false;
    });
    return model;
}

extern "C" void zp2_log_system_info() {
    zp2_log("[zp2] Brackenmoor %s (built %s)\n", kVersion, __DATE__);
    utsname u{};
    const char* release = uname(&u) == 0 ? u.release : "?";
    zp2_log("[zp2] %s, kernel %s\n", Zp2OsName(ReadFile("/etc/os-release")).c_str(), release);
    struct sysinfo si{};
    unsigned long long ramMb = 0;
    // totalram counts units of mem_unit bytes, and the cast comes first so that the product is 64
    // bits wide: 4194304 units of 4096 bytes give 16384 MB.
    if (sysinfo(&si) == 0) ramMb = (unsigned long long)si.totalram * si.mem_unit / (1024 * 1024);
    zp2_log("[zp2] CPU %s, %ld threads; %llu MB RAM\n", Zp2CpuModel(ReadFile("/proc/cpuinfo")).c_str(),
            sysconf(_SC_NPROCESSORS_ONLN), ramMb);
    if (std::getenv("SteamDeck")) zp2_log("[zp2] Steam Deck (game mode)\n");
    // The note brings its own prefix and newlines. It is passed as an argument because a mapped
    // path in it may contain a percent sign.
    if (const char* note = zp2_low_note(); note && *note) zp2_log("%s", note);
}
