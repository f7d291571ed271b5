// Finding the PC version in a chosen folder or the Steam libraries under a
// temporary HOME, with empty track files that the scan never opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "port/pcmusic/music_sets.h"
#include "port/pcmusic/pcmusic.h"
#include "tests/support/child_process.h"

namespace {

// Counts the calls to the function below, which the searches are expected to make when they find a
// new installation.
int sForgets = 0;

}  // namespace

// Defined outside the unnamed namespace so that the music code links to it; here it only counts.
void Zp2PcMusicForgetDraws() { ++sForgets; }

namespace {

namespace fs = std::filesystem;
using zp2test::TempDir;

const std::string kInstall = "steamapps/common/Zephrane 2";
// The three Steam folders below HOME, in the order the search is expected to try them.
const std::string kNative = ".steam/steam", kLocal = ".local/share/Steam",
                  kFlatpak = ".var/app/com.valvesoftware.Steam/.local/share/Steam";

// Both ends are included, so 1 to 12 makes twelve files, track01.ogg to track12.ogg. Further calls
// add to the same tree.
void Tracks(const TempDir& home, const std::string& folder, int from, int to) {
    fs::create_directories(home.File(folder));
    for (int n = from; n <= to; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "/track%02d.ogg", n);
        home.Write(folder + name, "");
    }
}

// Writes a Steam library list with entries numbered from 0 in the order given. Paths go in as they
// are, so a caller who wants an escaped backslash has to double it.
void Vdf(const TempDir& home, const std::string& steam, const std::vector<std::string>& libraries) {
    std::string text = "\"libraryfolders\"\n{\n";
    for (size_t k = 0; k < libraries.size(); ++k)
        text += "\t\"" + std::to_string(k) + "\"\n\t{\n\t\t\"path\"\t\t\"" + libraries[k] + "\"\n\t}\n";
    home.Write(steam + "/steamapps/libraryfolders.vdf", text + "}\n");
}

// HOME is the temporary folder for the test's life.
class PcMusicFind : public ::testing::Test {
protected:
    void SetUp() override {
        // An unset HOME is remembered apart from an empty one, so that TearDown can unset it
        // again.
        if (const char* h = std::getenv("HOME")) oldHome_ = h, hadHome_ = true;
        setenv("HOME", home.path().c_str(), 1);
        sForgets = 0;
    }
    void TearDown() override {
        if (hadHome_) setenv("HOME", oldHome_.c_str(), 1);
        else unsetenv("HOME");
        // The search result outlives the fixture. Searching once more, after HOME is back, keeps
        // paths of this test's folder from reaching the next test.
        Zp2PcMusicFind("");
    }
    // Takes a folder below HOME; an empty one is passed on as it is and means no folder was
    // chosen.
    std::string Find(const std::string& folder) { return Zp2PcMusicFind(folder.empty() ? "" : home.File(folder)); }

    TempDir home;
    std::string oldHome_;
    bool hadHome_ = false;
};

