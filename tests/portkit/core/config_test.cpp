/*
 * Runs Ship::Config against real files in a temporary folder. The constructor loads the file and
 * moves a damaged one aside, setters change the values held in memory, and Save writes them out
 * through a temporary name and a rename. Tests therefore write any old content first, start the
 * log capture before the step whose messages they need, and check results through a second Config
 * or by parsing the JSON. Two rules run through them: a getter returns its default for a missing
 * or mistyped value, and a failed load or save does not lose what the user had.
 */
#include "portkit/core/config.h"

#include <filesystem>
#include <regex>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "portkit/core/atomic_file.h"
#include "tests/portkit/core/log_capture.h"
#include "tests/support/child_process.h"

namespace {

using nlohmann::json;

TEST(Config, DottedKeysRoundTripAsNestedObjects) {
    zp2test::TempDir dir;
    const std::string path = dir.File("zp2.cfg.json");
    {
        Ship::Config config(path);
        config.SetString("Game.ROM", "rom/zp2.z64");
        config.SetInt("Window.Backend.Id", 2);
        config.SetString("Window.Backend.Name", "OpenGL");
        config.SetInt("Window.Width", -640);
        config.SetFloat("Window.Scale", 1.5f);
        config.SetBool("Window.Fullscreen.Enabled", true);
        config.SetInt("Top", 7);
        ASSERT_TRUE(config.Save());
    }
    // The writing object is gone by now, so the checks below see what reached the disk. A dot in a
    // key is one level of nesting: Window.Backend.Id is read in three steps.
    json file = json::parse(dir.Read("zp2.cfg.json"));
    EXPECT_EQ(file["Game"]["ROM"], "rom/zp2.z64");
    EXPECT_EQ(file["Window"]["Backend"]["Id"], 2);
    EXPECT_EQ(file["Window"]["Backend"]["Name"], "OpenGL");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    Ship::Config again(path);
    EXPECT_EQ(again.GetString("Game.ROM", ""), "rom/zp2.z64");
    EXPECT_EQ(again.GetInt("Window.Backend.Id", 0), 2);
    EXPECT_EQ(again.GetString("Window.Backend.Name", ""), "OpenGL");
    EXPECT_EQ(again.GetInt("Window.Width", 0), -640);
    EXPECT_EQ(again.GetFloat("Window.Scale", 0.0f), 1.5f);
    EXPECT_TRUE(again.GetBool("Window.Fullscreen.Enabled", false));
    EXPECT_EQ(again.GetInt("Top", 0), 7);
    EXPECT_EQ(again.GetInt("Window.Height", 480), 480);
    EXPECT_EQ(again.GetString("Window.Backend", "none"), "none");  // an object, not a text
}

TEST(Config, MissingFileIsEmptyAndNotCreatedUntilSaved) {
    zp2test::TempDir dir;
    Ship::Config config(dir.File("zp2.cfg.json"));
    EXPECT_EQ(config.GetString("Game.ROM", "x"), "x");
    EXPECT_FALSE(std::filesystem::exists(dir.File("zp2.cfg.json")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("zp2.cfg.json.bad")));
}

TEST(Config, DamagedFileIsKeptAsBadAndDefaultsLoad) {
    // Nested so deep that copying the section or saving it again would
    // have run out of stack.
    const auto deep = [](const std::string& open, const std::string& close) {
        // Wraps a single 1 in 100000 levels and closes each one, so the text is valid JSON and its
        // depth alone makes it unloadable.
        std::string nested;
        for (int i = 0; i < 100000; ++i) nested += open;
        nested += "1";
        for (int i = 0; i < 100000; ++i) nested += close;
        return "{\"CVars\": " + nested + "}";
    };
    const std::string cases[] = {
        "{\"Game\": {\"ROM\": \"rom/zp2",  // cut off mid-save
        "",
        "not json at all",
        "[1, 2, 3]",  // parses, but holds no settings
        "\"text\"",
        deep("{\"a\": ", "}"),
        deep("[", "]"),
    };
    for (const std::string& text : cases) {
        // Only the first 40 characters are shown, as the deeply nested texts run to hundreds of
        // thousands.
        SCOPED_TRACE(text.substr(0, 40));
        zp2test::TempDir dir;
        dir.Write("zp2.cfg.json", text);
        KitLogCapture log;
        Ship::Config config(dir.File("zp2.cfg.json"));
        EXPECT_EQ(config.GetString("Game.ROM", "default"), "default");
        EXPECT_EQ(dir.Read("zp2.cfg.json.bad"), text);
        EXPECT_FALSE(std::filesystem::exists(dir.File("zp2.cfg.json")));
        EXPECT_NE(log.Text().find("zp2.cfg.json.bad"), std::string::npos) << log.Text();

        // The next save writes a fresh file and leaves the kept one alone.
        config.SetInt("Window.Width", 800);
        ASSERT_TRUE(config.Save());
        EXPECT_EQ(Ship::Config(dir.File("zp2.cfg.json")).GetInt("Window.Width", 0), 800);
        EXPECT_EQ(dir.Read("zp2.cfg.json.bad"), text);
    }
}

TEST(Config, LaterDamagedFilesNeverReplaceAKeptCopy) {
    zp2test::TempDir dir;
    // Takes the plain .bad name in advance, so each damaged file below has to find another.
    dir.Write("zp2.cfg.json.bad", std::string("first damage"));
    const std::regex dated(R"(zp2\.cfg\.json\.bad-\d{8}-\d{6}(-\d+)?)");
    std::set<std::string> kept;
    // Three in a row usually share one second, so the later ones take a counter.
    for (const std::string text : {"second", "third", "fourth"}) {
        dir.Write("zp2.cfg.json", text);
        KitLogCapture log;
        Ship::Config config(dir.File("zp2.cfg.json"));
        EXPECT_FALSE(std::filesystem::exists(dir.File("zp2.cfg.json")));
        std::string name;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string file = entry.path().filename().string();
            // Skips names from earlier rounds, leaving the one this load created.
            if (std::regex_match(file, dated) && !kept.count(file)) name = file;
        }
        ASSERT_FALSE(name.empty()) << text;
        kept.insert(name);
        EXPECT_EQ(dir.Read(name), text);
        // The space after the name matters: a name without a counter is also the beginning of the
        // same name with one, and would match that message too.
        EXPECT_NE(log.Text().find("kept as " + dir.File(name) + " "), std::string::npos) << log.Text();
    }
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_EQ(dir.Read("zp2.cfg.json.bad"), "first damage");
}

