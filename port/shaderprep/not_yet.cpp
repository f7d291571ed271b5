// Stand-in until the warm-up is written: the OpenGL back end builds shaders on
// first use, so there is nothing to prepare.
#include "port/shaderprep/shaderprep.h"

void Zp2PrepareShaders(const std::shared_ptr<Ship::ConsoleVariable>&, const std::shared_ptr<Fast::Fast3dWindow>&) {}