// Each row builds a folder tree and names the folder that should win. An installation needs twelve
// tracks, and their numbers need not begin at 1: 20 to 31 are accepted too.
TEST_F(PcMusicFind, TheChosenFolderThenTheSteamLibrariesInOrder) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> make;
        const char* folder;  // chosen, below HOME
        std::string want;    // the PC soundtrack folder, below HOME; empty: none
    } cases[] = {
        {"tracks 1 to 11 are refused, then Steam is searched",
         [](const TempDir& h) {
             // One track short of twelve, so the chosen folder loses to the Steam copy.
             Tracks(h, "mine/Music", 1, 11);
             Tracks(h, kNative + "/" + kInstall + "/Music", 1, 12);
         },
         "mine", kNative + "/" + kInstall + "/Music"},
        {"accepted through Music", [](const TempDir& h) { Tracks(h, "mine/Music", 1, 12); }, "mine", "mine/Music"},
        {"accepted through the folder itself", [](const TempDir& h) { Tracks(h, "mine", 20, 31); }, "mine", "mine"},
        {"the PC soundtrack folder before Music",
         [](const TempDir& h) {
             Tracks(h, "mine/Music", 1, 12);
             Tracks(h, "mine/Soundtracks/ZP2/PC/OGG", 1, 12);
         },
         "mine", "mine/Soundtracks/ZP2/PC/OGG"},
        {"11 in the PC soundtrack folder, 12 in Music",
         [](const TempDir& h) {
             // The folder that would come first is one track short, so the search moves on to
             // Music within the same installation.
             Tracks(h, "mine/Soundtracks/ZP2/PC/OGG", 1, 11);
             Tracks(h, "mine/Music", 1, 12);
         },
         "mine", "mine/Music"},
        {"a folder named like a track is no track",
         [](const TempDir& h) {
             Tracks(h, "mine", 1, 11);
             // Would be the twelfth track by its name alone; as a directory it leaves the count at
             // eleven, and nothing is found.
             fs::create_directories(h.File("mine/track12.ogg"));
         },
         "mine", ""},
        {"no folder chosen: Steam", [](const TempDir& h) { Tracks(h, kLocal + "/" + kInstall, 1, 12); }, "",
         kLocal + "/" + kInstall},
        {"a chosen folder that does not exist", [](const TempDir&) {}, "nowhere", ""},
        {"the native folder first",
         [](const TempDir& h) {
             Tracks(h, kNative + "/" + kInstall + "/Music", 1, 12);
             Tracks(h, kLocal + "/" + kInstall + "/Music", 1, 12);
             Tracks(h, kFlatpak + "/" + kInstall + "/Music", 1, 12);
         },
         "", kNative + "/" + kInstall + "/Music"},
        {"then .local",
         [](const TempDir& h) {
             Tracks(h, kLocal + "/" + kInstall + "/Music", 1, 12);
             Tracks(h, kFlatpak + "/" + kInstall + "/Music", 1, 12);
         },
         "", kLocal + "/" + kInstall + "/Music"},
        {"then the Flatpak client's", [](const TempDir& h) { Tracks(h, kFlatpak + "/" + kInstall + "/Music", 1, 12); },
         "", kFlatpak + "/" + kInstall + "/Music"},
        {"a library a folder lists comes before the next folder",
         [](const TempDir& h) {
             // The native folder holds no tracks itself, yet the library it lists is tried before
             // .local.
             Vdf(h, kNative, {h.File("lib")});
             Tracks(h, "lib/" + kInstall + "/Music", 1, 12);
             Tracks(h, kLocal + "/" + kInstall + "/Music", 1, 12);
         },
         "", "lib/" + kInstall + "/Music"},
        {"the libraries in the order listed",
         [](const TempDir& h) {
             Vdf(h, kFlatpak, {h.File("lib1"), h.File("lib2")});
             Tracks(h, "lib2/" + kInstall + "/Music", 1, 12);
             // One track short, so the search goes on to the second library instead of ending at
             // the first one listed.
             Tracks(h, "lib1/" + kInstall + "/Music", 1, 11);
         },
         "", "lib2/" + kInstall + "/Music"},
        {"a library path with a doubled backslash",
         [](const TempDir& h) {
             // The literal puts two backslashes in the file, which the reader has to turn into
             // one. The folder made below has a single backslash in its name, which Linux allows.
             Vdf(h, kLocal, {h.File("games\\\\lib")});
             Tracks(h, "games\\lib/" + kInstall, 1, 12);
         },
         "", "games\\lib/" + kInstall},
        {"a folder without its library file is still a library",
         [](const TempDir& h) {
             // Only .local has a library file, but the native folder holds the tracks directly and
             // still comes first.
             Vdf(h, kLocal, {h.File("lib")});
             Tracks(h, "lib/" + kInstall, 1, 12);
             Tracks(h, kNative + "/" + kInstall, 1, 12);
         },
         "", kNative + "/" + kInstall},
        {"nothing anywhere", [](const TempDir&) {}, "", ""},
    };
    for (const Case& c : cases) {
        // A new HOME for each row keeps the trees of earlier rows out of the search. TearDown puts
        // the real one back.
        TempDir fresh;
        setenv("HOME", fresh.path().c_str(), 1);
        c.make(fresh);
        // Reset after the tree is made, so that the count below belongs to this row's search
        // alone.
        sForgets = 0;
        const std::string want = c.want.empty() ? "" : fresh.File(c.want);
        EXPECT_EQ(Zp2PcMusicFind(*c.folder ? fresh.File(c.folder) : ""), want) << c.name;
        EXPECT_EQ(Zp2PcMusicDir(), want) << c.name;
        // Twelve fits each row that finds something, because the winning folders all hold exactly
        // twelve tracks.
        EXPECT_EQ(Zp2PcMusicTracks(), want.empty() ? 0 : 12) << c.name;
        // Going from a found installation to none, as in the row with the folder named like a
        // track, must not count.
        EXPECT_EQ(sForgets, want.empty() ? 0 : 1) << c.name;  // a new installation empties the bags
    }
}

TEST_F(PcMusicFind, WithoutHomeOnlyTheChosenFolderIsLookedIn) {
    // These tracks would be found through HOME, so the empty answer below comes from HOME being
    // unset.
    Tracks(home, kNative + "/" + kInstall, 1, 12);
    unsetenv("HOME");
    EXPECT_EQ(Zp2PcMusicFind(""), "");
    Tracks(home, "mine", 1, 12);
    EXPECT_EQ(Zp2PcMusicFind(home.File("mine")), home.File("mine"));
}

