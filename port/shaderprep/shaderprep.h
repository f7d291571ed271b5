// Shader warm-up before the first frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Ship {
class ConsoleVariable;
}
namespace Fast {
class Fast3dWindow;
}

// Asks the rendering back end whether it builds shaders ahead of the game;
// the OpenGL one builds them on first use, so nothing is read or written.
void Zp2PrepareShaders(const std::shared_ptr<Ship::ConsoleVariable>& cvars,
                       const std::shared_ptr<Fast::Fast3dWindow>& window);

// Where a list of shaders to build could lie: the one in the application's
// folder, then the one beside the executable (basePath, as SDL gives it; null
// when it gives none).
std::vector<std::string> Zp2ShaderListPaths(const std::string& inAppFolder, const char* basePath);
