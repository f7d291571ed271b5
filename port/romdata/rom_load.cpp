// Start-up's ROM load: find, unpack, install, fill.
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <utility>

#include "port/assets/assets.h"
#include "port/log/log.h"
#include "port/romdata/audit.h"
#include "port/romdata/fill.h"
#include "port/romdata/image.h"
#include "port/romdata/rom_intake.h"
#include "port/romdata/romdata.h"
#include "port/romdata/unpack.h"
#include "portkit/core/context.h"
#include "portkit/core/thread_pool.h"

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

// The kit's worker pool, when start-up made one, unpacks beside the caller.
Zp2RunBeside PoolBeside() {
    const std::shared_ptr<Ship::Context> context = Ship::Context::GetInstance();
    std::shared_ptr<Ship::ThreadPool> pool = context ? context->TryGetSharedComponent<Ship::ThreadPool>() : nullptr;
    if (!pool) return {};
    return [pool](std::function<void()> job) { return pool->Submit(std::move(job)); };
}

// Finding, reading and unpacking: everything of a load that touches nothing
// but the files it reads.
struct Unpacked {
    bool found = false;
    std::string from;  // the candidate that held it
    std::vector<uint8_t> rom;
    Image image;
    std::string why;
};

Unpacked FindAndUnpack(const std::string& appFolder, const std::string& configuredPath) {
    Unpacked u;
    u.found = Zp2FindOurRom(appFolder, configuredPath, u.rom, &u.from);
    if (u.found) u.why = Zp2UnpackRegions(u.rom, u.image, PoolBeside());
    return u;
}

// A load started ahead by Zp2PrefetchRomData, for these arguments.
struct Prefetch {
    std::mutex mutex;
    std::string appFolder, configuredPath;
    std::future<Unpacked> result;
};
Prefetch& TheFetch() {
    static Prefetch sFetch;
    return sFetch;
}

}  // namespace

void Zp2PrefetchRomData(const std::string& appFolder, const std::string& configuredPath) {
    Prefetch& f = TheFetch();
    std::lock_guard<std::mutex> lock(f.mutex);
    if (f.result.valid()) f.result.wait();  // one at a time
    f.appFolder = appFolder;
    f.configuredPath = configuredPath;
    f.result = std::async(std::launch::async, FindAndUnpack, appFolder, configuredPath);
}

std::string Zp2LoadRomData(const std::string& appFolder, const std::string& configuredPath) {
    Unpacked u;
    {
        // A prefetch is taken by the next load; one for other arguments is
        // waited for and dropped.
        Prefetch& f = TheFetch();
        std::lock_guard<std::mutex> lock(f.mutex);
        if (f.result.valid()) {
            const bool same = f.appFolder == appFolder && f.configuredPath == configuredPath;
            Unpacked ahead = f.result.get();
            if (same) u = std::move(ahead);
            else u = FindAndUnpack(appFolder, configuredPath);
        } else {
            u = FindAndUnpack(appFolder, configuredPath);
        }
    }
    if (!u.found) return Zp2NoRomText(appFolder);
    if (!u.why.empty()) return u.why;
    // A ROM put in the program's folder becomes the game's own copy, as the
    // no-ROM text promises; a failed copy still plays from the folder's file.
    if (u.from != kRomCopy && u.from != configuredPath) {
        const std::string why = Zp2WriteRomCopy(u.rom);
        if (why.empty())
            zp2_log("[zp2] ROM found in the program's folder: %s (installed as %s)\n", u.from.c_str(), kRomCopy);
        else
            zp2_log("[zp2] ROM found in the program's folder: %s (%s)\n", u.from.c_str(), why.c_str());
    }
    std::vector<uint8_t> rom = std::move(u.rom);
    Image image = std::move(u.image);
    Zp2DumpImage(image);
    Zp2FillGameData(std::move(rom), std::move(image));
    return {};
}

void Zp2FillGameData(std::vector<uint8_t>&& rom, Image&& image) {
    // The fix-ups read the unpacked bytes back through zp2_image, so the new
    // pair must be live before the fill; nothing after this point can fail.
    Zp2InstallImage(std::move(rom), std::move(image));
    Zp2ForgetStaticDlBlocks(0, 0xFFFFFFFFu);  // every static block holds ROM bytes again
    ApplyOps(gImg, kFillLo, kFillHi);
    ApplyFixups(kFillLo, kFillHi);
    Zp2AuditSnapN64(kFillLo, kFillHi);
    zp2_log("[zp2] data filled from the ROM (%u integers held N64 addresses and were relocated)\n", gIntPointers);
    ApplyTrackSwitch();
}