// Track numbers carry their set: the PC version's stay as they are, ZP1 adds 100, ZP3 200 and ZPRA
// 300. Mode 5 joins the four lists, and mode 0 has twelve numbers of its own from 400 up.
TEST_F(PcMusicFind, CountsAndTrackListsOfTheModes) {
    Tracks(home, "mine/Music", 1, 13);
    Tracks(home, "mine/Soundtracks/ZP1/OGG", 1, 3);
    Tracks(home, "mine/Soundtracks/ZP3/OGG", 10, 14);
    Tracks(home, "mine/Soundtracks/ZPRA/OGG", 21, 25);
    ASSERT_EQ(Find("mine"), home.File("mine/Music"));
    EXPECT_EQ(ModeTracks(0), (std::vector<int>{400, 401, 408, 409, 410, 411, 412, 413, 414, 415, 419, 420}));
    // Thirteen files give only ten entries: tracks 1, 9 and 12 are present but not listed.
    EXPECT_EQ(ModeTracks(1), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 10, 11, 13}));
    EXPECT_EQ(ModeTracks(2), (std::vector<int>{102, 103}));
    EXPECT_EQ(ModeTracks(3), (std::vector<int>{210, 211, 213}));
    EXPECT_EQ(ModeTracks(4), (std::vector<int>{321, 323, 324}));
    EXPECT_EQ(ModeTracks(5), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 10, 11, 13, 102, 103, 210, 211, 213, 321, 323, 324}));
    EXPECT_TRUE(ModeTracks(6).empty());
    // Mode 1 counts the files found, 13, while modes 2 to 5 count list entries, so mode 5 has 10 +
    // 2 + 3 + 3 = 18. Mode 0 counts none although its list isn't empty.
    const int kCounts[] = {0, 13, 2, 3, 3, 18, 0};
    for (int mode = 0; mode <= 6; ++mode) EXPECT_EQ(Zp2PcMusicCount(mode), kCounts[mode]) << mode;
    EXPECT_EQ(Zp2PcMusicCount(-1), 0);
    {
        // The sets are handed out by reference, so the lock is held as long as they are read. The
        // block ends it before the next search.
        std::lock_guard lock(Zp2PcMusicLock());
        const PcMusicSets& s = Zp2PcMusicSetsLocked();
        // Files found in each set, listed or not: ZP1 has three files but only two list entries.
        EXPECT_EQ(s.found, (std::array<int, 4>{13, 3, 5, 5}));
        EXPECT_EQ(s.files[0][13], home.File("mine/Music/track13.ogg"));
        EXPECT_EQ(s.files[3][25], home.File("mine/Soundtracks/ZPRA/OGG/track25.ogg"));
        // Files are indexed by set and track number; a track that wasn't found has an empty path.
        EXPECT_EQ(s.files[0][14], "");
    }

    // Twelve tracks count, eleven are refused; the other sets go with them.
    fs::remove(home.File("mine/Music/track13.ogg"));
    ASSERT_EQ(Find("mine"), home.File("mine/Music"));
    EXPECT_EQ(Zp2PcMusicCount(1), 12);
    fs::remove(home.File("mine/Music/track12.ogg"));
    EXPECT_EQ(Find("mine"), "");
    // The ZP1, ZP3 and ZPRA files are still on disk, but without an accepted PC set they count for
    // nothing.
    for (int mode = 0; mode <= 5; ++mode) EXPECT_EQ(Zp2PcMusicCount(mode), 0) << mode;
    EXPECT_TRUE(ModeTracks(5).empty());
    // Mode 0's list doesn't depend on an installation.
    EXPECT_EQ(ModeTracks(0).size(), 12u);
}

