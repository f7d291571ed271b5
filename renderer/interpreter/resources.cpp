// The interpreter's link to the kit's resources.
#include "portkit/core/resource_manager.h"
#include "renderer/interpreter/interpreter.h"

namespace Fast {

namespace {
std::shared_ptr<Ship::ResourceManager> sResourceManager;
}

void GfxSetResourceManager(std::shared_ptr<Ship::ResourceManager> manager) { sResourceManager = std::move(manager); }

Ship::ResourceManager* GfxResourceManager() { return sResourceManager.get(); }

bool gfx_check_image_signature(const char* p) {
    const auto address = reinterpret_cast<uintptr_t>(p);
    // Only user-space addresses can hold a name; anything else is never read.
    if (address < 0x10000 || address > 0xFFFFFFFFFFFF || (address & 1) != 0 || !sResourceManager) {
        return false;
    }
    return sResourceManager->OtrSignatureCheck(p);
}

}  // namespace Fast
