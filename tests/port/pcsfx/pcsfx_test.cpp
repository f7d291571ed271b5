// The PC effects as the program drives them: found through the PC music's
// folder, the effect bank handed over by the bank set-up, and the setting
// switched. Loading happens once a process, so every case runs in a child.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "port/pcsfx/pcsfx.h"
#include "port/romdata/image.h"
#include "tests/support/child_process.h"
#include "tests/support/effect_bank.h"
#include "tests/support/log_capture.h"
#include "tests/support/wav_files.h"

namespace {

namespace fs = std::filesystem;
using Samples = std::vector<int16_t>;
using zp2test::ChildChecks;
using zp2test::LowArena;
using zp2test::TempDir;

// A sine of height 5000 with a small repeating ramp of 0 to 352 on top, so values stay between
// -5000 and 5352 and fit in 16 bits. For k = 1 the sum is about 149.98 + 17 * 4 = 217.98, stored
// as 217.
Samples Wave(size_t n) {
    Samples s(n);
    for (size_t k = 0; k < n; ++k) s[k] = int16_t(5000 * std::sin(double(k) * 0.03) + double(int(k * 17 % 89)) * 4);
    return s;
}

// A different pattern from Wave, running from -1000 to 300 * 7 - 1000 = 1100. It starts at -1000,
// then 29 * 7 - 1000 = -797.
Samples Recording(size_t n) {
    Samples s(n);
    for (size_t k = 0; k < n; ++k) s[k] = int16_t(int(k * 29 % 301) * 7 - 1000);
    return s;
}

// An installation with its PC soundtrack in "Music" and its recordings in
// "WAVS" beside it, and the effect bank with its samples in the installed ROM.
struct Rig {
    // Sounds missing from the map have no samples of their own here. A case can pass another
    // soundCount to get a bank of a different shape.
    explicit Rig(const std::map<int, Samples>& n64, int soundCount = zp2test::kEffectSounds)
        : arena(16u << 20), bank(arena, n64, soundCount) {
        // Installing consumes the vector, so a copy goes in and bank.rom keeps its contents.
        std::vector<uint8_t> rom = bank.rom;
        Zp2InstallImage(std::move(rom), Image{});
        // Gives track11.ogg to track22.ogg. The files are empty: these cases need them to be
        // found, not played.
        for (int n = 1; n <= 12; ++n) top.Write("Zephrane 2/Music/track" + std::to_string(10 + n) + ".ogg", "");
        // Made even when a case writes no recording, because the folder alone decides what
        // Zp2PcSfxAvailable answers.
        fs::create_directories(Wavs());
    }
    std::string Install() const { return top.File("Zephrane 2"); }
    std::string Wavs() const { return top.File("Zephrane 2/WAVS"); }
    void Write(const std::string& name, const Samples& s) const { top.Write("Zephrane 2/WAVS/" + name, zp2test::MonoWav(s)); }
    // Own is the address of the wave table a sound was built with, and Table the address the bank
    // holds now. They are equal while the N64 sample is in use and differ once a recording has
    // taken its place.
    uint32_t Own(int id) const { return LowArena::Addr(bank.Own(id)); }
    uint32_t Table(int id) const { return bank.At(id)->waveTable; }