// With all 31 tracks in each set, the lists show which numbers can be drawn at all: 13 of the PC
// version's, 8 of ZP1, 10 of ZP3 and 22 of ZPRA.
TEST_F(PcMusicFind, EveryTrackOfEverySetGivesTheWholeRaceLists) {
    Tracks(home, "all/Music", 1, 31);
    for (const char* set : {"ZP1", "ZP3", "ZPRA"}) Tracks(home, std::string("all/Soundtracks/") + set + "/OGG", 1, 31);
    ASSERT_EQ(Find("all"), home.File("all/Music"));
    const std::vector<int> pc = {2, 3, 4, 5, 6, 7, 8, 10, 11, 13, 14, 15, 16};
    const std::vector<int> zp1 = {102, 103, 104, 105, 106, 107, 108, 111};
    const std::vector<int> zp3 = {202, 203, 204, 205, 206, 207, 208, 210, 211, 213};
    std::vector<int> zpra;  // 302..321, 323, 324
    for (int t = 2; t <= 21; ++t) zpra.push_back(300 + t);
    zpra.insert(zpra.end(), {323, 324});
    EXPECT_EQ(ModeTracks(1), pc);
    EXPECT_EQ(ModeTracks(2), zp1);
    EXPECT_EQ(ModeTracks(3), zp3);
    EXPECT_EQ(ModeTracks(4), zpra);
    // The order matters: PC, ZP1, ZP3, then ZPRA, 53 entries in all.
    std::vector<int> all = pc;
    for (const std::vector<int>& list : {zp1, zp3, zpra}) all.insert(all.end(), list.begin(), list.end());
    EXPECT_EQ(ModeTracks(5), all);
    EXPECT_EQ(Zp2PcMusicCount(1), 31);
    EXPECT_EQ(Zp2PcMusicCount(5), int(all.size()));
    std::lock_guard lock(Zp2PcMusicLock());
    const PcMusicSets& s = Zp2PcMusicSetsLocked();
    EXPECT_EQ(s.files[0][31], home.File("all/Music/track31.ogg"));
    EXPECT_EQ(s.files[1][1], home.File("all/Soundtracks/ZP1/OGG/track01.ogg"));
    EXPECT_EQ(s.files[3][31], home.File("all/Soundtracks/ZPRA/OGG/track31.ogg"));
}

// The order of a directory listing isn't specified, so the test reads the folder itself to learn
// which name comes first. That holds because nothing changes in the folder between this listing
// and the search.
TEST_F(PcMusicFind, TwoNamesOfOneTrackGiveTheFirstListed) {
    Tracks(home, "mine", 1, 12);
    // Two more spellings of track 5 beside track05.ogg; the total below still has to be 12.
    home.Write("mine/TRACK05.OGG", "");
    home.Write("mine/track 5.ogg", "");
    std::string first;
    for (const auto& e : fs::directory_iterator(home.File("mine")))
        if (Zp2TrackFileNumber(e.path().filename().string()) == 5) {
            first = e.path().string();
            break;
        }
    ASSERT_EQ(Find("mine"), home.File("mine"));
    EXPECT_EQ(Zp2PcMusicTracks(), 12);
    std::lock_guard lock(Zp2PcMusicLock());
    EXPECT_EQ(Zp2PcMusicSetsLocked().files[0][5], first);
}

// The table is read from pcmusic.txt in the working directory. Three searches, with two lines, one
// line and no readable file, show that nothing from an earlier reading lingers.
TEST_F(PcMusicFind, EachFindReadsTheTuneTableOverTheDefaults) {
    TempDir work;
    // The working directory belongs to the whole process, so it is kept here and restored before
    // the temporary folder goes out of scope.
    const fs::path was = fs::current_path();
    fs::current_path(work.path());
    // Tune 9 gets track 2 and no alternative; tune 17 gets track 12, played once, which reads back
    // as loops 0.
    work.Write("pcmusic.txt", "9 2\n17 12 once\n");
    Zp2PcMusicFind("");
    PcTuneTable first, second;
    {
        std::lock_guard lock(Zp2PcMusicLock());
        // Copied out under the lock, so the later searches can't change what is compared at the
        // end.
        first = Zp2PcMusicSetsLocked().table;
    }
    work.Write("pcmusic.txt", "17 12 once\n");
    Zp2PcMusicFind("");
    {
        std::lock_guard lock(Zp2PcMusicLock());
        second = Zp2PcMusicSetsLocked().table;
    }
    fs::remove(work.File("pcmusic.txt"));
    fs::create_directories(work.File("pcmusic.txt"));  // not a file: the defaults
    Zp2PcMusicFind("");
    PcTuneTable third;
    {
        std::lock_guard lock(Zp2PcMusicLock());
        third = Zp2PcMusicSetsLocked().table;
    }
    fs::current_path(was);
    EXPECT_EQ(first[9].track, 2);
    EXPECT_EQ(first[9].alternative, 0);
    EXPECT_EQ(first[17].track, 12);
    EXPECT_EQ(first[17].loops, 0);
    // Track 2 is the default as well, so only the alternative shows that the line for tune 9 is
    // gone.
    EXPECT_EQ(second[9].track, 2);
    EXPECT_EQ(second[9].alternative, 10);  // the default again
    EXPECT_EQ(second[17].loops, 0);
    // Tune 17 is back to no track and to looping, so the earlier "once" line has left no trace.
    EXPECT_EQ(third[17].track, 0);
    EXPECT_EQ(third[17].loops, 1);
    EXPECT_EQ(third[0].track, 3);
}

}  // namespace
