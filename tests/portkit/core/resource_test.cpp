/*
 * Checks that the resource manager looks names up in an ordered list of archives, folders and zips
 * alike, and refuses names that lead out of them. Zips are written with libzip for the test, and
 * loaded files are compared as text. The signature check also gets addresses below 4 GB, in a
 * child process because a read there would end the process. Lookups of renderer resources must
 * come back null even where a file has that name.
 */
#include "portkit/core/resource_manager.h"

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <zip.h>

#include "portkit/core/thread_pool.h"
#include "tests/support/child_process.h"

namespace {

// Returns void because ASSERT_* leaves the function with a plain return. A failure here ends this
// helper only, and the calling test goes on.
void MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, bytes] : entries) {
        // libzip copies nothing until zip_close, so the text must outlive the source.
        zip_source_t* src = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        // Once added, the source belongs to the archive. The 0 in the call above tells libzip not
        // to free the bytes, which stay with the caller's vector.
        ASSERT_GE(zip_file_add(zip, name.c_str(), src, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

// A missing file becomes a visible word, so it cannot be mistaken for an empty one.
std::string Text(const std::shared_ptr<Ship::File>& f) { return f ? std::string(f->buffer.begin(), f->buffer.end()) : "<none>"; }

TEST(ResourceManager, FindsPathsInFoldersAndZipsInArchiveOrder) {
    zp2test::TempDir dir;
    std::filesystem::create_directories(dir.File("assets/shaders/opengl"));
    dir.Write("assets/shaders/opengl/default.shader.glsl", "folder shader");
    dir.Write("secret.txt", "outside");
    // The font entry begins with a zero byte and is built with its length, 5, as a plain C string
    // would end at once. It shows that contents are handled as bytes, not as text.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"shaders/opengl/default.shader.glsl", "zip shader"}, {"fonts/Main.ttf", std::string("\0font", 5)}};
    // The capitals in the extension check that zips are recognised whatever the case.
    MakeZip(dir.File("kit.ZIP"), entries);
    dir.Write("notes.txt", "not an archive");

    auto pool = std::make_shared<Ship::ThreadPool>(1);
    Ship::ResourceManager resources(pool);
    // Of four paths two become archives; the missing folder and the text file are passed over
    // without failing Init. The folder comes before the zip, so the shader that both hold is read
    // from the folder.
    resources.Init({{"archivePaths",
                     {dir.File("assets"), dir.File("missing"), dir.File("notes.txt"), dir.File("kit.ZIP")}}});
    EXPECT_EQ(resources.ArchiveCount(), 2u);
    EXPECT_EQ(Text(resources.LoadFile("shaders/opengl/default.shader.glsl")), "folder shader");
    EXPECT_EQ(Text(resources.LoadFile("fonts/Main.ttf")), std::string("\0font", 5));
    EXPECT_TRUE(resources.HasFile("fonts/Main.ttf"));
    EXPECT_EQ(resources.LoadFile("fonts/Other.ttf"), nullptr);
    EXPECT_EQ(resources.LoadFile("shaders"), nullptr);  // a folder is no file

    // A name never leaves its archive.
    for (const char* escape : {"../secret.txt", "shaders/../../secret.txt", "/etc/hostname", ""}) {
        // The first two names lead to the real secret.txt beside the assets folder, so null here
        // means refused, not absent.
        EXPECT_EQ(resources.LoadFile(escape), nullptr) << escape;
        EXPECT_FALSE(resources.HasFile(escape)) << escape;
    }
    EXPECT_EQ(resources.GetThreadPool(), pool);
}

TEST(ResourceManager, NameCheckNeverReadsGameMemory) {
    Ship::ResourceManager resources(nullptr);
    resources.Init({{"archivePaths", nlohmann::json::array()}});

    const std::string heapName = std::string(Ship::kResourceSignature) + "textures/x";
    const std::string heapPlain = "textures/x";
    // The positive case needs a string above the 4 GB line, since lower addresses are answered
    // "no" unread.
    ASSERT_GE(reinterpret_cast<uintptr_t>(heapName.c_str()), uintptr_t{1} << 32);
    EXPECT_TRUE(resources.OtrSignatureCheck(heapName.c_str()));
    EXPECT_FALSE(resources.OtrSignatureCheck(heapPlain.c_str()));
    EXPECT_FALSE(resources.OtrSignatureCheck(nullptr));

    // A resource name placed below 4 GB, then made unreadable: answered "no"
    // without a fault, so it was not read.
    auto result = zp2test::RunInChild([&resources] {
        void* want = reinterpret_cast<void*>(uintptr_t{0x7E000000});
        // MAP_FIXED_NOREPLACE fails instead of replacing an existing mapping, and older kernels
        // take the address as a mere hint, so the result is compared with the wanted address. Exit
        // code 20 keeps "no room there" apart from a wrong answer, 1.
        void* low = mmap(want, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (low != want) {
            return 20;
        }
        std::strcpy(static_cast<char*>(low), "__OTR__textures/x");
        mprotect(low, 4096, PROT_NONE);
        const char* inGame = static_cast<const char*>(low);
        // The last address lies two bytes under the 4 GB line and tests the limit close to its
        // edge.
        const bool any = resources.OtrSignatureCheck(inGame) ||
                         resources.OtrSignatureCheck(reinterpret_cast<const char*>(uintptr_t{0x80001000})) ||
                         resources.OtrSignatureCheck(reinterpret_cast<const char*>(uintptr_t{0xFFFFFFFE}));
        return any ? 1 : 0;
    });
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

// Files are no renderer resources: a path that names one is still not found.
TEST(ResourceManager, FindsNoRendererResources) {
    zp2test::TempDir dir;
    std::filesystem::create_directories(dir.File("assets/textures"));
    dir.Write("assets/textures/x", "texels");
    Ship::ResourceManager resources(nullptr);
    resources.Init({{"archivePaths", {dir.File("assets")}}});
    // The file is shown to exist first, so the nulls below cannot come from a wrong path.
    ASSERT_NE(resources.LoadFile("textures/x"), nullptr);
    EXPECT_EQ(resources.LoadResource("textures/x"), nullptr);
    EXPECT_EQ(resources.LoadResource(std::string(Ship::kResourceSignature) + "textures/x"), nullptr);
    // The explicit type selects the numeric overload; a bare 0 could also convert to a null
    // pointer.
    EXPECT_EQ(resources.LoadResource(uint64_t{0}), nullptr);
    EXPECT_EQ(resources.LoadResource(~uint64_t{0}), nullptr);
}

}  // namespace
