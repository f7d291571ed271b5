/*
 * Gives each component its name; FileDrop also shares ownership of its window.
 */
#include "portkit/core/services.h"

namespace Ship {

Console::Console() : Component("Console") {}

Events::Events() : Component("Events") {}

FileDrop::FileDrop(std::shared_ptr<Window> window) : Component("FileDrop"), mWindow(std::move(window)) {}

}  // namespace Ship
