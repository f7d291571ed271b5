// Saving over a file the user arranged: its mode, its links, its being read-only.
#include "portkit/core/atomic_file.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(AtomicFile, TheReplacedFileKeepsItsMode) {
    for (mode_t mode : {0600, 0640, 0664, 0755}) {
        zp2test::TempDir dir;
        const std::string path = dir.File("f");
        dir.Write("f", std::string("old"));
        chmod(path.c_str(), mode);
        ASSERT_TRUE(Ship::WriteFileAtomically(path, "new"));
        EXPECT_EQ(dir.Read("f"), "new");
        EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
    }
    // A new file has the usual mode.
    zp2test::TempDir dir;
    const mode_t mask = umask(022);
    ASSERT_TRUE(Ship::WriteFileAtomically(dir.File("fresh"), "x"));
    umask(mask);
    EXPECT_EQ(ModeOf(dir.File("fresh")), 0644u);
}

TEST(AtomicFile, ALinkIsFollowedAndStaysALink) {
    zp2test::TempDir dir;
    dir.Write("real/target", std::string("old"));
    std::filesystem::create_directories(dir.File("links"));
    // Relative links resolve from their own folder, through a chain of two.
    std::filesystem::create_symlink("../real/target", dir.File("links/one"));
    std::filesystem::create_symlink("one", dir.File("links/two"));
    ASSERT_TRUE(Ship::WriteFileAtomically(dir.File("links/two"), "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("links/two")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("links/one")));
    EXPECT_EQ(dir.Read("real/target"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir.File("links/two.tmp")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("real/target.tmp")));
    // A link that loops gives up the save without writing anything.
    std::filesystem::create_symlink("loop", dir.File("links/loop"));
    EXPECT_FALSE(Ship::WriteFileAtomically(dir.File("links/loop"), "x"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("links/loop")));
}

TEST(AtomicFile, AReadOnlyFileIsNotReplaced) {
    zp2test::TempDir dir;
    const std::string path = dir.File("f");
    dir.Write("f", std::string("old"));
    chmod(path.c_str(), 0444);
    EXPECT_TRUE(Ship::IsReadOnlyFile(path));
    std::string error;
    EXPECT_FALSE(Ship::WriteFileAtomically(path, "new", &error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_EQ(dir.Read("f"), "old");
    EXPECT_EQ(ModeOf(path), 0444u);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // Only existing regular files count.
    EXPECT_FALSE(Ship::IsReadOnlyFile(dir.File("missing")));
    EXPECT_FALSE(Ship::IsReadOnlyFile(dir.path()));
}

}  // namespace
