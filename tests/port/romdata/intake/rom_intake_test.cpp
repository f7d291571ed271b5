/*
 * Checks how a ROM file is judged, brought into big-endian order, copied into the game's folder
 * and found again at start-up. The images are made up by MakeRom, then damaged, reordered, zipped
 * or stretched into sparse files. A table sends each such file through both Zp2CheckRom and
 * LoadOurRom, which must return the same message; an empty message means the file was accepted.
 * The later tests use Zp2InstallRom and Zp2FindOurRom, which meet at kRomCopy, a path relative to
 * the working folder. The fixture therefore gives each test a temporary working folder of its own.
 */
#include "port/romdata/rom_intake.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/be_bytes.h"
#include "tests/support/child_process.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zp2test::Reversed32;
using zp2test::Swapped16;
namespace fs = std::filesystem;

// The messages are compared in full, so a change of wording in the port has to be repeated here.
const std::string kOtherGame = "That is a different N64 game. Zephrane 2 is needed.";
const std::string kEuropean = "That is the European version of Zephrane 2. For now only the US version works.";
const std::string kJapanese = "That is the Japanese version of Zephrane 2. For now only the US version works.";
const std::string kNotUs = "That is Zephrane 2, but not the US release this port needs (a modified or bad dump?).";
const std::string kNotRom = "That is not an N64 ROM.";
const std::string kTooBig = "That is not an N64 ROM (too big).";
const std::string kNoFile = "Could not open that file.";
const std::string kNoZip = "Could not open that .zip file.";
const std::string kEmptyZip = "There is no N64 ROM in that .zip file.";
const std::string kNoCopy = "Could not save a copy of the ROM in the game's folder.";

// TempDir reads files back as strings, so expected images are turned into strings for comparison.
std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The image with one byte set to `value`.
Bytes WithByte(Bytes b, size_t at, uint8_t value) {
    // The vector was passed by value, so the caller's image stays intact and can serve further
    // cases.
    b[at] = value;
    return b;
}

// A big-endian image with the supported header; the body is a pattern so that
// a wrong byte order shows. `seed` makes two distinct valid images.
Bytes MakeRom(size_t size = kZp2RomSize, const char* name = "ZEPHRANE 2", char region = 'E', uint8_t seed = 0) {
    // The size must be at least 64, because the header is written without a check.
    Bytes b(size);
    // The body starts after the 64-byte header. Neighbouring bytes differ by 7, so swapping them
    // within a pair or a word changes the data, and the i >> 9 term shifts the pattern every 512
    // bytes.
    for (size_t i = 64; i < size; ++i) b[i] = uint8_t(i * 7 + (i >> 9) + seed);
    // The first word tells the byte order: a big-endian image starts with 80 37 12 40, a
    // pair-swapped one with 37 80 40 12 and a word-reversed one with 40 12 37 80.
    zp2test::PutBe32(&b[0], 0x80371240);
    zp2test::PutBe32(&b[kZp2RomCheck1Offset], kZp2RomCheck1);
    zp2test::PutBe32(&b[kZp2RomCheck2Offset], kZp2RomCheck2);
    // The name field is padded with spaces and has no terminating zero, so a shorter name leaves
    // spaces behind it. The name must not be longer than the field.
    std::memset(&b[kZp2RomNameOffset], ' ', kZp2RomNameLength);
    std::memcpy(&b[kZp2RomNameOffset], name, std::strlen(name));
    b[kZp2RomRegionOffset] = uint8_t(region);
    return b;
}


// A sparse file of `size` bytes that starts with `head`.
void WriteSparse(const zp2test::TempDir& dir, const std::string& name, const Bytes& head, off_t size) {
    dir.Write(name, head);
    // Growing the file with truncate adds a hole that reads as zeros, so sizes up to 1 GiB cost
    // hardly any disk space or time. A failed ASSERT leaves just this helper; the calling test
    // goes on.
    ASSERT_EQ(truncate(dir.File(name).c_str(), size), 0);
}

// Writes a .zip with the given entries, stored so that the test stays fast.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& entries) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, data] : entries) {
        // With 0 as the last argument libzip neither copies nor frees the data. It reads the
        // buffers in zip_close, so the entries must stay alive until then.
        zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
        ASSERT_NE(s, nullptr);
        const zip_int64_t i = zip_file_add(za, name.c_str(), s, ZIP_FL_OVERWRITE);
        ASSERT_GE(i, 0);
        zip_set_file_compression(za, zip_uint64_t(i), ZIP_CM_STORE, 0);
    }
    // The archive is written at this point, so an error in an earlier step may show up only here.
    ASSERT_EQ(zip_close(za), 0);
}

