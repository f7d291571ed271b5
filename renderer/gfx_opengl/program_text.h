// The vertex and fragment program text of one combiner, written from its
// features, the texture filter mode and the sRGB flag.
#pragma once

#include <string>

#include "portkit/fast/gfx_types.h"
#include "renderer/interpreter/cc_features.h"

namespace Fast {

struct ProgramText {
    std::string vertex;
    std::string fragment;
    int floatsPerVertex = 0;  // what the vertex program's attributes take, in the back end's layout
};

ProgramText GenerateProgramText(const CCFeatures& features, FilteringMode filter, bool srgb);

}  // namespace Fast
