// The system line block and the texts it is read from.
#include "port/log/system_info.h"

#include <gtest/gtest.h>

#include <string>

#include "port/log/log.h"
#include "tests/support/child_process.h"

// The low reservation's notes, as a start with one taken range would have them.
extern "C" const char* zp2_low_note() {
    // Fixed text, so the last test can compare the end of the output character by character.
    return "[zp2] N64 RAM range (kept empty): 0x80000000 was taken (80000000-80001000 ---p 00000000 00:00 0), "
           "not held: (nil); replay tests may differ\n";
}

namespace {

// The last line that begins with PRETTY_NAME= wins, and an indented one does not count. One
// surrounding pair of double quotes is removed, single quotes stay. Without such a line the name
// is "Linux", but an empty value stays empty.
TEST(OsRelease, PrettyNameFromTheLastLineWithoutQuotes) {
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME=Arch Linux\n", "Arch Linux"},
        {"PRETTY_NAME=\"first\"\nPRETTY_NAME=\"second\"", "second"},
        {"ID=x\n  PRETTY_NAME=\"indented\"\n", "Linux"},
        {"NAME=Gentoo\n", "Linux"},
        {"", "Linux"},
        {"PRETTY_NAME=\"\n", "\""},  // one character: kept as it stands
        {"PRETTY_NAME=\"\"\n", ""},
        {"PRETTY_NAME=\n", ""},
        {"PRETTY_NAME='single'\n", "'single'"},
    };
    for (const Case& c : cases) EXPECT_EQ(Zp2OsName(c.text), c.name) << c.text;
}

// A "model name" line without a colon is passed over, and the blanks after the colon are not part
// of the result. When no line fits, the model is "?".
TEST(CpuInfo, FirstModelNameWithAColon) {
    struct Case {
        const char* text;
        const char* model;
    } cases[] = {
        {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7\nmodel name\t: second\n",
         "Intel(R) Core(TM) i7"},
        {"model name without colon\nmodel name: AMD Ryzen 7\n", "AMD Ryzen 7"},
        {"processor\t: 0\nHardware\t: BCM2835\n", "?"},
        {"", "?"},
    };
    for (const Case& c : cases) EXPECT_EQ(Zp2CpuModel(c.text), c.model) << c.text;
}

TEST(SystemLine, BannerSystemProcessorAndTheReservationNotes) {
    for (bool deck : {false, true}) {
        zp2test::ChildOptions o;
        // Both settings are forced, so a SteamDeck variable in the tester's own environment cannot
        // change the outcome.
        if (deck) o.env = {{"SteamDeck", "1"}};
        else o.unsetEnv = {"SteamDeck"};
        auto r = zp2test::RunInChild(
            [] {
                zp2_log_system_info();
                return 0;
            },
            o);
        ASSERT_EQ(r.exitCode, 0);
        const std::string& e = r.err;
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(e.rfind("[zp2] Brackenmoor 1.0.2 (built " __DATE__ ")\n[zp2] ", 0), 0u) << e;
        EXPECT_NE(e.find(", kernel "), std::string::npos) << e;
        EXPECT_NE(e.find("\n[zp2] CPU "), std::string::npos) << e;
        EXPECT_NE(e.find(" threads; "), std::string::npos) << e;
        EXPECT_NE(e.find(" MB RAM\n"), std::string::npos) << e;
        // Comparing with deck checks both ways: the line must be there with the variable set and
        // absent without it.
        EXPECT_EQ(e.find("[zp2] Steam Deck (game mode)\n") != std::string::npos, deck) << e;
        std::string note = zp2_low_note();
        // Guards the subtraction below, which would wrap around if the output were shorter than
        // the note.
        ASSERT_GE(e.size(), note.size());
        EXPECT_EQ(e.substr(e.size() - note.size()), note) << "the notes come last, as they are";
    }
}

}  // namespace
