/*
 * Tests the typed variables kept by Ship::ConsoleVariable and the global CVar functions that
 * forward to it. The object fills itself from the CVars section of a Config when built, answers
 * reads and sets from memory, and puts its values back into that Config on Save. Tests of what was
 * stored therefore load the saved file again and build a second object from it. With a null Config
 * the object works in memory alone, which the threading and global tests use.
 */
#include "portkit/core/console_variable.h"

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "portkit/core/config.h"
#include "portkit/core/globals.h"
#include "tests/support/child_process.h"

namespace {

using nlohmann::json;
using Ship::Color_RGBA8;

TEST(ConsoleVariable, AllKindsAreStoredUnderCVarsAndComeBack) {
    zp2test::TempDir dir;
    const std::string path = dir.File("zp2.cfg.json");
    {
        auto config = std::make_shared<Ship::Config>(path);
        // Set on the Config directly, outside CVars, and stored by the same cvars.Save below,
        // which writes the whole configuration and not only its own section.
        config->SetString("Game.ROM", "rom/zp2.z64");
        Ship::ConsoleVariable cvars(config);
        cvars.SetInteger("gZp2.DrawDistance", 3);
        cvars.SetInteger("gSdlWindowedFullscreen", 1);
        cvars.SetFloat("gInternalResolution", 1.75f);
        cvars.SetString("gControllers.Port1.Buttons.A", "id1,id2");
        cvars.SetColor("gZp2.HudColor", Color_RGBA8{1, 2, 3, 255});
        ASSERT_TRUE(cvars.Save());
    }
    json file = json::parse(dir.Read("zp2.cfg.json"));
    EXPECT_EQ(file["CVars"]["gZp2"]["DrawDistance"], 3);
    EXPECT_EQ(file["CVars"]["gControllers"]["Port1"]["Buttons"]["A"], "id1,id2");
    EXPECT_EQ(file["Game"]["ROM"], "rom/zp2.z64");  // the rest of the configuration stays

    Ship::ConsoleVariable again(std::make_shared<Ship::Config>(path));
    EXPECT_EQ(again.GetInteger("gZp2.DrawDistance", 0), 3);
    EXPECT_EQ(again.GetInteger("gSdlWindowedFullscreen", -1), 1);
    EXPECT_EQ(again.GetFloat("gInternalResolution", 1.0f), 1.75f);
    EXPECT_EQ(again.GetString("gControllers.Port1.Buttons.A", ""), "id1,id2");
    EXPECT_EQ(again.GetColor("gZp2.HudColor", {}), (Color_RGBA8{1, 2, 3, 255}));
}

TEST(ConsoleVariable, MissingOrOtherKindReadsTheDefault) {
    zp2test::TempDir dir;
    dir.Write("c.json", R"({"CVars": {"gMSAAValue": 4, "gZp2": {"Name": "x", "Odd": [1], "Scale": 2,
                            "Big": 4000000000, "Low": -4000000000, "Flag": true}}})");
    Ship::ConsoleVariable cvars(std::make_shared<Ship::Config>(dir.File("c.json")));
    EXPECT_EQ(cvars.GetInteger("gMSAAValue", 1), 4);
    EXPECT_EQ(cvars.GetInteger("gZFightingMode", 0), 0);
    EXPECT_EQ(cvars.GetString("gMSAAValue", "d"), "d");
    EXPECT_EQ(cvars.GetInteger("gZp2.Name", 9), 9);
    // An array and whole numbers outside 32 bits are left out at load instead of being cut down to
    // fit; 4000000000 would wrap to -294967296.
    EXPECT_FALSE(cvars.Has("gZp2.Odd"));
    EXPECT_FALSE(cvars.Has("gZp2.Big"));
    EXPECT_FALSE(cvars.Has("gZp2.Low"));
    EXPECT_EQ(cvars.GetInteger("gZp2.Flag", 0), 1);
    EXPECT_EQ(cvars.GetFloat("gZp2.Scale", 1.0f), 2.0f);  // a whole number typed by hand
    EXPECT_EQ(cvars.GetColor("gZp2.Name", Color_RGBA8{9, 9, 9, 9}), (Color_RGBA8{9, 9, 9, 9}));

    cvars.SetString("gMSAAValue", "text");  // a set changes the kind
    // The text has replaced the 4, so reading an integer finds the wrong kind and returns the
    // default.
    EXPECT_EQ(cvars.GetInteger("gMSAAValue", 1), 1);
    cvars.ClearVariable("gMSAAValue");
    EXPECT_FALSE(cvars.Has("gMSAAValue"));
}

TEST(ConsoleVariable, SaveDropsClearedVariablesAndSkipsNameClashes) {
    zp2test::TempDir dir;
    auto config = std::make_shared<Ship::Config>(dir.File("c.json"));
    Ship::ConsoleVariable cvars(config);
    cvars.SetInteger("gA", 1);
    cvars.SetInteger("gA.B", 2);  // cannot sit inside a number
    cvars.SetInteger("gGone", 3);
    cvars.ClearVariable("gGone");
    // A clash costs only the variable that cannot be placed: Save still succeeds and gA keeps its
    // 1.
    ASSERT_TRUE(cvars.Save());
    Ship::ConsoleVariable again(std::make_shared<Ship::Config>(dir.File("c.json")));
    EXPECT_EQ(again.GetInteger("gA", 0), 1);
    EXPECT_FALSE(again.Has("gGone"));
}