TEST(Config, AFolderInPlaceOfTheFileIsLeftAlone) {
    zp2test::TempDir dir;
    std::filesystem::create_directories(dir.File("zp2.cfg.json/inside"));
    KitLogCapture log;
    Ship::Config config(dir.File("zp2.cfg.json"));
    EXPECT_EQ(config.GetInt("Window.Width", 640), 640);
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("zp2.cfg.json/inside")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("zp2.cfg.json.bad")));
    EXPECT_NE(log.Text().find("cannot be read"), std::string::npos);
    EXPECT_FALSE(config.Save());  // nothing replaces a folder
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("zp2.cfg.json/inside")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("zp2.cfg.json.tmp")));
}

// Passed to SetAtomicRenameForTesting to make a save fail at its rename: like a failing rename, it
// sets errno and returns -1, and it touches neither path.
int FailRename(const char*, const char*) {
    errno = EIO;
    return -1;
}

TEST(Config, SaveFailingBeforeItsRenameLeavesTheOldFile) {
    zp2test::TempDir dir;
    const std::string old = "{\"Game\": {\"ROM\": \"rom/zp2.z64\"}}";
    dir.Write("zp2.cfg.json", old);
    Ship::Config config(dir.File("zp2.cfg.json"));
    config.SetString("Game.ROM", "elsewhere.z64");

    KitLogCapture log;
    Ship::SetAtomicRenameForTesting(&FailRename);
    const bool saved = config.Save();
    // Restored before any check, since the hook outlives the call and would fail later saves,
    // including the second one below.
    Ship::SetAtomicRenameForTesting(nullptr);

    EXPECT_FALSE(saved);
    EXPECT_EQ(dir.Read("zp2.cfg.json"), old);
    EXPECT_FALSE(std::filesystem::exists(dir.File("zp2.cfg.json.tmp")));
    EXPECT_NE(log.Text().find("not saved"), std::string::npos);
    // The value is still held, and the next save that works stores it.
    ASSERT_TRUE(config.Save());
    EXPECT_EQ(Ship::Config(dir.File("zp2.cfg.json")).GetString("Game.ROM", ""), "elsewhere.z64");
}

