// The shader warm-up: where a shader list could lie, and that the OpenGL back
// end, which builds programs on first use, makes it read and write nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "port/shaderprep/shaderprep.h"
#include "renderer/gfx_opengl/gfx_opengl.h"
#include "tests/support/child_process.h"

namespace {

TEST(ShaderWarmUp, ListPathsAreTheAppFoldersThenTheOneBesideTheExecutable) {
    // The second argument must end in a slash, since the relative part assets/zp2_shaders.txt is
    // added straight after it.
    EXPECT_EQ(Zp2ShaderListPaths("/home/p/bm/assets/zp2_shaders.txt", "/opt/bm/"),
              (std::vector<std::string>{"/home/p/bm/assets/zp2_shaders.txt", "/opt/bm/assets/zp2_shaders.txt"}));
    // Without a program folder the list shrinks to the one path instead of holding an empty or
    // relative second entry.
    EXPECT_EQ(Zp2ShaderListPaths("/home/p/bm/assets/zp2_shaders.txt", nullptr),
              (std::vector<std::string>{"/home/p/bm/assets/zp2_shaders.txt"}));
}

TEST(ShaderWarmUp, OpenGlBackEndHasNothingToBuildAhead) {
    EXPECT_FALSE(Fast::Zp2ShadersBegin("cache/shader_cache.bin", {"assets/zp2_shaders.txt"}));
    EXPECT_EQ(Fast::Zp2ShadersLeft(), 0);
}

TEST(ShaderWarmUp, ReadsAndWritesNothing) {
    zp2test::TempDir dir;
    dir.Write("assets/zp2_shaders.txt", "a list a warming back end would read\n");
    zp2test::ChildOptions o;
    // The child works inside the fresh folder, so a cache written to a relative path would show up
    // in the listing below.
    o.workDir = dir.path();
    const zp2test::ChildResult r = zp2test::RunInChild(
        [] {
            Zp2PrepareShaders(nullptr, nullptr);
            return 0;
        },
        o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        left.push_back(std::filesystem::relative(e.path(), dir.path()).string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared
    // with the expected list.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"assets", "assets/zp2_shaders.txt"})) << "no cache folder or file";
    // The child must be silent too: any note on standard error fails the case.
    EXPECT_TRUE(r.err.empty()) << r.err;
}

}  // namespace
