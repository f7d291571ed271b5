// Shader warm-up before the first frame.
#pragma once

#include <memory>

namespace Ship {
class ConsoleVariable;
}
namespace Fast {
class Fast3dWindow;
}

void Zp2PrepareShaders(const std::shared_ptr<Ship::ConsoleVariable>& cvars,
                       const std::shared_ptr<Fast::Fast3dWindow>& window);
