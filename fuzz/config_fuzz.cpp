// The kit's configuration loader on a file the player may have edited: load,
// read the keys start-up reads, load the console variables from it, save it
// back as at exit, and read the saved file again.
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <spdlog/spdlog.h>

#include "fuzz/check.h"
#include "fuzz/scratch_file.h"
#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zp2fuzz::ClearScratch();
    const std::string path = zp2fuzz::WriteScratch("zp2.cfg.json", data, size);
    auto config = std::make_shared<Ship::Config>(path);

    // A file that was not taken is kept aside whole, never lost.
    const bool damaged = !Exists(path);
    if (damaged) {
        ZP2_FUZZ_CHECK(ReadFile(path + ".bad") == std::string(reinterpret_cast<const char*>(data), size));
    }

    (void)config->GetString("Game.ROM");
    (void)config->GetInt("Window.Backend.Id", 2);
    (void)config->GetString("Window.Backend.Name");
    (void)config->GetFloat("Window.Scale", 1.0f);
    (void)config->GetBool("Window.Fullscreen.Enabled");
    (void)config->Contains("CVars.gZp2.FrameRate");

    auto cvars = std::make_shared<Ship::ConsoleVariable>(config);
    (void)cvars->GetInteger("gZp2.FrameRate", 30);
    (void)cvars->GetFloat("gZp2.DrawDistance", 1.0f);
    (void)cvars->GetString("gZp2.PcMusic", "");
    (void)cvars->GetColor("gZp2.Tint", {});
    cvars->SetInteger("gZp2.FrameRate", 60);
    config->SetString("Game.ROM", "rom/zp2.z64");

    // What we save we must be able to read back.
    ZP2_FUZZ_CHECK(cvars->Save());
    ZP2_FUZZ_CHECK(!Exists(path + ".tmp"));
    ZP2_FUZZ_CHECK(config->Reload());
    ZP2_FUZZ_CHECK(config->GetString("Game.ROM") == "rom/zp2.z64");
    // Unless a variable named like its parent blocks it (and is kept instead).
    if (!cvars->Has("gZp2")) {
        ZP2_FUZZ_CHECK(Ship::ConsoleVariable(config).GetInteger("gZp2.FrameRate", 0) == 60);
    }
    return 0;
}
