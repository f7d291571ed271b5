// The configuration file survives its writer being killed at any moment:
// after every kill it holds the whole last saved version or the whole one
// being saved, and the loader takes it as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "portkit/core/config.h"
#include "tests/support/child_process.h"
#include "tests/support/sudden_death.h"

namespace {

constexpr int kKills = 200;

// Each version's content, so a mixed or cut file shows: sizes vary from a
// few bytes to several pages.
std::string Payload(uint32_t version) {
    const size_t length = 1 + (size_t(version) * 7919) % 40000;
    return std::string(length, char('a' + version % 26));
}

void SaveVersion(Ship::Config& config, uint32_t version) {
    config.SetInt("Version", int32_t(version));
    config.SetString("Payload", Payload(version));
    config.SetJson("Window.Sizes", nlohmann::json::array({version, version * 2, version * 3}));
}

TEST(ConfigCrashConsistency, EveryKillLeavesAWholeVersion) {
    spdlog::set_level(spdlog::level::warn);
    zp2test::TempDir dir;
    const std::string path = dir.File("zp2.cfg.json");
    {
        Ship::Config first(path);
        SaveVersion(first, 0);
        ASSERT_TRUE(first.Save());
    }

    zp2test::KillDelays delays(20261219);
    int leftTmp = 0, inFlight = 0;
    for (int round = 0; round < kKills; ++round) {
        // Each writer starts from what the last kill left, through the loader.
        const zp2test::KillResult r = zp2test::RunAndKill(
            [&](const auto& report) {
                Ship::Config config(path);
                uint32_t version = uint32_t(config.GetInt("Version", -1));
                report(version);
                for (;;) {
                    SaveVersion(config, ++version);
                    if (!config.Save()) _exit(3);
                    report(version);
                }
            },
            delays.NextMicros());
        ASSERT_TRUE(r.killed) << "round " << round << ": the writer ended by itself, code " << r.exitCode;
        ASSERT_FALSE(r.reports.empty()) << "round " << round;
        const uint32_t saved = r.reports.back();

        const std::string text = dir.Read("zp2.cfg.json");
        ASSERT_FALSE(text.empty()) << "round " << round;
        const nlohmann::json disk = nlohmann::json::parse(text, nullptr, false);
        ASSERT_FALSE(disk.is_discarded()) << "round " << round << ": the file does not parse";
        ASSERT_TRUE(disk["Version"].is_number_unsigned()) << "round " << round;
        const uint32_t version = disk["Version"].get<uint32_t>();
        ASSERT_TRUE(version == saved || version == saved + 1)
            << "round " << round << ": version " << version << " after saving " << saved;
        ASSERT_EQ(disk["Payload"], Payload(version)) << "round " << round;
        ASSERT_EQ(disk["Window"]["Sizes"], nlohmann::json::array({version, version * 2, version * 3}));
        inFlight += version == saved + 1;

        // A left-over temporary file is never taken for the configuration.
        leftTmp += std::filesystem::exists(path + ".tmp");
        Ship::Config loaded(path);
        ASSERT_EQ(loaded.GetInt("Version", -1), int32_t(version)) << "round " << round;
        ASSERT_FALSE(std::filesystem::exists(path + ".bad"))
            << "round " << round << ": the loader found the file damaged";
    }
    std::printf("config: %d kills, %d with a .tmp left over, %d just after a rename\n", kKills, leftTmp, inFlight);
}

}  // namespace
