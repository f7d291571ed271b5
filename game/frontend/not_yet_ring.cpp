// Until the ring geometry is written a page's ring is left unbuilt: its
// handles stay 0, which the draw skips.
#include "game/frontend/framework.h"

namespace frontend {

[[gnu::weak]] void RingBuild(u32, const RingParameters&, s32) {}

}  // namespace frontend
