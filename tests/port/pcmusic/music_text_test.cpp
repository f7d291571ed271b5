// The tune table, library-folders and track-name readers over text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/pcmusic/music_text.h"

namespace {

// Both later tests of tune lines start from this table, so the defaults they expect for songs 0, 5
// and 9 are pinned down here.
TEST(PcMusicText, TheDefaultTableReplacesTheRaceAndMenuSongs) {
    const PcTuneTable t = Zp2DefaultTunes();
    // The list stops at song 22 and the language fills the rest with zeros, so songs 23 to 31 are
    // checked to have no PC track.
    const int kTrack[32] = {3, 14, 0, 0, 0, 0, 0, 0, 15, 2, 8, 16, 7, 11, 13, 4, 12, 0, 0, 5, 6, 0, 18};
    for (int song = 0; song < 32; ++song) {
        EXPECT_EQ(t[size_t(song)].track, kTrack[song]) << song;
        EXPECT_EQ(t[size_t(song)].loops, 1) << song;
        EXPECT_EQ(t[size_t(song)].alternative, song == 9 ? 10 : 0) << song;
    }
}

// Each case starts from the default table, so an ignored line shows as the default entry: {3, 1,
// 0} for song 0, {0, 1, 0} for song 5 and {2, 1, 10} for song 9. An accepted line replaces the
// whole entry, which is why "9 2" also drops song 9's default alternative 10.
TEST(PcMusicText, TuneLinesSetTheirSongLaterLinesWinAndOthersAreIgnored) {
    struct Case {
        std::string text;
        int song;
        // Given as track, loops, alternative; "once" gives loops 0, and a line without it gives 1.
        PcTune want;
    } cases[] = {
        {"9 2", 9, {2, 1, 0}},
        {"17 12 once", 17, {12, 0, 0}},
        {"9 2 10", 9, {2, 1, 10}},
        {"9 2 31\n", 9, {2, 1, 31}},
        {"  3\t0\r\n", 3, {0, 1, 0}},
        {"9 2 once\n9 5 11", 9, {5, 1, 11}},
        {"9 5 11\n# 9 2\n\n9", 9, {5, 1, 11}},
        {"32 1", 0, {3, 1, 0}},      // the default of song 0 is untouched...
        {"-1 3", 0, {3, 1, 0}},
        {"5", 5, {0, 1, 0}},
        {"5 32", 5, {0, 1, 0}},
        {"5 -1", 5, {0, 1, 0}},
        {"5 x 7", 5, {0, 1, 0}},
        {"9 2 Once", 9, {2, 1, 0}},  // only "once" plays once
        {"9 2 onceover", 9, {2, 1, 0}},
        {"9 2 10x", 9, {2, 1, 10}},
        // The player looks alternatives up among 32 slots, and a number too big for an int is none.
        {"9 2 99", 9, {2, 1, 0}},
        {"9 2 -3", 9, {2, 1, 0}},
        {"9 2 0", 9, {2, 1, 0}},
        {"9 2 99999999999", 9, {2, 1, 0}},
        {"99999999999 1", 0, {3, 1, 0}},
        {"4294967305 1", 9, {2, 1, 10}},  // would wrap to 9
        {"9 4294967298", 9, {2, 1, 10}},
        {std::string("9 2 once\0x", 10), 9, {2, 0, 0}},  // a line ends at a NUL byte
    };
    for (const Case& c : cases) {
        PcTuneTable t = Zp2DefaultTunes();
        Zp2ReadTunes(c.text, t);
        const PcTune& got = t[size_t(c.song)];
        EXPECT_EQ(got.track, c.want.track) << c.text;
        EXPECT_EQ(got.loops, c.want.loops) << c.text;
        EXPECT_EQ(got.alternative, c.want.alternative) << c.text;
    }
}

// Both numbers run 0 to 31 at both ends; a line out of range changes no
// entry at all, the ones next to the song it names included.
TEST(PcMusicText, TuneLineNumbersRunFromZeroToThirtyOne) {
    struct Case {
        const char* text;
        int song;  // -1: nothing changes
        PcTune want;
    } cases[] = {
        {"31 7", 31, {7, 1, 0}},
        {"4 31", 4, {31, 1, 0}},
        {"31 31 once", 31, {31, 0, 0}},
        {"0 5", 0, {5, 1, 0}},
        {"22 0", 22, {0, 1, 0}},
        {"32 7", -1, {}},
        {"4 32", -1, {}},
        {"32 32", -1, {}},
        {"-1 7", -1, {}},
        {"4 -1", -1, {}},
    };
    for (const Case& c : cases) {
        PcTuneTable want = Zp2DefaultTunes();
        // At most one entry differs from the defaults, so a rejected line must leave the table
        // just as it was.
        if (c.song >= 0) want[size_t(c.song)] = c.want;
        PcTuneTable t = Zp2DefaultTunes();
        Zp2ReadTunes(c.text, t);
        // Comparing the whole table, not just the named song, catches a write that lands in a
        // neighbouring slot.
        for (size_t song = 0; song < t.size(); ++song) {
            EXPECT_EQ(t[song].track, want[song].track) << c.text << ", song " << song;
            EXPECT_EQ(t[song].loops, want[song].loops) << c.text << ", song " << song;
            EXPECT_EQ(t[song].alternative, want[song].alternative) << c.text << ", song " << song;
        }
    }
}

TEST(PcMusicText, ATuneWordIsReadUpToFifteenCharacters) {
    PcTuneTable t = Zp2DefaultTunes();
    // Sixteen digits are cut to fifteen, still too big for an int, so the alternative becomes 0.
    // The default was 10, so the 0 shows that the line was taken.
    Zp2ReadTunes("9 2 1234567890123457", t);  // the word read is 123456789012345
    EXPECT_EQ(t[9].track, 2);
    EXPECT_EQ(t[9].alternative, 0);
    Zp2ReadTunes(std::string("9 2 ") + std::string(15, '0') + "7", t);  // fifteen zeros: 0, not 7
    EXPECT_EQ(t[9].alternative, 0);
    // Fourteen zeros and the 7 make exactly fifteen characters, so the last digit still counts.
    Zp2ReadTunes(std::string("9 2 ") + std::string(14, '0') + "7", t);
    EXPECT_EQ(t[9].alternative, 7);
}

// One path is taken from a line, whatever block it is nested in: /not/this counts, /second/on/line
// does not. Entries with no closing quote, with no value on their line or with the key in capitals
// are skipped, and key and value need no space between them.
TEST(PcMusicText, LibraryPathsAreTheQuotedPathValuesUnescaped) {
    const std::string vdf =
        "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/u/.local/share/Steam\"\n"
        "\t\t\"label\"\t\t\"\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/mnt/games\\\\lib\"\n"
        "\t\t\"apps\" { \"path\" \"/not/this\" }\n"
        "\"path\" \"a\\\\\\\\b\" \"path\" \"/second/on/line\"\n"
        "\"path\" \"unclosed\n"
        "\"path\"\n"
        "\"PATH\" \"/wrong/case\"\n"
        "\"path\"\"/x\\y\"";
    // A doubled backslash becomes one, so four in the text give two here, while the single one
    // before y stays.
    const std::vector<std::string> want = {"/home/u/.local/share/Steam", "/mnt/games\\lib", "/not/this", "a\\\\b", "/x\\y"};
    EXPECT_EQ(Zp2LibraryPaths(vdf), want);
    EXPECT_TRUE(Zp2LibraryPaths("").empty());
}

// The number fills exactly two characters, where a space may stand for the leading zero, and
// letter case does not matter. Numbers 1 to 31 are accepted; 0 means the name is not a track file.
TEST(PcMusicText, TrackFileNames) {
    struct Case {
        const char* name;
        int track;
    } cases[] = {
        {"track07.ogg", 7}, {"TRACK07.OGG", 7}, {"Track 7.Ogg", 7}, {"track01.ogg", 1},  {"track31.ogg", 31},
        {"track7.ogg", 0},  {"track007.ogg", 0}, {"track00.ogg", 0}, {"track32.ogg", 0}, {"track07.mp3", 0},
        {"trick07.ogg", 0}, {"track  .ogg", 0}, {"trackab.ogg", 0}, {"track07.oggx", 0}, {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Zp2TrackFileNumber(c.name), c.track) << c.name;
}

}  // namespace
