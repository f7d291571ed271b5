// The chooser's search over a temporary home and program folder: folder
// order, which files count, archives by name, each path once, links.
#include "port/rompicker/rompicker.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One folder tree and the list the search must give for it. Each file holds just "x", so what
// counts is decided by name and place and not by contents.
struct Case {
    const char* name;
    std::vector<std::string> files;    // relative to the root; "d:" makes a folder, "l:a=b" a link a to b
    const char* home;                  // relative to the root, nullptr leaves HOME unset
    const char* workDir;               // relative to the root
    std::vector<std::string> want;     // relative to the root, in order
};

// In the first row the files are listed out of order, so the result's order must come from the
// search: the program's folder, Downloads, Desktop and Documents themselves, then their ROM
// sub-folders in the same turn, and the Emulation folder last.
const Case kCases[] = {
    {"folder order",
     {"home/Emulation/roms/n64/e.z64", "home/Documents/c.z64", "game/N64/w.n64", "home/Downloads/a.z64",
      "home/Desktop/b.v64", "home/Downloads/roms/r.z64", "home/Desktop/n64/s.z64", "home/Documents/ROMs/t.z64",
      "game/g.z64"},
     "home",
     "game",
     {"game/g.z64", "home/Downloads/a.z64", "home/Desktop/b.v64", "home/Documents/c.z64", "game/N64/w.n64",
      "home/Downloads/roms/r.z64", "home/Desktop/n64/s.z64", "home/Documents/ROMs/t.z64",
      "home/Emulation/roms/n64/e.z64"}},
    {"extensions and archive names",
     {"game/Game.zip", "game/rom.Z64", "game/notes.txt", "game/rom.bin", "game/noext"},
     "home",
     "game",
     {"game/rom.Z64"}},
    {"archives that name the game", {"game/zephrane2.zip"}, "home", "game", {"game/zephrane2.zip"}},
    {"archive names ignore case", {"game/ZP2 (USA).ZIP"}, "home", "game", {"game/ZP2 (USA).ZIP"}},
    {"started from Downloads", {"home/Downloads/a.z64"}, "home", "home/Downloads", {"home/Downloads/a.z64"}},
    {"links are followed, folders are not files",
     {"store/real.z64", "l:game/linked.z64=../store/real.z64", "d:game/game.z64", "l:game/dangling.z64=missing.z64"},
     "home",
     "game",
     {"game/linked.z64"}},
    {"sub-folder names are exact", {"game/Roms/x.z64", "game/rOMs/y.z64", "game/roms/z.z64"}, "home", "game",
     {"game/roms/z.z64"}},
    {"no HOME: the game's folder and its sub-folders only",
     {"game/g.z64", "game/n64/h.z64", "home/Downloads/a.z64", "home/Emulation/roms/n64/e.z64"},
     nullptr,
     "game",
     {"game/g.z64", "game/n64/h.z64"}},
    {"missing folders give nothing", {"game/readme.txt"}, "nohome", "game", {}},
};

class FindRomsTest : public ::testing::TestWithParam<Case> {};

TEST_P(FindRomsTest, Lists) {
    const Case& c = GetParam();
    zp2test::TempDir dir;
    // The temporary folder may be reached through a link, while a process asking for its working
    // folder gets the resolved path. Without this the two lists could differ in spelling alone.
    const fs::path root = fs::canonical(dir.path());
    // Made for each row, even one that puts nothing in it, because the child must be able to
    // change into it. A missing home is left missing.
    fs::create_directories(root / "game");
    for (const std::string& f : c.files) {
        if (f.rfind("d:", 0) == 0) {
            fs::create_directories(root / f.substr(2));
        } else if (f.rfind("l:", 0) == 0) {
            const size_t eq = f.find('=');
            // "l:game/linked.z64=../store/real.z64" makes the link game/linked.z64. The target is
            // kept as written and is read from the link's own folder, so ../store is the store
            // folder under the root. It need not exist, which is how the dangling row works.
            const fs::path link = root / f.substr(2, eq - 2);
            fs::create_directories(link.parent_path());
            fs::create_symlink(f.substr(eq + 1), link);
        } else {
            fs::create_directories((root / f).parent_path());
            dir.Write(f, "x");
        }
    }
    std::vector<std::string> want;
    for (const std::string& w : c.want) want.push_back((root / w).string());

    // In a child: the working folder and HOME are the process's own.
    const std::string workDir = (root / c.workDir).string();
    const std::string home = c.home ? (root / c.home).string() : "";
    zp2test::ChildResult r = zp2test::RunInChild([&] {
        // Exit code 2 tells a failed change of folder apart from a wrong list, which gives 1.
        if (chdir(workDir.c_str()) != 0) return 2;
        // A null home removes the variable, which is not the same as setting it to an empty
        // string.
        if (c.home) setenv("HOME", home.c_str(), 1);
        else unsetenv("HOME");
        const std::vector<std::string> got = FindRoms();
        // Printed whether or not the lists match, so that the parent can show what was found
        // beside what was wanted.
        for (const std::string& g : got) std::printf("%s\n", g.c_str());
        return got == want ? 0 : 1;
    });
    std::string wantText;
    for (const std::string& w : want) wantText += w + "\n";
    EXPECT_EQ(r.exitCode, 0) << c.name << "\nfound:\n" << r.out << "wanted:\n" << wantText << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, FindRomsTest, ::testing::ValuesIn(kCases));

// The in-window browser's filter: any archive counts there, whatever its name.
TEST(LooksLikeRom, ByExtensionInAnyCase) {
    // None of these files needs to exist: the answer comes from the path's text. Only the last
    // extension of the last path part counts, so ".z64.txt" and "folder.z64/f" fail, as does
    // "z64", which has no dot.
    struct Row {
        const char* path;
        bool rom;
    } rows[] = {
        {"a.z64", true},       {"dir/b.N64", true}, {"c.V64", true},  {"holiday photos.zip", true},
        {"d.ZIP", true},       {"e.bin", false},    {"z64", false},   {".z64.txt", false},
        {"folder.z64/f", false},
    };
    for (const Row& r : rows) EXPECT_EQ(LooksLikeRom(r.path), r.rom) << r.path;
}

}  // namespace