// A flat name full of dots in the file becomes one nested object per part
// when saved; past a point the saved file would be too deep to load again.
TEST(ConsoleVariable, ANameOfTooManyPartsIsSkippedSoTheSavedFileLoadsAgain) {
    // Builds a name of the given number of parts, so name(3) is g.g.g.
    const auto name = [](int parts) {
        std::string n = "g";
        for (int i = 1; i < parts; ++i) n += ".g";
        return n;
    };
    const struct {
        int parts;
        bool kept;
    } cases[] = {{64, true}, {65, false}, {150, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parts);
        zp2test::TempDir dir;
        const std::string path = dir.File("zp2.cfg.json");
        // The long name is written as one flat key, so this file itself is shallow and loads; it
        // is the nesting done by Save that would add a level per part.
        dir.Write("zp2.cfg.json", json{{"CVars", {{name(c.parts), 5}, {"gZp2", {{"FrameRate", 60}}}}}}.dump());
        auto config = std::make_shared<Ship::Config>(path);
        Ship::ConsoleVariable cvars(config);
        EXPECT_EQ(cvars.Has(name(c.parts)), c.kept);
        EXPECT_EQ(cvars.GetInteger("gZp2.FrameRate", 0), 60);
        ASSERT_TRUE(cvars.Save());

        // Reading the saved file back is the real check: a file too deep to load would be set
        // aside as .bad and take gZp2.FrameRate with it.
        ASSERT_TRUE(config->Reload());
        EXPECT_FALSE(std::filesystem::exists(path + ".bad"));
        Ship::ConsoleVariable again(config);
        EXPECT_EQ(again.GetInteger("gZp2.FrameRate", 0), 60);
        EXPECT_EQ(again.GetInteger(name(c.parts), 0), c.kept ? 5 : 0);
    }
}

// One writer flips every variable between two whole states while eight
// readers check that each value they see is one of those states.
TEST(ConsoleVariable, ReadersOnOtherThreadsNeverSeeTornValues) {
    Ship::ConsoleVariable cvars(nullptr);
    const std::string longA(300, 'a');
    const std::string longB(17, 'b');
    // The two states are picked so that a mix shows: the integers differ in every byte, the texts
    // in length and letter, and the color has four equal channels in either state.
    auto write = [&](int k) {
        const uint8_t c = k ? 0xFF : 0x01;
        cvars.SetInteger("gZp2.Int", k ? -1 : 0x12345678);
        cvars.SetFloat("gInternalResolution", k ? 0.25f : 4.0f);
        cvars.SetString("gZp2.Text", k ? longA : longB);
        cvars.SetColor("gZp2.Color", Color_RGBA8{c, c, c, c});
    };
    // Sets the first state before a reader starts; otherwise a reader could get its default, such
    // as 7, and count it as bad.
    write(0);
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 8; r++) {
        readers.emplace_back([&] {
            // Each reader looks at least a few hundred times, even if the writer finishes first.
            for (int i = 0; i < 500 || !done.load(); i++) {
                int32_t v = cvars.GetInteger("gZp2.Int", 7);
                float f = cvars.GetFloat("gInternalResolution", 7.0f);
                std::string s = cvars.GetString("gZp2.Text", "?");
                Color_RGBA8 c = cvars.GetColor("gZp2.Color", {});
                if ((v != -1 && v != 0x12345678) || (f != 0.25f && f != 4.0f) || (s != longA && s != longB) ||
                    c.r != c.g || c.g != c.b || c.b != c.a || (c.r != 0xFF && c.r != 0x01)) {
                    bad++;
                }
                reads++;
            }
        });
    }
    for (int i = 0; i < 20000; i++) {
        write(i & 1);
    }
    // Readers may stop only after the last write, and the joins come before the counters are read
    // so that every reader has finished counting.
    done = true;
    for (auto& t : readers) {
        t.join();
    }
    EXPECT_EQ(bad.load(), 0);
    // 8 readers with 500 rounds each make at least 4000, so the zero above cannot come from
    // readers that never looked.
    EXPECT_GE(reads.load(), 8 * 500);
}

TEST(ConsoleVariable, GlobalShortcutsReadThroughTheRegisteredObject) {
    // The registered object is global state, so the test starts from none and unregisters its own
    // at the end to keep it from reaching other tests.
    CVarSetConsoleVariable(nullptr);
    EXPECT_EQ(CVarGetInteger("gZp2.DrawDistance", 5), 5);
    CVarSetInteger("gZp2.DrawDistance", 2);  // dropped: nothing registered
    EXPECT_FALSE(CVarSave());

    auto cvars = std::make_shared<Ship::ConsoleVariable>(nullptr);
    CVarSetConsoleVariable(cvars);
    EXPECT_EQ(CVarGetInteger("gZp2.DrawDistance", 5), 5);
    CVarSetInteger("gZp2.DrawDistance", 2);
    CVarSetString("gZp2.PcVersionDir", "/games/pc");
    CVarSetFloat("gInternalResolution", 2.0f);
    EXPECT_EQ(cvars->GetInteger("gZp2.DrawDistance", 0), 2);
    EXPECT_EQ(CVarGetString("gZp2.PcVersionDir", ""), "/games/pc");
    EXPECT_EQ(CVarGetFloat("gInternalResolution", 1.0f), 2.0f);
    CVarClear("gZp2.DrawDistance");
    EXPECT_EQ(CVarGetInteger("gZp2.DrawDistance", 5), 5);
    EXPECT_EQ(CVarGetConsoleVariable(), cvars);
    CVarSetConsoleVariable(nullptr);
}

}  // namespace