    // The order of these members matters: bank is built inside arena, so arena has to be declared
    // first and is destroyed after it.
    LowArena arena;
    zp2test::EffectBankShape bank;
    TempDir top;
};

// The body returns its number of failed checks, which becomes the child's exit code. Zero is a
// pass; otherwise the child's error output is shown.
void ExpectChild(const std::function<int()>& body, const zp2test::ChildOptions& options = {}) {
    const zp2test::ChildResult r = zp2test::RunInChild(body, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(PcSfx, OnOffOnSwitchesTheTablesAndLoadsOnce) {
    ExpectChild([] {
        ChildChecks check;
        Rig rig({{0, Wave(20208)}, {10, Wave(3344)}, {11, Wave(512)}});
        rig.Write("engine1.wav", Recording(17395));
        rig.Write("mslockon.wav", Recording(3341));
        rig.Write("thunder.wav", Recording(400));
        zp2test::LogCapture log;
        check.Case("found");
        CHILD_CHECK_EQ(check, Zp2PcMusicFind(rig.Install()).empty(), false);
        // The folder is enough for this answer; no bank has been handed over yet.
        CHILD_CHECK(check, Zp2PcSfxAvailable());
        zp2_pcsfx_bank(rig.bank.file);
        CHILD_CHECK_EQ(check, rig.Table(10), rig.Own(10));  // the setting is off
        // The capture began before the folder search, so this covers both the search and the
        // hand-over: neither logs anything about the effects.
        CHILD_CHECK(check, log.Text().empty());

        check.Case("on");
        Zp2PcSfxSet(true);
        const std::string on = "[zp2] PC sound effects: 3 of 140 sounds ready from " + rig.Wavs() +
                               "\n[zp2] PC sound effects: on (3 sounds)\n";
        CHILD_CHECK(check, log.Text() == on);
        for (int id : {0, 10, 11}) {
            const WaveTable& raw = *AudioPtr<WaveTable>(rig.Table(id));
            CHILD_CHECK(check, rig.Table(id) != rig.Own(id));
            CHILD_CHECK_EQ(check, raw.type, kWaveRaw16);
            CHILD_CHECK(check, zp2_pcsfx_has(raw.base));
            // The length counts bytes, so the last byte of the sound is at base + length - 1 and
            // must still be in the pool.
            CHILD_CHECK(check, zp2_pcsfx_has(raw.base + uint32_t(raw.length) - 1));
        }
        // Sound 1 has no recording in the folder and keeps its own table while the others are
        // switched.
        CHILD_CHECK_EQ(check, rig.Table(1), rig.Own(1));
        // The pool: the first sound 16 bytes in, 6 MiB long.
        const uint32_t pool = AudioPtr<WaveTable>(rig.Table(0))->base - 16;
        // The pool is a half-open range: its first byte and byte 6291455 belong to it, while byte
        // 6291456 and the byte before the start do not.
        CHILD_CHECK(check, zp2_pcsfx_has(pool));
        CHILD_CHECK(check, zp2_pcsfx_has(pool + (6u << 20) - 1));
        CHILD_CHECK(check, !zp2_pcsfx_has(pool + (6u << 20)));
        CHILD_CHECK(check, !zp2_pcsfx_has(pool - 1));
        // Kept to show after off and on that the same table comes back, not a newly built one.
        const uint32_t raw10 = rig.Table(10);

        check.Case("on again");
        // Setting the state it already has changes nothing and logs nothing.
        Zp2PcSfxSet(true);
        CHILD_CHECK(check, log.Text() == on);

        check.Case("off");
        fs::remove_all(rig.Wavs());  // no file is read again
        Zp2PcSfxSet(false);
        for (int id : {0, 10, 11}) CHILD_CHECK_EQ(check, rig.Table(id), rig.Own(id));
        CHILD_CHECK(check, log.Text() == on + "[zp2] PC sound effects: off (3 sounds)\n");

        check.Case("on once more");
        Zp2PcSfxSet(true);
        CHILD_CHECK_EQ(check, rig.Table(10), raw10);
        CHILD_CHECK(check, log.Text() == on + "[zp2] PC sound effects: off (3 sounds)\n" +
                               "[zp2] PC sound effects: on (3 sounds)\n");
        return check.Failures();
    });
}

TEST(PcSfx, TheSettingWaitsForTheFirstEffectBank) {
    ExpectChild([] {
        ChildChecks check;
        Rig rig({{10, Wave(3344)}});
        rig.Write("mslockon.wav", Recording(3341));
        Zp2PcMusicFind(rig.Install());
        zp2test::LogCapture log;
        // With no bank to work on, the request is only remembered, without a message.
        Zp2PcSfxSet(true);
        check.Case("no bank yet");
        CHILD_CHECK(check, log.Text().empty());
        // A bank whose first instrument has another count is not the effect bank.
        zp2test::EffectBankShape music(rig.arena, {}, 139);
        // This bank has 139 sounds against the 140 of the effect bank, so it is passed over and
        // the request keeps waiting.
        zp2_pcsfx_bank(music.file);
        CHILD_CHECK(check, log.Text().empty());
        check.Case("the effect bank");
        // No further call to Zp2PcSfxSet is needed: the hand-over itself loads the recordings and
        // carries out the waiting request.
        zp2_pcsfx_bank(rig.bank.file);
        CHILD_CHECK(check, rig.Table(10) != rig.Own(10));
        CHILD_CHECK(check, log.Text().find("on (1 sounds)") != std::string::npos);
        check.Case("a second effect bank is not taken");
        zp2test::EffectBankShape second(rig.arena, {});
        const uint32_t own = second.At(10)->waveTable;
        zp2_pcsfx_bank(second.file);
        // Switching off and on would show up in the second bank if it had been taken; its table
        // stays as built.
        Zp2PcSfxSet(false);
        Zp2PcSfxSet(true);
        CHILD_CHECK_EQ(check, second.At(10)->waveTable, own);
        return check.Failures();
    });
}

TEST(PcSfx, TestModeKeepsTheRecordingsOff) {
    zp2test::ChildOptions options;
    // Set in the child's environment, this puts the program in test mode, which overrides the
    // setting.
    options.env = {{"ZP2_REPLAY", "idle:1"}};
    ExpectChild(
        [] {
            ChildChecks check;
            Rig rig({{10, Wave(3344)}});
            rig.Write("mslockon.wav", Recording(3341));
            Zp2PcMusicFind(rig.Install());
            zp2test::LogCapture log;
            zp2_pcsfx_bank(rig.bank.file);
            Zp2PcSfxSet(true);
            CHILD_CHECK_EQ(check, rig.Table(10), rig.Own(10));
            // Looks only for the effects' own messages, so unrelated log lines do not matter.
            CHILD_CHECK(check, log.Text().find("PC sound effects") == std::string::npos);
            return check.Failures();
        },
        options);
}

TEST(PcSfx, WithoutRecordingsOnIsRefusedQuietly) {
    ExpectChild([] {
        ChildChecks check;
        Rig rig({{10, Wave(3344)}});
        // One sample short of the 3341 that the other cases load for this sound, which is enough
        // for it to be turned down.
        rig.Write("mslockon.wav", Recording(3340));  // of another length
        Zp2PcMusicFind(rig.Install());
        zp2test::LogCapture log;
        zp2_pcsfx_bank(rig.bank.file);
        Zp2PcSfxSet(true);
        check.Case("none ready");
        CHILD_CHECK_EQ(check, rig.Table(10), rig.Own(10));
        // The count is reported, but with nothing ready no "on" line follows.
        CHILD_CHECK(check, log.Text() == "[zp2] PC sound effects: 0 of 140 sounds ready from " + rig.Wavs() + "\n");
        check.Case("a failed attempt is not repeated");
        // The length is now right, so a second load would succeed and change the table. It stays
        // the same because loading is tried once.
        rig.Write("mslockon.wav", Recording(3341));
        Zp2PcSfxSet(false);
        Zp2PcSfxSet(true);
        CHILD_CHECK_EQ(check, rig.Table(10), rig.Own(10));
        return check.Failures();
    });
    // Needs a child of its own, as the one above has used up its only load.
    ExpectChild([] {
        ChildChecks check;
        Rig rig({{10, Wave(3344)}});
        rig.Write("mslockon.wav", Recording(3341));
        // Moved before the search, so the soundtrack is found with no recordings beside it. Unlike
        // the case above, even the count is not logged.
        fs::rename(rig.Wavs(), rig.top.File("elsewhere"));
        Zp2PcMusicFind(rig.Install());
        zp2test::LogCapture log;
        zp2_pcsfx_bank(rig.bank.file);
        Zp2PcSfxSet(true);
        CHILD_CHECK_EQ(check, rig.Table(10), rig.Own(10));
        CHILD_CHECK(check, log.Text().empty());
        return check.Failures();
    });
}

TEST(PcSfx, AvailabilityFollowsTheFolderInUse) {
    ExpectChild([] {
        ChildChecks check;
        Rig rig({});
        TempDir other;
        for (int n = 1; n <= 12; ++n) other.Write("Music/track" + std::to_string(10 + n) + ".ogg", "");
        check.Case("none");
        Zp2PcMusicFind(other.File("nowhere"));
        CHILD_CHECK(check, !Zp2PcSfxAvailable());
        check.Case("with recordings");
        Zp2PcMusicFind(rig.Install());
        CHILD_CHECK(check, Zp2PcSfxAvailable());
        check.Case("remembered for the folder");
        // The answer was worked out while the folder existed and is kept until the search settles
        // on another one.
        fs::remove_all(rig.Wavs());
        CHILD_CHECK(check, Zp2PcSfxAvailable());
        check.Case("another folder");
        CHILD_CHECK(check, Zp2PcMusicFind(other.path()) == other.File("Music"));
        CHILD_CHECK(check, !Zp2PcSfxAvailable());
        // Created while the rig is about to be chosen, so it counts only when this folder is
        // searched again. The lower-case name is accepted just as "WAVS" is.
        fs::create_directories(other.File("wavs"));
        Zp2PcMusicFind(rig.Install());
        CHILD_CHECK(check, !Zp2PcSfxAvailable());  // worked out again: its recordings are gone
        Zp2PcMusicFind(other.path());
        CHILD_CHECK(check, Zp2PcSfxAvailable());
        return check.Failures();
    });
}

}  // namespace