// Each test runs in a fresh working folder, since the copy's path is relative.
class Intake : public ::testing::Test {
protected:
    void SetUp() override {
        // The working folder belongs to the whole process, so the old one is remembered and
        // restored in TearDown, before dir_ is destroyed and its folder with it.
        old_ = fs::current_path();
        fs::current_path(dir_.path());
    }
    void TearDown() override { fs::current_path(old_); }
    std::string Path(const std::string& name) const { return dir_.File(name); }
    zp2test::TempDir dir_;
    fs::path old_;
};

// One file to judge. The maker receives the bare file name, so the same lambda form works for
// plain, sparse and zipped files; an empty expected text means the file is accepted.
struct Case {
    const char* what;
    std::function<void(const std::string& name)> make;  // writes the file into the folder
    const char* file;
    std::string expected;
    bool sameAsGood = false;  // the accepted image must equal MakeRom()
};

TEST_F(Intake, TableOfFiles) {
    const Bytes good = MakeRom();
    // A dump with another region letter and a check word that does not match. Cases derived from
    // it change just the letter, which shows that the letter picks the message: P, D, X and Y give
    // the European text, J the Japanese one, and E the general refusal.
    Bytes eu = MakeRom(kZp2RomSize, "ZEPHRANE 2", 'P');
    zp2test::PutBe32(&eu[kZp2RomCheck1Offset], 0x11111111);
    // The two sparse cases share a valid header and sit on either side of the limit: at exactly 64
    // MiB the file is read and refused as not the US release, one byte more is refused for its
    // size.
    const std::vector<Case> cases = {
        {"z64", [&](auto f) { dir_.Write(f, good); }, "a.z64", "", true},
        {"v64, whatever the name", [&](auto f) { dir_.Write(f, Swapped16(good)); }, "a.z64", "", true},
        {"n64", [&](auto f) { dir_.Write(f, Reversed32(good)); }, "a.n64", "", true},
        {"63 bytes", [&](auto f) { dir_.Write(f, Bytes(good.begin(), good.begin() + 63)); }, "a.z64", kNotRom},
        {"12 MiB of zeros", [&](auto f) { dir_.Write(f, Bytes(kZp2RomSize)); }, "a.z64", kNotRom},
        {"exactly 64 MiB is read and judged",
         [&](auto f) { WriteSparse(dir_, f, Bytes(good.begin(), good.begin() + 64), off_t(kZp2RomFileLimit)); },
         "a.z64", kNotUs},
        {"64 MiB and one byte",
         [&](auto f) { WriteSparse(dir_, f, Bytes(good.begin(), good.begin() + 64), off_t(kZp2RomFileLimit + 1)); },
         "a.z64", kTooBig},
        {"another game",
         [&](auto f) {
             // A foreign title together with a wrong check word. The title decides here: despite
             // the US letter, the answer is that this is a different game.
             Bytes b = MakeRom(kZp2RomSize, "WAVE SPLASHER", 'E');
             zp2test::PutBe32(&b[kZp2RomCheck2Offset], 0x01020304);
             dir_.Write(f, b);
         },
         "a.z64", kOtherGame},
        {"European letter", [&](auto f) { dir_.Write(f, eu); }, "a.z64", kEuropean},
        {"another European letter", [&](auto f) { dir_.Write(f, WithByte(eu, kZp2RomRegionOffset, 'D')); }, "a.z64",
         kEuropean},
        {"Japanese letter", [&](auto f) { dir_.Write(f, WithByte(eu, kZp2RomRegionOffset, 'J')); }, "a.z64", kJapanese},
        {"European letter X", [&](auto f) { dir_.Write(f, WithByte(eu, kZp2RomRegionOffset, 'X')); }, "a.z64",
         kEuropean},
        {"European letter Y", [&](auto f) { dir_.Write(f, WithByte(eu, kZp2RomRegionOffset, 'Y')); }, "a.z64",
         kEuropean},
        {"the US letter on a dump that fails the check",
         [&](auto f) { dir_.Write(f, WithByte(eu, kZp2RomRegionOffset, 'E')); }, "a.z64", kNotUs},
        {"changed checksum word",
         [&](auto f) { dir_.Write(f, WithByte(good, kZp2RomCheck2Offset + 3, good[kZp2RomCheck2Offset + 3] ^ 1)); },
         "a.z64", kNotUs},
        {"short title in lower case",
         [&](auto f) {
             // The title lacks the full name but contains the short one in lower case, and still
             // counts as this game. The letter F then leads to the European message.
             Bytes b = MakeRom(kZp2RomSize, "the zp2 cut", 'F');
             zp2test::PutBe32(&b[kZp2RomCheck1Offset], 0);
             dir_.Write(f, b);
         },
         "a.z64", kEuropean},
        {"one changed byte outside the header",
         [&](auto f) { dir_.Write(f, WithByte(good, 0x123456, good[0x123456] ^ 0xFF)); }, "a.z64", ""},
        {"missing file", [](auto) {}, "none.z64", kNoFile},
        {"zip: European dump, then the US one",
         [&](auto f) { WriteZip(Path(f), {{"eu.z64", eu}, {"us.v64", Swapped16(good)}}); }, "a.zip", "", true},
        {"zip: only the European dump", [&](auto f) { WriteZip(Path(f), {{"eu.z64", eu}}); }, "a.zip", kEuropean},
        {"zip: the first candidate's reason, not the second's",
         [&](auto f) {
             // The text file is passed over, so the Japanese dump is the first candidate. Its
             // reason is reported although a later entry is refused for a different one.
             Bytes other = MakeRom(kZp2RomSize, "WAVE SPLASHER", 'E');
             zp2test::PutBe32(&other[kZp2RomCheck2Offset], 0x01020304);
             WriteZip(Path(f), {{"readme.txt", Bytes(100, 'x')},
                                {"jp.z64", WithByte(eu, kZp2RomRegionOffset, 'J')},
                                {"other.z64", other}});
         },
         "a.zip", kJapanese},
        {"zip: a short entry and a text",
         [&](auto f) {
             // On its own, a file of 63 bytes is refused as not an N64 ROM. Inside an archive such
             // an entry is no candidate at all, so the archive counts as having no ROM.
             WriteZip(Path(f), {{"tiny.z64", Bytes(good.begin(), good.begin() + 63)},
                          {"readme.txt", Bytes{'h', 'e', 'l', 'l', 'o'}}});
         },
         "a.zip", kEmptyZip},
        {"capital ZIP takes the archive branch", [&](auto f) { WriteZip(Path(f), {{"readme.txt", Bytes(100, 'x')}}); },
         "a.ZIP", kEmptyZip},
        {"zip that is none", [&](auto f) { dir_.Write(f, good); }, "a.zip", kNoZip},
        {"empty zip file", [&](auto f) { dir_.Write(f, Bytes{}); }, "a.zip", kNoZip},
        {"zip above 1 GiB is not read",
         [&](auto f) { WriteSparse(dir_, f, Bytes{'P', 'K', 3, 4}, off_t(kZp2ZipFileLimit + 1)); }, "a.zip", kNoZip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path(c.file);
        // Several cases share a file name, so a leftover must not be judged in place of the new
        // file; the missing-file case also relies on nothing being there.
        fs::remove(path);
        c.make(c.file);
        EXPECT_EQ(Zp2CheckRom(path), c.expected);
        Bytes image;
        EXPECT_EQ(LoadOurRom(path, image), c.expected);
        // Acceptance alone does not promise equal content: the case with one changed byte outside
        // the header is accepted, yet differs from good.
        if (c.sameAsGood) {
            EXPECT_TRUE(image == good);
        }
        // A refused file must leave the output empty, so a caller cannot go on with half-read
        // data.
        if (!c.expected.empty()) {
            EXPECT_TRUE(image.empty());
        }
        // Frees the space before the next case, since many of these files are 12 MiB.
        fs::remove(path);
    }
}

TEST_F(Intake, ByteOrderLeavesATrailingPartialGroup) {
    // An image of 70 bytes: the header and 6 bytes of body, which is enough for the byte order to
    // be recognised.
    Bytes b = MakeRom(70);
    Bytes v = Swapped16(Bytes(b.begin(), b.begin() + 70));
    v.push_back(0xAB);  // 71 bytes: one odd byte stays
    ASSERT_TRUE(Zp2ToBigEndian(v));
    EXPECT_TRUE(Bytes(v.begin(), v.begin() + 70) == b);
    EXPECT_EQ(v[70], 0xAB);

    // Takes 68 bytes, which is 17 whole words, and adds three more that form no complete word.
    // Those three must keep their order at offsets 68 to 70.
    Bytes n = Reversed32(Bytes(b.begin(), b.begin() + 68));
    n.insert(n.end(), {1, 2, 3});
    ASSERT_TRUE(Zp2ToBigEndian(n));
    EXPECT_TRUE(Bytes(n.begin(), n.begin() + 68) == Bytes(b.begin(), b.begin() + 68));
    EXPECT_EQ(n[68], 1);
    EXPECT_EQ(n[70], 3);
}

TEST_F(Intake, InstallWritesTheBigEndianCopyFromEveryOrder) {
    const Bytes good = MakeRom();
    for (const Bytes& form : {good, Swapped16(good), Reversed32(good)}) {
        dir_.Write("in.rom", form);
        // Removing the folder makes each installation create it again, so no round can pass on the
        // copy left by the one before.
        fs::remove_all("rom");
        ASSERT_EQ(Zp2InstallRom(Path("in.rom")), "");
        EXPECT_TRUE(dir_.Read(kRomCopy) == Text(good));
        // The copy goes through a file with the suffix .tmp, which must be gone after success.
        EXPECT_FALSE(fs::exists(std::string(kRomCopy) + ".tmp"));
    }
}

TEST_F(Intake, InstallRefusesWhatTheCheckRefuses) {
    // The size is right but the first word marks no byte order. The check comes before any
    // writing, so not even the folder is created.
    dir_.Write("in.z64", Bytes(kZp2RomSize));
    EXPECT_EQ(Zp2InstallRom(Path("in.z64")), kNotRom);
    EXPECT_FALSE(fs::exists("rom"));
}

TEST_F(Intake, InstallFailuresKeepTheEarlierCopy) {
    const Bytes good = MakeRom();
    dir_.Write("in.z64", good);

    // A plain file where the folder should be.
    dir_.Write("rom", Bytes{1, 2, 3});
    EXPECT_EQ(Zp2InstallRom(Path("in.z64")), kNoCopy);
    // Clears the way so that a real folder can be created under the same name.
    fs::remove("rom");

    // An earlier copy, and a folder in the way of the ".tmp" file.
    const Bytes earlier = MakeRom(kZp2RomSize, "ZEPHRANE 2", 'E', 99);
    // A folder at the temporary file's path makes writing it fail. The earlier copy survives
    // because the new data never goes straight to its path.
    fs::create_directories("rom/zp2.z64.tmp");
    dir_.Write(kRomCopy, earlier);
    EXPECT_EQ(Zp2InstallRom(Path("in.z64")), kNoCopy);
    EXPECT_TRUE(dir_.Read(kRomCopy) == Text(earlier));
}

TEST_F(Intake, CandidateOrder) {
    const Bytes good = MakeRom();
    const Bytes other = MakeRom(kZp2RomSize, "ZEPHRANE 2", 'E', 42);
    fs::create_directories("app");
    Bytes damaged = good;
    // One flipped bit in a check word makes the configured file fail, so the search has to go on
    // to the folder.
    damaged[kZp2RomCheck1Offset] ^= 0x80;
    dir_.Write("configured.z64", damaged);
    // The extension in capitals and the reversed byte order must both be accepted, and the image
    // handed back is big-endian.
    dir_.Write("app/Good.N64", Reversed32(good));
    dir_.Write("app/notes.txt", Bytes(10, 'x'));

    Bytes image;
    ASSERT_TRUE(Zp2FindOurRom("app", Path("configured.z64"), image));
    EXPECT_TRUE(image == good);

    // The configured file wins over the folder once it is good ...
    dir_.Write("configured.z64", Swapped16(other));
    ASSERT_TRUE(Zp2FindOurRom("app", Path("configured.z64"), image));
    EXPECT_TRUE(image == other);

    // ... and the game's own copy wins over both.
    fs::create_directories("rom");
    const Bytes own = MakeRom(kZp2RomSize, "ZEPHRANE 2", 'E', 7);
    dir_.Write(kRomCopy, own);
    ASSERT_TRUE(Zp2FindOurRom("app", Path("configured.z64"), image));
    EXPECT_TRUE(image == own);

    // An empty configured path adds no entry. The damaged and the good file in the working folder
    // are not listed either, nor is notes.txt in the app folder.
    const auto list = Zp2RomCandidates("app", "");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], kRomCopy);
    EXPECT_EQ(list[1], "app/Good.N64");
}

TEST_F(Intake, NoCandidateOutsideTheKnownPlaces) {
    const Bytes good = MakeRom();
    fs::create_directories("app");
    WriteZip("app/rom.zip", {{"us.z64", good}});  // archives are not start-up candidates
    Bytes padded = good;
    // Four extra bytes keep the size a multiple of a word, so it is the size itself that rules the
    // file out.
    padded.resize(kZp2RomSize + 4);  // a supported image with a tail is skipped unread
    dir_.Write("app/long.z64", padded);
    Bytes image;
    EXPECT_FALSE(Zp2FindOurRom("app", "", image));
    // A missing folder and a missing configured file simply yield no candidate; the search reports
    // failure without raising an error.
    EXPECT_FALSE(Zp2FindOurRom("no-such-folder", Path("none.z64"), image));
    EXPECT_TRUE(image.empty());
    // The folder is inserted as given, on a line of its own after the list of accepted extensions.
    EXPECT_EQ(Zp2NoRomText("/games/zp2"),
              "You need your own copy of Zephrane 2.\n\nPut your Zephrane 2 (USA) ROM (.z64, .n64 or .v64) in:\n"
              "/games/zp2");
}

}  // namespace
