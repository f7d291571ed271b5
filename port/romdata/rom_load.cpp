// Start-up's ROM load: find, unpack, install, fill.
#include <cstdlib>
#include <string>
#include <utility>

#include "port/log/log.h"
#include "port/romdata/audit.h"
#include "port/romdata/fill.h"
#include "port/romdata/image.h"
#include "port/romdata/rom_intake.h"
#include "port/romdata/romdata.h"
#include "port/romdata/unpack.h"

namespace {

// The load-time fill covers the small-data and main segments; the overlays
// are filled when the game loads them.
constexpr uint32_t kFillLo = kRegions[0].n64;
constexpr uint32_t kFillHi = kOverlays[0].start;

// The cup track lists of the championship modes (12 bytes each).
constexpr uint32_t kCupTrackLists[4] = {0x80093120, 0x8009315C, 0x800931C8, 0x80093264};

void ApplyTrackSwitch() {
    const char* text = std::getenv("ZP2_TRACK");
    if (!text) return;
    const int track = static_cast<int>(std::strtol(text, nullptr, 10));
    for (uint32_t list : kCupTrackLists)
        if (auto* p = static_cast<uint8_t*>(zp2_n64_to_pc(list))) *p = static_cast<uint8_t>(track);
    zp2_log("[zp2] ZP2_TRACK: first championship race is track %d\n", track);
}

}  // namespace

std::string Zp2LoadRomData(const std::string& appFolder, const std::string& configuredPath) {
    std::vector<uint8_t> rom;
    if (!Zp2FindOurRom(appFolder, configuredPath, rom)) return Zp2NoRomText(appFolder);
    Image image;
    std::string why = Zp2UnpackRegions(rom, image);
    if (!why.empty()) return why;
    Zp2DumpImage(image);
    Zp2FillGameData(std::move(rom), std::move(image));
    return {};
}

void Zp2FillGameData(std::vector<uint8_t>&& rom, Image&& image) {
    // The fix-ups read the unpacked bytes back through zp2_image, so the new
    // pair must be live before the fill; nothing after this point can fail.
    Zp2InstallImage(std::move(rom), std::move(image));
    ApplyOps(gImg, kFillLo, kFillHi);
    ApplyFixups(kFillLo, kFillHi);
    Zp2AuditSnapN64(kFillLo, kFillHi);
    zp2_log("[zp2] data filled from the ROM (%u integers held N64 addresses and were relocated)\n", gIntPointers);
    ApplyTrackSwitch();
}
