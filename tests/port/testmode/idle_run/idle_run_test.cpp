// The program on the ROM the boot end-to-end test builds, whose frame lists
// no drawing code writes yet: the interpreter meets whatever the list words
// hold, every frame, and the run must still reach its end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/boot_rom.h"
#include "tests/support/child_process.h"

namespace {

std::string LastLine(const std::string& text) {
    const size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    const size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// The boot ROM, and the controller pak's screen, which the program's pak
// thread opens at start (the boot test fakes that thread): callbacks that do
// nothing, where the cartridge holds the pak screen's own.
zp2test::SyntheticRom ProgramRom() {
    zp2test::SyntheticRom rom = zp2test::BootRom();
    const uint32_t callbacks[4] = {0x8005FF2C, 0x8005FF2C, 0x8005FF34, 0x8005FF3C};
    for (uint32_t k = 0; k < 4; ++k) rom.Put32(0x80093EE4 + 4 * k, callbacks[k]);
    return rom;
}

TEST(IdleRun, TheBootRomRunsThreeHundredRetracesAndEndsWithItsFingerprint) {
    zp2test::TempDir dir;
    zp2test::WriteSupportedRom(dir.File("rom/zp2.z64"), ProgramRom());
    zp2test::ChildOptions options;
    options.env = {{"TARVOLAUNCHER_DATA", dir.path()},
                   {"ZP2_REPLAY", "idle:300"},
                   {"ZP2_FINGERPRINT", dir.File("fingerprint.txt")},
                   {"SDL_AUDIODRIVER", "dummy"}};
    options.fixedAddresses = true;
    options.timeoutSeconds = 240;  // only bounds a hung program
    const zp2test::ChildResult r = zp2test::RunProgram({ZP2_BRACKENMOOR}, options);
    const std::string log = dir.Read("logs/zp2.log") + r.err;
    ASSERT_FALSE(r.timedOut) << log;
    EXPECT_EQ(r.exitCode, 0) << log;
    EXPECT_NE(log.find("[zp2] test mode: idle replay finished after "), std::string::npos) << log;
    EXPECT_EQ(log.find("CRASH"), std::string::npos) << log;
    const std::string fingerprint = dir.Read("fingerprint.txt");
    const std::string end = LastLine(fingerprint);
    unsigned reads = 0, retrace = 0, forced = 0;
    ASSERT_EQ(std::sscanf(end.c_str(), "end %u %u forced %u", &reads, &retrace, &forced), 3) << end;
    EXPECT_EQ(retrace, 300u) << end;
    EXPECT_GT(reads, 0u) << end;
}

}  // namespace