TEST(Config, ValueOfWrongTypeReadsAsDefaultAndTheRestSurvive) {
    zp2test::TempDir dir;
    dir.Write("zp2.cfg.json", R"({"Window": {"Width": "wide", "Height": 480, "PosX": 1.5, "Big": 3000000000, "Low": -3000000000,
                                   "Fullscreen": {"Enabled": 1}},
                                  "Game": {"ROM": 5}, "Other": [1, 2]})");
    Ship::Config config(dir.File("zp2.cfg.json"));
    EXPECT_EQ(config.GetInt("Window.Width", 640), 640);
    EXPECT_EQ(config.GetInt("Window.Height", 0), 480);
    // 1.5 is not cut to 1, so the default comes back. The next two lie outside the 32-bit range,
    // 3000000000 being above 2147483647, and read as 9 instead of wrapping. In the same way a 1 is
    // not taken as true.
    EXPECT_EQ(config.GetInt("Window.PosX", 9), 9);
    EXPECT_EQ(config.GetInt("Window.Big", 9), 9);
    EXPECT_EQ(config.GetInt("Window.Low", 9), 9);
    EXPECT_FALSE(config.GetBool("Window.Fullscreen.Enabled", false));
    EXPECT_EQ(config.GetString("Game.ROM", ""), "");
    // The other way round is allowed: a whole number reads as a float.
    EXPECT_EQ(config.GetFloat("Window.Height", 0.0f), 480.0f);
    // Window.Width is a text here, so the path cannot go deeper and the default comes back.
    EXPECT_EQ(config.GetInt("Window.Width.Deeper", 3), 3);
    EXPECT_FALSE(std::filesystem::exists(dir.File("zp2.cfg.json.bad")));

    config.SetInt("Window.Height", 600);
    ASSERT_TRUE(config.Save());
    // Values the getters would not read are still written back as they were, so saving one changed
    // setting does not wipe the rest of a file edited by hand.
    json file = json::parse(dir.Read("zp2.cfg.json"));
    EXPECT_EQ(file["Window"]["Width"], "wide");
    EXPECT_EQ(file["Window"]["Height"], 600);
    EXPECT_EQ(file["Game"]["ROM"], 5);
    EXPECT_EQ(file["Other"], json({1, 2}));
}

TEST(Config, SettingBelowAValueReplacesItAndEraseRemovesOneKey) {
    zp2test::TempDir dir;
    Ship::Config config(dir.File("c.json"));
    config.SetInt("Window", 5);
    // Window held the number 5 and turns into an object to take Width, which loses the 5. Height
    // then joins the same object, and erasing Width must leave it there.
    config.SetInt("Window.Width", 800);
    config.SetInt("Window.Height", 600);
    EXPECT_EQ(config.GetInt("Window.Width", 0), 800);
    config.Erase("Window.Width");
    config.Erase("Missing.Key");
    EXPECT_FALSE(config.Contains("Window.Width"));
    EXPECT_EQ(config.GetInt("Window.Height", 0), 600);
}

}  // namespace
