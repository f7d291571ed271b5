// Which addresses name a kit resource.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "portkit/core/resource_manager.h"
#include "renderer/interpreter/interpreter.h"

namespace {

// Checks when an image address is taken for a resource name: a manager is set, the address is even
// and within user space, and the text starts with the __OTR__ mark. At supplies text at an address
// of chosen parity. The manager is global, so TearDown removes it before another test can see it.
struct ResourceLink : ::testing::Test {
    void TearDown() override { Fast::GfxSetResourceManager(nullptr); }
    // The text at an even (or, with odd, odd) heap address.
    const char* At(const char* text, bool odd = false) {
        mBuf.assign(64, 0);
        // Adding the lowest address bit rounds up to an even address, and odd then adds one more.
        // A later call reuses the buffer and overwrites the earlier text.
        char* base = mBuf.data() + (reinterpret_cast<uintptr_t>(mBuf.data()) & 1) + (odd ? 1 : 0);
        std::strcpy(base, text);
        return base;
    }
    std::vector<char> mBuf;
};

TEST_F(ResourceLink, NoManagerMeansNoResource) {
    EXPECT_EQ(Fast::GfxResourceManager(), nullptr);
    EXPECT_FALSE(Fast::gfx_check_image_signature(At("__OTR__textures/x")));
}

TEST_F(ResourceLink, NamesAreEvenUserAddressesTheManagerAccepts) {
    auto manager = std::make_shared<Ship::ResourceManager>(nullptr);
    Fast::GfxSetResourceManager(manager);
    EXPECT_EQ(Fast::GfxResourceManager(), manager.get());
    EXPECT_TRUE(Fast::gfx_check_image_signature(At("__OTR__textures/x")));
    EXPECT_FALSE(Fast::gfx_check_image_signature(At("textures/x")));
    EXPECT_FALSE(Fast::gfx_check_image_signature(At("__OTR__textures/x", true)));
    // Beyond user space nothing is read (reading would fault).
    EXPECT_FALSE(Fast::gfx_check_image_signature(reinterpret_cast<const char*>(uintptr_t{1} << 48)));
    // This address is even, so its size alone has to rule it out.
    EXPECT_FALSE(Fast::gfx_check_image_signature(reinterpret_cast<const char*>(~uintptr_t{1})));
    EXPECT_FALSE(Fast::gfx_check_image_signature(nullptr));
    Fast::GfxSetResourceManager(nullptr);
    EXPECT_FALSE(Fast::gfx_check_image_signature(At("__OTR__textures/x")));
}

}  // namespace
